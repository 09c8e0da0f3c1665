/*
 * Routes waits and sleeps straight to the thread library or, once one process-wide flag is set,
 * through polling loops that measure elapsed time with NEGetTime.
 */
#include "corvane/network/NEEngineTime.h"

#include <atomic>

#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSThread.h"

namespace {
std::atomic<bool> sWaitsOnClock{false};
// Real milliseconds between two looks at a clock moved by hand.
constexpr uint32_t kPollSlice = 1;
} // namespace

void NEMeasureWaitsOnClock(bool onClock) { sWaitsOnClock.store(onClock); }

long NEWaitForAny(TSEvent* const* events, unsigned long count, uint32_t timeout, unsigned long& outIndex)
{
    if (!sWaitsOnClock.load() || timeout == kneWaitForever) {
        return TSEvent::WaitForAny(events, count, timeout, outIndex);
    }
    const uint32_t start = NEGetTime();
    for (;;) {
        const long result = TSEvent::WaitForAny(events, count, timeout == 0 ? 0 : kPollSlice, outIndex);
        if (result != kneWaitTimedOut) return result;
        // Unsigned subtraction keeps the elapsed time right when the clock wraps: start 0xFFFFFFF0
        // and now 0x10 give 32. The events are polled before this test, so a zero time-out still
        // looks at them once.
        if (NEGetTime() - start >= timeout) return kneWaitTimedOut;
    }
}

long NEWait(TSEvent* event, uint32_t timeout)
{
    unsigned long index = 0;
    return NEWaitForAny(&event, 1, timeout, index);
}

void NESleep(uint32_t milliseconds)
{
    if (!sWaitsOnClock.load()) {
        TSThread::Yield(milliseconds);
        return;
    }
    const uint32_t start = NEGetTime();
    while (NEGetTime() - start < milliseconds) TSThread::Yield(1);
}
