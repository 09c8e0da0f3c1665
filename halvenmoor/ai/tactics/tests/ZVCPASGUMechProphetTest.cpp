// The mechanical caster and its six powers, the special-operations unit
// and its building bomb, and the priest prophet.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "halvenmoor/ai/tactics/ZVCPASGUMechProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPriestProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUSpecialOps.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace tactics {
namespace {

using census::kSoldier;
using military::kTower;

constexpr int32_t kCost = 20;

class CasterGroup : public ZVTestLandSubGroup {
public:
    using ZVTestLandSubGroup::ZVTestLandSubGroup;
    void Join(ZVCPAttackSubGroupUnit* member)
    {
        member->Reference();
        mMembers.push_back(member);
    }
};

class MechCasters : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        auto* map = new FullMap;
        gWorld.SetMap(map);
        // Friends may be placed anywhere on it.
        ZVGetUnitServices().mMap = map;
        sUpgrades[kSoldier]->mMovementMask = 0xFFFFFFFFu;
        for (uint32_t id : {1u, 9u, 13u, 15u, 16u, 17u, 18u, 19u, 25u}) {
            ZVLocationCalamityClass c;
            c.mType = id;
            c.mCost = kCost;
            ZVCalamityManager::GetSingleton().SetCalamityClass(c);
        }
        ZVGetComputerPlayerServices().mGameTime = [this] { return mNow; };
        // Every attack type hits every damage type fully.
        const ZVTableInfo* hits = ZVFindTableInfo(20);
        ASSERT_NE(hits, nullptr);
        ZVTableRecord row(hits->mLayout);
        for (uint32_t c = 0; c < 6; ++c) row.SetInt(108 + 4 * c, 100);
        ZVGetTable(20)->Assign(std::vector<ZVTableRecord>(6, row));
    }
    void TearDown() override
    {
        for (ZVCPAttackSubGroupUnit* m : mCasters) m->Dereference();
        ZVGetTable(20)->Assign({});
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        // The units leave the map's tiles before the map goes.
        Tactics::TearDown();
        ZVGetUnitServices().mMap = nullptr;
        gWorld.SetMap(nullptr);
    }
    CasterGroup& NewGroup()
    {
        auto* s = new CasterGroup(mPlayer.get());
        mSubGroups.push_back(s);
        return *s;
    }
    template <class T = ZVCPASGUMechProphet>
    T& NewCaster(CasterGroup& s, uint32_t code, float x = 20.0f, float y = 20.0f)
    {
        ZVComplexUnit* unit = Add(kSoldier, x, y);
        unit->mAbilityPoints = 50;
        auto* p = dynamic_cast<T*>(CreateTacticsObject(unit, &s, code));
        EXPECT_NE(p, nullptr);
        s.Join(p);
        mCasters.push_back(p);
        return *p;
    }
    // An enemy as a target of the sub-group with its neighbour count.
    ZVComplexUnit* Target(CasterGroup& s, int32_t classId, int32_t x, int32_t y, int32_t neighbours = 0)
    {
        ZVComplexUnit* e = AddEnemy(classId, x, y);
        s.mPrimaryTargets.push_back({e->GetID(), neighbours, 0});
        return e;
    }
    static void Attack(ZVComplexUnit& attacker, ZVComplexUnit& target)
    {
        attacker.AssignGoal(new ZVUGAttackUnit(&attacker, &target, true), false, 0);
        attacker.RefreshGoalPointers();
    }
    uint32_t mNow = 1000;
    std::vector<ZVCPAttackSubGroupUnit*> mCasters;
};

