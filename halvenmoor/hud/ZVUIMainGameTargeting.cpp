/*
 * Drives the mouse while the in-game form is in one of its targeting modes, from placing a
 * building to casting a power or drawing a patrol. ZVInstallTargetingHandlers binds a function to
 * each mode; such a function usually opens a Frame, which holds the world read lock and the button
 * states, finds what lies under the mouse, sets the pointer, and on a click sends a game message
 * and goes back to normal mode. Questions about the world go to the installed ZVTargetingScene or
 * to a fallback. State that must outlast one call sits in the form's patrol, guard and improvement
 * tools and in two shift latches.
 */
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"

#include <algorithm>
#include <cmath>

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;
extern UResourceFile* gResource;

namespace {

// Held but not owned: nothing here deletes it. Whoever installs a scene keeps it alive until
// another one, or null, takes its place.
ZVTargetingScene* gTargetingScene = nullptr;

// The answers without a targeting scene: "no" to every question.
class NoTargetingScene : public ZVTargetingScene {
public:
    // The point is built from the tile's whole numbers, so positions have no fraction here and
    // just the height comes from the terrain. On failure the float coordinates are left as they
    // were.
    bool PickGroundPoint(const GE2DPoint& mouse, ZVGroundPoint& point) const override
    {
        const ZVClickScene* scene = ZVUIGetClickScene();
        if (scene == nullptr || !scene->PickTile(mouse, false, point.mTileX, point.mTileY)) return false;
        point.mX = static_cast<float>(point.mTileX);
        point.mY = static_cast<float>(point.mTileY);
        point.mZ = scene->GetTerrainHeight(point.mX, point.mY);
        return true;
    }
    // With this answer Offering finds no unit, so modes that need one end or refuse the click.
    bool OffersCommand(const ZVClickUnit&, uint32_t) const override { return false; }
};

// Looks at the installed scene on each call, so a change of scene is picked up by the next Frame;
// a Frame keeps the reference it started with.
const ZVTargetingScene& Targeting()
{
    static const NoTargetingScene none;
    if (gTargetingScene != nullptr) return *gTargetingScene;
    return none;
}

// Stands for "no unit" both in messages and in the stored IDs of this file.
constexpr uint32_t kNone = kzvNoUnit;

// The buttons and keys of this frame.
struct Input {
    // The first four flags mark a change of the button in this frame, while shift is the state of
    // the key as it is now. A missing button entity leaves its flags false.
    bool leftPressed, leftReleased, rightPressed, rightReleased, shift;
    Input()
    {
        const UIInputEntity* left = UIManager::GetLMouseButton();
        const UIInputEntity* right = UIManager::GetRMouseButton();
        leftPressed = left != nullptr && left->JustPressed();
        leftReleased = left != nullptr && left->JustUnpressed();
        rightPressed = right != nullptr && right->JustPressed();
        rightReleased = right != nullptr && right->JustUnpressed();
        shift = (ZVUIModifierState() & 1) != 0;
    }
};

// The scale is not a plain size in every call: the cast handler passes the power's area radius and
// the attack-ground handler a unit's range.
void Pointer(ZVUIFMainGame& form, uint32_t record, float scale = 1.0f)
{
    if (form.GetHooks().setMousePointer) form.GetHooks().setMousePointer(record, scale);
}

// Undoes the fixed pointer that the placing and casting handlers set on each call. It leaves
// pending objects alone, so a handler that has some deletes them first.
void EndMode(ZVUIFMainGame& form)
{
    form.SetMode(kzvModeNormal);
    form.mPointerFixed = false;
    Pointer(form, 0);
}

uint32_t IdOf(const std::optional<ZVClickUnit>& unit) { return unit ? unit->mID : kNone; }

// The first selected unit offering the command.
std::optional<ZVClickUnit> Offering(const std::vector<ZVClickUnit>& selection, uint32_t command)
{
    // Selection order decides which unit acts. The unit is returned as a copy, so callers may pass
    // a temporary selection and keep the result.
    for (const ZVClickUnit& unit : selection)
        if (Targeting().OffersCommand(unit, command)) return unit;
    return std::nullopt;
}

bool OverControl26(const ZVUIFMainGame& form, const GE2DPoint& mouse)
{
    // A form without this control counts as the mouse not being over it.
    const UIControl* minimap = form.GetControl(kzvMainGameMinimapControl);
    return minimap != nullptr && minimap->GetRectangle().Contains(mouse);
}

std::string Text(long id)
{
    UWideString text;
    // GetString answers 0 for success. A missing resource file or string gives empty text, so
    // callers need no check of their own.
    if (gResource == nullptr || gResource->GetString(id, text) != 0) return std::string();
    return std::string(static_cast<const char*>(text));
}

// Every handler of this file reads the world under its read lock.
struct Frame {
    // Must stay the first member: members are built in this order and destroyed in reverse, so the
    // lock is held before the scene is fetched and until everything else is gone.
    ZVHUDWorldRead lock;
    const ZVClickScene* scene = ZVUIGetClickScene();
    const ZVTargetingScene& targeting = Targeting();
    Input input;
    // Hands out an empty list without a scene, which the handlers treat like an empty selection.
    std::vector<ZVClickUnit> Selection() const { return scene != nullptr ? scene->GetSelection() : std::vector<ZVClickUnit>(); }
    std::optional<ZVClickUnit> Target(const GE2DPoint& mouse) const
    {
        return scene != nullptr ? scene->PickTarget(mouse, false) : std::nullopt;
    }
    std::optional<ZVClickUnit> Own(const GE2DPoint& mouse) const
    {
        return scene != nullptr ? scene->PickOwn(mouse, false) : std::nullopt;
    }
    uint32_t Local() const { return scene != nullptr ? scene->GetLocalPlayer() : 0; }
    // The local player is ruled out before the war question is asked, and without a scene nobody
    // is an enemy.
    bool Enemy(uint32_t owner) const { return scene != nullptr && owner != Local() && scene->IsAtWarWith(owner); }
};

// ---- building placement: mode 1 ----------------------------------------------

long PlaceBuildingMouse(const GE2DPoint&, ZVUIFMainGame& form)
{
    Frame f;
    form.mPointerFixed = true;
    Pointer(form, 0);
    const UIInputEntity* right = UIManager::GetRMouseButton();
    // Counts the frames of the press and the release as well as the time between, so an emptied
    // selection cannot end the mode in the middle of a right click.
    const bool rightActive = right != nullptr && (right->GetValue() != 0 || f.input.rightPressed || f.input.rightReleased);
    // Two ways out: the right button was let go, or nothing is selected any more while that button
    // is idle. Both drop the pending building before the mode ends.
    if (f.input.rightReleased || (!rightActive && f.Selection().empty())) {
        f.targeting.DeletePendingObjects();
        EndMode(form);
        return 0;
    }
    if (!f.input.leftReleased) return 0;
    const ZVPendingPlacement pending = f.targeting.GetPendingPlacement();
    // A click that comes while the placement is still waiting is ignored and the mode stays on, so
    // the player can click again.
    if (!pending.mPending || pending.mWaiting) return 0;
    if (ZVABuild* build = form.GetBuildAction()) {
        build->mShift = f.input.shift ? 1 : 0;
        const float point[2] = {pending.mTileX, pending.mTileY};
        // Turns the facing vector into an angle in radians, with y as the first argument: a facing
        // of x 0 and y 1 gives about 1.57.
        build->BuildUnitAt(point, std::atan2(pending.mFacingY, pending.mFacingX));
    }
    // Shift keeps the pending object and the mode for another building, except when mDefine4Class
    // is set; then one placement ends it.
    if (!f.input.shift || pending.mDefine4Class) {
        f.targeting.DeletePendingObjects();
        EndMode(form);
    }
    return 0;
}

// ---- casting a power: mode 5 ---------------------------------------------------

bool IsStealPower(uint32_t power)
{
    // These IDs take the steal branch of CastPowerMouse, which sends its own message for a target
    // unit and does not go through CastAt.
    for (uint32_t id : {6913u, 7214u, 8155u, 9509u, 10198u})
        if (power == id) return true;
    return false;
}

long CastPowerMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    form.mPointerFixed = true;
    ZVACalamity* action = form.GetCalamityAction();
    if (action == nullptr) {
        EndMode(form);
        return 0;
    }
    if (f.input.rightReleased) {
        f.targeting.DeletePendingObjects();
        EndMode(form);
        return 0;
    }
    // Outside the world view this handler sets the pointer and nothing more; a left click here
    // casts nothing. Over the minimap the pointer depends on the tile already stored in the
    // action.
    if (!form.IsInWorldView(mouse)) {
        const bool accepts = OverControl26(form, mouse) && action->IsValidTarget(action->mTileX, action->mTileY);
        if (accepts)
            Pointer(form, action->GetMousePointer(0), 0.0f);
        else
            Pointer(form, 0);
        return 0;
    }
    // Asked on each call, so the mode ends by itself once the caster is reported missing.
    if (f.targeting.CasterMissing(action->mCalamityID)) {
        f.targeting.DeletePendingObjects();
        EndMode(form);
        return 0;
    }
    if (IsStealPower(action->mCalamityID)) {
        const std::optional<ZVClickUnit> target = f.Target(mouse);
        // The target must belong to another player at war with the local one, must not belong to
        // player 0, and must not be a final upgrade.
        if (target && target->mOwner != f.Local() && target->mOwner != 0 && f.Enemy(target->mOwner) &&
            !f.targeting.IsFinalUpgrade(*target)) {
            Pointer(form, action->GetMousePointer(0), 0.0f);
            if (f.input.leftReleased) {
                ZVHUDSend(new ZVMStealImprovement(target->mID));
                EndMode(form);
            }
        } else {
            // A refused target leaves the mode on, so the player can move to another unit.
            Pointer(form, action->GetMousePointer(1));
        }
        return 0;
    }
    ZVGroundPoint ground;
    // The action is asked only when a ground point was found. Negative tiles are raised to 0
    // first, since the cast to unsigned would turn them into huge numbers.
    const bool onGround = f.targeting.PickGroundPoint(mouse, ground);
    // A power aimed at a unit is tested with the unit under the mouse, the
    // one the cast would take (a unit power refuses bare ground).
    const bool accepted = onGround && action->IsValidUnderMouse(static_cast<uint32_t>(std::max(0, ground.mTileX)),
                                                                static_cast<uint32_t>(std::max(0, ground.mTileY)));
    // The caster, when the power needs one, must still live.
    bool casterAlive = action->mCasterID == kNone;
    if (!casterAlive) {
        uint32_t classID = 0;
        // Without the livingUnitClass hook a power that needs a caster counts its caster as dead.
        // The class ID is needed for the call but not read afterwards.
        casterAlive = action->livingUnitClass && action->livingUnitClass(action->mCasterID, classID);
    }
    if (!accepted) {
        // Pointer 1 of the action shows a refused place; with the caster gone the plain pointer 0
        // is shown.
        Pointer(form, casterAlive ? action->GetMousePointer(1) : 0);
        return 0;
    }
    Pointer(form, action->GetMousePointer(0), action->GetAreaRadius());
    // A valid place is not enough: with a dead caster the area is still drawn but the click does
    // nothing.
    if (f.input.leftReleased && casterAlive) {
        action->CastAt(ground.mX, ground.mY, ground.mZ, 0);
        f.targeting.DeletePendingObjects();
        EndMode(form);
    }
    return 0;
}

