#include <gtest/gtest.h>

#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// Steps the simulation `steps` times (three per communications tick,
// twenty ticks a second) and returns the checksum after every step;
// `atStep` sees the simulation after each.
template <class Look>
std::vector<uint32_t> Run(ZVPhysics& physics, uint32_t steps, Look atStep)
{
    physics.Post(kphStart);
    std::vector<uint32_t> sums;
    while (sums.size() < steps) {
        if (physics.GetStepsToProcess() == 0)
            physics.QueueMessageLocked(new NEMPhysicsTick(3, 0, 20, false, false));
        do {
            const uint32_t before = physics.GetStepCount();
            physics.Tick();
            if (physics.GetStepCount() != before) {
                sums.push_back(physics.GenerateChecksum(false, 1));
                atStep(physics, physics.GetStepCount());
            }
        } while (physics.GetStepsToProcess() > 0 && sums.size() < steps);
    }
    physics.Post(kphStop);
    return sums;
}

std::vector<uint32_t> Continue(ZVPhysics& physics, uint32_t steps)
{
    return Run(physics, steps, [](ZVPhysics&, uint32_t) {});
}

// The scene's crossing orders walked for `steps` steps.
template <class Look, class LookPhysics>
std::vector<uint32_t> Walk(ZVWalkScene& scene, uint32_t steps, Look atStep, LookPhysics atPhysics)
{
    ZVPhysics physics(&scene, nullptr, nullptr, false);
    scene.OrderCrossing();
    return Run(physics, steps, [&](ZVPhysics& p, uint32_t step) {
        atStep(step);
        atPhysics(p, step);
    });
}

template <class Look>
std::vector<uint32_t> Walk(ZVWalkScene& scene, uint32_t steps, Look atStep)
{
    return Walk(scene, steps, atStep, [](ZVPhysics&, uint32_t) {});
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

TEST(Walk, ASaveAtStep200ReloadedWalksOnAlikeToStep600)
{
    std::vector<uint32_t> original, reloaded;
    FSMemoryFile saved;
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        original = Walk(scene, 600, [&](uint32_t) {}, [&](ZVPhysics& physics, uint32_t step) {
            if (step == 200) {
                EXPECT_EQ(scene.SaveState(physics, saved), 0);
            }
        });
    }
    ASSERT_EQ(original.size(), 600u);
    {
        ZVWalkScene scene(ZVWalkSceneOptions{64, 0, true});
        ZVPhysics physics(&scene, nullptr, nullptr, false);
        saved.SetPosition(0, 0, false);
        ASSERT_EQ(scene.LoadState(physics, saved), 0);
        ASSERT_EQ(scene.GetUnitCount(), 30u);
        EXPECT_EQ(physics.GenerateChecksum(false, 1), original[199]);
        reloaded = Continue(physics, 400);
        EXPECT_EQ(scene.CountArrived(), 30u);
    }
    ASSERT_EQ(reloaded.size(), 400u);
    for (size_t i = 0; i < reloaded.size(); ++i) ASSERT_EQ(reloaded[i], original[200 + i]) << "step " << 201 + i;
}
