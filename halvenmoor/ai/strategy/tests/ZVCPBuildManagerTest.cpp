#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPBuildingCounts.h"
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace census;

namespace {

class BuildManager : public Census {
protected:
    void SetUp() override
    {
        Census::SetUp();
        ZVCPBuildManagerPeers& peers = Builds().GetPeers();
        peers.mAddResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) { mDemand[node.GetID()] += count; };
        peers.mReduceResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) {
            mDemand[node.GetID()] -= count;
        };
    }
    ZVCPBuildManager& Builds() { return mPlayer->GetBuildManager(); }

    // The types of the epoch's queue, front first.
    std::vector<uint32_t> Queue(size_t epoch = 0)
    {
        std::vector<uint32_t> out;
        for (const ZVCPBuildRequest& r : Builds().GetQueue(epoch)) out.push_back(r.mObjectType);
        return out;
    }

    std::vector<uint8_t> Saved()
    {
        std::vector<uint8_t> bytes;
        ZVArchive writer = ZVArchive::Writer(bytes);
        Builds().VisitRecord(writer);
        EXPECT_EQ(writer.Result(), 0);
        return bytes;
    }
};

std::string Dump(const ZVCPBuildManager& builds)
{
    return PrintedText([&](std::FILE* out) { builds.WriteOutOfSynchDump(out); });
}

} // namespace

