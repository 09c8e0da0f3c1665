// Missiles and torpedoes: guided weapons that fly under power. What differs
// from a ballistic projectile: the launch, the ground test at the nose that
// lets a missile follow the terrain, the water test, and the torpedo held at
// the sea surface that strikes only a shore.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

// State codes that missiles enter or ask for. The codes in GetMissileConditionTest are a separate
// series although some numbers coincide: 14000 is the state for choosing a new target here, but
// the test for a unit hit there.
enum : int32_t {
    kStateDying = 6000,
    kStateUnitRotting = 6002,
    kStateDead = 6003,
    kStateHitTarget = 6007,
    kStateAdvance = 10003,
    kStateSelectNewTarget = 14000,
};

// Hooks supplied from outside. Each is tested for null before use, and a missing one means a nose
// at the unit's position, no unit hit, no calamity cast or no marks erased.
ZVMissileServices gMissiles;

const ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Null both without a goal and with a goal of another kind, so callers also use it to ask whether
// the missile is aimed at a unit.
ZVUGAttackUnit* AttackGoal(const U& u) { return dynamic_cast<ZVUGAttackUnit*>(u.GetCurrentGoal()); }

// Null when the missile has no maker to be found; callers then use neutral values.
const ZVUnitClass* CreatorClass(const U& u)
{
    const U* creator = ZVMaker(u);
    return creator != nullptr ? creator->GetClass() : nullptr;
}

float GroundUnder(float x, float y)
{
    // Without a map the height stays 0, the same level the water tests use.
    GE3DPoint p(x, y, 0.0f);
    if (const ZVMap* map = Map()) map->SnapPointToTerrain(p);
    return p.GetZ();
}

// False when the missile is off the map or has no class. Both the ground and the water test use it
// to tell whether the terrain below is one the missile may pass over.
bool MayCrossOwnTile(const U& u)
{
    const RTSTile* tile = u.GetTile();
    const ZVUnitClass* c = u.GetClass();
    return c != nullptr && tile != nullptr && c->CanTraverseTerrainType(&u, int32_t(tile->GetTerrainKind()));
}

// The missile's tile is one of its target's (the real unit, the unit it is
// attached to, up the chain, each by its footprint).
bool OverTarget(const U& missile, const U& target)
{
    for (const U* t = &target; t != nullptr; t = t->mAttachedTo.Get()) {
        const ZVUnitClass* c = t->GetClass();
        const int32_t side = c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1;
        const int32_t dx = missile.GetTileX() - t->GetTileX(), dy = missile.GetTileY() - t->GetTileY();
        // A target's tile is the low corner of its footprint. With a side of 3 the offsets 0 to 2
        // lie inside on both axes, while -1 and 3 lie outside.
        if (side == 1 ? dx == 0 && dy == 0 : dx >= 0 && dy >= 0 && dx < side && dy < side) return true;
        // A unit attached to itself would keep the loop going forever.
        if (t->mAttachedTo.Get() == t) break;
    }
    return false;
}

// Gives the missile a ground goal at the point of impact. AttackGoal is null from then on, which
// steers the event and the end state when kStateHitTarget is entered.
void StrikeGround(U& u, const GE3DPoint& at) { u.AssignGoal(new ZVUGAttackGround(at, false), false, 0); }

// The state is not changed here but handed to the hook, so the caller goes on in the old state.
// Without a hook the request is dropped.
void Defer(U& u, int32_t code)
{
    if (const auto hook = ZVGetCombatServices().mDeferStateChange) hook(u.GetOwner(), u, code, nullptr);
}

void EraseMarks(U& u)
{
    if (gMissiles.mEraseFromMinimap != nullptr) gMissiles.mEraseFromMinimap(u);
}

} // namespace

ZVMissileServices& ZVGetMissileServices() { return gMissiles; }

void ZVUCMissile::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUnitClass::InitializeNewUnit(unit);
    // Starts from rest, and enters the advance state last, when the rest of the unit has been set
    // up.
    unit.SetVelocity(0.0f);
    unit.SetAnimation(13, -1, 0, false);
    GoToState(unit, kStateAdvance);
}

