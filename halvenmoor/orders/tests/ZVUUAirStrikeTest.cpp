/*
 * Checks how an air strike is planned, how it is launched and where an attacker stops short of its
 * target. The planning tests pass plain points and a map size and compare the resulting entry,
 * exit, formation and drop points. The launch tests add registered classes, players and a charge
 * counter reached through the global air strike services, so they also show what a refused launch
 * leaves untouched. The geometry test at the end needs no setup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "halvenmoor/orders/ZVUUAirStrike.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

TEST(AirStrikePlan, SevenAircraftFlyAChevronOfFiveAndOneOfTwo)
{
    // Launcher (20, 40), target (60, 40) on a 100 x 100 map: the line leaves
    // at (100, 40) and, behind the launcher, once |x| reaches the map's
    // width, at (-100, 40).
    ZVAirStrikePlan plan;
    ASSERT_TRUE(ZVUUPlanAirStrike(GE3DPoint(20, 40, 0), GE3DPoint(60, 40, 0), 7, 100, 100, plan));
    EXPECT_NEAR(plan.mExit.GetX(), 100.0f, 1e-4);
    EXPECT_NEAR(plan.mEntry.GetX(), -100.0f, 1e-4);
    const float s = 2.5980762f; // 3 sin 60
    // Each wing place lies 1.2 from the one before, 60 degrees off the flight line: 0.6 back and
    // 1.2 sin 60, about 1.04, to the side. The second chevron starts 3 behind the first leader,
    // and its one wing place brings the count to seven.
    const float expected[7][2] = {{-100.0f, 40.0f},          {-100.6f, 40.0f + 0.4f * s}, {-100.6f, 40.0f - 0.4f * s},
                                  {-101.2f, 40.0f + 0.8f * s}, {-101.2f, 40.0f - 0.8f * s}, {-103.0f, 40.0f},
                                  {-103.6f, 40.0f + 0.4f * s}};
    ASSERT_EQ(plan.mFormation.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(plan.mFormation[k].GetX(), expected[k][0], 1e-3) << k;
        EXPECT_NEAR(plan.mFormation[k].GetY(), expected[k][1], 1e-3) << k;
        // The formation laid around the target: its box centre (-101.8, 40).
        EXPECT_NEAR(plan.mDrops[k].GetX(), expected[k][0] + 101.8f + 60.0f, 1e-3) << k;
        EXPECT_NEAR(plan.mDrops[k].GetY(), expected[k][1], 1e-3) << k;
    }
}

TEST(AirStrikePlan, ATargetNearTheExitIsPulledInward)
{
    ZVAirStrikePlan plan;
    ASSERT_TRUE(ZVUUPlanAirStrike(GE3DPoint(20, 40, 0), GE3DPoint(95, 40, 0), 5, 100, 100, plan));
    // The target at 95 is only 5 from the exit at 100. It moves back along the line to 89, which
    // leaves 11, more than the 10 checked next.
    EXPECT_NEAR(plan.mTarget.GetX(), 89.0f, 1e-3);
    EXPECT_GT(std::hypot(plan.mExit.GetX() - plan.mTarget.GetX(), plan.mExit.GetY() - plan.mTarget.GetY()), 10.0f);
}

TEST(AirStrikePlan, TheFlightLineLeavesWhereTheTilesEnd)
{
    // The tiles of a 100 x 100 grid fill the diamond |x - 50| + |y - 50| <= 40:
    // from (30, 50) over (60, 50) the line leaves at x 91 ahead and x 9
    // behind, not at the grid's edges.
    const auto diamond = [](uint32_t x, uint32_t y) {
        // The casts matter: with unsigned coordinates, 30 - 50 would wrap to a huge number instead
        // of giving -20.
        return std::abs(int32_t(x) - 50) + std::abs(int32_t(y) - 50) <= 40;
    };
    ZVAirStrikePlan plan;
    ASSERT_TRUE(ZVUUPlanAirStrike(GE3DPoint(30, 50, 0), GE3DPoint(60, 50, 0), 5, 100, 100, diamond, plan));
    // On this row the last tiles are x 90 and x 10, so 91 and 9 are the first places without one.
    // The target at 60 is 31 from the exit and stays where it is.
    EXPECT_NEAR(plan.mExit.GetX(), 91.0f, 1e-3);
    EXPECT_NEAR(plan.mEntry.GetX(), 9.0f, 1e-3);
    EXPECT_NEAR(plan.mTarget.GetX(), 60.0f, 1e-3);
    // A target in the grid's corner, off the diamond, is on no tile.
    EXPECT_TRUE(ZVUUPlanAirStrike(GE3DPoint(30, 50, 0), GE3DPoint(5, 5, 0), 5, 100, 100, plan));
    EXPECT_FALSE(ZVUUPlanAirStrike(GE3DPoint(30, 50, 0), GE3DPoint(5, 5, 0), 5, 100, 100, diamond, plan));
    // The plan still held the formation of the successful call before, so a refusal must empty it
    // and not just return false.
    EXPECT_TRUE(plan.mFormation.empty());
}

TEST(AirStrikePlan, TargetsThatAreNotFiniteOnMapPointsAwayFromTheLauncherAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        int32_t count;
    };
    // The first target is the launcher's own position, which gives no direction to fly in. On a
    // map of 100 the x value 100 is already outside, as is -5. The last case has a good target but
    // no aircraft.
    for (const Case c : {Case{20, 40, 7}, Case{nan, 40, 7}, Case{60, nan, 7}, Case{inf, 40, 7}, Case{1e30f, 1e30f, 7},
                         Case{-5, 40, 7}, Case{100, 40, 7}, Case{60, 40, 0}}) {
        ZVAirStrikePlan plan;
        EXPECT_FALSE(ZVUUPlanAirStrike(GE3DPoint(20, 40, 0), GE3DPoint(c.x, c.y, 0), c.count, 100, 100, plan))
            << c.x << " " << c.y << " " << c.count;
        EXPECT_TRUE(plan.mFormation.empty());
    }
}

// A launcher class in the launchers' set (charge 100 per strike, seven
// aircraft) and the aircraft class.
class AirStrikeLaunch : public ::testing::Test {
protected:
    // Registers both classes and fills in the services that a launch asks for the cost, the
    // aircraft count, the charge and the map size.
    void SetUp() override
    {
        ZVTableRecord launcher = MakeClassRecord(40, 2, "airfield");
        ZVTableRecord aircraft = MakeClassRecord(kzvAirStrikeAircraftClass, 3, "transport");
        for (ZVTableRecord* record : {&launcher, &aircraft}) {
            ZVUnitClass* c = ZVCreateUnitClass(*record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            // Both classes get the same number of set bits, but only class 40 is put into the
            // launchers' set.
            c->mUnitSetBits.Resize(400, false);
            if (c->mId == 40) c->mUnitSetBits.Set(kzvAirStrikeLauncherSet);
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Only the local reference is dropped. The registered class stays available to
            // ZVGetUnitClass until TearDown releases the table.
            c->Dereference();
        }
        ZVAirStrikeServices& services = ZVGetAirStrikeServices();
        services.mRecord = [](const ZVComplexUnit&, int32_t& cost, int32_t& count) {
            cost = 100;
            count = 7;
            return true;
        };
        // The launch works on mCharge itself through this pointer, so the tests can set the charge
        // and read what is left. The hook refers to the fixture and must be gone before the
        // fixture is, which TearDown sees to.
        services.mCharge = [this](ZVComplexUnit&) { return &mCharge; };
        services.mMapSize = [](uint32_t& w, uint32_t& h) {
            w = h = 100;
            return true;
        };
    }
    void TearDown() override
    {
        ZVGetAirStrikeServices() = ZVAirStrikeServices{};
        ZVReleaseUnitClasses();
    }
    // The owner keeps the unit after the local reference is released, so the returned pointer is
    // borrowed and valid while the player holds the unit. Players are locals of the test and thus
    // gone before TearDown releases the classes.
    ZVComplexUnit* Launcher(ZVPlayer& owner)
    {
        GETransformation at;
        at.SetPosition(20.0f, 40.0f, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(40), at, &owner, 1);
        owner.AddUnit(*u, false);
        u->ReleaseReference();
        u->mHitPoints = 100;
        u->mConstructionComplete = 1;
        return u;
    }

    FixtureSources mSources;
    int32_t mCharge = 0;
};

TEST_F(AirStrikeLaunch, AChargedLauncherSendsItsWaveAndUsesTheCharge)
{
    ZVPlayer one(UWideString("one"), 1);
    ZVPlayer two(UWideString("two"), 2);
    ZVComplexUnit* airfield = Launcher(one);
    // One short of the cost of 100: the launch is refused, and neither the charge nor the unit
    // count changes.
    mCharge = 99;
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(one, airfield, 60, 40));
    EXPECT_EQ(mCharge, 99);
    EXPECT_EQ(one.GetUnitCount(), 1u);
    mCharge = 150;
    // Another player's launcher, and targets no machine could fly to.
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(two, airfield, 60, 40));
    // The launcher's own position, a NaN and a finite but far too distant point are refused
    // although 150 would pay for a strike.
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(one, airfield, 20, 40));
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(one, airfield, std::numeric_limits<float>::quiet_NaN(), 40));
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(one, airfield, 3e38f, 3e38f));
    EXPECT_EQ(mCharge, 150);
    EXPECT_EQ(one.GetUnitCount() + two.GetUnitCount(), 1u);

    ASSERT_TRUE(ZVUULaunchParatrooperAirStrike(one, airfield, 60, 40));
    // One strike takes 100 of the 150 and leaves the rest. The player then has the airfield and
    // seven aircraft, eight units in all.
    EXPECT_EQ(mCharge, 50);
    EXPECT_EQ(one.GetUnitCount(), 8u);
    int aircraft = 0;
    for (RTSUnit* u = one.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* full = static_cast<ZVComplexUnit*>(u);
        // The launcher is in the same list and is skipped, so the count covers the aircraft alone.
        if (full->GetClass()->mId != kzvAirStrikeAircraftClass) continue;
        ++aircraft;
        EXPECT_EQ(full->GetStateCode(), kzvAirStrikeFlightState);
    }
    EXPECT_EQ(aircraft, 7);
}

} // namespace

#include "halvenmoor/orders/ZVUUAttackGeometry.h"

namespace {

TEST(AttackGeometry, TheStandoffPointLiesAtNineTenthsOfTheRangeAndAUnitOnItsTargetStays)
{
    // The unit comes first and the target second. Nine tenths of 5 is 4.5, measured from the
    // target towards the unit; with the points swapped the result would be 5.5.
    const GE3DPoint far = ZVUUStandoffPoint(GE3DPoint(10, 0, 0), GE3DPoint(0, 0, 0), 5.0f);
    EXPECT_FLOAT_EQ(far.GetX(), 4.5f);
    EXPECT_FLOAT_EQ(far.GetY(), 0.0f);
    // Unit and target coincide, so the distance is 0 and dividing by it to get a direction would
    // give NaN. The unit's own point must come back instead, height included.
    const GE3DPoint on = ZVUUStandoffPoint(GE3DPoint(3, 4, 1), GE3DPoint(3, 4, 1), 5.0f);
    EXPECT_FLOAT_EQ(on.GetX(), 3.0f);
    EXPECT_FLOAT_EQ(on.GetY(), 4.0f);
    EXPECT_FALSE(std::isnan(on.GetZ()));
    EXPECT_FLOAT_EQ(on.GetZ(), 1.0f);
}

} // namespace
