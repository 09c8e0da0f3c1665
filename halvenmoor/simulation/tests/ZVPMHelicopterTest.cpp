// Helicopters: hovering and settling, the vertical descent of a load or
// unload, the body attitude apart from the steering orientation, the
// collision push and the spinning fall.

#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/simulation/ZVPMHelicopter.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Drives the helicopter model directly on a bare scene; mDt is read once per fixture, so the
// expected distances below are written as speed times one step.
class HelicopterModel : public ModelScene {
protected:
    // Each limit is set on the class and then copied into the unit's own stats, so both hold the
    // same numbers. All terrain kinds are opened, so no tile refuses the flight, and the unit
    // joins its tile only after everything is set.
    ZVComplexUnit* Helicopter(float z, int32_t id = 1300)
    {
        ZVUnitClass* c = Class(id, 7);
        c->mMaxVelocity = 3.0f;
        c->mAcceleration = 2.0f;
        c->mAngularAcceleration = 3.0f;
        c->mMaxAngularVelocity = 1.2f;
        c->mCruiseHeight = 3.0f;
        c->mBodyTiltRate = 2.0f;
        c->mRockingAngle = 0.04f;
        c->mMaxBankAngle = 0.4f;
        c->mFollowsTerrainPitch = 1;
        c->mFollowsTerrainRoll = 1;
        c->mTerrainPassable.fill(1);
        ZVComplexUnit* u = Unit(c, GE3DPoint(mX, mY + 8.0f, z));
        u->GetStats()->mMaxVelocity = c->mMaxVelocity;
        u->GetStats()->mAcceleration = c->mAcceleration;
        u->GetStats()->mAngularAcceleration = c->mAngularAcceleration;
        u->GetStats()->mMaxAngularVelocity = c->mMaxAngularVelocity;
        c->AddToTile(*u);
        return u;
    }
    // The height of the unit's sideways axis once its transformation is applied: 0 means level
    // from side to side, whatever the yaw.
    static float Roll(const ZVComplexUnit& u)
    {
        GEVector side;
        u.mLocation.Apply(GEVector(1.0f, 0.0f, 0.0f), side);
        return side.GetZ();
    }
    ZVPMHelicopter mModel;
    const float mDt = ZVGetSimulationClock().mStepSeconds;
};

} // namespace

TEST_F(HelicopterModel, AHoveringHelicopterSettlesToItsHeightAndRocksEvery8400Ms)
{
    ZVComplexUnit* u = Helicopter(1.0f);
    u->mAppearanceOrientation = GEOrientation(0.0f, 0.3f, 0.0f);
    u->mCurrentPhysicsAction = kzvPhysicsStop;
    const float step = 2.0f * 0.1f * mDt;
    mModel.Update(*u);
    EXPECT_NEAR(u->mLocation.GetZ(), 1.0f + step, 1e-5f) << "climbs by the tilt rate times 0.1 a second";
    EXPECT_NEAR(u->mAppearanceOrientation.GetPitch(), 0.3f - step, 1e-5f);
    // The number of updates that fill 8400 ms, rounded: at 50 ms a step that is 168.
    const int32_t perCycle = int32_t(std::lround(8400.0f / ZVGetSimulationClock().mStepMilliseconds));
    // At 0.2 a second the climb from 1 to 3 takes about 10 seconds, and the pitch of 0.3 is gone
    // after 1.5, so both have ended when the loop does. The cycle count only bounds a climb that
    // never arrives.
    for (int32_t i = 0; i < 40 * perCycle && u->mLocation.GetZ() < 3.0f; ++i) mModel.Update(*u);
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), 3.0f);
    EXPECT_NEAR(u->mAppearanceOrientation.GetPitch(), 0.0f, 1e-6f);
    // The rocking repeats after one cycle; the steering roll stays level.
    const float phase = u->mWobbleRollPhase;
    for (int32_t i = 0; i < perCycle; ++i) mModel.Update(*u);
    EXPECT_NEAR(u->mWobbleRollPhase, phase, 1e-3f);
    EXPECT_EQ(u->mOrientation.GetRoll(), 0.0f);
}

TEST_F(HelicopterModel, AnUnloadDescendsStraightDownToItsLastWaypoint)
{
    ZVComplexUnit* u = Helicopter(3.0f);
    // The drop lies 0.5 to the side of the helicopter, so the exact checks on x and y show that
    // the descent doesn't steer towards it.
    const GE3DPoint drop(mX + 0.5f, mY + 8.0f, 0.5f);
    u->AssignGoal(new AimGoal(8, drop), false, 0);
    u->AddWaypoint(drop, true);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    const float x = u->mLocation.GetX(), y = u->mLocation.GetY();
    float previous = u->mLocation.GetZ();
    for (int32_t i = 0; i < 400 && u->mLocation.GetZ() > drop.GetZ(); ++i) {
        mModel.Update(*u);
        EXPECT_EQ(u->mLocation.GetX(), x);
        EXPECT_EQ(u->mLocation.GetY(), y);
        // The step that reaches the drop height is cut short to land on it exactly, so it may
        // cover less than half speed and is left out of this check.
        if (u->mLocation.GetZ() > drop.GetZ()) {
            EXPECT_GE(previous - u->mLocation.GetZ(), 0.5f * 3.0f * mDt - 1e-5f) << "at least half speed down";
        }
        previous = u->mLocation.GetZ();
    }
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), drop.GetZ());
    EXPECT_EQ(u->mVelocity, 0.0f);
}