// What a series of requests leaves in the first epoch's queue, and the
// demand it adds.
TEST_F(BuildManager, RequestsQueueOnceUnlessAskedAgainAndAddTheirDemand)
{
    struct Ask {
        uint32_t type;
        bool evenWhenQueued, atFront;
    };
    struct Case {
        const char* name;
        std::vector<Ask> asks;
        std::vector<uint32_t> queue;
    };
    const uint32_t house = kHouse, barracks = kBarracks;
    const Case cases[] = {
        {"one", {{house, false, false}}, {house}},
        {"twice is once", {{house, false, false}, {house, false, false}}, {house}},
        {"asked again", {{house, false, false}, {house, true, false}}, {house, house}},
        {"at the front", {{barracks, false, false}, {house, false, true}}, {house, barracks}},
        {"again goes to the back", {{barracks, false, false}, {house, true, true}}, {barracks, house}},
        {"no class", {{0, false, false}, {9999, false, false}}, {}},
        {"a class without a node", {{uint32_t(kFishing), false, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builds().Clear();
        mDemand.clear();
        for (const Ask& a : c.asks) Builds().RequestBuilding(a.type, a.evenWhenQueued, a.atFront);
        EXPECT_EQ(Queue(), c.queue);
        int32_t demand = 0;
        for (const auto& [node, count] : mDemand) demand += count;
        EXPECT_EQ(demand, int32_t(c.queue.size())) << "each queued request adds its demand once";
    }
}

TEST_F(BuildManager, AnUnfinishedBuildingOfTheTypeHoldsBackItsRequest)
{
    ZVComplexUnit* site = Add(kHouse);
    site->mConstructionComplete = 0;
    Builds().RequestBuilding(kHouse, false, false);
    EXPECT_TRUE(Queue().empty());
    Builds().RequestBuilding(kHouse, true, false);
    EXPECT_EQ(Queue(), std::vector<uint32_t>{uint32_t(kHouse)});
    EXPECT_TRUE(Builds().IsClassQueued(kHouse));
    EXPECT_FALSE(Builds().IsClassQueued(kBarracks));
}

TEST_F(BuildManager, ARequestAtATileIsQueuedOncePerTile)
{
    Builds().QueueBuildAt(kHouse, 4, 6);
    Builds().QueueBuildAt(kHouse, 4, 6);
    Builds().QueueBuildAt(kHouse, 6, 4);
    Builds().QueueBuildAt(9999, 6, 4);
    ASSERT_EQ(Builds().GetQueue(0).size(), 2u);
    EXPECT_EQ(Builds().GetQueue(0)[0], (ZVCPBuildRequest{uint32_t(kHouse), 4, 6}));
    EXPECT_EQ(Builds().GetQueue(0)[1], (ZVCPBuildRequest{uint32_t(kHouse), 6, 4}));
    EXPECT_EQ(mDemand[kHouseNode], 2);
    // A reset forgets the tiles and the starting position.
    Builds().SetStartingPosition({3, 3});
    Builds().Reset();
    EXPECT_EQ(Builds().GetQueue(0)[1], (ZVCPBuildRequest{uint32_t(kHouse), 0, 0}));
    EXPECT_FALSE(Builds().HasStartingPosition());
}

TEST_F(BuildManager, TheFirstUpdateOnlyArmsTheTimersAndNothingRunsWithoutBuildRepair)
{
    mPlayer->GetParameters().mBuildRepairEnabled = 0;
    Builds().Update(1000);
    EXPECT_EQ(Builds().NextTimeToCheckBuildQueue(), 0u);

    mPlayer->GetParameters().mBuildRepairEnabled = 1;
    Builds().AddBadBuildLocation({1, 1});
    Builds().Update(1000);
    EXPECT_EQ(Builds().NextTimeToCheckBuildQueue(), 4000u);
    EXPECT_EQ(Builds().NextTimeToCheckUnfinishedBuildings(), 121000u);
    EXPECT_EQ(Builds().NextTimeToClearBadBuildLocations(), 601000u);
    EXPECT_EQ(Builds().NextTimeToClearStuckBuilders(), 31000u);
    EXPECT_EQ(Builds().GetBadBuildLocations().size(), 1u) << "the first pass only arms the clearing";
    // Within three seconds nothing more happens; the clearing runs a period later.
    Builds().Update(4000);
    EXPECT_EQ(Builds().NextTimeToCheckBuildQueue(), 4000u);
    Builds().Update(601001);
    EXPECT_TRUE(Builds().GetBadBuildLocations().empty());
    EXPECT_EQ(Builds().NextTimeToClearBadBuildLocations(), 1201001u);
}

TEST_F(BuildManager, RequestsThatCannotBeBuiltRotateOrAreDroppedOnePerUpdate)
{
    // The barracks cannot be made now; the house's technology is done and
    // closed, so its request goes.
    Node(kBarracksNode)->SetAvailable(false);
    Node(kHouseNode)->SetAvailable(false);
    Node(kHouseNode)->mResearched = 1;
    Builds().RequestBuilding(kBarracks, false, false);
    Builds().RequestBuilding(kHouse, false, false);
    Builds().RequestBuilding(kTownCentre, false, false);
    Node(kTownCentreNode)->SetAvailable(false);
    Builds().Update(1);
    EXPECT_EQ(Queue(), (std::vector<uint32_t>{uint32_t(kHouse), uint32_t(kTownCentre), uint32_t(kBarracks)}));
    Builds().Update(3002);
    EXPECT_EQ(Queue(), (std::vector<uint32_t>{uint32_t(kTownCentre), uint32_t(kBarracks)}));
}

TEST_F(BuildManager, WithoutBuildersARequestWaitsAndWithoutASiteAHouseIsDropped)
{
    Builds().RequestBuilding(kBarracks, false, false);
    Builds().RequestBuilding(kHouse, false, false);
    // No citizens: the barracks waits at the back, then the house does.
    Builds().Update(1);
    EXPECT_EQ(Queue(), (std::vector<uint32_t>{uint32_t(kHouse), uint32_t(kBarracks)}));
    EXPECT_EQ(mDemand[kBarracksNode], 1);

    // A citizen but no ground to build on: the house is dropped with its
    // demand, the barracks keeps waiting.
    Add(kCitizen);
    Builds().Update(3002);
    EXPECT_EQ(Queue(), std::vector<uint32_t>{uint32_t(kBarracks)});
    EXPECT_EQ(mDemand[kHouseNode], 0);
    Builds().Update(6003);
    EXPECT_EQ(Queue(), std::vector<uint32_t>{uint32_t(kBarracks)});
    EXPECT_EQ(mDemand[kBarracksNode], 1);
}

// A request that finds no site waits at the back of its own epoch's queue;
// the walk goes on to the later epochs, whose requests would otherwise never
// be served while it waits (a dock on a map without shore, for one).
TEST_F(BuildManager, ARequestThatCannotStartYetLeavesTheLaterEpochsTheirTurn)
{
    constexpr int32_t kLaterHouseNode = 2004;
    ZVTechTree* tree = mPlayer->GetTechTree();
    auto later = std::make_unique<ZVTechTreeNode>();
    ZVTechRecord record = techtest::Tech(kLaterHouseNode, 0);
    record.SetInt(164, kHouse);
    record.mBlock[172] = 1;
    record.mOfferings = {uint32_t(kCitizen)};
    later->LoadRecord(record, tree, false);
    later->mAvailable = 1;
    tree->GetEpoch(1).mNodes[kLaterHouseNode] = std::move(later);
    ZVUnitClass* house = ZVGetUnitClass(kHouse);
    const int32_t node = house->mTechNodeId;
    house->mTechNodeId = kLaterHouseNode;
    tree->mCurrentEpoch = 1;
    ASSERT_TRUE(mPlayer->CanProduceUnitClass(kHouse, kCitizen, nullptr));

    Add(kCitizen);
    Builds().RequestBuilding(kBarracks, false, false);
    Builds().RequestBuilding(kHouse, false, false);
    ASSERT_EQ(Queue(1), std::vector<uint32_t>{uint32_t(kHouse)});
    // No ground to build on: the barracks waits, the later house is tried
    // in the same update and, finding no site either, dropped.
    Builds().Update(1);
    EXPECT_EQ(Queue(0), std::vector<uint32_t>{uint32_t(kBarracks)});
    EXPECT_TRUE(Queue(1).empty());
    house->mTechNodeId = node;
}

// A request dropped for want of a site settles nothing: the walk goes on to
// the later epochs. (One asked for again at every update, as the research
// manager asks for each building technology it wants, would otherwise hold
// every later epoch's queue for good.)
TEST_F(BuildManager, ARequestDroppedForWantOfASiteLeavesTheLaterEpochsTheirTurn)
{
    constexpr int32_t kLaterBarracksNode = 2004;
    ZVTechTree* tree = mPlayer->GetTechTree();
    auto later = std::make_unique<ZVTechTreeNode>();
    ZVTechRecord record = techtest::Tech(kLaterBarracksNode, 0);
    record.SetInt(164, kBarracks);
    record.mBlock[172] = 1;
    record.mOfferings = {uint32_t(kCitizen)};
    later->LoadRecord(record, tree, false);
    // The later barracks' technology is done and closed: walked to, its
    // request goes.
    later->mAvailable = 0;
    later->mResearched = 1;
    tree->GetEpoch(1).mNodes[kLaterBarracksNode] = std::move(later);
    ZVUnitClass* barracks = ZVGetUnitClass(kBarracks);
    const int32_t node = barracks->mTechNodeId;
    barracks->mTechNodeId = kLaterBarracksNode;
    tree->mCurrentEpoch = 1;

    Add(kCitizen);
    Builds().RequestBuilding(kHouse, false, false);
    Builds().RequestBuilding(kBarracks, false, false);
    ASSERT_EQ(Queue(0), std::vector<uint32_t>{uint32_t(kHouse)});
    ASSERT_EQ(Queue(1), std::vector<uint32_t>{uint32_t(kBarracks)});
    // No ground to build on: the house is dropped, and the walk reaches the
    // barracks in the same update.
    Builds().Update(1);
    EXPECT_TRUE(Queue(0).empty());
    EXPECT_TRUE(Queue(1).empty()) << "the later epoch's request was not walked to";
    barracks->mTechNodeId = node;
}

TEST_F(BuildManager, RequestsOfEarlierEpochsEndingBeforeTheNewOneAreDropped)
{
    Builds().RequestBuilding(kHouse, false, false);
    Builds().RequestBuilding(kBarracks, false, false);
    Node(kBarracksNode)->mEpoch = 2;
    Builds().DropOutdatedRequests(1);
    EXPECT_EQ(Queue(), std::vector<uint32_t>{uint32_t(kBarracks)});
    EXPECT_FALSE(Builds().HasRequestsBeyondCurrentEpoch());
}

TEST_F(BuildManager, BadLocationsAreKeptOnceAndForgottenWhenABuildingIsCompletedNearby)
{
    Builds().AddBadBuildLocation({10, 10});
    Builds().AddBadBuildLocation({10, 10});
    Builds().AddBadBuildLocation({20, 20});
    EXPECT_EQ(Builds().GetBadBuildLocations().size(), 2u);
    struct Probe {
        ZVCPSite p;
        bool bad;
    };
    for (const Probe& probe : {Probe{{10, 10}, true}, Probe{{13, 11}, true}, Probe{{13, 12}, false}, Probe{{0, 0}, false}})
        EXPECT_EQ(Builds().IsBadBuildLocation(probe.p), probe.bad) << probe.p.mX << "," << probe.p.mY;
    ZVComplexUnit* house = Add(kHouse, 23.0f, 21.0f); // squared distance 10: not near enough
    Builds().OnBuildingCompleted(*house);
    EXPECT_EQ(Builds().GetBadBuildLocations().size(), 2u);
    house->SetTilePosition(22, 21);
    Builds().OnBuildingCompleted(*house);
    ASSERT_EQ(Builds().GetBadBuildLocations().size(), 1u);
    EXPECT_EQ(Builds().GetBadBuildLocations()[0], (ZVCPSite{10, 10}));
}

TEST_F(BuildManager, ABuilderIsTheNearestAvailableCitizenAndAClasslessTypeHasNone)
{
    ZVComplexUnit* far = Add(kCitizen, 20.0f, 20.0f);
    ZVComplexUnit* near = Add(kCitizen, 6.0f, 6.0f);
    ZVComplexUnit* busy = Add(kCitizen, 5.0f, 5.0f);
    busy->mHitPoints = 0;
    EXPECT_EQ(Builds().FindBuilderNear(5, 5, kHouse), near);
    EXPECT_EQ(Builds().FindBuilderNear(19, 19, kHouse), far);
    EXPECT_EQ(Builds().FindBuilderNear(5, 5, 0), nullptr);
    EXPECT_EQ(Builds().FindBuilderNear(5, 5, 9999), nullptr);
}

TEST_F(BuildManager, TheCensusAsksTheBuildManagerAndSharesItsStartingPosition)
{
    ZVComputerPlayer player(UWideString("cp"), 3);
    player.Initialise(mTemplate);
    player.SetActive(true);
    player.GetUnitManager().GetPeers().mRequestBuilding(kHouse, 0, false);
    player.GetUnitManager().GetPeers().mRequestBuilding(kHouse, 1, false);
    EXPECT_EQ(player.GetBuildManager().GetQueue(0).size(), 2u);
    player.GetUnitManager().GetPeers().mSetBaseLocation(7, 9);
    EXPECT_EQ(player.GetBuildManager().GetStartingPosition(), (ZVCPSite{7, 9}));
    int32_t x = 0, y = 0;
    player.GetUnitManager().GetPeers().mBaseLocation(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

TEST_F(BuildManager, TheRecordReadsBackWholeAndBadRecordsAreRefusedOrTrimmed)
{
    Builds().RequestBuilding(kHouse, false, false);
    Builds().QueueBuildAt(kBarracks, 8, 9);
    Builds().AddBadBuildLocation({4, 5});
    Builds().SetStartingPosition({12, 13});
    Builds().Update(500);
    const std::vector<uint8_t> bytes = Saved();
    const uint32_t sum = Builds().GetChecksum();
    const std::string dump = Dump(Builds());

    ZVCPBuildManager loaded(*mPlayer);
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.VisitRecord(reader);
    ASSERT_EQ(reader.Result(), 0);
    loaded.RepairAfterLoad();
    EXPECT_EQ(loaded.GetChecksum(), sum);
    EXPECT_EQ(Dump(loaded), dump);

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPBuildManager partial(*mPlayer);
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        partial.VisitRecord(r);
        EXPECT_EQ(r.Result(), 9) << cut;
    }

    // A request of a type without a class or node goes.
    Builds().Clear();
    Builds().QueueBuildAt(kHouse, 1, 2);
    std::vector<uint8_t> odd = Saved();
    odd[4] = 0x0F; // the house becomes type 15
    odd[5] = 0x27; // ... 9999
    odd[6] = odd[7] = 0;
    ZVCPBuildManager trimmed(*mPlayer);
    ZVArchive t = ZVArchive::Reader(odd.data(), odd.size());
    trimmed.VisitRecord(t);
    ASSERT_EQ(t.Result(), 0);
    EXPECT_TRUE(trimmed.GetQueue(0).empty());

    // A count no record can hold refuses before anything is made.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F};
    ZVCPBuildManager big(*mPlayer);
    ZVArchive b = ZVArchive::Reader(huge.data(), huge.size());
    big.VisitRecord(b);
    EXPECT_EQ(b.Result(), 9);
}

TEST_F(BuildManager, DumpAndChecksumFollowTheState)
{
    Builds().QueueBuildAt(kHouse, 3, 4);
    Builds().AddBadBuildLocation({5, 6});
    Builds().SetStartingPosition({7, 8});
    const std::string expected =
        "OUT OF SYNCH DUMP:  Build Queue Loop 0 Inner Loop, Object Type 37:    x: 3, y:4\n"
        "OUT OF SYNCH DUMP:  Bad Build Location Loop 0 X: 5 Y: 6\n"
        "OUT OF SYNCH DUMP:  Starting Position X: 7 Y: 8\n"
        "OUT OF SYNCH DUMP:  Resource Center Index: 0\n"
        "OUT OF SYNCH DUMP:  NextTimeToCheckUnfinishedBuildings: 0\n"
        "OUT OF SYNCH DUMP:  NextTimeToCheckBuildQueue: 0\n"
        "OUT OF SYNCH DUMP:  NextTimeToClearBadBuildLocations: 0\n"
        "OUT OF SYNCH DUMP:  NextTimeToClearStuckBuilders: 0\n"
        "OUT OF SYNCH DUMP:  ShoreTilesCreated: 0\n";
    EXPECT_EQ(Dump(Builds()), expected);
    EXPECT_EQ(Builds().GetChecksum(), 37u + 3 + 4 + 5 + 6 + 7 + 8);

    auto sum = [this] {
        ESChecksum checksum(true);
        mPlayer->GetChecksum(checksum);
        return checksum.GetTotalChecksum();
    };
    const auto before = sum();
    Builds().AddBadBuildLocation({9, 9});
    EXPECT_NE(sum(), before) << "the player's checksum holds the build manager's";
}

TEST_F(BuildManager, TheComputerPlayersRecordHoldsTheBuildManagerFromItsVersionOn)
{
    Builds().QueueBuildAt(kHouse, 3, 4);
    Builds().SetStartingPosition({7, 8});
    const std::vector<uint8_t> current = SavePlayer(kzvComputerPlayerEconomyMinor);
    const std::vector<uint8_t> older = SavePlayer(kzvComputerPlayerEconomyMinor - 1);
    std::vector<uint8_t> research;
    ZVArchive writer = ZVArchive::Writer(research);
    mPlayer->GetResearchManager().VisitRecord(writer);
    mPlayer->GetBuildingCounts().VisitRecord(writer);
    // The economy's resource side and the military records share the
    // version, so the record grows by at least the build side's part.
    EXPECT_GE(current.size() - older.size(), 5 + Saved().size() + research.size())
        << "the last turn, then the managers and the counts";

    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        size_t cut;
        uint32_t minor;
        long result;
        bool back;
    };
    const Case cases[] = {
        {"the current record", &current, 0, kzvComputerPlayerEconomyMinor, 0, true},
        {"an older record", &older, 0, kzvComputerPlayerEconomyMinor - 1, 0, false},
        {"a record cut in the build manager", &current, 3, kzvComputerPlayerEconomyMinor, kzvArchiveBadData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        loaded->Initialise(mTemplate);
        EXPECT_EQ(LoadPlayer(*loaded, *c.bytes, c.bytes->size() - c.cut, c.minor), c.result);
        EXPECT_EQ(loaded->GetBuildManager().IsClassQueued(kHouse), c.back);
        EXPECT_EQ(loaded->GetBuildManager().HasStartingPosition(), c.back);
        // The census still reaches the loaded manager.
        loaded->GetUnitManager().GetPeers().mSetBaseLocation(1, 2);
        EXPECT_EQ(loaded->GetBuildManager().GetStartingPosition(), (ZVCPSite{1, 2}));
    }
}

// The shore tiles (found once, when the game begins) travel with the
// computer player's record from their version on: a loaded game keeps them
// as they were, though the continents around the town changed since; an
// older record leaves them to be found again.
TEST_F(BuildManager, TheShoreTilesTravelWithTheComputerPlayersRecordFromTheirVersionOn)
{
    const auto tiles = [](std::initializer_list<int32_t> xy) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        uint32_t count = uint32_t(xy.size() / 2);
        w.U32("count", count);
        for (int32_t v : xy) w.I32("v", v);
        return bytes;
    };
    const std::vector<uint8_t> two = tiles({3, 4, 5, 6});
    ZVArchive in = ZVArchive::Reader(two.data(), two.size());
    Builds().VisitShoreTiles(in);
    ASSERT_EQ(in.Result(), 0);
    Builds().RepairAfterLoad();
    const std::vector<ZVCPSite> expected = {{3, 4}, {5, 6}};
    ASSERT_EQ(Builds().GetShoreTiles(), expected);
    const uint32_t sum = Builds().GetChecksum();

    const std::vector<uint8_t> current = SavePlayer(kzvComputerPlayerShoreTilesMinor);
    const std::vector<uint8_t> older = SavePlayer(kzvComputerPlayerShoreTilesMinor - 1);
    EXPECT_EQ(current.size() - older.size(), two.size());
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        size_t cut;
        uint32_t minor;
        long result;
        std::vector<ZVCPSite> shores;
    };
    const Case cases[] = {
        {"the current record", &current, 0, kzvComputerPlayerShoreTilesMinor, 0, expected},
        {"an older record", &older, 0, kzvComputerPlayerShoreTilesMinor - 1, 0, {}},
        {"a record cut in the shore tiles", &current, 4, kzvComputerPlayerShoreTilesMinor, kzvArchiveBadData, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        loaded->Initialise(mTemplate);
        EXPECT_EQ(LoadPlayer(*loaded, *c.bytes, c.bytes->size() - c.cut, c.minor), c.result);
        loaded->GetBuildManager().RepairAfterLoad();
        EXPECT_EQ(loaded->GetBuildManager().GetShoreTiles(), c.shores);
        if (c.result == 0 && !c.shores.empty()) {
            EXPECT_EQ(loaded->GetBuildManager().GetChecksum(), sum);
        }
    }

    // A tile off any map refuses the record.
    for (const std::vector<uint8_t>& bad : {tiles({-1, 4}), tiles({3, 65536})}) {
        ZVCPBuildManager refused(*mPlayer);
        ZVArchive r = ZVArchive::Reader(bad.data(), bad.size());
        refused.VisitShoreTiles(r);
        EXPECT_EQ(r.Result(), kzvArchiveBadData);
    }
}

namespace {

// A 16 x 16 map with a tile at every place; terrain kind 5 is closed to
// citizens and fishing boats.
class SquareMap : public ZVMap {
public:
    SquareMap() : ZVMap(16, 16, 2, 0)
    {
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                if (GetTileAt(x, y) == nullptr) {
                    mExtraTiles.emplace_back();
                    TileSlot(x, y) = &mExtraTiles.back();
                    mExtraSlots.emplace_back(x, y);
                }
    }
    ~SquareMap() override
    {
        for (auto [x, y] : mExtraSlots) TileSlot(x, y) = nullptr;
    }
    void Close(int32_t x, int32_t y) { SetKind(x, y, 5); }
    void SetKind(int32_t x, int32_t y, uint32_t kind)
    {
        static_cast<RTSTile*>(GetTileAt(uint32_t(x), uint32_t(y)))->RTSTile::SetTerrainKind(kind, x, y, this);
    }

private:
    std::deque<ZVTile> mExtraTiles;
    std::vector<std::pair<uint32_t, uint32_t>> mExtraSlots;
};

class BuildSites : public BuildManager {
protected:
    void SetUp() override
    {
        BuildManager::SetUp();
        gWorld.SetMap(new SquareMap); // the world owns its map
        ZVUnitClass* citizen = ZVGetUnitClass(kCitizen);
        citizen->mTerrainPassable.fill(1);
        citizen->mTerrainPassable[5] = 0;
    }
    void TearDown() override
    {
        gWorld.SetMap(nullptr);
        BuildManager::TearDown();
    }
};

} // namespace

// The ring around a 2 x 2 square at (6, 6) runs from (5, 5) down the left
// side, along the bottom, up the right side and back along the top.
TEST_F(BuildSites, ASquareMustNotCutTheGroundAroundItInTwo)
{
    struct Case {
        const char* what;
        std::vector<ZVCPSite> closed;
        bool dock, keeps;
    };
    const Case cases[] = {
        {"open ground", {}, false, true},
        {"one closed run along a side", {{5, 6}, {5, 7}, {5, 8}}, false, true},
        {"a run over the ring's start", {{6, 5}, {5, 5}, {5, 6}}, false, true},
        {"two runs on opposite sides", {{5, 6}, {8, 7}}, false, false},
        {"two runs on one side", {{5, 5}, {5, 7}}, false, false},
        {"a dock on open water's edge", {{5, 6}, {5, 7}, {5, 8}}, true, true},
        {"a dock with too little water", {{5, 6}, {5, 7}}, true, false},
    };
    const ZVUnitClass& citizen = *ZVGetUnitClass(kCitizen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* map = new SquareMap;
        gWorld.SetMap(map);
        for (ZVCPSite t : c.closed) map->Close(t.mX, t.mY);
        EXPECT_EQ(ZVCPBuildManager::KeepsGroundConnected({6, 6}, 2, citizen, c.dock), c.keeps);
        gWorld.SetMap(new SquareMap);
    }
    // Off the map counts as closed: a square in the corner cuts nothing
    // when the closed tiles run on.
    EXPECT_TRUE(ZVCPBuildManager::IsTileBlockedForClass({-1, 3}, citizen));
    EXPECT_TRUE(ZVCPBuildManager::KeepsGroundConnected({0, 0}, 2, citizen, false));
    EXPECT_FALSE(ZVCPBuildManager::IsTileBlockedForClass({3, 3}, citizen));
}

// A dock's square of 3 at (6, 6) out in deep water (kind 1), its ring from
// (5, 5) to (9, 9); the boat sails deep water and shallows (kind 10), the
// citizens walk dry land (kind 0) and wade the shallows. The shallows
// between a sloping bank and the deep water are the shore of a dock that
// stands a tile out from dry land.
TEST_F(BuildSites, ADockStandsAtTheShoreOfDryLandOrOfTheShallowsTheCitizensWade)
{
    struct Case {
        const char* what;
        std::vector<ZVCPSite> land, shallows;
        bool keeps;
    };
    const Case cases[] = {
        {"against dry land", {{5, 6}, {5, 7}, {5, 8}}, {}, true},
        {"a tile out, the shallows between", {}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}, true},
        {"a tile out, dry land and shallows", {{5, 7}}, {{5, 6}, {5, 8}}, true},
        {"in open water", {}, {}, false},
        {"beside two tiles of shallows", {}, {{5, 6}, {5, 7}}, false},
        {"beside two tiles of dry land", {{5, 6}, {5, 7}}, {}, false},
        {"across a channel between two banks", {{5, 6}, {5, 7}, {5, 8}, {9, 6}, {9, 7}, {9, 8}}, {}, false},
        {"shallows between two runs of dry land", {{5, 5}, {5, 9}}, {{5, 6}, {5, 7}, {5, 8}}, false},
    };
    ZVUnitClass& boat = *ZVGetUnitClass(kFishing);
    boat.mTerrainPassable.fill(0);
    boat.mTerrainPassable[1] = boat.mTerrainPassable[10] = 1;
    ZVUnitClass& citizen = *ZVGetUnitClass(kCitizen);
    citizen.mTerrainPassable.fill(0);
    citizen.mTerrainPassable[0] = citizen.mTerrainPassable[10] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* map = new SquareMap;
        gWorld.SetMap(map);
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t y = 0; y < 16; ++y) map->SetKind(x, y, 1);
        for (ZVCPSite t : c.land) map->SetKind(t.mX, t.mY, 0);
        for (ZVCPSite t : c.shallows) map->SetKind(t.mX, t.mY, 10);
        EXPECT_EQ(ZVCPBuildManager::KeepsGroundConnected({6, 6}, 3, boat, true, &citizen), c.keeps);
        // Without a walker only the tiles the boat cannot cross are shore.
        EXPECT_EQ(ZVCPBuildManager::KeepsGroundConnected({6, 6}, 3, boat, true),
                  c.keeps && c.land.size() >= 3);
        gWorld.SetMap(new SquareMap);
    }
}

