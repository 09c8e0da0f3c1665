// The mesh interface's visible regions: rows of tiles in view per region
// against a brute force over every tile, the sky test, ring cells, hidden
// tiles between visible ones, water tiles, and when the plug-in is asked to
// rebuild its data.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

namespace {

// Stands in for a rendering plug-in: it counts how often it is asked to rebuild and then computes
// the regions. The other hooks do nothing, so results depend on the base class alone.
class RecordingMeshInterface : public GEMeshInterface {
public:
    RecordingMeshInterface(GETerrainMesh* mesh) : GEMeshInterface(mesh, nullptr, 0) {}
    ~RecordingMeshInterface() override = default;

    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    void UpdateFogOfWar(unsigned long, bool) override {}
    void UpdateVisibleTerrainData(GEViewport& viewport, unsigned long) override
    {
        ++updates;
        ComputeVisibleRegions(viewport);
    }
    int updates = 0;
};

// Builds a view over the mesh with the default field of view. The rear distance limits how much
// ground can come into view.
GEViewport Camera(const GE3DPoint& eye, const GE3DPoint& target, float rear = 60.0f)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    v.SetRearClippingDistance(rear);
    v.SetFrontClippingDistance(1.0f);
    GETransformation camera;
    camera.MakeLookAtTransform(eye, target);
    v.SetCamera(camera);
    return v;
}

// Height range in view at one tile, as the region should have stored it.
struct Expected {
    float minZ, maxZ;
};

// Every tile of the grid tested on its own with the region's rule.
std::map<int, std::map<int, Expected>> BruteForce(const GETerrainMesh& mesh, const GEViewport& v, unsigned long k)
{
    // One column per region. Region 0 samples tile centres, widens by 1 and accepts cells outside
    // the valid tiles; region 1 samples the tile's own point without widening; region 2 widens
    // most and skips the height check. These must agree with the rules in ComputeVisibleRegions,
    // or every comparison fails.
    const float offsets[] = {0.5f, 0.0f, 0.0f};
    const float expansions[] = {1.0f, 0.0f, 1.415f};
    const bool validOnly[] = {false, true, true};
    const bool checkHeight[] = {true, true, false};
    GEFrustumVolume volume;
    volume.Define(v, offsets[k], expansions[k], checkHeight[k], validOnly[k]);
    std::map<int, std::map<int, Expected>> rows;
    const long n = long(mesh.GetNumberOfPointRows());
    for (long y = 0; y < n; ++y) {
        long first = 0, last = 0;
        mesh.GetValidPointRanges(y, first, last);
        // The last x of the range is inclusive.
        for (long x = first; x <= last; ++x) {
            if (validOnly[k] && !mesh.GetIsValidTile(x, y)) continue;
            const float px = x + offsets[k], py = y + offsets[k];
            // Cells without ground under the sample point count as height 0.
            const float z = mesh.GetIsValidMeshZPoint(px, py) ? mesh.GetMeshZ(px, py) : 0.0f;
            float lo = 0, hi = 0;
            // The ground height is also passed as the floor, so the range starts no lower than the
            // ground less the widening.
            if (!volume.GetHeightRange(GE3DPoint(px, py, z), z, lo, hi)) continue;
            // Below height 0 the water surface may be in view while the bottom is not. With ground
            // at -2 and a range of -1 to 3, the ground test fails but the surface test at 0
            // passes. The high end is excluded in both.
            const bool wet = mesh.GetZ(x, y) < 0.0f;
            if (!checkHeight[k] || (lo <= z && z < hi) || (wet && lo <= 0.0f && 0.0f < hi)) rows[y][x] = {lo, hi};
        }
    }
    return rows;
}

void ExpectRegionEquals(const GETMVisibleRegion& region, const std::map<int, std::map<int, Expected>>& expected)
{
    ASSERT_EQ(region.mRows.size(), expected.size());
    // The map is sorted, so its rows come in ascending y and the first and last keys of a row are
    // its outermost visible tiles.
    size_t i = 0;
    for (const auto& [y, tiles] : expected) {
        const GETMVisibleRow& row = region.mRows[i++];
        ASSERT_EQ(row.mY, y);
        ASSERT_EQ(row.mFirstX, tiles.begin()->first);
        ASSERT_EQ(row.mLastX, tiles.rbegin()->first);
        // A row has no holes: visible tiles at 5 and 8 mean four entries, with the two between
        // them stored as hidden.
        ASSERT_EQ(row.mTiles.size(), size_t(row.mLastX - row.mFirstX + 1));
        for (size_t j = 0; j < row.mTiles.size(); ++j) {
            const GETMVisibleTileData& t = row.mTiles[j];
            ASSERT_EQ(t.mX, row.mFirstX + long(j));
            const auto found = tiles.find(t.mX);
            if (found == tiles.end()) {
                // Hidden tiles are marked by a range of 0 to 0.
                EXPECT_EQ(t.mMinZ, 0.0f);
                EXPECT_EQ(t.mMaxZ, 0.0f);
            } else {
                EXPECT_EQ(t.mMinZ, found->second.minZ);
                EXPECT_EQ(t.mMaxZ, found->second.maxZ);
            }
        }
        EXPECT_LE(region.mMinX, row.mFirstX);
        EXPECT_GE(region.mMaxX, row.mLastX);
    }
    // An empty map has no first or last key to read, so the bounds are compared only when
    // something is in view.
    if (!expected.empty()) {
        EXPECT_EQ(region.mMinY, expected.begin()->first);
        EXPECT_EQ(region.mMaxY, expected.rbegin()->first);
        EXPECT_EQ(region.mBoundsMinY, region.mMinY);
        EXPECT_EQ(region.mBoundsMaxX, region.mMaxX);
    }
}

