// libFuzzer target over a whole saved game, read as a player's load reads
// it: the file into the game state, then the world's start (the map, the
// terrain analysis, the units' repair) and a few steps of the game. Whatever
// the bytes, nothing may crash or leak, and a failed load leaves nothing
// queued. A game that starts is saved again and that save loaded again: the
// second load may not fail (a save the game wrote that it cannot read).
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, games saved by the game itself
// (at their start and some way into them) are written there first. The
// sample data comes from the program folder (CORVANE_GAME_DIR).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/tests/fuzz/FuzzSampleWorld.h"
#include "halvenmoor/units/ZVDoppelganger.h"

namespace {

HeadlessSampleWorld* sWorld = nullptr;
std::string sScratch;

constexpr float kTowns[2][2] = {{30.0f, 40.0f}, {50.0f, 40.0f}};

// The running game saved by the game's own save, as a player saves it, into
// the scratch folder's saved games; the file's path, or empty.
std::string Save(const std::string& name)
{
    if (ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) return "";
    return sScratch + "/data/Saved Games/" + name;
}

long LoadFrom(const std::string& path, ZVGameState& state)
{
    FSFileSpec file(UWideString(path.c_str()));
    return ZVLoadGameIntoState(state, file);
}

void WriteSeeds(const std::string& folder)
{
    for (const uint32_t ticks : {0u, 120u}) {
        if (!sWorld->StartTwoTowns(97531, kTowns).empty()) std::abort();
        for (int32_t i = 0; i < 3; ++i)
            HeadlessSampleWorld::Place(sWorld->mPlayer, 2, 26 + i, 44);
        sWorld->RunUntil([] { return false; }, ticks);
        const std::string saved = Save("seed.zvs");
        if (saved.empty()) std::abort();
        std::filesystem::copy_file(saved, folder + "/two-towns-" + std::to_string(ticks) + ".zvs",
                                   std::filesystem::copy_options::overwrite_existing);
        sWorld->End();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sWorld = StartFuzzSampleWorld("fuzz_saved_game");
    if (!ZVRegisterPersistentClasses()) std::abort();
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzzsave.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    sScratch = pattern;
    // The tables are read; saves go to the scratch folder from now on.
    FSInitialize(UWideString(sScratch.c_str()));
    std::filesystem::create_directories(sScratch + "/data/Saved Games");
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    char* copy = FSMemoryFile::AllocateBlock(static_cast<unsigned long>(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    FSMemoryFile file(copy, static_cast<unsigned long>(size), 1000, true);
    const long result = ZVLoadGameIntoState(gGameState, file);
    if (result != 0) {
        if (gDoppelgangerManager.GetQueuedImageCount() != 0) std::abort();
        gGameState.Clear();
        return 0;
    }
    // The world starts the loaded game and plays on a little.
    sWorld->AdoptTheGame();
    sWorld->RunUntil([] { return false; }, 4);
    // What the game saves of it, it reads back.
    const std::string path = Save("again.zvs");
    if (!path.empty()) {
        ZVGameState again;
        if (LoadFrom(path, again) != 0) {
            std::fprintf(stderr, "fuzz_saved_game: the game's own save of a loaded game does not load\n");
            std::abort();
        }
        gDoppelgangerManager.DiscardQueuedImages();
        again.Clear();
    }
    if (!path.empty()) std::filesystem::remove(path);
    sWorld->End();
    gGameState.Clear();
    return 0;
}
