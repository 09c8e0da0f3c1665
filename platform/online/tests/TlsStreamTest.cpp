/*
 * Tests the TLS stream against real sockets on the loopback address, with client and server driven
 * by turns in one thread. Each test dials with Dial, then calls PumpUntil, which accepts the
 * waiting connection, lets both ends work and stops once the test's condition holds. Nothing moves
 * between the ends unless somebody pumps, so a test can queue bytes or change the server's
 * credentials first and know that the peer has not yet seen it.
 */
#include "platform/online/TlsStream.h"

#include "platform/online/tests/TestCertificates.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace platform::online;
using online_test::TestCertificates;

namespace {

// A TLS server on 127.0.0.1 in the test's own thread: a listening socket
// on a free port and the links it accepted, pumped with the client.
class TlsStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certs.ok) << "certtool failed; see " << certs.dir;
        std::string error;
        credentials = TlsServerCredentials::FromFiles(certs.serverCert, certs.serverKey, &error);
        ASSERT_NE(credentials, nullptr) << error;
        listenFd = ListenTcp("127.0.0.1", 0, &error);
        ASSERT_GE(listenFd, 0) << error;
        // Port 0 above let the system choose, so the number has to be read back before Dial can
        // use it.
        port = LocalPort(listenFd);
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        server.reset();
        // TearDown also runs after an ASSERT in SetUp has failed, when there may be no socket yet.
        if (listenFd >= 0) close(listenFd);
    }

    // Returns before the hand-shake, which needs PumpUntil. An ASSERT cannot be used in a function
    // that returns a value, so the caller checks for null itself.
    std::unique_ptr<TlsStream> Dial(TlsClientSettings settings, const std::string& host = "127.0.0.1")
    {
        std::string error;
        auto client = TlsStream::Connect(host, port, settings, &error);
        EXPECT_NE(client, nullptr) << error;
        return client;
    }
    TlsClientSettings Trusting() const
    {
        TlsClientSettings s;
        s.authorityFile = certs.caCert;
        return s;
    }

    // Pumps both ends until done() holds or 5 s pass.
    bool PumpUntil(TlsStream* client, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // One server link at a time: while `server` is set, further connections wait
            // unaccepted. A test that dials again must reset it first.
            if (server == nullptr) {
                const int fd = AcceptTcp(listenFd);
                if (fd >= 0) {
                    std::string error;
                    server = TlsStream::Accept(fd, credentials, &error);
                    EXPECT_NE(server, nullptr) << error;
                }
            }
            if (client != nullptr) client->Think();
            if (server != nullptr) server->Think();
            // Asked once a round, after both ends have worked, and not again once it has held. A
            // condition may therefore have effects, such as reading a piece of the input.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TestCertificates certs;
    std::shared_ptr<TlsServerCredentials> credentials;
    int listenFd = -1;
    uint16_t port = 0;
    std::unique_ptr<TlsStream> server;
};

TEST_F(TlsStreamTest, ShakesHandsAndCarriesBytesBothWays)
{
    auto client = Dial(Trusting());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(PumpUntil(client.get(), [&] { return client->IsOpen() && server && server->IsOpen(); }))
        << client->GetError();
    EXPECT_GE(client->GetVersion(), 12);
    EXPECT_EQ(client->GetVersion(), server->GetVersion());
    EXPECT_TRUE(server->PeerAddress().starts_with("127.0.0.1:"));

    ASSERT_TRUE(client->Write("{\"k\":\"ping\",\"q\":1}\n"));
    // The line is 19 bytes long with its newline, so this waits for the whole of it.
    ASSERT_TRUE(PumpUntil(client.get(), [&] { return server->Readable() == 19; }));
    EXPECT_EQ(server->Read(), "{\"k\":\"ping\",\"q\":1}\n");

    // A megabyte less a little, more than the socket buffers hold, arrives
    // whole and in order while the reader takes it in pieces.
    std::string big(TlsStream::kMaxQueuedBytes - 10, '\0');
    // The letters repeat every 26 bytes and 7000 is no multiple of 26 (6 are left over), so whole
    // pieces of that size arriving in the wrong order would show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    ASSERT_TRUE(server->Write(big));
    // Nothing has been pumped since the write above, so 10 bytes of room are left and 11 are one
    // too many.
    EXPECT_FALSE(server->Write(std::string(11, 'x'))) << "the queue limit holds";
    std::string received;
    ASSERT_TRUE(PumpUntil(client.get(), [&] {
        received += client->Read(7000);
        return received.size() >= big.size();
    }));
    EXPECT_EQ(received, big);
}

TEST_F(TlsStreamTest, ServerNameMayBeAHostName)
{
    TlsClientSettings s = Trusting();
    // The expected name is left unset; the certificate carries "localhost" as a DNS name beside
    // the address.
    auto client = Dial(s, "localhost");
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(PumpUntil(client.get(), [&] { return client->IsOpen(); })) << client->GetError();
}

