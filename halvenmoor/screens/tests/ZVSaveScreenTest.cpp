// The save button of the save form: refused names, the overwrite question,
// the save handed on once, and the save of a running game by the host.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// Drives the save and load forms by firing their control events and checks what comes out at the
// save services. Each fixture fills ZVGetSaveServices() with lambdas that note folder and file as
// one joined string, and puts its form on the manager's stack. A test then sets a name or a list
// line, fires an id, runs cycles until a message box can be on top, and reads the notes or the
// box. The services, the save-in-progress flag and the registry settings outlive a single test, so
// what a test changes there is put back afterwards.
class SaveScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // These ids come back in the tests as "text 10015" and so on: 10015 for an empty name,
        // 10049 for a refused one, 10051 for the overwrite question.
        Start(Texts({10015, 10049, 10051}));
        ZVSetSaveInProgress(false);
        save = AddForm(kzvFormSaveLoad);
        nameBox = AddEditBox(save, kzvSaveNameBox);
        manager->Push(save, false);
        Cycles(1);
        ZVSaveServices& services = ZVGetSaveServices();
        // Only the one joined path in `existing` counts as present. With an empty folder and
        // "t1.zvs" the joined string is "t1.zvs", which is what the overwrite test sets.
        services.fileExists = [this](const UWideString& folder, const UWideString& file) {
            return existing == std::string(folder) + std::string(file);
        };
        services.queueSave = [this](const UWideString& folder, const UWideString& file) {
            saved.push_back(std::string(folder) + std::string(file));
        };
        // The "all:" prefix tells this route from queueSave in the shared `saved` list. Returning
        // true says that the request went out, which keeps the save marked as in progress.
        services.saveEverywhere = [this](const UWideString& folder, const UWideString& name, const UWideString& ext) {
            saved.push_back("all:" + std::string(folder) + std::string(name) + std::string(ext));
            return true;
        };
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's `this`, so they must be gone before the fixture is
        // destroyed.
        ZVGetSaveServices() = ZVSaveServices();
        ZVSetSaveInProgress(false);
        ScreenFixture::TearDown();
    }
    // Types the name and presses the save button.
    void Press(const char* name)
    {
        nameBox->SetText(UWideString(name));
        Fire(save, 14);
        // Box() looks only at the current form, so a message box has to reach the top of the stack
        // before a test reads it.
        Cycles(3);
    }
    // The message box on top, or null.
    ZVUIFError* Box() { return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()); }
    // Gives an empty string when no box is up, so a missing question shows as a failed text
    // comparison and not as a null access.
    std::string BoxText()
    {
        ZVUIFError* box = Box();
        return box != nullptr ? LabelText(box->GetMessageLabel()) : std::string();
    }
    void Answer(bool yes)
    {
        // A fatal failure here leaves Answer only; the test that called it runs on.
        ASSERT_NE(Box(), nullptr);
        if (yes) {
            Box()->GetOkButton()->ButtonUp();
        } else {
            Box()->GetNoButton()->ButtonUp();
        }
        // The answered box has to leave the stack before the next press, or Box() would still find
        // it.
        Cycles(3);
    }

    UIForm* save = nullptr;
    UIEditBox* nameBox = nullptr;
    std::string existing;
    // Holds the saves in the order they were handed on, from both routes, so comparing the whole
    // vector also proves that nothing was saved twice.
    std::vector<std::string> saved;
};

TEST_F(SaveScreenTest, NamesThatAreNotOnePlainComponentAreRefused)
{
    // The empty name has a message of its own. The others share one: drive and folder separators,
    // the parent folder, and control characters, of which the tab is one.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"", "text 10015"},       {"a:b", "text 10049"},     {"a/b", "text 10049"},
        {"a\\b", "text 10049"},   {"..", "text 10049"},      {"x\x01y", "text 10049"},
        {"tab\tname", "text 10049"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Press(c.name);
        EXPECT_EQ(BoxText(), c.message);
        // Closes the refusal so that the next case starts with the save form on top.
        Answer(true);
        EXPECT_TRUE(saved.empty());
        // A refusal must leave this flag clear, since a set flag makes the next press do nothing.
        EXPECT_FALSE(ZVGetSaveInProgress());
    }
    // One character over the limit, built from otherwise plain letters, so the length alone causes
    // the refusal.
    Press(std::string(kzvPlainNameLimit + 1, 'n').c_str());
    EXPECT_EQ(BoxText(), "text 10049");
    Answer(true);
    EXPECT_TRUE(saved.empty());
}

