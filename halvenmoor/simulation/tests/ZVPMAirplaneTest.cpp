// Airplanes and flying animals: circling limits and the heading hold, a
// flight from take-off over a circle to the landing, the bank, the roll
// maneuver, the crash into water, the terrain-following flight, the swoop
// and the falling animal.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "halvenmoor/simulation/ZVPMAirAnimal.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Global because the event service is a plain function pointer, so the lambda put there cannot
// capture the fixture.
std::vector<std::pair<uint32_t, uint32_t>> gEvents; // unit id, event kind

// Builds flyers over the model scene and replaces the event service with a recorder. The service
// and the readers of ZVPMAirplane are global, so whatever a test sets there has to be put back
// before the next one runs.
class AirModels : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        gEvents.clear();
        mSavedEvent = ZVGetCombatServices().mCreateEvent;
        ZVGetCombatServices().mCreateEvent = [](ZVUnit& unit, const ZVEventCall& call) {
            gEvents.emplace_back(unit.GetID(), call.mEvent);
            // No ids are returned, as the recorder creates no events of its own.
            return std::vector<uint32_t>{};
        };
    }
    void TearDown() override
    {
        // Undone in reverse: the global hooks go back first, then the scene they work on is taken
        // down.
        ZVGetCombatServices().mCreateEvent = mSavedEvent;
        ZVPMAirplane::SetBasingKindReader(nullptr);
        ZVPMAirplane::SetDeckReader(nullptr);
        ModelScene::TearDown();
    }
    // Makes a class of the given kind and one unit of it, two north of the scene's middle point
    // and facing +y. The class limits are copied into the unit's own stats, so a test can change
    // one unit without touching its class.
    ZVComplexUnit* Flyer(int32_t kind, float z, int32_t id)
    {
        ZVUnitClass* c = Class(id, kind);
        c->mMaxVelocity = 4.0f;
        c->mAcceleration = 2.0f;
        c->mAngularAcceleration = 1.5f;
        c->mMaxAngularVelocity = 0.8f;
        c->mCruiseHeight = 4.0f;
        c->mRockingAngle = 0.02f;
        c->mMaxBankAngle = 0.5f;
        c->mClassFlags.Resize(64, false);
        c->mClassFlags.Set(0); // keeps its speed at the waypoints
        // Passable everywhere, so terrain never blocks a flight in these tests.
        c->mTerrainPassable.fill(1);
        ZVComplexUnit* u = Unit(c, GE3DPoint(mX, mY + 2.0f, z));
        u->GetStats()->mMaxVelocity = c->mMaxVelocity;
        u->GetStats()->mAcceleration = c->mAcceleration;
        u->GetStats()->mAngularAcceleration = c->mAngularAcceleration;
        u->GetStats()->mMaxAngularVelocity = c->mMaxAngularVelocity;
        // Cruising at the starting height keeps the flight level unless a test sets another
        // altitude.
        u->mCruiseAltitude = z;
        // The flyer now occupies its tile. A test that puts a second one on the same spot takes
        // the first off its tile before that.
        c->AddToTile(*u);
        return u;
    }
    ZVComplexUnit* Airplane(float z) { return Flyer(3, z, 1400); }
    ZVComplexUnit* Bird(float z) { return Flyer(28, z, 1410); }
    // Counts over all units; the recorded unit id is not looked at.
    size_t EventCount(uint32_t kind) const
    {
        size_t n = 0;
        for (const auto& e : gEvents) n += e.second == kind ? 1 : 0;
        return n;
    }
    static float Heading(const ZVComplexUnit& u) { return ZVPMForwardYaw(u.mLocation); }

    std::vector<uint32_t> (*mSavedEvent)(ZVUnit&, const ZVEventCall&) = nullptr;
    ZVPMAirplane mPlane;
    ZVPMAirAnimal mAnimal;
    // Read when the fixture is constructed, which is before SetUp runs.
    const float mDt = ZVGetSimulationClock().mStepSeconds;
};

} // namespace

