/*
 * Checks what a hit does to a unit: the hit points lost, the events and effects shown, the
 * modifiers applied, and how death, decay and saving follow from it. The tests set the combat
 * services and class values, deal damage through TakeDamage, then read the unit and the shared
 * combat log. Both classes made in SetUp start their units at 100 hit points, so a loss can be
 * read as a percentage. Services and class fields are shared by the units of a test and must be
 * set before the hit they should affect.
 */
#include <gtest/gtest.h>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class UnitDamage : public CombatFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because MakeClass belongs to it.
        CombatFixture::SetUp();
        mSoldier = MakeClass(100, 5, 100, 10.0f);
        mTower = MakeClass(200, 2, 100, 0.0f);
    }
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mTower = nullptr;
};

} // namespace

TEST_F(UnitDamage, TheDeathEventFollowsTheSizeOfTheKillingBlow)
{
    // Each unit has 1 hit point left, so the loss is the same each time and only the size of the
    // blow can choose the event. The pairs 1000 and 1001, and 70 and 71, sit on either side of a
    // limit.
    for (auto [damage, event] : {std::pair{1001, 134u}, {101, 120u}, {71, 119u}, {70, 118u}, {1000, 120u}}) {
        ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
        u->mHitPoints = 1;
        u->TakeDamage(nullptr, damage, 0, true, true);
        EXPECT_EQ(u->mHitPoints, 0);
        for (uint32_t other : {134u, 120u, 119u, 118u})
            EXPECT_EQ(gCombatLog.Shown(u, other), other == event) << damage;
    }
}

TEST_F(UnitDamage, DamageStagesAppearGoingDownAndGoGoingUp)
{
    struct Case {
        float distance;
        int32_t detail;
        std::vector<uint32_t> shown;
    } cases[] = {{0.0f, 0, {82}}, {12.0f, 0, {82, 83}}, {12.0f, 1, {82}}};
    for (const Case& c : cases) {
        ZVGetCombatServices().mEffectDistance = c.distance;
        ZVGetCombatServices().mDetailSwitch = c.detail;
        ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
        u->mHitPoints = 85;
        u->TakeDamage(nullptr, 30, 0, true, true);
        EXPECT_EQ(u->mHitPoints, 55);
        for (uint32_t e : {82u, 83u, 84u, 85u, 86u})
            EXPECT_EQ(u->HasEffect(e), std::find(c.shown.begin(), c.shown.end(), e) != c.shown.end())
                << c.distance << " " << c.detail << " " << e;
    }

    // Healing a building from 15 % to 65 % takes away 85, 84 and 83.
    ZVComplexUnit* b = Make(mTower, 3, 3, 0);
    b->mHitPoints = 15;
    // The effects are added without instance ids, since only the presence of their keys is
    // checked.
    for (uint32_t e : {82u, 83u, 84u, 85u, 86u}) b->AddEventEffect({}, e);
    b->SetHitPoints(65, true);
    EXPECT_EQ(b->mHitPoints, 65);
    // At 65 the unit is still damaged enough for 82, and 86 is not among the effects that healing
    // takes away.
    for (auto [e, kept] : {std::pair{82u, true}, {83u, false}, {84u, false}, {85u, false}, {86u, true}})
        EXPECT_EQ(b->HasEffect(e), kept) << e;
}

TEST_F(UnitDamage, NoDamageReachesInvulnerableOrDeadUnitsOrAnyUnitWhileAScenarioHoldsIt)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    // One unit serves for the whole test, so a blocked hit that still cost something would show in
    // the later totals as well.
    u->mCombat.mInvulnerable = 1;
    u->TakeDamage(nullptr, 50, 0, true, true);
    EXPECT_EQ(u->mHitPoints, 100);
    u->mCombat.mInvulnerable = 0;
    ZVGetCombatServices().mScenarioPlaying = true;
    ZVGetCombatServices().mScenarioDamageOn = false;
    u->TakeDamage(nullptr, 50, 0, true, true);
    EXPECT_EQ(u->mHitPoints, 100);
    // The scenario is still playing here. Only the damage switch has changed, and the hit lands in
    // full and shows event 9.
    ZVGetCombatServices().mScenarioDamageOn = true;
    u->TakeDamage(nullptr, 50, 0, true, true);
    EXPECT_EQ(u->mHitPoints, 50);
    EXPECT_TRUE(gCombatLog.Shown(u, 9));
}

TEST_F(UnitDamage, AnAttachedPartTakesTheHit)
{
    ZVComplexUnit* gate = Make(mTower, 2, 2, 0);
    ZVComplexUnit* part = Make(mTower, 3, 2, 0);
    gate->SetLinkedChild(part);
    gate->TakeDamage(nullptr, 30, 0, true, true);
    // The part takes all 30 points and the gate none; the damage is not shared between them.
    EXPECT_EQ(gate->mHitPoints, 100);
    EXPECT_EQ(part->mHitPoints, 70);
    gate->SetLinkedChild(nullptr);
}

