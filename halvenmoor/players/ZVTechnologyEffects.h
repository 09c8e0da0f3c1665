#pragma once
// Technology events and effects: an event is a list of effect ids; an effect
// is one record of the effects table that says what to change. Results: 0
// applied, 9 nothing to apply, 3 a kind not handled (or no unit to upgrade).

#include <cstdint>
#include <map>
#include <vector>

#include "halvenmoor/players/ZVTechTables.h"

class RTSUnit;
class ZVTechTree;
class ZVTechTreeOwner;

inline constexpr long kzvEffectApplied = 0;
inline constexpr long kzvEffectNothing = 9;
inline constexpr long kzvEffectNotHandled = 3;

// Record fields.
namespace ZVEffectField {
inline constexpr size_t kValue = 8, kAddition = 12, kFraction = 16, kClass = 20, kSecondClass = 24,
                        kUnitSet = 28, kKind = 32, kGraphicEffect = 36, kTechnology = 40, kAttribute = 44,
                        kSound = 48, kButton = 52, kAreaEffect = 56, kPathBit = 60, kSaveLoad = 68,
                        kRawValue = 72, kZoneType = 80;
}

namespace ZVTechnologyEffects {

// Whether effects of kind 19 may run (cleared while a tree jumps to an epoch).
extern bool gKind19Allowed;

long FireEvent(int32_t eventID, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player,
               RTSUnit* unit);
long ApplyEffect(int32_t effectID, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player,
                 RTSUnit* unit, const int32_t* targetClass, bool useUnit);
long UndoEffect(int32_t effectID, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player,
                RTSUnit* unit, const int32_t* targetClass);
long ApplyRecord(const ZVEffectRecord& record, uint32_t playerNumber, int32_t technologyID,
                 ZVTechTreeOwner* player, RTSUnit* unit, const int32_t* targetClass, bool useUnit);

// The four value rules of a unit-class attribute change.
float ApplyFloatAttribute(float base, float current, const ZVEffectRecord& record);
int32_t ApplyIntAttribute(int32_t base, int32_t current, const ZVEffectRecord& record);
float UndoFloatAttribute(float base, float current, const ZVEffectRecord& record);
int32_t UndoIntAttribute(int32_t base, int32_t current, const ZVEffectRecord& record);

// The player attribute codes (23, 24, 38, 39, 47, 48, 49, 57): true when
// the code is one of them (and the player was changed).
bool ApplyPlayerAttribute(const ZVEffectRecord& record, ZVTechTreeOwner& player);

} // namespace ZVTechnologyEffects

// The effect pre-load table: for each unit class, the technologies whose
// effects of kinds 6, 15, 20, 16, 17, 18 and 21 reach it, in tree order.
struct ZVEffectPreLoadEntry {
    std::vector<int32_t> mLists[7];
};
extern std::map<int32_t, ZVEffectPreLoadEntry> gEffectPreLoadTable;
void ZVTechTreeCreateEffectPreLoadTable();
void AddEffectToPreLoadTable(const ZVEffectRecord& effect, int32_t technologyID);
bool IsLastEffectSource(const ZVTechTree& tree, int32_t technologyID, int32_t classID, int32_t kind);
