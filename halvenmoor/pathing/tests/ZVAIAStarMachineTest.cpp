// The tile machines over hand-made grids, and against a plain Dijkstra on
// seeded random maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/tests/ZVPathTestGrid.h"

namespace {

using P = U2DPoint<long>;
using Grid = ZVPathTestGrid;
using UnitMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<Grid>, Grid>;
using BoundedMachine = ZVAIAStarMachine<ZVAIAStarBoundedStorage, ZVAIAStarBoundedPathGoal<Grid>, Grid>;

// A unit goal with a chosen estimate: none, or the octile distance (both
// never overestimate, so the found cost is the least).
enum class TestEstimate { kZero, kOctile };

template <typename Map>
class OracleGoal : public ZVAIAStarUnitGoal<ZVAIAStarStorage, Map, OracleGoal<Map>> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kUnitPath;
    TestEstimate mEstimate = TestEstimate::kZero;

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) const { return this->TestUnitTile(x, y, flag); }
    std::uint32_t GetEstimate(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2) const
    {
        if (mEstimate == TestEstimate::kZero) return 0;
        const std::uint32_t dx = static_cast<std::uint32_t>(std::labs(static_cast<long>(x1) - static_cast<long>(x2)));
        const std::uint32_t dy = static_cast<std::uint32_t>(std::labs(static_cast<long>(y1) - static_cast<long>(y2)));
        return 14 * std::min(dx, dy) + 10 * (std::max(dx, dy) - std::min(dx, dy));
    }
};
using OracleMachine = ZVAIAStarMachine<ZVAIAStarStorage, OracleGoal<Grid>, Grid>;

template <typename Machine>
std::vector<P> Search(Machine& m, const P& from, const P& to, bool noCornerCutting = false)
{
    m.SetNoCornerCutting(noCornerCutting);
    m.SetStart(from);
    m.SetDestination(to);
    m.FindPath();
    std::vector<P> tiles;
    m.GetPathTiles(tiles);
    return tiles;
}

std::uint32_t StepCost(const P& a, const P& b) { return (a.x != b.x && a.y != b.y) ? 14u : 10u; }

// Every step joins passable neighbours by an allowed move; answers the
// recounted cost. The path runs from its far end back to the start.
std::uint32_t CheckSteps(const Grid& g, const std::vector<P>& path, bool noCornerCutting)
{
    std::uint32_t cost = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_TRUE(g.StepAllowed(path[i], path[i - 1], noCornerCutting))
            << path[i].x << "," << path[i].y << " -> " << path[i - 1].x << "," << path[i - 1].y;
        cost += StepCost(path[i], path[i - 1]);
    }
    return cost;
}

long Manhattan(const P& a, const P& b) { return std::labs(a.x - b.x) + std::labs(a.y - b.y); }

TEST(ZVAIAStarMachine, StartOnTheDestinationIsAOneTilePath)
{
    Grid g(8);
    UnitMachine m(1, &g);
    EXPECT_EQ(Search(m, P(3, 3), P(3, 3)), (std::vector<P>{{3, 3}}));
    EXPECT_EQ(m.GetRevsCompleted(), 1);
    EXPECT_FALSE(m.GetInProgress());
}

TEST(ZVAIAStarMachine, StraightAndDiagonalSteps)
{
    Grid g(8);
    UnitMachine m(1, &g);
    const std::vector<P> path = Search(m, P(0, 0), P(3, 5));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(3, 5));
    EXPECT_EQ(path.back(), P(0, 0));
    EXPECT_EQ(CheckSteps(g, path, false), 3u * 14u + 2u * 10u);
    std::vector<GE3DPoint> points;
    m.GetPathPoints(points);
    ASSERT_EQ(points.size(), path.size());
    EXPECT_EQ(points.front().GetX(), 3.0f);
    EXPECT_EQ(points.front().GetY(), 5.0f);
}

// A blocked destination next to the unit: the end test takes the adjacent
// start node, the fallback then keeps it because the destination cannot be
// ended on.
TEST(ZVAIAStarMachine, BlockedDestinationEndsBesideIt)
{
    Grid g = Grid::FromRows({
        ".....",
        ".....",
        "..#..",
        ".....",
        ".....",
    });
    UnitMachine m(1, &g);
    const std::vector<P> path = Search(m, P(1, 2), P(2, 2));
    EXPECT_TRUE(m.GetGoal().mUseNearest);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path.front(), P(1, 2));
    EXPECT_EQ(m.GetDestination(), P(1, 2));
}

