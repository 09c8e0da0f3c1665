// Menu scenes drawn on OpenGL (Mesa under Xvfb) through the scene drawer:
// below shadow quality 2 the "_ns" file is the one shown; a missing file
// clears only depth and stencil (the picture under it stays); with the
// file reader switched off the frame is black.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "ZVMainThreadEnvironment.h"
#include "ZVSceneFixture.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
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
        std::vector<uint8_t> pixels = Picture(name, nullptr);
        uniform = false;
        if (pixels.size() < size_t(kWidth) * kHeight * 4) return {-1, -1, -1};
        const uint8_t* middle = &pixels[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
        uniform = true;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            for (int k = 0; k < 3; ++k) uniform = uniform && std::abs(int(pixels[4 * i + k]) - int(middle[k])) <= 1;
        return {middle[2], middle[1], middle[0]};
    }

    // The read-back picture (B, G, R, A) of one frame of the scene named.
    std::vector<uint8_t> Picture(const char* name, const ZVSceneModelPainter* painter)
    {
        std::vector<std::vector<uint8_t>> pictures = Pictures(name, painter, {1000});
        return pictures.empty() ? std::vector<uint8_t>() : pictures.back();
    }
    // The pictures of one run of the scene named, a frame at each time of
    // the clock.
    std::vector<std::vector<uint8_t>> Pictures(const char* name, const ZVSceneModelPainter* painter,
                                               const std::vector<uint32_t>& times)
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, [](const char*) { return nullptr; });
        ZVUIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        auto* form = new UIForm(1, 1, &ui, 77, false);
        ui.AddForm(form); // the manager deletes it
        ZVUIB3DRasterizerDrawer drawer(*rasterizer, 0);
        if (painter != nullptr) drawer.SetModelPainter(*painter);
        ZVSetSceneDrawer(&drawer);
        std::vector<std::vector<uint8_t>> pictures;
        {
            UILayoutUtility layout; // the whole window: edges as offsets from the left and the top
            layout.SetLeft(0, 0.0f);
            layout.SetTop(0, 0.0f);
            layout.SetRight(0, float(kWidth));
            layout.SetBottom(0, float(kHeight));
            ZVUIB3DScene scene(1, UWideString(name), layout, form, 1, true);
            scene.SetRectangle(GERectangle(0.0f, 0.0f, float(kWidth - 1), float(kHeight - 1)));
            scene.LoadBackground();
            for (uint32_t now : times) {
                TMFixTimeForTesting(true, now);
                EXPECT_EQ(rasterizer->BeginScene(0), 0);
                EXPECT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.8f), nullptr, 0), 0);
                scene.DrawBackground(GERectangle(0, 0, kWidth, kHeight));
                EXPECT_EQ(rasterizer->EndScene(0), 0);
                unsigned long w = 0, h = 0;
                pictures.emplace_back();
                EXPECT_EQ(rasterizer->ReadBackBuffer(0, pictures.back(), w, h), 0);
                EXPECT_EQ(rasterizer->ShowScene(0), 0);
            }
            scene.UnloadBackground();
        }
        ZVSetSceneDrawer(nullptr);
        return pictures;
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

namespace {

// The scene's models are the built data set's crate (a unit box standing
// on its origin), shown still.
struct CrateServices : ZVFakeSceneServices {
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        RTSUnitDescriptor* d = ZVFakeSceneServices::LoadUnitDescriptor(name);
        if (d == nullptr) return nullptr;
        for (auto& media : d->mAnimationMedia) media.mModelName = UWideString("Crate");
        for (auto& t : d->mAnimationTiming) {
            t.mFirstFrame = 0;
            t.mLastFrame = 0;
            t.mLoops = 1;
        }
        return d;
    }
};

} // namespace

