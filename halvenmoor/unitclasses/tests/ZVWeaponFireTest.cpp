/*
 * Checks what a weapon hit takes from its target and what a shot changes on the shooter. The
 * damage tests set class stats and tables first, then measure a hit through HitLoss or ApplyHit,
 * mostly against a class with 1000 hit points so that losses stay readable. The shot tests enter
 * one level higher, through ResolveAttack, where reload, ammunition, launch nodes and the choice
 * of target come in through replaced weapon services.
 */
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class WeaponFire : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mSoldier = MakeClass(100, 5, 100, 10.0f);
        mTarget = MakeClass(101, 5, 1000, 0.0f);
    }
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mTarget = nullptr;
};

} // namespace

// Armour is subtracted before elevation is applied, and a hit that gets through costs at least 1.
// That minimum does not rescue a zero: a family factor, to-hit value or attack of 0 gives no loss
// at all. A shooter below its target gets 0.8, the inverse of 1.25, and elevation moves the result
// by at least 1 either way: 2 x 0.8 = 1.6 ends at 1, not 2.
TEST_F(WeaponFire, HitDamageFromFactorAttackArmourAndElevation)
{
    struct Case {
        int32_t family, toHit;
        float attack, armour, shooterHeight;
        int32_t loss;
    } cases[] = {
        {100, 100, 10.0f, 0.0f, 0.0f, 10},
        {50, 100, 10.0f, 0.0f, 0.0f, 5},     // half the family factor: not immunity
        {100, 100, 10.0f, 9.7f, 0.0f, 1},    // 0.3 left rounds to 0, raised to 1
        {100, 100, 10.0f, 25.0f, 0.0f, 1},   // armour above the attack still hurts 1
        {100, 100, 13.0f, 10.0f, 1.0f, 4},   // elevation 1.25 on 3: the +1 floor
        {100, 100, 30.0f, 10.0f, 1.0f, 25},  // 1.25 x 20
        {100, 100, 30.0f, 10.0f, -1.0f, 16}, // 0.8 x 20
        {100, 100, 3.0f, 1.0f, -1.0f, 1},    // 0.8 on 2: the -1 ceiling, then the minimum
        {0, 100, 10.0f, 0.0f, 0.0f, 0},      // immune to the ammunition
        {100, 0, 10.0f, 0.0f, 0.0f, 0},
        {100, 100, 0.0f, 0.0f, 0.0f, 0},     // no attack, no damage
    };
    mTarget->mClassFlags.Set(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.toHit << " " << c.attack << " " << c.armour);
        SetTables(c.family, c.toHit);
        Stats(mSoldier).mAttack = c.attack;
        Stats(mTarget).mArmour[0] = c.armour;
        ZVComplexUnit* a = Make(mSoldier, 5, 5, 0, c.shooterHeight);
        ZVComplexUnit* t = Make(mTarget, 6, 5, 1);
        EXPECT_EQ(HitLoss(*a, t), c.loss);
    }
}

TEST_F(WeaponFire, ElevationOfOnePointTwoTurnsThreeIntoFourAndTwentyIntoTwentyFour)
{
    // World constant 55 supplies the elevation factor: 3 x 1.2 = 3.6 becomes 4, and 20 x 1.2 is
    // 24. The shooter stands 2.0 up, yet the factor applies just once.
    SetWorldConstants({{55, 1.2f}});
    mTarget->mClassFlags.Set(12);
    for (auto [attack, loss] : {std::pair{3.0f, 4}, std::pair{20.0f, 24}}) {
        Stats(mSoldier).mAttack = attack;
        EXPECT_EQ(HitLoss(*Make(mSoldier, 5, 5, 0, 2.0f), Make(mTarget, 6, 5, 1)), loss);
    }
}

TEST_F(WeaponFire, FriendlyHitsByAlertedSoldiersHerdAnimalsAndOthers)
{
    // With 33, a tenth is 3.3, which tells rounding up (4) from rounding to nearest (3).
    Stats(mSoldier).mAttack = 33.0f;
    ZVComplexUnit* plain = Make(mSoldier, 5, 5, 0);
    ZVComplexUnit* alerted = Make(mSoldier, 5, 6, 0);
    alerted->mCombat.mAlertCounter = 1;
    ZVComplexUnit* herd = Make(mSoldier, 5, 7, 0);
    herd->mCombat.mInHerd = 1;
    ZVComplexUnit* friendTarget = Make(mTarget, 6, 5, 0);
    EXPECT_EQ(HitLoss(*plain, friendTarget), 0);
    EXPECT_EQ(HitLoss(*alerted, friendTarget), 33);
    EXPECT_EQ(HitLoss(*herd, friendTarget), 4); // 3.3 rounded up
    EXPECT_EQ(HitLoss(*herd, Make(mTarget, 6, 6, 1)), 33);
    // A member of a herd (its herd link set) is an animal of a herd too: a
    // wolf of the nature player bites the nature player's deer.
    struct Herd final : ZVUnitHerdLink {
        void AnimalRetaliation(ZVComplexUnit&) override {}
        void AnimalParentalVengeance(ZVComplexUnit&, bool) override {}
    } pack;
    ZVComplexUnit* member = Make(mSoldier, 5, 8, 0);
    // The herd object lives on this test's stack, so the link must be cleared before the body ends
    // or the unit would keep a dangling pointer.
    member->mHerd = &pack;
    EXPECT_EQ(HitLoss(*member, Make(mTarget, 6, 7, 0)), 4);
    member->mHerd = nullptr;
}

