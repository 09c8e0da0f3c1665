/*
 * Flies airplanes one simulation step at a time, with Update choosing the step by the unit's
 * current physics action. The path and target steps follow the same order: pick a point, steer and
 * pitch toward it, choose a speed, move, ease the body's pitch and roll toward their targets,
 * write the pose, then add rocking and any maneuver. mOrientation holds the flight attitude, while
 * mLocation and mAppearanceOrientation carry the body as shown. An airplane on a carrier's deck is
 * first moved along with the deck, because all that follows measures from its position.
 */
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/graphics/GEModel.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kCircleTurnLimit = 0.34906587f; // 20 degrees a second
constexpr float kDescentNoseUp = 0.2617994f;    // 15 degrees
// About -27.7 degrees: the steepest dive of a dying airplane while it is above level 0.
constexpr float kDivePitchLimit = -0.48332196f;
constexpr float kWobbleRate = 0.00013888889f * kPi; // per millisecond: one rock in 14,400 ms
// A roll runs through half a cycle of the phase, so it takes 7,600 ms when nothing speeds it up.
constexpr float kRollRate = kPi / 7600.0f;          // per millisecond
// Values of mCurrentPhysicsOrder. Any value other than these two circles with rising yaw.
constexpr int32_t kSteerAtPoint = 5;
constexpr int32_t kCircleFalling = 0;
constexpr uint32_t kHoldHeadingFlag = 26;
constexpr uint32_t kManeuverEnd = 1, kManeuverRoll = 4;
constexpr int32_t kAirplaneKind = 3;

// These hooks are shared by all airplanes and may stay null; each place that uses one has its own
// fallback.
ZVPMAirplane::BasingKindReader gBasingKind = nullptr;
ZVPMAirplane::DeckReader gDeck = nullptr;
ZVPMAirplane::CrashAnimationPicker gCrashAnimation = nullptr;
ZVPMAirplane::RandomSource gRandom = nullptr;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }
ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Null without a map, for a coordinate below -0.5 and for NaN, which fails both comparisons. The
// test has to come before the conversion to unsigned.
const RTSTile* TileUnder(float x, float y)
{
    ZVMap* map = Map();
    if (map == nullptr || !(x >= -0.5f) || !(y >= -0.5f)) return nullptr;
    return map->GetTileAt((unsigned long)ZVComplexUnit::TileOf(x), (unsigned long)ZVComplexUnit::TileOf(y));
}

float Distance3D(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY(), dz = b.GetZ() - a.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Distance2DSquared(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY();
    return dx * dx + dy * dy;
}

// Changes the angles only: the position is saved and put back around the call that sets them.
void SetRotation(GETransformation& t, float yaw, float pitch, float roll)
{
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(at);
}

// The nose points along the local +y axis, so turning that axis by the pose gives the direction of
// flight.
GEVector Forward(const GETransformation& t)
{
    GEVector f;
    t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    return f;
}

// The maneuver record's words are integers. Copying the bits brings back exactly the float that
// ToBits stored, which a conversion by value would not.
float FromBits(uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t ToBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool IsDescending(int32_t state)
{
    return state == ZVPMAirplaneStates::kDescend || state == ZVPMAirplaneStates::kContinueToDescend;
}

bool ClassFlagZero(const ZVUnitClass* c) { return c != nullptr && c->mClassFlags.Test(0); }

} // namespace

void ZVPMAirplane::SetBasingKindReader(BasingKindReader reader) { gBasingKind = reader; }
void ZVPMAirplane::SetDeckReader(DeckReader reader) { gDeck = reader; }
void ZVPMAirplane::SetCrashAnimationPicker(CrashAnimationPicker picker) { gCrashAnimation = picker; }
void ZVPMAirplane::SetRandomSource(RandomSource source) { gRandom = source; }

// The source that was set comes first, then the physics thread's generator; without either the
// result is a fixed 0.5.
double ZVPMAirplane::Draw()
{
    if (gRandom != nullptr) return gRandom();
    return gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandom() : 0.5;
}

int32_t ZVPMAirplane::GetBasingKind(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return 0;
    if (gBasingKind != nullptr) return gBasingKind(*c);
    // An airplane's category names the airports it uses (2: carriers).
    return c->mKind == kAirplaneKind ? c->mCategory : 0;
}

void ZVPMAirplane::SetUnitTransformation(ZVComplexUnit& u, const GETransformation& t) { u.SetTransformation(t, true); }

void ZVPMAirplane::Update(ZVComplexUnit& u)
{
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath: UpdateFollowPath(u); break;
    case kzvPhysicsFaceTarget: UpdateFaceTarget(u); break;
    case kzvPhysicsDying: UpdateDying(u); break;
    case kzvPhysicsIdle: UpdateIdle(u); break;
    case kzvPhysicsStop: UpdateStopping(u); break;
    case kzvPhysicsTurnToFacing: UpdateTurnToFacing(u); break;
    default: break;
    }
}

void ZVPMAirplane::MoveForward(GETransformation& t, float yaw, float pitch, float speed)
{
    GETransformation turn;
    turn.SetOrientationYPR(yaw, pitch, 0.0f);
    GEVector move;
    turn.Apply(GEVector(0.0f, speed * Clock().mStepSeconds, 0.0f), move);
    t.SetPosition(t.GetX() + move.GetX(), t.GetY() + move.GetY(), t.GetZ() + move.GetZ());
}

