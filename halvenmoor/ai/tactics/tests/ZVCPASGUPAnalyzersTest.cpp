// The casters' analyzers: readiness (mana, shared timers), the factory's
// choice by calamity id, the thresholds, and a caster facing a crowd.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <cstring>
#include <deque>

#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

namespace tactics {
namespace {

using census::kSoldier;

constexpr int32_t kCost = 20;

// A sub-group whose casters join it as they are made.
class CasterGroup : public ZVTestLandSubGroup {
public:
    using ZVTestLandSubGroup::ZVTestLandSubGroup;
    void Join(ZVCPAttackSubGroupUnit* member)
    {
        member->Reference();
        mMembers.push_back(member);
    }
};

class Analyzers : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        gWorld.SetMap(new FullMap);
        for (uint32_t id : {2u, 3u, 4u, 7u, 8u, 9u, 10u, 14u, 23u, 27u, 35u, 36u, 40u, 56u, 65u, 68u, 69u, 70u, 73u,
                            75u, 80u, 84u}) {
            ZVLocationCalamityClass c;
            c.mType = id;
            c.mCost = kCost;
            ZVCalamityManager::GetSingleton().SetCalamityClass(c);
        }
        ZVGetComputerPlayerServices().mGameTime = [this] { return mNow; };
    }
    void TearDown() override
    {
        for (ZVCPASGUProphet* p : mProphets) p->Dereference();
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        gWorld.SetMap(nullptr); // the world owns its map
        Tactics::TearDown();
    }
    CasterGroup& NewGroup()
    {
        auto* s = new CasterGroup(mPlayer.get());
        mSubGroups.push_back(s);
        return *s;
    }
    ZVCPASGUProphet& NewProphet(CasterGroup& s, float x = 20.0f, float y = 20.0f)
    {
        ZVComplexUnit* unit = Add(kSoldier, x, y);
        unit->mAbilityPoints = 50;
        auto* p = static_cast<ZVCPASGUProphet*>(CreateTacticsObject(unit, &s, kzvcpBehaviourProphet));
        s.Join(p);
        mProphets.push_back(p);
        return *p;
    }
    // The enemy's units at the tiles, as the sub-group's targets with the
    // neighbour counts.
    void Targets(CasterGroup& s, const std::vector<std::array<int32_t, 3>>& at)
    {
        for (const auto& [x, y, n] : at) {
            ZVComplexUnit* e = AddEnemy(kSoldier, x, y);
            s.mPrimaryTargets.push_back({e->GetID(), n, 0});
        }
    }
    uint32_t mNow = 1000;
    std::vector<ZVCPASGUProphet*> mProphets;
};

TEST_F(Analyzers, ReadinessNeedsTheManaCostAndAPassedSharedTimer)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> volcano(ZVCPCreateProphetAnalyzer(&p, 0, 9));
    ASSERT_NE(volcano, nullptr);
    EXPECT_EQ(volcano->mPowerCost, kCost);
    EXPECT_EQ(volcano->mCooldownSlot, 2u);
    struct Case {
        int32_t mana;
        uint32_t timer;
        bool ready;
    };
    const Case cases[] = {{kCost, 0, true}, {kCost - 1, 0, false}, {kCost, 1000, false}, {kCost, 999, true},
                          {kCost, 1001, false}};
    for (const Case& c : cases) {
        p.GetUnit()->mAbilityPoints = c.mana;
        s.mCastTimers[1] = c.timer;
        EXPECT_EQ(volcano->CanCastNow(), c.ready) << c.mana << " " << c.timer;
    }
    // Another slot's timer does not hold the volcano back.
    s.mCastTimers = {5000, 0, 5000, 5000};
    EXPECT_TRUE(volcano->CanCastNow());

    // The mana scale: the caster's mana over the cost, within 0.25 and 2.
    const std::pair<int32_t, float> scales[] = {{2, 0.25f}, {10, 0.5f}, {300, 2.0f}, {30, 1.5f}};
    for (const auto& [mana, scale] : scales) {
        p.GetUnit()->mAbilityPoints = mana;
        EXPECT_FLOAT_EQ(volcano->ScaleByMana(1.0f), scale) << mana;
    }
}

