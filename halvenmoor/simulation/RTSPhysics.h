#pragma once
// The simulation thread of the strategy layer: it paces steps from a periodic
// timer, keeps the queue of messages the simulation executes, holds the one
// random generator of the lock-step simulation and saves its timing and
// generator state. The step itself, the idle work and the world lock come
// from the derived class.
//
// Only the simulation thread draws from the generator during a game, inside
// a step, in the same order on every machine.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "corvane/util/URandom.h"

class FSFile;
class NEMessage;
class TMTimer;
class TSCriticalSection;
class TSEvent;
class TSThread;
class ZVArchive;

// Thread messages of the simulation thread.
inline constexpr uint32_t kphQuit = 1025;
inline constexpr uint32_t kphStop = 1026;
inline constexpr uint32_t kphStopAndResetTickLength = 1027;
inline constexpr uint32_t kphStart = 1028;

// The saved block of the simulation thread object.
inline constexpr uint32_t kphBaseSaveSize = 31;

// Something the running turn wakes after every loop turn (the graphics
// thread's "render now" event).
class RTSPhysicsRenderTarget {
public:
    virtual ~RTSPhysicsRenderTarget() = default;
    virtual void SetRenderNow() = 0;
};

class RTSPhysics {
public:
    // Without a thread (startThread false) the object serves steps run by the
    // caller (host migration, tools, tests); the timer may be null.
    RTSPhysics(RTSPhysicsRenderTarget* renderThread, TMTimer* timer, uint32_t defaultTicksPerSecond,
               int32_t threadPriority, bool startThread = true);
    RTSPhysics(const RTSPhysics&) = delete;
    RTSPhysics& operator=(const RTSPhysics&) = delete;
    virtual ~RTSPhysics();

    virtual long Load(FSFile& stream);
    // Appends a message, taking over the caller's reference; the caller holds
    // the queue lock.
    virtual void QueueMessage(NEMessage* message) = 0;
    virtual long Save(FSFile& stream);
    virtual void OnTickLengthChanged() = 0;
    virtual void LockWorld() = 0;
    virtual void HandleThreadMessage(uint32_t id, void* parameter1, void* parameter2);
    virtual void Idle() = 0;
    virtual void Tick() = 0;
    virtual void CreateTimer() = 0;
    virtual void UnlockWorld() = 0;

    void SetTickLength(float seconds);
    // 0 slow (25 %), 2 fast (200 %), anything else normal; restarts the timer
    // whether or not the simulation runs.
    void SetPlaybackSpeed(uint32_t mode);

    // A whole number from low to high inclusive, exactly one draw.
    int32_t GetRandomIntegerBetween(int32_t low, int32_t high);
    URandomIntegers& GetRandomNumberGenerator() { return mRandomNumberGenerator; }
    const URandomIntegers& GetRandomNumberGenerator() const { return mRandomNumberGenerator; }

    // Posts a thread message (from any thread); without a thread it is
    // handled at once.
    void Post(uint32_t id, void* parameter1 = nullptr, void* parameter2 = nullptr);

    TSCriticalSection* GetServerMessageQueueLock() const { return mServerMessageQueueLock; }
    size_t GetMessageQueueSize() const { return mMessageQueue.size(); }
    TSThread* GetThread() const { return mThread; }
    TMTimer* GetTimer() const { return mTimer; }
    TSEvent* GetTimerTick() const { return mTimerTick; }

    bool GetIsRunning() const { return mRunning; }
    bool GetQuit() const { return mQuit; }
    float GetTickLengthSeconds() const { return mTickLengthSeconds; }
    uint32_t GetSpeedPercent() const { return mSpeedPercent; }
    uint32_t GetSpeedMode() const { return mSpeedMode; }
    uint32_t GetTickPeriod() const { return mTickPeriod; }
    uint32_t GetTicksPerSecond() const { return mTicksPerSecond; }
    uint32_t GetTickCallCount() const { return mTickCallCount; }
    uint32_t GetPendingTicks() const { return mPendingTicks; }
    uint32_t GetDefaultTicksPerSecond() const { return mDefaultTicksPerSecond; }
    bool GetRecordFrames() const { return mRecordFrames; }
    void SetRecordFrames(bool record) { mRecordFrames = record; }

    // How far the lock-step communications trail this machine; the loop's
    // debt rule reads these (defaults: never behind, no bound).
    virtual uint32_t GetCommunicationTicksProcessed() const { return 0; }
    virtual uint32_t GetCurrentCommunicationTick() const { return 0; }
    // The steps released and not yet run, when the derived object counts
    // them (the debt is bounded by it); -1 when it does not.
    virtual int64_t GetReleasedStepBound() const { return -1; }

    // The thread body; the argument is the object.
    static uint32_t Main(void* argument);
    // One running turn of the loop after the timer woke it (debt, lock, at
    // most two steps): the part of Main that tests drive directly.
    void RunTurn(uint32_t latePeriods);
    // How long a cycle takes on this machine while a scenario says so (ms,
    // at least 1), or the game speed's own interval again (off). Only the
    // pace changes: a cycle advances the game by its own length.
    void SetCycleTimeOverride(bool on, float ms);

protected:
    // Lets the thread enter its loop (the derived constructor's last act).
    void ReleaseThread();
    // Drops every queued message under the queue lock.
    void ClearMessageQueue();
    // The timer's interval: mTickPeriod × 100 / mSpeedPercent.
    // A scenario's cycle-time override replaces it while it is on.
    uint32_t GetTimerInterval() const
    {
        if (mCycleTimeOverrideOn != 0) return mCycleTimeOverride;
        return mTickPeriod * 100u / mSpeedPercent;
    }
    long RestartTimer(bool start);
    // The block's fields in order, for save and load.
    template <class A>
    void VisitBase(A& archive);
    // Stops ticking: the base half of 1026.
    void StopRunning();
    void StartRunning();

    std::deque<NEMessage*> mMessageQueue;
    URandomIntegers mRandomNumberGenerator{1};
    uint32_t mReserved = 0;
    bool mRunning = false;
    RTSPhysicsRenderTarget* mRenderThread = nullptr;
    TSThread* mThread = nullptr;
    TSEvent* mThreadCreated = nullptr;
    TSEvent* mStartThreadMainLoop = nullptr;
    TSEvent* mThreadDone = nullptr;
    TSEvent* mTimerTick = nullptr;
    TMTimer* mTimer = nullptr;
    TSCriticalSection* mServerMessageQueueLock = nullptr;
    float mTickLengthSeconds = 1.0f;
    uint32_t mSpeedPercent = 100;
    uint32_t mTickPeriod = 1000;
    uint8_t mCycleTimeOverrideOn = 0;
    uint32_t mCycleTimeOverride = 0;
    uint32_t mTicksPerSecond = 1;
    uint32_t mTickCallCount = 0;
    uint32_t mPendingTicks = 0;
    uint32_t mDefaultTicksPerSecond = 1;
    bool mQuit = false;
    bool mRecordFrames = true;
    uint32_t mSpeedMode = 1;
};
