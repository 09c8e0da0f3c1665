// Framed panels (kind 101) drawn one texel a pixel on OpenGL (Mesa under
// Xvfb) and on the display layer's CPU reference, against Pillow's
// compositions of the same textures (gl/panel_compose.py): the nine pieces,
// the tiled centre, edges repeating their strips, the mirrored corner and
// side ornaments, edges cut short and edges stretched along their strips.
// Textures of random texels, filtered as the game filters them, so a
// texture sampled off its texel centres shows as soon as it happens. Each
// pixel compared must be Pillow's within one step a channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DX8Fixture.h"
#include "UIReferenceComparison.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/hud/ZVUIBGenericBackground.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

constexpr unsigned long kWidth = 96, kHeight = 80;
constexpr uint32_t kBorder = 4;      // frame border, texels
constexpr uint32_t kFrameSize = 32;  // the frame texture is square
constexpr uint32_t kCornerW = 7, kCornerH = 5, kSideW = 4, kSideH = 10;

// An image of random opaque texels, R, G, B a texel.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Image RandomImage(uint32_t width, uint32_t height, uint32_t seed)
{
    Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    uint32_t state = seed;
    for (uint8_t& c : image.rgb) {
        state = state * 1664525u + 1013904223u;
        c = uint8_t(state >> 24);
    }
    return image;
}

void SavePpm(const Image& image, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
}

// The R, G, B texels of a binary PPM that Pillow wrote; empty when it cannot
// be read.
std::vector<uint8_t> LoadPpm(const std::string& path, unsigned long width, unsigned long height)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned long w = 0, h = 0, depth = 0;
    in >> magic >> w >> h >> depth;
    in.get();
    if (!in || magic != "P6" || w != width || h != height || depth != 255) return {};
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return in ? rgb : std::vector<uint8_t>();
}

struct Case {
    const char* name;     // the oracle's case
    GERectangle panel;    // L, T, R, B
    uint32_t flags;
    bool centreOnly;      // compare the centre alone, else all but the centre
};

// The centre the panel's pieces frame, as the oracle's cases lay them out.
GERectangle CentreOf(const Case& c)
{
    const float s = (c.flags & kzvPanelSides) ? float(kSideW) : 0.0f;
    const float b = float(kBorder);
    return GERectangle(c.panel.GetLeft() + s + b, c.panel.GetTop() + b, c.panel.GetRight() - s - b,
                       c.panel.GetBottom() - b);
}