// The open set runs dry: the result is the closed tile nearest (Manhattan)
// to the destination, and the destination moves there.
TEST(ZVAIAStarMachine, EnclosedDestinationEndsOnTheNearestReachedTile)
{
    Grid g = Grid::FromRows({
        "........",
        "..#####.",
        "..#...#.",
        "..#...#.",
        "..#####.",
        "........",
        "........",
        "........",
    });
    UnitMachine m(1, &g);
    const std::vector<P> path = Search(m, P(0, 0), P(4, 4));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(4, 2));  // the row below the pocket, 2 away
    EXPECT_EQ(m.GetDestination(), path.front());
    CheckSteps(g, path, false);
}

TEST(ZVAIAStarMachine, PerCallBudgetSuspendsAndResumes)
{
    Grid g(32);
    for (std::uint32_t y = 0; y < 30; ++y) g.Set(16, y, true);
    UnitMachine whole(1, &g);
    const std::vector<P> expected = Search(whole, P(2, 2), P(30, 2));
    const std::int32_t total = whole.GetRevsCompleted();
    ASSERT_GT(total, 40);

    UnitMachine m(1, &g);
    m.SetRevsPerUpdate(15);
    m.SetStart(P(2, 2));
    m.SetDestination(P(30, 2));
    std::int32_t calls = 0;
    std::int32_t before = 0;
    do {
        m.FindPath();
        ++calls;
        if (m.GetInProgress()) {
            // 16 expansions per call; the counter already holds the next.
            EXPECT_EQ(m.GetRevsCompleted() - before, calls == 1 ? 16 : 16) << calls;
            before = m.GetRevsCompleted();
        }
    } while (m.GetInProgress() && calls < 1000);
    std::vector<P> path;
    m.GetPathTiles(path);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(m.GetUpdates(), calls);
    // Each tile closed once: suspended calls expand no node twice.
    std::vector<P> tiles, visited;
    m.GetPathTilesAndVisited(tiles, visited);
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(std::adjacent_find(visited.begin(), visited.end()), visited.end());
}

TEST(ZVAIAStarMachine, TileCapStopsAfterExactlyThatManyExpansions)
{
    // The destination walled in: only the cap ends the search.
    Grid g(64);
    for (std::uint32_t k = 58; k <= 62; ++k) {
        g.Set(k, 58, true);
        g.Set(k, 62, true);
        g.Set(58, k, true);
        g.Set(62, k, true);
    }
    struct Case {
        std::int32_t cap;
    } cases[] = {{1}, {15}, {16}, {17}, {100}};
    for (const Case& c : cases) {
        UnitMachine m(1, &g);
        m.SetTileCap(c.cap);
        Search(m, P(0, 0), P(60, 60));
        std::vector<P> tiles, visited;
        m.GetPathTilesAndVisited(tiles, visited);
        ASSERT_FALSE(tiles.empty());
        EXPECT_EQ(m.GetRevsCompleted(), c.cap);
        // Every expanded node closed; the fallback may have taken one of
        // them out as the result.
        const std::size_t closed = visited.size() + (std::find(visited.begin(), visited.end(), tiles.front()) == visited.end() ? 1 : 0);
        EXPECT_GE(closed, static_cast<std::size_t>(c.cap)) << c.cap;
        EXPECT_LE(visited.size(), static_cast<std::size_t>(c.cap)) << c.cap;
        EXPECT_FALSE(m.GetInProgress());
        // The cap reached: the nearest node becomes the result.
        EXPECT_TRUE(m.GetGoal().mUseNearest) << c.cap;
    }
}

