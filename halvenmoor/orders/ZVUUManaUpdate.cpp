/*
 * Writes one fixed value into mAbilityPoints of the player's finished units of whichever class
 * number the call names, collecting them afresh each time.
 */
#include "halvenmoor/orders/ZVUUManaUpdate.h"

#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/units/ZVComplexUnit.h"

bool ZVUUManaUpdate::operator()(uint32_t unitClassNumber)
{
    ZVUnitList units;
    ZVUUFindPlayerUnitsOfClass(int32_t(unitClassNumber), mPlayer, units, false, false);
    for (ZVComplexUnit* unit : units)
        if (unit->mConstructionComplete != 0) unit->mAbilityPoints = mMana;
    return true;
}
