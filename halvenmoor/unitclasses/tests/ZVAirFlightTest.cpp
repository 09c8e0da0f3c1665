// Aircraft in flight: the crash, the bombing run's drops, leaving the map,
// the move preparation, the flight conditions, the travel height, the
// arrival rule, and the flight state a saved game keeps.
#include <gtest/gtest.h>

#include <functional>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

class AirFlightTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mPlane = MakeRegistered(60, 3, 80);
        mPlane->mMovementModel = &mModel;
        mPlane->mCategory = 1;
        mPlane->mCruiseHeight = 6.0f;
        mPlane->mAmmunition = 3;
        mPlane->mDropsPerBombingRun = 2;
        Stats(mPlane).mMaxAngularVelocity = 0.5f;
        Stats(mPlane).mFlightTime = 9000;
        mTarget = MakeRegistered(61, 5, 100);
        mField = MakeRegistered(62, 2, 600);
        ZVGetEconomyServices().mSetAirport = [](ZVComplexUnit& aircraft, ZVComplexUnit* airport) {
            aircraft.SetHomeAirport(airport);
        };
    }
    ZVComplexUnit* Plane(float x = 0.0f, float y = 2.0f, float z = 3.0f) { return Make(mPlane, x, y, 0, z); }
    void Enter(ZVComplexUnit& u, uint32_t state)
    {
        u.SetState(state);
        u.GetClass()->EnterState(u);
    }
    static void Waypoints(ZVComplexUnit& u, int n, float z)
    {
        for (int i = 0; i < n; ++i) u.AddWaypoint(GE3DPoint(u.mPosition.GetX() + 2.0f * float(i + 1), u.mPosition.GetY(), z), true);
    }
    // The height of the fixture's flat ground.
    float Ground() const { return mMap->GetTileAt(20, 22)->GetElevation(); }
    void SetPoint(long x, long y, float z)
    {
        mMap->GetTerrainMesh()->SetZ((unsigned long)x, (unsigned long)y, z);
        mMap->RefreshTilesAroundPoint(x, y);
    }

    ZVPMAirplane mModel;
    ZVUnitClass* mPlane = nullptr;
    ZVUnitClass* mTarget = nullptr;
    ZVUnitClass* mField = nullptr;
};

