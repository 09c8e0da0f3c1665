// The one-time powers' own scores of a fight: a sub-group of the computer
// player's facing the enemy's units, the units of a hostile army, the
// player's own units for the message powers; the cast that follows a
// score.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPOTOFightAnalyzers.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

using namespace military;

namespace {

// The power: the census's craft made a charge of a location calamity that
// may be cast anywhere; the casts are recorded.
constexpr uint32_t kCalamity = 700;
constexpr int32_t kCharge = census::kCraftNode;

class FightPowers : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        if (HasFatalFailure()) return;
        mPlayer->GetParameters().mDifficultySlider = 6; // factor 0.85
        mPlayer->SetDiplomaticStance(3, 1);
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.ClearCalamityClasses();
        m.SetCalamityClass(ZVCalamityClass{kCalamity, 10.0f, 0, 0, 2});
        m.mCaster = [this](const ZVCalamityCast& cast) {
            mCasts.push_back(cast);
            return true;
        };
        m.mCanCastWithoutCaster = [](const ZVCalamityClass&, const void*, int32_t, int32_t, uint32_t) { return 0; };
        ZVTechTreeNode* node = Node(kCharge);
        ASSERT_NE(node, nullptr);
        auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
        data->mKind = kzvTechKindCounted;
        data->mSubKind = 41;
        data->mItemValue = int32_t(kCalamity);
        node->mData = data;
        mPlayer->mCountedItems.push_back({kCharge, 0});
        Draw(0.5);
        mTime = 100000;
    }
    void TearDown() override
    {
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.mCaster = nullptr;
        m.mCanCastWithoutCaster = nullptr;
        m.ClearCalamityClasses();
        Military::TearDown();
    }
    void Draw(double g) { ZVGetComputerPlayerServices().mRandomUnit = [g] { return g; }; }
    std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> Make(int32_t kind)
    {
        return ZVCPCreateOneTimeObjectAnalyzer(*mPlayer, kind, uint32_t(kCharge), kCalamity);
    }
    // The intelligence's counts of the enemy's and the player's own land
    // units.
    void Strengths(int32_t enemy, int32_t own)
    {
        ZVCPIntelligence& intelligence = mPlayer->GetCombatManager().GetIntelligence();
        ASSERT_NE(intelligence.GetPlayerFile(mEnemy.get()), nullptr);
        ASSERT_NE(intelligence.GetPlayerFile(mPlayer.get()), nullptr);
        intelligence.GetPlayerFile(mEnemy.get())->mLandUnitCount = enemy;
        intelligence.GetPlayerFile(mPlayer.get())->mLandUnitCount = own;
    }
    // A sub-group of `members` soldiers facing `targets` enemy soldiers,
    // each with `kills` kills.
    ZVCPOTOSubGroupView Fight(int32_t members, int32_t targets, uint16_t kills = 0)
    {
        ZVCPOTOSubGroupView s;
        s.mID = 7;
        s.mMemberCount = members;
        for (int32_t i = 0; i < members; ++i) s.mMemberUnits.push_back(Add(census::kSoldier, 2.0f + float(i), 2.0f));
        for (int32_t i = 0; i < targets; ++i) {
            ZVComplexUnit* unit = AddEnemy(census::kSoldier, 10 + i % 4, 10 + i / 4);
            unit->mKillCount = kills;
            s.mTargets.push_back({unit, 1});
        }
        return s;
    }
    std::vector<ZVCalamityCast> mCasts;
};

} // namespace

// Each kind's terms over a sub-group of 3 facing 8 visible soldiers with 2
// kills each, the enemy twice the player's strength: random r(lo, hi) at
// the draw 0.5, count min(8 / c, 1), veteran min(16 k, 1), strength 1;
// times the factor 0.85 of slider 6.
TEST_F(FightPowers, EachKindScoresASubGroupsFightByItsOwnTerms)
{
    ASSERT_NO_FATAL_FAILURE(Strengths(8, 3));
    struct Case {
        int32_t kind;
        float score;
    } cases[] = {
        {22, (0.45f * 0.2f + 8.0f / 15.0f * 0.2f + 0.4f * 0.3f + 0.3f) * 0.85f},  // thunderstorm
        {3, (0.45f * 0.2f + 0.4f * 0.3f + 0.3f) * 0.85f},                         // battle cry
        {35, (0.45f * 0.4f + 0.4f * 0.3f + 0.3f) * 0.85f},                        // blackout
        {4, (0.675f * 0.4f + 0.8f * 0.3f + 0.3f) * 0.85f},                        // confusion
        {18, (0.675f * 0.4f + 0.8f * 0.3f + 0.3f) * 0.85f},                       // rebellion
        {15, (0.45f * 0.4f + 0.4f * 0.3f + 0.3f) * 0.85f},                        // nightfall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        auto a = Make(c.kind);
        ASSERT_NE(dynamic_cast<ZVCPOTOFightAnalyzer*>(a.get()), nullptr);
        const ZVCPOTOSubGroupView s = Fight(3, 8, 2);
        EXPECT_NEAR(a->EvaluateSubGroup(s, mTime), c.score, 1e-5f);
        EXPECT_NEAR(a->mScore, c.score, 1e-5f);
        EXPECT_EQ(a->mSubGroupRestUntil.at(7), mTime + (c.kind == 15 ? 15000u : 35000u));
        const auto* calamity = dynamic_cast<ZVCPOTOCalamityBasedAnalyzer*>(a.get());
        ASSERT_NE(calamity->mTargetUnit.Get(), nullptr) << "a target is chosen";
        EXPECT_EQ(calamity->mTargetUnit.Get()->GetOwner(), mEnemy.get());
    }
}

