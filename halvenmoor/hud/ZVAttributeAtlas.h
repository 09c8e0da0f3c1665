#pragma once
// The status box's attribute icons: 48 cells cut from three icon textures
// (even ids a button's normal image, odd ids its pressed one), one bitmap
// each, made at start-up, freed at shutdown and made again when the display
// changes.

#include <array>
#include <cstdint>

#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETextureDescription.h"

class GEBitmap;
class GETextureManager;

inline constexpr uint32_t kzvAttributeIconCount = 48;

struct ZVAttributeIconCell {
    ZVAttributeIconCell(uint32_t id, float left, float top, float right, float bottom, uint32_t width,
                        uint32_t height)
        : mID(id), mLeft(left), mTop(top), mRight(right), mBottom(bottom), mWidth(width), mHeight(height)
    {
    }
    uint32_t mID;
    float mLeft, mTop, mRight, mBottom; // texture pixels, inclusive
    uint32_t mWidth, mHeight;
    uint8_t mFlag = 1;
};

struct ZVAttributeBitmap {
    GERectangle mSource;
    GEBitmap* mBitmap = nullptr;
};

extern const std::array<ZVAttributeIconCell, kzvAttributeIconCount> gAttributeIconCells;
extern std::array<ZVAttributeBitmap, kzvAttributeIconCount> gAttributeBitmaps;
extern bool gAttributeBitmapsLoaded;

// The three textures, and the one a cell is cut from (0 to 2).
extern const char* const kzvAttributeTextureNames[3];
uint32_t ZVAttributeTextureOf(const ZVAttributeIconCell& cell);

// The description the icons load with: 32 or 16 bits from the display,
// one level dropped on screens at most 800 pixels wide.
GETextureDescription ZVAttributeTextureDescription(uint32_t screenWidth, uint32_t bitsPerPixel);

// Makes the 48 bitmaps from the texture manager (null: the global one). A
// texture that does not load leaves its cells without a bitmap.
void ZVLoadAttributeBitmaps(uint32_t screenWidth, uint32_t bitsPerPixel, GETextureManager* manager = nullptr);
void ZVFreeAttributeBitmaps();
// Reloads the three textures: 0, or the first failing reload's result.
long ZVReloadAttributeTextures(uint32_t screenWidth, uint32_t bitsPerPixel, GETextureManager* manager = nullptr);
// The display changed: while loaded, the textures reloaded and the bitmaps
// made again.
void ZVAttributeBitmapsDisplayChanged(uint32_t screenWidth, uint32_t bitsPerPixel,
                                      GETextureManager* manager = nullptr);
