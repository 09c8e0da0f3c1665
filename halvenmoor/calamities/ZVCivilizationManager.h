#pragma once
// Civilisation attributes: each group is a stored record of
// "db\dbcivilization.dat" (group id above 0), followed by the default group
// the manager adds; an attribute id is group << 7 | slot (slots 1 to 97).

#include <cstddef>
#include <cstdint>

class ZVCivilizationManager {
public:
    static void SplitAttributeID(uint16_t id, uint32_t* group, uint32_t* slot);
    // The number of groups, the default group included.
    static uint32_t GetGroupCount();
    // False when the group is not held or the slot is not 1 to 97.
    static bool GetAttribute(uint32_t group, uint32_t slot, float* value, float* cost);
    static bool GetAttribute(uint16_t id, float* value, float* cost);
    static int32_t GetUnitSetID(uint32_t group);
};
