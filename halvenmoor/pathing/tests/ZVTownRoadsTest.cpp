// Town roads on a small map with a lake: the first building of a town sets
// its hub, each later one's road is searched and painted as road terrain to
// the hub (water left as it is), painting stops at an existing road unless
// the path ends beside the hub, buildings wait while the analysis knows only
// the terrain or while the scenario editor holds the world still, a town
// merged away paints nothing, and a road under way at a save is laid after
// the load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"
#include "TwoPlayerMapFixture.h"

using namespace maptest;

namespace {

constexpr int32_t kHall = 40;     // a building
constexpr int32_t kBuilder = 32;  // the civilisation's first unit: the road builder

class TownRoads : public TwoPlayerMapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        for (int32_t id : {kHall, kBuilder}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, id == kHall ? 19 : 5, "c" + std::to_string(id)), mSources);
            ASSERT_NE(c, nullptr);
            c->mClassFlags.Resize(64, false);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        mMap = new ZVMap(20, 20, 2, kMeadow);
        mMap->SetKind2Terrain(kRoad, false);
        gWorld.SetMap(mMap);
        ZVGetUnitServices().mMap = mMap;
        // The map is a diamond round (20, 20). A lake between the hub and
        // the house to its east.
        mMap->PaintTerrainRect(21, 22, 22, 19, kDeep, true, 0);
        AnalyzeMap();
        ASSERT_GT(mView->GetWidth(), 30);
        gPathManager.Reset();
        gPathManager.SetTerrainView(mView.get());
        gPathManager.SetAnalysis(&gAIContinentManager);
        ASSERT_NO_FATAL_FAILURE(AddPlayers());
        Owner().CreateUnitClassUpgrades();
        Owner().mBuildsRoads = 1;
        ZVUnitClassUpgrade* builder = Owner().GetUnitClassUpgrade(kBuilder);
        ASSERT_NE(builder, nullptr);
        builder->mMovementMask = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        gPathManager.Reset();
        gPathManager.SetTerrainView(nullptr);
        for (ZVPlayer* p : mPlayers) p->ClearTowns();
        ReleaseWorld();
        MapTest::TearDown();
    }

    ZVPlayer& Owner() { return *mPlayers[1]; }

    // A finished building on the tile, listed there, offered to the towns.
    ZVComplexUnit* Building(long x, long y, bool join = true)
    {
        ZVComplexUnit* unit = PlaceUnit(Owner(), kHall, x, y, true);
        if (join) {
            EXPECT_TRUE(Owner().AssignUnitToTown(*unit));
        }
        return unit;
    }
    uint32_t Terrain(long x, long y) const { return mMap->GetTileAt(uint32_t(x), uint32_t(y))->GetTerrainKind(); }
    size_t RoadTiles() const
    {
        size_t n = 0;
        for (long x = 0; x < mView->GetWidth(); ++x)
            for (long y = 0; y < mView->GetWidth(); ++y)
                if (mMap->GetTileAt(uint32_t(x), uint32_t(y)) != nullptr && Terrain(x, y) == kzvTerrainRoad) ++n;
        return n;
    }
    // The path manager's searches run until every road of the town is in.
    void RunSearches(const ZVTown& town)
    {
        for (int tick = 0; tick < 400 && !town.GetRoadPackages().empty(); ++tick) gPathManager.Update();
        EXPECT_TRUE(town.GetRoadPackages().empty());
    }
    // Road tiles reach from the building's tile to beside the hub, each one
    // touching the next (8-connected), never on water.
    void ExpectRoadBetween(const ZVComplexUnit& building, const ZVComplexUnit& hub) const
    {
        std::vector<std::pair<long, long>> seen{{building.GetTileX(), building.GetTileY()}};
        std::vector<std::vector<uint8_t>> done(size_t(mView->GetWidth()), std::vector<uint8_t>(size_t(mView->GetWidth()), 0));
        bool reached = false;
        while (!seen.empty() && !reached) {
            auto [x, y] = seen.back();
            seen.pop_back();
            for (long dx = -1; dx <= 1; ++dx)
                for (long dy = -1; dy <= 1; ++dy) {
                    const long nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= mView->GetWidth() || ny >= mView->GetWidth() || done[size_t(nx)][size_t(ny)])
                        continue;
                    if (std::labs(nx - hub.GetTileX()) <= 1 && std::labs(ny - hub.GetTileY()) <= 1 &&
                        (Terrain(nx, ny) == kzvTerrainRoad || (nx == hub.GetTileX() && ny == hub.GetTileY())))
                        reached = true;
                    if (Terrain(nx, ny) != kzvTerrainRoad) continue;
                    done[size_t(nx)][size_t(ny)] = 1;
                    seen.emplace_back(nx, ny);
                }
        }
        EXPECT_TRUE(reached) << "no road from (" << building.GetTileX() << ", " << building.GetTileY() << ")";
    }
    size_t WaterTiles() const
    {
        size_t n = 0;
        for (long x = 21; x <= 22; ++x)
            for (long y = 19; y <= 22; ++y) n += Terrain(x, y) == kzvTerrainWater;
        return n;
    }

};

