// A computer player's casters and powers on the sample data: its seer joins
// a town guard against enemy soldiers in its town, becomes the guard's
// caster member, rates the abilities its class lists (the fire among them)
// and casts one through the game's own cast goal; its power analyzers cast a stored
// charge or order a caster. Casts and powers used count in the computer
// player's statistics, as the match summary reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace {

constexpr int32_t kSeerClass = 47, kSpearmanClass = 20, kHouseClass = 26, kVillagerClass = 2;
constexpr uint32_t kFireNode = 6185, kFireCalamity = 10;
// The kind whose casts draw on a shared mana, and the enemy target relation.
constexpr int32_t kSharedManaKind = 24, kEnemyRelation = 3;
// The node flag that announces a power's use, and the located event's kind.
constexpr int kAnnounceFlag = 7;
constexpr int32_t kCastEventType = 19;

class HeadlessComputerCaster : public HeadlessComputerWorld {
protected:
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        HeadlessComputerWorld::TearDown();
    }
    static uint32_t FiresCastBy(const ZVComplexUnit* caster)
    {
        uint32_t n = 0;
        for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
            if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == kFireCalamity &&
                c->GetCasterUnit() == caster)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(HeadlessComputerCaster, ItsSeerInATownGuardCastsOneOfItsPowersAndTheCastIsCounted)
{
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    mScheduler.RebuildPlayerList(gWorld);
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultySlider = 6;
    p.mDifficultyLevel = 1;
    p.mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    p.mMinimumJeopardyLevelOfTown = 0.05f;
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();

    // Three enemy spearmen and a house the enemy raised in the town (fire is
    // a power its casters use where there are buildings); the computer
    // player's seer and two spearmen beside it.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) + i, int32_t(centre.y) + 3), nullptr);
    ASSERT_NE(Place(mPlayer, kHouseClass, int32_t(centre.x) + 5, int32_t(centre.y) + 5), nullptr);
    ZVComplexUnit* seer = Place(cp, kSeerClass, int32_t(centre.x) - 3, int32_t(centre.y) - 3);
    ASSERT_NE(seer, nullptr);
    std::vector<uint32_t> own{seer->GetID()};
    for (int i = 0; i < 2; ++i) {
        ZVComplexUnit* unit = Place(cp, kSpearmanClass, int32_t(centre.x) - 2 + i, int32_t(centre.y) - 4);
        ASSERT_NE(unit, nullptr);
        own.push_back(unit->GetID());
    }
    EXPECT_EQ(GetTacticsType(seer->GetClass()), kzvcpBehaviourProphet) << "a class with an ability node";

    // The selector would have a guard trained: it is given these units.
    ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    const RaisedGuard raised = RaiseTownGuard(*cp, *town, own);
    const auto& selector = raised.mSelector;
    const ZVCPMilitaryAidPackage* package = raised.mPackage;
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->mSubGroupIDs.size(), 1u);
    const ZVCPAttackSubGroup* guard = commander.FindSubGroupByID(package->mSubGroupIDs[0]);
    ASSERT_NE(guard, nullptr);
    const auto* member = dynamic_cast<const ZVCPASGUProphet*>(guard->FindMember(seer));
    ASSERT_NE(member, nullptr) << "the seer is the guard's caster";

    const uint32_t castsBefore = cp->mStatistics.GetStatistic(kzvStatCalamitiesCast);
    int32_t manaBefore = seer->mAbilityPoints;
    // The seer's first cast, at the tick the count rises.
    const ZVCalamity* first = nullptr;
    RunUntil(
        [&] {
            if (cp->mStatistics.GetStatistic(kzvStatCalamitiesCast) == castsBefore) {
                manaBefore = seer->mAbilityPoints;
                return false;
            }
            for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
                if (c->GetCasterUnit() == seer) first = c.get();
            return true;
        },
        3000);
    commander.GetPeers().mSelectUnits = selector;
    ASSERT_NE(first, nullptr) << "the computer player's seer cast one of its powers";
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatCalamitiesCast), castsBefore + 1);
    // An analyzer for each of the class's abilities the computer player
    // rates, the fire among them.
    const ZVUnitClass* seers = seer->GetClass();
    std::vector<int32_t> nodes;
    for (size_t i = 0; i < seers->GetNumberOfTechTreeNodeIDs(); ++i) nodes.push_back(seers->GetTechTreeNodeID(i));
    ASSERT_GT(member->GetAnalyzers().size(), 1u);
    bool ratesFire = false;
    for (const auto& analyzer : member->GetAnalyzers()) {
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), int32_t(analyzer->mPowerID)), nodes.end())
            << "an ability its class lists";
        ratesFire = ratesFire || (analyzer->mCalamityID == kFireCalamity && analyzer->mPowerID == kFireNode);
    }
    EXPECT_TRUE(ratesFire);
    const ZVCalamityClass* power = first->GetCalamityClass();
    ASSERT_NE(power, nullptr);
    if (power->mKind != kSharedManaKind && power->GetManaCost() > 0) {
        EXPECT_EQ(seer->mAbilityPoints, std::max(0, manaBefore - power->GetManaCost())) << "and paid for it";
    }
    if (first->GetTargetUnit() != nullptr && power->mTargetRelation == kEnemyRelation) {
        EXPECT_EQ(first->GetTargetUnit()->GetOwner(), mPlayer) << "at the enemy";
    }
}

