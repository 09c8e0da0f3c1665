/*
 * Turns a released key into a checked change request, then writes that request into a hot-key
 * table. The prepare step only reads the table and returns a verdict; the apply step changes it
 * and relies on the conflict flag found earlier, so the table should stay unchanged between the
 * two. Both steps share one notion of which groups compete for a key: group 0 competes with every
 * group, and groups 1 and 17 with each other.
 */
#include "halvenmoor/uishell/ZVCustomHotKeys.h"

namespace {

constexpr uint32_t kAltOnly = 4;
constexpr uint32_t kTabKey = 15;
constexpr uint32_t kWindowsKeys[] = {219, 220};
constexpr uint32_t kUnitCommandsGroup = 1;
constexpr uint32_t kSharedCommandsGroup = 17;

// The key in force (or out of it) in the groups a group's keys conflict
// with: everywhere for group 0; else group 0, the group itself (group 1
// for group 17), and group 17 for group 1.
void SetKeyInConflictingGroups(ZVUIHotKeyManager& table, const ZVUIHKMHotKeyData& key, uint32_t civilisation,
                               uint32_t group, bool inForce)
{
    if (group == 0) {
        table.SetKeyInForce(key, inForce);
        return;
    }
    // A key of group 1 touches groups 0, 1 and 17, a key of group 5 touches 0 and 5, and a key of
    // group 17 touches 0 and 1 but not 17 itself.
    table.SetKeyInForceInGroup(key, civilisation, 0, inForce);
    table.SetKeyInForceInGroup(key, civilisation, group == kSharedCommandsGroup ? kUnitCommandsGroup : group, inForce);
    if (group == kUnitCommandsGroup) table.SetKeyInForceInGroup(key, civilisation, kSharedCommandsGroup, inForce);
}

} // namespace

uint32_t ZVCustomHotKeyCivilisation(unsigned long control)
{
    static const uint32_t kCivilisations[] = {3, 10, 5, 4, 9, 7, 8, 6, 11};
    // Button 2 is index 0, so 2 gives 3 and 10 gives 11; the range test also keeps control - 2
    // from wrapping below zero.
    if (control < 2 || control > 10) return 0;
    return kCivilisations[control - 2];
}

ZVHotKeyVerdict ZVPrepareHotKeyChange(const ZVUIHotKeyManager& table, uint32_t civilisation, uint32_t group,
                                      uint32_t index, ZVUIHKMHotKeyData key, bool keyKnown, bool keyIsModifier,
                                      ZVHotKeyChangeRequest& request)
{
    if (!keyKnown || keyIsModifier) return ZVHotKeyVerdict::Ignored;
    for (uint32_t windows : kWindowsKeys)
        if ((key.mKey & 0xFF) == windows) return ZVHotKeyVerdict::Ignored;
    // Only the game commands take Shift, Ctrl and Alt combinations.
    if (group != 0) key.mModifiers = 0;
    // Tested after the modifiers are dropped, so the key judged is the key that would be stored.
    if (table.IsFixedKey(key)) return ZVHotKeyVerdict::Fixed;
    key.mKeyInForce = 1;
    bool conflicts = false;
    UWideString conflictName;
    if (group == 0) {
        conflicts = table.FindKeyAnywhere(key, conflictName);
    } else {
        if (group != kSharedCommandsGroup) conflicts = table.CountKeyInGroup(key, civilisation, group, conflictName) != 0;
        if (!conflicts) conflicts = table.CountKeyInGroup(key, civilisation, 0, conflictName) != 0;
        if (!conflicts && group == kSharedCommandsGroup)
            conflicts = table.CountKeyInGroup(key, civilisation, kUnitCommandsGroup, conflictName) != 0;
        if (!conflicts && group == kUnitCommandsGroup)
            conflicts = table.CountKeyInGroup(key, civilisation, kSharedCommandsGroup, conflictName) != 0;
    }
    UWideString name;
    if (!table.GetEntryName(civilisation, group, index, name)) return ZVHotKeyVerdict::Ignored;
    request = ZVHotKeyChangeRequest();
    request.mKey = key;
    request.mName = name;
    request.mCivilisation = civilisation;
    request.mGroup = group;
    request.mConflicts = conflicts;
    request.mConflictName = conflictName;
    ZVUIHKMHotKeyData current;
    const bool hasCurrent = table.GetEntryKey(civilisation, group, name, current);
    // When the command already has this very key, a hit in the search needs no question.
    if (conflicts && !(hasCurrent && current.SameKey(key))) return ZVHotKeyVerdict::Confirm;
    return ZVHotKeyVerdict::Apply;
}

void ZVApplyHotKeyChange(ZVUIHotKeyManager& table, const ZVHotKeyChangeRequest& request)
{
    if (request.mKey.mModifiers == kAltOnly && (request.mKey.mKey & 0xFF) == kTabKey) return;
    ZVUIHKMHotKeyData old;
    // The old key is handed back before the new one is taken. If both are the same key, the
    // reverse order would leave it in force for the other commands too.
    if (table.GetEntryKey(request.mCivilisation, request.mGroup, request.mName, old))
        SetKeyInConflictingGroups(table, old, request.mCivilisation, request.mGroup, true);
    if (request.mConflicts)
        SetKeyInConflictingGroups(table, request.mKey, request.mCivilisation, request.mGroup, false);
    table.SetEntryKey(request.mCivilisation, request.mGroup, request.mName, request.mKey);
}
