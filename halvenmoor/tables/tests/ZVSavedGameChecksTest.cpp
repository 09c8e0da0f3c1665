// The checks before a saved game loads: versions, the chunk list, the
// bounded chunk-id list and the walk over damaged chunk records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

// Appends the value lowest byte first, so 12 becomes 0C 00 00 00 whatever the byte order of the
// machine running the test.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// An open memory file holding a copy of the bytes.
std::unique_ptr<FSMemoryFile> MemoryOf(const std::vector<uint8_t>& bytes)
{
    // An empty vector still gets a one-byte block, but the file is told its true size of 0, so the
    // cut at 0 further down reads from an open, empty file.
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, bytes.size(), 1000, true);
}

// A chunk record: version words, tag, size, then the data.
void PutChunk(std::vector<uint8_t>& bytes, uint32_t tag, const std::vector<uint8_t>& data)
{
    // Four words of four bytes make a 16-byte header before the data; the cut offsets in the chunk
    // walk test count on that size.
    PutU32(bytes, kzvSaveVersionMajor);
    PutU32(bytes, kzvSaveVersionMinor);
    PutU32(bytes, tag);
    PutU32(bytes, uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
}

// The ids 1 to 13 without 9, in an order that is not ascending.
const std::vector<uint32_t> kWritten = {1, 2, 4, 3, 6, 10, 12, 13, 5, 7, 8, 11};

// Two checks share the work, and a version passes when both give 0. The header check refuses what
// is too old with 9 (1.181 fails, 1.182 passes) and lets newer versions through; the other check
// refuses those, from 2.75 on. A major of 0xFFFFFFFF must count as new, so the numbers have to be
// compared unsigned.
TEST(SavedGameChecksTest, VersionsOlderThanTheHeaderAllowsOrNewerThanOursAreRefused)
{
    struct Case {
        uint32_t major, minor;
        long header, newer;
    } const cases[] = {
        {0, 50, 9, 0},    {1, 181, 9, 0},   {1, 182, 0, 0},          {2, 17, 0, 0},
        {2, 22, 0, 0},    {2, 23, 0, 0},    {2, 25, 0, 0}, {2, 26, 0, 0}, {2, 27, 0, 0}, {2, 28, 0, 0}, {2, 29, 0, 0}, {2, 30, 0, 0}, {2, 31, 0, 0}, {2, 32, 0, 0}, {2, 33, 0, 0}, {2, 34, 0, 0}, {2, 42, 0, 0}, {2, 43, 0, 0}, {2, 44, 0, 0}, {2, 45, 0, 0}, {2, 46, 0, 0}, {2, 47, 0, 0}, {2, 48, 0, 0}, {2, 49, 0, 0}, {2, 50, 0, 0}, {2, 51, 0, 0}, {2, 52, 0, 0}, {2, 53, 0, 0}, {2, 54, 0, 0}, {2, 55, 0, 0}, {2, 56, 0, 0}, {2, 57, 0, 0}, {2, 58, 0, 0}, {2, 59, 0, 0}, {2, 60, 0, 0}, {2, 61, 0, 0}, {2, 62, 0, 0}, {2, 63, 0, 0}, {2, 64, 0, 0}, {2, 65, 0, 0}, {2, 66, 0, 0}, {2, 67, 0, 0}, {2, 68, 0, 0}, {2, 69, 0, 0}, {2, 70, 0, 0}, {2, 71, 0, 0}, {2, 72, 0, 0}, {2, 73, 0, 0}, {2, 74, 0, 0}, {2, 75, 0, kzvslSaveGameTooNew},
        {3, 0, 0, kzvslSaveGameTooNew},
        {0xFFFFFFFFu, 0, 0, kzvslSaveGameTooNew},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVCheckHeaderVersion(c.major, c.minor), c.header) << c.major << "." << c.minor;
        EXPECT_EQ(ZVCheckVersionNotNewer(c.major, c.minor), c.newer) << c.major << "." << c.minor;
    }
}

// Chunks 8, 12 and 13 may be absent, while 3 and 4 may not. A missing and a repeated chunk share
// one result; an id that is no chunk at all has its own, even when the rest of the list is
// complete.
TEST(SavedGameChecksTest, TheChunkListNeedsEachRequiredChunkOnce)
{
    auto without = [](uint32_t id) {
        std::vector<uint32_t> ids;
        for (uint32_t i : kWritten)
            if (i != id) ids.push_back(i);
        return ids;
    };
    // kWritten already holds each real id once, so appending 6 or 7 makes a duplicate, and
    // appending 0 makes a full list with one bad entry.
    auto with = [](uint32_t id) {
        std::vector<uint32_t> ids = kWritten;
        ids.push_back(id);
        return ids;
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        long result;
    } const cases[] = {
        {"as written", kWritten, 0},
        {"no multiplayer", without(8), 0},
        {"no environment", without(12), 0},
        {"no zones", without(13), 0},
        {"no camera", without(3), kzvslChunkMissingOrRepeated},
        {"no map", without(4), kzvslChunkMissingOrRepeated},
        {"world twice", with(7), kzvslChunkMissingOrRepeated},
        {"scenario manager twice", with(6), kzvslChunkMissingOrRepeated},
        {"an invalid id", with(0), kzvslInvalidChunk},
        {"empty", {}, kzvslChunkMissingOrRepeated},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVCheckChunkList(c.ids), c.result) << c.what;

    // 9 lies between valid tags, so a plain test for 1 to 13 would wrongly accept it.
    for (uint32_t tag : {0u, 9u, 14u, 0xFFFFFFFFu}) EXPECT_FALSE(ZVIsLoadableChunkTag(tag)) << tag;
    for (uint32_t tag : kWritten) EXPECT_TRUE(ZVIsLoadableChunkTag(tag)) << tag;
}