TEST_F(SceneOnScreen, ABoxAtATagPointLandsWhereTheProjectionPutsIt)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
    const std::string game = dir;
    ASSERT_TRUE(std::filesystem::exists(game + "/data/models/Crate.cem")) << "the data set is not built";
    CrateServices crates;
    crates.tagModels["Models\\points"] = {
        {"A", GE3DPoint(0, 0, 0)}, {"Eye", GE3DPoint(1, -8, 3)}, {"Look", GE3DPoint(0, 0, 0.5f)}};
    crates.descriptorOrbitals = {{"crate", 0}};
    crates.files["User Interface\\box.xml"] =
        "<Background3DScene TagPointFileName=\"points\" FieldOfView=\"40\">"
        "<ClearScreen Red=\"0\" Green=\"0\" Blue=\"0\"/>"
        "<AmbientLight Red=\"255\" Green=\"255\" Blue=\"255\" Intensity=\"100\"/>"
        "<AddModel UDFFileName=\"crate\" Position=\"A\"/>"
        "<Camera Position=\"Eye\" Direction=\"Look\"/></Background3DScene>";
    ZVSetSceneServices(&crates);
    FSPath* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
    GEModelManager models(path);
    GEModelManager* savedModels = gModelManager;
    GETextureManager* savedTextures = gTextureManager;
    gModelManager = &models;
    gTextureManager = manager.get();
    ZVOpenSceneModelPainter();
    const ZVSceneModelPainter painter = ZVMakeSceneModelPainter();
    const unsigned long paintedBefore = ZVGetScenePaintCount();
    const std::vector<uint8_t> pixels = Picture("box", &painter);
    EXPECT_EQ(ZVGetScenePaintCount(), paintedBefore + 1);
    ZVReleaseSceneModelPainter();
    gModelManager = savedModels;
    gTextureManager = savedTextures;
    path->Dereference();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * 4);

    // The pixels the box covers (anything not the black of the clear).
    long left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; ++x) {
            const uint8_t* p = &pixels[(y * kWidth + x) * 4];
            if (p[0] + p[1] + p[2] <= 6) continue;
            left = std::min<long>(left, long(x));
            right = std::max<long>(right, long(x));
            top = std::min<long>(top, long(y));
            bottom = std::max<long>(bottom, long(y));
        }
    ASSERT_GE(right, 0) << "the box is drawn";
    const std::string command = "/usr/bin/python3 " SCENE_PROJECTION_ORACLE_SCRIPT
                                " 1 -8 3 0 0 0.5 40 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                                " -0.5 -0.5 0 0.5 0.5 1";
    FILE* oracle = popen(command.c_str(), "r");
    ASSERT_NE(oracle, nullptr);
    long expected[4] = {0, 0, 0, 0};
    const int read = std::fscanf(oracle, "%ld %ld %ld %ld", &expected[0], &expected[1], &expected[2], &expected[3]);
    ASSERT_EQ(pclose(oracle), 0);
    ASSERT_EQ(read, 4);
    RecordProperty("covered", std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
                                  std::to_string(bottom));
    EXPECT_NEAR(left, expected[0], 1);
    EXPECT_NEAR(top, expected[1], 1);
    EXPECT_NEAR(right, expected[2], 1);
    EXPECT_NEAR(bottom, expected[3], 1);
}

namespace {

// The built data set's windmill: a tower and a bar of sails across its front
// (an orbital part), the descriptor's one orbital turning a radian a second.
struct MillServices : ZVFakeSceneServices {
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        RTSUnitDescriptor* d = ZVFakeSceneServices::LoadUnitDescriptor(name);
        if (d == nullptr) return nullptr;
        for (auto& media : d->mAnimationMedia) media.mModelName = UWideString("Windmill");
        for (auto& t : d->mAnimationTiming) {
            t.mFirstFrame = 0;
            t.mLastFrame = 0;
            t.mLoops = 1;
        }
        return d;
    }
};

// The pixel rectangle numpy puts a box at, seen from (0, -14, 3) toward
// (0, 0, 3) with a 40 degree field of view.
std::array<long, 4> Projected(const char* box)
{
    const std::string command = "/usr/bin/python3 " SCENE_PROJECTION_ORACLE_SCRIPT " 0 -14 3 0 0 3 40 " +
                                std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + box;
    std::array<long, 4> r{0, 0, -1, -1};
    FILE* oracle = popen(command.c_str(), "r");
    if (oracle == nullptr) return r;
    if (std::fscanf(oracle, "%ld %ld %ld %ld", &r[0], &r[1], &r[2], &r[3]) != 4) r = {0, 0, -1, -1};
    pclose(oracle);
    return r;
}

// The share of a rectangle's pixels that are not the black of the clear.
double Covered(const std::vector<uint8_t>& pixels, const std::array<long, 4>& r)
{
    long inside = 0, lit = 0;
    for (long y = std::max(0L, r[1]); y <= std::min(long(kHeight) - 1, r[3]); ++y)
        for (long x = std::max(0L, r[0]); x <= std::min(long(kWidth) - 1, r[2]); ++x) {
            const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
            ++inside;
            lit += p[0] + p[1] + p[2] > 6;
        }
    return inside > 0 ? double(lit) / double(inside) : -1.0;
}

} // namespace