void ZVPMAirplane::ApplyAltitudeScale(ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return;
    const float base = c->mUnitScale > 0.0f ? c->mUnitScale : 1.0f;
    float scale = base;
    // Only carrier airplanes grow with height, measured from their home. With a percentage of 20,
    // a flight height of 3 and the airplane 1.5 above its home, the factor is 1 + 20 * 0.01 * 0.5
    // = 1.1. All others are set to the plain class scale.
    if (GetBasingKind(u) == kBasingCarrier) {
        const ZVComplexUnit* home = ZVHomeAirport(u);
        const float h = u.mLocation.GetZ() - (home != nullptr ? home->mLocation.GetZ() : 0.0f);
        // A class without a flight height is at full height once above.
        const float f = c->mCruiseHeight > 0.0f ? std::min(h / c->mCruiseHeight, 1.0f) : (h > 0.0f ? 1.0f : 0.0f);
        scale = base * (1.0f + sAltitudeScalePercent * 0.01f * f);
    }
    if (scale != u.mModelScale) u.mModelScale = scale;
}

// An airplane is tied to the deck only while it taxis or brakes with clearance granted. In any
// other state the result is null, so a carrier's movement does not drag along an airplane in
// flight.
const ZVComplexUnit* ZVPMAirplane::GetDeckHome(const ZVComplexUnit& u)
{
    if (GetBasingKind(u) != kBasingCarrier || u.mClearanceGranted != 1) return nullptr;
    const int32_t state = u.GetStateCode();
    if (state != ZVPMAirplaneStates::kTaxi && state != ZVPMAirplaneStates::kBrake) return nullptr;
    const ZVComplexUnit* home = ZVHomeAirport(u);
    return home != nullptr && home->GetIsValid() ? home : nullptr;
}

bool ZVPMAirplane::GetDeck(const ZVComplexUnit& home, GE3DPoint& start, GE3DPoint& end)
{
    if (gDeck != nullptr && gDeck(home, start, end)) return true;
    // Without a deck from the reader both ends fall on one point at the home's x and y and height
    // 1, so the deck has length 0. The caller may use the points whatever is returned.
    end = GE3DPoint(home.mLocation.GetX(), home.mLocation.GetY(), 1.0f);
    start = end;
    return false;
}

// The last waypoint serves as the record of where the deck's end was. The comparison is exact, so
// any planar movement counts.
bool ZVPMAirplane::HasDeckPointMoved(const ZVComplexUnit& u, const GE3DPoint& end)
{
    if (u.mWaypoints.empty()) return false;
    const GE3DPoint& last = u.mWaypoints.back().mPoint;
    const bool planar = last.GetX() != end.GetX() || last.GetY() != end.GetY();
    // Braking, the deck's small rise and fall is no move.
    if (u.GetStateCode() == ZVPMAirplaneStates::kBrake) return planar || std::fabs(last.GetZ() - end.GetZ()) >= 1.0f;
    return planar || last.GetZ() != end.GetZ();
}

void ZVPMAirplane::PlaceOnDeck(ZVComplexUnit& u, const ZVComplexUnit& home, const GE3DPoint& start,
                               const GE3DPoint& end)
{
    u.SetOrientation(GEOrientation(u.mOrientation.GetYaw(), u.mOrientation.GetPitch(),
                                   u.mAppearanceOrientation.GetRoll()),
                     false);
    // As far short of the deck's end as the airplane was of its path's end.
    const GE3DPoint last = u.mWaypoints.empty() ? end : u.mWaypoints.back().mPoint;
    // The distance left to the path's end is measured before anything moves, then taken off the
    // deck's length. On a deck 10 long, an airplane 4 short of the end is put 6 from the start.
    const float r = u.mLocation.DistanceTo(last);
    GETransformation pose = home.mLocation;
    // The home's pose is moved to the origin so that it serves as a pure rotation for the offset
    // along the deck.
    pose.SetPosition(0.0f, 0.0f, 0.0f);
    GEVector along;
    pose.Apply(GEVector(0.0f, Distance3D(start, end) - r, 0.0f), along);
    pose.SetPosition(start.GetX() + along.GetX(), start.GetY() + along.GetY(), start.GetZ() + along.GetZ());
    SetUnitTransformation(u, pose);
    u.SetOrientation(GEOrientation(ZVPMForwardYaw(pose), u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), false);
    // The path rides along with the deck, so that its end is the deck's end
    // again and the next step measures from there.
    const float dx = end.GetX() - last.GetX(), dy = end.GetY() - last.GetY(), dz = end.GetZ() - last.GetZ();
    for (auto& waypoint : u.mWaypoints) {
        const GE3DPoint& p = waypoint.mPoint;
        waypoint.mPoint = GE3DPoint(p.GetX() + dx, p.GetY() + dy, p.GetZ() + dz);
    }
    // Adding the offset can miss the deck's end by a rounding error. HasDeckPointMoved compares
    // exactly and would then report a move on every step, so the end itself is stored.
    if (!u.mWaypoints.empty()) u.mWaypoints.back().mPoint = end;
}

// True only if the airplane was moved. It must run before a step copies mLocation, or the step
// would write the old place back.
bool ZVPMAirplane::FollowHomeDeck(ZVComplexUnit& u)
{
    const ZVComplexUnit* home = GetDeckHome(u);
    if (home == nullptr) return false;
    GE3DPoint start, end;
    GetDeck(*home, start, end);
    if (!HasDeckPointMoved(u, end)) return false;
    PlaceOnDeck(u, *home, start, end);
    return true;
}

