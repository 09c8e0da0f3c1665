// The message box of the built data set (its background, font and buttons)
// drawn through the plain rasterizer on OpenGL (Mesa under Xvfb) and on the
// display layer's CPU reference from the very same calls: the two pictures
// agree within one step per channel. Both are left beside the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "UIReferenceComparison.h"
#include "ZVMainThreadEnvironment.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

// Opens one message box per run from the data set in CORVANE_GAME_DIR, draws a single frame and
// reads it back as pixels. Draw builds everything from the device up to the UI manager and takes
// it down again before it returns, so the OpenGL run and the reference run share no device or UI
// objects. The test compares the two pictures for each kind of box, then checks that the box
// really covers the middle, since two equally empty frames would agree as well.
constexpr unsigned long kWidth = 640, kHeight = 480;

// The initializer runs before main, so the environment is registered before the tests start;
// GoogleTest takes ownership of it.
const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new uishelltest::MainThread);

// Handlers to pass when a box is opened; no button is pressed here, so they have nothing to do.
void Yes(void*) {}
void No(void*) {}

class MessageBoxDrawn : public dx8test::DX8Fixture {
protected:
    // The base SetUp and TearDown are kept from running around the test, because Draw starts a
    // device for each picture and calls the base TearDown itself.
    void SetUp() override { D3D_REQUIRE_DISPLAY(); }
    void TearDown() override {}

    struct Picture {
        std::vector<uint8_t> pixels;
        // Filled in reference runs only, like `counts`; an OpenGL picture leaves both at their
        // defaults.
        std::vector<uint8_t> lines;
        d3d::test::ReferenceBackend::Counts counts;
    };

    // Opens a box of the given kind over a cleared frame and draws it.
    Picture Draw(bool reference, int kind)
    {
        Picture picture;
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        EXPECT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
        // EXPECT does not stop the test, so an empty picture goes back and the caller's size check
        // (640 * 480 * 4 = 1228800 bytes) ends it.
        if (dir == nullptr) return picture;
        const std::string game = dir;
        EXPECT_TRUE(std::filesystem::exists(game + "/data/db/dbuicontrols.dat")) << "the data set is not built";
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        // A fatal assertion inside Start leaves only Start, so the failure has to be asked for
        // here.
        if (HasFatalFailure()) return picture;
        FSPath* path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        manager->SetTexturePath(path);
        // Keeps one reference to each loaded texture until the end of Draw. A failed load is
        // stored as null, so the same name is not tried again and the release loop must test for
        // null.
        std::map<std::string, GETexture*> loaded;
        GETextureDescription description;
        description.mBitsPerPixel = 32;
        description.mUseMIPMaps = false;
        auto lookup = [&](const char* name) -> GETexture* {
            auto it = loaded.find(name);
            if (it != loaded.end()) return it->second;
            GETexture* t = manager->LoadTexture(UWideString(name), description);
            loaded[name] = t;
            return t;
        };
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, lookup);
        UIGEFontService fonts;
        UISetFontService(&fonts);
        UResourceFile strings(FSFileSpec(UWideString((game + "/Language.dll").c_str())));
        {
            ZVUIManager ui(&display, nullptr, 1, 32, &strings, 0);
            ZVUserInterface loop;
            loop.SetUIManager(&ui);
            // Both globals point at objects of this block and are cleared before it ends.
            gUserInterface = &loop;
            gUIManager = &ui;
            EXPECT_EQ(ui.LoadDatabase(path, ""), 0);
            ui.CreateBackgrounds();
            EXPECT_TRUE(ZVInitFonts(&ui));
            ZVUIFError* box = nullptr;
            switch (kind) {
            case 0: box = ui.OpenErrorForm("The connection to the host was lost.", 2, nullptr, Yes, true, nullptr); break;
            case 1: box = ui.OpenErrorFormEx("Save the game before leaving?", 2, nullptr, Yes, No, nullptr, nullptr); break;
            default: box = ui.OpenErrorFormTextInput("Your name?", 2, Yes, true); break;
            }
            // The box is expected to be the current form only after these cycles, which the next
            // check confirms.
            for (int i = 0; i < 4; ++i) loop.RunCycle();
            EXPECT_EQ(ui.GetCurrentForm(), box);
            // A filled edit box makes the text part of the compared picture.
            if (kind == 2 && box != nullptr) box->GetEditBox()->SetText(UWideString("secret"));
            EXPECT_EQ(rasterizer->BeginScene(0), 0);
            rasterizer->SetBlending(4, 5, 0);
            EXPECT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
            ui.LockUIForCopyData();
            ui.CopyData();
            ui.UnlockUIForCopyData();
            ui.DrawPolygons();
            ui.DrawTextA();
            EXPECT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            // Read before ShowScene, as a back buffer's contents need not survive being presented.
            EXPECT_EQ(rasterizer->ReadBackBuffer(0, picture.pixels, w, h), 0);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
            ui.PopAll();
            // The popped form gets its cycles while the globals, fonts and database are still
            // there.
            for (int i = 0; i < 4; ++i) loop.RunCycle();
            gUserInterface = nullptr;
            gUIManager = nullptr;
            ZVReleaseFonts();
            UIManager::RemoveDatabase();
        }
        // `fonts` is a local, so the service pointer is withdrawn before it goes out of scope.
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
        for (auto& [name, texture] : loaded)
            if (texture != nullptr) texture->Dereference();
        path->Dereference();
        if (reference) {
            // The results are copied out before the teardown below ends this device.
            const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
            picture.lines = backend->LinePixels();
            picture.counts = backend->GetCounts();
        }
        DX8Fixture::TearDown();
        // Dropped so that the next Draw starts with a new rasterizer.
        rasterizer.reset();
        window = nullptr;
        return picture;
    }
};

