/*
 * Moves one unit through one simulation step: chooses acceleration or braking, turns it, applies
 * forced motion such as falls, and pushes it out of the units it touches. Update is the entry; it
 * dispatches on the unit's current physics action, and forces and collision handling follow the
 * movement in an order that depends on that action. The working values (velocity, pushes, forces,
 * contact counts) live in the unit, while step length and rate come from the simulation clock.
 * Pushes gathered while contacts are resolved become a displacement only in TurnAfterCollision,
 * which then zeroes them. Four file-wide hooks connect hostility, state updates, reload counters
 * and damage to other code.
 */
#include "halvenmoor/simulation/ZVPhysicsModel.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVCollision.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.78539819f;

// The hooks are shared by every model instance and may stay null. Without a hostility test nobody
// is hostile, without a state update or damage hook the unit's own operations run, and without a
// reload reader the attack steering in ResolveCollision stays off.
ZVPhysicsModel::StanceTest gHostility = nullptr;
ZVPhysicsModel::StateUpdate gStateUpdate = nullptr;
ZVPhysicsModel::CounterReader gReloadCounter = nullptr;
ZVPhysicsModel::DamageHook gDamage = nullptr;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }

// May be null. Code in this file then takes the ground as height 0 or leaves the point as it was,
// so a new use needs the same check.
ZVMap* Map() { return ZVGetUnitServices().mMap; }

// The class's own speed, not the unit's current maximum. It tells a body that can move by nature
// from one that is merely held at speed 0 for now.
float BaseMaxVelocity(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mMaxVelocity : 0.0f; }

float CollisionRadius(const ZVComplexUnit& u) { return u.mInnerCollisionRadius; }

// A unit looks along its local +Y axis, so yaw 0 faces +Y in the world. The length is whatever the
// transformation gives; callers that need a unit vector pass it through Normalised.
GEVector Forward(const ZVComplexUnit& u)
{
    GEVector f;
    u.mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    return f;
}

GEVector Normalised(const GEVector& v)
{
    const float l2 = v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ();
    // Written as a negated test so that a NaN length is caught together with zero; both return the
    // vector unchanged instead of dividing.
    if (!(l2 > 0.0f)) return v;
    const float l = std::sqrt(l2);
    return GEVector(v.GetX() / l, v.GetY() / l, v.GetZ() / l);
}

bool SameTypeSameTarget(const ZVUnitGoal* a, const ZVUnitGoal* b)
{
    // Two goals of one type that both have no work target also count as the same, since null
    // equals null.
    if (a == nullptr || b == nullptr || a->GetType() != b->GetType()) return false;
    return a->GetWorkTarget() == b->GetWorkTarget();
}

// The 2-D intersection of the lines p + t d and q + s e.
bool Intersect2D(float px, float py, float dx, float dy, float qx, float qy, float ex, float ey, float& t, float& s)
{
    // The determinant is 0 for parallel lines, and then t and s keep their old values, so callers
    // preset them. With p (0,0), d (1,0), q (2,1), e (0,1): det is 1, t is 2 and s is -1, and both
    // lines give the point (2,0).
    const float det = dx * ey - dy * ex;
    if (det == 0.0f) return false;
    const float wx = qx - px, wy = qy - py;
    t = (wx * ey - wy * ex) / det;
    s = (wx * dy - wy * dx) / det;
    return true;
}

} // namespace

bool ZVPMIntersect2D(float px, float py, float dx, float dy, float qx, float qy, float ex, float ey, float& t, float& s)
{
    return Intersect2D(px, py, dx, dy, qx, qy, ex, ey, t, s);
}

// Brings an angle into -pi..pi by whole turns: 4.0 becomes about -2.283. A NaN or infinite angle
// becomes 0, and the bounded loops keep a huge value from hanging the step; an angle more than 64
// turns out comes back still outside the range.
float ZVPMWrapAngle(float angle)
{
    if (!std::isfinite(angle)) return 0.0f;
    for (int i = 0; i < 64 && angle > kPi; ++i) angle -= 2.0f * kPi;
    for (int i = 0; i < 64 && angle < -kPi; ++i) angle += 2.0f * kPi;
    return angle;
}

// The shorter way round, without a sign: 3.0 and -3.0 differ by about 0.283, not 6.
float ZVUUAxisAngleDifference(float a, float b) { return std::fabs(ZVPMWrapAngle(b - a)); }

// ---- hooks ----

void ZVPhysicsModel::SetHostilityTest(StanceTest test) { gHostility = test; }

bool ZVPhysicsModel::IsHostile(const ZVComplexUnit& of, const ZVComplexUnit& towards)
{
    return gHostility != nullptr && gHostility(of, towards);
}

void ZVPhysicsModel::SetStateUpdate(StateUpdate update) { gStateUpdate = update; }

void ZVPhysicsModel::SetReloadCounterReader(CounterReader reader) { gReloadCounter = reader; }

void ZVPhysicsModel::SetDamageHook(DamageHook hook) { gDamage = hook; }

void ZVPhysicsModel::TakeDamage(ZVComplexUnit& unit, ZVComplexUnit* source, int32_t amount)
{
    if (gDamage != nullptr) {
        gDamage(unit, source, amount);
        return;
    }
    // Through the unit's damage operation, so a unit brought to no hit
    // points dies (and a holder lets its cargo go).
    const RTSPlayer* owner = source != nullptr ? source->GetOwner() : nullptr;
    // Damage without a source, or from a source without an owner, is booked to player number 0.
    unit.TakeDamage(source, amount, owner != nullptr ? uint32_t(owner->GetPlayerNumber()) : 0u, true, true);
}

void ZVPhysicsModel::UpdateUnitState(ZVComplexUnit& unit)
{
    if (gStateUpdate != nullptr)
        gStateUpdate(unit);
    else
        unit.RunStateHandler();
}

// ---- motion values ----

// A member of a moving group that matches speeds reads the group's.
float ZVPhysicsModel::GetAcceleration(const ZVComplexUnit& u)
{
    // The order of lookup is the group's common speeds, the unit's own stats, its class, then 0.
    // The turn values below follow the same order; keep them alike, or a member would accelerate
    // with its group but turn at its own rate.
    if (ZVComplexUnit::CommonSpeeds common; u.GetCommonSpeeds(common)) return common.mAcceleration;
    if (u.GetStats() != nullptr) return u.GetStats()->mAcceleration;
    return u.GetClass() != nullptr ? u.GetClass()->mAcceleration : 0.0f;
}

float ZVPhysicsModel::GetTurnAcceleration(const ZVComplexUnit& u)
{
    if (ZVComplexUnit::CommonSpeeds common; u.GetCommonSpeeds(common)) return common.mAngularAcceleration;
    if (u.GetStats() != nullptr) return u.GetStats()->mAngularAcceleration;
    return u.GetClass() != nullptr ? u.GetClass()->mAngularAcceleration : 0.0f;
}

float ZVPhysicsModel::GetMaxAngularVelocity(const ZVComplexUnit& u)
{
    if (ZVComplexUnit::CommonSpeeds common; u.GetCommonSpeeds(common)) return common.mMaxAngularVelocity;
    if (u.GetStats() != nullptr) return u.GetStats()->mMaxAngularVelocity;
    return u.GetClass() != nullptr ? u.GetClass()->mMaxAngularVelocity : 0.0f;
}

// The reciprocal of the acceleration, which lets the braking formula multiply instead of divide. A
// unit that cannot accelerate gets 0, which gives a stopping distance of 0 rather than a division
// by zero.
float ZVPhysicsModel::GetStoppingFactor(const ZVComplexUnit& u)
{
    const float a = GetAcceleration(u);
    return a > 0.0f ? 1.0f / a : 0.0f;
}

