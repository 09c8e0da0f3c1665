// The map analysis follows the units that come and go during play: solid
// units and gates mark the sectors under them for repair, felled trees
// shrink their forests.

#include <algorithm>

#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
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

bool ZVAIContinentManager::FindWaterTileUnderUnit(const ZVComplexUnit& unit, U2DPoint<long>& out) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (mMap == nullptr || c == nullptr || !c->mClassFlags.Test(kzvClassFlagShipPassable)) return false;
    const long x0 = unit.GetTileX(), y0 = unit.GetTileY();
    const long side = std::max<long>(c->mTileSize, 1);
    for (long x = x0; x < x0 + side; ++x)
        for (long y = y0; y < y0 + side; ++y) {
            if (!OnMap(x, y)) continue;
            const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            if (!mMap->HasTile(ux, uy)) continue;
            const std::uint32_t t = mMap->GetTerrainType(ux, uy);
            if (t != kzvTerrainWater && t != kzvTerrainShallow) continue;
            if (mMap->ListsUnitOnTile(ux, uy, unit)) continue;
            out = U2DPoint<long>(x, y);
            return true;
        }
    return false;
}
