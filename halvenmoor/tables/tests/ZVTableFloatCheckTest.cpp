// A table whose float fields feed whole-number arithmetic refuses a value
// that is not a finite number, and keeps what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"

namespace {

std::unique_ptr<FSMemoryFile> MemoryOf(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, static_cast<unsigned long>(bytes.size()), 1000, true);
}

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
        auto good = MemoryOf(CivilizationTable(2.0f));
        ASSERT_EQ(table->Load(*good), 0) << table->GetLastError();
        ASSERT_EQ(table->GetCount(), 2u);
    }
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        auto file = MemoryOf(CivilizationTable(bad));
        EXPECT_EQ(table->Load(*file), kzvTableDamaged) << bad;
        EXPECT_NE(table->GetLastError().find("dbtessalinecivtable.dat"), std::string::npos) << table->GetLastError();
        EXPECT_NE(table->GetLastError().find("record 1"), std::string::npos) << table->GetLastError();
        // The table still holds the last good load.
        ASSERT_EQ(table->GetCount(), 2u);
        EXPECT_EQ(table->Get(1)->GetFloat(320), 2.0f);
    }
    table->Clear();
}

// A game variant whose factor is not a finite number is refused by name; the
// integer fields (ids, name string id) take any bits.
TEST(TableFloatCheckTest, EveryFloatOfAGameVariantIsCheckedAndItsIntegersAreNot)
{
    ZVDatabaseTable* table = ZVGetTable(31);
    ASSERT_NE(table, nullptr);
    const ZVTableInfo* info = ZVFindTableInfo(31);
    auto variants = [info](uint32_t offset, float value) {
        std::vector<ZVTableRecord> records(2, ZVTableRecord(info->mLayout));
        for (ZVTableRecord& record : records) record.SetInt(104, 0);
        records[1].SetFloat(offset, value);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ZVEncodeTable(info->mLayout, records, bytes, error)) << error;
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint32_t offset;
        bool refused;
    } cases[] = {
        {108, true},  // the first hit-point bonus
        {180, true},  // the last one
        {196, true},  // the first resource factor
        {208, true},  // the last one
        {244, true},  // the angular-speed factor
        {276, true},  // factor A
        {284, true},  // factor B
        {300, true},
        {112, false}, // a unit-set id
        {220, false}, // the name's string id
        {292, false},
    };
    for (const auto& c : cases) {
        auto file = MemoryOf(variants(c.offset, nan));
        const long result = table->Load(*file);
        if (c.refused) {
            EXPECT_EQ(result, kzvTableDamaged) << c.offset;
            EXPECT_NE(table->GetLastError().find("dbGameVariant.dat"), std::string::npos) << table->GetLastError();
        } else {
            EXPECT_EQ(result, 0) << c.offset << " " << table->GetLastError();
        }
    }
    table->Clear();
}

} // namespace
