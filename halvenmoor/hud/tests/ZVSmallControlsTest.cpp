#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GERhombus.h"
#include "halvenmoor/hud/ZVUICPing.h"

TEST(PingMeter, LightsLevelPlusOneBarsAndNeverMoreThanFive)
{
    ZVUICPing ping(3, GERectangle(10.0f, 20.0f, 70.0f, 32.0f), nullptr, 0);
    struct Case {
        uint32_t level, bars;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{4, 5}, Case{5, 5}, Case{9, 5}, Case{0xFFFFFFFFu, 5}}) {
        ping.SetLevel(c.level);
        EXPECT_EQ(ping.GetLitBarCount(), c.bars) << c.level;
    }
}

TEST(PingMeter, EachBarIsFiveSixthsOfItsFifth)
{
    ZVUICPing ping(3, GERectangle(10.0f, 20.0f, 70.0f, 32.0f), nullptr, 0);
    // step 12: bars at 10, 22, 34, 46, 58, each floor(left + 10) wide.
    for (uint32_t i = 0; i < ZVUICPing::kBarCount; ++i) {
        const GERectangle& r = ping.GetBar(i).GetRectangle();
        float left = std::floor(10.0f + static_cast<float>(i) * 12.0f);
        EXPECT_EQ(r.GetLeft(), left) << i;
        EXPECT_EQ(r.GetRight(), std::floor(left + 12.0f * 0.833333f)) << i;
        EXPECT_EQ(r.GetTop(), 20.0f);
        EXPECT_EQ(r.GetBottom(), 32.0f);
        GEColor c0, c1, c2, c3;
        ping.GetBar(i).GetColorPerVertex(c0, c1, c2, c3);
        EXPECT_EQ(c0.GetGreen(), 1.0f);
        EXPECT_EQ(c2.GetRed(), 0.0f);
    }
    ping.SetRectangle(GERectangle(0.0f, 0.0f, 100.0f, 8.0f)); // the bars follow
    EXPECT_EQ(ping.GetBar(4).GetRectangle().GetLeft(), 80.0f);
    EXPECT_EQ(ping.GetBar(4).GetRectangle().GetRight(), 96.0f);
}
