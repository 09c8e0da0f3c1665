// The hosted staging room's people and what the host reports of them, a
// joiner's staging room whose game goes away, and the online service's
// datagrams that reach a joined game's socket.
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/tables/ZVGameOptions.h"

#include <gtest/gtest.h>

#include "GameSpyFixture.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

class ZVGameSpyStagingTest : public GameSpyFixture {};

struct Slot {
    uint32_t kind;
    const char* name;
    float ping;
};

// Slots are filled from index 1 in list order, and kinds are zeroed beforehand, so slots the list
// leaves out count for nothing in the rebuild. The index is not checked, so the list has to stay
// shorter than mPlayerOptions.
ZVGameOptions OptionsWith(std::initializer_list<Slot> slots)
{
    ZVGameOptions options;
    for (ZVPlayerOptions& record : options.mPlayerOptions) record.mPlayerType = 0;
    // Slot 0 is the host's own and never read.
    options.mPlayerOptions[0] = ZVPlayerOptions();
    // Named differently from the nick "Hal", so a rebuild that read slot 0 would show it in the
    // tool tip.
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[0].mPlayerName = UWideString("NotRead");
    size_t i = 1;
    for (const Slot& slot : slots) {
        options.mPlayerOptions[i].mPlayerType = slot.kind;
        options.mPlayerOptions[i].mPlayerName = UWideString(slot.name);
        options.mPlayerOptions[i].mPing = slot.ping;
        ++i;
    }
    return options;
}

TEST_F(ZVGameSpyStagingTest, TheRebuildListsTheHumanSlotsWithTheirPingsAndReportsPlayersAndSeats)
{
    struct Case {
        const char* what;
        std::initializer_list<Slot> slots;
        const char* toolTip;
        const char* hostPing;
        int32_t players, seats;
    };
    // Pings lose their fraction (120.9 shows as 120) and a negative one shows as "...". The host's
    // own ping is the largest among the guests, -1 when there are none. Kinds 1 and 2 count as
    // players and as seats, kind 3 as a seat alone. With A, B and an open slot, the host makes 3
    // players and 4 seats.
    const Case cases[] = {
        {"alone", {}, "Hal  ...", "-1", 1, 1},
        {"the worst guest ping is the host's",
         {{1, "A", 120.9f}, {2, "B", -1.0f}, {1, "C", 480.0f}},
         "Hal  480\nA  120\nB  ...\nC  480",
         "480",
         4,
         4},
        {"kind 3 a seat, kinds 0 and 4 nothing",
         {{1, "A", 10.0f}, {2, "B", 20.0f}, {3, "Open", 0.0f}, {0, "Cpu", 0.0f}, {4, "Closed", 0.0f}},
         "Hal  20\nA  10\nB  20",
         "20",
         3,
         4},
        {"a repeated name is kept by the rebuild", {{1, "A", 5.0f}, {1, "A", 7.0f}}, "Hal  7\nA  5\nA  7", "7", 3, 3},
    };
    for (const Case& c : cases) {
        ZVGameSpy gs(settings);
        // Held until the end of the pass. The mutex is recursive, so a method that takes it again
        // on this thread does not block itself.
        std::lock_guard<std::recursive_mutex> own(gs.Lock());
        gs.SetNick("Hal");
        gs.RebuildStagingRoom(OptionsWith(c.slots));
        EXPECT_EQ(gs.ReportedToolTip(), c.toolTip) << c.what;
        EXPECT_EQ(gs.ReportedKeyValue("zvtooltip"), c.toolTip) << c.what;
        EXPECT_EQ(gs.ReportedKeyValue("zvgameping"), c.hostPing) << c.what;
        EXPECT_EQ(gs.ReportedNumPlayers(), c.players) << c.what;
        EXPECT_EQ(gs.MaxPlayers(), c.seats) << c.what;
    }
}

TEST_F(ZVGameSpyStagingTest, TheRoomsNoticesKeepOneMemberANickAndPingsOnlyKnownNicks)
{
    ZVGameSpy gs(settings);
    std::lock_guard<std::recursive_mutex> own(gs.Lock());
    gs.AddStagingRoomMember("Hal", 0);
    gs.AddStagingRoomMember("Ann", 0);
    gs.AddStagingRoomMember("Ann", 55);
    // Nicks are compared with their case, so "ann" is a third member, while the second "Ann" added
    // none.
    gs.AddStagingRoomMember("ann", 0);
    gs.SetStagingRoomMemberPing("Ann", 120);
    gs.SetStagingRoomMemberPing("Zed", 999);
    // An assertion rather than an expectation, because the lines below index members 1 and 2.
    ASSERT_EQ(gs.GetStagingRoomMemberCount(), 3u);
    EXPECT_EQ(gs.StagingRoomMembers()[1].name, "Ann");
    EXPECT_EQ(gs.StagingRoomMembers()[1].ping, 120);
    EXPECT_EQ(gs.StagingRoomMembers()[2].name, "ann");
    EXPECT_EQ(gs.StagingRoomMembers()[2].ping, 0);
    // A ping answer counts only while hosting.
    gs.OnPing("ann", 77);
    EXPECT_EQ(gs.StagingRoomMembers()[2].ping, 0);
    // Members behind the removed one move up: "ann" goes from index 2 to index 1.
    gs.RemoveStagingRoomMember("Ann");
    ASSERT_EQ(gs.GetStagingRoomMemberCount(), 2u);
    EXPECT_EQ(gs.StagingRoomMembers()[1].name, "ann");
}

