// The scenario editor as a player reaches it: the main menu's Editors
// button, the editors sub-menu's Scenario Editor, the editor form over its
// own map, a page switch, then Exit without saving back to the main menu.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/world/ZVCameraControl.h"

using namespace screenhands;

namespace {

constexpr unsigned long kEditorsMenu = 9;
constexpr unsigned long kMainEditorsButton = 4;
constexpr unsigned long kScenarioEditorChoice = 1;
// The exit question's No: leave without saving.
constexpr unsigned long kBoxNo = 2;

// The index of a control of the current form by its id; -1 without one.
long IndexOf(unsigned long id)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIControl* control = form != nullptr ? form->GetControlById(id) : nullptr;
    return control != nullptr ? static_cast<long>(control->GetIndex()) : -1;
}

bool ClickId(const Player& hands, unsigned long id)
{
    const long index = IndexOf(id);
    return index >= 0 && ClickControl(hands, static_cast<unsigned long>(index));
}

TEST(EditorOnScreen, TheMainMenuLeadsIntoTheEditorAndItsExitBack)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    uint32_t pageAfterClick = 99;
    bool editorFlagWhileOpen = false, editorFlagAfter = true;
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
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ClickControl(hands, kScenarioEditorChoice) && WaitForForm(kzvSEFormID, 120), "scenario editor"))
            return;
        editorFlagWhileOpen = gInScenarioEditor;
        // The units page button.
        if (!step(ClickId(hands, kzvSEFirstPageButton + 3), "units page")) return;
        Sleep(800);
        if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm)) pageAfterClick = editor->GetCurrentRow();
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kMainMenu, 90), "back to the main menu")) return;
        editorFlagAfter = gInScenarioEditor;
    });
    const int result = RunStagedProgram(game, "", 240, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(editorFlagWhileOpen);
    EXPECT_EQ(pageAfterClick, 3u);
    EXPECT_FALSE(editorFlagAfter);
    std::filesystem::remove_all(profile);
}

}  // namespace
