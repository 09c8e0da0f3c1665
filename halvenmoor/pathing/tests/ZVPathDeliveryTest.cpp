// Unit path requests and their delivery into the unit's waypoints: the
// immediate search, the queued search reconnected to where the unit walked,
// cancellation, the pieces of the reconnection, route requests over the
// sub-sector graph, the request history and the re-issue after a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

namespace {

using pathtest::Field;
using pathtest::P;
using pathtest::TileOf;


GE3DPoint At(long x, long y) { return GE3DPoint(float(x), float(y), 0.0f); }

// A move goal that notes the paths it is told of.
class NotedGoal : public ZVUnitGoal {
public:
    explicit NotedGoal(const GE3DPoint& target) : ZVUnitGoal(kzvGoalLocation, true), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new NotedGoal(*this); }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal*) const override { return false; }
    void GetTargetPoint(GE3DPoint& point) const override { point = mTarget; }
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return true; }
    void OnPathArrived(ZVComplexUnit*) override { ++mArrivals; }

    GE3DPoint mTarget;
    int mArrivals = 0;
};

class Completion : public ZVPathRequestInformationBase {
public:
    void OnPathCompleted(ZVPathRequest* request) override
    {
        ++mCalls;
        mPathSize = request->mPath.size();
    }
    int mCalls = 0;
    std::size_t mPathSize = 0;

protected:
    ~Completion() override = default;
};

class Delivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mManager.SetTerrainView(&mField);
    }
    void TearDown() override
    {
        mManager.Reset();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    ZVComplexUnit* Unit(long x, long y, uint32_t id = 0)
    {
        ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
        u->ResetFields(1, false);
        u->SetID(id != 0 ? id : 100 + uint32_t(mUnits.size()));
        u->MoveOnMap(int32_t(x), int32_t(y), float(x), float(y), 0.0f, false);
        mUnits.push_back(u);
        return u;
    }
    static std::vector<P> Waypoints(const ZVComplexUnit* u)
    {
        std::vector<P> tiles;
        for (const ZVWaypoint& w : u->mWaypoints) tiles.push_back(TileOf(w.mPoint));
        return tiles;
    }
    void RunQueue()
    {
        for (int tick = 0; tick < 2000 && mManager.GetQueuedTileSearchCount() != 0; ++tick) mManager.Update();
    }

    Field mField{64};
    ZVPathManager mManager;
    std::vector<ZVComplexUnit*> mUnits;
};

// Walkable waypoints: each a king's move from the one before, starting
// next to the unit.
void ExpectWalk(const ZVComplexUnit* unit, const std::vector<P>& tiles, const P& end)
{
    ASSERT_FALSE(tiles.empty());
    P at(unit->GetTileX(), unit->GetTileY());
    for (const P& t : tiles) {
        EXPECT_LE(std::labs(t.x - at.x), 1) << t.x << "," << t.y;
        EXPECT_LE(std::labs(t.y - at.y), 1) << t.x << "," << t.y;
        at = t;
    }
    EXPECT_EQ(tiles.back(), end);
}

// An immediate search that arrives ends the request: nothing is queued and
// the path is delivered as a finished one, completion object included.
TEST_F(Delivery, ShortTripsEndWithTheImmediateSearch)
{
    ZVComplexUnit* u = Unit(5, 5);
    auto* done = new Completion();
    ZVPathRequest* r = mManager.RequestPath(u, P(5, 5), P(9, 7), false, nullptr, nullptr, nullptr, done, -1, false, false, true);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->mDone);
    EXPECT_EQ(mManager.GetQueuedTileSearchCount(), 0u);
    ExpectWalk(u, Waypoints(u), P(9, 7));
    ASSERT_FALSE(r->mPath.empty());
    EXPECT_EQ(TileOf(r->mPath.front()), P(9, 7)) << "destination first";
    EXPECT_EQ(done->mCalls, 1);
    EXPECT_EQ(u->mPathRequestCount, 1u);
    EXPECT_EQ(u->mPathDelivered, 1u);
    ASSERT_EQ(mManager.GetRecentRequests().size(), 1u);
    EXPECT_EQ(mManager.GetRecentRequests().front().mUnitID, u->GetID());
    r->Dereference();
    done->Dereference();
}

TEST_F(Delivery, LongTripsAreQueuedAndJoinedToTheWalkedPart)
{
    for (long y = 0; y < 56; ++y) mField.Water(32, y);  // a wall with a gap at the top
    ZVComplexUnit* u = Unit(4, 4);
    auto* goal = new NotedGoal(At(60, 6));
    u->AssignGoal(goal, false, 0);
    auto* done = new Completion();
    ZVPathRequest* r = mManager.RequestPath(u, P(4, 4), P(60, 6), false, nullptr, nullptr, nullptr, done, -1, false, false, true);
    // The immediate search gave a first stretch (without telling the
    // completion object); the rest is queued.
    ASSERT_FALSE(u->mWaypoints.empty());
    EXPECT_FALSE(r->mDone);
    EXPECT_EQ(done->mCalls, 0);
    EXPECT_FALSE(mManager.HasNoQueuedTileSearch(u));
    P queued;
    EXPECT_FALSE(mManager.GetQueuedDestination(u, queued));
    EXPECT_EQ(queued, P(60, 6));
    // The unit walks two steps of its stretch meanwhile.
    for (int step = 0; step < 2 && !u->mWaypoints.empty(); ++step) {
        const P t = TileOf(u->mWaypoints.front().mPoint);
        u->MoveOnMap(int32_t(t.x), int32_t(t.y), float(t.x), float(t.y), 0.0f, false);
        u->PopWaypoint();
    }
    RunQueue();
    EXPECT_TRUE(mManager.HasNoQueuedTileSearch(u));
    EXPECT_TRUE(r->mDone);
    EXPECT_EQ(done->mCalls, 1);
    EXPECT_EQ(done->mPathSize, r->mPath.size());
    EXPECT_EQ(goal->mArrivals, 1);
    const std::vector<P> tiles = Waypoints(u);
    ExpectWalk(u, tiles, P(60, 6));
    for (const P& t : tiles) EXPECT_FALSE(t.x == 32 && t.y < 56) << "through the wall at " << t.y;
    EXPECT_EQ(mManager.GetFreeTileMachineCount(), 1u) << "the machine went back to its pool";
    r->Dereference();
    done->Dereference();
}