TEST_F(TownRoads, TheFirstBuildingSetsTheHubAndEachLaterOnesRoadLeadsThere)
{
    ASSERT_EQ(WaterTiles(), 8u);
    ZVComplexUnit* hub = Building(18, 20);
    ASSERT_EQ(Owner().GetTownCount(), 1u);
    ZVTown& town = *Owner().GetTownAt(0);
    EXPECT_FLOAT_EQ(town.GetRoadHub().GetX(), 18.0f);
    EXPECT_FLOAT_EQ(town.GetRoadHub().GetY(), 20.0f);
    EXPECT_TRUE(town.GetRoadPackages().empty());
    EXPECT_EQ(RoadTiles(), 0u);

    const long houses[4][2] = {{25, 21}, {18, 27}, {12, 20}, {18, 13}};
    for (const auto& h : houses) {
        ZVComplexUnit* house = Building(h[0], h[1]);
        ASSERT_EQ(Owner().GetTownCount(), 1u);
        RunSearches(town);
        ExpectRoadBetween(*house, *hub);
        // The road's search leaves the building no waypoints.
        EXPECT_TRUE(house->mWaypoints.empty());
        // The hub stays where the first building stood.
        EXPECT_FLOAT_EQ(town.GetRoadHub().GetX(), 18.0f);
    }
    EXPECT_GE(RoadTiles(), 4u * 4u);
    EXPECT_EQ(WaterTiles(), 8u);
}

TEST_F(TownRoads, PaintingStopsAtARoadUnlessThePathEndsBesideTheHub)
{
    // Without a map to search, the requests stay in the town's packages.
    gPathManager.SetTerrainView(nullptr);
    Building(14, 20);
    ZVTown& town = *Owner().GetTownAt(0);
    ZVComplexUnit* far = Building(24, 20);
    ZVComplexUnit* nearHub = Building(14, 25);
    ASSERT_EQ(town.GetRoadPackages().size(), 2u);
    const ZVTRoadConstructionPackage farPackage = town.GetRoadPackages()[0];
    const ZVTRoadConstructionPackage nearPackage = town.GetRoadPackages()[1];
    EXPECT_EQ(farPackage.mBuildingID, far->GetID());
    EXPECT_EQ(nearPackage.mBuildingID, nearHub->GetID());

    // Ends at (19, 17), far from the hub: from the building's end, (23, 17)
    // and (22, 17) are painted, (21, 17) is a road already and stops it.
    mMap->PaintTerrainRect(21, 21, 17, 17, kRoad, true, 0);
    mMap->PaintTerrainRect(14, 14, 23, 23, kRoad, true, 0);
    mMap->PaintTerrainRect(14, 14, 22, 22, kDeep, true, 0);
    std::vector<GE3DPoint> path;
    for (long x = 19; x <= 23; ++x) path.emplace_back(float(x), 17.0f, 0.0f);
    town.LayRoad(farPackage, path);
    EXPECT_EQ(Terrain(23, 17), kzvTerrainRoad);
    EXPECT_EQ(Terrain(22, 17), kzvTerrainRoad);
    EXPECT_NE(Terrain(20, 17), kzvTerrainRoad);
    EXPECT_NE(Terrain(19, 17), kzvTerrainRoad);
    EXPECT_EQ(town.GetRoadPackages().size(), 1u);

    // Ends at (14, 21), beside the hub: across the road at (14, 23), round
    // the water at (14, 22).
    path.clear();
    for (long y = 21; y <= 24; ++y) path.emplace_back(14.0f, float(y), 0.0f);
    town.LayRoad(nearPackage, path);
    EXPECT_EQ(Terrain(14, 24), kzvTerrainRoad);
    EXPECT_EQ(Terrain(14, 23), kzvTerrainRoad);
    EXPECT_EQ(Terrain(14, 22), kzvTerrainWater);
    EXPECT_EQ(Terrain(14, 21), kzvTerrainRoad);
    EXPECT_TRUE(town.GetRoadPackages().empty());

    // An answered package paints nothing more.
    const size_t roads = RoadTiles();
    path.assign(1, GE3DPoint(20.0f, 17.0f, 0.0f));
    town.LayRoad(farPackage, path);
    EXPECT_EQ(RoadTiles(), roads);
}

