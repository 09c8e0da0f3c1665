#include <gtest/gtest.h>

#include "halvenmoor/render/ZVUnitLayers.h"

// The count runs on where the rasterizer's statistics start over, and
// stays put on a frame that was not shown.
TEST(ZVPresentedFrameCount, RunsOnWhereTheStatisticsStartOver)
{
    struct Step {
        unsigned long counted; // the statistics at the gathering
        uint32_t expected;
    } steps[] = {
        {5, 0},  {6, 1},  {7, 2},   {7, 2}, // a screenshot's frame between 7 and 8
        {8, 3},  {9, 4},  {10, 5},  {11, 6},
        {0, 7},  {1, 8},  {3, 10},  // two frames shown between gatherings
        {2, 21}, // eleven frames round past the start
        {40, 22}, {40, 22},         // out of range: changed or not
    };
    ZVPresentedFrameCount count;
    for (const Step& s : steps) EXPECT_EQ(count.Advance(s.counted), s.expected) << s.counted;
}

// Over many start-overs the count never goes back, so that what the
// caches keep for a thousand frames is kept that long.
TEST(ZVPresentedFrameCount, NeverGoesBack)
{
    ZVPresentedFrameCount count;
    unsigned long counted = 0;
    uint32_t last = count.Advance(counted);
    for (int frame = 0; frame < 5000; ++frame) {
        counted = (counted + 1) % ZVPresentedFrameCount::kStatisticsFrames;
        const uint32_t now = count.Advance(counted);
        ASSERT_EQ(now, last + 1) << frame;
        last = now;
    }
}
