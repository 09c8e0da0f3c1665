// Hovercraft and sea animals: riding and rocking on the water, the rocking
// running out on land, swimming in three dimensions with the leap boost,
// circling and banking.

#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/simulation/ZVPMHovercraft.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPMSeaAnimal.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Adds a sea to the model scene: a square of 16 by 16 tiles with its bottom at -2, starting at mY.
// Places with a smaller y stay land, which is how the tests choose between the two.
class AnimalsAndHovercraft : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        mSeaX0 = int32_t(mX) - 8;
        mSeaY0 = int32_t(mY);
        Sea(mSeaX0, mSeaY0, mSeaX0 + 16, mSeaY0 + 16, -2.0f);
    }
    // Places one unit of the given kind with class limits that are also copied into its stats.
    // Each kind gets a class id of its own, 1200 plus the kind, so several movers can share a
    // test.
    ZVComplexUnit* Mover(int32_t kind, float x, float y, float z, float yaw = 0.0f)
    {
        ZVUnitClass* c = Class(1200 + kind, kind);
        c->mMaxVelocity = 2.0f;
        c->mAcceleration = 2.0f;
        c->mAngularAcceleration = 4.0f;
        c->mMaxAngularVelocity = 1.5f;
        c->mRockingAngle = 0.05f;
        c->mMaxBankAngle = 0.5f;
        c->mSubmergeHeight = -0.3f;
        c->mTerrainPassable.fill(1);
        ZVComplexUnit* u = Unit(c, GE3DPoint(x, y, z), yaw);
        u->GetStats()->mMaxVelocity = c->mMaxVelocity;
        u->GetStats()->mAcceleration = c->mAcceleration;
        u->GetStats()->mAngularAcceleration = c->mAngularAcceleration;
        u->GetStats()->mMaxAngularVelocity = c->mMaxAngularVelocity;
        c->AddToTile(*u);
        return u;
    }
    static float Roll(const ZVComplexUnit& u)
    {
        // The sideways tilt of the drawn pose: the x axis's height.
        GEVector side;
        u.mLocation.Apply(GEVector(1.0f, 0.0f, 0.0f), side);
        return side.GetZ();
    }
    int32_t mSeaX0 = 0, mSeaY0 = 0;
    ZVPMHovercraft mHovercraft;
    ZVPMSeaAnimal mSeaAnimal;
    ZVPMLand mLand;
};

} // namespace

TEST_F(AnimalsAndHovercraft, AHovercraftAtRestOnTheWaterRocksAndALandUnitDoesNot)
{
    // The craft lies in the middle of the sea at its ride height; the walker stands three tiles
    // before the shore.
    ZVComplexUnit* craft = Mover(8, float(mSeaX0 + 8), float(mSeaY0 + 8), -0.3f);
    ZVComplexUnit* walker = Mover(5, mX, mY - 3.0f, 0.0f);
    craft->mCurrentPhysicsAction = kzvPhysicsStop;
    walker->mCurrentPhysicsAction = kzvPhysicsStop;
    const GE3DPoint at = craft->mLocation.GetPosition();
    float lowest = 0.0f, highest = 0.0f;
    const float walkerRoll = Roll(*walker);
    for (int32_t i = 0; i < 200; ++i) {
        mHovercraft.Update(*craft);
        mLand.Update(*walker);
        lowest = std::min(lowest, Roll(*craft));
        highest = std::max(highest, Roll(*craft));
        // Rocking may tilt the craft but not shift it, so the position is compared without
        // tolerance.
        EXPECT_EQ(craft->mLocation.GetX(), at.GetX());
        EXPECT_EQ(craft->mLocation.GetY(), at.GetY());
        EXPECT_FLOAT_EQ(craft->mLocation.GetZ(), -0.3f) << "rides at its height";
    }
    // It has to swing to both sides; a constant list would pass only one of the two checks.
    EXPECT_LT(lowest, -0.01f);
    EXPECT_GT(highest, 0.01f);
    EXPECT_EQ(Roll(*walker), walkerRoll);
    EXPECT_EQ(craft->mAnimation, 2) << "resting on the water";
}

TEST_F(AnimalsAndHovercraft, RockingRunsOutOnLandWithinHalfAPeriod)
{
    ZVComplexUnit* craft = Mover(8, mX, mY - 3.0f, 0.0f);
    // Phases of opposite sign, so the run-out is tested from both sides of zero.
    craft->mWobbleRollPhase = 2.5f;
    craft->mWobblePitchPhase = -1.0f;
    craft->mCurrentPhysicsAction = kzvPhysicsIdle;
    const float stepMs = ZVGetSimulationClock().mStepMilliseconds;
    int32_t steps = 0;
    // Waits for exactly zero in both phases. A phase that stepped over zero and swung on would
    // reach the limit of 1000 steps.
    while ((craft->mWobbleRollPhase != 0.0f || craft->mWobblePitchPhase != 0.0f) && steps < 1000) {
        mHovercraft.Update(*craft);
        ++steps;
    }
    EXPECT_EQ(craft->mWobbleRollPhase, 0.0f);
    EXPECT_EQ(craft->mWobblePitchPhase, 0.0f);
    // Half a period is 4800 ms; one step more is allowed because time passes in whole steps.
    EXPECT_LE(float(steps) * stepMs, 4800.0f + stepMs);
    // At rest and settled on land nothing rocks any more.
    const float roll = Roll(*craft);
    for (int32_t i = 0; i < 20; ++i) mHovercraft.Update(*craft);
    EXPECT_EQ(Roll(*craft), roll);
}

