/*
 * Unpacks S3TC blocks into RGBA bytes. DXTDecodeLevel walks a level block by block, lets
 * DXTDecodeBlock fill a 16-texel buffer and copies out the part that lies inside the level. The
 * colour step writes all four bytes of a texel and the alpha step then replaces the fourth, so
 * colours must be decoded first. Nothing is kept between calls.
 */
#include "platform/dxt/DXTDecode.h"

#include <cstring>

namespace {

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void Expand565(uint16_t c, uint8_t out[4])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Repeating the top bits below makes 31 reach 255 and keeps 0 at 0; 16 becomes 128 | 4 = 132.
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour half of a block: 8 bytes into 16 RGBA texels.
void DecodeColours(const uint8_t* block, bool allowThreeColour, uint8_t rgba[64])
{
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The raw 16-bit values are compared, before expansion. Equal end points take the three-colour
    // branch when it is allowed.
    if (c0 > c1 || !allowThreeColour) {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = uint8_t((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = uint8_t((palette[0][k] + 2 * palette[1][k]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) palette[2][k] = uint8_t((palette[0][k] + palette[1][k]) / 2);
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
    for (int i = 0; i < 16; ++i) {
        // One byte per row of four texels, the leftmost in the lowest two bits: 0b11100100 selects
        // entries 0, 1, 2, 3.
        const uint32_t index = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
        std::memcpy(rgba + 4 * i, palette[index], 4);
    }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t rgba[64])
{
    for (int i = 0; i < 16; ++i) {
        // The low nibble comes first: byte 0x10 gives alpha 0, then 17.
        const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        rgba[4 * i + 3] = uint8_t(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t rgba[64])
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t values[8];
    values[0] = uint8_t(a0);
    values[1] = uint8_t(a1);
    if (a0 > a1) {
        // Fills entries 2 to 7. End points 200 and 10 give (6 * 200 + 10) / 7 = 172 for entry 2.
        for (uint32_t i = 1; i < 7; ++i) values[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i < 5; ++i) values[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    // 48 bits of indices, 3 per texel, least significant first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = values[(bits >> (3 * i)) & 7];
}

} // namespace

size_t DXTLevelBytes(DXTFormat format, uint32_t width, uint32_t height)
{
    // Widened before adding 3, so a width near the 32-bit limit does not wrap.
    const uint64_t blocks = (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4);
    const uint64_t bytes = blocks * DXTBlockBytes(format);
    return bytes > SIZE_MAX ? SIZE_MAX : size_t(bytes);
}

void DXTDecodeBlock(DXTFormat format, const uint8_t* block, uint8_t rgba[64])
{
    switch (format) {
    case DXTFormat::DXT1:
        DecodeColours(block, true, rgba);
        break;
    case DXTFormat::DXT2:
    case DXTFormat::DXT3:
        // The alpha half comes first in these blocks, the colour half 8 bytes in.
        DecodeColours(block + 8, false, rgba);
        DecodeExplicitAlpha(block, rgba);
        break;
    case DXTFormat::DXT4:
    case DXTFormat::DXT5:
        DecodeColours(block + 8, false, rgba);
        DecodeInterpolatedAlpha(block, rgba);
        break;
    }
}

bool DXTDecodeLevel(DXTFormat format, const uint8_t* source, size_t sourceBytes, uint32_t width,
                    uint32_t height, uint8_t* rgba, size_t pitch)
{
    // Checked before the loop, so a short source leaves the output untouched.
    if (sourceBytes < DXTLevelBytes(format, width, height)) return false;
    const uint32_t blockBytes = DXTBlockBytes(format);
    uint8_t texels[64];
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            DXTDecodeBlock(format, source, texels);
            source += blockBytes;
            // Edge blocks are stored whole but copied in part: at width 37 the last column of
            // blocks supplies one texel per row.
            const uint32_t rows = height - by < 4 ? height - by : 4;
            const uint32_t cols = width - bx < 4 ? width - bx : 4;
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(rgba + (by + y) * pitch + size_t(bx) * 4, texels + 16 * y, 4 * cols);
        }
    }
    return true;
}
