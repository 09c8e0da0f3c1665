#pragma once
// The unit utilities' unit collectors: the full units standing on tiles, in
// areas, discs, squares and fans, the units of a player or of a class, and
// the free tiles around a unit. They read the map's tile unit lists (the
// map of the unit services) and the players' unit lists; they never change a
// unit and keep no state.
//
// Lists are appended to unless said. A unit larger than one tile stands on
// several tiles; the unique collectors list it once, and then order the
// list by unit id (the same on every machine). Other collectors keep the
// order of collection. Tiles off the map contribute nothing.

#include <cstdint>
#include <vector>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

using ZVUnitList = std::vector<ZVComplexUnit*>;

// The units of each tile's list, tiles in list order, repeats kept; the
// number added.
uint32_t ZVUUCollectUnitsOnTiles(const ZVTileList& tiles, ZVUnitList& units);
// One tile's units (clear empties the list first); the number added.
uint32_t ZVUUCollectUnitsOnTile(int32_t x, int32_t y, ZVUnitList& units, bool clear);
// The units of the tiles, last tile first, each unit once; the list's size.
uint32_t ZVUUCollectUnitsOnTilesUnique(const ZVTileList& tiles, ZVUnitList& units);
// Units of the class (and of the player, when given) on the tiles; the
// number added.
uint32_t ZVUUCollectUnitsOfClassOnTiles(const ZVTileList& tiles, int32_t classId, ZVUnitList& units);
uint32_t ZVUUCollectPlayerUnitsOfClassOnTiles(const ZVTileList& tiles, const RTSPlayer* player, int32_t classId,
                                              ZVUnitList& units);
// The first unit of the class (and owner) on the tile; a unit without hit
// points counts only when its class keeps its dead on the map.
ZVComplexUnit* ZVUUFindUnitOfClassOnTile(const ZVTilePoint& tile, int32_t classId);
ZVComplexUnit* ZVUUFindPlayerUnitOfClassOnTile(const ZVTilePoint& tile, const RTSPlayer* player, int32_t classId);
// From b + (b - a) on in steps of (b - a): each tile's unit of the player and
// class goes to the front of the list, until a tile has none. The walk ends
// at the map's edge.
void ZVUUCollectWallLine(const ZVTilePoint& a, const ZVTilePoint& b, const RTSPlayer* player, int32_t classId,
                         ZVUnitList& units);
// The units on the tiles of the rectangle, corners rounded to tiles as
// floor(v + 0.5); the list's size.
uint32_t ZVUUCollectUnitsInArea(float top, float left, float right, float bottom, ZVUnitList& units);
// Clears the list; the units on the disc's tiles whose position lies within
// the radius; the count.
uint32_t ZVUUCollectUnitsInRadiusByTiles(float cx, float cy, float radius, ZVUnitList& units);
// The units on the fan's tiles; the list's size.
uint32_t ZVUUCollectUnitsInFan(float cx, float cy, float radius, float startAngle, float endAngle, int32_t steps,
                               ZVUnitList& units);
// The units on the square's tiles around (x, y) of half-size round(r): the
// far edge is included only when the point lies within a quarter tile of its
// tile's centre; the list's size.
uint32_t ZVUUCollectUnitsInSquareByTiles(float x, float y, float r, ZVUnitList& units);
// The player's listed units whose class is in the unit set; the number added.
uint32_t ZVUUFindPlayerUnitsInUnitSet(uint32_t unitSet, const RTSPlayer& player, ZVUnitList& units);
// The player's listed units of the class, then (when asked, and unless it
// stopped at a first find) its pending ones; the number added.
uint32_t ZVUUFindPlayerUnitsOfClass(int32_t classId, const RTSPlayer& player, ZVUnitList& units, bool alsoPending,
                                    bool stopAtFirst);
// The free tiles of the ring just outside the unit's footprint: its edge
// tiles, then its corners. A tile is free unless a unit on it, other than a
// citizen, blocks the unit.
void ZVUUCollectFreeTilesAroundUnit(const ZVComplexUnit& unit, ZVTileList& tiles);
