#pragma once
// A countdown that its owner polls from its own loop: Poll says how many
// whole intervals have passed since the last poll that counted, and moves its
// mark by exactly those intervals, so that no time is lost between polls.
// Counts in milliseconds, or in microseconds when asked; all polls of the
// system use one unit (the counter's rate per unit is shared). Not shared
// between threads.

#include <cstdint>

class TMPoll {
public:
    // An interval of 0 counts as 1.
    TMPoll(uint32_t delay, uint32_t microseconds = 0, bool startNow = false);

    void Start();
    void Stop();
    void Pause();
    void Resume();
    uint32_t Poll();
    uint32_t GetTimeLeft() const;
    bool GetIsRunning() const { return mRunning; }
    bool GetIsPaused() const { return mRunning && mPausedElapsed > 0; }
    void SetTimeDelay(uint32_t delay) { mInterval = delay != 0 ? delay : 1; }

    static int64_t sCounterFrequency; // counter ticks per unit of the last poll made

private:
    int64_t Now() const;
    uint64_t Elapsed() const;

    int64_t mMark = 0;
    int64_t mPausedElapsed = 0;
    uint32_t mMicroseconds = 0;
    uint32_t mInterval = 1;
    bool mUsesCounter = true;
    bool mRunning = false;
};
