/*
 * Wraps the platform section with an owner and an entry count, both changed only while it is held.
 */
#include "corvane/thread/TSCriticalSection.h"

#include "platform/sync/PSThread.h"

void TSCriticalSection::Enter()
{
    mSection.Enter();
    if (mLockCount.fetch_add(1, std::memory_order_relaxed) + 1 == 1) {
        mOwner.store(PSGetCurrentThreadId(), std::memory_order_relaxed);
    }
}

void TSCriticalSection::Leave()
{
    if (mLockCount.fetch_sub(1, std::memory_order_relaxed) == 1) {
        // Cleared before the section is left; afterwards it could erase the id of the next thread
        // to enter.
        mOwner.store(0, std::memory_order_relaxed);
    }
    mSection.Leave();
}

bool TSCriticalSection::GetIsLocked() const { return mLockCount.load(std::memory_order_relaxed) > 0; }

bool TSCriticalSection::GetDoesMyThreadHaveThisLocked() const
{
    return mLockCount.load(std::memory_order_relaxed) > 0 &&
           mOwner.load(std::memory_order_relaxed) == PSGetCurrentThreadId();
}