TEST_F(AirFlightTest, ACrashSpinsAsItsModelGivesAndRollsAsFastAsItYawed)
{
    struct Case {
        const char* what;
        float yaw, spin;
    } const cases[] = {
        {"a gentle turn keeps its rate", 0.3f, 0.3f},
        {"a hard right turn spins at the crash's limit", 2.0f, 0.505f},
        {"a hard left turn likewise", -2.0f, -0.505f},
        {"level flight does not spin", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* u = Plane();
        Waypoints(*u, 3, 5.0f);
        u->mAngularVelocity = GEOrientation(c.yaw, 0.1f, 0.7f);
        Enter(*u, 6000);
        EXPECT_EQ(u->mCurrentPhysicsAction, 2);
        EXPECT_TRUE(u->mWaypoints.empty());
        EXPECT_FLOAT_EQ(u->mCrashSpinRate, c.spin);
        EXPECT_EQ(u->mAngularVelocity.GetYaw(), c.yaw);
        EXPECT_EQ(u->mAngularVelocity.GetPitch(), 0.1f);
        EXPECT_EQ(u->mAngularVelocity.GetRoll(), c.yaw) << "the roll takes the yaw velocity";
    }
    EXPECT_EQ(mModel.GetCrashSpinRate(*Plane(), std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST_F(AirFlightTest, EachDropOfARunIsCountedAndTheRunsEndClearsTheCount)
{
    ZVComplexUnit* enemy = Make(mTarget, 6, 6, 1);
    ZVComplexUnit* u = Plane();
    u->AssignGoal(new ZVUGAttackUnit(u, enemy, true), false, 0);
    Enter(*u, 2035);
    EXPECT_EQ(u->mDropCounter, 1);
    EXPECT_TRUE(u->mFlags.Test(26));
    EXPECT_EQ(u->mCurrentPhysicsOrder, 5);
    // The drop goes at the target's ground, the attack waiting behind it.
    ZVUnitGoal* drop = u->GetCurrentGoal();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetType(), kzvGoalAttackGround);
    GE3DPoint at;
    drop->GetTargetPoint(at);
    EXPECT_EQ(at.GetX(), enemy->GetPosition3D().GetX());
    EXPECT_TRUE(drop->IsCommanded());
    const ZVGoalQueueContainer* queue = u->GetGoalQueue(0);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->GetGoals().size(), 2u);

    // A second drop at the ground already aimed at makes no new goal.
    Enter(*u, 2035);
    EXPECT_EQ(u->mDropCounter, 2);
    EXPECT_EQ(u->GetGoalQueue(0)->GetGoals().size(), 2u);
    Enter(*u, 2037);
    EXPECT_EQ(u->mDropCounter, 0);
    EXPECT_FALSE(u->mFlags.Test(26));

    // A takeoff begins with no drops made.
    ZVComplexUnit* field = Make(mField, 3, 3, 0);
    ZVComplexUnit* again = Plane(1, 2);
    again->mDropCounter = 2;
    again->SetHomeAirport(field);
    Enter(*again, 1000);
    EXPECT_EQ(again->mDropCounter, 0);
}

TEST_F(AirFlightTest, TheBoardedFlagIsSetOnBoardingAndClearedInTheHoldingPatternAndAPassengerDrop)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    field->mFreeCapacity = 4;
    ZVComplexUnit* u = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    u->SetHomeAirport(field);
    Enter(*u, 1018);
    EXPECT_EQ(u->mBoarded, 1);

    ZVComplexUnit* circling = Plane(2, 2);
    circling->mBoarded = 1;
    circling->SetHomeAirport(field);
    Enter(*circling, 1010);
    EXPECT_EQ(circling->mBoarded, 0);

    // A bomber's drop keeps the flag; a passenger plane's drop clears it.
    for (const bool passengers : {false, true}) {
        if (passengers) mPlane->mClassFlags.Set(32);
        ZVComplexUnit* p = Plane(3, passengers ? 3.0f : 4.0f);
        p->mBoarded = 1;
        Enter(*p, 2035);
        EXPECT_EQ(p->mBoarded, passengers ? 0 : 1) << passengers;
    }
}

TEST_F(AirFlightTest, APlaneLeavingTheMapFliesOutAwayFromTheCorner)
{
    ZVComplexUnit* u = Plane(4, 2, 5.0f);
    Enter(*u, 1023);
    // The fixture's world has no players to hand it to: the plane itself
    // leaves.
    EXPECT_EQ(u->GetStateCode(), 1006u);
    EXPECT_EQ(u->mFlightTime, 1000000);
    const ZVUnitGoal* goal = u->GetCurrentGoal();
    ASSERT_NE(goal, nullptr);
    ASSERT_EQ(goal->GetType(), kzvGoalLocation);
    GE3DPoint to;
    goal->GetTargetPoint(to);
    // Along (24, 22) from the corner, 1000 out: past every edge.
    const float length = std::sqrt(24.0f * 24.0f + 22.0f * 22.0f);
    EXPECT_NEAR(to.GetX(), 24.0f / length * 1000.0f, 0.01f);
    EXPECT_NEAR(to.GetY(), 22.0f / length * 1000.0f, 0.01f);
    EXPECT_EQ(to.GetZ(), 0.0f);
    EXPECT_TRUE(goal->IsCommanded());
}

TEST_F(AirFlightTest, TheMovePreparationFliesToTheOrdersPointClimbingOutFirstWhenLowAndFar)
{
    struct Case {
        const char* what;
        float z;
        float goalX;
        bool climbs;
    } const cases[] = {
        {"low and far: a climb-out point ahead first", 0.0f, 30.0f, true},
        {"high enough: straight along the line", 5.0f, 30.0f, false},
        {"low but near: straight along the line", 0.0f, 27.0f, false},
    };
    float y = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* u = Plane(0, y, c.z);
        y += 2.0f;
        u->mFlags.Set(26);
        u->mCombat.mInitialContactHeading = -10000.0f;
        const float gy = u->mPosition.GetY();
        u->AssignGoal(new ZVUGLocation(c.goalX, gy, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), false, 0);
        Enter(*u, 8000);
        EXPECT_FALSE(u->mFlags.Test(26));
        EXPECT_EQ(u->mCombat.mInitialContactHeading, 0.0f);
        EXPECT_EQ(u->mCombat.mInitialContact[0], u->mPosition.GetX());
        ASSERT_FALSE(u->mWaypoints.empty());
        EXPECT_EQ(u->mWaypoints.back().mPoint.GetX(), c.goalX);
        GE3DPoint front;
        ASSERT_EQ(u->GetFrontWaypoint(front), 0);
        // The climb-out point lies (1 - z / cruise) * 5 + 1.5 along the
        // plane's +y axis at cruise height.
        GE3DPoint ahead;
        u->mLocation.Apply(GE3DPoint(0.0f, 6.5f, 0.0f), ahead);
        if (c.climbs) {
            EXPECT_NEAR(front.GetX(), ahead.GetX(), 1e-4f);
            EXPECT_NEAR(front.GetY(), ahead.GetY(), 1e-4f);
            EXPECT_EQ(front.GetZ(), 6.0f);
        } else {
            EXPECT_GT(front.GetX(), u->mPosition.GetX()) << "the first point of the line";
        }
        EXPECT_EQ(u->mCruiseAltitude, mPlane->GetTravelHeight(u, front.GetX(), front.GetY(), front.GetZ(), false));
    }
}