// Picking a listed saved game puts its name into the name box; no
// selection leaves the box as typed.
TEST_F(SaveScreenTest, APickedFileNameGoesIntoTheNameBox)
{
    UIStyledText style;
    std::vector<UWideString> names = {UWideString("first"), UWideString("second")};
    auto* list = Put(save, kzvSaveFileList,
                     new UILBString(kzvSaveFileList, names, &style, false, GERectangle(0L, 0L, 200L, 200L), save,
                                    kzvSaveFileList, 0, 0, 1));
    nameBox->SetText(UWideString("typed"));
    // Clearing the selection first makes sure that "typed" survives because nothing is picked,
    // whatever the list selects when it is built.
    list->ClearSelection();
    Fire(save, 20);
    Cycles(1);
    EXPECT_EQ(std::string(nameBox->GetText(0)), "typed");
    // Lines count from zero, so index 1 is "second".
    list->ChangeSelectionIndex(1, false, false);
    Fire(save, 20);
    Cycles(1);
    EXPECT_EQ(std::string(nameBox->GetText(0)), "second");
}

// The flag set by the first save blocks the second press without a message; processing the
// activate event lifts the block, and then the same name "t2" goes through.
TEST_F(SaveScreenTest, ANewNameSavesOnceUntilTheFormIsActivatedAgain)
{
    Press("t1");
    EXPECT_EQ(saved, (std::vector<std::string>{"t1.zvs"}));
    EXPECT_TRUE(ZVGetSaveInProgress());
    EXPECT_EQ(Box(), nullptr);
    Press("t2"); // still handing the first one on
    EXPECT_EQ(saved.size(), 1u);
    // The event is run directly on the form instead of through a control, so the test drops its
    // own reference afterwards.
    UIEvent* activate = new ZVUIESLEActivateForm;
    activate->ProcessEvent(save, nullptr);
    activate->Dereference();
    Press("t2");
    EXPECT_EQ(saved, (std::vector<std::string>{"t1.zvs", "t2.zvs"}));
}

// Answering no must leave the in-progress flag clear as well as save nothing; otherwise the second
// press would be ignored and its question would never come.
TEST_F(SaveScreenTest, AnExistingFileIsOverwrittenOnlyAfterYes)
{
    existing = "t1.zvs";
    Press("t1");
    EXPECT_EQ(BoxText(), "text 10051");
    Answer(false);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(ZVGetSaveInProgress());
    Press("t1");
    Answer(true);
    EXPECT_EQ(saved, (std::vector<std::string>{"t1.zvs"}));
    EXPECT_TRUE(ZVGetSaveInProgress());
}

// The editor saves what it works on as that kind: a scenario into the
// scenarios, a saved game it opened into the saved games.
TEST_F(SaveScreenTest, TheEditorSavesAScenarioOrASavedGameAsWhatItWorksOn)
{
    manager->mInEditor = true;
    const struct {
        uint32_t target;
        const char* file;
    } cases[] = {{1, "data\\Scenarios\\t1.scn"}, {0, "data\\Saved Games\\t1.zvs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        manager->mEditingTarget = c.target;
        // The case before left one entry in the list and the flag set. Both are reset, or the
        // second save would be blocked and the comparison would see the old path.
        saved.clear();
        ZVSetSaveInProgress(false);
        Press("t1");
        EXPECT_EQ(saved, (std::vector<std::string>{c.file}));
    }
    manager->mEditingTarget = 1;
    manager->mInEditor = false;
}

TEST_F(SaveScreenTest, DuringAGameTheHostAsksEveryMachineToSave)
{
    // A running game turns the save from queueSave to saveEverywhere. The expected single "all:"
    // entry shows that the local route was not used in addition.
    ZVGetSaveServices().gameRunning = [] { return true; };
    Press("t1");
    EXPECT_EQ(saved, (std::vector<std::string>{"all:data\\Saved Games\\t1.zvs"}));
    EXPECT_TRUE(ZVGetSaveInProgress());
    // A machine that does not host sends nothing and may try again.
    ZVSetSaveInProgress(false);
    // A false result must clear the flag that the press set, or the form would refuse every later
    // try.
    ZVGetSaveServices().saveEverywhere = [](const UWideString&, const UWideString&, const UWideString&) { return false; };
    Press("t2");
    EXPECT_FALSE(ZVGetSaveInProgress());
}

} // namespace