namespace {

// The sample tree's counted items carry no calamity: the player's first
// counted node is made a stored charge of a power (the fire unless named), in that player's
// tree only (its node takes a changed copy of the record). 0 when the tree
// has no counted node.
int32_t MakeCharge(ZVPlayer& player, uint32_t calamity, bool announced = false);
int32_t MakeFireCharge(ZVPlayer& player, bool announced = false) { return MakeCharge(player, kFireCalamity, announced); }
int32_t MakeCharge(ZVPlayer& player, uint32_t calamity, bool announced)
{
    std::vector<int32_t> ids;
    player.GetTechTree()->GetAllNodes(ids);
    for (int32_t id : ids) {
        ZVTechTreeNode* n = player.GetTechTree()->GetNode(id);
        if (n == nullptr || n->mData == nullptr || n->Data().mKind != kzvTechKindCounted) continue;
        auto data = std::make_shared<ZVTechTreeNodeData>(n->Data());
        data->mSubKind = 41;
        data->mItemValue = int32_t(calamity);
        if (announced) data->mFlags |= 1u << kAnnounceFlag;
        n->mData = data;
        return id;
    }
    return 0;
}

size_t CastEvents(const ZVPlayer& player, int32_t x = -1, int32_t y = -1)
{
    size_t n = 0;
    for (const ZVPPlayerEvent* e : player.mEvents.mLocatedEvents)
        if (e != nullptr && e->mType == kCastEventType && (x < 0 || (e->mTile1.x == x && e->mTile1.y == y))) ++n;
    return n;
}

uint32_t FiresWithoutCaster()
{
    uint32_t n = 0;
    for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
        if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == kFireCalamity &&
            c->GetCasterUnit() == nullptr)
            ++n;
    return n;
}

} // namespace

