/*
 * Runs the in-game screen: it hands each mouse and keyboard update to a handler picked by the
 * current mode, starts and ends the placement and targeting modes, and refreshes the HUD as frames
 * are drawn. The Begin methods set up an action or placement object and switch modes through
 * SetMode, which first closes what belonged to the mode being left. UpdateMouse and UpdateKeyboard
 * look the mode up in two handler tables filled by Construct, while CopyData does the frame's
 * scrolling, message lines, panels, hover pick and ghosts. The two sides meet in flags such as
 * mInvalid and mHoverHelpDirty. Game services are reached largely through mHooks, whose entries
 * may be empty.
 */
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETexture.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVUIBuildPlacement.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"
#include "halvenmoor/hud/ZVUICMainScreenOutput.h"
#include "halvenmoor/hud/ZVUICameraEvents.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/hud/ZVUIPlacementPreview.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/hud/ZVInterfaceSkinTable.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUnitPlacementTool.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

// Set by MouseLook and cleared by the first UpdateMouse without the look buttons held. It makes
// lockMouseMovement run once per change instead of on each update.
bool gMouseLookActive = false;
bool gAirportShiftLatch = false;
bool gRallyShiftLatch = false;

namespace {

// Keys of the cinematic mode (scan codes).
constexpr unsigned long kKeyEscape = 1;
// Ends the cinematic mode when the keyboard device offers no Escape entity.
constexpr unsigned long kKeyF1 = 59;
constexpr unsigned long kKeyF8 = 66;
constexpr unsigned long kKeyPause = 197;
// The toolkit mouse's middle button.
constexpr unsigned long kMiddleButton = 5;

// Null counts as not pressed in these three tests, so callers may pass the entity of a missing
// device unchecked.
bool Held(const UIInputEntity* e) { return e != nullptr && e->GetValue() != 0; }
bool JustPressed(const UIInputEntity* e) { return e != nullptr && e->JustPressed(); }
bool JustDoublePressed(const UIInputEntity* e) { return e != nullptr && e->JustDoublePressed(); }

UIInputEntity* MiddleButton()
{
    UIMouseDevice* mouse = UIGetMouse();
    return mouse != nullptr ? mouse->GetEntity(kMiddleButton) : nullptr;
}

// An empty hook is skipped and a hook's result is dropped. Hooks whose answer matters are
// therefore tested and called directly where they are used.
template <class F, class... A>
void Call(const F& f, A&&... args)
{
    if (f) f(std::forward<A>(args)...);
}

// Left and top come back as the layout computed them, while a right edge computed as 211 is
// returned as 212. ComputeHudLayout takes the three HUD panels from here.
GERectangle Fraction(const GERectangle& form, float left, float right, float top, float bottom)
{
    UILayoutUtility layout;
    // Type 4: a fraction of the parent.
    layout.SetLeft(4, left);
    layout.SetRight(4, right);
    layout.SetTop(4, top);
    layout.SetBottom(4, bottom);
    GERectangle r;
    layout.CalculateRectangle(form, r, false);
    // Whole pixels (the layout rounds); the right and bottom edges then
    // reach one pixel further.
    return GERectangle(r.GetLeft(), r.GetTop(), r.GetRight() + 1.0f, r.GetBottom() + 1.0f);
}

} // namespace

ZVUIFMainGame::ZVUIFMainGame(ZVUIManager& manager, const UIDbDataForms& row)
    : UIForm(row.mControlCount, row.GetEffectiveGroupCount(), &manager, row.mFormId, false)
{
    ApplyFormRecord(row);
    // Construct follows the record, so its enabling and disabling of groups has the last word over
    // anything the record sets.
    Construct();
}

// Builds the form without a catalogue row: the form id is fixed, the caller gives the counts, and
// no record is applied.
ZVUIFMainGame::ZVUIFMainGame(UIManager* manager, unsigned long controlCount, unsigned long groupCount)
    : UIForm(controlCount, groupCount, manager, kzvMainGameFormID, false)
{
    Construct();
}

// Shared by both constructors. The placement objects, the screen output and the poll belong to
// unique pointers, but the actions and events are reference counted, and the destructor must give
// up each one made here.
void ZVUIFMainGame::Construct()
{
    mWallPlacement = std::make_unique<ZVUIBuildWall>(*this);
    mGatePlacement = std::make_unique<ZVUIBuildGate>(*this);
    mMainScreenOutput = std::make_unique<ZVUICMainScreenOutput>(this);
    mSlowPoll = std::make_unique<TMPoll>(200, 0, true);
    mScrollAction = new ZVAScroll;
    // This needs the scroll action made just above, since ResetScrollEdges does nothing while the
    // pointer is null.
    ResetScrollEdges();
    mMouseClickAction = new ZVAMouseClick;
    mLassoAction = new ZVALasso;
    mBuildAction = new ZVABuild;
    mCalamityAction = new ZVACalamity;
    // A cast at a screen point lands on the ground the targeting scene
    // picks there.
    mCalamityAction->groundUnder = [](const GE2DPoint& screenPoint, float& x, float& y, float& z) {
        const ZVTargetingScene* scene = ZVGetTargetingScene();
        ZVGroundPoint ground;
        // On failure x, y and z are left untouched, so a caller must not read them after a false
        // result.
        if (scene == nullptr || !scene->PickGroundPoint(screenPoint, ground)) return false;
        x = ground.mX;
        y = ground.mY;
        z = ground.mZ;
        return true;
    };
    // Groups 0 and 1 are the pair that LeaveCinematicLayout also switches back on.
    for (unsigned long g : {0ul, 1ul})
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Enable();
    for (unsigned long g : {9ul, 8ul, 11ul})
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Disable();
    // Both tables are first filled with handlers that do nothing, so a mode without one of its own
    // still has something to call. The specific entries must come after the fill or they would be
    // overwritten.
    mMouseHandlers.fill(&ZVUIFMainGame::NoMouse);
    mKeyboardHandlers.fill(&ZVUIFMainGame::NoKeys);
    mMouseHandlers[kzvModeNormal] = &ZVUIFMainGame::NormalMouse;
    mMouseHandlers[kzvModeTrackUnit] = &ZVUIFMainGame::TrackUnitMouse;
    mMouseHandlers[kzvModeCinematic] = &ZVUIFMainGame::NoMouse;
    mKeyboardHandlers[kzvModeCinematic] = &ZVUIFMainGame::CinematicKeys;
    mMouseHandlers[kzvModeBuildWall] = &ZVUIFMainGame::PlacementMouse;
    mMouseHandlers[kzvModeBuildGate] = &ZVUIFMainGame::PlacementMouse;
    // This comes after the tables are filled; any handler installed earlier would be lost to the
    // fill.
    ZVInstallTargetingHandlers(*this);
    mWheelZoomEvent = new ZVUIEWheelZoom;
    SetMouseWheelMoveEvent(mWheelZoomEvent);
    // One event object serves both the press and the release of the middle button, so the
    // destructor dereferences it once, not twice.
    mGrabScrollEvent = new ZVUIEGrabScroll(mScrollAction);
    SetMouseMiddleButtonPressedEvent(mGrabScrollEvent);
    SetMouseMiddleButtonUnpressedEvent(mGrabScrollEvent);
}

