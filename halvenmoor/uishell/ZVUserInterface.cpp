/*
 * Runs the interface thread's loop: it drains the message queue, handles the batch, watches the
 * display, updates the forms and executes queued actions. Other threads reach the loop through the
 * Post functions, which pack numbers, heap records or counted references into two parameters for
 * the handlers to unpack. Three queues, each with its own lock, hold the actions that wait, can be
 * undone or can be redone. Handlers that swap forms or layouts pause the drawing first and then
 * take the interface lock. Tickets let another thread wait until the loop has caught up with it.
 */
#include "halvenmoor/uishell/ZVUserInterface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVPreLoadRequests.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "platform/sync/PSMessageQueue.h"

namespace {

// The world lock, when the world has one.
TSReadWriteLock* WorldLock() { return gWorld.GetLock(); }

// Holds the world's read lock for a scope. The pointer is fetched once and kept, so that lock and
// unlock act on the same object; a world without a lock makes the guard do nothing.
class WorldRead {
public:
    WorldRead() : mLock(WorldLock()) { if (mLock != nullptr) mLock->ReadLock(); }
    ~WorldRead() { if (mLock != nullptr) mLock->ReadUnlock(); }
    WorldRead(const WorldRead&) = delete;
    WorldRead& operator=(const WorldRead&) = delete;

private:
    TSReadWriteLock* mLock;
};

// The writing counterpart. Copying is disabled in both guards because a copy would unlock a second
// time.
class WorldWrite {
public:
    WorldWrite() : mLock(WorldLock()) { if (mLock != nullptr) mLock->WriteLock(); }
    ~WorldWrite() { if (mLock != nullptr) mLock->WriteUnlock(); }
    WorldWrite(const WorldWrite&) = delete;
    WorldWrite& operator=(const WorldWrite&) = delete;

private:
    TSReadWriteLock* mLock;
};

// One queue step under the queue's lock.
ZVAction* TakeFront(TSCriticalSection* lock, std::deque<ZVAction*>& queue)
{
    // The hold covers only the removal. The queue's reference passes to the caller, who runs the
    // action with the queue unlocked, so an action can queue others while it executes.
    TSSectionHold hold(lock);
    if (queue.empty()) return nullptr;
    ZVAction* action = queue.front();
    queue.pop_front();
    return action;
}

// Undo and Redo take from this end, because the last step done is the first to be reversed or
// repeated.
ZVAction* TakeBack(TSCriticalSection* lock, std::deque<ZVAction*>& queue)
{
    TSSectionHold hold(lock);
    if (queue.empty()) return nullptr;
    ZVAction* action = queue.back();
    queue.pop_back();
    return action;
}

// Takes no reference of its own: the one the caller holds moves into the queue. AddAction
// therefore references first, while moves between queues do not.
void Append(TSCriticalSection* lock, std::deque<ZVAction*>& queue, ZVAction* action)
{
    TSSectionHold hold(lock);
    queue.push_back(action);
}

// Each action is dereferenced after its removal, outside the queue's lock, so destruction of an
// action does not happen under that lock.
void ReleaseAll(TSCriticalSection* lock, std::deque<ZVAction*>& queue)
{
    while (ZVAction* action = TakeFront(lock, queue)) action->Dereference();
}

// Code called from the loop can change the calling thread's floating-point mode, so the loop sets
// 53-bit precision again after each receive and after each batch.
void ForceFloatingPointMode()
{
    UMSetFloatingPointPrecision(kumFPPrecision53);
}

} // namespace

ZVUserInterface::ZVUserInterface()
{
    // Posts go to the queue of the thread that builds this object, so Run belongs on that same
    // thread.
    mThread = TSScheduler::GetCurrentThread();
    // Posts made before the loop's first drain wait in the queue.
    PSCreateMessageQueue();
    mCreationTime = TMGetTime();
    mHotKeys = new ZVUIHotKeyManager;
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mActionLock) == keseOK);
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mRedoLock) == keseOK);
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mUndoLock) == keseOK);
}

ZVUserInterface::~ZVUserInterface()
{
    // The queues are emptied while the locks that guard them still exist.
    ReleaseAll(mActionLock, mActionQueue);
    ReleaseAll(mUndoLock, mUndoQueue);
    ReleaseAll(mRedoLock, mRedoQueue);
    TSScheduler::DestroyCriticalSection(mActionLock);
    TSScheduler::DestroyCriticalSection(mRedoLock);
    TSScheduler::DestroyCriticalSection(mUndoLock);
    delete mHotKeys;
}

// A second registration for an id replaces the first. A registered handler runs instead of
// DefaultHandling, so it also takes over the release of whatever the message carries.
void ZVUserInterface::RegisterHandler(uint32_t id, Handler handler) { mHandlers[id] = std::move(handler); }

std::vector<uint32_t> ZVUserInterface::TakeUnhandled()
{
    std::lock_guard lock(mUnhandledLock);
    std::vector<uint32_t> ids;
    // The swap hands over the list and empties it in one step, so an arrival is reported once.
    ids.swap(mUnhandled);
    return ids;
}

// LockUI and UnlockUI do nothing without a manager. The manager must not be set or cleared between
// the two calls of a pair, or they would no longer match.
void ZVUserInterface::LockUI()
{
    if (mUIManager != nullptr) mUIManager->LockUIForCopyData();
}