class PanelAgainstPillow : public dx8test::DX8Fixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-pil is not installed";
        mFolder = std::filesystem::temp_directory_path() /
                  ("panel_pillow_" + std::to_string(::getpid()) + (GetParam() ? "_ref" : "_gl"));
        std::filesystem::create_directories(mFolder);
        mImages["frame"] = RandomImage(kFrameSize, kFrameSize, 11);
        mImages["frame_corner"] = RandomImage(kCornerW, kCornerH, 23);
        mImages["frame_side"] = RandomImage(kSideW, kSideH, 37);
        for (const auto& [name, image] : mImages) SavePpm(image, (mFolder / (name + ".ppm")).string());
        if (GetParam())
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
    void TearDown() override
    {
        for (auto& [name, texture] : mTextures)
            if (texture != nullptr) texture->Dereference();
        mTextures.clear();
        DX8Fixture::TearDown();
        std::error_code ignored;
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
    }

    // The image as a texture filtered as the panel's are (linear, no mips).
    GETexture* MakeTexture(const Image& image)
    {
        GESurfaceDescription d;
        d.mKind = 1;
        d.mWidth = image.width;
        d.mHeight = image.height;
        GESurface* surface = nullptr;
        if (screen->CreateSurface(d, surface) != 0) return nullptr;
        surface->Lock();
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint8_t* c = &image.rgb[(size_t(y) * image.width + x) * 3];
                uint8_t* p = surface->GetMemoryAddress() + y * surface->GetBytesPerRow() + 4 * x;
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
                p[3] = 0xFF;
            }
        surface->Unlock();
        GETexture* texture = manager->MakeTexture(surface);
        surface->Dereference();
        texture->SetStageMinFilterMode(2, 0);
        texture->SetStageMagFilterMode(2, 0);
        texture->SetStageMipFilterMode(0, 0);
        texture->Reference();
        return texture;
    }

    // Draws the case's panel over black and reads the picture back (B, G, R,
    // X a pixel).
    std::vector<uint8_t> Draw(const Case& c)
    {
        for (const auto& [name, image] : mImages)
            if (mTextures.count(name) == 0) mTextures[name] = MakeTexture(image);
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, [&](const char* name) -> GETexture* {
            auto it = mTextures.find(name);
            return it == mTextures.end() ? nullptr : it->second;
        });
        std::vector<uint8_t> pixels;
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(1, 1, &ui, 1, false);
        ZVUIBGenericBackground panel(1, UWideString("frame"), GETextureDescription(),
                                     GERectangle(0.0f, 0.0f, float(kFrameSize), float(kFrameSize)), 1.0f, 1.0f,
                                     UILayoutUtility(), &form, 1, GEColor(1.0f, 1.0f, 1.0f), true, 0.0f, c.flags,
                                     kBorder, kBorder);
        panel.SetOrnamentSizes(kCornerW, kCornerH, kSideW, kSideH);
        panel.SetRectangle(c.panel);
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetBlending(4, 5, 0);
        EXPECT_EQ(rasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0), 0);
        EXPECT_EQ(panel.DrawBackground(GERectangle(0.0f, 0.0f, float(kWidth - 1), float(kHeight - 1))), 0);
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        return pixels;
    }

    std::vector<uint8_t> Expected(const Case& c)
    {
        std::ostringstream command;
        command << "/usr/bin/python3 " PANEL_COMPOSE_ORACLE_SCRIPT " " << mFolder.string() << " " << c.name << " "
                << kWidth << " " << kHeight << " " << c.panel.GetLeft() << " " << c.panel.GetTop() << " "
                << c.panel.GetRight() << " " << c.panel.GetBottom() << " " << kBorder;
        if (std::system(command.str().c_str()) != 0) return {};
        return LoadPpm((mFolder / (std::string(c.name) + ".ppm")).string(), kWidth, kHeight);
    }

    std::filesystem::path mFolder;
    std::map<std::string, Image> mImages;
    std::map<std::string, GETexture*> mTextures;
};

TEST_P(PanelAgainstPillow, PiecesDrawnOneTexelAPixelAreTheirTexels)
{
    const float size = float(kFrameSize) - 1.0f;
    const uint32_t tiledCentre = kzvPanelCentreTileSize;
    const std::vector<Case> cases = {
        // All eight frame pieces one texel a pixel.
        {"nine", GERectangle(8.0f, 6.0f, 8.0f + size, 6.0f + size), kzvPanelNinePiece, false},
        // The centre strip (16 texels, twice the border in) three times by
        // three.
        {"tiled", GERectangle(8.0f, 6.0f, 8.0f + 55.0f, 6.0f + 55.0f), tiledCentre, true},
        // Corner ornaments in all four corners, side ornaments at both sides.
        {"ornaments", GERectangle(8.0f, 6.0f, 8.0f + size + 2.0f * kSideW, 6.0f + size),
         kzvPanelNinePiece | kzvPanelCorners | kzvPanelSides, false},
        // Edges of 60 pixels repeating strips of 24 texels, cut in the third
        // repeat; down, one whole repeat.
        {"repeated", GERectangle(8.0f, 6.0f, 8.0f + 67.0f, 6.0f + size),
         kzvPanelNinePiece | kzvPanelEdgeRepeatFromTexture, false},
        // Edges of 18 pixels from strips of 24 texels, both ways.
        {"nine", GERectangle(20.0f, 30.0f, 45.0f, 55.0f), kzvPanelNinePiece, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(c.panel.GetLeft())) + "," +
                     std::to_string(int(c.panel.GetTop())));
        const std::vector<uint8_t> got = Draw(c);
        const std::vector<uint8_t> want = Expected(c);
        ASSERT_EQ(got.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(want.size(), size_t(kWidth) * kHeight * 3) << "the oracle wrote no picture";
        const GERectangle centre = CentreOf(c);
        int compared = 0, wrong = 0;
        std::ostringstream report;
        for (unsigned long y = 0; y < kHeight; ++y)
            for (unsigned long x = 0; x < kWidth; ++x) {
                const bool inCentre = float(x) >= centre.GetLeft() && float(x) <= centre.GetRight() &&
                                      float(y) >= centre.GetTop() && float(y) <= centre.GetBottom();
                if (inCentre != c.centreOnly) continue;
                ++compared;
                const uint8_t* g = &got[(y * kWidth + x) * 4];   // B, G, R, X
                const uint8_t* e = &want[(y * kWidth + x) * 3];  // R, G, B
                if (std::abs(g[2] - e[0]) <= 1 && std::abs(g[1] - e[1]) <= 1 && std::abs(g[0] - e[2]) <= 1) continue;
                if (++wrong <= 6)
                    report << " (" << x << "," << y << ") got " << int(g[2]) << "," << int(g[1]) << "," << int(g[0])
                           << " want " << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << ";";
            }
        EXPECT_GT(compared, 0);
        EXPECT_EQ(wrong, 0) << "of " << compared << " pixels:" << report.str();
        if (wrong != 0) {
            const std::string stem = std::string("panel_pillow_") + c.name + (GetParam() ? "_reference" : "_gl");
            uitest::SavePicture(got, kWidth, kHeight, (stem + ".ppm").c_str());
        }
    }
}

