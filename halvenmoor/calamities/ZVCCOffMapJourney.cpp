/*
 * Takes units off the map, finds them a free place and puts them back, for calamities that hold a
 * unit for a while. FindSpot moves nothing and only fills where and facing; PutBack applies them,
 * so it belongs after a FindSpot that returned true.
 */
#include "halvenmoor/calamities/ZVCCOffMapJourney.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVWUnitsOffMapInfo.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace zvjourney {

void TakeOff(ZVComplexUnit& unit, uint32_t reason)
{
    // A unit already off the map keeps the reason its entry holds.
    if (unit.GetTileX() == krtsOffMap) return;
    unit.TakeOffMap(true);
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner()))
        if (ZVWUnitsOffMapInfo* entry = owner->FindUnitEntry(&unit)) entry->mReason = reason;
}

bool FindSpot(const ZVComplexUnit& unit, int32_t x, int32_t y, int32_t searchDistance, GETransformation& where,
              GEOrientation& facing)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    // Sizes below 1 count as one tile, and a negative search distance becomes 0 in the call below.
    const int32_t size = std::max(c->mTileSize, 1);
    return ZVUUFindPlacementForUnit(GE3DPoint(float(x), float(y), 0.0f), &unit, c, x, y, size,
                                    std::max(searchDistance, 0), true, true, false, true, where, facing, nullptr,
                                    nullptr);
}

void PutBack(ZVComplexUnit& unit, const GETransformation& where, const GEOrientation& facing)
{
    unit.SetTransformation(where, true);
    unit.SetOrientation(facing, true);
    unit.mAppearanceOrientation = facing;
    ZVCombatServices& services = ZVGetCombatServices();
    // Updating resumes only for a unit that stands on the map by itself: a linked one, or one
    // whose tile is still krtsOffMap, is left out.
    if (unit.mLinkedParent.Get() == nullptr && unit.GetTileX() != krtsOffMap && services.mStartUpdating != nullptr)
        services.mStartUpdating(unit);
}

void Kill(ZVComplexUnit& unit)
{
    // A unit whose hit points are already gone is not made to die a second time.
    if (unit.mHitPoints > 0) unit.Die(true, false, false, false, 0);
}

bool WorldClearing() { return gWorld.mClearing.load() != 0; }

} // namespace zvjourney
