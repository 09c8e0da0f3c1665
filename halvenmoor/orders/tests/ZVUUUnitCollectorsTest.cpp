// The unit collectors over the map's tile lists: areas, squares, discs at the
// map's edge, class tests on tiles, wall lines and a player's units.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

// Fixture that remembers which tile each filler unit was put on, so a collected list can be
// compared as a set of tiles, whatever its order.
class UnitCollectors : public CombatFixture {
protected:
    // One small unit on every map tile of the block [x0, x1] x [y0, y1],
    // keyed by its tile.
    void FillBlock(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        // The class is made once and reused, since a test may fill several blocks.
        if (mFill == nullptr) mFill = MakeClass(50, 5);
        ZVUnitClass* c = mFill;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                // Tiles missing from the map are skipped, so a block may reach over the map's
                // edge.
                if (!OnMap(x, y)) continue;
                // Make takes offsets from kOrigin, so the origin is taken off the map coordinates.
                ZVComplexUnit* u = Make(c, float(x) - kOrigin, float(y) - kOrigin, 0);
                mAt[u] = {x, y};
            }
    }
    // The set hides order and repeats. A unit that FillBlock did not place, or one whose entry was
    // cleared, makes at() throw, so stray units fail the test.
    std::set<std::pair<int32_t, int32_t>> TilesOf(const ZVUnitList& units)
    {
        std::set<std::pair<int32_t, int32_t>> tiles;
        for (ZVComplexUnit* u : units) tiles.insert(mAt.at(u));
        return tiles;
    }
    // Both ends are included: Block(19, 21, 19, 21) holds nine tiles.
    static std::set<std::pair<int32_t, int32_t>> Block(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        std::set<std::pair<int32_t, int32_t>> tiles;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) tiles.insert({x, y});
        return tiles;
    }
    bool OnMap(int32_t x, int32_t y) const
    {
        // The sign is tested first because a negative number cast to unsigned long would become a
        // huge index.
        return x >= 0 && y >= 0 && mMap->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
    }
    std::map<ZVComplexUnit*, std::pair<int32_t, int32_t>> mAt;
    ZVUnitClass* mFill = nullptr;
};

TEST_F(UnitCollectors, AWideUnitIsListedOnceAndTheListIsOrderedById)
{
    ZVUnitClass* rock = MakeClass(60, 0);
    rock->mTileSize = 2;
    ZVComplexUnit* wide = Make(rock, 1.0f, 1.0f, 0);
    ZVUnitClass* small = MakeClass(61, 5);
    ZVComplexUnit* a = Make(small, 0.0f, 0.0f, 1);
    ZVComplexUnit* b = Make(small, 2.0f, 2.0f, 1);
    ZVUnitList units;
    // The bounds go high y, low x, high x, low y. Rounded to tiles, -0.4 to 2.4 around the origin
    // covers offsets 0 to 2 both ways, which takes in the whole 2 x 2 rock and both small units.
    EXPECT_EQ(ZVUUCollectUnitsInArea(kOrigin + 2.4f, kOrigin - 0.4f, kOrigin + 2.4f, kOrigin - 0.4f, units), 3u);
    EXPECT_EQ(std::count(units.begin(), units.end(), wide), 1);
    EXPECT_TRUE(std::is_sorted(units.begin(), units.end(),
                               [](const ZVComplexUnit* x, const ZVComplexUnit* y) { return x->GetID() < y->GetID(); }));
    EXPECT_NE(std::find(units.begin(), units.end(), a), units.end());
    EXPECT_NE(std::find(units.begin(), units.end(), b), units.end());
    // Without a wide unit the list keeps the order of collection (last tile
    // first).
    ZVComplexUnit* c = Make(small, 0.0f, -1.0f, 1);
    units.clear();
    // One column of two tiles: a at the origin comes before c one tile lower in y.
    EXPECT_EQ(ZVUUCollectUnitsInArea(kOrigin, kOrigin, kOrigin, kOrigin - 1.0f, units), 2u);
    EXPECT_EQ(units, (ZVUnitList{a, c}));
}

