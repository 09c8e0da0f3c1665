/*
 * Moves a flying animal through one step of simulation: along its path, straight ahead over the
 * terrain, through a swoop, or down to the ground when it dies. FlyTowards settles heading, pitch
 * and speed, moves a copy of the pose and writes it to the unit, and only then runs the maneuver,
 * so a swoop corrects the height of the new position. The height to fly at is kept between steps
 * in the unit's mCruiseAltitude, which the swoop and the terrain following set and the path step
 * reads.
 */
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/simulation/ZVPMAirAnimal.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }

// The negated comparisons also catch NaN, so neither it nor a coordinate below -0.5 reaches the
// conversion to unsigned.
const RTSTile* TileUnder(float x, float y)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || !(x >= -0.5f) || !(y >= -0.5f)) return nullptr;
    return map->GetTileAt((unsigned long)ZVComplexUnit::TileOf(x), (unsigned long)ZVComplexUnit::TileOf(y));
}

// A missing tile and ground below 0 both count as height 0, so flight over water is measured from
// level 0 and not from the bed.
float GroundUnder(float x, float y)
{
    const RTSTile* tile = TileUnder(x, y);
    const float h = tile != nullptr ? tile->GetElevation() : 0.0f;
    return h > 0.0f ? h : 0.0f;
}

float Distance3D(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY(), dz = b.GetZ() - a.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float DistanceSquared(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY(), dz = b.GetZ() - a.GetZ();
    return dx * dx + dy * dy + dz * dz;
}

float FlightHeight(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mCruiseHeight : 0.0f; }

// The pose is built from the flight attitude in mOrientation, not from the banked body in
// mLocation. The position is read first and written back, so that setting the angles cannot lose
// it.
GETransformation PoseOf(const ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), u.mOrientation.GetRoll());
    t.SetPosition(at);
    return t;
}

} // namespace

void ZVPMAirAnimal::UpdateFollowPath(ZVComplexUnit& u)
{
    if (u.mWaypoints.empty()) {
        FlyTowards(u, u.mLocation.GetPosition(), true, true, true);
        return;
    }
    // The waypoint is copied because its height is replaced here; the list keeps its own.
    GE3DPoint target = u.mWaypoints.front().mPoint;
    target.SetZ(u.mCruiseAltitude);
    FlyTowards(u, target, false, true, true);
}

void ZVPMAirAnimal::FlyTowards(ZVComplexUnit& u, const GE3DPoint& aim, bool noTarget, bool wobble, bool maneuver)
{
    GETransformation t = PoseOf(u);
    GE3DPoint current = t.GetPosition();
    GE3DPoint target = aim;
    float d = 0.0f;
    if (!noTarget) {
        d = Distance3D(current, target);
        // Close enough counts as there: the pose snaps to the point, and a distance of 0 makes
        // ComputeForwardSpeed return 0 unless class flag 0 is set.
        if (d < 0.05f) {
            t.SetPosition(target);
            current = target;
            d = 0.0f;
        }
    } else {
        // Straight ahead, clear of the ground and what stands on it.
        GEVector f;
        t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
        target = GE3DPoint(current.GetX() + f.GetX(), current.GetY() + f.GetY(), current.GetZ() + f.GetZ());
        // With the nose straight up or down the point ahead has no horizontal offset to steer by,
        // so it is shifted half a unit along x.
        if (std::fabs(f.GetX()) + std::fabs(f.GetY()) < 0.001f) target.SetX(target.GetX() + 0.5f);
        ZVTileList tiles;
        const ZVTilePoint centre = ZVUUTileOfPoint(target.GetX(), target.GetY());
        ZVUUCollectTilesInSquare(centre.x, centre.y, 1, true, tiles);
        float h = FlightHeight(u);
        // Each result is the next call's minimum, so h ends as the largest clearance and is not
        // below the flight height. With a flight height of 3, ground at 2 and a model 2 high on
        // it, h becomes 2 + 2 + 0.7 = 4.7. The animal itself is passed to be ignored, or it would
        // climb over its own body.
        for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) h = GetClearanceHeight(float(it->x), float(it->y), h, &u);
        if (h != u.mCruiseAltitude) u.mCruiseAltitude = h;
        target.SetZ(h);
        d = Distance3D(current, target);
    }
    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
    // Steering reads the last step's yaw velocity from the unit, so the new velocities are stored
    // only after this call.
    SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, false, true);
    PitchTowardsPoint(u, current, target, d, pitchVelocity, pitch);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    u.SetOrientation(GEOrientation(yaw, pitch, 0.0f), false);
    const float v = ComputeForwardSpeed(u, d, turn);
    u.SetVelocity(v);
    MoveForward(t, yaw, pitch, v);
    const GE3DPoint at = t.GetPosition();
    // The move above used the true pitch; limited pitch and bank go only into the pose that is
    // written to the unit.
    t.SetOrientationYPR(yaw, LimitBodyPitch(u, pitch), ComputeBankAngle(u, yawVelocity));
    t.SetPosition(at);
    SetUnitTransformation(u, t);
    if (wobble && maneuver) {
        // For maneuver word 1, UpdateManeuverWith ends in UpdateSwoop through the EndManeuver
        // override. That rewrites the height, so it has to follow the write of the new pose.
        GEOrientation o = u.mOrientation;
        ApplyWobbleTo(u, o);
        UpdateManeuverWith(u, o);
    }
    // The distance was measured before the move, so arrival is judged from where the step began.
    const uint8_t reached = ZVPMLand::HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
}

