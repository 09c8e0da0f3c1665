// The command panel as a player sees it: the town centre, chosen by its
// key, shows its training, research and farm buttons, each with its
// picture in its frame, the two commands of its town bell and its rally
// point; the pointer held over the farm button shows the farm's help; the
// farm's placement preview is tinted red where it may not stand. The
// villagers' build button that cannot be used now (a second town centre)
// shows its picture under its grey veil, and the count of idle citizens
// above the minimap stands on a button of the HUD's art.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "ScreenHands.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

constexpr int32_t kTrainVillager = 6101, kPlantFarm = 6117, kRingTownBell = 6186, kSilenceTownBell = 6187,
                  kRallyPoint = 6192;

// The mean colour of a rectangle of the screenshot.
bool MeanColour(const std::vector<char>& bmp, const GERectangle& r, double mean[3])
{
    return screenhands::MeanColour(bmp, int(r.GetLeft()), int(r.GetTop()), int(r.GetRight()), int(r.GetBottom()), mean);
}

// The pixels of a 24-bit bottom-up screenshot that are the refused
// preview's red: 60 % red over the farm's straw colour.
size_t RedPixels(const std::vector<char>& bmp)
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || bmp[28] != 24) return 0;
    const size_t offset = size_t(static_cast<unsigned char>(bmp[10])) | size_t(static_cast<unsigned char>(bmp[11])) << 8;
    size_t red = 0;
    for (size_t at = offset; at + 2 < bmp.size(); at += 3) {
        const int b = static_cast<unsigned char>(bmp[at]), g = static_cast<unsigned char>(bmp[at + 1]),
                  r = static_cast<unsigned char>(bmp[at + 2]);
        red += r > 200 && g < 100 && b < 70;
    }
    return red;
}

// The darkest and the brightest pixel of a rectangle of a 24-bit bottom-up
// screenshot, as sums of their three channels; false when the rectangle
// leaves the picture.
bool ChannelSumRange(const std::vector<char>& bmp, const GERectangle& r, int& darkest, int& brightest)
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || bmp[28] != 24) return false;
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bmp[at + size_t(i)]);
        return v;
    };
    const uint32_t offset = word(10), width = word(18), height = word(22);
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    const int left = int(r.GetLeft()), top = int(r.GetTop()), right = int(r.GetRight()), bottom = int(r.GetBottom());
    if (left < 0 || top < 0 || right >= int(width) || bottom >= int(height) || left > right || top > bottom) return false;
    darkest = 3 * 255;
    brightest = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const size_t at = offset + size_t(int(height) - 1 - y) * row + size_t(x) * 3;
            if (at + 2 >= bmp.size()) return false;
            const int sum = static_cast<unsigned char>(bmp[at]) + static_cast<unsigned char>(bmp[at + 1]) +
                            static_cast<unsigned char>(bmp[at + 2]);
            darkest = std::min(darkest, sum);
            brightest = std::max(brightest, sum);
        }
    return true;
}

// The middle half of a rectangle (inside a button's frame).
GERectangle MiddleHalf(const GERectangle& r)
{
    const float w = r.GetRight() - r.GetLeft(), h = r.GetBottom() - r.GetTop();
    return GERectangle(r.GetLeft() + w * 0.25f, r.GetTop() + h * 0.25f, r.GetRight() - w * 0.25f,
                       r.GetBottom() - h * 0.25f);
}

// More of the refused preview's red than that: its tint is drawn (the
// screen shows some 30 such pixels without it, the tinted farm some 2,600).
constexpr size_t kTintedRedPixels = 200;

struct ShownButton {
    int32_t technology = 0;
    unsigned long index = 0;
    bool picture = false; // icon and frame loaded
    bool disabled = false;
};

// The grid buttons the in-game form shows now.
std::vector<ShownButton> ShownGrid()
{
    std::vector<ShownButton> shown;
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    if (form == nullptr) return shown;
    for (unsigned long i = 0; i < kzvGridButtons; ++i) {
        const auto* b = dynamic_cast<const ZVUIFMGResearchButton*>(form->GetControl(kzvFirstGridButton + i));
        if (b == nullptr || b->GetDisplayMode() == 0) continue;
        const ZVButtonObjectMedia* media = b->GetButtonObject();
        const bool picture = media != nullptr && media->GetTexture(ZVButtonObjectMedia::kIcon) != nullptr &&
                             media->GetTexture(ZVButtonObjectMedia::kUp) != nullptr &&
                             b->GetIconBitmap() != nullptr && b->GetIconBitmap()->GetTexture() != nullptr;
        shown.push_back({b->GetTechnology(), kzvFirstGridButton + i, picture, b->GetIsDisabled()});
    }
    return shown;
}

