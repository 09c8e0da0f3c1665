#pragma once
// The editor's unit page: a filtered, sorted list of unit types to place,
// the owner (the world or the current player), the six type buttons, the
// facing of new units, and the mouse and keys that place, delete and turn
// units. The page never changes the world itself: it fills and queues the
// unit actions, and shows what it would place as the world's ghosts.

#include <cstdint>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"

class UITextLabel;
class ZVSESelectedUnitPanel;
class RTSPlayer;
class ZVUnitClass;

// Control ids of the unit page.
enum : unsigned long {
    kzvSEUOwnerWorld = 1000,
    kzvSEUOwnerPlayer = 1002,
    kzvSEUPageLabel = 1005,
    kzvSEUSortByName = 1006,
    kzvSEUSortByEpoch = 1007,
    kzvSEUSortByNumber = 1008,
    kzvSEUUnitList = 1009,
    kzvSEUCargoList = 1010,
    kzvSEUCargoLabel = 1011,
    kzvSEURemoveCargo = 1012,
    kzvSEURotation = 1013,
    kzvSEUCivilization = 1016,
    kzvSEUCivFilter = 1018,
    kzvSEUFirstType = 1030,
};

// The category the type buttons chose (0 to 5), shared by every button.
inline uint32_t gSEUnitCategory = 0;

// The list of unit types: its lines and, in the same order, their classes.
// Sort modes: 0 by name, 1 by epoch then name, 2 by list number (the class
// id) then name; 3 compares as 0 but writes the epoch as 1.
class ZVUIFSELBUnitList : public UILBString {
public:
    // The lines are written in the text style (the page's): each is as high
    // as its font, so a click falls on the line it shows.
    ZVUIFSELBUnitList(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                      const UIStyledText* text);
    void SetSortMode(uint32_t mode) { mSortMode = mode; }
    uint32_t GetSortMode() const { return mSortMode; }
    // Inserts the class where the sort puts it: before the first line whose
    // class sorts after it.
    void AddUnitClass(int32_t classId);
    void Clear();
    const std::vector<int32_t>& GetClassIds() const { return mClassIds; }
    // The lines' texts in list order (the list box shows them when it has
    // a font to lay them out with).
    const std::vector<UWideString>& GetTexts() const { return mTexts; }
    // A click or a key chooses a line.
    void ChangeSelectionIndex(unsigned long index, bool fireEvent, bool adjustScrollBar) override;
    // The class of the chosen line, -1 when none.
    int32_t GetChosenClass() const;
    // Chooses the line of the class; false when it is not listed.
    bool ChooseClass(int32_t classId);
    // The line's text for a class in a sort mode.
    static UWideString LineText(const ZVUnitClass& unitClass, uint32_t sortMode);
    // Whether a sorts before b in the mode.
    static bool SortsBefore(const ZVUnitClass& a, const ZVUnitClass& b, uint32_t sortMode);

private:
    std::vector<int32_t> mClassIds;
    std::vector<UWideString> mTexts;
    long mChosen = -1;
    uint32_t mSortMode = 0;
};

// A type button: checking it chooses its category and rebuilds the list.
class ZVUIFSEBUnitType : public UIRadioButton {
public:
    ZVUIFSEBUnitType(class ZVSEUnit* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                     unsigned long index, bool checked);
    void Check() override;

private:
    ZVSEUnit* mPage;
};

// The facing of new units: eight states, a left press (or the period key)
// one step on, a right press (or the comma key) one step back, taken on
// release. With a placement shown the preview turns; otherwise the
// selected units do (through a queued turn, which Undo steps back).
class ZVUIFSEBRotation : public UIButton {
public:
    ZVUIFSEBRotation(class ZVSEUnit* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                     unsigned long index);
    long MouseLButtonDown() override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;
    void ButtonUp() override;
    // The comma and period keys (engine keys 51 and 52): press and release.
    void ReadKeys();
    // One step (+1 or -1) pressed and released.
    void Step(int32_t step);
    uint32_t GetState() const { return mState; }
    float GetFacing() const;
    static float FacingOfState(uint32_t state);

private:
    void Apply();
    ZVSEUnit* mPage;
    uint32_t mState = 0;
    int32_t mStep = 0;
};

class ZVSEUnit : public ZVUIFSEMainGroup {
public:
    explicit ZVSEUnit(const ZVSEPageContext& context);
    ~ZVSEUnit() override;