TEST_F(Delivery, OffMapUnitsAndRepeatedRequests)
{
    ZVComplexUnit* off = Unit(ZVPathManager::kOffMap, ZVPathManager::kOffMap);
    ZVPathRequest* r =
        mManager.RequestPath(off, P(ZVPathManager::kOffMap, 3), P(9, 9), false, nullptr, nullptr, nullptr, nullptr, -1, false, false,
                             true);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->mDone);
    EXPECT_TRUE(r->mPath.empty());
    EXPECT_EQ(off->mPathRequestCount, 0u) << "nothing started";
    r->Dereference();

    // A second request of the unit drops its first queued search.
    ZVComplexUnit* u = Unit(2, 2);
    mManager.RequestPath(u, P(2, 2), P(61, 61));
    ASSERT_EQ(mManager.GetQueuedTileSearchCount(), 1u);
    mManager.RequestPath(u, P(2, 2), P(61, 2));
    ASSERT_EQ(mManager.GetQueuedTileSearchCount(), 1u);
    P queued;
    mManager.GetQueuedDestination(u, queued);
    EXPECT_EQ(queued, P(61, 2));
    mManager.CancelUnitRequests(u, true);
    EXPECT_EQ(mManager.GetQueuedTileSearchCount(), 0u);
    EXPECT_TRUE(mManager.GetQueuedDestination(u, queued));
    EXPECT_EQ(queued, P(0, 0));
    const std::size_t walked = u->mWaypoints.size();
    mManager.Update();
    EXPECT_EQ(u->mWaypoints.size(), walked) << "cancelled searches deliver nothing";
}

// Thirty-two units asking in one tick all get their waypoints; no tick
// spends more than the budget plus one step; two runs give the same paths.
TEST_F(Delivery, ManyUnitsInOneTickAlikeInTwoRuns)
{
    for (long y = 4; y < 64; ++y) mField.Water(40, y);
    auto run = [this]() {
        std::vector<std::vector<P>> result;
        std::vector<ZVComplexUnit*> units;
        for (long i = 0; i < 32; ++i) units.push_back(Unit(2 + i % 8, 2 + i / 8));
        for (long i = 0; i < 32; ++i)
            mManager.RequestPath(units[std::size_t(i)], P(2 + i % 8, 2 + i / 8), P(60 - i % 5, 60 - i % 7));
        for (int tick = 0; tick < 5000 && mManager.GetQueuedTileSearchCount() != 0; ++tick) {
            mManager.Update();
            const auto& limits = mManager.GetLastTickLimits();
            const long last = limits.empty() ? 0 : limits.back();
            EXPECT_LE(mManager.GetLastTickRevs(), ZVPathManager::kTickBudget + std::max(last, 0L) + 1);
        }
        EXPECT_EQ(mManager.GetQueuedTileSearchCount(), 0u);
        for (long i = 0; i < 32; ++i) {
            const ZVComplexUnit* u = units[std::size_t(i)];
            result.push_back(Waypoints(u));
            ExpectWalk(u, result.back(), P(60 - i % 5, 60 - i % 7));
        }
        return result;
    };
    const auto first = run();
    mManager.Reset();
    const auto second = run();
    EXPECT_EQ(first, second);
}

TEST_F(Delivery, UnitSearchesAtOnce)
{
    ZVComplexUnit* u = Unit(10, 10);
    std::vector<P> path, visited;
    // A given cap above 200 searches with 200; visited tiles come along.
    EXPECT_TRUE(mManager.FindPathNow(u, mField, P(10, 10), P(20, 14), U2DRectangle<long>(), path,
                                     ZVPathManager::kLandMovement, 500, nullptr, &visited));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(20, 14)) << "destination first";
    EXPECT_EQ(path.back(), P(10, 10));
    EXPECT_FALSE(visited.empty());
    EXPECT_EQ(mManager.GetReferencePoint(), P(20, 14));
    // Outside the given box the destination cannot be reached.
    EXPECT_FALSE(mManager.FindPathNow(u, mField, P(10, 10), P(30, 10), U2DRectangle<long>(14, 6, 20, 6), path,
                                      ZVPathManager::kLandMovement, -1, nullptr));

    std::uint8_t status = 7;
    std::vector<GE3DPoint> box;
    EXPECT_TRUE(mManager.FindPathInBox(u, mField, ZVPathManager::kLandMovement, P(10, 10), P(13, 12), box, 5, status));
    EXPECT_EQ(status, 0u);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(TileOf(box.front()), P(10, 10)) << "start first";
    EXPECT_EQ(TileOf(box.back()), P(13, 12));
    box.clear();
    EXPECT_FALSE(mManager.FindPathInBox(u, mField, ZVPathManager::kLandMovement, P(10, 10), P(30, 12), box, 5, status));
    EXPECT_TRUE(box.empty());
}

