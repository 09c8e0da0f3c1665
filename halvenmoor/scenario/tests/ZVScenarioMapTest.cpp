// Region and town areas over the world's map analysis and the players'
// towns.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// An 8 x 8 field split by a water column at x = 4: land on the left (x 0-3)
// and on the right (x 5-7).
class MapAreaTest : public ScenarioFixture {
protected:
    MapAreaTest() : field(8)
    {
        // The water has to be in the field before the analysis runs, because the two separate
        // lands the tests rely on come from this column.
        for (long y = 0; y < 8; ++y) field.Water(4, y);
        // The continent manager is global, so results left by an earlier test are dropped before
        // the new analysis.
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(field);
    }
    ~MapAreaTest() override
    {
        // Each town was built with a pointer to its player, and the tests place towns only for
        // players 0 to 3, so these four lists are emptied before the base fixture is torn down.
        for (uint32_t p = 0; p < 4; ++p) P(p).mTowns.clear();
        gAIContinentManager.Clear();
    }
    // The manager owns the area. The returned reference stays valid when later areas are added,
    // because growing the vector moves the pointers and not the areas themselves.
    ZVSMArea& Area(uint32_t kind, int32_t x, int32_t y)
    {
        manager.mAreas.push_back(std::make_unique<ZVSMArea>());
        ZVSMArea& a = *manager.mAreas.back();
        a.mKind = kind;
        a.SetAnchor(x, y);
        return a;
    }
    ZVTown& Town(uint32_t player, int32_t id, const std::vector<U2DPoint<long>>& tiles)
    {
        P(player).mTowns.push_back(std::make_unique<ZVTown>(&P(player), id));
        ZVTown& t = *P(player).mTowns.back();
        t.SetTiles(tiles);
        return t;
    }
    // Both ranges are half-open: Square(5, 5, 2) gives x 5-6 and y 5-6, four tiles, column by
    // column.
    static std::vector<U2DPoint<long>> Square(long x0, long y0, long side)
    {
        std::vector<U2DPoint<long>> out;
        for (long x = x0; x < x0 + side; ++x)
            for (long y = y0; y < y0 + side; ++y) out.emplace_back(x, y);
        return out;
    }
    std::vector<ZVSMTile> Tiles(ZVSMArea& a)
    {
        std::vector<ZVSMTile> out;
        a.GetTiles(manager, out);
        return out;
    }
    pathtest::Field field;
};

TEST_F(MapAreaTest, ARegionAreaIsTheLandOfItsAnchor)
{
    ZVSMArea& left = Area(ZVSMArea::kRegion, 1, 1);
    struct Case {
        ZVSMTile tile;
        bool inside;
    } cases[] = {
        {{3, 7}, true}, {{0, 0}, true}, {{4, 2}, false} /* water */, {{6, 1}, false}, {{-1, 2}, false}, {{2, -3}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(left.ContainsTile(manager, c.tile), c.inside) << c.tile.x << "," << c.tile.y;
    const std::vector<ZVSMTile> tiles = Tiles(left);
    // Four columns of eight rows, x 0-3: 4 * 8 = 32.
    EXPECT_EQ(tiles.size(), 32u);
    EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](ZVSMTile t) { return t.x <= 3; }));
    ZVSMTile centre;
    left.GetCenter(manager, centre);
    // Only membership is checked, so the centre may be whichever tile of the land the analysis
    // yields.
    EXPECT_TRUE(left.ContainsTile(manager, centre)) << centre.x << "," << centre.y;

    // A union with the right-hand land covers everything but the water.
    ZVSMArea& right = Area(ZVSMArea::kRegion, 6, 6);
    left.mCombination = ZVSMArea::kUnion;
    left.SetLinkedArea(manager, manager.GetAreaIndex(&right));
    // The area has already answered queries as a plain region, so its cache is reset once the
    // combination and the link have changed.
    left.ResetCache();
    // 32 tiles on the left and 3 * 8 = 24 on the right, which is the 64 of the field less the 8 of
    // water.
    EXPECT_EQ(Tiles(left).size(), 56u);
    EXPECT_TRUE(left.ContainsTile(manager, {7, 0}));
    EXPECT_FALSE(left.ContainsTile(manager, {4, 0}));
}

TEST_F(MapAreaTest, ARegionAreaWithoutAnAnalysisHoldsNothing)
{
    // The constructor has already analysed the field, so the empty state must be restored first.
    gAIContinentManager.Clear();
    ZVSMArea& a = Area(ZVSMArea::kRegion, 1, 1);
    EXPECT_FALSE(a.ContainsTile(manager, {1, 1}));
    EXPECT_TRUE(Tiles(a).empty());
    // Starting away from the origin shows that GetCenter writes (0, 0) itself instead of leaving
    // its argument untouched.
    ZVSMTile centre{9, 9};
    a.GetCenter(manager, centre);
    EXPECT_EQ(centre, (ZVSMTile{0, 0}));
}

