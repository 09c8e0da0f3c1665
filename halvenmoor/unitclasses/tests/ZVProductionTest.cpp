// Building production, construction and repair steps, unit release and the
// building kind's facing and states.
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// Most tests work on one barracks of player 0, either through whole updates of 100 ms or by
// calling a single step such as ProduceUnit or BuildOrRepairStep. The results are read from the
// units and from gEconomy, which holds the item nodes, caps and switches a test sets and collects
// the created units, charges, research and events. SetUp puts the nodes and the classes in place
// first, because production finds a class through its node and a building step finds its price and
// work through the class's node.
constexpr float kPi = 3.14159265f;
// Keys into gEconomy.mNodes. For units and buildings the link runs both ways and must agree: node
// 501 names class 13 and class 13 names node 501, as node 502 and class 12 do.
constexpr int32_t kSpearmanNode = 501, kBarracksNode = 502, kTechNode = 503, kEpochNode = 504;

class ProductionTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mBarracks = MakeRegistered(12, 2, 500);
        mSpearman = MakeRegistered(13, 5, 50);
        mSpearman->mTechNodeId = kSpearmanNode;
        Stats(mSpearman).mPopulation = 1;
        ZVEconomyNode unit;
        unit.mIsUnitItem = true;
        unit.mClassId = 13;
        // StartItem sets the time left by itself, so this value counts only where a refused
        // release picks its retry delay.
        unit.mProductionTimeMs = 3000;
        gEconomy.mNodes[kSpearmanNode] = unit;
        ZVEconomyNode tech;
        // Kinds 3 and 2 are not unit items: when they finish they are entered in mResearched and
        // no unit is created.
        tech.mKind = 3;
        gEconomy.mNodes[kTechNode] = tech;
        ZVEconomyNode epoch;
        epoch.mKind = 2;
        gEconomy.mNodes[kEpochNode] = epoch;
        ZVEconomyNode building;
        building.mIsUnitItem = true;
        building.mClassId = 12;
        // Work in ms for the whole building: over 500 hit points that is 20 ms for each, the base
        // of the builder's estimate.
        building.mWorkValue = 10000.0f;
        gEconomy.mNodes[kBarracksNode] = building;
        mBarracks->mTechNodeId = kBarracksNode;
        mBuilding = Make(mBarracks, 0, 0, 0);
        // With both caps equal the population limit has no room to grow, which keeps the
        // population message silent until a test raises mGrownCap.
        for (auto& p : mPlayers) {
            gEconomy.mCap[p.get()] = 10;
            gEconomy.mGrownCap[p.get()] = 10;
        }
    }
    // Puts an item straight into production without an order or a payment, so a test can choose a
    // time left that differs from the node's.
    void StartItem(ZVComplexUnit& u, int32_t node, int32_t ms)
    {
        u.mProductionItemId = node;
        u.mProductionTimeLeft = ms;
    }
    void Tick(ZVComplexUnit& u, int n = 1)
    {
        for (int i = 0; i < n; ++i) u.GetClass()->Update(u, 100);
    }
    ZVUnitClass* mBarracks = nullptr;
    ZVUnitClass* mSpearman = nullptr;
    ZVComplexUnit* mBuilding = nullptr;
};

TEST_F(ProductionTest, AnItemCountsDownAndReleasesItsUnitBesideTheBuilding)
{
    StartItem(*mBuilding, kSpearmanNode, 300);
    // 300 falls to 200 and then 100; the third tick reaches 0 and releases the unit in that same
    // update.
    Tick(*mBuilding, 2);
    EXPECT_EQ(mBuilding->mProductionTimeLeft, 100);
    EXPECT_TRUE(gEconomy.mCreated.empty());
    Tick(*mBuilding);
    ASSERT_EQ(gEconomy.mCreated.size(), 1u);
    EXPECT_EQ(gEconomy.mCreated[0]->GetClass(), mSpearman);
    EXPECT_EQ(gEconomy.mCreated[0]->GetOwner(), mBuilding->GetOwner());
    EXPECT_FLOAT_EQ(gEconomy.mCreated[0]->mLocation.GetX(), mBuilding->mLocation.GetX() + 2.0f);
    // The slot must be empty again, or the finished item would be released once more.
    EXPECT_EQ(mBuilding->mProductionItemId, kzvNoProduction);
}

