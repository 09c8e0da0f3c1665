// The way into a lobby load: the game-type list opens the shared load form
// with the lobby's own title and buttons, Cancel puts the game type back,
// OK takes the file over and closes the form, and a new game chosen again is
// sent to every machine.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// Plays a user's clicks on the lobby and the shared load form by processing the controls' own
// trigger events, then checks what the handlers left behind. SetUp builds both forms and swaps the
// lobby, save and load services for lambdas that record their calls in the fixture's members. The
// handlers also work on gGameOptions and gRegistrySettings, which outlive a test, so SetUp copies
// both and TearDown puts the copies back. In a test Choose comes before Press, because the load
// form's buttons act on a load that the game-type list has opened.
class LobbyLoadFormTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({7082, 47082, 10019, 10036, 31258, 31259, 31260}));
        // Copied before anything below writes to the globals, or TearDown would restore the test's
        // own values.
        saved = gGameOptions;
        savedLastGame = gRegistrySettings.mLastGameFile;
        savedLastScenario = gRegistrySettings.mLastScenarioFile;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            for (auto& slot : gGameOptions.mPlayerOptions) {
                // Type 4 is a closed slot, so only slot 0, made a human below, holds a player.
                slot.mPlayerType = 4;
                slot.mPlayerName = "";
                slot.mTransientValue = 0;
            }
            gGameOptions.mPlayerOptions[0].mPlayerType = 1;
            // The same name as the file's first record: a saved game finds its humans by name.
            gGameOptions.mPlayerOptions[0].mPlayerName = "Anna";
            gGameOptions.mGameKind = 0;
            gGameOptions.mMapType = "Continents";
        }
        // Remembered names carry no extension. Both t2 and s1 stand second in their lists, so a
        // test that finds them selected knows the first line was not simply taken.
        gRegistrySettings.mLastGameFile = "t2";
        gRegistrySettings.mLastScenarioFile = "s1";
        // Keeps game-option messages only, as id and text, such as "2 t1.zvs"; other messages
        // leave no trace in options.
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            if (auto* o = dynamic_cast<const ZVMGameOptions*>(&m))
                options.push_back(std::to_string(o->mOptionID) + " " + std::string(o->mText));
        };
        // Stores just the latest request, for example "data\\Saved Games\\*.zvs". Every extension
        // but .zvs gets the scenario names.
        ZVGetSaveServices().listFiles = [this](const UWideString& folder, const UWideString& extension) {
            listed = std::string(folder) + "*" + std::string(extension);
            return std::string(extension) == ".zvs" ? std::vector<UWideString>{"t1", "t2"}
                                                    : std::vector<UWideString>{"s0", "s1"};
        };
        ZVLobbyLoadServices& load = ZVGetLobbyLoadServices();
        // The attempt is logged before the outcome is decided, so refused files appear in read as
        // well. For t2.zvs it returns 10036 and leaves out and count untouched; other names yield
        // the prepared file with two players.
        load.loadFile = [this](const UWideString& folder, const UWideString& name, ZVGameOptions& out,
                               uint32_t& count) -> long {
            read.push_back(std::string(folder) + std::string(name));
            if (name == "t2.zvs") return 10036;
            out = file;
            count = 2;
            return 0;
        };
        load.sendGuaranteed = [this](const ZVMessage&) { ++loadSent; };
        for (auto& r : file.mPlayerOptions) r.mPlayerType = 4;
        file.mPlayerOptions[0].mPlayerType = 1;
        file.mPlayerOptions[0].mPlayerName = "Anna";
        // Colour 5 is what the OK test looks for in slot 0 to tell that the file's record arrived
        // there.
        file.mPlayerOptions[0].mColor = 5;

        lobby = AddForm(kzvFormLobby, 280);
        std::vector<UWideString> types = {"new", "saved", "scenario"};
        gameTypes = Put(lobby, 0,
                        new UILBString(kzvLobbyGameTypeList, types, &style, false, GERectangle(0L, 0L, 50L, 50L), lobby,
                                       kzvLobbyGameTypeList, 0, 0, 1));
        // The list must be on the form before this call, since Choose uses its selection event
        // without a null check.
        ZVLobbyBindOptionEvents(lobby);
        manager->Push(lobby, false);

        // The load form as the data lays it out: the in-game screen's title,
        // load and cancel, and the lobby's hidden ones.
        form = AddForm(kzvFormLoadList, 20);
        // Left empty on purpose: the names come from listFiles when the form opens.
        std::vector<UWideString> none;
        list = Put(form, 0,
                   new UILBString(kzvSaveFileList, none, &style, false, GERectangle(0L, 0L, 200L, 200L), form,
                                  kzvSaveFileList, 0, 0, 1));
        for (unsigned long index : {kzvLoadFormGameLoad, kzvLoadFormGameCancel, kzvLoadFormLobbyLoad,
                                    kzvLoadFormLobbyCancel})
            AddButton(form, index);
        for (unsigned long index : {kzvLoadFormGameTitle, kzvLoadFormLobbyTitle, kzvLoadFormLobbyInformation})
            AddLabel(form, index);
        for (unsigned long index : {kzvLoadFormLobbyLoad, kzvLoadFormLobbyCancel, kzvLoadFormLobbyTitle,
                                    kzvLoadFormLobbyInformation})
            form->GetControl(index)->SetDisplayMode(0);
        Cycles(1);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        gRegistrySettings.mLastGameFile = savedLastGame;
        gRegistrySettings.mLastScenarioFile = savedLastScenario;
        // The lambdas hold a pointer to this fixture, so default services must replace them before
        // it is destroyed.
        ZVGetLobbyServices() = ZVLobbyServices();
        ZVGetLobbyLoadServices() = ZVLobbyLoadServices();
        ZVGetSaveServices() = ZVSaveServices();
        ScreenFixture::TearDown();
    }
    void Choose(unsigned long line)
    {
        gameTypes->ChangeSelectionIndex(line, false, false);
        gameTypes->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, gameTypes);
        Cycles(3);
    }
    // A button without a bound release event fails here with its index instead of crashing. The
    // assertion leaves only this helper, so the calling test runs on.
    void Press(unsigned long index)
    {
        UIControl* button = form->GetControl(index);
        ASSERT_NE(button->GetTriggerEvent(kzvTriggerReleased), nullptr) << index;
        button->GetTriggerEvent(kzvTriggerReleased)->ProcessEvent(form, button);
        Cycles(3);
    }
    bool Shown(unsigned long index) { return form->GetControl(index)->GetDisplayMode() != 0; }
    std::string Selected()
    {
        unsigned long line = 0;
        // A non-zero result means no line could be read, and the empty string then fails any
        // comparison with a file name.
        if (list->GetCurrentSelection(line) != 0) return {};
        UWideString text;
        list->GetData(text, line);
        return std::string(text);
    }
    int32_t GameType()
    {
        // The lock is held just for this read, so a test can call this between two presses.
        ZVReadHold hold(gGameOptions.GetLock());
        return gGameOptions.mGameKind;
    }

    ZVGameOptions saved;
    ZVGameOptions file;
    UWideString savedLastGame;
    UWideString savedLastScenario;
    UIStyledText style;
    UIForm* lobby = nullptr;
    UIForm* form = nullptr;
    UILBString* gameTypes = nullptr;
    UILBString* list = nullptr;
    std::vector<std::string> options;
    std::vector<std::string> read;
    std::string listed;
    int loadSent = 0;
};