// Asks buildTest before changing anything. A result of 0 enters the placement mode; a result of 3,
// for example, plays sound 1159, reports ZVPlacementEventType(3) and leaves the mode alone.
// Results above 8 do nothing at all.
void ZVUIFMainGame::BeginBuildingPlacement(uint32_t builderID, int32_t technologyID)
{
    if (!mHooks.buildTest || technologyID < 0) return;
    const auto tech = static_cast<uint32_t>(technologyID);
    const uint32_t reason = mHooks.buildTest(builderID, tech);
    if (reason == 0) {
        mBuildAction->mClassID = tech;
        // The switch comes before the ghost is created. If building placement was already the
        // mode, SetMode clears the placement preview on the way, which could take a newly made
        // ghost with it.
        SetMode(kzvModePlaceBuilding);
        Call(mHooks.createGhost, tech);
        Call(mHooks.playSound, 1158u);
        return;
    }
    if (reason >= 1 && reason <= 8) {
        Call(mHooks.playSound, 1159u);
        Call(mHooks.addPlayerEvent, ZVPlacementEventType(reason));
    }
}

// Without a selection, or without the hook that reports one, nothing changes and no sound is
// played. BeginHeal follows the same steps for its own mode.
void ZVUIFMainGame::BeginConvert()
{
    if (!(mHooks.localPlayerHasSelection && mHooks.localPlayerHasSelection())) return;
    SetMode(kzvModeConvert);
    ShowCancelButton(true);
    Invalidate();
    Call(mHooks.playSound, 1158u);
}

void ZVUIFMainGame::BeginHeal()
{
    if (!(mHooks.localPlayerHasSelection && mHooks.localPlayerHasSelection())) return;
    SetMode(kzvModeHeal);
    ShowCancelButton(true);
    Invalidate();
    Call(mHooks.playSound, 1158u);
}

namespace {

// Kind codes of calamities cast at once, without a point.
bool CastsWithoutPoint(const ZVCalamityClass& c)
{
    // A global target type is enough by itself; the kinds listed below cast at once whatever their
    // target type is.
    if (c.GetTargetType() == kzvCalamityTargetGlobal) return true;
    switch (c.mKind) {
    case 65: case 68: case 69: case 73: case 106: return true;
    default: return false;
    }
}

} // namespace

// Takes one of two routes. If calamityChoice finds a calamity, the action gets its id, cursor and
// casters, and is then either aimed by the player or cast at once. Otherwise only the three
// special ids go further, and any other id leaves the action as it was.
void ZVUIFMainGame::BeginCalamityTargeting(int32_t technologyId)
{
    if (mCalamityAction == nullptr) return;
    ZVUICalamityChoice choice;
    if (mHooks.calamityChoice && mHooks.calamityChoice(technologyId, choice) && choice.calamity != nullptr) {
        // Armed with a cursor of its own; the action points at it.
        mCalamityAction->mCursor = nullptr;
        // The assignment destroys the previous cursor. The action holds a plain pointer to it, so
        // that pointer is cleared first and set again only when the new cursor is ready.
        mCalamityCursor = std::make_unique<ZVHUDCalamityCursor>(*choice.calamity, choice.player);
        mCalamityCursor->SetCasters(choice.casters);
        mCalamityAction->mCalamityID = static_cast<uint32_t>(technologyId);
        mCalamityAction->mCursor = mCalamityCursor.get();
        const bool casters = !choice.casters.empty();
        // The first caster stands for the group, and 0xFFFFFFFF means there is none. Entries in
        // casters must not be null, as the first is dereferenced here.
        mCalamityAction->SetCaster(casters ? choice.casters.front()->GetID() : 0xFFFFFFFFu);
        mCalamityAction->mAllCasters = casters;
        // Calamities that need no point skip the mode switch and the cancel button, since there is
        // nothing left for the player to aim.
        if (!CastsWithoutPoint(*choice.calamity)) {
            SetMode(kzvModeCalamity);
            ShowCancelButton(true);
            // Kinds 9 and 11 place a unit: its ghost follows the mouse.
            const ZVCalamityClass& c = *choice.calamity;
            if ((c.mKind == 9 || c.mKind == 11) && c.mCalamityUnitClassId > 0)
                Call(mHooks.createClassGhost, c.mCalamityUnitClassId);
            Invalidate();
        } else {
            CastCalamityWithoutPoint(*choice.calamity);
        }
        return;
    }
    // A technology naming no calamity arms only the special ids: 1502 with
    // no class, 1503 and 1504 with calamity classes 37 and 78.
    if (technologyId < 1502 || technologyId > 1504) return;
    // This route only prepares the action; the mode, the casters and the cancel button stay as
    // they are. For 1502 it ends with no cursor attached.
    mCalamityAction->mCalamityID = static_cast<uint32_t>(technologyId);
    mCalamityAction->mCursor = nullptr;
    if (technologyId == 1502) return;
    ZVUICalamityChoice special;
    const uint32_t calamity = technologyId == 1503 ? 37u : 78u;
    // If the class cannot be found, the action keeps the new id but has no cursor.
    if (!mHooks.calamityClass || !mHooks.calamityClass(calamity, special) || special.calamity == nullptr) return;
    mCalamityCursor = std::make_unique<ZVHUDCalamityCursor>(*special.calamity, special.player);
    mCalamityAction->mCursor = mCalamityCursor.get();
}

// Tries the targets in order: the tile of a picked unit when there are casters, then the ground
// under the mouse, then the origin for a global calamity. If a calamity that is not global finds
// no ground, sound 1159 is played and nothing is cast.
void ZVUIFMainGame::CastCalamityWithoutPoint(const ZVCalamityClass& c)
{
    // The casters cast at the tile of the unit under the mouse (a calamity
    // aimed at nothing takes none); otherwise the cast is at the ground
    // under the mouse, where the cast takes its target unit itself.
    const GE2DPoint mouse = GetMouseLocation();
    // The lock lives until the method returns, so it covers the pick and also the cast that uses
    // the picked unit's tile.
    ZVHUDWorldRead lock;
    std::optional<ZVClickUnit> target;
    const ZVClickScene* scene = ZVUIGetClickScene();
    // A global calamity skips the pick, so target stays empty and the tile branch below cannot be
    // taken for it.
    if (c.GetTargetType() != kzvCalamityTargetGlobal && scene != nullptr)
        target = c.PickLeavesOutUntargetable() ? scene->PickTargetableTarget(mouse) : scene->PickTarget(mouse, false);
    ZVACalamity& action = *mCalamityAction;
    if (target && action.mAllCasters) {
        // Tiles are clamped before the conversion to unsigned: a tile of -1 becomes 0, where a
        // bare cast would give 4294967295.
        action.CastAtTile(static_cast<uint32_t>(std::max(0, target->mTileX)),
                          static_cast<uint32_t>(std::max(0, target->mTileY)), 0);
        return;
    }
    if (action.CastAtScreenPoint(mouse, 1)) return;
    // A calamity aimed at nothing needs no ground: its point is unused.
    if (c.GetTargetType() == kzvCalamityTargetGlobal)
        action.CastAt(0.0f, 0.0f, 0.0f, 1);
    else
        Call(mHooks.playSound, 1159u);
}

