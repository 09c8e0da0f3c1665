// The world of a game as a player sees it through the real window: the
// zoom keys take the view out beyond the start view and in from it. The
// start view, the town centre selected and both zooms are kept as pictures
// in the folder named by ZV_WORLD_SHOTS (none when it is not set), to be
// looked at.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

using namespace screenhands;

namespace {

// An F8 screenshot kept under the name in the shots' folder.
void Shot(const Player& hands, const char* name)
{
    const char* folder = std::getenv("ZV_WORLD_SHOTS");
    if (folder == nullptr) return;
    const std::filesystem::path shot = std::filesystem::path(folder) / "ZV000.bmp";
    std::error_code code;
    std::filesystem::remove(shot, code);
    ShotsInto(folder);
    hands.Key(SDL_SCANCODE_F8);
    for (int i = 0; i < 100 && !std::filesystem::exists(shot); ++i) Sleep(100);
    Sleep(1000);
    std::filesystem::rename(shot, std::filesystem::path(folder) / name, code);
}

class WorldOnScreen : public OnScreenTest {
protected:
    WorldOnScreen() : OnScreenTest("world-on-screen") {}
};

TEST_F(WorldOnScreen, TheZoomKeysGoOutBeyondTheStartViewAndInFromIt)
{
    std::string failure;
    float startDistance = 0.0f, outDistance = 0.0f, inDistance = 0.0f;
    const auto distance = [] { return -gWorld.mCameraControl.mToOffset.GetY(); };
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        Sleep(2000);
        startDistance = distance();
        Shot(hands, "start.bmp");
        hands.Click(512.0f, 380.0f);
        Sleep(1000);
        Shot(hands, "centre-selected.bmp");
        HoldKey(hands, SDL_SCANCODE_LEFTBRACKET, 4000);
        Sleep(1500);
        outDistance = distance();
        Shot(hands, "zoomed-out.bmp");
        HoldKey(hands, SDL_SCANCODE_RIGHTBRACKET, 6000);
        Sleep(1500);
        inDistance = distance();
        Shot(hands, "zoomed-in.bmp");
    });
    const int result = RunStagedProgram(game, "", 150, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_GT(outDistance, startDistance + 1.0f) << "the zoom-out key held at the start view";
    EXPECT_LT(inDistance, startDistance - 1.0f) << "the zoom-in key held after it";
    std::filesystem::remove_all(profile);
}

} // namespace