TEST_F(UnitCollectors, SquaresIncludeTheirFarEdgeOnlyAroundATileCentre)
{
    // Reaches at least two tiles beyond the largest expected square, so a collector that takes too
    // much is noticed.
    FillBlock(17, 23, 17, 23);
    struct Case {
        float x, y, r;
        std::set<std::pair<int32_t, int32_t>> tiles;
    };
    // At 20.2 the centre still counts as a tile centre and the far edge at 21 is included. At 20.3
    // it does not, and y loses its far edge too although 20.0 is exact. Radius 0 gives just the
    // centre's tile.
    const Case cases[] = {
        {20.2f, 20.2f, 1.0f, Block(19, 21, 19, 21)},
        {20.3f, 20.0f, 1.0f, Block(19, 20, 19, 20)},
        {20.0f, 20.0f, 0.0f, Block(20, 20, 20, 20)},
    };
    for (const Case& c : cases) {
        ZVUnitList units;
        ZVUUCollectUnitsInSquareByTiles(c.x, c.y, c.r, units);
        EXPECT_EQ(TilesOf(units), c.tiles) << c.x << ", " << c.y;
    }
}

TEST_F(UnitCollectors, DiscsAndAreasAtTheMapsEdgeReadOnlyTilesOnTheMap)
{
    // The outermost tiles of the middle row and column, whatever the map's
    // shape: discs around them reach past the map.
    const int32_t side = int32_t(mMap->GetWidth()), mid = side / 2;
    // Filled in turn with the first tile from the low end of the middle row, the first from its
    // high end, and the lowest one of the middle column. The size tests end each loop at its first
    // hit.
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t i = 0; i < side && edges.empty(); ++i)
        if (OnMap(i, mid)) edges.push_back({i, mid});
    for (int32_t i = side; i-- > 0 && edges.size() < 2;)
        if (OnMap(i, mid)) edges.push_back({i, mid});
    for (int32_t i = 0; i < side && edges.size() < 3; ++i)
        if (OnMap(mid, i)) edges.push_back({mid, i});
    ASSERT_EQ(edges.size(), 3u);
    for (const auto& [cx, cy] : edges) {
        SCOPED_TRACE(std::to_string(cx) + ", " + std::to_string(cy));
        // Drops the tiles of the edge before, so the expected set is built from this block alone.
        mAt.clear();
        // Twelve tiles each way exceeds the radius of 10, so units just outside the disc exist and
        // must be left out.
        const int32_t x0 = std::max(cx - 12, 0), x1 = std::min(cx + 12, side - 1);
        const int32_t y0 = std::max(cy - 12, 0), y1 = std::min(cy + 12, side - 1);
        FillBlock(x0, x1, y0, y1);
        std::set<std::pair<int32_t, int32_t>> expected;
        // The rim counts here: offset (6, 8) gives 36 + 64 = 100 and is in, while (7, 8) gives 113
        // and is out.
        for (const auto& [unit, tile] : mAt)
            if ((tile.first - cx) * (tile.first - cx) + (tile.second - cy) * (tile.second - cy) <= 100) expected.insert(tile);
        // The null entry must be gone after the call: TilesOf would throw on it.
        ZVUnitList units{nullptr};
        const uint32_t count = ZVUUCollectUnitsInRadiusByTiles(float(cx), float(cy), 10.0f, units);
        EXPECT_EQ(count, uint32_t(units.size()));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(TilesOf(units), expected);
        // An area reaching far past the grid reads only its tiles.
        units.clear();
        ZVUUCollectUnitsInArea(float(y1) + 40.0f, float(x0) - 40.0f, float(x1) + 40.0f, float(y0) - 40.0f, units);
        // At least, not exactly, because units of earlier blocks can lie in this wide area too.
        EXPECT_GE(units.size(), mAt.size());
    }
    ZVUnitList none;
    EXPECT_EQ(ZVUUCollectUnitsInArea(-50.0f, -90.0f, -60.0f, -120.0f, none), 0u);
}

TEST_F(UnitCollectors, ClassTestsOnATileCountTheDeadOnlyWhereTheyRot)
{
    struct Case {
        int32_t hitPoints;
        int32_t rotting;
        bool found;
    };
    // A living unit is found, a dead one without rotting time is not, and a dead one of a class
    // that rots for 3000 ms is found again.
    const Case cases[] = {{10, 0, true}, {0, 0, false}, {0, 3000, true}};
    int32_t id = 70;
    for (const Case& c : cases) {
        ZVUnitClass* k = MakeClass(id++, 5);
        k->mRottingDurationMs = c.rotting;
        // The id has already been raised, so the units stand at offsets 1, 2 and 3, each alone on
        // its tile with a class of its own.
        ZVComplexUnit* u = Make(k, float(id - 70), 5.0f, 0);
        u->mHitPoints = c.hitPoints;
        const ZVTilePoint tile(u->GetTileX(), u->GetTileY());
        EXPECT_EQ(ZVUUFindUnitOfClassOnTile(tile, k->mId) == u, c.found) << c.hitPoints << " " << c.rotting;
        EXPECT_EQ(ZVUUFindPlayerUnitOfClassOnTile(tile, u->GetOwner(), k->mId) == u, c.found);
        EXPECT_EQ(ZVUUFindPlayerUnitOfClassOnTile(tile, mPlayers[1].get(), k->mId), nullptr);
    }
}