// ---- aircraft commands: modes 8 to 15 and 25 -------------------------------

long AircraftMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (!form.IsInWorldView(mouse)) return 0;
    Frame f;
    const int32_t mode = form.GetMode();
    // The column picks the table entry that IsAircraftTarget checks against. Mode 15 skips the
    // target lookup, so the column matters for the other modes alone.
    const uint32_t column = (mode == 8 || mode == 14 || mode == 15) ? 41 : 0;
    std::optional<ZVClickUnit> target;
    uint32_t pointer = 15;
    if (mode != 15) {
        target = f.Target(mouse);
        // This changes the pointer only. The message further down carries the ID of whatever unit
        // was under the mouse, whether or not it passed this test.
        if (target && target->mOwner != f.Local() && f.targeting.IsAircraftTarget(*target, column)) pointer = 1;
    }
    Pointer(form, pointer);
    if (f.input.leftPressed) {
        // Remembers that the command was given with shift, so that letting go of shift later can
        // end the mode.
        gAirportShiftLatch = f.input.shift;
        ZVGroundPoint ground;
        f.targeting.PickGroundPoint(mouse, ground);
        ZVHUDSend(new ZVMSetAirportCommand(static_cast<uint32_t>(mode), ground.mX, ground.mY, IdOf(target),
                                           f.input.shift ? 1 : 0));
        if (!f.input.shift) EndMode(form);
        return 0;
    }
    if (f.input.rightReleased) {
        EndMode(form);
    } else if (!f.input.shift && gAirportShiftLatch) {
        // After a shift click the mode stays on with the latch set. The first later call with
        // shift up and no click lands here, clears the latch and ends the mode.
        gAirportShiftLatch = false;
        EndMode(form);
    }
    return 0;
}

