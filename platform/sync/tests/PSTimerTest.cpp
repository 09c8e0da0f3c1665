/*
 * Exercises the timer calls through their public results: refused arguments, a repeating timer
 * killed from inside its own callback, a one-shot timer that signals an event, and the agreement
 * of two clocks. Callbacks report through atomics, and the tests poll those with a bounded wait,
 * so a timer that never fires fails a check and does not hang the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/sync/PSEvent.h"
#include "platform/sync/PSTimer.h"

using namespace std::chrono_literals;

namespace {
void Nothing(uint32_t, void*) {}
} // namespace

TEST(PSTimer, RefusesWhatCannotRun)
{
    PSEvent* event = nullptr;
    ASSERT_EQ(PSCreateEvent(false, false, &event), 0);
    EXPECT_EQ(PSTimeSetEvent(0, 0, Nothing, nullptr, true), 0u);
    EXPECT_EQ(PSTimeSetEvent(kpsTimerMaximumDelay + 1, 0, Nothing, nullptr, true), 0u);
    EXPECT_EQ(PSTimeSetEvent(10, 0, nullptr, nullptr, true), 0u);
    EXPECT_EQ(PSTimeSetEventSignal(10, 0, nullptr, true), 0u);
    EXPECT_EQ(PSTimeKillEvent(0), EINVAL);
    EXPECT_EQ(PSTimeKillEvent(0xFFFFFFF0u), EINVAL);

    // The longest accepted delay keeps the timer pending while it is killed, so the first kill
    // finds it and the second gets EINVAL.
    const uint32_t id = PSTimeSetEventSignal(kpsTimerMaximumDelay, 0, event, false);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(PSTimeKillEvent(id), 0);
    EXPECT_EQ(PSTimeKillEvent(id), EINVAL);
    PSCloseEvent(event);
}

TEST(PSTimer, AnExpiryMayKillItsOwnTimer)
{
    struct State {
        std::atomic<uint32_t> id{0};
        std::atomic<int> calls{0};
        std::atomic<int> killResult{-1};
    } state;
    // The lambda captures nothing, so it converts to a plain callback; its state travels through
    // the user pointer.
    auto expire = [](uint32_t id, void* user) {
        auto* s = static_cast<State*>(user);
        if (++s->calls == 3) s->killResult = PSTimeKillEvent(id);
    };
    state.id = PSTimeSetEvent(2, 0, expire, &state, true);
    ASSERT_NE(state.id.load(), 0u);
    for (int i = 0; i < 2000 && state.killResult.load() < 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(state.killResult.load(), 0);
    // Thirty milliseconds is about fifteen periods of this 2 ms timer, so one that survived its
    // kill would push the count past 3.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(state.calls.load(), 3);
    EXPECT_EQ(PSTimeKillEvent(state.id), EINVAL);
}

TEST(PSTimer, OneShotForgetsItselfAfterFiring)
{
    PSEvent* event = nullptr;
    ASSERT_EQ(PSCreateEvent(true, false, &event), 0);
    const uint32_t id = PSTimeSetEventSignal(3, 0, event, false);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(PSWaitForEvent(event, 2000), 0u);
    for (int i = 0; i < 2000 && PSTimeKillEvent(id) != EINVAL; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(PSTimeKillEvent(id), EINVAL);
    PSCloseEvent(event);
}

TEST(PSTimer, ClocksAgree)
{
    EXPECT_EQ(PSQueryPerformanceFrequency(), 1000000000);
    const int64_t counter = PSQueryPerformanceCounter();
    const uint32_t ms = PSTimeGetTime();
    // Unsigned arithmetic folds both directions into one test: differences of -1, 0 and 1 become
    // 0, 1 and 2, while -2 wraps to a huge value and fails.
    EXPECT_LE(uint32_t(uint64_t(counter) / 1000000) - ms + 1, 2u); // within a millisecond
}
