// The player page: the player count reaches the world, names and stances
// are read from the world's players and written back when the page
// applies, a count from a file is kept within what the page shows, and
// empty player slots are never read.

#include <string>

#include "EditorFixture.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/editor/ZVSEPlayerRow.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEPlayerTech.h"
#include "halvenmoor/editor/ZVSESettingsPanel.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// World slot 0 is the world's own player and the page's players sit in slots 1 and up, so the six
// slots filled here appear as five players. The page works on the global gWorld, so SetUp keeps
// the settings that Apply overwrites and TearDown puts them back.
class PlayerScreenTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        mOptions = gWorld.mGameOptions;
        mSpeed = gWorld.GetGameSpeed();
        mUnitLimit = gWorld.GetGameUnitLimit();
        mWonders = gWorld.mWondersForVictory;
        ASSERT_TRUE(gWorld.SetPlayerCount(6));
        for (uint32_t p = 0; p < 6; ++p) gWorld.SetPlayer(p, new ZVPlayer(UWideString(("P" + std::to_string(p)).c_str()), p));
        gWorld.mScenarioPlayerCount = 6;
        // Every pair starts as enemies.
        for (uint32_t i = 1; i < 6; ++i)
            for (uint32_t j = 1; j < 6; ++j) gWorld.SetDiplomaticStance(i, j, 1);
        // The page is fetched after the world has its players. The cast gives null when page 5 is
        // of another type, and the ASSERT then ends the test before its body uses the pointer.
        page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The base fixture goes first, while the six players are still in their slots. The
        // settings are restored last, so nothing written to them during this call lasts.
        EditorFixture::TearDown();
        // The world's table deletes the players it holds.
        for (uint32_t p = 0; p < 6; ++p) gWorld.SetPlayer(p, nullptr);
        gWorld.SetPlayerCount(0);
        // This count is a fixed 3, not a value saved by SetUp. It includes slot 0, so the page
        // reads it as two players.
        gWorld.mScenarioPlayerCount = 3;
        // The settings the page applied.
        gWorld.mGameOptions = mOptions;
        gWorld.SetGameSpeed(mSpeed);
        gWorld.SetGameUnitLimit(mUnitLimit);
        gWorld.mWondersForVictory = mWonders;
    }
    ZVGameOptions mOptions;
    float mSpeed = 1.0f;
    uint32_t mUnitLimit = 0, mWonders = 0;
    // Gives null for an empty slot and for a player that is not a ZVPlayer. The tests use the
    // result unchecked, so they may ask just for slots that are filled at that moment.
    static ZVPlayer* Player(uint32_t p) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)); }
    // A box may return null for its text, and building a std::string from null is undefined, so
    // null becomes the empty string here.
    std::string Name(uint32_t p) const
    {
        const char* text = page->GetNameBox(p)->GetText(0);
        return text != nullptr ? text : "";
    }
    ZVSEPlayerScreen* page = nullptr;
};

TEST_F(PlayerScreenTest, CellsArePairsInRowOrder)
{
    struct Case {
        uint32_t i, j;
        int32_t index;
    };
    // The index counts pairs with i below j, row after row. For 3, 5: row 1 has 15 cells and row 2
    // has 14, which makes 29, and 5 is the second cell of row 3, so the index is 30. The last
    // pair, 15, 16, gives 119. Equal, reversed, slot 0 and above 16 all give -1.
    const Case cases[] = {{1, 2, 0}, {1, 16, 14}, {2, 3, 15}, {15, 16, 119}, {3, 5, 30},
                          {1, 1, -1}, {0, 2, -1}, {3, 2, -1}, {1, 17, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVSEPlayerScreen::PairIndex(c.i, c.j), c.index) << c.i << ", " << c.j;
        // GetCell has to agree with PairIndex: null exactly for the pairs that have no index.
        EXPECT_EQ(page->GetCell(c.i, c.j) != nullptr, c.index >= 0);
    }
}

