// The record readers of the tables other subsystems own.
#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVCivilizationManager.h"
#include "halvenmoor/effects/ZVAmbientSoundTable.h"
#include "halvenmoor/hud/ZVUIHotKeyDefaults.h"
#include "halvenmoor/render/ZVTerrainEffects.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/uishell/ZVMousePointers.h"
#include "halvenmoor/world/ZVUnitSetTable.h"

namespace {

// The table info is dereferenced without a check, so the number must be one that ZVFindTableInfo
// knows. The tests rely on a new record reading as zero wherever they set nothing.
ZVTableRecord Record(int32_t task) { return ZVTableRecord(ZVFindTableInfo(task)->mLayout); }

// The tables are global: the rows a test assigns through ZVGetTable are the ones the readers look
// at. Without the clearing after each test, its rows would still be there for the next one.
class SubsystemTablesTest : public ::testing::Test {
protected:
    void TearDown() override { ZVClearAllTables(); }
};

// A power's ID is tied to its row: row 0 belongs to 38, row 1 to 39, row 2 to 40. Row 1 holds 41,
// so 39 is refused for the mismatch, and 41 is refused too because its own place would be row 3,
// past the end. 37 lies before the first row.
TEST_F(SubsystemTablesTest, CivilisationPowersCountOnlyAtTheirOwnPosition)
{
    std::vector<ZVTableRecord> rows(3, Record(34));
    rows[0].SetInt(4, 38);
    rows[0].SetFloat(36, 1.5f);
    rows[1].SetInt(4, 41); // not 39: does not count
    rows[2].SetInt(4, 40);
    ZVGetTable(34)->Assign(rows);
    ZVCivPowerRecord power;
    EXPECT_TRUE(ZVCivPowersManager::GetPower(38, power));
    EXPECT_FLOAT_EQ(power.mFactor1, 1.5f);
    EXPECT_FALSE(ZVCivPowersManager::GetPower(39, power));
    // The successful read of 38 had filled this same record, so the zero shows that a failed
    // lookup resets what the caller passed in.
    EXPECT_EQ(power.mPowerID, 0);
    EXPECT_TRUE(ZVCivPowersManager::GetPower(40, power));
    EXPECT_FALSE(ZVCivPowersManager::GetPower(41, power));
    EXPECT_FALSE(ZVCivPowersManager::GetPower(37, power));
}

TEST_F(SubsystemTablesTest, CivilisationAttributesAndTheDefaultGroup)
{
    ZVTableRecord group = Record(17);
    group.SetInt(4, 1);
    group.SetInt(116, 7);
    // Attribute n has its value at 112 + 8n and its cost at 116 + 8n, so attribute 5 uses 152 and
    // 156. By that stride the cost of attribute 0 would fall on 116, where the unit set ID is
    // kept; attribute 0 is refused below.
    group.SetFloat(112 + 8 * 5, 0.2f);
    group.SetFloat(116 + 8 * 5, 3.0f);
    ZVTableRecord notStored = Record(17);
    // The blank row comes first on purpose. It is not counted, so the group behind it becomes
    // group 0, not group 1. The second group counted is the default one, which follows the stored
    // groups.
    ZVGetTable(17)->Assign({notStored, group});
    EXPECT_EQ(ZVCivilizationManager::GetGroupCount(), 2u);
    float value = 0, cost = 0;
    // The argument packs two numbers: the group from bit 7 up, the attribute in the low seven
    // bits. Group 1 with attribute 40 is therefore 128 + 40 = 168.
    ASSERT_TRUE(ZVCivilizationManager::GetAttribute(uint16_t(0 << 7 | 5), &value, &cost));
    EXPECT_FLOAT_EQ(value, 0.2f);
    EXPECT_FLOAT_EQ(cost, 3.0f);
    EXPECT_EQ(ZVCivilizationManager::GetUnitSetID(0), 7);
    // Neither 0.01 nor 102 was set in a row; both come from the default group.
    ASSERT_TRUE(ZVCivilizationManager::GetAttribute(uint16_t(1 << 7 | 40), &value, &cost));
    EXPECT_FLOAT_EQ(value, 0.01f);
    EXPECT_EQ(ZVCivilizationManager::GetUnitSetID(1), 102);
    EXPECT_FALSE(ZVCivilizationManager::GetAttribute(uint16_t(2 << 7 | 5), &value, &cost));
    EXPECT_FALSE(ZVCivilizationManager::GetAttribute(uint16_t(0 << 7 | 0), &value, &cost));
    // Seven bits can carry numbers up to 127, so the reader needs its own upper limit: 98 fits the
    // packing and is still refused.
    EXPECT_FALSE(ZVCivilizationManager::GetAttribute(uint16_t(0 << 7 | 98), &value, &cost));
}

// Each list drops its bad entries and closes up. The unit types 81 and 4 leave only 4, the classes
// -2 and 300 leave only 300, and entries left at zero do not appear either. The two lists have
// different limits, since 300 is a valid class while 81 is already too high for a type.
TEST_F(SubsystemTablesTest, UnitSetsIgnoreOutOfRangeListEntries)
{
    std::vector<ZVTableRecord> rows(2, Record(22));
    rows[1].SetInt(104, 1);
    rows[1].SetText(0, 104, "Riders");
    rows[1].SetInt(108, 81);
    rows[1].SetInt(112, 4);
    rows[1].SetInt(168, -2);
    rows[1].SetInt(172, 300);
    rows[1].SetInt(228, 2);
    rows[1].SetByte(268, 1);
    ZVGetTable(22)->Assign(rows);
    ZVUnitSetRecord set;
    EXPECT_FALSE(ZVUnitSetTable::GetSet(0, set));
    ASSERT_TRUE(ZVUnitSetTable::GetSet(1, set));
    EXPECT_EQ(set.mName, "Riders");
    EXPECT_EQ(set.mUnitTypes, (std::vector<int32_t>{4}));
    EXPECT_EQ(set.mUnitClasses, (std::vector<int32_t>{300}));
    EXPECT_EQ(set.mIncludes, (std::vector<int32_t>{2}));
    EXPECT_TRUE(set.mListed);
}

TEST_F(SubsystemTablesTest, TerrainEffectsKeepPairsThatNameAnEffect)
{
    ZVTableRecord effect = Record(18);
    effect.SetInt(104, 1);
    ZVGetTable(18)->Assign({effect});
    ZVTableRecord r = Record(35);
    // The eight pairs start at offset 8, a key and then an effect row, four bytes each. Left at
    // zero, a pair would be key 0 with effect 0, a row that exists here, so -1 has to mark the
    // unused ones.
    for (uint32_t p = 0; p < 8; ++p) r.SetInt(8 + 8 * p, -1);
    r.SetInt(8, 3);
    r.SetInt(12, 0);
    r.SetInt(16, 4);
    r.SetInt(20, 9); // no such effect
    ZVTableRecord none = Record(35);
    for (uint32_t p = 0; p < 8; ++p) none.SetInt(8 + 8 * p, -1);
    ZVGetTable(35)->Assign({r, none});
    EXPECT_EQ(ZVTerrainEffects::GetRecord(0), (std::map<int32_t, int32_t>{{3, 0}}));
    EXPECT_TRUE(ZVTerrainEffects::GetRecord(1).empty());

    // The loaded table: one record per row, the empty row too; a second
    // load replaces the first.
    for (int load = 0; load < 2; ++load) {
        ASSERT_EQ(ZVTerrainEffects::LoadRecords(), 2u);
        const ZVTerrainEffectRecord* first = ZVTerrainEffects::GetLoadedRecord(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->Find(3), nullptr);
        // The pair names its effect by row, here 0, while mId is the number stored in that row,
        // here 1. GetRecord above gives the row; the loaded record leads to the effect itself.
        EXPECT_EQ(first->Find(3)->mId, 1);
        EXPECT_EQ(first->Find(4), nullptr) << "its effect does not exist";
        ASSERT_NE(ZVTerrainEffects::GetLoadedRecord(1), nullptr);
        EXPECT_TRUE(ZVTerrainEffects::GetLoadedRecord(1)->mEffects.empty());
        EXPECT_EQ(ZVTerrainEffects::GetLoadedRecord(2), nullptr);
    }
    ZVTerrainEffects::ReleaseRecords();
    EXPECT_EQ(ZVTerrainEffects::GetLoadedCount(), 0u);
}

// A pointer is found by its row number, and unused rows keep their place. Row 1, marked by -1, is
// refused yet still counted, so row 2 stays number 2. Code that walks up to the count must
// therefore check the result of each read.
TEST_F(SubsystemTablesTest, MousePointersKeepRecordNumbers)
{
    std::vector<ZVTableRecord> rows(3, Record(51));
    rows[0].SetText(100, 104, "Pointer");
    rows[1].SetInt(204, -1);
    rows[2].SetInt(204, 2);
    rows[2].SetInt(208, 5);
    rows[2].SetInt(216, 40);
    ZVGetTable(51)->Assign(rows);
    EXPECT_EQ(ZVGetMousePointerCount(), 3u);
    ZVDMousePointers pointer;
    EXPECT_TRUE(ZVGetMousePointerRecord(0, pointer));
    EXPECT_EQ(pointer.mName, "Pointer");
    EXPECT_FALSE(ZVGetMousePointerRecord(1, pointer));
    ASSERT_TRUE(ZVGetMousePointerRecord(2, pointer));
    EXPECT_EQ(pointer.mHotSpotX, 5u);
    EXPECT_EQ(pointer.mTextID, 40);
    EXPECT_FALSE(ZVGetMousePointerRecord(3, pointer));
}

// Three of the four rows fail one condition each: "Halt" has the key -1, the third row has a key
// but no name, and "Far" has both but lies in group 18. Only "Stop" is left, so positions in the
// result do not match rows in the table.
TEST_F(SubsystemTablesTest, HotKeysNeedANameAndAKey)
{
    std::vector<ZVTableRecord> rows(4, Record(41));
    rows[0].SetText(8, 100, "Stop");
    rows[0].SetInt(120, 31);
    rows[0].SetByte(132, 1);
    rows[1].SetText(8, 100, "Halt");
    rows[1].SetInt(120, -1);
    rows[2].SetInt(120, 12);
    rows[3].SetText(8, 100, "Far");
    rows[3].SetInt(120, 4);
    rows[3].SetInt(128, 18); // no such group
    ZVGetTable(41)->Assign(rows);
    const auto keys = ZVGetDefaultHotKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mCommand, "Stop");
    EXPECT_EQ(keys[0].mKey, 31);
    EXPECT_TRUE(keys[0].mFixed);
}