// The guards: a member or a target too few scores nothing and writes no
// rest time; too few targets for the members looks (the short rest) and
// scores nothing; the hurricane wants ships among the targets.
TEST_F(FightPowers, ASubGroupBelowAKindsGuardsScoresNothing)
{
    struct Case {
        int32_t kind, members, targets;
        bool rested;
    } cases[] = {{22, 3, 7, false}, {22, 2, 8, false}, {22, 6, 8, true}, {18, 3, 6, false},
                 {18, 6, 7, true},  {12, 3, 8, false}, {13, 4, 8, false}, {10, 6, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.members << " against " << c.targets);
        auto a = Make(c.kind);
        const ZVCPOTOSubGroupView s = Fight(c.members, c.targets, 2);
        EXPECT_EQ(a->EvaluateSubGroup(s, mTime), 0.0f);
        if (c.rested)
            EXPECT_EQ(a->mSubGroupRestUntil.at(7), mTime + 15000u);
        else
            EXPECT_TRUE(a->mSubGroupRestUntil.empty());
    }
}

// The storm of a fight is cast without a caster at the chosen target: the
// charge is spent, a power counted and the kind rests.
TEST_F(FightPowers, AThunderstormOverAFightIsCastAtItsTargetAndSpendsTheCharge)
{
    ASSERT_NO_FATAL_FAILURE(Strengths(8, 3));
    auto made = Make(22);
    auto* storm = dynamic_cast<ZVCPOTOCalamityBasedAnalyzer*>(made.get());
    ASSERT_NE(storm, nullptr);
    const ZVCPOTOSubGroupView s = Fight(3, 8, 2);
    ASSERT_GT(storm->EvaluateSubGroup(s, mTime), kzvcpOTOMinimumScore);
    const ZVComplexUnit* target = storm->mTargetUnit.Get();
    ASSERT_NE(target, nullptr);
    const uint32_t used = mPlayer->mStatistics.GetStatistic(kzvStatPowersUsed);
    ASSERT_TRUE(storm->Execute());
    ASSERT_EQ(mCasts.size(), 1u);
    EXPECT_EQ(mCasts[0].mType, kCalamity);
    EXPECT_EQ(mCasts[0].mCasterID, 0xFFFFFFFFu) << "no caster";
    EXPECT_EQ(int32_t(mCasts[0].mPoint.GetX()), target->GetTileX());
    EXPECT_EQ(int32_t(mCasts[0].mPoint.GetY()), target->GetTileY());
    EXPECT_FALSE(mPlayer->HasCountedItem(kCharge)) << "the one charge is spent";
    EXPECT_EQ(mPlayer->mStatistics.GetStatistic(kzvStatPowersUsed), used + 1);
    EXPECT_GT(mPlayer->GetSpecialPowersManager().GetKindReadyTime(22), mTime) << "the kind rests";
}

