// The campaign screens as the built data set makes them, on the sample
// campaign: the single-player screen's first campaign button opens the
// campaign's scenario selection, which lists the scenarios the player has
// reached (the won ones marked) from the campaign's archive and starts the
// chosen one as a campaign game; the custom campaign button finds no
// campaign of the player's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BuiltFormsFixture.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVPlayWiringCampaign.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIFError.h"

extern FSPath* gDataPath;

namespace {

namespace fs = std::filesystem;

class BuiltCampaignForms : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        mTriggerCycles = 4;
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormCommandLineStart, kzvFormSinglePlayer, kzvFormCampaignScenarios,
                                                kzvFormCustomCampaign, kzvFormBriefing, kzvFormSavedGameLoad, kPickCampaignForm},
                                               withBackgrounds, true));
        // The player's progress and own campaigns live under a start-up
        // folder of the test's own; the data is the built set's.
        char pattern[] = "/tmp/campaignforms.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        savedVolume = gStartupVolume;
        savedDirectory = gStartupDirectory;
        FSInitialize(UWideString(folder.c_str()));
        savedPath = gDataPath;
        gDataPath = path;
        gRegistrySettings.mPlayerName = "Tester";
        ZVInstallPlayWiringCampaign();
        ZVGetScenarioServices().hostScenario = [this] {
            ZVReadHold hold(gGameOptions.GetLock());
            hosted.push_back(gGameOptions);
        };
    }
    void TearDown() override
    {
        ZVRemovePlayWiringCampaign();
        ZVGetScenarioServices() = ZVScenarioServices();
        ZVSetScenarioArchive(nullptr);
        gDataPath = savedPath;
        gStartupVolume = savedVolume;
        gStartupDirectory = savedDirectory;
        UnloadBuiltForms();
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions = ZVGameOptions();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    UIForm* OpenSinglePlayer()
    {
        UIForm* menu = manager->GetFormByID(kzvFormCommandLineStart);
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) return nullptr;
        manager->Push(menu, false);
        Cycles(2);
        Trigger(menu, 0, kzvTriggerReleased);
        return manager->GetCurrentForm();
    }
    static std::vector<std::string> Lines(UIControl* list)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < ZVLobbyListCount(list); ++i) out.push_back(static_cast<const char*>(ZVLobbyListText(list, i)));
        return out;
    }

    // The pick-campaign screen, a form of the tables alone.
    static constexpr unsigned long kPickCampaignForm = 7;
    bool withBackgrounds = false;
    std::string folder;
    UWideString savedVolume, savedDirectory;
    FSPath* savedPath = nullptr;
    std::vector<ZVGameOptions> hosted;
};

TEST_F(BuiltCampaignForms, TheFirstCampaignButtonListsTheSampleCampaignAndStartsItsScenario)
{
    UIForm* single = OpenSinglePlayer();
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->GetFormID(), kzvFormSinglePlayer);
    Trigger(single, 12, kzvTriggerReleased);
    UIForm* selection = manager->GetCurrentForm();
    ASSERT_EQ(selection->GetFormID(), kzvFormCampaignScenarios);
    // Nothing won yet: the first scenario only.
    EXPECT_EQ(Lines(selection->GetControl(kzvCampaignScenarioList)), std::vector<std::string>{"The Iron Road"});
    EXPECT_EQ(ZVLobbyListCount(selection->GetControl(kzvCampaignDifficulty)), 3u);
    EXPECT_NE(Text(selection->GetControl(kzvCampaignDescription)).find("iron road"), std::string::npos)
        << Text(selection->GetControl(kzvCampaignDescription));
    Trigger(selection, kzvCampaignStart, kzvTriggerReleased);
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_EQ(hosted[0].mGameKind, 4);
    EXPECT_STREQ(static_cast<const char*>(hosted[0].mMapType), "zvn1ve1s_Brasshelm1.scn");
    EXPECT_STREQ(static_cast<const char*>(hosted[0].mCampaignName), "Brasshelm");
    EXPECT_STREQ(static_cast<const char*>(hosted[0].mCampaignScenarioName), "The Iron Road");

    // The first scenario won: both are listed, the first marked, the second
    // chosen.
    std::string profile;
    uint32_t checksum = 0;
    ASSERT_TRUE(ZVFindCampaignProgress(UWideString("Tester"), UWideString("Brasshelm"), profile, checksum));
    ZVCampaignProgress progress;
    ZVCampaignProgress::Variables values{};
    values[0] = 7;
    ASSERT_EQ(progress.RecordCompletion(profile, UWideString("Brasshelm"), UWideString("The Iron Road"), checksum, values), 0);
    ASSERT_TRUE(ZVRefreshCampaignSelection(selection, ZVExpectedCampaignChecksum(UWideString("Brasshelm"))));
    UIControl* list = selection->GetControl(kzvCampaignScenarioList);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"The Iron Road (won)", "The Brass Gate"}));
    unsigned long line = 9;
    ASSERT_TRUE(ZVLobbyListSelection(list, line));
    EXPECT_EQ(line, 1u);
}

