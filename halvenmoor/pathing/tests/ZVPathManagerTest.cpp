// The path manager without units: queued searches sliced over ticks within
// the node budget, pooled machines, bounded searches at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/PathField.h"

namespace {

using pathtest::Field;
using pathtest::P;
using pathtest::TileOf;

TEST(ZVPathManager, TileCaps)
{
    struct Case {
        P from, to;
        bool across;
        float factor;
        long cap;
    } cases[] = {
        {{0, 0}, {10, 0}, false, 1.0f, 3750},  {{0, 0}, {15, 0}, false, 1.0f, 5625},
        {{0, 0}, {16, 0}, false, 1.0f, 2240},  {{0, 0}, {80, 0}, false, 1.0f, 11200},
        {{0, 0}, {81, 0}, false, 1.0f, 11745}, {{0, 0}, {81, 0}, true, 1.0f, 3240},
        {{0, 0}, {10, 0}, false, 0.5f, 1875},  {{0, 0}, {10, 0}, false, 0.0f, 3750},
        {{0, 0}, {3, 4}, false, 1.0f, 1875},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVPathManager::ComputeTileSearchCap(c.from, c.to, c.across, c.factor), c.cap) << c.to.x;
}

// A long search is continued several times a tick: limits 15, 16, 17, ...
// and no tick spends more than the budget plus one step.
TEST(ZVPathManager, QueuedSearchSlicesWithGrowingLimits)
{
    Field f(96);
    for (long y = 0; y < 90; ++y) f.Water(48, y);
    ZVPathManager manager;
    ZVPathRequest* request = manager.RequestPath(f, P(2, 2), P(90, 2));
    ASSERT_FALSE(request->mDone);
    ASSERT_EQ(manager.GetQueuedTileSearchCount(), 1u);
    std::vector<long> limits;
    int ticks = 0;
    while (!request->mDone && ticks < 10000) {
        manager.Update();
        ++ticks;
        const std::vector<long>& used = manager.GetLastTickLimits();
        ASSERT_FALSE(used.empty());
        limits.insert(limits.end(), used.begin(), used.end());
        EXPECT_LE(manager.GetLastTickRevs(), ZVPathManager::kTickBudget + used.back() + 1);
    }
    ASSERT_TRUE(request->mDone);
    // 15, 16, 17, ... up to 32, then 32 on.
    ASSERT_FALSE(limits.empty());
    EXPECT_EQ(limits[0], ZVPathManager::kFirstRevsPerUpdate);
    for (std::size_t k = 1; k < limits.size(); ++k)
        EXPECT_EQ(limits[k], std::min<long>(limits[k - 1] + 1, ZVPathManager::kTickBudget)) << k;
    EXPECT_GT(ticks, 1);
    ASSERT_FALSE(request->mPath.empty());
    EXPECT_EQ(TileOf(request->mPath.front()), P(90, 2));
    EXPECT_EQ(TileOf(request->mPath.back()), P(2, 2));

    // The same path as one search run at once.
    ZVPathTileMachine whole(1, &f);
    whole.SetStart(P(2, 2));
    whole.SetDestination(P(90, 2));
    whole.SetTileCap(ZVPathManager::ComputeTileSearchCap(P(2, 2), P(90, 2), false, 1.0f));
    whole.FindPath();
    std::vector<GE3DPoint> expected;
    whole.GetPathPoints(expected);
    ASSERT_EQ(expected.size(), request->mPath.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(TileOf(expected[k]), TileOf(request->mPath[k]));
    request->Dereference();
    EXPECT_EQ(manager.GetQueuedTileSearchCount(), 0u);
    EXPECT_EQ(manager.GetFreeTileMachineCount(), 1u);
}

// 32 requests in one tick: every one is delivered, to its destination.
TEST(ZVPathManager, ThirtyTwoRequestsAreAllDelivered)
{
    Field f(64);
    for (long y = 4; y < 60; ++y) f.Water(32, y);
    ZVPathManager manager;
    std::vector<ZVPathRequest*> requests;
    for (long k = 0; k < 32; ++k) requests.push_back(manager.RequestPath(f, P(2 + k % 8, 4 + k), P(60 - k % 5, 59 - k)));
    int ticks = 0;
    while (manager.GetQueuedTileSearchCount() != 0 && ticks < 100000) {
        manager.Update();
        ++ticks;
        EXPECT_LE(manager.GetLastTickRevs(), 2 * ZVPathManager::kTickBudget + 1);
    }
    for (long k = 0; k < 32; ++k) {
        ZVPathRequest* r = requests[static_cast<std::size_t>(k)];
        ASSERT_TRUE(r->mDone) << k;
        ASSERT_FALSE(r->mPath.empty()) << k;
        EXPECT_EQ(TileOf(r->mPath.front()), P(60 - k % 5, 59 - k)) << k;
        r->Dereference();
    }
    EXPECT_LE(manager.GetFreeTileMachineCount(), ZVPathManager::kMaximumFreeTileMachines);
    manager.Reset();
    EXPECT_EQ(ZVAIAStarNode::GetFreeCount(), ZVAIAStarNode::GetPoolSize());
}

TEST(ZVPathManager, BoundedSearchesAtOnce)
{
    Field f(40);
    for (long y = 0; y < 30; ++y) f.Water(20, y);
    ZVPathManager manager;
    std::vector<P> tiles;
    EXPECT_TRUE(manager.FindPathNow(f, P(10, 10), P(14, 12), tiles));
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front(), P(14, 12));
    EXPECT_EQ(tiles.back(), P(10, 10));
    EXPECT_EQ(manager.GetReferencePoint(), P(14, 12));
    // Across the wall and beyond the cap: the nearest reachable tile.
    EXPECT_FALSE(manager.FindPathNow(f, P(10, 10), P(30, 10), tiles, 20));
    ASSERT_FALSE(tiles.empty());
    EXPECT_LT(tiles.front().x, 20);
    // Off the map, clamped.
    EXPECT_TRUE(manager.FindPathNow(f, P(-5, -5), P(2, 2), tiles));
    EXPECT_EQ(tiles.back(), P(0, 0));

    std::vector<GE3DPoint> points;
    EXPECT_TRUE(manager.FindPathInBox(f, P(5, 5), P(8, 7), 6, points));
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(TileOf(points.front()), P(5, 5));
    EXPECT_EQ(TileOf(points.back()), P(8, 7));
    EXPECT_EQ(manager.GetReferencePoint(), P(8, 7));
    points.clear();
    EXPECT_FALSE(manager.FindPathInBox(f, P(5, 5), P(30, 30), 4, points));
    EXPECT_TRUE(points.empty());
}

// A land route over the sub-sector graph goes round a lake: every
// sub-sector on it is land, it ends in the destination's sub-sector, and
// without a sub-sector at an end there is no search.
TEST(ZVPathManager, RoutesOverTheSubSectorGraph)
{
    Field f(48);
    for (long x = 14; x < 34; ++x)
        for (long y = 6; y < 46; ++y) f.Water(x, y);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    std::uint8_t land[ZVAIAStarPathGraphGoal::kKindCount] = {};
    land[kzvPathOpenLand] = land[kzvPathShallow] = land[kzvPathShallowShore] = land[kzvPathShallowNearShore] = 1;
    ZVPathManager manager;
    std::vector<P> route;
    ASSERT_TRUE(manager.FindRouteNow(analysis, P(5, 40), P(42, 40), land, route));
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(analysis.GetPathSubSectorAt(route.front().x, route.front().y), analysis.GetPathSubSectorAt(42, 40));
    EXPECT_EQ(analysis.GetPathSubSectorAt(route.back().x, route.back().y), analysis.GetPathSubSectorAt(5, 40));
    bool passedTheLake = false;
    for (const P& c : route) {
        EXPECT_EQ(analysis.GetPathAreaAt(c.x, c.y)->mPathKind, kzvPathOpenLand) << c.x << "," << c.y;
        if (c.x >= 14 && c.x < 34) passedTheLake = true;  // on land beside it
    }
    EXPECT_TRUE(passedTheLake);
    // Consecutive sub-sectors are neighbours.
    for (std::size_t k = 1; k < route.size(); ++k)
        EXPECT_TRUE(analysis.GetPathSubSectorAt(route[k].x, route[k].y)
                        ->IsNeighbour(analysis.GetPathSubSectorAt(route[k - 1].x, route[k - 1].y)));

    // A ship's kinds: the water alone, so a land destination is not reached.
    std::uint8_t water[ZVAIAStarPathGraphGoal::kKindCount] = {};
    water[kzvPathOpenWater] = water[kzvPathWaterShore] = water[kzvPathWaterNearShore] = 1;
    EXPECT_FALSE(manager.FindRouteNow(analysis, P(20, 20), P(42, 40), water, route));
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(route.back(), analysis.GetPathSubSectorAt(20, 20)->mCentre);

    EXPECT_FALSE(manager.FindRouteNow(analysis, P(-1, 40), P(42, 40), land, route));
    EXPECT_TRUE(route.empty());
    ZVAIContinentManager empty;
    EXPECT_FALSE(manager.FindRouteNow(empty, P(5, 40), P(42, 40), land, route));
    EXPECT_TRUE(route.empty());
}

} // namespace
