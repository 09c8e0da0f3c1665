// The integer instance of the plane geometry: tile points, inclusive tile
// rectangles, hulls of tile sets and their 32-bit saved forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/graphics/tests/GETestFile.h"

namespace {

using P = U2DPoint<long>;
using R = U2DRectangle<long>;
using Hull = U2DConvexHull<long>;

// A ring kept as given, with bounds of its points.
class Ring : public U2DPolygon<long> {
public:
    // The flag has no effect here, because Create below ignores it. Points are neither sorted,
    // made unique nor reduced to a hull, so tests can feed the base class repeated, interior or
    // missing vertices.
    explicit Ring(const std::vector<P>& points) { Create(points, true); }
    float ComputeArea() override { return 0.0f; }
    long Create(const std::vector<P>& points, bool) override
    {
        mPoints = points;
        if (!points.empty()) {
            // The bounds are first collapsed onto one real point and then grown. Growing them from
            // their earlier value could leave the origin or an old ring inside them. An empty ring
            // skips this and leaves the bounds untouched.
            SetBounds(points.back());
            for (const P& p : points) ExtendBounds(p);
        }
        return 0;
    }
    // Lets a test make the bounds disagree with the points, which Create would not do.
    void SetBoundsForTest(const R& r) { mBounds = r; }
};

// Reassembles a little-endian word. The top byte is widened to unsigned before its shift, since
// 0xFF << 24 does not fit a signed int. The caller must make sure that at + 3 is still inside the
// vector.
std::int32_t Word(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

TEST(U2DLongPoint, OrderRunsByRowThenXDescending)
{
    std::vector<P> points = {{1, 2}, {3, 2}, {0, 1}};
    std::stable_sort(points.begin(), points.end());
    // Rows ascend, but within row 2 the larger x comes first, so (3, 2) precedes (1, 2). The
    // smallest point is therefore the lowest and rightmost one, which is also where the hulls
    // below start.
    EXPECT_EQ(points, (std::vector<P>{{0, 1}, {3, 2}, {1, 2}}));
}

TEST(U2DLongPoint, DistancesAndSides)
{
    const P a(0, 0), b(1, 0);
    struct Case {
        P p;
        long side;
    } cases[] = {{{0, 1}, 1}, {{0, -1}, -1}, {{5, 0}, 0}, {{-3, 0}, 0}};
    // The sign is 1 to the left of the direction from a to b and -1 to the right. The line is
    // unbounded: (5, 0) and (-3, 0) lie beyond the segment and still give 0.
    for (const Case& c : cases) EXPECT_EQ(c.p.SideOfLine(a, b), c.side) << c.p.x << "," << c.p.y;

    const P p(1, 2), q(4, 6);
    EXPECT_EQ(p.DistanceToSquared(q), 25);
    EXPECT_EQ(p.DistanceSquared(q), 25.0);
    EXPECT_EQ(p.DistanceTo(q), 5.0);
    EXPECT_EQ(P(0, 0).Distance(P(2, 2)), 2);  // sqrt(8) truncated
}

TEST(U2DLongRectangle, GrowsContainsAndInflates)
{
    R r(P(3, 4));
    // The constructor takes top, left, right, bottom, so the point (3, 4) becomes R(4, 3, 3, 4).
    // Including (1, 7) then moves left and top, and (5, 2) moves right and bottom.
    EXPECT_EQ(r, R(4, 3, 3, 4));
    r.ExpandToInclude(P(1, 7));
    r.ExpandToInclude(P(5, 2));
    EXPECT_EQ(r, R(7, 1, 5, 2));
    EXPECT_TRUE(r.Contains(P(1, 2)));
    EXPECT_TRUE(r.Contains(P(5, 7)));
    EXPECT_FALSE(r.Contains(P(0, 3)));
    EXPECT_FALSE(r.Contains(P(3, 8)));

    R clamped = r;
    // Inflating by 3 would take left from 1 to -2 and bottom from 2 to -1. The flag stops both at
    // 0, while top and right grow the same way in either mode.
    clamped.Inflate(3, true);
    EXPECT_EQ(clamped, R(10, 0, 8, 0));
    R unclamped = r;
    unclamped.Inflate(3, false);
    EXPECT_EQ(unclamped, R(10, -2, 8, -1));
}

TEST(U2DLongSavedForms, PointAndRectangleWordsAreLittleEndianInt32)
{
    GETestFile file;
    ASSERT_EQ(R(40, -1, 300, 2).Save(file), 0);
    ASSERT_EQ(P(-7, 65536).Save(file), 0);
    // Four words for the rectangle and two for the point make 24 bytes. The saved order of the
    // rectangle differs from that of its constructor, so the words read -1, 2, 300, 40 for R(40,
    // -1, 300, 2).
    ASSERT_EQ(file.mBytes.size(), 24u);
    // left, bottom, right, top
    EXPECT_EQ(Word(file.mBytes, 0), -1);
    EXPECT_EQ(Word(file.mBytes, 4), 2);
    EXPECT_EQ(Word(file.mBytes, 8), 300);
    EXPECT_EQ(Word(file.mBytes, 12), 40);
    EXPECT_EQ(Word(file.mBytes, 16), -7);
    EXPECT_EQ(Word(file.mBytes, 20), 65536);

    file.Rewind();
    R r;
    P p;
    ASSERT_EQ(r.Load(file), 0);
    ASSERT_EQ(p.Load(file), 0);
    EXPECT_EQ(r, R(40, -1, 300, 2));
    EXPECT_EQ(p, P(-7, 65536));

    // A failed point read leaves (0, 0); a closed file answers 4.
    P q(5, 5);
    // The two loads above used up the 24 bytes, so this read meets the end of the file.
    EXPECT_NE(q.Load(file), 0);
    EXPECT_EQ(q, P(0, 0));
    GETestFile closed;
    closed.mOpen = false;
    EXPECT_EQ(q.Load(closed), 4);
    EXPECT_EQ(q.Save(closed), 4);
    EXPECT_EQ(r.Load(closed), 4);
    EXPECT_EQ(r.Save(closed), 4);
}

TEST(U2DLongSavedForms, PointSaveReportsSuccessWhenTheWriteFails)
{
    GETestFile file;
    file.mLimit = 0;
    EXPECT_EQ(P(1, 2).Save(file), 0);
    EXPECT_NE(R(1, 2, 3, 4).Save(file), 0);
}

TEST(U2DLongPolygon, CrossingTestCountsEdgesAndVerticesAsInside)
{
    const Ring square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    struct Case {
        P p;
        bool in;
    } cases[] = {{{2, 2}, true}, {{4, 2}, true}, {{4, 4}, true}, {{0, 0}, true}, {{2, 0}, true},
                 {{5, 2}, false}, {{-1, 2}, false}, {{2, 5}, false}};
    for (const Case& c : cases) EXPECT_EQ(square.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST(U2DLongPolygon, ContainsNeedsThePointInsideTheBounds)
{
    Ring square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // These bounds stop at x = 2 although the ring reaches 4. ContainsPoint looks at the ring
    // alone and accepts (3, 3), while Contains also asks the bounds and refuses it. Code that
    // changes the points must keep the bounds in step.
    square.SetBoundsForTest(R(4, 0, 2, 0));
    EXPECT_TRUE(square.ContainsPoint(P(3, 3)));
    EXPECT_FALSE(square.Contains(P(3, 3)));
    EXPECT_TRUE(square.Contains(P(1, 1)));
}

TEST(U2DLongPolygon, ClosestVertexAndEdgePoints)
{
    EXPECT_EQ(Ring({}).GetClosestVertexIndex(P(1, 1)), -1);
    EXPECT_EQ(Ring({}).GetClosestVertex(P(1, 1)), P(0, 0));
    // Vertices 1 and 3 equally near (2, 2): the higher index wins.
    const Ring diamond({{2, 0}, {4, 2}, {2, 6}, {0, 2}});
    // Vertex 0 ties too: the squared distances are 4, 4, 16 and 4, and the last of the equal ones
    // is kept.
    EXPECT_EQ(diamond.GetClosestVertexIndex(P(2, 2)), 3);

    // An edge of no length has no direction to project along, so the point comes back unchanged.
    EXPECT_EQ(diamond.ProjectPoint(P(9, 9), 0.5f, P(1, 1), P(1, 1)), P(9, 9));
    // Foot of the perpendicular from (3, 5) on the line (0, 0) -> (10, 0).
    const float cosine = 3.0f / static_cast<float>(P(0, 0).DistanceTo(P(3, 5)));
    // The cosine is that of the angle at the edge's start. The distance sqrt(34) times 3 /
    // sqrt(34) gives 3 units along the edge, hence (3, 0).
    EXPECT_EQ(diamond.ProjectPoint(P(3, 5), cosine, P(0, 0), P(10, 0)), P(3, 0));

    const Ring square({{0, 0}, {8, 0}, {8, 8}, {0, 8}});
    EXPECT_EQ(square.GetClosestEdgePoint(P(3, -4)), P(3, 0));
    EXPECT_EQ(square.GetClosestEdgePoint(P(8, 8)), P(8, 8));
    // Here the perpendicular feet fall outside both edges that meet at the corner, so the answer
    // is the vertex itself. The next two lines cover rings without edges: one vertex answers
    // itself, and no vertices answer the query point.
    EXPECT_EQ(square.GetClosestEdgePoint(P(-3, -3)), P(0, 0));
    EXPECT_EQ(Ring({{5, 5}}).GetClosestEdgePoint(P(1, 1)), P(5, 5));
    EXPECT_EQ(Ring({}).GetClosestEdgePoint(P(1, 1)), P(1, 1));

    P onThis(9, 9), onOther(9, 9);
    const Ring far({{12, 3}, {20, 3}, {20, 6}});
    // Vertex (12, 3) of the other ring faces the side x = 8, so the closest point on the square
    // lies inside an edge and is not one of its vertices.
    square.GetClosestPoints(far, onThis, onOther);
    EXPECT_EQ(onThis, P(8, 3));
    EXPECT_EQ(onOther, P(12, 3));
    // An empty other polygon is never read.
    square.GetClosestPoints(Ring({}), onThis, onOther);
    // Both outputs still held the previous answers, so these zeros show that the call overwrites
    // them even when there is nothing to measure.
    EXPECT_EQ(onThis, P(0, 0));
    EXPECT_EQ(onOther, P(0, 0));
}

TEST(U2DLongPolygon, CentreIsTheTruncatedFloatAverage)
{
    Ring ring({{0, 0}, {3, 0}, {3, 2}});
    ring.ComputeCenterPoint();
    EXPECT_EQ(ring.GetCenter(), P(2, 0));  // (2, 0.667)
    Ring empty({});
    empty.ComputeCenterPoint();
    EXPECT_EQ(empty.GetCenter(), P(0, 0));
}

TEST(U2DLongConvexHull, SquareWithCentre)
{
    Hull hull;
    ASSERT_EQ(hull.Create({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, false), 0);
    // The hull runs counter-clockwise from the lowest, rightmost vertex, and the inner point (1,
    // 1) is gone.
    EXPECT_EQ(hull.GetPoints(), (std::vector<P>{{2, 0}, {2, 2}, {0, 2}, {0, 0}}));
    EXPECT_EQ(hull.GetBounds(), R(2, 0, 2, 0));
    EXPECT_EQ(hull.GetCenter(), P(1, 1));
    // The magnitude is the plain area, 2 by 2, and the negative sign belongs to counter-clockwise
    // order.
    EXPECT_EQ(hull.GetArea(), -4.0f);
    struct Case {
        P p;
        bool in;
    } cases[] = {{{1, 1}, true}, {{2, 1}, true}, {{3, 1}, false}, {{0, 0}, true}, {{-1, 1}, false}};
    for (const Case& c : cases) EXPECT_EQ(hull.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST(U2DLongConvexHull, DegenerateInputs)
{
    Hull line;
    line.Create({{0, 0}, {1, 1}, {2, 2}}, false);
    EXPECT_EQ(line.GetPoints(), (std::vector<P>{{0, 0}, {2, 2}}));

    Hull same;
    same.Create({{4, 4}, {4, 4}, {4, 4}}, false);
    EXPECT_EQ(same.GetPoints(), (std::vector<P>{{4, 4}}));

    Hull one;
    one.Create({{3, 5}}, false);
    // With fewer than three points the area is the number of points, so one point gives 1 and the
    // emptied hull below gives 0.
    EXPECT_EQ(one.GetArea(), 1.0f);
    EXPECT_TRUE(one.Contains(P(3, 5)));
    EXPECT_FALSE(one.Contains(P(3, 6)));
    EXPECT_FALSE(one.Contains(P(4, 5)));

    // Rebuilding from nothing empties the hull, bounds included.
    one.Create({}, false);
    EXPECT_TRUE(one.GetPoints().empty());
    EXPECT_EQ(one.GetBounds(), R());
    EXPECT_EQ(one.GetArea(), 0.0f);
}

TEST(U2DLongConvexHull, MakeConvexKeepsRepeatedPointsOutOfTheHull)
{
    // (0, 0) and (3, 3) occur twice and (1, 1) lies inside. MakeConvex has to sort and drop
    // repeats itself, because Ring stores its input as given.
    Ring ring({{0, 0}, {3, 0}, {0, 0}, {3, 3}, {1, 1}, {0, 3}, {3, 3}});
    ring.MakeConvex();
    EXPECT_EQ(ring.GetPoints(), (std::vector<P>{{3, 0}, {3, 3}, {0, 3}, {0, 0}}));
}

TEST(U2DLongConvexHull, RowSpans)
{
    // Each entry is a row with its first and last column, both inclusive. A coordinate of 0 also
    // reaches cell -1, so the second square gains a row and a column at -1 although its corners
    // start at 0.
    struct Case {
        std::vector<P> corners;
        U2DRowSpans rows;
    } cases[] = {
        {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{1, {1, 3}}, {2, {1, 3}}, {3, {1, 3}}}},
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{-1, {-1, 2}}, {0, {-1, 2}}, {1, {-1, 2}}, {2, {-1, 2}}}},
    };
    for (const Case& c : cases) {
        Hull hull;
        hull.Create(c.corners, false);
        U2DRowSpans rows;
        hull.BuildRowSpans(rows);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(U2DLongSavedForms, HullKeepsOrderAndBoundsNotCentreOrArea)
{
    Hull hull;
    hull.Create({{1, 1}, {5, 2}, {3, 6}, {2, 2}}, false);
    GETestFile file;
    ASSERT_EQ(hull.Save(file), 0);
    // The file holds a 4-byte count, three points of 8 bytes and 16 bytes of bounds. The point (2,
    // 2) lies inside the triangle and is not saved. The points fill bytes 4 to 27, so the bounds
    // start at 28.
    ASSERT_EQ(file.mBytes.size(), 4u + 3u * 8u + 16u);
    EXPECT_EQ(Word(file.mBytes, 0), 3);
    EXPECT_EQ(Word(file.mBytes, 4), hull.GetPoints()[0].x);
    EXPECT_EQ(Word(file.mBytes, 28), 1);  // bounds: left first
    EXPECT_EQ(Word(file.mBytes, 40), 6);  // top last
    file.Rewind();

    Hull loaded;
    // The target first gets a different hull, so that its centre and area are recognisable
    // afterwards. Load replaces points and bounds and leaves these two from the earlier Create, so
    // a caller that needs them must recompute them.
    loaded.Create({{9, 9}, {12, 9}, {9, 12}}, false);
    const P centre = loaded.GetCenter();
    const float area = loaded.GetArea();
    ASSERT_EQ(loaded.Load(file), 0);
    EXPECT_EQ(loaded.GetPoints(), hull.GetPoints());
    EXPECT_EQ(loaded.GetBounds(), hull.GetBounds());
    EXPECT_EQ(loaded.GetCenter(), centre);
    EXPECT_EQ(loaded.GetArea(), area);
}

// Hostile files: cut short at every byte, a negative count, a count far
// beyond the bytes, a closed file. None changes the hull.
TEST(U2DLongSavedForms, HostilePolygonLoadsChangeNothing)
{
    Hull original;
    original.Create({{0, 0}, {1, 0}, {0, 1}}, false);
    GETestFile good;
    ASSERT_EQ(original.Save(good), 0);

    std::vector<std::vector<unsigned char>> files;
    // The loop stops one short of the full size, so it yields each proper prefix, the empty file
    // included, and not the valid file.
    for (std::size_t cut = 0; cut < good.mBytes.size(); ++cut)
        files.emplace_back(good.mBytes.begin(), good.mBytes.begin() + static_cast<std::ptrdiff_t>(cut));
    files.push_back({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0});
    files.push_back({0x00, 0x00, 0x00, 0x80});
    files.push_back({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 2, 0, 0, 0});

    for (std::size_t k = 0; k < files.size(); ++k) {
        GETestFile file;
        file.mBytes = files[k];
        Hull target;
        // The target holds its own triangle, so a partly applied load would show up as changed
        // points or bounds.
        target.Create({{7, 7}, {9, 7}, {8, 9}}, false);
        const std::vector<P> before = target.GetPoints();
        const R bounds = target.GetBounds();
        EXPECT_NE(target.Load(file), 0) << k;
        EXPECT_EQ(target.GetPoints(), before) << k;
        EXPECT_EQ(target.GetBounds(), bounds) << k;
    }
    GETestFile closed;
    closed.mOpen = false;
    Hull target;
    EXPECT_EQ(target.Load(closed), 4);
    EXPECT_EQ(target.Save(closed), 4);
}

} // namespace
