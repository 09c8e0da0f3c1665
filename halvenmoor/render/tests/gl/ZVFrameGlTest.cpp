// The frame's picture effects on OpenGL at 1024 x 768: once the movie-mode
// bars are closed the rows above and below the view are black and the view
// keeps what the layers drew; a fade standing at 0.5 halves every channel;
// a screenshot's file holds the frame it drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/tests/GlFixture.h"

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;

// Runs the view update, and fills the view rectangle red.
class FillLayer : public ZVRenderObject {
public:
    explicit FillLayer(GERasterizer* r) : mR(r) {}
    void CopyData() override { UpdateFrameView(); }
    void Render() override
    {
        const GERectangle view = gMainViewport.GetViewRectangle();
        mR->Clear(GEColor(1.0f, 0.0f, 0.0f), &view, 0);
    }

private:
    GERasterizer* mR;
};

class ZVFrameGl : public dx8test::DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 0.0f, 0.0f));
        dx8test::DX8Fixture::TearDown();
    }
};

TEST_F(ZVFrameGl, ClosedBarsAreBlackRowsAndTheViewKeepsItsPicture)
{
    ZVGraphics graphics(rasterizer.get(), 0, nullptr);
    gGraphicsThread = &graphics;
    FillLayer layer(rasterizer.get());
    graphics.PostAddRenderObject(&layer);
    graphics.PostEnterMovieMode(0);
    graphics.SynchronizeWithGraphicsThread(false);
    // A white screen first: the bars must be cleared to come out black.
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->Clear(GEColor(1.0f, 1.0f, 1.0f), nullptr, 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    // The frames are drawn here, on the thread that owns the context; the
    // graphics thread stays paused.
    const uint32_t times[] = {1000, 1016, 1032};
    for (uint32_t t : times) {
        TMFixTimeForTesting(true, t);
        graphics.RenderFrame(false, false);
    }
    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    graphics.PostRemoveAllRenderObjects();
    graphics.SynchronizeWithGraphicsThread(false);
    graphics.StopThread();
    gGraphicsThread = nullptr;

    // 170 of 1200 virtual rows: 108.8 pixels, rounded; the view ends at
    // 1030 of 1200, 659.2 pixels.
    const unsigned long top = 109, bottom = 659;
    int bad = 0;
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; x += 7) {
            const uint8_t* p = &pixels[(y * kWidth + x) * 4]; // B, G, R, A
            const bool bar = y < top || y >= bottom;
            const int r = bar ? 0 : 255;
            if (std::abs(int(p[2]) - r) > 1 || p[1] > 1 || p[0] > 1) ++bad;
        }
    EXPECT_EQ(bad, 0);
}

// Paints the picture white (colour only) after the terrain's depth set-up.
class WhiteLayer : public ZVRenderObject {
public:
    explicit WhiteLayer(GERasterizer* r) : mR(r) {}
    void Render() override { mR->Clear(GEColor(1.0f, 1.0f, 1.0f), nullptr, 0); }

private:
    GERasterizer* mR;
};

TEST_F(ZVFrameGl, AFadeAtHalfwayHalvesEveryChannel)
{
    UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
    std::vector<uint8_t> pixels;
    {
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
        ZVGraphics graphics(rasterizer.get(), 0, nullptr);
        gGraphicsThread = &graphics;
        // The frame's layers as the game installs them around the picture:
        // terrain first (it runs the view update and leaves the depth
        // states), the interface last (it draws the veil).
        ZVROTerrain terrain;
        WhiteLayer white(rasterizer.get());
        ZVROUserInterface veil(&ui);
        graphics.PostAddRenderObject(&terrain);
        graphics.PostAddRenderObject(&white);
        graphics.PostAddRenderObject(&veil);
        graphics.PostFadeOut(2000);
        graphics.SynchronizeWithGraphicsThread(false);
        for (uint32_t t : {1000u, 2000u}) { // 1000 ms into 2000: brightness 0.5
            TMFixTimeForTesting(true, t);
            graphics.RenderFrame(false, false);
        }
        EXPECT_FLOAT_EQ(graphics.GetFrameEffects().mBrightness, 0.5f);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        graphics.PostRemoveAllRenderObjects();
        graphics.SynchronizeWithGraphicsThread(false);
        graphics.StopThread();
        gGraphicsThread = nullptr;
        ZVROUserInterface::sSceneBrightness.store(1.0f);
    }
    int bad = 0;
    for (size_t i = 0; i < pixels.size(); i += 4 * 13)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(pixels[i + c]) - 128) > 1) ++bad;
    EXPECT_EQ(bad, 0) << "first pixel " << int(pixels[2]) << "," << int(pixels[1]) << "," << int(pixels[0]);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A screenshot frame is drawn by the layers, not shown, and its file holds