// Goes straight to the shared steering and so passes over the airplane's test of the hold-heading
// flag, which has no effect on an animal's heading.
void ZVPMAirAnimal::SteerTowardsPoint(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                                      float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity)
{
    SteerOrCircle(u, from, to, outDelta, outYawVelocity, outYaw, useFacingOffset, snapVelocity);
}

uint32_t ZVPMAirAnimal::ChooseSpeedChange(ZVComplexUnit& u, float distance, float turnAngle, float& outSlopeFactor,
                                          uint32_t& outFirstDecision)
{
    outSlopeFactor = 1.0f;
    const int32_t state = u.GetStateCode();
    uint32_t decision = kzvAccelerate;
    // The state alone decides here, whatever the number of waypoints left, unlike the airplane's
    // IsApproaching. With a top speed of 8 and a home moving at 1 the limit is 0.75 * 8 + 1 = 7:
    // at 7 the animal still accelerates, at 7.5 it slows.
    if (state >= ZVPMAirplaneStates::kDescend && state <= ZVPMAirplaneStates::kContinueToBrake) {
        const ZVComplexUnit* home = ZVHomeAirport(u);
        const float limit = 0.75f * u.GetMaxVelocity() + (home != nullptr ? home->mVelocity : 0.0f);
        decision = u.mVelocity > limit ? kzvDecelerate : kzvAccelerate;
    } else if (state == ZVPMAirplaneStates::kTaxi && GetBasingKind(u) != kBasingCarrier) {
        float slope = 1.0f;
        uint32_t first = 0;
        decision = ZVPhysicsModel::ChooseSpeedChange(u, distance, turnAngle, slope, first);
    }
    outFirstDecision = decision;
    return decision;
}

void ZVPMAirAnimal::UpdateSwoop(ZVComplexUnit& u)
{
    ZVManeuverRecord& m = u.mManeuver;
    const GE3DPoint p = m.mPoints[0], s = m.mPoints[1];
    // The swoop lasts only while its point is still a waypoint. The match is exact, so a waypoint
    // shifted even slightly ends it.
    const bool listed = std::any_of(u.mWaypoints.begin(), u.mWaypoints.end(), [&p](const ZVWaypoint& w) {
        return w.mPoint.GetX() == p.GetX() && w.mPoint.GetY() == p.GetY() && w.mPoint.GetZ() == p.GetZ();
    });
    const GE3DPoint at = u.mLocation.GetPosition();
    const float span = DistanceSquared(s, p);
    // Progress is 0 at the start point and 1 at the swoop point. It uses squared distances, so 0.5
    // is reached with about 71 percent of the span still to go. A span of 0 gives 1, which ends
    // the swoop below without a division by zero.
    float f = span > 0.0f ? 1.0f - DistanceSquared(at, p) / span : 1.0f;
    if (f > 1.0f) f = 1.0f;
    // Progress may fall to just above -0.2, which allows a little drift away from the start point.
    // On ending, the cruise altitude goes back to the flight height, or the path step would keep
    // the swoop's last height.
    if (!listed || !(f > -0.2f && f < 1.0f)) {
        m = ZVManeuverRecord();
        u.mCruiseAltitude = FlightHeight(u);
        return;
    }
    if (u.GetTile() == nullptr) return;
    f = std::max(f, 0.0f);
    const float fh = FlightHeight(u);
    const float ground = GroundUnder(at.GetX(), at.GetY());
    float h = 0.0f;
    // The first half follows a sine from flight height + 0.2 down to 0.2 above the ground. With a
    // flight height of 3 over ground at 0, progress 0.25 gives 3.2 - 3.0 * 0.707 = 1.08. From 0.5
    // on the curve is left, and the current height, capped at the flight height, is what the
    // class's travel height starts from.
    if (f >= 0.5f) {
        h = std::min(at.GetZ(), fh);
    } else {
        const float top = fh + 0.2f;
        h = top - (top - (ground + 0.2f)) * std::cos(kHalfPi - f * kPi);
    }
    float hh = h;
    if (const ZVUnitClass* c = u.GetClass(); c != nullptr && !u.mWaypoints.empty()) {
        const GE3DPoint& w = u.mWaypoints.front().mPoint;
        hh = c->GetTravelHeight(&u, w.GetX(), w.GetY(), h, true);
    }
    const float floor = ground + 0.2f;
    hh = std::max(hh, floor);
    const float rate = Clock().mStepRate != 0.0f ? Clock().mStepRate : 1.0f;
    // The change of height is tied to the distance flown in one step. The floor is applied again
    // after it, since a step from a low position could still end under the ground clearance.
    const float z = std::max(ZVPMStepValue(at.GetZ(), hh, u.mVelocity / rate), floor);
    if (hh != u.mCruiseAltitude) u.mCruiseAltitude = hh;
    GETransformation t = u.mLocation;
    t.SetZ(z);
    SetUnitTransformation(u, t);
}