TEST_F(TownRoads, AnEmptyPathPaintsNothingAndKeepsItsPackage)
{
    gPathManager.SetTerrainView(nullptr);
    Building(14, 20);
    Building(24, 20);
    ZVTown& town = *Owner().GetTownAt(0);
    ASSERT_EQ(town.GetRoadPackages().size(), 1u);
    town.LayRoad(town.GetRoadPackages()[0], {});
    EXPECT_EQ(town.GetRoadPackages().size(), 1u);
    EXPECT_EQ(RoadTiles(), 0u);
}

TEST_F(TownRoads, WhileTheAnalysisKnowsOnlyTheTerrainBuildingsWaitForTheNextRun)
{
    gAIContinentManager.Clear();
    gAIContinentManager.AnalyzeTerrainOnly(*mView);
    ASSERT_TRUE(gAIContinentManager.GetTerrainOnly());
    ZVComplexUnit* hub = Building(18, 20);
    ZVComplexUnit* house = Building(25, 21);
    ZVComplexUnit* gone = Building(18, 27);
    ZVTown& town = *Owner().GetTownAt(0);
    ASSERT_EQ(town.GetPendingRoadBuildings().size(), 2u);
    EXPECT_TRUE(town.GetRoadPackages().empty());

    // Still terrain only: the list is dropped.
    town.RetryPendingRoads();
    EXPECT_TRUE(town.GetPendingRoadBuildings().empty());
    EXPECT_TRUE(town.GetRoadPackages().empty());

    // Queued again, then the full analysis: the standing building asks,
    // the destroyed one does not.
    town.RequestRoad(house);
    town.RequestRoad(gone);
    ASSERT_EQ(town.GetPendingRoadBuildings().size(), 2u);
    gone->mHitPoints = 0;
    gAIContinentManager.Analyze(*mView);
    town.RetryPendingRoads();
    EXPECT_TRUE(town.GetPendingRoadBuildings().empty());
    ASSERT_EQ(town.GetRoadPackages().size(), 1u);
    EXPECT_EQ(town.GetRoadPackages()[0].mBuildingID, house->GetID());
    RunSearches(town);
    ExpectRoadBetween(*house, *hub);
}

// The editor shows its world without running it: a building that joins a
// town there asks for no search, paints nothing and waits, also through a
// pending-roads run, until the world runs.
TEST_F(TownRoads, WhileTheEditorHoldsTheWorldStillBuildingsWaitUntilItRuns)
{
    static bool editorOpen = false;
    struct Hook {
        Hook() { ZVScenarioManager::sIsEditorOpen = [] { return editorOpen; }; }
        ~Hook() { ZVScenarioManager::sIsEditorOpen = nullptr; }
    } hook;
    editorOpen = true;
    ZVComplexUnit* hub = Building(18, 20);
    ZVComplexUnit* house = Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    EXPECT_FLOAT_EQ(town.GetRoadHub().GetX(), 18.0f) << "the first building is the hub still";
    EXPECT_TRUE(town.GetRoadPackages().empty());
    ASSERT_EQ(town.GetPendingRoadBuildings().size(), 1u);
    EXPECT_TRUE(gPathManager.HasNoQueuedTileSearch(house));
    town.RetryPendingRoads();
    EXPECT_EQ(town.GetPendingRoadBuildings().size(), 1u);
    for (int tick = 0; tick < 50; ++tick) gPathManager.Update();
    EXPECT_EQ(RoadTiles(), 0u);

    editorOpen = false;
    town.RetryPendingRoads();
    EXPECT_TRUE(town.GetPendingRoadBuildings().empty());
    ASSERT_EQ(town.GetRoadPackages().size(), 1u);
    RunSearches(town);
    ExpectRoadBetween(*house, *hub);
}

