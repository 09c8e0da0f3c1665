/*
 * Checks a screenshot by drawing a known picture, reading the back buffer into memory, saving it
 * through TakeScreenshot and decoding the bitmap file by hand. The two copies must agree in blue,
 * green and red at each pixel, whichever row order and depth the file uses. A second test starts a
 * device whose back buffer cannot be locked and expects the result 1 and no file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DX8Fixture.h"
#include "corvane/file/FSFileSpec.h"

namespace fs = std::filesystem;
using namespace dx8test;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string TempFile(const char* name) { return (fs::temp_directory_path() / name).string(); }

}  // namespace

TEST_F(DX8Fixture, ScreenshotFileHoldsTheBackBuffer)
{
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Clear(GEColor(0, 1, 0), nullptr, 0), 0);
    // The red corner breaks the picture's symmetry: with one flat colour, a file saved upside down
    // or mirrored would still match.
    GERectangle corner(GE2DPoint(0.0f, 0.0f), GE2DPoint(8.0f, 8.0f));
    ASSERT_EQ(rasterizer->Clear(GEColor(1, 0, 0), &corner, 0), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);

    const std::string name = TempFile("dx8-screenshot-test.bmp");
    fs::remove(name);
    FSFileSpec file(UWideString(name.c_str()));
    ASSERT_EQ(rasterizer->TakeScreenshot(file, 1, 0), 0);
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bmp.size(), 54u);
    ASSERT_EQ(bmp[0], 'B');
    const uint32_t offset = U32(bmp, 10), width = U32(bmp, 18), bits = bmp[28] | bmp[29] << 8;
    const int32_t height = int32_t(U32(bmp, 22));
    ASSERT_EQ(width, w);
    ASSERT_EQ(uint32_t(height < 0 ? -height : height), h);
    ASSERT_TRUE(bits == 24 || bits == 32) << bits;
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15
    // + 3) & ~3 gives 16.
    const uint32_t bpp = bits / 8, pitch = (width * bpp + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + pitch * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // A positive height means the bottom row is stored first, so with h = 48 screen row 0
            // is file row 47.
            const uint32_t row = height > 0 ? uint32_t(h - 1 - y) : y;
            const uint8_t* p = &bmp[offset + row * pitch + x * bpp];
            const uint8_t* want = &pixels[(y * w + x) * 4];  // B, G, R, A
            ASSERT_EQ(p[0], want[0]) << x << "," << y;
            ASSERT_EQ(p[1], want[1]) << x << "," << y;
            ASSERT_EQ(p[2], want[2]) << x << "," << y;
        }
    fs::remove(name);
}

TEST_F(DX8Fixture, ScreenshotWithoutALockableBackBufferFailsAndWritesNothing)
{
    DX8Fixture::TearDown();
    Start(Adapter("hardware_tnl=0"), 64, 48, d3d::BackendKind::Fake, false);
    const std::string name = TempFile("dx8-screenshot-unlockable.bmp");
    fs::remove(name);
    FSFileSpec file(UWideString(name.c_str()));
    EXPECT_EQ(rasterizer->TakeScreenshot(file, 1, 0), 1);
    EXPECT_FALSE(fs::exists(name));
}