// ---- rally point: mode 2 ------------------------------------------------------

long RallyMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (!form.IsInWorldView(mouse)) return 0;
    Frame f;
    Pointer(form, 15);
    if (f.input.leftPressed) {
        // The first selected unit offering command 7 gets the rally point; the others are not
        // touched by this click.
        const std::optional<ZVClickUnit> rally = Offering(f.Selection(), 7);
        if (!rally) {
            EndMode(form);
            return 0;
        }
        // A unit without a rally point sends nothing, yet the click still ends the mode unless
        // shift is held.
        if (rally->mHasRallyPoint) {
            ZVGroundPoint ground;
            f.targeting.PickGroundPoint(mouse, ground);
            gRallyShiftLatch = f.input.shift;
            ZVHUDSend(new ZVMSetRallyGoal(rally->mID, ground.mX, ground.mY, IdOf(f.Target(mouse)),
                                          f.input.shift ? 1 : 0));
        }
        if (!f.input.shift) EndMode(form);
        return 0;
    }
    if (f.input.rightReleased) {
        EndMode(form);
    } else if (!f.input.shift && gRallyShiftLatch) {
        // Works like the aircraft latch but is a flag of its own, so the two modes do not disturb
        // each other.
        gRallyShiftLatch = false;
        EndMode(form);
    }
    return 0;
}

// ---- move and attack-move: modes 28 and 27 ------------------------------------

long MoveMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (!form.IsInWorldView(mouse)) {
        // The pointer shows the minimap as a valid place, but a click there is not handled in this
        // function.
        Pointer(form, OverControl26(form, mouse) ? 43 : 0);
        return 0;
    }
    Frame f;
    ZVGroundPoint ground;
    if (!f.targeting.PickGroundPoint(mouse, ground)) return 0;
    uint32_t pointer = 43;
    const std::optional<ZVClickUnit> mover = Offering(f.Selection(), 59);
    // Just a hint: the first unit offering command 59 is tested, and the click below sends the
    // order even when that unit cannot reach the tile.
    if (mover && !f.targeting.IsConnectedTo(*mover, ground.mTileX, ground.mTileY)) pointer = 44;
    Pointer(form, pointer);
    // Both buttons give the order here, while in HealMouse and several other handlers the right
    // button cancels.
    if (f.input.leftPressed || f.input.rightReleased) {
        ZVHUDSend(new ZVMPathTo(ground.mX, ground.mY, 1, 0, 0.0f, 0, 0, 0, 1));
        EndMode(form);
    }
    return 0;
}

long AttackMoveMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    const bool inView = form.IsInWorldView(mouse);
    // The condition covers both tests: 29 in the world view or over the minimap, 0 elsewhere.
    Pointer(form, inView || OverControl26(form, mouse) ? 29 : 0);
    Frame f;
    if (inView && f.input.leftPressed) {
        ZVGroundPoint ground;
        // When no ground is found the code falls through, so a right release in the same frame can
        // still cancel.
        if (f.targeting.PickGroundPoint(mouse, ground)) {
            ZVHUDSend(new ZVMPathTo(ground.mX, ground.mY));
            EndMode(form);
            return 0;
        }
    }
    if (f.input.rightReleased) EndMode(form);
    return 0;
}

// ---- heal and convert: modes 16 and 20 ------------------------------------------

long HealMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    if (form.IsInWorldView(mouse)) {
        const std::vector<ZVClickUnit> selection = f.Selection();
        // Command 27 is searched through the whole selection before 34 is tried, so a later unit
        // with 27 wins over an earlier one with 34.
        std::optional<ZVClickUnit> healer = Offering(selection, 27);
        if (!healer) healer = Offering(selection, 34);
        if (!healer) {
            EndMode(form);
            return 0;
        }
        const std::optional<ZVClickUnit> target = f.Target(mouse);
        // The scene needs no null test here, because Target gives no unit without one. A unit
        // cannot heal itself, and a target with 0.5 hit points is refused.
        const bool valid = target && target->mID != healer->mID && !f.Enemy(target->mOwner) &&
                           f.scene->CanHeal(*healer, *target) && target->mHitPoints >= 1.0f;
        Pointer(form, valid ? 18 : 19);
        if (valid && f.input.leftReleased) {
            ZVHUDSend(new ZVMHealUnit(target->mID));
            EndMode(form);
            return 0;
        }
    }
    if (f.input.rightReleased) EndMode(form);
    return 0;
}

long ConvertMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    if (!form.IsInWorldView(mouse)) {
        Pointer(form, 0);
    } else {
        const std::optional<ZVClickUnit> target = f.Target(mouse);
        bool can = false;
        // Starts true and is joined with each tested unit's flag. The loop stops at the first unit
        // able to convert, so the result covers the units up to and including that one.
        bool everySecond = true;
        if (target && target->mHitPoints > 0.0f && f.Enemy(target->mOwner)) {
            for (const ZVClickUnit& unit : f.Selection()) {
                bool second = false;
                // The connection is looked up only for a unit that can convert at all, and both
                // must hold.
                const bool converts = f.targeting.CanConvert(unit, *target, second) &&
                                      f.targeting.IsConnectedTo(unit, target->mTileX, target->mTileY);
                everySecond = everySecond && second;
                if (converts) {
                    can = true;
                    break;
                }
            }
        }
        // Pointer 16 needs the flag from each tested unit. If the first unit fails without it and
        // the second converts with it, the result is pointer 10.
        Pointer(form, !can ? 35 : everySecond ? 16 : 10);
        if (can && f.input.leftReleased) {
            ZVHUDSend(new ZVMAttackUnit(target->mID, static_cast<uint8_t>(ZVUIModifierState() & 1), 1));
            EndMode(form);
            return 0;
        }
    }
    if (f.input.rightReleased) EndMode(form);
    return 0;
}

// ---- flare and attack ground: modes 18 and 19 ----------------------------------------

long FlareMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    if (f.targeting.FlaresDisabled()) return 0;
    if (f.input.leftPressed) {
        ZVGroundPoint ground;
        // Outside the view or off the ground no flare is sent, but the press still ends the mode.
        if (form.IsInWorldView(mouse) && f.targeting.PickGroundPoint(mouse, ground)) {
            f.targeting.ClickFeedback(mouse, std::nullopt);
            ZVHUDSend(new ZVMSendFlare(ground.mTileX, ground.mTileY));
        }
        EndMode(form);
    } else if (f.input.rightPressed) {
        // Cancels on the press of the right button, not on its release as the heal and convert
        // modes do.
        EndMode(form);
    } else {
        Pointer(form, 22);
    }
    return 0;
}

long AttackGroundMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (!form.IsInWorldView(mouse)) {
        Pointer(form, 0);
        return 0;
    }
    Frame f;
    const std::vector<ZVClickUnit> selection = f.Selection();
    bool longRange = false;
    // One such unit is enough for the whole selection to aim at tiles the player cannot see.
    for (const ZVClickUnit& unit : selection) longRange = longRange || unit.mClassID == 779 || f.targeting.IsLongRange(unit);
    ZVGroundPoint ground;
    const bool onGround = f.targeting.PickGroundPoint(mouse, ground);
    const bool hidden = onGround && f.scene != nullptr && !f.scene->IsTileVisible(ground.mTileX, ground.mTileY);
    if (f.input.leftPressed) {
        // A refused click keeps the mode, so the player can pick another place.
        if (!onGround || (hidden && !longRange)) return 0;
        if (!selection.empty()) ZVHUDSend(new ZVMAttackGround(ground.mX, ground.mY));
        EndMode(form);
        return 0;
    }
    if (f.input.rightPressed) {
        EndMode(form);
        return 0;
    }
    if (!onGround) {
        Pointer(form, 9);
        return 0;
    }
    if (hidden && !longRange) {
        Pointer(form, 7);
        return 0;
    }
    // Comes after the click handling and ends the mode once no selected unit offers command 6, for
    // instance when the last one is lost.
    if (!Offering(selection, 6)) {
        EndMode(form);
        return 0;
    }
    uint32_t fallback = 0;
    for (const ZVClickUnit& unit : selection) {
        if (!f.targeting.OffersCommand(unit, 6)) continue;
        const float dx = unit.mX - ground.mX, dy = unit.mY - ground.mY;
        const float range = f.targeting.GetRange(unit);
        // Compares squares to avoid a root, and strictly: with range 10 an offset of 6 and 7 gives
        // 85 and is in reach, while 6 and 8 gives exactly 100 and is not.
        if (range * range > dx * dx + dy * dy) {
            // Keeps looking after a unit in reach, because a later unit out of reach replaces this
            // pointer with the range pointer.
            fallback = 3;
        } else if (unit.mClassID == 779 || unit.mClassID == 797 || unit.mClassID == 1561) {
            // These aim through the calamity action's pointer.
        } else {
            // The first unit out of reach, apart from the three classes above, settles the
            // pointer, which is scaled to that unit's range.
            Pointer(form, 24, range);
            return 0;
        }
    }
    Pointer(form, fallback);
    return 0;
}

// ---- unload and garrison: modes 3 and 7 ----------------------------------------

long UnloadMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    ZVGroundPoint ground;
    const bool overTile = form.IsInWorldView(mouse) && f.targeting.PickGroundPoint(mouse, ground);
    if (!overTile) {
        if (f.input.rightPressed) EndMode(form);
        return 0;
    }
    const bool blocked = f.targeting.HasBlockingUnit(ground.mTileX, ground.mTileY);
    // A click on a blocked tile does nothing and leaves the mode on.
    if (f.input.leftPressed && !blocked) {
        if (const std::optional<ZVClickUnit> carrier = Offering(f.Selection(), 2)) {
            ZVHUDSend(new ZVMUnloadTransport(carrier->mID, ground.mTileX, ground.mTileY));
            f.targeting.ClickFeedback(mouse, f.Own(mouse));
        } else {
            // With no carrier selected the player gets an event at the tile in place of the order,
            // and the mode ends as after a real unload.
            f.targeting.AddPlayerEvent(31803, ground.mTileX, ground.mTileY);
        }
        EndMode(form);
        return 0;
    }
    // Terrain type 1 changes the pointer but is not part of the click test above.
    Pointer(form, blocked || f.targeting.GetTerrainType(ground.mTileX, ground.mTileY) == 1 ? 39 : 12);
    return 0;
}

long GarrisonMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    uint32_t pointer = 23;
    ZVGroundPoint ground;
    const bool overTile = form.IsInWorldView(mouse) && f.targeting.PickGroundPoint(mouse, ground);
    if (overTile) {
        const std::optional<ZVClickUnit> target = f.Target(mouse);
        const std::optional<ZVClickUnit> member = Offering(f.Selection(), 24);
        bool garrisonClass = false;
        // Without both a target and a unit offering command 24 the answer is kInvalid and the
        // scene is not asked. The call also fills garrisonClass, which picks the message below.
        const ZVGarrisonVerdict verdict = target && member ? f.targeting.Garrison(*member, *target, garrisonClass)
                                                           : ZVGarrisonVerdict::kInvalid;
        switch (verdict) {
        case ZVGarrisonVerdict::kLimitReached: pointer = 40; break;
        case ZVGarrisonVerdict::kFull: pointer = 38; break;
        case ZVGarrisonVerdict::kAccepts: pointer = 21; break;
        case ZVGarrisonVerdict::kInvalid: break;
        }
        if (f.input.leftPressed) {
            if (verdict == ZVGarrisonVerdict::kAccepts) {
                // The garrison message names one unit to load through mValue, while the transport
                // message passes kNone in that place.
                if (garrisonClass) {
                    auto* message = new ZVMLoadGarrison(target->mID);
                    message->mValue = member->mID;
                    ZVHUDSend(message);
                } else {
                    ZVHUDSend(new ZVMLoadTransport(target->mID, kNone));
                }
                f.targeting.ClickFeedback(mouse, target);
            } else if (verdict == ZVGarrisonVerdict::kInvalid) {
                f.targeting.AddPlayerEvent(31951, ground.mTileX, ground.mTileY);
            }
        }
        if (f.input.leftPressed || f.input.rightPressed) {
            EndMode(form);
            return 0;
        }
    } else if (f.input.rightPressed) {
        EndMode(form);
        return 0;
    }
    Pointer(form, pointer);
    return 0;
}

