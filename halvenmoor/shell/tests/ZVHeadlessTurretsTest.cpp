// A headless game on the built data: the war galley's deck turret, read
// from its model file with nothing drawn, turns toward the enemy the galley
// is ordered on, never faster than the class's turret turn rate; the yaws
// weigh in the checksums, so two runs step alike.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Runs the same fight twice, one tick at a time, and judges the turret only by its published yaw.
// OffTarget rebuilds the turret's world direction from that yaw, the layout entry and the body's
// location, while the loop keeps the largest yaw step, the longest tick and the nearest approach
// to the boat. Flood has to come before the ships are placed, so that they stand on water. The
// checksums of every tick are kept per run and compared at the end.
constexpr int32_t kGalleyClass = 24, kFishingBoatClass = 19;

class HeadlessTurrets : public HeadlessSampleGame {};

// Deep water over the rectangle, for ships to float in.
void Flood(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    RTSMap* map = gWorld.GetMap();
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (RTSTile* t = map->GetTileAt(x, y)) t->SetTerrainKind(1, x, y, map);
    // Once, after the last tile: the continents are worked out from the terrain the loop has just
    // changed.
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
}

// Zero looks along +y and a quarter turn is -x: (-1, 0) gives atan2(1, 0), about 1.57. The forward
// vector (-sin, cos) in OffTarget follows the same convention.
float HeadingOf(float x, float y) { return std::atan2(-x, y); }

// Brings an angle into -pi up to but not including pi. A yaw going from 3.1 to -3.1 differs by
// -6.2, which wraps to about 0.08, the short way round.
float Wrapped(float a)
{
    while (a < -3.14159265f) a += 6.28318531f;
    while (a >= 3.14159265f) a -= 6.28318531f;
    return a;
}

// How far the turret points off the target (radians, 0 to pi), as the
// aiming step measures it: its pivot and forward through the body.
float OffTarget(const ZVComplexUnit& unit, const RTSTurret& turret, const GE3DPoint& target)
{
    const float yaw = unit.mTurretYaws.empty() ? 0.0f : unit.mTurretYaws[0];
    // The pivot is in the model's own units, so it is scaled before the body's location places it
    // in the world.
    GE3DPoint pivot(turret.mPivot[0] * unit.mModelScale, turret.mPivot[1] * unit.mModelScale,
                    turret.mPivot[2] * unit.mModelScale);
    GE3DPoint p(0, 0, 0);
    unit.mLocation.Apply(pivot, p);
    GEVector forward(-std::sin(yaw), std::cos(yaw), 0.0f), inPart(0, 0, 0), world(0, 0, 0);
    // Turret to body first, then body to world; the two do not commute.
    turret.mTransformation.Apply(forward, inPart);
    unit.mLocation.Apply(inPart, world);
    // Measured from the pivot, not the ship's origin: a pivot 1 unit beside the line to a target
    // 5.7 units away shifts the heading by about 0.17, more than the 0.1 allowed below.
    const float wanted = HeadingOf(target.GetX() - p.GetX(), target.GetY() - p.GetY());
    return std::fabs(Wrapped(wanted - HeadingOf(world.GetX(), world.GetY())));
}

} // namespace

TEST_F(HeadlessTurrets, AGalleysDeckTurretTurnsTowardItsTargetAtItsTurnRateAndTwoRunsStepAlike)
{
    RTSUnitManager cache(mPath);
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BeginTwoTowns(17, {{40.0f, 44.0f}, {100.0f, 100.0f}});
        // A fatal assertion inside a helper returns only from that helper, so the test has to stop
        // itself.
        if (HasFatalFailure()) return;
        Flood(18, 26, 34, 42);
        ZVComplexUnit* galley = Place(mPlayer, kGalleyClass, 26, 30);
        ZVComplexUnit* boat = Place(mEnemy, kFishingBoatClass, 30, 34);
        ASSERT_TRUE(galley != nullptr && boat != nullptr);
        const RTSUnitDescriptor* d = ZVGetSimulationDescriptor(*galley);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->mTurretLayout.size(), 1u) << "the deck turret of the galley's model file";
        EXPECT_EQ(d->mTurretLayout[0].mModel, nullptr) << "nothing drawn is held";
        const RTSTurret turret = d->mTurretLayout[0];
        const float rate = galley->GetStats()->mTurretMaxAngularVelocity;
        ASSERT_GT(rate, 0.0f);

        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        OrderAttack(*galley, *boat);
        const GE3DPoint target = boat->GetPosition3D();
        float off = OffTarget(*galley, turret, target), largestStep = 0.0f, closest = off;
        float lastYaw = galley->mTurretYaws.empty() ? 0.0f : galley->mTurretYaws[0];
        uint32_t lastMs = ZVGetSimulationClock().mNowMs, tick = 0;
        for (int step = 0; step < 400 && boat->mHitPoints > 0; ++step) {
            const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), one.begin(), one.end());
            const uint32_t now = ZVGetSimulationClock().mNowMs;
            tick = std::max(tick, now - lastMs);
            lastMs = now;
            // Until a yaw exists lastYaw stays 0, so the first one counts as a step from rest.
            if (galley->mTurretYaws.empty()) continue;
            ASSERT_EQ(galley->mTurretYaws.size(), 1u);
            const float yaw = galley->mTurretYaws[0];
            EXPECT_TRUE(yaw >= -3.14159265f && yaw < 3.14159265f) << yaw;
            largestStep = std::max(largestStep, std::fabs(Wrapped(yaw - lastYaw)));
            lastYaw = yaw;
            closest = std::min(closest, OffTarget(*galley, turret, boat->GetPosition3D()));
        }
        EXPECT_FALSE(galley->mTurretYaws.empty()) << "the turret was aimed";
        EXPECT_GT(largestStep, 0.0f) << "the turret turned";
        // Rate is per second and tick in milliseconds: a rate of 1 with a 50 ms tick allows 0.05,
        // plus a little for rounding.
        EXPECT_LE(largestStep, rate * float(tick) * 0.001f + 1e-4f) << "tick " << tick << " ms";
        EXPECT_LT(closest, 0.1f) << "it came to point at the boat (off by " << off << " at the order)";
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    // Vector equality also compares lengths, so both runs must last equally many ticks.
    EXPECT_EQ(runs[0], runs[1]);
    ZVReleaseSimulationDescriptors();
}
