// A display-mode change in a running game keeps what the game draws: the
// mode changed to 800 x 600 and back to 1024 x 768, as the options screen
// does it (drawing paused around the change), leaves the frame as it was
// before, its textures and the HUD's pictures with it. At each size the
// HUD's panels are laid out for that size: the corner and bottom panels at
// their fractions of the window, every panel background inside it. The
// frames are kept in the folder ZV_MODE_SHOTS names (none when it is not
// set).
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "ScreenHands.h"
#include "corvane/ui/UIBackground.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

using namespace screenhands;

namespace {

// A message of the test's own, handled on the interface's loop: the
// configured mode taken as the options screen's OK takes it.
constexpr uint32_t kChangeToConfiguredMode = 0x7E5701;
// Another: the in-game form's layout read on the interface's loop.
constexpr uint32_t kReadHudLayout = 0x7E5702;

// The in-game form's layout as the interface's loop last read it.
struct HudLayout {
    bool read = false;
    unsigned long width = 0, height = 0;  // the interface's window
    GERectangle form, corner, bottom;
    std::vector<GERectangle> backgrounds;  // the visible ones
};
HudLayout gHud;

void ReadHudLayout(ZVUserInterface&, const ZVUIMessage&)
{
    gHud = HudLayout();
    auto* game = gUIManager != nullptr ? dynamic_cast<ZVUIFMainGame*>(gUIManager->GetFormByID(kzvMainGameFormID))
                                       : nullptr;
    if (game == nullptr) return;
    gHud.read = true;
    gHud.width = gUIManager->GetWindowWidth();
    gHud.height = gUIManager->GetWindowHeight();
    gHud.form = game->GetRectangle();
    gHud.corner = game->GetCornerPanelRect();
    gHud.bottom = game->GetBottomPanelRect();
    for (UIBackground* background : game->GetBackgrounds())
        if (background != nullptr && background->GetIsVisible()) gHud.backgrounds.push_back(background->GetRectangle());
}

// The HUD laid out for a window of w x h: the two bottom panels at their
// fractions of it (to a pixel: the layout rounds), every visible background
// of the form inside it. Empty when it is so, else what is wrong.
std::string HudLaidOutFor(const HudLayout& hud, float w, float h)
{
    std::string wrong;
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1.5f; };
    auto text = [](const GERectangle& r) {
        return "(" + std::to_string(int(r.GetLeft())) + ", " + std::to_string(int(r.GetTop())) + ")-(" +
               std::to_string(int(r.GetRight())) + ", " + std::to_string(int(r.GetBottom())) + ")";
    };
    auto inside = [&](const GERectangle& r) {
        return r.GetLeft() >= 0 && r.GetTop() >= 0 && r.GetRight() <= w && r.GetBottom() <= h;
    };
    if (!hud.read) return "the in-game form was not found";
    if (hud.width != static_cast<unsigned long>(w) || hud.height != static_cast<unsigned long>(h))
        wrong += "the interface's window is " + std::to_string(hud.width) + " x " + std::to_string(hud.height) + "; ";
    if (!near(hud.form.GetRight(), w - 1) || !near(hud.form.GetBottom(), h - 1))
        wrong += "the form stands at " + text(hud.form) + "; ";
    const struct {
        const char* name;
        GERectangle rect;
        float left, right, top;
    } panels[] = {{"corner panel", hud.corner, 0.79375f, 1.0f, 0.7616667f},
                  {"bottom panel", hud.bottom, 0.0f, 0.20625f, 0.7616667f}};
    for (const auto& p : panels)
        if (!near(p.rect.GetLeft(), p.left * w) || !near(p.rect.GetRight(), p.right * w) ||
            !near(p.rect.GetTop(), p.top * h) || !near(p.rect.GetBottom(), h) || !inside(p.rect))
            wrong += std::string("the ") + p.name + " stands at " + text(p.rect) + "; ";
    for (const GERectangle& r : hud.backgrounds)
        if (!inside(r)) wrong += "a panel background stands at " + text(r) + "; ";
    return wrong;
}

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
    HudLayout hudBefore, hudBetween, hudAfter;
    float fullWidth = 0, fullHeight = 0;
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
        gUserInterface->RegisterHandler(kReadHudLayout, ReadHudLayout);
        auto readHud = [] {
            gUserInterface->Post(kReadHudLayout, 0, 0);
            gUserInterface->WaitForMessageQueue(true);
            return gHud;
        };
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
        hudBefore = readHud();
        change(800, 600);
        between = Screenshot(profile, 1);
        hudBetween = readHud();
        change(width, height);
        after = Screenshot(profile, 2);
        hudAfter = readHud();
        fullWidth = float(width);
        fullHeight = float(height);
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
    EXPECT_EQ(HudLaidOutFor(hudBefore, fullWidth, fullHeight), "") << "before the changes";
    EXPECT_EQ(HudLaidOutFor(hudBetween, 800, 600), "") << "at 800 x 600";
    EXPECT_EQ(HudLaidOutFor(hudAfter, fullWidth, fullHeight), "") << "back at the first mode";
    std::filesystem::remove_all(profile);
}

} // namespace
