// The scenario editor's map painted as a player paints it: the editor from
// the main menu, the map page's Create Map (a blank map), the terrain
// page, another terrain chosen in its list and a mouse stroke over the
// view; the program then quits from the editor (its world, new map and
// effects go before the display's texture manager: the sanitizers see any
// texture freed twice or used after it).
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "EditorHands.h"
#include "ScreenHands.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

constexpr unsigned long kEditorsMenu = kzvEditorsMenu;
constexpr unsigned long kEditorsMenuBack = 3;
// The exit question's No: leave without saving.
constexpr unsigned long kBoxNo = 2;

ZVUIFScenarioEditor* Editor()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr;
}

// The centre of a control of the editor by its id, in screen pixels.
bool CentreOf(unsigned long id, float& x, float& y)
{
    ZVUIFScenarioEditor* editor = Editor();
    UIControl* control = editor != nullptr ? editor->GetControlById(id) : nullptr;
    if (control == nullptr) return false;
    return ControlCentre(control->GetIndex(), x, y);
}

bool ClickId(const Player& hands, unsigned long id)
{
    float x = 0, y = 0;
    return CentreOf(id, x, y) && hands.Click(x, y);
}

// Tiles of the world's map whose ground is the terrain (a table position;
// the mesh names it by its texture set).
uint32_t TilesOf(uint32_t position)
{
    const int32_t set = ZVTerrainTable::GetTextureSetId(position);
    const uint32_t terrain = set >= 0 ? uint32_t(set) : position;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    uint32_t n = 0;
    if (const ZVMap* map = gWorld.GetGameMap())
        for (unsigned long y = 0; y < map->GetWidth(); ++y)
            for (unsigned long x = 0; x < map->GetWidth(); ++x)
                if (map->GetTerrainMesh()->GetIsValidTile(x, y) && map->GetRealTerrain(x, y) == terrain) ++n;
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

TEST(EditorOnScreen, ANewBlankMapIsPaintedByAMouseStroke)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-paint-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    const ZVMap* before = nullptr;
    const ZVMap* created = nullptr;
    uint32_t chosen = 0, paintedBefore = 0, paintedAfter = 0;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!OpenScenarioEditor(hands, step)) return;
        before = gWorld.GetGameMap();
        // The map page is current: Create Map with its defaults.
        if (!step(CreateMapAndWait(hands), "blank map")) return;
        created = gWorld.GetGameMap();
        if (!step(ShowEditorPage(hands, 2), "terrain page")) return;
        Sleep(800);
        // The first of the list's visible lines whose terrain the blank map
        // does not have yet (not the map's own ground).
        float lx = 0, ly = 0;
        if (!step(CentreOf(kzvSETTerrainList, lx, ly), "terrain list")) return;
        auto* page = Editor() != nullptr ? dynamic_cast<ZVUIFSETerrain*>(Editor()->GetPage(2)) : nullptr;
        if (!step(page != nullptr, "terrain page object")) return;
        const GERectangle list = page->GetList()->GetRectangle();
        const float row = (list.GetBottom() - list.GetTop()) / 5.0f;
        bool other = false;
        for (int line = 0; line < 5 && !other; ++line) {
            hands.Click(lx, list.GetTop() + row * (float(line) + 0.5f));
            Sleep(500);
            other = page->GetChosenTerrain(chosen) && TilesOf(chosen) == 0;
        }
        if (!step(other, "another terrain chosen")) return;
        paintedBefore = TilesOf(chosen);
        // A stroke across the middle of the view.
        if (!step(StrokeOver(hands, kzvSETPaint, -120.0f, 0.0f, 120.0f, 20.0f), "stroke")) return;
        const auto painted = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < painted && TilesOf(chosen) == paintedBefore) Sleep(100);
        paintedAfter = TilesOf(chosen);
        step(paintedAfter > paintedBefore, "painted");
        // The program quits from the editor, over the new map's world.
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_NE(created, nullptr);
    EXPECT_GT(paintedAfter, paintedBefore);
    std::filesystem::remove_all(profile);
}

// After a new map the editor is left through its Exit: the editors menu
// comes back and takes its Back to the main menu (the menus' scene is
// shown again, not piled up under the editor's world).
TEST(EditorOnScreen, LeavingAfterANewMapGoesBackThroughTheMenus)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-leave-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    std::array<std::vector<char>, kzvSEPageCount> shots;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!OpenScenarioEditor(hands, step)) return;
        if (!step(CreateMapAndWait(hands), "blank map")) return;
        ZVGraphics::sScreenshotFolder = UWideString((profile + "/").c_str());
        // Every page in turn, a picture of each: each page is drawn whole,
        // so the world pages and the full-screen pages look different.
        for (uint32_t page = 0; page < kzvSEPageCount; ++page) {
            const std::string what = "page " + std::to_string(page);
            if (!step(ShowEditorPage(hands, page), what.c_str())) return;
            Sleep(1500);
            shots[page] = Screenshot(profile, int(page));
            if (!step(!shots[page].empty(), (what + " picture").c_str())) return;
        }
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 30), "back to the editors menu")) return;
        step(ClickControl(hands, kEditorsMenuBack) && WaitForForm(kMainMenu, 30), "back to the main menu");
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    // A world page (the map) and a full-screen page (the players) differ in
    // much of the screen; so do the players and the instructions pages.
    const uint32_t players = 5, instructions = 6;
    EXPECT_GT(DifferingShare(shots[0], shots[players]), 0.2);
    EXPECT_GT(DifferingShare(shots[players], shots[instructions]), 0.01);
    std::filesystem::remove_all(profile);
}

}  // namespace
