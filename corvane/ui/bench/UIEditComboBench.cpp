// Edit and combo boxes: a character typed at the start of a multi-line box
// of 50 paragraphs of 10 lines against a box of one such paragraph (the
// re-flow stops with the paragraph); an open combo box of 10,000 lines
// scrolled a line a frame against one of 100 lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"

namespace {

struct QuietDisplay : UIDisplay {
    long draws = 0;
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
    long DrawFilledRectangle(const GERectangle&, const GEColor&, float) override { return ++draws, 0; }
    long DrawLine(float, float, float, float, const GEColor&, float) override { return ++draws, 0; }
    long DrawText(const UIStyledText&, const GERectangle&, float) override { return ++draws, 0; }
    long DrawBitmap(GEBitmap*) override { return ++draws, 0; }
    long DrawLines(GELine*, unsigned long) override { return ++draws, 0; }
    long DrawRhombus(GERhombus*) override { return ++draws, 0; }
};

class Font : public UIFont {
public:
    Font() : UIFont("bench", 14, 0, 0) {}
    long GetHeight() const override { return 14; }
    float MeasureText(const char*, unsigned long count) const override { return 7.0f * static_cast<float>(count); }
};

// Ten lines a paragraph: nine of 20 characters (140 pixels, the text area's
// width) and a last one of 10, which takes in what the typing carries down.
void BM_EditBoxTypeAtStart(benchmark::State& state)
{
    auto* font = new Font();
    UIEditBox box(1, font, 0, false, GERectangle(0.0f, 0.0f, 160.0f, 400.0f), nullptr, 0, 0, 0, true, false, false);
    font->Dereference();
    std::string paragraph;
    for (int line = 0; line < 9; ++line) paragraph += "abcd efgh ijkl mnop ";
    paragraph += "abcd efgh";
    std::string all;
    for (long p = 0; p < state.range(0); ++p) all += paragraph + (p + 1 < state.range(0) ? "\n" : "");
    box.SetText(UWideString(all.c_str()));
    for (auto _ : state) {
        box.SetCaretLocation(0, 0);
        box.UpdateTranslatedKey("x", 1);
        box.SetCaretLocation(0, 0);
        state.PauseTiming();
        box.DeleteText(0, 0, 1, 0);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(box.GetLineCount());
}
BENCHMARK(BM_EditBoxTypeAtStart)->Arg(1)->Arg(50);

void BM_OpenComboBoxScroll(benchmark::State& state)
{
    QuietDisplay display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, true);
    form.GetEntityGroup(0)->Enable();
    auto* font = new Font();
    UIStyledText style(font);
    font->Dereference();
    std::vector<UWideString> lines;
    for (long i = 0; i < state.range(0); ++i) lines.emplace_back(("Map " + std::to_string(i)).c_str());
    UIComboBox combo(1, 1, lines, &style, GERectangle(10.0f, 10.0f, 209.0f, 29.0f), 300, &form, 0, 20, 0, 0, 0);
    form.AddControl(&combo, 0);
    manager.Push(&form, false);
    combo.OpenListBox();
    UILBString* list = combo.GetListBox();
    unsigned long first = 0;
    const unsigned long last = list->GetLineCount() - list->GetNumberLinesDisplayed();
    for (auto _ : state) {
        first = first < last ? first + 1 : 0;
        list->SetStartingDisplayLine(first);
        manager.UpdateUI(GE2DPoint(0.0f, 0.0f));
        manager.LockUIForCopyData();
        manager.CopyData();
        manager.UnlockUIForCopyData();
        manager.DrawPolygons();
        manager.DrawTextA();
    }
    benchmark::DoNotOptimize(display.draws);
    combo.CloseListBox();
    manager.PopAll();
    form.RemoveControl(&combo, 0);
}
BENCHMARK(BM_OpenComboBoxScroll)->Arg(100)->Arg(10000);

} // namespace
