// A player's way through the program on screen, from the staged program
// folder with a fresh profile: the intro movies play, the main menu leads to the single-player screen, a random-map game is set up
// in the lobby and started, the loading screen gives way to the game, the
// in-game menu opens with Escape and leaves the game for the main menu, and
// the main menu's exit ends the program with 0 and writes the settings.
// Everything reaches the game as SDL input events (focus, keys, mouse
// motion and buttons); the test reads only the form stack, the mouse
// pointer's place, the program's log and the trace it writes for tests. Needs a
// display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;

// The forms of the way through.
constexpr unsigned long kMainMenu = 12;
constexpr unsigned long kSinglePlayer = 6;
constexpr unsigned long kLobby = 26;
constexpr unsigned long kInGame = 11;
constexpr unsigned long kInGameMenu = 28;
// The message boxes have no id of their own.
constexpr unsigned long kMessageBox = 0xFFFFFFFFul;

TEST(PlayThrough, FromTheMainMenuIntoAGameAndBackToTheDesktop)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part))
            GTEST_SKIP() << "the program folder is not staged whole";
    char pattern[] = "/tmp/play-through-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string profile = pattern;
    setenv("CORVANE_REGISTRY_DIR", profile.c_str(), 1);
    setenv("XDG_CONFIG_HOME", profile.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Nothing of the local host's goes beyond this machine.
    setenv("CORVANE_LANWARD_BROADCAST", "127.0.0.1", 1);
    const std::string trace = profile + "/play-trace.txt";
    setenv("HALVENMOOR_PLAY_TRACE", trace.c_str(), 1);

    std::vector<std::string> reached;
    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        // A step that fails ends the program at once.
        struct QuitOnFailure {
            std::string& failure;
            ~QuitOnFailure()
            {
                if (!failure.empty() && gUserInterface != nullptr) gUserInterface->PostQuit();
            }
        } quit{failure};
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = std::string(what) + " (form " + std::to_string(CurrentForm()) + ")";
                float x = 0, y = 0;
                if (ControlCentre(1, x, y) && gRasterizer != nullptr)
                    failure += " control 1 at " + std::to_string(x) + "," + std::to_string(y) + " mouse " +
                               std::to_string(gRasterizer->GetMouseScreenLocation().GetX()) + "," +
                               std::to_string(gRasterizer->GetMouseScreenLocation().GetY()) + " window " +
                               std::to_string(gUIManager->GetWindowWidth());
            }
            if (ok) reached.push_back(what);
            return ok;
        };
        // The intro movies play to their end: a window event pushed from this
        // thread while the display changes its mode (as it does around the
        // movies) would meet the display's own locks in the other order.
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        if (!step(ClickControl(hands, 10), "start")) return;
        // The loading screen shows (it may pass quickly) and the game begins.
        if (!step(WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1500);
        // Escape first leaves any command mode, then opens the menu.
        bool menu = false;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            hands.Key(SDL_SCANCODE_ESCAPE);
            menu = WaitForForm(kInGameMenu, 10);
        }
        if (!step(menu, "in-game menu")) return;
        if (!step(ClickControl(hands, 11) && WaitForForm(kMessageBox, 30), "leave question")) return;
        if (!step(ClickControl(hands, 1) && WaitForForm(kMainMenu, 60), "back to the main menu")) return;
        step(ClickControl(hands, 3), "exit");
    });
    std::thread watchdog([&] {
        const auto end = Clock::now() + std::chrono::seconds(240);
        while (!stop && Clock::now() < end) Sleep(100);
        if (!stop && gUserInterface != nullptr) gUserInterface->PostQuit();
    });

    ZVSetStartupProfile(ZVStartupProfile::Full);
    UMSetFloatingPointPrecision(kumFPPrecision53);
    ESInitialize(nullptr);
    FSInitialize(UWideString(game));
    ZVInstallScreenSeams();
    // The program's log (its standard error) is kept for the checks below.
    const std::string log = profile + "/program-log.txt";
    std::fflush(stderr);
    const int savedError = dup(2);
    const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(logFile, 0);
    dup2(logFile, 2);
    close(logFile);
    const int result = ZVRunProgram(UWideString(""));
    stop = true;
    driver.join();
    watchdog.join();
    std::fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    // Notes start with "!"; any other line is an error the program reported.
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '!') ADD_FAILURE() << "the program reported: " << line;

    EXPECT_EQ(failure, "");
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {"main menu", "single player", "lobby", "start", "in game",
                                               "in-game menu", "leave question", "back to the main menu", "exit"};
    EXPECT_EQ(reached, expected);
    // The program's own trace: the game loaded, ran and was left.
    const std::string played = ReadAll(trace);
    EXPECT_NE(played.find("loading\n"), std::string::npos) << played;
    EXPECT_NE(played.find("in game\n"), std::string::npos) << played;
    EXPECT_NE(played.find("left\n"), std::string::npos) << played;
    EXPECT_EQ(played.find("failed"), std::string::npos) << played;
    // The random map made the players' start units and nature's resources.
    const size_t map = played.find(" units\n");
    const size_t with = played.rfind(" with ", map);
    ASSERT_TRUE(map != std::string::npos && with != std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(with + 6)), 1ul) << played;
    // The simulation ran the game's steps while it was shown.
    const size_t steps = played.find("steps ");
    ASSERT_NE(steps, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(steps + 6)), 1ul) << played;
    // The settings were written to the fresh profile.
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(profile))
        if (entry.is_regular_file() && entry.path() != trace && entry.path() != log) stored += ReadAll(entry.path());
    EXPECT_NE(stored.find("Player Name"), std::string::npos) << stored.substr(0, 400);
    std::filesystem::remove_all(profile);
}

} // namespace