void ZVUserInterface::UnlockUI()
{
    if (mUIManager != nullptr) mUIManager->UnlockUIForCopyData();
}

// ---- the loop -------------------------------------------------------------

ZVUIPace ZVChooseUIPace(bool restful, uint32_t sinceActivity)
{
    // 16 ms: the frame cap of a game, about 60 frames a second.
    if (!restful || sinceActivity < kzvUIIdleAfter) return {16, 1};
    // An idle menu: five frames a second keep its scene moving at a small
    // share of a core; the first input brings the full rate back at once.
    // The loop itself goes on at its pace: what it carries out (a game's
    // start among it) waits for no frame.
    return {200, 1};
}

long ZVUserInterface::Initialize()
{
    // The hot-key and technology tables are needed before the hot keys.
    if (sLoadHotKeyTables != nullptr) sLoadHotKeyTables();
    // Loads the defaults only if the hook above has not already filled the table.
    if (ZVGetHotKeyDefaults().empty()) ZVLoadHotKeyDefaults();
    // The order matters: the old entries go, the technology tree adds its own, the defaults are
    // applied, and the stored keys are loaded last so that the defaults cannot overwrite them.
    mHotKeys->Clear();
    if (const ZVTechTree* tree = ZVGetTechTreeTemplate()) mHotKeys->AddTechTreeEntries(*tree);
    mHotKeys->ResetToDefaults();
    const long result = mHotKeys->LoadFromRegistry();
    mInitialized = result == 0;
    return result;
}

long ZVUserInterface::Run()
{
    // Input is resumed before the set-up but rendering only after it has succeeded, so a failed
    // start does not resume the drawing.
    if (mServices.resumeInput) mServices.resumeInput();
    const long result = Initialize();
    if (result != 0) {
        // The loop does not run; the caller learns why.
        ESReportMessage("the user interface could not start (error %ld)", result);
        return result;
    }
    if (mServices.resumeRendering) mServices.resumeRendering();
    ForceFloatingPointMode();
    // The flag is tested between cycles, so messages that follow a quit in the same batch are
    // still handled.
    while (!mQuit) {
        RunCycle();
        TSThread::Yield(mServices.paceCycle ? mServices.paceCycle() : 1);
    }
    // A failed save is reported but does not change the result: Run still answers 0.
    const long saved = mHotKeys->SaveToRegistry();
    if (saved != 0) ESReportMessage("the hot keys could not be saved (error %ld)", saved);
    return 0;
}

// One turn of the loop. Messages are only collected under the locks and are handled after their
// release, since handlers take the interface lock themselves and may wait for the graphics thread.
// Window requests come first, then the batch, the display check and the update; the tickets come
// last, so a full-cycle waiter returns after all of that work.
void ZVUserInterface::RunCycle()
{
    std::vector<ZVUIMessage> batch;
    const auto drainStart = std::chrono::steady_clock::now();
    LockUI();
    if (mThread != nullptr) {
        mThread->LockMessageQueue();
        // Drained in one go: a sleep between messages would hold the
        // interface lock for a millisecond per message.
        for (;;) {
            uint32_t id = 0;
            void* first = nullptr;
            void* second = nullptr;
            const long received = mThread->Receive(id, first, second);
            ForceFloatingPointMode();
            // The first result other than keseOK ends the batch. Messages that arrive while the
            // batch is being handled wait for the next cycle.
            if (received != keseOK) break;
            batch.push_back({id, reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(second)});
        }
        mThread->UnlockMessageQueue();
    }
    UnlockUI();
    mLastDrainNanoseconds = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - drainStart).count());

    // What the window procedure recorded while the locks were held.
    RunWindowRequests();
    for (const ZVUIMessage& message : batch) ProcessMessage(message);
    batch.clear();
    ForceFloatingPointMode();
    CheckScreenLost();
    // After a quit the forms are not updated again and the actions still queued are not executed.
    if (!mQuit) Update();

    std::vector<uint64_t> cycled;
    {
        std::lock_guard lock(mTicketLock);
        // Full-cycle tickets count as cycled only here, after the update; marking them earlier
        // would wake Synchronize before the queued actions had run.
        cycled.swap(mTicketsThisCycle);
        mTicketsCycled.insert(cycled.begin(), cycled.end());
    }
    // Signalled after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    if (!cycled.empty()) mTicketSignal.notify_all();
}

void ZVUserInterface::Update()
{
    if (mServices.refreshInput) mServices.refreshInput();
    if (mServices.updateForms) {
        // The guard ends with this block. ExecuteActions asks for the write lock, and doing so
        // with the read lock still held could make the thread wait for itself.
        WorldRead read;
        mServices.updateForms();
    }
    ExecuteActions();
}

