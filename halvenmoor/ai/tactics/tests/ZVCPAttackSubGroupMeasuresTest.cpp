// The sub-group's measures (combat ratios, wounds, settling, approach,
// abandoning and going home) and its splits.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;

// Builds small sub-groups on the tactics fixture and checks what they measure about themselves and
// how they split. The tests take soldiers from WithSoldiers, at times a flying scout from Flier,
// set the fields a measure reads and compare its result. Random choices are fed through mScript
// for draws between 0 and 1 and mTakeHigh for integer draws, while mUnitDraws and mIntegerDraws
// count what was spent, so a test pins the path taken as well as the answer. Changes to unit
// classes are undone in TearDown or at the end of a case. The last test asks single members
// whether they may attack a target.
class Measures : public Tactics {
protected:
    void TearDown() override
    {
        // Flier changes the scout's class, not one unit, so the land domain is put back here
        // before the fixture goes down; otherwise the change could reach later tests.
        ZVGetUnitClass(military::kScout)->mMovementDomain = kzvDomainLand;
        Tactics::TearDown();
    }
    ZVTestLandSubGroup& WithSoldiers(int n, float x = 10.0f)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        // Member i stands at (x + i, 10), so the tests can work out centres and distances by hand.
        for (int i = 0; i < n; ++i) s.AddUnit(Add(kSoldier, x + float(i), 10.0f));
        return s;
    }
    // A scout that flies: it counts as a support unit.
    ZVComplexUnit* Flier(float x)
    {
        // The domain is set before the unit is made and stays set for the rest of the test, for
        // any scout added later too.
        ZVGetUnitClass(military::kScout)->mMovementDomain = kzvDomainAir;
        return Add(military::kScout, x, 10.0f);
    }
};

TEST_F(Measures, TheCombatRatioCountsSupportUnitsAgainstTheLine)
{
    struct Case {
        int soldiers;
        int fliers;
        bool validTask;
        std::deque<double> script;
        float ratio;
        int draws;
    };
    // The ratio is the soldiers' share of the members: with 3 soldiers and 1 flier it is 3/4, and
    // 0.75 - 0.15 = 0.6. In the random branch a second draw of 0.2 gives 0.15 + 0.2 * 0.85 = 0.32.
    // The cases with fliers spend no draw.
    const Case cases[] = {
        {3, 1, false, {}, 0.6f, 0},            // 0.75 less 0.15 a support unit
        {0, 2, false, {}, 0.01f, 0},           // none fit: at least 0.01
        {0, 2, true, {}, 0.0f, 0},             // a valid task returns the zero ratio
        {4, 0, false, {0.6}, 1.0f, 1},         // below 0.65: the ratio
        {4, 0, false, {0.7, 0.2}, 0.32f, 2},   // else 0.15 up to 1.0
        {4, 0, true, {0.7, 0.2}, 0.32f, 2},
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = WithSoldiers(c.soldiers);
        for (int i = 0; i < c.fliers; ++i) s.AddUnit(Flier(20.0f + float(i)));
        s.mTask.mValid = c.validTask ? 1 : 0;
        // Script and counter start afresh for each case, so the count compared below belongs to
        // this one call.
        mScript = c.script;
        mUnitDraws = 0;
        EXPECT_FLOAT_EQ(s.ComputeCombatRatio(), c.ratio) << c.soldiers << " " << c.fliers;
        EXPECT_EQ(mUnitDraws, c.draws);
    }
    // With no members there is no share to work out, and the ratio is 1.0.
    EXPECT_FLOAT_EQ(NewSubGroup().ComputeCombatRatio(), 1.0f);
    // The simple ratio draws against 0.5 and returns a zero ratio only
    // where the task's kind says so.
    ZVTestLandSubGroup& s = WithSoldiers(2);
    // 0.55 tells the two measures apart: the full ratio would stop at it, being below 0.65, while
    // here it passes 0.5 and leads to a second draw, whose 0.0 gives the lower end of 0.15.
    mScript = {0.55, 0.0};
    EXPECT_FLOAT_EQ(s.ComputeSimpleCombatRatio(), 0.15f);
    ZVTestLandSubGroup& air = NewSubGroup();
    air.AddUnit(Flier(30.0f));
    air.mTask.mValid = 1;
    EXPECT_FLOAT_EQ(air.ComputeSimpleCombatRatio(), 0.01f);
    // The valid task alone left the floor of 0.01 in place; code 10 is what lets the ratio fall to
    // zero.
    air.mTask.mCode = 10;
    EXPECT_FLOAT_EQ(air.ComputeSimpleCombatRatio(), 0.0f);
}

