/*
 * Turns captured game objects into chunks and finishes a save on a background thread, or on the
 * caller's thread when the save is synchronous or no thread runs. ZVQueueSaveChunks packs the
 * objects into a node, and Post carries the node to the thread, whose loop moves it into mNodes
 * and executes it. The node then builds the complete file image in memory and replaces the output
 * file. mThreadUsageLock guards the thread pointer and mQueueLock the node list; where both are
 * needed, the usage lock is taken first. Start has to come before saves can run in the background.
 */
#include "halvenmoor/shell/ZVSaveLoadThread.h"

#include <cstdio>
#include <string>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPersistent.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/shell/ZVReplaceFile.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

using Hold = TSSectionHold;

// Reports to stderr and returns: the caller goes on after a failed check, so it must handle the
// failure itself where that matters, as Start does.
void Check(long result, const char* text)
{
    if (result != 0) std::fprintf(stderr, "Zorva Engine/Persistent/ZVSaveLoad: verification failure (%s)\n", text);
}

} // namespace

ZVSaveLoadSeams& ZVGetSaveLoadSeams()
{
    static ZVSaveLoadSeams seams;
    return seams;
}

// ---------------------------------------------------------------------------
// Node

ZVSaveLoadNode::ZVSaveLoadNode(std::vector<FSChunk*> chunks, FSMemoryFile* body, std::string outputPath,
                               uint32_t stamp, bool showResult)
    : mChunks(std::move(chunks)), mBody(body), mOutputPath(std::move(outputPath)), mStamp(stamp),
      mShowResult(showResult)
{
}

ZVSaveLoadNode::~ZVSaveLoadNode()
{
    for (FSChunk* chunk : mChunks) delete chunk;
    delete mBody;
}

long ZVSaveLoadNode::Execute()
{
    // Leaves before anything is reported or freed; the chunks and body then go with the node's
    // destructor.
    if (mBody == nullptr || mOutputPath.empty() || mChunks.empty()) return 9;
    long result = 0;
    // The loop stops at the first chunk that fails, and the file on disk is not touched in that
    // case. The chunks follow the header already in the body, in the order of the header's id
    // list.
    for (size_t i = 0; i < mChunks.size() && result == 0; ++i) {
        mChunks[i]->CompressData();
        result = mChunks[i]->SaveChunkToFile(*mBody);
    }
    if (result == 0) {
        // The frame: the body in its saved form, then the stamp.
        FSMemoryFile frame(64 * 1024);
        result = mBody->Save(frame);
        if (result == 0) result = frame.Write(static_cast<unsigned int>(mStamp));
        uint32_t length = 0;
        // Measured after the stamp is written, so the length covers the body and the stamp, and
        // both reach the file in one replacement.
        if (result == 0) result = frame.GetLength(length);
        if (result == 0)
            result = ZVReplaceFile(mOutputPath, reinterpret_cast<const uint8_t*>(frame.GetData()), length);
    }
    if (mShowResult) {
        const ZVSaveLoadSeams& seams = ZVGetSaveLoadSeams();
        if (result == 0) {
            if (seams.reportGameState) seams.reportGameState("Game saved.  ");
        } else {
            if (seams.reportGameState) seams.reportGameState("Error saving game.  Please report this bug.");
            if (seams.postSystemChatLine) seams.postSystemChatLine(kzvslSaveFailed, 5000);
        }
    }
    // Frees the memory as soon as the save is over. The list is emptied and mBody set to null, so
    // the destructor does not delete them again and a second Execute returns 9.
    for (FSChunk* chunk : mChunks) delete chunk;
    mChunks.clear();
    delete mBody;
    mBody = nullptr;
    return result;
}

// ---------------------------------------------------------------------------
// Manager

ZVSaveLoadThreadManager::ZVSaveLoadThreadManager()
{
    Check(TSScheduler::CreateEvent(mThreadCreated, true), "TSScheduler::CreateEvent(this->mThreadCreated) == keseOK");
    Check(TSScheduler::CreateEvent(mThreadShutdown, true), "TSScheduler::CreateEvent(this->mThreadShutdown) == keseOK");
    Check(TSScheduler::CreateEvent(mMessageQueueDone, true),
          "TSScheduler::CreateEvent(this->mMessageQueueDone) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mExecuteLock),
          "TSScheduler::CreateCriticalSection(this->mExecuteLock) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mThreadUsageLock),
          "TSScheduler::CreateCriticalSection(this->mThreadUsageLock) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mQueueLock),
          "TSScheduler::CreateCriticalSection(this->mQueueLock) == keseOK");
}