// A computer player holding one charge of a power: its calamity analyzer
// casts it at the target without a caster, spends one charge and counts a
// power used; with no charge left it casts nothing. The analyzer that
// orders a caster hands the cast to the unit, which casts it by the game's
// steps and spends no charge.
TEST_F(HeadlessComputerCaster, ItsPowerAnalyzersCastAStoredChargeOrOrderTheirCaster)
{
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    const int32_t node = MakeFireCharge(*cp);
    ASSERT_NE(node, 0);
    // One charge (a held item's count is the uses beyond the first), and
    // nothing else held.
    cp->mCountedItems.clear();
    cp->mCountedItems.push_back({node, 0});
    ASSERT_TRUE(cp->HasCountedItem(node));
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    // An enemy house in the computer player's sight.
    const int32_t hx = int32_t(centre.x) + 5, hy = int32_t(centre.y) + 5;
    ZVComplexUnit* house = Place(mPlayer, kHouseClass, hx, hy);
    ASSERT_NE(house, nullptr);
    RunUntil([] { return false; }, 5);

    ZVCPOTOCalamityBasedAnalyzer charge(cp, 1, uint32_t(node), kFireCalamity, 1000);
    charge.SetTargetUnit(house);
    charge.mTargetX = uint32_t(house->GetTileX());
    charge.mTargetY = uint32_t(house->GetTileY());
    const uint32_t used = cp->mStatistics.GetStatistic(kzvStatPowersUsed);
    const size_t heard = mPlayer->mMessageHistory.size(), marked = CastEvents(*mPlayer);
    ASSERT_TRUE(charge.Execute());
    EXPECT_TRUE(charge.IsUsedUp());
    EXPECT_EQ(FiresWithoutCaster(), 1u);
    EXPECT_EQ(mPlayer->mMessageHistory.size(), heard) << "a power its node does not announce is not told";
    EXPECT_EQ(CastEvents(*mPlayer), marked);
    EXPECT_FALSE(cp->HasCountedItem(node)) << "the one charge is spent";
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatPowersUsed), used + 1);
    // No charge left: nothing is cast or counted.
    EXPECT_FALSE(charge.Execute());
    EXPECT_FALSE(charge.IsUsedUp());
    EXPECT_EQ(FiresWithoutCaster(), 1u);
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatPowersUsed), used + 1);

    // The caster's analyzer: the seer walks up and casts; no charge is
    // needed, and the power stays while its node is available.
    ZVComplexUnit* seer = Place(cp, kSeerClass, hx - 6, hy);
    ASSERT_NE(seer, nullptr);
    ZVCPOTOCalamityBasedAnalyzerWithCaster order(cp, 1, kFireNode, kFireCalamity, 1000);
    order.mCaster.Set(seer);
    order.SetTargetUnit(house);
    order.mTargetX = uint32_t(house->GetTileX());
    order.mTargetY = uint32_t(house->GetTileY());
    const uint32_t casts = cp->mStatistics.GetStatistic(kzvStatCalamitiesCast);
    ASSERT_TRUE(order.Execute());
    EXPECT_FALSE(order.IsUsedUp()) << "the seer's ability stays available";
    RunUntil([seer] { return FiresCastBy(seer) > 0; }, 1000);
    EXPECT_EQ(FiresCastBy(seer), 1u);
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatCalamitiesCast), casts + 1);
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatPowersUsed), used + 1);
    // A dead caster takes no order.
    seer->SetHitPoints(0, true);
    EXPECT_FALSE(order.Execute());
}

// A charge whose node is announced: when the computer player spends it,
// every player (the enemy and the computer player itself) is shown the
// power's name with the caster's number, for the fire's duration when its
// announcement is timed, and gets a located event at the target's tile.
// A cast that does not start tells nobody.
TEST_F(HeadlessComputerCaster, AnAnnouncedChargeIsToldToEveryPlayerWithThePlaceItStrikes)
{
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    const int32_t node = MakeFireCharge(*cp, true);
    ASSERT_NE(node, 0);
    cp->mCountedItems.clear();
    cp->mCountedItems.push_back({node, 0});
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    ZVComplexUnit* house = Place(mPlayer, kHouseClass, int32_t(centre.x) + 5, int32_t(centre.y) + 5);
    ASSERT_NE(house, nullptr);
    RunUntil([] { return false; }, 5);
    const ZVCalamityClass* fire = ZVCalamityManager::GetSingleton().GetCalamityClass(kFireCalamity);
    ASSERT_NE(fire, nullptr);
    const UWideString name = ZVPlayerText(cp->GetTechTree()->GetNode(node)->Data().mNameTextID);

    ZVCPOTOCalamityBasedAnalyzer charge(cp, 1, uint32_t(node), kFireCalamity, 1000);
    charge.SetTargetUnit(house);
    // Aimed where the fire may not go: nothing is cast, nobody is told.
    charge.mTargetX = charge.mTargetY = 100000;
    const size_t heard = mPlayer->mMessageHistory.size(), heardByCaster = cp->mMessageHistory.size();
    EXPECT_FALSE(charge.Execute());
    EXPECT_EQ(mPlayer->mMessageHistory.size(), heard);
    EXPECT_EQ(cp->mMessageHistory.size(), heardByCaster);
    EXPECT_EQ(CastEvents(*mPlayer), 0u);

    const int32_t x = house->GetTileX(), y = house->GetTileY();
    charge.mTargetX = uint32_t(x);
    charge.mTargetY = uint32_t(y);
    ASSERT_TRUE(charge.Execute());
    for (ZVPlayer* told : {mPlayer, static_cast<ZVPlayer*>(cp)}) {
        SCOPED_TRACE(testing::Message() << "player " << told->GetPlayerNumber());
        ASSERT_EQ(told->mMessageHistory.size(), (told == mPlayer ? heard : heardByCaster) + 1);
        EXPECT_TRUE(told->mMessageHistory.front().mText == name);
        EXPECT_EQ(told->mMessageHistory.front().mValue, int32_t(cp->GetPlayerNumber())) << "the caster's number";
        if (fire->mTimedAnnouncement && fire->mDuration > 0.0f) {
            ASSERT_FALSE(told->mTimedMessages.empty());
            EXPECT_EQ(told->mTimedMessages.front().mRemaining, fire->mDuration);
        }
        EXPECT_EQ(CastEvents(*told, x, y), 1u) << "a located event at the target's tile";
    }
}

