// The game's start, end and display handlers of the interface thread over
// fixture forms: where the loading form opens, which form a finished game
// leaves, when the display mode changes, what a saved game that fails its
// check leaves alone, and that leaving a game whose data are still loading
// does not deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The handlers find forms by ID, so these numbers must match the forms made in SetUp. Form 23,
// written out in the tests, is the loading form.
constexpr unsigned long kMainMenu = 12;
constexpr unsigned long kInGame = 11;

// An event that counts its runs.
class CountingEvent : public UIEvent {
public:
    // The event only borrows the counter, which has to outlive every form that may still run the
    // event.
    explicit CountingEvent(int* runs) : mRuns(runs) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        ++*mRuns;
        return 0;
    }

private:
    int* mRuns;
};

// Counts living actions: up in the constructor, down in the destructor. The protected destructor
// leaves Dereference as the way to release one, so a count of 0 means that all references were
// given up.
class CountingAction : public ZVAction {
public:
    explicit CountingAction(int* alive) : ZVAction(true), mAlive(alive) { ++*mAlive; }
    long Execute() override { return 0; }
    long Reverse() override { return 0; }

protected:
    ~CountingAction() override { --*mAlive; }

private:
    int* mAlive;
};

// Puts a real manager and user interface over bare forms and replaces the outside services with
// counters. Tests either call the interface directly and look at once, or post a message and run
// Cycles() before looking.
class GameLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        // Every form that a test stacks or a handler opens must be listed here, because both look
        // it up by ID in the manager.
        for (unsigned long id : {kInGame, kMainMenu, 13ul, 19ul, 20ul, 23ul, 25ul, 26ul, 30ul, 43ul, 71ul}) {
            auto* form = new UIForm(1, 1, manager, id, false);
            manager->AddForm(form);
        }
        manager->mInGameForm = manager->GetFormByID(kInGame);
        ui = new ZVUserInterface;
        ui->SetUIManager(manager);
        gUserInterface = ui;
        gUIManager = manager;
        ZVUILifecycleServices& s = ui->GetLifecycleServices();
        // Each load gets a fresh event, and all of them count into openRuns; a test that loads
        // more than once sets the counter back first.
        s.makeLoadingOpenEvent = [this](bool) -> UIEvent* { return new CountingEvent(&openRuns); };
        // The configured mode equals the starting value of mode, so a restore changes nothing
        // until a test has moved to another mode.
        s.configuredMode = [](unsigned long& w, unsigned long& h, unsigned long& d) {
            w = 1024;
            h = 768;
            d = 32;
        };
        s.getVideoMode = [this](unsigned long& w, unsigned long& h, unsigned long& d) {
            w = mode[0];
            h = mode[1];
            d = mode[2];
            return true;
        };
        // Writes the array that getVideoMode reads, so the interface sees its own last change when
        // it compares modes.
        s.setVideoMode = [this](unsigned long w, unsigned long h, unsigned long d) {
            mode[0] = w;
            mode[1] = h;
            mode[2] = d;
            ++modeChanges;
            return true;
        };
        s.clearWorld = [this] { ++worldClears; };
    }
    void TearDown() override
    {
        // The globals are cleared before the objects they point to are deleted. The interface goes
        // before the manager because it was given a pointer to it.
        gUserInterface = nullptr;
        gUIManager = nullptr;
        manager->PopAll();
        delete ui;
        delete manager;
    }
    UIForm* Form(unsigned long id) const { return manager->GetFormByID(id); }
    // Lists forms from the bottom up and pushes them straight through the manager, so the stack is
    // ready without running a cycle. StackIds() reads back in the same order.
    void Stack(std::initializer_list<unsigned long> ids)
    {
        manager->PopAll();
        for (unsigned long id : ids) manager->Push(Form(id), false);
    }
    std::vector<unsigned long> StackIds() const
    {
        std::vector<unsigned long> ids;
        for (const UIForm* form : manager->GetFormStack()) ids.push_back(form->GetFormID());
        return ids;
    }
    // Post only queues a message, and RunCycle is what handles it. More than one cycle is run so
    // that follow-up messages are reached as well.
    void Cycles(int n = 3)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }

    ZVUIManager* manager = nullptr;
    ZVUserInterface* ui = nullptr;
    int openRuns = 0;
    int modeChanges = 0;
    int worldClears = 0;
    unsigned long mode[3] = {1024, 768, 32};
};

