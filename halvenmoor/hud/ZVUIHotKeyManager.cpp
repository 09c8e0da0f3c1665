/*
 * Holds the hot keys of each civilisation and group, and resolves a command's name to the key a
 * form should listen for. ZVLoadHotKeyDefaults fills a process-wide map; ResetToDefaults copies
 * its changeable records into the tables and the others into the fixed keys. LoadFromRegistry then
 * lays the stored keys over entries that already exist, so the tables have to be filled first. An
 * entry whose key is out of force stays in its table, is still listed and saved, but is passed
 * over by GetEntryKey and so by Register.
 */
#include "halvenmoor/hud/ZVUIHotKeyManager.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <strings.h>

#include "corvane/input/ISKeyboard.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/hud/ZVUIHotKeyDefaults.h"

// gResource supplies the words for the modifiers, gDBResource the display names of the commands.
// Both may be null; the texts are then empty.
extern UResourceFile* gResource;
extern UResourceFile* gDBResource;

namespace {

// Indexed by group number, so the order is part of the data.
constexpr const char* kGroupNames[kzvHotKeyGroups] = {
    "Game Commands", "Unit Commands", "Villager Build", "Town Center", "House",  "Barracks",
    "Stable",        "Siege Factory", "Tank Factory",   "Dock",        "Airport", "Granary//Farm",
    "Temple",        "Hospital",      "Wall",           "Tower",       "Fortress", "Special Actions",
};

// The toolkit's codes for "this modifier" and "none".
constexpr unsigned long kShiftCode = 225;
constexpr unsigned long kCtrlCode = 224;
constexpr unsigned long kAltCode = 226;
constexpr unsigned long kNoModifier = 32767;
// The stored value's in-force flag.
constexpr uint32_t kStoredInForce = 0x10000;

// The tables are keyed by narrow strings; names cross over from UWideString here.
std::string Bytes(const UWideString& text) { return std::string(static_cast<const char*>(text)); }

// Lower-case form of ValueName, for looking up values already read: civilisation 3, group 4 and
// "Global_Stop" give "3_4_global_stop". Only A to Z are folded. The two functions must keep the
// same layout, or saved keys would no longer be found.
std::string FoldedValueName(uint32_t civilisation, uint32_t group, const std::string& name)
{
    std::string valueName = std::to_string(civilisation) + "_" + std::to_string(group) + "_" + name;
    for (char& c : valueName)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return valueName;
}

std::string ValueName(uint32_t civilisation, uint32_t group, const std::string& name)
{
    return std::to_string(civilisation) + "_" + std::to_string(group) + "_" + name;
}

// Keeps just the modifiers and the key's low byte; the name and flags fall back to the struct's
// initial values.
ZVUIHKMHotKeyData KeyOnly(const ZVUIHKMHotKeyData& key)
{
    ZVUIHKMHotKeyData k;
    k.mModifiers = key.mModifiers;
    k.mKey = key.mKey & 0xFF;
    return k;
}

} // namespace

// ---- the defaults -----------------------------------------------------------

std::map<std::string, ZVUIHKMDefaultRecord>& ZVGetHotKeyDefaults()
{
    // Built on the first call, so it can be used whatever the order in which globals are set up.
    static std::map<std::string, ZVUIHKMDefaultRecord> defaults;
    return defaults;
}

size_t ZVLoadHotKeyDefaults()
{
    auto& defaults = ZVGetHotKeyDefaults();
    defaults.clear();
    for (const ZVUIHKMDefault& record : ZVGetDefaultHotKeys()) {
        if (record.mCommand.empty() || record.mKey < 0) continue;
        ZVUIHKMDefaultRecord entry;
        // The three codes are merged into one mask, so their order in the record does not matter.
        for (uint32_t code : record.mModifierCodes) entry.mData.mModifiers |= ISKeyboard::ComputeModifierState(code);
        entry.mData.mKey = static_cast<uint32_t>(record.mKey) & 0xFF;
        entry.mData.mNameStringID = record.mTextID;
        entry.mData.mKeyInForce = record.mFixed ? 0 : 1;
        entry.mData.mListed = 1;
        entry.mGroup = static_cast<uint32_t>(record.mGroup);
        entry.mOrder = record.mOrder;
        // A command that occurs twice keeps its last record, and the returned size counts it once.
        // Lookups elsewhere need the name with this prefix.
        defaults["Global_" + record.mCommand] = entry;
    }
    return defaults.size();
}

