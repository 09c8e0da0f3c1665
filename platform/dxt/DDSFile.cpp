/*
 * Pulls a DDS stream through the caller's callback and either decodes its top level to pixels or
 * hands back the stored blocks. Both entry points parse the header first; its block format then
 * picks the path. Block data is gathered whole by ReadBlocks and, when decoding, passed to
 * DXTDecodeLevel, while masked RGB goes to DecodeUncompressed, which unpacks one row at a time.
 * The callback is only read forward, so the header must be consumed before the pixels. Source data
 * is buffered as it arrives, and failures travel back as a DDSStatus.
 */
#include "platform/dxt/DDSFile.h"

#include <bit>
#include <cstring>
#include <new>

namespace {

// Builds the little-endian value byte by byte, so neither the host's byte order nor the alignment
// of p matters.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Packs the characters in the order Read32 uses, so a stored code compares directly with the
// result. Being constexpr, it can serve as a case label.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRGB = 0x40;
constexpr uint32_t kPixelAlpha = 0x1;
// Tested against the description's flags; the three constants above belong to pixelFlags.
constexpr uint32_t kFlagPitch = 0x8;

// One channel of an uncompressed pixel: its mask and how to bring it to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // The channel's largest value once shifted down, and the divisor in Extract. Mask 0x07E0 gives
    // shift 5 and maximum 63.
    uint32_t maximum = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so
        // shift and maximum stay 0.
        if (m == 0) return;
        shift = std::countr_zero(m);
        maximum = m >> shift;
    }
    // Contiguous masks only: anything else is not a format we know.
    bool IsContiguous() const { return mask == 0 || ((maximum + 1) & maximum) == 0; }
    uint8_t Extract(uint32_t pixel, uint8_t absent) const
    {
        // Also keeps a maximum of 0 out of the division below.
        if (mask == 0) return absent;
        const uint32_t v = (pixel & mask) >> shift;
        // Scales to 0..255, rounding to nearest: 16 of 31 gives (16 * 255 + 15) / 31 = 132. The
        // product is 64 bits wide because a wide mask times 255 does not fit in 32.
        return uint8_t((uint64_t(v) * 255 + maximum / 2) / maximum);
    }
};

} // namespace

const char* DDSStatusText(DDSStatus status)
{
    // There is no default label, so compilers that check enum switches can point out a status
    // without a text. Values outside the enumeration reach the last return.
    switch (status) {
    case DDSStatus::kOK: return "no error";
    case DDSStatus::kReadFailed: return "the file could not be read";
    case DDSStatus::kTruncated: return "the file is shorter than its description says";
    case DDSStatus::kBadMagic: return "not a DDS file";
    case DDSStatus::kBadHeader: return "the DDS description is damaged or its size is out of range";
    case DDSStatus::kUnsupported: return "the DDS pixel format is not supported";
    case DDSStatus::kOutOfMemory: return "out of memory";
    }
    return "unknown error";
}

// Empty for two reasons: no four-character code is flagged, or the code is not known.
// DDSDecompress tells them apart by testing the flag again.
std::optional<DXTFormat> DDSHeader::GetBlockFormat() const
{
    if (!(pixelFlags & kPixelFourCC)) return std::nullopt;
    switch (fourCC) {
    case FourCC('D', 'X', 'T', '1'): return DXTFormat::DXT1;
    case FourCC('D', 'X', 'T', '2'): return DXTFormat::DXT2;
    case FourCC('D', 'X', 'T', '3'): return DXTFormat::DXT3;
    case FourCC('D', 'X', 'T', '4'): return DXTFormat::DXT4;
    case FourCC('D', 'X', 'T', '5'): return DXTFormat::DXT5;
    default: return std::nullopt;
    }
}

DDSStatus DDSParseHeader(const uint8_t bytes[kDDSHeaderBytes], DDSHeader& header)
{
    if (std::memcmp(bytes, "DDS ", 4) != 0) return DDSStatus::kBadMagic;
    // The offsets below count from behind the magic, so d + 8 is byte 12 of the file.
    const uint8_t* d = bytes + 4;
    DDSHeader h;
    h.size = Read32(d + 0);
    h.flags = Read32(d + 4);
    h.height = Read32(d + 8);
    h.width = Read32(d + 12);
    h.pitchOrLinearSize = Read32(d + 16);
    h.depth = Read32(d + 20);
    h.mipMapCount = Read32(d + 24);
    // offset 72: the 32-byte pixel format (its own size first)
    h.pixelFlags = Read32(d + 76);
    h.fourCC = Read32(d + 80);
    h.rgbBitCount = Read32(d + 84);
    h.redMask = Read32(d + 88);
    h.greenMask = Read32(d + 92);
    h.blueMask = Read32(d + 96);
    h.alphaMask = Read32(d + 100);
    h.caps = Read32(d + 104);
    h.caps2 = Read32(d + 108);
    if (h.size != 124) return DDSStatus::kBadHeader;
    // With both sides at most 16384, the largest RGBA image is 16384 * 16384 * 4 = 2^30 bytes,
    // which fits even a 32-bit size_t.
    if (h.width == 0 || h.height == 0 || h.width > kDDSMaxDimension || h.height > kDDSMaxDimension)
        return DDSStatus::kBadHeader;
    // Assigned only after the checks, so a refused description leaves the caller's header as it
    // was.
    header = h;
    return DDSStatus::kOK;
}

