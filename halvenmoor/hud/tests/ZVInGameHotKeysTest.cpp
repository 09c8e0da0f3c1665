// The in-game hot keys: the table as (scan code, modifiers, group) and the
// event it fires, the cinematic and editor variants, the scan codes below
// 0x80 against the kernel's key codes, and registration joining a key's
// events into one hot key.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <tuple>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"
#include "halvenmoor/hud/ZVUIPlacementPreview.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"

namespace {

// Checks the in-game key table row by row, then the hot keys and messages that come out of it.
// ZVInGameHotKeyTable gives rows of scan code, modifiers, group and slot, ZVMakeInGameHotKeyEvent
// turns a row into an event, and registration puts the events on a form's hot keys. Keys the user
// can bind take a second path, by name through a hot-key manager. Find matches all four fields
// exactly and returns null for no match. Its pointer leads into the vector passed in, which must
// outlive it.
const ZVInGameHotKey* Find(const std::vector<ZVInGameHotKey>& t, uint32_t scan, uint32_t modifiers,
                           const std::string& slot, unsigned long group = 0)
{
    for (const auto& k : t)
        if (k.mScanCode == scan && k.mModifiers == modifiers && slot == k.mSlot && k.mGroup == group) return &k;
    return nullptr;
}

TEST(InGameHotKeys, KeysFireTheirEventsWithTheirParameters)
{
    const auto table = ZVInGameHotKeyTable(false, false);
    struct Case {
        uint32_t scan, modifiers;
        const char* slot;
        const char* event;
        int32_t p1, p2;
    };
    // Scan code 44 appears with three sets of modifiers and three different events, so modifiers
    // must match exactly and not merely be contained. For the control groups the first parameter
    // is the scan code less 2: 2 gives group 0, 5 gives 3 and 11 gives 9. The second parameter is
    // 1 for the double press and for Alt.
    const Case cases[] = {
        {200, 0, "P", "ZVUIEKeyboardScroll", 0, 0},     {205, 0, "P", "ZVUIEKeyboardScroll", 3, 0},
        {27, 0, "P", "ZVUIEHotKeyZoom", 0, 0},          {53, 0, "JP", "ZVUIEMGFollowUnit", 1, 0},
        {42, 0, "JR", "ZVUIEMGExitShiftMode", 0, 0},    {211, kzvShift, "JP", "ZVUIEMGKillUnits", 1, 0},
        {78, 0, "JP", "ZVUIEMGChangeGameSpeed", 1, 0},  {74, 0, "JP", "ZVUIEMGChangeGameSpeed", 0, 0},
        {156, kzvCtrl, "JP", "ZVUIEMGDisplayChat", 2, 0}, {28, kzvShift, "JP", "ZVUIEMGDisplayChat", 0, 0},
        {41, 0, "P", "ZVUIERotateCamera", 0, 0},        {67, kzvCtrl, "JP", "ZVUIEMGInGameLoadAndSave", 2, 0},
        {68, 0, "JR", "ZVUIEMGDisplayOptions", 0, 0},   {44, kzvCtrl | kzvAlt, "JP", "ZVUIEMGAttackPlayer", 0, 0},
        {44, kzvCtrl | kzvShift, "JP", "ZVUIEMGAttackPlayer", 0, 1},
        {44, kzvCtrl, "JP", "ZVUIEMGToggleTriggerUse", 0, 0},
        {11, 0, "JP", "ZVUIEHKSelectGroup", 9, 0},      {11, 0, "DP", "ZVUIEHKSelectGroup", 9, 1},
        {2, kzvShift, "JP", "ZVUIEHKAddSelectionToGroup", 0, 0}, {5, kzvCtrl, "JP", "ZVUIEHKCreateGroup", 3, 0},
        {3, kzvAlt, "JP", "ZVUIEHKSelectGroup", 1, 1},  {63, kzvShift, "JP", "ZVUIEMGEnterScenarioEditor", 0, 0},
    };
    for (const Case& c : cases) {
        const ZVInGameHotKey* k = Find(table, c.scan, c.modifiers, c.slot);
        ASSERT_NE(k, nullptr) << c.scan << "/" << c.modifiers << "/" << c.slot;
        EXPECT_EQ(k->mEvent, c.event) << c.scan;
        EXPECT_EQ(k->mParameter, c.p1) << c.scan;
        EXPECT_EQ(k->mSecondParameter, c.p2) << c.scan;
    }
    // A hot key has one event for each slot, so two rows with the same key, modifiers, group and
    // slot would compete for it. Inserting such a duplicate reports false and fails the check.
    std::set<std::tuple<uint32_t, uint32_t, unsigned long, std::string>> seen;
    for (const auto& k : table)
        EXPECT_TRUE(seen.insert({k.mScanCode, k.mModifiers, k.mGroup, k.mSlot}).second)
            << "one event a slot: " << k.mScanCode << "/" << k.mModifiers << "/" << k.mSlot;
    EXPECT_EQ(Find(table, 35, kzvCtrl, "JP"), nullptr) << "no development toggles outside the editor's games";
}

TEST(InGameHotKeys, CinematicAndEditorVariants)
{
    // Both flags are set, and the cinematic one wins: only scan code 1 is left, once in group 0
    // and once in group 1.
    const auto cinematic = ZVInGameHotKeyTable(true, true);
    ASSERT_EQ(cinematic.size(), 2u);
    EXPECT_NE(Find(cinematic, 1, 0, "JP", 0), nullptr);
    EXPECT_NE(Find(cinematic, 1, 0, "JP", 1), nullptr);
    const auto editor = ZVInGameHotKeyTable(false, true);
    ASSERT_GE(editor.size(), 4u);
    // The editor's variant adds four rows to the ordinary table, and these checks expect them at
    // the front.
    EXPECT_EQ(editor[0].mEvent, "ZVUIEMGToggleMainScreenOutput");
    EXPECT_EQ(editor[2].mScanCode, 47u);
    EXPECT_EQ(editor[2].mModifiers, uint32_t(kzvCtrl | kzvShift));
    EXPECT_EQ(editor.size(), ZVInGameHotKeyTable(false, false).size() + 4);
}

TEST(InGameHotKeys, ScanCodesBelow0x80AreTheKernelsKeyCodes)
{
    std::ifstream header("/usr/include/linux/input-event-codes.h");
    // The comparison needs the system's own header, so without it the test is skipped and does not
    // fail.
    if (!header) GTEST_SKIP() << "linux-libc-dev is not installed";
    std::map<std::string, uint32_t> codes;
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string directive, name, value;
        // Keeps only lines of the form "#define KEY_NAME value". Blank lines and comments fall out
        // here.
        if (!(words >> directive >> name >> value) || directive != "#define" || name.rfind("KEY_", 0) != 0) continue;
        // Values in hexadecimal and names defined as another name are passed over, so std::stoul
        // sees nothing but decimal digits.
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        codes[name] = uint32_t(std::stoul(value));
    }
    // Written by hand from the meaning of each key, so the kernel's numbers are checked against
    // something other than the table itself.
    const std::map<uint32_t, std::string> names = {
        {1, "KEY_ESC"},        {2, "KEY_1"},          {3, "KEY_2"},          {4, "KEY_3"},
        {5, "KEY_4"},          {6, "KEY_5"},          {7, "KEY_6"},          {8, "KEY_7"},
        {9, "KEY_8"},          {10, "KEY_9"},         {11, "KEY_0"},         {20, "KEY_T"},
        {21, "KEY_Y"},         {26, "KEY_LEFTBRACE"}, {27, "KEY_RIGHTBRACE"}, {28, "KEY_ENTER"},
        {35, "KEY_H"},         {41, "KEY_GRAVE"},     {42, "KEY_LEFTSHIFT"}, {43, "KEY_BACKSLASH"},
        {44, "KEY_Z"},         {47, "KEY_V"},         {52, "KEY_DOT"},       {53, "KEY_SLASH"},
        {54, "KEY_RIGHTSHIFT"}, {63, "KEY_F5"},       {64, "KEY_F6"},        {65, "KEY_F7"},
        {67, "KEY_F9"},        {68, "KEY_F10"},       {70, "KEY_SCROLLLOCK"}, {74, "KEY_KPMINUS"},
        {78, "KEY_KPPLUS"},    {87, "KEY_F11"},
    };
    // The editor's variant is used because it has the most rows. Codes from 0x80 up, such as 200,
    // are outside the comparison.
    for (const auto& k : ZVInGameHotKeyTable(false, true)) {
        if (k.mScanCode >= 0x80) continue;
        auto name = names.find(k.mScanCode);
        // A key newly added to the table fails here until its name is entered above.
        ASSERT_NE(name, names.end()) << "a key of unknown meaning: " << k.mScanCode;
        ASSERT_EQ(codes.count(name->second), 1u) << name->second;
        EXPECT_EQ(codes[name->second], k.mScanCode) << name->second;
    }
}

