#pragma once
// The form on screen while a game runs: the world view with the HUD panels
// around it. It owns the game's input objects (scroll, click, band, build
// and calamity actions), the interaction mode that says what the next click
// in the world means, and the per-mode mouse and keyboard handlers; it
// copies what it shows once per drawn frame (CopyData, on the graphics
// thread under the UI manager's lock and the world read lock).
//
// Everything but CopyData and SetMessageText runs on the user-interface
// thread with the UI manager's lock held by the caller.
//
// The panels (command panel, main group, hover help) are built on the form
// by their own code: they come in through ZVUIMainGamePanels. Services owned
// elsewhere (the rasterizer's mouse, the camera, the world's cinematic flag,
// the local selection, the communications object) are reached through
// ZVUIMainGameHooks; an unset hook is skipped.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/hud/ZVHUDCalamityCursor.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"

class UIStyledText;
class ZVAMouseClick;
class ZVALasso;
class ZVAScroll;
class ZVABuild;
class ZVACalamity;
class ZVUIBuildGate;
class ZVUIBuildWall;
class ZVUIManager;
class ZVUICMainScreenOutput;
class ZVUnitPlacementTool;
class TMPoll;
struct UIDbDataForms;

// The form kind and id of the in-game form.
inline constexpr uint32_t kzvMainGameFormKind = 11;
inline constexpr unsigned long kzvMainGameFormID = 11;
inline constexpr uint32_t kzvMainGameModeCount = 29;
inline constexpr size_t kzvErrorLineCount = 36;

// The interaction modes besides the ones the command events enter.
inline constexpr int32_t kzvModePlaceBuilding = 1;
inline constexpr int32_t kzvModeTrackUnit = 4;
inline constexpr int32_t kzvModeCastPower = 5;
inline constexpr int32_t kzvModeBuildWall = 6;
inline constexpr int32_t kzvModeBuildGate = 11;

// Control indices of the form's layout that this code addresses.
enum : unsigned long {
    kzvMainGameMinimapControl = 26,
    kzvMainGameErrorListControl = 27,
    kzvMainGameOutputLabelControl = 224,
    kzvMainGameCancelControl = 244,
    kzvMainGameObjectivesControl = 403,
    kzvMainGameIdleCitizensControl = 206,
    kzvMainGameSelectUnitsControl = 398,
    kzvMainGameCommandUnitsControl = 399,
    // The briefing button and the new-briefing notice (blinking buttons).
    kzvMainGameBriefingControl = 109,
    kzvMainGameBriefingNoticeControl = 235,
};

// Process-wide flags of the dispatch.
extern bool gMouseLookActive;
extern bool gAirportShiftLatch;
extern bool gRallyShiftLatch;

// What the HUD panels offer the form (the command panel's code implements
// it and installs it with SetPanels).
class ZVUIMainGamePanels {
public:
    virtual ~ZVUIMainGamePanels() = default;
    virtual void Initialize() {}
    virtual void RequestRebuild() {}
    virtual void Update() {}
    virtual bool GetSelectionChanged() { return false; }
    virtual void RefreshPanels() {}
    // On every slow beat: the minimap's order markers from the selection.
    virtual void RefreshMinimapMarkers() {}
    // The local player's timed effects (message 1108).
    virtual void RefreshEffectTimers() {}
    // A press in the world leaves the main group's pending state.
    virtual void LeavePendingState() {}
    virtual void Close() {}
    // A stance chosen for the shown unit (0, 1, 2 or 5).
    virtual void SetUnitBehavior(int32_t /*behaviour*/) {}
    // The colour of the main group's texts (the interface skin's).
    virtual void SetTextColor(const GEColor& /*colour*/) {}
};

// The world view's controls (the band selection at control 398, the
// command control at 399): a press in the view, handed on by mode 0.
class ZVUIWorldViewInput {
public:
    virtual ~ZVUIWorldViewInput() = default;
    virtual void BeginAt(const GE2DPoint& mouse) = 0;
};

