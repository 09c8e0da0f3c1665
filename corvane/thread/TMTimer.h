#pragma once
// A multimedia timer that either calls a function (timer type 0) or sets an
// event (any other type) when its interval has passed, once or repeatedly.
// The function runs on the timer's own thread: it must be short and touch
// only what its owner guards.

#include <atomic>
#include <cstdint>

class TSEvent;

using TMTimerCallback = void (*)(void* argument);

class TMTimer {
public:
    // The delay is in microseconds when the flag is set (whole milliseconds
    // are kept).
    TMTimer(uint32_t delay, bool microseconds, bool repeating);
    ~TMTimer();
    TMTimer(const TMTimer&) = delete;
    TMTimer& operator=(const TMTimer&) = delete;

    // Each setter: 5 while the timer runs (nothing changes), else 0.
    long SetCallback(TMTimerCallback callback, void* argument);
    long SetEvent(TSEvent* event);
    long SetInterval(uint32_t delay, bool microseconds);
    long SetRepeating(bool repeating);
    long SetTimerType(uint32_t type);

    // 0; 5 while running; 3 when the timer could not be started (also for an
    // event timer without an event, or an interval of 0).
    long Start();
    // 0; 3 when not running or when the platform no longer knows the timer
    // (it is then marked stopped as well, so that it can be started again).
    long Stop();
    // As Stop; on success the milliseconds since the start (or the last
    // periodic expiry) and 0.
    long Stop(uint32_t& outElapsed, uint32_t& outSecond);

    bool GetIsRunning() const { return mRunning.load(); }
    uint32_t GetInterval() const { return mInterval; }

private:
    static void Expired(uint32_t timerId, void* timer);

    TMTimerCallback mCallback = nullptr;
    void* mCallbackArgument = nullptr;
    TSEvent* mEvent = nullptr;
    uint32_t mTimerType = 0;
    uint32_t mInterval = 0;
    std::atomic<uint32_t> mStartTime{0};
    uint32_t mTimerId = 0;
    bool mRepeating = false;
    std::atomic<bool> mRunning{false};
};
