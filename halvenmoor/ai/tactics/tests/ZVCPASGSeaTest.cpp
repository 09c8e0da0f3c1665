// The sea attack sub-group: its decision table, reach, arrival at the
// coast, splits and task checks.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <set>

#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace tactics {
namespace {

using military::kShip;

// A key for the scripted set that stands for "the task has arrived". It is negative so that it
// can't collide with the condition codes in the table, which are all positive.
constexpr int32_t kArrival = -1;

// Replaces the three calls that would otherwise need a real game state: condition answers come
// from mTrue, and a mode change is recorded instead of running the mode's own work. What remains
// under test is the choice of the next mode.
class ScriptedSea : public ZVCPASGSea {
public:
    using ZVCPASGSea::ZVCPASGSea;
    bool TestCondition(int32_t code, uint32_t) override { return mTrue.count(code) != 0; }
    void SetMode(int32_t mode, uint32_t) override
    {
        mEntered.push_back(mode);
        mMode = mode;
    }
    bool AdvanceTask(uint32_t) override { return mTrue.count(kArrival) != 0; }
    std::set<int32_t> mTrue;
    std::vector<int32_t> mEntered;
};

// Water west of x = 20, land east of it.
class Sea : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // code below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        for (long x = 0; x < 20; ++x)
            for (long y = 0; y < 48; ++y) mField.Water(x, y);
        // The manager is global, so results from an earlier test are dropped first. The analysis
        // has to follow the loop that paints the water, because it reads the field as it stands at
        // that moment.
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
    }
    void TearDown() override
    {
        gAIContinentManager.Clear();
        Tactics::TearDown();
    }
    // Makes a group of the given class and lines its ships up at x = 5 from y = 10 downwards in
    // steps of one, which is water. The group goes into the fixture's mSubGroups, so tests must
    // not delete it themselves.
    template <class T = ZVCPASGSea>
    T& NewSea(int ships = 0, int32_t classId = kShip)
    {
        auto* s = new T(mPlayer.get(), nullptr, kzvcpSubGroupSea);
        mSubGroups.push_back(s);
        for (int i = 0; i < ships; ++i) s->AddUnit(Add(classId, 5.0f, float(10 + i)));
        return *s;
    }
    pathtest::Field mField{48};
};

// Each row gives a fresh group a mode, a task and the set of true conditions, then compares the
// modes entered. Rows with equal conditions show what else decides: with 1015 and 1008 true, task
// 8 leads to 6007 but task 3 to 3000. Likewise task 2 with 1015 enters 10000, unless arrival is
// also reported, when no mode is entered.
TEST_F(Sea, TheDecisionTableTakesTheFirstMatchingLineOfEachMode)
{
    struct Case {
        int32_t mode;
        int32_t task;  // 0: no valid task
        std::set<int32_t> yes;
        // Empty means that the group must stay in its mode; {0} means that mode 0 is entered, even
        // if the group is already in it.
        std::vector<int32_t> entered;
    };
    const Case cases[] = {
        {0, 0, {}, {1000}},
        {0, 0, {1015, 1020}, {1006}},
        {0, 2, {1015, kArrival}, {}},
        {0, 7, {1015}, {6006}},
        {0, 12, {1015}, {6006}},
        {0, 1, {1015}, {6002}},
        {0, 11, {1015}, {6002}},
        {0, 2, {1015}, {10000}},
        {0, 4, {1015}, {6003}},
        {0, 5, {1015}, {6005}},
        {0, 8, {1015, 1008}, {6007}},
        {0, 3, {1015, 1008}, {3000}},
        {0, 0, {1015, 3009}, {6007}},
        {0, 0, {1015, 1002}, {}},
        {0, 0, {1015}, {0}},
        {1000, 0, {1021}, {1002}},
        {1000, 0, {1000}, {1001}},
        {1001, 0, {}, {6007}},
        {1001, 0, {1015, 1001}, {0}},
        {1006, 0, {}, {0}},
        {2001, 0, {}, {}},
        {3000, 0, {1008}, {}},
        {3000, 0, {}, {0}},
        {3004, 0, {1006}, {0}},
        {6002, 0, {1008}, {3000}},
        {6002, 0, {}, {0}},
        {6002, 0, {1002, 3010}, {6008}},
        {6006, 0, {1008}, {3000}},
        {6006, 0, {1002}, {}},
        {6006, 0, {}, {0}},
        {6007, 0, {1003}, {1002}},
        {6008, 0, {1002}, {6002}},
        {6008, 0, {}, {0}},
        {10000, 0, {3007}, {6002}},
        {10000, 0, {3003}, {6006}},
        {10000, 0, {3011}, {0}},
        {10000, 0, {}, {}},
        {6003, 0, {1002, 1008}, {0}},
        {1002, 0, {}, {0}},
    };
    for (const Case& c : cases) {
        ScriptedSea& s = NewSea<ScriptedSea>();
        // Written directly and not through SetMode, so that the starting mode does not show up in
        // mEntered.
        s.mMode = c.mode;
        s.mTask.mValid = c.task != 0 ? 1 : 0;
        s.mTask.mCode = c.task;
        s.mTrue = c.yes;
        // This call runs the decision. The time passed in must also end up unchanged in
        // mShortDelayEnd, including for rows that enter no mode.
        s.SetShortDelay(4000);
        EXPECT_EQ(s.mEntered, c.entered) << "mode " << c.mode << " task " << c.task;
        EXPECT_EQ(s.mShortDelayEnd, 4000u);
    }
}