// What a technology of the local player's tree casts, for its targeting:
// the calamity class, the player, and the selected units able to use the
// technology (the casters, in selection order, the first taken as the
// action's caster: the technology lists their class or their class values
// hold it; none for a power of the player's own, record kind 8).
struct ZVUICalamityChoice {
    const ZVCalamityClass* calamity = nullptr;
    const ZVPlayer* player = nullptr;
    std::vector<ZVComplexUnit*> casters;
};

struct ZVUIMainGameHooks {
    // The mouse pointer by record number and scale.
    std::function<void(uint32_t pointer, float scale)> setMousePointer;
    // The rasterizer's mouse movement lock.
    std::function<void(bool locked)> lockMouseMovement;
    // The rasterizer's view rectangle becomes the whole screen.
    std::function<void()> setFullScreenView;
    // The camera turns by this frame's mouse movement; returns home.
    std::function<void()> mouseLookCamera;
    std::function<void()> returnToHomeRotation;
    // The camera stops following a unit.
    std::function<void()> stopTrackingUnit;
    // A cinematic runs, or the scenario starts in one.
    std::function<bool()> cinematic;
    // The local player has units selected.
    std::function<bool()> localPlayerHasSelection;
    // Pending world deletions, under the world's deletion lock.
    std::function<void()> processPendingDeletions;
    // The hover-help update.
    std::function<void()> updateHoverHelp;
    // Mode 17's keys: whether the end-cinematic key is blocked; whether a
    // pause key may pause; the end-cinematic, pause and F8 requests.
    std::function<bool()> endCinematicBlocked;
    std::function<bool()> pauseAllowed;
    // (unset: a ZVUIEndCinematicModeEvent is posted to the interface thread)
    std::function<void()> endCinematic;
    std::function<void()> pauseGame;
    std::function<void()> synchronousRequest;
    // The form is back over the game: a pause of the menus and file screens
    // ends (a pause the player asked for stays).
    std::function<void()> resumeFromMenu;
    // Asks the user-interface thread to refresh the form (1046).
    std::function<void()> postInvalidate;
    // Asks the user-interface thread to push a form (1044).
    std::function<void(unsigned long formID)> postPushForm;
    // The scenario's pending decision entry, if any (form 37 then opens).
    std::function<bool()> hasPendingDecision;
    // The local player's index and the unit classes a wall or gate
    // technology places (false: the tech tree or the class table lacks it).
    std::function<uint32_t()> localPlayerIndex;
    std::function<bool(uint32_t technology, uint32_t& wallClass, uint32_t& gateClass)> placementClasses;
    // The local player's build test of a builder and technology: 0 allowed,
    // else the refusal reason.
    std::function<uint32_t(uint32_t builderID, uint32_t technologyID)> buildTest;
    // A placement ghost of the technology's unit class at the mouse.
    std::function<void(uint32_t technologyID)> createGhost;
    // A placement ghost of a unit class for the local player at the mouse.
    std::function<void(int32_t classID)> createClassGhost;
    // An event in the local player's event list.
    std::function<void(uint32_t type)> addPlayerEvent;
    // Plays an entry of the sound-object table (1158 accepted, 1159 refused).
    std::function<void(uint32_t entry)> playSound;
    // Line n of the error list (control 27) shows this text.
    std::function<void(uint32_t line, const UWideString& text)> showErrorLine;
    // The rasterizer's mouse (the edge scroll of a frame reads it).
    std::function<GE2DPoint()> rasterizerMouse;
    // A game of the scenario editor that is not networked (the debug
    // output pages are shown).
    std::function<bool()> editorGame;
    // Outside wall and gate placement the placement ghosts follow the mouse.
    std::function<void(const GE2DPoint& mouse)> ghostsFollowMouse;
    // The local player's interface skin index and skin text flag from its
    // tech tree, read under the world read lock when lockWorld; false when
    // there is no local player with a tech tree.
    std::function<bool(bool lockWorld, int32_t& skin, bool& darkText)> localInterfaceSkin;
    // The calamity a technology casts (false: it names none).
    std::function<bool(int32_t technologyId, ZVUICalamityChoice& out)> calamityChoice;
    // The class of a calamity table id and the local player, for the
    // special technologies that arm a calamity class of their own.
    std::function<bool(uint32_t calamityId, ZVUICalamityChoice& out)> calamityClass;
};

