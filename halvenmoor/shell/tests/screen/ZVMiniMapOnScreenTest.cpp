// The minimap as a player uses it: a game started from the staged program
// on screen with Reveal Map, its minimap showing the whole map, and the X
// server's pointer moved over two points of the minimap and clicked there:
// the camera must look at each point in turn. Needs a display (Xvfb in the
// test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

// The share of the minimap's world image that shows the ground (its fog
// lifted), 0 without a minimap.
double RevealedShare()
{
    ZVMiniMap* minimap = gMiniMap;
    if (minimap == nullptr || minimap->GetPixelWidth() == 0 || minimap->GetPixelHeight() == 0) return 0.0;
    size_t seen = 0;
    for (uint32_t y = 0; y < minimap->GetPixelHeight(); ++y)
        for (uint32_t x = 0; x < minimap->GetPixelWidth(); ++x)
            if (minimap->GetVisibility(x, y) != 0) ++seen;
    return static_cast<double>(seen) / (double(minimap->GetPixelWidth()) * double(minimap->GetPixelHeight()));
}

// A game started with Reveal Map: its minimap shows the whole map, and a
// click on two points of the minimap moves the camera to each of them in
// turn (the map point under the pointer, as the control turns it into one).
TEST(MiniMapOnScreen, MiniMapClicksMoveTheCameraThereAndTheMiniMapHonoursRevealMap)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("minimap-clicks");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] {
        gRegistrySettings.mGameOptions.mRevealMap = true;
        return true;
    };

    std::string failure;
    std::vector<std::string> reached;
    double revealed = -1.0;
    struct Look {
        float wantX = 0, wantY = 0, x = -1, y = -1;
    };
    Look looks[2];
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return;
        Sleep(500);
        // A busy machine may let the click on Start pass before the set-up
        // takes input: while the set-up still shows, Start is clicked again.
        bool started = false;
        for (int click = 0; click < 3 && !started; ++click) {
            if (CurrentForm() == kLobby && !ClickControl(hands, 10)) break;
            started = WaitForForm(kInGame, 15) || (CurrentForm() != kLobby && WaitForForm(kInGame, 120));
        }
        if (!step(started, "in game")) return;
        // The minimap is laid out once it first shows; its fog is drawn at
        // its next flush.
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end && (gMiniMap == nullptr || !gMiniMap->IsActive() || RevealedShare() < 0.3)) Sleep(200);
        revealed = RevealedShare();
        UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
        UIControl* control = form != nullptr ? form->GetControl(kzvMainGameMinimapControl) : nullptr;
        if (!step(control != nullptr, "the minimap control")) return;
        const GERectangle r = control->GetRectangle();
        const float w = static_cast<float>(gUIManager->GetWindowWidth()) * 0.00125f;
        const float h = static_cast<float>(gUIManager->GetWindowHeight()) * 0.0016666667f;
        const float cy = (r.GetTop() + r.GetBottom()) * 0.5f;
        const float xs[2] = {r.GetLeft() + (r.GetRight() - r.GetLeft()) * 0.3f,
                             r.GetLeft() + (r.GetRight() - r.GetLeft()) * 0.7f};
        for (int i = 0; i < 2; ++i) {
            Look& look = looks[i];
            ZVGetMiniMapSource().toWorld(GE2DPoint((xs[i] - r.GetLeft()) / w, (cy - r.GetTop()) / h), look.wantX,
                                         look.wantY);
            if (!step(hands.MoveTo(xs[i], cy), "the pointer over the minimap")) return;
            Sleep(150);
            Player::FakeButton(1, true);
            Sleep(120);
            Player::FakeButton(1, false);
            const auto until = Clock::now() + std::chrono::seconds(5);
            do {
                Sleep(100);
                const GEVector at = gWorld.mCameraControl.GetLookAtPoint();
                look.x = at.GetX();
                look.y = at.GetY();
            } while (Clock::now() < until && std::hypot(look.x - look.wantX, look.y - look.wantY) > 4.0f);
        }
    });
    const int result = RunStagedProgram(game, "", 240, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_GT(revealed, 0.3) << "the minimap keeps its fog with Reveal Map";
    for (const Look& look : looks)
        EXPECT_LT(std::hypot(look.x - look.wantX, look.y - look.wantY), 6.0f)
            << "the camera looks at (" << look.x << ", " << look.y << "), not at the clicked (" << look.wantX << ", "
            << look.wantY << ")";
    EXPECT_GT(std::hypot(looks[0].wantX - looks[1].wantX, looks[0].wantY - looks[1].wantY), 10.0f);
    std::filesystem::remove_all(profile);
}

}  // namespace
