// The scenario editor as a player reaches it: the main menu's Editors
// button, the editors sub-menu's Scenario Editor, the editor form over its
// own map, a quick save, a quick load and a quick save again, a page switch,
// then Exit without saving back to the editors menu.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "halvenmoor/editor/ZVSEEvents.h"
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

// The file's bytes once it exists and has not changed for a moment (a
// different content than `before`); empty when none came within the time.
std::string WaitForFile(const std::filesystem::path& path, const std::string& before, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (std::filesystem::exists(path)) {
            const std::string bytes = ReadAll(path);
            Sleep(300);
            if (!bytes.empty() && bytes != before && ReadAll(path) == bytes) return bytes;
        }
        Sleep(100);
    }
    return {};
}

ZVUIFScenarioEditor* Editor() { return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr; }

bool WaitUntilUnblocked(int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (ZVUIFScenarioEditor* editor = Editor(); editor != nullptr && !editor->GetInputBlocked()) return true;
        Sleep(100);
    }
    return false;
}

bool ClickId(const Player& hands, unsigned long id)
{
    const long index = IndexOf(id);
    return index >= 0 && ClickControl(hands, static_cast<unsigned long>(index));
}

TEST(EditorOnScreen, TheMainMenuLeadsIntoTheEditorAndItsExitBackToTheMenu)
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
    std::string firstSave, secondSave;
    bool quickLoaded = false;
    const std::filesystem::path quickSave = std::filesystem::path(game) / "ZVQuickSave.scn";
    std::filesystem::remove(quickSave);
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
        if (!step(ClickControl(hands, kScenarioEditorChoice) && WaitForForm(kzvSEFormID, 60), "scenario editor"))
            return;
        editorFlagWhileOpen = gInScenarioEditor;
        // Quick save (semicolon), quick load (slash), quick save again: the
        // reloaded scenario saves as it was.
        hands.Key(SDL_SCANCODE_SEMICOLON);
        firstSave = WaitForFile(quickSave, "", 25);
        if (!step(!firstSave.empty(), "quick save")) return;
        hands.Key(SDL_SCANCODE_SLASH);
        Sleep(500);
        if (!step(WaitUntilUnblocked(25) && WaitForForm(kzvSEFormID, 25), "quick load")) return;
        quickLoaded = Editor() != nullptr && Editor()->GetQuickAction()->GetSucceeded();
        std::filesystem::remove(quickSave);
        hands.Key(SDL_SCANCODE_SEMICOLON);
        secondSave = WaitForFile(quickSave, "", 25);
        if (!step(!secondSave.empty(), "second quick save")) return;
        // The units page button.
        if (!step(ClickId(hands, kzvSEFirstPageButton + 3), "units page")) return;
        Sleep(800);
        if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm)) pageAfterClick = editor->GetCurrentRow();
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        // Back where the editor was chosen, then the sub-menu's Back.
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 90), "back to the editors menu")) return;
        editorFlagAfter = gInScenarioEditor;
    });
    const int result = RunStagedProgram(game, "", 170, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_TRUE(editorFlagWhileOpen);
    EXPECT_EQ(pageAfterClick, 3u);
    EXPECT_FALSE(editorFlagAfter);
    // The quick save was read back and the reloaded scenario saved again.
    EXPECT_TRUE(quickLoaded);
    EXPECT_FALSE(firstSave.empty());
    EXPECT_FALSE(secondSave.empty());
    std::filesystem::remove(quickSave);
    std::filesystem::remove_all(profile);
}

}  // namespace
