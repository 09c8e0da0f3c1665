// Shells, arrows and bombs: the launch, the tick, the tests that end a
// flight (ground, water, a unit run into, a lost target) and the hit. The
// arc itself is the movement model's: it places the shot from the launch
// point, the launch yaw and pitch and the elapsed flight time kept here.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

// These are unit states, as passed to GoToState and read from GetStateCode. The condition codes in
// GetProjectileConditionTest are a separate set that reuses some numbers: state 14000 picks a new
// target, while condition 14000 tests for a unit that was run into.
enum : int32_t {
    kStateIdle = 5000,
    kStateDying = 6000,
    kStateUnitRotting = 6002,
    kStateDead = 6003,
    kStateHitTarget = 6007,
    kStateAdvance = 10003,
    kStateSelectNewTarget = 14000,
};

// A shot fired from this high cannot strike the ground in its first second.
constexpr float kHighLaunch = 3.0f;
// The ground test skips times up to and including this value, while the water test skips times
// below its own, so 1000 and 1001 give the same grace: both tests first count at 1001 ms of
// flight.
constexpr int32_t kGroundGraceMs = 1000;
constexpr int32_t kWaterGraceMs = 1001;
// Class flag 52: the hit kills the shot (remains follow its kill).
constexpr uint32_t kKilledByHitFlag = 52;
// Class flag 26: counts as a building for the footprint test.
constexpr uint32_t kBuildingLikeFlag = 26;

// Null until the unit services have a map, so callers test it before use.
const ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Null when the current goal is not an attack on a unit. EnterState relies on this to tell a hit
// on a unit from a hit on the ground.
ZVUGAttackUnit* AttackGoal(const U& u) { return dynamic_cast<ZVUGAttackUnit*>(u.GetCurrentGoal()); }

// Bombs skip the grace periods of the ground and water tests, so a low drop can strike at once.
bool IsBomb(const ZVUnitClass& c) { return c.mKind == 11; }

// The caller chooses the height of the point: the ground under the shot, the water level 0, or the
// tile height of a dead target.
void StrikeGround(U& u, const GE3DPoint& at) { u.AssignGoal(new ZVUGAttackGround(at, false), false, 0); }

void Defer(U& u, int32_t code)
{
    // The change goes through the combat service instead of GoToState because the caller is still
    // inside a condition test. With no hook set nothing is queued, though ShouldStopAdvancing
    // still reports true.
    if (const auto hook = ZVGetCombatServices().mDeferStateChange) hook(u.GetOwner(), u, code, nullptr);
}

