// Lobby chat between two machines: a host and a client over the in-memory
// transport. Every machine receives every line back, its own too; each shows
// only the lines of the other machines, with their sender.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVLobbyChat.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

using netgame::ClockPump;
using netgame::TestClient;
using netgame::WaitFor;

constexpr uint32_t kChecksum = 77;
const char* const kVersion = "v1.0.0042";

// What one machine shows: "sender|text" per line.
std::string Shown(const NEMessage& message, uint8_t thisMachineSlot)
{
    // Communications are passed as on, so a null chat here comes from the message itself: its
    // type, its sender or its slot.
    const ZVMChat* chat = ZVLobbyChatFromAnotherMachine(message, true, thisMachineSlot);
    // An empty string stands for "nothing shown". A shown line can't be mistaken for it, since it
    // holds at least the "|".
    return chat == nullptr ? std::string() : std::string(chat->mSenderName) + "|" + std::string(chat->mText);
}

// Brings up a host and one connected client for each test. The host's chats are gathered by a
// callback as they arrive, while the client's are worked out afresh from its recorded input bytes
// on each call.
class LobbyChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestMessages();
        ZVMessage::RegisterGameMessages();
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        // Starts at -1 so that the check for 0 proves CreateProtocol wrote a result.
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 4);
        ZVServer::SetVersionText(kVersion);
        mOptions.mMultiplayer = true;
        mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mHost->SetDataChecksum(kChecksum);
        // The host runs its lobby's messages as they arrive.
        mHost->mExecutePreGameInput = [this](NEMessage& input) {
            // Other message types leave before the lock, so mHostChats counts chats alone.
            if (input.GetType() != kzvmtChat) return;
            std::lock_guard held(mLock);
            // Counted before the filter: the host's own line raises the count too, though it adds
            // nothing to mHostLines.
            ++mHostChats;
            const std::string line = Shown(input, kneSlotHost);
            if (!line.empty()) mHostLines.push_back(line);
        };
        // The callback is already set at this point, so no message can arrive ahead of it.
        mHost->StartThreads();
        // The host joins its own game by a connection request too, with the version and checksum
        // set above. Record 0 must hold the host's slot as soon as this call returns.
        mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                     kneSlotHost);
        ASSERT_EQ(mHost->GetSlotOfRecord(0), kneSlotHost);

        mClient = std::make_unique<TestClient>();
        mClient->StartThreads();
        NEAddress address{};
        ASSERT_EQ(mClient->Connect(address, "ZVService", "Harbour"), 0);
        NEMessageRef<> request(new NEMClientConnectionRequest("Ann", kVersion, kChecksum, false, "", 0, 0, 0));
        mClient->SendStartConnectMessage(request.Get(), true);
        // The tests send chat straight after SetUp, so it ends only once the client has the answer
        // to its request.
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& input : ClientInputs())
                if (input->GetType() == knemtClientConnectionRequestResponse) return true;
            return false;
        }));
    }
    void TearDown() override
    {
        // Both machines go before the pump, so the clock is still driven while they shut down. The
        // host also has to go while mLock and mHostLines exist, because its callback uses them.
        mClient.reset();
        mHost.reset();
        mPump.reset();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    // Each call converts the whole record again, so counts and lines run from the client's first
    // input. Bytes that convert to null are skipped.
    std::vector<NEMessageRef<>> ClientInputs() const
    {
        std::vector<NEMessageRef<>> inputs;
        for (const auto& bytes : mClient->mSimulation.InputBytes()) {
            NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size())));
            if (m) inputs.push_back(std::move(m));
        }
        return inputs;
    }
    // The client's chats received, and the lines it shows.
    size_t ClientChats() const
    {
        size_t count = 0;
        for (const auto& input : ClientInputs()) count += input->GetType() == kzvmtChat;
        return count;
    }
    std::vector<std::string> ClientLines() const
    {
        std::vector<std::string> lines;
        for (const auto& input : ClientInputs()) {
            const std::string line = Shown(*input, mClient->GetMySendToSlot());
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> HostLines()
    {
        // The callback writes under the same lock; the caller gets a copy it can read without it.
        std::lock_guard held(mLock);
        return mHostLines;
    }
    size_t HostChats()
    {
        std::lock_guard held(mLock);
        return mHostChats;
    }

    NEMemoryNetwork mNetwork;
    // Declared before mPump, which is built on it, and so destroyed after it.
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions;
    std::unique_ptr<ZVServer> mHost;
    std::unique_ptr<TestClient> mClient;
    std::mutex mLock;
    std::vector<std::string> mHostLines;
    size_t mHostChats = 0;
};

TEST_F(LobbyChatTest, EachMachineShowsTheOthersLinesWithTheirSenderAndNotItsOwn)
{
    mClient->ProcessLocalUserInput(new ZVMChat("Ann", "hello"), kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMChat("Host", "welcome"), kneSlotAll);
    // Both lines reach both machines.
    ASSERT_TRUE(WaitFor([&] { return HostChats() == 2 && ClientChats() == 2; }));
    EXPECT_EQ(HostLines(), std::vector<std::string>{"Ann|hello"});
    EXPECT_EQ(ClientLines(), std::vector<std::string>{"Host|welcome"});
}

TEST_F(LobbyChatTest, ANameHoldingMarkupArrivesAsItWasTyped)
{
    mClient->ProcessLocalUserInput(new ZVMChat("/r255#A/nn", "/t[x] hi"), kneSlotAll);
    // The count and the line change under one hold of the lock, so a count of 1 means the line is
    // already stored.
    ASSERT_TRUE(WaitFor([&] { return HostChats() == 1; }));
    EXPECT_EQ(HostLines(), std::vector<std::string>{"/r255#A/nn|/t[x] hi"});
}

TEST(LobbyChatFromAnotherMachine, NeedsCommunicationsASenderAndAnotherSlot)
{
    struct Case {
        const char* what;
        bool communications;
        const char* sender;
        uint8_t origin, mine;
        bool shown;
    };
    // Each refused row fails a single condition. In "no sender", for instance, communications are
    // on and slot 1 differs from the host's, so only the empty name can refuse it.
    const Case cases[] = {
        {"another machine's line", true, "Ann", 1, kneSlotHost, true},
        {"the host's line on a client", true, "Host", kneSlotHost, 2, true},
        {"this client's own line", true, "Ann", 2, 2, false},
        {"the host's own line", true, "Host", kneSlotHost, kneSlotHost, false},
        {"no communications", false, "Ann", 1, kneSlotHost, false},
        {"no sender", true, "", 1, kneSlotHost, false},
    };
    for (const Case& c : cases) {
        ZVMChat chat(c.sender, "hi");
        // No transport is involved here, so the origin is set by hand.
        chat.SetOriginatingSlot(c.origin);
        EXPECT_EQ(ZVLobbyChatFromAnotherMachine(chat, c.communications, c.mine) != nullptr, c.shown) << c.what;
    }
    // Communications are on and slot 1 is another machine's, as in the first row, but the message
    // is of another type.
    ZVMGameOptions other(3, 1);
    other.SetOriginatingSlot(1);
    EXPECT_EQ(ZVLobbyChatFromAnotherMachine(other, true, kneSlotHost), nullptr) << "not a chat";
}

} // namespace