void ZVUserInterface::ExecuteActions()
{
    // With nothing queued the pass ends here, without taking the interface lock or the world's
    // write lock.
    if (GetActionCount() == 0) return;
    LockUI();
    {
        WorldWrite write;
        // Remembered so that the same action queued twice in a row is executed twice but stored
        // once: the second time it equals newestUndo and its extra reference is dropped at the end
        // of the loop.
        ZVAction* newestUndo = nullptr;
        {
            TSSectionHold hold(mUndoLock);
            if (!mUndoQueue.empty()) newestUndo = mUndoQueue.back();
        }
        // Actions that go on wait for the next pass (this one would run
        // them again at once).
        std::vector<ZVAction*> again;
        // One action is taken at a time, so actions queued by a running action still belong to
        // this pass.
        while (ZVAction* action = TakeFront(mActionLock, mActionQueue)) {
            action->Execute();
            // RunsAgain is asked only of actions that cannot be undone. The reference stays with
            // the pointer while it sits in the list and goes back into the queue with it.
            if (!action->IsUndoable() && action->RunsAgain()) {
                again.push_back(action);
                continue;
            }
            if (action->IsUndoable()) {
                // A new undoable step ends the redo history.
                ReleaseAll(mRedoLock, mRedoQueue);
                if (action != newestUndo) {
                    // The reference moves on to the undo list, which is why this branch must skip
                    // the Dereference below.
                    Append(mUndoLock, mUndoQueue, action);
                    newestUndo = action;
                    ZVAction* oldest = nullptr;
                    {
                        TSSectionHold hold(mUndoLock);
                        // One step too many pushes out the oldest one. It is unlinked under the
                        // lock but dereferenced after it, so its destruction does not hold up the
                        // undo list.
                        if (mUndoQueue.size() > kzvUndoLimit) {
                            oldest = mUndoQueue.front();
                            mUndoQueue.pop_front();
                        }
                    }
                    if (oldest != nullptr) oldest->Dereference();
                    continue;
                }
            }
            action->Dereference();
        }
        // The loop above ends on an empty queue, so these actions normally lead the next pass, in
        // the order they ran.
        for (ZVAction* action : again) Append(mActionLock, mActionQueue, action);
    }
    UnlockUI();
}

// Moves the newest step to the redo list together with its reference, so the next Redo repeats
// exactly this step. The result 7 means that there was nothing to undo.
long ZVUserInterface::Undo()
{
    ZVAction* action = TakeBack(mUndoLock, mUndoQueue);
    if (action == nullptr) return 7;
    action->Reverse();
    Append(mRedoLock, mRedoQueue, action);
    return 0;
}

// Executes the step directly instead of going through AddAction, because ExecuteActions clears the
// redo list after an undoable action and the remaining steps would be lost.
long ZVUserInterface::Redo()
{
    ZVAction* action = TakeBack(mRedoLock, mRedoQueue);
    if (action == nullptr) return 7;
    action->Execute();
    Append(mUndoLock, mUndoQueue, action);
    return 0;
}

void ZVUserInterface::ClearHistory()
{
    ReleaseAll(mUndoLock, mUndoQueue);
    ReleaseAll(mRedoLock, mRedoQueue);
}

void ZVUserInterface::AddAction(ZVAction* action)
{
    if (action == nullptr) return;
    // The queue gets a reference of its own and the caller keeps the one it had. It is taken
    // before the append, since the loop may run and release the action as soon as it is queued.
    action->Reference();
    Append(mActionLock, mActionQueue, action);
}

// The count is a snapshot: another thread can change the queue as soon as the hold ends.
size_t ZVUserInterface::GetActionCount() const
{
    TSSectionHold hold(mActionLock);
    return mActionQueue.size();
}

size_t ZVUserInterface::GetUndoCount() const
{
    TSSectionHold hold(mUndoLock);
    return mUndoQueue.size();
}

size_t ZVUserInterface::GetRedoCount() const
{
    TSSectionHold hold(mRedoLock);
    return mRedoQueue.size();
}

// ---- rendering pauses -----------------------------------------------------

void ZVUserInterface::PauseRenderingAndWait()
{
    // Pauses nest: only the first one stops the drawing.
    if (mRenderingPauses++ != 0) return;
    // The pause has been counted by now, so the matching resume stays balanced even without a
    // pause service.
    if (!mServices.pauseRendering) return;
    // The graphics thread needs the interface lock to finish its frame.
    unsigned held = 0;
    // The lock can be held several times over: a thread that has it three times gives it up three
    // times and takes it three times again after the wait. Other threads can get in between, so a
    // caller must not rely on what it read under the lock before the pause.
    while (mUIManager != nullptr && mUIManager->GetDoesMyThreadHaveThisLocked()) {
        mUIManager->UnlockUIForCopyData();
        ++held;
    }
    mServices.pauseRendering();
    while (mServices.isRenderingPaused && !mServices.isRenderingPaused()) TSThread::Yield(1);
    for (; held != 0; --held) mUIManager->LockUIForCopyData();
}

void ZVUserInterface::ResumeRenderingAndWait()
{
    // A resume without an open pause is ignored. With two pauses open, the first resume only
    // lowers the count to 1 and the second one restarts the drawing.
    if (mRenderingPauses == 0) return;
    if (--mRenderingPauses != 0) return;
    if (!mServices.resumeRendering) return;
    mServices.resumeRendering();
    while (mServices.isRenderingPaused && mServices.isRenderingPaused()) TSThread::Yield(1);
}

// A hold is an ordinary nested pause, so each one needs exactly one ReleaseRenderingHold before
// drawing can go on.
void ZVUserInterface::KeepRenderingHold() { PauseRenderingAndWait(); }

void ZVUserInterface::ReleaseRenderingHold() { ResumeRenderingAndWait(); }

// ---- the display watch ----------------------------------------------------

