#pragma once
// The movement models' shared arithmetic, apart from the units it moves:
// the decision between speeding up a turn and braking it, the
// acceleration-limited step of an angle toward a target, the decay of a yaw
// velocity, stopping distances and plain value steps. All of it is float
// arithmetic in a fixed order, the same on every machine.

#include <cstdint>

class GETransformation;

// Decisions of the angular and speed choices.
inline constexpr uint32_t kzvHold = 2;
inline constexpr uint32_t kzvAccelerate = 3;
inline constexpr uint32_t kzvDecelerate = 4;

enum class ZVAngleAxis : uint8_t { Pitch, Roll, Yaw };

// The distance (or angle) to stop from `speed` with acceleration `a`:
// a·dt²·n·(n + 1)/2 with n = |speed| × inverseAcceleration × stepRate.
float ZVPMStoppingDistance(float speed, float acceleration, float inverseAcceleration, float stepSeconds,
                           float stepRate);
// Brake (4) when the stopping angle reaches |delta|, else accelerate (3).
uint32_t ZVPMChooseAngularChange(float omega, float delta, float acceleration, float inverseAcceleration,
                                 float stepSeconds, float stepRate);

struct ZVPMAngleStep {
    float mVelocity = 0.0f;
    float mAngle = 0.0f;
    float mDelta = 0.0f;
};

// One acceleration-limited step of angle x toward t with velocity omega and
// decision d (2 hold, 3 accelerate, 4 decelerate, anything else stop).
// Roll and yaw differences are wrapped once into [-pi, pi]; pitch brakes by
// the sign of the difference, roll and yaw by the sign of the velocity. A
// step that would pass the target ends on it (its velocity becomes the
// difference, for yaw only with snapVelocity).
ZVPMAngleStep ZVPMStepAngleCore(ZVAngleAxis axis, float x, float t, float omega, uint32_t decision,
                                float acceleration, float maxVelocity, float stepSeconds, bool snapVelocity);
// ZVPMStepAngleCore with the decision of ZVPMChooseAngularChange.
ZVPMAngleStep ZVPMStepAngle(ZVAngleAxis axis, float x, float t, float omega, float acceleration,
                            float inverseAcceleration, float maxVelocity, float stepSeconds, float stepRate,
                            bool snapVelocity);

// The yaw velocity moved toward 0 by a·dt without crossing it, bounded to
// [-m, m]; the yaw advanced by it.
void ZVPMDecayYawVelocity(float omega, float yaw, float acceleration, float maxVelocity, float stepSeconds,
                          float& outOmega, float& outYaw);

// A value moved toward the target by at most |step|.
float ZVPMStepValue(float current, float target, float step);
// An angle wrapped once into [-pi, pi].
float ZVPMWrapOnce(float angle);

// The heading of a pose's forward axis (its y axis) on the ground plane.
float ZVPMForwardYaw(const GETransformation& t);
// A rocking phase advanced by a step and brought back below pi.
float ZVPMAdvancePhase(float phase, float step);

// The 2-D intersection of the lines p + t d and q + s e; false for parallel
// lines (t and s unchanged).
bool ZVPMIntersect2D(float px, float py, float dx, float dy, float qx, float qy, float ex, float ey, float& t, float& s);
