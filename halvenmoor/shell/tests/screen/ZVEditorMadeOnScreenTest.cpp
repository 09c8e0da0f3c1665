// A whole scenario made in the editor with the mouse and the keyboard, as a
// modder makes one: the editor from the main menu, a blank map from the
// sample ridge elevation map, a hill raised and a lake dug with the fine
// height tool, a terrain painted. After each page the test reads what the
// editor's world holds.
// The map's first side is 32, or what ZV_EDITOR_MADE_SIDE says (the
// Release builds' run makes a larger one).
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "EditorHands.h"
#include "ScreenHands.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEElevation.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVMediaTables.h"

using namespace screenhands;

namespace {

constexpr uint32_t kElevationPage = 1, kTerrainPage = 2;

std::string FirstSide()
{
    const char* side = std::getenv("ZV_EDITOR_MADE_SIDE");
    return side != nullptr && *side != '\0' ? side : "32";
}

// What the world's map holds, read under the world's lock.
template <class Read>
auto UnderLock(Read read)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    auto value = read(gWorld.GetGameMap());
    if (lock != nullptr) lock->ReadUnlock();
    return value;
}

// Mesh points at the fine level.
uint32_t PointsAtLevel(int32_t level)
{
    return UnderLock([level](const ZVMap* map) {
        uint32_t n = 0;
        if (map == nullptr) return n;
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (mesh->GetIsValidPoint(x, y) && ZVSEFineLevel(mesh->GetZ(x, y)) == level) ++n;
        return n;
    });
}

// Tiles whose ground is the terrain (a table position).
uint32_t TilesOf(uint32_t position)
{
    const int32_t set = ZVTerrainTable::GetTextureSetId(position);
    const uint32_t terrain = set >= 0 ? uint32_t(set) : position;
    return UnderLock([terrain](const ZVMap* map) {
        uint32_t n = 0;
        if (map == nullptr) return n;
        for (unsigned long y = 0; y < map->GetWidth(); ++y)
            for (unsigned long x = 0; x < map->GetWidth(); ++x)
                if (map->GetTerrainMesh()->GetIsValidTile(x, y) && map->GetRealTerrain(x, y) == terrain) ++n;
        return n;
    });
}

// The map's points and their lowest and highest heights, for the log.
std::string Heights()
{
    return UnderLock([](const ZVMap* map) {
        long n = 0;
        float lo = 1e9f, hi = -1e9f;
        if (map == nullptr) return std::string("no map");
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (mesh->GetIsValidPoint(x, y)) {
                    ++n;
                    lo = std::min(lo, mesh->GetZ(x, y));
                    hi = std::max(hi, mesh->GetZ(x, y));
                }
        return std::to_string(n) + " points " + std::to_string(lo) + ".." + std::to_string(hi) + " map " +
               std::to_string(map->GetWidth());
    });
}

// Drags a slider's thumb to the end where it holds the value; true once it
// does.
bool SlideTo(const Player& hands, unsigned long id, long value)
{
    auto* slider = dynamic_cast<UISlider*>(EditorControl(id));
    if (slider == nullptr) return false;
    const GERectangle& track = slider->GetRectangle();
    for (int end = 0; end < 2 && slider->GetCurrentRangeValue() != value; ++end) {
        const GERectangle thumb = slider->GetThumbRectangle();
        const float tx = (thumb.GetLeft() + thumb.GetRight()) * 0.5f, ty = (thumb.GetTop() + thumb.GetBottom()) * 0.5f;
        const bool across = track.GetRight() - track.GetLeft() >= track.GetBottom() - track.GetTop();
        // Just past the track's end the thumb stops at its end.
        const float toX = end == 0 ? track.GetLeft() - 4.0f : track.GetRight() + 4.0f;
        const float toY = end == 0 ? track.GetTop() - 4.0f : track.GetBottom() + 4.0f;
        hands.Drag(tx, ty, across ? toX : tx, across ? ty : toY);
        WaitFor(3, [&] { return slider->GetCurrentRangeValue() == value; });
    }
    return slider->GetCurrentRangeValue() == value;
}

// What the test read after each page.
struct Made {
    long meshSide = 0;
    std::string shaped;
    std::pair<float, float> ridge{0.0f, 0.0f};
    uint32_t hillBefore = 0, hillAfter = 0;
    uint32_t lakeBefore = 0, lakeAfter = 0;
    float lowest = 0.0f;
    uint32_t terrain = 0, paintedBefore = 0, paintedAfter = 0;
};

