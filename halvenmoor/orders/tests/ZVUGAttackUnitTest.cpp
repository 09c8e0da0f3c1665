#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

int32_t gReload = 0;
int32_t Reload(const ZVComplexUnit&) { return gReload; }

class AttackGoals : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        ZVResetCombatCounts();
        ZVSetReloadCounterReader(&Reload);
        gReload = 0;
        mSoldier = MakeClass(10, 5);
        mSoldier->mRange = 1.0f;
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mSoldier);
        sStats = mStats.get();
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t) { return sStats; };
    }
    void TearDown() override
    {
        ZVSetReloadCounterReader(nullptr);
        ZVGetUnitServices() = ZVUnitServices();
        ZVResetCombatCounts();
        GroupFixture::TearDown();
    }
    const ZVCombatCounts& Counts(uint32_t player) { return ZVGetCombatCounts(mPlayers[player].get()); }

    ZVUnitClass* mSoldier = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    static inline ZVUnitClassUpgrade* sStats = nullptr;
};

} // namespace

TEST_F(AttackGoals, CombatStateFollowsTheLiveGoalsThroughClonesConversionAndDeath)
{
    ZVComplexUnit* a1 = Make(mSoldier, 1, 1, 1);
    ZVComplexUnit* a2 = Make(mSoldier, 2, 1, 1);
    ZVComplexUnit* target = Make(mSoldier, 5, 5, 2);
    auto first = std::make_unique<ZVUGAttackUnit>(a1, target, true);
    EXPECT_EQ(Counts(1).mCombatState, 2u);
    auto second = std::make_unique<ZVUGAttackUnit>(a2, target, true);
    std::unique_ptr<ZVUnitGoal> clone(second->Clone());
    EXPECT_EQ(Counts(1).mAttackGoals, 3u);
    EXPECT_EQ(target->mAttackerCount, 3u);

    // The group hands the goal to another unit and the attacker is
    // converted to player 2: each goal still undoes its own count.
    clone->SetUnit(nullptr);
    second->ReplaceUnit(a2, a1, false);
    a2->SetOwner(mPlayers[2].get());
    first.reset();
    EXPECT_EQ(Counts(1).mCombatState, 2u);
    clone.reset();
    // The target dies: its goal still holds it until the goal goes.
    target->mHitPoints = 0;
    EXPECT_TRUE(second->GetConditionTest(kzvConditionEnemyUnitDestroyed)(a1, second.get()));
    second.reset();
    EXPECT_EQ(Counts(1).mAttackGoals, 0u);
    EXPECT_EQ(Counts(1).mCombatState, 1u);
    EXPECT_EQ(Counts(2).mAttackGoals, 0u);
    EXPECT_EQ(target->mAttackerCount, 0u);

    // A goal with no attacker or no target counts nothing.
    { ZVUGAttackUnit lone(nullptr, target, true); }
    { ZVUGAttackUnit blind(a1, nullptr, true); }
    EXPECT_EQ(Counts(1).mAttackGoals, 0u);
    EXPECT_EQ(Counts(1).mCombatState, 1u);
}

TEST_F(AttackGoals, ConditionsOnTheTargetsTileAndReload)
{
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 1);
    ZVComplexUnit* t = Make(mSoldier, 5, 5, 2);
    ZVUGAttackUnit goal(a, t, true);
    ZVUGAttackGround ground(GE3DPoint(1, 2, 0), true);
    const auto moved = goal.GetConditionTest(kzvConditionEnemyUnitMoved);
    const auto stayed = goal.GetConditionTest(kzvConditionEnemyUnitHasNotMovedOneTile);
    for (int step = 0; step < 3; ++step) {
        if (step == 1) t->SetTilePosition(6, 5);
        if (step == 2) goal.SetTarget(t);
        EXPECT_NE(moved(a, &goal), stayed(a, &goal)) << step;
        EXPECT_EQ(moved(a, &goal), step == 1) << step;
    }
    // Attack ground waits for the counter to fall to 0, attack unit for it
    // to reach the reload time.
    mStats->mReloadTime = 3;
    struct Case {
        int32_t counter;
        bool ground, unit;
    } cases[] = {{-1, true, false}, {0, true, false}, {2, false, false}, {3, false, true}};
    for (const Case& c : cases) {
        gReload = c.counter;
        EXPECT_EQ(ground.GetConditionTest(kzvConditionReadyToFireAgain)(a, &ground), c.ground) << c.counter;
        EXPECT_EQ(goal.GetConditionTest(kzvConditionReadyToFireAgain)(a, &goal), c.unit) << c.counter;
    }
    EXPECT_TRUE(ground.GetConditionTest(kzvConditionLocationInWeaponRange)(a, &ground));
    EXPECT_FALSE(goal.GetConditionTest(kzvConditionAttackerIsRangedUnit)(a, &goal));
    EXPECT_TRUE(goal.GetConditionTest(kzvConditionAttackerIsMeleeUnit)(a, &goal));
}

