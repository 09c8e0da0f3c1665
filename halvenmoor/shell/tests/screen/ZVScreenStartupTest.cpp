// The program started on screen as halvenmoor starts it, from the staged
// program folder: the display plug-in's window opens, the intro movies are
// passed, the interface thread shows the first front-end form and draws it,
// and a quit ends the program normally. Needs a display (Xvfb in the test
// run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

TEST(ProgramOnScreen, OpensItsWindowShowsTheFirstFormAndQuits)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr || !std::filesystem::exists(std::string(game) + "/Pyrlith.so"))
        GTEST_SKIP() << "the program folder is not staged";
    char pattern[] = "/tmp/screen-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string settings = pattern;
    setenv("CORVANE_REGISTRY_DIR", settings.c_str(), 1);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Every intro movie is passed at once, as a key press would.
    gIntroMovieSkipPressed = [] { return true; };

    std::atomic<unsigned long> shownForm{0};
    std::atomic<bool> drew{false};
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop && std::chrono::steady_clock::now() < end) {
            ZVUserInterface* ui = gUserInterface;
            ZVUIManager* manager = gUIManager;
            if (ui != nullptr && manager != nullptr && manager->GetCurrentForm() != nullptr && gGraphics != nullptr &&
                gGraphics->GetFrameStartTime() != 0) {
                shownForm = manager->GetCurrentForm()->GetFormID();
                // A few frames more, then the quit.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                drew = gGraphics != nullptr && gGraphics->GetFrameStartTime() != 0;
                ui->PostQuit();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    ZVSetStartupProfile(ZVStartupProfile::Full);
    UMSetFloatingPointPrecision(kumFPPrecision53);
    ESInitialize(nullptr);
    FSInitialize(UWideString(game));
    ZVInstallScreenSeams();
    const int result = ZVRunProgram(UWideString(""));
    stop = true;
    watcher.join();
    EXPECT_EQ(result, 0);
    // The sample data has no main menu: the first form of its tables opens.
    EXPECT_EQ(shownForm.load(), 10u);
    EXPECT_TRUE(drew.load());
    std::filesystem::remove_all(settings);
}

} // namespace