TEST_F(PlayerScreenTest, NamesAndStancesAreReadAndWrittenBack)
{
    // Stance 0 is allied and 1 is enemy, and the cell states use the same two values. One cell
    // stands for both directions and shows 0 only if both are 0, which is why 1 and 3 are set both
    // ways here.
    gWorld.SetDiplomaticStance(1, 3, 0);
    gWorld.SetDiplomaticStance(3, 1, 0);
    gWorld.SetDiplomaticStance(2, 4, 0); // allied one way only: shown as enemies
    page->Refresh();
    EXPECT_EQ(page->GetPlayerCount(), 5u);
    EXPECT_EQ(Name(3), "P3");
    EXPECT_EQ(page->GetCell(1, 3)->GetState(), 0u);
    EXPECT_EQ(page->GetCell(2, 4)->GetState(), 1u);
    EXPECT_EQ(page->GetCell(1, 2)->GetState(), 1u);
    // The author edits: a name, a pair made allies, a pair made enemies.
    page->GetNameBox(3)->SetText(UWideString("Clara"));
    // ButtonUp flips the cell: 1, 2 goes from enemies to allies and 1, 3 from allies to enemies.
    // Cell 2, 4 is not clicked, yet Apply writes its shown state 1 both ways, which ends the
    // one-sided alliance of player 2.
    page->GetCell(1, 2)->ButtonUp();
    page->GetCell(1, 3)->ButtonUp();
    EXPECT_EQ(std::string(static_cast<const char*>(Player(3)->GetName())), "P3") << "nothing reaches the world before Apply";
    page->Apply();
    EXPECT_EQ(std::string(static_cast<const char*>(Player(3)->GetName())), "Clara");
    EXPECT_EQ(Player(1)->GetStance(2), 0);
    EXPECT_EQ(Player(2)->GetStance(1), 0);
    EXPECT_NE(Player(1)->GetStance(3), 0);
    EXPECT_NE(Player(3)->GetStance(1), 0);
    EXPECT_NE(Player(2)->GetStance(4), 0) << "apply makes both directions the same";
}

TEST_F(PlayerScreenTest, LeavingThePageAppliesIt)
{
    // The player page must be the current one before the edit, because the switch away from it is
    // what writes the name. Apply is never called directly in this test.
    editor->SwitchPage(kSEPageTable[5].mGroup, 5);
    page->GetNameBox(2)->SetText(UWideString("Bert"));
    editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(Player(2)->GetName())), "Bert");
}

TEST_F(PlayerScreenTest, ThePlayerCountReachesTheWorldWithinItsRange)
{
    struct Case {
        uint32_t asked, players, slots;
    };
    // The page holds the count to 2 through 16, and the world's count is one higher for slot 0.
    // Asking for 40 gives 16 players and 17 slots; asking for 1 gives 2 and 3.
    const Case cases[] = {{5, 5, 6}, {2, 2, 3}, {1, 2, 3}, {16, 16, 17}, {40, 16, 17}};
    for (const Case& c : cases) {
        page->SetPlayerCount(c.asked);
        EXPECT_EQ(page->GetPlayerCount(), c.players) << c.asked;
        // The page changes at once, but the world's count changes through a queued action, so the
        // queue has to run before the world is read.
        ui->ExecuteActions();
        EXPECT_EQ(gWorld.mScenarioPlayerCount, c.slots) << c.asked;
        EXPECT_EQ(page->GetNameBox(c.players)->GetDisplayMode(), 1ul);
        // Player 16 has the last name box, so with 16 players there is no next box to find hidden.
        if (c.players < 16) {
            EXPECT_EQ(page->GetNameBox(c.players + 1)->GetDisplayMode(), 0ul);
        }
    }
}

