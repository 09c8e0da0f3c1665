#pragma once
// Map queries the unit classes, the placement preview and the computer
// player's tactics share: the tile bounds of a footprint, a tile's path-area
// key with open gates taken into account, and a quick test whether a unit
// can reach a target through the map's path sub-sectors. They read the
// world's map analysis (gAIContinentManager) and path manager (gPathManager)
// and the units on tiles; the reach test queues nothing that outlives it.

#include <cstdint>

class ZVComplexUnit;
class ZVUnitClass;

// The corners of the footprint square at the unit's tile (x .. x + s) and of
// the square at the third tile of its laid-out footprint (when it has three
// tiles), s the class's footprint size: the smallest and largest x and y.
void ZVUUGetFootprintBounds(const ZVComplexUnit& unit, int32_t& minX, int32_t& maxX, int32_t& minY, int32_t& maxY);
// The same for the class placed at (x, y) with a heading: the second square
// stands at the third tile of its footprint line.
void ZVUUGetFootprintBoundsAt(const ZVUnitClass& unitClass, int32_t x, int32_t y, float heading, int32_t& minX,
                              int32_t& maxX, int32_t& minY, int32_t& maxY);

// A tile's path-area key: the area's id, the group kind asked for and the
// area's group id of that kind (the second group for kind 2, the first
// otherwise); ids 0 without an area.
struct ZVUUPathAreaKey {
    int32_t mTileX = 0, mTileY = 0;
    uint16_t mPathAreaID = 0;
    int32_t mGroupKind = 0;
    uint16_t mGroupID = 0;
};
// The key of tile (x, y) for a searcher of the given key. On a gate passage
// an open gate standing there joins the searcher's area when a tile of the
// 3 x 3 square around the tile has the searcher's area id and meets the tile
// along a row or a column, or diagonally with one of the two tiles between
// also of that id: the tile then takes the searcher's area and group.
ZVUUPathAreaKey ZVUUGetPathAreaKeyWithGates(const ZVUUPathAreaKey& searcher, int32_t x, int32_t y);

// Whether the unit can reach the target through the path sub-sectors: true
// at once for a unit that cannot move, moves neither on land nor on water,
// stands in the target's sub-sector, or when either sub-sector is missing;
// false while either unit is carried. Otherwise a route search of `limit`
// steps (1 to 25; else 10, or 25 beyond 8 tiles) between the two decides:
// reaching the target's sub-sector (a building, wall or gate sub-sector:
// the passage into it, when the player may pass it), or, for a unit that
// is not melee, ending within range of the target (with nearestPoint, the
// ending sub-sector's tile nearest the target must be; it goes to out). A
// search that has not ended at once counts as not reaching; it is dropped.
bool ZVUUCanReachTargetBySubSectors(ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t& outX, int32_t& outY,
                                    bool nearestPoint, int32_t limit);
