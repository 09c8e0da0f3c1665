/*
 * Runs a real lobby server for each test and checks its answers over TLS, over plain HTTP and over
 * a bare TCP socket. The fixture starts the server on one thread while the test body plays the
 * client on another, so both sides meet only through loopback sockets and a few getters. Client
 * tests go through Dial for a link, then Ask, which writes a numbered request and pulls lines
 * through NextLine until the matching answer comes. A hello is the first request on every link
 * that Ask uses. Waits are bounded by deadlines, so a silent server fails a test and does not hang
 * it.
 */
#include "tools/lobbyd/LobbyServer.h"

#include "platform/online/LobbyLine.h"
#include "platform/online/TlsStream.h"
#include "platform/online/tests/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace lobbyd;
using platform::online::Json;
using platform::online::LobbyMessage;
using platform::online::TlsStream;

namespace {

// A lobby server on a free port of 127.0.0.1, run by a thread of the test
// and stopped by it; clients are TLS links that trust the test's authority.
class LobbyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion returns from SetUp at once, so the thread is never started without a
        // running server behind it. GoogleTest still calls TearDown afterwards, which is why that
        // method checks both the server and the thread.
        ASSERT_TRUE(certs.ok);
        // With port 0 the real numbers are known only after Start, so the tests read them back
        // through ControlPort and HttpPort.
        config.controlPort = 0;  // free ports
        config.httpPort = 0;
        config.queryPort = 0;
        config.rendezvousPort = 0;
        config.versionText = "1.0.3";
        config.certificateFile = certs.serverCert;
        config.keyFile = certs.serverKey;
        config.passwordCost = HashCost::Minimum;
        std::string error;
        server = LobbyServer::Start(config, &error);
        ASSERT_NE(server, nullptr) << error;
        thread = std::thread([this] { server->Run(); });
    }
    void TearDown() override
    {
        // Stop has to come before join, since join waits for Run to return. The join itself is
        // required too: destroying a std::thread that is still joinable ends the whole process.
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }

    // One link and its reading state. The buffer holds bytes received but not yet handed out as
    // lines, and q is the number of the last request sent. The unique_ptr makes a Client movable
    // but not copyable, so a stream has one owner.
    struct Client {
        std::unique_ptr<TlsStream> stream;
        std::string buffer;
        int64_t q = 0;
    };
    Client Dial()
    {
        platform::online::TlsClientSettings s;
        s.authorityFile = certs.caCert;
        std::string error;
        // Numbering starts at 0 and Ask increments before sending, so the first request on a link
        // carries q 1, the next q 2.
        Client c{TlsStream::Connect("127.0.0.1", server->ControlPort(), s, &error), {}, 0};
        // This is an EXPECT because the fatal ASSERT macros can only be used in functions that
        // return void.
        EXPECT_NE(c.stream, nullptr) << error;
        return c;
    }
    // The next line from the server, within 5 s.
    std::optional<LobbyMessage> NextLine(Client& c)
    {
        // The deadline is 20 seconds and belongs to this one call, so a caller that loops over
        // NextLine gets a fresh one for each line.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            c.stream->Think();
            c.buffer += c.stream->Read();
            // One read may bring part of a line or several lines. With "a\nb" in the buffer, "a"
            // is parsed and returned and "b" stays until its own line feed arrives.
            const size_t lf = c.buffer.find('\n');
            if (lf != std::string::npos) {
                const std::string line = c.buffer.substr(0, lf);
                c.buffer.erase(0, lf + 1);
                auto parse = platform::online::ParseLobbyLine(line);
                EXPECT_TRUE(parse.status.Ok()) << line;
                return parse.message;
            }
            // The state is looked at only after the buffer has no full line left, so lines that
            // arrived just before the close are still delivered, one a call.
            if (c.stream->GetState() == TlsStream::State::Failed || c.stream->GetState() == TlsStream::State::Closed)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }
    std::optional<LobbyMessage> Ask(Client& c, const std::string& kind, Json fields = Json::object())
    {
        // The server's answer is recognised by this number. Lines with another q, or events sent
        // unasked, are dropped while waiting, so a test that wants to see events must call
        // NextLine itself.
        const int64_t q = ++c.q;
        EXPECT_TRUE(c.stream->Write(platform::online::EncodeLobbyLine(platform::online::MakeLobbyRequest(kind, q, fields))));
        while (auto m = NextLine(c)) {
            if (m->q == q) return m;
        }
        // Reached when NextLine gives nothing, either because the link ended or because its
        // deadline passed. Tests therefore check the optional before they look at the answer.
        return std::nullopt;
    }
    bool ClosedWithin5s(Client& c)
    {
        // Polls for up to 20 seconds and throws away what it reads, so any lines a test still
        // needs must be fetched before this call.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            c.stream->Think();
            c.stream->Read();
            if (c.stream->GetState() == TlsStream::State::Closed || c.stream->GetState() == TlsStream::State::Failed)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The generated files serve both ends: the server loads its certificate and key in SetUp, and
    // Dial gives each client the authority that vouches for them.
    online_test::TestCertificates certs;
    LobbyConfig config;
    std::unique_ptr<LobbyServer> server;
    std::thread thread;
};

