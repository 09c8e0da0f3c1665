/*
 * Checks the geometry of infinite lines and planes with small cases that can be worked out by
 * hand. A line is a point plus a direction that keeps its length, so the parameters returned by
 * the solving and crossing methods count direction lengths, not distances. Planes are a point and
 * a normal, and the side tests, clipping and line crossings build on that pair. Many cases preload
 * the output variables with odd values to show whether a refused query leaves them alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"

namespace {

TEST(GE3DLine, DefaultsAndConstruction)
{
    const GE3DLine line;
    EXPECT_EQ(line.GetPoint(), GE3DPoint(0, 0, 0));
    EXPECT_EQ(line.GetDirection(), GEVector(1, 0, 0));
    const GE3DLine ab(GE3DPoint(1, 2, 3), GE3DPoint(4, 6, 3));
    EXPECT_EQ(ab.GetDirection(), GEVector(3, 4, 0));  // not normalised
    GE3DPoint p;
    // The direction has length 5, but the parameter multiplies it as it is: (1 + 2 * 3, 2 + 2 * 4,
    // 3 + 2 * 0) = (7, 10, 3).
    ab.GetPointAt(2.0f, p);
    EXPECT_EQ(p, GE3DPoint(7, 10, 3));
    const GE3DPlane plane;
    EXPECT_EQ(plane.GetNormal(), GEVector(0, 0, 1));
}

TEST(GE3DLine, SolveForEachAxis)
{
    const GE3DLine line(GE3DPoint(1, 2, 3), GEVector(2, 0, -1));
    float t = 99.0f;
    GE3DPoint p;
    // t = (5 - 1) / 2 = 2, and the same t gives the other coordinates: y = 2 + 0 and z = 3 - 2 =
    // 1.
    EXPECT_TRUE(line.SolveForX(5.0f, t, p));
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(p, GE3DPoint(5, 2, 1));
    t = 99.0f;
    // The direction has no y component, so y stays 2 along the whole line and no t can reach 7; t
    // must keep its old value.
    EXPECT_FALSE(line.SolveForY(7.0f, t));
    EXPECT_EQ(t, 99.0f);
    EXPECT_TRUE(line.SolveForZ(0.0f, t, p));
    EXPECT_EQ(t, 3.0f);
    EXPECT_EQ(p, GE3DPoint(7, 2, 0));
}

TEST(GE3DLine, SphereGivesTheNearestCrossing)
{
    const GE3DLine fromOrigin(GE3DPoint(0, 0, 0), GEVector(1, 0, 0));
    float t = 0.0f;
    // The line enters the sphere at 4 and leaves it at 6; the root with the smaller absolute value
    // is returned.
    ASSERT_TRUE(fromOrigin.Intersects(GE3DPoint(5, 0, 0), 1.0f, t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    // From inside both roots are as far: the tie goes to the backward one.
    const GE3DLine fromInside(GE3DPoint(5, 0, 0), GEVector(1, 0, 0));
    ASSERT_TRUE(fromInside.Intersects(GE3DPoint(5, 0, 0), 1.0f, t));
    EXPECT_FLOAT_EQ(t, -1.0f);
    // Tangent.
    ASSERT_TRUE(fromOrigin.Intersects(GE3DPoint(5, 2, 0), 2.0f, t));
    // The centre lies 2 off the line and the radius is 2, so both roots fall together at 5.
    // Touching counts as a hit.
    EXPECT_FLOAT_EQ(t, 5.0f);
    t = 42.0f;
    EXPECT_FALSE(fromOrigin.Intersects(GE3DPoint(5, 3, 0), 1.0f, t));
    EXPECT_EQ(t, 42.0f);
}

TEST(GE3DLine, LineLineClosestApproach)
{
    // The other line passes x = 2 at a height given by its z. The gaps of 0.04 and 0.06 bracket
    // the distance up to which two lines count as meeting, and the negative z shows that the side
    // does not matter.
    struct Case {
        GE3DLine other;
        bool hit;
    } cases[] = {
        {GE3DLine(GE3DPoint(2, -1, 0.04f), GEVector(0, 1, 0)), true},
        {GE3DLine(GE3DPoint(2, -1, -0.04f), GEVector(0, 1, 0)), true},
        {GE3DLine(GE3DPoint(2, -1, 0.06f), GEVector(0, 1, 0)), false},
    };
    const GE3DLine line(GE3DPoint(0, 0, 0), GEVector(1, 0, 0));
    for (const Case& c : cases) {
        // Reset for each case, so the values checked below must come from this call even when it
        // returns false.
        float tThis = -7.0f, tOther = -7.0f;
        EXPECT_EQ(line.Intersects(c.other, tThis, tOther), c.hit);
        // The parameters are written also when the approach is too far.
        EXPECT_FLOAT_EQ(tThis, 2.0f);
        EXPECT_FLOAT_EQ(tOther, 1.0f);
    }
}

TEST(GE3DLine, LineLineRefusesParallelAndCommonStart)
{
    const GE3DLine line(GE3DPoint(0, 0, 0), GEVector(1, 0, 0));
    const GE3DLine parallel(GE3DPoint(0, 1, 0), GEVector(2, 0, 0));
    const GE3DLine sameStart(GE3DPoint(0, 0, 0), GEVector(0, 1, 1));
    float a = 5.0f, b = 6.0f;
    EXPECT_FALSE(line.Intersects(parallel, a, b));
    // These two lines do meet, at the origin, yet a common start point is refused. A false result
    // therefore does not prove that the lines have no point in common, and unlike the miss by
    // distance above it leaves the parameters unwritten.
    EXPECT_FALSE(line.Intersects(sameStart, a, b));
    EXPECT_EQ(a, 5.0f);
    EXPECT_EQ(b, 6.0f);
    // Solved in (y, z) when the x-y projections are parallel.
    const GE3DLine vertical(GE3DPoint(0, 0, 0), GEVector(0, 0, 1));
    const GE3DLine across(GE3DPoint(0, -2, 3), GEVector(0, 1, 0));
    // In x-y the vertical line shrinks to a single point, so that projection cannot give its
    // parameter. They meet at (0, 0, 3): 3 steps up one line, 2 steps from y = -2 along the other.
    EXPECT_TRUE(vertical.Intersects(across, a, b));
    EXPECT_FLOAT_EQ(a, 3.0f);
    EXPECT_FLOAT_EQ(b, 2.0f);
}

TEST(GE3DLine, IntersectsIn2DIgnoresZ)
{
    const GE3DLine a(GE3DPoint(0, 0, 0), GEVector(1, 1, 0));
    const GE3DLine b(GE3DPoint(4, 0, 100), GEVector(-1, 1, 7));
    float s = 0.0f, t = 0.0f;
    // In x-y the points (s, s) and (4 - t, t) agree at s = t = 2. The z values there are 0 and
    // 114, far apart, and play no part.
    ASSERT_TRUE(a.IntersectsIn2D(b, s, t));
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(t, 2.0f);
    const GE3DLine c(GE3DPoint(0, 1, 0), GEVector(2, 2, 0));
    s = t = 9.0f;
    EXPECT_FALSE(a.IntersectsIn2D(c, s, t));
    EXPECT_EQ(s, 9.0f);
}

TEST(GE3DLine, LinePlane)
{
    const GE3DPlane ground(GE3DPoint(0, 0, 2), GEVector(0, 0, 1));
    const GE3DLine down(GE3DPoint(1, 1, 10), GEVector(0, 0, -2));
    float t = 0.0f;
    ASSERT_TRUE(down.Intersects(ground, t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    const GE3DLine almostParallel(GE3DPoint(0, 0, 5), GEVector(1, 0, 0.0001f));
    t = 3.0f;
    // The exact crossing exists, at t = (2 - 5) / 0.0001 = -30000, but a slope this small against
    // the normal is treated as parallel.
    EXPECT_FALSE(almostParallel.Intersects(ground, t));
    EXPECT_EQ(t, 3.0f);
}

TEST(GE3DPlane, DefineFromThreePoints)
{
    GE3DPlane plane(GE3DPoint(0, 0, 0), GE3DPoint(1, 0, 0), GE3DPoint(0, 1, 0));
    // (b - c) x (a - b) = (1, -1, 0) x (-1, 0, 0) = (0, 0, -1).
    EXPECT_EQ(plane.GetNormal(), GEVector(0, 0, -1));
    EXPECT_EQ(plane.GetPoint(), GE3DPoint(0, 0, 0));
    // Collinear points make both edge vectors (-1, -1, -1), whose cross product is zero. Define
    // reports no failure here, so a caller has to look at the normal.
    plane.Define(GE3DPoint(0, 0, 0), GE3DPoint(1, 1, 1), GE3DPoint(2, 2, 2));
    EXPECT_TRUE(plane.GetNormal().GetIsZero());
}

TEST(GE3DPlane, SideTests)
{
    const GE3DPlane plane(GE3DPoint(0, 0, 1), GEVector(0, 0, 2));
    // Above and below are strict, while the on test has a tolerance. The last row shows the
    // consequence: a point just over the plane is both above and on, but not on-or-below, so the
    // tests cannot be derived from one another.
    struct Case {
        GE3DPoint p;
        bool above, below, onOrAbove, onOrBelow, on;
    } cases[] = {
        {GE3DPoint(5, 5, 2), true, false, true, false, false},
        {GE3DPoint(5, 5, 0), false, true, false, true, false},
        {GE3DPoint(5, -3, 1), false, false, true, true, true},
        {GE3DPoint(0, 0, 1), false, false, true, true, true},        // the plane's own point
        {GE3DPoint(0, 0, 1.00005f), true, false, true, false, true}, // within 0.0001 of the point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plane.IsPointAbovePlane(c.p), c.above);
        EXPECT_EQ(plane.IsPointBelowPlane(c.p), c.below);
        EXPECT_EQ(plane.IsPointOnOrAbovePlane(c.p), c.onOrAbove);
        EXPECT_EQ(plane.IsPointOnOrBelowPlane(c.p), c.onOrBelow);
        EXPECT_EQ(plane.IsPointOnPlane(c.p), c.on);
    }
    const GE3DPlane unit(GE3DPoint(0, 0, 0), GEVector(0, 0, 1));
    EXPECT_FALSE(unit.IsPointOnPlane(GE3DPoint(0, 0, 1)));
}

TEST(GE3DPlane, PlanePlaneLine)
{
    const GE3DPlane floor(GE3DPoint(0, 0, 1), GEVector(0, 0, 1));
    const GE3DPlane wall(GE3DPoint(3, 0, 0), GEVector(1, 0, 0));
    GE3DLine line;
    ASSERT_TRUE(floor.Intersects(wall, line));
    EXPECT_TRUE(floor.IsPointOnPlane(line.GetPoint()));
    EXPECT_TRUE(wall.IsPointOnPlane(line.GetPoint()));
    // The direction is the first normal crossed with the second: (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0). Swapping the planes in that product would reverse it. The y of the line's point is free,
    // hence the on-plane checks above instead of fixed coordinates.
    EXPECT_EQ(line.GetDirection(), GEVector(0, 1, 0));
    const GE3DPlane ceiling(GE3DPoint(0, 0, 5), GEVector(0, 0, -1));
    GE3DLine untouched(GE3DPoint(9, 9, 9), GEVector(0, 0, 1));
    EXPECT_FALSE(floor.Intersects(ceiling, untouched));
    EXPECT_EQ(untouched.GetPoint(), GE3DPoint(9, 9, 9));
}

TEST(GE3DPlane, ClipVerticesKeepsThePartOnOrAbove)
{
    const GE3DPlane plane(GE3DPoint(0, 0, 0), GEVector(1, 0, 0));
    // A square with its two left corners below x = 0.
    const std::vector<GE3DPoint> square = {GE3DPoint(-1, -1, 0), GE3DPoint(1, -1, 0), GE3DPoint(1, 1, 0),
                                           GE3DPoint(-1, 1, 0)};
    std::vector<GE3DPoint> out;
    // The edge from the first corner crosses at (0, -1), two corners are kept, the third edge
    // crosses at (0, 1), and the last edge lies wholly below and adds nothing.
    EXPECT_EQ(plane.ClipVertices(square, out), 4u);
    const std::vector<GE3DPoint> expected = {GE3DPoint(0, -1, 0), GE3DPoint(1, -1, 0), GE3DPoint(1, 1, 0),
                                             GE3DPoint(0, 1, 0)};
    EXPECT_EQ(out, expected);

    const std::vector<GE3DPoint> right = {GE3DPoint(0, 0, 0), GE3DPoint(2, 0, 0), GE3DPoint(2, 2, 0)};
    // The corner on the plane itself is kept once, without an extra crossing point beside it. The
    // reused vector is replaced, not appended to.
    EXPECT_EQ(plane.ClipVertices(right, out), 3u);
    EXPECT_EQ(out, right);

    const std::vector<GE3DPoint> left = {GE3DPoint(-1, 0, 0), GE3DPoint(-2, 0, 0), GE3DPoint(-2, 2, 0)};
    // Nothing survives, and the three points left from the previous call must be gone as well.
    EXPECT_EQ(plane.ClipVertices(left, out), 0u);
    EXPECT_TRUE(out.empty());

    // One corner above: a triangle with two crossings.
    const std::vector<GE3DPoint> tip = {GE3DPoint(-2, 0, 0), GE3DPoint(2, 0, 0), GE3DPoint(-2, 4, 0)};
    EXPECT_EQ(plane.ClipVertices(tip, out), 3u);
    EXPECT_EQ(out, (std::vector<GE3DPoint>{GE3DPoint(0, 0, 0), GE3DPoint(2, 0, 0), GE3DPoint(0, 2, 0)}));
}

TEST(GE3DPlane, MovingThePlane)
{
    GE3DPlane plane(GE3DPoint(0, 0, 0), GEVector(0, 0, 1));
    // The operand's type picks the meaning: a point shifts the plane's position, here to z = 3,
    // whereas a vector, as below, is added to the normal without normalising the sum.
    plane += GE3DPoint(0, 0, 3);
    EXPECT_TRUE(plane.IsPointBelowPlane(GE3DPoint(0, 0, 2)));
    plane += GEVector(0, 0, 1);
    EXPECT_EQ(plane.GetNormal(), GEVector(0, 0, 2));
}

} // namespace
