#pragma once
// The unit utilities' tiles of a unit or a class: the footprint square, the
// tiles ahead along a heading, a category-1 building's bounding rectangle,
// and the thin line cleaned of off-map tiles and cut corners. They read the
// map of the unit services (for what lies off the map) and keep no state.

#include <cstdint>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

class ZVComplexUnit;
class ZVUnitClass;

// The class's footprint square at the corner, x outer; clear empties the
// list first.
void ZVUUCollectClassSquareTiles(const ZVUnitClass& unitClass, int32_t x, int32_t y, bool clear, ZVTileList& list);
// The tiles the unit covers: a gate's chain root first, a category-1
// building's bounding rectangle (unless plainSquare), else its square.
void ZVUUCollectUnitFootprintTiles(const ZVComplexUnit& unit, ZVTileList& list, bool clear, bool plainSquare);
// Clears the list; the tiles under the unit's footprint as it is laid out
// (ZVUUCollectUnitFootprintTiles: a gate's chain, a category-1 building's
// rectangle, else its square).
void ZVUUCollectOccupiedTiles(const ZVComplexUnit& unit, ZVTileList& list);
// Clears the list, then the three tiles at 1, 2 and 3 footprint lengths
// ahead of the tile's centre along the heading (the unit's own attitude, or
// the yaw given).
void ZVUUCollectTilesAhead(const ZVComplexUnit& unit, ZVTileList& list);
void ZVUUCollectTilesAheadAt(const ZVUnitClass& unitClass, int32_t x, int32_t y, float yaw, ZVTileList& list);
// The rectangle over the unit's square and the square at its third tile
// ahead (inclusive tile bounds).
void ZVUUGetBuildingBoundingRect(const ZVComplexUnit& unit, int32_t& left, int32_t& right, int32_t& bottom,
                                 int32_t& top);
// Appends the tiles a unit takes up with a margin around it: a footprint of
// two or more tiles as it stands; a small ship the run of tiles along its
// length (class size plus margin, centred on it); any other small unit the
// tiles within class size plus margin of it. Nothing for a unit off the map.
void ZVUUCollectTilesWithMargin(const ZVComplexUnit& unit, ZVTileList& list, float margin);
// Removes the tiles off the map, then the middle one of every three tiles
// whose outer two are diagonal neighbours (a cut corner).
void ZVUUCleanTileList(ZVTileList& list);
// Clears the list; the thin line with both ends, cleaned, repeats removed.
// Equal ends give the single tile.
void ZVUUCollectThinLineTiles(const ZVTilePoint& from, const ZVTilePoint& to, ZVTileList& list);