// The ground under the shot: the terrain mesh where the map has the tile,
// else the height of the shot's own tile.
float GroundUnder(const U& u)
{
    const GE3DPoint p = u.mLocation.GetPosition();
    const ZVMap* map = Map();
    // Tiles are centred on whole coordinates, so the position is rounded: 11.5 up to just under
    // 12.5 gives tile 12. A value of -0.6 gives -1, which the sign test rejects before the cast to
    // unsigned could turn it into a huge index.
    const int32_t tx = int32_t(std::floor(p.GetX() + 0.5f)), ty = int32_t(std::floor(p.GetY() + 0.5f));
    if (map != nullptr && tx >= 0 && ty >= 0 && map->GetTileAt((unsigned long)tx, (unsigned long)ty) != nullptr) {
        GE3DPoint g(p.GetX(), p.GetY(), 0.0f);
        map->SnapPointToTerrain(g);
        return g.GetZ();
    }
    // The fallback uses the tile the unit has stored, not the one worked out from its position,
    // and ends at height 0 when that tile has no point either.
    GE3DPoint tile(0, 0, 0);
    if (map != nullptr && u.GetTileX() >= 0 && u.GetTileY() >= 0 &&
        map->GetTilePoint((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY(), tile))
        return tile.GetZ();
    return 0.0f;
}

// The shot's tile lies on the square footprint of a building target.
bool OnTargetBuilding(const U& u)
{
    const ZVUGAttackUnit* attack = AttackGoal(u);
    const U* target = attack != nullptr ? attack->GetTarget() : nullptr;
    const ZVUnitClass* c = target != nullptr ? target->GetClass() : nullptr;
    if (c == nullptr || !(c->IsBuilding() || c->mClassFlags.Test(kBuildingLikeFlag))) return false;
    const uint32_t side = uint32_t(std::max(c->mTileSize, 1));
    // The target's own tile is the low corner of its footprint. The unsigned cast folds both
    // bounds into one comparison: with side 3 and a target at x 10, a shot at 12 gives 2 and
    // passes, while a shot at 9 wraps to 4294967295 and fails.
    const uint32_t dx = uint32_t(u.GetTileX() - target->GetTileX());
    const uint32_t dy = uint32_t(u.GetTileY() - target->GetTileY());
    return dx < side && dy < side;
}

// Starts a flight: besides turning the shot, it records the launch yaw and launch point and sets
// the flight time to zero. Calling it in mid-flight would begin a new arc from the current
// position.
void SetPose(U& u, float yaw, float pitch)
{
    GEOrientation o;
    o.SetYaw(yaw);
    o.SetPitch(pitch);
    o.SetRoll(0.0f);
    u.SetOrientation(o, false);
    GETransformation t = u.mLocation;
    // The position is read before the rotation is written and put back after it, so the shot turns
    // in place. The same value becomes the launch point.
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(yaw, pitch, 0.0f);
    t.SetPosition(at);
    u.SetTransformation(t, true);
    ZVLaunchYaw(u) = yaw;
    u.mProjectileStart = at;
    u.mFlightTime = 0;
}

} // namespace

void ZVUCProjectile::InitializeNewUnit(ZVComplexUnit& u)
{
    ZVUnitClass::InitializeNewUnit(u);
    u.SetVelocity(mMaxVelocity);
    u.mCurrentPhysicsAction = 0;
    // Looped flight and plain flight use different animations, and the third argument differs with
    // them. A class without speed starts idle, so it does not enter the advance state here.
    u.SetAnimation(mLoopedFlight != 0 ? 11 : 13, -1, mLoopedFlight != 0 ? 1 : 0, false);
    GoToState(u, mMaxVelocity > 0.0f ? kStateAdvance : kStateIdle);
}

// Poses the shot and gives it speed even when no launch angle was solved. The return value tells
// the caller whether the angle came from a solution.
bool ZVUCProjectile::Launch(ZVComplexUnit& u, const GE3DPoint& target) const
{
    const GE3DPoint p = u.mLocation.GetPosition();
    const U* launcher = ZVLauncher(u);
    // The starting value is 45 degrees, which stays in use when there is no launcher to solve for.
    float pitch = 0.7853982f;
    const bool solved = launcher != nullptr && ZVUUComputeLaunchAngle(*launcher, *this, p, target, pitch);
    // Yaw 0 faces +Y and grows towards -X. A target 10 tiles away along +X gives atan2(-10, 0),
    // which is -90 degrees.
    const float yaw = std::atan2(p.GetX() - target.GetX(), target.GetY() - p.GetY());
    SetPose(u, yaw, pitch);
    const float range = launcher != nullptr ? launcher->GetRange() : 0.0f;
    const float speed = ZVUUGetProjectileLaunchSpeed(*this, range);
    // The unit's velocity holds the horizontal share of the launch speed: speed 10 at 45 degrees
    // is stored as about 7.07.
    u.SetVelocity(pitch == 0.0f ? speed : speed * std::cos(pitch));
    return solved;
}