// A road's search runs on the building but is the town's: the building's
// saved record keeps no search of its own to ask again after a load.
TEST_F(TownRoads, ARoadSearchIsNotTheBuildingsOwnQueuedSearch)
{
    Building(18, 20);
    ZVComplexUnit* house = Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    ASSERT_EQ(town.GetRoadPackages().size(), 1u);
    ASSERT_FALSE(gPathManager.HasNoQueuedTileSearch(house)) << "the road's search finished at once";
    int32_t x = -1, y = -1;
    EXPECT_FALSE(ZVGetQueuedPathDestination(house, x, y));
    RunSearches(town);
}

TEST_F(TownRoads, ATownMergedAwayBeforeItsPathArrivesPaintsNothing)
{
    gPathManager.SetTerrainView(nullptr);
    Building(10, 20);
    Building(10, 24);
    Building(30, 20);
    ZVComplexUnit* house = Building(30, 24);
    ASSERT_EQ(Owner().GetTownCount(), 2u);
    ZVTown* second = Owner().GetTownAt(1);
    ASSERT_EQ(second->GetRoadPackages().size(), 1u);
    const ZVTRoadConstructionPackage package = second->GetRoadPackages()[0];
    const int32_t secondID = second->GetTownID();
    EXPECT_EQ(package.mBuildingID, house->GetID());
    // A building between them joins both: the second town goes.
    Building(20, 20);
    ASSERT_EQ(Owner().GetTownCount(), 1u);
    ASSERT_EQ(Owner().GetTownByID(secondID), nullptr);

    auto* request = new ZVPathRequest(U2DPoint<long>(30, 24), U2DPoint<long>(30, 20));
    for (long y = 21; y <= 24; ++y) request->mPath.emplace_back(30.0f, float(y), 0.0f);
    // Its completion, and the keeper's name on the same package: neither
    // paints, as the keeper never asked for this road.
    for (int32_t town : {secondID, Owner().GetTownAt(0)->GetTownID()}) {
        auto* completion = new ZVPRRoadPathCompletedCallback(package, town, Owner().GetPlayerNumber());
        completion->OnPathCompleted(request);
        completion->Dereference();
    }
    request->Dereference();
    for (long y = 21; y <= 24; ++y) EXPECT_NE(Terrain(30, y), kzvTerrainRoad);
}

TEST_F(TownRoads, ARoadUnderWayAtASaveIsLaidAfterTheLoad)
{
    gPathManager.SetTerrainView(nullptr);
    ZVComplexUnit* hub = Building(18, 20);
    ZVComplexUnit* house = Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    ASSERT_EQ(town.GetRoadPackages().size(), 1u);

    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(town.Save(2, 51, out), 0);
    // A file of the version before keeps no roads.
    std::vector<uint8_t> older;
    ZVArchive oldOut = ZVArchive::Writer(older);
    ASSERT_EQ(town.Save(2, 50, oldOut), 0);
    {
        ZVTown loaded(&Owner(), 0);
        ZVArchive in = ZVArchive::Reader(older.data(), older.size());
        ASSERT_EQ(loaded.Load(2, 50, in), 0);
        loaded.RepairPointers(&Owner());
        EXPECT_TRUE(loaded.GetPendingRoadBuildings().empty());
        EXPECT_TRUE(loaded.GetRoadPackages().empty());
    }

    // The loaded town replaces the unbroken one.
    Owner().ClearTowns();
    auto owned = std::make_unique<ZVTown>(&Owner(), 0);
    ZVTown* loaded = owned.get();
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded->Load(2, 51, in), 0);
    loaded->RepairPointers(&Owner());
    Owner().mTownIndex[loaded->GetTownID()] = loaded;
    Owner().mTowns.push_back(std::move(owned));
    ASSERT_EQ(loaded->GetPendingRoadBuildings().size(), 1u);
    EXPECT_EQ(loaded->GetPendingRoadBuildings()[0], house->GetID());
    EXPECT_FLOAT_EQ(loaded->GetRoadHub().GetX(), 18.0f);
    // The road under way was written as waiting: the loaded town saves the
    // same record again.
    std::vector<uint8_t> again;
    ZVArchive againOut = ZVArchive::Writer(again);
    ASSERT_EQ(loaded->Save(2, 51, againOut), 0);
    EXPECT_EQ(again, bytes);

    gPathManager.SetTerrainView(mView.get());
    loaded->RetryPendingRoads();
    RunSearches(*loaded);
    ExpectRoadBetween(*house, *hub);
}

