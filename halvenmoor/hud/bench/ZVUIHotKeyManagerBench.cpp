// Saving and loading the hot keys of all 12 civilisations (each budgeted at
// 50 ms): 40 shared game commands and 20 commands in each of the 14
// civilisation groups, about 3,400 stored values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "halvenmoor/hud/ZVUIHotKeyManager.h"

namespace {

// Gives each benchmark a temporary registry folder, a freshly filled table of defaults and a
// manager reset to it; the destructor clears the table and deletes the folder.
class HotKeyFolder {
public:
    HotKeyFolder()
    {
        char pattern[] = "/tmp/hotkeys-bench-XXXXXX";
        // mkdtemp writes the real name into pattern. If it fails, mFolder stays empty and the
        // destructor deletes nothing.
        if (mkdtemp(pattern) != nullptr) mFolder = pattern;
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
        auto& defaults = ZVGetHotKeyDefaults();
        defaults.clear();
        for (uint32_t i = 0; i < 40; ++i) {
            ZVUIHKMDefaultRecord r;
            r.mData.mKey = 2 + i;
            r.mGroup = 0;
            r.mOrder = static_cast<int32_t>(i);
            defaults["Global_Game" + std::to_string(i)] = r;
        }
        // Groups 3 to 16 with 20 commands each make 280 records, 320 with the shared ones. Keys 16
        // to 35 repeat in every group, while the group number in the name keeps the map entries
        // apart.
        for (uint32_t g = 3; g < 17; ++g)
            for (uint32_t i = 0; i < 20; ++i) {
                ZVUIHKMDefaultRecord r;
                r.mData.mKey = 16 + i;
                r.mGroup = g;
                defaults["Global_Build" + std::to_string(g) + "_" + std::to_string(i)] = r;
            }
        // Must follow the filling of the table, which is where the defaults come from.
        mManager.ResetToDefaults();
    }
    ~HotKeyFolder()
    {
        ZVClearHotKeyDefaults();
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
    }
    ZVUIHotKeyManager mManager;

private:
    std::string mFolder;
};

// A save or load that fails is an error of the benchmark, not a figure.
void SaveHotKeys(benchmark::State& state)
{
    HotKeyFolder folder;
    long result = 0;
    for (auto _ : state) {
        const long saved = folder.mManager.SaveToRegistry();
        benchmark::DoNotOptimize(saved);
        // Only failures are kept, so a later success cannot hide an earlier one.
        if (saved != 0) result = saved;
    }
    if (result != 0) state.SkipWithError(("the save failed: " + std::to_string(result)).c_str());
}
BENCHMARK(SaveHotKeys)->Unit(benchmark::kMillisecond);

void LoadHotKeys(benchmark::State& state)
{
    HotKeyFolder folder;
    // Loading needs stored values, so one untimed save comes first; if it fails, nothing is timed.
    if (const long saved = folder.mManager.SaveToRegistry(); saved != 0) {
        state.SkipWithError(("the save failed: " + std::to_string(saved)).c_str());
        return;
    }
    long result = 0;
    for (auto _ : state) {
        const long loaded = folder.mManager.LoadFromRegistry();
        benchmark::DoNotOptimize(loaded);
        if (loaded != 0) result = loaded;
    }
    if (result != 0) state.SkipWithError(("the load failed: " + std::to_string(result)).c_str());
}
BENCHMARK(LoadHotKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
