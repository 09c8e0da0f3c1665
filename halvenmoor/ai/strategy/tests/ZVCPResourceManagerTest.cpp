#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/tests/EconomyFixture.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"

namespace economy {
namespace {

constexpr int32_t kFood = 2, kWood = 3, kStone = 4, kGold = 5;

// ---- the distribution ----

struct DistributionCase {
    const char* name;
    std::array<int32_t, 7> needs;
    int32_t citizens, boats, goldMines;
    std::array<uint32_t, 7> wanted;
};

TEST_F(Economy, TheDistributionSharesTheCitizensByNeed)
{
    const DistributionCase cases[] = {
        {"even", {0, 0, 100, 100, 0, 0, 0}, 10, 0, 0, {0, 0, 5, 5, 0, 0, 0}},
        {"a small need still gets one", {0, 0, 1, 1000, 0, 0, 0}, 10, 0, 0, {0, 0, 1, 10, 0, 0, 0}},
        // The most negative need becomes 0: wood 150 of 150.
        {"shifted", {0, 0, -50, 100, 0, 0, 0}, 10, 0, 0, {0, 0, 0, 10, 0, 0, 0}},
        // Without a gold site in any centre a positive need still gets one.
        {"no gold site", {0, 0, 0, 0, 0, 100, 0}, 10, 0, 0, {0, 0, 0, 0, 0, 1, 0}},
        // One gold site takes at most the gatherers one resource lets work.
        {"gold capped", {0, 0, 0, 0, 0, 100, 0}, 10, 0, 1, {0, 0, 0, 0, 0, 6, 0}},
        {"boats without citizens", {0, 0, 100, 0, 0, 0, 0}, 0, 3, 0, {0, 0, 3, 0, 0, 0, 0}},
        {"no need", {0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        for (int32_t i = 0; i < c.citizens; ++i) Add(census::kCitizen);
        for (int32_t i = 0; i < c.boats; ++i) Add(census::kFishing);
        for (int32_t i = 0; i < c.goldMines; ++i) {
            auto center = std::make_unique<ZVCPResourceCenter>(*mPlayer, Site(kMine, kGold, 500, 20, 20));
            mPlayer->GetResourceCenters().push_back(std::move(center));
        }
        ZVCPResourceManager& r = Resources();
        r.GetRecord().mResourceNeeds = c.needs;
        EXPECT_EQ(r.GetGatherers(0).size(), size_t(c.citizens + c.boats));
        r.UpdateGathererDistribution();
        EXPECT_EQ(r.GetRecord().mGathererDistribution, c.wanted);
    }
}

// ---- needs ----

TEST_F(Economy, NeedsRiseWithPlansAndFallWithIncomeNeverBelowZero)
{
    ZVCPResourceManager& r = Resources();
    r.AddResourceDemand(*Node(census::kCitizenNode), 4); // food 50 each
    EXPECT_EQ(r.GetNeed(kFood), 200);
    r.SubtractCostFromNeeds(*Node(census::kCitizenNode), 1);
    EXPECT_EQ(r.GetNeed(kFood), 150);
    // Income lowers the need; more than is needed leaves none.
    mPlayer->AddResource(kFood, 100);
    EXPECT_EQ(r.GetNeed(kFood), 50);
    mPlayer->AddResource(kFood, 80);
    EXPECT_EQ(r.GetNeed(kFood), 0);
    r.ReduceNeed(kWood, 10);
    EXPECT_EQ(r.GetNeed(kWood), 0);
}

// An improvement the computer player buys is planned for: its price goes to
// the needs as it is paid. One that is refused, or one a saved game brings
// back already paid, adds nothing.
TEST_F(Economy, ABoughtImprovementAddsWhatItCostsToTheNeeds)
{
    constexpr int32_t kAttack = 1;
    ZVUCUpgradeEntry entry;
    entry.mPairs[size_t(kAttack)] = {1.5f, 1.0f}; // cost factor, step
    entry.mValue = 10;
    ZVGetUnitClass(census::kSoldier)->mUpgradeTable = entry;
    mPlayer->CreateUnitClassUpgrades();
    const auto worldInteger = gPlayerServices.mWorldInteger;
    gPlayerServices.mWorldInteger = [](size_t entry, int) { return entry == 47 ? 1000 : 0; };
    ZVCPResourceManager& r = Resources();
    ZVPlayer& player = *mPlayer;
    player.SetResource(kFood, 1000);
    const int32_t level = player.GetImprovementLevel(census::kSoldier, kAttack);
    ASSERT_GT(level, 0);
    // The soldier's node costs 60 food: 60 x 1.5 x the level.
    const int32_t price = int32_t(60.0f * 1.5f * float(level));
    ASSERT_TRUE(player.QueueImprovement(census::kSoldier, kAttack, false, false));
    EXPECT_EQ(r.GetNeed(kFood), price);
    EXPECT_EQ(player.GetResource(kFood), 1000 - price);

    const int32_t need = r.GetNeed(kFood);
    EXPECT_TRUE(player.QueueImprovement(census::kSoldier, kAttack, false, true));
    EXPECT_EQ(r.GetNeed(kFood), need) << "already paid";
    player.SetResource(kFood, 0);
    EXPECT_FALSE(player.QueueImprovement(census::kSoldier, kAttack, false, false));
    EXPECT_EQ(r.GetNeed(kFood), need) << "refused";
    // A class without an upgrade table has no improvement to plan for.
    player.SetResource(kFood, 1000);
    EXPECT_FALSE(player.QueueImprovement(census::kArcher, kAttack, false, false));
    EXPECT_EQ(r.GetNeed(kFood), need);
    gPlayerServices.mWorldInteger = worldInteger;
    ZVGetUnitClass(census::kSoldier)->mUpgradeTable.reset();
}

// The computer player's prices are never below 0 (with the difficulty's
// discount, the price times its factor, rounded) and it spends only amounts
// above 0; a person's player spends what it is told.
TEST_F(Economy, TheComputerPlayerPaysNoPriceBelowZeroAndSpendsNoAmountBelowOne)
{
    ZVPlayer& player = *mPlayer;
    EXPECT_EQ(player.AdjustCost(-5), 0);
    EXPECT_EQ(player.AdjustCost(0), 0);
    EXPECT_EQ(player.AdjustCost(7), 7);
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mCostDiscountApplies = 1;
    const float factor = mPlayer->GetCostFactorForDifficulty();
    for (int32_t price : {-5, 0, 7, 100, 333})
        EXPECT_EQ(player.AdjustCost(price), std::max(0, int32_t(std::floor(double(float(price) * factor) + 0.5))))
            << price;
    p.mCostDiscountApplies = 0;

    struct Case {
        int32_t amount, after;
    } cases[] = {{30, 70}, {0, 100}, {-50, 100}, {100, 0}};
    for (const Case& c : cases) {
        player.SetResource(kWood, 100);
        player.DeductResource(kWood, c.amount);
        EXPECT_EQ(player.GetResource(kWood), c.after) << c.amount;
        mHuman->SetResource(kWood, 100);
        mHuman->DeductResource(kWood, c.amount);
        EXPECT_EQ(mHuman->GetResource(kWood), 100 - c.amount) << c.amount;
    }
}

TEST_F(Economy, ALostCitizenIsPlannedAgainAndLeavesItsQueue)
{
    ZVComplexUnit* citizen = Add(census::kCitizen);
    ZVCPResourceManager& r = Resources();
    ASSERT_EQ(r.GetGatherers(0).size(), 1u);
    r.OnCitizenRemoved(*citizen);
    EXPECT_TRUE(r.GetGatherers(0).empty());
    EXPECT_EQ(r.GetNeed(kFood), 50);
    // Harmless for a citizen in no queue.
    r.RemoveGatherer(*citizen);
}

// ---- the first update and the timers ----

TEST_F(Economy, TheFirstUpdateListsStorageClassesAndStartsTheTimers)
{
    mTime = 1000;
    ZVCPResourceManager& r = Resources();
    r.Update(mTime);
    const auto& rec = r.GetRecord();
    EXPECT_EQ(rec.mInitializationDone, 1);
    EXPECT_EQ(rec.mStorageUnitType[1], std::vector<uint32_t>{uint32_t(kStore)});
    EXPECT_EQ(rec.mNextUpdateDistributionTime, 6000u);
    EXPECT_EQ(rec.mNextGathererCheckTime, 11000u);
    EXPECT_EQ(rec.mNextNewResourceSearchTime, 16000u);
    EXPECT_EQ(rec.mNextDropoffCheckTime, 21000u);
    EXPECT_EQ(rec.mNextFishingBoatUpdateTime, 31000u);
    // The new-resource step clears the failed searches of types 2 to 6 only.
    r.GetRecord().mSearchFailed = {1, 1, 1, 1, 1, 1, 1};
    mTime = 16000;
    r.Update(mTime);
    EXPECT_EQ(rec.mSearchFailed, (std::array<uint8_t, 7>{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rec.mNextNewResourceSearchTime, 31000u);
}

// ---- assignment ----

TEST_F(Economy, TheCheckSendsFreeCitizensToTheMineOfAnActiveCentre)
{
    ZVComplexUnit* mine = Site(kMine, kGold, 500, 12, 12);
    ZVComplexUnit* far = Site(kMine, kGold, 500, 40, 40);
    auto& centers = mPlayer->GetResourceCenters();
    centers.push_back(std::make_unique<ZVCPResourceCenter>(*mPlayer, far));
    centers.push_back(std::make_unique<ZVCPResourceCenter>(*mPlayer, mine));
    centers[1]->SetActive(true);
    std::vector<ZVComplexUnit*> citizens;
    for (int i = 0; i < 3; ++i) citizens.push_back(Add(census::kCitizen, 10.0f, 10.0f));
    for (ZVComplexUnit* c : citizens) c->SetState(5000);
    ZVCPResourceManager& r = Resources();
    r.GetRecord().mGathererDistribution[kGold] = 2;
    r.CheckGatherers();
    // Two go to the mine of the active centre (the inactive one is passed)
    // for the distribution ...
    for (size_t i = 0; i < 2; ++i) {
        const auto* goal = dynamic_cast<const ZVUGGather*>(citizens[i]->GetCurrentGoal());
        ASSERT_NE(goal, nullptr) << i;
        EXPECT_EQ(goal->GetResource(), mine) << i;
        EXPECT_EQ(citizens[i]->mResourceType, kGold);
    }
    // ... and the third, left over, takes the same mine.
    EXPECT_EQ(r.GetGatherers(0).size(), 0u);
    EXPECT_EQ(r.GetGatherers(kGold).size(), 3u);
    // A centre on hold is not used.
    centers[1]->SetHoldTime(true);
    EXPECT_EQ(r.FindMineSite(kGold, nullptr, false, true), nullptr);
}

TEST_F(Economy, AnIdleCitizenCarryingAnotherResourceDropsItWhenAssigned)
{
    ZVComplexUnit* mine = Site(kMine, kStone, 500, 12, 12);
    ZVComplexUnit* citizen = Add(census::kCitizen, 10.0f, 10.0f);
    citizen->SetState(5000);
    citizen->mResourceType = kWood;
    citizen->mResourceAmount = 7;
    ZVCPResourceManager& r = Resources();
    ASSERT_TRUE(r.AssignGatherer(*citizen, *mine, nullptr));
    EXPECT_EQ(citizen->mResourceAmount, 0);
    EXPECT_EQ(citizen->mResourceType, kStone);
    EXPECT_EQ(r.GetGatherers(kStone).size(), 1u);
    EXPECT_TRUE(r.GetGatherers(0).empty());
    // A busy citizen without a gather goal is left alone.
    ZVComplexUnit* busy = Add(census::kCitizen, 10.0f, 10.0f);
    busy->SetState(8000);
    EXPECT_FALSE(r.AssignGatherer(*busy, *mine, nullptr));
}

TEST_F(Economy, ABoatFishesWhereNoOtherDockIsNear)
{
    // The second dock has a fish 7 tiles off; a farther one has no dock
    // within 8 tiles.
    ZVComplexUnit* first = Add(kDock, 10.0f, 10.0f);
    Add(kDock, 30.0f, 10.0f);
    ZVComplexUnit* nearSecond = Site(kFish, kFood, 100, 30, 17);
    ZVComplexUnit* open = Site(kFish, kFood, 100, 10, 40);
    ZVCPResourceManager& r = Resources();
    r.RebuildResourceLists();
    ASSERT_EQ(r.GetFish().size(), 2u);
    EXPECT_EQ(r.FindFishForDock(*first), open);
    EXPECT_EQ(r.GetFish().front(), nearSecond) << "sorted nearest the dock, passed over";
    // With every fish near a dock, the nearest with room is taken.
    Add(kDock, 10.0f, 46.0f);
    EXPECT_EQ(r.FindFishForDock(*first), nearSecond);
    open->mResourceAmount = 0;
    nearSecond->mResourceAmount = 0;
    EXPECT_EQ(r.FindFishForDock(*first), nullptr);
}

// ---- centres ----

TEST_F(Economy, ACentresBuildingIsTheNearestStorageAndPlacedBuildingsAreCounted)
{
    ZVComplexUnit* a = Site(kMine, kGold, 500, 20, 20);
    ZVComplexUnit* b = Site(kMine, kGold, 500, 22, 20);
    ZVCPResourceCenter center(*mPlayer, a);
    center.AddUnit(*b);
    ZVCPTile middle;
    ASSERT_TRUE(center.GetCenterPoint(middle));
    EXPECT_EQ(middle, (ZVCPTile{21, 20}));
    mTime = 500;
    ZVComplexUnit* store = Add(kStore, 25.0f, 20.0f);
    center.OnUnitCreated(*store);
    EXPECT_EQ(center.GetBuilding(), store);
    // Farther: kept, but the hold is reset to now.
    center.SetHoldTime(true);
    mTime = 900;
    ZVComplexUnit* farther = Add(kStore, 29.0f, 20.0f);
    center.OnUnitCreated(*farther);
    EXPECT_EQ(center.GetBuilding(), store);
    EXPECT_EQ(center.GetHoldUntilTime(), 900u);
    // Placed buildings are counted only strictly within distance 10.
    center.SetActive(true);
    center.OnUnitCreated(*Add(kPlaced, 35.0f, 20.0f)); // 10 tiles: squared 100
    EXPECT_EQ(center.GetPlacedBuildingCount(), 0u);
    ZVComplexUnit* near = Add(kPlaced, 34.0f, 20.0f);
    center.OnUnitCreated(*near);
    EXPECT_EQ(center.GetPlacedBuildingCount(), 1u);
    center.OnUnitRemoved(*near);
    center.OnUnitRemoved(*near);
    EXPECT_EQ(center.GetPlacedBuildingCount(), 0u);
    center.OnUnitRemoved(*store);
    EXPECT_EQ(center.GetBuilding(), nullptr);
}

// A saved centre keeps only the resources still in the world, so one gone
// from it (a mine used up) must count nowhere in play either: a loaded game
// would otherwise part from the unbroken one at its first checksum.
// The world's own mark of a unit gone from it, as its removal sets it.
struct ValidMark : RTSUnit {
    static void Set(RTSUnit& unit, bool valid) { (unit.*(&ValidMark::SetIsValid))(valid); }
};

TEST_F(Economy, AResourceGoneFromTheWorldCountsNowhereAsTheSavedCentreLeavesItOut)
{
    ZVComplexUnit* gone = Site(kMine, kGold, 500, 20, 20);
    ZVComplexUnit* left = Site(kMine, kGold, 500, 30, 24);
    ZVCPResourceCenter played(*mPlayer, gone);
    played.AddUnit(*left);
    ValidMark::Set(*gone, false);
    ZVCPResourceCenter loaded(*mPlayer, left);
    EXPECT_EQ(played.GetUnits(), std::vector<ZVUnit*>{left});
    EXPECT_EQ(played.GetChecksum(), loaded.GetChecksum());
    ZVCPTile a, b;
    ASSERT_TRUE(played.GetCenterPoint(a));
    ASSERT_TRUE(loaded.GetCenterPoint(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(played.GetResourceOfType(kGold), left);
    ValidMark::Set(*gone, true);
}

TEST_F(Economy, CentresArePlannedNearestFirstAndSwitchedOnUntilEveryResourceIsFound)
{
    Add(kStore, 10.0f, 10.0f);
    Site(kMine, kGold, 500, 14, 10);
    Site(kMine, kStone, 500, 14, 12);
    Site(kForage, kFood, 100, 40, 10);
    Site(kMine, kGold, 500, 70, 10);
    ZVCPCreateResourceCenters(*mPlayer, {10, 10});
    const auto& centers = mPlayer->GetResourceCenters();
    ASSERT_EQ(centers.size(), 3u);
    EXPECT_TRUE(centers[0]->IsActive());
    EXPECT_EQ(centers[0]->GetUnits().size(), 2u);
    EXPECT_EQ(centers[0]->GetBuilding(), Units().GetUnits(kStore)->front());
    EXPECT_TRUE(centers[1]->IsActive()); // the food
    EXPECT_FALSE(centers[2]->IsActive());
    // Without a human the expansion adds nothing; a new site near no centre
    // becomes a centre that is off.
    EXPECT_EQ(mPlayer->GetParameters().mExpansionAmount, 0);
    Site(kMine, kStone, 500, 100, 100);
    ZVCPUpdateResourceCenterList(*mPlayer, {10, 10});
    ASSERT_EQ(centers.size(), 4u);
    EXPECT_FALSE(centers[3]->IsActive());
    // An unknown start plans nothing.
    mPlayer->GetResourceCenters().clear();
    ZVCPCreateResourceCenters(*mPlayer, {});
    EXPECT_TRUE(mPlayer->GetResourceCenters().empty());
}

// ---- saved state ----

TEST_F(Economy, TheEconomyReadsBackWholeAndRefusesACutRecord)
{
    ZVComplexUnit* mine = Site(kMine, kGold, 500, 12, 12);
    ZVComplexUnit* store = Add(kStore, 14.0f, 12.0f);
    auto center = std::make_unique<ZVCPResourceCenter>(*mPlayer, mine);
    center->SetBuilding(store);
    center->SetActive(true);
    mTime = 101000;
    center->SetHoldTime(true); // 701000: 700000 after the save below
    mPlayer->GetResourceCenters().push_back(std::move(center));
    mTime = 1000;
    ZVCPResourceManager& r = Resources();
    r.Update(mTime);
    r.AddNeed(kWood, 321);
    Civilization().GetRecord().mNextEpochAdvanceTime = 90000;
    Civilization().GetRecord().mSetNextEpochAdvanceTime = 0;
    FSMemoryFile whole;
    ASSERT_EQ(mPlayer->Save(2, kzvSaveVersionMinor, whole), 0);
    uint32_t length = 0;
    whole.GetLength(length);
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + length);

    const auto load = [](ZVComputerPlayer& player, const std::vector<uint8_t>& data) {
        char* block = FSMemoryFile::AllocateBlock(data.empty() ? 1 : data.size());
        if (!data.empty()) std::memcpy(block, data.data(), data.size());
        FSMemoryFile file(block, data.size(), 64, true);
        return player.Load(2, kzvSaveVersionMinor, file);
    };
    // Loaded while the clock reads a later time: the game times come back as
    // they were saved (the loaded game's own time is the saved one), and a
    // hold still to run is cut to ten minutes from the clock.
    mTime = 100000;
    ZVComputerPlayer loaded(UWideString("cp"), 2);
    loaded.Initialise(mTemplate);
    loaded.SetActive(true);
    ASSERT_EQ(load(loaded, bytes), 0);
    loaded.RepairPointers(2, kzvSaveVersionMinor);
    const ZVCPResourceManager& lr = loaded.GetCivilizationManager().GetResourceManager();
    EXPECT_EQ(lr.GetNeed(kWood), 321);
    EXPECT_EQ(lr.GetRecord().mNextGathererCheckTime, 11000u);
    EXPECT_EQ(loaded.GetCivilizationManager().GetRecord().mNextEpochAdvanceTime, 90000u);
    EXPECT_EQ(loaded.GetCivilizationManager().GetChecksum(), Civilization().GetChecksum())
        << "the clock at the load changes nothing the checksum holds";
    ASSERT_EQ(loaded.GetResourceCenters().size(), 1u);
    const ZVCPResourceCenter& lc = *loaded.GetResourceCenters()[0];
    EXPECT_EQ(lc.GetUnits(), std::vector<ZVUnit*>{mine});
    EXPECT_TRUE(lc.IsActive());
    EXPECT_EQ(lc.GetHoldUntilTime(), 100000u + 600000u);
    // The store is not the loading player's: it is dropped.
    EXPECT_EQ(lc.GetBuilding(), nullptr);
    // Loaded at the same time, the sums agree.
    mTime = 1000;
    ZVComputerPlayer same(UWideString("cp"), 2);
    same.Initialise(mTemplate);
    same.SetActive(true);
    ASSERT_EQ(load(same, bytes), 0);
    same.RepairPointers(2, kzvSaveVersionMinor);
    EXPECT_EQ(same.GetCivilizationManager().GetResourceManager().GetRecord().mResourceNeeds,
              r.GetRecord().mResourceNeeds);
    // Every cut of the economy's part refuses with 9 and changes nothing.
    FSMemoryFile older;
    ASSERT_EQ(mPlayer->Save(2, kzvComputerPlayerEconomyMinor - 1, older), 0);
    uint32_t olderLength = 0;
    older.GetLength(olderLength);
    ASSERT_LT(olderLength, bytes.size());
    // A game of the version before loads its player with a fresh economy.
    {
        const std::vector<uint8_t> olderBytes(older.GetData(), older.GetData() + olderLength);
        char* block = FSMemoryFile::AllocateBlock(olderBytes.size());
        std::memcpy(block, olderBytes.data(), olderBytes.size());
        FSMemoryFile file(block, olderBytes.size(), 64, true);
        ZVComputerPlayer player(UWideString("cp"), 2);
        player.Initialise(mTemplate);
        ASSERT_EQ(player.Load(2, kzvComputerPlayerEconomyMinor - 1, file), 0);
        player.RepairPointers(2, kzvComputerPlayerEconomyMinor - 1);
        EXPECT_EQ(player.GetCivilizationManager().GetResourceManager().GetNeed(kWood), 0);
        EXPECT_EQ(player.GetCivilizationManager().GetRecord().mInitializationDone, 0);
        EXPECT_TRUE(player.GetResourceCenters().empty());
    }
    for (size_t cut = olderLength; cut < bytes.size(); cut += 3) {
        ZVComputerPlayer player(UWideString("cp"), 2);
        player.Initialise(mTemplate);
        EXPECT_EQ(load(player, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))), kzvArchiveBadData)
            << cut;
        EXPECT_EQ(player.GetCivilizationManager().GetResourceManager().GetNeed(kWood), 0) << cut;
        EXPECT_TRUE(player.GetResourceCenters().empty()) << cut;
    }
}

} // namespace
} // namespace economy

namespace economy {
namespace {

// The site search with a build manager that takes every tile it is asked
// about (and counts the asks).
class Sites : public Economy {
protected:
    void SetUp() override
    {
        Economy::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t id : {kTower, kBarracks, kHospital}) {
            ZVTableRecord record = MakeClassRecord(id, 2, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        ZVUnitClass* tower = ZVGetUnitClass(kTower);
        tower->mRange = 4.0f;
        tower->mTileSize = 1;
        mPlayer->GetParameters().mTowerBuildingModifier = 1.0f;
        Resources().GetPeers().mIsGoodBuildSite = [this](uint16_t, uint32_t, ZVCPTile t, int32_t, bool, bool, ZVCPTile) {
            ++mAsks;
            return mRefused.count({t.x, t.y}) == 0;
        };
    }
    // The defaults of the tower, barracks and hospital defines.
    static constexpr int32_t kTower = 463, kBarracks = 34, kHospital = 62;
    int32_t mAsks = 0;
    std::set<std::pair<int32_t, int32_t>> mRefused;
};

TEST_F(Sites, TowersGuardTheMinesAwayFromTheBuildingAndRingsStartWhereTheRuleSays)
{
    ZVCPResourceCenter center(*mPlayer, Site(kMine, kGold, 500, 20, 20));
    ZVCPTile at{-1, -1};
    // No building: no tower site, and nothing asked.
    EXPECT_FALSE(center.FindBuildLocation(kTower, at));
    EXPECT_EQ(mAsks, 0);
    ZVComplexUnit* store = Add(kStore, 24.0f, 20.0f); // its middle (25, 21)
    center.SetBuilding(store);
    ASSERT_TRUE(center.FindBuildLocation(kTower, at));
    // A tile of the ring of radius 2 around the mine, but not one of the
    // three nearest the building.
    EXPECT_EQ(std::max(std::abs(at.x - 20), std::abs(at.y - 20)), 2);
    EXPECT_GT(ZVCPDistanceSquared(at.x, at.y, 25, 21), ZVCPDistanceSquared(22, 21, 25, 21));
    // Too short a range leaves no ring to try.
    ZVGetUnitClass(kTower)->mRange = 2.4f;
    mAsks = 0;
    EXPECT_FALSE(center.FindBuildLocation(kTower, at));
    EXPECT_EQ(mAsks, 0);
    // A camp: from d + 5 inward with resource units.
    ASSERT_TRUE(center.FindBuildLocation(kBarracks, at));
    ZVCPTile middle;
    ASSERT_TRUE(center.GetCenterPoint(middle));
    EXPECT_EQ(std::max(std::abs(at.x - middle.x), std::abs(at.y - middle.y)), 15);
    // A hospital gets no site here.
    EXPECT_FALSE(center.FindBuildLocation(kHospital, at));
    // Without the build manager nothing is placed.
    Resources().GetPeers().mIsGoodBuildSite = nullptr;
    EXPECT_FALSE(center.FindBuildLocation(kBarracks, at));
}

// The resource-centre building (its define's class, here the placed
// storage building) goes to the first centre that has a building and a spot
// for it, once: not again while it is queued or stands unfinished.
TEST_F(Sites, TheResourceCentreBuildingIsQueuedAtTheFirstCentreWithASpot)
{
    ZVCPBuildManager& builds = mPlayer->GetBuildManager();
    auto& centers = mPlayer->GetResourceCenters();
    centers.push_back(std::make_unique<ZVCPResourceCenter>(*mPlayer, Site(kMine, kGold, 500, 60, 60)));
    centers.push_back(std::make_unique<ZVCPResourceCenter>(*mPlayer));
    const size_t before = builds.GetQueue(0).size();
    // Without a centre with a building nothing is asked for.
    mPlayer->PlaceResourceCenterBuilding();
    EXPECT_EQ(builds.GetQueue(0).size(), before);
    centers[1]->SetBuilding(Add(kStore, 30.0f, 30.0f));

    // The civilisation manager's ask reaches the player's placement.
    ASSERT_TRUE(Civilization().GetPeers().mPlaceResourceCenterBuilding);
    Civilization().GetPeers().mPlaceResourceCenterBuilding();
    ASSERT_EQ(builds.GetQueue(0).size(), before + 1);
    const ZVCPBuildRequest queued = builds.GetQueue(0).back();
    EXPECT_EQ(queued.mObjectType, uint32_t(kPlaced));
    ZVCPTile spot;
    ASSERT_TRUE(centers[1]->FindBuildLocation(kPlaced, spot));
    EXPECT_EQ(queued, (ZVCPBuildRequest{uint32_t(kPlaced), spot.x, spot.y}));
    mPlayer->PlaceResourceCenterBuilding();
    EXPECT_EQ(builds.GetQueue(0).size(), before + 1) << "already queued";
    centers.clear();
}

TEST_F(Sites, ACampAroundACentreOfOnlyABuildingStartsFiveTilesOut)
{
    ZVCPResourceCenter center(*mPlayer);
    center.SetBuilding(Add(kStore, 30.0f, 30.0f));
    ZVCPTile at, middle;
    ASSERT_TRUE(center.GetCenterPoint(middle));
    ASSERT_TRUE(center.FindBuildLocation(kBarracks, at));
    EXPECT_EQ(std::max(std::abs(at.x - middle.x), std::abs(at.y - middle.y)), 5);
}

} // namespace
} // namespace economy
