/*
 * Counts uses shared between threads, running a load on the step from 0 to 1 and a release on the
 * step from 1 to 0. Acquire and Release supply the counting rule, and Run supplies the locking,
 * waiting and busy flag around it. Callers must pass the same guard for a given count each time.
 */
#include "halvenmoor/tables/ZVUseCount.h"

#include <chrono>

template <typename Decide>
int32_t ZVUseCount::Run(ZVUseGuard& guard, Decide decide, const std::function<void()>& work)
{
    const std::thread::id me = std::this_thread::get_id();
    for (;;) {
        bool wait = false;
        {
            std::lock_guard<std::mutex> lock(guard.mLock);
            if (mBusy && mBusyOwner == me) return mCount; // a cycle of links came back
            if (mBusy)
                wait = true;
            else if (decide(false) == Step::Done)
                return mCount;
        }
        if (wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The count must change with a load or a release: take the loader
        // first, then look again (another thread may have done it meanwhile).
        std::lock_guard<std::recursive_mutex> loader(guard.mLoader);
        {
            std::lock_guard<std::mutex> lock(guard.mLock);
            if (mBusy) continue;
            if (decide(true) == Step::Done) return mCount;
            mBusy = true;
            mBusyOwner = me;
        }
        // The count already has its new value while work runs. Since mLock is free, work may call
        // Acquire on other counts of this guard.
        if (work) work();
        std::lock_guard<std::mutex> lock(guard.mLock);
        mBusy = false;
        mBusyOwner = std::thread::id();
        return mCount;
    }
}

int32_t ZVUseCount::Acquire(ZVUseGuard& guard, const std::function<void()>& load)
{
    return Run(
        guard,
        [this](bool committing) {
            if (mCount > 0) {
                ++mCount;
                return Step::Done;
            }
            if (!committing) return Step::Work;
            mCount = 1;
            return Step::Work;
        },
        load);
}

int32_t ZVUseCount::Release(ZVUseGuard& guard, const std::function<void()>& release)
{
    return Run(
        guard,
        [this](bool committing) {
            // The second ask can land here too: if another thread raised the count from 1 to 2 in
            // between, it drops to 1 and release does not run.
            if (mCount > 1) {
                --mCount;
                return Step::Done;
            }
            if (mCount <= 0) return Step::Done;
            if (!committing) return Step::Work;
            mCount = 0;
            return Step::Work;
        },
        release);
}

int32_t ZVUseCount::GetCount(ZVUseGuard& guard) const
{
    std::lock_guard<std::mutex> lock(guard.mLock);
    return mCount;
}

bool ZVUseCount::IsBusy(ZVUseGuard& guard) const
{
    std::lock_guard<std::mutex> lock(guard.mLock);
    return mBusy;
}
