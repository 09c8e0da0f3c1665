// The in-game menu: which buttons a game offers, resigning after the
// question, the exit question, and the options opened in game.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Sets up a two-player world with the local player in slot 1, puts the in-game form on the stack
// and works the menu opened over it. Open shows the menu, Press runs the event bound to a button,
// and Answer replies to the question box that may follow. The service callbacks read the host,
// network and migrated members when called, so a test changes the session by setting a member, and
// they record what they are asked in the log. World, services and the manager's in-game form are
// shared state, which TearDown clears.
class InGameMenuTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // Starts the fixture with the texts of the three questions, so that Answer can compare
        // them as "text 10044" and the like.
        Start(Texts({10043, 10044, 10095}));
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        local = new ZVPlayer(UWideString("Anna"), 1);
        gWorld.SetPlayer(1, local);
        gWorld.mLocalPlayer = 1;
        ZVInGameMenuServices& services = ZVGetInGameMenuServices();
        services.isHost = [this] { return host; };
        services.isNetworkSession = [this] { return network; };
        services.hasMigrated = [this] { return migrated; };
        services.pauseForMenu = [this] { log.push_back("paused"); };
        services.send = [this](const ZVMessage& m) {
            // Only resigning is recorded; other messages that the menu sends pass without a trace.
            if (dynamic_cast<const ZVMResign*>(&m) != nullptr) log.push_back("resign");
        };
        services.leaveGame = [this] { log.push_back("leave"); };
        in = AddForm(kzvFormInGame, 1);
        manager->mInGameForm = in;
        menu = AddForm(kzvFormInGameMenu, 12);
        // Relies on the menu's button ids running without a gap from kzvMenuReturn to
        // kzvMenuLeave.
        for (unsigned long i = kzvMenuReturn; i <= kzvMenuLeave; ++i) AddButton(menu, i);
        options = AddForm(kzvFormOptions, 1);
        // The game's form lies at the bottom of the stack: it is where resigning, the briefing's
        // back button and a cancelled load must return.
        manager->Push(in, false);
    }
    void TearDown() override
    {
        // The callbacks hold this fixture's pointer and must not stay in the shared services after
        // it.
        ZVGetInGameMenuServices() = ZVInGameMenuServices();
        manager->mInGameForm = nullptr;
        ScreenFixture::TearDown();
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mLocalPlayer = 0;
    }
    void Open()
    {
        // The open event is bound before the push, because it runs as the form opens and decides
        // which buttons are shown.
        ZVBindFormOpenEvent(menu, new ZVUIEMGOEOpenOptionsScreen);
        manager->Push(menu, false);
        Cycles(2);
    }
    bool Shown(unsigned long index) { return menu->GetControl(index)->GetDisplayMode() == 1; }
    void Press(unsigned long index)
    {
        UIControl* control = menu->GetControl(index);
        // Takes the event from the button's release trigger instead of creating one, so a press
        // also checks that the right event was bound.
        manager->AddEventToTrigger(control->GetTriggerEvent(kzvTriggerReleased), menu, control);
        Cycles(3);
    }
    std::string Answer(bool yes)
    {
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        // A missing box gives a text that no check expects, so the comparison fails readably
        // instead of following a null pointer.
        if (box == nullptr) return "no question";
        // The text is copied before a button is pressed, as the box may be gone once the loop has
        // run.
        const std::string text = LabelText(box->GetMessageLabel());
        if (yes) {
            box->GetOkButton()->ButtonUp();
        } else {
            box->GetNoButton()->ButtonUp();
        }
        Cycles(3);
        return text;
    }

    ZVPlayer* local = nullptr;
    UIForm* in = nullptr;
    UIForm* menu = nullptr;
    UIForm* options = nullptr;
    bool host = true;
    bool network = false;
    bool migrated = false;
    std::vector<std::string> log;
};

TEST_F(InGameMenuTest, TheButtonsFollowTheSession)
{
    // Saving needs the host, restarting needs the host without a network session, and resigning
    // needs a player who has not left. The second row, a network host, therefore offers save and
    // resign but no restart.
    const struct {
        bool host, network, left;
        bool save, restart, resign;
    } cases[] = {
        {true, false, false, true, true, true},
        {true, true, false, true, false, true},
        {false, true, false, false, false, true},
        {true, false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.host) + std::to_string(c.network) + std::to_string(c.left));
        host = c.host;
        network = c.network;
        local->mLeftGame = c.left ? 1 : 0;
        // All buttons are shown again first; otherwise one hidden by an earlier case could pass
        // for hidden by this one.
        for (unsigned long i = kzvMenuReturn; i <= kzvMenuLeave; ++i) menu->GetControl(i)->SetDisplayMode(1);
        Open();
        EXPECT_EQ(Shown(kzvMenuSave), c.save);
        EXPECT_EQ(Shown(kzvMenuRestart), c.restart);
        // Loading a saved game has no column of its own, since it is offered under the same
        // condition as restarting.
        EXPECT_EQ(Shown(kzvMenuLoadSaved), c.restart);
        EXPECT_EQ(Shown(kzvMenuResign), c.resign);
        manager->PopAll();
        manager->Push(in, false);
        Cycles(1);
    }
    EXPECT_EQ(log.front(), "paused");
}