TEST_F(ProductionTest, AFullPopulationStopsUnitsButNotTechnologies)
{
    gEconomy.mBlock[mPlayers[0].get()] = 1;
    StartItem(*mBuilding, kSpearmanNode, 300);
    Tick(*mBuilding, 20);
    // The block holds the countdown itself, not just the release: 20 ticks would have used up 2000
    // ms.
    EXPECT_EQ(mBuilding->mProductionTimeLeft, 300);
    EXPECT_TRUE(gEconomy.mCreated.empty());

    // The first building still holds its blocked item, so the technology runs in a second one of
    // the same player, under the same block.
    ZVComplexUnit* other = Make(mBarracks, 5, 5, 0);
    StartItem(*other, kTechNode, 300);
    Tick(*other, 3);
    EXPECT_EQ(gEconomy.mResearched, std::vector<int32_t>{kTechNode});
    EXPECT_EQ(other->mProductionItemId, kzvNoProduction);
}

TEST_F(ProductionTest, InstantBuildFinishesAnyItemOnTheNextTick)
{
    gEconomy.mInstant[mPlayers[0].get()] = true;
    // At 100 ms a tick this item would need 600 ticks; the switch ends it in one.
    StartItem(*mBuilding, kSpearmanNode, 60000);
    Tick(*mBuilding);
    EXPECT_EQ(gEconomy.mCreated.size(), 1u);
    StartItem(*mBuilding, kEpochNode, 60000);
    Tick(*mBuilding);
    EXPECT_EQ(gEconomy.mResearched, std::vector<int32_t>{kEpochNode});
}

TEST_F(ProductionTest, ARefusedReleaseRetriesAfterTheShorterOfItsDelayAndTheNodesTime)
{
    struct Case {
        int32_t nodeMs;
        bool spot;
        int32_t population, cap;
        uint32_t expected;
    };
    const Case cases[] = {
        {3000, false, 0, 10, 3000}, // no spot, a short node
        {8000, false, 0, 10, 5000}, // no spot, a long node
        {8000, true, 10, 10, 5000}, // population full
        {8000, true, 9, 10, 0},     // room for one more
    };
    for (const Case& c : cases) {
        gEconomy.mNodes[kSpearmanNode].mProductionTimeMs = c.nodeMs;
        gEconomy.mPlacementFound = c.spot;
        gEconomy.mPopulation[mPlayers[0].get()] = c.population;
        gEconomy.mCap[mPlayers[0].get()] = c.cap;
        // The result is the wait in ms before the next try, 0 when the unit came out. A refusal
        // gives the smaller of 5000 and the node's time, so 3000 stays 3000 and 8000 becomes 5000.
        // The spearman counts 1: 10 + 1 exceeds the cap of 10, while 9 + 1 just fits.
        EXPECT_EQ(mBarracks->ProduceUnit(*mBuilding, *mSpearman, false, true), c.expected)
            << c.nodeMs << " " << c.spot << " " << c.population;
    }
}

TEST_F(ProductionTest, ThePopulationMessageGoesOutOnlyWhenTheCapCouldStillGrow)
{
    gEconomy.mPopulation[mPlayers[0].get()] = 10;
    // Both calls are refused at 10 of 10; only the grown cap, 10 and then 50, decides whether the
    // player is told.
    mBarracks->ProduceUnit(*mBuilding, *mSpearman, false, true);
    EXPECT_TRUE(gEconomy.mEvents.empty());
    gEconomy.mGrownCap[mPlayers[0].get()] = 50;
    mBarracks->ProduceUnit(*mBuilding, *mSpearman, false, true);
    ASSERT_EQ(gEconomy.mEvents.size(), 1u);
    EXPECT_EQ(gEconomy.mEvents[0], std::make_pair(14, 10059));
}

TEST_F(ProductionTest, AnUnfinishedBuildingProducesNothing)
{
    mBuilding->mConstructionComplete = 0;
    StartItem(*mBuilding, kSpearmanNode, 100);
    Tick(*mBuilding, 5);
    EXPECT_EQ(mBuilding->mProductionTimeLeft, 100);
}

