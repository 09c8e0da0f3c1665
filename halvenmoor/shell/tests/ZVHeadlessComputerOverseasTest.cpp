// A headless game on the sample data in which a computer player's gold lies
// on an island off its town: its resource manager takes a transport from
// the personnel, the villagers board it, are carried over the water and put
// down beside the mine, and gather there. A game saved while they are
// aboard goes on as the unbroken one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kVillagerClass = 2, kGoldMineClass = 16, kTransportClass = 25;
constexpr uint32_t kDockClass = 28;
constexpr int32_t kGold = 5;
constexpr uint32_t kDefineTransport = 19;
// The map type text of the islands maps.
constexpr uint32_t kIslandsMapType = 27004;
constexpr uint32_t kWaterKind = 1;
// The water around the island, the island and the mine on it.
constexpr int32_t kWaterX0 = 16, kWaterY0 = 48, kWaterX1 = 31, kWaterY1 = 63;
constexpr int32_t kIslandX0 = 20, kIslandY0 = 52, kIslandX1 = 26, kIslandY1 = 59;
constexpr int32_t kMineX = 22, kMineY = 55;

class HeadlessComputerOverseas : public HeadlessComputerWorld {
protected:
    // The sample's transport is the players' sea transport (the sample's
    // table names no class for that role).
    void SetUp() override
    {
        HeadlessComputerWorld::SetUp();
        mTable = gPlayerServices.mCivDefine;
        gPlayerServices.mCivDefine = [table = mTable](uint32_t define, int32_t civ, int32_t& set, int32_t& fixed) {
            if (define != kDefineTransport) return table ? table(define, civ, set, fixed) : false;
            set = 0;
            fixed = kTransportClass;
            return true;
        };
    }
    void TearDown() override
    {
        gPlayerServices.mCivDefine = mTable;
        HeadlessComputerWorld::TearDown();
    }
    // The two towns, the island off the computer player's shore with its
    // mine, three villagers on the shore and a transport in the water that
    // the personnel holds. The scheduler lists the computer player.
    ZVComputerPlayer* Begin(bool withTransport = true)
    {
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        const std::string problem = StartTwoTowns(13, at);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) return nullptr;
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        if (cp == nullptr) return nullptr;
        Island();
        mMine = Place(gWorld.GetPlayer(0), kGoldMineClass, kMineX, kMineY);
        EXPECT_NE(mMine, nullptr);
        if (mMine != nullptr) mMine->mResourceAmount = 1000;
        if (mMine != nullptr) mMine->mResourceType = kGold;
        if (mMine != nullptr) mMineId = mMine->GetID();
        for (int32_t y : {54, 56, 58}) {
            ZVComplexUnit* v = Place(cp, kVillagerClass, 34, y);
            EXPECT_NE(v, nullptr);
            if (v != nullptr) mVillagers.push_back(v->GetID());
        }
        if (mMine == nullptr || mVillagers.size() != 3) return nullptr;
        if (withTransport) {
            ZVComplexUnit* ship = Place(cp, kTransportClass, 29, 56);
            EXPECT_NE(ship, nullptr);
            if (ship == nullptr) return nullptr;
            mShip = ship->GetID();
            cp->GetCombatManager().GetPersonnel().ReturnUnit(*ship);
        }
        mScheduler.RebuildPlayerList(gWorld);
        return cp;
    }
    // Deep water over the rectangle but the island, the map analysed again.
    static void Island()
    {
        RTSMap* map = gWorld.GetMap();
        std::map<std::pair<int32_t, int32_t>, uint32_t> land;
        for (int32_t y = kIslandY0; y <= kIslandY1; ++y)
            for (int32_t x = kIslandX0; x <= kIslandX1; ++x)
                if (RTSTile* t = map->GetTileAt(x, y)) land[{x, y}] = t->GetTerrainKind();
        for (int32_t y = kWaterY0; y <= kWaterY1; ++y)
            for (int32_t x = kWaterX0; x <= kWaterX1; ++x)
                if (RTSTile* t = map->GetTileAt(x, y); t != nullptr && land.count({x, y}) == 0)
                    t->SetTerrainKind(kWaterKind, x, y, map);
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    }
    static ZVComplexUnit* Unit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // Where two runs' checksums part, for a failure's message.
    static std::string Parting(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "they part at tick " + std::to_string(split.first - a.begin());
    }
    static bool OnIsland(const ZVComplexUnit& u)
    {
        return u.mHolder.Get() == nullptr && u.GetTileX() >= kIslandX0 - 1 && u.GetTileX() <= kIslandX1 + 1 &&
               u.GetTileY() >= kIslandY0 - 1 && u.GetTileY() <= kIslandY1 + 1;
    }
    // Every villager is on the island with gold in hand.
    bool Gathering() const
    {
        for (uint32_t id : mVillagers) {
            const ZVComplexUnit* v = Unit(id);
            if (v == nullptr || !OnIsland(*v) || v->mResourceType != kGold || v->mResourceAmount <= 0) return false;
        }
        return true;
    }
    // Every villager is ashore on the island.
    bool Landed() const
    {
        for (uint32_t id : mVillagers)
            if (const ZVComplexUnit* v = Unit(id); v == nullptr || !OnIsland(*v)) return false;
        return true;
    }
    size_t Aboard() const
    {
        const ZVComplexUnit* ship = Unit(mShip);
        return ship != nullptr ? ship->mCargo.size() : 0;
    }

    std::function<bool(uint32_t, int32_t, int32_t&, int32_t&)> mTable;
    ZVComplexUnit* mMine = nullptr;
    uint32_t mMineId = 0;
    std::vector<uint32_t> mVillagers;
    uint32_t mShip = 0;
};

} // namespace