TEST_F(AirFlightTest, TheFlightConditionsAnswerAsTheirStateSays)
{
    using Setup = std::function<void(ZVComplexUnit&)>;
    struct Case {
        const char* what;
        uint32_t code;
        Setup setup;
        bool expected;
    };
    const Case cases[] = {
        {"flight time out in the air", 1000, [](ZVComplexUnit& u) { u.mFlightTime = 0; }, true},
        {"flight time left", 1000, [](ZVComplexUnit& u) { u.mFlightTime = 10; }, false},
        {"flight time out on the ground", 1000, [this](ZVComplexUnit& u) {
             u.mFlightTime = 0;
             u.mPosition = GE3DPoint(u.mPosition.GetX(), u.mPosition.GetY(), Ground());
         }, false},
        {"clearance granted", 1001, [](ZVComplexUnit& u) { u.mClearanceGranted = 1; }, true},
        {"no clearance", 1001, nullptr, false},
        {"the holding pattern is always computed", 1002, nullptr, true},
        {"a bomber's run ends at its drops", 2068, [](ZVComplexUnit& u) { u.mDropCounter = 2; }, true},
        {"a bomber that has not dropped has not finished", 2068, nullptr, false},
        {"a bomber part way", 2068, [](ZVComplexUnit& u) { u.mDropCounter = 1; }, false},
        {"a cargo plane's run ends at its cargo", 2068, [this](ZVComplexUnit& u) {
             mPlane->mUnitSetBits.Set(418);
             u.mAmmunition = 1;
             u.mDropCounter = 1;
         }, true},
        {"a cargo plane with no cargo has nothing to drop", 2068, [this](ZVComplexUnit& u) {
             mPlane->mUnitSetBits.Set(418);
             u.mAmmunition = 0;
         }, true},
        {"still moving while dying", 6000, [](ZVComplexUnit& u) { u.SetVelocity(0.5f); }, false},
        {"the crash has come to rest", 6000, [](ZVComplexUnit& u) { u.SetVelocity(0.0f); }, true},
        {"a prepared move has waypoints", 8000, [](ZVComplexUnit& u) { Waypoints(u, 1, 3.0f); }, true},
        {"no waypoints, no move", 8000, nullptr, false},
        {"the flight never stops continuing", 8017, nullptr, false},
        {"a waypoint on the ground", 9008, [this](ZVComplexUnit& u) { Waypoints(u, 1, Ground()); u.mReachedWaypoint = 1; }, true},
        {"a waypoint on the ground before the leg is flown", 9008, [this](ZVComplexUnit& u) { Waypoints(u, 1, Ground()); }, false},
        {"a waypoint on the ground is not in the air", 9009, [this](ZVComplexUnit& u) { Waypoints(u, 1, Ground()); u.mReachedWaypoint = 1; }, false},
        {"a waypoint in the air", 9009, [](ZVComplexUnit& u) { Waypoints(u, 1, 2.0f); u.mReachedWaypoint = 1; }, true},
        {"a waypoint above", 9010, [](ZVComplexUnit& u) { Waypoints(u, 1, 5.0f); u.mReachedWaypoint = 1; }, true},
        {"a waypoint level", 9011, [](ZVComplexUnit& u) { Waypoints(u, 1, 3.0f); u.mReachedWaypoint = 1; }, true},
        {"a waypoint below", 9012, [](ZVComplexUnit& u) { Waypoints(u, 1, 1.0f); u.mReachedWaypoint = 1; }, true},
        {"no waypoint is never below", 9012, [](ZVComplexUnit& u) { u.mReachedWaypoint = 1; }, false},
        {"a runway plane's level counts waypoints only", 9011, [this](ZVComplexUnit& u) {
             mPlane->mCategory = 2;
             Waypoints(u, 1, 9.0f);
         }, true},
        {"a runway plane with two waypoints is not level", 9011, [this](ZVComplexUnit& u) {
             mPlane->mCategory = 2;
             Waypoints(u, 2, 3.0f);
         }, false},
        {"a runway plane is lower whenever it has a waypoint", 9012, [this](ZVComplexUnit& u) {
             mPlane->mCategory = 2;
             Waypoints(u, 1, 9.0f);
         }, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mPlane->mCategory = 1;
        mPlane->mUnitSetBits.Clear(418);
        ZVComplexUnit* u = Plane(x, 2, 3.0f);
        x += 0.5f;
        if (c.setup) c.setup(*u);
        const auto test = ZVUCAirplane::GetAirplaneConditionTest(c.code);
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test(u, nullptr), c.expected);
    }
}