class ZVUIFMainGame : public UIForm, public ZVMainGameModes {
public:
    using MouseHandler = long (*)(const GE2DPoint& mouse, ZVUIFMainGame& form);
    using KeyboardHandler = bool (*)(ZVUIFMainGame& form);

    ZVUIFMainGame(ZVUIManager& manager, const UIDbDataForms& row);
    ZVUIFMainGame(UIManager* manager, unsigned long controlCount, unsigned long groupCount);
    ~ZVUIFMainGame() override;

    void Activate() override;
    void Deactivate() override;
    void SetHelpTextPopupLocation() override { mForceHoverPick = true; }
    long UpdateKeyboard() override;
    long UpdateMouse() override;
    void Close() override;
    long CopyData() override;
    void OpenAfterTransition() override;
    // The toolkit's relayout, then (unless for a transition) the HUD's panel
    // rectangles again for the new form rectangle.
    void RelayoutForm(const GERectangle& screen, bool transitionOnly) override;

    ZVUIMainGameHooks& GetHooks() { return mHooks; }
    void SetPanels(ZVUIMainGamePanels* panels) { mPanels.reset(panels); }
    ZVUIMainGamePanels* GetPanels() const { return mPanels.get(); }

    // The mode (0 for a number outside 0..28). Leaving modes 6 and 11 ends
    // the wall or gate object; while a cinematic runs any request becomes 17.
    void SetMode(int32_t mode) override;
    int32_t GetMode() const override { return mMode; }
    void ShowCancelButton(bool shown) override;
    void SetInvalid() override { Invalidate(); }
    void SetPointerFixed(bool fixed) override { mPointerFixed = fixed; }
    void SetMousePointer(int32_t record) override;
    void RecordUnitBehavior(int32_t behaviour) override
    {
        if (mPanels) mPanels->SetUnitBehavior(behaviour);
    }
    void Invalidate() { mInvalid = true; }
    bool GetInvalid() const { return mInvalid; }

    // A movie's layout: the HUD's pictures hidden, its control groups 0 to 2
    // off, input ignored (mode 17) and the pointer fixed; leaving shows and
    // enables them again (groups 0 and 1) in the normal mode.
    void EnterCinematicLayout();
    void LeaveCinematicLayout();

    // Any thread: line index 0..35 of the error list; others are ignored.
    void SetMessageText(const UWideString& text, uint32_t line);
    // The error lines the form shows (copied into control 27 by CopyData).
    UWideString GetMessageText(uint32_t line) const;
    // One line of the error list (control 27, a string list), in CopyData.
    void ShowErrorLine(uint32_t line, const UWideString& text);

    // HUD layout from the form's rectangle, and the world-view test.
    void ComputeHudLayout();
    void SetGameWindowRectangle(const GERectangle& rectangle) { mGameWindowRect = rectangle; }
    bool IsInWorldView(const GE2DPoint& point) const;
    const GERectangle& GetCornerPanelRect() const { return mCornerPanelRect; }
    const GERectangle& GetBottomPanelRect() const { return mBottomPanelRect; }
    const GERectangle& GetTopBarRect() const { return mTopBarRect; }
    const std::vector<GERectangle>& GetWorldTextClipRects() const { return mWorldTextClipRects; }
    // Text placed in the world (the render layers' labels), drawn within the
    // rectangle and only where it meets the parts of the screen the panels
    // leave free; the first failed draw's result, else 0.
    long DrawWorldText(const GERectangle& rectangle, const UIStyledText& text);

    // The unit under the mouse becomes the hovered one (none over a control
    // or while another form is current); a change, or every refresh once a
    // pick is forced, asks for the hover help again.
    void UpdateHoveredUnit();
    uint32_t GetHoveredUnitID() const { return mHoveredUnitID; }

    // The pointer over the world by the unit under the mouse, set through
    // setMousePointer (at scale 1); the chosen record number.
    uint32_t ChooseMousePointer();

    // The handler tables: others fill the rows of their modes.
    void SetModeMouseHandler(uint32_t mode, MouseHandler handler);
    void SetModeKeyboardHandler(uint32_t mode, KeyboardHandler handler);

