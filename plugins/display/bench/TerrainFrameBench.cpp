// One frame's terrain work of the display plug-in on a large map at a game
// camera: the visible regions, the rebuild of the lists for the tiles in
// view and the fog-of-war fade; and the three apart. No device is needed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "DX8MeshInterface.h"
#include "TerrainMap.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"

namespace {

// A 240 x 240 map with two grounds, rolling hills and a long coast.
struct LargeMap {
    LargeMap()
    {
        mesh.CreateFlatMesh(240, 240, 1.0f);
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        mesh.RegisterTextureSet(new GETextureSet(1), id);
        const long n = long(mesh.GetNumberOfPointRows());
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x) {
                if (!mesh.GetIsValidPoint(x, y)) continue;
                const float z = 1.5f * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f) + 0.4f;
                mesh.SetZ(x, y, z);
                if ((x / 9 + y / 7) % 3 == 0) mesh.SetTextureSet(x, y, 1, true);
                mesh.SetVertexReferenceCount(x, y, (x + y) % 5 == 0 ? 1 : 2);
            }
        for (long y = 1; y + 1 < n; ++y)
            for (long x = 1; x + 1 < n; ++x)
                if (mesh.GetIsValidPoint(x, y)) mesh.ComputeVertexNormal(x, y);
        mesh.ComputeShoreLines();
    }
    GETerrainMesh mesh;
};

LargeMap& Map()
{
    static LargeMap* map = new LargeMap();
    return *map;
}

// A game camera over the middle of the map: 16 units up, looking down ahead
// at about 45 degrees, the far clip at the camera control's default 26.29.
GEViewport GameCamera()
{
    GEViewport v = terraintest::Camera(GE3DPoint(240.0f, 224.0f, 16.0f), GE3DPoint(240.0f, 240.0f, 0.0f), 26.29f);
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 1024.0f, 768.0f));
    v.ComputeMatrices();
    v.ComputePlanes();
    return v;
}

void BM_TerrainFrame(benchmark::State& state)
{
    terraintest::Interface mi(Map().mesh);
    GEViewport view = GameCamera();
    mi->UpdateVisibleTerrain(view, 0, true);
    for (auto _ : state) {
        mi->UpdateVisibleTerrain(view, 0, true);
        mi->UpdateFogOfWar(16, false);
    }
    state.counters["tiles"] = double(mi->GetVisibleTileCount());
}
BENCHMARK(BM_TerrainFrame)->Unit(benchmark::kMillisecond);

void BM_VisibleRegions(benchmark::State& state)
{
    terraintest::Interface mi(Map().mesh);
    GEViewport view = GameCamera();
    for (auto _ : state) mi->ComputeVisibleRegions(view);
}
BENCHMARK(BM_VisibleRegions)->Unit(benchmark::kMillisecond);

void BM_FogOfWarUpdate(benchmark::State& state)
{
    terraintest::Interface mi(Map().mesh);
    GEViewport view = GameCamera();
    mi->UpdateVisibleTerrain(view, 0, true);
    bool seen = false;
    for (auto _ : state) {
        // Every vertex in view changes its target each frame.
        const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
        for (long y = r.mMinY; y <= r.mMaxY && y < long(Map().mesh.GetNumberOfPointRows()); ++y)
            for (long x = r.mMinX; x <= r.mMaxX && x < long(Map().mesh.GetNumberOfPointRows()); ++x)
                if (Map().mesh.GetIsValidPoint(x, y)) Map().mesh.SetVertexFOWDirty(x, y);
        Map().mesh.SetUpdateFOW(true);
        mi->UpdateFogOfWar(seen ? 10000 : 16, true);
        seen = !seen;
    }
}
BENCHMARK(BM_FogOfWarUpdate)->Unit(benchmark::kMillisecond);

} // namespace
