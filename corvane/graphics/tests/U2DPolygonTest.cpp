/*
 * Checks the float polygon and hull code against small cases worked out by hand, from the
 * orientation sign up to saved files. Hull tests mostly pass through HullOf, which builds a fresh
 * hull and returns its vertices for an exact comparison, since these are input points. Coordinates
 * computed by projection are compared with a tolerance instead. The orientation tests come first
 * because the strict convexity check further down relies on the same function. The file tests save
 * to an in-memory file, rewind it and load it into a second hull, then repeat the load with
 * damaged content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/graphics/tests/GETestFile.h"
#include "corvane/graphics/tests/U2DPolygonTestSupport.h"

namespace {

using P = U2DPoint<float>;
using Hull = U2DConvexHull<float>;

// A failed Create is reported here but does not stop the caller, which then compares whatever
// vertices the hull holds.
std::vector<P> HullOf(const std::vector<P>& points, bool sortedAndUnique = false)
{
    Hull hull;
    EXPECT_EQ(hull.Create(points, sortedAndUnique), 0);
    return hull.GetPoints();
}

// Moves v by whole representable floats towards 1, so v has to start below 1. From 0.5 one step is
// 2^-24, about 6e-8.
float Up(float v, int steps)
{
    for (int k = 0; k < steps; ++k) v = std::nextafter(v, 1.0f);
    return v;
}

// Points a few float steps off the line through (12, 12) and (24, 24): the
// rounded float cross product reads every one of them as collinear.
TEST(U2DGeometry, OrientationIsExactNearALine)
{
    struct Case {
        int dx, dy, sign;
    } cases[] = {{0, 0, 0}, {1, 0, -1}, {0, 1, 1}, {3, 2, -1}, {2, 3, 1}, {5, 5, 0}, {7, 1, -1}};
    const P b(12, 12), c(24, 24);
    // The line is y = x, so the sign follows dy - dx: (3, 2) lies below it and gives -1, (2, 3)
    // above gives 1, and (5, 5) is back on it. Rotating the three arguments keeps the sign, and
    // swapping two flips it.
    for (const Case& k : cases) {
        const P a(Up(0.5f, k.dx), Up(0.5f, k.dy));
        EXPECT_EQ(U2DGeometry::Orientation(a, b, c), k.sign) << k.dx << "," << k.dy;
        EXPECT_EQ(U2DGeometry::Orientation(b, c, a), k.sign);
        EXPECT_EQ(U2DGeometry::Orientation(b, a, c), -k.sign);
    }
    // The cross product is about 4e18, and even the x difference of 4e9 exceeds a 32-bit int, so
    // the coordinates must be widened before they are subtracted.
    EXPECT_EQ(U2DGeometry::Orientation(U2DPoint<int>(0, 0), U2DPoint<int>(2000000000, 1),
                                       U2DPoint<int>(-2000000000, 2000000000)),
              1);
}

TEST(U2DConvexHull, SquareWithCenterStartsAtTheBottomRight)
{
    const std::vector<P> points = {{0, 0}, {2, 2}, {1, 1}, {2, 0}, {0, 2}};
    // (0, 0) and (2, 0) share the lowest row, and the larger x decides the start.
    EXPECT_EQ(HullOf(points), (std::vector<P>{{2, 0}, {2, 2}, {0, 2}, {0, 0}}));
}

TEST(U2DConvexHull, EdgePointsAndDuplicatesAreDropped)
{
    const std::vector<P> points = {{0, 0}, {4, 0}, {2, 0}, {4, 4}, {4, 2}, {4, 4}, {0, 4},
                                   {0, 0}, {1, 4}, {0, 3}, {0, 1}, {3, 0}, {4, 0}, {2, 2}};
    EXPECT_EQ(HullOf(points), (std::vector<P>{{4, 0}, {4, 4}, {0, 4}, {0, 0}}));
}

TEST(U2DConvexHull, CollinearRunsFromThePivot)
{
    // All on one line: the two ends remain.
    EXPECT_EQ(HullOf({{0, 0}, {1, 1}, {3, 3}, {2, 2}}), (std::vector<P>{{0, 0}, {3, 3}}));
    // The points share one row, so the start is the rightmost, (5, 0), and the far end (3, 0)
    // follows.
    EXPECT_EQ(HullOf({{5, 0}, {3, 0}, {4, 0}}), (std::vector<P>{{5, 0}, {3, 0}}));
    // A run on the last ray (back towards the pivot) and on the first.
    EXPECT_EQ(HullOf({{0, 0}, {-1, 0}, {-2, 0}, {-2, 2}, {0, 1}, {0, 2}}),
              (std::vector<P>{{0, 0}, {0, 2}, {-2, 2}, {-2, 0}}));
}

TEST(U2DConvexHull, FewPointsStayAsTheyAre)
{
    EXPECT_TRUE(HullOf({}).empty());
    EXPECT_EQ(HullOf({{1, 2}}), (std::vector<P>{{1, 2}}));
    Hull two;
    two.Create({{3, 3}, {1, 1}}, false);
    // Two points are still put in row order, whatever order they came in.
    EXPECT_EQ(two.GetPoints(), (std::vector<P>{{1, 1}, {3, 3}}));
    EXPECT_EQ(two.GetArea(), 2.0f);  // fewer than 3 points: the count
    Hull dup;
    // Three inputs shrink to one distinct point, and the area counts what is left after duplicates
    // are removed.
    dup.Create({{1, 1}, {1, 1}, {1, 1}}, false);
    EXPECT_EQ(dup.GetPoints(), (std::vector<P>{{1, 1}}));
    EXPECT_EQ(dup.GetArea(), 1.0f);
}

TEST(U2DConvexHull, AreaIsNegativeCounterClockwise)
{
    Hull hull;
    hull.Create({{0, 0}, {3, 0}, {3, 2}, {0, 2}}, false);
    EXPECT_EQ(hull.GetArea(), -6.0f);
    // The centre is the average of the corners: (0 + 3 + 3 + 0) / 4 = 1.5 and (0 + 0 + 2 + 2) / 4
    // = 1.
    EXPECT_EQ(hull.GetCenter(), P(1.5f, 1.0f));
    EXPECT_EQ(hull.GetMinX(), 0.0f);
    EXPECT_EQ(hull.GetMaxX(), 3.0f);
    EXPECT_EQ(hull.GetMinY(), 0.0f);
    EXPECT_EQ(hull.GetMaxY(), 2.0f);
}

// Points so close to one line that float cross products change sign with
// the rounding: the exact tests keep the hull convex and the sort ordered.
TEST(U2DConvexHull, NearlyCollinearPointsGiveAStrictlyConvexHull)
{
    std::vector<P> points;
    for (int i = 0; i < 200; ++i) {
        const float t = 0.5f + static_cast<float>(i) * 1.0e-3f;
        float y = t * 1.0000001f;
        // The two nudges give three kinds of points: i = 3 ends one float above its start, i = 5
        // one below, and i = 15 gets both and returns to where it was.
        if (i % 3 == 0) y = std::nextafter(y, 2.0f);
        if (i % 5 == 0) y = std::nextafter(y, 0.0f);
        points.emplace_back(t, y);
        points.emplace_back(t, y);
    }
    const std::vector<P> hull = HullOf(points);
    ASSERT_GE(hull.size(), 2u);
    const std::size_t n = hull.size();
    // Two vertices are an accepted result, since rounding decides how many points stick out. From
    // three on, each consecutive triple must turn strictly left, which rules out collinear
    // vertices as well.
    if (n >= 3) {
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_GT(U2DGeometry::Orientation(hull[i], hull[(i + 1) % n], hull[(i + 2) % n]), 0) << i;
        }
    }
    // HullOf returns just the vertices, so a second hull is built to ask whether it contains the
    // points that were dropped.
    Hull h;
    h.Create(points, false);
    for (const P& p : points) EXPECT_TRUE(h.Contains(p));
}

TEST(U2DConvexHull, NonFinitePointsAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One non-finite coordinate is enough to drop a point. A NaN compares false with everything
    // and would break the ordering that sorting needs, so such points have to go before the sort.
    EXPECT_EQ(HullOf({{0, 0}, {nan, 1}, {2, 0}, {1, inf}, {1, 2}}), (std::vector<P>{{2, 0}, {1, 2}, {0, 0}}));
}

TEST(U2DConvexHull, ContainsIsTrueOnTheBoundary)
{
    Hull hull;
    hull.Create({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false);
    struct Case {
        P p;
        bool in;
    } cases[] = {
        {{2, 2}, true},     {{0, 0}, true},   {{4, 2}, true},  {{2, 4}, true},
        {{4.0001f, 2}, false}, {{2, -0.0001f}, false}, {{-1, -1}, false}, {{5, 5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(hull.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
    // An empty hull contains nothing, not even the origin that default coordinates would suggest.
    EXPECT_FALSE(Hull().Contains(P(0, 0)));
}

TEST(U2DConvexHull, EdgeRowsOfAUnitSquare)
{
    Hull hull;
    hull.Create({{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}}, false);
    U2DRowSpans rows;
    hull.ComputeEdgeRows(rows);
    // The corners 0.5 and 1.5 fall in cells 0 and 1, so rows 0 and 1 both span columns 0 to 1.
    EXPECT_EQ(rows, (U2DRowSpans{{0, {0, 1}}, {1, {0, 1}}}));
}

TEST(U2DConvexHull, EdgeRowOfADiagonal)
{
    Hull hull;
    U2DRowSpans rows;
    // The line is a start point plus a direction, so it ends at (3.5, 2.5). Neighbouring rows
    // share a column, which leaves no gap in the outline.
    hull.ComputeEdgeRow(GE3DLine(GE3DPoint(0.5f, 0.5f, 0), GEVector(3, 2, 0)), rows);
    // From cell (0, 0) to cell (3, 2), one cell step at a time.
    EXPECT_EQ(rows, (U2DRowSpans{{0, {0, 1}}, {1, {1, 2}}, {2, {2, 3}}}));
    rows.clear();
    // Zero itself falls in cell -1.
    hull.ComputeEdgeRow(GE3DLine(GE3DPoint(0.0f, 0.0f, 0), GEVector(0, 0.5f, 0)), rows);
    // The x of 0 gives column -1, while y runs from 0 in cell -1 to 0.5 in cell 0, hence two rows
    // with the same single column.
    EXPECT_EQ(rows, (U2DRowSpans{{-1, {-1, -1}}, {0, {-1, -1}}}));
}

TEST(U2DPolygon, ClosestVertexIndexPrefersTheHigherIndexOnATie)
{
    const TestRing ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_EQ(TestRing().GetClosestVertexIndex(P(0, 0)), -1);
    EXPECT_EQ(TestRing().GetClosestVertex(P(5, 5)), P(0, 0));
    // The four vertices are equally far from (1, 1), so the last index, 3, wins. From (1, -1) only
    // vertices 0 and 1 tie, and 1 is returned.
    EXPECT_EQ(ring.GetClosestVertexIndex(P(1, 1)), 3);
    EXPECT_EQ(ring.GetClosestVertexIndex(P(1, -1)), 1);
    EXPECT_EQ(ring.GetClosestVertexIndex(P(0.1f, 0.2f)), 0);
    EXPECT_EQ(ring.GetClosestVertex(P(1.9f, 2.5f)), P(2, 2));
}

TEST(U2DPolygon, ClosestBoundaryPoint)
{
    const TestRing ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    struct Case {
        P p, expected;
    } cases[] = {
        {{1, -2}, {1, 0}},  // below the first edge
        {{5, 3}, {4, 3}},   // right of the second
        {{-1, -1}, {0, 0}}, // beyond a corner: the vertex
        {{4, 4}, {4, 4}},   // on a vertex
        {{3, 1}, {3, 0}},   // inside, nearer the bottom edge of (4, 0)
    };
    // The last case is a tie as well: (3, 1) is 1 away from the bottom edge and 1 from the right
    // one. The expected answer lies on the edge that ends at the nearest vertex, (4, 0).
    for (const Case& c : cases) {
        const P q = ring.GetClosestBoundaryPoint(c.p);
        EXPECT_NEAR(q.x, c.expected.x, 1e-5f) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(q.y, c.expected.y, 1e-5f) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(TestRing({{2, 3}}).GetClosestBoundaryPoint(P(9, 9)), P(2, 3));
    EXPECT_EQ(TestRing().GetClosestBoundaryPoint(P(9, 9)), P(9, 9));
    // Two vertices are enough for a segment, and the foot of the perpendicular from (3, 5) lies
    // within it.
    const P onSegment = TestRing({{0, 0}, {4, 0}}).GetClosestBoundaryPoint(P(3, 5));
    EXPECT_NEAR(onSegment.x, 3.0f, 1e-5f);
    EXPECT_NEAR(onSegment.y, 0.0f, 1e-5f);
}

TEST(U2DPolygon, ClosestPointsOfTwoPolygons)
{
    const TestRing left({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const TestRing right({{5, 1}, {7, 0}, {7, 3}});
    P a, b;
    // The nearest vertex pair is (2, 2) and (5, 1); from (5, 1) the left
    // square's boundary is nearer at (2, 1) than (5, 1) is to (2, 2).
    left.GetClosestPoints(right, a, b);
    // The distance from (5, 1) to (2, 1) is 3, against sqrt(10), about 3.16, to the vertex (2, 2).
    EXPECT_NEAR(a.x, 2.0f, 1e-5f);
    EXPECT_NEAR(a.y, 1.0f, 1e-5f);
    EXPECT_EQ(b, P(5, 1));
    // Turned round, the vertex of the triangle is the point on it.
    right.GetClosestPoints(left, b, a);
    // The first output belongs to the polygon the method is called on, so the arguments are
    // swapped along with the polygons.
    EXPECT_EQ(b, P(5, 1));
    EXPECT_NEAR(a.x, 2.0f, 1e-5f);
    EXPECT_NEAR(a.y, 1.0f, 1e-5f);
    TestRing().GetClosestPoints(right, a, b);
    EXPECT_EQ(a, P(0, 0));
    EXPECT_EQ(b, P(0, 0));
}

TEST(U2DPolygon, CenterAndMakeConvex)
{
    TestRing ring({{0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}});
    ring.ComputeCenter();
    // All five vertices count equally, the inner (2, 1) included: x is 10 / 5 = 2 and y is 9 / 5 =
    // 1.8. MakeConvex then removes that vertex.
    EXPECT_NEAR(ring.GetCenter().x, 2.0f, 1e-6f);
    EXPECT_NEAR(ring.GetCenter().y, 1.8f, 1e-6f);
    ring.MakeConvex();
    EXPECT_EQ(ring.GetPoints(), (std::vector<P>{{4, 0}, {4, 4}, {0, 4}, {0, 0}}));
}

TEST(U2DPolygon, ProjectPointOntoEdge)
{
    const TestRing ring;
    // (3, 4) is 5 away from the edge's start, and 5 * 0.6 = 3 units along the edge gives (3, 0).
    const P p = ring.ProjectPointOntoEdge(P(3, 4), 0.6f, P(0, 0), P(10, 0));
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_EQ(ring.ProjectPointOntoEdge(P(3, 4), 0.6f, P(1, 1), P(1, 1)), P(3, 4));
    // A point on the edge's start has distance 0 and stays where it is.
    EXPECT_EQ(ring.ProjectPointOntoEdge(P(1, 1), 0.6f, P(1, 1), P(5, 1)), P(1, 1));
}

TEST(GESavedForms, PolygonKeepsPointsAndBounds)
{
    Hull hull;
    hull.Create({{1, 1}, {5, 2}, {3, 6}, {2, 2}}, false);
    GETestFile file;
    ASSERT_EQ(hull.Save(file), 0);
    EXPECT_EQ(file.mBytes.size(), 4u + 3u * 8u + 16u);
    // The first byte is the low byte of the vertex count, 3 because (2, 2) is inside the hull.
    EXPECT_EQ(file.mBytes[0], 3);
    file.Rewind();
    Hull loaded;
    ASSERT_EQ(loaded.Load(file), 0);
    EXPECT_EQ(loaded.GetPoints(), hull.GetPoints());
    EXPECT_EQ(loaded.GetMinX(), 1.0f);
    EXPECT_EQ(loaded.GetMinY(), 1.0f);
    EXPECT_EQ(loaded.GetMaxX(), 5.0f);
    EXPECT_EQ(loaded.GetMaxY(), 6.0f);
    EXPECT_EQ(loaded.GetArea(), 0.0f);  // not saved, not recomputed
}

// A cut-off or lying file changes nothing and costs no more than it holds.
TEST(GESavedForms, PolygonLoadFromADamagedFileChangesNothing)
{
    Hull original;
    original.Create({{0, 0}, {1, 0}, {0, 1}}, false);
    GETestFile good;
    ASSERT_EQ(original.Save(good), 0);
    for (std::size_t cut = 0; cut < good.mBytes.size(); ++cut) {
        GETestFile file;
        file.mBytes.assign(good.mBytes.begin(), good.mBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        Hull target;
        target.Create({{7, 7}, {9, 7}, {8, 9}}, false);
        const std::vector<P> before = target.GetPoints();
        // Each proper prefix, the empty one included, must give the same code 18, whether the
        // count, the points or the bounds are cut.
        EXPECT_EQ(target.Load(file), 18) << cut;
        EXPECT_EQ(target.GetPoints(), before) << cut;
        EXPECT_EQ(target.GetMinX(), 7.0f) << cut;
    }
    GETestFile huge;
    huge.mBytes = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    // A fresh hull is used, so any vertex found after the failed loads would have come from the
    // file.
    Hull target;
    EXPECT_EQ(target.Load(huge), 18);
    EXPECT_TRUE(target.GetPoints().empty());
    // A negative count is refused before anything is read.
    GETestFile negative;
    negative.mBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(target.Load(negative), Hull::kLoadBadCount);
    EXPECT_TRUE(target.GetPoints().empty());
    GETestFile closed;
    closed.mOpen = false;
    EXPECT_EQ(target.Load(closed), 4);
    EXPECT_EQ(target.Save(closed), 4);
}

} // namespace
