// The terrain mesh: its diamond of points and tiles, heights between points,
// picking lines, closest tiles, clipping, fog references and its saved form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/U2DPolygon.h"
#include "corvane/graphics/tests/GETestFile.h"

namespace {

struct Counts {
    unsigned long points = 0;
    unsigned long tiles = 0;
};

// Asks about every slot of the square grid, corners included, so the totals do not depend on the
// count the mesh keeps itself.
Counts CountSlots(const GETerrainMesh& mesh)
{
    Counts c;
    const unsigned long n = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            c.points += mesh.GetIsValidPoint(x, y) ? 1 : 0;
            c.tiles += mesh.GetIsValidTile(x, y) ? 1 : 0;
        }
    return c;
}

} // namespace

TEST(GETerrainMesh, FlatMeshFormsTheDiamondOfTheEdgeTable)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    // The grid has width + height + 1 rows: 10 + 10 + 1 = 21.
    EXPECT_EQ(mesh.GetNumberOfPointRows(), 21u);
    const Counts c = CountSlots(mesh);
    // Row 0 holds 3 points and each row after it two more, up to 21 in row 9. Row 10 holds 21, and
    // rows 11 to 20 mirror the first ten: 120 + 21 + 120 = 261.
    EXPECT_EQ(c.points, 261u);
    // Tiles need x + y from 12 to 28 and x - y from -8 to 8, both even or both odd. That makes 9 *
    // 9 even pairs and 8 * 8 odd ones: 81 + 64 = 145.
    EXPECT_EQ(c.tiles, 145u);
    EXPECT_EQ(mesh.GetNumberOfTiles(), 145u);
    for (unsigned long row : {0ul, 20ul}) {
        long first = 0, last = 0;
        mesh.GetValidPointRanges(row, first, last);
        EXPECT_EQ(first, 9);
        EXPECT_EQ(last, 11);
        mesh.GetValidTileRanges(row, first, last);
        // A last index of -1 stands for an empty range, so a loop from first to last does not run.
        EXPECT_EQ(last, -1) << "row " << row << " has no tile";
    }
    // Every point of a valid tile has all eight neighbours.
    for (unsigned long y = 0; y < 21; ++y)
        for (unsigned long x = 0; x < 21; ++x)
            if (mesh.GetIsValidTile(x, y)) {
                // The offsets are signed and the coordinates unsigned: 5 + -1 wraps round to 4 as
                // wanted. No tile of this mesh lies nearer than 2 to the grid's border, so the sum
                // stays inside.
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        ASSERT_TRUE(mesh.GetIsValidPoint(x + dx, y + dy)) << x << "," << y;
                    }
            }
    // Edge tests compare exactly along the whole line.
    EXPECT_TRUE(mesh.GetIsLeftEdgeTile(6, 6));   // x + y = h + 2
    EXPECT_TRUE(mesh.GetIsRightEdgeTile(14, 14)); // x + y = h + 2w - 2
    EXPECT_TRUE(mesh.GetIsTopEdgeTile(0, 8));    // y - x = h - 2
    // x - y = 8 is the bottom line, but this slot lies far outside the grid: the edge test looks
    // at the line only and not at whether a tile exists there.
    EXPECT_TRUE(mesh.GetIsBottomEdgeTile(108, 100));
    EXPECT_TRUE(mesh.GetIsEdgePoint(4, 5));      // x + y = h - 1
    EXPECT_FALSE(mesh.GetIsEdgeTile(10, 10));
}

TEST(GETerrainMesh, OddSizesRoundUpToEven)
{
    GETerrainMesh odd, even;
    odd.CreateFlatMesh(3, 5, 1.0f);
    even.CreateFlatMesh(4, 6, 1.0f);
    // 3 by 5 becomes 4 by 6, and 4 + 6 + 1 gives 11 rows.
    EXPECT_EQ(odd.GetNumberOfPointRows(), 11u);
    EXPECT_EQ(odd.GetWidth(), 4);
    EXPECT_EQ(odd.GetHeight(), 6);
    for (unsigned long y = 0; y < 11; ++y)
        for (unsigned long x = 0; x < 11; ++x) {
            EXPECT_EQ(odd.GetIsValidPoint(x, y), even.GetIsValidPoint(x, y));
            EXPECT_EQ(odd.GetIsValidTile(x, y), even.GetIsValidTile(x, y));
        }
}

