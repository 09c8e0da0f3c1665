// Rectangle areas from the scenario's placed areas: which ones count, their
// ids, serials and clipping, their land and water counts and continent
// against a brute count, the point query and the random tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"

namespace {

using P = U2DPoint<long>;
using pathtest::UnitTerrain;

// Terrain that adds a list of placed areas to a copied UnitTerrain. The list is public and starts
// empty, so a test fills it after construction and before the manager analyzes the terrain.
class PlacedTerrain : public UnitTerrain {
public:
    explicit PlacedTerrain(const UnitTerrain& t) : UnitTerrain(t) {}
    void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const override
    {
        // Appends, so entries already in the caller's vector stay in front.
        out.insert(out.end(), mAreas.begin(), mAreas.end());
    }
    std::vector<ZVAIPlacedArea> mAreas;
};

// A 12 x 12 map with two separate waters. The first string is the top row, y 11, so the large lake
// covers x 3 to 6 and y 7 to 9, and the small one x 8 to 9 and y 4 to 5.
PlacedTerrain Fixture()
{
    return PlacedTerrain(UnitTerrain::FromRows({
        "............",
        "............",
        "...~~~~.....",
        "...~~~~.....",
        "...~~~~.....",
        "............",
        "........~~..",
        "........~~..",
        "............",
        "............",
        "............",
        "............",
    }));
}

// The order is left, right, bottom, top, while the expected rectangles below list left, bottom,
// right, top. A new case has to swap the middle two numbers.
ZVAIPlacedArea Area(std::uint32_t id, float left, float right, float bottom, float top, bool placed = true)
{
    ZVAIPlacedArea a;
    a.mID = id;
    a.mPlaced = placed;
    a.mLeft = left;
    a.mRight = right;
    a.mBottom = bottom;
    a.mTop = top;
    return a;
}

TEST(ZVAIRectangleAreas, WhichAreasCountAndTheirIds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Ids run against the order of placing: areas 11, 12, 13 get ids 3, 2, 1. Equal sides in one
    // direction are enough to drop an area, as with 4 to 4 across and 4 to 6 up. Fractions end on
    // whole tiles, 3.4 to 5.6 becoming 3 to 6. A dropped area uses up no id: without 32, area 33
    // has id 1 and 31 has id 2.
    const struct Case {
        const char* name;
        std::vector<ZVAIPlacedArea> areas;
        // For each area made, in id order: the scenario id and rectangle
        // (left, bottom, right, top).
        std::vector<std::vector<long>> made;
    } cases[] = {
        {"three placed, the last gets id 1",
         {Area(11, 0, 2, 0, 2), Area(12, 3.4f, 5.6f, 1, 3), Area(13, 8, 11, 8, 11)},
         {{13, 8, 8, 11, 11}, {12, 3, 1, 6, 3}, {11, 0, 0, 2, 2}}},
        {"a single point", {Area(21, 4, 4, 4, 6)}, {}},
        {"no height", {Area(22, 4, 6, 5, 5)}, {}},
        {"not placed", {Area(23, 1, 5, 1, 5, false)}, {}},
        {"a side that is no number", {Area(24, nan, 5, 1, 5), Area(25, 1, inf, 1, 5)}, {}},
        {"a huge rectangle clips to the map", {Area(26, -1e30f, 1e30f, -5, 3)}, {{26, 0, 0, 11, 3}}},
        {"wholly off the map", {Area(27, 20, 30, 1, 5), Area(28, -9, -2, 1, 5)}, {}},
        {"the ones left keep dense ids", {Area(31, 1, 2, 1, 2), Area(32, 4, 4, 1, 2), Area(33, 5, 6, 5, 6)},
         {{33, 5, 5, 6, 6}, {31, 1, 1, 2, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PlacedTerrain t = Fixture();
        t.mAreas = k.areas;
        ZVAIContinentManager m;
        m.AnalyzeTerrainOnly(t);
        m.Analyze(t);
        // Ids start at 1, so three areas make a table of size 4. With no area the size is 0, not
        // 1.
        ASSERT_EQ(m.GetRectangleAreaTableSize(), k.made.empty() ? 0 : k.made.size() + 1);
        // Starting at 0 makes the first area's serial prove itself nonzero as well.
        std::uint32_t lastSerial = 0;
        for (std::size_t i = 0; i < k.made.size(); ++i) {
            const ZVAIRectangleArea* a = m.GetRectangleArea(static_cast<std::uint32_t>(i + 1));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetKind(), kzvAreaRectangle);
            EXPECT_EQ(a->mID, i + 1);
            EXPECT_EQ(a->mScenarioAreaID, static_cast<std::uint32_t>(k.made[i][0]));
            EXPECT_EQ(a->mRectangle.left, k.made[i][1]);
            EXPECT_EQ(a->mRectangle.bottom, k.made[i][2]);
            EXPECT_EQ(a->mRectangle.right, k.made[i][3]);
            EXPECT_EQ(a->mRectangle.top, k.made[i][4]);
            // Both edges belong to the rectangle, hence the + 1: 8 to 11 each way is 4 x 4 = 16
            // tiles.
            EXPECT_EQ(a->GetTileCount(), static_cast<std::uint32_t>((k.made[i][3] - k.made[i][1] + 1) *
                                                                    (k.made[i][4] - k.made[i][2] + 1)));
            // Strictly greater, so serials rise with the id and no two areas of a case share one.
            EXPECT_GT(a->GetSerial(), lastSerial);
            lastSerial = a->GetSerial();
            // The lookup has to return the very same object, not an equal one.
            EXPECT_EQ(m.FindArea(a->GetSerial()), a);
        }
    }
}

// Land and water tiles and the continent of most tiles, against a count
// made here; the point query answers the last area holding the point.
TEST(ZVAIRectangleAreas, CountsAndPointQuery)
{
    PlacedTerrain t = Fixture();
    // Ids: the lake's rectangle 4, then 3, 2, and the whole map 1.
    t.mAreas = {Area(4, 3, 6, 7, 9), Area(3, 7, 10, 3, 6), Area(2, 2, 6, 6, 10), Area(1, 0, 11, 0, 11)};
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    ASSERT_EQ(m.GetRectangleAreaTableSize(), 5u);
    for (std::uint32_t id = 1; id <= 4; ++id) {
        ZVAIRectangleArea* a = m.GetRectangleArea(id);
        ASSERT_NE(a, nullptr);
        std::uint32_t land = 0, water = 0;
        // Ordered by continent id, which the search for the best below relies on when counts are
        // equal.
        std::map<std::uint16_t, std::uint32_t> counts;
        for (long x = a->mRectangle.left; x <= a->mRectangle.right; ++x)
            for (long y = a->mRectangle.bottom; y <= a->mRectangle.top; ++y) {
                const ZVAIContinent* c = m.GetContinentAt(x, y);
                ASSERT_NE(c, nullptr);
                (c->GetContinentKind() == kzvContinentWater ? water : land) += 1;
                ++counts[c->GetContinentID()];
            }
        // 0 stands for no continent chosen yet, so a real continent's id must not be 0.
        std::uint16_t best = 0;
        // Ids come in rising order and only a larger count replaces the best, so the lowest id
        // keeps a tie.
        for (const auto& [cid, n] : counts)
            if (best == 0 || n > counts[best]) best = cid;
        EXPECT_EQ(a->mLandTiles, land) << id;
        EXPECT_EQ(a->mWaterTiles, water) << id;
        EXPECT_EQ(a->mContinentID, best) << id;
        // The recount is asked for after the stored fields are compared, so nothing it writes can
        // hide a wrong stored value.
        EXPECT_EQ(a->CountContinents(m), best) << id;
    }
    EXPECT_EQ(m.GetRectangleArea(4)->mLandTiles, 0u);
    EXPECT_EQ(m.GetRectangleArea(4)->mWaterTiles, 12u);
    // (4, 8) lies in areas 4, 2 and 1 and the highest id answers. (9, 4) lies in 3 and 1, (2, 10)
    // in 2 and 1, and (0, 0) in 1 alone. (12, 0) is one tile past the right edge, so no area
    // answers.
    EXPECT_EQ(m.GetRectangleAreaAt(P(4, 8)), m.GetRectangleArea(4));
    EXPECT_EQ(m.GetRectangleAreaAt(P(9, 4)), m.GetRectangleArea(3));
    EXPECT_EQ(m.GetRectangleAreaAt(P(2, 10)), m.GetRectangleArea(2));
    EXPECT_EQ(m.GetRectangleAreaAt(P(0, 0)), m.GetRectangleArea(1));
    EXPECT_EQ(m.GetRectangleAreaAt(P(12, 0)), nullptr);
}

// Equal counts: the lower continent id.
TEST(ZVAIRectangleAreas, EqualCountsPickTheLowerContinent)
{
    PlacedTerrain t(UnitTerrain::FromRows({
        "......",
        "......",
        "~~~...",
        "~~~...",
        "......",
        "......",
    }));
    // Of the columns 1 to 4, 1 and 2 are water and 3 and 4 land. Over the two rows that is 4 tiles
    // each, an exact tie.
    t.mAreas = {Area(1, 1, 4, 2, 3)};
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    const ZVAIRectangleArea* a = m.GetRectangleArea(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mLandTiles, 4u);
    EXPECT_EQ(a->mWaterTiles, 4u);
    // Compares with the smaller of the two ids as analyzed, so the test holds whichever of land
    // and water is numbered first.
    EXPECT_EQ(a->mContinentID, std::min(m.GetRegionIDAt(1, 2), m.GetRegionIDAt(4, 2)));
}

// The random tile is one of the area's, and the same seed draws the same
// tiles; an area whose draw falls off the map shuffles its tiles on the map.
TEST(ZVAIRectangleAreas, RandomTiles)
{
    PlacedTerrain t = Fixture();
    t.mAreas = {Area(1, 2, 5, 3, 7)};
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    ZVAIRectangleArea* a = m.GetRectangleArea(1);
    ASSERT_NE(a, nullptr);
    // Two generators with one seed. Each round draws once from both, so they stay in step, and an
    // extra draw from either would break the comparison.
    URandom r1(7), r2(7);
    for (int i = 0; i < 40; ++i) {
        const P p = a->GetRandomTile(r1);
        EXPECT_TRUE(a->ContainsTile(p)) << p.x << "," << p.y;
        EXPECT_EQ(p, a->GetRandomTile(r2));
    }
    // Tiles partly off the map: every draw lands on the map.
    ZVAIRectangleArea off;
    // Set by hand because no analysis made this area. Width 3 allows 0 to 2 on both axes, so of
    // the seven tiles only (1, 1), (2, 1) and (2, 2) are on the map.
    off.mMapWidth = 3;
    off.SetTiles({P(1, 1), P(2, 1), P(3, 1), P(4, 1), P(5, 1), P(2, 2), P(6, 2)});
    URandom r3(3);
    for (int i = 0; i < 40; ++i) {
        const P p = off.GetRandomTile(r3);
        EXPECT_TRUE(p.x >= 0 && p.x < 3 && p.y >= 0 && p.y < 3) << p.x << "," << p.y;
    }
    // With no tile on the map the draw still returns one of the area's tiles, so a caller can't
    // take the result as being on the map.
    ZVAIRectangleArea none;
    none.mMapWidth = 3;
    none.SetTiles({P(5, 5), P(6, 5)});
    URandom r4(3);
    const P p = none.GetRandomTile(r4);
    EXPECT_TRUE(p == P(5, 5) || p == P(6, 5));
}

} // namespace
