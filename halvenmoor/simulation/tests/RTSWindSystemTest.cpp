/*
 * Checks the wind through its public results: the angle, the direction, the gust list and samples
 * of the field. Runs that should agree are stepped side by side with the same lengths and compared
 * exactly. The shape of the field is tested with a single motionless gust, whose effect can be
 * predicted from its position. The last tests cover gusts that drift out of the area and the
 * taking over of a saved state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "halvenmoor/simulation/RTSWindSystem.h"

namespace {

// Equal minimum and maximum leave the draw no choice of speed, strength or radius, and a swirl of
// 0 leaves the bare gradient. The gust's position is still drawn, so tests must read it from
// GetGusts.
RTSWindParameters OneStillGust(float strength)
{
    RTSWindParameters p;
    p.mGustCount = 1;
    p.mSwirlFactor = 0.0f;
    p.mMinGustSpeed = p.mMaxGustSpeed = 0.0f;
    p.mMinGustStrength = p.mMaxGustStrength = strength;
    p.mMinGustRadius = p.mMaxGustRadius = 10.0f;
    return p;
}

TEST(WindSystem, SeedZeroBlowsAsSeedOne)
{
    RTSWindParameters zero;
    zero.mSeed = 0;
    RTSWindParameters one;
    one.mSeed = 1;
    RTSWindSystem a(64, 64, 4.5f, zero), b(64, 64, 4.5f, one);
    for (int i = 0; i < 20; ++i) {
        a.Update(0.25f);
        b.Update(0.25f);
    }
    EXPECT_EQ(a.GetWindAngle(), b.GetWindAngle());
    EXPECT_EQ(a.GetGusts()[0].mX, b.GetGusts()[0].mX);
}

TEST(WindSystem, TwoRunsAreBitIdenticalAndDiffentSeedsDiffer)
{
    RTSWindParameters p;
    p.mSeed = 12345;
    RTSWindSystem a(160, 160, 4.5f, p), b(160, 160, 4.5f, p);
    p.mSeed = 54321;
    RTSWindSystem c(160, 160, 4.5f, p);
    // Uneven step lengths, so that the runs must agree under a changing step too; 600 steps use
    // each length 200 times.
    const float lengths[] = {0.25f, 0.1f, 0.375f};
    for (int i = 0; i < 600; ++i) {
        a.Update(lengths[i % 3]);
        b.Update(lengths[i % 3]);
        c.Update(lengths[i % 3]);
    }
    bool anyDiffers = false;
    // Samples one point per 4.5-wide cell, 36 to a side from 0 to 157.5.
    for (float y = 0.0f; y < 160.0f; y += 4.5f) {
        for (float x = 0.0f; x < 160.0f; x += 4.5f) {
            float ax, ay, bx, by, cx, cy;
            a.GetWindAt(x, y, ax, ay);
            b.GetWindAt(x, y, bx, by);
            c.GetWindAt(x, y, cx, cy);
            // Compares the bytes, which is stricter than ==: 0.0 and -0.0 would count as
            // different.
            EXPECT_EQ(std::memcmp(&ax, &bx, 4), 0);
            EXPECT_EQ(std::memcmp(&ay, &by, 4), 0);
            anyDiffers = anyDiffers || ax != cx || ay != cy;
        }
    }
    EXPECT_TRUE(anyDiffers);
    EXPECT_EQ(a.GetWindDirection().GetX(), b.GetWindDirection().GetX());
    // The direction stays of unit length in the ground plane.
    const GEVector& d = a.GetWindDirection();
    EXPECT_NEAR(d.GetX() * d.GetX() + d.GetY() * d.GetY(), 1.0f, 1e-3f);
    EXPECT_EQ(d.GetZ(), 0.0f);
}

TEST(WindSystem, OutsideTheFieldAndFarFromGustsIsCalm)
{
    RTSWindSystem wind(64, 64, 4.5f, OneStillGust(6.0f));
    wind.Update(0.25f);
    // Starting from 1 shows that GetWindAt really writes zeros and doesn't just leave the outputs
    // alone.
    float x = 1.0f, y = 1.0f;
    for (auto [px, py] : {std::pair{-0.1f, 10.0f}, {10.0f, -3.0f}, {64.0f * 2, 5.0f}, {5.0f, 1e9f}}) {
        wind.GetWindAt(px, py, x, y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }
    // A cell well beyond the gust's rim.
    const RTSWindGust& g = wind.GetGusts()[0];
    // Takes the opposite end on each axis. A gust at x = 20 is sampled at 63, one at 40 at 0.5, so
    // the point is at least 31 away on either axis against a radius of 10.
    const float farX = g.mX < 32.0f ? 63.0f : 0.5f;
    const float farY = g.mY < 32.0f ? 63.0f : 0.5f;
    wind.GetWindAt(farX, farY, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(WindSystem, GradientPointsAwayFromAPositiveGustAndTowardANegativeOne)
{
    for (float strength : {6.0f, -6.0f}) {
        RTSWindSystem wind(200, 200, 1.0f, OneStillGust(strength));
        wind.Update(0.25f);
        const RTSWindGust& g = wind.GetGusts()[0];
        // Keep the test inside the field whatever the draw put the gust at.
        const float side = g.mX < 100.0f ? 1.0f : -1.0f;
        float x = 0.0f, y = 0.0f;
        // Five units is halfway to the rim, and side points toward the middle of the field: a gust
        // at x = 150 is sampled at 145.
        wind.GetWindAt(g.mX + side * 5.0f, g.mY, x, y);
        // One test for both signs: with side 1, strength 6 needs x above 0 and strength -6 needs x
        // below 0.
        EXPECT_GT(x * side * strength, 0.0f) << strength;
        EXPECT_NEAR(y, 0.0f, 0.7f);
    }
    // The swirl turns part of the gradient by a quarter circle.
    RTSWindParameters p = OneStillGust(6.0f);
    p.mSwirlFactor = 0.5f;
    // Both winds use the same seed and differ only in swirl, so their gusts lie in the same place
    // and the plain one's position serves for both.
    RTSWindSystem plain(200, 200, 1.0f, OneStillGust(6.0f)), swirled(200, 200, 1.0f, p);
    plain.Update(0.25f);
    swirled.Update(0.25f);
    const RTSWindGust& g = plain.GetGusts()[0];
    float px, py, sx, sy;
    plain.GetWindAt(g.mX + 3.0f, g.mY + 3.0f, px, py);
    swirled.GetWindAt(g.mX + 3.0f, g.mY + 3.0f, sx, sy);
    // The swirl adds half of the gradient turned from (x, y) to (y, -x): a gradient of (2, 1)
    // would become (2.5, 0).
    EXPECT_FLOAT_EQ(sx, px + 0.5f * py);
    EXPECT_FLOAT_EQ(sy, py - 0.5f * px);
}

TEST(WindSystem, DriftingGustsAreRedrawnInsideTheArea)
{
    RTSWindParameters p;
    // At 40 a second a gust moves 10 units per step of 0.25 and crosses the 32-wide area in about
    // four, so 200 steps force many redraws.
    p.mMinGustSpeed = p.mMaxGustSpeed = 40.0f;  // leaves a small area quickly
    RTSWindSystem wind(32, 32, 4.5f, p);
    for (int i = 0; i < 200; ++i) {
        wind.Update(0.25f);
        for (const RTSWindGust& g : wind.GetGusts()) {
            const float h = 0.5f * g.mRadius;
            // A gust may overshoot the edge by one step's drift at most before it is redrawn, so
            // less half its radius it stays below 42, and plus half its radius above -10.
            EXPECT_LT(g.mX - h, 32.0f + 40.0f * 0.25f);
            EXPECT_GT(g.mX + h, -40.0f * 0.25f);
        }
    }
}

}  // namespace

// A wind set to another's state blows on bit for bit as that one does (the
// saved game's wind); a state of another gust count or with a value that
// is not finite leaves the wind as it was.
TEST(WindSystem, AWindSetToAnothersStateGoesOnAsItDoes)
{
    RTSWindParameters p;
    p.mSeed = 777;
    RTSWindSystem a(160, 160, 4.5f, p), b(160, 160, 4.5f, p);
    // Only a is advanced, so b can match it later only through the state it is given. The 300
    // steps that follow would bring out anything the state failed to carry.
    for (int i = 0; i < 300; ++i) a.Update(0.25f);
    ASSERT_TRUE(b.SetState(a.GetState()));
    for (int i = 0; i < 300; ++i) {
        a.Update(0.25f);
        b.Update(0.25f);
    }
    EXPECT_EQ(a.GetWindAngle(), b.GetWindAngle());
    EXPECT_EQ(a.GetWindDirection().GetX(), b.GetWindDirection().GetX());
    for (float x = 0.0f; x < 160.0f; x += 9.0f) {
        float ax, ay, bx, by;
        a.GetWindAt(x, 80.0f, ax, ay);
        b.GetWindAt(x, 80.0f, bx, by);
        EXPECT_EQ(std::memcmp(&ax, &bx, 4), 0) << x;
        EXPECT_EQ(std::memcmp(&ay, &by, 4), 0) << x;
    }

    // Each bad state is a copy of a good one with a single change, so a refusal can be put down to
    // that change; a radius of 0 must be refused as well.
    RTSWindState fewer = a.GetState();
    fewer.mGusts.pop_back();
    RTSWindState notFinite = a.GetState();
    notFinite.mGusts[0].mX = std::numeric_limits<float>::quiet_NaN();
    RTSWindState noRadius = a.GetState();
    noRadius.mGusts[1].mRadius = 0.0f;
    const float before = b.GetWindAngle();
    for (const RTSWindState* bad : {&fewer, &notFinite, &noRadius}) {
        EXPECT_FALSE(b.SetState(*bad));
        // The angle still equals the one read before the loop, so a refused state hasn't been
        // partly applied to it.
        EXPECT_EQ(b.GetWindAngle(), before);
    }
}
