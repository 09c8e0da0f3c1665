/*
 * Checks the tile collectors for rings, lines, discs, squares and fans, and the small helpers for
 * points, rectangles and lists. Small inputs are compared with tiles written out by hand, while
 * the line collectors also run over 3000 pseudo-random lines per test and are held to rules on
 * ends, steps and reversal, with Exact giving the true line. Several checks pass a list that is
 * still filled to the next call, so whether a collector replaces its list decides the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

namespace {

using P = ZVTilePoint;

TEST(TileCollectors, RingsListTheirSidesInOrder)
{
    // Starts with a foreign tile, so the first check also shows that the ring replaces what the
    // list held.
    ZVTileList list = {P(9, 9)};
    ZVUUCollectTileRing(5, 5, 0, list);
    EXPECT_EQ(list, (ZVTileList{P(5, 5), P(5, 5)}));
    ZVUUCollectTileRing(5, 5, 1, list);
    EXPECT_EQ(list, (ZVTileList{P(4, 6), P(5, 6), P(6, 6), P(4, 5), P(6, 5), P(4, 4), P(5, 4), P(6, 4)}));
    // Starts at 1 because radius 0 lists the centre twice and so breaks the 8 * r rule. For r = 2
    // there are 16 tiles whose larger offset is 2.
    for (int32_t r = 1; r < 6; ++r) {
        ZVUUCollectTileRing(0, 0, r, list);
        EXPECT_EQ(list.size(), size_t(8 * r));
        for (const P& t : list) EXPECT_EQ(std::max(std::abs(t.x), std::abs(t.y)), r);
    }
}

// The exact minor coordinate of the line at a major coordinate.
double Exact(int32_t m0, int32_t n0, int32_t m1, int32_t n1, int32_t m)
{
    // Equal major ends would divide by zero, so n0 is returned. From (0, 0) to (5, 2) the value at
    // 1 is 0.4.
    return m1 == m0 ? n0 : n0 + double(n1 - n0) * double(m - m0) / double(m1 - m0);
}

TEST(TileCollectors, ThinLinesMatchTheMidpointLineButAtTies)
{
    srand(7);
    ZVTileList list, back;
    for (int i = 0; i < 3000; ++i) {
        const int32_t x0 = rand() % 41 - 20, y0 = rand() % 41 - 20, x1 = rand() % 41 - 20, y1 = rand() % 41 - 20;
        ZVUUCollectTilesOnLine(x0, y0, x1, y1, list, true, true);
        // Equal spans count as x-major, so an exact diagonal is walked along x.
        const bool majorX = !(std::abs(y1 - y0) > std::abs(x1 - x0));
        const int32_t dm = majorX ? std::abs(x1 - x0) : std::abs(y1 - y0);
        ASSERT_EQ(list.size(), size_t(dm + 1)) << x0 << "," << y0 << " " << x1 << "," << y1;
        if (dm > 0) {
            EXPECT_EQ(list.front(), P(x0, y0));
            EXPECT_EQ(list.back(), P(x1, y1));
        }
        const int32_t m0 = majorX ? x0 : y0, n0 = majorX ? y0 : x0, m1 = majorX ? x1 : y1, n1 = majorX ? y1 : x1;
        const int32_t step = m1 >= m0 ? 1 : -1;
        for (size_t k = 0; k < list.size() && dm > 0; ++k) {
            const int32_t m = majorX ? list[k].x : list[k].y, n = majorX ? list[k].y : list[k].x;
            EXPECT_EQ(m, m0 + step * int32_t(k));
            // Within half a tile of the true line: either side at a tie.
            EXPECT_LE(std::abs(double(n) - Exact(m0, n0, m1, n1, m)), 0.5 + 1e-9)
                << x0 << "," << y0 << " " << x1 << "," << y1 << " at " << m;
        }
        // The line drawn backwards must hold the same tiles, so a tie may not depend on direction:
        // from (0, 0) to (2, 1) the line passes x = 1 at 0.5, and both ways must pick the same y.
        ZVUUCollectTilesOnLine(x1, y1, x0, y0, back, true, true);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, list) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST(TileCollectors, EdgeConnectedLinesStepAcrossEdgesOnly)
{
    srand(11);
    ZVTileList list, back;
    for (int i = 0; i < 3000; ++i) {
        const int32_t x0 = rand() % 31 - 15, y0 = rand() % 31 - 15, x1 = rand() % 31 - 15, y1 = rand() % 31 - 15;
        ZVUUCollectTilesOnLine(x0, y0, x1, y1, list, true, false);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), P(x0, y0));
        EXPECT_EQ(list.back(), P(x1, y1));
        // A diagonal step would sum to 2. A sum of 0 is let through, as a line without length
        // lists its tile twice.
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_LE(std::abs(list[k].x - list[k - 1].x) + std::abs(list[k].y - list[k - 1].y), 1)
                << x0 << "," << y0 << " " << x1 << "," << y1 << " at " << k;
        ZVUUCollectTilesOnLine(x1, y1, x0, y0, back, true, false);
        std::reverse(back.begin(), back.end());
        // Only the lengths are compared: a diagonal can turn at either of two corner tiles.
        EXPECT_EQ(back.size(), list.size()) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST(TileCollectors, LineEdgeCases)
{
    ZVTileList list;
    ZVUUCollectTilesOnLine(3, 3, 3, 3, list, true, true);
    EXPECT_EQ(list, (ZVTileList{P(3, 3), P(3, 3)}));
    // The list still holds two tiles here, so this also shows that it is emptied.
    ZVUUCollectTilesOnLine(3, 3, 3, 3, list, false, true);
    EXPECT_TRUE(list.empty());
    ZVUUCollectTilesOnLine(4, 7, 3, 6, list, true, false);
    EXPECT_EQ(list, (ZVTileList{P(4, 7), P(4, 6), P(3, 6)}));
    ZVUUCollectTilesOnLine(0, 0, 5, 2, list, true, true);
    ZVTileList back;
    ZVUUCollectTilesOnLine(5, 2, 0, 0, back, true, true);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(list, back);
}

TEST(TileCollectors, DiscsSquaresAndSmallHelpers)
{
    ZVTileList list;
    ZVUUCollectTilesInRadius(4.0f, 4.0f, 1.0f, list);
    EXPECT_EQ(list, (ZVTileList{P(4, 4)}));
    list.clear();
    // The rim is outside: at radius 1 the neighbours at distance 1 drop out, while 1.5 takes in
    // the diagonals at about 1.41.
    ZVUUCollectTilesInRadius(4.0f, 4.0f, 1.5f, list);
    EXPECT_EQ(list.size(), 9u);
    list.clear();
    ZVUUCollectTilesInRadius(4.0f, 4.0f, std::nanf(""), list);
    EXPECT_EQ(list.size(), 1u);
    list.clear();
    ZVUUCollectTilesInSquare(0, 0, 0, false, list);
    EXPECT_TRUE(list.empty());
    // With the flag the square runs from -2 to 2, 5 x 5 tiles; without it the far row and column
    // go, leaving 4 x 4.
    ZVUUCollectTilesInSquare(0, 0, 2, true, list);
    EXPECT_EQ(list.size(), 25u);
    list.clear();
    ZVUUCollectTilesInSquare(0, 0, 2, false, list);
    EXPECT_EQ(list.size(), 16u);
    EXPECT_EQ(list.front(), P(-2, -2));
    ZVUUCollectSquareTiles(2, 5, 5, true, list);
    EXPECT_EQ(list, (ZVTileList{P(5, 5), P(5, 6), P(6, 5), P(6, 6)}));
    // Codes outside 1 to 8 leave the point as it is.
    for (int32_t code : {0, 9, -1}) EXPECT_EQ(ZVUUOffsetByKeypadDirection(P(1, 1), code), P(1, 1));
    EXPECT_EQ(ZVUUOffsetByKeypadDirection(P(1, 1), 1), P(-1, 3));
    EXPECT_EQ(ZVUUOffsetByKeypadDirection(P(1, 1), 8), P(3, -1));
    ZVTileRect rect{10, 0, 3, 0};
    // The outer pair 10 and 0 moves in by 4 to 6 and 4. The inner pair 0 and 3 would cross, so it
    // stops around its middle at 1 and 2.
    ZVUUDeflateRect(rect, 4);
    EXPECT_EQ(rect, (ZVTileRect{6, 1, 2, 4}));
    // Rounds to the nearest tile, with the half going up: 2.5 gives 3.
    EXPECT_EQ(ZVUUTileOfPoint(2.5f, -0.6f), P(3, -1));
    // Only neighbouring repeats go; the last (1, 1) stays because (2, 1) stands between.
    list = {P(1, 1), P(1, 1), P(2, 1), P(1, 1)};
    ZVUURemoveRepeatedTiles(list);
    EXPECT_EQ(list, (ZVTileList{P(1, 1), P(2, 1), P(1, 1)}));
    list = {P(-1, 0), P(0, 0), P(9, 9), P(5, 5)};
    ZVUURemoveEdgeTiles(list, [](const P& t) { return t.x <= 0 || t.x >= 9; });
    EXPECT_EQ(list, (ZVTileList{P(5, 5)}));
}

TEST(TileCollectors, FansAreSortedAndHoldEachTileOnce)
{
    ZVTileList list;
    ZVUUCollectTilesInFan(10.0f, 10.0f, 5.0f, 0.0f, 1.5707964f, 8, list);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }));
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), P(15, 10)), list.end());
    // Arc tiles that share a row or column with the one before get no line:
    // the last one, (10, 15), shares its row with (11, 15) and (12, 15).
    EXPECT_EQ(std::find(list.begin(), list.end(), P(10, 15)), list.end());
    const size_t n = list.size();
    // A negative count must leave the filled list at its size.
    ZVUUCollectTilesInFan(10.0f, 10.0f, 5.0f, 0.0f, 1.0f, -1, list);
    EXPECT_EQ(list.size(), n);
}

} // namespace
