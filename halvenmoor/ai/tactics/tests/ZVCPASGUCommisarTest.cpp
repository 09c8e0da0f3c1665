// The commisar: which ally it inspires, when it seeks one, its own steps
// and its saved search time.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/ai/tactics/ZVCPASGUCommisar.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The unit-set table, and the set the power takes its targets from.
constexpr int32_t kUnitSetTable = 22, kSoldiers = 5;

class SetClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return ZVGetUnitClass(int32_t(c)) != nullptr; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

class Group : public ZVTestLandSubGroup {
public:
    using ZVTestLandSubGroup::ZVTestLandSubGroup;
    void Join(ZVCPAttackSubGroupUnit* member) { mMembers.push_back(member); }
};

class CommisarTactics : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        // The power: soldiers within 2 tiles.
        std::vector<ZVTableRecord> sets(size_t(kSoldiers + 1), ZVTableRecord(ZVFindTableInfo(kUnitSetTable)->mLayout));
        sets[size_t(kSoldiers)].SetInt(104, kSoldiers);
        sets[size_t(kSoldiers)].SetInt(168, kSoldier);
        ZVGetTable(kUnitSetTable)->Assign(sets);
        gUnitSetManager.SetClassTable(&mClasses);
        ASSERT_EQ(gUnitSetManager.Load(), 0);
        // The fixture's classes were made before the sets: asked in full.
        gUnitSetManager.SetBitsReady(false);
        ZVCCOneTimeAreaOfEffect power;
        power.mType = kzvcpInspireCalamity;
        power.mAreaEffectID = kSoldiers;
        power.mAreaRadius = 2.0f;
        ZVCalamityManager::GetSingleton().SetCalamityClass(power);
        ZVGetUnitGrid().Reset(64, 64, 4);
    }
    void TearDown() override
    {
        ZVGetUnitGrid().Clear();
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        gUnitSetManager.Clear();
        gUnitSetManager.SetClassTable(nullptr);
        ZVGetTable(kUnitSetTable)->Assign({});
        Tactics::TearDown();
    }
    Group& NewGroup()
    {
        auto* s = new Group(mPlayer.get());
        mSubGroups.push_back(s);
        return *s;
    }
    ZVCPAttackSubGroupUnit& Join(Group& s, int32_t classId, float x, float y, uint32_t code)
    {
        ZVCPAttackSubGroupUnit* m = CreateTacticsObject(Placed(classId, x, y), &s, code);
        s.Join(m);
        m->GetUnit()->ClearGoalQueue(0);
        return *m;
    }
    // The commisar (an archer) away from the ally (a soldier at 20, 20).
    ZVCPASGUCommisar& NewCommisar(Group& s)
    {
        return static_cast<ZVCPASGUCommisar&>(Join(s, kArcher, 40.0f, 40.0f, kzvcpBehaviourCommisar));
    }
    // Friends of ours at an attack around (20, 20).
    void Fighting(int n, float x = 20.0f, float y = 20.0f)
    {
        static const float around[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 2}};
        if (mFoe == nullptr) mFoe = AddEnemy(kSoldier, 30, 30);
        for (int i = 0; i < n; ++i) {
            ZVComplexUnit* u = Placed(kSoldier, x + around[i][0], y + around[i][1]);
            u->ClearGoalQueue(0);
            u->AssignGoal(new ZVUGAttackUnit(u, mFoe, false), false, 0);
            u->RefreshGoalPointers();
            ASSERT_NE(u->GetCurrentGoal(), nullptr);
        }
    }
    // A unit of ours the world's grid lists.
    ZVComplexUnit* Placed(int32_t classId, float x, float y)
    {
        ZVComplexUnit* u = Add(classId, x, y);
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
    ZVComplexUnit* PlacedEnemy(int32_t classId, int32_t x, int32_t y)
    {
        ZVComplexUnit* u = AddEnemy(classId, x, y);
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
    SetClasses mClasses;
    ZVComplexUnit* mFoe = nullptr;
};

TEST_F(CommisarTactics, AnAllyIsInspiredFromAScoreOf36)
{
    // Hit points of 100 and friends at an attack around it; 70 % with 3
    // friends is exactly 3.6.
    struct Case {
        int32_t hitPoints;
        int friends;
        bool chosen;
    };
    const Case cases[] = {
        {100, 4, true}, {100, 3, false}, {30, 3, true}, {30, 2, false}, {70, 3, true}, {71, 3, false},
    };
    for (const Case& c : cases) {
        Group& s = NewGroup();
        ZVCPASGUCommisar& commisar = NewCommisar(s);
        ZVCPAttackSubGroupUnit& ally = Join(s, kSoldier, 20.0f, 20.0f, 0);
        ally.GetUnit()->mHitPoints = c.hitPoints;
        Fighting(c.friends);
        EXPECT_EQ(commisar.FindAllyToInspire(), c.chosen) << c.hitPoints << " " << c.friends;
        EXPECT_EQ(commisar.GetPartner() == &ally, c.chosen) << c.hitPoints << " " << c.friends;
        // Other tests' friends stay out of reach of the next.
        for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* cu = dynamic_cast<ZVComplexUnit*>(u)) cu->ClearGoalQueue(0);
    }
}

