// Eight computer players thinking on the largest map: a Continental map of
// the largest size watched by an observer, each computer player given 200
// units (citizens and the soldiers of its barracks, placed about its town
// centre, whole) on top of its start, over ten game minutes (headless, the staged
// sample data, the whole game's starting epoch and stock).
//
// BM_ComputerPlayersThink times each computer player's think step as the
// scheduler gives the turns, and reports the mean think time per simulation
// step and player (the whole think time over the steps times the players;
// it should stay within 0.5 ms) and the longest single think step.
// ZV_BENCH_THINK_MINUTES shortens the game (a quick run under a debug build).
//
// The program folder comes from CORVANE_GAME_DIR, as the tests find it;
// without it, or when the game cannot be set up, the benchmark reports an
// error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/bench/HeadlessBenchGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kLargestMap = 4;
constexpr uint32_t kComputerPlayers = 8, kUnitsEach = 200;
constexpr uint32_t kTicksPerMinute = 600;
constexpr uint32_t kDefineCitizen = 0, kDefineBarracks = 6, kDefineTownCentre = 4;

class ThinkingGame : public HeadlessBenchGame {
public:
    ~ThinkingGame()
    {
        End();
        gArtificialIntelligence = nullptr;
        ZVGetGameStartSeams().generateRandomMap = nullptr;
        ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
        ZVRandomMap::ClearMapTypes();
    }
    // Empty, or what went wrong.
    std::string Begin()
    {
        std::string error = Open();
        if (!error.empty()) return error;
        FSInitialize(UWideString(GameFolder().c_str()));
        const std::string folder = GameFolder() + "/";
        if (ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                    FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), nullptr) != 0)
            return "no random maps";
        ZVInstallRandomMapStart();
        ClearWorld();
        gWorld.SetRandomSeed(4242);
        ZVGameOptions options = TwoSides(0);
        options.mMultiplayer = true;
        options.mMapType = UWideString("Continental");
        options.mMapSize = kLargestMap;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 9;
        options.mStartingResources = 3;
        options.mDifficultySlider = 9;
        options.mDifficultyLevel = 2; // hard, as slider 9 reads
        options.mPlayerOptions[0].mPlayerType = 2;
        options.mPlayerOptions[0].mTeam = 0;
        for (uint32_t k = 0; k < kComputerPlayers; ++k) {
            ZVPlayerOptions& entry = options.mPlayerOptions[1 + k];
            entry.mPlayerType = 0;
            entry.mColor = 1 + k;
            entry.mEntryValue = 1 + k;
            entry.mTeam = 1 + k;
        }
        options.mWondersForVictory = 0;
        UWideString text;
        if (!gGameState.StartGame(options, text))
            return "the game did not start: " + std::string(static_cast<const char*>(text));
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
        mScheduler.RebuildPlayerList(gWorld);
        if (mScheduler.GetComputerPlayers().size() != kComputerPlayers)
            return std::to_string(mScheduler.GetComputerPlayers().size()) + " computer players";
        for (ZVComputerPlayer* cp : mScheduler.GetComputerPlayers()) {
            error = Populate(*cp);
            if (!error.empty()) return error;
        }
        RunUntil([] { return false; }, 2);
        return "";
    }
    // Citizens and soldiers about the player's town centre, up to 200
    // units beside its start.
    static std::string Populate(ZVComputerPlayer& cp)
    {
        const int32_t centre = cp.GetCivSpecificUnitClassID(kDefineTownCentre);
        const ZVComplexUnit* town = nullptr;
        for (RTSUnit* unit = cp.GetFirstUnit(); unit != nullptr && town == nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                             u->GetClass()->mId == centre)
                town = u;
        if (town == nullptr) return "a computer player without a town centre";
        int32_t soldier = 0;
        if (const ZVUnitClass* barracks = ZVGetUnitClass(cp.GetCivSpecificUnitClassID(kDefineBarracks)))
            for (int32_t item : barracks->mCommandItemIds)
                if (const ZVTechTreeNode* node = cp.GetTechTree()->GetNode(item);
                    node != nullptr && node->mData != nullptr && node->Data().HasFlag(0) && soldier == 0)
                    soldier = node->Data().mUnitClass;
        const int32_t citizen = cp.GetCivSpecificUnitClassID(kDefineCitizen);
        uint32_t made = 0;
        for (int32_t ring = 3; ring < 40 && made < kUnitsEach; ++ring)
            for (int32_t d = -ring; d <= ring && made < kUnitsEach; d += 2)
                for (const auto& [dx, dy] : {std::pair{d, -ring}, std::pair{d, ring}, std::pair{-ring, d}, std::pair{ring, d}}) {
                    if (made >= kUnitsEach) break;
                    const int32_t kind = made % 3 == 0 && soldier != 0 ? soldier : citizen;
                    if (Place(&cp, kind, town->GetTileX() + dx, town->GetTileY() + dy) != nullptr) ++made;
                }
        return made < kUnitsEach ? "room for " + std::to_string(made) + " units only" : "";
    }
    // The steps played with each think step timed alone: the scheduler is
    // called here, before each step, and the step itself calls none. The
    // whole think time (ms); the longest into `longest`.
    double Think(uint32_t steps, double& longest)
    {
        gArtificialIntelligence = nullptr;
        double total = 0.0;
        longest = 0.0;
        for (uint32_t step = 0; step < steps; ++step) {
            const auto start = std::chrono::steady_clock::now();
            mScheduler.Update(ZVGetComputerPlayerServices().GameTime());
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            longest = std::max(longest, ms);
            RunUntil([] { return false; }, 1);
        }
        return total;
    }
    ZVArtificialIntelligence mScheduler;
};

uint32_t Minutes()
{
    const char* text = std::getenv("ZV_BENCH_THINK_MINUTES");
    const int minutes = text != nullptr ? std::atoi(text) : 10;
    return uint32_t(std::clamp(minutes, 1, 10));
}

void BM_ComputerPlayersThink(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<ThinkingGame>();
        const std::string error = game->Begin();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
        const uint32_t steps = Minutes() * kTicksPerMinute;
        double longest = 0.0;
        const double total = game->Think(steps, longest);
        state.counters["think_ms_per_step_and_player"] = total / (double(steps) * kComputerPlayers);
        state.counters["longest_think_ms"] = longest;
        state.counters["units"] = double(HeadlessBenchGame::CountUnits());
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComputerPlayersThink)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
