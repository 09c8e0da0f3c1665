// The campaign screens: a campaign button opens the scenario selection of
// its campaign, which lists the scenarios reached (the won ones marked) and
// starts the chosen one as a campaign game; a campaign or a scenario that
// cannot be read is refused with its quoted name; the custom chooser lists
// the campaigns of the folder that are not built in; a won scenario leads
// to the next one of its campaign.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

namespace fs = std::filesystem;

// Turns literals into the wide strings the campaign code takes, so that the case tables below can
// be written as plain text.
std::vector<UWideString> Wide(std::initializer_list<const char*> texts)
{
    std::vector<UWideString> out;
    for (const char* t : texts) out.push_back(UWideString(t));
    return out;
}

// The way back from Wide: gtest then compares and prints ordinary strings, so a failed list can be
// read in its output.
std::vector<std::string> Narrow(const std::vector<UWideString>& texts)
{
    std::vector<std::string> out;
    for (const UWideString& t : texts) out.push_back(static_cast<const char*>(t));
    return out;
}

// Checks the line builder by itself, without forms or archives. It gives back the lines and,
// through its last argument, the line to select: the one after the won scenarios, or the last line
// once everything is won, so five wins out of five select 4 and not 5.
TEST(CampaignScenarioLines, ReachedScenariosAreListedAndTheWonOnesMarked)
{
    const auto untitled = Wide({"", "", "", "", ""});
    const auto files = Wide({"a", "b", "c", "d", "e"});
    struct Case {
        const char* what;
        std::vector<UWideString> titles, completed;
        bool all;
        std::vector<std::string> lines;
        unsigned long selected;
    };
    const Case cases[] = {
        {"two of five won", untitled, Wide({"a", "b"}), false, {"a *", "b *", "c"}, 2},
        {"two of five won, all listed", untitled, Wide({"a", "b"}), true, {"a *", "b *", "c", "d", "e"}, 2},
        {"nothing won", untitled, {}, false, {"a"}, 0},
        {"every one won", untitled, Wide({"a", "b", "c", "d", "e"}), false, {"a *", "b *", "c *", "d *", "e *"}, 4},
        {"every one won, all listed", untitled, Wide({"a", "b", "c", "d", "e"}), true,
         {"a *", "b *", "c *", "d *", "e *"}, 4},
        // A titled scenario is won under its title; a name the campaign
        // does not know carries no mark.
        {"titles", Wide({"First", "", "Third", "", ""}), Wide({"First", "gone"}), false, {"First *", "b", "Third"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 99 is no line of any case, so a call that left the selection unwritten would fail the
        // comparison below.
        unsigned long selected = 99;
        const auto lines = ZVCampaignScenarioLines(c.titles, files, c.completed, c.all, UWideString("*"), selected);
        EXPECT_EQ(Narrow(lines), c.lines);
        EXPECT_EQ(selected, c.selected);
    }
    unsigned long selected = 99;
    EXPECT_TRUE(ZVCampaignScenarioLines({}, {}, {}, true, UWideString("*"), selected).empty());
    EXPECT_EQ(selected, 0u);
}

// Runs the campaign screens on forms put together by hand. The archives are real ones, saved to a
// temporary folder by MakeCampaign, while finding, mounting, progress and scenario headers go
// through the lambdas set in SetUp. Those lambdas record their calls in the fields at the end, and
// a test steers them through completed and progressReadable.
class CampaignScreensTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The numbers the screens look up in these tests. The checks below show each one coming
        // back as "text" and its number, so an expected "text 7152" says which message was chosen
        // without depending on its wording.
        Start(Texts({7124, 7152, 7175, 10077, 30225, 30248, 30269, 30270, 31807, 33231}));
        char pattern[] = "/tmp/campaignscreens.XXXXXX";
        // mkdtemp writes the folder's final name over the X's, which is why the pattern is a local
        // array and not a pointer to a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder / "source");
        // Each file holds just its own name. Save needs files to pack, but no header is parsed
        // from them: the readScenario lambda below answers for the headers.
        for (const char* f : {"One.scn", "Two.scn", "Three.scn"}) std::ofstream(folder / "source" / f) << f;
        // Three kinds of entry in one campaign: a titled scenario, an untitled one that is listed
        // under its file name as "Two", and a last one whose header the readScenario lambda
        // refuses.
        MakeCampaign("Brasshelm", {{"One.scn", "The Ford"}, {"Two.scn", ""}, {"Three.scn", "Last Stand"}});
        MakeCampaign("Mine", {{"One.scn", ""}});

        single = AddForm(kzvFormSinglePlayer, 16);
        for (unsigned long i : {12ul, 13ul, 14ul, 15ul}) AddButton(single, i);
        selection = AddForm(kzvFormCampaignScenarios, 10);
        scenarios = AddList(selection, kzvCampaignScenarioList);
        description = AddLabel(selection, kzvCampaignDescription);
        // Starts at display mode 0 so that the first test can tell that opening the selection
        // changed it.
        AddButton(selection, 5)->SetDisplayMode(0);
        difficulty = AddList(selection, kzvCampaignDifficulty);
        AddButton(selection, kzvCampaignStart);
        AddButton(selection, kzvCampaignBack);
        AddList(selection, kzvCampaignList);
        chooser = AddForm(kzvFormCustomCampaign, 4);
        AddButton(chooser, kzvCustomCampaignOk);
        chooserText = AddLabel(chooser, kzvCustomCampaignDescription);
        campaigns = AddList(chooser, kzvCustomCampaignList);
        AddButton(chooser, kzvCustomCampaignCancel);
        AddForm(kzvFormBriefing, 10);
        manager->Push(single, false);
        Cycles(1);

        ZVCampaignScreenServices& s = ZVGetCampaignScreenServices();
        // An empty path is the answer for a campaign that has no archive. The tests that delete
        // "Brasshelm.vkd" or name a "Lost" or "Missing" campaign rely on it.
        s.findArchive = [this](const UWideString& name) {
            const fs::path path = folder / "Campaigns" / (std::string(static_cast<const char*>(name)) + ".vkd");
            return fs::exists(path) ? path.string() : std::string();
        };
        // Only the file name is kept, as the temporary folder's name differs from run to run.
        s.mountArchive = [this](const std::string& path) {
            mounted.push_back(fs::path(path).filename().string());
            return true;
        };
        // The checksum is recorded before anything else, so a test can compare it even when the
        // progress is reported as unreadable.
        s.loadProgress = [this](const UWideString&, uint32_t checksum, ZVCampaignProgress& progress) {
            checksums.push_back(checksum);
            progress.mCompletedScenarios = completed;
            return progressReadable;
        };
        // The file arrives bare, as "Two", without folder, prefix or extension, and the path goes
        // back as "zvn1ve1s_Two.scn". 0 means the header was read. For "Three" the function
        // returns early with an error number and leaves media and path untouched.
        s.readScenario = [this](const UWideString& file, ZVGameOptions&, ZVSMMediaStrings& media, std::string& path) {
            read.push_back(static_cast<const char*>(file));
            if (file == "Three") return 7153L;
            media = ZVSMMediaStrings();
            media.mInstructions = UWideString("Brief ") + file;
            media.mSound = "narration";
            media.mPicture = "map";
            path = "zvn1ve1s_" + std::string(static_cast<const char*>(file)) + ".scn";
            return 0L;
        };
        ZVGetScenarioServices().hostScenario = [this] { ++hosted; };
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's this pointer and, in some tests, references to locals of
        // the test body. They are dropped first, so nothing run during the rest of the teardown
        // can call them.
        ZVGetCampaignScreenServices() = ZVCampaignScreenServices();
        ZVGetScenarioServices() = ZVScenarioServices();
        {
            // The inner block releases the write lock before the base class tears the forms down.
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = ZVGameOptions();
        }
        ScreenFixture::TearDown();
        // With an error code remove_all reports a failure instead of throwing, so a leftover
        // folder does not fail a test.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Packs an archive that findArchive will find as Campaigns/<name>.vkd under the test's folder.
    // Calling it again with the same name replaces the archive, which the picture test does for
    // each case. The files named in entries must already be in the source folder.
    void MakeCampaign(const char* name, std::vector<std::pair<const char*, const char*>> entries,
                      const char* background = "")
    {
        ZVCampaign campaign;
        campaign.mCampaignName = name;
        campaign.mBackgroundImage = background;
        campaign.mCampaignDescription = UWideString("About ") + name;
        campaign.mBaseFolder = folder.string() + "/";
        for (const auto& [file, title] : entries) campaign.mScenarios.push_back({UWideString(file), UWideString(title)});
        uint32_t error = 0;
        // A fatal assertion leaves only this helper. The calling test goes on, and its later
        // checks then fail as well.
        ASSERT_TRUE(campaign.Save((folder / "source").string(), error)) << error;
    }
    UILBString* AddList(UIForm* form, unsigned long index)
    {
        std::vector<UWideString> none;
        return Put(form, index, new UILBString(index, none, &style, false, GERectangle(0L, 0L, 200L, 200L), form, index, 0, 0, 1));
    }
    static std::vector<std::string> Lines(UILBString* list)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < list->GetLineCount(); ++i) {
            UWideString text;
            list->GetData(text, i);
            out.push_back(static_cast<const char*>(text));
        }
        return out;
    }
    static unsigned long Selected(UILBString* list)
    {
        unsigned long line = 99;
        list->GetCurrentSelection(line);
        return line;
    }
    // Fires the release trigger directly, without mouse input, then runs three cycles so that
    // forms opened or closed by the handler are in place before the caller looks at the form
    // stack.
    void Press(UIForm* form, unsigned long index)
    {
        UIControl* button = form->GetControl(index);
        ASSERT_NE(button, nullptr);
        button->FireTriggerEvent(kzvTriggerReleased);
        Cycles(3);
    }
    // Sends the single-player form its open event by hand and then presses button 12, which leads
    // to the "Brasshelm" campaign. The single-player form has to be current, so tests that call
    // this repeatedly return to it first.
    void OpenSelection()
    {
        ZVUIESPEOpen().ProcessEvent(single, nullptr);
        Press(single, 12);
    }
    // The message box's text, closed with its OK.
    std::string TakeMessage()
    {
        // With no message box on top the result is an empty string, so comparing with "" is also
        // the check that nothing was refused.
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        if (box == nullptr) return "";
        // The text is copied before OK is pressed, since the box may be gone once the cycles have
        // run.
        const std::string text = LabelText(box->GetMessageLabel());
        box->GetOkButton()->ButtonUp();
        Cycles(3);
        return text;
    }

    fs::path folder;
    UIStyledText style;
    UIForm* single = nullptr;
    UIForm* selection = nullptr;
    UIForm* chooser = nullptr;
    UILBString* scenarios = nullptr;
    UILBString* difficulty = nullptr;
    UILBString* campaigns = nullptr;
    UITextLabel* description = nullptr;
    UITextLabel* chooserText = nullptr;
    // The won scenarios that loadProgress hands out, by title or, for an untitled one, by bare
    // file name. Set it before the selection is opened, because the list is built then.
    std::vector<UWideString> completed;
    bool progressReadable = true;
    std::vector<std::string> mounted, read;
    std::vector<uint32_t> checksums;
    int hosted = 0;
};