// The threshold of each power: its default, then a total exactly at it
// passes with its aim, and a total a hair below it is rejected, stored as
// 0 and gives up its aim.
TEST_F(MechCasters, EachPowersTotalAtItsThresholdPassesAndBelowItIsRejectedAsZero)
{
    sUpgrades[kSoldier]->mRangeBonus = 3.0f;
    CasterGroup& s = NewGroup();
    ZVCPASGUMechProphet& p = NewCaster(s, kzvcpBehaviourMechProphet);
    auto& ops = NewCaster<ZVCPASGUSpecialOps>(s, kzvcpBehaviourSpecialOps, 21.0f, 21.0f);
    // A bold friend of the sub-group, far from the enemy.
    ZVCPAttackSubGroupUnit* friendly = CreateTacticsObject(Add(kSoldier, 10.0f, 10.0f), &s, 0);
    friendly->mCourage = 0.8f;
    s.Join(friendly);
    mCasters.push_back(friendly);
    // An enemy in a pair, out to attack the friend; and an enemy building.
    ZVComplexUnit* enemy = Target(s, kSoldier, 24, 20, 1);
    Attack(*enemy, *friendly->GetUnit());
    ZVComplexUnit* tower = Target(s, kTower, 30, 30);
    ASSERT_TRUE(tower->GetClass()->IsBuilding());

    struct Case {
        uint32_t id;
        float threshold;
        ZVComplexUnit* aim;     // the target unit a passing total keeps
        int32_t tileX;          // and the aim's tile
    };
    const Case cases[] = {
        {kzvcpTimeWarpCalamity, 0.5f, tower, 30},
        {kzvcpTeleportCalamity, 0.8f, friendly->GetUnit(), 30},
        {kzvcpShieldBatteryCalamity, 0.05f, friendly->GetUnit(), 24},
        {kzvcpNanoVirusCalamity, 0.35f, enemy, 24},
        {kzvcpInfernoCalamity, 0.45f, enemy, 24},
        {kzvcpAntiMatterStormCalamity, 0.5f, nullptr, 0},
        {1, 0.5f, tower, 30},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(
            c.id == 1 ? ops.CreateCalamityAnalyzer(0, c.id) : p.CreateCalamityAnalyzer(0, c.id));
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->mCalamityID, c.id);
        float* threshold = nullptr;
        if (auto* e = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerEnemyPickBase*>(a.get())) threshold = &e->mThreshold;
        if (auto* e = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerSplashPickBase*>(a.get())) threshold = &e->mThreshold;
        if (auto* e = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm*>(a.get())) threshold = &e->mThreshold;
        if (auto* e = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerBuildingBomb*>(a.get())) threshold = &e->mThreshold;
        ASSERT_NE(threshold, nullptr) << c.id;
        EXPECT_FLOAT_EQ(*threshold, c.threshold) << c.id;
        // The total with nothing held back.
        *threshold = 0.0f;
        mScript = {0.5};
        const float total = a->Evaluate();
        ASSERT_GT(total, 0.0f) << c.id;
        *threshold = total;
        mScript = {0.5};
        a->mRejected = 1;
        EXPECT_EQ(a->Evaluate(), total) << c.id;
        EXPECT_EQ(a->mScore, total) << c.id;
        EXPECT_EQ(a->mRejected, 0) << c.id;
        if (c.aim != nullptr) {
            EXPECT_EQ(a->GetTargetUnit(), c.aim) << c.id;
            EXPECT_EQ(a->mTargetTileX, c.tileX) << c.id;
        }
        ASSERT_NE(a->GetTargetUnit(), nullptr) << c.id;
        *threshold = std::nextafter(total, 10.0f);
        mScript = {0.5};
        EXPECT_EQ(a->Evaluate(), 0.0f) << c.id;
        EXPECT_EQ(a->mScore, 0.0f) << c.id;
        EXPECT_EQ(a->mRejected, 1) << c.id;
        EXPECT_EQ(a->GetTargetUnit(), nullptr) << c.id;
        if (auto* f = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerFriendPickBase*>(a.get())) {
            EXPECT_EQ(f->GetFriendUnit(), nullptr) << c.id;
        }
    }
    sUpgrades[kSoldier]->mRangeBonus = 0.0f;
}