    // The owned actions and placement objects.
    ZVAScroll* GetScrollAction() const { return mScrollAction; }
    ZVAMouseClick* GetMouseClickAction() const { return mMouseClickAction; }
    ZVALasso* GetLassoAction() const { return mLassoAction; }
    ZVABuild* GetBuildAction() const { return mBuildAction; }
    ZVACalamity* GetCalamityAction() const { return mCalamityAction; }
    ZVUIBuildWall& GetWallPlacement() { return *mWallPlacement; }
    ZVUIBuildGate& GetGatePlacement() { return *mGatePlacement; }
    UIEvent* GetWheelZoomEvent() const { return mWheelZoomEvent; }
    UIEvent* GetGrabScrollEvent() const { return mGrabScrollEvent; }
    ZVUICMainScreenOutput* GetMainScreenOutput() const { return mMainScreenOutput.get(); }
    // The unit placement tool while the form is open (made when it opens).
    ZVUnitPlacementTool* GetPlacementTool() const { return mPlacementTool.get(); }

    // Wall and gate placement for a player: the mode is set first (ending
    // any placement of the same mode), then the placement object begins.
    void BeginWallPlacementWith(uint32_t technologyID, uint32_t wallClassID, uint32_t playerIndex);
    void BeginGatePlacementWith(uint32_t technologyID, uint32_t wallClassID, uint32_t gateClassID,
                                uint32_t playerIndex);
    // The same for the local player, the classes from the technology
    // (placementClasses); a technology without them begins nothing.
    void BeginWallPlacement(int32_t technologyId) override;
    void BeginGatePlacement(int32_t technologyId) override;
    // Building placement by a builder of the local player: mode 1 with a
    // ghost at the mouse when the player's build test allows it; else the
    // refusal sound and, for reasons 1 to 8, a player event.
    void BeginBuildingPlacement(uint32_t builderID, int32_t technologyID) override;

    // Targeting modes over the selection: convert (20) and heal (16) only
    // with units selected.
    void BeginConvert();
    void BeginHeal() override;
    // Patrol routes, guard and escort, unit improvements: their modes.
    void BeginPatrol() override;
    void BeginGuardEscort() override;
    void BeginUnitImprovement(int32_t technologyId) override;
    // Calamity targeting: no calamity classes exist, so only the special
    // technology 1502 is armed (without a cursor); any other arms nothing.
    void BeginCalamityTargeting(int32_t technologyId) override;
    // A calamity that needs no point is cast at once, at what lies under
    // the mouse.
    void CastCalamityWithoutPoint(const ZVCalamityClass& c);

    // The targeting tools of modes 22, 23 and 24.
    ZVUIPatrol& GetPatrolTool() { return mPatrol; }
    ZVUIGuardEscort& GetGuardEscortTool() { return mGuardEscort; }
    const ZVUIUnitImprovement& GetImprovementTool() const { return mImprovement; }
    // The unit set an improvement technology's target record names (0 any).
    std::function<int32_t(int32_t technologyId)> mImprovementUnitSet;

    // The local player's interface skin on the HUD's pictures: while the
    // form is visible, the skin's texture base + "a" goes on backgrounds 100
    // to 119 but 115 and 116, base + "b" on those two (a picture whose
    // texture is missing keeps the one it has), the form is redrawn whole
    // when it is the current one, and the main group's text turns black for
    // a skin with dark text, else white. Nothing changes without a local
    // player with a tech tree or while the form is not shown.
    void ApplyInterfaceSkin(bool lockWorld);
    // The skin last applied, -1 before the first.
    int32_t GetInterfaceSkin() const { return mInterfaceSkin; }

    // The scroll action's edges from the main window's size.
    void ResetScrollEdges();

