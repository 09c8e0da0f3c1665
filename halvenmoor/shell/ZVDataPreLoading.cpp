/*
 * Runs game loads and media requests on a worker thread, fed by a locked queue and by the thread's
 * own messages. The posting methods reduce their arguments to an id and two integers; Main takes
 * at most one queued request per pass, and Handle turns it back into a call, mostly through the
 * function table from ZVGetPreLoadSeams. Flush runs the same Handle on the calling thread, which
 * is also how the object works when no thread could be made. Stop ends the loop and waits for it;
 * requests still queued then are freed by the destructor, not handled.
 */
#include "halvenmoor/shell/ZVDataPreLoading.h"

#include <cstdio>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/uishell/ZVPreLoadRequests.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using Hold = TSSectionHold;

void Check(long result, const char* text)
{
    if (result != 0)
        std::fprintf(stderr, "Zorva Engine/Data Pre-Loading Thread/ZVDataPreLoading: verification failure (%s)\n", text);
}

constexpr long kLoadingText = 30291;
constexpr long kAdoptingText = 30294;
constexpr long kLoadedText = 30296;

} // namespace

ZVPreLoadSeams& ZVGetPreLoadSeams()
{
    static ZVPreLoadSeams seams;
    return seams;
}

ZVDataPreLoading::ZVDataPreLoading(int32_t priority) : mPriority(priority)
{
    Check(TSScheduler::CreateEvent(mThreadCreated, true), "TSScheduler::CreateEvent(this->mThreadCreated) == keseOK");
    Check(TSScheduler::CreateEvent(mThreadDone, true), "TSScheduler::CreateEvent(this->mThreadDone) == keseOK");
    Check(TSScheduler::CreateEvent(mMessageQueueDone, true),
          "TSScheduler::CreateEvent(this->mMessageQueueDone) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mMessageQueueLock),
          "TSScheduler::CreateCriticalSection(this->mMessageQueueLock) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mDebugQueueLock),
          "TSScheduler::CreateCriticalSection(this->mDebugQueueLock) == keseOK");
    const long created = TSScheduler::CreateThread(mThread, &ZVDataPreLoading::Main, this, 0, false);
    if (created != 0 || mThread == nullptr) {
        Check(1, "TSScheduler::CreateThread(this->mThread, ZVDataPreLoading::Main, this) == keseOK");
        // With mThread null the object still works without a thread: posts collect in the queue,
        // Synchronize handles them on its caller, and Stop returns at once.
        mThread = nullptr;
        return;
    }
    mThreadCreated->Wait(0xFFFFFFFFul);
    mReady.store(true);
    mThread->SetName("DataPreLd");
    mThread->SetPriority(priority);
}

ZVDataPreLoading::~ZVDataPreLoading()
{
    {
        Hold hold(mMessageQueueLock);
        for (const Request& request : mQueue) FreeRequest(request);
        mQueue.clear();
    }
    mStatusText = UWideString();
    if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
    mThread = nullptr;
    TSScheduler::DestroyCriticalSection(mMessageQueueLock);
    TSScheduler::DestroyCriticalSection(mDebugQueueLock);
    TSScheduler::DestroyEvent(mThreadCreated);
    TSScheduler::DestroyEvent(mThreadDone);
    TSScheduler::DestroyEvent(mMessageQueueDone);
}

void ZVDataPreLoading::FreeRequest(const Request& request)
{
    // A game load owns the media list it carries.
    if (request.mId == kzvPreLoadGame) delete reinterpret_cast<ZVMediaUsageList*>(request.mValue1);
}

void ZVDataPreLoading::Post(uint32_t id, uintptr_t value1, uintptr_t value2, bool atFront)
{
    // A flush is never queued: while the hold flag is set the thread takes nothing from the queue,
    // so a queued flush could not lift the hold.
    if (id == kzvPreLoadFlush) {
        Flush();
        return;
    }
    Hold hold(mMessageQueueLock);
    if (atFront)
        mQueue.push_front({id, value1, value2});
    else
        mQueue.push_back({id, value1, value2});
}

void ZVDataPreLoading::PostToThread(uint32_t id, uintptr_t value1, uintptr_t value2)
{
    if (mThread == nullptr) {
        Post(id, value1, value2, false);
        return;
    }
    mThread->Post(id, reinterpret_cast<void*>(value1), reinterpret_cast<void*>(value2), true, false);
}

// The pointer and the flag travel as plain integers and Handle turns them back. From here the
// caller must not use or delete the list: the load deletes it, or the destructor does if the
// request was never handled.
void ZVDataPreLoading::PostPreload(ZVMediaUsageList* previous, bool replace)
{
    Post(kzvPreLoadGame, reinterpret_cast<uintptr_t>(previous), replace ? 1 : 0, false);
}

