#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVFormation.h"

namespace {

float gCapFactor = 1.5f;
float Constants(size_t index) { return index == 49 ? gCapFactor : 0.0f; }

class ActiveGroups : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        ZVUGLocation::Register();
        gCapFactor = 1.5f;
        ZVSetGroupWorldConstantReader(&Constants);
        mSelection = new ZVSelectedGroup(mPlayers[1].get());
    }
    void TearDown() override
    {
        for (ZVActiveGroup* g : mGroups) {
            g->RemoveAllUnits();
            g->Dereference();
        }
        ZVDisbandQueuedGroups();
        mSelection->Dereference();
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        ZVSetGroupWorldConstantReader(nullptr);
        TestGoal::RegisterTypes();
        GroupFixture::TearDown();
    }
    ZVActiveGroup* NewGroup()
    {
        mGroups.push_back(new ZVActiveGroup(mPlayers[1].get()));
        return mGroups.back();
    }
    ZVUnitClass* MakeMover(int32_t id, float velocity, float acceleration = 1.0f)
    {
        ZVUnitClass* c = MakeClass(id, 5);
        c->mMaxVelocity = velocity;
        c->mAcceleration = acceleration;
        c->mMovementDomain = kzvDomainLand;
        return c;
    }

    ZVSelectedGroup* mSelection = nullptr;
    std::vector<ZVActiveGroup*> mGroups;
};

} // namespace

TEST_F(ActiveGroups, CommonSpeedsAverageCappedOverTheSlowest)
{
    struct Case {
        std::vector<float> velocities;
        float factor, expected;
    } cases[] = {
        {{5}, 1.5f, 5}, {{2, 4, 12}, 1.5f, 3}, {{2, 4, 12}, 10.0f, 6}, {{}, 1.5f, 0},
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        gCapFactor = c.factor;
        ZVActiveGroup* g = NewGroup();
        for (float v : c.velocities) g->AddUnit(Make(MakeMover(id++, v), 1, 1));
        EXPECT_FLOAT_EQ(g->GetCommonMaxVelocity(), c.expected) << c.velocities.size() << " " << c.factor;
    }
    // An acceleration of 0 among others keeps the average.
    ZVActiveGroup* g = NewGroup();
    ZVComplexUnit* still = Make(MakeMover(200, 1, 0), 1, 1);
    g->AddUnit(still);
    EXPECT_EQ(g->GetCommonInverseAcceleration(), 0.0f);
    g->AddUnit(Make(MakeMover(201, 1, 4), 1, 1));
    gCapFactor = 10;
    g->UpdateCommonSpeeds();
    EXPECT_FLOAT_EQ(g->GetCommonAcceleration(), 0.0f); // capped by 10 x 0
    g->SetMatchSpeeds(true);
    EXPECT_EQ(g->GetMaxVelocityOf(*still), g->GetCommonMaxVelocity());
    // The unit points at its group while it is a member.
    EXPECT_EQ(still->GetActiveGroup(), g);
    g->RemoveUnit(still);
    EXPECT_EQ(still->GetActiveGroup(), nullptr);

    ZVActiveGroup* empty = NewGroup();
    empty->SetMatchSpeeds(true);
    EXPECT_EQ(empty->GetMaxVelocityOf(*still), 0.0f);
    EXPECT_EQ(empty->GetInverseAngularAccelerationOf(*still), 0.0f);
}

// The movement model's top speed is the group's only while the group matches
// speeds; a unit outside a group, or in a group that does not match, keeps
// its own.
TEST_F(ActiveGroups, TheModelsTopSpeedIsTheGroupsOnlyWhileItMatchesSpeeds)
{
    const auto saved = ZVComplexUnit::sCommonSpeeds;
    ZVInstallActiveGroupHooks();
    ZVActiveGroup* g = NewGroup();
    ZVComplexUnit* slow = Make(MakeMover(300, 2), 1, 1);
    ZVComplexUnit* fast = Make(MakeMover(301, 12), 1, 1);
    ZVComplexUnit* alone = Make(MakeMover(302, 7), 1, 1);
    g->AddUnit(slow);
    g->AddUnit(fast);
    ASSERT_FLOAT_EQ(g->GetCommonMaxVelocity(), 3.0f); // the average 7, capped at 1.5 x 2
    const ZVPhysicsModel model;
    struct Case {
        bool matching;
        ZVComplexUnit* unit;
        float expected;
    } cases[] = {
        {false, slow, 2}, {false, fast, 12}, {false, alone, 7},
        {true, slow, 3}, {true, fast, 3}, {true, alone, 7},
    };
    for (const Case& c : cases) {
        g->SetMatchSpeeds(c.matching);
        EXPECT_FLOAT_EQ(model.GetMaximumSpeed(*c.unit), c.expected) << c.matching << " " << c.unit->GetID();
    }
    ZVComplexUnit::sCommonSpeeds = saved;
}