void ZVClearHotKeyDefaults() { ZVGetHotKeyDefaults().clear(); }

const char* ZVGetHotKeyGroupName(uint32_t group) { return group < kzvHotKeyGroups ? kGroupNames[group] : ""; }

// ---- the manager ------------------------------------------------------------

UWideString ZVUIHotKeyManager::DisplayName(int32_t stringID)
{
    UWideString text;
    if (gDBResource != nullptr) gDBResource->GetString(stringID, text);
    return text;
}

// Empties the 216 tables (12 x 18) but leaves the fixed keys alone.
void ZVUIHotKeyManager::Clear()
{
    for (Table& table : mEntries) table.clear();
}

// Keyed by the combination: modifiers 2 with key 65 is stored under 2 * 256 + 65 = 577. Adding the
// same combination again just replaces the name.
void ZVUIHotKeyManager::AddFixedKey(const ZVUIHKMHotKeyData& key, int32_t nameStringID)
{
    mFixedKeys[key.GetCombination()] = nameStringID;
}

// The name and the listed flag come from the parameters; those inside key are ignored.
void ZVUIHotKeyManager::AddEntry(uint32_t civilisation, uint32_t group, const UWideString& name,
                                 const ZVUIHKMHotKeyData& key, int32_t nameStringID, bool listed)
{
    if (!InRange(civilisation, group)) return;
    ZVUIHKMHotKeyData& entry = At(civilisation, group)[Bytes(name)];
    entry.mReserved = key.mReserved;
    entry.mModifiers = key.mModifiers;
    entry.mKey = key.mKey & 0xFF;
    entry.mNameStringID = nameStringID;
    entry.mKeyInForce = 1;
    entry.mListed = listed ? 1 : 0;
}

// Writes over the entries that have a default and leaves the rest as they are, such as technology
// commands without one. Fixed keys are added to those already there, not replaced as a set.
void ZVUIHotKeyManager::ResetToDefaults()
{
    for (const auto& [name, record] : ZVGetHotKeyDefaults()) {
        if (record.mData.mKeyInForce == 1) {
            // At does not check its arguments: group 18 of civilisation 0 would land on index 18,
            // which is group 0 of civilisation 1.
            if (record.mGroup >= kzvHotKeyGroups) continue;
            for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
                ZVUIHKMHotKeyData& entry = At(c, record.mGroup)[name];
                entry.mReserved = record.mData.mReserved;
                entry.mModifiers = record.mData.mModifiers;
                entry.mKey = record.mData.mKey & 0xFF;
                entry.mNameStringID = record.mData.mNameStringID;
                entry.mKeyInForce = 1;
                entry.mListed = 1;
            }
        } else {
            AddFixedKey(record.mData, record.mData.mNameStringID);
        }
    }
}

long ZVUIHotKeyManager::LoadFromRegistry()
{
    const long created = mRegistry.CreateRegistryKey(kuRegistryCurrentUser, mRegistryKey);
    if (created != 0) return created;
    // One read of every stored value, then a lookup per entry.
    std::map<std::string, uint32_t> stored;
    // A failed read counts as nothing stored: the entries keep their present keys and the result
    // is still 0.
    if (mRegistry.GetRegistryNumbers(kuRegistryCurrentUser, mRegistryKey, stored) != 0) return 0;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        for (uint32_t g = 0; g < kzvHotKeyGroups; ++g) {
            for (auto& [name, entry] : At(c, g)) {
                // Goes by the entries, not by the stored values, so a value whose command has no
                // entry is ignored. For group 0 all civilisations read the one value saved under
                // civilisation 0.
                auto found = stored.find(FoldedValueName(g == 0 ? 0 : c, g, name));
                if (found == stored.end()) continue;
                const uint32_t value = found->second;
                // The value holds the key in bits 0 to 7, the modifiers in 8 to 15 and the
                // in-force flag above: 0x10241 is key 0x41 with modifiers 2, in force, and 0x00241
                // the same key out of force.
                entry.mKey = (entry.mKey & ~0xFFu) | (value & 0xFF);
                entry.mModifiers = (value >> 8) & 0xFF;
                entry.mReserved = 0;
                entry.mKeyInForce = (value & 0xFF0000) != 0 ? 1 : 0;
            }
        }
    }
    return 0;
}