// The totals by hand: a time warp adds 0.35 of its draw to the best enemy's
// score and never reaches 0.5 from a score of 0.1; the nano virus and the
// inferno grow by the crowd and shrink to a twentieth in an own town.
TEST_F(MechCasters, TheTimeWarpAndNanoVirusTotalsFollowTheirTerms)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUMechProphet& p = NewCaster(s, kzvcpBehaviourMechProphet);
    ZVComplexUnit* lone = Target(s, kSoldier, 24, 20, 0);
    auto* warp = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerTimeWarp*>(p.CreateCalamityAnalyzer(0, 15));
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> own(warp);
    ASSERT_NE(warp, nullptr);
    // A soldier of family 0 (the statistics' family): 0.3, and 5 of 300
    // attack.
    const float score = warp->ScoreEnemy(*lone);
    EXPECT_FLOAT_EQ(score, 0.3f + 0.3f * (5.0f / 300.0f));
    mScript = {0.5};
    EXPECT_FLOAT_EQ(warp->Evaluate(), score + 0.35f * (0.45f + 0.55f * 0.5f));
    // More than two enemies, or no more units than enemies.
    EXPECT_TRUE(warp->ShouldEvaluate());
    NewCaster(s, kzvcpBehaviourMechProphet, 19.0f, 19.0f);
    EXPECT_FALSE(warp->ShouldEvaluate());

    // Nano virus: (0.35 + 0.65 x 0.5) x 0.35 x (1 + 0.15 x 3) on the
    // crowd of 3, aimed at the least crowded splash target.
    ZVComplexUnit* two = Target(s, kSoldier, 26, 20, 3);
    ZVComplexUnit* one = Target(s, kSoldier, 28, 20, 1);
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> nano(p.CreateCalamityAnalyzer(0, 19));
    ASSERT_NE(nano, nullptr);
    static_cast<ZVCPASGUProphetCalamityAnalyzerNanoVirus&>(*nano).mThreshold = 0.0f;
    mScript = {0.5};
    EXPECT_FLOAT_EQ(nano->Evaluate(), (0.35f + 0.65f * 0.5f) * 0.35f * (1.0f + 0.15f * 3.0f));
    EXPECT_EQ(nano->GetTargetUnit(), one);
    (void)two;
    // At its own threshold the same draw is rejected.
    static_cast<ZVCPASGUProphetCalamityAnalyzerNanoVirus&>(*nano).mThreshold = 0.35f;
    mScript = {0.0};
    EXPECT_EQ(nano->Evaluate(), 0.0f);
    EXPECT_EQ(nano->mRejected, 1);
}

// The teleport's friend must still be out of its reach of the enemy: a
// friend beside it is no candidate, and without one nothing is cast.
TEST_F(MechCasters, ATeleportNeedsAFriendStillOutOfReachOfTheEnemy)
{
    sUpgrades[kSoldier]->mRangeBonus = 3.0f;
    CasterGroup& s = NewGroup();
    ZVCPASGUMechProphet& p = NewCaster(s, kzvcpBehaviourMechProphet);
    ZVCPAttackSubGroupUnit* friendly = CreateTacticsObject(Add(kSoldier, 25.0f, 20.0f), &s, 0);
    friendly->mCourage = 0.8f;
    s.Join(friendly);
    mCasters.push_back(friendly);
    ZVComplexUnit* enemy = Target(s, kSoldier, 24, 20, 0);
    (void)enemy;
    auto* port = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerTeleport*>(p.CreateCalamityAnalyzer(0, 16));
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> own(port);
    ASSERT_NE(port, nullptr);
    // Any total with an enemy and a friend passes.
    port->mThreshold = 0.01f;
    mScript = {0.5};
    EXPECT_EQ(port->Evaluate(), 0.0f);
    EXPECT_EQ(port->GetTargetUnit(), nullptr);
    // Far off it is one; a timid one is not.
    friendly->GetUnit()->SetTilePosition(10, 10);
    mScript = {0.5};
    EXPECT_GT(port->Evaluate(), 0.0f);
    EXPECT_EQ(port->GetTargetUnit(), friendly->GetUnit());
    EXPECT_EQ(port->mTargetTileX, 24);
    friendly->mCourage = 0.4f;
    mScript = {0.5};
    EXPECT_EQ(port->Evaluate(), 0.0f);
    sUpgrades[kSoldier]->mRangeBonus = 0.0f;
}

