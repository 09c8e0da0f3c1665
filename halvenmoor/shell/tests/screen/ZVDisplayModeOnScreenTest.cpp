// A display-mode change in a running game keeps what the game draws: the
// mode changed to 800 x 600 and back to 1024 x 768, as the options screen
// does it (drawing paused around the change), leaves the frame as it was
// before, its textures and the HUD's pictures with it. The frames are kept
// in the folder ZV_MODE_SHOTS names (none when it is not set).
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "ScreenHands.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

using namespace screenhands;

namespace {

// A message of the test's own, handled on the interface's loop: the
// configured mode taken as the options screen's OK takes it.
constexpr uint32_t kChangeToConfiguredMode = 0x7E5701;

void Keep(const std::vector<char>& shot, const char* name)
{
    const char* folder = std::getenv("ZV_MODE_SHOTS");
    if (folder == nullptr) return;
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(shot.data(), std::streamsize(shot.size()));
}

class DisplayModeOnScreen : public OnScreenTest {
protected:
    DisplayModeOnScreen() : OnScreenTest("display-mode") {}
};

TEST_F(DisplayModeOnScreen, TwoModeChangesInAGameKeepTheFrameAsItWas)
{
    std::string failure;
    std::vector<char> before, between, after;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        gUserInterface->RegisterHandler(kChangeToConfiguredMode, [](ZVUserInterface& ui, const ZVUIMessage&) {
            ui.PauseRenderingAndWait();
            ui.SetConfiguredDisplayMode();
            ui.ResumeRenderingAndWait();
        });
        ShotsInto(profile);
        Sleep(2000);
        before = Screenshot(profile, 0);
        const int32_t width = gRegistrySettings.mGameWindowWidth, height = gRegistrySettings.mGameWindowHeight;
        auto change = [&](int32_t w, int32_t h) {
            gRegistrySettings.mGameWindowWidth = w;
            gRegistrySettings.mGameWindowHeight = h;
            gUserInterface->Post(kChangeToConfiguredMode, 0, 0);
            gUserInterface->WaitForMessageQueue(true);
            Sleep(1500);
        };
        change(800, 600);
        between = Screenshot(profile, 1);
        change(width, height);
        after = Screenshot(profile, 2);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "") << ReadAll(log);
    Keep(before, "before.bmp");
    Keep(between, "between.bmp");
    Keep(after, "after.bmp");
    ASSERT_GT(before.size(), 54u) << "no frame before the changes";
    ASSERT_GT(between.size(), 54u) << "no frame at 800 x 600";
    EXPECT_LT(between.size(), before.size()) << "the mode did not change";
    ASSERT_EQ(after.size(), before.size()) << "the mode did not come back";
    EXPECT_LT(DifferingShare(before, after), 0.05) << "the frame after two mode changes differs from the one before";
    std::filesystem::remove_all(profile);
}

} // namespace