TEST_F(Analyzers, TheFactoryBuildsByCalamityIdWithTheKindsSettings)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    mPlayer->GetParameters().mDifficultyLevel = 1;
    struct Case {
        uint32_t id;
        bool built;
        uint32_t slot;
        uint32_t cooldown;
        uint8_t noUnit;
        uint8_t ownTest;
        float threshold; // clustered only (-1: not clustered)
    };
    const Case cases[] = {
        {9, true, 2, 120000, 0, 0, -1.0f},  {3, true, 0, 0, 0, 0, -1.0f},    {10, true, 0, 0, 0, 0, -1.0f},
        {23, true, 0, 0, 0, 0, 0.425f},     {27, true, 0, 0, 0, 0, 0.45f},   {40, true, 0, 0, 0, 0, 0.55f},
        {65, true, 0, 0, 0, 0, 0.5f},       {70, true, 3, 120000, 1, 0, 0.55f}, {73, true, 0, 0, 0, 0, 0.35f},
        {36, true, 0, 0, 0, 1, -1.0f},      {35, true, 0, 0, 1, 0, -1.0f},   {69, true, 0, 0, 1, 0, -1.0f},
        {80, true, 0, 0, 0, 0, -1.0f},      {84, true, 0, 0, 0, 0, -1.0f},
        // No analyzer for a calamity the manager does not know.
        {11, false, 0, 0, 0, 0, -1.0f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(ZVCPCreateProphetAnalyzer(&p, 0, c.id));
        ASSERT_EQ(a != nullptr, c.built) << c.id;
        if (a == nullptr) continue;
        EXPECT_EQ(a->mCalamityID, c.id);
        EXPECT_EQ(a->mCooldownSlot, c.slot) << c.id;
        EXPECT_EQ(a->mCooldown, c.cooldown) << c.id;
        EXPECT_EQ(a->mNoUnitTarget, c.noUnit) << c.id;
        EXPECT_EQ(a->mOwnTargetTest, c.ownTest) << c.id;
        auto* clustered = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase*>(a.get());
        EXPECT_EQ(clustered != nullptr, c.threshold >= 0.0f) << c.id;
        if (clustered != nullptr) {
            EXPECT_FLOAT_EQ(clustered->mThreshold, c.threshold) << c.id;
        }
    }
    // The volcano's cool-down follows the difficulty.
    for (const auto& [level, cooldown] : {std::pair{0, 360000u}, std::pair{2, 30000u}}) {
        mPlayer->GetParameters().mDifficultyLevel = level;
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(ZVCPCreateProphetAnalyzer(&p, 0, 9));
        EXPECT_EQ(a->mCooldown, cooldown) << level;
    }
}

// Each clustered kind: a total exactly at its threshold passes, anything
// below it is rejected and stored as 0.
TEST_F(Analyzers, AClusteredTotalAtTheThresholdPassesAndBelowItIsRejectedAsZero)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{24, 20, 0}});
    for (uint32_t id : {23u, 27u, 40u, 56u, 65u}) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> made(ZVCPCreateProphetAnalyzer(&p, 0, id));
        auto* a = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase*>(made.get());
        ASSERT_NE(a, nullptr) << id;
        // The drawn base with a draw of 0.5, and the lone target's rating.
        const float base = a->mRandomLow + (a->mRandomHigh - a->mRandomLow) * 0.5f;
        const float rating = a->RateEnemy(&s.mPrimaryTargets[0]);
        ASSERT_GT(rating, 0.0f) << id;
        const float total = base + rating;
        a->mThreshold = total;
        mScript = {0.5};
        EXPECT_FLOAT_EQ(a->Evaluate(), total) << id;
        EXPECT_EQ(a->mScore, total) << id;
        EXPECT_EQ(a->mRejected, 0) << id;
        EXPECT_EQ(a->GetTargetUnit(), dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(s.mPrimaryTargets[0].mUnitID)));
        EXPECT_EQ(a->mTargetTileX, 24);
        a->mThreshold = std::nextafter(total, 10.0f);
        mScript = {0.5};
        EXPECT_EQ(a->Evaluate(), 0.0f) << id;
        EXPECT_EQ(a->mScore, 0.0f) << id;
        EXPECT_EQ(a->mRejected, 1) << id;
        EXPECT_EQ(a->GetTargetUnit(), nullptr) << id;
    }
}

TEST_F(Analyzers, TheLargestClusterGrowsTheDrawnBaseAndTheCrowdedTargetWins)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{30, 30, 0}, {24, 20, 2}, {25, 20, 2}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> made(ZVCPCreateProphetAnalyzer(&p, 0, 27));
    auto* a = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase*>(made.get());
    ASSERT_NE(a, nullptr);
    const float base = (0.25f + 0.45f * 0.5f) * (1.0f + 2.0f * 0.99f);
    const float crowded = a->RateEnemy(&s.mPrimaryTargets[1]);
    EXPECT_GT(crowded, a->RateEnemy(&s.mPrimaryTargets[0]));
    mScript = {0.5};
    EXPECT_FLOAT_EQ(a->Evaluate(), base + crowded);
    // Equal ratings: the one first in the sub-group's list.
    EXPECT_EQ(a->mTargetTileX, 24);

    // A target another member already casts the same power at is not rated.
    ZVCPASGUProphet& other = NewProphet(s, 21.0f, 20.0f);
    ZVComplexUnit* first = a->GetTargetUnit();
    ASSERT_NE(first, nullptr);
    other.GetUnit()->AssignGoal(new ZVUGCastCalamity(other.GetUnit(), first, 24, 20, 0, true, 27), false, 0);
    other.GetUnit()->RefreshGoalPointers();
    EXPECT_EQ(a->ScoreEnemy(&s.mPrimaryTargets[1]), 0.0f);
    mScript = {0.5};
    a->Evaluate();
    EXPECT_EQ(a->mTargetTileX, 25);
}