// The mechanical caster's choice among its powers, pinned for every draw
// 0.5: against a crowd of five soldiers the time warp (0.55875, at the
// first of the equal soldiers) outscores the nano virus (0.23625 x 1.6 on
// the crowd of 4); the storm stays below its threshold and the inferno,
// without citizens or flag-2-or-3 targets, is not rated.
TEST_F(MechCasters, TheMechanicalCasterCastsItsBestPowerAtThePinnedAim)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUMechProphet& p = NewCaster(s, kzvcpBehaviourMechProphet);
    for (const auto& [x, y, n] : std::vector<std::array<int32_t, 3>>{
             {26, 20, 2}, {27, 20, 4}, {28, 20, 2}, {27, 21, 2}, {27, 19, 2}})
        Target(s, kSoldier, x, y, n);
    for (uint32_t id : {15u, 19u, 17u, 18u}) p.AddAnalyzer(p.CreateCalamityAnalyzer(0, id));
    ASSERT_EQ(p.GetAnalyzers().size(), 4u);
    mScript.clear();
    EXPECT_TRUE(p.TryCastCalamity(mNow));
    const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(p.GetUnit()->GetFrontGoal(0));
    ASSERT_NE(cast, nullptr);
    // Storm: (0.25 + 0.225) x 0.35 + 5 x 0.05 = 0.41625 (no ranged or
    // flag-27 units) is below its 0.5; time warp: 0.305 + 0.25375 = 0.55875.
    float warp = 0.0f, storm = 0.0f, nano = 0.0f;
    for (const ZVCPASGUProphetCalamityAnalyzerBase* a : p.GetAnalyzers()) {
        if (a->mCalamityID == 15) warp = a->mScore;
        if (a->mCalamityID == 18) storm = a->mScore;
        if (a->mCalamityID == 19) nano = a->mScore;
    }
    EXPECT_FLOAT_EQ(storm, 0.0f);
    EXPECT_FLOAT_EQ(nano, (0.35f + 0.65f * 0.5f) * 0.35f * (1.0f + 0.15f * 4.0f));
    EXPECT_FLOAT_EQ(warp, 0.3f + 0.3f * (5.0f / 300.0f) + 0.35f * (0.45f + 0.55f * 0.5f));
    EXPECT_EQ(cast->GetCalamityType(), 15u);
    EXPECT_EQ(cast->GetTileX(), 26);
    EXPECT_EQ(cast->GetTileY(), 20);
}

// A caster whose keep-away test answers as told.
class Cornered : public ZVCPASGUMechProphet {
public:
    using ZVCPASGUMechProphet::ZVCPASGUMechProphet;
    bool IsEnergyUnitUnderAttack() override { return mCornered; }
    bool mCornered = true;
};

// Casting with no valid cast left: the mechanical caster keeps away first
// when it should, the caster searches for targets.
TEST_F(MechCasters, TheMechanicalCasterTestsKeepingAwayBeforeItsCast)
{
    CasterGroup& s = NewGroup();
    Target(s, kSoldier, 24, 20);
    auto* m = new Cornered(Add(kSoldier, 20.0f, 20.0f), &s);
    s.Join(m);
    mCasters.push_back(m);
    m->AddAnalyzer(m->CreateCalamityAnalyzer(0, 15));
    m->mAction = 300;
    m->Think(mNow);
    EXPECT_EQ(m->mAction, 905u);
    m->mCornered = false;
    m->mAction = 300;
    m->Think(mNow);
    EXPECT_EQ(m->mAction, 800u);
}