#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// Only the case of letters is ignored. Length and spaces still count, so one trailing space is
// enough to fail.
TEST(Passwords, OtherLetterCasesMatch)
{
    EXPECT_TRUE(ZVPasswordMatches("Open Sesame", "Open Sesame"));
    EXPECT_TRUE(ZVPasswordMatches("open SESAME", "Open Sesame"));
    EXPECT_FALSE(ZVPasswordMatches("Open Sesame ", "Open Sesame"));
    EXPECT_FALSE(ZVPasswordMatches("", "x"));
}

// Starts in the editor with the load form on top and two lines: "open" at index 0 and "locked" at
// index 1, the second being the scenario with a password. Tests that need a saved game, a
// recording or the game itself change the services, the editor flag or the form stack from there.
class LoadScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({10013, 10069, 10080, 30413}));
        // Loading a scenario writes its name into this global setting, so the old value is kept
        // for TearDown.
        savedLast = gRegistrySettings.mLastScenarioFile;
        form = AddForm(kzvFormLoadList);
        std::vector<UWideString> names = {UWideString("open"), UWideString("locked")};
        list = Put(form, kzvSaveFileList,
                   new UILBString(kzvSaveFileList, names, &style, false, GERectangle(0L, 0L, 200L, 200L), form,
                                  kzvSaveFileList, 0, 0, 1));
        manager->Push(form, false);
        Cycles(1);
        ZVSaveServices& services = ZVGetSaveServices();
        services.fileExists = [](const UWideString&, const UWideString&) { return true; };
        // The file arrives with its extension, so the comparison is with "locked.scn" although the
        // list line reads "locked".
        services.scenarioPassword = [](const UWideString&, const UWideString& file) {
            return file == "locked.scn" ? UWideString("Open Sesame") : UWideString();
        };
        services.loadGame = [this](const UWideString& folder, const UWideString& file) {
            loaded.push_back(std::string(folder) + std::string(file));
        };
        // In the editor, control 13 loads from the scenarios, which is what the expected
        // "Scenarios\\" paths rely on.
        manager->mInEditor = true;
    }
    void TearDown() override
    {
        gRegistrySettings.mLastScenarioFile = savedLast;
        ZVGetSaveServices() = ZVSaveServices();
        ScreenFixture::TearDown();
    }
    void Pick(unsigned long line)
    {
        list->ChangeSelectionIndex(line, false, false);
        Fire(form, 13);
        Cycles(3);
    }
    std::string Type(const char* text)
    {
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        if (box == nullptr) return "no question";
        // The question is read before the button is pressed, because the box may be gone once the
        // cycles have run.
        const std::string question = LabelText(box->GetMessageLabel());
        box->GetEditBox()->SetText(UWideString(text));
        box->GetOkButton()->ButtonUp();
        Cycles(3);
        return question;
    }

    UIStyledText style;
    UIForm* form = nullptr;
    UILBString* list = nullptr;
    std::vector<std::string> loaded;
    UWideString savedLast;
};