TEST(GETerrainMesh, SecondFlatMeshKeepsSetsAndRestartsTheFormatGenerator)
{
    GETerrainMesh mesh;
    // Starts at a value the first registration does not give, so the 0 checked below must have
    // been written by the call.
    unsigned long id = 99;
    mesh.RegisterTextureSet(new GETextureSet(1), id);
    EXPECT_EQ(id, 0u);
    mesh.CreateFlatMesh(4, 4, 0.0f);
    // Moves the generator off its starting position; otherwise the check for 1 below would pass
    // without any restart.
    mesh.GetFormatRandom().Generate();
    mesh.CreateFlatMesh(6, 6, 2.0f);
    EXPECT_EQ(mesh.GetFormatRandom().GetKCurrent(), 1u);
    EXPECT_EQ(mesh.GetRegisteredTextureSetCount(), 1u);
    // The centre of the new grid, which has 6 + 6 + 1 = 13 rows, carries the new height.
    EXPECT_EQ(mesh.GetZ(6, 6), 2.0f);
    // A flat mesh's normals point straight up.
    EXPECT_EQ(*mesh.GetVertexNormal(6, 6), *GEVector(0.0f, 0.0f, 1.0f).GetQuantizedVersion());
}

// The corners 1, 2, 4 and 8 differ from one another and from the flat ground around them, so
// taking a wrong corner or the wrong triangle changes the result.
class GETerrainMeshHeights : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh.CreateFlatMesh(10, 10, 0.0f);
        // The cell (10, 10) with four different corners.
        mesh.SetZ(10, 10, 1.0f);
        mesh.SetZ(11, 10, 2.0f);
        mesh.SetZ(10, 11, 4.0f);
        mesh.SetZ(11, 11, 8.0f);
    }
    GETerrainMesh mesh;
};

TEST_F(GETerrainMeshHeights, BothTrianglesOfACellAreThePlanesThroughTheirCorners)
{
    struct Case {
        float x, y, expected;
    };
    // fy >= fx: z00 + fx (z11 - z01) + fy (z01 - z00); else z00 + fx (z10 - z00) + fy (z11 - z10).
    const Case cases[] = {
        {10.0f, 10.0f, 1.0f},                    // corner
        {11.0f, 11.0f, 8.0f},                    // far corner
        {10.5f, 10.25f, 1.0f + 0.5f * 1.0f + 0.25f * 6.0f}, // lower triangle
        {10.25f, 10.5f, 1.0f + 0.25f * 4.0f + 0.5f * 3.0f}, // upper triangle
        {10.5f, 10.5f, 4.5f},                    // diagonal: both agree
    };
    // With z00 1, z10 2, z01 4 and z11 8 the cases come to 1, 8, 3, 3.5 and 4.5. On the diagonal
    // both formulas agree: 1 + 0.5 * 1 + 0.5 * 6 and 1 + 0.5 * 4 + 0.5 * 3 are both 4.5.
    for (const Case& c : cases) EXPECT_NEAR(mesh.GetMeshZ(c.x, c.y), c.expected, 1e-5f) << c.x << "," << c.y;
}

TEST_F(GETerrainMeshHeights, EqualCornersGiveTheHeightExactly)
{
    mesh.CreateFlatMesh(10, 10, 0.1f);
    // Exact equality is meant. The corner differences are zero, so the fractions add nothing to
    // z00, whereas a weighted sum of four corners could round 0.1 to a neighbouring float.
    EXPECT_EQ(mesh.GetMeshZ(10.37f, 10.91f), 0.1f);
}

TEST_F(GETerrainMeshHeights, ValidityOfHeightsAndWater)
{
    // The ring of points without tiles still has heights: row 0 holds x 9..11.
    EXPECT_FALSE(mesh.GetIsValidTile(9, 1));
    // The cell (9, 1) has all four corners, since row 1 holds x 8 to 12 and row 2 more. A height
    // needs only those, while a valid tile needs all eight neighbours.
    EXPECT_TRUE(mesh.GetIsValidMeshZPoint(9.5f, 1.5f));
    EXPECT_TRUE(mesh.GetIsValidMeshZPoint(10.0f, 0.5f));
    EXPECT_FALSE(mesh.GetIsValidMeshZPoint(8.5f, 0.5f)); // (8, 0) is no point
    // Cell 20 would need column 21, and the grid ends at column 20.
    EXPECT_FALSE(mesh.GetIsValidMeshZPoint(20.5f, 10.0f)); // beyond the grid
    // Negative coordinates select the cell of their magnitude.
    EXPECT_EQ(mesh.GetIsValidMeshZPoint(-10.5f, 10.0f), mesh.GetIsValidMeshZPoint(10.5f, 10.0f));
    // Rounding down would put -0.5 in cell -1; by magnitude it falls in cell 0, as 0.5 does.
    EXPECT_EQ(mesh.GetIsValidMeshZPoint(-0.5f, 10.0f), mesh.GetIsValidMeshZPoint(0.5f, 10.0f));
    // Water lies strictly below zero, and a height of exactly 0 is land. Here 5 + 5 = 10 is short
    // of the 12 a tile needs, so the water test does not ask for a valid tile.
    mesh.SetZ(5, 5, -0.0001f);
    EXPECT_TRUE(mesh.GetIsWaterTile(5, 5));
    mesh.SetZ(5, 5, 0.0f);
    EXPECT_FALSE(mesh.GetIsWaterTile(5, 5));
}

