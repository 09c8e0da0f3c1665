// Zone kinds: the unit-attribute zone's speed functor and strength, and the
// quick checksum every zone gives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// A template for any zone kind, not just speed: the tests below reuse it with a factor of 0 and
// then set the integers their kind needs. The factor goes in the first float slot; the other four
// stay at -1.
ZVAreaEffectTemplate Speed(int32_t kind, float factor)
{
    ZVAreaEffectTemplate t;
    t.mID = 7;
    t.mKind = kind;
    t.mShape = 2;
    t.mRadius = 2.0f;
    t.mRelation = 4;
    t.mUnitSet = -1;
    t.mFloats = {factor, -1.0f, -1.0f, -1.0f, -1.0f};
    return t;
}

} // namespace

TEST(ZVZoneKinds, UnitAttributeStrengthIsTheRoundedMagnitudeOfItsSpeedFactor)
{
    struct Case {
        float factor;
        uint32_t strength;
    };
    // The sign is dropped and halves round up in size: 2.5 and -2.5 both give 3, where rounding to
    // even would give 2. NaN counts as 0, and a factor too large for uint32_t stops at its maximum
    // instead of overflowing in the conversion.
    for (const Case c : {Case{-1.0f, 1}, Case{2.5f, 3}, Case{0.49f, 0}, Case{1.5f, 2}, Case{-2.5f, 3},
                         Case{NAN, 0}, Case{1e30f, 0xFFFFFFFFu}}) {
        auto* zone = new ZVZGenericUnitAttribute(1, Speed(14, c.factor), nullptr, kzvZoneUnitAttribute, 1);
        ASSERT_NE(zone->GetFunctor(), nullptr);
        EXPECT_EQ(zone->GetStrength(), c.strength) << c.factor;
        // NaN never equals itself, so EXPECT_EQ would fail even if the factor came back unchanged.
        if (!std::isnan(c.factor)) {
            EXPECT_EQ(zone->GetFloatValue(), c.factor);
        }
        zone->Dereference();
    }
    // Another kind carries no functor and has no strength.
    auto* other = new ZVZGenericUnitAttribute(2, Speed(9, 2.5f), nullptr, kzvZoneUnitAttribute, 1);
    EXPECT_EQ(other->GetFunctor(), nullptr);
    EXPECT_EQ(other->GetStrength(), 0u);
    // The template holds 2.5, but without a functor the zone reports 0.
    EXPECT_EQ(other->GetFloatValue(), 0.0f);
    // A new template gives it one.
    other->SetTemplate(Speed(14, 3.4f));
    ASSERT_NE(other->GetFunctor(), nullptr);
    // 3.4 rounds down to 3, so the strength follows the new template and not the 2.5 given at
    // construction.
    EXPECT_EQ(other->GetStrength(), 3u);
    other->Dereference();
}

TEST(ZVZoneKinds, ALoadedUnitAttributeZoneHasItsFunctorAgain)
{
    auto* zone = new ZVZGenericUnitAttribute(4, Speed(14, 2.5f), nullptr, kzvZoneUnitAttribute, 1);
    zone->PlaceAtSource(); // its circle, at the all-zero record without a source
    ASSERT_NE(zone->GetShape(), nullptr);
    EXPECT_EQ(zone->GetShape()->GetShapeKind(), uint32_t(kzvShapeFloatCircle));
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(zone->Visit(w), 0);
    // Built from its type alone, the zone has no template to make a functor from. Visit has to
    // restore the template's values and rebuild the functor, since a pointer cannot be carried
    // over in the bytes.
    auto* back = new ZVZGenericUnitAttribute(kzvZoneUnitAttribute);
    EXPECT_EQ(back->GetFunctor(), nullptr);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back->Visit(r), 0);
    ASSERT_NE(back->GetFunctor(), nullptr);
    EXPECT_EQ(back->GetStrength(), 3u);
    EXPECT_EQ(back->GetFloatValue(), 2.5f);
    zone->Dereference();
    back->Dereference();
}

