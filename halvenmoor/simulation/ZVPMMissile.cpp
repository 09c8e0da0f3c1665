/*
 * Flies missiles in two phases, launch while mFlightTime is 1 or more and homing after that, with
 * a separate pair of steps for the cruise type. Each step works on a copy of the unit's
 * transformation, turns it by quaternion where the phase steers, moves it along its own forward
 * axis and passes it to Finish, which writes it back. The rotation has to be set before the move,
 * since the direction of travel is read from it. mFlightTime is only read here.
 */
#include "halvenmoor/simulation/ZVPMMissile.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPMProjectile.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kCruiseMissileType = 55;
// Squared distance over the ground, about 3.46 units, at which a cruise missile starts its dive.
constexpr float kDiveRadiusSquared = 12.0f;

float StepSeconds() { return ZVGetSimulationClock().mStepSeconds; }

bool IsCruise(const ZVComplexUnit& u) { return u.GetClass() != nullptr && u.GetClass()->mTypeCode == kCruiseMissileType; }

float CruiseHeight(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mCruiseHeight : 0.0f; }

GEVector Forward(const GETransformation& t)
{
    GEVector f;
    t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    return f;
}

// The interpolation share toward a target rotation under the turn limit a:
// the whole way when no component differs by more than a.
float TurnShare(const GEQuaternion& q, const GEQuaternion& target, float a)
{
    // Compare against the target on the same half of the sphere as q.
    const float dot = q.GetX() * target.GetX() + q.GetY() * target.GetY() + q.GetZ() * target.GetZ() +
                      q.GetW() * target.GetW();
    // A quaternion and its negative are the same rotation; without the flip, two nearly equal
    // rotations could appear far apart and be turned too slowly.
    const float s = dot < 0.0f ? -1.0f : 1.0f;
    const float m = std::max({std::fabs(target.GetX() * s - q.GetX()), std::fabs(target.GetY() * s - q.GetY()),
                              std::fabs(target.GetZ() * s - q.GetZ()), std::fabs(target.GetW() * s - q.GetW())});
    // The limit applies to quaternion components, not to an angle: a largest difference of 0.2
    // under a limit of 0.05 gives a share of 0.25. Equal rotations return here, before a division
    // by 0.
    if (!(m > a)) return 1.0f;
    return a / m;
}

void SetRotation(GETransformation& t, const GEQuaternion& q)
{
    // The position is put back after the conversion, so only the rotation changes.
    const GE3DPoint p = t.GetPosition();
    q.ConvertTo(t);
    t.SetPosition(p);
}

} // namespace

GEQuaternion ZVPMMissile::RotationOf(float yaw, float pitch)
{
    GETransformation m;
    m.SetOrientationYPR(yaw, pitch, 0.0f);
    return GEQuaternion(m);
}

float ZVPMMissile::GroundAt(float x, float y, bool* onMesh)
{
    if (onMesh != nullptr) *onMesh = false;
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return 0.0f;
    const GETerrainMesh& mesh = *map->GetTerrainMesh();
    if (!mesh.GetIsValidMeshZPoint(x, y)) return 0.0f;
    if (onMesh != nullptr) *onMesh = true;
    // Rounds to the nearest tile, 3.6 to 4; the absolute value keeps a slightly negative
    // coordinate from wrapping in the unsigned cast.
    const auto tx = (unsigned long)std::floor(std::fabs(x) + 0.5f);
    const auto ty = (unsigned long)std::floor(std::fabs(y) + 0.5f);
    // Water counts as height 0 but still reports onMesh as true, so it takes part in the averaging
    // of UpdateCruiseHoming.
    if (!mesh.GetIsValidPoint(tx, ty) || mesh.GetIsWaterTile(tx, ty)) return 0.0f;
    return mesh.GetMeshZ(x, y);
}

