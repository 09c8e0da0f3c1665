// The player page: the player count reaches the world, names and stances
// are read from the world's players and written back when the page
// applies, a count from a file is kept within what the page shows, and
// empty player slots are never read.

#include <string>

#include "EditorFixture.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class PlayerScreenTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(gWorld.SetPlayerCount(6));
        for (uint32_t p = 0; p < 6; ++p) gWorld.SetPlayer(p, new ZVPlayer(UWideString(("P" + std::to_string(p)).c_str()), p));
        gWorld.mScenarioPlayerCount = 6;
        // Every pair starts as enemies.
        for (uint32_t i = 1; i < 6; ++i)
            for (uint32_t j = 1; j < 6; ++j) gWorld.SetDiplomaticStance(i, j, 1);
        page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        // The world's table deletes the players it holds.
        for (uint32_t p = 0; p < 6; ++p) gWorld.SetPlayer(p, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mScenarioPlayerCount = 3;
    }
    static ZVPlayer* Player(uint32_t p) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)); }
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
    const Case cases[] = {{1, 2, 0}, {1, 16, 14}, {2, 3, 15}, {15, 16, 119}, {3, 5, 30},
                          {1, 1, -1}, {0, 2, -1}, {3, 2, -1}, {1, 17, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVSEPlayerScreen::PairIndex(c.i, c.j), c.index) << c.i << ", " << c.j;
        EXPECT_EQ(page->GetCell(c.i, c.j) != nullptr, c.index >= 0);
    }
}

TEST_F(PlayerScreenTest, NamesAndStancesAreReadAndWrittenBack)
{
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
    const Case cases[] = {{5, 5, 6}, {2, 2, 3}, {1, 2, 3}, {16, 16, 17}, {40, 16, 17}};
    for (const Case& c : cases) {
        page->SetPlayerCount(c.asked);
        EXPECT_EQ(page->GetPlayerCount(), c.players) << c.asked;
        ui->ExecuteActions();
        EXPECT_EQ(gWorld.mScenarioPlayerCount, c.slots) << c.asked;
        EXPECT_EQ(page->GetNameBox(c.players)->GetDisplayMode(), 1ul);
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
    const Case cases[] = {{0, 2}, {3, 2}, {6, 5}, {17, 16}, {400, 16}};
    for (const Case& c : cases) {
        gWorld.mScenarioPlayerCount = c.slots;
        page->Refresh();
        EXPECT_EQ(page->GetPlayerCount(), c.players) << c.slots;
    }
}

TEST_F(PlayerScreenTest, EmptySlotsAreNeitherReadNorWritten)
{
    gWorld.SetPlayer(4, nullptr);
    gWorld.mScenarioPlayerCount = 8; // players 6 and 7 do not exist either
    page->Refresh();
    EXPECT_EQ(Name(4), "");
    EXPECT_EQ(page->GetCell(1, 4)->GetState(), 1u);
    page->GetCell(1, 4)->ButtonUp();
    page->GetCell(5, 7)->ButtonUp();
    page->Apply();
    EXPECT_EQ(gWorld.GetPlayer(4), nullptr);
    EXPECT_EQ(Player(1)->GetStance(4), 1) << "the stance of player 1 toward the empty slot is untouched";
}

TEST_F(PlayerScreenTest, ACivilisationChangeIsOneStepOfTheHistory)
{
    const ZVTechTree empty;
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
            EXPECT_EQ(ui->Undo(), 0);
        }
        EXPECT_EQ(Player(2)->GetTechTree()->mCivilisation, before) << c.what;
        change->Dereference();
    }
}

} // namespace
