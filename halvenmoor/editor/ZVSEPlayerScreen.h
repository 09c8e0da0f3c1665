#pragma once
// The editor's player page: how many players the scenario has (2 to 16,
// the world's own player 0 not counted); each player's name, colour,
// starting resources, civilisation, epochs and computer-player behaviour
// (the rows' three views); the scenario's settings and whether each pair
// of players starts allied or as enemies. The page edits copies held in
// its controls: it reads the world when it is refreshed and writes them
// back when it applies (before the editor saves, tests or leaves the
// page). The player count and a civilisation picked reach the world at
// once, as queued actions.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIEditBox;
class UITextLabel;
class ZVSEPlayerScreen;
class ZVSEPSPlayerRow;
class ZVSEPSSettingsPanel;
class ZVSEPSTechSection;

inline constexpr uint32_t kzvSEMaxPlayers = 16;
inline constexpr uint32_t kzvSEPairCount = kzvSEMaxPlayers * (kzvSEMaxPlayers - 1) / 2;

// Control ids of the player page.
enum : unsigned long {
    kzvSEPTabPlayers = 300,
    kzvSEPTabCivilizations = 349,
    kzvSEPTabBehaviour = 368,
    kzvSEPTabSettings = 346,
    kzvSEPSetPlayers = 324,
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

// A tab of the page: 0 to 2 the views of the player rows (names and
// resources; civilisations and epochs; computer-player behaviour), 3 the
// units and technologies, 4 the settings and the diplomacy grid.
class ZVSETab : public UIRadioButton {
public:
    ZVSETab(ZVSEPlayerScreen* page, unsigned long id, uint32_t tab, const GERectangle& rectangle, UIForm* form,
            unsigned long index, bool checked);
    void Check() override;

private:
    ZVSEPlayerScreen* mPage;
    uint32_t mTab;
};

// Copies the template row into every player's row.
class ZVSEPSSetPlayers : public UIButton {
public:
    ZVSEPSSetPlayers(ZVSEPlayerScreen* page, const GERectangle& rectangle, UIForm* form, unsigned long index);
    void ButtonUp() override;

private:
    ZVSEPlayerScreen* mPage;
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
    // Reads the world's players and settings into the page.
    void Reload();
    // Writes the page into the world's players and settings: the epochs,
    // the rows, the settings and stances, then the rebuild of every player
    // marked for one.
    void Apply();
    void ShowTab(uint32_t tab);
    // The player's tree is rebuilt at every later Apply (with the epochs
    // kept once a mark asked for them).
    void MarkPlayerForRebuild(uint32_t player, uint8_t epochChanged);
    bool IsMarkedForRebuild(uint32_t player, uint8_t* epochChanged = nullptr) const;
    void CopyFirstRowToPlayers();
    void SelectPlayerCivilization(uint32_t player);
    // A row's colour differs from its player's: the minimap follows.
    void NoteColorChanged() { mColorChanged = true; }
    ZVSEPSPlayerRow* GetRow(uint32_t row) const { return row < mRows.size() ? mRows[row].get() : nullptr; }
    ZVSEPSSettingsPanel* GetSettingsPanel() const { return mSettings.get(); }
    ZVSEPSTechSection* GetTechSection() const { return mTech.get(); }
    // The start epoch of the row of the player picked in the editor's
    // player box.
    int32_t GetSelectedPlayerStartEpoch() const;
    uint32_t GetTab() const { return mTab; }
    bool GetReloading() const { return mReloading; }

    // The cell of players i < j (1 to 16), null otherwise.
    ZVSEUIBDiplomacy* GetCell(uint32_t i, uint32_t j) const;
    // The grid's labels: the number over column j (2 to 16), and the
    // number and the player's name before row i (1 to 15); null otherwise.
    UITextLabel* GetGridColumnLabel(uint32_t j) const { return j >= 2 && j <= kzvSEMaxPlayers ? mGridColumns[j] : nullptr; }
    UITextLabel* GetGridRowNumber(uint32_t i) const { return i >= 1 && i < kzvSEMaxPlayers ? mGridRowNumbers[i] : nullptr; }
    UITextLabel* GetGridRowName(uint32_t i) const { return i >= 1 && i < kzvSEMaxPlayers ? mGridRowNames[i] : nullptr; }
    static int32_t PairIndex(uint32_t i, uint32_t j);
    UIEditBox* GetNameBox(uint32_t player) const;
    void RestoreEntry() override;
    void Update() override;

private:
    template <class T>
    T* Own(T* control, uint32_t group);
    void ShowRows();

    void ShowHeaders();
    // The editor's player box lists players 1 to n, its choice kept within
    // them; with notify its selection event runs as a choice's would.
    void FillPlayerBox(uint32_t n, bool notify);

    std::vector<std::pair<UIControl*, uint32_t>> mControls; // with their group
    std::vector<std::pair<unsigned long, UITextLabel*>> mHeaders;
    std::array<std::unique_ptr<ZVSEPSPlayerRow>, kzvSEMaxPlayers + 1> mRows;
    std::unique_ptr<ZVSEPSSettingsPanel> mSettings;
    std::unique_ptr<ZVSEPSTechSection> mTech;
    // Where the editor's player box stood before the page showed it.
    GERectangle mPlayerBoxPlace;
    unsigned long mPlayerBoxShown = 0;
    std::array<ZVSEUIBDiplomacy*, kzvSEPairCount> mCells{};
    std::array<UITextLabel*, kzvSEMaxPlayers + 1> mGridColumns{}, mGridRowNumbers{}, mGridRowNames{};
    ZVSEUIBDiplomacy::Pictures mDiplomacyPictures{};
    ZVSECBMaxPlayer* mCountBox = nullptr;
    std::array<ZVSETab*, 5> mTabs{};
    // Per player 0 to 16: marked for a rebuild, and whether with epochs.
    std::array<std::array<uint8_t, 2>, kzvSEMaxPlayers + 1> mPendingRebuild{};
    uint32_t mPlayerCount = 2;
    uint32_t mTab = 0;
    bool mReloading = false;
    bool mColorChanged = false;
};

// The player page of the page table.
ZVUIFSEMainGroup* ZVSECreatePlayerPage(const ZVSEPageContext& context);
