#pragma once
// The mouse-pointer records ("db\dbmousepointer.dat"), one per file record;
// an empty slot gives no record. The interface registers them with the
// rasterizer (uishell/ZVMousePointers.h); the effects find a cursor effect
// by a pointer's image name.

#include <cstddef>
#include <cstdint>
#include <string>

struct ZVDMousePointers {
    std::string mName; // the image name
    uint32_t mHotSpotX = 0;
    uint32_t mHotSpotY = 0;
    int32_t mTextID = 0;
    int32_t mSecondTextID = 0;
    // The style under which the rasterizer draws it (set when registered).
    uint32_t mStyleID = 0;
};

size_t ZVGetMousePointerCount();
// False past the end or for an empty slot.
bool ZVGetMousePointerRecord(uint32_t n, ZVDMousePointers& out);