// A human's own cast of an announced charge is told as a computer player's
// is: every player (the human and its enemy) is shown the power's name with
// the human's number and gets a located event at the target's tile. An
// order with no charge left casts nothing and tells nobody; a charge whose
// node is not announced is not told.
TEST_F(HeadlessComputerCaster, AHumansOwnCastOfAnAnnouncedChargeIsToldAsAComputerPlayersIs)
{
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "not announced");
        const int32_t node = MakeFireCharge(*mPlayer, announced);
        ASSERT_NE(node, 0);
        mPlayer->mCountedItems.clear();
        mPlayer->mCountedItems.push_back({node, 0});
        // An enemy spearman beside one of the human's villagers, in sight.
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14 + (announced ? 3 : 0), y = centre->GetTileY() - 12;
        ZVComplexUnit* target = Place(mEnemy, kSpearmanClass, x + 2, y);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(Place(mPlayer, kVillagerClass, x, y), nullptr);
        RunUntil([] { return false; }, 3);
        const UWideString name = ZVPlayerText(mPlayer->GetTechTree()->GetNode(node)->Data().mNameTextID);
        const ZVCalamityClass* fire = ZVCalamityManager::GetSingleton().GetCalamityClass(kFireCalamity);
        ASSERT_NE(fire, nullptr);
        const size_t heard = mPlayer->mMessageHistory.size(), heardByEnemy = mEnemy->mMessageHistory.size();
        const size_t marked = CastEvents(*mPlayer), markedForEnemy = CastEvents(*mEnemy);
        const GE3DPoint& point = target->GetPosition3D();
        const auto order = [&] {
            Send({new ZVMCastCalamity(0xFFFFFFFFu, target->GetID(), point.GetX(), point.GetY(), point.GetZ(),
                                      uint32_t(node))});
        };
        order();
        ASSERT_FALSE(mPlayer->HasCountedItem(node)) << "the charge was not spent";
        for (ZVPlayer* told : {mPlayer, mEnemy}) {
            SCOPED_TRACE(testing::Message() << "player " << told->GetPlayerNumber());
            const size_t before = told == mPlayer ? heard : heardByEnemy;
            const size_t events = told == mPlayer ? marked : markedForEnemy;
            if (!announced) {
                EXPECT_EQ(told->mMessageHistory.size(), before);
                EXPECT_EQ(CastEvents(*told), events);
                continue;
            }
            ASSERT_EQ(told->mMessageHistory.size(), before + 1);
            EXPECT_TRUE(told->mMessageHistory.front().mText == name);
            EXPECT_EQ(told->mMessageHistory.front().mValue, int32_t(mPlayer->GetPlayerNumber()))
                << "the caster's number";
            if (fire->mTimedAnnouncement && fire->mDuration > 0.0f) {
                ASSERT_FALSE(told->mTimedMessages.empty());
                EXPECT_EQ(told->mTimedMessages.front().mRemaining, fire->mDuration);
            }
            EXPECT_EQ(CastEvents(*told, target->GetTileX(), target->GetTileY()), 1u)
                << "a located event at the target's tile";
        }
        // No charge left: nothing is cast and nobody is told.
        const size_t after = mEnemy->mMessageHistory.size(), afterEvents = CastEvents(*mEnemy);
        order();
        EXPECT_EQ(mEnemy->mMessageHistory.size(), after);
        EXPECT_EQ(CastEvents(*mEnemy), afterEvents);
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
    }
}

