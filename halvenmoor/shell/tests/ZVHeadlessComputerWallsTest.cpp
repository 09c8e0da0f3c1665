// A computer player's walls in a game of its own start: on Plains, the main
// building it starts with is queued against its opponent at its first think
// step, and at its wall check it searches the route the opponent's units
// would take to it and plans wall lines across that route; its villagers
// raise the line it orders and then put the gate in.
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

// The line planned is ordered: the computer player's villagers lay the wall
// of its epoch (the fifth's is the stone wall, a wall piece) across the
// route, build every piece of it, and the last piece finished puts the
// epoch's gate into five of them.
TEST_F(HeadlessComputerWalls, ItsVillagersRaiseTheWallItPlannedAndThenItsGate)
{
    constexpr int32_t kStoneWall = 469, kGate = 444, kVillager = 2;
    StartOnPlains(4242);
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer& cp = *mEnemy->GetComputerPlayer();
    ZVCPWallManager& walls = cp.GetWallManager();
    ASSERT_EQ(walls.GetWallClass(), uint32_t(kStoneWall));
    ASSERT_EQ(walls.GetGateClass(), uint32_t(kGate));
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(walls.GetBuildingsToCheck().size(), 1u);

    // Each check brought forward: the searches of the table follow one
    // another until a line is ordered.
    const auto pieces = [&] { return Units(mEnemy, kStoneWall); };
    RunUntil(
        [&] {
            walls.SetNextWallCheckTime(ZVGetComputerPlayerServices().GameTime());
            return !pieces().empty();
        },
        6000);
    const std::vector<ZVComplexUnit*> laid = pieces();
    ASSERT_FALSE(laid.empty()) << "no wall was ordered";
    // The pieces stand in one line, are sites the manager follows, and
    // villagers are on their way to build them.
    const Tile start = walls.GetCurrentWallStart(), end = walls.GetCurrentWallEnd();
    const std::vector<Tile> line = ZVCPWallManager::TileLine(start, end);
    for (const ZVComplexUnit* piece : laid) {
        EXPECT_EQ(piece->mConstructionComplete, 0);
        EXPECT_NE(std::find(line.begin(), line.end(), Tile(piece->GetTileX(), piece->GetTileY())), line.end())
            << piece->GetTileX() << ", " << piece->GetTileY();
    }
    EXPECT_EQ(walls.GetNewWallSections().size(), laid.size());
    size_t builders = 0;
    for (const ZVComplexUnit* v : Units(mEnemy, kVillager))
        if (std::any_of(v->mBuilderQueue.begin(), v->mBuilderQueue.end(), [](const ZVComplexUnit* b) {
                return b->GetClass() != nullptr && b->GetClass()->mId == kStoneWall;
            }))
            ++builders;
    EXPECT_GT(builders, 0u);

    // Built to the last piece, and the gate goes in.
    RunUntil([&] { return !Units(mEnemy, kGate).empty(); }, 12000);
    // The rest of the line stands finished beside the gate.
    const std::vector<ZVComplexUnit*> standing = pieces();
    EXPECT_EQ(standing.size() + 5, laid.size());
    for (const ZVComplexUnit* piece : standing) EXPECT_EQ(piece->mConstructionComplete, 1);
    EXPECT_TRUE(walls.GetNewWallSections().empty());
    EXPECT_EQ(Units(mEnemy, kGate).size(), 5u) << "the gate's five parts";
    EXPECT_NE(walls.GetGateTile(), Tile(0, 0));
}
