#pragma once
// The priest prophet: a military magician that converts as well as casts.
// Each target step draws once: above 0.6 it tries a cast first, otherwise
// it looks for an enemy to convert first and casts only when there is
// none; with neither it fights, when its stats give it an attack.

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPASGUPriest.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"

inline constexpr uint32_t kzvcpBehaviourPriestProphet = 16;

class ZVCPASGUPriestProphet : public ZVCPASGUMilitaryMagician {
public:
    ZVCPASGUPriestProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    // The base choice; asked for a conversion (convert set), an enemy it
    // cannot convert is no choice.
    const ZVCPASTargetUnit* ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert) override;
    void AttackBestTarget(uint32_t now) override;
    // A power of it or its conversion power can be used on the target.
    bool CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const override;
    // Healthy enemies are worth more to a converter: the share of hit
    // points the target still has.
    float GetTargetDamageFactor(const ZVCPASTargetUnit& record) const override;
    // Whether the unit may convert the record's unit.
    virtual bool CanConvertTarget(const ZVCPASTargetUnit& record) const;
};

