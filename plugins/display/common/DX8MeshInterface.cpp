// The mesh interface's lists and window, their clearing, the rebuild of the
// lists for the tiles in view and the fog-of-war update.

#include "DX8MeshInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/GEViewport.h"

namespace {

// Clamps before scaling, so out-of-range components saturate: 1.5 becomes 255 and -0.2 becomes 0.
uint32_t Channel(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) & 0xFF; }

const GEVector kUp(0.0f, 0.0f, 1.0f);
const GEVector kZero(0.0f, 0.0f, 0.0f);
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The tile's five texture coordinates (p00, p10, p01, centre, p11) of an
// overlay repeating every `period` tiles at `step` per tile.
void TiledCoordinates(long x, long y, long period, float step, GETextureCoordinate* out)
{
    // The remainder of a negative number is negative in C++, so the period is added and the
    // remainder taken again: -1 with period 40 gives 39.
    const auto mod = [period](long v) { return ((v % period) + period) % period; };
    const float uA = float(mod(x)) * step - 1.0f;
    float uB = float(mod(x + 1)) * step - 1.0f;
    // On the last tile of a period the far edge wraps to the start, which would run the texture
    // backwards across the tile. With period 40 and step 0.05, x = 39 gives uA = 0.95 and uB = -1,
    // so uB becomes 1.0. The v axis runs downwards and is mended the same way.
    if (uB < uA) uB = uA + step;
    const float vA = 1.0f - float(mod(y)) * step;
    float vB = 1.0f - float(mod(y + 1)) * step;
    if (vB > vA) vB = vA - step;
    out[0] = GETextureCoordinate(uA, vA);
    out[1] = GETextureCoordinate(uB, vA);
    out[2] = GETextureCoordinate(uA, vB);
    out[3] = GETextureCoordinate((uA + uB) * 0.5f, (vA + vB) * 0.5f);
    out[4] = GETextureCoordinate(uB, vB);
}

// The four triangles of a tile fan over its five vertices.
void AddFan(DX8MaterialStorage<D3DVERTEX_STD_COLOR>& m, const uint16_t* v)
{
    // Index 3 is the centre, shared by all four triangles. Each triangle lists its corners
    // counter-clockwise in x and y, so the whole fan faces one way; swapping two indices would
    // turn one triangle over.
    m.AddTriangle(v[0], v[1], v[3]);
    m.AddTriangle(v[2], v[0], v[3]);
    m.AddTriangle(v[2], v[3], v[4]);
    m.AddTriangle(v[4], v[3], v[1]);
}

void AddFan(DX8MaterialStorage<D3DVERTEX_DOUBLEUV_COLOR>& m, const uint16_t* v)
{
    m.AddTriangle(v[0], v[1], v[3]);
    m.AddTriangle(v[2], v[0], v[3]);
    m.AddTriangle(v[2], v[3], v[4]);
    m.AddTriangle(v[4], v[3], v[1]);
}

GEVector NormalizedSum(const GEVector& a, const GEVector& b)
{
    GEVector v(a.GetX() + b.GetX(), a.GetY() + b.GetY(), a.GetZ() + b.GetZ());
    v.Normalize();
    return v;
}

// Zero at or above the water level at height 0, growing with depth to full opacity at 1.6 below: a
// height of -0.8 gives 0.5.
float CausticOpacity(float z) { return z >= 0.0f ? 0.0f : std::min(-z * 0.625f, 1.0f); }

// Replaces red, green and blue by one grey level and keeps the opacity byte, so fog updates can be
// repeated on the same vertex without losing its transparency.
uint32_t WithLevel(uint32_t color, uint8_t level)
{
    return (color & 0xFF000000u) | (uint32_t(level) << 16) | (uint32_t(level) << 8) | uint32_t(level);
}

// Keeps the entries and their storage objects for the next rebuild, whereas FreeAll deletes the
// objects and empties the list.
template <typename List>
void ResetAll(List& list)
{
    for (auto& entry : list) entry.second->Reset();
}