// Ignores the target point. A bomb takes its heading from the way its transformation already
// faces, so that must be set before the launch.
bool ZVUCBomb::Launch(ZVComplexUnit& u, const GE3DPoint&) const
{
    GE3DPoint f;
    u.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), f);
    const float yaw = std::atan2(-f.GetX(), f.GetY());
    // This equals the arcsine of the forward vector's height, capped at level flight. A forward z
    // of -0.5 gives 1.047 - 1.571, about -30 degrees; a z of +0.5 would give +30 and becomes 0.
    // The clamp keeps rounding errors outside -1..1 from making acos return NaN.
    const float pitch = std::min(std::acos(std::clamp(-f.GetZ(), -1.0f, 1.0f)) - 1.5707964f, 0.0f);
    SetPose(u, yaw, pitch);
    const U* launcher = ZVLauncher(u);
    // A bomb starts with its launcher's top speed and falls back to its own class speed when it
    // has no launcher.
    const float speed = launcher != nullptr ? launcher->GetMaxVelocity() : mMaxVelocity;
    u.SetVelocity(pitch == 0.0f ? speed : speed * std::cos(pitch));
    return true;
}

void ZVUCProjectile::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // The model runs before the flight time is advanced, so the first update after a launch places
    // the shot at time 0. A shot without a tile is not moved.
    if (u.GetTileX() != krtsNoTile && mMovementModel != nullptr) mMovementModel->Update(u);
    if (mLoopedFlight != 0 || mId != 1544 || u.mWordBF != 0) AdvanceAnimation(u, tickMs);
    UpdateLoopingSound(u, tickMs);
    if (u.GetStateCode() == kStateUnitRotting) CountDownRotting(u, tickMs);
    // A tick counts as at least 1 ms, so a zero tick still moves the flight on. The sum is made in
    // 64 bits and held at the largest int32; a wrap to a negative time would put the shot back
    // inside its grace period.
    const int64_t flown = int64_t(u.mFlightTime) + std::max<int64_t>(1, int64_t(tickMs));
    u.mFlightTime = int32_t(std::min<int64_t>(flown, 0x7FFFFFFF));
}

// More than a query: a hit away from a target building also gives the shot a new goal on the
// ground.
bool ZVUCProjectile::HasHitGround(ZVComplexUnit& u) const
{
    if (!IsBomb(*this) && u.mProjectileStart.GetZ() >= kHighLaunch && u.mFlightTime <= kGroundGraceMs) return false;
    const GE3DPoint p = u.mLocation.GetPosition();
    const float ground = GroundUnder(u);
    // Touching counts as a hit, since a shot exactly at ground height is not above it.
    if (ground < p.GetZ()) return false;
    // Over the footprint of its target building the attack goal is kept, so the hit is resolved
    // against the building and not against the ground beneath it.
    if (OnTargetBuilding(u)) return true;
    StrikeGround(u, GE3DPoint(p.GetX(), p.GetY(), ground));
    return true;
}

bool ZVUCProjectile::HasHitWater(ZVComplexUnit& u) const
{
    if (!IsBomb(*this) && u.mFlightTime < kWaterGraceMs) return false;
    const GE3DPoint p = u.mLocation.GetPosition();
    if (p.GetZ() > 0.0f) return false;
    const RTSTile* tile = u.GetTile();
    // Terrain the shot's class can traverse does not stop it, and neither does a place without a
    // tile.
    if (tile == nullptr || CanTraverseTerrainType(&u, int32_t(tile->GetTerrainKind()))) return false;
    StrikeGround(u, GE3DPoint(p.GetX(), p.GetY(), 0.0f));
    return true;
}

bool ZVUCProjectile::HasHitUnit(ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    // Shots with looped flight pass through units: they are not tested for collisions.
    if (c == nullptr || c->mLoopedFlight != 0) return false;
    U* hit = FindCollidingUnit(u);
    if (hit == nullptr)
        if (const auto find = ZVGetMissileServices().mFindHitUnit) hit = find(u);
    if (hit == nullptr) return false;
    const U* launcher = ZVLauncher(u);
    const bool scatters = launcher != nullptr && launcher->GetClass() != nullptr && launcher->GetClass()->mId == 797;
    // When the shot may not hit the unit it met, its goal stays as it was, but the result is still
    // true and the flight ends there.
    if (CanProjectileHit(*c, launcher, *hit, scatters)) u.AssignGoal(new ZVUGAttackUnit(&u, hit, false), false, 0);
    return true;
}

