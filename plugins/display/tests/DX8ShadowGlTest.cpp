// A cube's stencil shadow on a white ground, drawn on OpenGL (Mesa under
// Xvfb): the pixels darkened are those whose ground point lies in the cube's
// shadow, straight below it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8ShadowVolumeInterface.h"
#include "platform/d3d/tests/GlFixture.h"

using namespace dx8test;

namespace {

constexpr unsigned long kSize = 64;

class DX8ShadowGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
    }
    void TearDown() override
    {
        for (GEModel* m : models)
            if (m->GetExistingShadowVolume() != nullptr)
                m->GetExistingShadowVolume()->GetInterfaceMap()->RemoveAllInterfaces();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    // A white square of side 10 about the origin at height 0.
    GEModel* Ground()
    {
        GEModel* m = Keep(manager.CreateModel(2, 4, 4, 1, 0, 1, 0, "ground"));
        m->GetMaterial(0)->SetVertexRangeLength(4);
        m->GetMaterial(0)->SetPolygonRangeLength(2, 0);
        m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
        m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
        const float c[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        for (unsigned long v = 0; v < 4; ++v) {
            m->SetPoint(v, GE3DPoint(c[v][0], c[v][1], 0.0f));
            m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
            m->GetVertexData()->SetPackedColor(v, 0xFFFFFFFFu);
        }
        return m;
    }
    GETransformation Camera() const
    {
        // Above and in front of the cube, looking down at it.
        GETransformation c;
        c.SetOrientationYPR(0.0f, -0.9f, 0.0f);
        c.SetPosition(0.5f, -3.0f, 4.5f);
        return c;
    }
    // The ground point seen through the centre of pixel (x, y) (pixel
    // centres lie on whole screen coordinates).
    bool GroundPoint(unsigned long x, unsigned long y, float& gx, float& gy) const
    {
        const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
        const float* p = viewport.GetProjection().GetData();
        const double nx = double(x) / kSize * 2.0 - 1.0, ny = 1.0 - double(y) / kSize * 2.0;
        // View-space direction (x right, y up, z forward) through the pixel.
        const double dx = nx / p[0], dy = ny / p[5];
        const GETransformation c = Camera();
        const float* m = c.GetData();
        // Camera axes: row 0 right, row 1 forward, row 2 up.
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = dx * m[k] + 1.0 * m[4 + k] + dy * m[8 + k];
        if (d[2] >= 0) return false;
        const double t = -m[14] / d[2];
        gx = float(m[12] + t * d[0]);
        gy = float(m[13] + t * d[1]);
        return true;
    }

    std::vector<uint8_t> pixels;
};

TEST_F(DX8ShadowGl, ACubeDarkensTheGroundBelowIt)
{
    GEModel* ground = Ground();
    GEModel* cube = Keep(MakeModelCube(manager, 1));
    cube->ComputePolyNormals();
    cube->ComputeShadowVolume(0);
    // The cube floats between heights 1 and 2.
    cube->SetGraphicsPreModelTransform(Moved(0, 0, 1));
    cube->PrepareTransforms();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->SetViewport(LookingAlongY(float(kSize), float(kSize), Camera()), 0);
    rasterizer->SetLighting(0, 0);
    rasterizer->SetZBuffer(1, 0);
    rasterizer->SetZCompare(2, 0);
    rasterizer->SetCulling(0);
    rasterizer->SetVertexShader(0, 0);
    ASSERT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
    rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
    ASSERT_EQ(rasterizer->Draw(ground, 0, true, nullptr), 0);
    rasterizer->SetCulling(1);
    ASSERT_EQ(rasterizer->QueueShadow(cube, GEColor(0, 0, 0), GEVector(0, 0, -1), 0.5f, 20.0f, 0, false, nullptr), 0);
    ASSERT_EQ(rasterizer->DrawShadows(GEColor(0, 0, 0), 0.5f, 0, true), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);

    // Strength 0.5 towards black halves the white ground.
    int shadowed = 0, wrong = 0;
    for (unsigned long y = 0; y < kSize; ++y)
        for (unsigned long x = 0; x < kSize; ++x) {
            float gx = 0, gy = 0;
            if (!GroundPoint(x, y, gx, gy) || std::fabs(gx) > 4.5f || std::fabs(gy) > 4.5f) continue;
            const uint8_t g = pixels[(y * kSize + x) * 4 + 1];
            // A margin of a pixel's width along the shadow's rim.
            const float margin = 0.08f;
            const bool inside = gx > margin && gx < 1 - margin && gy > margin && gy < 1 - margin;
            const bool outside = gx < -margin || gx > 1 + margin || gy < -margin || gy > 1 + margin;
            if (inside) {
                ++shadowed;
                wrong += std::abs(int(g) - 128) > 1;
            } else if (outside) {
                wrong += g != 255;
            }
        }
    EXPECT_GT(shadowed, 30) << "the shadow is in view";
    EXPECT_EQ(wrong, 0);
}

} // namespace
