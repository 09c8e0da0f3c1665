// One generation attempt over a sample script: the continental script at 76
// tiles with 4 players, the island script at 160 tiles with 16.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/rmap/tests/SampleAttempt.h"
#include "tools/brindle/RMULoad.h"

namespace {

const ZVRMAttributes& Names()
{
    static ZVRMAttributes* names = [] {
        const char* game = std::getenv("CORVANE_GAME_DIR");
        FSInitialize(UWideString(game != nullptr ? game : ""));
        auto* record = new ZVRMAttributes;
        RMULoadUnitNames(*record);
        RMULoadTerrainNames(*record);
        RMULoadCliffTerrainNames(*record);
        return record;
    }();
    return *names;
}

// A run that generates nothing measures nothing: it fails, with the reason.
void Attempt(benchmark::State& state, const char* script, uint32_t tiles, uint32_t players)
{
    if (std::getenv("CORVANE_GAME_DIR") == nullptr) {
        state.SkipWithError("CORVANE_GAME_DIR is not set (the program folder with the sample data)");
        return;
    }
    const ZVRMAttributes& names = Names();
    uint32_t seed = 1;
    for (auto _ : state) {
        std::string message;
        const uint64_t digest = TWSampleAttempt(names, script, tiles, players, seed++, message);
        if (digest == 0) {
            state.SkipWithError(("the generation failed: " + message).c_str());
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
}

BENCHMARK_CAPTURE(Attempt, Continental76Tiles4Players, "Continental", 76, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Attempt, Islands160Tiles16Players, "Islands", 160, 16)->Unit(benchmark::kMillisecond);

} // namespace
