// Throughput of the geometry code the engine runs per frame and per load:
// transforming a million points, the hull of a hundred thousand points and a
// million quaternion slerps.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/U2DPolygon.h"

namespace {

// Supplies the inputs for the benchmarks below. The starting state is a constant and each
// benchmark constructs its own instance, so every run begins from the same sequence.
class Draws {
public:
    float Uniform(float lo, float hi)
    {
        // Unsigned overflow wraps modulo 2^64, which this linear congruential step relies on.
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 24 bits, which a float holds exactly, and 16777216 is 2^24. For
        // the range -100 to 100, a shifted value of 8388608 gives a fraction of 0.5 and a result
        // of 0.
        return lo + (hi - lo) * static_cast<float>(mState >> 40) / 16777216.0f;
    }

private:
    std::uint64_t mState = 0x9E3779B97F4A7C15ull;
};

void TransformPoints(benchmark::State& state)
{
    const std::size_t n = 1000000;
    Draws draws;
    std::vector<GE3DPoint> points(n);
    for (GE3DPoint& p : points) p.SetXYZ(draws.Uniform(-100, 100), draws.Uniform(-100, 100), draws.Uniform(0, 10));
    std::vector<GE3DPoint> out(n);
    GETransformation m;
    m.SetOrientationYPR(0.7f, -0.3f, 0.2f);
    m.SetPosition(12, -4, 3);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) m.Apply(points[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        // Together with exposing the output pointer, this makes the compiler treat the stored
        // points as observed, so the transform loop can't be dropped as dead work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(TransformPoints)->Unit(benchmark::kMillisecond);

void ConvexHull(benchmark::State& state)
{
    const std::size_t n = 100000;
    Draws draws;
    std::vector<U2DPoint<float>> points(n);
    for (auto& p : points) p = U2DPoint<float>(draws.Uniform(-1000, 1000), draws.Uniform(-1000, 1000));
    for (auto _ : state) {
        // A new hull in each iteration puts its construction and destruction inside the measured
        // time.
        U2DConvexHull<float> hull;
        hull.Create(points, false);
        benchmark::DoNotOptimize(hull.GetPointCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(ConvexHull)->Unit(benchmark::kMillisecond);

void Slerps(benchmark::State& state)
{
    const std::size_t n = 1000000;
    Draws draws;
    // The mask 1023 used below wraps the index only because this size is a power of two; change
    // both together.
    std::vector<GEQuaternion> from(1024), to(1024);
    for (std::size_t i = 0; i < from.size(); ++i) {
        from[i] = GEQuaternion(draws.Uniform(-1, 1), draws.Uniform(-1, 1), draws.Uniform(-1, 1), draws.Uniform(-1, 1));
        from[i].Normalize();
        to[i] = GEQuaternion(draws.Uniform(-1, 1), draws.Uniform(-1, 1), draws.Uniform(-1, 1), draws.Uniform(-1, 1));
        to[i].Normalize();
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            GEQuaternion out;
            // The parameter runs from 0 to 1 inclusive: i = 255 gives 1 and i = 256 gives 0 again.
            // Because 256 divides 1024, a given pair always meets the same parameter, such as 5 /
            // 255 for pair 5.
            from[i & 1023].Slerp(to[i & 1023], static_cast<float>(i & 255) / 255.0f, out);
            // Summing one component makes every slerp contribute to a value that is kept.
            sum += out.GetW();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(Slerps)->Unit(benchmark::kMillisecond);

} // namespace