    // The game clock (control 108) shown by the panels' refresh.
    bool GetShowGameClock() const { return mShowGameClock; }
    void SetShowGameClock(bool shown) { mShowGameClock = shown; }
    // The objectives list (control 403): filled again from the local
    // player's objectives (a heading, the objectives of the scenario's
    // table in order, a footing) while it is switched on and there are
    // any, else emptied and hidden. The switch flips it and refills.
    void RefreshObjectives();
    void ToggleObjectives();
    bool GetShowObjectives() const { return mShowObjectives; }
    // A new briefing to read: the flag, and the briefing button and the
    // notice blinking, the notice shown only while it blinks. Both are
    // hidden as the form opens.
    void SetBriefingBlink(bool blinking);
    bool GetHasNewBriefing() const { return mNewBriefing; }

    // One byte that travels with saved games.
    uint8_t GetSavedFlag() const { return mSavedFlag; }
    void SetSavedFlag(uint8_t flag) { mSavedFlag = flag; }

    // Public flags of the dispatch.
    bool mPointerFixed = false;
    bool mHoverHelpDirty = true;
    bool mForceHoverPick = false;

private:
    void Construct();
    static long NormalMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static long TrackUnitMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static long WallMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static long GateMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static long PlacementMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static long NoMouse(const GE2DPoint& mouse, ZVUIFMainGame& form);
    static bool NoKeys(ZVUIFMainGame& form);
    static bool CinematicKeys(ZVUIFMainGame& form);
    void StartBandAt(const GE2DPoint& mouse);
    void ShowHudBackgrounds(bool shown);
    void PutSkinTexture(const std::string& texture, bool frames);
    uint32_t PointerOverWorld() const;
    void LeaveModeObject(int32_t mode);
    void PlaceGhosts();
    void MouseLook();

    ZVUIMainGameHooks mHooks;
    ZVUIPatrol mPatrol;
    ZVUIGuardEscort mGuardEscort;
    ZVUIUnitImprovement mImprovement;
    std::unique_ptr<ZVUIMainGamePanels> mPanels;
    std::unique_ptr<ZVUIBuildWall> mWallPlacement;
    std::unique_ptr<ZVUIBuildGate> mGatePlacement;
    std::unique_ptr<ZVUICMainScreenOutput> mMainScreenOutput;
    std::unique_ptr<ZVUnitPlacementTool> mPlacementTool;
    // Reference-counted: the form holds one reference on each.
    ZVAScroll* mScrollAction = nullptr;
    ZVAMouseClick* mMouseClickAction = nullptr;
    ZVALasso* mLassoAction = nullptr;
    ZVABuild* mBuildAction = nullptr;
    ZVACalamity* mCalamityAction = nullptr;
    // The cursor the calamity action is armed with (the action only points
    // at it).
    std::unique_ptr<ZVHUDCalamityCursor> mCalamityCursor;
    UIEvent* mWheelZoomEvent = nullptr;
    UIEvent* mGrabScrollEvent = nullptr;
    std::array<MouseHandler, kzvMainGameModeCount> mMouseHandlers{};
    std::array<KeyboardHandler, kzvMainGameModeCount> mKeyboardHandlers{};

    mutable std::mutex mErrorLock;
    std::array<UWideString, kzvErrorLineCount> mErrorLines;
    bool mErrorLinesDirty = false;
    // The line last given a text: the log scrolls to it when it next shows
    // its lines (kzvErrorLineCount: none since).
    uint32_t mNewestErrorLine = kzvErrorLineCount;

    std::vector<GERectangle> mWorldTextClipRects;
    GERectangle mCornerPanelRect, mBottomPanelRect, mTopBarRect;
    GERectangle mGameWindowRect;
    bool mHasGameWindowRect = false;
    int32_t mMode = kzvModeNormal;
    int32_t mImprovementTechnology = 100000;
    int32_t mInterfaceSkin = -1;
    uint32_t mHoveredUnitID = 0xFFFFFFFFu;
    uint32_t mSlowTicks = 0;
    std::unique_ptr<TMPoll> mSlowPoll;
    bool mInvalid = true;
    uint8_t mSavedFlag = 0;
    bool mShowObjectives = true;
    bool mNewBriefing = false;
    bool mShowGameClock = false;
};

// Enters form kind 11 into the form catalogue (and the kinds of the world
// view's controls). Repeating it changes nothing.
void ZVEnterMainGameCatalogueRows();
