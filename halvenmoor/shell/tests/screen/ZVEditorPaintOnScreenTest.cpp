// The scenario editor's map painted as a player paints it: the editor from
// the main menu, the map page's Create Map (a blank map from an elevation
// file), the terrain and elevation pages and mouse strokes over the view,
// each step's picture against its reference; and the editor left after a
// new map.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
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
#include "corvane/graphics/GEImageFile.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEElevation.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/RTSTile.h"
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

// The table position of the terrain of that name, in any case, a space
// standing for an underscore (-1: none).
int32_t TerrainNamed(const std::string& name)
{
    const auto plain = [](std::string text) {
        for (char& c : text) c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
        ZVTerrainEntry entry;
        if (ZVTerrainTable::GetTerrain(i, entry) && plain(entry.mName) == plain(name)) return int32_t(i);
    }
    return -1;
}

ZVUIFSETerrain* TerrainPage()
{
    return Editor() != nullptr ? dynamic_cast<ZVUIFSETerrain*>(Editor()->GetPage(2)) : nullptr;
}

// Clicks the terrain list's visible lines until the terrain at that table
// position is the chosen one.
bool ChooseTerrain(const Player& hands, uint32_t wanted)
{
    float lx = 0, ly = 0;
    ZVUIFSETerrain* page = TerrainPage();
    if (page == nullptr || !CentreOf(kzvSETTerrainList, lx, ly)) return false;
    ZVSEUITerrainTypeLB* list = page->GetList();
    const GERectangle box = list->GetRectangle();
    const unsigned long shown = std::max(1ul, list->GetNumberLinesDisplayed());
    const float row = (box.GetBottom() - box.GetTop()) / float(shown);
    uint32_t chosen = 0;
    const auto isChosen = [&] { return page->GetChosenTerrain(chosen) && chosen == wanted; };
    for (unsigned long line = 0; line < shown; ++line) {
        hands.Click(lx, box.GetTop() + row * (float(line) + 0.5f));
        if (WaitFor(2, isChosen)) return true;
    }
    return false;
}

// Mesh points of the world's map for which the test holds.
template <class Test>
uint32_t PointsWhere(Test test)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    uint32_t n = 0;
    if (const ZVMap* map = gWorld.GetGameMap()) {
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (mesh->GetIsValidPoint(x, y) && test(mesh->GetZ(x, y))) ++n;
    }
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

// Tiles of the world's map with a unit standing on them: the trees a
// wooded ground grows (the blank map has none).
uint32_t TilesWithUnits()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    uint32_t n = 0;
    if (const ZVMap* map = gWorld.GetGameMap())
        for (unsigned long y = 0; y < map->GetWidth(); ++y)
            for (unsigned long x = 0; x < map->GetWidth(); ++x)
                if (const RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && tile->GetUnitList() != nullptr) ++n;
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

// The mean colour (red, green, blue) of a terrain's list picture, read from
// the staged program's data as the kit drew it; false when there is none.
bool SwatchMean(const char* game, uint32_t position, double mean[3])
{
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(position, entry) || entry.mListBoxTexture.empty()) return false;
    // "Textures\\Name Swatch" names textures/Name Swatch.tga, in any case.
    std::string wanted = entry.mListBoxTexture + ".tga";
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::filesystem::path file;
    std::error_code error;
    for (const auto& found : std::filesystem::recursive_directory_iterator(std::string(game) + "/data", error)) {
        const std::string relative = std::filesystem::relative(found.path(), std::string(game) + "/data").generic_string();
        if (lower(relative) == lower(wanted)) file = found.path();
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    GEImage image;
    size_t consumed = 0;
    if (bytes.empty() || GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed) != 0 || image.pixels.empty())
        return false;
    double sum[3] = {0, 0, 0};
    for (uint32_t pixel : image.pixels)
        for (int c = 0; c < 3; ++c) sum[c] += double((pixel >> (16 - 8 * c)) & 0xFF);
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] / double(image.pixels.size());
    return true;
}