float ZVPhysicsModel::GetTurnStoppingFactor(const ZVComplexUnit& u)
{
    const float a = GetTurnAcceleration(u);
    return a > 0.0f ? 1.0f / a : 0.0f;
}

// ---- angular steps ----

uint32_t ZVPhysicsModel::ChooseRollChange(ZVComplexUnit& u, float omega, float delta)
{
    // The one place where the angular decision is made: pitch and yaw call through here, so a
    // change affects all three axes.
    return ZVPMChooseAngularChange(omega, delta, GetTurnAcceleration(u), GetTurnStoppingFactor(u),
                                   Clock().mStepSeconds, Clock().mStepRate);
}

uint32_t ZVPhysicsModel::ChoosePitchChange(ZVComplexUnit& u, float omega, float delta)
{
    return ChooseRollChange(u, omega, delta);
}

uint32_t ZVPhysicsModel::ChooseYawChange(ZVComplexUnit& u, float omega, float delta)
{
    return ChooseRollChange(u, omega, delta);
}

void ZVPhysicsModel::StepPitchVelocity(ZVComplexUnit& u, float current, float target, float& outVelocity,
                                       float& outAngle)
{
    const float omega = u.mAngularVelocity.GetPitch();
    // The difference goes in unwrapped, unlike roll and yaw. PitchTowardsPoint supplies angles
    // from -pi/2 to pi/2, which have no seam to cross.
    const uint32_t d = ChoosePitchChange(u, omega, target - current);
    const ZVPMAngleStep s = ZVPMStepAngleCore(ZVAngleAxis::Pitch, current, target, omega, d, GetTurnAcceleration(u),
                                              GetMaxAngularVelocity(u), Clock().mStepSeconds, true);
    outVelocity = s.mVelocity;
    outAngle = s.mAngle;
}

void ZVPhysicsModel::StepRollVelocity(ZVComplexUnit& u, float current, float target, float& outVelocity,
                                      float& outAngle)
{
    const float omega = u.mAngularVelocity.GetRoll();
    // Only the decision uses the wrapped difference; the core receives the plain current and
    // target angles together with the axis.
    const uint32_t d = ChooseRollChange(u, omega, ZVPMWrapOnce(target - current));
    const ZVPMAngleStep s = ZVPMStepAngleCore(ZVAngleAxis::Roll, current, target, omega, d, GetTurnAcceleration(u),
                                              GetMaxAngularVelocity(u), Clock().mStepSeconds, true);
    outVelocity = s.mVelocity;
    outAngle = s.mAngle;
}

// Turns the yaw one step towards the target. outDelta is the whole difference measured before the
// step, which callers can use as the turn still to make, and outYaw is not wrapped here.
void ZVPhysicsModel::StepYaw(ZVComplexUnit& u, float current, float target, float& outDelta, float& outYawVelocity,
                             float& outYaw, bool useFacingOffset, bool snapVelocity)
{
    float delta;
    if (!useFacingOffset) {
        delta = ZVPMWrapOnce(target - current);
    } else {
        const ZVUnitClass* c = u.GetClass();
        // With the facing offset, the side that the class presents is aimed instead of the yaw
        // itself: yaw 0, offset 0.2 and target 0.5 leave a turn of 0.3. A class that moves in
        // reverse adds half a turn, so its back points at the target.
        const float facing = ZVPMWrapOnce(current + (c != nullptr ? c->mFacingOffset : 0.0f));
        delta = ZVPMWrapOnce(target - facing);
        if (c != nullptr && c->mMovesInReverse != 0) delta = ZVPMWrapOnce(delta + kPi);
    }
    const float omega = u.mAngularVelocity.GetYaw();
    const uint32_t d = ChooseYawChange(u, omega, delta);
    // The core steps from 0 toward the difference; the turn is added to the
    // current yaw.
    const ZVPMAngleStep s = ZVPMStepAngleCore(ZVAngleAxis::Yaw, 0.0f, delta, omega, d, GetTurnAcceleration(u),
                                              GetMaxAngularVelocity(u), Clock().mStepSeconds, snapVelocity);
    outDelta = delta;
    outYawVelocity = s.mVelocity;
    outYaw = current + s.mAngle;
}

void ZVPhysicsModel::DecayYawVelocity(ZVComplexUnit& u, float& outYawVelocity, float& outYaw)
{
    ZVPMDecayYawVelocity(u.mAngularVelocity.GetYaw(), u.mOrientation.GetYaw(), GetTurnAcceleration(u),
                         GetMaxAngularVelocity(u), Clock().mStepSeconds, outYawVelocity, outYaw);
}

void ZVPhysicsModel::PitchTowardsPoint(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, float distance,
                                       float& outPitchVelocity, float& outPitch)
{
    const GEVector f = Forward(u);
    // The arc cosine of -z less a quarter turn equals the arc sine of z, so a level unit has pitch
    // 0 and one looking up a positive pitch. The target below uses the same form: a rise of 3 over
    // a distance of 6 gives about 0.524. The distance comes from the caller and must be at least
    // the height difference.
    const float current = UMArcCos(-f.GetZ()) - kHalfPi;
    if (distance > 0.0f) {
        const float target = UMArcCos(-(to.GetZ() - from.GetZ()) / distance) - kHalfPi;
        StepPitchVelocity(u, current, target, outPitchVelocity, outPitch);
    } else {
        // With no distance there is no direction to aim at: the pitch holds and its velocity is
        // dropped.
        outPitchVelocity = 0.0f;
        outPitch = current;
    }
}

void ZVPhysicsModel::SteerTowardsPoint(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to,
                                       float& outDelta, float& outYawVelocity, float& outYaw, bool useFacingOffset,
                                       bool snapVelocity)
{
    const float dx = to.GetX() - from.GetX(), dy = to.GetY() - from.GetY();
    const float current = ZVPMWrapAngle(u.mOrientation.GetYaw());
    // Yaw 0 is +Y and positive yaw turns towards -X, hence the negated dx: a target straight along
    // -X gives pi/2. When both points coincide in the plane there is no heading, so the current
    // yaw is kept and the unit does not swing round to 0.
    const float heading = dx == 0.0f && dy == 0.0f ? current : UMArcTan2(-dx, dy);
    StepYaw(u, current, heading, outDelta, outYawVelocity, outYaw, useFacingOffset, snapVelocity);
}

float ZVPhysicsModel::StepAngle(float current, float target, float step, bool wrap)
{
    // The step is cut to the shorter difference between the angles, so it cannot overshoot, and
    // its sign is ignored. The branches below choose the direction. With wrap, going from 3.0 to
    // -3.0 counts as upwards through pi: a step of 0.1 gives 3.1, and a step of 0.5 is cut to
    // 0.283 and gives 3.283, which is -3.0 plus one turn. The result is not wrapped.
    const float s = std::min(std::fabs(step), ZVUUAxisAngleDifference(current, target));
    bool down;
    if (wrap && current < -kHalfPi && target > kHalfPi)
        down = true;
    else if (wrap && current > kHalfPi && target < -kHalfPi)
        down = false;
    else
        down = current > target;
    return down ? current - s : current + s;
}

float ZVPhysicsModel::StepAngleTowards(ZVComplexUnit& u, float current, float target, float step, bool wrap)
{
    // Classes with flag 57 turn at once: they get the target angle whatever the step size.
    if (u.GetClass() != nullptr && u.GetClass()->mClassFlags.Test(57)) return target;
    return StepAngle(current, target, step, wrap);
}

float ZVPhysicsModel::StepValue(float current, float target, float step) { return ZVPMStepValue(current, target, step); }

// ---- speed ----

uint32_t ZVPhysicsModel::ChooseSpeedChange(ZVComplexUnit& u, float distance, float turnAngle, float& outSlopeFactor,
                                           uint32_t& outFirstDecision)
{
    return ChooseSpeedChangeWith(u, distance, turnAngle, GetAcceleration(u), outSlopeFactor, outFirstDecision);
}

