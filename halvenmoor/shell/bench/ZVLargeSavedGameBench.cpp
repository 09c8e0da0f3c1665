// Saving and loading a large game: a headless game on the staged sample data
// (two towns on the largest map) with 1,000 or 4,000 villagers standing in a
// block, saved to a file and loaded back into the running game as a player's
// in-game load does. The program folder comes from CORVANE_GAME_DIR, as the
// tests find it; without it, or when the game cannot be set up, each
// benchmark reports an error.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kLargestMap = 3;

class LargeGame : public HeadlessSampleWorld {
public:
    // Empty, or what went wrong.
    std::string Begin(int64_t units)
    {
        if (GameFolder().empty()) return "CORVANE_GAME_DIR is not set";
        const std::vector<std::string> problems = Start(GameFolder());
        if (!problems.empty()) return problems.front();
        mStarted = true;
        FSInitialize(UWideString(mScratch.Path().c_str()));
        std::filesystem::create_directories(mScratch.Path() + "/data/Saved Games");
        if (!ZVRegisterPersistentClasses()) return "the saved classes did not register";
        mCache = std::make_unique<RTSUnitManager>(mPath);
        const std::string error = StartTwoTowns(4242, {{40.0f, 40.0f}, {200.0f, 200.0f}}, kLargestMap);
        if (!error.empty()) return error;
        // A block of villagers, one a tile, row after row from beside the
        // first town.
        int64_t placed = 0;
        for (int32_t y = 60; y < 240 && placed < units; ++y)
            for (int32_t x = 60; x < 240 && placed < units; ++x)
                if (Place(x % 2 == 0 ? mPlayer : mEnemy, kVillagerClass, x, y) != nullptr) ++placed;
        if (placed < units) return "only " + std::to_string(placed) + " villagers found room";
        RunUntil([] { return false; }, 2);
        return "";
    }
    ~LargeGame()
    {
        gSaveLoadThreadManager.Stop();
        mCache.reset();
        ZVReleaseSimulationDescriptors();
        if (mStarted) Stop();
    }
    static long Save()
    {
        return ZVSaveGame(UWideString(kName), 1, true, UWideString(kzvSavedGamesFolder), true);
    }
    // A fresh simulation for the loaded game, as a load in a running game
    // has.
    void Reattach()
    {
        End();
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
    }
    static long Load() { return ZVLoadGame(UWideString(kName), true, true, UWideString(kzvSavedGamesFolder), false); }
    uint32_t CountUnits() const
    {
        uint32_t n = 0;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) ++n;
        return n;
    }
    std::uintmax_t FileSize() const
    {
        std::error_code code;
        return std::filesystem::file_size(mScratch.Path() + "/data/Saved Games/" + kName, code);
    }

private:
    static constexpr const char* kName = "large.zvs";
    ScratchFolder mScratch{true};
    std::unique_ptr<RTSUnitManager> mCache;
    bool mStarted = false;
};

void BM_SaveLargeGame(benchmark::State& state)
{
    LargeGame game;
    const std::string error = game.Begin(state.range(0));
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (LargeGame::Save() != 0) {
            state.SkipWithError(static_cast<const char*>(gLoadSaveErrorMessage));
            break;
        }
    state.counters["units"] = double(game.CountUnits());
    state.counters["bytes"] = double(game.FileSize());
}
BENCHMARK(BM_SaveLargeGame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LoadLargeGame(benchmark::State& state)
{
    LargeGame game;
    const std::string error = game.Begin(state.range(0));
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (LargeGame::Save() != 0) {
        state.SkipWithError(static_cast<const char*>(gLoadSaveErrorMessage));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        game.Reattach();
        state.ResumeTiming();
        if (LargeGame::Load() != 0) {
            state.SkipWithError(static_cast<const char*>(gLoadSaveErrorMessage));
            break;
        }
    }
    state.counters["units"] = double(game.CountUnits());
    state.counters["bytes"] = double(game.FileSize());
}
BENCHMARK(BM_LoadLargeGame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
