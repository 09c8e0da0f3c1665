// The sub-group's modes, conditions and task progress, its aggression and
// its position.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

namespace tactics {
namespace {

using census::kSoldier;

// Drives a sub-group through tasks and modes and checks what each step leaves behind. Task builds
// a valid task, StartTask takes it over and sets the aggression, and AdvanceTask moves the
// sub-group to its next mode once the task's end is reached. SetMode passes the mode on to the
// members' units, posts orders and sets deadlines. The clock is handed in as an argument, except
// for the position test, which reads it from mTime.
class Modes : public Tactics {
protected:
    ZVTestLandSubGroup& WithSoldiers(int n, float x = 10.0f)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        for (int i = 0; i < n; ++i) s.AddUnit(Add(kSoldier, x + float(i), 10.0f));
        return s;
    }
    static ZVCPAGTask Task(int32_t kind, long x, long y)
    {
        ZVCPAGTask t;
        t.mCode = kind;
        t.mLocation.mPoint = {x, y};
        t.mValid = 1;
        // A parameter other than zero is taken as the aggression, so tasks built here start
        // without a draw for it.
        t.mParameter = 0.5f;
        return t;
    }
};

TEST_F(Modes, AnInvalidTaskBecomesAHoldAtTheAssemblyPointAndTheAggressionIsDrawnUnlessGiven)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    s.mAssemblyPoint.mPoint = {7, 8};
    ZVCPAGTask task = Task(kzvcpTaskAttackLocation, 30, 30);
    // Two things are taken from the task: its validity, which turns it into a hold, and its
    // parameter, which makes StartTask draw the aggression.
    task.mValid = 0;
    task.mParameter = 0.0f;
    // r = 0.3 takes k from 8 to 11: the highest gives 1.0.
    mScript = {0.3};
    mTakeHigh = true;
    s.StartTask(task);
    EXPECT_EQ(s.mTask.mCode, kzvcpTaskHold);
    EXPECT_EQ(s.mTask.mLocation.mPoint, (U2DPoint<long>(7, 8)));
    EXPECT_EQ(s.mTask.mValid, 1);
    EXPECT_FLOAT_EQ(s.mAggression, 1.0f);
    EXPECT_EQ(s.mMode, 0);
    s.StartTask(Task(kzvcpTaskGoTo, 3, 3));
    EXPECT_FLOAT_EQ(s.mAggression, 0.5f);
}

TEST_F(Modes, TheAggressionDrawFollowsItsThreeBands)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    struct Case {
        double r;
        bool high;
        float aggression;
    };
    // The first draw picks the band and the second a value inside it: 0.42 gives 0.8 to 1.0, 0.5
    // gives 0.1 to 1.0, and 0.75 gives 0.1 to 0.3.
    const Case cases[] = {{0.42, false, 0.8f}, {0.42, true, 1.0f}, {0.5, false, 0.1f},
                          {0.5, true, 1.0f},   {0.75, false, 0.1f}, {0.75, true, 0.3f}};
    for (const Case& c : cases) {
        mScript = {c.r};
        mTakeHigh = c.high;
        // The counters run on from case to case, so the two draws are measured as a difference.
        const int before = mUnitDraws + mIntegerDraws;
        EXPECT_FLOAT_EQ(s.RollAggression(), c.aggression) << c.r << " " << c.high;
        EXPECT_EQ(mUnitDraws + mIntegerDraws, before + 2);
    }
}

TEST_F(Modes, AModeIsWrittenIntoTheMembersUnitsAndAnUnknownOneAsNone)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    std::vector<ZVCPAGOrder> orders;
    s.GetPeers().mPostOrder = [&](const ZVCPAGOrder& o) { orders.push_back(o); };
    struct Case {
        int32_t mode;
        int32_t unitMode;
        size_t orders;
    };
    // The order counts add up over the cases: 1002 posts one, 1006 two more, and 3000 and 4242
    // none. The sub-group itself keeps 4242 as its mode; the units are told there is none.
    const Case cases[] = {{3000, 3000, 0}, {1002, 1002, 1}, {1006, 1006, 3}, {4242, kzvcpNoSubGroupMode, 3}};
    for (const Case& c : cases) {
        s.SetMode(c.mode, 1000);
        EXPECT_EQ(s.mMode, c.mode);
        EXPECT_EQ(s.GetMembers()[1]->GetUnit()->mWordBN, c.unitMode) << c.mode;
        EXPECT_EQ(orders.size(), c.orders) << c.mode;
    }
    s.SetMode(1001, 1000);
    // The deadline lies 30000 after the time passed in: 1000 + 30000 = 31000.
    EXPECT_EQ(s.mAssemblyDeadline, 31000u);
    s.mPrimaryTargets = {{1, 0, 0}};
    s.SetMode(3004, 1000);
    EXPECT_TRUE(s.mPrimaryTargets.empty());
}