// The most common class of a hostile army is the one with most units, the
// lowest id among equals; the rebellion strikes a unit of it.
TEST_F(FightPowers, ARebellionStrikesTheMostCommonClassOfAnArmy)
{
    struct Open : ZVCPOTORebellion {
        using ZVCPOTORebellion::ScoreArmyUnits;
        using ZVCPOTORebellion::ZVCPOTORebellion;
    };
    struct Case {
        std::vector<std::pair<int32_t, int>> counts;
        int32_t common;
        uint32_t count;
        float score;
    } cases[] = {
        // One soldier, three archers: the archers, a share of 0.75.
        {{{census::kSoldier, 1}, {census::kArcher, 3}}, census::kArcher, 3, (0.375f + 0.675f * 0.5f) * 0.85f},
        // 3, 3 and 2: the soldiers (the lower id), 0.375 is too small a share.
        {{{census::kArcher, 3}, {census::kSoldier, 3}, {kShip, 2}}, census::kSoldier, 3, 0.0f},
    };
    for (const Case& c : cases) {
        Open rebellion(mPlayer.get(), 18, uint32_t(kCharge), kCalamity, kzvcpOTONeverRecheck, {}, {});
        rebellion.SetParameters(0, 0.35f, 0.85f, 1.1f);
        std::vector<ZVComplexUnit*> units;
        int x = 20;
        for (const auto& [id, n] : c.counts)
            for (int i = 0; i < n; ++i) units.push_back(AddEnemy(id, x++, 20));
        const auto [common, count] = ZVCPOTORebellion::MostCommonClass(units);
        EXPECT_EQ(common, c.common);
        EXPECT_EQ(count, c.count);
        EXPECT_NEAR(rebellion.ScoreArmyUnits(units), c.score, 1e-5f);
        if (c.score > 0.0f) {
            ASSERT_NE(rebellion.mTargetUnit.Get(), nullptr);
            EXPECT_EQ(rebellion.mTargetUnit.Get()->GetClass()->mId, c.common);
        }
    }
}

// A wall or building without a hit-point maximum has no share of health:
// the lightning rod scores its other terms and does not divide by zero.
TEST_F(FightPowers, ALightningRodTakesAUnitWithoutMaximumHitPointsAsUnhurt)
{
    ZVComplexUnit* tower = AddEnemy(kTower, 12, 12);
    ZVGetUnitClass(kTower)->mMaxHitPoints = 0;
    tower->mHitPoints = 40;
    EXPECT_EQ(ZVCPOTOLightningRod::WholeHealth(*tower), 0);
    ZVGetUnitClass(kTower)->mMaxHitPoints = 100;
    tower->mHitPoints = 100;
    EXPECT_EQ(ZVCPOTOLightningRod::WholeHealth(*tower), 1);
    tower->mHitPoints = 99;
    EXPECT_EQ(ZVCPOTOLightningRod::WholeHealth(*tower), 0) << "a whole share only at full health";

    // In a fight: r(0.25, 0.55) x 0.15 + 0.45 (full health), times 0.85.
    ZVGetUnitClass(kTower)->mMaxHitPoints = 0;
    tower->mHitPoints = 40;
    auto rod = Make(34);
    ZVCPOTOSubGroupView s = Fight(2, 0);
    s.mTargets.push_back({tower, 0});
    EXPECT_EQ(rod->EvaluateSubGroup(s, mTime), 0.0f) << "0.06 is below a use";
    EXPECT_EQ(rod->mSubGroupRestUntil.at(7), mTime + 35000u);
    ZVGetUnitClass(kTower)->mMaxHitPoints = 40;
    EXPECT_NEAR(rod->EvaluateSubGroup(s, mTime + 1), (0.4f * 0.15f + 0.45f) * 0.85f, 1e-5f);
}

// The mana and hit-point powers score the player's military units: more
// than seven units, the share they lack.
TEST_F(FightPowers, ResupplyAndPayRaiseScoreWhatThePlayersSoldiersLack)
{
    struct Case {
        int32_t kind, units, mana, health;
        float score;
    } cases[] = {{19, 8, 25, 100, 0.75f * 0.85f}, {19, 7, 25, 100, 0.0f}, {19, 8, 100, 100, 0.0f},
                 {17, 8, 100, 40, 0.6f * 0.85f},  {17, 8, 100, 100, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.units << " units");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ZVGetUnitClass(census::kSoldier)->mMaxMana = 100;
        ZVGetUnitClass(census::kSoldier)->mMaxHitPoints = 100;
        if (ZVUnitClassUpgrade* record = mPlayer->GetUnitClassUpgrade(census::kSoldier)) {
            record->mMaxMana = 100;
            record->mMaxHitPoints = 100;
        }
        ZVCPOTOSubGroupView s = Fight(0, 1);
        s.mMemberCount = 4;
        for (int32_t i = 0; i < c.units; ++i) {
            ZVComplexUnit* unit = Add(census::kSoldier, 3.0f + float(i), 3.0f);
            unit->mAbilityPoints = c.mana;
            unit->mHitPoints = c.health;
        }
        auto a = Make(c.kind);
        EXPECT_NEAR(a->EvaluateSubGroup(s, mTime), c.score, 1e-5f);
        EXPECT_EQ(a->mSubGroupRestUntil.at(7), mTime + 3000u) << "the rest is written in every case";
    }
}

