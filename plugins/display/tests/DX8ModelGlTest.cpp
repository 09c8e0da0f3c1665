// An animated two-material model drawn on OpenGL (Mesa under Xvfb) through
// the fixed-function path, the smoothed vertex shader from the model rings,
// the cached shader path and the model's own buffers, each read back and
// compared with the display layer's CPU reference of the same triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8OptimizedModelInterface.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/Reference.h"

using namespace dx8test;

namespace {

constexpr unsigned long kSize = 64;
// Has to agree with the clear colour in Frame: 0x10 is 16, given there as 16 / 255.
constexpr uint32_t kBackground = 0xFF101010u;

// Frame draws and stores the pixels and the device states, Reference rasterises the same triangles
// on the CPU with those states, and ExpectNear compares the two. Frame must therefore run first,
// and Reference before the next Frame changes the states.
class DX8ModelGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so that without a display nothing has been started; the
        // base TearDown recognises this by its null path.
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    // Two cubes, the second stacked 1.5 above the first, frame 1 one unit
    // along x, drawn half-way between the frames.
    GEModel* MakeStack()
    {
        GEModel* m = Keep(manager.CreateModel(24, 16, 32, 2, 0, 2, 0, "stack"));
        FillModelCube(m, 2, 0, 0, 0);
        FillModelCube(m, 2, 1, 8, 12);
        for (unsigned long f = 0; f < 2; ++f)
            for (unsigned long v = 8; v < 16; ++v) {
                // Points are laid out frame by frame, 16 to a frame, so vertex 8 of frame 1 is
                // point 24. Only the second cube's points are raised, in both frames alike.
                const GE3DPoint p = m->GetPoint(16 * f + v);
                m->SetPoint(16 * f + v, GE3DPoint(p.GetX(), p.GetY(), p.GetZ() + 1.5f));
            }
        // Normals and bounding volumes are derived from the points, so they are computed after the
        // last point has moved.
        m->ComputeModelNormals();
        m->ComputeBoundingVolumes();
        m->SetGraphicsCurrentFrame(0);
        m->SetGraphicsNextFrame(1);
        // Halfway between the frames, vertex 1 lies at x = 1.5. Reference has the same weights of
        // 0.5 written in, so the two must be changed together.
        m->SetFractionalFramePosition(0.5f);
        return m;
    }
    GETransformation Camera() const
    {
        GETransformation c;
        c.SetOrientationYPR(-0.3f, 0.0f, 0.0f);
        c.SetPosition(-1.0f, -6.0f, 1.0f);
        return c;
    }
    void Frame(GEModel* model, unsigned long shader, GECachedRenderData* cache, int draws = 1)
    {
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(LookingAlongY(float(kSize), float(kSize), Camera()), 0);
        // With lighting off the vertex colours reach the pixels unchanged, and that is what
        // Reference assumes when it uses them as diffuse colour.
        rasterizer->SetLighting(0, 0);
        rasterizer->SetZBuffer(1, 0);
        rasterizer->SetZCompare(2, 0);
        rasterizer->SetCulling(0);
        rasterizer->SetVertexShader(shader, 0);
        // Colour and depth are cleared before each draw, so only the last one is left to compare.
        // With two draws and a cache, the first fills the cache and the second is the one judged.
        for (int i = 0; i < draws; ++i) {
            ASSERT_EQ(rasterizer->Clear(GEColor(16 / 255.0f, 16 / 255.0f, 16 / 255.0f), nullptr, 0), 0);
            rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
            ASSERT_EQ(rasterizer->Draw(model, 0, false, cache), 0);
        }
        // The states are taken after the draw and before EndScene, so the reference works with
        // what the draw really set, not with assumed values.
        for (uint32_t i = 0; i < uint32_t(d3d::RS::Count); ++i) device->GetRenderState(d3d::RS(i), state.rs[i]);
        for (uint32_t s = 0; s < d3d::kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < uint32_t(d3d::TSS::Count); ++i)
                device->GetTextureStageState(s, d3d::TSS(i), state.ts[s][i]);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ASSERT_EQ(w, kSize);
        ASSERT_EQ(h, kSize);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
    }