// The rows of every region equal the brute force; gives the number of rows.
size_t ExpectRegionsMatchBruteForce(GETerrainMesh& mesh, const GEViewport& v)
{
    RecordingMeshInterface mi(&mesh);
    // ComputeVisibleRegions takes a viewport that it may change, so it gets a copy and the brute
    // force works from the original.
    GEViewport view = v;
    mi.ComputeVisibleRegions(view);
    size_t rows = 0;
    for (unsigned long k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ExpectRegionEquals(mi.GetVisibleRegion(k), BruteForce(mesh, v, k));
        rows += mi.GetVisibleRegion(k).mRows.size();
    }
    // The count lets the caller tell a real match from two empty results that agree.
    return rows;
}

class GEVisibleRegions : public testing::Test {
protected:
    void SetUp() override
    {
        // Heights repeat in steps of 0.25 from 1.0 to 2.0: point (2, 1) gives 17 % 5 = 2, hence
        // 1.5. Neighbouring tiles thus differ, and a sample taken at the wrong point shows up.
        mesh.CreateFlatMesh(16, 16, 1.0f); // 33 point rows
        // Hills and a pond below the sea level.
        for (long y = 0; y < 33; ++y)
            for (long x = 0; x < 33; ++x)
                if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 1.0f + 0.25f * float((x * 7 + y * 3) % 5));
        // Has to follow the hills, since it overwrites them. Without ground below 0 the water rule
        // would never be exercised.
        for (long y = 14; y < 18; ++y)
            for (long x = 12; x < 16; ++x) mesh.SetZ(x, y, -2.0f);
    }
    GETerrainMesh mesh;
};

TEST_F(GEVisibleRegions, RowsEqualABruteForceOverEveryTile)
{
    const struct {
        GE3DPoint eye, target;
        float rear;
        bool inView;
    } kViews[] = {
        {{16.0f, 15.9f, 20.0f}, {16.0f, 16.0f, 0.0f}, 60.0f, true}, // straight down at the middle
        {{16.0f, 4.0f, 12.0f}, {16.0f, 16.0f, 0.0f}, 60.0f, true},  // oblique
        {{2.0f, 2.0f, 6.0f}, {8.0f, 10.0f, 0.0f}, 30.0f, true},     // at the corner, partly off the map
        {{30.0f, 16.0f, 8.0f}, {40.0f, 16.0f, 0.0f}, 20.0f, false},  // looking off the map
        {{14.0f, 10.0f, 6.0f}, {14.0f, 16.0f, -2.0f}, 40.0f, true}, // at the pond
    };
    for (const auto& v : kViews) {
        SCOPED_TRACE(testing::Message() << v.eye.GetX() << "," << v.eye.GetY() << "," << v.eye.GetZ());
        const size_t rows = ExpectRegionsMatchBruteForce(mesh, Camera(v.eye, v.target, v.rear));
        // A view aimed off the map may have no rows at all; for the others, an empty result would
        // mean that nothing was tested.
        if (v.inView) {
            EXPECT_GT(rows, 0u);
        }
    }
}

TEST_F(GEVisibleRegions, RingCellsOnlyInRegionZero)
{
    RecordingMeshInterface mi(&mesh);
    // From a height of 40 the view reaches past the edge of the map, where cells are not valid
    // tiles.
    GEViewport v = Camera({16.0f, 15.9f, 40.0f}, {16.0f, 16.0f, 0.0f}, 80.0f);
    mi.ComputeVisibleRegions(v);
    bool ringInZero = false;
    for (unsigned long k = 0; k < 3; ++k)
        for (const GETMVisibleRow& row : mi.GetVisibleRegion(k).mRows)
            for (const GETMVisibleTileData& t : row.mTiles) {
                const bool valid = mesh.GetIsValidTile(t.mX, row.mY);
                if (k == 0) {
                    // One such cell is enough for region 0, while every tile in the other two
                    // regions has to be valid.
                    ringInZero = ringInZero || !valid;
                } else {
                    EXPECT_TRUE(valid) << k << ": " << t.mX << "," << row.mY;
                }
            }
    EXPECT_TRUE(ringInZero);
}

