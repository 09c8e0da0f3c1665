/*
 * Reads table 41 row by row at fixed byte offsets into a list of default hot keys, which stays
 * empty when there is no such table.
 */
#include "halvenmoor/hud/ZVUIHotKeyDefaults.h"

#include "halvenmoor/tables/ZVDatabaseTable.h"

std::vector<ZVUIHKMDefault> ZVGetDefaultHotKeys()
{
    std::vector<ZVUIHKMDefault> keys;
    ZVDatabaseTable* table = ZVGetTable(41);
    if (table == nullptr) return keys;
    for (const ZVTableEntry& entry : table->GetAll()) {
        if (!entry) continue;
        ZVUIHKMDefault key;
        key.mOrder = entry->GetInt(4);
        key.mCommand = entry->GetText(8, 100);
        // The codes follow the 100 bytes of text: 8 + 100 = 108, then 112 and 116.
        for (uint32_t i = 0; i < 3; ++i) key.mModifierCodes[i] = entry->GetUInt(108 + 4 * i);
        key.mKey = entry->GetInt(120);
        key.mTextID = entry->GetInt(124);
        key.mGroup = entry->GetInt(128);
        key.mFixed = entry->GetByte(132) == 1;
        if (key.mGroup < 0 || key.mGroup > 17) continue; // no such group
        keys.push_back(key);
    }
    return keys;
}