TEST_F(GETerrainMeshHeights, NormalFollowsTheSlope)
{
    mesh.CreateFlatMesh(10, 10, 0.0f);
    mesh.SetZ(11, 10, 2.0f); // higher towards +x
    mesh.ComputeVertexNormal(10, 10);
    const GEVector* n = mesh.GetVertexNormal(10, 10);
    // Ground rising towards +x tips the normal back towards -x, while y stays near zero.
    EXPECT_LT(n->GetX(), -0.3f);
    EXPECT_NEAR(n->GetY(), 0.0f, 0.05f);
    GEVector between;
    mesh.GetMeshNormal(10.0f, 10.0f, between);
    // Exactly on a point the fractions are zero, so the blended normal must be that point's own,
    // without any rounding.
    EXPECT_EQ(between, *n);
}

TEST(GETerrainMeshLines, IntersectsAnswersTheFirstHitWithinTheSegment)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 1.0f);
    float t = -1.0f;
    // Straight down inside one cell: from z 5 to z -5 meets z 1 at t 0.4.
    EXPECT_TRUE(mesh.Intersects(GE3DLine(GE3DPoint(10.3f, 10.6f, 5.0f), GE3DPoint(10.3f, 10.6f, -5.0f)), t));
    // (5 - 1) / (5 - -5) = 0.4. The next ray drops only 3, so the ground would lie at 4 / 3, past
    // its end.
    EXPECT_NEAR(t, 0.4f, 1e-5f);
    // The same ray stopping above the ground: the hit lies beyond t = 1.
    EXPECT_FALSE(mesh.Intersects(GE3DLine(GE3DPoint(10.3f, 10.6f, 5.0f), GE3DPoint(10.3f, 10.6f, 2.0f)), t));
    // A slanted ray across cells meets a raised point first.
    mesh.SetZ(12, 10, 4.0f);
    EXPECT_TRUE(mesh.Intersects(GE3DLine(GE3DPoint(8.2f, 10.1f, 3.0f), GE3DPoint(14.2f, 10.1f, 3.0f)), t));
    GE3DPoint hit;
    GE3DLine(GE3DPoint(8.2f, 10.1f, 3.0f), GE3DPoint(14.2f, 10.1f, 3.0f)).GetPointAt(t, hit);
    // The slope climbs from 1 at x 11 to 4 at x 12 and reaches the ray's height of 3 after two
    // thirds of the cell, near x 11.67, before the peak itself.
    EXPECT_GT(hit.GetX(), 11.0f);
    EXPECT_LT(hit.GetX(), 12.0f);
    // Off the map: no valid tile on the way.
    EXPECT_FALSE(mesh.Intersects(GE3DLine(GE3DPoint(1.2f, 1.1f, 5.0f), GE3DPoint(1.2f, 1.1f, -5.0f)), t));
}

TEST(GETerrainMeshLines, ClosestTileOfPointsAndLines)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    long x = 0, y = 0;
    mesh.GetClosestTile(GE3DPoint(10.4f, 9.6f, 0.0f), x, y);
    // The point lies in the cell (10, 9), but the coordinates are rounded to the nearest whole
    // number, so 9.6 goes up to 10.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    // Beyond the left plane (x + y small): moved onto it, then into a row's tiles.
    // (0, 0) lies below the left plane x + y = 11: moved onto it at
    // (5.5, 5.5), nudged to (5.501, 5.501), rounded to (6, 6), the first tile
    // of row 6.
    mesh.GetClosestTile(GE3DPoint(0.0f, 0.0f, 0.0f), x, y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 6);
    EXPECT_TRUE(mesh.GetIsValidTile(x, y));
    mesh.GetClosestTile(GE3DPoint(-50.0f, 300.0f, 0.0f), x, y);
    // For points this far out only a valid tile is asked for, not a particular one.
    EXPECT_TRUE(mesh.GetIsValidTile(x, y)) << x << "," << y;
    mesh.GetClosestTile(GE3DPoint(40.0f, 40.0f, 0.0f), x, y);
    EXPECT_TRUE(mesh.GetIsValidTile(x, y)) << x << "," << y;
    // A vertical line: the tile of its point at height 0.
    mesh.GetClosestTile(GE3DLine(GE3DPoint(12.2f, 8.7f, 30.0f), GE3DPoint(12.2f, 8.7f, -30.0f)), x, y);
    // The line has no direction in x and y, so the answer is its fixed position rounded: 12.2 to
    // 12 and 8.7 to 9.
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 9);
}

TEST(GETerrainMeshLines, ClosestTileEndsOnAMeshWithoutTiles)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(0, 0, 0.0f);
    ASSERT_EQ(mesh.GetNumberOfTiles(), 0u);
    long x = 0, y = 0;
    // No tile can be found here, so a search that only stopped at a valid one would never return.
    // Coming back at all is the main thing checked.
    mesh.GetClosestTile(GE3DPoint(3.0f, 3.0f, 0.0f), x, y);
    EXPECT_EQ(y, 0); // clamped into the grid, search given up
}

