// The custom hot-keys form: the lists of a civilisation and group, new keys
// on the working copy only, Apply and OK writing the live table, Cancel
// writing nothing, the reset and the question before a contested key; and
// the options screen's button that opens the form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/screens/tests/HotKeyFormTestHelpers.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOLine.h"
#include "halvenmoor/screens/ZVUICustomHotKeysForm.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/uishell/ZVUIFError.h"

// Drives the hot-keys form over a live table owned by the fixture and checks three places apart:
// the lists on screen, the live table and the registry files. Opening copies the live table, key
// presses change the copy, and only Apply and OK carry it to the live table and the registry.
// SetUp builds a string table with predictable texts, a few default keys and the controls the form
// expects, then puts the options form underneath. The helpers choose a civilisation and group,
// release a key and answer the question; each runs cycles, because the form acts on events and not
// at once.
extern UResourceFile* gDBResource;

namespace {

// Scan codes.
constexpr uint32_t kK = 37;
constexpr uint32_t kX = 45;
constexpr uint32_t kF1 = 59;
constexpr uint32_t kLeftShift = 42;
constexpr uint32_t kLeftCtrl = 29;
// This and the next are modifier values for mModifiers, while the names above are the codes of the
// keys themselves.
constexpr uint32_t kShift = 1;
constexpr uint32_t kCtrl = 2;

ZVUIHKMHotKeyData Key(uint32_t modifiers, uint32_t key, int32_t name = 0)
{
    ZVUIHKMHotKeyData k;
    k.mModifiers = modifiers;
    k.mKey = key;
    k.mNameStringID = name;
    return k;
}

// The texts the form looks up. Each reads "text" and its number, so an expected string shows which
// entry was used; the eighteen groups run from 27975 to 27992.
std::vector<long> FormTexts()
{
    std::vector<long> ids = {30543, 31528, 31529, 31530, 35600, 35601, 35602, 35603, 35604};
    for (long g = 0; g < 18; ++g) ids.push_back(27975 + g);
    return ids;
}

class CustomHotKeysFormTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        std::string table = "language\t9\ncodepage\t65001\n";
        for (long id : FormTexts()) table += std::to_string(id) + "\ttext " + std::to_string(id) + "\n";
        // Two messages with places to fill: 10075 takes the fixed key, 10076 the contested key and
        // then its owner twice.
        table += "10075\tfixed %s\n10076\t%s is %s's (%s loses it)\n";
        Start(table);
        // The form's texts are also looked up through this global, which is set back to null when
        // the fixture ends.
        gDBResource = gResource;
        char pattern[] = "/tmp/custom-hot-keys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
        auto& defaults = ZVGetHotKeyDefaults();
        defaults.clear();
        // The value after the key is the command's group: X goes to group 0, and the next one to
        // group 5.
        defaults["Global_X"] = {Key(0, kX, 35600), 0, 2};
        defaults["Global_Train"] = {Key(0, 20, 35601), 5, 0};
        ZVUIHKMDefaultRecord fixed{Key(0, kF1), 0, 0};
        // A fixed key: F1 cannot be taken by another command, and this command does not appear in
        // the list of group 0.
        fixed.mData.mKeyInForce = 0;
        defaults["Global_Help"] = fixed;
        Base(live);
        // Puts a known state in the registry, so a test can tell a write from no write.
        ASSERT_EQ(live.SaveToRegistry(), 0);
        ZVCustomHotKeysServices& services = ZVGetCustomHotKeysServices();
        // The form asks for the key when it handles the release, so a test sets pressed first.
        services.lastKey = [this](ZVUIHKMHotKeyData& key) {
            key = pressed;
            return true;
        };
        services.keyKnown = [](uint32_t) { return true; };
        services.playSound = [this](uint32_t entry) { sounds.push_back(entry); };
        // Adds nothing by default; the reset test puts in its own before it opens the form.
        services.addTechTreeEntries = [](ZVUIHotKeyManager&) {};

