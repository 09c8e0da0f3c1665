// A launcher of carried weapons (class 507): its stock is made into its
// cargo, the weapon it holds ready on the launcher is the one that flies,
// along the launcher's heading at the ground, and each launch uses up one
// stocked unit and gives its room back.
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

class CarriedLaunch : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mMissile = MakeRegistered(1101, 12, 5);
        mMissile->mOccupancy = 1;
        mSilo = MakeRegistered(507, 2, 800);
        mSilo->mMissileLaunchPitch = 0.4f;
        mSilo->mMissileBoostTimeMs = 250;
        mLauncher = Make(mSilo, 0, 0, 0);
        mLauncher->mFreeCapacity = 3;
        GETransformation t = mLauncher->mLocation;
        const GE3DPoint at = t.GetPosition();
        t.SetOrientationYPR(0.7f, 0.0f, 0.0f);
        t.SetPosition(at);
        mLauncher->SetTransformation(t, true);
        mEnemy = Make(mSilo, 8, 3, 1);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->StopAllGoals();
            u->mCreator.Set(nullptr);
            u->mProducedUnit.Set(nullptr);
        }
        EconomyFixture::TearDown();
    }
    // One weapon produced into the launcher's stock.
    void Stock() { ASSERT_EQ(mSilo->ProduceUnit(*mLauncher, *mMissile, false, false), 0u); }
    // The weapon standing ready on the launcher, held until it is launched.
    ZVComplexUnit* Ready()
    {
        ZVComplexUnit* m = Make(mMissile, 0, 0, 0, 0.5f);
        m->mCreator.Set(mLauncher);
        m->SetHeld(true);
        mLauncher->mProducedUnit.Set(m);
        return m;
    }
    GE3DPoint Aim() const { return mEnemy->mLocation.GetPosition(); }

    ZVUnitClass* mMissile = nullptr;
    ZVUnitClass* mSilo = nullptr;
    ZVComplexUnit* mLauncher = nullptr;
    ZVComplexUnit* mEnemy = nullptr;
};

TEST_F(CarriedLaunch, TheReadyWeaponFliesAtTheGroundAndOneStockedUnitIsUsedUp)
{
    Stock();
    Stock();
    ASSERT_EQ(mLauncher->mCargo.size(), 2u);
    ASSERT_EQ(mLauncher->mFreeCapacity, 1);
    ZVComplexUnit* first = mLauncher->mCargo.front();
    ZVComplexUnit* ready = Ready();
    mLauncher->mAttackFlag = 1;
    mLauncher->AssignGoal(new ZVUGAttackUnit(mLauncher, mEnemy, false), false, 0);
    const size_t madeBefore = gEconomy.mCreated.size();

    ZVComplexUnit* shot = mSilo->FireProjectileFromBody(Aim(), *mLauncher, mEnemy, nullptr, 0);

    ASSERT_EQ(shot, ready) << "the weapon on the launcher flies; none is made";
    EXPECT_EQ(gEconomy.mCreated.size(), madeBefore);
    EXPECT_EQ(mLauncher->mProducedUnit.Get(), nullptr) << "never launched twice";
    EXPECT_EQ(shot->mHeld, 0);
    EXPECT_EQ(shot->mCreator.Get(), mLauncher);
    EXPECT_EQ(shot->GetStateCode(), 10003u) << "started as a new weapon: advancing";
    EXPECT_EQ(shot->mFlightTime, 250) << "the launcher's boost time";
    ASSERT_NE(shot->GetCurrentGoal(), nullptr);
    EXPECT_EQ(shot->GetCurrentGoal()->GetType(), kzvGoalAttackGround) << "the target is dropped";
    const float heading = mLauncher->mLocation.GetYaw();
    EXPECT_NEAR(shot->mLocation.GetYaw(), heading, 1e-3f) << "along the launcher's heading";
    EXPECT_FLOAT_EQ(ZVLaunchYaw(*shot), heading);
    EXPECT_NEAR(shot->mLocation.GetPitch(), 0.4f, 1e-3f) << "climbing at the launcher's pitch";
    // The first stocked unit is gone and its room is free again.
    ASSERT_EQ(mLauncher->mCargo.size(), 1u);
    EXPECT_NE(mLauncher->mCargo.front(), first);
    EXPECT_EQ(first->mHitPoints, 0);
    EXPECT_EQ(first->mHolder.Get(), nullptr);
    EXPECT_EQ(mLauncher->mFreeCapacity, 2);
    // The launcher stops, and its firing flag is down.
    EXPECT_EQ(mLauncher->GetCurrentGoal(), nullptr);
    EXPECT_EQ(mLauncher->mAttackFlag, 0);
    EXPECT_EQ(mEnemy->mAttackerCount, 0u);
}

TEST_F(CarriedLaunch, WithoutAReadyWeaponOneOfTheStockedClassIsMadeAndEmptyCargoFiresNothing)
{
    Stock();
    const size_t madeBefore = gEconomy.mCreated.size();
    ZVComplexUnit* shot = mSilo->FireProjectileFromBody(Aim(), *mLauncher, mEnemy, nullptr, 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(gEconomy.mCreated.size(), madeBefore + 1);
    EXPECT_EQ(shot->GetClass(), mMissile);
    EXPECT_EQ(shot->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
    EXPECT_TRUE(mLauncher->mCargo.empty());
    EXPECT_EQ(mLauncher->mFreeCapacity, 3);

    // Nothing aboard: nothing is made, the ready weapon stays on its rail.
    ZVComplexUnit* ready = Ready();
    const size_t units = mUnits.size();
    EXPECT_EQ(mSilo->FireProjectileFromBody(Aim(), *mLauncher, mEnemy, nullptr, 0), nullptr);
    EXPECT_EQ(mUnits.size(), units);
    EXPECT_EQ(mLauncher->mProducedUnit.Get(), ready);
    EXPECT_EQ(ready->mHeld, 1);
}

TEST_F(CarriedLaunch, EveryStockedUnitIsOneShotAndTheRoomComesBackEachTime)
{
    // Three rounds of stocking to the full hold and firing it empty: a
    // launcher that lost room with each launch would stop stocking.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) Stock();
        EXPECT_EQ(mSilo->ProduceUnit(*mLauncher, *mMissile, false, false), 1000u) << "the hold is full";
        int shots = 0;
        while (mSilo->FireProjectileFromBody(Aim(), *mLauncher, nullptr, nullptr, 0) != nullptr) ++shots;
        EXPECT_EQ(shots, 3) << round;
        EXPECT_EQ(mLauncher->mFreeCapacity, 3) << round;
    }
}

} // namespace