void ZVUCMissile::Launch(ZVComplexUnit& u)
{
    const ZVUnitClass* creator = CreatorClass(u);
    GETransformation t = u.mLocation;
    const GE3DPoint at = t.GetPosition();
    const float pitch = creator != nullptr ? creator->mMissileLaunchPitch : 0.0f;
    // The maker's launch pitch is added to the missile's own, while yaw and roll stay. The
    // position is written back afterwards, so only the orientation changes.
    t.SetOrientationYPR(u.mLocation.GetYaw(), u.mLocation.GetPitch() + pitch, u.mLocation.GetRoll());
    t.SetPosition(at);
    u.SetTransformation(t, true);
    // Boost time in milliseconds, with negative values taken as 0. While it runs, HasHitGround
    // reports nothing, so a missile cannot strike the ground it has just left.
    u.mFlightTime = creator != nullptr ? std::max(creator->mMissileBoostTimeMs, 0) : 0;
    u.SetVelocity(0.0f);
}

void ZVUCMissile::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // Movement comes before the countdown, so the last tick of the boost is still flown as boost.
    // A missile without a tile is not moved.
    if (u.GetTileX() != krtsNoTile && mMovementModel != nullptr) mMovementModel->Update(u);
    if (u.GetStateCode() == kStateUnitRotting) CountDownRotting(u, tickMs);
    // Takes off at least 1 per call, so that a tick of 0 cannot stall it, and stops at 0. A boost
    // of 500 at ticks of 50 lasts ten updates.
    if (u.mFlightTime != 0) u.mFlightTime = std::max(0, u.mFlightTime - std::max<int32_t>(1, int32_t(tickMs)));
}

void ZVUCTorpedo::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    ZVUCMissile::Update(u, tickMs);
    // Runs after the missile has moved, and only pulls down: a torpedo above the surface is set
    // back to 0, one below it is left where it is.
    if (u.mLocation.GetZ() > 0.0f) {
        GETransformation t = u.mLocation;
        t.SetZ(0.0f);
        u.SetTransformation(t, true);
    }
}

GE3DPoint ZVUCMissile::GetNosePoint(const ZVComplexUnit& u)
{
    const float length = gMissiles.mNoseLength != nullptr ? gMissiles.mNoseLength(u) : 0.0f;
    GE3DPoint nose;
    // The nose lies along the missile's own Y axis, so turning and pitching it moves the point
    // that the ground and water tests look at.
    u.mLocation.Apply(GE3DPoint(0.0f, length, 0.0f), nose);
    return nose;
}

// More than a test: when the nose dips below the terrain the missile is lifted, which is how it
// follows the ground. It counts as a hit only for a missile sent against the ground; with another
// goal it flies on after the lift.
bool ZVUCMissile::HasHitGround(ZVComplexUnit& u) const
{
    const GE3DPoint p = u.mLocation.GetPosition();
    const G* goal = u.GetCurrentGoal();
    bool near = false;
    if (goal != nullptr && goal->GetType() != kzvGoalAttackGround) {
        GE3DPoint target;
        goal->GetTargetPoint(target);
        const float dx = p.GetX() - target.GetX(), dy = p.GetY() - target.GetY(), dz = p.GetZ() - target.GetZ();
        // Within 1.5 of its target (2.25 is the square) the missile is neither lifted nor stopped,
        // so that it can dive into the target.
        near = dx * dx + dy * dy + dz * dz <= 2.25f;
    }
    if (u.mFlightTime != 0 || near) return false;
    float clearance = 0.0f;
    if (const ZVUGAttackUnit* attack = AttackGoal(u); attack != nullptr && attack->GetTarget() != nullptr) {
        const U* target = attack->GetTarget()->GetComplexUnit();
        // Flies 0.3 above the ground until it is over the target's footprint. With ground at 1.0
        // and the nose at 1.2, 1.3 exceeds 1.2 and the missile is lifted to 1.3.
        if (target != nullptr && !OverTarget(u, *target)) clearance = 0.3f;
    }
    const float ground = GroundUnder(p.GetX(), p.GetY());
    const float nose = GetNosePoint(u).GetZ();
    if (!(ground + clearance > nose)) return false;
    // Ground below sea level that the missile may not cross is left to HasHitWater.
    if (ground < 0.0f && !MayCrossOwnTile(u)) return false;
    if (const ZVUnitClass* creator = CreatorClass(u); creator != nullptr && creator->mId == 67) return false;
    GETransformation t = u.mLocation;
    t.SetZ(ground + clearance);
    u.SetTransformation(t, true);
    return goal != nullptr && goal->GetType() == kzvGoalAttackGround;
}

