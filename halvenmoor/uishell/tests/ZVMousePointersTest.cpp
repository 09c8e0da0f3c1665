#include <gtest/gtest.h>

#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/uishell/ZVMousePointers.h"

namespace {

ZVTableRecord Record() { return ZVTableRecord(ZVFindTableInfo(51)->mLayout); }

class MousePointersTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ZVFreeMousePointers();
        ZVClearAllTables();
    }
};

TEST_F(MousePointersTest, EmptySlotsKeepRecordNumbersAndTakeNoStyle)
{
    std::vector<ZVTableRecord> rows(3, Record());
    rows[0].SetText(100, 104, "arrow");
    rows[1].SetInt(204, -1);
    rows[2].SetText(100, 104, "hand");
    rows[2].SetInt(208, 3);
    rows[2].SetInt(212, 4);
    rows[2].SetInt(220, 77);
    ZVGetTable(51)->Assign(rows);
    const size_t before = GERasterizer::GetMousePointers().size();
    EXPECT_EQ(ZVRegisterMousePointers(), 2u);
    const ZVDMousePointers* first = ZVGetMousePointer(0);
    const ZVDMousePointers* third = ZVGetMousePointer(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ZVGetMousePointer(1), nullptr);
    EXPECT_EQ(ZVGetMousePointer(3), nullptr);
    EXPECT_EQ(first->mStyleID, before);
    EXPECT_EQ(third->mStyleID, before + 1); // record 2 draws as style 1
    EXPECT_EQ(third->mSecondTextID, 77);
    const auto& registered = GERasterizer::GetMousePointers();
    ASSERT_EQ(registered.size(), before + 2);
    // The second load registers nothing more.
    EXPECT_EQ(ZVRegisterMousePointers(), 0u);
    EXPECT_EQ(GERasterizer::GetMousePointers().size(), before + 2);
    // Freed with the game data: nothing is left to select.
    ZVFreeMousePointers();
    EXPECT_EQ(ZVGetMousePointer(0), nullptr);
}

} // namespace