// From 2.72 a road under way stays under way in the town's record, and its
// search is kept with the path manager's queue: put back, it goes on and
// lays the road; a search record that does not fit the loaded game is
// refused and its town asks for that road again.
TEST_F(TownRoads, ASavedRoadSearchGoesOnOrItsTownAsksAgain)
{
    ZVComplexUnit* hub = Building(18, 20);
    ZVComplexUnit* house = Building(25, 21);
    ASSERT_EQ(Owner().GetTownAt(0)->GetRoadPackages().size(), 1u);
    ASSERT_FALSE(gPathManager.HasNoQueuedTileSearch(house)) << "the road is searched over the next ticks";
    std::vector<ZVAIQueuedSearch> saved;
    gPathManager.CollectQueuedSearches(saved);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].mModifier, ZVAIQueuedSearch::kRoadModifier);
    EXPECT_EQ(saved[0].mRoad.mBuildingID, house->GetID());
    EXPECT_EQ(saved[0].mRoad.mBuilderClass, kBuilder);
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(Owner().GetTownAt(0)->Save(2, kzvRoadsUnderWayMinor, out), 0);

    struct Case {
        const char* what;
        void (*spoil)(ZVAIQueuedSearch&);
        bool goesOn;
    } const cases[] = {
        {"as saved", [](ZVAIQueuedSearch&) {}, true},
        {"a building not found", [](ZVAIQueuedSearch& s) { s.mUnitID = 999; }, false},
        {"a builder class without values", [](ZVAIQueuedSearch& s) { s.mRoad.mBuilderClass = 9999; }, false},
        {"a water search", [](ZVAIQueuedSearch& s) { s.mPathfinderType = ZVPathManager::kWaterMovement; }, false},
        {"a node off the map", [](ZVAIQueuedSearch& s) { s.mNodes[0].mX = 4096; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loaded town replaces the one before, its road under way.
        gPathManager.Reset();
        Owner().ClearTowns();
        auto owned = std::make_unique<ZVTown>(&Owner(), 0);
        ZVTown* loaded = owned.get();
        ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
        ASSERT_EQ(loaded->Load(2, kzvRoadsUnderWayMinor, in), 0);
        loaded->RepairPointers(&Owner());
        Owner().mTownIndex[loaded->GetTownID()] = loaded;
        Owner().mTowns.push_back(std::move(owned));
        ASSERT_EQ(loaded->GetRoadPackages().size(), 1u);
        EXPECT_TRUE(loaded->GetPendingRoadBuildings().empty());
        std::vector<ZVAIQueuedSearch> spoilt = saved;
        c.spoil(spoilt[0]);
        EXPECT_EQ(gPathManager.RestoreQueuedSearches(spoilt), c.goesOn ? 1u : 0u);
        if (c.goesOn) {
            EXPECT_TRUE(loaded->GetPendingRoadBuildings().empty());
            std::vector<ZVAIQueuedSearch> again;
            gPathManager.CollectQueuedSearches(again);
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0].mNodes.size(), saved[0].mNodes.size());
            EXPECT_EQ(again[0].mRoad.mRequestTime, saved[0].mRoad.mRequestTime);
        } else {
            EXPECT_TRUE(loaded->GetRoadPackages().empty());
            ASSERT_EQ(loaded->GetPendingRoadBuildings().size(), 1u) << "the town asks again";
            EXPECT_EQ(loaded->GetPendingRoadBuildings()[0], house->GetID());
            EXPECT_EQ(gPathManager.GetQueuedTileSearchCount(), 0u);
            loaded->RetryPendingRoads();
        }
        RunSearches(*loaded);
        ExpectRoadBetween(*house, *hub);
    }
}

