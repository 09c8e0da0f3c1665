// A unit struck by an enemy tells its owner: every player's own event list
// gets an attack event at the struck unit's tile that gives sight of the
// attacker's tile for ten seconds (a shot's: of the unit that fired it); a
// second hit there while the first notice blinks adds nothing; the
// computer player's defence hears of a struck building; the sight held by a
// running notice comes back once in a loaded game and goes when the unbroken
// game's does.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kSpearmanClass = 20;

class HeadlessAttackNotice : public HeadlessSampleGame {
protected:
    // Two towns on the map far apart: neither sees the other's town centre.
    void BeginGame()
    {
        const float at[2][2] = {{28.0f, 28.0f}, {68.0f, 68.0f}};
        BeginTwoTowns(11, at);
        if (HasFatalFailure()) return;
        const std::vector<ZVComplexUnit*> mine = Units(mPlayer, kTownCentreClass);
        const std::vector<ZVComplexUnit*> theirs = Units(mEnemy, kTownCentreClass);
        ASSERT_FALSE(mine.empty());
        ASSERT_FALSE(theirs.empty());
        mCentre = mine.front();
        mEnemyCentre = theirs.front();
        ASSERT_NE(mCentre->GetTileX(), krtsNoTile);
        ASSERT_NE(mEnemyCentre->GetTileX(), krtsNoTile);
        RunUntil([] { return false; }, 2);
    }
    uint16_t SightAt(ZVTilePosition at, const RTSPlayer* player) const
    {
        RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(at.x), uint32_t(at.y));
        return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(player)) : 0;
    }
    static ZVTilePosition TileOf(const ZVComplexUnit& unit) { return {unit.GetTileX(), unit.GetTileY()}; }
    static std::vector<const ZVPPlayerEvent*> AttackEvents(const ZVPlayer& player)
    {
        std::vector<const ZVPPlayerEvent*> events;
        for (const ZVPPlayerEvent* e : player.mEvents.mLocatedEvents)
            if (e->mType == 1 || e->mType == 20) events.push_back(e);
        return events;
    }
    uint32_t StepsFor(float milliseconds) const
    {
        // The players' step: the simulation clock's.
        const float step = ZVGetSimulationClock().mStepMilliseconds;
            return step > 0.0f ? uint32_t(std::ceil(milliseconds / step)) : 0u;
    }
    static void Hit(ZVComplexUnit& unit, ZVComplexUnit& attacker)
    {
        unit.TakeDamage(&attacker, 5, attacker.GetOwner()->GetPlayerNumber(), false, false);
    }

    ZVComplexUnit* mCentre = nullptr;
    ZVComplexUnit* mEnemyCentre = nullptr;
};

} // namespace

TEST_F(HeadlessAttackNotice, AHitFromOutOfSightGivesTheOwnerAnEventAndTheAttackersTileForTenSecondsOnce)
{
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    const ZVTilePosition struck = TileOf(*mCentre), from = TileOf(*mEnemyCentre);
    ASSERT_LT(SightAt(from, mPlayer), 2) << "the player does not see the enemy's town centre";
    ASSERT_TRUE(AttackEvents(*mPlayer).empty());

    Hit(*mCentre, *mEnemyCentre);
    std::vector<const ZVPPlayerEvent*> events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mType, 1);
    EXPECT_EQ(events[0]->mTile1, struck);
    EXPECT_EQ(events[0]->mTile2, from);
    const uint16_t seen = SightAt(from, mPlayer);
    EXPECT_GE(seen, 2) << "the owner sees the attacker's tile";
    EXPECT_TRUE(AttackEvents(*mEnemy).empty()) << "the attacker's owner is told nothing";

    // A second hit while the notice blinks: no second event, no more sight.
    RunUntil([] { return false; }, StepsFor(1000.0f));
    Hit(*mCentre, *mEnemyCentre);
    EXPECT_EQ(AttackEvents(*mPlayer).size(), 1u);
    EXPECT_EQ(SightAt(from, mPlayer), seen);

    // The sight lasts ten seconds; the notice outlives it.
    RunUntil([] { return false; }, StepsFor(8500.0f));
    EXPECT_EQ(SightAt(from, mPlayer), seen);
    RunUntil([] { return false; }, StepsFor(1000.0f));
    EXPECT_LT(SightAt(from, mPlayer), 2);
    events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mReferenced, 0);
    // It goes when its life time is over, and takes no more sight with it.
    RunUntil([] { return false; }, StepsFor(21000.0f));
    EXPECT_TRUE(AttackEvents(*mPlayer).empty());
    EXPECT_EQ(SightAt(from, mPlayer), 1) << "explored, not in sight";
    End();
}

// The computer player is told in its own list as the human is (no machine's
// local player decides), and its defence marks its buildings as under attack.
// A shot's notice shows the unit that fired it.
TEST_F(HeadlessAttackNotice, TheComputerPlayerHearsOfItsStruckBuildingAndAShotShowsItsShooter)
{
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer* computer = mEnemy->GetComputerPlayer();
    ASSERT_NE(computer, nullptr);
    ASSERT_EQ(computer->GetParameters().mBuildingsUnderAttack, 0);
    Hit(*mEnemyCentre, *mCentre);
    EXPECT_EQ(computer->GetParameters().mBuildingsUnderAttack, 1);
    std::vector<const ZVPPlayerEvent*> events = AttackEvents(*mEnemy);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mTile1, TileOf(*mEnemyCentre));
    EXPECT_EQ(events[0]->mTile2, TileOf(*mCentre));
    EXPECT_GE(SightAt(TileOf(*mCentre), mEnemy), 2);

    // A spearman of the enemy beside the player's town centre stands in for
    // a shot: it lands on the struck unit, and its launcher is far away.
    ZVCPPersonnelPeers& personnel = computer->GetCombatManager().GetPersonnel().GetPeers();
    const std::function<bool()> suspended = personnel.mSuspended;
    personnel.mSuspended = [] { return true; };
    ZVComplexUnit* shot = Place(mEnemy, kSpearmanClass, mCentre->GetTileX() + 3, mCentre->GetTileY() + 3);
    personnel.mSuspended = suspended;
    ASSERT_NE(shot, nullptr);
    shot->mCreator.Set(mEnemyCentre);
    Hit(*mCentre, *shot);
    events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mTile2, TileOf(*mEnemyCentre)) << "the shooter's tile, not the shot's";
    EXPECT_GE(SightAt(TileOf(*mEnemyCentre), mPlayer), 2);
    shot->mCreator.Set(nullptr);
    End();
}

// Saved while the notice gives sight: the loaded game sees the attacker's
// tile once (the sight rebuilt with the units' holds the notice's too), steps
// as the unbroken game and loses the sight when it does.
TEST_F(HeadlessAttackNotice, ANoticeSavedWhileItGivesSightGivesItOnceInTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    const ZVTilePosition from = TileOf(*mEnemyCentre);
    Hit(*mCentre, *mEnemyCentre);
    RunUntil([] { return false; }, StepsFor(2000.0f));
    const uint16_t seen = SightAt(from, mPlayer);
    ASSERT_GE(seen, 2);
    ASSERT_EQ(ZVSaveGame(UWideString("notice.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t steps = StepsFor(9000.0f);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, steps);
    EXPECT_LT(SightAt(from, mPlayer), 2);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("notice.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_EQ(AttackEvents(*mPlayer).size(), 1u);
    EXPECT_EQ(SightAt(from, mPlayer), seen) << "the loaded notice gives its sight again, once";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, steps);
    EXPECT_EQ(loaded, unbroken);
    EXPECT_LT(SightAt(from, mPlayer), 2);
    End();
}
