#pragma once
// The units-and-technologies tab of the editor's player page: for the
// player picked in the editor's player box, the player's civilisation and
// two lists of the player's tech-tree entries of one category (other
// units, buildings, heroes, technologies): the entries the player may use
// and those disabled for the player. The move buttons queue the move of
// the selected entry, or of every entry, to the other list; a move sets
// the entries' disabled flag in the player's tree, cascading (disabling an
// entry disables what needs it, enabling one enables what it needs).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/uishell/ZVAction.h"

class GERhombus;
class UIFont;
class UITextLabel;
class ZVPlayer;
class ZVSEPlayerScreen;

// Control ids of the tab.
enum : unsigned long {
    kzvSEPTabTechnologies = 301,
    kzvSEPTFirstCategory = 330, // 330 other units, 331 buildings, 332 heroes, 333 technologies
    kzvSEPTAvailable = 340,
    kzvSEPTDisabled = 341,
    kzvSEPTDisableOne = 342,
    kzvSEPTEnableOne = 343,
    kzvSEPTDisableAll = 344,
    kzvSEPTEnableAll = 345,
    kzvSEPTShowEpochs = 350,
    kzvSEPTCivilization = 387,
};

// The category of a tech-tree node for the lists: 0 other units, 1
// buildings, 2 heroes, 3 technologies (no class, or a class not loaded).
uint32_t ZVSETechCategoryOf(int32_t unitClass);

// A list of tech-tree node ids, one line each. While a line is selected,
// the list marks the other shown lines that would move with it: in the
// available list those that need the selected entry, in the disabled list
// those the selected entry needs.
class ZVSEUITechListBox : public UILBString {
public:
    ZVSEUITechListBox(ZVSEPlayerScreen* page, unsigned long id, const UIStyledText* style,
                      const GERectangle& rectangle, UIForm* form, unsigned long index);
    ~ZVSEUITechListBox() override;
    long CopyData() override;
    long DrawPolygons() override;
    // The marked lines of the last copy, counted from the first shown one.
    const std::vector<uint32_t>& GetRelatedLines() const { return mRelated; }
    void AddTechnology(int32_t id) { mIds.push_back(id); }
    void Clear();
    // Sorts the ids (by epoch first when asked, then by name) and writes
    // their lines; the tree names what a technology is called.
    void Rebuild(const ZVPlayer* player, bool byEpoch, bool technologies);
    const std::vector<int32_t>& GetIds() const { return mIds; }
    // The selected line, or -1.
    long Selected() const;

private:
    ZVSEPlayerScreen* mPage;
    std::vector<int32_t> mIds;
    std::vector<uint32_t> mRelated;
    std::vector<std::unique_ptr<GERhombus>> mMarks;
};

// A category radio: the lists follow it.
class ZVSERBUnitTypes : public UIRadioButton {
public:
    ZVSERBUnitTypes(ZVSEPlayerScreen* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                    unsigned long index, bool checked);
    void Check() override;

private:
    ZVSEPlayerScreen* mPage;
};

// The repeat of a held single-move button, shared by the buttons: a press
// moves at once, a hold again 500 ms later and then every 200 ms; a press
// within the first 500 ms waits for them. Times are the interface's own
// milliseconds (a test gives its clock).
class ZVSEMoveRepeat {
public:
    static constexpr uint64_t kDelay = 500, kRate = 200;
    // Whether the button, pressed or held now, moves.
    static bool Step();
    // The button is let go: the rhythm ends (the first delay runs out).
    static void Release();
    static void Reset();
    static std::function<uint64_t()> sClock;

private:
    static bool Elapsed(bool& running, uint64_t& mark, uint64_t period);
    static bool sDelayRunning, sRateRunning;
    static uint64_t sDelayMark, sRateMark;
};

// A move button: ">" and "<" the selected entry (repeating while held),
// ">>" and "<<" every one.
class ZVSEBSelect : public UIButton {
public:
    ZVSEBSelect(ZVSEPlayerScreen* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                unsigned long index);
    void ButtonDown() override;
    void ButtonUp() override;
    // Every frame: a held single-move button moves in its rhythm.
    void Held();

private:
    bool Single() const;
    ZVSEPlayerScreen* mPage;
};