TEST_F(Sea, ShipsOfFamily21SplitOffAndOtherwiseTheFirstHalfGoes)
{
    // The hovercraft stand for the ships of family 21.
    ZVGetUnitClass(military::kHovercraft)->mUnitType = 21;
    ZVCPASGSea& family = NewSea(3, military::kHovercraft);
    std::vector<ZVComplexUnit*> split;
    family.SelectUnitsToSplit(split);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], family.GetMembers()[0]->GetUnit());
    EXPECT_EQ(split[1], family.GetMembers()[1]->GetUnit());
    // Selecting units and wanting to split are separate questions: a fleet of one sort still
    // yields a selection, but does not ask for a split.
    EXPECT_FALSE(family.ShouldSplit());
    ZVCPASGSea& plain = NewSea(6);
    // The vector still holds the two units from above, so a size of 3 also proves that the call
    // replaces its contents.
    plain.SelectUnitsToSplit(split);
    ASSERT_EQ(split.size(), 3u);
    // Here the chosen half comes out backwards: split[0] is member 2 and split[2] is member 0,
    // whereas the family case keeps member order.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(split[i], plain.GetMembers()[2 - i]->GetUnit());
    EXPECT_FALSE(plain.ShouldSplit());
    // A fleet mixing the family with others wants to split, and the family
    // goes.
    ZVCPASGSea& mixed = NewSea(2);
    ZVComplexUnit* odd = Add(military::kHovercraft, 6.0f, 30.0f);
    mixed.AddUnit(odd);
    EXPECT_EQ(mixed.CountAIFamily21Units(), 1);
    EXPECT_TRUE(mixed.ShouldSplit());
    // Condition 1020 is the one that sends mode 0 to 1006 in the decision table.
    EXPECT_TRUE(mixed.TestCondition(1020, 0));
    mixed.SelectUnitsToSplit(split);
    EXPECT_EQ(split, std::vector<ZVComplexUnit*>{odd});
    ZVGetUnitClass(military::kHovercraft)->mUnitType = 0;
}

