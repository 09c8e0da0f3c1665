// Missiles and torpedoes: the launch and boost, the ground test at the nose
// (never while boosting, terrain following for a missile aimed at a unit),
// the water test, the torpedo held at the surface and striking only a
// shore, and the end of a flight.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

class Missiles : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mLauncherClass = MakeClass(1000, 5);
        mLauncherClass->mMissileLaunchPitch = 0.5f;
        mLauncherClass->mMissileBoostTimeMs = 300;
        mMissileClass = MakeClass(1001, 12);
        mTorpedoClass = MakeClass(1002, 20);
        mLauncher = Make(mLauncherClass, 0, 0, 1);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->StopAllGoals();
            u->mCreator.Set(nullptr);
        }
        ZVGetMissileServices() = ZVMissileServices();
        EconomyFixture::TearDown();
    }
    ZVComplexUnit* Fire(ZVUnitClass* c, float x, float z)
    {
        ZVComplexUnit* m = Make(c, x, 0, 1, z);
        m->mCreator.Set(mLauncher);
        return m;
    }
    static float Ground(const ZVComplexUnit& u)
    {
        GE3DPoint p(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
        ZVGetUnitServices().mMap->SnapPointToTerrain(p);
        return p.GetZ();
    }
    const ZVUCMissile& Of(const ZVComplexUnit* u) { return dynamic_cast<const ZVUCMissile&>(*u->GetClass()); }

    ZVUnitClass* mLauncherClass = nullptr;
    ZVUnitClass* mMissileClass = nullptr;
    ZVUnitClass* mTorpedoClass = nullptr;
    ZVComplexUnit* mLauncher = nullptr;
};

TEST_F(Missiles, LaunchClimbsAndBoostsThenTheCountdownRunsOut)
{
    ZVComplexUnit* m = Fire(mMissileClass, 2, 1.0f);
    m->SetVelocity(3.0f);
    ZVUCMissile::Launch(*m);
    EXPECT_EQ(m->mFlightTime, 300);
    EXPECT_EQ(m->mVelocity, 0.0f);
    EXPECT_NEAR(m->mLocation.GetPitch(), 0.5f, 1e-3f);
    for (int i = 0; i < 2; ++i) mMissileClass->Update(*m, 100);
    EXPECT_EQ(m->mFlightTime, 100);
    mMissileClass->Update(*m, 0);
    EXPECT_EQ(m->mFlightTime, 99) << "a tick of length 0 counts 1";
    mMissileClass->Update(*m, 500);
    EXPECT_EQ(m->mFlightTime, 0);
}

TEST_F(Missiles, NoGroundHitWhileBoostingAndNoneAtAUnitTarget)
{
    // Under the terrain, aimed at a point far away.
    ZVComplexUnit* m = Fire(mMissileClass, 2, -3.0f);
    m->AssignGoal(new ZVUGAttackGround(GE3DPoint(30.0f, 30.0f, 0.0f), false), false, 0);
    m->mFlightTime = 50;
    EXPECT_FALSE(Of(m).HasHitGround(*m)) << "boosting";
    m->mFlightTime = 0;
    EXPECT_TRUE(Of(m).HasHitGround(*m));
    EXPECT_FLOAT_EQ(m->mLocation.GetZ(), Ground(*m)) << "put on the ground it struck";

    // Aimed at a unit: it follows the terrain 0.3 above, never strikes it.
    ZVComplexUnit* target = Make(MakeClass(1003, 5), 9, 0, 2);
    ZVComplexUnit* n = Fire(mMissileClass, 4, -3.0f);
    n->AssignGoal(new ZVUGAttackUnit(n, target, false), false, 0);
    EXPECT_FALSE(Of(n).HasHitGround(*n));
    EXPECT_FLOAT_EQ(n->mLocation.GetZ(), Ground(*n) + 0.3f);
    // Over its target's tile the clearance is 0.
    ZVComplexUnit* o = Fire(mMissileClass, 9, -3.0f);
    o->AssignGoal(new ZVUGAttackUnit(o, target, false), false, 0);
    EXPECT_FALSE(Of(o).HasHitGround(*o));
    EXPECT_FLOAT_EQ(o->mLocation.GetZ(), Ground(*o)) << "on the target's own tile";
}

