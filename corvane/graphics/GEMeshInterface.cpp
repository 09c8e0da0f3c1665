/*
 * Works out which terrain tiles a viewport shows. The frustum is projected onto the ground as a
 * convex outline, its rows are clipped to the mesh, and each tile is tested once per region
 * set-up, so that one pass fills every visible region. The same pass decides whether the sky
 * shows. UpdateVisibleTerrain guards the rebuild with the mesh's dirty flag.
 */
#include "corvane/graphics/GEMeshInterface.h"

#include <algorithm>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/U2DPolygon.h"

namespace {

// What differs between the regions: where in a tile the height is sampled, the expansion handed to
// the helper, whether invalid tiles are passed over, and whether the ground must lie within the
// visible height range.
struct RegionSetUp {
    float sampleOffset;
    float expansion;
    bool validTilesOnly;
    bool checkHeight;
};

// Indexed by region number, so the order of the entries matters. The first samples tile middles,
// the other two tile origins; the last accepts a tile whatever its height.
constexpr RegionSetUp kRegionSetUps[GEMeshInterface::kRegionCount] = {
    {0.5f, 1.0f, false, true},
    {0.0f, 0.0f, true, true},
    {0.0f, 1.415f, true, false},
};

float HeightOrZero(const GETerrainMesh& mesh, float x, float y)
{
    // The validity test comes first, so points off the mesh count as height 0 and GetMeshZ is not
    // asked about them.
    return mesh.GetIsValidMeshZPoint(x, y) ? mesh.GetMeshZ(x, y) : 0.0f;
}

bool AboveTerrain(const GETerrainMesh& mesh, const GE3DPoint& p)
{
    return p.GetZ() > std::min(HeightOrZero(mesh, p.GetX(), p.GetY()), 0.0f);
}

} // namespace

bool GEMeshInterface::UpdateVisibleTerrain(GEViewport& viewport, unsigned long screen, bool force)
{
    if (!mMesh->GetIsDirty() && !force) return false;
    UpdateVisibleTerrainData(viewport, screen);
    // Cleared only after the rebuild, so that the next unforced call returns false until something
    // marks the mesh dirty again.
    mMesh->SetIsDirty(false);
    mMesh->SetUpdateFOW(true);
    return true;
}

