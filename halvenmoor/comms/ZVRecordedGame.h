#pragma once
// The layout of a recorded game (".zvr"), all numbers little-endian:
//   0      u32  H: offset of the player-slot block, 8 + T + S
//   4      u32  T: size of the version block
//   8      T    the host's version text in its wire form
//   8 + T  S    the saved game of the starting state
//   H      N    one byte per existing world player 1 to 16: its slot
//   H + N  u32  C: the communications ticks the host's game had taken when
//               its stream began (the ticks of the loading before it)
//   H+N+4  ...  the network engine's recorded message stream
// The host writes the first part when loading starts and the slot block and
// C when the game starts; playback reads them back before the stream, and
// counts its ticks on from C so that its checksums name the recorded ticks.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class RTSWorld;

class ZVRecordedGame {
public:
    // The first part: H, T, the version and the saved game.
    static std::vector<unsigned char> EncodeStart(const UWideString& version, const std::vector<unsigned char>& savedGame);

    struct Contents {
        UWideString mVersion;
        uint32_t mSavedGameOffset = 0;
        uint32_t mSavedGameSize = 0;
        std::vector<uint8_t> mSlots;
        uint32_t mTicksTaken = 0;
        uint32_t mStreamOffset = 0;
    };
    // Reads the parts before the stream of a file of `size` bytes, with a
    // slot block of `players` bytes and the tick count after it. 0, or
    // kneMalformed when an offset or a size runs past the file or the blocks
    // do not meet.
    static long Decode(const unsigned char* data, uint32_t size, uint32_t players, Contents& out);

    // The slot block's length for a world of that many players (the
    // players 1 to 16 that exist).
    static uint32_t SlotPlayers(uint32_t worldPlayerCount);
    // The slot block of the world: each existing player's controlling slot.
    static std::vector<uint8_t> EncodeSlots(const RTSWorld& world);
    // The word after the slot block: the ticks taken before the stream.
    static std::vector<uint8_t> EncodeTicksTaken(uint32_t ticks);
    // A slot block names the recording host (254) and no other machine's
    // slot twice: 0, or kneMalformed.
    static long CheckSlots(const std::vector<uint8_t>& slots);
    // The stream from `offset` to the end: a start time, then whole
    // records, each holding exactly one message. 0 with the number of
    // records the playback plays (idle ticks, which it reads over, are not
    // counted), or kneMalformed; nothing is played, so a damaged recording
    // is refused before any of it runs.
    static long CheckStream(const unsigned char* data, uint32_t size, uint32_t offset, uint32_t& records);
};