TEST(GETerrainMeshLines, ClipToEnclosingPlanesKeepsTwoTrianglesPerTile)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    // Lies far below the mesh and faces up, so all of the ground is on the side that is kept.
    // Passed for all four planes, it cuts nothing.
    const GE3DPlane everything(GE3DPoint(0.0f, 0.0f, -100.0f), GEVector(0.0f, 0.0f, 1.0f));
    std::vector<std::vector<GE3DPoint>> polygons;
    unsigned long triangles = 0, vertices = 0;
    // The range reads first x, first y, last x, last y, with both ends included: 8 to 10 by 9 to
    // 10 is 6 tiles, which give 12 triangles and 36 corners.
    mesh.ClipToTiles(everything, everything, everything, everything, 8, 9, 10, 10, polygons, triangles, vertices);
    EXPECT_EQ(triangles, 12u);
    EXPECT_EQ(vertices, 36u);
    ASSERT_EQ(polygons.size(), 12u);
    // The ground is flat at 0, so the 0.01 is a lift that the clipping adds to the polygon.
    EXPECT_FLOAT_EQ(polygons[0][0].GetZ(), 0.01f);
    // A plane that keeps only x >= 9.5 cuts the first column's triangles.
    const GE3DPlane right(GE3DPoint(9.5f, 0.0f, 0.0f), GEVector(1.0f, 0.0f, 0.0f));
    mesh.ClipToTiles(everything, everything, everything, right, 9, 10, 9, 10, polygons, triangles, vertices);
    // Tile (9, 10) alone spans x 9 to 10, and both its triangles reach past 9.5, so each survives
    // in part. The 12 earlier polygons are gone: a call replaces the list and does not append to
    // it.
    EXPECT_EQ(polygons.size(), 2u);
    for (const auto& polygon : polygons)
        for (const GE3DPoint& p : polygon) EXPECT_GE(p.GetX(), 9.5f - 1e-5f);
    // The last y, 4, comes before the first y, 5, so the range is empty, and the list must still
    // be cleared of the two polygons before it.
    mesh.ClipToTiles(everything, everything, everything, everything, 0, 5, 0, 4, polygons, triangles, vertices);
    EXPECT_TRUE(polygons.empty());
}

namespace {

// Ids follow the order of the list, starting at 0 on a mesh without sets: {3, 1, 2} gives id 0
// priority 3, id 1 priority 1 and id 2 priority 2. The ids are not passed back.
void RegisterSets(GETerrainMesh& mesh, std::initializer_list<unsigned long> priorities)
{
    for (unsigned long priority : priorities) {
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(priority), id);
    }
}

} // namespace

TEST(GETerrainMeshFog, HiddenChangesReachTheShownLayerWhenSeen)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    RegisterSets(mesh, {1, 2});
    mesh.SetTextureSet(10, 10, 1, false); // count 0: layer 1 only
    EXPECT_EQ(mesh.GetTextureSetID(10, 10, 1), 1u);
    EXPECT_EQ(mesh.GetTextureSetID(10, 10, 0), 0u);
    EXPECT_EQ(mesh.GetTextureSetID(10, 10), 0u); // selector 0: what was seen
    // With full visibility on, the query without a layer answers from layer 1, so the hidden
    // change shows without the layers being touched. It is switched off again because the rest of
    // the test depends on fog.
    mesh.SetFullVisibilityState(1);
    EXPECT_EQ(mesh.GetTextureSetID(10, 10), 1u);
    mesh.SetFullVisibilityState(0);

    // Has to come before ReferenceVertex, which marks only points that are being drawn as fog
    // dirty; (9, 10) is left out to show the difference.
    mesh.SetVertexBeingDrawn(10, 10);
    mesh.SetVertexBeingDrawn(11, 10);
    // Clears the flag so that the true checked below can only come from ReferenceVertex.
    mesh.SetUpdateFOW(false);
    mesh.ReferenceVertex(10, 10, 0);
    // The first reference takes an unseen point from 0 straight to 2; the next one adds 1 and
    // makes it 3.
    EXPECT_EQ(mesh.GetVertexReferenceCount(10, 10), 2u);
    EXPECT_EQ(mesh.GetTextureSetID(10, 10, 0), 1u);
    // Set 1 outranks its neighbours now: the point's own corners blend.
    EXPECT_GE(mesh.GetTextureFormatTopRight(10, 10), 16u);
    EXPECT_TRUE(mesh.GetIsDirty());
    EXPECT_TRUE(mesh.GetUpdateFOW());
    EXPECT_TRUE(mesh.GetIsVertexFOWDirty(11, 10));
    EXPECT_FALSE(mesh.GetIsVertexFOWDirty(9, 10)); // not being drawn

    mesh.ReferenceVertex(10, 10, 0);
    EXPECT_EQ(mesh.GetVertexReferenceCount(10, 10), 3u);
    mesh.SetTextureSet(10, 10, 0, false); // seen now: both layers
    EXPECT_EQ(mesh.GetTextureSetID(10, 10, 0), 0u);
    mesh.DereferenceVertex(10, 10);
    mesh.DereferenceVertex(10, 10);
    // Two references and two releases leave 1 and not 0, so a point that has been seen stays
    // distinct from one that never was.
    EXPECT_EQ(mesh.GetVertexReferenceCount(10, 10), 1u);
}

