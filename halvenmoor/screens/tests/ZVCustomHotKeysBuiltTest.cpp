// The custom hot-keys form as the built data set makes it: the options
// screen's button opens it, and a question over it (which gives back the
// form's table-made controls until it shows again) keeps the choices and
// the unsaved keys.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/screens/tests/HotKeyFormTestHelpers.h"
#include "halvenmoor/screens/ZVUICustomHotKeysForm.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/uishell/ZVCustomHotKeys.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// Walks one long path through the built forms: main screen, options, hot keys, a question over
// them, and back by Cancel. The live key table belongs to the interface, and the form works on a
// copy of it, so the test watches both the lists on screen and the live table. The registry is
// sent to a temporary folder whose files are compared at the start and the end. Key presses come
// from the pressed member through a replaced service, and the cycles after each trigger let forms
// change and controls be made again.
ZVUIHKMHotKeyData Key(uint32_t key)
{
    ZVUIHKMHotKeyData k;
    k.mKey = key;
    return k;
}

class BuiltCustomHotKeys : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/built-hot-keys-XXXXXX";
        // mkdtemp writes the final name into the array, so it has to be a writable buffer and not
        // a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Set before anything is saved, so that the table's files land in the temporary folder.
        setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(
            LoadBuiltForms({kzvFormCommandLineStart, kzvFormOptions, kzvFormCustomHotKeys}, false, false));
        auto& defaults = ZVGetHotKeyDefaults();
        defaults.clear();
        // The one default, X in group 0, is there to be contested later by the command in group
        // 12.
        defaults["Global_X"] = {Key(45), 0, 0};
        live = ui->GetHotKeys();
        ASSERT_NE(live, nullptr);
        live->Clear();
        live->ResetToDefaults();
        // Each civilisation gets the same command in group 12 on key 33, which the list shows as
        // F. It has no name text, so its line is only "(F key)".
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c)
            live->AddEntry(c, 12, UWideString("Global_Dock"), Key(33), 0, true);
        // Gives the folder known contents, so the comparison at the end has something to differ
        // from.
        ASSERT_EQ(live->SaveToRegistry(), 0);
        ZVCustomHotKeysServices& services = ZVGetCustomHotKeysServices();
        // Stands in for the keyboard. The value is read when the form handles the release, so
        // pressed has to be set before the event is triggered.
        services.lastKey = [this](ZVUIHKMHotKeyData& key) {
            key = pressed;
            return true;
        };
        services.keyKnown = [](uint32_t) { return true; };
        services.addTechTreeEntries = [](ZVUIHotKeyManager&) {};
    }
    void TearDown() override
    {
        // These functions point into the fixture and are dropped before it goes.
        ZVGetCustomHotKeysServices() = ZVCustomHotKeysServices();
        ZVGetOptionsServices() = ZVOptionsServices();
        UnloadBuiltForms();
        ZVClearHotKeyDefaults();
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(folder);
    }
    static UILBString* List(UIForm* form, unsigned long index)
    {
        return dynamic_cast<UILBString*>(form->GetControl(index));
    }
    static std::vector<std::string> Lines(UILBString* list) { return hotkeyform::Lines(list); }
    std::map<std::string, std::string> RegistryFiles() const { return hotkeyform::FilesBelow(folder); }

    std::string folder;
    ZVUIHotKeyManager* live = nullptr;
    ZVUIHKMHotKeyData pressed;
};

