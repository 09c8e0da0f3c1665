// The converting members: what a priest chooses to win over, how a
// crusader rates a conversion, and the factory's members of the converter
// and commisar codes.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <functional>

#include "halvenmoor/ai/tactics/ZVCPASGUCommisar.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPriest.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/tables/ZVUnitTables.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

constexpr int32_t kTargetingTable = 11, kToHitTable = 20;
constexpr int32_t kConvertState = 2004, kAttackState = 2016;

// The converters' script: the attack and the conversion states.
class ConvertStates : public ZVBehaviorStateMap {
public:
    const ZVBehaviorState* FindState(int32_t code) const override
    {
        return code == kAttackState || code == kConvertState ? &mRecord : nullptr;
    }

private:
    ZVBehaviorState mRecord;
};

// A sub-group the members made by the factory join as they are.
class Group : public ZVTestLandSubGroup {
public:
    using ZVTestLandSubGroup::ZVTestLandSubGroup;
    void Join(ZVCPAttackSubGroupUnit* member) { mMembers.push_back(member); }
};

class ConverterTactics : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        ScriptAttacks();
        // The archers convert (class and current values), soldiers are
        // won over: conversion hits armour 0 fully.
        ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
        archer.mConversionRate = 0.5f;
        sUpgrades[kArcher]->mConversionRate = 0.5f;
        archer.mBehaviourStates = &sConvertStates;
        const ZVTableInfo* hits = ZVFindTableInfo(kToHitTable);
        ASSERT_NE(hits, nullptr);
        std::vector<ZVTableRecord> rows(6, ZVTableRecord(hits->mLayout));
        rows[0].SetInt(108, 100);
        ZVGetTable(kToHitTable)->Assign(rows);
    }
    void TearDown() override
    {
        ZVGetTable(kTargetingTable)->Assign({});
        ZVGetTable(kToHitTable)->Assign({});
        Tactics::TearDown();
    }
    Group& NewGroup()
    {
        auto* s = new Group(mPlayer.get());
        mSubGroups.push_back(s);
        return *s;
    }
    // A member of the code for an archer of ours at (x, 10).
    ZVCPAttackSubGroupUnit& Member(Group& s, uint32_t code, float x = 10.0f)
    {
        ZVCPAttackSubGroupUnit* m = CreateTacticsObject(Add(kArcher, x, 10.0f), &s, code);
        s.Join(m);
        m->GetUnit()->ClearGoalQueue(0);
        return *m;
    }
    static ZVCPASTargetUnit Record(const ZVComplexUnit* u) { return {u->GetID(), 0, 0}; }
    static void Targeting(int32_t normalizer)
    {
        const ZVTableInfo* info = ZVFindTableInfo(kTargetingTable);
        ASSERT_NE(info, nullptr);
        std::vector<ZVTableRecord> records;
        for (int i = 0; i < 3; ++i) {
            ZVTableRecord r(info->mLayout);
            r.SetInt(108, 30);  // the attacker bonus
            r.SetInt(156, normalizer);
            records.push_back(r);
        }
        ZVGetTable(kTargetingTable)->Assign(records);
    }
    // The unit's current goal, when it is an attack on the target.
    static const ZVUGAttackUnit* AttackOn(const ZVComplexUnit& unit, const ZVComplexUnit* target)
    {
        const auto* goal = dynamic_cast<const ZVUGAttackUnit*>(unit.GetFrontGoal(0));
        return goal != nullptr && goal->GetTarget() == target ? goal : nullptr;
    }
    static inline ConvertStates sConvertStates;
};

TEST_F(ConverterTactics, TheFactoryMakesEachMemberForItsCode)
{
    Group& s = NewGroup();
    ZVComplexUnit* unit = Add(kArcher);
    struct Case {
        uint32_t code;
        std::function<bool(ZVCPAttackSubGroupUnit*)> is;
    };
    const Case cases[] = {
        {6, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUPriest); }},
        {7, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUMechPriest); }},
        {13, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUCrusader); }},
        {15, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUCommisar); }},
    };
    for (const Case& c : cases)
        for (ZVComplexUnit* u : {unit, static_cast<ZVComplexUnit*>(nullptr)}) {
            ZVCPAttackSubGroupUnit* m = CreateTacticsObject(u, &s, c.code);
            ASSERT_NE(m, nullptr) << c.code;
            EXPECT_TRUE(c.is(m)) << c.code;
            EXPECT_EQ(m->mBehaviourKind, c.code);
            m->Dereference();
        }
    // A converting class without an attack is a priest, with one a
    // crusader: the sub-group makes them so.
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    archer.mAttack = 0;
    EXPECT_EQ(GetTacticsType(&archer), kzvcpBehaviourPriest);
    archer.mAttack = 5;
    EXPECT_EQ(GetTacticsType(&archer), kzvcpBehaviourCrusader);
    s.AddUnit(unit);
    ASSERT_EQ(s.GetMembers().size(), 1u);
    EXPECT_NE(dynamic_cast<ZVCPASGUCrusader*>(s.GetMembers().back()), nullptr);
}