// The screens as the glue sees them: which forms show, and what it asks.
struct StagingServices : ZVOnlineServices {
    std::set<int> visible;
    std::vector<int> poppedTo;
    bool FormVisible(int formId) override { return visible.count(formId) != 0; }
    void PopToForm(int formId) override { poppedTo.push_back(formId); }
};

TEST_F(ZVGameSpyStagingTest, TheAwaitedGameGoingAwayLeadsBackToTheGroupRoomOnlyFromTheStagingForm)
{
    struct Case {
        const char* what;
        std::set<int> visible;
        int64_t removed;
        bool back;
    };
    // The way back needs three things at once: the removed id is the selected game's (7), form 53
    // shows, and form 50 does not. Each of the last three cases breaks one or more of them.
    const Case cases[] = {
        {"the staging form shows", {53}, 7, true},
        {"another game went", {53}, 8, false},
        {"the group room's form shows", {50, 53}, 7, false},
        {"the game's lobby shows", {26}, 7, false},
    };
    for (const Case& c : cases) {
        StagingServices services;
        services.visible = c.visible;
        ZVInstallOnlineServices(&services);
        {
            ZVGameSpy gs(settings);
            std::lock_guard<std::recursive_mutex> own(gs.Lock());
            gs.SetGroupRooms({{1, "Plains", "#vg-1"}});
            for (int64_t id : {int64_t(7), int64_t(8)}) {
                ZVGameSpyListedGame game;
                game.id = id;
                game.channel = "#vs-3-" + std::to_string(id);
                game.address = "127.0.0.1:4000";
                game.direct = true;
                gs.OnListedGame(0, game);
            }
            // Games are listed before this, in the order 7 and 8, so index 0 is game 7. The
            // selected server and the staging room's channel together make it the awaited game.
            gs.SetSelectedServer(gs.GameList()[0]);
            gs.SetStagingRoom(gs.GameList()[0].channel);
            ZVGameSpyListedGame gone;
            gone.id = c.removed;
            // Op 2 removes by id alone, so the game passed carries nothing else. One of the two
            // games stays listed whichever goes.
            gs.OnListedGame(2, gone);
            EXPECT_EQ(gs.StagingRoom().empty(), c.back) << c.what;
            EXPECT_EQ(services.poppedTo, c.back ? std::vector<int>{50} : std::vector<int>{}) << c.what;
            EXPECT_EQ(gs.GameList().size(), 1u) << c.what;
        }
        // The inner block has ended the glue by now, and the pointer is withdrawn before the
        // loop's local services object goes out of scope.
        ZVInstallOnlineServices(nullptr);
    }
}

// A joined game's client hands the service's datagrams to the glue, which
// queues the lobby's queries and NAT negotiation's datagrams.
class NoGame : public ZVClientGame {};

TEST_F(ZVGameSpyStagingTest, AJoinedGamesClientHandsTheLobbysQueriesToTheGlue)
{
    long activation = -1;
    NEMemoryNetwork::CreateProtocol(activation);
    // A local guard, so the protocols are deleted on every way out of the test. Being declared
    // before the client, it is destroyed after it.
    struct Protocols {
        ~Protocols() { NEDeleteAllProtocols(); }
    } protocols;
    NoGame game;
    ZVClient client(game);
    ZVGameSpy gs(settings);
    std::vector<std::string> senders;
    // The glue answers whether it took the datagram, and senders grows only then. The sender's
    // address is fixed here, so the packet's own NEAddress plays no part.
    client.mServiceDatagram = [&](const unsigned char* bytes, uint32_t size, const NEAddress&) {
        if (gs.OnServiceDatagram(bytes, size, "127.0.0.1:6500")) senders.push_back("127.0.0.1:6500");
    };
    const unsigned char query[] = {0xFE, 0xFD, 0x00, 1, 2, 3, 4};
    const unsigned char nat[] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2, 1, 0};
    NEAddress from{};
    uint32_t size = sizeof query;
    client.ProcessOnlineServicePacket(query, size, from);
    size = sizeof nat;
    client.ProcessOnlineServicePacket(nat, size, from);
    EXPECT_EQ(gs.QueuedDatagrams(), 2u);
    EXPECT_EQ(senders.size(), 2u);
    // Without a hook nothing is taken (and nothing fails).
    client.mServiceDatagram = nullptr;
    size = sizeof query;
    client.ProcessOnlineServicePacket(query, size, from);
    // No pass of the peer thread ran in between, so the two datagrams from before are still queued
    // and the third added nothing.
    EXPECT_EQ(gs.QueuedDatagrams(), 2u);
}

}  // namespace