// A wrong password brings a second box with the refusal and loads nothing; picking the line again
// asks afresh, so one failure does not lock the scenario.
TEST_F(LoadScreenTest, APasswordScenarioLoadsInOtherLetterCasesOnly)
{
    Pick(1);
    EXPECT_EQ(Type("wrong"), "text 10069");
    EXPECT_TRUE(loaded.empty());
    // The refusal says so.
    auto* refusal = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(LabelText(refusal->GetMessageLabel()), "text 30413");
    // The refusal must be closed first, or the next Pick would work under a box that is still on
    // top.
    refusal->GetOkButton()->ButtonUp();
    Cycles(3);
    Pick(1);
    EXPECT_EQ(Type("OPEN sesame"), "text 10069");
    // The load gets the folder without the leading "data\\" that the listing calls use, and the
    // file with its extension; the setting checked next keeps the bare name.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Scenarios\\locked.scn"}));
    EXPECT_EQ(std::string(gRegistrySettings.mLastScenarioFile), "locked");
    Pick(0); // no password: at once
    EXPECT_EQ(loaded.back(), "Scenarios\\open.scn");
}

TEST_F(LoadScreenTest, NothingSelectedIsSaid)
{
    list->ClearSelection();
    Fire(form, 13);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 10080");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_TRUE(loaded.empty());
}

} // namespace