TEST_F(ConverterTactics, APriestWinsOverTheHealthyAndOrdersOnlyConversions)
{
    Group& s = NewGroup();
    ZVCPAttackSubGroupUnit& priest = Member(s, kzvcpBehaviourPriest);
    ZVComplexUnit* healthy = AddEnemy(kSoldier, 15, 10);
    ZVComplexUnit* hurt = AddEnemy(kSoldier, 15, 11);
    hurt->mHitPoints = 25;
    s.mPrimaryTargets = {Record(hurt), Record(healthy)};
    // The share of hit points left, not lost.
    EXPECT_EQ(priest.GetTargetDamageFactor(Record(hurt)), 0.25f);
    EXPECT_EQ(priest.GetTargetDamageFactor(Record(healthy)), 1.0f);
    EXPECT_GT(priest.ScoreTarget(Record(healthy), true), priest.ScoreTarget(Record(hurt), true));
    priest.AttackBestTarget(0);
    EXPECT_EQ(priest.GetTarget(), healthy);
    const ZVComplexUnit& unit = *priest.GetUnit();
    ASSERT_NE(AttackOn(unit, healthy), nullptr);
    EXPECT_EQ(unit.GetStateCode(), kConvertState);
    // Asked again, the running conversion stays.
    const ZVUnitGoal* goal = unit.GetFrontGoal(0);
    priest.AttackBestTarget(0);
    EXPECT_EQ(unit.GetFrontGoal(0), goal);
    EXPECT_TRUE(priest.CanAttackTarget(*healthy, false, false));

    // The best choice it cannot convert (of a player at peace now): no
    // choice, the target it holds stays and nothing new is ordered.
    mPlayer->SetDiplomaticStance(mEnemy->GetPlayerNumber(), 0);
    U2DPoint<long> tile;
    bool convert = true;
    EXPECT_EQ(priest.ChooseTarget(false, tile, convert), nullptr);
    EXPECT_FALSE(priest.CanAttackTarget(*healthy, false, false));
    convert = false;
    EXPECT_NE(priest.ChooseTarget(false, tile, convert), nullptr);
}

TEST_F(ConverterTactics, APriestWithNothingToConvertKeepsItsTargetAndOrdersNothing)
{
    Group& s = NewGroup();
    ZVCPAttackSubGroupUnit& priest = Member(s, kzvcpBehaviourPriest);
    ZVComplexUnit* kept = AddEnemy(kSoldier, 15, 10);
    s.AttackTarget(priest, kept, U2DPoint<long>(), true);
    const ZVUnitGoal* goal = priest.GetUnit()->GetFrontGoal(0);
    ASSERT_NE(goal, nullptr);
    // Only a scout that cannot be converted is left to choose.
    ZVComplexUnit* immune = AddEnemy(military::kScout, 14, 10);
    sUpgrades[military::kScout]->mConversionImmune = 1;
    s.mPrimaryTargets = {Record(immune)};
    priest.AttackBestTarget(0);
    EXPECT_EQ(priest.GetTarget(), kept);
    EXPECT_EQ(priest.GetUnit()->GetFrontGoal(0), goal);
}

