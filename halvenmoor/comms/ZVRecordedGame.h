#pragma once
// The layout of a recorded game (".zvr"), all numbers little-endian:
//   0      u32  H: offset of the player-slot block, 8 + T + S
//   4      u32  T: size of the version block
//   8      T    the host's version text in its wire form
//   8 + T  S    the saved game of the starting state
//   H      N    one byte per existing world player 1 to 16: its slot
//   H + N  ...  the network engine's recorded message stream
// The host writes the first part when loading starts and the slot block when
// the game starts; playback reads them back before the stream.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class ZVRecordedGame {
public:
    // The first part: H, T, the version and the saved game.
    static std::vector<unsigned char> EncodeStart(const UWideString& version, const std::vector<unsigned char>& savedGame);

    struct Contents {
        UWideString mVersion;
        uint32_t mSavedGameOffset = 0;
        uint32_t mSavedGameSize = 0;
        std::vector<uint8_t> mSlots;
        uint32_t mStreamOffset = 0;
    };
    // Reads the parts before the stream of a file of `size` bytes, with a
    // slot block of `players` bytes. 0, or kneMalformed when an offset or a
    // size runs past the file or the blocks do not meet.
    static long Decode(const unsigned char* data, uint32_t size, uint32_t players, Contents& out);
};
