/*
 * Moves ships over the water plane one simulation step at a time and sinks them once they die.
 * Update picks a handler by the unit's current physics action; a moving handler copies the unit's
 * transformation, works out yaw and speed, lets MoveForward shift the copy and writes it back.
 * Rocking and bobbing are then laid over the written pose, and an active pivot turn comes last and
 * replaces it. Yaw, speed and wobble phases live in the unit between steps, and the step length
 * comes from the simulation clock. Two ships that collide are not moved here but get pushes and
 * lower speeds.
 */
#include "halvenmoor/simulation/ZVPMNaval.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kSubmarineKind = 10;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }

float ForwardPitch(const GETransformation& t)
{
    GEVector f;
    t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    return std::acos(std::clamp(-f.GetZ(), -1.0f, 1.0f)) - kHalfPi;
}


// The class's own turn values; a dead submarine turns a quarter as fast.
void BaseTurnValues(const ZVComplexUnit& u, float& a, float& m)
{
    const ZVUnitClass* c = u.GetClass();
    a = c != nullptr ? c->mAngularAcceleration : 0.0f;
    m = c != nullptr ? c->mMaxVelocity : 0.0f;
    if (u.mHitPoints < 1 && c != nullptr && c->mKind == kSubmarineKind) {
        a *= 0.25f;
        m *= 0.25f;
    }
}

// Falls back to the unit's own position, which is also the value GetTargetPoint starts from. An
// attack or heal goal without a work target asks the goal for its point like the other goal types.
// The height is dropped because ships steer in the plane.
GE3DPoint FaceTargetPoint(const ZVComplexUnit& u)
{
    GE3DPoint p = u.mLocation.GetPosition();
    if (const ZVUnitGoal* goal = u.GetCurrentGoal()) {
        const ZVComplexUnit* target = nullptr;
        if (goal->GetType() == kzvGoalAttackUnit || goal->GetType() == kzvGoalHealUnit) target = goal->GetWorkTarget();
        if (target != nullptr)
            p = target->mLocation.GetPosition();
        else
            goal->GetTargetPoint(p);
    }
    p.SetZ(0.0f);
    return p;
}

// Speed after one step of braking, never below 0: at velocity 2, acceleration 4 and a 0.05 s step
// it gives 1.8. Nothing is stored; the caller passes the result to SetVelocity.
float Brake(const ZVComplexUnit& u)
{
    return std::max(u.mVelocity - ZVPhysicsModel::GetAcceleration(u) * Clock().mStepSeconds, 0.0f);
}

} // namespace

// The remainder 0 to 14 is spread evenly over -1 to 1 and scaled to about 54 degrees either way:
// id 0 gives -0.942, id 7 about 0 and id 14 0.942.
float ZVPMNaval::SinkingPitch(uint32_t id) { return (float(id % 15u) * 0.14285715f - 1.0f) * 0.9424779f; }

// Thirteen steps from -90 to 90 degrees: id 6 stays about upright, id 12 rolls to 90 degrees and
// id 13 starts again at -90. The divisor differs from the pitch's, so ids that share a pitch can
// still differ in roll.
float ZVPMNaval::SinkingRoll(uint32_t id) { return (float(id % 13u) * 0.16666667f - 1.0f) * kHalfPi; }

void ZVPMNaval::Update(ZVComplexUnit& u)
{
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath: UpdateFollowPath(u); break;
    case kzvPhysicsFaceTarget: UpdateFaceTarget(u); break;
    // Returns instead of breaking, so a sinking ship skips the collision check below.
    case kzvPhysicsDying: UpdateSinking(u); return;
    case kzvPhysicsIdle: UpdateIdle(u); break;
    case kzvPhysicsStop: UpdateStopping(u); break;
    case kzvPhysicsTurnToFacing: UpdateTurnToFacing(u); break;
    default:
        // With no action to run, a living ship still has its collisions checked; a dead one does
        // not.
        if (u.mHitPoints < 1) return;
        break;
    }
    CheckCollisions(u);
}