uint32_t ZVPhysicsModel::ChooseSpeedChangeWith(ZVComplexUnit& u, float distance, float turnAngle,
                                               float stoppingAcceleration, float& outSlopeFactor,
                                               uint32_t& outFirstDecision)
{
    const float dt = Clock().mStepSeconds;
    const float v = u.mVelocity;
    const float a = GetAcceleration(u);
    // n is the number of steps needed to brake from v to 0, and the distance sums the shrinking
    // steps as a*dt*dt*n*(n+1)/2. With acceleration 4, speed 2, dt 0.05 and rate 20, n is 10 and
    // the distance 0.55. Results below 0.0001 count as 0.
    const float n = GetStoppingFactor(u) * Clock().mStepRate * v;
    float stopping = stoppingAcceleration * dt * dt * n * (n + 1.0f) * 0.5f;
    if (stopping < 0.0001f) stopping = 0.0f;

    uint32_t decision;
    if (std::fabs(turnAngle) <= kQuarterPi) {
        decision = kzvAccelerate;
    } else {
        // For a turn of more than 45 degrees the speed is matched to the turning rate. With yaw
        // velocity 2 and a distance of 3, the limit is 2 * 0.5 * 0.5 = 0.5: at 0.5 or more the
        // unit brakes, just below it holds, and slower it accelerates. A unit that has not begun
        // to turn has limit 0 and brakes, so it turns before it drives off.
        const float y = std::fabs(u.mAngularVelocity.GetYaw() * std::min(distance, 0.5f) * 0.5f * dt);
        if (v * dt >= y)
            decision = kzvDecelerate;
        else if ((v + a * dt) * dt >= y)
            decision = kzvHold;
        else
            decision = kzvAccelerate;
    }
    float remaining = distance;
    // With further waypoints the braking distance is compared with the rest of the path, so the
    // unit does not brake for each corner. If no length is available, the plain distance stays in
    // place.
    if (u.mWaypoints.size() > 1) GetRemainingPathLength(u, remaining);
    if (remaining <= stopping) decision = kzvDecelerate;
    // Stored before the slope is considered, so that ComputeForwardSpeed can tell braking for the
    // path from braking for the slope alone.
    outFirstDecision = decision;

    outSlopeFactor = 1.0f;
    const ZVUnitClass* c = u.GetClass();
    const float k = c != nullptr ? c->mSlopeSensitivity : 1.0f;
    if (k < 1.0f) {
        float s = 0.0f;
        // Slope handling runs only for a sensitivity below 1; a unit without a class counts as 1
        // and skips it. A terrain value of 0.2618 scales to s = 0.5, and with sensitivity 0.4 the
        // factor is 0.8, so the unit may reach 80 percent of its maximum. Terrain values of about
        // 0.5236 and up give the full reduction.
        if (ZVMap* map = Map()) s = map->GetTerrainRollAt(u.mLocation, 0.65f) * 1.9098593f;
        s = std::clamp(s, 0.0f, 1.0f);
        outSlopeFactor = 1.0f - k * s;
        if (v > outSlopeFactor * u.GetMaxVelocity()) decision = kzvDecelerate;
    }
    return decision;
}

float ZVPhysicsModel::ComputeForwardSpeed(ZVComplexUnit& u, float distance, float turnAngle)
{
    const float dt = Clock().mStepSeconds;
    const float maxSpeed = u.GetMaxVelocity();
    float speed;
    if (u.IsSubmerged()) {
        speed = maxSpeed;  // no class offers a submerged speed factor yet
    } else {
        float slope = 1.0f;
        uint32_t first = 0;
        const uint32_t decision = ChooseSpeedChange(u, distance, turnAngle, slope, first);
        const float cap = slope * maxSpeed;
        const float v = u.mVelocity;
        const float a = GetAcceleration(u);
        switch (decision) {
        case kzvHold: speed = v; break;
        case kzvAccelerate: speed = std::min(v + a * dt, cap); break;
        case kzvDecelerate:
            // When only the slope asked for braking, the speed drops straight to the cap: maximum
            // 10, factor 0.8 and speed 9 give 8. Ordinary braking would carry on below the cap and
            // then accelerate again, step after step.
            if (first == kzvAccelerate && slope != 1.0f) {
                speed = cap;
            } else {
                speed = v - 1.0f * a * dt;
                // Cuts off the tail of the braking so that the unit really reaches 0; other code
                // here compares the velocity with exactly 0.
                if (speed < 0.005f) speed = 0.0f;
            }
            break;
        default: speed = 0.0f; break;
        }
    }
    // On the last leg the speed may not exceed the number of units left, so the approach becomes
    // gentle: with 0.4 left, the speed is at most 0.4.
    if (u.mWaypoints.size() == 1 && speed > distance) speed = distance;
    if (std::fabs(distance) < std::fabs(speed * dt)) speed = distance;
    return speed;
}

// ---- the entry ----

void ZVPhysicsModel::Update(ZVComplexUnit& u)
{
    // For the moving actions the movement runs first, then forces, then collisions, so contacts
    // are answered with the velocity just computed. A dying unit still falls but no longer
    // collides. Any other action has no movement of its own, but a living unit can still be pushed
    // and thrown.
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath:
    case kzvPhysicsFaceTarget:
    case kzvPhysicsIdle:
    case kzvPhysicsStop:
    case kzvPhysicsTurnToFacing:
        switch (u.mCurrentPhysicsAction) {
        case kzvPhysicsFollowPath: UpdateFollowPath(u); break;
        case kzvPhysicsFaceTarget:
            // A target-facing unit whose goal has gone returns to idle, and its state handler runs
            // in this same step rather than one step later.
            if (u.GetCurrentGoal() == nullptr) {
                u.SetState(int32_t(kzvStateIdle));
                UpdateUnitState(u);
            } else {
                UpdateFaceTarget(u);
            }
            break;
        case kzvPhysicsIdle: UpdateIdle(u); break;
        case kzvPhysicsStop: UpdateStopping(u); break;
        default: UpdateTurnToFacing(u); break;
        }
        if (!u.mForceObjects.IsEmpty()) ApplyForces(u);
        CheckCollisions(u);
        return;
    case kzvPhysicsDying:
        UpdateDying(u);
        if (!u.mForceObjects.IsEmpty()) ApplyForces(u);
        return;
    default:
        if (u.mHitPoints > 0) CheckCollisions(u);
        if (!u.mForceObjects.IsEmpty()) ApplyForces(u);
        return;
    }
}

void ZVPhysicsModel::UpdateIdle(ZVComplexUnit& u)
{
    // An idle unit that still has speed or spin left over from an earlier action is braked to rest
    // instead of sliding on.
    if (u.mVelocity != 0.0f || u.mAngularVelocity.GetYaw() != 0.0f) UpdateStopping(u);
}

void ZVPhysicsModel::SetUnitTransformation(ZVComplexUnit& u, const GETransformation& t) { u.SetTransformation(t, true); }

void ZVPhysicsModel::SnapToGround(ZVComplexUnit& u, const GE3DPoint& point)
{
    // Works on copies, so the unit's orientation is kept and position and height are written
    // together in one transformation.
    GE3DPoint p = point;
    if (ZVMap* map = Map()) map->SnapPointToTerrain(p);
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    u.SetTransformation(t, true);
}

// ---- small queries ----

uint32_t ZVPhysicsModel::GetRemainingPathLength(const ZVComplexUnit& u, float& outLength)
{
    // Returns 7 and leaves outLength alone when there are no waypoints; callers therefore give it
    // a usable starting value. Otherwise the length runs from the start of the current leg to the
    // end: with 12 at the last waypoint and 3 before the front one, it is 9, however far the unit
    // has come along that leg.
    if (u.mWaypoints.empty()) return 7;
    outLength = u.mWaypoints.back().mPathLength - u.mWaypoints.front().mPreviousPathLength;
    return 0;
}