TEST_F(ProductionTest, BuildStepsRaiseHitPointsAndSetTheBuildersEstimate)
{
    ZVUnitClass* villagerClass = MakeRegistered(14, 5, 25);
    ZVComplexUnit* villager = Make(villagerClass, 3, 0, 0);
    mBuilding->mConstructionComplete = 0;
    mBuilding->SetHitPoints(1, false);
    // 1 + 99 gives 100 hit points, and the charge is the share of the maximum added, 99 of 500,
    // not the share reached.
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 99, true);
    EXPECT_EQ(mBuilding->mHitPoints, 100);
    // 10000 ms of work times the 400 of 500 hit points still missing.
    EXPECT_EQ(villager->mProductionTimeLeft, 8000);
    EXPECT_EQ(villager->mCombat.mConversionAccumulator, 1000);
    ASSERT_EQ(gEconomy.mCharges.size(), 1u);
    EXPECT_FLOAT_EQ(gEconomy.mCharges[0].second, 99.0f / 500.0f);
    // A refused payment adds nothing.
    gEconomy.mRefusePayment = true;
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 50, true);
    EXPECT_EQ(mBuilding->mHitPoints, 100);
    // On a finished building the next step waits 5000 ms.
    gEconomy.mRefusePayment = false;
    mBuilding->mConstructionComplete = 1;
    // 100 + 1000 is cut to the maximum of 500, so nothing is missing and the estimate falls to 0.
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 1000, true);
    EXPECT_EQ(mBuilding->mHitPoints, 500);
    EXPECT_EQ(villager->mProductionTimeLeft, 0);
    EXPECT_EQ(villager->mCombat.mConversionAccumulator, 5000);
}

TEST_F(ProductionTest, ASelfBuildingUnitBuildsItselfAndNobodyElseRepairsIt)
{
    Stats(mBarracks).mSelfBuild = 1;
    mBarracks->mWorkRate = 100;
    ZVUnitClass* villagerClass = MakeRegistered(14, 5, 25);
    ZVComplexUnit* villager = Make(villagerClass, 3, 0, 0);
    mBuilding->mConstructionComplete = 0;
    mBuilding->SetHitPoints(1, false);
    // The villager's 50 points are refused outright; the building may grow only through its own
    // updates below.
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 50, false);
    EXPECT_EQ(mBuilding->mHitPoints, 1);
    // Five steps of 100 reach the maximum and complete it.
    for (int i = 0; i < 200 && mBuilding->mConstructionComplete == 0; ++i) Tick(*mBuilding);
    EXPECT_EQ(mBuilding->mHitPoints, 500);
    EXPECT_EQ(mBuilding->mConstructionComplete, 1);
}

TEST_F(ProductionTest, AFoundationChargesItsConstructionStartOnce)
{
    mBarracks->mClassFlags.Set(53);
    ZVUnitClass* villagerClass = MakeRegistered(14, 5, 25);
    ZVComplexUnit* villager = Make(villagerClass, 3, 0, 0);
    mBuilding->mConstructionComplete = 0;
    mBuilding->SetHitPoints(1, false);
    // With 0 points of work no share of hit points can be charged, so the one entry is the whole
    // price (1.0) that class flag 53 asks for at the start. The second, identical call must not
    // add another.
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 0, false);
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 0, false);
    ASSERT_EQ(gEconomy.mCharges.size(), 1u);
    EXPECT_EQ(gEconomy.mCharges[0], std::make_pair(kBarracksNode, 1.0f));
}

TEST_F(ProductionTest, ATargetWithoutHitPointsToBuildGivesAZeroEstimate)
{
    // The estimate divides by the maximum hit points, so a maximum of 0 needs its own way out: no
    // time and no charge.
    Stats(mBarracks).mMaxHitPoints = 0;
    ZVUnitClass* villagerClass = MakeRegistered(14, 5, 25);
    ZVComplexUnit* villager = Make(villagerClass, 3, 0, 0);
    mBuilding->mHitPoints = 0;
    ZVUnitClass::BuildOrRepairStep(*villager, *mBuilding, 10, true);
    EXPECT_EQ(villager->mProductionTimeLeft, 0);
    EXPECT_TRUE(gEconomy.mCharges.empty());
}

TEST_F(ProductionTest, TheWorkCooldownCountsDownToZero)
{
    ZVComplexUnit& u = *mBuilding;
    struct Case {
        int32_t before;
        uint32_t tick;
        int32_t after, taken;
    };
    // The return value is what was really taken off, so 50 less a tick of 100 gives 50 and not
    // 100. A tick of 0 still takes 1, which lets a running cooldown always come to its end.
    for (const Case& c : {Case{1000, 100, 900, 100}, Case{50, 100, 0, 100}, Case{0, 100, 0, 0}, Case{5, 0, 4, 1}}) {
        u.mCombat.mConversionAccumulator = c.before;
        EXPECT_EQ(ZVUnitClass::CountDownWorkCooldown(u, c.tick), c.taken);
        EXPECT_EQ(u.mCombat.mConversionAccumulator, c.after);
    }
}

