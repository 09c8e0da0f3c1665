/*
 * Runs the census's screens and the objects that choose which units to give up against a small
 * population of a computer player. ForEachUnit feeds a screen with unit groups, single units and
 * queued requests, and the screen keeps its totals and lists in its own fields, so the counting
 * loops build a new screen for each case. The choosing objects go through RemoveUnits, which takes
 * pending requests first and then units by score. All but the last test share the Census fixture's
 * player, clock and registered classes and change them in place, so the order of steps within a
 * test matters.
 */
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"

#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVUnitSet.h"

using namespace census;

// Shows that the holder rule sits in ScreenUnit: asked directly, it refuses the held citizen
// whenever the holder's class has flag 0. The walk over the groups gives the same answer only once
// the player has a primary unit; before that the flagged holder still yields 2.
TEST_F(Census, AHeldCitizenCountsOnlyOutsideAHolderOfClassFlagZero)
{
    ZVComplexUnit* inside = Add(kCitizen);
    Add(kCitizen);
    ZVComplexUnit* holder = Add(kBarracks);
    inside->mHolder.Set(holder);
    struct Case {
        bool holderFlag, primaryUnit;
        int32_t counted;
    };
    // Group-wise the units are looked at one by one only while the player
    // has a primary unit.
    for (const Case c : {Case{false, false, 2}, Case{true, false, 2}, Case{true, true, 1}, Case{false, true, 2}}) {
        ZVGetUnitClass(kBarracks)->mClassFlags.Assign(0, c.holderFlag);
        // The primary unit stays for the rest of the loop, so the cases without one have to come
        // first.
        if (c.primaryUnit && mPlayer->GetPrimaryUnit() == nullptr) mPlayer->AddPowerUnit(holder, false);
        ZVCPUGatherCitizenUnitsCount groups(mPlayer.get(), true, false);
        Units().ForEachUnit(groups);
        EXPECT_EQ(groups.mUnitCount, c.counted) << c.holderFlag << c.primaryUnit;
        ZVCPUGatherCitizenUnitsCount alone(mPlayer.get(), true, false);
        EXPECT_EQ(alone.ScreenUnit(inside), !c.holderFlag);
    }
    inside->mHolder.Set(nullptr);
}

// Three soldiers and two requested ones are counted in both measures: as units they give 3 and 2,
// as population 3 * 2 = 6 and 2 * 2 = 4. The citizen and the barracks add nothing.
TEST_F(Census, FightingUnitsCountAsUnitsOrAsThePopulationTheyTake)
{
    for (int i = 0; i < 3; ++i) Add(kSoldier);
    Add(kCitizen);
    Add(kBarracks);
    Units().RequestUnits(kSoldier, 2, 0, 0);
    struct Case {
        bool existing, pending, population;
        int32_t units, pending_;
    };
    const Case cases[] = {
        {true, false, false, 3, 0},
        {true, false, true, 6, 0}, // population 2 each
        {false, true, true, 0, 4},
        {true, true, false, 3, 2},
    };
    for (const Case& c : cases) {
        ZVCPUGatherMilitaryUnits screen(mPlayer.get(), c.existing, c.pending, c.population, true);
        Units().ForEachUnit(screen);
        EXPECT_EQ(screen.mUnitCount, c.units) << c.existing << c.pending << c.population;
        EXPECT_EQ(screen.mPendingCount, c.pending_) << c.existing << c.pending << c.population;
        // The list holds the units themselves even when the count is in population: a count of 6
        // still means three entries. Requests have no unit yet, so the pending case leaves it
        // empty.
        EXPECT_EQ(screen.mUnits.size(), size_t(c.units > 0 ? 3 : 0));
    }
    // This shortcut counts in population, not in units, hence 10 and not 5.
    EXPECT_EQ(Units().CountMilitaryUnits(true, true), 6 + 4);

    // The health screen sums the class's maximum once a unit and every
    // unit's own hit points.
    Units().GetUnits(kSoldier)->front()->mHitPoints = 40;
    ZVCPUGatherMilitaryUnitsUsingHealth health(mPlayer.get(), true, false, false, false);
    Units().ForEachUnit(health);
    EXPECT_EQ(health.mCurrentValueSum, 40 + 100 + 100);
    // The maximum comes from the player's upgrade record of the class, so damage to a single
    // soldier lowers the current sum and leaves this one alone.
    EXPECT_EQ(health.mMaximumValueSum, 3 * mPlayer->GetUnitClassUpgrade(kSoldier)->mMaxHitPoints);
}

