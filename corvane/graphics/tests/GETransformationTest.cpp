/*
 * Exercises a 4 x 4 float matrix whose first three rows hold the turned x, y and z axes and whose
 * fourth row holds the position. Most tests check one operation against another, such as a
 * composed matrix against two steps or an inverse against the identity, so an error common to both
 * sides could pass. The yaw-pitch-roll setter is therefore the anchor: it is compared with a
 * written-out formula, and the other orders and the test placements are built from it. Results
 * that need only copying or small whole numbers are compared exactly, those with sines and cosines
 * mostly within a tolerance.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/util/UMFastMath.h"

namespace {

// Pi / 2 rounded to float, so a quarter turn leaves a tiny remainder where a zero is expected;
// checks on turned values need a tolerance.
constexpr float kHalfPi = 1.5707964f;

// Stricter than operator== on one point: a NaN element fails here, while == lets it pass as equal.
void ExpectNear(const GETransformation& a, const GETransformation& b, float tolerance)
{
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.GetData()[k], b.GetData()[k], tolerance) << "element " << k;
}

// The orientation setter leaves the position alone, so neither of the two calls disturbs the
// other.
GETransformation Placement(float yaw, float pitch, float roll, float x, float y, float z)
{
    GETransformation m;
    m.SetOrientationYPR(yaw, pitch, roll);
    m.SetPosition(x, y, z);
    return m;
}

TEST(GETransformation, LayoutAndElementAccess)
{
    GETransformation m;
    for (int k = 0; k < 16; ++k) m.GetData()[k] = static_cast<float>(k);
    // GetElement takes column first, then row, and reads data[4 * row + column]: (3, 0) is element
    // 3, (0, 3) is element 12, and SetElement(1, 2) below writes element 9.
    EXPECT_EQ(m.GetElement(3, 0), 3.0f);   // column 3 of row 0
    EXPECT_EQ(m.GetElement(0, 3), 12.0f);  // the x position
    m.SetElement(1, 2, -1.0f);
    EXPECT_EQ(m.GetData()[9], -1.0f);
    EXPECT_EQ(m.GetPosition(), GE3DPoint(12, 13, 14));
    m.Translate(GEVector(1, 1, 1));
    EXPECT_EQ(m.GetX(), 13.0f);
    EXPECT_EQ(GETransformation::SizeOf(), 64u);
    const float array[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // The array is indexed row first, the reverse of GetElement: (2, 1) reads array[1][2], which
    // is 7.
    EXPECT_EQ(GETransformation(array).GetElement(2, 1), 7.0f);
    EXPECT_EQ(GETransformation(array).DistanceSquaredTo(GE3DPoint(13, 14, 16)), 1.0f);
}

TEST(GETransformation, ApplyOfIdentityAndTranslation)
{
    const GETransformation identity;
    GE3DPoint p;
    identity.Apply(GE3DPoint(1, 2, 3), p);
    EXPECT_EQ(p, GE3DPoint(1, 2, 3));
    GETransformation moved;
    moved.SetPosition(10, 20, 30);
    moved.Apply(GE3DPoint(1, 2, 3), p);
    EXPECT_EQ(p, GE3DPoint(11, 22, 33));
    moved.ApplyWithoutTranslation(GE3DPoint(1, 2, 3), p);
    EXPECT_EQ(p, GE3DPoint(1, 2, 3));
    // A vector is a direction and must not pick up the position, unlike the 3D point above and the
    // 2D point below, which takes x and y of it.
    GEVector v;
    moved.Apply(GEVector(1, 2, 3), v);
    EXPECT_EQ(v, GEVector(1, 2, 3));
    GE2DPoint q;
    moved.Apply(GE2DPoint(1.0f, 2.0f), q);
    EXPECT_EQ(q, GE2DPoint(11.0f, 22.0f));
}

TEST(GETransformation, SetOrientationYPRMatchesItsClosedForm)
{
    const float yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
    // The sine is taken as the cosine of pi / 2 - a, so both come from one function. An angle of 0
    // has its cosine set to 1 directly.
    const auto c = [](float a) { return a == 0.0f ? 1.0f : UMCosFullFunction(a); };
    const auto s = [](float a) { return UMCosFullFunction(kHalfPi - a); };
    const float cy = c(yaw), sy = s(yaw), cp = c(pitch), sp = s(pitch), cr = c(roll), sr = s(roll);
    GETransformation m;
    m.SetPosition(4, 5, 6);
    m.SetOrientationYPR(yaw, pitch, roll);
    // Written row by row, hence expected[r][col] against GetElement(col, r). The position was set
    // before the orientation, which lets the last check show that the setter keeps it.
    const float expected[3][3] = {{sp * sy * sr + cr * cy, cr * sy - sp * cy * sr, sr * cp},
                                  {-cp * sy, cp * cy, sp},
                                  {sp * sy * cr - sr * cy, -sp * cy * cr - sr * sy, cr * cp}};
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.GetElement(col, r), expected[r][col], 1e-6f);
    }
    EXPECT_EQ(m.GetPosition(), GE3DPoint(4, 5, 6));

    // Zero angles must give the exact identity: this comparison has no tolerance, so even a tiny
    // remainder in a sine would fail.
    GETransformation zero;
    zero.SetOrientationYPR(0, 0, 0);
    EXPECT_EQ(zero, GETransformation());
}

// Each setter is the product of the three elementary turns in its order.
TEST(GETransformation, TheSixOrdersComposeTheElementaryTurns)
{
    // All three angles are non-zero and different; with a zero among them some of the six orders
    // would give the same matrix and a mix-up could go unnoticed.
    const float yaw = 0.3f, pitch = 0.9f, roll = -0.6f;
    GETransformation Y, P, R;
    Y.SetOrientationYPR(yaw, 0, 0);
    P.SetOrientationYPR(0, pitch, 0);
    R.SetOrientationYPR(0, 0, roll);
    // a x b x c with the left factor acting first.
    const auto product = [](const GETransformation& a, const GETransformation& b, const GETransformation& c) {
        GETransformation bc, abc;
        c.MultiplyFully(b, bc);   // b x c
        bc.MultiplyFully(a, abc); // a x (b x c)
        return abc;
    };
    using Setter = void (GETransformation::*)(float, float, float);
    // The letters of a setter's name, read from last to first, give the turns in the order they
    // act: YPR rolls, then pitches, then yaws, which is product(R, P, Y).
    struct Case {
        Setter setter;
        GETransformation expected;
    } cases[] = {
        {&GETransformation::SetOrientationYPR, product(R, P, Y)},
        {&GETransformation::SetOrientationYRP, product(P, R, Y)},
        {&GETransformation::SetOrientationPYR, product(R, Y, P)},
        {&GETransformation::SetOrientationPRY, product(Y, R, P)},
        {&GETransformation::SetOrientationRPY, product(Y, P, R)},
        {&GETransformation::SetOrientationRYP, product(P, Y, R)},
    };
    // The arguments stay yaw, pitch, roll for all six setters; the name changes the order of the
    // turns, not that of the parameters.
    for (const Case& c : cases) {
        GETransformation m;
        (m.*c.setter)(yaw, pitch, roll);
        ExpectNear(m, c.expected, 1e-6f);
    }
    GETransformation ypr, pry;
    ypr.SetOrientationYPR(GEOrientation(yaw, pitch, roll));
    pry.SetOrientationPRY(GEOrientation(yaw, pitch, roll));
    EXPECT_NE(ypr, pry);
    GETransformation fast;
    // The fast variant is held to 1e-3, a thousand times looser than the setters above, so the two
    // are not interchangeable where exact results matter.
    fast.SetFastOrientationYPR(GEOrientation(yaw, pitch, roll));
    ExpectNear(fast, ypr, 1e-3f);
}

TEST(GETransformation, RotateTurnsThePositionRevolveDoesNot)
{
    GETransformation rotated;
    rotated.SetPosition(10, 0, 0);
    GETransformation revolved = rotated;
    // A positive yaw takes +x towards +y, so the position (10, 0, 0) ends at (0, 10, 0). Revolve
    // changes the orientation part and leaves the position where it was.
    rotated.Rotate(kHalfPi, 0, 0);
    revolved.Revolve(GEOrientation(kHalfPi, 0, 0));
    EXPECT_NEAR(rotated.GetX(), 0.0f, 1e-5f);
    EXPECT_NEAR(rotated.GetY(), 10.0f, 1e-5f);
    EXPECT_EQ(revolved.GetPosition(), GE3DPoint(10, 0, 0));
    // The orientation part turns the same way in both.
    for (int k : {0, 1, 4, 5, 10}) EXPECT_NEAR(rotated.GetData()[k], revolved.GetData()[k], 1e-6f);
}

TEST(GETransformation, ComposingAppliesTheArgumentFirst)
{
    const GETransformation first = Placement(0.5f, 0.1f, -0.2f, 1, 2, 3);
    const GETransformation second = Placement(-1.2f, 0.4f, 0.3f, -4, 0, 2);
    GETransformation both;
    // second.Apply(first, both) means first, then second. Swapping receiver and argument gives
    // another matrix, which the point sent through both steps one by one would reveal.
    second.Apply(first, both);
    const GE3DPoint p(0.3f, -2.0f, 5.0f);
    GE3DPoint viaBoth, once, twice;
    both.Apply(p, viaBoth);
    first.Apply(p, once);
    second.Apply(once, twice);
    EXPECT_NEAR(viaBoth.GetX(), twice.GetX(), 1e-5f);
    EXPECT_NEAR(viaBoth.GetY(), twice.GetY(), 1e-5f);
    EXPECT_NEAR(viaBoth.GetZ(), twice.GetZ(), 1e-5f);
    // The output may be either operand.
    GETransformation intoThis = second;
    // Writing the result straight into an operand would overwrite elements still to be read; the
    // exact comparison catches that.
    intoThis.Apply(first, intoThis);
    EXPECT_EQ(intoThis, both);
    GETransformation intoArgument = first;
    second.Apply(intoArgument, intoArgument);
    EXPECT_EQ(intoArgument, both);
}

TEST(GETransformation, InversesUndoTheirMatrix)
{
    const GETransformation cases[] = {Placement(0.3f, -0.2f, 0.9f, 5, -3, 2), Placement(2.9f, 1.4f, -3.0f, 0, 0, 0),
                                      Placement(-1.0f, 0.0f, 0.0f, 100, 200, -50)};
    for (const GETransformation& m : cases) {
        GETransformation inverse;
        // For a pure rotation with a position, the transposed orientation is its inverse. The
        // position is converted too, or the product below would keep an offset such as (5, -3, 2).
        m.MakeTranspose(inverse);
        GETransformation product;
        inverse.Apply(m, product);
        // Near 200, the largest coordinate here, neighbouring floats lie about 1.5e-5 apart, which
        // leaves little room below this tolerance.
        ExpectNear(product, GETransformation(), 2e-5f);
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);

        GETransformation orientationInverse;
        orientationInverse.SetPosition(7, 8, 9);
        // MakeInverse fills just the 3 x 3 part, so a caller who needs the position inverted as
        // well cannot rely on it alone.
        m.MakeInverse(orientationInverse);
        EXPECT_EQ(orientationInverse.GetPosition(), GE3DPoint(7, 8, 9));  // not written
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(orientationInverse.GetElement(c, r), inverse.GetElement(c, r), 1e-5f);
        }
    }
    // A scaled, sheared orientation part.
    const float array[4][4] = {{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {0, 0, 0, 1}};
    // Here the transpose would not be the inverse. The determinant is 2 * 12 - 1 * (0 - 1) + 0 =
    // 25, and with all positions zero the product can be the full identity.
    const GETransformation sheared(array);
    GETransformation inverse;
    sheared.MakeInverse(inverse);
    GETransformation product;
    sheared.Apply(inverse, product);
    ExpectNear(product, GETransformation(), 1e-6f);
    EXPECT_EQ(sheared.GetDeterminant(), 2.0f * 12.0f - 1.0f * (0.0f - 1.0f) + 0.0f);
}

TEST(GETransformation, TransposesRollAndNormalize)
{
    const GETransformation m = Placement(0.4f, 0.2f, -0.7f, 3, 4, 5);
    GETransformation t, tt;
    m.MakeFullTranspose(t);
    // The full transpose moves the position into the fourth column, so x = 3 lands in column 3 of
    // row 0; the result is no longer a usable placement until transposed back.
    EXPECT_EQ(t.GetElement(3, 0), 3.0f);
    t.MakeFullTranspose(tt);
    EXPECT_EQ(tt, m);

    GETransformation rolled;
    m.ApplyRoll(0.0f, rolled);
    EXPECT_EQ(rolled, m);
    // A roll put before the transformation.
    m.ApplyRoll(0.5f, rolled);
    GETransformation roll;
    roll.SetOrientationYPR(0, 0, 0.5f);
    GETransformation expected;
    m.Apply(roll, expected);
    ExpectNear(rolled, expected, 1e-6f);

    GETransformation scaled = m;
    // Scale doubles the position too, 3 to 6. Normalize brings the three axes back to length 1 but
    // leaves the position at 6, so it does not undo Scale.
    scaled.Scale(2.0f);
    EXPECT_NEAR(scaled.GetX(), 6.0f, 1e-6f);
    scaled.Normalize();
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(scaled.GetData()[k], m.GetData()[k], 1e-6f);
    EXPECT_NEAR(scaled.GetX(), 6.0f, 1e-6f);

    GETransformation s = m;
    // SetScale replaces the orientation with the diagonal 2, 3, 4: the rotation m had is lost, the
    // position stays.
    s.SetScale(2, 3, 4);
    EXPECT_EQ(s.GetElement(1, 1), 3.0f);
    EXPECT_EQ(s.GetElement(0, 1), 0.0f);
    EXPECT_EQ(s.GetPosition(), GE3DPoint(3, 4, 5));
    GETransformation z;
    m.ZeroOrientation(z);
    GETransformation expectedZero;
    expectedZero.SetPosition(3, 4, 5);
    EXPECT_EQ(z, expectedZero);
}

TEST(GETransformation, AnglesReadBack)
{
    struct Case {
        GEOrientation o;
    } cases[] = {{GEOrientation(0.5f, 0.2f, 0.0f)}, {GEOrientation(-1.2f, -1.0f, 0.0f)},
                 {GEOrientation(1.5f, 0.0f, 0.0f)}, {GEOrientation(0.0f, 1.2f, 0.0f)}};
    // The roll is zero in all cases and the yaw stays within a quarter turn, the range where the
    // angles come back as they were set.
    for (const Case& c : cases) {
        GETransformation m;
        m.SetOrientationYPR(c.o);
        GEOrientation back;
        m.ConvertToOrientation(back);
        EXPECT_NEAR(back.GetYaw(), c.o.GetYaw(), 2e-3f);
        EXPECT_NEAR(back.GetPitch(), c.o.GetPitch(), 2e-3f);
        EXPECT_NEAR(back.GetRoll(), 0.0f, 2e-3f);
        EXPECT_EQ(back.GetYaw(), m.GetYaw());
        EXPECT_EQ(back.GetPitch(), m.GetPitch());
    }
    // Past a quarter turn of yaw the first axis points backwards and the roll
    // formula reads a half turn.
    GETransformation m;
    m.SetOrientationYPR(3.0f, 0.0f, 0.0f);
    EXPECT_NEAR(m.GetYaw(), 3.0f, 2e-3f);
    // A half turn may be reported with either sign, and both mean the same roll.
    EXPECT_NEAR(std::fabs(m.GetRoll()), 3.1415927f, 1e-6f);
}

TEST(GETransformation, LinesAndPlanesMoveWithIt)
{
    const GETransformation m = Placement(kHalfPi, 0, 0, 1, 0, 0);
    GE3DLine line;
    // The point (1, 0, 0) turns to (0, 1, 0) and then shifts to (1, 1, 0). The direction turns
    // without shifting and keeps its length 2.
    m.Apply(GE3DLine(GE3DPoint(1, 0, 0), GEVector(2, 0, 0)), line);
    EXPECT_NEAR(line.GetPoint().GetX(), 1.0f, 1e-6f);
    EXPECT_NEAR(line.GetPoint().GetY(), 1.0f, 1e-6f);
    EXPECT_NEAR(line.GetDirection().GetY(), 2.0f, 1e-6f);
    GE3DPlane plane;
    m.Apply(GE3DPlane(GE3DPoint(0, 0, 3), GEVector(0, 0, 1)), plane);
    EXPECT_EQ(plane.GetPoint(), GE3DPoint(1, 0, 3));
    EXPECT_EQ(plane.GetNormal(), GEVector(0, 0, 1));
}

TEST(GETransformation, EqualityChecksumAndLookAt)
{
    GETransformation a, b;
    a.GetData()[7] = NAN;
    // NaN is neither less nor greater than a number, so a equals b whether b holds 0 or 0.5.
    // Equality is thus not transitive and cannot be used to detect NaN.
    EXPECT_TRUE(a == b);  // only less or greater counts as different
    b.GetData()[7] = 0.5f;
    EXPECT_TRUE(a == b);
    a.GetData()[7] = 0.25f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    GETransformation identity;
    // The checksum adds the bit patterns of the sixteen floats as 32-bit integers. Zeros add
    // nothing, leaving the four ones; the sixteen -1.0f below overflow, and the sum wraps at 32
    // bits.
    EXPECT_EQ(identity.GetChecksum(), 4u * std::bit_cast<std::uint32_t>(1.0f));
    GETransformation big;
    for (int k = 0; k < 16; ++k) big.GetData()[k] = -1.0f;
    EXPECT_EQ(big.GetChecksum(), (16ull * std::bit_cast<std::uint32_t>(-1.0f)) & 0xFFFFFFFFull);
    GE3DPoint p(1, 2, 3);
    EXPECT_TRUE(Placement(0, 0, 0, 1, 2, 3) == p);

    GETransformation look;
    look.MakeLookAtTransform(GE3DPoint(0, 0, 10), GE3DPoint(10, 0, 0));
    GEVector forward;
    // Local +y is the line of sight: from (0, 0, 10) to (10, 0, 0) it is (10, 0, -10), which has
    // length 1 as (0.707, 0, -0.707).
    look.Apply(GEVector(0, 1, 0), forward);
    EXPECT_NEAR(forward.GetX(), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(forward.GetZ(), -std::sqrt(0.5f), 1e-6f);
    GEVector up;
    look.Apply(GEVector(0, 0, 1), up);
    EXPECT_GT(up.GetZ(), 0.0f);
    EXPECT_NEAR(look.GetDeterminant(), 1.0f, 1e-6f);
    EXPECT_EQ(look.GetPosition(), GE3DPoint(0, 0, 10));
    // The view runs parallel to z, where a cross product with the z axis is zero and yields no
    // side axis. Determinant 1 rules out a collapsed or mirrored matrix.
    GETransformation straightDown;
    straightDown.MakeLookAtTransform(GE3DPoint(0, 0, 10), GE3DPoint(0, 0, 0));
    EXPECT_NEAR(straightDown.GetDeterminant(), 1.0f, 1e-6f);
}

} // namespace
