// The scenario load screen and the briefing: a readable scenario without a
// password is set up and started through the briefing's start; refusals are
// shown; the list fills as the screen opens; the briefing shows what the
// scenario has, its pages, and goes back where it came from.
#include <gtest/gtest.h>

#include <set>

#include "ScreenFixture.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// A background that draws nothing: the briefing only shows and hides it.
class Plain : public UIBackground {
public:
    Plain(unsigned long id, UIForm* form) : UIBackground(id, UILayoutUtility(), form, 1, true) {}
    // Reports success without touching a file, so the briefing can be opened with no picture data
    // at hand.
    long LoadBackground() override { return 0; }
    long DrawBackground(const GERectangle&) override { return 0; }
    long UnloadBackground() override { return 0; }
};

// Builds a bare load screen and a bare briefing form and replaces the scenario services with
// lambdas that record their calls. Pick takes the path from a list line through play to a start or
// a refusal; PrepareBriefing followed by OpenBriefing goes straight to the briefing with chosen
// media. The two paths share the scenario briefing manager, which holds the media, the files found
// for them and the flags telling how the briefing was opened. The files a test needs must be in
// the set before either path runs, because they are looked up when the media are handed over.
class ScenarioLoadTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({7075, 7076, 7077, 7153, 10013, 10070}));
        // Playing a scenario overwrites this global setting, so the old value is kept for TearDown
        // to put back.
        savedLast = gRegistrySettings.mLastScenarioFile;
        briefing = AddForm(kzvFormBriefing, 10);
        form = AddForm(kzvFormScenarioLoad, 8);
        // One name for each outcome of the reader below: Pass can be played, Locked is read but
        // carries a password, Gone cannot be read.
        std::vector<UWideString> names = {UWideString("Pass"), UWideString("Locked"), UWideString("Gone")};
        list = Put(form, 3, new UILBString(3, names, &style, false, GERectangle(0L, 0L, 200L, 200L), form, 3, 0, 0, 1));
        // Every test starts with the load screen on top, so any message box found there later came
        // from the test's own action.
        manager->Push(form, false);
        Cycles(1);
        ZVScenarioServices& services = ZVGetScenarioServices();
        services.readScenario = [this](const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media,
                                       std::string& path) -> long {
            // Noted before the outcome is decided, so an empty record proves that the reader was
            // never called, not merely that it failed.
            read.push_back(static_cast<const char*>(file));
            // A result other than 0 is the id of the text to show: 7153 comes up as "text 7153".
            if (file == "Gone.scn") return 7153;
            // Still returns 0: the file is readable, and refusing it for its password is left to
            // the caller.
            if (file == "Locked.scn") options.mCampaignPassword = "secret";
            media = ZVSMMediaStrings();
            media.mInstructions = "Hold the pass.";
            media.mPicture = "pass";
            path = std::string("data\\Scenarios\\") + static_cast<const char*>(file);
            return 0;
        };
        services.hostScenario = [this] { ++hosted; };
        services.findFile = [this](const std::string& relative) {
            // Answers with the full path for a listed file and an empty string otherwise:
            // "Sounds\\tale.mp3" gives "data\\Sounds\\tale.mp3". The set compares exactly, so
            // letter case counts.
            return files.count(relative) != 0 ? "data\\" + relative : std::string();
        };
        services.playNarration = [this](const std::string& path) {
            playing.push_back(path);
            // A fixed handle, which the tests look for again as the current narration and as the
            // one stopped.
            return 7L;
        };
        services.stopNarration = [this](long handle) { stopped.push_back(handle); };
        services.loadInPlace = [this](const std::string& path) { inPlace.push_back(path); };
    }
    void TearDown() override
    {
        gRegistrySettings.mLastScenarioFile = savedLast;
        // These lambdas hold the fixture's pointer and must be gone before it is.
        ZVGetScenarioServices() = ZVScenarioServices();
        ZVGetSaveServices() = ZVSaveServices();
        {
            // The inner block ends the write hold before the base class tears down the forms.
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = ZVGameOptions();
        }
        ScreenFixture::TearDown();
    }
    // Selects a line, fires play and returns the text of the message box, or an empty string when
    // none came up. The box is closed again, so the load screen is back on top and picks can
    // follow one another.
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
    // The briefing with its controls and backgrounds, the scenario's media
    // as given, opened over the load screen.
    ZVUISCIFormManager* PrepareBriefing(std::vector<std::pair<ZVScenarioText, const char*>> texts)
    {
        // Opening shows or hides buttons by these indices, so they have to exist before the form
        // is pushed.
        for (unsigned long i : {0ul, 1ul, 2ul, 3ul, 4ul, 5ul, 6ul}) AddButton(briefing, i);
        textBox = AddLabel(briefing, kzvBriefingTextBox);
        title = AddLabel(briefing, kzvBriefingTitle);
        title->SetDisplayMode(0);
        briefing->AddBackground(new Plain(kzvBriefingTextPanel, briefing));
        briefing->AddBackground(new Plain(kzvBriefingCover, briefing));
        // A form made by hand has no events of its own; without these two, opening would fill
        // nothing and closing would neither stop the narration nor remove the picture.
        ZVBindFormOpenEvent(briefing, manager->CreateFormEvent(kzvBriefingOpenEvent));
        ZVBindFormCloseEvent(briefing, manager->CreateFormEvent(kzvBriefingCloseEvent));
        ZVUISCIFormManager* m = ZVGetScenarioBriefingManager();
        ZVSMMediaStrings media;
        // GetText points into the media object, so this writes the text in place. Kinds not given
        // stay empty and count as nothing to show.
        for (const auto& [which, text] : texts) *media.GetText(uint32_t(which)) = text;
        // Looks up the picture, movie and narration files at once, which is why a test fills the
        // file set before calling this function.
        m->SetMedia(media);
        m->mScenarioFile = "data\\Scenarios\\Pass.scn";
        return m;
    }
    void OpenBriefing()
    {
        manager->Push(briefing, false);
        Cycles(4);
    }
    // Display mode 0 means hidden. The control must exist, as the pointer is not checked.
    bool Shown(unsigned long index) { return briefing->GetControl(index)->GetDisplayMode() != 0; }

    UIStyledText style;
    UIForm* briefing = nullptr;
    UIForm* form = nullptr;
    UILBString* list = nullptr;
    UITextLabel* textBox = nullptr;
    UITextLabel* title = nullptr;
    int hosted = 0;
    std::set<std::string> files;
    std::vector<std::string> read, playing, inPlace;
    std::vector<long> stopped;
    UWideString savedLast;
};

