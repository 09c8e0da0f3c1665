#include <gtest/gtest.h>

#include "corvane/graphics/GEPhysicalModel.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

// A building-sized box (the unit cube scaled by 3.8) standing on uneven
// ground away from the origin, as a click's ray from a tilted camera meets it:
// it spans x 72.1..75.9, y 70.1..73.9, z 1.2..5.0.
class PhysicalModelRayTest : public ::testing::Test {
protected:
    void SetUp() override { mCube = GEModelTest::MakeCube(mManager, 1); }
    void TearDown() override { mCube->Dereference(); }
    GEPhysicalModel Placed() const
    {
        GETransformation at;
        at.SetPosition(72.1f, 70.1f, 1.2f);
        return GEPhysicalModel(mCube, at, 3.8f);
    }
    GEModelManager mManager{nullptr};
    GEModel* mCube = nullptr;
};

struct RayCase {
    const char* what;
    float from[3];
    float to[3];
    bool hit;
};

TEST_F(PhysicalModelRayTest, ARayThroughAFaceHitsItsTrianglesAndOneBesideMisses)
{
    const RayCase cases[] = {
        {"top, from the camera", {83.7f, 55.3f, 8.5f}, {74.0f, 72.0f, 5.0f}, true},
        {"top, near a corner", {83.7f, 55.3f, 8.5f}, {75.8f, 73.8f, 5.0f}, true},
        {"+x side", {83.7f, 60.0f, 6.0f}, {75.9f, 72.0f, 3.0f}, true},
        {"-y side", {80.0f, 60.0f, 6.0f}, {74.0f, 70.1f, 3.0f}, true},
        {"-x side", {60.0f, 72.0f, 6.0f}, {72.1f, 72.0f, 3.0f}, true},
        {"+y side", {74.0f, 85.0f, 6.0f}, {74.0f, 73.9f, 3.0f}, true},
        {"bottom", {74.0f, 72.0f, -5.0f}, {74.0f, 72.0f, 1.2f}, true},
        {"along the +x side, outside", {76.0f, 60.0f, 3.0f}, {76.0f, 80.0f, 3.0f}, false},
        {"over the top", {60.0f, 72.0f, 5.1f}, {90.0f, 72.0f, 5.1f}, false},
        {"past the +x +y edge", {80.0f, 70.1f, 3.0f}, {70.0f, 80.1f, 3.0f}, false},
    };
    const GEPhysicalModel box = Placed();
    for (const RayCase& c : cases) {
        const GE3DLine ray(GE3DPoint(c.from[0], c.from[1], c.from[2]), GE3DPoint(c.to[0], c.to[1], c.to[2]));
        float t = 0.0f;
        // Every case passes near enough for the bounding sphere.
        EXPECT_TRUE(box.Intersects(ray, 0, t, false, true)) << c.what;
        EXPECT_EQ(box.Intersects(ray, 2, t, false, true), c.hit) << c.what;
        if (c.hit) {
            // The hit lies on the box's surface.
            GE3DPoint p;
            ray.GetPointAt(t, p);
            EXPECT_GE(p.GetX(), 72.1f - 1e-3f) << c.what;
            EXPECT_LE(p.GetX(), 75.9f + 1e-3f) << c.what;
            EXPECT_GE(p.GetY(), 70.1f - 1e-3f) << c.what;
            EXPECT_LE(p.GetY(), 73.9f + 1e-3f) << c.what;
            EXPECT_GE(p.GetZ(), 1.2f - 1e-3f) << c.what;
            EXPECT_LE(p.GetZ(), 5.0f + 1e-3f) << c.what;
        }
    }
}

} // namespace
