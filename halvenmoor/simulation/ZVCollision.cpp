/*
 * Stateless arithmetic in two stages: the overlap test turns a pair of bodies into a push for the
 * second one, and the push step turns a push into a bounded displacement.
 */
#include "halvenmoor/simulation/ZVCollision.h"

#include <cmath>

void ZVCollisionEffectiveRadii(const ZVCollisionBody& a, const ZVCollisionBody& b, float& outA, float& outB)
{
    outA = a.mRadius;
    outB = b.mRadius;
    if (!(a.mCanMove && b.mCanMove)) {
        if (outA >= 1.0f) outA = 1.0f;
        if (outB >= 1.0f) outB = 1.0f;
    }
}

bool ZVCollisionOverlapPush(const ZVCollisionBody& a, const ZVCollisionBody& b, float& outPushX, float& outPushY)
{
    outPushX = outPushY = 0.0f;
    float rA, rB;
    ZVCollisionEffectiveRadii(a, b, rA, rB);
    const float dx = a.mX - b.mX;
    const float dy = a.mY - b.mY;
    // Half the sum of the radii is the contact distance: two radii of 2 touch at distance 2.
    const float r = (rA + rB) * 0.5f;
    float dx2 = dx * dx;
    float dy2 = dy * dy;
    if (!(dx2 + dy2 <= r * r)) return false;
    // Avoids 0 / 0 below and splits the push evenly between the axes.
    if (dx2 == 0.0f && dy2 == 0.0f) dx2 = dy2 = 0.1f;
    const float d = dx2 + dy2;
    const float f = dx2 / d;
    // A pushed unit without a radius cannot be pushed in proportion to it.
    const float p = rB > 0.0f ? (r * r - d) * rA / rB : 0.0f;
    // The offset runs from b to a, so b goes the opposite way. With radii 2 and dx 1, dy 0, p is
    // (4 - 1) × 2 / 2 = 3 and the push is -3 on x.
    outPushX = dx >= 0.0f ? -(f * p) : f * p;
    outPushY = dy >= 0.0f ? -((1.0f - f) * p) : (1.0f - f) * p;
    return true;
}

bool ZVCollisionPushStep(float pushX, float pushY, float pushScale, float maxVelocity, float stepSeconds,
                         float& outDx, float& outDy, float& outPushSum)
{
    outDx = outDy = outPushSum = 0.0f;
    if (!(stepSeconds > 0.0f)) return false;
    // The floor lets a body with maximum velocity 0 still be moved by up to 0.005 per axis in a
    // step.
    const float limit = std::fmax(maxVelocity, 0.005f / stepSeconds);
    const float px = pushX * pushScale;
    const float py = pushY * pushScale;
    const float sx = px > 0.0f ? 1.0f : -1.0f;
    const float sy = py > 0.0f ? 1.0f : -1.0f;
    float ax = std::fabs(px);
    float ay = std::fabs(py);
    if (!(ax + ay >= 0.02f)) return false;  // also drops a push that is not a number
    if (ax > limit || ay > limit) {
        // Both parts shrink by the same factor: (4, 2) under a limit of 1 becomes (1, 0.5).
        if (ax >= ay) {
            ay *= limit / ax;
            ax = limit;
        } else {
            ax *= limit / ay;
            ay = limit;
        }
    }
    outDx = stepSeconds * sx * ax;
    outDy = stepSeconds * sy * ay;
    outPushSum = ax + ay;
    return true;
}
