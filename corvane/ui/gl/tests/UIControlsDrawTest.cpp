// Controls of a form drawn by the UI manager through the plain rasterizer on
// OpenGL (Mesa under Xvfb): a button's bitmap lands on its pixels and a
// label's text, queued on the rasterizer, is drawn after the text pass inside
// the label only.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "platform/d3d/tests/GlFixture.h"

namespace {

constexpr unsigned long kWidth = 96, kHeight = 64;

class UIControlsOnTheRasterizer : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
};

TEST_F(UIControlsOnTheRasterizer, ButtonBitmapAndLabelTextReachTheBackBuffer)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
    UIGEFontService fonts;
    UISetFontService(&fonts);
    std::vector<uint8_t> pixels;
    {
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(2, 1, &ui, 1, true);
        form.GetEntityGroup(0)->Enable();
        auto* bitmap = new GEBitmap();
        bitmap->SetTexture(checker);
        bitmap->SetScale(4.0f); // 16 x 16 pixels
        UIButton button(1, bitmap, nullptr, nullptr, GERectangle(4.0f, 4.0f, 19.0f, 19.0f), &form, 0, 0, 0, 0, false);
        bitmap->Dereference();
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 14, 0, 0);
        ASSERT_NE(font, nullptr);
        UITextLabel label(font, 2, GERectangle(30.0f, 20.0f, 89.0f, 43.0f), &form, 0, 1, 0, 0, 0);
        font->Dereference();
        UIStyledText white(*label.GetGEText());
        white.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
        label.ChangeGEText(&white);
        label.GetTextObject()->SetDefaultText(&white, false);
        label.SetText(UWideString("Hello, world, and more"));
        form.AddControl(&button, 0);
        form.AddControl(&label, 0);
        ui.Push(&form, false);

        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0), 0);
        ui.LockUIForCopyData();
        ui.CopyData();
        ui.UnlockUIForCopyData();
        ui.DrawPolygons();
        ui.DrawTextA();
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ui.PopAll();
        form.RemoveControl(&button, 0);
        form.RemoveControl(&label, 0);
    }
    UISetFontService(nullptr);
    // The fonts' interfaces on this rasterizer go before the rasterizer does.
    GEFont::GetInterfaceManager()->ReleaseAll();
    auto pixel = [&](unsigned long x, unsigned long y) {
        const uint8_t* g = &pixels[(y * kWidth + x) * 4];
        return 0xFF000000u | uint32_t(g[2]) << 16 | uint32_t(g[1]) << 8 | g[0];
    };
    // The button's bitmap: texel (tx, ty) over 4 x 4 pixels from (4, 4).
    for (unsigned ty = 0; ty < 4; ++ty)
        for (unsigned tx = 0; tx < 4; ++tx) EXPECT_EQ(pixel(4 + 4 * tx + 1, 4 + 4 * ty + 1), scene::Texel(tx, ty));
    // The label's text: bright pixels inside the label, none to its right or below.
    int inside = 0, outside = 0;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 24; x < kWidth; ++x) {
            const bool bright = (pixel(x, y) & 0xFF) > 128;
            const bool in = x >= 30 && x <= 89 && y >= 20 && y <= 43;
            (in ? inside : outside) += bright;
        }
    EXPECT_GT(inside, 40) << "the text was drawn";
    EXPECT_EQ(outside, 0) << "and clipped to the label";
    checker->Dereference();
}

} // namespace
