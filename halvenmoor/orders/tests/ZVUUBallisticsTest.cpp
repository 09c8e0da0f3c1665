#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"

namespace {

constexpr float kPi = 3.14159265f;
using Ballistics = ModelScene;

} // namespace

TEST_F(Ballistics, LaunchAngleClosedForms)
{
    ZVUnitClass* shell = Class(900, 9);
    shell->mAcceleration = 10.0f;
    ZVUnitClass* gun = Class(901, 2);
    gun->mRange = 10.0f;
    ZVComplexUnit* u = Unit(gun, GE3DPoint(mX, mY, 0.0f));
    const GE3DPoint from(0.0f, 0.0f, 0.0f);
    float angle = 0.0f;
    // Near the full range of a 45-degree shot the roots close on pi/4.
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(9.9f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, 0.5f * std::asin(0.99f), 2e-3f);
    // Nearer, the low root: tan e from d = v^2 sin 2e / g.
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, 0.5f * std::asin(0.5f), 1e-3f);
    // A lobbing class takes the high root.
    gun->mShootsHigh = 1;
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, kPi / 2 - 0.5f * std::asin(0.5f), 1e-3f);
    // Out of reach, and without a launch speed (no gravity: the divisor is
    // 0 and the discriminant would be NaN): false with pi/4.
    EXPECT_FALSE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(12.0f, 0.0f, 0.0f), angle));
    EXPECT_EQ(angle, kPi / 4);
    shell->mAcceleration = 0.0f;
    angle = 0.0f;
    EXPECT_FALSE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_EQ(angle, kPi / 4);
}

TEST(SplinePath, CatmullRomThroughThePoints)
{
    const std::vector<GE3DPoint> p = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}};
    for (uint32_t i = 0; i + 1 < p.size(); ++i) {
        GE3DPoint a, b;
        ZVUUGetSplinePoint(p, 0.0f, i, a);
        ZVUUGetSplinePoint(p, 1.0f, i, b);
        EXPECT_NEAR(a.GetX(), p[i].GetX(), 1e-6f);
        EXPECT_NEAR(b.GetY(), p[i + 1].GetY(), 1e-6f);
        EXPECT_NEAR(b.GetZ(), p[i + 1].GetZ(), 1e-6f);
    }
    // The tangent at an inner point is (P[i+1] - P[i-1]) / 2: the halfway
    // point of segment 1 by the Hermite form.
    GE3DPoint mid;
    ZVUUGetSplinePoint(p, 0.5f, 1, mid);
    const float m1x = (p[2].GetX() - p[0].GetX()) * 0.5f, m2x = (p[3].GetX() - p[1].GetX()) * 0.5f;
    const float hermite = 0.5f * p[1].GetX() + 0.125f * m1x + 0.5f * p[2].GetX() - 0.125f * m2x;
    EXPECT_NEAR(mid.GetX(), hermite, 1e-5f);
    // Equally spaced points on a line measure their distance.
    const std::vector<GE3DPoint> line = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}};
    EXPECT_NEAR(ZVUUGetSplineLength(line, 0.05f, 1), 2.0f, 1e-4f);
    EXPECT_NEAR(ZVUUGetSplineLength(line, 0.0f, 1), 2.0f, 1e-4f); // a zero step takes the default
    // Fewer than two points leave the output alone.
    GE3DPoint untouched(7, 8, 9);
    ZVUUGetSplinePoint({{1, 1, 1}}, 0.5f, 0, untouched);
    EXPECT_EQ(untouched.GetX(), 7.0f);
    EXPECT_EQ(ZVUUGetSplineLength({}, 0.05f, 0), 0.0f);
}

TEST(Headings, BetweenPointsAndTiles)
{
    const struct {
        float bx, by, heading;
    } cases[] = {{0, 1, 0.0f}, {-1, 0, kPi / 2}, {1, 0, -kPi / 2}, {0, -1, kPi}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ZVUUHeadingTo(GE3DPoint(0, 0, 0), GE3DPoint(c.bx, c.by, 0)), UMArcTan2(-c.bx, c.by), 1e-6f);
        EXPECT_NEAR(std::fabs(ZVUUHeadingTo(GE3DPoint(0, 0, 0), GE3DPoint(c.bx, c.by, 0))), std::fabs(c.heading), 2e-3f);
        EXPECT_EQ(ZVUUHeadingToTile(0, 0, int32_t(c.bx), int32_t(c.by)), UMArcTan2(-c.bx, c.by));
    }
    EXPECT_EQ(ZVUUAxisHeadingDifference(0.0f, kPi), 0.0f);
    EXPECT_NEAR(ZVUUAxisHeadingDifference(0.2f, 0.5f), 0.3f, 1e-6f);
    EXPECT_NEAR(ZVUUAxisHeadingDifference(0.0f, 2.0f), kPi - 2.0f, 1e-6f);
}