TEST_F(Measures, AMemberIsWoundedUnderAttackAtAQuarterWithAnAttacker)
{
    // Four members make one wounded member worth exactly 0.25.
    ZVTestLandSubGroup& s = WithSoldiers(4);
    ZVComplexUnit& unit = *s.GetMembers()[0]->GetUnit();
    const int32_t most = unit.GetMaxHitPoints();
    ASSERT_GT(most, 0);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 12, 12);
    struct Case {
        int32_t hitPoints;
        bool attacker;
        bool enemyAttacks;
        float fraction;
    };
    // The limit is inclusive: a quarter of the full hit points counts as wounded and one point
    // more does not. Low hit points without an attacker give 0, so both conditions are needed.
    const Case cases[] = {{most / 4, true, false, 0.25f},
                          {most / 4 + 1, true, false, 0.0f},
                          {most / 4, false, false, 0.0f},
                          {most / 4, false, true, 0.25f}};
    for (const Case& c : cases) {
        unit.mHitPoints = c.hitPoints;
        unit.mAttacker.Set(c.attacker ? enemy : nullptr);
        // The enemy's goal and the target list are emptied first, so that an attack set up by one
        // case cannot count in the next.
        enemy->ClearGoalQueue(0);
        s.mPrimaryTargets.clear();
        if (c.enemyAttacks) {
            // The enemy is listed as a primary target and also holds an attack goal on the unit.
            // That stands in for the attacker link, which this case leaves null.
            s.mPrimaryTargets.push_back({enemy->GetID(), 0, 0});
            enemy->AssignGoal(new ZVUGAttackUnit(enemy, &unit, false), false, 0);
        }
        EXPECT_FLOAT_EQ(s.GetWoundedFraction(), c.fraction) << c.hitPoints << c.attacker << c.enemyAttacks;
    }
    // The attacker link and the goal tie the two units to each other, so both are dropped before
    // the fixture takes the units down.
    unit.mAttacker.Set(nullptr);
    enemy->ClearGoalQueue(0);
    EXPECT_FLOAT_EQ(NewSubGroup().GetWoundedFraction(), 0.0f);
}

TEST_F(Measures, NewMembersAreSettledAndAMovingOneIsNot)
{
    ZVTestLandSubGroup& s = WithSoldiers(3);
    EXPECT_TRUE(s.AreMembersSettled());
    ZVComplexUnit& unit = *s.GetMembers()[1]->GetUnit();
    // The velocity stays at 2.0 for the rest of the test, so the different answers for 8000 and
    // 9001 come from the state.
    unit.mVelocity = 2.0f;
    unit.SetState(8000);
    EXPECT_FALSE(s.AreMembersSettled());
    // Waiting for an obstacle counts as settled.
    unit.SetState(9001);
    EXPECT_TRUE(s.AreMembersSettled());
    unit.SetState(8000);
    // Assembled: in the assembly point's sector, or after the deadline.
    s.mAssemblyPoint.mPoint = {11, 10};
    s.mAssemblyDeadline = 1000;
    mTime = 500;
    // The middle member is again in the state that failed the settled test, yet the sub-group
    // counts as assembled, because its members stand in the right place.
    EXPECT_TRUE(s.HasAssembled());
    unit.SetTilePosition(60, 60);
    EXPECT_FALSE(s.HasAssembled());
    mTime = 1001;
    // The same stray member no longer matters at 1001, just past the deadline of 1000.
    EXPECT_TRUE(s.HasAssembled());
}