TEST_F(UnitCollectors, AWallLineWalksOnFromTheSecondTileUntilAGap)
{
    ZVUnitClass* wall = MakeClass(80, 5);
    std::vector<ZVComplexUnit*> line;
    for (int i = 0; i < 5; ++i) line.push_back(Make(wall, float(i), 0.0f, 0));
    Make(wall, 6.0f, 0.0f, 0); // beyond the gap
    const ZVTilePoint a(line[0]->GetTileX(), line[0]->GetTileY()), b(line[1]->GetTileX(), line[1]->GetTileY());
    ZVUnitList units;
    // The step from a to b is (1, 0) and the walk begins one step past b. It takes offsets 2, 3
    // and 4 and stops at the empty 5, so the wall at 6 is not reached. The farthest comes first,
    // and a and b themselves are left out.
    ZVUUCollectWallLine(a, b, line[0]->GetOwner(), 80, units);
    EXPECT_EQ(units, (ZVUnitList{line[4], line[3], line[2]}));
    // The same tile twice steps nowhere and finds nothing.
    units.clear();
    ZVUUCollectWallLine(a, a, line[0]->GetOwner(), 80, units);
    EXPECT_TRUE(units.empty());
}

TEST_F(UnitCollectors, APlayersUnitsOfAClassStopAtTheFirstWhenAsked)
{
    ZVUnitClass* k = MakeClass(90, 5);
    RTSPlayer& owner = *mPlayers[0];
    for (int i = 0; i < 3; ++i) owner.AddUnit(*Make(k, float(i), 8.0f, 0), false);
    ZVComplexUnit* pending = Make(k, 5.0f, 8.0f, 0);
    pending->Reference();
    owner.AppendPendingUnit(*pending);
    ZVUnitList units;
    // The first flag adds the pending units, the second stops at the first match: 1 when stopping,
    // 4 with the pending unit, which comes last, and 3 without it.
    EXPECT_EQ(ZVUUFindPlayerUnitsOfClass(90, owner, units, true, true), 1u);
    units.clear();
    EXPECT_EQ(ZVUUFindPlayerUnitsOfClass(90, owner, units, true, false), 4u);
    EXPECT_EQ(units.back(), pending);
    units.clear();
    EXPECT_EQ(ZVUUFindPlayerUnitsOfClass(90, owner, units, false, false), 3u);
    // The list is not cleared before this call, yet the result is 0: the return value counts this
    // call's matches.
    EXPECT_EQ(ZVUUFindPlayerUnitsOfClass(91, owner, units, true, false), 0u);
    owner.ReleasePendingUnits();
    // The loop reads a unit's next link after queueing it, so the removal itself has to wait until
    // the walk is over.
    for (RTSUnit* u = owner.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) owner.QueueUnitRemoval(*u, false);
    owner.RemoveQueuedUnits();
}

TEST_F(UnitCollectors, FreeTilesAroundAUnitSkipTilesHeldByOthersButNotByCitizens)
{
    ZVUnitClass* k = MakeClass(100, 5);
    ZVUnitClass* citizen = MakeClass(101, 6);
    ZVComplexUnit* centre = Make(k, 0.0f, 0.0f, 0);
    Make(k, 1.0f, 0.0f, 1);
    Make(citizen, -1.0f, 0.0f, 1);
    ZVTileList tiles;
    ZVUUCollectFreeTilesAroundUnit(*centre, tiles);
    // Eight neighbours less the one held by the class 100 unit leave seven; the tile under the
    // citizen stays in.
    EXPECT_EQ(tiles.size(), 7u);
    const ZVTilePoint blocked(centre->GetTileX() + 1, centre->GetTileY());
    EXPECT_EQ(std::find(tiles.begin(), tiles.end(), blocked), tiles.end());
    const ZVTilePoint open(centre->GetTileX() - 1, centre->GetTileY());
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), open), tiles.end());
}

} // namespace