        options = AddForm(kzvFormOptions, 8);
        AddButton(options, kzvOptionsCustomHotKeys);
        form = AddForm(kzvFormCustomHotKeys, 20);
        for (unsigned long b = kzvCHKFirstCivilisation; b <= kzvCHKLastCivilisation; ++b)
            radios.push_back(
                Put(form, b, new UIRadioButton(b, GERectangle(0L, 0L, 10L, 10L), form, b, 0, 0, false, false, false, 0)));
        // Both lists start empty, so every line a test reads was put there by the form.
        std::vector<UWideString> none;
        groups = Put(form, kzvCHKGroupList,
                     new UILBString(kzvCHKGroupList, none, &style, false, GERectangle(0L, 0L, 100L, 400L), form,
                                    kzvCHKGroupList, 0, 0, 1));
        keys = Put(form, kzvCHKCommandList,
                   new UILBString(kzvCHKCommandList, none, &style, false, GERectangle(0L, 0L, 300L, 400L), form,
                                  kzvCHKCommandList, 0, 0, 1));
        for (unsigned long b = kzvCHKReset; b <= kzvCHKOK; ++b) AddButton(form, b);
        // The options form lies below, so OK and Cancel have a form to return to.
        manager->Push(options, false);
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        // The functions refer to members of this fixture, so the global set is emptied before
        // those are destroyed.
        ZVGetCustomHotKeysServices() = ZVCustomHotKeysServices();
        ZVClearHotKeyDefaults();
        gDBResource = nullptr;
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(folder);
    }
    void Open()
    {
        // Bound anew for each opening and given the address of the live table, which the form
        // copies from and later writes to. The cycles let the event run and fill the lists.
        ZVBindFormOpenEvent(form, new ZVUIECHKEOpenCustomHotKeys(&live));
        manager->Push(form, false);
        Cycles(3);
    }
    static std::vector<std::string> Lines(UILBString* list) { return hotkeyform::Lines(list); }
    // Each line's text drawn in red ("" for none).
    static std::vector<std::string> RedParts(UILBString* list)
    {
        std::vector<std::string> red;
        for (const UITOLine& line : list->GetDataArray()) {
            std::string text;
            // Red pieces of one line are joined, so a line with only its key in red gives "(X
            // key)" and a plain line gives an empty string.
            for (const UITOPiece& piece : line.mTexts)
                if (piece.mText.GetFgColor() == GEColor(1.0f, 0.0f, 0.0f)) text += static_cast<const char*>(piece.mText.GetText());
            red.push_back(text);
        }
        return red;
    }
    // The table a new start makes before it reads the registry.
    static void Base(ZVUIHotKeyManager& table)
    {
        table.Clear();
        table.ResetToDefaults();
        // Two commands beyond the defaults for each civilisation: key 33 (F) in group 12 and key
        // 34 (G) in group 5. A table must have its commands before the registry is read into it,
        // so the tables read back start here too.
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
            table.AddEntry(c, 12, UWideString("Global_Dock"), Key(0, 33), 35602, true);
            table.AddEntry(c, 5, UWideString("Global_Guard"), Key(0, 34), 35603, true);
        }
    }
    void Choose(unsigned long radio, unsigned long group)
    {
        form->GetControl(radio) == nullptr ? void() : static_cast<UIRadioButton*>(form->GetControl(radio))->Check();
        Cycles(2);
        // The group is chosen after the civilisation's change has been handled, so the last list
        // made is the one for both choices.
        groups->ChangeSelectionIndex(group, true, false);
        Cycles(2);
    }
    // Selects the command of the current list by its line's start and
    // releases the key over the form.
    void Press(const char* command, ZVUIHKMHotKeyData key)
    {
        // The lines are read afresh at each press, since an earlier one may have changed the keys
        // shown. Matching only the start lets a test name a command without its key.
        const std::vector<std::string> lines = Lines(keys);
        unsigned long index = 0;
        while (index < lines.size() && lines[index].rfind(command, 0) != 0) ++index;
        ASSERT_LT(index, lines.size()) << command << " is not listed";
        keys->ChangeSelectionIndex(index, false, false);
        // Has to come before the event, because the service hands out this value when the event is
        // handled.
        pressed = key;
        UIHotKey* any = form->GetHotKey(UIInputKey::AnyKey(), 0);
        ASSERT_NE(any, nullptr);
        // Sent to the form with no control, as a key released over the form and not on one of its
        // buttons.
        manager->AddEventToTrigger(any->GetJustUnpressedEvent(), form, nullptr);
        Cycles(3);
    }
    void Click(unsigned long button)
    {
        UIControl* control = form->GetControl(button);
        manager->AddEventToTrigger(control->GetTriggerEvent(kzvTriggerReleased), form, control);
        Cycles(3);
    }
    // Null when the current form is not a message, which tests use to show that no question came
    // up.
    ZVUIFError* Box() { return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()); }
    std::string Answer(bool yes)
    {
        ZVUIFError* box = Box();
        if (box == nullptr) return "no question";
        // Read before a button is pressed, since the box closes in the cycles that follow.
        const std::string text = LabelText(box->GetMessageLabel());
        if (yes) {
            box->GetOkButton()->ButtonUp();
        } else if (box->GetNoButton() != nullptr) {
            // A message with only an OK button has no second button, so a refusal would leave it
            // open; such messages are answered with true.
            box->GetNoButton()->ButtonUp();
        }
        Cycles(3);
        return text;
    }
    static uint32_t KeyOf(const ZVUIHotKeyManager& table, uint32_t civ, uint32_t group, const char* name)
    {
        // Gives 0 both for a command that is absent and for one whose key is not in force. For a
        // plain key the combination equals its code, so F is 33.
        ZVUIHKMHotKeyData key;
        return table.GetEntryKey(civ, group, UWideString(name), key) ? key.GetCombination() : 0;
    }
    // Every file of the registry folder with its bytes.
    std::map<std::string, std::string> RegistryFiles() const { return hotkeyform::FilesBelow(folder); }
    std::map<std::string, uint32_t> Stored() const
    {
        std::map<std::string, uint32_t> values;
        URegistry().GetRegistryNumbers(kuRegistryCurrentUser, kzvHotKeysKey, values);
        return values;
    }

    std::string folder;
    ZVUIHotKeyManager live;
    ZVUIHKMHotKeyData pressed;
    std::vector<uint32_t> sounds;
    UIStyledText style;
    UIForm* options = nullptr;
    UIForm* form = nullptr;
    std::vector<UIRadioButton*> radios;
    UILBString* groups = nullptr;
    UILBString* keys = nullptr;
};