TEST(ZVPathManagerCaps, ImmediateSearchCaps)
{
    struct Case {
        P to;
        std::size_t queued;
        long cap;
    } cases[] = {
        {P(20, 0), 0, 4 + 20}, {P(21, 0), 0, 4 + 1}, {P(10, 11), 0, 4 + 1}, {P(20, 0), 10, 14 + 20},
        {P(20, 0), 11, 11 + 20}, {P(20, 0), 40, 11 + 20}, {P(0, 0), 0, 4}, {P(-400, 0), 3, 7 + 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVPathManager::ComputeBoundedCap(P(0, 0), c.to, c.queued), c.cap) << c.to.x << " " << c.queued;
}

TEST_F(Delivery, ReconnectionPieces)
{
    // Paths destination first.
    const std::vector<GE3DPoint> p = {At(9, 0), At(8, 0), At(7, 0), At(6, 0), At(5, 0)};
    const std::vector<GE3DPoint> q = {At(7, 0), At(7, 1), At(6, 2)};
    struct Splice {
        std::size_t k;
        bool joined;
        std::vector<long> xs;  // the joined path's x, then q's
    } splices[] = {
        {3, true, {9, 8, 7, 7, 6}},    // P[2] is Q's first tile
        {5, false, {}},                 // P[0] is not
        {0, false, {}},
        {6, false, {}},
    };
    for (const Splice& s : splices) {
        std::vector<GE3DPoint> out = {At(1, 1)};
        EXPECT_EQ(ZVPathManager::SplicePaths(p, q, &out, s.k), s.joined) << s.k;
        if (!s.joined) {
            EXPECT_EQ(out.size(), 1u) << "untouched";
            continue;
        }
        ASSERT_EQ(out.size(), s.xs.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(TileOf(out[i]).x, s.xs[i]);
    }
    std::vector<GE3DPoint> whole;
    EXPECT_TRUE(ZVPathManager::SplicePaths(p, {At(9, 0), At(4, 4)}, &whole, p.size()));
    EXPECT_EQ(whole.size(), 2u) << "k = size keeps none of P";
    EXPECT_FALSE(ZVPathManager::SplicePaths(p, q, nullptr, 3));

    // The loop check cuts the path where it comes back over the unit.
    ZVComplexUnit* u = Unit(7, 0);
    std::vector<GE3DPoint> loop = p;
    EXPECT_TRUE(ZVPathManager::TrimPathLoop(u, loop));
    EXPECT_EQ(loop.size(), 2u);
    u->MoveOnMap(20, 20, 20.0f, 20.0f, 0.0f, false);
    loop = p;
    EXPECT_FALSE(ZVPathManager::TrimPathLoop(u, loop));
    EXPECT_EQ(loop.size(), p.size());

    // The unit's remaining waypoints go to the start end, walked first.
    u->AddWaypoint(At(21, 20), true);
    u->AddWaypoint(At(22, 20), true);
    u->AddWaypoint(At(23, 20), true);
    std::vector<GE3DPoint> appended = p;
    ZVPathManager::AppendUnitWaypoints(u, appended);
    ASSERT_EQ(appended.size(), p.size() + 3);
    EXPECT_EQ(TileOf(appended[5]), P(23, 20));
    EXPECT_EQ(TileOf(appended[7]), P(21, 20));
    EXPECT_TRUE(u->mWaypoints.empty());

    // Extending a start-first path by the waypoints after the meeting one.
    std::deque<ZVWaypoint> w(4);
    const long wx[] = {3, 5, 7, 9};
    for (int i = 0; i < 4; ++i) w[std::size_t(i)].mPoint = At(wx[i], 1);
    struct Extend {
        std::vector<long> pathXs;
        std::size_t added;
    } extends[] = {{{0, 1, 2, 3}, 3}, {{0, 1, 2, 3, 4, 5, 6, 7}, 1}, {{0, 9}, 0}, {{20, 21}, 0}};
    for (const Extend& e : extends) {
        std::vector<GE3DPoint> path;
        for (long x : e.pathXs) path.push_back(At(x, 1));
        ZVPathManager::ExtendPathWithWaypoints(path, w);
        EXPECT_EQ(path.size(), e.pathXs.size() + e.added) << e.pathXs.back();
        if (e.added > 0) {
            EXPECT_EQ(TileOf(path.back()), P(9, 1));
        }
    }
}

TEST(ZVPathRoutes, AutoRequestsSearchTheSubSectorGraph)
{
    Field f(48);
    for (long x = 14; x < 34; ++x)
        for (long y = 6; y < 46; ++y) f.Water(x, y);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    std::uint8_t land[ZVAutoPathRequest::kKindCount] = {};
    land[kzvPathOpenLand] = land[kzvPathShallow] = land[kzvPathShallowShore] = land[kzvPathShallowNearShore] = 1;
    ZVPathManager manager;
    manager.SetTerrainView(&f);
    manager.SetAnalysis(&analysis);

    ZVAutoPathRequest* a = manager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), land);
    EXPECT_EQ(a->mID, 0u);
    EXPECT_EQ(a->mOwner, 3);
    for (int tick = 0; tick < 200 && !a->mDone; ++tick) manager.Update();
    ASSERT_TRUE(a->mDone);
    ASSERT_GE(a->mRoute.size(), 3u);
    EXPECT_EQ(analysis.GetPathSubSectorAt(a->mRoute.front().x, a->mRoute.front().y), analysis.GetPathSubSectorAt(5, 40))
        << "start end first";
    EXPECT_EQ(analysis.GetPathSubSectorAt(a->mRoute.back().x, a->mRoute.back().y), analysis.GetPathSubSectorAt(42, 40));
    long length = 0;
    for (std::size_t i = 1; i < a->mRoute.size(); ++i)
        length += std::labs(a->mRoute[i].x - a->mRoute[0].x) + std::labs(a->mRoute[i].y - a->mRoute[0].y);
    EXPECT_EQ(a->mRouteLength, length) << "distances measured from the first route point";
    EXPECT_EQ(manager.GetQueuedGraphSearchCount(), 0u);

    // Cancelled while queued: never delivered.
    ZVAutoPathRequest* b = manager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), land, 100000);
    EXPECT_EQ(b->mID, 1u);
    if (!b->mDone) {
        ASSERT_EQ(manager.GetQueuedGraphSearchCount(), 1u);
        manager.CancelRequest(b);
        EXPECT_EQ(manager.GetQueuedGraphSearchCount(), 0u);
        manager.Update();
        EXPECT_FALSE(b->mDone);
    }
    manager.CancelRequest(b);  // not queued: nothing

    // A queued search finished on demand: delivered at once, dequeued.
    ZVAutoPathRequest* e = manager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), land, 100000);
    if (!e->mDone) {
        manager.FinishAutoRequestSearch(e);
        EXPECT_EQ(manager.GetQueuedGraphSearchCount(), 0u);
    }
    EXPECT_TRUE(e->mDone);
    EXPECT_EQ(e->mRoute, a->mRoute) << "the same route as when continued tick by tick";
    manager.FinishAutoRequestSearch(e);  // not queued: nothing
    e->Dereference();

    // Without a sub-sector at both ends: done at once, empty.
    ZVAIContinentManager none;
    manager.SetAnalysis(&none);
    ZVAutoPathRequest* c = manager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), land);
    EXPECT_TRUE(c->mDone);
    EXPECT_TRUE(c->mRoute.empty());
    EXPECT_EQ(c->mRouteLength, 0);
    manager.Reset();
    ZVAutoPathRequest* d = manager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), land);
    EXPECT_EQ(d->mID, 0u) << "ids start again after a reset";
    for (ZVAutoPathRequest* r : {a, b, c, d}) r->Dereference();
}

// An attack order whose unit may or may not hold its place.
class AttackOrder : public NotedGoal {
public:
    explicit AttackOrder(const GE3DPoint& target) : NotedGoal(target) { mIsAttack = 1; }
    ZVUnitGoal* Clone() const override { return new AttackOrder(*this); }
};