bool ZVPhysicsModel::IsAtSubmergedHeight(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    // An exact comparison: the unit counts as submerged only when its height was set to the
    // class's very value, not while it is approaching it. Only a negative height marks a class
    // that submerges.
    return c != nullptr && c->mSubmergeHeight < 0.0f && u.mLocation.GetZ() == c->mSubmergeHeight;
}

uint32_t ZVPhysicsModel::GetForceObjectCount(const ZVComplexUnit& u) { return uint32_t(u.mForceObjects.GetCount()); }

uint32_t ZVPhysicsModel::GetUnitId(const ZVComplexUnit& u) { return u.GetID(); }

// ---- forced motion ----

void ZVPhysicsModel::ClearForces(ZVComplexUnit& u)
{
    // Ends forced motion completely. The ground-touch count must return to 0 because ApplyForces
    // creates the impact event only on the change from 0.
    u.mForceObjects.Clear();
    SetUnderForceControl(u, false);
    u.mClampToTerrainCount = 0;
}

void ZVPhysicsModel::SetUnderForceControl(ZVComplexUnit& u, bool on)
{
    if (on) {
        // Flag 12 and the state evaluation switch together: while forces drive the unit its states
        // are not evaluated. On release, evaluation resumes only if the unit is not held, so a
        // held unit stays suspended.
        u.mFlags.Set(12);
        u.mStateEvaluationOn = 0;
    } else {
        u.mFlags.Clear(12);
        u.mStateEvaluationOn = u.mHeld == 0 ? 1 : 0;
    }
}

ZVPhysicsModel::ForcedState ZVPhysicsModel::IntegrateForces(const ForcedState& from, const GEVector& linear,
                                                            const GEVector& angular, float h)
{
    ForcedState to;
    const GEVector& v0 = from.mVelocity;
    const GEVector& w0 = from.mSpin;
    // Velocities advance first and the position then uses the new ones, which is semi-implicit
    // Euler. A rise of 1 with acceleration -10 and h of 0.1 gives velocity 0, so the height stays
    // the same in this step.
    to.mVelocity = GEVector(v0.GetX() + h * linear.GetX(), v0.GetY() + h * linear.GetY(), v0.GetZ() + h * linear.GetZ());
    to.mSpin = GEVector(w0.GetX() + h * angular.GetX(), w0.GetY() + h * angular.GetY(), w0.GetZ() + h * angular.GetZ());
    const GEVector& v = to.mVelocity;
    const GEVector& w = to.mSpin;
    const GE3DPoint& p = from.mPosition;
    to.mPosition = GE3DPoint(p.GetX() + h * v.GetX(), p.GetY() + h * v.GetY(), p.GetZ() + h * v.GetZ());
    const GEQuaternion& q = from.mRotation;
    const GEQuaternion spin(w.GetX(), w.GetY(), w.GetZ(), 0.0f);
    // Half the step times spin times rotation is the change of a rotating quaternion. Adding it
    // lengthens the quaternion slightly, so it is normalised afterwards; otherwise the error would
    // grow with every step.
    const GEQuaternion dq = (spin * q) * (h * 0.5f);
    to.mRotation = GEQuaternion(q.GetX() + dq.GetX(), q.GetY() + dq.GetY(), q.GetZ() + dq.GetZ(), q.GetW() + dq.GetW());
    to.mRotation.Normalize();
    return to;
}

std::vector<float> ZVPhysicsModel::FindTerrainContacts(const ZVComplexUnit& u, const GE3DPoint& position,
                                                       const GEQuaternion& rotation) const
{
    std::vector<float> depths;
    ZVMap* map = Map();
    const float r = CollisionRadius(u);
    // Probes the centre and four points one collision radius out, turned with the body, so a
    // tilted body can touch with one edge. Each point at or below the ground adds its depth, 0 or
    // more; an empty list means no contact. With radius 0 the five points coincide and the first
    // is enough.
    const float offsets[5][2] = {{0.0f, 0.0f}, {r, 0.0f}, {-r, 0.0f}, {0.0f, r}, {0.0f, -r}};
    for (const auto& offset : offsets) {
        const GEQuaternion turned = rotation.Rotate(GEVector(offset[0], offset[1], 0.0f));
        GE3DPoint point(position.GetX() + turned.GetX(), position.GetY() + turned.GetY(),
                        position.GetZ() + turned.GetZ());
        GE3DPoint ground = point;
        ground.SetZ(0.0f);
        if (map != nullptr) map->SnapPointToTerrain(ground);
        if (point.GetZ() <= ground.GetZ()) depths.push_back(ground.GetZ() - point.GetZ());
        if (r == 0.0f) break;
    }
    return depths;
}

float ZVPhysicsModel::GetDeepestContact(const std::vector<float>& depths)
{
    // Real depths are never negative, so -10 marks an empty list and stays below every contact.
    float deepest = -10.0f;
    for (float depth : depths) deepest = std::max(deepest, depth);
    return deepest;
}

bool ZVPhysicsModel::ClampForcedPosition(GE3DPoint& position, ZVComplexUnit& u)
{
    ZVMap* map = Map();
    float t = 0.0f;
    GE3DPoint ground = position;
    ground.SetZ(0.0f);
    if (map != nullptr) map->SnapPointToTerrain(ground);
    t = ground.GetZ();
    const ZVUnitClass* c = u.GetClass();
    if (map != nullptr && c != nullptr) {
        const int32_t tx = ZVComplexUnit::TileOf(position.GetX()), ty = ZVComplexUnit::TileOf(position.GetY());
        const RTSTile* tile = tx >= 0 && ty >= 0 ? map->GetTileAt((unsigned long)tx, (unsigned long)ty) : nullptr;
        // Tested before the height is clamped, because a non-amphibious living unit in deep water
        // is recognised by a height of 0 or less. A class with a negative submerge height is
        // exempt. Tiles are looked up only for non-negative coordinates, since the lookup takes
        // unsigned values.
        if (tile != nullptr && tile->GetTerrainKind() == krtsKindDeepWater && c->mAmphibious == 0 &&
            u.mHitPoints > 0 && position.GetZ() <= 0.0f && c->mSubmergeHeight >= 0.0f)
            TakeDamage(u, nullptr, 100000);  // drowned
    }
    // False means the height was changed, at the ground or at the ceiling of 5. Only the ground
    // case raises the touch count, which later decides when a body may settle.
    if (position.GetZ() < t) {
        position.SetZ(t);
        ++u.mClampToTerrainCount;
        return false;
    }
    if (position.GetZ() > 5.0f) {
        position.SetZ(5.0f);
        return false;
    }
    return true;
}

void ZVPhysicsModel::PlaceOnGround(GETransformation& t, ZVComplexUnit& u)
{
    const float yaw = u.mOrientation.GetYaw();
    GE3DPoint p = t.GetPosition();
    ZVMap* map = Map();
    if (map != nullptr) map->SnapPointToTerrain(p);
    // The transformation first gets the yaw alone, so that the terrain queries sample along the
    // unit's heading without an old tilt. The map's roll query supplies the unit's pitch and its
    // pitch query the roll; keep that crossing when editing.
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    const ZVUnitClass* c = u.GetClass();
    const bool dead = u.mHitPoints <= 0;
    if (map != nullptr) {
        // A corpse lies along the slope whatever its class says, while a living unit tilts only on
        // the axes its class follows.
        if (dead || (c != nullptr && c->mFollowsTerrainPitch != 0)) pitch = map->GetTerrainRollAt(t, dead ? 0.5f : 0.65f);
        if (dead || (c != nullptr && c->mFollowsTerrainRoll != 0)) roll = map->GetTerrainPitchAt(t, 0.65f);
    }
    t.SetOrientationYPR(yaw, pitch, roll);
    u.SetTransformation(t, true);
    // The stored orientation carries the roll with the opposite sign to the transformation's.
    // SettleBody builds its goal in the same way, so both end in the same pose.
    u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    u.mForcePositionVelocity = GEVector(0.0f, 0.0f, 0.0f);
    u.mForceRotationVelocity = GEVector(0.0f, 0.0f, 0.0f);
}

