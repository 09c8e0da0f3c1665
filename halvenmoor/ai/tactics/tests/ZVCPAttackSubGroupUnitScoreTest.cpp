// How a sub-group member rates a candidate target: the score, the threat
// figure and the three small factors.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/tables/ZVUnitTables.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The unit-targeting table.
constexpr int32_t kTargetingTable = 11;

class Score : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        ScriptAttacks();
    }
    void TearDown() override
    {
        ZVGetTable(kTargetingTable)->Assign({});
        Tactics::TearDown();
    }
    ZVCPAttackSubGroupUnit& Member(ZVTestLandSubGroup& s, int32_t classId = kSoldier, float x = 10.0f)
    {
        s.AddUnit(Add(classId, x, 10.0f));
        ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
        m.GetUnit()->ClearGoalQueue(0);
        return m;
    }
    // Three rows of the ten values (the nine at 108 on, the tenth at 156).
    static void Targeting(const std::array<std::array<int32_t, 10>, 3>& rows)
    {
        const ZVTableInfo* info = ZVFindTableInfo(kTargetingTable);
        ASSERT_NE(info, nullptr);
        std::vector<ZVTableRecord> records;
        for (const auto& values : rows) {
            ZVTableRecord r(info->mLayout);
            for (uint32_t i = 0; i < 9; ++i) r.SetInt(108 + 4 * i, values[i]);
            r.SetInt(156, values[9]);
            records.push_back(r);
        }
        ZVGetTable(kTargetingTable)->Assign(records);
    }
    static ZVCPASTargetUnit Record(const ZVComplexUnit* u) { return {u->GetID(), 0, 0}; }
};

// The fixture's soldiers: range and sight 0, attack 5, value 30, family 0,
// standing; the enemy 5 tiles away. Each expected score was worked out
// step by step in single precision: 9 for the full to-hit, 18.75 for the
// nearness (25 of the reach 400), 4 for the value, 9 for the equal attack
// and 10.5 for the even match-up make 51.25.
TEST_F(Score, EachStepOfTheScoreInSinglePrecision)
{
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    ZVUnitClassUpgrade& stats = *sUpgrades[kSoldier];
    struct Case {
        const char* name;
        std::function<void(ZVComplexUnit& enemy, ZVTestLandSubGroup& s)> set;
        std::function<void()> undo;
        float expected;
    };
    const Case cases[] = {
        {"plain", [](ZVComplexUnit&, ZVTestLandSubGroup&) {}, [] {}, 51.25f},
        {"hurt to a quarter", [](ZVComplexUnit& e, ZVTestLandSubGroup&) { e.mHitPoints = 25; }, [] {}, 57.25f},
        {"a veteran of 6", [](ZVComplexUnit& e, ZVTestLandSubGroup&) { e.mTotalKills = 6; }, [] {}, 51.75f},
        {"of the task's target player",
         [this](ZVComplexUnit&, ZVTestLandSubGroup& s) { s.mTask.mTargetPlayer = mEnemy->GetPlayerNumber(); }, [] {},
         61.25f},
        {"a converter", [&](ZVComplexUnit&, ZVTestLandSubGroup&) { soldier.mClassFlags.Set(23); },
         [&] { soldier.mClassFlags.Clear(23); }, 61.25f},
        {"a minor target", [&](ZVComplexUnit&, ZVTestLandSubGroup&) { soldier.mClassFlags.Set(64); },
         [&] { soldier.mClassFlags.Clear(64); }, 12.8125f},
        {"two attack goals aimed", [](ZVComplexUnit& e, ZVTestLandSubGroup&) { e.mAttackerCount = 2; },
         [] {}, 44.279998779296875f},
        {"twenty attack goals aimed", [](ZVComplexUnit& e, ZVTestLandSubGroup&) { e.mAttackerCount = 20; },
         [] {}, 1.0249990224838257f},
        // Range 6 (sight 0): reach 576, then 2.5 and 1.4 in range.
        {"in range", [&](ZVComplexUnit&, ZVTestLandSubGroup&) { stats.mRangeBonus = 6.0f; },
         [&] { stats.mRangeBonus = 0.0f; }, 180.71180725097656f},
        // A close-combat class: reach 256, then 2.5 and 1.1.
        {"in range hand to hand",
         [&](ZVComplexUnit&, ZVTestLandSubGroup&) {
             stats.mRangeBonus = 6.0f;
             soldier.mContactWeapon = 1;
         },
         [&] {
             stats.mRangeBonus = 0.0f;
             soldier.mContactWeapon = 0;
         },
         139.00390625f},
        // The threat term: 20 over three times row 1's normaliser 10.
        {"with the targeting rows",
         [](ZVComplexUnit&, ZVTestLandSubGroup&) {
             Targeting({{{100, 0, 20, 30, 40, 0, 6, 50, 7, 8}, {200, 0, 21, 31, 41, 0, 9, 60, 11, 10}, {}}});
         },
         [] { ZVGetTable(kTargetingTable)->Assign({}); }, 64.58333587646484f},
        {"an armour its ammunition cannot hit", [&](ZVComplexUnit&, ZVTestLandSubGroup&) { soldier.mUnitType = 1; },
         [&] { soldier.mUnitType = 0; }, 0.0f},
        {"no attack", [&](ZVComplexUnit&, ZVTestLandSubGroup&) { stats.mAttack = 0.0f; },
         [&] { stats.mAttack = 5.0f; }, 0.0f},
    };
    ASSERT_EQ(stats.mAttack, 5.0f);
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s);
        ZVComplexUnit* e = AddEnemy(kSoldier, 15, 10);
        c.set(*e, s);
        EXPECT_EQ(m.ScoreTarget(Record(e), false), c.expected) << c.name;
        // The base rates alike for its kind.
        EXPECT_EQ(m.ScoreTarget(Record(e), true), c.expected) << c.name;
        c.undo();
        e->mAttackerCount = 0;
    }
}