// The estimate mode of a trip: the rounded distance (factor 15) only for a
// human player's unit, not player 0's, following its own order at a fast
// tick rate over a short trip that is diagonal enough; Manhattan else.
TEST(ZVPathGoals, EstimateModesAndStandingUnits)
{
    ZVPlayer human(UWideString("h"), 2);
    human.SetHuman(true);
    ZVPlayer first(UWideString("f"), 0);
    first.SetHuman(true);
    ZVPlayer computer(UWideString("c"), 3);
    computer.SetHuman(false);
    ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
    u->ResetFields(1, false);
    u->SetID(0x02000001u);
    u->MoveOnMap(10, 10, 10.0f, 10.0f, 0.0f, false);
    u->AssignGoal(new NotedGoal(At(20, 20)), false, 0);
    ZVPathTileMachine machine(1, nullptr);
    ZVAIAStarPathfindingGoalBase& goal = machine.GetGoal();
    struct Case {
        RTSPlayer* owner;
        float rate;
        long dx, dy;
        long mode;
        std::uint32_t factor;
    } cases[] = {
        {&human, 25.0f, 5, 5, 2, 15},     {&human, 25.0f, 3, -3, 2, 15},  {&human, 25.0f, -11, 11, 2, 15},
        {&human, 22.0f, 5, 5, 0, 10},     {&first, 25.0f, 5, 5, 0, 10},   {&computer, 25.0f, 5, 5, 0, 10},
        {&human, 25.0f, 2, 5, 0, 10},     {&human, 25.0f, 12, 12, 0, 10}, {&human, 25.0f, 3, 2, 0, 10},
    };
    for (const Case& c : cases) {
        u->SetOwner(c.owner);
        ZVGetSimulationClock().mStepRate = c.rate;
        EXPECT_EQ(goal.ChooseEstimateMode(u, P(10, 10), P(10 + c.dx, 10 + c.dy)), c.mode) << c.dx << "," << c.dy;
        EXPECT_EQ(goal.GetEstimateFactor(), c.factor);
        const bool initial = c.owner == &human && c.rate > 22.0f;
        EXPECT_EQ(ZVAIAStarPathfindingGoalBase::ChooseInitialEstimateMode(u), initial ? 2 : 0);
    }
    // A queued order in front of which another goal stands is not followed.
    u->SetOwner(&human);
    ZVGetSimulationClock().mStepRate = 25.0f;
    goal.SetUnit(u);
    EXPECT_EQ(goal.GetEstimateMode(), 2) << "chosen when the unit is set";
    goal.SetUnit(nullptr);
    EXPECT_EQ(ZVAIAStarPathfindingGoalBase::ChooseInitialEstimateMode(nullptr), 0);

    // Standing for paths: an attack order while the unit holds its place.
    EXPECT_FALSE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u)) << "no attack";
    u->AssignGoal(new AttackOrder(At(20, 20)), false, 0);
    EXPECT_FALSE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u));
    for (std::int32_t code : {0, 14, 15}) {
        u->mCurrentPhysicsAction = code;
        EXPECT_TRUE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u)) << code;
        u->mCurrentPhysicsAction = 6;
        u->mCurrentPhysicsOrder = code;
        EXPECT_TRUE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u)) << code;
        u->mCurrentPhysicsOrder = 5;
    }
    EXPECT_FALSE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u));
    u->mFlags.Set(9);
    EXPECT_TRUE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(u)) << "holding its place";
    EXPECT_FALSE(ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(nullptr));
    u->mFlags.Clear(9);

    // A unit attacking a target within 8 tiles: the target's rectangle and
    // the target never an obstacle; farther away only the latter.
    for (const float far : {5.0f, 9.0f}) {
        ZVComplexUnit* target = ZVComplexUnit::CreateBlank();
        target->ResetFields(1, false);
        target->SetID(0x03000007u);
        struct ValidAccess : RTSUnit {
            using RTSUnit::SetIsValid;
        };
        void (RTSUnit::*setValid)(bool) = &ValidAccess::SetIsValid;
        (target->*setValid)(true);
        target->MoveOnMap(int32_t(10 + far), 10, 10.0f + far, 10.0f, 0.0f, false);
        u->AssignGoal(new ZVUGAttackUnit(u, target, true), false, 0);
        ZVPathTileMachine m(1, nullptr);
        m.GetGoal().SetUnit(u);
        EXPECT_EQ(m.GetGoal().GetNearTarget(), far < 8.0f) << far;
        EXPECT_EQ(m.GetGoal().GetIgnoredUnitID(), std::int32_t(target->GetID()));
        if (far < 8.0f) {
            EXPECT_TRUE(m.GetGoal().GetTargetRect().Contains(15 + 7, 10 - 7));
            EXPECT_FALSE(m.GetGoal().GetTargetRect().Contains(15 + 8, 10));
        }
        m.Reset();
        EXPECT_EQ(m.GetGoal().GetUnit(), nullptr) << "a reset lets the unit go";
        EXPECT_FALSE(m.GetGoal().GetNearTarget());
        u->ClearGoalQueue(0);
        target->ReleaseReference();
    }
    u->SetOwner(nullptr);
    u->ReleaseReference();
    ZVGetSimulationClock() = ZVSimulationClock();
}

// A unit's request with the sub-sector graph: the route becomes automatic
// waypoint goals in front of the order, the tile search walks towards the
// first of them, and the order itself stays last.
TEST(ZVPathRoutes, UnitRoutesBecomeWaypointGoals)
{
    Field f(48);
    for (long x = 14; x < 34; ++x)
        for (long y = 6; y < 46; ++y) f.Water(x, y);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    ZVGetSimulationClock() = ZVSimulationClock();

    for (const bool immediate : {true, false}) {
        ZVPathManager manager;
        manager.SetTerrainView(&f);
        manager.SetAnalysis(&analysis);
        ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
        u->ResetFields(1, false);
        u->SetID(300);
        u->MoveOnMap(5, 40, 5.0f, 40.0f, 0.0f, false);
        auto* order = new NotedGoal(At(42, 40));
        u->AssignGoal(order, false, 0);

        manager.RequestPath(u, P(5, 40), P(42, 40), immediate, nullptr, nullptr, nullptr, nullptr, -1, true, false,
                            false);
        SCOPED_TRACE(immediate ? "immediate" : "queued");
        for (int tick = 0; tick < 400 && (manager.GetQueuedGraphSearchCount() != 0 || manager.GetQueuedTileSearchCount() != 0);
             ++tick)
            manager.Update();
        EXPECT_FALSE(manager.IsUnitInGraphQueue(u));

        const ZVGoalQueueContainer* q = u->GetGoalQueue(0);
        ASSERT_NE(q, nullptr);
        ASSERT_GE(q->GetSize(), 2u) << "immediate " << immediate;
        EXPECT_EQ(q->GetAt(q->GetSize() - 1), order) << "the order stays last";
        EXPECT_TRUE(order->IsPathDone()) << "marked as routed";
        for (std::size_t i = 0; i + 1 < q->GetSize(); ++i) {
            const ZVUnitGoal* g = q->GetAt(i);
            ASSERT_TRUE(g->IsAutoWaypoint());
            GE3DPoint p;
            g->GetTargetPoint(p);
            const ZVAIPathSubSector* s = analysis.GetPathSubSectorAt(long(p.GetX()), long(p.GetY()));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->mCentre, TileOf(p)) << "a sub-sector's centre";
            EXPECT_NE(f.GetTerrainType(std::uint32_t(p.GetX()), std::uint32_t(p.GetY())), kzvTerrainWater);
        }
        // The route goes round the water: its waypoint goals pass south of it.
        bool round = false;
        for (std::size_t i = 0; i + 1 < q->GetSize(); ++i) {
            GE3DPoint p;
            q->GetAt(i)->GetTargetPoint(p);
            round = round || p.GetY() > 45.0f;
        }
        EXPECT_TRUE(round);
        EXPECT_TRUE(q->GetAt(0)->IsAutoWaypoint());
        EXPECT_EQ(u->GetStateCode(), 8000);
        ASSERT_FALSE(u->mWaypoints.empty()) << "a tile path towards the first route goal";
        GE3DPoint first;
        q->GetAt(0)->GetTargetPoint(first);
        std::vector<P> tiles;
        for (const ZVWaypoint& w : u->mWaypoints) tiles.push_back(TileOf(w.mPoint));
        ExpectWalk(u, tiles, TileOf(first));

        // Cancelling the unit's searches drops a queued route search too.
        if (manager.RequestGraphPath(u, P(5, 40), P(42, 40), 0, ZVPathManager::kLandMovement, 100000)) {
            EXPECT_TRUE(manager.IsUnitInGraphQueue(u));
        }
        manager.CancelUnitRequests(u, true);
        EXPECT_FALSE(manager.IsUnitInGraphQueue(u));
        manager.Reset();
        u->ReleaseReference();
    }
}