// The edges are the first and last pixels of the window, so a width of 1024 gives a right edge of
// 1023. Activate calls this again to follow a window whose size has changed.
void ZVUIFMainGame::ResetScrollEdges()
{
    const ZVUIWorldView& view = ZVGetWorldView();
    if (mScrollAction != nullptr) mScrollAction->SetEdges(0, 0, view.mWindowWidth - 1.0f, view.mWindowHeight - 1.0f);
}

// Display mode 1 shows the control and 0 hides it; a form without the control is left alone.
void ZVUIFMainGame::ShowCancelButton(bool shown)
{
    if (UIControl* cancel = GetControl(kzvMainGameCancelControl)) cancel->SetDisplayMode(shown ? 1 : 0);
}

// Negative records fall back to pointer 0, so -1 does not turn into a huge unsigned index.
void ZVUIFMainGame::SetMousePointer(int32_t record)
{
    Call(mHooks.setMousePointer, static_cast<uint32_t>(record < 0 ? 0 : record), 1.0f);
}

void ZVUIFMainGame::BeginWallPlacement(int32_t technologyId)
{
    uint32_t wall = 0, gate = 0;
    const auto tech = static_cast<uint32_t>(technologyId);
    // The sign test is evaluated first, so the wrapped value of a negative id never reaches the
    // hook. A failed lookup leaves the current mode running.
    if (technologyId < 0 || !mHooks.placementClasses || !mHooks.placementClasses(tech, wall, gate)) return;
    // Player 0 is used when no hook names the local player.
    BeginWallPlacementWith(tech, wall, mHooks.localPlayerIndex ? mHooks.localPlayerIndex() : 0);
}

// Looks up the same pair of classes as the wall version but passes both on, because a gate is set
// into a wall line.
void ZVUIFMainGame::BeginGatePlacement(int32_t technologyId)
{
    uint32_t wall = 0, gate = 0;
    const auto tech = static_cast<uint32_t>(technologyId);
    if (technologyId < 0 || !mHooks.placementClasses || !mHooks.placementClasses(tech, wall, gate)) return;
    BeginGatePlacementWith(tech, wall, gate, mHooks.localPlayerIndex ? mHooks.localPlayerIndex() : 0);
}

// The mode is entered first and the patrol object started afterwards. Without a click scene it
// starts for player 0.
void ZVUIFMainGame::BeginPatrol()
{
    SetMode(kzvModePatrol);
    const ZVClickScene* scene = ZVUIGetClickScene();
    mPatrol.Begin(*this, scene != nullptr ? scene->GetLocalPlayer() : 0);
}

void ZVUIFMainGame::BeginGuardEscort()
{
    SetMode(kzvModeGuardEscort);
    mGuardEscort.Begin(*this, 2);
}

// Here the improvement object is prepared before the mode changes, so its state is already in
// place while SetMode runs its hooks and the interface update. A missing mImprovementUnitSet gives
// a unit set of 0.
void ZVUIFMainGame::BeginUnitImprovement(int32_t technologyId)
{
    mImprovementTechnology = technologyId;
    const ZVClickScene* scene = ZVUIGetClickScene();
    mImprovement.Begin(*this, scene != nullptr ? scene->GetLocalPlayer() : 0, technologyId,
                       mImprovementUnitSet ? mImprovementUnitSet(technologyId) : 0);
    SetMode(kzvModeUnitImprovement);
}

void ZVUIFMainGame::BeginWallPlacementWith(uint32_t technologyID, uint32_t wallClassID, uint32_t playerIndex)
{
    mBuildAction->mClassID = technologyID;
    mWallPlacement->mWallTechnologyID = technologyID;
    mWallPlacement->mWallClassID = wallClassID;
    // SetMode must come before Activate. When a wall is already being placed, SetMode deactivates
    // this same wall object, which would undo an activation made earlier.
    SetMode(kzvModeBuildWall);
    mWallPlacement->Activate(playerIndex);
}

// Follows the wall version's order: identifiers, mode, activation. The gate object needs the wall
// class as well as the gate class.
void ZVUIFMainGame::BeginGatePlacementWith(uint32_t technologyID, uint32_t wallClassID, uint32_t gateClassID,
                                           uint32_t playerIndex)
{
    mBuildAction->mClassID = technologyID;
    mGatePlacement->mTechnologyID = technologyID;
    mGatePlacement->mWallClassID = wallClassID;
    mGatePlacement->mGateClass = gateClassID;
    SetMode(kzvModeBuildGate);
    mGatePlacement->Activate(playerIndex);
}

ZVUIFMainGame::~ZVUIFMainGame()
{
    if (mPanels) mPanels->Close();
    // The form's event slots are emptied before its own references are given up below, so no slot
    // is left naming a released event.
    SetMouseWheelMoveEvent(nullptr);
    SetMouseMiddleButtonPressedEvent(nullptr);
    SetMouseMiddleButtonUnpressedEvent(nullptr);
    for (UIEvent* event : {mWheelZoomEvent, mGrabScrollEvent})
        if (event != nullptr) event->Dereference();
    // The action may outlive the form: it points at no cursor of it.
    if (mCalamityAction != nullptr) mCalamityAction->mCursor = nullptr;
    for (ZVAction* action : std::initializer_list<ZVAction*>{mScrollAction, mMouseClickAction, mLassoAction,
                                                               mBuildAction, mCalamityAction})
        if (action != nullptr) action->Dereference();
    // The manager's pointer is cleared only while it still names this form, so a form registered
    // later keeps its place.
    auto* manager = dynamic_cast<ZVUIManager*>(GetManager());
    if (manager != nullptr && manager->mInGameForm == this) manager->mInGameForm = nullptr;
}

// An unknown mode or a null handler is ignored and the earlier entry stays. UpdateMouse relies on
// this, as it calls the table entry without a null test.
void ZVUIFMainGame::SetModeMouseHandler(uint32_t mode, MouseHandler handler)
{
    if (mode < kzvMainGameModeCount && handler != nullptr) mMouseHandlers[mode] = handler;
}

// Keeps the same rule for keys: passing null does not clear an entry.
void ZVUIFMainGame::SetModeKeyboardHandler(uint32_t mode, KeyboardHandler handler)
{
    if (mode < kzvMainGameModeCount && handler != nullptr) mKeyboardHandlers[mode] = handler;
}

// Every mode change should pass through here, because writing mMode directly would leave the old
// mode's placement object active or its preview on the map.
void ZVUIFMainGame::SetMode(int32_t mode)
{
    Call(mHooks.processPendingDeletions);
    if (UIManager* manager = GetManager()) manager->ForceUIUpdate();
    Call(mHooks.postInvalidate);
    // This runs while mMode still holds the old mode. It also runs when the same mode is requested
    // again, so re-entering a mode resets its placement object.
    LeaveModeObject(mMode);
    // While the cinematic hook answers true, each request ends in cinematic mode, even one for the
    // normal mode. Otherwise a mode outside the table, such as -1, becomes the normal mode.
    const bool cinematic = mHooks.cinematic && mHooks.cinematic();
    const bool known = mode >= 0 && mode < static_cast<int32_t>(kzvMainGameModeCount);
    mMode = cinematic ? static_cast<int32_t>(kzvModeCinematic) : (known ? mode : static_cast<int32_t>(kzvModeNormal));
}