TEST_F(WeaponFire, SplashReachesUnitsInRadiusButNotImmuneOnesAndAttackZeroStillHurts)
{
    Stats(mSoldier).mAreaEffect = 2.0f;
    Stats(mSoldier).mAttack = 0.0f;
    ZVUnitClass* immune = MakeClass(102, 5, 1000, 0.0f);
    immune->mUnitType = 3;
    std::vector<ZVTableRecord> family(81, ZVTableRecord(ZVFindTableInfo(9)->mLayout));
    // Column c sits at byte 108 + 4 x c, so the last one, 75, is at 408. Row 3 belongs to the
    // immune class's unit type and is zero in every column, which makes the immunity hold for any
    // ammunition.
    for (size_t r = 0; r < family.size(); ++r)
        for (uint32_t c = 0; c < 76; ++c) family[r].SetInt(108 + 4 * c, r == 3 ? 0 : 100);
    ZVGetTable(9)->Assign(family);

    // Distances from the shooter decide who is reached: near is exactly 2 tiles away, on the edge
    // of the radius, and far is 3.
    ZVComplexUnit* a = Make(mSoldier, 10, 10, 0);
    ZVComplexUnit* primary = Make(mTarget, 11, 10, 1);
    ZVComplexUnit* near = Make(mTarget, 10, 12, 1);
    ZVComplexUnit* far = Make(mTarget, 10, 13, 1);
    ZVComplexUnit* friendUnit = Make(mTarget, 9, 10, 0);
    ZVComplexUnit* shielded = Make(immune, 11, 11, 1);
    a->GetClass()->ApplyHit(*a, primary);
    // The target stands 1 tile away, inside the radius, so the splash must skip it; otherwise the
    // minimum of 1 would leave 999.
    EXPECT_EQ(primary->mHitPoints, 1000); // attack 0 deals nothing to the target itself
    EXPECT_EQ(near->mHitPoints, 999);     // but the splash hurts 1
    EXPECT_EQ(far->mHitPoints, 1000);
    EXPECT_EQ(friendUnit->mHitPoints, 1000); // no friendly fire without a factor
    EXPECT_EQ(shielded->mHitPoints, 1000);

    mSoldier->mFriendlyFireFactor = 0.5f;
    Stats(mSoldier).mAttack = 40.0f;
    // Without a target the splash has nobody to skip, so the former target now loses the full 40,
    // and the friend 40 x 0.5 = 20.
    a->GetClass()->ApplyHit(*a, nullptr); // only the splash
    EXPECT_EQ(primary->mHitPoints, 960);
    EXPECT_EQ(friendUnit->mHitPoints, 980);
    EXPECT_EQ(shielded->mHitPoints, 1000);
}

TEST_F(WeaponFire, AbilityBonusesAndSharedSquadDamage)
{
    // Either bonus makes 11 x 1.5 = 16.5, but A rounds it to 17 while B cuts it to 16. With both,
    // 17 x 1.5 = 25.5 is cut to 25.
    SetAbility(*mSoldier, 1, 1.5f);
    Stats(mSoldier).mAttack = 11.0f;
    struct Case {
        uint8_t bonusA, bonusB;
        uint32_t members;
        int32_t loss;
    } cases[] = {{0, 0, 0, 11}, {1, 0, 0, 17}, {0, 1, 0, 16}, {0, 0, 3, 5}, {1, 1, 0, 25}};
    for (const Case& c : cases) {
        ZVComplexUnit* a = Make(mSoldier, 5, 5, 0);
        a->mCombat.mDamageBonusA = c.bonusA;
        a->mCombat.mDamageBonusB = c.bonusB;
        a->mCombat.mMemberCount = c.members;
        EXPECT_EQ(HitLoss(*a, Make(mTarget, 6, 5, 1)), c.loss);
    }
}

TEST_F(WeaponFire, KillsAreCreditedToTheShooterOrTheUnitItFiresFor)
{
    Stats(mSoldier).mAttack = 2000.0f;
    ZVComplexUnit* a = Make(mSoldier, 5, 5, 0);
    ZVComplexUnit* victim = Make(mTarget, 6, 5, 1);
    // The kill goes to the shooter's total; it counts toward promotion only
    // for stats that gain from it and may be promoted.
    Stats(mSoldier).mPromotionHitPointFactor = 1.25f;
    Stats(mSoldier).mPromotable = 1;
    a->GetClass()->ApplyHit(*a, victim);
    EXPECT_EQ(victim->mHitPoints, 0);
    EXPECT_EQ(a->mTotalKills, 1);
    EXPECT_EQ(a->mKillCount, 1);
    a->GetClass()->ApplyHit(*a, Make(mTarget, 6, 6, 0)); // an own unit (not alerted: no damage)
    EXPECT_EQ(a->mTotalKills, 1);
    EXPECT_EQ(a->mKillCount, 1);
    Stats(mSoldier).mPromotionHitPointFactor = 1.0f;
    a->GetClass()->ApplyHit(*a, Make(mTarget, 6, 4, 1));
    EXPECT_EQ(a->mTotalKills, 2);
    EXPECT_EQ(a->mKillCount, 1) << "no gain from promotion: not counted toward it";
    Stats(mSoldier).mPromotable = 0;
}

