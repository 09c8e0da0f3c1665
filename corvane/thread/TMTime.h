#pragma once
// The engine's clocks: milliseconds (every subsystem reads it), microseconds,
// the local date and time, and readable durations. Any thread may read them.

#include <cstdint>

class UWideString;

// The local date and time; month 0 is January.
struct TMTime {
    uint32_t mMonth;
    uint32_t mDay;
    uint32_t mYear;
    uint32_t mHour;
    uint32_t mMinute;
    uint32_t mSecond;
};

// Once at start-up: the 1 ms timer resolution (given back at shutdown) and
// the counter's rates. The result of registering the shutdown callback.
long TMInitialize();

uint32_t TMGetTime();
// Tests only: while fixed, TMGetTime returns the given milliseconds.
void TMFixTimeForTesting(bool fixed, uint32_t milliseconds = 0);
int64_t TMGetMicroTime();
void TMGetTimeOfDay(TMTime& outTime);

// A duration of t units of 1/unitsPerSecond second, e.g. "1 hrs,  2 mins,
// 3 secs,  456 ms" (brief: without the milliseconds, "Under 1 second" below
// a second). The second form formats end minus start.
void TMMakeTimeString(uint32_t duration, UWideString& outText, uint32_t unitsPerSecond, bool brief);
void TMMakeTimeString(uint32_t start, uint32_t end, UWideString& outText, uint32_t unitsPerSecond, bool brief);