ZVSaveLoadThreadManager::~ZVSaveLoadThreadManager()
{
    {
        // The inner scope ends the holds before the critical sections are destroyed below; a hold
        // must not outlive its section.
        Hold execute(mExecuteLock);
        Hold usage(mThreadUsageLock);
        while (!mNodes.empty()) {
            // Nodes still queued here are freed, not written. Writing the rest of the queue is the
            // work of ThreadMain's quit path, which Stop waits for.
            delete mNodes.back();
            mNodes.pop_back();
        }
        if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
        mThread = nullptr;
    }
    TSScheduler::DestroyCriticalSection(mExecuteLock);
    TSScheduler::DestroyCriticalSection(mThreadUsageLock);
    TSScheduler::DestroyCriticalSection(mQueueLock);
    TSScheduler::DestroyEvent(mThreadCreated);
    TSScheduler::DestroyEvent(mThreadShutdown);
    TSScheduler::DestroyEvent(mMessageQueueDone);
}

void ZVSaveLoadThreadManager::Start()
{
    Hold hold(mThreadUsageLock);
    if (mThread != nullptr) return;
    // Clears what an earlier run left set; otherwise the waits here and in Stop would return at
    // once after a restart.
    mThreadCreated->Clear();
    mThreadShutdown->Clear();
    const long result = TSScheduler::CreateThread(mThread, &ZVSaveLoadThreadManager::ThreadMain, this, 0, false);
    if (result != 0 || mThread == nullptr) {
        Check(1, "TSScheduler::CreateThread(this->mThread, ZVSaveLoadThreadManager::ThreadMain, "
                 "&gSaveLoadThreadManager) == keseOK");
        mThread = nullptr;
        return;
    }
    // Waits with mThreadUsageLock held. This works because ThreadMain sets the event before it
    // first takes that lock; taking the lock earlier there would block both threads.
    mThreadCreated->Wait(0xFFFFFFFFul);
    mThread->SetName("SaveLoadManager");
    mThread->SetPriority(-1);
}

void ZVSaveLoadThreadManager::Stop()
{
    // With no thread, Post handles the quit on this thread, running becomes false and the loop
    // below ends on its first pass.
    Post(kzvSaveLoadQuit, nullptr, nullptr);
    bool running;
    {
        Hold hold(mThreadUsageLock);
        running = mThread != nullptr;
    }
    if (running) mThreadShutdown->Wait(0xFFFFFFFFul);
    // The shutdown event is set before the thread object is destroyed, so the event alone is not
    // enough. ThreadMain does both under one hold of the lock, hence a null mThread seen here
    // means the object is gone.
    for (;;) {
        {
            Hold hold(mThreadUsageLock);
            if (mThread == nullptr) break;
        }
        TSThread::Yield(1);
    }
}

bool ZVSaveLoadThreadManager::GetIsRunning()
{
    Hold hold(mThreadUsageLock);
    return mThread != nullptr;
}

size_t ZVSaveLoadThreadManager::GetQueuedCount()
{
    Hold hold(mQueueLock);
    return mNodes.size();
}

void ZVSaveLoadThreadManager::Post(uint32_t id, void* parameter1, void* parameter2)
{
    Hold hold(mThreadUsageLock);
    if (mThread != nullptr) {
        mThread->Post(id, parameter1, parameter2, true, false);
        return;
    }
    // Runs with mThreadUsageLock still held, so a save written this way keeps other posters
    // waiting until it is done.
    HandleMessage(id, parameter1);
    ExecuteNextNode();
}