TEST(EditorMadeOnScreen, AScenarioIsMadePageByPageWithTheMouseAndTheKeyboard)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-made-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    const std::string side = FirstSide();

    std::string failure;
    std::vector<std::string> reached;
    Made made;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!OpenScenarioEditor(hands, step)) return;
        // The map page: a blank map from the ridge elevation map.
        // The ridge's samples reach 2000 above the sea and 1000 below it:
        // its land rises to 6 and its sea falls to 3.
        if (!MakeBlankMap(hands, step, "ridge", side,
                          {{kzvSEMLandCutoff, "2000"}, {kzvSEMLandHeight, "6"}, {kzvSEMWaterCutoff, "1000"},
                           {kzvSEMWaterDepth, "3"}}))
            return;
        made.shaped = Heights();
        made.ridge = UnderLock([](const ZVMap* map) {
            float low = 0.0f, high = 0.0f;
            const GETerrainMesh* mesh = map->GetTerrainMesh();
            for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
                for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                    if (mesh->GetIsValidPoint(x, y)) {
                        low = std::min(low, mesh->GetZ(x, y));
                        high = std::max(high, mesh->GetZ(x, y));
                    }
            return std::make_pair(low, high);
        });
        made.meshSide = UnderLock([](const ZVMap* map) { return map != nullptr ? map->GetTerrainMesh()->GetWidth() : 0L; });

        // The elevation page: the fine tool at its highest level in a short
        // stroke left of the view's middle (a hill), then at its lowest right
        // of it (a lake).
        if (!step(ShowEditorPage(hands, kElevationPage), "elevation page")) return;
        Sleep(800);
        if (!step(EditorClick(hands, kzvSEEFineTool), "fine tool")) return;
        Sleep(300);
        if (!step(SlideTo(hands, kzvSEEFineSlider, 0), "highest level")) return;
        made.hillBefore = PointsAtLevel(kzvSEMaxFineLevel);
        if (!step(StrokeOver(hands, kzvSEEPaint, -40.0f, -10.0f, -10.0f, -10.0f), "hill stroke")) return;
        WaitFor(20, [&] { return PointsAtLevel(kzvSEMaxFineLevel) > made.hillBefore; });
        made.hillAfter = PointsAtLevel(kzvSEMaxFineLevel);
        if (!step(made.hillAfter > made.hillBefore, "hill raised")) return;
        std::fprintf(stderr, "after hill: %s\n", Heights().c_str());
        if (!step(SlideTo(hands, kzvSEEFineSlider, kzvSEMaxFineLevel - kzvSEMinFineLevel), "lowest level")) return;
        made.lakeBefore = PointsAtLevel(kzvSEMinFineLevel);
        if (!step(StrokeOver(hands, kzvSEEPaint, 30.0f, -10.0f, 60.0f, -10.0f), "lake stroke")) return;
        WaitFor(20, [&] { return PointsAtLevel(kzvSEMinFineLevel) > made.lakeBefore; });
        made.lakeAfter = PointsAtLevel(kzvSEMinFineLevel);
        made.lowest = UnderLock([](const ZVMap* map) {
            float low = 0.0f;
            const GETerrainMesh* mesh = map->GetTerrainMesh();
            for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
                for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                    if (mesh->GetIsValidPoint(x, y)) low = std::min(low, mesh->GetZ(x, y));
            return low;
        });
        if (!step(made.lakeAfter > made.lakeBefore, "lake dug")) return;

        // The terrain page: a terrain the map does not have yet, painted in a
        // stroke across the view's middle.
        if (!step(ShowEditorPage(hands, kTerrainPage), "terrain page")) return;
        Sleep(800);
        auto* page = dynamic_cast<ZVUIFSETerrain*>(TheEditor()->GetPage(kTerrainPage));
        float lx = 0, ly = 0;
        if (!step(page != nullptr && EditorCentreOf(kzvSETTerrainList, lx, ly), "terrain list")) return;
        const GERectangle list = page->GetList()->GetRectangle();
        const float row = (list.GetBottom() - list.GetTop()) / 5.0f;
        bool other = false;
        for (int line = 0; line < 5 && !other; ++line) {
            hands.Click(lx, list.GetTop() + row * (float(line) + 0.5f));
            Sleep(500);
            other = page->GetChosenTerrain(made.terrain) && TilesOf(made.terrain) == 0;
        }
        if (!step(other, "another terrain chosen")) return;
        made.paintedBefore = TilesOf(made.terrain);
        if (!step(StrokeOver(hands, kzvSETPaint, -30.0f, -30.0f, 30.0f, -20.0f), "terrain stroke")) return;
        WaitFor(20, [&] { return TilesOf(made.terrain) > made.paintedBefore; });
        made.paintedAfter = TilesOf(made.terrain);
        step(made.paintedAfter > made.paintedBefore, "terrain painted");
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    std::fprintf(stderr, "mesh side %ld, hill %u -> %u, lake %u -> %u (lowest %f), terrain %u: %u -> %u\n",
                 made.meshSide, made.hillBefore, made.hillAfter, made.lakeBefore, made.lakeAfter, made.lowest,
                 made.terrain, made.paintedBefore, made.paintedAfter);
    std::fprintf(stderr, "new map: %s\n", made.shaped.c_str());
    // The new map has the ridge's land and sea, its heights within the
    // scale typed.
    EXPECT_GT(made.ridge.second, 0.0f);
    EXPECT_LE(made.ridge.second, 6.0f);
    EXPECT_LT(made.ridge.first, 0.0f);
    EXPECT_GE(made.ridge.first, -3.0f);
    // The mesh has as many point rows as the first side typed.
    EXPECT_EQ(made.meshSide, std::stol(side));
    EXPECT_GT(made.hillAfter, made.hillBefore);
    EXPECT_GT(made.lakeAfter, made.lakeBefore);
    // The lake's floor lies below the sea.
    EXPECT_FLOAT_EQ(made.lowest, float(kzvSEMinFineLevel) * kzvSEFineStep);
    EXPECT_GT(made.paintedAfter, made.paintedBefore);
    std::filesystem::remove_all(profile);
}

}  // namespace
