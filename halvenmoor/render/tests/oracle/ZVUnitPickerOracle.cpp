// The picker's exact hits against CGAL: ten turned and scaled boxes stand
// along the line of sight, overlapping on screen; for seeded pixels the
// picker must name the box whose triangles the pixel's ray crosses first
// (exact predicates on the same placed triangles), and nothing where the ray
// crosses no box. Pixels where the answer hangs on float rounding (a ray
// grazing an edge, two crossings at one depth) are not compared.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;

class Draws {
public:
    float Uniform(float lo, float hi)
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>(mState >> 40) / 16777216.0f;
    }

private:
    std::uint64_t mState = 0x9E3779B97F4A7C15ull;
};

Point ToCgal(const GE3DPoint& p) { return Point(p.GetX(), p.GetY(), p.GetZ()); }

struct Box {
    ZVComplexUnit* unit = nullptr;
    GETransformation place;
    std::vector<Kernel::Triangle_3> triangles;
    CGAL::Bbox_3 bounds;
};

// The box's triangles placed as the picker's model places them: the model's
// frame matrix, then the placement, the scale about the placement's origin.
void PlaceTriangles(const GEModel* m, float scale, Box& box)
{
    GETransformation w(false);
    box.place.Apply(m->GetInternalTransform(0), w);
    if (scale != 1.0f) {
        w.Scale(scale, scale, scale);
        w.SetPosition(box.place.GetX(), box.place.GetY(), box.place.GetZ());
    }
    const GEPolygonArray* array = m->GetPolygonIndexArray(0);
    for (unsigned long t = 0; t < m->GetPolygonCount(); ++t) {
        GE3DPoint p[3];
        for (int k = 0; k < 3; ++k)
            w.Apply(m->GetPoint(m->GetFrameData(0)->GetPointIndex(array->GetData()[3 * t + k])), p[k]);
        box.triangles.emplace_back(ToCgal(p[0]), ToCgal(p[1]), ToCgal(p[2]));
    }
    GEBoundingBox b;
    m->GetBoundingBox(0).Transform(w, b);
    box.bounds = CGAL::Bbox_3(b.GetBottomLeftFront().GetX(), b.GetBottomLeftFront().GetY(),
                              b.GetBottomLeftFront().GetZ(), b.GetTopRightBack().GetX(), b.GetTopRightBack().GetY(),
                              b.GetTopRightBack().GetZ());
}

// The distance along the segment to its first crossing of the box's
// triangles, or infinity.
double FirstCrossing(const Box& box, const Kernel::Segment_3& ray)
{
    double best = std::numeric_limits<double>::infinity();
    const Point from = ray.source();
    for (const auto& t : box.triangles) {
        const auto crossing = CGAL::intersection(ray, t);
        if (!crossing) continue;
        const Point* q = boost::get<Point>(&*crossing);
        if (q == nullptr) continue; // in the triangle's plane: grazing
        best = std::min(best, std::sqrt(CGAL::to_double(CGAL::squared_distance(from, *q))));
    }
    return best;
}

struct Verdict {
    int winner = -1; // the box crossed first, -1 for none
    double gap = 0.0; // how much nearer than the next box
};

Verdict Judge(const std::vector<Box>& boxes, const Kernel::Segment_3& ray)
{
    Verdict v;
    double first = std::numeric_limits<double>::infinity(), second = first;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const double d = FirstCrossing(boxes[i], ray);
        if (d < first) {
            second = first;
            first = d;
            v.winner = int(i);
        } else if (d < second) {
            second = d;
        }
    }
    v.gap = second - first;
    return v;
}

class UnitPickerOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCube = GEModelTest::MakeCube(mModels, 1);
        mPlayer = std::make_unique<TestPlayer>(UWideString("p"), 1);
        mViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
        mViewport.SetFieldOfView(1.0f);
        mViewport.SetFrontClippingDistance(1.0f);
        mViewport.SetRearClippingDistance(500.0f);
        GETransformation camera;
        camera.MakeLookAtTransform(GE3DPoint(0.5f, -20.0f, 30.0f), GE3DPoint(0.5f, 0.5f, 0.0f));
        mViewport.SetCamera(camera);
        ZVUnitPicker::sGameFacts = [this](ZVUPGameFacts& facts) {
            facts.mDisplayWidth = 640.0f;
            facts.mLocalPlayer = mPlayer.get();
            facts.mFrameStartTime = 1000;
        };
        mClass = ZVCreateUnitClass(MakeClassRecord(1, 5, "box"), mSources);
        mPicker.SetIsInactive(false);
    }
    void TearDown() override
    {
        mPicker.ClearCandidates();
        mPicker.ReleaseCachedPicks();
        for (Box& b : mBoxes) b.unit->ReleaseReference();
        mClass->Dereference();
        mCube->Dereference();
        ZVUnitPicker::sGameFacts = nullptr;
    }

    // Ten boxes spread along the line from the camera to the ground's
    // middle, turned about all three axes.
    void PlaceBoxes(Draws& d)
    {
        for (uint32_t i = 0; i < 10; ++i) {
            Box b;
            const float k = float(i) / 9.0f;
            b.place.SetOrientationYPR(d.Uniform(-3.1f, 3.1f), d.Uniform(-0.6f, 0.6f), d.Uniform(-0.6f, 0.6f));
            b.place.SetPosition(0.5f + d.Uniform(-1.5f, 1.5f), 0.5f - 18.0f * k + d.Uniform(-1.0f, 1.0f),
                                27.0f * k + d.Uniform(-1.0f, 1.0f));
            const float scale = d.Uniform(1.0f, 2.5f);
            ZVComplexUnit* u = ZVComplexUnit::Create(mClass, b.place, mPlayer.get(), 1);
            u->SetID(i + 1);
            u->SetTilePosition(0, 0);
            u->mHitPoints = 100;
            u->mModel = mCube;
            u->mModelScale = scale;
            u->mPhysicsFrame = 0;
            u->mConstructionComplete = 1;
            b.unit = u;
            PlaceTriangles(mCube, scale, b);
            mBoxes.push_back(std::move(b));
        }
        mPicker.Reset(mViewport);
        for (const Box& b : mBoxes) mPicker.AddCandidate(b.unit, b.place, 1.0f, b.place.GetZ());
    }

    // The ray the viewport gives the pixel, from the near plane to the far.
    Kernel::Segment_3 RayOf(const GE2DPoint& pixel) const
    {
        GE3DPoint n, nearPoint, farPoint;
        mViewport.ConvertPixelToNormalizedXY(pixel, n);
        mViewport.ConvertNormalizedToWorld(GE3DPoint(n.GetX(), n.GetY(), 0.0f), mViewport.GetFrontClippingDistance(),
                                           nearPoint);
        mViewport.ConvertNormalizedToWorld(GE3DPoint(n.GetX(), n.GetY(), 1.0f), mViewport.GetRearClippingDistance(),
                                           farPoint);
        return Kernel::Segment_3(ToCgal(nearPoint), ToCgal(farPoint));
    }

    int IndexOf(const ZVUnit* u) const
    {
        for (size_t i = 0; i < mBoxes.size(); ++i)
            if (mBoxes[i].unit == u) return int(i);
        return -1;
    }

    GEModelManager mModels{nullptr};
    GEModel* mCube = nullptr;
    FixtureSources mSources;
    std::unique_ptr<TestPlayer> mPlayer;
    ZVUnitClass* mClass = nullptr;
    std::vector<Box> mBoxes;
    GEViewport mViewport;
    ZVUnitPicker mPicker{16};
};

TEST_F(UnitPickerOracle, ThePickedBoxIsTheOneTheRayCrossesFirst)
{
    Draws d;
    PlaceBoxes(d);
    ASSERT_EQ(mPicker.GetCandidateCount(), 10u);
    // Where the boxes stand on screen.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const Box& b : mBoxes) {
        GE2DPoint p;
        mViewport.ConvertWorldToPixel(b.place.GetPosition(), p);
        left = std::min(left, p.GetX());
        right = std::max(right, p.GetX());
        top = std::min(top, p.GetY());
        bottom = std::max(bottom, p.GetY());
    }
    ZVUPCPSLocal scheme;
    int hits = 0, misses = 0, boxOnly = 0, occluded = 0;
    for (int i = 0; i < 3000; ++i) {
        const GE2DPoint pixel(d.Uniform(left - 60.0f, right + 60.0f), d.Uniform(top - 60.0f, bottom + 60.0f));
        const Verdict v = Judge(mBoxes, RayOf(pixel));
        // The same answer a tenth of a pixel away on every side, and a
        // clear lead over the next box: the float answer must agree.
        bool clear = v.winner < 0 || v.gap > 0.02;
        const float e = 0.1f;
        for (const GE2DPoint& q : {GE2DPoint(pixel.GetX() - e, pixel.GetY()), GE2DPoint(pixel.GetX() + e, pixel.GetY()),
                                   GE2DPoint(pixel.GetX(), pixel.GetY() - e), GE2DPoint(pixel.GetX(), pixel.GetY() + e)})
            clear = clear && Judge(mBoxes, RayOf(q)).winner == v.winner;
        if (!clear) continue;

        ZVUnit* picked = mPicker.PickUnitAt(pixel, false, scheme);
        const int got = IndexOf(picked);
        if (v.winner >= 0) {
            EXPECT_EQ(got, v.winner) << "pixel " << pixel.GetX() << "," << pixel.GetY();
            ++hits;
            if (v.gap < 1e8) ++occluded;
        } else if (picked == nullptr) {
            ++misses;
        } else {
            // No triangle crossed: only a box whose bounds the ray enters
            // may still come back (a small unit picked by its box).
            ASSERT_GE(got, 0);
            EXPECT_TRUE(CGAL::do_intersect(mBoxes[size_t(got)].bounds, RayOf(pixel)))
                << "pixel " << pixel.GetX() << "," << pixel.GetY();
            ++boxOnly;
        }
        if (picked != nullptr) picked->ReleaseReference();
    }
    // The draw covers every kind of answer.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(occluded, 500) << "rays crossing two boxes";
    EXPECT_GT(misses, 500);
    EXPECT_GT(boxOnly, 20) << "rays through a turned box's bounds only";
}

} // namespace
