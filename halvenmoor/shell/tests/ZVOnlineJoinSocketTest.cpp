// The online join's socket in real play, over the TCP/IP plug-in on
// 127.0.0.1: a join behind NAT first makes a fresh client whose connection
// toward 127.0.0.1 gives it its socket, where the way is negotiated; after
// a lost host that connection goes to the negotiated address and asks to be
// taken back from the same socket. Skipped when the
// plug-in is not in the program folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/network/tests/NELanwardPlugin.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

class OnlineJoinSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        netest::LoadLanward(1, gamePort);
        if (IsSkipped() || HasFatalFailure()) return;
        ZVCommunications& c = ZVGetCommunications();
        c.makeClient = [this]() -> NESynchronousCommunications* {
            auto* client = new ZVClient(game);
            client->StartThreads();
            return client;
        };
        // The online object's settings in a folder of the test's own.
        char pattern[] = "/tmp/online-join-socket-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        registry = pattern;
        setenv("CORVANE_REGISTRY_DIR", registry.c_str(), 1);
        ZVGameSpySettings settings;
        settings.ignoreListKey = "Software\\Test\\Join Socket Ignorees";
        ZVGameSpy::Create(settings);
        // Where the negotiated way ends: a socket of the test's own.
        found = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        there.sin_family = AF_INET;
        there.sin_port = htons(static_cast<uint16_t>(gamePort + 2));
        there.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(found, reinterpret_cast<const sockaddr*>(&there), sizeof there), 0);
    }
    void TearDown() override
    {
        ZVGameSpy::Destroy();
        ZVCommunications& c = ZVGetCommunications();
        c.Replace(nullptr);
        c.makeClient = nullptr;
        if (found >= 0) close(found);
        NEDeleteAllProtocols();
        if (!registry.empty()) {
            unsetenv("CORVANE_REGISTRY_DIR");
            std::filesystem::remove_all(registry);
        }
    }
    // The port of the first datagram that reaches the test's socket within
    // the time (-1: none).
    int HeardFrom(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (recvfrom(found, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0)
                return ntohs(from.sin_port);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }
    static int PortOf(int socketFd)
    {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        if (getsockname(socketFd, reinterpret_cast<sockaddr*>(&own), &length) != 0) return -1;
        return ntohs(own.sin_port);
    }
    ZVClient* Client() { return dynamic_cast<ZVClient*>(ZVGetCommunications().mObject); }

    ZVClientGame game;
    uint16_t gamePort = 0;
    int found = -1;
    sockaddr_in there{};
    std::string registry;
};

TEST_F(OnlineJoinSocket, TheJoinsSocketIsMadeFirstAndCarriesTheReconnectionToTheWayFound)
{
    ASSERT_TRUE(ZVOpenJoinSocket());
    ZVClient* client = Client();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetMaxNumConnectionTrys(), 60u);
    const int socketFd = static_cast<int>(client->GetTheClientSocket());
    ASSERT_GT(socketFd, 0);
    const int port = PortOf(socketFd);

    // The way back after a lost host: the reconnection request goes there.
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &there.sin_addr, ip, sizeof ip);
    ASSERT_TRUE(ZVReconnectAt(std::string(ip) + ":" + std::to_string(ntohs(there.sin_port))));
    EXPECT_TRUE(client->GetIsReconnecting());
    EXPECT_EQ(HeardFrom(5000), port) << "from the join's own socket";
    EXPECT_EQ(static_cast<int>(client->GetTheClientSocket()), socketFd);
    EXPECT_FALSE(ZVReconnectAt("not an address"));
}

// A host put in place, as a migrated game's new host is, takes the online
// service's datagrams on its game socket at once: there the lobby's
// queries reach it and the way back of each returning machine is
// negotiated. Once it goes, nothing is sent on its socket.
TEST_F(OnlineJoinSocket, AHostPutInPlaceCarriesTheServicesDatagramsOnItsGameSocket)
{
    ZVCommunications& c = ZVGetCommunications();
    c.publish = ZVPublishCommunications;
    ZVServer* host = ZVMakePlayHost(UWideString("Migrated Server"), true, 100, 100);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->GetTheServerSocket(), 0u);
    c.Replace(host);
    EXPECT_TRUE(ZVGameSpy::Acquire()->HasDatagramSender());
    c.Replace(nullptr);
    EXPECT_FALSE(ZVGameSpy::Acquire()->HasDatagramSender());
    c.publish = nullptr;
}

}  // namespace

namespace {

// The online service names a game's host as "a.b.c.d:port"; the local
// network's joins name it without a port.
TEST(OnlineJoinAddress, TheServicesAddressWithItsPortIsTakenAndAnythingElseRefused)
{
    struct Case {
        const char* text;
        bool ok;
        const char* ip;
        uint16_t port;
    };
    const Case cases[] = {
        {"203.0.113.5:2300", true, "203.0.113.5", 2300}, {"127.0.0.1", true, "127.0.0.1", 33321},
        {"10.0.0.7:65535", true, "10.0.0.7", 65535},     {"10.0.0.7:", false, "", 0},
        {"10.0.0.7:0", false, "", 0},                    {"10.0.0.7:65536", false, "", 0},
        {"10.0.0.7:23x", false, "", 0},                  {"10.0.0.7:-1", false, "", 0},
        {":2300", false, "", 0},                         {"host.example:2300", false, "", 0},
        {"1.2.3.4:5:6", false, "", 0},                   {"", false, "", 0},
    };
    for (const Case& c : cases) {
        sockaddr_in address{};
        ASSERT_EQ(ZVParseJoinAddress(c.text, 33321, address), c.ok) << c.text;
        if (!c.ok) continue;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
        EXPECT_STREQ(ip, c.ip) << c.text;
        EXPECT_EQ(ntohs(address.sin_port), c.port) << c.text;
    }
}

}  // namespace
