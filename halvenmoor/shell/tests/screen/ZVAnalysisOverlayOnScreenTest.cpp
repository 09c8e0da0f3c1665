// The terrain-analysis overlay in a game of the set-up's defaults, as the
// player sees it: the choke-point mode (6) puts one of the map's coloured
// rectangles on every choke-point tile, and the choke-point tiles in view
// turn towards the overlay's pale yellow on screen while tiles away from
// them keep their colour; building the overlay again does not double it; the
// hill mode (9) marks the hills and the next mode (10) takes them away; a
// mode without an overlay (7) leaves none.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

// The mean colour of the square of pixels of side 2 r + 1 round (x, y).
bool MeanColourAround(const std::vector<char>& bmp, int x, int y, int r, double mean[3])
{
    return screenhands::MeanColour(bmp, x - r, y - r, x + r, y + r, mean);
}

// What the driver saw, read by the test when the program has ended.
struct Seen {
    std::string failure;
    size_t chokeTiles = 0, hillTiles = 0;
    size_t chokeMarks = 0, chokeMarksAgain = 0, noOverlayMarks = 0, hillMarks = 0, afterHillMarks = 0;
    bool chokeMarkColour = false; // every mark of mode 6 has the overlay's colour
    long tileX = 0, tileY = 0;
    GE2DPoint cameraTile; // where the camera's tile is drawn in mode 6
    bool cameraMoved = false;
    // Where the choke-point tiles in view and tiles away from every choke
    // point are drawn: four points of each, the middles of the tile's four
    // triangles.
    std::vector<std::array<GE2DPoint, 4>> chokePixels, awayPixels;
    std::vector<char> marked, unmarked; // the pictures in mode 6 and in mode 7
};

// The terrain's debug mode set and the overlay built under the world's lock,
// as the key's step does (the label pass cannot set the mode back between).
bool SetMode(uint32_t mode)
{
    auto* terrain = dynamic_cast<ZVROTerrain*>(gGameRenderObjects.mTerrain);
    if (terrain == nullptr) return false;
    TSReadWriteLock* lock = gWorld.GetLock();
    lock->WriteLock();
    terrain->SetDebugMode(mode);
    gAIContinentManager.BuildTerrainDebugOverlay();
    lock->WriteUnlock();
    return true;
}

// The height of the drawn ground at the middle of a tile (the terrain
// mesh's), 0 off it.
float GroundHeight(long x, long y)
{
    RTSMap* map = gWorld.GetMap();
    const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
    if (mesh == nullptr || x < 0 || y < 0 || !mesh->GetIsValidTile((unsigned long)x, (unsigned long)y)) return 0.0f;
    return mesh->GetZ((unsigned long)x, (unsigned long)y);
}

// Waits until the point the camera looks at has stayed for half a second.
void SteadyCamera()
{
    WaitForSteadyCamera(100);
    Sleep(300);
}

size_t Marks()
{
    RTSMap* map = gWorld.GetMap();
    return map != nullptr ? map->GetColoredRectangles().size() : 0;
}

