/*
 * Creates and frees the objects of the thread layer and keeps the list of thread objects behind
 * one mutex. A reader/writer lock is put together from parts made by the two simpler create calls,
 * and a failing step undoes the earlier ones. One CreateThread lists its object and then starts a
 * platform thread that enters through ThreadEntry; the other wraps a thread that already runs.
 * Lookups compare the caller's id with the ids stored there, and DestroyThread takes the entry out
 * before it deletes the object.
 */
#include "corvane/thread/TSScheduler.h"

#include <algorithm>
#include <new>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "platform/sync/PSThread.h"

std::mutex TSScheduler::sThreadsLock;
std::vector<TSThread*> TSScheduler::sThreads;

namespace {

constexpr long kPlatformFailure = 1;
constexpr long kNothing = 3;
constexpr long kOutOfMemory = 8;
constexpr int kStartAttempts = 100;

// Made on the heap for each start attempt. ThreadEntry copies and frees it once the thread runs;
// CreateThread frees it when the attempt fails.
struct Start {
    TSThreadFunction function;
    void* argument;
};

// Runs on the new thread: COM for the thread around the thread function.
uint32_t ThreadEntry(void* argument)
{
    const Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    const long com = PSCoInitialize();
    // 0 and 1 (S_OK and S_FALSE in COM) both count as success and are balanced by
    // PSCoUninitialize. On any other result the thread ends without calling the function.
    if (com != 0 && com != 1) return 0xFFFFFFFFu;
    const uint32_t exitCode = start.function(start.argument);
    PSCoUninitialize();
    return exitCode;
}

} // namespace

long TSScheduler::CreateCriticalSection(TSCriticalSection*& outSection)
{
    outSection = new (std::nothrow) TSCriticalSection();
    return outSection != nullptr ? keseOK : kOutOfMemory;
}

long TSScheduler::CreateEventA(TSEvent*& outEvent, bool manuallyReset)
{
    PSEvent* handle = nullptr;
    const int error = PSCreateEvent(manuallyReset, false, &handle);
    if (error != 0) {
        ESRecordNativeError(static_cast<unsigned long>(error));
        return kPlatformFailure;
    }
    TSEvent* event = new (std::nothrow) TSEvent(handle, manuallyReset);
    if (event == nullptr) {
        // No TSEvent took the handle over, so it has to be closed here.
        PSCloseEvent(handle);
        return kOutOfMemory;
    }
    // Written only on success, unlike outSection above, which becomes null on failure.
    outEvent = event;
    return keseOK;
}

long TSScheduler::CreateReadWriteLock(TSReadWriteLock*& outLock)
{
    TSCriticalSection* writerSection = nullptr;
    long result = CreateCriticalSection(writerSection);
    if (result != keseOK) return result;

    TSEvent* writeGate = nullptr;
    // Automatically reset, so that one Set lets through one writer or one first reader.
    result = CreateEventA(writeGate, false);
    if (result != keseOK) {
        DestroyCriticalSection(writerSection);
        return result;
    }

    TSEvent* readGate = nullptr;
    // Manually reset, so that every reader passes while it stays set.
    result = CreateEventA(readGate, true);
    if (result != keseOK) {
        DestroyCriticalSection(writerSection);
        DestroyEvent(writeGate);
        return result;
    }

    TSReadWriteLock* lock = new (std::nothrow) TSReadWriteLock(writerSection, writeGate, readGate);
    if (lock == nullptr) {
        DestroyCriticalSection(writerSection);
        DestroyEvent(writeGate);
        DestroyEvent(readGate);
        return kOutOfMemory;
    }
    outLock = lock;
    return keseOK;
}

void TSScheduler::DestroyCriticalSection(TSCriticalSection* section) { delete section; }

void TSScheduler::DestroyEvent(TSEvent* event) { delete event; }

void TSScheduler::DestroyReadWriteLock(TSReadWriteLock* lock) { delete lock; }

long TSScheduler::CreateThread(TSThread*& outThread, TSThreadFunction function, void* argument,
                               uint32_t stackSize, bool startSuspended)
{
    TSThread* thread = new (std::nothrow) TSThread(function, argument, startSuspended);
    outThread = thread;
    if (thread == nullptr) return kOutOfMemory;
    {
        std::lock_guard<std::mutex> held(sThreadsLock);
        sThreads.push_back(thread);
    }

    // Started suspended in every case, so that the handle and the id are
    // stored before the thread function runs (it may look itself up).
    PSThread* handle = nullptr;
    uint32_t threadId = 0;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        auto* start = new (std::nothrow) Start{function, argument};
        // A failed allocation counts as an attempt with ENOMEM: it is recorded and tried again
        // like a refusal by the platform.
        const int error = start != nullptr ? PSCreateThread(stackSize, ThreadEntry, start, true, &handle, &threadId)
                                           : ENOMEM;
        if (error == 0) break;
        delete start;
        ESRecordNativeError(static_cast<unsigned long>(error));
        handle = nullptr;
        PSSleep(1);
    }
    if (handle == nullptr) ESVerify(__FILE__, __LINE__, "\"Thread could not be created\" == NULL");
    thread->mHandle = handle;
    thread->mThreadId.store(threadId);
    // The constructor already stored startSuspended in mSuspended, so the platform is called
    // directly and the flag needs no change.
    if (!startSuspended) PSResumeThread(handle);
    return keseOK;
}

long TSScheduler::CreateThread(TSThread*& outThread, PSThread* handle, uint32_t threadId, bool suspended)
{
    TSThread* thread = new (std::nothrow) TSThread(nullptr, nullptr, suspended);
    outThread = thread;
    if (thread == nullptr) return kOutOfMemory;
    thread->mHandle = handle;
    thread->mThreadId.store(threadId);
    // Listed last, so that a lookup does not meet this object without its handle and id.
    std::lock_guard<std::mutex> held(sThreadsLock);
    sThreads.push_back(thread);
    return keseOK;
}

long TSScheduler::DestroyThread(TSThread* thread)
{
    if (thread == nullptr) return keseOK;
    {
        std::lock_guard<std::mutex> held(sThreadsLock);
        auto found = std::find(sThreads.begin(), sThreads.end(), thread);
        // The pointer is compared, not followed, so destroying the same object twice gives 3 the
        // second time, unless a newer thread object has its address.
        if (found == sThreads.end()) return kNothing;
        sThreads.erase(found);
    }
    delete thread;
    return keseOK;
}

TSThread* TSScheduler::GetCurrentThread()
{
    const uint32_t self = PSGetCurrentThreadId();
    std::lock_guard<std::mutex> held(sThreadsLock);
    for (TSThread* thread : sThreads) {
        if (thread->mThreadId.load() == self) return thread;
    }
    return nullptr;
}

unsigned long TSScheduler::GetCurrentThreadIndex()
{
    const uint32_t self = PSGetCurrentThreadId();
    std::lock_guard<std::mutex> held(sThreadsLock);
    for (size_t i = 0; i < sThreads.size(); ++i) {
        // An index is valid only until an earlier thread is destroyed: with three listed,
        // destroying index 0 turns index 2 into 1.
        if (sThreads[i]->mThreadId.load() == self) return static_cast<unsigned long>(i);
    }
    return 0xFFFFFFFFul;
}

size_t TSScheduler::GetThreadCount()
{
    std::lock_guard<std::mutex> held(sThreadsLock);
    return sThreads.size();
}
