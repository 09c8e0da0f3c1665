// A campaign game starts from the scenario its campaign's archive holds: the
// campaign code names the archive, which joins the data path once; the
// state's options carry the campaign; a campaign that cannot be opened ends
// the start with the could-not-open text and the archive's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HeadlessSampleGame.h"
#include "TestFiles.h"
#include "corvane/file/FSArchive.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"

// Starts campaign games through gGameState while a hook of the test's own answers for the campaign
// code. The fixture packs the sample scenario into a campaign archive in a scratch folder, puts
// that folder on the data path and installs the hook. The tests then set what the hook answers,
// start a game, and check what the hook was asked, how many archives the data path holds, and the
// options or error text that came back.
extern UResourceFile* gResource;

namespace {

// The hook is a plain function that captures nothing, so its question, answer and result live at
// file scope. They outlive a test, which is why SetUp sets all three again.
UWideString sAsked;
std::string sAnswer;
long sResult = 0;

// The archive name is handed back even when the result is a failure, so the error text can still
// name the archive.
long OpenCampaign(const UWideString& campaignFile, UWideString& archiveName)
{
    sAsked = campaignFile;
    archiveName = UWideString(sAnswer.c_str());
    return sResult;
}

class CampaignStartTest : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        // The campaign's archive holds the sample scenario under a
        // campaign scenario's name.
        const std::filesystem::path source = std::filesystem::path(mFolder.Path()) / "source";
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(std::filesystem::path(mFolder.Path()) / "Campaigns");
        // The copy takes another name than the sample's own Ford.scn, so a start that asks for
        // zvn1ve1s_ford.scn has to get it from the archive.
        std::filesystem::copy_file(GameFolder() + "/data/Scenarios/Ford.scn", source / "zvn1ve1s_ford.scn");
        auto* archive = new FSArchive(FSFileSpec(UWideString((mFolder.Path() + "/Campaigns/Trial.vkd").c_str())));
        ASSERT_EQ(archive->Create(FSFileSpec(UWideString((source.string() + "/").c_str())), "*.*", 4096, true), 0);
        archive->Dereference();
        // The folder above Campaigns is added, because the hook's answers begin with "Campaigns\"
        // and are resolved from there.
        mPath->AddDirectory(FSFileSpec(UWideString((mFolder.Path() + "/").c_str())), true);
        ZVGetGameStartSeams().openCampaignScenario = &OpenCampaign;
        sAsked = UWideString();
        sAnswer = "Campaigns\\Trial.vkd";
        sResult = 0;
    }
    void TearDown() override
    {
        ZVGetGameStartSeams().openCampaignScenario = nullptr;
        gGameState.Clear();
        HeadlessSampleGame::TearDown();
    }
    static ZVGameOptions Campaign(const char* name)
    {
        ZVGameOptions options;
        // This loop must come before the lines for entry 0 below, which replace its type with 1.
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 4;
        options.SetMapType(UWideString("zvn1ve1s_ford.scn"));
        options.mCampaignName = UWideString(name);
        options.mCampaignScenarioNumber = 2;
        options.mCampaignScenarioName = UWideString("The Ford");
        options.mCampaignScenarioFile = UWideString("zvn1ve1s_ford.scn");
        options.mCampaignPassword = UWideString("");
        options.mDifficultyLevel = 3;
        options.mDifficultySlider = 40;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        return options;
    }

    // Destroyed with the fixture object, after TearDown has run, so the archive file is still on
    // disk while the game state is cleared.
    ScratchFolder mFolder;
};

TEST_F(CampaignStartTest, TheCampaignsArchiveJoinsThePathOnceAndTheStateCarriesTheCampaign)
{
    // Counted once before both rounds: the same +1 in each round shows that the second start added
    // no further archive.
    const uint32_t archivesBefore = gDataPath->GetArchiveCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Emptied each round, so that text left from the first start cannot pass for a question
        // asked by the second.
        sAsked = UWideString();
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(Campaign("Trial"), error)) << static_cast<const char*>(error);
        EXPECT_EQ(gDataPath->GetArchiveCount(), archivesBefore + 1);
        const ZVGameOptions& o = gGameState.mGameOptions;
        EXPECT_TRUE(o.mScenarioGame);
        EXPECT_STREQ(static_cast<const char*>(o.mCampaignName), "Trial");
        EXPECT_EQ(o.mCampaignScenarioNumber, 2);
        EXPECT_STREQ(static_cast<const char*>(o.mCampaignScenarioName), "The Ford");
        EXPECT_STREQ(static_cast<const char*>(o.mCampaignScenarioFile), "zvn1ve1s_ford.scn");
        EXPECT_EQ(o.mDifficultyLevel, 3);
        EXPECT_EQ(o.mDifficultySlider, 40);
        EXPECT_EQ(gGameState.GetPlayerCount(), 3u);
        EXPECT_STREQ(static_cast<const char*>(gLastLoadedGameName), "zvn1ve1s_ford.scn");
        // The first start asked the campaign code; the second found the
        // scenario on the path at once.
        EXPECT_STREQ(static_cast<const char*>(sAsked), round == 0 ? "Campaigns\\Trial.vkd" : "");
        // Clears the game but leaves the archive on the data path, which is what the second round
        // relies on.
        gGameState.Clear();
    }
}

TEST_F(CampaignStartTest, ACampaignThatCannotBeOpenedEndsTheStartWithItsArchivesName)
{
    UWideString couldNotOpen;
    // The expected opening of the error is resource string 7152, or the number itself as text when
    // that string cannot be had.
    if (gResource == nullptr || gResource->GetString(7152, couldNotOpen) != 0) couldNotOpen = UWideString("7152");
    struct Case {
        const char* campaign;
        const char* answer;
        long result;
        bool asked;
    };
    // Only the first case fails by the hook's result; the others return 0, so the names alone must
    // end the start. In the last two the campaign name is refused before the hook is called.
    const Case cases[] = {
        {"Trial", "Campaigns\\Trial.vkd", 5, true},        // the campaign code fails
        {"Trial", "Campaigns\\Missing.vkd", 0, true},      // its archive is not on the path
        {"Trial", "Campaigns\\..\\Trial.vkd", 0, true},    // a name that climbs out
        {"Trial", "Scenarios\\Ford.scn", 0, true},         // not an archive
        {"../Trial", "Campaigns\\Trial.vkd", 0, false},    // a campaign name that is no plain name
        {"Tri/al", "Campaigns\\Trial.vkd", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + c.answer);
        sAsked = UWideString();
        sAnswer = c.answer;
        sResult = c.result;
        const uint32_t archivesBefore = gDataPath->GetArchiveCount();
        UWideString error;
        EXPECT_FALSE(gGameState.StartGame(Campaign(c.campaign), error));
        EXPECT_EQ(sAsked.GetLength() != 0, c.asked);
        const std::string text = static_cast<const char*>(error);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the error begins with the could-not-open text.
        EXPECT_EQ(text.rfind(static_cast<const char*>(couldNotOpen), 0), 0u) << text;
        if (c.asked) {
            // The archive name follows on a line of its own in quotes, exactly as the hook gave
            // it, backslashes included.
            EXPECT_NE(text.find(std::string("\n\"") + c.answer + "\""), std::string::npos) << text;
        }
        // A failed start must leave the data path as it was; the count is taken anew for each
        // case.
        EXPECT_EQ(gDataPath->GetArchiveCount(), archivesBefore);
        gGameState.Clear();
    }
}

} // namespace
