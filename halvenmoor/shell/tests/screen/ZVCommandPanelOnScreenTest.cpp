// The command panel as a player sees it: the town centre, chosen by its
// key, shows its training, research and farm buttons, each with its
// picture in its frame; the pointer held over the farm button shows the
// farm's help.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/tables/ZVButtonMedia.h"

using namespace screenhands;

namespace {

constexpr int32_t kTrainVillager = 6101, kPlantFarm = 6117;

struct ShownButton {
    int32_t technology = 0;
    unsigned long index = 0;
    bool picture = false; // icon and frame loaded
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
        shown.push_back({b->GetTechnology(), kzvFirstGridButton + i, picture});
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

TEST(CommandPanelOnScreen, TheTownCentresButtonsShowTheirPicturesAndTheFarmsHelp)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("command-panel");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<ShownButton> grid;
    std::string help;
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
        float x = 0, y = 0;
        unsigned long farm = 0;
        for (const ShownButton& b : grid)
            if (b.technology == kPlantFarm) farm = b.index;
        if (!step(ControlCentre(farm, x, y) && hands.MoveTo(x, y), "over the farm button")) return;
        for (int i = 0; i < 60 && (help = FirstHelpLine()) != "Plant Farm"; ++i) Sleep(100);
        hands.MoveTo(x - 200.0f, y - 200.0f);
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
    std::filesystem::remove_all(profile);
}

} // namespace
