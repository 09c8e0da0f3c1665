#pragma once
// Pixel-format facts and conversions: sizes and pitches, and the exact meaning
// of each format's bits as unpacked RGBA values, used by the layer (locks,
// copies, read-back, the fallback DXT decoder) and available to callers.

#include <cstdint>

#include "platform/d3d/Types.h"

namespace d3d {

struct FormatInfo {
    uint32_t bitsPerPixel = 0;  // 4 for DXT1, 8 for DXT2-5
    uint32_t blockBytes = 0;    // 8 or 16 for DXT formats, else 0
    bool color = false;         // an RGB(A) colour format
    bool alpha = false;         // has an alpha channel
    bool bump = false;          // signed bump-map format
    bool depth = false;         // depth (and stencil) format
    uint32_t stencilBits = 0;
    bool compressed() const { return blockBytes != 0; }
};

const FormatInfo& GetFormatInfo(Format f);

// Bytes per row of a level `width` pixels wide (per row of blocks for DXT).
uint32_t RowPitch(Format f, uint32_t width);
// Number of rows (rows of blocks for DXT) of a level `height` pixels high.
uint32_t RowCount(Format f, uint32_t height);
// Bytes of a whole level.
uint32_t LevelBytes(Format f, uint32_t width, uint32_t height);
// Number of levels of a full mip chain of a width x height image.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// One texel as four 8-bit channels (0..255), the way the display samples it:
// formats without alpha read alpha 255; X channels are ignored; 5- and 6-bit
// channels widen by bit replication (v << 3 | v >> 2 for 5 bits). Bump formats
// give du in r and dv in g as offset-binary (signed value + 128), luminance in b
// (255 when the format has none) and 255 in alpha. Unknown formats give 0.
struct Texel8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Texel8&) const = default;
};
Texel8 ReadTexel(Format f, const uint8_t* pixel);
// Writes one texel of an uncompressed colour format from 8-bit channels
// (channels narrow by rounding to the nearest representable value).
void WriteTexel(Format f, uint8_t* pixel, Texel8 t);

// Decodes one 4x4 block of a DXT format into 16 texels, row by row. DXT1 blocks
// whose first colour is not above the second use the three-colour mode with
// transparent black as the fourth colour; DXT2 and DXT4 decode as DXT3 and
// DXT5 (their premultiplied meaning is the caller's).
void DecodeDxtBlock(Format f, const uint8_t* block, Texel8 out[16]);
// Decodes a whole DXT level into A8R8G8B8 rows of `width` pixels (dstPitch bytes).
void DecodeDxtLevel(Format f, const uint8_t* src, uint32_t width, uint32_t height,
                    uint8_t* dst, uint32_t dstPitch);

}  // namespace d3d
