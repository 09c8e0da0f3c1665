// The unit grid and the collectors that read it: footprints entering cells,
// grid scans against a walk over every unit as oracle (inside, across and
// off the map's edges), squares, wide units, and the target-candidate scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <set>

#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/ZVTile.h"

namespace {

// The fixture's map with a tile at every place of the grid's 32 x 32 tiles,
// corners and edges too: a game map holds tiles only in its playable diamond,
// and a unit made where there is none stands off the map.
class SquareMap : public ZVMap {
public:
    SquareMap() : ZVMap(32, 32, 2, 0)
    {
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                if (GetTileAt(x, y) == nullptr) {
                    mExtraTiles.emplace_back();
                    TileSlot(x, y) = &mExtraTiles.back();
                    mExtraSlots.emplace_back(x, y);
                }
    }
    ~SquareMap() override
    {
        for (auto [x, y] : mExtraSlots) TileSlot(x, y) = nullptr;
    }

private:
    std::deque<ZVTile> mExtraTiles;
    std::vector<std::pair<uint32_t, uint32_t>> mExtraSlots;
};

class UnitGrid : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mMap = std::make_unique<SquareMap>();
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitGrid().Reset(32, 32, 8);
    }
    void TearDown() override
    {
        ZVGetUnitGrid().Reset(0, 0, 1);
        CombatFixture::TearDown();
    }
    // A unit at a tile of the map (x, y in tiles), entered into the grid.
    ZVComplexUnit* At(ZVUnitClass* c, int32_t x, int32_t y, uint32_t player = 0)
    {
        ZVComplexUnit* u = Make(c, float(x) - kOrigin, float(y) - kOrigin, player);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
    void FillMap(uint32_t every = 1)
    {
        ZVUnitClass* c = MakeClass(50, 5);
        uint32_t n = 0;
        for (int32_t x = 0; x < 32; ++x)
            for (int32_t y = 0; y < 32; ++y)
                if (n++ % every == 0) At(c, x, y);
    }
    // Brute force over every unit made: those whose tile lies in the
    // rectangle, and those whose position lies within the radius.
    std::set<uint32_t> InRect(const ZVUUTileRect& r) const
    {
        std::set<uint32_t> ids;
        for (const ZVComplexUnit* u : mUnits)
            if (u->GetTileX() >= r.left && u->GetTileX() <= r.right && u->GetTileY() >= r.bottom &&
                u->GetTileY() <= r.top)
                ids.insert(u->GetID());
        return ids;
    }
    std::set<uint32_t> InRadius(float x, float y, float radius) const
    {
        std::set<uint32_t> ids;
        for (const ZVComplexUnit* u : mUnits) {
            const float dx = u->GetPosition3D().GetX() - x, dy = u->GetPosition3D().GetY() - y;
            if (dx * dx + dy * dy <= radius * radius) ids.insert(u->GetID());
        }
        return ids;
    }
    static std::set<uint32_t> Ids(const ZVUnitList& units)
    {
        std::set<uint32_t> ids;
        for (const ZVComplexUnit* u : units) ids.insert(u->GetID());
        return ids;
    }
};

