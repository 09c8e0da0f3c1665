/*
 * Moves a helicopter through one simulation step according to its current physics action. Update
 * picks the handler; the handlers for flying, facing, stopping and turning work out yaw, pitch and
 * speed, change a copy of the pose and write it back. Rocking comes last because it starts from
 * the written pose. Two orientations are kept apart: mOrientation steers, while
 * mAppearanceOrientation holds the body's pitch and roll and is stepped towards its goal.
 */
#include "halvenmoor/simulation/ZVPMHelicopter.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kWobbleRate = 0.00074799825f; // per millisecond: one rock in 8,400 ms
constexpr float kFallClock = 0.30769232f;
constexpr uint8_t kGoalLoad = 7, kGoalUnload = 8;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }
ZVMap* Map() { return ZVGetUnitServices().mMap; }

float FlightHeight(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mCruiseHeight : 0.0f; }
float TiltRate(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mBodyTiltRate : 0.0f; }

// The class's travel height over the line from the helicopter to a point.
float TravelHeight(const ZVComplexUnit& u, float x, float y, bool includeUnits)
{
    return u.GetClass() != nullptr ? u.GetClass()->GetTravelHeight(&u, x, y, 0.0f, includeUnits) : 0.0f;
}

float Distance3D(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY(), dz = b.GetZ() - a.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SetRotation(GETransformation& t, float yaw, float pitch, float roll)
{
    // The position is saved and written back, so a change of angles cannot move the unit.
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(at);
}

bool IsLandingGoal(const ZVUnitGoal* goal)
{
    return goal != nullptr && (goal->GetType() == kGoalLoad || goal->GetType() == kGoalUnload);
}

} // namespace

void ZVPMHelicopter::SetUnitTransformation(ZVComplexUnit& u, const GETransformation& t) { u.SetTransformation(t, true); }

void ZVPMHelicopter::Update(ZVComplexUnit& u)
{
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath: UpdateFollowPath(u); break;
    case kzvPhysicsFaceTarget: UpdateFaceTarget(u); break;
    // A dying helicopter returns before the collision check, as does one in an unlisted action
    // without hit points.
    case kzvPhysicsDying: UpdateDying(u); return;
    case kzvPhysicsIdle: UpdateIdle(u); break;
    case kzvPhysicsStop: UpdateStopping(u); break;
    case kzvPhysicsTurnToFacing: UpdateTurnToFacing(u); break;
    default:
        if (u.mHitPoints < 1) return;
        break;
    }
    CheckCollisions(u);
}

// Scales the steering pitch by the share of top speed: at half speed a pitch of 0.2 tilts the body
// by 0.1. A top speed that is not above zero gives a level body, which also avoids dividing by
// zero.
float ZVPMHelicopter::ComputeForwardTilt(const ZVComplexUnit& u, float pitch) const
{
    const ZVUnitClass* c = u.GetClass();
    const float m = u.GetMaxVelocity();
    if (c == nullptr || c->mFollowsTerrainPitch == 0 || !(m > 0.0f)) return 0.0f;
    return u.mVelocity / m * pitch;
}

float ZVPMHelicopter::ComputeBankAngle(const ZVComplexUnit& u, float w) const
{
    const ZVUnitClass* c = u.GetClass();
    const float m = GetMaxAngularVelocity(u);
    if (c == nullptr || c->mFollowsTerrainRoll == 0 || !(m > 0.0f)) return 0.0f;
    // The first tenth of the turn rate causes no bank and the rest is stretched back to the full
    // range: a share of 0.55 becomes 0.45 * 1.1111112 = 0.5 of the maximum bank, 1.0 stays 1.0 and
    // 0.05 becomes 0. Left and right turns are treated alike.
    float r = w / m;
    if (r >= 0.0f)
        r = std::max(r - 0.10000002f, 0.0f);
    else
        r = std::min(r + 0.10000002f, 0.0f);
    return r * 1.1111112f * c->mMaxBankAngle;
}

// Shifts only the position of t, by speed times the step along the local Y axis after yaw and
// pitch; the rotation t already carries plays no part.
void ZVPMHelicopter::MoveForward(GETransformation& t, float yaw, float pitch, float speed)
{
    GETransformation turn;
    turn.SetOrientationYPR(yaw, pitch, 0.0f);
    GEVector move;
    turn.Apply(GEVector(0.0f, speed * Clock().mStepSeconds, 0.0f), move);
    t.SetPosition(t.GetX() + move.GetX(), t.GetY() + move.GetY(), t.GetZ() + move.GetZ());
}

