#pragma once
// The scheduler: the only maker and destroyer of the engine's critical
// sections, events and reader/writer locks.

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
};
