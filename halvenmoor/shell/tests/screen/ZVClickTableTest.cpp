// Clicks where the pointer is: the staged program on screen at each full
// screen mode on a larger desktop, the X server's own pointer (which the
// game follows) started away from where the game puts its pointer, moved
// through XTest to the centre of each button of the main menu, the
// single-player screen and the game set-up screen, and the X server's
// button pressed there: the form that button opens must follow, the check
// box under the pointer must change, the combo box under it (and no other)
// must open its list. Each form passed on the way is also checked as it is
// drawn: no shown control lies partly off the screen or over another
// (pictures, the frames and backgrounds, apart). Needs a display (Xvfb in
// the test run) and the staged program folder. One run is made with a
// display adapter that has no
// colour cursor, whose pointer moves by the mouse's relative motion alone:
// it must start where the system's pointer stood and move as far in the
// picture as the system's pointer moved over the stretched screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "corvane/ui/UIComboBox.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

using namespace screenhands;

namespace {

constexpr unsigned long kOptions = 5;
constexpr unsigned long kMultiplayer = 30;
constexpr unsigned long kCredits = 44;
constexpr unsigned long kEditorsMenu = 9;
// The program has ended: the main menu's Exit.
constexpr unsigned long kEnded = 0;

struct Mode {
    uint32_t width, height;
    // The display adapter has no colour cursor: the game moves its pointer
    // by the mouse's relative motion, from where the system's pointer
    // stood at its start.
    bool relative = false;
    // Where the system's pointer stands on the desktop at the start.
    int32_t startX = 100, startY = 100;
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.width << "x" << mode.height << (mode.relative ? ", relative motion" : "");
}

std::string ModeName(const testing::TestParamInfo<Mode>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.relative ? "_relative" : "");
}

// What a click must have done.
enum class Fires {
    // The row's form is current afterwards.
    kForm,
    // The check box is checked, or unchecked, the other way.
    kToggle,
    // The combo box's list is open (and closes again on a second click).
    kList,
};

// One click: on the form, the control of that index, and what must follow:
// the form that must be current after it, or the control's own change.
struct Row {
    unsigned long form, button, opens;
    const char* what;
    Fires fires = Fires::kForm;
};

const Row kRows[] = {
    {kMainMenu, 0, kSinglePlayer, "main menu: Single Player"},
    {kSinglePlayer, 3, kMainMenu, "single player: Back"},
    {kMainMenu, 1, kMultiplayer, "main menu: Multiplayer"},
    {kMultiplayer, 11, kMainMenu, "multiplayer: Main Menu"},
    {kMainMenu, 2, kOptions, "main menu: Options"},
    {kOptions, 7, kOptions, "options: the audio page"},
    {kOptions, 8, kOptions, "options: the interface page"},
    {kOptions, 6, kOptions, "options: the video page"},
    {kOptions, 2, kMainMenu, "options: Cancel"},
    {kMainMenu, 7, kCredits, "main menu: Credits"},
    {kMainMenu, 4, kEditorsMenu, "main menu: Editors"},
    {kEditorsMenu, 3, kMainMenu, "editors: Back"},
    {kMainMenu, 0, kSinglePlayer, "main menu: Single Player again"},
    {kSinglePlayer, 0, kLobby, "single player: Random Map"},
    // The set-up's players: neighbouring rows' lists, where a pointer a
    // row off would open the next one.
    {kLobby, 31, kLobby, "set-up: slot 2's player type", Fires::kList},
    {kLobby, 32, kLobby, "set-up: slot 3's player type", Fires::kList},
    {kLobby, 33, kLobby, "set-up: slot 4's player type", Fires::kList},
    {kLobby, 63, kLobby, "set-up: slot 2's team", Fires::kList},
    {kLobby, 127, kLobby, "set-up: slot 2's civilisation", Fires::kList},
    // The game's settings.
    {kLobby, 183, kLobby, "set-up: starting epoch", Fires::kList},
    {kLobby, 209, kLobby, "set-up: game speed", Fires::kList},
    {kLobby, 189, kLobby, "set-up: wonders for victory", Fires::kToggle},
    {kLobby, 214, kLobby, "set-up: record game", Fires::kToggle},
    {kLobby, 215, kLobby, "set-up: reveal map", Fires::kToggle},
    {kLobby, 228, kLobby, "set-up: lock teams", Fires::kToggle},
    {kLobby, 11, kSinglePlayer, "set-up: Cancel"},
    {kSinglePlayer, 3, kMainMenu, "single player: Back again"},
    {kMainMenu, 3, kEnded, "main menu: Exit"},
};

