/*
 * Runs the HTTP client against servers that live inside the test itself and checks address
 * reading, answer framing, limits, time-outs, cancelling, proxies, redirections and certificates.
 * Client and test server share one thread, so a request moves forward while a loop calls Think on
 * both in turn. CannedServer holds the raw bytes to send, Fetch runs that loop until the callback
 * has fired, and the tests then compare the result it copied out. The TLS test writes its own
 * loop, because its server is a stream made during the run. The closing test asks the lobby server
 * started by the shared suite.
 */
#include "platform/online/HttpGet.h"

#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace platform::online;

namespace {

TEST(HttpGetTest, AddressesAreReadByTheirRules)
{
    // A refused row stops at the ok check, so the fields after it may stay at their defaults.
    struct Case {
        std::string text;
        bool ok;
        bool secure = false;
        std::string host = {};
        uint16_t port = 0;
        std::string path = {};
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:29904/version", true, false, "127.0.0.1", 29904, "/version"},
        {"https://lobby.example.org", true, true, "lobby.example.org", 443, "/"},
        {"HTTP://host/a?b=c#frag", true, false, "host", 80, "/a?b=c"},
        {"http://host?x=1", true, false, "host", 80, "/?x=1"},
        {"ftp://host/", false},
        {"http://", false},
        {"http://user@host/", false},
        {"http://[::1]/", false},
        {"http://host:0/", false},
        {"http://host:65536/", false},
        {"http://host:/", false},
        {"http://host/a b", false},
        {"http://host/\r\nX: y", false},
        {"http://host/" + std::string(2048, 'p'), false},
        {"http://host/" + std::string(2048 - 12, 'p'), true, false, "host", 80, "/" + std::string(2048 - 12, 'p')},
    };
    for (const Case& c : cases) {
        // Two of the addresses run past 2000 bytes, so the trace shows just the beginning.
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto a = ParseHttpAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok);
        if (!a) continue;
        EXPECT_EQ(a->secure, c.secure);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->path, c.path);
    }
    bool called = false;
    HttpGet http;
    // A refused address gives the id 0 and runs the callback inside Get itself, before any Think.
    // A caller must therefore have everything its callback uses ready before it calls Get.
    EXPECT_EQ(http.Get("gopher://x/", {}, [&](const HttpResult& r) {
        called = true;
        EXPECT_FALSE(r.ok);
    }), 0u);
    EXPECT_TRUE(called) << "a refused address is answered at once";
}

