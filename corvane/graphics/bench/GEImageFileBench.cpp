// Decoding a 1024 x 1024 JPEG image from memory.

#include <benchmark/benchmark.h>

#include "corvane/graphics/GEImageFile.h"

// The image is built and encoded once, ahead of the timed loop, so only DecodeJPEG is measured;
// every iteration passes it the same stream and the same destination image.
static void BM_DecodeJPEG_1024(benchmark::State& state)
{
    GEImage image(1024, 1024, false);
    // Dividing by 4 keeps both ramps within a byte, since 1023 / 4 is 255.
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            image.At(x, y) = GEImagePixel(x / 4, y / 4, (x ^ y) & 0xFF, 255);
    std::vector<uint8_t> stream;
    if (GEImageFile::EncodeJPEG(image, stream) != 0) {
        state.SkipWithError("encoding failed");
        return;
    }
    GEImage decoded;
    for (auto _ : state) {
        size_t consumed = 0;
        GEImageFile::DecodeJPEG(stream.data(), stream.size(), decoded, consumed);
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
    // Throughput counts compressed input bytes, not decoded pixels.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_DecodeJPEG_1024);