bool ZVUCProjectile::IsTargetNoLongerValid(const ZVComplexUnit& u)
{
    const ZVUGAttackUnit* attack = AttackGoal(u);
    const U* target = attack != nullptr ? attack->GetTarget() : nullptr;
    // A shot without a unit target, such as one aimed at the ground, has nothing to lose and keeps
    // flying.
    if (target == nullptr) return false;
    if (target->mHolder.Get() != nullptr) return true;
    return target->mHitPoints < 1;
}

bool ZVUCProjectile::ShouldStopAdvancing(ZVComplexUnit& u) const
{
    const ZVUGAttackUnit* attack = AttackGoal(u);
    const U* target = attack != nullptr ? attack->GetTarget() : nullptr;
    const bool targetGone = target != nullptr && (target->GetTileX() == krtsNoTile || target->mHolder.Get() != nullptr);
    int32_t code = 0;
    // The order matters because the hit tests assign goals: evaluation stops at the first true
    // one, so a later test cannot replace the goal. A held target ends the flight here as a hit,
    // which leaves the new-target branch for a target with less than 1 hit point.
    if (targetGone || HasHitGround(u) || HasHitUnit(u) || HasHitWater(u))
        code = kStateHitTarget;
    else if (IsTargetNoLongerValid(u))
        code = kStateSelectNewTarget;
    if (code == 0) return false;
    Defer(u, code);
    return true;
}

void ZVUCProjectile::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case kStateUnitRotting: {
        if (mLoopedFlight == 0) PlayDeathAnimation(u);
        u.CreateEvent(121, 0, nullptr, false, false);
        const RTSTile* tile = u.GetTile();
        // On terrain kind 1 the shot is gone at once. The changed flag below is raised when the
        // time really differs.
        const int32_t rot = tile != nullptr && tile->GetTerrainKind() == 1 ? 0 : std::max(mRottingDurationMs, 0);
        if (u.mRottingAwayTime != rot) u.mCombat.mRottingTimeChanged = 1;
        u.mRottingAwayTime = rot;
        break;
    }
    case kStateHitTarget: {
        // Read before the attack is resolved, because the effect and the final state both depend
        // on the goal the shot arrived with.
        const bool atUnit = AttackGoal(u) != nullptr;
        GE3DPoint tile(0, 0, 0);
        const bool tileUnderWater = Map() != nullptr && u.GetTileX() >= 0 && u.GetTileY() >= 0 &&
                                    Map()->GetTilePoint((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY(), tile) &&
                                    tile.GetZ() < 0.0f;
        // Effect 4 is the plain ground hit, 5 a hit below height 0 over a sunken tile. A unit hit
        // gives 7, or no effect event when the class has remains other than class 1843.
        int32_t effect = 4;
        if (u.mLocation.GetZ() < 0.0f && tileUnderWater && !atUnit)
            effect = 5;
        else if (atUnit)
            effect = mRemainsClass != nullptr && mRemainsClass->mId != 1843 ? 0 : 7;
        if (effect != 0) u.CreateEvent(uint32_t(effect), 0, nullptr, false, false);
        u.mCurrentPhysicsAction = 2;
        if (mLoopedFlight == 0) PlayDeathAnimation(u);
        u.ClearWaypoints();
        // A shot that is already dead deals no damage.
        if (u.mHitPoints >= 1) {
            const uint32_t carried = u.mWordBF;
            const auto cast = ZVGetMissileServices().mCastCarriedCalamity;
            // These values of mWordBF resolve as an ordinary attack. Other values go to the cast
            // hook, and the ordinary attack still follows when there is no hook or it returns
            // false.
            const bool plain = carried == 0 || carried == 2 || carried == 80 || carried == 84 || carried == 105;
            if (plain || cast == nullptr || !cast(u)) ResolveAttack(u, 0);
        }
        // This branch leaves through Die and does not reach the hit point reset and state change
        // below.
        if (mClassFlags.Test(kKilledByHitFlag)) {
            if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
            // A shot killed by its hit leaves its remains at the impact.
            if (!mRelatedClasses.empty()) SpawnRemains(u, mRemainsClass);
            break;
        }
        u.SetHitPoints(0, false);
        // The dying state is skipped for a unit hit when the class has no remains; a ground hit
        // goes through it either way.
        GoToState(u, !atUnit || mRemainsClass != nullptr ? kStateDying : kStateDead);
        break;
    }
    case kStateSelectNewTarget: {
        ZVUGAttackUnit* attack = AttackGoal(u);
        U* target = attack != nullptr ? attack->GetTarget() : nullptr;
        if (target == nullptr) break;
        if (target->mHitPoints >= 1) {
            // A living target that went into another unit is replaced by its holder, so the shot
            // follows the two together.
            if (U* holder = target->mHolder.Get()) attack->SetTarget(holder);
        } else {
            // A dead target is replaced by its tile: one that died on tile (12, 7) at height 1.5
            // gives a ground attack at (12, 7, 1.5).
            GE3DPoint at(float(target->GetTileX()), float(target->GetTileY()), 0.0f);
            GE3DPoint tile(0, 0, 0);
            if (Map() != nullptr && target->GetTileX() >= 0 && target->GetTileY() >= 0 &&
                Map()->GetTilePoint((unsigned long)target->GetTileX(), (unsigned long)target->GetTileY(), tile))
                at.SetZ(tile.GetZ());
            StrikeGround(u, at);
        }
        break;
    }
    default: ZVUnitClass::EnterState(u); break;
    }
}