// Moves only the copy t, along its forward axis, so the caller must set t's orientation first and
// write t to the unit afterwards. The yaw goes in and out: when KeepOnGround returns false, t is
// turned to the yaw it left behind.
void ZVPMNaval::MoveForward(ZVComplexUnit& u, GETransformation& t, float speed, float& yaw)
{
    const float step = speed * Clock().mStepSeconds;
    GEVector move;
    t.Apply(GEVector(0.0f, step, 0.0f), move);
    GE3DPoint p(t.GetX() + move.GetX(), t.GetY() + move.GetY(), t.GetZ());
    if (!KeepOnGround(u, move, p, yaw)) t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    t.SetPosition(p.GetX(), p.GetY(), KeepsHeight() ? p.GetZ() : t.GetZ());
}

// The order matters: ApplyWobble reads the pose back from the unit, so the pose must be written
// first, and the pivot turn comes last because it overwrites the wobbled pose.
void ZVPMNaval::Finish(ZVComplexUnit& u, GETransformation& t, float yaw)
{
    u.SetTransformation(t, true);
    u.SetOrientation(GEOrientation(yaw, 0.0f, 0.0f), false);
    ApplyWobble(u, u.mOrientation);
    UpdateManeuver(u, 0);
}

void ZVPMNaval::UpdateFollowPath(ZVComplexUnit& u)
{
    if (u.mWaypoints.empty()) return;
    GETransformation t = u.mLocation;
    const GE3DPoint here(t.GetX(), t.GetY(), 0.0f);
    const GE3DPoint& w = u.mWaypoints.front().mPoint;
    float d = std::hypot(w.GetX() - here.GetX(), w.GetY() - here.GetY());
    // Within 0.05 of the waypoint the distance counts as 0, so rounding leaves no tiny remainder
    // to steer for.
    if (d < 0.05f) d = 0.0f;
    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    SteerTowardsPoint(u, here, GE3DPoint(w.GetX(), w.GetY(), 0.0f), turn, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    const float v = ComputeForwardSpeed(u, d, turn);
    // A speed equal to d has been cut to the distance left. With more waypoints to come the stored
    // velocity is then kept: at velocity 3 and d = 0.4, a v of 0.4 moves the ship this step, but
    // the next step still starts from 3.
    if (!(v == d && u.mWaypoints.size() > 1 && u.mVelocity >= v)) u.SetVelocity(v);
    MoveForward(u, t, v, yaw);
    // Judged by the distance measured before this step's move.
    u.mReachedWaypoint = HasReachedWaypoint(u, d) ? 1 : 0;
    Finish(u, t, yaw);
}

void ZVPMNaval::UpdateFaceTarget(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    const GE3DPoint here(t.GetX(), t.GetY(), 0.0f);
    float turn = 0.0f, yawVelocity = 0.0f, yaw = u.mOrientation.GetYaw();
    // A ship with units attached does not steer toward the target; its turning only dies away.
    if (u.mAttachedUnits.empty())
        SteerTowardsPoint(u, here, FaceTargetPoint(u), turn, yawVelocity, yaw, true, false);
    else
        DecayYawVelocity(u, yawVelocity, yaw);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    const float v = Brake(u);
    u.SetVelocity(v);
    MoveForward(u, t, v, yaw);
    Finish(u, t, yaw);
}

void ZVPMNaval::UpdateIdle(ZVComplexUnit& u)
{
    // Only a ship at a complete standstill is levelled here. UpdateStopping does its own wobble
    // and maneuver step, so running both paths would advance the wobble phases twice.
    if (u.mVelocity == 0.0f && u.mAngularVelocity.GetYaw() == 0.0f) {
        LevelOrientation(u, 0);
        ApplyWobble(u, u.mOrientation);
        UpdateManeuver(u, 0);
        return;
    }
    UpdateStopping(u);
}

// Drops pitch and roll but keeps the heading, taken from the transformation, and the position
// including its height.
void ZVPMNaval::LevelOrientation(ZVComplexUnit& u, uint32_t)
{
    GETransformation t = u.mLocation;
    const float yaw = ZVPMForwardYaw(t);
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    u.SetTransformation(t, true);
    u.SetOrientation(GEOrientation(yaw, 0.0f, 0.0f), false);
}

void ZVPMNaval::UpdateStopping(ZVComplexUnit& u)
{
    float yawVelocity = 0.0f, yaw = u.mOrientation.GetYaw();
    DecayYawVelocity(u, yawVelocity, yaw);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    // The maximum is applied as well as the braking, so a ship whose limit has fallen below its
    // speed drops to the limit at once.
    const float v = std::min(Brake(u), u.GetMaxVelocity());
    u.SetVelocity(v);
    if (yawVelocity == 0.0f && v == 0.0f) {
        LevelOrientation(u, 0);
    } else {
        GETransformation t = u.mLocation;
        t.SetOrientationYPR(yaw, 0.0f, 0.0f);
        MoveForward(u, t, v, yaw);
        u.SetTransformation(t, true);
        u.SetOrientation(GEOrientation(yaw, 0.0f, 0.0f), false);
    }
    ApplyWobble(u, u.mOrientation);
    UpdateManeuver(u, 0);
}

void ZVPMNaval::UpdateTurnToFacing(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    const auto* move = goal != nullptr && goal->GetType() == kzvGoalLocation ? dynamic_cast<const ZVUGLocation*>(goal)
                                                                              : nullptr;
    if (move == nullptr) return;
    // The turn is made on the spot, so the ship first brakes to a standstill; the steps after that
    // turn it without calling MoveForward.
    if (u.mVelocity != 0.0f) {
        UpdateStopping(u);
        return;
    }
    GETransformation t = u.mLocation;
    float delta = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    StepYaw(u, ZVPMForwardYaw(t), move->mYaw, delta, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    Finish(u, t, yaw);
}

// Lays rocking and bobbing over the pose already in mLocation; the orientation argument is not
// used. Both phases advance by elapsed milliseconds, so the rhythm does not depend on the step
// length.
void ZVPMNaval::ApplyWobble(ZVComplexUnit& u, const GEOrientation&)
{
    const ZVUnitClass* c = u.GetClass();
    const float rocking = c != nullptr ? c->mRockingAngle : 0.0f;
    const float bobbing = c != nullptr ? c->mBobbingDepth : 0.0f;
    GETransformation t = u.mLocation;
    const float yaw = ZVPMForwardYaw(t);
    const float ms = Clock().mStepMilliseconds;
    const float rollPhase = ZVPMAdvancePhase(u.mWobbleRollPhase, ms * 0.0006544985f);
    if (rollPhase != u.mWobbleRollPhase) u.mWobbleRollPhase = rollPhase;
    // The cosine of (pi/2 - phase) is its sine, so a swings between 0 and 1. Roll therefore peaks
    // at 2.5 times the rocking angle and pitch, below, at half of it: a rocking angle of 0.02
    // gives 0.05 and 0.01.
    const float a = (std::cos(kHalfPi - rollPhase) + 1.0f) * 0.5f;
    const float roll = (a - 0.5f) * rocking * 5.0f;
    const float pitchPhase = ZVPMAdvancePhase(u.mWobblePitchPhase, ms * 0.0015707965f);
    if (pitchPhase != u.mWobblePitchPhase) u.mWobblePitchPhase = pitchPhase;
    const float b = (std::cos(kHalfPi - pitchPhase) + 1.0f) * 0.5f;
    const float pitch = (b - 0.5f) * rocking;
    t.SetOrientationYPR(yaw, pitch, roll);
    // Set outright rather than added, so bobbing cannot build up over the steps. It shares b with
    // the pitch, so the hull lies deepest just when its pitch peaks.
    t.SetZ(-(bobbing * b));
    // Sink reads this as the current roll, so a ship that dies starts to tilt from where the
    // wobble left it.
    u.mAngleB = roll;
    // Bobbing alone never re-evaluates the zones the unit is in.
    const uint8_t zones = u.mUpdateZonesOnMove;
    u.mUpdateZonesOnMove = 0;
    u.SetTransformation(t, true);
    // The flag is put back at once, so later moves treat zones as before.
    u.mUpdateZonesOnMove = zones;
    u.SetOrientation(GEOrientation(yaw, pitch, roll), false);
}

uint32_t ZVPMNaval::ChoosePitchChange(ZVComplexUnit& u, float omega, float delta)
{
    float a = 0.0f, m = 0.0f;
    BaseTurnValues(u, a, m);
    // Without an angular acceleration the pitch cannot speed up: brake.
    if (!(a > 0.0f)) return kzvDecelerate;
    const float dt = Clock().mStepSeconds;
    // n is the number of steps needed to brake to 0, and the sum below is the angle covered
    // meanwhile. With a = 2, dt = 0.05, a step rate of 20 and omega = 0.5, n is 5 and the angle
    // 0.075, so the pitch speeds up only while more than 0.075 remains.
    const float n = Clock().mStepRate * std::fabs(omega) / a;
    return a * dt * dt * (n + 1.0f) * n * 0.5f < std::fabs(delta) ? kzvAccelerate : kzvDecelerate;
}

// Returns the new velocity and angle without storing either. The ChoosePitchChange above yields
// only accelerate or decelerate; the other cases serve a derived class that overrides it.
void ZVPMNaval::StepPitchVelocity(ZVComplexUnit& u, float current, float target, float& outVelocity, float& outAngle)
{
    const float remaining = target - current;
    float a = 0.0f, m = 0.0f;
    BaseTurnValues(u, a, m);
    const float dt = Clock().mStepSeconds;
    float v = u.mAngularVelocity.GetPitch();
    switch (ChoosePitchChange(u, v, remaining)) {
    case kzvHold: break;
    case kzvAccelerate:
        v += remaining >= 0.0f ? a * dt : -a * dt;
        v = std::clamp(v, -m, m);
        if (remaining > 0.0f && v > remaining) v = remaining;
        break;
    case kzvDecelerate: v = ZVPMStepValue(v, 0.0f, a * dt); break;
    default: v = 0.0f; break;
    }
    float step = v * dt;
    // A step that would pass the target is shortened to land exactly on it.
    if (std::fabs(remaining) < std::fabs(step)) {
        v = remaining;
        step = remaining;
    }
    outVelocity = v;
    outAngle = current + step;
}

void ZVPMNaval::StepRollVelocity(ZVComplexUnit& u, float current, float target, float& outVelocity, float& outAngle)
{
    // Wrapped so that the roll goes the short way round.
    const float remaining = ZVPMWrapOnce(target - current);
    const float omega = u.mAngularVelocity.GetRoll();
    const uint32_t d = ChooseRollChange(u, omega, remaining);
    const float a = GetTurnAcceleration(u), m = GetMaxAngularVelocity(u), dt = Clock().mStepSeconds;
    float v = omega;
    if (d == kzvAccelerate) {
        v = std::clamp(v + (remaining >= 0.0f ? a * dt : -a * dt), -m, m);
    } else if (d == kzvDecelerate) {
        v = ZVPMStepValue(v, 0.0f, a * dt);
    } else if (d != kzvHold) {
        v = 0.0f;
    }
    // Near the target the velocity is cut to the angle left, so the roll eases in rather than
    // landing at once: with 0.1 left and dt = 0.05 the step is 0.005.
    if ((d == kzvAccelerate || d == kzvDecelerate) && std::fabs(remaining) < std::fabs(v)) v = remaining;
    outVelocity = v;
    outAngle = current + v * dt;
}

void ZVPMNaval::TurnAfterCollision(ZVComplexUnit& u)
{
    // The ground model's push as a move, then back onto the water plane.
    const float z = u.mLocation.GetZ();
    ZVPhysicsModel::TurnAfterCollision(u);
    if (u.mLocation.GetZ() != z) {
        GETransformation t = u.mLocation;
        t.SetZ(z);
        u.SetTransformation(t, true);
    }
}

// Static and handed the model, so that other kinds of unit can sink with their own virtual pitch
// and roll steps. It lowers, pitches and rolls the unit but leaves x, y and heading alone.
void ZVPMNaval::Sink(ZVPhysicsModel& model, ZVComplexUnit& u)
{
    const uint32_t id = u.GetID();
    float targetPitch = SinkingPitch(id);
    const float targetRoll = SinkingRoll(id);
    const ZVUnitClass* c = u.GetClass();
    // The hull's height stands in for its model box: the hull has gone
    // under once its bottom is that share of it below the water level.
    const float height = std::max(u.mInnerCollisionRadius, c != nullptr ? c->GetRadius() : 0.0f) * u.mModelScale;
    const float share = c != nullptr && c->mKind == kSubmarineKind ? 0.1f : 0.05f;
    // Once under, the hull levels its pitch while the roll target stays. mSunk latches this, so
    // the pitch target cannot flip back. With a height of 10 a ship counts as under below -0.5 and
    // a submarine below -1.
    if (u.mSunk != 0 || u.mLocation.GetZ() < -height * share) {
        targetPitch = 0.0f;
        u.mSunk = 1;
    }
    GETransformation t = u.mLocation;
    const float currentPitch = ForwardPitch(t);
    float pitch = currentPitch, pitchVelocity = u.mAngularVelocity.GetPitch();
    // Within 0.02 radians of the target the angle is left alone, which avoids jitter around it;
    // the roll below does the same.
    if (std::fabs(targetPitch - currentPitch) > 0.02f) model.StepPitchVelocity(u, currentPitch, targetPitch, pitchVelocity, pitch);
    // A stored full turn means no roll; taken literally it would make the unit roll back through a
    // whole circle.
    const float currentRoll = u.mAngleB == 6.2831855f ? 0.0f : u.mAngleB;
    float roll = currentRoll, rollVelocity = 0.0f;
    if (std::fabs(targetRoll - currentRoll) > 0.02f) model.StepRollVelocity(u, currentRoll, targetRoll, rollVelocity, roll);
    u.mAngleB = roll;
    const float yaw = ZVPMForwardYaw(t);
    t.SetOrientationYPR(yaw, pitch, roll);
    // The pitch velocity of the step is not kept: every step starts from
    // the stored one.
    u.mAngularVelocity = GEOrientation(u.mAngularVelocity.GetYaw(), u.mAngularVelocity.GetPitch(), rollVelocity * 0.25f);
    const float speed = c != nullptr ? c->mMaxVelocity : 0.0f;
    // The descent uses the class's speed, not the unit's own, so a ship that died at rest sinks as
    // fast as one under way: at 6 and a 0.05 s step, 0.03 per step.
    t.SetZ(t.GetZ() - speed * Clock().mStepSeconds * 0.1f);
    u.SetTransformation(t, true);
    u.SetOrientation(GEOrientation(yaw, pitch, roll), false);
}

void ZVPMNaval::UpdateManeuver(ZVComplexUnit& u, uint32_t)
{
    if (u.mManeuver.mPresent == 0 || u.mManeuver.mWord != kPivotTurnState) return;
    GEOrientation o = u.mOrientation;
    UpdatePivotTurn(u, o);
}

void ZVPMNaval::UpdatePivotTurn(ZVComplexUnit& u, GEOrientation& o)
{
    ZVManeuverRecord& m = u.mManeuver;
    m.mPresent = 1;
    // The front waypoint takes precedence over the target stored in the record.
    const GE3DPoint target = u.mWaypoints.empty() ? m.mPoints[1] : u.mWaypoints.front().mPoint;
    GETransformation t = u.mLocation;
    GE3DPoint pivot;
    t.Apply(m.mPoints[0], pivot);
    const float yaw = ZVPMForwardYaw(t);
    const float dx = target.GetX() - pivot.GetX(), dy = target.GetY() - pivot.GetY();
    // Yaw 0 points along +y, hence the arguments (-dx, dy). A target right on the pivot has no
    // direction, so the current yaw stands in.
    const float heading = dx == 0.0f && dy == 0.0f ? yaw : UMArcTan2(-dx, dy);
    float delta = 0.0f, w = 0.0f, next = yaw;
    ZVPhysicsModel::SteerTowardsPoint(u, pivot, target, delta, w, next, false, false);
    const auto axis = [](float a, float b) {
        const float d = ZVUUAxisAngleDifference(a, b);
        // Folds opposite headings together: 170 degrees apart counts as 10.
        return std::min(d, 3.1415927f - d);
    };
    // Finished when this step turned the hull at least as far as was left to the target's axis,
    // for example 3 degrees turned with 3 left. A ship still moving goes on turning.
    const bool finished = u.mVelocity == 0.0f && axis(next, yaw) >= axis(yaw, heading);
    // Turned about the pivot: out along the keel to it, round, and back.
    const float along = m.mPoints[0].GetY();
    GEVector out;
    t.Apply(GEVector(0.0f, along, 0.0f), out);
    // The point ahead on the keel stays fixed while the hull swings round it. With along = 4, a
    // ship at (0, 0) with yaw 0 has its centre at (0, 4); a quarter turn to the left puts the ship
    // at (4, 4).
    const GE3DPoint centre(t.GetX() + out.GetX(), t.GetY() + out.GetY(), t.GetZ());
    GETransformation turned;
    turned.SetOrientationYPR(next, 0.0f, 0.0f);
    GEVector back;
    turned.Apply(GEVector(0.0f, -along, 0.0f), back);
    turned.SetPosition(centre.GetX() + back.GetX(), centre.GetY() + back.GetY(), 0.0f);
    u.SetTransformation(turned, true);
    u.SetOrientation(GEOrientation(next, 0.0f, 0.0f), false);
    o = GEOrientation(next, o.GetPitch(), o.GetRoll());
    if (finished) {
        m = ZVManeuverRecord();
        m.mPresent = 1;
    }
}

// Handles one pair, with a as the ship that reacts unless b gives way first. It returns true only
// when a has dropped its goals; pushes and changed speeds alone return false.
bool ZVPMNaval::ResolveMovingCollision(ZVComplexUnit& a, ZVComplexUnit& b)
{
    constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;
    constexpr float kLinedUpAngle = 0.0872664675f; // 5 degrees
    constexpr uint32_t kCoolDownMs = 5000;
    const ZVSimulationClock& clock = ZVGetSimulationClock();
    const float rA = a.mInnerCollisionRadius, rB = b.mInnerCollisionRadius;
    GEVector fA, fB;
    a.mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), fA);
    b.mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), fB);
    const auto unit = [](const GEVector& v) {
        const float l = std::sqrt(v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ());
        return l > 0.0f ? GEVector(v.GetX() / l, v.GetY() / l, v.GetZ() / l) : GEVector(0.0f, 1.0f, 0.0f);
    };
    fA = unit(fA);
    fB = unit(fB);
    const float dot = std::clamp(fA.GetX() * fB.GetX() + fA.GetY() * fB.GetY() + fA.GetZ() * fB.GetZ(), -1.0f, 1.0f);
    float theta = UMArcCos(dot);
    // Parallel and opposite courses count alike: 178 degrees becomes 2.
    if (theta > kHalfPi) theta = kPi - theta;
    const float ax = a.mLocation.GetX(), ay = a.mLocation.GetY(), bx = b.mLocation.GetX(), by = b.mLocation.GetY();
    const float lax = fA.GetX() * rA, lay = fA.GetY() * rA, lbx = fB.GetX() * rB, lby = fB.GetY() * rB;

    float tA = 0.0f, tB = 0.0f, sA = 0.0f, sB = 0.0f;
    const bool cross = ZVPMIntersect2D(ax, ay, lax, lay, bx, by, lbx, lby, tA, tB);
    // Crosses a's keel line with the line through b's position square to b's keel, so sB times rB
    // measures how far to the side of b's centre a's line passes.
    const bool side = ZVPMIntersect2D(ax, ay, lax, lay, bx, by, lby, -lbx, sA, sB);
    const bool linedUp = side && std::fabs(sB) * rB <= 0.75f && (sA > 0.0f || a.mVelocity == 0.0f) &&
                         theta <= kLinedUpAngle;
    if (linedUp) tA = sA > 0.0f ? 0.5f : -0.5f;
    float gA = 1.0f, gB = 1.0f;
    if (cross) {
        // A crossing just ahead of the centre is treated as one behind it, so the ship is pushed
        // forward instead of back: 0.2 becomes -0.2 and the sign factor 1. From 0.25 on it is
        // pushed back.
        if (tA > 0.0f && tA < 0.25f) tA = -tA;
        if (tB > 0.0f && tB < 0.25f) tB = -tB;
        gA = tA > 0.0f ? -1.0f : 1.0f;
        gB = tB > 0.0f ? -1.0f : 1.0f;
        tA = std::fabs(tA);
        tB = std::fabs(tB);
    }
    if (!linedUp && !(cross && tA < 0.75f && tB < 0.75f)) return false;

    const bool bAttacks = b.GetCurrentGoal() != nullptr && b.GetCurrentGoal()->GetType() == kzvGoalAttackUnit;
    // b gives way when it is no larger than a, equal radii included. a is then left untouched, and
    // b stops only if it is pushed back and its crossing lies further out along its keel than a's.
    if (rB <= rA && clock.mNowMs >= b.mCollisionCoolDownEndMs && !bAttacks && !linedUp) {
        const float push = b.GetMaxVelocity() * gB;
        b.mCollisionPush[0] += push * lbx;
        b.mCollisionPush[1] += push * lby;
        if (gB < 0.0f && tB > tA) {
            b.SetVelocity(0.0f);
            b.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
        }
        return false;
    }

    // k sets how strongly a is pushed and whether it keeps some speed. It stays 0.75 unless a runs
    // lined up into a ship in a way that the branch below measures by speed.
    float k = 0.75f;
    if (a.mVelocity > 0.0f && linedUp) {
        if (a.mCollisionState == kzvCollisionBlocked) {
            a.SetBlockingUnit(nullptr);
            a.mCollisionResolutionCount = 0.0f;
            a.SetVelocity(0.0f);
            a.mCurrentPhysicsAction = kzvPhysicsNone;
            const ZVUnitGoal* goal = a.GetCurrentGoal();
            const ZVComplexUnit* work = goal != nullptr ? goal->GetWorkTarget() : nullptr;
            // Worked out before StopAllGoals, because it reads the current goal and its work
            // target.
            const bool wood = goal != nullptr && goal->GetType() == kzvGoalGather && work != nullptr &&
                              work->GetClass() != nullptr && work->GetClass()->mResourceType == 3;
            a.StopAllGoals();
            a.mCollisionState = kzvCollisionNone;
            a.SetState(wood ? 4006 : int32_t(kzvStateIdle));
            UpdateUnitState(a);
            return true;
        }
        if (a.mCollisionState == kzvCollisionNone && b.mVelocity == 0.0f)
            a.SetBlockingUnit(&b);
        else
            k = std::max(a.mVelocity, tA) - 0.5f;
    }
    const bool bothAtRest = a.mVelocity == 0.0f && a.mAngularVelocity.GetYaw() == 0.0f && b.mVelocity == 0.0f &&
                            b.mAngularVelocity.GetYaw() == 0.0f;
    if (bothAtRest) {
        // Assigned, not added, so earlier pushes are replaced by a tiny one. The cool-down then
        // keeps a from being the ship that gives way for 5 seconds when it is passed as b.
        a.mCollisionPush[0] = 0.001f;
        a.mCollisionPush[1] = 0.001f;
        a.mCollisionCoolDownEndMs = clock.mNowMs + kCoolDownMs;
    } else {
        // The nearer the crossing is to a's centre, the stronger the push: with k = 0.75, tA =
        // 0.25 gives a factor of 1 and tA = 0.5 gives 0.75. lax and lay carry the radius, so
        // larger hulls are pushed harder.
        const float push = a.GetMaxVelocity() * (k + 0.5f - tA) * gA;
        a.mCollisionPush[0] += push * lax;
        a.mCollisionPush[1] += push * lay;
        if (gA < 0.0f) {
            a.SetVelocity(0.0f);
            a.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
        }
    }
    // k reaches 0 for a slow ship lined up with another: at velocity 0.3 and tA = 0.5, k is 0. It
    // then stops and its blocked time adds up; otherwise its speed is halved on each call.
    if (k > 0.0f) {
        a.SetVelocity(a.mVelocity * 0.5f);
    } else {
        a.SetVelocity(0.0f);
        a.mCollisionResolutionCount += clock.mStepMilliseconds;
    }
    return false;
}