void ZVUserInterface::CheckScreenLost()
{
    const uint32_t now = TMGetTime();
    // The first call only starts the clock, so the display is not tested until a later cycle.
    if (!mScreenChecked) {
        mScreenChecked = true;
        mLastScreenCheck = now;
    }
    if (mScreenLost) {
        const long restored = mServices.restoreScreen ? mServices.restoreScreen() : 0;
        // Both 0 and 2 count as restored, and so does a missing restore service. After any other
        // result the loop sleeps briefly and tries again in its next cycle; until then each cycle
        // takes this branch.
        if (restored != 0 && restored != 2) {
            TSThread::Yield(100);
            return;
        }
        mScreenLost = false;
        {
            // The redraw is requested under the world's write lock. The guard ends before the
            // services below are called, so they do not run under it.
            WorldWrite write;
            if (mUIManager != nullptr) mUIManager->RedrawAll();
        }
        if (mServices.screenRestored) mServices.screenRestored();
        if (mServices.graphicsScreenLost) mServices.graphicsScreenLost(false);
        return;
    }
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x00000300 it
    // gives 1024, and the test is due.
    if (now - mLastScreenCheck < 1001) return;
    mLastScreenCheck = now;
    // Only the answer 7 marks the screen as lost. The graphics side is told once here and once
    // more after the restore, not in each cycle between.
    if (mServices.testScreenLost && mServices.testScreenLost() == 7) {
        mScreenLost = true;
        if (mServices.graphicsScreenLost) mServices.graphicsScreenLost(true);
    }
}

// ---- synchronisation ------------------------------------------------------

long ZVUserInterface::WaitForMessageQueue(bool fullCycle)
{
    // To be called from a thread other than the loop's, because the waits below end only when the
    // loop handles the ticket. Without fullCycle the call returns once the message has been
    // handled; with it, once that cycle's update has run as well.
    uint64_t ticket = 0;
    long result = 0;
    {
        // Tickets go into the queue in the order they are taken.
        std::lock_guard lock(mTicketLock);
        ticket = mNextTicket++;
        if (mThread == nullptr) return 1;
        result = mThread->Post(kzvuiSynchronize, reinterpret_cast<void*>(fullCycle ? uintptr_t(1) : uintptr_t(0)),
                               reinterpret_cast<void*>(static_cast<uintptr_t>(ticket)));
    }
    // A message that was not queued will not be handled, so waiting for its ticket would not end.
    if (result != 0) return result;
    std::unique_lock lock(mTicketLock);
    // The loop may handle the ticket before this thread starts to wait. The ticket then already
    // lies in the set, and the predicate lets the wait return at once.
    mTicketSignal.wait(lock, [&] { return mTicketsHandled.count(ticket) != 0; });
    mTicketsHandled.erase(ticket);
    if (fullCycle) {
        mTicketSignal.wait(lock, [&] { return mTicketsCycled.count(ticket) != 0; });
        mTicketsCycled.erase(ticket);
    }
    return 0;
}

long ZVUserInterface::Synchronize() { return WaitForMessageQueue(true); }

// ---- posts ----------------------------------------------------------------

long ZVUserInterface::Post(uint32_t id, uintptr_t parameter1, uintptr_t parameter2, bool once)
{
    // A result other than 0 means that nothing was queued; callers such as PostExecuteAction use
    // it to take back the reference they had added.
    if (mThread == nullptr) return 1;
    return mThread->Post(id, reinterpret_cast<void*>(parameter1), reinterpret_cast<void*>(parameter2), true, once);
}

long ZVUserInterface::PostFromGame(uint32_t id, int32_t value, uint32_t localPlayer)
{
    // The step through uint32_t prevents sign extension where pointers have 64 bits: -1 travels as
    // 4294967295, not as 64 set bits.
    const auto v = static_cast<uintptr_t>(static_cast<uint32_t>(value));
    switch (id) {
    case kzvuiRefreshMainGame:
        // This message can carry a hold on media, so it is posted by the function that manages the
        // hold.
        return PostRefreshMainGame(localPlayer, static_cast<uint32_t>(value));
    case kzvuiStartLoadingGame:
    case kzvuiStartLoadingEditor:
    case kzvuiLoadSavedGame:
    case kzvuiInvalidateMainGameLocked:
    case kzvuiRefreshEffectTimers:
    case kzvuiRefreshDiplomacy:
        return Post(id, v, 0, true);
    default:
        return Post(id, v, 0);
    }
}

long ZVUserInterface::PostRefreshMainGame(uint32_t localPlayer, uint32_t unitClassID)
{
    // The message holds a use of the class's media until its handler drops
    // it; a message that cannot be posted drops it at once.
    const bool holdsMedia = unitClassID != kzvNoUnitClass && ZVRequestTechNodeMedia(localPlayer, unitClassID);
    const long result = Post(kzvuiRefreshMainGame, localPlayer, unitClassID);
    if (result != 0 && holdsMedia) ZVReleaseTechNodeMedia(localPlayer, unitClassID);
    return result;
}

long ZVUserInterface::PostStartLoading()
{
    // A game running inside the editor loads as a game; the editor's own message is posted only
    // while no game runs.
    return Post(mInEditor && !mGameRunning ? kzvuiStartLoadingEditor : kzvuiStartLoadingGame, 0, 0, true);
}

