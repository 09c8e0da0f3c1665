// The sub-group's candidate targets (scan, timing, pruning, validation,
// neighbours) and the attack and move goals it hands its members.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;

// The tests fill mCandidates themselves and then scan, prune or attack. Members made by
// WithSoldiers start with an empty goal queue, so a goal found on one later was given by the call
// under test.
class Targets : public Tactics {
protected:
    ZVTestLandSubGroup& WithSoldiers(int n)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        for (int i = 0; i < n; ++i) s.AddUnit(Add(kSoldier, float(10 + i), 10.0f));
        // Only the goals of the test: the joining moves go.
        for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) m->GetUnit()->ClearGoalQueue(0);
        return s;
    }
    // The scan delays grow with the number of players, so the expected times are worked out from
    // the world's own count.
    uint32_t Players() const { return gWorld.GetPlayerCount(); }
};

// The base delay comes from the mode: 1500 per player in mode 0, 500 in mode 3000, none in mode
// 2002. The number of targets then adds a fixed part. With three primaries, 26 extra add nothing,
// 27 add 1250 and 37 add 2000. The split matters as well as the sum: 3 and 82 add 2000, while 5
// and 80 add 4750.
TEST_F(Targets, TheNextScanFollowsTheModeAndTheNumberFound)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    for (int i = 0; i < 5; ++i) s.mCandidates.push_back(AddEnemy(kSoldier, 12 + i, 12));
    struct Case {
        int32_t mode;
        size_t primaries;
        uint32_t extra;
        uint32_t after;
    };
    const uint32_t p = Players();
    const Case cases[] = {{0, 3, 26, 1500 * p},        {0, 3, 27, 1500 * p + 1250}, {0, 3, 37, 1500 * p + 2000},
                          {0, 3, 82, 1500 * p + 2000}, {0, 5, 80, 1500 * p + 4750}, {3000, 0, 0, 500 * p},
                          {2002, 3, 0, 0}};
    for (const Case& c : cases) {
        s.mCandidates.resize(5);
        // The scan must see only the first c.primaries candidates. After the swap mCandidates
        // holds those and used holds all five; the second swap at the end of the loop puts the
        // five back for the next row.
        std::vector<ZVComplexUnit*> used(s.mCandidates.begin(), s.mCandidates.begin() + std::ptrdiff_t(c.primaries));
        std::swap(used, s.mCandidates);
        s.mExtraSecondary = c.extra;
        s.mMode = c.mode;
        // An expiry of 0 keeps the scan from working with the position cached in the row before.
        s.mPositionExpiry = 0;
        mTime += 100000;
        s.ScanForTargets(0);
        EXPECT_EQ(s.mNextScanTime, mTime + c.after) << c.mode << " " << c.primaries << " " << c.extra;
        EXPECT_EQ(s.mPrimaryTargets.size(), c.primaries);
        std::swap(used, s.mCandidates);
    }
    // The members' bounds grown by the scan radius, clamped at 0.
    EXPECT_EQ(s.mGathered, U2DRectangle<long>(10 + 13, 0, 11 + 13, 0));
}

// Without members there is no position to scan from. The old entries must still go, and the next
// scan must still be set, here at 1000 plus 1500 per player.
TEST_F(Targets, ASubGroupWithoutPositionClearsItsListsAndTimesByTheModeAlone)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    s.mPrimaryTargets = {{1, 0, 0}};
    s.mSecondaryTargets = {{2, 0, 0}};
    mTime = 1000;
    EXPECT_FALSE(s.ScanForTargets(0));
    EXPECT_TRUE(s.mPrimaryTargets.empty());
    EXPECT_TRUE(s.mSecondaryTargets.empty());
    EXPECT_EQ(s.mNextScanTime, 1000 + 1500 * Players());
}

// The scout alone cannot attack the soldier, so the scan lists nothing and returns false. Once a
// soldier joins, the same candidate stays, with one attacker counted: the soldier, not the scout.
TEST_F(Targets, APrimaryTargetNoMemberCanAttackLeavesInTheSameScan)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    s.AddUnit(Add(military::kScout, 10.0f, 10.0f));
    s.mCandidates = {AddEnemy(kSoldier, 12, 12)};
    EXPECT_FALSE(s.ScanForTargets(0));
    EXPECT_TRUE(s.mPrimaryTargets.empty());
    s.AddUnit(Add(kSoldier, 11.0f, 10.0f));
    // The position was cached while the scout was the only member, and the clock has not moved
    // since.
    s.mPositionExpiry = 0;
    EXPECT_TRUE(s.ScanForTargets(0));
    ASSERT_EQ(s.mPrimaryTargets.size(), 1u);
    EXPECT_EQ(s.mPrimaryTargets[0].mAttackerCount, 1);
}

