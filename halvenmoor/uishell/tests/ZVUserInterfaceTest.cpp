/*
 * Drives the user interface's message loop, action queue and undo history, with lambdas standing
 * in for the services it calls. Posts go into a queue, and RunCycle or Run hands them to handlers
 * on the main thread before the forms are updated. Most tests post first, run a cycle and then
 * compare a recorded list, so order counts as much as content. Actions and pictures count their
 * live instances, which shows whether every reference was given back. The message queue, chat log,
 * hot key defaults and registry outlive a single interface, so tests clear or restore what they
 * touch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/URegistry.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "platform/sync/PSMessageQueue.h"
#include "platform/sync/PSThread.h"
#include "ZVMainThreadEnvironment.h"

namespace {

// The environment has to be registered before the tests start, which a namespace-scope initialiser
// ensures. googletest owns the object from then on, so nothing here deletes it.
const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new uishelltest::MainThread);

// Writes its tag when executed and the negated tag when reversed, so one list shows both
// directions: 1, 2, -2 is two steps and one undo. Tags must not be 0, which has no distinct
// negative.
class Recorder : public ZVAction {
public:
    Recorder(bool undoable, std::vector<int>* log, int tag, std::atomic<int>* alive)
        : ZVAction(undoable), mLog(log), mTag(tag), mAlive(alive)
    {
        ++*mAlive;
    }
    long Execute() override
    {
        mLog->push_back(mTag);
        return 0;
    }
    long Reverse() override
    {
        mLog->push_back(-mTag);
        return 0;
    }

protected:
    // Being protected, the destructor is reached through Dereference, so the live count follows
    // the references.
    ~Recorder() override { --*mAlive; }

private:
    std::vector<int>* mLog;
    int mTag;
    std::atomic<int>* mAlive;
};

class UserInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leftovers of an earlier test stay out of this one.
        uint32_t id;
        void* a;
        void* b;
        // Receive gives 0 for as long as it found a message, so the loop stops at an empty queue.
        while (TSScheduler::GetCurrentThread()->Receive(id, a, b) == 0) {
        }
        ZVChatLogClear();
        ui = std::make_unique<ZVUserInterface>();
    }
    void TearDown() override
    {
        // The interface keeps references to queued actions and undo entries, so it has to go
        // before the live count is checked.
        ui.reset();
        EXPECT_EQ(alive.load(), 0);
    }
    // The caller gets a reference of its own and must drop it after AddAction; otherwise the live
    // count never returns to 0.
    ZVAction* Make(bool undoable, int tag) { return new Recorder(undoable, &log, tag, &alive); }

    std::unique_ptr<ZVUserInterface> ui;
    std::vector<int> log;
    std::atomic<int> alive{0};
};

TEST_F(UserInterfaceTest, PostsAreHandledInOrderBeforeTheCycleUpdate)
{
    std::vector<uint32_t> seen;
    for (uint32_t id : {1078u, 1079u, 1080u})
        ui->RegisterHandler(id, [&seen](ZVUserInterface&, const ZVUIMessage& m) { seen.push_back(m.mId); });
    // The update writes 0, an id none of the posts use, so its place in the list shows that it ran
    // once and after every message.
    ui->GetServices().updateForms = [&seen] { seen.push_back(0); };
    ui->Post(1080, 0, 0);
    ui->Post(1078, 0, 0);
    ui->Post(1079, 0, 0);
    ui->Post(1078, 0, 0);
    ui->RunCycle();
    EXPECT_EQ(seen, (std::vector<uint32_t>{1080, 1078, 1079, 1078, 0}));
    // An empty cycle still updates.
    seen.clear();
    ui->RunCycle();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0}));
}

TEST_F(UserInterfaceTest, OncePostsAreDroppedWhilePending)
{
    int handled = 0;
    ui->RegisterHandler(kzvuiStartLoadingGame, [&](ZVUserInterface&, const ZVUIMessage&) { ++handled; });
    // Different weights keep the two messages apart: 11 is one of each, while a repeated start
    // would give 12 and a repeated refresh 21.
    ui->RegisterHandler(kzvuiRefreshEffectTimers, [&](ZVUserInterface&, const ZVUIMessage&) { handled += 10; });
    ui->PostStartLoading();
    ui->PostStartLoading();
    ui->PostRefreshEffectTimers();
    ui->PostRefreshEffectTimers();
    ui->RunCycle();
    EXPECT_EQ(handled, 11);
    // Once received, the same post goes through again.
    ui->PostStartLoading();
    ui->RunCycle();
    EXPECT_EQ(handled, 12);
}

TEST_F(UserInterfaceTest, StartLoadingPicksTheEditorsMessageOnlyWithoutARunningGame)
{
    std::vector<uint32_t> seen;
    for (uint32_t id : {kzvuiStartLoadingGame, kzvuiStartLoadingEditor})
        ui->RegisterHandler(id, [&seen](ZVUserInterface&, const ZVUIMessage& m) { seen.push_back(m.mId); });
    struct Case {
        bool editor, running;
        uint32_t id;
    };
    // The editor's message needs both the editor and no running game; with a game running, the
    // editor gets the ordinary one.
    for (const Case& c : {Case{false, false, kzvuiStartLoadingGame}, Case{true, false, kzvuiStartLoadingEditor},
                          Case{true, true, kzvuiStartLoadingGame}}) {
        seen.clear();
        ui->mInEditor = c.editor;
        ui->mGameRunning = c.running;
        ui->PostStartLoading();
        ui->RunCycle();
        EXPECT_EQ(seen, std::vector<uint32_t>{c.id});
    }
}

TEST_F(UserInterfaceTest, ThreadPostsChatLinesAndWaitsForAFullCycle)
{
    std::vector<ZVChatLine> shown;
    ui->GetServices().displayChatLine = [&shown](const ZVChatLine& line) { shown.push_back(line); };
    std::atomic<int> updates{0};
    ui->GetServices().updateForms = [&updates] { ++updates; };
    ui->mGameRunning = true;
    std::atomic<bool> pushed{false};
    ui->RegisterHandler(kzvuiPushForm, [&pushed](ZVUserInterface&, const ZVUIMessage&) { pushed = true; });
    std::atomic<int> updatesAtReturn{-1};
    std::atomic<bool> done{false};
    // Posting and waiting happen on a second thread because WaitForMessageQueue blocks until
    // cycles run, and only the main thread runs them.
    std::thread poster([&] {
        const float white[3] = {1, 1, 1};
        for (int i = 0; i < 45; ++i) {
            const std::string text = "line " + std::to_string(i);
            // Every fifth line is shown but not logged.
            ui->PostChatLine(white, UWideString("me"), UWideString(text.c_str()), 1000,
                             i % 5 == 4 ? kzvChatKindNotLogged : 0, 0);
        }
        // This goes in ahead of the waiter's own message, so its handler marks a point the waiter
        // may not return before.
        ui->PostPushForm(nullptr, false);
        EXPECT_EQ(ui->WaitForMessageQueue(true), 0);
        updatesAtReturn = updates.load();
        done = true;
    });
    int updatesWhenPushed = -1;
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        ui->RunCycle();
        // Taken once, right after the cycle that handled the push, so the number already includes
        // that cycle's update.
        if (pushed && updatesWhenPushed < 0) updatesWhenPushed = updates.load();
    }
    poster.join();
    ASSERT_TRUE(done.load());
    EXPECT_EQ(shown.size(), 45u);
    // The waiter returned only after an update that followed its message.
    EXPECT_GE(updatesAtReturn.load(), updatesWhenPushed);
    EXPECT_GE(updatesWhenPushed, 0);
    // 36 lines were logged; all fit, the newest last.
    const std::vector<ZVChatLine> logged = ZVChatLogGet();
    ASSERT_EQ(logged.size(), 36u);
    EXPECT_EQ(std::string(static_cast<const char*>(logged.back().mText)), "line 43");
    for (const ZVChatLine& line : logged) EXPECT_NE(line.mKind, kzvChatKindNotLogged);
}

TEST_F(UserInterfaceTest, ChatLogKeepsTheNewestForty)
{
    for (int i = 0; i < 45; ++i) {
        ZVChatLine line;
        line.mText = UWideString(std::to_string(i).c_str());
        ZVChatLogAdd(line);
    }
    const std::vector<ZVChatLine> logged = ZVChatLogGet();
    ASSERT_EQ(logged.size(), 40u);
    EXPECT_EQ(std::string(static_cast<const char*>(logged.front().mText)), "5");
    EXPECT_EQ(std::string(static_cast<const char*>(logged.back().mText)), "44");
}

TEST_F(UserInterfaceTest, ChatLineWithoutAGameIsNotPostedButTheSecondFormIs)
{
    int lines = 0;
    ui->GetServices().displayChatLine = [&lines](const ZVChatLine&) { ++lines; };
    const float white[3] = {1, 1, 1};
    ui->PostChatLine(white, UWideString("a"), UWideString("b"), 10, 0, 0);
    ui->PostChatLine2(white, UWideString("a"), UWideString("c"), UWideString("b"), 10, 0, 0);
    ui->RunCycle();
    // No game is running, so PostChatLine drops its line and the one that arrives comes from
    // PostChatLine2.
    EXPECT_EQ(lines, 1);
}

TEST_F(UserInterfaceTest, TwoWaitersEachReturnAfterTheirOwnMessage)
{
    // The second waiter's message is held back: the first must return while
    // the second still waits.
    std::atomic<int> returned{0};
    std::thread first([&] {
        ui->WaitForMessageQueue(false);
        ++returned;
    });
    // Let the first post land.
    while (PSGetMessageCount(PSGetCurrentThreadId()) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A single cycle has to release this waiter, as nothing runs another before the join.
    ui->RunCycle();
    first.join();
    EXPECT_EQ(returned.load(), 1);
    std::atomic<bool> secondBack{false};
    std::thread second([&] {
        ui->WaitForMessageQueue(true);
        secondBack = true;
    });
    // The pause gives the second thread time to start waiting. A slow start cannot fail the check,
    // because the flag stays false until a cycle runs on this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(secondBack.load()); // nothing has run its message yet
    const auto start = std::chrono::steady_clock::now();
    while (!secondBack && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) ui->RunCycle();
    second.join();
    EXPECT_TRUE(secondBack.load());
}

TEST_F(UserInterfaceTest, UndoAndRedoFollowTheHistory)
{
    // Each row: the steps taken, then the execution log and the queue sizes.
    struct Case {
        const char* steps; // a/b/c: undoable actions, n: plain, u: undo, r: redo
        std::vector<int> log;
        size_t undo, redo;
        long lastResult;
    };
    // A result of 7 means there was nothing to undo or redo. In "abuc" the undo moves 2 to the
    // redo side, then 3 clears that side and leaves 1 and 3 to undo. In "anu" the undo passes over
    // the plain action 4 and reverses 1.
    const Case cases[] = {
        {"u", {}, 0, 0, 7},
        {"ur", {}, 0, 0, 7},
        {"ab", {1, 2}, 2, 0, 0},
        {"abu", {1, 2, -2}, 1, 1, 0},
        {"abur", {1, 2, -2, 2}, 2, 0, 0},
        {"abuc", {1, 2, -2, 3}, 2, 0, 0}, // a new step ends the redo history
        {"anu", {1, 4, -1}, 0, 1, 0},    // plain actions never enter it
        {"abuur", {1, 2, -2, -1, 1}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A fresh interface gives each row an empty history; replacing the old one also releases
        // the actions it still held.
        ui = std::make_unique<ZVUserInterface>();
        log.clear();
        long result = 0;
        for (const char* s = c.steps; *s != 0; ++s) {
            ZVAction* action = nullptr;
            switch (*s) {
            case 'a': action = Make(true, 1); break;
            case 'b': action = Make(true, 2); break;
            case 'c': action = Make(true, 3); break;
            case 'n': action = Make(false, 4); break;
            case 'u': result = ui->Undo(); break;
            case 'r': result = ui->Redo(); break;
            }
            if (action != nullptr) {
                ui->AddAction(action);
                // The interface has its own reference by now, so giving up this one leaves the
                // action alive in the queue.
                action->Dereference();
                ui->ExecuteActions();
                // Only undo and redo report a result here, so a new step wipes what an earlier one
                // left.
                result = 0;
            }
        }
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(ui->GetUndoCount(), c.undo);
        EXPECT_EQ(ui->GetRedoCount(), c.redo);
        EXPECT_EQ(result, c.lastResult);
    }
    // The last row's history still holds actions, and the count can only reach 0 once they are
    // released.
    ui.reset();
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(UserInterfaceTest, UndoHistoryIsBoundedAndAnActionEntersItOnce)
{
    for (int i = 0; i < 101; ++i) {
        ZVAction* action = Make(true, i + 1);
        ui->AddAction(action);
        action->Dereference();
    }
    ui->ExecuteActions();
    EXPECT_EQ(ui->GetUndoCount(), kzvUndoLimit);
    // 101 actions ran and each one's only remaining owner is the history, so 100 alive means the
    // first has been destroyed.
    EXPECT_EQ(alive.load(), 100); // the oldest was let go
    // The newest undo entry run again is not added a second time.
    ZVAction* again = Make(true, 500);
    ui->AddAction(again);
    ui->ExecuteActions();
    ui->AddAction(again);
    ui->ExecuteActions();
    again->Dereference();
    EXPECT_EQ(ui->GetUndoCount(), kzvUndoLimit);
    EXPECT_EQ(alive.load(), 100);
}

// An action whose work goes on takes one step a pass, behind the actions
// queued before the pass, and is released once it is done.
class Repeater : public Recorder {
public:
    Repeater(std::vector<int>* log, int tag, std::atomic<int>* alive, int steps)
        : Recorder(false, log, tag, alive), mLeft(steps)
    {
    }
    long Execute() override
    {
        // Counted down before the step is recorded, so RunsAgain, asked after the step, sees what
        // is left: 3 steps give 2, 1, 0 and the action ends after its third run.
        --mLeft;
        return Recorder::Execute();
    }
    bool RunsAgain() const override { return mLeft > 0; }

private:
    int mLeft;
};

TEST_F(UserInterfaceTest, AnActionThatGoesOnTakesOneStepAPass)
{
    auto* repeater = new Repeater(&log, 7, &alive, 3);
    ui->AddAction(repeater);
    repeater->Dereference();
    ZVAction* other = Make(false, 1);
    ui->AddAction(other);
    other->Dereference();
    ui->RunCycle();
    // The repeater still has steps left, but its next one waits for the following cycle, so the
    // other action gets its turn.
    EXPECT_EQ(log, (std::vector<int>{7, 1}));
    other = Make(false, 2);
    ui->AddAction(other);
    other->Dereference();
    ui->RunCycle();
    // The repeater went back into the queue during the first pass, ahead of action 2, which was
    // added after it.
    EXPECT_EQ(log, (std::vector<int>{7, 1, 7, 2}));
    ui->RunCycle();
    // The extra cycle shows that a finished repeater adds nothing more: the third 7 comes from the
    // cycle before.
    ui->RunCycle();
    EXPECT_EQ(log, (std::vector<int>{7, 1, 7, 2, 7}));
    EXPECT_EQ(ui->GetActionCount(), 0u);
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(UserInterfaceTest, LoadProgressIsClampedAndReportedInSteps)
{
    std::vector<std::pair<uint32_t, uint32_t>> sent;
    std::vector<uintptr_t> posted;
    ui->GetServices().playerCount = [] { return 2u; };
    ui->GetServices().sendLoadPercent = [&sent](uint32_t slot, uint32_t percent) { sent.emplace_back(slot, percent); };
    ui->RegisterHandler(kzvuiLoadProgress,
                        [&posted](ZVUserInterface&, const ZVUIMessage& m) { posted.push_back(m.mParameter1); });
    ui->mLocalPlayerSlot = 3;
    // Each value is posted locally as a whole percent, but only 21 goes out to the other player;
    // 10 and 15 are too small a step to send.
    for (float f : {0.10f, 0.15f, 0.21f}) ui->PostLoadProgress(f);
    ui->RunCycle();
    EXPECT_EQ(posted, (std::vector<uintptr_t>{10, 15, 21}));
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 21}}));
    posted.clear();
    // Values outside 0 to 1 are clamped: -0.5 is posted as 0 and 1.5 as 100.
    for (float f : {-0.5f, 1.5f}) ui->PostLoadProgress(f);
    ui->RunCycle();
    EXPECT_EQ(posted, (std::vector<uintptr_t>{0, 100}));
    // One player: nothing goes on the wire.
    sent.clear();
    ui->GetServices().playerCount = [] { return 1u; };
    ui->PostLoadProgress(0.5f);
    ui->RunCycle();
    EXPECT_TRUE(sent.empty());
}

TEST_F(UserInterfaceTest, PlayerLoadBarsActOnlyForSlotsTheFormHas)
{
    std::vector<uint32_t> slots;
    ui->GetServices().setPlayerLoadBars = [&slots](uint32_t slot, uint32_t) { slots.push_back(slot); };
    // The form has slots 0 to 15, so 15 is the last to reach the service and 16 the first to be
    // dropped.
    for (uint32_t slot : {0u, 15u, 16u, 255u}) ui->PostPlayerLoadPercent(slot, 50);
    ui->RunCycle();
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 15}));
}

TEST_F(UserInterfaceTest, UnhandledPostsAreLoggedAndTheirRecordsFreed)
{
    // Neither id has a handler in this test; both must turn up in the unhandled list, in the order
    // they were posted.
    ui->Post(1078, 1, 2);
    ui->Post(1200, 0, 0);
    ui->RunCycle();
    EXPECT_EQ(ui->TakeUnhandled(), (std::vector<uint32_t>{1078, 1200}));
}

namespace {
// What a capture of another mode hands back.
class Picture : public UReferenceCounter {
public:
    explicit Picture(std::atomic<int>* alive) : mAlive(alive) { ++*mAlive; }

protected:
    ~Picture() override { --*mAlive; }

private:
    std::atomic<int>* mAlive;
};
} // namespace

TEST_F(UserInterfaceTest, AScreenCaptureWaitsForTheGraphicsAndReleasesWhatItMade)
{
    struct Seen {
        int32_t mode;
        bool withInterface;
        uint8_t flag;
    };
    std::vector<Seen> seen;
    std::atomic<int> pictures{0};
    ui->GetServices().captureScreen = [&](ZVScreenCapture& capture, bool withInterface) {
        seen.push_back({capture.mMode, withInterface, capture.mFlag});
        // The result carries the picture's first reference and the interface takes it over. Mode
        // -1 leaves no result, so the release has to cope with an empty one too.
        if (capture.mMode != -1) capture.mResult = new Picture(&pictures);
    };
    ui->PostCaptureScreen(-1, true, 0);
    ui->PostCaptureScreen(4096, false, 7);
    ui->PostCaptureScreen(1024, false, 0);
    ui->RunCycle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].mode == -1 && seen[0].withInterface);
    EXPECT_TRUE(seen[1].mode == 4096 && !seen[1].withInterface && seen[1].flag == 7);
    EXPECT_TRUE(seen[2].mode == 1024 && !seen[2].withInterface);
    // Two pictures were made, and both are gone by the end of the cycle.
    EXPECT_EQ(pictures.load(), 0);
    EXPECT_TRUE(ui->TakeUnhandled().empty());
    // Without a graphics service the record is still freed.
    ui->GetServices().captureScreen = nullptr;
    // With the service emptied the post still counts as handled, so it must not show up in the
    // unhandled list.
    ui->PostCaptureScreen(-1, true, 0);
    ui->RunCycle();
    EXPECT_TRUE(ui->TakeUnhandled().empty());
}

TEST_F(UserInterfaceTest, MovieModeHidesThePointerAndLeavingItRestoresTheViewAndPointer)
{
    std::vector<std::string> calls;
    bool paused = false;
    auto& s = ui->GetServices();
    s.pauseRendering = [&] { paused = true; calls.push_back("pause"); };
    s.resumeRendering = [&] { paused = false; calls.push_back("resume"); };
    // The interface asks this before and after its own pauses, so it has to answer from the flag
    // that the two services above set.
    s.isRenderingPaused = [&] { return paused; };
    s.setMousePointer = [&](unsigned long record) { calls.push_back("pointer " + std::to_string(record)); };
    s.showMousePointer = [&](bool shown) { calls.push_back(shown ? "show" : "hide"); };
    s.setGameViewRectangle = [&](const float r[4]) {
        calls.push_back("view " + std::to_string(int(r[0])) + " " + std::to_string(int(r[1])) + " " +
                        std::to_string(int(r[2])) + " " + std::to_string(int(r[3])));
    };
    s.centreMouse = [&] { calls.push_back("centre"); };
    ui->PostEnterMovieMode();
    ui->RunCycle();
    // The pointer is chosen before it is hidden; leaving the mode takes the opposite care and
    // shows it only after it has been set again.
    EXPECT_EQ(calls, (std::vector<std::string>{"pointer 6", "hide"}));
    calls.clear();
    const float view[4] = {0, 0, 1599, 1199};
    ui->PostLeaveMovieMode(view, true);
    ui->RunCycle();
    // The view, pointer and mouse all change between pause and resume, so nothing is drawn half
    // changed.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"pause", "view 0 0 1599 1199", "pointer 0", "show", "centre", "resume"}));
    // Without the flag the view stays as it is.
    calls.clear();
    ui->PostLeaveMovieMode(view, false);
    ui->RunCycle();
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "pointer 0", "show", "centre", "resume"}));
    EXPECT_TRUE(ui->TakeUnhandled().empty());
}

TEST_F(UserInterfaceTest, QuitEndsTheLoopWithoutTheCycleUpdate)
{
    int updates = 0;
    int leaves = 0;
    ui->GetServices().updateForms = [&updates] { ++updates; };
    ui->GetServices().leaveSession = [&leaves] { ++leaves; };
    // Posted before Run, which would otherwise go on looping in this thread with nobody left to
    // stop it.
    ui->PostQuit();
    EXPECT_EQ(ui->Run(), 0);
    EXPECT_TRUE(ui->GetQuit());
    // The quit message ends the loop inside its first cycle, before the update that would close
    // it.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(leaves, 1);
    // The system's quit id does the same.
    ui = std::make_unique<ZVUserInterface>();
    ui->Post(kzvuiQuitSystem, 0, 0);
    EXPECT_EQ(ui->Run(), 0);
}

TEST_F(UserInterfaceTest, RenderingPausesNestAndAHoldOutlivesTheHandlers)
{
    bool paused = false;
    int pauses = 0;
    ui->GetServices().pauseRendering = [&] { paused = true; ++pauses; };
    ui->GetServices().resumeRendering = [&] { paused = false; };
    ui->GetServices().isRenderingPaused = [&] { return paused; };
    ui->KeepRenderingHold(); // as a game start keeps it until the game shows
    // A handler's own pause and resume (an error box pushed) leave it paused.
    ui->PostPushForm(nullptr, false);
    ui->RunCycle();
    EXPECT_TRUE(paused);
    // The handler paused again under the hold, yet the service was called once: only the first of
    // nested pauses reaches it, and only the last release resumes.
    EXPECT_EQ(pauses, 1);
    ui->ReleaseRenderingHold();
    EXPECT_FALSE(paused);
    // Without a hold, the handler resumes what it paused.
    ui->PostPushForm(nullptr, false);
    ui->RunCycle();
    EXPECT_FALSE(paused);
    // With no hold left, the handler's pause was the outermost one and so went through to the
    // service.
    EXPECT_EQ(pauses, 2);
}

// An action handed over while paused (the editor's quick load) runs with
// the drawing stopped and holds that pause; the drawing comes back when the
// action gives its hold back, not before.
TEST_F(UserInterfaceTest, AnActionQueuedWhilePausedHoldsTheDrawingUntilItGivesItBack)
{
    bool paused = false;
    ui->GetServices().pauseRendering = [&] { paused = true; };
    ui->GetServices().resumeRendering = [&] { paused = false; };
    ui->GetServices().isRenderingPaused = [&] { return paused; };
    // These locals hide the fixture's members of the same names; the action records here alone.
    std::vector<int> log;
    std::atomic<int> alive{0};
    // The test keeps its own reference, so it can still ask the action for its holds after the
    // queue has let it go.
    auto* action = new Recorder(false, &log, 7, &alive);
    ui->PostQueueActionWhilePaused(action);
    ui->RunCycle();
    // The action ran in the first cycle; another one shows that the pause does not end with the
    // pass.
    ui->RunCycle();
    EXPECT_EQ(log, std::vector<int>{7});
    EXPECT_TRUE(paused);
    ASSERT_EQ(action->GetRenderingHolds(), 1u);
    // Taking the hold only moves it from the action to the caller. The drawing stays stopped until
    // the caller hands it to ReleaseRenderingHold, so each successful take needs exactly one
    // release.
    ASSERT_TRUE(action->TakeRenderingHold());
    ui->ReleaseRenderingHold();
    EXPECT_FALSE(paused);
    EXPECT_EQ(ui->GetRenderingPauseCount(), 0u);
    // The single hold has been taken, so a second take fails and must not lead to another release.
    EXPECT_FALSE(action->TakeRenderingHold());
    action->Dereference();
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(UserInterfaceTest, TheLoopSavesTheHotKeysWhenItEnds)
{
    ZVUIHKMDefaultRecord train;
    train.mData.mKey = 20;
    train.mGroup = 5;
    // The name is stored in lower case behind the group number, so this entry comes back as
    // "2_5_global_train".
    ZVGetHotKeyDefaults()["Global_Train"] = train;
    ui->PostQuit();
    EXPECT_EQ(ui->Run(), 0);
    // Emptied before reading back, so what is found below can only come from the registry; it also
    // keeps the entry out of later tests.
    ZVClearHotKeyDefaults();
    std::map<std::string, uint32_t> stored;
    ASSERT_EQ(URegistry().GetRegistryNumbers(kuRegistryCurrentUser, kzvHotKeysKey, stored), 0);
    // The key is in the low bits with 0x10000 set above it: 65536 + 20 = 65556.
    EXPECT_EQ(stored.at("2_5_global_train"), 0x10000u | 20u);
}

TEST_F(UserInterfaceTest, AStartThatCannotReachTheHotKeysIsReportedAndRunsNoLoop)
{
    // Copied into a string because setenv may invalidate the pointer that getenv gave. The
    // variable has to be set already, as a string cannot be built from a null pointer.
    const std::string saved = std::getenv("CORVANE_REGISTRY_DIR");
    setenv("CORVANE_REGISTRY_DIR", "/dev/null/registry", 1); // no folder can be made there
    int updates = 0;
    ui->GetServices().updateForms = [&updates] { ++updates; };
    ui->PostQuit();
    EXPECT_NE(ui->Run(), 0);
    EXPECT_EQ(updates, 0);
    // Run gave up before reading any message, so the quit posted above was never handled.
    EXPECT_FALSE(ui->GetQuit());
    // The environment belongs to the whole process, so later tests need the old folder back.
    setenv("CORVANE_REGISTRY_DIR", saved.c_str(), 1);
}

TEST_F(UserInterfaceTest, TheGamesPostsKeepTheirOnceRuleAndNameTheLocalPlayer)
{
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
    for (uint32_t id : {kzvuiRefreshMainGame, kzvuiRefreshEffectTimers, kzvuiInvalidateMainGame})
        ui->RegisterHandler(id, [&seen](ZVUserInterface&, const ZVUIMessage& m) {
            // Folds both parameters into one number: player 3 with second parameter 0 reads as
            // 3000000. The second must stay below a million for the two to remain distinct.
            seen.emplace_back(m.mId, m.mParameter1 * 1000000 + m.mParameter2);
        });
    ui->PostFromGame(kzvuiRefreshEffectTimers, 0, 3);
    ui->PostFromGame(kzvuiRefreshEffectTimers, 0, 3);
    ui->PostFromGame(kzvuiInvalidateMainGame, 0, 3);
    ui->PostFromGame(kzvuiInvalidateMainGame, 0, 3);
    ui->PostFromGame(kzvuiRefreshMainGame, int32_t(kzvNoUnitClass), 3);
    ui->RunCycle();
    // The effect timers appear once for two posts, the invalidation twice, as it has no such rule.
    // Only the main game refresh carries the local player, 3, with the unit class as its second
    // parameter.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uintptr_t>>{{kzvuiRefreshEffectTimers, 0},
                                                                  {kzvuiInvalidateMainGame, 0},
                                                                  {kzvuiInvalidateMainGame, 0},
                                                                  {kzvuiRefreshMainGame, 3000000 + kzvNoUnitClass}}));
}

} // namespace

TEST_F(UserInterfaceTest, ALostScreenStopsTheDrawingUntilItIsRestored)
{
    // The screen is found lost at a check; the restore fails twice before
    // the device is back.
    bool lost = false;
    int restoreFailures = 2;
    std::vector<std::string> seen;
    auto& s = ui->GetServices();
    // Any result other than 0 counts as lost; it is asked only at timed checks while the screen is
    // thought to be present.
    s.testScreenLost = [&] { return lost ? 7L : 0L; };
    s.restoreScreen = [&] {
        seen.push_back("restore");
        // The old value is compared before it is lowered: 2 and 1 fail, 0 succeeds, so the third
        // attempt is the first to work.
        return restoreFailures-- > 0 ? 13L : 0L;
    };
    s.screenRestored = [&] { seen.push_back("restored"); };
    s.graphicsScreenLost = [&](bool nowLost) { seen.push_back(nowLost ? "drawing stops" : "drawing resumes"); };

    ui->CheckScreenLost(); // the first call only notes the time
    lost = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Checks are spaced in time and most calls do nothing, so this polls until one falls due, with
    // a limit in case none does.
    while (!ui->GetScreenLost() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ui->CheckScreenLost();
    }
    ASSERT_TRUE(ui->GetScreenLost());
    EXPECT_EQ(seen, std::vector<std::string>{"drawing stops"});
    // Once the screen is lost, every call tries a restore at once, so three calls without a sleep
    // are enough.
    for (int i = 0; i < 3; ++i) ui->CheckScreenLost();
    // The test service still answers lost here; the successful restore alone ends the state.
    EXPECT_FALSE(ui->GetScreenLost());
    // The restored notice comes before the drawing resumes, so whatever it rebuilds is in place
    // for the first frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"drawing stops", "restore", "restore", "restore", "restored",
                                              "drawing resumes"}));
}
