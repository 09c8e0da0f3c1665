// The map and its tiles: construction, lookups, heights, kinds, fog cells,
// painting, cliffs, region tables, checksum windows and the saved form.

#include <cmath>
#include <string>

#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/tests/MapFixture.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

using namespace maptest;

namespace {

// Counts the kind updates and re-seats the engine map asks for.
class CountingMap : public ZVMap {
public:
    using ZVMap::ZVMap;
    void UpdateTerrainKindsAround(long x, long y) override
    {
        // Counts first, then forwards to the real update, so a test can both count the requests
        // and check the kinds they lead to. Without the forward the tiles would keep their old
        // kinds.
        ++mKindUpdates;
        ZVMap::UpdateTerrainKindsAround(x, y);
    }
    // Public so that a test can reset it or take a difference between two steps.
    long mKindUpdates = 0;
};

} // namespace

TEST_F(MapTest, OddSizesBecomeEvenAndSurviveASave)
{
    // An odd size is rounded up, 47 to 48, and the grid has 2 x 48 + 1 = 97 points a side.
    ZVMap map(47, 47, 3, kMeadow);
    EXPECT_EQ(map.GetSizeX(), 48u);
    EXPECT_EQ(map.GetSizeY(), 48u);
    EXPECT_EQ(map.GetWidth(), 97u);
    // One tile object for each tile the mesh holds: no grid place without a tile uses one up.
    EXPECT_EQ(map.GetTilesHandedOut(), map.GetTerrainMesh()->GetNumberOfTiles());
    ZVMap loaded;
    ASSERT_EQ(LoadMap(loaded, SaveMap(map)), 0);
    EXPECT_EQ(loaded.GetWidth(), 97u);
    EXPECT_EQ(loaded.GetSizeX(), 48u);
    EXPECT_EQ(loaded.GetPlayerCount(), 3u);
}

TEST_F(MapTest, LookupsOffTheGridGiveNull)
{
    ZVMap map(10, 10, 2, kMeadow);
    EXPECT_NE(map.GetTileAt(10, 10), nullptr);
    EXPECT_EQ(map.GetTileAt(10, 0), nullptr); // a point without a tile
    // Size 10 gives width 21, so 20 is the last index and 21 the first one past the end.
    EXPECT_EQ(map.GetTileAt(21, 10), nullptr);
    // x = -0.6 belongs to tile floor(-0.1) = -1: off the grid.
    const long x = long(std::floor(-0.6f + 0.5f));
    // The floor matters: a plain cast would turn -0.1 into 0, a column on the grid. Cast to
    // unsigned, -1 becomes the largest value, which the lookup has to refuse instead of wrapping
    // into another row.
    EXPECT_EQ(map.GetTileAt((unsigned long)x, 10), nullptr);
    EXPECT_EQ(map.GetTileAt(U2DPoint<long>(-1, 10)), nullptr);
    long tx = 0, ty = 0;
    // A tile is centred on its point, so coordinates round to the nearest one: 10.4 and 9.6 both
    // give 10.
    EXPECT_EQ(map.GetTileAtPoint(GE3DPoint(10.4f, 9.6f, 0.0f), tx, ty), map.GetTileAt(10, 10));
    GE3DPoint p;
    EXPECT_TRUE(map.GetTilePoint(10, 10, p));
    EXPECT_FLOAT_EQ(p.GetZ(), ZVMap::kHeightUnit); // a new map stands one unit above the water
    EXPECT_FALSE(map.GetTilePoint(10, 0, p));
}