TEST_F(Measures, TheApproachAbandonAndHomeTests)
{
    ZVTestLandSubGroup& s = WithSoldiers(1, 20.0f);
    s.mAssemblyPoint.mPoint = {0, 10};
    s.mTask.mLocation.mPoint = {40, 10};
    s.mTask.mValid = 1;
    // The member at x = 20 stands midway between assembly point and task, and the ratio is of
    // squared distances: 20 * 20 over 40 * 40, or 0.25 rather than 0.5.
    EXPECT_FLOAT_EQ(s.GetApproachRatio(), 400.0f / 1600.0f);
    // A target more than ten tiles from the members' centre is given up.
    ZVComplexUnit* near = AddEnemy(kSoldier, 30, 10);
    ZVComplexUnit* far = AddEnemy(kSoldier, 31, 10);
    s.mTask.SetTargetUnit(near);
    EXPECT_FALSE(s.ShouldAbandonTask(0));
    s.mTask.SetTargetUnit(far);
    EXPECT_TRUE(s.ShouldAbandonTask(0));
    s.mTask.SetTargetUnit(nullptr);
    s.mTask.mSubCode = 2;
    // The comparison is strict: at 100 the task goes on, at 101 it is given up. An invalid task
    // has nothing to abandon and gives false at the same time.
    s.mNextWanderTime = 100;
    EXPECT_FALSE(s.ShouldAbandonTask(100));
    EXPECT_TRUE(s.ShouldAbandonTask(101));
    s.mTask.mValid = 0;
    EXPECT_FALSE(s.ShouldAbandonTask(101));
    // Home: only with targets, away from every town, outside the hardest
    // level and the tasks that keep it out.
    EXPECT_FALSE(s.ShouldReturnHome());
    s.mPrimaryTargets.push_back({near->GetID(), 0, 0});
    EXPECT_TRUE(s.ShouldReturnHome());
    mPlayer->GetParameters().mDifficultyLevel = 2;
    EXPECT_FALSE(s.ShouldReturnHome());
    // The level goes back below the hardest, so that the refusal that follows comes from the task
    // and not from the difficulty.
    mPlayer->GetParameters().mDifficultyLevel = 1;
    s.mTask.mValid = 1;
    s.mTask.mCode = 11;
    EXPECT_FALSE(s.ShouldReturnHome());
}

TEST_F(Measures, TheCommonAbilitiesAndTheSubSectorTest)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    ZVPathTerrainRules soldier;
    ZVGetUnitClass(kSoldier)->GetPathTerrainRules(nullptr, soldier);
    // The expected list is built in the order 4, then 3, and the vector comparison checks that
    // order too.
    std::vector<int32_t> expected;
    if (soldier.mFlags[4] != 0) expected.push_back(4);
    if (soldier.mFlags[3] != 0) expected.push_back(3);
    EXPECT_EQ(s.mCommonAbilities, expected);
    // A flier must leave the list as it was; only the soldiers' terrain rules shape it.
    s.AddUnit(Flier(20.0f));
    EXPECT_EQ(s.mCommonAbilities, expected);
    EXPECT_FALSE(s.TestTaskSubSector());
    s.mTask.mValid = 1;
    s.mTask.mLocation.mPoint = {40, 40};
    EXPECT_TRUE(s.TestTaskSubSector());
}

// ---- splits ----