TEST_F(MechCasters, TheFactoriesBuildTheirOwnPowersAndPassTheRestOn)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUMechProphet& p = NewCaster(s, kzvcpBehaviourMechProphet);
    auto& ops = NewCaster<ZVCPASGUSpecialOps>(s, kzvcpBehaviourSpecialOps, 22.0f, 20.0f);
    mPlayer->GetParameters().mDifficultyLevel = 1;
    struct Case {
        uint32_t id;
        bool (*is)(ZVCPASGUProphetCalamityAnalyzerBase*);
    };
    const Case mech[] = {
        {13, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerShieldBattery); }},
        {15, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerTimeWarp); }},
        {16, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerTeleport); }},
        {17, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerInferno); }},
        {18, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm); }},
        {19, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerNanoVirus); }},
        {9, [](ZVCPASGUProphetCalamityAnalyzerBase* a) { return typeid(*a) == typeid(ZVCPASGUProphetCalamityAnalyzerVolcano); }},
    };
    for (const Case& c : mech) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(p.CreateCalamityAnalyzer(0, c.id));
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_TRUE(c.is(a.get())) << c.id;
        EXPECT_EQ(a->mCalamityID, c.id);
        EXPECT_EQ(a->mPowerCost, kCost);
    }
    // The plain caster knows none of the six; the mechanical one no bomb.
    ZVCPASGUProphet& plain = NewCaster<ZVCPASGUProphet>(s, kzvcpBehaviourProphet, 23.0f, 20.0f);
    for (uint32_t id : {13u, 15u, 16u, 17u, 18u, 19u}) EXPECT_EQ(plain.CreateCalamityAnalyzer(0, id), nullptr) << id;
    EXPECT_EQ(p.CreateCalamityAnalyzer(0, 1), nullptr);
    // The bomb: on the fourth shared timer with the long cool-down.
    for (uint32_t id : {1u, 25u}) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(ops.CreateCalamityAnalyzer(0, id));
        ASSERT_NE(dynamic_cast<ZVCPASGUProphetCalamityAnalyzerBuildingBomb*>(a.get()), nullptr) << id;
        EXPECT_EQ(a->mCooldownSlot, 4u);
        EXPECT_EQ(a->mCooldown, 120000u);
    }
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> volcano(ops.CreateCalamityAnalyzer(0, 9));
    EXPECT_NE(dynamic_cast<ZVCPASGUProphetCalamityAnalyzerVolcano*>(volcano.get()), nullptr);
    // A calamity the manager does not know gets none.
    ZVCalamityManager::GetSingleton().ClearCalamityClasses();
    for (uint32_t id : {1u, 13u, 15u, 19u}) {
        EXPECT_EQ(ops.CreateCalamityAnalyzer(0, id), nullptr) << id;
        EXPECT_EQ(p.CreateCalamityAnalyzer(0, id), nullptr) << id;
    }
}