    // The reference: every triangle of both materials, the vertices blended
    // between the frames and carried through the camera (y forward, z up) and
    // the viewport's projection on the CPU.
    std::vector<uint32_t> Reference(GEModel* m)
    {
        const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
        GETransformation inverse;
        // The transpose serves as the inverse because the camera only turns and moves, without
        // scaling.
        Camera().MakeTranspose(inverse);
        const float* p = viewport.GetProjection().GetData();
        auto project = [&](const GE3DPoint& world) {
            GE3DPoint c;
            inverse.Apply(world, c);
            // Device view space: x right, y up, z forward.
            const double v[4] = {c.GetX(), c.GetZ(), c.GetY(), 1.0};
            double clip[4];
            // The point is a row vector multiplied from the left, so element j of the result runs
            // down column j of the matrix and the translation sits in elements 12 to 15.
            for (int j = 0; j < 4; ++j) clip[j] = v[0] * p[j] + v[1] * p[4 + j] + v[2] * p[8 + j] + v[3] * p[12 + j];
            d3d::test::RefVertex r;
            r.x = (clip[0] / clip[3] + 1.0) * 0.5 * kSize;
            // Rows count downwards while clip space y points up, hence the 1 - y: the top edge, y
            // = 1, lands on row 0.
            r.y = (1.0 - clip[1] / clip[3]) * 0.5 * kSize;
            r.z = clip[2] / clip[3];
            return r;
        };
        std::vector<d3d::test::RefVertex> triangles;
        for (unsigned long k = 0; k < m->GetMaterialCount(); ++k) {
            const GEMaterial* mt = m->GetMaterial(k);
            for (unsigned long t = 0; t < mt->GetPolygonRangeLength(0); ++t)
                for (int c = 0; c < 3; ++c) {
                    // The stored indices are relative to the material, so its first vertex is
                    // added: index 2 in the second cube means vertex 10.
                    const unsigned long v = mt->GetVertexStartingIndex() +
                                            m->GetPolygonIndexArray(0)->GetData()[3 * (mt->GetPolygonStartingIndex(0) + t) + c];
                    const GE3DPoint& a = m->GetPoint(m->GetFrameData(0)->GetPointIndex(v));
                    const GE3DPoint& b = m->GetPoint(m->GetFrameData(1)->GetPointIndex(v));
                    d3d::test::RefVertex r = project(GE3DPoint(0.5f * a.GetX() + 0.5f * b.GetX(),
                                                               0.5f * a.GetY() + 0.5f * b.GetY(),
                                                               0.5f * a.GetZ() + 0.5f * b.GetZ()));
                    r.diffuse = d3d::test::FromArgb(m->GetVertexData()->GetColor(v));
                    triangles.push_back(r);
                }
        }
        d3d::test::RefTarget target(kSize, kSize);
        target.Clear(d3d::ClearFlag::Target | d3d::ClearFlag::ZBuffer, kBackground, 1.0, 0);
        target.DrawTriangles(triangles, state);
        std::vector<uint32_t> out(kSize * kSize);
        // The reference texels are packed as ARGB with alpha forced to 0xFF, the same form Pixel
        // gives, so alpha plays no part in the comparison.
        for (size_t i = 0; i < out.size(); ++i) {
            const d3d::Texel8& e = target.color[i];
            out[i] = 0xFF000000u | uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b;
        }
        return out;
    }
    uint32_t Pixel(size_t i) const
    {
        // The read-back holds four bytes per pixel in the order blue, green, red; the fourth is
        // ignored. Rows are taken to follow one another without padding.
        const uint8_t* g = &pixels[i * 4];
        return 0xFF000000u | uint32_t(g[2]) << 16 | uint32_t(g[1]) << 8 | g[0];
    }
    // Within one step per channel; at most a few pixels along the edges may
    // fall the other way.
    void ExpectNear(const std::vector<uint32_t>& expected)
    {
        int off = 0, covered = 0;
        std::ostringstream report;
        for (size_t i = 0; i < expected.size(); ++i) {
            const uint32_t a = Pixel(i), e = expected[i];
            covered += e != kBackground;
            bool near = true;
            for (int s = 0; s < 24; s += 8)
                near = near && std::abs(int((a >> s) & 0xFF) - int((e >> s) & 0xFF)) <= 1;
            // Every differing pixel is counted, but only the first six are written to the report.
            if (!near && ++off <= 6)
                report << " (" << i % kSize << "," << i / kSize << ") got " << std::hex << a << " expected " << e
                       << std::dec << ";";
        }
        // Guards against an empty pass: if neither side showed the model, two plain backgrounds
        // would match perfectly.
        EXPECT_GT(covered, 200) << "the model is in view";
        EXPECT_LE(off, 3) << report.str();
    }

    d3d::test::RefState state;
    std::vector<uint8_t> pixels;
};

TEST_F(DX8ModelGl, EveryPathGivesTheReferencePixels)
{
    GEModel* m = MakeStack();
    GEOptimizedModelInterface* i = m->GetInterfaceMap()->GetInterface(rasterizer.get(), 0);
    ASSERT_NE(i, nullptr);
    // The first three passes must stay on the rings, so optimisation is off until the last one
    // turns it on. The interface reference is held for that whole time.
    i->SetAllowOptimization(false);
    {
        SCOPED_TRACE("fixed function");
        Frame(m, 0, nullptr);
        ExpectNear(Reference(m));
    }
    {
        SCOPED_TRACE("smoothed shader, ring streams");
        Frame(m, 36, nullptr);
        ExpectNear(Reference(m));
    }
    {
        SCOPED_TRACE("cached");
        GECachedRenderData cache;
        cache.mUseCache = 1;
        // Two draws in one scene with the same record: the second one can use what the first
        // stored, and its pixels have to match as well.
        Frame(m, 36, &cache, 2);
        EXPECT_EQ(cache.mCacheValid, 1);
        ExpectNear(Reference(m));
    }
    {
        SCOPED_TRACE("own buffers");
        i->SetAllowOptimization(true);
        Frame(m, 36, nullptr);
        EXPECT_TRUE(static_cast<DX8OptimizedModelInterface*>(i)->GetIsOptimized());
        ExpectNear(Reference(m));
    }
    i->Dereference();
}

} // namespace