TEST(GETerrainMeshFog, ReferencingAPointWithoutTileClearsItsCount)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    ASSERT_TRUE(mesh.GetIsValidPoint(10, 0));
    ASSERT_FALSE(mesh.GetIsValidTile(10, 0));
    // Starts from 7 so that the 0 below is a real change. On a point with a tile the same call
    // would have raised the count.
    mesh.SetVertexReferenceCount(10, 0, 7);
    mesh.ReferenceVertex(10, 0, 0);
    EXPECT_EQ(mesh.GetVertexReferenceCount(10, 0), 0u);
}

namespace {

// Fills a mesh with values that differ from point to point, so that a save and load which drops or
// swaps a field is noticed. The same object is returned for chaining.
GETerrainMesh& Varied(GETerrainMesh& mesh)
{
    mesh.CreateFlatMesh(6, 8, 0.5f);
    RegisterSets(mesh, {3, 1, 2});
    const unsigned long n = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!mesh.GetIsValidPoint(x, y)) continue;
            // Quarter steps from -1 to 1.5, on both sides of sea level and exact in a float.
            mesh.SetZ(x, y, float((x * 7 + y * 3) % 11) * 0.25f - 1.0f);
            // The three remainders match the three registered ids 0 to 2.
            mesh.SetTextureSet(x, y, (x + 2 * y) % 3, (x + y) % 2 == 0);
            // Set after the texture set on purpose to keep in mind: SetTextureSet goes by the
            // count, so swapping these two lines would change which layers are written.
            mesh.SetVertexReferenceCount(x, y, (x * y) % 4);
        }
    // A second pass, because normals and blend formats are worked out from neighbouring points,
    // which must all have their final heights and sets first.
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh.GetIsValidPoint(x, y)) {
                mesh.ComputeVertexNormal(x, y);
                GETextureSet::SetTextureFormat(&mesh, x, y);
            }
    mesh.ComputeTextureSpaceVectors(0, 0, n, n);
    return mesh;
}

} // namespace

TEST(GETerrainMeshFile, SavedFormHasTheEntryLayout)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(2, 2, 0.5f);
    // The two bytes differ, so the saved form shows which of them comes first.
    mesh.SetVertexReferenceCount(2, 2, 0x0102);
    GETestFile file;
    ASSERT_EQ(mesh.Save(file), 0);
    const Counts c = CountSlots(mesh);
    const unsigned long n = mesh.GetNumberOfPointRows();
    // The head takes 8 bytes, a point 24 with its present byte, an empty slot only that byte. Here
    // 21 of the 25 slots hold points, all but the four corners: 8 + 21 * 24 + 4 = 516.
    EXPECT_EQ(file.mBytes.size(), 8 + c.points * 24 + (n * n - c.points));
    // width 2, height 2, then slot (0, 0) is empty: x + y < h - 1.
    EXPECT_EQ(std::vector<unsigned char>(file.mBytes.begin(), file.mBytes.begin() + 9),
              (std::vector<unsigned char>{2, 0, 0, 0, 2, 0, 0, 0, 0}));
    // Slot (2, 2) is the 13th: its entry, after the present byte: z 0.5.
    size_t at = 8;
    // Entries vary in length, so the position is found by walking the 12 slots before (2, 2) row
    // by row. Ten are points and two are empty: 8 + 10 * 24 + 2 = 250.
    for (unsigned long i = 0; i < 2 * n + 2; ++i) at += mesh.GetIsValidPoint(i % n, i / n) ? 24 : 1;
    ASSERT_EQ(file.mBytes[at], 1);
    // 0.5 as a 32-bit float is 0x3f000000, stored with its lowest byte first.
    EXPECT_EQ(std::vector<unsigned char>(file.mBytes.begin() + at + 1, file.mBytes.begin() + at + 5),
              (std::vector<unsigned char>{0, 0, 0, 0x3f}));
    EXPECT_EQ(file.mBytes[at + 11], 0x02); // reference count, little-endian
    EXPECT_EQ(file.mBytes[at + 12], 0x01);
    EXPECT_EQ(file.mBytes[at + 18], 1);    // valid tile
}