TEST_F(Analyzers, AreaPowersAreNotRatedAgainstFewTargetsAndNeedTheirKindOfTarget)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    NewProphet(s, 21.0f, 21.0f);
    NewProphet(s, 22.0f, 21.0f);
    ASSERT_EQ(s.GetMembers().size(), 3u);
    Targets(s, {{30, 30, 0}, {31, 30, 0}});
    for (uint32_t id : {9u, 3u, 10u, 7u, 8u, 4u}) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> a(ZVCPCreateProphetAnalyzer(&p, 0, id));
        ASSERT_NE(a, nullptr) << id;
        EXPECT_FALSE(a->ShouldEvaluate()) << id;
    }
    // Five targets: past the gate, the volcano is rated; the fire still
    // needs a building or two ships.
    Targets(s, {{32, 30, 0}, {33, 30, 0}, {34, 30, 0}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> volcano(ZVCPCreateProphetAnalyzer(&p, 0, 9));
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> fire(ZVCPCreateProphetAnalyzer(&p, 0, 10));
    EXPECT_TRUE(volcano->ShouldEvaluate());
    EXPECT_FALSE(fire->ShouldEvaluate());
}

TEST_F(Analyzers, FireTakesTheSplashTargetWithFewestNeighboursAndThenTheNearest)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    // A lone target, a crowded one, and two of one neighbour (far, near).
    Targets(s, {{21, 20, 0}, {23, 20, 3}, {40, 20, 1}, {25, 20, 1}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> fire(ZVCPCreateProphetAnalyzer(&p, 0, 10));
    ASSERT_NE(fire->FindTarget(), nullptr);
    EXPECT_EQ(fire->mTargetTileX, 25);
    EXPECT_EQ(fire->GetTargetUnit()->GetTileX(), 25);
    // Without splash targets the second screen's nearest-first order (the
    // lone target) is taken the same way.
    for (ZVCPASTargetUnit& t : s.mPrimaryTargets) t.mNeighbourCount = 0;
    ASSERT_NE(fire->FindTarget(), nullptr);
    EXPECT_EQ(fire->mTargetTileX, 21);
}

TEST_F(Analyzers, ACasterFacingACrowdCastsOnceAndTheVolcanoTimerHoldsTheNext)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{26, 20, 2}, {27, 20, 3}, {28, 20, 2}, {26, 21, 2}, {27, 21, 3}, {28, 21, 2}});
    for (uint32_t id : {10u, 9u, 27u}) p.AddAnalyzer(ZVCPCreateProphetAnalyzer(&p, 0, id));
    mPlayer->GetParameters().mDifficultyLevel = 1;
    p.mIndependence = 0.5f;
    mScript.clear();
    EXPECT_TRUE(p.TryCastCalamity(mNow));
    // Every draw 0.5: the barrage scores (0.25 + 0.225) x (1 + 3 x 0.99)
    // plus its best target's rating; the volcano (0.35 + 0.2) x 1.55; the
    // fire is not rated without buildings or ships.
    int casts = 0;
    const ZVUGCastCalamity* cast = nullptr;
    for (ZVUnitGoal* g = p.GetUnit()->GetFrontGoal(0); g != nullptr; g = nullptr)
        if ((cast = dynamic_cast<const ZVUGCastCalamity*>(g)) != nullptr) ++casts;
    ASSERT_EQ(casts, 1);
    EXPECT_EQ(cast->GetCalamityType(), 27u);
    EXPECT_EQ(cast->GetTileX(), 27);
    EXPECT_EQ(cast->GetTileY(), 20);

    // Below its mana cost a caster casts nothing.
    ZVCPASGUProphet& poor = NewProphet(s, 20.0f, 22.0f);
    poor.GetUnit()->mAbilityPoints = kCost - 1;
    for (uint32_t id : {10u, 9u, 27u}) poor.AddAnalyzer(ZVCPCreateProphetAnalyzer(&poor, 0, id));
    EXPECT_FALSE(poor.TryCastCalamity(mNow));
    EXPECT_EQ(poor.GetUnit()->GetFrontGoal(0), nullptr);

    // A volcano cast sets the shared timer 2; a second volcano of the
    // sub-group waits until one millisecond past it.
    ZVCPASGUProphet& first = NewProphet(s, 19.0f, 22.0f);
    first.AddAnalyzer(ZVCPCreateProphetAnalyzer(&first, 0, 9));
    EXPECT_TRUE(first.TryCastCalamity(mNow));
    ASSERT_NE(dynamic_cast<const ZVUGCastCalamity*>(first.GetUnit()->GetFrontGoal(0)), nullptr);
    EXPECT_EQ(s.mCastTimers[1], mNow + 120000u);
    ZVCPASGUProphet& second = NewProphet(s, 18.0f, 22.0f);
    second.AddAnalyzer(ZVCPCreateProphetAnalyzer(&second, 0, 9));
    mNow += 120000;
    EXPECT_FALSE(second.TryCastCalamity(mNow));
    EXPECT_EQ(second.GetUnit()->GetFrontGoal(0), nullptr);
    mNow += 1;
    EXPECT_TRUE(second.TryCastCalamity(mNow));
    EXPECT_NE(dynamic_cast<const ZVUGCastCalamity*>(second.GetUnit()->GetFrontGoal(0)), nullptr);
}

