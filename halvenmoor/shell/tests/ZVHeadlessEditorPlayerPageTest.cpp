// The sample scenario opened as the editor opens a file, its computer
// player edited on the editor's player page (a start epoch, a civilisation
// it offers, an end epoch, resources, a colour and the computer player's
// behaviour), the scenario-wide settings changed, saved as the editor
// saves and started as the scenario screens start a scenario: the game's
// players and settings are the ones the page chose.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/editor/ZVSEPlayerRow.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEPlayerTech.h"
#include "halvenmoor/editor/ZVSESettingsPanel.h"
#include "halvenmoor/editor/tests/EditorFixture.h"
#include "halvenmoor/hud/ZVUIBColor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kEdited = 2; // the sample's computer town
constexpr int32_t kCivilization = 3, kStart = 6, kEnd = 8, kColor = 5;

class HeadlessEditorPlayerPage : public HeadlessSampleGame, protected HeadlessScratchSaves, protected EditorRig {
protected:
    void TearDown() override
    {
        if (editor != nullptr) StopEditor();
        ZVWorld::SetSightSwitch(true);
        gStartupDirectory = mOldDirectory;
        HeadlessSampleGame::TearDown();
    }
    std::filesystem::path Scenarios() const { return std::filesystem::path(mFolder->Path()) / "data" / "Scenarios"; }
    static ZVPlayer* Player(uint32_t p) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)); }
    UWideString mOldDirectory = gStartupDirectory;
};

} // namespace