TEST_F(CampaignScreensTest, TheFirstCampaignButtonListsTheReachedScenariosAndStartsTheChosenOne)
{
    completed = Wide({"The Ford"});
    OpenSelection();
    ASSERT_EQ(manager->GetCurrentForm(), selection);
    EXPECT_EQ(mounted, std::vector<std::string>{"Brasshelm.vkd"});
    uint32_t sum = 0;
    ASSERT_TRUE(ZVComputeFileChecksum((folder / "Campaigns" / "Brasshelm.vkd").string(), sum));
    ASSERT_FALSE(checksums.empty());
    // The player's progress is asked for with the checksum of the archive actually on disk, which
    // ties the progress to that very file.
    EXPECT_EQ(checksums.back(), sum);
    EXPECT_EQ(Lines(scenarios), (std::vector<std::string>{"The Ford text 31807", "Two"}));
    EXPECT_EQ(Selected(scenarios), 1u);
    EXPECT_EQ(Lines(difficulty), (std::vector<std::string>{"text 30269", "text 30248", "text 30270"}));
    EXPECT_EQ(LabelText(description), "Brief Two");
    EXPECT_NE(selection->GetControl(5)->GetDisplayMode(), 0u);
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(static_cast<const char*>(state->mCampaignDescription), "About Brasshelm");
    EXPECT_FALSE(state->mAllScenarios);

    difficulty->ChangeSelectionIndex(2, true, false);
    Cycles(1);
    EXPECT_EQ(state->mDifficultyLevel, 2);
    Press(selection, kzvCampaignStart);
    EXPECT_EQ(hosted, 1);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    ASSERT_NE(briefing, nullptr);
    EXPECT_TRUE(briefing->mCampaignGame);
    // readScenario gave plain "narration" and "map". The prefix is added on the way to the
    // briefing, in the same form as the scenario's file name.
    EXPECT_STREQ(static_cast<const char*>(briefing->mMediaStrings.mSound), "zvn1ve1s_narration");
    EXPECT_STREQ(static_cast<const char*>(briefing->mMediaStrings.mPicture), "zvn1ve1s_map");
    // The lock is taken only after Press has returned, because the start itself fills in these
    // options.
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, 4);
    EXPECT_STREQ(static_cast<const char*>(gGameOptions.mMapType), "zvn1ve1s_Two.scn");
    EXPECT_STREQ(static_cast<const char*>(gGameOptions.mCampaignName), "Brasshelm");
    EXPECT_STREQ(static_cast<const char*>(gGameOptions.mCampaignScenarioName), "Two");
    EXPECT_STREQ(static_cast<const char*>(gGameOptions.mCampaignScenarioFile), "zvn1ve1s_Two.scn");
    EXPECT_EQ(gGameOptions.mCampaignScenarioNumber, 2);
    EXPECT_EQ(gGameOptions.mDifficultyLevel, 2);
    EXPECT_FALSE(gGameOptions.mMultiplayer);
}