void ZVPhysicsModel::ApplyForces(ZVComplexUnit& u)
{
    ZVMap* map = Map();
    GETransformation t = u.mLocation;
    GEVector v = u.mForcePositionVelocity, w = u.mForceRotationVelocity;
    GEVector linear(0.0f, 0.0f, 0.0f), angular(0.0f, 0.0f, 0.0f);

    // The context shows the forces the state before this step: height, ground height, touches so
    // far and tilt. Ground height is taken here once and also serves the settle and contact tests
    // below.
    ZVPForceContext context;
    context.mZ = t.GetZ();
    context.mClassHeight = u.GetClass() != nullptr ? u.GetClass()->mSubmergeHeight : 0.0f;
    GE3DPoint ground = t.GetPosition();
    ground.SetZ(0.0f);
    if (map != nullptr) map->SnapPointToTerrain(ground);
    context.mTerrainHeight = ground.GetZ();
    context.mTerrainCollisionCount = u.mClampToTerrainCount;
    context.mPitch = u.mOrientation.GetPitch();
    context.mRoll = u.mOrientation.GetRoll();
    u.mForceObjects.Apply(uint32_t(Clock().mStepMilliseconds), context, v, w, linear, angular);
    // If no force remains after this call, there is nothing to integrate: the unit is put on the
    // ground and its forced velocities are zeroed.
    if (u.mForceObjects.IsEmpty()) {
        PlaceOnGround(t, u);
        return;
    }

    // The integration step is half the simulation step in seconds: 50 ms gives 0.025.
    const float h = Clock().mStepMilliseconds * 0.0005f;
    const bool alive = u.mHitPoints > 0;
    // A body may settle after more than 10 ground touches, a living unit practically only by
    // coming to rest, as its limit is 10000.
    bool settle = u.mClampToTerrainCount > (alive ? 10000u : 10u);
    if (!settle) {
        const float v2 = v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ();
        const float w2 = w.GetX() * w.GetX() + w.GetY() * w.GetY() + w.GetZ() * w.GetZ();
        // Still means either small speeds overall (squared at most 0.009, about 0.095) or almost
        // none sideways and in spin. The second test leaves out the vertical speed, so a unit that
        // only bobs at the ground can settle too; the height must also be within 0.1 of the
        // ground.
        const bool still = (v2 <= 0.009f && w2 <= 0.009f) ||
                           (std::fabs(v.GetX()) <= 0.001f && std::fabs(v.GetY()) <= 0.001f &&
                            std::fabs(w.GetX()) <= 0.001f && std::fabs(w.GetY()) <= 0.001f &&
                            std::fabs(w.GetZ()) <= 0.001f);
        if (still && std::fabs(t.GetZ() - context.mTerrainHeight) <= 0.1f) settle = true;
    }
    if (!settle) {
        // One step of the forced motion. A falling body that reaches the
        // ground searches the step at which it touches it without sinking
        // in deeper than 0.15.
        const ForcedState start{t.GetPosition(), u.mForceRotation, v, w};
        float step = h;
        ForcedState s = IntegrateForces(start, linear, angular, step);
        if (!alive) {
            const float reach = CollisionRadius(u) + 0.1f;
            float previous = 10.0f;
            // Each trial integrates again from the same start with a new step, so trials do not
            // add up. From 0.025, a first depth of 0.4 halves the step to 0.0125; if the depth has
            // not shrunk after that, the step grows by half. The search ends when the body is not
            // falling, is clear of the ground, is shallow enough or reaches the smallest step, and
            // after 19 trials at the latest.
            for (int trial = 1; trial < 20; ++trial) {
                if (!(s.mPosition.GetZ() < start.mPosition.GetZ())) break;
                GE3DPoint under = s.mPosition;
                under.SetZ(0.0f);
                if (map != nullptr) map->SnapPointToTerrain(under);
                if (s.mPosition.GetZ() - under.GetZ() > reach) break;
                const std::vector<float> contacts = FindTerrainContacts(u, s.mPosition, s.mRotation);
                const float depth = GetDeepestContact(contacts);
                if (contacts.empty() || depth <= 0.15f || step <= 0.00001f) break;
                step = std::max(step * (depth < previous ? 0.5f : 1.5f), 0.00001f);
                previous = depth;
                s = IntegrateForces(start, linear, angular, step);
            }
        }
        v = s.mVelocity;
        w = s.mSpin;
        GE3DPoint p = s.mPosition;
        const GEQuaternion q = s.mRotation;
        // Receives the displacement made with the step finally chosen, not with h, because the way
        // back to a map edge is computed along it.
        KeepOnGround(u, GEVector(step * v.GetX(), step * v.GetY(), step * v.GetZ()), p, 0.0f);
        const uint32_t touchedBefore = u.mClampToTerrainCount;
        // ClampForcedPosition also returns false at the ceiling, so the height is compared with
        // the ground to tell a landing from that.
        const bool contact = !ClampForcedPosition(p, u) && p.GetZ() <= context.mTerrainHeight;
        if (touchedBefore == 0 && u.mClampToTerrainCount != 0) {
            // The first touch of the ground: the impact's effects (in
            // water its splash).
            const int32_t tx = ZVComplexUnit::TileOf(p.GetX()), ty = ZVComplexUnit::TileOf(p.GetY());
            const RTSTile* tile =
                map != nullptr && tx >= 0 && ty >= 0 ? map->GetTileAt((unsigned long)tx, (unsigned long)ty) : nullptr;
            const uint32_t kind = tile != nullptr ? tile->GetTerrainKind() : 0;
            u.CreateEvent(kind == krtsKindDeepWater || kind == krtsKindShallowWater ? 5 : 4, 0, nullptr, false, false);
        }
        if (alive) {
            // A landed unit loses its downward speed but keeps the sideways part, so it can slide
            // on until it is still.
            if (contact && v.GetZ() < 0.0f) v = GEVector(v.GetX(), v.GetY(), 0.0f);
            u.mForcePositionVelocity = v;
            u.mForceRotationVelocity = w;
        }
        u.mForceRotation = q;
        GEOrientation turned(q);
        GETransformation moved = t;
        // A living unit takes only the roll from the forced rotation and keeps its own yaw and
        // pitch; a body takes the whole tumbling orientation.
        if (alive) turned = GEOrientation(u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), turned.GetRoll());
        moved.SetOrientationYPR(turned.GetYaw(), turned.GetPitch(), turned.GetRoll());
        moved.SetPosition(p);
        u.SetTransformation(moved, true);
        u.SetOrientation(turned, false);
        return;
    }
    // A body eases into its resting pose over several steps. Until SettleBody reports that it is
    // done the forces stay, so ApplyForces is called again in the next step.
    if (!alive && !SettleBody(u)) return;
    t = u.mLocation;
    PlaceOnGround(t, u);
    ClearForces(u);
}

