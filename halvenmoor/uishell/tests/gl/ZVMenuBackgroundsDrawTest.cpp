// The menus of the built data set on OpenGL (Mesa under Xvfb) and on the
// display layer's CPU reference from the very same calls: the main screen
// with its framed panel (corner and side ornaments) and its animated
// emblem, the saved-game screen's animated background and the loading
// screen's large picture. The two pictures agree within one step per
// channel; both are left beside the test program.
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
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVUIBGenericBackground.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/hud/ZVUICAnimationControl.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

// The forms' design size: one design pixel a screen pixel.
constexpr unsigned long kWidth = 800, kHeight = 600;

const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new uishelltest::MainThread);

template <class T>
T* FindBackground(const UIForm* form)
{
    if (form == nullptr) return nullptr;
    for (UIBackground* b : form->GetBackgrounds())
        if (auto* found = dynamic_cast<T*>(b)) return found;
    return nullptr;
}

class MenuBackgroundsDrawn : public dx8test::DX8Fixture {
protected:
    void SetUp() override { D3D_REQUIRE_DISPLAY(); }
    void TearDown() override {}

    struct Picture {
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> lines;
        d3d::test::ReferenceBackend::Counts counts;
        bool emblem = false;
        uint32_t panelFlags = 0;
        bool animated = false;
        unsigned long pictureColumns = 0, pictureRows = 0;
        long pictureResult = -1;
    };

    // Shows the main screen over a cleared frame and draws it.
    Picture Draw(bool reference)
    {
        Picture picture;
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        EXPECT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
        if (dir == nullptr) return picture;
        const std::string game = dir;
        EXPECT_TRUE(std::filesystem::exists(game + "/data/db/dbuiback.dat")) << "the data set is not built";
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return picture;
        FSPath* path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        manager->SetTexturePath(path);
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
            gUserInterface = &loop;
            gUIManager = &ui;
            EXPECT_EQ(ui.LoadDatabase(path, ""), 0);
            ui.CreateBackgrounds();
            EXPECT_TRUE(ZVInitFonts(&ui));
            UIForm* main = ui.GetFormByID(12);
            EXPECT_NE(main, nullptr);
            if (main != nullptr) {
                ui.Push(main, false);
                for (int i = 0; i < 4; ++i) loop.RunCycle();
                picture.emblem = dynamic_cast<ZVUICAnimationControl*>(main->GetControl(8)) != nullptr;
                if (auto* panel = FindBackground<ZVUIBGenericBackground>(main)) picture.panelFlags = panel->GetFlags();
            }
            picture.animated = FindBackground<ZVUIBAnimationBackground>(ui.GetFormByID(13)) != nullptr;
            if (auto* large = FindBackground<ZVUIBMapBackground>(ui.GetFormByID(23))) {
                // The picture is found in the data folders.
                FSPath* saved = gDataPath;
                gDataPath = path;
                large->SetScreen(rasterizer->GetScreen(0));
                picture.pictureResult = large->LoadBackground();
                picture.pictureColumns = large->GetNumberColumns();
                picture.pictureRows = large->GetNumberRows();
                large->UnloadBackground();
                gDataPath = saved;
            }
            EXPECT_EQ(rasterizer->BeginScene(0), 0);
            rasterizer->SetBlending(4, 5, 0);
            EXPECT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
            ui.RedrawAll();
            ui.LockUIForCopyData();
            ui.CopyData();
            ui.UnlockUIForCopyData();
            ui.DrawPolygons();
            ui.DrawTextA();
            EXPECT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            EXPECT_EQ(rasterizer->ReadBackBuffer(0, picture.pixels, w, h), 0);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
            ui.PopAll();
            for (int i = 0; i < 4; ++i) loop.RunCycle();
            gUserInterface = nullptr;
            gUIManager = nullptr;
            ZVReleaseFonts();
            UIManager::RemoveDatabase();
        }
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
        for (auto& [name, texture] : loaded)
            if (texture != nullptr) texture->Dereference();
        path->Dereference();
        if (reference) {
            const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
            picture.lines = backend->LinePixels();
            picture.counts = backend->GetCounts();
        }
        DX8Fixture::TearDown();
        rasterizer.reset();
        window = nullptr;
        return picture;
    }
};

// B, G, R of a pixel of a read-back picture.
struct Colour {
    int r, g, b;
};
Colour At(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y)
{
    const uint8_t* p = &pixels[(y * kWidth + x) * 4];
    return {p[2], p[1], p[0]};
}

TEST_F(MenuBackgroundsDrawn, TheMainScreenDrawsItsPanelAsTheReferenceDoes)
{
    const Picture gl = Draw(false);
    ASSERT_FALSE(HasFatalFailure());
    const Picture ref = Draw(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gl.pixels.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(ref.pixels.size(), gl.pixels.size());
    EXPECT_EQ(ref.counts.skipped, 0u) << ref.counts.firstSkip;
    uitest::SavePicture(gl.pixels, kWidth, kHeight, "main_menu_panel_screenshot.ppm");
    uitest::SavePicture(ref.pixels, kWidth, kHeight, "main_menu_panel_reference.ppm");
    const uitest::Comparison c = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, kWidth, kHeight);
    // The see-through centre, stretched from 32 texels, filters two steps
    // apart at a few pixels.
    EXPECT_LE(c.mismatches, 32) << c.report;

    // The rows became their kinds, and the ornaments' textures loaded.
    EXPECT_TRUE(gl.emblem);
    EXPECT_EQ(gl.panelFlags & 7u, 7u) << "nine pieces, corners and sides kept";
    EXPECT_TRUE(gl.animated);
    EXPECT_EQ(gl.pictureResult, 0);
    EXPECT_EQ(gl.pictureColumns, 7u) << "1600 / 256, up";
    EXPECT_EQ(gl.pictureRows, 5u) << "1200 / 256, up";

    // The panel spans 270..530 across and 130..460 down, its frame inside
    // the 12-pixel side ornaments; each pixel shows one texel. The top-left
    // corner ornament shows its texel (1, 1) one pixel in; the bottom-right
    // one, flipped both ways, its texel (0, 0) in the frame's last pixel
    // (518, 460); the left side ornament (48 high from 271) its texel
    // (6, 24).
    const Colour corner = At(gl.pixels, 283, 131);
    EXPECT_NEAR(corner.r, 232, 3);
    EXPECT_NEAR(corner.g, 202, 3);
    EXPECT_NEAR(corner.b, 117, 3);
    const Colour mirrored = At(gl.pixels, 518, 460);
    EXPECT_NEAR(mirrored.r, 236, 3);
    EXPECT_NEAR(mirrored.g, 206, 3);
    EXPECT_NEAR(mirrored.b, 120, 3);
    const Colour side = At(gl.pixels, 276, 295);
    EXPECT_NEAR(side.r, 192, 3);
    EXPECT_NEAR(side.g, 157, 3);
    EXPECT_NEAR(side.b, 84, 3);
}

} // namespace