namespace {

// The replay screen opens on the recorded games, the first selected, and
// tells nothing about them.
TEST_F(LoadScreenTest, TheReplayScreenOpensOnTheRecordings)
{
    std::vector<std::string> asked;
    ZVGetSaveServices().listFiles = [&](const UWideString& folder, const UWideString& extension) {
        asked.push_back(std::string(folder) + std::string(extension));
        return std::vector<UWideString>{UWideString("first"), UWideString("second"), UWideString("third")};
    };
    UITextLabel* information = AddLabel(form, kzvFileInformationBox);
    // Shown on purpose beforehand, so the final check for display mode 0 proves that opening the
    // screen hid it.
    information->SetDisplayMode(1);
    UIEvent* open = manager->CreateFormEvent(kzvReplayScreenOpenEvent);
    ASSERT_NE(open, nullptr);
    open->ProcessEvent(form, nullptr);
    open->Dereference();
    EXPECT_EQ(asked, (std::vector<std::string>{"data\\Saved Games\\.zvr"}));
    ASSERT_EQ(list->GetLineCount(), 3u);
    // 9 is no index of this list, so reading 0 afterwards proves that the call wrote the selected
    // line.
    unsigned long line = 9;
    ASSERT_EQ(list->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(information->GetDisplayMode(), 0u);
}

// The delete buttons ask first; yes deletes the selected file of the
// button's folder and its line, no leaves both.
TEST_F(LoadScreenTest, DeleteAsksThenDeletesTheSelectedFileOfItsFolder)
{
    std::vector<std::string> deleted;
    // Captured by reference, so the end of the test can make the same service fail without
    // installing another.
    bool deletes = true;
    ZVGetSaveServices().deleteFile = [&](const UWideString& folder, const UWideString& file) {
        deleted.push_back(std::string(folder) + std::string(file));
        return deletes;
    };
    auto box = [&]() -> ZVUIFError* { return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()); };
    auto answer = [&](bool yes) {
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(LabelText(box()->GetMessageLabel()), "text 10013");
        if (yes)
            box()->GetOkButton()->ButtonUp();
        else
            box()->GetNoButton()->ButtonUp();
        Cycles(3);
    };
    // Each button fixes both folder and extension: with the same line "locked" selected, 12
    // deletes the .zvs and 256 the .zvr from the same folder.
    const struct {
        unsigned long id;
        bool inEditor;
        const char* file;
    } cases[] = {
        {11, true, "Scenarios\\locked.scn"},    {12, false, "Saved Games\\locked.zvs"},
        {44, false, "Saved Games\\locked.zvs"}, {256, false, "Saved Games\\locked.zvr"},
    };
    for (const auto& c : cases) {
        manager->mInEditor = c.inEditor;
        // The case before removed "locked", so the list is filled again. From two lines with index
        // 1 selected, no leaves two lines and yes leaves only "open", selected at index 0.
        list->DeleteAllEntries();
        list->AppendLine(UWideString("open"));
        list->AppendLine(UWideString("locked"));
        list->ChangeSelectionIndex(1, false, false);
        deleted.clear();
        Fire(form, c.id);
        Cycles(3);
        answer(false);
        EXPECT_TRUE(deleted.empty()) << c.id;
        EXPECT_EQ(list->GetLineCount(), 2u) << c.id;
        Fire(form, c.id);
        Cycles(3);
        answer(true);
        EXPECT_EQ(deleted, (std::vector<std::string>{c.file})) << c.id;
        ASSERT_EQ(list->GetLineCount(), 1u) << c.id;
        unsigned long line = 9;
        EXPECT_EQ(list->GetCurrentSelection(line), 0) << c.id; // the line before it is selected
        UWideString left;
        list->GetData(left, 0);
        EXPECT_EQ(std::string(left), "open");
    }
    // A file that could not be deleted keeps its line.
    deletes = false;
    // Runs on the "open" line that the last case left selected. The question is asked and answered
    // with yes as before, but the service returns false, so the count stays at 1.
    Fire(form, 256);
    Cycles(3);
    answer(true);
    EXPECT_EQ(list->GetLineCount(), 1u);
}

TEST_F(LoadScreenTest, DeleteWithoutASelectionOrOfNoPlainNameDeletesNothing)
{
    int deletes = 0;
    // Returns true for every call, so a wrong delete would succeed and show in the count.
    ZVGetSaveServices().deleteFile = [&](const UWideString&, const UWideString&) { return ++deletes != 0; };
    list->ClearSelection();
    Fire(form, 256);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 10080");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    // A listed name that would leave the folder is not even asked about.
    list->AppendLine(UWideString(".."));
    // The new line is the last one: three lines give index 2.
    list->ChangeSelectionIndex(list->GetLineCount() - 1, false, false);
    Fire(form, 256);
    Cycles(3);
    // The load form still on top means that neither a question nor a message was opened.
    EXPECT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(deletes, 0);
}

// The in-game load screen's cancel goes back to the game under it.
TEST_F(LoadScreenTest, CancelReturnsToTheGame)
{
    ZVGetSaveServices().gameRunning = [] { return true; };
    UIForm* game = AddForm(kzvFormInGame);
    manager->mInGameForm = game;
    // The fixture's form is taken off so the stack can be built in playing order: game, menu, load
    // screen.
    manager->Pop(false);
    manager->Push(game, false);
    UIForm* menu = AddForm(kzvFormInGameMenu);
    manager->Push(menu, false);
    manager->Push(form, false);
    Cycles(2);
    Fire(form, 15);
    Cycles(3);
    // Reaching the game means that cancel removed the menu as well, not just the load screen above
    // it.
    EXPECT_EQ(manager->GetCurrentForm(), game);
    EXPECT_FALSE(manager->IsFormOnStack(form));
    manager->mInGameForm = nullptr;
}

TEST_F(LoadScreenTest, ASavedGameOrRecordingIsCheckedThenHostedHere)
{
    const UWideString savedLastGame = gRegistrySettings.mLastGameFile;
    std::vector<std::string> hosted;
    ZVGetSaveServices().hostLoadedGame = [&](const UWideString& file, int32_t type) {
        hosted.push_back(std::string(file) + " " + std::to_string(type));
    };
    ZVGetSaveServices().checkFile = [](const UWideString&, const UWideString& file, UWideString& why) {
        if (file == "locked.zvs") {
            why = "damaged";
            return false;
        }
        return true;
    };
    list->ChangeSelectionIndex(0, false, false);
    Fire(form, 41);
    Cycles(1);
    EXPECT_EQ(hosted, (std::vector<std::string>{"open.zvs 2"}));
    {
        // The inner block ends the read hold before more events are fired and before the write
        // hold at the end takes the same lock.
        ZVReadHold hold(gGameOptions.GetLock());
        EXPECT_EQ(gGameOptions.mGameKind, 2);
        EXPECT_EQ(std::string(gGameOptions.mMapType), "open.zvs");
    }
    EXPECT_EQ(std::string(gRegistrySettings.mLastGameFile), "open");
    Fire(form, 253); // the replay screen's start
    Cycles(1);
    EXPECT_EQ(hosted.back(), "open.zvr 5");
    list->ChangeSelectionIndex(1, false, false);
    Fire(form, 42);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    // The reason written by checkFile is shown word for word, and the count of hosted games stays
    // at 2.
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "damaged");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(hosted.size(), 2u);
    gRegistrySettings.mLastGameFile = savedLastGame;
    // The options are global and were changed by the hosting above, so they are reset under the
    // write lock.
    ZVWriteHold hold(gGameOptions.GetLock());
    gGameOptions = ZVGameOptions();
}

} // namespace