// The single-player screen leads to the pick-campaign screen, whose
// campaigns and back button work over it.
TEST_F(BuiltCampaignForms, TheSinglePlayerScreenOpensThePickCampaignScreen)
{
    UIForm* single = OpenSinglePlayer();
    ASSERT_NE(single, nullptr);
    ASSERT_NE(single->GetControl(kzvSinglePlayerPickCampaign), nullptr);
    Trigger(single, kzvSinglePlayerPickCampaign, kzvTriggerReleased);
    UIForm* pick = manager->GetCurrentForm();
    ASSERT_EQ(pick->GetFormID(), kPickCampaignForm);
    Trigger(pick, 1, kzvTriggerReleased);
    UIForm* selection = manager->GetCurrentForm();
    ASSERT_EQ(selection->GetFormID(), kzvFormCampaignScenarios);
    EXPECT_EQ(Lines(selection->GetControl(kzvCampaignScenarioList)), std::vector<std::string>{"The Iron Road"});
    Trigger(selection, kzvCampaignBack, kzvTriggerReleased);
    ASSERT_EQ(manager->GetCurrentForm(), pick);
    Trigger(pick, 6, kzvTriggerReleased);
    EXPECT_EQ(manager->GetCurrentForm(), single);
}

// The built texts hold the sample campaign's archive checksum, so the game
// checks the archive it opens; the built-in names without an archive check
// nothing.
TEST_F(BuiltCampaignForms, TheBuiltTextsHoldTheSampleArchivesChecksum)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr);
    uint32_t sum = 0;
    ASSERT_TRUE(ZVComputeFileChecksum(std::string(game) + "/data/Campaigns/Brasshelm.vkd", sum));
    EXPECT_GT(sum, 1u);
    EXPECT_EQ(ZVExpectedCampaignChecksum(UWideString("Brasshelm")), sum);
    EXPECT_EQ(ZVExpectedCampaignChecksum(UWideString("Vessik")), 1u);
    EXPECT_EQ(ZVExpectedCampaignChecksum(UWideString("Ostrum")), 1u);
}

TEST_F(BuiltCampaignForms, TheCustomCampaignButtonFindsNoCampaignOfThePlayersOwn)
{
    UIForm* single = OpenSinglePlayer();
    ASSERT_NE(single, nullptr);
    Trigger(single, kzvSinglePlayerCustomCampaign, kzvTriggerReleased);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->GetMessageLabel()), static_cast<const char*>(ZVScreenText(7175)));
    // Its OK closes the chooser too.
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    EXPECT_EQ(manager->GetFormStack().back(), single);
}

// With the forms' backgrounds: the campaign scenario selection shows the
// chosen campaign's 3D menu scene.
class BuiltCampaignScenes : public BuiltCampaignForms {
protected:
    BuiltCampaignScenes() { withBackgrounds = true; }
    std::string SceneFile()
    {
        UIForm* selection = manager->GetFormByID(kzvFormCampaignScenarios);
        auto* scene = selection != nullptr ? dynamic_cast<ZVUIB3DScene*>(selection->GetBackgroundByID(150)) : nullptr;
        return scene != nullptr ? scene->GetFileName() : std::string("no scene");
    }
};

