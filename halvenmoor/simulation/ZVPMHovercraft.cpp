/*
 * Drives a hovercraft over land and water, leaving the path following to ZVPMLand. The handlers
 * that brake or turn share one order: settle yaw and speed, find the point, seat it, tilt to the
 * slope, store the orientation, write the pose, then rock. Rocking must come last, since it reads
 * the written pose and adds to the tilt it is given. It goes into the pose and mAngleB but not
 * into mOrientation, so it does not build up from step to step.
 */
#include "halvenmoor/simulation/ZVPMHovercraft.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// A full turn of the phase takes 9,600 ms at this rate and 4,000 ms at the pitch rate below.
constexpr float kRollPhaseRate = 0.0006544985f;  // per millisecond
constexpr float kPitchPhaseRate = 0.0015707965f; // per millisecond

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }
ZVMap* Map() { return ZVGetUnitServices().mMap; }

float RideHeight(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mSubmergeHeight : 0.0f; }

bool OnWaterTile(const ZVComplexUnit& u)
{
    const RTSTile* tile = u.GetTile();
    if (tile == nullptr) return false;
    const uint32_t kind = tile->GetTerrainKind();
    return kind == krtsKindDeepWater || kind == krtsKindShallowWater;
}

// On land a started rocking runs back to rest: a step toward 0, 0 when
// closer than a step or below 0.001.
float SettlePhase(float phase, float step)
{
    // The exact 0 matters: on land, ApplyWobble goes on until both phases equal it.
    if (std::fabs(phase) <= step) return 0.0f;
    phase += phase > 0.0f ? -step : step;
    if (std::fabs(phase) < 0.001f) return 0.0f;
    return ZVPMAdvancePhase(phase, 0.0f);
}

} // namespace

void ZVPMHovercraft::Update(ZVComplexUnit& u)
{
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath: ZVPMLand::UpdateFollowPath(u); break;
    case kzvPhysicsFaceTarget: UpdateFaceTarget(u); break;
    case kzvPhysicsDying:
        UpdateDying(u);
        // Forces still act on a dying unit, but it is no longer checked for collisions.
        if (!u.mForceObjects.IsEmpty()) ApplyForces(u);
        return;
    case kzvPhysicsIdle: UpdateIdle(u); break;
    case kzvPhysicsStop: UpdateStopping(u); break;
    case kzvPhysicsTurnToFacing: UpdateTurnToFacing(u); break;
    default:
        if (u.mHitPoints >= 1) CheckCollisions(u);
        return;
    }
    CheckCollisions(u);
}

void ZVPMHovercraft::Seat(ZVComplexUnit& u, GE3DPoint& p, bool restingAnimation)
{
    if (ZVMap* map = Map()) map->SnapPointToTerrain(p);
    const float h = RideHeight(u);
    // Keeps the unit from following deep ground down: with a class height of -0.5, ground at -2
    // seats it at -0.5, while ground at -0.3 is left alone. A height of 0 or more, or no class,
    // switches this off.
    if (h < 0.0f && p.GetZ() < h) {
        p.SetZ(h);
        // Requested only when another animation is set, so a resting unit does not ask for it anew
        // each step.
        if (restingAnimation && u.mAnimation != 2) u.SetAnimation(2, -1, 0, false);
    }
}

void ZVPMHovercraft::Tilt(ZVComplexUnit& u, GETransformation& t, float yaw, float rate, bool admitted, float& pitch,
                          float& roll)
{
    bool inWater = false;
    TiltToTerrain(u, t, yaw, rate, Water::AtHeight, true, pitch, roll, inWater);
    // In water the slope counts only if the place was admitted; otherwise the body lies level.
    if (inWater && !admitted) pitch = roll = 0.0f;
}

// The roll is stored with its sign turned, so code that reads it from mOrientation negates it
// again. While forces are present only the yaw is replaced, and the stored pitch and roll stay as
// they are.
void ZVPMHovercraft::StoreOrientation(ZVComplexUnit& u, float yaw, float pitch, float roll)
{
    if (u.mForceObjects.IsEmpty())
        u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    else
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), true);
}