TEST_F(LobbyLoadFormTest, TheGameTypeListOpensTheLoadFormAndCancelPutsTheTypeBack)
{
    // One row is a list line, the game kind in force before it is chosen, and what the load form
    // must show for it.
    struct Case {
        unsigned long line;
        int32_t before;
        const char* listed;
        const char* selected;
        const char* title;
        bool information;
    };
    const Case cases[] = {
        {1, 0, "data\\Saved Games\\*.zvs", "t2", "text 47082", true},
        {2, 0, "data\\Scenarios\\*.scn", "s1", "text 7082", false},
        {1, 1, "data\\Saved Games\\*.zvs", "t2", "text 47082", true}, // a scenario in force comes back
    };
    for (const Case& c : cases) {
        // Names the failing row by line and kind: 10, 20 and 11 for the three rows.
        SCOPED_TRACE(c.line * 10 + static_cast<unsigned long>(c.before));
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mGameKind = c.before;
        }
        options.clear();
        Choose(c.line);
        // Everything below reads or presses controls of this form, so the test stops if it did not
        // open.
        ASSERT_EQ(manager->GetCurrentForm(), form);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(Selected(), c.selected); // the last one loaded
        EXPECT_EQ(LabelText(form->GetControl(kzvLoadFormLobbyTitle)), c.title);
        EXPECT_EQ(Shown(kzvLoadFormLobbyInformation), c.information);
        for (unsigned long index : {kzvLoadFormLobbyLoad, kzvLoadFormLobbyCancel, kzvLoadFormLobbyTitle})
            EXPECT_TRUE(Shown(index)) << index;
        for (unsigned long index : {kzvLoadFormGameTitle, kzvLoadFormGameLoad, kzvLoadFormGameCancel})
            EXPECT_FALSE(Shown(index)) << index;
        EXPECT_NE(list->GetTriggerEvent(kzvTriggerDoubleClick), nullptr);
        EXPECT_TRUE(options.empty()); // nothing is sent before a file is taken over
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            // Cancel must restore the kind remembered when the form opened, not keep the current
            // one: in the third row 1 was in force, 2 is written here, and 1 has to return.
            gGameOptions.mGameKind = 2; // whatever happened meanwhile
        }
        Press(kzvLoadFormLobbyCancel);
        EXPECT_EQ(manager->GetCurrentForm(), lobby);
        EXPECT_EQ(GameType(), c.before);
        // The form is shared with the in-game screen, so the lobby must not leave its open event
        // on it.
        EXPECT_EQ(form->GetFormOpenEvent(), nullptr);
        // Never cleared between rows, so this covers the whole loop so far: choosing and
        // cancelling read no file.
        EXPECT_TRUE(read.empty());
    }
    // The in-game screen shows its own controls again and has no double click.
    ZVShowLoadFormFor(form, false);
    EXPECT_TRUE(Shown(kzvLoadFormGameLoad));
    EXPECT_FALSE(Shown(kzvLoadFormLobbyLoad));
    EXPECT_EQ(list->GetTriggerEvent(kzvTriggerDoubleClick), nullptr);
}

