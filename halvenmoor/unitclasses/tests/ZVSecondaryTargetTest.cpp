// An airplane whose target is lost looks for another within three times its
// weapon's range of the old one, flies to where the old one was, or ends its
// orders; and the airplane's own conditions.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

constexpr int32_t kSearch = 1017;

class SecondaryTarget : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mPlaneClass = MakeRegistered(52, 3, 80);
        mPlaneClass->mRange = 2.0f;
        mPlaneClass->mCruiseHeight = 6.0f;
        Stats(mPlaneClass).mRangeFactor = 1.0f;
        Stats(mPlaneClass).mLineOfSight = 1.0f;
        Stats(mPlaneClass).mAttack = 10.0f;
        mSoldier = MakeRegistered(53, 5, 40);
        mPlane = Make(mPlaneClass, 0, 0, 0, 6.0f);
        mLost = Make(mSoldier, 4, 0, 1);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        EconomyFixture::TearDown();
    }
    ZVUGAttackUnit* Attack(bool commanded)
    {
        auto* goal = new ZVUGAttackUnit(mPlane, mLost, commanded);
        mPlane->AssignGoal(goal, false, 0);
        return goal;
    }
    void Engage(bool on) { mPlaneClass->mBehaviour.mFlags[5] = on ? 1 : 0; }
    static ZVUGAttackUnit* AttackOf(const ZVComplexUnit* u) { return dynamic_cast<ZVUGAttackUnit*>(u->GetCurrentGoal()); }

    ZVUnitClass* mPlaneClass = nullptr;
    ZVUnitClass* mSoldier = nullptr;
    ZVComplexUnit* mPlane = nullptr;
    ZVComplexUnit* mLost = nullptr;
};

TEST_F(SecondaryTarget, AnEngagingPlaneTakesAnEnemyWithinThriceItsRangeOfTheLostTarget)
{
    mLost->mHitPoints = 0;
    // Five tiles beyond the lost target: out of the weapon's range and
    // sight, inside three times the range.
    ZVComplexUnit* next = Make(mSoldier, 9, 0, 1);
    Make(mSoldier, 12, 0, 1); // further still: never taken
    Engage(true);
    ZVUGAttackUnit* goal = Attack(false);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    ASSERT_EQ(AttackOf(mPlane), goal) << "the order stays, with a new target";
    EXPECT_EQ(goal->GetTarget(), next);
    EXPECT_EQ(mPlane->mCurrentPhysicsAction, 6);
    EXPECT_EQ(mPlane->GetStateCode(), uint32_t(kSearch));

    // An alerted plane engages as well, whatever its record says.
    Engage(false);
    mPlane->mCombat.mAlertCounter = 1;
    goal->SetTarget(mLost);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    EXPECT_EQ(AttackOf(mPlane)->GetTarget(), next);
}

TEST_F(SecondaryTarget, APlaneThatDoesNotEngageFliesToTheLostTargetsTileAtCruiseHeight)
{
    mLost->mHitPoints = 0;
    Make(mSoldier, 9, 0, 1);
    Engage(false);
    for (bool commanded : {false, true}) {
        Attack(commanded);
        ZVUnitClass::GoToState(*mPlane, kSearch);
        const auto* move = dynamic_cast<const ZVUGLocation*>(mPlane->GetCurrentGoal());
        ASSERT_NE(move, nullptr) << commanded;
        GE3DPoint to(0, 0, 0);
        move->GetTargetPoint(to);
        EXPECT_FLOAT_EQ(to.GetX(), float(mLost->GetTileX()));
        EXPECT_FLOAT_EQ(to.GetY(), float(mLost->GetTileY()));
        EXPECT_FLOAT_EQ(to.GetZ(), 6.0f);
        EXPECT_EQ(move->IsCommanded(), commanded) << "the order's own byte";
        EXPECT_EQ(mPlane->GetGoalQueue(0)->GetSize(), 1u) << "in the attack order's place";
        EXPECT_EQ(mPlane->GetStateCode(), uint32_t(move->GetInitialState()));
        mPlane->StopAllGoals();
    }
}

TEST_F(SecondaryTarget, OrdersEndWithoutATargetOrWhenTheTargetLeftTheMapAndNoneIsNear)
{
    Engage(true);
    // The target went aboard something: off the map, nothing near the plane.
    mSoldier->RemoveFromTile(*mLost);
    mLost->SetTilePosition(krtsNoTile, krtsNoTile);
    Attack(false);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    EXPECT_EQ(mPlane->GetCurrentGoal(), nullptr);
    EXPECT_TRUE(mPlane->GetGoalQueue(0)->IsEmpty());

    // Off the map, but an enemy near the plane itself is taken.
    ZVComplexUnit* near = Make(mSoldier, 3, 3, 1);
    ZVUGAttackUnit* goal = Attack(false);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    EXPECT_EQ(goal->GetTarget(), near);

    // An order whose target is gone altogether ends.
    goal->SetTarget(nullptr);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    EXPECT_TRUE(mPlane->GetGoalQueue(0)->IsEmpty());

    // Without an attack order nothing changes.
    mPlane->AssignGoal(new ZVUGLocation(30.0f, 30.0f, 6.0f, true, false, false, 0.0f, false, 0, false, false, false),
                       false, 0);
    ZVUnitClass::GoToState(*mPlane, kSearch);
    EXPECT_EQ(mPlane->GetGoalQueue(0)->GetSize(), 1u);
}

TEST_F(SecondaryTarget, TheAirplanesConditionsAnswerForTheAirportAndTheTarget)
{
    ZVRegisterFlyingKindConditions();
    const ZVConditionFinder find = ZVGetKindConditionFinder(3);
    ASSERT_NE(find, nullptr);
    const ZVConditionTest airportDestroyed = find(1003), targetFound = find(1004);
    ASSERT_NE(airportDestroyed, nullptr);
    ASSERT_NE(targetFound, nullptr);

    EXPECT_TRUE(airportDestroyed(mPlane, nullptr)) << "no airport";
    ZVComplexUnit* field = Make(mSoldier, -4, 0, 0);
    mPlane->SetHomeAirport(field);
    EXPECT_FALSE(airportDestroyed(mPlane, nullptr));
    field->mHitPoints = 0;
    EXPECT_TRUE(airportDestroyed(mPlane, nullptr));
    mPlane->SetHomeAirport(nullptr);

    EXPECT_FALSE(targetFound(mPlane, nullptr)) << "no order";
    ZVUGAttackUnit* goal = Attack(false);
    EXPECT_TRUE(targetFound(mPlane, nullptr));
    mLost->mHitPoints = 0;
    EXPECT_FALSE(targetFound(mPlane, nullptr));
    goal->SetTarget(nullptr);
    EXPECT_FALSE(targetFound(mPlane, nullptr));
    // Codes of the base table are still answered.
    EXPECT_NE(find(2044), nullptr);
    ZVSetKindConditionFinder(3, nullptr);
    ZVSetKindConditionFinder(28, nullptr);
}

} // namespace
