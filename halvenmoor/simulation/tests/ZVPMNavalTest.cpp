/*
 * Steps movement models over a small square sea and checks how ships, submarines and shots steer,
 * brake, sink, dive and collide. The fixture lays the sea, makes water classes and copies their
 * limits onto the units. The tests then set a physics action or manoeuvre by hand, step a model
 * and read position, tilt and push back from the unit. Models got from a class or from
 * ZVGetMovementModel are shared between units, as is the simulation clock that gives the step
 * length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/simulation/ZVPMNaval.h"
#include "halvenmoor/simulation/ZVPMSubmergedNaval.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// Units are placed as offsets from the sea's low corner. The TEST_F bodies derive from this class
// and may use its protected helpers, while the free function RunFleet needs the public ones.
class NavalModel : public ModelScene {
protected:
    void SetUp() override
    {
        // The base comes first because mX and mY are read right after it. The sea runs from about
        // mX - 10 to mX + 10 and from mY to mY + 20, so (mX, mY + 10) is its middle.
        ModelScene::SetUp();
        mSeaX0 = int32_t(mX) - 10;
        mSeaY0 = int32_t(mY);
        Sea(mSeaX0, mSeaY0, mSeaX0 + 20, mSeaY0 + 20, -2.0f);
    }
    ZVUnitClass* ShipClass(int32_t id, int32_t kind = 4)
    {
        ZVUnitClass* c = Class(id, kind);
        c->mMaxVelocity = 2.0f;
        c->mAcceleration = 2.0f;
        c->mAngularAcceleration = 4.0f;
        c->mMaxAngularVelocity = 1.5f;
        c->mInnerRadius = 0.8f;
        c->mWaypointRadius = 0.8f;
        c->mRockingAngle = 0.05f;
        c->mBobbingDepth = 0.1f;
        c->mMovementDomain = kzvDomainWater;
        c->mTerrainPassable.fill(0);
        c->mTerrainPassable[krtsKindDeepWater] = 1;
        return c;
    }
    ZVComplexUnit* Ship(ZVUnitClass* c, float x, float y, float yaw = 0.0f)
    {
        ZVComplexUnit* u = Unit(c, GE3DPoint(x, y, 0.0f), yaw);
        u->GetStats()->mMaxVelocity = c->mMaxVelocity;
        u->GetStats()->mAcceleration = c->mAcceleration;
        u->GetStats()->mAngularAcceleration = c->mAngularAcceleration;
        u->GetStats()->mMaxAngularVelocity = c->mMaxAngularVelocity;
        u->mInnerCollisionRadius = c->mInnerRadius;
        c->AddToTile(*u);
        return u;
    }
public:
    ZVComplexUnit* AddShip(ZVUnitClass* c, float x, float y, float yaw) { return Ship(c, x, y, yaw); }
    // A shell or missile launched from (x, y, 1) at a yaw and pitch, with a
    // fixed target distance.
    ZVComplexUnit* AddShot(ZVUnitClass* c, float x, float y, float yaw, float pitch)
    {
        ZVComplexUnit* u = Unit(c, GE3DPoint(x, y, 1.0f), yaw, pitch);
        u->mProjectileStart = GE3DPoint(x, y, 1.0f);
        u->mWordL = 6.0f;
        u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        u->mFlightTime = c->mKind == 12 ? 500 : 0;
        return u;
    }

protected:
    bool OnSea(const ZVComplexUnit& u) const
    {
        return u.GetTileX() >= mSeaX0 && u.GetTileY() >= mSeaY0 && u.GetTileX() <= mSeaX0 + 20 &&
               u.GetTileY() <= mSeaY0 + 20;
    }
    int32_t mSeaX0 = 0, mSeaY0 = 0;
};

} // namespace

TEST_F(NavalModel, ShipFollowsFiveWaypointsOnTheWater)
{
    ZVUnitClass* c = ShipClass(950);
    EXPECT_EQ(c->mMovementModel, ZVGetMovementModel(ZVMovementModelId::Naval));
    const float x0 = float(mSeaX0), y0 = float(mSeaY0);
    ZVComplexUnit* s = Ship(c, x0 + 3.0f, y0 + 3.0f);
    const std::vector<GE3DPoint> route = {{x0 + 3, y0 + 9, 0}, {x0 + 9, y0 + 13, 0}, {x0 + 15, y0 + 9, 0},
                                          {x0 + 16, y0 + 4, 0}, {x0 + 10, y0 + 3, 0}};
    for (const GE3DPoint& p : route) s->AddWaypoint(p, true);
    s->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    size_t reached = 0;
    // The cap of 4000 steps turns a ship that circles a waypoint for good into a short count below
    // instead of an endless loop.
    for (int32_t i = 0; i < 4000 && !s->mWaypoints.empty(); ++i) {
        c->mMovementModel->Update(*s);
        ASSERT_TRUE(OnSea(*s)) << i;
        // Afloat: between the bobbing depth and the water plane.
        EXPECT_LE(s->mLocation.GetZ(), 0.0f);
        EXPECT_GE(s->mLocation.GetZ(), -0.1f - 1e-6f);
        // The model reports an arrival but leaves the waypoint in the list, so removing it is this
        // loop's job. Without the pop the list would not empty.
        if (s->mReachedWaypoint != 0) {
            s->PopWaypoint();
            ++reached;
        }
    }
    EXPECT_EQ(reached, route.size());
    EXPECT_LT(Distance2D(s->mLocation.GetPosition(), route.back()), 0.1f);
    // At rest it rocks in place and levels its course.
    s->mCurrentPhysicsAction = kzvPhysicsStop;
    for (int32_t i = 0; i < 100; ++i) c->mMovementModel->Update(*s);
    EXPECT_EQ(s->mVelocity, 0.0f);
    // Taken after the ship has braked to exactly 0, since leftover speed would break the exact
    // comparison below. Height is not compared, because the rocking hull still bobs.
    const GE3DPoint rest = s->mLocation.GetPosition();
    s->mCurrentPhysicsAction = kzvPhysicsIdle;
    for (int32_t i = 0; i < 50; ++i) c->mMovementModel->Update(*s);
    EXPECT_EQ(s->mLocation.GetX(), rest.GetX());
    EXPECT_EQ(s->mLocation.GetY(), rest.GetY());
    EXPECT_EQ(s->mUpdateZonesOnMove, 1);
}

TEST_F(NavalModel, ShipDoesNotSailOntoLand)
{
    ZVUnitClass* c = ShipClass(950);
    // Half a turn of yaw points the bow toward smaller y. The sea's edge is 2 ahead and the
    // waypoint 6 beyond it, so the order itself leads off the water.
    ZVComplexUnit* s = Ship(c, float(mSeaX0) + 10.0f, float(mSeaY0) + 2.0f, 3.14159265f);
    s->AddWaypoint(GE3DPoint(float(mSeaX0) + 10.0f, float(mSeaY0) - 6.0f, 0.0f), true);
    s->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    for (int32_t i = 0; i < 400; ++i) c->mMovementModel->Update(*s);
    EXPECT_TRUE(OnSea(*s));
}

TEST_F(NavalModel, SinkingShipTakesItsIdsTiltAndGoesDownAtATenthOfItsSpeed)
{
    ZVUnitClass* c = ShipClass(950);
    ZVComplexUnit* s = Ship(c, float(mSeaX0) + 10.0f, float(mSeaY0) + 10.0f);
    s->mHitPoints = 0;
    s->mCurrentPhysicsAction = kzvPhysicsDying;
    const float wantRoll = ZVPMNaval::SinkingRoll(s->GetID());
    const float drop = 2.0f * ZVGetSimulationClock().mStepSeconds * 0.1f;
    float z = s->mLocation.GetZ();
    for (int32_t i = 0; i < 400; ++i) {
        c->mMovementModel->Update(*s);
        EXPECT_NEAR(s->mLocation.GetZ(), z - drop, 1e-5f) << i;
        // Measuring from the height actually reached keeps float rounding from adding up over 400
        // steps.
        z = s->mLocation.GetZ();
    }
    EXPECT_NEAR(s->mOrientation.GetRoll(), wantRoll, 0.03f);
    // Once under, the hull levels its pitch.
    EXPECT_EQ(s->mSunk, 1);
    EXPECT_NEAR(s->mOrientation.GetPitch(), 0.0f, 0.03f);
}

TEST_F(NavalModel, SinkingTiltIsAFunctionOfTheIdOnly)
{
    struct Case {
        uint32_t id;
        float pitch, roll;
    };
    // The rows fit a roll of (id mod 13 / 6 - 1) x 1.5707964 and a pitch of (id mod 15 / 7 - 1) x
    // 0.9424779. Id 7 gives a roll of 1/6 x 1.5707964 = 0.262 and no pitch; id 12 gives the full
    // roll and a pitch of 5/7 x 0.9424779 = 0.673. Id 195 is 13 x 15, where both start over.
    const Case cases[] = {
        {0, -0.9424779f, -1.5707964f}, {7, 0.0f, (7.0f / 6.0f - 1.0f) * 1.5707964f},
        {12, (12.0f / 7.0f - 1.0f) * 0.9424779f, 1.5707964f}, {195, -0.9424779f, -1.5707964f}};
    for (const Case& k : cases) {
        EXPECT_NEAR(ZVPMNaval::SinkingPitch(k.id), k.pitch, 1e-5f) << k.id;
        EXPECT_NEAR(ZVPMNaval::SinkingRoll(k.id), k.roll, 1e-5f) << k.id;
    }
}

TEST_F(NavalModel, DeadSubmarineTiltsSlowerThanAShip)
{
    ZVUnitClass* shipClass = ShipClass(950, 4);
    ZVUnitClass* subClass = ShipClass(951, 10);
    ZVComplexUnit* ship = Ship(shipClass, float(mSeaX0) + 5.0f, float(mSeaY0) + 10.0f);
    ZVComplexUnit* sub = Ship(subClass, float(mSeaX0) + 15.0f, float(mSeaY0) + 10.0f);
    // The naval model is asked about both units, although a class of kind 10 has the submerged
    // model for its own. With equal limits, start and target, the quarter step has to come from
    // what the method reads off the unit.
    auto& naval = static_cast<ZVPMNaval&>(*ZVGetMovementModel(ZVMovementModelId::Naval));
    float shipPitch = 0.0f, subPitch = 0.0f, velocity = 0.0f;
    for (ZVComplexUnit* u : {ship, sub}) u->mHitPoints = 0;
    naval.StepPitchVelocity(*ship, 0.0f, -0.9f, velocity, shipPitch);
    naval.StepPitchVelocity(*sub, 0.0f, -0.9f, velocity, subPitch);
    EXPECT_LT(shipPitch, 0.0f);
    EXPECT_NEAR(subPitch, shipPitch * 0.25f, 1e-6f);
}

TEST_F(NavalModel, LandUnitSinkingOnWaterTiltsLikeAShip)
{
    ZVUnitClass* c = ShipClass(960, 5);
    ZVComplexUnit* u = Ship(c, float(mSeaX0) + 10.0f, float(mSeaY0) + 10.0f);
    u->mHitPoints = 0;
    auto& land = static_cast<ZVPMLand&>(*ZVGetMovementModel(ZVMovementModelId::Land));
    const float z = u->mLocation.GetZ();
    // UpdateSinking is called directly, so the unit needs no dying action here.
    for (int32_t i = 0; i < 10; ++i) land.UpdateSinking(*u);
    EXPECT_LT(u->mLocation.GetZ(), z);
    EXPECT_NE(u->mOrientation.GetRoll(), 0.0f);
}

TEST_F(NavalModel, SubmarineSteersItsDepthAtRestButNotWhileBraking)
{
    ZVUnitClass* c = ShipClass(970, 10);
    c->mCruiseHeight = 1.0f; // diving depth
    // Kind 10 selects the submerged model, for which the class's cruise height counts downward:
    // 1.0 asks for a z of -1.
    EXPECT_EQ(c->mMovementModel, ZVGetMovementModel(ZVMovementModelId::SubmergedNaval));
    ZVComplexUnit* s = Ship(c, float(mSeaX0) + 10.0f, float(mSeaY0) + 10.0f);
    s->mCurrentPhysicsAction = kzvPhysicsIdle;
    for (int32_t i = 1; i <= 20; ++i) {
        c->mMovementModel->Update(*s);
        EXPECT_NEAR(s->mLocation.GetZ(), -0.005f * float(i), 1e-5f) << i;
    }
    s->mCurrentPhysicsAction = kzvPhysicsStop;
    s->SetVelocity(1.0f);
    const float z = s->mLocation.GetZ();
    // With speed left to lose, the step goes into braking and the depth must not move at all,
    // hence the exact comparison.
    c->mMovementModel->Update(*s);
    EXPECT_EQ(s->mLocation.GetZ(), z);
    EXPECT_LT(s->mVelocity, 1.0f);
    // It never goes deeper than 0.2 above the sea bed (at -2 here, the
    // depth asks for -3).
    c->mCruiseHeight = 3.0f;
    s->SetVelocity(0.0f);
    s->mCurrentPhysicsAction = kzvPhysicsIdle;
    // The new depth on the class reaches the boat already at sea. From -0.1 to -1.8 takes 1.7 /
    // 0.005 = 340 steps, so 1000 leave ample time to pass the limit if it did not hold.
    for (int32_t i = 0; i < 1000; ++i) c->mMovementModel->Update(*s);
    EXPECT_NEAR(s->mLocation.GetZ(), -1.8f, 1e-4f);
}

TEST_F(NavalModel, DepthKeepingTable)
{
    ZVUnitClass* c = ShipClass(970, 10);
    ZVComplexUnit* s = Ship(c, float(mSeaX0) + 10.0f, float(mSeaY0) + 10.0f);
    // floor is the hull's ground + 0.2; wanted -(1 - fraction) x depth.
    struct Case {
        float z, depth, fraction, ground, expected;
    };
    // A step is 0.005 unless a limit cuts in. At -0.998 just 0.002 is left to the wanted -1, so
    // the step shrinks to that. With the ground at -1.1 the floor is -0.9, and a hull at -1.0
    // rises by 0.1 in one call. Half way up, the wanted height is -(1 - 0.5) x 1 = -0.5.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, -5.0f, -0.005f},   // down toward the depth
        {-0.998f, 1.0f, 0.0f, -5.0f, -1.0f},  // ends on it
        {-1.2f, 1.0f, 0.0f, -5.0f, -1.195f},  // back up toward it
        {-1.0f, 1.0f, 0.5f, -5.0f, -0.995f},  // half way up
        {-1.0f, 3.0f, 0.0f, -1.1f, -0.9f},    // deeper than the floor: lifted at once
        {-0.85f, 3.0f, 0.0f, -1.1f, -0.855f}, // above the floor: down by a step
    };
    for (const Case& k : cases) {
        Sea(mSeaX0, mSeaY0, mSeaX0 + 20, mSeaY0 + 20, k.ground);
        c->mCruiseHeight = k.depth;
        // The height goes in and out through p, so a row starts from its own z whatever the rows
        // before it did.
        GE3DPoint p(s->mLocation.GetX(), s->mLocation.GetY(), k.z);
        ZVUUKeepSubmergedDepth(*s, k.fraction, p);
        EXPECT_NEAR(p.GetZ(), k.expected, 1e-5f) << k.z << " " << k.depth << " " << k.ground;
    }
}

namespace {

// A mixed scene of ships, shells and missiles; every unit's pose bits after
// each step.
std::vector<uint32_t> RunFleet(NavalModel& f, ZVUnitClass* ship, ZVUnitClass* shell, ZVUnitClass* missile,
                               int32_t x0, int32_t y0)
{
    // The trace has a fixed layout: 150 steps x 18 units x 16 matrix entries = 43200 words, with
    // the units in the order they are added here. The first index at which two runs differ thus
    // gives the step, the unit and the entry.
    std::vector<ZVComplexUnit*> units;
    for (int32_t i = 0; i < 6; ++i) {
        ZVComplexUnit* s = f.AddShip(ship, float(x0 + 3 + 2 * i), float(y0 + 3), 0.3f * float(i));
        s->AddWaypoint(GE3DPoint(float(x0 + 15 - i), float(y0 + 15), 0.0f), true);
        s->AddWaypoint(GE3DPoint(float(x0 + 4), float(y0 + 12 + i / 2), 0.0f), true);
        s->mCurrentPhysicsAction = i == 5 ? kzvPhysicsDying : kzvPhysicsFollowPath;
        if (i == 5) s->mHitPoints = 0;
        units.push_back(s);
    }
    for (int32_t i = 0; i < 6; ++i) {
        ZVComplexUnit* p = f.AddShot(shell, float(x0 + 2 + i), float(y0 + 2), 0.2f * float(i), 0.5f + 0.1f * float(i));
        units.push_back(p);
        ZVComplexUnit* m = f.AddShot(missile, float(x0 + 18 - i), float(y0 + 2), 0.4f * float(i), 0.0f);
        m->AssignGoal(new AimGoal(kzvGoalAttackGround, GE3DPoint(float(x0 + 10), float(y0 + 10), 0.0f)), false, 0);
        m->GetStats()->mMaxVelocity = 3.0f;
        m->GetStats()->mAcceleration = 2.0f;
        m->GetStats()->mMaxAngularVelocity = 1.0f;
        units.push_back(m);
    }
    // The same ids in every run (the sinking tilt and the shots' paths come
    // from them).
    for (size_t i = 0; i < units.size(); ++i) units[i]->SetID(7000u + uint32_t(i));
    std::vector<uint32_t> trace;
    for (int32_t step = 0; step < 150; ++step) {
        for (ZVComplexUnit* u : units) {
            // The shots' times are moved by hand ahead of the update: a shell's grows by 50 a
            // step, while a missile's falls from 500 to 0 over the first ten steps and stays
            // there.
            if (u->GetClass() == shell) u->mFlightTime += 50;
            if (u->GetClass() == missile && u->mFlightTime > 0) u->mFlightTime -= 50;
            u->GetClass()->mMovementModel->Update(*u);
            if (u->mReachedWaypoint != 0 && !u->mWaypoints.empty()) u->PopWaypoint();
            for (int k = 0; k < 16; ++k) {
                uint32_t b;
                // Bits are stricter than a float comparison: 0.0 and -0.0 count as different, and
                // a NaN with the same bits in both runs still matches.
                std::memcpy(&b, u->mLocation.GetData() + k, 4);
                trace.push_back(b);
            }
        }
    }
    // Off the sea again, so that the next run sails alone.
    for (ZVComplexUnit* u : units)
        if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
    return trace;
}

} // namespace

TEST_F(NavalModel, TwoRunsOfAFleetMatchStepForStep)
{
    ZVUnitClass* ship = ShipClass(950);
    ZVUnitClass* shell = Class(951, 9);
    shell->mAcceleration = 9.8f;
    shell->mRange = 8.0f;
    ZVUnitClass* missile = Class(952, 12);
    // Both runs use the same class and model objects, so state that the first run leaves in them
    // can show up as a difference in the second.
    const std::vector<uint32_t> first = RunFleet(*this, ship, shell, missile, mSeaX0, mSeaY0);
    const std::vector<uint32_t> second = RunFleet(*this, ship, shell, missile, mSeaX0, mSeaY0);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}

TEST_F(NavalModel, APivotTurnKeepsItsPivotPointAndEndsOnTheTargetsAxis)
{
    constexpr float kPi = 3.1415927f;
    for (const float yaw : {0.0f, kPi * 0.5f, -2.0f}) {
        ZVComplexUnit* ship = Ship(ShipClass(1530), mX, mY + 10.0f, yaw);
        ship->mCurrentPhysicsAction = kzvPhysicsIdle;
        ship->mManeuver = ZVManeuverRecord();
        ship->mManeuver.mPresent = 1;
        ship->mManeuver.mWord = ZVPMNaval::kPivotTurnState;
        // mPoints[0] is the pivot in the hull's own frame, 2 ahead of its centre, and mPoints[1]
        // the target in world coordinates. Apply gives the pivot's world position before the turn
        // starts, as the mark to hold.
        ship->mManeuver.mPoints[0] = GE3DPoint(0.0f, 2.0f, 0.0f);
        GE3DPoint pivot;
        ship->mLocation.Apply(ship->mManeuver.mPoints[0], pivot);
        // A target off the ship's beam: a quarter turn about the bow point.
        const GE3DPoint target(pivot.GetX() + 8.0f * std::cos(yaw), pivot.GetY() + 8.0f * std::sin(yaw), 0.0f);
        ship->mManeuver.mPoints[1] = target;
        ZVPMNaval model;
        int32_t ticks = 0;
        // The model ends the turn itself by changing mWord, which is the normal way out of this
        // loop. Having to take more than one tick rules out a turn that snaps round.
        for (; ticks < 2000 && ship->mManeuver.mWord == ZVPMNaval::kPivotTurnState; ++ticks) {
            model.Update(*ship);
            GE3DPoint now;
            ship->mLocation.Apply(GE3DPoint(0.0f, 2.0f, 0.0f), now);
            ASSERT_NEAR(now.GetX(), pivot.GetX(), 0.05f) << yaw << " tick " << ticks;
            ASSERT_NEAR(now.GetY(), pivot.GetY(), 0.05f) << yaw << " tick " << ticks;
        }
        ASSERT_LT(ticks, 2000) << "the turn ends";
        EXPECT_GT(ticks, 1);
        const float toTarget = ZVUUHeadingTo(pivot, target);
        const float off = ZVUUAxisAngleDifference(ZVPMForwardYaw(ship->mLocation), toTarget);
        // Bow or stern toward the target both count, as the axis is the same: a difference of 3.12
        // becomes 3.1416 - 3.12 = 0.02 and passes.
        EXPECT_LT(std::min(off, kPi - off), 0.05f) << yaw;
        EXPECT_EQ(ship->mManeuver.mWord, 0u);
    }
}

TEST_F(NavalModel, HullLinesDecideWhichShipGivesWay)
{
    ZVPMNaval model;
    ZVUnitClass* big = ShipClass(1531);
    ZVUnitClass* small = ShipClass(1532);
    constexpr float kPi = 3.1415927f;
    // A smaller ship crossing the bow gives way; attacking, it does not.
    for (const bool attacking : {false, true}) {
        ZVComplexUnit* a = Ship(big, mX, mY + 4.0f, 0.0f);
        // The first ship heads along +y and this one along +x, 0.6 ahead of the other's centre, so
        // it lies across the bow. The radii set below replace the class's 0.8 and make it the
        // smaller.
        ZVComplexUnit* b = Ship(small, mX - 0.2f, mY + 4.6f, -kPi * 0.5f);
        a->mInnerCollisionRadius = 1.5f;
        b->mInnerCollisionRadius = 1.0f;
        a->SetVelocity(1.0f);
        if (attacking) b->AssignGoal(new AimGoal(2, GE3DPoint(mX, mY, 0)), false, 0);
        EXPECT_FALSE(model.ResolveMovingCollision(*a, *b));
        // A push on either axis counts. The two checks together demand that one ship is moved and
        // the other left alone, and the attack goal swaps which.
        const bool bPushed = b->mCollisionPush[0] != 0.0f || b->mCollisionPush[1] != 0.0f;
        const bool aPushed = a->mCollisionPush[0] != 0.0f || a->mCollisionPush[1] != 0.0f;
        EXPECT_EQ(bPushed, !attacking) << attacking;
        EXPECT_EQ(aPushed, attacking) << attacking;
        EXPECT_EQ(a->mVelocity, attacking ? 0.0f : 1.0f) << "a ship pushed back off the other stops";
    }
}

TEST_F(NavalModel, AShipRunningIntoABlockedOneLinedUpGivesUpItsOrders)
{
    ZVPMNaval model;
    ZVUnitClass* c = ShipClass(1533);
    ZVComplexUnit* a = Ship(c, mX, mY + 4.0f, 0.0f);
    ZVComplexUnit* b = Ship(c, mX, mY + 5.2f, 0.0f); // straight ahead, at rest
    a->mInnerCollisionRadius = b->mInnerCollisionRadius = 1.5f;
    a->SetVelocity(1.0f);
    a->AssignGoal(new AimGoal(1, GE3DPoint(mX, mY + 15.0f, 0)), false, 0);
    EXPECT_FALSE(model.ResolveMovingCollision(*a, *b));
    EXPECT_EQ(a->mBlockingUnit.Get(), b) << "the ship at rest ahead blocks it";
    // The second call meets a ship marked as blocked and under way again. The first call just
    // notes who is in the way; this one returns true and takes away goal, speed and physics
    // action.
    a->mCollisionState = kzvCollisionBlocked;
    a->SetVelocity(1.0f);
    EXPECT_TRUE(model.ResolveMovingCollision(*a, *b));
    EXPECT_EQ(a->GetCurrentGoal(), nullptr);
    EXPECT_EQ(a->mVelocity, 0.0f);
    EXPECT_EQ(a->mCurrentPhysicsAction, kzvPhysicsNone);
    EXPECT_EQ(a->GetStateCode(), int32_t(kzvStateIdle));

    // Two ships at rest, one just ahead: a nudge, and the ship waits 5 s.
    ZVComplexUnit* p = Ship(c, mX + 5.0f, mY + 4.0f, 0.0f);
    ZVComplexUnit* q = Ship(c, mX + 5.0f, mY + 4.5f, 0.0f);
    p->mInnerCollisionRadius = q->mInnerCollisionRadius = 1.5f;
    // The clock is shared and set by hand because the cool-down end is an absolute time: 1000 +
    // 5000 = 6000.
    ZVGetSimulationClock().mNowMs = 1000;
    EXPECT_FALSE(model.ResolveMovingCollision(*p, *q));
    EXPECT_FLOAT_EQ(p->mCollisionPush[0], 0.001f);
    EXPECT_EQ(p->mCollisionCoolDownEndMs, 6000u);
}

TEST_F(NavalModel, SubmarinesFindTheirCollisionPartnersOnTheTilesAround)
{
    ZVPMSubmergedNaval model;
    ZVUnitClass* boat = ShipClass(1534, 10);
    struct Case {
        int32_t partnerHitPoints;
        uint32_t marker;
        bool pushed;
    };
    // A partner counts if it has both hit points and a non-zero mWordAG; the second and third rows
    // take away one of the two.
    const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
    for (const Case& k : cases) {
        ZVComplexUnit* a = Ship(boat, mX, mY + 6.0f, 0.0f);
        ZVComplexUnit* b = Ship(boat, mX + 0.4f, mY + 6.0f, 0.0f);
        // With the contact list empty, the partner has to come from the tiles, where Ship has put
        // both boats.
        a->mContacts.clear();
        b->mHitPoints = k.partnerHitPoints;
        b->mWordAG = k.marker;
        model.ResolveCollisions(*a);
        const bool pushed = a->mCollisionPush[0] != 0.0f || a->mCollisionPush[1] != 0.0f ||
                            b->mCollisionPush[0] != 0.0f || b->mCollisionPush[1] != 0.0f;
        EXPECT_EQ(pushed, k.pushed) << k.partnerHitPoints << " " << k.marker;
        // A pair left on the tiles could be found by the next row's boat and cause a push where
        // none is expected.
        for (ZVComplexUnit* u : {a, b}) u->GetClass()->RemoveFromTile(*u);
    }
}
