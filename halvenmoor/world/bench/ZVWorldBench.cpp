// The world's unit list: linking a batch of new units among many, and
// re-sorting units after they moved.

#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Times the world's handling of new and moved units against a list of 10,000. Fill builds that
// list the way a game does: units are appended to their player as pending, queued with the world,
// added by the player and then linked by ProcessNewUnits. The first benchmark repeats this for
// 2,000 more units and times only the linking; the second moves listed units and relinks them. The
// destructor clears the world, so each benchmark can leave that to scope.
class BenchWorld : public ZVWorld {
public:
    ~BenchWorld() override { Clear(); }
};

// A world of one player with `count` listed units spread over 160 columns.
void Fill(BenchWorld& world, uint32_t count, uint32_t seed, std::vector<TestUnit*>& units)
{
    uint32_t state = seed;
    auto next = [&state]() {
        // A fixed seed gives the same columns on every run, which keeps results comparable.
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>((state >> 8) % 160u);
    };
    auto* player = static_cast<TestPlayer*>(world.GetPlayer(1));
    for (uint32_t i = 0; i < count; ++i) {
        TestUnit* unit = TestUnit::Make(next(), 0, true);
        player->AppendPendingUnit(*unit);
        world.QueueNewUnit(*unit, nullptr);
        units.push_back(unit);
    }
    player->AddPendingUnits(false, true);
    world.ProcessNewUnits();
}

void BM_LinkNewUnitsAmongMany(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        BenchWorld world;
        world.SetPlayer(0, new TestPlayer("nature", 0));
        world.SetPlayer(1, new TestPlayer("p", 1));
        world.SetPlayerCount(2);
        std::vector<TestUnit*> units;
        Fill(world, 10000, 1, units);
        auto* player = static_cast<TestPlayer*>(world.GetPlayer(1));
        for (uint32_t i = 0; i < 2000; ++i) {
            // 37 shares no factor with 160, so the units visit every column once before one
            // repeats: 0, 37, 74, 111, 148, 25.
            TestUnit* unit = TestUnit::Make(static_cast<int32_t>((i * 37u) % 160u), 0, true);
            player->AppendPendingUnit(*unit);
            world.QueueNewUnit(*unit, nullptr);  // as every creator queues them
        }
        player->AddPendingUnits(false, true);
        state.ResumeTiming();
        world.ProcessNewUnits();
        state.PauseTiming();
        // Emptied while the clock is stopped, because the destructor runs after timing resumes and
        // would otherwise do this work there.
        world.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkNewUnitsAmongMany)->Unit(benchmark::kMicrosecond);

void BM_RelinkMovedUnits(benchmark::State& state)
{
    BenchWorld world;
    world.SetPlayer(0, new TestPlayer("nature", 0));
    world.SetPlayer(1, new TestPlayer("p", 1));
    world.SetPlayerCount(2);
    std::vector<TestUnit*> units;
    Fill(world, 10000, 2, units);
    int32_t step = 1;
    for (auto _ : state) {
        for (uint32_t i = 0; i < 1000; ++i) {
            // 9973 shares no factor with 10,000, so a pass picks 1,000 different units, and every
            // pass picks the same ones.
            TestUnit* unit = units[(i * 9973u) % units.size()];
            const int32_t x = unit->GetTileX() + step;
            unit->SetTilePosition(x < 0 ? 0 : (x > 159 ? 159 : x), 0);
            world.RelinkUnit(*unit);
        }
        // Turning the step round sends the units back on the next pass, so they do not drift to
        // one edge over many passes.
        step = -step;
    }
}
BENCHMARK(BM_RelinkMovedUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
