// The map analysis of a map of size value 160 (continents, hills, path
// areas, choke points, rectangle areas), and the choke-point detection alone.
// The map is made here: an edge band, land with round lakes, woods and two
// seas, seeded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"

namespace {

// Draws a map as rows of characters, turns them into a terrain and adds eight fixed placed areas
// to it. Both benchmarks read the one terrain that Map() keeps, so their times are for the same
// input. The first repeats both analysis passes on a new manager; the second runs them once,
// untimed, and repeats only the detection.
class BenchTerrain : public pathtest::UnitTerrain {
public:
    explicit BenchTerrain(const pathtest::UnitTerrain& t) : pathtest::UnitTerrain(t) {}
    void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const override
    {
        for (std::uint32_t i = 0; i < 8; ++i)
            out.push_back({i + 1, true, 10.0f + 15.0f * float(i), 30.0f + 15.0f * float(i), 20.0f, 60.0f});
    }
};

BenchTerrain MakeMap(long w)
{
    std::vector<std::string> rows(static_cast<std::size_t>(w), std::string(static_cast<std::size_t>(w), '.'));
    unsigned s = 160u;
    auto next = [&s](unsigned n) {
        // Unsigned arithmetic wraps, and the shift drops the low bits, which repeat soonest in
        // such a generator.
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % n;
    };
    auto blob = [&](char c, long cx, long cy, long r) {
        // Discs may hang over the border, so cells are clipped. Radius 1 gives a plus of five
        // cells, since a diagonal has 2 > 1.
        for (long y = cy - r; y <= cy + r; ++y)
            for (long x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < w && y < w && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    };
    for (int i = 0; i < 40; ++i) blob('~', long(next(unsigned(w))), long(next(unsigned(w))), 3 + long(next(6)));
    for (int i = 0; i < 120; ++i) blob('T', long(next(unsigned(w))), long(next(unsigned(w))), 1 + long(next(3)));
    // For w = 160 the seas have radius 26 around columns 40 and 120, leaving land between them at
    // columns 67 to 93.
    blob('~', w / 4, w / 2, w / 6);
    blob('~', 3 * w / 4, w / 2, w / 6);
    // Drawn last, so the band overwrites any disc that reached the border.
    for (long y = 0; y < w; ++y)
        for (long x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= w - 2) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'E';
    return BenchTerrain(pathtest::UnitTerrain::FromRows(rows));
}

const BenchTerrain& Map()
{
    static const BenchTerrain map = MakeMap(160);
    return map;
}

void BM_AnalyzeMapOfSize160(benchmark::State& state)
{
    for (auto _ : state) {
        ZVAIContinentManager m;
        m.AnalyzeTerrainOnly(Map());
        m.Analyze(Map());
        benchmark::DoNotOptimize(m.GetChokePointTableSize());
    }
}
BENCHMARK(BM_AnalyzeMapOfSize160)->Unit(benchmark::kMillisecond);

void BM_DetectChokePointsOfSize160(benchmark::State& state)
{
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(Map());
    m.Analyze(Map());
    for (auto _ : state) {
        // Each round must start without the choke points of the one before; the drop is timed too.
        m.DropChokePointsAndRectangleAreas();
        ZVAIChokePoint::DetectChokePoints(m, Map(), ZVAIContinentManager::ChokePointIterations(160));
        benchmark::DoNotOptimize(m.GetChokePointTableSize());
    }
}
BENCHMARK(BM_DetectChokePointsOfSize160)->Unit(benchmark::kMillisecond);

} // namespace
