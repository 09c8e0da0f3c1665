// Aircraft: the cargo a bomber draws, landing requests that are refused,
// and the airport's launch choice, clearance and launch.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// Passes state between the tests and the service stubs in AirTest. The two unit pointers steer
// what the stubs answer; the counters and the request list record what the code under test asked
// for. It lives in the global gAir, so the stub lambdas reach it without a capture.
struct AirLog {
    int mLandingRequests = 0;
    int mCancelled = 0;
    // What the airport search answers; null stands for no airport with room.
    ZVComplexUnit* mAirport = nullptr;
    // The one unit that lookup by id can find. Any other id, or null here, makes the lookup give
    // null.
    ZVComplexUnit* mLookedUp = nullptr;
    std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>> mTakeoffRequests; // airport, aircraft
};
AirLog gAir;

// Supplies a plane class, an airport class and stubbed economy services. SetUp clears gAir first,
// so no test sees the counts or pointers of the one before it.
class AirTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gAir = AirLog();
        mPlane = MakeRegistered(50, 3, 80);
        mPlane->mOccupancy = 1;
        mField = MakeRegistered(51, 2, 600);
        ZVEconomyServices& es = ZVGetEconomyServices();
        // Answers with a nonzero code, which the caller takes as a refusal, so a landing request
        // in these tests is counted but not granted.
        es.mRequestLanding = [](ZVComplexUnit&) -> long {
            ++gAir.mLandingRequests;
            return 7;
        };
        es.mFindAirportWithRoom = [](ZVComplexUnit&) { return gAir.mAirport; };
        // A successful lookup adds a reference that the caller must give back. The clearance test
        // compares the reference count before and after to prove it does.
        es.mGetUnit = [](uint32_t id) -> ZVComplexUnit* {
            if (gAir.mLookedUp == nullptr || gAir.mLookedUp->GetID() != id) return nullptr;
            gAir.mLookedUp->Reference();
            return gAir.mLookedUp;
        };
        es.mCancelRequests = [](RTSPlayer*, int32_t, ZVComplexUnit&) { ++gAir.mCancelled; };
        // Forwards to the real setter, so an airport assigned through the service shows up on the
        // aircraft itself.
        es.mSetAirport = [](ZVComplexUnit& aircraft, ZVComplexUnit* airport) { aircraft.SetHomeAirport(airport); };
        es.mRequestTakeoff = [](ZVComplexUnit& airport, ZVComplexUnit& aircraft) -> long {
            gAir.mTakeoffRequests.emplace_back(&airport, &aircraft);
            return 0;
        };
    }
    ZVUnitClass* mPlane = nullptr;
    ZVUnitClass* mField = nullptr;
};

// Checks the limits of a random draw, since the exact list depends on the generator. A weightless
// candidate would never use up room and a negative one would add some, so one of either empties
// the whole result, even beside a usable candidate.
TEST_F(AirTest, CargoChoiceFillsTheHoldAndEndsOnWeightlessOrEndlessCandidates)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> candidates;
        int32_t capacity;
        size_t most; // the longest list the draw may give
    };
    const Case cases[] = {
        {"two weights", {{1, 3}, {2, 5}}, 10, 3},
        {"a weightless candidate", {{1, 3}, {2, 0}}, 10, 0},
        {"a negative weight", {{1, -2}}, 10, 0},
        {"nothing fits", {{1, 30}}, 10, 0},
        {"no candidates", {}, 10, 0},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> cargo = ZVUCAirplane::ChooseCargo(c.candidates, c.capacity);
        EXPECT_LE(cargo.size(), c.most) << c.name;
        int32_t used = 0;
        // Turns the drawn ids back into weight. Ids are unique within a case, so each drawn entry
        // is counted once.
        for (int32_t id : cargo)
            for (const auto& [cid, w] : c.candidates)
                if (cid == id) used += w;
        EXPECT_LE(used, c.capacity) << c.name;
        // The cases that must stay empty have used 0, and 0 + 3 is below 10, so the fill check
        // would fail for them.
        if (c.most > 0) {
            // The draw must go on while something still fits. After 3 + 3 the room left is 4 and
            // the weight 3 still fits; stopping there gives 6 + 3 = 9, under 10, and fails. The
            // full holds 8, 9 and 10 pass.
            EXPECT_GE(used + 3, c.capacity) << c.name;
        }
    }
    // A hold that a light candidate never fills stops after 1,000 draws.
    EXPECT_EQ(ZVUCAirplane::ChooseCargo({{1, 1}}, 1 << 30).size(), size_t(ZVUCAirplane::kMaxCargoDraws));
    // The same generator state gives the same cargo.
    mRandom.SetSeed(77);
    const auto first = ZVUCAirplane::ChooseCargo({{1, 3}, {2, 5}, {3, 2}}, 40);
    // The first draw has moved the generator on, so it must be seeded again before the second. At
    // least eight draws are needed to fill 40 with weights up to 5, which makes a chance match
    // unlikely.
    mRandom.SetSeed(77);
    EXPECT_EQ(ZVUCAirplane::ChooseCargo({{1, 3}, {2, 5}, {3, 2}}, 40), first);
}

