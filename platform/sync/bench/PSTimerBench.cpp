// How close to its deadlines a periodic 1 ms timer fires: the mean and the
// worst lateness of each expiry against start + n x period.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync/PSEvent.h"
#include "platform/sync/PSTimer.h"

namespace {

struct Record {
    std::vector<int64_t> stamps;
    std::atomic<bool> full{false};
};

void Stamp(uint32_t, void* user)
{
    auto* record = static_cast<Record*>(user);
    if (record->stamps.size() < record->stamps.capacity()) {
        record->stamps.push_back(PSQueryPerformanceCounter());
    } else {
        record->full = true;
    }
}

void BM_PeriodicTimerLateness(benchmark::State& state)
{
    const uint32_t period = uint32_t(state.range(0));
    const size_t expiries = 200;
    double meanLate = 0, worstLate = 0;
    for (auto _ : state) {
        Record record;
        record.stamps.reserve(expiries);
        const int64_t start = PSQueryPerformanceCounter();
        const uint32_t id = PSTimeSetEvent(period, 0, Stamp, &record, true);
        while (!record.full.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PSTimeKillEvent(id);
        double sum = 0, worst = 0;
        for (size_t i = 0; i < record.stamps.size(); ++i) {
            const double late = double(record.stamps[i] - (start + int64_t(i + 1) * period * 1000000)) / 1000.0;
            sum += late;
            if (late > worst) worst = late;
        }
        meanLate = sum / double(record.stamps.size());
        worstLate = worst;
    }
    state.counters["mean_late_us"] = meanLate;
    state.counters["worst_late_us"] = worstLate;
}
BENCHMARK(BM_PeriodicTimerLateness)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EventPingPong(benchmark::State& state)
{
    // One round trip: this thread sets the partner's event (the last of four
    // in its multi-wait) and waits for the answer on its own.
    PSEvent* ping = nullptr;
    PSEvent* pong = nullptr;
    PSEvent* quiet[3] = {};
    PSCreateEvent(false, false, &ping);
    PSCreateEvent(false, false, &pong);
    for (PSEvent*& e : quiet) PSCreateEvent(false, false, &e);
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        PSEvent* events[4] = {quiet[0], quiet[1], quiet[2], ping};
        while (!stop.load()) {
            if (PSWaitForAnyEvent(events, 4, 100) == 3) PSSetEvent(pong);
        }
    });
    for (auto _ : state) {
        PSSetEvent(ping);
        PSWaitForEvent(pong, kpsInfinite);
    }
    stop = true;
    partner.join();
    for (PSEvent* e : {ping, pong, quiet[0], quiet[1], quiet[2]}) PSCloseEvent(e);
}
BENCHMARK(BM_EventPingPong);

} // namespace
