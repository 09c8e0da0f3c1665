// The interface layer over a scene in a frame that fades at brightness 0.5,
// drawn twice through the plain rasterizer: on OpenGL (Mesa under Xvfb) and
// on the display layer's CPU reference fed the very same calls. The two
// pictures agree within one step per channel (pixels lines touched by
// presence only); the scene under the veil is halved, the form over it is
// not. Both pictures are left beside the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "DX8Fixture.h"
#include "PictureFixture.h"
#include "SceneProgram.h"
#include "UIReferenceComparison.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

constexpr unsigned long kWidth = 256, kHeight = 192;

// The scene: four coloured quarters of the screen.
class QuartersLayer : public ZVRenderObject {
public:
    explicit QuartersLayer(GERasterizer* r) : mR(r) {}
    void Render() override
    {
        const float w = float(kWidth) / 2.0f, h = float(kHeight) / 2.0f;
        const GEColor colours[4] = {GEColor(1.0f, 0.0f, 0.0f), GEColor(0.0f, 1.0f, 0.0f), GEColor(0.0f, 0.0f, 1.0f),
                                    GEColor(1.0f, 1.0f, 1.0f)};
        for (int q = 0; q < 4; ++q) {
            const GERectangle r(w * float(q % 2), h * float(q / 2), w * float(q % 2 + 1), h * float(q / 2 + 1));
            mR->Clear(colours[q], &r, 0);
        }
    }

private:
    GERasterizer* mR;
};

using rendergltest::Picture;

class ZVUserInterfaceGl : public rendergltest::PictureFixture {
protected:
    void SetUp() override { D3D_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 0.0f, 0.0f));
        ZVROUserInterface::sSceneBrightness.store(1.0f);
        dx8test::DX8Fixture::TearDown();
    }

    Picture Draw(bool reference)
    {
        return DrawPicture(reference, kWidth, kHeight, [&](std::vector<uint8_t>& pixels) { DrawFrame(pixels); });
    }

    // One frame of the graphics thread's, drawn here on the thread that owns
    // the context: the scene, then the interface with its veil and a form.
    void DrawFrame(std::vector<uint8_t>& pixels)
    {
        GETexture* checker = scene::MakeChecker(screen, *manager);
        ASSERT_NE(checker, nullptr);
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIGEFontService fonts;
        UISetFontService(&fonts);
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 10, 0, 0);
        ASSERT_NE(font, nullptr);
        GEBitmap* look = new GEBitmap();
        look->SetTexture(checker);
        look->SetScale(4.0f);
        {
            UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
            UIForm form(4, 1, &ui, 1, true);
            form.GetEntityGroup(0)->Enable();
            UIButton button(1, look, nullptr, nullptr, GERectangle(8.0f, 8.0f, 23.0f, 23.0f), &form, 0, 0, 0, 0, false);
            UIStatusBar bar(2, GERectangle(140.0f, 20.0f, 240.0f, 30.0f), &form, 1, 0, 0, 0);
            bar.SetRange(0, 100);
            bar.SetCurrentRangeValue(40);
            bar.SetStatusBarColor(GEColor(1.0f, 1.0f, 0.0f));
            UITextLabel label(font, 3, GERectangle(40.0f, 120.0f, 150.0f, 140.0f), &form, 0, 2, 1, 0, 0);
            UIStyledText white(*label.GetGEText());
            white.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
            white.SetFlag(UIStyledText::kTransparent, true);
            label.ChangeGEText(&white);
            label.GetTextObject()->SetDefaultText(&white, false);
            label.SetBgColor(GEColor(0.0f, 0.4f, 0.6f));
            label.SetBgOpacity(1.0f);
            label.SetText(UWideString("Halved"));
            std::vector<UIControl*> controls = {&button, &bar, &label};
            for (UIControl* c : controls) form.AddControl(c, 0);
            ui.Push(&form, false);
            form.SetOpacityModifier(1.0f);

            gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
            ZVGraphics graphics(rasterizer.get(), 0, &ui);
            gGraphicsThread = &graphics;
            // The layers as the game installs them: terrain first (the view
            // update and depth states), the scene, the interface last.
            ZVROTerrain terrain;
            QuartersLayer quarters(rasterizer.get());
            ZVROUserInterface layer(&ui);
            graphics.PostAddRenderObject(&terrain);
            graphics.PostAddRenderObject(&quarters);
            graphics.PostAddRenderObject(&layer);
            graphics.PostFadeOut(2000);
            graphics.SynchronizeWithGraphicsThread(false);
            for (uint32_t t : {1000u, 2000u}) { // 1000 ms into 2000: brightness 0.5
                TMFixTimeForTesting(true, t);
                // The display keeps dirty rectangles: the whole form is
                // asked for again over the newly drawn scene.
                ui.LockUIForCopyData();
                ui.RedrawAll();
                ui.UnlockUIForCopyData();
                graphics.RenderFrame(false, false);
            }
            EXPECT_FLOAT_EQ(graphics.GetFrameEffects().mBrightness, 0.5f);
            unsigned long w = 0, h = 0;
            ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
            ASSERT_EQ(w, kWidth);
            ASSERT_EQ(h, kHeight);
            graphics.PostRemoveAllRenderObjects();
            graphics.SynchronizeWithGraphicsThread(false);
            graphics.StopThread();
            gGraphicsThread = nullptr;
            ZVROUserInterface::sSceneBrightness.store(1.0f);
            ui.PopAll();
            for (UIControl* c : controls) form.RemoveControl(c, 0);
        }
        look->Dereference();
        font->Dereference();
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
        checker->Dereference();
    }
};

const uint8_t* At(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y)
{
    return &pixels[(size_t(y) * kWidth + x) * 4]; // B, G, R, X
}

TEST_F(ZVUserInterfaceGl, TheInterfaceOverAHalfFadedSceneDrawsAsTheReferenceDoes)
{
    const Picture gl = Draw(false);
    if (HasFatalFailure() || IsSkipped()) return;
    const Picture ref = Draw(true);
    if (HasFatalFailure()) return;
    EXPECT_GT(ref.counts.draws, 3u) << "the veil and the form were drawn on the reference";
    uitest::Comparison c;
    ASSERT_TRUE(rendergltest::CompareWithTheReference(gl, ref, kWidth, kHeight, "halvenmoor_ui_layer", c));
    EXPECT_EQ(c.mismatches, 0) << c.report;
    EXPECT_LE(c.lineMismatches, int(ref.counts.lines) * 2 + 8);

    // The scene is halved under the veil: red top left, white bottom right.
    for (const Picture* p : {&gl, &ref}) {
        const uint8_t* red = At(p->pixels, 100, 60);
        EXPECT_NEAR(int(red[2]), 128, 1);
        EXPECT_LE(int(red[1]), 1);
        const uint8_t* white = At(p->pixels, 230, 180);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(int(white[k]), 128, 1);
        // The form is drawn over the veil at full strength: the label's
        // background (0, 0.4, 0.6) on its left edge, before its text.
        const uint8_t* label = At(p->pixels, 41, 138);
        EXPECT_NEAR(int(label[1]), 102, 1);
        EXPECT_NEAR(int(label[0]), 153, 1);
    }
}

} // namespace
