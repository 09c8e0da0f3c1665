// One form with every kind of control in its looks, drawn by the UI manager
// through the plain rasterizer twice: on OpenGL (Mesa under Xvfb) and on the
// display layer's CPU reference fed the very same calls. The two pictures
// agree within one step per channel; pixels lines touched are compared by
// presence only, since line rules differ between rasterisers. Both pictures
// are left beside the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIGraph.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UGraph.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "UIReferenceComparison.h"

namespace {

constexpr unsigned long kWidth = 192, kHeight = 128;

class UIControlsAgainstTheReference : public dx8test::DX8Fixture {
protected:
    void SetUp() override { D3D_REQUIRE_DISPLAY(); }

    struct Picture {
        std::vector<uint8_t> pixels;  // B, G, R, X per pixel
        std::vector<uint8_t> lines;   // reference only: pixels lines touched
        std::vector<uint8_t> ties;    // reference only: channels on a rounding tie
        d3d::test::ReferenceBackend::Counts counts;
    };

    // Draws the form on OpenGL or on the CPU reference, at the given fade.
    Picture Draw(bool reference, float opacity)
    {
        Picture picture;
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return picture;
        DrawForm(opacity, picture.pixels);
        if (reference) {
            const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
            picture.lines = backend->LinePixels();
            picture.ties = backend->Target().tolerance;
            picture.counts = backend->GetCounts();
        }
        TearDown();
        rasterizer.reset();
        window = nullptr;
        return picture;
    }

    void DrawForm(float opacity, std::vector<uint8_t>& pixels)
    {
        GETexture* checker = scene::MakeChecker(screen, *manager);
        ASSERT_NE(checker, nullptr);
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIGEFontService fonts;
        UISetFontService(&fonts);
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 10, 0, 0);
        ASSERT_NE(font, nullptr);
        auto bitmap = [&](float scale) {
            auto* b = new GEBitmap();
            b->SetTexture(checker);
            b->SetScale(scale);
            return b;
        };
        {
            UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
            UIForm form(12, 1, &ui, 1, true);
            form.GetEntityGroup(0)->Enable();
            GEBitmap* normal = bitmap(3.0f);
            GEBitmap* pressedLook = bitmap(2.0f);
            // A button as it stands and one held down.
            UIButton standing(1, normal, nullptr, nullptr, GERectangle(2.0f, 2.0f, 13.0f, 13.0f), &form, 0, 0, 0, 0, false);
            UIButton held(2, normal, nullptr, pressedLook, GERectangle(16.0f, 2.0f, 27.0f, 13.0f), &form, 1, 0, 0, 0, false);
            held.ButtonDown();
            // A scalable button at twice the width its bitmap was made for.
            const GERectangle source(1.0f, 0.0f, 3.0f, 4.0f);
            UIScalableButton wide(3, normal, nullptr, nullptr, source, source, source,
                                  GERectangle(30.0f, 2.0f, 53.0f, 13.0f), &form, 2, 0, false);
            // Checked and unchecked boxes.
            GEBitmap* box = bitmap(2.0f);
            GEBitmap* empty = bitmap(1.0f);
            UICheckBox checked(4, GERectangle(56.0f, 2.0f, 67.0f, 13.0f), &form, box, box, empty, empty, nullptr, 3,
                               0, 0, 0);
            checked.SetCheckedWithoutEventTrigger(true);
            UICheckBox unchecked(5, GERectangle(70.0f, 2.0f, 81.0f, 13.0f), &form, box, box, empty, empty, nullptr, 4,
                                 0, 0, 0);
            // A status bar at half of its range.
            UIStatusBar bar(6, GERectangle(2.0f, 18.0f, 82.0f, 25.0f), &form, 5, 0, 0, 0);
            bar.SetRange(0, 100);
            bar.SetCurrentRangeValue(50);
            bar.SetStatusBarColor(GEColor(1.0f, 0.0f, 0.0f));
            // A label with a bitmap in its corner and a background.
            UITextLabel label(font, 7, GERectangle(2.0f, 30.0f, 82.0f, 49.0f), &form, 0, 6, 1, 0, 0);
            UIStyledText white(*label.GetGEText());
            white.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
            white.SetFlag(UIStyledText::kTransparent, true);
            label.ChangeGEText(&white);
            label.GetTextObject()->SetDefaultText(&white, false);
            label.SetBgColor(GEColor(0.0f, 0.3f, 0.0f));
            label.SetBgOpacity(1.0f);
            label.SetText(UWideString("Label"));
            GEBitmap* corner = bitmap(2.0f);
            label.SetBitmap(corner);
            // A list with its selection and focus rectangle.
            UIStyledText listStyle(font);
            listStyle.SetFgColor(GEColor(1.0f, 1.0f, 0.5f));
            listStyle.SetFlag(UIStyledText::kTransparent, true);
            std::vector<UWideString> lines = {UWideString("Alpha"), UWideString("beta"), UWideString("Bravo")};
            UILBString list(8, lines, &listStyle, false, GERectangle(88.0f, 2.0f, 150.0f, 49.0f), &form, 7, 0, 0, 0);
            list.GetSelectedBackground()->SetColor(GEColor(0.0f, 0.0f, 1.0f));
            list.GetSelectedBackground()->SetOpacity(1.0f);
            list.SetFocusedRectColor(GEColor(1.0f, 1.0f, 1.0f));
            list.ChangeSelectionIndex(1, false, false);
            list.TabbedTo();
            // A line graph with its grid.
            UILineGraph graph(9, GERectangle(2.0f, 56.0f, 122.0f, 125.0f), &form, 8, 0, 0);
            graph.SetFont(font);
            UGraph data;
            UGraphSeries series;
            for (int x = 0; x <= 100; x += 10) series.AddDataPoint(UGraphPoint(x, (x * x) / 100), false, true);
            data.AddSeries(series);
            graph.SetGraph(data);
            graph.SetDrawGrid(true);
            // A tooltip with its shadow.
            UITextLabel tip(font, 10, GERectangle(130.0f, 60.0f, 185.0f, 75.0f), &form, 0, 9, 0, 0, 0);
            tip.GetTextObject()->SetDefaultText(&white, false);
            tip.SetBgColor(GEColor(0.5f, 0.2f, 0.0f));
            tip.SetBgOpacity(1.0f);
            tip.SetText(UWideString("Tip"));
            for (UIControl* c : std::initializer_list<UIControl*>{&standing, &held, &wide, &checked, &unchecked, &bar,
                                                                  &label, &list, &graph, &tip})
                form.AddControl(c, 0);
            form.SetHelpTextLabel(&tip);
            form.SetUseToolTips(true);
            form.SetToolTipShadowEnable(true);
            ui.Push(&form, false);
            form.SetPopup(&tip);
            form.SetOpacityModifier(opacity);
            ASSERT_EQ(rasterizer->BeginScene(0), 0);
            rasterizer->SetBlending(4, 5, 0); // source alpha over the rest, as the interface layer draws
            ASSERT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
            ui.LockUIForCopyData();
            ui.CopyData();
            ui.UnlockUIForCopyData();
            ui.DrawPolygons();
            ui.DrawTextA();
            ASSERT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
            ASSERT_EQ(w, kWidth);
            ASSERT_EQ(h, kHeight);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
            ui.PopAll();
            for (UIControl* c : std::initializer_list<UIControl*>{&standing, &held, &wide, &checked, &unchecked, &bar,
                                                                  &label, &list, &graph, &tip})
                form.RemoveControl(c, 0);
            for (GEBitmap* b : {normal, pressedLook, box, empty, corner}) b->Dereference();
        }
        font->Dereference();
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
        checker->Dereference();
    }

};

