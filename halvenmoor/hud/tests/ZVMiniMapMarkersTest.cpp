// The minimap's order markers from real units: which goals of which queues
// a unit offers, depth by depth; a selection's points; the list the world
// minimap keeps.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "halvenmoor/hud/ZVHUDMiniMapMarkers.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"

namespace {

class MiniMapMarkersTest : public GroupFixture {
protected:
    void TearDown() override
    {
        if (mSelection != nullptr) mSelection->Dereference();
        GroupFixture::TearDown();
    }
    // A unit with as many goal queues as its class's rally-point mode.
    ZVComplexUnit* MakeWithQueues(ZVUnitClass* c, float x, float y)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u =
            ZVComplexUnit::Create(c, at, mPlayers[1].get(), static_cast<uint32_t>(c->GetRallyPointMode()));
        u->SetID((1u << 24) | (1000 + static_cast<uint32_t>(mUnits.size())));
        u->mHitPoints = 100;
        mUnits.push_back(u);
        return u;
    }
    static void Queue(ZVComplexUnit* unit, uint32_t queue, float x, float y, uint8_t type = kzvGoalLocation,
                      bool autoWaypoint = false)
    {
        auto* goal = new TestGoal(type);
        goal->mPoint = GE3DPoint(x, y, 0.0f);
        goal->mAutoWaypoint = autoWaypoint;
        unit->GetGoalQueue(queue)->PushBack(goal);
    }
    static std::vector<std::array<float, 3>> Described(const std::vector<ZVMarkerGoal>& goals)
    {
        std::vector<std::array<float, 3>> out;
        for (const ZVMarkerGoal& g : goals) out.push_back({float(g.mDepth), g.mPoint.GetX(), float(g.mType)});
        return out;
    }
    ZVSelectedGroup* mSelection = nullptr;
};

TEST_F(MiniMapMarkersTest, AUnitOffersItsQueuedOrdersFromTheBackOnlyWithTwoOrMore)
{
    ZVComplexUnit* soldier = MakeWithQueues(MakeClass(40, 0), 1.0f, 1.0f);
    ASSERT_EQ(soldier->GetGoalQueueCount(), 1u);
    Queue(soldier, 0, 10.0f, 0.0f);
    EXPECT_TRUE(ZVMarkerGoalsOf(*soldier).empty()) << "one order: nothing queued to show";

    Queue(soldier, 0, 20.0f, 0.0f, kzvGoalLocation, true); // an automatic waypoint
    Queue(soldier, 0, 30.0f, 0.0f, kzvGoalExplore);
    Queue(soldier, 0, 40.0f, 0.0f);
    // Depth 1 is the last order, depth 2 the explore goal (the picking
    // leaves it out); depth 3, the waypoint, adds nothing and ends the list.
    EXPECT_EQ(Described(ZVMarkerGoalsOf(*soldier)), (std::vector<std::array<float, 3>>{{1, 40, 1}, {2, 30, 10}}));
    ZVComplexUnit* archer = MakeWithQueues(MakeClass(42, 0), 1.0f, 2.0f);
    for (float x : {10.0f, 20.0f, 30.0f}) Queue(archer, 0, x, 0.0f);
    EXPECT_EQ(Described(ZVMarkerGoalsOf(*archer)),
              (std::vector<std::array<float, 3>>{{1, 30, 1}, {2, 20, 1}, {3, 10, 1}}));
}

TEST_F(MiniMapMarkersTest, ABuildingOffersItsRallyQueuesButNotItsOwnWork)
{
    ZVUnitClass* barracks = MakeClass(41, 19);
    barracks->mCategory = 1;
    ZVComplexUnit* building = MakeWithQueues(barracks, 5.0f, 5.0f);
    ASSERT_EQ(building->GetGoalQueueCount(), 5u);
    Queue(building, 0, 99.0f, 0.0f); // its own queue is never looked at
    Queue(building, 1, 11.0f, 0.0f);
    Queue(building, 3, 31.0f, 0.0f);
    Queue(building, 3, 32.0f, 0.0f);
    EXPECT_EQ(Described(ZVMarkerGoalsOf(*building)),
              (std::vector<std::array<float, 3>>{{1, 11, 1}, {1, 32, 1}, {2, 31, 1}}));
}

TEST_F(MiniMapMarkersTest, TheSelectionsPointsGoToTheMiniMapsList)
{
    ZVUnitClass* soldiers = MakeClass(40, 0);
    mSelection = new ZVSelectedGroup(mPlayers[1].get());
    EXPECT_TRUE(ZVMiniMapMarkerPoints(mSelection).empty());
    EXPECT_TRUE(ZVMiniMapMarkerPoints(nullptr).empty());
    ZVComplexUnit* a = MakeWithQueues(soldiers, 1.0f, 1.0f);
    ZVComplexUnit* b = MakeWithQueues(soldiers, 2.0f, 1.0f);
    Queue(a, 0, 10.2f, 4.6f);
    Queue(a, 0, 30.0f, 4.0f);
    Queue(b, 0, 12.0f, 6.0f); // within six tiles of a's first order: one marker
    Queue(b, 0, 50.0f, 4.0f);
    mSelection->AddUnitOrdered(a, false);
    mSelection->AddUnitOrdered(b, false);
    const std::vector<GE2DPoint> points = ZVMiniMapMarkerPoints(mSelection);
    std::vector<float> xs;
    for (const GE2DPoint& p : points) xs.push_back(p.GetX());
    EXPECT_EQ(xs, (std::vector<float>{30.0f, 50.0f, 10.2f}));

    std::vector<std::array<int32_t, 2>> list = {{7, 7}};
    ZVStoreMiniMapMarkers(points, list);
    EXPECT_EQ(list, (std::vector<std::array<int32_t, 2>>{{30, 4}, {50, 4}, {10, 5}})) << "the nearest tiles, replaced";
    ZVStoreMiniMapMarkers({}, list);
    EXPECT_TRUE(list.empty());
}

} // namespace
