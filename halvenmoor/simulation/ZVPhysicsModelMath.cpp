/*
 * Works out one fixed time step of an angle or value from its arguments alone, so callers keep
 * angle and velocity between calls. ZVPMStepAngle chains the pieces: the stopping distance decides
 * between speeding up and braking, then ZVPMStepAngleCore changes the velocity and moves the angle
 * by the new one. Step length and step rate must be reciprocals, as must an acceleration and its
 * inverse.
 */
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"

#include <cmath>

#include "corvane/graphics/GETransformation.h"
#include "corvane/util/UMFastMath.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

}  // namespace

// One turn is enough for the difference of two angles that both lie in [-pi, pi]: 3.0 - (-3.0) =
// 6.0 becomes about -0.283, the short way round.
float ZVPMWrapOnce(float angle)
{
    if (angle > kPi) return angle - kTwoPi;
    if (angle < -kPi) return angle + kTwoPi;
    return angle;
}

float ZVPMStoppingDistance(float speed, float acceleration, float inverseAcceleration, float stepSeconds,
                           float stepRate)
{
    // n is the number of steps until the speed is zero. Speed 2, acceleration 2 and 0.05 s steps
    // give n = 20 and a distance of 1.05, against 1.0 for continuous braking.
    const float n = std::fabs(speed) * inverseAcceleration * stepRate;
    return acceleration * stepSeconds * stepSeconds * n * (n + 1.0f) * 0.5f;
}

uint32_t ZVPMChooseAngularChange(float omega, float delta, float acceleration, float inverseAcceleration,
                                 float stepSeconds, float stepRate)
{
    const float stopping = ZVPMStoppingDistance(omega, acceleration, inverseAcceleration, stepSeconds, stepRate);
    return stopping >= std::fabs(delta) ? kzvDecelerate : kzvAccelerate;
}

ZVPMAngleStep ZVPMStepAngleCore(ZVAngleAxis axis, float x, float t, float omega, uint32_t decision,
                                float acceleration, float maxVelocity, float stepSeconds, bool snapVelocity)
{
    ZVPMAngleStep step;
    float delta = t - x;
    if (axis != ZVAngleAxis::Pitch) delta = ZVPMWrapOnce(delta);
    step.mDelta = delta;
    const float change = acceleration * stepSeconds;
    float velocity;
    switch (decision) {
    case kzvHold:
        velocity = omega;
        break;
    case kzvAccelerate:
        velocity = delta < 0.0f ? std::fmax(omega - change, -maxVelocity) : std::fmin(omega + change, maxVelocity);
        break;
    // Braking ends at zero and never reverses. A pitch velocity pointing away from the target
    // drops to 0 at once, since the sign comes from the difference.
    case kzvDecelerate: {
        const float sign = axis == ZVAngleAxis::Pitch ? delta : omega;
        velocity = sign < 0.0f ? std::fmin(omega + change, 0.0f) : std::fmax(omega - change, 0.0f);
        break;
    }
    default:
        velocity = 0.0f;
        break;
    }
    float s = velocity * stepSeconds;
    if (std::fabs(delta) < std::fabs(s)) {
        s = delta;
        if (axis != ZVAngleAxis::Yaw || snapVelocity) velocity = delta;
    }
    step.mVelocity = velocity;
    // The sum is not wrapped, so an angle stepping across pi comes out beyond it.
    step.mAngle = x + s;
    return step;
}

ZVPMAngleStep ZVPMStepAngle(ZVAngleAxis axis, float x, float t, float omega, float acceleration,
                            float inverseAcceleration, float maxVelocity, float stepSeconds, float stepRate,
                            bool snapVelocity)
{
    float delta = t - x;
    if (axis != ZVAngleAxis::Pitch) delta = ZVPMWrapOnce(delta);
    const uint32_t decision =
        ZVPMChooseAngularChange(omega, delta, acceleration, inverseAcceleration, stepSeconds, stepRate);
    return ZVPMStepAngleCore(axis, x, t, omega, decision, acceleration, maxVelocity, stepSeconds, snapVelocity);
}

void ZVPMDecayYawVelocity(float omega, float yaw, float acceleration, float maxVelocity, float stepSeconds,
                          float& outOmega, float& outYaw)
{
    const float change = acceleration * stepSeconds;
    float v = omega > 0.0f ? std::fmax(omega - change, 0.0f) : std::fmin(omega + change, 0.0f);
    if (v > maxVelocity) v = maxVelocity;
    if (v < -maxVelocity) v = -maxVelocity;
    outOmega = v;
    outYaw = yaw + v * stepSeconds;
}

float ZVPMStepValue(float current, float target, float step)
{
    const float limit = std::fabs(step);
    if (target > current) return current + std::fmin(target - current, limit);
    return current - std::fmin(current - target, limit);
}

float ZVPMForwardYaw(const GETransformation& t)
{
    GEVector f;
    t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
    // Yaw 0 faces +y and a positive yaw turns toward -x, hence the negated x.
    return UMArcTan2(-f.GetX(), f.GetY());
}

float ZVPMAdvancePhase(float phase, float step)
{
    constexpr float kPi = 3.14159265f, kTwoPi = 6.2831853f;
    phase += step;
    // The cap of eight turns ends the loop even for an infinite phase.
    for (int i = 0; i < 8 && phase > kPi; ++i) phase -= kTwoPi;
    return phase;
}
