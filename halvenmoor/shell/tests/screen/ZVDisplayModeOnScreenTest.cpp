// A display-mode change in a running game keeps what the game draws: the
// mode changed to 800 x 600 and back to 1024 x 768, as the options screen
// does it (drawing paused around the change), leaves the frame as it was
// before, its textures and the HUD's pictures with it. At each size the
// HUD's panels are laid out for that size: the corner and bottom panels at
// their fractions of the window, every panel background inside it. A change
// from 1024 x 768 to 1280 x 1024 leaves the minimap's picture and the
// idle-citizens button as a fresh start at 1280 x 1024 has them. The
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
#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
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
// Another: the minimap's picture and the idle button read on that loop.
constexpr uint32_t kReadCornerPanel = 0x7E5703;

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

// The minimap's control and where its terrain picture is drawn, and the
// idle-citizens button, as the interface's loop last read them.
struct CornerPanel {
    bool read = false;
    GERectangle minimap, picture, idle;
    GERectangle unitPart;            // the part of the unit image's texture shown
    float unitTextureWidth = 0, unitTextureHeight = 0;
    float idleWidth = 0, idleHeight = 0;  // the idle button's picture
};
CornerPanel gCorner;

void ReadCornerPanel(ZVUserInterface&, const ZVUIMessage&)
{
    gCorner = CornerPanel();
    UIForm* game = gUIManager != nullptr ? gUIManager->GetFormByID(kzvMainGameFormID) : nullptr;
    auto* minimap = game != nullptr ? dynamic_cast<ZVUIMiniMap*>(game->GetControl(kzvMainGameMinimapControl)) : nullptr;
    const UIControl* idle = game != nullptr ? game->GetControl(kzvMainGameIdleCitizensControl) : nullptr;
    if (minimap == nullptr || idle == nullptr) return;
    gCorner.read = true;
    gCorner.minimap = minimap->GetRectangle();
    const GEBitmap& terrain = minimap->GetTerrainBitmap();
    const GE2DPoint& at = terrain.GetLocation();
    gCorner.picture = GERectangle(at.GetX(), at.GetY(), at.GetX() + terrain.GetWidth() - 1.0f,
                                  at.GetY() + terrain.GetHeight() - 1.0f);
    minimap->GetUnitBitmap().ComputeTextureRectangle(gCorner.unitPart);
    gCorner.unitTextureWidth = minimap->GetUnitBitmap().GetBaseWidth();
    gCorner.unitTextureHeight = minimap->GetUnitBitmap().GetBaseHeight();
    gCorner.idle = idle->GetRectangle();
    const auto* button = dynamic_cast<const UIButton*>(idle);
    if (button != nullptr && button->GetNormalBitmap() != nullptr) {
        gCorner.idleWidth = button->GetNormalBitmap()->GetWidth();
        gCorner.idleHeight = button->GetNormalBitmap()->GetHeight();
    }
}

std::string Text(const GERectangle& r)
{
    return "(" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ")-(" +
           std::to_string(r.GetRight()) + ", " + std::to_string(r.GetBottom()) + ")";
}

bool Near(const GERectangle& a, const GERectangle& b)
{
    return std::fabs(a.GetLeft() - b.GetLeft()) <= 1.5f && std::fabs(a.GetTop() - b.GetTop()) <= 1.5f &&
           std::fabs(a.GetRight() - b.GetRight()) <= 1.5f && std::fabs(a.GetBottom() - b.GetBottom()) <= 1.5f;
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

// A game started at 1024 x 768 and changed to 1280 x 1024 shows its corner
// panel as a game started at 1280 x 1024 does: the minimap's picture fills
// the minimap's control (not its old size in a corner of it) and the
// idle-citizens button has the size it has at a fresh start, its whole area
// on the panel's art with no black band under it.
TEST_F(DisplayModeOnScreen, ACornerPanelAfterAModeChangeIsLaidOutAsAtAFreshStart)
{
    std::string failure;
    std::vector<char> changed;
    CornerPanel after;
    const std::function<bool()> skip = gIntroMovieSkipPressed;
    gIntroMovieSkipPressed = [] {
        gRegistrySettings.mGameWindowWidth = 1024;
        gRegistrySettings.mGameWindowHeight = 768;
        return true;
    };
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
        gUserInterface->RegisterHandler(kReadCornerPanel, ReadCornerPanel);
        auto read = [] {
            gUserInterface->Post(kReadCornerPanel, 0, 0);
            gUserInterface->WaitForMessageQueue(true);
            return gCorner;
        };
        UIForm* form = gUIManager->GetFormByID(kzvMainGameFormID);
        auto idleShown = [form] {
            const UIControl* c = form != nullptr ? form->GetControl(kzvMainGameIdleCitizensControl) : nullptr;
            return c != nullptr && c->GetDisplayMode() != 0;
        };
        if (!step(WaitFor(20, idleShown), "idle citizens shown")) return;
        ShotsInto(profile);
        Sleep(1500);
        gRegistrySettings.mGameWindowWidth = 1280;
        gRegistrySettings.mGameWindowHeight = 1024;
        gUserInterface->Post(kChangeToConfiguredMode, 0, 0);
        gUserInterface->WaitForMessageQueue(true);
        Sleep(2000);
        after = read();
        changed = Screenshot(profile, 0);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    gIntroMovieSkipPressed = skip;
    EXPECT_EQ(result, 0);
    ASSERT_EQ(failure, "") << ReadAll(log);
    Keep(changed, "changed.bmp");
    ASSERT_TRUE(after.read) << "the corner panel's controls were not found";
    // The minimap's picture over its whole control, from the corner of both
    // images' textures: the unit image's part the control's size (the whole
    // texture when the control is over 256 pixels either way).
    EXPECT_TRUE(Near(after.picture, after.minimap))
        << "the minimap's picture stands at " << Text(after.picture) << " in its control at " << Text(after.minimap);
    const float width = after.minimap.GetRight() - after.minimap.GetLeft() + 1.0f;
    const float height = after.minimap.GetBottom() - after.minimap.GetTop() + 1.0f;
    const bool whole = width > 256.0f || height > 256.0f;
    EXPECT_TRUE(Near(after.unitPart, GERectangle(0.0f, 0.0f, whole ? after.unitTextureWidth : width,
                                                 whole ? after.unitTextureHeight : height)))
        << "the minimap's unit image shows the part " << Text(after.unitPart) << " of its texture in a control of "
        << width << " x " << height;
    // The idle button's picture over its whole rectangle.
    const float idleWidth = after.idle.GetRight() - after.idle.GetLeft() + 1.0f;
    const float idleHeight = after.idle.GetBottom() - after.idle.GetTop() + 1.0f;
    EXPECT_NEAR(after.idleWidth, idleWidth, 0.5f) << "the idle button's picture";
    EXPECT_NEAR(after.idleHeight, idleHeight, 0.5f) << "the idle button's picture";
    double mean[3] = {0, 0, 0};
    const GERectangle& idle = after.idle;
    ASSERT_TRUE(MeanColour(changed, int(idle.GetLeft()), int(idle.GetBottom()) - 3, int(idle.GetRight()),
                           int(idle.GetBottom()), mean));
    EXPECT_GT(mean[0] + mean[1] + mean[2], 150.0)
        << "a black band under the idle-citizens button: " << mean[0] << ", " << mean[1] << ", " << mean[2];
    std::filesystem::remove_all(profile);
}

} // namespace