TEST_F(HeadlessComputerOverseas, VillagersAreCarriedToAMineOverTheWaterAndGatherThere)
{
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    const uint32_t mask = uint32_t(cp->GetCitizenMovementFlags());
    const uint16_t shore = gAIContinentManager.GetRegionIDAt(34, 56), island = gAIContinentManager.GetRegionIDAt(kMineX, kMineY);
    ASSERT_NE(shore, 0);
    ASSERT_NE(island, 0);
    ASSERT_FALSE(gAIContinentManager.AreContinentsConnected(shore, island, mask)) << "no way over land";

    std::vector<ZVComplexUnit*> villagers;
    for (uint32_t id : mVillagers) villagers.push_back(Unit(id));
    ZVCPResourceManager& resources = cp->GetCivilizationManager().GetResourceManager();
    ASSERT_TRUE(resources.SendGatherersOverseas(villagers, *mMine));
    const ZVComplexUnit* ship = Unit(mShip);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->mWordBN, kzvcpCodeTransportingGatherers) << "the personnel gave it up for the crossing";
    for (ZVComplexUnit* v : villagers) {
        ASSERT_NE(v->GetCurrentGoal(), nullptr);
        EXPECT_EQ(v->GetCurrentGoal()->GetType(), kzvGoalLoadTransport) << "they board first";
    }
    RunUntil([&] { return Aboard() == 3; }, 1500);
    ASSERT_EQ(Aboard(), 3u) << "the villagers boarded";
    RunUntil([&] { return Gathering(); }, 4000);
    EXPECT_TRUE(Gathering()) << "put down beside the mine, they gather its gold";
    EXPECT_EQ(Aboard(), 0u);
    EXPECT_EQ(Unit(mShip)->mWordBN, kzvcpCodeHeld) << "the empty transport went back to the personnel";
}

