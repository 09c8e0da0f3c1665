// libFuzzer target over a whole scenario file, started as the scenario
// screens start one: a game of type 1 naming the file, which the game state
// finds in the scenarios folder, checks and reads, then the world's start
// (the map, the terrain analysis, the units' repair) and a few steps of the
// game. Whatever the bytes, nothing may crash or leak, and a start that
// fails leaves nothing queued.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, the sample scenarios of the
// program folder (CORVANE_GAME_DIR), which the data kit writes, are copied
// there first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/fuzz/FuzzSampleWorld.h"
#include "halvenmoor/shell/tests/fuzz/FuzzStartFile.h"

namespace {

HeadlessSampleWorld* sWorld = nullptr;
std::string sScratch;

// The options the scenario screens give a scenario of one human player.
ZVGameOptions ScenarioOptions(const char* file)
{
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 1;
    options.SetMapType(UWideString(file));
    options.mMultiplayer = false;
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
    options.mPlayerOptions[0].mLocalFlag = 1;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sWorld = StartFuzzSampleWorld("fuzz_scenario_start");
    if (!ZVRegisterPersistentClasses()) std::abort();
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS"))
        CopyFuzzSeeds(HeadlessSampleWorld::GameFolder() + "/data/Scenarios", ".scn", folder);
    // The tables are read; the scenarios folder is the scratch folder's.
    sScratch = MakeFuzzScratch("fuzzscenario", "data/Scenarios");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    if (!WriteFuzzFile(sScratch + "/data/Scenarios/fuzz.scn", data, size)) std::abort();
    UWideString error;
    if (!gGameState.StartGame(ScenarioOptions("fuzz.scn"), error)) {
        ExpectNothingQueued("fuzz_scenario_start");
        gGameState.Clear();
        return 0;
    }
    PlayTheStartedGame(*sWorld, 4);
    return 0;
}
