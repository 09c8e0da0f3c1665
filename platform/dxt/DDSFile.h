#pragma once
// DDS files: the magic "DDS ", a 124-byte surface description, then the top
// level and any further levels. Read through a caller's callback so that the
// bytes may come from a disk file, an archive or memory.
//
// Understood pixel formats: the block formats DXT1 to DXT5 (by four-character
// code) and uncompressed RGB or RGBA of 16, 24 or 32 bits per pixel given by
// bit masks. Everything read is checked against the sizes the description
// claims; a file that is shorter, too large or not understood is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dxt/DXTDecode.h"

inline constexpr size_t kDDSHeaderBytes = 128;  // magic + description
// Neither side of an image may exceed this (and neither may be 0).
inline constexpr uint32_t kDDSMaxDimension = 16384;
// A stated row pitch of an uncompressed file may pad the row of the widest
// pixel (4 bytes) up to a multiple of this and no further.
inline constexpr size_t kDDSMaxPitchAlignment = 256;

enum class DDSStatus : uint8_t {
    kOK,
    kReadFailed,    // the callback reported an error
    kTruncated,     // fewer bytes than the description claims
    kBadMagic,      // not "DDS "
    kBadHeader,     // description size wrong, zero or oversized dimensions, row pitch past its bound
    kUnsupported,   // neither a DXT code nor a usable uncompressed format
    kOutOfMemory,
};
const char* DDSStatusText(DDSStatus status);

// The fields of the description, as stored.
struct DDSHeader {
    uint32_t size = 0;         // 124
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t pitchOrLinearSize = 0;
    uint32_t depth = 0;
    uint32_t mipMapCount = 0;
    uint32_t pixelFlags = 0;   // 0x4 four-character code, 0x40 RGB, 0x1 alpha present
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    uint32_t caps = 0, caps2 = 0;

    // The block format, when the four-character code names one.
    std::optional<DXTFormat> GetBlockFormat() const;
};

// Parses the 128 bytes at the start of a file. kBadMagic or kBadHeader when
// they are not a description this reader can go on with (the dimensions are
// checked here; the pixel format by the readers below).
DDSStatus DDSParseHeader(const uint8_t bytes[kDDSHeaderBytes], DDSHeader& header);

// Reads up to `count` bytes into buffer; returns the number read (short only
// at the end of the data) or a negative value on error.
using DDSReadFunction = long (*)(void* context, void* buffer, unsigned long count);

// A decoded top-level image: rows top to bottom, `bytesPerPixel` (3: red,
// green, blue; 4: red, green, blue, alpha) per pixel, no row padding.
struct DDSImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels;
};

// Reads a whole file through `read` and decodes its top level. Block formats
// give 4 bytes per pixel; uncompressed formats 4 when they have an alpha mask,
// else 3. On failure `image` is left empty.
DDSStatus DDSDecompress(DDSReadFunction read, void* context, DDSImage& image);

// Reads the header and the top level's stored bytes of a block-compressed
// file without decoding them. `blocks` gets exactly DXTLevelBytes of the
// header's size: a larger linear size in the description is clamped to it and
// a file shorter than that is refused (kTruncated).
DDSStatus DDSReadTopLevelBlocks(DDSReadFunction read, void* context, DDSHeader& header,
                                std::vector<uint8_t>& blocks);

// Reads exactly `count` bytes through the callback: kOK, kReadFailed or kTruncated.
DDSStatus DDSReadExactly(DDSReadFunction read, void* context, void* buffer, size_t count);