TEST_F(Sea, ACoastTargetIsReachedWithin30TilesOnTerrainShipsCannotEnter)
{
    ZVCPASGSea& s = NewSea(1);
    s.mPassability.fill(0);
    for (int k : {2, 7, 8, 9, 10, 11}) s.mPassability[size_t(k)] = 1;
    struct Case {
        long x;
        bool reached;
    };
    // The ship is at (5, 10). A point at x = 30 is land 25 tiles away and counts as reached, x =
    // 40 is 35 tiles away and does not, and x = 5 is the ship's own tile.
    const Case cases[] = {{30, true}, {40, false}, {5, true}};
    for (const Case& c : cases) {
        ZVCPILocation there;
        there.mPoint = {c.x, 10};
        EXPECT_EQ(s.HasArrivedAtLocation(there), c.reached) << c.x;
    }
    // With no ships every location is in reach; ships reach only their water.
    ZVCPASGSea& none = NewSea();
    ZVCPILocation land;
    land.mPoint = {40, 10};
    EXPECT_TRUE(none.CanReachLocation(land));
    ZVCPILocation water;
    water.mPoint = {15, 40};
    EXPECT_TRUE(s.CanReachLocation(water));
    EXPECT_FALSE(s.CanReachLocation(land));
}

TEST_F(Sea, PatrolsAreTakenOnWaterAndAFreshUnitAttackStaysValidUntilItsDeadline)
{
    ZVCPASGSea& s = NewSea(1);
    ZVCPAGTask task;
    EXPECT_FALSE(s.AcceptsTask(task));
    task.mValid = 1;
    task.mCode = kzvcpTaskGoTo;
    task.mLocation.mPoint = {5, 5};
    EXPECT_TRUE(s.AcceptsTask(task));
    task.mLocation.mPoint = {40, 5};
    EXPECT_FALSE(s.AcceptsTask(task));
    // The same land point that was refused as a patrol is accepted as an attack.
    task.mCode = kzvcpTaskAttackLocation;
    EXPECT_TRUE(s.AcceptsTask(task));

    ZVComplexUnit* target = AddEnemy(kShip, 8, 8);
    s.mTask.mCode = kzvcpTaskAttackUnit;
    s.mTask.mValid = 1;
    s.mTask.mTargetUnitID = target->GetID();
    s.FollowTaskTarget(1000);
    // Despite its name, the field holds a time in the future here: the last moment, inclusive, at
    // which the target still counts.
    const uint32_t deadline = s.mLastFollowTime;
    EXPECT_GT(deadline, 1000u);
    EXPECT_TRUE(s.IsTaskTargetAlive(1000));
    EXPECT_TRUE(s.IsTaskTargetAlive(deadline));
    EXPECT_FALSE(s.IsTaskTargetAlive(deadline + 1));
    // Sub-code 3 lifts the deadline, but not the need for a living target, as the last check
    // shows.
    s.mTask.mSubCode = 3;
    EXPECT_TRUE(s.IsTaskTargetAlive(deadline + 1));
    target->mHitPoints = 0;
    EXPECT_FALSE(s.IsTaskTargetAlive(1000));
}

TEST_F(Sea, PatrolRechecksDrawOnlyOnceTheirTimeHasCome)
{
    ZVCPASGSea& s = NewSea(1);
    s.mTask.mCode = kzvcpTaskGoTo;
    s.mTask.mValid = 1;
    // A check at exactly the stored time is still too early, so the task stays valid without a
    // random draw.
    s.mNextWanderTime = 5000;
    mUnitDraws = 0;
    EXPECT_TRUE(s.IsPatrolTaskValid(5000));
    EXPECT_EQ(mUnitDraws, 0);
    struct Case {
        double draw;
        int32_t subKind;
        bool valid;
    };
    // For sub-codes 0 and 1 a draw of 0.36 ends the patrol, while 0.35 still keeps it for 1.
    // Sub-code 2 survives even 0.9.
    const Case cases[] = {{0.35, 1, true}, {0.36, 1, false}, {0.36, 0, false}, {0.9, 2, true}};
    for (const Case& c : cases) {
        // A valid result moves this time to 11000, which would make the next case's check at 6000
        // skip its draw.
        s.mNextWanderTime = 0;
        s.mTask.mSubCode = c.subKind;
        mScript = {c.draw};
        EXPECT_EQ(s.IsPatrolTaskValid(6000), c.valid) << c.draw << " " << c.subKind;
        if (c.valid) {
            EXPECT_EQ(s.mNextWanderTime, 6000u + 5000u);  // the low end of 5 to 35 s
        }
    }
}

