// The editor's file actions: quick save and quick load through the shared
// action, test play only from a test file that was written, exit with its
// question and the save-then-exit answer.

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "corvane/ui/UIButton.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

class FileActionsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        auto& s = ZVGetScenarioEditorServices();
        s.saveGame = [this](const UWideString& folder, const UWideString& name, UWideString& error) {
            calls.push_back("save " + std::string(static_cast<const char*>(folder)) + static_cast<const char*>(name));
            if (!saveWorks) error = "disk full";
            return saveWorks;
        };
        s.loadGame = [this](const UWideString& folder, const UWideString& name, UWideString& error) {
            calls.push_back("load " + std::string(static_cast<const char*>(folder)) + static_cast<const char*>(name));
            if (!loadWorks) error = "damaged";
            return loadWorks;
        };
        s.startTestPlay = [this](const UWideString& file) {
            calls.push_back("test " + std::string(static_cast<const char*>(file)));
        };
    }
    // Runs queued actions and posted messages until nothing is left (the
    // worker's relays included), bounded.
    void Settle()
    {
        for (int i = 0; i < 200; ++i) {
            Cycles(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> calls;
    bool saveWorks = true;
    bool loadWorks = true;
};

TEST_F(FileActionsTest, QuickSaveAndQuickLoadUseTheOneFileAndRefreshThePage)
{
    editor->Open();
    ZVUIFSEMainGroup* page = editor->GetCurrentPage();
    const uint32_t applies = page->GetApplyCount();
    editor->GetFileButton(kzvSEQuickSaveButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"save ZVQuickSave.scn"});
    EXPECT_EQ(page->GetApplyCount(), applies + 1);
    EXPECT_TRUE(editor->GetQuickAction()->GetSucceeded());
    calls.clear();
    const uint32_t refreshes = page->GetRefreshCount();
    const uint32_t prepared = page->GetPrepareReloadCount();
    editor->GetFileButton(kzvSEQuickLoadButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"load ZVQuickSave.scn"});
    EXPECT_EQ(page->GetPrepareReloadCount(), prepared + 1);
    EXPECT_EQ(page->GetRefreshCount(), refreshes + 1);
    EXPECT_FALSE(editor->GetInputBlocked());
}

TEST_F(FileActionsTest, AFailedQuickLoadStillUnblocksTheEditor)
{
    loadWorks = false;
    editor->Open();
    editor->GetFileButton(kzvSEQuickLoadButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"load ZVQuickSave.scn"});
    EXPECT_FALSE(editor->GetQuickAction()->GetSucceeded());
    EXPECT_FALSE(editor->GetInputBlocked());
    // The editor still saves.
    calls.clear();
    editor->GetFileButton(kzvSEQuickSaveButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"save ZVQuickSave.scn"});
}

// A quick save that cannot be written says so, naming the file and why;
// the editor stays and saves again once the file can be written.
TEST_F(FileActionsTest, AQuickSaveThatIsNotWrittenSaysSoAndTheEditorStays)
{
    saveWorks = false;
    manager->Push(editor, false);
    editor->GetFileButton(kzvSEQuickSaveButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"save ZVQuickSave.scn"});
    EXPECT_FALSE(editor->GetQuickAction()->GetSucceeded());
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr) << "the failed quick save is told";
    const std::string text(static_cast<const char*>(box->GetMessage()));
    EXPECT_NE(text.find("ZVQuickSave.scn"), std::string::npos) << text;
    EXPECT_NE(text.find("disk full"), std::string::npos) << text;
    manager->Pop(false);
    EXPECT_EQ(manager->GetCurrentForm(), editor);
    EXPECT_FALSE(editor->GetInputBlocked());
    // Written, it shows nothing.
    saveWorks = true;
    calls.clear();
    editor->GetFileButton(kzvSEQuickSaveButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"save ZVQuickSave.scn"});
    EXPECT_EQ(manager->GetCurrentForm(), editor);
}