TEST_F(BuiltCustomHotKeys, TheOptionsButtonOpensTheFormAndAQuestionOverItKeepsItsChoices)
{
    // Taken before any form opens, so a write on opening, on the question or on Cancel would all
    // show at the end.
    const auto stored = RegistryFiles();
    UIForm* menu = manager->GetFormByID(kzvFormCommandLineStart);
    ASSERT_NE(menu, nullptr);
    manager->Push(menu, false);
    Cycles(2);
    Trigger(menu, 2, kzvTriggerReleased); // the main screen's Options
    Cycles(4);
    UIForm* options = manager->GetCurrentForm();
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetFormID(), kzvFormOptions);
    EXPECT_EQ(options->GetControl(kzvOptionsCustomHotKeys)->GetDisplayMode(), 1u);
    Trigger(options, kzvOptionsCustomHotKeys, kzvTriggerReleased);
    Cycles(4);
    UIForm* form = manager->GetCurrentForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetFormID(), kzvFormCustomHotKeys);
    const std::vector<std::string> groups = Lines(List(form, kzvCHKGroupList));
    ASSERT_EQ(groups.size(), 18u);
    EXPECT_EQ(groups[0], "Game Commands");
    const std::pair<unsigned long, const char*> captions[] = {
        {kzvCHKReset, "Reset"}, {kzvCHKApply, "Apply"}, {kzvCHKCancel, "Cancel"}, {kzvCHKOK, "OK"}};
    for (const auto& [index, caption] : captions) {
        auto* button = dynamic_cast<UIButton*>(form->GetControl(index));
        ASSERT_NE(button, nullptr) << index;
        UWideString text;
        ASSERT_NE(button->GetTextObject(), nullptr) << index;
        button->GetTextObject()->GetUnparsedText(text);
        EXPECT_EQ(std::string(static_cast<const char*>(text)), caption) << index;
    }

    // Every civilisation button reads a name (its civilisation's number
    // when no civilisation choice of the tables stands for it).
    for (unsigned long index = kzvCHKFirstCivilisation; index <= kzvCHKLastCivilisation; ++index) {
        auto* radio = dynamic_cast<UIRadioButton*>(form->GetControl(index));
        ASSERT_NE(radio, nullptr) << index;
        ASSERT_TRUE(radio->GetHasLabel()) << index;
        ASSERT_NE(radio->GetLabel(), nullptr) << index;
        UWideString text;
        radio->GetLabel()->GetTextObject()->GetUnparsedText(text);
        const std::string label = static_cast<const char*>(text);
        // The expected number comes from the form's own mapping, since the buttons do not follow
        // the civilisations' numbers in order.
        EXPECT_EQ(label, "Civilisation " + std::to_string(ZVCustomHotKeyCivilisation(index))) << index;
    }
    // The first civilisation's game commands: no line without its text.
    for (const std::string& line : Lines(List(form, kzvCHKCommandList)))
        EXPECT_EQ(line.find("Bad String"), std::string::npos) << line;

    List(form, kzvCHKGroupList)->ChangeSelectionIndex(12, true, false);
    Cycles(2);
    EXPECT_EQ(Lines(List(form, kzvCHKCommandList)), (std::vector<std::string>{"(F key)"}));
    // The game command's key: the question covers the whole form.
    pressed = Key(45);
    // One binding catches every key, and its release event is the one that assigns the key to the
    // selected command.
    UIHotKey* any = form->GetHotKey(UIInputKey::AnyKey(), 0);
    ASSERT_NE(any, nullptr);
    manager->AddEventToTrigger(any->GetJustUnpressedEvent(), form, nullptr);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    // X already belongs to the default in group 0, so the form asks before it moves the key.
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(4);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    // Looked up again by index: the control found before the question may have been given back and
    // replaced.
    auto* first = dynamic_cast<UIRadioButton*>(form->GetControl(kzvCHKFirstCivilisation));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetIsChecked());
    unsigned long group = 0;
    ASSERT_EQ(List(form, kzvCHKGroupList)->GetCurrentSelection(group), 0);
    EXPECT_EQ(group, 12u);
    // The answer has changed F to X on the working copy, and the list made anew shows it, so the
    // copy outlived the controls.
    EXPECT_EQ(Lines(List(form, kzvCHKCommandList)), (std::vector<std::string>{"(X key)"}));
    // Its events are bound again: Cancel writes nothing and leaves the live keys.
    Trigger(form, kzvCHKCancel, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), options);
    ZVUIHKMHotKeyData key;
    // Civilisation 3 is the one the first button stands for, so this is the entry just changed on
    // the copy; in the live table it still has 33.
    ASSERT_TRUE(live->GetEntryKey(3, 12, UWideString("Global_Dock"), key));
    EXPECT_EQ(key.GetCombination(), 33u);
    EXPECT_EQ(RegistryFiles(), stored);
}

} // namespace
