/*
 * Checks the 2D and 3D point types: ordering, comparison, interpolation, distances, side tests and
 * rotation. Many tests run a table of inputs and expected results through one loop. Results that
 * floats hold exactly are compared for equality; rotation and segment distance get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

namespace {

TEST(GE3DPoint, OrderIsYThenXThenZ)
{
    struct Case {
        GE3DPoint a, b;
        bool less;
    } cases[] = {
        {GE3DPoint(5, 2, 0), GE3DPoint(0, 3, 0), true},  // y decides before x
        {GE3DPoint(0, 3, 0), GE3DPoint(5, 2, 0), false},
        {GE3DPoint(1, 2, 9), GE3DPoint(2, 2, 0), true},  // then x
        {GE3DPoint(1, 2, 3), GE3DPoint(1, 2, 4), true},  // then z
        {GE3DPoint(1, 2, 3), GE3DPoint(1, 2, 3), false}, // never less than itself
    };
    for (const Case& c : cases) {
        // One flag serves both operators: b > a has to agree with a < b in each row.
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.b > c.a, c.less);
    }
    EXPECT_FALSE(GE3DPoint(1, 2, 3) > GE3DPoint(1, 2, 3));
}

TEST(GE3DPoint, ComparisonsWithOtherTypes)
{
    const GE3DPoint p(1.0f, 2.0f, 3.0f);
    // The 2D comparison ignores z: p has z = 3 and still equals (1, 2).
    EXPECT_TRUE(p == GE2DPoint(1.0f, 2.0f));
    EXPECT_FALSE(p == GE2DPoint(1.0f, 2.5f));
    GETransformation t;
    t.SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(p == t);
    EXPECT_EQ(GE3DPoint(t), p);
    // Moving z alone from 3 to 3.5 must end the equality, so the comparison with a transformation
    // reads all three position coordinates.
    t.SetZ(3.5f);
    EXPECT_FALSE(p == t);
    EXPECT_EQ(GE3DPoint(GEVector(4, 5, 6)), GE3DPoint(4, 5, 6));
}

TEST(GE3DPoint, InterpolateGivesTheFirstWeightToTheSecondPoint)
{
    GE3DPoint p;
    // The weight 0.25 multiplies the second point: 10 * 0.25 = 2.5. With the weights exchanged, x
    // would come out as 7.5.
    p.Interpolate(GE3DPoint(0, 0, 0), GE3DPoint(10, 20, 30), 0.25f, 0.75f);
    EXPECT_EQ(p, GE3DPoint(2.5f, 5.0f, 7.5f));
    p.Interpolate(GE3DPoint(1, 1, 1), GE3DPoint(1, 1, 1), 1.0f, 1.0f);  // weights are not normalised
    EXPECT_EQ(p, GE3DPoint(2, 2, 2));
}

TEST(GE3DPoint, ClosestDistanceToSegment)
{
    struct Case {
        GE3DPoint p, a, b;
        float distance;
    } cases[] = {
        {GE3DPoint(5, 3, 0), GE3DPoint(0, 0, 0), GE3DPoint(10, 0, 0), 3.0f},   // over the segment
        {GE3DPoint(-3, 4, 0), GE3DPoint(0, 0, 0), GE3DPoint(10, 0, 0), 5.0f},  // before a
        {GE3DPoint(13, 0, 4), GE3DPoint(0, 0, 0), GE3DPoint(10, 0, 0), 5.0f},  // beyond b: to b
        {GE3DPoint(3, 4, 0), GE3DPoint(0, 0, 0), GE3DPoint(0, 0, 0), 5.0f},    // a = b
        {GE3DPoint(0, 0, 7), GE3DPoint(0, 0, 0), GE3DPoint(0, 0, 0.00005f), 7.0f},
    };
    // The last row's segment is only 0.00005 long. Its far end is 6.99995 from p, outside the
    // tolerance, so the expected 7 shows that such a short segment counts as the point a.
    for (const Case& c : cases) EXPECT_NEAR(c.p.ComputeClosestDistanceToLine(c.a, c.b), c.distance, 1e-5f);
}

std::vector<GE2DPoint> Walk2D(GE2DPoint from, GE2DPoint to, float step)
{
    std::vector<GE2DPoint> out;
    from.InterpolateTo(to, step, out);
    return out;
}

TEST(GE2DPoint, InterpolateToSpacesPointsByStepSquared)
{
    using V = std::vector<GE2DPoint>;
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f), (V{{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}}));
    // A step of 2 puts the points 2 * 2 = 4 apart. The step of 1 in the other walks cannot show
    // the squaring.
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {8.0f, 0.0f}, 2.0f), (V{{0.0f, 0.0f}, {4.0f, 0.0f}, {8.0f, 0.0f}}));
    // The end is added even when it is not a whole step away: the last gap is 0.5.
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {0.0f, -2.5f}, 1.0f), (V{{0.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, -2.0f}, {0.0f, -2.5f}}));
    EXPECT_EQ(Walk2D({2.0f, 2.0f}, {2.0f, 2.0f}, 1.0f), (V{{2.0f, 2.0f}}));
    // Closer than the normalisation threshold: no direction, only the end.
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {0.00005f, 0.0f}, 1.0f), (V{{0.00005f, 0.0f}}));
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {5.0f, 0.0f}, 0.0f), (V{{5.0f, 0.0f}}));
    // The sign has to be tested before squaring, since (-1) * (-1) = 1 would give an ordinary
    // walk.
    EXPECT_EQ(Walk2D({0.0f, 0.0f}, {5.0f, 0.0f}, -1.0f), (V{{5.0f, 0.0f}}));
}

TEST(GE3DPoint, InterpolateToFallsBackToYThenZ)
{
    std::vector<GE3DPoint> out;
    // x and y are the same at both ends, so only z can tell how far the walk has come.
    GE3DPoint(1, 1, 0).InterpolateTo(GE3DPoint(1, 1, 2.5f), 1.0f, out);
    EXPECT_EQ(out, (std::vector<GE3DPoint>{{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {1, 1, 2.5f}}));
    GE3DPoint(0, 0, 0).InterpolateTo(GE3DPoint(3, 4, 0), 1.0f, out);
    // The distance is 5, which gives five steps and six points. The vector still held four points
    // from the first walk, so the call must replace its contents, not append.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_NEAR(out[1].DistanceTo(out[0]), 1.0f, 1e-6f);
    EXPECT_EQ(out.back(), GE3DPoint(3, 4, 0));
}

TEST(GE2DPoint, GetDirectionTellsTheSide)
{
    const GE2DPoint a(4, 0), b(0, 0);
    EXPECT_EQ(GE2DPoint(2, 0).GetDirection(a, b), 0.0f);
    const float left = GE2DPoint(1, 1).GetDirection(a, b);
    const float swapped = GE2DPoint(1, 1).GetDirection(b, a);
    EXPECT_NE(left, 0.0f);
    // Only the changes of sign are fixed here, by exchanging the ends or mirroring the point, not
    // which side is positive.
    EXPECT_EQ(left, -swapped);
    EXPECT_EQ(GE2DPoint(1, -1).GetDirection(a, b), -left);
}

TEST(GE2DPoint, RotatePointAboutACenter)
{
    struct Case {
        GE2DPoint p;
        float angle;
        GE2DPoint center, expected;
    } cases[] = {
        {{1.0f, 0.0f}, 1.5707964f, {0.0f, 0.0f}, {0.0f, 1.0f}},
        {{3.0f, 2.0f}, 3.1415927f, {2.0f, 2.0f}, {1.0f, 2.0f}},
        {{0.0f, 5.0f}, -1.5707964f, {0.0f, 0.0f}, {5.0f, 0.0f}},
        {{2.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, {2.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        GE2DPoint out;
        // Positive angles turn x towards y. In the second row the offset from the center, (1, 0),
        // becomes (-1, 0), which gives (1, 2).
        c.p.RotatePoint(c.angle, c.center, out);
        EXPECT_NEAR(out.GetX(), c.expected.GetX(), 1e-3f);
        EXPECT_NEAR(out.GetY(), c.expected.GetY(), 1e-3f);
        GE2DPoint inPlace = c.p;
        inPlace.RotatePoint(c.angle, c.center);
        // Exact on purpose: both overloads must produce the same floats, whatever the error
        // against the expected point.
        EXPECT_EQ(inPlace, out);
    }
}

TEST(GE2DPoint, ConstructionAndDistances)
{
    EXPECT_EQ(GE2DPoint(3L, -4L), GE2DPoint(3.0f, -4.0f));
    EXPECT_EQ(GE2DPoint(0, 0).DistanceTo(GE2DPoint(3, -4)), 5.0f);
    EXPECT_EQ(GE2DPoint(0, 0).DistanceToSquared(GE2DPoint(3, -4)), 25.0f);
    GE2DPoint p(1.5f, 2.5f);
    p += GE2DPoint(1.0f, 1.0f);
    p -= GE2DPoint(0.5f, 0.5f);
    EXPECT_EQ(p, GE2DPoint(2.0f, 3.0f));
    p.Clear();
    EXPECT_EQ(p, GE2DPoint(0.0f, 0.0f));
}

} // namespace
