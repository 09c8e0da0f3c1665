/*
 * Sails one sea scene twice and requires both runs to agree on the checksum after each of 450
 * steps. Sail starts from a fresh clock and scene, feeds the physics a tick message whenever its
 * steps run out, and hands back the checksums with the end state through its reference arguments.
 * The test also needs some ships to arrive and the sinking one to end below zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSeaScene.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The checksum after every step of a fresh sea scene run through the
// simulation for `steps` steps (three a communications tick).
std::vector<uint32_t> Sail(uint32_t steps, uint32_t& arrived, bool& onWater, float& sunkDepth)
{
    // The clock outlives a call, so without this reset the second run would start at the time the
    // first one reached.
    ZVGetSimulationClock() = ZVSimulationClock();
    ZVSeaScene scene(6);
    ZVPhysics physics(&scene, nullptr, nullptr, false);
    physics.Post(kphStart);
    std::vector<uint32_t> sums;
    onWater = true;
    while (sums.size() < steps) {
        // One message brings three steps, so 450 steps take 150 messages.
        if (physics.GetStepsToProcess() == 0) physics.QueueMessageLocked(new NEMPhysicsTick(3, 0, 20, false, false));
        do {
            const uint32_t before = physics.GetStepCount();
            physics.Tick();
            // Tick may return without having made a step; summing then would add a duplicate entry
            // and shift the comparison.
            if (physics.GetStepCount() != before) {
                sums.push_back(physics.GenerateChecksum(false, 1));
                onWater = onWater && scene.AllShipsOnWater();
            }
        } while (physics.GetStepsToProcess() > 0 && sums.size() < steps);
    }
    physics.Post(kphStop);
    arrived = scene.CountArrived();
    sunkDepth = scene.GetUnits()[5]->mLocation.GetPosition().GetZ();
    return sums;
}

} // namespace

TEST(SeaScene, AFleetAmongShellsSailsAlikeInTwoRunsAndStaysOnTheWater)
{
    uint32_t arrivedA = 0, arrivedB = 0;
    bool wetA = false, wetB = false;
    float sunkA = 0, sunkB = 0;
    const std::vector<uint32_t> a = Sail(450, arrivedA, wetA, sunkA);
    const std::vector<uint32_t> b = Sail(450, arrivedB, wetB, sunkB);
    ASSERT_EQ(a.size(), 450u);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(wetA);
    EXPECT_GT(arrivedA, 0u);
    EXPECT_EQ(arrivedA, arrivedB);
    EXPECT_LT(sunkA, 0.0f); // the sinking ship goes down
    EXPECT_EQ(sunkA, sunkB);
    // The checksum moves while the fleet sails.
    EXPECT_NE(a[10], a[200]);
}
