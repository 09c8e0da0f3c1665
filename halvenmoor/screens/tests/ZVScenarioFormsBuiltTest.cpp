// The scenario screens as the built data set makes them: the main screen
// leads to the single-player screen, its scenario button to the scenario
// load screen listing the scenarios, whose play button starts the chosen
// one; its briefing, looked at during the game, shows its pages and goes
// back. The main screen's credits roll and close; the wait for the host
// opens and closes.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUICredits.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Drives the forms of the built data set by firing their controls' triggers, with the file and
// game services replaced by lambdas. The list service offers two names and the reader turns the
// picked one into a briefing, while hosting only notes the map type found in the shared game
// options. Tests then look at three things: the form on top, the texts on its controls and what
// was noted. The services, the game options and the registry settings are global, so what one test
// sets there can reach the next unless TearDown resets it.
class BuiltScenarioForms : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        mTriggerCycles = 4;
        // A fatal failure inside the helper returns only from the helper; the macro makes SetUp
        // return too, so the services are not set up over forms that failed to load. TearDown
        // still runs.
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormCommandLineStart, kzvFormSinglePlayer, kzvFormScenarioLoad,
                                                kzvFormBriefing, kzvFormCredits, 42ul},
                                               true, true));
        ZVGetSaveServices().listFiles = [](const UWideString&, const UWideString&) {
            return std::vector<UWideString>{UWideString("Coast"), UWideString("Pass")};
        };
        ZVScenarioServices& s = ZVGetScenarioServices();
        s.readScenario = [](const UWideString& file, ZVGameOptions&, ZVSMMediaStrings& media, std::string& where) -> long {
            media = ZVSMMediaStrings();
            // The file name serves as the scenario's name, so a test can tell from the briefing
            // which file was read.
            media.mScenarioName = file;
            media.mInstructions = "Hold the pass.";
            media.mHints = "Wall the ford.";
            where = std::string("data\\Scenarios\\") + static_cast<const char*>(file);
            return 0;
        };
        // Runs at the moment of starting, so what it notes shows that the options had been filled
        // in before the host was called.
        s.hostScenario = [this] {
            ZVReadHold hold(gGameOptions.GetLock());
            hosted.push_back(static_cast<const char*>(gGameOptions.mMapType));
        };
    }
    void TearDown() override
    {
        // The host lambda holds this fixture's pointer, so the services must let go of it before
        // the fixture is destroyed.
        ZVGetScenarioServices() = ZVScenarioServices();
        ZVGetSaveServices() = ZVSaveServices();
        UnloadBuiltForms();
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions = ZVGameOptions();
    }
    // Returns null when the form is missing. EXPECT is used because gtest's ASSERT macros need a
    // function returning void, so a caller that uses the form has to assert on the result itself.
    UIForm* OpenMainScreen()
    {
        UIForm* menu = manager->GetFormByID(kzvFormCommandLineStart);
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr) manager->Push(menu, false);
        Cycles(2);
        return menu;
    }

    std::vector<std::string> hosted;
};