long ZVUserInterface::PostLoadProgress(float fraction)
{
    if (!(fraction >= 0.0f)) fraction = 0.0f; // NaN counts as nothing loaded
    if (fraction > 1.0f) fraction = 1.0f;
    const int32_t percent = static_cast<int32_t>(fraction * 100.0f);
    // The exchange stores the new percentage and returns the previous one in a single atomic step,
    // so the comparison below uses the value this call replaced.
    const int32_t last = mLastLoadPercent.exchange(percent);
    // Other players are told only when a step of 20 is crossed: 19 to 20 turns 0 into 1 and is
    // sent, 20 to 39 stays at 1 and is not. The local progress message is posted on each call.
    if (mServices.sendLoadPercent && mServices.playerCount && mServices.playerCount() > 1 &&
        percent / 20 != last / 20)
        mServices.sendLoadPercent(mLocalPlayerSlot.load(), static_cast<uint32_t>(percent));
    return Post(kzvuiLoadProgress, static_cast<uint32_t>(percent), 0);
}

long ZVUserInterface::PostQueueActionWhilePaused(ZVAction* action)
{
    // Referenced before the post, since the loop may handle the message and drop that reference
    // before Post has returned here.
    if (action != nullptr) action->Reference();
    const long result = Post(kzvuiQueueActionWhilePaused, Pointer(action), 0);
    // Not posted: the reference the message would have carried goes.
    if (result != 0 && action != nullptr) action->Dereference();
    return result;
}

long ZVUserInterface::PostExecuteAction(UIEvent* event, void* entity)
{
    if (event != nullptr) event->Reference();
    // The event is protected by its reference, but the entity travels as a bare pointer and has to
    // exist until the message is handled.
    const long result = Post(kzvuiExecuteEvent, Pointer(event), Pointer(entity));
    // A post that was not queued gives its reference back.
    if (result != 0 && event != nullptr) event->Dereference();
    return result;
}

long ZVUserInterface::PostCallbackUnlessFormOnStack(void* form, ZVUICallback* callback)
{
    // Once queued, the callback record belongs to the handler, which deletes it in either case;
    // the form is deleted only when it is not on the stack.
    return Post(kzvuiCallbackUnlessOnStack, Pointer(form), Pointer(callback));
}

long ZVUserInterface::PostChatLine(const float colour[3], const UWideString& sender, const UWideString& text,
                                   uint32_t displayTime, int32_t kind, int32_t extra)
{
    // Outside a game and the editor the line is dropped, so a result of 0 does not prove that it
    // was queued.
    if (!mGameRunning && !mInEditor) return 0;
    return PostChatLine2(colour, sender, UWideString(), text, displayTime, kind, extra);
}

long ZVUserInterface::PostChatLine2(const float colour[3], const UWideString& sender, const UWideString& second,
                                    const UWideString& text, uint32_t displayTime, int32_t kind, int32_t extra)
{
    // The texts are copied into a heap record that HandleChatLine deletes, so the caller's strings
    // may go as soon as this returns. A direct call skips PostChatLine's test for a running game
    // or editor.
    auto* line = new ZVChatLine;
    for (int i = 0; i < 3; ++i) line->mColor[i] = colour[i];
    line->mSender = sender;
    line->mSecondText = second;
    line->mText = text;
    line->mDisplayTime = displayTime;
    line->mKind = kind;
    line->mExtra = extra;
    return Post(kzvuiChatLine, Pointer(line), 0);
}

long ZVUserInterface::PostDialogMessage(const ZVDialogueMessage& record)
{
    auto* copy = new ZVDialogueMessage(record);
    const long result = Post(kzvuiDialogMessage, Pointer(copy), 0);
    // Ownership passes with the message, so a copy that was not queued is still this function's to
    // delete.
    if (result != 0) delete copy;
    return result;
}

long ZVUserInterface::PostSystemChatLine(const UWideString& text, int32_t extra)
{
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The kind keeps the line out of the chat log when it is handled.
    return PostChatLine(white, UWideString(), text, mSystemChatTime * 3, kzvChatKindNotLogged, extra);
}

long ZVUserInterface::PostCaptureScreen(int32_t mode, bool withInterface, uint8_t flag)
{
    auto* capture = new ZVScreenCapture;
    capture->mMode = mode;
    capture->mFlag = flag;
    return Post(kzvuiCaptureScreen, Pointer(capture), withInterface ? 1 : 0);
}

long ZVUserInterface::PostLoadSavedGame(const FSFileSpec& file)
{
    // The message owns its copy of the name: a once-post that found one
    // pending would lose the copy, so every load is posted.
    return Post(kzvuiLoadSavedGame, Pointer(new FSFileSpec(file)), 0);
}

long ZVUserInterface::PostLeaveMovieMode(const float rectangle[4], bool flag)
{
    // A null rectangle tells the handler to leave the game view alone; that is the case when the
    // flag is false or no rectangle was given. The copy is an array, so whoever frees it must use
    // delete[].
    float* copy = nullptr;
    if (flag && rectangle != nullptr) {
        copy = new float[4];
        for (int i = 0; i < 4; ++i) copy[i] = rectangle[i];
    }
    return Post(kzvuiLeaveMovieMode, Pointer(copy), 0);
}

// ---- handling -------------------------------------------------------------

void ZVUserInterface::ProcessMessage(const ZVUIMessage& message)
{
    auto handler = mHandlers.find(message.mId);
    if (handler != mHandlers.end()) {
        handler->second(*this, message);
        return;
    }
    DefaultHandling(message);
}

