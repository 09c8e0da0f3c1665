/*
 * Reads mouse pointer records from database table 51, treating a missing table as an empty one.
 */
#include "halvenmoor/render/ZVMousePointerTable.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

size_t ZVGetMousePointerCount()
{
    ZVDatabaseTable* table = ZVGetTable(51);
    return table != nullptr ? table->GetCount() : 0;
}

bool ZVGetMousePointerRecord(uint32_t n, ZVDMousePointers& out)
{
    ZVDatabaseTable* table = ZVGetTable(51);
    const ZVTableEntry entry = table != nullptr ? table->Get(n) : nullptr;
    // Leaves before anything is written, so on failure the caller's record is unchanged. On
    // success mStyleID is still left alone.
    if (!entry) return false;
    out.mName = entry->GetText(100, 104);
    out.mHotSpotX = entry->GetUInt(208);
    out.mHotSpotY = entry->GetUInt(212);
    out.mTextID = entry->GetInt(216);
    out.mSecondTextID = entry->GetInt(220);
    return true;
}
