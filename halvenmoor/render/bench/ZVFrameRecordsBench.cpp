// One frame's record upkeep: 2,048 cache-record requests, 2,000 bucket
// inserts over 16 textures and the six buckets' pruning, on a steady scene.
// Release, one core: within 0.2 ms, and nothing allocated once warm (the
// "allocations" counter counts heap allocations per frame).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "BenchAllocations.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/units/ZVUnit.h"

std::atomic<uint64_t> gBenchAllocations{0};
std::atomic<bool> gBenchCountAllocations{false};

// Counted allocation: the program's operator new over malloc (not in
// sanitizer builds, whose allocator must see every call; the counter then
// stays 0).
#ifndef __SANITIZE_ADDRESS__
namespace {
void* Counted(std::size_t n)
{
    // Relaxed order is enough because the tally guards no other memory. While the flag is off, an
    // allocation costs one extra load and leaves the count alone.
    if (gBenchCountAllocations.load(std::memory_order_relaxed)) gBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would report as out of memory, so an
    // empty request asks for one byte.
    return std::malloc(n != 0 ? n : 1);
}
} // namespace
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
// Each form of new above gets its memory from malloc, so each form of delete has to end in free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace {

class Layer : public ZVRenderObject {};

void FrameRecordUpkeep(benchmark::State& state)
{
    Layer layer;
    GEStubScreen screen;
    GETextureManager manager;
    std::vector<GETexture*> textures;
    for (int i = 0; i < 16; ++i) {
        GEStubSurface* surface = new GEStubSurface(&screen, 4, 4, 0, true);
        textures.push_back(manager.MakeTexture(surface));
        surface->Dereference();
        // The extra reference keeps the texture valid for this function until the loop at the end
        // gives it back.
        textures.back()->Reference();
    }
    std::vector<std::unique_ptr<ZVUnit>> units;
    for (uint32_t i = 0; i < 2048; ++i) {
        units.push_back(std::make_unique<ZVUnit>());
        units.back()->SetID(i);
    }
    // The buckets are handed the addresses of these records, so the vector gets its full size here
    // and must not grow later.
    std::vector<RTSUnitParameters> records(2000);
    ZVROViewKey view;
    uint32_t frame = 1;
    auto one = [&] {
        gCopyingManager->BeginFrame(frame, view);
        for (auto& u : units) benchmark::DoNotOptimize(gCopyingManager->AcquireRecordForUnit(*u, false));
        ZVPruneTechniqueBuckets(frame);
        // Since 4 divides 16, a texture always goes to the same bucket: i = 5 and i = 21 both give
        // bucket 1 and texture 5, at depths 0.0025 and 0.0105. Each of the 16 pairs receives 125
        // records.
        for (size_t i = 0; i < records.size(); ++i)
            ZVAddToTechniqueBucket(uint32_t(i % 4), textures[i % textures.size()], &records[i], float(i) / 2000.0f,
                                   frame);
        // The number moves on only after the requests, the pruning and the inserts have all used
        // the same value.
        ++frame;
    };
    for (int i = 0; i < 3; ++i) one(); // warm: entries and sorters exist
    uint64_t allocations = 0;
    for (auto _ : state) {
        // The tally is zeroed before counting starts and read after it stops, so only the work of
        // one() is in it.
        gBenchAllocations.store(0);
        gBenchCountAllocations.store(true);
        one();
        gBenchCountAllocations.store(false);
        allocations += gBenchAllocations.load();
    }
    // The sum is divided by the iterations: 3 allocations over 1,000 frames show as 0.003.
    state.counters["allocations"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    // The buckets are emptied while the textures and records they were given still exist.
    ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    for (GETexture* t : textures) t->Dereference();
}
BENCHMARK(FrameRecordUpkeep)->Unit(benchmark::kMicrosecond);

} // namespace
