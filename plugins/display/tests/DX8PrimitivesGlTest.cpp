// Screen bitmaps, lines and points and a 3D line strip drawn on OpenGL (Mesa
// under Xvfb) and read back: the bitmap against the display layer's CPU
// reference of the same two triangles, the lines and points against the
// pixels the line and point rules light.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GEPoint.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/GEViewport.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/Reference.h"

using namespace dx8test;

namespace {

constexpr unsigned long kWidth = 64, kHeight = 64;
// Must agree with the colour BeginFrame() clears to: 16 / 255 in each channel is the byte 0x10.
constexpr uint32_t kBackground = 0xFF101010u;

class DX8PrimitivesGl : public DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
    // Lighting, depth test and culling are off, so the colours written don't depend on lights, on
    // earlier depths or on the winding of the triangles.
    void BeginFrame()
    {
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetLighting(0, 0);
        rasterizer->SetZBuffer(0, 0);
        rasterizer->SetCulling(0);
        ASSERT_EQ(rasterizer->Clear(GEColor(16 / 255.0f, 16 / 255.0f, 16 / 255.0f), nullptr, 0), 0);
    }
    void EndFrame()
    {
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        // The picture is read before ShowScene(), as the contents of a back buffer need not
        // survive being presented.
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
    }
    // The bytes lie in memory as blue, green, red, alpha. Alpha is replaced by 0xFF, so
    // comparisons look at colour only: the bytes 10 20 30 00 give 0xFF302010.
    uint32_t Pixel(unsigned long x, unsigned long y) const
    {
        const uint8_t* g = &pixels[(y * kWidth + x) * 4];
        return 0xFF000000u | uint32_t(g[2]) << 16 | uint32_t(g[1]) << 8 | g[0];
    }
    // Every pixel is `expected` where it gives a colour, else the background.
    void ExpectPicture(const std::vector<uint32_t>& expected)
    {
        int bad = 0;
        std::ostringstream report;
        for (unsigned long y = 0; y < kHeight; ++y)
            for (unsigned long x = 0; x < kWidth; ++x) {
                // Zero means "nothing drawn here", so an expected black pixel has to be written as
                // 0xFF000000.
                const uint32_t e = expected[y * kWidth + x] != 0 ? expected[y * kWidth + x] : kBackground;
                // `bad` rises for each wrong pixel, but only the first eight are described, which
                // keeps the message short when a whole picture is off.
                if (Pixel(x, y) != e && ++bad <= 8)
                    report << " (" << x << "," << y << ") got " << std::hex << Pixel(x, y) << " expected " << e
                           << std::dec << ";";
            }
        EXPECT_EQ(bad, 0) << report.str();
    }

    // Filled by EndFrame(); Pixel() and ExpectPicture() read the last finished frame from it.
    std::vector<uint8_t> pixels;
};

