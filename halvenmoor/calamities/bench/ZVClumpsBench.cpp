// Laying out the largest sample forest: the ecology row's 12 trees in 3
// clumps over its 8 x 8 rectangle, all of it plantable.

#include <benchmark/benchmark.h>

#include "halvenmoor/calamities/ZVClumps.h"

namespace {

void BM_SeedTheLargestSampleForest(benchmark::State& state)
{
    constexpr uint32_t kSide = 8, kTrees = 12, kClumps = 3;
    ZVClumpGrid plantable(kSide, kSide), blocked(kSide, kSide);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) plantable.Set(int32_t(x), int32_t(y), 1);
    uint32_t seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVLayOutTreeClumps(seed, kSide, kSide, plantable, blocked, 0.5f, kClumps, kTrees));
        seed = seed * 69069u + 1u;
    }
}
BENCHMARK(BM_SeedTheLargestSampleForest);

} // namespace
