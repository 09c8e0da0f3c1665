/*
 * Places a one-cube model at chosen positions in front of, behind and beside a camera, and checks
 * whether it is seen, which clip flag it gets and how large it is projected. The fixture supplies
 * the viewport and the cube to both tests. Each test builds placements with At and passes them to
 * the rasterizer's static functions, then compares the answers with those for a GEPhysicalModel
 * made from the same cube.
 */
#include <gtest/gtest.h>

#include "corvane/graphics/GEPhysicalModel.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"

namespace {

// The using declaration makes the check callable from the tests, which use it without a rasterizer
// object.
struct Rasterizer : GEStubRasterizer {
    using GERasterizer::IsPerspectiveModelVisible;
};

GETransformation At(float x, float y, float z)
{
    GETransformation t;
    t.SetPosition(x, y, z);
    return t;
}

class ModelViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
        mViewport.SetRearClippingDistance(100.0f);
        mViewport.SetCamera(GETransformation());
        mCube = GEModelTest::MakeCube(mManager, 1);
    }
    // Gives the cube back while mManager still exists, since members are destroyed only after
    // TearDown.
    void TearDown() override { mCube->Dereference(); }
    GEModelManager mManager{nullptr};
    GEModel* mCube = nullptr;
    GEViewport mViewport;
};

TEST_F(ModelViewTest, VisibilityAndTheClipFlags)
{
    // The camera looks along +y. The cube's sphere: centre (0.5, 0.5, 0.5),
    // radius about 0.87, placed by the transform.
    struct Case {
        float x, y, z;
        bool visible, clipped;
        // With y = 99.8 the centre lies at depth 100.3, so the sphere spans about 99.4 to 101.2,
        // across the rear distance of 100, and flag 1 is expected.
        int plane; // the one flag expected set, or -1
    } cases[] = {
        {-0.5f, 10.0f, -0.5f, true, false, -1},
        {-0.5f, -10.0f, -0.5f, false, false, -1},
        {-0.5f, 1.0f, -0.5f, true, true, 0},
        {-0.5f, 99.8f, -0.5f, true, true, 1},
        {-0.5f, 200.0f, -0.5f, false, false, -1},
        {-100.0f, 10.0f, -0.5f, false, false, -1},
        {-10.5f, 10.0f, -0.5f, true, true, 4},
    };
    for (const Case& c : cases) {
        GETransformation placement = At(c.x, c.y, c.z);
        // Both outputs start at the wrong answer, so a call that leaves one unwritten fails.
        bool visible = !c.visible, clipped = !c.clipped;
        // The flags live on the cube that all cases share, so those of the previous case must go
        // first.
        for (unsigned long p = 0; p < 6; ++p) mCube->SetClipToPlane(p, false);
        Rasterizer::IsPerspectiveModelVisible(mCube, 1.0f, &mViewport, placement, visible, clipped);
        EXPECT_EQ(visible, c.visible) << c.x << " " << c.y;
        EXPECT_EQ(clipped, c.clipped) << c.x << " " << c.y;
        if (c.plane >= 0) {
            EXPECT_TRUE(mCube->GetClipToPlane(static_cast<unsigned long>(c.plane))) << c.plane;
        }
        // The physical model's view test agrees on what can be seen.
        GEPhysicalModel physical(mCube, placement, 1.0f);
        EXPECT_EQ(physical.Intersects(mViewport), c.visible) << c.x << " " << c.y;
    }
}

TEST_F(ModelViewTest, PixelSizeShrinksWithDistanceAndGrowsWithScale)
{
    GETransformation near = At(-0.5f, 10.0f, -0.5f), far = At(-0.5f, 20.0f, -0.5f);
    const float a = GERasterizer::GetPixelSize(mCube, &mViewport, near, 1.0f);
    const float b = GERasterizer::GetPixelSize(mCube, &mViewport, far, 1.0f);
    const float c = GERasterizer::GetPixelSize(mCube, &mViewport, near, 2.0f);
    EXPECT_GT(a, 0.0f);
    // Centres at depths 10.5 and 20.5.
    EXPECT_NEAR(b, a * 10.5f / 20.5f, a * 0.001f);
    // The scale acts on the radius alone here: a centre moved to depth 11 would give about 1.91 *
    // a, outside the tolerance.
    EXPECT_NEAR(c, 2.0f * a, a * 0.01f);
    // At the eye nothing is projected; behind it the sides swap: the whole
    // width.
    GETransformation eye = At(-0.5f, -0.5f, -0.5f), behind = At(-0.5f, -10.5f, -0.5f);
    EXPECT_EQ(GERasterizer::GetPixelSize(mCube, &mViewport, eye, 1.0f), 0.0f);
    EXPECT_EQ(GERasterizer::GetPixelSize(mCube, &mViewport, behind, 1.0f), 2.0f * mViewport.GetHalfWidth());
    GEPhysicalModel physical(mCube, near, 1.0f);
    EXPECT_FLOAT_EQ(GERasterizer::GetPixelSize(physical, mViewport), a);
    GEPhysicalModel scaled(mCube, At(0, 10, 0), 2.0f);
    EXPECT_GT(GERasterizer::GetPixelSize(scaled, mViewport), 1.9f * a);
}

} // namespace
