#pragma once
// The network engine's clock: application milliseconds, TMGetTime unless a
// test puts a clock of its own in place. Everything in the network engine
// that stamps, schedules or measures reads NEGetTime, so a test can drive
// time by hand and get the same results on every run.

#include <atomic>
#include <cstdint>

using NEClockFunction = uint32_t (*)(void* context);

uint32_t NEGetTime();
// Replaces the clock (null puts TMGetTime back). Set it while no network
// thread runs.
void NESetClock(NEClockFunction function, void* context);

// A clock moved by hand; installs itself while it lives.
class NEManualClock {
public:
    explicit NEManualClock(uint32_t start = 1000);
    ~NEManualClock();
    NEManualClock(const NEManualClock&) = delete;
    NEManualClock& operator=(const NEManualClock&) = delete;

    uint32_t Get() const { return mNow.load(); }
    void Set(uint32_t now) { mNow.store(now); }
    void Advance(uint32_t milliseconds) { mNow.fetch_add(milliseconds); }

private:
    static uint32_t Read(void* context);
    std::atomic<uint32_t> mNow;
};