// Two archers and two soldiers tie, and the soldier's lower id wins. The five requested archers
// would turn the result to 7 against 2 if they counted.
TEST_F(Census, TheMostPopularClassIgnoresPendingUnitsAndKeepsTheLowestIdOnATie)
{
    Add(kArcher);
    Add(kArcher);
    Add(kSoldier);
    Add(kSoldier);
    Add(kArcheryRange);
    Units().RequestUnits(kArcher, 5, 0, 0);
    struct Case {
        uint8_t land;
        int32_t best, count;
    };
    for (const Case c : {Case{1, kSoldier, 2}, Case{0, 0, 0}}) {
        // The screen is asked for pending units too, yet its pending count has to stay 0.
        ZVCPUGatherMostPopularUnitsCount screen(mPlayer.get(), true, true);
        // With land units shut out no class is left, and the best class and its count both stay 0.
        screen.mAllowLand = c.land;
        Units().ForEachUnit(screen);
        EXPECT_EQ(screen.mBestClassID, c.best);
        EXPECT_EQ(screen.mBestCount, c.count);
        EXPECT_EQ(screen.mPendingCount, 0);
    }
    // Only the archers shoot far.
    ZVCPUGatherMostPopularMarksmanshipUnit ranged(mPlayer.get(), true, false);
    ranged.mAllowLand = 1;
    Units().ForEachUnit(ranged);
    EXPECT_EQ(ranged.mBestClassID, kArcher);
}

TEST_F(Census, ClassScreensCountWhatPassesAndNothingForAMissingClass)
{
    Add(kCitizen);
    Add(kHouse);
    Add(kFishing);
    ZVComplexUnit* dead = Add(kHouse);
    dead->mHitPoints = 0;
    // A queue entry for four houses: the screen adds the entry's count, not one for the entry.
    ZVCPStorageUnitType entry{kHouse, 4, 0, 0};

    ZVCPUGatherBuildingUnitsCount buildings(true, false, true);
    Units().ForEachUnit(buildings);
    EXPECT_EQ(buildings.mUnitCount, 1) << "one by one, a fallen building does not count";
    EXPECT_TRUE(buildings.ScreenPendingUnits(ZVGetUnitClass(kHouse), entry));
    EXPECT_EQ(buildings.mPendingCount, 4);
    EXPECT_FALSE(buildings.ScreenPendingUnits(nullptr, entry)) << "an unloaded class";
    EXPECT_FALSE(buildings.ScreenUnit(nullptr));
    EXPECT_FALSE(buildings.ScreenUnitGroup(ZVGetUnitClass(kHouse), nullptr));

    ZVCPUGatherCitizenUnits land(mPlayer.get(), true, false, true, false);
    Units().ForEachUnit(land);
    EXPECT_EQ(land.mCitizens.size(), 1u) << "the land citizen, not the fishing boat";
    ZVCPUGatherCitizenUnits sea(mPlayer.get(), true, false, false, true);
    Units().ForEachUnit(sea);
    EXPECT_EQ(sea.mCitizens.size(), 1u);
    EXPECT_EQ(sea.mCitizens.front()->GetClass()->mId, kFishing);

    ZVUnitSet set;
    ZVCPUGatherUnitsOfType ofType(true, false, false, true, nullptr);
    ofType.mClassIDs = {uint32_t(kHouse)};
    Units().ForEachUnit(ofType);
    // Unlike the building screen above, this one also takes the house without hit points, so both
    // houses are counted and listed.
    EXPECT_EQ(ofType.mUnitCount, 2);
    EXPECT_EQ(ofType.mUnits.size(), 2u);
    EXPECT_TRUE(set.IsEmpty());
    set.AddUnitClass(kCitizen);
    EXPECT_FALSE(set.IsEmpty());

    // A carrier counts while it is only queued.
    ZVCPUGatheAircraftCarriersCount carriers(true, true, false);
    // The barracks class is turned into a carrier by its kind and type code together: with the
    // kind kept and the code back at 0 it is refused.
    ZVUnitClass* naval = ZVGetUnitClass(kBarracks);
    naval->mKind = zvcp::kKindNavalBuilding;
    naval->mTypeCode = 2;
    EXPECT_TRUE(carriers.ScreenPendingUnits(naval, ZVCPStorageUnitType{kBarracks, 1, 0, 0}));
    EXPECT_EQ(carriers.GetTotal(), 1);
    naval->mTypeCode = 0;
    EXPECT_FALSE(carriers.ScreenPendingUnits(naval, ZVCPStorageUnitType{kBarracks, 1, 0, 0}));
}