TEST_F(Targets, PruningKeepsOnlyLivingPlacedHostileTargets)
{
    mPlayer->GetParameters().mDifficultyLevel = 2;
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVComplexUnit* alive = AddEnemy(kSoldier, 12, 12);
    ZVComplexUnit* dead = AddEnemy(kSoldier, 13, 12);
    dead->mHitPoints = 0;
    ZVComplexUnit* away = AddEnemy(kSoldier, 14, 12);
    away->SetTilePosition(krtsNoTile, krtsNoTile);
    ZVComplexUnit* own = Add(kSoldier, 15.0f, 12.0f);
    // Beside the living enemy stand a dead one, a unit of the player's own and an id that no unit
    // here was given. The unplaced enemy is in the secondary list, so both lists are seen to be
    // pruned.
    s.mPrimaryTargets = {{alive->GetID(), 0, 0}, {dead->GetID(), 0, 0}, {own->GetID(), 0, 0}, {0xFF000001u, 0, 0}};
    s.mSecondaryTargets = {{away->GetID(), 0, 0}};
    s.PruneTargets();
    ASSERT_EQ(s.mPrimaryTargets.size(), 1u);
    EXPECT_EQ(s.mPrimaryTargets[0].mUnitID, alive->GetID());
    EXPECT_TRUE(s.mSecondaryTargets.empty());
}

TEST_F(Targets, NeighboursCountPairsWithinTheSplashDistance)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    // Set by hand, as the sub-group has only one plain soldier.
    s.mHasSplashAttackers = 1;
    // The first two stand one tile apart, so each counts the other. The third is three tiles from
    // the nearest and counts none.
    s.mCandidates = {AddEnemy(kSoldier, 12, 12), AddEnemy(kSoldier, 13, 12), AddEnemy(kSoldier, 16, 12)};
    s.ScanForTargets(0);
    ASSERT_EQ(s.mPrimaryTargets.size(), 3u);
    EXPECT_EQ(s.mPrimaryTargets[0].mNeighbourCount, 1);
    EXPECT_EQ(s.mPrimaryTargets[1].mNeighbourCount, 1);
    EXPECT_EQ(s.mPrimaryTargets[2].mNeighbourCount, 0);
}

TEST_F(Targets, AnAttackGivesTheGoalsAndAHeldMemberNone)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    int orders = 0;
    s.mCountOrder = [&] { ++orders; };
    ZVComplexUnit* target = AddEnemy(kSoldier, 14, 10);
    ZVCPAttackSubGroupUnit& held = *s.GetMembers()[0];
    ZVCPAttackSubGroupUnit& free = *s.GetMembers()[1];
    held.mHold = 1;
    // A held member must come out of the call with neither a target nor a goal.
    s.AttackTarget(held, target, {}, false);
    EXPECT_EQ(held.GetTarget(), nullptr);
    EXPECT_EQ(held.GetUnit()->GetFrontGoal(0), nullptr);
    s.AttackTarget(free, target, {20, 20}, false);
    EXPECT_EQ(free.GetTarget(), target);
    EXPECT_EQ(orders, 2);
    const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(free.GetUnit()->GetFrontGoal(0));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetTarget(), target);
    // The point given with the attack adds a second goal; the attack stays in front of it.
    EXPECT_EQ(free.GetUnit()->GetGoalQueue(0)->CountNonWaypointGoals(), 2u);
    // Asking for null must find nobody, even though the held member's target is null.
    EXPECT_EQ(s.FindMemberTargetedBy(nullptr), nullptr);
}

