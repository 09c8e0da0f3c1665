/*
 * Checks comparators for sorting tiles, keyed records and scored directions, and a name test for
 * wheel nodes. The sorts use std::stable_sort, so elements a comparator calls equal must keep
 * their input order. An element compared with itself must give false, as the standard library
 * requires of an ordering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halvenmoor/orders/ZVUUOrderings.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

TEST(UUOrderings, TilesByDistanceKeepTiesInOrder)
{
    ZVTileList tiles = {{3, 0}, {0, 3}, {1, 1}, {-3, 0}, {0, 0}, {0, -3}};
    std::stable_sort(tiles.begin(), tiles.end(), ZVUUOrderTilesByPointDistance(ZVTilePoint(0, 0)));
    const ZVTileList expected = {{0, 0}, {1, 1}, {3, 0}, {0, 3}, {-3, 0}, {0, -3}};
    EXPECT_EQ(tiles, expected);
    // Far coordinates do not overflow.
    ZVUUOrderTilesByPointDistance far(ZVTilePoint(INT32_MIN, INT32_MIN));
    // From this corner the first point is 2^31 away, too much for a signed 32-bit difference, and
    // the second's squared distance is near 2^65, more than 64 bits hold.
    EXPECT_TRUE(far(ZVTilePoint(INT32_MIN, 0), ZVTilePoint(INT32_MAX, INT32_MAX)));
}

TEST(UUOrderings, KeyFirstAndDirectionsByScore)
{
    struct Record {
        uint16_t mKey;
        int mId;
    };
    std::vector<Record> records = {{1, 0}, {7, 1}, {2, 2}, {7, 3}};
    std::stable_sort(records.begin(), records.end(), ZVUUOrderByKeyFirst<Record>(7));
    EXPECT_EQ(records[0].mId, 1);
    EXPECT_EQ(records[1].mId, 3);
    EXPECT_EQ(records[2].mId, 0);
    EXPECT_EQ(records[3].mId, 2);

    // Scores first; equal scores by how near the stepped tile is to the origin.
    const ZVTilePoint origin(10, 0), reference(0, 0);
    std::vector<std::pair<int32_t, int32_t>> scored = {{1, 5}, {6, 5}, {4, 2}, {3, 9}};
    std::stable_sort(scored.begin(), scored.end(), ZVUUOrderDirectionsByScore(origin, reference, false));
    const std::vector<std::pair<int32_t, int32_t>> ascending = {{4, 2}, {6, 5}, {1, 5}, {3, 9}};
    EXPECT_EQ(scored, ascending);
    // This sort starts from the ascending result, where 6 stands before 1. Stability alone would
    // keep that, so 1 coming first shows that the flag reverses the tie rule too.
    std::stable_sort(scored.begin(), scored.end(), ZVUUOrderDirectionsByScore(origin, reference, true));
    const std::vector<std::pair<int32_t, int32_t>> descending = {{3, 9}, {1, 5}, {6, 5}, {4, 2}};
    EXPECT_EQ(scored, descending);
    ZVUUOrderDirectionsByScore order(origin, reference, false);
    EXPECT_FALSE(order({6, 5}, {6, 5}));
}

// The match is on the start of the name and ignores case. A null name is valid input and gives
// false.
TEST(UUOrderings, WheelNodes)
{
    EXPECT_TRUE(ZVUUIsWheelNode("wheel"));
    EXPECT_TRUE(ZVUUIsWheelNode("WHEEL_front_left"));
    EXPECT_TRUE(ZVUUIsWheelNode("Wheels"));
    EXPECT_FALSE(ZVUUIsWheelNode("whee"));
    EXPECT_FALSE(ZVUUIsWheelNode("front_wheel"));
    EXPECT_FALSE(ZVUUIsWheelNode(""));
    EXPECT_FALSE(ZVUUIsWheelNode(nullptr));
}

}  // namespace

namespace {

class UnitOrderings : public CombatFixture {};

TEST_F(UnitOrderings, TilesNearerToAUnitsPositionComeFirstAndTiesKeepTheirOrder)
{
    ZVComplexUnit* u = Make(MakeClass(500, 5), 0.3f, 0.0f, 1);
    float x = 0, y = 0;
    u->GetPosition2D(x, y);
    const int32_t tx = int32_t(x), ty = int32_t(y); // the unit stands 0.3 east of this tile's centre
    // North and south share the x offset of 0.3 and lie one tile off in y, so both are about 1.04
    // away, a tie.
    const ZVTileList tiles = {{tx - 1, ty}, {tx, ty + 1}, {tx + 1, ty}, {tx, ty - 1}, {tx, ty}};
    ZVTileList sorted = tiles;
    std::stable_sort(sorted.begin(), sorted.end(), ZVUUOrderTilesByUnitDistance(*u));
    // Own tile (0.3), east (0.7), the tied north and south in their order, west (1.3).
    EXPECT_EQ(sorted, (ZVTileList{{tx, ty}, {tx + 1, ty}, {tx, ty + 1}, {tx, ty - 1}, {tx - 1, ty}}));
    const ZVUUOrderTilesByUnitDistance order(*u);
    for (const ZVTilePoint& t : tiles) EXPECT_FALSE(order(t, t));
}

} // namespace