TEST_F(ActiveGroups, CategoriesTable)
{
    ZVUnitClass* soldier = MakeMover(10, 1);
    ZVUnitClass* priest = MakeMover(11, 1);
    priest->mIsPriestKind = 1;
    ZVUnitClass* ship = MakeClass(12, 4);
    ZVUnitClass* sub = MakeClass(13, 10);
    ship->mMovementDomain = sub->mMovementDomain = kzvDomainWater;
    ZVUnitClass* special = MakeMover(779, 1);
    ZVComplexUnit* s = Make(soldier, 1, 1);
    ZVComplexUnit* p = Make(priest, 1, 1);
    ZVComplexUnit* w = Make(ship, 1, 1);
    ZVComplexUnit* u = Make(sub, 1, 1);
    ZVComplexUnit* x = Make(special, 1, 1);
    struct Case {
        ZVComplexUnit* unit;
        uint32_t category;
        uint8_t goal;
        bool fits;
    } cases[] = {
        {s, 0, 1, true},  {s, 2, 1, true},  {s, 3, 1, false}, {p, 2, 3, false}, {p, 2, 1, true},
        {p, 13, 1, true}, {w, 3, 1, true},  {u, 3, 1, false}, {u, 4, 1, true},  {x, 2, 2, false},
        {x, 5, 2, true},  {x, 5, 1, false}, {x, 13, 2, false}, {s, 15, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVActiveGroup::AcceptsUnit(*c.unit, c.category, c.goal), c.fits)
            << c.unit->GetClass()->mId << " category " << c.category << " goal " << int(c.goal);
    for (uint32_t category : {5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 14u})
        EXPECT_FALSE(ZVActiveGroup::AcceptsUnit(*x, category, 1)) << category;

    // A unit of object type 1365 never joins.
    ZVComplexUnit* never = Make(MakeMover(1365, 1), 1, 1);
    for (ZVComplexUnit* unit : {s, never, p}) mSelection->AddUnitOrdered(unit, false);
    ZVActiveGroup* g = NewGroup();
    g->AssignUnits(*mSelection, 2, 2, 1);
    EXPECT_EQ(Ids(*g), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(g->GetCategory(), 2u);
    g->TakeUnit(never, false);
    EXPECT_FALSE(g->ContainsUnit(never));
    // Assigning to a second group takes the units out of the first.
    ZVActiveGroup* second = NewGroup();
    second->AssignUnits(*mSelection, 2, 0, 1);
    EXPECT_EQ(g->GetUnitCount(), 0u);
    EXPECT_EQ(s->GetActiveGroup(), second);
}

TEST_F(ActiveGroups, UpkeepWaitsForPendingPathsBeforeDisbanding)
{
    static std::vector<ZVGroupAutoPathRequest*> made;
    made.clear();
    struct Request : ZVGroupAutoPathRequest {};
    ZVGetGroupPathServices().mCreateAutoPathRequest = [](uint32_t, int32_t, int32_t, int32_t, int32_t,
                                                         const ZVPathTerrainRules&, int32_t, int32_t, void*,
                                                         bool) -> ZVGroupAutoPathRequest* {
        auto* r = new Request;
        r->mId = uint32_t(made.size() + 1);
        r->mRoute = {{1, 1}, {3, 3}};
        made.push_back(r);
        return r;
    };
    ZVGetGroupPathServices().mCancelRequest = [](ZVGroupAutoPathRequest*) {};
    ZVComplexUnit* u1 = Make(MakeMover(10, 1), 1, 1);
    ZVComplexUnit* u2 = Make(MakeMover(11, 1), 1, 1);
    ZVActiveGroup* g = NewGroup();
    g->AddUnit(u1);
    g->SetGoal(new ZVUGLocation(GE3DPoint(20, 20, 0), true, true, false, 0, false, 1, false, false, false), false);
    // One request for the member and a unit outside the group.
    ASSERT_TRUE(g->RequestPathsForUnits({u1, u2}));
    ASSERT_EQ(g->GetPendingPathRequests().size(), 1u);
    u1->mHitPoints = 0;
    g->RemoveInvalidUnits();
    EXPECT_EQ(g->GetUnitCount(), 0u);
    EXPECT_EQ(g->GetPendingPathRequests().size(), 1u);
    EXPECT_TRUE(ZVGetDisbandList().empty());
    made[0]->mDone = true;
    g->RemoveInvalidUnits(); // applies the request
    EXPECT_TRUE(ZVGetDisbandList().empty());
    g->RemoveInvalidUnits();
    ASSERT_EQ(ZVGetDisbandList().size(), 1u);
    EXPECT_EQ(ZVGetDisbandList()[0], g);
    EXPECT_EQ(g->GetGoal(), nullptr);
    // A request that lists nothing once its last unit leaves is cancelled.
    ZVActiveGroup* h = NewGroup();
    u2->mHitPoints = 100;
    h->AddUnit(u2);
    h->SetGoal(new ZVUGLocation(GE3DPoint(20, 20, 0), true, true, false, 0, false, 1, false, false, false), false);
    ASSERT_TRUE(h->RequestPathsForAllMembers());
    h->RemoveUnit(u2);
    EXPECT_TRUE(h->GetPendingPathRequests().empty());
}

TEST_F(ActiveGroups, DestinationsBoundsAndSavedForm)
{
    ZVUnitClass* c = MakeMover(10, 1);
    c->mInnerRadius = 2.0f;
    ZVComplexUnit* a = Make(c, 1, 1);
    ZVComplexUnit* b = Make(c, 9, 4);
    ZVActiveGroup* g = NewGroup();
    g->AddUnit(a);
    g->AddUnit(b);
    g->SetMemberDestination(*a, GE3DPoint(10, 10, 0));
    g->SetMemberDestination(*b, GE3DPoint(20, 20, 0));
    EXPECT_FALSE(g->IsDestinationClaimed(GE3DPoint(10, 10, 0), a)); // its own
    EXPECT_TRUE(g->IsDestinationClaimed(GE3DPoint(10, 10, 0), b));
    EXPECT_TRUE(g->IsDestinationClaimed(GE3DPoint(20.9f, 20, 0), a)); // within half the radius
    EXPECT_FALSE(g->IsDestinationClaimed(GE3DPoint(21.1f, 20, 0), a));
    EXPECT_TRUE(g->IsNearMemberDestination(GE3DPoint(11, 12, 0))); // same coarse cell
    EXPECT_FALSE(g->IsNearMemberDestination(GE3DPoint(40, 40, 0)));
    g->RemoveUnit(a);
    EXPECT_EQ(g->GetMemberDestinations().count(a->GetID()), 0u);
    g->AddUnit(a);

    int32_t l = 0, t = 0, r = 0, bt = 0;
    ASSERT_TRUE(g->GetTileBounds(l, t, r, bt, 0));
    EXPECT_EQ(std::vector<int32_t>({l, t, r, bt}), std::vector<int32_t>({1, 1, 9, 4}));

    g->SetFinalPathDone(true);
    FSMemoryFile file;
    ASSERT_EQ(g->Save(file), 0);
    ZVActiveGroup* back = NewGroup();
    file.SetPosition(0, 0, false);
    ASSERT_EQ(back->Load(file), 0);
    EXPECT_TRUE(back->IsFinalPathDone());
    EXPECT_EQ(back->GetAction(), 5000u);
    EXPECT_EQ(back->GetGoal(), nullptr);
}

TEST_F(ActiveGroups, MoveOrderHandsOutFormationPlaces)
{
    ZVUnitClass* c = MakeMover(10, 2);
    for (int i = 0; i < 10; ++i) mSelection->AddUnitOrdered(Make(c, 2.0f + float(i % 5), 2.0f + float(i / 5)), false);
    ZVActiveGroup* g = NewGroup();
    g->AssignUnits(*mSelection, 0, 2, kzvGoalLocation);
    ASSERT_EQ(g->GetUnitCount(), 10u);
    const float yaw = 1.5707964f;
    g->SetGoal(new ZVUGLocation(GE3DPoint(40, 40, 0), true, true, true, yaw, false, 0, false, false, false), false);
    g->SetAction(kzvActionMove);
    g->IssueGoal();
    EXPECT_FALSE(g->IsFinalPathDone()); // everybody is far from the goal
    std::vector<uint32_t> quarters(10);
    std::vector<std::pair<float, float>> places;
    for (size_t i = 0; i < g->GetUnitCount(); ++i) {
        ZVComplexUnit* u = g->GetUnit(i);
        auto* goal = dynamic_cast<ZVUGLocation*>(u->GetCurrentGoal());
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(u->GetStateCode(), int32_t(kzvStatePrepareToMove));
        EXPECT_LT(std::hypot(goal->mPoint.GetX() - 40, goal->mPoint.GetY() - 40), 6.0f);
        EXPECT_TRUE(u->mFlags.Test(17));
        EXPECT_EQ(u->mFormationFacing, yaw);
        EXPECT_EQ(goal->mGroupPathState, 1u);
        quarters[u->mFormationPlaceIndex] = u->mFormationQuarter;
        places.emplace_back(goal->mPoint.GetX(), goal->mPoint.GetY());
    }
    EXPECT_EQ(quarters, (std::vector<uint32_t>{0, 0, 0, 1, 1, 2, 2, 2, 3, 3}));
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::unique(places.begin(), places.end()), places.end());

    // One member: its place at once and no final repath.
    ZVComplexUnit* lone = Make(c, 39, 40);
    ZVActiveGroup* one = NewGroup();
    one->TakeUnit(lone, true);
    one->SetGoal(new ZVUGLocation(GE3DPoint(40, 40, 0), true, true, false, 0, false, 0, false, false, false), false);
    one->SetAction(kzvActionMove);
    one->IssueGoal();
    EXPECT_TRUE(one->IsFinalPathDone());
    one->SetAction(kzvActionFinalRepath);
    one->IssueGoal();
    EXPECT_TRUE(one->IsFinalPathDone());
}

// A member whose place lies where it cannot stand (here walkers sent into a
// lake) is given the nearest tile it may stand on that no other place takes;
// a place on its member's own ground stays where the formation put it.
TEST_F(ActiveGroups, PlacesWhereMembersCannotStandMoveToTheNearestGroundTheyMay)
{
    ZVWalkScene scene(ZVWalkSceneOptions{24, 0, true});
    const int32_t water = scene.GetWaterColumn(), row = scene.GetOrigin() + 3;
    const int32_t west = scene.GetOrigin() + 2;
    auto standsOnWater = [&](int32_t x, int32_t y) {
        return scene.GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->GetTerrainKind() == krtsKindDeepWater;
    };
    ASSERT_TRUE(standsOnWater(water, row));
    ASSERT_FALSE(standsOnWater(west + 1, row));
    struct Case {
        float mX;       // the order's point (no formation: every place is the point)
        size_t mCount;  // members
        bool mMoved;    // the places leave the point
    };
    const Case cases[] = {
        {float(water), 3, true},      // in the lake: three tiles of the shore, one each
        {float(water + 1), 1, true},  // the lake's far column: its own shore, across
        {float(west + 4), 2, false},  // dry ground: both keep the point itself
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mX);
        ZVActiveGroup* g = new ZVActiveGroup(scene.GetPlayer(0));
        g->SetFormation(nullptr);
        for (size_t i = 0; i < k.mCount; ++i)
            g->TakeUnit(scene.AddUnit(0, 0, float(west), float(row + 2 * int32_t(i)), 0), true);
        const GE3DPoint point(k.mX, float(row), 0);
        g->SetGoal(new ZVUGLocation(point, true, true, false, 0, false, 0, false, false, false), false);
        g->SetAction(kzvActionMove);
        g->IssueGoal();
        std::vector<std::pair<int32_t, int32_t>> tiles;
        for (size_t i = 0; i < g->GetUnitCount(); ++i) {
            const auto* goal = dynamic_cast<const ZVUGLocation*>(g->GetUnit(i)->GetCurrentGoal());
            ASSERT_NE(goal, nullptr);
            const GE3DPoint& q = goal->mPoint;
            if (!k.mMoved) {
                EXPECT_EQ(q.GetX(), point.GetX());
                EXPECT_EQ(q.GetY(), point.GetY());
                continue;
            }
            const int32_t x = int32_t(std::floor(q.GetX() + 0.5f)), y = int32_t(std::floor(q.GetY() + 0.5f));
            EXPECT_FALSE(standsOnWater(x, y)) << x << "," << y;
            EXPECT_EQ(q.GetX(), float(x)); // a tile's centre
            EXPECT_LE(std::max(std::abs(x - int32_t(k.mX)), std::abs(y - row)), 2);
            tiles.emplace_back(x, y);
        }
        std::sort(tiles.begin(), tiles.end());
        EXPECT_EQ(std::unique(tiles.begin(), tiles.end()), tiles.end());
        g->RemoveAllUnits();
        g->Dereference();
    }
}