TEST_F(Score, AGoneTargetScoresNothing)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    EXPECT_EQ(m.ScoreTarget({0xFF000000u, 0, 0}, false), 0.0f);
    EXPECT_EQ(m.ThreatScore({0xFF000000u, 0, 0}), 0);
}

TEST_F(Score, TheThreatFigureReadsTheRowOfTheRangeClass)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* e = AddEnemy(kSoldier, 15, 10);
    ZVComplexUnit* here = AddEnemy(kSoldier, 10, 10);
    // Without the table's three rows: the base 5 alone.
    EXPECT_EQ(m.ThreatScore(Record(e)), 5);
    Targeting({{{100, 0, 20, 30, 40, 0, 6, 50, 7, 8}, {200, 0, 21, 31, 41, 0, 9, 60, 11, 10},
                {300, 0, 22, 32, 42, 0, 12, 70, 13, 12}}});
    // Range 0 reads row 0: 5, immobile 7, nearness 50 / 25 truncated, the
    // own to-hit 1.0 times 6.
    EXPECT_EQ(m.ThreatScore(Record(e)), 5 + 7 + 2 + 6);
    // On the unit's own tile the distance counts as 1.
    EXPECT_EQ(m.ThreatScore(Record(here)), 5 + 7 + 50 + 6);
    // A target out to attack the unit takes the attacker bonus.
    auto* attack = new ZVUGAttackUnit(e, m.GetUnit(), true);
    e->mFirstRealGoal = attack;
    EXPECT_EQ(m.ThreatScore(Record(e)), 100 + 5 + 7 + 2 + 6);
    e->mFirstRealGoal = nullptr;
    delete attack;
    // Stronger and faster: range 4 with sight 4 reads row 1, and within
    // range adds its bonus.
    ZVUnitClassUpgrade& stats = *sUpgrades[kSoldier];
    ZVUnitClassUpgrade& archers = *sUpgrades[kArcher];
    ZVComplexUnit* archer = AddEnemy(kArcher, 12, 10);
    const float attack0 = archers.mAttack;
    archers.mAttack = 50.0f;
    archers.mMaxVelocity = 2.0f;
    stats.mRangeBonus = 4.0f;
    stats.mLineOfSight = 4.0f;
    const int32_t threat = m.ThreatScore(Record(archer));
    archers.mAttack = attack0;
    archers.mMaxVelocity = 0.0f;
    stats.mRangeBonus = 0.0f;
    stats.mLineOfSight = 0.0f;
    EXPECT_EQ(threat, 5 + 21 + 41 + 31 + 60 / 4 + 9);
}

