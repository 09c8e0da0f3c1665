/*
 * Runs start-up tasks as a graph of nodes, each of which has its prerequisites run through
 * gStartupManager before its own task. Nodes enter through AddNode and are run on the calling
 * thread by RunNode or RunAllNodes, or on the manager's thread from messages sent with Post.
 * mQueueLock guards the node list, mExecuteLock keeps RunNode and RunAllNodes from running nodes
 * at the same time, and mThreadUsageLock guards the thread pointer. A method here that holds the
 * first two together takes mQueueLock first. When the thread ends it empties the node list, and
 * Stop waits for that end.
 */
#include "halvenmoor/shell/ZVStartupManager.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/shell/ZVDatabase.h"


namespace {

std::mutex sProblemsLock;
std::vector<std::string> sProblems;

using Hold = TSSectionHold;

// A failed creation is only recorded; the constructor goes on with the next one.
void Check(long result, const char* text)
{
    if (result != 0) ZVReportStartupProblem(std::string("ZVDatabase: ") + text);
}

} // namespace

void ZVReportStartupProblem(const std::string& text)
{
    // Printed before the size test below, so the 1001st untaken problem still reaches stderr
    // though it is not kept.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard lock(sProblemsLock);
    if (sProblems.size() < 1000) sProblems.push_back(text);
}

std::vector<std::string> ZVTakeStartupProblems()
{
    std::lock_guard lock(sProblemsLock);
    std::vector<std::string> taken;
    // The swap leaves an empty list behind, so a problem is handed out once and the room for 1000
    // starts anew.
    taken.swap(sProblems);
    return taken;
}

// ---------------------------------------------------------------------------
// Nodes

ZVStartupNode::ZVStartupNode(int32_t taskId, std::vector<int32_t> prerequisites, ZVStartupTask task)
    : mPrerequisites(std::move(prerequisites)), mTask(task), mTaskId(taskId)
{
}

ZVStartupNode::~ZVStartupNode() = default;

void ZVStartupNode::Reset()
{
    mPrerequisites.clear();
    mTask = nullptr;
    mTaskId = 0;
    mHasRun = false;
}

bool ZVStartupNode::Run()
{
    if (mHasRun) return false;
    // Marked first: a failed node is never retried and a cycle ends here.
    mHasRun = true;
    // The results are dropped: a missing or failed prerequisite does not stop this task. If 1
    // needs 2 and 2 needs 1, running 1 marks it and runs 2, whose request for 1 returns at once,
    // so task 2 runs before task 1.
    for (const int32_t id : mPrerequisites) gStartupManager.RunPrerequisite(id);
    // A node without a task can still serve to group its prerequisites.
    if (mTask == nullptr) return true;
    const bool succeeded = mTask(this);
    if (!succeeded)
        ZVReportStartupProblem("start-up task " + std::to_string(mTaskId) + " (" + ZVGetStartupTaskName(mTaskId) +
                               ") failed");
    return succeeded;
}

ZVDatabaseTableNode::ZVDatabaseTableNode(int32_t taskId, std::vector<int32_t> prerequisites,
                                         ZVStartupTask task, std::unique_ptr<FSFile> tableFile)
    : ZVStartupNode(taskId, std::move(prerequisites), task), mTableFile(std::move(tableFile))
{
}

ZVDatabaseTableNode::~ZVDatabaseTableNode() { ReleaseFiles(); }

// May be called again: ThreadMain releases the files when the thread ends, and the destructor then
// finds nothing left to do.
void ZVDatabaseTableNode::ReleaseFiles()
{
    mTableFile.reset();
    if (mExtraFiles) {
        while (!mExtraFiles->empty()) {
            if (mExtraFiles->back()) mExtraFiles->back()->Close();
            mExtraFiles->pop_back();
        }
        mExtraFiles.reset();
    }
}

void ZVDatabaseTableNode::Reset()
{
    ReleaseFiles();
    ZVStartupNode::Reset();
}

void ZVDatabaseTableNode::AddExtraFile(std::unique_ptr<FSFile> file)
{
    if (!mExtraFiles) mExtraFiles = std::make_unique<std::vector<std::unique_ptr<FSFile>>>();
    mExtraFiles->push_back(std::move(file));
}

FSFile* ZVDatabaseTableNode::GetExtraFile(size_t index) const
{
    // Null both when no extra file was ever added and when the index is past the end; the node
    // keeps ownership.
    return mExtraFiles && index < mExtraFiles->size() ? (*mExtraFiles)[index].get() : nullptr;
}

// ---------------------------------------------------------------------------
// Manager