// The command buttons the in-game form shows now.
std::vector<ShownButton> ShownCommands()
{
    std::vector<ShownButton> shown;
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    if (form == nullptr) return shown;
    for (unsigned long i = 0; i < kzvCommandSlots; ++i) {
        const auto* b = dynamic_cast<const ZVUIFMGActionButton*>(form->GetControl(kzvFirstCommandSlot + i));
        if (b == nullptr || b->GetDisplayMode() == 0) continue;
        const ZVButtonObjectMedia* media = b->GetButtonObject();
        const bool picture = media != nullptr && media->GetTexture(ZVButtonObjectMedia::kIcon) != nullptr &&
                             b->GetIconBitmap() != nullptr && b->GetIconBitmap()->GetTexture() != nullptr;
        shown.push_back({b->GetTechnologyID(), kzvFirstCommandSlot + i, picture});
    }
    return shown;
}

std::string FirstHelpLine()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    const auto* label = form != nullptr ? dynamic_cast<const UITextLabel*>(form->GetHelpTextLabel()) : nullptr;
    if (label == nullptr) return "(no help label)";
    UWideString line;
    label->GetText(line, 0);
    std::string text;
    line.ConvertTCHARToMBCS(text, line.GetTCHARLength());
    return text;
}

class CommandPanelOnScreen : public OnScreenTest {
protected:
    CommandPanelOnScreen() : OnScreenTest("command-panel") {}
};

TEST_F(CommandPanelOnScreen, TheTownCentresButtonsShowTheirPicturesTheFarmsHelpAndItsPlacementTint)
{

    std::string failure;
    std::vector<ShownButton> grid, commands;
    std::string help;
    GERectangle farmInside;
    std::vector<char> shot, allowedShot, refusedShot;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        Sleep(1000);
        Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_C);
        auto farmShown = [&] {
            grid = ShownGrid();
            for (const ShownButton& b : grid)
                if (b.technology == kPlantFarm && b.picture) return true;
            return false;
        };
        bool found = false;
        for (int i = 0; i < 100 && !(found = farmShown()); ++i) Sleep(100);
        if (!step(found, "farm button")) return;
        Sleep(300);
        grid = ShownGrid();
        commands = ShownCommands();
        float x = 0, y = 0;
        unsigned long farm = 0;
        for (const ShownButton& b : grid)
            if (b.technology == kPlantFarm) farm = b.index;
        // The farm's picture as drawn: the middle of its button, inside the
        // frame, with the pointer away from it.
        if (UIForm* form = gUIManager->GetFormByID(kInGame))
            if (const UIControl* c = form->GetControl(farm)) farmInside = MiddleHalf(c->GetRectangle());
        ShotsInto(profile);
        shot = Screenshot(profile, 0);
        if (!step(ControlCentre(farm, x, y) && hands.MoveTo(x, y), "over the farm button")) return;
        for (int i = 0; i < 60 && (help = FirstHelpLine()) != "Plant Farm"; ++i) Sleep(100);
        hands.MoveTo(x - 200.0f, y - 200.0f);
        // The farm placed: its preview in its own colours on open grass, 60 %
        // red where it cannot stand (against the town centre's side).
        if (!step(hands.Click(x, y), "the farm button clicked")) return;
        Sleep(1000);
        auto ghostValid = [] {
            int valid = 0, count = 0;
            gWorld.GetGhosts().ForEach([&](const ZVGhostUnit& g) {
                ++count;
                valid += g.IsValid() ? 1 : 0;
            });
            return count == 0 ? -1 : valid == count ? 1 : 0;
        };
        // The preview is drawn from the records the frame before was built
        // from: on a loaded machine the shot of a preview just refused can
        // still show it untinted, so a refused one is shot again (up to
        // three times, a second apart) until its tint is drawn.
        int nextShot = 1;
        for (const auto& [px, py] : {std::pair{200.0f, 350.0f}, {700.0f, 350.0f}, {680.0f, 330.0f}, {720.0f, 370.0f}}) {
            hands.MoveTo(px, py);
            Sleep(1200);
            const int valid = ghostValid();
            if (valid == 1 && allowedShot.empty()) allowedShot = Screenshot(profile, nextShot++);
            if (valid == 0 && refusedShot.empty())
                for (int attempt = 0; attempt < 3 && RedPixels(refusedShot) <= kTintedRedPixels; ++attempt) {
                    if (attempt > 0) Sleep(1000);
                    refusedShot = Screenshot(profile, nextShot++);
                }
            if (!allowedShot.empty() && !refusedShot.empty()) break;
        }
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "") << ReadAll(log);
    std::set<int32_t> technologies;
    for (const ShownButton& b : grid) {
        technologies.insert(b.technology);
        EXPECT_TRUE(b.picture) << "the grid button of technology " << b.technology << " has no picture";
    }
    EXPECT_EQ(technologies.count(kTrainVillager), 1u);
    EXPECT_EQ(technologies.count(kPlantFarm), 1u);
    EXPECT_EQ(help, "Plant Farm") << "the farm button's help";
    // The town bell's two commands and the rally point, each with its picture.
    for (int32_t bell : {kRingTownBell, kSilenceTownBell, kRallyPoint}) {
        const auto shown = std::find_if(commands.begin(), commands.end(),
                                        [&](const ShownButton& b) { return b.technology == bell; });
        ASSERT_NE(shown, commands.end()) << "the command " << bell << " is not on the town centre's panel";
        EXPECT_TRUE(shown->picture) << "the command " << bell << " has no picture";
    }
    // The farm's picture is green field and yellow rows: never the black of
    // a picture that did not draw.
    double mean[3] = {0, 0, 0};
    ASSERT_TRUE(MeanColour(shot, farmInside, mean)) << "no screenshot of the farm button";
    EXPECT_GT(mean[0] + mean[1] + mean[2], 150.0)
        << "the farm button's picture is dark: " << mean[0] << ", " << mean[1] << ", " << mean[2];
    EXPECT_GT(mean[1], mean[2]) << "the farm button's picture is not its green field";
    const size_t allowedRed = RedPixels(allowedShot), refusedRed = RedPixels(refusedShot);
    ASSERT_FALSE(allowedShot.empty()) << "the farm's preview was never where it may stand";
    ASSERT_FALSE(refusedShot.empty()) << "the farm's preview was never where it may not stand";
    EXPECT_LT(allowedRed, 50u) << "a preview that may stand is tinted";
    EXPECT_GT(refusedRed, kTintedRedPixels) << "a preview that may not stand is not tinted red";
    if (const char* keep = std::getenv("ZV_PANEL_SHOT")) {
        std::ofstream out(keep, std::ios::binary);
        out.write(shot.data(), std::streamsize(shot.size()));
    }
    std::filesystem::remove_all(profile);
}