// A plain HTTP server on 127.0.0.1 that answers each request with the next
// canned answer (sent in two parts, to show that answers are put together)
// and closes, unless told to keep silent.
class CannedServer {
public:
    // Port 0 asks the system for a free port, which LocalPort then reads back, so the tests depend
    // on no fixed port.
    CannedServer()
    {
        std::string error;
        mListen = ListenTcp("127.0.0.1", 0, &error);
        port = LocalPort(mListen);
    }
    // A connection sits in one of the two lists at a time: Think drops it from mReading once
    // Answer has either closed it or put it in mOpen. So no descriptor is closed twice here.
    ~CannedServer()
    {
        for (int fd : mOpen) close(fd);
        for (const auto& [fd, request] : mReading) close(fd);
        if (mListen >= 0) close(mListen);
    }
    // One step takes at most one new connection and reads once from each connection still sending
    // its request, so the caller has to repeat it.
    void Think()
    {
        const int fd = AcceptTcp(mListen);
        if (fd >= 0) mReading.emplace_back(fd, std::string());
        for (auto it = mReading.begin(); it != mReading.end();) {
            char buf[2048];
            // With nothing to read, MSG_DONTWAIT makes recv return -1 at once. A waiting recv
            // would stop the thread that also has to drive the client, and neither side would go
            // on.
            const ssize_t n = recv(it->first, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) it->second.append(buf, size_t(n));
            // The blank line ends the head, and a GET has no body after it. A request that came in
            // part keeps its bytes in mReading for the next step.
            if (it->second.find("\r\n\r\n") == std::string::npos) {
                ++it;
                continue;
            }
            requests.push_back(it->second);
            Answer(it->first);
            // erase gives the next element, which is why this path does not advance the iterator
            // itself.
            it = mReading.erase(it);
        }
    }
    void Answer(int fd)
    {
        if (silent) {
            // The connection is kept open on purpose: closing it would end the answer, and the
            // client would fail for that reason instead of running out of time.
            mOpen.push_back(fd);
            return;
        }
        const size_t half = answer.size() / 2;
        // MSG_NOSIGNAL matters because the client may drop the connection after the first half,
        // for example when the head is refused. Without it, writing the second half could raise
        // SIGPIPE and end the whole test program.
        send(fd, answer.data(), half, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        send(fd, answer.data() + half, answer.size() - half, MSG_NOSIGNAL);
        // The close is part of the answer. It ends a body that has no length, and it is what turns
        // a body shorter than its Content-Length into one that is cut short.
        close(fd);
    }

    uint16_t port = 0;
    // This is read when a request is complete, not when the connection is made, so a test can set
    // a new answer before each fetch.
    std::string answer;
    bool silent = false;
    std::vector<std::string> requests;

private:
    int mListen = -1;
    std::vector<int> mOpen;
    std::vector<std::pair<int, std::string>> mReading;
};

// Runs one request to its end by giving the server and the client a turn each, with a short sleep
// between rounds. The serve function may be empty when the server needs no help from this thread.
HttpResult Fetch(HttpGet& http, const std::string& address, const std::function<void()>& serve, HttpLimits limits = {})
{
    HttpResult result;
    bool done = false;
    http.Get(address, {}, [&](const HttpResult& r) {
        result = r;
        done = true;
    }, limits);
    // The bound keeps a callback that does not come from hanging the test run. It is far above the
    // 200 ms time-out one test sets, so that test sees the client's own time-out first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        serve();
        http.Think();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // result.
    EXPECT_TRUE(done);
    return result;
}

TEST(HttpGetTest, AnswersAreReadByTheirFramingAndWithinTheirLimits)
{
    struct Case {
        const char* name;
        std::string answer;
        bool ok;
        int status = 0;
        std::string body = {};
    };
    // 70 << 10 is 71680 bytes. The row that sends them names no length, so it can be refused only
    // by counting what arrives.
    const std::string big(70 << 10, 'b');
    // Bytes after the stated length are ignored, so "noneEXTRA" with length 4 gives "none". In the
    // chunked row the extension ";x=y" and the trailer "T: 1" are dropped, and 3 + 2 bytes make
    // "abcde". Two different lengths, or a length next to chunks, are refused because they leave
    // open where the answer ends.
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnoneEXTRA", true, 200, "none"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n", true,
         200, "abcde"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, 200, "all of it"},
        {"a status without a reason", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", true, 404, ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", true, 204, ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", false},
        {"a length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n", false},
        {"a body over the limit", "HTTP/1.1 200 OK\r\n\r\n" + big, false},
        {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFF\r\n" + std::string(0xFFFF, 'c') +
                                      "\r\nFFFF\r\n", false},
        {"a head over the limit", "HTTP/1.1 200 OK\r\nX: " + std::string(17 << 10, 'h') + "\r\n\r\n", false},
        {"not HTTP", "SSH-2.0-x\r\n\r\n", false},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false},
        {"a length and chunks", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", false},
        {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false},
        {"a bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false},
        {"nothing", "", false},
    };
    CannedServer server;
    ASSERT_NE(server.port, 0);
    // One client serves all the rows, so a refused answer must leave nothing behind that spoils
    // the next fetch.
    HttpGet http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer = c.answer;
        const HttpResult r = Fetch(http, "http://127.0.0.1:" + std::to_string(server.port) + "/version?x=1",
                                   [&] { server.Think(); });
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.body, c.body);
        } else {
            // A failure hands out no partial body, even in the row where "abc" had already
            // arrived, and it gives a reason.
            EXPECT_TRUE(r.body.empty());
            EXPECT_FALSE(r.error.empty());
        }
    }
    ASSERT_FALSE(server.requests.empty());
    // The query has to reach the server, and Host must name the port because it is not the default
    // one.
    EXPECT_TRUE(server.requests[0].starts_with("GET /version?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                               std::to_string(server.port) + "\r\n"))
        << server.requests[0];
    EXPECT_EQ(http.Pending(), 0u);
}

TEST(HttpGetTest, ASilentOrMissingServerEndsTheRequest)
{
    CannedServer server;
    server.silent = true;
    HttpGet http;
    HttpLimits quick;
    quick.timeout = std::chrono::milliseconds(200);
    const HttpResult silent = Fetch(http, "http://127.0.0.1:" + std::to_string(server.port) + "/", [&] { server.Think(); },
                                    quick);
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.error, "timed out");

    // Binding a port and closing it again yields a number on which nothing listens, so the
    // connection is refused at once.
    const int probe = ListenTcp("127.0.0.1", 0, nullptr);
    const uint16_t closedPort = LocalPort(probe);
    close(probe);
    const HttpResult refused = Fetch(http, "http://127.0.0.1:" + std::to_string(closedPort) + "/", [] {});
    EXPECT_FALSE(refused.ok);
    // A refused connection must be told apart from a silent server, which is why the time-out text
    // is compared exactly above.
    EXPECT_NE(refused.error, "timed out");

    // A request cancelled is never answered; several run side by side.
    bool called = false;
    const uint64_t id = http.Get("http://127.0.0.1:" + std::to_string(server.port) + "/", {},
                                 [&](const HttpResult&) { called = true; });
    ASSERT_NE(id, 0u);
    http.Cancel(id);
    // This turn gives the client its chance to run the callback by mistake after the cancel.
    http.Think();
    EXPECT_FALSE(called);
    EXPECT_EQ(http.Pending(), 0u);
}