TEST_F(AirFlightTest, ShouldStopFlyingAsksForTheNextLegTheLandingOrAnotherTarget)
{
    const auto test = ZVUCAirplane::GetAirplaneConditionTest(8016);
    struct Case {
        const char* what;
        std::function<ZVUnitGoal*(ZVComplexUnit&)> setup;
        bool result;
        std::vector<int32_t> asked;
    };
    const Case cases[] = {
        {"a leg still being flown", [](ZVComplexUnit&) -> ZVUnitGoal* { return nullptr; }, false, {}},
        {"a leg flown", [](ZVComplexUnit& u) -> ZVUnitGoal* {
             u.mFlightTime = 100;
             u.mReachedWaypoint = 1;
             return nullptr;
         }, true, {1007}},
        {"out of time in the air", [](ZVComplexUnit& u) -> ZVUnitGoal* {
             u.mFlightTime = 0;
             return nullptr;
         }, true, {1021}},
        {"the attack's target is gone", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, 8, 8, 1);
             u.AssignGoal(new ZVUGAttackUnit(&u, enemy, true), false, 0);
             enemy->SetHitPoints(0, false);
             return u.GetCurrentGoal();
         }, true, {1017}},
        {"at the end of the way to the target", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, 9, 8, 1);
             u.AssignGoal(new ZVUGAttackUnit(&u, enemy, true), false, 0);
             return u.GetCurrentGoal();
         }, true, {2013}},
        {"a target of its own side is no target", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* own = Make(mTarget, 9, 9, 0);
             u.AssignGoal(new ZVUGAttackUnit(&u, own, true), false, 0);
             return u.GetCurrentGoal();
         }, true, {1017}},
        {"in reach and lined up: it faces the target", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, u.mPosition.GetX() - kOrigin, u.mPosition.GetY() - kOrigin + 3.0f, 1);
             u.AssignGoal(new ZVUGAttackUnit(&u, enemy, true), false, 0);
             Waypoints(u, 1, 3.0f);
             return u.GetCurrentGoal();
         }, true, {2012}},
        {"lined up on a target that moved: the range is checked anew", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, u.mPosition.GetX() - kOrigin, u.mPosition.GetY() - kOrigin + 3.0f, 1);
             auto* attack = new ZVUGAttackUnit(&u, enemy, true);
             attack->mLastTargetTileX = enemy->GetTileX() - 1;
             attack->mLastTargetTileY = enemy->GetTileY();
             u.AssignGoal(attack, false, 0);
             Waypoints(u, 1, 3.0f);
             return u.GetCurrentGoal();
         }, true, {2013}},
        {"in reach but turned away: on with the leg", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, u.mPosition.GetX() - kOrigin, u.mPosition.GetY() - kOrigin - 3.0f, 1);
             u.AssignGoal(new ZVUGAttackUnit(&u, enemy, true), false, 0);
             Waypoints(u, 1, 3.0f);
             u.mReachedWaypoint = 1;
             return u.GetCurrentGoal();
         }, true, {1007}},
        {"out of reach on the way: the next leg", [this](ZVComplexUnit& u) -> ZVUnitGoal* {
             ZVComplexUnit* enemy = Make(mTarget, u.mPosition.GetX() - kOrigin, u.mPosition.GetY() - kOrigin + 9.0f, 1);
             u.AssignGoal(new ZVUGAttackUnit(&u, enemy, true), false, 0);
             Waypoints(u, 1, 3.0f);
             u.mReachedWaypoint = 1;
             return u.GetCurrentGoal();
         }, true, {1007}},
    };
    // A flyer with a reach of 5, lined up when it heads within 1.34 of the
    // target's bearing.
    mPlane->mMovementDomain |= kzvDomainAir;
    Stats(mPlane).mRangeBonus = 5.0f;
    Stats(mPlane).mAttack = 10.0f;
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCombatLog.mDeferred.clear();
        ZVComplexUnit* u = Plane(x, 3, 3.0f);
        x += 1.0f;
        u->mFlightTime = 100;
        ZVUnitGoal* goal = c.setup(*u);
        EXPECT_EQ(test(u, goal), c.result);
        EXPECT_EQ(gCombatLog.mDeferred, c.asked);
    }
}

TEST_F(AirFlightTest, TheTravelHeightClearsTheTerrainFlownOverAndNeverPasses12)
{
    ZVComplexUnit* u = Plane(0, 2, 3.0f);
    u->mCurrentPhysicsOrder = 5;
    const float px = kOrigin + 5.0f, py = kOrigin + 2.0f;
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 3.0f) << "flat ground: the point's own height";
    // A hill on the line to the point raises it by the clearance over the
    // ground there.
    SetPoint(long(kOrigin) + 3, long(py), 4.0f);
    EXPECT_FLOAT_EQ(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 4.0f + (3.0f - Ground()));
    // A mountain, and the cap.
    SetPoint(long(kOrigin) + 3, long(py), 20.0f);
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 12.0f);
    SetPoint(long(kOrigin) + 3, long(py), Ground());
    // A hill beside the line is not flown over, unless the plane circles
    // around it (speed 1 over turn rate 0.5: a circle of radius 2 centred
    // 2 to the plane's left, and 2 tiles more).
    SetPoint(long(kOrigin) - 2, long(py) + 3, 4.0f);
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 3.0f);
    Stats(mPlane).mMaxVelocity = 1.0f;
    u->mCurrentPhysicsOrder = 1;
    EXPECT_GT(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 3.0f);
    EXPECT_LE(mPlane->GetTravelHeight(u, px, py, 30.0f, true), 12.0f);
    // A plane that cannot turn has no circle (an endless one would take in
    // every tile there is): it looks along its line.
    Stats(mPlane).mMaxAngularVelocity = 0.0f;
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 3.0f, false), 3.0f);
}