// The test relies on the order of the state values between its two ends. An airplane counts as
// approaching once fewer than 4 waypoints are left for a carrier or 7 elsewhere; an empty path
// counts too.
bool ZVPMAirplane::IsApproaching(const ZVComplexUnit& u) const
{
    const int32_t state = u.GetStateCode();
    if (state < ZVPMAirplaneStates::kDescend || state > ZVPMAirplaneStates::kContinueToBrake) return false;
    const size_t limit = GetBasingKind(u) == kBasingCarrier ? 4 : 7;
    return u.mWaypoints.size() < limit;
}

void ZVPMAirplane::UpdateFollowPath(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    FollowHomeDeck(u);
    ApplyAltitudeScale(u);
    GETransformation t = u.mLocation;
    SetRotation(t, u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), 0.0f);
    // SteerOrCircle reads the heading from mLocation, so the pose with the flight yaw and pitch is
    // stored before steering. The body's own pitch and roll come back when the final pose is
    // written.
    u.mLocation = t;
    GE3DPoint current = t.GetPosition();
    // Kept from before the move, since the touchdown test compares the distance to home before and
    // after it.
    const GE3DPoint start = current;
    const int32_t state = u.GetStateCode();

    GE3DPoint target;
    const bool hasWaypoint = !u.mWaypoints.empty();
    if (!hasWaypoint) {
        const GEVector f = Forward(t);
        target = GE3DPoint(current.GetX() + f.GetX(), current.GetY() + f.GetY(), u.mCruiseAltitude);
    } else {
        target = u.mWaypoints.front().mPoint;
        // Only on the last six waypoints of a descent or while braking, with no flight time left,
        // do the waypoints' own heights count, so the path can lead down to the ground. Otherwise
        // the airplane stays at its cruise altitude.
        const bool ownHeight = u.mWaypoints.size() <= 6 && u.mFlightTime == 0 &&
                               (IsDescending(state) || state == ZVPMAirplaneStates::kBrake);
        if (!ownHeight) target.SetZ(u.mCruiseAltitude);
    }
    float d = Distance3D(current, target);
    if (hasWaypoint && d < 0.05f) {
        t.SetPosition(target);
        current = target;
        d = 0.0f;
    }

    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
    SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, false, true);
    PitchTowardsPoint(u, current, target, d, pitchVelocity, pitch);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    // Steering gives no roll. The old one is carried over as the start of the easing below.
    const float storedRoll = u.mOrientation.GetRoll();
    u.SetOrientation(GEOrientation(yaw, pitch, storedRoll), false);

    const float v = ComputeForwardSpeed(u, d, turn);
    u.SetVelocity(v);
    MoveForward(t, yaw, pitch, v);
    if (IsDescending(state)) {
        const RTSTile* tile = TileUnder(std::fabs(t.GetX()), std::fabs(t.GetY()));
        // A descending airplane is held at or above the tile's elevation; without a tile level 0
        // is the limit.
        t.SetZ(std::max(t.GetZ(), tile != nullptr ? tile->GetElevation() : 0.0f));
    }
    // Touchdown on the home base.
    const ZVComplexUnit* home = ZVHomeAirport(u);
    if (state == ZVPMAirplaneStates::kContinueToDescend && u.mWaypoints.size() < 5 && home != nullptr) {
        const GE3DPoint base = home->mLocation.GetPosition();
        const GE3DPoint next = t.GetPosition();
        const float before = base.GetX() - start.GetX(), beforeY = base.GetY() - start.GetY(),
                    beforeZ = base.GetZ() - start.GetZ();
        const float after = base.GetX() - next.GetX(), afterY = base.GetY() - next.GetY(),
                    afterZ = base.GetZ() - next.GetZ();
        // Touchdown is the one step that crosses into a radius of 5 around the home (25 is its
        // square), so the event is not sent again while the airplane rolls on inside it. A speed
        // of 2 is cut to 0.1, and one of 0.2 to 0.05.
        if (before * before + beforeY * beforeY + beforeZ * beforeZ > 25.0f &&
            after * after + afterY * afterY + afterZ * afterZ <= 25.0f) {
            u.CreateEvent(147, 0, nullptr, false, false);
            u.SetVelocity(std::min(0.25f * u.mVelocity, 0.1f));
        }
    }

    // The angles change with the distance flown, so a standing airplane does not tilt. At speed 4
    // and a step of 0.05 s, pitch may change by 0.2 and roll by half that, 0.1.
    const float s = v * dt;
    float bodyPitch = u.mAppearanceOrientation.GetPitch(), roll = storedRoll;
    const float pitchTarget = LimitBodyPitch(u, pitch), rollTarget = ComputeBankAngle(u, yawVelocity);
    if (bodyPitch != pitchTarget) bodyPitch = StepAngle(bodyPitch, pitchTarget, s, true);
    if (roll != rollTarget) roll = StepAngle(roll, rollTarget, 0.5f * s, true);
    u.SetOrientation(GEOrientation(yaw, pitch, roll), false);
    SetRotation(t, yaw, bodyPitch, roll);
    SetUnitTransformation(u, t);

    // Rocking and then the maneuver change the roll in o, and the appearance takes the result. It
    // has to be read after both calls, or the shown attitude would miss them.
    GEOrientation o(yaw, pitch, roll);
    ApplyWobbleTo(u, o);
    UpdateManeuverWith(u, o);
    const GEOrientation body(yaw, bodyPitch, o.GetRoll());
    if (!(body == u.mAppearanceOrientation)) u.mAppearanceOrientation = body;
    const uint8_t reached = ZVPMLand::HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
}