// The site test places a building through the placement test the players'
// own placing uses: on a bed that slopes away from a shore, a class whose
// record leaves the slope out (the dock's) gets its site, and a land
// building on the same slope none.
TEST_F(BuildSites, OnSlopingGroundOnlyAClassThatIgnoresTheSlopeGetsASite)
{
    SquareMap* map = new SquareMap;
    gWorld.SetMap(map);
    ZVMap* const savedMap = ZVGetUnitServices().mMap;
    ZVGetUnitServices().mMap = map;
    ZVUnitClass& dock = *ZVGetUnitClass(kHouse);
    ZVUnitClass& land = *ZVGetUnitClass(kBarracks);
    for (ZVUnitClass* c : {&dock, &land}) c->mTerrainPassable.fill(1);
    // A square inside the map's ground (its height field is a diamond
    // over the tile grid).
    const ZVCPSite p{10, 10};
    auto sites = [&] {
        return std::vector<bool>{Builds().IsGoodBuildSite(0, uint32_t(kHouse), p, 2, false, false, {-1, -1}),
                                 Builds().IsGoodBuildSite(0, uint32_t(kBarracks), p, 2, false, false, {-1, -1})};
    };
    EXPECT_EQ(sites(), (std::vector<bool>{true, true})) << "level ground";
    GETerrainMesh& mesh = *map->GetTerrainMesh();
    for (unsigned long x = 0; x < 16; ++x)
        for (unsigned long y = 0; y < 16; ++y)
            if (GETMVertex* v = mesh.GetVertex(x, y)) v->mZ = -float(x) * 2.0f * std::max(map->GetHeightUnit(), 1.0f);
    EXPECT_EQ(sites(), (std::vector<bool>{false, false})) << "sloping, the byte clear";
    dock.mDbByte593 = 1;
    EXPECT_EQ(sites(), (std::vector<bool>{true, false})) << "sloping, the dock's byte set";
    ZVGetUnitServices().mMap = savedMap;
    dock.mDbByte593 = 0;
}

TEST_F(BuildManager, AFinishedBuildingOfTheComputerPlayerClearsTheBadSiteItStandsOn)
{
    Builds().AddBadBuildLocation({5, 5});
    ZVComplexUnit* house = Add(kHouse);
    mPlayer->OnPowerBuildingCompleted(*house);
    EXPECT_TRUE(Builds().GetBadBuildLocations().empty());
}