// Shared end of the flying, facing and turning steps. Body pitch and roll are stepped towards tilt
// and bank, so the body lags behind the steering. The pose must be written before ApplyWobble,
// which reads it back from mLocation.
void ZVPMHelicopter::ApplyBodyAttitude(ZVComplexUnit& u, GETransformation& t, float yaw, float pitch, float yawVelocity)
{
    const float step = TiltRate(u) * 0.5f * Clock().mStepSeconds;
    float bodyPitch = u.mAppearanceOrientation.GetPitch();
    float bodyRoll = u.mAppearanceOrientation.GetRoll();
    const float tilt = ComputeForwardTilt(u, pitch);
    const float bank = ComputeBankAngle(u, yawVelocity);
    if (bodyPitch != tilt) bodyPitch = StepAngle(bodyPitch, tilt, step, true);
    if (bodyRoll != bank) bodyRoll = StepAngle(bodyRoll, bank, step, true);
    u.mAppearanceOrientation = GEOrientation(yaw, bodyPitch, bodyRoll);
    SetRotation(t, yaw, bodyPitch, bodyRoll);
    SetUnitTransformation(u, t);
    ApplyWobble(u, u.mAppearanceOrientation);
}

void ZVPMHelicopter::UpdateFollowPath(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    GETransformation t = u.mLocation;
    SetRotation(t, u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), u.mOrientation.GetRoll());
    const GE3DPoint current = t.GetPosition();
    const bool landing = IsLandingGoal(u.GetCurrentGoal());

    GE3DPoint target = current;
    float d = 0.0f, targetPitch = 0.0f;
    bool hasTarget = !u.mWaypoints.empty();
    // Within 0.05 of the waypoint the pose snaps onto it and d stays 0, which is the distance the
    // speed choice and the reached test then receive.
    if (hasTarget && Distance3D(current, u.mWaypoints.front().mPoint) < 0.05f) {
        t.SetPosition(u.mWaypoints.front().mPoint);
        target = u.mWaypoints.front().mPoint;
        hasTarget = false;
    }
    if (hasTarget) {
        target = u.mWaypoints.front().mPoint;
        const float dx = target.GetX() - current.GetX(), dy = target.GetY() - current.GetY();
        // The point to fly to is lifted to the travel height, so a low waypoint does not pull the
        // helicopter down on the way. A load or unload point closer than about 1.41 across the
        // ground keeps its own height, which lets the descent begin.
        if (!(landing && dx * dx + dy * dy < 2.0f))
            target.SetZ(std::max(target.GetZ(), TravelHeight(u, current.GetX(), current.GetY(), true)));
        d = Distance3D(current, target);
        // Climb angle towards the target: 3 up over a distance of 5 gives arccos(-0.6) - 1.5708 =
        // 0.6435. The clamp keeps rounding from leaving the range of the arc cosine.
        if (d > 0.0f) targetPitch = UMArcCos(std::clamp(-(target.GetZ() - current.GetZ()) / d, -1.0f, 1.0f)) - kHalfPi;
    }

    const float dx = target.GetX() - current.GetX(), dy = target.GetY() - current.GetY();
    const float fh = FlightHeight(u);
    float yaw = u.mOrientation.GetYaw(), pitch = u.mOrientation.GetPitch();
    float yawVelocity = 0.0f, pitchVelocity = 0.0f, v = 0.0f;
    // The descent needs the last waypoint, at most 1 away across the ground and lower than the
    // helicopter. A target exactly at flight height is excluded because the share below divides by
    // that difference.
    if (landing && hasTarget && dx * dx + dy * dy <= 1.0f && current.GetZ() > target.GetZ() &&
        u.mWaypoints.size() == 1 && target.GetZ() != fh) {
        // Straight down onto the load or unload point.
        u.SetVelocity(0.0f);
        // Sinks at a share of top speed that shrinks with the height left but never goes under
        // half: with flight height 10 and the point at 0, height 8 gives 0.8 and height 3 gives
        // 0.5. The outer max in the next statement stops the last step at the point, and v stays
        // 0, so MoveForward adds nothing.
        const float share = std::max((current.GetZ() - target.GetZ()) / (fh - target.GetZ()), 0.5f);
        const float z = std::max(current.GetZ() - share * u.GetMaxVelocity() * dt, target.GetZ());
        t.SetZ(z);
    } else {
        float turn = 0.0f;
        ZVPhysicsModel::SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, false, false);
        StepPitchVelocity(u, u.mOrientation.GetPitch(), targetPitch, pitchVelocity, pitch);
        v = ComputeForwardSpeed(u, d, turn);
        // When v equals the distance to a waypoint that is not the last, and the stored speed is
        // no lower, the stored speed is kept. This step still moves by v, yet the next leg does
        // not start slow.
        if (!(v == d && u.mWaypoints.size() > 1 && v <= u.mVelocity)) u.SetVelocity(v);
    }
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    u.SetOrientation(GEOrientation(yaw, pitch, 0.0f), true);
    MoveForward(t, yaw, pitch, v);
    const uint8_t reached = ZVPMLand::HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
    ApplyBodyAttitude(u, t, yaw, pitch, yawVelocity);
}

