// Saving and loading a game on the largest map: the capture into chunks,
// the write of the whole file, the check and the load into the game state.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPersistent.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Each benchmark builds one of these before its timed loop, so making the folder, the nine players
// and the map is not part of the figure.
struct Game {
    Game()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "savebench.XXXXXX").string();
        // mkdtemp overwrites the six X's in the buffer it is given, so the pattern has to be a
        // writable string; mFolder keeps a copy that outlives it.
        mFolder = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(mFolder + "/data/Saved Games");
        FSInitialize(UWideString(mFolder.c_str()));
        ZVRegisterPersistentClasses();
        gWorld.SetPlayerCount(9);
        for (uint32_t i = 0; i < 9; ++i) gWorld.SetPlayer(i, new ZVPlayer(UWideString("Player"), i));
        gWorld.SetMap(new ZVMap(160, 160, 9, 0));
    }
    ~Game()
    {
        // The slots are emptied while the count is still 9, and the folder goes last, with
        // whatever saves were written into it.
        gWorld.SetMap(nullptr);
        for (uint32_t i = 0; i < 9; ++i) gWorld.SetPlayer(i, nullptr);
        gWorld.SetPlayerCount(0);
        std::filesystem::remove_all(mFolder);
    }
    std::string mFolder;
};

void BM_CaptureLargestMap(benchmark::State& state)
{
    Game game;
    for (auto _ : state) {
        // The loop deletes each object once it is saved, so every pass has to collect a new list.
        // The body is a memory file, and collecting, saving and deleting are all timed.
        std::vector<FSPersistent*> objects;
        ZVCollectSavePersistents(objects);
        FSMemoryFile body;
        for (FSPersistent* object : objects) {
            object->Save(2, 22, body);
            delete object;
        }
        benchmark::DoNotOptimize(body.GetData());
    }
}
BENCHMARK(BM_CaptureLargestMap)->Unit(benchmark::kMillisecond);

// A save or load that fails is an error of the benchmark, not a figure.
void BM_SaveLargestMap(benchmark::State& state)
{
    Game game;
    long result = 0;
    for (auto _ : state) {
        const long saved = ZVSaveGame(UWideString("bench.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true);
        // Only a nonzero result is kept, so a later save that succeeds cannot hide an earlier
        // failure.
        if (saved != 0) result = saved;
    }
    if (result != 0) state.SkipWithError(("the save failed: " + std::to_string(result)).c_str());
}
BENCHMARK(BM_SaveLargestMap)->Unit(benchmark::kMillisecond);

void BM_LoadLargestMap(benchmark::State& state)
{
    Game game;
    if (const long saved = ZVSaveGame(UWideString("bench.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true);
        saved != 0) {
        state.SkipWithError(("the save failed: " + std::to_string(saved)).c_str());
        return;
    }
    // This spells out the folder the Game constructor made, and has to name the place where the
    // save above put its file.
    const std::string path = game.mFolder + "/data/Saved Games/bench.zvs";
    std::string failure;
    for (auto _ : state) {
        FSFileSpec file(UWideString(path.c_str()));
        UWideString message;
        const bool checked = ZVCheckSavedGameFile(file, message);
        ZVGameState loaded;
        const long result = ZVLoadGameIntoState(loaded, file);
        benchmark::DoNotOptimize(loaded.mMap);
        // The load runs even when the check fails, and the first failure is kept with both
        // outcomes. A message of "check passed, result 0" therefore means that the load left no
        // map.
        if (failure.empty() && (!checked || result != 0 || loaded.mMap == nullptr))
            failure = "the load failed: check " + std::string(checked ? "passed" : "failed") + ", result " +
                      std::to_string(result);
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_LoadLargestMap)->Unit(benchmark::kMillisecond);

} // namespace
