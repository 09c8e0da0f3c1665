// The TCP/IP plug-in loaded as the engine loads it, talking to itself and to
// plain sockets on 127.0.0.1 only. Ports come from the plug-in's settings, per
// test process, so that runs in parallel do not meet.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nettle/arcfour.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/network/NEProtocolConfiguration.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/URandom.h"
#include "plugins/lanward/LWState.h"

namespace {

// Passed to GetFirstModule so that only a plug-in of this type is picked from the game folder.
constexpr uint32_t kProtocolPluginType = 0x6E74776B;

// Both ports stay 0 until SetUpTestSuite fills them in, so addresses must be built inside a test
// body or helper, not in a static initialiser.
uint16_t gGamePort = 0;
uint16_t gXferPort = 0;

// Loads the plug-in once for the suite and lends that one protocol object to each test, while
// events, server and client connection are made afresh per test. A test normally calls Publish,
// Connect and then Join, because connecting alone does not make the client known to the host. The
// receive helpers poll with a deadline, so an expected silence ends in kneNothingWaiting instead
// of a hang. An ASSERT inside a helper returns from that helper only, and the test body goes on
// after it.
class LanwardTest : public ::testing::Test {
protected:
    // The settings go into the environment before the module is looked up and the protocol
    // created, so they are already in place whenever the plug-in reads them.
    static void SetUpTestSuite()
    {
        // FreePorts yields the first of two neighbouring ports: the game uses base and the
        // transfer channel base + 1.
        const unsigned base = netest::FreePorts(2);
        gGamePort = static_cast<uint16_t>(base);
        gXferPort = static_cast<uint16_t>(base + 1);
        setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(gGamePort).c_str(), 1);
        setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(gXferPort).c_str(), 1);
        setenv("CORVANE_LANWARD_BROADCAST", "127.255.255.255", 1);

        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(gameDir, nullptr);
        const FSFileSpec folder(UWideString((std::string(gameDir) + "/").c_str()));
        PIMModule* module = nullptr;
        ASSERT_EQ(PIMModule::GetFirstModule(folder, kProtocolPluginType, module), 0);
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module->GetName(), "TCP/IP Protocol");
        // Starting at -1 makes the check for 0 fail if CreateFromModule leaves the value
        // untouched.
        long activation = -1;
        sProtocol = NEProtocol::CreateFromModule(module, activation);
        ASSERT_EQ(activation, 0);
        ASSERT_TRUE(sProtocol->IsValid());
    }
    static void TearDownTestSuite()
    {
        delete sProtocol;
        sProtocol = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test calls through a null
        // protocol when the suite's set-up stopped early. TearDown still runs in that case.
        ASSERT_NE(sProtocol, nullptr);
        // The list holds the addresses of the members, since CreateEvent hands the new event back
        // through its reference argument.
        for (TSEvent** e : {&input_, &xferInput_, &xferAccept_, &clientEvent_}) ASSERT_EQ(TSScheduler::CreateEvent(*e, false), 0);
    }
    // Connections go first and events last, because Publish and Connect were given these events
    // and may use them until closed. A test that opens further connections, such as a transfer
    // stream, must close them itself.
    void TearDown() override
    {
        if (client_ != nullptr) {
            sProtocol->Close(client_);
        }
        if (server_ != nullptr) {
            EXPECT_EQ(sProtocol->Close(server_), 0);
        }
        for (TSEvent* e : {input_, xferInput_, xferAccept_, clientEvent_}) TSScheduler::DestroyEvent(e);
    }

    // Port and address are both put in network byte order, so a port read back with getsockname
    // has to go through ntohs before it is passed in here.
    static NEAddress Loopback(uint16_t port)
    {
        NEAddress a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // The plug-in takes quiet before visible, the reverse of this helper's parameters; keep the
    // two apart when changing either list. By default the game is hidden and quiet, which suits
    // tests that do not search for it.
    void Publish(const char* game = "Game", bool visible = false, bool quiet = true)
    {
        ASSERT_EQ(sProtocol->Publish("ZVService", game, kneModeDatagram, input_, xferInput_, xferAccept_, server_, quiet, visible, 0), 0);
    }
    // The result is an open connection that the host has not admitted yet; Join sends the datagram
    // that does that.
    void Connect()
    {
        ASSERT_EQ(sProtocol->Connect(Loopback(gGamePort), "ZVService", "Game", kneModeDatagram, clientEvent_, client_, 0), 0);
    }

    // Receives one datagram on the host, waiting for its event.
    long HostReceive(std::vector<unsigned char>& out, uint32_t& client, int waitMs = 1000)
    {
        unsigned char buffer[512];
        uint32_t size = 0;
        NEAddress sender{};
        // Starting from kneNothingWaiting lets the loop be entered; any other status, success or
        // error, ends it at once.
        long status = kneNothingWaiting;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (status == kneNothingWaiting && std::chrono::steady_clock::now() < until) {
            // The result of the wait is ignored and the host is asked either way, so a datagram
            // whose event was already used up is still found. Slices of 20 ms keep the deadline
            // close: a 200 ms call makes about ten rounds.
            input_->Wait(20);
            status = sProtocol->ReceiveFrom(server_, sizeof buffer, buffer, size, client, sender);
        }
        // The size counts only on success; after any other status the caller gets an empty vector
        // rather than leftover bytes.
        out.assign(buffer, buffer + (status == 0 ? size : 0));
        return status;
    }
    long ClientReceive(std::vector<unsigned char>& out, int waitMs = 1000)
    {
        // This buffer of 576 bytes sets the limit that the 600-byte datagram of the oversize test
        // has to exceed.
        unsigned char buffer[576];
        uint32_t size = 0;
        NEAddress sender{};
        long status = kneNothingWaiting;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (status == kneNothingWaiting && std::chrono::steady_clock::now() < until) {
            clientEvent_->Wait(20);
            status = sProtocol->Receive(client_, sizeof buffer, buffer, size, sender);
        }
        out.assign(buffer, buffer + (status == 0 ? size : 0));
        return status;
    }

    // Builds a message with a recognisable body: byte i is i * 7 + 3 cut to eight bits, so byte 2
    // is 17 and byte 3 is 24. Byte 0 is left for the cipher key and byte 1 holds the type. The
    // size must be at least 1; a message of one byte has no type.
    static std::vector<unsigned char> Message(uint8_t type, size_t size)
    {
        std::vector<unsigned char> m(size);
        for (size_t i = 0; i < size; ++i) m[i] = static_cast<unsigned char>(i * 7 + 3);
        m[0] = 0;
        if (size > 1) m[1] = type;
        return m;
    }

    // Joins the client: its first datagram asks to join.
    void Join(uint32_t expectedClient = 0)
    {
        std::vector<unsigned char> join = Message(lanward::kJoinRequest, 8);
        ASSERT_EQ(sProtocol->Send(client_, join.data(), static_cast<uint32_t>(join.size())), 0);
        std::vector<unsigned char> got;
        // No test expects client 99, so a number that ReceiveFrom never wrote shows up in the
        // comparison.
        uint32_t client = 99;
        ASSERT_EQ(HostReceive(got, client), 0);
        EXPECT_EQ(client, expectedClient);
        EXPECT_EQ(got[1], lanward::kJoinRequest);
    }

    // Shared by all tests of the suite, so a setting or search left active in one test would carry
    // over into the next.
    static NEProtocol* sProtocol;
    TSEvent* input_ = nullptr;
    TSEvent* xferInput_ = nullptr;
    TSEvent* xferAccept_ = nullptr;
    TSEvent* clientEvent_ = nullptr;
    NEServer* server_ = nullptr;
    NEConnection* client_ = nullptr;
};