// Loops because the callback may deliver less than asked. A count of 0 succeeds without calling
// it.
DDSStatus DDSReadExactly(DDSReadFunction read, void* context, void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // Requests stop at 2^30 bytes so that the count returned fits a 32-bit long.
        const unsigned long chunk = count > (1ul << 30) ? (1ul << 30) : static_cast<unsigned long>(count);
        const long got = read(context, out, chunk);
        if (got < 0) return DDSStatus::kReadFailed;
        if (got == 0) return DDSStatus::kTruncated;
        // A count above the request would make the subtraction below wrap and move out past the
        // buffer.
        if (static_cast<unsigned long>(got) > chunk) return DDSStatus::kReadFailed;
        out += got;
        count -= static_cast<size_t>(got);
    }
    return DDSStatus::kOK;
}

namespace {

DDSStatus ReadHeader(DDSReadFunction read, void* context, DDSHeader& header)
{
    uint8_t bytes[kDDSHeaderBytes];
    const DDSStatus s = DDSReadExactly(read, context, bytes, sizeof bytes);
    // A file shorter than 128 bytes is reported as truncated before its magic is looked at.
    if (s != DDSStatus::kOK) return s;
    return DDSParseHeader(bytes, header);
}

// Reads `count` bytes onto the end of `bytes`, growing it a piece at a time:
// a size that a description claims costs memory only as its bytes arrive.
DDSStatus AppendRead(DDSReadFunction read, void* context, std::vector<uint8_t>& bytes, size_t count)
{
    constexpr size_t kPiece = size_t(1) << 20;
    while (count > 0) {
        const size_t n = count < kPiece ? count : kPiece;
        // An offset rather than a pointer, since resize may move the storage.
        const size_t at = bytes.size();
        try {
            bytes.resize(at + n);
        } catch (const std::bad_alloc&) {
            return DDSStatus::kOutOfMemory;
        }
        const DDSStatus s = DDSReadExactly(read, context, bytes.data() + at, n);
        // The bytes read so far stay in the vector; ReadBlocks discards them.
        if (s != DDSStatus::kOK) return s;
        count -= n;
    }
    return DDSStatus::kOK;
}

DDSStatus ReadBlocks(DDSReadFunction read, void* context, const DDSHeader& header, DXTFormat format,
                     std::vector<uint8_t>& blocks)
{
    blocks.clear();
    // The size comes from format and dimensions; the description's own linear size is not
    // consulted.
    const DDSStatus s = AppendRead(read, context, blocks, DXTLevelBytes(format, header.width, header.height));
    if (s != DDSStatus::kOK) {
        blocks.clear();
        blocks.shrink_to_fit();
    }
    return s;
}

DDSStatus DecodeUncompressed(DDSReadFunction read, void* context, const DDSHeader& h, DDSImage& image)
{
    if (!(h.pixelFlags & kPixelRGB)) return DDSStatus::kUnsupported;
    if (h.rgbBitCount != 16 && h.rgbBitCount != 24 && h.rgbBitCount != 32) return DDSStatus::kUnsupported;
    const uint32_t bytesPerSource = h.rgbBitCount / 8;
    // The bits a source pixel can fill: 0xFFFFFF for 24 bits. An alpha mask of 0xFF000000 is then
    // refused, as no byte read could reach it.
    const uint64_t fieldMask = h.rgbBitCount == 32 ? 0xFFFFFFFFull : (1ull << h.rgbBitCount) - 1;
    // Without the alpha flag a leftover mask is ignored: it neither causes a refusal nor adds a
    // fourth channel.
    const uint32_t alphaMask = (h.pixelFlags & kPixelAlpha) ? h.alphaMask : 0;
    const Channel red(h.redMask), green(h.greenMask), blue(h.blueMask), alpha(alphaMask);
    for (const Channel* c : {&red, &green, &blue, &alpha})
        if (!c->IsContiguous() || (c->mask & ~fieldMask) != 0) return DDSStatus::kUnsupported;
    // One colour mask is enough; channels without one come out as 0.
    if (h.redMask == 0 && h.greenMask == 0 && h.blueMask == 0) return DDSStatus::kUnsupported;

    const size_t packed = size_t(h.width) * bytesPerSource;
    // A stated pitch is honoured when it is at least the packed row; it may
    // not exceed the row of the widest pixel rounded up to 256 bytes.
    size_t pitch = packed;
    // A stated pitch below the packed row is ignored, not refused.
    if ((h.flags & kFlagPitch) && h.pitchOrLinearSize >= packed) pitch = h.pitchOrLinearSize;
    // Checked before the row buffer is allocated, since the pitch comes from the file. Width 1
    // allows 256 bytes; width 65 needs 260 and allows 512.
    if (pitch > kDDSMaxPitchAlignment * ((size_t(h.width) * 4 + kDDSMaxPitchAlignment - 1) / kDDSMaxPitchAlignment))
        return DDSStatus::kBadHeader;
    const uint32_t outBytes = alphaMask != 0 ? 4 : 3;
    const size_t outRow = size_t(h.width) * outBytes;
    // Drops the rows decoded so far. Width and height are still 0 then, as they are set only after
    // the last row.
    auto fail = [&image](DDSStatus s) {
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        return s;
    };
    std::vector<uint8_t> row;
    try {
        row.resize(pitch);
    } catch (const std::bad_alloc&) {
        return DDSStatus::kOutOfMemory;
    }
    image.pixels.clear();
    for (uint32_t y = 0; y < h.height; ++y) {
        // The last row need not carry its padding.
        const size_t want = y + 1 == h.height ? packed : pitch;
        const DDSStatus s = DDSReadExactly(read, context, row.data(), want);
        if (s != DDSStatus::kOK) return fail(s);
        // The output grows row by row, so that a height the file cannot hold
        // costs no more than the rows it does hold.
        try {
            image.pixels.resize(size_t(y + 1) * outRow);
        } catch (const std::bad_alloc&) {
            return fail(DDSStatus::kOutOfMemory);
        }
        // Worked out anew for each row because the resize above may have moved the pixels.
        uint8_t* out = image.pixels.data() + size_t(y) * outRow;
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint8_t* p = row.data() + size_t(x) * bytesPerSource;
            uint32_t v = 0;
            // The first byte is the lowest: bytes 11 22 33 (hex) become 0x332211, which the masks
            // are then applied to.
            for (uint32_t b = 0; b < bytesPerSource; ++b) v |= uint32_t(p[b]) << (8 * b);
            *out++ = red.Extract(v, 0);
            *out++ = green.Extract(v, 0);
            *out++ = blue.Extract(v, 0);
            if (outBytes == 4) *out++ = alpha.Extract(v, 255);
        }
    }
    image.width = h.width;
    image.height = h.height;
    image.bytesPerPixel = outBytes;
    return DDSStatus::kOK;
}

} // namespace

