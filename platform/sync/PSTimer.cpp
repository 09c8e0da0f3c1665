/*
 * Runs each timer on a detached thread that sleeps to absolute deadlines and, at each one, calls a
 * callback or sets an event. Start registers the timer in a shared map by id; a one-shot timer
 * removes itself after its expiry, and a kill removes the entry first and then waits on the
 * timer's expiry mutex. Thread and map share ownership of the timer, so either may let go first.
 * Clock queries can be redirected to a test clock, while timer threads read the monotonic clock
 * directly.
 */
#include "platform/sync/PSTimer.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sync/PSEvent.h"
#include "platform/sync/PSThread.h"

namespace {

std::atomic<PSTestClock> sTestClock{nullptr};
std::atomic<int> sPeriodRequests{0};

int64_t RealNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Splits so that the nanosecond part stays below one second, as clock_nanosleep requires:
// 1500000000 becomes 1 s and 500000000 ns.
timespec ToTimespec(int64_t nanoseconds)
{
    return timespec{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
}

// Shared by the timer's thread and a killing thread. The fields from id to event are written
// before the thread starts and only read afterwards, so they need no lock; the flags and the
// thread id are atomic.
struct Timer {
    uint32_t id = 0;
    int64_t period = 0; // nanoseconds
    bool periodic = false;
    PSTimerCallback callback = nullptr;
    void* user = nullptr;
    PSEvent* event = nullptr;
    std::mutex expiry;                  // held while an expiry runs
    std::atomic<bool> ended{false};
    std::atomic<bool> fired{false}; // a one-shot timer's expiry has begun
    std::atomic<uint32_t> threadId{0};
};

// The lock guards both the id counter and the map.
struct Timers {
    std::mutex lock;
    uint32_t nextId = 1;
    std::map<uint32_t, std::shared_ptr<Timer>> running;
};

Timers& TheTimers()
{
    // Never destroyed: timer threads may outlive static destruction.
    static auto* timers = new Timers;
    return *timers;
}

void Forget(uint32_t id)
{
    Timers& timers = TheTimers();
    std::lock_guard<std::mutex> held(timers.lock);
    timers.running.erase(id);
}

void Run(std::shared_ptr<Timer> timer, int64_t start)
{
    pthread_setname_np(pthread_self(), "MMTimer");
    timer->threadId.store(PSGetCurrentThreadId());
    int64_t deadline = start + timer->period;
    for (;;) {
        const timespec when = ToTimespec(deadline);
        // The call returns its error instead of setting errno. As the deadline is absolute,
        // sleeping again after a signal does not lengthen the wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
        }
        std::lock_guard<std::mutex> held(timer->expiry);
        // A kill that took the mutex during the sleep has set this flag, so the thread leaves
        // without firing.
        if (timer->ended.load()) return;
        if (!timer->periodic) timer->fired.store(true);
        if (timer->event != nullptr) {
            PSSetEvent(timer->event);
        } else {
            timer->callback(timer->id, timer->user);
        }
        if (!timer->periodic) {
            // Forgotten only now, so that a kill during the expiry waits for it.
            timer->ended.store(true);
            Forget(timer->id);
            return;
        }
        // Set here when the callback killed its own timer.
        if (timer->ended.load()) return;
        deadline += timer->period;
        const int64_t now = RealNanoseconds();
        // With a 1 ms period and the next deadline at 6 ms, a clock at 6.5 ms keeps the deadline,
        // but a clock at 9 ms moves it to 9 ms, dropping those missed between.
        if (now - deadline > timer->period) deadline = now;
    }
}

uint32_t Start(uint32_t delay, PSTimerCallback callback, void* user, PSEvent* event, bool periodic)
{
    if (delay == 0 || delay > kpsTimerMaximumDelay) return 0;
    auto timer = std::make_shared<Timer>();
    timer->period = int64_t(delay) * 1000000;
    timer->periodic = periodic;
    timer->callback = callback;
    timer->user = user;
    timer->event = event;
    // Taken before the thread exists, so slow thread creation does not shift the deadlines.
    const int64_t start = RealNanoseconds();
    Timers& timers = TheTimers();
    // Held until the timer is in the map: a very short one-shot timer then blocks in Forget until
    // its entry exists, instead of leaving a dead entry behind.
    std::lock_guard<std::mutex> held(timers.lock);
    // The counter wraps after 4294967295; 0 is skipped because it means refusal, and so are ids
    // still in use.
    do {
        timer->id = timers.nextId++;
    } while (timer->id == 0 || timers.running.count(timer->id) != 0);
    try {
        // The thread stays detached: after a kill it ends at its next deadline.
        std::thread(Run, timer, start).detach();
    } catch (...) {
        return 0;
    }
    timers.running[timer->id] = timer;
    return timer->id;
}

} // namespace

int64_t PSQueryPerformanceCounter()
{
    // Loaded once, so a concurrent reset to null cannot fall between the check and the call.
    if (PSTestClock clock = sTestClock.load()) return clock();
    return RealNanoseconds();
}

int64_t PSQueryPerformanceFrequency() { return 1000000000; }

uint32_t PSTimeGetTime() { return uint32_t(uint64_t(PSQueryPerformanceCounter()) / 1000000); }

void PSSetTestClock(PSTestClock clock) { sTestClock.store(clock); }

uint32_t PSTimeBeginPeriod(uint32_t)
{
    ++sPeriodRequests;
    return 0;
}

uint32_t PSTimeEndPeriod(uint32_t)
{
    --sPeriodRequests;
    return 0;
}

int PSGetTimePeriodRequests() { return sPeriodRequests.load(); }

uint32_t PSTimeSetEvent(uint32_t delay, uint32_t, PSTimerCallback callback, void* user, bool periodic)
{
    return callback != nullptr ? Start(delay, callback, user, nullptr, periodic) : 0;
}

uint32_t PSTimeSetEventSignal(uint32_t delay, uint32_t, PSEvent* event, bool periodic)
{
    return event != nullptr ? Start(delay, nullptr, nullptr, event, periodic) : 0;
}

int PSTimeKillEvent(uint32_t timerId)
{
    std::shared_ptr<Timer> timer;
    {
        Timers& timers = TheTimers();
        std::lock_guard<std::mutex> held(timers.lock);
        auto found = timers.running.find(timerId);
        if (found == timers.running.end()) return EINVAL;
        timer = found->second;
        timers.running.erase(found);
    }
    // The expiry mutex is already held by this thread here, and locking it again would deadlock.
    // Before the timer's thread has stored its id the field is 0, which matches no caller.
    if (timer->threadId.load() == PSGetCurrentThreadId()) {
        timer->ended.store(true); // from its own expiry
        return 0;
    }
    // The map lock has been released by now: an expiring one-shot timer takes it in Forget while
    // holding this mutex, so keeping both would deadlock.
    std::lock_guard<std::mutex> held(timer->expiry); // waits for a running expiry
    timer->ended.store(true);
    // A one-shot timer that has fired has ended by itself.
    return timer->fired.load() ? EINVAL : 0;
}
