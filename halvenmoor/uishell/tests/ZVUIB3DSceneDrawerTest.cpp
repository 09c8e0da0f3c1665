/*
 * Checks the calls the scene drawer makes on the rasterizer in one frame: fog switches around the
 * reflection pass, the limit of eight lights, and what gets cleared. Frame stores a scene text as
 * a file in the fake services, loads it, draws it once and returns the recorded calls. Models are
 * not really drawn; a painter callback notes their names instead. Services, scene drawer and clock
 * are global, so SetUp installs them and TearDown takes them back.
 */
#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/uishell/tests/ZVSceneFixture.h"

namespace {

// Adds two things to the recording rasterizer: an answer about stencil support that a test can
// switch, which decides whether reflections are drawn, and a log entry for each fog switch.
struct StencilRasterizer : GERecordingRasterizer {
    bool canStencil = true;
    std::vector<unsigned long> fogWhenShadowsDrawn;
    bool GetCanStencilBuffer(unsigned long) override { return canStencil; }
    void SetFog(unsigned long v, unsigned long s) override
    {
        // Goes to GERasterizer's own version and then logs only the first argument, giving entries
        // such as "Fog 1" that the fog test picks out by prefix.
        GERasterizer::SetFog(v, s);
        Log("Fog " + U(v));
    }
};

class DrawerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.tagModels["Models\\points"] = {{"A", GE3DPoint(0, 0, 0)}, {"B", GE3DPoint(0, 5, 0)}};
        services.descriptorOrbitals = {{"mill", 0}};
        ZVSetSceneServices(&services);
        drawer = std::make_unique<ZVUIB3DRasterizerDrawer>(rasterizer, 0);
        // Takes the place of model drawing: a normal pass adds "mill" to the list, the mirrored
        // one "reflected mill".
        drawer->SetModelPainter([this](ZVUIB3DScene&, const ZVUIB3DModel& m, GERasterizer&, unsigned long,
                                       bool reflected) { painted.push_back((reflected ? "reflected " : "") + m.mName); });
        ZVSetSceneDrawer(drawer.get());
        TMFixTimeForTesting(true, 1000);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        ZVSetSceneDrawer(nullptr);
        ZVSetSceneServices(nullptr);
        ClearRecordedData();
    }
    // Draws one frame of the scene text; the rasterizer's calls.
    std::vector<std::string> Frame(const std::string& text)
    {
        services.files["User Interface\\d.xml"] = text;
        ZVUIB3DScene scene(1, UWideString("d"), UILayoutUtility(), nullptr, 1, true);
        scene.LoadBackground();
        // Drops whatever loading recorded, so that the result starts with the drawing of the
        // frame.
        rasterizer.calls.clear();
        scene.DrawBackground(GERectangle());
        scene.UnloadBackground();
        return rasterizer.calls;
    }
    static size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    ZVFakeSceneServices services;
    StencilRasterizer rasterizer;
    std::unique_ptr<ZVUIB3DRasterizerDrawer> drawer;
    std::vector<std::string> painted;
};

} // namespace

TEST_F(DrawerTest, TheReflectionPassGivesTheSceneItsOwnFogBack)
{
    struct Case {
        const char* name;
        const char* fog;
        bool stencil;
        std::vector<std::string> fogCalls; // every fog switch of the frame
    };
    // The first and last switch belong to the frame itself and the middle two to the reflection
    // pass. With fog on that reads 1, then 0 for the mirrored models, 1 to give the fog back, and
    // 0 at the end. Without a stencil buffer the middle pair is gone.
    const std::vector<Case> cases = {
        {"fogless scene", "", true, {"Fog 0", "Fog 0", "Fog 0", "Fog 0"}},
        {"fogged scene", "<LinearFog Position=\"A\" Direction=\"B\"/>", true, {"Fog 1", "Fog 0", "Fog 1", "Fog 0"}},
        {"no stencil: no pass", "<LinearFog/>", false, {"Fog 1", "Fog 0"}},
    };
    for (const Case& c : cases) {
        rasterizer.canStencil = c.stencil;
        // The list grows over all frames of a test, so each case has to start it empty.
        painted.clear();
        auto calls = Frame(std::string("<Background3DScene TagPointFileName=\"points\">") + c.fog +
                           "<AddModel UDFFileName=\"mill\" Reflection=\"true\"/></Background3DScene>");
        std::vector<std::string> fog;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(fog),
                     [](const std::string& s) { return s.rfind("Fog ", 0) == 0; });
        EXPECT_EQ(fog, c.fogCalls) << c.name;
        EXPECT_EQ(painted, c.stencil ? (std::vector<std::string>{"mill", "reflected mill"})
                                     : (std::vector<std::string>{"mill"}))
            << c.name;
    }
}

TEST_F(DrawerTest, NineLightsGiveEight)
{
    std::string lights;
    for (int i = 0; i < 9; ++i) {
        lights += "<PointLight/>";
    }
    // Without a stencil buffer no reflection pass can add lights to the count.
    rasterizer.canStencil = false;
    auto calls = Frame("<Background3DScene TagPointFileName=\"points\"><AddModel UDFFileName=\"mill\">" + lights +
                       "</AddModel></Background3DScene>");
    EXPECT_EQ(Count(calls, "AddLight"), 8u);
    // The scene's lights for the effects: none of its own.
    auto sceneCalls = Frame("<Background3DScene TagPointFileName=\"points\">" + lights + lights +
                            "</Background3DScene>");
    EXPECT_EQ(Count(sceneCalls, "AddLight"), 8u); // once for the effects, eight of the eighteen
}

TEST_F(DrawerTest, AMissingFileClearsOnlyDepthAndStencil)
{
    services.files.clear();
    ZVUIB3DScene scene(1, UWideString("missing"), UILayoutUtility(), nullptr, 1, true);
    // A scene whose file is not found still counts as loaded, only with nothing in it, so it can
    // be drawn.
    scene.LoadBackground();
    EXPECT_TRUE(scene.GetIsLoaded());
    rasterizer.calls.clear();
    scene.DrawBackground(GERectangle());
    EXPECT_TRUE(painted.empty());
    for (const std::string& c : rasterizer.calls) {
        EXPECT_EQ(c.rfind("Clear ", 0), std::string::npos) << c; // no colour clear
    }
    // A frame with a ClearScreen clears the colour too.
    services.files["User Interface\\d.xml"] =
        "<Background3DScene TagPointFileName=\"points\"><ClearScreen Red=\"255\"/></Background3DScene>";
    bool cleared = false;
    struct ClearRasterizer : StencilRasterizer {
        bool* flag = nullptr;
        // Keeps the verdict of the latest clear: Red="255" arrives as 1.0 and sets the flag.
        long Clear(const GEColor& c, const GERectangle*, unsigned long) override
        {
            *flag = c.GetRed() == 1.0f;
            return 0;
        }
    } clearing;
    clearing.flag = &cleared;
    ZVUIB3DRasterizerDrawer d(clearing, 0);
    ZVSetSceneDrawer(&d);
    ZVUIB3DScene red(1, UWideString("d"), UILayoutUtility(), nullptr, 1, true);
    red.LoadBackground();
    red.DrawBackground(GERectangle());
    EXPECT_TRUE(cleared);
    red.UnloadBackground();
    // The drawer installed above is a local, so the fixture's goes back before it is destroyed.
    ZVSetSceneDrawer(drawer.get());
}