// ---- paratroopers and air strikes: modes 21 and 26 -------------------------------

long ParatroopersMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    ZVGroundPoint ground;
    const bool overTile = f.targeting.PickGroundPoint(mouse, ground);
    const std::optional<ZVClickUnit> member = Offering(f.Selection(), 38);
    // The member is tested before it is read, and the tile must be explored as well as a legal
    // drop point.
    const bool valid = overTile && member && f.scene != nullptr &&
                       f.scene->IsTileExplored(ground.mTileX, ground.mTileY) &&
                       f.targeting.IsDropPoint(*member, ground.mTileX, ground.mTileY);
    if (f.input.leftPressed) {
        if (!overTile || !form.IsInWorldView(mouse)) return 0;
        // A unit that is already dropping is refused here, although the pointer still shows the
        // place as valid.
        if (valid && !f.targeting.IsDropping(*member)) {
            // The drop order travels as the attack-ground message with the chosen point.
            ZVHUDSend(new ZVMAttackGround(ground.mX, ground.mY));
            f.targeting.ClickFeedback(mouse, f.Own(mouse));
        } else {
            f.targeting.AddPlayerEvent(31803, ground.mTileX, ground.mTileY);
        }
        EndMode(form);
        return 0;
    }
    if (f.input.rightPressed) {
        EndMode(form);
        return 0;
    }
    if (!overTile) return 0;
    if (!member)
        Pointer(form, 0);
    else
        Pointer(form, valid ? 36 : 37, 5.0f);
    return 0;
}

long AirStrikeMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    std::optional<ZVClickUnit> aircraft;
    for (const ZVClickUnit& unit : f.Selection())
        if (f.targeting.OffersCommand(unit, 58)) {
            aircraft = unit;
            break;
        }
    // Checked on each call before any button, so the mode ends as soon as the aircraft or its
    // charge is gone.
    if (!aircraft || !f.targeting.HasAirStrikeCharge(*aircraft)) {
        EndMode(form);
        return 0;
    }
    ZVGroundPoint ground;
    const bool overTile = f.targeting.PickGroundPoint(mouse, ground);
    // Open means explored and not terrain type 1. It chooses between the two pointers and has no
    // say in the click.
    const bool open = overTile && f.scene != nullptr && f.scene->IsTileExplored(ground.mTileX, ground.mTileY) &&
                      f.targeting.GetTerrainType(ground.mTileX, ground.mTileY) != 1;
    Pointer(form, open ? 36 : 37, 8.0f);
    if (f.input.leftPressed) {
        ZVHUDSend(new ZVMParatrooperAirStrike(aircraft->mID, ground.mX, ground.mY, IdOf(f.Target(mouse)), 0));
        EndMode(form);
    } else if (f.input.rightReleased) {
        EndMode(form);
    }
    return 0;
}

// ---- unit improvements, patrols, guard and escort: modes 24, 22, 23 ------------------

long ImprovementMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    Frame f;
    const ZVUIUnitImprovement& tool = form.GetImprovementTool();
    const std::optional<ZVClickUnit> target = f.Target(mouse);
    const bool valid = target && target->mHitPoints > 0.0f && target->mOwner == f.Local() &&
                       f.targeting.IsImprovementTarget(*target, tool.mUnitSet);
    // Empty ground keeps the normal pointer 28; 42 appears only over a unit that cannot take the
    // improvement.
    Pointer(form, valid || !target ? 28 : 42);
    if (valid && f.input.leftPressed) {
        auto* event = new ZVUIEMGAddImprovement(tool.mImprovementTechID, target->mID, tool.mUnitSet);
        // Run later on the interface thread; without one, at once.
        if (gUserInterface == nullptr || gUserInterface->PostExecuteAction(event, nullptr) != 0)
            event->ProcessEvent(&form, nullptr);
        // Gives up the reference this function has held since the event was created, so the event
        // must not be used after this line.
        event->Dereference();
        // The mode is left on here. The event ends it when it runs and the unit passes its checks.
        return 0;
    }
    if (f.input.rightPressed) EndMode(form);
    return 0;
}

long PatrolMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    // The last argument says that the point is a screen position, not a tile.
    form.GetPatrolTool().HandleMouse(form, mouse, true);
    return 0;
}

long GuardEscortMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    form.GetGuardEscortTool().HandleMouse(form, mouse);
    return 0;
}

void DisableGroup9(ZVUIFMainGame& form)
{
    if (UIEntityGroup* group = form.GetEntityGroup(9)) group->Disable();
    form.Invalidate();
}

} // namespace

void ZVSetTargetingScene(ZVTargetingScene* scene) { gTargetingScene = scene; }
ZVTargetingScene* ZVGetTargetingScene() { return gTargetingScene; }

