// Loading a saved game or a scenario into the lobby: how the file's players
// take the lobby's slots, and that a load which cannot place every human
// changes, starts and sends nothing.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// Checks loading at two levels. The first two tests call ZVLobbyAssignLoadedPlayers on plain
// arrays, without forms or globals, to pin down which file record lands in which lobby slot. The
// LobbyLoadTest fixture then runs the whole of ZVLobbyLoadFile against gGameOptions, with stubbed
// services that supply the file and log transfers and messages. Record and Lobby build the input
// for both, so the expected colours and names trace back to their arguments.
ZVPlayerOptions Record(uint32_t type, const char* name, uint32_t colour = 0, uint8_t computerOnly = 0)
{
    ZVPlayerOptions record;
    record.mPlayerType = type;
    record.mPlayerName = name;
    record.mColor = colour;
    // Team and civilization follow from the colour, so one number identifies a whole record:
    // colour 6 gives team 0 and civilization 7.
    record.mTeam = colour % 3;
    record.mCivilization = colour + 1;
    // The scenario tests set this on the records meant for computers; saved-game records leave it
    // at 0.
    record.mOpenFlag = computerOnly;
    return record;
}

// The lobby: Anna hosts in slot 0, Bert in slot 1, slot 2 open, the rest closed.
std::array<ZVPlayerOptions, kzvMaxPlayers> Lobby()
{
    std::array<ZVPlayerOptions, kzvMaxPlayers> slots;
    for (auto& slot : slots) slot = Record(4, "");
    slots[0] = Record(1, "Anna", 0);
    slots[1] = Record(1, "Bert", 1);
    slots[2] = Record(3, "");
    return slots;
}

TEST(LobbyLoad, ASavedGameKeepsEveryHumanInHisSlotWithHisSavedSetup)
{
    ZVGameOptions file;
    for (auto& r : file.mPlayerOptions) r = Record(4, "");
    // Bert and Anna stand in the opposite order to the lobby, so a match by position instead of by
    // name would swap their colours.
    file.mPlayerOptions[0] = Record(1, "Bert", 5);
    file.mPlayerOptions[1] = Record(1, "Anna", 6);
    file.mPlayerOptions[2] = Record(0, "Cpu", 7);
    file.mPlayerOptions[3] = Record(1, "Carl", 8); // not in the lobby
    auto slots = Lobby();
    // The arguments are four players in the file and kind 2, a saved game; 0 means that every
    // lobby human found a place.
    ASSERT_EQ(ZVLobbyAssignLoadedPlayers(file, 4, 2, slots), 0);
    EXPECT_EQ(std::string(slots[0].mPlayerName), "Anna");
    // Anna stays in slot 0 but takes over record 1: colour 6, and so civilization 7.
    EXPECT_EQ(slots[0].mColor, 6u);
    EXPECT_EQ(slots[0].mCivilization, 7u);
    EXPECT_EQ(std::string(slots[1].mPlayerName), "Bert");
    EXPECT_EQ(slots[1].mColor, 5u);
    // The others fill the lowest remaining slots.
    EXPECT_EQ(slots[2].mPlayerType, 0u);
    EXPECT_EQ(std::string(slots[2].mPlayerName), "Cpu");
    EXPECT_EQ(slots[3].mPlayerType, 3u); // a missing human: an open slot with his name
    // The slot is open now, yet it still remembers that a human held it in the saved game.
    EXPECT_EQ(slots[3].mSavedPlayerType, 1u);
    EXPECT_EQ(std::string(slots[3].mPlayerName), "Carl");
    // Slots beyond the file's four players end up closed.
    for (size_t i = 4; i < kzvMaxPlayers; ++i) EXPECT_EQ(slots[i].mPlayerType, 4u) << i;
}