TEST(InGameHotKeys, RegistrationJoinsAKeysEventsIntoOneHotKey)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(4, 1, &manager, 11, false);
    ZVRegisterInGameHotKeys(&form, ZVInGameHotKeyTable(false, false), ZVMakeInGameHotKeyEvent);
    // The scan code is the third argument and the modifiers the second. Key 42 has one row for the
    // press and one for the release, and both must be found on this single hot key.
    UIHotKey* shift = form.GetHotKey(UIInputKey(0, 0, 42), 0);
    ASSERT_NE(shift, nullptr);
    // The casts give null for a missing event as well as for one of another type, so the two
    // assertions below cover both.
    auto* pressed = dynamic_cast<ZVUIEMGCommand*>(shift->GetJustPressedEvent());
    auto* released = dynamic_cast<ZVUIEMGCommand*>(shift->GetJustUnpressedEvent());
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(pressed->GetAction(), int32_t(kzvaEnterShiftMode));
    EXPECT_EQ(released->GetAction(), int32_t(kzvaExitShiftMode));
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 0, 78), 0), nullptr);
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 2, 44), 0), nullptr) << "Ctrl+Z";
    // Scan code 200 is in the table, but ZVMakeInGameHotKeyEvent makes nothing for its event, and
    // registration must then leave no empty hot key behind.
    EXPECT_EQ(form.GetHotKey(UIInputKey(0, 0, 200), 0), nullptr) << "no event made: no key";
    EXPECT_NE(dynamic_cast<ZVUIEMGPauseGame*>(form.GetHotKey(UIInputKey(0, 0, 197), 0)->GetJustPressedEvent()), nullptr)
        << "Pause";
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 0, 70), 0), nullptr) << "Scroll Lock pauses too";
    EXPECT_NE(dynamic_cast<ZVUIEMGToggleGhostUnitRotations*>(
                  form.GetHotKey(UIInputKey(0, 0, 43), 0) != nullptr
                      ? form.GetHotKey(UIInputKey(0, 0, 43), 0)->GetJustPressedEvent()
                      : nullptr),
              nullptr)
        << "the key that turns a placement's previews";
    const UIHotKey* backToEditor = form.GetHotKey(UIInputKey(0, kzvShift, 63), 0);
    EXPECT_NE(backToEditor != nullptr ? dynamic_cast<ZVUIEMGEnterScenarioEditor*>(backToEditor->GetJustPressedEvent())
                                      : nullptr,
              nullptr)
        << "Shift+F5 goes back to the editor";
    // This counts keys with their modifiers, not rows: a press and a double press of the same key
    // are one. The ten control groups give 40 of the 70, each with a plain, a Shift, a Ctrl and an
    // Alt key.
    EXPECT_EQ(form.GetHotKeyCount(0), 70u)
        << "two shifts, two speeds, Ctrl+Z, Esc, two follows, F6, F7, two pause keys, the previews' turn, four "
           "keys for each control group, two Deletes, six Enters, F10, F11, two Ctrl+Z chords, Page Up, three "
           "F9s and Shift+F5";
    // The hot keys are released while the form, the manager and the display all still exist.
    form.RemoveAllHotKeys();
}

} // namespace

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "ZVHUDTestSupport.h"