// Unlike ClearHistory this also drops actions that have not run yet. Nothing is executed or
// reversed on the way out.
void ZVUserInterface::ReleaseAllActions()
{
    ReleaseAll(mActionLock, mActionQueue);
    ReleaseAll(mUndoLock, mUndoQueue);
    ReleaseAll(mRedoLock, mRedoQueue);
}

void ZVUserInterface::DefaultHandling(const ZVUIMessage& message)
{
    // The lifecycle handler sees each message first, and true ends the handling. Below, a case
    // that returns is finished, while one that breaks goes on to the tail, which records larger
    // ids as unhandled and frees known records.
    if (HandleLifecycleMessage(message)) return;
    switch (message.mId) {
    case kzvuiQuitSystem:
    case kzvuiQuit:
        HandleQuit();
        return;
    case kzvuiSynchronize: {
        const uint64_t ticket = message.mParameter2;
        {
            std::lock_guard lock(mTicketLock);
            mTicketsHandled.insert(ticket);
            // A full-cycle ticket is parked until the end of RunCycle; a plain one counts as
            // cycled at once.
            if (message.mParameter1 != 0) mTicketsThisCycle.push_back(ticket);
            else mTicketsCycled.insert(ticket);
        }
        mTicketSignal.notify_all();
        return;
    }
    case kzvuiChatLine:
        HandleChatLine(message);
        return;
    case kzvuiDialogMessage: {
        // The pointer takes the record over immediately, so it is freed even when no dialogue
        // service is installed.
        std::unique_ptr<ZVDialogueMessage> record(reinterpret_cast<ZVDialogueMessage*>(message.mParameter1));
        if (record != nullptr && mServices.showDialogue) {
            LockUI();
            mServices.showDialogue(*record);
            UnlockUI();
        }
        return;
    }
    case kzvuiCloseScenarioDialogue:
        if (mServices.closeDialogue) {
            LockUI();
            mServices.closeDialogue();
            UnlockUI();
        }
        return;
    case kzvuiCallbackUnlessOnStack:
        HandleCallback(message);
        return;
    case kzvuiQueueActionWhilePaused: {
        // Drawing stays paused until the action has run: the action holds
        // the pause and gives it back when its work is done.
        auto* action = reinterpret_cast<ZVAction*>(message.mParameter1);
        if (action != nullptr) {
            // The hold is taken and noted on the action before it enters the queue, so the action
            // cannot run without one. AddAction takes the queue's reference; the Dereference then
            // drops the one the message carried.
            KeepRenderingHold();
            action->AddRenderingHold();
            AddAction(action);
            action->Dereference();
        }
        return;
    }
    case kzvuiExecuteEvent: {
        auto* event = reinterpret_cast<UIEvent*>(message.mParameter1);
        if (event == nullptr) return;
        PauseRenderingAndWait();
        {
            // The event runs under the read lock, so it must not ask for the write lock itself.
            // The guard ends before the rendering is resumed, because that call can wait for the
            // graphics thread.
            WorldRead read;
            event->ProcessEvent(nullptr, reinterpret_cast<UIEntity*>(message.mParameter2));
        }
        event->Dereference();
        ResumeRenderingAndWait();
        return;
    }
    case kzvuiSwapForm:
    case kzvuiPushForm:
    case kzvuiPopForm:
        HandleFormMessage(message);
        return;
    case kzvuiMainGameNop:
        // Changes nothing, but the loop waits here until another thread that holds the interface
        // lock has let go of it.
        LockUI();
        UnlockUI();
        return;
    case kzvuiSetGamePaused:
        if (mServices.pauseSounds) mServices.pauseSounds(message.mParameter1 != 0);
        if (mServices.pauseDialogue) {
            LockUI();
            mServices.pauseDialogue(message.mParameter1 != 0);
            UnlockUI();
        }
        break; // the in-game form's dialogue step is its own handler
    case kzvuiPlayerLoadPercent:
        // The loading form has load bars for the first 16 slots only.
        if (message.mParameter1 < kzvLoadBarSlots) {
            LockUI();
            const auto slot = static_cast<uint32_t>(message.mParameter1);
            const auto percent = static_cast<long>(message.mParameter2);
            if (mServices.setPlayerLoadBars) {
                mServices.setPlayerLoadBars(slot, static_cast<uint32_t>(percent));
            } else if (UIForm* loading = VisibleForm(kzvLoadingFormID)) {
                // Each slot has two bars: slot 3 uses controls 23 and 39. The limit of 16 slots
                // keeps the first range, 20 to 35, from running into the second.
                SetBar(loading, 20 + slot, percent);
                SetBar(loading, 36 + slot, percent);
            }
            UnlockUI();
        }
        return;
    case kzvuiLoadProgress:
        LockUI();
        // Only the current form is considered here, so a progress message that arrives after the
        // loading form has gone changes nothing.
        if (mUIManager != nullptr && mUIManager->GetCurrentForm() != nullptr &&
            mUIManager->GetCurrentForm()->GetFormID() == kzvLoadingFormID)
            SetBar(mUIManager->GetCurrentForm(), 2, static_cast<long>(message.mParameter1));
        UnlockUI();
        return;
    case kzvuiLoadingText:
        LockUI();
        // A form comes back only if there is a manager, which is why mUIManager is used below
        // without another test.
        if (UIForm* loading = VisibleForm(kzvLoadingFormID)) {
            auto* label = dynamic_cast<UITextLabel*>(loading->GetControl(3));
            UWideString text;
            if (label != nullptr && mUIManager->GetStringTable() != nullptr &&
                mUIManager->GetStringTable()->GetString(static_cast<long>(message.mParameter1), text) == 0)
                label->SetText(text);
        }
        UnlockUI();
        return;
    case kzvuiCaptureScreen:
        HandleCaptureScreen(message);
        return;
    case kzvuiEnterMovieMode:
        EnterMovieMode();
        return;
    case kzvuiLeaveMovieMode:
        LeaveMovieMode(message);
        return;
    case kzvuiOptionsProgress:
        LockUI();
        if (UIForm* progress = VisibleForm(kzvProgressFormID)) SetBar(progress, 1, static_cast<long>(message.mParameter1));
        UnlockUI();
        return;
    default:
        break;
    }
    // Window messages come back here once dispatched: nothing to do.
    if (message.mId < 1024) return;
    {
        std::lock_guard lock(mUnhandledLock);
        // The cap bounds the list when TakeUnhandled is not called; further ids are left out of
        // it.
        if (mUnhandled.size() < 10000) mUnhandled.push_back(message.mId);
    }
    if (message.mId != kzvuiSetGamePaused) ESDebugOut("interface message %u has no handler\n", message.mId);
    FreeRecord(message);
}

