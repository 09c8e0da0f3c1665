// A computer player's walls in a game of its own start: on Plains, the main
// building it starts with is queued against its opponent at its first think
// step, and at its wall check it searches the route the opponent's units
// would take to it and plans wall lines across that route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using Tile = ZVCPWallManager::Tile;

class HeadlessComputerWalls : public HeadlessComputerGame {
protected:
    // The idle human (1) and the computer player (2) on the smallest Plains
    // map of the seed, from the fifth epoch.
    void StartOnPlains(uint32_t seed)
    {
        ZVGameOptions options = TwoSides(0);
        options.mMapType = UWideString("Plains");
        options.mStartingResources = 3;
        options.mPlayerOptions[0].mTeam = 1;
        options.mPlayerOptions[1].mTeam = 2;
        options.mWondersForVictory = 0;
        StartOnRandomMap(seed, options);
        ASSERT_FALSE(HasFatalFailure());
        AdoptStartedGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mEnemy, nullptr);
        ASSERT_NE(mEnemy->GetComputerPlayer(), nullptr);
        mScheduler.RebuildPlayerList(gWorld);
    }
    static bool Touches(const std::vector<Tile>& a, const std::vector<Tile>& b)
    {
        return std::any_of(a.begin(), a.end(), [&](const Tile& t) {
            return std::any_of(b.begin(), b.end(),
                               [&](const Tile& r) { return std::abs(r.x - t.x) <= 1 && std::abs(r.y - t.y) <= 1; });
        });
    }
};

} // namespace

TEST_F(HeadlessComputerWalls, TheStartingMainBuildingIsQueuedAndWallLinesArePlannedAcrossTheOpponentsRoute)
{
    StartOnPlains(4242);
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer& cp = *mEnemy->GetComputerPlayer();
    ASSERT_TRUE(cp.MapTypeAllowsWalls());
    ZVCPWallManager& walls = cp.GetWallManager();
    ASSERT_NE(walls.GetWallClass(), 0u);

    // The first think step queues the main building against the opponent
    // and puts the first check 8.5 minutes off.
    RunUntil([] { return false; }, 2);
    const ZVComplexUnit* own = walls.FindMainBuilding(cp);
    const ZVComplexUnit* theirs = walls.FindMainBuilding(*mPlayer);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(walls.GetBuildingsToCheck().size(), 1u);
    EXPECT_EQ(walls.GetBuildingsToCheck()[0].mBuilding, own);
    EXPECT_EQ(walls.GetBuildingsToCheck()[0].mPlayer, mPlayer);
    const uint32_t now = ZVGetComputerPlayerServices().GameTime();
    EXPECT_EQ(walls.GetNextWallCheckTime(), now - 100 + 510000);

    // The check brought forward (the test need not play 8.5 minutes): the
    // route from the opponent's main building to the own one is searched,
    // once for each entry of the search table until a line is found. Each
    // answered search is planned here too, to follow its route tile by tile
    // (the manager forgets it once planned).
    walls.SetNextWallCheckTime(now);
    std::vector<Tile> route;
    int searches = 0;
    RunUntil(
        [&] {
            if (!walls.IsPathDone()) return false;
            ++searches;
            EXPECT_EQ(walls.GetSourceBuilding(), own);
            EXPECT_EQ(walls.GetDestinationBuilding(), theirs);
            EXPECT_FALSE(walls.GetPathRequest()->mRoute.empty());
            walls.PlanWalls();
            route = walls.GetFinalPath();
            return !walls.GetNonIdealWalls().empty();
        },
        3000);
    ASSERT_GT(searches, 0);
    ASSERT_GT(route.size(), 10u);
    // Its ends stand beside the two buildings' footprints.
    const auto near = [](const Tile& t, const ZVComplexUnit& u) {
        const long reach = long(u.GetClass()->mTileSize) + 1;
        return std::abs(t.x - u.GetTileX()) <= reach && std::abs(t.y - u.GetTileY()) <= reach;
    };
    EXPECT_TRUE((near(route.front(), *own) && near(route.back(), *theirs)) ||
                (near(route.front(), *theirs) && near(route.back(), *own)))
        << route.front().x << ", " << route.front().y << " to " << route.back().x << ", " << route.back().y
        << "; own " << own->GetTileX() << ", " << own->GetTileY() << "; theirs " << theirs->GetTileX() << ", "
        << theirs->GetTileY();
    const auto& lines = walls.GetNonIdealWalls();
    ASSERT_FALSE(lines.empty());
    for (const auto& [a, b] : lines) {
        const std::vector<Tile> line = ZVCPWallManager::TileLine(a, b);
        EXPECT_GE(line.size(), 2u);
        EXPECT_TRUE(Touches(line, route)) << "line (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
    }
}
