// The unit layer's bars and circles on OpenGL at 1024 x 768: a selected
// unit at half health shows 12 x 2 green pixels and 12 x 2 red ones above
// its anchor, and nothing else of the frame is coloured; a ring and a
// square ground circle light their own shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DX8Fixture.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "platform/d3d/tests/GlFixture.h"

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;

class ZVUnitFrameGl : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
    void TearDown() override
    {
        ZVGetFrameRecordVectors().Clear();
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVROUnits::FreeStaticResources();
        ZVROUnits::sFrameFacts = nullptr;
        ZVGetUnitLayerServices() = ZVUnitLayerServices();
        dx8test::DX8Fixture::TearDown();
    }
    // The whole window's view of the origin from the eye, and the unit
    // layer drawing on this rasterizer at quality 66.
    void LookFrom(GEViewport& viewport, const GE3DPoint& eye)
    {
        viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
        viewport.SetFieldOfView(1.0f);
        viewport.SetFrontClippingDistance(1.0f);
        viewport.SetRearClippingDistance(500.0f);
        GETransformation camera;
        camera.MakeLookAtTransform(eye, GE3DPoint(0.0f, 0.0f, 0.0f));
        viewport.SetCamera(camera);
        rasterizer->SetViewport(viewport, 0);
        // The unit techniques leave the alpha test comparing greater-or-equal.
        rasterizer->SetAlphaTestingCompareState(5, 0);
        ZVGetUnitLayerServices().mRasterizer = rasterizer.get();
        ZVROUnits::sFrameFacts = [](ZVUnitFrameFacts& f) {
            f.mQuality = 66;
            f.mScreenWidth = kWidth;
            f.mScreenHeight = kHeight;
        };
    }
};

TEST_F(ZVUnitFrameGl, HalfHealthShowsTwelveGreenAndTwelveRedPixelsAcross)
{
    GEViewport viewport;
    LookFrom(viewport, GE3DPoint(0.0f, -20.0f, 30.0f));
    GEModelManager models(nullptr);
    ZVROUnits::LoadStaticResources(models);

    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    r = ZVRenderObject::ZVROUnit();
    r.mModelScale = 1.0f;
    r.mFootprint = 1;
    r.mHitPointFraction = 0.5f;
    r.mBars.assign(1, 0.5f);
    ZVGetUnitOverlayCopies()[0] = ZVRecordOverlayCopy();
    ZVGetFrameRecordVectors().mSelected.push_back(&r);

    ZVROUnits layer;
    layer.CopyData();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0);
    rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
    layer.Render();
    float px = 0, py = 0;
    ASSERT_TRUE(layer.GetAnchorPixel(r, ZVGetUnitOverlayCopies()[0], px, py));
    // The bar lies just above the anchor.
    int near = 0;
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    ASSERT_EQ(w, kWidth);

    int green = 0, red = 0, other = 0;
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(y * w + x) * 4]; // B, G, R, A
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            if (std::abs(float(x) - px) <= 13.0f && std::abs(float(y) - py) <= 3.0f) ++near;
            if (p[1] > 128 && p[2] < 128) ++green;
            else if (p[2] > 128 && p[1] < 128) ++red;
            else ++other;
        }
    // Each span's lit corner blends towards grey, so some pixels are
    // neither; the spans cover 12 x 2 pixels each.
    EXPECT_GE(green, 16);
    EXPECT_LE(green, 24);
    EXPECT_GE(red, 16);
    EXPECT_LE(red, 24);
    EXPECT_EQ(green + red + other, near); // nothing drawn elsewhere
    EXPECT_EQ(green + red + other, 48);
    ZVROUnits::FreeStaticResources(); // before the model manager goes
}

// A selected unit's ground circle as its class names it, seen from above
// and behind: ring 0 lights the x axis from 0.46 to 0.65 units out (1.3 x
// the selection radius of 1 times the model's 0.35 to 0.5); square 3 lights
// it from 0.37 to 0.46 only, and reaches 0.65 out on the diagonal, where
// its corners are.
TEST_F(ZVUnitFrameGl, ASquareCircleLightsItsSidesAndCornersARingItsRound)
{
    GEViewport viewport;
    LookFrom(viewport, GE3DPoint(0.0f, -4.0f, 12.0f));
    GEModelManager models(nullptr);
    ZVROUnits::LoadStaticResources(models);

    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    r = ZVRenderObject::ZVROUnit();
    r.mModelScale = 1.0f;
    r.mFootprint = 1;
    r.mSelectionRadius = 1.0f;
    r.mPlayerColor = GEColor(1.0f, 0.0f, 0.0f);
    r.mBars.assign(1, 1.0f);
    ZVGetFrameRecordVectors().mSelected.push_back(&r);
    // Bars and banners hidden: only the circle is drawn.
    auto lit = [&](uint32_t circle) {
        ZVGetUnitOverlayCopies()[0] = ZVRecordOverlayCopy();
        ZVGetUnitOverlayCopies()[0].mCircle = int32_t(circle);
        ZVGetUnitOverlayCopies()[0].mHideBars = true;
        ZVROUnits layer;
        layer.CopyData();
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0);
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        layer.Render();
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> pixels;
        unsigned long w = 0, h = 0;
        EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        return [pixels, w, h, &viewport](float x, float y) {
            GE2DPoint p;
            viewport.ConvertWorldToPixel(GE3DPoint(x, y, 0.06f), p);
            const long px = long(p.GetX()), py = long(p.GetY());
            if (px < 0 || py < 0 || px >= long(w) || py >= long(h)) return false;
            const uint8_t* c = &pixels[(size_t(py) * w + size_t(px)) * 4];
            return c[0] != 0 || c[1] != 0 || c[2] != 0;
        };
    };
    struct Case {
        uint32_t circle;
        bool side, corner, round; // lit at (0.415, 0), (0.42, 0.42) and (0.55, 0)
    };
    for (const Case c : {Case{0, false, true, true}, Case{3, true, true, false}}) {
        const auto at = lit(c.circle);
        EXPECT_EQ(at(0.415f, 0.0f), c.side) << c.circle;
        EXPECT_EQ(at(-0.415f, 0.0f), c.side) << c.circle;
        EXPECT_EQ(at(0.42f, 0.42f), c.corner) << c.circle;
        EXPECT_EQ(at(-0.42f, 0.42f), c.corner) << c.circle;
        EXPECT_EQ(at(0.55f, 0.0f), c.round) << c.circle;
        EXPECT_EQ(at(0.0f, -0.55f), c.round) << c.circle;
        EXPECT_FALSE(at(0.0f, 0.0f)) << c.circle; // the middle stays bare
    }
    ZVROUnits::FreeStaticResources();
}

} // namespace
