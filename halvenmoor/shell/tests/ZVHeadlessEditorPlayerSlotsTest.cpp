// The scenario editor's world holds every player slot: a new world starts
// with the local human as player 1 and computer players 2 to 16, and a
// scenario opened in the editor keeps its own players with computer players
// in the slots past them. What the player page and the unit page give a
// second player (a name, a stance, a unit) is saved, and the game started
// from the scenario has the scenario's players alone, as the page counts them.
#include <gtest/gtest.h>

#include <filesystem>

#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/tests/EditorFixture.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/uishell/ZVGameFolders.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr uint32_t kSlots = 17; // player 0, the world's, and sixteen more

class HeadlessEditorPlayerSlots : public HeadlessSampleGame, protected HeadlessScratchSaves, protected EditorRig {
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
    static std::string Name(uint32_t p)
    {
        const RTSPlayer* player = gWorld.GetPlayer(p);
        return player != nullptr ? std::string(static_cast<const char*>(player->GetName())) : std::string();
    }
    static std::string Text(long id)
    {
        UWideString text;
        if (gResource == nullptr || gResource->GetString(id, text) != 0) return std::to_string(id);
        return static_cast<const char*>(text);
    }
    // The editor's interface up, its flag set, as the editor's own start
    // leaves it.
    void OpenEditor()
    {
        StartEditor();
        ASSERT_FALSE(HasFatalFailure());
        manager->mInEditor = true;
        ZVWorld::SetSightSwitch(false);
    }
    // Players 2 .. 16 past the scenario's own: computer players named by
    // the computer's name.
    static void ExpectComputersFrom(uint32_t first)
    {
        for (uint32_t p = first; p < kSlots; ++p) {
            ZVPlayer* player = Player(p);
            ASSERT_NE(player, nullptr) << "slot " << p;
            EXPECT_EQ(player->GetPlayerNumber(), p);
            EXPECT_NE(player->GetComputerPlayer(), nullptr) << "slot " << p;
            EXPECT_EQ(Name(p), Text(30241)) << "slot " << p;
            // A slot the scenario may take for a player of its own has the
            // tree and class values a player of the game has.
            EXPECT_NE(player->GetTechTree(), nullptr) << "slot " << p;
            EXPECT_NE(player->GetUnitClassUpgrade(kVillagerClass), nullptr) << "slot " << p;
        }
    }
    // The page given three players (player 0 counted) unless it shows them
    // already, player 1 and 2 named, 1 and 2 made enemies after being
    // allies; then a villager placed for player 2 and the scenario saved as
    // the editor saves.
    void EditTwoPlayersAndSave(const char* file, int32_t x, int32_t y, bool chooseCount = true)
    {
        auto* page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
        ASSERT_NE(page, nullptr);
        if (chooseCount) {
            auto* count = new ZVSEAChangeWorldPlayerCount(3);
            ui->AddAction(count);
            ui->ExecuteActions();
            count->Dereference();
        }
        page->Refresh();
        ASSERT_EQ(page->GetPlayerCount(), 2u);
        ASSERT_NE(page->GetNameBox(2), nullptr);
        page->GetNameBox(1)->SetText(UWideString("Anna"));
        page->GetNameBox(2)->SetText(UWideString("Bertram"));
        page->GetCell(1, 2)->SetState(0);
        page->Apply();
        EXPECT_EQ(Player(1)->GetStance(2), 0);
        EXPECT_EQ(Player(2)->GetStance(1), 0);
        page->GetCell(1, 2)->SetState(1);
        page->Apply();
        EXPECT_EQ(Name(1), "Anna");
        EXPECT_EQ(Name(2), "Bertram");
        EXPECT_EQ(Player(1)->GetStance(2), 1);
        EXPECT_EQ(Player(2)->GetStance(1), 1);
        page->Refresh();
        EXPECT_EQ(page->GetCell(1, 2)->GetState(), 1u) << "the page shows the stance it kept";

        ZVSEUnitRecord villager;
        villager.mClassId = kVillagerClass;
        villager.mPlayer = 2;
        villager.mWhere.MakeIdentity();
        villager.mWhere.SetPosition(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
        ZVSEAPlaceUnit place({villager});
        place.Execute();
        ASSERT_EQ(place.GetMade().size(), 1u) << "a unit is placed for player 2";
        ASSERT_EQ(Units(Player(2), kVillagerClass).size(), 1u);

        ASSERT_EQ(ZVSaveGame(UWideString(file), 1234, true, UWideString(kzvScenariosFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    // The saved scenario started as the scenario screens start one: the
    // scenario's three players, the second named, at war with the first
    // and owning its villager.
    void ExpectTheGameFrom(const char* file)
    {
        StopEditor();
        editor = nullptr;
        ZVWorld::SetSightSwitch(true);
        gStartupDirectory = UWideString((mFolder->Path() + "/").c_str());
        ClearWorld();
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 1;
        options.SetMapType(UWideString(file));
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
        EXPECT_EQ(gWorld.GetPlayerCount(), 3u) << "the game has the scenario's players, as the page counts them";
        ASSERT_NE(Player(2), nullptr);
        EXPECT_EQ(Name(2), "Bertram");
        EXPECT_EQ(Player(1)->GetStance(2), 1);
        EXPECT_EQ(Player(2)->GetStance(1), 1);
        EXPECT_EQ(Units(Player(2), kVillagerClass).size(), 1u);
        EXPECT_EQ(RunUntil([] { return false; }, 10).size(), 10u);
    }
    UWideString mOldDirectory = gStartupDirectory;
};

} // namespace

TEST_F(HeadlessEditorPlayerSlots, ABlankMapHoldsSixteenSlotsAndASecondPlayersEditsReachTheGame)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    End();
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    // The editor's own start, whatever the menus left in the options.
    ZVGameOptions options;
    options.mPlayerOptions[3].mPlayerType = 0;
    options.mPlayerOptions[3].mPlayerName = UWideString("Left over");
    ZVSetEditorGameOptions(options);
    EXPECT_EQ(options.mStartingEpoch, 5);
    EXPECT_FALSE(options.mMultiplayer);
    EXPECT_EQ(options.mPlayerOptions[0].mPlayerType, 1u);
    EXPECT_EQ(options.mPlayerOptions[0].mLocalFlag, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(options.mPlayerOptions[0].mPlayerName)), Text(20552));
    for (uint32_t slot = 1; slot < kzvMaxPlayers; ++slot) {
        EXPECT_EQ(std::string(static_cast<const char*>(options.mPlayerOptions[slot].mPlayerName)), Text(30241));
        EXPECT_EQ(options.mPlayerOptions[slot].mColor, slot);
    }
    options.mMapSize = 0;
    AttachFreshSimulation();
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AdoptTheGame();
    ASSERT_EQ(gWorld.GetPlayerCount(), kSlots);
    ASSERT_NE(Player(1), nullptr);
    EXPECT_EQ(Player(1)->GetComputerPlayer(), nullptr) << "player 1 is this machine's human";
    EXPECT_EQ(Name(1), Text(20552));
    ExpectComputersFrom(2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gWorld.mScenarioPlayerCount, 3u) << "a new scenario counts two players, as the player page shows";

    auto* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    EditTwoPlayersAndSave("Slots.scn", int32_t(map->GetSizeX() / 2), int32_t(map->GetSizeY() / 2));
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheGameFrom("Slots.scn");
}

// The page shows a new scenario's two players from the start: what is
// given the second (its name, its stance, a unit) is saved though the count
// box was never touched.
TEST_F(HeadlessEditorPlayerSlots, ANewScenariosSecondPlayerIsSavedWithoutTheCountBeingChosen)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    End();
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    ZVGameOptions options;
    ZVSetEditorGameOptions(options);
    options.mMapSize = 0;
    AttachFreshSimulation();
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AdoptTheGame();
    auto* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    EditTwoPlayersAndSave("Untouched.scn", int32_t(map->GetSizeX() / 2), int32_t(map->GetSizeY() / 2), false);
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheGameFrom("Untouched.scn");
}

TEST_F(HeadlessEditorPlayerSlots, AScenarioOpenedInTheEditorKeepsItsPlayersAndFillsTheSlotsPastThem)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Scenarios());
    std::filesystem::copy_file(std::filesystem::path(GameFolder()) / "data" / "Scenarios" / "Ford.scn",
                               Scenarios() / "Ford.scn");
    // The sample as the game plays it: its own players.
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("Ford.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t own = gWorld.GetPlayerCount();
    ASSERT_GE(own, 3u);
    ASSERT_LT(own, kSlots);
    std::vector<std::string> names;
    for (uint32_t p = 0; p < own; ++p) names.push_back(Name(p));

    End();
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("Ford.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(gWorld.GetPlayerCount(), kSlots);
    for (uint32_t p = 0; p < own; ++p) EXPECT_EQ(Name(p), names[p]) << "the scenario's own player " << p;
    ExpectComputersFrom(own);
    ASSERT_FALSE(HasFatalFailure());

    // Saved again unedited, the scenario has its own players in the game.
    ASSERT_EQ(ZVSaveGame(UWideString("Again.scn"), 1234, true, UWideString(kzvScenariosFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    StopEditor();
    editor = nullptr;
    ZVWorld::SetSightSwitch(true);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("Again.scn"), true, true, UWideString(kzvScenariosFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(gWorld.GetPlayerCount(), own);
    for (uint32_t p = 0; p < own && p < gWorld.GetPlayerCount(); ++p) EXPECT_EQ(Name(p), names[p]);
}

