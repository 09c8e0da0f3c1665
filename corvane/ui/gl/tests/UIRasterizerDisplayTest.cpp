// A form drawn by the UI manager through the plain rasterizer on OpenGL
// (Mesa under Xvfb): a stretched textured background and a filled control,
// read back from the back buffer and checked against the texels and colours
// they were made of.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "platform/d3d/tests/GlFixture.h"
#include "UITestSupport.h"

namespace {

// Both tests index the read-back picture as y * kWidth + x, so the window must have this size and
// the shapes must stay inside 64 x 64.
constexpr unsigned long kWidth = 64, kHeight = 64;

class UIOnTheRasterizer : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
};

// Right and bottom name the last pixel covered, not the one after it: At(8, 8, 39, 39) spans 39 -
// 8 + 1 = 32 pixels each way.
UILayoutUtility At(float l, float t, float r, float b)
{
    UILayoutUtility layout;
    layout.SetLeft(0, l);
    layout.SetTop(0, t);
    layout.SetRight(0, r);
    layout.SetBottom(0, b);
    return layout;
}

TEST_F(UIOnTheRasterizer, FormDrawsItsBackgroundAndControlThroughTheRasterizer)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    // The display finds textures by name through this function. Every name but "checker" gives
    // null, which is how the checks below reach the path for a missing texture.
    UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, [&](const char* name) -> GETexture* {
        return std::strcmp(name, "checker") == 0 ? checker : nullptr;
    });
    unsigned long tw = 0, th = 0;
    ASSERT_TRUE(display.GetTextureSize("checker", tw, th));
    EXPECT_EQ(tw, 4u);
    EXPECT_EQ(th, 4u);
    EXPECT_FALSE(display.GetTextureSize("missing", tw, th));
    // A quad whose texture cannot be found is refused with 3. This is tried before BeginScene, so
    // it leaves nothing in the picture compared later.
    EXPECT_EQ(display.DrawQuad(UIDisplayQuad{UWideString("missing"), GERectangle(0.0f, 0.0f, 4.0f, 4.0f),
                                             GERectangle(0.0f, 0.0f, 3.0f, 3.0f), 1.0f}),
              3);

    // Declared outside the block so that the picture outlives the manager and the form, which are
    // gone by the time it is compared.
    std::vector<uint8_t> pixels;
    {
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(1, 1, &ui, 1, false);
        form.GetEntityGroup(0)->Enable();
        // 4 x 4 texels stretched over 32 x 32 pixels: 8 pixels a texel.
        form.AddBackground(new UIBitmapBackground(1, "checker", false, GERectangle(0.0f, 0.0f, 4.0f, 4.0f),
                                                  At(8, 8, 39, 39), &form, 1, true));
        // The rectangle includes its last pixel, so 44 to 55 is 12 pixels; the comparison below
        // writes the same range as x >= 44 && x < 56.
        uitest::TestControl box(7, GERectangle(44.0f, 44.0f, 55.0f, 55.0f), &form, 0);
        box.SetBgColor(GEColor(1.0f, 0.0f, 0.0f));
        box.SetBgOpacity(1.0f);
        form.AddControl(&box, 0);
        ui.Push(&form, false);

        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0), 0);
        // CopyData runs between the lock and unlock calls, and DrawPolygons comes after it, inside
        // the scene.
        ui.LockUIForCopyData();
        ui.CopyData();
        ui.UnlockUIForCopyData();
        ui.DrawPolygons();
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        // The picture is read after EndScene but before ShowScene, because a back buffer need not
        // keep its contents once it has been shown.
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ui.PopAll();
        // The box lives on the stack and is destroyed before the form. Without this call the form
        // would be left holding a pointer to a dead control.
        form.RemoveControl(&box, 0);
    }

    // Expected: the texel of each 8 x 8 block (filtering mixes in a little of
    // the neighbours near block edges), red in the control, black elsewhere.
    int bad = 0;
    std::ostringstream report;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; ++x) {
            const uint8_t* g = &pixels[(y * kWidth + x) * 4]; // B, G, R, A
            int r = 0, gr = 0, b = 0, allow = 0;
            if (x >= 8 && x < 40 && y >= 8 && y < 40) {
                // For x = 20 the texel column is (20 - 8) / 8 = 1 and the place within the block
                // is 4, so the pixel is compared; x = 16 gives place 0 and is skipped.
                const unsigned tx = unsigned(x - 8) / 8, ty = unsigned(y - 8) / 8;
                const unsigned in = unsigned(x - 8) % 8, jn = unsigned(y - 8) % 8;
                if (in == 0 || in == 7 || jn == 0 || jn == 7) continue; // block edges blend
                // The texel is packed as 0xRRGGBB, while the picture stores blue first; hence g[2]
                // is compared with red and g[0] with blue.
                const uint32_t t = scene::Texel(tx, ty);
                r = int((t >> 16) & 0xFF);
                gr = int((t >> 8) & 0xFF);
                b = int(t & 0xFF);
                allow = 24;
            } else if (x >= 44 && x < 56 && y >= 44 && y < 56) {
                r = 255;
                allow = 1;
            } else {
                allow = 1;
            }
            // The bytes are promoted to int before the subtraction, so 0 - 255 gives -255 and a
            // difference of 255 instead of wrapping round.
            if (std::abs(g[2] - r) > allow || std::abs(g[1] - gr) > allow || std::abs(g[0] - b) > allow) {
                // Every differing pixel is counted, but the message lists the first eight.
                if (++bad <= 8)
                    report << " (" << x << "," << y << ") got " << int(g[2]) << "," << int(g[1]) << "," << int(g[0])
                           << " expected " << r << "," << gr << "," << b << ";";
            }
        }
    EXPECT_EQ(bad, 0) << "pixels that differ:" << report.str();
    // The test's reference is given up only once drawing and reading back are finished.
    checker->Dereference();
}