// Forms such as 13 or 26 are replaced: {12, 13} becomes {12, 23}. Form 30 is not one of them, so
// it stays and 23 goes on top, and a loading form already on top stays alone.
TEST_F(GameLifecycle, LoadingSwapsAStartFormRunsAgainOnItselfElsePushes)
{
    struct Case {
        std::initializer_list<unsigned long> before;
        std::vector<unsigned long> after;
    } cases[] = {
        {{kMainMenu, 13}, {kMainMenu, 23}}, {{kMainMenu, 19}, {kMainMenu, 23}}, {{kMainMenu, 20}, {kMainMenu, 23}},
        {{kMainMenu, 26}, {kMainMenu, 23}}, {{kMainMenu, 43}, {kMainMenu, 23}}, {{kMainMenu, 71}, {kMainMenu, 23}},
        {{kMainMenu, 23}, {kMainMenu, 23}}, {{kMainMenu, 30}, {kMainMenu, 30, 23}}, {{kMainMenu}, {kMainMenu, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.after));
        Stack(c.before);
        openRuns = 0;
        // Cleared before each case so that the true expected below can only come from the handler.
        ui->mGameRunning = false;
        ui->Post(kzvuiStartLoadingGame, 0, 0);
        Cycles();
        EXPECT_EQ(StackIds(), c.after);
        EXPECT_TRUE(ui->mGameRunning);
        // The load's event runs once: as the form opens, or on the form
        // already showing (which is not opened a second time).
        EXPECT_EQ(openRuns, 1);
    }
}

TEST_F(GameLifecycle, EndGameLeavesThePostGameFormOnlyWhenItHasSomethingToShow)
{
    // The post-game form needs more than one record and the option set; failing either, the game
    // ends on the main menu. Form 43 on top of the game is closed in every case, and with no
    // target the in-game form itself stays.
    struct Case {
        const char* label;
        unsigned long target; // 0: none
        uint32_t records;
        bool option;
        std::vector<unsigned long> after;
    } cases[] = {
        {"post-game, one record", 25, 1, true, {kMainMenu}},
        {"post-game, option clear", 25, 3, false, {kMainMenu}},
        {"post-game shown", 25, 3, true, {kMainMenu, 25}},
        {"another form", 30, 3, true, {kMainMenu, 30}},
        {"no target", 0, 3, true, {kMainMenu, kInGame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stack({kMainMenu, kInGame, 43});
        ZVUILifecycleServices& s = ui->GetLifecycleServices();
        s.postGameRecordCount = [&c] { return c.records; };
        s.postGameOption = [&c] { return c.option; };
        int alive = 0;
        for (int i = 0; i < 2; ++i) {
            ZVAction* action = new CountingAction(&alive);
            ui->AddAction(action);
            // Leaves the interface with the only reference, so alive drops to 0 only if EndGame
            // releases the actions it had waiting.
            action->Dereference();
        }
        ui->mGameRunning = true;
        worldClears = 0;
        // Called directly and not posted, so the stack and the flags can be checked without
        // running a cycle.
        ui->EndGame(c.target != 0 ? Form(c.target) : nullptr, false);
        EXPECT_EQ(StackIds(), c.after);
        EXPECT_FALSE(ui->mGameRunning);
        // The world is cleared once in each case, also when no form is named to go to.
        EXPECT_EQ(worldClears, 1);
        EXPECT_EQ(ui->GetActionCount(), 0u);
        EXPECT_EQ(alive, 0);
    }
}

TEST_F(GameLifecycle, AnEqualDisplayModeIsNotSetAgain)
{
    Stack({kMainMenu});
    // The same size and depth that the fixture starts with, so no change is counted.
    ui->SetDisplayMode(1024, 768, 32);
    EXPECT_EQ(modeChanges, 0);
    ui->SetDisplayMode(800, 600, 32);
    EXPECT_EQ(modeChanges, 1);
    // Each restore goes back to the configured mode once.
    ui->Post(kzvuiRestoreDisplayAndPop, 0, 0);
    Cycles();
    EXPECT_EQ(modeChanges, 2);
    EXPECT_EQ(mode[0], 1024u);
    EXPECT_TRUE(StackIds().empty());
    // The display is already back at 1024 x 768 and the stack is empty; a second restore has to
    // cope with both and set no mode.
    ui->Post(kzvuiRestoreDisplayAndPop, 0, 0);
    Cycles();
    EXPECT_EQ(modeChanges, 2);
}

// A mode change resets the device: drawing is paused while it runs, also
// where the caller did not pause it (the end of a game), and resumed after.
TEST_F(GameLifecycle, ADisplayModeChangesWhileDrawingIsPaused)
{
    int pauses = 0, resumes = 0;
    uint32_t pausedDuringChange = 0;
    ui->GetServices().pauseRendering = [&] { ++pauses; };
    ui->GetServices().resumeRendering = [&] { ++resumes; };
    // Reads the pause count from inside the change, the one moment when it must be 1; after the
    // call it is 0 again. It also stores the new mode, which the equal-mode check further down
    // depends on.
    ui->GetLifecycleServices().setVideoMode = [&](unsigned long w, unsigned long h, unsigned long d) {
        pausedDuringChange = ui->GetRenderingPauseCount();
        mode[0] = w;
        mode[1] = h;
        mode[2] = d;
        return true;
    };
    Stack({kMainMenu});
    ui->SetDisplayMode(800, 600, 32);
    EXPECT_EQ(pausedDuringChange, 1u);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(ui->GetRenderingPauseCount(), 0u);
    // An equal mode changes nothing and pauses nothing.
    ui->SetDisplayMode(800, 600, 32);
    EXPECT_EQ(pauses, 1);
}

TEST_F(GameLifecycle, RestoreAndPopToTheGivenForm)
{
    Stack({kMainMenu, 30, 43, 26});
    // The form travels as a pointer in the second parameter. Everything above it is popped and the
    // form itself stays: {12, 30, 43, 26} becomes {12, 30}.
    ui->Post(kzvuiRestoreDisplayAndPopTo, 0, reinterpret_cast<uintptr_t>(Form(30)));
    Cycles();
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 30}));
    // With no form given, form 30 is popped as well and the main menu remains.
    ui->Post(kzvuiRestoreDisplayAndPopTo, 0, 0);
    Cycles();
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu}));
}