TEST_F(InGameMenuTest, ResignAsksThenSendsAndReturnsToTheGame)
{
    Open();
    Press(kzvMenuResign);
    // The refusal comes first: it shows the same question and must leave no resign message behind.
    EXPECT_EQ(Answer(false), "text 10044");
    EXPECT_EQ(std::count(log.begin(), log.end(), "resign"), 0);
    Press(kzvMenuResign);
    EXPECT_EQ(Answer(true), "text 10044");
    Cycles(2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "resign"), 1);
    EXPECT_EQ(manager->GetCurrentForm(), in);
    // After a host migration resigning does nothing.
    migrated = true;
    Open();
    Press(kzvMenuResign);
    // The press puts no question up, so the menu is still the current form and the count stays at
    // one.
    EXPECT_EQ(manager->GetCurrentForm(), menu);
    EXPECT_EQ(std::count(log.begin(), log.end(), "resign"), 1);
}

// The briefing button shows the running scenario's texts in place of the
// menu once the game has run, with no start button; its back button
// returns to the game. A scenario without texts opens nothing.
TEST_F(InGameMenuTest, TheBriefingButtonShowsTheRunningScenariosTexts)
{
    UIForm* briefing = AddForm(kzvFormBriefing, 9);
    for (unsigned long i : {kzvBriefingMapButton, kzvBriefingMovieButton, kzvBriefingStartButton}) AddButton(briefing, i);
    UITextLabel* text = AddLabel(briefing, kzvBriefingTextBox);
    AddLabel(briefing, kzvBriefingTitle);
    ZVBindFormOpenEvent(briefing, new ZVUIESIEOpen);
    bool started = false;
    // Captured by reference, so the same button can be pressed before and after the game has run
    // without setting the service again.
    ZVGetScenarioServices().sessionStarted = [&started] { return started; };
    auto* scenario = new ZVScenarioManager;
    scenario->mMediaStrings.mInstructions = "Hold the ford.";
    gWorld.SetScenarioManager(scenario);
    Open();
    Press(kzvMenuBriefing);
    EXPECT_EQ(manager->GetCurrentForm(), menu) << "the game has not run yet";
    started = true;
    Press(kzvMenuBriefing);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), briefing);
    EXPECT_FALSE(manager->IsFormOnStack(menu));
    EXPECT_EQ(LabelText(text), "Hold the ford.");
    EXPECT_EQ(briefing->GetControl(kzvBriefingStartButton)->GetDisplayMode(), 0u);
    // This event lives on the stack, so it is processed directly and is neither posted nor
    // dereferenced.
    ZVUIESIEBack back;
    back.ProcessEvent(briefing, nullptr);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), in);
    // The in-game form's introduction button, for a scenario without texts.
    scenario->mMediaStrings = ZVSMMediaStrings();
    // The in-game form has its own way to the briefing, through control event 122, and it must
    // respect empty texts as well.
    UIEvent* intro = manager->CreateControlEvent(in, 122);
    ASSERT_NE(intro, nullptr);
    intro->ProcessEvent(in, nullptr);
    intro->Dereference();
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), in);
    // The scenario and the services are global, and one callback refers to a local of this test,
    // so both are cleared here.
    gWorld.SetScenarioManager(nullptr);
    ZVGetScenarioServices() = ZVScenarioServices();
}

// Load scenario: after the current event, the scenario load screen over the
// paused game (the menu and the game's form swapped away, the screen's music
// kept); the scenario chosen there loads in place, cancel returns to the game.
TEST_F(InGameMenuTest, LoadScenarioOpensTheScenarioListAndLoadsInPlace)
{
    AddForm(kzvFormBriefing, 9);
    UIForm* load = AddForm(kzvFormScenarioLoad, 5);
    load->SetMusicFileName(UWideString("Scenario theme"));
    ZVInGameMenuServices& services = ZVGetInGameMenuServices();
    services.hasPlayers = [] { return true; };
    services.pauseSession = [this] { log.push_back("session paused"); };
    std::vector<std::string> loaded;
    ZVGetScenarioServices().loadInPlace = [&loaded](const std::string& path) { loaded.push_back(path); };
    Open();
    Press(kzvMenuLoadScenario);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), load);
    EXPECT_FALSE(manager->IsFormOnStack(menu));
    EXPECT_EQ(std::string(load->GetMusicFileName()), "Scenario theme");
    // This entry comes from pauseSession when the list is opened. It is separate from the "paused"
    // entry that each opening of the menu makes.
    EXPECT_EQ(std::count(log.begin(), log.end(), "session paused"), 1);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    ASSERT_NE(briefing, nullptr);
    // This flag sends the start event to loadInPlace. It serves one start only and is false again
    // afterwards.
    EXPECT_TRUE(briefing->mRestartInPlace);
    EXPECT_FALSE(briefing->mViewedDuringGame);
    EXPECT_EQ(ZVGetScenarioLoadReturnForm(), in);
    // Written directly, in place of choosing a line in the load screen; the start event must hand
    // over this path unchanged.
    briefing->mScenarioFile = "data\\Scenarios\\Ford.scn";
    ZVUIESIEStart start;
    start.ProcessEvent(nullptr, nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"data\\Scenarios\\Ford.scn"}));
    EXPECT_FALSE(briefing->mRestartInPlace);
    ZVUIESCLECancel cancel;
    cancel.ProcessEvent(load, nullptr);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), in);
    // Not on a client.
    host = false;
    // As a client the press has no effect, and the menu remains the current form.
    Open();
    Press(kzvMenuLoadScenario);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), menu);
    // The return form is kept outside the fixture and would otherwise point to a form of a test
    // that has ended.
    ZVSetScenarioLoadReturnForm(nullptr);
    ZVGetScenarioServices() = ZVScenarioServices();
}