TEST_F(MapAreaTest, ATownAreaIsTheTerritoryOfTheTownsAtItsAnchor)
{
    Town(1, 1, Square(0, 0, 3));
    Town(2, 1, Square(5, 5, 2));
    ZVSMArea& first = Area(ZVSMArea::kTown, 1, 1);
    EXPECT_TRUE(first.ContainsTile(manager, {2, 2}));
    EXPECT_FALSE(first.ContainsTile(manager, {5, 5})) << "another town, not at the anchor";
    EXPECT_EQ(Tiles(first).size(), 9u);
    ZVSMTile centre;
    first.GetCenter(manager, centre);
    EXPECT_EQ(centre, (ZVSMTile{1, 1}));

    // Two towns at one anchor (a higher player's first): both count.
    Town(3, 1, Square(1, 1, 3));
    // The anchor (2, 2) lies in player 1's square (0-2) as well as in player 3's (1-3).
    ZVSMArea& both = Area(ZVSMArea::kTown, 2, 2);
    EXPECT_TRUE(both.ContainsTile(manager, {0, 0}));
    EXPECT_TRUE(both.ContainsTile(manager, {3, 3}));
    // 9 + 9 = 18, though only 14 tiles are distinct: the four with x and y in 1-2 are listed for
    // both towns, so callers must expect duplicates.
    EXPECT_EQ(Tiles(both).size(), 18u) << "each town's tiles, the overlap twice";
    both.GetCenter(manager, centre);
    // The middle of player 3's square; player 1's would give (1, 1).
    EXPECT_EQ(centre, (ZVSMTile{2, 2})) << "the highest player's town";

    // No town: the anchor alone; nature's towns do not count.
    Town(0, 1, Square(6, 0, 2));
    ZVSMArea& none = Area(ZVSMArea::kTown, 6, 0);
    // The two queries differ here: the list falls back to the anchor tile, while ContainsTile
    // denies that same tile.
    EXPECT_EQ(Tiles(none), (std::vector<ZVSMTile>{{6, 0}}));
    EXPECT_FALSE(none.ContainsTile(manager, {6, 0}));
    none.GetCenter(manager, centre);
    EXPECT_EQ(centre, (ZVSMTile{6, 0}));
}

} // namespace

namespace {

// The running scenario's areas reach the map analysis through the map's
// view, as in the game.
class ScenarioField : public pathtest::Field {
public:
    ScenarioField(long w, const ZVScenarioManager& m) : pathtest::Field(w), mManager(m) {}
    void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const override { mManager.CollectPlacedAreas(out); }

private:
    // A reference, so the view reports the areas as they are at the time of the call, and the
    // manager must outlive it.
    const ZVScenarioManager& mManager;
};

TEST_F(MapAreaTest, ThePlacedAreasWithARectangleBecomeTheAnalysisRectangleAreasLastFirst)
{
    struct Row {
        int32_t x, y;
        float x1, y1, x2, y2;
    };
    // Placed; not placed; a rectangle of no width; placed.
    const Row rows[] = {{1, 1, 0.6f, 1.4f, 2.4f, 3.0f},
                        {ZVSMArea::kOffMap, 2, 0.0f, 0.0f, 3.0f, 3.0f},
                        {5, 5, 5.0f, 5.0f, 5.0f, 6.0f},
                        {6, 1, 5.0f, 0.0f, 7.0f, 2.0f}};
    // The manager's own two areas (off the map, anywhere) come first and
    // have no rectangle.
    const size_t base = manager.mAreas.size();
    uint32_t serial = 11;
    for (const Row& r : rows) {
        ZVSMArea& a = Area(ZVSMArea::kRectangle, r.x, r.y);
        a.SetRectangle(r.x1, r.y1, r.x2, r.y2);
        // Serials 11 to 14 follow the order of the rows and identify them in the results below.
        a.mSerialNumber = serial++;
    }
    std::vector<ZVAIPlacedArea> placed;
    manager.CollectPlacedAreas(placed);
    // Collecting drops nothing: the off-map row is reported with its flag cleared, and the row of
    // no width still counts as placed. Both are left out only when the rectangle areas are built.
    ASSERT_EQ(placed.size(), base + 4);
    EXPECT_EQ(placed[base + 1].mID, 12u);
    EXPECT_FALSE(placed[base + 1].mPlaced);
    EXPECT_TRUE(placed[base].mPlaced && placed[base + 2].mPlaced && placed[base + 3].mPlaced);

    ScenarioField view(8, manager);
    for (long y = 0; y < 8; ++y) view.Water(4, y);
    gAIContinentManager.BuildRectangleAreas(view);
    // Two rows remain, 11 and 14, yet the size is one more, as the areas are read from index 1.
    ASSERT_EQ(gAIContinentManager.GetRectangleAreaTableSize(), 3u);
    const ZVAIRectangleArea* first = gAIContinentManager.GetRectangleArea(1);
    const ZVAIRectangleArea* second = gAIContinentManager.GetRectangleArea(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->mScenarioAreaID, 14u);
    // The arguments run y2, x1, x2, y1, so the row (5, 0)-(7, 2) reads 2, 5, 7, 0.
    EXPECT_EQ(first->mRectangle, (U2DRectangle<long>(2, 5, 7, 0)));
    EXPECT_EQ(second->mScenarioAreaID, 11u);
    // Corners go to the nearest tile: x 0.6 becomes 1 and 2.4 becomes 2, y 1.4 becomes 1. Cutting
    // off the fraction would have given x1 = 0.
    EXPECT_EQ(second->mRectangle, (U2DRectangle<long>(3, 1, 2, 1)));
}

} // namespace