TEST_F(UnitGrid, FootprintsEnterEveryCellTheyMeetOnce)
{
    ZVUnitGrid& grid = ZVGetUnitGrid();
    EXPECT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.GetColumns(), 4);
    ZVUnitClass* big = MakeClass(60, 0);
    big->mTileSize = 3;
    ZVComplexUnit* across = At(big, 6, 6);  // tiles 6..8: cells 0 and 1 both ways
    ZVComplexUnit* inside = At(big, 1, 1);  // tiles 1..3: cell (0, 0) only
    auto count = [&](int32_t row, int32_t column, const ZVComplexUnit* u) {
        const ZVUnitList* cell = grid.GetCell(row, column);
        return cell != nullptr ? std::count(cell->begin(), cell->end(), u) : -1;
    };
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column) EXPECT_EQ(count(row, column, across), 1);
    EXPECT_EQ(count(0, 2, across), 0);
    EXPECT_EQ(count(0, 0, inside), 1);
    EXPECT_EQ(count(1, 0, inside), 0);
    grid.AddUnit(*inside); // entering twice keeps one entry
    EXPECT_EQ(count(0, 0, inside), 1);
    // Cells that do not exist.
    for (auto [row, column] : {std::pair{4, 0}, {0, 4}, {-1, 0}, {0, -1}}) EXPECT_EQ(grid.GetCell(row, column), nullptr);
    grid.RemoveUnit(*across);
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column) EXPECT_EQ(count(row, column, across), 0);
    EXPECT_EQ(count(0, 0, inside), 1);
    // The visit hands out the cells of the rectangle that exist, rows outer.
    std::vector<std::pair<int32_t, int32_t>> visited;
    ZVUUVisitUnitGridCells({9, -20, 9, -3}, [&](int32_t row, int32_t column, const ZVUnitList&) {
        visited.emplace_back(row, column);
    });
    EXPECT_EQ(visited, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(UnitGrid, GridScansFindTheUnitsWhoseTilesLieInTheRectangle)
{
    FillMap(3);
    struct Case {
        const char* what;
        ZVUUTileRect rect;
    };
    const Case cases[] = {
        {"inside one cell", {5, 1, 6, 2}},
        {"across cells", {20, 3, 17, 9}},
        {"one tile", {12, 12, 12, 12}},
        {"over the low edges", {4, -7, 3, -9}},
        {"over the high edges", {40, 28, 45, 29}},
        {"the whole map and more", {100, -100, 100, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVUnitList byGrid;
        ZVUUCollectUnitsInRectByGrid(c.rect, byGrid, true);
        EXPECT_EQ(Ids(byGrid), InRect(c.rect));
        EXPECT_EQ(byGrid.size(), Ids(byGrid).size());
    }
    // A rectangle off the grid leaves the list as it was.
    ZVUnitList kept{mUnits.front()};
    for (ZVUUTileRect off : {ZVUUTileRect{-1, -9, -1, -9}, ZVUUTileRect{50, 40, 50, 40}, ZVUUTileRect{10, 20, 10, 20}})
        EXPECT_EQ(ZVUUCollectUnitsInRectByGrid(off, kept, true), 1u);
    EXPECT_EQ(kept, ZVUnitList{mUnits.front()});
}

TEST_F(UnitGrid, RadiusQueriesFindTheUnitsWithinTheRadiusAlsoAtTheEdges)
{
    FillMap();
    const float centres[][2] = {{0.0f, 0.0f}, {31.0f, 31.0f}, {-0.5f, 15.2f}, {15.5f, 15.5f}, {31.4f, 0.3f},
                                {40.0f, 40.0f}, {-6.0f, -6.0f}, {7.9f, 8.1f}};
    const float radii[] = {0.0f, 0.5f, 1.0f, 2.7f, 8.0f, 45.0f};
    for (const auto& centre : centres)
        for (float r : radii) {
            ZVUnitList byGrid;
            ZVUUCollectUnitsInRadius(centre[0], centre[1], r, byGrid);
            EXPECT_EQ(Ids(byGrid), InRadius(centre[0], centre[1], r)) << centre[0] << ", " << centre[1] << " r " << r;
        }
    // Nonsense gives nothing and clears the list.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto [x, y, r] : {std::tuple{nan, 1.0f, 1.0f}, {1.0f, 1.0f, inf}, {1.0f, 1.0f, -1.0f}, {3e9f, 1.0f, 1.0f}}) {
        ZVUnitList units{mUnits.front()};
        EXPECT_EQ(ZVUUCollectUnitsInRadius(x, y, r, units), 0u);
        EXPECT_TRUE(units.empty());
    }
}

TEST_F(UnitGrid, SquaresThroughTheGridHaveTheirFarEdgeOnlyAroundATileCentre)
{
    FillMap();
    struct Case {
        float x, y, r;
        ZVUUTileRect tiles;
    };
    const Case cases[] = {{10.2f, 10.2f, 1.0f, {11, 9, 11, 9}}, {10.3f, 10.0f, 1.0f, {10, 9, 10, 9}},
                          {0.0f, 0.0f, 2.0f, {2, -2, 2, -2}},    {31.0f, 30.8f, 3.0f, {33, 28, 34, 28}},
                          {16.0f, 16.0f, 0.0f, {16, 16, 16, 16}}};
    for (const Case& c : cases) {
        ZVUnitList byGrid;
        ZVUUCollectUnitsInSquare(c.x, c.y, c.r, byGrid);
        EXPECT_EQ(Ids(byGrid), InRect(c.tiles)) << c.x << ", " << c.y << " r " << c.r;
    }
    ZVUnitList units;
    EXPECT_EQ(ZVUUCollectUnitsInSquare(10.2f, 10.2f, 1.0f, units), 9u);  // tiles 9..11 both ways
    EXPECT_EQ(ZVUUCollectUnitsInSquare(10.3f, 10.0f, 1.0f, units), 4u);  // tiles 9..10 both ways
    EXPECT_EQ(ZVUUCollectUnitsInSquare(10.0f, 10.0f, -1.0f, units), 0u);
}

TEST_F(UnitGrid, AWideUnitAcrossCellsIsListedOnceOnlyWhenAsked)
{
    ZVUnitClass* big = MakeClass(60, 0);
    big->mTileSize = 2;
    ZVComplexUnit* wide = At(big, 7, 7); // tiles 7..8: four cells
    ZVComplexUnit* small = At(MakeClass(61, 5), 8, 9);
    ZVUnitList once, repeated;
    ZVUUCollectUnitsInRectByGrid({9, 6, 9, 6}, once, true);
    ZVUUCollectUnitsInRectByGrid({9, 6, 9, 6}, repeated, false);
    EXPECT_EQ(once, (ZVUnitList{wide, small}));
    EXPECT_EQ(std::count(repeated.begin(), repeated.end(), wide), 4);
    // The footprint alone meets a rectangle that the unit's tile misses.
    ZVUnitList corner;
    ZVUUCollectUnitsInRectByGrid({8, 8, 8, 8}, corner, true);
    EXPECT_EQ(corner, ZVUnitList{wide});
    // Own living units of flag-53 classes only.
    big->mClassFlags.Set(53);
    ZVComplexUnit* dead = At(big, 20, 20);
    dead->mHitPoints = 0;
    ZVComplexUnit* foreign = At(big, 21, 21, 1);
    ZVUnitList own;
    ZVUUCollectOwnUnitsInRectByGrid({31, 0, 31, 0}, own, wide->GetOwner(), true);
    EXPECT_EQ(own, ZVUnitList{wide});
    (void)foreign;
}

// A search that takes up to `want` candidates and records what it was
// offered.
class Search : public ZVUUTargetCandidateSearch {
public:
    Search(const ZVComplexUnit& searcher, size_t want) : mSearcher(searcher), mWant(want) {}
    const ZVComplexUnit& GetSearcher() const override { return mSearcher; }
    int32_t GetFriendlyFireCount() const override { return mFriendlyFire; }
    bool IsLeavingMap(const ZVComplexUnit& unit) const override { return &unit == mLeaving; }
    bool Accepts(ZVComplexUnit& unit) override
    {
        mOffered.push_back(&unit);
        return true;
    }
    bool IsSatisfied() const override { return mOffered.size() >= mWant; }
    uint32_t GetShuffleSeed() const override { return 7; }

    const ZVComplexUnit& mSearcher;
    size_t mWant;
    int32_t mFriendlyFire = 0;
    const ZVComplexUnit* mLeaving = nullptr;
    ZVUnitList mOffered;
};

TEST_F(UnitGrid, TargetCandidatesAreOthersAliveAndOnTheMap)
{
    ZVUnitClass* c = MakeClass(50, 5);
    ZVComplexUnit* searcher = At(c, 10, 10, 0);
    ZVComplexUnit* friendUnit = At(c, 11, 10, 0);
    ZVComplexUnit* enemy = At(c, 12, 10, 1);
    ZVComplexUnit* dead = At(c, 13, 10, 1);
    dead->mHitPoints = 0;
    ZVComplexUnit* leaving = At(c, 14, 10, 1);
    ZVComplexUnit* far = At(c, 30, 30, 2);
    Search search(*searcher, 100);
    search.mLeaving = leaving;
    EXPECT_FALSE(ZVUUIsTargetCandidate(search, *searcher));
    EXPECT_FALSE(ZVUUIsTargetCandidate(search, *friendUnit));
    EXPECT_TRUE(ZVUUIsTargetCandidate(search, *enemy));
    EXPECT_FALSE(ZVUUIsTargetCandidate(search, *dead));
    EXPECT_FALSE(ZVUUIsTargetCandidate(search, *leaving));
    search.mFriendlyFire = 1;
    EXPECT_TRUE(ZVUUIsTargetCandidate(search, *friendUnit));
    EXPECT_FALSE(ZVUUIsTargetCandidate(search, *searcher));

    ZVUnitList units;
    EXPECT_EQ(ZVUUCollectTargetCandidates(10, 10, {31, 0, 31, 0}, units, search), 3u);
    EXPECT_EQ(Ids(units), (std::set<uint32_t>{friendUnit->GetID(), enemy->GetID(), far->GetID()}));
    // Near cells come first; a satisfied search stops.
    Search one(*searcher, 1);
    one.mLeaving = leaving;
    units.clear();
    EXPECT_EQ(ZVUUCollectTargetCandidates(10, 10, {31, 0, 31, 0}, units, one), 1u);
    EXPECT_EQ(units, ZVUnitList{enemy});
    // Outside the rectangle nothing is offered.
    Search none(*searcher, 100);
    units.clear();
    EXPECT_EQ(ZVUUCollectTargetCandidates(10, 10, {9, 0, 9, 0}, units, none), 0u);
    EXPECT_TRUE(none.mOffered.empty());
}

TEST_F(UnitGrid, NearCandidatesAreOfferedByDistanceAndFarOnesListed)
{
    ZVUnitClass* c = MakeClass(50, 5);
    ZVComplexUnit* searcher = At(c, 10, 10, 0);
    ZVComplexUnit* third = At(c, 14, 10, 1);
    ZVComplexUnit* first = At(c, 11, 11, 1);
    ZVComplexUnit* tieA = At(c, 12, 10, 1);
    ZVComplexUnit* tieB = At(c, 10, 12, 1);
    ZVComplexUnit* far = At(c, 30, 30, 2);
    Search search(*searcher, 100);
    ZVUnitList units;
    EXPECT_EQ(ZVUUCollectTargetCandidatesByDistance(10.0f, 10.0f, {31, 0, 31, 0}, units, search), 1u);
    EXPECT_EQ(units, ZVUnitList{far});
    ASSERT_EQ(search.mOffered.size(), 5u);
    EXPECT_EQ(search.mOffered[0], first);
    EXPECT_EQ((std::set<ZVComplexUnit*>{search.mOffered[1], search.mOffered[2]}),
              (std::set<ZVComplexUnit*>{tieA, tieB}));
    EXPECT_EQ(search.mOffered[3], third);
    EXPECT_EQ(search.mOffered[4], far); // offered as it is listed
    // Satisfied by the near ones, the far cells are not read.
    Search two(*searcher, 2);
    units.clear();
    EXPECT_EQ(ZVUUCollectTargetCandidatesByDistance(10.0f, 10.0f, {31, 0, 31, 0}, units, two), 0u);
    EXPECT_EQ(two.mOffered.size(), 2u);
    // The same seed gives the same order every time.
    Search again(*searcher, 100);
    units.clear();
    ZVUUCollectTargetCandidatesByDistance(10.0f, 10.0f, {31, 0, 31, 0}, units, again);
    EXPECT_EQ(again.mOffered, search.mOffered);
}

} // namespace
