#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/simulation/ZVCollision.h"

namespace {

TEST(CollisionPush, OverlapPushesTheSecondAwayFromTheFirst)
{
    struct Case {
        ZVCollisionBody a, b;
        bool overlap;
        float px, py;
    };
    const Case cases[] = {
        // b to the left of a along x: pushed toward -x by the whole overlap.
        {{1.0f, 0.0f, 2.0f, true}, {0.0f, 0.0f, 2.0f, true}, true, -3.0f, 0.0f},
        {{0.0f, 0.0f, 2.0f, true}, {1.0f, 0.0f, 2.0f, true}, true, 3.0f, 0.0f},
        // b above a: toward +y.
        {{0.0f, 0.0f, 2.0f, true}, {0.0f, 1.0f, 2.0f, true}, true, 0.0f, 3.0f},
        // just apart
        {{0.0f, 0.0f, 2.0f, true}, {2.01f, 0.0f, 2.0f, true}, false, 0.0f, 0.0f},
        // exactly touching still overlaps (with no push left)
        {{0.0f, 0.0f, 2.0f, true}, {2.0f, 0.0f, 2.0f, true}, true, 0.0f, 0.0f},
        // the same spot: 0.1 apart on both axes, pushed toward -x and -y
        {{5.0f, 5.0f, 2.0f, true}, {5.0f, 5.0f, 2.0f, true}, true, -1.9f, -1.9f},
        // a larger pusher pushes harder: rA / rB
        {{1.0f, 0.0f, 4.0f, true}, {0.0f, 0.0f, 2.0f, true}, true, -16.0f, 0.0f},
        // an immobile unit takes part with radius 1 at most
        {{0.5f, 0.0f, 5.0f, false}, {0.0f, 0.0f, 5.0f, true}, true, -0.75f, 0.0f},
        // a pushed unit without radius is not pushed at all
        {{0.0f, 0.0f, 2.0f, true}, {0.0f, 0.5f, 0.0f, true}, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float px = 9.0f, py = 9.0f;
        EXPECT_EQ(ZVCollisionOverlapPush(c.a, c.b, px, py), c.overlap) << c.b.mX;
        EXPECT_NEAR(px, c.px, 1e-5f) << c.a.mX << " " << c.b.mX;
        EXPECT_NEAR(py, c.py, 1e-5f) << c.a.mX << " " << c.b.mX;
        EXPECT_TRUE(std::isfinite(px) && std::isfinite(py));
    }
}

TEST(CollisionPush, StepLimitsTheMoveAndDropsTinyPushes)
{
    float dx, dy, sum;
    // Below 0.02 in all: no move.
    EXPECT_FALSE(ZVCollisionPushStep(0.01f, 0.009f, 1.0f, 2.0f, 0.25f, dx, dy, sum));
    // Within the limit: push × step length.
    ASSERT_TRUE(ZVCollisionPushStep(1.0f, -0.5f, 1.0f, 2.0f, 0.25f, dx, dy, sum));
    EXPECT_FLOAT_EQ(dx, 0.25f);
    EXPECT_FLOAT_EQ(dy, -0.125f);
    // Over the limit: the larger axis becomes the limit, the other follows.
    ASSERT_TRUE(ZVCollisionPushStep(-8.0f, 4.0f, 1.0f, 2.0f, 0.25f, dx, dy, sum));
    EXPECT_FLOAT_EQ(dx, -0.5f);
    EXPECT_FLOAT_EQ(dy, 0.25f);
    EXPECT_FLOAT_EQ(sum, 3.0f);
    // The scale of a crowded world multiplies first.
    ASSERT_TRUE(ZVCollisionPushStep(0.5f, 0.0f, 2.0f, 2.0f, 0.25f, dx, dy, sum));
    EXPECT_FLOAT_EQ(dx, 0.25f);
    // A unit that cannot move still drifts at 0.005 / step seconds.
    ASSERT_TRUE(ZVCollisionPushStep(1.0f, 0.0f, 1.0f, 0.0f, 0.25f, dx, dy, sum));
    EXPECT_FLOAT_EQ(dx, 0.005f);
    // No step length, or a push that is not a number: no move, no division.
    EXPECT_FALSE(ZVCollisionPushStep(1.0f, 1.0f, 1.0f, 2.0f, 0.0f, dx, dy, sum));
    EXPECT_FALSE(ZVCollisionPushStep(std::nanf(""), 1.0f, 1.0f, 2.0f, 0.25f, dx, dy, sum) && !std::isfinite(dx));
}

}  // namespace
