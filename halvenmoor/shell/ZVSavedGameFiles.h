#pragma once
// Helpers around the saved-game files in their folder.

#include <cstdint>
#include <string>

#include "corvane/util/UWideString.h"

class FSFile;
class FSFileSpec;
class ZVGameOptions;

// Deletes the oldest files (by last-write time) of the folder that match the
// pattern until fewer than limit remain, making room for the save that
// follows. A limit of 0 or less deletes nothing. Always 0.
long ZVPruneOldSavedGames(const UWideString& pattern, const FSFileSpec& folder, int32_t limit);

// The name of a quick save's text file: the name itself with keep set, else
// the name with its last three characters turned into "txt".
UWideString ZVMakeQuickSaveName(const UWideString& name, bool keep);

// The record a game start leaves for a network peer: the format version, the
// seed, then the game options, replacing the file whole. 0, or the first
// failing step's result (kzvSaveWriteFailed when the file could not be
// written).
long ZVWriteGameStartFile(const std::string& nativePath, const ZVGameOptions& options, uint32_t seed);
// Reads it back: version, seed, then the options with that version; stops
// at the first failure.
long ZVReadGameStartRecord(FSFile& file, ZVGameOptions& options, uint32_t& seed);
