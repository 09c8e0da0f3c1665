// A whole frame over a stub device on a 240 x 240 map at the game camera,
// the copy step taking the world lock as in play: the terrain layer
// (environment, view update, terrain preparation over the display plug-in's
// terrain interface, fog of war) and 1,000 units given their cache records.
// Release, one core: within 1 ms beyond the plug-in's own terrain work
// (measured by its terrain frame benchmark), and nothing allocated on a
// steady frame (the "allocations" counter).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchAllocations.h"
#include "DX8MeshInterface.h"
#include "TerrainMap.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

struct LargeMesh {
    LargeMesh()
    {
        mesh.CreateFlatMesh(240, 240, 1.0f);
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        mesh.RegisterTextureSet(new GETextureSet(1), id);
        const long n = long(mesh.GetNumberOfPointRows());
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x) {
                if (!mesh.GetIsValidPoint(x, y)) continue;
                mesh.SetZ(x, y, 1.5f * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f) + 0.4f);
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

class StubRasterizer : public GEStubRasterizer {
public:
    StubRasterizer() { AddValidScreen(&mScreen); }
    ~StubRasterizer() override { Deactivate(); }
    GEStubScreen mScreen;
};

class BenchGraphics : public ZVGraphics {
public:
    BenchGraphics(GERasterizer* r, GEMeshInterface* mesh) : ZVGraphics(r, 0, nullptr), mMesh(mesh) {}
    GEMeshInterface* AcquireMeshInterface() const override
    {
        mMesh->Reference();
        return mMesh;
    }
    GEMeshInterface* mMesh;
};

// The unit lists' share: every unit in view gets its cache record.
class UnitRecords : public ZVRenderObject {
public:
    explicit UnitRecords(std::vector<std::unique_ptr<ZVUnit>>& units) : mUnits(units) {}
    void CopyData() override
    {
        UpdateFrameView();
        gCopyingManager->BeginFrame(++mScene, ZVROUnitCopyingManager::MakeCurrentViewKey());
        for (auto& u : mUnits) benchmark::DoNotOptimize(gCopyingManager->AcquireRecordForUnit(*u, false));
    }

private:
    std::vector<std::unique_ptr<ZVUnit>>& mUnits;
    uint32_t mScene = 0;
};

GETransformation GameCameraTransformation()
{
    GETransformation camera;
    camera.MakeLookAtTransform(GE3DPoint(240.0f, 224.0f, 16.0f), GE3DPoint(240.0f, 240.0f, 0.0f));
    return camera;
}

void BM_CopyStep(benchmark::State& state)
{
    static LargeMesh* map = new LargeMesh();
    terraintest::Interface mi(map->mesh);
    StubRasterizer rasterizer;
    gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 1024.0f, 768.0f));
    gMainViewport.SetFrontClippingDistance(1.0f);
    gMainViewport.SetRearClippingDistance(26.29f);
    gMainViewport.ComputePlanes();
    gWorld.GetLock()->WriteLock();
    gWorld.SetCameraTransformation(GameCameraTransformation());
    gWorld.GetLock()->WriteUnlock();

    std::vector<std::unique_ptr<ZVUnit>> units;
    for (uint32_t i = 0; i < 1000; ++i) {
        units.push_back(std::make_unique<ZVUnit>());
        units.back()->SetID(i);
    }
    {
        BenchGraphics graphics(&rasterizer, mi.mi);
        gGraphicsThread = &graphics;
        ZVROTerrain terrain;
        UnitRecords records(units);
        graphics.PostAddRenderObject(&terrain);
        graphics.PostAddRenderObject(&records);
        graphics.SynchronizeWithGraphicsThread(false);
        uint32_t now = 1000;
        // Warm: the first frames build the visible terrain (a new interface
        // on every run of the benchmark).
        ZVROUnitCopyingManager::RequestReset();
        for (int i = 0; i < 3; ++i) {
            TMFixTimeForTesting(true, now += 16);
            graphics.RenderFrame(false, false);
        }
        uint64_t allocations = 0;
        for (auto _ : state) {
            state.PauseTiming();
            TMFixTimeForTesting(true, now += 16);
            gBenchAllocations.store(0);
            gBenchCountAllocations.store(true);
            state.ResumeTiming();
            graphics.RenderFrame(false, false);
            state.PauseTiming();
            gBenchCountAllocations.store(false);
            allocations += gBenchAllocations.load();
            state.ResumeTiming();
        }
        state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
        state.counters["rows"] = double(mi->GetVisibleRegion(0).mRows.size());
        graphics.PostRemoveAllRenderObjects();
        graphics.SynchronizeWithGraphicsThread(false);
        graphics.StopThread();
        gGraphicsThread = nullptr;
    }
    TMFixTimeForTesting(false);
}
BENCHMARK(BM_CopyStep)->Unit(benchmark::kMicrosecond);


} // namespace
