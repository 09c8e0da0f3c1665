/*
 * Drives the numbered yes-or-no conditions of unit classes, and the target scan that goes with
 * them, on units placed in a small test world. A condition is fetched by its code as a function
 * pointer and called with a unit and an optional goal; the tests set the fields it reads, check
 * the answer and, where the condition also changes state, check that change. Time comes from a
 * global simulation clock that the fixture sets to 10000 ms, so due times such as 10500 count from
 * there.
 */
#include <gtest/gtest.h>

#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

// An attack goal on a target unit.
class TargetGoal : public TestGoal {
public:
    TargetGoal(uint8_t type, ZVComplexUnit* target, bool commanded = false) : TestGoal(type, 0, commanded), mTarget(target) {}
    // The copy points at the same target unit, which the goal does not own.
    ZVUnitGoal* Clone() const override { return new TargetGoal(*this); }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

class Conditions : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        // The clock is global, so set-up and tear-down both put in a fresh one; a time left behind
        // by one test would shift the due times of the next.
        ZVGetSimulationClock() = ZVSimulationClock();
        mListInGrid = true;
        ZVGetSimulationClock().mNowMs = 10000;
        mSoldier = MakeClass(100, 5, 100, 10.0f);
        mCitizen = MakeClass(101, 6, 50, 2.0f);
        mSoldier->mTargetScanIntervalMs = 500;
        // With a sight of 6, the scan test's enemy 9 tiles away is out of view, while the one at
        // (4, 3), which is 5 tiles from the origin, is in view.
        Stats(mSoldier).mLineOfSight = 6.0f;
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    static bool Test(int32_t code, ZVComplexUnit* u, ZVUnitGoal* goal = nullptr)
    {
        // A missing test would make this helper return false just as an unmet condition does, so
        // the null check reports it separately and names the code.
        const ZVUnitClass::ConditionTest test = ZVUnitClass::GetConditionTest(code);
        EXPECT_NE(test, nullptr) << code;
        return test != nullptr && test(u, goal);
    }
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mCitizen = nullptr;
};

} // namespace

// The lookup answers null for a code it has no test for, not a test that says false, so callers
// must check the pointer before calling through it.
TEST_F(Conditions, CodesWithoutATestHaveNone)
{
    for (int32_t code : {0, 1, 2030, 4000, 5001, 9999, 30000})
        EXPECT_EQ(ZVUnitClass::GetConditionTest(code), nullptr) << code;
}

// A moving unit's limit is 4000 shifted by (id mod 3 - 1) x 10: id 3 gives 3990 and id 5 gives
// 4010. A standing unit gets no shift. The count has to exceed the limit, so a count equal to it
// is not yet a detection.
TEST_F(Conditions, ObstacleDetectedAfterTheCollisionLimit)
{
    struct Case {
        bool citizen;
        uint32_t id;
        float velocity;
        float count;
        bool detected;
    } cases[] = {
        {true, 3, 1.0f, 5985.0f, false}, // (4000 - 10) x 1.5
        {true, 3, 1.0f, 5986.0f, true},
        {true, 5, 1.0f, 6016.0f, true},  // (4000 + 10) x 1.5 = 6015
        {true, 5, 1.0f, 6015.0f, false},
        {true, 3, 0.0f, 6001.0f, true},  // standing still: 4000 x 1.5
        {false, 3, 1.0f, 3990.0f, false}, // not on a build order: no factor
        {false, 3, 1.0f, 3991.0f, true},
        {false, 4, 1.0f, 4000.0f, false}, // id mod 3 = 1: no shift
        {false, 4, 1.0f, 4001.0f, true},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(c.citizen ? mCitizen : mSoldier, 1, 1, 0);
        u->SetID(c.id);
        // One flag picks class and order together, so the factor of 1.5 is shown for a citizen on
        // a build order against a soldier on a move.
        u->AssignGoal(new TestGoal(c.citizen ? kzvGoalBuildRepair : kzvGoalLocation), false, 0);
        u->mVelocity = c.velocity;
        u->mCollisionResolutionCount = c.count;
        EXPECT_EQ(Test(9000, u), c.detected) << c.count;
        EXPECT_EQ(u->mCollisionResolutionCount, c.detected ? 0.0f : c.count); // reset when it fires
    }
}