TEST_F(SceneOnScreen, AModelsOrbitalPartTurnsAboutItsOwnCentreAsTheSceneRuns)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
    const std::string game = dir;
    ASSERT_TRUE(std::filesystem::exists(game + "/data/models/Windmill.cem")) << "the data set is not built";
    MillServices mills;
    mills.tagModels["Models\\points"] = {
        {"A", GE3DPoint(0, 0, 0)}, {"Eye", GE3DPoint(0, -14, 3)}, {"Look", GE3DPoint(0, 0, 3)}};
    mills.descriptorOrbitals = {{"mill", 1}};
    mills.files["User Interface\\mill.xml"] =
        "<Background3DScene TagPointFileName=\"points\" FieldOfView=\"40\">"
        "<ClearScreen Red=\"0\" Green=\"0\" Blue=\"0\"/>"
        "<AmbientLight Red=\"255\" Green=\"255\" Blue=\"255\" Intensity=\"100\"/>"
        "<AddModel UDFFileName=\"mill\" Position=\"A\"/>"
        "<Camera Position=\"Eye\" Direction=\"Look\"/></Background3DScene>";
    ZVSetSceneServices(&mills);
    FSPath* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
    GEModelManager models(path);
    GEModelManager* savedModels = gModelManager;
    GETextureManager* savedTextures = gTextureManager;
    gModelManager = &models;
    gTextureManager = manager.get();
    ZVOpenSceneModelPainter();
    const ZVSceneModelPainter painter = ZVMakeSceneModelPainter();
    // The first frame, then frames (at most half a second a frame) until
    // the sails have turned a quarter (1571 ms at a radian a second).
    const std::vector<std::vector<uint8_t>> pictures =
        Pictures("mill", &painter, {1000, 1500, 2000, 2500, 2571});
    ZVReleaseSceneModelPainter();
    gModelManager = savedModels;
    gTextureManager = savedTextures;
    path->Dereference();
    ASSERT_EQ(pictures.size(), 5u);
    for (const auto& p : pictures) ASSERT_EQ(p.size(), size_t(kWidth) * kHeight * 4);
    // Across the front at first: one sail's tip beside the tower's top, and
    // nothing above the tower. A quarter turn about the bar's own centre
    // stands it upright above the tower; a turn about the model's origin
    // would put it nowhere near.
    const std::array<long, 4> tip = Projected("1.6 -0.95 3.47 2.2 -0.95 3.53");
    const std::array<long, 4> above = Projected("-0.04 -0.95 4.6 0.04 -0.95 5.8");
    ASSERT_LE(tip[0], tip[2]);
    ASSERT_LE(above[1], above[3]);
    RecordProperty("tip", std::to_string(Covered(pictures[0], tip)) + " " + std::to_string(Covered(pictures[4], tip)));
    RecordProperty("above",
                   std::to_string(Covered(pictures[0], above)) + " " + std::to_string(Covered(pictures[4], above)));
    EXPECT_GT(Covered(pictures[0], tip), 0.9);
    EXPECT_LT(Covered(pictures[0], above), 0.05);
    EXPECT_LT(Covered(pictures[4], tip), 0.05);
    EXPECT_GT(Covered(pictures[4], above), 0.9);
}

TEST(SceneModelParts, HeldPartsComeFromTheModelAndGoWithTheLastHold)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
    const std::string game = dir;
    ASSERT_TRUE(std::filesystem::exists(game + "/data/models/Windmill.cem")) << "the data set is not built";
    FSPath* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
    GEModelManager models(path);
    GEModelManager* saved = gModelManager;
    gModelManager = &models;
    auto* mill = new RTSUnitDescriptor();
    for (auto& media : mill->mAnimationMedia) media.mModelName = UWideString("Windmill");
    // Before the painters open (and after they end) nothing is built.
    ZVHoldModelParts(mill);
    EXPECT_TRUE(mill->mParts[0].mOrbitals.empty());
    ZVReleaseModelParts(mill);
    ZVOpenSceneModelPainter();
    ZVHoldModelParts(mill);
    ZVHoldModelParts(mill);
    ASSERT_EQ(mill->mParts[0].mOrbitals.size(), 1u);
    EXPECT_NEAR(mill->mParts[0].mOrbitals[0].mAngularSpeed, 45.0f * 0.017453292f, 1e-6f); // "orbital_ccw_45_sails"
    ZVReleaseModelParts(mill);
    EXPECT_EQ(mill->mParts[0].mOrbitals.size(), 1u) << "one hold is left";
    ZVReleaseModelParts(mill);
    EXPECT_TRUE(mill->mParts[0].mOrbitals.empty());
    ZVReleaseModelParts(mill); // a release too many changes nothing
    // Parts a descriptor has of its own are left to it.
    mill->mParts[0].mOrbitals.emplace_back("orbital_cw_10_", nullptr);
    ZVHoldModelParts(mill);
    ZVReleaseModelParts(mill);
    EXPECT_EQ(mill->mParts[0].mOrbitals.size(), 1u);
    // A model that is not there builds nothing.
    auto* missing = new RTSUnitDescriptor();
    missing->mAnimationMedia[0].mModelName = UWideString("NoSuchModel");
    ZVHoldModelParts(missing);
    EXPECT_TRUE(missing->mParts[0].mOrbitals.empty());
    ZVReleaseModelParts(missing);
    // The painters' end gives the models back while their manager exists;
    // the hold's end later touches nothing.
    mill->mParts[0].Clear();
    ZVHoldModelParts(mill);
    ASSERT_EQ(mill->mParts[0].mOrbitals.size(), 1u);
    ZVReleaseSceneModelPainter();
    EXPECT_TRUE(mill->mParts[0].mOrbitals.empty());
    ZVReleaseModelParts(mill);
    missing->Dereference();
    mill->Dereference();
    gModelManager = saved;
    path->Dereference();
}
