// Random choices among a unit's alternative animations: the lists of its
// descriptor, the fixed answers, and exactly which draws are made.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUAnimationPicks.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// The descriptor lookup set in ShowDescriptor is a lambda without captures, so it reaches the
// fixture's descriptor through this pointer.
RTSUnitDescriptor* gDescriptor = nullptr;

class AnimationPicks : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        // Built for each test but unknown to the pickers until ShowDescriptor runs, so a test can
        // also cover a unit without a descriptor.
        mDescriptor = new RTSUnitDescriptor();
        mClass = MakeClass(100, 5);
        mUnit = Make(mClass, 1.0f, 1.0f, 1);
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        mDescriptor->Dereference();
        // Cleared so that the lookup lambda, if called later, answers null and not the descriptor
        // released above.
        gDescriptor = nullptr;
    }
    void ShowDescriptor()
    {
        gDescriptor = mDescriptor;
        ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* {
            return gDescriptor;
        };
    }
    // Draws the simulation's generator has made since `seed`.
    int Draws(unsigned long seed) const
    {
        // Replays the series from `seed` until its state equals the simulation's. The comparison
        // comes before the step, so an untouched generator gives 0 and one draw gives 1. Eight or
        // more draws give -1, which fails the callers' expectations of 0 or 1.
        URandom reference(seed);
        for (int n = 0; n < 8; ++n) {
            if (reference.GetSeed() == mPhysics.GetRandomNumberGenerator().GetSeed()) return n;
            reference.NextInSeries();
        }
        return -1;
    }
    unsigned long Seed() const { return mPhysics.GetRandomNumberGenerator().GetSeed(); }

    ZVPhysics mPhysics{nullptr, nullptr, nullptr, false};
    RTSUnitDescriptor* mDescriptor = nullptr;
    ZVUnitClass* mClass = nullptr;
    ZVComplexUnit* mUnit = nullptr;
};

using Picker = int32_t (*)(RTSPhysics&, const ZVComplexUnit&);

TEST_F(AnimationPicks, WithoutAChoiceThePickersAnswerTheirDefaultsWithoutDrawing)
{
    const struct {
        Picker pick;
        int32_t fallback;
    } pickers[] = {{&ZVUUPickRandomDescriptorVariantA, 0},
                   {&ZVUUPickRandomDescriptorVariant, 5},
                   {&ZVUUPickRandomDescriptorVariantC, 4}};
    // The case without a descriptor has to come first, because ShowDescriptor is not undone within
    // the test.
    for (const bool withDescriptor : {false, true}) {
        // A descriptor whose animations have no frames offers one entry a list.
        if (withDescriptor) ShowDescriptor();
        for (const auto& p : pickers) {
            const unsigned long seed = Seed();
            EXPECT_EQ(p.pick(mPhysics, *mUnit), p.fallback) << withDescriptor;
            EXPECT_EQ(Draws(seed), 0) << withDescriptor;
        }
    }
}

TEST_F(AnimationPicks, EachPickerDrawsOnceFromItsOwnList)
{
    ShowDescriptor();
    // The three lists share no value, so a picker reading the wrong list cannot return an expected
    // number.
    mDescriptor->mAnimation0Choices = {0, 14, 15};
    mDescriptor->mAnimation4FollowUps = {5, 18};
    mDescriptor->mAnimation4Choices = {4, 16, 17};
    const struct {
        Picker pick;
        const RTSUnitDescriptor::NumberList* list;
    } pickers[] = {{&ZVUUPickRandomDescriptorVariantA, &mDescriptor->mAnimation0Choices},
                   {&ZVUUPickRandomDescriptorVariant, &mDescriptor->mAnimation4FollowUps},
                   {&ZVUUPickRandomDescriptorVariantC, &mDescriptor->mAnimation4Choices}};
    for (const auto& p : pickers) {
        std::set<int32_t> seen;
        for (int i = 0; i < 60; ++i) {
            // The seed must be read before the pick: it starts both the reference that predicts
            // the index and the replay in Draws.
            const unsigned long seed = Seed();
            URandomIntegers reference(seed);
            // Both bounds are inclusive, hence size - 1: the two follow-ups {5, 18} need k = 0 or
            // 1.
            const long k = reference.Generate(0L, long(p.list->size()) - 1);
            const int32_t kind = p.pick(mPhysics, *mUnit);
            EXPECT_EQ(Draws(seed), 1);
            EXPECT_EQ(kind, int32_t((*p.list)[size_t(k)]));
            seen.insert(kind);
        }
        // Sixty draws over at most three entries make a missed entry very unlikely, so this shows
        // that the last one can be reached too.
        EXPECT_EQ(seen.size(), p.list->size());
    }
}

TEST_F(AnimationPicks, AFallingUnitGetsTheFollowUpOfItsFallWithoutADraw)
{
    ShowDescriptor();
    mDescriptor->mAnimation4FollowUps = {5, 18, 19};
    // Animations 4, 16 and 17 take entries 0, 1 and 2 of the follow-up list, so 16 gives 18.
    for (const auto& [showing, followUp] : {std::pair{4, 5}, {16, 18}, {17, 19}}) {
        mUnit->mAnimation = showing;
        const unsigned long seed = Seed();
        EXPECT_EQ(ZVUUPickRandomDescriptorVariant(mPhysics, *mUnit), followUp) << showing;
        EXPECT_EQ(Draws(seed), 0) << showing;
    }
}

TEST_F(AnimationPicks, TheAlternateStandIsMostly7AndNever8WhereEightIsTheAttackHold)
{
    int eights = 0;
    for (int i = 0; i < 400; ++i) {
        const unsigned long seed = Seed();
        // A second generator with the same seed yields the number the pick is about to use: 0.84
        // means 7, while 0.85 already means 8.
        const double g = URandom(seed).Generate();
        const int32_t kind = ZVUUPickAlternateAnimation(mPhysics, *mUnit);
        EXPECT_EQ(Draws(seed), 1);
        EXPECT_EQ(kind, g < 0.85 ? 7 : 8) << g;
        eights += kind == 8;
    }
    // With a 0.15 share, about 60 of the 400 picks should be 8; the bounds leave wide room around
    // that.
    EXPECT_GT(eights, 20);
    EXPECT_LT(eights, 100);
    Stats(mClass).mSecondAttackHold = 1;
    mUnit->SetStats(&Stats(mClass));
    for (int i = 0; i < 100; ++i) {
        const unsigned long seed = Seed();
        EXPECT_EQ(ZVUUPickAlternateAnimation(mPhysics, *mUnit), 7);
        // The draw is still made though the answer is fixed at 7, so the flag does not shift the
        // random series for later users.
        EXPECT_EQ(Draws(seed), 1);
    }
}

} // namespace