// A slot's number is the value at offset 104, not its row: row 0 describes slot 2 here. Rows
// numbered -1 or 3 fill no slot.
TEST_F(SubsystemTablesTest, AmbientSlotsByNumber)
{
    std::vector<ZVTableRecord> rows(3, Record(27));
    rows[0].SetInt(104, 2);
    rows[0].SetFloat(128, 0.5f);
    rows[1].SetInt(104, -1);
    rows[2].SetInt(104, 3); // beyond the slots
    ZVGetTable(27)->Assign(rows);
    EXPECT_EQ(ZVAmbientSoundTable::GetSlotCount(), 3u);
    ZVAmbientSoundSlot slot;
    ASSERT_TRUE(ZVAmbientSoundTable::GetSlot(2, slot));
    EXPECT_FLOAT_EQ(slot.mChance, 0.5f);
    EXPECT_FALSE(ZVAmbientSoundTable::GetSlot(0, slot));
    // A failed read puts the chance back to its default, which is 1 and not 0, over the 0.5 left
    // by slot 2.
    EXPECT_FLOAT_EQ(slot.mChance, 1.0f);
}

} // namespace

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"

namespace {

// The two tables mark an unused row differently: a calamity by -1 at offset 128, a template by 0
// at offset 104. Both readers look up by row, so the valid second row is number 1 although its
// stored number is 4 or 3.
TEST_F(SubsystemTablesTest, CalamitiesAndAreaEffectTemplates)
{
    std::vector<ZVTableRecord> calamities(2, Record(21));
    calamities[0].SetInt(128, -1);
    calamities[1].SetInt(128, 4);
    calamities[1].SetFloat(120, 6.5f);
    calamities[1].SetInt(224, 30);
    // The value 2 shows that the flag need not be exactly 1 to read as true.
    calamities[1].SetByte(210, 2);
    ZVGetTable(21)->Assign(calamities);
    ZVCalamityTableRecord calamity;
    EXPECT_FALSE(ZVCalamityTable::GetRecord(0, calamity));
    ASSERT_TRUE(ZVCalamityTable::GetRecord(1, calamity));
    EXPECT_EQ(calamity.mTableID, 4);
    EXPECT_FLOAT_EQ(calamity.mCastRange, 6.5f);
    EXPECT_EQ(calamity.mManaCost, 30);
    EXPECT_TRUE(calamity.mAllowExploredTiles);

    std::vector<ZVTableRecord> templates(2, Record(23));
    templates[0].SetInt(104, 0);
    templates[1].SetInt(104, 3);
    templates[1].SetText(0, 104, "Aura");
    templates[1].SetFloat(156, 4.0f);
    templates[1].SetByte(189, 1);
    ZVGetTable(23)->Assign(templates);
    ZVAreaEffectTemplate aura;
    EXPECT_FALSE(ZVAEManager::GetTemplate(0, aura));
    ASSERT_TRUE(ZVAEManager::GetTemplate(1, aura));
    EXPECT_EQ(aura.mName, "Aura");
    EXPECT_FLOAT_EQ(aura.mRadius, 4.0f);
    EXPECT_EQ(aura.mFlags[5], 1);
}

} // namespace
