// How a sub-group member rates a candidate target: the score, the threat
// figure and the three small factors.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <functional>
#include <utility>

#include "halvenmoor/orders/ZVUGAttackUnit.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The unit-targeting table.
constexpr int32_t kTargetingTable = 11;

class Score : public Tactics {
protected:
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
    const auto values = archer.mResourceValues;
    archer.mResourceValues = {45, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m.GetTargetValueRatio(Record(e)), 1.5f);
    archer.mResourceValues = {};
    EXPECT_EQ(m.GetTargetValueRatio(Record(e)), 0.0f);
    archer.mResourceValues = values;
    EXPECT_EQ(m.GetTargetWeight(), 1.0f);
    // An untargetable class is not hit at all.
    EXPECT_EQ(m.GetToHitAgainst(*e), 1.0f);
    archer.mClassFlags.Set(29);
    EXPECT_EQ(m.GetToHitAgainst(*e), 0.0f);
    EXPECT_EQ(m.ScoreTarget(Record(e), false), 0.0f);
    archer.mClassFlags.Clear(29);
}

} // namespace
} // namespace tactics
