// The wonder victory in a headless game started as the program starts one:
// a player's wonder (the sample's shrine, the building of its one item of
// kind 4) starts its team's countdown when it is completed; the computer
// player's intelligence sees how much of it is left; the team wins when it
// has run out; the start time is the wonder's own and survives a save. And
// the computer player's booby-trap power sets the most of that building its
// civilisation manager keeps.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVTeam.h"

namespace {

constexpr int32_t kShrineItem = 7110; // the sample's one item of kind 4
constexpr size_t kCountdownEntry = 34;
constexpr int32_t kBoobyTrapClass = 670; // what power 44 lets a computer player build

class HeadlessWonders : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        ASSERT_GT(ZVWorldTable::GetCount(), kCountdownEntry);
        mCountdown = ZVWorldTable::GetInteger(kCountdownEntry);
        ASSERT_GE(mCountdown, 2) << "the sample names a countdown of some seconds";
        // One wonder wins.
        gWorld.mWondersForVictory = 1;
        gWorld.mVictoryAllowed = 1;
    }
    // The shrine, finished for the player beside its town centre.
    ZVComplexUnit* BuildShrine()
    {
        const ZVTechTreeNode* item = mPlayer->GetTechTree()->GetNode(kShrineItem);
        EXPECT_TRUE(item != nullptr && item->Data().mKind == 4);
        if (item == nullptr) return nullptr;
        ZVComplexUnit* shrine = Place(mPlayer, item->Data().mUnitClass, mCentre->GetTileX() - 8, mCentre->GetTileY());
        EXPECT_NE(shrine, nullptr);
        if (shrine != nullptr) mPlayer->OnPowerBuildingCompleted(*shrine);
        return shrine;
    }
    // The condition of the team that holds the player.
    static const ZVVCWonder* WonderOf(const ZVPlayer* player)
    {
        for (const ZVTeam& team : gWorld.mTeams)
            if (team.HasPlayer(player->GetPlayerIndex()))
                return dynamic_cast<const ZVVCWonder*>(team.GetVictoryCondition());
        return nullptr;
    }
    // The share of a countdown left that the computer player's intelligence
    // finds for the observed player.
    int32_t PercentSeenBy(ZVPlayer* observed) const
    {
        ZVComputerPlayer* computer = mEnemy->GetComputerPlayer();
        EXPECT_NE(computer, nullptr);
        if (computer == nullptr) return -1;
        ZVCPIntelligencePlayerFile file(computer, observed);
        file.Update(computer, true, false);
        return file.mWonderCountdownPercent;
    }
    // The wonder's start moved so that `elapsedMs` have passed since it.
    void Age(uint32_t elapsedMs)
    {
        const uint32_t now = ZVGetSimulationClock().mNowMs;
        mPlayer->ShiftPowerUnitTimes(int32_t(now - elapsedMs - mPlayer->GetPowerUnitTime(0)));
    }

    ZVComplexUnit* mCentre = nullptr;
    int32_t mCountdown = 0;
};

TEST_F(HeadlessWonders, AWondersCountdownIsSeenByTheIntelligenceAndItsTeamWinsWhenItRunsOut)
{
    const ZVVCWonder* wonder = WonderOf(mPlayer);
    ASSERT_NE(wonder, nullptr) << "each player starts on a team of its own";
    uint32_t left = 99;
    EXPECT_EQ(wonder->GetWonderCountdown(left), nullptr) << "no wonder, no countdown";
    EXPECT_EQ(PercentSeenBy(mPlayer), 0);

    RunUntil([] { return false; }, 5);
    ASSERT_NE(BuildShrine(), nullptr);
    ASSERT_EQ(mPlayer->mPowerUnits.size(), 1u);
    EXPECT_EQ(mPlayer->GetPowerUnitTime(0), ZVGetSimulationClock().mNowMs) << "the countdown starts at its completion";
    EXPECT_EQ(wonder->GetWonderCountdown(left), mPlayer);
    EXPECT_EQ(left, uint32_t(mCountdown));
    EXPECT_EQ(PercentSeenBy(mPlayer), 100) << "a countdown just started";
    EXPECT_EQ(PercentSeenBy(mEnemy), 0) << "the enemy's own team runs none";

    Age(uint32_t(mCountdown / 2) * 1000u);
    EXPECT_EQ(PercentSeenBy(mPlayer), int32_t((mCountdown - mCountdown / 2) * 100 / mCountdown));

    // A millisecond short of the countdown one second is left (the elapsed
    // time is truncated) and nobody has won.
    Age(uint32_t(mCountdown) * 1000u - 1u);
    EXPECT_EQ(wonder->GetWonderCountdown(left), mPlayer);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(mPlayer->GetQuitState(), 0);

    // The simulation's victory test, once a second, finds it run out.
    RunUntil([this] { return mPlayer->GetQuitState() != 0; }, 400);
    EXPECT_EQ(mPlayer->GetQuitState(), 1) << "the shrine's team has won";
    EXPECT_EQ(mEnemy->GetQuitState(), 2);
}