namespace {

// Binds two names in a hot-key manager and checks that the form gets exactly those keys, each in
// the form group its table row gives. The second half looks at that table directly.
TEST(InGameHotKeys, NamedKeysGoWhereTheUserBoundThem)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(4, 1, &manager, 11, false);
    ZVUIHotKeyManager keys;
    ZVUIHKMHotKeyData unload;
    unload.mKey = 22; // U
    keys.AddEntry(3, 1, "Global_Immediate Unload", unload, 0, true);
    ZVUIHKMHotKeyData swap;
    swap.mKey = 15;
    swap.mModifiers = kzvShift;
    keys.AddEntry(3, 0, "Global_Swap Selected Key", swap, 0, true);
    // A null manager is accepted and registers nothing. It is tried first, while the form has no
    // keys.
    EXPECT_EQ(ZVRegisterCustomInGameHotKeys(&form, nullptr, 3, ZVMakeInGameHotKeyEvent), 0u) << "no table, no keys";
    // The table names many more commands than these two, but a name without an entry in the
    // manager gets no key.
    EXPECT_EQ(ZVRegisterCustomInGameHotKeys(&form, &keys, 3, ZVMakeInGameHotKeyEvent), 2u);
    UIHotKey* u = form.GetHotKey(UIInputKey(0, 0, 22), 2);
    ASSERT_NE(u, nullptr) << "immediate unload in form group 2";
    EXPECT_EQ(dynamic_cast<ZVUIEMGCommand*>(u->GetJustPressedEvent())->GetAction(), int32_t(kzvaImmediateUnload));
    // The Shift of the entry arrives as modifier 1 together with key 15.
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 1, 15), 0), nullptr);
    form.RemoveAllHotKeys();

    const auto table = ZVCustomInGameHotKeyTable();
    size_t aircraft = 0;
    // The comparison adds 1 for a row that matches both groups and 0 for the rest.
    for (const auto& row : table) aircraft += row.mCustomGroup == 13 && row.mFormGroup == 4;
    EXPECT_EQ(aircraft, 8u);
    EXPECT_EQ(table.front().mFormGroup, 2u);
}

