// Heights between terrain points: a million GetMeshZ calls over a rolling
// 160 x 160 map, at positions scattered over the whole map and at positions
// along the short walks that moving units make.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"

namespace {

void Heights(benchmark::State& state, bool walks)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(160, 160, 0.0f);
    const unsigned long n = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, std::sin(float(x) * 0.3f) + std::cos(float(y) * 0.2f));
    std::vector<float> xs, ys;
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto draw = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return float(s >> 40) / 16777216.0f;
    };
    float x = 160.0f, y = 160.0f;
    while (xs.size() < 1000000) {
        if (walks && xs.size() % 100 != 0) {
            // A unit's next step: a tenth of a tile.
            x += (draw() - 0.5f) * 0.2f;
            y += (draw() - 0.5f) * 0.2f;
        } else {
            x = 40.0f + draw() * 240.0f;
            y = 40.0f + draw() * 240.0f;
        }
        if (!mesh.GetIsValidMeshZPoint(x, y)) {
            x = y = 160.0f;
            continue;
        }
        xs.push_back(x);
        ys.push_back(y);
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (size_t i = 0; i < xs.size(); ++i) sum += mesh.GetMeshZ(xs[i], ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xs.size()));
}
void MeshHeightsScattered(benchmark::State& state) { Heights(state, false); }
void MeshHeightsAlongWalks(benchmark::State& state) { Heights(state, true); }
BENCHMARK(MeshHeightsScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshHeightsAlongWalks)->Unit(benchmark::kMillisecond);

} // namespace