TEST_F(MapTest, SightCountersKeepTheirNeighboursAndTopBits)
{
    ZVMap map(10, 10, 3, kMeadow);
    RTSTile* tile = map.GetTileAt(10, 10);
    tile->SetCell(1, 0xa000); // top bits of slot 1
    struct Step {
        bool add;
        uint16_t before, after;
    };
    // A counter of 0 is unseen and 1 is explored but out of sight, so the first viewer takes 0 to
    // 2 and the last one to leave takes 2 back to 1. Removing sight at 1 or 0 changes nothing,
    // which keeps the counter from wrapping below zero.
    for (const Step s : {Step{true, 0, 2}, Step{true, 5, 6}, Step{false, 2, 1}, Step{false, 1, 1}, Step{false, 0, 0}}) {
        tile->SetVisibilityCount(s.before, 1u);
        s.add ? tile->AddSight(1u) : tile->RemoveSight(1u);
        EXPECT_EQ(tile->GetVisibilityCount(1), s.after) << s.add << " " << s.before;
        // The counter has the low 12 bits of a 16-bit cell. Setting, adding and removing must all
        // leave the upper four as they were.
        EXPECT_EQ(tile->GetCell(1) & 0xf000, 0xa000);
    }
    tile->SetVisibilityCount(7, 0u);
    tile->SetVisibilityCount(9, 2u);
    EXPECT_EQ(tile->GetVisibilityCounts()[0] & 0xffff, 7u);
    EXPECT_EQ(tile->GetVisibilityCount(2), 9);
    // The last step left slot 1 at 0, so it adds 0 here although its cell still holds 0xa000: the
    // checksum sums the counters without their top bits, then adds the kind.
    EXPECT_EQ(tile->GetChecksum(3), 7u + 0u + 9u + tile->GetTerrainKind());
    // Forgetting explored tiles clears counters of 1, never slot 0's.
    tile->SetVisibilityCount(1, 0u);
    tile->SetVisibilityCount(1, 1u);
    tile->SetVisibilityCount(3, 2u);
    map.ForgetExploredTiles();
    EXPECT_EQ(tile->GetVisibilityCount(0), 1);
    EXPECT_EQ(tile->GetVisibilityCount(1), 0);
    EXPECT_EQ(tile->GetVisibilityCount(2), 3);
    EXPECT_EQ(tile->GetCell(1) & 0xf000, 0xa000);
}

TEST_F(MapTest, ChangingThePlayerCountKeepsEveryCell)
{
    ZVMap map(48, 48, 3, kMeadow);
    const uint32_t w = map.GetWidth();
    // Each value depends on column, row and slot, so a cell copied to the neighbouring tile or
    // slot shows up. On this map it is at most 96 x 7 + 96 x 3 + 2 = 962, well within the 12 bits
    // of a counter.
    auto fill = [&](uint32_t slots) {
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (RTSTile* t = map.GetTileAt(x, y))
                    for (uint32_t p = 0; p < slots; ++p) t->SetVisibilityCount(uint16_t((x * 7 + y * 3 + p) % 4000), p);
    };
    // An ASSERT in a lambda leaves only the lambda: after a mismatch the test still runs the steps
    // that follow.
    auto check = [&](uint32_t slots) {
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (const RTSTile* t = map.GetTileAt(x, y)) {
                    for (uint32_t p = 0; p < slots; ++p) {
                        ASSERT_EQ(t->GetVisibilityCount(p), (x * 7 + y * 3 + p) % 4000) << x << "," << y << " " << p;
                    }
                }
    };
    fill(3);
    ASSERT_TRUE(map.ChangePlayerCount(17));
    check(3);
    // The slots beyond the old count start unseen.
    for (uint32_t p = 4; p < 17; ++p) EXPECT_EQ(map.GetTileAt(48, 48)->GetVisibilityCount(p), 0);
    // Shrinking drops the slots from 3 up and must leave slots 0 to 2 as they were, although the
    // cells of each tile take up less room again.
    ASSERT_TRUE(map.ChangePlayerCount(3));
    check(3);
    // 17 slots were accepted above and 18 are not; a refused count leaves the map with the count
    // it had.
    EXPECT_FALSE(map.ChangePlayerCount(18));
    EXPECT_EQ(map.GetPlayerCount(), 3u);
}

