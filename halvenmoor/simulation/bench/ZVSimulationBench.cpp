// The fixed costs of a simulation step: the step's own bookkeeping with no
// world behind it, and the wind over the largest map at the world's
// parameters (both run every step, before any unit moves).

#include <benchmark/benchmark.h>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVPhysics.h"

namespace {

void BM_StepBookkeeping(benchmark::State& state)
{
    ZVPhysics physics(nullptr, nullptr, nullptr, false);
    for (auto _ : state) {
        physics.QueueMessageLocked(new NEMPhysicsTick(100, 0, 120, false, false));
        physics.RunReleasedSteps();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StepBookkeeping);

void BM_WindUpdate160(benchmark::State& state)
{
    RTSWindSystem wind(160, 160, 4.5f, RTSWindParameters{});
    for (auto _ : state) {
        wind.Update(1.0f / 120.0f);
        benchmark::DoNotOptimize(wind.GetWindAngle());
    }
}
BENCHMARK(BM_WindUpdate160);

void BM_Checksum(benchmark::State& state)
{
    ZVPhysics physics(nullptr, nullptr, nullptr, false);
    for (auto _ : state) benchmark::DoNotOptimize(physics.GenerateChecksum(false, 1));
}
BENCHMARK(BM_Checksum);

}  // namespace