TEST_F(Score, TheMatchUpDamageAndValueFactors)
{
    // Armour types 0 to 3 are hit fully, so the classes may wear families.
    const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
    ZVTableRecord row(family->mLayout);
    for (uint32_t c = 0; c < 76; ++c) row.SetInt(108 + 4 * c, 100);
    ZVGetTable(kFamilyTable)->Assign({row, row, row, row});
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    struct Case {
        int32_t soldierFamily, archerFamily, soldierCounters, archerCounters;
        float matchup;
    };
    const Case cases[] = {
        {2, 3, 3, 0, 0.0f},  // the member counters the target
        {2, 3, 0, 2, 1.0f},  // the target counters the member
        {2, 3, 3, 2, 0.0f},  // both: the member's bonus first
        {2, 3, 1, 1, 0.5f},  // neither
        {2, 0, 0, 0, 0.5f},  // family 0 is countered by no one
    };
    for (const Case& c : cases) {
        soldier.mUnitType = c.soldierFamily;
        archer.mUnitType = c.archerFamily;
        soldier.mCounterFamilies = {0, c.soldierCounters, 0};
        archer.mCounterFamilies = {c.archerCounters, 0, 0};
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s);
        ZVComplexUnit* e = AddEnemy(kArcher, 15, 10);
        EXPECT_EQ(m.GetMatchupFactor(Record(e)), c.matchup) << c.soldierCounters << " " << c.archerCounters;
    }
    soldier.mUnitType = archer.mUnitType = 0;
    soldier.mCounterFamilies = archer.mCounterFamilies = {0, 0, 0};

    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* e = AddEnemy(kArcher, 15, 10);
    for (auto [hp, damage] : {std::pair{100, 0.0f}, {25, 0.75f}, {150, 0.0f}, {0, 1.0f}}) {
        e->mHitPoints = hp;
        EXPECT_EQ(m.GetTargetDamageFactor(Record(e)), damage) << hp;
    }
    e->mHitPoints = 100;
    const auto value = archer.mCostValue;
    archer.mCostValue = 45;
    EXPECT_EQ(m.GetTargetValueRatio(Record(e)), 1.5f);
    archer.mCostValue = 0;
    EXPECT_EQ(m.GetTargetValueRatio(Record(e)), 0.0f);
    archer.mCostValue = value;
    EXPECT_EQ(m.GetTargetWeight(), 1.0f);
    // An untargetable class is not hit at all.
    EXPECT_EQ(m.GetToHitAgainst(*e), 1.0f);
    archer.mClassFlags.Set(29);
    EXPECT_EQ(m.GetToHitAgainst(*e), 0.0f);
    EXPECT_EQ(m.ScoreTarget(Record(e), false), 0.0f);
    archer.mClassFlags.Clear(29);
}

// ---- the choice ----

class Choose : public Score {
protected:
    // The member attacks the unit as the sub-group orders it: the unit's
    // target and its attack goal.
    static void Engage(ZVTestLandSubGroup& s, ZVCPAttackSubGroupUnit& m, ZVComplexUnit* target)
    {
        s.AttackTarget(m, target, U2DPoint<long>(), false);
        ASSERT_EQ(m.GetTarget(), target);
    }
    const ZVComplexUnit* Chosen(ZVCPAttackSubGroupUnit& m, bool stopEarly = false)
    {
        U2DPoint<long> tile;
        bool convert = false;
        const ZVCPASTargetUnit* r = m.ChooseTarget(stopEarly, tile, convert);
        return r != nullptr ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(r->mUnitID)) : nullptr;
    }
};

