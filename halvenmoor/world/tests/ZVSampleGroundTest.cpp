// The sample data's ground: the terrain kinds the map gives meaning to, the
// cliff records' faces and the weather's effects, and a map painted and
// cliffed with them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// An unset variable becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string GameFolder()
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir != nullptr ? dir : "";
}

// Loads three database tables from the game folder before each test and empties the global
// database, startup manager and data path afterwards, so that no test sees what another one
// loaded.
class SampleGroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so nothing runs against tables that were not
        // loaded.
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        // Problems left from earlier work are taken and dropped, so the list read after the run
        // holds only this run's.
        ZVTakeStartupProblems();
        auto* path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((GameFolder() + "/data/").c_str())), true);
        ZVSetDataPath(path);
        // The local reference is given up only after the path was handed over; dropping it first
        // could destroy the path too early.
        path->Dereference();
        // The tasks are only queued here; RunAllNodes does the loading.
        for (const int32_t id : {12, 33, 18}) ZVAddDatabaseTableTask(id);
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
    }
    void TearDown() override
    {
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
        ZVTakeStartupProblems();
    }
};

} // namespace

TEST_F(SampleGroundTest, KindsFacesAndWeatherEffects)
{
    uint32_t deep = 0, shallow = 0, road = 0;
    ASSERT_TRUE(ZVTerrainTable::FindLastOfKind(1, deep));
    ASSERT_TRUE(ZVTerrainTable::FindLastOfKind(10, shallow));
    ASSERT_TRUE(ZVTerrainTable::FindLastOfKind(2, road));
    ZVTerrainEntry entry;
    ASSERT_TRUE(ZVTerrainTable::GetTerrain(road, entry));
    EXPECT_EQ(entry.mName, "Dirt Road");
    ASSERT_EQ(ZVCliffTerrainTable::GetCount(), 2u);
    // Each cliff record needs two different face terrains, both of kind 9, the kind the map test
    // below counts.
    for (size_t cliff = 0; cliff < 2; ++cliff) {
        uint32_t first = 0, last = 0;
        ASSERT_TRUE(ZVCliffTerrainTable::GetTerrains(cliff, first, last));
        EXPECT_NE(first, last);
        EXPECT_EQ(ZVTerrainTable::GetKind(first), 9);
        EXPECT_EQ(ZVTerrainTable::GetKind(last), 9);
    }
    ZVGraphicEffectEntry effect;
    EXPECT_TRUE(ZVGraphicEffect::GetGraphicEffect(84, effect));
    EXPECT_TRUE(ZVGraphicEffect::GetGraphicEffect(172, effect));
    // Every terrain has a priority; higher grounds blend into lower ones.
    EXPECT_GT(ZVTerrainTable::GetDrawPriority(0), ZVTerrainTable::GetDrawPriority(deep));
}

TEST_F(SampleGroundTest, AMapOfTheSampleGroundSavesAndLoads)
{
    // Taken before any map exists. The inner block destroys both maps before the total is compared
    // again, so a use that a map failed to give back shows up as a difference.
    const uint64_t uses = ZVTerrainTable::GetTotalUseCount();
    {
        ZVMap map(48, 48, 3, ZVTerrainTable::GetDefaultTerrainIndex());
        EXPECT_EQ(map.GetKind2Terrain(), 9u); // the road, the last of kind 2
        long x0 = 40, x1 = 50, y1 = 50, y0 = 40;
        map.SetElevation(x0, x1, y1, y0, 4.0f, 0.0f, 2.0f, 1.0f, true);
        map.GetTerrainMesh()->SetFullVisibilityState(1);
        // The cliffs are painted after the ground was raised, and the count below expects at least
        // one tile of kind 9 from it.
        map.PaintCliffs(0, long(map.GetWidth()), 0, long(map.GetWidth()), false);
        uint32_t cliffs = 0;
        for (uint32_t y = 0; y < map.GetWidth(); ++y)
            for (uint32_t x = 0; x < map.GetWidth(); ++x)
                if (const RTSTile* t = map.GetTileAt(x, y)) cliffs += t->GetTerrainKind() == 9 ? 1 : 0;
        EXPECT_GT(cliffs, 0u);
        FSMemoryFile file;
        ASSERT_EQ(map.Save(2, 8, file), 0);
        uint32_t length = 0;
        file.GetLength(length);
        // The reading file gets a block of its own, so the two files do not share one.
        char* copy = FSMemoryFile::AllocateBlock(length);
        std::copy(file.GetData(), file.GetData() + length, copy);
        FSMemoryFile in(copy, length, 1000, true);
        ZVMap loaded;
        ASSERT_EQ(loaded.Load(2, 8, in), 0);
        // Tile (40, 45) lies on the x = 40 edge of the raised area.
        EXPECT_EQ(loaded.GetTileAt(40, 45)->GetTerrainKind(), map.GetTileAt(40, 45)->GetTerrainKind());
    }
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), uses);
}
