#include "halvenmoor/orders/ZVUUPlacement.h"

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

bool ZVUUCanUnitEnterTile(int32_t x, int32_t y, const ZVComplexUnit* unit)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return false;
    RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr || map->GetTerrainMesh()->GetIsEdgeTile(x, y)) return false;
    if (unit == nullptr) return true;
    const ZVUnitClass* c = unit->GetClass();
    if (c != nullptr && !c->CanTraverseTerrainType(unit, int32_t(tile->GetTerrainKind()))) return false;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
        const ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (other == nullptr || other == unit) continue;
        if (!other->IsPassableFor(unit)) return false;
    }
    return true;
}
