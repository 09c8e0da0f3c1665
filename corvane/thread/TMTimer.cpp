#include "corvane/thread/TMTimer.h"

#include "corvane/error/ESError.h"
#include "corvane/thread/TSEvent.h"
#include "platform/sync/PSTimer.h"

namespace {
constexpr long kNotStarted = 3;
constexpr long kRunning = 5;

uint32_t Milliseconds(uint32_t delay, bool microseconds) { return microseconds ? delay / 1000 : delay; }
} // namespace

TMTimer::TMTimer(uint32_t delay, bool microseconds, bool repeating)
    : mInterval(Milliseconds(delay, microseconds)), mRepeating(repeating)
{
}

TMTimer::~TMTimer()
{
    Stop();
    // A one-shot expiry may still be running on the timer's thread; the kill
    // waits for it (and is refused once it has finished).
    if (mTimerId != 0) PSTimeKillEvent(mTimerId);
}

long TMTimer::SetCallback(TMTimerCallback callback, void* argument)
{
    if (mRunning.load()) return kRunning;
    mCallback = callback;
    mCallbackArgument = argument;
    return keseOK;
}

long TMTimer::SetEvent(TSEvent* event)
{
    if (mRunning.load()) return kRunning;
    mEvent = event;
    return keseOK;
}

long TMTimer::SetInterval(uint32_t delay, bool microseconds)
{
    if (mRunning.load()) return kRunning;
    mInterval = Milliseconds(delay, microseconds);
    return keseOK;
}

long TMTimer::SetRepeating(bool repeating)
{
    if (mRunning.load()) return kRunning;
    mRepeating = repeating;
    return keseOK;
}

long TMTimer::SetTimerType(uint32_t type)
{
    if (mRunning.load()) return kRunning;
    mTimerType = type;
    return keseOK;
}

long TMTimer::Start()
{
    if (mRunning.load()) return kRunning;
    if (mTimerType != 0 && mEvent == nullptr) return kNotStarted;
    mStartTime.store(PSTimeGetTime());
    // Running before the platform timer exists: a short one-shot may expire
    // before the start returns.
    mRunning.store(true);
    mTimerId = mTimerType != 0 ? PSTimeSetEventSignal(mInterval, 0, mEvent->GetHandle(), mRepeating)
                               : PSTimeSetEvent(mInterval, 0, Expired, this, mRepeating);
    if (mTimerId == 0) {
        mRunning.store(false);
        return kNotStarted;
    }
    return keseOK;
}

void TMTimer::Expired(uint32_t, void* argument)
{
    auto* timer = static_cast<TMTimer*>(argument);
    // Read before a one-shot timer counts as stopped, when its owner may
    // change them again.
    const TMTimerCallback callback = timer->mCallback;
    void* const callbackArgument = timer->mCallbackArgument;
    if (timer->mRepeating) {
        timer->mStartTime.store(PSTimeGetTime());
    } else {
        timer->mRunning.store(false);
    }
    if (callback != nullptr) callback(callbackArgument);
}

long TMTimer::Stop()
{
    if (!mRunning.load()) return kNotStarted;
    const int refused = PSTimeKillEvent(mTimerId);
    mRunning.store(false);
    mTimerId = 0;
    return refused == 0 ? keseOK : kNotStarted;
}

long TMTimer::Stop(uint32_t& outElapsed, uint32_t& outSecond)
{
    const uint32_t now = PSTimeGetTime();
    const long result = Stop();
    if (result == keseOK) {
        outElapsed = now - mStartTime.load();
        outSecond = 0;
    }
    return result;
}