// With the hold-heading flag set the target is ignored: the heading stays, the yaw velocity is
// passed on unchanged, and a turn of 0 is reported.
void ZVPMAirplane::SteerTowardsPoint(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                                     float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity)
{
    if (u.mFlags.Test(kHoldHeadingFlag)) {
        outYaw = ZVPMForwardYaw(u.mLocation);
        outDelta = 0.0f;
        outYawVelocity = u.mAngularVelocity.GetYaw();
        return;
    }
    SteerOrCircle(u, from, to, outDelta, outYawVelocity, outYaw, useFacingOffset, snapVelocity);
}

void ZVPMAirplane::SteerOrCircle(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                                 float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity)
{
    const float heading = ZVPMForwardYaw(u.mLocation);
    if (u.mCurrentPhysicsOrder == kSteerAtPoint) {
        const float dx = to.GetX() - from.GetX(), dy = to.GetY() - from.GetY();
        // Yaw 0 looks along +y and positive yaw turns toward -x, hence the negated dx: a target
        // straight along -x asks for a quarter turn. When both points coincide there is no
        // direction, so the heading is kept.
        const float want = dx == 0.0f && dy == 0.0f ? heading : UMArcTan2(-dx, dy);
        StepYaw(u, heading, want, outDelta, outYawVelocity, outYaw, useFacingOffset, snapVelocity);
        return;
    }
    float m = GetMaxAngularVelocity(u);
    // Circling is held to 20 degrees a second even for classes that turn faster, except in the
    // state that faces an enemy.
    if (u.GetStateCode() != ZVPMAirplaneStates::kFaceEnemyUnit) m = std::min(m, kCircleTurnLimit);
    m = std::max(m, 0.0f);
    const float step = GetTurnAcceleration(u) * Clock().mStepSeconds;
    float w = u.mAngularVelocity.GetYaw();
    // The yaw velocity builds up by one step of turn acceleration until it reaches the limit on
    // its side: downward for order 0, upward for the others. Neither point is used, and the
    // reported turn is 0.
    w = u.mCurrentPhysicsOrder == kCircleFalling ? std::max(w - step, -m) : std::min(w + step, m);
    outYawVelocity = w;
    outDelta = 0.0f;
    outYaw = ZVPMWrapAngle(heading + w * Clock().mStepSeconds);
}

uint32_t ZVPMAirplane::ChooseSpeedChange(ZVComplexUnit& u, float distance, float turnAngle, float& outSlopeFactor,
                                         uint32_t& outFirstDecision)
{
    if (IsApproaching(u)) {
        float slope = 1.0f;
        uint32_t first = 0;
        // On approach the general model supplies only the first decision. The returned one
        // compares the speed with three quarters of the top speed plus the home's own speed, so
        // that a moving carrier can still be caught up with.
        outFirstDecision = ZVPhysicsModel::ChooseSpeedChange(u, distance, turnAngle, slope, first);
        outSlopeFactor = 1.0f;
        const ZVComplexUnit* home = ZVHomeAirport(u);
        const float limit = 0.75f * u.GetMaxVelocity() + (home != nullptr ? home->mVelocity : 0.0f);
        return u.mVelocity <= limit ? kzvAccelerate : kzvDecelerate;
    }
    // Taxiing on land leaves the choice to the general model, but its slope factor is dropped and
    // 1 is reported.
    if (u.GetStateCode() == ZVPMAirplaneStates::kTaxi && GetBasingKind(u) != kBasingCarrier) {
        float slope = 1.0f;
        uint32_t first = 0;
        const uint32_t decision = ZVPhysicsModel::ChooseSpeedChange(u, distance, turnAngle, slope, first);
        outSlopeFactor = 1.0f;
        outFirstDecision = decision;
        return decision;
    }
    // In the air there is no slowing for turns or distance: the airplane accelerates and
    // ComputeForwardSpeed caps it.
    outSlopeFactor = 1.0f;
    outFirstDecision = kzvAccelerate;
    return kzvAccelerate;
}

float ZVPMAirplane::ComputeForwardSpeed(ZVComplexUnit& u, float d, float turnAngle)
{
    float slope = 1.0f;
    uint32_t first = 0;
    const uint32_t decision = ChooseSpeedChange(u, d, turnAngle, slope, first);
    const float dt = Clock().mStepSeconds;
    const float V = u.mVelocity, a = GetAcceleration(u);
    const ZVComplexUnit* home = ZVHomeAirport(u);
    const bool approaching = IsApproaching(u);
    const bool finalApproach = u.GetStateCode() == ZVPMAirplaneStates::kContinueToDescend;
    float M = u.GetMaxVelocity();
    // The same limit as in ChooseSpeedChange. The two must agree, or the decision would flip at a
    // speed other than the one the cap allows.
    if (approaching) M = 0.75f * M + (home != nullptr ? home->mVelocity : 0.0f);
    // A squared distance in the plane, so 25 below means a radius of 5 around the home whatever
    // the height.
    const float q = home != nullptr ? Distance2DSquared(u.mLocation.GetPosition(), home->mLocation.GetPosition()) : 0.0f;
    const bool nearHome = home != nullptr && q < 25.0f;
    const bool lastWaypoint = u.mWaypoints.size() == 1;
    float v = 0.0f;
    switch (decision) {
    case kzvHold: v = V; break;
    case kzvAccelerate:
        v = V + a * dt;
        if (v > M) {
            v = M;
        } else if (lastWaypoint && v > d) {
            // Before the last waypoint the speed may not exceed the distance left. This returns at
            // once and skips the braking near home below.
            return d;
        }
        if (approaching && finalApproach && nearHome) {
            // Close to home on the final approach the decision to accelerate becomes braking, from
            // twice the normal rate at radius 5 down to the normal rate at the home itself. The
            // speed is kept at 0.75 or more so the airplane reaches its place, but on the last
            // waypoint the distance left is the cap instead.
            v = V - (q / 25.0f + 1.0f) * dt * a;
            if (lastWaypoint && v > d)
                v = d;
            else
                v = std::max(v, 0.75f);
        }
        break;
    case kzvDecelerate: {
        // The same rise as above: a squared distance of 10 gives 1.4 times the normal braking, and
        // 1 applies outside the radius.
        const float k = finalApproach && nearHome ? q * 0.04f + 1.0f : 1.0f;
        v = V - k * dt * a;
        // Tiny speeds become 0, so braking ends in a real standstill.
        if (v < 0.005f) v = 0.0f;
        break;
    }
    default: v = 0.0f; break;
    }
    // A step that would pass the point takes the distance as its speed. At speed 4, a step of 0.05
    // s and a distance of 0.1, it would move 0.2, so the speed becomes 0.1. Classes with flag 0
    // keep their speed and may fly past.
    if (std::fabs(d) < std::fabs(v * dt) && !ClassFlagZero(u.GetClass())) v = d;
    return v;
}