TEST_F(Measures, TheSplitDecisionFollowsTheDrawsAndPostsItsOrders)
{
    struct Case {
        bool parted;  // a member beyond a channel
        int32_t difficulty;
        std::deque<double> script;
        int32_t mode;  // 0: no split
    };
    // At level 0 a first draw of 0.1 goes on to choose a mode, while 0.2 ends the matter. Level 1
    // is more willing and lets 0.35 through. With a member beyond the channel one draw settles it:
    // at level 0, 0.35 gives mode 9 and 0.4 nothing, while at level 1 even 0.65 passes.
    const Case cases[] = {
        {false, 0, {0.2}, 0},        {false, 0, {0.1, 0.25}, 2},  {false, 1, {0.35, 0.5, 0.15}, 4},
        {false, 0, {0.05, 0.5, 0.5}, 3}, {true, 0, {0.35}, 9},    {true, 0, {0.4}, 0},
        {true, 1, {0.65}, 9},
    };
    for (const Case& c : cases) {
        // The water is cleared for each case, so that no channel from an earlier one parts members
        // meant to stand together.
        mField.mWater.assign(mField.mWater.size(), false);
        if (c.parted)
            Channel(32);
        else
            Reanalyze();
        ZVTestLandSubGroup& s = WithSoldiers(3);
        if (c.parted) s.AddUnit(Add(kSoldier, 40.0f, 12.0f));
        mPlayer->GetParameters().mDifficultyLevel = c.difficulty;
        std::vector<ZVCPAGOrder> orders;
        s.GetPeers().mPostOrder = [&](const ZVCPAGOrder& o) { orders.push_back(o); };
        mScript = c.script;
        mUnitDraws = 0;
        EXPECT_EQ(s.ConsiderSplit(), c.mode != 0) << c.mode;
        // The script must be used up exactly: a decision that stops early or draws once too often
        // fails here even if its mode is right.
        EXPECT_EQ(mUnitDraws, int(c.script.size()));
        EXPECT_EQ(s.mSplitMode, c.mode);
        if (c.mode == 0) {
            EXPECT_TRUE(orders.empty());
            continue;
        }
        // An accepted split posts two orders in this order: type 2, carrying the mode in its first
        // word, then type 7.
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(orders[0].mType, 2u);
        EXPECT_EQ(orders[0].mWord1, uint32_t(c.mode));
        EXPECT_EQ(orders[1].mType, 7u);
    }
    // Never after a split, with fewer than three members, or in mode 10.
    ZVTestLandSubGroup& once = WithSoldiers(3);
    once.mSplitCount = 1;
    ZVTestLandSubGroup& two = WithSoldiers(2);
    ZVTestLandSubGroup& barred = WithSoldiers(3);
    barred.mSplitMode = 10;
    mUnitDraws = 0;
    for (ZVTestLandSubGroup* s : {&once, &two, &barred}) EXPECT_FALSE(s->ConsiderSplit());
    // The count of zero shows that the three are turned down before any draw is spent.
    EXPECT_EQ(mUnitDraws, 0);
}

