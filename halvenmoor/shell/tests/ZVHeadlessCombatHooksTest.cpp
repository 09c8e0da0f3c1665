// A headless game on the built data with the session's combat services: a
// priest ordered on an enemy soldier converts it, hits and deaths reach the
// players (damage by player, the war state, the under-attack notice, the
// departure bookkeeping), and two runs step alike.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kPriestClass = 36;
constexpr uint32_t kStatUnitsLost = 4, kStatUnitsConverted = 5;

class HeadlessCombatHooks : public HeadlessSampleGameGivingUnitsBack {
protected:
    // A human player and a computer opponent at war, a town centre each.
    void Begin(uint32_t seed) { BeginTwoTowns(seed, {{40.0f, 44.0f}, {60.0f, 60.0f}}); }
};

} // namespace

// The running game's session installs the combat services and takes them
// out again when it ends.
TEST_F(HeadlessCombatHooks, TheSessionInstallsTheServicesOfDamageDeathAndConversion)
{
    const ZVCombatServices& cs = ZVGetCombatServices();
    EXPECT_NE(cs.mUnitDamaged, nullptr);
    EXPECT_NE(cs.mUnderAttack, nullptr);
    EXPECT_NE(cs.mUnitDied, nullptr);
    EXPECT_NE(cs.mWatchUnit, nullptr);
    EXPECT_NE(cs.mDeselectUnit, nullptr);
    EXPECT_NE(cs.mMarkCombatEngaged, nullptr);
    EXPECT_NE(cs.mIsPassiveMove, nullptr);
    EXPECT_NE(cs.mConvertUnit, nullptr);
    EXPECT_NE(cs.mConversionCost, nullptr);
    EXPECT_NE(cs.mPostToInterface, nullptr);
    // A move order leaves enemies alone on its way; an attack-move does not.
    const ZVUGLocation move(GE3DPoint(4, 4, 0), true, true, false, 0.0f, false, 0, false, false, false);
    const ZVUGLocation attackMove(GE3DPoint(4, 4, 0), true, false, false, 0.0f, false, 0, false, false, false);
    EXPECT_TRUE(cs.mIsPassiveMove(move));
    EXPECT_FALSE(cs.mIsPassiveMove(attackMove));
    mSession.reset();
    EXPECT_EQ(cs.mUnitDamaged, nullptr);
    EXPECT_EQ(cs.mUnitDied, nullptr);
    EXPECT_EQ(cs.mConvertUnit, nullptr);
    EXPECT_EQ(cs.mPostToInterface, nullptr);
    mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
}

// A priest ordered through the game's attack message on an enemy spearman
// within its reach works on it until the spearman goes over to the
// priest's player: the old unit goes, the new one stands in its place for
// the priest's player, the statistics move, and a second run steps alike.
TEST_F(HeadlessCombatHooks, APriestConvertsAnEnemySoldierAlikeInTwoRuns)
{
    struct Run {
        std::vector<uint32_t> mSums;
        size_t mConverted = 0, mLeft = 0;
        uint32_t mConvertedStat = 0, mLostStat = 0;
        int32_t mTileX = 0, mTileY = 0;
    };
    auto play = [this](uint32_t seed) {
        Run run;
        Begin(seed);
        if (HasFatalFailure()) return run;
        int32_t x = 0, y = 0;
        Ground(x, y);
        ZVComplexUnit* priest = Place(mPlayer, kPriestClass, x, y);
        ZVComplexUnit* soldier = Place(mEnemy, kSpearmanClass, x + 3, y);
        EXPECT_NE(priest, nullptr);
        EXPECT_NE(soldier, nullptr);
        if (priest == nullptr || soldier == nullptr) return run;
        EXPECT_NE(priest->GetClass()->mIsPriestKind, 0);
        const uint32_t lostBefore = mEnemy->mStatistics.GetStatistic(kStatUnitsLost);
        RunUntil([] { return false; }, 1);
        // The player orders the priest on the soldier.
        OrderAttack(*priest, *soldier);
        run.mSums = RunUntil([&] { return !Units(mPlayer, kSpearmanClass).empty(); }, 3000);
        const std::vector<ZVComplexUnit*> converted = Units(mPlayer, kSpearmanClass);
        run.mConverted = converted.size();
        run.mLeft = Units(mEnemy, kSpearmanClass).size();
        if (!converted.empty()) {
            run.mTileX = converted.front()->GetTileX();
            run.mTileY = converted.front()->GetTileY();
        }
        run.mConvertedStat = mPlayer->mStatistics.GetStatistic(kStatUnitsConverted);
        run.mLostStat = mEnemy->mStatistics.GetStatistic(kStatUnitsLost) - lostBefore;
        // A few more steps: the old unit leaves the world and the priest
        // stands idle again.
        const std::vector<uint32_t> after = RunUntil([] { return false; }, 50);
        run.mSums.insert(run.mSums.end(), after.begin(), after.end());
        EXPECT_EQ(priest->GetStateCode(), 5000);
        End();
        return run;
    };
    // The attack timing comes from the unit descriptors.
    RTSUnitManager cache(mPath);
    const Run first = play(21);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(first.mConverted, 1u);
    EXPECT_EQ(first.mLeft, 0u);
    EXPECT_EQ(first.mConvertedStat, 1u);
    EXPECT_EQ(first.mLostStat, 1u);
    // Surely converted by the class's maximum time (4 s) and the walk into reach.
    EXPECT_LT(first.mSums.size(), 3000u);
    const Run second = play(21);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(second.mConverted, 1u);
    EXPECT_EQ(second.mTileX, first.mTileX);
    EXPECT_EQ(second.mTileY, first.mTileY);
    EXPECT_EQ(second.mSums, first.mSums);
    ZVReleaseSimulationDescriptors();
}