void ZVPMAirplane::UpdateFaceTarget(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    ApplyAltitudeScale(u);
    GETransformation t = u.mLocation;
    const GE3DPoint current = t.GetPosition();
    GE3DPoint target;
    // An attack goal gives its target unit's place or, without a unit, its target point, both
    // raised to the cruise altitude. Without such a goal the airplane aims 5 units ahead at its
    // present height.
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u.GetCurrentGoal())) {
        if (const ZVComplexUnit* unit = attack->GetTarget())
            target = unit->mLocation.GetPosition();
        else
            attack->GetTargetPoint(target);
        target.SetZ(u.mCruiseAltitude);
    } else {
        const GEVector f = Forward(t);
        target = GE3DPoint(current.GetX() + 5.0f * f.GetX(), current.GetY() + 5.0f * f.GetY(), current.GetZ());
    }
    const ZVUnitClass* c = u.GetClass();
    // A cruise altitude above the class's flight height has the ground under the airplane added on
    // top; ground below 0 adds nothing.
    if (c != nullptr && c->mCruiseHeight < u.mCruiseAltitude) {
        const RTSTile* tile = u.GetTile();
        target.SetZ(target.GetZ() + std::max(tile != nullptr ? tile->GetElevation() : 0.0f, 0.0f));
    }
    const float d = Distance3D(current, target);
    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f, pitchVelocity = 0.0f, pitch = 0.0f;
    SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, true, true);
    PitchTowardsPoint(u, current, target, d, pitchVelocity, pitch);
    u.mAngularVelocity = GEOrientation(yawVelocity, pitchVelocity, 0.0f);
    const float storedRoll = u.mOrientation.GetRoll();
    u.SetOrientation(GEOrientation(yaw, pitch, storedRoll), false);
    const float v = ComputeForwardSpeed(u, d, turn);
    u.SetVelocity(v);
    MoveForward(t, yaw, pitch, v);

    const float s = v * dt;
    float bodyPitch = u.mAppearanceOrientation.GetPitch(), roll = storedRoll;
    const float pitchTarget = LimitBodyPitch(u, pitch), rollTarget = ComputeBankAngle(u, yawVelocity);
    if (bodyPitch != pitchTarget) bodyPitch = StepAngle(bodyPitch, pitchTarget, s, true);
    // The roll eases at 0.2 of the distance flown, slower than the 0.5 used on a path.
    if (roll != rollTarget) roll = StepAngle(roll, rollTarget, 0.2f * s, true);
    u.SetOrientation(GEOrientation(yaw, pitch, roll), false);
    SetRotation(t, yaw, bodyPitch, roll);
    SetUnitTransformation(u, t);
    // Pitch and yaw follow the new attitude while the shown roll stays as it was. Rocking and the
    // maneuver below work on a separate copy.
    u.mAppearanceOrientation = GEOrientation(yaw, bodyPitch, u.mAppearanceOrientation.GetRoll());
    GEOrientation o(yaw, pitch, roll);
    ApplyWobbleTo(u, o);
    UpdateManeuverWith(u, o);
}

void ZVPMAirplane::UpdateStopping(ZVComplexUnit& u)
{
    FollowHomeDeck(u);
    ApplyAltitudeScale(u);
    const float dt = Clock().mStepSeconds;
    GETransformation t = u.mLocation;
    const float heading = ZVPMForwardYaw(t);
    float w = 0.0f, yaw = heading;
    // The limit passed is the larger of the class's limit and the present rate, so an airplane
    // that spins faster than its class allows is not cut back at once.
    ZVPMDecayYawVelocity(u.mAngularVelocity.GetYaw(), heading, GetTurnAcceleration(u),
                         std::max(GetMaxAngularVelocity(u), std::fabs(u.mAngularVelocity.GetYaw())), dt, w, yaw);
    u.mAngularVelocity = GEOrientation(w, 0.0f, 0.0f);
    const float V = u.mVelocity;
    const float v = V > 0.0f ? std::min(std::max(0.0f, V - GetAcceleration(u) * dt), u.GetMaxVelocity()) : 0.0f;
    u.SetVelocity(v);
    // At rest the pose is not written again. The zero velocities have already been stored by then.
    if (w == 0.0f && v == 0.0f) return;
    MoveForward(t, yaw, 0.0f, v);
    SetRotation(t, yaw, LimitBodyPitch(u, 0.0f), ComputeBankAngle(u, w));
    SetUnitTransformation(u, t);
}