// A free point for a member is never where another member of its group is
// bound: the spot search steps past it and the point test refuses it. The
// member's own destination and a unit without a group do not count.
TEST_F(ActiveGroups, APointAnotherMemberIsBoundForIsNotFreeForTheGroup)
{
    ZVWalkScene scene(ZVWalkSceneOptions{24, 0, false});
    const int32_t x = scene.GetOrigin() + 6, y = scene.GetOrigin() + 6;
    ZVComplexUnit* a = scene.AddUnit(0, 0, float(x - 3), float(y), 0);
    ZVComplexUnit* b = scene.AddUnit(0, 0, float(x - 3), float(y + 2), 0);
    ZVComplexUnit* loner = scene.AddUnit(0, 0, float(x - 3), float(y + 4), 0);
    ZVActiveGroup* g = new ZVActiveGroup(scene.GetPlayer(0));
    g->TakeUnit(a, true);
    g->TakeUnit(b, true);
    const ZVUnitClass& c = *scene.GetClass(0);
    // The first point a spot search in the tile tries (small steps, so that
    // more points follow).
    GE3DPoint first;
    ASSERT_TRUE(ZVUUFindFreeSpotInTile(loner, c, x, y, 1, x, y, true, first, nullptr, 0.25f));
    g->SetMemberDestination(*a, first);
    struct Case {
        const ZVComplexUnit* mUnit;
        bool mClaimed;
    };
    const Case cases[] = {{b, true}, {a, false}, {loner, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mUnit->GetID());
        GE3DPoint found;
        ASSERT_TRUE(ZVUUFindFreeSpotInTile(k.mUnit, c, x, y, 1, x, y, true, found, nullptr, 0.25f));
        EXPECT_EQ(found.GetX() != first.GetX() || found.GetY() != first.GetY(), k.mClaimed);
        EXPECT_EQ(ZVUUIsPointPlaceable(first, k.mUnit, c, nullptr), !k.mClaimed);
    }
    g->RemoveAllUnits();
    g->Dereference();
}