TEST_F(CampaignScreensTest, TheCampaignsPictureIsLaidOverTheSelectionInPlaceOfItsScene)
{
    auto* scene = new ZVUIB3DScene(150, UWideString("3DUI_Tarvel"), UILayoutUtility(), selection, 0, true);
    selection->AddBackground(scene);
    std::vector<std::string> asked;
    // Every file is reported as present except the "gone" picture, and each question is noted, so
    // the cases can check both the name asked for and that nothing more was asked.
    ZVGetCampaignScreenServices().dataFileExists = [&](const std::string& name) {
        asked.push_back(name);
        return name != "Scenarios\\zvn1ve1s_gone.jpg";
    };
    // The cast to 32 bits comes first: the identifier is 4294967294. Widening -2 straight to a
    // 64-bit unsigned long would give 18446744073709551614, and the lookup would ask for a
    // different background.
    const unsigned long kPicture = static_cast<uint32_t>(-2);
    struct Case {
        const char* what;
        const char* background;
        std::vector<std::string> asked;
        const char* picture; // null: none, the scene shown
    };
    // The order matters, since each case starts from what the one before left on the form. The
    // second must replace the first one's picture, and the third must take the second's away and
    // bring the scene back.
    const Case cases[] = {
        {"a picture on the data path", "cover.jpg", {"Scenarios\\zvn1ve1s_cover.jpg"}, "Scenarios\\zvn1ve1s_cover.jpg"},
        {"another campaign's picture replaces it", "other.jpg", {"Scenarios\\zvn1ve1s_other.jpg"},
         "Scenarios\\zvn1ve1s_other.jpg"},
        {"a picture not found: the scene again", "gone.jpg", {"Scenarios\\zvn1ve1s_gone.jpg"}, nullptr},
        {"no picture", "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        MakeCampaign("Brasshelm", {{"One.scn", "The Ford"}}, c.background);
        OpenSelection();
        ASSERT_EQ(manager->GetCurrentForm(), selection);
        // An empty picture name asks for no file at all, and a named one is looked up exactly
        // once, with folder and prefix put in front.
        EXPECT_EQ(asked, c.asked);
        auto* picture = dynamic_cast<ZVUIBMapBackground*>(selection->GetBackgroundByID(kPicture));
        if (c.picture == nullptr) {
            EXPECT_EQ(picture, nullptr);
        } else {
            ASSERT_NE(picture, nullptr);
            EXPECT_STREQ(static_cast<const char*>(picture->GetTextureFileName()), c.picture);
        }
        // Picture and scene exclude each other: the scene is visible just when no picture was laid
        // over it.
        EXPECT_EQ(scene->GetIsVisible(), c.picture == nullptr);
        Press(selection, kzvCampaignBack);
        ASSERT_EQ(manager->GetCurrentForm(), single);
    }
    // An archive naming its picture with a folder is refused whole; no
    // picture is looked for.
    for (const char* hostile : {"..\\up.jpg", "a/b.jpg", "c:d.jpg"}) {
        SCOPED_TRACE(hostile);
        asked.clear();
        // Saving accepts such a name, so the refusal seen below comes from reading the archive
        // back. The three names cover a backslash, a slash and a colon.
        MakeCampaign("Brasshelm", {{"One.scn", "The Ford"}}, hostile);
        OpenSelection();
        EXPECT_EQ(TakeMessage(), "text 7152\n\"Brasshelm\"");
        EXPECT_TRUE(asked.empty());
        Cycles(3);
        ASSERT_EQ(manager->GetCurrentForm(), single);
    }
}

TEST_F(CampaignScreensTest, ACampaignOrScenarioThatCannotBeReadIsRefusedWithItsQuotedName)
{
    // The campaign's archive is gone: nothing is listed and the selection
    // closes with the message.
    fs::remove(folder / "Campaigns" / "Brasshelm.vkd");
    OpenSelection();
    EXPECT_EQ(TakeMessage(), "text 7152\n\"Brasshelm\"");
    Cycles(3);
    EXPECT_EQ(scenarios->GetLineCount(), 0u);
    EXPECT_EQ(manager->GetCurrentForm(), single);
    // Without an archive path the opening stops before the mount, so whatever was on the data path
    // is left alone.
    EXPECT_TRUE(mounted.empty());

    // The third scenario's header does not read: its start is refused.
    MakeCampaign("Brasshelm", {{"One.scn", "The Ford"}, {"Two.scn", ""}, {"Three.scn", "Last Stand"}});
    // Two wins put the selection on the third scenario, the one whose header the lambda refuses.
    completed = Wide({"The Ford", "Two"});
    OpenSelection();
    ASSERT_EQ(manager->GetCurrentForm(), selection);
    EXPECT_EQ(Lines(scenarios), (std::vector<std::string>{"The Ford text 31807", "Two text 31807", "Last Stand"}));
    // An unreadable header does not hide the scenario or close the form. Its description stays
    // blank, and the refusal waits until Start is pressed.
    EXPECT_EQ(LabelText(description), "");
    Press(selection, kzvCampaignStart);
    // Here the message quotes the scenario's file and not the campaign. It is built on text 7152,
    // although the lambda returned 7153.
    EXPECT_EQ(TakeMessage(), "text 7152\n\"zvn1ve1s_Three.scn\"");
    EXPECT_EQ(hosted, 0);
}

TEST_F(CampaignScreensTest, ABuiltInCampaignWhoseFileChangedIsRefused)
{
    uint32_t sum = 0;
    ASSERT_TRUE(ZVComputeFileChecksum((folder / "Campaigns" / "Brasshelm.vkd").string(), sum));
    struct Case {
        const char* what;
        std::string table; // the texts 50 to 52 the string table has
        bool listed;
    };
    // The expected checksum is text 50 of the string table, written as number, tab and value. Only
    // a real number other than 1 that differs from the archive's checksum refuses the campaign; a
    // text that is missing or is not a number counts as nothing to compare with.
    const Case cases[] = {
        {"its own checksum", "50\t" + std::to_string(sum) + "\n", true},
        {"another checksum", "50\t" + std::to_string(sum + 1) + "\n", false},
        {"no checksum to compare with", "", true},
        {"1: not compared", "50\t1\n", true},
        {"not a number", "50\tabc\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first built-in campaign's number counts for it.
        EXPECT_EQ(ZVExpectedCampaignChecksum(UWideString("Mine")), 0u);
        // The fixture's string table with the case's texts.
        ScreenFixture::TearDown();
        // Only the base class was torn down, so the services and the archives on disk are still
        // there. The forms are new, and just the selection and two of its lists are made again;
        // the fixture's other form and control pointers are stale from here on.
        Start(Texts({7124, 7152, 31807}) + c.table);
        selection = AddForm(kzvFormCampaignScenarios, 10);
        scenarios = AddList(selection, kzvCampaignScenarioList);
        difficulty = AddList(selection, kzvCampaignDifficulty);
        ZVCampaignFormManager* state = ZVGetCampaignFormManager();
        // No button was pressed to choose a campaign, so the name that the refresh reads is set by
        // hand.
        state->mCampaignName = "Brasshelm";
        EXPECT_EQ(ZVRefreshCampaignSelection(selection, ZVExpectedCampaignChecksum(state->mCampaignName)), c.listed);
        // Nothing is won in this test, so an accepted campaign lists its first scenario alone and
        // a refused one lists nothing.
        EXPECT_EQ(scenarios->GetLineCount(), c.listed ? 1u : 0u);
        Cycles(2);
        if (!c.listed) {
            EXPECT_EQ(TakeMessage(), "text 7152\n\"Brasshelm\"");
        }
    }
}

// The program ends while a briefing stands over the selection: the
// campaign services are gone when the selection shows again, and it shows
// nothing and refuses nothing (a refusal then would outlive the program).
TEST_F(CampaignScreensTest, TheSelectionShownAgainAsTheProgramEndsRefusesNothing)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    ASSERT_NE(state, nullptr);
    state->mCampaignName = "Brasshelm";
    // Every campaign service is now an empty function, so the refresh has to notice that before it
    // calls one.
    ZVGetCampaignScreenServices() = ZVCampaignScreenServices();
    EXPECT_FALSE(ZVRefreshCampaignSelection(selection, 0));
    Cycles(2);
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(manager->GetCurrentForm(), single) << "nothing is opened or taken away";
}

TEST_F(CampaignScreensTest, TheCustomChooserListsTheFoldersCampaignsThatAreNotBuiltIn)
{
    // Only "Mine.VKD" passes, its extension matched in either case. "Brasshelm" and "vessik" are
    // built in, the latter recognised in lower case too; "notes.txt" has the wrong extension,
    // ".vkd" has no name, and "..\\x.vkd" names a folder.
    std::vector<UWideString> files = Wide({"Brasshelm.vkd", "Mine.VKD", "notes.txt", ".vkd", "..\\x.vkd", "vessik.vkd"});
    // The list is captured by reference, so changing files later in the test changes what the next
    // opening of the chooser finds.
    ZVGetCampaignScreenServices().listCampaignFiles = [&] { return files; };
    ZVUIESPECampaign().ProcessEvent(single, nullptr);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), chooser);
    EXPECT_EQ(Lines(campaigns), std::vector<std::string>{"Mine"});
    EXPECT_EQ(LabelText(chooserText), "About Mine");
    // A campaign whose archive cannot be opened says why.
    files = Wide({"Lost.vkd", "Mine.vkd"});
    // The open event is sent again to reread the folder. "Lost" has no archive but keeps its line;
    // being first, it is selected, and the message takes the place of its description.
    ZVUIECCCEFormOpen().ProcessEvent(chooser, nullptr);
    EXPECT_EQ(Lines(campaigns), (std::vector<std::string>{"Lost", "Mine"}));
    EXPECT_EQ(LabelText(chooserText), "text 7152");
    campaigns->ChangeSelectionIndex(1, true, false);
    Cycles(1);
    EXPECT_EQ(LabelText(chooserText), "About Mine");
    Press(chooser, kzvCustomCampaignOk);
    ASSERT_EQ(manager->GetCurrentForm(), selection);
    EXPECT_STREQ(static_cast<const char*>(ZVGetCampaignFormManager()->mCampaignName), "Mine");
    EXPECT_EQ(Lines(scenarios), std::vector<std::string>{"One"});
    Press(selection, kzvCampaignBack);
    // Back goes to the single-player screen and not to the chooser, which was closed when its OK
    // opened the selection.
    EXPECT_EQ(manager->GetCurrentForm(), single);

    files.clear();
    ZVUIESPECampaign().ProcessEvent(single, nullptr);
    Cycles(3);
    // With no campaign to list, text 7175 is shown without a quoted name, and closing it takes the
    // chooser away too.
    EXPECT_EQ(TakeMessage(), "text 7175");
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), single);
}