    void Update() override;
    void Deactivate() override;
    void Activate() override;
    void PrepareReload() override;
    // The current player changed: the list follows the new player.
    void RestoreEntry() override;
    long UpdateMouse(const GE2DPoint& point) override;
    long UpdateKeyboard() override;
    // The column's panel under the page's controls (the part of it the
    // area covers), then the rubber band of a band selection in progress,
    // over the map.
    long DrawBackground(const GERectangle& area) override;
    // The column the panel covers, in the editor's 800 x 600 frame (set
    // when the page becomes current), and the panel's picture (none when
    // the sheet could not be loaded).
    const GERectangle& GetBackgroundRect() const { return mBackgroundRect; }
    GEBitmap* GetBackground() const { return mBackground; }
    long UpdateTranslatedKey(const char* text, short count) override;

    // Rebuilds the list when the category, sort or owner changed (always
    // with force); with keep the chosen class stays chosen.
    void UpdateUnitList(bool force, bool keep);
    // Starts placing the chosen type for the owner; nothing without a
    // chosen line or when the owner may not place it.
    void StartPlacement();
    // Ends placement: the preview goes.
    void CancelPlacement();
    void OnPlayerChanged();
    float GetFacing() const;
    bool GetPlacing() const { return mPlacing; }
    // Walls and gates: a wall class chosen lays lines (a left press sets
    // the line's start, the release its end), a gate class goes into the
    // wall line under the mouse (a left press); a right release ends
    // either, as for units.
    bool GetWallMode() const { return mWallMode; }
    bool GetGateMode() const { return mGateMode; }
    bool GetWallStarted() const { return mWallStarted; }
    // A gate double-clicked on the map is lifted (a queued removal of all
    // its parts) and its owner places it anew in gate mode; the press that
    // lifted it places nothing until the button has been let go.
    bool LiftGate(const ZVSEUnitRef& part);
    bool GetGateLifted() const { return mGateLifted; }
    // The wall or gate class's media, held while its lines or gate are
    // placed, are let go at the frame's copy step after the placing ended
    // (the form's copy step calls this): until then the frame being drawn
    // may still show the preview made of them. A player the world no
    // longer holds has let go of its media itself.
    void ReleaseEndedMedia();
    size_t GetEndedMediaCount() const { return mEndedMedia.size(); }
    // The gate line found under the mouse (0: none) and its tile.
    int32_t GetGateLine() const { return mGateLine; }
    // Lists the civilisations the current player may take in its epoch and
    // chooses its own, without raising the box's change.
    void FillCivilizationCombo();
    const std::vector<int32_t>& GetCivilizationIds() const { return mCivilizationIds; }
    // The box chose line k: the player takes civilisation k of the list
    // (a queued change).
    bool ChangeCivilization(unsigned long line);
    // The owner new units get: 0 for the world, else the current player.
    uint32_t GetOwnerNumber() const;
    // The player box (which Ctrl+1 to Ctrl+8 set), the civilisation box and
    // its filter, shown while the owner is a player.
    void ShowOwnerControls(bool player);
    // 0 the world, 1 the player of the player box (2: neither radio).
    uint32_t OwnerMode() const;
    // The preview follows the ground point under a screen point.
    void MovePreview(const GE2DPoint& point);
    // Places what the preview shows (the left click while placing): aboard
    // the unit named when every new unit may board it.
    bool CommitPlacement(const ZVSEUnitRef& container = {0, 0});
    // The cargo of the selected units, a line each (the class's name, in
    // name order): shown while a selected unit carries cargo or may carry
    // it. Rebuilt whenever the selection or what it carries changes.
    void RefreshCargoList();
    const std::vector<ZVSEUnitRef>& GetCargo() const { return mCargo; }
    UILBString* GetCargoList() const { return mCargoList; }
    UIButton* GetRemoveCargoButton() const { return mRemoveCargo; }
    // The remove button: the chosen cargo unit is deleted (a step of Undo,
    // which puts it aboard again); false without a chosen line.
    bool RemoveChosenCargo();
    // Makes the preview of a class for a player at the page's facing (the
    // worker calls it; without a worker the page does).
    void CreatePreview(int32_t classId, uint32_t player);

    ZVUIFSELBUnitList* GetUnitList() const { return mUnitList; }
    ZVUIFSEBRotation* GetRotation() const { return mRotation; }
    UIRadioButton* GetSortButton(uint32_t mode) const { return mode < 3 ? mSortButtons[mode] : nullptr; }
    UIRadioButton* GetOwnerButton(bool world) const { return world ? mOwnerWorld : mOwnerPlayer; }
    UICheckBox* GetCivFilter() const { return mCivFilter; }
    ZVUIFSEBUnitType* GetTypeButton(uint32_t category) const
    {
        return category < mTypeButtons.size() ? mTypeButtons[category] : nullptr;
    }