TEST_F(UIControlsAgainstTheReference, EveryControlDrawsAsTheReferenceDoesAlsoHalfFaded)
{
    for (const float opacity : {1.0f, 0.5f}) {
        const Picture gl = Draw(false, opacity);
        if (HasFatalFailure()) return;
        const Picture ref = Draw(true, opacity);
        if (HasFatalFailure()) return;
        ASSERT_EQ(gl.pixels.size(), ref.pixels.size());
        EXPECT_GT(ref.counts.draws, 10u) << "the form was drawn on the reference";
        EXPECT_EQ(ref.counts.skipped, 0u) << "every call lay within what the reference draws: " << ref.counts.firstSkip;
        if (opacity == 1.0f) {
            uitest::SavePicture(gl.pixels, kWidth, kHeight, "ui_all_controls_screenshot.ppm");
            uitest::SavePicture(ref.pixels, kWidth, kHeight, "ui_all_controls_reference.ppm");
        }
        const uitest::Comparison c = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, kWidth, kHeight);
        EXPECT_EQ(c.mismatches, 0) << "at opacity " << opacity << ":" << c.report;
        const int lineMismatches = c.lineMismatches;
        // Lines: each line pixel of one picture lies within a pixel of a line
        // pixel of the other; far fewer mismatch than lines drew.
        EXPECT_LE(lineMismatches, int(ref.counts.lines) * 2 + 8) << "at opacity " << opacity;
        // The picture is not empty: many pixels differ from the clear colour.
        int drawn = 0;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            drawn += std::abs(int(gl.pixels[4 * i + 2]) - 26) > 8 || std::abs(int(gl.pixels[4 * i]) - 51) > 8;
        EXPECT_GT(drawn, int(kWidth * kHeight / 6)) << "at opacity " << opacity;
    }
}

} // namespace