TEST_F(CampaignScreensTest, AWonScenarioLeadsToTheNextOneOfItsCampaign)
{
    struct Case {
        const char* campaign;
        const char* file;
        bool readable;
        const char* next; // null: none
    };
    // The next scenario follows the order inside the campaign, not the player's wins: completed is
    // empty throughout. "Three" is offered after "Two" although its header cannot be read, since
    // headers are not looked at here. A campaign name holding a folder finds nothing.
    const Case cases[] = {
        {"Brasshelm", "zvn1ve1s_One.scn", true, "Two"},   {"Brasshelm", "zvn1ve1s_Two.scn", true, "Three"},
        {"Brasshelm", "zvn1ve1s_Three.scn", true, nullptr}, // the last one
        {"Brasshelm", "zvn1ve1s_Gone.scn", true, nullptr},  // not in the campaign
        {"Brasshelm", "zvn1ve1s_One.scn", false, nullptr},  // no progress
        {"Missing", "zvn1ve1s_One.scn", true, nullptr},     {"..\\Brasshelm", "zvn1ve1s_One.scn", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + c.file);
        ZVGameOptions game;
        game.mCampaignName = c.campaign;
        game.mCampaignScenarioFile = c.file;
        // The last case leaves this true for the rest of the test.
        progressReadable = c.readable;
        UWideString next;
        ASSERT_EQ(ZVNextCampaignScenario(game, next), c.next != nullptr);
        if (c.next != nullptr) {
            // The game's file is "zvn1ve1s_One.scn", but the answer is the bare "Two", the form
            // that ZVStartCampaignScenario takes.
            EXPECT_STREQ(static_cast<const char*>(next), c.next);
        }
    }
    // The next scenario's briefing is prepared as a campaign game.
    ASSERT_TRUE(ZVStartCampaignScenario(UWideString("Brasshelm"), UWideString("Two")));
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    EXPECT_TRUE(briefing->mCampaignGame);
    EXPECT_EQ(briefing->mScenarioFile, "zvn1ve1s_Two.scn");
    EXPECT_STREQ(static_cast<const char*>(briefing->mCampaignScenarioName), "Two");
    EXPECT_EQ(briefing->mCampaignScenarioNumber, 2);
    EXPECT_STREQ(static_cast<const char*>(briefing->GetText(kzvScenarioInstructions)), "Brief Two");
    // The game is left for the briefing.
    Cycles(3);
    EXPECT_EQ(manager->GetFormStack().back(), ZVGetForm(kzvFormBriefing));
    // The scenario exists in the campaign, but its header is refused, so no briefing is prepared.
    EXPECT_FALSE(ZVStartCampaignScenario(UWideString("Brasshelm"), UWideString("Three")));
    // The readScenario lambda would accept "Gone", so this refusal comes from looking the name up
    // in the campaign.
    EXPECT_FALSE(ZVStartCampaignScenario(UWideString("Brasshelm"), UWideString("Gone")));
}

