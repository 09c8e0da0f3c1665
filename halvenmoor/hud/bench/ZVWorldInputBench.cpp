// The interface's input work with 200 units in view and 64 selected: a
// command click, a band selection and the pointer choice.
#include <benchmark/benchmark.h>

#include <vector>

#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "corvane/network/NEMessage.h"
#include "halvenmoor/uishell/tests/ZVScriptedClickScene.h"

namespace {

// Sets up 64 selected units, 200 entries in the band and one target. The band entries carry 1 in
// the top byte and count from 1 below it, so they run from 0x01000001 to 0x010000C8.
struct Scene200 : clicktest::Scene {
    Scene200()
    {
        for (uint32_t i = 0; i < 64; ++i) selection.push_back(clicktest::Unit(i + 1, 1, 20));
        for (uint32_t i = 0; i < 200; ++i) inBand.push_back((1u << 24) | (i + 1));
        target = clicktest::Unit(300, 2, 50);
    }
};

void BM_IssueCommand(benchmark::State& state)
{
    Scene200 scene;
    ZVUISetClickScene(&scene);
    // The sink takes over the reference of each message it is given; without the Dereference the
    // messages would pile up over the passes.
    ZVUISetMessageSink([](NEMessage* m, uint8_t) {
        m->Dereference();
        return 0L;
    });
    // The action is reference counted, so it lives on the heap and is given up with Dereference,
    // not delete.
    auto* click = new ZVAMouseClick;
    for (auto _ : state) {
        click->IssueCommand(40, 41, true, 0, true, 0.5f, false);
        click->Execute(); // the queue's pass
    }
    click->Dereference();
    ZVUISetMessageSink(nullptr);
    ZVUISetClickScene(nullptr);
}
BENCHMARK(BM_IssueCommand);

void BM_BandSelection(benchmark::State& state)
{
    Scene200 scene;
    ZVUISetClickScene(&scene);
    ZVUISetMessageSink([](NEMessage* m, uint8_t) {
        m->Dereference();
        return 0L;
    });
    auto* lasso = new ZVALasso;
    // Left, top, right and bottom of a band over a full 800 x 600 view.
    const float band[4] = {0, 0, 799, 599};
    for (auto _ : state) {
        lasso->ApplyBandSelection(band, nullptr, 0, kzvNoClassFilter, 0, false, 0);
        lasso->Execute();
    }
    lasso->Dereference();
    ZVUISetMessageSink(nullptr);
    // The scene is a local, so the global pointer to it must be cleared before it goes out of
    // scope.
    ZVUISetClickScene(nullptr);
}
BENCHMARK(BM_BandSelection);

} // namespace

BENCHMARK_MAIN();