TEST_F(InGameMenuTest, ExitAsksItsQuestionAndSettingsOpenTheOptionsInGame)
{
    Open();
    Press(kzvMenuLeave);
    EXPECT_EQ(Answer(true), "text 10095");
    EXPECT_EQ(log.back(), "leave");
    // With this flag set the exit question changes from text 10095 to text 10043.
    ZVGetInGameMenuServices().setupFlag = [] { return true; };
    manager->PopAll();
    manager->Push(in, false);
    Open();
    Press(kzvMenuLeave);
    // Refusing the question leaves the menu in place, so the settings button can be pressed next.
    EXPECT_EQ(Answer(false), "text 10043");
    Press(kzvMenuSettings);
    // The settings button gives the options form an open event marked as in game, then shows that
    // form.
    auto* open = dynamic_cast<ZVUIEGSEOpen*>(options->GetFormOpenEvent());
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetInGame());
    EXPECT_EQ(manager->GetCurrentForm(), options);
}

} // namespace

#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

TEST_F(InGameMenuTest, SaveFromTheMenuOpensTheSaveFormWithTheFolderListedAndSaves)
{
    UIStyledText style;
    std::vector<UWideString> none;
    UIForm* save = AddForm(kzvFormSaveLoad, 8);
    auto* list = Put(save, 0, new UILBString(kzvSaveFileList, none, &style, false, GERectangle(0L, 0L, 100L, 100L), save,
                                             kzvSaveFileList, 0, 0, 1));
    UIEditBox* name = AddEditBox(save, kzvSaveNameBox);
    const UWideString last = gRegistrySettings.mLastGameFile;
    gRegistrySettings.mLastGameFile = "t1";
    std::vector<std::string> saved;
    ZVSaveServices& services = ZVGetSaveServices();
    services.listFiles = [](const UWideString& folder, const UWideString& extension) {
        // These checks run whenever the save form asks for its files, and so cover the folder and
        // extension it asks for.
        EXPECT_EQ(std::string(folder), "data\\Saved Games\\");
        EXPECT_EQ(std::string(extension), ".zvs");
        return std::vector<UWideString>{UWideString("early"), UWideString("t1")};
    };
    // No name counts as taken, so the save goes through within the single event processed below.
    services.fileExists = [](const UWideString&, const UWideString&) { return false; };
    services.saveEverywhere = [&](const UWideString& folder, const UWideString& file, const UWideString& ext) {
        saved.push_back(std::string(folder) + std::string(file) + std::string(ext));
        return true;
    };
    services.gameRunning = [] { return true; };
    Open();
    Press(kzvMenuSave);
    Cycles(2);
    ASSERT_EQ(manager->GetCurrentForm(), save);
    EXPECT_FALSE(manager->IsFormOnStack(menu)); // swapped for the menu
    // Starts at a line that a list of two names cannot have, so the 1 must have been written by
    // the call, whose result of 0 reports success.
    unsigned long line = 9;
    ASSERT_EQ(list->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u); // the last name
    name->SetText(UWideString("t2"));
    UIEvent* press = manager->CreateControlEvent(save, 14);
    ASSERT_NE(press, nullptr);
    press->ProcessEvent(save, nullptr);
    press->Dereference();
    // The folder, the typed name and the extension arrive as three separate parts and are joined
    // only by the callback above.
    EXPECT_EQ(saved, (std::vector<std::string>{"data\\Saved Games\\t2.zvs"}));
    gRegistrySettings.mLastGameFile = last;
    ZVGetSaveServices() = ZVSaveServices();
    // The saving mark is global like the services and the last file name, so it is cleared for the
    // tests that follow.
    ZVSetSaveInProgress(false);
}

} // namespace
