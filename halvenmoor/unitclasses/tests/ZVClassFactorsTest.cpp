// The class values of promotion, a tower's garrison gain and the spawns on
// death: read from the class record, held in range, and carried into a
// player's current stats.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

// Builds unit classes from hand-filled table records through ZVCreateUnitClass and checks what
// arrives in the class and in a ZVUnitClassUpgrade constructed from it. Factors and flags are
// there as soon as the class is created, while the link to another class appears only after
// ResolveLinks has been given the table. Both tests drop the references they got from creation at
// their end.
TEST(ClassFactors, TheRecordCarriesThemIntoTheCurrentStats)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float garrison, promotion;
        uint8_t promotable, noSpawn, options;
        float wantGarrison, wantPromotion;
    };
    // The neutral values differ: garrison falls back to 0, promotion to 1. A promotion of 0, -2 or
    // NaN in the record therefore gives 1, while 1.25 passes unchanged.
    const Case cases[] = {
        {"empty record", 0.0f, 0.0f, 0, 0, 0, 0.0f, 1.0f},
        {"values", 0.5f, 1.25f, 1, 1, 1, 0.5f, 1.25f},
        {"any non-zero byte is set", 0.25f, 1.5f, 7, 3, 5, 0.25f, 1.5f},
        {"negative factors", -1.0f, -2.0f, 0, 0, 0, 0.0f, 1.0f},
        {"no numbers", nan, nan, 0, 0, 0, 0.0f, 1.0f},
    };
    FixtureSources sources;
    std::vector<ZVUnitClass*> classes;
    int32_t id = 300;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZVTableRecord record = MakeClassRecord(id++, 5, "Factors");
        record.SetFloat(652, k.garrison);
        record.SetFloat(656, k.promotion);
        record.SetByte(660, k.promotable);
        record.SetByte(688, k.noSpawn);
        record.SetByte(696, k.options);
        ZVUnitClass* c = ZVCreateUnitClass(record, sources);
        ASSERT_NE(c, nullptr);
        classes.push_back(c);
        // Exact comparison works because 0.25, 0.5, 1.25 and 1.5 have exact binary forms, and a
        // NaN that got through would equal nothing and fail.
        EXPECT_EQ(c->mGarrisonAttackFactor, k.wantGarrison);
        EXPECT_EQ(c->mPromotionHitPointFactor, k.wantPromotion);
        EXPECT_EQ(c->mPromotable, k.promotable != 0 ? 1 : 0);
        EXPECT_EQ(c->mNoDeathSpawn, k.noSpawn != 0 ? 1 : 0);
        // Unlike the two flags above, the options byte keeps its value: 5 stays 5, where a
        // promotable byte of 7 became 1.
        EXPECT_EQ(c->mOptions, k.options);
        const ZVUnitClassUpgrade stats(*c);
        EXPECT_EQ(stats.mPromotionHitPointFactor, k.wantPromotion);
        EXPECT_EQ(stats.mPromotable, c->mPromotable);
        EXPECT_EQ(stats.mDeathSpawnClass, nullptr);
    }
    for (ZVUnitClass* c : classes) c->Dereference();
}

// The death-spawn class is a link to another class of the table, taken
// with a reference and named by the stats; an id outside the table is none.
TEST(ClassFactors, TheDeathSpawnClassIsLinkedFromTheTable)
{
    FixtureSources sources;
    std::vector<ZVUnitClass*> table(kzvMaxUnitClassId + 1, nullptr);
    ZVTableRecord wolfRecord = MakeClassRecord(12, 5, "Wolf");
    ZVTableRecord denRecord = MakeClassRecord(13, 2, "Den");
    ZVTableRecord strayRecord = MakeClassRecord(14, 5, "Stray");
    denRecord.SetInt(684, 12);
    // Five past the highest id, so using it as an index would run off the end of the table.
    strayRecord.SetInt(684, kzvMaxUnitClassId + 5);
    table[12] = ZVCreateUnitClass(wolfRecord, sources);
    table[13] = ZVCreateUnitClass(denRecord, sources);
    table[14] = ZVCreateUnitClass(strayRecord, sources);
    ASSERT_NE(table[12], nullptr);
    ASSERT_NE(table[13], nullptr);
    ASSERT_NE(table[14], nullptr);
    const unsigned long before = table[12]->GetReferenceCount();
    table[13]->ResolveLinks(denRecord, table.data(), sources);
    table[14]->ResolveLinks(strayRecord, table.data(), sources);
    EXPECT_EQ(table[13]->mDeathSpawnClass, table[12]);
    EXPECT_EQ(table[12]->GetReferenceCount(), before + 1);
    EXPECT_EQ(table[14]->mDeathSpawnClass, nullptr);
    const ZVUnitClassUpgrade stats(*table[13]);
    EXPECT_EQ(stats.mDeathSpawnClass, table[12]);
    // Links are released while the test still holds its own reference to the wolf, so the count
    // can be read afterwards.
    table[13]->ReleaseLinks();
    EXPECT_EQ(table[12]->GetReferenceCount(), before);
    for (ZVUnitClass* c : table)
        if (c != nullptr) c->Dereference();
}
