#pragma once
// Full units put on the zone tests' map (48 x 48, its tiles a diamond
// around tile 48, 48) by coordinates from that middle; shared by the tests
// and the benchmarks.

#include <cstdint>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace zoneplace {

// The middle of the map.
inline constexpr float kOrigin = 48.0f;

// The unit moves to (x, y) from the middle, the zones told.
inline void Move(ZVComplexUnit* u, float x, float y)
{
    x += kOrigin;
    y += kOrigin;
    GETransformation at = u->mLocation;
    at.SetPosition(x, y, 0.0f);
    u->mLocation = at;
    u->MoveOnMap(ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y), x, y, 0.0f, true);
}

// A new unit of the class with 50 hit points, id (owner index, number),
// listed in units (one reference) and moved onto the map at (x, y).
inline ZVComplexUnit* Place(ZVUnitClass* unitClass, ZVPlayer& owner, uint32_t number, float x, float y,
                            std::vector<ZVComplexUnit*>& units)
{
    GETransformation at;
    at.SetPosition(x + kOrigin, y + kOrigin, 0.0f);
    ZVComplexUnit* u = ZVComplexUnit::Create(unitClass, at, &owner, 1);
    u->SetID(uint32_t(owner.GetPlayerIndex()) << 24 | number);
    u->mHitPoints = 50;
    units.push_back(u);
    u->SetTilePosition(krtsOffMap, krtsOffMap);
    u->SetTile(nullptr);
    Move(u, x, y);
    return u;
}

} // namespace zoneplace
