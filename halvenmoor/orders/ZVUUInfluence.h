#pragma once
// How strong a player's enemies are over an area of the map, read from the
// influence table's cells of 9 x 9 tiles.

#include <cstdint>

#include "halvenmoor/orders/ZVUUTargetSearch.h"

class ZVInfluenceTable;

// The enemy influence, for the player, over the cells that the tile
// rectangle (inclusive, either order of its edges) touches; nature's units
// count as enemies. Parts of the rectangle off the grid add nothing. Without
// a table (no map set up) the answer is 1: nothing is known to be absent.
int32_t ZVUUCountEnemyInfluenceInArea(uint32_t playerNumber, const ZVTargetArea& rect,
                                      const ZVInfluenceTable* table);
// The same over the world's table.
int32_t ZVUUCountEnemyInfluenceInArea(uint32_t playerNumber, const ZVTargetArea& rect);
