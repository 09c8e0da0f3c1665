#include <gtest/gtest.h>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

TEST(WorldPhysicsServices, StepsDriveTheWorldsClockWindAndChecksum)
{
    ZVWorld world;
    world.SetGameSpeed(1.5f);
    world.SetWindSystem(new RTSWindSystem(64, 64, 4.5f, RTSWindParameters{}));
    ZVWorldPhysicsServices services(world);
    ZVPhysics physics(&services, nullptr, nullptr, false);
    physics.Post(kphToggleDayNight);
    world.SetTimeOfDay(0.25f);
    const float angleBefore = world.GetWindSystem()->GetWindAngle();
    physics.QueueMessageLocked(new NEMPhysicsTick(4, 0, 4, false, false));
    physics.RunReleasedSteps();
    // 4 ticks per second at speed 1.5: 375 ms of game time a step.
    EXPECT_EQ(physics.GetGameTimeMs(), 1500u);
    EXPECT_NEAR(world.GetTimeOfDay(), 0.25f + 4 * 0.375f / 600.0f, 1e-6f);
    EXPECT_NE(world.GetWindSystem()->GetWindAngle(), angleBefore);
    ESChecksum expected(false);
    world.GetChecksum(expected);
    EXPECT_EQ(services.GetWorldChecksum(1), static_cast<uint32_t>(expected.GetTotalChecksum()));
}

}  // namespace