TEST_F(Choose, TheBestRatedTargetIsAttacked)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* far = AddEnemy(kSoldier, 16, 10);
    ZVComplexUnit* hurt = AddEnemy(kSoldier, 17, 10);
    ZVComplexUnit* near = AddEnemy(kSoldier, 15, 10);
    hurt->mHitPoints = 10;
    s.mPrimaryTargets = {Record(far), Record(hurt), Record(near)};
    ASSERT_GT(m.ScoreTarget(Record(hurt), false), m.ScoreTarget(Record(near), false));
    EXPECT_EQ(Chosen(m), hurt);
    EXPECT_EQ(m.mChooseResult, 1);
    // Scanning from the last, one record a list with stopEarly.
    EXPECT_EQ(Chosen(m, true), near);
    // What the unit remembers as out of reach is passed over.
    m.GetUnit()->RememberUnreachable(*hurt);
    EXPECT_EQ(Chosen(m), near);
    // The attack goes to the choice; asked again, nothing new is ordered.
    m.AttackBestTarget(0);
    EXPECT_EQ(m.GetTarget(), near);
    const ZVUnitGoal* goal = m.GetUnit()->GetFrontGoal(0);
    ASSERT_NE(dynamic_cast<const ZVUGAttackUnit*>(goal), nullptr);
    m.AttackBestTarget(0);
    EXPECT_EQ(m.GetUnit()->GetFrontGoal(0), goal);
    // Nothing to rate: no choice.
    s.mPrimaryTargets.clear();
    EXPECT_EQ(Chosen(m), nullptr);
    EXPECT_EQ(m.mChooseResult, -1);
}

TEST_F(Choose, ACurrentTargetWithin28OfTheBestStays)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    for (bool farBetter : {false, true}) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s);
        ZVComplexUnit* current = AddEnemy(kSoldier, 16, 10);
        ZVComplexUnit* better = AddEnemy(kArcher, 12, 10);
        // Within the member's range (3) and a converter, it outscores by
        // more than 28.
        if (farBetter) {
            archer.mClassFlags.Set(23);
            sUpgrades[kSoldier]->mRangeBonus = 3.0f;
        }
        s.mPrimaryTargets = {Record(current), Record(better)};
        Engage(s, m, current);
        const float sc = m.ScoreTarget(Record(current), false), sb = m.ScoreTarget(Record(better), false);
        ASSERT_GT(sb, sc);
        ASSERT_EQ(sb < sc + 28.0f, !farBetter) << sb << " " << sc;
        EXPECT_EQ(Chosen(m), farBetter ? better : current) << farBetter;
        EXPECT_EQ(m.GetTarget(), current);
        archer.mClassFlags.Clear(23);
        sUpgrades[kSoldier]->mRangeBonus = 0.0f;
    }
}

TEST_F(Choose, ATargetNoLongerWorthKeepingIsLetGo)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 15, 10);
    EXPECT_TRUE(m.IsTargetWorthKeeping());
    Engage(s, m, enemy);
    EXPECT_TRUE(m.IsTargetWorthKeeping());
    // Without the attack goal.
    m.GetUnit()->ClearGoalQueue(0);
    EXPECT_FALSE(m.IsTargetWorthKeeping());
    Engage(s, m, enemy);
    enemy->SetTilePosition(krtsNoTile, krtsNoTile);
    EXPECT_FALSE(m.IsTargetWorthKeeping());
    enemy->SetTilePosition(15, 10);
    enemy->mHitPoints = 0;
    EXPECT_FALSE(m.IsTargetWorthKeeping());
    // The choice lets it go first.
    Chosen(m);
    EXPECT_EQ(m.GetTarget(), nullptr);
}

