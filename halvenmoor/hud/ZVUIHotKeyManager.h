#pragma once
// The custom hot keys: one table of named shortcuts per civilisation and
// command group, the keys that can never be rebound, and their storage under
// the current user's "Hot Keys" registry key. The user-interface object owns
// the live manager; the custom hot-keys form edits a copy and copies it back.
//
// Groups 0, 1, 2 and 17 are shared by all civilisations: changing a key or
// its in-force flag there changes it in all 12 tables, and group 0 is stored
// once (under civilisation 0). A key combination is (modifiers << 8) | key,
// modifiers being Shift 1, Ctrl 2, Alt 4, keys the keyboard's scan codes.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/URegistry.h"
#include "corvane/util/UWideString.h"

class UIEvent;
class UIForm;
class ZVTechTree;

struct ZVUIHKMHotKeyData {
    uint32_t mReserved = 0;
    uint32_t mModifiers = 0;
    uint32_t mKey = 0; // the low byte is the key
    int32_t mNameStringID = 0;
    uint8_t mKeyInForce = 1;
    uint8_t mListed = 1;

    uint32_t GetCombination() const { return (mModifiers << 8) | (mKey & 0xFF); }
    bool SameKey(const ZVUIHKMHotKeyData& o) const
    {
        return mModifiers == o.mModifiers && (mKey & 0xFF) == (o.mKey & 0xFF);
    }
};

// A default binding: its data (in force: changeable; not: a fixed key),
// its group and its display order in group 0.
struct ZVUIHKMDefaultRecord {
    ZVUIHKMHotKeyData mData;
    uint32_t mGroup = 0;
    int32_t mOrder = 0;
};

inline constexpr uint32_t kzvHotKeyCivilisations = 12;
inline constexpr uint32_t kzvHotKeyGroups = 18;
inline constexpr const char* kzvHotKeysKey = "Software\\Tavik\\Velmora\\Hot Keys";

// The process-wide default map, keyed "Global_" + the command's name.
std::map<std::string, ZVUIHKMDefaultRecord>& ZVGetHotKeyDefaults();
// Fills the default map from the hot-key table (records without a name or
// with a negative key are skipped). The number of defaults entered.
size_t ZVLoadHotKeyDefaults();
void ZVClearHotKeyDefaults();
// The internal name of a group ("" past the end).
const char* ZVGetHotKeyGroupName(uint32_t group);

class ZVUIHotKeyManager {
public:
    using Table = std::map<std::string, ZVUIHKMHotKeyData>;
    using Listing = std::vector<std::pair<std::string, ZVUIHKMHotKeyData>>;

    void Clear();
    void AddFixedKey(const ZVUIHKMHotKeyData& key, int32_t nameStringID);
    // Creates or overwrites the entry, in force; nothing out of range.
    void AddEntry(uint32_t civilisation, uint32_t group, const UWideString& name, const ZVUIHKMHotKeyData& key,
                  int32_t nameStringID, bool listed);
    // Enters every node of the tree that has a hot-key group into the tables
    // of each civilisation it is open to (no key yet, listed).
    void AddTechTreeEntries(const ZVTechTree& tree);
    void ResetToDefaults();
    long LoadFromRegistry();
    // One write of the whole key: on failure the stored keys stay as they were.
    long SaveToRegistry();

    bool FindKeyAnywhere(const ZVUIHKMHotKeyData& key, UWideString& name) const;
    uint32_t CountKeyInGroup(const ZVUIHKMHotKeyData& key, uint32_t civilisation, uint32_t group,
                             UWideString& name) const;
    bool HasKeyNotInForce(uint32_t civilisation, uint32_t group) const;
    bool IsFixedKey(const ZVUIHKMHotKeyData& key) const;
    bool GetEntryName(uint32_t civilisation, uint32_t group, uint32_t index, UWideString& name) const;
    uint32_t SetKeyInForce(const ZVUIHKMHotKeyData& key, bool inForce);
    uint32_t SetKeyInForceInGroup(const ZVUIHKMHotKeyData& key, uint32_t civilisation, uint32_t group,
                                  bool inForce);

    // The binding of a command: false unless it exists and its key is in force.
    bool GetEntryKey(uint32_t civilisation, uint32_t group, const UWideString& name, ZVUIHKMHotKeyData& key) const;
    // Gives a command a key (in force): group 0 in every civilisation
    // (inserted), groups 1, 2 and 17 where the command exists, others in
    // the one table.
    void SetEntryKey(uint32_t civilisation, uint32_t group, const UWideString& name, const ZVUIHKMHotKeyData& key);
    // The listed entries of a group in display order.
    Listing ListBindings(uint32_t civilisation, uint32_t group) const;
    void ListLines(uint32_t civilisation, uint32_t group, std::vector<UWideString>& lines) const;
    // "(Shift-Ctrl-Alt-Key)" from the key's name; empty for a code no key has.
    UWideString GetKeyText(const ZVUIHKMHotKeyData& key) const;
    // Gives the form the command's hot key: true for the user's binding;
    // a fixed default is registered too (false); without either the events
    // are released.
    bool Register(uint32_t civilisation, uint32_t group, const UWideString& name, UIForm* form, UIEvent* justPressed,
                  UIEvent* pressed, UIEvent* justUnpressed, UIEvent* doublePressed, unsigned long hotKeyGroup) const;

    const Table* GetTable(uint32_t civilisation, uint32_t group) const;
    size_t GetFixedKeyCount() const { return mFixedKeys.size(); }

    // The registry key (tests point it elsewhere).
    UWideString mRegistryKey = kzvHotKeysKey;

private:
    static bool InRange(uint32_t civilisation, uint32_t group)
    {
        return civilisation < kzvHotKeyCivilisations && group < kzvHotKeyGroups;
    }
    static bool Shared(uint32_t group) { return group == 0 || group == 1 || group == 2 || group == 17; }
    Table& At(uint32_t civilisation, uint32_t group) { return mEntries[civilisation * kzvHotKeyGroups + group]; }
    const Table& At(uint32_t civilisation, uint32_t group) const
    {
        return mEntries[civilisation * kzvHotKeyGroups + group];
    }
    static UWideString DisplayName(int32_t stringID);

    std::map<uint32_t, int32_t> mFixedKeys;
    std::array<Table, kzvHotKeyCivilisations * kzvHotKeyGroups> mEntries;
    URegistry mRegistry;
};
