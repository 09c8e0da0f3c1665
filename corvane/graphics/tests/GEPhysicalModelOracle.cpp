// Placed models against CGAL: lines and segments against the placed
// triangles (Line_3, Segment_3, Triangle_3 with exact predicates) and the
// placed bounding boxes (Bbox_3), on seeded placements; the interpolated
// graphics transform against Eigen's slerp.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <Eigen/Geometry>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GEPhysicalModel.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;

// A multiplicative generator with a fixed start state, so each run sees the same placements. Each
// draw advances the state, so adding, removing or reordering a draw changes every later case and
// with it the counts checked at the end of the tests.
class Draws {
public:
    float Uniform(float lo, float hi)
    {
        // The product wraps modulo 2^64, which is defined for unsigned types. The shift by 40
        // leaves the top 24 bits, which a float holds exactly, and dividing by 2^24 = 16777216
        // gives a fraction from 0 up to but not including 1.
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>(mState >> 40) / 16777216.0f;
    }

private:
    std::uint64_t mState = 0x243F6A8885A308D3ull;
};

Point ToCgal(const GE3DPoint& p) { return Point(p.GetX(), p.GetY(), p.GetZ()); }

// The reference geometry in world space. The triangles go to CGAL as plain points, but the box is
// the engine's own transformed bounding box, so a line test against it checks the intersection and
// not how the box was built.
struct Placed {
    std::vector<Kernel::Triangle_3> triangles;
    CGAL::Bbox_3 box;
};

// The cube's triangles as the physical model places them.
Placed Place(const GEModel* m, const GETransformation& placement, float scale)
{
    GETransformation w(false);
    placement.Apply(m->GetInternalTransform(0), w);
    if (scale != 1.0f) {
        w.Scale(scale, scale, scale);
        // The position is written after the scaling, so the placement's translation ends up
        // unscaled whatever Scale does to it.
        w.SetPosition(placement.GetX(), placement.GetY(), placement.GetZ());
    }
    Placed out;
    const GEPolygonArray* array = m->GetPolygonIndexArray(0);
    for (unsigned long t = 0; t < m->GetPolygonCount(); ++t) {
        GE3DPoint p[3];
        // Each corner is looked up twice: the polygon array gives a vertex index at 3 * t + k, and
        // frame 0 maps that vertex to a point. Only then is the point transformed.
        for (int k = 0; k < 3; ++k) w.Apply(m->GetPoint(m->GetFrameData(0)->GetPointIndex(array->GetData()[3 * t + k])), p[k]);
        out.triangles.emplace_back(ToCgal(p[0]), ToCgal(p[1]), ToCgal(p[2]));
    }
    GEBoundingBox box;
    m->GetBoundingBox(0).Transform(w, box);
    out.box = CGAL::Bbox_3(box.GetBottomLeftFront().GetX(), box.GetBottomLeftFront().GetY(), box.GetBottomLeftFront().GetZ(),
                           box.GetTopRightBack().GetX(), box.GetTopRightBack().GetY(), box.GetTopRightBack().GetZ());
    return out;
}

// How far inside its triangle a crossing lies: the smallest barycentric
// weight of the crossing point (negative outside), or -1 for no crossing.
template <typename Probe>
double Depth(const Placed& placed, const Probe& probe)
{
    double best = -1.0;
    for (const auto& t : placed.triangles) {
        const auto crossing = CGAL::intersection(probe, t);
        if (!crossing) continue;
        // The intersection holds either a point or, when the probe lies in the triangle's plane, a
        // segment. The pointer is null for a segment.
        const Point* q = boost::get<Point>(&*crossing);
        if (q == nullptr) continue; // edge-on: not a clean crossing
        const auto a = t[0], b = t[1], c = t[2];
        const double area = CGAL::to_double(CGAL::squared_area(a, b, c));
        // The root of a ratio of squared areas is the size of a barycentric weight. A crossing at
        // the centroid gives 1/3 three times, and one on an edge gives a weight of 0.
        const double wa = std::sqrt(CGAL::to_double(CGAL::squared_area(*q, b, c)) / area);
        const double wb = std::sqrt(CGAL::to_double(CGAL::squared_area(a, *q, c)) / area);
        const double wc = std::sqrt(CGAL::to_double(CGAL::squared_area(a, b, *q)) / area);
        // The smallest weight tells how near the closest edge is, and the deepest crossing wins. A
        // line that meets one face at 0.01 and another at 0.2 counts as 0.2, a clear hit.
        best = std::max(best, std::min({wa, wb, wc}));
    }
    return best;
}