TEST_F(DX8PrimitivesGl, BitmapMatchesTheReference)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    {
        // The inner block ends the bitmap's life before the test gives up its own reference to the
        // checker.
        GEBitmap bitmap;
        bitmap.SetTexture(checker);
        bitmap.SetLocation(GE2DPoint(8.0f, 12.0f));
        // The checker is 4 x 4 texels, so the bitmap ends at 8 + 4 x 4 = 24 across and 12 + 4 x 3
        // = 24 down, both exclusive.
        bitmap.SetXYScale(4.0f, 3.0f);
        BeginFrame();
        ASSERT_EQ(rasterizer->Draw(&bitmap, 0), 0);

        d3d::test::RefState state;
        // The states are copied after the draw and before the scene ends, so the CPU reference
        // works with the states the device has right after drawing the bitmap.
        for (uint32_t i = 0; i < uint32_t(d3d::RS::Count); ++i) device->GetRenderState(d3d::RS(i), state.rs[i]);
        for (uint32_t s = 0; s < d3d::kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < uint32_t(d3d::TSS::Count); ++i)
                device->GetTextureStageState(s, d3d::TSS(i), state.ts[s][i]);
        EndFrame();

        std::vector<uint8_t> texels;
        // Texels are stored low byte first, the memory order of A8R8G8B8: 0xFF102030 becomes 30 20
        // 10 FF.
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x)
                for (int k = 0; k < 4; ++k) texels.push_back(uint8_t(scene::Texel(x, y) >> (8 * k)));
        const d3d::test::RefTexture refTexture = d3d::test::MakeRefTexture(d3d::Format::A8R8G8B8, 4, 4, texels);
        // The state keeps only a pointer, so refTexture has to live until DrawTriangles() is done.
        state.textures[0] = &refTexture;
        d3d::test::RefTarget target(kWidth, kHeight);
        target.Clear(d3d::ClearFlag::Target | d3d::ClearFlag::ZBuffer, kBackground, 1.0, 0);
        const GEVAVertexData* v = bitmap.GetVertexArray()->GetData();
        std::vector<d3d::test::RefVertex> corners;
        // Corners 0, 1, 2 and 2, 1, 3 are two triangles that share the edge between 1 and 2. The
        // positions, colours and coordinates come from the bitmap's own vertex array, so the
        // reference checks how they are drawn, not how they were computed.
        for (int i : {0, 1, 2, 2, 1, 3}) {
            d3d::test::RefVertex r;
            r.x = v[i].x;
            r.y = v[i].y;
            r.z = v[i].z;
            r.diffuse = d3d::test::FromArgb(v[i].color);
            r.u[0] = v[i].u;
            r.v[0] = v[i].v;
            corners.push_back(r);
        }
        target.DrawTriangles(corners, state);
        std::vector<uint32_t> expected(kWidth * kHeight);
        for (size_t i = 0; i < expected.size(); ++i) {
            const d3d::Texel8& e = target.color[i];
            // The forced alpha matches Pixel(), and it keeps each value from being zero, which
            // ExpectPicture() would read as background.
            expected[i] = 0xFF000000u | uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b;
        }
        ExpectPicture(expected);
        // The bitmap covers pixels 8 to 23 across and 12 to 23 down.
        EXPECT_EQ(Pixel(8, 12), scene::Texel(0, 0));
        // Pixel 23 falls into the last texel both ways: (23 - 8) / 4 = 3.75 and (23 - 12) / 3 =
        // 3.67 both cut to 3. Column 24 is the first one outside.
        EXPECT_EQ(Pixel(23, 23), scene::Texel(3, 3));
        EXPECT_EQ(Pixel(24, 12), kBackground);
    }
    checker->Dereference();
}

// A mode change refused by the device (a render target of it is still held)
// gives a new device on OpenGL too: the checker texture comes over with its
// texels and draws as before.
TEST_F(DX8PrimitivesGl, ATextureDrawsAsBeforeOnTheDeviceARefusedResetGave)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    GESurfaceDescription d;
    d.mKind = 1;
    d.mWidth = d.mHeight = 4;
    d.mRenderTarget = true;
    GESurface* held = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, held), 0);
    ASSERT_NE(manager->MakeTexture(held), nullptr);
    // Gives up the test's own reference only. The texture made from the surface still holds the
    // render target, which is what makes the device refuse the reset.
    held->Dereference();
    // Kept to compare addresses later; it is not used as a device after the mode change.
    d3d::Device* old = device;
    // The mode change takes three steps in this order: leave the screen, capture it with the new
    // parameters, activate it again.
    rasterizer->DeactivateScreen(0);
    GEScreenParameters p;
    p.mFullScreen = false;
    p.mLockableBackBuffer = true;
    ASSERT_EQ(rasterizer->Capture(manager.get(), window, p, 0), 0);
    ASSERT_EQ(rasterizer->ActivateScreen(0, 0), 0);
    // The fixture's pointer still names the device from before the change, so it is fetched anew.
    device = static_cast<d3d::Device*>(rasterizer->GetDevice(0));
    ASSERT_NE(device, nullptr);
    // With the old device still in place, the drawing below would say nothing about textures being
    // carried over.
    EXPECT_NE(device, old) << "the reset was not refused";
    {
        GEBitmap bitmap;
        bitmap.SetTexture(checker);
        bitmap.SetLocation(GE2DPoint(8.0f, 12.0f));
        bitmap.SetXYScale(4.0f, 3.0f);
        BeginFrame();
        ASSERT_EQ(rasterizer->Draw(&bitmap, 0), 0);
        EndFrame();
        EXPECT_EQ(Pixel(8, 12), scene::Texel(0, 0));
        EXPECT_EQ(Pixel(23, 23), scene::Texel(3, 3));
        EXPECT_EQ(Pixel(24, 12), kBackground);
    }
    checker->Dereference();
}

