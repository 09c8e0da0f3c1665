/*
 * Moves a swimming animal through one simulation step, either along its path or to a stop.
 * UpdateFollowPath settles yaw and pitch first, derives the speed from the distance and the turn
 * still to make, moves along the new heading and adds the roll last. Both the speed decision and
 * the speed step ask LeapBoost, which raises their limits for a waypoint above the water.
 * UpdateStopping brakes on a level course instead. Velocity, angular velocity, orientation and
 * location stay in the unit and are the starting values of the next step.
 */
#include "halvenmoor/simulation/ZVPMSeaAnimal.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kSteerAtPoint = 5;
constexpr float kDescentPitchLimit = 0.43633232f; // 25 degrees
constexpr int32_t kStateDescend = 1012;
constexpr int32_t kStateContinueToDescend = 1013;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }

GEVector Forward(const GETransformation& t)
{
    GEVector f;
    t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    return f;
}

} // namespace

// A boost needs a second waypoint behind the front one, so the last point of a path never causes a
// leap. Callers double the result, so even the smallest boost of 1 means twice the acceleration.
// With the waypoint at height 2 and the animal at -1, the speed step gets 3 * 1.15 = 3.45, a
// factor of 6.9.
float ZVPMSeaAnimal::LeapBoost(const ZVComplexUnit& u, bool forDecision)
{
    if (u.mWaypoints.size() < 2) return 0.0f;
    const float wz = u.mWaypoints.front().mPoint.GetZ();
    const float uz = u.mLocation.GetZ();
    if (wz > 0.0f && (forDecision || uz < 0.3f)) return std::max(1.0f, (wz - uz) * 1.15f);
    if (forDecision && wz <= 0.0f && uz > 0.015f) return std::max(1.0f, (uz - 1.15f) * 1.05f);
    return 0.0f;
}

void ZVPMSeaAnimal::UpdateFollowPath(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    GETransformation t = u.mLocation;
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), u.mOrientation.GetRoll());
    t.SetPosition(at);

    GE3DPoint current = at, target;
    float d = 1.0f;
    // Without waypoints the animal aims one unit straight ahead and d stays 1, which also caps its
    // speed at 1 in ComputeForwardSpeed.
    if (u.mWaypoints.empty()) {
        const GEVector f = Forward(t);
        target = GE3DPoint(at.GetX() + f.GetX(), at.GetY() + f.GetY(), at.GetZ() + f.GetZ());
    } else {
        target = u.mWaypoints.front().mPoint;
        const float dx = target.GetX() - at.GetX(), dy = target.GetY() - at.GetY(), dz = target.GetZ() - at.GetZ();
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Within 0.05 the point counts as met: a distance of 0 makes ComputeForwardSpeed return 0,
        // so this step does not move.
        if (d < 0.05f) {
            current = target;
            d = 0.0f;
        }
    }

    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
    SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, false, false);
    PitchTowardsPoint(u, current, target, d, pitchVelocity, pitch);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    u.SetOrientation(GEOrientation(yaw, pitch, 0.0f), true);

    const float v = ComputeForwardSpeed(u, d, turn);
    u.SetVelocity(v);
    GETransformation moved;
    moved.SetOrientationYPR(yaw, pitch, 0.0f);
    const GEVector f = Forward(moved);
    const GE3DPoint p(at.GetX() + f.GetX() * v * dt, at.GetY() + f.GetY() * v * dt, at.GetZ() + f.GetZ() * v * dt);

    const float r = std::max(v, 0.15f * u.GetMaxVelocity());
    // The roll starts from 0 on each call, not from the last roll, and goes only into the
    // transformation; the orientation stored above keeps roll 0. The rate has a floor of 15
    // percent of the maximum velocity, so it does not vanish at a standstill.
    const float roll = StepAngle(0.0f, ComputeBankAngle(u, yawVelocity), r * dt, true);
    moved.SetOrientationYPR(yaw, pitch, roll);
    moved.SetPosition(p);
    u.SetTransformation(moved, true);
    const uint8_t reached = ZVPMLand::HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
}

void ZVPMSeaAnimal::SteerTowardsPoint(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                                      float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity)
{
    if (u.mCurrentPhysicsOrder == kSteerAtPoint) {
        ZVPhysicsModel::SteerTowardsPoint(u, from, to, outDelta, outYawVelocity, outYaw, useFacingOffset,
                                          snapVelocity);
        return;
    }
    // Circling: the turn rate runs to the full rate, falling for order 0,
    // rising otherwise.
    const float dt = Clock().mStepSeconds;
    const float a = GetTurnAcceleration(u);
    const float m = GetMaxAngularVelocity(u);
    float w = u.mAngularVelocity.GetYaw();
    if (u.mCurrentPhysicsOrder == 0)
        w = std::max(w - a * dt, -m);
    else
        w = std::min(w + a * dt, m);
    // Circling ignores both points and reports a turn of 0, so the speed choice sees nothing left
    // to turn. With a = 0.5, m = 1 and a step of 0.1 s, the rate changes by 0.05 a step and runs
    // from rest to the limit in 20 steps.
    outDelta = 0.0f;
    outYawVelocity = w;
    outYaw = ZVPMForwardYaw(u.mLocation) + w * dt;
}

