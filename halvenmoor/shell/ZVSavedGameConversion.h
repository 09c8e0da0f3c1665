#pragma once
// The saved-game conversion run ("update_saved_games"): every saved game and
// every scenario is loaded by the loader, which reads the older versions, and
// written again in the current version as "UPDATED " + its name, in its own
// folder. The source goes once its new file checks valid; a file that fails
// stays. The run is logged to "saved game conversion.log" in the start-up
// folder.

#include "corvane/util/UWideString.h"

// The prefix of a converted file's name (such files are never converted).
inline constexpr const char* kzvConvertedPrefix = "UPDATED ";
inline constexpr const char* kzvConversionLogName = "saved game conversion.log";

// The whole run, holding the world's write lock throughout. The loads run
// as local games (see ZVConversionSeams).
void ZVConvertSavedGames();
// One file: loaded into the world, the camera updated once, written
// synchronously under the new name and checked. The first failing result,
// else 0.
long ZVConvertSavedGame(const UWideString& folder, const UWideString& fileName, const UWideString& newFileName);
// True while a conversion run holds the world's write lock: a load then
// starts the loaded game without taking the lock again.
bool ZVIsConvertingSavedGames();

struct ZVConversionSeams {
    // The communications object becomes a new local host ("ZVName").
    void (*useLocalHost)() = nullptr;
};
ZVConversionSeams& ZVGetConversionSeams();
