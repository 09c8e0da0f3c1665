#include "halvenmoor/calamities/ZVCivilizationManager.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

namespace {

constexpr int32_t kCivilizations = 17;

size_t StoredCount()
{
    ZVDatabaseTable* table = ZVGetTable(kCivilizations);
    return table != nullptr ? table->GetCount() : 0;
}

} // namespace

void ZVCivilizationManager::SplitAttributeID(uint16_t id, uint32_t* group, uint32_t* slot)
{
    if (group != nullptr) *group = id >> 7;
    if (slot != nullptr) *slot = id & 127u;
}

uint32_t ZVCivilizationManager::GetGroupCount() { return static_cast<uint32_t>(StoredCount() + 1); }

bool ZVCivilizationManager::GetAttribute(uint32_t group, uint32_t slot, float* value, float* cost)
{
    if (slot < 1 || slot > 97) return false;
    const size_t stored = StoredCount();
    if (group > stored) return false;
    float v = 0.0f, c = 0.0f;
    if (group == stored) {
        // The default group: powers 38 to 97 at 0.01 each, nothing else.
        if (slot >= 38) v = c = 0.01f;
    } else {
        const ZVTableEntry entry = ZVGetTable(kCivilizations)->Get(group);
        if (!entry) return false;
        v = entry->GetFloat(112 + 8 * slot);
        c = entry->GetFloat(116 + 8 * slot);
    }
    if (value != nullptr) *value = v;
    if (cost != nullptr) *cost = c;
    return true;
}

bool ZVCivilizationManager::GetAttribute(uint16_t id, float* value, float* cost)
{
    uint32_t group = 0, slot = 0;
    SplitAttributeID(id, &group, &slot);
    return GetAttribute(group, slot, value, cost);
}

int32_t ZVCivilizationManager::GetUnitSetID(uint32_t group)
{
    const size_t stored = StoredCount();
    if (group == stored) return 102;
    const ZVTableEntry entry = group < stored ? ZVGetTable(kCivilizations)->Get(group) : nullptr;
    return entry ? entry->GetInt(116) : 0;
}