    ZVSEMoveTool& GetMoveTool() { return mMove; }
    ZVSESelectedUnitPanel* GetSelectedUnitPanel() const { return mPanel; }
    // The panel shows the selected unit while exactly one is selected.
    void ShowSelection();
    // Lets go of the unit the panel shows (the world is about to go).
    void ForgetShownUnit();
    // The unit under a screen point (the renderer's picker unless a test
    // installs its own); a reference that names no unit when there is none.
    static inline ZVSEUnitRef (*sPickUnit)(const GE2DPoint& point) = nullptr;
    static ZVSEUnitRef PickUnit(const GE2DPoint& point);
    // The ids of the units inside a screen rectangle (the renderer's picker
    // unless a test installs its own).
    static inline std::vector<uint32_t> (*sUnitsInRectangle)(const GERectangle& rectangle) = nullptr;
    static std::vector<uint32_t> UnitsInRectangle(const GERectangle& rectangle);
    // A left drag on the map: the band from the press to the pointer, and
    // whether the drag has gone far enough to be a band rather than a click.
    const ZVUIBand& GetBand() const { return mBand; }
    bool GetBanding() const { return mBanding; }
    // The band's selection: without a modifier the units in the rectangle
    // replace the selection, with Shift they join it, with Control each
    // one's selection is toggled. Camera units are never band-selected.
    void SelectInBand(const GERectangle& rectangle, bool add, bool toggle);

    // Which owners may place a class (the world: player 0). Unset, every
    // class listed may be placed by both.
    static inline bool (*sPlaceableBy)(const ZVUnitClass& unitClass, bool world) = nullptr;

private:
    template <class T>
    T* Own(T* control);
    uint32_t SortMode() const;
    bool Passes(const ZVUnitClass& unitClass, uint32_t ownerMode, bool filter, uint32_t player) const;
    void RestoreTileTest();

    std::vector<UIControl*> mControls;
    GERectangle mBackgroundRect;
    GEBitmap* mBackground = nullptr;
    UITextLabel* mLabel = nullptr;
    UIRadioButton* mOwnerWorld = nullptr;
    UIRadioButton* mOwnerPlayer = nullptr;
    UICheckBox* mCivFilter = nullptr;
    class UIComboBox* mCivilizationBox = nullptr;
    std::vector<int32_t> mCivilizationIds;
    std::vector<ZVUIFSEBUnitType*> mTypeButtons;
    UIRadioButton* mSortButtons[3] = {nullptr, nullptr, nullptr};
    ZVUIFSELBUnitList* mUnitList = nullptr;
    ZVUIFSEBRotation* mRotation = nullptr;
    UITextLabel* mCargoLabel = nullptr;
    UILBString* mCargoList = nullptr;
    UIButton* mRemoveCargo = nullptr;
    std::vector<ZVSEUnitRef> mCargo;
    bool mCargoShown = true;
    uint32_t mLastCategory = 6, mLastSortMode = 3, mLastOwnerMode = 2;
    uint32_t mLastPlayer = 0;
    ZVSEMoveTool mMove;
    ZVSESelectedUnitPanel* mPanel = nullptr;
    bool (*mGameTileTest)(const RTSPlayer*, const ZVUnitClass&, int32_t, int32_t) = nullptr;
    bool mLastFilter = true;
    bool mPlacing = false;
    bool mWallMode = false, mGateMode = false, mWallStarted = false, mGateLifted = false;
    int32_t mPlacedClass = -1;   // the wall or gate class being placed
    int32_t mGateWallClass = -1; // the wall class whose lines show gate sites
    uint32_t mPlacedPlayer = 0;
    float mWallStartX = 0.0f, mWallStartY = 0.0f;
    int32_t mShownX = -99, mShownY = -99; // the tile the wall or gate preview was made for
    int32_t mGateX = 0, mGateY = 0, mGateLine = 0;
    struct EndedMedia {
        uint32_t player;
        const RTSPlayer* owner;
        int32_t classId;
    };
    std::vector<EndedMedia> mEndedMedia;
    bool TileUnder(const GE2DPoint& point, int32_t& x, int32_t& y) const;
    void UpdateWallMouse(const GE2DPoint& point);
    void UpdateGateMouse(const GE2DPoint& point);
    void ShowWallOrGate(const GE2DPoint& point);
    void EndWallAndGate();
    // Starts laying lines of a wall class or placing a gate class for a
    // player.
    void BeginWallOrGate(const ZVUnitClass& unitClass, uint32_t player);
    ZVUIBand mBand;
    bool mBanding = false;
};

// The unit page of the page table.
ZVUIFSEMainGroup* ZVSECreateUnitPage(const ZVSEPageContext& context);
