#pragma once
// Where a unit may stand: the tile admission that movement, collisions and
// placement share.

#include <cstdint>

class ZVComplexUnit;

// Whether the unit may enter tile (x, y): the tile exists, is not an edge
// tile of the terrain mesh, the unit may cross its terrain, and every unit
// standing on it lets the unit pass. Without a unit only the tile is tested.
bool ZVUUCanUnitEnterTile(int32_t x, int32_t y, const ZVComplexUnit* unit);