ZVStartupManager::ZVStartupManager()
{
    Check(TSScheduler::CreateEvent(mThreadCreated, true), "TSScheduler::CreateEvent(this->mThreadCreated) == keseOK");
    Check(TSScheduler::CreateEvent(mThreadShutdown, true), "TSScheduler::CreateEvent(this->mThreadShutdown) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mExecuteLock), "TSScheduler::CreateCriticalSection(this->mExecuteLock) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mThreadUsageLock), "TSScheduler::CreateCriticalSection(this->mThreadUsageLock) == keseOK");
    Check(TSScheduler::CreateCriticalSection(mQueueLock), "TSScheduler::CreateCriticalSection(this->mQueueLock) == keseOK");
}

ZVStartupManager::~ZVStartupManager()
{
    {
        Hold hold(mExecuteLock);
        DeleteNodes();
    }
    {
        Hold hold(mThreadUsageLock);
        if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
        mThread = nullptr;
    }
    // The locks go last, since the blocks above still need them.
    TSScheduler::DestroyCriticalSection(mExecuteLock);
    TSScheduler::DestroyCriticalSection(mQueueLock);
    TSScheduler::DestroyCriticalSection(mThreadUsageLock);
    TSScheduler::DestroyEvent(mThreadCreated);
    TSScheduler::DestroyEvent(mThreadShutdown);
}

// The caller holds mExecuteLock. A node is in only one of the two lists, because ThreadMain clears
// mNodes after moving its nodes to mRetired, so none is deleted twice.
void ZVStartupManager::DeleteNodes()
{
    while (!mRetired.empty()) {
        delete mRetired.back();
        mRetired.pop_back();
    }
    while (!mNodes.empty()) {
        delete mNodes.back();
        mNodes.pop_back();
    }
}

ZVStartupNode* ZVStartupManager::FindNode(int32_t taskId) const
{
    for (ZVStartupNode* node : mNodes)
        if (node != nullptr && node->GetTaskId() == taskId) return node;
    return nullptr;
}

void ZVStartupManager::AddNode(ZVStartupNode* node)
{
    bool kept = false;
    {
        Hold hold(mQueueLock);
        if (node == nullptr) return;
        if (FindNode(node->GetTaskId()) != nullptr) {
            delete node;
        } else {
            mNodes.push_back(node);
            kept = true;
        }
    }
    // Runs after mQueueLock is released, so the task does not hold up other users of the list.
    // Testing kept first matters: a duplicate node has been deleted by now.
    if (kept && mRunImmediately && mEnabled) node->Run();
}

ZVStartupNode* ZVStartupManager::GetNode(int32_t taskId)
{
    Hold hold(mQueueLock);
    return FindNode(taskId);
}

void ZVStartupManager::DeleteAllNodes()
{
    Hold queue(mQueueLock);
    Hold execute(mExecuteLock);
    DeleteNodes();
}

std::vector<int32_t> ZVStartupManager::GetNodeIds()
{
    Hold hold(mQueueLock);
    std::vector<int32_t> ids;
    for (ZVStartupNode* node : mNodes)
        if (node != nullptr) ids.push_back(node->GetTaskId());
    return ids;
}

size_t ZVStartupManager::GetNodeCount()
{
    Hold hold(mQueueLock);
    return mNodes.size();
}

TSThread* ZVStartupManager::GetThread()
{
    Hold hold(mThreadUsageLock);
    return mThread;
}

// False can mean an unknown id, a disabled manager, a node that had run already or a failed task.
bool ZVStartupManager::RunNode(int32_t taskId)
{
    ZVStartupNode* node = GetNode(taskId);
    if (node == nullptr) return false;
    // GetNode has released mQueueLock by now. Waiting here with it held would stall every user of
    // the list until the running task ends.
    Hold hold(mExecuteLock);
    if (!mEnabled) return false;
    return node->Run();
}

void ZVStartupManager::RunAllNodes()
{
    // Held for the whole pass, so AddNode and GetNode on other threads wait until the last node is
    // done. mExecuteLock is taken afresh for each node, which lets a waiting RunNode in between.
    Hold queue(mQueueLock);
    for (size_t i = 0; i < mNodes.size(); ++i) {
        Hold execute(mExecuteLock);
        if (mEnabled && mNodes[i] != nullptr) mNodes[i]->Run();
    }
}

void ZVStartupManager::RunPrerequisite(int32_t taskId)
{
    // Uses FindNode, which takes no lock, as RunNode and RunAllNodes come here with mExecuteLock
    // already held.
    ZVStartupNode* node = FindNode(taskId);
    if (node != nullptr && mEnabled) node->Run();
}