// The quick load's hand-over pauses the drawing while the world is
// replaced; the load gives it back, loaded or refused, and the editor's
// screen (and a game tested from it) is drawn again.
TEST_F(FileActionsTest, TheQuickLoadPausesTheDrawingUntilTheWorldIsReplaced)
{
    bool paused = false;
    ui->GetServices().pauseRendering = [&paused] { paused = true; };
    ui->GetServices().resumeRendering = [&paused] { paused = false; };
    ui->GetServices().isRenderingPaused = [&paused] { return paused; };
    bool pausedWhileLoading = false;
    ZVGetScenarioEditorServices().loadGame = [&](const UWideString&, const UWideString&, UWideString& error) {
        pausedWhileLoading = paused;
        if (!loadWorks) error = "damaged";
        return loadWorks;
    };
    editor->Open();
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "loaded" : "refused");
        loadWorks = works;
        pausedWhileLoading = false;
        editor->GetFileButton(kzvSEQuickLoadButton)->FireTriggerEvent(kzvTriggerReleased);
        Settle();
        EXPECT_EQ(editor->GetQuickAction()->GetSucceeded(), works);
        EXPECT_TRUE(pausedWhileLoading);
        EXPECT_FALSE(paused);
        EXPECT_EQ(ui->GetRenderingPauseCount(), 0u);
        EXPECT_EQ(editor->GetQuickAction()->GetRenderingHolds(), 0u);
        EXPECT_FALSE(editor->GetInputBlocked());
        if (!works) manager->Pop(false);
    }
    // A quick save afterwards pauses nothing it leaves paused.
    editor->GetFileButton(kzvSEQuickSaveButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_FALSE(paused);
    EXPECT_EQ(ui->GetRenderingPauseCount(), 0u);
}

// A file picked on the load screen pauses the drawing while it loads, as
// the quick load does (the old world's media go meanwhile), and gives it
// back whether the file loads or is refused.
TEST_F(FileActionsTest, AFilePickedOnTheLoadScreenPausesTheDrawingWhileItLoads)
{
    bool paused = false;
    ui->GetServices().pauseRendering = [&paused] { paused = true; };
    ui->GetServices().resumeRendering = [&paused] { paused = false; };
    ui->GetServices().isRenderingPaused = [&paused] { return paused; };
    bool pausedWhileLoading = false;
    ZVGetScenarioEditorServices().loadGame = [&](const UWideString&, const UWideString&, UWideString& error) {
        pausedWhileLoading = paused;
        if (!loadWorks) error = "damaged";
        return loadWorks;
    };
    editor->Open();
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "loaded" : "refused");
        loadWorks = works;
        pausedWhileLoading = false;
        ZVSELoadPickedFile(UWideString("data\\Scenarios\\"), UWideString("Picked.scn"));
        Settle();
        EXPECT_TRUE(pausedWhileLoading);
        EXPECT_FALSE(paused);
        EXPECT_EQ(ui->GetRenderingPauseCount(), 0u);
        EXPECT_FALSE(editor->GetInputBlocked());
        if (!works) manager->Pop(false);
    }
    // The leaving that follows pauses the drawing of its own.
    ui->GetServices().pauseRendering = nullptr;
    ui->GetServices().resumeRendering = nullptr;
    ui->GetServices().isRenderingPaused = nullptr;
}

