// A host and a client over the TCP/IP plug-in on 127.0.0.1, on the real
// clock: joining, inputs in the tick stream and a file transfer. Skipped
// when the plug-in is not in the program folder.

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "corvane/network/tests/NELanwardPlugin.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/tests/NETestGame.h"

#include <gtest/gtest.h>

namespace netgame {
namespace {

class LanwardSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ports of this process only, so that parallel runs do not meet.
        netest::LoadLanward(1, mGamePort);
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterTestMessages();
    }
    void TearDown() override
    {
        mClient.reset();
        mHost.reset();
        NEDeleteAllProtocols();
    }

    uint16_t mGamePort = 0;  // the next port is the files'; the one after, nobody's
    std::unique_ptr<TestHost> mHost;
    std::unique_ptr<TestClient> mClient;
};

TEST_F(LanwardSessionTest, AClientJoinsPlaysAndReceivesAFileOverLoopback)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-lanward-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "in");
    mHost = std::make_unique<TestHost>();
    ASSERT_TRUE(mHost->GetGameWasPublished());
    mHost->StartThreads();
    mClient = std::make_unique<TestClient>(folder / "in");
    mClient->StartThreads();
    NEAddress address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(mGamePort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(mClient->Connect(address, "ZVService", "Harbour"), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
    mClient->SendStartConnectMessage(request.Get(), true);
    ASSERT_TRUE(WaitFor([&] { return mClient->mJoined.load() > 0; }, 10000));
    mHost->StartGame();
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }, 5000));

    mClient->ProcessGuaranteedLocalUserInput(new NETestInput(1, "over the wire"), kneSlotAll);
    mClient->ProcessLocalUserInput(new NETestInput(2), kneSlotAll);
    mHost->ProcessLocalUserInput(new NETestInput(3), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] {
        for (uint32_t value : {1u, 2u, 3u}) {
            if (!mHost->mSimulation.HasValue(value) || !mClient->mSimulation.HasValue(value)) return false;
        }
        return true;
    }, 10000));
    EXPECT_EQ(mClient->mSimulation.Log(), mHost->mSimulation.Log());

    std::string bytes(1049, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
    std::ofstream((folder / "sent.sav").string(), std::ios::binary) << bytes;
    uint32_t id = 0;
    ASSERT_EQ(mHost->XferFileToClient(FSFileSpec(UWideString((folder / "sent.sav").string().c_str())), 3,
                                      mClient->GetMySendToSlot(), id, false),
              0);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& report : mHost->XferReports()) {
            if (report.mID == id && report.mStatus == knexsComplete) return true;
        }
        return false;
    }, 10000));
    const auto read = [&] {
        std::ifstream in((folder / "in" / "sent.sav").string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(WaitFor([&] { return read() == bytes; }, 5000));
    mClient.reset();
    mHost.reset();
    std::filesystem::remove_all(folder);
}

// A connection the plug-in made toward the game's port, where no host
// listens (so that its socket exists, as a join behind NAT does before its
// way is negotiated), sends from that same socket to the address it is then
// given as its established one, port and all.
TEST_F(LanwardSessionTest, AConnectionSendsFromItsSocketToTheEstablishedAddressGivenIt)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-lanward-est-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The way found: a socket of its own on the third port.
    const int found = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(found, 0);
    NEAddress there{};
    there.sin_family = AF_INET;
    there.sin_port = htons(static_cast<uint16_t>(mGamePort + 2));
    there.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(found, reinterpret_cast<const sockaddr*>(&there), sizeof there), 0);
    const auto heardFrom = [&]() -> int {
        char buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(found, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) return -1;
        return ntohs(from.sin_port);
    };

    mClient = std::make_unique<TestClient>(folder);
    mClient->StartThreads();
    NEAddress loopback = there;
    loopback.sin_port = htons(mGamePort);
    ASSERT_EQ(mClient->Connect(loopback, "ZVService", ""), 0);
    const int socketFd = static_cast<int>(mClient->GetTheClientSocket());
    ASSERT_GT(socketFd, 0);
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    ASSERT_EQ(getsockname(socketFd, reinterpret_cast<sockaddr*>(&own), &ownLength), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
    mClient->SendStartConnectMessage(request.Get(), true);
    EXPECT_FALSE(WaitFor([&] { return heardFrom() != -1; }, 1200)) << "nothing goes there before";
    mClient->SetEstablishedClientAddress(there);
    int port = -1;
    ASSERT_TRUE(WaitFor([&] { return (port = heardFrom()) != -1; }, 5000)) << "the requests are repeated every second";
    EXPECT_EQ(port, ntohs(own.sin_port)) << "from the connection's own socket";
    EXPECT_EQ(static_cast<int>(mClient->GetTheClientSocket()), socketFd);
    mClient.reset();
    close(found);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace netgame
