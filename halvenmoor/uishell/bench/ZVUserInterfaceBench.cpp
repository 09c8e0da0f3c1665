// One interface cycle with 100 posted messages and 20 queued actions: the
// whole cycle, and how long it held the interface lock to drain the queue
// (counter drain_ms, which must stay within a millisecond).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "platform/sync/PSThread.h"

namespace {

// An action whose Execute does no work, so that the cycle's time is that of the queue and not of
// what was queued.
class Nothing : public ZVAction {
public:
    Nothing() : ZVAction(false) {}
    long Execute() override { return 0; }
};

void CycleWithPostsAndActions(benchmark::State& state)
{
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array;
    // afterwards it holds the path that is removed at the end.
    char pattern[] = "/tmp/uishell-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    TSThread* self = TSScheduler::GetCurrentThread();
    // A thread the scheduler does not know yet is given a TSThread here, and only then is it
    // destroyed at the end; one that was already known is left alone.
    const bool adopted = self == nullptr;
    if (adopted) TSScheduler::CreateThread(self, PSOpenCurrentThread(), PSGetCurrentThreadId(), false);
    UIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    {
        ZVUserInterface ui;
        ui.SetUIManager(&manager);
        int handled = 0;
        ui.RegisterHandler(1078, [&handled](ZVUserInterface&, const ZVUIMessage&) { ++handled; });
        double worstDrain = 0;
        double totalDrain = 0;
        for (auto _ : state) {
            // Filling the queues is kept out of the timing, so only RunCycle counts.
            state.PauseTiming();
            for (int i = 0; i < 100; ++i) ui.Post(1078, uintptr_t(i), 0);
            for (int i = 0; i < 20; ++i) {
                ZVAction* action = new Nothing;
                ui.AddAction(action);
                // The reference from new is given up once the action has been queued.
                action->Dereference();
            }
            state.ResumeTiming();
            ui.RunCycle();
            // Nanoseconds to milliseconds: 500,000 gives 0.5.
            const double drain = static_cast<double>(ui.GetLastDrainNanoseconds()) / 1e6;
            totalDrain += drain;
            if (drain > worstDrain) worstDrain = drain;
        }
        // The mean over all cycles, with a guard against dividing by zero when none ran.
        state.counters["drain_ms"] = state.iterations() != 0 ? totalDrain / double(state.iterations()) : 0.0;
        state.counters["worst_drain_ms"] = worstDrain;
        benchmark::DoNotOptimize(handled);
    }
    if (adopted) TSScheduler::DestroyThread(self);
    std::filesystem::remove_all(pattern);
}
BENCHMARK(CycleWithPostsAndActions)->Unit(benchmark::kMicrosecond);

} // namespace

// This expands to the program's main function, so only one source linked into the program may hold
// it.
BENCHMARK_MAIN();
