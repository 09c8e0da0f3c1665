/*
 * Applies single effect records to a set of class values and checks the new values and the return
 * codes. The fixture creates one class from a record and builds the values from it; each test then
 * passes effects to ApplyClassValue, forwards or as an undo. The class keeps the base figures, and
 * undoing is measured against these. A code of 0 does not prove a change, since a path bit out of
 * range also returns it; 9 comes back for effects that are not carried out.
 */
#include <gtest/gtest.h>

#include "halvenmoor/players/ZVClassAttributeEffects.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace TE = ZVTechnologyEffects;

namespace {

struct ClassValuesTest : ::testing::Test {
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mValues;
    void SetUp() override
    {
        ZVTableRecord r = MakeClassRecord(20, 5, "Spearman");
        r.SetInt(120, 100);      // hit points
        r.SetInt(196, 10);       // attack
        r.SetFloat(132, 5.0f);   // range
        r.SetFloat(136, 6.0f);   // line of sight
        // Six values, 2 to 7; index 2 holds 4 and index 1 holds 3, the bases of the armour checks.
        for (uint32_t i = 0; i < 6; ++i) r.SetInt(200 + 4 * i, int32_t(2 + i));
        FixtureSources sources;
        mClass = ZVCreateUnitClass(r, sources);
        // A failure here skips the test body but not TearDown, which therefore checks mClass for
        // null.
        ASSERT_NE(mClass, nullptr);
        mValues = std::make_unique<ZVUnitClassUpgrade>(*mClass);
    }
    void TearDown() override
    {
        // The values were built from the class, so they go before its reference is given back.
        mValues.reset();
        if (mClass) mClass->Dereference();
    }
    static ZVEffectRecord Record(int32_t code, float a, float f, float v)
    {
        ZVEffectRecord r;
        r.SetInt(ZVEffectField::kKind, 2);
        r.SetInt(ZVEffectField::kAttribute, code);
        r.SetFloat(ZVEffectField::kAddition, a);
        r.SetFloat(ZVEffectField::kFraction, f);
        r.SetFloat(ZVEffectField::kValue, v);
        return r;
    }
};

TEST_F(ClassValuesTest, HitPointsRiseAndFallByTheRulesAndUnitsFollow)
{
    ZVUnitClassUpgrade& u = *mValues;
    ASSERT_EQ(u.mMaxHitPoints, 100);
    const ZVEffectRecord half = Record(6, 0, 0.5f, 0);
    EXPECT_EQ(TE::ApplyClassValue(half, *mClass, u, false), 0);
    EXPECT_EQ(u.mMaxHitPoints, 150);
    EXPECT_EQ(TE::RescaleToMaximum(33, 100, 150), 50); // 49.5 rounds up
    EXPECT_EQ(TE::RescaleToMaximum(0, 100, 150), 0);
    // The undo takes off half of the base 100, not half of the current 150, which would leave 75.
    EXPECT_EQ(TE::ApplyClassValue(half, *mClass, u, true), 0);
    EXPECT_EQ(u.mMaxHitPoints, 100);
    // A maximum below 1 is kept at 1; the rules' bonus raises the base.
    EXPECT_EQ(TE::ApplyClassValue(Record(6, -500, 0, 0), *mClass, u, false), 0);
    // 100 - 500 is -400, held at 1.
    EXPECT_EQ(u.mMaxHitPoints, 1);
    EXPECT_EQ(TE::ApplyClassValue(Record(6, 0, 0, 0), *mClass, u, true, 0.5f), 0);
    EXPECT_EQ(u.mMaxHitPoints, 1); // all zero: 0, kept at 1
    // The 7 plays no part in the undo: base 100 raised by the bonus 0.5 gives 150.
    EXPECT_EQ(TE::ApplyClassValue(Record(6, 0, 0, 7), *mClass, u, true, 0.5f), 0);
    EXPECT_EQ(u.mMaxHitPoints, 150); // undo of a value restores the base
}

TEST_F(ClassValuesTest, CodesReachTheirValues)
{
    ZVUnitClassUpgrade& u = *mValues;
    const float attack = u.mAttack;
    EXPECT_EQ(TE::ApplyClassValue(Record(1, 2, 0, 0), *mClass, u, false), 0);
    EXPECT_FLOAT_EQ(u.mAttack, attack + 2);
    EXPECT_EQ(TE::ApplyClassValue(Record(4, 3, 0, 0), *mClass, u, false), 0);
    EXPECT_FLOAT_EQ(u.mLineOfSight, 9.0f);
    EXPECT_EQ(TE::ApplyClassValue(Record(3, 1, 0, 0), *mClass, u, false), 0);
    // mRangeBonus holds the whole range, the record's 5 plus 1, and not just the addition.
    EXPECT_FLOAT_EQ(u.mRangeBonus, 6.0f);
    // Code 17 is armour value 2, code 18 value 1.
    EXPECT_EQ(TE::ApplyClassValue(Record(17, 1, 0, 0), *mClass, u, false), 0);
    // With a value given, the armour becomes 9 outright instead of 3 + 9.
    EXPECT_EQ(TE::ApplyClassValue(Record(18, 0, 0, 9), *mClass, u, false), 0);
    EXPECT_FLOAT_EQ(u.mArmour[2], 5.0f);
    EXPECT_FLOAT_EQ(u.mArmour[1], 9.0f);
    EXPECT_EQ(TE::ApplyClassValue(Record(26, 1, 0, 0), *mClass, u, false), 0);
    EXPECT_EQ(u.mResourceValues[0], mClass->mResourceValues[0] + 1);
    EXPECT_EQ(TE::ApplyClassValue(Record(26, 1, 0, 0), *mClass, u, true), 9); // gather rates are not undone
    // Pathfinding bits 0 to 16 only.
    ZVEffectRecord path = Record(42, 0, 0, 1);
    path.SetInt(ZVEffectField::kPathBit, 9);
    EXPECT_EQ(TE::ApplyClassValue(path, *mClass, u, false), 0);
    EXPECT_TRUE(u.mMovementMask & (1u << 9));
    EXPECT_EQ(TE::ApplyClassValue(path, *mClass, u, true), 0);
    EXPECT_FALSE(u.mMovementMask & (1u << 9));
    path.SetInt(ZVEffectField::kPathBit, 17);
    // Kept for comparison, because the call for bit 17 returns 0 although it changes nothing.
    const uint32_t mask = u.mMovementMask;
    EXPECT_EQ(TE::ApplyClassValue(path, *mClass, u, false), 0);
    EXPECT_EQ(u.mMovementMask, mask);
    EXPECT_EQ(TE::ApplyClassValue(Record(13, 1, 0, 0), *mClass, u, false), 9);
    EXPECT_EQ(TE::ApplyClassValue(Record(25, 1, 0, 0), *mClass, u, false), 0);
    EXPECT_EQ(TE::ApplyClassValue(Record(7, 0, 0, 0), *mClass, u, true), 9);
}

} // namespace