float ZVPMAirplane::LimitBodyPitch(const ZVComplexUnit& u, float pitch)
{
    // While descending, a nose-down flight path is shown nose up by the same angle, to at most 15
    // degrees: -0.1 becomes 0.1, and -0.5 becomes 0.26. Only the body is affected; the movement
    // keeps the true pitch.
    if (IsDescending(u.GetStateCode()) && pitch < 0.0f) return std::min(-pitch, kDescentNoseUp);
    return pitch;
}

float ZVPMAirplane::ComputeBankAngle(const ZVComplexUnit& u, float yawVelocity)
{
    const ZVUnitClass* c = u.GetClass();
    const float m = GetMaxAngularVelocity(u);
    // A class that cannot turn never banks.
    if (c == nullptr || !(m > 0.0f)) return 0.0f;
    // The first tenth of the turn rate gives no bank, so small corrections do not tilt the body.
    // The rest is stretched by 1 / 0.9 to reach the full angle: a rate of 0.55 of the maximum
    // gives 0.45 * 1.111 = 0.5 of the class's bank angle, with the sign of the turn.
    float r = yawVelocity / m;
    if (r >= 0.0f)
        r = std::max(r - 0.100000024f, 0.0f);
    else
        r = std::min(r + 0.100000024f, 0.0f);
    return r * 1.1111112f * c->mMaxBankAngle;
}

void ZVPMAirplane::ApplyWobble(ZVComplexUnit& u, const GEOrientation& orientation)
{
    GEOrientation o = orientation;
    ApplyWobbleTo(u, o);
}

void ZVPMAirplane::ApplyWobbleTo(ZVComplexUnit& u, GEOrientation& o)
{
    const ZVUnitClass* c = u.GetClass();
    const float rocking = c != nullptr ? c->mRockingAngle : 0.0f;
    GETransformation t = u.mLocation;
    const float heading = ZVPMForwardYaw(t);
    // The phase advances even during a roll maneuver, so rocking goes on afterwards without a
    // jump.
    const float phase = ZVPMAdvancePhase(u.mWobbleRollPhase, Clock().mStepMilliseconds * kWobbleRate);
    if (phase != u.mWobbleRollPhase) u.mWobbleRollPhase = phase;
    // The cosine term comes down to half the sine of the phase, so the roll swings by three times
    // the class's rocking angle to each side: an angle of 0.02 gives 0.06.
    const float roll = o.GetRoll() + ((std::cos(kHalfPi - phase) + 1.0f) * 0.5f - 0.5f) * rocking * 6.0f;
    o = GEOrientation(o.GetYaw(), o.GetPitch(), roll);
    // During a roll the rocking stays in o alone. UpdateRollManeuver writes the pose itself, and a
    // write here would put a second attitude on the unit in the same step.
    if (u.mManeuver.mPresent != 0 && u.mManeuver.mWord == kManeuverRoll) return;
    SetRotation(t, heading, o.GetPitch(), roll);
    // Rocking alone never re-evaluates the zones the unit is in.
    const uint8_t zones = u.mUpdateZonesOnMove;
    u.mUpdateZonesOnMove = 0;
    SetUnitTransformation(u, t);
    u.mUpdateZonesOnMove = zones;
}

void ZVPMAirplane::UpdateManeuver(ZVComplexUnit& u, uint32_t)
{
    GEOrientation o = u.mOrientation;
    UpdateManeuverWith(u, o);
}

// Words other than these two leave the unit alone. EndManeuver can be overridden, so a derived
// class may give word 1 a maneuver of its own.
void ZVPMAirplane::UpdateManeuverWith(ZVComplexUnit& u, GEOrientation& o)
{
    if (u.mManeuver.mPresent == 0) return;
    if (u.mManeuver.mWord == kManeuverEnd)
        EndManeuver(u);
    else if (u.mManeuver.mWord == kManeuverRoll)
        UpdateRollManeuver(u, o);
}

void ZVPMAirplane::EndManeuver(ZVComplexUnit& u)
{
    // The record is cleared but left marked as present, unlike at the end of a roll, where nothing
    // is set after clearing.
    u.mManeuver = ZVManeuverRecord();
    u.mManeuver.mPresent = 1;
}

// Only the signed turn is used; the yaw and its velocity are dropped. Without a waypoint the
// result is positive, which stands for a forward roll. Circling or holding the heading reports 0,
// which the roll's tests count with the negative side.
float ZVPMAirplane::TurnTowardFrontWaypoint(ZVComplexUnit& u)
{
    if (u.mWaypoints.empty()) return 1.0f;
    float turn = 0.0f, w = 0.0f, yaw = 0.0f;
    SteerTowardsPoint(u, u.mLocation.GetPosition(), u.mWaypoints.front().mPoint, turn, w, yaw, false, true);
    return turn;
}