TEST_F(AirModels, CirclingKeepsToTwentyDegreesASecondExceptFacingAnEnemy)
{
    struct Case {
        int32_t order;
        uint32_t state;
        float expected;
    };
    // 20 degrees are 20 × 3.14159 / 180 = 0.349066 radians. Order 0 turns toward negative yaw,
    // order 1 toward positive; the 0.8 is the turn rate Flyer gives the class.
    const Case cases[] = {
        {0, 5000, -0.34906587f},
        {1, 5000, 0.34906587f},
        {7, 1012, 0.34906587f},
        {0, 2012, -0.8f}, // facing an enemy: the class's full turn rate
    };
    for (const Case& k : cases) {
        ZVComplexUnit* u = Airplane(4.0f);
        u->mStateCode = k.state;
        u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        u->mCurrentPhysicsOrder = k.order;
        u->SetVelocity(3.0f);
        // A waypoint straight ahead does not draw a circling airplane.
        u->AddWaypoint(GE3DPoint(mX, mY + 16.0f, 4.0f), true);
        float biggest = 0.0f;
        // Reaching 0.8 at an angular acceleration of 1.5 takes about 0.53 s, so the rate has
        // settled long before the last update if a step is not extremely short.
        for (int i = 0; i < 200; ++i) {
            mPlane.Update(*u);
            biggest = std::max(biggest, std::fabs(u->mAngularVelocity.GetYaw()));
        }
        EXPECT_NEAR(u->mAngularVelocity.GetYaw(), k.expected, 1e-5f) << "order " << k.order << " state " << k.state;
        // Holds for the run-up too: the rate must not overshoot before it settles.
        EXPECT_LE(biggest, std::fabs(k.expected) + 1e-6f);
        EXPECT_GT(u->mVelocity, 0.0f) << "an airplane never stops in the air";
        u->mWaypoints.clear();
        // The next case starts another airplane at the same place, which has to be free by then.
        if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
        u->mHitPoints = 1;
    }
}

TEST_F(AirModels, TheBombRunHoldsTheHeadingEvenWhenSteeringAtAPoint)
{
    ZVComplexUnit* u = Airplane(4.0f);
    u->mFlags.Resize(64, false);
    // Flag 26 is what holds the heading; the order and the waypoint alone would steer the
    // airplane.
    u->mFlags.Set(26);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    u->mCurrentPhysicsOrder = 5;
    u->SetVelocity(3.0f);
    // The airplane stands at mY + 2 facing +y, so the point lies at a right angle to its heading
    // and any steering shows at once.
    u->AddWaypoint(GE3DPoint(mX + 10.0f, mY + 2.0f, 4.0f), true); // off to the side
    const float heading = Heading(*u);
    for (int i = 0; i < 30; ++i) mPlane.Update(*u);
    EXPECT_NEAR(Heading(*u), heading, 1e-5f);
    // Nothing else changes between the two halves, so the turn that follows comes from the flag
    // alone.
    u->mFlags.Clear(26);
    for (int i = 0; i < 30; ++i) mPlane.Update(*u);
    EXPECT_GT(std::fabs(Heading(*u) - heading), 0.1f) << "released, it turns toward the point";
}

TEST_F(AirModels, BankStartsBeyondATenthOfTheTurnRate)
{
    ZVComplexUnit* u = Airplane(4.0f);
    const float m = 0.8f, full = 0.5f;
    // Above a tenth the bank grows evenly to the full angle at the full rate: (0.55 - 0.1) / 0.9 =
    // 0.5, hence half the bank. The sign follows the turn.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {0.05f * m, 0.0f}, {0.1f * m, 0.0f}, {m, full}, {-m, -full}, {0.55f * m, 0.5f * full},
    };
    for (const auto& [w, bank] : cases) EXPECT_NEAR(mPlane.ComputeBankAngle(*u, w), bank, 2e-6f) << w;
    // The bank is measured against this limit, so zero needs an answer of its own rather than a
    // quotient.
    u->GetStats()->mMaxAngularVelocity = 0.0f;
    EXPECT_EQ(mPlane.ComputeBankAngle(*u, 0.3f), 0.0f) << "a class that cannot turn never banks";
}