TEST_F(CustomHotKeysFormTest, TheGroupsAndTheCommandsOfTheChosenGroupAreListedWithTheirKeys)
{
    Open();
    // The first civilisation is chosen as the form opens, group 0 selected.
    EXPECT_TRUE(radios[0]->GetIsChecked());
    // The buttons are not in the order of the numbers: the first stands for 3, the second for 10,
    // the fourth for 4 and the fifth for 9.
    EXPECT_EQ(ZVGetSelectedHotKeyCivilisation(*form), 3u);
    const std::vector<std::string> names = Lines(groups);
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names.front(), "text 27975");
    EXPECT_EQ(names.back(), "text 27992");
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35600(X key)"}));
    Choose(kzvCHKFirstCivilisation + 4, 5);
    EXPECT_EQ(ZVGetSelectedHotKeyCivilisation(*form), 9u);
    // The default command and the one added by hand are listed together, for this civilisation and
    // for the next.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35601(T key)", "text 35603(G key)"}));
    // Another civilisation keeps the group and lists it anew.
    Choose(kzvCHKFirstCivilisation + 1, 5);
    EXPECT_EQ(ZVGetSelectedHotKeyCivilisation(*form), 10u);
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35601(T key)", "text 35603(G key)"}));
}

TEST_F(CustomHotKeysFormTest, ANewKeyChangesTheCopyUntilApplyAndOkWriteTheLiveTable)
{
    Open();
    Choose(kzvCHKFirstCivilisation, 5);
    // Only the game commands take Ctrl: the command gets plain K.
    Press("text 35601", Key(kCtrl, kK));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35601(K key)", "text 35603(G key)"}));
    // The list shows K already while the live table keeps 20, the code of T.
    EXPECT_EQ(KeyOf(live, 3, 5, "Global_Train"), 20u);
    const auto before = RegistryFiles();
    Click(kzvCHKApply);
    EXPECT_EQ(manager->GetCurrentForm(), form); // Apply keeps the form open
    EXPECT_EQ(KeyOf(live, 3, 5, "Global_Train"), kK);
    EXPECT_NE(RegistryFiles(), before);
    // A fresh table with the same commands starts with T, so finding K in it after loading proves
    // that the key reached the registry and not just memory.
    ZVUIHotKeyManager reread;
    Base(reread);
    ASSERT_EQ(reread.LoadFromRegistry(), 0);
    EXPECT_EQ(KeyOf(reread, 3, 5, "Global_Train"), kK);

    // Key 35 is H. Apply has left the form open with a working copy, so this second change waits
    // for OK in the same way.
    Press("text 35603", Key(0, 35));
    EXPECT_EQ(KeyOf(live, 3, 5, "Global_Guard"), 34u);
    Click(kzvCHKOK);
    EXPECT_EQ(manager->GetCurrentForm(), options);
    EXPECT_EQ(KeyOf(live, 3, 5, "Global_Guard"), 35u);
    ASSERT_EQ(reread.LoadFromRegistry(), 0);
    EXPECT_EQ(KeyOf(reread, 3, 5, "Global_Guard"), 35u);
}