// An enemy spearman ordered on a villager: the villager's owner counts the
// damage by the spearman's player and is at war, its list holds the
// located under-attack notice (type 1) at the villager's tile, and the
// dead villager leaves the owner's population; the attacker's player has
// met the enemy. Two runs step alike.
TEST_F(HeadlessCombatHooks, HitsAndDeathsReachThePlayersAlikeInTwoRuns)
{
    auto play = [this](uint32_t seed) {
        std::vector<uint32_t> sums;
        Begin(seed);
        if (HasFatalFailure()) return sums;
        int32_t x = 0, y = 0;
        Ground(x, y);
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y);
        // The spearman answers the order alone: the computer player's
        // personnel does not hand it to its attack groups.
        ZVCPPersonnelPeers& personnel = mEnemy->GetComputerPlayer()->GetCombatManager().GetPersonnel().GetPeers();
        const std::function<bool()> suspended = personnel.mSuspended;
        personnel.mSuspended = [] { return true; };
        ZVComplexUnit* spearman = Place(mEnemy, kSpearmanClass, x + 2, y);
        personnel.mSuspended = suspended;
        EXPECT_NE(villager, nullptr);
        EXPECT_NE(spearman, nullptr);
        if (villager == nullptr || spearman == nullptr) return sums;
        villager->Reference();
        const int32_t tileX = villager->GetTileX(), tileY = villager->GetTileY();
        const int32_t populationBefore = mPlayer->mPopulation;
        RunUntil([] { return false; }, 1);
        OrderAttack(*spearman, *villager);
        sums = RunUntil([&] { return villager->mHitPoints <= 0; }, 3000);
        EXPECT_LE(villager->mHitPoints, 0);
            // Every hit counts whole, the last one too.
        EXPECT_GE(mPlayer->mDamageFromPlayer[mEnemy->GetPlayerNumber()], villager->GetMaxHitPoints());
        EXPECT_EQ(mPlayer->mStateCode, 2u);
        EXPECT_GE(mEnemy->mStateCode, 1u);
        bool notice = false;
        for (const ZVPPlayerEvent* event : mPlayer->mEvents.mLocatedEvents)
            if (event->mType == 1 && event->mTile1 == (ZVTilePosition{tileX, tileY})) notice = true;
        EXPECT_TRUE(notice);
        EXPECT_LT(mPlayer->mPopulation, populationBefore);
        villager->ReleaseReference();
        End();
        return sums;
    };
    RTSUnitManager cache(mPath);
    const std::vector<uint32_t> first = play(5);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> second = play(5);
    EXPECT_EQ(second, first);
    ZVReleaseSimulationDescriptors();
}

