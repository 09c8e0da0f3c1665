// The sample form of the built data set drawn through the plain rasterizer
// on OpenGL (Mesa under Xvfb): its backgrounds and table controls with their
// textures from the data folder. The screenshot is left beside the test
// program; chosen pixels are checked against the colours of the sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIIMECandidate.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/util/UResourceFile.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "UIReferenceComparison.h"

namespace {

constexpr unsigned long kWidth = 800, kHeight = 600;

class UISampleFormOnTheRasterizer : public dx8test::DX8Fixture {
public:
    using Change = std::function<void(UIManager&, UIForm&, UIFont*)>;
    // Draws form 10 of the built data set once, after `change` (which may
    // alter the opened form), into pixels.
    void DrawSampleForm(std::vector<uint8_t>& pixels, const Change& change);

protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
};

void UISampleFormOnTheRasterizer::DrawSampleForm(std::vector<uint8_t>& pixels, const Change& change)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
    const std::string game = dir;
    ASSERT_TRUE(std::filesystem::exists(game + "/data/db/dbuicontrols.dat")) << "the data set is not built";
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
        UIManager ui(&display, nullptr, 1, 32, &strings, 0);
        ASSERT_EQ(ui.LoadDatabase(path, ""), 0);
        ui.CreateBackgrounds();
        UIForm* form = ui.GetFormByID(10);
        ASSERT_NE(form, nullptr);
        ui.Push(form, false);
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 14, 0, 2);
        if (change) change(ui, *form, font);
        if (font != nullptr) font->Dereference();
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetBlending(4, 5, 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0), 0);
        ui.LockUIForCopyData();
        ui.CopyData();
        ui.UnlockUIForCopyData();
        ui.DrawPolygons();
        ui.DrawTextA();
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ASSERT_EQ(w, kWidth);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ui.PopAll();
        UIManager::RemoveDatabase();
    }
    UISetFontService(nullptr);
    GEFont::GetInterfaceManager()->ReleaseAll();
    for (auto& [name, texture] : loaded)
        if (texture != nullptr) texture->Dereference();
    path->Dereference();

}

TEST_F(UISampleFormOnTheRasterizer, BackgroundsAndTableControlsReachTheBackBuffer)
{
    std::vector<uint8_t> pixels;
    DrawSampleForm(pixels, nullptr);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * 4);
    {
        std::ofstream out("ui_sample_form_screenshot.ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            out.put(char(pixels[4 * i + 2])).put(char(pixels[4 * i + 1])).put(char(pixels[4 * i]));
    }
    auto channel = [&](unsigned long x, unsigned long y, int c) { return int(pixels[(y * kWidth + x) * 4 + size_t(2 - c)]); };
    auto near = [&](unsigned long x, unsigned long y, int r, int g, int b, int tolerance) {
        return std::abs(channel(x, y, 0) - r) <= tolerance && std::abs(channel(x, y, 1) - g) <= tolerance &&
               std::abs(channel(x, y, 2) - b) <= tolerance;
    };
    // The panel, tiled with the window from the top (a blend from 58, 50, 38
    // at its first row): a spot no control or frame covers.
    EXPECT_TRUE(near(3, 1, 58, 50, 38, 12)) << channel(3, 1, 0) << "," << channel(3, 1, 1) << "," << channel(3, 1, 2);
    // The status bar of index 13 (205, 212 to 390, 252) at 50 of 0 to 100 in
    // the record's colour 90, 150, 70: its left part filled, its right part
    // not (its text lies in the middle).
    EXPECT_TRUE(near(240, 232, 90, 150, 70, 3)) << channel(240, 232, 0) << "," << channel(240, 232, 1) << ","
                                                 << channel(240, 232, 2);
    EXPECT_FALSE(near(370, 232, 90, 150, 70, 3));
}