// The tiles of the analysis's choke points and hills counted, the largest
// choke point's tiles kept, and the camera steeply over its middle, the
// whole map in sight.
void FindChokePoint(Seen& seen, std::vector<U2DPoint<long>>& first, float& height)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    lock->WriteLock();
    // The terrain drawn without its fog, so that no black hides a tile.
    ZVMap::SetFogOfWarShown(false);
    std::vector<U2DPoint<long>> tiles;
    for (std::size_t n = gAIContinentManager.GetChokePointTableSize(); n-- > 0;)
        if (const ZVAIChokePoint* c = gAIContinentManager.GetChokePoint(uint32_t(n))) {
            tiles.clear();
            c->GetTiles().BuildPointList(tiles, 1);
            seen.chokeTiles += tiles.size();
            if (tiles.size() > first.size()) first = tiles;
        }
    for (std::size_t n = 0; n <= gAIContinentManager.GetHillCount(); ++n)
        if (const ZVAIHill* h = gAIContinentManager.GetHill(uint32_t(n))) {
            tiles.clear();
            h->GetTiles().BuildPointList(tiles, 1);
            seen.hillTiles += tiles.size();
        }
    if (!first.empty()) {
        // The camera's tile: the choke tile with the most open ground round
        // it (on the map, off the edge band), the first among equals.
        size_t best = 0;
        for (const auto& t : first) {
            size_t open = 0;
            for (long dx = -8; dx <= 8; ++dx)
                for (long dy = -8; dy <= 8; ++dy) {
                    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(t.x + dx, t.y + dy);
                    open += c != nullptr && c->GetContinentKind() != kzvContinentEdge;
                }
            if (open > best) {
                best = open;
                seen.tileX = t.x;
                seen.tileY = t.y;
            }
        }
        height = GroundHeight(seen.tileX, seen.tileY);
        // Steeply down, so that no slope hides a tile.
        GETransformation down;
        down.MakeLookAtTransform(GE3DPoint(float(seen.tileX) - 4.0f, float(seen.tileY) - 4.0f, height + 20.0f),
                                 GE3DPoint(float(seen.tileX), float(seen.tileY), height));
        gWorld.mCameraControl.SetTransformation(down, true);
        gWorld.mCameraControl.LookAt(GEVector(float(seen.tileX), float(seen.tileY), height), true, true);
    }
    lock->WriteUnlock();
}

// From the game back to the main menu.
bool LeaveGame(const Player& hands, const StepLog& step)
{
    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        hands.Key(SDL_SCANCODE_ESCAPE);
        menu = WaitForForm(kInGameMenu, 10);
    }
    if (!step(menu, "in-game menu")) return false;
    if (!step(ClickControl(hands, 11) && WaitForForm(kMessageBox, 30), "leave question")) return false;
    return step(ClickControl(hands, 1) && WaitForForm(kMainMenu, 60), "back to the main menu");
}

// The maps of the games the test plays, one seed a game, so that every run
// looks at the same tiles.
class AnalysisOverlayOnScreen : public OnScreenTest {
protected:
    AnalysisOverlayOnScreen() : OnScreenTest("analysis-overlay") {}
    FixedMapSeeds mSeeds{{4242u, 97531u, 777u, 2027u}};
};