TEST_F(WeaponFire, SuicideWeaponOnAnInvulnerableBearerReturns)
{
    mSoldier->mClassFlags.Set(36);
    ZVComplexUnit* a = Make(mSoldier, 5, 5, 0);
    a->mHitPoints = 2000000000; // ten times this would overflow
    ZVComplexUnit* t = Make(mTarget, 6, 5, 1);
    // The bearer outlives its own weapon here while the target still takes 10; the second hit,
    // with the protection gone, costs the bearer everything.
    a->mCombat.mInvulnerable = 1;
    a->GetClass()->ApplyHit(*a, t);
    EXPECT_EQ(a->mHitPoints, 2000000000);
    EXPECT_EQ(t->mHitPoints, 990);
    a->mCombat.mInvulnerable = 0;
    a->GetClass()->ApplyHit(*a, t);
    EXPECT_EQ(a->mHitPoints, 0);
}

TEST_F(WeaponFire, ShotsReloadSpendAmmunitionAndCycleLaunchNodes)
{
    ZVGetWeaponServices().mGetLaunchNodeCount = [](const ZVComplexUnit&) -> uint32_t { return 3; };
    ZVUnitClass* projectile = MakeClass(103, 11, 1, 0.0f);
    ZVUnitClass* plane = MakeClass(104, 3, 100, 5.0f);
    plane->mProjectileClass = projectile;
    projectile->Reference(); // a link holds a reference
    plane->mUsesAmmunition = 1;
    plane->mSpecialFire = 1;
    Stats(plane).mReloadTime = 7;
    static int fired = 0;
    // The initializer runs only once per process, so a repeated run needs this reset. Node shots
    // add 1 and others 100, so the 2 expected below means two node shots and nothing else.
    fired = 0;
    ZVGetWeaponServices().mFireProjectile = [](ZVComplexUnit&, ZVUnitClass&, ZVComplexUnit*, const GE3DPoint&,
                                               int32_t, bool fromNode) { fired += fromNode ? 1 : 100; };
    ZVComplexUnit* u = Make(plane, 5, 5, 0);
    u->mAmmunition = 2;
    u->mFlightTime = 9000;
    u->mCombat.mFirePenalty = 1;
    plane->ResolveAttack(*u, 0);
    EXPECT_EQ(u->mCombat.mReloadTimer, 11); // 7 x 1.5, rounded
    EXPECT_EQ(u->mAmmunition, 1);
    EXPECT_EQ(u->mFlightTime, 9000);
    EXPECT_EQ(u->mCombat.mLaunchNodeIndex, 1);
    EXPECT_TRUE(gCombatLog.Shown(u, 1));
    plane->ResolveAttack(*u, 0);
    EXPECT_EQ(u->mAmmunition, 0);
    EXPECT_EQ(u->mFlightTime, 0); // an airplane out of ammunition ends its flight
    EXPECT_TRUE(gCombatLog.Shown(u, 98));
    EXPECT_EQ(u->mCombat.mReloadTimer, 11); // not reloaded while still running
    EXPECT_EQ(fired, 2);

    // Entries from the earlier shots would make the last check fail, since Shown(u, 1) must now be
    // false: the argument 79 shows 97 in its place.
    gCombatLog = CombatLog();
    u->mCombat.mLaunchNodeIndex = 0;
    plane->ResolveAttack(*u, 79);
    EXPECT_TRUE(gCombatLog.Shown(u, 97));
    EXPECT_FALSE(gCombatLog.Shown(u, 1));
}

TEST_F(WeaponFire, DirectShotsHitTheGoalTargetAndBoobyTrapsGoOff)
{
    static ZVComplexUnit* target = nullptr;
    target = Make(mTarget, 6, 5, 1);
    ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit&) { return target; };
    ZVComplexUnit* u = Make(mSoldier, 5, 5, 0);
    u->mCombat.mAlternateWeapon = 1;
    mSoldier->mClassFlags.Set(30);
    // This class is given no projectile class, so the hit lands within the call. The target comes
    // from the service, and comparing the whole deferred list fixes both its order and that
    // nothing else was queued.
    mSoldier->ResolveAttack(*u, 0);
    EXPECT_EQ(target->mHitPoints, 990);
    EXPECT_TRUE(gCombatLog.Shown(u, 132));
    EXPECT_TRUE(gCombatLog.Shown(target, 132));
    EXPECT_EQ(u->mCombat.mAlternateWeapon, 0);
    EXPECT_EQ(gCombatLog.mDeferred, (std::vector<int32_t>{5000, 3000}));
}
