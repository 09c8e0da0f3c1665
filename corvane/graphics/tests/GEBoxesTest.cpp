/*
 * Checks the value types that screen layout and culling calculations rest on: colours, rectangles,
 * bounding boxes and polygon index arrays. Each test builds its own small objects with
 * hand-computed results, and no state is shared between tests. Many cases sit right on a limit,
 * such as shared edges, exact radii and halves, because the choice between touching and missing is
 * what callers would notice if it changed. Several calls that fail are given outputs with known
 * values beforehand, to show that a miss leaves them untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETransformation.h"

namespace {

TEST(GEColor, DefaultsNormalizeAndInterpolate)
{
    EXPECT_EQ(GEColor(), GEColor(1, 1, 1));
    GEColor c(1.5f, -0.2f, 0.5f);
    // Clamps each channel to the range 0 to 1 on its own; the other channels are not rescaled.
    c.Normalize();
    EXPECT_EQ(c, GEColor(1, 0, 0.5f));
    c.Interpolate(GEColor(0, 0, 0), GEColor(1, 0.5f, 0.25f), 0.5f, 0.5f);
    EXPECT_EQ(c, GEColor(0.5f, 0.25f, 0.125f));
    c.Interpolate(GEColor(1, 1, 1), GEColor(0, 0, 0), 0.25f, 0.75f);  // the first weight is b's
    EXPECT_EQ(c, GEColor(0.75f, 0.75f, 0.75f));
}

TEST(GERectangle, CornerWidthAndHeightAreInclusive)
{
    // The size counts the last pixel, so right is 10 + 5 - 1 = 14. GetWidth returns right - left =
    // 4, one less than the width passed in.
    const GERectangle r(GE2DPoint(10.0f, 20.0f), 5.0f, 3.0f);
    EXPECT_EQ(r.GetLeft(), 10.0f);
    EXPECT_EQ(r.GetRight(), 14.0f);
    EXPECT_EQ(r.GetTop(), 20.0f);
    EXPECT_EQ(r.GetBottom(), 22.0f);
    EXPECT_EQ(r.GetWidth(), 4.0f);
    EXPECT_EQ(r.GetHeight(), 2.0f);
    GE2DPoint center;
    r.GetCenter(center);
    EXPECT_EQ(center, GE2DPoint(12.0f, 21.0f));
    EXPECT_EQ(GERectangle(1L, 2L, 3L, 4L), GERectangle(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(GERectangle(GE2DPoint(1, 2), GE2DPoint(3, 4)), GERectangle(1, 2, 3, 4));
    EXPECT_EQ(r.GetBottomLeft(), GE2DPoint(10.0f, 22.0f));
}

TEST(GERectangle, ContainsIntersectsAndAnd)
{
    const GERectangle a(0, 0, 10, 10);
    EXPECT_TRUE(a.Contains(GE2DPoint(0, 10)));
    EXPECT_FALSE(a.Contains(GE2DPoint(10.5f, 5.0f)));
    EXPECT_TRUE(a.Contains(GERectangle(0, 0, 10, 10)));
    EXPECT_FALSE(a.Contains(GERectangle(-1, 0, 5, 5)));

    // Sharing only an edge: they intersect, and And leaves a zero-width strip.
    GERectangle b(10, 2, 20, 8);
    EXPECT_TRUE(a.Intersects(b));
    // Filled with values no result here has, so the check after And proves that it was written.
    GERectangle out(99, 99, 99, 99);
    ASSERT_TRUE(a.And(b, out));
    EXPECT_EQ(out, GERectangle(10, 2, 10, 8));
    EXPECT_EQ(out.GetWidth(), 0.0f);

    const GERectangle apart(11, 0, 20, 10);
    EXPECT_FALSE(a.Intersects(apart));
    GERectangle kept(1, 1, 2, 2);
    // The form with one argument writes its result into the rectangle itself, but only if the two
    // meet.
    EXPECT_FALSE(kept.And(apart));
    EXPECT_EQ(kept, GERectangle(1, 1, 2, 2));
    EXPECT_FALSE(a.And(apart, out));
    // Still the strip from the earlier call, as a failed And leaves its output alone.
    EXPECT_EQ(out, GERectangle(10, 2, 10, 8));

    GERectangle grown(2, 2, 3, 3);
    grown.Extend(GERectangle(5, -1, 6, 2));
    grown.Extend(GE2DPoint(0, 4));
    // Each side moves outwards only: left comes from the point, top and right from the rectangle,
    // and bottom is the largest of 3, 2 and 4.
    EXPECT_EQ(grown, GERectangle(0, -1, 6, 4));
}

TEST(GERectangle, RoundToNearest)
{
    // Halves round upwards on both sides of zero, as floor(x + 0.5) does: 2.5 becomes 3, -2.5
    // becomes -2 and -0.5 becomes 0.
    GERectangle r(2.5f, -2.5f, 0.49f, -0.5f);
    r.RoundToNearest();
    EXPECT_EQ(r, GERectangle(3, -2, 0, 0));
}

TEST(GERectangle, RemoveIntersectingRectangle)
{
    // The left and right bands take the full height, and the top and bottom bands fill only the
    // columns between them. For the hole from 3 to 5 the left band ends at 3, the right one starts
    // at 6, and the others span 4 to 5.
    const GERectangle r(0, 0, 9, 9);
    struct Case {
        GERectangle hole;
        std::vector<GERectangle> pieces;
    } cases[] = {
        // Strictly inside: left, right, top and bottom bands.
        {GERectangle(3, 3, 5, 5),
         {GERectangle(0, 0, 3, 9), GERectangle(6, 0, 9, 9), GERectangle(4, 0, 5, 3), GERectangle(4, 6, 5, 9)}},
        // Missing r: r stays whole.
        {GERectangle(20, 20, 30, 30), {GERectangle(0, 0, 9, 9)}},
        // Covering r: nothing is left.
        {GERectangle(-1, -1, 10, 10), {}},
        // Over the right side only.
        {GERectangle(6, -5, 15, 15), {GERectangle(0, 0, 6, 9)}},
    };
    for (const Case& c : cases) {
        std::vector<GERectangle> pieces;
        r.RemoveIntersectingRectangle(c.hole, pieces);
        // Vectors compare element by element, so the order of the pieces is checked too.
        EXPECT_EQ(pieces, c.pieces) << c.hole.GetLeft() << "," << c.hole.GetTop();
    }
    // The pieces are appended, not replaced.
    std::vector<GERectangle> pieces = {GERectangle(7, 7, 7, 7)};
    r.RemoveIntersectingRectangle(GERectangle(20, 20, 30, 30), pieces);
    EXPECT_EQ(pieces.size(), 2u);
}

TEST(GERectangle, CircleIntersects)
{
    const GERectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.CircleIntersects(GE2DPoint(5, 5), 1));
    // The centre is exactly 2 from the right edge, so a radius of 2 touches and counts, while 1.9
    // in the next check falls short.
    EXPECT_TRUE(r.CircleIntersects(GE2DPoint(12, 5), 2));
    EXPECT_FALSE(r.CircleIntersects(GE2DPoint(12, 5), 1.9f));
    EXPECT_FALSE(r.CircleIntersects(GE2DPoint(13, 13), 4));  // the corner is 4.24 away
    EXPECT_TRUE(r.CircleIntersects(GE2DPoint(13, 13), 4.3f));
}

TEST(GEBoundingBox, CornersAreOrderedAndExtentsKept)
{
    // The corners are given the wrong way round and get sorted on each axis, so the first one
    // returned is always the smaller.
    GEBoundingBox box(GE3DPoint(1, 1, 1), GE3DPoint(0, 0, 0));
    EXPECT_EQ(box.GetBottomLeftFront(), GE3DPoint(0, 0, 0));
    EXPECT_EQ(box.GetTopRightBack(), GE3DPoint(1, 1, 1));
    // Sorting applies to setters too. On x the new -2 is below the old 0, so it becomes the
    // minimum and 0 the maximum, while y and z simply grow.
    box.SetTopRightBack(GE3DPoint(-2, 5, 3));
    EXPECT_EQ(box.GetBottomLeftFront(), GE3DPoint(-2, 0, 0));
    EXPECT_EQ(box.GetTopRightBack(), GE3DPoint(0, 5, 3));
    // Width is measured along x, depth along y and height along z.
    EXPECT_EQ(box.GetWidth(), 2.0f);
    EXPECT_EQ(box.GetDepth(), 5.0f);
    EXPECT_EQ(box.GetHeight(), 3.0f);
    const GEBoundingBox defaults;
    EXPECT_EQ(defaults.GetTopRightBack(), GE3DPoint(1, 1, 1));
    EXPECT_EQ(defaults.GetWidth(), 1.0f);
    GE3DPoint c;
    box.GetCenterPoint(c);
    EXPECT_EQ(c, GE3DPoint(-1, 2.5f, 1.5f));
}

TEST(GEBoundingBox, ContainsWithinATolerance)
{
    const GEBoundingBox box(GE3DPoint(0, 0, 0), GE3DPoint(1, 1, 1));
    EXPECT_TRUE(box.Contains(GE3DPoint(0.5f, 0.5f, 0.5f)));
    // The tolerance lies between the probed values: 0.000005 outside still counts as inside,
    // 0.0001 does not.
    EXPECT_TRUE(box.Contains(GE3DPoint(1.000005f, 0.5f, 0.5f)));
    EXPECT_TRUE(box.Contains(GE3DPoint(0.5f, -0.000005f, 0.5f)));
    EXPECT_FALSE(box.Contains(GE3DPoint(1.0001f, 0.5f, 0.5f)));
    EXPECT_FALSE(box.Contains(GE3DPoint(0.5f, 0.5f, -0.0001f)));
}

TEST(GEBoundingBox, BoxesTouchingIntersect)
{
    const GEBoundingBox a(GE3DPoint(0, 0, 0), GE3DPoint(1, 1, 1));
    EXPECT_TRUE(a.Intersects(GEBoundingBox(GE3DPoint(1, 0, 0), GE3DPoint(2, 1, 1))));
    EXPECT_TRUE(a.Intersects(GEBoundingBox(GE3DPoint(0.2f, 0.2f, 0.2f), GE3DPoint(0.3f, 0.3f, 0.3f))));
    EXPECT_FALSE(a.Intersects(GEBoundingBox(GE3DPoint(0, 0, 1.01f), GE3DPoint(1, 1, 2))));
    EXPECT_FALSE(a.Intersects(GEBoundingBox(GE3DPoint(-2, 0, 0), GE3DPoint(-0.5f, 1, 1))));
}

TEST(GEBoundingBox, LineThroughTheBox)
{
    const GEBoundingBox box(GE3DPoint(0, 0, 0), GE3DPoint(2, 2, 2));
    float tNear = 0, tFar = 0;
    ASSERT_TRUE(box.Intersects(GE3DLine(GE3DPoint(-3, 1, 1), GEVector(1, 0, 0)), tNear, tFar));
    // Distances are in lengths of the direction vector: from x = -3 the box begins after 3 and
    // ends after 5.
    EXPECT_FLOAT_EQ(tNear, 3.0f);
    EXPECT_FLOAT_EQ(tFar, 5.0f);
    ASSERT_TRUE(box.Intersects(GE3DLine(GE3DPoint(1, 1, 1), GEVector(0, 0, 2)), tNear, tFar));
    // The start is inside the box, so the entry lies behind it and is negative. The direction is 2
    // long, so the distance of 1 to either face counts as 0.5.
    EXPECT_FLOAT_EQ(tNear, -0.5f);
    EXPECT_FLOAT_EQ(tFar, 0.5f);
    tNear = 7;
    tFar = 8;
    EXPECT_FALSE(box.Intersects(GE3DLine(GE3DPoint(-3, 5, 1), GEVector(1, 0, 0)), tNear, tFar));
    EXPECT_EQ(tNear, 7.0f);
    EXPECT_EQ(tFar, 8.0f);
}

TEST(GEBoundingBox, TransformBoundsTheTurnedCorners)
{
    const GEBoundingBox box(GE3DPoint(0, 0, 0), GE3DPoint(2, 1, 1));
    GETransformation m;
    // The quarter turn maps the x range 0 to 2 onto y, and the y range 0 to 1 onto x from -1 to 0.
    // Moved by 10, the result covers x from 9 to 10, with width and depth exchanged.
    m.SetOrientationYPR(1.5707964f, 0, 0);  // x -> y, y -> -x
    m.SetPosition(10, 0, 0);
    GEBoundingBox out;
    box.Transform(m, out);
    EXPECT_NEAR(out.GetBottomLeftFront().GetX(), 9.0f, 1e-5f);
    EXPECT_NEAR(out.GetTopRightBack().GetX(), 10.0f, 1e-5f);
    EXPECT_NEAR(out.GetBottomLeftFront().GetY(), 0.0f, 1e-5f);
    EXPECT_NEAR(out.GetTopRightBack().GetY(), 2.0f, 1e-5f);
    EXPECT_NEAR(out.GetWidth(), 1.0f, 1e-5f);
    EXPECT_NEAR(out.GetDepth(), 2.0f, 1e-5f);
    EXPECT_EQ(out.GetHeight(), 1.0f);
}

TEST(GEPolygonArray, CopiesOwnTheirIndices)
{
    GEPolygonArray a(2);
    a.SetVertexIndices(0, 0, 1, 2);
    a.SetVertexIndices(1, 2, 1, 70000);  // stored in 16 bits
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(a.GetVertexIndex3(1), static_cast<unsigned short>(70000));
    EXPECT_EQ(a.GetSize(), 2u);
    // Three 2-byte indices for each of the two triangles, plus the 12 bytes that an empty array
    // also reports.
    EXPECT_EQ(a.SizeOf(), 2u * 6u + 12u);
    GEPolygonArray b(&a);
    // Changed after the copy was made, so b would show 9 here if the two shared their indices.
    a.SetVertexIndex1(0, 9);
    EXPECT_EQ(b.GetVertexIndex1(0), 0);
    EXPECT_EQ(b.GetVertexIndex2(1), 1);
    GEPolygonArray c(5);
    // The target had room for 5 triangles and takes on the size of the source along with its own
    // storage.
    c.CopyFrom(&b);
    EXPECT_EQ(c.GetSize(), 2u);
    EXPECT_NE(c.GetData(), b.GetData());
    // Copying an array onto itself must not lose the indices while replacing them.
    c.CopyFrom(&c);
    EXPECT_EQ(c.GetVertexIndex3(0), 2);
    // A null source is accepted and gives an array without triangles. The cast selects the copying
    // constructor over the one that takes a size.
    GEPolygonArray empty(static_cast<const GEPolygonArray*>(nullptr));
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.SizeOf(), 12u);
}

} // namespace