TEST_F(AirFlightTest, TheTravelHeightClimbsOverUnitsCloseByOnly)
{
    ZVComplexUnit* u = Plane(0, 2, 0.5f);
    u->mCurrentPhysicsOrder = 5;
    ZVComplexUnit* near = Make(mTarget, 1, 2, 1, 2.0f);
    const float px = kOrigin + 1.0f, py = kOrigin + 2.0f;
    const float withUnits = mPlane->GetTravelHeight(u, px, py, 0.5f, true);
    EXPECT_GE(withUnits, 2.2f) << "the unit's top and 0.2 above it";
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 0.5f, false), 0.5f);
    // Farther than 2.5 from the plane it does not count.
    near->mPosition = GE3DPoint(kOrigin + 4.0f, py, 2.0f);
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 0.5f, true), 0.5f);
}

TEST_F(AirFlightTest, AWaypointIsReachedWithinTheTurningRadiusOrWhenBrakingClose)
{
    // Speed 2 over turn rate 0.5: a turning radius of 4.
    Stats(mPlane).mMaxVelocity = 2.0f;
    struct Case {
        const char* what;
        uint32_t state;
        int32_t category;
        float dx;
        int waypoints;
        float remaining;
        int32_t reached;
    } const cases[] = {
        {"flying, within the radius itself", 1006, 1, 1.9f, 1, 1.0f, 1},
        {"flying, beyond it", 1006, 1, 2.1f, 1, 0.0f, 0},
        {"braking with a path left: within 0.5", 1014, 1, 0.4f, 2, 1.0f, 1},
        {"braking with a path left: beyond 0.5", 1014, 1, 0.6f, 2, 0.0f, 0},
        {"braking on the last waypoint: what is left to go", 1014, 1, 3.0f, 1, 0.04f, 1},
        {"braking on the last waypoint, still going", 1014, 1, 0.1f, 1, 0.2f, 0},
        {"a runway plane braking: the distance", 1014, 2, 0.6f, 1, 0.0f, 0},
    };
    float y = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mPlane->mCategory = c.category;
        ZVComplexUnit* u = Plane(0, y, 3.0f);
        y += 1.0f;
        ASSERT_FLOAT_EQ(u->GetMaxVelocity(), 2.0f);
        u->SetState(c.state);
        for (int i = 0; i < c.waypoints; ++i)
            u->AddWaypoint(GE3DPoint(u->mPosition.GetX() + c.dx + float(i), u->mPosition.GetY(), 3.0f), true);
        EXPECT_EQ(mPlane->HasReachedWaypoint(*u, c.remaining), c.reached);
    }
    ZVComplexUnit* none = Plane(5, 5, 3.0f);
    EXPECT_EQ(mPlane->HasReachedWaypoint(*none, 0.0f), -1) << "no waypoint: the model decides";
}

TEST_F(AirFlightTest, APlanesPitchRisesAsItComesAndFallsAsItGoes)
{
    const GE3DPoint ahead(0.0f, 1.0f, 0.0f), behind(0.0f, -1.0f, 0.0f), aside(1.0f, 0.0f, 0.0f), none(0, 0, 0);
    struct Case {
        const char* what;
        GE3DPoint toListener;
        float v, pitch;
    } const cases[] = {
        {"at rest", ahead, 0.0f, 1.0f},
        {"going away", behind, 10.0f, 0.74230748f},
        {"coming slowly", ahead, 5.0f, 1.6598500f},
        {"passing by", aside, 10.0f, 1.1547005f},
        {"heard from where it is", none, 10.0f, 1.1547005f},
        // Coming fast the factor passes through infinity to below 0, and
        // beyond the speed of sound it has no value: the pitch stays.
        {"coming fast", ahead, 10.0f, 1.0f},
        {"faster than sound", behind, 25.0f, 1.0f},
        {"at the speed of sound", aside, 20.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZVUCAirplane::GetDopplerPitch(c.toListener, ahead, c.v, 1.0f), c.pitch, 1e-5f) << c.what;

    // A crashing plane half way down: louder (at most full) and higher; the
    // clamped form leaves the crash out.
    ZVSoundObjectMedia::SetListener(GE3DPoint(kOrigin, kOrigin + 10.0f, 0.0f), GE3DPoint(1.0f, 0.0f, 0.0f));
    ZVComplexUnit* u = Plane(0, 0, 2.0f);
    u->SetState(6000);
    u->mCruiseAltitude = 4.0f;
    u->SetVelocity(0.0f);
    float volume = 0.0f, pan = 0.0f, pitch = 0.0f;
    mPlane->GetViewPlacement(*u, 0.6f, volume, pan, pitch);
    EXPECT_FLOAT_EQ(volume, 0.75f);
    EXPECT_FLOAT_EQ(pitch, 1.15f);
    mPlane->GetViewPlacement(*u, 0.9f, volume, pan, pitch);
    EXPECT_EQ(volume, 1.0f);
    mPlane->GetViewPlacementClamped(*u, 0.6f, volume, pan, pitch);
    EXPECT_EQ(volume, 0.6f);
    EXPECT_EQ(pitch, 1.0f);
    // Flying on toward the listener at 5, the clamped form takes the factor.
    u->SetState(1006);
    Stats(mPlane).mMaxVelocity = 5.0f;
    u->SetVelocity(5.0f);
    mPlane->GetViewPlacementClamped(*u, 0.6f, volume, pan, pitch);
    EXPECT_NEAR(pitch, ZVUCAirplane::GetDopplerPitch(GE3DPoint(0.0f, 10.0f, -2.0f), ahead, 5.0f, 1.0f), 1e-6f);
    EXPECT_GT(pitch, 1.0f);
    ZVSoundObjectMedia::ClearListener();
}

// A runway airport whose model's runway runs 2 behind to 2 ahead of it, a
// deck 1.0 high; or one whose model has none.
bool gHasRunway = true;
bool RunwayOf(const ZVComplexUnit& home, GE3DPoint& start, GE3DPoint& end)
{
    if (!gHasRunway) return false;
    home.mLocation.Apply(GE3DPoint(0.0f, -2.0f, 0.0f), start);
    home.mLocation.Apply(GE3DPoint(0.0f, 2.0f, 0.0f), end);
    start = GE3DPoint(start.GetX(), start.GetY(), 1.0f);
    end = GE3DPoint(end.GetX(), end.GetY(), 1.0f);
    return true;
}

// An explore order with no area chosen yet searches for one as the plane
// takes off (the fixture's owner has none to find), the plane is still
// taking off afterwards, and no leg leads into the map's corner.
TEST_F(AirFlightTest, ATakeoffOnAnExploreOrderSearchesForItsAreaFirst)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    ZVComplexUnit* u = Plane(1, 1, 0.0f);
    u->SetHomeAirport(field);
    auto* explore = new ZVUGExplore(true);
    u->AppendGoal(explore, 0);
    explore->SetRetryCount(2);
    Enter(*u, 1000);
    EXPECT_EQ(explore->GetRetryCount(), 0u) << "the order's search ran";
    EXPECT_EQ(u->GetStateCode(), 1000u);
    EXPECT_GT(u->mHitPoints, 0);
    EXPECT_EQ(u->mWaypoints.size(), 2u) << "the climb-out only";
}

