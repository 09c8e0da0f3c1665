/*
 * Checks the direction, random-draw, ring and path helpers against small hand-worked cases. The
 * eight direction codes are not in compass order, so stepping, reading a code back and rotating
 * are each pinned to the same layout: 4 is +y, 1 is -x, 3 is -y and 6 is +x. The random tests run
 * two generators from one seed and compare seeds or results, so an extra, missing or reordered
 * draw shows up as a failure.
 */
#include <gtest/gtest.h>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/simulation/ZVPhysics.h"

namespace {

TEST(UUDirections, StepAndCodeAgreeForEveryNeighbour)
{
    for (int32_t code = 0; code < 8; ++code) {
        int32_t x, y;
        ZVUUStepTile(10, 20, x, y, code, 1);
        EXPECT_EQ(std::max(std::abs(x - 10), std::abs(y - 20)), 1) << code;
        EXPECT_EQ(ZVUUGetDirectionCode(10, 20, x, y), code) << code;
        // Three tiles out the heading is the same.
        ZVUUStepTile(10, 20, x, y, code, 3);
        EXPECT_EQ(ZVUUGetDirectionCode(10, 20, x, y), code) << code;
    }
    int32_t x, y;
    // A code outside 0 to 7 takes no step: the start tile comes back even with a distance of 4.
    ZVUUStepTile(-1, -1, x, y, 9, 4);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(ZVUUGetDirectionCode(5, 5, 5, 5), 4);
    // Just off the axes the nearer sector wins.
    EXPECT_EQ(ZVUUGetDirectionCode(0, 0, 1, 10), 4);
    EXPECT_EQ(ZVUUGetDirectionCode(0, 0, -10, -1), 1);
    EXPECT_EQ(ZVUUGetDirectionCode(0, 0, 1, -10), 3);
    EXPECT_EQ(ZVUUGetDirectionCode(0, 0, -1, -10), 3);
}

TEST(UUDirections, WorldPointKeepsItsOffset)
{
    float x, y;
    // World points move by whole tiles without being snapped to one, so 3.25 moved two tiles along
    // +x gives 5.25.
    ZVUUStepWorldPoint(3.25f, 7.75f, x, y, 6, 2);
    EXPECT_FLOAT_EQ(x, 5.25f);
    EXPECT_FLOAT_EQ(y, 7.75f);
    ZVUUStepWorldPoint(-0.4f, 0.4f, x, y, 0, 1);
    EXPECT_FLOAT_EQ(x, -1.4f);
    EXPECT_FLOAT_EQ(y, 1.4f);
}

TEST(UUDirections, RotationWalksTheRing)
{
    // Rising heading: 4, 0, 1, 2, 3, 7, 6, 5.
    EXPECT_EQ(ZVUURotateDirection(4, 1, true), 0);
    EXPECT_EQ(ZVUURotateDirection(3, 1, true), 7);
    EXPECT_EQ(ZVUURotateDirection(4, 1, false), 5);
    EXPECT_EQ(ZVUURotateDirection(1, 4, true), 6);  // a half turn: -x to +x
    EXPECT_EQ(ZVUURotateDirection(1, 4, false), 6);
    EXPECT_EQ(ZVUURotateDirection(2, 8, true), 2);
    // A code that is not on the ring is returned as it came.
    EXPECT_EQ(ZVUURotateDirection(11, 3, true), 11);
}

TEST(UUDirections, RandomizeAlwaysDrawsTwice)
{
    ZVPhysics physics(nullptr, nullptr, nullptr, false);
    for (int i = 0; i < 50; ++i) {
        // The reference takes the seed just before each call, so every pass measures the draws of
        // one call alone.
        URandom reference(static_cast<uint32_t>(physics.GetRandomNumberGenerator().GetSeed()));
        const int32_t d = ZVUURandomizeDirection(physics, 4, 0);
        reference.NextInSeries();
        reference.NextInSeries();
        EXPECT_EQ(physics.GetRandomNumberGenerator().GetSeed(), reference.GetSeed());
        // Spread 0 turns +y by 4 or 5 places: -y, or one of its neighbours.
        EXPECT_TRUE(d == 3 || d == 7 || d == 2) << d;
    }
}

TEST(UUDirections, RandomIntegersFromTheCallersGenerator)
{
    URandom g(1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ZVUURandomIntegerBetween(3, 3, g), 3);
    // Same draws as the simulation's own rule.
    URandom a(777);
    URandomIntegers b(777);
    for (int i = 0; i < 100; ++i) {
        const int32_t v = ZVUURandomIntegerBetween(0, 1, a);
        EXPECT_EQ(v, b.Generate(0L, 1L));
        EXPECT_LE(v, 1);
    }
    // Equal seeds at the end show that both sides also used the same number of draws.
    EXPECT_EQ(a.GetSeed(), b.GetSeed());
}

TEST(UUDirections, RandomAcceptedPointDrawsYThenX)
{
    URandom g(5);
    ZVTilePoint out(9, 9);
    const ZVTileRect rect{10, 0, 3, 5};  // top, left, right, bottom
    int asked = 0;
    EXPECT_FALSE(ZVUUFindRandomAcceptedPoint(rect, out, g, [&](const ZVTilePoint&) { return ++asked, false; }, 4));
    EXPECT_EQ(asked, 4);
    // When every try is refused, the point is reset to (0, 0) and does not keep its earlier (9,
    // 9).
    EXPECT_EQ(out, ZVTilePoint(0, 0));
    URandom h(5);
    URandom check(5);
    // With left at 0 the test accepts the first point, so exactly one y and one x are drawn.
    ASSERT_TRUE(ZVUUFindRandomAcceptedPoint(rect, out, h, [](const ZVTilePoint& p) { return p.x >= 0; }, 3));
    const int32_t y = ZVUURandomIntegerBetween(5, 10, check);
    const int32_t x = ZVUURandomIntegerBetween(0, 3, check);
    EXPECT_EQ(out, ZVTilePoint(x, y));
    URandom untouched(5);
    EXPECT_FALSE(ZVUUFindRandomAcceptedPoint(rect, out, untouched, [](const ZVTilePoint&) { return true; }, 0));
    EXPECT_EQ(untouched.GetSeed(), 5u);
}

TEST(UUDirections, RingsAroundARectangle)
{
    ZVTileList ring;
    // The rectangle covers (2, 3) and (3, 3); the left and right sides come first, then the tiles
    // below and above each column.
    ZVUUCollectTilesAroundRect(2, 3, 2, 1, ring);
    const ZVTileList expected = {{1, 3}, {4, 3}, {2, 2}, {2, 4}, {3, 2}, {3, 4}};
    EXPECT_EQ(ring, expected);
    ZVUUAppendTilesAroundRectWithCorners(true, 2, 3, 2, 1, ring, false);
    ASSERT_EQ(ring.size(), 10u);
    EXPECT_EQ(ring[6], ZVTilePoint(1, 2));
    EXPECT_EQ(ring[7], ZVTilePoint(1, 4));
    EXPECT_EQ(ring[8], ZVTilePoint(4, 2));
    EXPECT_EQ(ring[9], ZVTilePoint(4, 4));
    // Walls closing the lower-left corner's two neighbours shut it.
    const ZVUUWallPairTest walls = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return x1 == 1 && y1 == 3 && x2 == 2 && y2 == 2;
    };
    // This call replaces the list, and false makes the walls count, so corner (1, 2) drops out.
    ZVUUListTilesAroundRectWithCorners(false, 2, 3, 2, 1, ring, walls);
    const ZVTileList corners = {{1, 4}, {4, 2}, {4, 4}};
    EXPECT_EQ(ring, corners);
    ZVUUListTilesAroundRectWithCorners(true, 2, 3, 2, 1, ring, walls);
    EXPECT_EQ(ring.size(), 4u);
}

TEST(UUDirections, PathThinningAndFlagBits)
{
    // (-5, 9) fails the test and goes, which leaves (2, 1) as the bend between (1, 1) and (2, 2),
    // so it is thinned too.
    ZVTileList path = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {-5, 9}, {2, 2}};
    ZVUUThinTilePath(path, [](const ZVTilePoint& p) { return p.x >= 0; });
    // (1, 0) lies one tile down-left of (2, 1)... only A - C = (1, 1) thins.
    const ZVTileList expected = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(path, expected);
    std::vector<uint32_t> bits;
    ZVUUListFlagBits(0xFFFFFFFFu, bits);
    // The order is not numeric, 128 comes before 8, and the remaining set bits are not listed.
    const std::vector<uint32_t> order = {1, 2, 4, 128, 8, 16, 512};
    EXPECT_EQ(bits, order);
}

}  // namespace
