#pragma once
// The zone manager's spatial index: the map cut into square cells of a few
// tiles, each listing the zones whose tile rectangle touches it, so that a
// unit's move or a point query looks at one cell only. Every entry holds a
// zone reference. A zone added twice to a cell is listed twice.

#include <cstdint>
#include <vector>

#include "halvenmoor/calamities/ZVZoneShapes.h"

class ZVZoneBase;

// Asked about each zone of a query; Accept answers whether the zone goes to
// the result. mFound tells a query that stops at the first find to stop.
class ZVZFOZoneGathererBase {
public:
    virtual ~ZVZFOZoneGathererBase() = default;
    virtual bool Accept(ZVZoneBase* zone) { return zone != nullptr; }
    bool mFound = false;
};

class ZVZoneRegion {
public:
    ZVZoneRegion() = default;
    ZVZoneRegion(const ZVZoneRegion&) = delete;
    ZVZoneRegion& operator=(const ZVZoneRegion&) = delete;
    ~ZVZoneRegion() { Clear(); }

    // Enters the zone (and into the automatic list when its members are
    // found by the membership code); both lists keep rising zone-id order,
    // a zone after the entries of its own id.
    void AddZone(ZVZoneBase* zone);
    // Takes one entry of the zone out (the others keep their order).
    void RemoveZone(ZVZoneBase* zone);
    void Clear();

    const std::vector<ZVZoneBase*>& GetZones() const { return mZones; }
    const std::vector<ZVZoneBase*>& GetAutomaticZones() const { return mAutomaticZones; }
    // The same entries as GetZones, by ascending zone id with the id beside
    // each (the membership walk merges it without reading the zones).
    struct IDEntry {
        uint32_t mID;
        ZVZoneBase* mZone;
    };
    const std::vector<IDEntry>& GetZonesByID() const { return mZonesByID; }

private:
    std::vector<ZVZoneBase*> mZones;
    std::vector<IDEntry> mZonesByID; // no references of its own
    std::vector<ZVZoneBase*> mAutomaticZones;
};

class ZVZoneRegionTable {
public:
    // Square grid of ceil(mapWidth / cellSize) cells a side.
    ZVZoneRegionTable(uint32_t mapWidthTiles, int32_t cellSize);
    ZVZoneRegionTable(const ZVZoneRegionTable&) = delete;
    ZVZoneRegionTable& operator=(const ZVZoneRegionTable&) = delete;
    ~ZVZoneRegionTable();

    // The cell, or null outside the grid (negative coordinates too).
    ZVZoneRegion* GetRegion(int32_t cellX, int32_t cellY) const;
    // The cell of a tile (coordinates truncated towards zero).
    ZVZoneRegion* GetRegionOfTile(int32_t tileX, int32_t tileY) const;
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    int32_t GetCellSize() const { return mCellSize; }

    // Into every cell of the zone's tile rectangle.
    void AddZone(ZVZoneBase* zone);
    void RemoveZone(ZVZoneBase* zone);
    void RemoveZoneOfRectangle(const ZVTileRectangle& tiles, ZVZoneBase* zone);
    // After the zone's shape moved from oldTiles: out of the cells it left,
    // into the cells it entered.
    void MoveZone(const ZVTileRectangle& oldTiles, ZVZoneBase* zone);
    // The zones of the tile's cell the gatherer accepts (last entry first),
    // appended to result without a reference; with sortAndUnique the result
    // is sorted by zone id, each id once. Answers the result's length.
    size_t GatherZonesAtPoint(int32_t tileX, int32_t tileY, ZVZFOZoneGathererBase& gatherer,
                              std::vector<ZVZoneBase*>& result, bool sortAndUnique, bool stopAtFirst) const;

private:
    ZVTileRectangle ToCells(const ZVTileRectangle& tiles) const;
    // The cells of a cell rectangle clipped to the grid, x outer, y inner.
    void CellsOf(const ZVTileRectangle& cells, std::vector<ZVZoneRegion*>& out) const;

    ZVZoneRegion* mCells = nullptr;
    int32_t mCellSize;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
};