TEST(GETerrainMeshFile, SaveAndLoadReproduceEveryPoint)
{
    GETerrainMesh mesh;
    Varied(mesh);
    // Sets two flags that belong to drawing only. They must not come back from the file, which the
    // flag comparison at the end of the loop checks.
    mesh.SetVertexBeingDrawn(7, 7);
    mesh.SetVertexFOWDirty(7, 7);
    GETestFile file;
    ASSERT_EQ(mesh.Save(file), 0);
    GETerrainMesh loaded;
    file.Rewind();
    ASSERT_EQ(loaded.Load(2, 0, file), 0);
    // Load has to consume exactly what Save wrote; a leftover byte would shift whatever is stored
    // after the mesh.
    EXPECT_EQ(file.mPosition, file.mBytes.size());
    const unsigned long n = mesh.GetNumberOfPointRows();
    ASSERT_EQ(loaded.GetNumberOfPointRows(), n);
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            const GETMVertex* a = mesh.GetVertex(x, y);
            const GETMVertex* b = loaded.GetVertex(x, y);
            // Stops the test when only one side has a point, since the lines below read through
            // both pointers.
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a == nullptr) continue;
            EXPECT_EQ(a->mZ, b->mZ);
            EXPECT_EQ(a->mNormalIndex, b->mNormalIndex);
            EXPECT_EQ(a->mSVectorIndex, b->mSVectorIndex);
            EXPECT_EQ(a->mTVectorIndex, b->mTVectorIndex);
            EXPECT_EQ(a->mReferenceCount, b->mReferenceCount);
            for (int l = 0; l < 2; ++l) {
                // The loaded mesh has no texture sets registered, so the ids are restored as plain
                // numbers without being looked up.
                EXPECT_EQ(a->mTextureSetID[l], b->mTextureSetID[l]);
                EXPECT_EQ(a->mBottomLeftFormat[l], b->mBottomLeftFormat[l]);
                EXPECT_EQ(a->mBottomRightFormat[l], b->mBottomRightFormat[l]);
                EXPECT_EQ(a->mTopLeftFormat[l], b->mTopLeftFormat[l]);
                EXPECT_EQ(a->mTopRightFormat[l], b->mTopRightFormat[l]);
            }
            // Masking the original leaves the valid tile flag alone, and the loaded flags must
            // equal just that.
            EXPECT_EQ(a->mFlags & kgeTMFlagValidTile, b->mFlags);
        }
    GETestFile again;
    ASSERT_EQ(loaded.Save(again), 0);
    // Comparing the bytes of a second save also covers anything in the saved form that the loop
    // above does not compare.
    EXPECT_EQ(again.mBytes, file.mBytes);
}

TEST(GETerrainMeshFile, VersionsBeforeTheFormatReadNothing)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(2, 2, 0.0f);
    GETestFile file;
    ASSERT_EQ(mesh.Save(file), 0);
    struct Case {
        unsigned long version, revision;
        long result;
    };
    // Version is compared before revision: 0.500 is still too old and 2.0 is new enough, although
    // 0 is below 101. The first form that is read is 1.101.
    for (const Case c : {Case{0, 500, 9}, Case{1, 100, 9}, Case{1, 101, 0}, Case{2, 0, 0}, Case{7, 3, 0}}) {
        file.Rewind();
        GETerrainMesh loaded;
        EXPECT_EQ(loaded.Load(c.version, c.revision, file), c.result) << c.version << "." << c.revision;
        // A refused version must leave the file where it was, and an accepted one must move it.
        EXPECT_EQ(file.mPosition == 0, c.result != 0);
    }
}

