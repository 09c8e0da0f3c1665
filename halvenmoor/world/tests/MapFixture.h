#pragma once
// A small terrain table and cliff table for the map tests, installed for one
// test and cleared after it.

#include <gtest/gtest.h>

#include "corvane/graphics/tests/GETestFile.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/ZVMap.h"

namespace maptest {

// Terrain indices of the fixture.
enum : uint32_t { kMeadow = 0, kSand = 1, kRoad = 2, kShallow = 3, kDeep = 4, kCliffA = 5, kCliffB = 6, kNone = 7 };

inline void InstallTables()
{
    struct Row {
        const char* name;
        int32_t kind;
        int32_t priority;
    };
    const Row rows[] = {{"Meadow", 0, 5}, {"Sand", 0, 3},   {"Road", 2, 4},   {"Shallow", 10, 1},
                        {"Deep", 1, 0},   {"CliffA", 9, 8}, {"CliffB", 9, 8}, {"", 0, 0}};
    std::vector<ZVTableRecord> terrains;
    int32_t id = 1;
    for (const Row& r : rows) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, r.name);
        record.SetInt(204, r.name[0] != 0 ? id++ : -1);
        record.SetInt(208, r.kind);
        record.SetInt(268, r.priority);
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
    // Cliff 0 mixes both faces, cliff 1 has only the second, cliff 2 lists
    // its last face below its first.
    std::vector<ZVTableRecord> cliffs;
    const uint32_t faces[3][2] = {{kCliffA, kCliffB}, {kCliffB, kCliffB}, {kCliffB, kCliffA}};
    for (const auto& f : faces) {
        ZVTableRecord cliff(ZVFindTableInfo(33)->mLayout);
        cliff.SetText(0, 100, "Cliff");
        cliff.SetInt(108, int32_t(f[0]));
        cliff.SetInt(112, int32_t(f[1]));
        cliffs.push_back(cliff);
    }
    ZVGetTable(33)->Assign(cliffs);
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTables();
        mUsesBefore = ZVTerrainTable::GetTotalUseCount();
    }
    void TearDown() override
    {
        // Every map of a test is gone by now: its uses with it.
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), mUsesBefore);
        ZVClearAllTables();
    }
    uint64_t mUsesBefore = 0;
};

inline std::vector<unsigned char> SaveMap(ZVMap& map, uint32_t version = 2, uint32_t subversion = 8)
{
    GETestFile file;
    EXPECT_EQ(map.Save(version, subversion, file), 0);
    return file.mBytes;
}

inline long LoadMap(ZVMap& map, const std::vector<unsigned char>& bytes, uint32_t version = 2,
                    uint32_t subversion = 8)
{
    GETestFile file;
    file.mBytes = bytes;
    return map.Load(version, subversion, file);
}

// Uses held by the points of a map: two per point (both layers).
inline uint64_t PointCount(const ZVMap& map)
{
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    uint64_t points = 0;
    for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
        for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x) points += mesh->GetIsValidPoint(x, y);
    return points;
}

} // namespace maptest