TEST_F(HeadlessEditorPlayerPage, APlayerEditedOnThePageStartsTheGameAsChosen)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    std::filesystem::copy_file(std::filesystem::path(GameFolder()) / "data" / "Scenarios" / "Ford.scn",
                               Scenarios() / "Ford.scn");
    // The scenario opened as the editor opens one.
    End();
    AttachFreshSimulation();
    ZVWorld::SetSightSwitch(false);
    ASSERT_EQ(ZVLoadGame(UWideString("Ford.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ZVPlayer* town = Player(kEdited);
    ASSERT_NE(town, nullptr);
    ASSERT_NE(town->GetComputerPlayer(), nullptr) << "the sample's second player is a computer";
    ASSERT_NE(town->GetTechTree(), nullptr);
    ASSERT_NE(town->GetTechTree()->mCivilisation, kCivilization);

    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
    ASSERT_NE(page, nullptr);
    page->Refresh();
    ZVSEPSPlayerRow* row = page->GetRow(kEdited);
    ASSERT_NE(row, nullptr);
    // The civilisations tab: the start chosen, then a civilisation it offers
    // (queued at once) and an end.
    page->ShowTab(1);
    EXPECT_EQ(row->GetStartEpochCombo()->GetDisplayMode(), 1ul);
    row->GetStartEpochCombo()->SetCurrentSelection(kStart - kzvSEFirstEpoch);
    const std::vector<int32_t> offered = ZVSECivilizationIdsFor(kStart);
    const auto at = std::find(offered.begin(), offered.end(), kCivilization);
    ASSERT_NE(at, offered.end());
    row->GetCivilizationCombo()->SetCurrentSelection(static_cast<unsigned long>(at - offered.begin()));
    EXPECT_EQ(row->GetChosenCivilization(), kCivilization);
    // The end list runs from the start: the end's line is its distance.
    row->GetEndEpochCombo()->SetCurrentSelection(kEnd - kStart);
    EXPECT_EQ(row->GetEndEpoch(), kEnd);
    ui->ExecuteActions();
    EXPECT_EQ(town->GetTechTree()->mCivilisation, kCivilization) << "the civilisation is changed at once";
    // The names tab: resources and colour.
    page->ShowTab(0);
    EXPECT_EQ(row->GetResourceBox(0)->GetDisplayMode(), 1ul);
    EXPECT_EQ(row->GetResourceBox(4)->GetDisplayMode(), 0ul) << "the fifth resource stays hidden";
    row->GetResourceBox(0)->SetText(UWideString("1234"));
    row->GetResourceBox(1)->SetText(UWideString(""));
    row->GetColorButton()->SetColorIndex(kColor);
    // The behaviour tab: a computer player's switches and citizen target.
    page->ShowTab(2);
    EXPECT_EQ(row->GetBehaviourBox(0)->GetDisplayMode(), 1ul);
    EXPECT_EQ(page->GetRow(1)->GetBehaviourBox(0)->GetDisplayMode(), 0ul) << "the human has no behaviour";
    row->GetBehaviourBox(2)->SetCheckedWithoutEventTrigger(false); // timed attacks
    row->GetBehaviourBox(6)->SetCheckedWithoutEventTrigger(true);  // ignore the humans
    row->GetCitizenSlider()->SetCurrentRangeValue(30);
    // The technologies tab: for the town picked in the editor's player box,
    // a technology that others need is disabled, and they with it.
    editor->GetPlayerComboBox()->SetCurrentSelection(kEdited - 1);
    page->ShowTab(3);
    ZVSEPSTechSection* tech = page->GetTechSection();
    EXPECT_EQ(editor->GetPlayerComboBox()->GetDisplayMode(), 1ul);
    ZVTechTree* tree = town->GetTechTree();
    int32_t needed = 0;
    std::vector<int32_t> dependants;
    std::vector<int32_t> all;
    tree->GetAllNodes(all);
    std::vector<int32_t> available;
    // The first category whose list holds an entry another entry needs.
    for (uint32_t k = 0; k < 4 && needed == 0; ++k) {
        tech->GetCategoryRadio(k)->Check();
        ASSERT_EQ(tech->GetCategory(), k);
        available = tech->GetAvailable()->GetIds();
        for (size_t line = 0; line < available.size() && needed == 0; ++line)
            for (int32_t other : all) {
                const ZVTechTreeNode* node = tree->GetNode(other);
                if (node == nullptr || node->mData == nullptr || other == available[line]) continue;
                const auto& needs = node->Data().mPrerequisites;
                if (std::find(needs.begin(), needs.end(), available[line]) == needs.end()) continue;
                needed = available[line];
                dependants.push_back(other);
            }
    }
    ASSERT_NE(needed, 0) << "some listed technology is needed by another";
    const auto line = std::find(available.begin(), available.end(), needed) - available.begin();
    // Selected, the entry marks the shown entries that need it.
    tech->GetAvailable()->ChangeSelectionIndex(static_cast<unsigned long>(line), false, false);
    ASSERT_EQ(tech->GetAvailable()->CopyData(), 0);
    {
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < available.size(); ++i)
            if (static_cast<long>(i) != line && tree->GetNode(available[i])->RequiresTechnology(needed))
                expected.push_back(static_cast<uint32_t>(i));
        // (The list shows every line or scrolls: compare those it shows.)
        const std::vector<uint32_t>& marked = tech->GetAvailable()->GetRelatedLines();
        for (uint32_t offset : marked) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), offset), expected.end());
        }
        if (tech->GetAvailable()->GetNumLines() <= 18) {
            EXPECT_EQ(marked, expected);
        }
    }
    // ">" with no selection moves nothing; with the line selected, it moves.
    tech->GetAvailable()->ClearSelection();
    tech->QueueMove(kzvSEPTDisableOne);
    ui->ExecuteActions();
    EXPECT_EQ(tree->GetNode(needed)->mScenEditorObsoleted, 0);
    tech->GetAvailable()->ChangeSelectionIndex(static_cast<unsigned long>(line), false, false);
    tech->QueueMove(kzvSEPTDisableOne);
    ui->ExecuteActions();
    EXPECT_EQ(tree->GetNode(needed)->mScenEditorObsoleted, 1);
    for (int32_t other : dependants) EXPECT_EQ(tree->GetNode(other)->mScenEditorObsoleted, 1) << other;
    const std::vector<int32_t>& disabled = tech->GetDisabled()->GetIds();
    EXPECT_NE(std::find(disabled.begin(), disabled.end(), needed), disabled.end()) << "the lists follow";
    // A move whose lines the list no longer holds moves nothing.
    auto* stale = new ZVSEATechTree(0, 5000, kEdited, false);
    ui->AddAction(stale);
    ui->ExecuteActions();
    EXPECT_FALSE(stale->GetMoved());
    stale->Dereference();
    EXPECT_EQ(tree->GetNode(needed)->mScenEditorObsoleted, 1);
    // The settings tab: the unit limit and the difficulty.
    page->ShowTab(4);
    ZVSEPSSettingsPanel* settings = page->GetSettingsPanel();
    settings->GetUnitLimitSlider()->SetCurrentRangeValue(400);
    settings->GetDifficultySlider()->SetCurrentRangeValue(8);
    // The labels follow the sliders when the page is drawn: the units per
    // player are the limit shared by the scenario's players.
    page->Update();
    UWideString perPlayer;
    settings->GetUnitsPerPlayerLabel()->GetText(perPlayer, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(perPlayer)),
              std::to_string(400 / (gWorld.mScenarioPlayerCount - 1)));
    // The map option box stores what it shows, both ways.
    auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap());
    ASSERT_NE(map, nullptr);
    for (const bool on : {true, false}) {
        settings->GetBox(kzvSESPMapFlag)->SetCheckedWithoutEventTrigger(on);
        page->Apply();
        EXPECT_EQ((map->GetMapFlags() & 1u) != 0, on);
        page->Refresh();
        EXPECT_EQ(settings->GetBox(kzvSESPMapFlag)->GetIsChecked(), on);
    }
    page->Apply();

    const ZVCPParameters& edited = town->GetComputerPlayer()->GetParameters();
    EXPECT_EQ(town->GetResource(2), 1234);
    EXPECT_EQ(town->GetResource(3), 0) << "an empty box is 0";
    EXPECT_EQ(town->GetTechTree()->mStartEpoch, kStart);
    EXPECT_EQ(town->GetTechTree()->mEndEpoch, kEnd);
    EXPECT_EQ(edited.mTimedAttacksEnabled, 0);
    EXPECT_EQ(edited.mIgnoreHumanPlayers, 1);
    EXPECT_FLOAT_EQ(edited.mCitizenTargetCountPopLimitPercentage, 0.3f);
    EXPECT_EQ(gWorld.GetGameUnitLimit(), 400u);
    EXPECT_EQ(gWorld.mGameOptions.mDifficultySlider, 8);
    EXPECT_EQ(gWorld.mGameOptions.mDifficultyLevel, 2);
    EXPECT_EQ(gWorld.mGameOptions.mPlayerOptions[kEdited - 1].mColor, uint32_t(kColor));
    const GEColor chosen = ZVUIBColor::ColorOf(kColor);
    StopEditor();
    editor = nullptr;

    // Saved as the editor saves, then started as a scenario.
    ASSERT_EQ(ZVSaveGame(UWideString("Edited.scn"), 1234, true, UWideString(kzvScenariosFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ZVWorld::SetSightSwitch(true);
    gStartupDirectory = UWideString((mFolder->Path() + "/").c_str());
    ClearWorld();
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 1;
    options.SetMapType(UWideString("Edited.scn"));
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
    options.mPlayerOptions[0].mLocalFlag = 1;
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    ASSERT_NE(gGameState.mMap, nullptr);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AdoptTheGame();
    ZVPlayer* started = Player(kEdited);
    ASSERT_NE(started, nullptr);
    ASSERT_NE(started->GetComputerPlayer(), nullptr);
    ASSERT_NE(started->GetTechTree(), nullptr);
    EXPECT_EQ(started->GetTechTree()->mCivilisation, kCivilization);
    EXPECT_EQ(started->GetTechTree()->mStartEpoch, kStart);
    EXPECT_EQ(started->GetTechTree()->mEndEpoch, kEnd);
    EXPECT_EQ(started->GetResource(2), 1234);
    EXPECT_EQ(started->GetResource(3), 0);
    EXPECT_FLOAT_EQ(started->GetColor().GetRed(), chosen.GetRed());
    EXPECT_FLOAT_EQ(started->GetColor().GetGreen(), chosen.GetGreen());
    EXPECT_FLOAT_EQ(started->GetColor().GetBlue(), chosen.GetBlue());
    const ZVCPParameters& played = started->GetComputerPlayer()->GetParameters();
    EXPECT_EQ(played.mTimedAttacksEnabled, 0);
    EXPECT_EQ(played.mIgnoreHumanPlayers, 1);
    EXPECT_FLOAT_EQ(played.mCitizenTargetCountPopLimitPercentage, 0.3f);
    EXPECT_EQ(gWorld.GetGameUnitLimit(), 400u);
    ASSERT_NE(started->GetTechTree()->GetNode(needed), nullptr);
    EXPECT_EQ(started->GetTechTree()->GetNode(needed)->mScenEditorObsoleted, 1) << "disabled in the game";
    for (int32_t other : dependants)
        if (const ZVTechTreeNode* node = started->GetTechTree()->GetNode(other)) {
            EXPECT_EQ(node->mScenEditorObsoleted, 1) << other;
        }
    EXPECT_EQ(RunUntil([] { return false; }, 10).size(), 10u);
}

// The page read and applied without an edit, however often, changes no
// byte of the scenario: values its controls cannot show exactly (an
// unlisted difficulty, a colour or an epoch outside its lists, a citizen
// target between whole percents) stay as the file has them.
TEST_F(HeadlessEditorPlayerPage, ThePageVisitedWithoutAnEditChangesNothingOfTheScenario)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    std::filesystem::copy_file(std::filesystem::path(GameFolder()) / "data" / "Scenarios" / "Ford.scn",
                               Scenarios() / "Ford.scn");
    End();
    AttachFreshSimulation();
    ZVWorld::SetSightSwitch(false);
    ASSERT_EQ(ZVLoadGame(UWideString("Ford.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // Values the lists cannot show exactly.
    ZVPlayer* town = Player(kEdited);
    ASSERT_NE(town, nullptr);
    ASSERT_NE(town->GetComputerPlayer(), nullptr);
    town->GetComputerPlayer()->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.305f;
    town->SetColor(GEColor(0.3f, 0.2f, 0.1f));
    gWorld.mGameOptions.mDifficultySlider = 0;
    const auto save = [&] {
        EXPECT_EQ(ZVSaveGame(UWideString("Same.scn"), 1234, true, UWideString(kzvScenariosFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        std::ifstream in(Scenarios() / "Same.scn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = save();
    ASSERT_FALSE(before.empty());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
    ASSERT_NE(page, nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        page->Refresh();
        for (uint32_t tab : {0u, 1u, 2u, 3u, 4u}) page->ShowTab(tab);
        page->Update();
        page->Apply();
        ui->ExecuteActions();
    }
    EXPECT_FLOAT_EQ(town->GetComputerPlayer()->GetParameters().mCitizenTargetCountPopLimitPercentage, 0.305f);
    EXPECT_FLOAT_EQ(town->GetColor().GetRed(), 0.3f);
    EXPECT_EQ(gWorld.mGameOptions.mDifficultySlider, 0);
    const std::string after = save();
    // The header holds the time of the save; every chunk after it is the
    // scenario's and must be as the unvisited one's.
    const auto a = savedchunks::ChunksOf(before), b = savedchunks::ChunksOf(after);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].bytes == b[i].bytes) << "chunk " << i << " (tag " << a[i].tag << ")";
}

// The technology tab's lists hold only the entries of their category open
// to the player's civilisation; ">>" disables every entry of the list and
// "<<" enables them again, and "<<" on an empty list does nothing. A
// civilisation numbered below 3 is stored as 3 in the player's options.
TEST_F(HeadlessEditorPlayerPage, TheTechnologyListsHoldTheirCategoryAndMoveWhole)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    std::filesystem::copy_file(std::filesystem::path(GameFolder()) / "data" / "Scenarios" / "Ford.scn",
                               Scenarios() / "Ford.scn");
    End();
    AttachFreshSimulation();
    ZVWorld::SetSightSwitch(false);
    ASSERT_EQ(ZVLoadGame(UWideString("Ford.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
    ASSERT_NE(page, nullptr);
    page->Refresh();
    editor->GetPlayerComboBox()->SetCurrentSelection(kEdited - 1);
    page->ShowTab(3);
    ZVSEPSTechSection* tech = page->GetTechSection();
    ZVTechTree* tree = Player(kEdited)->GetTechTree();
    ASSERT_NE(tree, nullptr);
    size_t listed = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("category " + std::to_string(k));
        tech->GetCategoryRadio(k)->Check();
        for (ZVSEUITechListBox* list : {tech->GetAvailable(), tech->GetDisabled()})
            for (int32_t id : list->GetIds()) {
                const ZVTechTreeNode* node = tree->GetNode(id);
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(ZVSETechCategoryOf(node->Data().mUnitClass), k) << id;
                EXPECT_TRUE(node->IsOpenToCivilisation(tree->mCivilisation)) << id;
                ++listed;
            }
        EXPECT_EQ(tech->GetAvailable()->GetLineCount(), tech->GetAvailable()->GetIds().size());
    }
    ASSERT_GT(listed, 0u);
    // The category with the most entries, moved whole one way and back.
    uint32_t fullest = 0;
    size_t most = 0;
    for (uint32_t k = 0; k < 4; ++k)
        if (tech->GetCategoryNodes(k).size() > most) most = tech->GetCategoryNodes(k).size(), fullest = k;
    tech->GetCategoryRadio(fullest)->Check();
    const std::vector<int32_t> before = tech->GetAvailable()->GetIds();
    ASSERT_FALSE(before.empty());
    tech->QueueMove(kzvSEPTDisableAll);
    ui->ExecuteActions();
    EXPECT_TRUE(tech->GetAvailable()->GetIds().empty());
    for (int32_t id : before) EXPECT_EQ(tree->GetNode(id)->mScenEditorObsoleted, 1) << id;
    tech->QueueMove(kzvSEPTEnableAll);
    ui->ExecuteActions();
    EXPECT_TRUE(tech->GetDisabled()->GetIds().empty());
    for (int32_t id : before) EXPECT_EQ(tree->GetNode(id)->mScenEditorObsoleted, 0) << id;
    tech->QueueMove(kzvSEPTEnableAll); // the disabled list is empty
    tech->QueueMove(kzvSEPTEnableOne);
    ui->ExecuteActions();
    EXPECT_EQ(tech->GetAvailable()->GetIds().size(), before.size());

    // Another civilisation below 3 chosen in the row: the options entry
    // holds 3.
    ZVSEPSPlayerRow* row = page->GetRow(kEdited);
    page->ShowTab(1);
    row->GetStartEpochCombo()->SetCurrentSelection(0);
    const std::vector<int32_t> offered = ZVSECivilizationIdsFor(kzvSEFirstEpoch);
    const int32_t own = tree->mCivilisation;
    const auto low = std::find_if(offered.begin(), offered.end(), [own](int32_t id) { return id < 3 && id != own; });
    ASSERT_NE(low, offered.end());
    row->GetCivilizationCombo()->SetCurrentSelection(static_cast<unsigned long>(low - offered.begin()));
    ui->ExecuteActions();
    page->Apply();
    EXPECT_EQ(gWorld.mGameOptions.mPlayerOptions[kEdited - 1].mCivilization, 3u);
}
