// Queued text with its shadow drawn on the OpenGL backend, compared with a
// reference image composed on the CPU from the fonts layer's coverage.

#include <gtest/gtest.h>

#include "corvane/graphics/GEText.h"
#include "platform/d3d/tests/GlFixture.h"
#include "plugins/display/common/DX8FontInterface.h"
#include "plugins/display/common/DX8TextQueue.h"

namespace {

using namespace d3d;

// Shared by the device's back buffer and the reference picture, so that pixel i means the same
// place in both.
constexpr uint32_t kWidth = 160, kHeight = 40;

class QueuedTextDrawing : public d3d::test::GlDevice {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        PresentParameters pp = Params();
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        MakeDevice(Create::HardwareVertexProcessing, pp);
    }
};

// Blends `color` (A8R8G8B8) over the picture where the text's coverage lies.
void Blend(std::vector<double>& rgb, PGFontHandle font, const char* text, int32_t x, int32_t y, uint32_t color)
{
    // One coverage byte for each pixel of the whole picture, so it is indexed with the same py *
    // kWidth + px as the colours.
    PGCoverage c{int32_t(kWidth), int32_t(kHeight),
                 std::vector<uint8_t>(size_t(kWidth) * kHeight)};
    int32_t w = 0, h = 0;
    PGGetTextExtentPoint(font, text, int32_t(std::strlen(text)), w, h);
    PGDrawText(font, text, int32_t(std::strlen(text)), x, y, c);
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px) {
            // Pixels outside the measured box of the text keep their old colour.
            if (int32_t(px) < x || int32_t(px) >= x + w || int32_t(py) < y || int32_t(py) >= y + h) continue;
            // Coverage 128 with an opaque colour gives about 0.502. White over the grey value 96
            // then becomes 255 * 0.502 + 96 * 0.498, about 176.
            const double a = c.alpha[py * kWidth + px] / 255.0 * ((color >> 24) & 0xFF) / 255.0;
            for (int k = 0; k < 3; ++k) {
                // The shifts 16, 8 and 0 pick red, green and blue in turn.
                double& v = rgb[(py * kWidth + px) * 3 + k];
                v = ((color >> (16 - 8 * k)) & 0xFF) * a + v * (1 - a);
            }
        }
}

TEST_F(QueuedTextDrawing, ShadowedTextMatchesTheReferenceImage)
{
    GEFont* font = GEFont::FindOrCreateFont("Tahoma", 16, kgeFontStyleShadowed, 2);
    // The test holds the first reference and gives it back at the end; the queue holds its own
    // only until DrawQueued returns.
    auto* fi = new DX8FontInterface(font, nullptr, 0, [this] { return device.Get(); });
    DX8TextQueue queue;
    GEText text(font);
    text.SetText("Dark text, light shadow");
    text.SetLocation(6.0f, 9.0f);
    text.SetFgColor(GEColor(0.0f, 0.0f, 0.0f));
    // Keeps the clear colour behind the letters, and lets Queue be called with an empty background
    // function.
    text.SetIsTransparent(true);
    device->Clear(0, nullptr, ClearFlag::Target, 0xFF606060, 1.0f, 0);
    device->BeginScene();
    queue.Queue(fi, text, nullptr, {});
    queue.DrawQueued(device.Get(), int32_t(kWidth), int32_t(kHeight));
    device->EndScene();
    const std::vector<Texel8> actual = ReadBack();

    // Starts from 0x60 in all three channels, the colour the device was cleared to.
    std::vector<double> expected(size_t(kWidth) * kHeight * 3, double(0x60));
    // The order of the two calls matters: the white shadow lies one pixel right and down, at 7,
    // 10, and the black text at 6, 9 is blended over it.
    Blend(expected, font->GetOSFont(), "Dark text, light shadow", 7, 10, 0xFFFFFFFF);
    Blend(expected, font->GetOSFont(), "Dark text, light shadow", 6, 9, 0xFF000000);
    int worst = 0;
    size_t changed = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const int e[3] = {int(expected[3 * i] + 0.5), int(expected[3 * i + 1] + 0.5), int(expected[3 * i + 2] + 0.5)};
        worst = std::max({worst, std::abs(e[0] - actual[i].r), std::abs(e[1] - actual[i].g), std::abs(e[2] - actual[i].b)});
        changed += actual[i].r != 0x60;
    }
    // Allows small rounding differences between the device's blending and the doubles used here.
    EXPECT_LE(worst, 2);
    // Guards against a picture where next to nothing was drawn.
    EXPECT_GT(changed, 100u);
    fi->Dereference();
}

}  // namespace