TEST_F(ActiveGroups, QueuedOrdersLeaveBusyMembersGoalsInFront)
{
    ZVUnitClass* c = MakeMover(10, 2);
    std::vector<ZVComplexUnit*> units;
    ZVActiveGroup* g = NewGroup();
    for (int i = 0; i < 3; ++i) {
        units.push_back(Make(c, 2.0f + float(i), 2.0f));
        units.back()->AssignGoal(new TestGoal(kzvGoalLocation, uint32_t(i)), false, 0);
        g->AddUnit(units.back());
    }
    g->SetGoal(new ZVUGLocation(GE3DPoint(40, 40, 0), true, true, false, 0, false, 0, false, false, false), true);
    g->SetAction(kzvActionMove);
    g->IssueGoal();
    for (ZVComplexUnit* u : units) {
        EXPECT_NE(dynamic_cast<TestGoal*>(u->GetCurrentGoal()), nullptr);
        ASSERT_EQ(u->GetGoalQueue(0)->GetSize(), 2u);
        auto* queued = dynamic_cast<ZVUGLocation*>(u->GetGoalQueue(0)->GetAt(1));
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(queued->mGroupPathState, 0u);
    }
}

namespace {

std::map<int32_t, ZVUnitClassUpgrade*> gPrepStats;
ZVUnitClassUpgrade* PrepStats(RTSPlayer*, int32_t id)
{
    auto it = gPrepStats.find(id);
    return it != gPrepStats.end() ? it->second : nullptr;
}

} // namespace