TEST_F(Sea, SubmarinesTakeBuildingsOnlyWhenOneCanHarmTheSurface)
{
    // Armour rows 0 to 3; row 3 (the surface) as the case gives it.
    const auto rows = [](int surface) {
        const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
        std::vector<ZVTableRecord> out;
        for (int r = 0; r <= 3; ++r) {
            ZVTableRecord row(family->mLayout);
            for (uint32_t c = 0; c < 76; ++c) row.SetInt(108 + 4 * c, r == 3 ? surface : 100);
            out.push_back(row);
        }
        ZVGetTable(kFamilyTable)->Assign(out);
    };
    // Set before the boats are created, so that their group starts out unable to hit the surface.
    rows(0);
    mPlayer->GetParameters().mDifficultyLevel = 2;
    ZVGetUnitGrid().Reset(48, 48, 8);
    ZVCPASGSubmarine& s = NewSea<ZVCPASGSubmarine>(2);
    EXPECT_FALSE(s.CanHitSurface());
    ZVComplexUnit* ship = AddEnemy(kShip, 8, 12);
    ZVComplexUnit* tower = AddEnemy(military::kTower, 9, 12);
    for (ZVComplexUnit* u : {ship, tower}) ZVGetUnitGrid().AddUnit(*u);
    const U2DRectangle<long> all(47, 0, 47, 0);
    const auto gathered = [&] {
        // Targets of the previous call are dropped first, so each result reflects only the current
        // flag and the current state of the tower.
        s.ClearTargets();
        s.GatherTargets(all, 1);
        std::set<uint32_t> ids;
        for (const ZVCPASTargetUnit& t : s.mPrimaryTargets) ids.insert(t.mUnitID);
        EXPECT_TRUE(s.mSecondaryTargets.empty());
        return ids;
    };
    EXPECT_EQ(gathered(), std::set<uint32_t>{ship->GetID()});
    // A boat whose weapon harms the surface joins: buildings count too.
    rows(50);
    // The group keeps its two boats; the refresh makes it read the changed armour rows.
    s.Refresh();
    EXPECT_TRUE(s.CanHitSurface());
    EXPECT_EQ(gathered(), (std::set<uint32_t>{ship->GetID(), tower->GetID()}));
    // Unfinished buildings never do.
    tower->mConstructionComplete = 0;
    EXPECT_EQ(gathered(), std::set<uint32_t>{ship->GetID()});
    // A reload derives the flag from the boats again; a disband clears it.
    rows(0);
    EXPECT_EQ(s.RepairPointers(), 0);
    EXPECT_FALSE(s.CanHitSurface());
    rows(50);
    // Turns the flag on again, so that the check after the disband sees a real change.
    EXPECT_TRUE(s.UpdateCanHitSurface());
    s.Disband();
    EXPECT_FALSE(s.CanHitSurface());
    ZVGetUnitGrid().Clear();
}

TEST_F(Sea, TheFactoryMakesSeaSubGroupsOfBothKindsOnceRegistered)
{
    // Has to come before the first creation below, since the factory builds a group through the
    // maker registered for its kind.
    ZVCPRegisterSeaSubGroups();
    ZVCPAttackSubGroup* sub = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kzvcpSubGroupSubmarine);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(dynamic_cast<ZVCPASGSubmarine*>(sub), nullptr);
    mSubGroups.push_back(sub);
    // An empty maker takes the registration back, so it does not carry over into other tests.
    ZVCPSetSubGroupMaker(kzvcpSubGroupSubmarine, {});
    for (int32_t kind : {kzvcpSubGroupSea, kzvcpSubGroupSecondSea}) {
        ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kind);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<ZVCPASGSea*>(made), nullptr);
        // Both kinds produce the same class, so the stored kind code is what tells them apart.
        EXPECT_EQ(made->mKindCode, kind);
        mSubGroups.push_back(made);
        ZVCPSetSubGroupMaker(kind, {});
    }
}

} // namespace
} // namespace tactics
