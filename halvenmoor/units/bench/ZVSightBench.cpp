// A one-tile sight move at radius 12 against a full disc walk of the same
// radius (the move should cost at most a fifth of the disc).
#include <benchmark/benchmark.h>

#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class TilePlayer : public ZVSightPlayer {
public:
    void GainSightOfTile(RTSTile& tile, int32_t, int32_t) override { tile.AddSight(0u); }
    void LoseSightOfTile(RTSTile& tile, int32_t, int32_t) override { tile.RemoveSight(0u); }
    uint32_t GetSightSlot() const override { return 0; }
};

void SightDiscWalk(benchmark::State& state)
{
    ZVSightBuildRings();
    ZVMap map(64, 64, 2, 0);
    TilePlayer player;
    for (auto _ : state) {
        ZVSightAddDisc(map, 64, 64, 12.0f, player);
        ZVSightRemoveDisc(map, 64, 64, 12.0f, player);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(SightDiscWalk);

void SightOneTileMove(benchmark::State& state)
{
    ZVSightBuildRings();
    ZVMap map(64, 64, 2, 0);
    TilePlayer player;
    ZVSightAddDisc(map, 64, 64, 12.0f, player);
    for (auto _ : state) {
        ZVSightMove(map, 64, 64, 65, 64, 12.0f, player);
        ZVSightMove(map, 65, 64, 64, 64, 12.0f, player);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(SightOneTileMove);

} // namespace

BENCHMARK_MAIN();
