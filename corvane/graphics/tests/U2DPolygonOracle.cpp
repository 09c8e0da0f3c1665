// Convex hulls against CGAL's convex_hull_2 (exact predicates) and point
// containment against Boost.Geometry's covered_by (boundary counts as inside).

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/graphics/tests/U2DPolygonTestSupport.h"

namespace {

using P = U2DPoint<float>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;  // counter-clockwise, open

// A 64-bit linear congruential generator with a fixed seed. Each test constructs its own, so a
// reported round number can be reproduced by running the test again. Adding or removing a draw
// shifts the values of everything drawn after it.
class Draws {
public:
    std::uint32_t Next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        // The top 31 bits are kept, because the low bits of a generator with a power-of-two
        // modulus repeat after short periods. Results run from 0 to 2^31 - 1.
        return static_cast<std::uint32_t>(mState >> 33);
    }
    // Both ends are included: Integer(0, 9) takes the remainder by 10. hi must not be below lo,
    // since hi = lo - 1 would divide by zero.
    int Integer(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
    // Converting the largest draws to float rounds them up to 2^31, so hi itself can be returned.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next()) / 2147483648.0f; }

private:
    std::uint64_t mState = 0x2545F4914F6CDD1Dull;
};

// A float widens to double without loss, and the hull consists of input points, so casting back
// gives the same floats and the vertices can be compared with ==.
std::vector<P> CgalHull(const std::vector<P>& points)
{
    std::vector<Kernel::Point_2> in;
    for (const P& p : points) in.emplace_back(p.x, p.y);
    std::vector<Kernel::Point_2> out;
    CGAL::convex_hull_2(in.begin(), in.end(), std::back_inserter(out));
    std::vector<P> hull;
    for (const auto& q : out) hull.emplace_back(static_cast<float>(q.x()), static_cast<float>(q.y()));
    return hull;
}

// The same vertices in the same cyclic order, whatever the starting vertex.
::testing::AssertionResult SameCycle(const std::vector<P>& ours, const std::vector<P>& theirs)
{
    if (ours.size() != theirs.size()) {
        return ::testing::AssertionFailure() << ours.size() << " vertices against " << theirs.size();
    }
    // The sizes are equal by now, so both lists are empty here. Without this exit, ours[0] would
    // read past the end.
    if (ours.empty()) return ::testing::AssertionSuccess();
    const auto start = std::find(theirs.begin(), theirs.end(), ours[0]);
    if (start == theirs.end()) return ::testing::AssertionFailure() << "first vertex not on the reference hull";
    // The reference is rotated to begin at our first vertex: with ours b, c, a and theirs a, b, c
    // the result is b, c, a. Opposite winding still fails for three or more distinct vertices.
    std::vector<P> rotated(start, theirs.end());
    rotated.insert(rotated.end(), theirs.begin(), start);
    if (rotated != ours) return ::testing::AssertionFailure() << "vertex order differs";
    return ::testing::AssertionSuccess();
}

// Point sets with duplicates and collinear runs along the hull and through it.
std::vector<P> Scatter(Draws& draws, int count, bool fineGrid)
{
    std::vector<P> points;
    // 0.125 is a power of two, so the scaled grid and the runs on it are exact in float and
    // collinear points stay collinear.
    const float unit = fineGrid ? 0.125f : 1.0f;
    for (int i = 0; i < count; ++i) {
        const int kind = draws.Integer(0, 9);
        // Half of the draws make a fresh point, two in ten repeat one and three in ten start a
        // run. The first point must be fresh, because the other branches take a remainder by the
        // number of points.
        if (kind < 5 || points.empty()) {
            points.emplace_back(draws.Integer(-30, 30) * unit, draws.Integer(-30, 30) * unit);
        } else if (kind < 7) {
            points.push_back(points[draws.Next() % points.size()]);  // a duplicate
        } else {
            // A run along a lattice direction from an existing point.
            const P from = points[draws.Next() % points.size()];
            const int dx = draws.Integer(-2, 2), dy = draws.Integer(-2, 2);
            const int steps = draws.Integer(2, 8);
            // The start was copied out of the vector because emplace_back may reallocate it. A
            // step of (0, 0) just adds more duplicates, and a run may leave the 30-unit square,
            // for example reaching 30 + 8 * 2 = 46.
            for (int s = 1; s <= steps; ++s) points.emplace_back(from.x + s * dx * unit, from.y + s * dy * unit);
        }
    }
    // Runs along the four sides of the bounding square, so that hull edges
    // carry collinear points.
    for (int s = -30; s <= 30; s += draws.Integer(3, 9)) {
        // These two lines put points on the sides y = 30 and x = -30. The step is drawn anew on
        // each pass, so the spacing is uneven.
        points.emplace_back(s * unit, 30 * unit);
        points.emplace_back(-30 * unit, s * unit);
    }
    return points;
}

TEST(U2DConvexHullOracle, RandomSetsWithDuplicatesAndRuns)
{
    Draws draws;
    for (int round = 0; round < 300; ++round) {
        const std::vector<P> points = Scatter(draws, draws.Integer(3, 120), round % 2 == 1);
        U2DConvexHull<float> hull;
        hull.Create(points, false);
        ASSERT_TRUE(SameCycle(hull.GetPoints(), CgalHull(points))) << "round " << round;
    }
}

TEST(U2DConvexHullOracle, SmallSetsOfFewDistinctPoints)
{
    Draws draws;
    for (int round = 0; round < 2000; ++round) {
        std::vector<P> points;
        const int n = draws.Integer(3, 7);
        // Three to seven picks from a 3 by 3 grid often repeat or fall on one line, which
        // exercises hulls of one and two vertices.
        for (int i = 0; i < n; ++i) points.emplace_back(draws.Integer(0, 2), draws.Integer(0, 2));
        U2DConvexHull<float> hull;
        hull.Create(points, false);
        std::vector<P> reference = CgalHull(points);
        // CGAL keeps a single point for a set of one distinct point, as we do.
        ASSERT_TRUE(SameCycle(hull.GetPoints(), reference)) << "round " << round;
    }
}

// Random float coordinates, and nearly collinear clusters where rounded
// cross products go wrong: both sides decide every orientation exactly.
TEST(U2DConvexHullOracle, UnroundedAndNearlyDegenerateCoordinates)
{
    Draws draws;
    for (int round = 0; round < 200; ++round) {
        std::vector<P> points;
        const int n = draws.Integer(3, 200);
        for (int i = 0; i < n; ++i) {
            if (round % 2 == 0) {
                points.emplace_back(draws.Uniform(-1000, 1000), draws.Uniform(-1000, 1000));
            } else {
                // The points follow y = 3t and are then moved up to two representable floats off
                // it. A k of 2 steps up twice and a k of -2 down twice, as the loop counts towards
                // zero from either side.
                const float t = draws.Uniform(0.25f, 0.75f);
                float y = t * 3.0f;
                for (int k = draws.Integer(-2, 2); k != 0; k += k > 0 ? -1 : 1)
                    y = std::nextafter(y, k > 0 ? 10.0f : -10.0f);
                points.emplace_back(t, y);
                if (draws.Integer(0, 4) == 0) points.push_back(points.back());
            }
        }
        U2DConvexHull<float> hull;
        hull.Create(points, false);
        ASSERT_TRUE(SameCycle(hull.GetPoints(), CgalHull(points))) << "round " << round;
        U2DConvexHull<float> sorted;
        // A finished hull is already free of repeats and in angular order around its first vertex,
        // so it can be passed with the flag set and must come back unchanged.
        sorted.Create(hull.GetPoints(), true);
        ASSERT_TRUE(SameCycle(sorted.GetPoints(), hull.GetPoints())) << "round " << round;
    }
}

// The polygon type is declared counter-clockwise and open, so the ring must wind that way and must
// not repeat its first vertex at the end. Nothing here corrects the order.
BPolygon ToBoost(const std::vector<P>& ring)
{
    BPolygon polygon;
    for (const P& p : ring) bg::append(polygon.outer(), BPoint(p.x, p.y));
    return polygon;
}

TEST(U2DPolygonOracle, CrossingTestAgreesWithCoveredBy)
{
    // A non-convex ring with a notch, a spike and horizontal and vertical
    // edges, counter-clockwise.
    const std::vector<P> ring = {{0, 0}, {6, 0}, {6, 2}, {4, 2}, {4, 4}, {8, 6}, {4, 5},
                                 {2, 8}, {2, 4}, {0, 4}};
    const TestRing polygon(ring);
    const BPolygon reference = ToBoost(ring);
    const std::vector<P> cases = {
        // vertices
        {0, 0}, {6, 2}, {4, 4}, {8, 6}, {2, 8}, {0, 4},
        // on edges
        {3, 0}, {6, 1}, {5, 2}, {4, 3}, {6, 5}, {6, 5.5f}, {3, 6.5f}, {2, 6}, {1, 4}, {0, 2},
        // inside
        {1, 1}, {5, 1}, {3, 3}, {3, 5}, {5, 5}, {2.5f, 7},
        // outside
        {-1, 0}, {7, 1}, {5, 3}, {1, 5}, {8, 5}, {3, 8}, {6, 6}, {9, 6}, {0, 5}, {4, 8},
        // on the lines of edges, beyond them
        {7, 0}, {6, 3}, {-1, 4}, {2, 9},
    };
    // The count keeps the table meaningful: of the 36 cases, 11 to 30 must be inside, so a
    // reference that gave one answer for all of them would fail.
    int inside = 0;
    for (const P& p : cases) {
        const bool expected = bg::covered_by(BPoint(p.x, p.y), reference);
        EXPECT_EQ(polygon.Contains(p), expected) << p.x << "," << p.y;
        inside += expected ? 1 : 0;
    }
    EXPECT_GT(inside, 10);
    EXPECT_LT(inside, static_cast<int>(cases.size()) - 5);

    // And a dense grid over the ring, a quarter unit apart (edges included).
    for (float x = -1.0f; x <= 9.0f; x += 0.25f) {
        // Quarter steps are exact in binary, so the loops reach 9.0 and the samples fall exactly
        // on edges and vertices. A step such as 0.1 would drift off them.
        for (float y = -1.0f; y <= 9.0f; y += 0.25f) {
            ASSERT_EQ(polygon.Contains(P(x, y)), bg::covered_by(BPoint(x, y), reference)) << x << "," << y;
        }
    }
}

TEST(U2DConvexHullOracle, HullContainsAgreesWithCoveredBy)
{
    Draws draws;
    for (int round = 0; round < 50; ++round) {
        const std::vector<P> points = Scatter(draws, 40, false);
        U2DConvexHull<float> hull;
        hull.Create(points, false);
        // A hull of one or two points encloses no area and gives no usable reference polygon.
        if (hull.GetPoints().size() < 3) continue;
        const BPolygon reference = ToBoost(hull.GetPoints());
        for (int i = 0; i < 200; ++i) {
            // Integer queries can land exactly on an edge, and the range of 34 goes past the
            // 30-unit square, so points outside occur as well.
            const P p(static_cast<float>(draws.Integer(-34, 34)), static_cast<float>(draws.Integer(-34, 34)));
            ASSERT_EQ(hull.Contains(p), bg::covered_by(BPoint(p.x, p.y), reference)) << p.x << "," << p.y;
        }
        // This includes the points that Create dropped as duplicates or as lying along an edge.
        for (const P& p : points) ASSERT_TRUE(hull.Contains(p));
    }
}

} // namespace