// A file picked on the load screen loads into the editor in place: the
// screens over the editor go, the page lets go of the old world and is
// refreshed; a refused file shows a message naming it and why, and the
// editor takes input again.
TEST_F(FileActionsTest, AFilePickedOnTheLoadScreenLoadsInPlaceOrIsRefusedByName)
{
    manager->Push(editor, false);
    ZVUIFSEMainGroup* page = editor->GetCurrentPage();
    // A screen over the middle of the editor, as the load screen stands
    // (one covering it whole would close and open it again; the editor
    // takes the screen's size, which the headless manager lacks).
    editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    auto* screen = new UIForm(4, 1, manager, 0x7777, false);
    screen->SetRectangle(GERectangle(210L, 130L, 589L, 359L));
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "loads" : "refused");
        loadWorks = works;
        calls.clear();
        manager->Push(screen, false);
        const uint32_t prepared = page->GetPrepareReloadCount(), refreshes = page->GetRefreshCount();
        ZVSELoadPickedFile(UWideString("data\\Scenarios\\"), UWideString("Picked.scn"));
        Settle();
        EXPECT_EQ(calls, std::vector<std::string>{"load data\\Scenarios\\Picked.scn"});
        EXPECT_EQ(page->GetPrepareReloadCount(), prepared + 1);
        EXPECT_EQ(page->GetRefreshCount(), refreshes + 1);
        EXPECT_FALSE(manager->IsFormOnStack(screen));
        EXPECT_FALSE(editor->GetInputBlocked());
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        if (works) {
            EXPECT_EQ(manager->GetCurrentForm(), editor);
            continue;
        }
        ASSERT_NE(box, nullptr);
        const std::string text(static_cast<const char*>(box->GetMessage()));
        EXPECT_NE(text.find("Picked.scn"), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
        manager->Pop(false);
        EXPECT_EQ(manager->GetCurrentForm(), editor);
    }
    delete screen;
}

// The file loaded decides what the editor works on: a scenario file after a
// ".scn", a saved game after a ".zvs" (so the saved-game load, save and test
// paths are reached); a refused file leaves the target as it was.
TEST_F(FileActionsTest, TheLoadedFileDecidesWhetherTheEditorWorksOnAScenarioOrASavedGame)
{
    manager->Push(editor, false);
    struct Case {
        const char* name;
        const char* folder;
        const char* file;
        bool works;
        uint32_t before;
        uint32_t after;
    } const cases[] = {
        {"a saved game", "data\\Saved Games\\", "Picked.zvs", true, 1, 0},
        {"a scenario after a saved game", "data\\Scenarios\\", "Picked.scn", true, 0, 1},
        {"a saved game, upper case", "data\\Saved Games\\", "PICKED.ZVS", true, 1, 0},
        {"a refused saved game", "data\\Saved Games\\", "Picked.zvs", false, 1, 1},
        {"a refused scenario", "data\\Scenarios\\", "Picked.scn", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->mEditingTarget = c.before;
        loadWorks = c.works;
        ZVSELoadPickedFile(UWideString(c.folder), UWideString(c.file));
        Settle();
        EXPECT_EQ(manager->mEditingTarget, c.after);
        if (!c.works) manager->Pop(false);
        EXPECT_EQ(manager->GetCurrentForm(), editor);
    }
    // Working on a saved game, the Test button starts nothing and says why.
    loadWorks = true;
    ZVSELoadPickedFile(UWideString("data\\Saved Games\\"), UWideString("Picked.zvs"));
    Settle();
    calls.clear();
    editor->GetFileButton(kzvSETestButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{});
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(box->GetMessage())), "text 61590 %s");
    manager->Pop(false);
    manager->mEditingTarget = 1;
}

// A file named on the save screen is written under the folder and name,
// the page's edits first; the save screen goes; a failed save shows a
// message naming the file and why.
TEST_F(FileActionsTest, AFileNamedOnTheSaveScreenIsSavedWithThePagesEditsOrNamedWhenItFails)
{
    manager->Push(editor, false);
    ZVUIFSEMainGroup* page = editor->GetCurrentPage();
    editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    auto* screen = new UIForm(3, 1, manager, 0x7777, false);
    screen->SetRectangle(GERectangle(210L, 130L, 589L, 359L));
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "saved" : "refused");
        saveWorks = works;
        calls.clear();
        manager->Push(screen, false);
        const uint32_t applies = page->GetApplyCount();
        ZVSESavePickedFile(UWideString("data\\Scenarios\\"), UWideString("Made In Editor.scn"));
        Settle();
        EXPECT_EQ(calls, std::vector<std::string>{"save data\\Scenarios\\Made In Editor.scn"});
        EXPECT_EQ(page->GetApplyCount(), applies + 1);
        EXPECT_FALSE(manager->IsFormOnStack(screen));
        EXPECT_FALSE(editor->GetInputBlocked());
        if (works) {
            EXPECT_EQ(manager->GetCurrentForm(), editor);
            continue;
        }
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr);
        const std::string text(static_cast<const char*>(box->GetMessage()));
        EXPECT_NE(text.find("Made In Editor.scn"), std::string::npos) << text;
        EXPECT_NE(text.find("disk full"), std::string::npos) << text;
        manager->Pop(false);
        EXPECT_EQ(manager->GetCurrentForm(), editor);
    }
    delete screen;
}

