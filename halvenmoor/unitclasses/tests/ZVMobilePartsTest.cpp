// The shared per-tick steps of the mobile kinds: the airplane's turn choice
// and countdowns, turrets turning toward the target at their turn rate the
// shorter way round, the camouflage fade with its edge events, and the
// looping sound spread over the ticks by unit id.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr float kPi = 3.14159265f;

RTSUnitDescriptor* gTurretDescriptor = nullptr;
int gPlacements = 0;
bool gInView = false;
bool gDetected = false;

class MobileParts : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        gPlacements = 0;
        gInView = gDetected = false;
        gTurretDescriptor = new RTSUnitDescriptor();
        const float pivot[3] = {0.0f, 0.0f, 1.0f};
        gTurretDescriptor->mTurretLayout.emplace_back(pivot, nullptr);
        gTurretDescriptor->mTurretLayout.emplace_back(pivot, nullptr);
        ZVWeaponServices& w = ZVGetWeaponServices();
        w.mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* { return gTurretDescriptor; };
        w.mLoopingSoundPlaying = [](const ZVComplexUnit&) { return true; };
        w.mIsInView = [](const ZVComplexUnit&) { return gInView; };
        w.mPlaceLoopingSound = [](ZVComplexUnit&, bool) { ++gPlacements; };
        ZVGetCombatServices().mSeenByDetector = [](const ZVComplexUnit&) { return gDetected; };
        mPlane = MakeClass(30, 3, 100, 5.0f);
        mTank = MakeClass(31, 5, 100, 5.0f);
        Stats(mTank).mTurretMaxAngularVelocity = kPi / 2.0f;
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        gTurretDescriptor->Dereference();
        gTurretDescriptor = nullptr;
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    ZVUnitClass* mPlane = nullptr;
    ZVUnitClass* mTank = nullptr;
};

