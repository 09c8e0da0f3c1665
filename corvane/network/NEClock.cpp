/*
 * Supplies the network engine's time from an installed function, or from TMGetTime while none is
 * installed. NEManualClock installs its own Read with itself as context.
 */
#include "corvane/network/NEClock.h"

#include "corvane/thread/TMTime.h"

namespace {
std::atomic<NEClockFunction> sFunction{nullptr};
std::atomic<void*> sContext{nullptr};
} // namespace

uint32_t NEGetTime()
{
    const NEClockFunction function = sFunction.load(std::memory_order_acquire);
    if (function == nullptr) return TMGetTime();
    return function(sContext.load(std::memory_order_acquire));
}

void NESetClock(NEClockFunction function, void* context)
{
    // The context goes in first, so a reader that loads the new function also finds its context.
    sContext.store(context, std::memory_order_release);
    sFunction.store(function, std::memory_order_release);
}

NEManualClock::NEManualClock(uint32_t start) : mNow(start) { NESetClock(&NEManualClock::Read, this); }

// Puts TMGetTime back, not a clock that was installed earlier, so manual clocks do not nest.
NEManualClock::~NEManualClock() { NESetClock(nullptr, nullptr); }

uint32_t NEManualClock::Read(void* context) { return static_cast<NEManualClock*>(context)->Get(); }
