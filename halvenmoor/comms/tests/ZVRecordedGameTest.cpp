// The layout of a recorded game.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMessage.h"
#include "corvane/network/NERecordPlayback.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVRecordedGame.h"
#include "ZVTestMessages.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Joins the blocks in file order: the two offsets, version and saved game from EncodeStart, then
// one slot byte per player, the four-byte tick count and the stream. The slots carry no count of
// their own, so Decode has to be told the number of players to find the ticks.
Bytes Recording(const char* version, const Bytes& saved, const Bytes& slots, const Bytes& stream, uint32_t ticks = 0)
{
    Bytes file = ZVRecordedGame::EncodeStart(version, saved);
    file.insert(file.end(), slots.begin(), slots.end());
    const std::vector<uint8_t> taken = ZVRecordedGame::EncodeTicksTaken(ticks);
    file.insert(file.end(), taken.begin(), taken.end());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

TEST(RecordedGameTest, TheBlocksComeBackWhereTheHostWroteThem)
{
    const Bytes saved = {1, 2, 3, 4, 5};
    // Blocks of 8, 15, 5, 3, 4 and 2 bytes make a file of 37. The tick count has four different
    // bytes, so a wrong byte order shows.
    const Bytes file = Recording("v1.0.0042", saved, {254, 1, 255}, {9, 9}, 0x01020304u);
    // H = 8 + T + S, T the version's wire form (4 + 9 + 2).
    EXPECT_EQ(NEGetU32(file.data()), 8u + 15u + 5u);
    EXPECT_EQ(NEGetU32(file.data() + 4), 15u);
    ZVRecordedGame::Contents contents;
    ASSERT_EQ(ZVRecordedGame::Decode(file.data(), static_cast<uint32_t>(file.size()), 3, contents), 0);
    EXPECT_EQ(contents.mVersion, "v1.0.0042");
    // Decode gives the saved game as a place in the file, here offset 23 and size 5, so the file's
    // bytes must still be there when it is read.
    EXPECT_EQ(Bytes(file.begin() + contents.mSavedGameOffset,
                    file.begin() + contents.mSavedGameOffset + contents.mSavedGameSize),
              saved);
    EXPECT_EQ(contents.mSlots, (std::vector<uint8_t>{254, 1, 255}));
    // The ticks the recorded game took before its stream follow the slots.
    EXPECT_EQ(contents.mTicksTaken, 0x01020304u);
    // The slots start at 28, so the count fills bytes 31 to 34, low byte first, and the stream
    // starts at 35.
    EXPECT_EQ(Bytes(file.begin() + 8 + 15 + 5 + 3, file.begin() + 8 + 15 + 5 + 7), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(contents.mStreamOffset, file.size() - 2);
}

// The good file has 24 bytes: a version block of 8 at offset 8, the saved game at 16, two slots at
// 18 and the tick count at 20. So a first offset of 9 points into the version block and one of 25
// lies past the end. With three players the third slot byte would be taken from the tick count,
// leaving it three bytes of four.
TEST(RecordedGameTest, ABrokenLayoutIsRefused)
{
    const Bytes good = Recording("v1", {7, 7}, {254, 2}, {});
    // Changes a copy, so the damage of one case does not reach the next.
    auto withU32 = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        NEPutU32(bytes.data() + at, value);
        return bytes;
    };
    const struct {
        const char* mName;
        Bytes mBytes;
        uint32_t mPlayers;
    } cases[] = {
        {"shorter than the two offsets", Bytes(good.begin(), good.begin() + 7), 2},
        {"a version block past the end", withU32(4, 0xFFFFFFF0u), 2},
        {"a version block longer than its text", withU32(4, 11), 2},
        {"a slot block inside the version", withU32(0, 9), 2},
        {"a slot block past the end", withU32(0, static_cast<uint32_t>(good.size()) + 1), 2},
        {"more players than slot bytes", good, 3},
        {"no tick count after the slots", Bytes(good.begin(), good.end() - 4), 2},
        {"a tick count cut short", Bytes(good.begin(), good.end() - 1), 2},
        {"a version count past its block", withU32(8, 40), 2},
    };
    for (const auto& c : cases) {
        ZVRecordedGame::Contents contents;
        EXPECT_EQ(ZVRecordedGame::Decode(c.mBytes.data(), static_cast<uint32_t>(c.mBytes.size()), c.mPlayers, contents),
                  kneMalformed)
            << c.mName;
    }
    ZVRecordedGame::Contents contents;
    // The same call accepts the undamaged file, so the refusals above come from the damage. Its
    // stream lacks even a start time, which Decode leaves to CheckStream.
    EXPECT_EQ(ZVRecordedGame::Decode(good.data(), static_cast<uint32_t>(good.size()), 2, contents), 0);
    EXPECT_EQ(contents.mSavedGameSize, 2u);
}

// The slot block names the machine that recorded the game and no other
// machine twice; players of no machine (255) and the host's computer
// players (254) may repeat.
TEST(RecordedGameTest, TheSlotBlockNamesTheRecordingHostAndEachMachineOnce)
{
    // The 254 may stand anywhere, as in {255, 7, 254}, but it must be there: {0, 1} is refused
    // although no machine repeats.
    const struct {
        std::vector<uint8_t> mSlots;
        long mResult;
    } cases[] = {
        {{254, 0}, 0},
        {{254, 254, 3, 255, 255}, 0},
        {{255, 7, 254}, 0},
        {{}, kneMalformed},
        {{0, 1}, kneMalformed},
        {{255, 255}, kneMalformed},
        {{254, 3, 3}, kneMalformed},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVRecordedGame::CheckSlots(c.mSlots), c.mResult) << c.mSlots.size();
}

// The stream is a start time and whole records of one message each;
// anything else is refused before a record is played.
TEST(RecordedGameTest, AStreamOfWholeRecordsIsCountedAndADamagedOneRefused)
{
    RegisterAllMessages();
    // ExportMessage leaves the caller an array to free with delete[], so the bytes are copied out
    // first.
    auto record = [](NEMessage* message, uint32_t stamp) {
        NETimestampedMessage stamped(message, stamp);
        unsigned char* bytes = nullptr;
        uint32_t size = 0;
        stamped.ExportMessage(bytes, size);
        Bytes out(bytes, bytes + size);
        delete[] bytes;
        return out;
    };
    Bytes stream = {1, 0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        const Bytes one = record(new NEMCommunicationsTick(i, 2, 20, false, false), 100 * i);
        stream.insert(stream.end(), one.begin(), one.end());
    }
    // An idle tick the host sent while it waited: the playback reads over it.
    const Bytes idle = record(new NEMCommunicationsTick(3, 0, 20, false, false), knerpIdleStamp);
    stream.insert(stream.end(), idle.begin(), idle.end());
    const Bytes file = Recording("v1", {7, 7}, {254, 2}, stream);
    const auto size = static_cast<uint32_t>(file.size());
    ZVRecordedGame::Contents contents;
    ASSERT_EQ(ZVRecordedGame::Decode(file.data(), size, 2, contents), 0);
    uint32_t records = 0;
    EXPECT_EQ(ZVRecordedGame::CheckStream(file.data(), size, contents.mStreamOffset, records), 0);
    // Four records were written; the idle one is read but not counted.
    EXPECT_EQ(records, 3u);
    // A start time alone is an empty stream.
    EXPECT_EQ(ZVRecordedGame::CheckStream(file.data(), contents.mStreamOffset + 4, contents.mStreamOffset, records), 0);
    // Each call sets the count anew: it was 3 before this one.
    EXPECT_EQ(records, 0u);

    // A record is a stamp, a size and the message. With the stream at 24 and its start time before
    // the records, the first record starts at 28, its size stands at 32 and its message at 36.
    const uint32_t first = contents.mStreamOffset + 4;
    auto withU32 = [&](uint32_t at, uint32_t value) {
        Bytes bytes = file;
        NEPutU32(bytes.data() + at, value);
        return bytes;
    };
    Bytes wrongType = file;
    wrongType[first + 8 + 1] = 69; // a type nothing builds
    // The last record is the idle one, so cutting one byte off the file shows that idle records
    // must be whole too. Cutting at first + 6 leaves two of the size's four bytes. For the offset
    // past the end, an unsigned size minus offset would wrap to 0xFFFFFFFF and look like plenty of
    // room.
    const struct {
        const char* mName;
        Bytes mBytes;
        uint32_t mOffset;
    } cases[] = {
        {"no start time", Bytes(file.begin(), file.begin() + contents.mStreamOffset + 3), contents.mStreamOffset},
        {"a record cut short", Bytes(file.begin(), file.end() - 1), contents.mStreamOffset},
        {"a record's header cut", Bytes(file.begin(), file.begin() + first + 6), contents.mStreamOffset},
        {"a size past the end", withU32(first + 4, 0x7FFFFFF0u), contents.mStreamOffset},
        {"a size above the limit", withU32(first + 4, knerpMaxRecordSize + 1), contents.mStreamOffset},
        {"a size one short of its message", withU32(first + 4, NEGetU32(file.data() + first + 4) - 1), contents.mStreamOffset},
        {"a message of no known type", wrongType, contents.mStreamOffset},
        {"an offset past the end", file, size + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVRecordedGame::CheckStream(c.mBytes.data(), static_cast<uint32_t>(c.mBytes.size()), c.mOffset, records),
                  kneMalformed)
            << c.mName;
}

} // namespace
