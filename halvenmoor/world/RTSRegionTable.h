#pragma once
// Square regions of a fixed number of tiles over the map, each with a list
// of objects, so that a search near a place visits a few regions instead of
// every object. The table does not own the objects; their owners put them in
// and take them out through the region's list.
//
// Region (rx, ry) is entry mRegionsY * rx + ry (column-major, unlike the
// tile grid); a tile (x, y) lies in region (x / size, y / size).

#include <cstdint>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/world/RTSMap.h"

template <typename T>
class RTSRegion : public std::vector<T> {
};

template <typename T>
class RTSRegionTable {
public:
    // The counts follow the map's width at this moment.
    RTSRegionTable(const RTSMap& map, int32_t regionSize) : RTSRegionTable(map.GetWidth(), regionSize) {}
    RTSRegionTable(uint32_t width, int32_t regionSize)
        : mRegionSize(regionSize > 0 ? regionSize : 1), mRegionArea(mRegionSize * mRegionSize)
    {
        mRegionsX = mRegionsY = (width + uint32_t(mRegionSize) - 1) / uint32_t(mRegionSize);
        mRegions = new RTSRegion<T>[size_t(mRegionsX) * mRegionsY];
    }
    RTSRegionTable(const RTSRegionTable&) = delete;
    RTSRegionTable& operator=(const RTSRegionTable&) = delete;
    virtual ~RTSRegionTable() { delete[] mRegions; }

    RTSRegion<T>* GetRegionAt(const U2DPoint<long>& region) const
    {
        const unsigned long rx = (unsigned long)region.x, ry = (unsigned long)region.y;
        if (rx >= mRegionsX || ry >= mRegionsY) return nullptr;
        return &mRegions[mRegionsY * rx + ry];
    }
    // The region coordinates of a tile.
    U2DPoint<long> GetRegionOfTile(long tileX, long tileY) const
    {
        return U2DPoint<long>(tileX / mRegionSize, tileY / mRegionSize);
    }
    RTSRegion<T>* GetRegionOfTileAt(long tileX, long tileY) const { return GetRegionAt(GetRegionOfTile(tileX, tileY)); }

    int32_t GetRegionSize() const { return mRegionSize; }
    int32_t GetRegionArea() const { return mRegionArea; }
    uint32_t GetRegionsX() const { return mRegionsX; }
    uint32_t GetRegionsY() const { return mRegionsY; }

private:
    RTSRegion<T>* mRegions = nullptr;
    int32_t mRegionSize;
    int32_t mRegionArea;
    uint32_t mRegionsX = 0;
    uint32_t mRegionsY = 0;
};