NEProtocol* LanwardTest::sProtocol = nullptr;

TEST_F(LanwardTest, IdentityConfigurationAndAddresses)
{
    EXPECT_EQ(sProtocol->GetProtocolType(), 1u);
    UWideString empty;
    EXPECT_EQ(sProtocol->GetStatus(empty, 0), 0);
    // Only parameters 0 with type 1 is accepted; a wrong type or a wrong parameter count alone is
    // enough for status 9.
    const struct {
        uint32_t parameters, type;
        long expected;
    } configurations[] = {{0, 2, 9}, {1, 1, 9}, {0, 1, 0}};
    for (const auto& c : configurations) {
        NEProtocolConfiguration configuration(c.parameters, c.type);
        EXPECT_EQ(sProtocol->SetConfiguration(&configuration), c.expected) << c.parameters << "/" << c.type;
    }
    // GetConfiguration hands out an object that the caller has to delete.
    NEProtocolConfiguration* copy = nullptr;
    ASSERT_EQ(sProtocol->GetConfiguration(copy), 0);
    EXPECT_EQ(copy->GetIdentifier(), 1u);
    delete copy;

    // The old entry shows that the list is replaced, not extended: with n adapters appended after
    // it the size would be n + 1 and differ from the returned count.
    std::vector<UWideString> adapters{UWideString("stale")};
    const uint32_t count = sProtocol->EnumerateNetworkAdapters(adapters);
    EXPECT_EQ(count, adapters.size());
    EXPECT_LE(count, 10u);
    const UWideString& first = sProtocol->GetLocalAddress(0);
    const UWideString& again = sProtocol->GetLocalAddress(999);
    // Compares the addresses of the strings, not their text: an index out of range must give the
    // very same object as index 0.
    EXPECT_EQ(&first, &again);
    in_addr parsed{};
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, so an empty or malformed
    // string fails here.
    EXPECT_EQ(inet_pton(AF_INET, again, &parsed), 1) << static_cast<const char*>(again);
}