TEST_F(CampaignScreensTest, AWonScenarioAsksWhetherToPlayTheNextOne)
{
    // The question is asked about the game being played, so the names go into the world's own
    // options and not into gGameOptions.
    gWorld.mGameOptions.mCampaignName = "Brasshelm";
    gWorld.mGameOptions.mCampaignScenarioFile = "zvn1ve1s_One.scn";
    // No: the offered name is only freed, nothing is prepared.
    ui->ScenarioEnded(1, true);
    Cycles(2);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(LabelText(box->GetMessageLabel()).find("10077"), std::string::npos);
    EXPECT_NE(std::string(static_cast<const char*>(box->GetFirstButtonText())).find("33231"), std::string::npos);
    box->GetNoButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(manager->GetFormStack().back(), single);
    EXPECT_FALSE(ZVGetScenarioBriefingManager()->mCampaignGame);
    // Yes: the next scenario's briefing is prepared.
    ui->ScenarioEnded(1, true);
    Cycles(2);
    // The first box was closed by its No button. The pointer must be fetched again before it is
    // used.
    box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(manager->GetFormStack().back(), ZVGetForm(kzvFormBriefing));
    EXPECT_TRUE(ZVGetScenarioBriefingManager()->mCampaignGame);
    EXPECT_EQ(ZVGetScenarioBriefingManager()->mScenarioFile, "zvn1ve1s_Two.scn");
    // The last scenario won: no question.
    UIForm* top = manager->GetFormStack().back();
    gWorld.mGameOptions.mCampaignScenarioFile = "zvn1ve1s_Three.scn";
    ui->ScenarioEnded(1, true);
    Cycles(2);
    // An unchanged top of the stack shows that no box was opened: "Three" has no successor to
    // offer.
    EXPECT_EQ(manager->GetFormStack().back(), top);
    // The fixture's TearDown resets gGameOptions; the world's copy, changed by this test, is put
    // back here.
    gWorld.mGameOptions = ZVGameOptions();
}

} // namespace

