#pragma once
// Waiting in the communications threads. Their time-outs (tick cadence,
// silences, deadlines) are measured on the network engine's clock
// (NEGetTime). With the application clock a wait is a plain wait on the
// events; once a test has put a clock of its own in place and said so with
// NEMeasureWaitsOnClock, time-outs run on that clock instead: the events are
// polled in short real slices until the clock passes the deadline.

#include <cstdint>

#include "corvane/network/NEClock.h"

class TSEvent;

inline constexpr uint32_t kneWaitForever = 0xFFFFFFFFu;
// Result of a wait whose time-out passed.
inline constexpr long kneWaitTimedOut = 17;

void NEMeasureWaitsOnClock(bool onClock);

// 0 and the index of a set event, 17 when the time-out passed; anything
// else is a failed wait.
long NEWaitForAny(TSEvent* const* events, unsigned long count, uint32_t timeout, unsigned long& outIndex);
// 0 when the event is set, 17 on time-out.
long NEWait(TSEvent* event, uint32_t timeout);
// Sleeps the given time on the engine's clock.
void NESleep(uint32_t milliseconds);