TEST_F(AttackGoals, SavedBodiesRoundTripAndAMissingTargetResolvesToThree)
{
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 1);
    ZVComplexUnit* t = Make(mSoldier, 5, 5, 2);
    ZVUGAttackUnit goal(a, t, true);
    goal.mIsMarkedTarget = 1;
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.Save(0, 0, out), 0);
    EXPECT_EQ(bytes.size(), 18u + 4 + 4 + 8 + 1 + 12);

    ZVUGAttackUnit back;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back.Load(0, 0, in), 0);
    ASSERT_EQ(back.ResolveUnitReferences(0, 0), 0);
    EXPECT_EQ(back.GetTarget(), t);
    EXPECT_EQ(back.GetAttacker(), a);
    EXPECT_EQ(back.mIsMarkedTarget, 1u);
    EXPECT_EQ(back.GetChecksum(), goal.GetChecksum());
    EXPECT_EQ(Counts(1).mAttackGoals, 2u);

    // From 2.30 the goal's destination goes with it: a loaded goal keeps
    // the one it had, not the tile its target has moved to since.
    goal.SetCurrentDestination(GE3DPoint(3.0f, 4.0f, 0.0f));
    bytes.clear();
    ZVArchive current = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.Save(2, 30, current), 0);
    EXPECT_EQ(bytes.size(), 18u + 4 + 4 + 8 + 1 + 12 + 12);
    ZVUGAttackUnit kept;
    ZVArchive in3 = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(kept.Load(2, 30, in3), 0);
    ASSERT_EQ(kept.ResolveUnitReferences(2, 30), 0);
    EXPECT_EQ(kept.GetCurrentDestination().GetX(), 3.0f);
    EXPECT_EQ(kept.GetCurrentDestination().GetY(), 4.0f);
    EXPECT_EQ(kept.GetChecksum(), goal.GetChecksum());

    // A target that has fallen but is still in the world is kept (the
    // loaded goal sees it destroyed as the unbroken one does); one gone
    // from the world is not found and the goal resolves to nothing.
    t->mHitPoints = 0;
    bytes.clear();
    ZVArchive again = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.Save(0, 0, again), 0);
    ZVUGAttackUnit fallen;
    ZVArchive in2 = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(fallen.Load(0, 0, in2), 0);
    EXPECT_EQ(fallen.ResolveUnitReferences(0, 0), 0);
    EXPECT_EQ(fallen.GetTarget(), t);
    sById().erase(t->GetID());
    ZVUGAttackUnit orphan;
    ZVArchive in4 = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(orphan.Load(0, 0, in4), 0);
    EXPECT_EQ(orphan.ResolveUnitReferences(0, 0), 3);
    EXPECT_EQ(orphan.GetAttacker(), nullptr);
}