// The bomb goes to a wonder before any building is rated; among buildings
// to the best rated, a gate 0.05 over an equal wall; without a building
// among the targets it is not rated even for a hurt caster.
TEST_F(MechCasters, TheBuildingBombPrefersWondersThenTheBestRatedBuilding)
{
    CasterGroup& s = NewGroup();
    auto& ops = NewCaster<ZVCPASGUSpecialOps>(s, kzvcpBehaviourSpecialOps);
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> made(ops.CreateCalamityAnalyzer(0, 1));
    auto* bomb = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerBuildingBomb*>(made.get());
    ASSERT_NE(bomb, nullptr);
    // Only soldiers: not rated, hurt or not.
    Target(s, kSoldier, 24, 20);
    s.RebuildTargetCensus();
    EXPECT_FALSE(bomb->ShouldEvaluate());
    ops.GetUnit()->mHitPoints = 10;
    ops.GetUnit()->mAttacker.Set(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(s.mPrimaryTargets[0].mUnitID)));
    EXPECT_FALSE(bomb->ShouldEvaluate());

    // Two towers: the one of a gate's kind scores 0.05 more.
    ZVComplexUnit* wall = Target(s, kTower, 30, 30);
    ZVComplexUnit* gate = Target(s, kTower, 32, 30);
    s.RebuildTargetCensus();
    EXPECT_TRUE(bomb->ShouldEvaluate());
    ZVUnitClass& towers = *ZVGetUnitClass(kTower);
    const float plain = bomb->ScoreEnemy(&s.mPrimaryTargets[1]);
    EXPECT_FLOAT_EQ(plain, 0.19f + 0.05f * (6.0f / 300.0f));
    towers.mKind = 25;
    EXPECT_FLOAT_EQ(bomb->ScoreEnemy(&s.mPrimaryTargets[2]), plain + 0.05f);
    towers.mKind = 2;
    // Equal ratings: the one first in the sub-group's list.
    bomb->mThreshold = 0.0f;
    mScript = {0.5};
    EXPECT_FLOAT_EQ(bomb->Evaluate(), (0.45f + 0.55f * 0.5f) * 0.35f + plain);
    EXPECT_EQ(bomb->GetTargetUnit(), wall);
    // A building already bombed by a member is not rated.
    ops.GetUnit()->AssignGoal(new ZVUGCastCalamity(ops.GetUnit(), wall, 30, 30, 0, true, 1), false, 0);
    ops.GetUnit()->RefreshGoalPointers();
    mScript = {0.5};
    bomb->Evaluate();
    EXPECT_EQ(bomb->GetTargetUnit(), gate);

    // A wonder of the player (two of them: the farther first) wins over
    // every building, and grows the total by 1.45.
    ZVComplexUnit* nearWonder = Add(census::kTownCentre, 22.0f, 22.0f);
    ZVComplexUnit* farWonder = Add(census::kTownCentre, 40.0f, 40.0f);
    ZVTechTreeNode* node = Node(census::kTownCentreNode);
    auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
    data->mKind = 4;
    const auto before = node->mData;
    node->mData = data;
    s.mPrimaryTargets.push_back({farWonder->GetID(), 0, 0});
    s.mPrimaryTargets.push_back({nearWonder->GetID(), 0, 0});
    s.RebuildTargetCensus();
    ASSERT_GT(s.mTargetCensus.mCategory4BuildingCount, 0u);
    mScript = {0.5};
    const float total = bomb->Evaluate();
    EXPECT_EQ(bomb->GetTargetUnit(), farWonder);
    EXPECT_EQ(bomb->mTargetTileX, 40);
    EXPECT_FLOAT_EQ(total, (0.45f + 0.55f * 0.5f) * 0.35f * 1.45f + bomb->ScoreEnemy(&s.mPrimaryTargets.end()[-2]));
    node->mData = before;
}

// Condition 6 of a special-operations unit: at half health under attack.
TEST_F(MechCasters, ASpecialOperationsUnitIsBadlyHurtAtHalfHealth)
{
    CasterGroup& s = NewGroup();
    auto& ops = NewCaster<ZVCPASGUSpecialOps>(s, kzvcpBehaviourSpecialOps);
    ZVComplexUnit* e = Target(s, kSoldier, 24, 20);
    Attack(*e, *ops.GetUnit());
    const int32_t most = ops.GetUnit()->GetMaxHitPoints();
    for (uint32_t action : {0u, 300u}) {
        ops.mAction = action;
        ops.GetUnit()->mHitPoints = most / 2;
        EXPECT_TRUE(ops.TestCondition(6, mNow)) << action;
        ops.GetUnit()->mHitPoints = most / 2 + 1;
        EXPECT_FALSE(ops.TestCondition(6, mNow)) << action;
    }
    // It keeps away only as any member does.
    EXPECT_FALSE(ops.IsEnergyUnitUnderAttack());
}

