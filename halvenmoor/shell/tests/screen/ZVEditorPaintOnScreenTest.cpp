// The scenario editor's map painted as a player paints it: the editor from
// the main menu, the map page's Create Map (a blank map from an elevation
// file), the terrain and elevation pages and mouse strokes over the view,
// units banded and deleted, an area and a camera path on the trigger page,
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
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/units/ZVUnit.h"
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
    // The wanted terrain's row when it is shown, else each row in turn.
    const std::vector<uint32_t>& lines = page->GetTerrainTypes();
    const auto at = std::find(lines.begin(), lines.end(), wanted);
    const long place = long(at - lines.begin()) - long(list->GetDisplayLine());
    if (at != lines.end() && place >= 0 && place < long(shown)) {
        const GERectangle& inner = list->GetTextRectangle();
        hands.Click(lx, inner.GetTop() + (float(place) + 0.5f) * float(ZVSEUITerrainTypeLB::kRowHeight));
        if (WaitFor(5, isChosen)) return true;
    }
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

// The sample data's villager.
constexpr int32_t kVillager = 2;

// The tiles the world's map holds, their middle.
bool MiddleOfMap(float& mx, float& my)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    double sx = 0, sy = 0;
    uint32_t n = 0;
    if (const ZVMap* map = gWorld.GetGameMap())
        for (unsigned long y = 0; y < map->GetWidth(); ++y)
            for (unsigned long x = 0; x < map->GetWidth(); ++x)
                if (map->GetTerrainMesh()->GetIsValidTile(x, y)) {
                    sx += double(x);
                    sy += double(y);
                    ++n;
                }
    if (lock != nullptr) lock->ReadUnlock();
    if (n == 0) return false;
    mx = float(sx / n);
    my = float(sy / n);
    return true;
}

// Whether a unit stands on a tile within `reach` tiles of (x, y).
bool UnitNear(int32_t x, int32_t y, int32_t reach)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    bool near = false;
    if (const ZVMap* map = gWorld.GetGameMap())
        for (int32_t ty = y - reach; ty <= y + reach && !near; ++ty)
            for (int32_t tx = x - reach; tx <= x + reach && !near; ++tx)
                if (tx >= 0 && ty >= 0)
                    if (const RTSTile* tile = map->GetTileAt(unsigned(tx), unsigned(ty)))
                        near = tile->GetUnitList() != nullptr;
    if (lock != nullptr) lock->ReadUnlock();
    return near;
}

// Two tiles two apart (west and east, or south and north) a villager of
// player 1 may take (flat ground: the ridge's slopes refuse one), with no
// unit near them, nearest the point.
bool FindTwoSites(float nearX, float nearY, int32_t sites[2][2])
{
    const ZVMap* map = gWorld.GetGameMap();
    const int32_t side = map != nullptr ? int32_t(map->GetWidth()) : 0;
    float best = 1e9f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float d = std::hypot(float(x) - nearX, float(y) - nearY);
            if (d >= best || !EditorPlaceable(kVillager, 1, x, y)) continue;
            for (const auto& [ox, oy] : {std::pair{2, 0}, std::pair{0, 2}}) {
                if (!EditorPlaceable(kVillager, 1, x + ox, y + oy) || UnitNear(x, y, 2) || UnitNear(x + ox, y + oy, 2))
                    continue;
                best = d;
                sites[0][0] = x;
                sites[0][1] = y;
                sites[1][0] = x + ox;
                sites[1][1] = y + oy;
                break;
            }
        }
    return best < 1e9f;
}

// The middle of the editor's view rectangle, in screen pixels.
bool ViewMiddle(float& x, float& y)
{
    ZVUIFScenarioEditor* editor = TheEditor();
    if (editor == nullptr) return false;
    // The rectangle is in the editor's 800 x 600 frame.
    const GERectangle& r = editor->GetViewRectangle();
    x = (r.GetLeft() + r.GetRight()) * 0.5f * (editor->GetRectangle().GetRight() + 1.0f) / 800.0f;
    y = (r.GetTop() + r.GetBottom()) * 0.5f * (editor->GetRectangle().GetBottom() + 1.0f) / 600.0f;
    return true;
}

// The tile whose ground lies under the screen point, as the trigger page's
// area tab picks it (the ground, not a water surface).
bool TileUnder(float x, float y, int32_t tile[2])
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    RTSTile* under = nullptr;
    GE3DPoint ground;
    const bool found = ZVUIPickUnitOrGroundPoint(GE2DPoint(x, y), under, ground, false) && under != nullptr;
    if (lock != nullptr) lock->ReadUnlock();
    tile[0] = int32_t(std::floor(ground.GetX() + 0.5f));
    tile[1] = int32_t(std::floor(ground.GetY() + 0.5f));
    return found;
}