uint32_t ZVPMSeaAnimal::ChooseSpeedChange(ZVComplexUnit& u, float distance, float turnAngle, float& outSlopeFactor,
                                          uint32_t& outFirstDecision)
{
    // The decision uses the wider leap test. At a height of 0.3 or more it can still count on
    // boosted acceleration while ComputeForwardSpeed applies none.
    const float boost = LeapBoost(u, true);
    const float a = GetAcceleration(u) * (boost > 0.0f ? 2.0f * boost : 1.0f);
    return ChooseSpeedChangeWith(u, distance, turnAngle, a, outSlopeFactor, outFirstDecision);
}

float ZVPMSeaAnimal::ComputeForwardSpeed(ZVComplexUnit& u, float d, float turnAngle)
{
    const float dt = Clock().mStepSeconds;
    const float boost = LeapBoost(u, false);
    const float factor = boost > 0.0f ? 2.0f * boost : 1.0f;
    const float m = u.GetMaxVelocity() * factor;
    const float a = GetAcceleration(u) * factor;
    const float now = u.mVelocity;
    float slope = 1.0f;
    uint32_t first = 0;
    float v = 0.0f;
    switch (ChooseSpeedChange(u, d, turnAngle, slope, first)) {
    case kzvHold: v = now; break;
    case kzvAccelerate:
        // The cap takes hold at once: when a boost ends, a speed above the plain limit drops to
        // that limit in a single accelerating step.
        v = std::min(now + a * dt, m);
        if (u.mWaypoints.size() == 1 && d < v) v = d;
        break;
    case kzvDecelerate:
        v = now - a * dt;
        if (v < 0.005f) v = 0.0f;
        break;
    default: v = 0.0f; break;
    }
    // The distance caps the speed per second. At d = 0.4 the speed is at most 0.4, and a step of
    // 0.1 s covers 0.04, so the animal closes in without passing the point.
    if (std::fabs(d) < std::fabs(v)) v = d;
    return v;
}

float ZVPMSeaAnimal::ComputeBankAngle(const ZVComplexUnit& u, float w) const
{
    const float m = GetMaxAngularVelocity(u);
    if (!(m > 0.0f)) return 0.0f;
    // Taking off the dead zone of 0.1 and scaling by 1/0.9 keeps the bank continuous. At 0.55 of
    // the full rate, 0.45 * 1.111 gives half the class's bank; at 0.05 it gives none.
    float k = w / m;
    if (w >= 0.0f)
        k = std::max(k - 0.10000002f, 0.0f);
    else
        k = std::min(k + 0.10000002f, 0.0f);
    const float bank = u.GetClass() != nullptr ? u.GetClass()->mMaxBankAngle : 0.0f;
    return k * 1.1111112f * bank;
}

float ZVPMSeaAnimal::LimitDescentPitch(const ZVComplexUnit& u, float p) const
{
    const int32_t state = u.GetStateCode();
    // In the two descending states a pitch of -0.2 becomes 0.2 and one of -0.6 becomes 0.436; in
    // other states the pitch passes through unchanged.
    if (p < 0.0f && (state == kStateDescend || state == kStateContinueToDescend))
        return std::min(-p, kDescentPitchLimit);
    return p;
}

void ZVPMSeaAnimal::UpdateStopping(ZVComplexUnit& u)
{
    float yawVelocity = 0.0f, yaw = 0.0f;
    DecayYawVelocity(u, yawVelocity, yaw);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    float v = u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds;
    // The inner max keeps the upper bound at 0 or more, since std::clamp needs its bounds in
    // order.
    v = std::clamp(v, 0.0f, std::max(u.GetMaxVelocity(), 0.0f));
    u.SetVelocity(v);
    if (yawVelocity == 0.0f && v == 0.0f) return;
    GETransformation turn;
    turn.SetOrientationYPR(yaw, 0.0f, 0.0f);
    GEVector move;
    turn.Apply(GEVector(0.0f, v * Clock().mStepSeconds, 0.0f), move);
    move = GEVector(move.GetX(), move.GetY(), 0.0f);
    GE3DPoint p(u.mLocation.GetX() + move.GetX(), u.mLocation.GetY() + move.GetY(), u.mLocation.GetZ());
    // This may correct p, so it has to run before p is written to the transformation.
    KeepOnGround(u, move, p, yaw);
    const float pitch = u.mOrientation.GetPitch(), roll = u.mOrientation.GetRoll();
    u.SetOrientation(GEOrientation(yaw, pitch, roll), true);
    GETransformation t;
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
}