TEST_F(GameLifecycle, ASavedGameThatFailsItsCheckShowsItsTextAndChangesNothing)
{
    ZVUILifecycleServices& s = ui->GetLifecycleServices();
    // These counters run through all three parts of the test, so the 1 expected at the end also
    // covers the two failed loads.
    int stops = 0, hosts = 0, headers = 0;
    s.stopSimulation = [&] { ++stops; };
    s.makeLocalHost = [&] { ++hosts; };
    s.checkSavedGame = [](const FSFileSpec&, UWideString& error) {
        error = UWideString("The saved game is damaged.");
        return false;
    };
    s.loadSavedGameHeader = [&](const FSFileSpec&, UWideString&) {
        ++headers;
        return true;
    };
    Stack({kMainMenu, 26});
    // The file is made on the heap because the message is handled later, in a cycle. The pointer
    // is handed over with the message and the test does not free it.
    auto* file = new FSFileSpec(UWideString("C:\\Saved Games\\broken.sav"));
    ui->Post(kzvuiLoadSavedGame, reinterpret_cast<uintptr_t>(file), 0);
    Cycles();
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMessage(), UWideString("The saved game is damaged."));
    // The check has to come before anything that disturbs the present state: no simulation
    // stopped, no host made, no header read.
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(hosts, 0);
    EXPECT_EQ(headers, 0);
    EXPECT_FALSE(ui->mGameRunning);

    // A header that does not load: string 7153, and still nothing else.
    manager->PopAll();
    s.checkSavedGame = [](const FSFileSpec&, UWideString&) { return true; };
    s.loadSavedGameHeader = [](const FSFileSpec&, UWideString&) { return false; };
    Stack({kMainMenu, 26});
    ui->Post(kzvuiLoadSavedGame, reinterpret_cast<uintptr_t>(new FSFileSpec(UWideString("C:\\x.sav"))), 0);
    Cycles();
    box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMessage(), UWideString("7153"));
    // Still 0, so the header too is read before the simulation is stopped.
    EXPECT_EQ(stops, 0);

    // A good one: the simulation stops, a host is made, the map type is the
    // header's and the loading form takes the start form's place.
    manager->PopAll();
    // Starts at 0 so that the 1 expected below proves that the map type was set.
    int32_t kind = 0;
    s.loadSavedGameHeader = [](const FSFileSpec&, UWideString& map) {
        map = UWideString("Coast.SCN");
        return true;
    };
    s.setMapType = [&kind](int32_t k, const UWideString&) { kind = k; };
    Stack({kMainMenu, 26});
    ui->Post(kzvuiLoadSavedGame, reinterpret_cast<uintptr_t>(new FSFileSpec(UWideString("C:\\y.sav"))), 0);
    Cycles();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(hosts, 1);
    EXPECT_EQ(kind, 1);
    // Form 26 is replaced and not covered, as when a load is started from it without a saved game.
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 23}));
}

// The pre-loading thread's load takes the world write lock; a game left
// while it loads must wait for it outside that lock.
TEST_F(GameLifecycle, LeavingAGameWhoseDataStillLoadEnds)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    ASSERT_NE(lock, nullptr);
    // Stands for a load that needs the write lock to finish. If LeaveGame held the world lock
    // while waiting here, the thread could not get it and join would never return.
    ui->GetLifecycleServices().waitForPreLoader = [lock] {
        std::thread loader([lock] {
            lock->WriteLock();
            lock->WriteUnlock();
        });
        loader.join();
    };
    Stack({kMainMenu, kInGame});
    const auto start = std::chrono::steady_clock::now();
    ui->LeaveGame(30);
    // Bounds only a slow exit. A real deadlock never reaches this line and shows as a test that
    // hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 30}));
}