// Edges longer than their strips, not repeated, stretch them: each pixel
// is the texture sampled between its two nearest texels.
TEST_P(PanelAgainstPillow, StretchedEdgesAreTheirStripsFilteredAlongThem)
{
    const std::vector<Case> cases = {
        // Strips of 24 texels over 72 pixels across and 60 down.
        {"stretched", GERectangle(8.0f, 6.0f, 87.0f, 73.0f), kzvPanelNinePiece, false},
        // Ratios that are no whole numbers: 43 pixels both ways.
        {"stretched", GERectangle(20.0f, 10.0f, 70.0f, 60.0f), kzvPanelNinePiece, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(c.panel.GetLeft())) + "," +
                     std::to_string(int(c.panel.GetTop())));
        const std::vector<uint8_t> got = Draw(c);
        const std::vector<uint8_t> want = Expected(c);
        ASSERT_EQ(got.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(want.size(), size_t(kWidth) * kHeight * 3) << "the oracle wrote no picture";
        const GERectangle centre = CentreOf(c);
        int compared = 0, wrong = 0;
        std::ostringstream report;
        for (unsigned long y = 0; y < kHeight; ++y)
            for (unsigned long x = 0; x < kWidth; ++x) {
                const bool inCentre = float(x) >= centre.GetLeft() && float(x) <= centre.GetRight() &&
                                      float(y) >= centre.GetTop() && float(y) <= centre.GetBottom();
                if (inCentre) continue;
                ++compared;
                const uint8_t* g = &got[(y * kWidth + x) * 4];   // B, G, R, X
                const uint8_t* e = &want[(y * kWidth + x) * 3];  // R, G, B
                if (std::abs(g[2] - e[0]) <= 1 && std::abs(g[1] - e[1]) <= 1 && std::abs(g[0] - e[2]) <= 1) continue;
                if (++wrong <= 6)
                    report << " (" << x << "," << y << ") got " << int(g[2]) << "," << int(g[1]) << "," << int(g[0])
                           << " want " << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << ";";
            }
        EXPECT_GT(compared, 0);
        EXPECT_EQ(wrong, 0) << "of " << compared << " pixels:" << report.str();
        if (wrong != 0) {
            const std::string stem = std::string("panel_pillow_stretched_") + std::to_string(int(c.panel.GetLeft())) +
                                     (GetParam() ? "_reference" : "_gl");
            uitest::SavePicture(got, kWidth, kHeight, (stem + ".ppm").c_str());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PanelAgainstPillow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("CpuReference") : std::string("OpenGl");
                         });

}  // namespace