void ZVDataPreLoading::PostLoadUnitClass(uint32_t player, uint32_t unitClass, bool atFront)
{
    Post(kzvPreLoadUnitClass, player, unitClass, atFront);
}

void ZVDataPreLoading::PostUnloadUnitClass(uint32_t player, uint32_t unitClass)
{
    Post(kzvPreUnloadUnitClass, player, unitClass, false);
}

void ZVDataPreLoading::PostLoadTechNode(uint32_t player, uint32_t node) { Post(kzvPreLoadTechNode, player, node, false); }

void ZVDataPreLoading::PostUnloadTechNode(uint32_t player, uint32_t node)
{
    Post(kzvPreUnloadTechNode, player, node, false);
}

void ZVDataPreLoading::PostFormChange(uint32_t flags, uint32_t form) { Post(kzvPreLoadFormChange, flags, form, false); }

void ZVDataPreLoading::Synchronize()
{
    if (mThread == nullptr || mHold) {
        // No thread, or one that holds: what is queued is handled here.
        Flush();
        return;
    }
    // The request goes to the back and does no work but set the event, which is how the wait
    // learns that the earlier ones are done.
    Post(kzvPreLoadSynchronize, 0, 0, false);
    mMessageQueueDone->Wait(0xFFFFFFFFul);
    // Left set, the event would let the next Synchronize through before its own request was
    // reached.
    mMessageQueueDone->Clear();
}

void ZVDataPreLoading::Stop()
{
    if (mThread == nullptr) return;
    // The exit goes through the thread's own messages and not mQueue, so neither a hold nor
    // waiting requests keep it back; mThreadDone is set as the last step of Main.
    mThread->Post(kzvPreLoadExit, nullptr, nullptr, true, false);
    mThreadDone->Wait(0xFFFFFFFFul);
}

size_t ZVDataPreLoading::GetQueuedCount()
{
    Hold hold(mMessageQueueLock);
    return mQueue.size();
}

void ZVDataPreLoading::Flush()
{
    mHold = false;
    std::deque<Request> requests;
    {
        Hold hold(mMessageQueueLock);
        // Swapping the queue out keeps the lock short and fixes the batch: requests posted while
        // it runs wait for the thread or a later flush. A hold request inside the batch sets mHold
        // again, but the rest of the batch still runs.
        requests.swap(mQueue);
    }
    for (const Request& request : requests) Handle(request);
}

void ZVDataPreLoading::Handle(const Request& request)
{
    const ZVPreLoadSeams& seams = ZVGetPreLoadSeams();
    switch (request.mId) {
    case kzvPreLoadExit:
        mExit = true;
        break;
    case kzvPreLoadGame:
        LoadGame(reinterpret_cast<ZVMediaUsageList*>(request.mValue1), request.mValue2 != 0);
        break;
    case kzvPreLoadUnitClass:
    case kzvPreUnloadUnitClass:
        if (seams.unitClassMedia)
            seams.unitClassMedia(uint32_t(request.mValue1), uint32_t(request.mValue2),
                                 request.mId == kzvPreLoadUnitClass);
        break;
    case kzvPreLoadTechNode:
    case kzvPreUnloadTechNode:
        if (seams.techNodeMedia)
            seams.techNodeMedia(uint32_t(request.mValue1), uint32_t(request.mValue2),
                                request.mId == kzvPreLoadTechNode);
        break;
    case kzvPreLoadHold:
        mHold = true;
        break;
    case kzvPreLoadSynchronize:
        mMessageQueueDone->Set();
        break;
    case kzvPreLoadFormChange:
        if (seams.formChange) seams.formChange(uint32_t(request.mValue1), uint32_t(request.mValue2));
        break;
    default:
        break;
    }
}

