/*
 * Pins down how player options and teams are copied, written as bytes and read back. Bytes takes a
 * snapshot of what a memory file holds, and FileOf builds a file from the first part of a byte
 * list, so a test can compare an exact layout or feed a cut record to Load. A file that was just
 * written has to be moved back to position 0 before it is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVPlayerOptions.h"
#include "halvenmoor/world/ZVTeam.h"

namespace {

std::vector<unsigned char> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(file.GetData());
    return std::vector<unsigned char>(data, data + length);
}

// Count may not exceed bytes.size(), since that many bytes are copied out of the list. The caller
// deletes the returned file.
FSMemoryFile* FileOf(const std::vector<unsigned char>& bytes, size_t count)
{
    // A count of 0 still gets a block of one byte, while the length given to the file stays 0.
    char* block = FSMemoryFile::AllocateBlock(count > 0 ? count : 1);
    if (count > 0) std::memcpy(block, bytes.data(), count);
    return new FSMemoryFile(block, count, 64, true);
}

}  // namespace

TEST(ZVPlayerOptions, DefaultsAndCopy)
{
    ZVPlayerOptions options;
    EXPECT_EQ(options.mPlayerType, 3u);
    EXPECT_EQ(options.mSavedPlayerType, 3u);
    EXPECT_EQ(options.mCivilization, 1u);
    EXPECT_EQ(options.mPing, 0.0f);
    EXPECT_EQ(options.mOpenFlag, 1);
    options.mPlayerName = "Ansel";
    options.mSessionValue = 9;
    options.mTransientValue = 4;
    ZVPlayerOptions copy;
    // Assignment carries the session and transient values along, unlike the saved form, which
    // drops them.
    copy = options;
    EXPECT_STREQ(copy.mPlayerName, "Ansel");
    EXPECT_EQ(copy.mSessionValue, 9u);
    EXPECT_EQ(copy.mTransientValue, 4u);
}

TEST(ZVPlayerOptions, SavedFormLeavesOutSessionAndTransientValues)
{
    ZVPlayerOptions options;
    options.mPlayerType = 1;
    options.mPlayerName = "Al";
    options.mPing = 1.5f;
    options.mSessionValue = 77;
    options.mEntryValue = 2;
    options.mColor = 16;
    options.mTeam = 3;
    options.mKind4Value = 5;
    options.mTransientValue = 88;
    options.mLocalFlag = 1;
    options.mKind5Flag = 0;
    options.mOpenFlag = 1;
    options.mCivilization = 7;
    FSMemoryFile file;
    ASSERT_EQ(options.Save(file), 0);
    std::vector<unsigned char> expected = {1, 0, 0, 0};
    FSMemoryFile name;
    // The name's bytes come from its own Save, so this test fixes where the name stands, not how a
    // string is stored.
    options.mPlayerName.Save(name);
    const std::vector<unsigned char> nameBytes = Bytes(name);
    expected.insert(expected.end(), nameBytes.begin(), nameBytes.end());
    // After the float come four values of four bytes, low byte first (2, 16, 3, 5), then three
    // flags of one byte (1, 0, 1) and the civilization in four bytes. 77 and 88 have no place
    // here.
    const std::vector<unsigned char> rest = {0x00, 0x00, 0xC0, 0x3F,  // 1.5f
                                             2, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 1, 0, 1, 7, 0, 0, 0};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Bytes(file), expected);

    file.SetPosition(0, 0, false);
    ZVPlayerOptions loaded;
    ASSERT_EQ(loaded.Load(file), 0);
    EXPECT_EQ(loaded.mPlayerType, 1u);
    // The saved type is not a field in the bytes; Load sets it from the player type it read.
    EXPECT_EQ(loaded.mSavedPlayerType, 1u);
    EXPECT_STREQ(loaded.mPlayerName, "Al");
    EXPECT_EQ(loaded.mPing, 1.5f);
    EXPECT_EQ(loaded.mSessionValue, 0u);
    EXPECT_EQ(loaded.mTransientValue, 0u);
    EXPECT_EQ(loaded.mColor, 16u);
    EXPECT_EQ(loaded.mCivilization, 7u);
}

TEST(ZVPlayerOptions, SavedTypeFollowsWhatWasReadEvenOnFailure)
{
    ZVPlayerOptions options;
    options.mPlayerType = 2;
    options.mPlayerName = "Long enough name";
    FSMemoryFile file;
    ASSERT_EQ(options.Save(file), 0);
    const std::vector<unsigned char> bytes = Bytes(file);
    // Every proper prefix must fail, from the empty file up to one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        FSMemoryFile* truncated = FileOf(bytes, cut);
        ZVPlayerOptions loaded;
        loaded.mSavedPlayerType = 9;
        EXPECT_NE(loaded.Load(*truncated), 0) << cut;
        // The type fills the first four bytes. From a cut of 4 on it was read as 2, and the saved
        // type follows it although Load fails later; below that it falls back to the default 3.
        // The 9 set beforehand shows that Load wrote the field in both cases.
        EXPECT_EQ(loaded.mSavedPlayerType, cut >= 4 ? 2u : 3u) << cut;
        delete truncated;
    }
}

TEST(ZVTeam, MembersSaveAndLoadAndHostileCountsAreRefused)
{
    ZVTeam team(2, 5);
    team.AddMember(2);  // already a member
    team.AddMember(9);
    EXPECT_EQ(team.GetMembers(), (std::vector<uint32_t>{2, 5, 9}));
    FSMemoryFile file;
    ASSERT_EQ(team.Save(1, 0, file), 0);
    EXPECT_EQ(Bytes(file), (std::vector<unsigned char>{3, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}));
    file.SetPosition(0, 0, false);
    ZVTeam loaded;
    ASSERT_EQ(loaded.Load(1, 0, file), 0);
    EXPECT_EQ(loaded.GetMembers(), team.GetMembers());

    ZVTeam copy(team);  // a condition of its own
    EXPECT_NE(copy.GetVictoryCondition(), team.GetVictoryCondition());
    ZVTeam assigned;
    assigned = team;
    EXPECT_EQ(assigned.GetMembers(), team.GetMembers());

    // The count reads as 0x7FFFFFFF with a single member behind it.
    const std::vector<unsigned char> huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    FSMemoryFile* hostile = FileOf(huge, huge.size());
    ZVTeam refused(1, 2);
    EXPECT_EQ(refused.Load(1, 0, *hostile), kzvTeamRecordDamaged);
    EXPECT_EQ(refused.GetMembers(), (std::vector<uint32_t>{1, 2}));  // unchanged
    delete hostile;
    // The count promises two members, but the bytes end halfway through the first.
    const std::vector<unsigned char> cut = {2, 0, 0, 0, 1, 0};
    FSMemoryFile* truncated = FileOf(cut, cut.size());
    EXPECT_NE(refused.Load(1, 0, *truncated), 0);
    delete truncated;
}
