// The test program: a window, a clear, a lit, textured, vertex-coloured mesh
// drawn from vertex and index buffers with stage and render states, the frame
// presented and read back through the back buffer, on OpenGL (Mesa under
// Xvfb). The picture is compared with the display layer's CPU reference of
// the same vertices and states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/Reference.h"

using namespace dx8test;

namespace {

// Draws one lit, textured mesh through the rasterizer on the OpenGL backend and checks the pixels
// read from the back buffer. The first test compares them with a CPU rendering, built from the
// same geometry and from the states copied out of the device after drawing. The second compares
// two frames, one before and one after a device loss. The CPU side repeats the mesh layout of the
// scene header by hand, so a change to the mesh there has to be made here as well.
constexpr unsigned long kWidth = 96, kHeight = 64;

// Starts a device of kWidth x kHeight on the OpenGL backend and supplies the CPU version of the
// vertex work, so that the reference renderer receives finished vertices.
class SceneScreenshot : public DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }

    // The reference vertex of a mesh vertex: transformed, lit per vertex as
    // the fixed pipeline lights it (vertex colour as diffuse and ambient
    // material), projected to pixel coordinates.
    d3d::test::RefVertex Reference(const GEViewport& vp, const GE3DPoint& p, const GEColor& c, float u, float v)
    {
        const float* m = vp.GetProjection().GetData();
        // Camera space (x, depth, up) -> view space (x, up, depth).
        const float in[4] = {p.GetX(), p.GetZ(), p.GetY(), 1.0f};
        float clip[4];
        for (int col = 0; col < 4; ++col) {
            clip[col] = 0;
            // Row vector times matrix, with the element at 4 * row + col. The projection alone is
            // enough because the scene's camera sits at the origin.
            for (int row = 0; row < 4; ++row) clip[col] += in[row] * m[4 * row + col];
        }
        d3d::test::RefVertex r;
        // After the division by w, x runs from -1..1 to 0..96, and y is flipped so that +1 lands
        // on row 0. A point on the view axis comes out at (48, 32).
        r.x = (clip[0] / clip[3] + 1.0) * kWidth / 2.0;
        r.y = (1.0 - clip[1] / clip[3]) * kHeight / 2.0;
        r.z = clip[2] / clip[3];
        GEVector l = scene::kLightDirection;
        l.Normalize();
        // With the normal (0, -1, 0) the dot product reduces to the y part of the normalized
        // direction: 1 / sqrt(1.25), about 0.894. The max keeps a light from behind at zero.
        const double ndotl = std::max(0.0, double(l.GetY())); // normal (0, -1, 0) against -direction
        const GEColor& a = rasterizer->GetComputedAmbientColor();
        // The vertex colour vc serves as both ambient and diffuse material; the sum is clamped
        // because lit colours saturate at 1.
        auto lit = [&](double vc, double ambient, double light) {
            return std::clamp(vc * ambient + vc * ndotl * light, 0.0, 1.0);
        };
        const double q = 1.0 / 255.0;
        // Vertex colours reach the device as 8 bits per channel, so the reference rounds them the
        // same way. Vertex (0, 0) has blue 0.5, which becomes 128 / 255, about 0.502.
        const double vr = std::lround(c.GetRed() * 255) * q, vg = std::lround(c.GetGreen() * 255) * q,
                     vb = std::lround(c.GetBlue() * 255) * q;
        const double ar = std::lround(a.GetRed() * 255) * q, ag = std::lround(a.GetGreen() * 255) * q,
                     ab = std::lround(a.GetBlue() * 255) * q;
        r.diffuse = d3d::test::Color4{lit(vr, ar, scene::kLightColor.GetRed()), lit(vg, ag, scene::kLightColor.GetGreen()),
                                      lit(vb, ab, scene::kLightColor.GetBlue()), 1.0};
        r.u[0] = u;
        r.v[0] = v;
        return r;
    }
};

