// The map analysis follows the units that come and go during play: solid
// units and gates mark the sectors under them for repair, felled trees
// shrink their forests.

#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVAIContinentManager::OnBlockingUnitChanged(const ZVComplexUnit& unit, bool immediate)
{
    if (mAreaRegistry.empty() || mTerrainOnly || mMap == nullptr || gWorld.GetMap() == nullptr) return;
    if (!ZVAIClassBlocksMovement(unit.GetClass())) return;
    ZVTileList footprint;
    ZVUUCollectUnitFootprintTiles(unit, footprint, true, false);
    std::vector<U2DPoint<long>> tiles;
    tiles.reserve(footprint.size());
    for (const ZVTilePoint& t : footprint) tiles.emplace_back(static_cast<long>(t.x), static_cast<long>(t.y));
    MarkPathSectorsDirty(std::move(tiles));
    gPathManager.ScheduleContinentAnalysis(true, immediate, gWorld.GetGameSpeed());
}

void ZVAIContinentManager::OnTreeRemoved(const ZVComplexUnit& tree)
{
    if (mMap == nullptr || tree.GetTileX() == krtsNoTile) return;
    OnTreeRemoved(U2DPoint<long>(static_cast<long>(tree.GetTileX()), static_cast<long>(tree.GetTileY())),
                  ZVAIGetClassForestKind(tree.GetClass()));
}
