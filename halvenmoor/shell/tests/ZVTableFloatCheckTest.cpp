// A table whose float fields feed whole-number arithmetic refuses a value
// that is not a finite number, and keeps what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSetupTables.h"

namespace {

// An empty input still gets a block of one byte, while the file's size stays 0. The copy is
// skipped then, because an empty vector may hand memcpy a null pointer.
std::unique_ptr<FSMemoryFile> MemoryOf(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, static_cast<unsigned long>(bytes.size()), 1000, true);
}

// Five floats, at 312 to 328, are set to the harmless 1.5 in both records. Only the one at 320 in
// the second record takes the given factor, so a refusal can only come from there.
std::vector<uint8_t> CivilizationTable(float factor)
{
    const ZVTableInfo* info = ZVFindTableInfo(39);
    std::vector<ZVTableRecord> records(2, ZVTableRecord(info->mLayout));
    for (ZVTableRecord& record : records) {
        record.SetInt(4, 1);
        for (uint32_t offset = 312; offset <= 328; offset += 4) record.SetFloat(offset, 1.5f);
    }
    records[1].SetFloat(320, factor);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ZVEncodeTable(info->mLayout, records, bytes, error)) << error;
    return bytes;
}

TEST(TableFloatCheckTest, ANonFiniteResourceFactorRefusesTheTableByName)
{
    ZVDatabaseTable* table = ZVGetTable(39);
    ASSERT_NE(table, nullptr);
    {
        // A good load comes first so that the table has something to lose; the 2.0 at offset 320
        // is the mark looked for after each refusal.
        auto good = MemoryOf(CivilizationTable(2.0f));
        ASSERT_EQ(table->Load(*good), 0) << table->GetLastError();
        ASSERT_EQ(table->GetCount(), 2u);
    }
    // NaN needs its own case beside the infinities: every ordered comparison with it is false, so
    // a check that only asks whether a value is too low or too high would let it pass.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        auto file = MemoryOf(CivilizationTable(bad));
        EXPECT_EQ(table->Load(*file), kzvTableDamaged) << bad;
        EXPECT_NE(table->GetLastError().find("dbtessalinecivtable.dat"), std::string::npos) << table->GetLastError();
        // Records are numbered from zero in the message, so the second one is "record 1".
        EXPECT_NE(table->GetLastError().find("record 1"), std::string::npos) << table->GetLastError();
        // The table still holds the last good load.
        ASSERT_EQ(table->GetCount(), 2u);
        EXPECT_EQ(table->Get(1)->GetFloat(320), 2.0f);
    }
    table->Clear();
}

} // namespace