TEST_F(Analyzers, TheSharedTimersAreKeptInTheSubGroupsRecord)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    s.mCastTimers = {11, 22, 33, 44};
    const std::vector<uint8_t> bytes = Save(s, kzvSaveVersionMinor);
    long result = 0;
    ZVTestLandSubGroup* back = Load(bytes, bytes.size(), result, kzvcpSubGroupLand, kzvSaveVersionMinor);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mCastTimers, s.mCastTimers);
    // A record of 2.50 has none: the timers read 0. (2.51 also adds the
    // sub-group's statistics, thirteen words; 2.56 the gathering's deadline;
    // 2.73 the measured position and its expiry, three words.)
    const std::vector<uint8_t> old = Save(s, 50);
    EXPECT_EQ(old.size() + 16 + 13 * 4, Save(s, 51).size());
    EXPECT_EQ(old.size() + 16 + 13 * 4 + 4 + 12, bytes.size());
    back = Load(old, old.size(), result, kzvcpSubGroupLand, 50);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mCastTimers, (std::array<uint32_t, 4>{}));
}

TEST_F(Analyzers, SelfCastPowersCastAtTheCasterAtExactlyTheirLeastScore)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{24, 20, 0}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> banzai(ZVCPCreateProphetAnalyzer(&p, 0, 35));
    ASSERT_NE(banzai, nullptr);
    // r = 0.25 + 0.64 draw: a high draw casts, a draw of 0 (0.25) not.
    struct Case {
        double draw;
        bool casts;
    };
    const Case cases[] = {{0.9, true}, {0.0, false}};
    for (const Case& c : cases) {
        mScript = {c.draw};
        banzai->Evaluate();
        EXPECT_EQ(banzai->mScore > 0.0f, c.casts) << c.draw;
        EXPECT_EQ(banzai->GetTargetUnit() == p.GetUnit(), c.casts) << c.draw;
        EXPECT_EQ(banzai->mRejected != 0, !c.casts) << c.draw;
    }
    // A hurt caster gets 0.175 more: a low draw then casts.
    p.GetUnit()->mHitPoints = 50;
    mScript = {0.0};
    banzai->mRejected = 0;
    EXPECT_FLOAT_EQ(banzai->Evaluate(), 0.25f + 0.175f);
    // The noble charge is never chosen by the cast step.
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> noble(ZVCPCreateProphetAnalyzer(&p, 0, 69));
    EXPECT_FALSE(noble->ShouldEvaluate());
    EXPECT_TRUE(noble->PrepareSelfCast());
    EXPECT_EQ(noble->GetTargetUnit(), p.GetUnit());
}

// Below the least score each target of a family the caster's class
// favours adds 0.05: two of them lift a draw of 0 (0.25) over 0.33.
TEST_F(Analyzers, FavouredTargetsLiftASelfCastOverItsLeastScore)
{
    ZVUnitClass* soldier = ZVGetUnitClass(kSoldier);
    ZVUnitClass* archer = ZVGetUnitClass(census::kArcher);
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> banzai(ZVCPCreateProphetAnalyzer(&p, 0, 35));
    ASSERT_NE(banzai, nullptr);
    archer->mUnitType = 12;
    struct Case {
        std::array<int32_t, 3> favoured;
        int archers;
        float score;
    };
    const Case cases[] = {
        {{0, 0, 0}, 2, 0.0f},
        {{0, 12, 0}, 1, 0.0f},        // 0.30
        {{0, 12, 0}, 2, 0.25f + 0.05f + 0.05f},
        {{12, 0, 0}, 3, 0.25f + 0.05f + 0.05f + 0.05f},
    };
    for (const Case& c : cases) {
        s.mPrimaryTargets.clear();
        Targets(s, {{24, 20, 0}}); // a soldier: family 0, never favoured
        for (int i = 0; i < c.archers; ++i) s.mPrimaryTargets.push_back({AddEnemy(census::kArcher, 26 + i, 20)->GetID(), 0, 0});
        soldier->mFavouredTargetFamilies = c.favoured;
        mScript = {0.0};
        banzai->mRejected = 0;
        EXPECT_FLOAT_EQ(banzai->Evaluate(), c.score) << c.archers;
        EXPECT_EQ(banzai->mRejected != 0, c.score == 0.0f) << c.archers;
    }
    soldier->mFavouredTargetFamilies = {0, 0, 0};
    archer->mUnitType = 0;
}