// The current form's shown controls that lie partly off the screen, and
// pairs of shown controls that overlap (a picture, kind 0, is a frame or a
// background and may lie under others).
std::string LayoutFaults()
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    if (form == nullptr) return "no form";
    const float width = static_cast<float>(manager->GetWindowWidth());
    const float height = static_cast<float>(manager->GetWindowHeight());
    auto name = [](unsigned long i, const GERectangle& r) {
        return std::to_string(i) + " (" + std::to_string(int(r.GetLeft())) + "," + std::to_string(int(r.GetTop())) +
               "-" + std::to_string(int(r.GetRight())) + "," + std::to_string(int(r.GetBottom())) + ")";
    };
    std::string faults;
    for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
        UIControl* c = form->GetControl(i);
        if (c == nullptr || c->GetDisplayMode() == 0) continue;
        const GERectangle& r = c->GetRectangle();
        if (r.GetLeft() < 0 || r.GetTop() < 0 || r.GetRight() > width || r.GetBottom() > height)
            faults += " off screen " + name(i, r) + ";";
        for (unsigned long j = i + 1; j < form->GetControlCount(); ++j) {
            UIControl* d = form->GetControl(j);
            if (d == nullptr || d->GetDisplayMode() == 0 || c->GetType() == 0 || d->GetType() == 0) continue;
            const GERectangle& q = d->GetRectangle();
            if (r.GetLeft() < q.GetRight() && q.GetLeft() < r.GetRight() && r.GetTop() < q.GetBottom() &&
                q.GetTop() < r.GetBottom())
                faults += " overlap " + name(i, r) + " kind " + std::to_string(c->GetType()) + " and " + name(j, q) +
                          " kind " + std::to_string(d->GetType()) + ";";
        }
    }
    return faults;
}

// The X server's first button pressed and released through XTest.
void ClickButtonOne()
{
    Player::FakeButton(1, true);
    Sleep(120);
    Player::FakeButton(1, false);
}

UIControl* CurrentControl(unsigned long index)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    return form != nullptr ? form->GetControl(index) : nullptr;
}

bool ListOpen(unsigned long index)
{
    auto* combo = dynamic_cast<UIComboBox*>(CurrentControl(index));
    return combo != nullptr && combo->GetIsListBoxOpen();
}

bool Checked(unsigned long index)
{
    UIControl* control = CurrentControl(index);
    return control != nullptr && control->GetIsChecked();
}

// Waits up to 5 s for a condition.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

class ClickTable : public testing::TestWithParam<Mode> {};

