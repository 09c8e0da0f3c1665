#pragma once
// Terrain effects ("db\dbterraineffects.dat"): per record up to eight pairs
// of a key and a graphic-effect index.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/tables/ZVMediaTables.h"

// One terrain-effect record as loaded: its keys and the graphic effects
// they name.
class ZVTerrainEffectRecord {
public:
    virtual ~ZVTerrainEffectRecord() = default;
    // The graphic effect of the key, or null.
    const ZVGraphicEffectEntry* Find(int32_t key) const;

    std::map<int32_t, ZVGraphicEffectEntry> mEffects;
};

class ZVTerrainEffects {
public:
    static size_t GetCount();
    // The record's map from key to graphic-effect position: pairs whose key
    // is above -1 and whose index names a graphic effect.
    static std::map<int32_t, int32_t> GetRecord(size_t index);

    // Builds the terrain-effect table from the database table, one record
    // per row in file order (also rows with no valid pair); the table is
    // emptied first. Returns the number of records.
    static size_t LoadRecords();
    // The loaded record at the position, or null.
    static const ZVTerrainEffectRecord* GetLoadedRecord(size_t index);
    static size_t GetLoadedCount();
    // Deletes every loaded record (shut-down).
    static void ReleaseRecords();
};