bool ZVUCTorpedo::HasHitGround(ZVComplexUnit& u) const
{
    const GE3DPoint p = u.mLocation.GetPosition();
    const float ground = GroundUnder(p.GetX(), p.GetY());
    // Only land at or above sea level counts. For a torpedo at height 0 a sea bed at -3 is passed
    // over, while a shore at 0.4 is struck.
    if (ground < p.GetZ() || ground < 0.0f) return false;
    StrikeGround(u, GE3DPoint(p.GetX(), p.GetY(), ground));
    return true;
}

bool ZVUCMissile::HasHitWater(ZVComplexUnit& u) const
{
    const GE3DPoint nose = GetNosePoint(u);
    // Terrain the missile may cross never counts as a water hit, however low the nose is.
    if (nose.GetZ() > 0.0f || MayCrossOwnTile(u)) return false;
    StrikeGround(u, GE3DPoint(nose.GetX(), nose.GetY(), 0.0f));
    return true;
}

bool ZVUCMissile::HasHitUnit(ZVComplexUnit& u)
{
    U* hit = gMissiles.mFindHitUnit != nullptr ? gMissiles.mFindHitUnit(u) : nullptr;
    if (hit == nullptr) return false;
    // The unit struck need not be the one aimed at, so the goal is renewed to put the attack on
    // the unit really hit.
    u.AssignGoal(new ZVUGAttackUnit(&u, hit, false), false, 0);
    return true;
}

bool ZVUCMissile::IsTargetNoLongerValid(const ZVComplexUnit& u)
{
    const ZVUGAttackUnit* attack = AttackGoal(u);
    // A missile without a unit goal has no target to lose, so a ground attack stays valid.
    if (attack == nullptr) return false;
    const U* target = attack->GetTarget();
    if (target == nullptr || target->mHitPoints < 1) return true;
    return target->mHolder.Get() != nullptr;
}

bool ZVUCMissile::ShouldStopAdvancing(ZVComplexUnit& u) const
{
    const ZVUGAttackUnit* attack = AttackGoal(u);
    const U* target = attack != nullptr ? attack->GetTarget() : nullptr;
    const bool targetGone = target != nullptr && (target->GetTileX() == krtsNoTile || target->mHolder.Get() != nullptr);
    int32_t code = 0;
    // The order matters, because the hit tests change the goal or the position and the first to
    // succeed ends the chain. A target off the map or inside a holder counts as a hit. One that
    // has died but still has a tile gets as far as the last test and leads to the state for a new
    // target.
    if (targetGone || HasHitGround(u) || HasHitUnit(u) || HasHitWater(u))
        code = kStateHitTarget;
    else if (IsTargetNoLongerValid(u))
        code = kStateSelectNewTarget;
    if (code == 0) return false;
    Defer(u, code);
    return true;
}

bool ZVUCTorpedo::ShouldStopAdvancing(ZVComplexUnit& u) const
{
    // A torpedo never looks for a new target: a lost one ends its run just as a hit does. Validity
    // is tested first, so a lost target stops it before the hit tests can assign another goal.
    if (!IsTargetNoLongerValid(u) && !HasHitUnit(u) && !HasHitGround(u)) return false;
    Defer(u, kStateHitTarget);
    return true;
}