// The crusader's score of the enemy soldier 5 tiles away, in single
// precision, against what it would be with a changed condition.
TEST_F(ConverterTactics, TheCrusadersScoreOnlyRatesEnemiesWorthWinningOver)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    // The soldier is worth more than the archer.
        archer.mCostValue = 5;
        soldier.mCostValue = 40;
    Group& s = NewGroup();
    ZVCPAttackSubGroupUnit& crusader = Member(s, kzvcpBehaviourCrusader);
    ZVComplexUnit* e = AddEnemy(kSoldier, 15, 10);
    const float plain = crusader.ScoreTarget(Record(e), true);
    EXPECT_GT(plain, 0.0f);
    // The ordinary score is another.
    EXPECT_NE(crusader.ScoreTarget(Record(e), false), plain);

    struct Case {
        const char* name;
        std::function<void()> set, undo;
        std::function<float(float)> expected;
        float tolerance = 0.0f;
    };
    const Case cases[] = {
        {"worth no more and not favoured", [&] { soldier.mCostValue = 5; },
         [&] { soldier.mCostValue = 40; }, [](float) { return 0.0f; }},
        {"an armour its attack cannot damage", [&] { soldier.mClassFlags.Set(29); },
         [&] { soldier.mClassFlags.Clear(29); }, [](float) { return 0.0f; }},
        {"of a player at peace", [&] { mPlayer->SetDiplomaticStance(mEnemy->GetPlayerNumber(), 0); },
         [&] { mPlayer->SetDiplomaticStance(mEnemy->GetPlayerNumber(), 1); }, [](float) { return 0.0f; }},
        // No positive normaliser: the threat adds nothing (and never an
        // infinite or negative amount).
        {"a zero threat normaliser", [] { Targeting(0); }, [] { ZVGetTable(kTargetingTable)->Assign({}); },
         [](float s) { return s; }},
        {"a negative threat normaliser", [] { Targeting(-7); }, [] { ZVGetTable(kTargetingTable)->Assign({}); },
         [](float s) { return s; }},
        // The threat points over three times 10, then the archer's 1.4 in
        // range (the sum's rounding aside).
        {"a threat normaliser of 10", [] { Targeting(10); }, [] { ZVGetTable(kTargetingTable)->Assign({}); },
         [&](float s) {
             const float p = float(crusader.ThreatScore(Record(e)));
             EXPECT_GT(p, 0.0f);
             return s + 1.4f * std::min(20.0f, 20.0f * p / 30.0f);
         },
         1e-4f},
        // Crowding: 0.068 per order aimed at it, capped at 0.98 (15 orders
        // would take 1.02).
        {"fourteen orders aimed", [&] { e->mAttackerCount = 14; }, [&] { e->mAttackerCount = 0; },
         [](float s) { return s * (1.0f - 0.068f * 14.0f); }},
        {"fifteen orders aimed", [&] { e->mAttackerCount = 15; }, [&] { e->mAttackerCount = 0; },
         [](float s) { return s * (1.0f - 0.98f); }},
        {"forty orders aimed", [&] { e->mAttackerCount = 40; }, [&] { e->mAttackerCount = 0; },
         [](float s) { return s * (1.0f - 0.98f); }},
    };
    for (const Case& c : cases) {
        c.set();
        const float got = crusader.ScoreTarget(Record(e), true);
        EXPECT_TRUE(std::isfinite(got)) << c.name;
        if (c.tolerance > 0.0f)
            EXPECT_NEAR(got, c.expected(plain), c.tolerance) << c.name;
        else
            EXPECT_EQ(got, c.expected(plain)) << c.name;
        c.undo();
    }
    // A family it goes after is worth it even when cheaper: soldiers of
    // family 1 (an armour hit and converted as 0 is).
    soldier.mCostValue = 5;
    soldier.mUnitType = 1;
    const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
    ZVTableRecord full(family->mLayout);
    for (uint32_t c = 0; c < 76; ++c) full.SetInt(108 + 4 * c, 100);
    ZVGetTable(kFamilyTable)->Assign({full, full});
    const ZVTableInfo* hits = ZVFindTableInfo(kToHitTable);
    std::vector<ZVTableRecord> rows(6, ZVTableRecord(hits->mLayout));
    rows[0].SetInt(108, 100);
    rows[1].SetInt(108, 100);
    ZVGetTable(kToHitTable)->Assign(rows);
    EXPECT_EQ(crusader.ScoreTarget(Record(e), true), 0.0f);
    archer.mFavouredTargetFamilies = {1, 0, 0};
    EXPECT_GT(crusader.ScoreTarget(Record(e), true), 0.0f);
}

TEST_F(ConverterTactics, ACrusaderConvertsTheWorthyAndFightsTheRest)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
        archer.mCostValue = 5;
        soldier.mCostValue = 40;
    Group& s = NewGroup();
    ZVCPAttackSubGroupUnit& crusader = Member(s, kzvcpBehaviourCrusader);
    ZVComplexUnit* e = AddEnemy(kSoldier, 15, 10);
    s.mPrimaryTargets = {Record(e)};
    crusader.AttackBestTarget(0);
    ASSERT_NE(AttackOn(*crusader.GetUnit(), e), nullptr);
    EXPECT_EQ(crusader.GetUnit()->GetStateCode(), kConvertState);

    // Only enemies of lower worth: they score 0 as conversions, and the
    // crusader fights.
    Group& t = NewGroup();
    ZVCPAttackSubGroupUnit& fighter = Member(t, kzvcpBehaviourCrusader, 12.0f);
    soldier.mCostValue = 1;
    ZVComplexUnit* cheap = AddEnemy(kSoldier, 16, 10);
    t.mPrimaryTargets = {Record(cheap)};
    EXPECT_EQ(fighter.ScoreTarget(Record(cheap), true), 0.0f);
    fighter.AttackBestTarget(0);
    ASSERT_NE(AttackOn(*fighter.GetUnit(), cheap), nullptr);
    EXPECT_EQ(fighter.GetUnit()->GetStateCode(), kAttackState);
    // It may use its power where the base could not attack.
    EXPECT_TRUE(fighter.CanAttackTarget(*cheap, false, false));
}

} // namespace
} // namespace tactics
