#include <gtest/gtest.h>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/render/ZVTerrainEffectManager.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/units/ZVUnit.h"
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

namespace {

// The effects' step turns the units' terrain effects and lets go of those
// whose unit died or whose effect ended, also without a visual-effect
// manager.
TEST(WorldPhysicsServices, TheEffectsStepRunsTheTerrainEffects)
{
    ZVTerrainEffectManager::sFindEffectInstance = [](int32_t id) { return id != 2; };
    for (bool withEffects : {true, false}) {
        ZVWorld world;
        auto* terrain = new ZVTerrainEffectManager();
        world.SetTerrainEffectManager(terrain);
        if (!withEffects) world.SetFXManager(nullptr);
        // The test's own references keep the units past the manager.
        ZVUnit* alive = ZVUnit::Create();
        ZVUnit* dead = ZVUnit::Create();
        alive->Reference();
        dead->Reference();
        alive->mHitPoints = 5;
        dead->mHitPoints = 0;
        terrain->AddEntry(alive, 1);
        terrain->AddEntry(dead, 1);
        terrain->AddEntry(alive, 2); // its effect is gone
        ZVWorldPhysicsServices services(world);
        services.UpdateEffects(200.0f, 200);
        ASSERT_EQ(terrain->GetEntries().size(), 1u) << withEffects;
        EXPECT_EQ(terrain->GetEntries()[0].mUnit, alive);
        EXPECT_FLOAT_EQ(terrain->GetEntries()[0].mAngle, 0.1f);
        world.SetTerrainEffectManager(nullptr);
        alive->ReleaseReference();
        dead->ReleaseReference();
    }
    ZVTerrainEffectManager::sFindEffectInstance = nullptr;
}

}  // namespace
