#pragma once
// The mouse pointers of the pointer table (render/ZVMousePointerTable.h)
// as the rasterizer draws them.

#include <cstddef>
#include <cstdint>

#include "halvenmoor/render/ZVMousePointerTable.h"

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