// Ids in the range that have no background are skipped.
void ZVUIFMainGame::ShowHudBackgrounds(bool shown)
{
    // The HUD's pictures: 100 to 119 (115 to 117 among them).
    for (unsigned long id = 100; id <= 119; ++id)
        if (UIBackground* background = GetBackgroundByID(id)) background->SetVisibility(shown);
}

// One call covers one part of the pictures: 115 and 116 when frames is true, the rest of 100 to
// 119 when it is false. A full skin therefore takes two calls.
void ZVUIFMainGame::PutSkinTexture(const std::string& texture, bool frames)
{
    // The texture is loaded the way background 100 loads its own (the
    // interface's stage settings); a missing texture leaves every picture
    // as it was.
    auto* first = dynamic_cast<UIBitmapBackground*>(GetBackgroundByID(100));
    // If background 100 is missing or is no bitmap, the first bitmap found in the range does the
    // loading; the loop stops as soon as there is one.
    for (unsigned long id = 100; first == nullptr && id <= 119; ++id)
        first = dynamic_cast<UIBitmapBackground*>(GetBackgroundByID(id));
    if (first == nullptr) return;
    GETexture* loaded = first->LoadTexture(UWideString(texture.c_str()));
    if (loaded == nullptr) return;
    for (unsigned long id = 100; id <= 119; ++id) {
        // With frames false, id 115 gives true != false and is passed over, while id 117 gives
        // false != false and is set.
        if ((id == 115 || id == 116) != frames) continue;
        if (auto* picture = dynamic_cast<UIBitmapBackground*>(GetBackgroundByID(id))) picture->SetBitmapTexture(loaded);
    }
    // The reference from loading is given up only after the pictures have been handed the texture.
    loaded->Dereference();
}

// Does nothing when the hook has no skin to report or the form is not visible, and then
// mInterfaceSkin keeps its earlier value too. lockWorld is passed to the hook unchanged.
void ZVUIFMainGame::ApplyInterfaceSkin(bool lockWorld)
{
    int32_t skin = -1;
    bool darkText = false;
    if (!mHooks.localInterfaceSkin || !mHooks.localInterfaceSkin(lockWorld, skin, darkText)) return;
    UIManager* manager = GetManager();
    if (manager == nullptr || !manager->IsFormVisible(this)) return;
    mInterfaceSkin = skin;
    const std::string base = ZVGetInterfaceSkinTexture(skin);
    // A skin without a texture name leaves the pictures alone, but the redraw and the text colour
    // below still follow.
    if (!base.empty()) {
        PutSkinTexture(base + "a", false);
        PutSkinTexture(base + "b", true);
    }
    // The whole window is marked dirty only for the current form. At 1024 by 768 the rectangle
    // runs to 1023 and 767, its last pixels.
    if (manager->GetCurrentForm() == this) {
        SetAllControlsDirty(true);
        const float width = static_cast<float>(manager->GetWindowWidth());
        const float height = static_cast<float>(manager->GetWindowHeight());
        manager->AddDirtyRectangle(GERectangle(0.0f, 0.0f, width - 1.0f, height - 1.0f), this);
    }
    if (mPanels) mPanels->SetTextColor(darkText ? GEColor(0.0f, 0.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f));
}

// Switches off groups 0 to 2, whereas LeaveCinematicLayout switches on only 0 and 1. Group 2 stays
// off until something else enables it.
void ZVUIFMainGame::EnterCinematicLayout()
{
    ShowHudBackgrounds(false);
    for (unsigned long g = 0; g < 3; ++g)
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Disable();
    SetMode(static_cast<int32_t>(kzvModeCinematic));
    mPointerFixed = true;
}

void ZVUIFMainGame::LeaveCinematicLayout()
{
    ShowHudBackgrounds(true);
    for (unsigned long g = 0; g < 2; ++g)
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Enable();
    Invalidate();
    // The cinematic hook must already answer false here, because SetMode would otherwise turn this
    // request back into cinematic mode.
    SetMode(static_cast<int32_t>(kzvModeNormal));
    mPointerFixed = false;
}

// Only stores the text under the lock; the next CopyData writes it to the list control. The caller
// therefore needs no access to the controls. Lines past the end are ignored.
void ZVUIFMainGame::SetMessageText(const UWideString& text, uint32_t line)
{
    if (line >= kzvErrorLineCount) return;
    std::lock_guard<std::mutex> lock(mErrorLock);
    mErrorLines[line] = text;
    mErrorLinesDirty = true;
    // An empty text is not counted as the newest message, so clearing a line does not scroll the
    // log to it.
    if (text.GetLength() != 0) mNewestErrorLine = line;
}

// Returns a copy made under the lock, or an empty string for a line outside the log.
UWideString ZVUIFMainGame::GetMessageText(uint32_t line) const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return line < kzvErrorLineCount ? mErrorLines[line] : UWideString();
}

// Places the three HUD panels, then cuts the remaining screen into four areas for world text:
// between top bar and panels, between the two bottom panels, and left and right of the top bar. It
// reads the form's rectangle, so it must run again whenever that changes.
void ZVUIFMainGame::ComputeHudLayout()
{
    const GERectangle& form = GetRectangle();
    mCornerPanelRect = Fraction(form, 0.79375f, 1.0f, 0.7616667f, 1.0f);
    mTopBarRect = Fraction(form, 0.34f, 0.66f, 0.0f, 0.0333333f);
    mBottomPanelRect = Fraction(form, 0.0f, 0.20625f, 0.7616667f, 1.0f);
    // The form's edges are inclusive pixels: 0 to 1023 makes a width of 1024.
    const float width = form.GetRight() - form.GetLeft() + 1.0f;
    const float height = form.GetBottom() - form.GetTop() + 1.0f;
    const float panelsTop = mBottomPanelRect.GetTop();
    // Emptied first, or every new layout would add four more areas to the old ones.
    mWorldTextClipRects.clear();
    mWorldTextClipRects.emplace_back(0.0f, mTopBarRect.GetBottom(), width, panelsTop);
    mWorldTextClipRects.emplace_back(mBottomPanelRect.GetRight(), panelsTop, mCornerPanelRect.GetLeft(), height);
    mWorldTextClipRects.emplace_back(0.0f, mTopBarRect.GetTop(), mTopBarRect.GetLeft(), mTopBarRect.GetBottom());
    mWorldTextClipRects.emplace_back(mTopBarRect.GetRight(), mTopBarRect.GetTop(), width, mTopBarRect.GetBottom());
}

