#pragma once
// The mouse-pointer records ("db\dbmousepointer.dat"), one per file record;
// an empty slot gives no record.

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

// Registers every pointer of the table with the rasterizer, once: while
// registered entries exist, a second call does nothing. Returns how many
// were registered by this call.
size_t ZVRegisterMousePointers();
// The registered entry of record n (with its style), or null past the end
// and for an empty slot.
const ZVDMousePointers* ZVGetMousePointer(uint32_t n);
// Deletes the registered entries (the game data are released); the
// rasterizer's own list stays.
void ZVFreeMousePointers();