long ZVUIHotKeyManager::SaveToRegistry()
{
    std::vector<std::pair<UWideString, uint32_t>> values;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        for (uint32_t g = 0; g < kzvHotKeyGroups; ++g) {
            if (g == 0 && c != 0) continue; // group 0 is stored once
            for (const auto& [name, entry] : At(c, g)) {
                // The reverse of the unpacking in LoadFromRegistry; the two have to change
                // together. mReserved, the name and the listed flag are not stored.
                const uint32_t value = (entry.mKey & 0xFF) | ((entry.mModifiers & 0xFF) << 8) |
                                       (entry.mKeyInForce == 1 ? kStoredInForce : 0);
                values.emplace_back(UWideString(ValueName(c, g, name).c_str()), value);
            }
        }
    }
    return mRegistry.ReplaceRegistryNumbers(kuRegistryCurrentUser, mRegistryKey, values);
}

// Reports the first match, going through the groups of civilisation 0, then those of civilisation
// 1 and so on. Keys out of force do not count, and name is untouched when the result is false.
bool ZVUIHotKeyManager::FindKeyAnywhere(const ZVUIHKMHotKeyData& key, UWideString& name) const
{
    for (const Table& table : mEntries)
        for (const auto& [entryName, entry] : table)
            if (entry.mKeyInForce == 1 && entry.SameKey(key)) {
                name = DisplayName(entry.mNameStringID);
                return true;
            }
    return false;
}

// In a shared group the count runs over all 12 tables, so one command bound alike in each of them
// counts as 12, not 1. The name is that of the first match and is left alone when the count is 0.
uint32_t ZVUIHotKeyManager::CountKeyInGroup(const ZVUIHKMHotKeyData& key, uint32_t civilisation, uint32_t group,
                                            UWideString& name) const
{
    if (!InRange(civilisation, group)) return 0;
    uint32_t count = 0;
    auto countIn = [&](const Table& table) {
        for (const auto& [entryName, entry] : table)
            if (entry.mKeyInForce == 1 && entry.SameKey(key)) {
                if (count++ == 0) name = DisplayName(entry.mNameStringID);
            }
    };
    if (Shared(group))
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) countIn(At(c, group));
    else
        countIn(At(civilisation, group));
    return count;
}

// Looks at the given civilisation's table alone, even for a shared group.
bool ZVUIHotKeyManager::HasKeyNotInForce(uint32_t civilisation, uint32_t group) const
{
    if (!InRange(civilisation, group)) return false;
    for (const auto& [name, entry] : At(civilisation, group))
        if (entry.mKeyInForce == 0) return true;
    return false;
}

// A fixed key without modifiers claims the key under every modifier, while one with modifiers
// claims only itself. With 58 fixed, Ctrl + 58 (570) is fixed too; with only 570 fixed, 58 alone
// stays free.
bool ZVUIHotKeyManager::IsFixedKey(const ZVUIHKMHotKeyData& key) const
{
    return mFixedKeys.count(key.mKey & 0xFF) != 0 || mFixedKeys.count(key.GetCombination()) != 0;
}

// The index is a place in the display order and the result is the internal name. The list is built
// and sorted anew for each call, so an index holds only while entries and texts stay the same.
bool ZVUIHotKeyManager::GetEntryName(uint32_t civilisation, uint32_t group, uint32_t index, UWideString& name) const
{
    const Listing listing = ListBindings(civilisation, group);
    if (index >= listing.size()) return false;
    name = UWideString(listing[index].first.c_str());
    return true;
}

// The count is of entries with this key, including those that already had the wanted flag.
uint32_t ZVUIHotKeyManager::SetKeyInForce(const ZVUIHKMHotKeyData& key, bool inForce)
{
    uint32_t count = 0;
    for (Table& table : mEntries)
        for (auto& [name, entry] : table)
            if (entry.SameKey(key)) {
                entry.mKeyInForce = inForce ? 1 : 0;
                ++count;
            }
    return count;
}