DDSStatus DDSDecompress(DDSReadFunction read, void* context, DDSImage& image)
{
    // Reset first, so that each early return below leaves the image empty.
    image = DDSImage{};
    DDSHeader header;
    DDSStatus s = ReadHeader(read, context, header);
    if (s != DDSStatus::kOK) return s;
    const std::optional<DXTFormat> format = header.GetBlockFormat();
    if (!format) {
        // A flagged but unknown code is refused here, even if the RGB bit is set as well.
        if (header.pixelFlags & kPixelFourCC) return DDSStatus::kUnsupported;
        return DecodeUncompressed(read, context, header, image);
    }
    std::vector<uint8_t> blocks;
    s = ReadBlocks(read, context, header, *format, blocks);
    if (s != DDSStatus::kOK) return s;
    try {
        image.pixels.assign(size_t(header.width) * header.height * 4, 0);
    } catch (const std::bad_alloc&) {
        return DDSStatus::kOutOfMemory;
    }
    // The result needs no check: false means too few source bytes, and ReadBlocks has delivered
    // exactly DXTLevelBytes.
    DXTDecodeLevel(*format, blocks.data(), blocks.size(), header.width, header.height, image.pixels.data(),
                   size_t(header.width) * 4);
    image.width = header.width;
    image.height = header.height;
    image.bytesPerPixel = 4;
    return DDSStatus::kOK;
}

DDSStatus DDSReadTopLevelBlocks(DDSReadFunction read, void* context, DDSHeader& header,
                                std::vector<uint8_t>& blocks)
{
    blocks.clear();
    // The header is already filled when the format is refused or the blocks run short; only blocks
    // is empty then.
    DDSStatus s = ReadHeader(read, context, header);
    if (s != DDSStatus::kOK) return s;
    const std::optional<DXTFormat> format = header.GetBlockFormat();
    if (!format) return DDSStatus::kUnsupported;
    return ReadBlocks(read, context, header, *format, blocks);
}
