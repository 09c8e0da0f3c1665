// A hit of a converting weapon converts its target only when the
// converter's class takes that target (the same test a priest's order
// passes); the roll is drawn first either way.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class HitConversion : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mConverter = MakeClass(80, 5);
        mTarget = MakeClass(81, 5);
        mTarget->mUnitSetBits.Set(203);
        // Every roll (in [0, 1)) is below a chance of 1.
        Stats(mConverter).mConversionRate = 1.0f;
        ZVCombatServices& cs = ZVGetCombatServices();
        cs.mConvertUnit = [](ZVUnit&, ZVComplexUnit&) { ++sConversions; };
        cs.mConversionResistance = [](const ZVComplexUnit&) { return sResistance; };
        sConversions = 0;
        sResistance = 0.0f;
    }
    static inline int sConversions = 0;
    static inline float sResistance = 0.0f;
    ZVUnitClass* mConverter = nullptr;
    ZVUnitClass* mTarget = nullptr;
};

} // namespace

TEST_F(HitConversion, OnlyATargetTheConvertersClassTakesGoesOver)
{
    struct Case {
        const char* name;
        float resistance;
        bool inSet203;
        uint32_t targetPlayer;
        int conversions;
    } const cases[] = {
        {"an enemy soldier", 0.0f, true, 1, 1},
        {"a soldier of full resistance", 1.0f, true, 1, 0},
        {"a class outside unit set 203", 0.0f, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sConversions = 0;
        sResistance = c.resistance;
        if (c.inSet203)
            mTarget->mUnitSetBits.Set(203);
        else
            mTarget->mUnitSetBits.Clear(203);
        ZVComplexUnit* converter = Make(mConverter, 0, 0, 0);
        ZVComplexUnit* target = Make(mTarget, 1, 0, c.targetPlayer);
        ASSERT_NE(converter->GetWorldLink(), nullptr);
        const URandom before = mRandom;
        target->TakeDamage(converter, 1, converter->GetOwner()->GetPlayerNumber(), false, false);
        EXPECT_EQ(sConversions, c.conversions);
        // One roll whatever the class decides.
        URandom expected = before;
        expected.Generate();
        URandom now = mRandom;
        EXPECT_EQ(now.Generate(), expected.Generate());
    }
}