TEST_F(TownRoads, DamagedRoadListsInATownRecordFailTheLoad)
{
    gPathManager.SetTerrainView(nullptr);
    Building(18, 20);
    Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(town.Save(2, 51, out), 0);
    // The pending count comes 12 bytes before the end: the road under way
    // is written as its one waiting building, then the empty package count.
    const size_t pendingAt = bytes.size() - 4 - 4 - 4;
    for (uint32_t bad : {0xFFFFFFFFu, 4097u, 10u}) {
        std::vector<uint8_t> damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[pendingAt + size_t(i)] = uint8_t(bad >> (8 * i));
        ZVTown loaded(&Owner(), 0);
        ZVArchive in = ZVArchive::Reader(damaged.data(), damaged.size());
        EXPECT_NE(loaded.Load(2, 51, in), 0) << bad;
    }
    // A cut record fails too.
    for (size_t cut : {size_t(1), size_t(4), size_t(20)}) {
        ZVTown loaded(&Owner(), 0);
        ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size() - cut);
        EXPECT_NE(loaded.Load(2, 51, in), 0) << cut;
    }
}

TEST_F(TownRoads, WithoutARoadBuilderClassNoRoadIsAskedNorQueued)
{
    gPathManager.SetTerrainView(nullptr);
    Owner().mUnitClassUpgrades.clear();
    Building(18, 20);
    Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    EXPECT_TRUE(town.GetRoadPackages().empty());
    EXPECT_TRUE(town.GetPendingRoadBuildings().empty());
}

TEST_F(TownRoads, APlayerWhoBuildsNoRoadsAsksForNone)
{
    gPathManager.SetTerrainView(nullptr);
    Owner().mBuildsRoads = 0;
    Building(18, 20);
    Building(25, 21);
    ZVTown& town = *Owner().GetTownAt(0);
    EXPECT_FLOAT_EQ(town.GetRoadHub().GetX(), 18.0f);
    EXPECT_TRUE(town.GetRoadPackages().empty());
}

TEST_F(TownRoads, TheRoadSearchFavoursRoadsAndKeepsOffWaterAndClimbs)
{
    auto* modifier = new ZVAIPathGoalBuildRoadway(mView.get(), &gAIContinentManager, Owner().GetUnitClassUpgrade(kBuilder));
    EXPECT_EQ(modifier->GetTag(), kzvModifierTagBuildRoadway);
    mMap->PaintTerrainRect(20, 20, 15, 15, kRoad, true, 0);
    EXPECT_EQ(modifier->GetStepCost(19, 15, 20, 15), 3u);
    EXPECT_EQ(modifier->GetStepCost(19, 14, 20, 15), 4u);
    EXPECT_EQ(modifier->GetStepCost(19, 14, 19, 13), 50u);
    EXPECT_EQ(modifier->GetStepCost(19, 14, 18, 13), 70u);
    EXPECT_TRUE(modifier->TestTile(19, 14, 0));
    EXPECT_TRUE(modifier->TestTile(20, 15, 0));
    EXPECT_FALSE(modifier->TestTile(21, 20, 0));  // water
    // A building on the tile blocks it and multiplies its cost.
    Building(21, 14, false);
    EXPECT_FALSE(modifier->TestTile(21, 14, 0));
    EXPECT_EQ(modifier->GetStepCost(20, 14, 21, 14), 250u);
    // Ground the builder cannot walk on.
    Owner().GetUnitClassUpgrade(kBuilder)->mMovementMask = 1u << kzvTerrainRoad;
    EXPECT_FALSE(modifier->TestTile(19, 14, 0));
    EXPECT_TRUE(modifier->TestTile(20, 15, 0));
    modifier->Dereference();
}

} // namespace