TEST_F(Choose, OnlyHarmlessTargetsKeepTheCurrentOneUnlessAWallIsTheCurrent)
{
    ZVUnitClass& house = *ZVGetUnitClass(census::kHouse);
    ZVUnitClass& centre = *ZVGetUnitClass(census::kTownCentre);
    ASSERT_TRUE(house.IsBuilding());
    ASSERT_TRUE(centre.IsBuilding());
    for (ZVUnitClass* c : {&house, &centre}) {
        c->mUnitType = 0;
        c->mAmmunitionType = 0;
        c->mAttack = 0;
        c->mMaxVelocity = 0.0f;
    }
    struct Case {
        bool wallBest, wallCurrent, currentStays;
    };
    // The best a wall: the current stays; the current a wall: it stays only
    // within 28 of the best (here it is); neither: the current stays.
    const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        if (c.wallBest) centre.mClassFlags.Set(26);
        if (c.wallCurrent) house.mClassFlags.Set(26);
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s);
        ZVComplexUnit* current = AddEnemy(census::kHouse, 30, 10);
        ZVComplexUnit* best = AddEnemy(census::kTownCentre, 11, 10);
        best->mHitPoints = 1;
        s.mPrimaryTargets = {Record(current), Record(best)};
        Engage(s, m, current);
        ASSERT_GT(m.ScoreTarget(Record(best), false), m.ScoreTarget(Record(current), false));
        EXPECT_EQ(Chosen(m), c.currentStays ? current : best) << c.wallBest << c.wallCurrent;
        centre.mClassFlags.Clear(26);
        house.mClassFlags.Clear(26);
    }
    // A harmless best gives way to the best that fights back.
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* building = AddEnemy(census::kTownCentre, 11, 10);
    ZVComplexUnit* soldier = AddEnemy(kSoldier, 19, 10);
    building->mHitPoints = 1;
    // The soldier a minor target (a quarter of its score).
    ZVGetUnitClass(kSoldier)->mClassFlags.Set(64);
    s.mPrimaryTargets = {Record(soldier), Record(building)};
    ASSERT_GT(m.ScoreTarget(Record(building), false), m.ScoreTarget(Record(soldier), false));
    EXPECT_EQ(Chosen(m), soldier);
    ZVGetUnitClass(kSoldier)->mClassFlags.Clear(64);
}

// A shooter passes over the better target that stands inside its minimum
// range, remembering it as out of reach, and takes the next one; without a
// minimum range the better one is taken.
TEST_F(Choose, ATargetInsideTheMinimumRangeIsPassedOverAndRemembered)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    const float range = archer.mRange, minimum = archer.mMinRange;
    archer.mRange = 6.0f;
    for (float minRange : {0.0f, 3.0f}) {
        archer.mMinRange = minRange;
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s, kArcher);
        ASSERT_GT(m.GetUnit()->GetRange(), 4.0f);
        ZVComplexUnit* close = AddEnemy(kSoldier, 11, 10);
        ZVComplexUnit* away = AddEnemy(kSoldier, 10, 14);
        close->mHitPoints = 10;
        s.mPrimaryTargets = {Record(away), Record(close)};
        ASSERT_GT(m.ScoreTarget(Record(close), false), m.ScoreTarget(Record(away), false));
        EXPECT_EQ(Chosen(m), minRange == 0.0f ? close : away) << minRange;
        EXPECT_EQ(m.GetUnit()->IsRememberedUnreachable(*close, false), minRange != 0.0f) << minRange;
        EXPECT_FALSE(m.GetUnit()->IsRememberedUnreachable(*away, false)) << minRange;
    }
    archer.mRange = range;
    archer.mMinRange = minimum;
}