TEST_F(ScenarioLoadTest, APlainScenarioIsSetUpAndStarted)
{
    files = {"Scenarios\\pass.jpg"};
    EXPECT_EQ(Pick(0), "");
    EXPECT_EQ(hosted, 1);
    // Hides the fixture's form manager of the same name for the rest of this test.
    ZVUISCIFormManager* manager = ZVGetScenarioBriefingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->HasBriefingMedia());
    EXPECT_EQ(std::string(manager->GetText(kzvScenarioInstructions)), "Hold the pass.");
    EXPECT_EQ(manager->mPictureFile, "Scenarios\\pass.jpg");
    EXPECT_EQ(manager->mScenarioFile, "data\\Scenarios\\Pass.scn");
    // Taken only once Pick has finished, when nothing is left that has to write the options.
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, 1);
    EXPECT_EQ(std::string(gGameOptions.mMapType), "Pass.scn");
    EXPECT_FALSE(gGameOptions.mMultiplayer);
    // The list's name is remembered, without the extension that the map type above carries.
    EXPECT_EQ(std::string(gRegistrySettings.mLastScenarioFile), "Pass");
}

TEST_F(ScenarioLoadTest, PasswordsAndUnreadableFilesAreRefused)
{
    EXPECT_EQ(Pick(1), "text 10070");
    // The reader's own result becomes the message, unlike the password's text, which the screen
    // chooses itself.
    EXPECT_EQ(Pick(2), "text 7153");
    EXPECT_EQ(hosted, 0);
    ZVUISCIFormManager* manager = ZVGetScenarioBriefingManager();
    ASSERT_NE(manager, nullptr);
    // The reader did deliver instructions for Locked, yet a refused scenario must leave nothing
    // behind in the briefing.
    EXPECT_FALSE(manager->HasBriefingMedia());
    // A picture file alone is enough to count as media, and Reset has to clear it as well.
    manager->mPictureFile = "x.jpg";
    EXPECT_TRUE(manager->HasBriefingMedia());
    manager->Reset();
    EXPECT_FALSE(manager->HasBriefingMedia());
}