// Null stands for a missing manager, an unknown form or one that is not visible, so callers need a
// single test. The callers here hold the interface lock while they use the form.
UIForm* ZVUserInterface::VisibleForm(unsigned long id) const
{
    if (mUIManager == nullptr) return nullptr;
    UIForm* form = mUIManager->GetFormByID(id);
    return form != nullptr && mUIManager->IsFormVisible(form) ? form : nullptr;
}

void ZVUserInterface::SetBar(UIForm* form, unsigned long control, long value)
{
    // A missing control, or one of another type, gives null in the cast and is skipped.
    if (auto* bar = dynamic_cast<UIStatusBar*>(form->GetControl(control))) bar->SetCurrentRangeValue(value);
}

// Frees the record of a message that nobody handled. What mParameter1 points to depends on the id,
// so a message that carries a heap record needs its own case here; the default leaves the
// parameters untouched.
void ZVUserInterface::FreeRecord(const ZVUIMessage& message)
{
    switch (message.mId) {
    case kzvuiLoadSavedGame:
        delete reinterpret_cast<FSFileSpec*>(message.mParameter1);
        break;
    case kzvuiCaptureScreen:
        delete reinterpret_cast<ZVScreenCapture*>(message.mParameter1);
        break;
    case kzvuiLeaveMovieMode:
        delete[] reinterpret_cast<float*>(message.mParameter1);
        break;
    case kzvuiDialogMessage:
        delete reinterpret_cast<ZVDialogueMessage*>(message.mParameter1);
        break;
    default:
        break;
    }
}

void ZVUserInterface::HandleCaptureScreen(const ZVUIMessage& message)
{
    auto* capture = reinterpret_cast<ZVScreenCapture*>(message.mParameter1);
    if (capture == nullptr) return;
    if (mServices.captureScreen) mServices.captureScreen(*capture, message.mParameter2 != 0);
    // The record's reference to the result is dropped before the record itself goes. A capture
    // service that wants to keep the result needs a reference of its own.
    if (capture->mResult != nullptr) capture->mResult->Dereference();
    delete capture;
}

namespace {
// The in-game form while it is shown (null otherwise).
ZVUIFMainGame* ShownInGameForm(UIManager* manager)
{
    // A null manager gives a null cast, so the visibility test is reached only with a usable
    // pointer.
    auto* game = dynamic_cast<ZVUIManager*>(manager);
    if (game == nullptr || game->mInGameForm == nullptr || !manager->IsFormVisible(game->mInGameForm)) return nullptr;
    return dynamic_cast<ZVUIFMainGame*>(game->mInGameForm);
}
} // namespace

void ZVUserInterface::EnterMovieMode()
{
    LockUI();
    if (mServices.setMousePointer) mServices.setMousePointer(kzvMoviePointer);
    if (mServices.showMousePointer) mServices.showMousePointer(false);
    if (ZVUIFMainGame* game = ShownInGameForm(mUIManager)) game->EnterCinematicLayout();
    if (mUIManager != nullptr) mUIManager->RedrawAll();
    UnlockUI();
}

void ZVUserInterface::LeaveMovieMode(const ZVUIMessage& message)
{
    // Drawing stays stopped until view, pointer and layout have all changed, so no frame shows a
    // mixture. The pause comes before the interface lock and the resume after its release.
    PauseRenderingAndWait();
    if (auto* rectangle = reinterpret_cast<float*>(message.mParameter1)) {
        if (mServices.setGameViewRectangle) mServices.setGameViewRectangle(rectangle);
        delete[] rectangle;
    }
    LockUI();
    if (mServices.setMousePointer) mServices.setMousePointer(0);
    if (mServices.showMousePointer) mServices.showMousePointer(true);
    if (mServices.centreMouse) mServices.centreMouse();
    if (ZVUIFMainGame* game = ShownInGameForm(mUIManager)) game->LeaveCinematicLayout();
    if (mUIManager != nullptr) mUIManager->RedrawAll();
    UnlockUI();
    ResumeRenderingAndWait();
}