TEST_F(Modes, FollowingTheTargetDrawsItsDeadlineAndStagesAtTheTarget)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVComplexUnit* target = AddEnemy(kSoldier, 25, 26);
    ZVCPAGTask task = Task(kzvcpTaskAttackUnit, 20, 20);
    task.SetTargetUnit(target);
    s.StartTask(task);
    for (bool high : {false, true}) {
        mTakeHigh = high;
        s.SetMode(6006, 1000);
        // The draw adds between 15000 and 70000 to the time of 1000. The staging point is the
        // target's own tile, not the task's (20, 20).
        EXPECT_EQ(s.mLastFollowTime, high ? 71000u : 16000u);
        EXPECT_EQ(s.mStagingLocation.mPoint, (U2DPoint<long>(25, 26)));
    }
    EXPECT_TRUE(s.IsTaskTargetAlive(0));
    // A target without hit points is dead, and ValidateTask then clears the task's valid flag
    // itself.
    target->mHitPoints = 0;
    EXPECT_FALSE(s.ValidateTask(2000));
    EXPECT_EQ(s.mTask.mValid, 0);
    EXPECT_FALSE(s.ValidateTask(2000)) << "an invalid task stays invalid";
}

TEST_F(Modes, AGoToTaskEndsOnArrivalWithinEightTiles)
{
    ZVTestLandSubGroup& s = WithSoldiers(3);
    s.StartTask(Task(kzvcpTaskGoTo, 40, 40));
    EXPECT_FALSE(s.AdvanceTask(1000));
    EXPECT_EQ(s.mMode, 0);
    // The members stand around (11, 10); eight tiles off counts.
    s.StartTask(Task(kzvcpTaskGoTo, 11, 18));
    // The position measured earlier is made to expire, so that arrival is judged from where the
    // members stand now.
    s.mPositionExpiry = 0;
    s.mRoute = {{1, 1, 0}};
    EXPECT_FALSE(s.AdvanceTask(1000)) << "with a route left";
    s.mRoute.clear();
    EXPECT_TRUE(s.AdvanceTask(1000));
    EXPECT_EQ(s.mMode, 6002);
    EXPECT_FALSE(s.HasArrived(1000)) << "not again while in 6002";
}

TEST_F(Modes, ConditionsFollowTheirTable)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVTestLandSubGroup& empty = NewSubGroup();
    s.StartTask(Task(kzvcpTaskHold, 5, 5));
    struct Case {
        ZVTestLandSubGroup* s;
        int32_t code;
        bool holds;
    };
    // A code the table does not know, such as 99999, simply does not hold. The empty sub-group
    // shows how 1015 and 3009 answer without members.
    const Case cases[] = {{&s, 0, true},        {&s, 1000, true},  {&s, 1008, false}, {&s, 1013, true},
                          {&empty, 1015, false}, {&s, 3009, true},  {&empty, 3009, true}, {&s, 3007, false},
                          {&s, 3003, false},     {&s, 3004, false}, {&s, 99999, false}};
    for (const Case& c : cases) EXPECT_EQ(c.s->TestCondition(c.code, 0), c.holds) << c.code;
    // A hold task is done at once.
    EXPECT_TRUE(s.AdvanceTask(0));
    EXPECT_EQ(s.mMode, 6007);
}

TEST_F(Modes, ThePositionIsTheMemberNearestTheCentreAndIsKeptForFiveSeconds)
{
    ZVTestLandSubGroup& s = WithSoldiers(5, 10.0f);
    U2DPoint<long> p;
    // Joining members placed the sub-group at time 0; a forced look sees
    // all five.
    mTime = 1000;
    EXPECT_TRUE(s.GetPosition(p, true, true));
    EXPECT_EQ(p, (U2DPoint<long>(12, 10)));
    // Five members on tiles 10 to 14 have their centre at 12, where the third one stands, and the
    // bounds include both end tiles.
    EXPECT_EQ(s.mBounds, U2DRectangle<long>(10, 10, 14, 10));
    s.GetMembers()[2]->GetUnit()->SetTilePosition(30, 30);
    // The look at 1000 is good until 6000. At 5999 the old tile is still returned, although the
    // member that stood there has gone.
    mTime = 5999;
    EXPECT_TRUE(s.GetPosition(p, true, false));
    EXPECT_EQ(p, (U2DPoint<long>(12, 10)));
    mTime = 6000;
    EXPECT_TRUE(s.GetPosition(p, true, false));
    // The stray member pulls the centre towards itself, but another member is still nearer to it,
    // so the new position is not the stray's tile.
    EXPECT_NE(p, (U2DPoint<long>(30, 30)));
    ZVTestLandSubGroup& empty = NewSubGroup();
    empty.mAssemblyPoint.mPoint = {3, 4};
    // Failure still fills in the point: an empty sub-group reports its assembly point.
    EXPECT_FALSE(empty.GetPosition(p, true, false));
    EXPECT_EQ(p, (U2DPoint<long>(3, 4)));
}

} // namespace
} // namespace tactics