TEST_F(ActiveGroups, AttackOrdersSplitOffNonAttackersAndCountCombatOnce)
{
    ZVResetCombatCounts();
    ZVGetUnitServices().mGetUpgrade = &PrepStats;
    ZVUnitClass* soldier = MakeMover(10, 2);
    ZVUnitClass* villager = MakeClass(11, 6);
    villager->mMovementDomain = kzvDomainLand;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
    for (ZVUnitClass* c : {soldier, villager}) {
        stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        stats.back()->mMaxVelocity = 2;
        stats.back()->mAttack = c == soldier ? 5 : 0;
        gPrepStats[c->mId] = stats.back().get();
    }
    ZVComplexUnit* enemy = Make(soldier, 30, 30, 2);
    std::vector<ZVComplexUnit*> soldiers{Make(soldier, 1, 1), Make(soldier, 2, 1)};
    std::vector<ZVComplexUnit*> villagers{Make(villager, 3, 1), Make(villager, 4, 1)};
    for (ZVComplexUnit* u : {soldiers[0], villagers[0], soldiers[1], villagers[1]}) mSelection->AddUnitOrdered(u, false);

    ZVActiveGroup* g = NewGroup();
    g->AssignUnits(*mSelection, 0, 2, kzvGoalAttackUnit);
    g->SplitOffNonAttackers(enemy, 30, 30);
    // Villagers are no combatants: they leave, and nobody is sent along.
    EXPECT_EQ(g->GetUnitCount(), 2u);
    EXPECT_TRUE(ZVGetNewGroupList().empty());
    for (ZVComplexUnit* v : villagers) EXPECT_EQ(v->GetActiveGroup(), nullptr);

    // Each soldier gets its own attack goal; the player counts each once.
    g->SetGoal(new ZVUGAttackUnit(nullptr, enemy, true), false);
    g->SetAction(kzvActionAttackUnit);
    g->IssueGoal();
    for (ZVComplexUnit* s : soldiers) EXPECT_NE(dynamic_cast<ZVUGAttackUnit*>(s->GetCurrentGoal()), nullptr);
    EXPECT_EQ(ZVGetCombatCounts(mPlayers[1].get()).mAttackGoals, 2u);
    EXPECT_EQ(ZVGetCombatCounts(mPlayers[1].get()).mCombatState, 2u);
    // One dies, the other is converted: as the goals go the state is 1 again.
    soldiers[0]->StopAllGoals();
    soldiers[1]->SetOwner(mPlayers[2].get());
    soldiers[1]->StopAllGoals();
    EXPECT_EQ(ZVGetCombatCounts(mPlayers[1].get()).mAttackGoals, 0u);
    EXPECT_EQ(ZVGetCombatCounts(mPlayers[1].get()).mCombatState, 1u);
    EXPECT_EQ(ZVGetCombatCounts(mPlayers[2].get()).mAttackGoals, 0u);
    EXPECT_EQ(enemy->mAttackerCount, 0u);

    // Members without hit points get no order and leave the group; a group
    // of only such members issues nothing and keeps its goal.
    {
        ZVActiveGroup* h = NewGroup();
        h->AssignUnits(*mSelection, 0, 2, kzvGoalAttackUnit);
        h->SplitOffNonAttackers(enemy, 30, 30);
        ASSERT_EQ(h->GetUnitCount(), 2u);
        const int32_t hp0 = soldiers[0]->mHitPoints, hp1 = soldiers[1]->mHitPoints;
        soldiers[0]->mHitPoints = 0;
        h->SetGoal(new ZVUGAttackUnit(nullptr, enemy, true), false);
        h->SetAction(kzvActionAttackUnit);
        h->IssueGoal();
        EXPECT_EQ(h->GetUnitCount(), 1u);
        EXPECT_EQ(soldiers[0]->GetCurrentGoal(), nullptr);
        EXPECT_NE(dynamic_cast<ZVUGAttackUnit*>(soldiers[1]->GetCurrentGoal()), nullptr);
        soldiers[1]->StopAllGoals();
        soldiers[1]->mHitPoints = 0;
        h->IssueGoal();
        EXPECT_EQ(h->GetUnitCount(), 0u);
        EXPECT_EQ(soldiers[1]->GetCurrentGoal(), nullptr);
        EXPECT_NE(h->GetGoal(), nullptr);
        EXPECT_EQ(ZVGetCombatCounts(mPlayers[1].get()).mAttackGoals, 0u);
        soldiers[0]->mHitPoints = hp0;
        soldiers[1]->mHitPoints = hp1;
    }

    // A drop-off keeps the citizens and sends the soldiers along.
    ZVActiveGroup* d = NewGroup();
    d->AssignUnits(*mSelection, 2, 0, kzvGoalGather);
    d->SplitOffNonCitizens(8, 8);
    EXPECT_EQ(d->GetUnitCount(), 2u);
    for (ZVComplexUnit* v : villagers) EXPECT_EQ(v->GetActiveGroup(), d);
    ASSERT_EQ(ZVGetNewGroupList().size(), 1u);
    mGroups.push_back(ZVGetNewGroupList()[0]);
    ZVGetNewGroupList().clear();
    gPrepStats.clear();
    ZVGetUnitServices() = ZVUnitServices();
    ZVResetCombatCounts();
}

