/*
 * Checks which targets a converter may take and what a conversion costs in mana. A table starts
 * from a case that is allowed, lets a row's callback change the converter, the target or the
 * classes, and compares both the answer and the separate busy output. Hooks answer for resistance
 * and modifiers from static values. Since the rows share classes, tables and hooks, the plain case
 * has to be restored after each row.
 */
#include <gtest/gtest.h>

#include <functional>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

// The row callbacks get the fixture as a plain reference, and C++ bars them from protected base
// members through it, so the helpers they need are made public again here.
class ConversionCheck : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mPriest = MakeClass(70, 13);
        mSoldier = MakeClass(71, 5);
        mHall = MakeClass(72, 2);
        Stats(mPriest).mConversionRate = 0.5f;
        ZVGetCombatServices().mConversionResistance = [](const ZVComplexUnit&) { return gResistance; };
        // Modifier 4 is the one kind this hook can report, so a check that asks for another kind
        // finds nothing and the busy rows do not fire.
        ZVGetCombatServices().mHasModifier = [](const ZVComplexUnit&, int32_t kind) { return kind == 4 && gModifier; };
        gResistance = 0.0f;
        gModifier = false;
    }

public:
    using CombatFixture::Make;
    using CombatFixture::SetTables;
    using CombatFixture::SetWorldConstants;
    using CombatFixture::Stats;
    // Static because the hooks are lambdas without captures; as static values outlive a test,
    // set-up puts them back to their defaults.
    static inline float gResistance = 0.0f;
    static inline bool gModifier = false;
    // Filled by the nature row alone. The target is given back to player 2 at the end of that row,
    // while this player still exists.
    std::unique_ptr<TestPlayer> mNature;
    ZVUnitClass* mPriest = nullptr;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mHall = nullptr;
};

} // namespace

TEST_F(ConversionCheck, EachTestCanRefuseAndFlag27OverridesTheBusyModifier)
{
    struct Case {
        const char* what;
        // The target is passed as a reference to the pointer so that a row can replace it with
        // another unit, such as a building or an own soldier.
        std::function<void(ConversionCheck&, ZVComplexUnit&, ZVComplexUnit*&)> change;
        bool may;
        bool busy;
    };
    // The first row is allowed as it stands, so a refusal further down comes from what that row
    // changed.
    const Case cases[] = {
        {"an enemy soldier", [](ConversionCheck&, ZVComplexUnit&, ZVComplexUnit*&) {}, true, false},
        {"an own unit",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*& t) { t = f.Make(f.mSoldier, 3, 2, 1); }, false, false},
        {"a unit of nature",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*& t) {
             f.mNature = std::make_unique<TestPlayer>(UWideString("nature"), 0);
             t->SetOwner(f.mNature.get());
         },
         false, false},
        {"no conversion power", [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) { f.Stats(f.mPriest).mConversionRate = 0; },
         false, false},
        {"full resistance", [](ConversionCheck&, ZVComplexUnit&, ZVComplexUnit*&) { gResistance = 1.0f; }, false, false},
        {"a dead target", [](ConversionCheck&, ZVComplexUnit&, ZVComplexUnit*& t) { t->mHitPoints = 0; }, false, false},
        {"an untargetable class", [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) { f.mSoldier->mClassFlags.Set(29); },
         false, false},
        {"a to-hit factor of 0", [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) { f.SetTables(100, 0); }, false, false},
        {"a priest target without the special byte",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) { f.mSoldier->mConversionRate = 0.2f; }, false, false},
        {"a priest target with it",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) {
             // A rate above zero on the target's class is what makes it count as a priest; the
             // converter then needs its own byte to take it.
             f.mSoldier->mConversionRate = 0.2f;
             f.Stats(f.mPriest).mConvertPriests = 1;
         },
         true, false},
        {"too little mana",
         [](ConversionCheck& f, ZVComplexUnit& c, ZVComplexUnit*&) {
             // The cost is the smaller of the maximum mana and constant 46, here 5 of 10, so 4
             // points fall one short and the next row's 5 are just enough.
             f.SetWorldConstants({{46, 5.0f}});
             f.Stats(f.mPriest).mMaxMana = 10;
             c.mAbilityPoints = 4;
         },
         false, false},
        {"mana at the capped cost",
         [](ConversionCheck& f, ZVComplexUnit& c, ZVComplexUnit*&) {
             f.SetWorldConstants({{46, 5.0f}});
             f.Stats(f.mPriest).mMaxMana = 10;
             c.mAbilityPoints = 5;
         },
         true, false},
        {"a building without the byte",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*& t) { t = f.Make(f.mHall, 6, 6, 2); }, false, false},
        {"a building with it",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*& t) {
             t = f.Make(f.mHall, 6, 6, 2);
             f.Stats(f.mPriest).mConvertBuildings = 1;
         },
         true, false},
        {"a busy target", [](ConversionCheck&, ZVComplexUnit&, ZVComplexUnit*&) { gModifier = true; }, false, true},
        {"a busy target of a flag-27 converter",
         [](ConversionCheck& f, ZVComplexUnit&, ZVComplexUnit*&) {
             // Flag 27 lets the conversion through and also leaves the busy output false, although
             // the modifier is present.
             gModifier = true;
             f.mPriest->mClassFlags.Set(27);
         },
         true, false},
    };
    for (const Case& k : cases) {
        ZVComplexUnit* converter = Make(mPriest, 2, 2, 1);
        ZVComplexUnit* target = Make(mSoldier, 3, 3, 2);
        k.change(*this, *converter, target);
        // Starts false in every row, so a true value can only have been written by the call; a
        // refusal for another reason must leave it alone.
        bool busy = false;
        EXPECT_EQ(mPriest->CanConvertUnit(*converter, *target, busy), k.may) << k.what;
        EXPECT_EQ(busy, k.busy) << k.what;
        // Back to the plain case for the next row.
        ZVUnitClassUpgrade& stats = Stats(mPriest);
        stats.mConversionRate = 0.5f;
        stats.mConvertPriests = 0;
        stats.mConvertBuildings = 0;
        stats.mMaxMana = 0;
        // The units are new in each row but the classes are not: flag 29 left on the soldier class
        // would refuse every later soldier target.
        mPriest->mClassFlags.Clear(27);
        mSoldier->mClassFlags.Clear(29);
        mSoldier->mConversionRate = 0.0f;
        gResistance = 0.0f;
        gModifier = false;
        SetTables(100, 100);
        SetWorldConstants({});
        if (target->GetOwner() == mNature.get()) target->SetOwner(mPlayers[2].get());
    }
}

// The cost is the smaller of maximum mana and cap: 10 with a cap of 5 costs 5, 3 with the same cap
// costs 3. A cap of 0.5 gives 0, so such a conversion asks for no mana.
TEST_F(ConversionCheck, TheCappedCostIsZeroBelowOne)
{
    ZVComplexUnit* converter = Make(mPriest, 2, 2, 1);
    struct Case {
        int32_t maxMana;
        float cap;
        int32_t cost;
    };
    for (const Case k : {Case{10, 5.0f, 5}, Case{3, 5.0f, 3}, Case{0, 5.0f, 0}, Case{10, 0.5f, 0}, Case{10, 0.0f, 0}}) {
        Stats(mPriest).mMaxMana = k.maxMana;
        SetWorldConstants({{46, k.cap}});
        EXPECT_EQ(ZVUnitClass::GetCappedUpgradeValue(*converter), k.cost) << k.maxMana << " " << k.cap;
    }
}