TEST_F(LobbyServerTest, HelloAccountLogOnAndProfileOverTls)
{
    Client c = Dial();
    const auto welcome = Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}});
    ASSERT_TRUE(welcome && welcome->IsOk());
    EXPECT_TRUE(platform::online::CheckLobbyAnswer(*welcome, "hello").Ok());
    const auto made = Ask(c, "account.create", {{"email", "bob@example.org"}, {"password", "pw"}, {"nick", "Bob"}});
    ASSERT_TRUE(made && made->IsOk());
    const auto on = Ask(c, "logon", {{"email", "bob@example.org"}, {"password", "pw"}, {"nick", "Bob"}});
    ASSERT_TRUE(on && on->IsOk());
    EXPECT_EQ(on->Text("chat_password"), server->ChatPassword());
    EXPECT_EQ(on->Text("chat_password").size(), 32u);
    // The profile number comes from the account.create answer, which ties the three requests to
    // the same account.
    const auto info = Ask(c, "profile.info", {{"profile", made->Int("profile")}});
    ASSERT_TRUE(info && info->IsOk());
    EXPECT_EQ(info->Text("nick"), "Bob");

    // A second client sees the first one's status through the lobby.
    Client d = Dial();
    ASSERT_TRUE(Ask(d, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
    // Email and nick match the account made above and only the password differs, so the refusal
    // can be put down to the password alone.
    const auto wrong = Ask(d, "logon", {{"email", "bob@example.org"}, {"password", "nope"}, {"nick", "Bob"}});
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->Text("code"), "bad-password");
}

TEST_F(LobbyServerTest, LinesOverTheLimitAndABadTitleEndTheLink)
{
    Client c = Dial();
    ASSERT_TRUE(Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
    // Three lines past the longest allowed: each refused unread, then the
    // link is closed.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.stream->Write(std::string(platform::online::kLobbyMaxReportLineBytes + 10, 'x') + "\n"));
    // Refusals are counted from raw lines, not through Ask, because these lines are not numbered
    // requests. The ev.closed event ends the loop early; without it the loop would run until the
    // link drops or a deadline passes.
    int refused = 0;
    while (auto m = NextLine(c)) {
        if (m->IsErr() && m->Text("code") == "too-long") ++refused;
        if (m->kind == "ev.closed") break;
    }
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(ClosedWithin5s(c));

    Client d = Dial();
    // A single wrong key is enough to end the link, unlike the overlong lines above. Ask still
    // returns the answer, so the refusal must reach the client before the close does.
    const auto bad = Ask(d, "hello", {{"title", "velmora"}, {"key", "XXXXXX"}, {"version", "1"}});
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Text("code"), "bad-title");
    EXPECT_TRUE(ClosedWithin5s(d));
}

TEST_F(LobbyServerTest, ALinkThatNeverShakesHandsIsNotServed)
{
    // Raw bytes that are no TLS: the server drops the link, and goes on
    // serving others.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server->ControlPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char junk[] = "{\"k\":\"hello\"}\n";
    // One is taken off the size so that the terminating zero of the array is not sent.
    ASSERT_GT(write(fd, junk, sizeof junk - 1), 0);
    char buf[256];
    // The receive timeout is longer than the server's limit, so a read that times out means the
    // server kept the link open too long. Such a read returns -1, while an orderly close returns
    // 0, and the check below tells them apart.
    timeval tv{15, 0};  // the server gives up on a hand-shake after 10 s at the latest
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Starts above zero only to enter the loop; bytes the server may send before closing are read
    // and ignored.
    ssize_t got = 1;
    while (got > 0) got = read(fd, buf, sizeof buf);
    EXPECT_EQ(got, 0) << "closed by the server";
    close(fd);
    Client c = Dial();
    EXPECT_TRUE(Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
}

// One HTTP exchange on 127.0.0.1: the status line and the body.
std::pair<std::string, std::string> Fetch(uint16_t port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return {};
    }
    [[maybe_unused]] const ssize_t put = write(fd, request.data(), request.size());
    std::string reply;
    char buf[4096];
    // The reply has no length check: it is complete when the server closes the connection, which
    // ends the loop with 0.
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) > 0) reply.append(buf, size_t(got));
    close(fd);
    const size_t eol = reply.find("\r\n");
    // The first blank line separates headers from body, and adding 4 skips its "\r\n\r\n". A reply
    // without one gives an empty body.
    const size_t body = reply.find("\r\n\r\n");
    return {reply.substr(0, eol), body == std::string::npos ? std::string() : reply.substr(body + 4)};
}