void ZVUIFMainGame::RelayoutForm(const GERectangle& screen, bool transitionOnly)
{
    // The base class goes first because ComputeHudLayout works from the rectangle it sets. A
    // transition-only layout keeps the HUD rectangles as they are.
    UIForm::RelayoutForm(screen, transitionOnly);
    if (!transitionOnly) ComputeHudLayout();
}

// Decides whether a click belongs to the world and not the HUD. The bottom panel counts as world
// while the local player has nothing selected, and also when no hook reports a selection.
bool ZVUIFMainGame::IsInWorldView(const GE2DPoint& point) const
{
    const GERectangle& window = mHasGameWindowRect ? mGameWindowRect : GetRectangle();
    if (!window.Contains(point)) return false;
    if (mCornerPanelRect.Contains(point) || mTopBarRect.Contains(point)) return false;
    if (mBottomPanelRect.Contains(point))
        return !(mHooks.localPlayerHasSelection && mHooks.localPlayerHasSelection());
    return true;
}

// Draws the text once for each world area it overlaps, limited to the overlap, so it does not
// cover the HUD panels. A text spanning 300 to 400 over an area ending at 340 gets 300 to 340
// there. The first non-zero result stops the drawing and is returned.
long ZVUIFMainGame::DrawWorldText(const GERectangle& rectangle, const UIStyledText& text)
{
    for (const GERectangle& area : mWorldTextClipRects) {
        const float left = std::max(area.GetLeft(), rectangle.GetLeft());
        const float top = std::max(area.GetTop(), rectangle.GetTop());
        const float right = std::min(area.GetRight(), rectangle.GetRight());
        const float bottom = std::min(area.GetBottom(), rectangle.GetBottom());
        // Rectangles that merely touch have left equal to right, or top equal to bottom, and are
        // skipped.
        if (!(left < right && top < bottom)) continue;
        if (const long result = DrawClippedText(GERectangle(left, top, right, bottom), text, nullptr); result != 0)
            return result;
    }
    return 0;
}

void ZVUIFMainGame::Activate()
{
    Call(mHooks.lockMouseMovement, false);
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    ResetScrollEdges();
    UIForm::Activate();
    Call(mHooks.resumeFromMenu);
    mPointerFixed = false;
    // Makes the next CopyData rebuild the panels in full instead of waiting for a selection change
    // or a slow beat.
    mInvalid = true;
    mForceHoverPick = true;
}

void ZVUIFMainGame::Deactivate()
{
    Call(mHooks.lockMouseMovement, false);
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    // Stops UpdateMouse from choosing pointers while the form is inactive; Activate lifts this
    // again.
    mPointerFixed = true;
    // Ends any placement under way, so no wall, gate or preview stays active behind another form.
    SetMode(kzvModeNormal);
    UIForm::Deactivate();
    mHoveredUnitID = 0xFFFFFFFFu;
}

void ZVUIFMainGame::OpenAfterTransition()
{
    UIForm::OpenAfterTransition();
    if (mPanels) mPanels->Initialize();
    mMainScreenOutput->Reset();
    // Made on the first opening and again after Close, which destroys it; the class list is
    // refilled on every opening.
    if (!mPlacementTool) mPlacementTool = std::make_unique<ZVUnitPlacementTool>(this);
    mPlacementTool->FillClassList();
    ApplyInterfaceSkin(false);
    // The cancel button ends any targeting mode, pressed or released.
    if (UIControl* cancel = GetControl(kzvMainGameCancelControl)) {
        // Each trigger gets an event object of its own. The local reference is dropped after the
        // control has been given the event, as with the idle button below.
        for (unsigned long trigger : {1008ul, 1014ul}) {
            UIEvent* event = new ZVUIEMGCommand(kzvaCancelUIMode, 100000);
            cancel->SetTriggerEvent(trigger, event);
            event->Dereference();
        }
    }
    // The idle-citizen count's button selects the next idle citizen.
    if (UIControl* idle = GetControl(kzvMainGameIdleCitizensControl)) {
        ZVHKUnitFilter filter;
        filter.mIdleCitizens = true;
        UIEvent* event = new ZVUIEHKUnitSelection(filter);
        idle->SetTriggerEvent(1008ul, event);
        event->Dereference();
    }
    // The pop-up panels start closed, their frames hidden.
    ZVCloseAllPopupPanels(this);
    ComputeHudLayout();
    for (unsigned long index : {kzvMainGameBriefingControl, kzvMainGameBriefingNoticeControl})
        if (UIControl* control = GetControl(index)) control->SetDisplayMode(0);
    RefreshObjectives();
    if (mMouseClickAction != nullptr) mMouseClickAction->LoadMarkerEffects();
    // The error log starts as its 36 lines, empty or as last written.
    if (auto* list = dynamic_cast<UILBString*>(GetControl(kzvMainGameErrorListControl))) {
        // The list is refilled to its full length so that every log index exists. ShowErrorLine
        // ignores indexes past the list's line count and would otherwise drop messages.
        list->DeleteAllEntries();
        for (uint32_t i = 0; i < kzvErrorLineCount; ++i) list->UIListBox<UITOLine>::AppendLine(UITOLine());
        std::lock_guard<std::mutex> lock(mErrorLock);
        // The flag makes the next CopyData write all stored lines into the new list, including
        // messages that came in before it opened.
        mErrorLinesDirty = true;
    }
}

// Rebuilds the list from nothing each time. Switched-off objectives and a missing service both
// leave the vector empty, which hides the control.
void ZVUIFMainGame::RefreshObjectives()
{
    auto* list = dynamic_cast<ZVUITLObjectives*>(GetControl(kzvMainGameObjectivesControl));
    if (list == nullptr) return;
    list->DeleteArray();
    std::vector<ZVObjectiveEntry> objectives;
    const ZVObjectiveServices& services = ZVGetObjectiveServices();
    if (mShowObjectives && services.localObjectives) services.localObjectives(objectives);
    const int32_t tableSize = services.objectiveCount ? services.objectiveCount() : 0;
    if (objectives.empty()) {
        list->SetDisplayMode(0);
        return;
    }
    auto line = [this](int32_t id) {
        // The text stays empty when there is no manager or string table.
        UWideString text;
        UIManager* manager = GetManager();
        if (manager != nullptr && manager->GetStringTable() != nullptr) manager->GetStringTable()->GetString(id, text);
        return text;
    };
    list->AddObjective(line(kzvObjectivesHeadingText), -1, true, false);
    // Ids outside the objective table are left out: with a table of 5, ids 0 to 4 are listed and 5
    // is not. Without a count service the size is 0, so only heading and footing remain.
    for (const ZVObjectiveEntry& objective : objectives)
        if (objective.mObjective >= 0 && objective.mObjective < tableSize)
            list->AddObjective(objective.mText, objective.mObjective, false, objective.mCompleted);
    list->SetDisplayMode(1);
    list->AddObjective(line(kzvObjectivesFootingText), -1, true, false);
}

