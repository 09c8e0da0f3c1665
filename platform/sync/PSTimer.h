#pragma once
// Clocks and multimedia timers. Every clock runs on CLOCK_MONOTONIC.
//
// A timer runs on a thread of its own, sleeping with clock_nanosleep to
// absolute deadlines at 1 ms resolution: a periodic timer's deadlines are
// whole multiples of its delay from its start (a timer that falls more than a
// period behind fires once and starts counting again from then, instead of
// firing the missed periods in a burst). One timer's expiries never overlap.

#include <cstdint>

struct PSEvent;

// The high-resolution counter (nanoseconds) and its ticks per second.
int64_t PSQueryPerformanceCounter();
int64_t PSQueryPerformanceFrequency();
// The millisecond clock (wraps after about 49.7 days).
uint32_t PSTimeGetTime();

// For tests: replaces the clock the two functions above read (nanoseconds);
// null restores the real one. Timers keep the real clock.
using PSTestClock = int64_t (*)();
void PSSetTestClock(PSTestClock clock);

// Requests for the finest timer resolution: always 1 ms here. 0.
uint32_t PSTimeBeginPeriod(uint32_t milliseconds);
uint32_t PSTimeEndPeriod(uint32_t milliseconds);
// Requests not yet ended.
int PSGetTimePeriodRequests();

inline constexpr uint32_t kpsTimerMaximumDelay = 1000000;

using PSTimerCallback = void (*)(uint32_t timerId, void* user);

// Starts a timer that calls callback(id, user), or sets the event, after
// delay milliseconds (1 to kpsTimerMaximumDelay), once or periodically.
// The timer id (never 0), or 0 when refused (bad delay, no callback or event,
// no thread). The resolution is always the finest.
uint32_t PSTimeSetEvent(uint32_t delay, uint32_t resolution, PSTimerCallback callback, void* user, bool periodic);
uint32_t PSTimeSetEventSignal(uint32_t delay, uint32_t resolution, PSEvent* event, bool periodic);

// Ends a timer: 0, or EINVAL for an id that is not running (a one-shot timer
// ends by itself when it fires; a kill during its expiry waits for the expiry
// and gives EINVAL). When it returns, no expiry of the timer runs any more,
// unless it was called from that expiry itself.
int PSTimeKillEvent(uint32_t timerId);
