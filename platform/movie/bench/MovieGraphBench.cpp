// A 320 x 240 movie at 30 frames a second played through the graph at its
// own pace: the share of one core the streaming thread takes (decoding,
// conversion to 24-bit rows, the sink's copy into 32-bit texels), reported
// as the counter "core_share" (the budget is 0.10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/movie/MovieGraph.h"
#include "platform/movie/tests/TestMovie.h"

namespace {

using namespace platform::movie;

// Copies each frame into a 32-bit texture image, as the display's movie does.
struct TextureSink : VideoSink {
    std::vector<uint8_t> texels;
    int32_t width = 0, height = 0;
    bool CheckMediaType(const MediaType&) override { return true; }
    bool SetMediaType(const MediaType& t) override
    {
        width = t.width, height = t.height < 0 ? -t.height : t.height;
        texels.assign(size_t(width) * size_t(height) * 4, 0);
        return true;
    }
    void RenderSample(const uint8_t* bytes, size_t) override
    {
        const size_t pitch = Rgb24Pitch(width);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* from = bytes + size_t(y) * pitch + size_t(x) * 3;
                uint8_t* to = &texels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
            }
    }
};

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_MoviePlayback320x240At30(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("movie-bench-" + std::to_string(::getpid()) + ".avi")).string();
    if (!movietest::WriteMovie(path, 320, 240, 60, 30, false)) {
        state.SkipWithError("the movie could not be written");
        return;
    }
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        Graph g;
        std::string error;
        TextureSink sink;
        if (!g.AddSource(path, error) || !g.Connect(0, &sink)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double c0 = ProcessSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        g.Run();
        long code = 0;
        g.GetEvent(code, 20000);
        cpu += ProcessSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        g.Stop();
    }
    std::filesystem::remove(path);
    state.counters["core_share"] = wall > 0.0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_MoviePlayback320x240At30)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
