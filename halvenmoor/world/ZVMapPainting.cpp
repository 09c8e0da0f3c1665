// Painting terrain types on the map's points: the mesh's two texture layers
// and blend formats, the texture use counts of the terrains and the terrain
// kinds of the tiles are kept in step. Changes under the fog of war touch
// only the real layer until the local player sees the point again.

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETextureSet.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A coordinate range cut to the grid of points (nothing lies outside it), so
// that a rectangle from a script costs no more than the map.
void ClampRange(long& low, long& high, long points)
{
    // Both ends are inclusive. With 129 points, -5..200 becomes 0..128. A range wholly outside
    // ends with low above high (300..400 becomes 300..128), so the caller's loop runs zero times.
    low = std::max(low, 0L);
    high = std::min(high, points - 1);
}

} // namespace

// The table is a function-local static, so it is built on first use and shared by all ZVMap
// objects. Its key is the point's (x, y).
std::map<std::pair<long, long>, ZVMap::PaintRecord>& ZVMap::GetPaintTable()
{
    static std::map<std::pair<long, long>, PaintRecord> table;
    return table;
}

uint32_t ZVMap::GetCurrentTerrain(unsigned long x, unsigned long y) const
{
    return uint32_t(mTerrainMesh.GetTextureSetID(x, y));
}

uint32_t ZVMap::GetRealTerrain(unsigned long x, unsigned long y) const
{
    return uint32_t(mTerrainMesh.GetTextureSetID(x, y, 1));
}

uint32_t ZVMap::GetShownTerrain(unsigned long x, unsigned long y) const
{
    return uint32_t(mTerrainMesh.GetTextureSetID(x, y, 0));
}

// A reference count of 1 is not enough to count as shown; it takes 2 or more, the forced flag, or
// full visibility state 1.
bool ZVMap::IsPointShown(unsigned long x, unsigned long y, bool forced) const
{
    return forced || mTerrainMesh.GetVertexReferenceCount(x, y) > 1 || mTerrainMesh.GetFullVisibilityState() == 1;
}

// Keeps one use per painted layer: the real layer counts each time, the shown layer only when it
// is painted too. Call it before the mesh is changed, because the old terrains are read back from
// the mesh here.
void ZVMap::UseTerrainAtPoint(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool shown)
{
    // New uses are taken before old ones are dropped. Painting terrain 7 over a shown 7 goes up by
    // two and then down by two, so its count does not touch zero in between.
    ZVTerrainTable::Load(terrain);
    if (shown) ZVTerrainTable::Load(terrain);
    if (releaseOld) {
        ZVTerrainTable::Unload(GetRealTerrain(x, y));
        if (shown) ZVTerrainTable::Unload(GetShownTerrain(x, y));
    }
}

// The whole 3 x 3 block is refreshed, the point itself included. PaintPoint calls this after
// storing the new texture set, so the formats are set against the new terrain.
void ZVMap::SetFormatsAround(unsigned long x, unsigned long y)
{
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) GETextureSet::SetTextureFormat(&mTerrainMesh, x + dx, y + dy);
}

void ZVMap::PaintPoint(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool forceShown)
{
    if (!mTerrainMesh.GetIsValidPoint(x, y)) return;
    const bool shown = IsPointShown(x, y, forceShown);
    UseTerrainAtPoint(x, y, terrain, releaseOld, shown);
    mTerrainMesh.SetTextureSet(x, y, TextureSetOf(terrain), shown);
    SetFormatsAround(x, y);
}

// Uses are moved for each point separately, through PaintPoint, so an edge tile moves them for up
// to four points and points outside the mesh are skipped.
void ZVMap::PaintTile(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool forceShown)
{
    PaintPoint(x, y, terrain, releaseOld, forceShown);
    // The outer row and column of points follow the edge tiles.
    if (mTerrainMesh.GetIsEdgeTile(long(x), long(y))) {
        PaintPoint(x + 1, y, terrain, releaseOld, forceShown);
        PaintPoint(x, y + 1, terrain, releaseOld, forceShown);
        PaintPoint(x + 1, y + 1, terrain, releaseOld, forceShown);
    }
}