// Control borders come as one-pixel lines: the first colour along the top
// and the left, the second along the bottom and the right, the left and
// right columns drawn last. A slanted line covers its middle.
TEST_F(UIOnTheRasterizer, BordersAndLinesLandOnTheirPixels)
{
    UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
    const GEColor dark(0.0f, 0.0f, 1.0f), light(0.0f, 1.0f, 0.0f);
    // The border colours are static, shared by all controls and not kept in the box, so they
    // outlast this block and are replaced after it.
    UIControl::SetBorderColors(dark, light);
    std::vector<uint8_t> pixels;
    {
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(1, 1, &ui, 1, false);
        form.GetEntityGroup(0)->Enable();
        // With the last pixel included, the box covers 10 to 29, so its right column is x = 29 and
        // its bottom row y = 29.
        uitest::TestControl box(7, GERectangle(10.0f, 10.0f, 29.0f, 29.0f), &form, 0);
        box.SetWidthBorderThickness(1);
        box.SetHeightBorderThickness(1);
        box.SetBorderOpacity(1.0f);
        form.AddControl(&box, 0);
        ui.Push(&form, false);

        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0), 0);
        ui.LockUIForCopyData();
        ui.CopyData();
        ui.UnlockUIForCopyData();
        ui.DrawPolygons();
        EXPECT_EQ(display.DrawLine(40.0f, 40.0f, 60.0f, 60.0f, GEColor(1.0f, 0.0f, 0.0f), 1.0f), 0);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ui.PopAll();
        form.RemoveControl(&box, 0);
    }
    // Puts black and white in place of the blue and green, which would otherwise carry over into
    // later tests in the same process.
    UIControl::SetBorderColors(GEColor(0.0f, 0.0f, 0.0f), GEColor(1.0f, 1.0f, 1.0f));

    // Packs a pixel as 0xRRGGBB and drops the fourth byte, so that blue reads as 0x0000FF and can
    // be compared with one literal.
    auto at = [&](unsigned long x, unsigned long y) {
        const uint8_t* g = &pixels[(y * kWidth + x) * 4];
        return (uint32_t(g[2]) << 16) | (uint32_t(g[1]) << 8) | g[0];
    };
    int bad = 0;
    std::ostringstream report;
    // The scan stops at 39, short of the red line, which starts at (40, 40).
    for (unsigned long y = 0; y < 40; ++y)
        for (unsigned long x = 0; x < 40; ++x) {
            uint32_t expected = 0;
            const bool inside = x >= 10 && x <= 29 && y >= 10 && y <= 29;
            // Columns are tested before rows because they are drawn last and own the corners: (29,
            // 10) is expected green although the top row is blue, and (10, 29) blue although the
            // bottom row is green.
            if (inside && x == 10) expected = 0x0000FF;
            else if (inside && x == 29) expected = 0x00FF00;
            else if (inside && y == 10) expected = 0x0000FF;
            else if (inside && y == 29) expected = 0x00FF00;
            if (at(x, y) != expected && ++bad <= 8)
                report << " (" << x << "," << y << ") got " << std::hex << at(x, y) << " expected " << expected << std::dec << ";";
        }
    EXPECT_EQ(bad, 0) << "border pixels that differ:" << report.str();
    // Two points on the line's diagonal must be pure red. The two black points lie on the opposite
    // diagonal of the same square, where x + y = 100, so a line drawn with its slope mirrored
    // would fail.
    EXPECT_EQ(at(50, 50), 0xFF0000u);
    EXPECT_EQ(at(45, 45), 0xFF0000u);
    EXPECT_EQ(at(45, 55), 0u);
    EXPECT_EQ(at(55, 45), 0u);
}

} // namespace
