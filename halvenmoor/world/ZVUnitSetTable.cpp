/*
 * Decodes rows of database table 22 into unit-set records by fixed byte offsets; without the table
 * the count is 0 and every lookup fails.
 */
#include "halvenmoor/world/ZVUnitSetTable.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

size_t ZVUnitSetTable::GetCount()
{
    ZVDatabaseTable* table = ZVGetTable(22);
    return table != nullptr ? table->GetCount() : 0;
}

bool ZVUnitSetTable::GetSet(size_t number, ZVUnitSetRecord& out)
{
    ZVDatabaseTable* table = ZVGetTable(22);
    const ZVTableEntry entry = table != nullptr ? table->Get(number) : nullptr;
    if (!entry) return false;
    // The loops below only append, so a reused record must be emptied first; a failed lookup
    // leaves it untouched.
    out = ZVUnitSetRecord();
    out.mName = entry->GetText(0, 104);
    out.mNumber = entry->GetInt(104);
    // Type slot 14 is at 108 + 56 = 164, just before the classes at 168; skipped slots leave no
    // gap in the lists.
    for (uint32_t i = 0; i < 15; ++i) {
        const int32_t type = entry->GetInt(108 + 4 * i);
        if (type >= 1 && type <= 80) out.mUnitTypes.push_back(type);
        const int32_t unitClass = entry->GetInt(168 + 4 * i);
        if (unitClass > 0) out.mUnitClasses.push_back(unitClass);
    }
    for (uint32_t i = 0; i < 5; ++i) {
        // Since 0 counts as an empty slot, set 0 can't be included or excluded.
        if (entry->GetInt(228 + 4 * i) > 0) out.mIncludes.push_back(entry->GetInt(228 + 4 * i));
        if (entry->GetInt(248 + 4 * i) > 0) out.mExcludes.push_back(entry->GetInt(248 + 4 * i));
    }
    out.mListed = entry->GetByte(268) == 1;
    return true;
}