TEST(ZVZoneKinds, QuickChecksumSumsTypeTimesOwnerAndCounts)
{
    auto* zone = new ZVZGenericUnitAttribute(1, Speed(14, 1.0f), nullptr, kzvZoneUnitAttribute, 3);
    EXPECT_EQ(zone->GetQuickChecksum(), 29u);
    zone->mLastUpdateTime = 100;
    zone->mNextUpdateTime = 0xFFFFFFFFu; // wraps
    // Both update times are added in 32 bits: 29 + 100 + 0xFFFFFFFF is 2^32 + 128, which leaves
    // 128.
    EXPECT_EQ(zone->GetQuickChecksum(), 128u);
    zone->Dereference();
}

namespace {

// The level sits in the second integer slot. The id matters too, because the silent form of morale
// is chosen by id and not by kind.
ZVAreaEffectTemplate Morale(int32_t id, int32_t level)
{
    ZVAreaEffectTemplate t = Speed(2, 0.0f);
    t.mID = id;
    t.mIntegers = {0, level, 0, 0, 0};
    return t;
}

} // namespace

TEST(ZVZoneKinds, MoraleTakesTenPercentALevelUpToTenLevels)
{
    struct Case {
        int32_t level, value;
        int32_t result;
        uint32_t strength;
    };
    // The loss is held between zero and ten levels, while the strength keeps the real level above
    // ten: level 12 takes 100 down to 0 but still reports 12. A negative level takes nothing and
    // has strength 0. Fractions are lost: 5 at level 1 would be 4.5 and gives 4.
    for (const Case c : {Case{3, 100, 70, 3}, Case{12, 100, 0, 12}, Case{10, 100, 0, 10}, Case{-2, 100, 100, 0},
                         Case{1, 5, 4, 1}, Case{0, 40, 40, 0}, Case{4, 25, 15, 4}}) {
        auto* zone = new ZVZoneMorale(1, Morale(8, c.level), nullptr, kzvZoneMorale, 1);
        int32_t result = -1;
        EXPECT_TRUE(zone->ModifyIntegerValue(1, c.value, result, nullptr)) << c.level;
        EXPECT_EQ(result, c.result) << "level " << c.level << " on " << c.value;
        EXPECT_EQ(zone->GetStrength(), c.strength) << c.level;
        // Set back to -1 to show that a refused kind of value leaves the result untouched.
        result = -1;
        EXPECT_FALSE(zone->ModifyIntegerValue(2, c.value, result, nullptr)) << "only morale's own kind";
        EXPECT_EQ(result, -1);
        zone->Dereference();
    }
}

TEST(ZVZoneKinds, TheEventEffectsOfMoraleImmunityAndHealingZones)
{
    ZVAreaEffectTemplate shield = Speed(3, 0.0f);
    // The bools are what each getter returns and the numbers are the effect ids it writes. The two
    // are separate: healing returns false for its unit and source effects and still gives 8 and
    // 110.
    struct Case {
        const char* what;
        ZVZoneAreaEffect* zone;
        bool unit, source, trigger, queried;
        int32_t unitEffect, sourceEffect, triggerEffect;
    };
    const Case cases[] = {
        {"morale", new ZVZoneMorale(1, Morale(8, 3), nullptr, kzvZoneMorale, 1), true, true, false, false, 96, 95,
         170},
        {"silent morale", new ZVZoneMorale(2, Morale(ZVZoneMorale::kSilentAreaEffect, 3), nullptr, kzvZoneMorale, 1),
         false, true, false, false, 170, 95, 170},
        {"calamity immunity", new ZVZoneCalamityImmunity(3, shield, nullptr, kzvZoneCalamityImmunity, 1), false, true,
         true, true, 170, 37, 36},
        {"conversion immunity", new ZVZoneConversionImmunity(4, shield, nullptr, kzvZoneConversionImmunity, 1), false,
         false, false, true, 170, 170, 170},
        {"healing", new ZVZoneHealing(5, Speed(1, 0.0f), nullptr, kzvZoneHealing, 1), false, false, false, false, 8,
         110, 170},
    };
    for (const Case& c : cases) {
        // One variable serves all three getters, so a getter that returned false without writing
        // its id would leave the previous one here, such as morale's 95 where 170 is expected.
        int32_t id = 0;
        EXPECT_EQ(c.zone->GetUnitEffect(id), c.unit) << c.what;
        EXPECT_EQ(id, c.unitEffect) << c.what;
        EXPECT_EQ(c.zone->GetSourceUnitEffect(id), c.source) << c.what;
        EXPECT_EQ(id, c.sourceEffect) << c.what;
        EXPECT_EQ(c.zone->GetTriggerEffect(id), c.trigger) << c.what;
        EXPECT_EQ(id, c.triggerEffect) << c.what;
        EXPECT_EQ(c.zone->IsActiveForQueries(), c.queried) << c.what;
        c.zone->Dereference();
    }
    // The silent morale zone reports its level but changes no value.
    auto* silent = new ZVZoneMorale(6, Morale(ZVZoneMorale::kSilentAreaEffect, 3), nullptr, kzvZoneMorale, 1);
    int32_t result = 100;
    // The call still returns true, as for ordinary morale, which at level 3 would turn 100 into
    // 70.
    EXPECT_TRUE(silent->ModifyIntegerValue(1, 100, result, nullptr));
    EXPECT_EQ(result, 100);
    EXPECT_EQ(silent->GetStrength(), 3u);
    silent->Dereference();
}