TEST(GEVisibleRegionSky, SkyOnlyWhenAFarCornerIsAboveTheGround)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(16, 16, 0.0f);
    RecordingMeshInterface mi(&mesh);
    // Looking straight down from 20 with a rear distance of 60, the far corners lie around height
    // -40, below the ground.
    GEViewport down = Camera({16.0f, 15.9f, 20.0f}, {16.0f, 16.0f, 0.0f}, 60.0f);
    mi.ComputeVisibleRegions(down);
    EXPECT_FALSE(mi.GetIsSkyVisible());
    // Almost level: the upper far corners rise some 45 units above the line of sight, far over the
    // flat ground.
    GEViewport level = Camera({16.0f, 2.0f, 3.0f}, {16.0f, 30.0f, 2.0f}, 60.0f);
    mi.ComputeVisibleRegions(level);
    EXPECT_TRUE(mi.GetIsSkyVisible());
    // A view entirely off the map takes no row.
    GEViewport away = Camera({200.0f, 200.0f, 10.0f}, {200.0f, 210.0f, 0.0f}, 20.0f);
    // The same interface is used again, so rows left from the level view would be caught here.
    mi.ComputeVisibleRegions(away);
    for (unsigned long k = 0; k < 3; ++k) EXPECT_TRUE(mi.GetVisibleRegion(k).mRows.empty());
}

TEST(GEVisibleRegionRecords, HiddenTilesBetweenVisibleOnesAndResets)
{
    GETMVisibleRow row;
    EXPECT_FALSE(row.HasTiles());
    // Empty bounds start at the opposite extremes, so the first tile or row added replaces them by
    // plain minimum and maximum.
    EXPECT_EQ(row.mFirstX, INT32_MAX);
    EXPECT_EQ(row.mY, INT32_MIN);
    row.Reset(4);
    row.AddTile({1.0f, 2.0f, 5});
    row.AddTile({1.0f, 2.0f, 8});
    // Insert places a hidden tile by its x, between tiles already in the row, whereas AddTile was
    // called in ascending order.
    row.Insert({0.0f, 0.0f, 6});
    row.Insert({0.0f, 0.0f, 7});
    ASSERT_EQ(row.mTiles.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.mTiles[i].mX, 5 + i);
    // Set before AddRow, which takes the region's y bounds from the row.
    row.mY = 3;
    GETMVisibleRegion region;
    EXPECT_EQ(region.mMaxY, INT32_MIN);
    region.AddRow(row);
    EXPECT_EQ(region.mMinX, 5);
    EXPECT_EQ(region.mMaxX, 8);
    EXPECT_EQ(region.mBoundsMaxY, 3);
    // Reset must bring back the extremes as well as drop the rows, or old bounds would leak into
    // the next computation.
    region.Reset(0);
    EXPECT_TRUE(region.mRows.empty());
    EXPECT_EQ(region.mBoundsMinX, INT32_MAX);
}

TEST(GEMeshInterfaceUpdate, RebuildsOnlyWhenDirtyOrForced)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(8, 8, 1.0f);
    RecordingMeshInterface mi(&mesh);
    GEViewport v = Camera({8.0f, 7.9f, 10.0f}, {8.0f, 8.0f, 0.0f});
    // Cleared first so that the true value found later can only come from the update. A newly
    // created mesh already counts as dirty.
    mesh.SetUpdateFOW(false);
    ASSERT_TRUE(mesh.GetIsDirty());
    EXPECT_TRUE(mi.UpdateVisibleTerrain(v, 0, false));
    EXPECT_EQ(mi.updates, 1);
    EXPECT_FALSE(mesh.GetIsDirty());
    EXPECT_TRUE(mesh.GetUpdateFOW());
    // The first update cleared the dirty mark, so this call reports false and never reaches the
    // plug-in; only the force argument gets past that.
    EXPECT_FALSE(mi.UpdateVisibleTerrain(v, 0, false));
    EXPECT_EQ(mi.updates, 1);
    EXPECT_TRUE(mi.UpdateVisibleTerrain(v, 0, true));
    EXPECT_EQ(mi.updates, 2);
    // Computing regions alone fills neither the tile count nor the texture list.
    EXPECT_EQ(mi.GetVisibleTileCount(), 0u);
    EXPECT_TRUE(mi.GetTerrainTextures().empty());
}

} // namespace