TEST(GEPhysicalModelOracle, LinesAndSegmentsAgreeWithExactGeometry)
{
    GEModelManager manager(nullptr);
    GEModel* cube = GEModelTest::MakeCube(manager, 1);
    Draws d;
    int compared = 0, clearHits = 0, clearMisses = 0;
    for (int i = 0; i < 12000; ++i) {
        float r[13];
        // All 13 values are drawn before any case can be skipped, so a skipped segment does not
        // shift the cases after it.
        for (float& x : r) x = d.Uniform(-1.0f, 1.0f);
        GETransformation place;
        place.SetOrientationYPR(3.1f * r[0], 0.5f * r[1], 0.5f * r[2]);
        place.SetPosition(2 * r[3], 2 * r[4], r[5]);
        // Gives scales from 0.5 to 2.0, never near zero.
        const float scale = 1.25f + 0.75f * r[6];
        GEPhysicalModel p(cube, place, scale);
        const Placed placed = Place(cube, place, scale);
        const GE3DPoint a(4 * r[7], 4 * r[8], 4 * r[9]), b(4 * r[10], 4 * r[11], 4 * r[12]);
        // Odd cases are segments and even ones infinite lines, and the CGAL probe below must be of
        // the same kind.
        const bool segment = (i & 1) != 0;
        float t = 0.0f, t2 = 0.0f;
        const bool ours = p.Intersects(GE3DLine(a, b), 2, t, segment, false);
        const double depth = segment ? Depth(placed, Kernel::Segment_3(ToCgal(a), ToCgal(b)))
                                     : Depth(placed, Kernel::Line_3(ToCgal(a), ToCgal(b)));
        // A segment's sphere and box stages take the crossing nearest its
        // start, which lies behind a start inside them: such segments are
        // not compared.
        GE3DPoint centre;
        GETransformation w(false);
        place.Apply(cube->GetInternalTransform(0), w);
        w.Scale(scale, scale, scale);
        w.SetPosition(place.GetX(), place.GetY(), place.GetZ());
        w.Apply(cube->GetCenterPoint(), centre);
        const bool startsInside = a.DistanceTo(centre) <= cube->GetBoundingRadius(0) * scale ||
                                  (a.GetX() >= placed.box.xmin() && a.GetX() <= placed.box.xmax() &&
                                   a.GetY() >= placed.box.ymin() && a.GetY() <= placed.box.ymax() &&
                                   a.GetZ() >= placed.box.zmin() && a.GetZ() <= placed.box.zmax());
        // Skipped before any counter moves, and the box check below is skipped as well.
        if (segment && startsInside) continue;
        // Near an edge the engine's tolerances decide; elsewhere the answer
        // is exact.
        if (depth > 0.02) {
            // Depths from 0 to 0.02 fall through both branches: nothing is expected of them, yet
            // they still count as compared.
            EXPECT_TRUE(ours) << i;
            ++clearHits;
        } else if (depth < 0.0) {
            EXPECT_FALSE(ours) << i;
            ++clearMisses;
        }
        ++compared;
        // The world box against the line.
        (void)t2;
        // The box is probed with the infinite line even in segment cases, which is why the exact
        // side uses Line_3 throughout.
        const bool boxOurs = p.IntersectsBoundingBox(GE3DLine(a, b), t, t2, false, false);
        const bool boxExact = CGAL::do_intersect(placed.box, Kernel::Line_3(ToCgal(a), ToCgal(b)));
        if (boxOurs != boxExact) {
            // Only grazing lines may differ: check with the box grown and shrunk.
            const double e = 1e-4;
            const CGAL::Bbox_3 grown(placed.box.xmin() - e, placed.box.ymin() - e, placed.box.zmin() - e,
                                     placed.box.xmax() + e, placed.box.ymax() + e, placed.box.zmax() + e);
            const CGAL::Bbox_3 shrunk(placed.box.xmin() + e, placed.box.ymin() + e, placed.box.zmin() + e,
                                      placed.box.xmax() - e, placed.box.ymax() - e, placed.box.zmax() - e);
            // A grazing line meets the grown box and misses the shrunk one, so the two answers
            // differ. If they agree, the line is clearly in or clearly out, and the engine's
            // different answer is an error.
            EXPECT_NE(CGAL::do_intersect(grown, Kernel::Line_3(ToCgal(a), ToCgal(b))),
                      CGAL::do_intersect(shrunk, Kernel::Line_3(ToCgal(a), ToCgal(b))))
                << i;
        }
    }
    // These floors keep the test from passing with nothing checked. The 6000 lines are always
    // compared, so more than 8000 also requires over 2000 segments.
    EXPECT_GT(clearHits, 600);
    EXPECT_GT(clearMisses, 600);
    EXPECT_GT(compared, 8000);
    cube->Dereference();
}

// Gives frames 0 and 1 unrelated rotations, stops part of the way between them and compares the
// rotation with Eigen's. The translation is not checked.
TEST(GEPhysicalModelOracle, InterpolatedFrameTransformsFollowEigensSlerp)
{
    GEModelManager manager(nullptr);
    GEModel* cube = GEModelTest::MakeCube(manager, 2);
    Draws d;
    for (int i = 0; i < 200; ++i) {
        GETransformation a, b;
        // The compiler chooses the order in which these three draws are evaluated, so the angles
        // may vary between builds. The check still holds, because the expected matrix is built
        // from the same two transforms.
        a.SetOrientationYPR(d.Uniform(-3, 3), d.Uniform(-1, 1), d.Uniform(-1, 1));
        b.SetOrientationYPR(d.Uniform(-3, 3), d.Uniform(-1, 1), d.Uniform(-1, 1));
        cube->SetInternalTransform(0, a);
        cube->SetInternalTransform(1, b);
        // Runs in each round after both frames have their new transforms, and before
        // PrepareTransforms, whose result is read below.
        cube->ComputeInternalTransformChanges();
        cube->SetGraphicsCurrentFrame(0);
        cube->SetGraphicsNextFrame(1);
        const float t = d.Uniform(0.05f, 0.95f);
        cube->SetFractionalFramePosition(t);
        cube->PrepareTransforms();
        // Row-vector matrices are the transposes of Eigen's.
        Eigen::Matrix3f ma, mb;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // The engine's rows are four floats long. Its entry for row 0, column 1 is at
                // index 1 and lands in Eigen's row 1, column 0; the fourth column is left out.
                ma(c, r) = a.GetData()[4 * r + c];
                mb(c, r) = b.GetData()[4 * r + c];
            }
        // Eigen's slerp takes the shorter way round when the two quaternions have opposite signs,
        // so the engine has to do so too.
        const Eigen::Matrix3f expected = Eigen::Quaternionf(ma).slerp(t, Eigen::Quaternionf(mb)).toRotationMatrix();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(cube->GetGraphicsTransform().GetData()[4 * r + c], expected(c, r), 2e-3f) << i;
    }
    cube->Dereference();
}

} // namespace