TEST(LobbyLoad, AScenarioForFivePlayersClosesEveryLaterRecordsSlot)
{
    ZVGameOptions file;
    for (auto& r : file.mPlayerOptions) r = Record(0, "Cpu", 3, 1);
    // Scenario names match nobody in the lobby. The humans take the human records in order: Anna
    // gets Hero with colour 2, Bert gets Ally with colour 4.
    file.mPlayerOptions[0] = Record(1, "Hero", 2);
    file.mPlayerOptions[1] = Record(1, "Ally", 4); // taken by the second human
    auto slots = Lobby();
    // For a scenario a count of 5 leaves records 0 to 3 in use, whereas the saved game above uses
    // the same four with a count of 4.
    ASSERT_EQ(ZVLobbyAssignLoadedPlayers(file, 5, 1, slots), 0);
    EXPECT_EQ(std::string(slots[0].mPlayerName), "Anna"); // keeps name and type
    EXPECT_EQ(slots[0].mColor, 2u);
    EXPECT_EQ(slots[1].mColor, 4u);
    // Records 2 and 3 are computers in the lowest other slots; 4 to 15 close.
    EXPECT_EQ(slots[2].mPlayerType, 0u);
    // This slot was closed in the lobby; the scenario's computer takes it all the same.
    EXPECT_EQ(slots[3].mPlayerType, 0u);
    for (size_t i = 4; i < kzvMaxPlayers; ++i) EXPECT_EQ(slots[i].mPlayerType, 4u) << i;
}

// Runs complete loads on the global options. The file, its player count and the stubs are members,
// so a test can change them before it calls ZVLobbyLoadFile.
class LobbyLoadTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({10019, 10036}));
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mPlayerOptions = Lobby();
            gGameOptions.mPlayerOptions[1].mTransientValue = 3; // a transfer running to Bert
            gGameOptions.mGameKind = 0;
            // Differs from the file's map size 3, so the tests can tell a takeover from an
            // untouched lobby.
            gGameOptions.mMapSize = 1;
        }
        for (auto& r : file.mPlayerOptions) r = Record(4, "");
        file.mPlayerOptions[0] = Record(1, "Anna", 6);
        file.mPlayerOptions[1] = Record(1, "Bert", 5);
        file.mMapSize = 3;
        ZVLobbyLoadServices& services = ZVGetLobbyLoadServices();
        // Knows a single good file, t1.zvs. The name arrives with its extension, so "t1" asked for
        // with .scn is not found and gives 10019.
        services.loadFile = [this](const UWideString& folder, const UWideString& name, ZVGameOptions& out,
                                   uint32_t& count) -> long {
            EXPECT_EQ(std::string(folder), "Saved Games\\");
            if (name != "t1.zvs") return name == "bad.zvs" ? 10036 : 10019;
            out = file;
            count = playerCount;
            return 0;
        };
        services.abortTransfer = [this](uint32_t handle) { log.push_back("abort " + std::to_string(handle)); };
        services.startTransfer = [this](uint32_t slot) {
            log.push_back("send to " + std::to_string(slot));
            // The handle is derived from the slot, 41 for slot 1, so the tests can see whose
            // transfer was stored.
            return 40 + slot;
        };
        // Options and player records are counted apart, because a takeover sends one of the first
        // and sixteen of the second.
        services.sendGuaranteed = [this](const ZVMessage& m) {
            if (dynamic_cast<const ZVMFullGameOptions*>(&m) != nullptr) ++optionsSent;
            if (dynamic_cast<const ZVMFullPlayerInformation*>(&m) != nullptr) ++recordsSent;
        };
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        // The stubs capture this fixture and must be gone before it is.
        ZVGetLobbyLoadServices() = ZVLobbyLoadServices();
        ScreenFixture::TearDown();
    }
    void CloseBox()
    {
        // The box becomes the current form only after some cycles. Its text is copied before OK is
        // pressed, and the later cycles let it close, so the next load starts without a box on
        // top.
        Cycles(3);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr);
        boxText = LabelText(box->GetMessageLabel());
        box->GetOkButton()->ButtonUp();
        Cycles(3);
    }

    ZVGameOptions saved;
    ZVGameOptions file;
    uint32_t playerCount = 2;
    std::vector<std::string> log;
    int optionsSent = 0;
    int recordsSent = 0;
    std::string boxText;
};

