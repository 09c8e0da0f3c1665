#pragma once
// The display plug-in's drawable form of a terrain mesh for one screen: for
// the part of the map in view, ready-made vertex and index lists grouped by
// material (terrain layers, map edge skirts, fog of war, water caustics,
// water, shore lines and shore waves), a window of per-vertex records with
// the fog level of every vertex in view, and the fog-of-war update that
// fades those levels and writes them into the list colours.
//
// A material is cut into slices that each stay within one batch of the
// terrain passes (9000 vertices, 6144 triangles); every slice indexes its
// vertices from 0, so a long list is drawn as several batches instead of
// being dropped or wrapping its 16-bit indices.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVector.h"

class GETMShoreSegment;
class GETextureSet;
class GEViewport;

// Position, normal, A8R8G8B8 colour, one coordinate pair: 36 bytes.
struct D3DVERTEX_STD_COLOR {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(D3DVERTEX_STD_COLOR) == 36);

// The texture-space S and T vectors beside a terrain vertex: 24 bytes.
struct D3DVERTEX_TERRAIN_STREAM1 {
    float sx, sy, sz;
    float tx, ty, tz;
};
static_assert(sizeof(D3DVERTEX_TERRAIN_STREAM1) == 24);

// Position, normal, A8R8G8B8 colour, two coordinate pairs: 44 bytes.
struct D3DVERTEX_DOUBLEUV_COLOR {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u0, v0, u1, v1;
};
static_assert(sizeof(D3DVERTEX_DOUBLEUV_COLOR) == 44);

// The largest batch the terrain passes draw.
inline constexpr unsigned long kDX8TerrainBatchVertices = 9000;
inline constexpr unsigned long kDX8TerrainBatchTriangles = 6144;

// A8R8G8B8 of a colour and an opacity, each channel x 255 rounded to nearest.
uint32_t DX8PackTerrainColor(const GEColor& color, float opacity);

// Vertices and 16-bit indices of one material, grown in steps of 128
// vertices and 384 indices, cut into slices of at most one batch.
template <typename VertexType>
class DX8MaterialStorage {
public:
    using Vertex = VertexType;
    struct Slice {
        unsigned long firstVertex, vertexCount, firstIndex, indexCount;
    };

    DX8MaterialStorage()
    {
        mVertices.reserve(128);
        mIndices.reserve(384);
        mSliceStarts.push_back({0, 0});
    }

    unsigned long GetVertexCount() const { return static_cast<unsigned long>(mVertices.size()); }
    unsigned long GetVertexCapacity() const { return static_cast<unsigned long>(mVertices.capacity()); }
    unsigned long GetIndexCount() const { return static_cast<unsigned long>(mIndices.size()); }
    unsigned long GetIndexCapacity() const { return static_cast<unsigned long>(mIndices.capacity()); }
    const Vertex* GetVertices() const { return mVertices.data(); }
    Vertex* GetVertices() { return mVertices.data(); }
    const uint16_t* GetIndices() const { return mIndices.data(); }

    // Starts a new slice when a piece of this many vertices and triangles
    // would take the current one past a batch.
    void BeginPiece(unsigned long vertices, unsigned long triangles)
    {
        const auto& open = mSliceStarts.back();
        const unsigned long v = GetVertexCount() - open.first;
        const unsigned long t = (GetIndexCount() - open.second) / 3;
        if (v == 0 && t == 0) return;
        if (v + vertices > kDX8TerrainBatchVertices || t + triangles > kDX8TerrainBatchTriangles)
            mSliceStarts.push_back({GetVertexCount(), GetIndexCount()});
    }
    // Appends three indices, relative to the current slice, in this order.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c)
    {
        GrowIndices();
        mIndices.push_back(a);
        mIndices.push_back(b);
        mIndices.push_back(c);
    }

    unsigned long GetSliceCount() const { return static_cast<unsigned long>(mSliceStarts.size()); }
    Slice GetSlice(unsigned long i) const
    {
        const auto& s = mSliceStarts[i];
        const bool last = i + 1 == mSliceStarts.size();
        const unsigned long vEnd = last ? GetVertexCount() : mSliceStarts[i + 1].first;
        const unsigned long iEnd = last ? GetIndexCount() : mSliceStarts[i + 1].second;
        return {s.first, vEnd - s.first, s.second, iEnd - s.second};
    }

