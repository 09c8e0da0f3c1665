// A game headless on a random map of the sample data with the most players
// its starts hold (eight: on a random map each start position comes with its
// pair) and an observer beside them: the observer starts nowhere, its camera
// over the middle of the map, and the eight computer players start and play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr uint32_t kComputers = 8;

class HeadlessObserverGame : public HeadlessComputerGame {
protected:
    // The local observer in the first row, then the computer players in two
    // teams by turns, on the smallest Continental map.
    static ZVGameOptions EightComputersAndAnObserver()
    {
        ZVGameOptions options = TwoSides(0);
        options.mMapType = UWideString("Continental");
        options.mStartingResources = 3;
        options.mDifficultySlider = 6;
        options.mPlayerOptions[0].mPlayerType = 2;
        options.mPlayerOptions[0].mTeam = 0;
        for (uint32_t k = 0; k < kComputers; ++k) {
            ZVPlayerOptions& entry = options.mPlayerOptions[1 + k];
            entry.mPlayerType = 0;
            entry.mTeam = 1 + k % 2;
        }
        options.mVictoryAllowed = true;
        return options;
    }
};

} // namespace

TEST_F(HeadlessObserverGame, EightComputerPlayersAndAnObserverStartAndPlay)
{
    HeadlessDescriptors descriptors(mPath);
    StartOnRandomMap(2027, EightComputersAndAnObserver());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(gGameState.mMap, nullptr);
    // The observer's camera starts over the middle of the map.
    const float half = static_cast<float>(gGameState.mMap->GetWidth()) * 0.5f;
    EXPECT_EQ(gGameState.mCameraPoint.GetX(), half);
    EXPECT_EQ(gGameState.mCameraPoint.GetY(), half);
    AdoptStartedGame();
    ASSERT_EQ(gWorld.GetPlayerCount(), kComputers + 2);

    auto* observer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(observer, nullptr);
    EXPECT_TRUE(observer->GetIsObserver());
    EXPECT_EQ(observer->GetUnitCount() + observer->GetPendingUnitCount(), 0u);
    // Every computer player has a town of its own, apart from the others.
    std::vector<std::pair<int32_t, int32_t>> towns;
    for (uint32_t id = 2; id < kComputers + 2; ++id) {
        SCOPED_TRACE("player " + std::to_string(id));
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(id));
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->GetComputerPlayer(), nullptr);
        const auto town = FirstBuildingTile(*player);
        ASSERT_GE(town.first, 0) << "no building";
        for (const auto& other : towns)
            EXPECT_GE(std::hypot(double(town.first - other.first), double(town.second - other.second)), 6.0);
        towns.push_back(town);
    }

    // The game runs, the computer players thinking through the scheduler:
    // within a game minute each has trained a citizen at least (its town
    // centre trains one in 12 s from the start).
    std::vector<uint32_t> started;
    for (uint32_t id = 2; id < kComputers + 2; ++id) started.push_back(gWorld.GetPlayer(id)->GetUnitCount());
    mScheduler.RebuildPlayerList(gWorld);
    const uint32_t before = ZVGetSimulationClock().mNowMs;
    const std::vector<uint32_t> sums = RunUntil([] { return false; }, 600);
    EXPECT_EQ(sums.size(), 600u);
    EXPECT_GE(ZVGetSimulationClock().mNowMs, before + 60000u);
    EXPECT_EQ(observer->GetUnitCount(), 0u);
    for (uint32_t id = 2; id < kComputers + 2; ++id) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(id));
        ASSERT_NE(player, nullptr);
        EXPECT_GT(player->GetUnitCount(), started[id - 2]) << id;
        EXPECT_EQ(player->GetQuitState(), 0) << id;
    }
}