// The address goes where it says: no proxy the environment names is used,
// and a redirection is handed back as it came, not followed.
TEST(HttpGetTest, NeitherTheEnvironmentsProxyNorARedirectionTakesTheRequestElsewhere)
{
    CannedServer server;
    ASSERT_NE(server.port, 0);
    const int probe = ListenTcp("127.0.0.1", 0, nullptr);
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(LocalPort(probe));
    close(probe);
    const char* names[] = {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
    // The variables point at a closed port, so a request sent through such a proxy fails. They are
    // set before the client is built, so they are in place whether it reads them then or at the
    // request.
    for (const char* name : names) setenv(name, nowhere.c_str(), 1);
    HttpGet http;
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const HttpResult direct = Fetch(http, "http://127.0.0.1:" + std::to_string(server.port) + "/", [&] { server.Think(); });
    // They are removed before the checks, so later tests in this process do not inherit them.
    for (const char* name : names) unsetenv(name);
    EXPECT_TRUE(direct.ok) << direct.error;
    EXPECT_EQ(direct.body, "ok");

    server.answer = "HTTP/1.1 302 Found\r\nLocation: " + nowhere + "/\r\nContent-Length: 5\r\n\r\nmoved";
    const HttpResult moved = Fetch(http, "http://127.0.0.1:" + std::to_string(server.port) + "/", [&] { server.Think(); });
    // ok says that an answer was read whole, not that its status means success. Following the
    // Location would end at the closed port and lose both the 302 and the body.
    EXPECT_TRUE(moved.ok) << moved.error;
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.body, "moved");
}

// https, against the lobby server's own
// certificate (served by a TLS stream in the test).
TEST(HttpGetTest, HttpsChecksTheCertificateAndReadsTheAnswer)
{
    online_test::TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    std::string error;
    auto credentials = TlsServerCredentials::FromFiles(certs.serverCert, certs.serverKey, &error);
    ASSERT_NE(credentials, nullptr) << error;
    const int listenFd = ListenTcp("127.0.0.1", 0, &error);
    ASSERT_GE(listenFd, 0);
    const std::string address = "https://127.0.0.1:" + std::to_string(LocalPort(listenFd)) + "/ladder";
    // Both rounds use the same server certificate and differ just in the authority the client is
    // given, so a failure in the second round comes from the certificate check.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "another authority");
        std::unique_ptr<TlsStream> server;
        std::string request;
        bool answered = false;
        HttpResult result;
        bool done = false;
        TlsClientSettings tls;
        tls.authorityFile = trusted ? certs.caCert : certs.otherCaCert;
        HttpGet http;
        http.Get(address, tls, [&](const HttpResult& r) {
            result = r;
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            if (!server) {
                const int fd = AcceptTcp(listenFd);
                if (fd >= 0) server = TlsStream::Accept(fd, credentials, &error);
            }
            if (server) {
                // The handshake needs messages from both ends, so the server stream and the client
                // must take turns in this loop.
                server->Think();
                request += server->Read();
                // The loop goes on after the answer is written, until the client is done, and the
                // flag keeps it from being written again.
                if (!answered && request.find("\r\n\r\n") != std::string::npos) {
                    // The length of 7 lets the client finish although the server leaves the
                    // connection open.
                    server->Write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nladder!");
                    answered = true;
                }
            }
            http.Think();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(result.ok, trusted) << result.error;
        if (trusted) {
            EXPECT_EQ(result.body, "ladder!");
            EXPECT_TRUE(request.starts_with("GET /ladder HTTP/1.1\r\n"));
        }
    }
    close(listenFd);
}

// The lobby server's own pages.
class HttpGetLobbyTest : public online_test::OnlineSuite {};

TEST_F(HttpGetLobbyTest, TheLobbysVersionPageIsFetched)
{
    HttpGet http;
    // The suite's server does not depend on this loop, so the serve step is empty.
    const HttpResult r = Fetch(http, "http://127.0.0.1:" + std::to_string(servers->httpPort) + "/version", [] {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "none");
}

}  // namespace
