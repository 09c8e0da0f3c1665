/*
 * Turns mouse clicks into game messages: SelectUnit changes the selection, IssueCommand orders it
 * about. Both ignore a click while a message is pending, and otherwise end in Prepare, whose
 * message Execute later counts and leaves to the base class. Interpret picks the order by testing
 * cases in sequence, the first match winning, and reports back through mInterpreted, the marker
 * target and the sent-at-once flag. PlaceMarker then shows where the order went, using the effects
 * that LoadMarkerEffects made ready and effect ids kept from click to click.
 */
#include "halvenmoor/uishell/ZVAMouseClick.h"

#include <algorithm>
#include <cmath>

#include "corvane/network/NEMessage.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"

namespace {

// Class ids and roles the decisions name.
constexpr uint32_t kClassUnselectable = 780;
// A target of this class stays the target in a general command even when it is out of sight.
constexpr uint32_t kClassKeptTarget = 315;
constexpr uint32_t kClassGroundAttacker = 507;
// Attacks a resource object where other classes would gather from it.
constexpr uint32_t kClassAttackingAttacker = 779;
constexpr uint32_t kClassBoarder = 1376;
// With this class or the one above as first unit, the whole click is decided in the special branch
// of Interpret, target or not.
constexpr uint32_t kClassRaider = 1385;
constexpr uint32_t kOwnCastCalamity = 1812;
constexpr uint32_t kWorkModeNone = 1000;

using Unit = ZVClickUnit;
using Maybe = std::optional<ZVClickUnit>;

bool Alive(const Unit& u) { return u.mHitPoints > 0.0f; }

} // namespace

ZVAMouseClick::~ZVAMouseClick() = default;

long ZVAMouseClick::Execute()
{
    // Asked before the base call, so the count depends on the state on entry.
    if (HasPendingMessage() && countCommand) countCommand();
    return ZVAPendingMessage::Execute();
}

void ZVAMouseClick::SelectUnit(uint32_t modifiers, const std::optional<ZVClickUnit>& given)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (HasPendingMessage() || scene == nullptr) return;
    // A unit handed in by the caller replaces the pick under the mouse.
    const Maybe unit = given ? given : scene->PickOwn(scene->GetMousePosition(), false);
    NEMessage* message = nullptr;
    if (unit) {
        // Unowned objects with interaction bit 0 are not selectable, except kind 28. A click on
        // one leaves the message null and does not unselect anything either.
        const bool worldObject = unit->mOwner == 0 && (unit->mInteraction & 1) != 0 && unit->mKind != 28;
        if (unit->mClassID != kClassUnselectable && !worldObject) {
            // Bit 0 goes before bit 1: modifiers 3 take this branch.
            if ((modifiers & 1) != 0)
                message = new ZVMAlwaysAddUnitToSelectedGroup(unit->mID);
            else if ((modifiers & 2) != 0)
                message = new ZVMAddUnitToSelectedGroup(unit->mID);
            else
                message = new ZVMSelectUnit(unit->mID);
        }
    } else if ((modifiers & 7) == 0) {
        // Reached only with the low three modifier bits clear, so a missed click with one of them
        // held keeps the selection.
        message = new ZVMUnselectAllUnits();
    }
    Prepare(message);
}

void ZVAMouseClick::IssueCommand(float x, float y, bool groundHit, uint32_t modifiers, bool facingGiven,
                                 float facingAngle, bool facingDragged)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (HasPendingMessage() || scene == nullptr) return;
    Maybe markerTarget;
    bool sentAtOnce = false;
    NEMessage* message =
        Interpret(*scene, x, y, groundHit, modifiers, facingGiven, facingAngle, facingDragged, markerTarget, sentAtOnce);
    // A rally goal leaves here. The pointer is cleared so that Prepare isn't given the same
    // message again.
    if (sentAtOnce) {
        ZVUISendToAll(message);
        message = nullptr;
    }
    // False only for an empty selection. A null message from a non-empty one still places a
    // marker.
    if (!mInterpreted) return;
    PlaceMarker(*scene, markerTarget, x, y);
    Prepare(message);
}

