// The groups' route requests as the path manager serves them: the route
// arrives in the group's request once the manager's search ends, a cancel
// takes the queued search away, and without the services no request is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/pathing/ZVGroupPathRequests.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/PathField.h"

namespace {

using pathtest::Field;
using pathtest::P;

// Connects the global group services to a manager owned by the fixture. The manager is handed
// pointers to mField and mAnalysis, which are declared before it and so outlive it.
class GroupRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Water over x 14 to 33 and y 6 to 45 of a 48 x 48 field blocks the straight way along y
        // 40, so a route has to go round by the rows above or below.
        for (long x = 14; x < 34; ++x)
            for (long y = 6; y < 46; ++y) mField.Water(x, y);
        mAnalysis.AnalyzeTerrainOnly(mField);
        mAnalysis.Analyze(mField);
        mManager.SetTerrainView(&mField);
        mManager.SetAnalysis(&mAnalysis);
        mLand.mFlags[kzvPathOpenLand] = mLand.mFlags[kzvPathShallow] = mLand.mFlags[kzvPathShallowShore] =
            mLand.mFlags[kzvPathShallowNearShore] = 1;
        ZVInstallGroupPathRequests(mManager);
    }
    void TearDown() override
    {
        // The services go first, so that the global callbacks no longer lead to a manager about to
        // be reset and destroyed.
        ZVRemoveGroupPathRequests();
        mManager.Reset();
    }
    // The caller owns the request returned and must dereference it, also after cancelling it.
    ZVGroupAutoPathRequest* Ask(long cap)
    {
        return ZVGetGroupPathServices().mCreateAutoPathRequest(3, 5, 40, 42, 40, mLand, 1, int32_t(cap), nullptr,
                                                               false);
    }
    // The manager's own route for the same trip, searched to its end.
    std::vector<std::pair<int32_t, int32_t>> ManagerRoute()
    {
        uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
        for (int k = 0; k < ZVAutoPathRequest::kKindCount; ++k) kinds[k] = mLand.mFlags[size_t(k)];
        ZVAutoPathRequest* r = mManager.CreateAutoPathRequest(3, P(5, 40), P(42, 40), kinds);
        // The limit of 200 ticks turns a search that never ends into a failed check instead of a
        // hang.
        for (int tick = 0; tick < 200 && !r->mDone; ++tick) mManager.Update();
        std::vector<std::pair<int32_t, int32_t>> route;
        for (const U2DPoint<long>& p : r->mRoute) route.emplace_back(int32_t(p.x), int32_t(p.y));
        // The route is copied out before this, since the release may free the request.
        r->Dereference();
        return route;
    }

    Field mField{48};
    ZVAIContinentManager mAnalysis;
    ZVPathManager mManager;
    ZVPathTerrainRules mLand;
};

TEST_F(GroupRoutes, TheRouteArrivesOnceTheSearchEnds)
{
    // Run first, this takes the manager's id 0, which is why the group's request below has id 1.
    const auto expected = ManagerRoute();
    ASSERT_GE(expected.size(), 3u);
    ZVGroupAutoPathRequest* r = Ask(-1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mId, 1u) << "the manager's id";
    int ticks = 0;
    for (; ticks < 200 && !r->mDone; ++ticks) {
        // Refresh follows each Update, so a search that ends in a tick shows in the group's
        // request in that same tick.
        mManager.Update();
        r->Refresh();
    }
    ASSERT_TRUE(r->mDone);
    EXPECT_EQ(r->mRoute, expected) << "sub-sector centres, start first";
    EXPECT_EQ(mManager.GetQueuedGraphSearchCount(), 0u);
    // Cancelling a finished request touches nothing.
    ZVGetGroupPathServices().mCancelRequest(r);
    r->Dereference();
}

TEST_F(GroupRoutes, ACancelledRequestIsNeverDelivered)
{
    ZVGroupAutoPathRequest* r = Ask(100000);
    ASSERT_NE(r, nullptr);
    // The search may already end when the request is made, and then there is nothing queued to
    // cancel.
    if (!r->mDone) {
        ASSERT_EQ(mManager.GetQueuedGraphSearchCount(), 1u);
        ZVGetGroupPathServices().mCancelRequest(r);
        EXPECT_EQ(mManager.GetQueuedGraphSearchCount(), 0u);
        for (int tick = 0; tick < 20; ++tick) mManager.Update();
        r->Refresh();
        EXPECT_FALSE(r->mDone);
    }
    // The group's request outlives the manager's queue safely.
    mManager.Reset();
    // The group's request must still answer after the manager has dropped its side.
    r->Refresh();
    r->Dereference();
}

TEST_F(GroupRoutes, WithoutTheServicesNoRequestIsMade)
{
    // Both entries become null, so a caller has to test them before calling.
    ZVRemoveGroupPathRequests();
    EXPECT_EQ(ZVGetGroupPathServices().mCreateAutoPathRequest, nullptr);
    EXPECT_EQ(ZVGetGroupPathServices().mCancelRequest, nullptr);
    ZVInstallGroupPathRequests(mManager);
    // TearDown removes the services once more after this, so removal must also work when none are
    // installed.
    ZVResetGroupPathServices();
    EXPECT_EQ(ZVGetGroupPathServices().mCreateAutoPathRequest, nullptr) << "the defaults make none";
}

} // namespace