// Each shown row of a terrain list against the picture of the terrain it
// names (`terrains`: a table position per line): the square left of the
// name is that picture (its mean colour within a few steps), not a white,
// black or missing square. The rows that are not, in words.
std::vector<std::string> SwatchesUnlike(const char* game, const std::vector<char>& shot, ZVSEUITerrainTypeLB* list,
                                        const std::vector<uint32_t>& terrains)
{
    std::vector<std::string> unlike;
    if (list == nullptr || list->GetDisplayLine() > terrains.size()) return {"no list"};
    const GERectangle inner = list->GetTextRectangle();
    const unsigned long first = list->GetDisplayLine();
    const unsigned long shown = std::min<unsigned long>(list->GetNumberLinesDisplayed(), terrains.size() - first);
    if (shown == 0) unlike.push_back("no row shown");
    for (unsigned long row = 0; row < shown; ++row) {
        const uint32_t terrain = terrains[first + row];
        double want[3] = {}, got[3] = {};
        if (!SwatchMean(game, terrain, want)) {
            unlike.push_back("terrain " + std::to_string(terrain) + ": no list picture");
            continue;
        }
        // The square's inner 12 x 12 pixels (the edges blend with the wrap).
        const int left = int(inner.GetLeft()) + 2;
        const int top = int(inner.GetTop()) + int(row * ZVSEUITerrainTypeLB::kRowHeight) + 2;
        const int side = int(ZVSEUITerrainTypeLB::kRowHeight) - 4;
        if (!MeanColour(shot, left, top, left + side - 1, top + side - 1, got)) {
            unlike.push_back("row " + std::to_string(row) + ": outside the picture");
            continue;
        }
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 20.0) {
                char said[160];
                std::snprintf(said, sizeof said, "row %lu (terrain %u): drawn %.0f %.0f %.0f, its picture %.0f %.0f %.0f",
                              row, terrain, got[0], got[1], got[2], want[0], want[1], want[2]);
                unlike.push_back(said);
                break;
            }
    }
    return unlike;
}

// How far the view's pictures may stray from their references: the ground's
// light and the rasterizer, the trees' own places (the scatter draws them
// anew each run), not a missing stroke, another map or a black view.
constexpr int kShotLargest = 48;
constexpr double kShotShare = 0.30;

