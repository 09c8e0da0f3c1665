// The default hot-key table read from its file bytes: good rows enter the
// default map, damaged ones do not, and a damaged file keeps its good rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"

namespace {

// Builds the bytes of a hot-key table in memory, loads them into table 41 and lets
// ZVLoadHotKeyDefaults turn its rows into the default map. A Row holds what a test wants to vary,
// Table writes the rows out as records, and Load feeds the bytes through a memory file. The table
// must be loaded before the defaults are, and both are global, so the fixture clears them after
// each test.
struct Row {
    std::string name;
    int32_t key;
    int32_t group;
    uint32_t modifiers[3] = {0, 0, 0};
    uint8_t fixed = 0;
    bool terminated = true;
};

// Copies in the machine's own byte order and works at any alignment. The caller must leave four
// bytes from the offset on.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Writes a 4-byte count followed by records of 136 bytes, so the second record starts at byte 140.
// The count is passed separately from the rows, which lets a test claim more records than the
// bytes hold.
std::vector<uint8_t> Table(uint32_t count, const std::vector<Row>& rows)
{
    std::vector<uint8_t> bytes(4 + 136 * rows.size(), 0);
    Put32(bytes, 0, count);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t at = 4 + 136 * i;
        const Row& r = rows[i];
        Put32(bytes, at + 4, uint32_t(i + 1));
        if (r.terminated) {
            // At most 99 of the 100 bytes are filled, so the buffer's zeros always leave a
            // terminator.
            std::memcpy(bytes.data() + at + 8, r.name.c_str(), std::min<size_t>(r.name.size(), 99));
        } else {
            std::memset(bytes.data() + at + 8, 'x', 100);
        }
        for (int m = 0; m < 3; ++m) Put32(bytes, at + 108 + 4 * m, r.modifiers[m]);
        Put32(bytes, at + 120, uint32_t(r.key));
        Put32(bytes, at + 124, 26000 + uint32_t(i));
        Put32(bytes, at + 128, uint32_t(r.group));
        bytes[at + 132] = r.fixed;
    }
    return bytes;
}

// The bytes are copied into a block from FSMemoryFile's own allocator before the file gets them.
// The result is the table's own: 0 for a whole file, anything else for a damaged one.
long Load(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    FSMemoryFile file(block, bytes.size(), 64, true);
    return ZVGetTable(41)->Load(file);
}

struct HotKeyTable : ::testing::Test {
    void TearDown() override
    {
        ZVGetTable(41)->Clear();
        ZVClearHotKeyDefaults();
    }
};

TEST_F(HotKeyTable, GoodRowsEnterTheDefaultMapAndDamagedOnesDoNot)
{
    Row shifted{"Flare", 34, 0};
    // The two modifier codes are expected to come out as the bits 1 and 2 of a single mask.
    shifted.modifiers[0] = 225;
    shifted.modifiers[1] = 224;
    Row fixed{"Cancel", 1, 0};
    fixed.fixed = 1;
    const std::vector<Row> rows = {
        shifted, fixed, {"No Key", -1, 0}, {"", 30, 0}, {"Group 18", 30, 18}, {"Barracks Select", 48, 5},
        {"", 20, 1, {0, 0, 0}, 0, false}, // a name that fills its field without a terminator
    };
    ASSERT_EQ(Load(Table(uint32_t(rows.size()), rows)), 0);
    // Of the seven rows three drop out: the one with key -1, the one with an empty name and the
    // one in group 18.
    ASSERT_EQ(ZVLoadHotKeyDefaults(), 4u);
    const auto& defaults = ZVGetHotKeyDefaults();
    ASSERT_EQ(defaults.count("Global_Flare"), 1u);
    EXPECT_EQ(defaults.at("Global_Flare").mData.mModifiers, 1u | 2u);
    EXPECT_EQ(defaults.at("Global_Flare").mData.mKeyInForce, 1);
    EXPECT_EQ(defaults.at("Global_Cancel").mData.mKeyInForce, 0) << "a fixed key is not the user's";
    EXPECT_EQ(defaults.at("Global_Barracks Select").mGroup, 5u);
    EXPECT_EQ(defaults.count("Global_No Key"), 0u);
    EXPECT_EQ(defaults.count("Global_Group 18"), 0u);
    EXPECT_EQ(defaults.count("Global_" + std::string(100, 'x')), 1u) << "cut at the field's end";
}

TEST_F(HotKeyTable, ACountPastTheFileKeepsTheWholeRows)
{
    const std::vector<Row> rows = {{"Flare", 34, 0}, {"Toggle Objectives", 59, 0}};
    std::vector<uint8_t> bytes = Table(40, rows);
    // Two whole records end at byte 276, and 50 more bytes are too few for a third of 136.
    bytes.resize(bytes.size() + 50, 0); // a third record cut short
    EXPECT_NE(Load(bytes), 0) << "the damage is reported";
    ASSERT_EQ(ZVLoadHotKeyDefaults(), 2u);
    EXPECT_EQ(ZVGetHotKeyDefaults().count("Global_Toggle Objectives"), 1u);

    // A table that holds nothing whole loads nothing and keeps what it had.
    EXPECT_NE(Load(Table(3, {})), 0);
    // The load before this one failed without a whole record, so the two rows from the first load
    // are still there.
    EXPECT_EQ(ZVLoadHotKeyDefaults(), 2u);
}

} // namespace
