#include <gtest/gtest.h>

#include "DX8Fixture.h"

using namespace dx8test;

namespace {

// The fixture's screen is 64 x 48.
class DX8Mouse : public DX8Fixture {
protected:
    const float* Bounds() { return rasterizer->GetCurrentScreen(0)->mMouseBoundingRectangle; }
    std::string LastCursorMove()
    {
        std::string last;
        for (const auto& e : control->Journal())
            if (e.name == "SetCursorPosition") last = e.args;
        return last;
    }
};

}  // namespace

TEST_F(DX8Mouse, BoundingRectangleIsCutToTheScreen)
{
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(-5, -7), GE2DPoint(100, 200)), 0);
    EXPECT_EQ(Bounds()[0], 0.0f);
    EXPECT_EQ(Bounds()[1], 0.0f);
    EXPECT_EQ(Bounds()[2], 64.0f);
    EXPECT_EQ(Bounds()[3], 48.0f);
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(4, 6), GE2DPoint(20, 30)), 0);
    EXPECT_EQ(Bounds()[2], 20.0f);
    // The current location is pulled inside and the cursor follows.
    EXPECT_LE(rasterizer->GetMouseScreenLocation().GetX(), 20.0f);
    EXPECT_GE(rasterizer->GetMouseScreenLocation().GetY(), 6.0f);
    EXPECT_FALSE(LastCursorMove().empty());
    // An unregistered screen changes nothing.
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(1, 1), GE2DPoint(2, 2)), 3);
    EXPECT_EQ(Bounds()[0], 4.0f);
}

TEST_F(DX8Mouse, LocationsAreClampedAndNormalisedByTheScreenSize)
{
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(0, 0), GE2DPoint(64, 48)), 0);
    struct Case {
        float x, y;
        float wantX, wantY;
    };
    const Case cases[] = {
        {10.4f, 20.6f, 10, 21},  // rounded
        {100, 10, 64, 10},       // beyond the right edge: at the edge
        {-3, -9, 0, 0},
        {32, 60, 32, 48},
    };
    for (const auto& c : cases) {
        rasterizer->SetMouseScreenLocation(GE2DPoint(c.x, c.y), 0);
        EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), c.wantX) << c.x;
        EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetY(), c.wantY) << c.y;
        EXPECT_FLOAT_EQ(rasterizer->GetMouseNormalizedLocation().GetX(), c.wantX / 64.0f);
        EXPECT_FLOAT_EQ(rasterizer->GetMouseNormalizedLocation().GetY(), c.wantY / 48.0f);
    }
    rasterizer->SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.25f), 0);
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), 32.0f);
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetY(), 12.0f);
    EXPECT_EQ(rasterizer->GetMouseScreenIndex(), 0u);
}

TEST_F(DX8Mouse, PositionIsUpdatedUnlessTheCursorIsInColour)
{
    // The default adapter's cursor caps decide; always-update overrides them.
    const bool colour = (rasterizer->DX(0).mCaps.cursorCaps & d3d::CursorCaps::Color) != 0;
    EXPECT_EQ(rasterizer->GetUpdateMousePosition(0), !colour);
    rasterizer->SetAlwaysUpdateMousePosition(true);
    EXPECT_TRUE(rasterizer->GetUpdateMousePosition(0));
    EXPECT_FALSE(rasterizer->GetUpdateMousePosition(5)) << "no such screen";
}