// A shooter that sees as far as it shoots takes the target standing still
// a little beyond its range (a villager at work, a building) and is sent
// up to it; one within the range it shoots from where it stands. Nothing
// is remembered as out of reach, so the choice made again takes it again.
TEST_F(Choose, AShooterTakesATargetStandingStillJustBeyondItsRange)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    const float range = archer.mRange, sight = sUpgrades[kArcher]->mLineOfSight;
    archer.mRange = 6.0f;
    sUpgrades[kArcher]->mLineOfSight = 6.0f;
    for (int32_t x : {14, 17, 18}) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s, kArcher);
        const ZVComplexUnit& u = *m.GetUnit();
        ASSERT_GE(u.GetLineOfSight(), u.GetRange());
        ZVComplexUnit* still = AddEnemy(kSoldier, x, 10);
        ASSERT_EQ(still->mVelocity, 0.0f);
        const float dx = float(x) - float(u.GetTileX()), r2 = u.GetRange() * u.GetRange();
        // Within the range, beyond it, and beyond it by half again.
        ASSERT_LT(dx * dx, 2.0f * r2) << x;
        s.mPrimaryTargets = {Record(still)};
        EXPECT_EQ(Chosen(m), still) << x;
        EXPECT_EQ(m.mChooseResult, 1) << x;
        EXPECT_FALSE(m.GetUnit()->IsRememberedUnreachable(*still, false)) << x;
        m.AttackBestTarget(0);
        EXPECT_EQ(m.GetTarget(), still) << x;
        EXPECT_NE(dynamic_cast<const ZVUGAttackUnit*>(m.GetUnit()->GetFrontGoal(0)), nullptr) << x;
    }
    archer.mRange = range;
    sUpgrades[kArcher]->mLineOfSight = sight;
}

TEST_F(Choose, ATargetAcrossTheWaterIsRememberedAndItsSubSectorNotSearchedAgain)
{
    Channel(20);
    // A unit that cannot move reaches everything at once: this one walks.
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    soldier.mMaxVelocity = 1.0f;
    soldier.mTerrainPassable[1] = 1;
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* first = AddEnemy(kSoldier, 22, 10);
    ZVComplexUnit* second = AddEnemy(kSoldier, 23, 10);
    ASSERT_EQ(gAIContinentManager.GetPathSubSectorIDAt(22, 10), gAIContinentManager.GetPathSubSectorIDAt(23, 10));
    s.mPrimaryTargets = {Record(second), Record(first)};
    EXPECT_EQ(Chosen(m), nullptr);
    EXPECT_EQ(m.mChooseResult, -1);
    EXPECT_TRUE(m.GetUnit()->IsRememberedUnreachable(*first, false));
    EXPECT_TRUE(m.GetUnit()->IsRememberedUnreachable(*second, false));
    // The next choice rates neither; one on the member's own sub-sector
    // is reached at once.
    int32_t x = 11;
    while (x < 20 && gAIContinentManager.GetPathSubSectorIDAt(x, 10) != gAIContinentManager.GetPathSubSectorIDAt(10, 10))
        ++x;
    ZVComplexUnit* here = AddEnemy(kSoldier, x, 10);
    s.mPrimaryTargets.push_back(Record(here));
    EXPECT_EQ(Chosen(m, true), here);
    soldier.mMaxVelocity = 0.0f;
    soldier.mTerrainPassable[1] = 0;
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

TEST_F(Choose, ATargetIsFinishedWhenGoneDeadOrInsideAnother)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    EXPECT_TRUE(m.IsTargetFinished());
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 15, 10);
    ZVComplexUnit* tower = AddEnemy(military::kTower, 16, 10);
    m.SetTarget(enemy);
    EXPECT_FALSE(m.IsTargetFinished());
    // A carrier of a contagion with no shield in the way goes on.
    m.GetUnit()->mAfflictionFlags = 1;
    EXPECT_FALSE(m.IsTargetFinished());
    m.GetUnit()->mAfflictionFlags = 0;
    enemy->mHolder.Set(tower);
    EXPECT_TRUE(m.IsTargetFinished());
    enemy->mHolder.Set(nullptr);
    enemy->mHitPoints = 0;
    EXPECT_TRUE(m.IsTargetFinished());
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