TEST_F(Conditions, TimersReloadGrowthAndTheMapEdge)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    EXPECT_FALSE(Test(5024, u)); // no order goal: never a second
    ZVGetSimulationClock().mNowMs = 1000000;
    EXPECT_FALSE(Test(5024, u));
    auto* goal = new TestGoal(kzvGoalLocation);
    // The test keeps writing through this pointer after handing it over, so the unit must hold
    // this very object and not a copy.
    u->AssignGoal(goal, false, 0);
    // Exactly 1000 ms since the last update satisfies 5024 and 999 ms does not; 5025 needs longer
    // than one second.
    goal->SetLastUpdateTime(1000000 - 1000);
    EXPECT_TRUE(Test(5024, u));
    EXPECT_FALSE(Test(5025, u));
    goal->SetLastUpdateTime(1000000 - 999);
    EXPECT_FALSE(Test(5024, u));

    // Both timers must have run out. Values below zero count as run out too, since a tick can
    // carry a timer past 0.
    for (auto [a, b, reloaded] : {std::tuple{0, 0, true}, {1, 0, false}, {0, 1, false}, {-5, -1, true}}) {
        u->mCombat.mReloadTimer = a;
        u->mCombat.mSecondReloadTimer = b;
        EXPECT_EQ(Test(2044, u), reloaded) << a << " " << b;
    }
    // The two codes are exact opposites, and the border belongs to the grown side: 0.9999 is still
    // a baby, 1.0 is not.
    for (auto [growth, baby] : {std::pair{0.5f, true}, {0.9999f, true}, {1.0f, false}, {1.5f, false}}) {
        u->mGrowthRate = growth;
        EXPECT_EQ(Test(19004, u), baby);
        EXPECT_EQ(Test(19005, u), !baby);
    }
    // The map's tiles form a diamond whose west corner is tile (2, 32) and
    // north corner (32, 2): a negative position must not count as the tile
    // of its absolute value.
    for (auto [x, y, off] : {std::tuple{kOrigin, kOrigin, false}, {-0.7f, 32.0f, true}, {-1.6f, 32.0f, true},
                             {2.0f, 32.0f, false}, {32.0f, -1.6f, true}, {32.0f, 2.0f, false},
                             {100000.0f, kOrigin, true}}) {
        // The coordinates are written straight into the location, so the condition has to cope
        // with positions that lie on no tile, such as 100000.
        u->mLocation.SetX(x);
        u->mLocation.SetY(y);
        EXPECT_EQ(Test(5027, u), off) << x << " " << y;
    }
}

TEST_F(Conditions, AttackersRetaliationAndFlight)
{
    // One pair of units is carried through the whole test, so the order of the steps matters:
    // later checks rely on the attacker, goal and counters set earlier.
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0);
    ZVComplexUnit* enemy = Make(mSoldier, 5, 0, 1);
    EXPECT_FALSE(Test(2037, u));
    u->mAttacker.Set(enemy);
    EXPECT_FALSE(Test(2037, u)); // recorded, but not attacking any more
    enemy->AssignGoal(new TargetGoal(kzvGoalAttackUnit, u), false, 0);
    EXPECT_TRUE(Test(2037, u));
    EXPECT_TRUE(Test(2039, u)); // 25 below the range of 64
    EXPECT_TRUE(Test(2041, u));
    EXPECT_FALSE(Test(20001, u)); // it does not engage on its own
    u->mCombat.mAlertCounter = 1;
    EXPECT_TRUE(Test(20001, u));
    // The units stand 5 apart, a squared distance of 25, so a limit equal to the distance already
    // rules retaliation out.
    ZVGetCombatServices().mRetaliationRangeSquared = 25.0f;
    EXPECT_FALSE(Test(20001, u));
    EXPECT_FALSE(Test(20000, u));
    mSoldier->mBehaviour.mFlags[7] = 1; // flees when attacked
    u->mCombat.mAlertCounter = 0;
    // The flight condition holds although the retaliation range is still 25, so it does not depend
    // on that limit.
    EXPECT_TRUE(Test(20000, u));
    EXPECT_TRUE(Test(2045, u));
    SetTables(0, 100); // nothing it fires can hurt the attacker
    EXPECT_FALSE(Test(2041, u));
    u->mAttacker.Set(nullptr);
}

// The condition asks for a state change without making it: the unit's state code stays as it was,
// and the wanted codes are found in the log of deferred changes.
TEST_F(Conditions, ShouldStopAdvancingHandsTheChangeToTheOwner)
{
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0);
    auto* goal = new TestGoal(kzvGoalAttackUnit);
    u->AssignGoal(goal, false, 0);
    // The clock stands at 10000, so a check set for 20000 is not due, while one set for 10000 is
    // due at that very moment.
    u->mCombat.mNextRangeCheck = 20000;
    EXPECT_FALSE(Test(8015, u, goal));
    u->mCombat.mNextRangeCheck = 10000;
    const int32_t before = u->GetStateCode();
    EXPECT_TRUE(Test(8015, u, goal));
    u->mHaltA = 1;
    u->mCollisionState = 3;
    EXPECT_TRUE(Test(8015, u, goal));
    EXPECT_EQ(u->mCollisionState, 0);
    EXPECT_EQ(u->GetStateCode(), before);
    // One false and two true answers leave just these two entries, in this order; the refused call
    // logged nothing.
    EXPECT_EQ(gCombatLog.mDeferred, (std::vector<int32_t>{2038, 9000}));
}

