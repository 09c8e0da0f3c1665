#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

// A goal that counts the states handed over to it.
class StateGoal : public TestGoal {
public:
    explicit StateGoal(uint8_t type) : TestGoal(type) {}
    ZVUnitGoal* Clone() const override { return new StateGoal(*this); }
    void PerformState(ZVComplexUnit*) override { ++mHandedOver; }
    int mHandedOver = 0;
};

class StateEntry : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetSimulationClock().mNowMs = 1000;
        mClass = MakeClass(100, 5, 100, 10.0f);
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    // A unit with one attack-unit goal, then put into the state.
    ZVComplexUnit* Enter(int32_t code, StateGoal*& goal)
    {
        ZVComplexUnit* u = Make(mClass, 1, 1, 0);
        goal = new StateGoal(kzvGoalAttackUnit);
        u->AssignGoal(goal, false, 0);
        u->mCurrentPhysicsAction = 77;
        u->SetAnimation(20, -1, 0, false);
        goal->SetLastUpdateTime(5);
        ZVUnitClass::GoToState(*u, code);
        return u;
    }
    ZVUnitClass* mClass = nullptr;
};

} // namespace

TEST_F(StateEntry, EveryCodeOfTheTable)
{
    struct Case {
        int32_t code;
        int32_t physicsAction; // 77: left alone
        int32_t animation;     // 20: left alone
        bool handedOver;
        bool stamped;
    } cases[] = {
        {2001, 77, 20, true, true},   {2002, 77, 20, true, true},   {2004, 1, 9, false, true},
        {2012, 77, 20, true, true},   {2013, 77, 20, false, true},  {2016, 77, 20, true, true},
        {2017, 77, 20, true, true},   {2021, 3, 7, false, true},    {2024, 77, 20, false, true},
        {2027, 77, 20, true, true},   {2031, 77, 20, true, true},   {2033, 77, 20, true, true},
        {2035, 77, 20, true, true},   {2038, 77, 20, false, true},  {4030, 77, 20, true, true},
        {4032, 77, 20, true, true},   {5001, 77, 20, false, true},  {5002, 77, 20, true, true},
        {6004, 3, 20, false, true},   {7002, 77, 20, true, true},   {8023, 77, 20, true, true},
        {9007, 77, 20, false, true},  {10003, 0, 13, false, true},  {9006, 5, 13, false, true},
        {10006, 4, 7, false, true},   {11002, 77, 20, true, true},  {12000, 77, 20, true, true},
        {12008, 77, 20, true, true},  {12010, 77, 20, true, true},  {12012, 77, 20, true, true},
        {16001, 77, 20, false, true}, {16002, 77, 20, true, true},  {5000, 3, 7, false, false},
        // No entry action and no stamp.
        {2000, 77, 20, false, false}, {2018, 77, 20, false, false}, {4000, 77, 20, false, false},
        {4029, 77, 20, false, false}, {8001, 77, 20, false, false}, {12009, 77, 20, false, false},
        {13000, 77, 20, false, false}, {0, 77, 20, false, false},
    };
    for (const Case& c : cases) {
        StateGoal* goal = nullptr;
        ZVComplexUnit* u = Enter(c.code, goal);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(u->mCurrentPhysicsAction, c.physicsAction);
        EXPECT_EQ(u->mAnimationRecordKind, c.animation);
        if (u->GetCurrentGoal() == goal) {
            EXPECT_EQ(goal->mHandedOver, c.handedOver ? 1 : 0);
            EXPECT_EQ(goal->GetLastUpdateTime(), c.stamped ? 1000u : 5u);
        } else {
            EXPECT_FALSE(c.stamped); // the goal went (Idle clears the queue)
        }
    }
}

namespace {
// What the owner saw when it was told the unit's orders had run out.
struct GoalsFinishedSeen {
    int mCalls = 0;
    ZVUnitGoal* mCurrent = nullptr;
    size_t mQueued = 0;
};
GoalsFinishedSeen gGoalsFinishedSeen;
} // namespace