TEST_F(SceneScreenshot, LitTexturedMeshMatchesTheReference)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    // Centre 0 and half size 3 must agree with the -3 + 6u and 3 - 6v used for the reference
    // vertices below.
    scene::Mesh mesh = scene::MakeMesh(*rasterizer, 0.0f, 0.0f, 3.0f);

    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    // Also sets the ambient colour that Reference reads back later, so it has to run before any
    // reference vertex is computed.
    scene::SetUpFrame(*rasterizer, kWidth, kHeight);
    ASSERT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
    ASSERT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
    // 3 x 3 cells of two triangles make 18, matching the 54 indices MakeMesh writes.
    const unsigned long triangles = (scene::kGrid - 1) * (scene::kGrid - 1) * 2;
    ASSERT_EQ(rasterizer->Draw(*mesh.indices, *mesh.vertices, checker, scene::kGrid * scene::kGrid, triangles, 0), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);

    // The states as the device holds them, for the reference.
    d3d::test::RefState state;
    for (uint32_t i = 0; i < uint32_t(d3d::RS::Count); ++i) device->GetRenderState(d3d::RS(i), state.rs[i]);
    for (uint32_t s = 0; s < d3d::kMaxTextureStages; ++s)
        for (uint32_t i = 0; i < uint32_t(d3d::TSS::Count); ++i)
            device->GetTextureStageState(s, d3d::TSS(i), state.ts[s][i]);
    state[d3d::RS::Lighting] = 0; // the reference gets lit vertices
    std::vector<uint8_t> texels;
    // Lowest byte first, as A8R8G8B8 lies in memory: 0xFFF0C040 becomes 40 C0 F0 FF, that is B, G,
    // R, A.
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) texels.push_back(uint8_t(scene::Texel(x, y) >> (8 * k)));
    const d3d::test::RefTexture refTexture = d3d::test::MakeRefTexture(d3d::Format::A8R8G8B8, 4, 4, texels);
    // Only the address is kept, so refTexture has to live until DrawTriangles is done.
    state.textures[0] = &refTexture;

    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    // Read before ShowScene, since presenting may leave the back buffer's contents undefined.
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
    // Fatal checks, because the comparison loop indexes pixels by kWidth and kHeight.
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);

    d3d::test::RefTarget target(kWidth, kHeight);
    // The clear colour (0.1, 0.1, 0.2) in bytes: 25.5 is cut to 25 and 0.2 gives 51. The coverage
    // count below relies on the same three values.
    target.Clear(d3d::ClearFlag::Target | d3d::ClearFlag::ZBuffer | d3d::ClearFlag::Stencil,
                 d3d::PackArgb(255, 25, 25, 51), 1.0, 0);
    const GEViewport& vp = rasterizer->GetViewport(0);
    std::vector<d3d::test::RefVertex> vertices;
    auto vertex = [&](unsigned long i, unsigned long j) {
        const float u = float(i) / float(scene::kGrid - 1), v = float(j) / float(scene::kGrid - 1);
        return Reference(vp, GE3DPoint(-3.0f + 6.0f * u, scene::kDepth, 3.0f - 6.0f * v), scene::VertexColor(i, j), u, v);
    };
    for (unsigned long j = 0; j + 1 < scene::kGrid; ++j)
        for (unsigned long i = 0; i + 1 < scene::kGrid; ++i) {
            // Same corner order as MakeMesh, so each cell is split along the same diagonal b-c.
            // The other diagonal would interpolate the vertex colours differently inside the cell.
            const auto a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i, j + 1), d = vertex(i + 1, j + 1);
            for (const auto& x : {a, b, c, c, b, d}) vertices.push_back(x);
        }
    target.DrawTriangles(vertices, state);

    int bad = 0, covered = 0;
    std::ostringstream report;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; ++x) {
            const size_t i = y * kWidth + x;
            const uint8_t* g = &pixels[i * 4]; // B, G, R, A
            const d3d::Texel8& e = target.color[i];
            // Counts reference pixels that differ from the background. Without the minimum of 96 *
            // 64 / 8 = 768, two empty pictures would pass as equal.
            covered += e.r != 25 || e.g != 25 || e.b != 51;
            // One step of rounding per channel, plus whatever the reference renderer grants this
            // pixel.
            const int allow = 1 + target.tolerance[i];
            if (std::abs(g[2] - e.r) > allow || std::abs(g[1] - e.g) > allow || std::abs(g[0] - e.b) > allow) {
                // Every bad pixel is counted, but only the first eight are written out.
                if (++bad <= 8)
                    report << " (" << x << "," << y << ") got " << int(g[2]) << "," << int(g[1]) << "," << int(g[0])
                           << " expected " << int(e.r) << "," << int(e.g) << "," << int(e.b) << ";";
            }
        }
    EXPECT_GT(covered, int(kWidth * kHeight / 8)) << "the mesh covers a good part of the picture";
    EXPECT_EQ(bad, 0) << "pixels that differ from the reference:" << report.str();
    // Gives back the reference MakeChecker took for its caller.
    checker->Dereference();
}

} // namespace

namespace {

// The same scene after the device was lost and restored on OpenGL.
TEST_F(SceneScreenshot, DrawingResumesAfterALostDevice)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    scene::Mesh mesh = scene::MakeMesh(*rasterizer, 0.0f, 0.0f, 3.0f);
    // The pixels come back through a parameter because ASSERT macros need a function returning
    // void. A failed ASSERT leaves only this lambda, not the test.
    auto frame = [&](std::vector<uint8_t>& pixels) {
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        scene::SetUpFrame(*rasterizer, kWidth, kHeight);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
        ASSERT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
        const unsigned long triangles = (scene::kGrid - 1) * (scene::kGrid - 1) * 2;
        ASSERT_EQ(rasterizer->Draw(*mesh.indices, *mesh.vertices, checker, scene::kGrid * scene::kGrid, triangles, 0), 0);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    };
    std::vector<uint8_t> before, after;
    frame(before);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
    control->InjectLoss(0);
    // 7 is the result expected while the device is lost. ShowScene reports it too, and it lasts
    // until RestoreScreen succeeds.
    EXPECT_EQ(rasterizer->TestIfScreenIsLost(0), 7);
    EXPECT_EQ(rasterizer->ShowScene(0), 7);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 0);
    EXPECT_EQ(rasterizer->TestIfScreenIsLost(0), 0);
    // The same mesh and texture objects are drawn again without being refilled, so their contents
    // must survive the loss; the frame's states are set anew by SetUpFrame.
    frame(after);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
    // Compared byte for byte with no tolerance, as both frames come from the same renderer and the
    // same input.
    EXPECT_EQ(before, after) << "the restored device draws the same picture";
    checker->Dereference();
}

} // namespace