TEST_F(Conditions, TargetScansKeepTheirIntervalUnlessAnAttackMoveForcesThem)
{
    // Static because the hook below is a lambda without captures, which can reach static storage
    // but no ordinary local.
    static ZVComplexUnit* made = nullptr;
    ZVGetCombatServices().mMakeAttackGoal = [](ZVComplexUnit&, ZVComplexUnit& target) -> ZVUnitGoal* {
        made = &target;
        return new TargetGoal(kzvGoalAttackUnit, &target);
    };
    ZVGetCombatServices().mIsPassiveMove = [](const ZVUnitGoal& g) { return static_cast<const TestGoal&>(g).mTag == 0; };
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0);
    ZVComplexUnit* far = Make(mSoldier, 9, 0, 1);
    u->mCombat.mNextTargetScan = 10500;
    // Flag 22 shows what a scan did: untouched when none was due, set when a scan found nobody,
    // cleared again when a target was taken.
    u->mFlags.Clear(22);
    EXPECT_FALSE(mSoldier->AcquireTarget(*u, nullptr));
    EXPECT_EQ(u->mCombat.mNextTargetScan, 10500u); // not due: nothing changes
    EXPECT_FALSE(u->mFlags.Test(22));

    ZVGetSimulationClock().mNowMs = 10500;
    EXPECT_FALSE(mSoldier->AcquireTarget(*u, nullptr)); // 9 tiles: out of sight
    // The next scan is counted from the current time: 10500 plus the class's interval of 500.
    EXPECT_EQ(u->mCombat.mNextTargetScan, 11000u);
    EXPECT_TRUE(u->mFlags.Test(22));

    ZVComplexUnit* near = Make(mSoldier, 4, 3, 1);
    // This goal lives on the stack and is only passed for the scan to look at; its tag of 1 makes
    // the hook above say that it is not a passive move.
    TestGoal attackMove(kzvGoalLocation, 1);
    EXPECT_TRUE(mSoldier->AcquireTarget(*u, &attackMove)); // forced before its time
    EXPECT_EQ(made, near);
    EXPECT_EQ(u->GetCurrentGoal()->GetWorkTarget(), near);
    EXPECT_FALSE(u->mFlags.Test(22));
    (void)far;

    // A unit loaded into anything but a tower with flag 42 only waits.
    ZVComplexUnit* other = Make(mSoldier, 4, 4, 0);
    // An enemy stands one tile from the loaded unit, so it is the holder that keeps the scan from
    // choosing a target.
    ZVUnitClass* wagon = MakeClass(102, 8, 100, 0.0f);
    ZVComplexUnit* holder = Make(wagon, 3, 3, 0);
    other->mHolder.Set(holder);
    made = nullptr;
    EXPECT_FALSE(mSoldier->AcquireTarget(*other, nullptr));
    EXPECT_EQ(made, nullptr);
    // The waiting unit's scan still counts as done and is put off by 500 ms.
    EXPECT_EQ(other->mCombat.mNextTargetScan, 11000u);
    other->mHolder.Set(nullptr);
}

// "EnemyWithinMinimumRange" measures an attack on a unit in the plane, as
// the weapon's reach is measured: a target on a rise counts by its place on
// the ground; an attack on the ground measures to the point in space.
TEST_F(Conditions, EnemyWithinMinimumRangeOfAnAttack)
{
    // With a minimum of 3, the unit 2.9 off on a rise of 2 is within in the plane, though 3.52
    // away in space; the ground point 2.5 off and 2 up is 3.20 away in space and so outside.
    mSoldier->mMinRange = 3.0f;
    struct Case {
        const char* what;
        uint8_t order;
        float dx, dz;
        bool within;
    } cases[] = {
        {"a unit 2.9 off on a rise of 2", kzvGoalAttackUnit, 2.9f, 2.0f, true},
        {"a unit 3.1 off", kzvGoalAttackUnit, 3.1f, 0.0f, false},
        {"a point 2.5 off and 2 up", kzvGoalAttackGround, 2.5f, 2.0f, false},
        {"a point 2.5 off", kzvGoalAttackGround, 2.5f, 0.0f, true},
        {"a move", kzvGoalLocation, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* u = Make(mSoldier, 5, 5, 0);
        ZVComplexUnit* t = Make(mSoldier, 5 + c.dx, 5, 1, c.dz);
        auto* goal = new TargetGoal(c.order, t);
        // The point is set for every row, but it decides only the ground attacks; attacks on a
        // unit take the target's own position.
        goal->mPoint = GE3DPoint(u->GetPosition3D().GetX() + c.dx, u->GetPosition3D().GetY(), c.dz);
        u->AssignGoal(goal, false, 0);
        EXPECT_EQ(Test(2035, u), c.within);
    }
}