// At or below level 0 the body only sinks, nose down, at 0.5 a second. Above it the body levels
// out while it falls, and keeps the heading it died with.
void ZVPMAirAnimal::UpdateDying(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    ApplyAltitudeScale(u);
    GETransformation t = u.mLocation;
    const float heading = ZVPMForwardYaw(t);
    float pitch = 0.0f, roll = 0.0f;
    StartFall(u, pitch, roll);
    if (t.GetZ() <= 0.0f) {
        const GE3DPoint at = t.GetPosition();
        t.SetOrientationYPR(0.0f, -kHalfPi, 0.0f);
        t.SetPosition(at.GetX(), at.GetY(), at.GetZ() - dt * 0.5f);
        const RTSTile* tile = u.GetTile();
        if (tile != nullptr && t.GetZ() < tile->GetElevation()) u.SetVelocity(0.0f);
        SetUnitTransformation(u, t);
        return;
    }
    const float ta = GetTurnAcceleration(u), maxTurn = GetMaxAngularVelocity(u);
    const float pitchVelocity = std::max(u.mAngularVelocity.GetPitch() - ta * dt, -maxTurn);
    // Only the size of the pitch velocity counts: the pitch is turned toward 0 by that amount, and
    // the roll is treated the same way below.
    pitch = StepAngle(pitch, 0.0f, std::fabs(pitchVelocity * dt), true);
    const float sign = u.mAngularVelocity.GetYaw() >= 0.0f ? 1.0f : -1.0f;
    const float limit = std::fabs(4.0f * maxTurn);
    const float rollVelocity = std::clamp(u.mAngularVelocity.GetRoll() + sign * 4.0f * ta * dt, -limit, limit);
    roll = StepAngle(roll, 0.0f, std::fabs(rollVelocity * dt), true);
    u.mAngularVelocity = GEOrientation(u.mAngularVelocity.GetYaw(), pitchVelocity, rollVelocity);
    u.SetOrientation(GEOrientation(heading, pitch, roll), false);
    u.mAppearanceOrientation = GEOrientation(heading, pitch, roll);
    u.SetVelocity(std::min(u.mVelocity + GetAcceleration(u) * dt, u.GetMaxVelocity()));
    // The fall grows with speed but is at least 0.0125 a step, so a body without speed still comes
    // down. At speed 5 and a step of 0.05 s it drops 0.35 and moves 0.125 forward, both along the
    // body's own tilted axes.
    const float drop = std::min(-std::fabs(1.4f * u.mVelocity * dt), -0.0125f);
    GETransformation body;
    body.SetOrientationYPR(heading, pitch, roll);
    GEVector move;
    body.Apply(GEVector(0.0f, 0.5f * u.mVelocity * dt, drop), move);
    GE3DPoint next(t.GetX() + move.GetX(), t.GetY() + move.GetY(), t.GetZ() + move.GetZ());
    const RTSTile* tile = TileUnder(next.GetX(), next.GetY());
    // Beyond the map the body keeps its x and y and only falls, measured against the tile it was
    // last on.
    if (tile == nullptr) {
        next.SetXYZ(t.GetX(), t.GetY(), next.GetZ());
        tile = u.GetTile();
    }
    // The step after this one starts at or below 0 and takes the sinking branch, so the impact is
    // not repeated.
    if (next.GetZ() <= 0.0f) Impact(u, tile);
    if (tile != nullptr && next.GetZ() < tile->GetElevation()) u.SetVelocity(0.0f);
    t.SetOrientationYPR(heading, pitch, roll);
    t.SetPosition(next);
    SetUnitTransformation(u, t);
}