// The map made from the sample's 256 x 128 ridge elevation file and painted
// as a player paints it: a stroke of the forest floor with the widest
// brush, one of dry grass, a hill raised and a lake dug below the sea with the fine
// height tool; the view's picture after each step against its reference.
// The terrain and cliff lists show each row's swatch in its terrain's colour.
// The program then quits from the editor (its world, new map and effects go
// before the display's texture manager: the sanitizers see any texture
// freed twice or used after it). Areas, cameras and a played path are drawn
// on screen by the editor's page-by-page path.
TEST(EditorOnScreen, AMapFromTheRidgeElevationFileIsPaintedByMouseStrokes)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-paint-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    std::vector<std::string> unlike;
    std::vector<std::string> swatches{"not drawn"}, cliffSwatches{"not drawn"};
    const ZVMap* before = nullptr;
    const ZVMap* created = nullptr;
    int32_t grass = -1, forest = -1;
    uint32_t forestTiles = 0;
    uint32_t grassBefore = 0, grassAfter = 0, treesBefore = 0, treesAfter = 0;
    uint32_t hillBefore = 0, hillAfter = 0, lakeBefore = 0, lakeAfter = 0;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!OpenScenarioEditor(hands, step)) return;
        before = gWorld.GetGameMap();
        ShotsInto(profile);
        int taken = 0;
        // The view's picture kept in the working folder as editor-paint-NAME
        // and held against its reference; one unlike take is taken again.
        const auto shoot = [&](const char* name) {
            const std::filesystem::path kept = std::filesystem::current_path() / ("editor-paint-" + std::string(name) + ".bmp");
            for (int take = 0; take < 2; ++take) {
                Sleep(1500);
                const std::vector<char> shot = Screenshot(profile, taken++);
                if (shot.empty()) {
                    unlike.push_back(std::string(name) + ": no picture");
                    return;
                }
                std::ofstream(kept, std::ios::binary).write(shot.data(), std::streamsize(shot.size()));
                std::string said;
                if (ShotLikeItsReference(kept, kShotLargest, kShotShare, said)) return;
                if (take == 1) unlike.push_back(kept.filename().string() + " is not like its reference: " + said);
            }
        };
        // The map page: a blank meadow of side 64 from the ridge, its
        // samples of 2000 above the sea six high and of 1000 below it three
        // deep.
        if (!MakeBlankMap(hands, step, "ridge", "64",
                          {{kzvSEMLandCutoff, "2000"}, {kzvSEMLandHeight, "6"}, {kzvSEMWaterCutoff, "1000"},
                           {kzvSEMWaterDepth, "3"}},
                          "Meadow"))
            return;
        created = gWorld.GetGameMap();
        shoot("blank");

        // The terrain page: the forest floor below the view's middle, then
        // dry grass across it.
        grass = TerrainNamed("dry_grass");
        forest = TerrainNamed("forest_floor");
        if (!step(grass >= 0 && forest >= 0, "sample terrains")) {
            for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
                ZVTerrainEntry entry;
                if (ZVTerrainTable::GetTerrain(i, entry)) std::fprintf(stderr, "terrain %zu: %s\n", i, entry.mName.c_str());
            }
            return;
        }
        if (!step(ShowEditorPage(hands, 2), "terrain page")) return;
        Sleep(800);
        // Each row of the terrain list shows its terrain's swatch.
        Sleep(700);
        swatches = SwatchesUnlike(game, Screenshot(profile, taken++), TerrainPage()->GetList(), TerrainPage()->GetTerrainTypes());
        if (!step(ChooseTerrain(hands, uint32_t(forest)), "forest floor chosen")) return;
        // The widest brush: a wood of 81 tiles a dab, trees on some 30 in 100.
        if (!step(ClickId(hands, kzvSEFirstBrushButton + 4), "widest brush")) return;
        Sleep(300);
        treesBefore = TilesWithUnits();
        if (!step(StrokeOver(hands, kzvSETPaint, -120.0f, 40.0f, 120.0f, 60.0f), "forest stroke")) return;
        WaitFor(20, [&] { return TilesOf(uint32_t(forest)) > 0; });
        forestTiles = TilesOf(uint32_t(forest));
        if (!step(forestTiles > 0, "forest floor painted")) return;
        treesAfter = TilesWithUnits();
        shoot("trees");
        if (!step(ChooseTerrain(hands, uint32_t(grass)), "dry grass chosen")) return;
        if (!step(ClickId(hands, kzvSEFirstBrushButton + 1), "brush of 3 x 3")) return;
        Sleep(300);
        grassBefore = TilesOf(uint32_t(grass));
        if (!step(StrokeOver(hands, kzvSETPaint, -120.0f, -30.0f, 120.0f, -10.0f), "dry grass stroke")) return;
        WaitFor(20, [&] { return TilesOf(uint32_t(grass)) > grassBefore; });
        grassAfter = TilesOf(uint32_t(grass));
        if (!step(grassAfter > grassBefore, "dry grass painted")) return;
        shoot("terrain");

        // The elevation page: the fine tool's highest level left of the
        // middle, then its lowest well right of it (digging after raising
        // keeps the tool's slope between the two, so the lake stays apart).
        if (!step(ShowEditorPage(hands, 1), "elevation page")) return;
        Sleep(800);
        // Each cliff's row shows the swatch of its first terrain.
        if (auto* elevation = dynamic_cast<ZVUIFSEElevation*>(Editor()->GetPage(1))) {
            std::vector<uint32_t> grounds;
            for (uint32_t cliff : elevation->GetCliffs()) {
                uint32_t first = 0, last = 0;
                grounds.push_back(ZVCliffTerrainTable::GetTerrains(cliff, first, last) ? first : 0);
            }
            Sleep(700);
            cliffSwatches = SwatchesUnlike(game, Screenshot(profile, taken++),
                                           dynamic_cast<ZVSEUITerrainTypeLB*>(elevation->GetControl(kzvSEECliffList)), grounds);
        }
        if (!step(ClickId(hands, kzvSEEFineTool), "fine tool")) return;
        Sleep(300);
        if (!step(SlideTo(hands, kzvSEEFineSlider, 0), "highest level")) return;
        const float top = float(kzvSEMaxFineLevel) * kzvSEFineStep - 0.001f;
        hillBefore = PointsWhere([top](float z) { return z >= top; });
        if (!step(StrokeOver(hands, kzvSEEPaint, -140.0f, 0.0f, -110.0f, 0.0f), "hill stroke")) return;
        WaitFor(20, [&] { return PointsWhere([top](float z) { return z >= top; }) > hillBefore; });
        hillAfter = PointsWhere([top](float z) { return z >= top; });
        if (!step(hillAfter > hillBefore, "hill raised")) return;
        shoot("height");
        if (!step(SlideTo(hands, kzvSEEFineSlider, kzvSEMaxFineLevel - kzvSEMinFineLevel), "lowest level")) return;
        const float floor = float(kzvSEMinFineLevel) * kzvSEFineStep + 0.001f;
        lakeBefore = PointsWhere([floor](float z) { return z <= floor; });
        if (!step(StrokeOver(hands, kzvSEEPaint, 110.0f, 0.0f, 140.0f, 0.0f), "lake stroke")) return;
        WaitFor(20, [&] { return PointsWhere([floor](float z) { return z <= floor; }) > lakeBefore; });
        lakeAfter = PointsWhere([floor](float z) { return z <= floor; });
        if (!step(lakeAfter > lakeBefore, "lake dug")) return;
        shoot("water");
        // The program quits from the editor, over the new map's world.
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    // The trees it grows are not required: the sample tree classes keep
    // to flat tiles, which the ridge's slopes are not.
    std::fprintf(stderr, "forest %u tiles, grass %u -> %u, wooded %u -> %u, hill %u -> %u, lake %u -> %u\n",
                 forestTiles, grassBefore, grassAfter, treesBefore, treesAfter, hillBefore, hillAfter, lakeBefore, lakeAfter);
    EXPECT_NE(created, nullptr);
    EXPECT_NE(created, before);
    EXPECT_GT(grassAfter, grassBefore);
    EXPECT_GT(forestTiles, 0u);
    EXPECT_GT(hillAfter, hillBefore);
    EXPECT_GT(lakeAfter, lakeBefore);
    for (const std::string& fault : unlike) ADD_FAILURE() << fault;
    for (const std::string& fault : swatches) ADD_FAILURE() << "terrain list: " << fault;
    for (const std::string& fault : cliffSwatches) ADD_FAILURE() << "cliff list: " << fault;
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
