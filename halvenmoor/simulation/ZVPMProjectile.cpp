#include "halvenmoor/simulation/ZVPMProjectile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// The class whose shots tumble as they drop (unit id mod 5 half turns).
constexpr int32_t kTumblingClassId = 1544;

float Gravity(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mAcceleration : 0.0f; }

bool FliesAPath(const ZVComplexUnit& u) { return u.GetClass() != nullptr && u.GetClass()->mLoopedFlight != 0; }

// The elevation of a unit direction: arccos(-z) - pi/2 (the arc cosine of
// a clamped argument, so that rounding cannot give NaN).
float Elevation(float z) { return std::acos(std::clamp(-z, -1.0f, 1.0f)) - kHalfPi; }

GE3DPoint AttackGroundTarget(const ZVComplexUnit& u)
{
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    if (const ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalAttackGround)
        goal->GetTargetPoint(target);
    return target;
}

// The pose goes to the transformation only: the orientation record keeps
// the launch heading and elevation the flight is computed from.
void Place(ZVPhysicsModel& model, ZVComplexUnit& u, const GE3DPoint& position, float yaw, float pitch, float roll)
{
    GETransformation t = u.mLocation;
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(position);
    model.SetUnitTransformation(u, t);
}

} // namespace

void ZVPMDispatchAction(ZVPhysicsModel& model, ZVComplexUnit& u)
{
    switch (u.mCurrentPhysicsAction) {
    case kzvPhysicsFollowPath: model.UpdateFollowPath(u); break;
    case kzvPhysicsFaceTarget: model.UpdateFaceTarget(u); break;
    case kzvPhysicsDying: model.UpdateDying(u); break;
    case kzvPhysicsIdle: model.UpdateIdle(u); break;
    case kzvPhysicsStop: model.UpdateStopping(u); break;
    case kzvPhysicsTurnToFacing: model.UpdateTurnToFacing(u); break;
    default: break;
    }
}

void ZVPMProjectile::Update(ZVComplexUnit& u) { ZVPMDispatchAction(*this, u); }

void ZVPMProjectile::UpdateFollowPath(ZVComplexUnit& u)
{
    if (FliesAPath(u))
        UpdatePathFlight(u);
    else
        UpdateBallistic(u);
}

float ZVPMProjectile::GetLaunchSpeed(const ZVComplexUnit& u)
{
    float d = ZVTargetDistance(u);
    if (d == 0.0f) {
        // The shot flies by its launcher's range, also once the launcher has
        // left the game (the saved shot carries that range, as a loaded game
        // cannot find the launcher).
        const ZVComplexUnit* launcher = u.mCreator.Get();
        d = launcher != nullptr ? launcher->GetRange() : 0.0f;
    }
    float v = u.GetClass() != nullptr ? ZVUUGetProjectileLaunchSpeed(*u.GetClass(), d) : 0.0f;
    if (!(v > 0.001f) && u.GetStats() != nullptr) v = u.GetStats()->mLaunchSpeed;
    return v;
}

void ZVPMProjectile::UpdateBallistic(ZVComplexUnit& u)
{
    ZVPreviousPosition(u) = u.mLocation.GetPosition();
    const float t = float(u.mFlightTime) * 0.001f;
    const float p = u.mOrientation.GetPitch(), y = u.mOrientation.GetYaw();
    const float c = p == 0.0f ? 1.0f : std::cos(p), s = p == 0.0f ? 0.0f : std::sin(p);
    const float v = GetLaunchSpeed(u);
    const float g = Gravity(u);

    GETransformation frame;
    frame.SetOrientationYPR(y, 0.0f, 0.0f);
    GE3DPoint displacement;
    frame.ApplyWithoutTranslation(GE3DPoint(0.0f, v * c * t, v * s * t - 0.5f * g * t * t), displacement);
    const GE3DPoint& start = u.mProjectileStart;
    const GE3DPoint position(start.GetX() + displacement.GetX(), start.GetY() + displacement.GetY(),
                             start.GetZ() + displacement.GetZ());

    const float dy = v * c, dz = v * s - g * t;
    const float length = std::sqrt(dy * dy + dz * dz);
    const float elevation = length > 0.0f ? Elevation(dz / length) : 0.0f;

    if (u.GetClass() != nullptr && u.GetClass()->mId == kTumblingClassId) {
        const GE3DPoint target = AttackGroundTarget(u);
        const float h0 = std::max(start.GetZ() - target.GetZ(), 0.0001f);
        const float h = std::max(ZVPreviousPosition(u).GetZ() - target.GetZ(), 0.0001f);
        const float q = h0 - h;
        u.mModelScale = std::max(q, 0.1f) / h0 * 0.4f + 0.15f;
        const float turns = float(u.GetID() % 5u);
        Place(*this, u, position, turns * kPi * q / h0, 0.0f, 0.0f);
        return;
    }
    Place(*this, u, position, y, elevation, 0.0f);
}

