// The fixed costs of a simulation step: the step's own bookkeeping with no
// world behind it, and the wind over the largest map at the world's
// parameters (both run every step, before any unit moves).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/units/ZVComplexUnit.h"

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

// How near units stand at the end (1.0: touching): any two, and two of
// different players, the blocks that crossed head-on.
static void Separations(benchmark::State& state, const ZVWalkScene& scene)
{
    state.counters["smallest_separation"] = double(scene.GetSmallestSeparation());
    state.counters["smallest_separation_between_players"] = double(scene.GetSmallestSeparationBetweenPlayers());
}

// The benchmark's steps of the scene: the crossing orders at the first step
// and again, crossing back, every 600 steps (untimed).
static void Walk(benchmark::State& state, ZVWalkScene& scene)
{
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
}

// 1,000 land units of two classes walking on a 160 x 160 map at the host's
// 120 steps a second: each iteration is one step of the whole simulation
// (ground model, collisions, goals). The orders land at the first step and
// are given again, crossing back, every 600 steps.
void BM_ThousandUnitsWalking(benchmark::State& state)
{
    ZVWalkScene scene(ZVWalkSceneOptions{160, 1000, false});
    Walk(state, scene);
    state.counters["units"] = double(scene.GetUnitCount());
    state.counters["arrived"] = double(scene.CountArrived());
    Separations(state, scene);
}
BENCHMARK(BM_ThousandUnitsWalking)->Unit(benchmark::kMillisecond)->Iterations(1200);

// The same walk at scale: units (second argument) on a map of the side
// (first argument), each iteration one step, the crossing orders given
// again every 600 steps. The step cost per unit should stay flat as the
// map grows.
//
// The scene lays each block out side / 3 - 4 units to a row, a rider after
// every two footmen. Where that count is a multiple of three (81 on the 256
// map, 102 on the 320 one) each lane holds one class; elsewhere (49 on the
// 160 map, 103 on the 321 one) riders walk behind slower footmen in their
// own lane and press into them, so the collision pass runs for most units
// (contacts_per_unit 2.4 to 2.6 against 0.4 to 0.5, and the smallest
// separation falls to 0.2 to 0.4). That, not the map's size, makes the 321
// map's step dearer per unit than the 256 map's; the 320 map, one class to
// a lane, costs what the 256 map does.
void BM_UnitsWalkingAtScale(benchmark::State& state)
{
    ZVWalkScene scene(ZVWalkSceneOptions{uint32_t(state.range(0)), uint32_t(state.range(1)), false});
    Walk(state, scene);
    state.counters["units"] = double(scene.GetUnitCount());
    state.counters["us_per_unit"] =
        benchmark::Counter(double(state.iterations()) * double(scene.GetUnitCount()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    Separations(state, scene);
    // Contacts per unit at the end: the collision pass's work grows with
    // them.
    size_t contacts = 0;
    for (const ZVComplexUnit* u : scene.GetUnits()) contacts += u->GetContacts().size();
    state.counters["contacts_per_unit"] = double(contacts) / double(std::max<size_t>(scene.GetUnits().size(), 1));
}
BENCHMARK(BM_UnitsWalkingAtScale)
    ->Args({160, 1000})
    ->Args({256, 4000})
    ->Args({320, 4000})
    ->Args({321, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);