    // Counts to 0, storage kept.
    void Reset()
    {
        mVertices.clear();
        mIndices.clear();
        mSliceStarts.assign(1, {0, 0});
    }
    // Storage released.
    void Free()
    {
        std::vector<Vertex>().swap(mVertices);
        std::vector<uint16_t>().swap(mIndices);
        mSliceStarts.assign(1, {0, 0});
    }

protected:
    // The new vertex's index within the current slice.
    uint16_t PushVertex(const Vertex& v)
    {
        if (mVertices.size() == mVertices.capacity()) mVertices.reserve(mVertices.capacity() + 128);
        mVertices.push_back(v);
        return static_cast<uint16_t>(mVertices.size() - 1 - mSliceStarts.back().first);
    }
    void GrowIndices()
    {
        if (mIndices.size() + 3 > mIndices.capacity()) mIndices.reserve(mIndices.capacity() + 384);
    }

    std::vector<Vertex> mVertices;
    std::vector<uint16_t> mIndices;
    // (first vertex, first index) of every slice.
    std::vector<std::pair<unsigned long, unsigned long>> mSliceStarts;
};

class TerrainMaterialData : public DX8MaterialStorage<D3DVERTEX_STD_COLOR> {
public:
    TerrainMaterialData(bool keepsVectors, bool blendLayer) : mKeepsVectors(keepsVectors), mBlendLayer(blendLayer)
    {
        if (mKeepsVectors) mVectors.reserve(128);
    }

    bool GetKeepsVectors() const { return mKeepsVectors; }
    bool GetIsBlendLayer() const { return mBlendLayer; }
    const D3DVERTEX_TERRAIN_STREAM1* GetVectors() const { return mVectors.data(); }

    uint16_t AddVertex(const GE3DPoint& p, const GEVector& normal, const GEColor& color, float opacity,
                       const GETextureCoordinate& uv, const GEVector& s, const GEVector& t)
    {
        return AddVertex(p, normal, DX8PackTerrainColor(color, opacity), uv, s, t);
    }
    uint16_t AddVertex(const GE3DPoint& p, const GEVector& normal, uint32_t color, const GETextureCoordinate& uv,
                       const GEVector& s, const GEVector& t);

    void Reset()
    {
        DX8MaterialStorage::Reset();
        mVectors.clear();
    }
    void Free()
    {
        DX8MaterialStorage::Free();
        std::vector<D3DVERTEX_TERRAIN_STREAM1>().swap(mVectors);
    }

private:
    std::vector<D3DVERTEX_TERRAIN_STREAM1> mVectors;
    bool mKeepsVectors;
    bool mBlendLayer;
};

class WaterMaterialData : public DX8MaterialStorage<D3DVERTEX_DOUBLEUV_COLOR> {
public:
    uint16_t AddVertex(const GE3DPoint& p, const GEVector& normal, const GEColor& color, float opacity,
                       const GETextureCoordinate& uv0, const GETextureCoordinate& uv1);
};

// The window record of one vertex in view.
struct TerrainVertexData {
    uint8_t mFogLevel;    // current level, 0 black to 255 clear
    uint8_t mFogTarget;   // the target of the last fog update
    uint8_t mVertexUsed;  // a corner of a tile built by the last update
    uint8_t mWaterVertex; // a corner of a built water tile
    uint8_t mTileBuilt;   // the tile whose lowest corner this is was built
};
static_assert(sizeof(TerrainVertexData) == 5);

// Lists are ordered by draw priority, then by texture address.
struct MeshRenderOrderLessThan {
    bool operator()(const std::pair<uint32_t, GETexture*>& a, const std::pair<uint32_t, GETexture*>& b) const
    {
        if (a.first != b.first) return a.first < b.first;
        return std::less<GETexture*>()(a.second, b.second);
    }
};

using DX8MeshKey = std::pair<uint32_t, GETexture*>;
using TerrainPolygonList = std::map<DX8MeshKey, TerrainMaterialData*, MeshRenderOrderLessThan>;
using WaterPolygonList = std::map<DX8MeshKey, WaterMaterialData*, MeshRenderOrderLessThan>;

class DX8MeshInterface : public GEMeshInterface {
public:
    // The window spans 151 x 151 vertices: up to 150 x 150 tiles and their
    // far corners.
    static constexpr long kWindow = 151;
    static constexpr long kWindowTiles = 150;

    DX8MeshInterface(GETerrainMesh* mesh, GERasterizer* rasterizer, unsigned long screen);
    DX8MeshInterface(const DX8MeshInterface&) = delete;
    DX8MeshInterface& operator=(const DX8MeshInterface&) = delete;