// The resource rubbler aims at a unit of the player's resource centres once
// a target is a resource sink: 0.2 for gold, 0.1 for stone, 0.3 more for
// every enemy citizen gathering there, all times 16.666668 at an active
// centre (where a unit worth nothing is skipped); 1 plus the best passes
// its least score of 0.345.
TEST_F(Analyzers, TheResourceRubblerAimsAtTheBestUnitOfTheCentres)
{
    ZVLocationCalamityClass rubble;
    rubble.mType = 38;
    rubble.mCost = kCost;
    ZVCalamityManager::GetSingleton().SetCalamityClass(rubble);
    ZVUnitClass* gold = ZVGetUnitClass(military::kScout);
    ZVUnitClass* stone = ZVGetUnitClass(census::kArcher);
    ZVUnitClass* sink = ZVGetUnitClass(military::kTower);
    gold->mResourceType = 5;
    stone->mResourceType = 4;
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> rubbler(ZVCPCreateProphetAnalyzer(&p, 0, 38));
    ASSERT_NE(rubbler, nullptr);
    ZVComplexUnit* g = Add(military::kScout, 30.0f, 30.0f);
    ZVComplexUnit* st = Add(census::kArcher, 32.0f, 30.0f);
    auto centre = std::make_unique<ZVCPResourceCenter>(*mPlayer, g);
    centre->AddUnit(*st);
    ZVCPResourceCenter& site = *centre;
    mPlayer->GetResourceCenters().push_back(std::move(centre));
    ZVComplexUnit* store = AddEnemy(military::kTower, 40, 40);
    ZVComplexUnit* citizen = AddEnemy(kSoldier, 33, 30);
    s.mPrimaryTargets = {{store->GetID(), 0, 0}, {citizen->GetID(), 0, 0}};
    s.mTargetCensus.mBuildingCount = 1;
    EXPECT_TRUE(rubbler->ShouldEvaluate());
    // No resource sink among the targets: nothing.
    EXPECT_FLOAT_EQ(rubbler->Evaluate(), 0.0f);
    EXPECT_NE(rubbler->mRejected, 0);
    sink->mClassFlags.Set(39);
    struct Case {
        bool active, gathering;
        ZVComplexUnit* aim;
        float score;
    };
    const Case cases[] = {
        {false, false, g, 1.0f + 0.2f},
        {false, true, st, 1.0f + (0.1f + 0.3f)},
        {true, false, g, 1.0f + 0.2f * 16.666668f},
        {true, true, st, 1.0f + (0.1f + 0.3f) * 16.666668f},
    };
    citizen->mIsCitizen = 1;
    ZVUGGather gather(st, nullptr, false, false);
    for (const Case& c : cases) {
        site.SetActive(c.active);
        citizen->mCurrentGoal = c.gathering ? &gather : nullptr;
        rubbler->mRejected = 0;
        EXPECT_FLOAT_EQ(rubbler->Evaluate(), c.score) << c.active << c.gathering;
        EXPECT_EQ(rubbler->GetTargetUnit(), c.aim) << c.active << c.gathering;
        EXPECT_EQ(rubbler->mRejected, 0);
    }
    citizen->mCurrentGoal = nullptr;
    // An active centre of nothing worth skips its units: none is found.
    gold->mResourceType = stone->mResourceType = 0;
    site.SetActive(true);
    EXPECT_FLOAT_EQ(rubbler->Evaluate(), 0.0f);
    EXPECT_EQ(rubbler->GetTargetUnit(), nullptr);
    // An inactive one still is not rated: a value of 0 never enters.
    site.SetActive(false);
    EXPECT_FLOAT_EQ(rubbler->Evaluate(), 0.0f);
    mPlayer->GetResourceCenters().clear();
    sink->mClassFlags.Clear(39);
    gold->mResourceType = stone->mResourceType = 0;
}

TEST_F(Analyzers, AHeroKeepsAwayWhenBadlyHurtWithAnEnemyNearThatCanHurtIt)
{
    CasterGroup& s = NewGroup();
    ZVComplexUnit* unit = Add(kSoldier, 20.0f, 20.0f);
    auto* hero = static_cast<ZVCPASGUHero*>(CreateTacticsObject(unit, &s, kzvcpBehaviourHero));
    s.Join(hero);
    mProphets.push_back(hero);
    EXPECT_EQ(hero->mBehaviourKind, kzvcpBehaviourHero);
    sUpgrades[military::kScout]->mRangeBonus = 30.0f;
    // Every attack type hits every damage type fully.
    const ZVTableInfo* hits = ZVFindTableInfo(20);
    ASSERT_NE(hits, nullptr);
    ZVTableRecord row(hits->mLayout);
    for (uint32_t c = 0; c < 6; ++c) row.SetInt(108 + 4 * c, 100);
    ZVGetTable(20)->Assign(std::vector<ZVTableRecord>(6, row));
    ZVComplexUnit* e = AddEnemy(military::kScout, 27, 23); // 58 squared tiles away
    s.mPrimaryTargets.push_back({e->GetID(), 0, 0});
    ASSERT_GT(e->GetRange(), 29.0f);
    const int32_t most = unit->GetMaxHitPoints();
    ASSERT_GE(most, 8);
    struct Case {
        int32_t hitPoints;
        int32_t x, y;
        bool away;
    };
    // Within twice the range (60) at 58, not at 61 (nor 7 tiles); not at
    // a quarter of its hit points or more.
    const Case cases[] = {{most / 5, 27, 23, true},
                          {most / 5, 26, 25, false},
                          {most / 5, 27, 20, true},
                          {(most + 3) / 4, 27, 23, false}};
    for (const Case& c : cases) {
        unit->mHitPoints = c.hitPoints;
        e->SetTilePosition(c.x, c.y);
        EXPECT_EQ(hero->IsEnergyUnitUnderAttack(), c.away) << c.x << "," << c.y << " " << c.hitPoints;
        EXPECT_EQ(hero->IsWoundedUnderAttack(0.0f), c.away) << c.x << "," << c.y;
    }
    // An enemy whose attack cannot hurt it does not count.
    ZVGetTable(20)->Assign({});
    unit->mHitPoints = most / 5;
    e->SetTilePosition(27, 23);
    EXPECT_FALSE(hero->IsEnergyUnitUnderAttack());
    // The military magician is made for its code too.
    ZVComplexUnit* m = Add(kSoldier, 22.0f, 20.0f);
    auto* magician = CreateTacticsObject(m, &s, kzvcpBehaviourMilitaryMagician);
    EXPECT_NE(dynamic_cast<ZVCPASGUMilitaryMagician*>(magician), nullptr);
    magician->Dereference();
}

