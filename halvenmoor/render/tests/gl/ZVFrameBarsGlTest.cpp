// Movie-mode bars on OpenGL at 1024 x 768: once the bars are closed the rows
// above and below the view are black and the view keeps what the layers
// drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DX8Fixture.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/render/ZVGraphics.h"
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

} // namespace
