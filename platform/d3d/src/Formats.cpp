/*
 * Describes pixel formats, computes how much memory their levels take, and converts single texels
 * and DXT blocks to and from 8-bit channels. The size functions and the DXT level decoder look
 * formats up through GetFormatInfo, which reads a table built once on first use; no other state is
 * shared. Texel8 is the common middle form: ReadTexel widens a stored texel to it, WriteTexel
 * narrows it again, and DecodeDxtLevel sends decoded blocks through WriteTexel as A8R8G8B8.
 * WriteTexel knows fewer formats than ReadTexel, so not each readable format can be written back.
 */
#include "platform/d3d/Formats.h"

#include <algorithm>

namespace d3d {

namespace {

FormatInfo Make(uint32_t bits, bool color, bool alpha, bool bump = false, bool depth = false,
                uint32_t stencil = 0, uint32_t block = 0)
{
    FormatInfo i;
    i.bitsPerPixel = bits;
    i.color = color;
    i.alpha = alpha;
    i.bump = bump;
    i.depth = depth;
    i.stencilBits = stencil;
    i.blockBytes = block;
    return i;
}

// The initialiser of done fills the table exactly once, even when several threads arrive together,
// as the language guarantees for local statics. Formats without a line here keep a default
// FormatInfo.
const FormatInfo* Table()
{
    static FormatInfo t[size_t(Format::Count)];
    static bool done = [] {
        t[size_t(Format::A8R8G8B8)] = Make(32, true, true);
        t[size_t(Format::X8R8G8B8)] = Make(32, true, false);
        t[size_t(Format::R5G6B5)] = Make(16, true, false);
        t[size_t(Format::X1R5G5B5)] = Make(16, true, false);
        t[size_t(Format::A1R5G5B5)] = Make(16, true, true);
        t[size_t(Format::A4R4G4B4)] = Make(16, true, true);
        t[size_t(Format::V8U8)] = Make(16, false, false, true);
        t[size_t(Format::L6V5U5)] = Make(16, false, false, true);
        t[size_t(Format::X8L8V8U8)] = Make(32, false, false, true);
        t[size_t(Format::Q8W8V8U8)] = Make(32, false, false, true);
        t[size_t(Format::V16U16)] = Make(32, false, false, true);
        t[size_t(Format::W11V11U11)] = Make(32, false, false, true);
        // A block covers 16 texels, so 8 bytes make 4 bits per pixel and 16 bytes make 8.
        t[size_t(Format::DXT1)] = Make(4, true, true, false, false, 0, 8);
        t[size_t(Format::DXT2)] = Make(8, true, true, false, false, 0, 16);
        t[size_t(Format::DXT3)] = Make(8, true, true, false, false, 0, 16);
        t[size_t(Format::DXT4)] = Make(8, true, true, false, false, 0, 16);
        t[size_t(Format::DXT5)] = Make(8, true, true, false, false, 0, 16);
        t[size_t(Format::D16)] = Make(16, false, false, false, true);
        t[size_t(Format::D15S1)] = Make(16, false, false, false, true, 1);
        t[size_t(Format::D24S8)] = Make(32, false, false, false, true, 8);
        t[size_t(Format::D24X8)] = Make(32, false, false, false, true);
        t[size_t(Format::D32)] = Make(32, false, false, false, true);
        t[size_t(Format::Index16)] = Make(16, false, false);
        t[size_t(Format::Index32)] = Make(32, false, false);
        return true;
    }();
    (void)done;
    return t;
}

// Repeats the top bits in the low ones so that the full range is reached: for 5 bits, 31 gives 248
// | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
uint8_t Expand(uint32_t v, uint32_t bits)
{
    switch (bits) {
    case 1: return v ? 255 : 0;
    case 4: return uint8_t(v * 17);
    case 5: return uint8_t((v << 3) | (v >> 2));
    case 6: return uint8_t((v << 2) | (v >> 4));
    default: return uint8_t(v);
    }
}

// Rounds to the nearest step, which undoes Expand: 132 to 5 bits is (132 * 31 + 127) / 255 = 16.
// With 1 bit, 127 becomes 0 and 128 becomes 1.
uint32_t Narrow(uint32_t v8, uint32_t bits)
{
    uint32_t max = (1u << bits) - 1;
    return (v8 * max + 127) / 255;
}

// Put together from bytes, low byte first, so the pointer needs no alignment and the host's byte
// order does not matter.
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Load32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)); }
void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

