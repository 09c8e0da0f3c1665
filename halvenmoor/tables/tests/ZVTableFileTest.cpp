/*
 * Takes table records through encoding, an atomic write to disk and reading back, and checks that
 * strings, typed fields and raw block bytes survive. Encoded tables start with a four-byte record
 * count, followed for each record by its strings and then a block of fixed size; the layout gives
 * the string count and block size and must be the same on both sides. The damage tests encode a
 * good table, spoil chosen bytes and expect an error that names the file, with the caller's
 * records left alone. Others cover an empty table, field access past the block and a write that
 * fails.
 */
#include <gtest/gtest.h>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

// Gives every field a value that depends on the record, so swapped or shifted records show up:
// string 1 of record 2 is "text 21", and its integer is -9.
std::vector<ZVTableRecord> SampleRecords(const ZVTableLayout& layout)
{
    std::vector<ZVTableRecord> records;
    for (int i = 0; i < 3; ++i) {
        ZVTableRecord record(layout);
        for (uint32_t s = 0; s < layout.mStrings; ++s)
            record.mStrings[s] = ("text " + std::to_string(i * 10 + s)).c_str();
        record.SetInt(0, -7 - i);
        record.SetFloat(4, 0.25f * float(i));
        // The text field takes bytes 8 to 19. In a 16-byte block it does not fit and is refused,
        // which the damage test below can live with.
        record.SetText(8, 12, "row" + std::to_string(i));
        // Marks the last byte of the block, so a block stored one byte short is noticed. With 20
        // bytes it falls inside the text field, but behind the terminator of "row0".
        record.SetByte(layout.mBlockSize - 1, uint8_t(0xF0 + i));
        records.push_back(record);
    }
    return records;
}

TEST(ZVTableFile, RoundTripThroughAFileOnDisk)
{
    ScratchFolder folder;
    // Covers no string, one and several; every pass writes to the same path, so the later writes
    // must replace an existing file.
    for (const ZVTableLayout layout : {ZVTableLayout{0, 24}, ZVTableLayout{1, 32}, ZVTableLayout{3, 20}}) {
        const auto records = SampleRecords(layout);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ZVEncodeTable(layout, records, bytes, error)) << error;
        const std::string path = folder.Path() + "/db/table.dat";
        ASSERT_TRUE(ZVWriteFileAtomically(path, bytes, error)) << error;

        FSFileSpec file(path.c_str());
        std::vector<ZVTableRecord> loaded;
        ASSERT_EQ(ZVReadTable(file, layout, loaded, error), 0) << error;
        ASSERT_EQ(loaded.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // Comparing whole blocks covers the last byte, which none of the getters below read.
            EXPECT_EQ(loaded[i].mBlock, records[i].mBlock);
            for (uint32_t s = 0; s < layout.mStrings; ++s)
                EXPECT_STREQ(loaded[i].mStrings[s], records[i].mStrings[s]);
            EXPECT_EQ(loaded[i].GetInt(0), -7 - int(i));
            EXPECT_FLOAT_EQ(loaded[i].GetFloat(4), 0.25f * float(i));
            EXPECT_EQ(loaded[i].GetText(8, 12), "row" + std::to_string(i));
        }
        EXPECT_FALSE(file.GetIsOpen());
    }
}

TEST(ZVTableFile, StringsMatchTheEnginesSavedForm)
{
    // The string bytes must be what the engine's own string loader accepts.
    ZVTableLayout layout{1, 4};
    ZVTableRecord record(layout);
    record.mStrings[0] = "Grassland";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ZVEncodeTable(layout, {record}, bytes, error));
    ScratchFolder folder;
    // Skips the record count, leaving the first string at the start of the file; the four block
    // bytes behind it stay unread.
    FSFileSpec file(folder.Put("s.dat", std::vector<uint8_t>(bytes.begin() + 4, bytes.end())).c_str());
    ASSERT_EQ(file.Open(1), 0);
    UWideString text;
    ASSERT_EQ(text.Load(file), 0);
    EXPECT_STREQ(text, "Grassland");
    file.Close();
}

TEST(ZVTableFile, EmptyTableLoads)
{
    // Starts with two records to show that parsing an empty table clears the list.
    std::vector<ZVTableRecord> records(2);
    std::string error;
    EXPECT_EQ(ZVParseTable({0, 0, 0, 0}, ZVTableLayout{1, 16}, records, error, "x"), 0);
    EXPECT_TRUE(records.empty());
}

