#pragma once
// The mouse pointers' pictures, drawn with cairo from a small description
// each: data/textures/pointers/*.toml list the pointers ([[pointer]]: name,
// shape, body and trim colours, emblem, hot spot). Each pointer becomes
// "textures\<name>.tga", 32 by 32, 32-bit, its alpha hard (0 or 255: the
// pointer drawn by the game itself shows only whole pixels), the same bytes
// on every run.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/DKKit.h"

// A pointer's picture is this many pixels square.
constexpr uint32_t kDKPointerSize = 32;

struct DKPointer {
    std::string mName;
    std::string mShape;
    uint32_t mBody = 0xF4F0E0u; // 0xRRGGBB
    uint32_t mTrim = 0x141210u; // the outline
    // "none", or one of DKPointerEmblems(), drawn in the shape's corner.
    std::string mEmblem = "none";
    // The pixel the pointer points with, from the picture's left and top:
    // the shape is drawn so that its own point falls on it.
    int64_t mHotSpotX = 1;
    int64_t mHotSpotY = 1;
};

// The shapes and the emblems a description may name.
const std::vector<std::string>& DKPointerShapes();
const std::vector<std::string>& DKPointerEmblems();
// The hot spot a shape is drawn for: (1, 1) for the shapes that point with
// their tip, (15, 15) for those aimed with their middle.
void DKPointerShapeHotSpot(const std::string& shape, int64_t& x, int64_t& y);

// Draws the pointer, 32 by 32 pixels (0xAARRGGBB, rows from the top, alpha
// 0 or 255, a clear pixel 0). False with error set when the shape or the
// emblem is unknown, the hot spot lies outside the picture, or (but for the
// "blank" shape, which draws nothing) no drawn pixel is on or beside it.
bool DKDrawPointer(const DKPointer& pointer, std::vector<uint32_t>& pixels, std::string& error);

// Draws every pointer of the descriptions below
// sourceFolder/textures/pointers into files. A name given twice, or whose
// picture another source has already drawn, is refused.
bool DKBuildPointerArt(const std::string& sourceFolder, DKFiles& files, std::string& error);