// A holder whose class lets its passengers fight (class flag 42) has the
// ones of unit set 407 join its attack; other passengers, and those of a
// holder without the flag, keep what they were doing.
TEST_F(ActiveGroups, HeldUnitsOfTheirSetJoinTheirHoldersAttack)
{
    ZVUnitClass* tower = MakeMover(20, 1);
    tower->mClassFlags.Resize(kzvClassFlagCount, false);
    tower->mClassFlags.Set(42);
    ZVUnitClass* cart = MakeMover(21, 1);
    ZVUnitClass* archer = MakeMover(22, 2);
    archer->mUnitSetBits.Resize(512, false);
    archer->mUnitSetBits.Set(407);
    ZVUnitClass* villager = MakeMover(23, 2);
    ZVComplexUnit* enemy = Make(archer, 30, 30, 2);
    ZVComplexUnit* fighting = Make(tower, 1, 1);
    ZVComplexUnit* plain = Make(cart, 3, 1);
    ZVComplexUnit* shooter = Make(archer, 1, 1);
    ZVComplexUnit* rider = Make(villager, 1, 1);
    ZVComplexUnit* passenger = Make(archer, 3, 1);
    fighting->AddCargo(shooter);
    fighting->AddCargo(rider);
    plain->AddCargo(passenger);

    ZVActiveGroup* g = NewGroup();
    g->AddUnit(fighting);
    g->AddUnit(plain);
    auto* order = new ZVUGAttackUnit(nullptr, enemy, true);
    g->SetGoal(order, false);
    g->SetAction(kzvActionAttackUnit);
    g->IssueGoal();
    for (ZVComplexUnit* u : {fighting, plain, shooter}) {
        const auto* goal = dynamic_cast<ZVUGAttackUnit*>(u->GetCurrentGoal());
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetTarget(), enemy);
        EXPECT_EQ(goal->GetAttacker(), u);
    }
    EXPECT_EQ(rider->GetCurrentGoal(), nullptr);
    EXPECT_EQ(passenger->GetCurrentGoal(), nullptr);
    // The group's own goal keeps no attacker.
    EXPECT_EQ(order->GetAttacker(), nullptr);
    for (ZVComplexUnit* u : {fighting, plain}) u->RemoveCargo(u == fighting ? shooter : passenger);
    fighting->RemoveCargo(rider);
}