void GEMeshInterface::ComputeVisibleRegions(GEViewport& viewport)
{
    const GETerrainMesh& mesh = *mMesh;
    const long n = static_cast<long>(mesh.GetNumberOfPointRows());
    GETMVisibleRegionRunTimeHelper helpers[kRegionCount];
    for (unsigned long k = 0; k < kRegionCount; ++k) {
        mVisibleRegions[k].Reset(static_cast<unsigned long>(n));
        const RegionSetUp& s = kRegionSetUps[k];
        helpers[k].Initialize(viewport, s.sampleOffset, s.expansion, s.checkHeight, s.validTilesOnly);
    }

    std::vector<GE3DPoint> corners;
    GE3DPoint center;
    viewport.GetFrustrumWorldPoints(corners, center);

    // The sky shows when a far corner, or the middle of a far edge, is above
    // the ground.
    mSkyIsVisible = false;
    // Walks around the far rectangle, so that neighbouring entries, and 5 back to 1, share an
    // edge. In the order 1, 3, 5, 7 the pairs 3-5 and 7-1 would be diagonals.
    const int kFarCycle[4] = {1, 3, 7, 5};
    for (int i = 0; i < 4 && !mSkyIsVisible; ++i) {
        const GE3DPoint& c = corners[kFarCycle[i]];
        const GE3DPoint& d = corners[kFarCycle[(i + 1) % 4]];
        GE3DPoint middle;
        middle.Interpolate(c, d, 0.5f, 0.5f);
        mSkyIsVisible = AboveTerrain(mesh, c) || AboveTerrain(mesh, middle);
    }

    // The ground outline: the frustum's corners grown by 2 across the ground.
    std::vector<U2DPoint<float>> outline;
    outline.reserve(corners.size() * 4);
    for (const GE3DPoint& p : corners) {
        outline.emplace_back(p.GetX() - 2.0f, p.GetY());
        outline.emplace_back(p.GetX(), p.GetY() - 2.0f);
        outline.emplace_back(p.GetX() + 2.0f, p.GetY());
        outline.emplace_back(p.GetX(), p.GetY() + 2.0f);
    }
    U2DConvexHull<float> hull;
    hull.Create(outline, false);
    U2DRowSpans spans;
    hull.ComputeEdgeRows(spans);

    GETMVisibleRow rows[kRegionCount];
    std::vector<GETMVisibleTileData> hidden[kRegionCount];
    for (const auto& [y, span] : spans) {
        // Stopping here relies on the spans coming in ascending y; rows before the mesh are merely
        // skipped.
        if (y >= n) break;
        if (y < 0) continue;
        // The two ends of a span may come in either order.
        long lo = std::min(span.first, span.second);
        long hi = std::max(span.first, span.second);
        long first = 0, last = 0;
        mesh.GetValidPointRanges(static_cast<unsigned long>(y), first, last);
        if (hi < first || lo > last) continue;
        // With valid points 10 to 20, a span of 5 to 14 becomes 10 to 14, which is 5 tiles; a span
        // of 25 to 30 was dropped above.
        lo = std::max(lo, first);
        hi = std::min(hi, last);
        const unsigned long count = static_cast<unsigned long>(hi - lo + 1);
        for (unsigned long k = 0; k < kRegionCount; ++k) {
            hidden[k].clear();
            hidden[k].reserve(count);
            rows[k].Reset(count);
            rows[k].mY = y;
        }
        for (long x = lo; x <= hi; ++x) {
            const bool valid = mesh.GetIsValidTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
            for (unsigned long k = 0; k < kRegionCount; ++k) {
                const GETMVisibleRegionRunTimeHelper& h = helpers[k];
                if (h.mValidTilesOnly && !valid) continue;
                const float px = float(x) + h.mSampleOffset;
                const float py = float(y) + h.mSampleOffset;
                const float z = HeightOrZero(mesh, px, py);
                float zmin = 0.0f, zmax = 0.0f;
                bool visible = false;
                if (h.ComputeZRange(GE3DPoint(px, py, z), zmin, zmax)) {
                    const bool underWater = mesh.GetIsValidPoint(static_cast<unsigned long>(x),
                                                                 static_cast<unsigned long>(y)) &&
                                            mesh.GetZ(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) < 0.0f;
                    // The height range excludes its upper end. A tile under water also counts when
                    // the surface at 0 is in range: ground at -5 with a range of -2 to 3 fails the
                    // first test but passes the second.
                    visible = !h.mCheckHeight || (zmin <= z && z < zmax) ||
                              (underWater && zmin <= 0.0f && 0.0f < zmax);
                }
                if (visible) {
                    rows[k].AddTile(GETMVisibleTileData(zmin, zmax, static_cast<int32_t>(x)));
                } else {
                    // Remembered with an empty height range, in case the tile turns out to lie
                    // between visible ones.
                    hidden[k].emplace_back(0.0f, 0.0f, static_cast<int32_t>(x));
                }
            }
        }
        for (unsigned long k = 0; k < kRegionCount; ++k) {
            if (!rows[k].HasTiles()) continue;
            for (const GETMVisibleTileData& t : hidden[k]) {
                // Fills the gaps inside a row: with 4, 5 and 8 visible and 3, 6, 7 and 9 hidden,
                // only 6 and 7 are inserted. This has to wait until the whole row is scanned, when
                // its last visible tile is known. Invalid tiles passed over above are not in the
                // list and stay out.
                if (t.mX > rows[k].mFirstX && t.mX < rows[k].mLastX) rows[k].Insert(t);
            }
            mVisibleRegions[k].AddRow(rows[k]);
        }
    }
}