ZVUnitClass::ConditionTest ZVUCProjectile::GetProjectileConditionTest(uint32_t code)
{
    switch (code) {
    case 6000:
    case 6001:
    case 6002:
        return [](U* u, G* g) {
            // A shot still holding a unit goal passes at once. Otherwise the base test is chosen
            // by the unit's present state, not by the code asked for, with 6000 standing in for
            // states other than 6001 and 6002.
            if (AttackGoal(*u) != nullptr) return true;
            const uint32_t state = u->GetStateCode();
            const int32_t own = state == kStateUnitRotting ? 6002 : (state == 6001 ? 6001 : 6000);
            const auto base = ZVUnitClass::GetConditionTest(own);
            return base != nullptr && base(u, g);
        };
    // Asking this condition can change the unit's goal and queue a state, so it should be
    // evaluated once per decision and not as a harmless query.
    case 8015:
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCProjectile*>(u->GetClass());
            return c != nullptr && c->ShouldStopAdvancing(*u);
        };
    case 14000: return [](U* u, G*) { return HasHitUnit(*u); };
    case 14001:
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCProjectile*>(u->GetClass());
            return c != nullptr && c->HasHitGround(*u);
        };
    case 14002:
        return [](U* u, G*) {
            const auto* c = dynamic_cast<const ZVUCProjectile*>(u->GetClass());
            return c != nullptr && c->HasHitWater(*u);
        };
    case 14003: return [](U* u, G*) { return IsTargetNoLongerValid(*u); };
    case 14004: return [](U*, G*) { return true; };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

void ZVRegisterProjectileConditions()
{
    const ZVConditionFinder projectile = [](uint32_t code) -> ZVConditionTest {
        return ZVUCProjectile::GetProjectileConditionTest(code);
    };
    // Kinds 9 and 11 share one finder. Bombs differ inside the tests, through IsBomb.
    ZVSetKindConditionFinder(9, projectile);
    ZVSetKindConditionFinder(11, projectile);
}