TEST_F(ScenarioLoadTest, ANameFromTheListThatIsNotPlainIsNotRead)
{
    list->AppendLine(UWideString("..\\..\\elsewhere"));
    EXPECT_EQ(Pick(3), "text 7153");
    // The message is the one for an unreadable file, so only the empty record shows that the name
    // was turned down before any reading.
    EXPECT_EQ(read, (std::vector<std::string>{}));
    EXPECT_EQ(hosted, 0);
}

TEST_F(ScenarioLoadTest, OpeningListsTheScenariosWithTheLastOnePlayedSelected)
{
    std::vector<std::string> asked;
    ZVGetSaveServices().listFiles = [&](const UWideString& folder, const UWideString& extension) {
        asked.push_back(std::string(folder) + std::string(extension));
        return std::vector<UWideString>{UWideString("Coast"), UWideString("Ford"), UWideString("Pass")};
    };
    const struct {
        const char* last;
        unsigned long selected;
    } cases[] = {{"Ford", 1}, {"Missing", 0}, {"", 0}};
    for (const auto& c : cases) {
        gRegistrySettings.mLastScenarioFile = c.last;
        UIEvent* open = manager->CreateFormEvent(kzvScenarioLoadOpenEvent);
        ASSERT_NE(open, nullptr);
        // The opening event is run directly on the form that is already open, which fills the list
        // again without closing it.
        open->ProcessEvent(form, nullptr);
        open->Dereference();
        // Three on each round: opening replaces the lines, where appending would give 6 on the
        // second.
        ASSERT_EQ(list->GetLineCount(), 3u);
        unsigned long line = 9;
        ASSERT_EQ(list->GetCurrentSelection(line), 0);
        EXPECT_EQ(line, c.selected) << c.last;
    }
    EXPECT_EQ(asked.front(), "data\\Scenarios\\.scn");
    // No scenarios: an empty list, nothing selected, nothing to play.
    ZVGetSaveServices().listFiles = [](const UWideString&, const UWideString&) { return std::vector<UWideString>{}; };
    UIEvent* open = manager->CreateFormEvent(kzvScenarioLoadOpenEvent);
    open->ProcessEvent(form, nullptr);
    open->Dereference();
    EXPECT_EQ(list->GetLineCount(), 0u);
    // Play with no selection does nothing at all: no message box, no reading.
    Fire(form, 101);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), form);
    EXPECT_TRUE(read.empty());
}