uint32_t ZVPMHelicopter::ChooseSpeedChange(ZVComplexUnit& u, float distance, float turnAngle, float& outSlopeFactor,
                                           uint32_t& outFirstDecision)
{
    outSlopeFactor = 1.0f;
    const float dt = Clock().mStepSeconds;
    const float v = u.mVelocity;
    const float a = GetAcceleration(u);
    const float n = GetStoppingFactor(u) * Clock().mStepRate * v;
    // Braking distance as a sum over n steps that each lose a * dt of speed. With n 4, a 2 and dt
    // 0.1, the speeds 0.2, 0.4, 0.6 and 0.8 cover 0.2 in all, the same as 0.01 * 5 * 4 * 0.5 * 2.
    float stopping = dt * dt * (n + 1.0f) * n * 0.5f * a;
    if (stopping < 0.0001f) stopping = 0.0f;
    uint32_t decision = kzvAccelerate;
    // More than 45 degrees off course, the speed must suit the turn. Distance 4, turn rate 1 and
    // dt 0.1 give w 0.2: speed 3 covers 0.3 in a step and slows down, while speed 1.9 with
    // acceleration 2 holds, since one more gain would cover 0.21.
    if (std::fabs(turnAngle) > kQuarterPi) {
        const float w = std::fabs(distance * 0.5f * u.mAngularVelocity.GetYaw() * dt);
        if (w <= v * dt)
            decision = kzvDecelerate;
        else if (w <= (dt * a + v) * dt)
            decision = kzvHold;
    }
    float remaining = distance;
    if (u.mWaypoints.size() > 1) GetRemainingPathLength(u, remaining);
    // Tested last, so braking for the end of the path overrides the choice made for the turn. With
    // several waypoints the whole remaining path counts, which avoids braking at each corner.
    if (remaining <= stopping) decision = kzvDecelerate;
    outFirstDecision = decision;
    return decision;
}

void ZVPMHelicopter::UpdateFaceTarget(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    // Stands as the target when there is no goal: the helicopter's own spot.
    GE3DPoint target(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(goal)) {
        if (const ZVComplexUnit* unit = attack->GetTarget())
            target = unit->mLocation.GetPosition();
        else
            attack->GetTargetPoint(target);
    } else if (const auto* heal = dynamic_cast<const ZVUGHealUnit*>(goal); heal != nullptr && heal->GetHealee()) {
        target = heal->GetHealee()->mLocation.GetPosition();
    } else if (goal != nullptr) {
        // A heal goal without a healee ends up here too.
        goal->GetTargetPoint(target);
    }
    // Aiming at the cruise altitude keeps the target's own height out of the distance used for the
    // reached test.
    target.SetZ(u.mCruiseAltitude);
    const GE3DPoint current = u.mLocation.GetPosition();
    const float d = Distance3D(current, target);
    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
    ZVPhysicsModel::SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, false, false);
    StepPitchVelocity(u, u.mOrientation.GetPitch(), 0.0f, pitchVelocity, pitch);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    u.SetOrientation(GEOrientation(yaw, pitch, 0.0f), true);
    // Speed bleeds off while the helicopter turns, so it drifts on until v reaches 0.
    const float v = std::max(0.0f, u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds);
    u.SetVelocity(v);
    GETransformation t = u.mLocation;
    MoveForward(t, yaw, pitch, v);
    const uint8_t reached = ZVPMLand::HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
    ApplyBodyAttitude(u, t, yaw, pitch, yawVelocity);
}