// Without corner cutting a diagonal between two blocked orthogonal tiles is
// never taken, and the diagonal tile is not even asked.
TEST(ZVAIAStarMachine, CornerRule)
{
    Grid g = Grid::FromRows({
        "#####",
        "#.#.#",
        "##.##",
        "#.#.#",
        "#####",
    });
    UnitMachine cut(1, &g);
    EXPECT_EQ(Search(cut, P(2, 2), P(1, 1), false), (std::vector<P>{{1, 1}, {2, 2}}));

    g.mAsked = 0;
    UnitMachine strict(1, &g);
    strict.SetTileCap(50);
    const std::vector<P> path = Search(strict, P(2, 2), P(1, 1), true);
    ASSERT_EQ(path.size(), 1u);  // nowhere to go: the start tile
    EXPECT_EQ(path.front(), P(2, 2));
    // The start and its four orthogonal neighbours, then the destination
    // test of the fallback; no diagonal was asked.
    EXPECT_EQ(g.mAsked, 5u + 2u);
}

TEST(ZVAIAStarMachine, OffGridStartIsRefused)
{
    Grid g(8);
    UnitMachine m(1, &g);
    for (const P& start : {P(-10000, -10000), P(8, 0), P(0, 8), P(-1, 3)}) {
        const std::vector<P> path = Search(m, start, P(3, 3));
        EXPECT_TRUE(path.empty());
        EXPECT_FALSE(m.GetInProgress());
        EXPECT_FALSE(m.GetTouched());
    }
    // The same machine still searches afterwards.
    EXPECT_EQ(Search(m, P(0, 0), P(1, 1)).size(), 2u);
}

// Reusing a machine returns every node to the pool: the pool stops growing,
// every node is free after a reset, and nothing is released twice (the
// sanitizer run catches that).
TEST(ZVAIAStarMachine, ThousandReusesKeepThePoolSteady)
{
    Grid g = Grid::Random(24, 7, 25);
    auto m = std::make_unique<UnitMachine>(1, &g);
    std::uint32_t poolAfterWarmUp = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0) m->SetTileCap(40);
        if (i % 3 == 1) m->SetTileCap(-1);
        Search(*m, P(i % 24, (i / 24) % 24), P((i * 7) % 24, (i * 13) % 24));
        if (i % 5 == 0) m->Reset();
        if (i == 100) poolAfterWarmUp = ZVAIAStarNode::GetPoolSize();
    }
    EXPECT_LE(ZVAIAStarNode::GetPoolSize(), poolAfterWarmUp + 24u * 24u * 2u);
    m->Reset();
    m->Reset();
    EXPECT_EQ(ZVAIAStarNode::GetFreeCount(), ZVAIAStarNode::GetPoolSize());
    m.reset();
    ZVAIAStarNode::ReleasePool();
    EXPECT_EQ(ZVAIAStarNode::GetPoolSize(), 0u);
}

// Machines sharing the pool: a reset gives back its own nodes only, and a
// search after it finds what a machine alone finds; once every machine is
// reset the whole pool is free. Each machine's nodes are counted as they
// enter and leave its sets (the debug build checks the count against its
// lists when all go back at once).
TEST(ZVAIAStarMachine, MachinesSharingThePoolGiveBackOnlyTheirOwnNodes)
{
    Grid g = Grid::Random(32, 5, 25);
    UnitMachine a(1, &g), b(1, &g), alone(1, &g);
    const std::vector<std::pair<P, P>> trips = {{P(0, 0), P(31, 31)}, {P(31, 0), P(0, 31)}, {P(5, 20), P(28, 3)}};
    for (const auto& [from, to] : trips) {
        const std::vector<P> expected = Search(alone, from, to);
        alone.Reset();
        const std::vector<P> held = Search(b, to, from);
        const std::uint32_t heldByB = ZVAIAStarNode::GetLiveCount();
        ASSERT_GT(heldByB, 0u);
        EXPECT_EQ(Search(a, from, to), expected);
        a.Reset();
        EXPECT_EQ(ZVAIAStarNode::GetLiveCount(), heldByB) << "b's nodes stay b's";
        std::vector<P> again;
        b.GetPathTiles(again);
        EXPECT_EQ(again, held);
        EXPECT_EQ(Search(a, from, to), expected) << "a search after the other's reset";
        a.Reset();
        b.Reset();
        EXPECT_EQ(ZVAIAStarNode::GetFreeCount(), ZVAIAStarNode::GetPoolSize());
    }
}

