/*
 * Runs the periodic work of unit classes with hand-picked tick lengths: conversion, healing,
 * rotting, retaliation, and a land unit's attack and reload. The fixture swaps the real conversion
 * for a counter and supplies a minimal attack goal that carries only a target. Conversion reads
 * the global simulation clock, so its tests set the clock before each call, while healing and
 * rotting add up the tick lengths passed in.
 */
#include <gtest/gtest.h>

#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

class AttackGoal : public TestGoal {
public:
    explicit AttackGoal(ZVComplexUnit* target) : TestGoal(kzvGoalAttackUnit), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new AttackGoal(*this); }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

class Upkeep : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        // The clock is global and the conversion tests leave it at times such as 9000, so it is
        // put back before and after each test; Converter's start time of 0 relies on that.
        ZVGetSimulationClock() = ZVSimulationClock();
        mPriest = MakeClass(100, 5, 100, 0.0f);
        mPriest->mMinConversionTimeMs = 2000;
        mPriest->mMaxConversionTimeMs = 8000;
        mSoldier = MakeClass(101, 5, 100, 10.0f);
        ZVGetCombatServices().mConvertUnit = [](ZVUnit&, ZVComplexUnit&) { ++sConversions; };
        ZVGetCombatServices().mMakeAttackGoal = [](ZVComplexUnit&, ZVComplexUnit& t) -> ZVUnitGoal* {
            return new AttackGoal(&t);
        };
        sConversions = 0;
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    // A priest of player 0 converting a soldier of player 1 since tick 0.
    ZVComplexUnit* Converter(ZVComplexUnit*& target)
    {
        ZVComplexUnit* u = Make(mPriest, 1, 1, 0);
        target = Make(mSoldier, 2, 1, 1);
        u->AssignGoal(new AttackGoal(target), false, 0);
        u->mCombat.mConversionStart = 0;
        return u;
    }
    static inline int sConversions = 0;
    ZVUnitClass* mPriest = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

} // namespace

// The number of draws that lead from one state of a generator to another.
int DrawsBetween(URandom from, const URandom& to)
{
    // Advances its own copy of the first generator until it agrees with the second, so the
    // smallest match is returned: 0 for equal states, -1 when counts 0 to 999 all fail. Agreement
    // takes four equal draws, since a single one could be chance.
    for (int k = 0; k < 1000; ++k) {
        URandom a = from, b = to;
        bool same = true;
        for (int i = 0; i < 4 && same; ++i) same = a.Generate() == b.Generate();
        if (same) return k;
        from.Generate();
    }
    return -1;
}

TEST_F(Upkeep, ConversionRollsAtMostOncePerSecondAndDrawsNothingAtCertainty)
{
    ZVComplexUnit* target = nullptr;
    ZVComplexUnit* u = Converter(target);
    Stats(mPriest).mConversionRate = 0.01f; // 1 % per whole second past the minimum: the rolls fail
    const URandom start = mRandom;
    // The last call comes at 7800 ms, short of the 8000 ms where conversion is certain. From 2000
    // ms on there are 59 calls, 5900 ms of ticks: five full seconds, or a sixth roll if the first
    // falls due right at 2000 ms.
    for (uint32_t now = 0; now < 7900; now += 100) {
        ZVGetSimulationClock().mNowMs = now;
        mPriest->AttemptConversion(*u, 100);
    }
    EXPECT_EQ(sConversions, 0);
    // From 2000 ms on, one roll per full 1000 ms of ticks: 2.0 to 7.8 s.
    const int rolls = DrawsBetween(start, mRandom);
    EXPECT_GE(rolls, 5);
    EXPECT_LE(rolls, 6);

    // At the maximum time the chance is 1.0: it converts with no draw.
    const URandom before = mRandom;
    ZVGetSimulationClock().mNowMs = 8000;
    // 999 + 100 passes 1000, so a roll is due in this very call; zero draws then show that
    // certainty bypasses the generator.
    u->mCombat.mConversionAccumulator = 999;
    mPriest->AttemptConversion(*u, 100);
    EXPECT_EQ(sConversions, 1);
    EXPECT_EQ(DrawsBetween(before, mRandom), 0);
}

TEST_F(Upkeep, ConversionGivesUpOnItsOwnSide)
{
    ZVComplexUnit* target = nullptr;
    ZVComplexUnit* u = Converter(target);
    target->SetOwner(u->GetOwner());
    // This is past the maximum time of 8000, where converting an enemy would be certain, so only
    // the shared owner can hold it back.
    ZVGetSimulationClock().mNowMs = 9000;
    mPriest->AttemptConversion(*u, 100);
    EXPECT_EQ(sConversions, 0);
    EXPECT_EQ(u->GetCurrentGoal(), nullptr);
    EXPECT_EQ(u->GetStateCode(), 5000);
}

