// Pixel formats: the meaning of their bits and the DXT decoder.

#include <gtest/gtest.h>

#include "platform/d3d/Formats.h"

namespace d3d {
namespace {

// Bytes are listed in memory order, lowest first, and the expected texel as r, g, b, a. {0x1F,
// 0xF8} is the word 0xF81F: red 31, green 0, blue 31, widened to 255, 0, 255. The colour formats
// without alpha bits must read back as opaque.
TEST(Formats, TexelsOfEachFormat)
{
    struct Case {
        Format f;
        uint8_t bytes[4];
        Texel8 expected;
    } cases[] = {
        {Format::A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10, 0x40}},
        {Format::X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, {0x30, 0x20, 0x10, 0xFF}},
        {Format::R5G6B5, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {Format::R5G6B5, {0xE0, 0x07}, {0, 255, 0, 255}},
        {Format::X1R5G5B5, {0x00, 0x7C}, {255, 0, 0, 255}},
        {Format::A1R5G5B5, {0x00, 0x80}, {0, 0, 0, 255}},
        {Format::A1R5G5B5, {0x1F, 0x00}, {0, 0, 255, 0}},
        {Format::A4R4G4B4, {0x00, 0x8F}, {255, 0, 0, 0x88}},
        {Format::V8U8, {0x80, 0x7F}, {0x00, 0xFF, 255, 255}},  // du -128, dv +127
    };
    for (const Case& c : cases) EXPECT_EQ(ReadTexel(c.f, c.bytes), c.expected) << FormatName(c.f);
    // Writing narrows to the nearest value and reads back the same texel.
    for (Format f : {Format::A8R8G8B8, Format::R5G6B5, Format::A1R5G5B5, Format::A4R4G4B4}) {
        // Only channel values 0 and 255 are used, which even a one-bit alpha holds exactly, so
        // nothing may be lost on the way.
        uint8_t p[4] = {};
        WriteTexel(f, p, Texel8{255, 0, 255, 255});
        EXPECT_EQ(ReadTexel(f, p), (Texel8{255, 0, 255, 255})) << FormatName(f);
    }
    uint8_t p[2];
    WriteTexel(Format::R5G6B5, p, Texel8{0x84, 0x82, 0x84, 255});  // 132/255*31 = 16.05
    EXPECT_EQ(p[0] | (p[1] << 8), (16 << 11) | (32 << 5) | 16);
}

TEST(Formats, SizesAndPitches)
{
    EXPECT_EQ(RowPitch(Format::A8R8G8B8, 13), 52u);
    EXPECT_EQ(RowPitch(Format::R5G6B5, 13), 26u);
    // Compressed formats count whole 4 x 4 blocks, rounded up: 13 pixels need 4 blocks of 8 bytes,
    // 9 rows need 3 block rows, and a 1 x 1 level still takes a full block.
    EXPECT_EQ(RowPitch(Format::DXT1, 13), 32u);
    EXPECT_EQ(RowPitch(Format::DXT5, 2), 16u);
    EXPECT_EQ(RowCount(Format::DXT3, 9), 3u);
    EXPECT_EQ(LevelBytes(Format::DXT1, 1, 1), 8u);
    // The longer side sets the count: 64, 32, 16, 8, 4, 2, 1 makes 7 levels.
    EXPECT_EQ(FullMipCount(64, 16), 7u);
    EXPECT_EQ(FullMipCount(1, 1), 1u);
}

TEST(Formats, DxtColourBlocks)
{
    // Red and blue ends, indices 0, 1, 2, 3 in the first row.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    Texel8 t[16];
    DecodeDxtBlock(Format::DXT1, four, t);
    EXPECT_EQ(t[0], (Texel8{255, 0, 0, 255}));
    EXPECT_EQ(t[1], (Texel8{0, 0, 255, 255}));
    // Index 2 lies a third of the way to the second end: 2 * 255 / 3 = 170 red and 255 / 3 = 85
    // blue.
    EXPECT_EQ(t[2], (Texel8{170, 0, 85, 255}));
    EXPECT_EQ(t[3], (Texel8{85, 0, 170, 255}));
    EXPECT_EQ(t[4], t[0]);
    // Ends in the other order: three colours and transparent black.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    DecodeDxtBlock(Format::DXT1, three, t);
    // The midpoint 127.5 is cut off, not rounded up.
    EXPECT_EQ(t[2], (Texel8{127, 0, 127, 255}));
    EXPECT_EQ(t[3], (Texel8{0, 0, 0, 0}));
    // DXT3 and DXT5 always use four colours.
    uint8_t dxt3[16] = {0xF8, 0, 0, 0, 0, 0, 0, 0x10};
    for (int i = 0; i < 8; ++i) dxt3[8 + i] = three[i];
    DecodeDxtBlock(Format::DXT3, dxt3, t);
    EXPECT_EQ(t[0].a, 136);   // nibble 8
    EXPECT_EQ(t[1].a, 255);   // nibble F
    EXPECT_EQ(t[15].a, 17);   // nibble 1
    // Blue is the first end here, so index 3 is one third blue and two thirds red. In DXT1 this
    // order of ends would have made it transparent black.
    EXPECT_EQ(t[3], (Texel8{170, 0, 85, 0}));
}

TEST(Formats, DxtAlphaBlocks)
{
    Texel8 t[16];
    // Eight-value ramp: codes 0..7 in the first eight texels.
    uint8_t block[16] = {255, 0};
    uint64_t codes = 0;
    // Each code takes three bits, the first texel in the lowest ones.
    for (uint64_t i = 0; i < 8; ++i) codes |= i << (3 * i);
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(codes >> (8 * i));
    DecodeDxtBlock(Format::DXT5, block, t);
    // Fractions are cut off: code 2 is 6 * 255 / 7 = 218.57, giving 218.
    const uint8_t eight[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i].a, eight[i]) << i;
    // Six-value ramp with explicit 0 and 255.
    block[0] = 0;
    block[1] = 255;
    DecodeDxtBlock(Format::DXT5, block, t);
    const uint8_t six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i].a, six[i]) << i;
}

TEST(Formats, DxtLevelsSmallerThanABlock)
{
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0x01, 0x00, 0x00, 0x00};
    uint8_t out[2 * 2 * 4] = {};
    // The output has room for 2 x 2 texels only, at 8 bytes a row, so the decoder must drop the
    // rest of the block.
    DecodeDxtLevel(Format::DXT1, four, 2, 2, out, 8);
    EXPECT_EQ(ReadTexel(Format::A8R8G8B8, out), (Texel8{0, 0, 255, 255}));
    EXPECT_EQ(ReadTexel(Format::A8R8G8B8, out + 4), (Texel8{255, 0, 0, 255}));
}

}  // namespace
}  // namespace d3d