void ZVPMHelicopter::UpdateStopping(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    GETransformation t = u.mLocation;
    // Exact zeros are compared: the max with 0 in the other branch brings the speed there, and
    // that branch goes on running until the yaw velocity is 0 as well.
    if (u.mVelocity == 0.0f && u.mAngularVelocity.GetYaw() == 0.0f) {
        // Hovering: level out and settle to the travel height.
        const float step = TiltRate(u) * 0.1f * dt;
        const float h = TravelHeight(u, t.GetX(), t.GetY(), false);
        const float yaw = ZVPMForwardYaw(t);
        const float pitch = StepAngle(u.mAppearanceOrientation.GetPitch(), 0.0f, step, true);
        const float roll = StepAngle(u.mAppearanceOrientation.GetRoll(), 0.0f, step, true);
        u.mAppearanceOrientation = GEOrientation(yaw, pitch, roll);
        SetRotation(t, yaw, pitch, roll);
        // The angle step also serves as the height step, so a class that tilts slowly settles
        // slowly.
        t.SetZ(StepValue(t.GetZ(), h, step));
    } else {
        float yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
        DecayYawVelocity(u, yawVelocity, yaw);
        StepPitchVelocity(u, u.mOrientation.GetPitch(), 0.0f, pitchVelocity, pitch);
        u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
        float v = std::max(0.0f, u.mVelocity - GetAcceleration(u) * dt);
        // Brings the speed down at once if the maximum has dropped below it; the inner max keeps a
        // negative maximum from producing backward flight.
        v = std::min(v, std::max(u.GetMaxVelocity(), 0.0f));
        u.SetVelocity(v);
        MoveForward(t, yaw, pitch, v);
        const float step = TiltRate(u) * 0.5f * dt;
        float bodyPitch = u.mAppearanceOrientation.GetPitch(), bodyRoll = u.mAppearanceOrientation.GetRoll();
        const float tilt = ComputeForwardTilt(u, pitch), bank = ComputeBankAngle(u, yawVelocity);
        if (bodyPitch != tilt) bodyPitch = StepAngle(bodyPitch, tilt, step, true);
        if (bodyRoll != bank) bodyRoll = StepAngle(bodyRoll, bank, step, true);
        u.mAppearanceOrientation = GEOrientation(yaw, bodyPitch, bodyRoll);
        SetRotation(t, yaw, bodyPitch, bodyRoll);
    }
    SetUnitTransformation(u, t);
    ApplyWobble(u, u.mAppearanceOrientation);
}