TEST_F(LobbyLoadFormTest, OkTakesTheFileOverClosesTheFormAndRemembersIt)
{
    Choose(1);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    // The last one is unreadable: refused, the form stays, nothing changes.
    Press(kzvLoadFormLobbyLoad);
    // The cast gives null when any other form is on top, so this also tests that the error box
    // opened.
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 10036");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(GameType(), 0);
    EXPECT_EQ(loadSent, 0);
    EXPECT_EQ(std::string(gRegistrySettings.mLastGameFile), "t2");

    list->ChangeSelectionIndex(0, false, false);
    Press(kzvLoadFormLobbyLoad);
    // Files are read by a folder without the "data\\" prefix that the listing uses, and with the
    // extension added to the selected name.
    EXPECT_EQ(read, (std::vector<std::string>{"Saved Games\\t2.zvs", "Saved Games\\t1.zvs"}));
    EXPECT_EQ(manager->GetCurrentForm(), lobby);
    EXPECT_EQ(form->GetFormOpenEvent(), nullptr);
    // The registry keeps the bare name, while mMapType below holds it with its extension.
    EXPECT_EQ(std::string(gRegistrySettings.mLastGameFile), "t1");
    // The refused attempt sent nothing, so all 17 belong to the second press.
    EXPECT_EQ(loadSent, 17); // the options and the sixteen records
    // Taken after the last press, because it lasts to the end of the test.
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, 2);
    EXPECT_EQ(std::string(gGameOptions.mMapType), "t1.zvs");
    EXPECT_EQ(gGameOptions.mPlayerOptions[0].mColor, 5u);
}

TEST_F(LobbyLoadFormTest, ANewGameInPlaceOfALoadedOneIsSentToEveryMachine)
{
    Choose(0); // already a new game: nothing
    EXPECT_TRUE(options.empty());
    {
        // Puts the lobby in the state that loading t1 would leave, without going through the load
        // form.
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = 2;
        gGameOptions.mMapType = "t1.zvs";
    }
    gameTypes->ChangeSelectionIndex(1, false, false); // the list shows the saved game
    Choose(0);
    // Each entry is id, space, text: option 0 goes first with an empty text, then option 2 with
    // the map type still held.
    EXPECT_EQ(options, (std::vector<std::string>{"0 ", "2 t1.zvs"}));
    // The stub only records messages and runs none, so the handler itself must have set the kind
    // back to 0.
    EXPECT_EQ(GameType(), 0);
    EXPECT_EQ(manager->GetCurrentForm(), lobby);
}

} // namespace
