#include <gtest/gtest.h>

#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// Runs the scene's crossing orders through the simulation for `steps`
// steps (three per communications tick, twenty ticks a second) and returns
// the checksum after every step; `atStep` sees the scene after each.
template <class Look>
std::vector<uint32_t> Walk(ZVWalkScene& scene, uint32_t steps, Look atStep)
{
    ZVPhysics physics(&scene, nullptr, nullptr, false);
    physics.Post(kphStart);
    scene.OrderCrossing();
    std::vector<uint32_t> sums;
    while (sums.size() < steps) {
        physics.QueueMessageLocked(new NEMPhysicsTick(3, 0, 20, false, false));
        do {
            const uint32_t before = physics.GetStepCount();
            physics.Tick();
            if (physics.GetStepCount() != before) {
                sums.push_back(physics.GenerateChecksum(false, 1));
                atStep(physics.GetStepCount());
            }
        } while (physics.GetStepsToProcess() > 0 && sums.size() < steps);
    }
    physics.Post(kphStop);
    return sums;
}

} // namespace

TEST(Walk, ThirtyUnitsCrossTheStripAndArriveApartAndDry)
{
    ZVWalkScene scene(ZVWalkSceneOptions{});
    ASSERT_EQ(scene.GetUnits().size(), 30u);
    bool wet = false;
    uint32_t arrivedAt = 0;
    Walk(scene, 600, [&](uint32_t step) {
        wet = wet || scene.AnyOnWater();
        if (arrivedAt == 0 && scene.CountArrived() == 30) arrivedAt = step;
    });
    EXPECT_FALSE(wet);
    EXPECT_EQ(scene.CountArrived(), 30u);
    EXPECT_GT(arrivedAt, 0u);
    // Collisions keep bodies apart: touching pairs are pushed out again.
    EXPECT_GT(scene.GetSmallestSeparation(), 0.8f);
}

TEST(Walk, TwoRunsGiveTheSameChecksumEveryStep)
{
    std::vector<uint32_t> first, second;
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        first = Walk(scene, 300, [](uint32_t) {});
    }
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        second = Walk(scene, 300, [](uint32_t) {});
    }
    ASSERT_EQ(first.size(), 300u);
    EXPECT_EQ(first, second);
    // The walk changes the state: not every step sums alike.
    EXPECT_NE(first.front(), first.back());
}
