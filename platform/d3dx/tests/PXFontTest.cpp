// Text drawn by the font object on the OpenGL backend, compared with a
// reference image composed on the CPU from the fonts layer's coverage.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3dx/PXFont.h"

namespace {

using namespace d3d;

struct FontDeleter {
    void operator()(PGFont* font) const { PGDeleteFont(font); }
};

// Owns one PGFont and the d3dx::Font created from it. Reference composes its picture with that
// same PGFont, so a comparison tests placement, clipping and blending rather than the glyph
// shapes.
class FontDrawing : public d3d::test::GlDevice {
protected:
    static constexpr uint32_t kWidth = 192, kHeight = 48;

    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        PresentParameters pp = Params();
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        MakeDevice(Create::HardwareVertexProcessing, pp);
        PGFontRequest request;
        request.face = "Arial";
        request.height = -14;
        request.quality = kpgQualityAntialiased;
        osFont.reset(PGCreateFont(request));
        ASSERT_NE(nullptr, osFont);
        ASSERT_EQ(kOk, d3dx::CreateFont(device.Get(), osFont.get(), font.Receive()));
    }

    void TearDown() override
    {
        // `font` was created on the device, so it is released before the base TearDown runs.
        font.Reset();
        GlDevice::TearDown();
    }

    void Fill(uint32_t color)
    {
        device->Clear(0, nullptr, ClearFlag::Target, color, 1.0f, 0);
    }

    // The expected picture: the background with the text's coverage blended
    // over it in `color`, the pen at (x, y); `clip` limits the text.
    std::vector<Texel8> Reference(uint32_t background, const char* text, int32_t x, int32_t y, uint32_t color,
                                  const Rect& clip)
    {
        std::vector<Texel8> picture(size_t(kWidth) * kHeight);
        auto channel = [](uint32_t c, int shift) { return double((c >> shift) & 0xFF); };
        int32_t w = 0, h = 0;
        PGGetTextExtentPoint(osFont.get(), text, int32_t(std::strlen(text)), w, h);
        PGCoverage coverage{int32_t(kWidth), int32_t(kHeight), std::vector<uint8_t>(size_t(kWidth) * kHeight)};
        PGDrawText(osFont.get(), text, int32_t(std::strlen(text)), x, y, coverage);
        for (uint32_t py = 0; py < kHeight; ++py)
            for (uint32_t px = 0; px < kWidth; ++px) {
                // Ink counts only inside both the clip and the measured box from (x, y) to (x + w,
                // y + h); coverage beyond the text's extent is dropped from the expected picture.
                const bool inside = int32_t(px) >= clip.left && int32_t(px) < clip.right && int32_t(py) >= clip.top &&
                                    int32_t(py) < clip.bottom && int32_t(px) >= x && int32_t(px) < x + w &&
                                    int32_t(py) >= y && int32_t(py) < y + h;
                // Coverage and the colour's alpha multiply into one weight. Full coverage with
                // alpha 0x80 gives 128 / 255 = 0.502, so white over a red of 16 becomes 128 + 7.97
                // = 135.97, stored as 136 because the added 0.5 rounds to nearest.
                const double a = inside ? coverage.alpha[py * kWidth + px] / 255.0 * channel(color, 24) / 255.0 : 0.0;
                Texel8& t = picture[py * kWidth + px];
                t.r = uint8_t(channel(color, 16) * a + channel(background, 16) * (1 - a) + 0.5);
                t.g = uint8_t(channel(color, 8) * a + channel(background, 8) * (1 - a) + 0.5);
                t.b = uint8_t(channel(color, 0) * a + channel(background, 0) * (1 - a) + 0.5);
            }
        return picture;
    }

