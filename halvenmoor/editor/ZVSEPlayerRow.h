#pragma once
// One row of the editor's player page: a player's name, colour, starting
// resources, civilisation, starting and ending epoch, the two player
// option boxes and, for a computer player, its behaviour switches and
// citizen target. Row 0 is the template row the set-players button copies
// into every player's row. The page's tab picks which of three views of
// the rows shows. A row loads its controls from the player (and the
// player's entry in the world's game options) when the page refreshes and
// writes them back when the page applies; a civilisation picked in the row
// is queued as the editor's civilisation change at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/ui/UIComboBox.h"

class UICheckBox;
class UIControl;
class UIEditBox;
class UIFont;
class UIForm;
class UISlider;
class UITextLabel;
class ZVPlayer;
class ZVSEPlayerScreen;
class ZVSEPSPlayerRow;
class ZVUIBColor;

inline constexpr int32_t kzvSEFirstEpoch = 5;
inline constexpr int32_t kzvSELastEpoch = 9;
inline constexpr uint32_t kzvSEBehaviourCount = 8;
inline constexpr uint32_t kzvSEResourceBoxes = 5;

// The lines of a combo's list.
unsigned long ZVSELineCount(const UIComboBox* combo);
// The civilisation numbers offered at the epoch, in table order (entry 0,
// the random choice, left out).
std::vector<int32_t> ZVSECivilizationIdsFor(int32_t epoch);
// Fills the combo with the names of the civilisations offered at the epoch
// and selects the one numbered `civilization` (0 for none: the current line
// when `keep`, else the first), all without the combo's own reaction.
void ZVSEFillCivilizationCombo(UIComboBox* combo, int32_t epoch, int32_t civilization, bool keep);

// A combo of the row whose choice the row reacts to, except while the row
// fills it.
class ZVSERowComboBox : public UIComboBox {
public:
    enum Role : uint8_t { kCivilization, kStartEpoch, kEndEpoch };
    ZVSERowComboBox(ZVSEPSPlayerRow* row, Role role, unsigned long id, const UIStyledText* style,
                    const GERectangle& rectangle, UIForm* form, unsigned long index);
    void ChangeSelection() override;
    // Selects the line without the row's reaction (a line beyond the list
    // is ignored).
    void SelectQuietly(unsigned long line);
    // The selected line, or -1.
    long Selected() const;

private:
    ZVSEPSPlayerRow* mRow;
    Role mRole;
    bool mQuiet = false;
};

class ZVSEPSPlayerRow {
public:
    // Builds the row's controls at the row's top, taking ids and control
    // indices from the running counters (the name box has id 400 + player).
    ZVSEPSPlayerRow(ZVSEPlayerScreen* page, unsigned long& id, unsigned long& counter, long top, UIFont* font,
                    uint32_t player, bool templateRow, uint32_t group);
    ~ZVSEPSPlayerRow();
    ZVSEPSPlayerRow(const ZVSEPSPlayerRow&) = delete;
    ZVSEPSPlayerRow& operator=(const ZVSEPSPlayerRow&) = delete;

    // Hides the row, then shows the view's controls (0 names, colour and
    // resources; 1 civilisation and epochs; 2 the
    // computer player's behaviour); another view shows nothing.
    void Show(uint32_t view, uint32_t player);
    void HideAll();
    // Every frame the page is shown: the citizen label follows its slider.
    void Update();
    // The starting epoch chosen (5 when none is).
    int32_t GetStartEpoch() const;
    int32_t GetEndEpoch() const;
    void Refresh(uint32_t player);
    // Everything but the epochs into the player and its options entry.
    void Apply(uint32_t player);
    // The computer player's behaviour and citizen target alone (again after
    // a rebuild of its tree set its parameters up anew).
    void ApplyComputer(uint32_t player);
    // The epoch range into the player's tree (a changed start marks the
    // player for the page's rebuild).
    void ApplyEpochs(uint32_t player);
    void CopyFrom(const ZVSEPSPlayerRow& other);
    // Selects the player's own civilisation without queuing a change.
    void SelectPlayerCivilization(uint32_t player);

    // The combos' reactions.
    void StartEpochChanged();
    void CivilizationChosen();

    bool IsTemplate() const { return mTemplate; }
    UIEditBox* GetNameBox() const { return mNameBox; }
    UIEditBox* GetResourceBox(uint32_t k) const { return k < kzvSEResourceBoxes ? mResources[k] : nullptr; }
    ZVUIBColor* GetColorButton() const { return mColor; }
    ZVSERowComboBox* GetCivilizationCombo() const { return mCivilization; }
    ZVSERowComboBox* GetStartEpochCombo() const { return mStartEpoch; }
    ZVSERowComboBox* GetEndEpochCombo() const { return mEndEpoch; }
    UICheckBox* GetBehaviourBox(uint32_t k) const { return k < kzvSEBehaviourCount ? mBehaviour[k] : nullptr; }
    UISlider* GetCitizenSlider() const { return mCitizenSlider; }
    UITextLabel* GetCitizenLabel() const { return mCitizenLabel; }
    // The civilisation the combo shows (0 when none).
    int32_t GetChosenCivilization() const;

private:
    template <class T>
    T* Own(T* control);
    static void SetShown(UIControl* control, bool shown);
    // The ending-epoch lines from `first` to the last epoch, `line` selected.
    void FillEndEpochs(int32_t first, unsigned long line);
    void RefreshComputer(ZVPlayer* player);
    // The civilisation combo filled for the epoch (kept to read its lines).
    void FillCivilizations(int32_t epoch, int32_t civilization, bool keep);

    ZVSEPlayerScreen* mPage;
    UIForm* mForm;
    uint32_t mGroup;
    uint32_t mPlayer;
    bool mTemplate;
    int32_t mCivilizationEpoch = kzvSEFirstEpoch;
    std::vector<UIControl*> mControls;
    UITextLabel* mTitle = nullptr;
    UIEditBox* mNameBox = nullptr;
    std::array<UIEditBox*, kzvSEResourceBoxes> mResources{};
    ZVUIBColor* mColor = nullptr;
    ZVSERowComboBox* mCivilization = nullptr;
    ZVSERowComboBox* mStartEpoch = nullptr;
    ZVSERowComboBox* mEndEpoch = nullptr;
    std::array<UICheckBox*, kzvSEBehaviourCount> mBehaviour{};
    UISlider* mCitizenSlider = nullptr;
    UITextLabel* mCitizenLabel = nullptr;
    long mShownCitizens = 0;
    // What the controls showed when the row was read: a control left so
    // writes nothing.
    struct Read {
        bool mValid = false;
        int32_t mColor = -1, mStart = -1, mEnd = -1, mCivilization = -1;
        long mCitizens = -1;
        std::array<std::string, kzvSEResourceBoxes> mResources;
        std::string mName;
    };
    static std::string TextOf(const UIEditBox* box);
    Read mRead;
};
