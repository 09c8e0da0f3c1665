// The region-graph machine over small hand-made graphs and seeded random
// ones, against a plain Dijkstra (Boost.Graph).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "halvenmoor/pathing/ZVAIAStarGraphMachine.h"

namespace {

using P = U2DPoint<long>;

// Objects on a plane, edges with costs; step costs at least 10 x the
// Manhattan distance of the keys, so the estimate never overestimates.
struct TestGraph {
    // The three vectors are indexed by object. mEdges must already have one list per object before
    // Add is called, since Add indexes it without growing it.
    std::vector<P> mKeys;
    std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>> mEdges;
    // Left empty, every object may be entered; otherwise it needs one entry per object.
    std::vector<bool> mClosedTo;

    // Stores the edge in both lists, so it can be walked either way at the same cost. Keys (0, 0)
    // and (3, 4) with extra 5 give 7 * 10 + 5 = 75. Repeated calls for one pair keep parallel
    // edges.
    void Add(std::int32_t a, std::int32_t b, std::uint32_t extra)
    {
        const std::uint32_t base = static_cast<std::uint32_t>(
            (std::labs(mKeys[a].x - mKeys[b].x) + std::labs(mKeys[a].y - mKeys[b].y)) * 10);
        mEdges[a].emplace_back(b, base + extra);
        mEdges[b].emplace_back(a, base + extra);
    }
};

class TestGraphGoal : public ZVAIAStarGraphGoalBase<ZVAIAStarGraphStorage> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kUnitPath;
    // Not owned: must be set before the first search and outlive it, as the accessors below read
    // through it unchecked.
    const TestGraph* mGraph = nullptr;

    void ResetGoal() { ResetGoalBase(); }
    std::size_t GetNeighbourCount(std::int32_t i) const { return mGraph->mEdges[i].size(); }
    std::int32_t GetNeighbour(std::int32_t i, std::size_t k) const { return mGraph->mEdges[i][k].first; }
    P GetKey(std::int32_t i) const { return mGraph->mKeys[i]; }
    bool CanEnter(std::int32_t n, std::int32_t) const { return mGraph->mClosedTo.empty() || !mGraph->mClosedTo[n]; }
    // Parallel edges count as the cheapest one, which is also what Dijkstra settles on; without an
    // edge the answer is UINT32_MAX.
    std::uint32_t GetStepCost(std::int32_t a, std::int32_t b) const
    {
        std::uint32_t best = UINT32_MAX;
        for (const auto& e : mGraph->mEdges[a])
            if (e.first == b) best = std::min(best, e.second);
        return best;
    }
    bool IsGoal(std::uint32_t node) const
    {
        // Node 0 means no node, so it has to be tested before At() looks it up.
        return node == 0 || ZVAIAStarGraphNode::At(node).mIndex == mDestinationIndex;
    }
    void OnSearchFinished(ZVAIAStarGraphMachineBase& machine) override
    {
        const std::uint32_t e = mStorage->GetCurrentNode();
        // No current node and nothing left open: the destination can't be reached, so the nearest
        // node is asked for. The next line does the same when a tile cap (-1 for none) has been
        // used up.
        if (e == 0 && mStorage->IsOpenSetEmpty()) mUseNearest = true;
        if (!mUseNearest && e == 0 && mTileCap != -1) mUseNearest = machine.GetRevsCompleted() >= mTileCap;
    }
};

using Machine = ZVAIAStarGraphMachine<ZVAIAStarGraphStorage, TestGraphGoal>;

// The same seed gives the same graph. An object may get no link to an earlier one, so some graphs
// fall apart and the unreachable branch of the test has cases too.
TestGraph RandomGraph(std::uint32_t count, std::uint32_t seed)
{
    TestGraph g;
    std::uint32_t s = seed * 2654435761u + 3u;
    auto next = [&s](std::uint32_t n) {
        s = s * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, so the lowest 8 are
        // dropped.
        return (s >> 8) % n;
    };
    for (std::uint32_t i = 0; i < count; ++i) g.mKeys.emplace_back(next(40), next(40));
    g.mEdges.resize(count);
    // Starts at 1 because next(i) divides by i.
    for (std::uint32_t i = 1; i < count; ++i) {
        if (next(10) < 8) g.Add(static_cast<std::int32_t>(i), static_cast<std::int32_t>(next(i)), next(30));
        // May draw i itself or a pair already joined, so self edges and parallel edges occur.
        if (next(10) < 4) g.Add(static_cast<std::int32_t>(i), static_cast<std::int32_t>(next(count)), next(30));
    }
    return g;
}

std::vector<std::uint32_t> Dijkstra(const TestGraph& t, std::int32_t from)
{
    boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                          boost::property<boost::edge_weight_t, std::uint32_t>>
        g(t.mKeys.size());
    // mEdges lists both directions already, hence a directed graph here. Self edges can't shorten
    // a path and are left out. mClosedTo is not consulted.
    for (std::size_t a = 0; a < t.mEdges.size(); ++a)
        for (const auto& e : t.mEdges[a])
            if (e.first != static_cast<std::int32_t>(a)) boost::add_edge(a, static_cast<std::size_t>(e.first), e.second, g);
    std::vector<std::uint32_t> d(t.mKeys.size());
    // With vecS a vertex is its index, so the plain array serves as the distance map; unreachable
    // objects keep UINT32_MAX.
    boost::dijkstra_shortest_paths(g, static_cast<std::size_t>(from), boost::distance_map(d.data()).distance_inf(UINT32_MAX));
    return d;
}

