// The fixed costs of a simulation step: the step's own bookkeeping with no
// world behind it, and the wind over the largest map at the world's
// parameters (both run every step, before any unit moves).

#include <benchmark/benchmark.h>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWalkScene.h"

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

// 1,000 land units of two classes walking on a 160 x 160 map at the host's
// 120 steps a second: each iteration is one step of the whole simulation
// (ground model, collisions, goals). The orders land at the first step and
// are given again, crossing back, every 600 steps.
void BM_ThousandUnitsWalking(benchmark::State& state)
{
    ZVWalkScene scene(ZVWalkSceneOptions{160, 1000, false});
    ZVPhysics physics(&scene, nullptr, nullptr, false);
    scene.OrderCrossing();
    uint32_t steps = 0;
    for (auto _ : state) {
        physics.QueueMessageLocked(new NEMPhysicsTick(1, 0, 120, false, false));
        physics.RunReleasedSteps();
        if (++steps % 600 == 0) {
            state.PauseTiming();
            scene.OrderCrossing();
            state.ResumeTiming();
        }
    }
    state.counters["units"] = double(scene.GetUnitCount());
    state.counters["arrived"] = double(scene.CountArrived());
}
BENCHMARK(BM_ThousandUnitsWalking)->Unit(benchmark::kMillisecond)->Iterations(1200);
