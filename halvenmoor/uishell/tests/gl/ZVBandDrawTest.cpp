// The rubber band of the world view's band selection, drawn through the
// plain rasterizer on OpenGL (Mesa under Xvfb) and on the display layer's
// CPU reference from the very same calls: a band with its shadow one pixel
// right and down, and a flat band of two lines in the shadow's colour.
// Both pictures are left beside the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "UIReferenceComparison.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

constexpr unsigned long kWidth = 320, kHeight = 240;

class BandDrawn : public dx8test::DX8Fixture {
protected:
    void SetUp() override { D3D_REQUIRE_DISPLAY(); }
    void TearDown() override {}

    struct Picture {
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> lines;
        d3d::test::ReferenceBackend::Counts counts;
        size_t drawnLines = 0;
    };

    Picture Draw(bool reference, const GERectangle& spanned)
    {
        Picture picture;
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return picture;
        {
            UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, [](const char*) -> GETexture* {
                return nullptr;
            });
            ZVUIBand band;
            picture.drawnLines = band.BuildLines(spanned);
            EXPECT_EQ(rasterizer->BeginScene(0), 0);
            rasterizer->SetBlending(4, 5, 0);
            // A ground-like green, so that both the white band and its
            // black shadow show.
            EXPECT_EQ(rasterizer->Clear(GEColor(0.25f, 0.5f, 0.2f), nullptr, 0), 0);
            for (size_t i = 0; i < picture.drawnLines; ++i) EXPECT_EQ(display.DrawLines(&band.GetLine(i), 1), 0);
            EXPECT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            EXPECT_EQ(rasterizer->ReadBackBuffer(0, picture.pixels, w, h), 0);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
        }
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

// B, G, R of a pixel.
struct Pixel {
    int b, g, r;
};
Pixel At(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y)
{
    const uint8_t* p = &pixels[(y * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST_F(BandDrawn, ABandAndAFlatBandDrawAsTheReferenceDoes)
{
    const struct {
        const char* name;
        GERectangle spanned;
        size_t lines;
    } cases[] = {{"band", GERectangle(40, 30, 200, 150), 8}, {"flat_band", GERectangle(40, 90, 200, 90), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture gl = Draw(false, c.spanned);
        ASSERT_FALSE(HasFatalFailure());
        const Picture ref = Draw(true, c.spanned);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(gl.drawnLines, c.lines);
        ASSERT_EQ(gl.pixels.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(ref.pixels.size(), gl.pixels.size());
        EXPECT_EQ(ref.counts.skipped, 0u) << ref.counts.firstSkip;
        uitest::SavePicture(gl.pixels, kWidth, kHeight, (std::string(c.name) + "_screenshot.ppm").c_str());
        uitest::SavePicture(ref.pixels, kWidth, kHeight, (std::string(c.name) + "_reference.ppm").c_str());
        const uitest::Comparison cmp = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, kWidth, kHeight);
        EXPECT_EQ(cmp.mismatches, 0) << cmp.report;
        EXPECT_LE(cmp.lineMismatches, int(ref.counts.lines) * 2 + 8);
        // The top edge is white in the middle of its run over its black
        // shadow, the ground showing through inside; a flat band's two
        // lines take the shadow's colour.
        const unsigned long top = static_cast<unsigned long>(c.spanned.GetTop());
        const Pixel edge = At(gl.pixels, 120, top);
        if (c.lines == 2) {
            EXPECT_LT(edge.r + edge.g + edge.b, 3 * 40) << edge.r << "," << edge.g << "," << edge.b;
        } else {
            EXPECT_GT(edge.r + edge.g + edge.b, 3 * 200) << edge.r << "," << edge.g << "," << edge.b;
            const Pixel shadow = At(gl.pixels, 120, top + 1);
            EXPECT_LT(shadow.r + shadow.g + shadow.b, 3 * 40) << shadow.r << "," << shadow.g << "," << shadow.b;
            const Pixel inside = At(gl.pixels, 120, 90);
            EXPECT_GT(inside.g, inside.r) << "the ground inside the band";
        }
    }
}

} // namespace
