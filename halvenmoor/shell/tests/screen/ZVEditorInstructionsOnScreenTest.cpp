// The instructions page of a freshly opened editor, as an author fills it:
// the scenario's name typed into its box, then a click in the middle of
// the instructions box and a briefing longer than one text event of the
// window typed there. The box holds the whole briefing, and so does the
// quick save made once the page is left. Needs a display (Xvfb in the test run) and
// the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EditorHands.h"
#include "MadeScenario.h"
#include "OnScreenTest.h"
#include "ScreenHands.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

using namespace screenhands;

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kInstructionsPage = 6;
constexpr const char* kTitle = "The Ford";
// Longer than the 31 bytes one text event of the window holds.
constexpr const char* kBriefing = "Cross the river at the ford and hold it until the relief comes.";

class EditorInstructions : public OnScreenTest {
protected:
    EditorInstructions() : OnScreenTest("editor-instructions-on-screen") {}
};

// The scenario of a saved file.
std::unique_ptr<ZVScenarioManager> ScenarioOf(const fs::path& path)
{
    FSFileSpec file{UWideString(path.string().c_str())};
    FSPersistent* object = nullptr;
    std::unique_ptr<ZVScenarioManager> scenario;
    if (ZVLoadChunkFromSavedGameFile(file, true, kzvcidScenarioManager, object) == 0)
        if (auto* wrapped = dynamic_cast<ZVPTPRestorable<ZVScenarioManager>*>(object))
            scenario.reset(wrapped->Release());
    delete object;
    return scenario;
}

TEST_F(EditorInstructions, ABriefingTypedAfterTheNameIsHeldWholeByTheBoxAndTheQuickSave)
{
    std::string why;
    const std::string program = ProgramFolderWithMadeScenario(game, profile + "/made", why, false);
    ASSERT_NE(program, "") << why;
    // The quick save is this folder's own (the staged folder's is only
    // linked in).
    const fs::path quickSave = fs::path(program) / "ZVQuickSave.scn";
    {
        std::error_code error;
        if (fs::is_symlink(quickSave, error) || fs::exists(quickSave, error)) fs::remove(quickSave, error);
    }
    std::string failure, typed, name;
    std::vector<std::string> reached;
    std::string saved, savedName, savedBriefing;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!OpenScenarioEditor(hands, step)) return;
        if (!step(ShowEditorPage(hands, kInstructionsPage), "instructions page")) return;
        Sleep(500);
        if (!step(EditorTypeInto(hands, kzvSEIScenarioNameBox, kTitle), "scenario name")) return;
        // A click in the box's middle, then the briefing.
        if (!step(EditorClick(hands, kzvSEIInstructionsBox), "instructions box")) return;
        Sleep(300);
        hands.Type(kBriefing);
        WaitFor(5, [] { return EditorText(kzvSEIInstructionsBox) == kBriefing; });
        typed = EditorText(kzvSEIInstructionsBox);
        name = EditorText(kzvSEIScenarioNameBox);
        // The page left (it writes its boxes into the scenario), then the
        // quick save key.
        if (!step(ShowEditorPage(hands, 0), "map page")) return;
        Sleep(500);
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        saved = WaitForWholeFile(quickSave, 25);
        if (!step(!saved.empty(), "quick save")) return;
        WaitFor(20, [] { return TheEditor() != nullptr && !TheEditor()->GetInputBlocked(); });
        // Read while the program's tables are loaded.
        const std::unique_ptr<ZVScenarioManager> scenario = ScenarioOf(quickSave);
        if (!step(scenario != nullptr, "the quick save read")) return;
        savedName = static_cast<const char*>(scenario->mMediaStrings.mScenarioName);
        savedBriefing = static_cast<const char*>(scenario->mMediaStrings.mInstructions);
    });
    const int result = RunStagedProgram(program.c_str(), "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(typed, kBriefing);
    EXPECT_EQ(name, kTitle);
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(savedName, kTitle);
    EXPECT_EQ(savedBriefing, kBriefing);
    fs::remove_all(profile);
}

} // namespace
