#pragma once
// The editor's player page: how many players the scenario has (2 to 16,
// the world's own player 0 not counted), each player's name, and whether
// each pair of players starts allied or as enemies. The page edits copies
// held in its controls: it reads the world when it is refreshed and writes
// names and stances back when it applies (before the editor saves, tests
// or leaves the page). The player count reaches the world at once, as a
// queued action.

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIEditBox;
class UITextLabel;
class ZVSEPlayerScreen;

inline constexpr uint32_t kzvSEMaxPlayers = 16;
inline constexpr uint32_t kzvSEPairCount = kzvSEMaxPlayers * (kzvSEMaxPlayers - 1) / 2;

// Control ids of the player page.
enum : unsigned long {
    kzvSEPTabPlayers = 300,
    kzvSEPTabSettings = 346,
    kzvSEPPlayerCount = 348,
    kzvSEPFirstName = 400,
    kzvSEPFirstCell = 1245,
};

// Sets the world's number of scenario player slots (player 0 counted),
// kept within 3 to 17.
class ZVSEAChangeWorldPlayerCount : public ZVAction {
public:
    explicit ZVSEAChangeWorldPlayerCount(uint32_t count) : ZVAction(false), mCount(count) {}
    long Execute() override;
    uint32_t GetCount() const { return mCount; }

private:
    uint32_t mCount;
};

// One cell of the diplomacy grid: 0 allied, 1 enemies; a click toggles.
class ZVSEUIBDiplomacy : public UIButton {
public:
    // A state's pictures: the cell shown, and pressed.
    struct StatePictures {
        GEBitmap* mNormal = nullptr;
        GEBitmap* mPressed = nullptr;
    };
    using Pictures = std::array<StatePictures, 2>;

    // The pictures (state 0 allied, 1 at war) are the page's; the cell
    // holds its own references to the ones it shows.
    ZVSEUIBDiplomacy(unsigned long id, const GE2DPoint& at, UIForm* form, unsigned long index,
                     const Pictures* pictures = nullptr);
    void ButtonUp() override;
    uint32_t GetState() const { return mState; }
    void SetState(uint32_t state);

private:
    const Pictures* mPictures;
    uint32_t mState = 1;
};

// The player-count box: line k stands for k + 2 players.
class ZVSECBMaxPlayer : public UIComboBox {
public:
    ZVSECBMaxPlayer(ZVSEPlayerScreen* page, const GERectangle& rectangle, UIForm* form, unsigned long index);
    void ChangeSelection() override;

private:
    ZVSEPlayerScreen* mPage;
};

// A tab of the page: 0 the player rows, 1 the diplomacy grid.
class ZVSETab : public UIRadioButton {
public:
    ZVSETab(ZVSEPlayerScreen* page, unsigned long id, uint32_t tab, const GERectangle& rectangle, UIForm* form,
            unsigned long index, bool checked);
    void Check() override;

private:
    ZVSEPlayerScreen* mPage;
    uint32_t mTab;
};

class ZVSEPlayerScreen : public ZVUIFSEMainGroup {
public:
    explicit ZVSEPlayerScreen(const ZVSEPageContext& context);
    ~ZVSEPlayerScreen() override;

    void Activate() override;
    void Deactivate() override;
    void ApplyChanges() override;
    void Refresh() override;

    // n players (kept within 2 to 16): the rows and cells of players 1 to
    // n shown, the editor's player box listing them, and the world's count
    // (n + 1) queued.
    void SetPlayerCount(uint32_t n);
    uint32_t GetPlayerCount() const { return mPlayerCount; }
    // Reads the names and stances of the world's players into the page.
    void Reload();
    // Writes the names and stances of the page into the world's players.
    void Apply();
    void ShowTab(uint32_t tab);
    uint32_t GetTab() const { return mTab; }
    bool GetReloading() const { return mReloading; }

    // The cell of players i < j (1 to 16), null otherwise.
    ZVSEUIBDiplomacy* GetCell(uint32_t i, uint32_t j) const;
    static int32_t PairIndex(uint32_t i, uint32_t j);
    UIEditBox* GetNameBox(uint32_t player) const
    {
        return player >= 1 && player <= kzvSEMaxPlayers ? mNames[player - 1] : nullptr;
    }

private:
    template <class T>
    T* Own(T* control, uint32_t group);
    void ShowRows();

    std::vector<std::pair<UIControl*, uint32_t>> mControls; // with their group
    std::array<UIEditBox*, kzvSEMaxPlayers> mNames{};
    std::array<ZVSEUIBDiplomacy*, kzvSEPairCount> mCells{};
    ZVSEUIBDiplomacy::Pictures mDiplomacyPictures{};
    ZVSECBMaxPlayer* mCountBox = nullptr;
    ZVSETab* mTabs[2] = {nullptr, nullptr};
    uint32_t mPlayerCount = 2;
    uint32_t mTab = 0;
    bool mReloading = false;
};

// The player page of the page table.
ZVUIFSEMainGroup* ZVSECreatePlayerPage(const ZVSEPageContext& context);
