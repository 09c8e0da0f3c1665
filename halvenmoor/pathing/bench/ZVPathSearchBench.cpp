// Searches and analysis on 256 x 256 maps, one thread, warm machines:
// time, nodes expanded, time per node, node pool size and path length.
#include <benchmark/benchmark.h>

#include <vector>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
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

// The continents pass alone (the first analysis driver).
void BM_AnalyzeTerrainOnly(benchmark::State& state)
{
    const Grid g = Grid::Random(256, 11, 35);
    const BenchTerrain terrain(g);
    ZVAIContinentManager m;
    for (auto _ : state) {
        m.AnalyzeTerrainOnly(terrain);
        benchmark::DoNotOptimize(m.GetContinentIDCount());
    }
    state.counters["continents"] = static_cast<double>(m.GetContinentIDCount());
}
BENCHMARK(BM_AnalyzeTerrainOnly)->Unit(benchmark::kMillisecond);

// The full analysis after its continents pass (the second driver): path
// areas, forests, sectors and sub-sectors, groups and chains.
void BM_AnalyzePathAreasAndSectors(benchmark::State& state)
{
    const Grid g = Grid::Random(256, 11, 35);
    const BenchTerrain terrain(g);
    ZVAIContinentManager m;
    for (auto _ : state) {
        state.PauseTiming();
        m.AnalyzeTerrainOnly(terrain);
        state.ResumeTiming();
        m.Analyze(terrain);
        benchmark::DoNotOptimize(m.GetPathAreaCount());
    }
    state.counters["path_areas"] = static_cast<double>(m.GetPathAreaCount());
    state.counters["sub_sectors"] = static_cast<double>(m.GetPathSubSectorTableSize());
}
BENCHMARK(BM_AnalyzePathAreasAndSectors)->Unit(benchmark::kMillisecond);

// Both drivers, as a game start runs them.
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