void ZVUserInterface::HandleQuit()
{
    // The session is left at once, while the loop itself stops only after the current cycle.
    if (mServices.leaveSession) mServices.leaveSession();
    mQuit = true;
}

void ZVUserInterface::HandleChatLine(const ZVUIMessage& message)
{
    auto* line = reinterpret_cast<ZVChatLine*>(message.mParameter1);
    if (line == nullptr) return;
    if (mServices.displayChatLine) {
        LockUI();
        mServices.displayChatLine(*line);
        UnlockUI();
        // A line is logged only after it has been displayed, and outside the interface lock.
        // Without a display service it is freed unlogged.
        if (line->mKind != kzvChatKindNotLogged) ZVChatLogAdd(*line);
    }
    delete line;
}

void ZVUserInterface::HandleCallback(const ZVUIMessage& message)
{
    auto* form = reinterpret_cast<UIForm*>(message.mParameter1);
    auto* callback = reinterpret_cast<ZVUICallback*>(message.mParameter2);
    PauseRenderingAndWait();
    // The stack test, the callback and the deletion share one hold of the lock, so a thread that
    // respects it cannot push the form between the test and the delete.
    LockUI();
    const bool onStack = mUIManager != nullptr && form != nullptr && mUIManager->IsFormOnStack(form);
    if (!onStack) {
        if (callback != nullptr && callback->mFunction != nullptr) {
            WorldRead read;
            callback->mFunction(callback->mArgument);
        }
        // Comes after the callback, which may still use the form, and after the world lock has
        // been released. Deleting a null form does nothing.
        delete form;
    }
    // A covered form closes again when it leaves the stack and posts a new
    // record then: this one is not kept.
    delete callback;
    UnlockUI();
    ResumeRenderingAndWait();
}

void ZVUserInterface::HandleFormMessage(const ZVUIMessage& message)
{
    auto* form = reinterpret_cast<UIForm*>(message.mParameter1);
    const bool animate = message.mParameter2 != 0;
    PauseRenderingAndWait();
    LockUI();
    if (mUIManager != nullptr) {
        WorldRead read;
        switch (message.mId) {
        case kzvuiSwapForm:
            mUIManager->SwapForm(form, animate);
            break;
        case kzvuiPushForm:
            mUIManager->Push(form, animate);
            break;
        default:
            // For a pop, a null form is a valid request for the plain Pop; a pointer selects PopTo
            // with that form.
            if (form == nullptr) mUIManager->Pop(animate);
            else mUIManager->PopTo(form, animate);
            break;
        }
    }
    UnlockUI();
    ResumeRenderingAndWait();
}

// ---- suspend and resume ---------------------------------------------------

void ZVUserInterface::RecordActivation(bool active)
{
    // Only notes the change. Suspend and Resume can wait for the graphics thread, so they are left
    // to RunWindowRequests on the loop.
    std::lock_guard lock(mWindowRequestLock);
    mWindowRequests.push_back(active);
}

void ZVUserInterface::RunWindowRequests()
{
    std::vector<bool> requests;
    {
        std::lock_guard lock(mWindowRequestLock);
        // Swapped out so that new activations can be recorded while these run. The order is kept:
        // false followed by true suspends and then resumes.
        requests.swap(mWindowRequests);
    }
    for (const bool active : requests) {
        if (active) Resume();
        else Suspend();
    }
}

void ZVUserInterface::Suspend()
{
    const bool graphics = mServices.hasGraphicsThread && mServices.hasGraphicsThread();
    // This part runs once until a Resume clears mSuspended, so repeated requests cannot stack up
    // rendering pauses. The input and sound calls below are made for each request.
    if (!mSuspended && graphics) {
        if (mServices.isFullScreen && mServices.isFullScreen()) {
            PauseRenderingAndWait();
            const bool userPaused = mServices.userPausedGame && mServices.userPausedGame();
            // A game the user has already paused is not paused again and the flag stays false, so
            // Resume will not start it against the user's wish. Otherwise the flag takes the
            // answer of pauseHostedGame.
            mGamePausedBySuspend = !userPaused && mServices.pauseHostedGame && mServices.pauseHostedGame();
        }
        mSuspended = true;
    }
    if (mServices.suspendInput) mServices.suspendInput();
    if (mServices.suspendSound) mServices.suspendSound();
}

void ZVUserInterface::Resume()
{
    if (mServices.resumeInput) mServices.resumeInput();
    if (mServices.resumeSound) mServices.resumeSound();
    const bool graphics = mServices.hasGraphicsThread && mServices.hasGraphicsThread();
    // Input and sound are resumed for each request, but a Resume without an earlier Suspend stops
    // here and leaves rendering pauses taken elsewhere alone.
    if (mSuspended && graphics) {
        if (mServices.isFullScreen && mServices.isFullScreen()) {
            // Gives back the one pause that Suspend took; if another is still open, drawing stays
            // stopped.
            ResumeRenderingAndWait();
            if (mGamePausedBySuspend && mServices.unpauseHostedGame) mServices.unpauseHostedGame();
        }
        mSuspended = false;
        mGamePausedBySuspend = false;
    }
}
