// A blocked unit's way around: the melee side-step toward the emptier side
// (at most once per attack goal until it takes a new target), the nearer
// enemy a melee fighter takes instead, the short route joined to the rest of
// the waypoints, and the unit that gives up after two failed short routes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

std::vector<GE3DPoint> gBoundedPath;
int gBoundedSearches = 0;

class Repath : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        gBoundedPath.clear();
        gBoundedSearches = 0;
        ZVGetCombatServices().mFindBoundedPath = [](ZVComplexUnit&, bool, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                    std::vector<GE3DPoint>& path) {
            ++gBoundedSearches;
            path = gBoundedPath;
            return !path.empty();
        };
        mFighter = MakeClass(100, 5, 100, 10.0f);
        mFighter->mIsFightingUnit = 1;
        mFighter->mInnerRadius = 0.4f;
        mFighter->mMovementDomain = kzvDomainLand;
        Stats(mFighter).mMovementMask = 0xFFFFFFFFu;
        mWall = MakeClass(101, 19, 500, 0.0f);
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    // A moving fighter of player 0 at the origin attacking an enemy three
    // tiles east, by a commanded order (which keeps its target).
    ZVUGAttackUnit* Attack(ZVComplexUnit*& attacker, ZVComplexUnit*& target, bool commanded = true)
    {
        attacker = Make(mFighter, 0, 0, 0);
        target = Make(mFighter, 3, 0, 1);
        auto* goal = new ZVUGAttackUnit(attacker, target, commanded);
        attacker->AssignGoal(goal, false, 0);
        attacker->mVelocity = 1.0f;
        return goal;
    }
    static std::vector<std::pair<float, float>> Route(const ZVComplexUnit& u)
    {
        std::vector<std::pair<float, float>> out;
        auto near = [](float v) { return std::round((v - kOrigin) * 1000.0f) / 1000.0f; };
        for (const ZVWaypoint& w : u.mWaypoints) out.emplace_back(near(w.mPoint.GetX()), near(w.mPoint.GetY()));
        return out;
    }

    ZVUnitClass* mFighter = nullptr;
    ZVUnitClass* mWall = nullptr;
};