TEST_F(LanwardTest, DatagramsMatchAnIndependentRc4)
{
    // A plain socket plays the host, so the bytes on the wire can be seen.
    const int host = socket(AF_INET, SOCK_DGRAM, 0);
    // The socket is bound before the client sends, so the kernel queues the datagrams until recv
    // picks them up.
    NEAddress bound = Loopback(gGamePort);
    ASSERT_EQ(bind(host, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    Connect();

    // Rebuilds the key table from the shared seed. The draws must be made in the same order and
    // scaled the same way as in the plug-in, or each later key would differ.
    URandom random(lanward::kKeyTableSeed);
    uint8_t table[lanward::kKeyTableSize];
    for (uint8_t& b : table) b = static_cast<uint8_t>(random.Generate() * 255.0);

    // Size 1 is a key byte with no body, and size 2 is the shortest message with a type.
    for (size_t size : {1u, 2u, 67u, 300u}) {
        const std::vector<unsigned char> plain = Message(9, size);
        std::vector<unsigned char> sent = plain;
        ASSERT_EQ(sProtocol->Send(client_, sent.data(), static_cast<uint32_t>(size)), 0);
        // The key number travels in clear as the first byte, written over the 0 that Message put
        // there.
        const uint8_t key = sent[0];
        EXPECT_GE(key, 1);
        EXPECT_LE(key, 254);
        unsigned char wire[512];
        const ssize_t got = recv(host, wire, sizeof wire, 0);
        ASSERT_EQ(got, static_cast<ssize_t>(size));
        EXPECT_EQ(0, std::memcmp(wire, sent.data(), size)) << "what was sent is what the caller's buffer holds";

        arcfour_ctx rc4;
        // The RC4 key is the seven table bytes starting at key - 1: key 1 takes entries 0 to 6,
        // key 254 takes 253 to 259. The table therefore needs at least 260 entries.
        arcfour_set_key(&rc4, 7, &table[key - 1]);
        std::vector<unsigned char> body(wire + 1, wire + size);
        // RC4 is its own inverse, so ciphering the received body again gives the plain text. A
        // one-byte datagram has no body and is skipped.
        if (!body.empty()) arcfour_crypt(&rc4, body.size(), body.data(), body.data());
        EXPECT_EQ(std::vector<unsigned char>(plain.begin() + 1, plain.end()), body) << size;
    }
    close(host);
}

TEST_F(LanwardTest, HostAdmitsJoinRequestsOnlyWhileAccepting)
{
    Publish();
    Connect();
    sProtocol->AllowNewConnections(server_, false);
    std::vector<unsigned char> join = Message(lanward::kJoinRequest, 8);
    ASSERT_EQ(sProtocol->Send(client_, join.data(), 8), 0);
    std::vector<unsigned char> got;
    uint32_t client = 0;
    // Silence can only be shown by waiting it out, so this call takes its full 200 ms.
    EXPECT_EQ(HostReceive(got, client, 200), kneNothingWaiting);

    sProtocol->AllowNewConnections(server_, true);
    // A datagram of another type from an unknown sender is not a join.
    std::vector<unsigned char> other = Message(9, 8);
    ASSERT_EQ(sProtocol->Send(client_, other.data(), 8), 0);
    EXPECT_EQ(HostReceive(got, client, 200), kneNothingWaiting);
    // Being given number 0 also shows that the two refused datagrams used up no client number.
    Join(0);
    UWideString address;
    EXPECT_EQ(sProtocol->GetClientAddress(server_, 0, address), 0);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(sProtocol->GetClientAddress(server_, 1, address), 3);
    EXPECT_STREQ(address, "");

    // Host to client, deciphered on arrival.
    const std::vector<unsigned char> reply = Message(12, 40);
    std::vector<unsigned char> sending = reply;
    ASSERT_EQ(sProtocol->SendTo(server_, 0, sending.data(), 40), 0);
    ASSERT_EQ(ClientReceive(got), 0);
    // Byte 0 is left out on both sides because the cipher uses it for the key number.
    EXPECT_EQ(std::vector<unsigned char>(got.begin() + 1, got.end()), std::vector<unsigned char>(reply.begin() + 1, reply.end()));
    // Client 1 was never admitted, so sending to it gives status 10.
    EXPECT_EQ(sProtocol->SendTo(server_, 1, sending.data(), 40), 10);

    // A reset client is a stranger until it joins again, under a new number.
    // Send ciphers the caller's buffer in place: a fresh copy, or the host
    // would decipher the earlier ciphertext, whose type byte is a join one
    // time in 256.
    sProtocol->ResetClientConnection(server_, 0);
    other = Message(9, 8);
    ASSERT_EQ(sProtocol->Send(client_, other.data(), 8), 0);
    EXPECT_EQ(HostReceive(got, client, 200), kneNothingWaiting);
    Join(1);
}

// Each program on an address of its own: the host's sockets on the one
// the setting names when it publishes, the client's on its own when it
// connects; the host sees the client come from there.
TEST_F(LanwardTest, GameSocketsTakeTheAddressTheSettingNames)
{
    setenv("CORVANE_LANWARD_BIND_ADDRESS", "127.0.0.2", 1);
    Publish();
    setenv("CORVANE_LANWARD_BIND_ADDRESS", "127.0.0.3", 1);
    NEAddress host = Loopback(gGamePort);
    host.sin_addr.s_addr = htonl(0x7F000002);
    const long connected = sProtocol->Connect(host, "ZVService", "Game", kneModeDatagram, clientEvent_, client_, 0);
    // Removed before the first assertion after Connect, so a failure there cannot leave the
    // setting in place for later tests.
    unsetenv("CORVANE_LANWARD_BIND_ADDRESS");
    ASSERT_EQ(connected, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(sProtocol->GetTheClientSocket(client_), reinterpret_cast<sockaddr*>(&local), &length), 0);
    EXPECT_EQ(ntohl(local.sin_addr.s_addr), 0x7F000003u);
    Join(0);
    UWideString address;
    EXPECT_EQ(sProtocol->GetClientAddress(server_, 0, address), 0);
    EXPECT_STREQ(address, "127.0.0.3");
}

TEST_F(LanwardTest, EventIsSetAgainWhileDatagramsWait)
{
    Publish();
    Connect();
    Join(0);
    for (int i = 0; i < 3; ++i) {
        std::vector<unsigned char> m = Message(9, 20);
        ASSERT_EQ(sProtocol->Send(client_, m.data(), 20), 0);
    }
    // Gives all three datagrams time to arrive before the first wait, so the later events must
    // come from the queue and not from new arrivals.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One datagram per event: three events, then quiet.
    for (int i = 0; i < 3; ++i) {
        // Calls Wait and ReceiveFrom directly, since HostReceive ignores the result of its wait
        // and would hide a missing event.
        ASSERT_EQ(input_->Wait(1000), 0) << i;
        unsigned char buffer[512];
        uint32_t size = 0, client = 9;
        NEAddress sender{};
        ASSERT_EQ(sProtocol->ReceiveFrom(server_, sizeof buffer, buffer, size, client, sender), 0) << i;
    }
    EXPECT_NE(input_->Wait(100), 0);
}

TEST_F(LanwardTest, ForeignOversizedAndOnlineServiceDatagrams)
{
    Publish();
    Connect();
    Join(0);
    const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(sProtocol->GetTheClientSocket(client_), reinterpret_cast<sockaddr*>(&local), &length), 0);
    // The system picked the client's port, so it is read back from the socket to let a stranger
    // aim at it.
    NEAddress clientAddress = Loopback(ntohs(local.sin_port));

    // A stranger's datagram never reaches the client; one too large for the
    // buffer is dropped whole, not cut.
    unsigned char junk[40] = {0, 12};
    sendto(stranger, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&clientAddress), sizeof clientAddress);
    std::vector<unsigned char> got;
    EXPECT_EQ(ClientReceive(got, 200), kneNothingWaiting);
    // 600 bytes is more than the 576 that ClientReceive offers.
    std::vector<unsigned char> big = Message(12, 600);
    ASSERT_EQ(sProtocol->SendTo(server_, 0, big.data(), 600), 0);
    EXPECT_EQ(ClientReceive(got, 200), kneNothingWaiting);

    // Online-service datagrams pass as they came, from anyone.
    unsigned char query[] = {0xFE, 0xFD, 1, 2, 3};
    sendto(stranger, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&clientAddress), sizeof clientAddress);
    ASSERT_EQ(ClientReceive(got), 0);
    // The comparison includes byte 0, as these datagrams are not ciphered and carry no key.
    EXPECT_EQ(got, std::vector<unsigned char>(query, query + sizeof query));
    NEAddress hostAddress = Loopback(gGamePort);
    sendto(stranger, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&hostAddress), sizeof hostAddress);
    uint32_t client = 0;
    ASSERT_EQ(HostReceive(got, client), 0);
    // The host reports a reserved number instead of a client's, and the sender needs no join.
    EXPECT_EQ(client, kneOnlineServiceClient);
    close(stranger);
}