void ZVPMHovercraft::UpdateFaceTarget(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    GE3DPoint target(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    if (goal != nullptr) {
        ZVComplexUnit* unit = nullptr;
        // The hook may be unset or yield no unit; the goal's own point then serves.
        if (goal->GetType() == kzvGoalAttackUnit && ZVGetMoveGoalHooks().mAttackTarget != nullptr)
            unit = ZVGetMoveGoalHooks().mAttackTarget(goal);
        if (unit != nullptr)
            target = GE3DPoint(unit->mLocation.GetX(), unit->mLocation.GetY(), 0.0f);
        else
            goal->GetTargetPoint(target);
        // Both ends are put at height 0, so steering sees only the distance across the ground.
        target.SetZ(0.0f);
    }
    // A hovercraft has no turret: its body always turns toward the target.
    const GE3DPoint current(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    float yawVelocity = 0.0f, yaw = 0.0f, turn = 0.0f;
    SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, true, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    float v = u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds;
    if (v < 0.0f) v = 0.0f;
    u.SetVelocity(v);

    bool admitted = false;
    GE3DPoint p = MoveForward(u, v, yaw, admitted);
    Seat(u, p, false);
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    // The floor of 0.35 of top speed keeps the body adapting to the slope when it is slow or
    // still.
    Tilt(u, t, yaw, std::max(v, 0.35f * u.GetMaxVelocity()), admitted, pitch, roll);
    StoreOrientation(u, yaw, pitch, roll);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
    ApplyWobble(u, GEOrientation(yaw, pitch, roll));
}

void ZVPMHovercraft::UpdateIdle(ZVComplexUnit& u)
{
    // A unit that is fully still skips moving, seating and tilting and only rocks about its stored
    // angles.
    if (u.mVelocity == 0.0f && u.mAngularVelocity.GetYaw() == 0.0f) {
        ApplyWobble(u, GEOrientation(u.mOrientation.GetYaw(), u.mOrientation.GetPitch(), -u.mOrientation.GetRoll()));
        return;
    }
    UpdateStopping(u);
}

void ZVPMHovercraft::UpdateStopping(ZVComplexUnit& u)
{
    float yawVelocity = 0.0f, yaw = 0.0f;
    DecayYawVelocity(u, yawVelocity, yaw);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    float v = 0.0f;
    if (u.mVelocity > 0.0f) {
        v = u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds;
        if (v < 0.0f) v = 0.0f;
        if (v > u.GetMaxVelocity()) v = u.GetMaxVelocity();
    }
    u.SetVelocity(v);
    bool admitted = false;
    GE3DPoint p;
    if (yawVelocity == 0.0f && v == 0.0f) {
        // At rest the place is still checked, seated and written: a
        // hovercraft on the water keeps rocking.
        p = GE3DPoint(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
        // A move of zero has the current place judged, and the answer decides whether Tilt keeps a
        // slope in water.
        admitted = KeepOnGround(u, GEVector(0.0f, 0.0f, 0.0f), p, yaw);
    } else {
        p = MoveForward(u, v, yaw, admitted);
    }
    Seat(u, p, true);
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    Tilt(u, t, yaw, std::max(v, 0.35f * u.GetMaxVelocity()), admitted, pitch, roll);
    // While forces are present the terrain's tilt gives way to the stored angles, with the sign of
    // the roll turned back.
    if (!u.mForceObjects.IsEmpty()) {
        pitch = u.mOrientation.GetPitch();
        roll = -u.mOrientation.GetRoll();
    }
    StoreOrientation(u, yaw, pitch, roll);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
    ApplyWobble(u, GEOrientation(yaw, pitch, roll));
}

void ZVPMHovercraft::UpdateTurnToFacing(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal == nullptr || goal->GetType() != kzvGoalLocation) return;
    const auto* move = dynamic_cast<const ZVUGLocation*>(goal);
    if (move == nullptr) return;
    // Turning on the spot waits until braking has brought the speed to 0.
    if (u.mVelocity != 0.0f) {
        UpdateStopping(u);
        return;
    }
    float delta = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    StepYaw(u, u.mOrientation.GetYaw(), move->mYaw, delta, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    GE3DPoint p(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    Seat(u, p, true);
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    // The slope is taken at the yaw held before this step's turn. Passing true keeps it in water
    // too, as the unit does not leave its place.
    Tilt(u, t, u.mOrientation.GetYaw(), std::max(u.mVelocity, 0.35f * u.GetMaxVelocity()), true, pitch, roll);
    if (!u.mForceObjects.IsEmpty()) {
        pitch = u.mOrientation.GetPitch();
        roll = -u.mOrientation.GetRoll();
    }
    StoreOrientation(u, yaw, pitch, roll);
    if (u.mHitPoints > 0 && u.IsSubmerged() && u.mAnimation != 2) u.SetAnimation(2, -1, 0, false);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
    ApplyWobble(u, GEOrientation(yaw, pitch, roll));
}

// Puts the unit at a point in one go. The yaw is kept, and speed and turn rate are left as they
// were.
void ZVPMHovercraft::SnapToGround(ZVComplexUnit& u, const GE3DPoint& point)
{
    GE3DPoint p = point;
    Seat(u, p, true);
    GETransformation t;
    t.SetPosition(p);
    const float yaw = u.mOrientation.GetYaw();
    float pitch = 0.0f, roll = 0.0f;
    Tilt(u, t, yaw, std::max(u.mVelocity, 0.35f * u.GetMaxVelocity()), true, pitch, roll);
    if (!u.mForceObjects.IsEmpty()) {
        pitch = u.mOrientation.GetPitch();
        roll = -u.mOrientation.GetRoll();
    }
    StoreOrientation(u, yaw, pitch, roll);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
    ApplyWobble(u, GEOrientation(yaw, pitch, roll));
}

void ZVPMHovercraft::ApplyWobble(ZVComplexUnit& u, const GEOrientation& o)
{
    // Rocking starts on a water tile with the unit submerged, but a phase other than 0 keeps it
    // going, so a unit that reaches land settles instead of stopping in mid-swing.
    if ((OnWaterTile(u) && u.IsSubmerged()) || u.mWobbleRollPhase != 0.0f || u.mWobblePitchPhase != 0.0f)
        ApplyWaterWobble(u, o.GetYaw(), o.GetPitch(), o.GetRoll());
}

void ZVPMHovercraft::ApplyWaterWobble(ZVComplexUnit& u, float, float pitch, float roll)
{
    const ZVUnitClass* c = u.GetClass();
    const float rocking = c != nullptr ? c->mRockingAngle : 0.0f;
    GETransformation t = u.mLocation;
    const float yaw = ZVPMForwardYaw(t);
    const float ms = Clock().mStepMilliseconds;
    // A unit without a tile counts as on water, so its phases advance rather than settle.
    const bool water = u.GetTile() == nullptr || OnWaterTile(u);
    const float rollPhase = water ? ZVPMAdvancePhase(u.mWobbleRollPhase, ms * kRollPhaseRate)
                                  : SettlePhase(u.mWobbleRollPhase, ms * kRollPhaseRate);
    if (rollPhase != u.mWobbleRollPhase) u.mWobbleRollPhase = rollPhase;
    const float pitchPhase = water ? ZVPMAdvancePhase(u.mWobblePitchPhase, ms * kPitchPhaseRate)
                                   : SettlePhase(u.mWobblePitchPhase, ms * kPitchPhaseRate);
    if (pitchPhase != u.mWobblePitchPhase) u.mWobblePitchPhase = pitchPhase;
    // Half the sine of the phase, scaled: a rocking angle of 0.02 at a quarter turn adds 0.05 to
    // the roll and, in the next statement, 0.01 to the pitch.
    const float rolled = roll + ((std::cos(kHalfPi - rollPhase) + 1.0f) * 0.5f - 0.5f) * rocking * 5.0f;
    const float pitched = pitch + ((std::cos(kHalfPi - pitchPhase) + 1.0f) * 0.5f - 0.5f) * rocking;
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(yaw, pitched, rolled);
    t.SetPosition(at);
    u.mAngleB = rolled;
    u.SetTransformation(t, true);
}