void ZVUIFMainGame::SetBriefingBlink(bool blinking)
{
    // Recorded before the control is looked up, so the state is kept even when the form has no
    // briefing button.
    mNewBriefing = blinking;
    auto* button = dynamic_cast<UIBlinkingButton*>(GetControl(kzvMainGameBriefingControl));
    if (button == nullptr) return;
    button->SetIsBlinking(blinking);
    // The notice differs from the button in that it is visible only while blinking.
    if (auto* notice = dynamic_cast<UIBlinkingButton*>(GetControl(kzvMainGameBriefingNoticeControl))) {
        notice->SetIsBlinking(blinking);
        notice->SetDisplayMode(blinking ? 1 : 0);
    }
}

void ZVUIFMainGame::ToggleObjectives()
{
    mShowObjectives = !mShowObjectives;
    RefreshObjectives();
}

// CopyData calls this with mErrorLock held, so nothing here may call SetMessageText or
// GetMessageText: the mutex is not recursive.
void ZVUIFMainGame::ShowErrorLine(uint32_t line, const UWideString& text)
{
    auto* list = dynamic_cast<UILBString*>(GetControl(kzvMainGameErrorListControl));
    if (list == nullptr || line >= list->GetLineCount()) return;
    // An empty text lays out as no line: the line is cleared instead.
    if (text.GetLength() == 0)
        list->UIListBox<UITOLine>::ReplaceLine(UITOLine(), line);
    else
        list->ReplaceLine(text, line);
}

void ZVUIFMainGame::Close()
{
    // The skin is applied while the form is still open, because ApplyInterfaceSkin returns early
    // for a form that is not visible.
    ApplyInterfaceSkin(false);
    if (mPanels) mPanels->Close();
    // Counterpart of the loading in OpenAfterTransition; the two must stay paired.
    if (mMouseClickAction != nullptr) mMouseClickAction->UnloadMarkerEffects();
    mPlacementTool.reset();
    UIForm::Close();
}

// Does the per-frame work in a fixed order: edge scrolling, pending decision, message lines,
// panels and hover pick, then ghosts. The decision form is requested only while this form is the
// current one, so the requests stop once another form is on top.
long ZVUIFMainGame::CopyData()
{
    if (mScrollAction != nullptr) {
        mScrollAction->BeginFrame();
        if (mHooks.rasterizerMouse) mScrollAction->ScrollAtEdge(mHooks.rasterizerMouse());
    }
    // A scenario decision opens form 37: the form is pushed by the
    // user-interface thread, never here on the graphics thread.
    if (mHooks.hasPendingDecision && mHooks.hasPendingDecision() && GetManager() != nullptr &&
        GetManager()->GetCurrentForm() == this)
        Call(mHooks.postPushForm, 37ul);
    {
        // Held through the whole copy, including the showErrorLine hook, so that hook must not
        // read or write message lines through this form.
        std::lock_guard<std::mutex> lock(mErrorLock);
        if (mErrorLinesDirty) {
            for (uint32_t i = 0; i < kzvErrorLineCount; ++i) {
                ShowErrorLine(i, mErrorLines[i]);
                Call(mHooks.showErrorLine, i, mErrorLines[i]);
            }
            // The newest message is the one in view, wherever its line lies
            // in the log.
            if (mNewestErrorLine < kzvErrorLineCount)
                if (auto* list = dynamic_cast<UILBString*>(GetControl(kzvMainGameErrorListControl)))
                    list->SetStartingDisplayLine(mNewestErrorLine);
            // The line count is no valid index and means no new message. A later pass that only
            // clears lines then leaves the scroll position alone.
            mNewestErrorLine = kzvErrorLineCount;
            mErrorLinesDirty = false;
        }
    }
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    // Without a poll there are no beats, and refreshes then come only from mInvalid or a changed
    // selection.
    const uint32_t beats = mSlowPoll ? mSlowPoll->Poll() : 0;
    if (beats > 0) mSlowTicks += beats;
    bool refreshed = false;
    // An invalid form requests a rebuild before Update. A selection change or a beat takes the
    // lighter path below, which updates and refreshes without requesting one.
    if (mInvalid) {
        if (mPanels) {
            mPanels->RequestRebuild();
            mPanels->Update();
            mPanels->RefreshPanels();
        }
        UpdateHoveredUnit();
        mInvalid = false;
        refreshed = true;
    } else if ((mPanels && mPanels->GetSelectionChanged()) || beats > 0) {
        if (mPanels) {
            mPanels->Update();
            mPanels->RefreshPanels();
        }
        UpdateHoveredUnit();
        refreshed = true;
    }
    // The unit icon bar follows the selection with the panels.
    if (refreshed)
        if (auto* bar = dynamic_cast<ZVUICUnitIconBar*>(GetControl(kzvUnitIconBarControl))) bar->Refresh();
    // Minimap markers follow the slow beat alone; an invalid form or a new selection does not
    // refresh them.
    if (beats > 0 && mPanels) mPanels->RefreshMinimapMarkers();
    if (mHooks.editorGame && mHooks.editorGame()) mMainScreenOutput->RefreshIfNeeded(false);
    PlaceGhosts();
    return UIForm::CopyData();
}

// Mouse and keyboard dispatch.

long ZVUIFMainGame::UpdateMouse()
{
    // Returns before the base update, so in cinematic mode no control, mouse look or pointer
    // choice reacts to the mouse.
    if (mMode == kzvModeCinematic) return 0;
    // The mode's handler runs only if no control held the mouse before or after the base update.
    // Checking just one side would let a click that a HUD control has just taken or released act
    // on the world as well.
    const bool capturedBefore = GetMouseCaptured() != nullptr;
    long result = UIForm::UpdateMouse();
    if (!capturedBefore && GetMouseCaptured() == nullptr && mMode >= 0 && mMode < static_cast<int32_t>(kzvMainGameModeCount))
        result = mMouseHandlers[static_cast<size_t>(mMode)](GetMouseLocation(), *this);

    const UIInputEntity* left = UIManager::GetLMouseButton();
    const UIInputEntity* right = UIManager::GetRMouseButton();
    if (JustPressed(left) || JustPressed(right)) {
        const UIControl* captured = GetMouseCaptured();
        const unsigned long id = captured != nullptr ? captured->GetId() : 0;
        // A press keeps the panels' pending state only when it lands on a control with an id from
        // 348 to 380. Control 350 keeps it, while control 400 or the open world ends it.
        if (!(captured != nullptr && id >= 348 && id <= 380) && mPanels) mPanels->LeavePendingState();
        // Any press other than on control 307 closes group 10.
        if (!(captured != nullptr && id == 307)) {
            UIEntityGroup* group = GetEntityGroup(10);
            if (group != nullptr && group->GetIsEnabled()) group->Disable();
        }
    }

    const UIInputEntity* middle = MiddleButton();
    // Mouse look runs while both main buttons or the middle one are held, and MouseLook is called
    // again on every such update.
    if ((Held(left) && Held(right)) || Held(middle)) {
        MouseLook();
    } else if (gMouseLookActive) {
        gMouseLookActive = false;
        Call(mHooks.lockMouseMovement, false);
        if (UIManager* manager = GetManager()) manager->RedrawAll();
    }
    if ((JustDoublePressed(left) && JustDoublePressed(right)) || JustDoublePressed(middle))
        Call(mHooks.returnToHomeRotation);
    if (!mPointerFixed) ChooseMousePointer();
    if (mHoverHelpDirty) {
        // Cleared before the hook runs, so a mark set during the hook is kept for the next update.
        mHoverHelpDirty = false;
        Call(mHooks.updateHoverHelp);
    }
    return result;
}

