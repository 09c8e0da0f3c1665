#pragma once
// The live effects of tile-limited classes standing on each map tile: a
// square grid over the map's tiles across, two bytes a tile (the first is
// the count), all zero when a map is set up and freed with it. Reads outside
// the grid, or while no grid exists, give 0; writes there do nothing.
// Changed and read under the world effect manager's lock.

#include <cstdint>
#include <vector>

class ZVEffectTileCounts {
public:
    void Allocate(uint32_t tilesAcross);
    void Free();
    uint8_t Get(int32_t x, int32_t y) const;
    void Raise(int32_t x, int32_t y);
    void Lower(int32_t x, int32_t y);
    uint32_t GetTilesAcross() const { return mTilesAcross; }

private:
    uint8_t* At(int32_t x, int32_t y);
    std::vector<uint8_t> mTiles;
    uint32_t mTilesAcross = 0;
};

extern ZVEffectTileCounts gEffectTileCounts;