// Going idle ends the finished goal first, so the owner is told with the
// queue as it is left: empty, or led by the next order that could start.
TEST_F(StateEntry, IdleTellsTheOwnerTheOrdersRanOutOnceTheFinishedGoalIsGone)
{
    ZVCombatServices& cs = ZVGetCombatServices();
    const auto kept = cs.mUnitGoalsFinished;
    cs.mUnitGoalsFinished = [](RTSPlayer*, ZVComplexUnit& u) {
        ++gGoalsFinishedSeen.mCalls;
        gGoalsFinishedSeen.mCurrent = u.GetCurrentGoal();
        gGoalsFinishedSeen.mQueued = u.GetGoalQueue(0)->GetGoals().size();
    };
    for (const bool queuedNext : {false, true}) {
        SCOPED_TRACE(queuedNext);
        gGoalsFinishedSeen = GoalsFinishedSeen();
        ZVComplexUnit* u = Make(mClass, 1, 1, 0);
        u->AssignGoal(new StateGoal(kzvGoalLocation), false, 0);
        StateGoal* next = queuedNext ? new StateGoal(kzvGoalLocation) : nullptr;
        if (next != nullptr) u->AppendGoal(next, 0);
        ZVUnitClass::GoToState(*u, 5000);
        EXPECT_EQ(gGoalsFinishedSeen.mCalls, 1);
        EXPECT_EQ(gGoalsFinishedSeen.mCurrent, next);
        EXPECT_EQ(gGoalsFinishedSeen.mQueued, queuedNext ? 1u : 0u);
        // Other states do not tell it.
        ZVUnitClass::GoToState(*u, 8001);
        EXPECT_EQ(gGoalsFinishedSeen.mCalls, 1);
    }
    cs.mUnitGoalsFinished = kept;
}

TEST_F(StateEntry, TheInitialContactIsRecordedOnceUntilIdle)
{
    StateGoal* goal = nullptr;
    ZVComplexUnit* u = Enter(2013, goal);
    const float heading = u->mCombat.mInitialContactHeading;
    EXPECT_NE(heading, -10000.0f);
    EXPECT_FLOAT_EQ(u->mCombat.mInitialContact[0], u->mLocation.GetX());
    u->mLocation.Rotate(1.0f, 0.0f, 0.0f);
    u->mLocation.SetX(u->mLocation.GetX() + 3.0f);
    ZVUnitClass::GoToState(*u, 2024);
    EXPECT_EQ(u->mCombat.mInitialContactHeading, heading);
    ZVUnitClass::GoToState(*u, 5000);
    EXPECT_EQ(u->mCombat.mInitialContactHeading, -10000.0f);
    ZVUnitClass::GoToState(*u, 2013);
    EXPECT_NE(u->mCombat.mInitialContactHeading, heading);
}

TEST_F(StateEntry, RangeChecksConversionAndPacking)
{
    StateGoal* goal = nullptr;
    ZVComplexUnit* u = Enter(2038, goal);
    EXPECT_EQ(u->mCombat.mNextRangeCheck, 1350u);

    u->mCombat.mNextTargetScan = 900;
    ZVUnitClass::GoToState(*u, 2004);
    EXPECT_EQ(u->mCombat.mConversionStart, 1000u);
    EXPECT_EQ(u->mCombat.mNextTargetScan, 0u);
    ZVGetSimulationClock().mNowMs = 2000;
    ZVUnitClass::GoToState(*u, 2004); // a conversion under way keeps its start
    EXPECT_EQ(u->mCombat.mConversionStart, 1000u);
    ZVUnitClass::GoToState(*u, 2032);
    EXPECT_EQ(u->mCombat.mConversionStart, 0u);

    u->mCombat.mPacking = 1;
    ZVUnitClass::GoToState(*u, 8000);
    EXPECT_EQ(u->GetStateCode(), 8024);
    u->mCombat.mPacking = 0;
    ZVUnitClass::GoToState(*u, 8000); // a goal that may still retry prepares its move
    EXPECT_EQ(u->GetStateCode(), 8000);
    goal->SetRetryCount(4);
    ZVUnitClass::GoToState(*u, 8000); // out of attempts: idle
    EXPECT_EQ(u->GetStateCode(), 5000);
}

TEST_F(StateEntry, DeadQueuesTheUnitAndItsChainOfAttachedUnits)
{
    ZVComplexUnit* units[4];
    for (int i = 0; i < 4; ++i) units[i] = Make(mClass, float(i), 1, 0);
    for (int i = 0; i < 3; ++i) units[i]->SetLinkedChild(units[i + 1]);
    ZVUnitClass::GoToState(*units[0], 6003);
    for (ZVComplexUnit* u : units) EXPECT_TRUE(u->GetIsQueuedForRemoval());
    EXPECT_EQ(units[0]->mCurrentPhysicsAction, 6);
    for (int i = 0; i < 3; ++i) units[i]->SetLinkedChild(nullptr);
    mPlayers[0]->RemoveQueuedUnits();
    mUnits.clear(); // the removal pass let them go
}

