#pragma once
// A thread of the system. Made and destroyed only through TSScheduler; the
// object does not own the running thread (destroying it neither stops nor
// waits for the thread).
//
// Other threads post thread messages to it (ids from 1024 up; 18 is quit);
// the thread's own loop drains them with Receive, which never blocks and at
// the same time dispatches the thread's window messages.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

struct PSThread;
class TSCriticalSection;
class TSScheduler;

using TSThreadFunction = uint32_t (*)(void* argument);

inline constexpr uint32_t ktsQuitMessage = 18;
inline constexpr unsigned long ktsStillActive = 259;

class TSThread {
public:
    TSThread(const TSThread&) = delete;
    TSThread& operator=(const TSThread&) = delete;

    // Always 0. With track set the id is listed as pending until received;
    // with track and onlyIfNotPending set an id already pending is not posted.
    long Post(uint32_t id, void* parameter1, void* parameter2, bool track = true, bool onlyIfNotPending = false);
    // 0 when the out-parameters hold a message for the caller, 3 when there
    // was none. Called by the thread itself.
    long Receive(uint32_t& outId, void*& outParameter1, void*& outParameter2);

    void LockMessageQueue();
    void UnlockMessageQueue();

    long Suspend();
    // 2 when the thread was not suspended; 0 otherwise (still suspended when
    // it had been suspended more than once); 1 on failure.
    long Resume();
    bool IsSuspended() const { return mSuspended; }
    // Ends the thread with exit code 0 at its next wait, sleep or read.
    long Terminate();
    unsigned long GetExitCode() const;
    bool IsTerminated() const { return GetExitCode() != ktsStillActive; }
    long GetPriority() const;
    long SetPriority(int32_t priority);

    const std::string& GetName() const { return mName; }
    // Stores the name and gives it to the running thread (first 15 bytes).
    void SetName(const std::string& name);

    uint32_t GetThreadId() const { return mThreadId.load(); }
    PSThread* GetHandle() const { return mHandle; }

    // Gives the thread with that id the name (the engine's diagnostics).
    static void SetThreadName(uint32_t threadId, const char* name);
    static void Yield(uint32_t milliseconds);
    static void ForceYield() {}

private:
    friend class TSScheduler;
    TSThread(TSThreadFunction function, void* argument, bool suspended);
    ~TSThread();

    TSCriticalSection* mMessageLock = nullptr;
    std::deque<uint32_t> mPendingIds; // posted with tracking, not yet received
    std::string mName;
    TSThreadFunction mFunction = nullptr;
    void* mArgument = nullptr;
    PSThread* mHandle = nullptr;
    std::atomic<uint32_t> mThreadId{0};
    bool mSuspended = false;
};

// Wraps the calling thread (the program's main thread) so that the scheduler
// knows it; registers the shutdown callback that forgets it again.
// 0, 1 when the thread's handle could not be made, 9 when the callback could
// not be registered, 8 when out of memory.
long TSInitialize();