// The class that fills the rest of a computer player's force passes the
// favourite-units screen: with the seer (no weapon) and the spearman both
// open to it and no favourite of its own, every draw fills the land share
// with spearmen, never with the seer.
TEST_F(HeadlessComputerCaster, TheClassThatFillsTheRestOfAForceIsNeverTheSeer)
{
    constexpr int32_t kTrainSeer = 7103;
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    cp->GetParameters().mLandFavorite = 0;
    ZVTechTreeNode* seerNode = cp->GetTechTree()->GetNode(kTrainSeer);
    ASSERT_NE(seerNode, nullptr);
    seerNode->mAvailable = 1;
    const ZVUnitClass* seer = ZVGetUnitClass(kSeerClass);
    ASSERT_NE(seer, nullptr);
    ASSERT_EQ(seer->mTechNodeId, kTrainSeer);
    ZVCPUnitSelector& selector = cp->GetCombatManager().GetUnitSelector();
    ASSERT_TRUE(selector.GetPeers().mFavoriteScreen) << "the screen is not installed";
    // Both classes open to it (the spearman's barracks is not yet built).
    const ZVUnitClass* spearman = ZVGetUnitClass(kSpearmanClass);
    ASSERT_NE(spearman, nullptr);
    ASSERT_NE(cp->GetTechTree()->GetNode(spearman->mTechNodeId), nullptr);
    cp->GetTechTree()->GetNode(spearman->mTechNodeId)->mAvailable = 1;
    EXPECT_FALSE(ZVCPUSFavoriteUnitsScreen::IsStandardClass(*seer, kzvDomainLand));
    EXPECT_TRUE(ZVCPUSFavoriteUnitsScreen::IsStandardClass(*spearman, kzvDomainLand));
    for (int draw = 0; draw < 12; ++draw) {
        SCOPED_TRACE(testing::Message() << "draw " << draw);
        ZVCPUnitSelectionGroup g;
        g.mPlayer = cp;
        g.mTargetPlayer = mPlayer;
        g.mStrategy.mFlag = 1;
        g.mStrategy.mLandCount = 4;
        g.mBuildableClasses[1] = {uint32_t(kSeerClass), uint32_t(kSpearmanClass)};
        selector.FillWithStandardUnits(g);
        EXPECT_EQ(g.mSelectedClassIDs, std::vector<uint32_t>(4, uint32_t(kSpearmanClass)));
    }
}

// A computer player holding two charges of the hurricane (a power it scores
// as a battlefield confusion), with ten enemy spearmen standing in its
// town, uses one by itself in the running game: its defence measures the
// danger of the army, the town's aid package asks for its powers, the
// analyzer scores the army and casts the storm at it without a caster. The
// use is counted in its statistics, spends one charge and rests the kind.
// The army weighs what its spearmen cost, and the player's buildings count
// as under attack, as they would be.
TEST_F(HeadlessComputerCaster, ItsDefenceUsesAHeldPowerAtAnArmyInItsTownByItself)
{
    constexpr uint32_t kHurricane = 4;
    constexpr int32_t kConfusionKind = 4;
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    mScheduler.RebuildPlayerList(gWorld);
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultySlider = 6;
    p.mDifficultyLevel = 1;
    const int32_t node = MakeCharge(*cp, kHurricane);
    ASSERT_NE(node, 0);
    cp->mCountedItems.clear();
    cp->mCountedItems.push_back({node, 1});
    const ZVCalamityClass* storm = ZVCalamityManager::GetSingleton().GetCalamityClass(kHurricane);
    ASSERT_NE(storm, nullptr);
    ASSERT_EQ(storm->mKind, kConfusionKind);
    ZVUnitClass* spearmen = ZVGetUnitClass(kSpearmanClass);
    ASSERT_NE(spearmen, nullptr);
    // An army weighs what its units cost: the spearmen's price.
    ASSERT_GT(spearmen->mCostValue, 0);
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) - 2 + i % 5, int32_t(centre.y) + 3 + i / 5),
                  nullptr);

    uint32_t used = 0, storms = 0;
    RunUntil(
        [&] {
            p.mBuildingsUnderAttack = 1;
            if (cp->mStatistics.GetStatistic(kzvStatPowersUsed) == 0) return false;
            used = ZVGetComputerPlayerServices().GameTime();
            for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
                if (c != nullptr && c->GetCalamityClass() == storm && c->GetCasterUnit() == nullptr) ++storms;
            return true;
        },
        3000);
    ASSERT_NE(used, 0u) << "no power used in five minutes";
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatPowersUsed), 1u);
    EXPECT_EQ(storms, 1u) << "the storm was cast without a caster";
    ASSERT_TRUE(cp->HasCountedItem(node)) << "one of the two charges is left";
    EXPECT_EQ(cp->mCountedItems.back().mCount, 0u);
    EXPECT_GE(cp->GetSpecialPowersManager().GetKindReadyTime(kConfusionKind), used + 15000u) << "the kind rests";
}
