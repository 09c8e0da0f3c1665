/*
 * Checks the step formulas for angles and speeds against values worked out by hand. The choice
 * between speeding up and braking comes first, then single steps with that choice given, and then
 * both together in a turn that has to stop on its target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/simulation/ZVPhysicsModelMath.h"

namespace {

// 4 steps per second, acceleration 2 rad/s², at most 1 rad/s.
constexpr float kDt = 0.25f, kRate = 4.0f, kA = 2.0f, kInvA = 0.5f, kMax = 1.0f;

TEST(MovementMath, StoppingAngleDecidesBetweenSpeedingAndBraking)
{
    // From 1 rad/s: n = 2 steps, stopping angle 2·(1/16)·2·3/2 = 0.375.
    EXPECT_FLOAT_EQ(ZVPMStoppingDistance(1.0f, kA, kInvA, kDt, kRate), 0.375f);
    // With exactly the stopping angle left it brakes. The target at -0.38 lies against the motion
    // and past that angle, so it accelerates. Resting on the target counts as braking.
    EXPECT_EQ(ZVPMChooseAngularChange(1.0f, 0.375f, kA, kInvA, kDt, kRate), kzvDecelerate);
    EXPECT_EQ(ZVPMChooseAngularChange(1.0f, -0.38f, kA, kInvA, kDt, kRate), kzvAccelerate);
    EXPECT_EQ(ZVPMChooseAngularChange(0.0f, 0.0f, kA, kInvA, kDt, kRate), kzvDecelerate);
}

TEST(MovementMath, AngleStepsAreAccelerationLimited)
{
    struct Case {
        ZVAngleAxis axis;
        float x, t, omega;
        uint32_t decision;
        bool snap;
        float velocity, angle;
    };
    // A step changes the velocity by up to 2 x 0.25 = 0.5, then moves the angle by the new
    // velocity x 0.25: braking from 0.8 gives 0.3 and 0.075. Decision 9 is none of the known ones
    // and stops the turn. In the last three rows 0.8 x 0.25 = 0.2 would pass the target at 0.05,
    // so the angle ends on it.
    const Case cases[] = {
        {ZVAngleAxis::Yaw, 0.0f, 2.0f, 0.0f, kzvAccelerate, false, 0.5f, 0.125f},
        {ZVAngleAxis::Yaw, 0.0f, -2.0f, -0.9f, kzvAccelerate, false, -1.0f, -0.25f},  // capped at -m
        {ZVAngleAxis::Yaw, 0.0f, 2.0f, 0.8f, kzvHold, false, 0.8f, 0.2f},
        {ZVAngleAxis::Yaw, 0.0f, 2.0f, 0.8f, kzvDecelerate, false, 0.3f, 0.075f},
        {ZVAngleAxis::Yaw, 0.0f, 2.0f, 0.2f, kzvDecelerate, false, 0.0f, 0.0f},  // never past 0
        {ZVAngleAxis::Yaw, 0.0f, 2.0f, 0.8f, 9, false, 0.0f, 0.0f},
        // Across the wrap: from 3 toward -3 is +0.28 the short way.
        {ZVAngleAxis::Roll, 3.0f, -3.0f, 0.0f, kzvAccelerate, false, 0.5f, 3.125f},
        // Pitch is not wrapped and brakes by the sign of the difference.
        {ZVAngleAxis::Pitch, 3.0f, -3.0f, -0.8f, kzvDecelerate, false, -0.3f, 2.925f},
        // Ending on the target: roll takes the difference as velocity, yaw
        // only when asked.
        {ZVAngleAxis::Roll, 0.0f, 0.05f, 0.8f, kzvHold, false, 0.05f, 0.05f},
        {ZVAngleAxis::Yaw, 0.0f, 0.05f, 0.8f, kzvHold, false, 0.8f, 0.05f},
        {ZVAngleAxis::Yaw, 0.0f, 0.05f, 0.8f, kzvHold, true, 0.05f, 0.05f},
    };
    for (const Case& c : cases) {
        const ZVPMAngleStep s = ZVPMStepAngleCore(c.axis, c.x, c.t, c.omega, c.decision, kA, kMax, kDt, c.snap);
        EXPECT_NEAR(s.mVelocity, c.velocity, 1e-6f) << c.x << " " << c.t << " " << c.omega << " " << c.decision;
        EXPECT_NEAR(s.mAngle, c.angle, 1e-6f) << c.x << " " << c.t << " " << c.omega << " " << c.decision;
    }
}

TEST(MovementMath, TurningArrivesWithoutOvershoot)
{
    float yaw = 0.0f, omega = 0.0f;
    const float target = 1.5f;
    int steps = 0;
    // At 1 rad/s a step covers 0.25, so 1.5 rad needs at least 6 steps; the limit of 20 leaves
    // room for speeding up and braking.
    for (; steps < 100 && std::fabs(target - yaw) > 1e-6f; ++steps) {
        const ZVPMAngleStep s = ZVPMStepAngle(ZVAngleAxis::Yaw, yaw, target, omega, kA, kInvA, kMax, kDt, kRate, true);
        EXPECT_LE(s.mAngle, target + 1e-6f);
        EXPECT_LE(std::fabs(s.mVelocity), kMax);
        yaw = s.mAngle;
        omega = s.mVelocity;
    }
    EXPECT_NEAR(yaw, target, 1e-6f);
    EXPECT_LT(steps, 20);
}

TEST(MovementMath, DecayAndValueSteps)
{
    float omega, yaw;
    ZVPMDecayYawVelocity(0.8f, 1.0f, kA, kMax, kDt, omega, yaw);
    EXPECT_FLOAT_EQ(omega, 0.3f);
    EXPECT_FLOAT_EQ(yaw, 1.075f);
    ZVPMDecayYawVelocity(-0.2f, 1.0f, kA, kMax, kDt, omega, yaw);
    EXPECT_FLOAT_EQ(omega, 0.0f);
    EXPECT_FLOAT_EQ(yaw, 1.0f);
    // The loss comes off before the cap: 5 - 0.5 = 4.5, which is then cut to 1.
    ZVPMDecayYawVelocity(5.0f, 0.0f, kA, kMax, kDt, omega, yaw);
    EXPECT_FLOAT_EQ(omega, kMax);
    EXPECT_FLOAT_EQ(ZVPMStepValue(1.0f, 3.0f, 0.5f), 1.5f);
    // The sign of the step is ignored: the value moves toward the target and stops on it.
    EXPECT_FLOAT_EQ(ZVPMStepValue(1.0f, 1.2f, -0.5f), 1.2f);
    EXPECT_FLOAT_EQ(ZVPMStepValue(1.0f, -3.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ZVPMWrapOnce(4.0f), 4.0f - 6.2831853f);
}

}  // namespace