// A plane facing north whose turning circles have radius r: a point inside
// the left or right circle or the one behind makes it circle away (0 left
// of it, else 1); anything else, no goal, or a plane that cannot turn flies
// straight.
TEST_F(MobileParts, APlaneCirclesAwayFromAPointInsideItsTurningCircles)
{
    Stats(mPlane).mMaxVelocity = 4.0f;
    Stats(mPlane).mMaxAngularVelocity = 2.0f;
    ZVComplexUnit* u = Make(mPlane, 0, 0, 0);
    const float r = u->GetMaxVelocity() / 2.0f;
    ASSERT_GT(r, 0.0f);
    EXPECT_EQ(ZVUCAirplane::ChooseTurnOrder(*u), 5) << "no waypoint and no goal";
    const struct {
        float x, y;
        int32_t order;
    } cases[] = {{-0.5f, 0.2f, 0}, {0.5f, 0.2f, 1}, {-1.9f, 0.0f, 0}, {1.9f, -0.1f, 1}, {0.0f, -1.5f, 1},
                 {-0.1f, -1.9f, 0}, {0.0f, 3.0f, 5}, {-2.5f, 0.5f, 5}, {2.1f, 2.1f, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        u->ClearWaypoints();
        const GE3DPoint& at = u->GetPosition3D();
        u->AddWaypoint(GE3DPoint(at.GetX() + c.x * r, at.GetY() + c.y * r, 3.0f), true);
        EXPECT_EQ(ZVUCAirplane::ChooseTurnOrder(*u), c.order);
    }
    Stats(mPlane).mMaxAngularVelocity = 0.0f;
    EXPECT_EQ(ZVUCAirplane::ChooseTurnOrder(*u), 5) << "a turn rate of 0 has no circle (and no division by it)";
}

// The cooldown and the bomb bay run down by the tick times the unit's time
// factor, truncated, and never below 0.
TEST_F(MobileParts, CountdownsFollowTheTimeFactorAndStopAtZero)
{
    ZVComplexUnit* u = Make(mPlane, 0, 0, 0);
    const struct {
        int32_t timer;
        float factor;
        uint32_t tick;
        int32_t after;
    } cases[] = {{1000, 1.0f, 100, 900}, {1000, 1.5f, 100, 850}, {1000, 0.333f, 100, 967},
                 {250, 3.0f, 100, 0},   {1, 1000.0f, 100, 0},   {0, 1.0f, 100, 0},
                 {-5, 1.0f, 100, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        u->mCountdownTimeFactor = c.factor;
        u->mCombat.mReloadTimer = c.timer;
        u->mBombBayCountdown = c.timer;
        ZVUnitClass::CountDownCooldown(*u, c.tick);
        ZVUCAirplane::CountDownBombBay(*u, c.tick);
        EXPECT_EQ(u->mCombat.mReloadTimer, c.after);
        EXPECT_EQ(u->mBombBayCountdown, c.after);
    }
}

// An airplane's flight time runs down outside Idle, but not for the nature
// player's planes, nor while the game is paused.
TEST_F(MobileParts, FlightTimeRunsForPlayersPlanesOnly)
{
    ZVGetCombatServices().mFirstPlayer = mPlayers[0].get();
    ZVComplexUnit* nature = Make(mPlane, 0, 0, 0);
    ZVComplexUnit* theirs = Make(mPlane, 2, 0, 1);
    for (ZVComplexUnit* u : {nature, theirs}) {
        u->mFlightTime = 5000;
        u->mStateCode = 1000;
    }
    mPlane->Update(*nature, 100);
    mPlane->Update(*theirs, 100);
    EXPECT_EQ(nature->mFlightTime, 5000);
    EXPECT_EQ(theirs->mFlightTime, 4900);
    ZVGetCombatServices().mPaused = true;
    mPlane->Update(*theirs, 100);
    EXPECT_EQ(theirs->mFlightTime, 4900);
    ZVGetCombatServices().mPaused = false;
    theirs->mStateCode = 5000;
    mPlane->Update(*theirs, 100);
    EXPECT_EQ(theirs->mFlightTime, 4900) << "an idle plane keeps its flight time";
}

// A turret turns at most its turn rate a tick toward the target and takes
// the shorter way round (across the back when that is shorter); with no
// target a unit that prepared a move turns it back to yaw 0.
TEST_F(MobileParts, TurretsTurnAtTheirRateTheShorterWayRound)
{
    ZVComplexUnit* u = Make(mTank, 0, 0, 0);
    const GE3DPoint& at = u->GetPosition3D();
    // East of the unit: the heading -pi/2, two quarter-steps of pi/4 away.
    u->AssignGoal(new ZVUGAttackGround(GE3DPoint(at.GetX() + 5.0f, at.GetY(), 0.0f), true), false, 0);
    const float expected[] = {-kPi / 4.0f, -kPi / 2.0f, -kPi / 2.0f};
    for (float e : expected) {
        mTank->AimTurrets(*u, 500);
        ASSERT_EQ(u->mTurretYaws.size(), 2u);
        EXPECT_NEAR(u->mTurretYaws[0], e, 1e-4f);
        EXPECT_NEAR(u->mTurretYaws[1], e, 1e-4f);
    }
    // From -3pi/4 (south-east) toward 3pi/4 (south-west): the shorter way
    // is across the south, down through -pi.
    u->ClearGoalQueue(0);
    u->AssignGoal(new ZVUGAttackGround(GE3DPoint(at.GetX() - 5.0f, at.GetY() - 5.0f, 0.0f), true), false, 0);
    u->mTurretYaws = {-3.0f * kPi / 4.0f, -3.0f * kPi / 4.0f};
    mTank->AimTurrets(*u, 250); // pi/8 a step
    EXPECT_NEAR(u->mTurretYaws[0], -7.0f * kPi / 8.0f, 1e-4f);
    mTank->AimTurrets(*u, 250);
    mTank->AimTurrets(*u, 250);
    EXPECT_NEAR(u->mTurretYaws[0], 7.0f * kPi / 8.0f, 1e-4f) << "wrapped past pi";

    u->ClearGoalQueue(0);
    u->mFlags.Set(22);
    u->mTurretYaws = {0.3f, -2.0f};
    mTank->AimTurrets(*u, 100); // pi/20 a step
    EXPECT_NEAR(u->mTurretYaws[0], 0.3f - kPi / 20.0f, 1e-4f);
    EXPECT_NEAR(u->mTurretYaws[1], -2.0f + kPi / 20.0f, 1e-4f);
    u->mTurretYaws = {0.1f, 0.0f};
    mTank->AimTurrets(*u, 100);
    EXPECT_EQ(u->mTurretYaws[0], 0.0f) << "relaxing stops at 0";
}

// A camouflaged unit fades to 0.4 in 750 ms and, once a detector sees it,
// back to 1.0 in the same time; the first step below 1.0 shows event 126 and
// the step back to 1.0 event 129, once each. Paused, nothing hides. A unit
// without the capability never changes.
TEST_F(MobileParts, CamouflageFadesAndComesBack)
{
    ZVComplexUnit* u = Make(mTank, 0, 0, 0);
    ZVComplexUnit* plain = Make(mTank, 3, 0, 0);
    u->mCamouflageCapability = 4;
    std::vector<float> opacity;
    for (int i = 0; i < 4; ++i) {
        mTank->UpdateCamouflage(*u, 250);
        mTank->UpdateCamouflage(*plain, 250);
        opacity.push_back(u->mOpacity);
    }
    EXPECT_EQ(u->mCamouflaged, 1);
    EXPECT_NEAR(opacity[0], 0.8f, 1e-6f);
    EXPECT_NEAR(opacity[1], 0.6f, 1e-6f);
    EXPECT_EQ(opacity[2], 0.4f) << "750 ms reach the floor";
    EXPECT_EQ(opacity[3], 0.4f);
    gDetected = true;
    for (int i = 0; i < 4; ++i) mTank->UpdateCamouflage(*u, 250);
    EXPECT_EQ(u->mCamouflaged, 0);
    EXPECT_EQ(u->mOpacity, 1.0f);
    int fades = 0, returns = 0;
    for (const auto& [unit, event] : gCombatLog.mEvents) {
        EXPECT_EQ(unit, u);
        fades += event == 126 ? 1 : 0;
        returns += event == 129 ? 1 : 0;
    }
    EXPECT_EQ(fades, 1);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(plain->mOpacity, 1.0f);

    gDetected = false;
    ZVGetCombatServices().mPaused = true;
    mTank->UpdateCamouflage(*u, 250);
    EXPECT_EQ(u->mCamouflaged, 0) << "a paused world hides nobody";
}

// The looping sound is placed on a third of the ticks by id; out of view
// only on one tick in 21.
TEST_F(MobileParts, TheLoopingSoundIsPlacedOnTheUnitsShareOfTicks)
{
    ZVComplexUnit* u = Make(mTank, 0, 0, 0);
    for (const bool view : {true, false}) {
        gInView = view;
        gPlacements = 0;
        for (uint32_t tick = 0; tick < 63; ++tick) {
            ZVGetSimulationClock().mNowMs = tick * 100;
            mTank->UpdateLoopingSound(*u, 100);
        }
        EXPECT_EQ(gPlacements, view ? 21 : 3) << view;
    }
}

// A healer takes the last hurt unit of its own side in reach (its sight
// for radius 0): not itself, no unit at full health, no enemy, no building,
// nobody out of reach.
TEST_F(MobileParts, AHealerFindsAHurtFriendInReach)
{
    ZVUnitClass* house = MakeClass(32, 19, 300, 0.0f);
    Stats(mTank).mLineOfSight = 4.0f;
    ZVComplexUnit* healer = Make(mTank, 0, 0, 0);
    ZVComplexUnit* found = nullptr;
    EXPECT_FALSE(mTank->FindUnitToHeal(*healer, 0.0f, found));
    healer->mHitPoints = 10;
    Make(mTank, 1, 0, 0);                      // at full health
    Make(mTank, 0, 1, 1)->mHitPoints = 10;     // an enemy
    Make(house, 0, -2, 0)->mHitPoints = 10;    // a building
    Make(mTank, 6, 0, 0)->mHitPoints = 10;     // out of sight
    EXPECT_FALSE(mTank->FindUnitToHeal(*healer, 0.0f, found));
    ZVComplexUnit* hurt = Make(mTank, -1, 1, 0);
    hurt->mHitPoints = 40;
    EXPECT_TRUE(mTank->FindUnitToHeal(*healer, 0.0f, found));
    EXPECT_EQ(found, hurt);
    EXPECT_FALSE(mTank->FindUnitToHeal(*healer, 0.5f, found)) << "a radius of its own";
    EXPECT_EQ(found, nullptr);
}

} // namespace
