#pragma once
// The map analysis: continents with their id grid, adjacency and shore
// tiles, and the queries units and computer players ask of them. Grids keep
// tile (x, y) at index x * W + y.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVAIContinentManager {
public:
    ZVAIContinentManager() = default;
    ZVAIContinentManager(const ZVAIContinentManager&) = delete;
    ZVAIContinentManager& operator=(const ZVAIContinentManager&) = delete;
    ~ZVAIContinentManager();

    // Drops every region and grid.
    void Clear();
    // The continents pass over a map: continents, their id grid, adjacency,
    // coastal flags and shore points.
    void BuildContinents(const ZVAITerrainView& map);

    // Continent id at a tile; 0 off the map or before an analysis.
    std::uint16_t GetRegionIDAt(long x, long y) const;
    ZVAIContinent* GetContinentAt(long x, long y) const { return GetContinent(GetRegionIDAt(x, y)); }
    ZVAIContinent* GetContinent(std::uint32_t id) const
    {
        return id < mContinents.size() ? mContinents[id].get() : nullptr;
    }
    // Whether two continents share an orthogonal border (a continent with an
    // id is adjacent to itself).
    bool AreContinentsAdjacent(std::uint16_t a, std::uint16_t b) const;
    ZVAIArea* FindArea(std::uint32_t serial) const;

    std::uint32_t GetContinentIDCount() const { return mContinentIDCount; }
    std::uint32_t GetWaterTileCount() const { return mWaterTileCount; }
    std::uint32_t GetLandTileCount() const { return mLandTileCount; }
    const std::vector<U2DPoint<long>>& GetShoreTiles() const { return mShoreTiles; }
    const std::vector<U2DPoint<long>>& GetTerrain9ShoreTiles() const { return mTerrain9ShoreTiles; }
    long GetWidth() const { return mWidth; }

private:
    bool OnMap(long x, long y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    void ClassifyShoreTile(const ZVAITerrainView& map, long x, long y);
    void ComputeLandShorePoints(const ZVAITerrainView& map, ZVAIContinent& continent, bool withShallows);
    void AddLandShoreNeighbour(const ZVAITerrainView& map, const U2DPoint<long>& q, const U2DPoint<long>& p);
    void SetAdjacent(std::uint16_t a, std::uint16_t b);

    // Index 0 is empty; ids 1 to n.
    std::vector<std::unique_ptr<ZVAIContinent>> mContinents;
    std::uint32_t mContinentIDCount = 0;
    std::vector<std::uint16_t> mContinentIDGrid;
    // For each id, the sorted ids it borders (itself included): the same
    // answers as a square matrix, in room proportional to the borders.
    std::vector<std::vector<std::uint16_t>> mAdjacency;
    long mWidth = 0;
    long mHeight = 0;
    std::uint32_t mWaterTileCount = 0;
    std::uint32_t mLandTileCount = 0;
    std::uint32_t mNextAreaSerial = 0;
    std::map<std::uint32_t, ZVAIArea*> mAreaRegistry;
    std::vector<U2DPoint<long>> mShoreTiles;
    std::vector<U2DPoint<long>> mTerrain9ShoreTiles;
};
