// A computer player whose town stands on a hill: on the middle Continental
// map of seed 102, two computer players watched by an observer, the first
// player's town centre stands on ground the map analysis marks as a hill.
// The hill may not keep it from building: it places a building of its own
// within ten game minutes, as the other player does.
#include <gtest/gtest.h>

#include <string>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

class HeadlessComputerHillTown : public HeadlessComputerGame {
protected:
    // The observer in the first row, the two computer players in two teams,
    // set up as the match sets up its computer players' games.
    static ZVGameOptions TwoComputersAndAnObserver()
    {
        ZVGameOptions options = TwoSides(0);
        options.mMultiplayer = true;
        options.mMapType = UWideString("Continental");
        options.mMapSize = 1;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 9;
        options.mStartingResources = 3;
        options.mDifficultySlider = 2;
        options.mDifficultyLevel = ZVDifficultySliderToLevel(2);
        options.mPlayerOptions[0].mPlayerType = 2;
        options.mPlayerOptions[0].mTeam = 0;
        for (uint32_t k = 0; k < 2; ++k) {
            ZVPlayerOptions& entry = options.mPlayerOptions[1 + k];
            entry.mPlayerType = 0;
            entry.mColor = 1 + k;
            entry.mEntryValue = 1 + k;
            entry.mTeam = 1 + k;
        }
        options.mVictoryAllowed = true;
        return options;
    }

    // The player's buildings, finished or not.
    static uint32_t Buildings(const RTSPlayer& player)
    {
        uint32_t n = 0;
        for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit);
                u != nullptr && u->GetClass() != nullptr && u->GetClass()->IsBuilding() && u->mHitPoints > 0)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(HeadlessComputerHillTown, AComputerPlayerWhoseTownStandsOnAHillPlacesABuildingWithinTenMinutes)
{
    HeadlessDescriptors descriptors(mPath);
    StartOnRandomMap(102, TwoComputersAndAnObserver());
    ASSERT_FALSE(HasFatalFailure());
    AdoptStartedGame();
    ASSERT_EQ(gWorld.GetPlayerCount(), 4u);
    RTSPlayer* first = gWorld.GetPlayer(2);
    RTSPlayer* second = gWorld.GetPlayer(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    mScheduler.RebuildPlayerList(gWorld);
    RunUntil([] { return false; }, 1);
    // The map is the one asked for: the first town stands on a hill.
    const auto town = FirstBuildingTile(*first);
    ASSERT_GE(town.first, 0);
    ASSERT_NE(gAIContinentManager.GetHillAt(town.first, town.second), nullptr) << town.first << " " << town.second;

    const uint32_t before[2] = {Buildings(*first), Buildings(*second)};
    constexpr uint32_t kTenMinutes = 6000;
    RunUntil([&] { return Buildings(*first) > before[0] && Buildings(*second) > before[1]; }, kTenMinutes);
    EXPECT_GT(Buildings(*first), before[0]) << "the player on the hill";
    EXPECT_GT(Buildings(*second), before[1]) << "the other player";
}