// Must run before the paint and before SetTerrainKind, since it reads both the tile's old kind and
// the point's old terrain. Points without a tile and tiles of water or cliff kind are not
// recorded.
void ZVMap::RecordPaint(unsigned long x, unsigned long y, uint32_t painter)
{
    const RTSTile* tile = GetTileAt(x, y);
    if (tile == nullptr) return;
    const uint32_t kind = tile->GetTerrainKind();
    if (kind == krtsKindDeepWater || kind == krtsKindCliff || kind == krtsKindShallowWater) return;
    auto& table = GetPaintTable();
    const auto key = std::make_pair(long(x), long(y));
    auto it = table.find(key);
    if (it == table.end()) {
        PaintRecord record;
        // Stored once per point, so later paints do not replace it. If painter 2 paints twice and
        // painter 3 once, the record holds the terrain from before the first paint and the counts
        // 2 and 1.
        record.mFirstTerrain = GetCurrentTerrain(x, y);
        record.mPainters.emplace_back(painter, 1);
        table.emplace(key, std::move(record));
        return;
    }
    for (auto& entry : it->second.mPainters)
        if (entry.first == painter) {
            ++entry.second;
            return;
        }
    it->second.mPainters.emplace_back(painter, 1);
}

void ZVMap::PaintTerrainAt(unsigned long x, unsigned long y, uint32_t terrain, bool forceShown, uint32_t painter)
{
    // Scripts reach this: an index that names no terrain paints nothing.
    if (!ZVTerrainTable::Exists(terrain) || !mTerrainMesh.GetIsValidPoint(x, y)) return;
    const uint32_t kind = uint32_t(ZVTerrainTable::GetKind(terrain));
    // Recording comes first here: the next two steps overwrite the kind and the terrain that
    // RecordPaint looks at.
    if ((!forceShown && terrain == mKind2Terrain) || kind == krtsKindKeptTerrain) RecordPaint(x, y, painter);
    if (RTSTile* tile = GetTileAt(x, y)) tile->SetTerrainKind(kind, int32_t(x), int32_t(y), this);
    PaintTile(x, y, terrain, true, forceShown);
}

// All four bounds are inclusive, and yTop is the larger y: rows are painted from yTop down to
// yBottom.
void ZVMap::PaintTerrainRect(long x0, long x1, long yTop, long yBottom, uint32_t terrain, bool forceShown,
                             uint32_t painter)
{
    if (!ZVTerrainTable::Exists(terrain)) return;
    const uint32_t kind = uint32_t(ZVTerrainTable::GetKind(terrain));
    const long n = long(mTerrainMesh.GetNumberOfPointRows());
    ClampRange(x0, x1, n);
    // The low end goes first, so yBottom is passed before yTop. Swapping them would cut the wrong
    // ends.
    ClampRange(yBottom, yTop, n);
    for (long y = yTop; y >= yBottom; --y)
        for (long x = x0; x <= x1; ++x) {
            const unsigned long ux = (unsigned long)x, uy = (unsigned long)y;
            if (!mTerrainMesh.GetIsValidPoint(ux, uy)) continue;
            if ((!forceShown && terrain == mKind2Terrain) || kind == krtsKindKeptTerrain) RecordPaint(ux, uy, painter);
            PaintTile(ux, uy, terrain, true, forceShown);
            if (RTSTile* tile = GetTileAt(ux, uy)) tile->SetTerrainKind(kind, int32_t(x), int32_t(y), this);
        }
}

void ZVMap::UpdateTileTexture(unsigned long x, unsigned long y)
{
    if (!mTerrainMesh.GetIsValidPoint(x, y)) return;
    // Only a point of a valid tile takes its real terrain into view (the
    // mesh clears the count of any other), so only there do the uses move.
    if (mTerrainMesh.GetIsValidTile(x, y) && mTerrainMesh.GetVertexReferenceCount(x, y) < 2 &&
        GetShownTerrain(x, y) != GetRealTerrain(x, y)) {
        // The shown layer is about to change from its old terrain to the real one, so one use
        // moves with it. This has to precede ReferenceVertex, after which the old shown index
        // could no longer be read.
        ZVTerrainTable::Load(GetRealTerrain(x, y));
        ZVTerrainTable::Unload(GetShownTerrain(x, y));
    }
    mTerrainMesh.ReferenceVertex(x, y, 12345);
}

