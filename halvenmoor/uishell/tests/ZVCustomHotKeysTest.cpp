// New keys on the custom hot-keys form's working copy: keys that are never
// bound, the modifier rule of the groups, conflicts asked about or not, and
// what a confirmed change does to the other commands.
#include <gtest/gtest.h>

#include <string>

#include "halvenmoor/uishell/ZVCustomHotKeys.h"

namespace {

constexpr uint32_t kCiv = 3;

ZVUIHKMHotKeyData Key(uint32_t modifiers, uint32_t key)
{
    ZVUIHKMHotKeyData k;
    k.mModifiers = modifiers;
    k.mKey = key;
    return k;
}

class CustomHotKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& defaults = ZVGetHotKeyDefaults();
        defaults.clear();
        defaults["Global_X"] = {Key(0, 45), 0, 2};
        defaults["Global_Train"] = {Key(0, 20), 5, 0};
        ZVUIHKMDefaultRecord fixed{Key(0, 59), 0, 0};
        fixed.mData.mKeyInForce = 0;
        defaults["Global_Help"] = fixed;
        table.Clear();
        table.ResetToDefaults();
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
            table.AddEntry(c, 12, UWideString("Global_Dock"), Key(0, 33), 0, true);
            table.AddEntry(c, 17, UWideString("Global_Stop"), Key(0, 30), 0, true);
            table.AddEntry(c, 17, UWideString("Global_Hold"), Key(0, 31), 0, true);
        }
    }
    void TearDown() override { ZVClearHotKeyDefaults(); }
    uint32_t IndexOf(uint32_t group, const char* name) const
    {
        UWideString entry;
        for (uint32_t i = 0; table.GetEntryName(kCiv, group, i, entry); ++i)
            if (entry == UWideString(name)) return i;
        ADD_FAILURE() << name << " is not listed in group " << group;
        return 0;
    }
    ZVHotKeyVerdict Press(uint32_t group, const char* name, ZVUIHKMHotKeyData key, bool modifier = false)
    {
        return ZVPrepareHotKeyChange(table, kCiv, group, IndexOf(group, name), key, true, modifier, request);
    }
    uint32_t KeyOf(uint32_t group, const char* name, uint32_t civ = kCiv) const
    {
        ZVUIHKMHotKeyData key;
        return table.GetEntryKey(civ, group, UWideString(name), key) ? key.GetCombination() : 0;
    }

    ZVUIHotKeyManager table;
    ZVHotKeyChangeRequest request;
};

TEST_F(CustomHotKeys, KeysThatAreNeverBound)
{
    EXPECT_EQ(Press(5, "Global_Train", Key(1, 42), true), ZVHotKeyVerdict::Ignored); // Shift alone
    EXPECT_EQ(Press(5, "Global_Train", Key(2, 29), true), ZVHotKeyVerdict::Ignored); // Ctrl alone
    EXPECT_EQ(Press(5, "Global_Train", Key(0, 219)), ZVHotKeyVerdict::Ignored);
    EXPECT_EQ(Press(5, "Global_Train", Key(0, 220)), ZVHotKeyVerdict::Ignored);
    EXPECT_EQ(ZVPrepareHotKeyChange(table, kCiv, 5, 0, Key(0, 40), false, false, request), ZVHotKeyVerdict::Ignored);
    EXPECT_EQ(ZVPrepareHotKeyChange(table, kCiv, 5, 99, Key(0, 40), true, false, request), ZVHotKeyVerdict::Ignored);
    EXPECT_EQ(Press(0, "Global_X", Key(2, 59)), ZVHotKeyVerdict::Fixed);
    // Alt+Tab passes the checks but is never bound.
    ASSERT_EQ(Press(0, "Global_X", Key(4, 15)), ZVHotKeyVerdict::Apply);
    ZVApplyHotKeyChange(table, request);
    EXPECT_EQ(KeyOf(0, "Global_X"), 45u);
}

TEST_F(CustomHotKeys, OnlyGameCommandsTakeModifiers)
{
    ASSERT_EQ(Press(5, "Global_Train", Key(2, 37)), ZVHotKeyVerdict::Apply); // Ctrl+K
    ZVApplyHotKeyChange(table, request);
    EXPECT_EQ(KeyOf(5, "Global_Train"), 37u);
    ASSERT_EQ(Press(0, "Global_X", Key(2, 37)), ZVHotKeyVerdict::Apply);
    ZVApplyHotKeyChange(table, request);
    EXPECT_EQ(KeyOf(0, "Global_X"), (2u << 8) | 37u);
}

TEST_F(CustomHotKeys, AGameCommandsKeyIsTakenOnlyAfterConfirmation)
{
    ASSERT_EQ(Press(12, "Global_Dock", Key(0, 45)), ZVHotKeyVerdict::Confirm);
    EXPECT_TRUE(request.mConflicts);
    EXPECT_EQ(KeyOf(12, "Global_Dock"), 33u); // nothing changed yet
    ZVApplyHotKeyChange(table, request);
    EXPECT_EQ(KeyOf(12, "Global_Dock"), 45u);
    // The game command lost its key in every civilisation.
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        EXPECT_TRUE(table.HasKeyNotInForce(c, 0)) << c;
        EXPECT_EQ(KeyOf(0, "Global_X", c), 0u) << c;
    }
    // The dock command's old key is nobody's now; moving it away again gives
    // the game command its key back.
    ASSERT_EQ(Press(12, "Global_Dock", Key(0, 34)), ZVHotKeyVerdict::Apply);
    ZVApplyHotKeyChange(table, request);
    EXPECT_EQ(KeyOf(0, "Global_X"), 45u);
}

TEST_F(CustomHotKeys, SharedCommandsAndTheSameKeyAgainNeedNoConfirmation)
{
    // Within group 17 two commands may share a key.
    EXPECT_EQ(Press(17, "Global_Hold", Key(0, 30)), ZVHotKeyVerdict::Apply);
    // The command's own key again, though it is found where it is.
    EXPECT_EQ(Press(0, "Global_X", Key(0, 45)), ZVHotKeyVerdict::Apply);
    EXPECT_TRUE(request.mConflicts);
}

TEST(CustomHotKeysForm, CivilisationOfEachRadioButton)
{
    const uint32_t expected[] = {0, 0, 3, 10, 5, 4, 9, 7, 8, 6, 11, 0};
    for (unsigned long control = 0; control < std::size(expected); ++control)
        EXPECT_EQ(ZVCustomHotKeyCivilisation(control), expected[control]) << control;
}

} // namespace