TEST_F(PlayerScreenTest, ACountFromAFileIsKeptWithinWhatThePageShows)
{
    struct Case {
        uint32_t slots, players;
    };
    // The row for 0 slots guards the unsigned arithmetic: taking 1 from 0 before the clamp would
    // give 4294967295, which would be held to 16 instead of 2. At the other end 400 slots would be
    // 399 players and are held to 16.
    const Case cases[] = {{0, 2}, {2, 2}, {3, 2}, {6, 5}, {17, 16}, {400, 16}};
    for (const Case& c : cases) {
        gWorld.mScenarioPlayerCount = c.slots;
        page->Refresh();
        EXPECT_EQ(page->GetPlayerCount(), c.players) << c.slots;
        // The world saves what the page shows: an older file of one player
        // shows two rows and is saved with two.
        ui->ExecuteActions();
        EXPECT_EQ(gWorld.mScenarioPlayerCount, c.players + 1) << c.slots;
    }
}

TEST_F(PlayerScreenTest, EmptySlotsAreNeitherReadNorWritten)
{
    // Two kinds of missing player are covered: slot 4 is emptied inside the world's six slots,
    // while 6 and 7 lie past them but within the count of 8.
    gWorld.SetPlayer(4, nullptr);
    gWorld.mScenarioPlayerCount = 8; // players 6 and 7 do not exist either
    page->Refresh();
    EXPECT_EQ(Name(4), "");
    EXPECT_EQ(page->GetCell(1, 4)->GetState(), 1u);
    // Both clicks flip cells whose second player is missing. Apply must skip the pair as a whole:
    // the stance of player 1 toward 4 is still the 1 from SetUp, although the cell now stands at
    // 0.
    page->GetCell(1, 4)->ButtonUp();
    page->GetCell(5, 7)->ButtonUp();
    page->Apply();
    EXPECT_EQ(gWorld.GetPlayer(4), nullptr);
    EXPECT_EQ(Player(1)->GetStance(4), 1) << "the stance of player 1 toward the empty slot is untouched";
}

TEST_F(PlayerScreenTest, ACivilisationChangeIsOneStepOfTheHistory)
{
    const ZVTechTree empty;
    // The civilisation is kept in the tech tree, so the player needs a tree before the first
    // change. The cases use before + 3 so that the new value differs whatever the empty tree
    // starts with.
    Player(2)->Initialise(empty);
    ASSERT_NE(Player(2)->GetTechTree(), nullptr);
    const int32_t before = Player(2)->GetTechTree()->mCivilisation;
    struct Case {
        const char* what;
        uint32_t player;
        int32_t civilization;
        bool changed;
    };
    const Case cases[] = {
        {"another civilisation", 2, before + 3, true},
        {"the one the player has", 2, before, false},
        {"the world's own player", 0, before + 3, false},
        {"a player that is missing", 9, before + 3, false},
    };
    for (const Case& c : cases) {
        // The test reads the action after the queue has run it and after undo and redo, so it
        // gives up its reference only at the end of the round.
        auto* change = new ZVSEAChangeCiv(c.player, c.civilization);
        ui->AddAction(change);
        ui->ExecuteActions();
        EXPECT_EQ(change->GetChanged(), c.changed) << c.what;
        if (c.changed) {
            EXPECT_EQ(Player(2)->GetTechTree()->mCivilisation, c.civilization) << c.what;
            EXPECT_EQ(ui->Undo(), 0);
            EXPECT_EQ(Player(2)->GetTechTree()->mCivilisation, before) << c.what;
            EXPECT_EQ(ui->Redo(), 0);
            EXPECT_EQ(Player(2)->GetTechTree()->mCivilisation, c.civilization) << c.what;
            // This second undo brings back the old civilisation, which the check below expects in
            // the changed and unchanged cases alike and from which the next case starts.
            EXPECT_EQ(ui->Undo(), 0);
        }
        EXPECT_EQ(Player(2)->GetTechTree()->mCivilisation, before) << c.what;
        change->Dereference();
    }
}

