// The computer players' tactics: a sub-group's collection of the enemies in
// a rectangle of 41 x 41 tiles among 500 units of two players, through the
// unit grid with the common test and a screen, duplicates removed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

void BM_CollectTargetsIn41x41Among500Units(benchmark::State& state)
{
    ZVWalkSceneOptions options;
    options.mMapSide = 96;
    options.mUnitCount = 0;
    options.mWaterStrip = false;
    ZVWalkScene scene(options);
    const int32_t origin = scene.GetOrigin(), side = scene.GetSide();
    ZVUnitGrid& grid = ZVGetUnitGrid();
    grid.Reset(origin + side + 8, origin + side + 8, 4);
    // 500 units on a grid of 25 x 20 points, 3 tiles apart, both players
    // alternating.
    for (int32_t i = 0; i < 500; ++i) {
        const float x = float(origin + 4 + (i % 25) * 3), y = float(origin + 4 + (i / 25) * 3);
        ZVComplexUnit* u = scene.AddUnit(0, uint32_t(i % 2), x, y, 0.0f);
        u->mHitPoints = 100;
        grid.RemoveUnitEverywhere(*u);
        grid.AddUnit(*u);
    }
    const uint32_t own = scene.GetPlayer(0)->GetPlayerNumber();
    const long cx = origin + 40, cy = origin + 32;
    // Top, left, right, bottom.
    const U2DRectangle<long> rectangle(cy + 20, cx - 20, cx + 20, cy - 20);
    const auto screen = [](const ZVComplexUnit& u) { return u.GetMaxHitPoints() > 0; };
    std::vector<ZVComplexUnit*> found;
    uint32_t count = 0;
    for (auto _ : state) {
        found.clear();
        count = ZVCPCollectTargetsInRectangle(rectangle, found, own, screen, true);
        benchmark::DoNotOptimize(found.data());
    }
    if (count == 0) state.SkipWithError("no enemy collected");
    state.counters["collected"] = double(count);
    grid.Clear();
}
BENCHMARK(BM_CollectTargetsIn41x41Among500Units)->Unit(benchmark::kMicrosecond);

} // namespace
