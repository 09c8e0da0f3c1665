#pragma once
// What the teleport and the time warp share: a unit taken off the map while
// a calamity holds it, and put back on a free spot near a tile.

#include <cstdint>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"

class ZVComplexUnit;

namespace zvjourney {

// Off the map (its sight, tile and zones go with it); the owner's off-map
// entry for it, when there is one, takes the reason.
void TakeOff(ZVComplexUnit& unit, uint32_t reason);
// A free spot for the unit within searchDistance tiles of (x, y).
bool FindSpot(const ZVComplexUnit& unit, int32_t x, int32_t y, int32_t searchDistance, GETransformation& where,
              GEOrientation& facing);
// Back on the map at the spot, and updated by the world again.
void PutBack(ZVComplexUnit& unit, const GETransformation& where, const GEOrientation& facing);
// The unit dies where it is (off the map: it runs through its death there).
void Kill(ZVComplexUnit& unit);
// Whether the world is being taken down (nothing is put back then).
bool WorldClearing();

} // namespace zvjourney