// A unit whose route search over the sub-sectors is still queued when the
// game is saved keeps that route's destination, the one it asks a path to
// after the load.
TEST(ZVPathRoutes, AQueuedRouteSearchKeepsItsDestinationForTheLoad)
{
    // Walls of water across a large field, open at the top and the bottom
    // by turns: the winding route takes more than one step of the search.
    Field f(160);
    for (long k = 1; k < 16; ++k)
        for (long y = (k % 2 == 0 ? 10 : 0); y < (k % 2 == 0 ? 160 : 150); ++y) f.Water(10 * k, y);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    ZVGetSimulationClock() = ZVSimulationClock();
    gPathManager.Reset();
    gPathManager.SetTerrainView(&f);
    gPathManager.SetAnalysis(&analysis);
    ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
    u->ResetFields(1, false);
    u->SetID(301);
    u->MoveOnMap(5, 80, 5.0f, 80.0f, 0.0f, false);
    std::int32_t x = -1, y = -1;
    EXPECT_FALSE(ZVGetQueuedPathDestination(u, x, y)) << "nothing queued";
    ASSERT_TRUE(gPathManager.RequestGraphPath(u, P(5, 80), P(155, 80), 0, ZVPathManager::kLandMovement, 100000));
    EXPECT_TRUE(gPathManager.HasNoQueuedTileSearch(u));
    EXPECT_TRUE(ZVGetQueuedPathDestination(u, x, y));
    EXPECT_EQ(P(x, y), P(155, 80)) << "the route's destination, not the map's corner";
    gPathManager.Reset();
    gPathManager.SetTerrainView(nullptr);
    gPathManager.SetAnalysis(nullptr);
    u->ReleaseReference();
    ZVGetSimulationClock() = ZVSimulationClock();
}

