// Colour packing into and out of the six uncompressed pixel formats.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEPackColor.h"

namespace {

struct PackCase {
    unsigned long format;
    uint32_t r, g, b, a;
    uint32_t plain;
    uint32_t accurate;
};

// Worked pixels for every format: white, a mid grey and a pure colour with
// alpha, by the shift table (plain) and by scaling with rounding (accurate).
const PackCase kPackCases[] = {
    {0, 255, 255, 255, 255, 0xFFFFFFFF, 0xFFFFFFFF},
    {0, 0x12, 0x34, 0x56, 0x78, 0x78123456, 0x78123456},
    {1, 255, 0, 0, 255, 0x00FF0000, 0x00FF0000},
    {1, 0x12, 0x34, 0x56, 0x78, 0x00123456, 0x00123456},
    {2, 255, 0, 0, 255, 0xFF00, 0xFF00},
    {2, 128, 128, 128, 128, 0x8888, 0x8888},
    {2, 136, 15, 0, 0, 0x0800, 0x0810}, // green 15: plain drops it, accurate rounds 0.88 up
    {3, 255, 255, 255, 1, 0xFFFF, 0xFFFF},
    {3, 255, 0, 0, 0, 0x7C00, 0x7C00},
    {3, 128, 128, 128, 0, 0x4210, 0x4210},
    {4, 255, 255, 255, 255, 0x7FFF, 0x7FFF},
    {4, 7, 7, 7, 0, 0x0000, 0x0421}, // plain drops the low bits; accurate rounds 0.85 to 1
    {5, 255, 255, 255, 0, 0xFFFF, 0xFFFF},
    {5, 128, 128, 128, 0, 0x8410, 0x8410},
    {5, 0, 255, 0, 0, 0x07E0, 0x07E0},
};

TEST(GEPackColorTest, IntegerPackingOfEveryFormat)
{
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " rgba " << c.r << "," << c.g << "," << c.b
                                        << "," << c.a);
        EXPECT_EQ(GEPackColor(c.format, c.r, c.g, c.b, c.a), c.plain);
        EXPECT_EQ(GEAccuratePackColor(c.format, c.r, c.g, c.b, c.a), c.accurate);
    }
}

TEST(GEPackColorTest, AccuratePackOfMidGreyInR5G6B5)
{
    const uint32_t p = GEAccuratePackColor(5, 128, 128, 128, 0);
    EXPECT_EQ(p >> 11, 16u);
    EXPECT_EQ((p >> 5) & 63, 32u);
    EXPECT_EQ(p & 31, 16u);
}

TEST(GEPackColorTest, PlainUnpackFillsTheLowBits)
{
    EXPECT_EQ(GEUnpackRed(5, 0xF800), 255);
    EXPECT_EQ(GEUnpackRed(5, 0), 15);
    EXPECT_EQ(GEAccurateUnpackRed(5, 0), 0);
    // A 4-bit channel: 0 gives the fill, 15 gives 255; accurate gives 0 and 255.
    EXPECT_EQ(GEUnpackGreen(2, 0x0000), 15);
    EXPECT_EQ(GEUnpackGreen(2, 0x00F0), 255);
    EXPECT_EQ(GEAccurateUnpackGreen(2, 0x0000), 0);
    EXPECT_EQ(GEAccurateUnpackGreen(2, 0x00F0), 255);
    for (uint32_t pixel : {0u, 0x12345678u, 0xFFFFFFFFu}) {
        EXPECT_EQ(GEUnpackAlpha(1, pixel), 0);
        EXPECT_EQ(GEUnpackAlpha(4, pixel), 15);
    }
    EXPECT_EQ(GEUnpackAlpha(3, 0x8000), 255);
    EXPECT_EQ(GEUnpackAlpha(3, 0x7FFF), 15);
}

TEST(GEPackColorTest, OneBitAlphaFollowsAnyAlpha)
{
    const GEColor black(0, 0, 0);
    EXPECT_EQ(GEPackColor(3, 0, 0, 0, 1) & 0x8000, 0x8000u);
    EXPECT_EQ(GEPackColor(3, black, 0.001f) & 0x8000, 0x8000u);
    EXPECT_EQ(GEPackColor(3, black, 0.0f) & 0x8000, 0u);
    EXPECT_EQ(GEAccuratePackColor(3, black, 0.001f) & 0x8000, 0x8000u);
    EXPECT_EQ(GEAccuratePackColor(3, black, 0.0f) & 0x8000, 0u);
}

TEST(GEPackColorTest, FormatsWithoutAlphaKeepTheTopBitsClear)
{
    const GEColor white(1, 1, 1);
    EXPECT_EQ(GEPackColor(1, 255, 255, 255, 255) >> 24, 0u);
    EXPECT_EQ(GEPackColor(1, white, 1.0f) >> 24, 0u);
    EXPECT_EQ(GEAccuratePackColor(1, white, 1.0f) >> 24, 0u);
    EXPECT_EQ(GEPackColor(4, white, 1.0f) & 0x8000, 0u);
    EXPECT_EQ(GEAccuratePackColor(5, white, 1.0f), 0xFFFFu);
}

TEST(GEPackColorTest, FloatColoursRoundTiesToEven)
{
    // 0.5 * 255 = 127.5 goes to 128; 0.3 * 255 = 76.5 goes to 76.
    EXPECT_EQ(GEPackColor(0, GEColor(0.5f, 0.3f, 1.0f), 0.5f), 0x80804CFFu);
}

// Every channel value survives the accurate round trip within half a step of
// the format's field. The plain round trip keeps the bits above the fill
// (the fill of the narrow formats covers the low four bits).
TEST(GEPackColorTest, RoundTripOfEveryFormatAndChannelValue)
{
    struct Bits {
        unsigned long format;
        int a, r, g, b;
    };
    const Bits kBits[] = {{0, 8, 8, 8, 8}, {1, 0, 8, 8, 8}, {2, 4, 4, 4, 4},
                          {3, 1, 5, 5, 5}, {4, 0, 5, 5, 5}, {5, 0, 5, 6, 5}};
    for (const Bits& f : kBits) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t p = GEAccuratePackColor(f.format, v, v, v, v);
            const double stepR = 255.0 / ((1 << f.r) - 1);
            const double stepG = 255.0 / ((1 << f.g) - 1);
            EXPECT_LE(std::abs(int(GEAccurateUnpackRed(f.format, p)) - int(v)), stepR / 2 + 1) << v;
            EXPECT_LE(std::abs(int(GEAccurateUnpackGreen(f.format, p)) - int(v)), stepG / 2 + 1) << v;
            EXPECT_LE(std::abs(int(GEAccurateUnpackBlue(f.format, p)) - int(v)), stepR / 2 + 1) << v;
            if (f.a >= 4) {
                const double stepA = 255.0 / ((1 << f.a) - 1);
                EXPECT_LE(std::abs(int(GEAccurateUnpackAlpha(f.format, p)) - int(v)), stepA / 2 + 1) << v;
            }
            const uint32_t q = GEPackColor(f.format, v, v, v, v);
            const uint32_t topMask = f.r == 8 ? 0xFFu : 0xF0u;
            EXPECT_EQ(GEUnpackRed(f.format, q) & topMask, v & topMask) << v;
        }
    }
}

} // namespace