TEST(InGameHotKeys, ControlGroupKeysSendTheirMessages)
{
    // Takes in the messages that the events send, so they can be read afterwards in the order they
    // were sent.
    hudtest::Recorder record;
    const auto table = ZVInGameHotKeyTable(false, false);
    // The same key is taken once for its press and once for its double press. The two rows differ
    // only in the slot and the second parameter.
    for (const char* slot : {"JP", "DP"}) {
        const ZVInGameHotKey* k = Find(table, 11, 0, slot);
        ASSERT_NE(k, nullptr);
        UIEvent* e = ZVMakeInGameHotKeyEvent(*k);
        ASSERT_NE(e, nullptr);
        e->ProcessEvent(nullptr, nullptr);
        // The event came with a reference for the caller, which is given back after it has run
        // once.
        e->Dereference();
    }
    // The order of the modifiers decides the order of the messages compared below: add, create,
    // select.
    for (uint32_t modifiers : {uint32_t(kzvShift), uint32_t(kzvCtrl), uint32_t(kzvAlt)}) {
        UIEvent* e = ZVMakeInGameHotKeyEvent(*Find(table, 11, modifiers, "JP"));
        e->ProcessEvent(nullptr, nullptr);
        e->Dereference();
    }
    EXPECT_EQ(record.SentTypes(), (std::vector<int>{kzvmtSavedGroupSelect, kzvmtSavedGroupSelect,
                                                    kzvmtSavedGroupAddSelection, kzvmtSavedGroupCreate,
                                                    kzvmtSavedGroupSelect}));
    // Messages 0, 1 and 4 are the three selections, as the list of types above shows, which is
    // what the static casts rest on.
    auto* first = static_cast<ZVMSavedGroupSelect*>(record.sent[0]);
    auto* doubled = static_cast<ZVMSavedGroupSelect*>(record.sent[1]);
    auto* alt = static_cast<ZVMSavedGroupSelect*>(record.sent[4]);
    // Scan code 11 is the key 0, the last of the ten groups, and counting starts at 0.
    EXPECT_EQ(first->mGroup, 9);
    EXPECT_EQ(first->mCentreCamera, 0);
    EXPECT_EQ(doubled->mCentreCamera, 1);
    EXPECT_EQ(alt->mCentreCamera, 1) << "Alt is a double press";
}

} // namespace