template <typename List>
void FreeAll(List& list)
{
    for (auto& entry : list) {
        entry.second->Free();
        delete entry.second;
    }
    list.clear();
}

} // namespace

// Opacity goes in the top byte, then red, green and blue. White at opacity 0.4 gives 0x66FFFFFF,
// as 0.4 * 255 = 102.
uint32_t DX8PackTerrainColor(const GEColor& color, float opacity)
{
    return (Channel(opacity) << 24) | (Channel(color.GetRed()) << 16) | (Channel(color.GetGreen()) << 8) |
           Channel(color.GetBlue());
}

uint16_t TerrainMaterialData::AddVertex(const GE3DPoint& p, const GEVector& normal, uint32_t color,
                                        const GETextureCoordinate& uv, const GEVector& s, const GEVector& t)
{
    // The vectors lie in an array beside the vertices. One record is pushed per vertex, so a
    // vertex and its vectors share the same index.
    if (mKeepsVectors) {
        // Reserves room in steps of 128 records when the array is full.
        if (mVectors.size() == mVectors.capacity()) mVectors.reserve(mVectors.capacity() + 128);
        mVectors.push_back({s.GetX(), s.GetY(), s.GetZ(), t.GetX(), t.GetY(), t.GetZ()});
    }
    return PushVertex({p.GetX(), p.GetY(), p.GetZ(), normal.GetX(), normal.GetY(), normal.GetZ(), color, uv.GetU(),
                       uv.GetV()});
}

uint16_t WaterMaterialData::AddVertex(const GE3DPoint& p, const GEVector& normal, const GEColor& color,
                                      float opacity, const GETextureCoordinate& uv0, const GETextureCoordinate& uv1)
{
    return PushVertex({p.GetX(), p.GetY(), p.GetZ(), normal.GetX(), normal.GetY(), normal.GetZ(),
                       DX8PackTerrainColor(color, opacity), uv0.GetU(), uv0.GetV(), uv1.GetU(), uv1.GetV()});
}

// ------------------------------------------------------------------ life

DX8MeshInterface::DX8MeshInterface(GETerrainMesh* mesh, GERasterizer* rasterizer, unsigned long screen)
    : GEMeshInterface(mesh, rasterizer, screen)
{
    std::memset(mWindow, 0, sizeof(mWindow));
}

// Frees the lists itself instead of calling ClearData, which would also call into the mesh to mark
// its vertices.
DX8MeshInterface::~DX8MeshInterface()
{
    FreeAll(mFogOfWar);
    FreeAll(mTerrainEdge);
    FreeAll(mTerrain);
    FreeAll(mWater);
    FreeAll(mWaterCaustic);
    FreeAll(mShoreLine);
    FreeAll(mShoreWave);
    mWaterIsVisible = false;
    for (const auto& pair : mTerrainTextures) {
        if (pair.first != nullptr) pair.first->Dereference();
        if (pair.second != nullptr) pair.second->Dereference();
    }
    mTerrainTextures.clear();
}

void DX8MeshInterface::Invalidate()
{
    // With the flag cleared first, ClearData stops before its loop over the mesh's vertices, and
    // later calls of UpdateVisibleTerrainData do nothing.
    mEnabled = false;
    mTextureSetChanged = false;
    RemoveData();
}

void DX8MeshInterface::DeleteData() { ClearData(false); }
void DX8MeshInterface::RemoveData() { ClearData(true); }