TEST_F(HeadlessWonders, WithoutWondersForVictoryAWonderWinsNothing)
{
    gWorld.mWondersForVictory = 0;
    ASSERT_NE(BuildShrine(), nullptr);
    Age(uint32_t(mCountdown) * 1000u + 5000u);
    EXPECT_EQ(PercentSeenBy(mPlayer), 0);
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(mPlayer->GetQuitState(), 0);
    EXPECT_EQ(mEnemy->GetQuitState(), 0);
}

// The start time is the wonder's own: a game saved while the countdown runs
// goes on with the same start, seconds left and checksums.
TEST_F(HeadlessWonders, ASaveWhileTheCountdownRunsGoesOnAsTheUnbrokenGame)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    RunUntil([] { return false; }, 20);
    ASSERT_NE(BuildShrine(), nullptr);
    ASSERT_GT(mPlayer->GetPowerUnitTime(0), 0u);
    const auto tick = [] {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        const ZVVCWonder* wonder = player != nullptr ? WonderOf(player) : nullptr;
        uint32_t left = 0;
        const bool running = wonder != nullptr && wonder->GetWonderCountdown(left) != nullptr;
        return std::string(running ? "running " : "none ") + std::to_string(left) + " from " +
               std::to_string(player != nullptr ? player->GetPowerUnitTime(0) : 0u);
    };
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    PlaySavingAt("wonder", {10}, 30, lines, sums, tick);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.back().rfind("running ", 0), 0u) << lines.back();
    ExpectSavesGoOnAsTheUnbrokenGame("wonder", {10}, 30, lines, sums, tick);
}

// A game saved before wonders carried their countdown start held nothing
// there: its wonders start their countdown when it is loaded, not at the
// game's first moment (which would end the countdown at once).
TEST_F(HeadlessWonders, AnOlderSavesWondersStartTheirCountdownAtTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    RunUntil([] { return false; }, 5);
    ASSERT_NE(BuildShrine(), nullptr);
    const uint32_t completed = mPlayer->GetPowerUnitTime(0);
    RunUntil([] { return false; }, 20);
    const uint32_t savedAt = ZVGetSimulationClock().mNowMs;
    ASSERT_GT(savedAt, completed);
    {
        const ZVOlderSaveFormat older(57);
        ASSERT_EQ(ZVSaveGame(UWideString("older wonder.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    ASSERT_EQ(ZVSaveGame(UWideString("wonder.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0);
    for (const auto& [name, start] : {std::pair<const char*, uint32_t>{"older wonder.zvs", savedAt},
                                      std::pair<const char*, uint32_t>{"wonder.zvs", completed}}) {
        SCOPED_TRACE(name);
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(player->mPowerUnits.size(), 1u);
        EXPECT_EQ(ZVGetSimulationClock().mNowMs, savedAt);
        EXPECT_EQ(player->GetPowerUnitTime(0), start);
    }
}

// Booby traps (power 44) let a computer player keep its behaviour's count of
// them; taken back, the entry is 0 again. The entry is the booby-trap kind's
// (define 33), which the building-count check asks for, not the class the
// power names (before, the class's entry was set and the check never saw it).
// A human player keeps no such entry.
TEST_F(HeadlessWonders, TheBoobyTrapPowerSetsTheComputerPlayersMostBoobyTraps)
{
    ZVComputerPlayer* computer = mEnemy->GetComputerPlayer();
    ASSERT_NE(computer, nullptr);
    computer->GetParameters().mMaximumBoobyTrapCount = 3;
    std::map<int32_t, int32_t>& most = computer->GetCivilizationManager().GetMaximumBuildingMap();
    most.erase(kzvcpBoobyTrapKind);
    most.erase(kBoobyTrapClass);
    ZVCivPowersManager::GrantCivPower(*mEnemy, 44);
    ASSERT_EQ(most.count(kzvcpBoobyTrapKind), 1u) << "the power was granted (none pending)";
    EXPECT_EQ(most[kzvcpBoobyTrapKind], 3);
    EXPECT_EQ(most.count(kBoobyTrapClass), 0u) << "the class is no kind of the building maps";
    ZVCivPowersManager::RevokeCivPower(*mEnemy, 44);
    EXPECT_EQ(most[kzvcpBoobyTrapKind], 0);

    ASSERT_EQ(mPlayer->GetComputerPlayer(), nullptr);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 44);
    EXPECT_TRUE(mPlayer->mAbilityFlags.Test(44 - ZVCivPowersManager::kFirstPower)) << "the human holds the power";
}

} // namespace