bool ZVPhysicsModel::SettleBody(ZVComplexUnit& u)
{
    ZVMap* map = Map();
    GETransformation target = u.mLocation;
    GE3DPoint p = target.GetPosition();
    if (map != nullptr) map->SnapPointToTerrain(p);
    const float yaw = u.mOrientation.GetYaw();
    target.SetOrientationYPR(yaw, 0.0f, 0.0f);
    target.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    if (map != nullptr) {
        pitch = map->GetTerrainRollAt(target, 0.5f);
        roll = map->GetTerrainPitchAt(target, 0.65f);
    }
    const GEQuaternion want(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)));
    const GEQuaternion have(u.mOrientation);
    const GE3DPoint at = u.mLocation.GetPosition();
    const float dx = p.GetX() - at.GetX(), dy = p.GetY() - at.GetY(), dz = p.GetZ() - at.GetZ();
    const bool move = dx * dx + dy * dy + dz * dz > 0.01f;
    const float qx = want.GetX() - have.GetX(), qy = want.GetY() - have.GetY(), qz = want.GetZ() - have.GetZ(),
                qw = want.GetW() - have.GetW();
    const bool turn = qx * qx + qy * qy + qz * qz + qw * qw > 0.1f * 0.1f;
    // Each call covers a fifth of what is left. A body 1.0 above the ground has 0.8 left after one
    // call and about 0.086 after eleven; the next call finds the gap below 0.1 and returns true,
    // provided the turn has finished as well. The caller then places it exactly.
    GE3DPoint next = move ? GE3DPoint(at.GetX() + 0.2f * dx, at.GetY() + 0.2f * dy, at.GetZ() + 0.2f * dz) : at;
    GEQuaternion q = have;
    if (turn) have.Slerp(want, 0.2f, q);
    GETransformation t = u.mLocation;
    const GEOrientation o(q);
    t.SetOrientationYPR(o.GetYaw(), o.GetPitch(), o.GetRoll());
    t.SetPosition(next);
    u.SetTransformation(t, true);
    u.SetOrientation(o, true);
    u.mForcePositionVelocity = GEVector(0.0f, 0.0f, 0.0f);
    u.mForceRotationVelocity = GEVector(0.0f, 0.0f, 0.0f);
    return !move && !turn;
}

bool ZVPhysicsModel::KeepOnGround(ZVComplexUnit&, const GEVector& direction, GE3DPoint& point, float)
{
    if (direction.GetX() == 0.0f && direction.GetY() == 0.0f && direction.GetZ() == 0.0f) return true;
    ZVMap* map = Map();
    if (map == nullptr) return true;
    // Tiles are centred on whole coordinates, so the map runs from -0.5 to its width less 0.5, and
    // the width bounds both axes. At width 100, a point at x = 100.5 after a move of (2, 1) is 1
    // beyond the edge: t is 0.5, x becomes 99.499 and y goes back by 0.5.
    const float low = -0.5f, high = float(map->GetWidth()) - 0.5f;
    bool inside = true;
    float x = point.GetX(), y = point.GetY();
    // A point on or beyond a boundary goes back along the move to it, and a
    // little further inside.
    if (x <= low || x >= high) {
        const float edge = x <= low ? low : high;
        const float t = direction.GetX() != 0.0f ? (x - edge) / direction.GetX() : 0.0f;
        x = edge + (x <= low ? 0.001f : -0.001f);
        y -= t * direction.GetY();
        inside = false;
    }
    if (y <= low || y >= high) {
        const float edge = y <= low ? low : high;
        const float t = direction.GetY() != 0.0f ? (y - edge) / direction.GetY() : 0.0f;
        y = edge + (y <= low ? 0.001f : -0.001f);
        // Going back along the move for y could carry x over its own edge again, so x is clamped
        // here. Both coordinates end 0.001 inside, because a point exactly on the edge counts as
        // outside.
        x = std::clamp(x - t * direction.GetX(), low + 0.001f, high - 0.001f);
        inside = false;
    }
    point.SetXYZ(x, y, point.GetZ());
    return inside;
}

// ---- collisions ----

void ZVPhysicsModel::CheckCollisions(ZVComplexUnit& a)
{
    // Leaves early only if the resolution count is 0 as well; a leftover count must still be
    // cleared or carried on below.
    if ((a.mWordAG == 0 || a.mContacts.empty()) && a.mCollisionResolutionCount == 0.0f) return;
    if (a.mWordAG == 0) {
        a.mCollisionResolutionCount = 0.0f;
        return;
    }
    if (a.mVelocity != 0.0f || a.mAngularVelocity.GetYaw() != 0.0f || GetForceObjectCount(a) != 0) {
        ResolveCollisions(a);
        TurnAfterCollision(a);
        return;
    }
    // A standing unit takes part once another unit has pushed it. The threshold equals the tiny
    // push that the resolving methods write as a nudge, so the nudge alone is enough to wake its
    // check.
    if (BaseMaxVelocity(a) > 0.0f &&
        (std::fabs(a.mCollisionPush[0]) >= 0.001f || std::fabs(a.mCollisionPush[1]) >= 0.001f)) {
        ResolveCollisions(a);
        TurnAfterCollision(a);
        return;
    }
    // A standing attacker also resolves its contacts, so that units crowded around a target spread
    // out.
    if (const ZVUnitGoal* front = a.GetFrontGoal(0); front != nullptr && front->IsAttack()) {
        ResolveCollisions(a);
        TurnAfterCollision(a);
        return;
    }
    a.mCollisionResolutionCount = 0.0f;
    if (a.GetStateCode() == int32_t(kzvStateIdle) && a.mAnimation == 13 && a.mAnimationRecordKind == 13)
        a.SetAnimation(7, -1, a.mAnimationLoop, false);
}

void ZVPhysicsModel::ResolveCollisions(ZVComplexUnit& a)
{
    // The list may change while pairs are resolved: walk a held copy.
    std::vector<ZVComplexUnit*> contacts(a.mContacts.begin(), a.mContacts.end());
    // Resolving can stop goals and run state handlers, so every contact is kept referenced until
    // the walk is over. The early break leaves only the loop, so the releases below still run for
    // all of them.
    for (ZVComplexUnit* b : contacts) b->Reference();
    for (ZVComplexUnit* b : contacts) {
        if (b->mHitPoints <= 0) continue;
        bool collides = true;
        const ZVUnitClass* bc = b->GetClass();
        // A citizen who gathers, builds or repairs does not block others, except another citizen
        // with the same kind of goal on the same target. A unit with the trample flag skips this
        // exemption.
        if (b->mIsCitizen != 0 && a.mTrampleFlag == 0) {
            const ZVUnitGoal* bg = b->GetFrontGoal(0);
            if (bg != nullptr && (bg->GetType() == kzvGoalGather || bg->GetType() == kzvGoalBuildRepair))
                collides = a.mIsCitizen != 0 && SameTypeSameTarget(a.GetFrontGoal(0), bg);
        } else if (bc != nullptr && bc->mKind == 25) {
            collides = b->GetStateCode() == 15001;
        }
        if (!collides) continue;
        bool stop;
        // Two large bodies, the other able to move, are compared by direction and length; all
        // other pairs are treated as circles. Only the moving variant can return true, after the
        // unit has dropped its goals, and then the remaining contacts no longer matter.
        if (CollisionRadius(a) >= 10.0f && CollisionRadius(*b) >= 10.0f && b->GetMaxVelocity() != 0.0f)
            stop = ResolveMovingCollision(a, *b);
        else
            stop = ResolveCollision(a, *b);
        if (stop) break;
    }
    for (ZVComplexUnit* b : contacts) b->ReleaseReference();
}