TEST_F(BuiltCampaignScenes, ThePickCampaignScreensButtonsChooseACampaignAndGoBack)
{
    UIForm* pick = manager->GetFormByID(kPickCampaignForm);
    ASSERT_NE(pick, nullptr);
    manager->Push(pick, false);
    Cycles(2);
    ASSERT_EQ(manager->GetCurrentForm(), pick);
    // The first campaign: its scenario selection over the pick screen, the
    // sample campaign's scenarios from its archive, now the current one,
    // and the campaign's own scene behind them.
    Trigger(pick, 1, kzvTriggerReleased);
    UIForm* selection = manager->GetCurrentForm();
    ASSERT_EQ(selection->GetFormID(), kzvFormCampaignScenarios);
    EXPECT_EQ(Lines(selection->GetControl(kzvCampaignScenarioList)), std::vector<std::string>{"The Iron Road"});
    EXPECT_EQ(SceneFile(), "User Interface\\3DUI_Tarvel.xml");
    EXPECT_NE(ZVGetScenarioArchive(), nullptr);
    // The pick screen hands over no texts of the campaign's own.
    EXPECT_EQ(ZVGetCampaignFormManager()->mCampaignDescription.GetLength(), 0u);
    Trigger(selection, kzvCampaignBack, kzvTriggerReleased);
    ASSERT_EQ(manager->GetCurrentForm(), pick);
    // The second and third campaigns are not shipped: each is refused with
    // its quoted name, its own scene shown.
    const std::pair<unsigned long, const char*> refused[] = {{2, "Vessik"}, {3, "Ostrum"}};
    const char* scenes[] = {"User Interface\\3DUI_VESSIK.xml", "User Interface\\3DUI_Ostrum.xml"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(refused[i].second);
        Trigger(pick, refused[i].first, kzvTriggerReleased);
        EXPECT_EQ(SceneFile(), scenes[i]);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr);
        EXPECT_NE(Text(box->GetMessageLabel()).find(std::string("\"") + refused[i].second + "\""), std::string::npos);
        box->GetOkButton()->ButtonUp();
        Cycles(6);
        ASSERT_EQ(manager->GetCurrentForm(), pick);
    }
    // The custom campaign: none of the player's own; the scene stays.
    Trigger(pick, 4, kzvTriggerReleased);
    EXPECT_EQ(SceneFile(), "User Interface\\3DUI_Ostrum.xml");
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->GetMessageLabel()), static_cast<const char*>(ZVScreenText(7175)));
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    ASSERT_EQ(manager->GetCurrentForm(), pick);
    // The saved games.
    Trigger(pick, 5, kzvTriggerReleased);
    EXPECT_EQ(manager->GetCurrentForm()->GetFormID(), kzvFormSavedGameLoad);
    manager->Pop(false);
    Cycles(2);
    ASSERT_EQ(manager->GetCurrentForm(), pick);
    // Back: the pick screen goes and no campaign archive stays current.
    ASSERT_NE(ZVGetScenarioArchive(), nullptr);
    Trigger(pick, 6, kzvTriggerReleased);
    EXPECT_NE(manager->GetCurrentForm(), pick);
    EXPECT_EQ(ZVGetScenarioArchive(), nullptr);
}

TEST_F(BuiltCampaignScenes, TheSinglePlayerScreensCustomCampaignShowsTheOtherCampaignsScene)
{
    UIForm* single = OpenSinglePlayer();
    ASSERT_NE(single, nullptr);
    Trigger(single, 12, kzvTriggerReleased);
    EXPECT_EQ(SceneFile(), "User Interface\\3DUI_Tarvel.xml");
    Trigger(manager->GetCurrentForm(), kzvCampaignBack, kzvTriggerReleased);
    ASSERT_EQ(manager->GetCurrentForm(), single);
    Trigger(single, kzvSinglePlayerCustomCampaign, kzvTriggerReleased);
    EXPECT_EQ(SceneFile(), "User Interface\\3DUI_NOTmain.xml");
    // No campaign of the player's own: the message closes with the chooser.
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    EXPECT_EQ(manager->GetFormStack().back(), single);
}

} // namespace
