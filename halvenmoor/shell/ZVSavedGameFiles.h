#pragma once
// Helpers around the saved-game files in their folder.

#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFileSpec;

// Deletes the oldest files (by last-write time) of the folder that match the
// pattern until fewer than limit remain, making room for the save that
// follows. A limit of 0 or less deletes nothing. Always 0.
long ZVPruneOldSavedGames(const UWideString& pattern, const FSFileSpec& folder, int32_t limit);