// Either empties the storages for reuse or, with remove, deletes them. Both ways drop the texture
// references and zero the window. It reads the region of the previous build, so it must run before
// ComputeVisibleRegions replaces that.
void DX8MeshInterface::ClearData(bool remove)
{
    if (remove) {
        FreeAll(mFogOfWar);
        FreeAll(mTerrainEdge);
        FreeAll(mTerrain);
        FreeAll(mWater);
        FreeAll(mWaterCaustic);
        FreeAll(mShoreLine);
        FreeAll(mShoreWave);
    } else {
        ResetAll(mFogOfWar);
        ResetAll(mTerrainEdge);
        ResetAll(mTerrain);
        ResetAll(mWater);
        ResetAll(mWaterCaustic);
        ResetAll(mShoreLine);
        ResetAll(mShoreWave);
    }
    mWaterIsVisible = false;
    // Gives back the references that PerformTerrainDataUpdate took, one for each texture of each
    // pair, before the pairs are forgotten.
    for (const auto& pair : mTerrainTextures) {
        if (pair.first != nullptr) pair.first->Dereference();
        if (pair.second != nullptr) pair.second->Dereference();
    }
    mTerrainTextures.clear();
    if (remove) mTextureSetChanged = false;
    std::memset(mWindow, 0, sizeof(mWindow));

    // The vertices drawn so far are no longer drawn; their levels start
    // clear so that they fade to their targets after the rebuild.
    const GETMVisibleRegion& r = mVisibleRegions[0];
    if (r.mRows.empty() || !mEnabled) return;
    // The region counts tiles, and n tiles in a line have n + 1 vertices: rows 10 to 12 give 12 -
    // 10 + 2 = 4. The limit keeps the loop inside mWindow.
    const long rows = std::min<long>(long(r.mMaxY) - r.mMinY + 2, kWindow);
    const long cols = std::min<long>(long(r.mMaxX) - r.mMinX + 2, kWindow);
    for (long i = 0; i < rows; ++i)
        for (long j = 0; j < cols; ++j) {
            const long gx = r.mMinX + j, gy = r.mMinY + i;
            if (HasVertex(gx, gy)) mMesh->SetVertexNotBeingDrawn(gx, gy);
            mWindow[j][i].mFogLevel = 255;
        }
}