TEST_F(CustomHotKeysFormTest, CancelLeavesTheLiveTableAndTheRegistryAsTheyWere)
{
    const auto before = RegistryFiles();
    // Two empty folders would also compare equal, so the comparison below needs files to exist.
    ASSERT_FALSE(before.empty());
    Open();
    Choose(kzvCHKFirstCivilisation, 0);
    Press("text 35600", Key(kShift, kK));
    // Shift is kept for a game command, and its name comes from entry 31528 in front of the key.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35600(text 31528-K key)"}));
    Click(kzvCHKCancel);
    EXPECT_EQ(manager->GetCurrentForm(), options);
    EXPECT_EQ(KeyOf(live, 3, 0, "Global_X"), kX);
    EXPECT_EQ(RegistryFiles(), before);
    // Opened again, the form shows the live table, not the dropped copy.
    Open();
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35600(X key)"}));
}

TEST_F(CustomHotKeysFormTest, ResetAsksFirstAndPutsTheDefaultsBackOverTheTechnologyCommands)
{
    // The technology tree's commands come without keys; the reset must not
    // leave them so.
    ZVGetCustomHotKeysServices().addTechTreeEntries = [](ZVUIHotKeyManager& table) {
        // The same command as the default in group 5 but with an empty key, so a reset that took
        // this entry last would show no T.
        for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c)
            table.AddEntry(c, 5, UWideString("Global_Train"), ZVUIHKMHotKeyData(), 35601, true);
    };
    Open();
    Choose(kzvCHKFirstCivilisation, 5);
    Press("text 35601", Key(0, kK));
    Click(kzvCHKReset);
    EXPECT_EQ(Answer(false), "text 30543");
    // Refusing keeps the unsaved K as well as the command added by hand.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35601(K key)", "text 35603(G key)"}));
    Click(kzvCHKReset);
    EXPECT_EQ(Answer(true), "text 30543");
    // The defaults only: the command added by hand has gone; the group stays selected.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35601(T key)"}));
    unsigned long group = 0;
    ASSERT_EQ(groups->GetCurrentSelection(group), 0);
    EXPECT_EQ(group, 5u);
    // Neither the K nor the reset was applied, so the live table still has its first value.
    EXPECT_EQ(KeyOf(live, 3, 5, "Global_Train"), 20u);
}

