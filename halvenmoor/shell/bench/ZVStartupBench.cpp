// The headless start and stop of the program over the sample data set: every
// start-up step, every table task, then the whole shutdown.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"

namespace {

// The environment variable wins when it is set. Otherwise the folder is "game" beside the
// executable's own directory: /a/bin/bench gives /a/game. If the link cannot be read, "." has no
// parent and the result is the relative path "game".
std::string GameFolder()
{
    if (const char* dir = std::getenv("CORVANE_GAME_DIR")) return dir;
    char self[4096] = {};
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::filesystem::path exe(n > 0 ? std::string(self, size_t(n)) : std::string("."));
    return (exe.parent_path().parent_path() / "game").string();
}

void BM_HeadlessStartAndStop(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "startbench.XXXXXX").string();
    const std::string registry = ::mkdtemp(pattern.data());
    ::setenv("CORVANE_REGISTRY_DIR", registry.c_str(), 1);
    FSInitialize(UWideString(GameFolder().c_str()));
    ZVSetStartupProfile(ZVStartupProfile::Headless);
    for (auto _ : state) {
        UWideString error;
        if (!ZVInitialize(error)) {
            state.SkipWithError("the headless start failed");
            UShutdown(false, false);
            break;
        }
        gStartupManager.RunAllNodes();
        // Each pass shuts down what it started, so the next ZVInitialize begins again from a
        // stopped program.
        ZVShutdown();
        UShutdown(true, false);
    }
    ZVTakeStartupProblems();
    // With an error code passed in, a failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(registry, ignored);
}
BENCHMARK(BM_HeadlessStartAndStop)->Unit(benchmark::kMillisecond);

} // namespace