// The bombarding class strikes the ground under its target, not the unit:
// the goal aims at where the target stands when the order is given.
TEST_F(Targets, TheBombardingClassAttacksTheGroundWhereItsTargetStands)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVComplexUnit* target = AddEnemy(kSoldier, 14, 12);
    ZVCPAttackSubGroupUnit& m = *s.GetMembers()[0];
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    const int32_t id = soldier.mId;
    // If the soldier had this id already, the change below would prove nothing.
    ASSERT_NE(id, 797);
    soldier.mId = 797;
    s.AttackTarget(m, target, {}, false);
    // The class object is shared by its units, so the id goes back right after the call and before
    // the first ASSERT, which could leave the test early.
    soldier.mId = id;
    // The member still remembers the unit as its target; only the goal is aimed at the ground.
    EXPECT_EQ(m.GetTarget(), target);
    const ZVUnitGoal* goal = m.GetUnit()->GetFrontGoal(0);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetType(), kzvGoalAttackGround);
    ASSERT_NE(dynamic_cast<const ZVUGAttackGround*>(goal), nullptr);
    GE3DPoint aim(0, 0, 0);
    goal->GetTargetPoint(aim);
    float x = 0.0f, y = 0.0f;
    target->GetPosition2D(x, y);
    EXPECT_EQ(aim.GetX(), x);
    EXPECT_EQ(aim.GetY(), y);
    EXPECT_EQ(aim.GetZ(), target->GetPosition3D().GetZ());
}

TEST_F(Targets, AConversionOfAnImmuneTargetKeepsTheTargetAndGivesNoGoal)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVComplexUnit* target = AddEnemy(military::kShip, 14, 10);
    ZVGetUnitClass(military::kShip)->mConversionImmune = 1;
    ZVCPAttackSubGroupUnit& m = *s.GetMembers()[0];
    // With the last argument true the call asks for a conversion, which the ship's class refuses.
    s.AttackTarget(m, target, {}, true);
    EXPECT_EQ(m.GetTarget(), target);
    EXPECT_EQ(m.GetUnit()->GetFrontGoal(0), nullptr);
}

TEST_F(Targets, AGoalIsRefusedToADeadOrUnplacedUnit)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* dead = Add(kSoldier);
    dead->mHitPoints = 0;
    ZVComplexUnit* away = Add(kSoldier);
    away->SetTilePosition(krtsNoTile, krtsNoTile);
    // The cast gives the three list entries one type, which a braced list in a range loop needs.
    for (ZVComplexUnit* u : {static_cast<ZVComplexUnit*>(nullptr), dead, away}) {
        auto* goal = new ZVUGLocation(1.0f, 1.0f, 0.0f, false, false, false, 0.0f, false, 0, false, false, false);
        EXPECT_FALSE(s.GiveGoal(u, goal, 0, 8000));
        // A refused goal still belongs to the caller, who has to delete it.
        delete goal;
    }
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

class Census : public Tactics {};

// Four units fall into three groups: ship and hovercraft are naval, the soldier counts under bit
// 27 and the archer as ground. mNavalArmour7Count marks the ship a second time within the naval
// group.
TEST_F(Census, EachUnitCountsInOneGroupBesidesAttackAndRange)
{
    ZVCPASGTargetCensus census;
    EXPECT_EQ(census, ZVCPASGTargetCensus{});
    ZVUnitClass& ship = *ZVGetUnitClass(military::kShip);
    ZVUnitClass& soldier = *ZVGetUnitClass(census::kSoldier);
    ZVUnitClass& archer = *ZVGetUnitClass(census::kArcher);
    ship.mUnitType = 7;
    // The flag set is made long enough before bits are set in it.
    soldier.mClassFlags.Resize(64, false);
    soldier.mClassFlags.Set(27);
    soldier.mClassFlags.Set(2);
    archer.mClassFlags.Resize(64, false);
    archer.mClassFlags.Set(3);
    float attack = 0.0f;
    for (int32_t id : {military::kShip, military::kHovercraft, census::kSoldier, census::kArcher}) {
        const ZVComplexUnit* unit = AddEnemy(id, 5, 5);
        census.AddUnit(*unit);
        // Summed in the order the census adds the units, so the two floats can be compared
        // exactly.
        attack += unit->GetAttack();
    }
    EXPECT_EQ(census.mNavalCount, 2u) << "the hovercraft moves on water too";
    EXPECT_EQ(census.mNavalArmour7Count, 1u);
    EXPECT_EQ(census.mAttributeBit27Count, 1u) << "bit 27 wins over bit 2";
    EXPECT_EQ(census.mGroundCount, 1u);
    EXPECT_EQ(census.mAirCount + census.mBuildingCount + census.mCitizenCount, 0u);
    EXPECT_EQ(census.mTotalAttack, attack);
    census.Reset();
    EXPECT_EQ(census, ZVCPASGTargetCensus{});
}

} // namespace
} // namespace tactics