TEST_F(ScenarioLoadTest, CancelGoesBackToTheFormThatOpenedIt)
{
    UIForm* under = AddForm(kzvFormSinglePlayer, 1);
    UIForm* other = AddForm(kzvFormInGame, 1);
    // SetUp pushed the load screen alone; it is put back on top of another form so that cancel has
    // somewhere to return to.
    manager->PopAll();
    manager->Push(under, false);
    manager->Push(form, false);
    Cycles(2);
    ZVSetScenarioLoadReturnForm(nullptr);
    // Set here to prove that cancelling drops a pending restart, which would otherwise steer the
    // next briefing.
    ZVGetScenarioBriefingManager()->mRestartInPlace = true;
    Fire(form, 103);
    Cycles(6);
    EXPECT_EQ(manager->GetCurrentForm(), under);
    EXPECT_FALSE(ZVGetScenarioBriefingManager()->mRestartInPlace);
    manager->Push(form, false);
    Cycles(2);
    // A return form that was set wins over the form underneath, even though this one was never
    // pushed.
    ZVSetScenarioLoadReturnForm(other);
    Fire(form, 103);
    Cycles(6);
    EXPECT_EQ(manager->GetCurrentForm(), other);
    // The setting outlives the test and TearDown does not clear it, so it must not keep pointing
    // at this fixture's form.
    ZVSetScenarioLoadReturnForm(nullptr);
}

TEST_F(ScenarioLoadTest, DeleteRemovesTheSelectedScenarioOfItsList)
{
    std::vector<std::string> deleted;
    ZVGetSaveServices().deleteFile = [&](const UWideString& folder, const UWideString& file) {
        deleted.push_back(std::string(folder) + std::string(file));
        return true;
    };
    list->ChangeSelectionIndex(1, false, false);
    Fire(form, 104);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 10013");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(deleted, (std::vector<std::string>{"data\\Scenarios\\Locked.scn"}));
    EXPECT_EQ(list->GetLineCount(), 2u);
}

TEST_F(ScenarioLoadTest, ABriefingWithOnlyAPictureShowsItBehindTheControls)
{
    files = {"Scenarios\\coast.tga"};
    ZVUISCIFormManager* m = PrepareBriefing({{kzvScenarioPicture, "coast"}});
    // The media name only "coast"; the extension comes from the file found, .tga here and .jpg in
    // the test of the plain scenario.
    EXPECT_EQ(m->mPictureFile, "Scenarios\\coast.tga");
    OpenBriefing();
    EXPECT_TRUE(Shown(kzvBriefingMapButton));
    EXPECT_FALSE(Shown(kzvBriefingMovieButton));
    EXPECT_TRUE(Shown(kzvBriefingStartButton));
    UIBackground* picture = briefing->GetBackgroundByID(kzvBriefingPictureBackground);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetDrawPriority(), 0u);
    auto* full = dynamic_cast<UIBFull*>(picture);
    ASSERT_NE(full, nullptr);
    // The background holds its texture name in lower case, while the manager keeps the path as it
    // was looked up.
    EXPECT_EQ(std::string(full->GetTextureFileName()), "scenarios\\coast.tga");
    EXPECT_FALSE(briefing->GetBackgroundByID(kzvBriefingCover)->GetIsVisible());
    // Not started: the player reads first; the first page is the briefing.
    EXPECT_EQ(hosted, 0);
    EXPECT_EQ(LabelText(title), "text 7075");
    EXPECT_TRUE(playing.empty());
    // Closing takes the picture away.
    manager->Pop(false);
    Cycles(4);
    // The picture is added at opening and has to go at closing, or the next briefing would find it
    // still there.
    EXPECT_EQ(briefing->GetBackgroundByID(kzvBriefingPictureBackground), nullptr);
}

TEST_F(ScenarioLoadTest, ABriefingWithNothingToShowStartsTheScenarioAtOnce)
{
    // A name is not something to show, so the scenario starts without the start event being fired.
    PrepareBriefing({{kzvScenarioName, "Pass"}});
    OpenBriefing();
    EXPECT_EQ(hosted, 1);
    EXPECT_EQ(LabelText(textBox), "");
}

