#pragma once
// Small helpers the attack sub-group's files share: the game time, the
// lock-step draws, tile and unit distances, whether a tile lies on the map
// and a target entry's unit.

#include <cstdint>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace zvcpsg {

inline uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }
inline float Draw() { return float(ZVGetComputerPlayerServices().RandomUnit()); }
inline int32_t DrawBetween(int32_t low, int32_t high) { return ZVGetComputerPlayerServices().RandomBetween(low, high); }

inline long DistanceSquared(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The squared distance between two units' places on the ground.
inline float SquaredDistance2D(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    a.GetPosition2D(ax, ay);
    b.GetPosition2D(bx, by);
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

// The unit a target entry names, null when it is gone.
inline ZVComplexUnit* TargetUnit(const ZVCPASTargetUnit& t)
{
    return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(t.mUnitID));
}

// Whether the map analysis has the tile.
inline bool TileExists(const U2DPoint<long>& p)
{
    const long width = long(gAIContinentManager.GetWidth());
    return p.x >= 0 && p.y >= 0 && p.x < width && p.y < width;
}

// The unit's 17 passability flags (a flying class's all set); none for a
// unit without class.
inline ZVPathTerrainRules PassabilityOf(const ZVComplexUnit& unit)
{
    ZVPathTerrainRules rules;
    if (unit.GetClass() != nullptr) unit.GetClass()->GetPathTerrainRules(&unit, rules);
    return rules;
}

} // namespace zvcpsg
