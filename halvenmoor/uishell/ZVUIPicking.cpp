/*
 * Turns a screen point into a ray through the chosen viewport and asks the map what that ray
 * meets. Both picks take the same path: clear the tile, find the map, build the ray, try for an
 * exact hit, and otherwise fall back to a nearby tile. The boolean separates the exact hit from
 * the fallback, so a caller can receive a tile together with false.
 */
#include "halvenmoor/uishell/ZVUIPicking.h"

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

extern ZVWorld gWorld;

namespace {

const ZVMap* MapOf(const ZVUIPickSource& source)
{
    // The cast gives null when the world has no map or a map of another type; both picks then
    // answer false.
    return source.mMap != nullptr ? source.mMap : dynamic_cast<const ZVMap*>(gWorld.GetMap());
}

const GEViewport& ViewportOf(const ZVUIPickSource& source)
{
    return source.mViewport != nullptr ? *source.mViewport : gMainViewport;
}

// The tile closest to where the ray crosses height 0, or to its start.
RTSTile* ClosestTile(const ZVMap& map, const GE3DLine& line, long& x, long& y)
{
    GE3DPoint crossing = line.GetPoint();
    float t = 0.0f;
    line.SolveForZ(0.0f, t, crossing);
    return map.GetTileAtPoint(crossing, x, y);
}

} // namespace

bool ZVUIPickUnitOrTile(const GE2DPoint& screen, RTSTile*& tile, int32_t& tileX, int32_t& tileY, bool water,
                        const ZVUIPickSource& source)
{
    tile = nullptr;
    const ZVMap* map = MapOf(source);
    // On this exit tileX and tileY keep the caller's values; only the tile has been cleared.
    if (map == nullptr) return false;
    GE3DLine line;
    ZVMap::GetPickLine(ViewportOf(source), screen, line);
    long x = 0, y = 0;
    tile = map->GetTileAlongLine(line, x, y, water);
    // Noted before the fallback, which overwrites the tile and would hide the miss.
    const bool exact = tile != nullptr;
    if (!exact) tile = ClosestTile(*map, line, x, y);
    tileX = static_cast<int32_t>(x);
    tileY = static_cast<int32_t>(y);
    return exact;
}

bool ZVUIPickUnitOrGroundPoint(const GE2DPoint& screen, RTSTile*& tile, GE3DPoint& point, bool water,
                               const ZVUIPickSource& source)
{
    tile = nullptr;
    const ZVMap* map = MapOf(source);
    if (map == nullptr) return false;
    GE3DLine line;
    ZVMap::GetPickLine(ViewportOf(source), screen, line);
    tile = map->GetPointAlongLine(line, point, water);
    if (tile != nullptr) return true;
    long x = 0, y = 0;
    tile = ClosestTile(*map, line, x, y);
    // The fallback point uses the tile's whole-number indices as x and y: tile 12, 7 gives 12.0,
    // 7.0.
    point = GE3DPoint(static_cast<float>(x), static_cast<float>(y), tile != nullptr ? tile->GetElevation() : 0.0f);
    return false;
}