TEST_F(ProductionTest, BuildingsSnapToAQuarterTurnAndWallsFaceZero)
{
    // Angles go to the nearest quarter turn, and a tie goes to the lower one: pi/4 gives 0 and
    // 3pi/4 gives pi/2. For -3pi/4 the lower one is -pi, which is returned as +pi, so a half turn
    // has a single value. The 0.01 steps test just past a tie.
    const std::pair<float, float> cases[] = {
        {kPi / 4, 0.0f},       {3 * kPi / 4, kPi / 2}, {-3 * kPi / 4, kPi}, {-kPi / 4 - 0.01f, -kPi / 2},
        {kPi / 4 + 0.01f, kPi / 2}, {3.0f, kPi},       {0.2f, 0.0f},
    };
    for (const auto& [in, out] : cases) EXPECT_FLOAT_EQ(mBarracks->SnapPlacementAngle(in), out) << in;
    ZVUnitClass* wall = MakeRegistered(20, 2);
    wall->mClassFlags.Set(26);
    EXPECT_EQ(wall->SnapPlacementAngle(1.5f), 0.0f);
    // A building on the centre tile itself has no direction to face and gets 0.
    EXPECT_EQ(ZVUCBuilding::GetFacingTowardsMapCentre(*mBarracks, 16, 16, 32), 0.0f);
    // From the map's left edge the centre lies along +x.
    EXPECT_FLOAT_EQ(ZVUCBuilding::GetFacingTowardsMapCentre(*mBarracks, 0, 16, 32), -kPi / 2);
}

TEST_F(ProductionTest, AnUnfinishedBuildingSpotsNoEnemy)
{
    // The condition tests are looked up by code and called directly, with a null second argument,
    // so no state machine has to run.
    const ZVUnitClass::ConditionTest spotted = ZVUCBuilding::GetBuildingConditionTest(5004);
    mBuilding->mConstructionComplete = 0;
    EXPECT_FALSE(spotted(mBuilding, nullptr));
    EXPECT_FALSE(mBarracks->AcquireTarget(*mBuilding, nullptr));
    const ZVUnitClass::ConditionTest sunk = ZVUCBuilding::GetBuildingConditionTest(6000);
    EXPECT_FALSE(sunk(mBuilding, nullptr));
    // Only the height changes between the two calls: the building counts as sunk at -2.5 and not
    // at the height it was made at.
    mBuilding->mLocation.SetPosition(mBuilding->mLocation.GetX(), mBuilding->mLocation.GetY(), -2.5f);
    EXPECT_TRUE(sunk(mBuilding, nullptr));
}

TEST_F(ProductionTest, ReleasedUnitsTakeTheProducersRallyGoals)
{
    // Without rally goals the unit idles.
    StartItem(*mBuilding, kSpearmanNode, 100);
    Tick(*mBuilding);
    ASSERT_EQ(gEconomy.mCreated.size(), 1u);
    EXPECT_EQ(gEconomy.mCreated[0]->GetStateCode(), 5000u);
    EXPECT_EQ(gEconomy.mCreated[0]->GetFrontGoal(0), nullptr);

    // A rally point: the new unit moves there.
    mBuilding->AppendGoal(new ZVUGLocation(30.0f, 24.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false),
                          ZVUnitClass::GetRallyQueue(*mBuilding, *mSpearman));
    StartItem(*mBuilding, kSpearmanNode, 100);
    Tick(*mBuilding);
    ASSERT_EQ(gEconomy.mCreated.size(), 2u);
    const ZVUnitGoal* goal = gEconomy.mCreated[1]->GetFrontGoal(0);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetType(), kzvGoalLocation);
    GE3DPoint to;
    goal->GetTargetPoint(to);
    EXPECT_FLOAT_EQ(to.GetX(), 30.0f);
    EXPECT_FLOAT_EQ(to.GetY(), 24.0f);

    // A rally attack on a carcass becomes a move to it.
    ZVComplexUnit* carcass = Make(mSpearman, 8, 8, 1);
    // No hit points left together with a resource type make the dead unit a carcass to walk to
    // rather than an enemy to attack.
    carcass->mHitPoints = 0;
    carcass->mResourceType = 3;
    ZVComplexUnit* spearman = Make(mSpearman, 2, 2, 0);
    // The earlier rally point must go first, or it would stand in front of the attack and give a
    // location goal by itself.
    mBuilding->ClearGoalQueue(1);
    mBuilding->AppendGoal(new ZVUGAttackUnit(mBuilding, carcass, true), 1);
    ZVUnitClass::ApplyRallyGoals(*mBuilding, *spearman);
    ASSERT_NE(spearman->GetFrontGoal(0), nullptr);
    EXPECT_EQ(spearman->GetFrontGoal(0)->GetType(), kzvGoalLocation);
}

