/*
 * Writes TGA pictures into a fresh temporary folder, has the map background load them by bare
 * name, and compares the resulting textures with the pixels they should hold. Each picture is cut
 * into cells of 256 x 256, addressed by column and row, and a cell's texture surface must be
 * locked while its bytes are read. Expected pixels come from a coordinate formula in one test and
 * from a Python script's crops in another. The remaining test covers pictures that can't be
 * loaded. The fixture must set the file root before a load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"

namespace fs = std::filesystem;

namespace {

// A pixel of the test picture that tells its place.
uint32_t PixelAt(uint32_t x, uint32_t y) { return 0xff000000u | (x & 0xffu) << 16 | (y & 0xffu) << 8 | ((x >> 8) + 16 * (y >> 8)); }

// An uncompressed 32-bit TGA, top row first.
void WriteTga(const std::string& path, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> bytes(18, 0);
    // Type 2 is uncompressed true colour. Sizes are stored low byte first: a width of 600 (0x258)
    // becomes 0x58, 0x02. Header fields left at 0 mean no image id and no colour map.
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(width & 0xff);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height & 0xff);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // top-left origin, eight alpha bits
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = PixelAt(x, y);
            for (int b = 0; b < 4; ++b) {
                // Lowest byte first turns 0xAARRGGBB into the B, G, R, A order that TGA uses.
                bytes.push_back(static_cast<unsigned char>(p >> (8 * b)));
            }
        }
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class MapBackgroundLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "mapbg-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        mScreen.SetTextureManager(&mTextures);
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    std::string mRoot;
    GEStubScreen mScreen;
    GETextureManager mTextures;
};

} // namespace

TEST_F(MapBackgroundLoadTest, ThePictureIsCutIntoCellTexturesEqualToItsCrops)
{
    WriteTga(mRoot + "/splash.tga", 600, 300);
    ZVUIBMapBackground background(7, UWideString("splash.tga"), UILayoutUtility(), nullptr, 0, true);
    background.SetScreen(&mScreen);
    ASSERT_EQ(background.LoadBackground(), 0);
    ASSERT_EQ(background.GetNumberColumns(), 3u);
    ASSERT_EQ(background.GetNumberRows(), 2u);
    const GERectangle& t = background.GetTextureRectangle();
    // The rectangle names the last pixel, not the one past it: 600 wide gives 599.
    EXPECT_EQ(t.GetRight(), 599.0f);
    EXPECT_EQ(t.GetBottom(), 299.0f);
    for (uint32_t column = 0; column < 3; ++column) {
        for (uint32_t row = 0; row < 2; ++row) {
            GEBitmap* cell = background.GetBackgroundBitmap(column, row);
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(cell->GetTexture(), nullptr) << column << "," << row;
            GESurface* s = cell->GetTexture()->GetSurface();
            ASSERT_NE(s, nullptr);
            // The last column has only 88 picture pixels (600 - 512), yet its texture is a full
            // cell wide.
            ASSERT_EQ(s->GetWidth(), 256u);
            ASSERT_EQ(s->Lock(), 0);
            const unsigned char* bytes = s->GetMemoryAddress();
            int wrong = 0;
            for (uint32_t y = 0; y < 256; ++y) {
                for (uint32_t x = 0; x < 256; ++x) {
                    uint32_t px = 256 * column + x, py = 256 * row + y;
                    // Beyond the picture the cell must be zero: in column 2 that starts at x = 88,
                    // where px reaches 600. Inside it, pixel (300, 260) has red 44, green 4 and
                    // blue 1 + 16 = 17, so a cell swapped with its neighbour shows up in blue.
                    uint32_t expected = px < 600 && py < 300 ? PixelAt(px, py) : 0u;
                    uint32_t got = 0;
                    std::memcpy(&got, bytes + y * s->GetBytesPerRow() + x * 4, 4);
                    // Mismatches are counted, so a bad cell gives one failure rather than up to
                    // 65536.
                    wrong += got != expected ? 1 : 0;
                }
            }
            s->Unlock();
            EXPECT_EQ(wrong, 0) << "cell " << column << "," << row;
        }
    }
    EXPECT_EQ(background.UnloadBackground(), 0);
    // Unloading drops the texture, but the cell's bitmap object stays and can still be asked for.
    EXPECT_EQ(background.GetBackgroundBitmap(0, 0)->GetTexture(), nullptr);
}

TEST_F(MapBackgroundLoadTest, AMissingOrDamagedPictureReturnsItsErrorAndLeavesNoTextures)
{
    // These 13 bytes are shorter than a TGA header, so the file exists but can't be decoded,
    // unlike the absent one.
    std::ofstream(mRoot + "/broken.tga", std::ios::binary) << "not a picture";
    for (const char* name : {"absent.tga", "broken.tga"}) {
        ZVUIBMapBackground background(7, UWideString(name), UILayoutUtility(), nullptr, 0, true);
        background.SetScreen(&mScreen);
        EXPECT_NE(background.LoadBackground(), 0) << name;
        for (unsigned long c = 0; c < background.GetNumberColumns(); ++c) {
            for (unsigned long r = 0; r < background.GetNumberRows(); ++r) {
                EXPECT_EQ(background.GetBackgroundBitmap(c, r)->GetTexture(), nullptr) << name;
            }
        }
    }
}

TEST_F(MapBackgroundLoadTest, CellsEqualPillowsCropsOfItsOwnPicture)
{
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-pil is not installed";
    }
    // The macro must expand to a string literal, as it is joined to its neighbours. The script has
    // to leave picture.tga and one cell_column_row.rgba per cell in the folder.
    const std::string command = "/usr/bin/python3 " MAP_CELLS_ORACLE_SCRIPT " " + mRoot + " 600 300";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ZVUIBMapBackground background(7, UWideString("picture.tga"), UILayoutUtility(), nullptr, 0, true);
    background.SetScreen(&mScreen);
    ASSERT_EQ(background.LoadBackground(), 0);
    ASSERT_EQ(background.GetNumberColumns() * background.GetNumberRows(), 6u);
    for (uint32_t column = 0; column < 3; ++column) {
        for (uint32_t row = 0; row < 2; ++row) {
            std::ifstream in(mRoot + "/cell_" + std::to_string(column) + "_" + std::to_string(row) + ".rgba",
                             std::ios::binary);
            std::vector<unsigned char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A cell file that can't be opened reads as empty and stops here, before the loop
            // would index past the vector.
            ASSERT_EQ(expected.size(), 256u * 256u * 4u);
            GESurface* s = background.GetBackgroundBitmap(column, row)->GetTexture()->GetSurface();
            ASSERT_EQ(s->Lock(), 0);
            const unsigned char* bytes = s->GetMemoryAddress();
            int wrong = 0;
            for (uint32_t y = 0; y < 256; ++y) {
                for (uint32_t x = 0; x < 256; ++x) {
                    const unsigned char* p = bytes + y * s->GetBytesPerRow() + x * 4; // B, G, R, A
                    const unsigned char* e = expected.data() + (y * 256 + x) * 4;       // R, G, B, A
                    wrong += (p[2] != e[0] || p[1] != e[1] || p[0] != e[2] || p[3] != e[3]) ? 1 : 0;
                }
            }
            s->Unlock();
            EXPECT_EQ(wrong, 0) << "cell " << column << "," << row;
        }
    }
}
