#pragma once
// Civilisation attributes: each group is a stored record of
// "db\dbcivilization.dat" (group id above 0), followed by the default group
// the manager adds; an attribute id is group << 7 | slot (slots 1 to 97).

#include <cstddef>
#include <cstdint>
#include <vector>

class ZVPlayer;
class ZVUnitClassUpgrade;

class ZVCivilizationManager {
public:
    static void SplitAttributeID(uint16_t id, uint32_t* group, uint32_t* slot);
    // The number of groups, the default group included.
    static uint32_t GetGroupCount();
    // False when the group is not held or the slot is not 1 to 97.
    static bool GetAttribute(uint32_t group, uint32_t slot, float* value, float* cost);
    static bool GetAttribute(uint16_t id, float* value, float* cost);
    static int32_t GetUnitSetID(uint32_t group);
    // The extra cost of every further attribute of the id's group (0 for a
    // group not held).
    static uint32_t GetStepCost(uint16_t id);
    // How many ids of the list belong to the id's group.
    static uint32_t CountChosenInGroup(uint16_t id, const std::vector<uint16_t>& chosen);
    // The attribute applied to the player of that number: its upgrade kind
    // (its slot) with its value, for every class of its group's unit set.
    // False for an attribute that is not held (or no such player).
    // A power's slot (38 to 97) grants that power to the player once.
    static bool ApplyAttribute(uint16_t id, uint32_t playerNumber);
    static bool ApplyAttribute(uint16_t id, ZVPlayer& player);
    // Upgrade kind k with value v on the player's values u of class c:
    // kinds 38 to 97 grant the power of that number; the others raise or
    // lower one of the class's values by its base value times v.
    static void ApplyUpgrade(ZVUnitClassUpgrade& u, uint32_t kind, int32_t c, float v, ZVPlayer& player);
};
