// A unit search over a game map with buildings standing on it: a town of
// 3 x 3 and 2 x 2 buildings in rows across the map, the search from one
// corner of the town to the other through its streets. Every tile test
// asks the map for the units on the tile (the tile's own list and the
// footprint index), so this is the cost the open-field benchmarks of the
// test grids do not show.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using P = U2DPoint<long>;
using MapMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<ZVAIMapTerrainView>, ZVAIMapTerrainView>;

// One meadow terrain, enough for a map.
void InstallTerrain()
{
    ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
    record.SetText(0, 100, "Meadow");
    record.SetInt(204, 1);
    record.SetInt(208, 0);
    record.SetInt(268, 5);
    ZVGetTable(12)->Assign({record});
}

struct Town {
    Town()
    {
        InstallTerrain();
        map = std::make_unique<ZVMap>(128, 128, 2, 0);
        ZVGetUnitServices().mMap = map.get();
        owner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        hall = ZVCreateUnitClass(MakeClassRecord(40, 19, "hall"), sources);
        hall->mTileSize = 3;
        house = ZVCreateUnitClass(MakeClassRecord(41, 19, "house"), sources);
        house->mTileSize = 2;
        const long w = static_cast<long>(map->GetWidth());
        // The map's tiles form a diamond: the town stands in its middle.
        lo = 3 * w / 8;
        hi = 5 * w / 8;
        // Blocks of a hall and two houses every 6 tiles, one-tile streets
        // between the blocks' rows.
        for (long x = lo; x + 5 < hi; x += 6)
            for (long y = lo; y + 4 < hi; y += 5) {
                Place(hall, x, y);
                Place(house, x + 3, y);
                Place(house, x + 3, y + 2);
            }
        view = std::make_unique<ZVAIMapTerrainView>(*map);
    }
    ~Town()
    {
        view.reset();
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        hall->Dereference();
        house->Dereference();
        ZVGetUnitServices() = ZVUnitServices();
        map.reset();
    }
    void Place(ZVUnitClass* c, long x, long y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, owner.get(), 1);
        u->SetID(1u << 24 | uint32_t(units.size() + 1));
        u->mHitPoints = 50;
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        u->MoveOnMap(int32_t(x), int32_t(y), float(x), float(y), 0.0f, true);
        units.push_back(u);
    }

    FixtureSources sources;
    std::unique_ptr<ZVMap> map;
    std::unique_ptr<ZVPlayer> owner;
    std::unique_ptr<ZVAIMapTerrainView> view;
    ZVUnitClass* hall = nullptr;
    ZVUnitClass* house = nullptr;
    std::vector<ZVComplexUnit*> units;
    long lo = 0, hi = 0;
};

void BM_SearchAcrossATown(benchmark::State& state)
{
    Town town;
    MapMachine m(1, town.view.get());
    std::vector<P> path;
    for (auto _ : state) {
        m.SetStart(P(town.lo - 1, town.lo - 1));
        m.SetDestination(P(town.hi, town.hi));
        m.SetTileCap(70000);
        m.FindPath();
        path.clear();
        m.GetPathTiles(path);
        benchmark::DoNotOptimize(path.data());
    }
    const double nodes = static_cast<double>(m.GetRevsCompleted());
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] =
        benchmark::Counter(nodes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["path"] = static_cast<double>(path.size());
    state.counters["units"] = static_cast<double>(town.units.size());
    state.counters["width"] = static_cast<double>(town.map->GetWidth());
}
BENCHMARK(BM_SearchAcrossATown)->Unit(benchmark::kMicrosecond);

// The tile question alone: every tile of the town asked for its units.
void BM_UnitsOnEveryTownTile(benchmark::State& state)
{
    Town town;
    for (auto _ : state) {
        std::size_t seen = 0;
        for (long x = town.lo; x < town.hi; ++x)
            for (long y = town.lo; y < town.hi; ++y)
                town.view->ForEachUnitOnTile(std::uint32_t(x), std::uint32_t(y), [&seen](ZVComplexUnit&) {
                    ++seen;
                    return true;
                });
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_UnitsOnEveryTownTile)->Unit(benchmark::kMicrosecond);

} // namespace
