#pragma once
// What the fuzz targets that start a game from a file share: the scratch
// folder the file is written into (the folder the game looks in for it),
// the seeds copied from the program folder, the check that a failed start
// left nothing queued, and the started game played a few steps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/units/ZVDoppelganger.h"

// A new folder of the temporary folder, with the sub-folder, made the
// start-up folder the game reads its scenarios and saved games from (the
// tables stay those read before), and removed as the program exits; aborts
// when it cannot be made.
inline std::string MakeFuzzScratch(const char* prefix, const char* sub)
{
    static std::string folder;
    folder = (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    FSInitialize(UWideString(folder.c_str()));
    std::filesystem::create_directories(folder + "/" + sub);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

// The bytes as the whole of the file at the path.
inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// Every file of the folder whose name ends in the extension, into the seed
// folder.
inline void CopyFuzzSeeds(const std::string& from, const char* extension, const std::string& to)
{
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(from, failed))
        if (entry.path().extension() == extension)
            std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, failed);
}

// A start that failed released what its reading queued.
inline void ExpectNothingQueued(const char* target)
{
    if (gDoppelgangerManager.GetQueuedImageCount() != 0) {
        std::fprintf(stderr, "%s: a failed start left %u images queued\n", target,
                     unsigned(gDoppelgangerManager.GetQueuedImageCount()));
        std::abort();
    }
}

// The world starts the game the state holds and plays on a little; then it
// ends, and the state is cleared.
inline void PlayTheStartedGame(HeadlessSampleWorld& world, uint32_t ticks)
{
    world.AdoptTheGame();
    world.RunUntil([] { return false; }, ticks);
    world.End();
    gGameState.Clear();
}
