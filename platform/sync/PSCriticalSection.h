#pragma once
// A recursive lock: the thread that holds it may enter it again and must leave
// it as often as it entered. Never copied or moved.

#include <pthread.h>

class PSCriticalSection {
public:
    PSCriticalSection();
    ~PSCriticalSection();
    PSCriticalSection(const PSCriticalSection&) = delete;
    PSCriticalSection& operator=(const PSCriticalSection&) = delete;

    void Enter();
    // True when the lock was free or already held by the calling thread.
    bool TryEnter();
    void Leave();

private:
    pthread_mutex_t mMutex;
};
