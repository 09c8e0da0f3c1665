#pragma once
// S3TC block decoding. A level is stored as rows of 4x4 texel blocks, left to
// right, top to bottom; DXT1 blocks are 8 bytes, DXT2 to DXT5 blocks 16.
//
// Colours: two RGB 5:6:5 end points, expanded to 8 bits by bit replication,
// and two colours between them at 1/3 and 2/3 (integer division). A DXT1
// block whose first end point is not above the second has one colour halfway
// between them instead and transparent black as its fourth. The colour part
// of DXT2 to DXT5 blocks always has four colours.
// Alpha: DXT2/DXT3 hold 4 explicit bits per texel (scaled by 17); DXT4/DXT5
// two end points and 3-bit indices into 8 (or 6 plus 0 and 255) values.
// DXT2 and DXT4 decode exactly as DXT3 and DXT5: what their premultiplied
// colours mean is the caller's business.

#include <cstddef>
#include <cstdint>

enum class DXTFormat : uint8_t { DXT1, DXT2, DXT3, DXT4, DXT5 };

// 8 for DXT1, 16 for the others.
constexpr uint32_t DXTBlockBytes(DXTFormat format) { return format == DXTFormat::DXT1 ? 8u : 16u; }

// Bytes of a level of the given size (partial blocks count whole); 0 for a
// zero size. Saturates at SIZE_MAX rather than wrapping.
size_t DXTLevelBytes(DXTFormat format, uint32_t width, uint32_t height);

// Decodes one block into 16 texels, row by row, 4 bytes each: red, green,
// blue, alpha.
void DXTDecodeBlock(DXTFormat format, const uint8_t* block, uint8_t rgba[64]);

// Decodes a whole level into `rgba` (width x height x 4 bytes, rows `pitch`
// bytes apart, red first). The source must hold DXTLevelBytes bytes; returns
// false (writing nothing) when `sourceBytes` is smaller.
bool DXTDecodeLevel(DXTFormat format, const uint8_t* source, size_t sourceBytes, uint32_t width,
                    uint32_t height, uint8_t* rgba, size_t pitch);
