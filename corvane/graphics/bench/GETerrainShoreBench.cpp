// Terrain culling and shore lines on a large map: one frame's visible
// regions at a default-like camera, and the shore lines of the whole map
// with a long winding coast.

#include <benchmark/benchmark.h>

#include <cmath>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/U2DPolygon.h"

namespace {

// The height is the sum of two waves of amplitude 3 plus 0.3, so it stays between -5.7 and 6.3 and
// changes sign along winding lines across the map.
void Coast(GETerrainMesh& mesh)
{
    mesh.CreateFlatMesh(256, 256, 0.0f);
    const unsigned long n = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh.GetIsValidPoint(x, y))
                mesh.SetZ(x, y, std::sin(float(x) * 0.11f) * 3.0f + std::cos(float(y) * 0.07f) * 3.0f + 0.3f);
}

void ShoreLinesOfTheWholeMap(benchmark::State& state)
{
    GETerrainMesh mesh;
    Coast(mesh);
    // The heights stay the same between passes, so each iteration computes the lines of the same
    // coast.
    for (auto _ : state) mesh.ComputeShoreLines();
}
BENCHMARK(ShoreLinesOfTheWholeMap)->Unit(benchmark::kMillisecond);

// The empty overrides make the interface instantiable with no work of its own, which leaves the
// inherited ComputeVisibleRegions as the thing measured.
class Regions : public GEMeshInterface {
public:
    explicit Regions(GETerrainMesh* mesh) : GEMeshInterface(mesh, nullptr, 0) {}
    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    void UpdateFogOfWar(unsigned long, bool) override {}
    void UpdateVisibleTerrainData(GEViewport&, unsigned long) override {}
};

void VisibleRegionsOfOneFrame(benchmark::State& state)
{
    GETerrainMesh mesh;
    Coast(mesh);
    GEViewport viewport;
    viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 1024.0f, 768.0f));
    viewport.SetRearClippingDistance(80.0f);
    GETransformation camera;
    // The eye is 30 above the target and 20 to its side, about 36 away, so the target lies well
    // within the rear clipping distance of 80.
    camera.MakeLookAtTransform(GE3DPoint(256.0f, 236.0f, 30.0f), GE3DPoint(256.0f, 256.0f, 0.0f));
    viewport.SetCamera(camera);
    // Keeps working on the mesh through a pointer, so the mesh is declared first and outlives it.
    Regions regions(&mesh);
    for (auto _ : state) regions.ComputeVisibleRegions(viewport);
}
BENCHMARK(VisibleRegionsOfOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace
