// Zone kinds: the unit-attribute zone's speed functor and strength, and the
// quick checksum every zone gives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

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
    for (const Case c : {Case{-1.0f, 1}, Case{2.5f, 3}, Case{0.49f, 0}, Case{1.5f, 2}, Case{-2.5f, 3},
                         Case{NAN, 0}, Case{1e30f, 0xFFFFFFFFu}}) {
        auto* zone = new ZVZGenericUnitAttribute(1, Speed(14, c.factor), nullptr, kzvZoneUnitAttribute, 1);
        ASSERT_NE(zone->GetFunctor(), nullptr);
        EXPECT_EQ(zone->GetStrength(), c.strength) << c.factor;
        if (!std::isnan(c.factor)) {
            EXPECT_EQ(zone->GetFloatValue(), c.factor);
        }
        zone->Dereference();
    }
    // Another kind carries no functor and has no strength.
    auto* other = new ZVZGenericUnitAttribute(2, Speed(9, 2.5f), nullptr, kzvZoneUnitAttribute, 1);
    EXPECT_EQ(other->GetFunctor(), nullptr);
    EXPECT_EQ(other->GetStrength(), 0u);
    EXPECT_EQ(other->GetFloatValue(), 0.0f);
    // A new template gives it one.
    other->SetTemplate(Speed(14, 3.4f));
    ASSERT_NE(other->GetFunctor(), nullptr);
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
    EXPECT_EQ(zone->GetQuickChecksum(), 128u);
    zone->Dereference();
}
