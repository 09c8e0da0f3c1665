// Land, naval and submerged kinds: new units' heights and resources, ship
// and submarine arrival, a submarine's thinned path, a swimming animal's
// depths and a dying ship.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

class WaterKinds : public EconomyFixture {
protected:
    static ZVUGLocation* Move() { return new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false); }
};

TEST_F(WaterKinds, WadingLandUnitsGoToTheirDepthOnlyInWater)
{
    ZVUnitClass* c = MakeClass(970, 5);
    c->mSubmergeHeight = -0.4f;
    c->mResourceType = 4;
    c->mResourceAmount = 50;
    ZVComplexUnit* dry = Make(c, 0, 0, 1, 0.0f);
    c->InitializeNewUnit(*dry);
    EXPECT_EQ(dry->mLocation.GetZ(), 0.0f);
    EXPECT_EQ(dry->mResourceAmount, 0) << "only nature's units carry the class resource";
    ZVComplexUnit* wet = Make(c, 2, 0, 1, 0.0f);
    const_cast<RTSTile*>(wet->GetTile())->SetTerrainKind(10, wet->GetTileX(), wet->GetTileY(), mMap.get());
    wet->mOrientation = GEOrientation(1.0f, 0.3f, 0.2f);
    c->InitializeNewUnit(*wet);
    EXPECT_FLOAT_EQ(wet->mLocation.GetZ(), -0.4f);
    EXPECT_EQ(wet->mOrientation.GetPitch(), 0.0f);
    EXPECT_EQ(wet->mOrientation.GetYaw(), 1.0f);
    // Player 0 of the fixture is numbered 1; a unit of the nature player
    // (number 0) takes the resource.
    ZVComplexUnit* animal = Make(c, 4, 0, 0);
    mPlayers[0]->SetPlayerNumber(0);
    c->InitializeNewUnit(*animal);
    mPlayers[0]->SetPlayerNumber(1);
    EXPECT_EQ(animal->mResourceAmount, 50);
}

TEST_F(WaterKinds, ShipsStartAtTheSurfaceWithTheirResource)
{
    ZVUnitClass* c = MakeClass(971, 4);
    c->mResourceType = 4;
    c->mResourceAmount = 120;
    ZVComplexUnit* u = Make(c, 0, 0, 1, 2.0f);
    c->InitializeNewUnit(*u);
    EXPECT_EQ(u->mLocation.GetZ(), 0.0f);
    EXPECT_EQ(u->mResourceAmount, 120);
    GE3DPoint p(1, 1, -3.0f);
    ZVUCNaval::AdjustTerrainPoint(p);
    EXPECT_EQ(p.GetZ(), 0.0f);
}

TEST_F(WaterKinds, ArrivalOfShipsAndSubmarines)
{
    ZVUnitClass* ship = MakeClass(972, 4);
    ZVUnitClass* sub = MakeClass(973, 10);
    struct Case {
        ZVUnitClass* c;
        float radius, waypointDx, remaining;
        bool moreOrders;
        int32_t arrived;
    } cases[] = {
        {ship, 1.5f, 0.2f, 1.0f, false, 0}, // last point, small ship, no move goal: never by the radius
        {ship, 1.5f, 0.2f, 0.05f, false, 1},
        {ship, 1.5f, 0.2f, 1.0f, true, 1},  // moving on to more orders
        {ship, 2.5f, 0.2f, 1.0f, false, 1}, // a large ship
        {ship, 2.5f, 3.0f, 1.0f, false, 0}, // waypoint on another tile
        {sub, 1.5f, 0.2f, 1.0f, true, 1},
        {sub, 1.5f, 0.2f, 1.0f, false, 0},
        {sub, 1.5f, 0.2f, 0.05f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.c->GetKindName()) + " " + std::to_string(c.radius) + " " + std::to_string(c.remaining));
        ZVComplexUnit* u = Make(c.c, 0, 0, 1);
        u->mInnerCollisionRadius = c.radius;
        u->AddWaypoint(GE3DPoint(u->mLocation.GetX() + c.waypointDx, u->mLocation.GetY(), 0.0f), true);
        if (c.moreOrders) {
            u->AppendGoal(Move(), 0);
            u->AppendGoal(Move(), 0);
        }
        EXPECT_EQ(c.c->HasReachedWaypoint(*u, c.remaining), c.arrived);
        u->mCollisionState = 8;
        EXPECT_EQ(c.c->HasReachedWaypoint(*u, 100.0f), 1);
        u->ClearGoalQueue(0);
        u->ClearGoalQueue(0);
    }
}