namespace {

// The editor's load screen lists the scenarios and then the saved games by
// their whole file name; a saved game's line loads that saved game (no
// password asked) and is the one selected next time; its delete deletes
// the saved game. Outside the editor the screen lists its own folder only.
TEST_F(LoadScreenTest, TheEditorsLoadScreenListsScenariosThenSavedGamesAndOpensEither)
{
    ZVSaveServices& services = ZVGetSaveServices();
    // Answers only the two exact folder and extension pairs; anything else gets an empty list, so
    // a wrong pair shows up as missing lines.
    services.listFiles = [](const UWideString& folder, const UWideString& extension) {
        const std::string where = std::string(folder) + std::string(extension);
        if (where == "data\\Scenarios\\.scn") return std::vector<UWideString>{UWideString("open"), UWideString("locked")};
        if (where == "data\\Saved Games\\.zvs") return std::vector<UWideString>{UWideString("Siege")};
        return std::vector<UWideString>{};
    };
    int asked = 0;
    // Gives a password for every file, so a saved game that loads without a question proves that
    // this was never called, which `asked` confirms.
    services.scenarioPassword = [&asked](const UWideString&, const UWideString&) {
        ++asked;
        return UWideString("secret");
    };
    std::vector<std::string> deleted;
    services.deleteFile = [&](const UWideString& folder, const UWideString& file) {
        deleted.push_back(std::string(folder) + std::string(file));
        return true;
    };
    auto lines = [this] {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < list->GetLineCount(); ++i) {
            UWideString text;
            list->GetData(text, i);
            out.push_back(std::string(text));
        }
        return out;
    };
    auto open = [this](const char* extension, const char* folder) {
        // The event lives on the stack and is processed directly, so there is no reference to
        // drop.
        ZVUIESLScreen screen(false, UWideString(extension), UWideString(folder));
        screen.ProcessEvent(nullptr, nullptr);
        Cycles(3);
    };
    // The remembered name decides the selected line: "locked" is at index 1, and after the saved
    // game is loaded "Siege.zvs" is at index 2.
    gRegistrySettings.mLastScenarioFile = UWideString("locked");
    open(".scn", "data\\Scenarios\\");
    ASSERT_EQ(lines(), (std::vector<std::string>{"open", "locked", "Siege.zvs"}));
    unsigned long line = 9;
    EXPECT_EQ(list->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    // A saved game's line: loaded from the saved games, no password asked.
    Pick(2);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Saved Games\\Siege.zvs"}));
    // Kept with its extension, unlike a scenario's name, because that is how the line reads in the
    // editor's list and how the next opening finds it.
    EXPECT_EQ(std::string(gRegistrySettings.mLastScenarioFile), "Siege.zvs");
    // Opened again (also for a saved game, as the editor opens it then), the
    // same lists, that line selected.
    open(".zvs", "data\\Saved Games\\");
    ASSERT_EQ(lines(), (std::vector<std::string>{"open", "locked", "Siege.zvs"}));
    EXPECT_EQ(list->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 2u);
    // A scenario's line still asks its password and loads the scenario.
    Pick(0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Type("secret"), "text 10069");
    EXPECT_EQ(loaded.back(), "Scenarios\\open.scn");
    // Deleting the saved game's line deletes the saved game.
    list->ChangeSelectionIndex(2, false, false);
    // The same control deletes a scenario when a scenario's line is selected, so here the line,
    // not the button, decides the folder.
    Fire(form, 11);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(deleted, (std::vector<std::string>{"Saved Games\\Siege.zvs"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"open", "locked"}));
    // Outside the editor the load screen lists the saved games by name.
    manager->mInEditor = false;
    // The same extension and folder gave three lines in the editor. Outside it only that folder is
    // listed, and the name loses its extension.
    open(".zvs", "data\\Saved Games\\");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Siege"}));
}

} // namespace
