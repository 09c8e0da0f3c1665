// The frame's picture effects on OpenGL at 1024 x 768: once the movie-mode
// bars are closed the rows above and below the view are black and the view
// keeps what the layers drew; a fade standing at 0.5 halves every channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DX8Fixture.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/tests/GlFixture.h"

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;

// Runs the view update, and fills the view rectangle red.
class FillLayer : public ZVRenderObject {
public:
    explicit FillLayer(GERasterizer* r) : mR(r) {}
    void CopyData() override { UpdateFrameView(); }
    void Render() override
    {
        const GERectangle view = gMainViewport.GetViewRectangle();
        mR->Clear(GEColor(1.0f, 0.0f, 0.0f), &view, 0);
    }

private:
    GERasterizer* mR;
};

class ZVFrameBarsGl : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 0.0f, 0.0f));
        dx8test::DX8Fixture::TearDown();
    }
};

TEST_F(ZVFrameBarsGl, ClosedBarsAreBlackRowsAndTheViewKeepsItsPicture)
{
    ZVGraphics graphics(rasterizer.get(), 0, nullptr);
    gGraphicsThread = &graphics;
    FillLayer layer(rasterizer.get());
    graphics.PostAddRenderObject(&layer);
    graphics.PostEnterMovieMode(0);
    graphics.SynchronizeWithGraphicsThread(false);
    // A white screen first: the bars must be cleared to come out black.
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->Clear(GEColor(1.0f, 1.0f, 1.0f), nullptr, 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    // The frames are drawn here, on the thread that owns the context; the
    // graphics thread stays paused.
    const uint32_t times[] = {1000, 1016, 1032};
    for (uint32_t t : times) {
        TMFixTimeForTesting(true, t);
        graphics.RenderFrame(false, false);
    }
    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    graphics.PostRemoveAllRenderObjects();
    graphics.SynchronizeWithGraphicsThread(false);
    graphics.StopThread();
    gGraphicsThread = nullptr;

    // 170 of 1200 virtual rows: 108.8 pixels, rounded; the view ends at
    // 1030 of 1200, 659.2 pixels.
    const unsigned long top = 109, bottom = 659;
    int bad = 0;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; x += 7) {
            const uint8_t* p = &pixels[(y * kWidth + x) * 4]; // B, G, R, A
            const bool bar = y < top || y >= bottom;
            const int r = bar ? 0 : 255;
            if (std::abs(int(p[2]) - r) > 1 || p[1] > 1 || p[0] > 1) ++bad;
        }
    EXPECT_EQ(bad, 0);
}

// Paints the picture white (colour only) after the terrain's depth set-up.
class WhiteLayer : public ZVRenderObject {
public:
    explicit WhiteLayer(GERasterizer* r) : mR(r) {}
    void Render() override { mR->Clear(GEColor(1.0f, 1.0f, 1.0f), nullptr, 0); }

private:
    GERasterizer* mR;
};

TEST_F(ZVFrameBarsGl, AFadeAtHalfwayHalvesEveryChannel)
{
    UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
    std::vector<uint8_t> pixels;
    {
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
        ZVGraphics graphics(rasterizer.get(), 0, nullptr);
        gGraphicsThread = &graphics;
        // The frame's layers as the game installs them around the picture:
        // terrain first (it runs the view update and leaves the depth
        // states), the interface last (it draws the veil).
        ZVROTerrain terrain;
        WhiteLayer white(rasterizer.get());
        ZVROUserInterface veil(&ui);
        graphics.PostAddRenderObject(&terrain);
        graphics.PostAddRenderObject(&white);
        graphics.PostAddRenderObject(&veil);
        graphics.PostFadeOut(2000);
        graphics.SynchronizeWithGraphicsThread(false);
        for (uint32_t t : {1000u, 2000u}) { // 1000 ms into 2000: brightness 0.5
            TMFixTimeForTesting(true, t);
            graphics.RenderFrame(false, false);
        }
        EXPECT_FLOAT_EQ(graphics.GetFrameEffects().mBrightness, 0.5f);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        graphics.PostRemoveAllRenderObjects();
        graphics.SynchronizeWithGraphicsThread(false);
        graphics.StopThread();
        gGraphicsThread = nullptr;
        ZVROUserInterface::sSceneBrightness.store(1.0f);
    }
    int bad = 0;
    for (size_t i = 0; i < pixels.size(); i += 4 * 13)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(pixels[i + c]) - 128) > 1) ++bad;
    EXPECT_EQ(bad, 0) << "first pixel " << int(pixels[2]) << "," << int(pixels[1]) << "," << int(pixels[0]);
}

} // namespace
