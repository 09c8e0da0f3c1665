// The banzai in a headless game on the sample data: its caster's weapon
// countdowns and pace rise, then fall below their old values for the
// exhausted end of its time, and come back exactly to them when it ends in
// either phase; a second cast restarts the running one by that one's own
// values; a caster that dies ends it.

#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCCBanzai.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"

namespace {

constexpr uint32_t kBanzai = 35, kFierceBanzai = 101;
constexpr int32_t kSpearman = 20;

class HeadlessBanzai : public HeadlessCalamityGame {
protected:
    ZVComplexUnit* Caster()
    {
        ZVComplexUnit* u = Place(mPlayer, kSpearman, 70, 70);
        EXPECT_NE(u, nullptr);
        return u;
    }
    static const ZVCCBanzai& Kind(uint32_t id)
    {
        ZVCCBanzai* kind = nullptr;
        EXPECT_TRUE(Manager().FindCalamityClass(id, kind)) << id;
        return *kind;
    }
    static void ExpectUntouched(const ZVComplexUnit& u, const char* what)
    {
        EXPECT_EQ(u.mCountdownTimeFactor, 1.0f) << what;
        EXPECT_EQ(u.mSpeedFactorC, 1.0f) << what;
        EXPECT_FALSE(u.mFlags.Test(ZVCCBanzai::kBanzaiFlag)) << what;
        EXPECT_TRUE(u.mSpellIcons.empty()) << what;
    }
};

} // namespace

// Twenty seconds with a quarter exhausted: the bonuses until the first
// update at or after 15 s, the penalties from then, nothing at the end;
// without an exhausted share it ends in its first phase, as clean.
TEST_F(HeadlessBanzai, ItsPhasesComeAtTheirTimesAndGoWithoutATrace)
{
    BeginGame();
    struct Case {
        const char* what;
        float exhausted;
    };
    for (const Case c : {Case{"ends exhausted", 0.25f}, Case{"ends in its first phase", 0.0f}}) {
        ZVCCBanzai* found = nullptr;
        ASSERT_TRUE(Manager().FindCalamityClass(kBanzai, found));
        ZVCCBanzai& kind = *found;
        kind.mExhaustionFraction = c.exhausted;
        ZVComplexUnit* caster = Caster();
        ASSERT_TRUE(Manager().CastGlobalCalamity(kBanzai, caster->GetID(), 1)) << c.what;
        const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
        EXPECT_EQ(caster->mCountdownTimeFactor, 1.0f + kind.mFirstRateBonus) << c.what;
        EXPECT_EQ(caster->mSpeedFactorC, 1.0f + kind.mFirstSpeedBonus) << c.what;
        EXPECT_TRUE(caster->mFlags.Test(ZVCCBanzai::kBanzaiFlag));
        const float step = mPhysics->GetStepMilliseconds();
        RunUntil([&] { return running->mElapsedTime + step >= 15000.0f; }, 400);
        EXPECT_TRUE(ZVCCBanzai::InFirstPhase(*running)) << c.what;
        RunUntil([] { return false; }, 1);
        if (c.exhausted > 0.0f) {
            EXPECT_FALSE(ZVCCBanzai::InFirstPhase(*running)) << c.what;
            EXPECT_EQ(caster->mCountdownTimeFactor, 1.0f - kind.mSecondRatePenalty) << c.what;
            EXPECT_EQ(caster->mSpeedFactorC, 1.0f - kind.mSecondSpeedPenalty) << c.what;
        } else {
            EXPECT_TRUE(ZVCCBanzai::InFirstPhase(*running)) << c.what;
        }
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 200);
        ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u) << c.what;
        ExpectUntouched(*caster, c.what);
    }
}

// A fierce banzai cast on a unit under a banzai is refused and sends the
// running one back to its start; ending, the unit's factors are exactly
// its old ones, whatever the two rows' values.
TEST_F(HeadlessBanzai, ASecondCastRestartsTheFirstByItsOwnValues)
{
    BeginGame();
    ZVComplexUnit* caster = Caster();
    ASSERT_TRUE(Manager().CastGlobalCalamity(kBanzai, caster->GetID(), 1));
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    RunUntil([&] { return !ZVCCBanzai::InFirstPhase(*running); }, 400);
    ASSERT_FALSE(ZVCCBanzai::InFirstPhase(*running));
    EXPECT_FALSE(Manager().CastGlobalCalamity(kFierceBanzai, caster->GetID(), 1));
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    EXPECT_TRUE(ZVCCBanzai::InFirstPhase(*running));
    EXPECT_EQ(running->mElapsedTime, 0.0f);
    EXPECT_EQ(caster->mCountdownTimeFactor, 1.0f + Kind(kBanzai).mFirstRateBonus);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 400);
    ExpectUntouched(*caster, "after the restarted banzai");
}

TEST_F(HeadlessBanzai, ACasterThatDiesEndsIt)
{
    BeginGame();
    ZVComplexUnit* caster = Caster();
    ASSERT_TRUE(Manager().CastGlobalCalamity(kBanzai, caster->GetID(), 1));
    RunUntil([] { return false; }, 2);
    caster->SetHitPoints(0, false);
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}