TEST_F(WaterKinds, SubmarinePathsAreThinnedByTheClassRadius)
{
    auto* sub = static_cast<ZVUCSubmergedNaval*>(MakeClass(974, 10));
    struct Case {
        float radius;
        size_t points, kept;
    } cases[] = {{0.3f, 3, 3}, {2.0f, 7, 4}, {2.0f, 8, 5}, {3.0f, 2, 2}, {1.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        sub->mInnerRadius = c.radius;
        std::vector<GE3DPoint> path;
        for (size_t i = 0; i < c.points; ++i) path.emplace_back(float(i), 0.0f, 0.0f);
        sub->ThinPath(path);
        EXPECT_EQ(path.size(), c.kept);
        if (!path.empty()) {
            EXPECT_EQ(path.back().GetX(), float(c.points - 1));
        }
    }
}

TEST_F(WaterKinds, SeaAnimalsSwimAboveTheFloorTheSameWayOnEveryMachine)
{
    auto* fish = static_cast<ZVUCSeaAnimal*>(MakeClass(975, 27));
    ZVComplexUnit* u = Make(fish, 0, 0, 0);
    const auto profile = [&](uint32_t seed) {
        mRandom = URandom(seed);
        std::vector<GE3DPoint> path;
        for (int i = 0; i < 6; ++i) path.emplace_back(20.0f + float(i), 20.0f, 0.0f);
        fish->ShapeDepthProfile(*u, path);
        return path;
    };
    const std::vector<GE3DPoint> a = profile(5), b = profile(5);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].GetZ(), b[i].GetZ());
        // The fixture's floor lies above the surface: shallow water, every
        // height is the floor + 0.09.
        const float floor = mMap->GetTerrainMesh()->GetMeshZ(a[i].GetX(), a[i].GetY());
        EXPECT_FLOAT_EQ(a[i].GetZ(), floor + 0.09f);
    }
}

TEST_F(WaterKinds, ADyingShipStopsAtOnce)
{
    ZVUnitClass* c = MakeClass(976, 4);
    ZVComplexUnit* u = Make(c, 0, 0, 1);
    u->SetVelocity(2.0f);
    u->mAngularVelocity = GEOrientation(0.5f, 0.1f, 0.1f);
    u->AddWaypoint(GE3DPoint(25.0f, 20.0f, 0.0f), true);
    ZVUnitClass::GoToState(*u, 6000);
    EXPECT_EQ(u->mCurrentPhysicsAction, 2);
    EXPECT_EQ(u->mVelocity, 0.0f);
    EXPECT_EQ(u->mAngularVelocity.GetYaw(), 0.0f);
    EXPECT_TRUE(u->mWaypoints.empty());
    // It has finished dying once sunk a quarter of its hull below its tile.
    c->mOuterRadius = 1.0f;
    const auto finished = ZVUCNaval::GetNavalConditionTest(6000);
    EXPECT_FALSE(finished(u, nullptr));
    GETransformation t = u->mLocation;
    t.SetPosition(u->mLocation.GetX(), u->mLocation.GetY(), -0.6f);
    u->mLocation = t;
    EXPECT_TRUE(finished(u, nullptr));
}

} // namespace

namespace {

// A dead fish's resource rots one unit each full 4000 ms, a rot time of
// exactly 4000 included, as every other rotting resource does; the
// remainder is kept.
TEST_F(WaterKinds, AFishRotsOneUnitForEachFullFourSecondsExactlyFourIncluded)
{
    auto* fish = static_cast<ZVUCNaval*>(MakeClass(315, 4));
    ZVComplexUnit* u = Make(fish, 0, 0, 0);
    u->SetState(6001);
    u->mResourceAmount = 10;
    const struct Step {
        uint32_t ms;
        int32_t resource, rot;
    } steps[] = {{4000, 9, 0}, {3999, 9, 3999}, {1, 8, 0}, {9000, 6, 1000}};
    for (const Step& s : steps) {
        fish->Update(*u, s.ms);
        EXPECT_EQ(u->mResourceAmount, s.resource) << s.ms;
        EXPECT_EQ(u->mCombat.mRotTime, s.rot) << s.ms;
    }
}

} // namespace

namespace {

// A submarine attacks a target whose class carries the special-ability flag
// byte only while that target is under water; anything else it may attack,
// as every other class may; without an attack value nothing attacks.
TEST_F(WaterKinds, ASubmarineAttacksAFlaggedTargetOnlyWhileItIsUnderWater)
{
    constexpr size_t kAbilityFlagByte = 144;
    ZVUnitClass* sub = MakeClass(975, 10);
    ZVUnitClass* ship = MakeClass(976, 4);
    ZVUnitClass* unarmed = MakeClass(977, 10, 100, 0.0f);
    ZVUnitClass* diver = MakeClass(978, 10);
    diver->mSubmergeHeight = -1.0f;
    diver->mSpecialAbility.emplace();
    (*diver->mSpecialAbility)[kAbilityFlagByte] = 1;
    ZVUnitClass* plain = MakeClass(979, 10);
    plain->mSubmergeHeight = -1.0f;
    struct Case {
        ZVUnitClass *attacker, *target;
        float depth;
        bool attacks;
    } cases[] = {
        {sub, plain, 0.0f, true},
        {sub, diver, 0.0f, false},
        {sub, diver, -1.0f, true},
        {sub, diver, -2.5f, true},
        {ship, diver, 0.0f, true},
        {unarmed, plain, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attacker->mId) + " at " + std::to_string(c.target->mId) + " " +
                     std::to_string(c.depth));
        ZVComplexUnit* attacker = Make(c.attacker, 0, 0, 1);
        ZVComplexUnit* target = Make(c.target, 2, 0, 2, c.depth);
        ASSERT_NE(target->GetTile(), nullptr);
        EXPECT_EQ(attacker->CanAttack(*target), c.attacks);
    }
}

} // namespace