// A caster that builds the analyzers its class's commands name as
// calamities.
template <class Base>
class Direct : public Base {
public:
    using Base::Base;
    ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t node, uint32_t) override
    {
        return Base::CreateCalamityAnalyzer(0, node);
    }
};

// Their analyzers' score, aim, target and rejected mark go into the
// caster's record and come back when the same powers are built again.
TEST_F(MechCasters, ASaveAndLoadKeepsTheAnalyzersFields)
{
    CasterGroup& s = NewGroup();
    ZVUnitClass& c = *ZVGetUnitClass(kSoldier);
    const auto savedCommands = c.mCommandItemIds;
    const auto check = [&](auto* p, auto make, std::vector<int32_t> commands) {
        c.mCommandItemIds = commands;
        p->BuildAnalyzers();
        ASSERT_EQ(p->GetAnalyzers().size(), commands.size());
        for (size_t i = 0; i < commands.size(); ++i) {
            ZVCPASGUProphetCalamityAnalyzerBase& a = *p->GetAnalyzers()[i];
            a.mScore = 0.25f + float(i);
            a.mTargetTileX = 10 + int32_t(i);
            a.mTargetTileY = 30 - int32_t(i);
            a.mTargetUnitID = 500 + uint32_t(i);
            a.mRejected = uint8_t(i % 2);
        }
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        p->Visit(w, kMajor, kMinor);
        ASSERT_EQ(w.Result(), 0);
        auto* q = make();
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        q->Visit(r, kMajor, kMinor);
        ASSERT_EQ(r.Result(), 0);
        q->BuildAnalyzers();
        ASSERT_EQ(q->GetAnalyzers().size(), commands.size());
        for (size_t i = 0; i < commands.size(); ++i) {
            const ZVCPASGUProphetCalamityAnalyzerBase& a = *q->GetAnalyzers()[i];
            EXPECT_EQ(a.mCalamityID, uint32_t(commands[commands.size() - 1 - i]));
            EXPECT_EQ(a.mScore, 0.25f + float(i));
            EXPECT_EQ(a.mTargetTileX, 10 + int32_t(i));
            EXPECT_EQ(a.mTargetTileY, 30 - int32_t(i));
            EXPECT_EQ(a.mTargetUnitID, 500 + uint32_t(i));
            EXPECT_EQ(a.mRejected, uint8_t(i % 2));
        }
        q->Dereference();
        p->Dereference();
    };
    ZVComplexUnit* unit = Add(kSoldier, 20.0f, 20.0f);
    check(new Direct<ZVCPASGUMechProphet>(unit, &s), [&] { return new Direct<ZVCPASGUMechProphet>(unit, &s); },
          {13, 15, 16, 17, 18, 19, 9});
    check(new Direct<ZVCPASGUSpecialOps>(unit, &s), [&] { return new Direct<ZVCPASGUSpecialOps>(unit, &s); },
          {1, 9, 25});
    c.mCommandItemIds = savedCommands;
}

// The attack and conversion states.
class ConvertStates : public ZVBehaviorStateMap {
public:
    const ZVBehaviorState* FindState(int32_t code) const override
    {
        return code == 2016 || code == 2004 ? &mRecord : nullptr;
    }

private:
    ZVBehaviorState mRecord;
};
ConvertStates sConvertStates;

// A power rated as told at the unit.
class FixedAnalyzer : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    FixedAnalyzer(ZVCPASGUProphet* p, ZVComplexUnit* at, float score)
        : ZVCPASGUProphetCalamityAnalyzerBase(p, 0, 15), mAt(at), mFixed(score)
    {
    }
    float Evaluate() override
    {
        SetTargetUnit(mAt);
        mTargetTileX = mAt->GetTileX();
        mTargetTileY = mAt->GetTileY();
        mScore = mFixed;
        return mScore;
    }
    ZVComplexUnit* mAt;
    float mFixed;
};