void ZVUCMissile::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case kStateDying:
        EraseMarks(u);
        ZVUnitClass::EnterState(u);
        break;
    case kStateHitTarget: {
        const bool atUnit = AttackGoal(u) != nullptr;
        const GE3DPoint nose = GetNosePoint(u);
        GE3DPoint tile(0, 0, 0);
        const bool tileUnderWater = Map() != nullptr && u.GetTileX() >= 0 && u.GetTileY() >= 0 &&
                                    Map()->GetTilePoint((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY(), tile) &&
                                    tile.GetZ() < 0.0f;
        // Event 5 needs the nose below sea level, a tile under water and no unit as target;
        // everything else gives event 4.
        u.CreateEvent(nose.GetZ() < 0.0f && tileUnderWater && !atUnit ? 5 : 4, 0, nullptr, false, false);
        u.mCurrentPhysicsAction = 2;
        PlayDeathAnimation(u);
        u.ClearWaypoints();
        // A missile whose hit points are already gone does no damage. Otherwise a carried calamity
        // is tried first, and the ordinary attack follows only if none was cast.
        if (u.mHitPoints >= 1) {
            const bool cast = gMissiles.mCastCarriedCalamity != nullptr && mCarriedCalamityId != 0 &&
                              gMissiles.mCastCarriedCalamity(u);
            if (!cast) ResolveAttack(u, 0);
        }
        // With a unit hit and no remains to leave, the dying state is skipped. The marks must then
        // be erased here, since that state would have done it.
        if (atUnit && mRemainsClass == nullptr) {
            GoToState(u, kStateDead);
            EraseMarks(u);
        } else {
            GoToState(u, kStateDying);
        }
        break;
    }
    case kStateSelectNewTarget: {
        ZVUGAttackUnit* attack = AttackGoal(u);
        U* target = attack != nullptr ? attack->GetTarget() : nullptr;
        if (target == nullptr) break;
        // A living target inside a holder is replaced by the holder, and one in the open is kept.
        // If the target is dead the missile dies as well.
        if (target->mHitPoints >= 1) {
            if (U* holder = target->mHolder.Get()) attack->SetTarget(holder);
        } else {
            GoToState(u, kStateDying);
        }
        break;
    }
    default: ZVUnitClass::EnterState(u); break;
    }
}

ZVUnitClass::ConditionTest ZVUCMissile::GetMissileConditionTest(uint32_t code)
{
    switch (code) {
    case 6000:
    case 6002:
        return [](U* u, G* g) {
            // A missile aimed at a unit does not wait for the dying or rotting to run its course.
            // The others use the general test that fits their present state.
            if (AttackGoal(*u) != nullptr) return true;
            const auto base = ZVUnitClass::GetConditionTest(int32_t(u->GetStateCode() == kStateUnitRotting ? 6002 : 6000));
            return base != nullptr && base(u, g);
        };
    case 8015:
        // Asks the unit's own class, and fails for a class that is not a missile. A pass has
        // already requested the next state through Defer.
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCMissile*>(u->GetClass());
            return c != nullptr && c->ShouldStopAdvancing(*u);
        };
    // A pass also gives the missile a new goal, so this test must not be asked just for
    // information.
    case 14000: return [](U* u, G*) { return HasHitUnit(*u); };
    case 14001:
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCMissile*>(u->GetClass());
            return c != nullptr && c->HasHitGround(*u);
        };
    case 14002:
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCMissile*>(u->GetClass());
            return c != nullptr && c->HasHitWater(*u);
        };
    case 14003: return [](U* u, G*) { return IsTargetNoLongerValid(*u); };
    case 14004: return [](U*, G*) { return true; };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

void ZVRegisterMissileConditions()
{
    // Kinds 12 and 20 share this finder; codes it does not know go to the general unit class.
    const ZVConditionFinder missile = [](uint32_t code) -> ZVConditionTest { return ZVUCMissile::GetMissileConditionTest(code); };
    ZVSetKindConditionFinder(12, missile);
    ZVSetKindConditionFinder(20, missile);
}