TEST_F(MapTest, KindsFollowTheWaterDepth)
{
    ZVMap map(10, 10, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    ZVTile* tile = map.GetGameTileAt(10, 10);
    struct Case {
        float elevation;
        int dryCorners;
        uint32_t kind;
    };
    // h = 0.408: -0.75 h is about -0.306.
    for (const Case c : {Case{-0.2f, 2, 10}, Case{-0.2f, 3, 0}, Case{-0.2f, 4, 0}, Case{-0.4f, 4, 1},
                         Case{0.0f, 0, 0}}) {
        const unsigned long corners[4][2] = {{10, 10}, {11, 10}, {10, 11}, {11, 11}};
        // The first dryCorners corners in the list stand above the water line at 0 and the rest
        // below it.
        for (int i = 0; i < 4; ++i) mesh->SetZ(corners[i][0], corners[i][1], i < c.dryCorners ? 0.1f : -0.1f);
        // The tile's elevation is set apart from the mesh corners, so depth and shore can be
        // varied independently of each other.
        tile->SetElevation(c.elevation);
        // Asked for kind 0, the tile still chooses a water kind from its depth and corners. At
        // -0.4, below -0.306, it is kind 1 even with four dry corners. At -0.2 the corners decide:
        // two dry ones give 10, three give 0. At height 0 there is no water, however low the
        // corners are.
        tile->SetTerrainKind(0, 10, 10, &map);
        EXPECT_EQ(tile->GetTerrainKind(), c.kind) << c.elevation << " " << c.dryCorners;
    }
}

TEST_F(MapTest, ClampCopiesOrLimitsTheNeighbour)
{
    ZVMap map(10, 10, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    mesh->SetZ(11, 10, 1.2345f);
    // A grade of 0 copies the neighbour's height exactly and returns 1, even though the point
    // rises here from 0.408 to 1.2345.
    EXPECT_EQ(map.ClampPointToNeighbour(10, 10, 11, 10, 0.0f, 1.0f), 1);
    EXPECT_EQ(mesh->GetZ(10, 10), 1.2345f);
    // The tile's own elevation moves together with the mesh point; the two are stored separately
    // and must not drift apart.
    EXPECT_EQ(map.GetTileAt(10, 10)->GetElevation(), 1.2345f);
    // Grade 0.5 over one unit: at most 0.5 apart; 0.505 - 0.5 = 0.005 becomes 0.
    mesh->SetZ(11, 10, 0.505f);
    mesh->SetZ(10, 10, -3.0f);
    // With a grade the sign tells the side: -1 for a point that was too low and was raised, 1
    // below for one that was too high and was lowered.
    EXPECT_EQ(map.ClampPointToNeighbour(10, 10, 11, 10, 0.5f, 1.0f), -1);
    EXPECT_EQ(mesh->GetZ(10, 10), 0.0f);
    mesh->SetZ(10, 10, 3.0f);
    // The permitted step is grade times distance, 0.5 x 0.5 = 0.25, so 3.0 comes down to 0.505 +
    // 0.25 = 0.755.
    EXPECT_EQ(map.ClampPointToNeighbour(10, 10, 11, 10, 0.5f, 0.5f), 1); // step 0.25
    EXPECT_FLOAT_EQ(mesh->GetZ(10, 10), 0.755f);
    // The points are now 0.25 apart and 0.5 is allowed, so nothing moves and the result is 0.
    EXPECT_EQ(map.ClampPointToNeighbour(10, 10, 11, 10, 0.5f, 1.0f), 0);
    EXPECT_EQ(map.ClampPointToNeighbour(10, 0, 0, 0, 0.5f, 1.0f), 0); // neighbour is no point
    EXPECT_EQ(map.ClampPointToNeighbour(0, 0, 10, 10, 0.5f, 1.0f), 0); // no point
}

TEST_F(MapTest, RaisingAPlateauSpreadsAGradedSlope)
{
    ZVMap map(40, 40, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    const float base = ZVMap::kHeightUnit;
    long x0 = 38, x1 = 40, y1 = 40, y0 = 38;
    // The bounds go in as tiles and come back widened, which is why they are variables. Tiles 38
    // to 40 have their corners on points 38 to 41, so one more row and column of points is lifted
    // than there are tiles.
    map.SetElevation(x0, x1, y1, y0, 3.0f, 0.0f, 0.5f, 1.0f, true);
    // The rectangle of points 38..41 takes the anchor's height.
    for (long y = 38; y <= 41; ++y)
        for (long x = 38; x <= 41; ++x) EXPECT_EQ(mesh->GetZ(x, y), 3.0f) << x << "," << y;
    // The slope falls by at most 0.5 a unit and reaches the old ground.
    EXPECT_NEAR(mesh->GetZ(42, 40), 2.5f, 1e-5f);
    // On this side point 37 is the first outside the rectangle; on the far side it is 42, because
    // 41 is still a corner of tile 40.
    EXPECT_NEAR(mesh->GetZ(37, 40), 2.5f, 1e-5f);
    EXPECT_NEAR(mesh->GetZ(40, 43), 2.0f, 1e-5f);
    // Falling from 3.0 to 0.408 at 0.5 a unit takes a little over five units. Point 50 is nine
    // away from the edge at 41, so it must keep its height exactly.
    EXPECT_EQ(mesh->GetZ(40, 50), base);
    // The bounds returned enclose every changed point.
    EXPECT_LT(x0, 38);
    EXPECT_GT(x1, 40);
    const unsigned long n = mesh->GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            // The order of the tests matters: the height is compared only for places that are
            // points at all.
            if (!mesh->GetIsValidPoint(x, y) || mesh->GetZ(x, y) == base) continue;
            // The bounds name tiles while the loop visits points, so the upper limits need one
            // more to take in the far corners of the last tile.
            EXPECT_TRUE(long(x) >= x0 && long(x) <= x1 + 1 && long(y) >= y0 && long(y) <= y1 + 1) << x << "," << y;
        }
    // Tile heights follow their points.
    EXPECT_EQ(map.GetTileAt(39, 39)->GetElevation(), 3.0f);
    EXPECT_TRUE(map.IsTileSteep(42, 40) == false);
    EXPECT_TRUE(map.IsAreaFlat(39, 39, 0.0f));
    // Between points 42 and 43 the slope falls from 2.5 to 2.0; that span of 0.5 exceeds the
    // tolerance of 0.4.
    EXPECT_FALSE(map.IsAreaFlat(42, 40, 0.4f));
}

TEST_F(MapTest, OnlyChangesAcrossTheWaterLineUpdateKinds)
{
    CountingMap map(20, 20, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    // Raising ground that stays above water: no kind updates.
    long x0 = 19, x1 = 20, y1 = 20, y0 = 19;
    map.mKindUpdates = 0;
    map.SetElevation(x0, x1, y1, y0, 2.0f, 0.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(map.mKindUpdates, 0);
    // Sinking a rectangle under water gives the tiles water kinds.
    x0 = 18, x1 = 21, y1 = 21, y0 = 18;
    // Going from above 0 to -1.0 crosses the water line, and only such a crossing asks for new
    // kinds.
    map.SetElevation(x0, x1, y1, y0, -1.0f, 0.0f, 0.0f, 1.0f, true);
    EXPECT_GT(map.mKindUpdates, 0);
    EXPECT_EQ(map.GetTileAt(20, 20)->GetTerrainKind(), krtsKindDeepWater);
    // Raising it above again: every changed point updates the kinds around it.
    const long before = map.mKindUpdates;
    x0 = 19, x1 = 20, y1 = 20, y0 = 19;
    map.SetElevation(x0, x1, y1, y0, 1.0f, 0.0f, 0.0f, 1.0f, true);
    // Compared as a difference, since the sinking has already raised the counter. It is a lower
    // bound because neighbouring points may ask for the same tiles again.
    EXPECT_GE(map.mKindUpdates - before, 16);
    EXPECT_EQ(map.GetTileAt(20, 20)->GetTerrainKind(), 0u);
    EXPECT_EQ(mesh->GetZ(20, 20), 1.0f);
}

TEST_F(MapTest, FlatnessAndRaisedCorners)
{
    ZVMap map(10, 10, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    EXPECT_EQ(map.CountRaisedCorners(10, 10), 0);
    mesh->SetZ(11, 11, mesh->GetZ(10, 10) + 0.4f);
    mesh->SetZ(11, 10, mesh->GetZ(10, 10) + 0.39f);
    // Corners are measured against the tile's own point. Of the rises 0.4 and 0.39 just one
    // counts, so the threshold lies between them, slightly under the full unit of 0.408.
    EXPECT_EQ(map.CountRaisedCorners(10, 10), 1);
    EXPECT_EQ(map.CountRaisedCorners(0, 0), 0);
    EXPECT_TRUE(map.IsFlatOrOneStep(10, 10, 0.01f)); // span 0.4 <= one unit
    mesh->SetZ(11, 11, mesh->GetZ(10, 10) + 0.45f);
    // The tolerance is added to one height unit: 0.408 + 0.01 = 0.418 is less than the span of
    // 0.45, while 0.408 + 0.05 = 0.458 below is enough.
    EXPECT_FALSE(map.IsFlatOrOneStep(10, 10, 0.01f));
    EXPECT_TRUE(map.IsFlatOrOneStep(10, 10, 0.05f));
    // There is no tile at (0, 0), so no tolerance, however large, makes it flat.
    EXPECT_FALSE(map.IsAreaFlat(0, 0, 100.0f));
    EXPECT_TRUE(map.IsAreaOnMap(10, 10, 2.0f));
    // A reach of 12 around 10 runs from -2 to 22, past both ends of the grid's 0 to 20.
    EXPECT_FALSE(map.IsAreaOnMap(10, 10, 12.0f));
    EXPECT_FLOAT_EQ(map.GetStepLimit(), 1.5f * ZVMap::kHeightUnit);
}

TEST_F(MapTest, PickingStopsAtWaterOnlyWhenItComesFirst)
{
    ZVMap map(10, 10, 2, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    for (unsigned long y = 8; y <= 13; ++y)
        for (unsigned long x = 8; x <= 13; ++x) mesh->SetZ(x, y, -2.0f); // a pool
    mesh->SetZ(14, 10, 3.0f); // a hill beside it
    long x = 0, y = 0;
    // Down into the pool: water at z 0 comes before the ground at -2.
    const GE3DLine down(GE3DPoint(10.2f, 10.2f, 5.0f), GE3DPoint(10.2f, 10.2f, -5.0f));
    EXPECT_EQ(map.GetTileAlongLine(down, x, y, true), map.GetTileAt(10, 10));
    GE3DPoint at;
    ASSERT_NE(map.GetPointAlongLine(down, at, true), nullptr);
    EXPECT_FLOAT_EQ(at.GetZ(), 0.0f);
    // Without the water flag the same line passes through the surface and stops at the pool's
    // floor.
    ASSERT_NE(map.GetPointAlongLine(down, at, false), nullptr);
    EXPECT_NEAR(at.GetZ(), -2.0f, 1e-4f);
    // A slanted ray that meets the hill before it would reach the water.
    const GE3DLine slant(GE3DPoint(17.0f, 10.0f, 4.0f), GE3DPoint(11.0f, 10.0f, -2.0f));
    // The ray drops one unit for each unit of x and would touch the water at x = 13. The hill's
    // flank, falling from 3.0 at 14 to 0.408 at 15, meets it earlier, near x = 14.56, so the
    // ground must win over the water.
    RTSTile* hit = map.GetTileAlongLine(slant, x, y, true);
    ASSERT_NE(hit, nullptr);
    EXPECT_GE(x, 13);
}

TEST_F(MapTest, SlopesUnderAUnit)
{
    ZVMap map(10, 10, 2, kMeadow);
    GETransformation t;
    t.SetPosition(GE3DPoint(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(map.GetTerrainRollAt(t, 0.5f), 0.0f);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    // Ground rising by 2 d = 1 from x 9.5 to 10.5: a quarter turn over the probe.
    const unsigned long n = mesh->GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh->GetIsValidPoint(x, y)) mesh->SetZ(x, y, float(x) - 10.0f);
    // A rise of 1 over a probe 1 long gives pi / 2, which fits the arcsine of rise over length; an
    // arctangent would give pi / 4. The fabs leaves the sign open.
    EXPECT_NEAR(std::fabs(map.GetTerrainPitchAt(t, 0.5f)), 3.14159265f / 2.0f, 1e-3f);
    // The ground is level along y, so the steep slope along x must not leak into the roll.
    EXPECT_NEAR(map.GetTerrainRollAt(t, 0.5f), 0.0f, 1e-6f);
}

TEST_F(MapTest, EnvironmentNames)
{
    ZVMap map(4, 4, 1, kMeadow);
    map.SetEnvironmentName("Coast");
    EXPECT_EQ(std::string(static_cast<const char*>(map.GetNightEnvironmentName())), "Coast_Night");
    map.SetEnvironmentName("");
    // An empty name stays empty and does not become a bare "_Night".
    EXPECT_EQ(map.GetNightEnvironmentName().GetLength(), 0u);
}

TEST_F(MapTest, RegionTableSizes)
{
    struct Case {
        uint32_t width;
        int32_t size;
        uint32_t regions;
    };
    // The number of regions is width over size, rounded up: 160 / 3 gives 54 and 48 / 10 gives 5,
    // with a partly filled last region, while 160 / 10 and 48 / 3 divide evenly.
    for (const Case c : {Case{160, 3, 54}, Case{160, 10, 16}, Case{48, 3, 16}, Case{48, 10, 5}}) {
        RTSRegionTable<int> table(c.width, c.size);
        EXPECT_EQ(table.GetRegionsX(), c.regions) << c.width << "/" << c.size;
        EXPECT_EQ(table.GetRegionsY(), c.regions);
        EXPECT_EQ(table.GetRegionArea(), c.size * c.size);
    }
    RTSRegionTable<int> table(48, 3);
    // 48 / 3 makes 16 regions, 0 to 15, so 16 is the first index off the table.
    EXPECT_EQ(table.GetRegionAt(U2DPoint<long>(16, 0)), nullptr);
    EXPECT_EQ(table.GetRegionAt(U2DPoint<long>(-1, 0)), nullptr);
    EXPECT_EQ(table.GetRegionOfTile(2, 5), U2DPoint<long>(0, 1));
    EXPECT_EQ(table.GetRegionOfTile(3, 5), U2DPoint<long>(1, 1));
    // Column-major: neighbours in y are next to each other.
    EXPECT_EQ(table.GetRegionAt(U2DPoint<long>(0, 1)) - table.GetRegionAt(U2DPoint<long>(0, 0)), 1);
    ZVMap map(10, 10, 2, kMeadow);
    // Width 21 gives 21 / 3 = 7 unit regions, and the effects table's 3 fits regions of 10: 2.1
    // rounded up.
    EXPECT_EQ(map.GetUnitRegions()->GetRegionsX(), 7u); // width 21
    EXPECT_EQ(map.GetEffectsTable()->GetRegionsX(), 3u);
}

TEST_F(MapTest, ChecksumWindowsWalkTheMapAndWrap)
{
    ZVMap map(80, 80, 2, kMeadow); // width 161
    const uint32_t w = map.GetWidth();
    ASSERT_EQ(w, 161u);
    std::vector<uint32_t> cursors;
    for (int i = 0; i < 10; ++i) {
        // Read before the call, since computing a window's sum moves the cursor on to the next
        // window.
        cursors.push_back(map.GetChecksumCursor());
        map.GetNextChecksum();
    }
    // Each cursor is y x width + x of a window's first tile. Width 161 needs three windows of 64 a
    // side, the last only 33 wide, so after nine windows the cursor returns to 0.
    const std::vector<uint32_t> expected = {0, 64, 128, 64 * w, 64 * w + 64, 64 * w + 128, 128 * w, 128 * w + 64,
                                            128 * w + 128, 0};
    EXPECT_EQ(cursors, expected);
    // A window sums tile checksums and corner heights x 1000: a counter
    // changed in the fifth window changes only that window's sum.
    ZVMap a(80, 80, 2, kMeadow), b(80, 80, 2, kMeadow);
    a.GetTileAt(80, 80)->SetVisibilityCount(5, 1u);
    for (int i = 0; i < 9; ++i) {
        const uint32_t sa = a.GetNextChecksum(), sb = b.GetNextChecksum();
        // Tile (80, 80) lies in the second column and second row of windows, index 3 + 1 = 4. The
        // counter enters the sum unscaled, so the difference is exactly 5.
        EXPECT_EQ(sa - sb, i == 4 ? 5u : 0u) << i;
    }
    // The first window of a flat map: per tile its kind (0) and four corners
    // of floor(0.408 x 1000).
    ZVMap c(80, 80, 2, kMeadow);
    uint32_t tiles = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) tiles += c.GetTileAt(x, y) != nullptr;
    // Heights are summed per tile and not per point, so a point shared by four tiles counts four
    // times; each tile adds 4 x 408 = 1632.
    EXPECT_EQ(c.GetNextChecksum(), tiles * 4 * 408);
}

TEST_F(MapTest, OutOfSyncDumpListsEveryTile)
{
    ZVMap map(2, 2, 3, kMeadow);
    map.GetTileAt(2, 2)->SetVisibilityCount(4, 1u);
    GETestFile file;
    ASSERT_EQ(map.DumpOutOfSync(file), 0);
    const std::string text(file.mBytes.begin(), file.mBytes.end());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("OUT OF SYNCH DUMP: *************************************************"
                         " MAP *********************************\n\n", 0), 0u);
    EXPECT_NE(text.find("Tile X(2), Y(2)\nTile Vis Count For Player 0 has a value of 0\n"
                        "Tile Vis Count For Player 1 has a value of 4\n"
                        "Tile Vis Count For Player 2 has a value of 0\n"
                        "Tile Terrain Type has value 0\n\n"),
              std::string::npos);
    size_t tiles = 0;
    // Stepping one past each match keeps the next search from finding the same one again.
    for (size_t at = 0; (at = text.find("Tile X(", at)) != std::string::npos; ++at) ++tiles;
    EXPECT_EQ(tiles, map.GetTerrainMesh()->GetNumberOfTiles());
}

TEST_F(MapTest, PickLineRunsFromTheNearToTheFarDistance)
{
    GETransformation camera;
    camera.SetOrientationYPR(0.0f, -0.7f, 0.0f);
    camera.SetPosition(GE3DPoint(20.0f, 5.0f, 12.0f));
    const GEViewport viewport(GERectangle(0.0f, 0.0f, 640.0f, 480.0f), camera, 2.0f, 200.0f, 1.0f);
    GE3DLine line;
    ZVMap::GetPickLine(viewport, GE2DPoint(320.0f, 240.0f), line);
    const GEVector& look = viewport.GetCameraLookAtVector();
    GE3DPoint end;
    // The line's direction is not of unit length: parameter 0 is the near point and 1 the far one.
    line.GetPointAt(1.0f, end);
    EXPECT_NEAR(line.GetPoint().DistanceTo(camera.GetPosition()), 2.0f, 1e-3f);
    EXPECT_NEAR(end.DistanceTo(camera.GetPosition()), 200.0f, 1e-1f);
    // Normalised on a copy, because the raw direction is about 198 long and its dot product with
    // the look vector would be too.
    GEVector direction = line.GetDirection();
    direction.Normalize();
    EXPECT_NEAR(direction.DotProduct(look), 1.0f, 1e-4f);
    // Looking down onto the map: the tile under the centre pixel is where the
    // line meets the ground.
    ZVMap map(20, 20, 2, kMeadow);
    long x = -1, y = -1;
    ASSERT_LT(look.GetZ(), 0.0f);
    {
        ASSERT_NE(map.GetTileAlongPixel(viewport, GE2DPoint(320.0f, 240.0f), x, y, false), nullptr);
        float t = 0.0f;
        GE3DPoint ground;
        // A new map is flat at one height unit, so solving the line for that height gives the
        // ground point without using the mesh, as an independent check on the pick.
        ASSERT_TRUE(line.SolveForZ(ZVMap::kHeightUnit, t, ground));
        EXPECT_EQ(x, long(std::floor(ground.GetX() + 0.5f)));
        EXPECT_EQ(y, long(std::floor(ground.GetY() + 0.5f)));
        EXPECT_NE(map.GetTileAtPixel(viewport, GE2DPoint(320.0f, 240.0f), x, y), nullptr);
    }
}

TEST_F(MapTest, ColouredRectanglesAndOutlines)
{
    ZVMap map(4, 4, 1, kMeadow);
    RTSColoredRectangle r;
    const uint32_t a = map.AddColoredRectangle(r);
    r.mLeft = 5;
    const uint32_t b = map.AddColoredRectangle(r);
    r.mLeft = 9;
    const uint32_t c = map.AddColoredRectangle(r);
    EXPECT_EQ(std::vector<uint32_t>({a, b, c}), std::vector<uint32_t>({1, 2, 3}));
    map.RemoveColoredRectangle(b); // the last takes its place
    auto list = map.GetColoredRectangles();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].mId, c);
    // The list holds its own copies: changing r after adding it did not alter the earlier entries.
    EXPECT_EQ(list[1].mLeft, 9);
    map.RemoveColoredRectangle(77);
    EXPECT_EQ(map.GetColoredRectangles().size(), 2u);
    map.RemoveColoredRectangle(c);
    EXPECT_EQ(map.GetColoredRectangles().size(), 1u);
    // Ids are not reused. 2 and 3 are free again, yet the next one is 4, so an old id cannot come
    // to mean another rectangle.
    EXPECT_EQ(map.AddColoredRectangle(r), 4u);

    // Two footprints side by side: the shared edge is left out.
    map.BuildRectangleOutlines({{0, 0, 2, 2}, {2, 0, 4, 2}});
    // Each 2 x 2 footprint has 8 unit segments. The shared edge is 2 long and drops out of both,
    // leaving 16 - 4 = 12.
    EXPECT_EQ(map.GetOutlineSegments().size(), 12u);
    for (const RTSOutlineSegment& s : map.GetOutlineSegments())
        EXPECT_FALSE(s.mFrom.x == 2 && s.mTo.x == 2) << s.mFrom.y;
    // A footprint inside another leaves only the outer outline.
    map.BuildRectangleOutlines({{0, 0, 4, 4}, {1, 1, 2, 2}});
    // The outer 4 x 4 square alone has 4 x 4 = 16 unit segments; the inner one adds none.
    EXPECT_EQ(map.GetOutlineSegments().size(), 16u);
    map.ClearOutlines();
    EXPECT_TRUE(map.GetOutlineSegments().empty());
}

namespace {

// The player side of sight for one cell slot; the local view moves the
// terrain layers and the mesh's fog count.
class SlotViewer : public ZVSightPlayer {
public:
    SlotViewer(ZVMap& map, uint32_t slot, bool local) : mMap(map), mSlot(slot), mLocal(local) {}
    void GainSightOfTile(RTSTile& tile, int32_t, int32_t) override { tile.AddSight(mSlot); }
    void LoseSightOfTile(RTSTile& tile, int32_t, int32_t) override { tile.RemoveSight(mSlot); }
    // Tells the map whether this viewer is the one on screen. The tests use false to check that
    // another player's sight changes cells but not the mesh.
    bool PassesDisplayTest() const override { return mLocal; }
    uint32_t GetSightSlot() const override { return mSlot; }
    void ShowTileSeen(int32_t x, int32_t y) override { mMap.UpdateTileTexture(x, y); }
    // Only the fog count goes down. The shown terrain layer stays as last seen, so later painting
    // out of sight remains hidden.
    void ShowTileUnseen(int32_t x, int32_t y) override { mMap.GetTerrainMesh()->DereferenceVertex(x, y); }

private:
    ZVMap& mMap;
    uint32_t mSlot;
    bool mLocal;
};

} // namespace

TEST_F(MapTest, UnderwaterSightReachesOnlyTilesBelowTheWaterLine)
{
    ZVSightBuildRings();
    ZVMap map(20, 20, 3, kMeadow);
    GETerrainMesh* mesh = map.GetTerrainMesh();
    for (unsigned long x = 16; x <= 24; ++x) mesh->SetZ(x, 20, -1.0f); // a channel along row 20
    SlotViewer local(map, 1, true), other(map, 2, false);
    map.AddSightAround(local, 20, 20, 2.0f, true);
    map.AddSightAround(other, 20, 20, 2.0f, true);
    for (long x = 18; x <= 22; ++x) {
        // Both viewers get 2 in their own slots, explored plus one viewer, without disturbing each
        // other.
        EXPECT_EQ(map.GetTileAt(x, 20)->GetVisibilityCount(1), 2) << x;
        EXPECT_EQ(map.GetTileAt(x, 20)->GetVisibilityCount(2), 2) << x;
        EXPECT_EQ(mesh->GetVertexReferenceCount(x, 20), 2u); // the local view only
    }
    EXPECT_EQ(map.GetTileAt(16, 20)->GetVisibilityCount(1), 0); // beyond the radius
    EXPECT_EQ(map.GetTileAt(20, 21)->GetVisibilityCount(1), 0); // dry ground
    map.RemoveSightAround(local, 20, 20, 2.0f, true);
    // The cell falls from 2 to 1, still explored, and the mesh's count follows it in step for the
    // local view.
    EXPECT_EQ(map.GetTileAt(20, 20)->GetVisibilityCount(1), 1);
    EXPECT_EQ(mesh->GetVertexReferenceCount(20, 20), 1u);
    ZVMap::SetFogOfWarEnabled(false);
    map.AddSightAround(local, 20, 20, 2.0f, true);
    // The switch is static and shared by all maps, so it has to be turned on again or later tests
    // would run without fog.
    ZVMap::SetFogOfWarEnabled(true);
    EXPECT_EQ(map.GetTileAt(20, 20)->GetVisibilityCount(1), 1);
}

TEST_F(MapTest, RevealingWithNoticeGoesThroughThePlayersSight)
{
    ZVMap map(10, 10, 3, kMeadow);
    SlotViewer viewer(map, 2, false);
    map.GetTileAt(10, 10)->SetVisibilityCount(3, 2u);
    const uint32_t tiles = map.GetTerrainMesh()->GetNumberOfTiles();
    // The tile already at 3 needs no revealing and is left out of the count.
    EXPECT_EQ(map.RevealAll(viewer), tiles - 1);
    // Gaining sight takes 0 to 2 and losing it again leaves 1, so a revealed tile ends explored
    // but not watched.
    EXPECT_EQ(map.GetTileAt(12, 12)->GetVisibilityCount(2), 1);
    EXPECT_EQ(map.GetTileAt(10, 10)->GetVisibilityCount(2), 3);
    EXPECT_EQ(map.RevealAll(viewer), 0u);
}

// A map that goes takes the grounds' texture context off its mesh (a
// frame may have set it there after the world's rendering let go); a
// context on another mesh stays.
TEST_F(MapTest, AMapThatGoesTakesTheGroundTextureContextOffItsMesh)
{
    auto* map = new ZVMap(10, 10, 2, kMeadow);
    GETerrainMesh* mesh = map->GetTerrainMesh();
    ZVTerrainTable::SetTextureContext(nullptr, 0, nullptr, mesh);
    ASSERT_TRUE(ZVTerrainTable::HasTextureContext(nullptr, 0, nullptr, mesh));
    delete map;
    EXPECT_FALSE(ZVTerrainTable::HasTextureContext(nullptr, 0, nullptr, mesh));
    ZVMap kept(10, 10, 2, kMeadow);
    {
        ZVMap other(10, 10, 2, kMeadow);
        // The context is set on the mesh of the map that stays. The other map is destroyed at the
        // end of this block and may remove only a context on its own mesh.
        ZVTerrainTable::SetTextureContext(nullptr, 0, nullptr, kept.GetTerrainMesh());
    }
    EXPECT_TRUE(ZVTerrainTable::HasTextureContext(nullptr, 0, nullptr, kept.GetTerrainMesh()));
    ZVTerrainTable::ClearTextureContext();
}