// exactly the back buffer.
TEST_F(ZVFrameGl, AScreenshotFileHoldsTheFrameItDrew)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zvshot-gl-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const ZVRegistrySettings saved = gRegistrySettings;
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
    ZVGraphics::sScreenshotFolder = UWideString(folder.string().c_str());
    gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 512.0f, 384.0f)); // the red quarter

    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    {
        ZVGraphics graphics(rasterizer.get(), 0, nullptr);
        gGraphicsThread = &graphics;
        WhiteLayer white(rasterizer.get());
        FillLayer red(rasterizer.get());
        graphics.PostAddRenderObject(&white);
        graphics.PostAddRenderObject(&red);
        graphics.SynchronizeWithGraphicsThread(false);
        ZVScreenCaptureRequest request;
        TSScheduler::CreateEvent(request.mCaptureComplete, true);
        graphics.TakeScreenshot(&request); // here, on the thread that owns the context
        EXPECT_EQ(request.mCaptureComplete->Wait(0), 0);
        TSScheduler::DestroyEvent(request.mCaptureComplete);
        EXPECT_FALSE(graphics.GetIsTakingScreenshot());
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        graphics.PostRemoveAllRenderObjects();
        graphics.SynchronizeWithGraphicsThread(false);
        graphics.StopThread();
        gGraphicsThread = nullptr;
    }
    gRegistrySettings = saved;
    ZVGraphics::sScreenshotFolder = UWideString();

    std::ifstream in(folder / "ZV000.bmp", std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    ASSERT_GE(bmp.size(), 54u);
    ASSERT_EQ(bmp[0], 'B');
    const uint32_t offset = U32(bmp, 10), width = U32(bmp, 18), bits = bmp[28] | bmp[29] << 8;
    const int32_t height = int32_t(U32(bmp, 22));
    ASSERT_EQ(width, w);
    ASSERT_EQ(uint32_t(height < 0 ? -height : height), h);
    ASSERT_TRUE(bits == 24 || bits == 32) << bits;
    const uint32_t bpp = bits / 8, pitch = (width * bpp + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + size_t(pitch) * h);
    int differ = 0, red = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t row = height > 0 ? uint32_t(h - 1 - y) : y;
            const uint8_t* p = &bmp[offset + size_t(row) * pitch + size_t(x) * bpp];
            const uint8_t* want = &pixels[(size_t(y) * w + x) * 4]; // B, G, R, A
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2]) ++differ;
            if (x < 512 && y < 384) red += p[2] == 255 && p[1] == 0 ? 1 : 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(red, 512 * 384); // the frame the layers drew
}

// A PPM (P6, 8 bits) file as RGB rows; false when it is not one.
bool ReadPpm(const std::filesystem::path& path, std::vector<uint8_t>& rgb, unsigned long& w, unsigned long& h)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned long maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    if (!in || magic != "P6" || maxValue != 255 || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
    in.get();
    rgb.resize(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(in);
}

// A post-game picture (always JPEG), decoded by libjpeg-turbo's djpeg and by
// the Python imaging library, is the frame within JPEG's loss.
TEST_F(ZVFrameGl, APostGameJpegDecodesToTheFrameInTwoDecoders)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zvjpeg-gl-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const ZVRegistrySettings saved = gRegistrySettings;
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
    ZVGraphics::sScreenshotFolder = UWideString(folder.string().c_str());
    ZVGraphics::sTimeOfDay = [](TMTime& t) { t = TMTime{6, 4, 2003, 12, 0, 0}; };
    gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 512.0f, 384.0f));

    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    {
        ZVGraphics graphics(rasterizer.get(), 0, nullptr);
        gGraphicsThread = &graphics;
        WhiteLayer white(rasterizer.get());
        FillLayer red(rasterizer.get());
        graphics.PostAddRenderObject(&white);
        graphics.PostAddRenderObject(&red);
        graphics.SynchronizeWithGraphicsThread(false);
        ZVScreenCaptureRequest request;
        request.mPostGame = 1;
        graphics.TakeScreenshot(&request);
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        graphics.PostRemoveAllRenderObjects();
        graphics.SynchronizeWithGraphicsThread(false);
        graphics.StopThread();
        gGraphicsThread = nullptr;
    }
    gRegistrySettings = saved;
    ZVGraphics::sScreenshotFolder = UWideString();
    ZVGraphics::sTimeOfDay = TMGetTimeOfDay;

    const fs::path jpeg = folder / "ZVPostGame-7-4-2003-000.jpg";
    ASSERT_TRUE(fs::exists(jpeg));
    struct Decoder {
        const char* name;
        std::string probe, command;
    } decoders[] = {
        {"djpeg", "command -v djpeg > /dev/null 2>&1",
         "djpeg -pnm -outfile '" + (folder / "djpeg.ppm").string() + "' '" + jpeg.string() + "'"},
        {"PIL", "/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1",
         "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], "
         "'PPM')\" '" + jpeg.string() + "' '" + (folder / "PIL.ppm").string() + "'"},
    };
    int decoded = 0;
    for (const Decoder& d : decoders) {
        if (std::system(d.probe.c_str()) != 0) continue;
        ASSERT_EQ(std::system(d.command.c_str()), 0) << d.name;
        std::vector<uint8_t> rgb;
        unsigned long dw = 0, dh = 0;
        ASSERT_TRUE(ReadPpm(folder / (std::string(d.name) + ".ppm"), rgb, dw, dh)) << d.name;
        ASSERT_EQ(dw, w) << d.name;
        ASSERT_EQ(dh, h) << d.name;
        // Flat areas survive JPEG nearly exactly; edges ring a little.
        int far = 0;
        for (size_t i = 0; i < size_t(w) * h; ++i)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(rgb[i * 3 + c]) - int(pixels[i * 4 + 2 - c])) > 40) ++far;
        EXPECT_LT(far, int(w * h / 200)) << d.name;
        ++decoded;
    }
    fs::remove_all(folder);
    if (decoded == 0) GTEST_SKIP() << "neither djpeg nor the Python imaging library is installed";
}

} // namespace