// One function serves the eight aircraft modes and reads the mode back from the form, so a new
// aircraft mode needs an entry in this list and perhaps a column in AircraftMouse.
void ZVInstallTargetingHandlers(ZVUIFMainGame& form)
{
    // Mode 11 among them is the gate placement's.
    for (uint32_t mode : {8u, 9u, 10u, 12u, 13u, 14u, 15u, 25u}) form.SetModeMouseHandler(mode, &AircraftMouse);
    form.SetModeMouseHandler(kzvModePlaceBuilding, &PlaceBuildingMouse);
    form.SetModeMouseHandler(kzvModeCalamity, &CastPowerMouse);
    form.SetModeMouseHandler(kzvModeRallyPoint, &RallyMouse);
    form.SetModeMouseHandler(kzvModeMove, &MoveMouse);
    form.SetModeMouseHandler(kzvModeAttackMove, &AttackMoveMouse);
    form.SetModeMouseHandler(kzvModeHeal, &HealMouse);
    form.SetModeMouseHandler(kzvModeConvert, &ConvertMouse);
    form.SetModeMouseHandler(kzvModeFlare, &FlareMouse);
    form.SetModeMouseHandler(kzvModeAttackGround, &AttackGroundMouse);
    form.SetModeMouseHandler(kzvModeUnloadTransport, &UnloadMouse);
    form.SetModeMouseHandler(kzvModeGarrison, &GarrisonMouse);
    form.SetModeMouseHandler(kzvModeUnloadParatroopers, &ParatroopersMouse);
    form.SetModeMouseHandler(kzvModeParatrooperAirStrike, &AirStrikeMouse);
    form.SetModeMouseHandler(kzvModeUnitImprovement, &ImprovementMouse);
    form.SetModeMouseHandler(kzvModePatrol, &PatrolMouse);
    form.SetModeMouseHandler(kzvModeGuardEscort, &GuardEscortMouse);
}

// ====================================================================== ZVUIPatrol

void ZVUIPatrol::Cancel(ZVUIFMainGame& form) { form.SetMode(kzvModeNormal); }

void ZVUIPatrol::Begin(ZVUIFMainGame& form, uint32_t playerNumber)
{
    // Cancel does not empty the list, so points of an abandoned patrol are dropped here.
    mWaypoints.clear();
    mPlayerNumber = playerNumber;
    form.mPointerFixed = false;
}

void ZVUIPatrol::HandleMouse(ZVUIFMainGame& form, const GE2DPoint& point, bool onScreen)
{
    Frame f;
    const std::vector<ZVClickUnit> selection = f.Selection();
    if (selection.empty()) return;
    const ZVClickUnit& leader = selection.front();
    ZVGroundPoint ground;
    bool haveTile = true;
    if (onScreen) {
        haveTile = f.targeting.PickGroundPoint(point, ground);
    } else {
        // Off the screen the point is already in tiles and is rounded to the nearest one: 12.4
        // becomes 12 and 12.5 becomes 13. With floor this also holds below zero, where a plain
        // cast would cut toward zero.
        ground.mTileX = static_cast<int32_t>(std::floor(point.GetX() + 0.5f));
        ground.mTileY = static_cast<int32_t>(std::floor(point.GetY() + 0.5f));
    }
    if (f.input.leftReleased) {
        const std::optional<ZVClickUnit> under = f.Own(point);
        uint32_t route = 0;
        uint8_t join = 0;
        // An existing route wins over a new waypoint: the units join it, the mode ends, and points
        // gathered so far are not sent.
        if (f.targeting.FindPatrolRoute(under, ground.mTileX, ground.mTileY, route, join)) {
            ZVHUDSend(new ZVMJoinPatrolRoute(route, join));
            Cancel(form);
            return;
        }
        if (haveTile && f.targeting.CanAddWaypoint(leader, under, ground.mTileX, ground.mTileY)) {
            mWaypoints.emplace_back(ground.mTileX, ground.mTileY);
            // Shift lets the player go on adding points. The first accepted point without shift is
            // added and sends the whole route.
            if (!f.input.shift) Execute(form);
        }
    } else if (f.input.rightReleased) {
        Cancel(form);
    }
}

void ZVUIPatrol::Execute(ZVUIFMainGame& form)
{
    form.SetMode(kzvModeNormal);
    const ZVClickScene* scene = ZVUIGetClickScene();
    const uint8_t option = scene != nullptr ? scene->GetMoveOption() : 0;
    // The flag is worked out once for the whole route: one waypoint is sent with 0, and with two
    // or more each of them, the first included, is sent with 1.
    const uint8_t queue = mWaypoints.size() >= 2 ? 1 : 0;
    for (const auto& [x, y] : mWaypoints)
        ZVHUDSend(new ZVMPathTo(static_cast<float>(x), static_cast<float>(y), 0, 0, 0.0f, option, queue, 1, 0));
    float cx = 0, cy = 0;
    // Adds the middle of the selected group as the last point, always with the queue flag set. One
    // waypoint therefore gives two messages: the waypoint with 0, then the centre with 1.
    if (Targeting().GetSelectionGroupCentre(cx, cy)) ZVHUDSend(new ZVMPathTo(cx, cy, 0, 0, 0.0f, option, 1, 1, 0));
    // Emptied after sending so that the same points cannot go out again with the next route.
    mWaypoints.clear();
}