    // Largest channel difference, and how many pixels differ by more than one step.
    static void Compare(const std::vector<Texel8>& expected, const std::vector<Texel8>& actual, int& worst,
                        size_t& off)
    {
        // Both results are set before the size check, because a failed ASSERT_EQ returns from this
        // function alone and the caller goes on to read them.
        worst = 0;
        off = 0;
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const int d = std::max({std::abs(expected[i].r - actual[i].r), std::abs(expected[i].g - actual[i].g),
                                    std::abs(expected[i].b - actual[i].b)});
            worst = std::max(worst, d);
            if (d > 1) ++off;
        }
    }

    // Alpha takes no part: a pixel counts as inked when its red, green or blue differs from the
    // background.
    size_t InkedPixels(const std::vector<Texel8>& picture, const Texel8& background)
    {
        size_t n = 0;
        for (const Texel8& t : picture) n += (t.r != background.r || t.g != background.g || t.b != background.b);
        return n;
    }

    // Declared ahead of `font` so that it is destroyed after it.
    std::unique_ptr<PGFont, FontDeleter> osFont;
    Ref<d3dx::Font> font;
};

// With NoClip the rectangle does not cut the text, so several tests pass a 1 by 1 rectangle just
// to set the pen position.
constexpr uint32_t kPlain = d3dx::DT::NoPrefix | d3dx::DT::NoClip | d3dx::DT::SingleLine;

TEST_F(FontDrawing, TextMatchesTheReferenceImage)
{
    struct Case {
        const char* text;
        uint32_t background, color;
        int32_t x, y;
    };
    // White on black alone would hide swapped channels; the second row has unequal channels in its
    // colour, and the third adds an alpha of 0x80 over an uneven background.
    const Case cases[] = {
        {"Hello, world", 0xFF000000, 0xFFFFFFFF, 10, 8},
        {"Gold: 1250 (+15)", 0xFF404040, 0xFFFFD020, 3, 20},
        {"Half seen", 0xFF102030, 0x80FFFFFF, 40, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fill(c.background);
        ASSERT_EQ(kOk, device->BeginScene());
        Rect rect{c.x, c.y, c.x + 1, c.y + 1};
        const int32_t height = font->DrawTextA(c.text, -1, &rect, kPlain, c.color);
        ASSERT_EQ(kOk, device->EndScene());
        PGTextMetrics metrics;
        PGGetTextMetrics(osFont.get(), metrics);
        EXPECT_EQ(metrics.height, height);
        const std::vector<Texel8> actual = ReadBack();
        const auto expected = Reference(c.background, c.text, c.x, c.y, c.color, Rect{0, 0, int32_t(kWidth), int32_t(kHeight)});
        int worst = 0;
        size_t off = 0;
        Compare(expected, actual, worst, off);
        // A difference of two steps passes, since Reference computes in doubles and rounds once
        // per channel.
        EXPECT_LE(worst, 2);
        // Two blank pictures would compare equal, so more than 20 pixels must show ink.
        EXPECT_GT(InkedPixels(actual, ReadTexel(Format::A8R8G8B8, reinterpret_cast<const uint8_t*>(&c.background))), 20u);
    }
}

TEST_F(FontDrawing, ClippedTextStaysInItsRectangle)
{
    Fill(0xFF000000);
    device->BeginScene();
    const Rect clip{20, 10, 60, 18};
    // DrawTextA takes a pointer to a rectangle it may change; the copy keeps `clip` as it is for
    // the checks below.
    Rect rect = clip;
    font->DrawTextA("Clipped text runs on", -1, &rect, d3dx::DT::NoPrefix | d3dx::DT::SingleLine, 0xFFFFFFFF);
    device->EndScene();
    const std::vector<Texel8> actual = ReadBack();
    const auto expected = Reference(0xFF000000, "Clipped text runs on", 20, 10, 0xFFFFFFFF, clip);
    int worst = 0;
    size_t off = 0;
    Compare(expected, actual, worst, off);
    EXPECT_LE(worst, 2);
    // Stricter than the comparison, which lets a spill of up to two steps pass: outside the clip
    // the red channel must be exactly 0. Red alone is enough because the text is white.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (int32_t(x) < clip.left || int32_t(x) >= clip.right || int32_t(y) < clip.top || int32_t(y) >= clip.bottom) {
                ASSERT_EQ(0, actual[y * kWidth + x].r) << x << "," << y;
            }
}