// The game starts with idle villagers: their count shows above the
// minimap on a button of the HUD's art (the brown face of the panel's
// buttons, never the black of a control drawn without its pictures), beside
// the minimap's frame and not over it. Chosen by the idle-citizens key, the
// villagers' grid shows a second town centre, which the player may not
// build while one stands: its button is grey-veiled, and its picture still
// shows through the veil (a flat grey square is a veil drawn opaque).
TEST_F(CommandPanelOnScreen, TheIdleCountStandsOnTheHudsArtAndAButtonThatCannotBeUsedShowsItsPicture)
{
    constexpr unsigned long kIdleCitizens = 206, kMiniMapFrame = 115;
    constexpr int32_t kBuildTownCentre = 6116;
    std::string failure;
    std::vector<ShownButton> grid;
    GERectangle idle, frame, veiled;
    std::vector<char> idleShot, gridShot;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure};
        const QuitWhenDone quit;
        if (!EnterDefaultGame(hands, step)) return;
        UIForm* form = gUIManager->GetFormByID(kInGame);
        auto idleShown = [&] {
            const UIControl* c = form != nullptr ? form->GetControl(kIdleCitizens) : nullptr;
            return c != nullptr && c->GetDisplayMode() != 0;
        };
        if (!step(WaitFor(20, idleShown), "idle citizens shown")) return;
        Sleep(500);
        idle = form->GetControl(kIdleCitizens)->GetRectangle();
        if (const UIBackground* b = form->GetBackgroundByID(kMiniMapFrame)) frame = b->GetRectangle();
        ShotsInto(profile);
        idleShot = Screenshot(profile, 0);
        Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_F3);
        auto townCentreShown = [&] {
            grid = ShownGrid();
            for (const ShownButton& b : grid)
                if (b.technology == kBuildTownCentre && b.picture && b.disabled) return true;
            return false;
        };
        if (!step(WaitFor(20, townCentreShown), "the villagers' town centre button, veiled")) return;
        Sleep(500);
        for (const ShownButton& b : grid)
            if (b.technology == kBuildTownCentre) veiled = MiddleHalf(form->GetControl(b.index)->GetRectangle());
        gridShot = Screenshot(profile, 1);
        hands.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 120, stop, driver);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(failure, "") << ReadAll(log);
    double mean[3] = {0, 0, 0};
    ASSERT_TRUE(MeanColour(idleShot, idle, mean)) << "no screenshot of the idle citizens' count";
    EXPECT_GT(mean[0] + mean[1] + mean[2], 150.0)
        << "the idle citizens' count stands on black: " << mean[0] << ", " << mean[1] << ", " << mean[2];
    EXPECT_GT(mean[0], mean[2]) << "the idle citizens' count is not on the panel's brown";
    ASSERT_GT(frame.GetRight(), frame.GetLeft()) << "the in-game form has no minimap frame";
    EXPECT_TRUE(idle.GetRight() < frame.GetLeft() || idle.GetBottom() < frame.GetTop())
        << "the idle citizens' count covers the minimap frame's corner";
    // The town centre's picture under the veil: its light hall over its
    // dark ground, some 150 apart in channel sums.
    int darkest = 0, brightest = 0;
    ASSERT_TRUE(ChannelSumRange(gridShot, veiled, darkest, brightest)) << "no screenshot of the veiled button";
    EXPECT_GT(brightest - darkest, 90) << "the veiled button shows no picture: its pixels lie between " << darkest
                                       << " and " << brightest;
    // Veiled, not bare: darker than the hall alone (some 540).
    EXPECT_LT(brightest, 450) << "the button that cannot be used shows no veil";
    std::filesystem::remove_all(profile);
}

} // namespace
