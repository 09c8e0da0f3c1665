// Where a unit's sounds are heard from: the unit's place in the local
// player's view. Only what is heard depends on it; the simulation never
// reads it.
#include <algorithm>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

GE3DPoint HeardAt(const ZVUnit& unit)
{
    if (const ZVComplexUnit* full = unit.GetComplexUnit()) {
        const ZVComplexUnit* container = full->mHolder.Get();
        if (container != nullptr && container->GetClass() != nullptr && container->GetClass()->mClassFlags.Test(42))
            return container->GetPosition3D();
        return full->GetPosition3D();
    }
    float x = 0.0f, y = 0.0f;
    unit.GetTilePositionF(x, y);
    GE3DPoint point(x, y, 0.0f);
    if (const ZVMap* map = ZVGetUnitServices().mMap) map->SnapPointToTerrain(point);
    return point;
}

} // namespace

void ZVUnitClass::GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const
{
    volume = baseVolume;
    pan = 0.0f;
    pitch = 1.0f;
    if (sProjectForLocalView != nullptr) sProjectForLocalView(HeardAt(unit), baseVolume, volume, pan, pitch);
}

void ZVUnitClass::GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                          float& pitch) const
{
    GetViewPlacement(unit, baseVolume, volume, pan, pitch);
    volume = std::max(volume, 0.0f);
    pitch = 1.0f;
}
