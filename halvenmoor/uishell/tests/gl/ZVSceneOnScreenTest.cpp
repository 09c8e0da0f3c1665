// Menu scenes drawn on OpenGL (Mesa under Xvfb) through the scene drawer:
// below shadow quality 2 the "_ns" file is the one shown; a missing file
// clears only depth and stencil (the picture under it stays); with the
// file reader switched off the frame is black.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "ZVMainThreadEnvironment.h"
#include "ZVSceneFixture.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "platform/d3d/tests/GlFixture.h"

namespace {

constexpr unsigned long kWidth = 320, kHeight = 240;

const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new uishelltest::MainThread);

const char* const kRed = "<Background3DScene TagPointFileName=\"points\"><ClearScreen Red=\"200\" Green=\"0\" "
                         "Blue=\"0\"/></Background3DScene>";
const char* const kGreen = "<Background3DScene TagPointFileName=\"points\"><ClearScreen Red=\"0\" Green=\"200\" "
                           "Blue=\"0\"/></Background3DScene>";

struct Rgb {
    int r, g, b;
};

class SceneOnScreen : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return;
        services.tagModels["Models\\points"] = {{"A", GE3DPoint(0, 0, 0)}};
        ZVSetSceneServices(&services);
        TMFixTimeForTesting(true, 1000);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        ZVSetSceneDrawer(nullptr);
        ZVSetSceneServices(nullptr);
        ZVUIB3DScene::SetParserAvailableForTesting(true);
        DX8Fixture::TearDown();
    }

    // One frame of the scene named over a frame cleared blue; the colour of
    // the picture's middle and whether every pixel has it.
    Rgb Frame(const char* name, bool& uniform)
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, [](const char*) { return nullptr; });
        ZVUIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        auto* form = new UIForm(1, 1, &ui, 77, false);
        ui.AddForm(form); // the manager deletes it
        ZVUIB3DRasterizerDrawer drawer(*rasterizer, 0);
        ZVSetSceneDrawer(&drawer);
        std::vector<uint8_t> pixels;
        {
            UILayoutUtility layout; // the whole window: edges as offsets from the left and the top
            layout.SetLeft(0, 0.0f);
            layout.SetTop(0, 0.0f);
            layout.SetRight(0, float(kWidth));
            layout.SetBottom(0, float(kHeight));
            ZVUIB3DScene scene(1, UWideString(name), layout, form, 1, true);
            scene.SetRectangle(GERectangle(0.0f, 0.0f, float(kWidth - 1), float(kHeight - 1)));
            scene.LoadBackground();
            EXPECT_EQ(rasterizer->BeginScene(0), 0);
            EXPECT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.8f), nullptr, 0), 0);
            scene.DrawBackground(GERectangle(0, 0, kWidth, kHeight));
            EXPECT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
            scene.UnloadBackground();
        }
        ZVSetSceneDrawer(nullptr);
        uniform = false;
        if (pixels.size() < size_t(kWidth) * kHeight * 4) return {-1, -1, -1};
        const uint8_t* middle = &pixels[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
        uniform = true;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            for (int k = 0; k < 3; ++k) uniform = uniform && std::abs(int(pixels[4 * i + k]) - int(middle[k])) <= 1;
        return {middle[2], middle[1], middle[0]};
    }

    ZVFakeSceneServices services;
};

} // namespace

TEST_F(SceneOnScreen, TheNoShadowFileIsShownBelowShadowQualityTwo)
{
    services.files["User Interface\\menu.xml"] = kRed;
    services.files["User Interface\\menu.xml_ns"] = kGreen;
    struct Case {
        int32_t quality;
        Rgb colour;
    };
    for (const Case& c : {Case{2, {200, 0, 0}}, Case{3, {200, 0, 0}}, Case{1, {0, 200, 0}}, Case{0, {0, 200, 0}}}) {
        services.shadowQuality = c.quality;
        bool uniform = false;
        const Rgb got = Frame("menu", uniform);
        EXPECT_TRUE(uniform) << c.quality;
        EXPECT_NEAR(got.r, c.colour.r, 1) << c.quality;
        EXPECT_NEAR(got.g, c.colour.g, 1) << c.quality;
        EXPECT_NEAR(got.b, c.colour.b, 1) << c.quality;
    }
    // Without its "_ns" file the scene itself is shown at any quality.
    services.files.erase("User Interface\\menu.xml_ns");
    services.shadowQuality = 0;
    bool uniform = false;
    EXPECT_NEAR(Frame("menu", uniform).r, 200, 1);
}

TEST_F(SceneOnScreen, AMissingFileLeavesThePictureAndNoParserDrawsBlack)
{
    bool uniform = false;
    const Rgb kept = Frame("nothing", uniform);
    EXPECT_TRUE(uniform);
    EXPECT_NEAR(kept.r, 0, 1);
    EXPECT_NEAR(kept.g, 0, 1);
    EXPECT_NEAR(kept.b, 204, 1) << "the blue under the scene stays";

    services.files["User Interface\\menu.xml"] = kRed;
    ZVUIB3DScene::SetParserAvailableForTesting(false);
    const Rgb black = Frame("menu", uniform);
    EXPECT_TRUE(uniform);
    EXPECT_NEAR(black.r, 0, 1);
    EXPECT_NEAR(black.g, 0, 1);
    EXPECT_NEAR(black.b, 0, 1);
}