TEST_F(StateEntry, RottingSpreadsAlongTheAttachedUnits)
{
    mClass->mRottingDurationMs = 9000;
    ZVComplexUnit* a = Make(mClass, 1, 1, 0);
    ZVComplexUnit* b = Make(mClass, 2, 1, 0);
    a->SetLinkedChild(b);
    ZVUnitClass::GoToState(*a, 6002);
    EXPECT_EQ(a->mRottingAwayTime, 9000);
    EXPECT_EQ(b->GetStateCode(), 6002);
    EXPECT_EQ(b->mRottingAwayTime, 9000);
    ZVUnitClass::GoToState(*a, 6001);
    EXPECT_EQ(b->mRottingAwayTime, 0);
    EXPECT_TRUE(gCombatLog.Shown(b, 121));
    a->SetLinkedChild(nullptr);
}

// "LookForHealee": a hurt friend in the healer's sight becomes its patient
// (a heal goal first in the queue, in place of a move; before any other
// goal, which is kept), the patient is healed at the healer's rate, and the
// search waits its interval again, patient or not.
TEST_F(StateEntry, LookingForAPatientGivesTheHealerAHurtFriendInSight)
{
    mClass->mHealSearchInterval = 3.0f;
    Stats(mClass).mLineOfSight = 4.0f;
    Stats(mClass).mHealingPoints = 6;
    ZVComplexUnit* healer = Make(mClass, 1, 1, 0);
    Make(mClass, 2, 1, 1)->mHitPoints = 40; // an enemy
    Make(mClass, 9, 1, 0)->mHitPoints = 40; // out of sight
    ZVUnitClass::GoToState(*healer, 16000);
    EXPECT_EQ(healer->GetCurrentGoal(), nullptr) << "no one to heal";
    EXPECT_FLOAT_EQ(healer->mCombat.mHealSearchCountdown, 3.0f);

    ZVComplexUnit* hurt = Make(mClass, 1, 2, 0);
    hurt->mHitPoints = 40;
    struct Case {
        uint8_t before;  // the goal the healer had
        uint32_t goals;  // goals in its queue after
    } cases[] = {{kzvGoalLocation, 1}, {kzvGoalExplore, 1}, {kzvGoalAttackUnit, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        healer->ClearGoalQueue(0);
        healer->AssignGoal(new TestGoal(c.before), false, 0);
        healer->mCombat.mHealSearchCountdown = 0.0f;
        hurt->mHealingRate = 0;
        ZVUnitClass::GoToState(*healer, 16000);
        const auto* heal = dynamic_cast<const ZVUGHealUnit*>(healer->GetCurrentGoal());
        ASSERT_NE(heal, nullptr);
        EXPECT_EQ(heal->GetHealee(), hurt);
        EXPECT_EQ(healer->GetGoalQueue(0)->CountNonWaypointGoals(), c.goals);
        EXPECT_EQ(hurt->mHealingRate, 6);
        EXPECT_FLOAT_EQ(healer->mCombat.mHealSearchCountdown, 3.0f);
    }
    healer->ClearGoalQueue(0);
}

// The range approach notes where the target stands now: the move it hands
// the owner ends early only once the target leaves that tile, not at once
// because the target left the tile it stood on when the order was given.
TEST_F(StateEntry, TheRangeApproachNotesTheTargetsTile)
{
    ZVComplexUnit* u = Make(mClass, 1, 1, 0);
    ZVComplexUnit* target = Make(mClass, 4, 1, 1);
    auto* attack = new ZVUGAttackUnit(u, target, true);
    attack->mLastTargetTileX = target->GetTileX() - 2;
    u->AssignGoal(attack, false, 0);
    gCombatLog.mDeferred.clear();
    ZVUnitClass::GoToState(*u, 2039);
    EXPECT_EQ(gCombatLog.mDeferred, std::vector<int32_t>{8000});
    EXPECT_EQ(attack->mLastTargetTileX, target->GetTileX());
    EXPECT_EQ(attack->mLastTargetTileY, target->GetTileY());
}