TEST_F(DX8PrimitivesGl, LinesAndPointsLightTheirPixels)
{
    // 4500 lines on row 40, the 4501st on row 50: only the first 4500 draw.
    std::vector<GELine> lines(4501);
    for (unsigned long i = 0; i < 4500; ++i) {
        // The starts cycle through x = 2 to 9 and all lines end at 60, so together they cover the
        // same pixels as the longest one.
        lines[i].SetStartPoint(GE2DPoint(2.0f + float(i % 8), 40.0f));
        lines[i].SetEndPoint(GE2DPoint(60.0f, 40.0f));
        lines[i].SetColor(GEColor(1.0f, 0.0f, 0.0f));
    }
    // Row 50 is left out of the expected picture, so a 4501st line that got drawn would show up as
    // wrong pixels.
    lines[4500].SetStartPoint(GE2DPoint(2.0f, 50.0f));
    lines[4500].SetEndPoint(GE2DPoint(60.0f, 50.0f));
    GELine vertical(GE2DPoint(30.0f, 4.0f), GE2DPoint(30.0f, 20.0f), GEColor(0.0f, 1.0f, 0.0f),
                    GEColor(0.0f, 1.0f, 0.0f), 1.0f);
    std::vector<GEPoint> points(3);
    // The last point is at (63, 63), the outermost pixel of the target, so a point shifted off its
    // pixel there would be lost.
    const unsigned long px[3] = {5, 44, 63}, py[3] = {5, 30, 63};
    for (int i = 0; i < 3; ++i) {
        points[i].SetPoint(GE2DPoint(float(px[i]), float(py[i])));
        points[i].SetColor(GEColor(0.0f, 0.0f, 1.0f));
    }
    BeginFrame();
    ASSERT_EQ(rasterizer->Draw(lines.data(), 4501, 0), 0);
    ASSERT_EQ(rasterizer->Draw(&vertical, 0), 0);
    ASSERT_EQ(rasterizer->Draw(points.data(), 3, 0), 0);
    EndFrame();

    // A line lights the pixels whose centres it leaves: its start pixel, not its end pixel.
    std::vector<uint32_t> expected(kWidth * kHeight, 0);
    // From 2 to 60 the lit pixels are 2 to 59; the vertical line from 4 to 20 likewise lights rows
    // 4 to 19. The lines and points don't overlap, so the order of these writes doesn't matter.
    for (unsigned long x = 2; x < 60; ++x) expected[40 * kWidth + x] = 0xFFFF0000u;
    for (unsigned long y = 4; y < 20; ++y) expected[y * kWidth + 30] = 0xFF00FF00u;
    for (int i = 0; i < 3; ++i) expected[py[i] * kWidth + px[i]] = 0xFF0000FFu;
    ExpectPicture(expected);
}

TEST_F(DX8PrimitivesGl, StripThroughTheSceneIsDrawn)
{
    GEViewport viewport(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(float(kWidth), float(kHeight))),
                        GETransformation(), 1.0f, 100.0f, scene::kFieldOfView);
    // The matrices and planes are computed from the values given above before the viewport is
    // handed to the rasterizer.
    viewport.ComputeMatrices();
    viewport.ComputePlanes();
    BeginFrame();
    rasterizer->SetViewport(viewport, 0);
    // Across the view at depth 10, the coordinate stepping -0.75 from -0.5.
    std::vector<std::pair<GE3DPoint, float>> strip = {{GE3DPoint(-3.0f, scene::kDepth, 0.0f), -0.75f},
                                                      {GE3DPoint(0.0f, scene::kDepth, 0.0f), -0.75f},
                                                      {GE3DPoint(3.0f, scene::kDepth, 0.0f), 0.0f}};
    GEColor yellow(1.0f, 1.0f, 0.0f);
    ASSERT_EQ(rasterizer->Draw3DLine(strip, nullptr, -0.5f, 0, yellow), 0);
    EndFrame();
    // The strip crosses the middle row of the picture; nothing else is drawn.
    int lit = 0, elsewhere = 0;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; ++x) {
            if (Pixel(x, y) == kBackground) continue;
            // The strip runs along the middle of the view, on the border of rows 31 and 32, so
            // either row is accepted. A pixel of another colour in these rows counts as elsewhere,
            // just like one in another row.
            if (y + 1 >= kHeight / 2 && y <= kHeight / 2 && Pixel(x, y) == 0xFFFFFF00u)
                ++lit;
            else
                ++elsewhere;
        }
    // A loose limit, more than 16 pixels: the test wants a visible strip and doesn't fix where its
    // ends fall.
    EXPECT_GT(lit, int(kWidth / 4));
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
