// The starts the land, naval and building kinds give their new units, in a headless
// game on the sample data: a war galley and nature's herring shoal placed
// in a sea the test sinks float at the surface, the shoal and nature's deer hold their
// food. Saved and loaded by a fresh simulation, they keep what the game
// made of them since (a loaded unit is no new unit: its start does not run
// again), and the loaded game goes on as the unbroken one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kDeerClass = 10, kShoalClass = 13, kGalleyClass = 24, kHouseClass = 26, kGarrisonTowerClass = 39;

class HeadlessNewUnitStarts : public HeadlessSampleGame {
protected:
    // The sample map is dry land: a square of deep sea, its floor at
    // -1.5, sunk around the tile (x, y).
    static void SinkSea(int32_t x, int32_t y)
    {
        ZVMap* map = gWorld.GetGameMap();
        ASSERT_NE(map, nullptr);
        GETerrainMesh* mesh = map->GetTerrainMesh();
        for (int32_t py = y - 4; py <= y + 5; ++py)
            for (int32_t px = x - 4; px <= x + 5; ++px) {
                ASSERT_TRUE(mesh->GetIsValidPoint((unsigned long)px, (unsigned long)py));
                mesh->SetZ((unsigned long)px, (unsigned long)py, -1.5f);
                map->RefreshTilesAroundPoint(px, py);
            }
        for (int32_t ty = y - 3; ty <= y + 3; ++ty)
            for (int32_t tx = x - 3; tx <= x + 3; ++tx) {
                RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
                ASSERT_NE(tile, nullptr);
                tile->SetTerrainKind(krtsKindDeepWater, tx, ty, map);
            }
    }
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    static std::string Describe(uint32_t id)
    {
        const ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone ";
        std::ostringstream out;
        out << u->mLocation.GetZ() << " " << u->mResourceType << ":" << u->mResourceAmount << " ";
        return out.str();
    }
};

} // namespace

TEST_F(HeadlessNewUnitStarts, PlacedShipsFloatAndNaturesAnimalsHoldTheirFoodOnceThroughASave)
{
    constexpr uint32_t kTicks = 40;
    const std::vector<uint32_t> saveTicks = {1, 20};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ASSERT_NE(nature, nullptr);
    int32_t gx = 0, gy = 0;
    Ground(gx, gy);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t sx = gx, sy = gy + 10;
    SinkSea(sx, sy);
    ASSERT_FALSE(HasFatalFailure());

    ZVComplexUnit* galley = Place(mPlayer, kGalleyClass, sx, sy);
    ZVComplexUnit* shoal = Place(nature, kShoalClass, sx + 2, sy);
    ZVComplexUnit* deer = Place(nature, kDeerClass, gx, gy);
    ZVComplexUnit* ownDeer = Place(mPlayer, kDeerClass, gx + 3, gy);
    ASSERT_TRUE(galley != nullptr && shoal != nullptr && deer != nullptr && ownDeer != nullptr);
    EXPECT_EQ(galley->mLocation.GetZ(), 0.0f) << "a ship floats, whatever the sea floor";
    EXPECT_EQ(shoal->mLocation.GetZ(), 0.0f);
    EXPECT_EQ(shoal->mResourceType, 2);
    EXPECT_EQ(shoal->mResourceAmount, 200);
    EXPECT_EQ(deer->mResourceType, 2);
    EXPECT_EQ(deer->mResourceAmount, 140) << "nature's animal holds its food";
    EXPECT_EQ(ownDeer->mResourceAmount, 0) << "a player's own does not";
    // Hunted since: a start run again would fill it up once more.
    deer->mResourceAmount = 90;
    shoal->mResourceAmount = 150;
    const std::vector<uint32_t> ids = {galley->GetID(), shoal->GetID(), deer->GetID(), ownDeer->GetID()};

    auto tick = [&]() {
        std::string line;
        for (uint32_t id : ids) line += Describe(id);
        return line;
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("starts-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UnitOf(ids[2])->mResourceAmount, 90);
    EXPECT_EQ(UnitOf(ids[1])->mResourceAmount, 150);
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("starts-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}

// A building made in play has its start: a house site the player lays
// down and a garrison tower put down and finished (a tower that holds
// units, a kind of its own with a start of its own) both wait the
// regeneration pause of 1000 ms before their first heal, so the damaged
// tower keeps its hit points through the first tick. Saved and loaded,
// the game repeats the unbroken one, the pause and the healing with it.
TEST_F(HeadlessNewUnitStarts, NewBuildingsWaitTheirRegenerationPauseThroughASave)
{
    constexpr uint32_t kTicks = 40;
    const std::vector<uint32_t> saveTicks = {1, 20};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    int32_t gx = 0, gy = 0;
    Ground(gx, gy);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* site = ZVUUCreateUnit(mPlayer, kHouseClass, gx, gy + 8, true, 0.0f);
    ZVComplexUnit* tower = Place(mPlayer, kGarrisonTowerClass, gx + 8, gy + 8);
    ASSERT_TRUE(site != nullptr && tower != nullptr);
    EXPECT_EQ(site->mConstructionComplete, 0);
    EXPECT_EQ(site->mCombat.mHealTimer, 1000);
    EXPECT_EQ(tower->mCombat.mHealTimer, 1000);
    const int32_t most = tower->GetMaxHitPoints();
    ASSERT_GT(most, 100);
    tower->SetHitPoints(most - 100, true);
    const std::vector<uint32_t> ids = {site->GetID(), tower->GetID()};

    auto tick = [&]() {
        std::string line;
        for (uint32_t id : ids) {
            const ZVComplexUnit* u = UnitOf(id);
            if (u == nullptr) {
                line += "gone ";
                continue;
            }
            line += std::to_string(u->mHitPoints) + ":" + std::to_string(u->mCombat.mHealTimer) + " ";
        }
        return line;
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("building-starts-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(unbrokenLines.empty());
    EXPECT_NE(unbrokenLines.front().find(" " + std::to_string(most - 100) + ":"), std::string::npos)
        << "no heal before the pause is over: " << unbrokenLines.front();
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("building-starts-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