TEST(ZVAIAStarGraphMachine, AgreesWithDijkstra)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const TestGraph g = RandomGraph(60, seed);
        Machine m(15);
        m.GetGoal().mGraph = &g;
        m.SetObjectCount(60);
        for (std::int32_t trip = 0; trip < 5; ++trip) {
            const std::int32_t from = static_cast<std::int32_t>((seed * 7 + trip * 13) % 60);
            // to - from is 4 * seed + 16 * trip + 5 modulo 60, which is odd, so the two never
            // coincide. Seed 1, trip 0 goes from 7 to 16.
            const std::int32_t to = static_cast<std::int32_t>((seed * 11 + trip * 29 + 5) % 60);
            const std::vector<std::uint32_t> d = Dijkstra(g, from);
            m.SetStart(g.mKeys[from], from);
            m.SetDestination(g.mKeys[to], to);
            // Odd trips run on a small per-call budget, so resumed searches must match the same
            // costs as unbroken ones.
            if (trip % 2 == 1) m.SetRevsPerUpdate(3);
            int calls = 0;
            // The call limit keeps a search that never finishes from hanging the test.
            do {
                m.FindPath();
            } while (m.GetInProgress() && ++calls < 1000);
            std::vector<long> indices;
            m.GetPathIndices(indices);
            ASSERT_FALSE(indices.empty());
            EXPECT_EQ(indices.back(), from);
            std::uint32_t cost = 0;
            // The path runs from its end back to the start, so each step is walked from k to k -
            // 1.
            for (std::size_t k = 1; k < indices.size(); ++k)
                cost += m.GetGoal().GetStepCost(static_cast<std::int32_t>(indices[k]), static_cast<std::int32_t>(indices[k - 1]));
            if (d[static_cast<std::size_t>(to)] != UINT32_MAX) {
                EXPECT_EQ(indices.front(), to) << seed << " " << trip;
                EXPECT_EQ(cost, d[static_cast<std::size_t>(to)]) << seed << " " << trip;
            } else {
                // Unreachable: the fallback's node, reached from the start.
                EXPECT_NE(d[static_cast<std::size_t>(indices.front())], UINT32_MAX);
                EXPECT_EQ(m.GetDestinationIndex(), indices.front());
            }
            // The machine is reused, so the budget is lifted again for the next trip.
            m.SetRevsPerUpdate(-1);
        }
        m.Reset();
    }
    // Each machine was reset above, so a node still missing from the shared pool has leaked.
    EXPECT_EQ(ZVAIAStarGraphNode::GetFreeCount(), ZVAIAStarGraphNode::GetPoolSize());
}

// Keys of consecutive objects in one place are listed once; indices always.
TEST(ZVAIAStarGraphMachine, PathKeysSkipRepeatedKeys)
{
    TestGraph g;
    g.mKeys = {P(0, 0), P(1, 0), P(1, 0), P(2, 0)};
    g.mEdges.resize(4);
    g.Add(0, 1, 0);
    // Objects 1 and 2 share the key (1, 0), so this step costs 0.
    g.Add(1, 2, 0);
    g.Add(2, 3, 0);
    Machine m(15);
    m.GetGoal().mGraph = &g;
    m.SetObjectCount(4);
    m.SetStart(g.mKeys[0], 0);
    m.SetDestination(g.mKeys[3], 3);
    m.FindPath();
    std::vector<P> keys;
    std::vector<long> indices;
    m.GetPathKeys(keys, indices);
    EXPECT_EQ(indices, (std::vector<long>{3, 2, 1, 0}));
    EXPECT_EQ(keys, (std::vector<P>{{2, 0}, {1, 0}, {0, 0}}));
}

TEST(ZVAIAStarGraphMachine, StartOutsideTheGraphIsRefused)
{
    TestGraph g = RandomGraph(5, 3);
    Machine m(15);
    m.GetGoal().mGraph = &g;
    m.SetObjectCount(5);
    // Valid indices are 0 to 4: one below, the first past the end, and one far beyond.
    for (long start : {-1L, 5L, 100L}) {
        m.SetStart(P(0, 0), start);
        m.SetDestination(g.mKeys[1], 1);
        m.FindPath();
        std::vector<long> indices;
        m.GetPathIndices(indices);
        EXPECT_TRUE(indices.empty());
        EXPECT_FALSE(m.GetInProgress());
    }
}

// A destination the unit may not enter: the search falls back to the node
// nearest to it.
TEST(ZVAIAStarGraphMachine, ClosedDestinationFallsBackToTheNearestNode)
{
    TestGraph g;
    g.mKeys = {P(0, 0), P(3, 0), P(6, 0), P(9, 0)};
    g.mEdges.resize(4);
    g.Add(0, 1, 0);
    g.Add(1, 2, 0);
    g.Add(2, 3, 0);
    g.mClosedTo = {false, false, false, true};
    Machine m(15);
    m.GetGoal().mGraph = &g;
    m.SetObjectCount(4);
    m.SetStart(g.mKeys[0], 0);
    m.SetDestination(g.mKeys[3], 3);
    m.FindPath();
    std::vector<long> indices;
    m.GetPathIndices(indices);
    // Object 3 can't be entered, so the open set runs dry after 0, 1 and 2. Their distances to (9,
    // 0) are 9, 6 and 3, so 2 is taken and becomes the destination.
    EXPECT_EQ(indices, (std::vector<long>{2, 1, 0}));
    EXPECT_EQ(m.GetDestinationIndex(), 2);
}

} // namespace
