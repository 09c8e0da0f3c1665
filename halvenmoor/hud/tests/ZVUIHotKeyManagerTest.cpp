/*
 * Checks how hot key bindings move between the default table, a ZVUIHotKeyManager, the registry
 * and a form. The fixture points the registry at a fresh temporary folder and installs a small
 * default table; ResetToDefaults fills the manager from it, LoadFromRegistry lays stored values
 * over that, and SaveToRegistry writes the result back. Stored names have the form
 * civilisation_group_command, for example 0_0_Global_X. Loading therefore comes after the reset,
 * since the defaults supply the commands that stored values apply to.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/URegistry.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"

namespace {

constexpr uint32_t kAlt = 4;

ZVUIHKMHotKeyData Key(uint32_t modifiers, uint32_t key)
{
    ZVUIHKMHotKeyData k;
    k.mModifiers = modifiers;
    k.mKey = key;
    return k;
}

class HotKeyTest : public ::testing::Test {
protected:
    // The environment variable is set before anything reads or writes the registry, so the tests
    // stay inside their own folder. The default table is shared by the whole process, so it is
    // emptied before it is filled, and the manager is reset only once the table is complete.
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/hotkeys-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
        // Three defaults: a shared game command, a barracks command, a fixed key.
        auto& defaults = ZVGetHotKeyDefaults();
        defaults.clear();
        // After the key come the group and the place in the display order: group 0, place 2.
        defaults["Global_X"] = {Key(0, 45), 0, 2};
        defaults["Global_Quit"] = {Key(2, 16), 0, 1};
        defaults["Global_Train"] = {Key(0, 20), 5, 0};
        ZVUIHKMDefaultRecord fixed{Key(0, 59), 0, 0};
        // A default that is not in force becomes a fixed key: it is counted apart and gets no
        // entry in the civilisations' tables.
        fixed.mData.mKeyInForce = 0; // F1 can never be rebound
        defaults["Global_Help"] = fixed;
        manager.Clear();
        manager.ResetToDefaults();
    }
    void TearDown() override
    {
        ZVClearHotKeyDefaults();
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(mFolder);
    }
    // Names come back in lower case, so lookups in the result use 0_0_global_x even where Global_X
    // was stored.
    std::map<std::string, uint32_t> Stored()
    {
        std::map<std::string, uint32_t> values;
        URegistry().GetRegistryNumbers(kuRegistryCurrentUser, kzvHotKeysKey, values);
        return values;
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void Store(const char* name, uint32_t value)
    {
        URegistry r;
        ASSERT_EQ(r.CreateRegistryKey(kuRegistryCurrentUser, kzvHotKeysKey), 0);
        ASSERT_EQ(r.CreateRegistryValue(kuRegistryCurrentUser, kzvHotKeysKey, name, static_cast<long>(value)), 0);
    }

    std::string mFolder;
    ZVUIHotKeyManager manager;
};

TEST_F(HotKeyTest, DefaultsFillEveryCivilisationAndTheFixedKeys)
{
    ZVUIHKMHotKeyData key;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        ASSERT_TRUE(manager.GetEntryKey(c, 0, "Global_X", key));
        EXPECT_EQ(key.mKey, 45u);
        ASSERT_TRUE(manager.GetEntryKey(c, 5, "Global_Train", key));
    }
    EXPECT_FALSE(manager.GetEntryKey(0, 0, "Global_Help", key)); // fixed keys are no entries
    EXPECT_FALSE(manager.GetEntryKey(12, 0, "Global_X", key));
    EXPECT_FALSE(manager.GetEntryKey(0, 18, "Global_X", key));
    EXPECT_EQ(manager.GetFixedKeyCount(), 1u);
}

TEST_F(HotKeyTest, StoredValuesLoadAsKeyModifiersAndInForce)
{
    // A stored value packs the key in bits 0 to 7, the modifiers in bits 8 to 15 and the in-force
    // mark above them. 0x10405 is key 5, modifiers 4, mark 1; in 0x800102 the mark byte is 0x80,
    // which loads as plain 1.
    struct Case {
        const char* label;
        bool store;
        uint32_t value;
        uint32_t key, modifiers;
        uint8_t inForce;
    };
    const Case cases[] = {
        {"empty key: the defaults stay", false, 0, 45, 0, 1},
        {"key 5 with Alt, in force", true, 0x10405, 5, kAlt, 1},
        {"the same without bit 16: not in force", true, 0x405, 5, kAlt, 0},
        {"any of bits 16 to 23 puts it in force", true, 0x800102, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without a new folder and a reset manager, a value stored or loaded by one case would
        // carry over into the next.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        manager.Clear();
        manager.ResetToDefaults();
        if (c.store) Store("0_0_Global_X", c.value);
        ASSERT_EQ(manager.LoadFromRegistry(), 0);
        // The value was stored for civilisation 0 only; group 0 is shared, so loading must spread
        // it to all of them.
        for (uint32_t civ = 0; civ < kzvHotKeyCivilisations; ++civ) {
            // Reads the table itself, because GetEntryKey refuses a binding that is not in force.
            const ZVUIHKMHotKeyData& entry = manager.GetTable(civ, 0)->at("Global_X");
            EXPECT_EQ(entry.mKey, c.key);
            EXPECT_EQ(entry.mModifiers, c.modifiers);
            EXPECT_EQ(entry.mKeyInForce, c.inForce);
        }
        // Not in force: the binding is not given out.
        ZVUIHKMHotKeyData key;
        EXPECT_EQ(manager.GetEntryKey(3, 0, "Global_X", key), c.inForce == 1);
    }
}

TEST_F(HotKeyTest, SaveWritesGroupZeroOnceAndLoadsBackUnchanged)
{
    Store("0_0_Global_X", 0x10405);
    // Saving must drop this value, so it replaces what the key held instead of adding to it.
    Store("0_7_Global_Removed", 0x10001); // no such command any more
    ASSERT_EQ(manager.LoadFromRegistry(), 0);
    ASSERT_EQ(manager.SaveToRegistry(), 0);
    const std::map<std::string, uint32_t> first = Stored();
    EXPECT_EQ(first.at("0_0_global_x"), 0x10405u);
    EXPECT_EQ(first.count("0_7_global_removed"), 0u);
    for (uint32_t c = 1; c < kzvHotKeyCivilisations; ++c)
        EXPECT_EQ(first.count(std::to_string(c) + "_0_global_x"), 0u);
    // Group 0: 2 commands once; group 5: one command in 12 civilisations.
    EXPECT_EQ(first.size(), 2u + 12u);
    // Key 20 without modifiers, in force: 0x10014.
    EXPECT_EQ(first.at("3_5_global_train"), 0x10000u | 20u);
    ASSERT_EQ(manager.SaveToRegistry(), 0);
    EXPECT_EQ(Stored(), first);
    // A second manager knows only the defaults and the store, so a right answer for civilisation
    // 11 must come from the single value saved under civilisation 0.
    ZVUIHotKeyManager other;
    other.ResetToDefaults();
    ASSERT_EQ(other.LoadFromRegistry(), 0);
    ZVUIHKMHotKeyData key;
    ASSERT_TRUE(other.GetEntryKey(11, 0, "Global_X", key));
    EXPECT_EQ(key.GetCombination(), (kAlt << 8) | 5u);
}

TEST_F(HotKeyTest, AFailedSaveKeepsTheStoredKeysAndIsReported)
{
    ASSERT_EQ(manager.SaveToRegistry(), 0);
    const std::map<std::string, uint32_t> before = Stored();
    ASSERT_FALSE(before.empty());
    // A command whose value name the store refuses.
    manager.AddEntry(4, 6, UWideString(std::string(20000, 'n').c_str()), Key(0, 30), 1, true);
    // A good change beside the bad name: had the save written part of its values, Global_X would
    // now read 0x10409 instead of 0x1002D.
    manager.SetEntryKey(0, 0, "Global_X", Key(kAlt, 9));
    EXPECT_NE(manager.SaveToRegistry(), 0);
    EXPECT_EQ(Stored(), before);
}

TEST_F(HotKeyTest, SharedGroupsChangeInAllCivilisationsOthersInOne)
{
    manager.SetEntryKey(3, 0, "Global_X", Key(kAlt, 7));
    manager.SetEntryKey(3, 5, "Global_Train", Key(1, 8));
    manager.SetEntryKey(3, 1, "Global_Absent", Key(0, 9)); // shared groups do not insert
    ZVUIHKMHotKeyData key;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        ASSERT_TRUE(manager.GetEntryKey(c, 0, "Global_X", key));
        EXPECT_EQ(key.mKey, 7u);
        ASSERT_TRUE(manager.GetEntryKey(c, 5, "Global_Train", key));
        EXPECT_EQ(key.mKey, c == 3 ? 8u : 20u);
        EXPECT_FALSE(manager.GetEntryKey(c, 1, "Global_Absent", key));
    }
}

TEST_F(HotKeyTest, ConflictQueries)
{
    UWideString name;
    EXPECT_TRUE(manager.FindKeyAnywhere(Key(0, 45), name));
    EXPECT_FALSE(manager.FindKeyAnywhere(Key(1, 45), name)); // modifiers count
    // One binding is counted once per civilisation, whichever civilisation is asked about.
    EXPECT_EQ(manager.CountKeyInGroup(Key(0, 45), 5, 0, name), 12u); // shared: all civilisations
    EXPECT_EQ(manager.CountKeyInGroup(Key(0, 20), 5, 5, name), 1u);
    EXPECT_EQ(manager.CountKeyInGroup(Key(0, 20), 12, 5, name), 0u);
    EXPECT_EQ(manager.CountKeyInGroup(Key(0, 20), 5, 18, name), 0u);
    // A fixed key without modifiers is fixed with any of them.
    EXPECT_TRUE(manager.IsFixedKey(Key(0, 59)));
    EXPECT_TRUE(manager.IsFixedKey(Key(kAlt | 1, 59)));
    EXPECT_FALSE(manager.IsFixedKey(Key(0, 60)));
    // Taking a key out of force in a shared group takes it out everywhere.
    EXPECT_EQ(manager.SetKeyInForceInGroup(Key(0, 45), 2, 0, false), 12u);
    EXPECT_TRUE(manager.HasKeyNotInForce(7, 0));
    // Has to come before the SetKeyInForce call below, which takes the group 5 key out of force as
    // well.
    EXPECT_FALSE(manager.HasKeyNotInForce(7, 5));
    EXPECT_FALSE(manager.HasKeyNotInForce(12, 0));
    // The same query succeeded at the start; bindings out of force are passed over.
    EXPECT_FALSE(manager.FindKeyAnywhere(Key(0, 45), name));
    // Takes no civilisation or group, so it reaches the key's copy in each of the 12 tables,
    // although group 5 is not shared.
    EXPECT_EQ(manager.SetKeyInForce(Key(0, 20), false), 12u);
    EXPECT_EQ(manager.SetKeyInForceInGroup(Key(0, 20), 12, 5, true), 0u);
}

TEST_F(HotKeyTest, GroupZeroListsInDisplayOrder)
{
    const ZVUIHotKeyManager::Listing listing = manager.ListBindings(0, 0);
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0].first, "Global_Quit"); // order 1 before order 2
    EXPECT_EQ(listing[1].first, "Global_X");
    UWideString name;
    EXPECT_TRUE(manager.GetEntryName(0, 0, 1, name));
    EXPECT_EQ(std::string(static_cast<const char*>(name)), "Global_X");
    EXPECT_FALSE(manager.GetEntryName(0, 0, 2, name));
}

// Counts its live instances in the test's integer. The protected destructor keeps the test from
// deleting one directly, so the count falls only when the event's holder lets it go.
class CountedEvent : public UIEvent {
public:
    explicit CountedEvent(int* alive) : mAlive(alive) { ++*mAlive; }
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }

protected:
    ~CountedEvent() override { --*mAlive; }

private:
    int* mAlive;
};

TEST_F(HotKeyTest, RegisterGivesTheFormTheUsersKeyAFixedDefaultOrNothing)
{
    UIManager ui(nullptr, nullptr, 2, 32, nullptr, 0);
    {
        UIForm form(1, 1, &ui, 1, false);
        int alive = 0;
        // Moves the command off its default key 45, so finding Alt with 5 on the form proves that
        // the user's binding was used.
        manager.SetEntryKey(0, 0, "Global_X", Key(kAlt, 5));
        EXPECT_TRUE(manager.Register(0, 0, "Global_X", &form, new CountedEvent(&alive), nullptr, nullptr, nullptr, 0));
        EXPECT_NE(form.GetHotKey(UIInputKey(0, kAlt, 5), 0), nullptr);
        // A fixed default key is registered, but is no user binding.
        EXPECT_FALSE(
            manager.Register(0, 0, "Global_Help", &form, new CountedEvent(&alive), nullptr, nullptr, nullptr, 0));
        EXPECT_NE(form.GetHotKey(UIInputKey(0, 0, 59), 0), nullptr);
        EXPECT_EQ(alive, 2);
        // Neither: the events are let go.
        EXPECT_FALSE(manager.Register(0, 0, "Global_None", &form, new CountedEvent(&alive),
                                      new CountedEvent(&alive), nullptr, nullptr, 0));
        // Four events were made and the last two are gone: Register takes over its events even
        // when it registers nothing.
        EXPECT_EQ(alive, 2);
    }
}

} // namespace