TEST_F(UnitDamage, LifeStealHealsTheAttackerUpToItsMaximum)
{
    mSoldier->mLifeStealFactor = 0.5f;
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 0);
    ZVComplexUnit* t = Make(mSoldier, 2, 1, 1);
    a->mHitPoints = 90;
    // Half of the 10 points dealt is 5, which takes the attacker from 90 to 95.
    t->TakeDamage(a, 10, 1, true, true);
    EXPECT_EQ(a->mHitPoints, 95);
    // Half of 30 is 15 and would give 110, so the maximum of 100 cuts it off.
    t->TakeDamage(a, 30, 1, true, true);
    EXPECT_EQ(a->mHitPoints, 100);
}

TEST_F(UnitDamage, TargetAndAttackerModifiers)
{
    SetWorldConstants({{94, 0.5f}, {91, 2.0f}, {90, 0.25f}}, 40);
    mSoldier->mUnitSetBits.Set(40);
    // Static, so that the lambda can read it without a capture. The lambda ignores its argument
    // and gives the same answer for each player.
    static bool computer = false;
    ZVGetCombatServices().mIsComputerPlayer = [](const RTSPlayer*) { return computer; };
    // The blow is 21, an odd number, so the cases also show that fractions are dropped: 21 x 0.5 =
    // 10.5 costs 10, 21 x 0.25 = 5.25 costs 5, and 21 x 1.5 = 31.5 costs 31. A multiplier of 0
    // means that the class has none; taken as a factor, it would cancel the hit.
    struct Case {
        bool incomplete, computerAttacker, levels, scale;
        int32_t level;
        float multiplier;
        int32_t loss;
    } cases[] = {
        {false, false, false, true, 0, 0.0f, 21},
        {true, false, false, true, 0, 0.0f, 10},   // an unfinished unit of the set takes half
        {false, true, true, true, 1, 0.0f, 42},    // a computer at level 1 hits twice as hard
        {false, true, true, true, 0, 0.0f, 5},     // other levels: constant 90
        {false, true, false, true, 1, 0.0f, 21},   // no difficulty levels in the game
        {false, true, true, false, 1, 0.0f, 21},   // not scaled
        {false, false, false, true, 0, 1.5f, 31},  // the class's own damage multiplier
    };
    for (const Case& c : cases) {
        computer = c.computerAttacker;
        ZVGetCombatServices().mUsesDifficultyLevels = c.levels;
        ZVGetCombatServices().mDifficultyLevel = c.level;
        mSoldier->mDamageMultiplier = c.multiplier;
        ZVComplexUnit* a = Make(mSoldier, 1, 1, 1);
        ZVComplexUnit* t = Make(mSoldier, 2, 1, 0);
        t->mConstructionComplete = c.incomplete ? 0 : 1;
        t->TakeDamage(a, 21, 2, true, c.scale);
        EXPECT_EQ(100 - t->mHitPoints, c.loss) << c.incomplete << c.computerAttacker << c.level << c.multiplier;
    }
}

TEST_F(UnitDamage, AFelledTreeDecaysAndGoesAfter23000Milliseconds)
{
    ZVUnitClass* treeClass = MakeClass(300, 1, 10, 0.0f);
    treeClass->mIsWood = 1;
    ZVUnit* tree = ZVUnit::CreateSimpleUnit(treeClass, 30, 30, mPlayers[0].get());
    tree->mHitPoints = 10;
    tree->mResourceType = 3;
    tree->mResourceAmount = 50;
    tree->ConsumeResource(20);
    // Taking part of the wood leaves the tree standing. Only using up the last of the 50 units
    // fells it.
    EXPECT_EQ(tree->mHitPoints, 10);
    tree->ConsumeResource(30);
    EXPECT_EQ(tree->mHitPoints, 0);
    EXPECT_EQ(tree->mDecayState, 4);
    EXPECT_TRUE(gCombatLog.Shown(tree, 19));
    int32_t elapsed = 0;
    // AdvanceDecay returns false on the step that ends the decay, and that step is not added to
    // elapsed. 45 steps give 22500, and the last one makes 23000.
    while (tree->AdvanceDecay(500.0f)) {
        elapsed += 500;
        // Stops the loop if the decay never ends.
        ASSERT_LT(elapsed, 100000);
    }
    EXPECT_EQ(elapsed + 500, 23000);
    EXPECT_TRUE(tree->GetIsQueuedForRemoval());
    mPlayers[0]->RemoveQueuedUnits(); // the removal pass lets the tree go
}

