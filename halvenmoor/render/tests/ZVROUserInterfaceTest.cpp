/*
 * Checks the user interface layer in two parts: the dark quad that fades the scene, and the
 * viewport and camera that CopyData works out for the minimap. Inputs reach the layer through
 * static members, which the fixture resets after each test; the fade is read from the recorded
 * calls, the minimap from the layer's static results without drawing.
 */
#include "halvenmoor/render/ZVROUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"

namespace {

class Display : public UIDisplay {
public:
    // The rasterizer is borrowed: the fixture owns it and declares it before the display.
    explicit Display(GERasterizer* r) : mRasterizer(r) {}
    unsigned long GetWindowWidth() const override { return 640; }
    unsigned long GetWindowHeight() const override { return 480; }
    GERasterizer* GetRasterizer() const override { return mRasterizer; }

private:
    GERasterizer* mRasterizer;
};

class UserInterfaceLayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ZVROUserInterface::sGameView = nullptr;
        ZVROUserInterface::sDrawEffects = nullptr;
        ZVROUserInterface::sSceneBrightness.store(1.0f);
    }
    // The order of these members matters, since each one is built from the one before it.
    FrameLog mLog;
    FrameRasterizer mRasterizer{mLog};
    Display mDisplay{&mRasterizer};
    UIManager mManager{&mDisplay, nullptr, 2, 32, nullptr, 0};
    ZVROUserInterface mLayer{&mManager};
};

TEST_F(UserInterfaceLayerTest, FadesDarkenTheSceneOnlyWhileBrightnessIsBelowOne)
{
    for (auto [brightness, quads] : {std::pair<float, size_t>{1.0f, 0}, {0.5f, 1}, {0.0f, 1}}) {
        ZVROUserInterface::sSceneBrightness.store(brightness);
        mLayer.CopyData();
        mLayer.Render();
        const auto calls = mLog.Take();
        size_t drawn = 0;
        for (const std::string& c : calls) drawn += c.rfind("Quad", 0) == 0 ? 1 : 0;
        EXPECT_EQ(drawn, quads) << brightness;
        if (quads != 0) {
            // The quad's strength is the missing brightness in percent: 0.5 gives "Quad 50" and
            // 0.0 gives "Quad 100".
            const std::string quad = "Quad " + std::to_string(int((1.0f - brightness) * 100));
            EXPECT_NE(std::find(calls.begin(), calls.end(), quad), calls.end()) << brightness;
        }
        // The ambient light follows the brightness setting and not the fade, in all three rounds.
        EXPECT_FLOAT_EQ(mRasterizer.GetAmbientIntensityModifier(), ZVROUserInterface::sBrightnessSetting.load());
    }
}

TEST_F(UserInterfaceLayerTest, TheMiniMapCameraLooksDownOnTheWholeMap)
{
    ZVROUserInterface::sGameView = [](ZVUIGameView& view) {
        view.mHasMiniMap = true;
        view.mMiniMapRectangle = GERectangle(10.0f, 20.0f, 110.0f, 120.0f);
        view.mMapWidth = 64;
        view.mMapHeight = 64;
    };
    mLayer.CopyData();
    // The distance from which 62 x 0.7071 = 43.84 is seen under 5 degrees, about 501.1. The
    // clipping planes then lie near 489.1 and 511.1, close around the ground.
    const float d = (62.0f * 0.70710677f) / std::tan(0.08726647f);
    EXPECT_NEAR(ZVROUserInterface::sMiniMapViewport.GetRearClippingDistance(), d + 10.0f, 1e-2f);
    EXPECT_NEAR(ZVROUserInterface::sMiniMapViewport.GetFrontClippingDistance(), d - 12.0f, 1e-2f);
    const GE3DPoint at = ZVROUserInterface::sMiniMapCamera.GetPosition();
    EXPECT_FLOAT_EQ(at.GetX(), 64.0f);
    EXPECT_FLOAT_EQ(at.GetY(), 64.0f);
    EXPECT_NEAR(at.GetZ(), d, 1e-2f);

    // A minimap of no width: the 1 x 1 rectangle, the camera kept.
    ZVROUserInterface::sGameView = [](ZVUIGameView& view) {
        // Left and right are both 10, so the width is zero. The map size changes as well: a camera
        // placed anew for 128 would leave x = 64, which shows that the old one was kept.
        view.mHasMiniMap = true;
        view.mMiniMapRectangle = GERectangle(10.0f, 20.0f, 10.0f, 120.0f);
        view.mMapWidth = 128;
        view.mMapHeight = 128;
    };
    mLayer.CopyData();
    EXPECT_FLOAT_EQ(ZVROUserInterface::sMiniMapCamera.GetPosition().GetX(), 64.0f);
    const GERectangle& r = ZVROUserInterface::sMiniMapViewport.GetViewRectangle();
    EXPECT_FLOAT_EQ(r.GetRight(), 1.0f);
    EXPECT_FLOAT_EQ(r.GetBottom(), 1.0f);
}

} // namespace