TEST_F(ScenarioLoadTest, ThePagesShowTheirTitleAndText)
{
    PrepareBriefing({{kzvScenarioInstructions, "Hold the pass."}, {kzvScenarioHints, "Wall it."},
                     {kzvScenarioHistory, "Long ago."}});
    OpenBriefing();
    EXPECT_EQ(LabelText(textBox), "Hold the pass.");
    EXPECT_FALSE(Shown(kzvBriefingMapButton));
    const struct {
        uint32_t id;
        const char* title;
        // The instructions come last because they are already on show after opening; fired first,
        // their event would change nothing that could be checked.
        const char* text;
    } pages[] = {{96, "text 7077", "Wall it."}, {97, "text 7076", "Long ago."}, {95, "text 7075", "Hold the pass."}};
    for (const auto& page : pages) {
        Fire(briefing, page.id);
        Cycles(2);
        EXPECT_EQ(LabelText(title), page.title);
        EXPECT_TRUE(Shown(kzvBriefingTitle));
        EXPECT_EQ(LabelText(textBox), page.text);
        EXPECT_TRUE(briefing->GetBackgroundByID(kzvBriefingTextPanel)->GetIsVisible());
    }
    // The map uncovers the picture.
    Fire(briefing, 98);
    Cycles(2);
    EXPECT_FALSE(Shown(kzvBriefingTitle));
    EXPECT_EQ(LabelText(textBox), "");
    EXPECT_FALSE(briefing->GetBackgroundByID(kzvBriefingTextPanel)->GetIsVisible());
    // Start hosts the scenario.
    Fire(briefing, 100);
    Cycles(2);
    EXPECT_EQ(hosted, 1);
}

TEST_F(ScenarioLoadTest, TheNarrationPlaysAndClosingStopsIt)
{
    files = {"Sounds\\tale.mp3"};
    PrepareBriefing({{kzvScenarioNarration, "tale"}});
    OpenBriefing();
    // This button also shows for a narration without a movie.
    EXPECT_TRUE(Shown(kzvBriefingMovieButton));
    EXPECT_EQ(playing, (std::vector<std::string>{"data\\Sounds\\tale.mp3"}));
    EXPECT_EQ(ZVGetBriefingNarration(), 7);
    manager->Pop(false);
    Cycles(4);
    EXPECT_EQ(stopped, (std::vector<long>{7}));
    // -1 stands for no narration; the handle must be forgotten at closing so that it is not
    // stopped twice.
    EXPECT_EQ(ZVGetBriefingNarration(), -1);
}

TEST_F(ScenarioLoadTest, TheMoviePlaysBeforeTheNarrationAndTheBriefingGoesOnAfterIt)
{
    // Played to its end, skipped or impossible to play (no player, or one
    // that fails): the buttons come on, the narration starts after the movie
    // and the first page shows.
    const struct {
        const char* how;
        bool service;
        bool plays;
    } cases[] = {{"played", true, true}, {"unplayable", true, false}, {"no player", false, false}};
    files = {"Movies\\siege.bik", "Sounds\\tale.mp3"};
    ZVUISCIFormManager* m = PrepareBriefing(
        {{kzvScenarioMovie, "siege"}, {kzvScenarioNarration, "tale"}, {kzvScenarioInstructions, "Hold."}});
    EXPECT_EQ(m->mMovieFile, "data\\Movies\\siege.bik");
    // A copy, handed back through SetMedia at the start of each round so that all three begin with
    // the same media.
    const ZVSMMediaStrings media = m->mMediaStrings;
    UIEntityGroup* group = briefing->GetEntityGroup(0);
    ASSERT_NE(group, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        m->SetMedia(media);
        playing.clear();
        stopped.clear();
        std::vector<std::string> movies;
        // 99 cannot pass for the expected 0 if the movie service is never called.
        size_t narrationsAtMovie = 99;
        // Drops the last round's lambda, which refers to variables of that round. The final case
        // has no player, so none is left after the loop.
        ZVGetScenarioServices().playMovie = nullptr;
        if (c.service) {
            ZVGetScenarioServices().playMovie = [&, c](const std::string& path) {
                movies.push_back(path);
                // Narrations started less those stopped gives those still running: at the replay 1
                // - 1 = 0, so the two never sound together.
                narrationsAtMovie = playing.size() - stopped.size();
                return c.plays;
            };
        }
        OpenBriefing();
        EXPECT_TRUE(Shown(kzvBriefingMovieButton));
        if (c.service) {
            EXPECT_EQ(movies, (std::vector<std::string>{"data\\Movies\\siege.bik"}));
            EXPECT_EQ(narrationsAtMovie, 0u);
        }
        // Checked in each case: a movie that fails or has no player must not leave the controls
        // switched off.
        EXPECT_TRUE(group->GetIsEnabled());
        EXPECT_EQ(playing, (std::vector<std::string>{"data\\Sounds\\tale.mp3"}));
        EXPECT_EQ(LabelText(textBox), "Hold.");
        // The movie button plays it again: the narration stops for it and
        // starts once more afterwards.
        Fire(briefing, 99);
        Cycles(3);
        if (c.service) {
            EXPECT_EQ(movies.size(), 2u);
            EXPECT_EQ(narrationsAtMovie, 0u);
        }
        // Outside the condition on purpose: even without a player the button stops the narration
        // once and starts it again, making two starts.
        EXPECT_EQ(stopped, (std::vector<long>{7}));
        EXPECT_EQ(playing.size(), 2u);
        manager->Pop(false);
        Cycles(4);
    }
}