TEST_P(ClickTable, EachButtonUnderTheSystemPointerOpensItsFormAndEachFormFitsTheScreen)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const Mode mode = GetParam();
    if (Player::RelativePointer() && !mode.relative)
        GTEST_SKIP() << "the adapter is set to move the pointer by relative motion";
    const char* adapter = std::getenv("CORVANE_D3D_ADAPTER");
    const std::string adapterBefore = adapter != nullptr ? adapter : "";
    if (mode.relative) setenv("CORVANE_D3D_ADAPTER", "cursor=none", 1);
    const std::string profile = FreshProfile("click-table");
    ASSERT_NE(profile, "");
    // The mode the intro movies give way to: the settings' own, as the
    // Options screen would have stored it (a first start's detected
    // defaults have been applied by then).
    gIntroMovieSkipPressed = [mode] {
        gRegistrySettings.mGameWindowWidth = static_cast<int32_t>(mode.width);
        gRegistrySettings.mGameWindowHeight = static_cast<int32_t>(mode.height);
        return true;
    };
    // The system pointer stands away from the desktop's middle (where the
    // game would put its own) before the start.
    ASSERT_TRUE(Player::FakePointer(mode.startX, mode.startY)) << "no XTest on this display";

    std::vector<std::string> misses, layout;
    std::string failure;
    uint32_t shownWidth = 0, shownHeight = 0;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        if (!WaitForForm(kMainMenu, 90)) {
            failure = "no main menu (form " + std::to_string(CurrentForm()) + ")";
            if (gUserInterface != nullptr) gUserInterface->PostQuit();
            return;
        }
        if (gRasterizer != nullptr && gRasterizer->GetScreenCount() > 0) {
            shownWidth = gRasterizer->GetScreen(0)->GetCapturedVideoMode().mWidth;
            shownHeight = gRasterizer->GetScreen(0)->GetCapturedVideoMode().mHeight;
        }
        hands.Focus();
        for (const Row& row : kRows) {
            if (CurrentForm() != row.form) {
                // The credits end on a key; elsewhere the table's previous
                // row left the form it needs.
                hands.Key(SDL_SCANCODE_ESCAPE);
                if (!WaitForForm(row.form, 20)) {
                    misses.push_back(std::string(row.what) + ": not on form " + std::to_string(row.form) + " but " +
                                     std::to_string(CurrentForm()));
                    break;
                }
            }
            if (const std::string faults = LayoutFaults(); !faults.empty())
                layout.push_back("form " + std::to_string(row.form) + ":" + faults);
            float x = 0, y = 0;
            if (!ControlCentre(row.button, x, y) || !hands.MoveRealPointerTo(x, y)) {
                misses.push_back(std::string(row.what) + ": the pointer did not reach the button");
                continue;
            }
            Sleep(200);
            const bool checkedBefore = Checked(row.button);
            ClickButtonOne();
            if (row.fires == Fires::kToggle) {
                if (!WaitUntil([&] { return Checked(row.button) != checkedBefore; }))
                    misses.push_back(std::string(row.what) + ": the check box did not change");
                continue;
            }
            if (row.fires == Fires::kList) {
                if (!WaitUntil([&] { return ListOpen(row.button); })) {
                    misses.push_back(std::string(row.what) + ": its list did not open");
                    continue;
                }
                // The list opened is the only one.
                UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
                for (unsigned long i = 0; form != nullptr && i < form->GetControlCount(); ++i)
                    if (i != row.button && ListOpen(i))
                        misses.push_back(std::string(row.what) + ": the list of control " + std::to_string(i) +
                                         " opened too");
                Sleep(200);
                ClickButtonOne();
                if (!WaitUntil([&] { return !ListOpen(row.button); }))
                    misses.push_back(std::string(row.what) + ": its list did not close on a second click");
                continue;
            }
            if (row.opens == kEnded) {
                const auto end = Clock::now() + std::chrono::seconds(30);
                while (!stop && Clock::now() < end) Sleep(50);
                if (!stop) misses.push_back(std::string(row.what) + ": the program did not end");
                return;
            }
            if (!WaitForForm(row.opens, 20))
                misses.push_back(std::string(row.what) + ": form " + std::to_string(CurrentForm()) + ", not " +
                                 std::to_string(row.opens));
        }
        if (gUserInterface != nullptr) gUserInterface->PostQuit();
    });
    // The driver waits for the program's end itself after the Exit click.
    const int result = RunStagedProgram(game, "", 240, stop, driver);
    if (mode.relative) {
        if (adapter != nullptr) setenv("CORVANE_D3D_ADAPTER", adapterBefore.c_str(), 1);
        else unsetenv("CORVANE_D3D_ADAPTER");
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(shownWidth, mode.width);
    EXPECT_EQ(shownHeight, mode.height);
    std::string all;
    for (const std::string& miss : misses) all += miss + "\n";
    EXPECT_TRUE(misses.empty()) << all;
    std::string faults;
    for (const std::string& fault : layout) faults += fault + "\n";
    EXPECT_TRUE(layout.empty()) << faults;
    std::filesystem::remove_all(profile);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClickTable,
                         testing::Values(Mode{800, 600, false, 1180, 940}, Mode{1024, 768}, Mode{1280, 1024, false, 700, 20},
                                         Mode{1024, 768, true, 1100, 90}), ModeName);

}  // namespace
