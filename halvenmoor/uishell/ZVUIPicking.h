#pragma once
// The screen picks of the interface: the map tile, and the ground point,
// under a screen point of the world view. The cursor ray meets the terrain
// mesh or, with the water flag, the water plane first when it crosses it
// before the mesh. When it meets neither, the picks answer false with the
// tile closest to the ray's crossing of height 0 (or of the ray's start).

#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"

class GEViewport;
class RTSTile;
class ZVMap;

// The map and viewport the picks use (null: the world's map and the main
// viewport).
struct ZVUIPickSource {
    const ZVMap* mMap = nullptr;
    const GEViewport* mViewport = nullptr;
};

bool ZVUIPickUnitOrTile(const GE2DPoint& screen, RTSTile*& tile, int32_t& tileX, int32_t& tileY, bool water,
                        const ZVUIPickSource& source = ZVUIPickSource());
bool ZVUIPickUnitOrGroundPoint(const GE2DPoint& screen, RTSTile*& tile, GE3DPoint& point, bool water,
                               const ZVUIPickSource& source = ZVUIPickSource());