GE3DPoint ZVPMMissile::GetAimPoint(const ZVComplexUnit& u)
{
    GE3DPoint aim = u.mLocation.GetPosition();
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal == nullptr) return aim;
    if (goal->GetType() == kzvGoalAttackUnit || goal->GetType() == kzvGoalCastCalamity) {
        // A target unit is aimed at where it stands now, so the aim follows it each step; without
        // one the goal's fixed point serves.
        if (const ZVComplexUnit* target = goal->GetWorkTarget()) return target->mLocation.GetPosition();
    }
    goal->GetTargetPoint(aim);
    return aim;
}

void ZVPMMissile::Update(ZVComplexUnit& u) { ZVPMDispatchAction(*this, u); }

void ZVPMMissile::UpdateFollowPath(ZVComplexUnit& u)
{
    // Stored before anything moves, so it holds the place where this step began.
    ZVPreviousPosition(u) = u.mLocation.GetPosition();
    const bool launching = u.mFlightTime >= 1;
    if (IsCruise(u)) {
        if (launching)
            UpdateCruiseLaunch(u);
        else
            UpdateCruiseHoming(u);
    } else if (launching) {
        UpdateBoost(u);
    } else {
        UpdateHoming(u);
    }
}

void ZVPMMissile::SpeedStep(ZVComplexUnit& u, GETransformation& t)
{
    const float dt = StepSeconds();
    // Speed only rises here, up to the maximum, and the move already uses the new value.
    const float v = std::min(u.mVelocity + GetAcceleration(u) * dt, u.GetMaxVelocity());
    u.SetVelocity(v);
    const GEVector f = Forward(t);
    t.Translate(f.GetX() * v * dt, f.GetY() * v * dt, f.GetZ() * v * dt);
}

void ZVPMMissile::Finish(ZVComplexUnit& u, const GETransformation& t)
{
    SetUnitTransformation(u, t);
    u.SetOrientation(GEOrientation(t.GetYaw(), t.GetPitch(), 0.0f), true);
}

void ZVPMMissile::UpdateBoost(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    SpeedStep(u, t);
    Finish(u, t);
}

void ZVPMMissile::UpdateCruiseLaunch(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    const float T = u.GetClass() != nullptr ? float(u.GetClass()->mMissileBoostTimeMs) : 0.0f;
    const float F = float(u.mFlightTime);
    // A launch of no duration is over: the missile stands at its cruise
    // height on its cruise heading.
    if (!(T > 0.0f)) {
        SetRotation(t, RotationOf(ZVCruiseHeading(u), 0.0f));
        t.SetZ(GroundAt(t.GetX(), t.GetY()) + CruiseHeight(u));
        Finish(u, t);
        return;
    }
    const float half = T * 0.5f;
    // F is the time left, so the turn and the forward motion wait for the second half of the
    // launch. With T at 2000 and F at 500 the turn from straight up to the cruise heading is half
    // done.
    if (F <= half) {
        const GEQuaternion a = RotationOf(ZVLaunchYaw(u), kHalfPi);
        const GEQuaternion b = RotationOf(ZVCruiseHeading(u), 0.0f);
        GEQuaternion q;
        a.Slerp(b, std::clamp((half - F) / half, 0.0f, 1.0f), q);
        SetRotation(t, q);
        SpeedStep(u, t);
    }
    // A sine ease from 0 to 1: with T at 2000, F at 2000 gives 0, 1000 gives 0.5 and 0 gives 1.
    // The height set from it replaces whatever climb SpeedStep made.
    const float k = (std::sin(std::clamp((T - F) / T, 0.0f, 1.0f) * kPi - kHalfPi) + 1.0f) * 0.5f;
    const float ground = GroundAt(t.GetX(), t.GetY());
    t.SetZ(ground * (1.0f - k) + (ground + CruiseHeight(u)) * k);
    Finish(u, t);
}