// An attack order to a group of one special kind: the member nearest the
// target carries it out alone, the others walk until the target is just in
// their range, and the group is emptied. Members stand at x = 2, 10 and 20
// on row 1, range 4; the target stands at (30, 1).
TEST_F(ActiveGroups, SpecialGroupsSendTheNearestMemberAndBringTheOthersIntoRange)
{
    struct Case {
        const char* name;
        int32_t classId;   // the object type of the category
        uint32_t category;
        bool onUnit;       // an attack on the unit, else on the ground there
        uint8_t expectedType; // the goal of the nearest member, 0 none
    };
    const Case cases[] = {
        {"attack by one (category 12)", 1055, 12, true, kzvGoalAttackUnit},
        {"a shot at the ground (category 8)", 797, 8, false, kzvGoalAttackGround},
        {"category 12 needs a target unit", 1055, 12, false, 0},
        {"a cast whose calamity is unknown", 779, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVUnitClass* kind = MakeMover(c.classId, 2);
        kind->mRange = 4.0f;
        ZVComplexUnit* enemy = Make(kind, 30, 1, 2);
        std::vector<ZVComplexUnit*> members{Make(kind, 2, 1), Make(kind, 10, 1), Make(kind, 20, 1)};
        ZVGroup* source = new ZVGroup(mPlayers[1].get());
        for (ZVComplexUnit* u : members) source->ZVGroup::AddUnit(u);
        ZVActiveGroup* g = NewGroup();
        g->AssignUnits(*source, 2, c.category, c.onUnit ? kzvGoalAttackUnit : kzvGoalAttackGround);
        source->RemoveAllUnits();
        source->Dereference();
        ASSERT_EQ(g->GetUnitCount(), 3u);
        if (c.onUnit) {
            g->SetGoal(new ZVUGAttackUnit(nullptr, enemy, true), false);
            g->SetAction(kzvActionAttackUnit);
        } else {
            g->SetGoal(new ZVUGAttackGround(GE3DPoint(30, 1, 0), true), false);
            g->SetAction(kzvActionAttackLocation);
        }
        g->IssueGoal();
        EXPECT_EQ(g->GetUnitCount(), 0u);
        const ZVUnitGoal* nearest = members[2]->GetCurrentGoal();
        if (c.expectedType == 0) {
            for (ZVComplexUnit* u : members) EXPECT_EQ(u->GetCurrentGoal(), nullptr);
        } else {
            ASSERT_NE(nearest, nullptr);
            EXPECT_EQ(nearest->GetType(), c.expectedType);
            if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(nearest)) {
                EXPECT_EQ(attack->GetTarget(), enemy);
            }
            // The others walk to where the target's tile is 4 away.
            for (ZVComplexUnit* u : {members[0], members[1]}) {
                const auto* move = dynamic_cast<const ZVUGLocation*>(u->GetCurrentGoal());
                ASSERT_NE(move, nullptr);
                GE3DPoint to(0, 0, 0);
                move->GetTargetPoint(to);
                EXPECT_FLOAT_EQ(to.GetX(), 26.0f);
                EXPECT_FLOAT_EQ(to.GetY(), 1.0f);
                EXPECT_NE(move->mIsForcedMove, 0u);
            }
        }
        for (ZVComplexUnit* u : members) u->StopAllGoals();
    }
}

