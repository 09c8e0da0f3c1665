/*
 * Checks how a random map record gets its grids, disks and valid map from the number of points per
 * side, and how the record is written out as text. Each test fills a fresh record by hand, runs
 * the library on it and reads the results back from that same record, so no state passes between
 * tests.
 */
#include <gtest/gtest.h>

#include "halvenmoor/randommap/ZVRMAttributes.h"

namespace {

TEST(RandomMapGrids, GridSizesFollowThePointsPerSide)
{
    struct Row {
        uint32_t points, grid;
    };
    // The expected size is the next power of two strictly above the points: 63 gives 64, but 64
    // already gives 128. With 1024 points the size is 0 and the grids come out empty.
    const Row rows[] = {{49, 64}, {63, 64}, {64, 128}, {161, 256}, {511, 512}, {512, 1024}, {1023, 1024}, {1024, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.points);
        ZVRMAttributes record;
        record.mInitialElevation = 0.25f;
        ZVRMGrid<int32_t> terrain;
        ZVRMAllocateGrids(record, row.points, &terrain);
        EXPECT_EQ(record.mGridSize, row.grid);
        // Grids have one cell more per side than the grid size, so 49 points give a size of 64 and
        // sides of 65.
        const uint32_t side = row.grid == 0 ? 0 : row.grid + 1;
        EXPECT_EQ(record.mHeightMap.GetFirstDimension(), side);
        EXPECT_EQ(record.mPlayerGrids[15].GetSecondDimension(), side);
        EXPECT_EQ(terrain.GetFirstDimension(), side);
        if (side != 0) {
            EXPECT_EQ(record.mHeightMap(side - 1, side - 1), 0.25f);
            EXPECT_EQ(terrain(0, side - 1), -1);
        }
    }
}

TEST(RandomMapGrids, DisksComeFromTheWidestBorderAndValidPointsFromTheMesh)
{
    ZVRMAttributes record;
    // The widest border counts by magnitude: -8 wins, and 58 - 8 leaves 50. The radius factors
    // scale that, so 0.5 gives 25 and 0.25 gives 12.5.
    record.mBorders = GERectangle(-3, 2, 1, -8);
    record.mPlayerInnerRadius = 0.5f;
    record.mPlayerOuterRadius = 1.0f;
    record.mNeutralOuterRadius = 0.25f;
    ZVRMAllocateGrids(record, 58, nullptr);
    EXPECT_FLOAT_EQ(record.mPlayerDisk.mCenterX, 29.0f);
    EXPECT_FLOAT_EQ(record.mPlayerDisk.mOuterRadius, 50.0f * 0.35355338f);
    EXPECT_FLOAT_EQ(record.mPlayerDisk.mInnerRadius, 25.0f * 0.35355338f);
    EXPECT_FLOAT_EQ(record.mNeutralDisk.mOuterRadius, 12.5f * 0.35355338f);

    // A diamond of mesh points: only those below the points per side count.
    const auto diamond = [](uint32_t x, uint32_t y) { return std::abs(int(x) - 29) + std::abs(int(y) - 29) <= 29; };
    uint32_t expected = 0;
    for (uint32_t x = 0; x < 58; ++x)
        for (uint32_t y = 0; y < 58; ++y) expected += diamond(x, y) ? 1 : 0;
    EXPECT_EQ(ZVRMCreateValidMap(record, 58, diamond), expected);
    EXPECT_EQ(record.mValidMap(29, 0), 1);
    EXPECT_EQ(record.mValidMap(0, 0), 0);
    // The diamond itself accepts (58, 29), since 29 + 0 is within 29. The limit of 58 points is
    // what keeps it out.
    EXPECT_EQ(record.mValidMap(58, 29), 0); // beyond the mesh
}

TEST(RandomMapGrids, TheDumpNamesTheDisksAndFlags)
{
    ZVRMAttributes record;
    record.mEnvironmentName = "Temperate";
    record.mPlayerDisk.mCenterX = 38.0f;
    record.mPaintBeaches = true;
    const std::string dump = RMUDumpZVRMAttributes(record);
    // A search from position 0 backwards can match at the very start alone, so the dump must begin
    // with these two lines.
    EXPECT_EQ(dump.rfind("RMUDumpZVRMAttributes::inAttributes.mEnvironmentName: Temperate\n"
                         "RMUDumpZVRMAttributes::inAttributes.mPlayerDisk: center:38  innerRadius:  outerRadius\n",
                         0),
              0u);
    EXPECT_NE(dump.find("mPaintBeaches: true\n"), std::string::npos);
    EXPECT_NE(dump.find("mTeamGrowth: false\n"), std::string::npos);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 13);
}

} // namespace
