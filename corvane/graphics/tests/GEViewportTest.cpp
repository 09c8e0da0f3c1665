/*
 * Checks how a viewport turns its rectangle, field of view, clipping distances and camera into a
 * projection, and how points travel between world, camera, normalised and pixel space. Camera
 * space looks along +y with z up, so depth is the y coordinate throughout. The first tests use
 * numbers that can be worked out by hand, while the round trips and the frustum checks run over
 * the shared views from ViewCases, set up by Build. The last test takes a finished viewport and
 * asks its frustum volume which heights are in view above a ground point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/graphics/GEViewport.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(GEViewport, Defaults)
{
    const GEViewport v;
    EXPECT_EQ(v.GetFieldOfView(), kHalfPi);
    EXPECT_EQ(v.GetFrontClippingDistance(), 1.0f);
    EXPECT_EQ(v.GetRearClippingDistance(), 10.0f);
    EXPECT_EQ(v.GetAspectRatio(), 1.0f);
    // Both outputs start outside the expected range, so a call that writes nothing fails.
    float lo = -1, hi = -1;
    v.GetDepthRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    // The projection and planes are worked out by the setters, so a viewport nobody has touched
    // still holds the plain defaults of those types.
    EXPECT_EQ(v.GetProjection(), GETransformation());
    EXPECT_EQ(v.GetCamera(), GETransformation());
    EXPECT_EQ(v.GetCameraLookAtVector(), GEVector(0, 1, 0));
    EXPECT_EQ(v.GetFrontPlane().GetNormal(), GEVector(0, 0, 1));  // not computed yet
}

TEST(GEViewport, ClippingDistancesPushEachOther)
{
    GEViewport v;
    // A front of 12 passes the default rear of 10, so the rear moves to one unit behind it, 13.
    v.SetFrontClippingDistance(12.0f);
    EXPECT_EQ(v.GetFrontClippingDistance(), 12.0f);
    EXPECT_EQ(v.GetRearClippingDistance(), 13.0f);
    GEViewport w;
    // In this direction the front becomes half the rear. Stepping back one unit from 0.5 would put
    // the front plane behind the eye.
    w.SetRearClippingDistance(0.5f);
    EXPECT_EQ(w.GetFrontClippingDistance(), 0.5f * 0.5f);
    EXPECT_EQ(w.GetRearClippingDistance(), 0.5f);
    EXPECT_EQ(w.GetFrontPlane().GetPoint(), GE3DPoint(0, 0.25f, 0));
    // The rear normal faces back towards the eye: plane normals point into the view.
    EXPECT_EQ(w.GetRearPlane().GetNormal(), GEVector(0, -1, 0));
}

TEST(GEViewport, RectangleSetsCentresAndAspect)
{
    GEViewport v;
    // The arguments are left, top, right and bottom, giving 800 by 600. The centre is the middle
    // of the edges, (100 + 900) / 2 and (50 + 650) / 2, so it includes the rectangle's offset.
    v.SetViewRectangle(GERectangle(100.0f, 50.0f, 900.0f, 650.0f));
    EXPECT_EQ(v.GetHalfWidth(), 400.0f);
    EXPECT_EQ(v.GetHalfHeight(), 300.0f);
    EXPECT_EQ(v.GetXCenter(), 500.0f);
    EXPECT_EQ(v.GetYCenter(), 350.0f);
    EXPECT_FLOAT_EQ(v.GetAspectRatio(), 800.0f / 600.0f);
    GEViewport flat;
    // Top equals bottom, so the height is zero; the aspect ratio falls back to 1 instead of
    // dividing by it.
    flat.SetViewRectangle(GERectangle(0.0f, 5.0f, 640.0f, 5.0f));
    EXPECT_EQ(flat.GetAspectRatio(), 1.0f);
}

TEST(GEViewport, SmallRectanglesUseTheHorizontalHalfAngleVertically)
{
    GEViewport v;
    v.SetFieldOfView(1.2f);  // half width 0: top and bottom use the horizontal half angle
    const GEVector& left = v.GetLeftPlane().GetNormal();
    const GEVector& bottom = v.GetBottomPlane().GetNormal();
    // With a half angle of 0.6 the inward left normal is about (0.825, 0.565, 0). The bottom
    // normal has the same numbers with z in place of x, and the top and right planes mirror these
    // two.
    EXPECT_NEAR(bottom.GetY(), left.GetY(), 1e-6f);
    EXPECT_NEAR(bottom.GetZ(), left.GetX(), 1e-6f);
    EXPECT_EQ(v.GetTopPlane().GetNormal(), GEVector(0, bottom.GetY(), -bottom.GetZ()));
    EXPECT_EQ(v.GetRightPlane().GetNormal(), GEVector(-left.GetX(), left.GetY(), 0));
}

TEST(GEViewport, CameraPointsAtZeroDepthGoToMinusOne)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    GE2DPoint pixel;
    // The second coordinate is depth. At zero the perspective divide is impossible, so both pixel
    // coordinates become -1 as a marker.
    v.ConvertCameraToPixel(GE3DPoint(3, 0, 2), pixel);
    EXPECT_EQ(pixel, GE2DPoint(-1.0f, -1.0f));
}

TEST(GEViewport, CentreOfTheViewGoesToTheCentrePixel)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    GE2DPoint pixel;
    v.ConvertWorldToPixel(GE3DPoint(0, 5, 0), pixel);
    EXPECT_EQ(pixel, GE2DPoint(320.0f, 240.0f));
    // The conversion writes only x and y, so the 9 in z must survive. The top left pixel maps to
    // (-1, 1) because normalised y grows upwards while pixel y grows downwards.
    GE3DPoint n(9, 9, 9);
    v.ConvertPixelToNormalizedXY(GE2DPoint(0.0f, 0.0f), n);
    EXPECT_EQ(n, GE3DPoint(-1, 1, 9));
    // The right edge at depth y is x = y tan(pi/4) = y.
    v.ConvertWorldToPixel(GE3DPoint(4, 4, 0), pixel);
    EXPECT_NEAR(pixel.GetX(), 640.0f, 0.1f);
    // Normalised depth: 0 on the front plane, 1 on the rear one.
    GE3DPoint normalised;
    float w = 0;
    v.ConvertCameraToNormalized(GE3DPoint(0, 1, 0), normalised, w);
    EXPECT_NEAR(normalised.GetZ(), 0.0f, 1e-6f);
    v.ConvertCameraToNormalized(GE3DPoint(0, 10, 0), normalised, w);
    EXPECT_NEAR(normalised.GetZ(), 1.0f, 1e-6f);
    // The extra output w is the camera depth that the coordinates were divided by; the way back
    // needs it again.
    EXPECT_EQ(w, 10.0f);
}

// Settings for one viewport, shared by the round-trip and frustum tests.
struct ViewCase {
    GERectangle rectangle;
    float fieldOfView, front, rear;
    GETransformation camera;
};

// Between them the cases bring in offset rectangles, an aspect ratio other than 4:3, turned
// cameras, and a rear distance up to 1000 times the front, where float errors show most.
std::vector<ViewCase> ViewCases()
{
    GETransformation looking;
    looking.MakeLookAtTransform(GE3DPoint(20, -30, 40), GE3DPoint(64, 64, 0));
    GETransformation turned;
    turned.SetOrientationYPR(2.5f, -0.7f, 0.2f);
    turned.SetPosition(-5, 12, 3);
    return {
        {GERectangle(0.0f, 0.0f, 640.0f, 480.0f), kHalfPi, 1.0f, 10.0f, GETransformation()},
        {GERectangle(100.0f, 50.0f, 900.0f, 650.0f), 1.0f, 2.0f, 500.0f, looking},
        {GERectangle(0.0f, 0.0f, 1600.0f, 1085.0f), 0.6f, 0.5f, 80.0f, turned},
        {GERectangle(10.0f, 10.0f, 330.0f, 250.0f), 1.3f, 5.0f, 5000.0f, looking},
    };
}

// A case must have its front below its rear, or the second clipping setter would push the first
// value away. With rear 5 and front 8, for instance, the rear would end up at 9.
GEViewport Build(const ViewCase& c)
{
    GEViewport v;
    v.SetViewRectangle(c.rectangle);
    v.SetFieldOfView(c.fieldOfView);
    v.SetRearClippingDistance(c.rear);
    v.SetFrontClippingDistance(c.front);
    v.SetCamera(c.camera);
    return v;
}

TEST(GEViewport, WorldPixelRoundTrips)
{
    for (const ViewCase& c : ViewCases()) {
        const GEViewport v = Build(c);
        // The constructor that takes everything at once has to describe the same view as the chain
        // of setters.
        const GEViewport whole(c.rectangle, c.camera, c.front, c.rear, c.fieldOfView);
        for (float fx : {0.1f, 0.5f, 0.93f}) {
            for (float fy : {0.05f, 0.5f, 0.8f}) {
                for (float depth : {0.0f, 0.3f, 1.0f}) {
                    const GE2DPoint pixel(c.rectangle.GetLeft() + fx * c.rectangle.GetWidth(),
                                          c.rectangle.GetTop() + fy * c.rectangle.GetHeight());
                    // Depth 0 is the front plane and 1 the rear one. In the second case 0.3 gives
                    // 2 + 0.3 * 498 = 151.4.
                    const float scale = c.front + depth * (c.rear - c.front);
                    // The camera point on the ray through the pixel at depth
                    // y = scale, from the projection's own scales.
                    GE3DPoint n;
                    v.ConvertPixelToNormalizedXY(pixel, n);
                    const float xs = v.GetProjection().GetElement(0, 0);
                    const float ys = v.GetProjection().GetElement(1, 1);
                    // Reverses the perspective divide: normalised x is x * xs / depth, so x is n.x
                    // * depth / xs. Normalised y belongs to camera z in the same way.
                    const GE3DPoint onRay(n.GetX() * scale / xs, scale, n.GetY() * scale / ys);
                    GE3DPoint world;
                    v.GetCamera().Apply(onRay, world);
                    GE2DPoint back;
                    v.ConvertWorldToPixel(world, back);
                    // The allowed error grows with the rectangle: 640 pixels wide allows 1.28
                    // pixels.
                    const float tolerance = 2e-3f * c.rectangle.GetWidth();
                    EXPECT_NEAR(back.GetX(), pixel.GetX(), tolerance);
                    EXPECT_NEAR(back.GetY(), pixel.GetY(), tolerance);
                    GE2DPoint backWhole;
                    whole.ConvertWorldToPixel(world, backWhole);
                    EXPECT_NEAR(backWhole.GetX(), back.GetX(), 1e-3f * c.rectangle.GetWidth());
                    EXPECT_NEAR(backWhole.GetY(), back.GetY(), 1e-3f * c.rectangle.GetWidth());

                    // Normalised and back through both inverse matrices.
                    GE3DPoint normalised;
                    float w = 0.0f;
                    v.ConvertWorldToNormalized(world, normalised, w);
                    EXPECT_NEAR(w, scale, 1e-3f * scale);
                    GE3DPoint again;
                    v.ConvertNormalizedToWorld(normalised, w, again);
                    // Positions are compared by distance, with a margin that grows with depth
                    // because float precision gets coarser far from the origin.
                    EXPECT_NEAR(again.DistanceTo(world), 0.0f, 1e-4f * (1.0f + scale));
                    v.ConvertNormalizedToCamera(normalised, w, again);
                    EXPECT_NEAR(again.DistanceTo(onRay), 0.0f, 1e-4f * (1.0f + scale));
                }
            }
        }
    }
}

TEST(GEViewport, FrustumPointsAndPlanesEncloseTheView)
{
    for (const ViewCase& c : ViewCases()) {
        const GEViewport v = Build(c);
        std::vector<GE3DPoint> points;
        GE3DPoint center;
        v.GetFrustrumWorldPoints(points, center);
        ASSERT_EQ(points.size(), 8u);
        std::vector<GE3DPlane> planes;
        GE3DPoint planesCenter;
        v.GetFrustrumWorldPlanes(planes, planesCenter);
        ASSERT_EQ(planes.size(), 6u);
        // Points and planes are asked for separately but must report the same centre exactly.
        EXPECT_EQ(planesCenter, center);
        const float scale = c.rear;
        for (const GE3DPlane& plane : planes) {
            EXPECT_NEAR(plane.GetNormal().GetMagnitude(), 1.0f, 1e-5f);
            // Since normals point inwards, the centre is strictly above every plane. The corners
            // lie on some of the planes, so they may fall short by a rounding error scaled to the
            // rear distance.
            EXPECT_GT(plane.GetSignedDistance(center), 0.0f);
            for (const GE3DPoint& p : points) EXPECT_GT(plane.GetSignedDistance(p), -1e-4f * scale);
        }
        // Near corners lie at the front distance along the view, far ones at
        // the rear distance.
        for (std::size_t k = 0; k < 8; ++k) {
            // Moving a corner back to camera space makes its y the depth. Even indices are near
            // corners and odd ones far corners.
            GE3DPoint local;
            v.GetCameraInverse().Apply(points[k], local);
            EXPECT_NEAR(local.GetY(), k % 2 == 0 ? c.front : c.rear, 1e-4f * scale) << k;
        }
        // The plane centre points lie on their planes.
        std::vector<GE3DPoint> centers;
        v.GetFrustumWorldPlaneCenterPoints(centers);
        ASSERT_EQ(centers.size(), 6u);
        // Planes and centre points share one order, so index k must mean the same side in both
        // lists.
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_NEAR(planes[k].GetSignedDistance(centers[k]), 0.0f, 1e-3f * scale) << k;
        }
        // A point behind the eye is outside.
        GE3DPoint behind;
        v.GetCamera().Apply(GE3DPoint(0, -1, 0), behind);
        bool outside = false;
        // One plane with the point below it is enough to put it outside.
        for (const GE3DPlane& plane : planes) outside = outside || plane.IsPointBelowPlane(behind);
        EXPECT_TRUE(outside);
    }
}

TEST(GEViewport, TinyRectanglesAreWidened)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    std::vector<GE3DPoint> oneByOne, twoByTwo;
    GE3DPoint c1, c2;
    // A rectangle one pixel wide and high is treated as two by two from the same top left corner,
    // so both calls must give identical points.
    v.GetFrustrumWorldPoints(GERectangle(100.0f, 100.0f, 101.0f, 101.0f), oneByOne, c1);
    v.GetFrustrumWorldPoints(GERectangle(100.0f, 100.0f, 102.0f, 102.0f), twoByTwo, c2);
    EXPECT_EQ(oneByOne, twoByTwo);
    EXPECT_EQ(c1, c2);
}

TEST(GEFrustumVolume, HeightRangeUnderTheView)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    v.SetRearClippingDistance(100.0f);
    GETransformation camera;
    // The eye is 20 back and 20 up, looking down at 45 degrees to the origin. The vertical line
    // through the origin therefore crosses the volume both below and above the ground.
    camera.MakeLookAtTransform(GE3DPoint(0, -20, 20), GE3DPoint(0, 0, 0));
    v.SetCamera(camera);
    GEFrustumVolume volume;
    volume.Define(v, 3.0f, 0.5f, true, false);
    EXPECT_EQ(volume.GetPlanes().size(), 6u);
    EXPECT_EQ(volume.GetValue(), 3.0f);
    EXPECT_TRUE(volume.GetFlagA());
    EXPECT_FALSE(volume.GetFlagB());

    float low = 0, high = 0;
    // A floor of -1000 is far below the volume, so it does not cut the low end.
    ASSERT_TRUE(volume.GetHeightRange(GE3DPoint(0, 0, 0), -1000.0f, low, high));
    EXPECT_LT(low, 0.0f);
    EXPECT_GT(high, 0.0f);
    // The floor raises the low end.
    float lowFloored = 0, highFloored = 0;
    ASSERT_TRUE(volume.GetHeightRange(GE3DPoint(0, 0, 0), 0.0f, lowFloored, highFloored));
    // The floor is applied first and the range then widened by the 0.5 given to Define, which is
    // why the result lies below the floor.
    EXPECT_EQ(lowFloored, 0.0f - 0.5f);
    EXPECT_EQ(highFloored, high);

    // Far to the side nothing of the volume is above or below.
    ASSERT_FALSE(volume.GetHeightRange(GE3DPoint(5000, 0, 0), -1000.0f, low, high));
    // A miss leaves the range inside out, with the largest float as the low end and its negative
    // as the high end, so no height can fall within it.
    EXPECT_EQ(low, 3.4028235e38f);
    EXPECT_EQ(high, -3.4028235e38f);
}

} // namespace