void ZVDataPreLoading::LoadGame(ZVMediaUsageList* previous, bool replace)
{
    const ZVPreLoadSeams& seams = ZVGetPreLoadSeams();
    ZVGameOptions options;
    {
        // The options are copied under the read lock, so the long load works from one consistent
        // set and does not keep writers waiting.
        TSReadWriteLock* lock = gWorld.mGameOptions.GetLock();
        if (lock != nullptr) lock->ReadLock();
        options = gWorld.mGameOptions;
        if (lock != nullptr) lock->ReadUnlock();
    }
    // The load runs at priority 1 and puts the old priority back at the end. When a flush runs the
    // load, it is still the worker's priority that changes, not the caller's.
    const long oldPriority = mThread != nullptr ? mThread->GetPriority() : 0;
    if (mThread != nullptr) mThread->SetPriority(1);
    if (seams.reportProgress) seams.reportProgress(0.0f, kLoadingText);
    if (previous == nullptr && !replace && seams.loadSharedTextures) seams.loadSharedTextures();
    ZVMediaUsageList* collected = seams.collectMediaUsage ? seams.collectMediaUsage() : nullptr;

    // The state is filled here alone; a load from a file takes its write
    // lock itself.
    UWideString error;
    const bool ok = gGameState.StartGame(options, error);
    if (ok) {
        if (replace && seams.resetRunningGame) seams.resetRunningGame();
        if (seams.reportProgress) seams.reportProgress(0.6f, kAdoptingText);
        if (seams.adoptGame) {
            seams.adoptGame(gGameState);
            // Once the world has adopted the game, the state gives up its managers so that the two
            // do not both keep them. With no adoptGame set they stay with the state.
            gGameState.ReleaseManagers();
        }
    } else {
        // What a failed start made is this state's alone: it goes.
        gGameState.WriteLock();
        gGameState.Clear();
        gGameState.WriteUnlock();
    }

    // Both lists are released and deleted only after the start, and after a failed one as well, so
    // they are still held while the new game is assembled.
    if (previous != nullptr) {
        if (seams.releaseMediaUsage) seams.releaseMediaUsage(*previous);
        delete previous;
    }
    if (collected != nullptr) {
        if (seams.releaseMediaUsage) seams.releaseMediaUsage(*collected);
        delete collected;
    }
    mLastLoadSucceeded = ok;
    mLastError = error;
    if (ok) {
        if (seams.reportProgress) seams.reportProgress(1.0f, kLoadedText);
        if (seams.sendStartLoadingResponse) seams.sendStartLoadingResponse();
    } else if (seams.showError) {
        seams.showError(error);
    }
    if (mThread != nullptr) mThread->SetPriority(static_cast<int32_t>(oldPriority));
}

uint32_t ZVDataPreLoading::Main(void* argument)
{
    auto* self = static_cast<ZVDataPreLoading*>(argument);
    self->mThreadCreated->Set();
    UMSetFloatingPointPrecision(kumFPPrecision53);
    // The constructor stores the thread before it returns from its wait.
    while (!self->mReady.load()) TSThread::Yield(1);
    bool received = false;
    // The loop ends only on a pass that finds the exit flag set and receives no message, so
    // messages already waiting behind the exit are still taken in. Each of these passes can also
    // take one more request from mQueue.
    do {
        uint32_t id = 0;
        void* p1 = nullptr;
        void* p2 = nullptr;
        received = self->mThread->Receive(id, p1, p2) == 0;
        UMRestoreFloatingPointMode();
        bool taken = false;
        Request request{};
        {
            Hold hold(self->mMessageQueueLock);
            if (!self->mHold && !self->mQueue.empty()) {
                request = self->mQueue.front();
                self->mQueue.pop_front();
                taken = true;
            }
        }
        if (taken) self->Handle(request);
        if (received) {
            // With A and B queued and M arriving in the same pass, A is handled and M goes behind
            // B. Unless it is the exit, M is handled at once only if nothing was taken and there
            // is no hold.
            const Request message{id, reinterpret_cast<uintptr_t>(p1), reinterpret_cast<uintptr_t>(p2)};
            // The exit never waits behind held requests.
            if (message.mId != kzvPreLoadExit && (self->mHold || taken))
                self->Post(message.mId, message.mValue1, message.mValue2, false);
            else
                self->Handle(message);
        }
        TSThread::Yield(1);
    } while (received || !self->mExit);
    self->mThreadDone->Set();
    return 0;
}

void ZVInstallPreLoadRequests()
{
    // The entries look up gDataPreLoading on each call, so they can stay installed while it is
    // null; false then tells the interface that the request was not taken.
    ZVPreLoadRequests& r = ZVGetPreLoadRequests();
    r.loadTechNode = [](uint32_t player, uint32_t node) {
        if (gDataPreLoading == nullptr) return false;
        gDataPreLoading->PostLoadTechNode(player, node);
        return true;
    };
    r.unloadTechNode = [](uint32_t player, uint32_t node) {
        if (gDataPreLoading == nullptr) return false;
        gDataPreLoading->PostUnloadTechNode(player, node);
        return true;
    };
    r.formChange = [](uint32_t flags, uint32_t form) {
        if (gDataPreLoading == nullptr) return false;
        gDataPreLoading->PostFormChange(flags, form);
        return true;
    };
}

void ZVRemovePreLoadRequests() { ZVGetPreLoadRequests() = ZVPreLoadRequests(); }