TEST_F(BuiltScenarioForms, TheSinglePlayerScreenOpensTheScenariosAndStartsTheChosenOne)
{
    // Must be set before the load screen opens, since the selection is made from it then.
    gRegistrySettings.mLastScenarioFile = "Pass";
    UIForm* menu = OpenMainScreen();
    ASSERT_NE(menu, nullptr);
    Trigger(menu, 0, kzvTriggerReleased); // single player
    UIForm* single = manager->GetCurrentForm();
    ASSERT_EQ(single->GetFormID(), kzvFormSinglePlayer);
    Trigger(single, 4, kzvTriggerReleased); // scenario
    UIForm* load = manager->GetCurrentForm();
    ASSERT_EQ(load->GetFormID(), kzvFormScenarioLoad);
    auto* list = dynamic_cast<UILBString*>(load->GetControl(kzvScenarioList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 2u);
    // 9 lies outside the two lines, so a call that left the variable alone could not pass for a
    // right answer.
    unsigned long line = 9;
    ASSERT_EQ(list->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    // Back, and in again; the first scenario this time.
    Trigger(load, 2, kzvTriggerReleased);
    EXPECT_EQ(manager->GetCurrentForm(), single);
    Trigger(single, 4, kzvTriggerReleased);
    ASSERT_EQ(manager->GetCurrentForm(), load);
    // The form builds its controls again as it opens.
    list = dynamic_cast<UILBString*>(load->GetControl(kzvScenarioList));
    ASSERT_NE(list, nullptr);
    // Coast is not the remembered scenario, so the checks below prove that the selection is what
    // gets played and not the one preselected.
    list->ChangeSelectionIndex(0, false, false);
    Trigger(load, 1, kzvTriggerReleased); // play
    // The extension is added on the way from list to game: line "Coast" is hosted as "Coast.scn",
    // while the registry keeps the bare "Coast".
    EXPECT_EQ(hosted, (std::vector<std::string>{"Coast.scn"}));
    EXPECT_EQ(std::string(gRegistrySettings.mLastScenarioFile), "Coast");
    // During the game the briefing shows the chosen scenario's pages, with
    // no start button, and goes back to the game.
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(std::string(briefing->GetText(kzvScenarioName)), "Coast.scn");
    // Has to be set before the form is pushed: opening decides by it whether the start button
    // shows.
    briefing->mViewedDuringGame = true;
    UIForm* form = manager->GetFormByID(kzvFormBriefing);
    ASSERT_NE(form, nullptr);
    manager->Push(form, false);
    Cycles(4);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(Text(form->GetControl(kzvBriefingTextBox)), "Hold the pass.");
    EXPECT_EQ(Text(form->GetControl(kzvBriefingTitle)), static_cast<const char*>(ZVScreenText(7075)));
    EXPECT_EQ(form->GetControl(kzvBriefingStartButton)->GetDisplayMode(), 0u);
    // The stubbed reader names no picture, so there is nothing for the map button to uncover.
    EXPECT_EQ(form->GetControl(kzvBriefingMapButton)->GetDisplayMode(), 0u);
    EXPECT_FALSE(form->GetBackgroundByID(kzvBriefingCover)->GetIsVisible());
    Trigger(form, 2, kzvTriggerReleased); // hints
    EXPECT_EQ(Text(form->GetControl(kzvBriefingTextBox)), "Wall the ford.");
    EXPECT_EQ(Text(form->GetControl(kzvBriefingTitle)), static_cast<const char*>(ZVScreenText(7077)));
    Trigger(form, 6, kzvTriggerReleased); // back
    EXPECT_NE(manager->GetCurrentForm(), form);
    // Still the one start from the load screen: looking at the briefing and going back must not
    // host again.
    EXPECT_EQ(hosted.size(), 1u);
}

TEST_F(BuiltScenarioForms, TheCreditsRollFromTheMainScreenAndClose)
{
    UIForm* menu = OpenMainScreen();
    ASSERT_NE(menu, nullptr);
    Trigger(menu, 7, kzvTriggerReleased);
    UIForm* credits = manager->GetCurrentForm();
    ASSERT_EQ(credits->GetFormID(), kzvFormCredits);
    auto* roll = dynamic_cast<UITLScrolling*>(credits->GetControl(kzvCreditsText));
    ASSERT_NE(roll, nullptr);
    EXPECT_TRUE(roll->GetIsScrolling());
    EXPECT_GE(roll->GetLineCount(), 3u);
    // Ending the roll is what closes the form, so the test stops it by hand instead of waiting for
    // the last line.
    roll->StopScrolling();
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), menu);
}

TEST_F(BuiltScenarioForms, TheWaitForTheHostOpensWithItsBar)
{
    OpenMainScreen();
    ASSERT_TRUE(ZVOpenWaitForHost(manager));
    Cycles(4);
    UIForm* wait = manager->GetCurrentForm();
    ASSERT_EQ(wait->GetFormID(), 42u);
    // Only checks that cancel has an event bound to its release; it is not fired.
    EXPECT_NE(wait->GetControl(kzvWaitForHostCancel)->GetTriggerEvent(kzvTriggerReleased), nullptr);
}

} // namespace

namespace {

// The sample set's scenario, as the data kit saved it: a saved game that
// passes the loader's checks, its header carrying the briefing's texts.
TEST(BuiltSampleScenario, TheFordIsASavedGameWithItsBriefing)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    // Stops here when the variable is unset, as building a string from a null pointer is
    // undefined.
    ASSERT_NE(dir, nullptr);
    const std::string path = std::string(dir) + "/data/Scenarios/Ford.scn";
    // Tells a data set that was never built apart from a scenario whose header fails to load.
    ASSERT_TRUE(std::filesystem::exists(path)) << "the data set is not built";
    FSFileSpec file(UWideString(path.c_str()));
    ZVPSaveGameHeader header;
    ASSERT_EQ(ZVLoadSavedGameHeader(file, header), 0);
    EXPECT_EQ(std::string(header.mMediaStrings.mScenarioName), "The Ford");
    for (ZVScenarioText text : {kzvScenarioInstructions, kzvScenarioHints, kzvScenarioHistory})
        EXPECT_NE(header.mMediaStrings.GetText(uint32_t(text))->GetLength(), 0u) << text;
    // A password would make the load screen refuse the scenario.
    EXPECT_EQ(header.mGameOptions.mCampaignPassword.GetLength(), 0u);
    EXPECT_EQ(header.mPlayerCount, 3u);
    UWideString why;
    FSFileSpec checked(UWideString(path.c_str()));
    // EXPECT lets the test go on after a failure, so the file is closed either way.
    EXPECT_TRUE(ZVCheckSavedGameFile(checked, why)) << static_cast<const char*>(why);
    checked.Close();
}

} // namespace