TEST_F(LanwardTest, HostileDatagramsOfEveryLength)
{
    Publish();
    Connect();
    Join(0);
    const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(sProtocol->GetTheClientSocket(client_), reinterpret_cast<sockaddr*>(&local), &length);
    NEAddress targets[] = {Loopback(gGamePort), Loopback(ntohs(local.sin_port))};
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(600);
    // The lengths run from an empty datagram to 600 bytes, beyond the 512-byte host buffer and the
    // 576-byte client buffer.
    for (size_t n = 0; n <= 600; ++n) {
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        if (n >= 2 && n % 3 == 0) bytes[1] = lanward::kJoinRequest; // some try to join
        for (const NEAddress& to : targets) sendto(hostile, bytes.data(), n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // Both queues are emptied at n = 0, 25, 50 and so on, so waiting datagrams do not pile up
        // over the whole run.
        if (n % 25 == 0) {
            // Drain both sides; nothing crashes and nothing from the hostile
            // sender reaches the client.
            std::vector<unsigned char> got;
            uint32_t client = 0;
            // Goes on through errors as well as successes, because a rejected datagram may have
            // others behind it.
            while (HostReceive(got, client, 50) != kneNothingWaiting) {}
            while (ClientReceive(got, 50) == 0) EXPECT_TRUE(got.size() >= 2 && got[0] == 0xFE && got[1] == 0xFD);
        }
    }
    close(hostile);
    // The honest client still talks to its host under its own number.
    std::vector<unsigned char> m = Message(9, 30);
    ASSERT_EQ(sProtocol->Send(client_, m.data(), 30), 0);
    std::vector<unsigned char> got;
    uint32_t client = 99;
    // A hostile datagram may have been admitted under another number, so messages are read until
    // one comes from client 0; an error or five seconds of silence ends the search.
    long status = HostReceive(got, client, 5000);
    while (status == 0 && client != 0) status = HostReceive(got, client, 5000);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(client, 0u);
    EXPECT_EQ(got.size(), 30u);
}

TEST_F(LanwardTest, TransferChannelCarriesFilesToTheAdmittedClientOnly)
{
    Publish();
    Connect();
    Join(0);
    unsigned char nothing[1] = {0};
    EXPECT_EQ(sProtocol->XferSendTo(server_, 0, nothing, 1), 10); // not connected yet
    NEConnection* xfer = nullptr;
    // Transfers run over a stream only; datagram mode is refused with 13.
    EXPECT_EQ(sProtocol->ConnectForXfer(client_, kneModeDatagram, xferInput_, xfer), 13);
    ASSERT_EQ(sProtocol->ConnectForXfer(client_, kneModeStream, xferInput_, xfer), 0);

    // A stranger on the same machine is refused: its port is no client's.
    const int stranger = socket(AF_INET, SOCK_STREAM, 0);
    NEAddress xferAddress = Loopback(gXferPort);
    ASSERT_EQ(connect(stranger, reinterpret_cast<sockaddr*>(&xferAddress), sizeof xferAddress), 0);
    ASSERT_EQ(xferAccept_->Wait(1000), 0);
    NEConnection* accepted = nullptr;
    NEConnection* other = nullptr;
    // Each call deals with one pending connection. A refused one gives 13 and leaves the pointer
    // null, which is how the two are told apart below.
    long status = sProtocol->AcceptForXfer(server_, accepted);
    long second = sProtocol->AcceptForXfer(server_, other);
    // The two pending connections come in either order.
    EXPECT_TRUE((status == 13 && second == 0) || (status == 0 && second == 13)) << status << " " << second;
    // If the stranger was first in the queue, the client's connection landed in the second
    // variable; after the swap the rest need not care about the order.
    if (accepted == nullptr) std::swap(accepted, other);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(sProtocol->AcceptForXfer(server_, other), kneNothingWaiting);
    close(stranger);

    // Both sizes exceed the 600-byte read buffer, so each file needs at least two reads, for
    // example 600 and 449 bytes.
    for (uint32_t size : {1049u, 1050u}) {
        std::vector<unsigned char> file(size);
        // Adding the size makes the two files differ from the first byte, 25 against 26, so data
        // left over from the first would not pass for the second.
        for (uint32_t i = 0; i < size; ++i) file[i] = static_cast<unsigned char>(i * 31 + size);
        ASSERT_EQ(sProtocol->XferSendTo(server_, 0, file.data(), size), 0);
        std::vector<unsigned char> received;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // A stream keeps no message boundaries, so the loop counts bytes until the file is
        // complete or two seconds are over.
        while (received.size() < size && std::chrono::steady_clock::now() < until) {
            unsigned char buffer[600];
            uint32_t got = 0;
            xferInput_->Wait(20);
            if (sProtocol->XferReceive(sizeof buffer, buffer, got) == 0) received.insert(received.end(), buffer, buffer + got);
        }
        EXPECT_EQ(received, file) << size;
    }
    // The host's handle closes the stream; the slot keeps the record until
    // the transfers are reset.
    sProtocol->Close(accepted);
    unsigned char buffer[16];
    uint32_t got = 0;
    // The host closing its end must set the transfer event too, or a client waiting on it would
    // not notice.
    ASSERT_EQ(xferInput_->Wait(1000), 0);
    EXPECT_EQ(sProtocol->XferReceive(sizeof buffer, buffer, got), kneNotPossible); // the host closed it
    sProtocol->ResetXfer(server_);
    // After the reset the client has no transfer connection again, so the status is the same 10 as
    // before it connected.
    EXPECT_EQ(sProtocol->XferSendTo(server_, 0, nothing, 1), 10);
    // TearDown knows only client_ and server_, so the transfer connection is closed here.
    sProtocol->Close(xfer);
}

TEST_F(LanwardTest, DiscoveryFindsAVisibleHostAndRefusesATakenName)
{
    const std::string longName(100, 'g');
    Publish(longName.c_str(), /*visible=*/true, /*quiet=*/false); // a quiet host does not answer
    // Atomic because the test thread clears it while the pump thread reads it.
    std::atomic<bool> pumping{true};
    // The host's datagrams are taken in only when someone calls ReceiveFrom, so a second thread
    // does that while this one searches.
    std::thread pump([&] {
        while (pumping) {
            std::vector<unsigned char> got;
            uint32_t client = 0;
            HostReceive(got, client, 20);
        }
    });
    ASSERT_EQ(sProtocol->SearchForGame("ignored", "ZVService", true), 0);
    ASSERT_EQ(sProtocol->SearchForGame("ignored", "ZVService", true), 0); // a second start changes nothing
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (sProtocol->GetDetectedGameCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sProtocol->GetDetectedGameCount(), 1u);
    NEAddress address{};
    UWideString service, game;
    ASSERT_EQ(sProtocol->GetDetectedGame(0, address, service, game), 0);
    EXPECT_STREQ(service, "ZVService");
    // Of the 100 characters published, the search reports the first 68.
    EXPECT_EQ(std::string(static_cast<const char*>(game)), longName.substr(0, 68));
    EXPECT_EQ(ntohs(address.sin_port), gGamePort);
    // With one game found, index 1 is already out of range and gives 10.
    EXPECT_EQ(sProtocol->GetDetectedGame(1, address, service, game), 10);
    EXPECT_EQ(sProtocol->SearchForGame("ignored", "ZVService", false), 0);
    // Stopping the search also empties the list of games.
    EXPECT_EQ(sProtocol->GetDetectedGameCount(), 0u);

    // Publishing a second game under the same name is refused.
    NEServer* duplicate = nullptr;
    // The name is given in its 68-character form, equal to what the search reported for the first
    // game. The pump is still running, so the first host goes on receiving during this call.
    EXPECT_EQ(sProtocol->Publish("ZVService", longName.substr(0, 68).c_str(), kneModeDatagram, input_, xferInput_, xferAccept_,
                                 duplicate, false, true, 0),
              1);
    EXPECT_EQ(duplicate, nullptr);
    // The flag must be cleared before join, or the loop would never end. The join has to come
    // before TearDown, which closes the server the pump is using.
    pumping = false;
    pump.join();
}

} // namespace