long ZVSaveLoadThreadManager::WaitUntilIdle()
{
    if (!GetIsRunning()) return 0;
    // ThreadMain takes one message per pass and empties the queue before the next, so the marker
    // is reached only after the nodes received before it are written.
    Post(kzvSaveLoadIdleMarker, nullptr, nullptr);
    mMessageQueueDone->Wait(0xFFFFFFFFul);
    // Cleared for the next caller, whose wait would otherwise end on this old signal.
    return mMessageQueueDone->Clear();
}

bool ZVSaveLoadThreadManager::HandleMessage(uint32_t id, void* parameter)
{
    switch (id) {
    case kzvSaveLoadQuit:
        return true;
    case kzvSaveLoadQueueNode:
        if (parameter != nullptr) {
            Hold hold(mQueueLock);
            mNodes.push_back(static_cast<ZVSaveLoadNode*>(parameter));
        }
        return false;
    case kzvSaveLoadIdleMarker:
        mMessageQueueDone->Set();
        return false;
    default:
        return false;
    }
}

bool ZVSaveLoadThreadManager::ExecuteNextNode()
{
    ZVSaveLoadNode* node = nullptr;
    {
        // The node leaves the list under the lock but is executed outside it, so others can queue
        // or count meanwhile. GetQueuedCount therefore does not include the save being written.
        Hold hold(mQueueLock);
        if (mNodes.empty()) return false;
        node = mNodes.front();
        mNodes.erase(mNodes.begin());
    }
    node->Execute();
    delete node;
    return true;
}

uint32_t ZVSaveLoadThreadManager::ThreadMain(void* argument)
{
    auto* self = static_cast<ZVSaveLoadThreadManager*>(argument);
    self->mThreadCreated->Set();
    UMSetFloatingPointPrecision(kumFPPrecision53);
    bool quit = false;
    while (!quit) {
        uint32_t id = 0;
        void* p1 = nullptr;
        void* p2 = nullptr;
        bool received = false;
        {
            // Held for the receive alone. Post needs the same lock, so holding it during a save
            // would stall each caller that posts.
            Hold hold(self->mThreadUsageLock);
            // Start() stores the thread before it returns: messages are
            // taken only once it has.
            if (self->mThread != nullptr) received = self->mThread->Receive(id, p1, p2) == 0;
        }
        UMRestoreFloatingPointMode();
        if (received) quit = self->HandleMessage(id, p1);
        // Every queued save is written, at quit too.
        while (self->ExecuteNextNode()) {
        }
        if (!quit) TSThread::Yield(1);
    }
    {
        Hold hold(self->mThreadUsageLock);
        self->mThreadShutdown->Set();
        TSScheduler::DestroyThread(self->mThread);
        self->mThread = nullptr;
    }
    return 0;
}

bool ZVStartSaveLoadThread()
{
    gSaveLoadThreadManager.Start();
    return gSaveLoadThreadManager.GetIsRunning();
}

bool ZVStopSaveLoadThread()
{
    gSaveLoadThreadManager.Stop();
    return gSaveLoadThreadManager.GetIsRunning();
}

long ZVQueueSaveChunks(std::vector<FSPersistent*>& objects, FSMemoryFile* body, const std::string& outputPath,
                       uint32_t stamp, bool synchronous)
{
    std::vector<FSChunk*> chunks;
    for (FSPersistent* object : objects) {
        auto* chunk = new FSChunk();
        // Runs on the caller's thread, so the game objects are no longer needed once this loop
        // ends and the world may change while the file is written.
        const long result = chunk->SavePersistentToChunk(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), *object);
        if (result != 0) {
            delete chunk;
            for (FSChunk* made : chunks) delete made;
            delete body;
            return result;
        }
        chunks.push_back(chunk);
    }
    // Reached only when each object became a chunk; the early return above leaves the list and its
    // objects untouched.
    for (FSPersistent* object : objects) delete object;
    objects.clear();
    // A queued save shows its outcome to the player, since nobody receives its result; a
    // synchronous one returns it instead.
    auto* node = new ZVSaveLoadNode(std::move(chunks), body, outputPath, stamp, !synchronous);
    if (synchronous) {
        const long result = node->Execute();
        delete node;
        return result;
    }
    // The node belongs to the manager from here and may already be deleted when Post returns.
    gSaveLoadThreadManager.Post(kzvSaveLoadQueueNode, node, nullptr);
    return 0;
}
