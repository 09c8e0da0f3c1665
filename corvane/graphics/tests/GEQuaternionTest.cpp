/*
 * Holds the quaternion and orientation code to cases worked by hand: conversions between angles,
 * matrices and quaternions, interpolation, logarithm and exponential, and normalisation. Angles
 * are in radians and quaternions are written x, y, z, w. Identity and zero cases are mostly
 * compared exactly, while results that pass through trigonometry get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/tests/GETestFile.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Compares component by component, so q and -q count as different although they are the same
// rotation. A caller that may get either sign has to settle it first.
void ExpectNear(const GEQuaternion& a, const GEQuaternion& b, float tolerance)
{
    EXPECT_NEAR(a.GetX(), b.GetX(), tolerance);
    EXPECT_NEAR(a.GetY(), b.GetY(), tolerance);
    EXPECT_NEAR(a.GetZ(), b.GetZ(), tolerance);
    EXPECT_NEAR(a.GetW(), b.GetW(), tolerance);
}

TEST(GEQuaternion, IdentityOrientationRoundTrip)
{
    const GEQuaternion q{GEOrientation(0, 0, 0)};
    EXPECT_EQ(q, GEQuaternion(0, 0, 0, 1));
    const GEOrientation o(q);
    EXPECT_EQ(o, GEOrientation(0, 0, 0));
    EXPECT_EQ(GEQuaternion(), GEQuaternion(0, 0, 0, 1));
}

TEST(GEQuaternion, YawAlone)
{
    const GEQuaternion q{GEOrientation(kHalfPi, 0, 0)};
    // A quaternion holds half the angle, so a yaw of pi/2 about z gives the sine and cosine of
    // pi/4.
    ExpectNear(q, GEQuaternion(0, 0, std::sin(kPi / 4), std::cos(kPi / 4)), 1e-3f);
    const GEOrientation o(q);
    EXPECT_NEAR(o.GetYaw(), kHalfPi, 2e-3f);
    EXPECT_NEAR(o.GetPitch(), 0.0f, 2e-3f);
    EXPECT_NEAR(o.GetRoll(), 0.0f, 2e-3f);
}

TEST(GEQuaternion, GimbalLockGivesPitchZero)
{
    for (float roll : {kHalfPi, -kHalfPi}) {
        // 2(xz - yw) = -+1: a pure roll of +-pi/2 about y.
        const GEQuaternion q(0.0f, std::sin(roll / 2), 0.0f, std::cos(roll / 2));
        const GEOrientation o(q);
        // At this roll, yaw and pitch turn about the same line and cannot be told apart. The
        // conversion settles it by setting pitch to exactly 0.
        EXPECT_EQ(o.GetPitch(), 0.0f);
        EXPECT_NEAR(o.GetRoll(), roll, 1e-6f);
    }
}

TEST(GEQuaternion, ConvertToOverwritesTheWholeMatrix)
{
    GETransformation m;
    m.SetPosition(4, 5, 6);
    // Element 3 belongs to neither the rotation nor the position, so a conversion that wrote only
    // those two would leave the 7 behind.
    m.GetData()[3] = 7.0f;
    GEQuaternion().ConvertTo(m);
    EXPECT_EQ(m, GETransformation());
}

TEST(GEQuaternion, ConvertFromAHalfTurnTakesTheDiagonalBranch)
{
    struct Case {
        float diagonal[3];
        GEQuaternion expected;
    } cases[] = {
        {{1, -1, -1}, GEQuaternion(1, 0, 0, 0)},
        {{-1, 1, -1}, GEQuaternion(0, 1, 0, 0)},
        {{-1, -1, 1}, GEQuaternion(0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        GETransformation m;
        // Steps of 5 walk the diagonal of the 4x4 matrix: elements 0, 5 and 10. The rest stays as
        // in the identity. Each diagonal sums to -1, which means w = 0, so the other components
        // cannot be found by dividing by w.
        for (int k = 0; k < 3; ++k) m.GetData()[5 * k] = c.diagonal[k];
        GEQuaternion q(m);
        // A half turn is its own inverse: q and -q both stand for it.
        if (q.GetX() + q.GetY() + q.GetZ() < 0) q *= -1.0f;
        ExpectNear(q, c.expected, 1e-6f);
    }
}

TEST(GEQuaternion, MatrixRoundTrip)
{
    GETransformation m;
    m.SetOrientationYPR(0.4f, -0.9f, 2.1f);
    const GEQuaternion q(m);
    EXPECT_NEAR(q.GetMagnitude(), 1.0f, 1e-6f);
    GETransformation back;
    q.ConvertTo(back);
    // Matrices are compared because they do not depend on the quaternion's sign, nor on which set
    // of angles describes the rotation.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(back.GetData()[k], m.GetData()[k], 1e-5f) << k;
}

TEST(GEQuaternion, SlerpBetweenQAndMinusQStaysOnQ)
{
    const GEQuaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    const GEQuaternion minus = q * -1.0f;
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        GEQuaternion out;
        q.Slerp(minus, t, out);
        // Even at t = 1 the result is q and not the minus that was passed in: Slerp changes the
        // sign of one end when the two lie on opposite sides.
        ExpectNear(out, q, 1e-6f);
    }
}

TEST(GEQuaternion, SlerpOfNearlyEqualQuaternionsIsLinear)
{
    const GEQuaternion p(0, 0, 0, 1);
    const GEQuaternion q(0.001f, 0, 0, 0.9999995f);
    GEQuaternion out;
    p.Slerp(q, 0.3f, out);
    // The ends are too close to divide by the sine of their angle, so the weights are plainly 0.7
    // and 0.3.
    EXPECT_EQ(out, GEQuaternion(0.001f * 0.3f, 0, 0, 0.7f + 0.9999995f * 0.3f));
    p.Slerp(q, 0.0f, out);
    EXPECT_EQ(out, p);
}

TEST(GEQuaternion, ConjugateInverseAndRotation)
{
    const GEQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(~q, GEQuaternion(-1, -2, -3, 4));
    // The squared length is 1 + 4 + 9 + 16 = 30. Inverse has to divide by it; the conjugate alone
    // would give w = 30.
    ExpectNear(q * q.Inverse(), GEQuaternion(), 1e-6f);
    // A quarter turn about z takes x to y.
    const GEQuaternion yaw(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    const GEQuaternion r = yaw.Rotate(GEVector(1, 0, 0));
    ExpectNear(r, GEQuaternion(0, 1, 0, 0), 1e-6f);
    EXPECT_NEAR(yaw.GetAngle(), kHalfPi, 1e-3f);
}

TEST(GEQuaternion, LogAndExpAreInverse)
{
    GEQuaternion q(0.2f, -0.4f, 0.1f, 0.0f);
    // Chosen to make the length 1: w = sqrt(1 - 0.21), about 0.889.
    q.SetW(std::sqrt(1.0f - (0.04f + 0.16f + 0.01f)));
    const GEQuaternion back = q.Log().Exp();
    ExpectNear(back, q, 2e-3f);
    // With no rotation there is no axis, and the sine to divide by is 0. Both directions must
    // still give exact values.
    EXPECT_EQ(GEQuaternion(0, 0, 0, 1).Log(), GEQuaternion(0, 0, 0, 0));
    EXPECT_EQ(GEQuaternion(0, 0, 0, 0).Exp(), GEQuaternion(0, 0, 0, 1));
}

// On a constant-speed turn about one axis the spline has nothing to bend:
// squad equals slerp.
TEST(GEQuaternion, SquadOnAUniformTurnIsSlerp)
{
    GEQuaternion q[4];
    for (int k = 0; k < 4; ++k) q[k] = GEQuaternion(0, 0, std::sin(0.2f * k), std::cos(0.2f * k));
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        GEQuaternion squad, slerp;
        // Squad runs between the two middle quaternions, with the outer ones as neighbours, so it
        // is compared with the slerp from q[1] to q[2].
        q[0].Squad(q[0], q[1], q[2], q[3], t, squad);
        q[1].Slerp(q[2], t, slerp);
        ExpectNear(squad, slerp, 3e-3f);
    }
}

TEST(GEQuaternion, NormalizeLeavesTheZeroQuaternionZero)
{
    GEQuaternion z(0, 0, 0, 0);
    z.Normalize();
    // Dividing by the zero length would give NaN, which equals nothing and would fail here.
    EXPECT_EQ(z, GEQuaternion(0, 0, 0, 0));
    GEQuaternion q(0, 3, 0, 4);
    q.Normalize();
    ExpectNear(q, GEQuaternion(0, 0.6f, 0, 0.8f), 1e-7f);
}

TEST(GEOrientation, NormalizeBringsAnglesIntoRange)
{
    const float inf = INFINITY;
    struct Case {
        float in, out;
    } cases[] = {
        {3.0f * kPi / 2.0f, -kHalfPi},
        {-3.0f * kPi / 2.0f, kHalfPi},
        {kPi, kPi},
        {-kPi, -kPi},
        {1.0f, 1.0f},
        {10.0f, -2.5663706f},
        {-10.0f, 2.5663706f},
        {kPi + 6.2831855f, kPi},  // exactly a turn past +pi: back on +pi
        {inf, 0.0f},
        {-inf, 0.0f},
        {NAN, 0.0f},
    };
    // Both +pi and -pi are kept, so the range is closed at each end. 10 needs two turns taken off:
    // 10 - 12.566 = -2.566. Infinities and NaN become 0.
    for (const Case& c : cases) {
        GEOrientation o(c.in, c.in, c.in);
        o.Normalize();
        EXPECT_NEAR(o.GetYaw(), c.out, 1e-5f) << c.in;
        EXPECT_EQ(o.GetYaw(), o.GetPitch());
        EXPECT_EQ(o.GetYaw(), o.GetRoll());
    }
}

// Far beyond the range where whole turns taken one by one stop changing the
// float, the exact remainder still gives an angle in range.
TEST(GEOrientation, NormalizeOfHugeAnglesEnds)
{
    // Neighbouring floats near 1.0e9 are 64 apart, so taking off 6.28 changes nothing and a loop
    // doing so would never end.
    for (float a : {1.0e9f, -3.0e20f, 3.4e38f}) {
        GEOrientation o(a, 0, 0);
        o.Normalize();
        EXPECT_LE(std::fabs(o.GetYaw()), kPi) << a;
        // The turn is twice the float kPi, widened to double. A more exact 2 pi would give a quite
        // different remainder at these sizes.
        EXPECT_NEAR(o.GetYaw(), std::remainder(static_cast<double>(a), 2.0 * static_cast<double>(kPi)), 1e-3)
            << a;
    }
}

TEST(GESavedForms, OrientationTurnsNotANumberIntoZero)
{
    GETestFile file;
    ASSERT_EQ(GEOrientation(NAN, 1.0f, 2.0f).Save(file), 0);
    // The NaN yaw went through Save, but this one is written straight into the bytes, lowest
    // first, so only Load can turn it into zero.
    file.mBytes[4] = 0x00;  // pitch: a quiet NaN
    file.mBytes[5] = 0x00;
    file.mBytes[6] = 0xC0;
    file.mBytes[7] = 0x7F;
    file.Rewind();
    // Starting from 5 shows up any angle that Load fails to set.
    GEOrientation o(5, 5, 5);
    ASSERT_EQ(o.Load(file), 0);
    EXPECT_EQ(o, GEOrientation(0.0f, 0.0f, 2.0f));
}

} // namespace
