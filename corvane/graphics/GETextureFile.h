#pragma once
// The engine's texture container (".vkx"): a 14-byte header, then per frame
// one byte with the image format code, the top image in that format, and for
// each further stored level a byte and the image of that level.
//
//   offset 0  u8   compressed flag (0: decode and generate missing levels;
//                  else images may stay block-compressed, nothing generated)
//   offset 1  u8   stored level count L (the top level included)
//   offset 2  u32  frame count
//   offset 6  u32  width of the top level
//   offset 10 u32  height of the top level
//
// This file holds the header's form and the decisions of the loader that do
// not need a device: the surface format chosen for a file, how many levels
// are dropped, and the box filter that makes missing levels.

#include <cstdint>
#include <functional>

#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETextureDescription.h"

class FSFile;
class FSFileSpec;

// Surface pixel formats.
enum : uint32_t {
    kgePixelA8R8G8B8 = 0,
    kgePixelX8R8G8B8 = 1,
    kgePixelA4R4G4B4 = 2,
    kgePixelA1R5G5B5 = 3,
    kgePixelX1R5G5B5 = 4,
    kgePixelR5G6B5 = 5,
    kgePixelDXT1 = 6,
    kgePixelDXT2 = 7,
    kgePixelDXT3 = 8,
    kgePixelDXT4 = 9,
    kgePixelDXT5 = 10,
    kgePixelBump = 11,
};

inline constexpr uint32_t kgeTextureHeaderBytes = 14;

struct GETextureFileHeader {
    uint8_t mCompressed = 0;
    uint8_t mLevels = 1;
    uint32_t mFrames = 1;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;

    void Encode(uint8_t bytes[kgeTextureHeaderBytes]) const;
    static GETextureFileHeader Decode(const uint8_t bytes[kgeTextureHeaderBytes]);
};

// The surface a file becomes.
struct GETexturePlan {
    uint32_t mPixelFormat = kgePixelA8R8G8B8;
    uint32_t mBitsPerPixel = 32;
    // 0: the full chain; 1: the top level only.
    uint32_t mMipLevels = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    bool mOpaque = false;
    bool mCompressed = false;
    bool mKeepsBlocks = false;
    bool mExtraLevelDropped = false;
    // Levels left out (the texture's mip levels to drop after step one).
    uint32_t mStoredDrop = 0;
    // Levels left out in the end, the extra level for large images included.
    uint32_t mDrop = 0;
    // floor(log2(width)): the levels below the top in a full chain.
    uint32_t mChainBelowTop = 0;
    // After dropping: the reduced surface's size, its level count setting
    // and the number of levels copied into it.
    uint32_t mReducedWidth = 0;
    uint32_t mReducedHeight = 0;
    uint32_t mReducedMipLevels = 0;
    uint32_t mReducedLevelCount = 0;
};

// ⌊log₂ width⌋ (0 for widths 0 and 1).
uint32_t GETextureChainBelowTop(uint32_t width);

// The loader's choices for a file: its header, the first frame's image code
// and bits per pixel (from the image's attributes), the description and
// whether the screen takes a block format.
GETexturePlan GEPlanTexture(const GETextureFileHeader& header, unsigned char imageCode, uint32_t imageBitsPerPixel,
                            const GETextureDescription& description,
                            const std::function<bool(uint32_t pixelFormat)>& screenSupports);

// Box filter for one generated level: each destination pixel is the mean of
// the 2 x 2 source pixels under it (those inside the source), each channel
// rounded to the nearest integer (halves up). Works on 32-bit ARGB words;
// other pixel formats convert with their own packing first.
void GEBoxFilter(const GEImage& source, GEImage& destination);
// Sizes of level `level` of a chain with the given top size (at least 1).
constexpr uint32_t GELevelSize(uint32_t top, uint32_t level) { return (top >> level) > 0 ? (top >> level) : 1; }

// One stored level of a texture file's first frame: decoded pixels, or for a
// block-compressed DDS image kept as blocks, its stored bytes.
struct GETextureFileLevel {
    unsigned char mCode = 0;
    bool mIsBlocks = false;
    DXTFormat mBlockFormat = DXTFormat::DXT1;
    GEImage mImage;
    std::vector<uint8_t> mBlocks;
};

struct GETextureFileContent {
    GETextureFileHeader mHeader;
    // The first frame's stored levels, the top level first.
    std::vector<GETextureFileLevel> mLevels;
};

// Reads a texture file's header and first frame from its position (the whole
// rest of the file is read into memory first unless it is a memory file).
// `keepBlocks(header, code)` says for each DDS image whether its blocks stay as they
// are. Every image must have exactly its level's size (the header's size
// halved per level, at least 1); anything else is refused with
// kgeImageDamaged, as are short headers and damaged images.
long GEReadTextureFile(FSFileSpec& file,
                       const std::function<bool(const GETextureFileHeader& header, unsigned char code)>& keepBlocks,
                       GETextureFileContent& content);

// Writes a texture file: one stored level, the frames' images in format
// `code` (compressed flag as given, 0 for JPG2 files). A closed file is
// replaced whole; an open one (write access) gets the file at its position.
long GEWriteTextureFile(FSFileSpec& file, uint8_t compressed, const std::vector<GEImage>& frames, unsigned char code);