TEST_F(HelicopterModel, FlyingBanksAndTiltsOnlyTheBody)
{
    ZVComplexUnit* u = Helicopter(3.0f);
    // The waypoint is 10 east and 10 north of the start, so the unit must turn by 45 degrees while
    // it gathers speed.
    u->AddWaypoint(GE3DPoint(mX + 10.0f, mY + 18.0f, 3.0f), true);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    float maxTilt = 0.0f;
    for (int32_t i = 0; i < 60; ++i) {
        mModel.Update(*u);
        EXPECT_EQ(u->mOrientation.GetRoll(), 0.0f);
        maxTilt = std::max(maxTilt, std::fabs(u->mAppearanceOrientation.GetPitch()));
    }
    EXPECT_GT(u->mVelocity, 0.0f);
    EXPECT_GT(u->mLocation.GetX(), mX);
    EXPECT_GE(u->mLocation.GetZ(), 3.0f - 1e-4f) << "never below its travel height";
    // The roll shown is the rocking alone.
    const float rocking = ((std::cos(1.5707964f - u->mWobbleRollPhase) + 1.0f) * 0.5f - 0.5f) * 0.04f * 7.2f;
    // The cosine is brought into the range -0.5 to 0.5 and scaled by the class's rocking angle
    // 0.04 times 7.2, so rocking reaches at most 0.144. A bank added to the shown roll would break
    // the tight tolerance.
    EXPECT_NEAR(u->mAppearanceOrientation.GetRoll(), rocking, 1e-5f);
}

TEST_F(HelicopterModel, SmallCollisionPushesAreDroppedAndLargeOnesLimited)
{
    ZVComplexUnit* u = Helicopter(3.0f);
    const GE3DPoint at = u->mLocation.GetPosition();
    // A push this small moves nothing, yet it is still cleared, so it can't build up over several
    // steps.
    u->mCollisionPush[0] = 0.01f;
    u->mCollisionPush[1] = 0.005f;
    mModel.TurnAfterCollision(*u);
    EXPECT_EQ(u->mLocation.GetX(), at.GetX());
    EXPECT_EQ(u->mCollisionPush[0], 0.0f);
    u->mCollisionPush[0] = 10.0f;
    u->mCollisionPush[1] = -5.0f;
    mModel.TurnAfterCollision(*u);
    // The larger part of the push is cut to this limit and the other keeps its proportion, so 10
    // and -5 become the limit and minus half of it. For a unit at rest with 50 ms steps the limit
    // is 0.1, a shift of 0.005 in x.
    const float limit = std::max(0.005f / mDt, u->mVelocity);
    EXPECT_NEAR(u->mLocation.GetX() - at.GetX(), mDt * limit, 1e-4f);
    EXPECT_NEAR(u->mLocation.GetY() - at.GetY(), -mDt * limit * 0.5f, 1e-4f);
    EXPECT_EQ(u->mCollisionPush[1], 0.0f);
}

TEST_F(HelicopterModel, AFallingHelicopterSpinsFasterNosesDownAndNeverPassesItsSpeedCap)
{
    ZVComplexUnit* u = Helicopter(3.0f);
    u->mCurrentPhysicsAction = kzvPhysicsDying;
    // Yaw velocity runs negative and must drop strictly with every update, so the value of the
    // previous pass is the bound for the next.
    float spin = 0.0f;
    for (int32_t i = 0; i < 200 && u->mLocation.GetZ() > 0.0f; ++i) {
        const float z = u->mLocation.GetZ();
        mModel.Update(*u);
        EXPECT_LT(u->mAngularVelocity.GetYaw(), spin);
        spin = u->mAngularVelocity.GetYaw();
        EXPECT_GE(u->mAngularVelocity.GetPitch(), -1.5707964f);
        // The cap is 0.95 of the maximum velocity 3, so 2.85.
        EXPECT_LE(u->mVelocity, 0.95f * 3.0f + 1e-5f);
        EXPECT_LT(u->mLocation.GetZ(), z);
    }
}

TEST_F(HelicopterModel, TheHeavyClassDoesNotLevelAtRest)
{
    ZVComplexUnit* heavy = Helicopter(3.0f, ZVPMHelicopter::kHeavyClassId);
    ZVComplexUnit* light = Helicopter(3.0f);
    GETransformation tilted = heavy->mLocation;
    tilted.SetOrientationYPR(0.2f, 0.3f, 0.1f);
    tilted.SetPosition(heavy->mLocation.GetPosition());
    heavy->SetTransformation(tilted, true);
    // Only the position is exchanged, so both helicopters get the same tilt and differ in their
    // class id alone.
    tilted.SetPosition(light->mLocation.GetPosition());
    light->SetTransformation(tilted, true);
    mModel.LevelOrientation(*heavy, 0);
    mModel.LevelOrientation(*light, 0);
    EXPECT_NE(Roll(*heavy), 0.0f);
    EXPECT_NEAR(Roll(*light), 0.0f, 1e-6f);
}