void ZVPMHelicopter::UpdateTurnToFacing(ZVComplexUnit& u)
{
    const auto* move = dynamic_cast<const ZVUGLocation*>(u.GetCurrentGoal());
    // The type test also turns away goals that derive from ZVUGLocation but report another type.
    if (move == nullptr || move->GetType() != kzvGoalLocation) return;
    // Turning on the spot waits for speed 0; until then the step is an ordinary braking step.
    if (u.mVelocity != 0.0f) {
        UpdateStopping(u);
        return;
    }
    GETransformation t = u.mLocation;
    float pitchVelocity = 0.0f, pitch = 0.0f, delta = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    StepPitchVelocity(u, u.mOrientation.GetPitch(), 0.0f, pitchVelocity, pitch);
    StepYaw(u, ZVPMForwardYaw(t), move->mYaw, delta, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    u.SetOrientation(GEOrientation(yaw, pitch, 0.0f), true);
    ApplyBodyAttitude(u, t, yaw, pitch, yawVelocity);
}

// Takes heading and position from mLocation, so callers store the new pose first. The phase lives
// in the unit and runs on from step to step, which keeps the rocking smooth when the action
// changes.
void ZVPMHelicopter::ApplyWobble(ZVComplexUnit& u, const GEOrientation& o)
{
    const ZVUnitClass* c = u.GetClass();
    const float rocking = c != nullptr ? c->mRockingAngle : 0.0f;
    GETransformation t = u.mLocation;
    const float heading = ZVPMForwardYaw(t);
    const float phase = ZVPMAdvancePhase(u.mWobbleRollPhase, Clock().mStepMilliseconds * kWobbleRate);
    if (phase != u.mWobbleRollPhase) u.mWobbleRollPhase = phase;
    // The cosine terms reduce to half the sine of the phase, so the roll swings 3.6 times the
    // class's rocking angle to either side: 0.01 at a quarter turn gives 0.036.
    const float roll = ((std::cos(kHalfPi - phase) + 1.0f) * 0.5f - 0.5f) * rocking * 7.2f;
    SetRotation(t, heading, o.GetPitch(), roll);
    u.mAppearanceOrientation = GEOrientation(heading, o.GetPitch(), roll);
    // Rocking alone never re-evaluates the zones the unit is in.
    const uint8_t zones = u.mUpdateZonesOnMove;
    u.mUpdateZonesOnMove = 0;
    SetUnitTransformation(u, t);
    u.mUpdateZonesOnMove = zones;
}

void ZVPMHelicopter::LevelOrientation(ZVComplexUnit& u, uint32_t)
{
    // The heavy class keeps its tilt; other units lose pitch and roll at once, not in steps.
    if (u.GetClass() != nullptr && u.GetClass()->mId == kHeavyClassId) return;
    GETransformation t = u.mLocation;
    SetRotation(t, ZVPMForwardYaw(t), 0.0f, 0.0f);
    SetUnitTransformation(u, t);
}

void ZVPMHelicopter::ResolveCollisions(ZVComplexUnit& u)
{
    ZVMap* map = Map();
    if (map == nullptr) return;
    float r = u.GetClass() != nullptr ? u.GetClass()->GetRadius() : 0.0f;
    // A radius of 10 or more counts in full, a smaller one by half, with 0.5 as the least: 12
    // stays 12, 3 becomes 1.5.
    if (r >= 10.0f) r *= 2.0f;
    r = std::max(r * 0.5f, 0.5f);
    const float x = u.mLocation.GetX(), y = u.mLocation.GetY();
    // Tiles are centred on whole coordinates, so adding 0.5 before the floor rounds to the
    // nearest: x 5.2 with r 1.5 covers tiles 4 to 7.
    const int32_t x0 = int32_t(std::floor(x - r + 0.5f)), x1 = int32_t(std::floor(x + r + 0.5f));
    const int32_t y0 = int32_t(std::floor(y - r + 0.5f)), y1 = int32_t(std::floor(y + r + 0.5f));
    for (int32_t tx = x0; tx <= x1; ++tx)
        for (int32_t ty = y0; ty <= y1; ++ty) {
            // Must come before the casts below, which would turn a negative index into a huge one.
            if (tx < 0 || ty < 0) continue;
            const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
            for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(n->mUnit);
                ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (other == nullptr || other == &u || other->GetClass() == nullptr) continue;
                if (!other->GetClass()->IsHelicopter() || other->mWordAG == 0 || other->mHitPoints <= 0) continue;
                // The first resolved pair ends the search, so one call settles at most one
                // collision.
                if (ResolveCollision(u, *other)) return;
            }
        }
}

// Turns the push gathered in mCollisionPush into a horizontal shift of the pose. The signs are
// split off first so that the threshold and the cap work on sizes.
void ZVPMHelicopter::TurnAfterCollision(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    if (u.GetTile() != nullptr && dt > 0.0f) {
        // The cap is the unit's own speed but allows at least 0.005 a step, so a hovering
        // helicopter can still be pushed away. The check of dt above protects this division.
        const float limit = std::max(0.005f / dt, u.mVelocity);
        const float scale = Clock().mCollisionPushScale;
        float px = u.mCollisionPush[0] * scale, py = u.mCollisionPush[1] * scale;
        const float sx = px > 0.0f ? 1.0f : -1.0f, sy = py > 0.0f ? 1.0f : -1.0f;
        px = std::fabs(px);
        py = std::fabs(py);
        // Pushes that total less than 0.02 are dropped, which spares units a constant creeping.
        if (px + py < 0.02f) px = py = 0.0f;
        if (px != 0.0f || py != 0.0f) {
            if (px > limit || py > limit) {
                // One factor scales both axes, so the direction holds: a limit of 2 turns 4 and 3
                // into 2 and 1.5.
                if (px >= py) {
                    py *= limit / px;
                    px = limit;
                } else {
                    px *= limit / py;
                    py = limit;
                }
            }
            GETransformation t = u.mLocation;
            const float nx = t.GetX() + dt * sx * px, ny = t.GetY() + dt * sy * py;
            if (ZVUUCanUnitEnterTile(ZVComplexUnit::TileOf(nx), ZVComplexUnit::TileOf(ny), &u)) {
                t.SetPosition(nx, ny, t.GetZ());
                SetUnitTransformation(u, t);
                if (u.mCurrentPhysicsAction == kzvPhysicsTurnToFacing && u.GetClass() != nullptr &&
                    u.GetClass()->GetRadius() >= 10.0f)
                    u.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
                // Adds up milliseconds, not collisions.
                u.mCollisionResolutionCount += Clock().mStepMilliseconds;
            }
        }
    }
    // Cleared even when the push was too small or the tile was barred, so nothing carries over to
    // the next call.
    u.mCollisionPush[0] = u.mCollisionPush[1] = 0.0f;
}

