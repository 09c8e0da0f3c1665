// Decoding a 1024 x 1024 DXT5 level into RGBA pixels.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/dxt/DXTDecode.h"

static void BM_DecodeDXT5_1024(benchmark::State& state)
{
    const uint32_t size = 1024;
    std::vector<uint8_t> blocks(DXTLevelBytes(DXTFormat::DXT5, size, size));
    uint32_t seed = 1;
    // The fixed seed gives each run the same blocks. The top byte is taken because the low bits of
    // such a generator repeat quickly.
    for (uint8_t& b : blocks) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (auto _ : state) {
        DXTDecodeLevel(DXTFormat::DXT5, blocks.data(), blocks.size(), size, size, pixels.data(), size * 4);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Throughput counts the 4 MiB of pixels produced, not the 1 MiB of blocks read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_DecodeDXT5_1024);