// The building's start; a site is left unfinished by the road that lays it.
TEST_F(ProductionTest, ANewBuildingStartsWithItsClasssResourceAndItsRegenerationPause)
{
    // The values are set on the class before the site is made; mBuilding dates from SetUp and is
    // left alone.
    mBarracks->mResourceType = 3;
    mBarracks->mResourceAmount = 250;
    ZVComplexUnit* site = Make(mBarracks, 4, 4, 0);
    mBarracks->InitializeNewUnit(*site);
    EXPECT_EQ(site->mResourceType, 3);
    EXPECT_EQ(site->mResourceAmount, 250);
    EXPECT_EQ(site->mCombat.mHealTimer, 1000);
}

TEST_F(ProductionTest, BoardingFollowsTheClassesPermissionBytes)
{
    ZVUnitClass* ship = MakeRegistered(90, 18, 100);
    ZVUnitClass* copter = MakeRegistered(91, 17, 100);
    EXPECT_FALSE(mSpearman->CanBoard(*ship));
    // Byte 2 opens the kind 18 transport only; the kind 17 one still refuses, so one permission
    // must not spread to another. Buildings go by a separate field together with their mCategory.
    mSpearman->mCategoryBytes[2] = 1;
    EXPECT_TRUE(mSpearman->CanBoard(*ship));
    EXPECT_FALSE(mSpearman->CanBoard(*copter));
    mSpearman->mCanBoardCategory1Buildings = 1;
    mBarracks->mCategory = 1;
    EXPECT_TRUE(mSpearman->CanBoard(*mBarracks));
}

TEST_F(ProductionTest, TheEconomyBlockIsSavedAndABadOneRefused)
{
    mBuilding->mEconomy.mGateDirection = 3;
    mBuilding->mEconomy.mOpenFraction = 0.5f;
    mBuilding->mEconomy.mStockCount = 2;
    mBuilding->mEconomy.mFirstHitMark = 1;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(mBuilding->SaveRecord(2, 25, bytes), 0);
    std::vector<uint8_t> older;
    ASSERT_EQ(mBuilding->SaveRecord(2, 24, older), 0);
    // Version 25 adds the economy block, 26 bytes, and a record written as 24 must stay without
    // it.
    EXPECT_EQ(bytes.size(), older.size() + 26);

    ZVComplexUnit* loaded = ZVComplexUnit::CreateBlank();
    ASSERT_EQ(loaded->LoadRecord(2, 25, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(loaded->mEconomy.mGateDirection, 3);
    EXPECT_EQ(loaded->mEconomy.mOpenFraction, 0.5f);
    EXPECT_EQ(loaded->mEconomy.mStockCount, 2);
    EXPECT_EQ(loaded->mEconomy.mFirstHitMark, 1);
    EXPECT_EQ(loaded->GetChecksum(0xFFFFFFFF) != 0, true);
    // A unit from CreateBlank belongs to the test, not to the fixture, so its reference is given
    // back here.
    loaded->ReleaseReference();

    // A direction of 5 is no gate line.
    mBuilding->mEconomy.mGateDirection = 5;
    std::vector<uint8_t> badBytes;
    // Saving does not check the direction and succeeds; the refusal has to come from LoadRecord,
    // which answers with a code other than 0.
    ASSERT_EQ(mBuilding->SaveRecord(2, 25, badBytes), 0);
    ZVComplexUnit* bad = ZVComplexUnit::CreateBlank();
    EXPECT_NE(bad->LoadRecord(2, 25, badBytes.data(), badBytes.size()), 0);
    bad->ReleaseReference();
}

} // namespace
