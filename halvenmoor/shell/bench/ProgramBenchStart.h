#pragma once
// What the benchmarks that play a game in a program of their own share: the
// program's own start over the staged program folder (CORVANE_GAME_DIR), a
// fresh profile in a scratch folder unless one is named, the random maps;
// the set-up of a game of computer players on a Continental map; and the
// program's run, the benchmarks then the program's own end before the
// static objects go.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVGameOptions.h"

extern UResourceFile* gResource;

namespace programbench {

// Whether the program's start ran, and so its end is due.
inline bool& Started()
{
    static bool started = false;
    return started;
}

// The program's own start, once: empty, or what went wrong. The scratch
// profile's folder name begins with `scratch`.
inline std::string StartTheProgram(const char* scratch)
{
    static const std::string result = [scratch] {
        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        if (gameDir == nullptr) return std::string("CORVANE_GAME_DIR is not set");
        const std::string folder = std::string(gameDir) + "/";
        // A fresh profile of its own, in a scratch folder.
        if (std::getenv("CORVANE_REGISTRY_DIR") == nullptr) {
            std::string pattern = (std::filesystem::temp_directory_path() / (std::string(scratch) + ".XXXXXX")).string();
            if (::mkdtemp(pattern.data()) == nullptr) return std::string("no scratch folder for the profile");
            ::setenv("CORVANE_REGISTRY_DIR", pattern.c_str(), 1);
        }
        FSInitialize(UWideString(gameDir));
        ZVSetStartupProfile(ZVStartupProfile::Headless);
        UWideString error;
        if (!ZVInitialize(error)) return "the start failed: " + std::string(static_cast<const char*>(error));
        gStartupManager.RunAllNodes();
        if (ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                    FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), gResource) != 0)
            return std::string("no random maps");
        ZVInstallRandomMapStart();
        Started() = true;
        return std::string();
    }();
    return result;
}

// A single-player game on a Continental map of the size: computer players
// in the first rows, each of its own colour and start and all of one team,
// every other row closed.
inline ZVGameOptions ComputerPlayersOnContinental(int32_t mapSize, uint32_t computerPlayers)
{
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 0;
    options.mMultiplayer = false;
    options.mMapSize = mapSize;
    options.mMapType = UWideString("Continental");
    for (uint32_t k = 0; k < computerPlayers; ++k) {
        ZVPlayerOptions& entry = options.mPlayerOptions[k];
        entry.mPlayerType = 0;
        entry.mColor = k;
        entry.mEntryValue = k;
        entry.mTeam = 0;
    }
    return options;
}

// The benchmarks, then, if the program started, what the benchmark keeps of
// its game released and the program's own end.
inline int RunTheBenchmarks(int argc, char** argv, const std::function<void()>& release = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Started()) {
        if (release) release();
        ZVShutdown();
        UShutdown(true, false);
    }
    return 0;
}

} // namespace programbench