// The gatherer check of an island map: the only gold the player knows lies
// over the water, so the free villagers are sent over to it.
TEST_F(HeadlessComputerOverseas, OnAnIslandMapTheGatherCheckSendsFreeVillagersOverToTheMine)
{
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    RunUntil([] { return false; }, 2);
    cp->SetMapTypeStringID(kIslandsMapType);
    ASSERT_TRUE(cp->IsIslandMapType());
    auto& centres = cp->GetResourceCenters();
    centres.push_back(std::make_unique<ZVCPResourceCenter>(*cp, mMine));
    centres.back()->SetActive(true);
    ZVCPResourceManager& resources = cp->GetCivilizationManager().GetResourceManager();
    for (uint32_t id : mVillagers) resources.RegisterCitizen(*Unit(id));
    // The player has seen the island (as a scout would have shown it).
    RTSTile* seen = ZVGetUnitServices().mMap->GetGameTileAt(kMineX, kMineY);
    ASSERT_NE(seen, nullptr);
    const uint16_t sight = seen->GetVisibilityCount(RTSPlayerSlot(cp));
    seen->SetVisibilityCount(uint16_t(sight + 1), cp);
    ASSERT_EQ(resources.FindMineSite(kGold, nullptr, false, true), mMine) << "known, explored, safe";
    ASSERT_EQ(resources.FindMineSite(kGold, Unit(mVillagers[0]), false, true), nullptr) << "not on their land";
    resources.GetRecord().mGathererDistribution[kGold] = 3;
    resources.CheckGatherers();
    seen->SetVisibilityCount(sight, cp);
    for (uint32_t id : mVillagers) {
        const ZVUnitGoal* goal = Unit(id)->GetCurrentGoal();
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetType(), kzvGoalLoadTransport) << "they board the transport";
    }
    EXPECT_EQ(Unit(mShip)->mWordBN, kzvcpCodeTransportingGatherers);
    RunUntil([&] { return Gathering(); }, 4000);
    EXPECT_TRUE(Gathering());
}

TEST_F(HeadlessComputerOverseas, WithoutATransportAtHandOneIsTrainedAndTheVillagersStay)
{
    ZVComputerPlayer* cp = Begin(false);
    ASSERT_NE(cp, nullptr);
    const size_t requests = cp->GetCombatManager().GetPersonnel().GetRequests().size();
    std::vector<ZVComplexUnit*> villagers;
    for (uint32_t id : mVillagers) villagers.push_back(Unit(id));
    ZVCPResourceManager& resources = cp->GetCivilizationManager().GetResourceManager();
    EXPECT_FALSE(resources.SendGatherersOverseas(villagers, *mMine));
    for (ZVComplexUnit* v : villagers) EXPECT_EQ(v->GetCurrentGoal(), nullptr) << "they stay";
    EXPECT_EQ(cp->GetCombatManager().GetPersonnel().GetRequests().size(), requests) << "the request is withdrawn";
    // Without a dock to train it at, the dock is asked for first.
    EXPECT_TRUE(cp->GetBuildManager().IsClassQueued(kDockClass)) << "a transport is to be trained";
    EXPECT_FALSE(resources.SendGatherersOverseas(villagers, *mMine));
}

TEST_F(HeadlessComputerOverseas, AGameSavedWithTheVillagersAboardGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    std::vector<ZVComplexUnit*> villagers;
    for (uint32_t id : mVillagers) villagers.push_back(Unit(id));
    ASSERT_TRUE(cp->GetCivilizationManager().GetResourceManager().SendGatherersOverseas(villagers, *mMine));
    RunUntil([&] { return Aboard() == 3; }, 1500);
    ASSERT_EQ(Aboard(), 3u) << "saved mid-crossing";
    ASSERT_EQ(ZVSaveGame(UWideString("overseas.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    constexpr uint32_t kSteps = 1200;
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kSteps);
    const ZVComplexUnit* mine = Unit(mMineId);
    ASSERT_NE(mine, nullptr);
    const int32_t left = mine->mResourceAmount;
    EXPECT_LT(left, 1000) << "the villagers put down took gold from the mine";
    EXPECT_TRUE(Landed());
    End();

    gAIContinentManager.Clear();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("overseas.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The transport was placed after its passengers, so it is listed after
    // them: they are aboard again all the same.
    ASSERT_EQ(Aboard(), 3u);
    // The transport is known as the citizens' again: it goes back to the
    // personnel once they are ashore, as in the unbroken game.
    EXPECT_EQ(Unit(mShip)->mWordBN, kzvcpCodeTransportingGatherers);
    const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kSteps);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    ASSERT_NE(Unit(mMineId), nullptr);
    EXPECT_EQ(Unit(mMineId)->mResourceAmount, left) << "the loaded game's villagers land and gather too";
    EXPECT_TRUE(Landed());
    End();
    gSaveLoadThreadManager.Stop();
}
