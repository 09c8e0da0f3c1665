// Saving and loading a large game: a headless game on the staged sample data
// (two towns on the largest map) with 1,000 or 4,000 villagers standing in a
// block, saved to a file and loaded back into the running game as a player's
// in-game load does. The program folder comes from CORVANE_GAME_DIR, as the
// tests find it; without it, or when the game cannot be set up, each
// benchmark reports an error.
#include <benchmark/benchmark.h>

#include <string>

#include "halvenmoor/shell/bench/HeadlessBenchGame.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kLargestMap = 3;

class LargeGame : public HeadlessBenchGame {
public:
    // Empty, or what went wrong.
    std::string Begin(int64_t units)
    {
        std::string error = Open();
        if (error.empty()) error = StartTwoTowns(4242, {{40.0f, 40.0f}, {200.0f, 200.0f}}, kLargestMap);
        if (!error.empty()) return error;
        // A block of villagers, one a tile, row after row from beside the
        // first town.
        int64_t placed = 0;
        for (int32_t y = 60; y < 240 && placed < units; ++y)
            for (int32_t x = 60; x < 240 && placed < units; ++x)
                if (Place(x % 2 == 0 ? mPlayer : mEnemy, kVillagerClass, x, y) != nullptr) ++placed;
        if (placed < units) return "only " + std::to_string(placed) + " villagers found room";
        RunUntil([] { return false; }, 2);
        return "";
    }
};

// The game of the benchmark's size, or the benchmark's error.
bool Begin(benchmark::State& state, LargeGame& game)
{
    const std::string error = game.Begin(state.range(0));
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
}

void Report(benchmark::State& state, const LargeGame& game)
{
    state.counters["units"] = double(LargeGame::CountUnits());
    state.counters["bytes"] = double(game.FileSize());
}

void BM_SaveLargeGame(benchmark::State& state)
{
    LargeGame game;
    if (!Begin(state, game)) return;
    for (auto _ : state) {
        const std::string error = LargeGame::Save();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Report(state, game);
}
BENCHMARK(BM_SaveLargeGame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LoadLargeGame(benchmark::State& state)
{
    LargeGame game;
    if (!Begin(state, game)) return;
    std::string error = LargeGame::Save();
    for (auto _ : state) {
        if (!error.empty()) break;
        state.PauseTiming();
        game.Reattach();
        state.ResumeTiming();
        error = LargeGame::Load();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    Report(state, game);
}
BENCHMARK(BM_LoadLargeGame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