TEST_F(Analyzers, ACasterWithNoUsablePowerKeepsAwayFromWhatItCannotHurt)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    ZVComplexUnit* unit = p.GetUnit();
    sUpgrades[military::kScout]->mRangeBonus = 30.0f;
    ZVGetUnitClass(military::kScout)->mDamageType = 2;
    ZVGetUnitClass(kSoldier)->mDamageType = 0;
    ZVComplexUnit* e = AddEnemy(military::kScout, 27, 23); // 58 squared tiles away
    s.mPrimaryTargets.push_back({e->GetID(), 0, 0});
    // Rows by the target's damage type, columns by the attack type: the
    // scout hurts the caster; the caster hurts the scout unless row 2 is
    // cleared.
    const ZVTableInfo* hits = ZVFindTableInfo(20);
    ASSERT_NE(hits, nullptr);
    ZVTableRecord full(hits->mLayout), none(hits->mLayout);
    for (uint32_t c = 0; c < 6; ++c) full.SetInt(108 + 4 * c, 100);
    std::vector<ZVTableRecord> rows(6, full);
    ZVGetTable(20)->Assign(rows);
    ASSERT_GT(unit->GetAttack(), 0.0f);
    // Both hurt each other: an easy computer player never keeps away, and
    // draws nothing for it.
    mUnitDraws = 0;
    EXPECT_FALSE(p.IsEnergyUnitUnderAttack());
    EXPECT_EQ(mUnitDraws, 0);
    // The hardest draws once: above 0.5 it stays.
    mPlayer->GetParameters().mDifficultyLevel = 2;
    mScript = {0.9};
    EXPECT_FALSE(p.IsEnergyUnitUnderAttack());
    EXPECT_EQ(mUnitDraws, 1);
    // It cannot hurt the scout: it keeps away while the scout is near.
    rows[2] = none;
    ZVGetTable(20)->Assign(rows);
    mPlayer->GetParameters().mDifficultyLevel = 0;
    EXPECT_TRUE(p.IsEnergyUnitUnderAttack());
    e->SetTilePosition(26, 25); // 61: beyond twice the range
    EXPECT_FALSE(p.IsEnergyUnitUnderAttack());
    ZVGetTable(20)->Assign({});
}

// The anti-tank and torpedo powers: a total exactly at the threshold
// passes, below it is rejected and stored as 0; the torpedo rates a ship
// with cargo 0.8 higher (not on the lowest level), and a hard hit by the
// power's projectile adds its bonus.
TEST_F(Analyzers, AntiTankAndTorpedoRateTheirExtrasAndRejectBelowTheirThresholds)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{24, 20, 0}});
    ZVComplexUnit* target = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(s.mPrimaryTargets[0].mUnitID));
    for (uint32_t id : {80u, 84u}) {
        std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> made(ZVCPCreateProphetAnalyzer(&p, 0, id));
        ASSERT_NE(made, nullptr) << id;
        auto* tank = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerPanzerfaust*>(made.get());
        auto* torpedo = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerTorpedoRun*>(made.get());
        ASSERT_TRUE((id == 80) == (tank != nullptr) && (id == 84) == (torpedo != nullptr)) << id;
        EXPECT_FLOAT_EQ(tank != nullptr ? tank->mThreshold : torpedo->mThreshold, id == 80 ? 0.35f : 0.45f);
        EXPECT_TRUE(made->ShouldEvaluate()) << id;
        const auto score = [&] {
            return tank != nullptr ? tank->ScoreEnemy(s.mPrimaryTargets[0]) : torpedo->ScoreEnemy(s.mPrimaryTargets[0]);
        };
        const float rating = score();
        ASSERT_GT(rating, 0.0f) << id;
        const float total = 0.45f + 0.55f * 0.5f + rating;
        float& threshold = tank != nullptr ? tank->mThreshold : torpedo->mThreshold;
        threshold = total;
        mScript = {0.5};
        EXPECT_FLOAT_EQ(made->Evaluate(), total) << id;
        EXPECT_EQ(made->mRejected, 0) << id;
        EXPECT_EQ(made->GetTargetUnit(), target) << id;
        EXPECT_EQ(made->mTargetTileX, 24) << id;
        threshold = std::nextafter(total, 10.0f);
        mScript = {0.5};
        EXPECT_EQ(made->Evaluate(), 0.0f) << id;
        EXPECT_EQ(made->mScore, 0.0f) << id;
        EXPECT_EQ(made->mRejected, 1) << id;
        EXPECT_EQ(made->GetTargetUnit(), nullptr) << id;

        // A ship with cargo for the torpedo, on each level.
        ZVComplexUnit* rider = AddEnemy(kSoldier, 40, 40);
        target->mCargo.push_back(rider);
        for (const auto& [level, extra] : {std::pair{1u, 0.8f}, std::pair{0u, 0.0f}}) {
            (tank != nullptr ? tank->mDifficultyLevel : torpedo->mDifficultyLevel) = level;
            EXPECT_FLOAT_EQ(score(), rating + (torpedo != nullptr ? extra : 0.0f)) << id << " " << level;
        }
        target->mCargo.clear();
        (tank != nullptr ? tank->mDifficultyLevel : torpedo->mDifficultyLevel) = 1;

        // The power's projectile hits the target's armour 1.5 times.
        ZVLocationCalamityClass c;
        c.mType = id;
        c.mCost = kCost;
        c.mCalamityUnitClassId = census::kArcher;
        ZVCalamityManager::GetSingleton().SetCalamityClass(c);
        made->mCalamityClass = ZVCalamityManager::GetSingleton().GetCalamityClass(id);
        const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
        ZVTableRecord row(family->mLayout);
        for (uint32_t k = 0; k < 76; ++k) row.SetInt(108 + 4 * k, 100);
        for (const auto& [hit, bonus] : {std::pair{150, id == 80 ? 0.55f : 0.45f}, std::pair{149, 0.0f}}) {
            row.SetInt(108, hit);
            ZVGetTable(kFamilyTable)->Assign({row});
            EXPECT_FLOAT_EQ(score(), rating + bonus) << id << " " << hit;
        }
        row.SetInt(108, 100);
        ZVGetTable(kFamilyTable)->Assign({row});
        c.mCalamityUnitClassId = 0;
        ZVCalamityManager::GetSingleton().SetCalamityClass(c);
    }
}