Texel8 From565(uint16_t c)
{
    return Texel8{Expand((c >> 11) & 31, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5), 255};
}

}  // namespace

// A value outside the enumeration gets an empty description instead of reading past the table.
const FormatInfo& GetFormatInfo(Format f)
{
    static const FormatInfo kNone;
    auto i = size_t(f);
    return i < size_t(Format::Count) ? Table()[i] : kNone;
}

// Compressed rows are rows of blocks: DXT1 at width 5 needs (5 + 3) / 4 = 2 blocks, 16 bytes. The
// minimum of one block covers mip levels narrower than 4.
uint32_t RowPitch(Format f, uint32_t width)
{
    const FormatInfo& i = GetFormatInfo(f);
    if (i.compressed()) return std::max(1u, (width + 3) / 4) * i.blockBytes;
    return width * (i.bitsPerPixel / 8);
}

uint32_t RowCount(Format f, uint32_t height)
{
    return GetFormatInfo(f).compressed() ? std::max(1u, (height + 3) / 4) : height;
}

// For DXT5 at 8 by 8 this is 32 bytes times 2 block rows, 64 in all.
uint32_t LevelBytes(Format f, uint32_t width, uint32_t height)
{
    return RowPitch(f, width) * RowCount(f, height);
}

// Counts down to 1 by 1 along the longer side: 256 by 64 gives 9 levels.
uint32_t FullMipCount(uint32_t width, uint32_t height)
{
    uint32_t n = 1, s = std::max(width, height);
    while (s > 1) {
        s >>= 1;
        ++n;
    }
    return n;
}

Texel8 ReadTexel(Format f, const uint8_t* p)
{
    switch (f) {
    case Format::A8R8G8B8: return Texel8{p[2], p[1], p[0], p[3]};
    case Format::X8R8G8B8: return Texel8{p[2], p[1], p[0], 255};
    case Format::R5G6B5: return From565(Load16(p));
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: {
        uint16_t c = Load16(p);
        return Texel8{Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5),
                      f == Format::A1R5G5B5 ? Expand(c >> 15, 1) : uint8_t(255)};
    }
    case Format::A4R4G4B4: {
        uint16_t c = Load16(p);
        return Texel8{Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4), Expand(c & 15, 4),
                      Expand(c >> 12, 4)};
    }
    // Signed bytes move to unsigned by flipping the top bit: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255.
    case Format::V8U8: return Texel8{uint8_t(p[0] ^ 0x80), uint8_t(p[1] ^ 0x80), 255, 255};
    case Format::X8L8V8U8: return Texel8{uint8_t(p[0] ^ 0x80), uint8_t(p[1] ^ 0x80), p[2], 255};
    case Format::Q8W8V8U8: return Texel8{uint8_t(p[0] ^ 0x80), uint8_t(p[1] ^ 0x80), 255, 255};
    case Format::L6V5U5: {
        uint16_t c = Load16(p);
        // Extends the sign of a 5-bit number: 31 is -1 and ends as 120, 16 is -16 and ends as 0.
        auto s5 = [](uint32_t v) { return int32_t(v & 16 ? int32_t(v) - 32 : int32_t(v)); };
        return Texel8{uint8_t(s5(c & 31) * 8 + 128), uint8_t(s5((c >> 5) & 31) * 8 + 128),
                      Expand((c >> 10) & 63, 6), 255};
    }
    case Format::V16U16:
        // Keeps the high byte of each 16-bit component; the low byte is lost.
        return Texel8{uint8_t(p[1] ^ 0x80), uint8_t(p[3] ^ 0x80), 255, 255};
    default: return Texel8{};
    }
}

