/*
 * Tests the time functions, the interval counter TMPoll and the timer TMTimer, with two kinds of
 * time. The TMPoll tests and the counter test install ManualClock, so time moves only when they
 * advance it and exact values can be expected. The timer tests run in real time, so they sleep,
 * allow wide bounds and learn of expiries through atomics or events. In the timer tests 5 means
 * refused because the timer runs, and 3 means that Stop found nothing to stop or that Start lacked
 * an event or an interval.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "corvane/error/ESError.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TMTimer.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UShutdown.h"
#include "corvane/util/UWideString.h"
#include "platform/sync/PSTimer.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int64_t> sNow{0};
int64_t TestClock() { return sNow.load(); }

// Puts the counter under the test's control while it lives.
struct ManualClock {
    explicit ManualClock(int64_t startNanoseconds)
    {
        // Set before TestClock is installed, so that no reading returns the time left by an
        // earlier test.
        sNow = startNanoseconds;
        PSSetTestClock(TestClock);
    }
    ~ManualClock() { PSSetTestClock(nullptr); }
    void AdvanceMilliseconds(int64_t ms) { sNow += ms * 1000000; }
    void AdvanceMicroseconds(int64_t us) { sNow += us * 1000; }
};

std::string Text(uint32_t duration, uint32_t units, bool brief)
{
    UWideString text;
    TMMakeTimeString(duration, text, units, brief);
    // The conversion to std::string copies the characters before the local text is destroyed.
    return static_cast<const char*>(text);
}

} // namespace

TEST(TMMakeTimeString, PicksTheTextByTheLargestPart)
{
    // The first case splits 3723456 ms into 3600000 for the hour, 120000 for two minutes, 3000 for
    // three seconds and 456 over. In the case with 2000000 units per second an hour is 7200000000
    // units, above the 32-bit maximum of 4294967295, while the duration is 2000 seconds, or 33
    // minutes 20. The brief text drops the milliseconds, which is why a duration below one second
    // needs wording of its own.
    struct Case {
        uint32_t duration;
        uint32_t units;
        const char* full;
        const char* brief;
    } cases[] = {
        {3723456, 1000, "1 hrs,  2 mins,  3 secs,  456 ms", "1 hrs,  2 mins,  3 secs"},
        {999, 1000, "999 ms", "Under 1 second"},
        {1000, 1000, "1 secs,  0 ms", "1 secs"},
        {0, 1000, "0 ms", "Under 1 second"},
        {61001, 1000, "1 mins,  1 secs,  1 ms", "1 mins,  1 secs"},
        {3600000, 1000, "1 hrs,  0 mins,  0 secs,  0 ms", "1 hrs,  0 mins,  0 secs"},
        {125, 1, "2 mins,  5 secs,  0 ms", "2 mins,  5 secs"},
        // Units whose hour does not fit 32 bits still divide correctly.
        {4000000000u, 2000000, "33 mins,  20 secs,  0 ms", "33 mins,  20 secs"},
        {7, 0, "7 secs,  0 ms", "7 secs"}, // no units per second counts as one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.duration, c.units, false), c.full) << c.duration;
        EXPECT_EQ(Text(c.duration, c.units, true), c.brief) << c.duration;
    }
    UWideString text;
    // 0x100 minus 0xFFFFFF00 is 0x200 in 32-bit arithmetic, which is 512.
    TMMakeTimeString(0xFFFFFF00u, 0x100u, text, 1000, false); // end minus start wraps
    EXPECT_STREQ(text, "512 ms");
}

TEST(TMClock, MillisecondsAndMicrosecondsFromTheCounter)
{
    ManualClock clock(5000000123456);
    // 5000000123456 ns is 5000000.123456 ms or 5000000123.456 microseconds; both clocks drop the
    // fraction.
    EXPECT_EQ(TMGetTime(), 5000000u);
    EXPECT_EQ(TMGetMicroTime(), 5000000123);
    clock.AdvanceMilliseconds(int64_t(1) << 32); // the millisecond clock keeps its low 32 bits
    EXPECT_EQ(TMGetTime(), 5000000u);
}

TEST(TMClock, TimeOfDayIsLocalTime)
{
    TMTime time{};
    const std::time_t before = std::time(nullptr);
    TMGetTimeOfDay(time);
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(time.mYear, uint32_t(local.tm_year + 1900));
    EXPECT_EQ(time.mMonth, uint32_t(local.tm_mon)); // 0 is January
    EXPECT_LE(time.mMonth, 11u);
    EXPECT_GE(time.mDay, 1u);
    EXPECT_LE(time.mDay, 31u);
    EXPECT_LE(time.mHour, 23u);
    EXPECT_LE(time.mMinute, 59u);
    // 60 is allowed because a leap second can give it.
    EXPECT_LE(time.mSecond, 60u);
}

TEST(TMInitialize, HoldsTheResolutionUntilShutdown)
{
    // Compared with the count found here, not with zero, so requests already held by others do not
    // matter.
    const int before = PSGetTimePeriodRequests();
    EXPECT_EQ(TMInitialize(), keseOK);
    EXPECT_EQ(PSGetTimePeriodRequests(), before + 1);
    UShutdown(true, false);
    EXPECT_EQ(PSGetTimePeriodRequests(), before);
}

TEST(TMPoll, CountsWholeIntervalsWithoutLosingTime)
{
    ManualClock clock(1000000000);
    TMPoll poll(100, 0, true);
    EXPECT_TRUE(poll.GetIsRunning());
    EXPECT_EQ(poll.GetTimeLeft(), 100u);
    clock.AdvanceMilliseconds(350);
    EXPECT_EQ(poll.GetTimeLeft(), 0u);
    // 350 ms hold three whole intervals. The 50 ms left over stay counted towards the fourth, so
    // late polling does not make the intervals drift.
    EXPECT_EQ(poll.Poll(), 3u);
    EXPECT_EQ(poll.Poll(), 0u);
    EXPECT_EQ(poll.GetTimeLeft(), 50u); // the mark moved to 300 ms
    clock.AdvanceMilliseconds(60);
    // 410 ms after the start the fourth interval is complete; the mark goes to 400 ms, which
    // leaves 90 of the next.
    EXPECT_EQ(poll.Poll(), 1u);
    EXPECT_EQ(poll.GetTimeLeft(), 90u);

    poll.Stop();
    EXPECT_EQ(poll.Poll(), 0u);
    EXPECT_EQ(poll.GetTimeLeft(), 0u);
    poll.Start();
    // Start begins a fresh interval: the 10 ms that had passed before Stop are dropped.
    EXPECT_EQ(poll.GetTimeLeft(), 100u);
}

TEST(TMPoll, NeverStartedAndZeroDelays)
{
    ManualClock clock(1000000000);
    TMPoll idle(100);
    clock.AdvanceMilliseconds(1000);
    EXPECT_FALSE(idle.GetIsRunning());
    EXPECT_EQ(idle.Poll(), 0u);
    EXPECT_EQ(idle.GetTimeLeft(), 0u);

    TMPoll zero(0, 0, true);
    clock.AdvanceMilliseconds(5);
    EXPECT_EQ(zero.Poll(), 5u); // an interval of 1
    zero.SetTimeDelay(0);
    clock.AdvanceMilliseconds(3);
    // SetTimeDelay turns 0 into an interval of 1, as the constructor does, so 3 ms give three.
    EXPECT_EQ(zero.Poll(), 3u);
    zero.SetTimeDelay(10);
    // No time has passed since the last poll, so the whole new delay is left.
    EXPECT_EQ(zero.GetTimeLeft(), 10u);
}

TEST(TMPoll, PauseKeepsThePartOfTheIntervalThatHadPassed)
{
    ManualClock clock(1000000000);
    TMPoll poll(100, 0, true);
    poll.Pause(); // nothing has elapsed: not paused
    EXPECT_FALSE(poll.GetIsPaused());

    clock.AdvanceMilliseconds(30);
    poll.Pause();
    EXPECT_TRUE(poll.GetIsPaused());
    clock.AdvanceMilliseconds(500);
    EXPECT_EQ(poll.Poll(), 0u);
    poll.Resume();
    EXPECT_FALSE(poll.GetIsPaused());
    // 30 ms had passed before the pause and the 500 ms during it do not count, so 70 of 100 are
    // left.
    EXPECT_EQ(poll.GetTimeLeft(), 70u);
    clock.AdvanceMilliseconds(70);
    EXPECT_EQ(poll.Poll(), 1u);
}

TEST(TMPoll, CountsInMicrosecondsWhenAsked)
{
    ManualClock clock(1000000000);
    TMPoll poll(250, 1, true);
    clock.AdvanceMicroseconds(1100);
    // 1100 microseconds hold four intervals of 250; the remaining 100 leave 150 of the fifth.
    EXPECT_EQ(poll.Poll(), 4u);
    EXPECT_EQ(poll.GetTimeLeft(), 150u);
    TMPoll reset(100); // later polls count in milliseconds again
}

TEST(TMTimer, PeriodicCallbackFiresAboutAsOftenAsAsked)
{
    // Declared before the timer and so destroyed after it: the callback may use the counter until
    // the timer is gone.
    std::atomic<int> calls{0};
    TMTimer timer(10, false, true);
    EXPECT_EQ(timer.SetCallback([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &calls), keseOK);
    EXPECT_EQ(timer.Start(), keseOK);
    EXPECT_TRUE(timer.GetIsRunning());
    EXPECT_EQ(timer.Start(), 5);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(timer.Stop(), keseOK);
    const int fired = calls.load();
    // The lower bound is far below 40 because a busy machine delays or drops calls.
    EXPECT_GE(fired, 15); // 40 asked for
    EXPECT_LE(fired, 45);
    // Three periods long, so a timer that was still running would show up in the count.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls.load(), fired); // nothing after the stop
    EXPECT_EQ(timer.Stop(), 3);
}

TEST(TMTimer, EventTimerSetsItsEvent)
{
    TSEvent* event = nullptr;
    ASSERT_EQ(TSScheduler::CreateEventA(event, false), keseOK);
    TMTimer timer(5000, true, true); // 5 ms given in microseconds
    EXPECT_EQ(timer.GetInterval(), 5u);
    // Type 1 makes an expiry set the event, where the timers above call a callback.
    EXPECT_EQ(timer.SetTimerType(1), keseOK);
    EXPECT_EQ(timer.Start(), 3); // no event yet
    EXPECT_EQ(timer.SetEvent(event), keseOK);
    EXPECT_EQ(timer.Start(), keseOK);
    // The event resets automatically, so each wait uses up one Set and five successes need five
    // expiries.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(event->Wait(2000), keseOK);
    // The timer has to be stopped before its event is destroyed below.
    EXPECT_EQ(timer.Stop(), keseOK);
    TSScheduler::DestroyEvent(event);
}

TEST(TMTimer, OneShotStopsByItselfAndMayStartAgain)
{
    std::atomic<int> calls{0};
    TMTimer timer(5, false, false);
    timer.SetCallback([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &calls);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(timer.Start(), keseOK);
        // Waits at most about two seconds, so a timer that does not fire fails the test and does
        // not hang it.
        for (int i = 0; i < 2000 && calls.load() < round; ++i) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(calls.load(), round);
        EXPECT_FALSE(timer.GetIsRunning()); // stopped before its callback ran
        EXPECT_EQ(timer.Stop(), 3);
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls.load(), 2);

    // A one-shot event timer cannot tell that it fired: Stop reports 3 and
    // frees it for another start.
    TSEvent* event = nullptr;
    // Made with the default, manually reset, so it stays set until the Clear below.
    ASSERT_EQ(TSScheduler::CreateEventA(event), keseOK);
    TMTimer eventTimer(5, false, false);
    eventTimer.SetTimerType(1);
    eventTimer.SetEvent(event);
    ASSERT_EQ(eventTimer.Start(), keseOK);
    EXPECT_EQ(event->Wait(2000), keseOK);
    EXPECT_TRUE(eventTimer.GetIsRunning());
    EXPECT_EQ(eventTimer.Stop(), 3);
    EXPECT_FALSE(eventTimer.GetIsRunning());
    // Without this the second wait would succeed on the first expiry's Set and prove nothing about
    // the restart.
    event->Clear();
    EXPECT_EQ(eventTimer.Start(), keseOK);
    EXPECT_EQ(event->Wait(2000), keseOK);
    EXPECT_EQ(eventTimer.Stop(), 3); // also waits until the expiry is done with the event
    TSScheduler::DestroyEvent(event);
}

TEST(TMTimer, SettersRefuseWhileRunningAndStopGivesTheElapsedTime)
{
    // The interval is far longer than the test, so the timer is surely running at each refused
    // call.
    TMTimer timer(1000, false, true);
    timer.SetCallback([](void*) {}, nullptr);
    ASSERT_EQ(timer.Start(), keseOK);
    EXPECT_EQ(timer.SetInterval(20, false), 5);
    EXPECT_EQ(timer.GetInterval(), 1000u);
    EXPECT_EQ(timer.SetCallback(nullptr, nullptr), 5);
    EXPECT_EQ(timer.SetEvent(nullptr), 5);
    EXPECT_EQ(timer.SetRepeating(false), 5);
    EXPECT_EQ(timer.SetTimerType(1), 5);
    std::this_thread::sleep_for(50ms);
    // second starts at 99 so that the 0 expected later can only come from Stop.
    uint32_t elapsed = 0, second = 99;
    EXPECT_EQ(timer.Stop(elapsed, second), keseOK);
    // One less than the 50 ms slept, because whole-millisecond readings can lose a part of one.
    EXPECT_GE(elapsed, 49u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(timer.Stop(elapsed, second), 3);
    EXPECT_EQ(timer.SetInterval(20, false), keseOK);
    EXPECT_EQ(timer.GetInterval(), 20u);

    TMTimer zero(999, true, false); // below a millisecond: no interval
    zero.SetCallback([](void*) {}, nullptr);
    // 999 microseconds become 0 whole milliseconds, and Start refuses an interval of 0.
    EXPECT_EQ(zero.Start(), 3);
    EXPECT_FALSE(zero.GetIsRunning());
}

TEST(TMTimer, DestructionWaitsForARunningCallback)
{
    struct Flags {
        std::atomic<bool> in{false}, out{false};
    } flags;
    auto* timer = new TMTimer(1, false, true);
    timer->SetCallback(
        [](void* argument) {
            auto* f = static_cast<Flags*>(argument);
            // Only the first call sleeps and sets out; with a period of 1 ms more calls may follow
            // before the timer is gone.
            if (f->in.exchange(true)) return;
            std::this_thread::sleep_for(50ms);
            f->out = true;
        },
        &flags);
    ASSERT_EQ(timer->Start(), keseOK);
    while (!flags.in.load()) std::this_thread::sleep_for(1ms);
    // The loop above has seen the callback enter, so this delete meets it asleep. If it returned
    // early, out would still be false.
    delete timer;
    EXPECT_TRUE(flags.out.load());
}