// Takes the mouse over from whatever was using it. A drag begun by the first of the two buttons
// loses its capture, and any targeting or tracking mode gives way to the normal one before the
// camera moves.
void ZVUIFMainGame::MouseLook()
{
    if (UIControl* keyboard = GetKeyboardCaptured()) keyboard->ReleaseCapturedKeyboard();
    if (UIControl* mouse = GetMouseCaptured()) {
        mouse->ReleaseCapturedMouse();
        mouse->ReleasedMouse();
    }
    if (mMode != kzvModeNormal) {
        SetMode(kzvModeNormal);
        Call(mHooks.setMousePointer, 0u, 1.0f);
    }
    Call(mHooks.setFullScreenView);
    Call(mHooks.mouseLookCamera);
    // The lock is requested only on the first update of a look; UpdateMouse releases it at the
    // end.
    if (!gMouseLookActive) {
        gMouseLookActive = true;
        Call(mHooks.lockMouseMovement, true);
    }
}

// A handler returning true has used the keys, and the base class then sees none of them. An
// unknown mode falls back to NoKeys, which lets everything through.
long ZVUIFMainGame::UpdateKeyboard()
{
    const bool known = mMode >= 0 && mMode < static_cast<int32_t>(kzvMainGameModeCount);
    const KeyboardHandler handler = known ? mKeyboardHandlers[static_cast<size_t>(mMode)] : &NoKeys;
    if (handler(*this)) return 0;
    return UIForm::UpdateKeyboard();
}

void ZVUIFMainGame::StartBandAt(const GE2DPoint& mouse)
{
    if (auto* band = dynamic_cast<ZVUIWorldViewInput*>(GetControl(kzvMainGameSelectUnitsControl)))
        band->BeginAt(mouse);
}

// Starts a selection band on a left press and a command on a right press. The right button counts
// only while the left is not held, so pressing it second, as for mouse look, gives the units no
// order. Group 1 is enabled by either press, even outside the world view.
long ZVUIFMainGame::NormalMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (form.GetMouseCaptured() != nullptr) return 0;
    const UIInputEntity* left = UIManager::GetLMouseButton();
    const UIInputEntity* right = UIManager::GetRMouseButton();
    if (JustPressed(left)) {
        if (UIEntityGroup* group = form.GetEntityGroup(1)) group->Enable();
        if (form.IsInWorldView(mouse)) form.StartBandAt(mouse);
    } else if (!Held(left) && JustPressed(right)) {
        if (UIEntityGroup* group = form.GetEntityGroup(1)) group->Enable();
        if (form.IsInWorldView(mouse)) {
            if (auto* command = dynamic_cast<ZVUIWorldViewInput*>(form.GetControl(kzvMainGameCommandUnitsControl)))
                command->BeginAt(mouse);
        }
    }
    return 0;
}

// A left press stops the tracking and the same press can already begin a selection band. The right
// button does nothing in this mode.
long ZVUIFMainGame::TrackUnitMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (form.GetMouseCaptured() != nullptr) return 0;
    if (JustPressed(UIManager::GetLMouseButton())) {
        Call(form.mHooks.stopTrackingUnit);
        if (form.IsInWorldView(mouse)) form.StartBandAt(mouse);
    }
    return 0;
}

// Called from CopyData, it finds the unit under the mouse and marks the hover help dirty;
// UpdateMouse runs the actual help hook later. 0xFFFFFFFF stands for no unit.
void ZVUIFMainGame::UpdateHoveredUnit()
{
    UIManager* manager = GetManager();
    if (manager != nullptr && manager->GetCurrentForm() != this) {
        // Under another form the hover is dropped once and the help label hidden; further calls
        // find the id already cleared.
        if (mHoveredUnitID != 0xFFFFFFFFu) {
            mHoveredUnitID = 0xFFFFFFFFu;
            if (UIControl* help = GetHelpTextLabel()) help->SetDisplayMode(0);
        }
        return;
    }
    uint32_t picked = 0xFFFFFFFFu;
    const ZVClickScene* scene = ZVUIGetClickScene();
    // A control under the mouse hides the world behind it, so no unit is picked there.
    if (GetMouseOverControl() == nullptr && scene != nullptr) {
        const GE2DPoint mouse = mHooks.rasterizerMouse ? mHooks.rasterizerMouse() : GetMouseLocation();
        if (std::optional<ZVClickUnit> unit = scene->PickTarget(mouse, false)) {
            // Units of players not allied with the local one that it cannot
            // see are not hovered.
            const bool foreign = unit->mOwner != scene->GetLocalPlayer() &&
                                 !scene->IsAllied(unit->mOwner, scene->GetLocalPlayer());
            if (!(foreign && !scene->IsVisibleToLocal(*unit))) picked = unit->mID;
        }
    }
    if (picked != mHoveredUnitID || mForceHoverPick) {
        mHoveredUnitID = picked;
        mHoverHelpDirty = true;
        if (manager != nullptr) manager->ForceUIUpdate();
    }
}

uint32_t ZVUIFMainGame::ChooseMousePointer()
{
    const uint32_t pointer = PointerOverWorld();
    Call(mHooks.setMousePointer, pointer, 1.0f);
    return pointer;
}

// Works out the pointer without setting it. The first selected unit leads: if it has no hit points
// left or carries attribute flag 30, the plain pointer 0 is used whatever lies under the mouse.
uint32_t ZVUIFMainGame::PointerOverWorld() const
{
    // Over a HUD control (other than the command control or a kind 11
    // control) the plain pointer.
    const UIControl* over = GetMouseOverControl();
    if (over != nullptr && over->GetIndex() != kzvMainGameCommandUnitsControl && over->GetType() != 11) return 0;
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (scene == nullptr) return 0;
    const std::vector<ZVClickUnit> selection = scene->GetSelection();
    const GE2DPoint mouse = GetMouseLocation();
    if (selection.empty() || selection.front().mHitPoints <= 0.0f || selection.front().mAttributeFlags[30] ||
        !IsInWorldView(mouse))
        return 0;
    const ZVClickUnit& leader = selection.front();
    // True as soon as one selected unit carries the command flag, while the attribute checks look
    // at the leader alone.
    auto summary = [&](size_t flag) {
        for (const ZVClickUnit& u : selection)
            if (u.mCommandFlags[flag]) return true;
        return false;
    };
    const std::optional<ZVClickUnit> target = scene->PickTarget(mouse, summary(1) || summary(7));
    if (mMode == kzvModePatrol) return target ? 25 : 20;
    if (mMode == kzvModeGuardEscort) return 26;
    if (!target) return 0;
    if (!target->mIsValidTargetClass) return 0;
    const uint32_t local = scene->GetLocalPlayer();
    const bool hostile = target->mOwner != local && scene->IsAtWarWith(target->mOwner);
    // Later checks overwrite earlier ones, so their order is the priority. For an own, finished
    // transport that is also a building with 50 of 100 hit points, a selection with command flag 1
    // first gives 5 and then 11, and 11 is returned. Moving a check changes which pointer wins.
    uint32_t pointer = 0;
    // Attacks and heals.
    if (hostile && target->mHitPoints > 0.0f && (!leader.mAttributeFlags[28] || summary(3))) pointer = 10;
    if (!hostile && leader.mAttributeFlags[28] && scene->CanHeal(leader, *target)) pointer = 18;
    // Workers: resources to gather, own buildings to repair, transports to board.
    if (summary(1) || summary(7)) {
        if (target->mIsGatherable) pointer = 4;
        if (target->mOwner == local && target->mIsBuilding && target->mHitPoints > 0.0f &&
            target->mHitPoints < target->mMaxHitPoints)
            pointer = 5;
    }
    if (target->mOwner == local && target->mIsTransport && target->mConstructionComplete) pointer = 11;
    return pointer;
}