// Route searches over the sub-sectors suspended in their queue when the game
// is saved go on after the load where they stood: a player's request with
// the land planner (taken back by its owner by id) and a unit's route each
// tick as in the unbroken game, to the same route. A form that does not fit
// the analysis is refused, and its owner asks again.
TEST(ZVPathRoutes, SuspendedRouteSearchesGoOnAfterALoadAsInTheUnbrokenGame)
{
    Field f(160);
    for (long k = 1; k < 16; ++k)
        for (long y = (k % 2 == 0 ? 10 : 0); y < (k % 2 == 0 ? 160 : 150); ++y) f.Water(10 * k, y);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    ZVGetSimulationClock() = ZVSimulationClock();
    ZVPathManager manager;
    manager.SetTerrainView(&f);
    manager.SetAnalysis(&analysis);
    static ZVComplexUnit* sUnit;
    ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
    u->ResetFields(1, false);
    u->SetID(301);
    u->MoveOnMap(5, 80, 5.0f, 80.0f, 0.0f, false);
    sUnit = u;
    manager.SetUnitLookup([](std::uint32_t id) -> ZVComplexUnit* { return id == sUnit->GetID() ? sUnit : nullptr; });
    std::uint8_t land[ZVAutoPathRequest::kKindCount] = {};
    land[kzvPathOpenLand] = land[kzvPathShallow] = land[kzvPathShallowShore] = land[kzvPathShallowNearShore] = 1;
    float factors[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount] = {};
    for (int i = 0; i < ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount; ++i) factors[i] = 1.0f;
    auto* planner = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(2, -1, 0, 0, true, factors);
    ZVAutoPathRequest* request = manager.CreateAutoPathRequest(2, P(5, 150), P(155, 5), land, 100000, false, planner);
    planner->Dereference();
    request->mKeptBySave = true;
    // A request its owner does not take back is not kept.
    ZVAutoPathRequest* other = manager.CreateAutoPathRequest(2, P(5, 20), P(155, 20), land, 100000);
    ASSERT_TRUE(manager.RequestGraphPath(u, P(5, 80), P(155, 80), 0, ZVPathManager::kLandMovement, 100000));
    manager.Update();
    ASSERT_EQ(manager.GetQueuedGraphSearchCount(), 3u);
    std::vector<ZVAIQueuedRoute> saved;
    manager.CollectQueuedRoutes(saved);
    ASSERT_EQ(saved.size(), 2u);
    // Front first: the unit's search had no turn yet in the last tick.
    EXPECT_EQ(saved[0].mUnitID, 301u);
    EXPECT_EQ(saved[0].mPlanner, ZVAIQueuedRoute::kNoPlanner);
    EXPECT_EQ(saved[1].mHasRequest, 1u);
    EXPECT_EQ(saved[1].mPlanner, ZVAIQueuedRoute::kLandPlanner);
    EXPECT_FALSE(saved[1].mNodes.empty());
    const std::uint32_t id = request->mID;
    const auto goalsAtSave = u->GetGoalQueue(0)->GetSize();

    // Each tick: the searches queued, whether the request is done, its
    // route and the unit's goals.
    using Tick = std::tuple<std::size_t, bool, std::vector<P>, std::size_t>;
    const auto play = [&](ZVAutoPathRequest* r) {
        std::vector<Tick> ticks;
        for (int tick = 0; tick < 4000 && !(r->mDone && !manager.IsUnitInGraphQueue(u)); ++tick) {
            manager.Update();
            std::vector<P> route(r->mRoute.begin(), r->mRoute.end());
            ticks.emplace_back(manager.GetQueuedGraphSearchCount(), r->mDone, route, u->GetGoalQueue(0)->GetSize());
        }
        return ticks;
    };
    manager.CancelRequest(other);
    other->Dereference();
    const std::vector<Tick> unbroken = play(request);
    ASSERT_GT(unbroken.size(), 3u) << "the searches take ticks";
    ASSERT_TRUE(std::get<1>(unbroken.back()));
    ASSERT_GE(std::get<2>(unbroken.back()).size(), 3u);
    request->Dereference();

    const auto load = [&](const std::vector<ZVAIQueuedRoute>& routes) {
        manager.Reset();
        u->ClearGoalQueue(0);
        EXPECT_EQ(u->GetGoalQueue(0)->GetSize(), goalsAtSave);
        return manager.RestoreQueuedRoutes(routes);
    };
    EXPECT_EQ(load(saved), 2u);
    EXPECT_TRUE(manager.IsUnitInGraphQueue(u));
    ZVAutoPathRequest* back = manager.TakeRestoredRouteRequest(id, 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(manager.TakeRestoredRouteRequest(id, 2), nullptr) << "taken once";
    EXPECT_FALSE(back->mDone);
    EXPECT_EQ(play(back), unbroken) << "the loaded game's route searches go on as the unbroken game's";
    back->Dereference();

    struct Bad {
        const char* what;
        void (*spoil)(ZVAIQueuedRoute&);
    } const bad[] = {
        {"a graph of another size", [](ZVAIQueuedRoute& r) { r.mObjectCount += 1; }},
        {"a start outside the graph", [](ZVAIQueuedRoute& r) { r.mStartIndex = std::int32_t(r.mObjectCount); }},
        {"too few chains", [](ZVAIQueuedRoute& r) { r.mChains.pop_back(); }},
        {"a chain past the nodes", [](ZVAIQueuedRoute& r) { r.mChains[0].push_back(uint32_t(r.mNodes.size())); }},
        {"a node in two chains", [](ZVAIQueuedRoute& r) {
             for (const std::vector<uint32_t>& c : r.mChains)
                 if (!c.empty()) {
                     r.mChains.back().push_back(c.front());
                     return;
                 }
         }},
        {"a node left out", [](ZVAIQueuedRoute& r) { r.mNodes.emplace_back(); }},
        {"a parent past the nodes", [](ZVAIQueuedRoute& r) { r.mNodes[0].mParent = uint32_t(r.mNodes.size()) + 1; }},
        {"an open node off the graph", [](ZVAIQueuedRoute& r) {
             for (std::size_t c = 0; c + 1 < r.mChains.size(); ++c)
                 if (!r.mChains[c].empty()) {
                     r.mNodes[r.mChains[c].front()].mIndex = std::int32_t(r.mObjectCount);
                     return;
                 }
         }},
        {"a node in another's bucket", [](ZVAIQueuedRoute& r) {
             for (std::size_t b = 1; b <= ZVAIQueuedRoute::kBucketCount; ++b)
                 if (!r.mChains[b].empty()) {
                     r.mNodes[r.mChains[b].front()].mKeyY += 1;
                     return;
                 }
         }},
        {"a planner unknown", [](ZVAIQueuedRoute& r) { r.mPlanner = 7; }},
        {"its unit gone", [](ZVAIQueuedRoute& r) { r.mUnitID = r.mUnitID != 0 ? 999 : 0; }},
    };
    for (const Bad& b : bad) {
        std::vector<ZVAIQueuedRoute> spoilt = saved;
        for (ZVAIQueuedRoute& r : spoilt) b.spoil(r);
        EXPECT_LT(load(spoilt), 2u) << b.what;
        EXPECT_EQ(manager.GetQueuedGraphSearchCount(), load(spoilt)) << b.what << ": nothing half made";
    }
    manager.Reset();
    manager.SetUnitLookup(nullptr);
    u->ReleaseReference();
    ZVGetSimulationClock() = ZVSimulationClock();
}

// The node cap of a route search: the trip's length times a factor that
// shrinks when the goal does not allow the destination's kind.
TEST(ZVPathRoutes, GraphSearchCaps)
{
    Field f(48);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(f);
    analysis.Analyze(f);
    ZVPathManager manager;
    manager.SetTerrainView(&f);
    manager.SetAnalysis(&analysis);
    ZVAIAStarPathGraphMachine machine(ZVPathManager::kLandMovement);
    std::uint8_t land[ZVAutoPathRequest::kKindCount] = {};
    land[kzvPathOpenLand] = 1;
    const std::uint8_t none[ZVAutoPathRequest::kKindCount] = {};
    struct Case {
        long x1, y1, x2, y2;
        bool allowed;
        long cap;
    } cases[] = {
        {0, 0, 10, 0, true, 10 * 250},  {0, 0, 15, 0, true, 15 * 250},  {0, 0, 16, 0, true, 16 * 75},
        {0, 0, 40, 30, true, 50 * 75},  {0, 0, 47, 0, true, 47 * 75},   {0, 0, 10, 0, false, 10 * 40},
        {0, 0, 47, 47, true, 66 * 75},  {5, 5, 5, 5, true, 1},
    };
    for (const Case& c : cases) {
        machine.GetGoal().SetAllowedKinds(c.allowed ? land : none);
        EXPECT_EQ(manager.SetGraphSearchCap(machine, P(c.x1, c.y1), P(c.x2, c.y2)), c.cap) << c.x2 << "," << c.y2;
        EXPECT_EQ(machine.GetTileCap(), c.cap);
    }
}

// A player that notes the units it is told are stuck.
class StuckNotes : public ZVPlayer {
public:
    StuckNotes() : ZVPlayer(UWideString("s"), 1) { SetHuman(false); }
    void OnUnitStuck(ZVComplexUnit& unit) override { mStuck.push_back(unit.GetID()); }
    std::vector<std::uint32_t> mStuck;
};

TEST_F(Delivery, HistoryCountsRepeatsAndStopsStuckUnits)
{
    ZVComplexUnit* u = Unit(2, 2, 7);
    ZVComplexUnit* v = Unit(3, 3, 8);
    StuckNotes owner;
    u->SetOwner(&owner);
    v->SetOwner(&owner);
    static std::vector<ZVComplexUnit*>* sUnits;
    sUnits = &mUnits;
    mManager.SetUnitLookup([](std::uint32_t id) -> ZVComplexUnit* {
        for (ZVComplexUnit* x : *sUnits)
            if (x->GetID() == id) return x;
        return nullptr;
    });
    // Unit 7 asks for (50, 50) three times within the window, unit 8 once;
    // a record older than 5500 ms is dropped.
    const std::uint32_t times[] = {1000, 6000, 7000, 8000};
    ZVGetSimulationClock().mNowMs = times[0];
    mManager.RequestPath(u, P(2, 2), P(40, 40));
    for (int i = 1; i < 4; ++i) {
        ZVGetSimulationClock().mNowMs = times[i];
        mManager.RequestPath(u, P(2, 2), P(50, 50));
    }
    mManager.RequestPath(v, P(3, 3), P(50, 50));
    mManager.CountRepeatedRequests(10000);
    ASSERT_EQ(mManager.GetRepeatTable().size(), 1u) << "only repeats count";
    EXPECT_EQ(mManager.GetRepeatTable().at(7).at(P(50, 50)), 3u);
    EXPECT_EQ(mManager.GetRecentRequests().size(), 4u) << "the record at 1000 is gone";
    // Further passes add one per pass; the stuck pass fires at 8, not 9.
    for (int pass = 0; pass < 4; ++pass) mManager.CountRepeatedRequests(10000);
    EXPECT_EQ(mManager.GetRepeatTable().at(7).at(P(50, 50)), 7u);
    EXPECT_TRUE(mManager.ReportStuckUnits().empty());
    EXPECT_TRUE(owner.mStuck.empty());
    EXPECT_TRUE(mManager.GetRepeatTable().empty()) << "the stuck pass empties the table";
    for (int pass = 0; pass < 6; ++pass) mManager.CountRepeatedRequests(10000);
    EXPECT_EQ(mManager.GetRepeatTable().at(7).at(P(50, 50)), 8u);
    ASSERT_FALSE(mManager.HasNoQueuedTileSearch(u));
    EXPECT_EQ(mManager.ReportStuckUnits(), std::vector<std::uint32_t>{7});
    EXPECT_TRUE(mManager.HasNoQueuedTileSearch(u)) << "the stuck unit's search is cancelled";
    EXPECT_EQ(owner.mStuck, std::vector<std::uint32_t>{7}) << "and its owner told";
    EXPECT_FALSE(mManager.HasNoQueuedTileSearch(v));
    mManager.CountRepeatedRequests(20000);
    EXPECT_TRUE(mManager.GetRecentRequests().empty());
    u->SetOwner(nullptr);
    v->SetOwner(nullptr);
}

// A saved game keeps the request history, the repeats and the times of
// the next passes: after the load's reset they are given back, and the
// passes run when the unbroken game's would (not at the first tick).
TEST_F(Delivery, ALoadedGameKeepsTheRequestHistoryAndThePassTimes)
{
    ZVComplexUnit* u = Unit(2, 2, 7);
    ZVComplexUnit* v = Unit(3, 3, 8);
    ZVGetSimulationClock().mNowMs = 0;
    mManager.RequestPath(u, P(2, 2), P(50, 50));
    mManager.Update();  // the passes run at 0: next at 10000 and 30000
    for (const std::uint32_t at : {6000u, 7000u, 7500u}) {
        ZVGetSimulationClock().mNowMs = at;
        mManager.RequestPath(u, P(2, 2), P(50, 50));
    }
    const std::uint8_t kinds[ZVAutoPathRequest::kKindCount] = {1};
    for (int i = 0; i < 4; ++i) mManager.CreateAutoPathRequest(1, P(2, 2), P(4, 4), kinds)->Dereference();
    ZVAISubSectorState saved;
    mManager.CollectHistory(saved);
    const auto history = mManager.GetRecentRequests();
    const auto repeats = mManager.GetRepeatTable();
    const std::uint32_t nextID = mManager.GetNextAutoRequestID();

    mManager.Reset();
    mManager.RestoreHistory(saved);
    ASSERT_EQ(mManager.GetRecentRequests().size(), history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(mManager.GetRecentRequests()[i].mUnitID, history[i].mUnitID) << i;
        EXPECT_EQ(mManager.GetRecentRequests()[i].mTimeMs, history[i].mTimeMs) << i;
        EXPECT_EQ(mManager.GetRecentRequests()[i].mDestination, history[i].mDestination) << i;
    }
    EXPECT_EQ(mManager.GetRepeatTable(), repeats);
    EXPECT_EQ(mManager.GetNextAutoRequestID(), nextID);

    // With a search queued again, no pass runs before 10000.
    ZVGetSimulationClock().mNowMs = 8000;
    mManager.RequestPath(v, P(3, 3), P(50, 50));
    mManager.Update();
    EXPECT_TRUE(mManager.GetRepeatTable().empty()) << "no history pass at the load's first tick";
    ZVGetSimulationClock().mNowMs = 10000;
    mManager.RequestPath(v, P(3, 3), P(51, 51));
    mManager.Update();
    ASSERT_EQ(mManager.GetRepeatTable().count(7), 1u) << "the pass at 10000 counts the saved requests";
    EXPECT_EQ(mManager.GetRepeatTable().at(7).at(P(50, 50)), 3u);

    // A record without the history (an older game) leaves the manager
    // reset: the passes run at its first tick.
    mManager.Reset();
    mManager.RestoreHistory(ZVAISubSectorState());
    EXPECT_TRUE(mManager.GetRecentRequests().empty());
    EXPECT_EQ(mManager.GetNextAutoRequestID(), 0u);
}

TEST_F(Delivery, SavedSearchesAreAskedForAgainAfterALoad)
{
    ZVComplexUnit* u = Unit(2, 2, 21);
    static std::vector<ZVComplexUnit*>* sUnits;
    sUnits = &mUnits;
    mManager.SetUnitLookup([](std::uint32_t id) -> ZVComplexUnit* {
        for (ZVComplexUnit* x : *sUnits)
            if (x->GetID() == id) return x;
        return nullptr;
    });
    u->AddWaypoint(At(3, 3), true);
    mManager.AddReissue(21, P(60, 60));
    mManager.AddReissue(999, P(1, 1));  // a unit that is gone
    mManager.Reset();
    EXPECT_EQ(mManager.GetReissueCount(), 2u) << "a reset keeps the list";
    mManager.ReissueSavedRequests();
    EXPECT_EQ(mManager.GetReissueCount(), 0u);
    RunQueue();
    ExpectWalk(u, Waypoints(u), P(60, 60));
}

TEST_F(Delivery, ContinentAnalysisIsPacedAndTheQueuesDumped)
{
    static int sSlices;
    sSlices = 0;
    mManager.SetAnalysisSlice([] { return ++sSlices >= 3; });
    ZVGetSimulationClock().mNowMs = 1000;
    mManager.ScheduleContinentAnalysis(true, false, 0.25f);
    EXPECT_EQ(mManager.GetNextAnalysisStep(), 1000u + 2500u);
    mManager.ScheduleContinentAnalysis(true, true);  // already pending: unchanged
    EXPECT_EQ(mManager.GetNextAnalysisStep(), 3500u);
    struct Tick {
        std::uint32_t now;
        int slices;
        bool pending;
    } ticks[] = {{3499, 0, true}, {3500, 1, true}, {3550, 1, true}, {3600, 2, true}, {3700, 3, false}};
    for (const Tick& t : ticks) {
        ZVGetSimulationClock().mNowMs = t.now;
        mManager.Update();
        EXPECT_EQ(sSlices, t.slices) << t.now;
        EXPECT_EQ(mManager.IsContinentAnalysisPending(), t.pending) << t.now;
    }

    ZVComplexUnit* u = Unit(2, 2, 5);
    mManager.RequestPath(u, P(2, 2), P(61, 61));
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    mManager.DumpOutOfSynchInformation(out);
    std::fclose(out);
    const std::string dump(text, size);
    std::free(text);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: Pathfinding Information\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: Paths In progress: 1\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: Path for Unit: 5 to (61,61) has been queued 1 time.\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: Graphs In progress: 0\n"), std::string::npos);
}

} // namespace

