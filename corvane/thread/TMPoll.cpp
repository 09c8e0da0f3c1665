#include "corvane/thread/TMPoll.h"

#include "platform/sync/PSTimer.h"

int64_t TMPoll::sCounterFrequency = 1000000;

TMPoll::TMPoll(uint32_t delay, uint32_t microseconds, bool startNow) : mMicroseconds(microseconds)
{
    const int64_t frequency = PSQueryPerformanceFrequency();
    mUsesCounter = frequency > 0;
    if (mUsesCounter) {
        sCounterFrequency = mMicroseconds != 0 ? frequency / 1000000 : frequency / 1000;
    } else {
        sCounterFrequency = 1; // the millisecond clock, one tick per millisecond
    }
    mMark = Now();
    SetTimeDelay(delay);
    if (startNow) Start();
}

int64_t TMPoll::Now() const
{
    return mUsesCounter ? PSQueryPerformanceCounter() : int64_t(PSTimeGetTime());
}

uint64_t TMPoll::Elapsed() const
{
    const uint64_t frequency = sCounterFrequency > 0 ? uint64_t(sCounterFrequency) : 1;
    // A clock behind the mark (a test clock set back, or a test clock taken
    // away) counts as no time passed rather than as a wrapped huge span.
    const int64_t now = Now();
    return now > mMark ? uint64_t(now - mMark) / frequency : 0;
}

void TMPoll::Start()
{
    if (mRunning) return;
    mPausedElapsed = 0;
    mRunning = true;
    mMark = Now();
}

void TMPoll::Stop() { mRunning = false; }

uint32_t TMPoll::GetTimeLeft() const
{
    if (!mRunning) return 0;
    const uint64_t elapsed = Elapsed();
    return elapsed >= mInterval ? 0 : uint32_t(mInterval - elapsed);
}

uint32_t TMPoll::Poll()
{
    if (!mRunning || mPausedElapsed > 0) return 0;
    const uint64_t periods = Elapsed() / mInterval;
    if (periods != 0) mMark += int64_t(periods * mInterval) * sCounterFrequency;
    return uint32_t(periods);
}

void TMPoll::Pause() { mPausedElapsed = int64_t(mInterval) - int64_t(GetTimeLeft()); }

void TMPoll::Resume()
{
    if (mPausedElapsed > 0 && mRunning) {
        mMark = Now() - mPausedElapsed * sCounterFrequency;
        mPausedElapsed = 0;
    }
}