TEST_F(Upkeep, IdleUnitsHealOncePerSecond)
{
    Stats(mSoldier).mHealingPoints = 3;
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    u->SetState(5000);
    u->mHitPoints = 90;
    // The first call heals at once and two more heals follow within 2500 ms: 90 + 3 x 3 = 99. In
    // the second loop the next heal would give 102 and is cut to 100.
    for (int i = 0; i < 10; ++i) mSoldier->RegenerateHitPoints(*u, 250);
    EXPECT_EQ(u->mHitPoints, 99); // at 0, 1000 and 2000 ms
    for (int i = 0; i < 10; ++i) mSoldier->RegenerateHitPoints(*u, 250);
    EXPECT_EQ(u->mHitPoints, 100); // never beyond the maximum
    u->SetState(2001);
    u->mHitPoints = 50;
    mSoldier->RegenerateHitPoints(*u, 5000);
    EXPECT_EQ(u->mHitPoints, 50); // fighting: no healing
    EXPECT_EQ(u->mCombat.mLastHealAmount, 0);
}

TEST_F(Upkeep, RottingTakesOneUnitPerFullFourSecondsAndKeepsTheRest)
{
    ZVComplexUnit* carcass = Make(mSoldier, 1, 1, 0);
    carcass->SetState(6001);
    carcass->mResourceAmount = 10;
    // 9000 = 2 x 4000 + 1000, so 10 drops to 8 and 1000 ms are kept. That remainder turns the next
    // 7000 ms into 8000; alone they would take one unit.
    for (int i = 0; i < 9; ++i) mSoldier->UpdateReduced(*carcass, 1000); // 9000 ms
    EXPECT_EQ(carcass->mResourceAmount, 8);
    EXPECT_EQ(carcass->mCombat.mRotTime, 1000);
    mSoldier->UpdateReduced(*carcass, 7000); // 8000 ms at once: two units
    EXPECT_EQ(carcass->mResourceAmount, 6);
    EXPECT_EQ(carcass->mCombat.mRotTime, 0);
}

TEST_F(Upkeep, RetaliationAttacksTheContainerAndCallsForHelp)
{
    mSoldier->mBehaviour.mFlags[1] = 1; // the behaviour record applies to every unit
    ZVComplexUnit* victim = Make(mSoldier, 5, 5, 0);
    ZVComplexUnit* helper = Make(mSoldier, 7, 5, 0);
    ZVComplexUnit* busy = Make(mSoldier, 5, 7, 0);
    ZVComplexUnit* far = Make(mSoldier, 12, 5, 0);
    ZVComplexUnit* enemy = Make(mSoldier, 9, 9, 1);
    // Sent against the enemy itself, not its holder, so the check below can tell a kept goal from
    // one handed out by the call for help.
    busy->AssignGoal(new AttackGoal(enemy), false, 0);
    ZVUnitClass* tower = MakeClass(102, 30, 300, 5.0f);
    ZVComplexUnit* holder = Make(tower, 9, 8, 1);
    enemy->mHolder.Set(holder);
    victim->mAttacker.Set(enemy);
    mSoldier->RetaliateAgainstAttacker(*victim);
    EXPECT_EQ(victim->mAttacker.Get(), nullptr); // consumed
    ASSERT_NE(victim->GetCurrentGoal(), nullptr);
    EXPECT_EQ(victim->GetCurrentGoal()->GetWorkTarget(), holder);
    ASSERT_NE(helper->GetCurrentGoal(), nullptr);
    EXPECT_EQ(helper->GetCurrentGoal()->GetWorkTarget(), holder);
    EXPECT_EQ(busy->GetCurrentGoal()->GetWorkTarget(), enemy); // keeps its own fight
    EXPECT_EQ(far->GetCurrentGoal(), nullptr);                 // beyond 5 tiles
    enemy->mHolder.Set(nullptr);
}

TEST_F(Upkeep, ALandUnitsTickStepsItsAttackAndCoolsDown)
{
    RTSUnitDescriptor* d = new RTSUnitDescriptor();
    static RTSUnitDescriptor* sD = nullptr;
    sD = d;
    d->mAnimationTiming[0] = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 0, 300, 1, 1, 0, 1};
    RTSUnitDescriptor::EffectAttachment fire;
    fire.mAnimationFilter = 0;
    // Each pass over frames 0 to 9 meets this frame once, so thirty ticks land three hits and take
    // 100 down to 70. A pass lasts 1000 ms, longer than the 700 ms reload.
    fire.mFrame = 5;
    d->mEffectAttachments.push_back(fire);
    ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* { return sD; };
    static ZVComplexUnit* sTarget = nullptr;
    ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit&) { return sTarget; };
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    sTarget = Make(mSoldier, 2, 1, 1);
    u->mAnimation = u->mAnimationRecordKind = 0;
    u->mGraphicsFrame = 0;
    u->SetState(2001);
    Stats(mSoldier).mReloadTime = 700;
    ASSERT_STREQ(mSoldier->GetKindName(), "ZVUCLand");
    for (int tick = 0; tick < 30; ++tick) mSoldier->Update(*u, 100); // three passes of ten frames
    EXPECT_EQ(sTarget->mHitPoints, 70);                              // one hit of 10 a pass
    EXPECT_GE(u->mCombat.mReloadTimer, 0);
    EXPECT_LT(u->mCombat.mReloadTimer, 700);
    sTarget = nullptr;
    // Gives up the reference held since the descriptor was created; the static is cleared with it
    // so that the service lambda does not hand out a released object.
    d->Dereference();
    sD = nullptr;
}