TEST_F(CustomHotKeysFormTest, AKeyAnotherCommandHasIsGivenOnlyAfterTheQuestion)
{
    Open();
    Choose(kzvCHKFirstCivilisation, 12);
    // The owner of X is in group 0 and the command in group 12: a game command's key is contested
    // from another group.
    Press("text 35602", Key(0, kX));
    EXPECT_EQ(sounds, (std::vector<uint32_t>{kzvCHKRefusedSound}));
    // Entry 10076 filled in: the key as the lists show it, then the owner's name twice.
    EXPECT_EQ(Answer(false), "(X key) is text 35600's (text 35600 loses it)");
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35602(F key)"}));
    // The refusal changed nothing, so the same press raises the same question again.
    Press("text 35602", Key(0, kX));
    EXPECT_EQ(Answer(true), "(X key) is text 35600's (text 35600 loses it)");
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35602(X key)"}));
    // The game command has lost its key: its group is red in every
    // civilisation, its key too.
    std::vector<std::string> red(18);
    red[0] = "text 27975";
    EXPECT_EQ(RedParts(groups), red);
    Choose(kzvCHKLastCivilisation, 0);
    EXPECT_EQ(RedParts(groups), red);
    EXPECT_EQ(RedParts(keys), (std::vector<std::string>{"(X key)"}));
    EXPECT_EQ(KeyOf(live, 3, 0, "Global_X"), kX); // the live table has not changed
    // The same key again on the same command applies at once.
    Choose(kzvCHKFirstCivilisation, 12);
    // The two questions above each left a sound; without this the check for silence would see
    // them.
    sounds.clear();
    Press("text 35602", Key(0, kX));
    // The command has X already, so there is nobody left to take it from and nothing to ask.
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(CustomHotKeysFormTest, AQuestionOverTheFormKeepsItsCopyAndChoices)
{
    Open();
    Choose(kzvCHKFirstCivilisation + 3, 12);
    // H is free and is taken at once. It exists only on the working copy, so seeing it after the
    // question proves the copy was kept, as the live table would give F.
    Press("text 35602", Key(0, 35));
    Press("text 35602", Key(0, kX));
    ASSERT_NE(Box(), nullptr);
    // The question covers the form, whose table-made controls are given back
    // and made anew (empty) before it shows again.
    groups->DeleteAllEntries();
    keys->DeleteAllEntries();
    EXPECT_EQ(Answer(false), "(X key) is text 35600's (text 35600 loses it)");
    // The fourth button stands for civilisation 4, which the form remembers though its lists were
    // emptied.
    EXPECT_EQ(ZVGetSelectedHotKeyCivilisation(*form), 4u);
    unsigned long group = 0;
    ASSERT_EQ(groups->GetCurrentSelection(group), 0);
    EXPECT_EQ(group, 12u);
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35602(H key)"}));
    Press("text 35602", Key(0, kX));
    groups->DeleteAllEntries();
    keys->DeleteAllEntries();
    Answer(true);
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35602(X key)"}));
    Click(kzvCHKApply);
    // Reaches the live table for civilisation 4, so accepting the key and applying it both work
    // after the lists were made anew.
    EXPECT_EQ(KeyOf(live, 4, 12, "Global_Dock"), kX);
    EXPECT_EQ(KeyOf(live, 4, 0, "Global_X"), 0u); // not in force any more
}

// Goes through keys the form turns away for two reasons. A Shift or Ctrl key by itself and codes
// 219 and 220 are ignored without sound or message; F1 belongs to the fixed command, so it gives
// the refusal sound and a message. In each case the command must still show X.
TEST_F(CustomHotKeysFormTest, KeysThatCannotBeBoundChangeNothing)
{
    const struct {
        ZVUIHKMHotKeyData key;
        const char* told; // the message, or null for none
    } cases[] = {
        {Key(kShift, kLeftShift), nullptr},
        {Key(kCtrl, kLeftCtrl), nullptr},
        {Key(0, 219), nullptr},
        {Key(0, 220), nullptr},
        {Key(0, kF1), "fixed (F1 key)"},
    };
    Open();
    Choose(kzvCHKFirstCivilisation, 0);
    for (const auto& c : cases) {
        // The cases share one list of sounds, so an earlier refusal must not count for this one.
        sounds.clear();
        Press("text 35600", c.key);
        if (c.told != nullptr) {
            EXPECT_EQ(sounds, (std::vector<uint32_t>{kzvCHKRefusedSound})) << c.key.mKey;
            // Answering also closes the message, which would otherwise still cover the form at the
            // check below.
            EXPECT_EQ(Answer(true), c.told);
        } else {
            EXPECT_EQ(Box(), nullptr) << c.key.mKey;
            EXPECT_TRUE(sounds.empty()) << c.key.mKey;
        }
        EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35600(X key)"})) << c.key.mKey;
    }
}

TEST_F(CustomHotKeysFormTest, TheOptionsScreensButtonIsShownAndOpensTheFormOverTheLiveTable)
{
    // The options button opens the form over the interface's own table and not the fixture's, so
    // that table is given known defaults first.
    ui->GetHotKeys()->Clear();
    ui->GetHotKeys()->ResetToDefaults();
    ZVBindFormOpenEvent(options, new ZVUIEGSEOpen(false));
    // SetUp showed the options form before its open event was bound, so it is taken off and pushed
    // again to let the event run.
    manager->PopAll();
    manager->Push(options, false);
    Cycles(2);
    UIControl* button = options->GetControl(kzvOptionsCustomHotKeys);
    EXPECT_EQ(button->GetDisplayMode(), 1u);
    // Without a transition the form becomes current within the few cycles below.
    form->SetSkipTransition(true);
    manager->AddEventToTrigger(button->GetTriggerEvent(kzvTriggerReleased), options, button);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(Lines(groups).size(), 18u);
    // Only the defaults were put in this table, and the first civilisation and group 0 are chosen
    // on opening, so X is the one line.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"text 35600(X key)"}));
}

} // namespace