TEST_F(ScenarioLoadTest, BackAndStartFollowWhereTheBriefingWasOpened)
{
    UIForm* inGame = AddForm(kzvFormInGame, 1);
    // Going back after a restart in place leads to this form, which has to be known to the manager
    // first.
    manager->mInGameForm = inGame;
    const struct {
        bool duringGame, restart, campaign;
        UIForm* expected; // null: the form under the briefing
        size_t hostedAfterStart, loadedInPlace;
    } cases[] = {
        {true, false, false, nullptr, 0, 0},
        {false, true, false, inGame, 0, 1},
        {false, false, true, nullptr, 1, 0},
        {false, false, false, form, 1, 0},
    };
    // With no text the briefing would start the scenario as it opens, and the counts after the
    // start event would be wrong.
    PrepareBriefing({{kzvScenarioInstructions, "Hold the pass."}});
    UIForm* under = AddForm(kzvFormCampaignScenarios, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duringGame << c.restart << c.campaign);
        // Going back leaves a different form on top from case to case, so each round builds the
        // stack anew.
        manager->PopAll();
        manager->Push(under, false);
        Cycles(1);
        ZVUISCIFormManager* m = ZVGetScenarioBriefingManager();
        m->mViewedDuringGame = c.duringGame;
        m->mRestartInPlace = c.restart;
        m->mCampaignGame = c.campaign;
        hosted = 0;
        inPlace.clear();
        OpenBriefing();
        EXPECT_EQ(Shown(kzvBriefingStartButton), !c.duringGame);
        // Fired even where the button is hidden: during a game it must neither host nor load.
        Fire(briefing, 100);
        Cycles(2);
        EXPECT_EQ(size_t(hosted), c.hostedAfterStart);
        EXPECT_EQ(inPlace.size(), c.loadedInPlace);
        // Set again so that going back is judged by the same flags, whatever the start event did
        // to them.
        m->mViewedDuringGame = c.duringGame;
        m->mRestartInPlace = c.restart;
        Fire(briefing, 94);
        Cycles(6);
        // In the plain case the load screen is expected although it is not under the briefing; a
        // null entry stands for the form that is.
        EXPECT_EQ(manager->GetCurrentForm(), c.expected != nullptr ? c.expected : under);
    }
    // The form belongs to this test, so the manager must not keep its pointer.
    manager->mInGameForm = nullptr;
}

} // namespace
