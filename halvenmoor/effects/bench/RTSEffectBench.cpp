// Effects per tick and per frame: 20,000 every-tick particles, the same
// number of timed ones (which a tick only looks at the front of), and the
// draw batches of 5,000 quads.

#include <benchmark/benchmark.h>

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"

namespace {

class Particle : public RTSEffectInstance {
public:
    explicit Particle(RTSEffectInstanceManager& manager) : RTSEffectInstance(&manager.GetClock()) {}
    void EmitChild(uint32_t, float, const GEVector&) override {}
};

class NullDrawer : public RTSEffectLayerDrawer {
public:
    void BeginDrawKind(uint32_t, uint32_t) override {}
    void BeginBatch(GETexture*, uint32_t, uint32_t, uint32_t) override {}
    // Passing the instance's address to DoNotOptimize makes it count as used, so the compiler
    // can't drop the walk over the batches as work without a result.
    void DrawInstance(RTSEffectInstance& instance, uint32_t) override { benchmark::DoNotOptimize(&instance); }
    void EndBatch(uint32_t) override {}
};

void Fill(RTSEffectInstanceManager& manager, RTSEffect* effect, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* p = new Particle(manager);
        // Lays the particles out in rows of 100: particle 250 stands at x 50, y 2.
        p->Initialize(uint32_t(i + 1), effect, GE3DPoint(float(i % 100), float(i / 100), 1.0f),
                      GEVector(0.1f, 0.0f, 0.5f), 1.0f, 1.0f);
        // Ten particles in a row share one number here, 0 to 9 getting 1 and 10 to 19 getting 2,
        // while the number given to Initialize is different for each particle.
        manager.QueueEffectInstance(p, uint32_t(i / 10 + 1), nullptr, true);
    }
    // Queued instances are still pending. Adding them here, before a benchmark's loop starts,
    // keeps that cost out of the measured time.
    manager.AddPendingEffectInstances();
}

// The caller owns the returned reference and releases it once the instances using the class have
// been removed.
RTSEffect* MakeClass(uint32_t updateKind)
{
    auto* effect = new RTSEffect();
    effect->mUpdateKind = updateKind;
    effect->mEndless = 1;
    effect->mGravity = {0.5f, 0.0f};
    effect->mSize = {0.2f, 0.6f, 0.0f, 0.0f, kCurveLinear};
    return effect;
}

void BM_EveryTickParticles(benchmark::State& state)
{
    RTSEffect* effect = MakeClass(0);
    RTSEffectInstanceManager manager;
    Fill(manager, effect, int(state.range(0)));
    uint32_t now = 0;
    // The clock advances inside the argument, so the first update gets 33, the second 66, in step
    // with the 33 ms passed as elapsed time.
    for (auto _ : state) manager.UpdateEffectInstances(33.0f, now += 33);
    manager.RemoveAllEffectInstances();
    effect->Release();
}
BENCHMARK(BM_EveryTickParticles)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TimedParticles(benchmark::State& state)
{
    RTSEffect* effect = MakeClass(1);
    RTSEffectInstanceManager manager;
    Fill(manager, effect, int(state.range(0)));
    uint32_t now = 0;
    for (auto _ : state) manager.UpdateEffectInstances(33.0f, now += 33);
    manager.RemoveAllEffectInstances();
    effect->Release();
}
BENCHMARK(BM_TimedParticles)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BuildAndDrawBatches(benchmark::State& state)
{
    RTSEffect* effect = MakeClass(0);
    RTSEffectInstanceManager manager;
    Fill(manager, effect, int(state.range(0)));
    NullDrawer drawer;
    for (auto _ : state) {
        // The sets are rebuilt on each pass, so the result covers filing the quads as well as
        // walking them.
        manager.BuildDrawSets();
        // Layers 0 to 7 are each drawn once per pass, with layer 0 last.
        for (uint32_t layer : {1u, 2u, 7u, 4u, 6u, 3u, 5u, 0u}) manager.DrawLayer(layer, drawer);
    }
    manager.RemoveAllEffectInstances();
    effect->Release();
}
BENCHMARK(BM_BuildAndDrawBatches)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