namespace {

// An economy zone of a given multiplier.
class FixedEconomy : public ZVZoneEconomy {
public:
    // Overriding GetMultiplier lets the test choose the factor without a carrier, while
    // ModifyIntegerValue stays the base class's own.
    explicit FixedEconomy(float multiplier)
        : ZVZoneEconomy(1, Speed(7, 0.0f), nullptr, kzvZoneEconomyFromUnits, 1), mMultiplier(multiplier)
    {
    }
    float GetMultiplier() const override { return mMultiplier; }
    float mMultiplier;
};

} // namespace

TEST(ZVZoneKinds, EconomyMultipliesItsKindOfValueHeldToZeroToTen)
{
    struct Case {
        float multiplier;
        int32_t value, result;
    };
    // The multiplier is clamped before it is applied: 12 acts as 10 and gives 70, while -3 and NaN
    // act as 0. Halves round up, so 7 x 1.5 = 10.5 gives 11 and 3 x 0.5 = 1.5 gives 2. A product
    // beyond int32_t stops at INT32_MAX.
    for (const Case c : {Case{1.5f, 7, 11}, Case{12.0f, 7, 70}, Case{10.0f, 7, 70}, Case{-3.0f, 7, 0},
                         Case{NAN, 7, 0}, Case{0.5f, 3, 2}, Case{10.0f, INT32_MAX, INT32_MAX}}) {
        auto* zone = new FixedEconomy(c.multiplier);
        int32_t result = -1;
        EXPECT_TRUE(zone->ModifyIntegerValue(2, c.value, result, nullptr)) << c.multiplier;
        EXPECT_EQ(result, c.result) << c.multiplier << " x " << c.value;
        EXPECT_FALSE(zone->ModifyIntegerValue(1, c.value, result, nullptr));
        // HasModifier must name the same kind that ModifyIntegerValue accepts: 2 here, 1 for
        // morale and 3 for cloaking.
        EXPECT_TRUE(zone->HasModifier(2));
        zone->Dereference();
    }
    // Without a carrier there is no class to give a multiplier.
    auto* fromUnits = new ZVZoneEconomyFromUnits(2, Speed(7, 0.0f), nullptr, kzvZoneEconomyFromUnits, 1);
    EXPECT_EQ(fromUnits->GetMultiplier(), 0.0f);
    EXPECT_EQ(fromUnits->GetStrength(), 0u);
    fromUnits->Dereference();
}

TEST(ZVZoneKinds, CloakingGivesItsStrengthAsTheCloakingValue)
{
    ZVAreaEffectTemplate t = Speed(8, 0.0f);
    // Cloaking reads its strength from the first integer slot, where morale has its level in the
    // second.
    t.mIntegers = {4, 0, 0, 0, 0};
    auto* zone = new ZVZoneCloaking(1, t, nullptr, kzvZoneCloaking, 1);
    int32_t result = 0;
    EXPECT_TRUE(zone->ModifyIntegerValue(3, 100, result, nullptr));
    // The strength replaces the value instead of scaling it: 100 goes in and 4 comes out.
    EXPECT_EQ(result, 4);
    EXPECT_FALSE(zone->ModifyIntegerValue(2, 100, result, nullptr));
    EXPECT_TRUE(zone->HasModifier(3));
    EXPECT_FALSE(zone->HasModifier(2));
    zone->Dereference();
}
