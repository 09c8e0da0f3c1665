#pragma once
// The scheduler: the only maker and destroyer of the engine's threads,
// critical sections, events and reader/writer locks. It keeps the list of all
// known threads, in order of creation, and owns them.

#include <cstdint>
#include <mutex>
#include <vector>

#include "corvane/thread/TSThread.h"

struct PSThread;
class TSCriticalSection;
class TSEvent;
class TSReadWriteLock;

class TSScheduler {
public:
    TSScheduler() = delete;

    // 0, or 8 when it could not be allocated (outSection is then null).
    static long CreateCriticalSection(TSCriticalSection*& outSection);
    // An unnamed event, initially clear: 0; 1 when the platform refuses (error
    // recorded); 8 when the object could not be allocated.
    static long CreateEventA(TSEvent*& outEvent, bool manuallyReset = true);
    static long CreateEvent(TSEvent*& outEvent, bool manuallyReset = true)
    {
        return CreateEventA(outEvent, manuallyReset);
    }
    // A critical section, an automatically reset event and a manually reset
    // event, in that order. When a step fails, what was made is destroyed,
    // outLock is left as it was and that step's code returned; 8 when the
    // lock itself could not be allocated.
    static long CreateReadWriteLock(TSReadWriteLock*& outLock);

    // Destroy and free; null is ignored.
    static void DestroyCriticalSection(TSCriticalSection* section);
    static void DestroyEvent(TSEvent* event);
    static void DestroyReadWriteLock(TSReadWriteLock* lock);

    // Makes a thread object, lists it and starts function(argument) on a new
    // thread (not before Resume when startSuspended). 0; 8 when the object
    // could not be allocated (outThread null). A thread that cannot be
    // started after 100 attempts is a verification failure.
    static long CreateThread(TSThread*& outThread, TSThreadFunction function, void* argument,
                             uint32_t stackSize = 0, bool startSuspended = false);
    // Wraps a running thread (its handle is taken over): 0, or 8.
    static long CreateThread(TSThread*& outThread, PSThread* handle, uint32_t threadId, bool suspended);
    // 0 for null; 3 when the thread is not listed; else deletes it and 0.
    static long DestroyThread(TSThread* thread);
    // The first listed thread with the caller's id, or null.
    static TSThread* GetCurrentThread();
    // Its index, or 0xFFFFFFFF.
    static unsigned long GetCurrentThreadIndex();
    static size_t GetThreadCount();

private:
    static std::mutex sThreadsLock; // guards sThreads
    static std::vector<TSThread*> sThreads;
};