// The facts of one pair as the model reads them.
std::string PairFacts(const ZVCPAttackSubGroupUnit& m, ZVComplexUnit& t, const ZVTestLandSubGroup& s,
                      const std::array<std::array<int32_t, 10>, 3>& rows)
{
    const ZVComplexUnit& u = *m.GetUnit();
    const ZVUnitClass& uc = *u.GetClass();
    const ZVUnitClass& tc = *t.GetClass();
    const float p = tc.IsTargetable() ? ZVFamilyTable::Get(size_t(tc.mUnitType), size_t(uc.mAmmunitionType)) : 0.0f;
    const float own = uc.IsTargetable() ? ZVFamilyTable::Get(size_t(uc.mUnitType), size_t(uc.mAmmunitionType)) : 0.0f;
    float ux = 0, uy = 0, tx = 0, ty = 0;
    u.GetPosition2D(ux, uy);
    t.GetPosition2D(tx, ty);
    const float d2 = (ux - tx) * (ux - tx) + (uy - ty) * (uy - ty);
    int32_t nx = 0, ny = 0;
    const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(t.mFirstRealGoal);
    const auto* owner = dynamic_cast<const ZVPlayer*>(t.GetOwner());
    const uint32_t target = s.mTask.mTargetPlayer;
    const bool ofPlayer = target != 0 && owner != nullptr &&
                          (owner->GetPlayerNumber() == target || owner->GetStance(target) == 0);
    char line[1024];
    std::snprintf(line, sizeof line,
                  "p=%.9g uattack=%.9g tattack=%.9g urange=%.9g ulos=%.9g ucontact=%d d2=%.9g dtile=%lld "
                  "attacking=%d tspeed=%.9g uspeed=%.9g tbuilding=%d ownhit=%.9g ufam=%d tfam=%d uc0=%d uc1=%d "
                  "uc2=%d tc0=%d tc1=%d tc2=%d tcost=%d ucost=%d hp=%d maxhp=%d kills=%d tarea=%d tconverts=%d "
                  "uarea=%d aimed=%u cargo=%zu ofplayer=%d tminor=%d tbaseattack=%d",
                  double(p), double(u.GetAttack()), double(t.GetAttack()), double(u.GetRange()),
                  double(u.GetLineOfSight()), uc.mContactWeapon != 0, double(d2),
                  static_cast<long long>(u.GetDistanceToUnit(t, nx, ny)),
                  attack != nullptr && attack->GetTarget() == &u, double(t.GetMaxVelocity()),
                  double(u.GetMaxVelocity()), tc.IsBuilding(), double(own), uc.mUnitType, tc.mUnitType,
                  uc.mCounterFamilies[0], uc.mCounterFamilies[1], uc.mCounterFamilies[2], tc.mCounterFamilies[0],
                  tc.mCounterFamilies[1], tc.mCounterFamilies[2], ZVCPIClassFacts::CostValue(tc),
                  ZVCPIClassFacts::CostValue(uc), t.mHitPoints, t.GetMaxHitPoints(), int(t.mTotalKills),
                  t.GetStats() != nullptr && t.GetStats()->mAreaEffect > 1.0f,
                  tc.mConversionRate != 0.0f || tc.mClassFlags.Test(23),
                  u.GetStats() != nullptr && u.GetStats()->mAreaEffect > 1.0f, t.mAttackerCount, t.mCargo.size(),
                  ofPlayer, tc.mClassFlags.Test(64), tc.mAttack);
    std::string out = line;
    for (size_t r = 0; r < 3; ++r)
        for (size_t i = 0; i < 10; ++i) out += " r" + std::to_string(r) + "_" + std::to_string(i) + "=" + std::to_string(rows[r][i]);
    return out;
}

std::string RunModel(const std::string& facts)
{
    char path[] = "/tmp/target-score.XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    FILE* out = ::fdopen(fd, "w");
    std::fputs(facts.c_str(), out);
    std::fclose(out);
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string command = "/usr/bin/python3 '" + std::string(source != nullptr ? source : ".") +
                                "/halvenmoor/ai/tactics/tests/target_score_model.py' " + path;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    ::unlink(path);
    return text;
}