// Opens everything the sample form can show at once: the combo box's list,
// a selection in the notes box, a composition there and the candidate box.
UISampleFormOnTheRasterizer::Change OpenEverything(bool& listOpen, bool& selected, bool& candidate)
{
    return [&](UIManager& ui, UIForm& form, UIFont* font) {
        auto* combo = dynamic_cast<UIComboBox*>(form.GetControl(4));
        auto* name = dynamic_cast<UIEditBox*>(form.GetControl(7));
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(name, nullptr);
        // The candidate box belongs to the edit box holding the keyboard:
        // it opens before the combo box takes the keyboard for its list.
        name->TabbedTo();
        name->SelectText(3, 0, 0, 0);
        UWideString text;
        name->GetSelectedText(text);
        selected = text == UWideString("Not");
        // A composition begins in place of the selection; its candidates
        // are listed in the candidate box.
        ASSERT_EQ(name->OpenIMECompositionString(), 0);
        ASSERT_NE(font, nullptr);
        ui.CreateIMECandidateWindow(font);
        ui.OpenIMECandidateWindow();
        const std::vector<unsigned char> list =
            UIIMECandidateList::Build({UWideString("one"), UWideString("two"), UWideString("three")}, 1);
        ui.ChangeIMECandidateWindow(0, 3, list.data());
        candidate = ui.GetCandidateWindowOpen();
        combo->OpenListBox();
        listOpen = combo->GetIsListBoxOpen();
        ui.RedrawAll();
    };
}

// An open combo box, an edit box with its caret and a selection, and the
// candidate box over it: each changes the pixels of its own area from the
// closed form's.
TEST_F(UISampleFormOnTheRasterizer, OpenComboBoxEditSelectionAndCandidateBox)
{
    std::vector<uint8_t> closed, open;
    DrawSampleForm(closed, nullptr);
    ASSERT_FALSE(HasFailure());
    bool listOpen = false, selected = false, candidate = false;
    DrawSampleForm(open, OpenEverything(listOpen, selected, candidate));
    ASSERT_EQ(open.size(), closed.size());
    EXPECT_TRUE(listOpen);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(candidate);
    {
        std::ofstream out("ui_sample_form_open_screenshot.ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            out.put(char(open[4 * i + 2])).put(char(open[4 * i + 1])).put(char(open[4 * i]));
    }
    auto changed = [&](unsigned long x0, unsigned long y0, unsigned long x1, unsigned long y1) {
        int n = 0;
        for (unsigned long y = y0; y <= y1; ++y)
            for (unsigned long x = x0; x <= x1; ++x) {
                const size_t i = (y * kWidth + x) * 4;
                n += closed[i] != open[i] || closed[i + 1] != open[i + 1] || closed[i + 2] != open[i + 2];
            }
        return n;
    };
    // The combo box (10, 104 to 195, 144) opens its list below itself.
    EXPECT_GT(changed(10, 146, 195, 300), 500);
    // The notes box (595, 104 to 780, 154): its text from the composition on
    // and its caret.
    EXPECT_GT(changed(595, 104, 780, 154), 50);
    // Below the form's visible controls nothing changes.
    EXPECT_EQ(changed(220, 400, 580, 599), 0);
}

// The same open form drawn on the display layer's CPU reference from the
// very same calls: it agrees with OpenGL within one step per channel. Both
// pictures are left beside the test program.
TEST_F(UISampleFormOnTheRasterizer, OpenFormDrawsAsTheReferenceDoes)
{
    bool listOpen = false, selected = false, candidate = false;
    std::vector<uint8_t> gl, ref;
    DrawSampleForm(gl, OpenEverything(listOpen, selected, candidate));
    ASSERT_FALSE(HasFailure());
    TearDown();
    rasterizer.reset();
    window = nullptr;
    Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
          d3d::test::ReferenceBackend::MakeFactory());
    ASSERT_FALSE(HasFailure());
    DrawSampleForm(ref, OpenEverything(listOpen, selected, candidate));
    ASSERT_FALSE(HasFailure());
    const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->GetCounts().skipped, 0u) << backend->GetCounts().firstSkip;
    EXPECT_GT(backend->GetCounts().draws, 20u);
    EXPECT_TRUE(listOpen && selected && candidate);
    uitest::SavePicture(ref, kWidth, kHeight, "ui_sample_form_open_reference.ppm");
    const uitest::Comparison c = uitest::ComparePictures(gl, ref, backend->LinePixels(), kWidth, kHeight);
    EXPECT_EQ(c.mismatches, 0) << c.report;
    EXPECT_LE(c.lineMismatches, int(backend->GetCounts().lines) * 2 + 8);
}

} // namespace