// The record carries the roll between steps. mBytes tell whether it has started, is reversed and
// is done; mWords hold whether a mark is set, the mark in percent and the bits of the starting
// roll. mOrientations[0] is the attitude shown, and mOrientations[1] holds phase, progress and
// speed-up in its yaw, pitch and roll.
void ZVPMAirplane::UpdateRollManeuver(ZVComplexUnit& u, GEOrientation& o)
{
    ZVManeuverRecord& m = u.mManeuver;
    const float heading = ZVPMForwardYaw(u.mLocation);
    auto write = [&](float roll) {
        GETransformation t = u.mLocation;
        SetRotation(t, heading, o.GetPitch(), roll);
        SetUnitTransformation(u, t);
    };
    if (m.mBytes[2] != 0) {
        // Done: the roll returns to the flight roll.
        const float roll = StepAngle(m.mOrientations[0].GetRoll(), o.GetRoll(),
                                     Clock().mStepSeconds * 0.45f * u.mVelocity, true);
        // The maneuver is over only when the roll has met the flight roll exactly. Clearing the
        // record then gives the roll back to the normal step.
        if (roll == o.GetRoll()) {
            m = ZVManeuverRecord();
            return;
        }
        m.mOrientations[0] = GEOrientation(m.mOrientations[0].GetYaw(), m.mOrientations[0].GetPitch(), roll);
        o = GEOrientation(o.GetYaw(), o.GetPitch(), roll);
        write(roll);
        return;
    }
    float phase = m.mOrientations[1].GetYaw(), progress = m.mOrientations[1].GetPitch();
    float speedUp = m.mOrientations[1].GetRoll();
    if (m.mBytes[0] == 0) {
        // The phase starts at the bottom of the sine, where progress is 0. A reversed roll reads
        // the same sine mirrored and runs from 1 down to 0.
        phase = -kHalfPi;
        m.mWords[2] = ToBits(o.GetRoll());
        progress = 0.0f;
        speedUp = 0.0f;
        m.mBytes[1] = 0;
        if (!u.mWaypoints.empty() && TurnTowardFrontWaypoint(u) <= 0.0f) {
            m.mBytes[1] = 1;
            progress = 1.0f;
        }
        m.mBytes[0] = 1;
        m.mWords[0] = 0;
        u.CreateEvent(154, 0, nullptr, false, false);
    } else if (m.mWords[0] == 0 && !u.mWaypoints.empty() && TurnTowardFrontWaypoint(u) <= 0.0f) {
        // The first later step in which the turn is not positive marks the progress from which the
        // roll speeds up. The mark is rounded back toward the roll's start, so 0.374 gives 37
        // forward and 38 reversed, and the fraction computed from it does not start below 0.
        const float percent = progress * 100.0f;
        int32_t mark = m.mBytes[1] == 0 ? int32_t(std::floor(percent)) : int32_t(std::ceil(percent));
        // A forward mark of 100 or a reversed one of 0 would leave no distance to divide by, so it
        // is moved to the other end.
        if (m.mBytes[1] == 0 && mark >= 100) mark = 0;
        if (m.mBytes[1] != 0 && mark < 1) mark = 100;
        m.mWords[0] = 1;
        m.mWords[1] = uint32_t(mark);
    }
    const bool reversed = m.mBytes[1] != 0;
    // The speed-up comes from the step before and is at most 1, so the roll runs at no more than
    // twice its base rate.
    phase = ZVPMAdvancePhase(phase, Clock().mStepMilliseconds * (speedUp + 1.0f) * kRollRate);
    const float angle = reversed ? -phase : phase;
    const float p = (std::cos(kHalfPi - angle) + 1.0f) * 0.5f;
    // Past the top of the sine progress turns back, and that is the sign that the roll is
    // complete. The attitude of the step before stays in the record, and the next step starts
    // easing from it.
    if (reversed ? p >= progress : p <= progress) {
        m.mBytes[2] = 1;
        return;
    }
    if (m.mWords[0] != 0) {
        const float mark = float(m.mWords[1]) * 0.01f;
        const float x = reversed ? (mark > 0.0f ? (mark - p) / mark : 1.0f)
                                 : (mark < 1.0f ? (p - mark) / (1.0f - mark) : 1.0f);
        // The speed-up rises from 0 at the mark to 1 halfway through the rest and falls to 0 at
        // the end. With a mark of 0.2 and progress 0.6, x is 0.4 / 0.8 = 0.5 and the next step
        // runs at double rate.
        speedUp = std::cos(kHalfPi - x * kPi);
    }
    // Progress 1 is one full turn, so the roll ends where it began. Progress only adds to the
    // starting roll, so wrapping is needed on the upper side alone.
    float roll = FromBits(m.mWords[2]) + p * kTwoPi;
    while (roll > kPi) roll -= kTwoPi;
    m.mOrientations[0] = GEOrientation(u.mOrientation.GetYaw(), o.GetPitch(), roll);
    m.mOrientations[1] = GEOrientation(phase, p, speedUp);
    o = GEOrientation(o.GetYaw(), o.GetPitch(), roll);
    write(roll);
}

void ZVPMAirplane::Impact(ZVComplexUnit& u, const RTSTile* tile)
{
    // The number is drawn even when no picker is set, so the generator is called equally often
    // either way.
    const double draw = Draw();
    if (gCrashAnimation != nullptr) u.mAnimation = gCrashAnimation(u, draw);
    u.CreateEvent(121, 0, nullptr, false, false);
    // Ground below 0 adds a second event to the crash; a missing tile does not.
    if (tile != nullptr && tile->GetElevation() < 0.0f) u.CreateEvent(5, 0, nullptr, false, false);
}

