#pragma once
// The rings of tiles the placement search tries around a wanted spot,
// nearest ring first, in the order the search walks them.

#include <cstdint>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

// Clears the list, then the tiles of ring r around the footprint of side L
// at (x, y): ring 0 is the spot; the ring of a one-tile spot starts at the
// spot and walks once around from below it toward +x; the ring around a
// 2 x 2 square walks once around from below its left column; other rings
// list their edges, then their corners. A corner closed by walls on both
// sides is left out unless walled corners are asked for. Tiles off the map
// or on its edge are dropped.
void ZVUUCollectPlacementRing(int32_t x, int32_t y, int32_t footprint, int32_t ring, bool walledCorners,
                              ZVTileList& list);
// The footprint of the reference class (52) in size; the ring size of a
// search around it: 8 up to a side of 3, else side * side - 1.
int32_t ZVUUGetReferenceClassRingSize(int32_t& size);
// Whether both tiles hold a living wall.
bool ZVUUAreBothTilesWalled(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
