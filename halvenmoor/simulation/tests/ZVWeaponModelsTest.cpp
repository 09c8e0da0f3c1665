/*
 * Checks the movement models of shots and missiles by placing a unit, setting its state by hand
 * and calling the model directly, with no simulation loop around it. Where the path depends on
 * time, the test writes mFlightTime before each update; the homing and sinking tests instead let
 * the model move the unit from one update to the next. Expected values come from closed formulas
 * worked out beside the checks, and the launch rotation is compared with Eigen when that library
 * is available.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPMMissile.h"
#include "halvenmoor/simulation/ZVPMProjectile.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

#if SIMULATION_TESTS_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

namespace {

constexpr float kPi = 3.14159265f;
// Angles are in radians; as a pitch this points straight up, which the cruise launches below start
// from.
constexpr float kHalfPi = 1.5707964f;

using WeaponModels = ModelScene;

} // namespace

TEST_F(WeaponModels, ModelsFillTheirSlots)
{
    // The dynamic_cast gives null both for an empty slot and for a model of another type, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<ZVPMProjectile*>(ZVGetMovementModel(ZVMovementModelId::Projectile)), nullptr);
    EXPECT_NE(dynamic_cast<ZVPMMissile*>(ZVGetMovementModel(ZVMovementModelId::Missile)), nullptr);
    // Comparing pointers shows that the class uses the very instance in the slot, not one of its
    // own.
    EXPECT_EQ(Class(900, 9)->mMovementModel, ZVGetMovementModel(ZVMovementModelId::Projectile));
}

// Flies a 45 degree shot sampled every 50 ms. With g = 9.8 and a range of 10 the speed is about
// 9.9, so 7 along the ground and 7 upwards. The ideal arc comes down after 2 * 7 / 9.8 = 1.43 s,
// and the first sample at or below the ground is the one at 1450 ms.
TEST_F(WeaponModels, ShotTenTilesAwayLandsWithinTheHitRadius)
{
    ZVUnitClass* shell = Class(900, 9);
    shell->mAcceleration = 9.8f;
    ZVUnitClass* gun = Class(901, 2);
    // No target distance is set on the shot, so the launcher's range is the d in the speed
    // formula.
    gun->mRange = 10.0f;
    const float yaw = 0.6f;
    const GE3DPoint start(mX, mY, 0.0f);
    ZVComplexUnit* launcher = Unit(gun, start);
    ZVComplexUnit* p = Unit(shell, start, yaw, kPi / 4);
    p->mProjectileStart = start;
    p->mCreator.Set(launcher);
    p->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    // v = sqrt(g d) at 45 degrees.
    EXPECT_NEAR(ZVPMProjectile::GetLaunchSpeed(*p), std::sqrt(9.8f * 10.0f), 1e-3f);

    GE3DPoint forward;
    GETransformation heading;
    heading.SetOrientationYPR(yaw, 0.0f, 0.0f);
    // Forward is +Y in the unit's own frame; turning ten tiles of it by the yaw gives the expected
    // landing point.
    heading.ApplyWithoutTranslation(GE3DPoint(0.0f, 10.0f, 0.0f), forward);
    const GE3DPoint target(start.GetX() + forward.GetX(), start.GetY() + forward.GetY(), 0.0f);

    ZVPhysicsModel& model = *shell->mMovementModel;
    // The start value of 10 lies above any pitch in use, so the first comparison passes.
    float highest = 0.0f, lastPitch = 10.0f;
    for (int32_t ms = 50; ms < 10000; ms += 50) {
        p->mFlightTime = ms;
        model.Update(*p);
        highest = std::max(highest, p->mLocation.GetZ());
        // The nose drops all the way; the launch elevation stays.
        EXPECT_LT(p->mLocation.GetPitch(), lastPitch);
        lastPitch = p->mLocation.GetPitch();
        EXPECT_EQ(p->mOrientation.GetPitch(), kPi / 4);
        if (p->mLocation.GetZ() <= 0.0f) break;
    }
    // A sample covers 7 * 0.05 = 0.35 tiles of ground, so stopping at the first one below ground
    // overshoots by less than the 0.5 allowed.
    EXPECT_LT(Distance2D(p->mLocation.GetPosition(), target), 0.5f);
    EXPECT_NEAR(highest, 2.5f, 0.1f); // d / 4 at 45 degrees
    EXPECT_LT(lastPitch, 0.0f);
    // The previous position is one step behind.
    EXPECT_GT(ZVPreviousPosition(*p).GetZ(), p->mLocation.GetZ());
}

TEST_F(WeaponModels, LaunchSpeedRulesAndFallback)
{
    ZVUnitClass* shell = Class(900, 9);
    shell->mAcceleration = 4.0f;
    ZVUnitClass* bomb = Class(902, 11);
    bomb->mMaxVelocity = 7.5f;
    EXPECT_EQ(ZVUUGetProjectileLaunchSpeed(*shell, 0.0f), 0.0f);
    // The speed is sqrt(acceleration * distance), here sqrt(4 * 9) = 6, and it falls to 0 at
    // distance 0.
    EXPECT_NEAR(ZVUUGetProjectileLaunchSpeed(*shell, 9.0f), 6.0f, 1e-4f);
    // Kind 11 takes its maximum velocity whatever the distance, so 0 and 100 give the same speed.
    EXPECT_EQ(ZVUUGetProjectileLaunchSpeed(*bomb, 0.0f), 7.5f);
    EXPECT_EQ(ZVUUGetProjectileLaunchSpeed(*bomb, 100.0f), 7.5f);

    // Without a target distance or launcher the speed is 0: the upgrade's
    // launch speed stands in.
    ZVComplexUnit* p = Unit(shell, GE3DPoint(mX, mY, 0.0f));
    p->GetStats()->mLaunchSpeed = 3.25f;
    EXPECT_EQ(ZVPMProjectile::GetLaunchSpeed(*p), 3.25f);
    // A target distance takes precedence over the fallback: sqrt(4 * 4) = 4, although mLaunchSpeed
    // still holds 3.25.
    ZVTargetDistance(*p) = 4.0f;
    EXPECT_NEAR(ZVPMProjectile::GetLaunchSpeed(*p), 4.0f, 1e-4f);
}

// With mLoopedFlight set the shot follows a spline over a fixed 25000 ms, so its position depends
// on mFlightTime and not on a launch speed.
TEST_F(WeaponModels, PathFlightStartsAtTheLaunchPointAndEndsOnTheTarget)
{
    ZVUnitClass* c = Class(903, 9);
    c->mLoopedFlight = 1;
    const GE3DPoint start(mX, mY, 6.0f), target(mX + 8.0f, mY + 8.0f, 0.0f);
    ZVComplexUnit* p = Unit(c, start, 0.4f);
    p->mProjectileStart = start;
    ZVLaunchYaw(*p) = 0.4f;
    p->AssignGoal(new AimGoal(kzvGoalAttackGround, target), false, 0);
    p->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    ZVPhysicsModel& model = *c->mMovementModel;

    p->mFlightTime = 0;
    model.Update(*p);
    EXPECT_NEAR(Distance2D(p->mLocation.GetPosition(), start), 0.0f, 1e-4f);
    EXPECT_NEAR(p->mLocation.GetZ(), start.GetZ(), 1e-4f);
    std::vector<GE3DPoint> path;
    ZVUUBuildProjectileFlightPath(*p, path);
    float total = 0.0f;
    // Adds up the segments between neighbouring points. Writing i + 1 < size keeps an empty path
    // from wrapping the unsigned size below zero.
    for (uint32_t i = 0; i + 1 < path.size(); ++i) total += ZVUUGetSplineLength(path, 0.05f, i);
    // The whole length is flown in 25 s, so the speed is length / 25, or 0.04 of it per second.
    EXPECT_NEAR(p->mVelocity, 0.04f * total, 1e-4f);

    // Halfway the shot is between the ends, and its scale grows with it.
    p->mFlightTime = 12500;
    model.Update(*p);
    EXPECT_GT(Distance2D(p->mLocation.GetPosition(), start), 1.0f);
    // At 12500 of 25000 ms the progress is 0.5, which makes the scale 0.25 + 0.15 = 0.4.
    EXPECT_NEAR(p->mModelScale, 0.5f * 0.5f + 0.15f, 1e-3f);
    EXPECT_EQ(p->mAnimation, 13);

    // Past the end it stays on the last point.
    for (const int32_t ms : {25000, 40000}) {
        p->mFlightTime = ms;
        model.Update(*p);
        EXPECT_NEAR(Distance2D(p->mLocation.GetPosition(), path.back()), 0.0f, 1e-3f) << ms;
        EXPECT_NEAR(p->mLocation.GetZ(), path.back().GetZ(), 1e-3f) << ms;
    }
}

TEST_F(WeaponModels, SpentShotSinksOnlyUnderTheWaterPlane)
{
    ZVUnitClass* c = Class(900, 9);
    c->mAcceleration = 5.0f;
    // A sea bed two units down under the shot.
    GETerrainMesh& mesh = *mScene->GetMap().GetTerrainMesh();
    // The loops lower a block of five by five mesh points. The indices are unsigned, so the
    // fixture's position must be at least 2 on both axes or the subtraction wraps.
    const auto tx = (unsigned long)mX, ty = (unsigned long)mY;
    for (unsigned long y = ty - 2; y <= ty + 2; ++y)
        for (unsigned long x = tx - 2; x <= tx + 2; ++x) mesh.SetZ(x, y, -2.0f);
    // The two shots differ in height alone: 0.01 is above the water plane at 0 and must stay put,
    // while exactly 0 already counts as under it and sinks.
    ZVComplexUnit* dry = Unit(c, GE3DPoint(mX, mY, 0.01f), 0.0f, -0.3f);
    ZVComplexUnit* wet = Unit(c, GE3DPoint(mX, mY, 0.0f), 0.0f, -0.3f);
    for (ZVComplexUnit* u : {dry, wet}) {
        u->SetVelocity(4.0f);
        u->mCurrentPhysicsAction = kzvPhysicsDying;
    }
    ZVPhysicsModel& model = *c->mMovementModel;
    float lastZ = 0.0f;
    int32_t steps = 0;
    // The cap ends the loop if the shot never reaches the bed; the check on steps afterwards tells
    // the two endings apart.
    for (; steps < 20000 && wet->mLocation.GetZ() > -2.0f; ++steps) {
        model.Update(*dry);
        model.Update(*wet);
        EXPECT_LE(wet->mLocation.GetZ(), lastZ);
        lastZ = wet->mLocation.GetZ();
    }
    EXPECT_EQ(dry->mLocation.GetZ(), 0.01f);
    EXPECT_LT(steps, 20000);
    // On the bed it moves no more.
    const GE3DPoint rest = wet->mLocation.GetPosition();
    model.Update(*wet);
    EXPECT_EQ(wet->mLocation.GetPosition().GetZ(), rest.GetZ());
    EXPECT_EQ(wet->mLocation.GetPosition().GetY(), rest.GetY());
}

// During the launch mFlightTime is the time left, running from the boost time of 2000 down to 0.
// At 1500 a quarter has passed, and the height is 4 * (1 - 0.707) / 2 = 0.59; half way it is 2 and
// at the end the full 4.
TEST_F(WeaponModels, CruiseLaunchEasesUpToTheCruiseHeight)
{
    ZVUnitClass* c = Class(904, 12);
    c->mTypeCode = 55;
    c->mCruiseHeight = 4.0f;
    c->mMissileBoostTimeMs = 2000;
    ZVComplexUnit* m = Unit(c, GE3DPoint(mX, mY, 0.0f), 0.5f, kHalfPi);
    ZVLaunchYaw(*m) = 0.5f;
    // Differs from the launch yaw of 0.5, so the yaw check after the loop can tell that the
    // missile really turned.
    ZVCruiseHeading(*m) = 1.2f;
    m->GetStats()->mMaxVelocity = 3.0f;
    m->GetStats()->mAcceleration = 1.0f;
    auto& model = static_cast<ZVPMMissile&>(*c->mMovementModel);
    struct Case {
        int32_t flightTime;
        float z;
    };
    // Listed in flight order on one missile. The case with 0 left must stay last, because the
    // orientation checks after the loop read the state it leaves.
    const Case cases[] = {{2000, 0.0f}, {1500, 4.0f * (1.0f - std::sqrt(0.5f)) / 2.0f}, {1000, 2.0f}, {0, 4.0f}};
    for (const Case& k : cases) {
        m->mFlightTime = k.flightTime;
        model.UpdateCruiseLaunch(*m);
        EXPECT_NEAR(m->mLocation.GetZ(), k.z, 1e-3f) << k.flightTime;
    }
    // The first half rises in place; the end of the launch is level on the
    // cruise heading.
    EXPECT_NEAR(m->mOrientation.GetYaw(), 1.2f, 1e-3f);
    EXPECT_NEAR(m->mOrientation.GetPitch(), 0.0f, 1e-3f);

    // Over water the height is kept above the sea surface, not the bed.
    GETerrainMesh& mesh = *mScene->GetMap().GetTerrainMesh();
    const auto tx = (unsigned long)(mX + 5.0f), ty = (unsigned long)mY;
    for (unsigned long y = ty - 2; y <= ty + 2; ++y)
        for (unsigned long x = tx - 2; x <= tx + 2; ++x) mesh.SetZ(x, y, -3.0f);
    ZVComplexUnit* sea = Unit(c, GE3DPoint(mX + 5.0f, mY, 0.0f), 0.0f, kHalfPi);
    sea->mFlightTime = 0;
    model.UpdateCruiseLaunch(*sea);
    // Measured from the bed at -3 the height would be 1; measured from the surface at 0 it is 4.
    EXPECT_NEAR(sea->mLocation.GetZ(), 4.0f, 1e-3f);
}

TEST_F(WeaponModels, CruiseMissileNosesDownNearItsAimPoint)
{
    ZVUnitClass* c = Class(904, 12);
    c->mTypeCode = 55;
    c->mCruiseHeight = 4.0f;
    const GE3DPoint aim(mX, mY + 10.0f, 0.0f);
    ZVComplexUnit* m = Unit(c, GE3DPoint(mX, mY, 4.0f), 0.0f, 0.0f);
    m->AssignGoal(new AimGoal(kzvGoalAttackGround, aim), false, 0);
    m->GetStats()->mMaxVelocity = 2.0f;
    m->GetStats()->mAcceleration = 10.0f;
    m->GetStats()->mMaxAngularVelocity = 2.0f;
    m->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    // No launch time is left, so Update goes straight to the cruise towards the aim point.
    m->mFlightTime = 0;
    float z = 4.0f;
    bool dove = false;
    for (int32_t i = 0; i < 400 && m->mLocation.GetZ() > 0.0f; ++i) {
        c->mMovementModel->Update(*m);
        const float dy = aim.GetY() - m->mLocation.GetY(), dx = aim.GetX() - m->mLocation.GetX();
        // The squared distance starts at 100. Above 12.5 (about 3.54 tiles) the flight must be
        // level, below 11 (about 3.32) it must be diving; the band between is left unchecked so
        // that the step on which the dive begins does not matter.
        if (dx * dx + dy * dy > 12.5f) {
            EXPECT_NEAR(m->mLocation.GetZ(), 4.0f, 1e-3f) << i; // flat ground at 0
        } else if (dx * dx + dy * dy < 11.0f) {
            dove = true;
            EXPECT_LT(m->mOrientation.GetPitch(), 0.0f);
            EXPECT_LE(m->mLocation.GetZ(), z);
        }
        z = m->mLocation.GetZ();
    }
    // Without this the test would pass even if the missile never came near enough for the dive
    // checks to run.
    EXPECT_TRUE(dove);
    EXPECT_LT(Distance2D(m->mLocation.GetPosition(), aim), 3.5f);
}

TEST_F(WeaponModels, PlainMissileFacingAwayTurnsAtAQuarterOfItsSpeed)
{
    ZVUnitClass* c = Class(905, 12);
    const GE3DPoint aim(mX, mY - 20.0f, 0.0f);
    ZVComplexUnit* m = Unit(c, GE3DPoint(mX, mY, 2.0f), 0.0f, 0.0f);
    m->AssignGoal(new AimGoal(kzvGoalAttackGround, aim), false, 0);
    m->GetStats()->mMaxVelocity = 4.0f;
    // High enough for a single update to reach the wanted speed. Yaw 0 faces +Y and the aim lies
    // 20 tiles towards -Y, so that speed is a quarter of 4, which is 1.
    m->GetStats()->mAcceleration = 1000.0f;
    m->GetStats()->mMaxAngularVelocity = 0.0f; // cannot turn
    m->SetVelocity(4.0f);
    m->mFlightTime = 0;
    auto& model = static_cast<ZVPMMissile&>(*c->mMovementModel);
    model.UpdateHoming(*m);
    EXPECT_NEAR(m->mVelocity, 1.0f, 1e-3f);
    // Once it may turn it comes round and speeds up again.
    m->GetStats()->mMaxAngularVelocity = 3.0f;
    m->GetStats()->mAcceleration = 2.0f;
    float closest = 100.0f;
    for (int32_t i = 0; i < 400; ++i) {
        model.UpdateHoming(*m);
        // Keeps the nearest approach, since the missile may have flown on past the aim point by
        // the last update.
        closest = std::min(closest, Distance2D(m->mLocation.GetPosition(), aim));
    }
    EXPECT_LT(closest, 1.0f);
}

// A boost time of 0 leaves no duration to divide the remaining 5 ms by. The result must still be
// finite and equal to the end of a launch: full cruise height, on the cruise heading.
TEST_F(WeaponModels, LaunchWithoutDurationEndsAtOnce)
{
    ZVUnitClass* c = Class(904, 12);
    c->mTypeCode = 55;
    c->mCruiseHeight = 3.0f;
    c->mMissileBoostTimeMs = 0;
    ZVComplexUnit* m = Unit(c, GE3DPoint(mX, mY, 0.0f), 0.0f, kHalfPi);
    ZVCruiseHeading(*m) = -0.5f;
    m->mFlightTime = 5;
    static_cast<ZVPMMissile&>(*c->mMovementModel).UpdateCruiseLaunch(*m);
    EXPECT_TRUE(std::isfinite(m->mLocation.GetX()));
    EXPECT_NEAR(m->mLocation.GetZ(), 3.0f, 1e-4f);
    EXPECT_NEAR(m->mOrientation.GetYaw(), -0.5f, 1e-3f);
}

#if SIMULATION_TESTS_HAVE_EIGEN
// The launch arc's interpolation against an independent quaternion library.
TEST(MissileRotation, InterpolationMatchesEigenSlerp)
{
    // The second case crosses the seam at pi: from -2.0 to 2.5 is 4.5 radians directly but about
    // 1.78 the other way round, and the interpolation has to take the short way. The third turns
    // almost half a circle.
    const struct {
        float yawA, pitchA, yawB, pitchB;
    } cases[] = {{0.5f, kHalfPi, 1.2f, 0.0f}, {-2.0f, 1.0f, 2.5f, -0.2f}, {0.0f, 0.0f, 3.0f, 0.0f}};
    for (const auto& k : cases) {
        const GEQuaternion a = ZVPMMissile::RotationOf(k.yawA, k.pitchA);
        const GEQuaternion b = ZVPMMissile::RotationOf(k.yawB, k.pitchB);
        // Eigen's constructor takes w first, then x, y and z.
        const Eigen::Quaternionf ea(a.GetW(), a.GetX(), a.GetY(), a.GetZ());
        const Eigen::Quaternionf eb(b.GetW(), b.GetX(), b.GetY(), b.GetZ());
        for (const float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            GEQuaternion q;
            a.Slerp(b, t, q);
            const Eigen::Quaternionf e = ea.slerp(t, eb);
            // The same rotation (q and -q are one).
            const float dot = q.GetW() * e.w() + q.GetX() * e.x() + q.GetY() * e.y() + q.GetZ() * e.z();
            // For unit quaternions the dot product is 1 or -1 when the rotations are equal, hence
            // the absolute value.
            EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-3f) << k.yawA << " " << k.yawB << " " << t;
        }
    }
}
#endif