TEST_F(TlsStreamTest, RefusesAServerItCannotTrust)
{
    struct Case {
        const char* what;
        std::string authority;
        std::string expectedName;
    };
    // Each case has a single fault. The first dials an address the certificate does hold, so only
    // the authority can be refused; the other two trust the right authority and ask for a name or
    // address that is not in the certificate.
    const std::vector<Case> cases = {
        {"another authority", certs.otherCaCert, ""},
        {"a name the certificate lacks", certs.caCert, "lobby.example.org"},
        {"another address", certs.caCert, "127.0.0.2"},
    };
    for (const Case& c : cases) {
        // Without this the link of the previous case would stay in place and the new client would
        // never be accepted.
        server.reset();
        TlsClientSettings s;
        s.authorityFile = c.authority;
        s.expectedName = c.expectedName;
        auto client = Dial(s);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(PumpUntil(client.get(), [&] { return client->GetState() == TlsStream::State::Failed; }))
            << c.what;
        EXPECT_NE(client->GetError().find("hand-shake"), std::string::npos) << client->GetError();
        EXPECT_FALSE(client->Write("x")) << c.what;
        EXPECT_EQ(client->Readable(), 0u);
    }
}

TEST_F(TlsStreamTest, RefusesVersionsBeforeTls12)
{
    // The server takes these credentials when PumpUntil accepts, so the change has to come before
    // pumping. It offers nothing newer than TLS 1.1, which leaves no version in common with the
    // client.
    credentials->priority = "NORMAL:-VERS-ALL:+VERS-TLS1.1:+VERS-TLS1.0";
    auto client = Dial(Trusting());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(PumpUntil(client.get(), [&] { return client->GetState() == TlsStream::State::Failed; }));
    EXPECT_FALSE(client->IsOpen());
}

TEST_F(TlsStreamTest, AClientAsksForTls13Only)
{
    credentials->priority = "NORMAL:-VERS-ALL:+VERS-TLS1.2";
    TlsClientSettings s = Trusting();
    // Versions are written as two digits, 13 for TLS 1.3. The server above offers 1.2 alone, so
    // the hand-shake cannot succeed.
    s.minimumVersion = 13;
    auto client = Dial(s);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(PumpUntil(client.get(), [&] { return client->GetState() == TlsStream::State::Failed; }));
}

TEST_F(TlsStreamTest, ClosingSendsWhatWaitsFirst)
{
    auto client = Dial(Trusting());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(PumpUntil(client.get(), [&] { return client->IsOpen() && server && server->IsOpen(); }));
    ASSERT_TRUE(client->Write("last words\n"));
    // The line is still queued here, as nothing was pumped after the write. Close refuses new
    // writes at once but lets the queue go out.
    client->Close();
    EXPECT_FALSE(client->Write("more"));
    ASSERT_TRUE(PumpUntil(client.get(), [&] { return server->GetState() == TlsStream::State::Closed; }))
        << server->GetError();
    // Bytes that came before the close stay readable in the Closed state.
    EXPECT_EQ(server->Read(), "last words\n");
    EXPECT_FALSE(server->Write("late"));
}

TEST_F(TlsStreamTest, APeerThatSpeaksNoTlsFails)
{
    std::string error;
    auto client = Dial(Trusting());
    ASSERT_NE(client, nullptr);
    int raw = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test accepts the connection itself, so `server` stays null and no TLS end ever answers
    // the client.
    while (raw < 0 && std::chrono::steady_clock::now() < deadline) {
        client->Think();
        raw = AcceptTcp(listenFd);
    }
    ASSERT_GE(raw, 0);
    const char junk[] = "HTTP/1.0 200 OK\r\n\r\nnot tls at all, not tls at all\r\n";
    // The size less one leaves out the literal's closing zero.
    ASSERT_GT(write(raw, junk, sizeof junk - 1), 0);
    EXPECT_TRUE(PumpUntil(client.get(), [&] { return client->GetState() == TlsStream::State::Failed; }));
    // Closed only now, so that the failure above comes from the bytes and not from a lost
    // connection.
    close(raw);
}

TEST_F(TlsStreamTest, ConnectionErrors)
{
    // A port nobody listens on: refused, reported as a failure.
    const int probe = ListenTcp("127.0.0.1", 0, nullptr);
    ASSERT_GE(probe, 0);
    // Binding and closing a socket yields a port number that was free a moment ago.
    const uint16_t closedPort = LocalPort(probe);
    close(probe);
    std::string error;
    auto refused = TlsStream::Connect("127.0.0.1", closedPort, Trusting(), &error);
    // A refused connection still gives an object; the failure shows in its state after pumping.
    // The bad arguments below give null at once.
    ASSERT_NE(refused, nullptr) << error;
    EXPECT_TRUE(PumpUntil(refused.get(), [&] { return refused->GetState() == TlsStream::State::Failed; }));
    EXPECT_NE(refused->GetError().find("connect"), std::string::npos) << refused->GetError();

    EXPECT_EQ(TlsStream::Connect("", 1, Trusting(), &error), nullptr);
    EXPECT_EQ(TlsStream::Connect("127.0.0.1", 0, Trusting(), &error), nullptr);
    TlsClientSettings missing;
    missing.authorityFile = certs.dir + "/absent.pem";
    EXPECT_EQ(TlsStream::Connect("127.0.0.1", port, missing, &error), nullptr);
    EXPECT_NE(error.find("absent.pem"), std::string::npos);
    EXPECT_EQ(TlsServerCredentials::FromFiles(certs.dir + "/absent.pem", certs.serverKey, &error), nullptr);
    EXPECT_LT(ListenTcp("not-an-address", 0, &error), 0);
}

}  // namespace