// The filters of the ground-attack and explore orders, and the deployed
// units the move filter keeps although they cannot move.
TEST_F(ActiveGroups, GroundAttackAndExploreFiltersTable)
{
    ZVUnitClass* thrower = MakeMover(30, 1);
    thrower->mCanAttackGround = 1;
    ZVUnitClass* soldier = MakeMover(31, 1);
    ZVUnitClass* landForm = MakeMover(32, 1);
    ZVUnitClass* seaForm = MakeClass(33, 4);
    seaForm->mMovementDomain = kzvDomainWater;
    ZVUnitClass* packsForLand = MakeMover(34, 1);
    packsForLand->mPackUnpackClass = landForm;
    ZVUnitClass* packsForSea = MakeMover(35, 1);
    packsForSea->mPackUnpackClass = seaForm;
    ZVUnitClass* explorer = MakeMover(36, 1);
    explorer->mPackUnpackClass = landForm;
    explorer->mExploresInEitherForm = 1;
    // The thrower's stats let it stand only; the soldier's let it walk.
    ZVGetUnitServices().mGetUpgrade = &PrepStats;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
    for (ZVUnitClass* c : {thrower, soldier}) {
        stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        stats.back()->mMaxVelocity = c == soldier ? 1.0f : 0.0f;
        gPrepStats[c->mId] = stats.back().get();
    }
    ZVComplexUnit* throws = Make(thrower, 1, 1);
    ZVComplexUnit* deployed = Make(thrower, 2, 1);
    deployed->mDeployed = 1;
    ZVComplexUnit* plain = Make(soldier, 3, 1);
    ZVComplexUnit* land = Make(packsForLand, 4, 1);
    ZVComplexUnit* sea = Make(packsForSea, 5, 1);
    ZVComplexUnit* either = Make(explorer, 6, 1);
    const std::vector<ZVComplexUnit*> all{throws, deployed, plain, land, sea, either};
    struct Case {
        const char* filter;
        void (ZVActiveGroup::*apply)();
        std::vector<ZVComplexUnit*> kept;
    };
    const Case cases[] = {
        {"attack ground", &ZVActiveGroup::RemoveMembersUnableToAttackGround, {throws}},
        {"explore", &ZVActiveGroup::RemoveNonExplorers, {throws, deployed, plain, sea, either}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ZVActiveGroup* g = NewGroup();
        for (ZVComplexUnit* u : all) g->TakeUnit(u, true);
        (g->*c.apply)();
        std::vector<ZVComplexUnit*> kept;
        for (size_t i = 0; i < g->GetUnitCount(); ++i) kept.push_back(g->GetUnit(i));
        EXPECT_EQ(kept, c.kept);
        for (ZVComplexUnit* u : all) EXPECT_EQ(u->GetActiveGroup() == g, g->ContainsUnit(u));
        g->RemoveAllUnits();
    }
    // A deployed unit that cannot move stays fit for the order; another
    // unit that cannot move leaves.
    ZVActiveGroup* g = NewGroup();
    ZVComplexUnit* still = Make(thrower, 7, 1);
    for (ZVComplexUnit* u : {deployed, still, plain}) g->TakeUnit(u, true);
    g->RemoveUnfitMembers(true);
    EXPECT_TRUE(g->ContainsUnit(deployed));
    EXPECT_FALSE(g->ContainsUnit(still));
    EXPECT_TRUE(g->ContainsUnit(plain));
    // The ground-attack filter of the combatants keeps a non-combatant only
    // when it may attack the ground and stands undeployed.
    g->RemoveAllUnits();
    for (ZVComplexUnit* u : {throws, deployed}) g->TakeUnit(u, true);
    g->RemoveNonCombatants(true);
    EXPECT_TRUE(g->ContainsUnit(throws));
    EXPECT_FALSE(g->ContainsUnit(deployed));
    // The links hold no references here.
    for (ZVUnitClass* c : {packsForLand, packsForSea, explorer}) c->mPackUnpackClass = nullptr;
    gPrepStats.clear();
    ZVGetUnitServices() = ZVUnitServices();
}

// The split-offs keep who can carry the order out and send the others that
// can move to the place as a group of their own: a mobile building goes
// along with the members an unload leaves behind, but not with those of a
// build or drop-off order; the dead go nowhere.
TEST_F(ActiveGroups, SplitOffsSendTheOthersAlongButMobileBuildingsOnlyFromAnUnload)
{
    ZVUnitClass* citizen = MakeClass(40, 6);
    citizen->mMovementDomain = kzvDomainLand;
    citizen->mMaxVelocity = 1;
    ZVUnitClass* ship = MakeClass(41, 18);
    ship->mMovementDomain = kzvDomainWater;
    ship->mMaxVelocity = 1;
    ZVUnitClass* soldier = MakeMover(42, 1);
    ZVUnitClass* hall = MakeClass(43, 31);
    hall->mMovementDomain = kzvDomainLand;
    hall->mMaxVelocity = 1;
    ZVGetUnitServices().mGetUpgrade = &PrepStats;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
    for (ZVUnitClass* c : {citizen, ship, soldier, hall}) {
        stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        stats.back()->mMaxVelocity = 1.0f;
        gPrepStats[c->mId] = stats.back().get();
    }
    ZVComplexUnit* worker = Make(citizen, 1, 1);
    ZVComplexUnit* transport = Make(ship, 2, 1);
    ZVComplexUnit* fighter = Make(soldier, 3, 1);
    ZVComplexUnit* mobile = Make(hall, 4, 1);
    ZVComplexUnit* dead = Make(soldier, 5, 1, 1, 0);
    struct Case {
        const char* order;
        std::function<void(ZVActiveGroup&)> split;
        std::vector<ZVComplexUnit*> kept, sent;
    };
    const Case cases[] = {
        {"unload", [](ZVActiveGroup& g) { g.SplitOffNonTransports(20, 20); }, {transport}, {worker, fighter, mobile}},
        {"drop off", [](ZVActiveGroup& g) { g.SplitOffNonCitizens(20, 20); }, {worker}, {transport, fighter}},
        // No tech tree names a builder here: every member walks.
        {"build", [](ZVActiveGroup& g) { g.SplitOffNonBuilders(6101, 20, 20); }, {}, {worker, transport, fighter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        ZVActiveGroup* g = NewGroup();
        for (ZVComplexUnit* u : {worker, transport, fighter, mobile}) g->TakeUnit(u, true);
        g->ZVGroup::AddUnit(dead);
        c.split(*g);
        std::vector<ZVComplexUnit*> kept, sent;
        for (size_t i = 0; i < g->GetUnitCount(); ++i) kept.push_back(g->GetUnit(i));
        EXPECT_EQ(kept, c.kept);
        ASSERT_EQ(ZVGetNewGroupList().size(), 1u);
        ZVActiveGroup* n = ZVGetNewGroupList()[0];
        ZVGetNewGroupList().clear();
        mGroups.push_back(n);
        for (size_t i = 0; i < n->GetUnitCount(); ++i) sent.push_back(n->GetUnit(i));
        EXPECT_EQ(sent, c.sent);
        // They walk to the tile, facing it from the first of them.
        const auto* move = dynamic_cast<const ZVUGLocation*>(n->GetGoal());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->mPoint.GetX(), 20.0f);
        EXPECT_NE(move->mShouldFace, 0u);
        EXPECT_NE(move->mIsForcedMove, 0u);
        EXPECT_EQ(n->GetAction(), uint32_t(kzvActionMove));
        EXPECT_EQ(dead->GetActiveGroup(), nullptr);
        for (ZVComplexUnit* u : sent) u->StopAllGoals();
        n->RemoveAllUnits();
        g->RemoveAllUnits();
    }
    gPrepStats.clear();
    ZVGetUnitServices() = ZVUnitServices();
}