bool ZVPhysicsModel::ResolveCollision(ZVComplexUnit& a, ZVComplexUnit& b)
{
    ZVCollisionBody ba{a.mLocation.GetX(), a.mLocation.GetY(), CollisionRadius(a), BaseMaxVelocity(a) != 0.0f};
    ZVCollisionBody bb{b.mLocation.GetX(), b.mLocation.GetY(), CollisionRadius(b), BaseMaxVelocity(b) != 0.0f};
    float rA, rB;
    ZVCollisionEffectiveRadii(ba, bb, rA, rB);
    float px, py;
    if (!ZVCollisionOverlapPush(ba, bb, px, py)) return false;

    if (a.mWaypoints.size() == 1) {
        const GE3DPoint& w = a.mWaypoints.front().mPoint;
        const float dx = b.mLocation.GetX() - w.GetX(), dy = b.mLocation.GetY() - w.GetY();
        const float reach = 0.5f * rB;
        // The other unit stands within half its radius of the last waypoint, so the place is
        // taken: the unit stops there and marks its destination as occupied instead of pushing on.
        if (dx * dx + dy * dy < reach * reach) {
            a.SetVelocity(0.0f);
            a.mCollisionState = kzvCollisionDestinationOccupied;
        }
    }

    bool steer = false;
    const bool bCanMove = b.GetMaxVelocity() > 0.0f;
    // A unit shoves only those no larger than itself that can move. Each unit resolves its own
    // contacts, so two of equal size push one another.
    if (rB <= rA && bCanMove) {
        if (a.GetStateCode() != int32_t(kzvStateIdle)) {
            const ZVUnitGoal* bGoal = b.GetCurrentGoal();
            const ZVUnitGoal* aGoal = a.GetCurrentGoal();
            // Flag 20 passes between the two units, in either direction, only to one whose current
            // goal was not commanded, so a player's order is not affected.
            if (a.mFlags.Test(20) && bGoal != nullptr && !bGoal->IsCommanded())
                b.mFlags.Set(20);
            else if (b.mFlags.Test(20) && aGoal != nullptr && !aGoal->IsCommanded())
                a.mFlags.Set(20);
        }
        const ZVUnitGoal* af = a.GetFrontGoal(0);
        const ZVUnitGoal* bf = b.GetFrontGoal(0);
        if (rA == rB && a.GetClass() != nullptr && a.GetClass()->mCollisionSteering != 0 &&
            (a.GetOwner() == b.GetOwner() || !IsHostile(a, b)) && a.mVelocity > 0.0f && gReloadCounter != nullptr && gReloadCounter(b) > 0 &&
            af != nullptr && bf != nullptr && af->IsAttack() && bf->IsAttack()) {
            GE3DPoint target;
            af->GetTargetPoint(target);
            const float dx = target.GetX() - a.mLocation.GetX(), dy = target.GetY() - a.mLocation.GetY();
            steer = dx * dx + dy * dy < rA + rA + 4.0f;
        }
        // The unit being attacked gets a quarter of the push, so attackers do not drive their own
        // target away.
        if (af != nullptr && af->GetType() == kzvGoalAttackUnit && af->GetWorkTarget() == &b) {
            px *= 0.25f;
            py *= 0.25f;
        }
        b.mCollisionPush[0] += px;
        b.mCollisionPush[1] += py;
    } else if (std::fabs(b.mCollisionPush[0]) < 0.001f && std::fabs(b.mCollisionPush[1]) < 0.001f) {
        // A larger or immovable neighbour is not shoved, only given a nudge at the threshold that
        // CheckCollisions tests, so a movable one resolves the contact in its own step. An
        // existing push is left alone.
        b.mCollisionPush[0] = 0.001f;
        b.mCollisionPush[1] = 0.001f;
    }

    if (steer) {
        const float nx = b.mLocation.GetX() - a.mLocation.GetX(), ny = b.mLocation.GetY() - a.mLocation.GetY();
        const GEVector f = Normalised(Forward(a));
        const float s = nx * f.GetX() * a.mVelocity + ny * f.GetY() * a.mVelocity;
        // Only a neighbour ahead counts. The push cancels the unit's forward motion and then takes
        // off the part of it that points at the neighbour. With velocity (0, 1) and a neighbour at
        // (1, 1), s is 1 and the push changes by (0, -1) and then (-0.5, -0.5).
        if (s > 0.0f) {
            const float yaw = UMArcTan2(-a.mLocation.GetElement(1, 0), a.mLocation.GetElement(0, 0));
            GETransformation turn;
            turn.SetOrientationYPR(yaw, 0.0f, 0.0f);
            GEVector wv;
            turn.Apply(GEVector(0.0f, a.mVelocity, 0.0f), wv);
            a.mCollisionPush[0] -= wv.GetX();
            a.mCollisionPush[1] -= wv.GetY();
            const float n2 = nx * nx + ny * ny;
            if (n2 > 0.0f) {
                a.mCollisionPush[0] -= s / n2 * nx;
                a.mCollisionPush[1] -= s / n2 * ny;
            }
        }
    }
    // A standing neighbour that is larger or cannot move will not give way, so this unit takes the
    // doubled push backwards itself.
    if (b.mVelocity == 0.0f && (rB > rA || !bCanMove)) {
        a.mCollisionPush[0] -= 2.0f * px;
        a.mCollisionPush[1] -= 2.0f * py;
    }
    // Trample damage needs the area effects' trample records; the contact
    // itself deals none.
    return false;
}