TEST_F(AirFlightTest, ARunwayPlaneRollsDownTheRunwayClimbsAwayAndLandsOntoIt)
{
    mPlane->mCategory = 2;
    Stats(mPlane).mMaxVelocity = 2.0f;
    gHasRunway = true;
    ZVPMAirplane::SetDeckReader(RunwayOf);
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    const float fx = field->mPosition.GetX(), fy = field->mPosition.GetY();
    auto order = [](ZVComplexUnit& u) {
        u.AppendGoal(new ZVUGLocation(30.0f, 36.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 0);
    };

    // Takeoff: on the runway's start, drawn at (0.5 + 0.5 * 1 / 6) of its
    // size, one waypoint: the runway's end.
    ZVComplexUnit* u = Plane(3, 3, 0.0f);
    u->SetHomeAirport(field);
    order(*u);
    Enter(*u, 1000);
    EXPECT_EQ(u->mPosition.GetX(), fx);
    EXPECT_EQ(u->mPosition.GetY(), fy - 2.0f);
    EXPECT_FLOAT_EQ(u->mModelScale, 0.5f + 0.5f / 6.0f);
    ASSERT_EQ(u->mWaypoints.size(), 1u);
    EXPECT_EQ(u->mWaypoints.front().mPoint.GetY(), fy + 2.0f);
    EXPECT_EQ(u->mFlightTime, 9000);

    // Waiting for clearance it stays; cleared, it climbs away off the end.
    Enter(*u, 1003);
    EXPECT_EQ(u->mWaypoints.size(), 1u);
    u->mClearanceGranted = 1;
    Enter(*u, 1003);
    ASSERT_GE(u->mWaypoints.size(), 2u);
    const GE3DPoint off = u->mWaypoints.front().mPoint;
    EXPECT_EQ(off.GetX(), fx);
    EXPECT_EQ(off.GetY(), fy + 12.0f);
    EXPECT_FLOAT_EQ(off.GetZ(), 0.7f * 6.0f + Ground());
    EXPECT_EQ(u->mWaypoints.back().mPoint.GetX(), 30.0f) << "and on to the order";

    // Landing from far out: around behind the start, down onto it and to
    // the airport; the order makes way for a move onto the runway.
    ZVComplexUnit* lander = Plane(8, 8, 6.0f);
    lander->SetHomeAirport(field);
    ZVComplexUnit* enemy = Make(mTarget, 9, 9, 1);
    lander->AssignGoal(new ZVUGAttackUnit(lander, enemy, true), false, 0);
    Enter(*lander, 1011);
    ASSERT_GE(lander->mWaypoints.size(), 3u);
    const GE3DPoint last = lander->mWaypoints.back().mPoint, before = lander->mWaypoints[lander->mWaypoints.size() - 2].mPoint;
    EXPECT_EQ(last.GetX(), fx);
    EXPECT_EQ(last.GetY(), fy);
    EXPECT_EQ(before.GetY(), fy - 2.0f);
    ZVUnitGoal* move = lander->GetCurrentGoal();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetType(), kzvGoalLocation);
    GE3DPoint to;
    move->GetTargetPoint(to);
    EXPECT_EQ(to.GetY(), fy - 2.0f);
    EXPECT_EQ(lander->GetGoalQueue(0)->GetGoals().size(), 1u);

    // Braking: the roll-out to the runway's end, facing the airport's way,
    // and the move now ends there.
    lander->SetOrientation(GEOrientation(1.0f, 0.0f, 0.0f), true);
    Enter(*lander, 1014);
    ASSERT_EQ(lander->mWaypoints.size(), 1u);
    EXPECT_EQ(lander->mWaypoints.front().mPoint.GetY(), fy + 2.0f);
    EXPECT_NEAR(lander->mOrientation.GetYaw(), 0.0f, 1e-6f);
    lander->GetCurrentGoal()->GetTargetPoint(to);
    EXPECT_EQ(to.GetY(), fy + 2.0f);

    // An airport whose model has no runway gives no landing path, and the
    // order stays.
    gHasRunway = false;
    ZVComplexUnit* lost = Plane(6, 0, 6.0f);
    lost->SetHomeAirport(field);
    order(*lost);
    Waypoints(*lost, 2, 6.0f);
    Enter(*lost, 1011);
    EXPECT_TRUE(lost->mWaypoints.empty());
    lost->GetCurrentGoal()->GetTargetPoint(to);
    EXPECT_EQ(to.GetX(), 30.0f);
    ZVPMAirplane::SetDeckReader(nullptr);
    gHasRunway = true;
}