// One step of the fall, on a clock slowed to about 0.31 of normal. Above height 0 the body spins
// and dives; at or below 0 it only sinks, by 0.5 per slowed second.
void ZVPMHelicopter::UpdateDying(ZVComplexUnit& u)
{
    const float t = Clock().mStepSeconds * kFallClock;
    GETransformation pose = u.mLocation;
    GE3DPoint p = pose.GetPosition();
    if (p.GetZ() <= 0.0f) {
        p.SetZ(p.GetZ() - t * 0.5f);
        pose.SetPosition(p);
        SetUnitTransformation(u, pose);
        return;
    }
    const float a = GetTurnAcceleration(u);
    const float yawVelocity = u.mAngularVelocity.GetYaw() - a * 1.375f * t;
    // The pitch velocity doubles as the dive angle of the flight path below, so the floor of minus
    // a quarter turn means straight down.
    const float pitchVelocity = std::max(u.mAngularVelocity.GetPitch() - a * 0.25f * t, -kHalfPi);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    const float heading = ZVPMWrapAngle(ZVPMForwardYaw(pose) + yawVelocity * t);
    u.SetVelocity(std::min(u.mVelocity + GetAcceleration(u) * 0.65f * t, 0.95f * u.GetMaxVelocity()));
    GETransformation flight;
    flight.SetOrientationYPR(heading, pitchVelocity, 0.0f);
    const bool heavy = u.GetClass() != nullptr && u.GetClass()->mId == kHeavyClassId;
    GEVector move;
    // The small Z part pulls along the flight path's own down axis, harder for the heavy class,
    // and makes a level unit without speed fall as well.
    flight.Apply(GEVector(0.0f, u.mVelocity * t, heavy ? -0.0049f : -0.0035f), move);
    GE3DPoint next(p.GetX() + move.GetX(), p.GetY() + move.GetY(), p.GetZ() + move.GetZ());
    ZVMap* map = Map();
    // Coordinates below -0.5 are refused before the cast to unsigned, where a negative index would
    // become a huge one.
    const RTSTile* tile = map != nullptr && next.GetX() >= -0.5f && next.GetY() >= -0.5f
                              ? map->GetTileAt((unsigned long)ZVComplexUnit::TileOf(next.GetX()),
                                               (unsigned long)ZVComplexUnit::TileOf(next.GetY()))
                              : nullptr;
    if (tile == nullptr) {
        // Off the map the body drops straight down from its last place and is measured against the
        // unit's current tile.
        next.SetXYZ(p.GetX(), p.GetY(), next.GetZ());
        tile = u.GetTile();
    }
    if (next.GetZ() <= 0.0f) {
        // Happens on the step that crosses height 0; the next one finds the unit at or below 0 and
        // returns early.
        u.CreateEvent(121, 0, nullptr, false, false);
        if (tile != nullptr && tile->GetElevation() < 0.0f) u.CreateEvent(5, 0, nullptr, false, false);
    }
    if (tile != nullptr && next.GetZ() < tile->GetElevation()) {
        u.SetVelocity(0.0f);
        if (tile->GetElevation() >= 0.0f) u.CreateEvent(4, 0, nullptr, false, false);
    }
    // The flight path dives, but the drawn body keeps the pitch and roll of its last appearance.
    pose.SetOrientationYPR(heading, u.mAppearanceOrientation.GetPitch(), u.mAppearanceOrientation.GetRoll());
    pose.SetPosition(next);
    SetUnitTransformation(u, pose);
}
