/*
 * Checks small helpers against boundary values: size classes, grid sizes, name joining, generator
 * seeding and grid storage. Each test builds its own objects, so none depends on another having
 * run.
 */
#include <gtest/gtest.h>

#include "halvenmoor/randommap/ZVRMAttributes.h"

namespace {

TEST(ZVRMAttributesTest, MapSizeClassesAndGridSizes)
{
    const std::pair<uint32_t, int> classes[] = {{48, 0}, {49, 1}, {58, 1}, {76, 2}, {106, 3}, {107, 4}, {160, 4}, {161, -1}};
    for (auto [size, expected] : classes) EXPECT_EQ(ZVRMMapSizeClass(size), expected) << size;
    // The expected size is the power of two strictly above the point count, at least 64: 63 gives
    // 64, but 64 already gives 128. At 1024 the result is 0.
    const std::pair<uint32_t, uint32_t> grids[] = {{10, 64}, {63, 64}, {64, 128}, {97, 128}, {128, 256}, {161, 256}, {1023, 1024}, {1024, 0}};
    for (auto [points, expected] : grids) EXPECT_EQ(ZVRMGridSize(points), expected) << points;
}

TEST(ZVRMAttributesTest, JoinedNamesDropBlanksAndParentheses)
{
    EXPECT_STREQ(ZVRMJoinedName(UWideString("Heavy Tank"), " "), "HeavyTank");
    EXPECT_STREQ(ZVRMJoinedName(UWideString(" Fishing Boat (Early) "), " ()"), "FishingBoatEarly");
    EXPECT_STREQ(ZVRMJoinedName(UWideString(" ( ) "), " ()"), "");
}

TEST(ZVRMAttributesTest, GeneratorsStartAtOneAndSeedZeroActsAsOne)
{
    ZVRMAttributes fresh;
    ZVRMAttributes seeded;
    seeded.SeedGenerators(0);
    EXPECT_EQ(fresh.mRandom.GetKCurrent(), 1u);
    EXPECT_EQ(fresh.mRandomIntegers.GetKCurrent(), 1u);
    // Drawing one value from each object compares their state after seeding, not just the starting
    // value.
    EXPECT_EQ(seeded.mRandom.NextInSeries(), fresh.mRandom.NextInSeries());
    EXPECT_EQ(seeded.mRandomIntegers.Generate(0, 99), fresh.mRandomIntegers.Generate(0, 99));
}

TEST(ZVRMAttributesTest, GridsResizeAndCopy)
{
    ZVRMGrid<float> grid;
    EXPECT_TRUE(grid.IsEmpty());
    grid.Resize(129, 129, 2.5f);
    grid(3, 4) = 7.0f;
    ZVRMGrid<float> copy = grid;
    EXPECT_EQ(copy(3, 4), 7.0f);
    EXPECT_EQ(copy(128, 128), 2.5f);
    // One zero dimension is enough to empty the grid.
    grid.Resize(0, 5, 0.0f);
    EXPECT_TRUE(grid.IsEmpty());
}

} // namespace
