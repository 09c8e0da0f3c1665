/*
 * Builds and checks the byte blocks of a recorded game, working on buffers in memory and keeping
 * no state. EncodeStart makes the opening part, and EncodeSlots and EncodeTicksTaken make the two
 * blocks that follow it. Decode finds these parts again and yields the slots and the stream offset
 * that CheckSlots and CheckStream then take.
 */
#include "halvenmoor/comms/ZVRecordedGame.h"

#include <algorithm>
#include <set>

#include "corvane/network/NEMessage.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/NEWire.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/RTSWorld.h"

// With a version block of 12 bytes and a saved game of 100, the first word is 120 and the second
// 12. The buffer ends exactly where the slot block is to be appended.
std::vector<unsigned char> ZVRecordedGame::EncodeStart(const UWideString& version,
                                                       const std::vector<unsigned char>& savedGame)
{
    const uint32_t versionSize = NEStringExportSize(version);
    const auto savedSize = static_cast<uint32_t>(savedGame.size());
    std::vector<unsigned char> bytes(8 + versionSize + savedSize);
    NEWireWriter out(bytes.data(), static_cast<uint32_t>(bytes.size()));
    out.U32(8 + versionSize + savedSize);
    out.U32(versionSize);
    out.String(version);
    out.Bytes(savedGame.data(), savedSize);
    return bytes;
}

// `out` is filled only after every check has passed, so a refused file leaves it as it was.
long ZVRecordedGame::Decode(const unsigned char* data, uint32_t size, uint32_t players, Contents& out)
{
    NEWireReader in(data, size);
    uint32_t slotBlock = 0, versionSize = 0;
    if (!in.U32(slotBlock) || !in.U32(versionSize)) return kneMalformed;
    // The version block lies inside the file and holds exactly the text.
    if (versionSize > in.GetRemaining()) return kneMalformed;
    NEWireReader version(in.GetCurrent(), versionSize);
    UWideString text;
    if (!version.String(text) || version.GetRemaining() != 0) return kneMalformed;
    const uint32_t savedStart = 8 + versionSize;
    // The comparisons come before the subtractions they protect, so nothing wraps below zero. With
    // size 130 and slotBlock 120, ten bytes remain: four for the tick count and at most six for
    // players.
    if (slotBlock < savedStart || slotBlock > size || size - slotBlock < 4 || players > size - slotBlock - 4)
        return kneMalformed;
    out.mVersion = text;
    out.mSavedGameOffset = savedStart;
    out.mSavedGameSize = slotBlock - savedStart;
    out.mSlots.assign(data + slotBlock, data + slotBlock + players);
    out.mTicksTaken = NEGetU32(data + slotBlock + players);
    out.mStreamOffset = slotBlock + players + 4;
    return 0;
}

uint32_t ZVRecordedGame::SlotPlayers(uint32_t worldPlayerCount)
{
    // The count includes player 0, so a world of 5 gives 4 slots; 0 and 1 both give none.
    return worldPlayerCount > 1 ? std::min(worldPlayerCount - 1, 16u) : 0u;
}

std::vector<uint8_t> ZVRecordedGame::EncodeSlots(const RTSWorld& world)
{
    std::vector<uint8_t> slots;
    const uint32_t count = SlotPlayers(world.GetPlayerCount());
    for (uint32_t p = 1; p <= count; ++p) {
        const RTSPlayer* player = world.GetPlayer(p);
        // A missing player still takes a byte, because byte p - 1 stands for player p.
        slots.push_back(player != nullptr ? player->GetControllingSlot() : kneSlotAll);
    }
    return slots;
}

std::vector<uint8_t> ZVRecordedGame::EncodeTicksTaken(uint32_t ticks)
{
    std::vector<uint8_t> bytes(4);
    NEPutU32(bytes.data(), ticks);
    return bytes;
}

long ZVRecordedGame::CheckSlots(const std::vector<uint8_t>& slots)
{
    bool host = false;
    std::set<uint8_t> machines;
    for (uint8_t slot : slots) {
        // kneSlotAll may repeat, since any number of players can be without a machine.
        if (slot == kneSlotHost) host = true;
        else if (slot != kneSlotAll && !machines.insert(slot).second) return kneMalformed;
    }
    return host ? 0 : kneMalformed;
}

long ZVRecordedGame::CheckStream(const unsigned char* data, uint32_t size, uint32_t offset, uint32_t& records)
{
    records = 0;
    if (offset > size || size - offset < 4) return kneMalformed;
    uint32_t at = offset + 4;
    while (at < size) {
        if (size - at < 8) return kneMalformed;
        const uint32_t length = NEGetU32(data + at + 4);
        // A length that passes keeps `at` within size, and each round moves it on by at least 8,
        // so the loop ends.
        if (length > knerpMaxRecordSize || length > size - at - 8) return kneMalformed;
        NETimestampedMessage record;
        if (record.ImportMessage(data + at, 8 + length) != 0) return kneMalformed;
        at += 8 + length;
        // An idle tick is read over by the playback, not played.
        if (record.GetTimeStamp() != knerpIdleStamp) ++records;
    }
    return 0;
}
