// The per-frame work of the toolkit: merging dirty rectangles into disjoint
// copy rectangles, and parsing and wrapping marked-up text.
#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITOParser.h"

namespace {

struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

class Font : public UIFont {
public:
    Font() : UIFont("bench", 14, 0, 0) {}
    long GetHeight() const override { return 14; }
    float MeasureText(const char*, unsigned long count) const override { return 7.0f * static_cast<float>(count); }
};

void BM_DirtyRectangles(benchmark::State& state)
{
    Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, false);
    manager.Push(&form, false);
    const long count = state.range(0);
    for (auto _ : state) {
        // Overlapping rectangles in a grid, as a screen of changing controls gives.
        for (long i = 0; i < count; ++i) {
            const float x = static_cast<float>((i * 37) % 900);
            const float y = static_cast<float>((i * 53) % 700);
            manager.AddDirtyRectangle(GERectangle(x, y, x + 80.0f, y + 30.0f), &form);
        }
        form.CopyData();
        benchmark::DoNotOptimize(form.GetCopyRectangles().size());
        form.DrawPolygons();
    }
    manager.PopAll();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DirtyRectangles)->Arg(8)->Arg(32)->Arg(128);

void BM_ParseAndWrap(benchmark::State& state)
{
    Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    auto* font = new Font();
    UIStyledText style(font);
    font->Dereference();
    UITOParser parser(new UITOPBasicGETextParser(&manager), new UITOPMultiLineParser());
    UWideString text;
    for (int i = 0; i < state.range(0); ++i) text += "/r255/g128/b0Gold/fd and some plain words that wrap ";
    for (auto _ : state) {
        UITOLineArray lines;
        parser.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 300.0f, 500.0f), text, lines);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.GetTCHARLength()));
}
BENCHMARK(BM_ParseAndWrap)->Arg(4)->Arg(32);

} // namespace
