/*
 * Turns the rows of the terrain-effect table into records that map a key to a graphic effect.
 * GetRecord reads one row straight from the tables and yields positions only; LoadRecords runs it
 * over each row, swaps the positions for the effects themselves and keeps the results in one
 * static list. GetLoadedRecord reads that list, so it gives null before LoadRecords and after
 * ReleaseRecords.
 */
#include "halvenmoor/render/ZVTerrainEffects.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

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
        // Pairs lie 8 apart with the key first: pair 0 reads offsets 8 and 12, pair 7 reads 64 and
        // 68.
        const int32_t key = entry->GetInt(8 + 8 * pair);
        const int32_t effect = entry->GetInt(12 + 8 * pair);
        if (key > -1 && effect >= 0 && graphic->Get(size_t(effect)) != nullptr) effects[key] = effect; // a later pair replaces an earlier one
    }
    return effects;
}

namespace {

std::vector<std::unique_ptr<ZVTerrainEffectRecord>>& LoadedRecords()
{
    static std::vector<std::unique_ptr<ZVTerrainEffectRecord>> records;
    return records;
}

} // namespace

const ZVGraphicEffectEntry* ZVTerrainEffectRecord::Find(int32_t key) const
{
    const auto found = mEffects.find(key);
    return found != mEffects.end() ? &found->second : nullptr;
}

size_t ZVTerrainEffects::LoadRecords()
{
    std::vector<std::unique_ptr<ZVTerrainEffectRecord>>& records = LoadedRecords();
    // This destroys the old records, so pointers from GetLoadedRecord do not survive a reload.
    records.clear();
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<ZVTerrainEffectRecord>();
        for (const auto& [key, position] : GetRecord(i)) {
            ZVGraphicEffectEntry effect;
            if (ZVGraphicEffect::GetGraphicEffect(size_t(position), effect)) record->mEffects[key] = effect;
        }
        records.push_back(std::move(record));
    }
    return records.size();
}

const ZVTerrainEffectRecord* ZVTerrainEffects::GetLoadedRecord(size_t index)
{
    const std::vector<std::unique_ptr<ZVTerrainEffectRecord>>& records = LoadedRecords();
    return index < records.size() ? records[index].get() : nullptr;
}

size_t ZVTerrainEffects::GetLoadedCount() { return LoadedRecords().size(); }

void ZVTerrainEffects::ReleaseRecords() { LoadedRecords().clear(); }
