/*
 * Checks the true-colour image encoder and parser against each other. An encoded image must parse
 * back to the same pixels whichever row order it is stored in, and damaged copies of a good file
 * must be refused.
 */
#include <gtest/gtest.h>

#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"

namespace {

TEST(TerrainColors, ImagesRoundTripInEitherRowOrder)
{
    std::vector<uint32_t> pixels(6);
    // Six different values, 0x102030 up to 0x60C120, so a swapped row or channel shows up. The top
    // byte stays zero, which lets the 24-bit copy below compare equal.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x102030u * uint32_t(i + 1);
    std::vector<uint8_t> bytes = ZVEncodeTrueColorImage(3, 2, pixels);
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> back;
    std::string error;
    ASSERT_EQ(ZVParseTrueColorImage(bytes, width, height, back, error, "p.tga"), 0) << error;
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(back, pixels);

    // The same pixels stored bottom row first, 24 bits a pixel.
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + 18);
    flipped[16] = 24;
    // Clears the flag for top row first, so the rows must follow in the order 1, 0.
    flipped[17] = 0;
    for (int row = 1; row >= 0; --row)
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = pixels[size_t(row * 3 + x)];
            // Lowest byte first: 0x102030 is stored as 30, 20, 10.
            flipped.push_back(uint8_t(c));
            flipped.push_back(uint8_t(c >> 8));
            flipped.push_back(uint8_t(c >> 16));
        }
    ASSERT_EQ(ZVParseTrueColorImage(flipped, width, height, back, error, "p.tga"), 0) << error;
    EXPECT_EQ(back, pixels);
}

TEST(TerrainColors, DamagedImagesAreRefused)
{
    const std::vector<uint8_t> good = ZVEncodeTrueColorImage(16, 16, std::vector<uint32_t>(256, 0xFFFFFF));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"pixels cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    auto compressed = good;
    compressed[2] = 10;
    cases.push_back({"compressed", compressed});
    auto huge = good;
    // The width, low byte first, becomes 65535 while the pixels are still those of a 16 by 16
    // image.
    huge[12] = 0xFF, huge[13] = 0xFF;
    cases.push_back({"width", huge});
    auto id = good;
    id[0] = 200;
    cases.push_back({"id field", id});
    for (const Case& c : cases) {
        // Recognisable values that a refused parse must leave alone.
        uint32_t width = 7, height = 7;
        std::vector<uint32_t> pixels{1};
        std::string error;
        EXPECT_NE(ZVParseTrueColorImage(c.bytes, width, height, pixels, error, "textures\\ColorPalette.tga"), 0)
            << c.what;
        EXPECT_NE(error.find("ColorPalette.tga"), std::string::npos) << c.what;
        EXPECT_EQ(pixels, std::vector<uint32_t>{1}) << c.what;
        EXPECT_EQ(width, 7u);
    }
}

} // namespace