void ZVStartupManager::Start()
{
    Hold hold(mThreadUsageLock);
    if (mThread != nullptr) return;
    const long result = TSScheduler::CreateThread(mThread, &ZVStartupManager::ThreadMain, this, 0, false);
    if (result != 0 || mThread == nullptr) {
        ZVReportStartupProblem("ZVDatabase: TSScheduler::CreateThread(this->mThread, ZVStartupManager::ThreadMain, "
                               "&gStartupManager) == keseOK");
        // With the pointer null, Post handles messages on the caller's thread instead.
        mThread = nullptr;
        return;
    }
    // mThreadUsageLock is still held during this wait, so ThreadMain must set the event before it
    // first takes that lock, or both would wait forever.
    mThreadCreated->Wait(0xFFFFFFFFul);
    mThread->SetName("StartupManager");
}

void ZVStartupManager::Post(uint32_t id, intptr_t value1, intptr_t value2)
{
    {
        Hold hold(mThreadUsageLock);
        if (mThread != nullptr) {
            mThread->Post(id, reinterpret_cast<void*>(value1), reinterpret_cast<void*>(value2), true, false);
            return;
        }
    }
    // Reached without a thread, and with the lock released, so a long task does not block
    // GetThread or Start.
    HandleMessage(id, value1, value2);
}

// True tells ThreadMain to leave its loop; unknown ids are ignored.
bool ZVStartupManager::HandleMessage(uint32_t id, intptr_t value1, intptr_t value2)
{
    (void)value2;
    switch (id) {
    case kzvStartupQuit:
        return true;
    case kzvStartupRunNode:
        RunNode(static_cast<int32_t>(value1));
        return false;
    case kzvStartupRunAllAndQuit:
        RunAllNodes();
        return true;
    case kzvStartupRunAll:
        RunAllNodes();
        return false;
    default:
        return false;
    }
}

void ZVStartupManager::Stop()
{
    Post(kzvStartupQuit, 0, 0);
    bool running;
    {
        Hold hold(mThreadUsageLock);
        running = mThread != nullptr;
    }
    // Skipped when no thread is left, for instance after kzvStartupRunAllAndQuit has ended it.
    if (running) mThreadShutdown->Wait(0xFFFFFFFFul);
    for (;;) {
        {
            Hold hold(mThreadUsageLock);
            if (mThread == nullptr) break;
        }
        TSThread::Yield(1);
    }
}

uint32_t ZVStartupManager::ThreadMain(void* argument)
{
    auto* self = static_cast<ZVStartupManager*>(argument);
    // Cleared before Start is let go on, so a later Stop cannot take the signal of an earlier run
    // for this one.
    self->mThreadShutdown->Clear();
    self->mThreadCreated->Set();
    UMSetFloatingPointPrecision(kumFPPrecision53);
    bool quit = false;
    while (!quit) {
        uint32_t id = 0;
        void* p1 = nullptr;
        void* p2 = nullptr;
        bool received = false;
        {
            // Covers only the receive, so that other threads can post while a message is being
            // handled.
            Hold hold(self->mThreadUsageLock);
            // Start() may not have stored the thread yet: take messages only
            // once it has.
            if (self->mThread != nullptr) received = self->mThread->Receive(id, p1, p2) == 0;
        }
        UMRestoreFloatingPointMode();
        if (received)
            quit = self->HandleMessage(id, reinterpret_cast<intptr_t>(p1), reinterpret_cast<intptr_t>(p2));
        if (!quit) TSThread::Yield(1);
    }
    // The nodes leave the list under both locks. A caller of RunNode on
    // another thread may have looked a node up just before; so that it never
    // runs a deleted node, the nodes' files are released now and the node
    // objects themselves at the manager's destruction.
    {
        Hold queue(self->mQueueLock);
        Hold execute(self->mExecuteLock);
        for (ZVStartupNode* node : self->mNodes) {
            if (node == nullptr) continue;
            if (auto* table = dynamic_cast<ZVDatabaseTableNode*>(node)) table->ReleaseFiles();
            self->mRetired.push_back(node);
        }
        // From here RunNode returns false for the old ids, and AddNode accepts them again.
        self->mNodes.clear();
    }
    {
        Hold hold(self->mThreadUsageLock);
        self->mThreadCreated->Clear();
        // Set while the lock is held and before the pointer is nulled, which is why Stop also
        // waits for mThread to become null.
        self->mThreadShutdown->Set();
        TSScheduler::DestroyThread(self->mThread);
        self->mThread = nullptr;
    }
    return 0;
}