// Side L is north (+y), side R south, each step 2 x min(radius, 0.5) = 0.8
// off the straight way: the side with fewer units wins, a blocked first or
// second tile blocks a side whatever stands beside it, and with both sides
// blocked the goal counts as side-stepped and the unit plans a short route
// in the same call.
TEST_F(Repath, TheSideStepTakesTheEmptierOpenSide)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> crowd, walls;
        std::vector<std::pair<float, float>> route;
    } cases[] = {
        {"both empty: north", {}, {}, {{0.0f, 0.8f}, {3.0f, 0.8f}}},
        {"north crowded: south", {{0, 1}, {3, 1}}, {}, {{0.0f, -0.8f}, {3.0f, -0.8f}}},
        {"south crowded: north", {{0, -1}}, {}, {{0.0f, 0.8f}, {3.0f, 0.8f}}},
        {"north's second tile walled: south", {{0, -1}}, {{3, 1}}, {{0.0f, -0.8f}, {3.0f, -0.8f}}},
        {"south's first tile walled: crowded north", {{0, 1}, {0, 1}}, {{0, -1}}, {{0.0f, 0.8f}, {3.0f, 0.8f}}},
        {"both walled: no side-step", {}, {{0, 1}, {3, -1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ZVComplexUnit* u : mUnits) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mUnits.clear();
        for (const auto& [x, y] : c.crowd) Make(mFighter, x, y, 0);
        for (const auto& [x, y] : c.walls) Make(mWall, x, y, 2);
        ZVComplexUnit *a = nullptr, *t = nullptr;
        ZVUGAttackUnit* goal = Attack(a, t);
        const uint32_t tries = goal->GetRetryCount();
        const int searches = gBoundedSearches;
        mFighter->RepathAroundObstacle(*a);
        EXPECT_EQ(Route(*a), c.route);
        EXPECT_EQ(goal->mSideStepCount, 1);
        EXPECT_EQ(goal->GetRetryCount(), c.route.empty() ? tries : tries + 8);
        EXPECT_EQ(gBoundedSearches - searches, c.route.empty() ? 1 : 0);
    }
}

// A goal side-steps once; while it keeps its target the next blocks go to
// the short route; a failed condition other than the count (the unit
// stopped) resets it and the goal may step again. Two failed short routes
// in a row idle the unit.
TEST_F(Repath, AGoalSideStepsOnceUntilItIsReset)
{
    ZVComplexUnit *a = nullptr, *t = nullptr;
    ZVUGAttackUnit* goal = Attack(a, t);
    mFighter->RepathAroundObstacle(*a);
    ASSERT_EQ(a->mWaypoints.size(), 2u);
    EXPECT_EQ(goal->mSideStepCount, 1);

    mFighter->RepathAroundObstacle(*a);
    EXPECT_EQ(gBoundedSearches, 1) << "the second block plans a short route";
    EXPECT_EQ(a->mLocalPathStatus, 2);
    EXPECT_EQ(goal->mSideStepCount, 1) << "the count alone does not reset";

    a->mVelocity = 0.0f;
    // The short route reaches the side-step's second waypoint.
    gBoundedPath = {a->GetPosition3D(), a->mWaypoints.back().mPoint};
    mFighter->RepathAroundObstacle(*a);
    EXPECT_EQ(goal->mSideStepCount, 0) << "a standing unit is not side-stepping";
    EXPECT_EQ(a->mLocalPathStatus, 1);
    a->mVelocity = 1.0f;
    a->mWaypoints.clear();
    mFighter->RepathAroundObstacle(*a);
    EXPECT_EQ(goal->mSideStepCount, 1);
    EXPECT_EQ(a->mWaypoints.size(), 2u);

    gBoundedPath.clear();
    mFighter->RepathAroundObstacle(*a);
    EXPECT_EQ(a->mLocalPathStatus, 2);
    EXPECT_NE(a->GetStateCode(), 5000u);
    mFighter->RepathAroundObstacle(*a);
    EXPECT_EQ(a->GetStateCode(), 5000u) << "two failed short routes idle the unit";
    EXPECT_EQ(a->mLocalPathStatus, 0);
    EXPECT_EQ(a->mVelocity, 0.0f);
}

// An order the unit gave itself takes a nearer enemy in reach (one tile
// around the attacker) instead of stepping aside; the old target is
// remembered as unreachable and the count stays 0. A commanded order keeps
// its target. A farther enemy is no better.
TEST_F(Repath, AMeleeFighterTakesANearerEnemyInReach)
{
    for (const bool commanded : {false, true}) {
        SCOPED_TRACE(commanded);
        for (ZVComplexUnit* u : mUnits) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mUnits.clear();
        ZVComplexUnit *a = nullptr, *t = nullptr;
        ZVUGAttackUnit* goal = Attack(a, t, commanded);
        ZVComplexUnit* nearer = Make(mFighter, 1, 1, 1);
        mFighter->RepathAroundObstacle(*a);
        if (commanded) {
            EXPECT_EQ(goal->GetTarget(), t);
            EXPECT_EQ(goal->mSideStepCount, 1);
        } else {
            EXPECT_EQ(goal->GetTarget(), nearer);
            EXPECT_EQ(goal->mSideStepCount, 0);
            EXPECT_TRUE(a->IsRememberedUnreachable(*t, false));
        }
    }
    ZVComplexUnit *a = nullptr, *t = nullptr;
    Attack(a, t);
    ZVFOFindNewTargetInMeleeRange screen(*a, *t);
    ZVComplexUnit* farther = Make(mFighter, -3, 1, 1);
    ZVComplexUnit* near = Make(mFighter, 2, 0, 1);
    ZVComplexUnit* building = Make(mWall, 1, 0, 1);
    ZVComplexUnit* dead = Make(mFighter, 1, -1, 1);
    dead->mHitPoints = 0;
    EXPECT_FALSE(screen.Test(*farther));
    EXPECT_TRUE(screen.Test(*near));
    EXPECT_FALSE(screen.Test(*building)) << "the old target was no building";
    EXPECT_FALSE(screen.Test(*dead));
}

// The short route: from the unit toward the waypoint it searches for, the
// last point replaced by that waypoint exactly, the rest of the waypoints
// joined behind; a unit already on its target tile searches nothing.
TEST_F(Repath, TheShortRouteIsJoinedToTheRestOfTheWaypoints)
{
    ZVComplexUnit* u = Make(mFighter, 0, 0, 0);
    u->mVelocity = 1.0f;
    for (float x : {4.2f, 6.0f, 8.0f}) u->AddWaypoint(GE3DPoint(kOrigin + x, kOrigin, 0.0f), true);
    ZVComplexUnit* blocker = Make(mFighter, 1, 0, 2);
    u->SetApproachUnit(blocker);
    // Around the blocker to the tile of the last waypoint within reach.
    gBoundedPath = {GE3DPoint(kOrigin, kOrigin, 0), GE3DPoint(kOrigin + 1, kOrigin + 1, 0),
                    GE3DPoint(kOrigin + 2, kOrigin + 1, 0), GE3DPoint(kOrigin + 8, kOrigin, 0)};
    mFighter->RepathAroundObstacle(*u);
    EXPECT_EQ(u->mLocalPathStatus, 1);
    EXPECT_EQ(Route(*u), (std::vector<std::pair<float, float>>{{1, 1}, {2, 1}, {8, 0}}));
    EXPECT_EQ(u->mApproachUnit.Get(), nullptr);
    bool blockerTile = false;
    for (const auto& p : u->mPassTiles) blockerTile |= p == std::make_pair(blocker->GetTileX(), blocker->GetTileY());
    EXPECT_TRUE(blockerTile) << "the unit it went around is a tile the search may pass";

    ZVComplexUnit* there = Make(mFighter, 5, 5, 0);
    there->AddWaypoint(GE3DPoint(kOrigin + 5.2f, kOrigin + 5.1f, 0.0f), true);
    const int searches = gBoundedSearches;
    mFighter->RepathAroundObstacle(*there);
    EXPECT_EQ(there->mLocalPathStatus, 8);
    EXPECT_EQ(there->mArrivedAtTarget, 1);
    EXPECT_EQ(gBoundedSearches, searches);
}

} // namespace
