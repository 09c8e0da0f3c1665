/*
 * Casts rays from screen points through a tilted camera onto a small map and compares the two
 * picking calls. Both must name the same tile for one cursor position, and a ray that misses the
 * ground must still yield a tile and a point while returning false.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

using Picking = MapTest;

TEST_F(Picking, TheTileAndPointUnderTheCursorAndTheClosestTileOverTheSky)
{
    GETransformation camera;
    camera.SetOrientationYPR(0.0f, -0.7f, 0.0f);
    camera.SetPosition(GE3DPoint(10.0f, 2.0f, 12.0f));
    const GEViewport viewport(GERectangle(0.0f, 0.0f, 640.0f, 480.0f), camera, 2.0f, 200.0f, 1.0f);
    ZVMap map(20, 20, 2, kMeadow);
    const ZVUIPickSource source{&map, &viewport};

    RTSTile* tile = nullptr;
    int32_t x = -1, y = -1;
    ASSERT_TRUE(ZVUIPickUnitOrTile(GE2DPoint(320, 240), tile, x, y, false, source));
    ASSERT_NE(tile, nullptr);
    GE3DPoint point;
    RTSTile* under = nullptr;
    ASSERT_TRUE(ZVUIPickUnitOrGroundPoint(GE2DPoint(320, 240), under, point, false, source));
    EXPECT_EQ(under, tile);
    // Tiles are centred on whole coordinates, so the point is rounded to the nearest: 3.4 belongs
    // to tile 3 and 3.5 to tile 4.
    EXPECT_EQ(x, static_cast<int32_t>(std::floor(point.GetX() + 0.5f)));
    EXPECT_EQ(y, static_cast<int32_t>(std::floor(point.GetY() + 0.5f)));

    // Above the horizon the ray meets no ground: the closest tile and its
    // height, and false.
    RTSTile* sky = nullptr;
    EXPECT_FALSE(ZVUIPickUnitOrGroundPoint(GE2DPoint(320, 0), sky, point, false, source));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(point.GetZ(), sky->GetElevation());
    // With no hit to report, the point's x is a whole number, the tile's own position.
    EXPECT_EQ(point.GetX(), std::floor(point.GetX()));
}

} // namespace