// The excess is citizens plus requests, less the share of the limit rounded up; the ratio is the
// same sum over the limit. For a limit of 10 and a share of 0.5, 4 citizens and 3 requests give 7
// - 5 = 2 and 7 / 10 = 0.7. A negative excess means citizens are still wanted.
TEST_F(Census, ExcessCitizensAreMeasuredAgainstTheTargetShareOfTheLimit)
{
    struct Case {
        int32_t limit, citizens, pending;
        float share;
        int32_t excess;
        float ratio;
    };
    // The citizens only grow from case to case.
    const Case cases[] = {
        {0, 3, 0, 0.5f, 0, 0.0f},    // no limit: nothing
        {10, 3, 0, 0.5f, -2, 0.3f},  // target 5
        {10, 4, 3, 0.5f, 2, 0.7f},   // requests count as well
        {8, 4, 0, 0.45f, 0, 0.5f},   // target ceil(3.6) = 4
    };
    Add(kTownCentre);
    for (const Case& c : cases) {
        // Clearing drops the requests of the case before; the rebuild then finds the player's
        // living units again, so the loop below adds just the citizens that are lacking.
        Units().Clear();
        Units().RebuildUnitLists();
        while (int32_t(Units().GetUnitCount(kCitizen)) < c.citizens) Add(kCitizen);
        if (c.pending > 0) Units().RequestUnits(kCitizen, uint32_t(c.pending), 0, 0);
        mPlayer->mBasePopulationLimit = c.limit;
        mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = c.share;
        // Starts at a value no case expects, so the case without a limit shows that the function
        // writes the 0 itself.
        float ratio = -1.0f;
        int32_t citizens = -1;
        EXPECT_EQ(ZVCPCountExcessCitizens(*mPlayer, ratio, citizens), c.excess) << c.limit << " " << c.citizens;
        EXPECT_FLOAT_EQ(ratio, c.ratio);
        EXPECT_EQ(ZVCPCountExcessCitizensOnly(*mPlayer), c.excess);
    }
}

// The small operations the managers read players, teams and units with.
TEST_F(Census, SharedAccessorsAnswerTheirEdgeCases)
{
    ZVComplexUnit* house = Add(kHouse);
    struct Case {
        int32_t hitPoints;
        uint8_t complete;
        bool needs;
    };
    // Repair needs a finished building with some hit points left but fewer than its maximum; one
    // at 0 is past repair.
    for (const Case c : {Case{50, 1, true}, Case{100, 1, false}, Case{50, 0, false}, Case{0, 1, false}}) {
        house->mHitPoints = c.hitPoints;
        house->mConstructionComplete = c.complete;
        EXPECT_EQ(house->NeedsRepair(), c.needs) << c.hitPoints << " " << int(c.complete);
    }
    house->mConstructionComplete = 1;

    ZVTeam team(std::vector<uint32_t>{1, 4});
    EXPECT_TRUE(team.HasPlayer(4));
    EXPECT_FALSE(team.HasPlayer(2));

    ZVTechTreeNode* node = Node(kCitizenNode);
    // The node gets a changed copy of its data, so other holders of the old data do not see the
    // change.
    auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
    data->mBlock232 = 100000;
    data->mBlock236 = 17;
    node->mData = data;
    EXPECT_TRUE(node->ListsCalamity(17));
    EXPECT_FALSE(node->ListsCalamity(100000)) << "none is never listed";
    EXPECT_FALSE(node->ListsCalamity(18));
}

