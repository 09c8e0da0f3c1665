/*
 * The tests here drive goals and goal queues first on their own and then through a unit. A fixture
 * gives the tests a fresh blank unit, a cleared goal log and a default simulation clock. TestGoal
 * stands in for real orders: its tag tells goals apart in a queue, and its flags decide whether a
 * goal can start, cycles as a patrol point or counts as an automatic waypoint. Time passes only
 * when a test writes mNowMs, so timers and creation times have exact expected values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

class Goals : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestGoal::RegisterTypes();
        TestGoal::sLog.clear();
        // The clock is one global object shared with other tests, so it is put back to its default
        // both here and in TearDown.
        ZVGetSimulationClock() = ZVSimulationClock();
        mUnit = ZVComplexUnit::CreateBlank();
        mUnit->ResetFields(2, false);
    }
    void TearDown() override
    {
        // The unit is reference counted: the fixture gives up its reference instead of deleting
        // it.
        mUnit->ReleaseReference();
        ZVGetSimulationClock() = ZVSimulationClock();
    }

    static TestGoal* Goal(uint32_t tag, uint8_t type = kzvGoalLocation)
    {
        return new TestGoal(type, tag);
    }
    static std::vector<uint32_t> Tags(const ZVGoalQueueContainer& q)
    {
        std::vector<uint32_t> tags;
        // The cast holds because the queues in these tests are filled with TestGoal objects alone.
        for (const ZVUnitGoal* g : q.GetGoals()) tags.push_back(static_cast<const TestGoal*>(g)->mTag);
        return tags;
    }

    ZVComplexUnit* mUnit = nullptr;
};

} // namespace

TEST_F(Goals, ConstructionCountsSerialsAndMarksAttackTypes)
{
    // A goal takes its creation time from the clock while it is constructed, so the time must be
    // set before the four goals are made.
    ZVGetSimulationClock().mNowMs = 4321;
    // The counter holds the last serial handed out, so the first goal made after this gets before
    // + 1 and the fourth before + 4.
    const uint32_t before = sGoalSerial;
    TestGoal move(kzvGoalLocation, 1);
    TestGoal attack(kzvGoalAttackUnit, 2);
    TestGoal ground(kzvGoalAttackGround, 3);
    TestGoal cast(kzvGoalCastCalamity, 4);
    EXPECT_EQ(move.GetSerial(), before + 1);
    EXPECT_EQ(cast.GetSerial(), before + 4);
    EXPECT_EQ(move.GetCreationTime(), 4321u);
    // 5000 is the resume state a goal has before a queue or a unit gives it another one.
    EXPECT_EQ(move.GetResumeState(), 5000u);
    EXPECT_FALSE(move.IsAttack());
    EXPECT_TRUE(attack.IsAttack() && ground.IsAttack() && cast.IsAttack());
    EXPECT_NE(move.GetConditionTest(9014), nullptr);
    EXPECT_EQ(move.GetConditionTest(9015), nullptr);
    EXPECT_EQ(move.GetMaxRetries(), 3u);
}

TEST_F(Goals, FactoryUsesNoSerialAndKnowsOnlyRegisteredTypes)
{
    const uint32_t before = sGoalSerial;
    ZVUnitGoal* goal = CreateUnitGoal(kzvGoalAttackUnit);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(sGoalSerial, before);
    // A goal from the factory carries the counter's present value but does not advance it, so its
    // serial is not unique until a load fills it in.
    EXPECT_EQ(goal->GetSerial(), before);
    // The attack mark is still missing although the type is an attack type. After a load, too, it
    // appears only once ResolveUnitReferences has run.
    EXPECT_FALSE(goal->IsAttack());
    EXPECT_FALSE(goal->IsCommanded());
    delete goal;
    // 16 is this game's own order to board a unit on arrival.
    for (uint8_t type : {uint8_t(5), uint8_t(9), uint8_t(13), uint8_t(14), uint8_t(17), uint8_t(255)})
        EXPECT_EQ(CreateUnitGoal(type), nullptr) << int(type);
}

TEST_F(Goals, QueueRoundTripKeepsSerialsTimerAndSetsAttackAfterResolve)
{
    ZVGoalQueueContainer q(mUnit);
    q.PushBack(Goal(1, kzvGoalAttackUnit));
    q.PushBack(Goal(2, kzvGoalAttackGround));
    q.PushBack(Goal(3, kzvGoalCastCalamity));
    static_cast<TestGoal*>(q.GetAt(1))->mPoint = GE3DPoint(1.5f, -2.0f, 3.25f);
    q.GetAt(2)->SetResumeState(2013);
    // AddTime takes the timer's start from the clock, so 100 is the start expected after loading.
    ZVGetSimulationClock().mNowMs = 100;
    q.AddTime(700);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(q.Save(2, 22, w), 0);

    // Read after the three goals above took their serials, so any change from here on would come
    // from the load itself.
    const uint32_t before = sGoalSerial;
    ZVGoalQueueContainer loaded(mUnit);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 22, r), 0);
    // Nothing may be left over: a reader that stops short would misread whatever follows the queue
    // in a longer archive.
    EXPECT_EQ(r.GetRemaining(), 0u);
    EXPECT_EQ(sGoalSerial, before);
    ASSERT_EQ(loaded.GetSize(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.GetAt(i)->GetSerial(), q.GetAt(i)->GetSerial());
        EXPECT_EQ(loaded.GetAt(i)->GetType(), q.GetAt(i)->GetType());
        // The order of these checks matters: the loaded goal is no attack until
        // ResolveUnitReferences returns 0, and is one afterwards.
        EXPECT_FALSE(loaded.GetAt(i)->IsAttack());
        EXPECT_EQ(loaded.GetAt(i)->ResolveUnitReferences(2, 22), 0);
        EXPECT_TRUE(loaded.GetAt(i)->IsAttack());
        EXPECT_EQ(static_cast<TestGoal*>(loaded.GetAt(i))->mUnit, mUnit);
    }
    EXPECT_EQ(loaded.GetAt(2)->GetResumeState(), 2013u);
    EXPECT_EQ(static_cast<TestGoal*>(loaded.GetAt(1))->mPoint, GE3DPoint(1.5f, -2.0f, 3.25f));
    EXPECT_TRUE(loaded.IsTimerActive());
    EXPECT_EQ(loaded.GetTimerStart(), 100u);
    EXPECT_EQ(loaded.GetTimerDuration(), 700u);
}

TEST_F(Goals, QueueLoadSkipsTypeNineAndRefusesBadRecords)
{
    ZVGoalQueueContainer q(mUnit);
    q.PushBack(Goal(7));
    std::vector<uint8_t> one;
    ZVArchive w = ZVArchive::Writer(one);
    ASSERT_EQ(q.Save(2, 22, w), 0);
    // The same record with a bodiless type-9 entry in front: count 2.
    std::vector<uint8_t> withNine = one;
    // The record starts with a four-byte count, low byte first, and the first goal's type byte
    // follows at index 4. Raising byte 0 turns the count from 1 into 2, and the insertion at index
    // 4 leaves the count where it is.
    withNine[0] = 2;
    withNine.insert(withNine.begin() + 4, uint8_t(9));
    {
        ZVGoalQueueContainer loaded(mUnit);
        ZVArchive r = ZVArchive::Reader(withNine.data(), withNine.size());
        ASSERT_EQ(loaded.Load(2, 22, r), 0);
        ASSERT_EQ(loaded.GetSize(), 1u);
        EXPECT_EQ(static_cast<TestGoal*>(loaded.GetFront())->mTag, 7u);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> unknown = one;
    unknown[4] = 13;
    std::vector<uint8_t> huge = one;
    // Byte 3 is the high byte of the count, so 1 becomes 0x7f000001 while the data still holds one
    // goal.
    huge[3] = 0x7f;
    std::vector<Case> cases{{"unknown type", unknown}, {"huge count", huge}};
    // The cuts run from no bytes up to one byte short of the record, so the complete record is not
    // among the failing cases.
    for (size_t cut = 0; cut < one.size(); ++cut)
        cases.push_back({"truncated", std::vector<uint8_t>(one.begin(), one.begin() + std::ptrdiff_t(cut))});
    for (const Case& c : cases) {
        ZVGoalQueueContainer loaded(mUnit);
        // The tag 99 shows that even a failed load clears the queue: a goal left over afterwards
        // must carry tag 7 from the record.
        loaded.PushBack(Goal(99));
        ZVArchive r = ZVArchive::Reader(c.bytes.data(), c.bytes.size());
        EXPECT_NE(loaded.Load(2, 22, r), 0) << c.name << " " << c.bytes.size();
        // The load cleared the queue first; at most the goal read whole stays.
        EXPECT_LE(loaded.GetSize(), 1u) << c.name;
        if (!loaded.IsEmpty()) {
            EXPECT_EQ(static_cast<TestGoal*>(loaded.GetFront())->mTag, 7u);
        }
    }
}

TEST_F(Goals, TimerAddsFromTheFirstCallAndExpires)
{
    ZVGoalQueueContainer q(mUnit);
    EXPECT_EQ(q.GetRemainingTime(), 0u);
    ZVGetSimulationClock().mNowMs = 5000;
    q.AddTime(1000);
    ZVGetSimulationClock().mNowMs = 5400;
    // The second call adds to the duration and leaves the start alone: 5000 + 2000 ends at 7000,
    // so 1600 ms remain at 5400.
    q.AddTime(1000);
    EXPECT_EQ(q.GetTimerStart(), 5000u);
    EXPECT_EQ(q.GetTimerDuration(), 2000u);
    EXPECT_EQ(q.GetRemainingTime(), 1600u);
    q.PushBack(Goal(1));
    // One millisecond before the end the goal stays. At 7000 exactly the timer counts as expired,
    // which empties the queue and stops the timer.
    ZVGetSimulationClock().mNowMs = 6999;
    q.ClearIfExpired();
    EXPECT_EQ(q.GetSize(), 1u);
    ZVGetSimulationClock().mNowMs = 7000;
    q.ClearIfExpired();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_FALSE(q.IsTimerActive());
}

TEST_F(Goals, CopyHoldsClonesBoundToTheCopysOwner)
{
    ZVComplexUnit* other = ZVComplexUnit::CreateBlank();
    ZVGoalQueueContainer q(mUnit);
    q.PushBack(Goal(1));
    q.PushBack(Goal(2));
    ZVGoalQueueContainer copy(other);
    copy.PushBack(Goal(9));
    // Assignment drops goal 9, which the copy held before, and fills it with clones, so the two
    // queues share no goal objects.
    copy = q;
    EXPECT_EQ(Tags(copy), (std::vector<uint32_t>{1, 2}));
    EXPECT_NE(copy.GetAt(0), q.GetAt(0));
    // The clone refers to mUnit, the owner of q, and not to the unit that copy was constructed
    // with.
    EXPECT_EQ(static_cast<TestGoal*>(copy.GetAt(0))->mUnit, mUnit);
    ZVGoalQueueContainer constructed(q);
    EXPECT_NE(constructed.GetAt(1), q.GetAt(1));
    ZVGoalQueueContainer& same = copy;
    copy = same; // assignment to itself changes nothing
    EXPECT_EQ(copy.GetSize(), 2u);
    other->ReleaseReference();
}

TEST_F(Goals, AssignKeepingCurrentPutsTheOldOrderSecondWithItsResumeState)
{
    mUnit->AssignGoal(Goal(1), false, 0);
    mUnit->GetFrontGoal(0)->SetRetryCount(2);
    // The unit's state at the moment of the next assignment becomes the resume state of the order
    // pushed back. That order's retry count of 2 starts again from 0.
    mUnit->SetState(2013);
    mUnit->AssignGoal(Goal(2), true, 0);
    ZVGoalQueueContainer& q = *mUnit->GetGoalQueue(0);
    EXPECT_EQ(Tags(q), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(q.GetAt(1)->GetResumeState(), 2013u);
    EXPECT_EQ(q.GetAt(1)->GetRetryCount(), 0u);
    EXPECT_EQ(mUnit->GetFirstRealGoal(), q.GetAt(0));
    EXPECT_EQ(mUnit->GetCurrentGoal(), q.GetAt(0));
}

TEST_F(Goals, AssignReplacingDropsLeadingWaypointsAndTheOrder)
{
    ZVGoalQueueContainer& q = *mUnit->GetGoalQueue(0);
    q.PushBack(Goal(1));
    q.PushBack(Goal(2));
    q.PushBack(Goal(3));
    q.PushBack(Goal(4));
    static_cast<TestGoal*>(q.GetAt(0))->mAutoWaypoint = 1;
    static_cast<TestGoal*>(q.GetAt(1))->mAutoWaypoint = 1;
    // Goals 1 and 2 are waypoints leading to order 3, so all three go and 5 takes their place in
    // front of 4.
    mUnit->AssignGoal(Goal(5), false, 0);
    EXPECT_EQ(Tags(q), (std::vector<uint32_t>{5, 4}));
    // An automatic waypoint in front is the front goal but not the order.
    TestGoal* waypoint = Goal(6);
    waypoint->mAutoWaypoint = 1;
    mUnit->AssignGoal(waypoint, true, 0);
    EXPECT_EQ(mUnit->GetFirstRealGoal(), waypoint);
    EXPECT_EQ(static_cast<TestGoal*>(mUnit->GetCurrentGoal())->mTag, 5u);
    // A queue the unit does not have: the goal is dropped.
    mUnit->AssignGoal(Goal(7), false, 9);
    EXPECT_EQ(mUnit->GetFrontGoal(9), nullptr);
}

TEST_F(Goals, AdvancingDropsUnstartableGoalsAndBeginsTheNext)
{
    ZVGoalQueueContainer& q = *mUnit->GetGoalQueue(0);
    for (uint32_t tag = 1; tag <= 4; ++tag) q.PushBack(Goal(tag));
    static_cast<TestGoal*>(q.GetAt(1))->mCanStart = false;
    static_cast<TestGoal*>(q.GetAt(2))->mCanStart = false;
    // The goals went straight into the queue and not through AssignGoal, so the unit's own goal
    // pointers are brought up to date before the queue advances.
    mUnit->RefreshGoalPointers();
    // Despite its name the call ends the front goal and moves on to the next; it does not empty
    // the queue.
    mUnit->ClearGoalQueue(0);
    EXPECT_EQ(Tags(q), (std::vector<uint32_t>{4}));
    // Goals 2 and 3 are ended without ever having begun, so a goal's end must cope with no begin
    // before it.
    EXPECT_EQ(TestGoal::sLog, (std::vector<std::string>{"end 1", "end 2", "end 3", "begin 4"}));
    EXPECT_EQ(mUnit->GetStateCode(), 8000);
    EXPECT_EQ(mUnit->GetCurrentGoal(), q.GetFront());
}

TEST_F(Goals, PatrolPointsCycle)
{
    ZVGoalQueueContainer& q = *mUnit->GetGoalQueue(0);
    q.PushBack(Goal(1));
    q.PushBack(Goal(2));
    for (ZVUnitGoal* g : q.GetGoals()) static_cast<TestGoal*>(g)->mPatrol = 1;
    std::vector<uint32_t> fronts;
    for (int i = 0; i < 4; ++i) {
        // An ended patrol point goes to the back: {1, 2} becomes {2, 1}, then {1, 2} again, and
        // the size stays 2.
        mUnit->ClearGoalQueue(0);
        fronts.push_back(static_cast<TestGoal*>(mUnit->GetFrontGoal(0))->mTag);
    }
    EXPECT_EQ(fronts, (std::vector<uint32_t>{2, 1, 2, 1}));
    EXPECT_EQ(q.GetSize(), 2u);
    // Patrol points that can no longer start are dropped, not cycled.
    for (ZVUnitGoal* g : q.GetGoals()) static_cast<TestGoal*>(g)->mCanStart = false;
    mUnit->ClearGoalQueue(0);
    EXPECT_EQ(q.GetSize(), 0u);
}

TEST_F(Goals, DropUnstartableGoalsStopsAtTheFirstThatCanStart)
{
    ZVGoalQueueContainer& q = *mUnit->GetGoalQueue(1);
    for (uint32_t tag = 1; tag <= 3; ++tag) q.PushBack(Goal(tag));
    static_cast<TestGoal*>(q.GetAt(0))->mCanStart = false;
    mUnit->DropUnstartableGoals(1);
    EXPECT_EQ(Tags(q), (std::vector<uint32_t>{2, 3}));
    // A queue index the unit does not have must be harmless.
    mUnit->DropUnstartableGoals(7);
}

#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/players/ZVPlayer.h"

namespace {

// A queue asks its unit's player whether orders are being queued.
TEST_F(Goals, TheQueueSeesItsOwnersShiftMode)
{
    ZVGoalQueueContainer unowned;
    EXPECT_FALSE(unowned.IsOwnerInShiftMode());
    ZVGoalQueueContainer queue(mUnit);
    EXPECT_FALSE(queue.IsOwnerInShiftMode());
    ZVPlayer player(UWideString("p"), 1);
    ASSERT_TRUE(player.HasOrders());
    mUnit->SetOwner(&player);
    // Going back to false shows that the queue asks the player at the time of the call and keeps
    // no copy of the mode.
    for (bool shift : {false, true, false}) {
        player.GetOrders().mShiftMode = shift;
        EXPECT_EQ(queue.IsOwnerInShiftMode(), shift);
    }
    // The player is a local object and the unit lives until TearDown, so the unit must let go of
    // it before it is destroyed.
    mUnit->SetOwner(nullptr);
}

} // namespace