float ZVPMAirplane::GetCrashSpinRate(const ZVComplexUnit& u, float yawVelocity)
{
    if (!std::isfinite(yawVelocity)) return 0.0f;
    // The absolute value keeps the lower bound at or below the upper one, as std::clamp requires.
    // A NaN or infinite rate or limit gives 0 instead of spreading into the attitude.
    const float limit = std::fabs(GetMaxAngularVelocity(u) * 1.01f);
    return std::isfinite(limit) ? std::clamp(yawVelocity, -limit, limit) : 0.0f;
}

void ZVPMAirplane::StartFall(ZVComplexUnit& u, float& pitch, float& roll)
{
    pitch = u.mOrientation.GetPitch();
    roll = u.mOrientation.GetRoll();
    // An airplane hit in the middle of a maneuver falls from the maneuver's attitude, not from the
    // flight attitude beneath it. The record is then cleared, so later steps go on from the
    // falling attitude stored in mOrientation.
    if (u.mManeuver.mPresent != 0 && u.mManeuver.mWord != 0) {
        pitch = u.mManeuver.mOrientations[0].GetPitch();
        roll = u.mManeuver.mOrientations[0].GetRoll();
        u.mManeuver = ZVManeuverRecord();
    }
}

void ZVPMAirplane::UpdateDying(ZVComplexUnit& u)
{
    const float dt = Clock().mStepSeconds;
    ApplyAltitudeScale(u);
    GETransformation t = u.mLocation;
    const float heading = ZVPMForwardYaw(t);
    float pitch = 0.0f, roll = 0.0f;
    StartFall(u, pitch, roll);
    if (t.GetZ() <= 0.0f) {
        // Sinking or lying on the ground, nose down.
        pitch = StepAngle(pitch, -kHalfPi, dt * 0.04f, true);
        u.SetOrientation(GEOrientation(u.mOrientation.GetYaw(), pitch, roll), false);
        SetRotation(t, u.mOrientation.GetYaw(), pitch, roll);
        t.SetZ(t.GetZ() - 0.15f * dt);
        const RTSTile* tile = u.GetTile();
        if (tile != nullptr && t.GetZ() < tile->GetElevation()) u.SetVelocity(0.0f);
        SetUnitTransformation(u, t);
        return;
    }
    const float ta = GetTurnAcceleration(u), maxTurn = GetMaxAngularVelocity(u);
    const float pitchVelocity = std::max(u.mAngularVelocity.GetPitch() - ta * dt * 0.035f, -maxTurn);
    // The nose drops slowly, with 3.5 percent of the turn acceleration, and stops at the dive
    // limit.
    pitch = std::max(pitch + pitchVelocity * dt, kDivePitchLimit);
    float rollVelocity = u.mAngularVelocity.GetRoll();
    const RTSTile* here = u.GetTile();
    // The body starts to spin only within 2 units of the tile's elevation, toward the side it was
    // turning to. A spin once begun goes on, since the roll velocity is stored and applied on each
    // step in the air.
    if (here != nullptr && std::fabs(t.GetZ() - here->GetElevation()) <= 2.0f) {
        const float limit = std::fabs(maxTurn * 1.01f);
        const float sign = u.mAngularVelocity.GetYaw() >= 0.0f ? 1.0f : -1.0f;
        rollVelocity = std::clamp(rollVelocity + sign * ta * 1.01f * dt, -limit, limit);
    }
    roll += rollVelocity * dt;
    u.mAngularVelocity = GEOrientation(u.mAngularVelocity.GetYaw(), pitchVelocity, rollVelocity);
    u.SetOrientation(GEOrientation(heading, pitch, roll), false);
    u.mAppearanceOrientation = GEOrientation(heading, pitch, roll);
    u.SetVelocity(std::min(u.mVelocity + GetAcceleration(u) * dt, u.GetMaxVelocity()));
    MoveForward(t, heading, pitch, u.mVelocity);
    SetRotation(t, heading, pitch, roll);
    const RTSTile* tile = TileUnder(t.GetX(), t.GetY());
    if (t.GetZ() <= 0.0f) Impact(u, tile);
    // On a tile, its elevation decides. Over a bed below 0 an airplane that has just passed level
    // 0 therefore keeps its speed and goes on sinking; off the map level 0 is the limit.
    const bool under = tile != nullptr ? t.GetZ() < tile->GetElevation() : t.GetZ() <= 0.0f;
    if (under) u.SetVelocity(0.0f);
    SetUnitTransformation(u, t);
    // Rocking would write the pose again, so it is left out once the body is in the ground.
    if (!under) {
        GEOrientation o = u.mOrientation;
        ApplyWobbleTo(u, o);
    }
}

// The result is not below the minimum, which is also what a place without a tile gives. On ground
// at 1, a model 2 high asks for 1 + 2 + 0.7 = 3.7, so a minimum of 3 is raised to 3.7.
float ZVPMAirplane::GetClearanceHeight(float x, float y, float minimum, const ZVComplexUnit* ignore)
{
    const RTSTile* tile = TileUnder(x, y);
    if (tile == nullptr) return minimum;
    const float ground = tile->GetElevation();
    float h = std::max(ground, minimum);
    for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) {
        auto* simple = dynamic_cast<ZVUnit*>(n->mUnit);
        const ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        // The ignored unit and classes with flag 0 do not raise the height. A unit without a model
        // counts as 0 high and still asks for 0.7 above the ground.
        if (other == nullptr || other == ignore || ClassFlagZero(other->GetClass())) continue;
        const float extent = other->mModel != nullptr ? other->mModel->GetModelHeight() * other->mModelScale : 0.0f;
        h = std::max(h, ground + extent + 0.7f);
    }
    return h;
}