// SetMode calls this with the mode being left, before storing the new one. Modes not named here
// have nothing to close.
void ZVUIFMainGame::LeaveModeObject(int32_t mode)
{
    if (mode == kzvModeBuildWall) mWallPlacement->Deactivate();
    if (mode == kzvModeBuildGate) mGatePlacement->Deactivate();
    // A building's or a power's previews go with their mode.
    if (mode == kzvModePlaceBuilding || mode == kzvModeCastPower) ZVClearPlacementPreview();
}

void ZVUIFMainGame::PlaceGhosts()
{
    const GE2DPoint mouse = mHooks.rasterizerMouse ? mHooks.rasterizerMouse() : GetMouseLocation();
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    int32_t x = 0, y = 0;
    if (mMode == kzvModeBuildWall) {
        // If the mouse is off the map or a hook is missing, the ghosts stay where they were last
        // placed.
        if (!world.tileUnder || !world.tileUnder(mouse, x, y) || !world.wallGhosts) return;
        const ZVUIBuildWall& wall = *mWallPlacement;
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        // In state 1 the wall runs from the stored start to the tile under the mouse. Before that
        // both ends are the mouse tile: at tile 12, 7 the hook gets 12, 7 twice, a wall of a
        // single spot.
        world.wallGhosts(wall.mState == 1 ? wall.mStartX : fx, wall.mState == 1 ? wall.mStartY : fy, fx, fy,
                         wall.mWallTechnologyID, wall.mPlayerIndex);
    } else if (mMode == kzvModeBuildGate) {
        ZVUIBuildGate& gate = *mGatePlacement;
        // The wall segment under the mouse is tried first, and the plain ground tile only when
        // there is none.
        bool onMap = world.wallSegmentUnder && world.wallSegmentUnder(mouse, x, y);
        if (!onMap) onMap = world.tileUnder && world.tileUnder(mouse, x, y);
        uint32_t line = 0;
        // Ghosts appear only where the player has a wall. The line found here just proves that;
        // the id kept in the gate is the one gateGhosts returns. Anywhere else the ghosts are
        // deleted.
        if (onMap && world.findWallAt && world.findWallAt(gate.mPlayerIndex, x, y, line) && world.gateGhosts)
            gate.mWallLineID = world.gateGhosts(gate.mGateClass, gate.mPlayerIndex, mouse);
        else
            Call(world.deleteGhosts);
    } else {
        Call(mHooks.ghostsFollowMouse, mouse);
    }
}

long ZVUIFMainGame::PlacementMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (form.GetMouseCaptured() != nullptr) return 0;
    // Keeps ChooseMousePointer from replacing the plain pointer set on the next line, since
    // UpdateMouse would call it right after this handler.
    form.mPointerFixed = true;
    Call(form.mHooks.setMousePointer, 0u, 1.0f);
    if (form.mMode == kzvModeBuildWall)
        form.mWallPlacement->Update(mouse);
    else
        form.mGatePlacement->Update(mouse);
    return 0;
}

long ZVUIFMainGame::NoMouse(const GE2DPoint&, ZVUIFMainGame&) { return 0; }

// False passes the keys on to the base class.
bool ZVUIFMainGame::NoKeys(ZVUIFMainGame&) { return false; }

// Returns true on every path, even without a keyboard, so no key reaches the HUD's controls during
// a cinematic.
bool ZVUIFMainGame::CinematicKeys(ZVUIFMainGame& form)
{
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    if (keyboard == nullptr) return true;
    const UIInputEntity* end = keyboard->GetEntity(kKeyEscape);
    if (end == nullptr) end = keyboard->GetEntity(kKeyF1);
    if (Held(end) && JustPressed(end) && !(form.mHooks.endCinematicBlocked && form.mHooks.endCinematicBlocked())) {
        // The hook takes precedence; without it the end is posted as an event to the user
        // interface, if there is one.
        if (form.mHooks.endCinematic) {
            form.mHooks.endCinematic();
        } else if (gUserInterface != nullptr) {
            auto* event = new ZVUIEndCinematicModeEvent;
            gUserInterface->PostExecuteAction(event, nullptr);
            event->Dereference();
        }
        return true;
    }
    // A missing pauseAllowed hook means pausing is allowed, the reverse of most hooks here, where
    // missing means no.
    if (JustPressed(keyboard->GetEntity(kKeyPause)) && (!form.mHooks.pauseAllowed || form.mHooks.pauseAllowed())) {
        Call(form.mHooks.pauseGame);
        return true;
    }
    if (JustPressed(keyboard->GetEntity(kKeyF8))) Call(form.mHooks.synchronousRequest);
    return true;
}

void ZVEnterMainGameCatalogueRows()
{
    // The world view's controls take the in-game form's actions.
    auto control = [](bool band) {
        // The returned maker keeps its own copy of band, so one lambda serves both control kinds.
        return [band](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
            auto* form = dynamic_cast<ZVUIFMainGame*>(manager.GetFormByID(static_cast<unsigned long>(row.GetFormID())));
            // The form must already exist in the manager when its controls are made; otherwise no
            // control is created.
            if (form == nullptr) return nullptr;
            const auto id = static_cast<unsigned long>(row.GetID());
            const auto index = static_cast<unsigned long>(row.GetFormIndex());
            // Both kinds get the form's own click and lasso actions, so selecting and commanding
            // share one state.
            if (band) return new ZVUICSelectUnits(form, id, index, form->GetMouseClickAction(), form->GetLassoAction());
            return new ZVUICCommandUnits(form, id, index, form->GetMouseClickAction(), form->GetLassoAction());
        };
    };
    ZVEnterControlKind(kzvSelectUnitsControlKind, control(true));
    ZVEnterControlKind(kzvCommandUnitsControlKind, control(false));
    ZVEnterFormKind(kzvMainGameFormKind, [](ZVUIManager& manager, const UIDbDataForms& row) -> UIForm* {
        auto* form = new ZVUIFMainGame(manager, row);
        // Registered as soon as it is made; the form's destructor takes the pointer back.
        manager.mInGameForm = form;
        return form;
    });
}