// The tab's civilisation box: a choice queues the civilisation change of
// the picked player (a refill queues nothing).
class ZVSEPCivCombo : public UIComboBox {
public:
    ZVSEPCivCombo(ZVSEPlayerScreen* page, const UIStyledText* style, const GERectangle& rectangle, UIForm* form,
                  unsigned long index);
    void ChangeSelection() override;
    void SelectQuietly(unsigned long line);

private:
    ZVSEPlayerScreen* mPage;
    bool mQuiet = false;
};

// Moves lines first to last of one list to the other for a player: the
// nodes' disabled flag set (from the available list) or cleared, with the
// cascade. The lines are checked against the list when the move runs; a
// range the list no longer holds moves nothing.
class ZVSEATechTree : public ZVAction {
public:
    ZVSEATechTree(uint32_t first, uint32_t last, uint32_t player, bool fromAvailable)
        : ZVAction(false), mFirst(first), mLast(last), mPlayer(player), mFromAvailable(fromAvailable)
    {
    }
    long Execute() override;
    bool GetMoved() const { return mMoved; }

private:
    uint32_t mFirst, mLast, mPlayer;
    bool mFromAvailable;
    bool mMoved = false;
};

// The tab's controls, owned by the player page.
class ZVSEPSTechSection {
public:
    ZVSEPSTechSection(ZVSEPlayerScreen* page, unsigned long& counter, UIFont* font, uint32_t group);
    ~ZVSEPSTechSection();
    ZVSEPSTechSection(const ZVSEPSTechSection&) = delete;
    ZVSEPSTechSection& operator=(const ZVSEPSTechSection&) = delete;

    // The player picked in the editor's player box (1 without a line).
    uint32_t GetSelectedPlayer() const;
    // The category lists from the tree template, then the lists refilled.
    void BuildCategoryLists();
    void RefreshTechLists();
    void RefreshCivilizationCombo();
    // The move of one of the four buttons queued (nothing for an empty
    // list or no selection).
    void QueueMove(unsigned long button);
    // Runs a queued move for the player: false when the range is not the
    // list's.
    bool MoveLines(bool fromAvailable, uint32_t first, uint32_t last, uint32_t player);
    // Every frame the tab is shown: the epoch box and a civilisation the
    // player took since the lists were filled refill them.
    void Update();
    uint32_t GetCategory() const;

    ZVSEUITechListBox* GetAvailable() const { return mAvailable; }
    ZVSEUITechListBox* GetDisabled() const { return mDisabled; }
    ZVSEPCivCombo* GetCivilizationCombo() const { return mCivilization; }
    UICheckBox* GetEpochBox() const { return mShowEpochs; }
    ZVSERBUnitTypes* GetCategoryRadio(uint32_t k) const { return k < mCategories.size() ? mCategories[k] : nullptr; }
    UIButton* GetMoveButton(unsigned long id) const;
    // The node ids of a category (0 to 3), in the template's order.
    const std::vector<int32_t>& GetCategoryNodes(uint32_t k) const { return mNodes[k < 4 ? k : 3]; }

private:
    template <class T>
    T* Own(T* control);

    ZVSEPlayerScreen* mPage;
    uint32_t mGroup;
    std::vector<UIControl*> mControls;
    std::array<ZVSERBUnitTypes*, 4> mCategories{};
    std::array<ZVSEBSelect*, 4> mMoves{};
    ZVSEUITechListBox* mAvailable = nullptr;
    ZVSEUITechListBox* mDisabled = nullptr;
    UICheckBox* mShowEpochs = nullptr;
    ZVSEPCivCombo* mCivilization = nullptr;
    std::array<std::vector<int32_t>, 4> mNodes;
    bool mShownEpochs = false;
    uint32_t mFilledPlayer = 0;
    int32_t mFilledCivilization = -1;
};
