/*
 * Times the end point computation alone, once for each formation kind from 0 to 7, with the
 * formation and its units built before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "halvenmoor/world/ZVFormation.h"

// End points for 200 units in each formation kind.
static void BM_FormationEndPoints200(benchmark::State& state)
{
    ZVFormation* formation = ZVFormation::Create(uint32_t(state.range(0)));
    formation->mPosition = GE3DPoint(50.0f, 60.0f, 0.0f);
    formation->mOrientation.SetOrientationYPR(0.6f, 0.0f, 0.0f);
    std::vector<ZVFormationUnit> units(200);
    for (size_t i = 0; i < units.size(); ++i) {
        // The sizes cycle through 0.5, 0.75, 1.0 and 1.25, so neighbouring units differ.
        units[i].mFormationSize = 0.5f + float(i % 4) * 0.25f;
        units[i].mRadius = 0.4f;
    }
    std::vector<ZVFormationEndPoint> points;
    for (auto _ : state) {
        formation->ComputeEndPoints(units, points, false);
        benchmark::DoNotOptimize(points.data());
    }
    formation->Dereference();
}
BENCHMARK(BM_FormationEndPoints200)->DenseRange(0, 7);