// One airplane goes through all phases in order, each starting from the position and speed the
// last one left. The phase is chosen by the state code, the physics action and the order, which
// the test sets by hand.
TEST_F(AirModels, AnAirplaneTakesOffCirclesAndLandsOnItsAirport)
{
    ZVUnitClass* field = Class(1450, 1);
    ZVComplexUnit* airport = Unit(field, GE3DPoint(mX, mY + 20.0f, 0.0f));
    ZVComplexUnit* u = Airplane(0.0f);
    u->mRefC.Set(airport);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    u->mCurrentPhysicsOrder = 5;

    // Take-off: the runway ahead, then the climb to the cruise altitude. The
    // class counts a waypoint reached within the square root of the turning
    // radius, while the plane still climbs; the next leg, at cruise
    // altitude, is flown level.
    u->mStateCode = 1002;
    u->mCruiseAltitude = 4.0f;
    u->AddWaypoint(GE3DPoint(mX, mY + 8.0f, 4.0f), true);
    // The step limit keeps a plane that never arrives from hanging the test; the assertion after
    // the loop reports it.
    for (int i = 0; i < 400 && !u->mReachedWaypoint; ++i) mPlane.Update(*u);
    ASSERT_TRUE(u->mReachedWaypoint);
    EXPECT_GT(u->mLocation.GetZ(), 1.0f) << "climbing";
    u->mWaypoints.clear();
    u->AddWaypoint(GE3DPoint(mX, mY + 24.0f, 4.0f), true);
    // The reached mark is still set from the first leg. This loop waits for an update to clear it,
    // otherwise the next one would end at once and the level leg would never be flown.
    for (int i = 0; i < 400 && u->mReachedWaypoint; ++i) mPlane.Update(*u);
    for (int i = 0; i < 400 && !u->mReachedWaypoint; ++i) mPlane.Update(*u);
    ASSERT_TRUE(u->mReachedWaypoint);
    EXPECT_NEAR(u->mLocation.GetZ(), 4.0f, 0.2f);
    u->mWaypoints.clear();

    // Circling at the cruise altitude.
    u->mStateCode = 1010;
    u->mCurrentPhysicsOrder = 1;
    // A full circle of 2 pi at 0.349 radians a second takes 18 s; divided by the step length that
    // gives the updates, and 40 more cover the time the turn needs to build up.
    const int32_t turn = int32_t(std::lround(2.0f * 3.1415927f / 0.34906587f / mDt)) + 40;
    float lowest = 100.0f, highest = -100.0f;
    for (int i = 0; i < turn; ++i) {
        mPlane.Update(*u);
        lowest = std::min(lowest, u->mLocation.GetZ());
        highest = std::max(highest, u->mLocation.GetZ());
    }
    // A band of 1 on either side of the cruise altitude of 4, kept through the whole circle.
    EXPECT_GT(lowest, 3.0f);
    EXPECT_LT(highest, 5.0f);
    EXPECT_GT(u->mVelocity, 1.0f);

    // The approach and the touchdown near the airport.
    u->mStateCode = 1013;
    u->mCurrentPhysicsOrder = 5;
    u->AddWaypoint(GE3DPoint(mX, mY + 20.0f, 0.0f), true);
    // Drops what take-off and circling recorded, so the count below belongs to this landing.
    gEvents.clear();
    float slowest = 100.0f;
    for (int i = 0; i < 2000 && !u->mReachedWaypoint; ++i) {
        mPlane.Update(*u);
        // Speeds count only from the touchdown on. Without a touchdown slowest stays at 100 and
        // the check after the loop fails.
        if (EventCount(147) == 1) slowest = std::min(slowest, u->mVelocity);
    }
    EXPECT_EQ(EventCount(147), 1u) << "the touchdown effect runs once";
    EXPECT_LE(slowest, 0.75f + 1e-5f);
    EXPECT_GE(u->mLocation.GetZ(), 0.0f) << "never below the ground while descending";

    // Braking on the runway.
    u->mWaypoints.clear();
    u->mStateCode = 1014;
    // Stopping needs no waypoint, which is why the path was cleared first.
    u->mCurrentPhysicsAction = kzvPhysicsStop;
    for (int i = 0; i < 400 && u->mVelocity > 0.0f; ++i) mPlane.Update(*u);
    EXPECT_EQ(u->mVelocity, 0.0f);
    const GE3DPoint at = u->mLocation.GetPosition();
    // One more update at zero speed must leave the place exactly as it is, hence the comparison
    // without tolerance.
    mPlane.Update(*u);
    EXPECT_EQ(u->mLocation.GetX(), at.GetX());
    EXPECT_EQ(u->mLocation.GetY(), at.GetY());
}