// The list is a count word followed by that many ids. Twelve ids need 4 + 48 = 52 bytes; with five
// present the body has 24, and the read gives 9. The 65 case has all its bytes, so the limit of 64
// alone refuses it.
TEST(SavedGameChecksTest, TheChunkIdListIsBoundedByTheBytesLeft)
{
    struct Case {
        uint32_t count;
        uint32_t idsPresent;
        long result;
    } const cases[] = {
        {12, 12, 0},
        {0, 0, 0},
        {64, 64, 0},
        {65, 65, 9},          // above the limit
        {0xFFFFFFFFu, 3, 9},  // a huge count allocates nothing
        {12, 5, 9},           // more ids than the body holds
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, c.count);
        // The ids run from 1 up, so the list of twelve includes 9 and still reads with 0: the
        // reader bounds the list and leaves judging the ids to the chunk list check.
        for (uint32_t i = 0; i < c.idsPresent; ++i) PutU32(bytes, i + 1);
        auto file = MemoryOf(bytes);
        std::vector<uint32_t> ids;
        EXPECT_EQ(ZVReadChunkIdList(*file, bytes.size(), ids), c.result) << c.count;
        if (c.result == 0) {
            EXPECT_EQ(ids.size(), c.count);
        }
    }
}

TEST(SavedGameChecksTest, AChunkWalkFailsAtEveryCutAndOnOversizedRecords)
{
    std::vector<uint8_t> body;
    // Holds the start of each chunk plus the end of the body: 0, 25 (16 + 9 bytes for tag 1), 51
    // and so on.
    std::vector<size_t> boundaries{0};
    for (uint32_t tag : kWritten) {
        PutChunk(body, tag, std::vector<uint8_t>(8 + tag, uint8_t(tag)));
        boundaries.push_back(body.size());
    }
    {
        auto file = MemoryOf(body);
        EXPECT_EQ(ZVSkipSavedChunks(*file, kWritten.size()), 0);
    }
    // Cut at every chunk boundary and in the middle of every header and data.
    for (size_t b = 0; b + 1 < boundaries.size(); ++b) {
        // The offsets hit a chunk's start, its second header word and its fourth data byte. The
        // shortest chunk is 25 bytes, so 19 stays inside the same chunk. A cut at a boundary
        // leaves whole records, and just the chunk count tells that some are gone. The end of the
        // body is not cut, since that walk succeeds.
        for (const size_t cut : {boundaries[b], boundaries[b] + 7, boundaries[b] + 16 + 3}) {
            const std::vector<uint8_t> cutBody(body.begin(), body.begin() + long(cut));
            auto file = MemoryOf(cutBody);
            EXPECT_NE(ZVSkipSavedChunks(*file, kWritten.size()), 0) << "cut at " << cut;
        }
    }
    // A result of -1 marks a case where any failure will do. Sizes with the top bit set must give
    // 14; 0x7FFFFFFF is a positive size that merely runs past the body.
    struct Case {
        uint32_t size;
        long result;
    } const sizes[] = {{0, 0}, {0x7FFFFFFFu, -1}, {0x80000000u, 14}, {0xFFFFFFFFu, 14}};
    for (const Case& c : sizes) {
        std::vector<uint8_t> bytes;
        // An older version, 2.22, is enough for the walk: the record of size 0 passes with it.
        PutU32(bytes, 2);
        PutU32(bytes, 22);
        PutU32(bytes, 5);
        PutU32(bytes, c.size);
        // The 32 extra bytes lie behind the record when its size is 0; the walk is asked for one
        // chunk and must not mind them.
        bytes.resize(bytes.size() + 32);
        auto file = MemoryOf(bytes);
        const long result = ZVSkipSavedChunks(*file, 1);
        if (c.result < 0)
            EXPECT_NE(result, 0) << std::hex << c.size; // past the end of the body
        else
            EXPECT_EQ(result, c.result) << std::hex << c.size;
    }
}

TEST(SavedGameChecksTest, ScenarioNamesEndInTheScenarioExtension)
{
    // The extension counts in either case, must come last, and needs its dot: "scn" alone is
    // refused.
    EXPECT_TRUE(ZVIsScenarioFileName(UWideString("Island.scn")));
    EXPECT_TRUE(ZVIsScenarioFileName(UWideString("ISLAND.SCN")));
    EXPECT_FALSE(ZVIsScenarioFileName(UWideString("Island.scn.zvs")));
    EXPECT_FALSE(ZVIsScenarioFileName(UWideString("scn")));
    EXPECT_FALSE(ZVIsScenarioFileName(UWideString("")));
}

} // namespace

namespace {

TEST(SavedGameChecksTest, NamesFromOutsideNameOneFileOfTheFolder)
{
    // Separators, a colon and two dots in a row are refused anywhere, so "a..b" fails too. The two
    // digit strings have 64 and 65 characters, which puts the longest accepted name at 64.
    struct Case {
        const char* name;
        bool plain;
    } const cases[] = {
        {"Campaign One", true}, {"a.scn", true},   {"", false},         {"..", false},
        {"a..b", false},        {"x\\y", false},  {"x/y", false},      {"C:x", false},
        {"0123456789012345678901234567890123456789012345678901234567890123", true},
        {"01234567890123456789012345678901234567890123456789012345678901234", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVIsPlainFileName(UWideString(c.name)), c.plain) << c.name;
}

} // namespace
