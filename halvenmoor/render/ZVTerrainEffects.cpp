#include "halvenmoor/render/ZVTerrainEffects.h"

#include "halvenmoor/shell/ZVDatabaseTable.h"

size_t ZVTerrainEffects::GetCount()
{
    ZVDatabaseTable* table = ZVGetTable(35);
    return table != nullptr ? table->GetCount() : 0;
}

std::map<int32_t, int32_t> ZVTerrainEffects::GetRecord(size_t index)
{
    std::map<int32_t, int32_t> effects;
    ZVDatabaseTable* table = ZVGetTable(35);
    ZVDatabaseTable* graphic = ZVGetTable(18);
    const ZVTableEntry entry = table != nullptr ? table->Get(index) : nullptr;
    if (!entry || graphic == nullptr) return effects;
    for (uint32_t pair = 0; pair < 8; ++pair) {
        const int32_t key = entry->GetInt(8 + 8 * pair);
        const int32_t effect = entry->GetInt(12 + 8 * pair);
        if (key > -1 && effect >= 0 && graphic->Get(size_t(effect)) != nullptr) effects[key] = effect; // a later pair replaces an earlier one
    }
    return effects;
}
