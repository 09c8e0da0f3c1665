// The scenario load screen: a readable scenario without a password is set up
// and started through the briefing's start; refusals are shown.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

class ScenarioLoadTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({7153, 10070}));
        savedLast = gRegistrySettings.mLastScenarioFile;
        briefing = AddForm(kzvFormBriefing, 1);
        form = AddForm(kzvFormScenarioLoad, 8);
        std::vector<UWideString> names = {UWideString("Pass"), UWideString("Locked"), UWideString("Gone")};
        list = Put(form, 3, new UILBString(3, names, &style, false, GERectangle(0L, 0L, 200L, 200L), form, 3, 0, 0, 1));
        manager->Push(form, false);
        Cycles(1);
        ZVGetScenarioServices().readScenario = [](const UWideString& file, ZVGameOptions& options,
                                                  ZVSMMediaStrings& media, std::string& path) -> long {
            if (file == "Gone.scn") return 7153;
            if (file == "Locked.scn") options.mCampaignPassword = "secret";
            media.mStrings.assign(8, UWideString());
            media.mStrings[kzvScenarioInstructions] = "Hold the pass.";
            path = std::string("data\\Scenarios\\") + static_cast<const char*>(file);
            return 0;
        };
        ZVGetScenarioServices().hostScenario = [this] { ++hosted; };
    }
    void TearDown() override
    {
        gRegistrySettings.mLastScenarioFile = savedLast;
        ZVGetScenarioServices() = ZVScenarioServices();
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = ZVGameOptions();
        }
        ScreenFixture::TearDown();
    }
    std::string Pick(unsigned long line)
    {
        list->ChangeSelectionIndex(line, false, false);
        Fire(form, 101);
        Cycles(3);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        if (box == nullptr) return "";
        const std::string text = LabelText(box->GetMessageLabel());
        box->GetOkButton()->ButtonUp();
        Cycles(3);
        return text;
    }

    UIStyledText style;
    UIForm* briefing = nullptr;
    UIForm* form = nullptr;
    UILBString* list = nullptr;
    int hosted = 0;
    UWideString savedLast;
};

TEST_F(ScenarioLoadTest, APlainScenarioIsSetUpAndStarted)
{
    EXPECT_EQ(Pick(0), "");
    EXPECT_EQ(hosted, 1);
    ZVUISCIFormManager* manager = ZVGetScenarioBriefingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->HasBriefingMedia());
    EXPECT_EQ(std::string(manager->GetText(kzvScenarioInstructions)), "Hold the pass.");
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, 1);
    EXPECT_EQ(std::string(gGameOptions.mMapType), "Pass.scn");
    EXPECT_FALSE(gGameOptions.mMultiplayer);
    EXPECT_EQ(std::string(gRegistrySettings.mLastScenarioFile), "Pass");
}

TEST_F(ScenarioLoadTest, PasswordsAndUnreadableFilesAreRefused)
{
    EXPECT_EQ(Pick(1), "text 10070");
    EXPECT_EQ(Pick(2), "text 7153");
    EXPECT_EQ(hosted, 0);
    ZVUISCIFormManager* manager = ZVGetScenarioBriefingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->HasBriefingMedia());
    manager->mPictureFile = "x.jpg";
    EXPECT_TRUE(manager->HasBriefingMedia());
    manager->Reset();
    EXPECT_FALSE(manager->HasBriefingMedia());
}

} // namespace
