#pragma once
// The zone attributes of technology effects (kind 2): a technology gives a
// unit class a zone (attribute 45), or swaps the class's area effect for
// another (attribute 40). The class's upgraded values change first; then,
// unless a game is being saved or loaded, the player's units of the class
// follow.

#include <cstdint>

struct ZVEffectRecord;
class ZVComplexUnit;
class ZVPlayer;
class ZVUnitClass;
class ZVUnitClassUpgrade;

namespace ZVTechnologyEffects {

// Both return 0; a class without upgraded values is passed over.
long AddClassZone(const ZVEffectRecord& record, uint32_t playerNumber, ZVPlayer* player, const ZVUnitClass& unitClass,
                  ZVUnitClassUpgrade* values);
long ReplaceClassAreaEffect(const ZVEffectRecord& record, uint32_t playerNumber, ZVPlayer* player,
                            const ZVUnitClass& unitClass, ZVUnitClassUpgrade* values);

} // namespace ZVTechnologyEffects

// Makes a zone of a type for each living unit of a class it is applied to.
class ZVUUZoneFunctor {
public:
    ZVUUZoneFunctor(int32_t unitClass, uint32_t zoneType) : mUnitClass(unitClass), mZoneType(zoneType) {}
    virtual ~ZVUUZoneFunctor() = default;
    virtual void Apply(ZVComplexUnit& unit);

private:
    int32_t mUnitClass;
    uint32_t mZoneType;
};