TEST_F(AnimalsAndHovercraft, LeapBoostDoublesWithTheRiseAndIsAtLeastTwo)
{
    ZVComplexUnit* fish = Mover(27, float(mSeaX0 + 8), float(mSeaY0 + 4), 0.0f);
    fish->AddWaypoint(GE3DPoint(float(mSeaX0 + 8), float(mSeaY0 + 8), 1.0f), true);
    fish->AddWaypoint(GE3DPoint(float(mSeaX0 + 8), float(mSeaY0 + 12), -1.0f), true);
    // From z 0 to the first waypoint at z 1 the rise is 1 and twice the boost is 2.3. Raised to
    // 0.2, the fish has a rise of only 0.8 left and the figure falls to 2.0.
    EXPECT_FLOAT_EQ(2.0f * ZVPMSeaAnimal::LeapBoost(*fish, false), 2.3f);
    GETransformation t = fish->mLocation;
    t.SetZ(0.2f);
    fish->SetTransformation(t, true);
    EXPECT_FLOAT_EQ(2.0f * ZVPMSeaAnimal::LeapBoost(*fish, false), 2.0f);
    // The boost needs a waypoint to leap over and another to come down to, so a single one gives
    // none.
    fish->PopWaypoint();
    EXPECT_EQ(ZVPMSeaAnimal::LeapBoost(*fish, false), 0.0f) << "one waypoint: no boost";
}

TEST_F(AnimalsAndHovercraft, BankFollowsTheTurnRateBeyondATenth)
{
    ZVComplexUnit* fish = Mover(27, float(mSeaX0 + 8), float(mSeaY0 + 8), -1.0f);
    const struct {
        float rate;
        // A tenth of the full rate of 1.5 is 0.15, so 0.1 gives no bank. Beyond that it grows
        // evenly: (0.825 - 0.15) / 1.35 = 0.5 of the full 0.5, which is 0.25.
        float bank;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {1.5f, 0.5f}, {-1.5f, -0.5f}, {0.825f, 0.25f}};
    for (const auto& c : cases) EXPECT_NEAR(mSeaAnimal.ComputeBankAngle(*fish, c.rate), c.bank, 1e-5f) << c.rate;
}

TEST_F(AnimalsAndHovercraft, ASeaAnimalSwimsToADeepWaypointAndCirclesWithoutOne)
{
    ZVComplexUnit* fish = Mover(27, float(mSeaX0 + 8), float(mSeaY0 + 2), -0.5f);
    fish->mCurrentPhysicsOrder = 5;
    // Straight ahead and 1 deeper, so the fish has to change depth without needing to turn.
    const GE3DPoint goal(float(mSeaX0 + 8), float(mSeaY0 + 12), -1.5f);
    fish->AddWaypoint(goal, true);
    fish->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    const float stepSeconds = ZVGetSimulationClock().mStepSeconds;
    float maxRollStep = 0.0f;
    for (int32_t i = 0; i < 2000 && fish->mReachedWaypoint == 0; ++i) {
        mSeaAnimal.Update(*fish);
        // Holds the greatest tilt seen so far, not the change from one update to the next.
        maxRollStep = std::max(maxRollStep, std::fabs(Roll(*fish)));
    }
    EXPECT_EQ(fish->mReachedWaypoint, 1);
    const GE3DPoint at = fish->mLocation.GetPosition();
    EXPECT_LT(std::hypot(at.GetX() - goal.GetX(), at.GetY() - goal.GetY()), 0.1f);
    EXPECT_NEAR(at.GetZ(), goal.GetZ(), 0.1f);
    // The model's own orientation stays level while the drawn pose in mLocation may tilt.
    EXPECT_EQ(fish->mOrientation.GetRoll(), 0.0f) << "the bank is only drawn";
    EXPECT_LE(maxRollStep, std::sin(2.0f * stepSeconds) + 1e-4f);

    // Without waypoints and with another order it circles with a rising
    // turn rate up to the full rate.
    fish->PopWaypoint();
    fish->mCurrentPhysicsOrder = 1;
    for (int32_t i = 0; i < 100; ++i) mSeaAnimal.Update(*fish);
    EXPECT_FLOAT_EQ(fish->mAngularVelocity.GetYaw(), 1.5f);
    // The opposite order has to carry the rate from 1.5 through zero to -1.5, a change of 3 that
    // takes 0.75 s at an angular acceleration of 4.
    fish->mCurrentPhysicsOrder = 0;
    for (int32_t i = 0; i < 100; ++i) mSeaAnimal.Update(*fish);
    EXPECT_FLOAT_EQ(fish->mAngularVelocity.GetYaw(), -1.5f);
}

TEST_F(AnimalsAndHovercraft, BrakingKeepsASeaAnimalsPitchAndRoll)
{
    ZVComplexUnit* fish = Mover(27, float(mSeaX0 + 8), float(mSeaY0 + 8), -1.0f);
    fish->SetOrientation(GEOrientation(0.3f, -0.2f, 0.0f), true);
    fish->SetVelocity(1.5f);
    fish->mCurrentPhysicsAction = kzvPhysicsStop;
    // Braking from 1.5 at 2 a second takes 0.75 s; the remaining updates show that the pitch stays
    // at -0.2 at rest too.
    for (int32_t i = 0; i < 100; ++i) mSeaAnimal.Update(*fish);
    EXPECT_EQ(fish->mVelocity, 0.0f);
    EXPECT_FLOAT_EQ(fish->mOrientation.GetPitch(), -0.2f);
    EXPECT_FLOAT_EQ(fish->mOrientation.GetRoll(), 0.0f);
}