TEST_F(CommisarTactics, OnlyMembersOfThePowersSetAndOnlyFightingFriendsCount)
{
    Group& s = NewGroup();
    ZVCPASGUCommisar& commisar = NewCommisar(s);
    // An archer is not of the set, however many fight around it.
    Join(s, kArcher, 20.0f, 20.0f, 0);
    Fighting(5);
    EXPECT_FALSE(commisar.FindAllyToInspire());
    EXPECT_EQ(commisar.GetPartner(), nullptr);
    // An enemy's units at an attack do not count, nor ours idle.
    ZVCPAttackSubGroupUnit& ally = Join(s, kSoldier, 10.0f, 10.0f, 0);
    for (auto [x, y] : {std::pair{11, 10}, {9, 10}, {10, 11}, {10, 9}}) {
        ZVComplexUnit* e = PlacedEnemy(kSoldier, x, y);
        e->AssignGoal(new ZVUGAttackUnit(e, ally.GetUnit(), false), false, 0);
        e->RefreshGoalPointers();
    }
    Placed(kSoldier, 11.0f, 11.0f)->ClearGoalQueue(0);
    EXPECT_FALSE(commisar.FindAllyToInspire());
    // Without the power's class nothing is chosen.
    Fighting(4, 10.0f, 10.0f);
    ZVCalamityManager::GetSingleton().ClearCalamityClasses();
    EXPECT_FALSE(commisar.FindAllyToInspire());
}

TEST_F(CommisarTactics, SeekingDrawsItsNextTimeAndSometimesDropsTheAlly)
{
    struct Case {
        double draw;
        int friends;
        bool hurt;
        bool seeks;
        uint32_t low, high;  // the next search's bounds
    };
    const Case cases[] = {
        {0.5, 4, false, true, 30000, 180000},
        {0.15, 4, false, true, 30000, 180000},
        // A draw below 0.15 drops the ally, unless the commisar is hurt.
        {0.1, 4, false, false, 15000, 70000},
        {0.1, 4, true, true, 30000, 180000},
        {0.5, 0, false, false, 15000, 70000},
    };
    for (const Case& c : cases)
        for (bool high : {false, true}) {
            Group& s = NewGroup();
            ZVCPASGUCommisar& commisar = NewCommisar(s);
            Join(s, kSoldier, 20.0f, 20.0f, 0);
            Fighting(c.friends);
            if (c.hurt) {
                commisar.GetUnit()->mHitPoints = 45;
                commisar.GetUnit()->mAttacker.Set(mFoe);
            }
            mTakeHigh = high;
            mScript = {c.draw};
            commisar.mAllyCheckTime = 5000;
            EXPECT_FALSE(commisar.IsTimeToSeekAlly(4999));
            EXPECT_EQ(commisar.mAllyCheckTime, 5000u);
            EXPECT_EQ(commisar.IsTimeToSeekAlly(5000), c.seeks) << c.draw;
            EXPECT_EQ(commisar.GetPartner() != nullptr, c.seeks) << c.draw;
            EXPECT_EQ(commisar.mAllyCheckTime, 5000 + (high ? c.high : c.low)) << c.draw;
            commisar.GetUnit()->mAttacker.Set(nullptr);
            for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                if (auto* cu = dynamic_cast<ZVComplexUnit*>(u)) cu->ClearGoalQueue(0);
        }
}

TEST_F(CommisarTactics, InspiringWithoutThePowerOrdersNothingAndEndsWhenTheAllyIsGone)
{
    Group& s = NewGroup();
    ZVCPASGUCommisar& commisar = NewCommisar(s);
    ZVCPAttackSubGroupUnit& ally = Join(s, kSoldier, 20.0f, 20.0f, 0);
    Fighting(4);
    s.mPrimaryTargets = {{mFoe->GetID(), 0, 0}};
    commisar.mAction = 300;
    commisar.mAttackTimer = 1000000;
    // A target held and alive, nothing else to do: time to seek.
    commisar.SetTarget(mFoe);
    mScript = {0.5};
    commisar.Think(1000);
    EXPECT_EQ(commisar.mAction, 203u);
    EXPECT_EQ(commisar.GetPartner(), &ally);
    // The class lists no power of the calamity: nothing was ordered.
    EXPECT_EQ(commisar.GetUnit()->GetFrontGoal(0), nullptr);
    // No cast running: the inspiring is over at once.
    EXPECT_TRUE(commisar.TestCondition(202, 2000));
    commisar.Think(2000);
    EXPECT_EQ(commisar.mAction, 800u);
    // Idle again: the ally and the time go.
    commisar.mAllyCheckTime = 99;
    commisar.SetAction(0, 3000);
    EXPECT_EQ(commisar.GetPartner(), nullptr);
    EXPECT_EQ(commisar.mAllyCheckTime, 0u);
}

