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
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/shell/ZVIntroMovies.h"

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

}  // namespace