TEST(ZVTableFile, DamagedFilesAreRefusedWithTheFileName)
{
    const ZVTableLayout layout{1, 16};
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(ZVEncodeTable(layout, SampleRecords(ZVTableLayout{1, 16}), good, error));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        long result;
    };
    std::vector<Case> cases;
    // Two bytes cannot hold the count itself, and this has its own result, 18.
    cases.push_back({"no count", {1, 0}, 18});
    {
        auto bytes = good;
        // Stored lowest byte first, this is 0x7FFFFFFF, the largest positive 32-bit count.
        bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0xFF, bytes[3] = 0x7F; // count too large
        cases.push_back({"count", bytes, kzvTableDamaged});
    }
    {
        auto bytes = good;
        // The three real records are intact; the fault appears when a fourth is sought behind
        // them.
        bytes[0] = 4; // one more record than the file holds
        cases.push_back({"short count", bytes, kzvTableDamaged});
    }
    {
        auto bytes = good;
        bytes.resize(bytes.size() - 5); // last block cut
        cases.push_back({"truncated record", bytes, kzvTableDamaged});
    }
    {
        auto bytes = good;
        // A length of 0xFFFFFFF0 is -16 when read as signed and wraps when added to a position, so
        // the bounds test must cope with both.
        bytes[4] = 0xF0, bytes[5] = 0xFF, bytes[6] = 0xFF, bytes[7] = 0xFF; // first string's length
        cases.push_back({"string past the end", bytes, kzvTableDamaged});
    }
    {
        auto bytes = good;
        // Second record's string count 8 bytes short of the end.
        const size_t second = 4 + (4 + 8) + 16;
        bytes.resize(second + 2);
        cases.push_back({"string count cut", bytes, kzvTableDamaged});
    }
    ScratchFolder folder;
    for (const Case& c : cases) {
        FSFileSpec file(folder.Put("db/dbdamaged.dat", c.bytes).c_str());
        // One record stands in the list beforehand, so both clearing it and filling it with a
        // partial load would be seen.
        std::vector<ZVTableRecord> records(1);
        // The message string is shared by the cases; without clearing, an old message could
        // satisfy the name check.
        error.clear();
        EXPECT_EQ(ZVReadTable(file, layout, records, error), c.result) << c.what;
        EXPECT_NE(error.find("db\\dbdamaged.dat"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(records.size(), 1u) << c.what << ": the caller's records were touched";
        EXPECT_FALSE(file.GetIsOpen());
    }
}

TEST(ZVTableFile, MissingFileNamesItself)
{
    ScratchFolder folder;
    FSFileSpec file((folder.Path() + "/db/nothere.dat").c_str());
    std::vector<ZVTableRecord> records;
    std::string error;
    EXPECT_NE(ZVReadTable(file, ZVTableLayout{0, 4}, records, error), 0);
    EXPECT_NE(error.find("nothere.dat"), std::string::npos) << error;
}

TEST(ZVTableFile, FieldsOutsideTheBlockAreHarmless)
{
    ZVTableRecord record(ZVTableLayout{0, 8});
    // Bytes 6 to 9 do not fit a block of 8, so the write is dropped and the read gives 0.
    record.SetInt(6, 99);
    record.SetInt(100, 99);
    EXPECT_EQ(record.GetInt(6), 0);
    // Adding 4 to this offset wraps to 2 in 32 bits, so a check on the sum alone would let it
    // through.
    EXPECT_EQ(record.GetInt(0xFFFFFFFE), 0);
    EXPECT_FALSE(record.SetText(4, 8, "x"));
    // A text that is too long returns false but is still stored cut, as "lon" and a terminator.
    // Seven characters and a terminator fill 8 bytes exactly.
    EXPECT_FALSE(record.SetText(0, 4, "long text"));
    EXPECT_EQ(record.GetText(0, 4), "lon");
    EXPECT_TRUE(record.SetText(0, 8, "seven.."));
    EXPECT_EQ(record.GetText(0, 8), "seven..");
}

TEST(ZVTableFile, AFailedWriteLeavesNothingBehind)
{
    // The target is a folder holding a file: the rename cannot replace it.
    ScratchFolder folder;
    const std::string inner = folder.Put("keep/inner.dat", {1, 2, 3});
    const std::string target = folder.Path() + "/keep";
    std::string error;
    EXPECT_FALSE(ZVWriteFileAtomically(target, {9, 9}, error));
    EXPECT_NE(error.find("keep"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(inner));
    // The count is not recursive: the one entry is the "keep" folder, and a temporary file next to
    // it would make two.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left";
}

} // namespace
