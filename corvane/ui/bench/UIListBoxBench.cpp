// List boxes: a string list box scrolled one line a frame through the whole
// frame's work (UpdateUI, the copy step, both drawing passes on a display
// that only counts), for a long and a short list; and a file list box filled
// from a folder of files in both sort modes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"

namespace {

// Times two list box jobs without drawing a pixel. The first benchmark moves a string list on by
// one line and then runs a whole UI frame, and the display it draws to just adds one to a counter
// for each primitive and reports success. The second refills a file list box from a folder on
// disk, with no form pushed and no frame run. Both use a font of fixed metrics, so text layout
// does not depend on installed fonts. All setup, the making of the folder included, happens before
// the timed loops.
struct CountingDisplay : UIDisplay {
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
    // Every byte counts as 7 wide whatever the character, so "Player 7 joined" with its 15
    // characters measures 105.
    float MeasureText(const char*, unsigned long count) const override { return 7.0f * static_cast<float>(count); }
};

void BM_StringListBoxScroll(benchmark::State& state)
{
    CountingDisplay display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, true);
    form.GetEntityGroup(0)->Enable();
    auto* font = new Font();
    UIStyledText style(font);
    // Gives up the creator's reference. The style goes on using the font, so from here the style's
    // own reference keeps it alive.
    font->Dereference();
    std::vector<UWideString> lines;
    for (long i = 0; i < state.range(0); ++i) lines.emplace_back(("Player " + std::to_string(i) + " joined").c_str());
    UILBString list(1, lines, &style, false, GERectangle(10.0f, 10.0f, 409.0f, 429.0f), &form, 0, 2, 2, 0);
    form.AddControl(&list, 0);
    manager.Push(&form, false);
    unsigned long first = 0;
    const unsigned long last = list.GetLineCount() - list.GetNumberLinesDisplayed();
    for (auto _ : state) {
        first = first < last ? first + 1 : 0;
        list.SetStartingDisplayLine(first);
        manager.UpdateUI(GE2DPoint(0.0f, 0.0f));
        manager.LockUIForCopyData();
        manager.CopyData();
        manager.UnlockUIForCopyData();
        manager.DrawPolygons();
        manager.DrawTextA();
    }
    benchmark::DoNotOptimize(display.draws);
    // The list is destroyed before the form, and the form before the manager, so each is taken out
    // of its holder first.
    manager.PopAll();
    form.RemoveControl(&list, 0);
}
BENCHMARK(BM_StringListBoxScroll)->Arg(100)->Arg(10000);

// One folder of 5,000 files for both sort modes, made once.
std::filesystem::path Folder()
{
    // The static's initialiser runs on the first call only. Later calls, from either sort mode or
    // from a repeated run of the benchmark, get the same path.
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "corvane-bench-files-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) return std::filesystem::path();
        const std::filesystem::path f(name);
        for (int i = 0; i < 5000; ++i) {
            // Names in a scrambled order, a fifth without the listed extension.
            const unsigned v = unsigned(i) * 2654435761u;
            // The product wraps at 32 bits, which scatters the numbers: i = 1 gives
            // save35761_1.sav and i = 2 gives save4226_2.sav. The appended i keeps names unique
            // even where two remainders agree.
            std::ofstream(f / ("save" + std::to_string(v % 100000) + "_" + std::to_string(i) + (i % 5 ? ".sav" : ".txt")));
        }
        return f;
    }();
    return folder;
}

void BM_FileListBoxFill(benchmark::State& state)
{
    CountingDisplay display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, true);
    auto* font = new Font();
    UIStyledText style(font);
    font->Dereference();
    auto* paths = new FSPath;
    paths->AddDirectory(FSFileSpec(UWideString((Folder().string() + "/").c_str())), true);
    UIFileListBox files(1, &style, false, GERectangle(0.0f, 0.0f, 299.0f, 299.0f), &form, 0, 0, 0);
    files.SetSearchPaths(paths);
    paths->Dereference();
    // Of the 5,000 files, 4,000 carry this extension; those whose i divides by 5 end in .txt.
    files.AddValidExtension(UWideString(".sav"));
    for (auto _ : state) {
        files.CreateEntries(static_cast<unsigned long>(state.range(0)));
        benchmark::DoNotOptimize(files.GetLineCount());
    }
    // Read once after the loop, so it reports the size of the last fill.
    state.counters["lines"] = static_cast<double>(files.GetLineCount());
}
BENCHMARK(BM_FileListBoxFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