// The priest prophet draws once: above 0.6 it casts first; at or below,
// without anything to convert, it casts after the search; a priest prophet
// without attack never falls back to fighting.
TEST_F(MechCasters, APriestProphetDrawsOnceToCastFirstOrConvertFirst)
{
    ScriptAttacks();
    CasterGroup& s = NewGroup();
    auto& pp = NewCaster<ZVCPASGUPriestProphet>(s, kzvcpBehaviourPriestProphet);
    EXPECT_EQ(pp.mBehaviourKind, kzvcpBehaviourPriestProphet);
    ZVComplexUnit* e = Target(s, kSoldier, 24, 20);
    pp.AddAnalyzer(new FixedAnalyzer(&pp, e, 0.7f));
    // The enemy cannot be converted: either way the power is cast, on one
    // draw.
    for (double draw : {0.9, 0.6}) {
        pp.GetUnit()->ClearGoalQueue(0);
        mScript = {draw};
        mUnitDraws = 0;
        pp.AttackBestTarget(mNow);
        const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(pp.GetUnit()->GetFrontGoal(0));
        ASSERT_NE(cast, nullptr) << draw;
        EXPECT_EQ(cast->GetTarget(), e) << draw;
        EXPECT_EQ(mUnitDraws, 1) << draw;
    }
    EXPECT_FALSE(pp.CanConvertTarget(s.mPrimaryTargets[0]));

    // Once it may convert the enemy: at or below 0.6 it converts and rates
    // no power; above 0.6 it still casts first.
    sUpgrades[kSoldier]->mConversionRate = 0.5f;
    ZVGetUnitClass(kSoldier)->mBehaviourStates = &sConvertStates;
    ASSERT_TRUE(pp.CanConvertTarget(s.mPrimaryTargets[0]));
    for (const auto& [draw, casts] : {std::pair{0.6, false}, std::pair{0.9, true}}) {
        pp.GetUnit()->ClearGoalQueue(0);
        pp.ClearTarget();
        mScript = {draw};
        pp.AttackBestTarget(mNow);
        const ZVUnitGoal* g = pp.GetUnit()->GetFrontGoal(0);
        ASSERT_NE(g, nullptr) << draw;
        EXPECT_EQ(dynamic_cast<const ZVUGCastCalamity*>(g) != nullptr, casts) << draw;
        if (!casts) {
            const auto* convert = dynamic_cast<const ZVUGAttackUnit*>(g);
            ASSERT_NE(convert, nullptr);
            EXPECT_EQ(convert->GetTarget(), e);
            EXPECT_EQ(pp.GetTarget(), e);
        }
    }
    ZVGetUnitClass(kSoldier)->mBehaviourStates = nullptr;
    sUpgrades[kSoldier]->mConversionRate = 0.0f;
    // Nothing castable and nothing to convert: a class without attack
    // does not fight.
    pp.GetUnit()->ClearGoalQueue(0);
    pp.GetUnit()->mAbilityPoints = 0;
    const int32_t attack = ZVGetUnitClass(kSoldier)->mAttack;
    ZVGetUnitClass(kSoldier)->mAttack = 0;
    sUpgrades[kSoldier]->mAttack = 0;
    mScript = {0.3};
    pp.AttackBestTarget(mNow);
    EXPECT_EQ(pp.GetUnit()->GetFrontGoal(0), nullptr);
    ZVGetUnitClass(kSoldier)->mAttack = attack;
    // The health factor of a converter: the share still held.
    e->mHitPoints = e->GetMaxHitPoints() / 4;
    EXPECT_FLOAT_EQ(pp.GetTargetDamageFactor(s.mPrimaryTargets[0]), 0.25f);
}

} // namespace
} // namespace tactics