void ZVPMProjectile::UpdatePathFlight(ZVComplexUnit& u)
{
    std::vector<GE3DPoint> path;
    ZVUUBuildProjectileFlightPath(u, path);
    const float t = float(u.mFlightTime) * 0.001f;
    const size_t segments = path.size() > 1 ? path.size() - 1 : 0;
    if (segments == 0) return;
    // The segment lengths follow from the path, itself a function of the
    // launch data, so they are measured again rather than kept.
    std::vector<float> lengths(segments);
    float total = 0.0f;
    for (size_t i = 0; i < segments; ++i) {
        lengths[i] = ZVUUGetSplineLength(path, 0.05f, uint32_t(i));
        total += lengths[i];
    }
    if (t == 0.0f) u.SetVelocity(0.04f * total);

    float d = u.mVelocity * t;
    size_t segment = 0;
    while (segment + 1 < segments && d >= lengths[segment]) {
        d -= lengths[segment];
        ++segment;
    }
    // Along a segment by the share walked; past the end of the path the
    // shot stays on the last point.
    float param = 0.0f;
    if (d < 0.0f)
        segment = 0;
    else
        param = lengths[segment] > 0.0f ? std::min(d / lengths[segment], 1.0f) : 1.0f;
    GE3DPoint position = path.front();
    ZVUUGetSplinePoint(path, param, uint32_t(segment), position);

    const float travelled = u.mVelocity * t;
    const float r = total > 0.0f ? travelled / total : 1.0f;
    const float k = float(u.GetID() % 5u);
    const float y0 = ZVLaunchYaw(u);
    const float swung = y0 + k * 2.0f * kPi + kHalfPi;
    float yaw = u.mLocation.GetYaw();
    if (r >= 0.1f && u.mAnimation != 13 && u.mAnimation != 10 && u.mAnimationRecordKind != 13 &&
        u.mAnimationRecordKind != 10) {
        u.SetAnimation(13, -1, 0, false);
    } else if (u.mAnimation == 13) {
        const float f = total > 0.0f ? std::min(1.0f, travelled / (0.8f * total)) : 1.0f;
        yaw = y0 * (1.0f - f) + swung * f;
    }
    if (u.mAnimation == 10) {
        yaw = swung;
    } else if (r >= 0.8f && u.mAnimationRecordKind != 10 && u.mGraphicsFrame == 28) {
        u.SetAnimation(10, -1, 0, false);
        yaw = swung;
    }
    Place(*this, u, position, yaw, 0.0f, 0.0f);
    u.mModelScale = std::max(r, 0.1f) * 0.5f + 0.15f;
}

void ZVPMProjectile::UpdateDying(ZVComplexUnit& u)
{
    const GE3DPoint here = u.mLocation.GetPosition();
    if (here.GetZ() > 0.0f) return;
    GE3DPoint ground = here;
    if (const ZVMap* map = ZVGetUnitServices().mMap) map->SnapPointToTerrain(ground);
    if (!(here.GetZ() > ground.GetZ())) return;

    GE3DPoint f;
    u.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), f);
    const float e = Elevation(f.GetZ());
    const float yaw = UMArcTan2(-f.GetX(), f.GetY());
    const float dt = ZVGetSimulationClock().mStepSeconds;
    const float ce = e == 0.0f ? 1.0f : std::cos(e);
    // A shot pointing straight down has no forward step (the speed over
    // cos e runs off to infinity).
    const float step = ce > 1e-4f ? u.mVelocity / ce * 0.1f * dt : 0.0f;
    const GE3DPoint moved(here.GetX() + f.GetX() * step, here.GetY() + f.GetY() * step, here.GetZ() + f.GetZ() * step);
    float fx = f.GetX(), fy = f.GetY(), fz = f.GetZ() - dt * Gravity(u) * 0.2f;
    const float l = std::sqrt(fx * fx + fy * fy + fz * fz);
    if (l > 0.0f) {
        fx /= l;
        fy /= l;
        fz /= l;
    }
    Place(*this, u, moved, yaw, Elevation(fz), 0.0f);
}