TEST_F(UnitDamage, ASimpleUnitsDeathTellsItsOwnerAFullUnitsDoesNot)
{
    ZVUnit* simple = ZVUnit::CreateSimpleUnit(mSoldier, 30, 30, mPlayers[0].get());
    simple->SetID(77);
    simple->mHitPoints = 5;
    simple->Die(true, false, false, false, 0);
    ZVComplexUnit* full = Make(mSoldier, 1, 1, 0);
    full->Die(true, false, false, false, 0);
    // The whole list is compared, so a message from the full unit's death would fail here too.
    EXPECT_EQ(gCombatLog.mTold, std::vector<std::string>{"died 77"});
    simple->ReleaseReference();
}

TEST_F(UnitDamage, TheCombatStateIsSavedFromVersionTwoTwentyThreeAndChecked)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    u->mCombat.mReloadTimer = 7;
    u->mCombat.mAlertCounter = 2;
    u->mCombat.mLaunchNodeIndex = 1;
    u->mCombat.mInitialContactHeading = 1.5f;
    u->mCombat.mInvulnerable = 1;
    u->mCombat.mConversionAccumulator = 300;
    std::vector<uint8_t> older, newer;
    ASSERT_EQ(u->SaveRecord(2, 22, older), 0);
    ASSERT_EQ(u->SaveRecord(2, 23, newer), 0);
    EXPECT_GT(newer.size(), older.size());

    ZVComplexUnit* back = ZVComplexUnit::CreateBlank();
    size_t used = 0;
    ASSERT_EQ(back->LoadRecord(2, 23, newer.data(), newer.size(), &used), 0);
    // The load must use up the whole record, because in a file the next record starts right after
    // it.
    EXPECT_EQ(used, newer.size());
    EXPECT_EQ(back->mCombat.mReloadTimer, 7);
    EXPECT_EQ(back->mCombat.mAlertCounter, 2);
    EXPECT_EQ(back->mCombat.mLaunchNodeIndex, 1);
    // An exact comparison is right, as 1.5 has an exact float form and the value is only stored
    // and read back.
    EXPECT_EQ(back->mCombat.mInitialContactHeading, 1.5f);
    EXPECT_EQ(back->mCombat.mInvulnerable, 1);
    EXPECT_EQ(back->mCombat.mConversionAccumulator, 300);
    back->ReleaseReference();

    // An older record has no combat block: the defaults stay.
    ZVComplexUnit* old = ZVComplexUnit::CreateBlank();
    ASSERT_EQ(old->LoadRecord(2, 22, older.data(), older.size()), 0);
    EXPECT_EQ(old->mCombat.mInitialContactHeading, -10000.0f);
    old->ReleaseReference();

    // The block is checked like the rest: cut short, or a flag byte that is
    // neither 0 nor 1, fails the load.
    for (size_t cut : {newer.size() - 1, older.size() + 3}) {
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        EXPECT_NE(blank->LoadRecord(2, 23, newer.data(), cut), 0) << cut;
        blank->ReleaseReference();
    }
    std::vector<uint8_t> bad = newer;
    // The record ends with one of the flag bytes, so the last byte is the one to spoil.
    bad.back() = 2;
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    EXPECT_NE(blank->LoadRecord(2, 23, bad.data(), bad.size()), 0);
    blank->ReleaseReference();

    // The checksum sees the combat state.
    const uint32_t sum = u->GetChecksum(2);
    // Nothing else changes between the two checksums, so the difference can come only from the
    // timer.
    u->mCombat.mReloadTimer = 8;
    EXPECT_NE(u->GetChecksum(2), sum);
}

namespace {

TEST_F(UnitDamage, AUnitWithoutItsOwnersClassValuesKeepsItsShareOfHitPointsThroughASave)
{
    // With no upgrade found, GetStats gives null, and the maximum must come from the class: 30 of
    // 100 is saved as 0.3.
    ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t) -> ZVUnitClassUpgrade* { return nullptr; };
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0);
    ASSERT_EQ(u->GetStats(), nullptr);
    u->mHitPoints = 30;
    FSMemoryFile file;
    ASSERT_EQ(u->Save(2, 25, file), 0);
    ASSERT_EQ(file.SetPosition(0, 0, false), 0);
    ZVComplexUnit* back = ZVComplexUnit::CreateBlank();
    ASSERT_EQ(back->Load(2, 25, file), 0);
    // After a load the share waits beside the pending mark instead of becoming hit points at once.
    EXPECT_TRUE(back->mHitPointsPending);
    EXPECT_FLOAT_EQ(back->mSavedHitPointFraction, 0.3f);
    back->ReleaseReference();
}

} // namespace