TEST_F(GameLifecycle, ShowingTheGameKeepsDrawingPausedUntilTheClientStarts)
{
    int pauses = 0, resumes = 0, responses = 0;
    ui->GetServices().pauseRendering = [&] { ++pauses; };
    ui->GetServices().resumeRendering = [&] { ++resumes; };
    ui->GetLifecycleServices().sendLoadMainScreenResponse = [&] { ++responses; };
    Stack({kMainMenu, 23});
    ui->mGameRunning = true;
    // The in-game form takes the place of the loading form, and the response is sent once.
    ui->Post(kzvuiLoadingFinished, 0, 0);
    Cycles();
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, kInGame}));
    EXPECT_EQ(responses, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 0);
    // One pause outlives the handler on purpose: the game form is up but drawing waits until the
    // hold is released, which is what brings the single resume.
    EXPECT_EQ(ui->GetRenderingPauseCount(), 1u);
    ui->ReleaseRenderingHold();
    EXPECT_EQ(resumes, 1);
}

TEST_F(GameLifecycle, ALostScenarioAsksToPlayAgainAndYesRestarts)
{
    Stack({kMainMenu, kInGame});
    int restarts = 0;
    // Catches the restart message so that the answer can be tested without running a restart, and
    // checks that it asks for the variant with parameter 1.
    ui->RegisterHandler(kzvuiRestartGame, [&](ZVUserInterface&, const ZVUIMessage& m) {
        EXPECT_EQ(m.mParameter1, 1u);
        ++restarts;
    });
    ui->Post(kzvuiScenarioEnded, 2, 1);
    Cycles();
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMessage(), UWideString("10078"));
    // Yes is the box's OK button. Pressing it leads to a message, so the restart is counted only
    // after more cycles.
    box->GetOkButton()->ButtonUp();
    Cycles();
    EXPECT_EQ(restarts, 1);
}

// Parameter 1 chooses the variant: 1 opens the loading form with the black background event and
// marks the game as running, 0 does neither. Both leave the old game form for {12, 23}.
TEST_F(GameLifecycle, ARestartHostsAgainAndOpensTheLoadingFormOverTheMenu)
{
    struct Case {
        bool black;
        bool running;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.black);
        ZVUILifecycleServices& s = ui->GetLifecycleServices();
        int hosts = 0, stops = 0, starts = 0, blacks = 0;
        bool restartingWhileHosting = false;
        s.stopSimulation = [&] { ++stops; };
        // Looks at mHostRestarting while the host is being made, since the flag is set only for
        // that time and is false again once the restart is done.
        s.makeLocalHost = [&] {
            ++hosts;
            restartingWhileHosting = ui->mHostRestarting;
        };
        s.sendStartLoading = [&] { ++starts; };
        s.makeBlackBackgroundOpenEvent = [&]() -> UIEvent* {
            ++blacks;
            return new CountingEvent(&openRuns);
        };
        Stack({kMainMenu, kInGame});
        openRuns = 0;
        ui->Post(kzvuiRestartGame, c.black ? 1 : 0, 0);
        Cycles();
        EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 23}));
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(hosts, 1);
        EXPECT_TRUE(restartingWhileHosting);
        EXPECT_FALSE(ui->mHostRestarting);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(blacks, c.black ? 1 : 0);
        // Both kinds of open event count here, so 1 means that the black event ran in place of the
        // usual one and not in addition to it.
        EXPECT_EQ(openRuns, 1);
        // The first case leaves the flag true, so the second shows that a restart without black
        // clears it.
        EXPECT_EQ(ui->mGameRunning.load(), c.running);
        EXPECT_EQ(worldClears, 1);
        // The counter belongs to the fixture and is not reset between cases, unlike the local ones
        // above.
        worldClears = 0;
    }
}

TEST_F(GameLifecycle, TheEditorsLoadPushesTheLoadingFormOnce)
{
    Stack({kMainMenu});
    // Set first so that the false expected below shows the editor's load clearing it, where a
    // game's load sets it.
    ui->mGameRunning = true;
    ui->Post(kzvuiStartLoadingEditor, 0, 0);
    Cycles();
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 23}));
    EXPECT_FALSE(ui->mGameRunning);
    // At 800 x 600, the configured depth.
    EXPECT_EQ(mode[0], 800u);
    // The depth is the 32 given by configuredMode; only width and height are fixed for the editor.
    EXPECT_EQ(mode[2], 32u);
    // The loading form now lies under form 30. Being anywhere on the stack is enough: it is
    // neither pushed again nor brought to the top.
    Stack({kMainMenu, 23, 30});
    ui->Post(kzvuiStartLoadingEditor, 0, 0);
    Cycles();
    EXPECT_EQ(StackIds(), (std::vector<unsigned long>{kMainMenu, 23, 30}));
}

} // namespace