TEST_F(AirModels, ACarrierPlaneDrawsLargerWithHeightUpToTheRulesShare)
{
    // The kind of base comes from this reader, so the plain ship class below counts as a carrier
    // whatever its data say.
    ZVPMAirplane::SetBasingKindReader([](const ZVUnitClass&) { return ZVPMAirplane::kBasingCarrier; });
    // A static value shared by all airplanes, so it is put back at the end.
    const float saved = ZVPMAirplane::sAltitudeScalePercent;
    ZVPMAirplane::sAltitudeScalePercent = 50.0f;
    ZVUnitClass* ship = Class(1451, 11);
    ZVComplexUnit* carrier = Unit(ship, GE3DPoint(mX, mY, 1.0f));
    ZVComplexUnit* u = Airplane(1.0f);
    u->mRefC.Set(carrier);
    // The growth counts from the carrier's height of 1 and is complete 4 above it: at z 3 it is 2
    // / 4 of 50 percent, so 1.25. At z 9 it stays at 1.5.
    const std::pair<float, float> cases[] = {{1.0f, 1.0f}, {3.0f, 1.25f}, {5.0f, 1.5f}, {9.0f, 1.5f}};
    for (const auto& [z, scale] : cases) {
        GETransformation t = u->mLocation;
        t.SetZ(z);
        u->mLocation = t;
        mPlane.ApplyAltitudeScale(*u);
        EXPECT_NEAR(u->mModelScale, scale, 1e-5f) << z;
    }
    ZVPMAirplane::sAltitudeScalePercent = saved;
}

namespace {

// A deck 6 long along the ship's axis, 1 above its waterline.
bool TestDeck(const ZVComplexUnit& home, GE3DPoint& start, GE3DPoint& end)
{
    const GETransformation& t = home.mLocation;
    GEVector a, b;
    // Apply only turns the offset by the ship's orientation; the ship's position is added
    // afterward. Start is the stern end, 3 behind the middle, and end the bow end, 3 ahead.
    t.Apply(GEVector(0.0f, -3.0f, 1.0f), a);
    t.Apply(GEVector(0.0f, 3.0f, 1.0f), b);
    start = GE3DPoint(t.GetX() + a.GetX(), t.GetY() + a.GetY(), t.GetZ() + a.GetZ());
    end = GE3DPoint(t.GetX() + b.GetX(), t.GetY() + b.GetY(), t.GetZ() + b.GetZ());
    return true;
}

// How far the point lies off the line through the deck's ends.
float OffDeckLine(const GE3DPoint& p, const GE3DPoint& s, const GE3DPoint& e)
{
    const float lx = e.GetX() - s.GetX(), ly = e.GetY() - s.GetY(), lz = e.GetZ() - s.GetZ();
    const float px = p.GetX() - s.GetX(), py = p.GetY() - s.GetY(), pz = p.GetZ() - s.GetZ();
    // The length of the cross product divided by the length of the deck is the distance from the
    // line. For a deck 6 long and a point 1 beside it that is 6 / 6 = 1. The line has no ends
    // here, so a point beyond the bow still counts as 0, and the two deck ends must differ.
    const float cx = py * lz - pz * ly, cy = pz * lx - px * lz, cz = px * ly - py * lx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / std::sqrt(lx * lx + ly * ly + lz * lz);
}

} // namespace