// A search as a land unit's request runs it: the node cap from the trip
// (distance times 375, 140 or 145, or 40 between continents), read from the
// map analysis.
void RunAsRequest(benchmark::State& state, const Grid& g, const P& from, const P& to)
{
    const BenchTerrain terrain(g);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(terrain);
    analysis.Analyze(terrain);
    const bool across = analysis.GetRegionIDAt(from.x, from.y) != analysis.GetRegionIDAt(to.x, to.y);
    const long cap = ZVPathManager::ComputeTileSearchCap(from, to, across, 1.0f);
    UnitMachine m(1, &g);
    std::vector<P> path;
    for (auto _ : state) {
        m.SetStart(from);
        m.SetDestination(to);
        m.SetTileCap(cap);
        m.FindPath();
        path.clear();
        m.GetPathTiles(path);
        benchmark::DoNotOptimize(path.data());
    }
    const double nodes = static_cast<double>(m.GetRevsCompleted());
    state.counters["nodes"] = nodes;
    state.counters["cap"] = static_cast<double>(cap);
    state.counters["ns_per_node"] =
        benchmark::Counter(nodes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pool"] = static_cast<double>(ZVAIAStarNode::GetPoolSize());
    state.counters["path"] = static_cast<double>(path.size());
    state.counters["across"] = across ? 1.0 : 0.0;
}

// The island asked for as a land unit's request would be: start and goal on
// different continents, so the node cap is the distance times 40 and the
// search ends on the fallback (the nearest reached tile) long before the
// raw flood would.
void BM_IslandFromTheContinents(benchmark::State& state) { RunAsRequest(state, Island(), P(1, 1), P(128, 128)); }
BENCHMARK(BM_IslandFromTheContinents);

void BM_OpenField24AsARequest(benchmark::State& state) { RunAsRequest(state, OpenField(), P(100, 100), P(124, 100)); }
BENCHMARK(BM_OpenField24AsARequest);

void BM_SerpentineAsARequest(benchmark::State& state) { RunAsRequest(state, Serpentine(), P(0, 0), P(255, 255)); }
BENCHMARK(BM_SerpentineAsARequest);

// The open field through the path manager's search at once (its bounded
// machine, the square around the start).
void BM_OpenField24FindPathNow(benchmark::State& state)
{
    const Grid g = OpenField();
    const BenchTerrain terrain(g);
    ZVPathManager manager;
    std::vector<P> path;
    bool reached = false;
    for (auto _ : state) {
        reached = manager.FindPathNow(terrain, P(100, 100), P(124, 100), path);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["path"] = static_cast<double>(path.size());
    state.counters["reached"] = reached ? 1.0 : 0.0;
    state.counters["pool"] = static_cast<double>(ZVAIAStarNode::GetPoolSize());
}
BENCHMARK(BM_OpenField24FindPathNow);

// 32 units ask for paths in one tick: searched at once (the time of the
// tick), or queued (the ticks until every path is delivered).
class ThirtyTwo {
public:
    ThirtyTwo() : mGrid(Grid::Random(256, 5, 12)), mTerrain(mGrid)
    {
        mAnalysis.AnalyzeTerrainOnly(mTerrain);
        mAnalysis.Analyze(mTerrain);
        mManager.SetTerrainView(&mTerrain);
        mManager.SetAnalysis(&mAnalysis);
        for (std::uint32_t i = 0; i < 32; ++i) {
            ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
            u->ResetFields(1, false);
            u->SetID(0x01000000u + i);
            const P from = Open(P(8 + 7 * long(i), 10));
            u->MoveOnMap(int32_t(from.x), int32_t(from.y), float(from.x), float(from.y), 0.0f, false);
            mUnits.push_back(u);
            mFrom.push_back(from);
            mTo.push_back(Open(P(240 - 7 * long(i), 236)));
        }
    }
    ~ThirtyTwo()
    {
        mManager.Reset();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    }
    void Ask(bool immediate)
    {
        for (std::size_t i = 0; i < mUnits.size(); ++i) {
            mUnits[i]->ClearWaypoints();
            mManager.RequestPath(mUnits[i], mFrom[i], mTo[i], immediate);
        }
    }
    std::uint32_t RunQueue()
    {
        std::uint32_t ticks = 0;
        while (mManager.GetQueuedTileSearchCount() != 0 && ticks < 100000) {
            mManager.Update();
            ++ticks;
        }
        return ticks;
    }
    double Waypoints() const
    {
        double n = 0;
        for (const ZVComplexUnit* u : mUnits) n += static_cast<double>(u->mWaypoints.size());
        return n;
    }

private:
    P Open(P p) const
    {
        while (!mGrid.Open(p.x, p.y)) ++p.x;
        return p;
    }
    Grid mGrid;
    BenchTerrain mTerrain;
    ZVAIContinentManager mAnalysis;
    ZVPathManager mManager;
    std::vector<ZVComplexUnit*> mUnits;
    std::vector<P> mFrom, mTo;
};

void BM_ThirtyTwoRequestsAtOnce(benchmark::State& state)
{
    ThirtyTwo t;
    for (auto _ : state) {
        t.Ask(true);
        benchmark::DoNotOptimize(t.Waypoints());
    }
    state.counters["waypoints"] = t.Waypoints();
}
BENCHMARK(BM_ThirtyTwoRequestsAtOnce)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoRequestsQueued(benchmark::State& state)
{
    ThirtyTwo t;
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        t.Ask(false);
        ticks = t.RunQueue();
        benchmark::DoNotOptimize(ticks);
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["waypoints"] = t.Waypoints();
}
BENCHMARK(BM_ThirtyTwoRequestsQueued)->Unit(benchmark::kMillisecond);

// One sector repaired after a unit came or went on a 3 x 3 square.
void BM_SectorRepair(benchmark::State& state)
{
    const Grid g = Grid::Random(256, 11, 35);
    const BenchTerrain terrain(g);
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(terrain);
    m.Analyze(terrain);
    std::vector<P> square;
    for (long x = 120; x < 123; ++x)
        for (long y = 120; y < 123; ++y) square.emplace_back(x, y);
    for (auto _ : state) {
        state.PauseTiming();
        m.MarkPathSectorsDirty(square);
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.UpdateNextDirtyPathSector());
        state.PauseTiming();
        while (!m.UpdateNextDirtyPathSector()) {
        }
        state.ResumeTiming();
    }
    state.counters["sector_size"] = static_cast<double>(m.GetSectorInfo().mSectorSize);
}
BENCHMARK(BM_SectorRepair)->Unit(benchmark::kMicrosecond);

} // namespace