// The fallback discards nodes that fail the destination test; they go back
// to the pool with the next clear.
TEST(ZVAIAStarMachine, NodesDiscardedByTheFallbackAreReleased)
{
    class OnlyFarCorner : public ZVAIPathGoalModifier {
    public:
        bool TestTile(std::uint32_t x, std::uint32_t y, int flag) override { return flag == 0 || (x == 0 && y == 0); }
        std::uint32_t GetStepCost(std::uint32_t fx, std::uint32_t fy, std::uint32_t tx, std::uint32_t ty) override
        {
            return (fx != tx && fy != ty) ? 14 : 10;
        }
    };
    Grid g(16);
    UnitMachine m(1, &g);
    auto* modifier = new OnlyFarCorner;
    m.GetGoal().SetModifier(modifier);
    modifier->Dereference();
    m.SetTileCap(60);
    const std::vector<P> path = Search(m, P(1, 1), P(15, 15));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(0, 0));
    m.Reset();
    EXPECT_EQ(ZVAIAStarNode::GetFreeCount(), ZVAIAStarNode::GetPoolSize());
}

// Step costs that would wrap past 2^32 stay at the largest cost, so a costly
// route never looks cheap.
TEST(ZVAIAStarMachine, StepCostsSaturate)
{
    class Swamp : public ZVAIPathGoalModifier {
    public:
        bool TestTile(std::uint32_t, std::uint32_t, int) override { return true; }
        std::uint32_t GetStepCost(std::uint32_t, std::uint32_t, std::uint32_t tx, std::uint32_t ty) override
        {
            return (ty == 0 && tx > 0 && tx < 7) ? 0x90000000u : 10u;
        }
    };
    Grid g(8);
    UnitMachine m(1, &g);
    auto* swamp = new Swamp;
    m.GetGoal().SetModifier(swamp);
    swamp->Dereference();
    const std::vector<P> path = Search(m, P(0, 0), P(7, 0));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(7, 0));
    for (std::size_t i = 1; i + 1 < path.size(); ++i) EXPECT_NE(path[i].y, 0) << i;
}

TEST(ZVAIAStarMachine, EstimateModes)
{
    ZVAIAStarPathfindingGoal<Grid> goal;
    struct Case {
        long mode;
        std::uint32_t factor;
        P a, b;
        std::uint32_t estimate;
    } cases[] = {
        {0, 15, {0, 0}, {4, 3}, 70},   // Manhattan x 10, the factor ignored
        {1, 10, {0, 0}, {4, 3}, 250},  // squared distance x factor
        {2, 15, {0, 0}, {4, 3}, 75},   // rounded distance x factor
        {2, 10, {0, 0}, {1, 1}, 10},   // sqrt 2 rounds to 1
        {2, 10, {5, 5}, {3, 2}, 40},   // sqrt 13 = 3.6 rounds to 4
    };
    for (const Case& c : cases) {
        goal.SetEstimateMode(c.mode);
        goal.SetEstimateFactor(c.factor);
        EXPECT_EQ(goal.GetEstimate(static_cast<std::uint32_t>(c.a.x), static_cast<std::uint32_t>(c.a.y),
                                   static_cast<std::uint32_t>(c.b.x), static_cast<std::uint32_t>(c.b.y)),
                  c.estimate)
            << c.mode;
    }
}

// A bounded search whose destination lies outside the bound ends on the
// nearest node inside it, without the destination test.
TEST(ZVAIAStarBoundedMachine, DestinationOutsideTheBound)
{
    Grid g(32);
    BoundedMachine m(4, &g);
    m.GetGoal().SetBound(U2DRectangle<long>(12, 2, 12, 2));
    m.SetTileCap(500);
    const std::vector<P> path = Search(m, P(4, 4), P(20, 6), true);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(12, 6));
    EXPECT_EQ(m.GetDestination(), P(12, 6));
    EXPECT_TRUE(m.GetGoal().mPartialPath);
    for (const P& t : path) EXPECT_TRUE(m.GetGoal().GetBound().Contains(t));
}

// A second search of the same size clears only the touched rectangle
// inflated by 2, the far corner included when it reaches it.
TEST(ZVAIAStarStorage, ResetClearsTheTouchedRectangle)
{
    Grid g(16);
    BoundedMachine m(4, &g);
    m.GetGoal().SetBound(U2DRectangle<long>(15, 12, 15, 12));
    Search(m, P(14, 14), P(15, 15));
    EXPECT_EQ(m.GetTouchedRect().right, 15);
    m.GetGoal().SetBound(U2DRectangle<long>(3, 0, 3, 0));
    m.SetStart(P(1, 1));
    m.SetDestination(P(1, 1));
    m.FindPath();
    // The old corner was cleared: nothing of the first search is left.
    EXPECT_EQ(m.GetTileFlags(15, 15), 0);
    EXPECT_EQ(m.GetTileFlags(12, 12), 0);
}