// ====================================================================== ZVUIGuardEscort

void ZVUIGuardEscort::Cancel(ZVUIFMainGame& form)
{
    form.SetMode(kzvModeNormal);
    DisableGroup9(form);
}

void ZVUIGuardEscort::Begin(ZVUIFMainGame& form, uint32_t behavior)
{
    mBehavior = behavior;
    form.mPointerFixed = false;
}

void ZVUIGuardEscort::HandleMouse(ZVUIFMainGame& form, const GE2DPoint& point)
{
    Frame f;
    if (f.input.leftReleased) {
        const std::vector<ZVClickUnit> selection = f.Selection();
        const std::optional<ZVClickUnit> under = f.Target(point);
        // The first selected unit speaks for the group. If it cannot escort the unit under the
        // mouse, the click is taken as a place on the ground.
        if (under && !selection.empty() && f.targeting.CanEscort(selection.front(), *under)) {
            mTargetUnitID = under->mID;
        } else {
            ZVGroundPoint ground;
            f.targeting.PickGroundPoint(point, ground);
            mTileX = ground.mTileX;
            mTileY = ground.mTileY;
        }
        Execute(form);
    } else if (f.input.rightReleased) {
        Cancel(form);
    }
}

void ZVUIGuardEscort::Execute(ZVUIFMainGame& form)
{
    form.SetMode(kzvModeNormal);
    DisableGroup9(form);
    // HandleMouse still holds its own Frame when it calls this, so the world read lock is taken a
    // second time on the same thread and has to allow that.
    Frame f;
    const uint8_t option = f.scene != nullptr ? f.scene->GetMoveOption() : 0;
    // The behaviour goes out before the path, and both callers below rely on that order.
    auto guardAt = [&](float x, float y) {
        ZVHUDSend(new ZVMSetUnitBehavior(2));
        ZVHUDSend(new ZVMPathTo(x, y, 1, 0, 0.0f, option, 0, 0, 0));
    };
    if (mTargetUnitID == kNone) {
        guardAt(static_cast<float>(mTileX), static_cast<float>(mTileY));
    } else if (const std::optional<ZVClickUnit> target = f.targeting.FindUnit(mTargetUnitID)) {
        const std::vector<ZVClickUnit> selection = f.Selection();
        if (!selection.empty() && f.targeting.CanEscort(selection.front(), *target))
            ZVHUDSend(new ZVMFollowUnit(target->mID));
        else
            guardAt(static_cast<float>(target->mTileX), static_cast<float>(target->mTileY));
    }
    // Needed for the next click: the ground branch of HandleMouse sets the tile but not this ID,
    // so a leftover ID would send the units to the old target.
    mTargetUnitID = kNone;
}

// ====================================================================== ZVUIUnitImprovement

void ZVUIUnitImprovement::Cancel(ZVUIFMainGame& form) { form.SetMode(kzvModeNormal); }

void ZVUIUnitImprovement::Begin(ZVUIFMainGame& form, uint32_t playerNumber, int32_t improvementTechID,
                                int32_t unitSet)
{
    // ImprovementMouse reads the technology and unit set from here on each call, so they must be
    // set before the mode takes clicks.
    mPlayerNumber = playerNumber;
    mImprovementTechID = improvementTechID;
    mUnitSet = unitSet;
    form.mPointerFixed = false;
}

// ====================================================================== ZVUIEMGAddImprovement

long ZVUIEMGAddImprovement::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* game = dynamic_cast<ZVUIFMainGame*>(form);
    // The event is posted with a null form, so the in-game form is fetched from the manager. It
    // may still be null, which is why the end of this method tests it.
    if (game == nullptr && gUIManager != nullptr) game = dynamic_cast<ZVUIFMainGame*>(gUIManager->mInGameForm);
    ZVHUDWorldRead lock;
    const ZVClickScene* scene = ZVUIGetClickScene();
    const std::optional<ZVClickUnit> unit = Targeting().FindUnit(mUnitID);
    // Life and ownership are tested again, because the event can run some time after the click and
    // the unit may have died or changed hands.
    if (!unit || unit->mHitPoints <= 0.0f || scene == nullptr || unit->mOwner != scene->GetLocalPlayer()) {
        ZVHUDPostSystemChatLine(UWideString((Text(10074) + " 2000").c_str()));
        // Leaves before the mode is reset, so after a refusal the player can choose another unit.
        return 0;
    }
    if (!Targeting().IsImprovementTarget(*unit, mUnitSet)) {
        ZVHUDPostSystemChatLine(UWideString(Text(33229).c_str()));
        return 0;
    }
    ZVHUDSend(new ZVMResearchTechnology(mUnitID, static_cast<uint32_t>(mImprovementID), 0, 0));
    // The request is sent even without a form; only the return to normal mode needs one.
    if (game != nullptr) {
        game->SetMode(kzvModeNormal);
        game->mPointerFixed = false;
    }
    return 0;
}
