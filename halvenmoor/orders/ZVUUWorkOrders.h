#pragma once
// Small rules about work and technologies that several commands share: the
// technologies whose effect is applied once when researched, which units
// such effects touch, twin classes and the cargo a carrier takes.

#include <cstdint>

class ZVComplexUnit;
class ZVPlayerResources;

// The effect of an immediate one-shot technology.
enum class ZVOneShotEffect : uint8_t {
    None,
    ResourcePooling,
    ProductionCheck,
    BonusUnits,
    StatRefresh,
    FullHeal,
    EconomyGraph,
    ArmyGraph,
};
ZVOneShotEffect ZVUUGetOneShotEffect(int32_t technologyId);

// Resources 2 to 5 each become a quarter of the sum of resources 2 to 6
// (integer division); resource 6 stays.
void ZVUUPoolResources(ZVPlayerResources& resources);

// Whether area effects touch the unit: not below 1 hit point, not the
// buildings, projectiles and fixed kinds, and of kind 1 only when it moves.
bool ZVUUIsAffectableUnitKind(const ZVComplexUnit& unit);
bool ZVUUSameOrTwinClass(int32_t a, int32_t b);
// The carrier's mask word against the class's category word and second
// flag word.
bool ZVUUClassMatchesCargoMask(uint32_t carrierMask, uint32_t categoryWord, uint32_t secondFlagWord);
