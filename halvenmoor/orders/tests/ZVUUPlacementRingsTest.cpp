// The rings the placement search walks: their order around one-tile and
// 2 x 2 spots, corners closed by walls, and the map's edge.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUUPlacementRings.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class PlacementRings : public CombatFixture {};

ZVTileList Shifted(const ZVTileList& offsets, int32_t x, int32_t y)
{
    ZVTileList tiles;
    for (const ZVTilePoint& o : offsets) tiles.emplace_back(x + o.x, y + o.y);
    return tiles;
}

TEST_F(PlacementRings, RingsWalkOnceAroundTheSpotInSearchOrder)
{
    const int32_t x = 20, y = 20;
    struct Case {
        int32_t footprint, ring;
        ZVTileList offsets;
    };
    const Case cases[] = {
        {1, 0, {{0, 0}}},
        {3, -2, {{0, 0}}},
        {1, 1, {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}},
        {2, 1,
         {{0, -1}, {1, -1}, {2, -1}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, -1}}},
    };
    for (const Case& c : cases) {
        ZVTileList ring;
        ZVUUCollectPlacementRing(x, y, c.footprint, c.ring, false, ring);
        EXPECT_EQ(ring, Shifted(c.offsets, x, y)) << c.footprint << " " << c.ring;
    }
    // Larger rings list their edges, then their corners: every tile at
    // Chebyshev distance 2 of a one-tile spot, once.
    ZVTileList ring;
    ZVUUCollectPlacementRing(x, y, 1, 2, false, ring);
    ASSERT_EQ(ring.size(), 16u);
    for (const ZVTilePoint& t : ring) EXPECT_EQ(std::max(std::abs(t.x - x), std::abs(t.y - y)), 2);
    EXPECT_EQ(ring.back(), ZVTilePoint(x + 2, y + 2));
}

TEST_F(PlacementRings, ACornerClosedByWallsIsLeftOutUnlessAskedFor)
{
    ZVUnitClass* wall = MakeClass(30, 2);
    wall->mClassFlags.Set(26);
    // Walls on both sides of the corner below and left of the spot.
    Make(wall, -1.0f, 0.0f, 0);
    Make(wall, 0.0f, -1.0f, 0);
    const int32_t x = int32_t(kOrigin), y = int32_t(kOrigin);
    ZVTileList ring;
    ZVUUCollectPlacementRing(x, y, 1, 1, false, ring);
    EXPECT_EQ(ring, Shifted({{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, -1}, {1, 1}}, x, y));
    ZVUUCollectPlacementRing(x, y, 1, 1, true, ring);
    EXPECT_EQ(ring.size(), 9u);
}

TEST_F(PlacementRings, TilesOnTheMapsEdgeAreDropped)
{
    // The outermost tile of the middle row: its left neighbour is missing.
    const int32_t side = int32_t(mMap->GetWidth()), mid = side / 2;
    int32_t edge = 0;
    while (edge < side && mMap->GetTileAt(static_cast<unsigned long>(edge), static_cast<unsigned long>(mid)) == nullptr)
        ++edge;
    ASSERT_LT(edge, side);
    ZVTileList ring;
    ZVUUCollectPlacementRing(edge, mid, 1, 0, false, ring);
    EXPECT_TRUE(ring.empty());
    ZVUUCollectPlacementRing(edge + 1, mid, 1, 1, false, ring);
    for (const ZVTilePoint& t : ring) EXPECT_GT(t.x, edge);
    ZVUUCollectPlacementRing(-5, -5, 1, 1, false, ring);
    EXPECT_TRUE(ring.empty());
}

} // namespace