NEMessage* ZVAMouseClick::Interpret(const ZVClickScene& scene, float x, float y, bool groundHit, uint32_t modifiers,
                                    bool facingGiven, float facingAngle, bool facingDragged, Maybe& markerTarget,
                                    bool& sentAtOnce)
{
    mInterpreted = false;
    const std::vector<Unit> selection = scene.GetSelection();
    const size_t n = selection.size();
    if (n == 0) return nullptr;
    mInterpreted = true;
    const Unit& first = selection.front();
    const uint32_t local = scene.GetLocalPlayer();
    const uint8_t shift = (modifiers & 1) != 0 ? 1 : 0;
    const bool ctrl = (modifiers & 2) != 0;
    // True when at least one unit has the flag, so a single worker in a mixed selection opens the
    // worker orders for the whole click.
    auto summary = [&](size_t flag) {
        return std::any_of(selection.begin(), selection.end(), [&](const Unit& u) { return u.mCommandFlags[flag]; });
    };
    auto firstWith = [&](size_t flag) -> const Unit* {
        for (const Unit& u : selection)
            if (u.mCommandFlags[flag]) return &u;
        return nullptr;
    };
    const bool f1 = summary(1), f3 = summary(3), f7 = summary(7);
    const GE2DPoint mouse = scene.GetMousePosition();
    const uint8_t option = scene.GetMoveOption();
    auto move = [&](float px, float py) {
        return new ZVMPathTo(px, py, ctrl ? 0 : 1, facingGiven ? 1 : 0, facingAngle, option, shift, 0, 0);
    };

    // A dragged facing always moves, with the group option on.
    if (facingDragged)
        return groundHit ? new ZVMPathTo(x, y, ctrl ? 0 : 1, facingGiven ? 1 : 0, facingAngle, 1, shift, 0, 0)
                         : nullptr;

    // The picks of the target and of an own unit, with the visibility test.
    auto pick = [&](bool second, bool general, Maybe& target, Maybe& own) {
        target = scene.PickTarget(mouse, second);
        own = scene.PickOwn(mouse, second);
        // With no own unit under the mouse, own falls back to the target, so the two may be the
        // same unit.
        if (!own) own = target;
        if (!target) return;
        if (general) {
            if (target->mClassID == kClassKeptTarget) return;
            // Unowned objects of these two categories with a real tile skip the visibility test as
            // well.
            if (target->mOwner == 0 && target->mHasFullRecord && (target->mCategory == 17 || target->mCategory == 18) &&
                target->mTileX != -10000)
                return;
        }
        // An unseen target gives way to its remembered image. If there is none, the click counts
        // as one on the ground.
        if (!scene.IsVisibleToLocal(*target)) target = scene.RememberedImageOf(*target);
    };

    // Rally selections: buildings that set a gathering point.
    auto allOfKind = [&](uint32_t kind) {
        return std::all_of(selection.begin(), selection.end(), [&](const Unit& u) { return u.mKind == kind; });
    };
    // The selection must be of one kind throughout: kinds 2 and 31 together don't qualify, though
    // each does alone. One unit with the matching flag is enough, but the rally point is asked of
    // the first unit.
    const bool rally = ((allOfKind(2) && summary(5)) || (allOfKind(31) && summary(5)) ||
                        (allOfKind(29) && summary(15)) || (allOfKind(30) && summary(17))) &&
                       first.mHasRallyPoint;
    if (rally) {
        const uint32_t civ5 = scene.GetCivUnitClass(5), civ3 = scene.GetCivUnitClass(3), civ4 = scene.GetCivUnitClass(4);
        const bool allCiv = std::all_of(selection.begin(), selection.end(), [&](const Unit& u) {
            return u.mClassID == civ5 || u.mClassID == civ3 || u.mClassID == civ4;
        });
        Maybe target, own;
        target = scene.PickTarget(mouse, f1 || allCiv);
        own = scene.PickOwn(mouse, f1 || allCiv);
        if (!own) own = target;
        // A player's mobile unit is dropped as a goal, so the rally point goes to the clicked spot
        // instead; kind 31 is kept.
        if (target && target->mOwner != 0 && target->mMaxVelocity > 0.0f && target->mKind != 31) target.reset();
        if (target && !scene.IsVisibleToLocal(*target)) target = scene.RememberedImageOf(*target);
        markerTarget = target;
        const uint32_t civ11 = scene.GetCivUnitClass(11);
        const bool water = std::any_of(selection.begin(), selection.end(),
                                       [&](const Unit& u) { return u.mClassID == civ11; });
        int32_t tileX = 0, tileY = 0;
        // Without a tile no goal is sent, as sentAtOnce is still false.
        if (!scene.PickTile(mouse, water, tileX, tileY)) return nullptr;
        // The target comes first, then the resource on an explored tile, then the own unit. Once
        // the resource case is entered, finding nothing there does not fall through to the own
        // unit.
        uint32_t targetID = kzvNoUnit;
        if (target) {
            targetID = target->mID;
        } else if (allCiv && groundHit && scene.IsTileExplored(tileX, tileY)) {
            if (Maybe resource = scene.ResourceOnTile(tileX, tileY)) targetID = resource->mID;
        } else if (first.mHasFullRecord && first.mAttributeFlags[44] && own && own->mCategory == 18) {
            targetID = own->mID;
        }
        sentAtOnce = true;
        return new ZVMSetRallyGoal(first.mID, x, y, targetID, shift);
    }

    // The general command.
    Maybe target, own;
    pick(f1 || f7, true, target, own);
    // Workers that hit no target still find a resource lying on the clicked tile, provided the
    // tile is explored.
    if (!target && f1 && groundHit) {
        int32_t tileX = 0, tileY = 0;
        if (scene.PickTile(mouse, false, tileX, tileY) && scene.IsTileExplored(tileX, tileY))
            target = scene.ResourceOnTile(tileX, tileY);
    }
    // Dropping the target turns the click into a plain move to the ground.
    if (target && target->mIsGatherable && !f1 && scene.SelectionIgnoresResources()) target.reset();

    const bool special = first.mClassID == kClassRaider || first.mClassID == kClassBoarder;
    // Each path in this block returns, and a missing target always enters it, so the code after it
    // can rely on a target.
    if (special || !target || (target->mHasFullRecord && target->mRegistered)) {
        // Special selections and the ground: the marker stays on the ground.
        if (!groundHit) return nullptr;
        if (first.mClassID == kClassGroundAttacker) {
            // Nearest tile, as floor(v + 0.5): 2.4 gives 2, 2.5 gives 3.
            const auto tx = static_cast<int32_t>(std::floor(x + 0.5f)), ty = static_cast<int32_t>(std::floor(y + 0.5f));
            return scene.IsTileVisible(tx, ty) ? new ZVMAttackGround(x, y) : nullptr;
        }
        if (first.mClassID == kClassBoarder) {
            if (!target) return move(x, y);
            // The first unit itself is excluded, so a click on it can't become an attack.
            if (target->mID != first.mID && !scene.IsAllied(target->mOwner, first.mOwner))
                return new ZVMAttackUnit(target->mID, 0, 0);
            if (target->mIsTransport && target->mHasFullRecord && target->mConstructionComplete)
                return new ZVMLoadTransport(target->mID, kzvNoUnit, 0);
            return move(x, y);
        }
        if (first.mClassID == kClassRaider) {
            if (!target) return move(x, y);
            // Needs interaction bits 0 and 2 both clear: a value of 4 rules the attack out, 2 does
            // not. An unowned target must also have a work mode.
            if ((target->mInteraction & 5) == 0 && (target->mOwner != 0 || target->mWorkMode != kWorkModeNone) &&
                !scene.IsAllied(target->mOwner, first.mOwner))
                return new ZVMAttackUnit(target->mID, 0, 0);
            if (target->mOwner == first.mOwner && target->mIsTransport && target->mHasFullRecord &&
                target->mConstructionComplete)
                return new ZVMLoadTransport(target->mID, kzvNoUnit, 0);
            // No move as a fallback here, unlike the class above.
            return nullptr;
        }
        return move(x, y);
    }
    const Unit& t = *target;
    markerTarget = target;
    // The marker target is already set, so a refused target can still be marked.
    if (!t.mIsValidTargetClass) return nullptr;

    // Gathering and repairing.
    const Unit* w1 = firstWith(1);
    const Unit* w7 = firstWith(7);
    if ((w1 != nullptr && scene.CanWork(*w1, t)) || (w7 != nullptr && scene.CanWork(*w7, t))) {
        // Comes before the war test, so a workable target of another player is gathered from, not
        // attacked.
        if (t.mOwner != local) return new ZVMGatherResource(t.mID, shift);
        // At full hit points a building passes on to the gathering below.
        if (f1 && (t.mIsBuilding || t.mAttributeFlags[43]) && t.mHitPoints < t.mMaxHitPoints)
            return new ZVMRepairUnit(t.mID, shift);
        if (t.mIsBuilding) {
            // Several units sent to one building go to its single surrounding farm, if there is
            // exactly such a one; a lone unit takes the building itself.
            if (n > 1 && t.mAttributeFlags[53]) {
                if (std::optional<uint32_t> farm = scene.SingleSurroundingFarm(t))
                    return new ZVMSmartFarmers(*farm, shift);
            }
            return new ZVMGatherResource(t.mID, shift);
        }
        return nullptr;
    }

    // Enemies.
    if (t.mOwner != local && scene.IsAtWarWith(t.mOwner)) {
        // Unowned objects with resources left are attacked only by the one class named below; for
        // others the click means gather, rally or move.
        if (t.mOwner == 0 && t.mResourceType != 0 && t.mResourceAmount > 0.0f) {
            if ((f1 && w1 != nullptr && w1->mGatherRate > 0.0f) || t.mWorkMode != kWorkModeNone)
                return first.mClassID == kClassAttackingAttacker ? static_cast<NEMessage*>(new ZVMAttackUnit(t.mID, shift, 0))
                                                                 : new ZVMGatherResource(t.mID, shift);
            // Unlike the rally selections above, this goal goes through Prepare, since sentAtOnce
            // stays false.
            if (first.mIsLandBuilding || (first.mKind == 21 && first.mDomain == 2 && t.mCategory != 18))
                return new ZVMSetRallyGoal(first.mID, x, y, t.mID, shift);
            return move(x, y);
        }
        const Unit* w3 = firstWith(3);
        const bool specialAttack = f3 && w3 != nullptr && t.mHasFullRecord && scene.CanSpecialAttack(*w3, t);
        // The special attack is judged by the first unit that has flag 3, but the order covers the
        // selection.
        if (Alive(t)) return new ZVMAttackUnit(t.mID, shift, specialAttack ? 1 : 0);
        return move(x, y);
    }

    // Own, allied or at peace.
    if (first.mAttributeFlags[28] && own && Alive(*own) && first.mHasFullRecord && own->mHasFullRecord &&
        scene.CanHeal(first, *own)) {
        // The order is for own, which may differ from the target, so the marker has to follow it.
        markerTarget = own;
        return new ZVMHealUnit(own->mID);
    }
    // Goes to the target's position, not the clicked point. Past this line the target belongs to
    // the local player.
    if (t.mOwner != local) return move(t.mX, t.mY);
    const bool canRepair = (t.mKind == 25 && f1) || scene.CanRepairByTechnology(t);
    if (canRepair && own && (own->mIsBuilding || own->mAttributeFlags[30]) && own->mHitPoints < own->mMaxHitPoints) {
        markerTarget = own;
        return new ZVMRepairUnit(own->mID, shift);
    }
    // Flags 1 and 7 each pair with their own drop-off flag, 39 and 40.
    if ((f1 && t.mAttributeFlags[39]) || (f7 && t.mAttributeFlags[40])) {
        if (t.mAttributeFlags[55]) return new ZVMSmartFarmers(t.mID, shift);
        return new ZVMDropoffResource(t.mID);
    }
    if (t.mIsTransport && t.mHasFullRecord && t.mConstructionComplete)
        return new ZVMLoadTransport(t.mID, kzvNoUnit, 0);
    // Tested after the transport, so a unit that isn't ready can still be told to board.
    if (first.mKind == 3 && first.mHasFullRecord && !first.mReady) return nullptr;
    // Domain 1 returns to land buildings, domain 2 to a kind 21 unit of domain 2.
    if ((t.mIsLandBuilding && first.mDomain == 1) || (t.mKind == 21 && t.mDomain == 2 && first.mDomain == 2))
        return new ZVMReturnToBase(t.mID, shift);
    if (first.mAttributeFlags[35] && first.mOwner == t.mOwner && scene.CanCastOnOwn(first, t))
        return new ZVMCastCalamity(first.mID, t.mID, t.mX, t.mY, t.mZ, kOwnCastCalamity);
    // Following needs at least one whole hit point: a unit with 0.5 still counts as alive
    // elsewhere, but here gets a plain move. Kind 31 is the one sort of building that can be
    // followed.
    const bool follow = first.mHasFullRecord && t.mHasFullRecord && first.mID != t.mID &&
                        (first.mInteraction & 1) == 0 && (t.mInteraction & 1) == 0 && t.mHitPoints >= 1.0f &&
                        !t.mAttributeFlags[26] && t.mCategory != 22 && (!t.mIsBuilding || t.mKind == 31);
    if (follow) return new ZVMFollowUnit(t.mID);
    return move(t.mX, t.mY);
}

