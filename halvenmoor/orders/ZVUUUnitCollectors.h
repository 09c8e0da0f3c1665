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
#include <functional>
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

// ---- through the unit grid --------------------------------------------
// The grid scans read the world's unit grid (ZVGetUnitGrid). A tile
// rectangle (left <= x <= right, bottom <= y <= top) becomes a cell
// rectangle clamped to the grid; cells are read rows outer, each cell's
// units from its last entry to its first. A unit counts when its tile lies
// in the rectangle or, for a footprint of L >= 2 tiles a side, when its
// footprint meets it. With de-duplicate, a list holding a unit of footprint
// 2 or more is ordered by unit id and each unit kept once.

class ZVUnitGrid;

struct ZVUUTileRect {
    int32_t top = 0, left = 0, right = 0, bottom = 0;
};

// A circle: centre and squared radius.
struct ZVUUCircle {
    float x = 0, y = 0, radiusSquared = 0;
};

// What a filtered grid scan keeps.
class ZVUUUnitFilter {
public:
    virtual ~ZVUUUnitFilter() = default;
    virtual bool Accepts(const ZVComplexUnit& unit) const = 0;
};

// The cell of the world's grid, or null when (row, column) is not a cell.
const ZVUnitList* ZVUUGetUnitGridCell(int32_t row, int32_t column);
// Every existing cell of the rectangle's cell rectangle, rows outer.
void ZVUUVisitUnitGridCells(const ZVUUTileRect& rect,
                            const std::function<void(int32_t row, int32_t column, const ZVUnitList& units)>& visit);
// Grid scans: each appends and returns the list's size.
uint32_t ZVUUCollectUnitsInRectByGrid(const ZVUUTileRect& rect, ZVUnitList& units, bool deduplicate);
uint32_t ZVUUCollectUnitsInRadiusByGrid(const ZVUUTileRect& rect, ZVUnitList& units, const ZVUUCircle& circle,
                                        bool deduplicate);
// Living units of the player whose class carries class flag 53.
uint32_t ZVUUCollectOwnUnitsInRectByGrid(const ZVUUTileRect& rect, ZVUnitList& units, const RTSPlayer* player,
                                         bool deduplicate);
uint32_t ZVUUCollectUnitsInRectFiltered(const ZVUUTileRect& rect, ZVUnitList& units, const ZVUUUnitFilter& filter,
                                        bool deduplicate);
// Clears the list; the units within the radius of (cx, cy) by their world
// position, through the grid over [floor(cx - r), ceil(cx + r)] and the same
// in y, each once; the count.
uint32_t ZVUUCollectUnitsInRadius(float cx, float cy, float radius, ZVUnitList& units);
// Clears the list; the units of the square around (x, y) of half-size
// R = round(r) through the grid, its far edge included only when the point
// lies within a quarter tile of its tile's centre; 0 for R < 0.
uint32_t ZVUUCollectUnitsInSquare(float x, float y, float r, ZVUnitList& units);

// A target search's side of the candidate scans.
class ZVUUTargetCandidateSearch {
public:
    virtual ~ZVUUTargetCandidateSearch() = default;
    virtual const ZVComplexUnit& GetSearcher() const = 0;
    // While above 0 the searcher also takes units of its own side.
    virtual int32_t GetFriendlyFireCount() const { return 0; }
    // Whether a unit is on its way off the map (never a candidate).
    virtual bool IsLeavingMap(const ZVComplexUnit&) const { return false; }
    // The search's own test of a candidate, and whether it has enough.
    virtual bool Accepts(ZVComplexUnit& unit) = 0;
    virtual bool IsSatisfied() const = 0;
    // The seed of the cells' shuffle (the simulation's step count).
    virtual uint32_t GetShuffleSeed() const { return 0; }
};

// Not the searcher; of its own side only with friendly fire; of an ally only
// with friendly fire; alive and not leaving the map.
bool ZVUUIsTargetCandidate(const ZVUUTargetCandidateSearch& search, const ZVComplexUnit& unit);
// The rectangle's cells in two groups, those within one cell of the
// searcher's tile's cell and the others, near first; each group shuffled
// (the simulation's list shuffle with the search's seed) and scanned from
// its last cell to its first, units last to first. A unit in the rectangle
// that is a candidate and that the search accepts is listed; the scan ends
// once the search is satisfied. The list's size.
uint32_t ZVUUCollectTargetCandidates(int32_t tileX, int32_t tileY, const ZVUUTileRect& rect, ZVUnitList& units,
                                     ZVUUTargetCandidateSearch& search);
// The near cells' candidates in the rectangle are offered to the search in
// ascending distance from (x, y) (ties in scan order) and not listed; then
// the far cells as above. The list's size.
uint32_t ZVUUCollectTargetCandidatesByDistance(float x, float y, const ZVUUTileRect& rect, ZVUnitList& units,
                                               ZVUUTargetCandidateSearch& search);