// Thirty pairs of members and targets of every fixture class, near and far,
// hurt, veteran, aimed at, of the task's player, countering each other, with
// the targeting rows: the scores and threat figures equal a model written
// from the rules alone, bit for bit.
TEST_F(Choose, ScoresAndThreatsEqualAModelInSinglePrecision)
{
    if (std::getenv("CORVANE_SOURCE_DIR") == nullptr) GTEST_SKIP() << "CORVANE_SOURCE_DIR is not set";
    const std::array<std::array<int32_t, 10>, 3> rows = {
        {{17, 0, 23, 11, 29, 0, 7, 61, 13, 9}, {31, 0, 5, 19, 3, 0, 12, 47, 2, 14}, {8, 0, 41, 6, 15, 0, 3, 83, 21, 6}}};
    Targeting(rows);
    const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
    ZVTableRecord row(family->mLayout);
    for (uint32_t c = 0; c < 76; ++c) row.SetInt(108 + 4 * c, 100);
    ZVTableRecord weak(family->mLayout);
    for (uint32_t c = 0; c < 76; ++c) weak.SetInt(108 + 4 * c, 35);
    ZVGetTable(kFamilyTable)->Assign({row, row, row, weak, row, row, row, row, row, row, row});
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    ZVUnitClass& house = *ZVGetUnitClass(census::kHouse);
    ZVUnitClass& tower = *ZVGetUnitClass(military::kTower);
    soldier.mContactWeapon = 1;
    soldier.mUnitType = 2;
    soldier.mCounterFamilies = {3, 0, 0};
    archer.mUnitType = 3;
    archer.mCounterFamilies = {0, 10, 0};
    archer.mCostValue = 45;
    house.mUnitType = house.mAmmunitionType = 0;
    sUpgrades[kSoldier]->mRangeBonus = 1.0f;
    sUpgrades[kArcher]->mRangeBonus = 6.0f;
    sUpgrades[kArcher]->mLineOfSight = 7.0f;
    sUpgrades[kArcher]->mAttack = 7.5f;
    sUpgrades[kArcher]->mMaxVelocity = 1.25f;
    const int32_t classes[] = {kSoldier, kArcher, census::kHouse, military::kTower};
    std::string facts;
    std::vector<std::pair<float, int32_t>> ours;
    for (int32_t i = 0; i < 30; ++i) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s, i % 3 == 0 ? kArcher : kSoldier);
        ZVComplexUnit* t = AddEnemy(classes[i % 4], 10 + (i * 7) % 17, 10 + (i * 5) % 9);
        if (t->GetClass() == &tower) {
            tower.mUnitType = 0;
            tower.mAmmunitionType = 0;
        }
        t->mHitPoints = 100 - (i * 13) % 97;
        t->mTotalKills = uint16_t((i * 3) % 14);
        t->mAttackerCount = uint32_t(i % 5 == 0 ? 0 : (i * 7) % 19);
        if (i % 4 == 1) s.mTask.mTargetPlayer = mEnemy->GetPlayerNumber();
        ZVUGAttackUnit* attack = nullptr;
        if (i % 6 == 2) {
            attack = new ZVUGAttackUnit(t, m.GetUnit(), true);
            t->mFirstRealGoal = attack;
        }
        ASSERT_FALSE(t->GetClass()->IsInUnitSet(108));
        ASSERT_FALSE(t->GetClass()->mClassFlags.Test(26));
        facts += PairFacts(m, *t, s, rows) + "\n";
        ours.emplace_back(m.ScoreTarget(Record(t), false), m.ThreatScore(Record(t)));
        t->mFirstRealGoal = nullptr;
        delete attack;
        t->mAttackerCount = 0;
    }
    const std::string model = RunModel(facts);
    std::istringstream lines(model);
    size_t n = 0, nonzero = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        ASSERT_LT(n, ours.size());
        uint32_t bits = 0;
        std::memcpy(&bits, &ours[n].first, sizeof bits);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%08x %d", bits, ours[n].second);
        EXPECT_EQ(line, expected) << "pair " << n << " score " << ours[n].first;
        nonzero += ours[n].first != 0.0f;
    }
    EXPECT_EQ(n, ours.size()) << model;
    EXPECT_GT(nonzero, 20u);
    sUpgrades[kSoldier]->mRangeBonus = 0.0f;
}

} // namespace
} // namespace tactics