void ZVMap::PaintCliffs(long x0, long x1, long y0, long y1, bool force)
{
    uint32_t first = 0, last = 0;
    if (!ZVCliffTerrainTable::GetTerrains(mCliffTerrain, first, last)) return;
    // Seeded alike on every machine, so the cliff pattern is too.
    URandomIntegers random(1);
    uint32_t pattern[32][32];
    // The full 32 x 32 pattern is drawn whatever rectangle is asked for, so a point's random
    // terrain depends on its coordinates alone. Point (33, 5) takes pattern[1][5] in any call.
    for (auto& row : pattern)
        for (uint32_t& cell : row) cell = first + uint32_t(random.Generate(0L, long(last - first)));
    // Two fixed slope directions. With unit normals, a difference below 0.075 means a cosine above
    // 0.925, an angle of roughly 22 degrees; slopes facing that way get the first or last cliff
    // terrain, others the pattern.
    GEVector a(0.0f, -1.0f, 1.0f), b(1.0f, 0.0f, 1.0f);
    a.Normalize();
    b.Normalize();
    const long n = long(mTerrainMesh.GetNumberOfPointRows());
    // Exclusive upper bounds: one past the last point at most.
    x0 = std::max(x0, 0L);
    y0 = std::max(y0, 0L);
    x1 = std::min(x1, n);
    y1 = std::min(y1, n);
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) {
            const unsigned long ux = (unsigned long)x, uy = (unsigned long)y;
            if (!mTerrainMesh.GetIsValidPoint(ux, uy) || !IsTileSteep(ux, uy)) continue;
            if (RTSTile* tile = GetTileAt(ux, uy)) tile->SetTerrainKind(krtsKindCliff, int32_t(x), int32_t(y), this);
            const GEVector& normal = *mTerrainMesh.GetVertexNormal(ux, uy);
            uint32_t chosen;
            if (1.0f - a.DotProduct(normal) < 0.075f)
                chosen = first;
            else if (1.0f - b.DotProduct(normal) < 0.075f)
                chosen = last;
            else
                chosen = pattern[ux % 32][uy % 32];
            // Without force, a point that already has a cliff texture keeps it. Its tile was given
            // the cliff kind above all the same.
            if (!force && ZVTerrainTable::GetKind(GetCurrentTerrain(ux, uy)) == int32_t(krtsKindCliff)) continue;
            if (!ZVTerrainTable::Exists(chosen)) continue;
            // Passing the tile's own visibility as the forced flag matters on edge tiles: if (x,
            // y) is shown, the extra outer points are painted as shown too. Otherwise each is
            // tested by itself.
            PaintTile(ux, uy, chosen, true, IsPointShown(ux, uy, false));
        }
}

// Counterpart of PaintCliffs, with the same exclusive upper bounds. Tiles that are no longer steep
// lose the cliff kind and get the default terrain.
void ZVMap::RemoveFlatCliffs(long x0, long x1, long y0, long y1)
{
    const uint32_t defaultKind = uint32_t(ZVTerrainTable::GetKind(mDefaultTerrain));
    const long n = long(mTerrainMesh.GetNumberOfPointRows());
    x0 = std::max(x0, 0L);
    y0 = std::max(y0, 0L);
    x1 = std::min(x1, n);
    y1 = std::min(y1, n);
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) {
            const unsigned long ux = (unsigned long)x, uy = (unsigned long)y;
            if (!mTerrainMesh.GetIsValidPoint(ux, uy) || IsTileSteep(ux, uy)) continue;
            RTSTile* tile = GetTileAt(ux, uy);
            // A tile of another kind is left alone, but a flat point with no tile goes on and is
            // painted with the default terrain.
            if (tile != nullptr && tile->GetTerrainKind() != krtsKindCliff) continue;
            if (tile != nullptr) tile->SetTerrainKind(defaultKind, int32_t(x), int32_t(y), this);
            PaintTile(ux, uy, mDefaultTerrain, true, IsPointShown(ux, uy, false));
        }
}