TEST_F(CommisarTactics, TheLastNodeOfThePowerIsCastOnTheAlly)
{
    // Two of the class's nodes start the power, one another calamity.
    const auto power = [this](int32_t id, int32_t calamity) {
        ZVTechTreeNode* node = Node(id);
        ASSERT_NE(node, nullptr);
        auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
        data->mSubKind = 41;
        data->mItemValue = calamity;
        node->mData = data;
    };
    power(census::kDrillNode, int32_t(kzvcpInspireCalamity));
    power(census::kCraftNode, int32_t(kzvcpInspireCalamity));
    power(census::kAdvanceNode, 10);
    ZVGetUnitClass(kArcher)->mCommandItemIds = {census::kDrillNode, census::kCraftNode, census::kAdvanceNode};
    Group& s = NewGroup();
    ZVCPASGUCommisar& commisar = NewCommisar(s);
    ZVCPAttackSubGroupUnit& ally = Join(s, kSoldier, 20.0f, 20.0f, 0);
    // Without an ally nothing is cast.
    commisar.CastOnAlly();
    EXPECT_EQ(commisar.GetUnit()->GetFrontGoal(0), nullptr);
    commisar.SetPartner(&ally);
    commisar.SetAction(203, 1000);
    EXPECT_EQ(commisar.mAction, 203u);
    const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(commisar.GetUnit()->GetFrontGoal(0));
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetTarget(), ally.GetUnit());
    EXPECT_EQ(cast->GetTileX(), 20);
    EXPECT_EQ(cast->GetTileY(), 20);
    EXPECT_EQ(cast->GetTechID(), uint32_t(census::kCraftNode));
    EXPECT_TRUE(cast->IsCommanded());
    EXPECT_EQ(commisar.GetUnit()->GetStateCode(), 8000);
    // While the cast runs on a living ally the inspiring goes on.
    commisar.GetUnit()->RefreshGoalPointers();
    ASSERT_EQ(commisar.GetUnit()->GetCurrentGoal(), cast);
    EXPECT_FALSE(commisar.TestCondition(202, 2000));
    ally.GetUnit()->mHitPoints = 0;
    EXPECT_TRUE(commisar.TestCondition(202, 2000));
}

TEST_F(CommisarTactics, TheSearchTimeIsSavedAndTheReloadedCommisarGoesOnAlike)
{
    Group& s = NewGroup();
    ZVCPASGUCommisar& commisar = NewCommisar(s);
    ZVCPAttackSubGroupUnit& ally = Join(s, kSoldier, 20.0f, 20.0f, 0);
    Fighting(4);
    commisar.mAllyCheckTime = 123456;
    commisar.SetPartner(&ally);
    const std::vector<uint8_t> bytes = Save(s);
    long result = 0;
    ZVTestLandSubGroup* back = Load(bytes, bytes.size(), result);
    ASSERT_NE(back, nullptr) << result;
    ASSERT_EQ(back->GetMembers().size(), 2u);
    auto* again = dynamic_cast<ZVCPASGUCommisar*>(back->GetMembers()[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mAllyCheckTime, 123456u);
    EXPECT_EQ(back->RepairPointers(), 0);
    EXPECT_EQ(again->GetPartner(), back->GetMembers()[1]);
    EXPECT_EQ(Save(*back), bytes);
    EXPECT_EQ(Checksum(*back), Checksum(s));
    // Both go on the same: the ally dies, both search at the same time and
    // draw the same next time.
    ally.GetUnit()->mHitPoints = 0;
    for (ZVCPASGUCommisar* c : {&commisar, again}) {
        mScript = {0.5};
        EXPECT_FALSE(c->IsTimeToSeekAlly(123455));
        EXPECT_FALSE(c->IsTimeToSeekAlly(123456));
    }
    EXPECT_EQ(again->mAllyCheckTime, commisar.mAllyCheckTime);
    EXPECT_EQ(again->mAllyCheckTime, 123456u + 15000u);

    // A record of the minor before has no search time: it reads as 0, and
    // a record cut short anywhere fails.
    const std::vector<uint8_t> older = Save(s, kzvcpCommisarRecordMinor - 1);
    // (2.73 adds the sub-group's measured position and its expiry.)
    EXPECT_EQ(older.size() + 4 + 12, Save(s).size());
    ZVTestLandSubGroup* old = Load(older, older.size(), result, kzvcpSubGroupLand, kzvcpCommisarRecordMinor - 1);
    ASSERT_NE(old, nullptr);
    auto* fromOld = dynamic_cast<ZVCPASGUCommisar*>(old->GetMembers()[0]);
    ASSERT_NE(fromOld, nullptr);
    EXPECT_EQ(fromOld->mAllyCheckTime, 0u);
    const std::vector<uint8_t> now = Save(s);
    for (size_t cut : {now.size() - 1, now.size() - 4, now.size() / 2})
        EXPECT_EQ(Load(now, cut, result), nullptr) << cut;
}

} // namespace
} // namespace tactics