void ZVPMMissile::UpdateHoming(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    const float dt = StepSeconds();
    const GE3DPoint aim = GetAimPoint(u);
    float dx = aim.GetX() - t.GetX(), dy = aim.GetY() - t.GetY(), dz = aim.GetZ() - t.GetZ();
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    // On the aim point itself there is no direction; the missile keeps its rotation and the
    // division by 0 is avoided.
    if (l > 0.0f) {
        dx /= l;
        dy /= l;
        dz /= l;
        // Yaw 0 looks along y. The pitch comes out as a quarter turn up for a target straight
        // above, 0 for a level one and a quarter turn down for one below.
        const GEQuaternion target =
            RotationOf(UMArcTan2(-dx, dy), std::acos(std::clamp(-dz, -1.0f, 1.0f)) - kHalfPi);
        const GEQuaternion q(t);
        GEQuaternion turned;
        q.Slerp(target, TurnShare(q, target, GetMaxAngularVelocity(u) * dt), turned);
        SetRotation(t, turned);
    }
    const GEVector f = Forward(t);
    const float cosine = l > 0.0f ? std::clamp(f.GetX() * dx + f.GetY() * dy + f.GetZ() * dz, -1.0f, 1.0f) : 1.0f;
    // The angle still left after the turn, as a share of a half turn, slows the missile: 90
    // degrees off gives 0.5 and 75 percent of top speed, and straight behind falls to the floor of
    // 25 percent.
    const float e = std::acos(cosine) / kPi;
    const float s = std::max(1.0f - e * e, 0.25f) * u.GetMaxVelocity();
    const float v = ZVPMStepValue(u.mVelocity, s, GetAcceleration(u) * dt);
    u.SetVelocity(v);
    t.Translate(f.GetX() * v * dt, f.GetY() * v * dt, f.GetZ() * v * dt);
    Finish(u, t);
}

void ZVPMMissile::UpdateCruiseHoming(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    const float dt = StepSeconds();
    const GE3DPoint aim = GetAimPoint(u);
    const float dx = aim.GetX() - t.GetX(), dy = aim.GetY() - t.GetY();
    const float r2 = dx * dx + dy * dy;
    const bool diving = !(r2 > kDiveRadiusSquared);
    const GEQuaternion target = RotationOf(UMArcTan2(-dx, dy), diving ? -kHalfPi : 0.0f);
    const GEQuaternion q(t);
    const float a = GetMaxAngularVelocity(u) * dt;
    GEQuaternion turned;
    // In the dive the turn limit itself is the share of the way, instead of being scaled by the
    // difference left.
    q.Slerp(target, diving ? std::clamp(a, 0.0f, 1.0f) : TurnShare(q, target, a), turned);
    SetRotation(t, turned);
    // Cruise height is held only outside the dive. The radius also guarantees that r is not 0 in
    // the divisions.
    if (!diving) {
        const float r = std::sqrt(r2);
        const float ux = dx / r, uy = dy / r;
        float sum = 0.0f;
        int count = 0;
        // Averaging the ground here and at one and two units ahead lets the missile begin to rise
        // before a slope. Points off the mesh are left out: heights 0 and 3 with the third point
        // off it give 1.5.
        for (const float ahead : {0.0f, 1.0f, 2.0f}) {
            bool onMesh = false;
            const float z = GroundAt(t.GetX() + ux * ahead, t.GetY() + uy * ahead, &onMesh);
            if (onMesh) {
                sum += z;
                ++count;
            }
        }
        float ground = 0.0f;
        if (count > 0) {
            ground = sum / float(count);
        } else if (const ZVMap* map = ZVGetUnitServices().mMap) {
            long tx = 0, ty = 0;
            // With no sample on the mesh, the height at the missile's own tile is used, or 0 if it
            // has none.
            if (map->GetTileAtPoint(t.GetPosition(), tx, ty) != nullptr) ground = GroundAt(float(tx), float(ty));
        }
        t.SetZ(ground + CruiseHeight(u));
    }
    SpeedStep(u, t);
    Finish(u, t);
}
