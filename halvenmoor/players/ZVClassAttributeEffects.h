#pragma once
// The unit-class attribute changes of technology effects (kind 2): one
// attribute code of an effect record applied to, or undone on, a player's
// upgraded values of one class, with the class's own values as the base.

#include <cstdint>

struct ZVEffectRecord;
class ZVUnitClass;
class ZVUnitClassUpgrade;

namespace ZVTechnologyEffects {

// 0 applied; 9 when the code changes nothing. hitPointBonus is the rules'
// bonus of the class (maximum hit points start from (1 + bonus) × base).
long ApplyClassValue(const ZVEffectRecord& record, const ZVUnitClass& base, ZVUnitClassUpgrade& values, bool undo,
                     float hitPointBonus = 0.0f);

// A unit's hit points (or flight-time count) when its class maximum goes
// from old to new: rounded up from a quotient rounded to a float.
int32_t RescaleToMaximum(int32_t current, int32_t oldMaximum, int32_t newMaximum);

} // namespace ZVTechnologyEffects