    void Invalidate() override;
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override { mTextureSetChanged = true; }
    void UpdateFogOfWar(unsigned long elapsed, bool fullVisibility) override;
    // A test hook to the protected rebuild.
    void UpdateVisibleTerrainDataForTest(GEViewport& viewport, unsigned long screen)
    {
        UpdateVisibleTerrainData(viewport, screen);
    }

    TerrainPolygonList& GetFogOfWarPolygons() { return mFogOfWar; }
    TerrainPolygonList& GetTerrainEdgePolygons() { return mTerrainEdge; }
    TerrainPolygonList& GetTerrainPolygons() { return mTerrain; }
    WaterPolygonList& GetWaterPolygons() { return mWater; }
    TerrainPolygonList& GetWaterCausticPolygons() { return mWaterCaustic; }
    WaterPolygonList& GetShoreLinePolygons() { return mShoreLine; }
    WaterPolygonList& GetShoreWavePolygons() { return mShoreWave; }

    // The record at window offsets (x, y); null outside the window.
    TerrainVertexData* GetTerrainArrayData(int32_t x, int32_t y)
    {
        return x >= 0 && y >= 0 && x < kWindow && y < kWindow ? &mWindow[x][y] : nullptr;
    }
    bool GetWaterIsVisible() const { return mWaterIsVisible; }
    void SetWaterIsVisible(bool visible) { mWaterIsVisible = visible; }
    bool GetIsEnabled() const { return mEnabled; }
    bool GetTextureSetChanged() const { return mTextureSetChanged; }

    // Resets every material (storage kept).
    void DeleteData();
    // Frees every material and empties the lists.
    void RemoveData();

    // The fog level at a list vertex's position (0 outside the window).
    uint8_t GetFogLevelAt(float x, float y) const;

protected:
    ~DX8MeshInterface() override;
    void UpdateVisibleTerrainData(GEViewport& viewport, unsigned long screen) override;

private:
    struct EdgeExtent {
        bool found = false;
        long startX = 0, startY = 0, endX = 0, endY = 0;
        void Add(long x, long y)
        {
            if (!found) {
                found = true;
                startX = endX = x;
                startY = endY = y;
                return;
            }
            if (x < startX) startX = x, startY = y;
            if (x > endX) endX = x, endY = y;
        }
    };
    enum Edge { kFront = 0, kBack = 1, kLeft = 2, kRight = 3 };

    void ClearData(bool remove);
    void PerformTerrainDataUpdate(GEViewport& viewport);
    void BuildTile(long x, long y, long lx, long ly);
    void AddTerrainLayer(GETextureSet* set, unsigned char format, const GE3DPoint* p, const GEVector* n,
                         const GEVector* s, const GEVector* t);
    void AddTiledTile(TerrainMaterialData& m, const GE3DPoint* p, long x, long y, long period, float step,
                      const uint32_t* colors);
    void AddWaterTile(long x, long y, long lx, long ly);
    void AddShorePolygons(long x, long y);
    void AddShoreLine(const GETMShoreSegment& segment);
    void AddShoreWave(const GETMShoreSegment& segment);

    // Map edge skirts.
    float SkirtDepth(const GEViewport& viewport, Edge edge) const;
    bool IsEdgeVisible(const GEViewport& viewport, Edge edge, long column, long row, float length) const;
    void GenerateEdgePolygons(const GEViewport& viewport, Edge edge, EdgeExtent& extent);
    void GenerateCornerPolygons(const GEViewport& viewport, Edge first, EdgeExtent& firstExtent, Edge second,
                                EdgeExtent& secondExtent);
    // One skirt piece into the edge list and, with fog coordinates, the fog
    // list; every triangle counter-clockwise from above.
    void AddSkirtPiece(const std::vector<GE3DPoint>& points, const std::vector<GETextureCoordinate>& fog,
                       const std::vector<uint16_t>& triangles);

    void UpdateTerrainFogOfWarPolygons(TerrainPolygonList& list);
    void UpdateWaterFogOfWarPolygons(WaterPolygonList& list, bool count);

    TerrainMaterialData& Single(TerrainPolygonList& list);
    WaterMaterialData& Single(WaterPolygonList& list);
    bool HasVertex(long x, long y) const;

    TerrainVertexData mWindow[kWindow][kWindow];
    TerrainPolygonList mFogOfWar;
    TerrainPolygonList mTerrainEdge;
    TerrainPolygonList mTerrain;
    WaterPolygonList mWater;
    TerrainPolygonList mWaterCaustic;
    WaterPolygonList mShoreLine;
    WaterPolygonList mShoreWave;
    EdgeExtent mEdges[4];
    bool mEnabled = true;
    bool mTextureSetChanged = true;
    bool mWaterIsVisible = false;
};