TEST_F(FontDrawing, AlignmentPlacesTheLineInTheRectangle)
{
    int32_t w = 0, h = 0;
    PGGetTextExtentPoint(osFont.get(), "Right", 5, w, h);
    Fill(0xFF000000);
    device->BeginScene();
    Rect rect{0, 0, int32_t(kWidth), int32_t(kHeight)};
    font->DrawTextA("Right", 5, &rect, kPlain | d3dx::DT::Right | d3dx::DT::Bottom, 0xFFFFFFFF);
    device->EndScene();
    // Right and Bottom put the pen at (192 - w, 48 - h), so the text's extent ends at the back
    // buffer's corner.
    const auto expected = Reference(0xFF000000, "Right", int32_t(kWidth) - w, int32_t(kHeight) - h, 0xFFFFFFFF,
                                    Rect{0, 0, int32_t(kWidth), int32_t(kHeight)});
    int worst = 0;
    size_t off = 0;
    Compare(expected, ReadBack(), worst, off);
    EXPECT_LE(worst, 2);
}

TEST_F(FontDrawing, MeasuringDrawsNothingAndStatesComeBack)
{
    Fill(0xFF000000);
    // The two states get known values, so the checks after the second draw can tell whether
    // drawing put them back.
    device->SetRenderState(RS::AlphaBlendEnable, 0);
    device->SetRenderState(RS::ZEnable, 1);
    device->BeginScene();
    // The rectangle starts empty; measuring must grow it from its corner (5, 6) to (5 + w, 6 + h)
    // and cache no text.
    Rect rect{5, 6, 5, 6};
    const int32_t height = font->DrawTextA("Measure me", -1, &rect, 0xD00, 0xFFFFFFFF);
    int32_t w = 0, h = 0;
    PGGetTextExtentPoint(osFont.get(), "Measure me", 10, w, h);
    EXPECT_EQ(h, height);
    EXPECT_EQ(5 + w, rect.right);
    EXPECT_EQ(6 + h, rect.bottom);
    EXPECT_EQ(0u, font->GetCachedTextCount());
    Rect place{5, 6, 6, 7};
    font->DrawTextA("Measure me", -1, &place, kPlain, 0xFFFFFFFF);
    device->EndScene();
    // Starting at 7 makes a read that leaves `value` untouched fail the check.
    uint32_t value = 7;
    device->GetRenderState(RS::AlphaBlendEnable, value);
    EXPECT_EQ(0u, value);
    device->GetRenderState(RS::ZEnable, value);
    EXPECT_EQ(1u, value);
    Ref<Texture> bound;
    device->GetTexture(0, bound.Receive());
    EXPECT_FALSE(bound);
    EXPECT_EQ(1u, font->GetCachedTextCount());
    EXPECT_EQ(kErrInvalidCall, font->End()) << "End without Begin";
}

TEST_F(FontDrawing, DeviceLossDropsTheTexturesAndDrawingResumes)
{
    Rect rect{2, 2, 3, 3};
    device->BeginScene();
    font->DrawTextA("before", -1, &rect, kPlain, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(1u, font->GetCachedTextCount());
    // The loss call empties the cache at once, and the reset call comes ahead of the next draw.
    font->OnLostDevice();
    EXPECT_EQ(0u, font->GetCachedTextCount());
    font->OnResetDevice();
    // Clears away the first text, which would otherwise remain in the picture read back.
    Fill(0xFF000000);
    device->BeginScene();
    font->DrawTextA("after", -1, &rect, kPlain, 0xFFFFFFFF);
    device->EndScene();
    const auto expected = Reference(0xFF000000, "after", 2, 2, 0xFFFFFFFF, Rect{0, 0, int32_t(kWidth), int32_t(kHeight)});
    int worst = 0;
    size_t off = 0;
    Compare(expected, ReadBack(), worst, off);
    EXPECT_LE(worst, 2);
}

TEST_F(FontDrawing, TheTextureCacheIsBounded)
{
    device->BeginScene();
    // Each text is different, so each needs its own cache entry: 20 more than the cache may hold.
    for (size_t i = 0; i < d3dx::Font::kMaxCachedTexts + 20; ++i) {
        const std::string text = "line " + std::to_string(i);
        Rect rect{0, 0, 1, 1};
        font->DrawTextA(text.c_str(), -1, &rect, kPlain, 0xFFFFFFFF);
    }
    device->EndScene();
    // The count must end exactly at the cap, neither growing past it nor falling short.
    EXPECT_EQ(d3dx::Font::kMaxCachedTexts, font->GetCachedTextCount());
}

}  // namespace