TEST_F(Measures, TheLeavingUnitsByMode)
{
    ZVTestLandSubGroup& s = WithSoldiers(4);
    // Mode 2 hands over the most independent first: the member with 0.95, then the one with 0.9.
    // The members with 0.8 and 0.6 stay.
    const float independence[] = {0.9f, 0.8f, 0.6f, 0.95f};
    for (size_t i = 0; i < 4; ++i) s.GetMembers()[i]->mIndependence = independence[i];
    std::vector<ZVComplexUnit*> out;
    s.mSplitMode = 2;
    s.ChooseSplitUnits(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(s.FindMember(out[0])->mIndependence, 0.95f);
    EXPECT_FLOAT_EQ(s.FindMember(out[1])->mIndependence, 0.9f);
    // Mode 3: the first half, from the middle down.
    s.mSplitMode = 3;
    s.ChooseSplitUnits(out);
    // Four members have their middle at index 2, so indices 1 and 0 leave, in that order. The
    // equality also shows that the units chosen for mode 2 are gone from the list.
    EXPECT_EQ(out, (std::vector<ZVComplexUnit*>{s.GetMembers()[1]->GetUnit(), s.GetMembers()[0]->GetUnit()}));
    // Mode 4 never hands every member over, whatever the fraction.
    for (bool high : {false, true}) {
        // Both ends of the integer draws are tried for two to five members, since the highest draw
        // is where a fraction could come to the whole sub-group.
        mTakeHigh = high;
        for (int n = 2; n <= 5; ++n) {
            ZVTestLandSubGroup& t = WithSoldiers(n);
            t.mSplitMode = 4;
            t.ChooseSplitUnits(out);
            EXPECT_LT(out.size(), size_t(n));
        }
    }
    // One member: nothing, after the first draw.
    ZVTestLandSubGroup& one = WithSoldiers(1);
    one.mSplitMode = 3;
    mIntegerDraws = 0;
    one.ChooseSplitUnits(out);
    EXPECT_TRUE(out.empty());
    // The draw is made before the member count is looked at, so even a sub-group that cannot split
    // uses one.
    EXPECT_EQ(mIntegerDraws, 1);
}

TEST_F(Measures, SelectingBySpeedTakesTheSlowestOrTheFastest)
{
    // The ship is given its speed before it is added, so that it is the fastest of the four
    // members.
    sUpgrades[military::kShip]->mMaxVelocity = 3.0f;
    ZVTestLandSubGroup& s = WithSoldiers(3);
    ZVComplexUnit* ship = Add(military::kShip, 12.0f, 12.0f);
    ASSERT_GT(ship->GetMaxVelocity(), 0.0f);
    s.AddUnit(ship);
    std::vector<ZVCPAttackSubGroupUnit*> out;
    s.SelectMembersBySpeed(out, 0.5f, false);
    ASSERT_EQ(out.size(), 2u);
    for (ZVCPAttackSubGroupUnit* m : out) EXPECT_NE(m->GetUnit(), ship);
    s.SelectMembersBySpeed(out, 0.5f, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->GetUnit(), ship);
    // The number taken is cut down to a whole one: 4 * 0.5 is 2, and 4 * 0.3 = 1.2 gives 1.
    s.SelectMembersBySpeed(out, 0.3f, true);
    EXPECT_EQ(out.size(), 1u);
    s.SelectMembersBySpeed(out, 0.0f, true);
    EXPECT_TRUE(out.empty());
}

TEST_F(Measures, ASplitHandsTheUnitsAndTheSituationOver)
{
    struct Case {
        int32_t mode;
        int32_t splitCount;
    };
    // Mode 3 counts as a split and raises the count to 1 on both sides; mode 7 leaves it at 0.
    for (const Case& c : {Case{3, 1}, Case{7, 0}}) {
        ZVTestLandSubGroup& s = WithSoldiers(6);
        s.mSplitMode = c.mode;
        s.mAggression = 0.7f;
        s.mTask.mCode = 2;
        s.mTask.mValid = 1;
        s.mNextScanTime = 900;
        s.mMode = 2001;
        // The leaving units are noted before the split, because the member list they are read from
        // changes in it.
        std::vector<ZVComplexUnit*> out{s.GetMembers()[0]->GetUnit(), s.GetMembers()[1]->GetUnit(),
                                        s.GetMembers()[2]->GetUnit()};
        ZVTestLandSubGroup& other = NewSubGroup();
        // The new sub-group starts with a value of its own, so the 0 expected below proves a
        // reset: neither this 5 nor the old part's 900 may remain.
        other.mNextScanTime = 5;
        EXPECT_TRUE(s.SplitInto(other, out));
        EXPECT_EQ(s.GetMembers().size(), 3u);
        ASSERT_EQ(other.GetMembers().size(), 3u);
        for (ZVComplexUnit* u : out) {
            EXPECT_FALSE(s.ContainsUnit(u));
            EXPECT_TRUE(other.ContainsUnit(u));
        }
        EXPECT_EQ(s.mSplitCount, c.splitCount);
        EXPECT_EQ(other.mSplitCount, c.splitCount);
        EXPECT_EQ(s.mSplitMode, 0);
        EXPECT_EQ(other.mSplitMode, 0);
        EXPECT_FLOAT_EQ(other.mAggression, 0.7f);
        EXPECT_EQ(other.mTask, s.mTask);
        EXPECT_EQ(other.mNextScanTime, 0u);
        EXPECT_EQ(other.mMode, 0);
        // After a split that counts, neither part splits again; after
        // one by continent both may.
        mScript = {0.0, 0.0, 0.0, 0.0};
        EXPECT_EQ(s.ConsiderSplit(), c.splitCount == 0);
        EXPECT_EQ(other.ConsiderSplit(), c.splitCount == 0);
    }
    ZVTestLandSubGroup& s = WithSoldiers(2);
    // An empty list is refused and does not use up the sub-group's one split.
    EXPECT_FALSE(s.SplitInto(NewSubGroup(), {}));
    EXPECT_EQ(s.mSplitCount, 0);
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

using census::kArcher;
using census::kArcherNode;
using census::kSoldier;

// Whether a member may take a target: its weapon must hit the target's
// armour, the target must be targetable and reachable, and when assigning
// the member's other form counts once its owner may switch to it.
class CanAttack : public Tactics {};

TEST_F(CanAttack, TheWeaponTheTargetAndTheOtherForm)
{
    // Each setup changes one thing about the member or its target, apart from kPlain, which leaves
    // a soldier facing a soldier.
    enum Setup { kPlain, kNoAttack, kOffMap, kUnreachable, kOtherArmour, kUntargetable, kOtherForm };
    struct Case {
        Setup setup;
        bool assigning, counterpartOnly;
        bool available;  // the other form's technology
        bool can;
    };
    // A plain soldier fails when only the other form is asked for, as it has none. A scout that
    // can become an archer may attack only when assigning and with the technology available;
    // taking away either one gives false.
    const Case cases[] = {
        {kPlain, true, false, false, true},        {kPlain, true, true, false, false},
        {kNoAttack, false, false, false, false},   {kOffMap, true, false, false, false},
        {kUnreachable, false, false, false, false}, {kOtherArmour, false, false, false, false},
        {kUntargetable, false, false, false, false}, {kOtherForm, true, false, true, true},
        {kOtherForm, true, false, false, false},   {kOtherForm, false, false, true, false},
        {kOtherForm, true, true, true, true},
    };
    for (const Case& c : cases) {
        const bool noAttack = c.setup == kNoAttack || c.setup == kOtherForm;
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVComplexUnit* own = Add(noAttack ? military::kScout : kSoldier, 10.0f, 10.0f);
        s.AddUnit(own);
        ZVCPAttackSubGroupUnit& m = *s.GetMembers()[0];
        ZVComplexUnit* target = AddEnemy(kSoldier, 12, 10);
        ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
        ZVUnitClass& scout = *ZVGetUnitClass(military::kScout);
        if (c.setup == kOffMap) own->SetTilePosition(krtsNoTile, krtsNoTile);
        if (c.setup == kUnreachable) own->RememberUnreachable(*target);
        // Member and target are both soldiers here, so a change to the class touches the two of
        // them.
        if (c.setup == kOtherArmour) soldier.mUnitType = 1;
        if (c.setup == kUntargetable) soldier.mClassFlags.Set(29);
        if (c.setup == kOtherForm) scout.mPackUnpackClass = ZVGetUnitClass(kArcher);
        // The availability is written in every case, so a technology granted to one does not carry
        // over to the next.
        Node(kArcherNode)->mAvailable = c.available ? 1 : 0;
        EXPECT_EQ(m.CanAttackTarget(*target, c.assigning, c.counterpartOnly), c.can)
            << c.setup << c.assigning << c.counterpartOnly << c.available;
        // The classes outlast the case, so type, flag and other form are put back before the next
        // one builds its units.
        soldier.mUnitType = 0;
        soldier.mClassFlags.Assign(29, false);
        scout.mPackUnpackClass = nullptr;
    }
}

} // namespace
} // namespace tactics
