#pragma once
// Small map questions the calamity classes share: the tile a coordinate
// falls in, whether a tile lies on the map, and the ground's height.

#include <cmath>
#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace zvcalamity {

// The tile a coordinate falls in (tiles are centred on whole numbers).
inline int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

// The world map's tile at (x, y), null off the map (or with no map).
inline const RTSTile* TileAt(int32_t x, int32_t y)
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 0 || y < 0 || uint32_t(x) >= map->GetWidth() || uint32_t(y) >= map->GetWidth())
        return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// Whether the world's map has the tile.
inline bool OnMap(int32_t x, int32_t y) { return TileAt(x, y) != nullptr; }

// The ground height at the point, 0 where the terrain has none (or there is
// no map or mesh).
inline float GroundHeight(float x, float y)
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return 0.0f;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    return mesh != nullptr && mesh->GetIsValidMeshZPoint(x, y) ? mesh->GetMeshZ(x, y) : 0.0f;
}

} // namespace zvcalamity