// The end of a campaign game takes the campaign's archive off the data
// path: the next scenario's header and the scenario itself are read from
// the archive mounted again.
TEST_F(CampaignScreensTest, TheNextScenarioIsReadAndStartedFromTheCampaignsArchiveMountedAgain)
{
    // The scenario archive the data path holds now.
    std::string current;
    ZVCampaignScreenServices& s = ZVGetCampaignScreenServices();
    // Remembers which archive was mounted last, so emptying current acts as the data path losing
    // the campaign.
    s.mountArchive = [&](const std::string& path) {
        current = fs::path(path).filename().string();
        return true;
    };
    // A copy of SetUp's lambda, captured by value below. Going through s.readScenario instead
    // would make the new function call itself without end.
    const auto readFromArchive = s.readScenario;
    s.readScenario = [&, readFromArchive](const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media,
                                          std::string& path) {
        // A header can be read only while the campaign's archive is the mounted one, so the start
        // below succeeds only if it mounts before it reads.
        return current == "Brasshelm.vkd" ? readFromArchive(file, options, media, path) : long(ZVCampaign::kCannotOpen);
    };
    // This first value differs from an empty current, so a host call that never came can be told
    // from one made without the archive.
    std::string hostedFrom = "nothing hosted";
    ZVGetScenarioServices().hostScenario = [&] { hostedFrom = current; };

    ASSERT_TRUE(ZVStartCampaignScenario(UWideString("Brasshelm"), UWideString("Two")));
    Cycles(3);
    EXPECT_EQ(manager->GetFormStack().back(), ZVGetForm(kzvFormBriefing));
    // The ended game is cleared as the briefing opens; its Start hosts the
    // scenario with the campaign's archive on the data path again.
    current.clear();
    // The event gets neither form nor control: what to start comes from the prepared briefing.
    ZVUIESIEStart().ProcessEvent(nullptr, nullptr);
    EXPECT_EQ(hostedFrom, "Brasshelm.vkd");

    // An archive that cannot be mounted starts nothing.
    s.mountArchive = [](const std::string&) { return false; };
    // Emptied again so that the earlier mount cannot make the header readable when the new mount
    // fails.
    current.clear();
    EXPECT_FALSE(ZVStartCampaignScenario(UWideString("Brasshelm"), UWideString("Two")));
}
