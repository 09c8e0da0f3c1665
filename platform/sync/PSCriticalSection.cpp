/*
 * Wraps a recursive pthread mutex that lives as long as the object, so nobody may hold the lock
 * when it is destroyed.
 */
#include "platform/sync/PSCriticalSection.h"

#include <cstdlib>

PSCriticalSection::PSCriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // With the default type, a second Enter by the holder could deadlock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Initialising a recursive mutex allocates nothing and cannot fail on Linux.
    if (pthread_mutex_init(&mMutex, &attributes) != 0) std::abort();
    pthread_mutexattr_destroy(&attributes);
}

PSCriticalSection::~PSCriticalSection() { pthread_mutex_destroy(&mMutex); }

void PSCriticalSection::Enter() { pthread_mutex_lock(&mMutex); }

bool PSCriticalSection::TryEnter() { return pthread_mutex_trylock(&mMutex) == 0; }

void PSCriticalSection::Leave() { pthread_mutex_unlock(&mMutex); }
