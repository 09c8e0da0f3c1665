#pragma once
// Use counts of things several threads load on first use and release on last
// use (a class's media for a player, its command items, a table's media).
// Each count and its busy flag change only under the guard's lock; the first
// load and the last release run outside it with the busy flag set, and a
// second caller waits (1 ms sleeps) until the flag is clear.
//
// Loads and releases of one guard are also serialised by the guard's
// recursive loader mutex, taken before the busy flag is set. Loads chain into
// other counts (a class's media take its linked classes' media), so without
// it two threads entering a cycle of links from two ends would each wait on
// the other's busy flag. A call that meets a busy flag of its own thread is
// such a cycle coming back: it neither waits nor counts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class ZVUseGuard {
public:
    std::mutex mLock;               // counts and busy flags
    std::recursive_mutex mLoader;   // first loads and last releases
};

class ZVUseCount {
public:
    // Adds one use; the first one runs load (outside the lock). Returns the
    // count after the call.
    int32_t Acquire(ZVUseGuard& guard, const std::function<void()>& load);
    // Takes one use away; the last one runs release (outside the lock). A
    // count of 0 stays 0.
    int32_t Release(ZVUseGuard& guard, const std::function<void()>& release);

    int32_t GetCount(ZVUseGuard& guard) const;
    bool IsBusy(ZVUseGuard& guard) const;
    // Reads without the lock (diagnostics and single-threaded tests).
    int32_t PeekCount() const { return mCount; }
    // For a saved count or a reset; only while no other thread uses it.
    void SetCountUnguarded(int32_t count) { mCount = count; }

private:
    enum class Step { Wait, Done, Work };
    template <typename Decide>
    int32_t Run(ZVUseGuard& guard, Decide decide, const std::function<void()>& work);

    int32_t mCount = 0;
    bool mBusy = false;
    std::thread::id mBusyOwner;
};
