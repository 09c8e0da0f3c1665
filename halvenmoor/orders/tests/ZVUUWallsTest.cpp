/*
 * Plans walls between two points on terrain made of plain functions, so no map, player or unit is
 * needed. A ZVWallTerrain supplies the width, the height at a point and whether a tile can be
 * built on; ZVUUComputeWallPieces turns the two ends into an ordered list of pieces with place,
 * height, kind, heading and joins. The slope and join steps are also run on single pieces, where
 * the levels around them can be set one by one. The last test needs no terrain: it shares piece
 * indices among builders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUWalls.h"

namespace {

constexpr float kPi = 3.14159265f;

// Terrain whose wall level is given per tile (level 0 elsewhere).
ZVWallTerrain Levels(std::function<int32_t(int32_t x, int32_t y)> level, int32_t width = 64)
{
    ZVWallTerrain t;
    t.mMapWidth = width;
    // Points are rounded to the nearest tile, so x = 4.6 and x = 5.4 both read tile 5. The level
    // function is captured by value because the terrain outlives this call.
    t.mHeight = [level](float x, float y) {
        return ZVUUWallHeightOfLevel(level(int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f))));
    };
    t.mCanPlace = [](int32_t, int32_t) { return true; };
    return t;
}

ZVWallTerrain Flat() { return Levels([](int32_t, int32_t) { return 0; }); }

std::vector<int32_t> Kinds(const std::vector<ZVWallPiece>& pieces)
{
    std::vector<int32_t> kinds;
    for (const ZVWallPiece& p : pieces) kinds.push_back(p.mKind);
    return kinds;
}

std::vector<std::pair<float, float>> Places(const std::vector<ZVWallPiece>& pieces)
{
    std::vector<std::pair<float, float>> out;
    for (const ZVWallPiece& p : pieces) out.emplace_back(p.mX, p.mY);
    return out;
}

} // namespace

TEST(WallPieces, ShapesAndPlacesOfStraightDiagonalAndBentWalls)
{
    struct Case {
        const char* name;
        GE3DPoint from, to;
        std::vector<std::pair<float, float>> places;
        std::vector<int32_t> kinds;
    };
    // A bent wall goes straight first and then diagonally: 6 across and 2 up make four straight
    // steps and two diagonal ones. Halves round up, so 10.5 starts at 11 and 14.5 ends at 15. In
    // the straight case the fifth piece is of kind 0 although the wall runs on through it.
    const Case cases[] = {
        {"straight", {10, 10, 0}, {15, 10, 0}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}, {0, 1, 1, 1, 0, 0}},
        {"diagonal", {10, 10, 0}, {13, 13, 0}, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}, {0, 5, 5, 0}},
        {"bent", {10, 10, 0}, {16, 12, 0}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 11}, {16, 12}}, {0, 1, 1, 1, 0, 5, 0}},
        {"one point", {7, 9, 0}, {7, 9, 0}, {{7, 9}}, {0}},
        {"half tiles", {10.5f, 10.2f, 0}, {14.5f, 10.0f, 0}, {{11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}, {0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<ZVWallPiece> pieces;
        ZVUUComputeWallPieces(c.from, c.to, Flat(), true, true, pieces);
        EXPECT_EQ(Places(pieces), c.places) << c.name;
        EXPECT_EQ(Kinds(pieces), c.kinds) << c.name;
        for (const ZVWallPiece& p : pieces) EXPECT_NEAR(p.mZ, kzvWallLevelBase, 1e-6f) << c.name;
    }
    // Headings along the step; joins link each piece to its neighbours.
    std::vector<ZVWallPiece> bent;
    ZVUUComputeWallPieces({10, 10, 0}, {16, 12, 0}, Flat(), true, true, bent);
    // The heading is UMArcTan2(-dx, dy) of the step: (1, 0) gives the arguments (-1, 0), and (1,
    // 1) gives (-1, 1).
    EXPECT_EQ(bent[1].mHeading, UMArcTan2(-1.0f, 0.0f));
    EXPECT_EQ(bent[5].mHeading, UMArcTan2(-1.0f, 1.0f));
    // On level ground a join has the value 1, shifted to the place of its direction. An end piece
    // has one join, a piece within the wall two.
    EXPECT_EQ(bent[0].mJoins, 1u << 4);                     // +x
    EXPECT_EQ(bent[1].mJoins, (1u << 4) | (1u << 12));      // +x and -x
    EXPECT_EQ(bent[4].mJoins, (1u << 12) | (1u << 2));      // back -x, on along +x+y
    EXPECT_EQ(bent[6].mJoins, 1u << 10);                    // back -x-y
}

TEST(WallPieces, FarPointsAreHeldOnTheMapAndTheListIsCapped)
{
    std::vector<ZVWallPiece> pieces;
    ZVWallTerrain t = Flat();
    t.mMapWidth = 32;
    // Unless the ends are held on the map first, this line would be two million tiles long. They
    // land on 0 and on width - 1 = 31.
    ZVUUComputeWallPieces({-1.0e6f, 5.0f, 0}, {1.0e6f, 5.0f, 0}, t, true, true, pieces);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().mX, 0.0f);
    EXPECT_EQ(pieces.back().mX, 31.0f);
    EXPECT_LE(pieces.size(), 4u * 32u);
    // A NaN point rounds like any other and still ends.
    ZVUUComputeWallPieces({std::nanf(""), 3.0f, 0}, {20.0f, 3.0f, 0}, t, true, true, pieces);
    // Just the length is checked, at most 4 * 32 = 128 pieces; where the NaN end lands is left
    // open.
    EXPECT_LE(pieces.size(), 4u * 32u);
}

TEST(WallPieces, SlopeRulesFromTheLevelsBehindAndAhead)
{
    const float h = UMArcTan2(-1.0f, 0.0f);
    struct Case {
        int32_t behind, here, ahead;
        int32_t kind;
        float heading;
    };
    // A rise counts from one level, a fall only from two. When the slope that decides lies behind,
    // the piece takes the same kind as for one ahead and turns by half a circle: {0, 0, -2} and
    // {-2, 0, 0} are both kind 2, with headings h and h + kPi.
    const Case cases[] = {
        {0, 0, 0, 1, h},           // level
        {1, 0, 1, 0, 0.0f},        // a dip: rises on both sides, laid flat
        {0, 2, 0, 0, 0.0f},        // a ridge: falls two levels both ways, laid flat
        {0, 0, 1, 3, h},           // rises ahead
        {-2, 0, 1, 4, h},          // rises ahead after a drop behind
        {0, 0, -2, 2, h},          // falls two ahead
        {1, 0, -2, 4, h + kPi},    // falls ahead after a rise behind: turned round
        {-2, 0, 0, 2, h + kPi},    // fell two behind
        {1, 0, 0, 3, h + kPi},     // rose behind
        {0, 0, -1, 1, h},          // a one-level fall counts as level
    };
    for (const Case& c : cases) {
        // The piece stands at x = 5 and steps by (1, 0), so x = 4 is behind it and x = 6, like all
        // other tiles, has the level ahead.
        ZVWallTerrain t = Levels([&](int32_t x, int32_t) { return x == 4 ? c.behind : (x == 5 ? c.here : c.ahead); });
        ZVWallPiece p;
        p.mX = 5.0f;
        p.mY = 8.0f;
        ZVUUSetWallPieceSlope(t, p, 1, 0);
        EXPECT_EQ(p.mKind, c.kind) << c.behind << " " << c.here << " " << c.ahead;
        EXPECT_NEAR(p.mHeading, c.heading, 1e-6f) << c.behind << " " << c.here << " " << c.ahead;
    }
}

TEST(WallPieces, JoinValuesFollowTheLevelChange)
{
    struct Case {
        int32_t here, there;
        uint32_t value;
    };
    // The value is 1 for level ground or a fall of one, 2 for a rise and 3 for a fall of two or
    // more, the same thresholds as for slopes.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}, {2, 0, 3}, {5, 1, 3}};
    // Each row is dx, dy and shift, going round from +y by way of +x. Values reach 3 and need two
    // bits, so the shifts go up by two: a deep fall toward -x is 3 << 12 = 12288.
    const int32_t steps[8][3] = {{0, 1, 0}, {1, 1, 2}, {1, 0, 4}, {1, -1, 6}, {0, -1, 8}, {-1, -1, 10}, {-1, 0, 12}, {-1, 1, 14}};
    for (const Case& c : cases)
        for (const auto& s : steps) {
            ZVWallTerrain t = Levels([&](int32_t x, int32_t y) { return x == 5 && y == 5 ? c.here : c.there; });
            ZVWallPiece p;
            p.mX = p.mY = 5.0f;
            ZVUUAddWallJoin(t, p, s[0], s[1]);
            EXPECT_EQ(p.mJoins, c.value << s[2]) << c.here << " " << c.there << " " << s[0] << "," << s[1];
        }
    ZVWallPiece p;
    // Neither a step of two tiles nor no step at all names a neighbour, so the joins stay 0.
    ZVUUAddWallJoin(Flat(), p, 2, 0);
    ZVUUAddWallJoin(Flat(), p, 0, 0);
    EXPECT_EQ(p.mJoins, 0u);
}

TEST(WallPieces, LevelsAndHeights)
{
    EXPECT_EQ(ZVUUWallLevelOfHeight(kzvWallLevelBase), 0);
    EXPECT_EQ(ZVUUWallLevelOfHeight(kzvWallLevelBase + 0.15f), 1);
    EXPECT_EQ(ZVUUWallLevelOfHeight(kzvWallLevelBase - 0.15f), -1);
    // Height 0 is already below level 0, which sits at kzvWallLevelBase and not at zero.
    EXPECT_EQ(ZVUUWallLevelOfHeight(0.0f), -1);
    EXPECT_NEAR(ZVUUWallHeightOfLevel(3), 3 * kzvWallLevelStep + kzvWallLevelBase, 1e-6f);
    // Over rising ground the pieces take the level heights.
    std::vector<ZVWallPiece> pieces;
    // The level is x - 10, so piece i, at x = 10 + i, must stand at level i.
    ZVUUComputeWallPieces({10, 10, 0}, {13, 10, 0}, Levels([](int32_t x, int32_t) { return x - 10; }), true, true,
                          pieces);
    ASSERT_EQ(pieces.size(), 4u);
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_NEAR(pieces[i].mZ, ZVUUWallHeightOfLevel(int32_t(i)), 1e-6f);
}

TEST(WallPieces, BlockedTilesBreakTheChain)
{
    ZVWallTerrain t = Flat();
    t.mCanPlace = [](int32_t x, int32_t) { return x != 12; };
    std::vector<ZVWallPiece> pieces;
    ZVUUComputeWallPieces({10, 10, 0}, {14, 10, 0}, t, true, true, pieces);
    // The blocked tile keeps its piece in the list; what changes is the joins and kinds beside it.
    ASSERT_EQ(pieces.size(), 5u);
    // The pieces beside the blocked tile end there (no join toward it).
    EXPECT_EQ(pieces[1].mJoins, 1u << 12);
    EXPECT_EQ(pieces[1].mKind, 0);
    EXPECT_EQ(pieces[3].mJoins, 1u << 4);
    // Without the filter every tile joins.
    ZVUUComputeWallPieces({10, 10, 0}, {14, 10, 0}, t, true, false, pieces);
    // With the last flag false mCanPlace has no say, and the piece at x = 11 joins both ways
    // again.
    EXPECT_EQ(pieces[1].mJoins, (1u << 4) | (1u << 12));
}

TEST(WallBuilders, EveryPieceGetsABuilderAndTheEndsStartAtTheEnds)
{
    // The last builder works inward from the far end. With 3 builders and 5 pieces the middle one
    // starts at 2 and shares piece 1 with the first. More builders than pieces double up, no
    // builders give no lists, and no pieces give each builder an empty one.
    const struct {
        uint32_t builders, pieces;
        std::vector<std::vector<uint32_t>> lists;
    } cases[] = {
        {1, 3, {{0, 1, 2}}},
        {2, 4, {{0, 1}, {3, 2}}},
        {3, 5, {{0, 1}, {2, 1}, {4, 3}}},
        {2, 1, {{0}, {0}}},
        {0, 4, {}},
        {3, 0, {{}, {}, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVUUShareWallPieces(c.builders, c.pieces), c.lists) << c.builders << " " << c.pieces;
    for (uint32_t n = 1; n <= 7; ++n)
        for (uint32_t m = 1; m <= 12; ++m) {
            const auto lists = ZVUUShareWallPieces(n, m);
            std::vector<bool> covered(m, false);
            for (const auto& list : lists) {
                // Sorting a copy puts equal indices side by side for adjacent_find and leaves the
                // list's own order for the checks on its first piece.
                std::vector<uint32_t> sorted = list;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << n << " " << m;
                for (uint32_t i : list) covered[i] = true;
            }
            EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << n << " " << m;
            EXPECT_EQ(lists.front().front(), 0u);
            // A single builder's list is both first and last and starts at 0, so the far end is
            // asked for only from two builders on.
            if (n > 1) {
                EXPECT_EQ(lists.back().front(), m - 1);
            }
        }
}