bool ZVPhysicsModel::ResolveMovingCollision(ZVComplexUnit& a, ZVComplexUnit& b)
{
    ZVCollisionBody ba{a.mLocation.GetX(), a.mLocation.GetY(), CollisionRadius(a), BaseMaxVelocity(a) != 0.0f};
    ZVCollisionBody bb{b.mLocation.GetX(), b.mLocation.GetY(), CollisionRadius(b), BaseMaxVelocity(b) != 0.0f};
    float rA, rB;
    ZVCollisionEffectiveRadii(ba, bb, rA, rB);
    GEVector fA = Normalised(Forward(a)), fB = Normalised(Forward(b));
    float theta = std::fabs(UMArcCos(fA.GetX() * fB.GetX() + fA.GetY() * fB.GetY() + fA.GetZ() * fB.GetZ()));
    // Folds the angle between the two axes into 0 to a quarter turn, so facing and following both
    // count as parallel.
    for (int i = 0; i < 8 && theta > kPi; ++i) theta -= kPi;
    if (theta > kHalfPi) theta = kPi - theta;
    // The directions are scaled by the radii, so a crossing parameter of 1 lies one radius ahead
    // of the centre and -1 one radius behind.
    fA = GEVector(fA.GetX() * rA, fA.GetY() * rA, fA.GetZ() * rA);
    fB = GEVector(fB.GetX() * rB, fB.GetY() * rB, fB.GetZ() * rB);
    const float ax = a.mLocation.GetX(), ay = a.mLocation.GetY(), bx = b.mLocation.GetX(), by = b.mLocation.GetY();

    float tA = 0.0f, tB = 0.0f;
    const bool cross = Intersect2D(ax, ay, fA.GetX(), fA.GetY(), bx, by, fB.GetX(), fB.GetY(), tA, tB);
    float sA = 0.0f, sB = 0.0f;
    const bool side = Intersect2D(ax, ay, fA.GetX(), fA.GetY(), bx, by, fB.GetY(), -fB.GetX(), sA, sB);
    // Head-on means that the other unit's centre lies ahead within half the sum of the radii, the
    // sideways offset is at most 0.5 and the axes differ by at most 5 degrees. Nearly parallel
    // axes cross far away or not at all, which is why this case needs its own test and a fixed tA.
    const bool headOn = side && std::fabs(sB) * rB <= 0.5f && sA > 0.0f && sA * rA <= (rA + rB) * 0.5f &&
                        theta <= 0.0872665f;
    if (headOn) tA = 0.5f;
    float gA = 1.0f, gB = 1.0f;
    if (cross) {
        // A crossing just ahead of the centre is treated as already passed: 0.1 becomes -0.1 and
        // the unit is pushed forwards out of the way. At 0.6 it is pushed back. The signs go into
        // gA and gB first, after which only the distances are needed.
        if (tA > 0.0f && tA < 0.25f) tA = -tA;
        if (tB > 0.0f && tB < 0.25f) tB = -tB;
        gA = tA > 0.0f ? -1.0f : 1.0f;
        gB = tB > 0.0f ? -1.0f : 1.0f;
        tA = std::fabs(tA);
        tB = std::fabs(tB);
    }
    if (!headOn && !(cross && tA < 0.75f && tB < 0.75f)) return false;

    if (rB <= rA && !headOn && b.GetMaxVelocity() > 0.0f) {
        if (a.mVelocity > 0.0f && b.mVelocity > 0.0f && rA == rB) {
            float lA = 0.0f, lB = 0.0f;
            GetRemainingPathLength(a, lA);
            GetRemainingPathLength(b, lB);
            // Of two equal moving units, the one with the longer way left slows to a quarter. On a
            // tie the higher ID yields: of 5 and 9 it is 9. Each unit makes this check for itself,
            // so the ID keeps both from slowing and stays the same on every machine.
            if (lA > lB || (lA == lB && b.GetID() < a.GetID())) {
                a.SetVelocity(a.mVelocity * 0.25f);
                a.mCollisionResolutionCount = 0.0f;
            }
        }
        const float k = b.GetMaxVelocity() * (1.25f - tA) * gB;
        b.mCollisionPush[0] += k * fB.GetX();
        b.mCollisionPush[1] += k * fB.GetY();
        return false;
    }

    bool gaveUp = false;
    float k = 0.75f;
    if (a.mVelocity > 0.0f && headOn) {
        if (a.mCollisionState == kzvCollisionBlocked) {
            a.SetBlockingUnit(nullptr);
            a.mCollisionResolutionCount = 0.0f;
            a.SetVelocity(0.0f);
            a.mCurrentPhysicsAction = kzvPhysicsNone;
            const ZVUnitGoal* front = a.GetFrontGoal(0);
            // Read before StopAllGoals, which ends the goal it looks at. It decides which state
            // follows: 4006 after gathering from a target of kind 3, idle otherwise.
            const bool gathering = front != nullptr && front->GetType() == kzvGoalGather &&
                                   front->GetWorkTarget() != nullptr && front->GetWorkTarget()->GetClass() != nullptr &&
                                   front->GetWorkTarget()->GetClass()->mKind == 3;
            a.StopAllGoals();
            a.mCollisionState = kzvCollisionNone;
            a.SetState(gathering ? 4006 : int32_t(kzvStateIdle));
            UpdateUnitState(a);
            gaveUp = true;
        } else if (a.mCollisionState == kzvCollisionNone && b.mVelocity == 0.0f) {
            // The first head-on meeting with a standing unit only records who is in the way;
            // giving up is left to the blocked state above.
            a.SetBlockingUnit(&b);
        } else {
            // Head-on, tA is 0.5, so at speed 0.5 or below k becomes 0 and the unit stops fully
            // further down while its resolution count grows. At speed 1.5, k is 1 and the speed is
            // merely halved.
            k = std::max(a.mVelocity, tA) - 0.5f;
        }
    }
    const float push = a.GetMaxVelocity() * (k + 0.5f - tA) * gA;
    a.mCollisionPush[0] += push * fA.GetX();
    a.mCollisionPush[1] += push * fA.GetY();
    if (k > 0.0f) {
        a.SetVelocity(a.mVelocity * 0.5f);
    } else {
        a.SetVelocity(0.0f);
        a.mCollisionResolutionCount += Clock().mStepMilliseconds;
    }
    if (std::fabs(b.mCollisionPush[0]) < 0.001f && std::fabs(b.mCollisionPush[1]) < 0.001f) {
        b.mCollisionPush[0] = 0.001f;
        b.mCollisionPush[1] = 0.001f;
    }
    return gaveUp;
}

void ZVPhysicsModel::TurnAfterCollision(ZVComplexUnit& a)
{
    const ZVSimulationClock& clock = Clock();
    float dx = 0.0f, dy = 0.0f, sum = 0.0f;
    bool moved = false, walk = false;
    if (ZVCollisionPushStep(a.mCollisionPush[0], a.mCollisionPush[1], clock.mCollisionPushScale, a.GetMaxVelocity(),
                            clock.mStepSeconds, dx, dy, sum)) {
        const float x = a.mLocation.GetX() + dx, y = a.mLocation.GetY() + dy;
        const int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y);
        const int32_t ox = a.GetTileX(), oy = a.GetTileY();
        bool allowed = ZVUUCanUnitEnterTile(tx, ty, &a);
        // A diagonal tile change needs at least one of the two side tiles free: from (4, 4) to (5,
        // 5), either (5, 4) or (4, 5). Otherwise a push could squeeze the unit between two blocked
        // corners.
        if (allowed && std::abs(tx - ox) == 1 && std::abs(ty - oy) == 1)
            allowed = ZVUUCanUnitEnterTile(tx, oy, &a) || ZVUUCanUnitEnterTile(ox, ty, &a);
        if (allowed) {
            // The count is read before and written back after the position change, so the move
            // itself cannot alter it. On entering a new tile with a count of 0, the saved count
            // plus one step is resumed.
            float c = a.mCollisionResolutionCount;
            if ((tx != ox || ty != oy) && c == 0.0f && a.mSavedCollisionResolutionCount != 0.0f)
                c = a.mSavedCollisionResolutionCount + clock.mStepMilliseconds;
            a.SetPosition2D(x, y, true);
            a.mCollisionResolutionCount = c;
            moved = true;
            if (a.mCurrentPhysicsAction == kzvPhysicsTurnToFacing && CollisionRadius(a) >= 10.0f)
                a.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
            if (a.mCurrentPhysicsAction != kzvPhysicsFollowPath && a.mCurrentPhysicsAction != kzvPhysicsTurnToFacing) {
                // Shifts of 0.03 or less do not start animation 13, so a unit that is barely
                // nudged does not seem to walk.
                if (sum > 0.03f && a.mAnimation == a.mAnimationRecordKind) {
                    const int32_t an = a.mAnimation;
                    if (a.GetStateCode() == int32_t(kzvStateIdle) &&
                        (an == 0 || an == 7 || an == 8 || an == 14 || an == 15)) {
                        a.SetAnimation(13, -1, a.mAnimationLoop, false);
                        walk = true;
                    } else if (an == 13) {
                        walk = true;
                    }
                }
            } else {
                walk = true;
            }
            a.mCollisionResolutionCount += clock.mStepMilliseconds;
            // The push moves the unit only in the plane, so its height is fitted to the terrain at
            // the new place.
            SnapToGround(a, a.mLocation.GetPosition());
        }
    }
    if (!moved || !walk) {
        if (a.GetStateCode() == int32_t(kzvStateIdle) && a.mAnimation == 13 && a.mAnimationRecordKind == 13)
            a.SetAnimation(7, -1, a.mAnimationLoop, false);
    }
    // Pushes last for one step: they are dropped even if the tile was refused, so they cannot
    // build up against an obstacle and release as a jump.
    a.mCollisionPush[0] = a.mCollisionPush[1] = 0.0f;
}

// Like the other motion values: the group's common speed only while the
// group matches its members' speeds.
float ZVPhysicsModel::GetMaximumSpeed(const ZVComplexUnit& unit) const
{
    // Unlike the other motion values, the group's speed must also be positive; with 0 the unit
    // falls back to its own stats and is not frozen by its group.
    if (ZVComplexUnit::CommonSpeeds common; unit.GetCommonSpeeds(common) && common.mMaxVelocity > 0.0f)
        return common.mMaxVelocity;
    if (unit.GetStats() != nullptr) return unit.GetStats()->mMaxVelocity;
    return unit.GetClass() != nullptr ? unit.GetClass()->mMaxVelocity : 0.0f;
}
