#pragma once
// The arithmetic of collision pushes, apart from the units that carry them:
// how far two touching units overlap and the push that sends the second one
// away from the first, and how an accumulated push becomes one step's move.
// The movement models call these from their collision checks, in the
// world's unit order.

#include <cstdint>

struct ZVCollisionBody {
    float mX = 0.0f;
    float mY = 0.0f;
    float mRadius = 0.0f;
    bool mCanMove = false;  // the class's base maximum velocity is not 0
};

// The radii a pair pushes with: their own when both can move, else each
// capped at 1.0.
void ZVCollisionEffectiveRadii(const ZVCollisionBody& a, const ZVCollisionBody& b, float& outA, float& outB);

// True when the two overlap; the push for b is then set (b away from a, each
// axis's share by its squared distance; units on the same spot count as
// 0.1 apart on both axes). A pushed radius of 0 gets no push.
bool ZVCollisionOverlapPush(const ZVCollisionBody& a, const ZVCollisionBody& b, float& outPushX, float& outPushY);

// One step's move from a push: scaled by the push scale, dropped when the
// two parts sum below 0.02, limited to max(maxVelocity, 0.005 / step
// seconds) on its larger axis (keeping its direction), times the step
// length. False (and no move) when nothing is left or the step has no length.
bool ZVCollisionPushStep(float pushX, float pushY, float pushScale, float maxVelocity, float stepSeconds,
                         float& outDx, float& outDy, float& outPushSum);