TEST_F(AnalysisOverlayOnScreen, ChokePointsAndHillsAreMarkedOnTheirTilesAndUnmarkedWithTheirMode)
{
    Seen seen;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{seen.failure};
        const QuitWhenDone quit;
        // A map whose largest choke point has fewer than six tiles (too few
        // to measure on screen) is left for the next (at most four games;
        // the last one is taken as it is).
        std::vector<U2DPoint<long>> first;
        float height = 0.0f;
        for (int game = 0; game < 4 && first.size() < 6; ++game) {
            if (game > 0 && !LeaveGame(hands, step)) return;
            if (!EnterDefaultGame(hands, step)) return;
            // The pointer in the middle of the view: at an edge it would
            // scroll the camera.
            hands.MoveTo(512.0f, 300.0f);
            Sleep(1000);
            seen.chokeTiles = seen.hillTiles = 0;
            first.clear();
            FindChokePoint(seen, first, height);
        }
        if (!step(!first.empty(), "a choke point on the map")) return;
        ShotsInto(profile);
        int shot = 0;
        // The game held while the two pictures are taken, so that no unit
        // walks over a tile between them.
        hands.Key(SDL_SCANCODE_PAUSE);
        Sleep(500);
        // Mode 6: a mark on every choke tile, in the overlay's colour; built
        // again, the same marks.
        if (!step(SetMode(6), "mode 6")) return;
        seen.chokeMarks = Marks();
        seen.chokeMarkColour = true;
        if (RTSMap* map = gWorld.GetMap())
            for (const RTSColoredRectangle& r : map->GetColoredRectangles())
                for (int c = 0; c < 4; ++c)
                    seen.chokeMarkColour &= r.mColor[c] == ZVAIContinentManager::kOverlayColour[c];
        // Built again in the same mode: a frame's label pass sets a mode
        // it draws no label for back to 0, so the mode is set again with
        // the build, under the one lock, as the key's step does.
        if (!step(SetMode(6), "mode 6 again")) return;
        seen.chokeMarksAgain = Marks();
        // The camera has settled when the point it looks at stays.
        SteadyCamera();
        seen.marked = Screenshot(profile, shot++);
        {
            TSReadWriteLock* lock = gWorld.GetLock();
            lock->ReadLock();
            const GEViewport view = gFrameViewport;
            view.ConvertWorldToPixel(GE3DPoint(float(seen.tileX), float(seen.tileY), GroundHeight(seen.tileX, seen.tileY)),
                                     seen.cameraTile);
            RTSMap* map = gWorld.GetMap();
            std::set<std::pair<long, long>> choke;
            std::vector<U2DPoint<long>> tiles;
            for (std::size_t n = gAIContinentManager.GetChokePointTableSize(); n-- > 0;)
                if (const ZVAIChokePoint* c = gAIContinentManager.GetChokePoint(uint32_t(n))) {
                    tiles.clear();
                    c->GetTiles().BuildPointList(tiles, 1);
                    for (const auto& t : tiles) choke.insert({t.x, t.y});
                }
            auto pixels = [&](long x, long y, std::array<GE2DPoint, 4>& out) {
                const RTSTile* tile = map != nullptr ? map->GetTileAt(uint32_t(x), uint32_t(y)) : nullptr;
                if (tile == nullptr) return false;
                const float z = GroundHeight(x, y);
                const float at[4][2] = {{0.0f, -0.3f}, {-0.3f, 0.0f}, {0.3f, 0.0f}, {0.0f, 0.3f}};
                for (int k = 0; k < 4; ++k) {
                    view.ConvertWorldToPixel(GE3DPoint(float(x) + at[k][0], float(y) + at[k][1], z), out[size_t(k)]);
                    const GERectangle& r = view.GetViewRectangle();
                    // Inside the view, clear of the resource bar, the
                    // command panel and the minimap.
                    const float px = out[size_t(k)].GetX(), py = out[size_t(k)].GetY();
                    if (!(px >= r.GetLeft() + 4 && px <= r.GetRight() - 4 && py >= r.GetTop() + 40 &&
                          py <= r.GetBottom() - 140 && !(px > r.GetRight() - 240 && py > r.GetBottom() - 220)))
                        return false;
                }
                return true;
            };
            // Away: every second tile round the camera's with no choke tile
            // within two tiles of it.
            auto away = [&](long x, long y) {
                for (long dx = -2; dx <= 2; ++dx)
                    for (long dy = -2; dy <= 2; ++dy)
                        if (choke.count({x + dx, y + dy})) return false;
                return true;
            };
            std::set<std::pair<long, long>> awayTiles;
            for (const auto& [x, y] : choke) {
                std::array<GE2DPoint, 4> p;
                if (pixels(x, y, p)) seen.chokePixels.push_back(p);
            }
            for (long x = seen.tileX - 10; x <= seen.tileX + 10; x += 2)
                for (long y = seen.tileY - 10; y <= seen.tileY + 10; y += 2)
                    if (away(x, y)) awayTiles.insert({x, y});
            for (const auto& [x, y] : awayTiles) {
                std::array<GE2DPoint, 4> p;
                if (pixels(x, y, p)) seen.awayPixels.push_back(p);
            }
            lock->ReadUnlock();
        }
        // Mode 7 shows nothing: no mark, and the tile in its own colour.
        if (!step(SetMode(7), "mode 7")) return;
        seen.noOverlayMarks = Marks();
        Sleep(600);
        seen.unmarked = Screenshot(profile, shot++);
        hands.Key(SDL_SCANCODE_PAUSE);
        {
            // The camera has not moved between the pictures.
            GE2DPoint now;
            gFrameViewport.ConvertWorldToPixel(
                GE3DPoint(float(seen.tileX), float(seen.tileY), GroundHeight(seen.tileX, seen.tileY)), now);
            seen.cameraMoved = std::fabs(now.GetX() - seen.cameraTile.GetX()) > 1.0f ||
                               std::fabs(now.GetY() - seen.cameraTile.GetY()) > 1.0f;
        }
        // Mode 9 marks the hills, mode 10 none.
        if (!step(SetMode(9), "mode 9")) return;
        seen.hillMarks = Marks();
        if (!step(SetMode(10), "mode 10")) return;
        seen.afterHillMarks = Marks();
        SetMode(0);
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.failure, "") << ReadAll(log);
    EXPECT_GT(seen.chokeTiles, 0u);
    EXPECT_EQ(seen.chokeMarks, seen.chokeTiles) << "one mark per choke-point tile";
    EXPECT_TRUE(seen.chokeMarkColour);
    EXPECT_EQ(seen.chokeMarksAgain, seen.chokeMarks) << "the overlay built again doubles its marks";
    EXPECT_EQ(seen.noOverlayMarks, 0u);
    EXPECT_EQ(seen.hillMarks, seen.hillTiles) << "one mark per hill tile";
    EXPECT_EQ(seen.afterHillMarks, 0u) << "the hill marks stay after their mode";
    // The overlay's pale yellow (0.98, 1.0, 0.53) blended at 0.3 moves a
    // pixel 0.3 of the way to (250, 255, 135): red and green up and blue
    // down against them, on grass, sand and water alike. A tile counts as
    // yellowed when one of its four triangles moves so by more than 8 steps
    // ((change of red + change of green) / 2 - change of blue). The mark
    // lies on the ground, however it bends, so nearly every choke-point tile
    // in view turns; without the overlay none does.
    // Water ripples between the two pictures, so the tiles away from the
    // choke points are the measure of chance.
    auto yellowed = [&](const std::array<GE2DPoint, 4>& points) {
        double best = -1000.0;
        for (const GE2DPoint& q : points) {
            double marked[3] = {0, 0, 0}, unmarked[3] = {0, 0, 0};
            const int x = int(std::lround(q.GetX())), y = int(std::lround(q.GetY()));
            if (!MeanColourAround(seen.marked, x, y, 1, marked) || !MeanColourAround(seen.unmarked, x, y, 1, unmarked))
                continue;
            best = std::max(best, (marked[0] - unmarked[0] + marked[1] - unmarked[1]) / 2.0 - (marked[2] - unmarked[2]));
        }
        return best > 8.0;
    };
    size_t chokeYellowed = 0, awayYellowed = 0;
    for (const auto& p : seen.chokePixels) chokeYellowed += yellowed(p);
    for (const auto& p : seen.awayPixels) awayYellowed += yellowed(p);
    std::printf("choke tiles in view %zu yellowed %zu; away %zu yellowed %zu\n", seen.chokePixels.size(), chokeYellowed,
                seen.awayPixels.size(), awayYellowed);
    ASSERT_FALSE(seen.cameraMoved) << "the camera moved between the pictures";
    // The command panel and the minimap hide some of the view, so as few as two choke-point tiles may show;
    // one of them, or a quarter of many, may miss the measure.
    ASSERT_GE(seen.chokePixels.size(), 2u) << "too few choke-point tiles in view";
    EXPECT_GE(chokeYellowed + std::max<size_t>(1, seen.chokePixels.size() / 4), seen.chokePixels.size())
        << chokeYellowed << " of " << seen.chokePixels.size() << " choke-point tiles in view turn yellow";
    // Away from them the ripples alone may turn one of a few tiles, or a
    // quarter of many.
    EXPECT_LE(awayYellowed, std::max<size_t>(1, seen.awayPixels.size() / 4))
        << awayYellowed << " of " << seen.awayPixels.size() << " tiles away from the choke points turn yellow";
    std::filesystem::remove_all(profile);
}

} // namespace