TEST_F(Missiles, WaterStopsAMissileThatMayNotCrossIt)
{
    ZVComplexUnit* m = Fire(mMissileClass, 2, -0.5f);
    const_cast<RTSTile*>(m->GetTile())->SetTerrainKind(1, m->GetTileX(), m->GetTileY(), mMap.get());
    Stats(mMissileClass).mMovementMask = 0;
    EXPECT_TRUE(Of(m).HasHitWater(*m));
    ASSERT_NE(m->GetCurrentGoal(), nullptr);
    EXPECT_EQ(m->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
    GE3DPoint at;
    m->GetCurrentGoal()->GetTargetPoint(at);
    EXPECT_EQ(at.GetZ(), 0.0f);
    // A missile that may cross the water flies on.
    ZVComplexUnit* n = Fire(mMissileClass, 4, -0.5f);
    Stats(mMissileClass).mMovementMask = 0xFFFFFFFFu;
    const_cast<RTSTile*>(n->GetTile())->SetTerrainKind(1, n->GetTileX(), n->GetTileY(), mMap.get());
    EXPECT_FALSE(Of(n).HasHitWater(*n));
}

TEST_F(Missiles, TorpedoesStayAtTheSurfaceAndStrikeOnlyAShore)
{
    ZVComplexUnit* t = Fire(mTorpedoClass, 2, 2.0f);
    mTorpedoClass->Update(*t, 100);
    EXPECT_EQ(t->mLocation.GetZ(), 0.0f);
    Stats(mTorpedoClass).mMovementMask = 0;
    EXPECT_FALSE(Of(t).HasHitWater(*t)) << "a torpedo never hits water";
    // The fixture's ground lies above the sea: at the surface the torpedo
    // is at the shore and strikes; above the ground it does not.
    ASSERT_GE(Ground(*t), 0.0f);
    EXPECT_TRUE(Of(t).HasHitGround(*t));
    EXPECT_EQ(t->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
    ZVComplexUnit* high = Fire(mTorpedoClass, 4, Ground(*t) + 1.0f);
    EXPECT_FALSE(Of(high).HasHitGround(*high));
}

TEST_F(Missiles, ALostTargetEndsATorpedoButRetargetsAMissile)
{
    ZVUnitClass* boat = MakeClass(1004, 4);
    ZVComplexUnit* target = Make(boat, 9, 0, 2);
    ZVComplexUnit* t = Fire(mTorpedoClass, 2, 5.0f);
    ZVComplexUnit* m = Fire(mMissileClass, 4, 5.0f);
    for (ZVComplexUnit* u : {t, m}) u->AssignGoal(new ZVUGAttackUnit(u, target, false), false, 0);
    target->mHitPoints = 0;
    const auto stop = ZVUCMissile::GetMissileConditionTest(8015);
    EXPECT_TRUE(stop(t, nullptr));
    ASSERT_EQ(gCombatLog.mDeferred.size(), 1u);
    EXPECT_EQ(gCombatLog.mDeferred[0], 6007) << "the torpedo explodes";
    EXPECT_TRUE(stop(m, nullptr));
    ASSERT_EQ(gCombatLog.mDeferred.size(), 2u);
    EXPECT_EQ(gCombatLog.mDeferred[1], 14000) << "the missile looks for a new target";
}

TEST_F(Missiles, HittingAUnitTargetEndsDeadWithoutRemains)
{
    ZVComplexUnit* target = Make(MakeClass(1005, 5), 9, 0, 2);
    ZVComplexUnit* m = Fire(mMissileClass, 8, 1.0f);
    m->AssignGoal(new ZVUGAttackUnit(m, target, false), false, 0);
    ZVUnitClass::GoToState(*m, 6007);
    EXPECT_TRUE(gCombatLog.Shown(m, 4));
    EXPECT_EQ(m->GetStateCode(), 6003);
    // Aimed at the ground, it dies (its remains show) instead.
    ZVComplexUnit* n = Fire(mMissileClass, 6, 1.0f);
    n->AssignGoal(new ZVUGAttackGround(GE3DPoint(26.0f, 20.0f, 0.0f), false), false, 0);
    ZVUnitClass::GoToState(*n, 6007);
    EXPECT_EQ(n->GetStateCode(), 6000);
}

} // namespace