TEST_F(MessageBoxDrawn, EveryKindDrawsAsTheReferenceDoes)
{
    const char* names[] = {"ok", "yes_no", "password"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(names[kind]);
        const Picture gl = Draw(false, kind);
        ASSERT_FALSE(HasFatalFailure());
        const Picture ref = Draw(true, kind);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(gl.pixels.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(ref.pixels.size(), gl.pixels.size());
        // A call the reference skipped would make its picture incomplete and the comparison
        // meaningless.
        EXPECT_EQ(ref.counts.skipped, 0u) << ref.counts.firstSkip;
        EXPECT_GT(ref.counts.draws, 3u);
        uitest::SavePicture(gl.pixels, kWidth, kHeight,
                            (std::string("message_box_") + names[kind] + "_screenshot.ppm").c_str());
        uitest::SavePicture(ref.pixels, kWidth, kHeight,
                            (std::string("message_box_") + names[kind] + "_reference.ppm").c_str());
        const uitest::Comparison c = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, kWidth, kHeight);
        EXPECT_EQ(c.mismatches, 0) << c.report;
        // Pixels on lines are counted apart and get an allowance of two per line plus eight: 10
        // lines may differ in 28 pixels.
        EXPECT_LE(c.lineMismatches, int(ref.counts.lines) * 2 + 8);
        // The box covers the middle of the screen.
        int covered = 0;
        // A window of 160 by 80 pixels, x from 240 to 399 and y from 200 to 279; more than 6400 of
        // its 12800 pixels must differ from the ground.
        for (unsigned long y = kHeight / 2 - 40; y < kHeight / 2 + 40; ++y)
            for (unsigned long x = kWidth / 2 - 80; x < kWidth / 2 + 80; ++x) {
                const uint8_t* p = &gl.pixels[(y * kWidth + x) * 4];
                // Bytes are in B, G, R order. The clear colour's red 0.1 is about 25 and its blue
                // 0.2 is 51; a pixel counts as covered when either is more than 3 away, so red 28
                // is still ground and 29 is not.
                covered += std::abs(int(p[2]) - 25) > 3 || std::abs(int(p[0]) - 51) > 3;
            }
        EXPECT_GT(covered, 160 * 80 / 2) << "the box is drawn in the middle";
    }
}

} // namespace