// Enters state 1021 twice with the landing request refused both times. With an airport available
// the state is deferred for another try; with none the plane is lost and nothing more is deferred.
TEST_F(AirTest, ARefusedLandingRetriesThroughTheOwnerOnceATick)
{
    ZVComplexUnit* plane = Make(mPlane, 0, 0, 0);
    gAir.mAirport = Make(mField, 5, 5, 0);
    plane->SetState(1021);
    // SetState alone does not run the entry action, which is why each test calls EnterState as
    // well. If both ran it, the request count below would be 2.
    mPlane->EnterState(*plane);
    EXPECT_EQ(gAir.mLandingRequests, 1);
    EXPECT_EQ(gCombatLog.mDeferred, std::vector<int32_t>{1021});
    EXPECT_GT(plane->mHitPoints, 0);
    // No airport with room: the aircraft is lost.
    gAir.mAirport = nullptr;
    mPlane->EnterState(*plane);
    EXPECT_EQ(gAir.mLandingRequests, 2);
    EXPECT_EQ(gCombatLog.mDeferred.size(), 1u);
    EXPECT_TRUE(gCombatLog.Shown(plane, 148));
}

// The chosen aircraft still exists and can be looked up, but was never loaded into the airport's
// hold. The check must then refuse, cancel the request, release the looked-up reference and clear
// the choice to 0xFFFFFFFF.
TEST_F(AirTest, TheClearanceCheckHandsBackTheReferenceOfAGoneAircraft)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    ZVComplexUnit* gone = Make(mPlane, 4, 0, 0);
    gAir.mLookedUp = gone;
    field->mEconomy.mNextLaunchId = gone->GetID();
    // Read after all setup, so that the lookup's extra reference is the one change the check could
    // leave behind.
    const unsigned long before = gone->GetReferenceCount();
    const auto granted = ZVUCBuilding::GetBuildingConditionTest(13001);
    EXPECT_FALSE(granted(field, nullptr));
    EXPECT_EQ(gone->GetReferenceCount(), before);
    EXPECT_EQ(gAir.mCancelled, 1);
    EXPECT_EQ(field->mEconomy.mNextLaunchId, 0xFFFFFFFFu);
}