TEST(GETerrainMeshFile, HostileRecordsAreRefused)
{
    GETerrainMesh good;
    good.CreateFlatMesh(4, 4, 0.0f);
    GETestFile saved;
    ASSERT_EQ(good.Save(saved), 0);
    // Copies the good file and overwrites only the two sizes, lowest byte first. The cast to
    // unsigned makes the shifts well defined for negative sizes: -2 becomes fe ff ff ff.
    auto withHead = [&](int32_t w, int32_t h) {
        GETestFile f;
        f.mBytes = saved.mBytes;
        for (int i = 0; i < 4; ++i) {
            f.mBytes[i] = uint8_t(uint32_t(w) >> (8 * i));
            f.mBytes[4 + i] = uint8_t(uint32_t(h) >> (8 * i));
        }
        return f;
    };
    struct Case {
        const char* what;
        int32_t w, h;
    };
    // Each case fails for its own reason. 0x7ffffffe is even and positive, but adding 2 no longer
    // fits a signed 32-bit number; 1000 and 24 are fine one by one and make 1025 rows together.
    for (const Case c : {Case{"odd", 3, 4}, Case{"negative", -2, 4}, Case{"huge", 0x7ffffffe, 2},
                         Case{"beyond the point limit", 1000, 24}}) {
        GETestFile f = withHead(c.w, c.h);
        GETerrainMesh loaded;
        EXPECT_EQ(loaded.Load(2, 0, f), GETerrainMesh::kBadSavedMesh) << c.what;
        // A refused head leaves the mesh without any rows, not half built with the sizes from the
        // file.
        EXPECT_EQ(loaded.GetNumberOfPointRows(), 0u) << c.what;
    }
    // Sizes other than the caller's.
    saved.Rewind();
    GETerrainMesh other;
    // The file says 4 by 4 and the caller expects 4 by 6, so a mesh that is sound in itself is
    // still refused.
    EXPECT_EQ(other.Load(2, 0, saved, 4, 6), GETerrainMesh::kBadSavedMesh);
    // A present entry on a slot that holds no point.
    GETestFile f = withHead(4, 4);
    // Byte 8 is the present byte of slot (0, 0), a corner outside the diamond. The sizes are
    // unchanged, so only this byte can cause the refusal.
    ASSERT_EQ(f.mBytes[8], 0);
    f.mBytes[8] = 1;
    GETerrainMesh loaded;
    EXPECT_EQ(loaded.Load(2, 0, f), GETerrainMesh::kBadSavedMesh);
    // Every truncation gives the read's error.
    for (size_t cut : {size_t(3), size_t(8), saved.mBytes.size() / 2, saved.mBytes.size() - 1}) {
        GETestFile t;
        t.mBytes.assign(saved.mBytes.begin(), saved.mBytes.begin() + long(cut));
        GETerrainMesh part;
        EXPECT_EQ(part.Load(2, 0, t), 18) << cut;
    }
}

TEST(GETerrainMesh, AssigningToItselfChangesNothing)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(4, 4, 0.75f);
    GETerrainMesh& same = mesh;
    // An assignment that freed its own points before copying them would lose the height and the
    // rows checked below.
    mesh = same;
    EXPECT_EQ(mesh.GetZ(4, 4), 0.75f);
    EXPECT_EQ(mesh.GetNumberOfPointRows(), 9u);
}

TEST(GETerrainMesh, TextureSpaceVectorsFollowTheSlope)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    const unsigned long n = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 0.5f * float(x));
    // The heights changed everywhere, but only this range is recomputed, so (13, 10) must keep the
    // vector it got from the flat mesh.
    mesh.ComputeTextureSpaceVectors(U2DPoint<unsigned long>(9, 9), U2DPoint<unsigned long>(12, 12));
    GEVector s, t, normal;
    mesh.GetVertexTextureSpaceVectors(10, 10, s, t, normal);
    // One step in x climbs 0.5, so the vector along x is (1, 0, 0.5) before it is brought to
    // length one; along y nothing climbs.
    GEVector expected(1.0f, 0.0f, 0.5f);
    expected.Normalize();
    EXPECT_EQ(s, *expected.GetQuantizedVersion());
    EXPECT_EQ(t, *GEVector(0.0f, 1.0f, 0.0f).GetQuantizedVersion());
    // Outside the range asked for nothing changed.
    EXPECT_EQ(*mesh.GetVertexSVector(13, 10), *GEVector(1.0f, 0.0f, 0.0f).GetQuantizedVersion());
}

