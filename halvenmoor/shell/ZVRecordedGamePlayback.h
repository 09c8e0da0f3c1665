#pragma once
// Opening a recorded game (".zvr") for playback. The whole file is read and
// checked first: its layout, the version that made it, the slot block
// against its starting saved game's players, and every record of the
// message stream. Only a file that passes all of them is loaded: its
// starting saved game becomes the game and the world's players take the
// recorded slots. A damaged recording changes nothing and plays nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSMemoryFile;

struct ZVRecordedGameOpening {
    // Where the engine's stream starts (its start time).
    uint32_t mStreamOffset = 0;
    // The recorded game's communications ticks before its stream.
    uint32_t mTicksTaken = 0;
    // The records the stream holds.
    uint32_t mRecords = 0;
    // Each existing world player's slot (players 1 to 16).
    std::vector<uint8_t> mSlots;
};

// Reads and checks the file, then loads its starting state into the game
// (as an in-game load does) and sets the players' slots. 0, or a string id
// (7152 the file cannot be read, 7153 damaged, 33112 another version) with
// its text in gLoadSaveErrorMessage; on failure the running game is as it
// was.
long ZVOpenRecordedGame(FSFileSpec& file, ZVRecordedGameOpening& out);

// Reads and checks the file as ZVOpenRecordedGame does, changing nothing of
// the game: 0 with the opening and the saved game of the starting state, or
// the same string ids with their text in gLoadSaveErrorMessage.
long ZVReadRecordedGame(FSFileSpec& file, ZVRecordedGameOpening& out, std::vector<unsigned char>& savedGame);
// The saved game of a recording's start as a file to load from; null when
// no memory is left.
std::unique_ptr<FSMemoryFile> ZVRecordedGameStart(const std::vector<unsigned char>& savedGame);
