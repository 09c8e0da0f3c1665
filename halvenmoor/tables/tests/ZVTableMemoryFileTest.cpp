/*
 * Reads tables and raw bytes from memory files, where a request past the end yields nothing
 * instead of the remaining part. Contents of many lengths must arrive complete, an encoded table
 * must load as it does from disk, and a file above the given size limit is refused with nothing
 * read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVTableFile.h"

namespace {

// A memory file holding the bytes, as the data archive hands out a member.
std::unique_ptr<FSMemoryFile> MemoryFile(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    auto file = std::make_unique<FSMemoryFile>(block, static_cast<unsigned long>(bytes.size()), 1000, true);
    file->SetFile(UWideString("member.dat"));
    return file;
}

// Memory files give no partial reads: a read past the end gives nothing, so
// the whole content must still arrive whatever its length.
TEST(ZVTableMemoryFile, EveryLengthReadsWhole)
{
    // The lengths sit around 65536 and beyond, so a reader that asks for fixed pieces must size
    // its last request to what is left.
    for (size_t length : {size_t(0), size_t(1), size_t(4), size_t(5000), size_t(65535), size_t(65536),
                          size_t(65537), size_t(200003)}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length);
        // The second term breaks the 256-byte period of the first: byte 0 is 0 and byte 256 is 1,
        // so a piece delivered twice or out of place is noticed.
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        auto file = MemoryFile(bytes);
        std::vector<uint8_t> read;
        std::string error;
        ASSERT_EQ(ZVReadWholeFile(*file, read, error), 0) << error;
        EXPECT_EQ(read, bytes);
    }
}

TEST(ZVTableMemoryFile, ATableLoadsFromAMemoryFileAndTheSizeLimitHolds)
{
    const ZVTableLayout layout{1, 16};
    std::vector<ZVTableRecord> records;
    for (int i = 0; i < 3; ++i) {
        ZVTableRecord record(layout);
        record.mStrings[0] = ("texture " + std::to_string(i)).c_str();
        record.SetInt(4, 100 + i);
        records.push_back(record);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ZVEncodeTable(layout, records, bytes, error)) << error;
    std::vector<ZVTableRecord> loaded;
    ASSERT_EQ(ZVReadTable(*MemoryFile(bytes), layout, loaded, error), 0) << error;
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2].GetInt(4), 102);
    EXPECT_STREQ(loaded[1].mStrings[0], "texture 1");

    std::vector<uint8_t> big(5000, 1), read;
    // The last argument is the limit in bytes; 5000 bytes against 1000 must fail before anything
    // is handed over.
    EXPECT_EQ(ZVReadWholeFile(*MemoryFile(big), read, error, 1000), kzvTableTooLarge);
    EXPECT_TRUE(read.empty());
}

} // namespace