// Two units' long searches suspended in the queue when the game is saved go
// on after the load where they stood: each tick the queue and the units'
// waypoints are those of the unbroken game, and they end the same. A form
// that does not fit the map is refused and its unit asks again instead.
TEST_F(Delivery, SuspendedSearchesGoOnAfterALoadAsInTheUnbrokenGame)
{
    for (long y = 0; y < 63; ++y) mField.Water(30, y);  // a long shore to walk round
    ZVComplexUnit* u = Unit(2, 2, 31);
    ZVComplexUnit* v = Unit(60, 4, 32);
    static std::vector<ZVComplexUnit*>* sUnits;
    sUnits = &mUnits;
    mManager.SetUnitLookup([](std::uint32_t id) -> ZVComplexUnit* {
        for (ZVComplexUnit* x : *sUnits)
            if (x->GetID() == id) return x;
        return nullptr;
    });
    mManager.RequestPath(u, P(2, 2), P(61, 61));
    mManager.RequestPath(v, P(60, 4), P(3, 58));
    for (int tick = 0; tick < 3; ++tick) mManager.Update();
    ASSERT_EQ(mManager.GetQueuedTileSearchCount(), 2u);
    std::vector<ZVAIQueuedSearch> saved;
    mManager.CollectQueuedSearches(saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].mUnitID, 31u) << "front first";
    const auto waypointsAtSave = std::make_pair(u->mWaypoints, v->mWaypoints);

    // Each tick: the searches queued and both units' waypoints.
    using Tick = std::tuple<std::size_t, std::vector<P>, std::vector<P>>;
    const auto play = [&] {
        std::vector<Tick> ticks;
        for (int tick = 0; tick < 2000 && mManager.GetQueuedTileSearchCount() != 0; ++tick) {
            mManager.Update();
            ticks.emplace_back(mManager.GetQueuedTileSearchCount(), Waypoints(u), Waypoints(v));
        }
        return ticks;
    };
    const std::vector<Tick> unbroken = play();
    ASSERT_GT(unbroken.size(), 3u) << "the searches take ticks";
    ASSERT_EQ(std::get<0>(unbroken.back()), 0u);

    const auto load = [&](const std::vector<ZVAIQueuedSearch>& searches) {
        mManager.Reset();
        u->mWaypoints = waypointsAtSave.first;
        v->mWaypoints = waypointsAtSave.second;
        for (ZVComplexUnit* x : {u, v}) {
            const ZVAIQueuedSearch* s = nullptr;
            for (const ZVAIQueuedSearch& k : saved)
                if (k.mUnitID == x->GetID()) s = &k;
            mManager.AddReissue(x->GetID(), P(s->mDestinationX, s->mDestinationY));
        }
        const std::size_t restored = mManager.RestoreQueuedSearches(searches);
        mManager.ReissueSavedRequests();
        return restored;
    };
    EXPECT_EQ(load(saved), 2u);
    EXPECT_EQ(play(), unbroken) << "the loaded game's searches go on as the unbroken game's";

    // Forms that do not fit: a node off the map, a chain naming a node that
    // is not there, a node in two chains, a unit that is gone, a modifier or
    // movement that is not the unit's.
    struct Bad {
        const char* what;
        void (*spoil)(ZVAIQueuedSearch&);
    } const bad[] = {
        {"node off the map", [](ZVAIQueuedSearch& s) { s.mNodes[0].mX = 64; }},
        {"chain past the nodes", [](ZVAIQueuedSearch& s) { s.mChains[0].push_back(uint32_t(s.mNodes.size())); }},
        {"node in two chains", [](ZVAIQueuedSearch& s) {
             for (const std::vector<uint32_t>& c : s.mChains)
                 if (!c.empty()) {
                     s.mChains.back().push_back(c.front());
                     return;
                 }
         }},
        {"parent past the nodes", [](ZVAIQueuedSearch& s) { s.mNodes[0].mParent = uint32_t(s.mNodes.size()) + 1; }},
        {"too few chains", [](ZVAIQueuedSearch& s) { s.mChains.pop_back(); }},
        {"tile off the map", [](ZVAIQueuedSearch& s) { s.mTiles.push_back({0, 64, 1}); }},
        {"unit gone", [](ZVAIQueuedSearch& s) { s.mUnitID = 999; }},
        {"sea rules on a land unit", [](ZVAIQueuedSearch& s) { s.mModifier = ZVAIQueuedSearch::kSeaModifier; }},
        {"water search of a land unit", [](ZVAIQueuedSearch& s) {
             s.mPathfinderType = ZVPathManager::kWaterMovement;
             s.mModifier = ZVAIQueuedSearch::kSeaModifier;
         }},
    };
    for (const Bad& b : bad) {
        std::vector<ZVAIQueuedSearch> spoilt = saved;
        b.spoil(spoilt[0]);
        EXPECT_EQ(load(spoilt), 1u) << b.what;
        EXPECT_EQ(mManager.GetQueuedTileSearchCount(), 2u) << b.what << ": the unit asks again";
        EXPECT_FALSE(mManager.HasNoQueuedTileSearch(u)) << b.what;
        RunQueue();
        ExpectWalk(u, Waypoints(u), P(61, 61));
    }
}
