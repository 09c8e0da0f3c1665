// libFuzzer target over a whole recorded game, started as the replay screen
// starts one: a game of type 5 naming the file, which the game state finds
// in the saved-games folder and checks whole (its layout, version, slot
// block and every record of its stream) before its starting state is read;
// then the world's start (the map, the terrain analysis, the units' repair)
// and a few steps of the game. Whatever the bytes, nothing may crash or
// leak, and a start that fails leaves nothing queued.
//
// Its seeds: recordings the game's recorder wrote of short games (committed
// beside this source, see seeds/README), and, with ZV_FUZZ_WRITE_SEEDS set
// to a folder, recordings of this build's own version written there first:
// a game saved by the game's save at its start and some way into it, with
// the recorder's slot block and tick count and a stream that holds its
// start time only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "corvane/network/NEMessage.h"
#include "corvane/network/NEWire.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVRecordedGame.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/tests/fuzz/FuzzSampleWorld.h"
#include "halvenmoor/shell/tests/fuzz/FuzzStartFile.h"

namespace {

HeadlessSampleWorld* sWorld = nullptr;
std::string sScratch;

constexpr float kTowns[2][2] = {{30.0f, 40.0f}, {50.0f, 40.0f}};

void WriteSeeds(const std::string& folder)
{
    for (const uint32_t ticks : {0u, 60u}) {
        if (!sWorld->StartTwoTowns(97531, kTowns).empty()) std::abort();
        for (int32_t i = 0; i < 3; ++i) HeadlessSampleWorld::Place(sWorld->mPlayer, 2, 26 + i, 44);
        sWorld->RunUntil([] { return false; }, ticks);
        if (ZVSaveGame(UWideString("seed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) std::abort();
        const std::string saved = sScratch + "/data/Saved Games/seed.zvs";
        std::ifstream in(saved, std::ios::binary);
        const std::vector<unsigned char> savedGame((std::istreambuf_iterator<char>(in)), {});
        // Every player of a game of one machine is the recording host's.
        const std::vector<uint8_t> slots(ZVRecordedGame::SlotPlayers(gWorld.GetPlayerCount()), kneSlotHost);
        std::vector<unsigned char> bytes = ZVRecordedGame::EncodeStart(ZVServer::GetVersionText(), savedGame);
        bytes.insert(bytes.end(), slots.begin(), slots.end());
        const std::vector<uint8_t> taken = ZVRecordedGame::EncodeTicksTaken(ticks / 6);
        bytes.insert(bytes.end(), taken.begin(), taken.end());
        // The stream: its start time.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(1000u >> shift));
        const std::string name = folder + "/two-towns-" + std::to_string(ticks) + ".zvr";
        if (!WriteFuzzFile(name, bytes.data(), bytes.size())) std::abort();
        std::filesystem::remove(saved);
        sWorld->End();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sWorld = StartFuzzSampleWorld("fuzz_recorded_game");
    if (!ZVRegisterPersistentClasses()) std::abort();
    // The stream's records are read by the builders of the engine's and the
    // game's messages, which the program registers as it starts.
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
    // The tables are read; the saved-games folder is the scratch folder's.
    sScratch = MakeFuzzScratch("fuzzrecording", "data/Saved Games");
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    if (!WriteFuzzFile(sScratch + "/data/Saved Games/fuzz.zvr", data, size)) std::abort();
    ZVGameOptions options;
    options.mGameKind = 5;
    options.SetMapType(UWideString("fuzz.zvr"));
    UWideString error;
    if (!gGameState.StartGame(options, error)) {
        ExpectNothingQueued("fuzz_recorded_game");
        gGameState.Clear();
        return 0;
    }
    PlayTheStartedGame(*sWorld, 4);
    return 0;
}
