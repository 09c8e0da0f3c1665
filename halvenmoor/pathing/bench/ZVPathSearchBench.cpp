// Searches and analysis on 256 x 256 maps, one thread, warm machines:
// time, nodes expanded, time per node, node pool size and path length.
#include <benchmark/benchmark.h>

#include <vector>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/ZVPathTestGrid.h"

namespace {

using P = U2DPoint<long>;
using Grid = ZVPathTestGrid;
using UnitMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<Grid>, Grid>;

Grid OpenField() { return Grid(256); }

// Water walls on rows 64, 128 and 192 with a 4-tile gap at alternating ends.
Grid Serpentine()
{
    Grid g(256);
    const std::uint32_t rows[3] = {64, 128, 192};
    for (int k = 0; k < 3; ++k)
        for (std::uint32_t x = 0; x < 256; ++x) {
            const bool gap = (k % 2 == 0) ? x >= 252 : x < 4;
            if (!gap) g.Set(x, rows[k], true);
        }
    return g;
}

// An island inside a water ring: unreachable from the corner.
Grid Island()
{
    Grid g(256);
    for (std::uint32_t k = 100; k <= 156; ++k) {
        g.Set(k, 100, true);
        g.Set(k, 156, true);
        g.Set(100, k, true);
        g.Set(156, k, true);
    }
    return g;
}

void Run(benchmark::State& state, const Grid& g, const P& from, const P& to)
{
    UnitMachine m(1, &g);
    std::vector<P> path;
    for (auto _ : state) {
        m.SetStart(from);
        m.SetDestination(to);
        m.SetTileCap(70000);
        m.FindPath();
        path.clear();
        m.GetPathTiles(path);
        benchmark::DoNotOptimize(path.data());
    }
    const double nodes = static_cast<double>(m.GetRevsCompleted());
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] =
        benchmark::Counter(nodes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pool"] = static_cast<double>(ZVAIAStarNode::GetPoolSize());
    state.counters["path"] = static_cast<double>(path.size());
}

void BM_OpenField24(benchmark::State& state)
{
    const Grid g = OpenField();
    Run(state, g, P(100, 100), P(124, 100));
}
BENCHMARK(BM_OpenField24);

void BM_Serpentine(benchmark::State& state)
{
    const Grid g = Serpentine();
    Run(state, g, P(0, 0), P(255, 255));
}
BENCHMARK(BM_Serpentine);

// The raw flood: every reachable tile is expanded before the fallback.
void BM_IslandRawFlood(benchmark::State& state)
{
    const Grid g = Island();
    Run(state, g, P(0, 0), P(128, 128));
}
BENCHMARK(BM_IslandRawFlood);

class BenchTerrain : public ZVAITerrainView {
public:
    explicit BenchTerrain(const Grid& g) : mGrid(g) {}
    long GetWidth() const override { return mGrid.GetWidth(); }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x < mGrid.mWidth && y < mGrid.mWidth; }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override
    {
        return mGrid.Open(static_cast<long>(x), static_cast<long>(y)) ? 3 : kzvTerrainWater;
    }
    bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const override
    {
        return x == 0 || y == 0 || x + 1 == mGrid.mWidth || y + 1 == mGrid.mWidth;
    }

private:
    const Grid& mGrid;
};

void BM_AnalyzeContinents(benchmark::State& state)
{
    const Grid g = Grid::Random(256, 11, 35);
    const BenchTerrain terrain(g);
    ZVAIContinentManager m;
    for (auto _ : state) {
        m.AnalyzeTerrainOnly(terrain);
        m.Analyze(terrain);
        benchmark::DoNotOptimize(m.GetContinentIDCount());
    }
    state.counters["continents"] = static_cast<double>(m.GetContinentIDCount());
}
BENCHMARK(BM_AnalyzeContinents)->Unit(benchmark::kMillisecond);

} // namespace
