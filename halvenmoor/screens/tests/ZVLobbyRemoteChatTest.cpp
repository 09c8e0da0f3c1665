// The lobby's chat between two machines: a host (this program's lobby, its
// messages run as the program runs them) and a client over the in-memory
// transport. A line typed on one shows on the other with its sender, once;
// a sender's name shows as it was typed, never as markup.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

using netgame::ClockPump;
using netgame::TestClient;
using netgame::WaitFor;

// Runs a real ZVServer and a test client in one process, joined by an in-memory transport, and
// follows chat lines from one lobby to the other. A line typed on the host goes through the
// stubbed lobby service into the server, which passes it on; the client's lines arrive as messages
// that the server runs. Both sides share one lobby, one list of chat lines and one communications
// object, so ClientSees has to switch these over to the client for its turn. The server works on
// its own threads, so tests wait for counts before they look at the result.
constexpr uint32_t kChecksum = 77;
// The host and both connection requests use this same version and checksum.
const char* const kVersion = "v1.0.0042";
// The lobby's chat colour without a colour table: white.
const std::string kLabel = "/r255/g255/b255#";

class LobbyRemoteChatTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The chat lines live outside the fixture, so those of an earlier test are dropped here,
        // and again in TearDown.
        ZVLobbyClearChat();
        lobby = AddForm(kzvFormLobby, 16);
        AddLabel(lobby, kzvLobbyChatHistoryA);
        edit = AddEditBox(lobby, kzvLobbyChatEdit);
        manager->Push(lobby, false);
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            // Saved ahead of the first assertion: gtest runs TearDown even when SetUp fails, and
            // it would otherwise restore an empty copy.
            saved = gGameOptions;
            // TypeOnHost gives no sender; this record makes slot 0 the local player and names him
            // Host, the name his lines show under.
            gGameOptions.mPlayerOptions[0].mPlayerName = "Host";
            gGameOptions.mPlayerOptions[0].mLocalFlag = 1;
        }

        RegisterTestMessages();
        ZVMessage::RegisterGameMessages();
        // A protocol left over from an earlier test would fail here.
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        // Starts at -1, so the 0 checked below must have been written by the call.
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        // From here waits are measured on the fixture's manual clock, which the pump moves on.
        NEMeasureWaitsOnClock(true);
        pump = std::make_unique<ClockPump>(clock, 4);
        ZVServer::SetVersionText(kVersion);
        options.mMultiplayer = true;
        host = std::make_unique<ZVServer>(options, "Harbour");
        // The client connects by this session name, so the game has to be published first.
        ASSERT_TRUE(host->GetGameWasPublished());
        host->SetDataChecksum(kChecksum);
        // The host runs the lobby's messages as the program does, counting
        // the chats it ran.
        host->mExecutePreGameInput = [this](NEMessage& input) {
            ZVExecutePreGameInput(input);
            // Counted after the message has run, so once the count reaches n, the nth chat is
            // done.
            if (input.GetType() == kzvmtChat) ++hostChats;
        };
        ZVGetCommunications().mObject = host.get();
        // What the lobby sends goes to the host's machines.
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            // The message comes in as a const reference, so the host is handed a new one with the
            // same name and text. Other message types are dropped.
            if (const auto* chat = dynamic_cast<const ZVMChat*>(&m))
                host->ProcessGuaranteedLocalUserInput(new ZVMChat(chat->mSenderName, chat->mText), kneSlotAll);
        };
        host->StartThreads();
        host->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                    kneSlotHost);
        // The host must hold record 0 before the client asks to join.
        ASSERT_EQ(host->GetSlotOfRecord(0), kneSlotHost);

        client = std::make_unique<TestClient>();
        client->StartThreads();
        NEAddress address{};
        ASSERT_EQ(client->Connect(address, "ZVService", "Harbour"), 0);
        NEMessageRef<> request(new NEMClientConnectionRequest("Ann", kVersion, kChecksum, false, "", 0, 0, 0));
        client->SendStartConnectMessage(request.Get(), true);
        ASSERT_TRUE(WaitFor([&] { return Received(knemtClientConnectionRequestResponse) > 0; }));
    }
    void TearDown() override
    {
        // The order matters: the pointer to the host is cleared before the host goes, and the pump
        // keeps the clock moving until client and host have been destroyed.
        ZVGetCommunications().mObject = nullptr;
        client.reset();
        host.reset();
        pump.reset();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
        ZVGetLobbyServices() = ZVLobbyServices();
        ZVLobbyClearChat();
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ScreenFixture::TearDown();
    }

    std::vector<NEMessageRef<>> ClientInputs() const
    {
        std::vector<NEMessageRef<>> inputs;
        // Messages are rebuilt from the stored bytes at each call, so the list can be read
        // repeatedly. Bytes that do not convert are left out.
        for (const auto& bytes : client->mSimulation.InputBytes()) {
            NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size())));
            if (m) inputs.push_back(std::move(m));
        }
        return inputs;
    }
    size_t Received(uint8_t type) const
    {
        size_t count = 0;
        // Counts everything since the client connected, not just what is new since the last call.
        for (const auto& input : ClientInputs()) count += input->GetType() == type;
        return count;
    }
    // The host's user types a line into the lobby's chat box.
    void TypeOnHost(const char* text)
    {
        edit->SetText(UWideString(text));
        UIEvent* chat = new ZVUIELEChat;
        chat->ProcessEvent(lobby, edit);
        // The event is reference counted; this gives up the reference that came with creating it.
        chat->Dereference();
    }
    // The host's interface runs what arrived once the host ran n chats.
    void HostRan(int n)
    {
        // The total since SetUp, so a test passes 1 and then 2. The cycles afterwards let the
        // lobby show what the host ran.
        ASSERT_TRUE(WaitFor([&] { return hostChats.load() == n; }));
        Cycles(2);
    }
    // The client machine's turn: its lobby runs every chat it received,
    // with the client as the communications object.
    std::vector<std::string> ClientSees()
    {
        // This throws away the lines the host's lobby showed, so check those before calling.
        ZVLobbyClearChat();
        ZVGetCommunications().mObject = client.get();
        for (const auto& input : ClientInputs())
            if (input->GetType() == kzvmtChat) ZVExecutePreGameInput(*input);
        // Has to run before the host is put back, so that the lines are still handled as the
        // client's.
        Cycles(2);
        ZVGetCommunications().mObject = host.get();
        return ZVLobbyGetChatLines();
    }

    ZVGameOptions saved;
    UIForm* lobby = nullptr;
    UIEditBox* edit = nullptr;
    // Members are destroyed in reverse order, so the network and the clock outlast the pump, the
    // host and the client.
    NEMemoryNetwork network;
    NEManualClock clock{1000};
    std::unique_ptr<ClockPump> pump;
    ZVGameOptions options;
    std::unique_ptr<ZVServer> host;
    std::unique_ptr<TestClient> client;
    // Raised where the host runs its messages and read by the waiting test, hence atomic.
    std::atomic<int> hostChats{0};
};

TEST_F(LobbyRemoteChatTest, ALineTypedOnOneMachineShowsOnTheOtherWithItsSenderOnce)
{
    client->ProcessLocalUserInput(new ZVMChat("Ann", "hello"), kneSlotAll);
    ASSERT_NO_FATAL_FAILURE(HostRan(1));
    EXPECT_EQ(ZVLobbyGetChatLines(), std::vector<std::string>{kLabel + "Ann: hello"});
    // The label shows it.
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyChatHistoryA)), kLabel + "Ann: hello");

    TypeOnHost("welcome");
    // The count is 2 because the host also runs its own line when it comes round; that run must
    // not add a second copy.
    ASSERT_NO_FATAL_FAILURE(HostRan(2));
    EXPECT_EQ(ZVLobbyGetChatLines(), (std::vector<std::string>{kLabel + "Ann: hello", kLabel + "Host: welcome"}))
        << "the host's own line shows once, when typed";

    // Both chats reach the client: its own "hello", which was sent to all slots, and the host's
    // "welcome".
    ASSERT_TRUE(WaitFor([&] { return Received(kzvmtChat) == 2; }));
    EXPECT_EQ(ClientSees(), std::vector<std::string>{kLabel + "Host: welcome"})
        << "the client's own line came back and is not shown again";
}

TEST_F(LobbyRemoteChatTest, ASenderNameHoldingMarkupShowsLiterally)
{
    client->ProcessLocalUserInput(new ZVMChat("/r0/g0/b0#/t[x]Eve", "/c hi"), kneSlotAll);
    ASSERT_NO_FATAL_FAILURE(HostRan(1));
    // Every slash is doubled, in the name and in the text alike, while # and [x] stay as they are;
    // only the label's own colour markup in front keeps single slashes.
    EXPECT_EQ(ZVLobbyGetChatLines(), std::vector<std::string>{kLabel + "//r0//g0//b0#//t[x]Eve: //c hi"});
}

TEST_F(LobbyRemoteChatTest, WithoutCommunicationsOrASenderNothingShows)
{
    ZVMChat nameless("", "hi");
    // These messages are run directly and never travel, so the slot has to be set by hand.
    nameless.SetOriginatingSlot(1);
    ZVExecutePreGameInput(nameless);
    ZVGetCommunications().mObject = nullptr;
    ZVMChat alone("Ann", "hi");
    alone.SetOriginatingSlot(1);
    ZVExecutePreGameInput(alone);
    // Put back before the cycles run, so a line that was wrongly queued would still get its chance
    // to show.
    ZVGetCommunications().mObject = host.get();
    Cycles(2);
    EXPECT_TRUE(ZVLobbyGetChatLines().empty());
}

} // namespace
