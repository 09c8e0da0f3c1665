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

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

namespace {

constexpr int32_t kLargestMap = 4;
constexpr uint32_t kComputerPlayers = 2;

bool sStarted = false;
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
        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        if (gameDir == nullptr) return std::string("CORVANE_GAME_DIR is not set");
        const std::string folder = std::string(gameDir) + "/";
        if (std::getenv("CORVANE_REGISTRY_DIR") == nullptr) {
            std::string pattern = (std::filesystem::temp_directory_path() / "mapbench.XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) return std::string("no scratch folder for the profile");
            ::setenv("CORVANE_REGISTRY_DIR", pattern.c_str(), 1);
        }
        FSInitialize(UWideString(gameDir));
        ZVSetStartupProfile(ZVStartupProfile::Headless);
        UWideString error;
        if (!ZVInitialize(error)) return "the start failed: " + std::string(static_cast<const char*>(error));
        gStartupManager.RunAllNodes();
        if (ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                    FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), gResource) != 0)
            return std::string("no random maps");
        ZVInstallRandomMapStart();
        sStarted = true;

        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 0;
        options.mMultiplayer = false;
        options.mMapSize = kLargestMap;
        options.mMapType = UWideString("Continental");
        for (uint32_t k = 0; k < kComputerPlayers; ++k) {
            ZVPlayerOptions& entry = options.mPlayerOptions[k];
            entry.mPlayerType = 0;
            entry.mColor = k;
            entry.mEntryValue = k;
            entry.mTeam = 0;
        }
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

// The benchmarks, then the program's own end before the static objects go.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sStarted) {
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
        if (sSession) sSession->AttachSimulation(nullptr);
        sPhysics.reset();
        sSession.reset();
        delete sSequence;
        ZVShutdown();
        UShutdown(true, false);
    }
    return 0;
}