namespace {

// The infinite line against a triangle (Moller and Trumbore): the line's
// parameter at the hit, or NaN.
double LineHitsTriangle(const GE3DPoint& o, const GEVector& d, const GE3DPoint& a, const GE3DPoint& b,
                        const GE3DPoint& c)
{
    const double nan = std::nan("");
    const double e1[3] = {b.GetX() - a.GetX(), b.GetY() - a.GetY(), b.GetZ() - a.GetZ()};
    const double e2[3] = {c.GetX() - a.GetX(), c.GetY() - a.GetY(), c.GetZ() - a.GetZ()};
    const double dv[3] = {d.GetX(), d.GetY(), d.GetZ()};
    const double p[3] = {dv[1] * e2[2] - dv[2] * e2[1], dv[2] * e2[0] - dv[0] * e2[2], dv[0] * e2[1] - dv[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // A determinant near zero means that the line runs parallel to the triangle, or that the
    // triangle has no area, and the divisions below would be meaningless.
    if (std::fabs(det) < 1e-12) return nan;
    const double s[3] = {o.GetX() - a.GetX(), o.GetY() - a.GetY(), o.GetZ() - a.GetZ()};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    // u and v are the hit's weights along the two edges. The limits themselves count as inside, so
    // a line through an edge shared by two triangles is not lost between them.
    if (u < 0.0 || u > 1.0) return nan;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (dv[0] * q[0] + dv[1] * q[1] + dv[2] * q[2]) / det;
    if (v < 0.0 || u + v > 1.0) return nan;
    // The result is not limited to 0 to 1; the caller decides whether the hit lies within the
    // segment.
    return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
}

// Where the segment's x-y projection enters the unit cell (x, y), or NaN
// when it does not cross it.
double EntryIntoCell(const GE3DLine& line, double x, double y)
{
    // Begins with the whole segment and narrows it to the part inside the cell, first in x and
    // then in y. A segment that starts inside the cell therefore enters at 0.
    double lo = 0.0, hi = 1.0;
    const double p[2] = {line.GetPoint().GetX(), line.GetPoint().GetY()};
    const double d[2] = {line.GetDirection().GetX(), line.GetDirection().GetY()};
    const double min[2] = {x, y};
    for (int k = 0; k < 2; ++k) {
        // Without movement along this axis there is nothing to divide by: the segment is either
        // between the two borders all the way or never.
        if (d[k] == 0.0) {
            if (p[k] < min[k] || p[k] > min[k] + 1.0) return std::nan("");
            continue;
        }
        // For a start at 8.2, a direction of 6 and cell 9 this gives 0.8 / 6 = 0.133 and 1.8 / 6 =
        // 0.3. A negative direction yields them the other way round, hence the swap.
        double t0 = (min[k] - p[k]) / d[k], t1 = (min[k] + 1.0 - p[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    // Equal ends count as crossed, so a cell touched only at a corner is still listed.
    return lo <= hi ? lo : std::nan("");
}

} // namespace

TEST(GETerrainMeshLines, IntersectsAnswersTheFirstCellCrossedWhoseTrianglesTheLineMeets)
{
    // Independently of the walk: every valid cell the segment crosses, in
    // the order it enters them; the first one whose first or else second
    // triangle the line meets gives the answer, a hit when it lies within
    // the segment.
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(12, 12, 0.0f);
    const unsigned long n = mesh.GetNumberOfPointRows();
    // A fixed start gives the same sequence of draws in every run, so a failure can be repeated.
    uint64_t state = 12345;
    auto draw = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves the upper 24 bits, which a float holds exactly. Divided by 2 to the
        // 24th they give 0 up to but not including 1.
        return float(state >> 40) / 16777216.0f;
    };
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, draw() * 3.0f - 1.0f);
    int hits = 0, disagreements = 0;
    for (int i = 0; i < 400; ++i) {
        // Heights stay below 2, so each line starts above all ground at z 4 or more. It ends
        // between -2 and 0, which may still be above ground as low as -1, so misses occur too.
        const GE3DPoint from(4.0f + draw() * 17.0f, 4.0f + draw() * 17.0f, 4.0f + draw() * 2.0f);
        const GE3DPoint to(4.0f + draw() * 17.0f, 4.0f + draw() * 17.0f, -2.0f + draw() * 2.0f);
        const GE3DLine line(from, to);
        std::vector<std::pair<double, std::pair<unsigned long, unsigned long>>> crossed;
        // Stops one short of the last row and column because the corners at x + 1 and y + 1 are
        // read below.
        for (unsigned long y = 0; y + 1 < n; ++y)
            for (unsigned long x = 0; x + 1 < n; ++x) {
                const double entry = EntryIntoCell(line, double(x), double(y));
                if (mesh.GetIsValidTile(x, y) && !std::isnan(entry)) crossed.push_back({entry, {x, y}});
            }
        // Cells entered at the same moment, as when a line passes through a corner, keep their row
        // order, which makes the expected answer repeatable.
        std::stable_sort(crossed.begin(), crossed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        double expected = std::nan("");
        for (const auto& [entry, cell] : crossed) {
            const auto [x, y] = cell;
            const GE3DPoint p00(float(x), float(y), mesh.GetZ(x, y));
            const GE3DPoint p01(float(x), float(y + 1), mesh.GetZ(x, y + 1));
            const GE3DPoint p10(float(x + 1), float(y), mesh.GetZ(x + 1, y));
            const GE3DPoint p11(float(x + 1), float(y + 1), mesh.GetZ(x + 1, y + 1));
            // The cell is split along the edge from p01 to p10, and the second triangle is tried
            // only when the line misses the first.
            expected = LineHitsTriangle(from, line.GetDirection(), p00, p01, p10);
            if (std::isnan(expected)) expected = LineHitsTriangle(from, line.GetDirection(), p01, p11, p10);
            if (!std::isnan(expected)) break;
        }
        float t = -1.0f;
        const bool hit = mesh.Intersects(line, t);
        const bool expectedHit = !std::isnan(expected) && expected <= 1.0;
        // The reference is computed in doubles and the mesh answers in a float, so t may differ by
        // up to a thousandth.
        if (hit != expectedHit || (hit && std::fabs(t - expected) > 1e-3)) {
            ++disagreements;
            ADD_FAILURE() << i << " hit " << hit << " t " << t << " expected " << expected;
        }
        hits += hit ? 1 : 0;
    }
    // Guards against a run that agrees only because hardly any line meets the ground: more than a
    // quarter of the 400 must hit.
    EXPECT_GT(hits, 100);
    EXPECT_EQ(disagreements, 0);
}