bool DX8MeshInterface::HasVertex(long x, long y) const
{
    // Negative coordinates are refused before the cast, which would turn them into huge unsigned
    // values.
    return x >= 0 && y >= 0 && mMesh->GetVertex(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

TerrainMaterialData& DX8MeshInterface::Single(TerrainPolygonList& list)
{
    // Lists without a texture use this one fixed key, so all their tiles gather in a single
    // storage. The reference to the map's pointer lets a newly made storage be stored in place.
    TerrainMaterialData*& m = list[DX8MeshKey(0, nullptr)];
    if (m == nullptr) m = new TerrainMaterialData(false, false);
    return *m;
}

WaterMaterialData& DX8MeshInterface::Single(WaterPolygonList& list)
{
    WaterMaterialData*& m = list[DX8MeshKey(0, nullptr)];
    if (m == nullptr) m = new WaterMaterialData();
    return *m;
}

// ------------------------------------------------------------------ rebuild

void DX8MeshInterface::UpdateVisibleTerrainData(GEViewport& viewport, unsigned long)
{
    if (mEnabled) PerformTerrainDataUpdate(viewport);
}

void DX8MeshInterface::PerformTerrainDataUpdate(GEViewport& viewport)
{
    // Terrain storages are keyed by texture and a reset keeps their keys, so after a change of
    // texture set the entries are removed instead of being kept for textures no longer used.
    if (mTextureSetChanged)
        RemoveData();
    else
        DeleteData();
    ComputeVisibleRegions(viewport);
    // New vertices are built with fixed colours; this makes the next UpdateFogOfWar run and give
    // them their levels.
    mMesh->SetUpdateFOW(true);
    mVisibleTileCount = 0;
    for (EdgeExtent& e : mEdges) e = EdgeExtent();

    const GETMVisibleRegion& region = mVisibleRegions[0];
    for (const GETMVisibleRow& row : region.mRows) {
        const long y = row.mY;
        for (long x = row.mFirstX; x <= row.mLastX; ++x) {
            if (!HasVertex(x, y)) continue;
            mMesh->SetVertexBeingDrawn(x, y);
            // UpdateFogOfWar skips existing vertices that are not dirty, so each vertex in view is
            // marked here.
            mMesh->SetVertexFOWDirty(x, y);
            // A tile needs all four corners. On the last row or column of the map the vertex
            // itself is still marked, but no tile is built.
            if (!HasVertex(x + 1, y) || !HasVertex(x, y + 1) || !HasVertex(x + 1, y + 1)) continue;
            for (const auto& [cx, cy] : {std::pair<long, long>{x + 1, y}, {x, y + 1}, {x + 1, y + 1}}) {
                mMesh->SetVertexBeingDrawn(cx, cy);
                mMesh->SetVertexFOWDirty(cx, cy);
            }
            const unsigned long lx = static_cast<unsigned long>(x - region.mMinX);
            const unsigned long ly = static_cast<unsigned long>(y - region.mMinY);
            // A coordinate left of or below the region wraps to a huge unsigned value, so this
            // single test catches it too. BuildTile goes on to write window entries at lx + 1 and
            // ly + 1.
            if (lx >= kWindowTiles || ly >= kWindowTiles) continue;
            // A tile with a corner at no finite height (a damaged saved map)
            // has no surface to draw.
            if (!std::isfinite(mMesh->GetZ(x, y)) || !std::isfinite(mMesh->GetZ(x + 1, y)) ||
                !std::isfinite(mMesh->GetZ(x, y + 1)) || !std::isfinite(mMesh->GetZ(x + 1, y + 1)))
                continue;
            BuildTile(x, y, long(lx), long(ly));
        }
    }

    // The extents were collected by BuildTile, so edges and corners can only be generated after
    // the loop over the tiles.
    if (mEdges[kFront].found) GenerateEdgePolygons(viewport, kFront, mEdges[kFront]);
    if (mEdges[kBack].found) GenerateEdgePolygons(viewport, kBack, mEdges[kBack]);
    if (mEdges[kLeft].found) GenerateEdgePolygons(viewport, kLeft, mEdges[kLeft]);
    if (mEdges[kRight].found) GenerateEdgePolygons(viewport, kRight, mEdges[kRight]);
    // A corner is made when either of its edges came into view, so one of the two extents passed
    // may still be the empty one set before the loop.
    if (mEdges[kFront].found || mEdges[kLeft].found)
        GenerateCornerPolygons(viewport, kFront, mEdges[kFront], kLeft, mEdges[kLeft]);
    if (mEdges[kFront].found || mEdges[kRight].found)
        GenerateCornerPolygons(viewport, kFront, mEdges[kFront], kRight, mEdges[kRight]);
    if (mEdges[kBack].found || mEdges[kLeft].found)
        GenerateCornerPolygons(viewport, kBack, mEdges[kBack], kLeft, mEdges[kLeft]);
    if (mEdges[kBack].found || mEdges[kRight].found)
        GenerateCornerPolygons(viewport, kBack, mEdges[kBack], kRight, mEdges[kRight]);

    // References are taken once the set of pairs is complete, so a texture used by many tiles is
    // counted per pair and not per tile. ClearData and the destructor undo exactly this.
    for (const auto& pair : mTerrainTextures) {
        if (pair.first != nullptr) pair.first->Reference();
        if (pair.second != nullptr) pair.second->Reference();
    }
}

void DX8MeshInterface::BuildTile(long x, long y, long lx, long ly)
{
    GETerrainMesh& mesh = *mMesh;
    ++mVisibleTileCount;
    mWindow[lx][ly].mTileBuilt = 1;

    // A tile joins at most one of front and back and at most one of left and right, so a tile in
    // the corner of the map extends two edges.
    if (mesh.GetIsTopEdgePoint(x, y + 1))
        mEdges[kFront].Add(x, y);
    else if (mesh.GetIsBottomEdgePoint(x + 1, y))
        mEdges[kBack].Add(x, y);
    if (mesh.GetIsLeftEdgePoint(x, y))
        mEdges[kLeft].Add(x, y);
    else if (mesh.GetIsRightEdgePoint(x + 1, y + 1))
        mEdges[kRight].Add(x, y);

    const float z00 = mesh.GetZ(x, y), z10 = mesh.GetZ(x + 1, y), z01 = mesh.GetZ(x, y + 1),
                z11 = mesh.GetZ(x + 1, y + 1);
    // One corner below height 0 is enough for the tile to get water and caustics.
    const bool water = z00 < 0.0f || z10 < 0.0f || z01 < 0.0f || z11 < 0.0f;
    mWindow[lx][ly].mVertexUsed = mWindow[lx + 1][ly].mVertexUsed = mWindow[lx][ly + 1].mVertexUsed =
        mWindow[lx + 1][ly + 1].mVertexUsed = 1;

    const GE3DPoint p[5] = {GE3DPoint(float(x), float(y), z00), GE3DPoint(float(x + 1), float(y), z10),
                            GE3DPoint(float(x), float(y + 1), z01),
                            GE3DPoint(float(x) + 0.5f, float(y) + 0.5f, (z00 + z11) * 0.5f),
                            GE3DPoint(float(x + 1), float(y + 1), z11)};

    // Terrain layers: one per distinct texture set among the corners.
    const long cx[4] = {x, x + 1, x, x + 1}, cy[4] = {y, y, y + 1, y + 1};
    GEVector s[5], t[5], n[5];
    // Corner order of the vectors follows the vertex order p00, p10, p01, -, p11.
    const int slot[4] = {0, 1, 2, 4};
    for (int k = 0; k < 4; ++k) mesh.GetVertexTextureSpaceVectors(cx[k], cy[k], s[slot[k]], t[slot[k]], n[slot[k]]);
    // The centre vertex lies midway between p00 and p11, as its height does, so its vectors are
    // blended from those two corners alone.
    s[3] = NormalizedSum(s[0], s[4]);
    t[3] = NormalizedSum(t[0], t[4]);
    n[3] = NormalizedSum(n[0], n[4]);
    GETextureSet* sets[4];
    for (int k = 0; k < 4; ++k) sets[k] = mesh.GetRegisteredTextureSet(mesh.GetTextureSetID(cx[k], cy[k]));
    // Each corner is asked for the quadrant that faces this tile: seen from (x, y) the tile is to
    // the top right, from (x + 1, y) to the top left.
    const unsigned char formats[4] = {mesh.GetTextureFormatTopRight(x, y), mesh.GetTextureFormatTopLeft(x + 1, y),
                                      mesh.GetTextureFormatBottomRight(x, y + 1),
                                      mesh.GetTextureFormatBottomLeft(x + 1, y + 1)};
    for (int k = 0; k < 4; ++k) {
        bool repeated = false;
        // Corners sharing a set produce one layer, using the format of the first. Sets A, B, A, A
        // give layer A with formats[0] and layer B with formats[1].
        for (int j = 0; j < k; ++j) repeated = repeated || sets[j] == sets[k];
        if (!repeated) AddTerrainLayer(sets[k], formats[k], p, n, s, t);
    }

    // Fog of war over the tile.
    const uint32_t black[5] = {kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack};
    // The overlay repeats every 40 tiles, and 40 * 0.05 = 2 spans the coordinates from -1 to 1.
    AddTiledTile(Single(mFogOfWar), p, x, y, 40, 0.05f, black);

    if (mesh.GetShoreSegmentCount(x, y) != 0) AddShorePolygons(x, y);

    if (water) {
        float o[5] = {CausticOpacity(z00), CausticOpacity(z10), CausticOpacity(z01), 0.0f, CausticOpacity(z11)};
        // Takes the fainter of the two diagonals for the centre. Opacities 0, 1, 1, 0 at the
        // corners average to 0 and 1, so the centre gets 0.
        o[3] = std::min((o[0] + o[4]) * 0.5f, (o[1] + o[2]) * 0.5f);
        uint32_t colors[5];
        for (int k = 0; k < 5; ++k) colors[k] = DX8PackTerrainColor(GEColor(1.0f, 1.0f, 1.0f), o[k]);
        AddTiledTile(Single(mWaterCaustic), p, x, y, 2, 1.0f, colors);
        AddWaterTile(x, y, lx, ly);
    }
}

void DX8MeshInterface::AddTerrainLayer(GETextureSet* set, unsigned char format, const GE3DPoint* p, const GEVector* n,
                                       const GEVector* s, const GEVector* t)
{
    // Corner formats and set ids come from saved maps: a layer without a set
    // or with a format beyond the two atlases is not drawn.
    if (set == nullptr || format >= 32) return;
    GETexture* texture = nullptr;
    GETexture* normal = nullptr;
    GETextureCoordinate corner;
    float size = 0.0f, half = 0.0f;
    set->GetTextureData(format, texture, normal, corner, size, half);
    // Tiles with the same draw priority and texture append to one storage. The lookup inserts a
    // null pointer for a new key, which the next line replaces.
    TerrainMaterialData*& m = mTerrain[DX8MeshKey(static_cast<uint32_t>(set->GetDrawPriority()), texture)];
    if (m == nullptr) m = new TerrainMaterialData(true, format >= 16);
    mTerrainTextures.insert({texture, normal});
    const float u = corner.GetU(), v = corner.GetV();
    // Follows the vertex order p00, p10, p01, centre, p11; v falls as y grows, so the corner
    // returned by the set belongs to p00.
    const GETextureCoordinate uv[5] = {GETextureCoordinate(u, v), GETextureCoordinate(u + size, v),
                                       GETextureCoordinate(u, v - size), GETextureCoordinate(u + half, v - half),
                                       GETextureCoordinate(u + size, v - size)};
    // The piece is opened with its 5 vertices and 4 triangles before any is added. The indices
    // come from AddVertex because the storage may already hold other tiles.
    m->BeginPiece(5, 4);
    uint16_t idx[5];
    for (int k = 0; k < 5; ++k) idx[k] = m->AddVertex(p[k], n[k], kOpaqueWhite, uv[k], s[k], t[k]);
    AddFan(*m, idx);
}

void DX8MeshInterface::AddTiledTile(TerrainMaterialData& m, const GE3DPoint* p, long x, long y, long period,
                                    float step, const uint32_t* colors)
{
    GETextureCoordinate uv[5];
    TiledCoordinates(x, y, period, step, uv);
    m.BeginPiece(5, 4);
    uint16_t idx[5];
    // These overlays lie flat in their lighting: all vertices get the upward normal, whatever the
    // slope, and zero texture vectors.
    for (int k = 0; k < 5; ++k) idx[k] = m.AddVertex(p[k], kUp, colors[k], uv[k], kZero, kZero);
    AddFan(m, idx);
}

void DX8MeshInterface::AddWaterTile(long x, long y, long lx, long ly)
{
    // Marks all four corners, so neighbouring water tiles set the same entries again without harm.
    mWindow[lx][ly].mWaterVertex = mWindow[lx + 1][ly].mWaterVertex = mWindow[lx][ly + 1].mWaterVertex =
        mWindow[lx + 1][ly + 1].mWaterVertex = 1;
    mWaterIsVisible = true;
    WaterMaterialData& m = Single(mWater);
    GETextureCoordinate uv0[5], uv1[5];
    // Two layers of coordinates with different repeats: every 3 tiles for the first and every 20
    // for the second. Both span 2 units, since 3 * 0.6666667 and 20 * 0.1 come to 2.
    TiledCoordinates(x, y, 3, 0.6666667f, uv0);
    TiledCoordinates(x, y, 20, 0.1f, uv1);
    // The surface is flat at height 0, unlike the caustics, which follow the terrain points.
    const GE3DPoint p[5] = {GE3DPoint(float(x), float(y), 0.0f), GE3DPoint(float(x + 1), float(y), 0.0f),
                            GE3DPoint(float(x), float(y + 1), 0.0f),
                            GE3DPoint(float(x) + 0.5f, float(y) + 0.5f, 0.0f),
                            GE3DPoint(float(x + 1), float(y + 1), 0.0f)};
    m.BeginPiece(5, 4);
    uint16_t idx[5];
    for (int k = 0; k < 5; ++k) idx[k] = m.AddVertex(p[k], kUp, GEColor(1.0f, 1.0f, 1.0f), 0.4f, uv0[k], uv1[k]);
    AddFan(m, idx);
}

// ------------------------------------------------------------------ fog of war

void DX8MeshInterface::UpdateFogOfWar(unsigned long elapsed, bool fullVisibility)
{
    const GETMVisibleRegion& r = mVisibleRegions[0];
    // The mesh's flag is set by a rebuild and cleared below once all levels have settled, so a
    // still scene costs nothing here.
    if (r.mRows.empty() || !mMesh->GetUpdateFOW()) return;
    const float seconds = float(elapsed) * 0.001f;
    bool changed = false;
    const long cols = std::min<long>(long(r.mMaxX) - r.mMinX + 2, kWindow);
    const long rows = std::min<long>(long(r.mMaxY) - r.mMinY + 2, kWindow);
    GETerrainMesh& mesh = *mMesh;
    for (long j = 0; j < cols; ++j)
        for (long i = 0; i < rows; ++i) {
            const long gx = r.mMinX + j, gy = r.mMinY + i;
            TerrainVertexData& rec = mWindow[j][i];
            const bool exists = HasVertex(gx, gy);
            uint8_t target = 0;
            if (fullVisibility) {
                // With full visibility the reference counts and dirty marks are not consulted: a
                // valid tile aims at 255 and anything else at 0.
                target = exists && mesh.GetIsValidTile(gx, gy) ? 255 : 0;
            } else {
                // A vertex outside the map has no dirty mark and is worked out on every pass. It
                // needs a level because GetFogLevelAt averages over neighbouring window entries.
                if (exists && !mesh.GetIsVertexFOWDirty(gx, gy)) continue;
                // Averages the 3 by 3 neighbourhood, which softens the border of the fog. A count
                // of two or more adds 1/9, a count of one adds 1/18. Four neighbours of the first
                // kind and four of the second give 2/3, a target of 170; neighbours off the map
                // add nothing.
                float sum = 0.0f;
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        if (!HasVertex(gx + dx, gy + dy)) continue;
                        const unsigned long count = mesh.GetVertexReferenceCount(gx + dx, gy + dy);
                        if (count >= 2)
                            sum += 0.11111111f;
                        else if (count == 1)
                            sum += 0.055555556f;
                    }
                const long value = std::lround(255.0f * sum);
                target = static_cast<uint8_t>(std::min<long>(value, 255));
            }
            rec.mFogTarget = target;
            // The mark is cleared only when the level has arrived, so a fading vertex stays dirty
            // and is visited again on the next pass.
            if (rec.mFogLevel == target) {
                if (exists) mesh.SetVertexFOWNotDirty(gx, gy);
                continue;
            }
            const float level = float(rec.mFogLevel);
            if (target > rec.mFogLevel) {
                // Levels move by 128 per second, so a full fade takes about two seconds; 500 ms
                // move a level by 64. The result is compared as a long before it is narrowed, so
                // it stops at the target and cannot wrap past 255.
                const long next = std::lround(level + seconds * 128.0f);
                rec.mFogLevel = next <= target ? static_cast<uint8_t>(next) : target;
            } else {
                const long next = std::lround(level - seconds * 128.0f);
                rec.mFogLevel = next >= target ? static_cast<uint8_t>(next) : target;
            }
            changed = true;
        }
    // Colours are written after all window levels have moved, because each vertex may read up to
    // four of them.
    UpdateTerrainFogOfWarPolygons(mTerrain);
    UpdateTerrainFogOfWarPolygons(mFogOfWar);
    UpdateTerrainFogOfWarPolygons(mWaterCaustic);
    UpdateWaterFogOfWarPolygons(mWater, true);
    UpdateWaterFogOfWarPolygons(mShoreLine, false);
    UpdateWaterFogOfWarPolygons(mShoreWave, false);
    // Any level that moved asks for another pass. The pass in which the last one arrives still
    // counts as a change, so one more follows to clear the dirty marks.
    mesh.SetUpdateFOW(changed);
}

uint8_t DX8MeshInterface::GetFogLevelAt(float x, float y) const
{
    const GETMVisibleRegion& r = mVisibleRegions[0];
    if (!std::isfinite(x) || !std::isfinite(y) || r.mRows.empty()) return 0;
    const float fx = std::floor(x), fy = std::floor(y);
    // The range is tested in double before converting to long, so a far-off coordinate cannot
    // overflow the conversion.
    const double lxd = double(fx) - r.mMinX, lyd = double(fy) - r.mMinY;
    if (lxd < 0.0 || lyd < 0.0 || lxd >= kWindow || lyd >= kWindow) return 0;
    const long lx = long(lxd), ly = long(lyd);
    // Tile corners have whole x and y and tile centres have halves in both, so x alone tells them
    // apart. A corner takes its own level.
    if (x == fx) return mWindow[lx][ly].mFogLevel;
    const auto at = [this](long a, long b) { return a < kWindow && b < kWindow ? long(mWindow[a][b].mFogLevel) : 0L; };
    const long sum = at(lx, ly) + at(lx + 1, ly) + at(lx, ly + 1) + at(lx + 1, ly + 1);
    // Averages the four surrounding vertices, with entries beyond the window counting as 0. Levels
    // 255, 255, 0 and 0 give 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(0.25f * float(sum)));
}

void DX8MeshInterface::UpdateTerrainFogOfWarPolygons(TerrainPolygonList& list)
{
    for (auto& entry : list) {
        TerrainMaterialData& m = *entry.second;
        D3DVERTEX_STD_COLOR* v = m.GetVertices();
        // The stored x and y are map coordinates, so each vertex finds its level without any
        // record of the tile it came from.
        for (unsigned long i = 0; i < m.GetVertexCount(); ++i) v[i].color = WithLevel(v[i].color, GetFogLevelAt(v[i].x, v[i].y));
    }
}

void DX8MeshInterface::UpdateWaterFogOfWarPolygons(WaterPolygonList& list, bool count)
{
    unsigned long clear = 0, total = 0;
    for (auto& entry : list) {
        WaterMaterialData& m = *entry.second;
        D3DVERTEX_DOUBLEUV_COLOR* v = m.GetVertices();
        for (unsigned long i = 0; i < m.GetVertexCount(); ++i) {
            const uint8_t level = GetFogLevelAt(v[i].x, v[i].y);
            v[i].color = WithLevel(v[i].color, level);
            // Counts vertices at full level, not tiles: 4 clear among 10 give 0.4. The caller asks
            // for this only with the water surface, so the shore lists leave the percentage alone.
            clear += level == 255 ? 1 : 0;
            ++total;
        }
    }
    if (!count) return;
    if (total > 0)
        mVisibleWaterTilePercentage = float(clear) / float(total);
    else
        mVisibleWaterTilePercentage = list.size() == 1 && mWaterIsVisible ? 1.0f : 0.0f;
}