// A caster whose class's commands name calamities directly.
class DirectCaster : public ZVCPASGUProphet {
public:
    using ZVCPASGUProphet::ZVCPASGUProphet;
    ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t node, uint32_t) override
    {
        return ZVCPCreateProphetAnalyzer(this, 0, node);
    }
};

namespace {

// An analyzer that counts the ones alive, and a caster that builds them.
struct CountedAnalyzer : ZVCPASGUProphetCalamityAnalyzerBase {
    static inline int sAlive = 0;
    CountedAnalyzer(ZVCPASGUProphet* caster, uint32_t node) : ZVCPASGUProphetCalamityAnalyzerBase(caster, node, 10)
    {
        ++sAlive;
    }
    ~CountedAnalyzer() override { --sAlive; }
    float Evaluate() override { return 0.0f; }
};

class CountingCaster : public ZVCPASGUProphet {
public:
    using ZVCPASGUProphet::ZVCPASGUProphet;
    ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t node, uint32_t) override
    {
        return new CountedAnalyzer(this, node);
    }
};

} // namespace

// Building the analyzers again while the caster holds some replaces them:
// the old ones are freed and the new ones start afresh; the caster's end
// frees the last.
TEST_F(Analyzers, ARebuildWhileHoldingAnalyzersFreesTheOldOnes)
{
    CasterGroup& s = NewGroup();
    ZVComplexUnit* unit = Add(kSoldier, 20.0f, 20.0f);
    ZVUnitClass& c = *ZVGetUnitClass(kSoldier);
    const auto savedCommands = c.mCommandItemIds;
    c.mCommandItemIds = {9, 3};
    CountedAnalyzer::sAlive = 0;
    auto* p = new CountingCaster(unit, &s);
    p->BuildAnalyzers();
    ASSERT_EQ(p->GetAnalyzers().size(), 2u);
    EXPECT_EQ(CountedAnalyzer::sAlive, 2);
    p->GetAnalyzers()[0]->mScore = 0.7f;
    for (int i = 0; i < 3; ++i) p->BuildAnalyzers();
    ASSERT_EQ(p->GetAnalyzers().size(), 2u);
    EXPECT_EQ(CountedAnalyzer::sAlive, 2) << "the old analyzers are freed";
    EXPECT_EQ(p->GetAnalyzers()[0]->mScore, 0.0f) << "the new ones start afresh";
    // From a class with one ability fewer.
    c.mCommandItemIds = {9};
    p->BuildAnalyzers();
    EXPECT_EQ(p->GetAnalyzers().size(), 1u);
    EXPECT_EQ(CountedAnalyzer::sAlive, 1);
    p->Dereference();
    EXPECT_EQ(CountedAnalyzer::sAlive, 0);
    c.mCommandItemIds = savedCommands;
}