TEST_F(LobbyLoadTest, AFittingSavedGameIsTakenOverSentAndTransferred)
{
    ASSERT_EQ(ZVLobbyLoadFile("Saved Games\\", ".zvs", "t1", 2), 0);
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, 2);
    EXPECT_EQ(std::string(gGameOptions.mMapType), "t1.zvs");
    EXPECT_EQ(gGameOptions.mMapSize, 3);
    EXPECT_EQ(gGameOptions.mPlayerOptions[0].mColor, 6u);
    // The new handle, 40 + 1, replaces the old 3 in Bert's slot.
    EXPECT_EQ(gGameOptions.mPlayerOptions[1].mTransientValue, 41u);
    // The transfer already running to Bert is aborted before a new one starts. The host in slot 0
    // gets none.
    EXPECT_EQ(log, (std::vector<std::string>{"abort 3", "send to 1"}));
    EXPECT_EQ(optionsSent, 1);
    // One record for each slot, closed ones included.
    EXPECT_EQ(recordsSent, 16);
}

TEST_F(LobbyLoadTest, ALoadThatLeavesAHumanWithoutAPlaceChangesNothing)
{
    // A scenario with one human place: Bert finds none.
    for (auto& r : file.mPlayerOptions) r = Record(0, "Cpu", 3, 1);
    file.mPlayerOptions[0] = Record(1, "Hero", 2);
    playerCount = 16;
    const ZVGameOptions before = gGameOptions;
    EXPECT_EQ(ZVLobbyLoadFile("Saved Games\\", ".scn", "t1", 1), 10019); // the scenario's name is not found
    CloseBox();
    // The fixture's stub insists on the saved-game folder, so the scenario load needs one that
    // accepts any folder and name.
    ZVGetLobbyLoadServices().loadFile = [this](const UWideString&, const UWideString&, ZVGameOptions& out,
                                               uint32_t& count) -> long {
        out = file;
        count = playerCount;
        return 0;
    };
    // Anna takes the one human record and the other fifteen are for computers, so Bert is left
    // over and the load is refused with 9.
    EXPECT_EQ(ZVLobbyLoadFile("Scenarios\\", ".scn", "s1", 1), 9);
    CloseBox();
    EXPECT_EQ(boxText, "Bert\n"); // the human without a place is named
    ZVReadHold hold(gGameOptions.GetLock());
    EXPECT_EQ(gGameOptions.mGameKind, before.mGameKind);
    EXPECT_EQ(gGameOptions.mMapSize, before.mMapSize);
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        EXPECT_EQ(gGameOptions.mPlayerOptions[i].mPlayerType, before.mPlayerOptions[i].mPlayerType) << i;
        EXPECT_EQ(gGameOptions.mPlayerOptions[i].mColor, before.mPlayerOptions[i].mColor) << i;
    }
    // The old transfer keeps its handle: a refused load must not cut off what was already running.
    EXPECT_EQ(gGameOptions.mPlayerOptions[1].mTransientValue, 3u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(optionsSent + recordsSent, 0);
}

TEST_F(LobbyLoadTest, FilesThatAreMissingUnreadableOrUnmatchedAreRefused)
{
    EXPECT_EQ(ZVLobbyLoadFile("Saved Games\\", ".zvs", "gone", 2), 10019);
    CloseBox();
    // The error code doubles as the id of the text shown in the box.
    EXPECT_EQ(boxText, "text 10019");
    EXPECT_EQ(ZVLobbyLoadFile("Saved Games\\", ".zvs", "bad", 2), 10036);
    CloseBox();
    EXPECT_EQ(boxText, "text 10036");
    // Returning false refuses the load, and the names filled in here are the ones the box lists,
    // one to a line.
    ZVGetLobbyLoadServices().matchPlayers = [](const ZVGameOptions&, const ZVGameOptions& lobby, uint32_t,
                                               std::vector<UWideString>& names) {
        EXPECT_EQ(lobby.mGameKind, 2); // matched as the game it becomes
        names = {UWideString("Bert"), UWideString("a/b")};
        return false;
    };
    EXPECT_EQ(ZVLobbyLoadFile("Saved Games\\", ".zvs", "t1", 2), 9);
    CloseBox();
    // A slash starts markup in a label, so it is doubled: a/b is stored as a//b.
    EXPECT_EQ(boxText, "Bert\na//b\n"); // names show literally
    EXPECT_EQ(ZVLobbyLoadFile("Saved Games\\", ".zvs", "", 2), 1); // no line selected: nothing shown
    // The fixture pushes no form of its own, so null means that no box opened.
    EXPECT_EQ(manager->GetCurrentForm(), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(optionsSent + recordsSent, 0);
}

} // namespace