uint32_t ZVUIHotKeyManager::SetKeyInForceInGroup(const ZVUIHKMHotKeyData& key, uint32_t civilisation,
                                                 uint32_t group, bool inForce)
{
    if (!InRange(civilisation, group)) return 0;
    uint32_t count = 0;
    auto setIn = [&](Table& table) {
        for (auto& [name, entry] : table)
            if (entry.SameKey(key)) {
                entry.mKeyInForce = inForce ? 1 : 0;
                ++count;
            }
    };
    if (Shared(group))
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) setIn(At(c, group));
    else
        setIn(At(civilisation, group));
    return count;
}

bool ZVUIHotKeyManager::GetEntryKey(uint32_t civilisation, uint32_t group, const UWideString& name,
                                    ZVUIHKMHotKeyData& key) const
{
    if (!InRange(civilisation, group)) return false;
    const Table& table = At(civilisation, group);
    auto found = table.find(Bytes(name));
    // An entry out of force is treated like a missing one, and key is then left as it was. On
    // success only its modifiers, key and reserved field are filled.
    if (found == table.end() || found->second.mKeyInForce != 1) return false;
    key.mReserved = found->second.mReserved;
    key.mModifiers = found->second.mModifiers;
    key.mKey = found->second.mKey;
    return true;
}

// Does not check whether another command already has the key; duplicates are for the caller to
// find.
void ZVUIHotKeyManager::SetEntryKey(uint32_t civilisation, uint32_t group, const UWideString& name,
                                    const ZVUIHKMHotKeyData& key)
{
    if (!InRange(civilisation, group)) return;
    const std::string n = Bytes(name);
    auto set = [&](ZVUIHKMHotKeyData& entry) {
        entry.mReserved = key.mReserved;
        entry.mModifiers = key.mModifiers;
        entry.mKey = key.mKey & 0xFF;
        entry.mKeyInForce = 1;
    };
    if (group == 0) {
        // Indexing creates the entry where it is missing, with name string 0 until something else
        // sets it.
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) set(At(c, 0)[n]);
    } else if (Shared(group)) {
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
            // Uses find, not indexing: a new entry would start out as listed and so show a command
            // in civilisations that do not have it.
            auto found = At(c, group).find(n);
            if (found != At(c, group).end()) set(found->second);
        }
    } else {
        set(At(civilisation, group)[n]);
    }
}

// Returns copies, so changing the listing does not change the tables.
ZVUIHotKeyManager::Listing ZVUIHotKeyManager::ListBindings(uint32_t civilisation, uint32_t group) const
{
    Listing listing;
    if (!InRange(civilisation, group)) return listing;
    for (const auto& [name, entry] : At(civilisation, group))
        if (entry.mListed == 1) listing.emplace_back(name, entry);
    if (group == 0) {
        const auto& defaults = ZVGetHotKeyDefaults();
        // Commands without a default record rank as 0.
        auto order = [&defaults](const std::string& name) {
            auto found = defaults.find(name);
            return found == defaults.end() ? 0 : found->second.mOrder;
        };
        // Ties keep the name order of the table.
        std::stable_sort(listing.begin(), listing.end(),
                         [&](const auto& a, const auto& b) { return order(a.first) < order(b.first); });
    } else {
        // Each display name is fetched once and paired with its place in the listing, so the
        // comparison needs no text lookups. Equal texts, ignoring case, keep the table's order.
        std::vector<std::pair<std::string, size_t>> names;
        for (size_t i = 0; i < listing.size(); ++i)
            names.emplace_back(Bytes(DisplayName(listing[i].second.mNameStringID)), i);
        std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
        });
        Listing sorted;
        for (const auto& [text, i] : names) sorted.push_back(listing[i]);
        listing.swap(sorted);
    }
    return listing;
}

// Appends to lines without clearing it. Into an empty vector, line i belongs to the command
// GetEntryName gives for index i, as both follow ListBindings.
void ZVUIHotKeyManager::ListLines(uint32_t civilisation, uint32_t group, std::vector<UWideString>& lines) const
{
    for (const auto& [name, entry] : ListBindings(civilisation, group)) {
        std::string line = Bytes(DisplayName(entry.mNameStringID)) + "/ar";
        // The colour code goes between the name and the key, so it marks the key of an entry out
        // of force.
        if (entry.mKeyInForce == 0) line += "/r255/g0/b0#";
        line += Bytes(GetKeyText(entry)) + "/fd";
        lines.emplace_back(line.c_str());
    }
}