// Formats without a case leave the bytes at p as they were. X formats get their unused bits set,
// so they read as opaque if taken for the A variant.
void WriteTexel(Format f, uint8_t* p, Texel8 t)
{
    switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        p[0] = t.b;
        p[1] = t.g;
        p[2] = t.r;
        p[3] = f == Format::A8R8G8B8 ? t.a : 255;
        break;
    case Format::R5G6B5: Store16(p, (Narrow(t.r, 5) << 11) | (Narrow(t.g, 6) << 5) | Narrow(t.b, 5)); break;
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        Store16(p, ((f == Format::A1R5G5B5 ? Narrow(t.a, 1) : 1u) << 15) | (Narrow(t.r, 5) << 10) |
                       (Narrow(t.g, 5) << 5) | Narrow(t.b, 5));
        break;
    case Format::A4R4G4B4:
        Store16(p, (Narrow(t.a, 4) << 12) | (Narrow(t.r, 4) << 8) | (Narrow(t.g, 4) << 4) | Narrow(t.b, 4));
        break;
    case Format::V8U8:
        p[0] = uint8_t(t.r ^ 0x80);
        p[1] = uint8_t(t.g ^ 0x80);
        break;
    default: break;
    }
}

// Builds a palette of four colours from two end points, picks one per texel by a 2-bit code, then
// replaces alpha for the formats that store it apart. Colours are left as stored, so DXT2 decodes
// like DXT3 and DXT4 like DXT5.
void DecodeDxtBlock(Format f, const uint8_t* block, Texel8 out[16])
{
    // DXT1 blocks are colour only; the others put 8 bytes of alpha in front.
    const uint8_t* colorBlock = f == Format::DXT1 ? block : block + 8;
    uint16_t c0 = Load16(colorBlock), c1 = Load16(colorBlock + 2);
    Texel8 pal[4];
    pal[0] = From565(c0);
    pal[1] = From565(c1);
    // Four-colour mode always in DXT2-5; DXT1 chooses by the order of the ends.
    bool four = f != Format::DXT1 || c0 > c1;
    if (four) {
        pal[2] = Texel8{uint8_t((2 * pal[0].r + pal[1].r) / 3), uint8_t((2 * pal[0].g + pal[1].g) / 3),
                        uint8_t((2 * pal[0].b + pal[1].b) / 3), 255};
        pal[3] = Texel8{uint8_t((pal[0].r + 2 * pal[1].r) / 3), uint8_t((pal[0].g + 2 * pal[1].g) / 3),
                        uint8_t((pal[0].b + 2 * pal[1].b) / 3), 255};
    } else {
        pal[2] = Texel8{uint8_t((pal[0].r + pal[1].r) / 2), uint8_t((pal[0].g + pal[1].g) / 2),
                        uint8_t((pal[0].b + pal[1].b) / 2), 255};
        // In three-colour mode the fourth code means transparent black.
        pal[3] = Texel8{0, 0, 0, 0};
    }
    uint32_t bits = Load32(colorBlock + 4);
    for (int i = 0; i < 16; ++i) out[i] = pal[(bits >> (2 * i)) & 3];

    if (f == Format::DXT2 || f == Format::DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, low half first: texel 5 is the high half of block[2].
            uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i].a = uint8_t(a * 17);
        }
    } else if (f == Format::DXT4 || f == Format::DXT5) {
        uint32_t a0 = block[0], a1 = block[1];
        uint8_t alpha[8];
        alpha[0] = uint8_t(a0);
        alpha[1] = uint8_t(a1);
        // The order of the ends picks the mode. With 255 and 0 there are six steps between, the
        // first (6 * 255) / 7 = 218; with 0 and 255 there are four, the first 51, plus fixed 0 and
        // 255.
        if (a0 > a1) {
            for (uint32_t k = 1; k < 7; ++k) alpha[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
        } else {
            for (uint32_t k = 1; k < 5; ++k) alpha[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
            alpha[6] = 0;
            alpha[7] = 255;
        }
        uint64_t codes = 0;
        // Six bytes hold sixteen 3-bit codes that cross byte borders, so they are joined into one
        // 48-bit number first.
        for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) out[i].a = alpha[(codes >> (3 * i)) & 7];
    }
}

void DecodeDxtLevel(Format f, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                    uint32_t dstPitch)
{
    const uint32_t blockBytes = GetFormatInfo(f).blockBytes;
    const uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
    Texel8 texels[16];
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            DecodeDxtBlock(f, src + (by * bw + bx) * blockBytes, texels);
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t px = bx * 4 + x, py = by * 4 + y;
                    // Blocks can reach past the level: width 6 has two blocks and 8 columns, of
                    // which the last two are dropped.
                    if (px >= width || py >= height) continue;
                    WriteTexel(Format::A8R8G8B8, dst + py * dstPitch + px * 4, texels[y * 4 + x]);
                }
        }
}

}  // namespace d3d