// The editor's selection, read under the UI lock.
std::vector<RTSUnit*> EditorSelection()
{
    if (gUIManager == nullptr || TheEditor() == nullptr) return {};
    gUIManager->LockUIForCopyData();
    std::vector<RTSUnit*> selected = TheEditor()->GetSelectedUnits();
    gUIManager->UnlockUIForCopyData();
    return selected;
}

// The scenario's last area (the newest): whether there is one, and its
// left, bottom, right and top.
bool LastArea(float rectangle[4])
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const ZVScenarioManager* manager = gWorld.GetScenarioManager();
    const ZVSMArea* last = nullptr;
    for (uint32_t i = 0; manager != nullptr && manager->GetArea(i) != nullptr; ++i) last = manager->GetArea(i);
    if (last != nullptr) {
        rectangle[0] = last->mLeft;
        rectangle[1] = last->mBottom;
        rectangle[2] = last->mRight;
        rectangle[3] = last->mTop;
    }
    if (lock != nullptr) lock->ReadUnlock();
    return last != nullptr;
}

// A tab of the trigger page by its button: true once it is the page's tab.
bool ShowTriggerTab(const Player& hands, ZVSETriggerScreen* screen, uint32_t tab)
{
    return screen != nullptr && EditorClick(hands, kzvTSFirstTabButton + tab) &&
           WaitFor(10, [screen, tab] { return screen->GetCurrentTabIndex() == tab; });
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
// Then on the unit page two villagers placed, a band dragged over them and
// Delete and Shift+Delete take them away; on the trigger page an area
// dragged across the view and a path of two cameras made and played.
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
    struct {
        uint32_t placed = 0, afterDelete = 0, afterShiftDelete = 99;
        std::vector<int32_t> selected;  // the class of each selected unit of player 1 (-1: another's)
    } band;
    struct {
        float wanted[4] = {}, held[4] = {};  // left, bottom, right, top
        bool found = false;
    } area;
    struct {
        std::vector<uint32_t> made, onPath;
        bool flying = false, ended = false;
    } path;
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
            KeepShotAgainstItsReference(profile, taken, "editor-paint-" + std::string(name), kShotLargest, kShotShare, unlike);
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

        // The unit page: two villagers of player 1 placed on flat ground, a
        // band dragged over both selects them, Delete takes the first of the
        // selection away and Shift+Delete the rest.
        if (!step(ShowEditorPage(hands, 3), "unit page")) return;
        Sleep(800);
        float mx = 0, my = 0;
        int32_t sites[2][2] = {};
        if (!step(MiddleOfMap(mx, my) && FindTwoSites(mx, my, sites), "two sites for villagers")) return;
        if (!step(EditorLookAt(hands, float(sites[0][0] + sites[1][0]) * 0.5f, float(sites[0][1] + sites[1][1]) * 0.5f),
                  "the sites in view"))
            return;
        Sleep(800);
        const uint32_t unitsBefore = UnitsOfPlayer(1);
        for (const auto& site : sites)
            if (!step(EditorPlaceUnit(hands, kVillager, 1, site[0], site[1]), "villager placed")) return;
        band.placed = UnitsOfPlayer(1) - unitsBefore;
        {
            float ax = 0, ay = 0, bx = 0, by = 0;
            if (!step(EditorViewPointOver(float(sites[0][0]), float(sites[0][1]), ax, ay) &&
                          EditorViewPointOver(float(sites[1][0]), float(sites[1][1]), bx, by),
                      "the villagers in view"))
                return;
            // The band from above left of the two to below right of them.
            if (!step(hands.Drag(std::min(ax, bx) - 30.0f, std::min(ay, by) - 30.0f, std::max(ax, bx) + 30.0f,
                                 std::max(ay, by) + 30.0f),
                      "band dragged"))
                return;
        }
        WaitFor(5, [] { return EditorSelection().size() == 2; });
        for (RTSUnit* unit : EditorSelection()) {
            const auto* villager = dynamic_cast<const ZVUnit*>(unit);
            const bool ours = villager != nullptr && villager->GetClass() != nullptr && unit->GetOwner() == gWorld.GetPlayer(1);
            band.selected.push_back(ours ? villager->GetClass()->mId : -1);
        }
        if (!step(band.selected.size() == 2, "the band's two villagers selected")) return;
        hands.Key(SDL_SCANCODE_DELETE);
        WaitFor(10, [&] { return UnitsOfPlayer(1) == unitsBefore + 1; });
        band.afterDelete = UnitsOfPlayer(1) - unitsBefore;
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_DELETE);
        WaitFor(10, [&] { return UnitsOfPlayer(1) == unitsBefore; });
        band.afterShiftDelete = UnitsOfPlayer(1) - unitsBefore;
        if (!step(band.afterShiftDelete == 0, "both villagers deleted")) return;

        // The trigger page's area tab: a new area dragged on the map from its
        // south-east corner to its north-west one, then a camera path of
        // two cameras made with the camera tab's make button, played once.
        if (!step(ShowEditorPage(hands, kzvTSPage), "trigger page")) return;
        Sleep(800);
        ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(TheEditor());
        if (!step(ShowTriggerTab(hands, screen, kzvTSArea), "area tab")) return;
        const auto entries = [screen] { return screen->GetEntryList()->GetNumLines(); };
        const unsigned long areasBefore = entries();
        if (!step(EditorClick(hands, kzvTSNewButton) && WaitFor(10, [&] { return entries() == areasBefore + 1; }),
                  "new area"))
            return;
        if (!step(EditorLookAt(hands, mx, my), "the map's middle in view")) return;
        WaitForSteadyCamera();
        // A drag across the middle of the page's view (clear of its edges,
        // where a drag scrolls the view), from lower right to upper left; the
        // area holds the tiles the page picks under its two ends.
        float fx = 0, fy = 0, tx = 0, ty = 0;
        if (!step(ViewMiddle(fx, fy), "the view's middle")) return;
        tx = fx - 50.0f;
        ty = fy - 50.0f;
        fx += 50.0f;
        fy += 40.0f;
        {
            int32_t from[2] = {}, to[2] = {};
            if (!step(TileUnder(fx, fy, from) && TileUnder(tx, ty, to), "ground under the drag's ends")) return;
            area.wanted[0] = float(std::min(from[0], to[0]));
            area.wanted[1] = float(std::min(from[1], to[1]));
            area.wanted[2] = float(std::max(from[0], to[0]));
            area.wanted[3] = float(std::max(from[1], to[1]));
        }
        if (!step(hands.Drag(fx, fy, tx, ty), "area dragged")) return;
        Sleep(500);
        shoot("area");
        // The trigger tab writes the area's entry.
        if (!step(ShowTriggerTab(hands, screen, kzvTSTrigger), "trigger tab")) return;
        area.found = LastArea(area.held);
        if (!step(area.found, "the area held")) return;

        ZVSETSCamera* cameraTab = CameraTabOf(screen);
        if (!step(cameraTab != nullptr && ShowTriggerTab(hands, screen, kzvTSCamera), "camera tab")) return;
        if (!step(EditorClick(hands, kzvTSNewButton) && WaitFor(10, [cameraTab] { return cameraTab->GetPath() != nullptr; }),
                  "new camera path"))
            return;
        if (!step(MakeCameraAt(hands, mx, my, path.made), "camera over the area")) return;
        if (!step(MakeCameraAt(hands, mx - 8.0f, my, path.made), "camera west of it")) return;
        for (uint32_t id : path.made)
            if (!step(PutCameraOnPath(hands, cameraTab, id), "camera on the path")) return;
        path.onPath = cameraTab->GetPath()->mUnits;
        if (!step(EditorTypeInto(hands, kCameraDuration, kCameraPathSeconds), "playing time typed")) return;
        if (!step(EditorClick(hands, kCameraPlay), "play")) return;
        path.flying = WaitFor(10, [] { return gWorld.mCameraControl.mPlayingPath != 0; });
        if (!step(path.flying, "path flying")) return;
        // The tab sees the flight's end at the pointer's next move.
        path.ended = WaitFor(30, [] { return gWorld.mCameraControl.mPlayingPath == 0; }) && NudgePointer(hands) &&
                     WaitFor(5, [] { return !ZVSETSCamera::IsPlaying(); });
        if (!step(path.ended, "path played to its end")) return;
        shoot("path");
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
    // Two villagers placed, both in the band, one deleted by Delete and the
    // other by Shift+Delete.
    EXPECT_EQ(band.placed, 2u);
    EXPECT_EQ(band.selected, (std::vector<int32_t>{kVillager, kVillager}));
    EXPECT_EQ(band.afterDelete, 1u);
    EXPECT_EQ(band.afterShiftDelete, 0u);
    // The area as dragged, its corners in order whichever way the drag went.
    EXPECT_TRUE(area.found);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(area.held[i], area.wanted[i]) << "side " << i;
    EXPECT_LT(area.held[0], area.held[2]);
    EXPECT_LT(area.held[1], area.held[3]);
    // The two cameras made, on the path in order, which flew and ended.
    EXPECT_EQ(path.made.size(), 2u);
    EXPECT_EQ(path.onPath, path.made);
    EXPECT_TRUE(path.flying);
    EXPECT_TRUE(path.ended);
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