struct OracleCase {
    std::uint32_t width;
    std::uint32_t seed;
    bool noCornerCutting;
};

class ZVAIAStarOracle : public ::testing::TestWithParam<OracleCase> {};

// With an estimate that never overestimates the cost is the least; the unit
// goal's Manhattan x 10 estimate reaches every tile the oracle reaches, at
// most 10/7 of the least cost, and its cost equals its recount. A tile the
// oracle cannot reach ends on a reached tile of least Manhattan distance.
TEST_P(ZVAIAStarOracle, AgreesWithDijkstra)
{
    const OracleCase c = GetParam();
    const Grid base = Grid::Random(c.width, c.seed, 28);
    const long w = static_cast<long>(c.width);
    std::uint32_t s = c.seed * 7919u + 1u;
    auto next = [&s, w]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<long>((s >> 8) % static_cast<std::uint32_t>(w));
    };
    const int trips = c.width > 100 ? 3 : 12;
    for (int t = 0; t < trips; ++t) {
        Grid g = base;
        P to(next(), next());
        if (t % 3 == 1) {
            // A destination walled in two tiles off.
            g.Set(static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y), false);
            for (long k = -2; k <= 2; ++k)
                for (const P& r : {P(to.x + k, to.y - 2), P(to.x + k, to.y + 2), P(to.x - 2, to.y + k), P(to.x + 2, to.y + k)})
                    if (r.x >= 0 && r.y >= 0 && r.x < w && r.y < w)
                        g.Set(static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(r.y), true);
        }
        P from(next(), next());
        while (!g.Open(from.x, from.y) || Manhattan(from, to) <= 4) from = P(next(), next());
        const std::vector<std::uint32_t> oracle = ZVOracleCosts(g, from, c.noCornerCutting);
        const std::uint32_t best = oracle[static_cast<std::size_t>(to.y * w + to.x)];

        for (TestEstimate e : {TestEstimate::kZero, TestEstimate::kOctile}) {
            OracleMachine m(1, &g);
            m.GetGoal().mEstimate = e;
            const std::vector<P> path = Search(m, from, to, c.noCornerCutting);
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.back(), from);
            const std::uint32_t cost = CheckSteps(g, path, c.noCornerCutting);
            if (best != UINT32_MAX) {
                EXPECT_EQ(path.front(), to);
                EXPECT_EQ(cost, best) << t;
            }
        }

        UnitMachine unit(1, &g);
        const std::vector<P> path = Search(unit, from, to, c.noCornerCutting);
        ASSERT_FALSE(path.empty());
        const std::uint32_t cost = CheckSteps(g, path, c.noCornerCutting);
        if (best != UINT32_MAX) {
            EXPECT_EQ(path.front(), to);
            EXPECT_LE(static_cast<std::uint64_t>(cost) * 7u, static_cast<std::uint64_t>(best) * 10u) << t;
        } else if (!g.Open(to.x, to.y)) {
            // A blocked destination: the search ends beside it or on the
            // nearest reached tile.
            EXPECT_NE(oracle[static_cast<std::size_t>(path.front().y * w + path.front().x)], UINT32_MAX);
        } else {
            long nearest = LONG_MAX;
            for (long y = 0; y < w; ++y)
                for (long x = 0; x < w; ++x)
                    if (oracle[static_cast<std::size_t>(y * w + x)] != UINT32_MAX)
                        nearest = std::min(nearest, Manhattan(P(x, y), to));
            EXPECT_EQ(Manhattan(path.front(), to), nearest) << t;
        }
        // The found cost is the cost of the steps walked.
        EXPECT_EQ(cost, ZVAIAStarNode::At(unit.GetResultNode()).mCostSoFar) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ZVAIAStarOracle,
                         ::testing::Values(OracleCase{64, 1, false}, OracleCase{64, 2, true}, OracleCase{64, 3, false},
                                           OracleCase{64, 4, true}, OracleCase{256, 5, false},
                                           OracleCase{256, 6, true}));

} // namespace