// The analyzers' score, aim, target and rejected mark go into the caster's
// record and come back when the same analyzers are built again; a list of
// other calamities is not taken, and damaged counts or scores fail.
TEST_F(Analyzers, ACastersRecordKeepsItsAnalyzersFieldsUntilTheyAreBuiltAgain)
{
    CasterGroup& s = NewGroup();
    ZVComplexUnit* unit = Add(kSoldier, 20.0f, 20.0f);
    ZVUnitClass& c = *ZVGetUnitClass(kSoldier);
    const auto savedCommands = c.mCommandItemIds;
    c.mCommandItemIds = {9, 3};
    auto* p = new DirectCaster(unit, &s);
    p->BuildAnalyzers();
    ASSERT_EQ(p->GetAnalyzers().size(), 2u);
    ZVCPASGUProphetCalamityAnalyzerBase& first = *p->GetAnalyzers()[0];
    first.mScore = 0.7f;
    first.mTargetTileX = 24;
    first.mTargetTileY = 21;
    first.mTargetUnitID = 4321;
    first.mRejected = 1;
    p->GetAnalyzers()[1]->mScore = 0.25f;
    const auto save = [](ZVCPAttackSubGroupUnit& m) {
        std::vector<uint8_t> out;
        ZVArchive w = ZVArchive::Writer(out);
        m.Visit(w, kMajor, kMinor);
        EXPECT_EQ(w.Result(), 0);
        return out;
    };
    const auto load = [&](const std::vector<uint8_t>& bytes, long& result) {
        auto* q = new DirectCaster(unit, &s);
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        q->Visit(r, kMajor, kMinor);
        result = r.Result();
        return q;
    };
    const std::vector<uint8_t> bytes = save(*p);
    // Two analyzers of 21 bytes after their count.
    const size_t countAt = bytes.size() - 4 - 2 * 21;
    long result = -1;
    DirectCaster* q = load(bytes, result);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(q->GetAnalyzers().empty());
    EXPECT_EQ(save(*q), bytes) << "kept as read until built";
    q->BuildAnalyzers();
    ASSERT_EQ(q->GetAnalyzers().size(), 2u);
    const ZVCPASGUProphetCalamityAnalyzerBase& back = *q->GetAnalyzers()[0];
    EXPECT_EQ(back.mScore, 0.7f);
    EXPECT_EQ(back.mTargetTileX, 24);
    EXPECT_EQ(back.mTargetTileY, 21);
    EXPECT_EQ(back.mTargetUnitID, 4321u);
    EXPECT_EQ(back.mRejected, 1);
    EXPECT_EQ(q->GetAnalyzers()[1]->mScore, 0.25f);
    EXPECT_EQ(save(*q), bytes);
    q->Dereference();

    // Built from other commands, the saved fields are not taken.
    c.mCommandItemIds = {3, 9};
    q = load(bytes, result);
    ASSERT_EQ(result, 0);
    q->BuildAnalyzers();
    ASSERT_EQ(q->GetAnalyzers().size(), 2u);
    EXPECT_EQ(q->GetAnalyzers()[0]->mScore, 0.0f);
    EXPECT_EQ(q->GetAnalyzers()[1]->mRejected, 0);
    q->Dereference();

    // A count past the bytes left and a score that is not a number fail.
    struct Damage {
        size_t at;
        uint32_t word;
    };
    uint32_t nan = 0x7FC00000u;
    for (const Damage& d : {Damage{countAt, 0xFFFFFFFFu}, Damage{countAt, 3u}, Damage{countAt + 8, nan}}) {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + d.at, &d.word, 4);
        q = load(bad, result);
        EXPECT_NE(result, 0) << d.at << " " << d.word;
        q->Dereference();
    }
    for (size_t cut = countAt; cut < bytes.size(); ++cut) {
        q = load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)), result);
        EXPECT_NE(result, 0) << cut;
        q->Dereference();
    }
    p->Dereference();
    c.mCommandItemIds = savedCommands;
}


// A choke point of the tiles 15..22 x 15..22 on the caster's land.
void AddChokePointAround(const U2DPoint<long>& at)
{
    auto choke = std::make_unique<ZVAIChokePoint>();
    std::vector<U2DPoint<long>> tiles;
    for (long y = 15; y <= 22; ++y)
        for (long x = 15; x <= 22; ++x) tiles.emplace_back(x, y);
    choke->SetTiles(tiles);
    choke->mChokeNumber = uint32_t(gAIContinentManager.GetChokePointTableSize() + 1);
    choke->mContinentID = gAIContinentManager.GetRegionIDAt(at.x, at.y);
    choke->SetSerial(900000);
    gAIContinentManager.RegisterChokePoint(std::move(choke));
}

TEST_F(Analyzers, AVolcanoInAChokePointCastableTowardItsTargetsScoresTwoAndAHalfTimesMore)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{26, 20, 0}, {27, 20, 0}, {28, 21, 0}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> volcano(ZVCPCreateProphetAnalyzer(&p, 0, 9));
    ASSERT_NE(volcano, nullptr);
    const int before = mUnitDraws;
    const float open = volcano->Evaluate();
    EXPECT_GT(open, 0.0f);
    AddChokePointAround(U2DPoint<long>(p.GetUnit()->GetTileX(), p.GetUnit()->GetTileY()));
    ASSERT_NE(gAIContinentManager.GetChokePointAtUnit(*p.GetUnit()), nullptr);
    const float choked = volcano->Evaluate();
    EXPECT_FLOAT_EQ(choked, open * 2.55f);
    // The first draw and the reordering's seed, each time: the aim at the
    // choke point's edge toward the targets is castable, no tile is drawn.
    EXPECT_EQ(mUnitDraws - before, 4);
}

TEST_F(Analyzers, TheVolcanosCandidatesAreReorderedByTheSeedDrawn)
{
    CasterGroup& s = NewGroup();
    ZVCPASGUProphet& p = NewProphet(s);
    Targets(s, {{26, 20, 0}, {27, 20, 0}, {28, 21, 0}});
    std::unique_ptr<ZVCPASGUProphetCalamityAnalyzerBase> volcano(ZVCPCreateProphetAnalyzer(&p, 0, 9));
    struct Case {
        double seedDraw;
        int32_t x;
    };
    // Three candidates: seed 0 puts the third last, seed 1 the second.
    for (const Case& c : {Case{0.2, 28}, Case{0.7, 27}}) {
        mScript = {c.seedDraw};
        ASSERT_NE(volcano->FindTarget(), nullptr) << c.seedDraw;
        EXPECT_EQ(volcano->mTargetTileX, c.x) << c.seedDraw;
    }
}

} // namespace
} // namespace tactics