TEST_F(PlayerScreenTest, TheDifficultyLevelsAndSliderValuesMatch)
{
    struct Case {
        int32_t slider, level;
    };
    // Sliders 1 to 4 are level 0, 5 to 7 level 1 and 8 to 10 level 2. The way back gives one value
    // per level, 3, 6 or 9, so it is no exact inverse: slider 4 gives level 0, and level 0 gives
    // 3. Levels outside 0 to 2 give slider 1.
    const Case fromSlider[] = {{1, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {10, 2}};
    for (const Case& c : fromSlider) EXPECT_EQ(ZVSEDifficultyLevelFromSlider(c.slider), c.level) << c.slider;
    const Case fromLevel[] = {{3, 0}, {6, 1}, {9, 2}, {1, 3}, {1, -1}};
    for (const Case& c : fromLevel) EXPECT_EQ(ZVSEDifficultySliderFromLevel(c.level), c.slider) << c.level;
    // A stored slider outside 1 to 10 shows the stored level's value.
    struct Stored {
        int32_t slider, level, shown;
    };
    // A stored slider within range wins even when the level disagrees: 4 with level 2 shows 4.
    // Slider 0 with level 1 falls back to the level and shows 6; with the unknown level 7 it ends
    // at 1.
    const Stored stored[] = {{0, 1, 6}, {11, 2, 9}, {0, 7, 1}, {4, 2, 4}};
    ZVSEPSSettingsPanel* panel = page->GetSettingsPanel();
    for (const Stored& c : stored) {
        gWorld.mGameOptions.mDifficultySlider = c.slider;
        gWorld.mGameOptions.mDifficultyLevel = c.level;
        page->Refresh();
        EXPECT_EQ(panel->GetDifficultySlider()->GetCurrentRangeValue(), c.shown) << c.slider << " " << c.level;
    }
    // Applied, the value reaches the options and every computer player.
    gWorld.SetPlayer(3, nullptr);
    auto* computer = new ZVComputerPlayer(UWideString("C3"), 3);
    gWorld.SetPlayer(3, computer);
    panel->GetDifficultySlider()->SetCurrentRangeValue(8);
    page->Apply();
    EXPECT_EQ(gWorld.mGameOptions.mDifficultySlider, 8);
    EXPECT_EQ(gWorld.mGameOptions.mDifficultyLevel, 2);
    EXPECT_EQ(computer->GetParameters().mDifficultyLevel, 2);
}

TEST_F(PlayerScreenTest, ARowShowsWhatItsViewAndPlayerHave)
{
    gWorld.SetPlayer(3, nullptr);
    gWorld.SetPlayer(3, new ZVComputerPlayer(UWideString("C3"), 3));
    page->Refresh();
    struct Case {
        uint32_t tab, row;
        bool name, resource, fifth, behaviour;
    };
    // Row 0 is the template row and row 3 belongs to the computer player. On tab 2 those two show
    // the behaviour box, while row 1, a plain player, does not. The fifth resource box stays
    // hidden in all these cases.
    const Case cases[] = {
        {0, 1, true, true, false, false},  {0, 0, false, true, false, false}, {2, 1, false, false, false, false},
        {2, 3, false, false, false, true}, {2, 0, false, false, false, true}, {4, 3, false, false, false, false},
        {2, 6, false, false, false, false}, // above the count
    };
    for (const Case& c : cases) {
        page->ShowTab(c.tab);
        ZVSEPSPlayerRow* row = page->GetRow(c.row);
        SCOPED_TRACE("tab " + std::to_string(c.tab) + ", row " + std::to_string(c.row));
        // A row may have no name box at all, so the name is compared just where there is one.
        if (row->GetNameBox() != nullptr) {
            EXPECT_EQ(row->GetNameBox()->GetDisplayMode() == 1, c.name);
        }
        EXPECT_EQ(row->GetResourceBox(0)->GetDisplayMode() == 1, c.resource);
        EXPECT_EQ(row->GetResourceBox(4)->GetDisplayMode() == 1, c.fifth);
        EXPECT_EQ(row->GetBehaviourBox(0)->GetDisplayMode() == 1, c.behaviour);
    }
}

TEST_F(PlayerScreenTest, ResourcesAndTheCitizenTargetGoThroughTheRow)
{
    gWorld.SetPlayer(3, nullptr);
    auto* computer = new ZVComputerPlayer(UWideString("C3"), 3);
    gWorld.SetPlayer(3, computer);
    computer->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.305f;
    // Box numbers and resource numbers differ by two: box 0 shows resource 2 here, and further
    // down box 1 writes resource 3.
    Player(2)->SetResource(2, 750);
    page->Refresh();
    ZVSEPSPlayerRow* row = page->GetRow(3);
    EXPECT_EQ(row->GetCitizenSlider()->GetCurrentRangeValue(), 30);
    EXPECT_EQ(std::string(page->GetRow(2)->GetResourceBox(0)->GetText(0)), "750");
    struct Case {
        const char* text;
        int32_t amount;
    };
    // (A text left as read writes nothing: the sequence never goes back to it.)
    const Case cases[] = {{"1234", 1234}, {"", 0}, {"12ab", 12}, {"7", 7}};
    for (const Case& c : cases) {
        row->GetResourceBox(1)->SetText(UWideString(c.text));
        page->Apply();
        EXPECT_EQ(computer->GetResource(3), c.amount) << c.text;
    }
    // Left as read, the target keeps what the slider cannot show; moved,
    // it takes the slider's whole percent.
    EXPECT_FLOAT_EQ(computer->GetParameters().mCitizenTargetCountPopLimitPercentage, 0.305f);
    row->GetCitizenSlider()->SetCurrentRangeValue(40);
    page->Apply();
    EXPECT_FLOAT_EQ(computer->GetParameters().mCitizenTargetCountPopLimitPercentage, 0.4f);
    // The refresh makes 40 the value last read. Moving the slider to 30 is then a real change and
    // writes exactly 0.3, whereas the untouched 30 earlier left 0.305 alone.
    page->Refresh();
    row->GetCitizenSlider()->SetCurrentRangeValue(30);
    // Box 6 is the one that makes the computer ignore human players, and box 0 is its active
    // switch, so clearing box 0 leaves the player inactive after Apply.
    row->GetBehaviourBox(6)->SetCheckedWithoutEventTrigger(true);
    row->GetBehaviourBox(0)->SetCheckedWithoutEventTrigger(false);
    page->Apply();
    EXPECT_FLOAT_EQ(computer->GetParameters().mCitizenTargetCountPopLimitPercentage, 0.3f);
    EXPECT_EQ(computer->GetParameters().mIgnoreHumanPlayers, 1);
    EXPECT_FALSE(computer->IsActive());
}

TEST_F(PlayerScreenTest, AMarkForARebuildKeepsItsEpochFlag)
{
    struct Case {
        std::vector<uint8_t> marks;
        uint8_t epochs;
    };
    // Being marked and the epoch flag are separate: a mark of 0 still marks the player. The flag,
    // once 1, is not lowered by a later 0, as the case 1 then 0 shows.
    const Case cases[] = {{{0}, 0}, {{1}, 1}, {{0, 1}, 1}, {{1, 0}, 1}, {{0, 0}, 0}};
    uint32_t player = 0;
    for (const Case& c : cases) {
        // Marks stay on the page, so each case takes a fresh player, 1 to 5.
        ++player;
        EXPECT_FALSE(page->IsMarkedForRebuild(player));
        for (uint8_t m : c.marks) page->MarkPlayerForRebuild(player, m);
        // No case expects 9, so a call that leaves the flag unwritten fails the check.
        uint8_t epochs = 9;
        EXPECT_TRUE(page->IsMarkedForRebuild(player, &epochs));
        EXPECT_EQ(epochs, c.epochs) << player;
    }
    EXPECT_FALSE(page->IsMarkedForRebuild(17));
}

TEST_F(PlayerScreenTest, TheSetPlayersButtonCopiesTheTemplateIntoEveryPlayersRow)
{
    page->Refresh();
    page->GetRow(0)->GetResourceBox(2)->SetText(UWideString("321"));
    page->GetRow(0)->GetBehaviourBox(5)->SetCheckedWithoutEventTrigger(false);
    page->CopyFirstRowToPlayers();
    for (uint32_t p = 1; p <= 5; ++p) {
        EXPECT_EQ(std::string(page->GetRow(p)->GetResourceBox(2)->GetText(0)), "321") << p;
        EXPECT_FALSE(page->GetRow(p)->GetBehaviourBox(5)->GetIsChecked()) << p;
    }
    // With five players the copy ends at row 5, and row 6 keeps the 1000 it had before.
    EXPECT_EQ(std::string(page->GetRow(6)->GetResourceBox(2)->GetText(0)), "1000") << "no player, no copy";
    page->Apply();
    EXPECT_EQ(Player(4)->GetResource(4), 321);
}

TEST_F(PlayerScreenTest, TheOptionBoxesWriteTheWorldBothWays)
{
    ZVSEPSSettingsPanel* panel = page->GetSettingsPanel();
    // The third pass checks that the options come back on after the page itself has turned them
    // off.
    for (const bool on : {true, false, true}) {
        for (unsigned long id : {kzvSESPVictory, kzvSESPLockTeams, kzvSESPCheatCodes, kzvSESPUpgradeButtons,
                                 kzvSESPExitConfirmation, kzvSESPDiplomacyScreen})
            panel->GetBox(id)->SetCheckedWithoutEventTrigger(on);
        page->Apply();
        EXPECT_EQ(gWorld.mVictoryAllowed.load(), on ? 1 : 0);
        EXPECT_EQ(gWorld.mGameOptions.mVictoryAllowed, on);
        EXPECT_EQ(gWorld.mLockTeams.load(), on ? 1 : 0);
        EXPECT_EQ(gWorld.mGameOptions.mLockTeams, on);
        EXPECT_EQ(gWorld.mCheatCodesAllowed.load(), on ? 1 : 0);
        EXPECT_EQ(gWorld.mUpgradesEnabled.load(), on ? 1 : 0);
        EXPECT_EQ(gWorld.mLeaveGameFlag.load(), on ? 1 : 0);
        EXPECT_EQ(gWorld.mDiplomacyEnabled.load(), on ? 1 : 0);
        page->Refresh();
        EXPECT_EQ(panel->GetBox(kzvSESPLockTeams)->GetIsChecked(), on);
    }
    // The last pass leaves these at 1. TearDown restores mGameOptions but not these separate world
    // flags.
    gWorld.mLockTeams = 0;
    gWorld.mVictoryAllowed = 0;
}

TEST_F(PlayerScreenTest, TheEndingEpochsFollowTheStart)
{
    ZVSEPSPlayerRow* row = page->GetRow(2);
    struct Case {
        int32_t end, start;     // the end chosen, then the start
        unsigned long lines;    // the ends offered afterwards
        int32_t endAfter;
    };
    // The lists run from epoch 5 to 9, and the ends offered begin at the start. Start 6 offers 6,
    // 7, 8 and 9, four lines, and end 8 stays. Start 8 offers 8 and 9, so an end of 6 is raised to
    // 8.
    const Case cases[] = {
        {9, 9, 1, 9}, // a start at the last epoch leaves one end
        {8, 6, 4, 8}, // an end after the start stays
        {6, 8, 2, 8}, // a start after the end makes the end the start
        {7, 5, 5, 7},
    };
    for (const Case& c : cases) {
        // The start goes back to the first line before the end is chosen. Only then does the end
        // list hold all five epochs, so that the end's line is its epoch less kzvSEFirstEpoch.
        row->GetStartEpochCombo()->SetCurrentSelection(0);
        row->GetEndEpochCombo()->SetCurrentSelection(static_cast<unsigned long>(c.end - kzvSEFirstEpoch));
        ASSERT_EQ(row->GetEndEpoch(), c.end);
        row->GetStartEpochCombo()->SetCurrentSelection(static_cast<unsigned long>(c.start - kzvSEFirstEpoch));
        EXPECT_EQ(row->GetStartEpoch(), c.start);
        EXPECT_EQ(ZVSELineCount(row->GetEndEpochCombo()), c.lines) << c.end << " then " << c.start;
        EXPECT_EQ(row->GetEndEpoch(), c.endAfter) << c.end << " then " << c.start;
    }
    // The range reaches the player's tree when the page applies, and a
    // changed start marks the player for its rebuild.
    const ZVTechTree empty;
    Player(2)->Initialise(empty);
    ASSERT_NE(Player(2)->GetTechTree(), nullptr);
    Player(2)->GetTechTree()->SetEpochRange(5, 9);
    row->GetStartEpochCombo()->SetCurrentSelection(1);
    row->GetEndEpochCombo()->SetCurrentSelection(2);
    page->Apply();
    EXPECT_EQ(Player(2)->GetTechTree()->mStartEpoch, 6);
    EXPECT_EQ(Player(2)->GetTechTree()->mEndEpoch, 8);
    uint8_t epochs = 0;
    EXPECT_TRUE(page->IsMarkedForRebuild(2, &epochs));
    EXPECT_EQ(epochs, 1);
    EXPECT_FALSE(page->IsMarkedForRebuild(3));
}

TEST_F(PlayerScreenTest, ATreeBeyondTheListedEpochsKeepsTheLines)
{
    const ZVTechTree empty;
    Player(2)->Initialise(empty);
    ZVTechTree* tree = Player(2)->GetTechTree();
    ASSERT_NE(tree, nullptr);
    ZVSEPSPlayerRow* row = page->GetRow(2);
    row->GetStartEpochCombo()->SetCurrentSelection(2);
    // A start and current epoch of 10: the start's line stays, no end is
    // offered.
    tree->SetEpochRange(10, 12);
    page->Refresh();
    EXPECT_EQ(row->GetStartEpoch(), 7);
    EXPECT_EQ(ZVSELineCount(row->GetEndEpochCombo()), 0ul);
    // A current epoch past the end offers the ends from it, the first chosen.
    tree->SetEpochRange(6, 9);
    tree->mCurrentEpoch = 7;
    // The end now lies below the current epoch. The ends offered are 7, 8 and 9, and 6 is not
    // among them, so the selection falls to the first line.
    tree->mEndEpoch = 6;
    page->Refresh();
    EXPECT_EQ(ZVSELineCount(row->GetEndEpochCombo()), 3ul);
    EXPECT_EQ(row->GetEndEpochCombo()->Selected(), 0);
}

TEST(MoveRepeatTest, AHeldMoveButtonMovesAtOnceThenAfterTheDelayThenInItsRhythm)
{
    uint64_t now = 0;
    const auto clock = ZVSEMoveRepeat::sClock;
    // The clock is a static hook that here refers to the local variable now. It must be put back
    // before the test ends, or later calls would read a dead variable.
    ZVSEMoveRepeat::sClock = [&now] { return now; };
    enum Act { kPress, kHold, kRelease };
    struct Step {
        uint64_t at;
        Act act;
        bool moves;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The first repeat comes 500 after the press and the next ones 200 apart. A press within 500
    // of the last move does not move, and the repeat keeps its time. A press at 800 moves at once
    // and repeats at 1000. After a repeat, a press at 700 moves at once but waits the full 500,
    // until 1200.
    const Case cases[] = {
        {"held", {{0, kPress, true}, {100, kHold, false}, {499, kHold, false}, {500, kHold, true},
                  {650, kHold, false}, {700, kHold, true}, {900, kHold, true}, {950, kRelease, false}}},
        {"pressed again within the delay waits for it",
         {{0, kPress, true}, {100, kRelease, false}, {200, kPress, false}, {300, kHold, false}, {500, kHold, true},
          {700, kHold, true}}},
        {"pressed again after the delay moves at once and goes on in the rhythm",
         {{0, kPress, true}, {100, kRelease, false}, {800, kPress, true}, {900, kHold, false}, {1000, kHold, true}}},
        {"pressed again after a repeat starts over",
         {{0, kPress, true}, {500, kHold, true}, {600, kRelease, false}, {700, kPress, true}, {1100, kHold, false},
          {1200, kHold, true}}},
    };
    for (const Case& c : cases) {
        // The repeat state is static, so without this a case would begin with the last move time
        // of the one before.
        ZVSEMoveRepeat::Reset();
        for (const Step& step : c.steps) {
            now = step.at;
            bool moved = false;
            if (step.act == kRelease)
                ZVSEMoveRepeat::Release();
            else
                moved = ZVSEMoveRepeat::Step();
            EXPECT_EQ(moved, step.moves) << c.what << " at " << step.at;
        }
    }
    ZVSEMoveRepeat::Reset();
    ZVSEMoveRepeat::sClock = clock;
}

} // namespace

namespace {

std::string LabelText(const UITextLabel* label)
{
    if (label == nullptr || label->GetLineCount() == 0) return {};
    UWideString text;
    label->GetText(text, 0);
    // The returned string is copied from the buffer before the local text is destroyed.
    return static_cast<const char*>(text);
}

// The diplomacy grid's labels: a numbered column for each player but the
// first, a numbered and named row for each player but the last, the rest
// hidden; every label and cell is held by the form at its index (the form
// draws only those).
TEST_F(PlayerScreenTest, TheGridNamesItsRowsAndNumbersItsColumnsForThePlayers)
{
    page->Refresh();
    struct Case {
        uint32_t players;
    };
    // The smallest count, the number of players the fixture really has, and the largest.
    const Case cases[] = {{2}, {5}, {16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        page->SetPlayerCount(c.players);
        // Columns start at 2 and rows end at 15 because a cell needs i below j. Two players
        // therefore show a single column, 2, and a single row, 1. The texts are checked for hidden
        // labels too, since hiding does not clear them.
        for (uint32_t j = 2; j <= kzvSEMaxPlayers; ++j) {
            UITextLabel* column = page->GetGridColumnLabel(j);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->GetDisplayMode(), j <= c.players ? 1ul : 0ul) << "column " << j;
            EXPECT_EQ(LabelText(column), std::to_string(j));
            EXPECT_EQ(editor->GetControl(column->GetIndex()), column);
        }
        for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i) {
            UITextLabel* number = page->GetGridRowNumber(i);
            UITextLabel* name = page->GetGridRowName(i);
            ASSERT_NE(number, nullptr);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(number->GetDisplayMode(), i < c.players ? 1ul : 0ul) << "row " << i;
            EXPECT_EQ(name->GetDisplayMode(), i < c.players ? 1ul : 0ul) << "row " << i;
            EXPECT_EQ(LabelText(number), std::to_string(i));
            // The fixture's players 1 to 5 have names, the slots above none.
            EXPECT_EQ(LabelText(name), i <= 5 ? "P" + std::to_string(i) : std::to_string(i));
            EXPECT_EQ(editor->GetControl(name->GetIndex()), name);
        }
    }
    // No pair has 1 as its second player or 16 as its first, so these labels do not exist and the
    // getters return null.
    EXPECT_EQ(page->GetGridColumnLabel(1), nullptr);
    EXPECT_EQ(page->GetGridRowName(16), nullptr);
    EXPECT_EQ(page->GetGridColumnLabel(2)->GetId(), 1200ul);
    EXPECT_EQ(page->GetGridRowName(15)->GetId(), 1244ul);
    // Cell 15, 16 has pair index 119, and 1364 less 119 is 1245, the id right after the last row
    // name's 1244. Adding a label or cell in between would shift these ids.
    ZVSEUIBDiplomacy* last = page->GetCell(15, 16);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetId(), 1364ul);
    EXPECT_EQ(editor->GetControl(last->GetIndex()), last);
    // A name changed in the world is the row's after the next refresh.
    Player(2)->SetName(UWideString("Bert"));
    page->Refresh();
    EXPECT_EQ(LabelText(page->GetGridRowName(2)), "Bert");
}

}  // namespace