// A slot holds an improvement when it is neither empty (100000) nor below
// 1; the theft takes the last slot of the state asked for.
TEST_F(FightPowers, TheTheftFindsTheLastFilledOrEmptyImprovementSlot)
{
    ZVUnitClassUpgrade record(*ZVGetUnitClass(census::kSoldier));
    record.mUpgradeSlots.clear();
    EXPECT_EQ(ZVCPOTOStealTechnology::FindImprovementIndex(nullptr, true), -1);
    EXPECT_EQ(ZVCPOTOStealTechnology::FindImprovementIndex(&record, true), -1) << "no slot";
    record.mUpgradeSlots = {100000, 0, 12};
    EXPECT_EQ(ZVCPOTOStealTechnology::FindImprovementIndex(&record, true), 2);
    EXPECT_EQ(ZVCPOTOStealTechnology::FindImprovementIndex(&record, false), 1);
    record.mUpgradeSlots = {100000, 0};
    EXPECT_EQ(ZVCPOTOStealTechnology::FindImprovementIndex(&record, true), -1);
}

// A target whose owner became an ally between the score and the theft
// keeps its improvement; from a hostile owner it is stolen.
TEST_F(FightPowers, TheTheftTakesNothingFromAPlayerThatIsNoLongerHostile)
{
    // The enemy (a player without a tree of its own) wears the fixture's
    // record of the class.
    const auto savedUpgrade = ZVGetUnitServices().mGetUpgrade;
    static ZVComputerPlayer* sWearer;
    sWearer = mPlayer.get();
    ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t classId) -> ZVUnitClassUpgrade* {
        return sWearer->GetUnitClassUpgrade(classId);
    };
    auto made = Make(37);
    auto* theft = dynamic_cast<ZVCPOTOStealTechnology*>(made.get());
    ASSERT_NE(theft, nullptr);
    ZVComplexUnit* target = AddEnemy(census::kSoldier, 12, 12);
    ZVUnitClassUpgrade* record = target->GetStats();
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->mUpgradeSlots.empty());
    record->mUpgradeSlots[0] = census::kDrillNode;
    mPlayer->mCountedItems.push_back({kzvuuStealChargeItem, 0});
    theft->mTargetUnitID = target->GetID();
    theft->mImprovementSlot = ZVCPOTOStealTechnology::FindImprovementIndex(*target, true);
    ASSERT_EQ(theft->mImprovementSlot, 0);
    mPlayer->SetDiplomaticStance(3, 0);
    EXPECT_FALSE(theft->Execute());
    EXPECT_EQ(record->mUpgradeSlots[0], census::kDrillNode) << "an ally keeps its improvement";
    mPlayer->SetDiplomaticStance(3, 1);
    EXPECT_TRUE(theft->Execute());
    EXPECT_EQ(record->mUpgradeSlots[0], kzvuuStolenImprovementMark);
    EXPECT_TRUE(mPlayer->HasCountedItem(census::kDrillNode)) << "the thief holds it";
    theft->mTargetUnitID = 0xFFFFFFFFu;
    EXPECT_FALSE(theft->Execute()) << "no target";
    ZVGetUnitServices().mGetUpgrade = savedUpgrade;
}

// A trait power acts from its periodic step: its calamity must change a
// unit class (else it draws nothing and never acts); then the favourite
// soldiers, which lack the trait, are struck through their first unit.
TEST_F(FightPowers, ATraitGoesToAFavouriteClassOnlyWhenItsCalamityChangesAClass)
{
    int draws = 0;
    ZVGetComputerPlayerServices().mRandomUnit = [&draws] {
        ++draws;
        return 0.0;
    };
    mPlayer->GetParameters().mLandFavorite = census::kSoldier;
    ZVComplexUnit* first = Add(census::kSoldier, 4.0f, 4.0f);
    Add(census::kSoldier, 5.0f, 4.0f);
    auto plain = Make(7);
    ASSERT_EQ(plain->GetFamily(), ZVCPOTOFamily::AddTrait);
    plain->Update(mTime);
    EXPECT_EQ(draws, 0) << "a calamity that changes no class draws nothing";
    EXPECT_TRUE(mCasts.empty());
    EXPECT_FALSE(plain->IsUsedUp());

    constexpr uint32_t kTrait = 46;
    ZVCCDirectUnitClass trait;
    trait.mType = kTrait;
    trait.mKind = ZVCCDirectUnitClass::kKind;
    trait.mTargetKind = 3;
    ZVCalamityManager::GetSingleton().SetCalamityClass(trait);
    auto made = ZVCPCreateOneTimeObjectAnalyzer(*mPlayer, 7, uint32_t(kCharge), kTrait);
    made->Update(mTime);
    EXPECT_GT(draws, 0);
    ASSERT_EQ(mCasts.size(), 1u);
    EXPECT_EQ(mCasts[0].mType, kTrait);
    EXPECT_EQ(mCasts[0].mTargetID, first->GetID()) << "the favourite class's first unit";
    EXPECT_TRUE(made->IsUsedUp());
    EXPECT_EQ(made->mNextAnalysisTime, mTime + 45000u);
}