// The place an attack order walks its unit to: the approach point of a
// standing target (where the unit stands when it already reaches it; the
// ring search beyond is the approach tests'), and where a moving target is
// met (with no course ahead of it, where it stands).
TEST_F(AttackGoals, TheDestinationIsTheApproachPointOrWhereAMovingTargetIsMet)
{
    ZVUnitClass* archer = MakeClass(11, 5);
    archer->mRange = 4.0f;
    mStats->mRangeFactor = 1.0f;
    mStats->mRangeBonus = 0.0f;
    struct Case {
        const char* name;
        int32_t targetX;
        float targetSpeed;
        enum { kOwn, kTarget } expect;
    };
    const Case cases[] = {
        {"in reach: where it stands", 4, 0.0f, Case::kOwn},
        {"a moving target with no course: where it stands", 12, 1.5f, Case::kTarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* a = Make(archer, 2, 2, 1);
        ZVComplexUnit* t = Make(mSoldier, c.targetX, 2, 2);
        t->mVelocity = c.targetSpeed;
        ZVUGAttackUnit goal(a, t, true);
        GE3DPoint point(-1.0f, -1.0f, 0.0f);
        goal.GetDestination(a, point);
        const float toTarget = std::hypot(point.GetX() - t->mPosition.GetX(), point.GetY() - t->mPosition.GetY());
        switch (c.expect) {
        case Case::kOwn:
            EXPECT_EQ(point.GetX(), a->mPosition.GetX());
            EXPECT_EQ(point.GetY(), a->mPosition.GetY());
            break;
        case Case::kTarget: EXPECT_FLOAT_EQ(toTarget, 0.0f); break;
        }
        // The order remembers where it sent the unit and the target's tile.
        EXPECT_EQ(goal.GetCurrentDestination().GetX(), point.GetX());
        t->mVelocity = 0.0f;
    }
}

// The attack order's facing and target-kind conditions. The attacker stands
// at (1, 1) facing north (+y).
TEST_F(AttackGoals, FacingMovingAndTargetKindConditionsTable)
{
    ZVUnitClass* building = MakeClass(12, 2);
    building->mCategory = 3;
    struct Case {
        const char* name;
        float x, y;          // the target's place
        bool building;       // a category 3 class (else a soldier)
        float speed, maxVelocity;
        bool facing, inArch, moving, isBuilding, notDefensive;
    };
    const Case cases[] = {
        {"ahead, standing", 1, 6, false, 0.0f, 2.0f, true, true, false, false, false},
        {"ahead, walking: inside the arch it is not 'moving'", 1, 6, false, 1.0f, 2.0f, true, true, false, false, false},
        {"to the side, walking", 6, 1, false, 1.0f, 2.0f, false, false, true, false, false},
        {"to the side, standing", 6, 1, false, 0.0f, 2.0f, false, false, false, false, false},
        {"a building ahead", 1, 6, true, 0.0f, 2.0f, true, true, false, true, false},
        {"a soldier that cannot move", 1, 6, false, 0.0f, 0.0f, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStats->mMaxVelocity = c.maxVelocity;
        ZVComplexUnit* a = Make(mSoldier, 1, 1, 1);
        ZVComplexUnit* t = Make(c.building ? building : mSoldier, c.x, c.y, 2);
        t->mVelocity = c.speed;
        ZVUGAttackUnit goal(a, t, true);
        auto test = [&](uint32_t code) {
            const ZVUnitGoal::ConditionTest f = goal.GetConditionTest(code);
            EXPECT_NE(f, nullptr) << code;
            return f != nullptr && f(a, &goal);
        };
        EXPECT_EQ(test(kzvConditionFacingEnemyUnit), c.facing);
        EXPECT_EQ(test(kzvConditionEnemyUnitInsideFiringArch), c.inArch);
        EXPECT_EQ(test(kzvConditionEnemyUnitMoving), c.moving);
        EXPECT_EQ(test(kzvConditionEnemyIsBuilding), c.isBuilding);
        EXPECT_EQ(test(kzvConditionTargetIsNotDefensiveBuilding), c.notDefensive);
        t->mVelocity = 0.0f;
    }
    // Without a target every one of them is false.
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 1);
    ZVUGAttackUnit none(a, nullptr, true);
    for (uint32_t code : {kzvConditionFacingEnemyUnit, kzvConditionEnemyUnitInsideFiringArch,
                          kzvConditionEnemyUnitMoving, kzvConditionEnemyIsBuilding,
                          kzvConditionTargetIsNotDefensiveBuilding})
        EXPECT_FALSE(none.GetConditionTest(code)(a, &none)) << code;
}

// The strafing conditions of fixed-wing flyers, against a ground soldier
// that answers them as any class that need not strafe. The attacker stands
// at (5, 5) facing north (+y), range 4.
TEST_F(AttackGoals, StrafingConditionsOfFlyersTable)
{
    ZVUnitClass* flyer = MakeClass(13, 3);
    flyer->mMovementDomain = kzvDomainAir;
    flyer->mRange = 4.0f;
    ZVUnitClass* archer = MakeClass(14, 5);
    archer->mMovementDomain = kzvDomainLand;
    archer->mRange = 4.0f;
    mStats->mRangeFactor = 1.0f;
    mStats->mRangeBonus = 0.0f;
    struct Case {
        const char* name;
        bool flying;
        float x, y;      // the target's place
        bool waypoints;  // the attacker is on its way somewhere
        bool faceToFace; // the target attacks the attacker, turned to it
        bool reposition, notMovingToBetter, goodPosition, enoughRange, notEnoughRange;
    };
    const Case cases[] = {
        {"a flyer with its target ahead at its range", true, 5, 9, false, false, false, true, true, true, false},
        {"a flyer that overshot: the target close behind", true, 5, 3, false, false, true, true, false, false, true},
        {"a flyer on its way, turned away from a target in reach", true, 5, 2, true, false, false, false, false,
         false, true},
        {"a flyer that overshot a target fighting it face to face", true, 5, 3, false, true, false, true, false,
         false, true},
        {"a ground archer with the target close behind", false, 5, 3, false, false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* a = Make(c.flying ? flyer : archer, 5, 5, 1);
        ZVComplexUnit* t = Make(mSoldier, c.x, c.y, 2);
        if (c.waypoints) a->mWaypoints.push_back(ZVWaypoint{GE3DPoint(5, 20, 0), 0, 0});
        if (c.faceToFace) t->AssignGoal(new ZVUGAttackUnit(t, a, true), false, 0);
        ZVUGAttackUnit goal(a, t, true);
        auto test = [&](uint32_t code) {
            const ZVUnitGoal::ConditionTest f = goal.GetConditionTest(code);
            EXPECT_NE(f, nullptr) << code;
            return f != nullptr && f(a, &goal);
        };
        EXPECT_EQ(test(kzvConditionShouldRepositionForCombat), c.reposition);
        EXPECT_EQ(goal.mReposition != 0, c.reposition);
        EXPECT_EQ(test(kzvConditionIsNotMovingToBetterStrafePosition), c.notMovingToBetter);
        EXPECT_EQ(test(kzvConditionIsInGoodStrafePosition), c.goodPosition);
        EXPECT_EQ(test(kzvConditionHasEnoughRangeForGoodStrafeAttack), c.enoughRange);
        EXPECT_EQ(test(kzvConditionHasNotEnoughRangeForGoodStrafeAttack), c.notEnoughRange);
        // The reposition point is asked for once; here it lies off any map
        // (the fixture has none), so the flyer turns back to the target.
        if (c.reposition) {
            GE3DPoint point(0, 0, 0);
            goal.GetDestination(a, point);
            EXPECT_FLOAT_EQ(point.GetY(), c.y);
            EXPECT_EQ(goal.mReposition, 0u);
        }
        a->ClearWaypoints();
        t->ClearGoalQueue(0);
    }
}

// The range, reach and course conditions of ground attackers. The attacker
// stands at (5, 5).
TEST_F(AttackGoals, RangeReachAndCourseConditionsTable)
{
    ZVUnitClass* archer = MakeClass(15, 5);
    archer->mMovementDomain = kzvDomainLand;
    archer->mRange = 4.0f;
    ZVUnitClass* pikeman = MakeClass(16, 5);
    pikeman->mMovementDomain = kzvDomainLand;
    pikeman->mRange = 2.0f;
    pikeman->mContactWeapon = 1;
    mSoldier->mMovementDomain = kzvDomainLand;
    mStats->mRangeFactor = 1.0f;
    mStats->mRangeBonus = 0.0f;
    mStats->mMaxVelocity = 2.0f;
    ZVUnitClass* galley = MakeClass(17, 4);
    galley->mMovementDomain = kzvDomainWater;
    galley->mRange = 4.0f;
    enum Who { kMelee, kArcher, kPikeman, kShip };
    struct Case {
        const char* name;
        Who who;
        float x, y; // the target's place
        bool waypoints;
        bool bordering, checkRangeFaces, nextWaypointFaces, transfer;
    };
    const Case cases[] = {
        {"a swordsman beside its target", kMelee, 6, 5, false, true, false, true, false},
        {"a swordsman a diagonal away", kMelee, 6, 6, false, true, false, false, false},
        {"a swordsman three tiles off", kMelee, 8, 5, false, false, false, false, false},
        {"an archer in reach: only a ship turns to face from the range check", kArcher, 8, 5, false, false, false,
         false, false},
        {"a ship in reach", kShip, 8, 5, false, false, true, true, false},
        {"a ship out of reach", kShip, 10, 5, false, false, false, false, false},
        {"an archer out of reach", kArcher, 10, 5, false, false, false, false, false},
        {"a pikeman within its range, not touching: it moves into range", kPikeman, 6.9f, 5, false, false, false,
         false, true},
        {"a pikeman on its way does not hand over", kPikeman, 6.9f, 5, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVUnitClass* cls = c.who == kMelee ? mSoldier : c.who == kArcher ? archer : c.who == kPikeman ? pikeman : galley;
        ZVComplexUnit* a = Make(cls, 5, 5, 1);
        ZVComplexUnit* t = Make(mSoldier, c.x, c.y, 2);
        if (c.waypoints) a->mWaypoints.push_back(ZVWaypoint{GE3DPoint(5, 20, 0), 0, 0});
        ZVUGAttackUnit goal(a, t, true);
        auto test = [&](uint32_t code) {
            const ZVUnitGoal::ConditionTest f = goal.GetConditionTest(code);
            EXPECT_NE(f, nullptr) << code;
            return f != nullptr && f(a, &goal);
        };
        EXPECT_EQ(test(kzvConditionUnitOnTileBorderingTarget), c.bordering);
        EXPECT_EQ(test(kzvConditionCheckRangeShouldFaceEnemyUnit), c.checkRangeFaces);
        EXPECT_EQ(test(kzvConditionNextWaypointShouldFaceEnemyUnit), c.nextWaypointFaces);
        EXPECT_EQ(test(kzvConditionShouldTransferToMoveInRangeGoal), c.transfer);
        // No class here pursues its target's course, none is a gate, and a
        // shot needs a map to be blocked.
        EXPECT_FALSE(test(kzvConditionTargetsCurrentGoalPositionHasChanged));
        EXPECT_FALSE(test(kzvConditionTargetIsSpecialEnemy));
        EXPECT_FALSE(test(kzvConditionBlockedByWall));
        a->ClearWaypoints();
    }
}

// An automatic melee attack looks around for enemies it bumps into no more
// often than a third of its class's search interval; an ordered one never.
TEST_F(AttackGoals, ACollisionSearchWaitsAThirdOfTheSearchInterval)
{
    mSoldier->mTargetScanIntervalMs = 900;
    ZVComplexUnit* a = Make(mSoldier, 5, 5, 1);
    ZVComplexUnit* t = Make(mSoldier, 6, 5, 2);
    ZVUGAttackUnit automatic(a, t, false), ordered(a, t, true);
    const auto collide = automatic.GetConditionTest(kzvConditionShouldAttackNewUnitDueToCollision);
    ASSERT_NE(collide, nullptr);
    EXPECT_FALSE(collide(a, &automatic)) << "without flag 20 nothing is searched";
    EXPECT_EQ(a->mCombat.mNextTargetScan, 0u);
    a->mFlags.Set(20);
    ZVGetSimulationClock().mNowMs = 1000;
    EXPECT_FALSE(collide(a, &ordered));
    EXPECT_EQ(a->mCombat.mNextTargetScan, 0u);
    EXPECT_FALSE(collide(a, &automatic)); // nobody else around (no map)
    EXPECT_EQ(a->mCombat.mNextTargetScan, 1300u);
    ZVGetSimulationClock().mNowMs = 1200;
    EXPECT_FALSE(collide(a, &automatic));
    EXPECT_EQ(a->mCombat.mNextTargetScan, 1300u);
}

// A move that may fight on the way (an attack-move) makes its unit scan
// for enemies at once; a forced move leaves the next scan where it was.
TEST_F(AttackGoals, AnAttackMoveScansForEnemiesAtOnce)
{
    ZVUGAttackUnit::Register();
    struct Case {
        const char* what;
        bool forced;
        uint32_t scanAfter;
    } cases[] = {{"an attack-move", false, 0u}, {"a forced move", true, 5000u}};
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(mSoldier, 1, 1, 1);
        u->mCombat.mNextTargetScan = 5000u;
        std::unique_ptr<ZVUGLocation> move(
            new ZVUGLocation(4.0f, 4.0f, 0.0f, true, c.forced, false, 0.5f, false, 0, false, false, false));
        move->Begin(u);
        EXPECT_EQ(u->mCombat.mNextTargetScan, c.scanAfter) << c.what;
    }
}

// A move into range in front of an attack ends once the target is in reach
// of a melee attacker, though the target still stands on the tile the move
// noted; a ranged unit's walk is decided by its own range rule, and a
// melee attacker out of reach walks on.
TEST_F(AttackGoals, AMeleeApproachEndsOnceTheTargetIsInReach)
{
    ZVUGAttackUnit::Register();
    ZVUnitClass* archer = MakeClass(15, 5);
    archer->mRange = 4.0f;
    mStats->mRangeFactor = 1.0f;
    mStats->mRangeBonus = 0.0f;
    const struct Case {
        const char* what;
        bool melee;
        float targetX;
        bool ends;
    } cases[] = {{"a swordsman in reach", true, 5.9f, true},
                 {"a swordsman out of reach", true, 6.4f, false},
                 {"an archer in range", false, 6.4f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* a = Make(c.melee ? mSoldier : archer, 5, 5, 1);
        ZVComplexUnit* t = Make(mSoldier, c.targetX, 5, 2);
        auto* attack = new ZVUGAttackUnit(a, t, true);
        a->AssignGoal(attack, false, 0);
        auto* approach =
            new ZVUGLocation(t->GetPosition3D(), false, false, false, 0.0f, false, 0, false, true, false);
        a->AssignGoal(approach, true, 0);
        ASSERT_EQ(attack->mLastTargetTileX, t->GetTileX());
        EXPECT_EQ(ZVUGLocation::HasMovedIntoAttackRange(a, approach), c.ends);
    }
}

// An attacker inside its minimum range steps back: a move, in front of its
// attack, its size rounded up and one tile more away from what it aims at;
// then it prepares to move.
TEST_F(AttackGoals, TooNearItsTargetAnAttackerStepsBackInFrontOfTheAttack)
{
    mSoldier->mInnerRadius = 0.5f;
    const struct Case {
        const char* what;
        bool ground;
        float targetX, targetY;
        float toX, toY;
    } cases[] = {{"an attack on a unit to the east", false, 6, 5, 3, 5},
                 {"an attack on a unit to the north-east", false, 6, 6, 3, 3},
                 {"an attack on the ground to the south", true, 5, 3, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* a = Make(mSoldier, 5, 5, 1);
        ZVUnitGoal* goal = nullptr;
        if (c.ground) {
            goal = new ZVUGAttackGround(GE3DPoint(c.targetX, c.targetY, 0.0f), true);
        } else {
            goal = new ZVUGAttackUnit(a, Make(mSoldier, c.targetX, c.targetY, 2), true);
        }
        a->AssignGoal(goal, false, 0);
        a->SetState(8023);
        goal->PerformState(a);
        auto* step = dynamic_cast<ZVUGLocation*>(a->GetCurrentGoal());
        ASSERT_NE(step, nullptr);
        GE3DPoint to;
        step->GetTargetPoint(to);
        EXPECT_EQ(to.GetX(), c.toX);
        EXPECT_EQ(to.GetY(), c.toY);
        EXPECT_EQ(step->mIsForcedMove, 1);
        EXPECT_EQ(a->GetGoalQueue(0)->GetSize(), 2u) << "the attack stays behind the step";
        EXPECT_EQ(a->GetStateCode(), 8000);
        a->ClearGoalQueue(0);
        a->ClearGoalQueue(0);
    }
}