// Flies each case twice, once on a carrier that sails and turns and once on one that lies still. A
// plane that belongs to the deck is checked against the moving deck in each tick; one that does
// not must end up just where its twin does, shifted by the distance between the ships.
TEST_F(AirModels, APlaneOnASailingCarrierKeepsItsPlaceOnTheDeck)
{
    struct Case {
        const char* what;
        bool modelDeck;   // the carrier's model has a deck
        int32_t category; // of the airplane's class: 2 carrier-borne
        int32_t state;
        uint32_t action;
        float speed;
        bool follows;
    };
    // The last two cases each differ in one thing that ends the tie to the deck: the class's
    // category, or a state in which the plane has left it.
    const Case cases[] = {
        {"parked after braking", true, 2, 1014, kzvPhysicsStop, 0.0f, true},
        {"braking after the touchdown", true, 2, 1014, kzvPhysicsStop, 0.6f, true},
        {"taxiing toward the bow", true, 2, 1002, kzvPhysicsFollowPath, 0.3f, true},
        {"parked on a carrier without a deck model", false, 2, 1014, kzvPhysicsStop, 0.0f, true},
        {"an airport's airplane", true, 1, 1014, kzvPhysicsStop, 0.0f, false},
        {"climbing away", true, 2, 1004, kzvPhysicsFollowPath, 0.3f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Set anew in each case, because the reader is static and would otherwise carry over from
        // the one before.
        ZVPMAirplane::SetDeckReader(k.modelDeck ? TestDeck : nullptr);
        // The same airplane on a carrier that lies still, to compare with.
        auto onDeck = [&](ZVComplexUnit* carrier) {
            GE3DPoint s, e;
            // Also used when there is no deck reader, so GetDeck has to supply usable ends for a
            // carrier without a deck model.
            ZVPMAirplane::GetDeck(*carrier, s, e);
            ZVComplexUnit* u = Airplane(e.GetZ());
            u->GetClass()->mCategory = k.category;
            u->mRefC.Set(carrier);
            u->mClearanceGranted = 1;
            u->mStateCode = k.state;
            u->mCurrentPhysicsAction = k.action;
            u->mCurrentPhysicsOrder = 5;
            u->SetVelocity(k.speed);
            // Two short of the deck's end, facing it, with the path ending
            // there.
            GETransformation t = carrier->mLocation;
            // Going back along plain y is right only because both carriers start unturned, with
            // the bow toward +y.
            t.SetPosition(e.GetX(), e.GetY() - 2.0f, e.GetZ());
            u->SetTransformation(t, true);
            u->AddWaypoint(e, true);
            return u;
        };
        ZVComplexUnit* carrier = Unit(Class(1451, 21), GE3DPoint(mX, mY + 10.0f, 0.0f));
        // Eight to the side of the first carrier; the comparison after the loop expects this same
        // offset between the two planes.
        ZVComplexUnit* still = Unit(Class(1452, 21), GE3DPoint(mX - 8.0f, mY + 10.0f, 0.0f));
        ZVComplexUnit* u = onDeck(carrier);
        ZVComplexUnit* twin = onDeck(still);
        GE3DPoint s, e;
        float remaining = 2.0f;
        // Over 60 ticks the carrier covers 3 units and turns by 0.6 radians, far more than the
        // tolerances below could hide.
        for (int i = 0; i < 60; ++i) {
            // The carrier sails ahead and turns to port.
            GETransformation sail = carrier->mLocation;
            GEVector ahead;
            sail.Apply(GEVector(0.0f, 0.05f, 0.0f), ahead);
            const float yaw = ZVPMForwardYaw(sail) + 0.01f;
            sail.SetOrientationYPR(yaw, 0.0f, 0.0f);
            sail.SetPosition(sail.GetX() + ahead.GetX(), sail.GetY() + ahead.GetY(), sail.GetZ());
            // The carrier moves before the plane updates, so the plane has to catch up within the
            // same tick. The deck is read again after the update and compared in its new place.
            carrier->SetTransformation(sail, true);
            mPlane.Update(*u);
            mPlane.Update(*twin);
            if (!k.follows) continue;
            ZVPMAirplane::GetDeck(*carrier, s, e);
            const GE3DPoint at = u->mLocation.GetPosition();
            if (k.modelDeck) {
                EXPECT_LT(OffDeckLine(at, s, e), 0.02f) << i;
            }
            const float d = u->mLocation.DistanceTo(e);
            if (k.speed == 0.0f) {
                // A parked plane keeps its 2 units to the deck's end and turns with the ship as if
                // fixed to it.
                EXPECT_NEAR(d, 2.0f, 1e-3f) << i;
                EXPECT_NEAR(ZVPMForwardYaw(u->mLocation), ZVPMForwardYaw(carrier->mLocation), 1e-4f) << i;
            } else {
                // A rolling plane may close in on the end but not lose ground, so the limit is the
                // distance of the tick before.
                EXPECT_LE(d, remaining + 1e-4f) << "never falls back along the deck, tick " << i;
            }
            remaining = d;
            ASSERT_FALSE(u->mWaypoints.empty());
            // No tolerance: the last waypoint has to be the deck's present end itself.
            EXPECT_EQ(u->mWaypoints.back().mPoint.GetX(), e.GetX()) << "the path ends at the deck's end";
        }
        if (!k.follows) {
            // What the carrier did made no difference.
            const GE3DPoint a = u->mLocation.GetPosition(), b = twin->mLocation.GetPosition();
            // Only position is compared. The sailing carrier would have dragged the plane some 3
            // units along if it still had a hold on it.
            EXPECT_NEAR(a.GetX() - b.GetX(), 8.0f, 1e-3f);
            EXPECT_NEAR(a.GetY(), b.GetY(), 1e-3f);
            EXPECT_NEAR(a.GetZ(), b.GetZ(), 1e-3f);
        }
        // Later cases place planes on the same spots, so both give up their path, their carrier
        // and their tile.
        for (ZVComplexUnit* plane : {u, twin}) {
            plane->mWaypoints.clear();
            plane->mRefC.Set(nullptr);
            if (plane->GetTile() != nullptr) plane->GetClass()->RemoveFromTile(*plane);
        }
    }
}

TEST_F(AirModels, OnlyAFarEnoughMoveOfTheDeckEndCountsWhileBraking)
{
    ZVComplexUnit* u = Airplane(1.0f);
    const GE3DPoint end(mX, mY + 5.0f, 1.0f);
    EXPECT_FALSE(ZVPMAirplane::HasDeckPointMoved(*u, end)) << "without a path";
    struct Case {
        int32_t state;
        float dx, dz;
        bool moved;
    };
    // Compares the path's last waypoint with the deck's end. A sideways shift of 0.01 counts in
    // both states, but while braking (1014) a height difference of 0.5 is ignored and 1.0 is not;
    // in state 1002 the 0.5 counts already.
    const Case cases[] = {
        {1014, 0.0f, 0.0f, false}, {1014, 0.0f, 0.5f, false}, {1014, 0.0f, 1.0f, true}, {1014, 0.01f, 0.0f, true},
        {1002, 0.0f, 0.0f, false}, {1002, 0.0f, 0.5f, true},  {1002, 0.01f, 0.0f, true},
    };
    for (const Case& k : cases) {
        u->mWaypoints.clear();
        u->AddWaypoint(GE3DPoint(end.GetX() + k.dx, end.GetY(), end.GetZ() + k.dz), true);
        u->mStateCode = k.state;
        EXPECT_EQ(ZVPMAirplane::HasDeckPointMoved(*u, end), k.moved) << k.state << " " << k.dx << " " << k.dz;
    }
}

TEST_F(AirModels, ARollManeuverEndsAndTheRollReturnsToTheFlightRoll)
{
    ZVComplexUnit* u = Airplane(4.0f);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    u->mCurrentPhysicsOrder = 5;
    u->SetVelocity(4.0f);
    // Starts from an empty record, since the updates keep their progress in it. Word 4 selects the
    // roll, and byte 2 is set when the roll itself is over.
    u->mManeuver = ZVManeuverRecord();
    u->mManeuver.mPresent = 1;
    u->mManeuver.mWord = 4;
    // Ten simulated seconds, above the 7.6 the roll needs, so only a roll that does not end
    // reaches the limit.
    const int32_t limit = int32_t(10000.0f / ZVGetSimulationClock().mStepMilliseconds);
    int32_t ticks = 0;
    float greatest = 0.0f;
    while (u->mManeuver.mBytes[2] == 0 && ticks < limit) {
        mPlane.Update(*u);
        greatest = std::max(greatest, std::fabs(u->mManeuver.mOrientations[0].GetRoll()));
        ++ticks;
    }
    EXPECT_EQ(EventCount(154), 1u);
    ASSERT_LT(ticks, limit);
    // Half a turn of the phase takes 7,600 ms.
    EXPECT_NEAR(float(ticks) * ZVGetSimulationClock().mStepMilliseconds, 7600.0f,
                2.0f * ZVGetSimulationClock().mStepMilliseconds);
    EXPECT_GT(greatest, 3.0f) << "the roll went all the way round";
    // The second part: the word stays at 4 while the leftover roll is worked off and goes to 0
    // only then.
    for (int i = 0; i < limit && u->mManeuver.mWord != 0; ++i) mPlane.Update(*u);
    EXPECT_EQ(u->mManeuver.mWord, 0u) << "the record is reset once the roll is back";
}

TEST_F(AirModels, ACrashIntoWaterRunsBothEffectsAndTheWreckSinks)
{
    ZVComplexUnit* u = Airplane(2.0f);
    // Lowers a strip 7 tiles wide and 31 long under the whole flight path, so the airplane comes
    // down in water wherever the fall ends.
    for (int32_t dx = -3; dx <= 3; ++dx)
        for (int32_t dy = 0; dy <= 30; ++dy)
            mScene->GetMap()
                .GetTileAt((unsigned long)(int32_t(mX) + dx), (unsigned long)(int32_t(mY) + dy))
                ->SetElevation(-0.5f);
    // A fixed draw makes the choice repeatable: 0.25 × 40 picks animation 10, which is checked
    // after the impact.
    ZVPMAirplane::SetRandomSource([] { return 0.25; });
    ZVPMAirplane::SetCrashAnimationPicker([](const ZVComplexUnit&, double draw) { return int32_t(draw * 40.0); });
    u->mCurrentPhysicsAction = kzvPhysicsDying;
    u->SetVelocity(2.0f);
    for (int i = 0; i < 2000 && u->mLocation.GetZ() > 0.0f; ++i) mPlane.Update(*u);
    EXPECT_EQ(EventCount(121), 1u);
    EXPECT_EQ(EventCount(5), 1u);
    EXPECT_EQ(u->mAnimation, 10);
    // Taken after the impact, so the comparison below sees only the sinking and not the dive.
    const float pitch = u->mOrientation.GetPitch();
    for (int i = 0; i < 200; ++i) {
        const float z = u->mLocation.GetZ();
        mPlane.Update(*u);
        // The wreck sinks at 0.15 a second, so each update takes off 0.15 times the step length.
        EXPECT_NEAR(u->mLocation.GetZ(), z - 0.15f * mDt, 1e-5f);
    }
    EXPECT_LT(u->mOrientation.GetPitch(), pitch) << "the nose sinks toward straight down";
    EXPECT_EQ(u->mVelocity, 0.0f);
    EXPECT_EQ(EventCount(121), 1u) << "the impact runs once";
    // TearDown does not reset these two, so the test has to.
    ZVPMAirplane::SetRandomSource(nullptr);
    ZVPMAirplane::SetCrashAnimationPicker(nullptr);
}

TEST_F(AirModels, ABirdWithoutWaypointsFliesAheadAtTheClearanceOfTheTilesAround)
{
    ZVComplexUnit* u = Bird(4.0f);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    u->mCurrentPhysicsOrder = 5;
    u->SetVelocity(2.0f);
    // A hill ahead: the tiles under the flight path rise to 6.
    for (int32_t dx = -2; dx <= 2; ++dx)
        for (int32_t dy = 6; dy <= 9; ++dy)
            mScene->GetMap()
                .GetTileAt((unsigned long)(int32_t(mX) + dx), (unsigned long)(int32_t(mY) + dy))
                ->SetElevation(6.0f);
    float highestCruise = 0.0f;
    const float x = u->mLocation.GetX();
    for (int i = 0; i < 150; ++i) {
        mAnimal.Update(*u);
        // The altitude is worked out anew in the updates: the larger of the class's flight height
        // of 4 and the highest tile near the path. Over flat ground that is 4, at the hill 6 and
        // not 6 + 4.
        highestCruise = std::max(highestCruise, u->mCruiseAltitude);
        EXPECT_GE(u->mCruiseAltitude, 4.0f) << "never below the class's flight height";
    }
    EXPECT_FLOAT_EQ(highestCruise, 6.0f);
    EXPECT_NEAR(u->mLocation.GetX(), x, 1e-3f) << "straight ahead";
    // Past the last row of the hill, so the bird has crossed it and not stopped before it.
    EXPECT_GT(u->mLocation.GetY(), mY + 10.0f);
    EXPECT_EQ(u->mOrientation.GetRoll(), 0.0f) << "animals do not rock";
}

TEST_F(AirModels, ASwoopDipsTowardTheGroundAndClimbsBack)
{
    ZVComplexUnit* u = Bird(4.0f);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    u->mCurrentPhysicsOrder = 5;
    u->SetVelocity(2.0f);
    const GE3DPoint start = u->mLocation.GetPosition();
    const GE3DPoint point(mX, mY + 14.0f, 4.0f);
    u->AddWaypoint(point, true);
    u->mManeuver = ZVManeuverRecord();
    u->mManeuver.mPresent = 1;
    u->mManeuver.mWord = 1;
    // Point 0 is the target of the swoop and point 1 the place it began; both must be filled in
    // before the first update.
    u->mManeuver.mPoints[0] = point;
    u->mManeuver.mPoints[1] = start;
    float lowest = 100.0f, previous = u->mLocation.GetZ();
    bool descended = false;
    // Ends when an update changes the maneuver's word, or after 400 steps.
    for (int i = 0; i < 400 && u->mManeuver.mWord == 1; ++i) {
        mAnimal.Update(*u);
        const float z = u->mLocation.GetZ();
        // The swoop may come no closer to the ground than 0.2.
        EXPECT_GE(z, 0.2f - 1e-5f);
        // The height may change by no more than the distance flown in one step plus 0.2, which
        // rules out a jump between two phases of the swoop.
        EXPECT_LE(std::fabs(z - previous), u->mVelocity / ZVGetSimulationClock().mStepRate + 0.2f);
        if (z < previous) descended = true;
        lowest = std::min(lowest, z);
        previous = z;
    }
    EXPECT_TRUE(descended);
    EXPECT_LT(lowest, 2.0f);
}

TEST_F(AirModels, AFallingBirdDropsAtLeastAMinimumAndLevelsOut)
{
    ZVComplexUnit* level = Bird(3.0f);
    level->mCurrentPhysicsAction = kzvPhysicsDying;
    // A bird without any pitch gains no drop from its attitude, so this run shows the minimum of
    // 0.0125 per update alone.
    for (int i = 0; i < 30; ++i) {
        const float z = level->mLocation.GetZ();
        mAnimal.Update(*level);
        EXPECT_LE(level->mLocation.GetZ(), z - 0.0125f + 1e-6f) << i;
    }
    // Frees the tile for the second bird, which starts at the same spot.
    if (level->GetTile() != nullptr) level->GetClass()->RemoveFromTile(*level);
    ZVComplexUnit* u = Bird(3.0f);
    // Yaw, pitch and roll in this order: the bird starts pitched by 0.4 and rolled by 0.3, and
    // both have to shrink.
    u->SetOrientation(GEOrientation(0.0f, 0.4f, 0.3f), false);
    u->mCurrentPhysicsAction = kzvPhysicsDying;
    const float z = u->mLocation.GetZ();
    for (int i = 0; i < 30; ++i) mAnimal.Update(*u);
    EXPECT_LT(u->mLocation.GetZ(), z);
    EXPECT_LT(std::fabs(u->mOrientation.GetPitch()), 0.4f);
    EXPECT_LT(std::fabs(u->mOrientation.GetRoll()), 0.3f);
}

TEST_F(AirModels, TwoFlightsFromTheSameStartMatchStepForStep)
{
    std::vector<float> runs[2];
    // Both runs use the same model object, so anything it kept from the first flight would show up
    // in the second.
    for (auto& run : runs) {
        ZVComplexUnit* u = Airplane(4.0f);
        u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        u->mCurrentPhysicsOrder = 5;
        u->SetVelocity(2.0f);
        u->AddWaypoint(GE3DPoint(mX + 6.0f, mY + 12.0f, 4.0f), true);
        for (int i = 0; i < 120; ++i) {
            mPlane.Update(*u);
            run.push_back(u->mLocation.GetX());
            run.push_back(u->mLocation.GetY());
            run.push_back(u->mLocation.GetZ());
        }
        if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
    }
    // Exact comparison of all 360 values; a tolerance would let small differences through that
    // grow over a long simulation.
    EXPECT_EQ(runs[0], runs[1]);
}