// Follows one launch through its three steps: condition 13000 chooses an aircraft and stores its
// id, condition 13001 tests the clearance of that id, and state 13002 releases the aircraft from
// the hold. Each step relies on what the one before it left in mNextLaunchId.
TEST_F(AirTest, TheAirportLaunchesACommandedUndamagedAircraft)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    field->mFreeCapacity = 4;
    // Made off the map, as production makes them.
    ZVComplexUnit* damaged = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    ZVComplexUnit* ready = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    ASSERT_EQ(field->LoadUnit(damaged, false, false), 0);
    ASSERT_EQ(field->LoadUnit(ready, false, false), 0);
    // Damaged after loading, and loaded ahead of the other, so a choice by loading order alone
    // would pick the wrong plane.
    damaged->SetHitPoints(40, false);
    // Standing orders of the role: a fighter (type 5) takes queue 1.
    mPlane->mUnitType = 5;
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 1u);
    mPlane->mUnitType = 20;
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 2u);
    // The type is still 20, which gave queue 2 above, so the flag outranks the type. These edits
    // are to the shared class and hold for both planes for the rest of the test.
    mPlane->mClassFlags.Set(32);
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 4u);
    const auto available = ZVUCBuilding::GetBuildingConditionTest(13000);
    // Both planes are aboard but have no orders yet, so neither may be chosen.
    EXPECT_FALSE(available(field, nullptr));
    // Both planes get the same order, which leaves the hit points as the difference that decides
    // the choice.
    damaged->AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 1);
    ready->AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 1);
    EXPECT_TRUE(available(field, nullptr));
    // The condition is more than a query: answering true also stores the chosen id, which the
    // clearance check and the launch read next.
    EXPECT_EQ(field->mEconomy.mNextLaunchId, ready->GetID());

    ready->mClearanceGranted = 1;
    // gAir.mLookedUp is null here, so lookup by id finds nothing and the grant must come from the
    // aircraft in the hold.
    EXPECT_TRUE(ZVUCBuilding::GetBuildingConditionTest(13001)(field, nullptr));
    field->SetState(13002);
    mField->EnterState(*field);
    EXPECT_EQ(field->GetCargoUnitById(ready->GetID()), nullptr);
    EXPECT_EQ(ready->GetStateCode(), 1000u);
    EXPECT_EQ(field->mEconomy.mNextLaunchId, 0xFFFFFFFFu);
    // The launch takes out the chosen aircraft and leaves the other aboard.
    EXPECT_NE(field->GetCargoUnitById(damaged->GetID()), nullptr);
}

// Waiting for take-off clearance, the airport asks its control to clear
// the aircraft it chose, once; with none chosen, or one no longer in its
// hold, it asks nothing.
TEST_F(AirTest, WaitingForClearanceAsksTheControlToClearTheChosenAircraft)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    field->mFreeCapacity = 4;
    ZVComplexUnit* held = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    // A live plane with a valid id that is never loaded, to tell "not in the hold" apart from
    // "none chosen".
    ZVComplexUnit* outside = Make(mPlane, 6, 6, 0);
    ASSERT_EQ(field->LoadUnit(held, false, false), 0);
    // Runs one entry into state 13001 with the given choice. The log is cleared first and returned
    // as a copy, so each result holds the requests of its own call alone.
    const auto wait = [&](uint32_t next) {
        gAir.mTakeoffRequests.clear();
        field->mEconomy.mNextLaunchId = next;
        field->SetState(13001);
        mField->EnterState(*field);
        return gAir.mTakeoffRequests;
    };
    using Requests = std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>;
    EXPECT_EQ(wait(held->GetID()), (Requests{{field, held}}));
    EXPECT_EQ(wait(0xFFFFFFFFu), Requests{});
    EXPECT_EQ(wait(outside->GetID()), Requests{});
}

