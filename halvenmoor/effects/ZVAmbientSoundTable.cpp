/*
 * Reads the ambient-sound slots out of game table 27, one entry to a slot, looking the table up
 * anew on each call.
 */
#include "halvenmoor/effects/ZVAmbientSoundTable.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

size_t ZVAmbientSoundTable::GetSlotCount()
{
    ZVDatabaseTable* table = ZVGetTable(27);
    return table != nullptr ? table->GetCount() : 0;
}

bool ZVAmbientSoundTable::GetSlot(size_t slot, ZVAmbientSoundSlot& out)
{
    // Reset first, so a slot without an entry leaves the caller with defaults (chance 1, volumes
    // 0), not an earlier slot's values.
    out = ZVAmbientSoundSlot();
    ZVDatabaseTable* table = ZVGetTable(27);
    const ZVTableEntry entry = table != nullptr ? table->Get(slot) : nullptr;
    if (!entry) return false;
    out.mSound = entry->GetUInt(108);
    out.mMaximumVolume = entry->GetFloat(112);
    out.mStartVolume = entry->GetFloat(116);
    out.mFadeIn = entry->GetFloat(120);
    out.mFadeOut = entry->GetFloat(124);
    out.mChance = entry->GetFloat(128);
    out.mIntervalSeconds = entry->GetUInt(144);
    return true;
}