void ZVAMouseClick::PlaceMarker(const ZVClickScene& scene, const Maybe& target, float x, float y)
{
    // A dead target still carries the marker while it has resources, except kinds 6 and 22.
    const bool onTarget =
        target && (Alive(*target) || (target->mResourceAmount != 0.0f && target->mKind != 6 && target->mKind != 22));
    ZVClickMarker marker;
    if (onTarget) {
        // The commanded unit flashes from now on (this machine's display).
        scene.MarkCommanded(*target, TMGetTime());
        marker = {0, target->mX, target->mY, std::max(target->mZ, 0.0f)};
    } else {
        // Heights below zero are raised to zero: terrain at -2 puts the marker at 0.
        marker = {1, x, y, std::max(scene.GetTerrainHeight(x, y), 0.0f)};
    }
    // Recorded even when no effect is created further down.
    mLastMarker = marker;
    // A reference, so the changes below land in the slot's stored id; -1 means no effect.
    int32_t& id = mMarkerEffectIDs[marker.mSlot];
    // While paused, the slot's previous effect is removed before another is made. This runs for
    // both slots, hence before the slot test below.
    if (mEffects.paused && mEffects.paused() && id != -1) {
        if (mEffects.remove) mEffects.remove(id);
        id = -1;
    }
    // Only the ground marker creates an effect; a target is shown by its flash.
    if (marker.mSlot != 1 || !mMarkerLoaded[1] || !mEffects.create) return;
    if (mEffects.localPlayerOut && mEffects.localPlayerOut()) return;
    if (mEffects.optionalEffectsOff && mEffects.optionalEffectsOff()) return;
    id = mEffects.create(1, marker.mX, marker.mY, marker.mZ);
}

void ZVAMouseClick::LoadMarkerEffects()
{
    // Without a loader both slots stay unloaded, and PlaceMarker then creates nothing.
    for (uint32_t slot = 0; slot < 2; ++slot) mMarkerLoaded[slot] = mEffects.load && mEffects.load(slot);
}

void ZVAMouseClick::UnloadMarkerEffects()
{
    for (uint32_t slot = 0; slot < 2; ++slot) {
        // The running effect goes before its slot is unloaded. Resetting id and flag makes a
        // second call do nothing.
        if (mMarkerEffectIDs[slot] != -1 && mEffects.remove) mEffects.remove(mMarkerEffectIDs[slot]);
        mMarkerEffectIDs[slot] = -1;
        if (mMarkerLoaded[slot] && mEffects.unload) mEffects.unload(slot);
        mMarkerLoaded[slot] = false;
    }
}
