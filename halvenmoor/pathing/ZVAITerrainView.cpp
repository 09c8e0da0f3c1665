#include "halvenmoor/pathing/ZVAITerrainView.h"

#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/units/ZVComplexUnit.h"

bool ZVAITerrainView::UnitsLetPass(std::uint32_t x, std::uint32_t y, const ZVComplexUnit* mover) const
{
    for (std::size_t i = 0;; ++i) {
        const ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
        if (unit == nullptr) return true;
        if (unit != mover && !unit->IsPassableFor(mover)) return false;
    }
}

ZVComplexUnit* ZVAIMapTerrainView::GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t index) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    if (tile == nullptr) return nullptr;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(node->mUnit);
        if (unit == nullptr) continue;
        if (index == 0) return unit;
        --index;
    }
    return nullptr;
}
