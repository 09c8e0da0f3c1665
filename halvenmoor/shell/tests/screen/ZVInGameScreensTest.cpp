// The in-game menu, its quit question and the error of a damaged saved game
// loaded from it, as a player
// sees them: the game's own screen (the HUD) stays drawn under each of them,
// and the game goes on after the error. A second copy of the program started
// meanwhile with the same settings ends at once.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"


using namespace screenhands;

namespace {

constexpr unsigned long kMenuLeave = 11;
constexpr unsigned long kMenuLoad = 6;
constexpr unsigned long kInGameLoadScreen = 4;
constexpr unsigned long kInGameLoadButton = 13, kInGameLoadCancel = 15;
// The message box's buttons: OK or Yes, then No.
constexpr unsigned long kBoxOk = 1, kBoxNo = 2;

// The in-game form's replay controls are shown.
bool ReplayControlsShown()
{
    ZVUIManager* manager = gUIManager;
    UIForm* game = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    UIControl* restart = game != nullptr ? game->GetControl(kzvReplayRestart) : nullptr;
    return restart != nullptr && restart->GetDisplayMode() != 0;
}

bool Overlap(const GERectangle& a, const GERectangle& b)
{
    return a.GetLeft() < b.GetRight() && b.GetLeft() < a.GetRight() && a.GetTop() < b.GetBottom() &&
           b.GetTop() < a.GetBottom();
}

// What the current form covers of the game's screen beyond its own shown
// controls: the game's controls its rectangle hides though none of its
// controls lies over them (they are not drawn while it is open).
std::string HiddenGameControls()
{
    ZVUIManager* manager = gUIManager;
    UIForm* top = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIForm* game = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    if (top == nullptr || game == nullptr) return "no form";
    std::vector<GERectangle> own;
    for (unsigned long i = 0; i < top->GetControlCount(); ++i)
        if (UIControl* c = top->GetControl(i); c != nullptr && c->GetDisplayMode() != 0) own.push_back(c->GetRectangle());
    std::string hidden;
    for (unsigned long i = 0; i < game->GetControlCount(); ++i) {
        UIControl* c = game->GetControl(i);
        if (c == nullptr || c->GetDisplayMode() == 0 || !Overlap(c->GetRectangle(), top->GetRectangle())) continue;
        bool underOwn = false;
        for (const GERectangle& r : own) underOwn = underOwn || Overlap(r, c->GetRectangle());
        if (!underOwn) hidden += " " + std::to_string(i);
    }
    return hidden;
}

// The staged program started once more (ended after 60 s at most): its exit
// code and what it wrote.
std::string RunSecondCopy(const char* game)
{
    const std::string command = std::string("timeout -s KILL 60 '") + game + "/halvenmoor' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "not started";
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    const int status = pclose(pipe);
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + said;
}

bool Visible(unsigned long id)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetFormByID(id) : nullptr;
    return form != nullptr && manager->IsFormVisible(form);
}

TEST(InGameScreens, TheHudStaysUnderTheMenuTheQuitQuestionAndADamagedSavesError)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("in-game-screens");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    // The one saved game of the program's folder is damaged (and taken away
    // again however the test ends).
    const std::filesystem::path damaged = std::filesystem::path(game) / "data" / "Saved Games" / "damaged.zvs";
    std::filesystem::create_directories(damaged.parent_path());
    std::ofstream(damaged, std::ios::binary) << std::string(300, 'x');
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } removeDamaged{damaged};

    std::string failure;
    std::vector<std::string> reached;
    bool hudUnderMenu = false, hudUnderQuestion = false;
    std::string secondCopy = "not started";
    std::string hiddenByMenu = "not measured", hiddenByQuestion = "not measured", hiddenByError = "not measured";
    bool hudUnderError = false, gameGoesOn = false, replayControls = true;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        struct Quit {
            ~Quit()
            {
                if (gUserInterface != nullptr) gUserInterface->PostQuit();
            }
        } quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        // A second copy started with the same settings meanwhile ends at
        // once and says why; this one goes on.
        secondCopy = RunSecondCopy(game);
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return;
        Sleep(500);
        if (!step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1000);
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu")) return;
        hudUnderMenu = Visible(kInGame);
        hiddenByMenu = HiddenGameControls();
        if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "quit question")) return;
        Sleep(500);
        hudUnderQuestion = Visible(kInGame);
        hiddenByQuestion = HiddenGameControls();
        // No: back to the menu, then its Load Saved Game with the damaged
        // file; its error stands over the game, which goes on after OK.
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kInGameMenu, 30), "no to the question")) return;
        if (!step(ClickControl(hands, kMenuLoad) && WaitForForm(kInGameLoadScreen, 30), "in-game load screen")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kInGameLoadButton) && WaitForForm(kMessageBox, 60), "the load's error")) return;
        Sleep(500);
        hudUnderError = Visible(kInGame);
        hiddenByError = HiddenGameControls();
        // The load screen stays for another choice; its Cancel leads back
        // into the game.
        if (!step(ClickControl(hands, kBoxOk) && WaitForForm(kInGameLoadScreen, 30), "error read")) return;
        if (!step(ClickControl(hands, kInGameLoadCancel) && WaitForForm(kInGame, 30), "back in the game")) return;
        gameGoesOn = gUserInterface != nullptr && gUserInterface->mGameRunning.load();
        replayControls = ReplayControlsShown();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu to leave")) return;
        if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "quit question to leave")) return;
        step(ClickControl(hands, kBoxOk) && WaitForForm(kMainMenu, 60), "back to the main menu");
    });
    const int result = RunStagedProgram(game, "", 300, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(secondCopy, "exit 0: The game is already running.\n");
    EXPECT_TRUE(hudUnderMenu) << "the in-game menu hides the game's screen";
    EXPECT_TRUE(hudUnderQuestion) << "the quit question hides the game's screen";
    EXPECT_EQ(hiddenByMenu, "") << "the game's controls the in-game menu hides beyond its buttons";
    EXPECT_EQ(hiddenByQuestion, "") << "the game's controls the quit question hides beyond its box";
    EXPECT_TRUE(hudUnderError) << "the damaged save's error hides the game's screen";
    EXPECT_EQ(hiddenByError, "") << "the game's controls the error hides beyond its box";
    EXPECT_TRUE(gameGoesOn) << "the failed load ended the running game";
    EXPECT_FALSE(replayControls) << "the failed load left the replay controls over the game";
    std::filesystem::remove_all(profile);
}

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
TEST(InGameScreens, MiniMapClicksMoveTheCameraThereAndTheMiniMapHonoursRevealMap)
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
        struct Quit {
            ~Quit()
            {
                if (gUserInterface != nullptr) gUserInterface->PostQuit();
            }
        } quit;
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
