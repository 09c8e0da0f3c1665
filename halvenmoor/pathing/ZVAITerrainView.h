#pragma once
// What the map analysis reads of a map: its size, which tiles exist, their
// terrain types and heights, and which are edge tiles of the terrain mesh.
// The game map is seen through this view; tests make their own.

#include <cstdint>

// Terrain types the analysis tells apart; every other type is land.
inline constexpr std::uint32_t kzvTerrainWater = 1;
inline constexpr std::uint32_t kzvTerrainNine = 9;
inline constexpr std::uint32_t kzvTerrainShallow = 10;

class ZVAITerrainView {
public:
    virtual ~ZVAITerrainView() = default;
    // Tiles per side of the square map.
    virtual long GetWidth() const = 0;
    virtual bool HasTile(std::uint32_t x, std::uint32_t y) const = 0;
    virtual std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const = 0;
    virtual bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const = 0;
    virtual float GetTileHeight(std::uint32_t, std::uint32_t) const { return 0.0f; }
    virtual float GetTileSize() const { return 1.0f; }
};