// Each flight state's entry action, one case a state: what is set up
// before it, and what the plane shows after it.
TEST_F(AirTest, EveryFlightStateSetsUpItsFlight)
{
    mPlane->mCategory = 1;
    // Values the checks below find again on the plane: take-off gives it ammunition 3 and flight
    // time 9000, and state 2016 sets its cruise altitude to 6.
    mPlane->mCruiseHeight = 6.0f;
    mPlane->mAmmunition = 3;
    Stats(mPlane).mFlightTime = 9000;
    struct Case {
        const char* what;
        int32_t state;
        // May be null when a state needs no setup; the loop tests for that. The after function is
        // called without a test, so every row must have one.
        std::function<void(ZVComplexUnit& plane, ZVComplexUnit& field)> before;
        std::function<void(const ZVComplexUnit& plane, const ZVComplexUnit& field)> after;
    };
    auto waypoints = [](ZVComplexUnit& u, int n) {
        for (int i = 0; i < n; ++i) ZVUnitClass::AddWaypointAtHeight(u, 22.0f + float(i), 22.0f, 6.0f, true);
    };
    auto order = [](ZVComplexUnit& u) {
        u.AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 0);
    };
    const Case cases[] = {
        {"takeoff from the home airport", 1000, [&](ZVComplexUnit& p, ZVComplexUnit& f) { p.SetHomeAirport(&f); order(p); },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             EXPECT_GT(p.mHitPoints, 0);
             EXPECT_EQ(p.mCurrentPhysicsOrder, 5);
             EXPECT_EQ(p.mFlightTime, 9000);
             EXPECT_EQ(p.mAmmunition, 3);
             EXPECT_GT(p.mWaypoints.size(), 2u) << "two climb-out waypoints and the leg to the order";
         }},
        {"takeoff with no airport anywhere", 1000, nullptr,
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mHitPoints, 0); }},
        {"climb", 1004, [](ZVComplexUnit& p, ZVComplexUnit&) { p.mCurrentPhysicsAction = 3; p.mReachedWaypoint = 1; },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             // The setup made the action 3 and the reached flag 1, so the zeros here can only come
             // from the entry action.
             EXPECT_EQ(p.mCurrentPhysicsAction, 0);
             EXPECT_EQ(p.mCurrentPhysicsOrder, 5);
             EXPECT_EQ(p.mReachedWaypoint, 0);
         }},
        {"continue to fly", 1007, [&](ZVComplexUnit& p, ZVComplexUnit&) { waypoints(p, 3); },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             // Three waypoints went in, so continuing uses up exactly one.
             EXPECT_EQ(p.mWaypoints.size(), 2u);
             EXPECT_EQ(p.mCurrentPhysicsOrder, 5);
         }},
        {"continue to taxi without a runway", 1003, [&](ZVComplexUnit& p, ZVComplexUnit&) { waypoints(p, 2); },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mWaypoints.size(), 1u); }},
        {"circle", 1008, [&](ZVComplexUnit& p, ZVComplexUnit&) { order(p); p.mCombat.mInitialContactHeading = 1.0f; },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             EXPECT_EQ(p.GetCurrentGoal(), nullptr) << "a move order is given up";
             // Either value is accepted, so the test does not fix which of the two the plane gets.
             EXPECT_TRUE(p.mCurrentPhysicsOrder == 0 || p.mCurrentPhysicsOrder == 1);
             // The heading is reset to -10000 and not to 0, because 0 is a real heading, as the
             // check range row shows.
             EXPECT_EQ(p.mCombat.mInitialContactHeading, -10000.0f);
         }},
        {"land without a runway", 1011, [&](ZVComplexUnit& p, ZVComplexUnit& f) {
             p.SetHomeAirport(&f);
             order(p);
         }, [](const ZVComplexUnit& p, const ZVComplexUnit& f) {
             EXPECT_GE(p.mWaypoints.size(), 5u) << "the approach and the descent";
             EXPECT_EQ(p.mCurrentPhysicsOrder, 5);
             const ZVUnitGoal* goal = p.GetCurrentGoal();
             // A failed ASSERT returns from this lambda alone; the loop still goes on to the
             // remaining rows.
             ASSERT_NE(goal, nullptr);
             EXPECT_EQ(goal->GetType(), kzvGoalLocation);
             GE3DPoint to;
             goal->GetTargetPoint(to);
             // The order given in the setup aimed at x 30, so a match with the airport proves that
             // landing put its own goal in place as the current one.
             EXPECT_EQ(to.GetX(), f.mPosition.GetX());
         }},
        {"brake", 1014, [](ZVComplexUnit& p, ZVComplexUnit&) { p.mReachedWaypoint = 1; },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             EXPECT_EQ(p.mReachedWaypoint, 0);
             EXPECT_EQ(p.mCurrentPhysicsOrder, 5);
         }},
        {"wait for landing clearance", 1009, [](ZVComplexUnit& p, ZVComplexUnit&) { p.mReachedWaypoint = 1; },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mReachedWaypoint, 0); }},
        {"holding pattern over the home airport", 1010, [](ZVComplexUnit& p, ZVComplexUnit& f) { p.SetHomeAirport(&f); },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             EXPECT_GT(p.mHitPoints, 0);
             EXPECT_FALSE(p.mWaypoints.empty());
             EXPECT_TRUE(p.mCurrentPhysicsOrder == 0 || p.mCurrentPhysicsOrder == 1);
         }},
        {"holding pattern with no airport anywhere", 1010, nullptr,
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mHitPoints, 0); }},
        {"emergency takeoff with too short a way", 1016, [&](ZVComplexUnit& p, ZVComplexUnit& f) {
             // An airport is on offer here too, so the loss comes from the three waypoints being
             // too few. The next row differs by one more waypoint and survives.
             gAir.mAirport = &f;
             waypoints(p, 3);
         }, [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mHitPoints, 0); }},
        {"emergency takeoff to an airport with room", 1016, [&](ZVComplexUnit& p, ZVComplexUnit& f) {
             gAir.mAirport = &f;
             waypoints(p, 4);
         }, [](const ZVComplexUnit& p, const ZVComplexUnit& f) {
             EXPECT_GT(p.mHitPoints, 0);
             EXPECT_EQ(p.mRefC.Get(), &f);
             EXPECT_EQ(p.GetStateCode(), 1021u);
             // The emergency take-off runs on into state 1021, whose entry makes this request. The
             // stub refuses it, but an airport with room exists, so the plane lives.
             EXPECT_EQ(gAir.mLandingRequests, 1);
         }},
        {"board the home airport", 1018, [](ZVComplexUnit& p, ZVComplexUnit& f) {
             f.mFreeCapacity = 4;
             p.SetHomeAirport(&f);
             p.mCruiseAltitude = 5.0f;
         }, [](const ZVComplexUnit& p, const ZVComplexUnit& f) {
             EXPECT_NE(f.GetCargoUnitById(p.GetID()), nullptr);
             // Once aboard, the plane no longer refers to its airport, and its outstanding request
             // is cancelled.
             EXPECT_EQ(p.mRefC.Get(), nullptr);
             EXPECT_EQ(p.mCruiseAltitude, 0.0f);
             EXPECT_EQ(gAir.mCancelled, 1);
         }},
        {"circle the air traffic controller", 1022, [](ZVComplexUnit& p, ZVComplexUnit&) { p.mCurrentPhysicsOrder = 5; },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mCurrentPhysicsOrder, 0); }},
        {"check range records the first contact", 2013, nullptr, [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             EXPECT_EQ(p.mCombat.mInitialContactHeading, 0.0f);
             EXPECT_EQ(p.mCombat.mInitialContact[0], p.mPosition.GetX());
         }},
        {"the first attack state climbs to cruise height", 2016, nullptr,
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_EQ(p.mCruiseAltitude, 6.0f); }},
        {"rotting on land", 6002, nullptr,
         [](const ZVComplexUnit& p, const ZVComplexUnit&) { EXPECT_TRUE(gCombatLog.Shown(&p, 4)); }},
        {"a finished bombing run", 2037, [](ZVComplexUnit& p, ZVComplexUnit&) { p.mFlags.Set(26); },
         [](const ZVComplexUnit& p, const ZVComplexUnit&) {
             // Entry clears the flag the setup raised and starts the bomb bay countdown.
             EXPECT_FALSE(p.mFlags.Test(26));
             EXPECT_EQ(p.mBombBayCountdown, 5000);
         }},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows set mAirport and expect counts of exactly 1, so leftovers from an earlier row would
        // break them. gCombatLog is not cleared here; the row that reads it asks by plane.
        gAir = AirLog();
        ZVComplexUnit* field = Make(mField, x, 0, 0);
        // The boarding plane comes down off the map, where a landed plane
        // taxies into its hold.
        const bool boards = c.state == 1018;
        ZVComplexUnit* plane = boards ? Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0)
                                      : Make(mPlane, x, 2, 0, 3.0f);
        // Units of earlier rows are not removed by the loop, so each row moves one step along to
        // get its own place.
        x += 1.0f;
        if (c.before) c.before(*plane, *field);
        plane->SetState(uint32_t(c.state));
        mPlane->EnterState(*plane);
        c.after(*plane, *field);
    }
}

// Told to stand idle, an airplane in flight circles instead.
TEST_F(AirTest, AnAirplaneReturnsToIdleOnlyFromIdleAndElseCircles)
{
    for (const uint32_t from : {5000u, 1006u}) {
        // The remainder spreads the two planes out: 5000 % 7 is 2 and 1006 % 7 is 5, so they do
        // not share a spot.
        ZVComplexUnit* plane = Make(mPlane, 0, float(from % 7), 0, 3.0f);
        plane->SetState(from);
        mPlane->ReturnToIdle(*plane);
        // Idle state 5000 stays as it is, while 1006 goes to 1008, the circling state. No
        // EnterState call is needed, as ReturnToIdle changes the state itself.
        EXPECT_EQ(plane->GetStateCode(), from == 5000u ? 5000u : 1008u) << from;
    }
}

} // namespace
