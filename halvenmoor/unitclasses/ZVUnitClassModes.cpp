/*
 * Answers whether a unit may use a combat mode, combining fixed class data with, for super siege,
 * the powers of the unit's owner.
 */
#include "halvenmoor/unitclasses/ZVUnitClassModes.h"

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

bool ZVClassSupportsEngageMode(const ZVUnitClass& unitClass, const ZVComplexUnit&)
{
    return unitClass.mContactWeapon != 0 && unitClass.mRangedAttackCount > 0;
}

bool ZVClassSupportsSuperSiege(const ZVUnitClass& unitClass, const ZVComplexUnit& unit)
{
    if (unitClass.mCanAttackGround == 0) return false;
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    // Ability flags count from the first power, hence the subtraction.
    if (owner == nullptr || !owner->HasAbilityFlag(uint32_t(kzvSuperSiegePower - ZVCivPowersManager::kFirstPower)))
        return false;
    ZVCivPowerRecord power;
    // A negative set id must be refused before the unsigned cast below.
    if (!ZVCivPowersManager::GetPower(kzvSuperSiegePower, power) || power.mUnitSetID < 0) return false;
    return gUnitSetManager.IsUnitInUnitSet(uint32_t(unitClass.mId), uint32_t(power.mUnitSetID));
}