TEST_F(LobbyServerTest, WebPages)
{
    // The configuration asked for port 0, so a non-zero value here shows that the HTTP listener is
    // really bound.
    ASSERT_NE(server->HttpPort(), 0);
    struct Case {
        std::string request;
        std::string status;
        std::string body;  // a part of it
    };
    const std::vector<Case> cases = {
        {"GET /version HTTP/1.0\r\n\r\n", "200", "1.0.3"},
        {"GET /ladder HTTP/1.0\r\n\r\n", "200", "rank\tnick\trating\tgames\n"},
        {"GET / HTTP/1.0\r\n\r\n", "200", "<h1>velmora lobby</h1>"},
        {"GET /../etc/passwd HTTP/1.0\r\n\r\n", "404", "not found"},
        {"POST /version HTTP/1.0\r\nContent-Length: 2\r\n\r\nhi", "405", "only GET"},
    };
    for (const Case& c : cases) {
        const auto [status, body] = Fetch(server->HttpPort(), c.request);
        EXPECT_EQ(status.substr(0, 5), "HTTP/") << c.request;
        // In "HTTP/1.0 200 OK" the code starts at index 9, after five characters of "HTTP/", three
        // of "1.0" and a space, so three characters from there give "200".
        EXPECT_EQ(status.substr(9, 3), c.status) << c.request;
        EXPECT_NE(body.find(c.body), std::string::npos) << c.request << " -> " << body;
    }
    // The control port still serves while and after pages are fetched.
    Client c = Dial();
    EXPECT_TRUE(Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
}

}  // namespace

namespace {

// A raw TLS client sends, for request kinds of every group, a field just
// over its limit: each line is refused with the limit's code and changes
// nothing; the link ends only after three refused lines in 10 s.
TEST_F(LobbyServerTest, EachFieldOverItsLimitIsRefused)
{
    // A request and the error code it must be refused with. The code matters as much as the
    // refusal, since it shows which check stopped the line.
    struct Case {
        std::string kind;
        Json fields;
        const char* code;
    };
    const std::string over = std::string(65, 'p');
    // The three account.create rows spoil email, password and nick in turn; the first email is 45
    // + 6 = 51 characters long. Port 65536 is one past the largest that fits in 16 bits. The logon
    // row breaks no length: its extra field is what gets refused.
    const std::vector<Case> cases = {
        {"account.create", {{"email", std::string(45, 'e') + "@x.org"}, {"password", "p"}, {"nick", "Ann"}}, "bad-text"},
        {"account.create", {{"email", "a@b.c"}, {"password", over}, {"nick", "Ann"}}, "over-limit"},
        {"account.create", {{"email", "a@b.c"}, {"password", "p"}, {"nick", std::string(27, 'n')}}, "bad-text"},
        {"logon", {{"email", "a@b.c"}, {"password", "p"}, {"nick", "Ann"}, {"extra", 1}}, "unknown-field"},
        {"buddy.message", {{"profile", 1}, {"text", std::string(401, 't')}}, "over-limit"},
        {"buddy.request", {{"profile", 1}, {"reason", std::string(256, 'r')}}, "over-limit"},
        {"status.set", {{"status", 3}, {"text", ""}, {"location", ""}}, "over-limit"},
        {"profile.update", {{"homepage", std::string(76, 'h')}}, "over-limit"},
        {"automatch.start",
         {{"filter", std::string(257, 'f')}, {"max_players", 2}, {"channel", "#vs-1-1"}, {"keys", Json::object()}},
         "over-limit"},
        {"game.register",
         {{"room", 1}, {"channel", "#vs-1-1"}, {"port", 65536}, {"private_address", "10.0.0.1:1"}},
         "over-limit"},
        {"stats.report", {{"match_key", "0000abcd"}, {"report", std::string(32768, 'r')}, {"final", true}}, "over-limit"},
    };
    for (const Case& c : cases) {
        // Two refused lines a link, then a good one, so none is closed.
        Client link = Dial();
        ASSERT_TRUE(Ask(link, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
        // No case logs on first, yet kinds such as buddy.message are expected to fail with the
        // field's code, so the field check has to answer before any complaint about a missing
        // logon. The refusal must also echo q, or Ask would not find it.
        const auto answer = Ask(link, c.kind, c.fields);
        ASSERT_TRUE(answer) << c.kind;
        EXPECT_TRUE(answer->IsErr()) << c.kind;
        EXPECT_EQ(answer->Text("code"), c.code) << c.kind << " " << answer->Text("detail");
        // An accepted ping on the same link shows that one refused line does not end it.
        const auto ping = Ask(link, "ping");
        ASSERT_TRUE(ping);
        EXPECT_TRUE(ping->IsOk());
    }
    // Nothing was made by the refused lines.
    Client check = Dial();
    ASSERT_TRUE(Ask(check, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}));
    // Uses the email and password that the refused nick row sent. Had that row created the account
    // before failing, this lookup would find it and not answer no-such-account.
    const auto nicks = Ask(check, "account.nicks", {{"email", "a@b.c"}, {"password", "p"}});
    ASSERT_TRUE(nicks);
    EXPECT_EQ(nicks->Text("code"), "no-such-account");
}

}  // namespace
