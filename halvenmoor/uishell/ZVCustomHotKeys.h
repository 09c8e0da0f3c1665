#pragma once
// The custom hot-keys form's working rules: the civilisation of each radio
// button, and a new key for a command of a group, checked against the keys
// that may not be bound and the commands it would take the key from, then
// applied to the form's working copy of the hot-key table (the live table
// only takes the copy on OK or Apply).

#include <cstdint>

#include "corvane/util/UWideString.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"

// The civilisation of radio button 2 .. 10 of the form; 0 for any other.
uint32_t ZVCustomHotKeyCivilisation(unsigned long control);
// The group names' first string id (18 in a row).
inline constexpr long kzvHotKeyGroupNameText = 27975;

struct ZVHotKeyChangeRequest {
    ZVUIHKMHotKeyData mKey;
    UWideString mName;        // the command
    uint32_t mCivilisation = 0;
    uint32_t mGroup = 0;
    bool mConflicts = false;
    UWideString mConflictName; // the first command that has the key now
};

enum class ZVHotKeyVerdict {
    Ignored, // a modifier, a Windows key, an unknown key or no command: nothing
    Fixed,   // a key that can never be rebound: the player is told
    Confirm, // another command has the key: the player is asked first
    Apply,   // applied at once
};

// The checks of a released key for the command at index of the group.
// keyKnown: the keyboard has the key; keyIsModifier: the key is Shift, Ctrl
// or Alt itself.
ZVHotKeyVerdict ZVPrepareHotKeyChange(const ZVUIHotKeyManager& table, uint32_t civilisation, uint32_t group,
                                      uint32_t index, ZVUIHKMHotKeyData key, bool keyKnown, bool keyIsModifier,
                                      ZVHotKeyChangeRequest& request);
// The change on the working copy: the old key goes back to the commands
// that lost it, the new one is taken from those that had it (when they
// conflict), and the command gets it. Alt+Tab is never bound.
void ZVApplyHotKeyChange(ZVUIHotKeyManager& table, const ZVHotKeyChangeRequest& request);