TEST_F(AirFlightTest, AFlyingAnimalFliesFromWhereItStandsWithoutAirports)
{
    ZVUnitClass* bird = MakeRegistered(63, 28, 20);
    ZVPMAirplane animalModel;
    bird->mMovementModel = &animalModel;
    bird->mCruiseHeight = 5.0f;
    Stats(bird).mMaxAngularVelocity = 0.5f;
    Stats(bird).mMaxVelocity = 2.0f;
    Stats(bird).mFlightTime = 4000;
    ZVComplexUnit* u = Make(bird, 0, 0, 0, 0.0f);
    EXPECT_EQ(gCombatLog.mDeferred.size(), 0u);

    // Takeoff needs no airport: two waypoints ahead and on to the order.
    u->AppendGoal(new ZVUGLocation(32.0f, 20.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 0);
    Enter(*u, 1000);
    EXPECT_GT(u->mHitPoints, 0);
    EXPECT_EQ(u->mFlightTime, 4000);
    EXPECT_GE(u->mWaypoints.size(), 3u);

    // The move preparation cuts the line by a step of 2 * speed over the
    // model's top speed (at least 2; the engine's interpolation puts its
    // points step times step apart): 12 away, that many waypoints at
    // cruise height, the last at the order's point.
    const float step = std::max(2.0f, 2.0f * u->GetMaxVelocity() / animalModel.GetMaximumSpeed(*u));
    Enter(*u, 8000);
    ASSERT_EQ(u->mWaypoints.size(), size_t(std::ceil(12.0f / (step * step) - 1e-4f)));
    EXPECT_GE(u->mWaypoints.size(), 2u);
    for (const ZVWaypoint& w : u->mWaypoints) EXPECT_EQ(w.mPoint.GetZ(), 5.0f);
    EXPECT_EQ(u->mWaypoints.back().mPoint.GetX(), 32.0f);
    // On the spot: one waypoint at the point's own height.
    u->ClearWaypoints();
    static_cast<ZVUCAirAnimal*>(bird)->AddFlightWaypoints(*u, u->GetPosition3D(), u->GetPosition3D(), true);
    ASSERT_EQ(u->mWaypoints.size(), 1u);
    EXPECT_EQ(u->mWaypoints.front().mPoint.GetZ(), 0.0f);

    // Braking onto its last waypoint it arrives only with nothing left.
    u->SetState(1014);
    EXPECT_EQ(bird->HasReachedWaypoint(*u, 0.01f), 0);
    EXPECT_EQ(bird->HasReachedWaypoint(*u, 0.0f), 1);

    // Over every ground unit on its way, however far from it; not over
    // another flyer.
    ZVComplexUnit* tall = Make(mTarget, 6, 0, 1, 3.0f);
    const float px = kOrigin + 6.0f, py = kOrigin;
    u->mCurrentPhysicsOrder = 5;
    EXPECT_GE(bird->GetTravelHeight(u, px, py, 0.5f, true), 3.2f);
    EXPECT_EQ(mPlane->GetTravelHeight(u, px, py, 0.5f, true), 0.5f) << "an airplane minds only units close by";
    mTarget->mMovementDomain |= kzvDomainAir;
    EXPECT_EQ(bird->GetTravelHeight(u, px, py, 0.5f, true), 0.5f);
    (void)tall;

    // Falling, an animal sounds as it did.
    u->SetState(6000);
    u->mCruiseAltitude = 4.0f;
    u->mPosition = GE3DPoint(u->mPosition.GetX(), u->mPosition.GetY(), 2.0f);
    u->SetVelocity(0.0f);
    float volume = 0.0f, pan = 0.0f, pitch = 0.0f;
    bird->GetViewPlacement(*u, 0.6f, volume, pan, pitch);
    EXPECT_EQ(volume, 0.6f);
    EXPECT_EQ(pitch, 1.0f);

    // A new animal: the perching kind at cruise height, no other below 0.
    ZVComplexUnit* made = Make(bird, 2, 2, 0, 0.0f);
    made->mCruiseAltitude = -1.0f;
    bird->InitializeNewUnit(*made);
    EXPECT_EQ(made->mCruiseAltitude, 0.0f);
}

// Mid-run and mid-crash, a saved and loaded plane carries on as the unbroken
// one does, with the same checksums; an older file gives the defaults, and a
// record out of range is refused.
TEST_F(AirFlightTest, AFlightSavedMidDropOrMidCrashGoesOnTheSame)
{
    for (const bool crashing : {false, true}) {
        SCOPED_TRACE(crashing ? "mid-crash" : "mid-drop");
        ZVComplexUnit* u = Plane(crashing ? 2.0f : 0.0f, 2, 4.0f);
        if (crashing) {
            u->mAngularVelocity = GEOrientation(0.3f, 0.0f, 0.0f);
            Enter(*u, 6000);
        } else {
            Enter(*u, 2035);
            u->mBoarded = 1;
            u->mBombBayCountdown = 1200;
        }
        std::vector<uint8_t> bytes;
        ASSERT_EQ(u->SaveRecord(2, 59, bytes), 0);
        ZVComplexUnit* loaded = ZVComplexUnit::CreateBlank();
        loaded->Initialize(mPlane, GETransformation(), mPlayers[0].get(), ZVComplexUnit::GetGoalQueueCountFor(mPlane));
        loaded->ResetFields(ZVComplexUnit::GetGoalQueueCountFor(mPlane), false);
        ASSERT_EQ(loaded->LoadRecord(2, 59, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(loaded->mDropCounter, u->mDropCounter);
        EXPECT_EQ(loaded->mBoarded, u->mBoarded);
        EXPECT_EQ(loaded->mCrashSpinRate, u->mCrashSpinRate);
        EXPECT_EQ(loaded->mBombBayCountdown, u->mBombBayCountdown);
        EXPECT_EQ(loaded->GetStateChecksumParts(), u->GetStateChecksumParts());
        // The next drop, or the rest, goes on the same from both.
        if (!crashing) {
            for (ZVComplexUnit* x : {u, loaded}) {
                x->SetState(2035);
                ZVUCAirplane* c = static_cast<ZVUCAirplane*>(mPlane);
                c->DropBomb(*x);
            }
            EXPECT_EQ(loaded->mDropCounter, 2);
        } else {
            // The fall goes on alike, tick by tick, once the loaded plane
            // stands where the engine-level record (not saved here) puts it.
            loaded->mPosition = u->mPosition;
            loaded->SetTilePosition(u->GetTileX(), u->GetTileY());
            loaded->SetHitPoints(u->mHitPoints, false);
            const auto falling = u->GetStateChecksumParts();
            for (int tick = 0; tick < 5; ++tick)
                for (ZVComplexUnit* x : {u, loaded}) mPlane->Update(*x, 100);
            EXPECT_NE(u->GetStateChecksumParts(), falling) << "it fell on";
        }
        EXPECT_EQ(loaded->GetStateChecksumParts(), u->GetStateChecksumParts());

        // The flight state counts in the checksum.
        const auto before = u->GetStateChecksumParts();
        ++u->mDropCounter;
        EXPECT_NE(u->GetStateChecksumParts(), before);

        // Written by 2.57, the record holds none of it.
        std::vector<uint8_t> older;
        ASSERT_EQ(u->SaveRecord(2, 57, older), 0);
        std::vector<uint8_t> current;
        ASSERT_EQ(u->SaveRecord(2, 59, current), 0);
        EXPECT_EQ(current.size(), older.size() + 13);
        ZVComplexUnit* old = ZVComplexUnit::CreateBlank();
        old->mDropCounter = 5;
        old->mCrashSpinRate = 1.0f;
        ASSERT_EQ(old->LoadRecord(2, 57, older.data(), older.size()), 0);
        EXPECT_EQ(old->mDropCounter, 0);
        EXPECT_EQ(old->mCrashSpinRate, 0.0f);
        EXPECT_EQ(old->mBoarded, 0);

        // A negative drop count is refused.
        u->mDropCounter = -1;
        std::vector<uint8_t> bad;
        ASSERT_EQ(u->SaveRecord(2, 59, bad), 0);
        ZVComplexUnit* refused = ZVComplexUnit::CreateBlank();
        EXPECT_NE(refused->LoadRecord(2, 59, bad.data(), bad.size()), 0);
        for (ZVComplexUnit* x : {loaded, old, refused}) {
            x->ReleaseUnitReferences();
            x->ReleaseReference();
        }
    }
}

} // namespace