// Follows one removal through its stages. Of three citizens to give up, two are taken from the
// requests, leaving one; requests free no population. The idle citizen frees 1 and the damaged
// soldier 2, which is 3 of the 4 wanted, so the second soldier goes as well and 5 are freed.
TEST_F(Census, UnitsGivenUpArePendingCitizensFirstThenTheRankedUnits)
{
    Add(kTownCentre);
    ZVComplexUnit* working = Add(kCitizen);
    ZVComplexUnit* idle = Add(kCitizen);
    idle->mStateCode = 5000;
    ZVComplexUnit* first = Add(kSoldier);
    ZVComplexUnit* second = Add(kSoldier);
    first->mHitPoints = 10; // damaged: given up before the whole one
    Units().RequestUnits(kCitizen, 2, 0, 0);

    ZVAIFOUnitsToKillForMilitary early(mPlayer.get(), 3, 0, 1);
    early.mPopulationToRemove = 4;
    EXPECT_EQ(mPlayer->RemoveUnits(early), 0) << "nothing in the first five minutes";
    EXPECT_TRUE(Units().IsStorageUnitType(kCitizen));

    // The clock is in milliseconds: 300000 is the five minutes at which giving up units begins.
    mTime = 300000;
    ZVAIFOUnitsToKillForMilitary nothing(mPlayer.get(), 3, 0, 1);
    EXPECT_EQ(mPlayer->RemoveUnits(nothing), 0) << "no population asked for";

    ZVAIFOUnitsToKillForMilitary f(mPlayer.get(), 3, 0, 1);
    f.mPopulationToRemove = 4;
    EXPECT_EQ(mPlayer->RemoveUnits(f), 3);
    EXPECT_FALSE(Units().IsStorageUnitType(kCitizen)) << "the two pending citizens went first";
    // One citizen left to give up: the idle one; then the soldiers, the
    // damaged first, until four places are free (1 + 2 + 2).
    EXPECT_EQ(mPlayer->GetPendingUnitDeletions(), (std::vector<ZVComplexUnit*>{idle, first, second}));
    EXPECT_EQ(f.mCitizensToRemove, 0);
    (void)working;

    // With no citizens to give up, the working citizen is out of reach, and both soldiers are
    // already waiting for deletion.
    ZVAIFOUnitsToKillForMilitary again(mPlayer.get(), 0, 0, 1);
    again.mPopulationToRemove = 2;
    EXPECT_EQ(mPlayer->RemoveUnits(again), 0) << "a unit already given up is not taken twice";

    // Ships need room: only land citizens.
    ZVAIFOUnitsToKillForNavalMaintenance naval;
    naval.mPlayer = mPlayer.get();
    naval.mCitizensToRemove = 1;
    EXPECT_TRUE(naval.IsCandidate(*working));
    EXPECT_FALSE(naval.IsCandidate(*first));
    ZVComplexUnit* boat = Add(kFishing);
    EXPECT_FALSE(naval.IsCandidate(*boat));
}

// A higher score means given up sooner, which explains the order in the test before: the idle
// citizen at 10070, then the damaged soldier, then the whole one. Citizens score by what they do,
// soldiers by the negative cost of their technology, raised by damage.
TEST_F(Census, UnitScoresFollowWhatTheUnitDoesAndWhatItIsWorth)
{
    ZVComplexUnit* citizen = Add(kCitizen);
    ZVAIFOUnitsToKillForMilitary f(mPlayer.get(), 1, 0, 1);
    citizen->mStateCode = 5000;
    EXPECT_EQ(f.ScoreCitizen(*citizen), 10070);
    citizen->mStateCode = 0;
    EXPECT_EQ(f.ScoreCitizen(*citizen), 10000);

    // The soldier's technology costs 60: scores rise (toward 0) with damage.
    ZVComplexUnit* soldier = Add(kSoldier);
    const int32_t maximum = soldier->GetMaxHitPoints();
    ASSERT_GT(maximum, 0);
    struct Case {
        int32_t hitPoints, score;
    };
    // -60; under half: -60 + 21 = -39; under a fifth: -60 + 42 = -18.
    for (const Case c : {Case{maximum, -60}, Case{maximum * 2 / 5, -39}, Case{maximum / 10, -18}}) {
        soldier->mHitPoints = c.hitPoints;
        EXPECT_EQ(f.ScoreByCost(*soldier), c.score) << c.hitPoints;
        EXPECT_EQ(f.Score(*soldier), c.score);
    }
    // A researched technology makes the soldier less of a loss, so the score moves toward 0 as it
    // does with damage.
    Node(kSoldierNode)->mResearched = 1;
    soldier->mHitPoints = maximum;
    EXPECT_EQ(f.ScoreByCost(*soldier), -21) << "-60 + 39";
}

// The range test compares squared distances, so callers pass the radius squared. From (10, 10) to
// (13, 14) that is 9 + 16 = 25: a radius of 5 just reaches it, while 4.99 gives about 24.9 and
// does not.
TEST(RangeAndContinents, AUnitAtTheRadiusIsWithinIt)
{
    FixtureSources sources;
    ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(50, 5, "walker"), sources);
    GETransformation at;
    ZVComplexUnit* unit = ZVComplexUnit::Create(c, at, nullptr, 1);
    unit->SetTilePosition(13, 14);
    struct Case {
        float radius;
        bool within;
    };
    for (const Case k : {Case{5.0f, true}, Case{4.99f, false}, Case{6.0f, true}}) {
        const ZVCPUnitWithinRange near{10, 10, k.radius * k.radius};
        EXPECT_EQ(near(unit), k.within) << k.radius;
    }
    // A null unit is out of range however large the radius.
    EXPECT_FALSE((ZVCPUnitWithinRange{0, 0, 1e9f}(nullptr)));
    // The unit is released before the class it was created from.
    unit->ReleaseReference();
    c->Dereference();

    ZVAIContinentManager none;
    EXPECT_FALSE(none.AreContinentsConnected(1, 1, 3)) << "no continent of that id";
}
