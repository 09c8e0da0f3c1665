// The map analysis of the largest sample map: the Continental random map at
// the largest size (160 x 160), made by the game's own start over the staged
// program folder (seed 4242, two computer players). Measured on the map as
// it stands after the start, units and all: the terrain-only analysis and the
// whole analysis (continents, hills, path areas, choke points, rectangle
// areas) together, and the choke-point detection alone. The counters give
// the map's size value, the width of the analysis grid and the choke points
// kept (after the pruning at the edge band; the detection alone keeps them
// all), so that a run shows the map it measured.
//
// The program folder comes from CORVANE_GAME_DIR; without it, or when the
// game cannot be set up, the benchmark reports an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/bench/ProgramBenchStart.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kLargestMap = 4;
constexpr uint32_t kComputerPlayers = 2;

// The session and the simulation of the one game, kept until the program's
// end: the map is measured as the game left it.
ZVSelectionSequence* sSequence = nullptr;
std::unique_ptr<ZVGameSession> sSession;
std::unique_ptr<ZVPhysics> sPhysics;

// The program's own start and one game on the largest Continental map, once:
// empty, or what went wrong.
std::string StartTheGame()
{
    static std::string result = [] {
        if (std::string problem = programbench::StartTheProgram("mapbench"); !problem.empty()) return problem;
        const ZVGameOptions options = programbench::ComputerPlayersOnContinental(kLargestMap, kComputerPlayers);
        UWideString error;
        sSequence = new ZVSelectionSequence;
        sSession = std::make_unique<ZVGameSession>(gWorld, *sSequence);
        sPhysics = std::make_unique<ZVPhysics>(&sSession->GetServices(), nullptr, nullptr, false);
        sSession->AttachSimulation(sPhysics.get());
        gWorld.SetRandomSeed(4242);
        if (!gGameState.StartGame(options, error))
            return "the game did not start: " + std::string(static_cast<const char*>(error));
        // The world takes the game over, as the play's start does.
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        if (gWorld.GetMap() == nullptr) return std::string("the game has no map");
        return std::string();
    }();
    return result;
}

const ZVAIMapTerrainView& View()
{
    static const ZVAIMapTerrainView view = [] {
        ZVAIMapTerrainView v(*gWorld.GetMap());
        v.SetGame(gWorld.GetPlayerCount(), 0);
        return v;
    }();
    return view;
}

void Report(benchmark::State& state, const ZVAIContinentManager& m)
{
    std::size_t chokePoints = 0;
    for (std::size_t n = 0; n < m.GetChokePointTableSize(); ++n) chokePoints += m.GetChokePoint(uint32_t(n)) != nullptr;
    state.counters["grid_width"] = double(View().GetWidth());
    state.counters["size_value"] = double(View().GetSizeValue());
    state.counters["choke_points"] = double(chokePoints);
}

void BM_AnalyzeTheLargestContinentalMap(benchmark::State& state)
{
    if (const std::string problem = StartTheGame(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<ZVAIContinentManager>();
        state.ResumeTiming();
        m->AnalyzeTerrainOnly(View());
        m->Analyze(View());
        benchmark::DoNotOptimize(m->GetChokePointTableSize());
        state.PauseTiming();
        Report(state, *m);
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalyzeTheLargestContinentalMap)->Unit(benchmark::kMillisecond);

void BM_DetectChokePointsOfTheLargestContinentalMap(benchmark::State& state)
{
    if (const std::string problem = StartTheGame(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(View());
    m.Analyze(View());
    const int iterations = ZVAIContinentManager::ChokePointIterations(View().GetSizeValue());
    for (auto _ : state) {
        m.DropChokePointsAndRectangleAreas();
        ZVAIChokePoint::DetectChokePoints(m, View(), iterations);
        benchmark::DoNotOptimize(m.GetChokePointTableSize());
    }
    Report(state, m);
    state.counters["iterations_of_diffusion"] = iterations;
}
BENCHMARK(BM_DetectChokePointsOfTheLargestContinentalMap)->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks, then the game and the program's own end before the static
// objects go.
int main(int argc, char** argv)
{
    return programbench::RunTheBenchmarks(argc, argv, [] {
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
        if (sSession) sSession->AttachSimulation(nullptr);
        sPhysics.reset();
        sSession.reset();
        delete sSequence;
    });
}