TEST_F(FileActionsTest, TestPlayStartsOnlyFromAWrittenTestFile)
{
    struct Case {
        const char* name;
        bool saveWorks;
        std::vector<std::string> calls;
        bool editorStays;
    } const cases[] = {
        {"the test file cannot be written", false, {"save data\\Scenarios\\text 30682 %s.scn"}, true},
        {"the test file is written", true,
         {"save data\\Scenarios\\text 30682 %s.scn", "test data\\Scenarios\\text 30682 %s.scn"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        saveWorks = c.saveWorks;
        editor->Open();
        ASSERT_NE(editor->GetWorkerThread(), nullptr);
        editor->GetFileButton(kzvSETestButton)->FireTriggerEvent(kzvTriggerReleased);
        Settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(editor->GetWorkerThread() != nullptr, c.editorStays);
        EXPECT_EQ(editor->GetInputBlocked(), !c.editorStays);
        if (c.editorStays) StopWorker();
        ASSERT_TRUE(WaitForWorkers());
    }
}

// A saved game has no test scenario to play: the Test button writes and
// starts nothing, says why, and the editor keeps its worker and its input.
TEST_F(FileActionsTest, TestingASavedGameSaysWhyNothingStartsAndTheEditorStays)
{
    manager->mEditingTarget = 2;
    manager->Push(editor, false);
    ASSERT_NE(editor->GetWorkerThread(), nullptr);
    editor->GetFileButton(kzvSETestButton)->FireTriggerEvent(kzvTriggerReleased);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_NE(editor->GetWorkerThread(), nullptr);
    EXPECT_FALSE(editor->GetInputBlocked());
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(box->GetMessage())), "text 61590 %s");
    manager->Pop(false);
    EXPECT_EQ(manager->GetCurrentForm(), editor);
    manager->mEditingTarget = 1;
}

TEST_F(FileActionsTest, ExitLeavesThroughTheWorkerAndASaveFirstWaitsForTheNextOpening)
{
    int leaves = 0;
    ZVGetScenarioEditorServices().leaveToFrontEnd = [&leaves] { ++leaves; };
    editor->Open();
    // The save-then-exit answer: the save screen first, the exit when the
    // editor opens again.
    editor->SetExitPending(true);
    editor->Open();
    Settle();
    EXPECT_FALSE(editor->GetExitPending());
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(editor->GetWorkerThread(), nullptr);
    EXPECT_EQ(editor->GetCurrentRow(), 0u);
    ASSERT_TRUE(WaitForWorkers());
    ZVGetScenarioEditorServices().leaveToFrontEnd = nullptr;
}

// The exit question asks with the box's own Yes, No and Cancel (not with
// texts of other screens).
TEST_F(FileActionsTest, TheExitQuestionAnswersWithYesNoAndCancel)
{
    const auto text = [](const UWideString& t) { return std::string(static_cast<const char*>(t)); };
    ZVSEEExitScenario exit;
    exit.ProcessEvent(editor, nullptr);
    Cycles(2);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetKind(), ZVUIFError::kYesNoCancel);
    EXPECT_EQ(text(box->GetMessage()), text(ZVScreenText(10014)));
    // The box's defaults (the manager's table; this one has none), never
    // the save screen's or the lobby's texts.
    EXPECT_NE(text(box->GetFirstButtonText()), text(ZVScreenText(10015)));
    EXPECT_NE(text(box->GetSecondButtonText()), text(ZVScreenText(10016)));
    manager->PopAll();
    Cycles(2);
}

} // namespace