UWideString ZVUIHotKeyManager::GetKeyText(const ZVUIHKMHotKeyData& key) const
{
    const char* keyName = nullptr;
    for (const ISKeyboard::KeyName& k : ISKeyboard::kKeyNames)
        if (k.mCode == (key.mKey & 0xFF)) {
            keyName = k.mName;
            break;
        }
    // Modifiers are not shown on their own: without a key name the whole text is empty.
    if (keyName == nullptr) return UWideString();
    auto word = [](long id) {
        UWideString text;
        if (gResource != nullptr) gResource->GetString(id, text);
        return Bytes(text) + "-";
    };
    // Modifiers 3 give "(", the Shift word, the Ctrl word, the key name and ")", each word
    // followed by a dash.
    std::string text = "(";
    if ((key.mModifiers & 1) != 0) text += word(31528);
    if ((key.mModifiers & 2) != 0) text += word(31529);
    if ((key.mModifiers & 4) != 0) text += word(31530);
    text += keyName;
    text += ")";
    return UWideString(text.c_str());
}

bool ZVUIHotKeyManager::Register(uint32_t civilisation, uint32_t group, const UWideString& name, UIForm* form,
                                 UIEvent* justPressed, UIEvent* pressed, UIEvent* justUnpressed,
                                 UIEvent* doublePressed, unsigned long hotKeyGroup) const
{
    // The form expects one code per modifier, so each bit becomes either that modifier's code or
    // kNoModifier.
    auto add = [&](const ZVUIHKMHotKeyData& key) {
        form->AddHotKey(key.mKey & 0xFF, (key.mModifiers & 1) ? kShiftCode : kNoModifier,
                        (key.mModifiers & 2) ? kCtrlCode : kNoModifier, (key.mModifiers & 4) ? kAltCode : kNoModifier,
                        justPressed, pressed, justUnpressed, doublePressed, hotKeyGroup, true);
    };
    ZVUIHKMHotKeyData key;
    if (form != nullptr && GetEntryKey(civilisation, group, name, key)) {
        add(key);
        return true;
    }
    const auto& defaults = ZVGetHotKeyDefaults();
    auto found = defaults.find(Bytes(name));
    // Reached when the command has no entry or its key is out of force. Only a default whose key
    // is fixed is used, so a changeable key that was put out of force does not return through its
    // default.
    if (form != nullptr && found != defaults.end() && IsFixedKey(found->second.mData)) {
        add(KeyOnly(found->second.mData));
        return false;
    }
    // No form received the events, so their references are dropped here. A caller therefore does
    // not release them itself after a false result.
    for (UIEvent* event : {justPressed, pressed, justUnpressed, doublePressed})
        if (event != nullptr) event->Dereference();
    return false;
}

// The pointer leads into the manager itself, so it shows later changes and must not outlive it.
// Unlisted entries and those out of force are included.
const ZVUIHotKeyManager::Table* ZVUIHotKeyManager::GetTable(uint32_t civilisation, uint32_t group) const
{
    return InRange(civilisation, group) ? &At(civilisation, group) : nullptr;
}

// Goes through AddEntry, which overwrites: a command already bound under the same name would fall
// back to key 0. It therefore belongs before ResetToDefaults and LoadFromRegistry, which then
// supply the keys.
void ZVUIHotKeyManager::AddTechTreeEntries(const ZVTechTree& tree)
{
    std::vector<int32_t> ids;
    tree.GetAllNodes(ids);
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        for (const int32_t id : ids) {
            const ZVTechTreeNode* node = tree.GetNode(id);
            if (node == nullptr || !node->IsOpenToCivilisation(static_cast<int32_t>(c))) continue;
            // A technology linked to another node (an epoch too: the link 0
            // of an unlinked row reaches the first epoch) shares that node's
            // command: only a chain's own end has an entry, as in the
            // technology tree's chain list.
            if (tree.GetNode(node->Data().mChainID) != nullptr) continue;
            // Kept signed until the range check, so that a negative group is refused before the
            // cast.
            const int32_t group = node->Data().mBlock220;
            const std::string name = node->GetChainKeyName();
            // Only nodes with a command name have a hot key.
            if (name.empty() || group < 0 || group >= static_cast<int32_t>(kzvHotKeyGroups)) continue;
            AddEntry(c, static_cast<uint32_t>(group), UWideString(name.c_str()), ZVUIHKMHotKeyData(),
                     node->Data().mNameTextID, true);
        }
    }
}
