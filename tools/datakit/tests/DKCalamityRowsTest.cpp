// The sample calamity rows become the calamity classes the game casts: each
// of its own base, with the values its row gives; the rows between them
// build nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "tools/datakit/DKKit.h"

TEST(DataKitCalamityRows, TheSampleRowsBuildTheirClasses)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
    const std::vector<uint8_t>& bytes = files.at("db\\dbcalamity.dat");
    char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    FSMemoryFile file(block, bytes.size(), 1000, true);
    ASSERT_EQ(ZVGetTable(21)->Load(file), 0) << ZVGetTable(21)->GetLastError();
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    manager.LoadCalamityClasses();

    struct Row {
        uint32_t id;
        int32_t kind, target, cost;
        float seconds;
    };
    const Row rows[] = {
        {9, 9, 2, 100, 30},  {24, 20, 2, 60, 12},  {14, 13, 3, 40, 20}, {15, 14, 3, 80, 15},
        {16, 15, 2, 70, 6},  {29, 29, 2, 50, 45},  {30, 30, 1, 100, 60}, {38, 23, 3, 50, 40},
        {44, 13, 3, 40, 20}, {76, 31, 2, 30, 1},   {7, 7, 3, 80, 30},   {10, 10, 3, 60, 20},
        {46, 8, 2, 60, 20},  {62, 10, 3, 70, 20},  {6, 6, 3, 90, 4},    {25, 19, 3, 40, 2},
        {26, 27, 1, 60, 15}, {66, 28, 1, 100, 20}, {11, 11, 2, 50, 2},   {28, 26, 1, 50, 20},
        {40, 16, 2, 60, 10}, {56, 16, 2, 80, 12},  {65, 17, 2, 50, 8},   {75, 18, 1, 50, 10},
        {49, 25, 3, 100, 2}, {35, 21, 1, 40, 20},  {101, 21, 1, 60, 12}, {27, 32, 2, 60, 5},
        {79, 17, 2, 0, 1},   {3, 3, 2, 100, 72},   {4, 4, 2, 100, 10},  {42, 24, 2, 80, 10},
        {36, 22, 2, 60, 20}, {37, 10, 3, 0, 3},    {5, 5, 3, 90, 1},    {31, 2, 2, 80, 20},
        {51, 25, 3, 80, 2},  {73, 17, 2, 0, 10},   {69, 17, 2, 30, 10}, {78, 17, 2, 40, 10},
    };
    for (const Row& r : rows) {
        const ZVCalamityClass* c = manager.GetCalamityClass(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(c->mKind, r.kind) << r.id;
        EXPECT_EQ(c->GetTargetType(), r.target) << r.id;
        EXPECT_EQ(c->GetManaCost(), r.cost) << r.id;
        EXPECT_FLOAT_EQ(c->mDuration, r.seconds) << r.id;
        EXPECT_NE(c->mNameTextId, 0) << r.id;
        EXPECT_NE(c->mHelpStringID, 0) << r.id;
        EXPECT_EQ(c->mCalamityUnitClassId, 0) << r.id;
        // Aimed with the pointers for a target taken and refused, shown
        // with the seer's ability button.
        EXPECT_EQ(c->GetRecordValue256(), 13u) << r.id;
        EXPECT_EQ(c->GetRecordValue260(), 14u) << r.id;
        EXPECT_EQ(c->mButtonRow, 16) << r.id;
    }
    // The powers whose own behaviour shows a mark name an effect row that
    // names an effect: the glow, the crater, the dust.
    const std::pair<uint32_t, int32_t> effects[] = {{9, 2},  {24, 1}, {29, 1}, {30, 1}, {14, 1}, {44, 1},
                                                    {15, 1}, {16, 1}, {38, 3}, {76, 1}, {7, -1}};
    for (const auto& [id, row] : effects) EXPECT_EQ(manager.GetCalamityClass(id)->mEffectRow, row) << id;
    ZVLocationCalamityClass* volcano = nullptr;
    EXPECT_TRUE(manager.FindCalamityClass(9, volcano));
    EXPECT_GT(volcano->mSightRadius, 0.0f);
    // The mechanical caster's ids (13 its shield battery, 17 its inferno)
    // name no sample power.
    for (uint32_t unused : {0u, 8u, 12u, 13u, 17u, 23u, 74u}) EXPECT_EQ(manager.GetCalamityClass(unused), nullptr) << unused;
    EXPECT_TRUE(manager.GetRefusedRows().empty()) << manager.GetRefusedRows().front();
    manager.ClearCalamityClasses();
    ZVGetTable(21)->Assign({});
}
