/*
 * Checks how a hosted game is announced, queried and listed through the lobby, and how two players
 * behind separate addresses find each other. Until() pumps the clients and, once a reporter
 * exists, the game's UDP socket, where the lobby's queries arrive and the reporter's replies go
 * out. The lister sees the game as events that pass from its Presence into its GameList. The last
 * test needs no servers: it hands datagrams straight to a NatNegotiation and watches what it
 * sends.
 */
#include "platform/online/GameReporter.h"
#include "platform/online/NatNegotiation.h"

#include "platform/online/Presence.h"
#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace platform::online;

namespace {

// A host with a game socket of its own and a lister, against lobbyd.
class GameReporterTest : public online_test::OnlineSuite {
protected:
    struct Client {
        std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
        std::unique_ptr<Presence> presence;
        std::unique_ptr<GameList> list;
        std::vector<std::string> log;
    };
    // Logs a new account on to the lobby, if wanted from a local address of its own. The fixture
    // keeps a bare pointer in clients, so the caller must hold the result for as long as Until()
    // is used.
    std::unique_ptr<Client> Make(const std::string& name, const std::string& from = {})
    {
        auto c = std::make_unique<Client>();
        Client* raw = c.get();
        c->list = std::make_unique<GameList>(c->link);
        PresenceCallbacks cb;
        // Events that Presence does not handle itself go on to the game list. The list is made
        // first, so it is there before an event can come.
        cb.onOtherEvent = [raw](const LobbyMessage& m) { raw->list->HandleEvent(m); };
        c->presence = std::make_unique<Presence>(c->link, cb);
        // Has to come before the first wait: Until() pumps only what is in clients, and the
        // welcome would not arrive otherwise.
        clients.push_back(raw);
        std::string error;
        bool welcomed = false;
        TlsClientSettings settings = Trust();
        settings.sourceAddress = from;
        EXPECT_TRUE(c->link->Connect("127.0.0.1", servers->controlPort, settings, "velmora", "vLm4rQ", "1",
                                     [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        EXPECT_TRUE(Until([&] { return welcomed; }));
        int r = -1;
        c->presence->CreateAccount(name + "@example.org", "pw", name, [&](int x, uint32_t) { r = x; });
        EXPECT_TRUE(Until([&] { return r != -1; }));
        r = -1;
        c->presence->Logon(name + "@example.org", "pw", name, [&](int x, uint32_t) { r = x; });
        // Unlike the wait for the account, this one ends only on success; a refused logon runs
        // into the deadline and fails here.
        EXPECT_TRUE(Until([&] { return r == kPresenceOk; }));
        return c;
    }
    void SetUp() override
    {
        OnlineSuite::SetUp();
        // Non-blocking, because PumpGameSocket() reads it in each round of Until() and mostly
        // finds nothing.
        gameSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(gameSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        // The socket was bound with port 0, which lets the system pick a free one; this reads back
        // which it was.
        getsockname(gameSocket, reinterpret_cast<sockaddr*>(&addr), &len);
        gamePort = ntohs(addr.sin_port);
    }
    void TearDown() override { close(gameSocket); }
    // Pumps every client and the host's game socket until done() or 30 s.
    bool Until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (Client* c : clients) c->presence->Think();
            // Tests without a reporter leave the game socket unread.
            if (reporter) PumpGameSocket();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Takes at most one datagram and plays the part of the game: it hands the bytes and the sender
    // to the reporter and sends back the reply, if there is one.
    void PumpGameSocket()
    {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(gameSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Covers an empty queue (-1 on a non-blocking socket) as well as an empty datagram.
        if (got <= 0) return;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        const std::string sender = std::string(ip) + ":" + std::to_string(ntohs(from.sin_port));
        ++queries;
        // The length is passed because a query may hold zero bytes, where a plain C string would
        // end.
        lastQuery.assign(buf, size_t(got));
        if (const auto reply = reporter->HandleDatagram(sender, std::string_view(buf, size_t(got))))
            sendto(gameSocket, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }

    int gameSocket = -1;
    uint16_t gamePort = 0;
    // Only shown when the game is not listed, to tell a query that did not come from a reply that
    // was not taken.
    int queries = 0;
    std::string lastQuery;  // the bytes of the last datagram the game's socket took
    std::vector<Client*> clients;
    std::unique_ptr<GameReporter> reporter;
};

TEST_F(GameReporterTest, AHostedGameIsQueriedAndListed)
{
    auto host = Make("ListHost");
    auto looker = Make("ListLook");
    std::vector<std::pair<int, GameList::Game>> seen;
    int listed = -1;
    // Started before the game exists, so that the game shows up as a later event. The first number
    // of each event is 0 for a new game, 1 for a changed one and 2 for a removed one.
    looker->list->Start(1, [&](int op, const GameList::Game& g) { seen.emplace_back(op, g); }, [&](int r) { listed = r; });
    ASSERT_TRUE(Until([&] { return listed != -1; }));
    ASSERT_EQ(listed, kPresenceOk);

    std::string map = "3";
    // The first function names the keys and the second gives the value of one. map is captured by
    // reference, so a later change shows in the next reply.
    reporter = std::make_unique<GameReporter>(
        host->link, [] { return std::vector<std::string>{"hostname", "maxplayers", "zvgamemap", "zvtooltip"}; },
        [&](const std::string& key) -> std::string {
            if (key == "hostname") return "ListHost";
            if (key == "maxplayers") return "4";
            if (key == "zvgamemap") return map;
            // Answers zvtooltip. The line break in it has to reach the lister unchanged.
            return "ListHost\nSomeone";
        });
    int registered = -1;
    reporter->Register(1, "#vs-" + std::to_string(host->presence->Profile()) + "-1", gamePort, "10.0.0.5:" + std::to_string(gamePort),
                       [&](int r) { registered = r; });
    ASSERT_TRUE(Until([&] { return registered != -1; }));
    ASSERT_EQ(registered, kPresenceOk);
    ASSERT_TRUE(Until([&] { return !seen.empty(); })) << "queries seen: " << queries;
    EXPECT_EQ(seen[0].first, 0);
    EXPECT_EQ(seen[0].second.address, "127.0.0.1:" + std::to_string(gamePort));
    EXPECT_EQ(seen[0].second.channel, "#vs-" + std::to_string(host->presence->Profile()) + "-1") << "where to join it";
    EXPECT_EQ(seen[0].second.keys["zvgamemap"], "3");
    EXPECT_EQ(seen[0].second.keys["zvtooltip"], "ListHost\nSomeone");
    EXPECT_TRUE(reporter->Answered());

    // A query from anywhere but the lobby's query port is not answered.
    const std::string query = std::string("\xFE\xFD\x00", 3) + std::string(12, '\0');
    EXPECT_FALSE(reporter->HandleDatagram("127.0.0.1:1", query));
    // The sender is right this time, but the datagram ends after two bytes.
    EXPECT_FALSE(reporter->HandleDatagram("127.0.0.1:" + std::to_string(host->link->Welcome().queryPort), "\xFE\xFD"));
    // Nor is the lobby's own query, token and all, sent from its query port
    // of another machine: the port alone names no sender.
    const std::string lobbyQuery = "127.0.0.1:" + std::to_string(host->link->Welcome().queryPort);
    // 3 leading bytes and 12 more, as in the query made by hand above. It is an ASSERT because the
    // next checks send these bytes again.
    ASSERT_EQ(lastQuery.size(), 15u);
    // The same bytes from the right address do get a reply, so the refusal that follows can only
    // come from the address.
    EXPECT_TRUE(reporter->HandleDatagram(lobbyQuery, lastQuery));
    EXPECT_FALSE(reporter->HandleDatagram("198.51.100.7:" + std::to_string(host->link->Welcome().queryPort), lastQuery));

    // A changed key is asked for again and announced; unregistering removes it.
    map = "5";
    // The reporter does not watch the values itself; this call makes the lobby ask again.
    reporter->StateChanged();
    ASSERT_TRUE(Until([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[1].first, 1);
    EXPECT_EQ(seen[1].second.keys["zvgamemap"], "5");
    reporter->Unregister();
    ASSERT_TRUE(Until([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen[2].first, 2);
}

}  // namespace

namespace {

// Two players on 127.0.0.2 and 127.0.0.3 meet through the rendezvous port.
TEST_F(GameReporterTest, NatNegotiationConnectsTheTwoRegisteredSides)
{
    // Two loopback addresses let one machine stand for two players, whom the checks below can tell
    // apart.
    auto guest = Make("NatGuest", "127.0.0.2");
    auto host = Make("NatHost", "127.0.0.3");
    const uint32_t cookie = 0x5EED1234;
    int registered = 0;
    // Both sides give the same cookie and differ in the role, 0 and 1. A failed answer adds
    // nothing, so the wait for 2 would run out.
    guest->link->Request("nat.register", {{"cookie", cookie}, {"role", 0}}, [&](const LobbyMessage& a) { registered += a.IsOk(); });
    host->link->Request("nat.register", {{"cookie", cookie}, {"role", 1}}, [&](const LobbyMessage& a) { registered += a.IsOk(); });
    ASSERT_TRUE(Until([&] { return registered == 2; }));

    NatNegotiation a, b;
    int resultA = -1, resultB = -1;
    std::string partnerA, partnerB;
    const uint16_t port = guest->link->Welcome().rendezvousPort;
    ASSERT_TRUE(a.Start(cookie, 0, "127.0.0.1", port, "127.0.0.2", [&](int r, const std::string& p) { resultA = r; partnerA = p; }));
    ASSERT_TRUE(b.Start(cookie, 1, "127.0.0.1", port, "127.0.0.3", [&](int r, const std::string& p) { resultB = r; partnerB = p; }));
    // The two negotiations are not in clients, so the condition pumps them itself in each round.
    ASSERT_TRUE(Until([&] {
        a.Think();
        b.Think();
        return resultA != -1 && resultB != -1;
    }));
    EXPECT_EQ(resultA, NatNegotiation::kConnected);
    EXPECT_EQ(resultB, NatNegotiation::kConnected);
    // Each side must end up with the other's address and the port of the other's own socket.
    EXPECT_EQ(partnerA, "127.0.0.3:" + std::to_string(b.LocalPort()));
    EXPECT_EQ(partnerB, "127.0.0.2:" + std::to_string(a.LocalPort()));
    EXPECT_FALSE(NatNegotiation().Start(0, 0, "127.0.0.1", port, "127.0.0.2", {})) << "a cookie is never 0";
}

// On a socket of the caller's: what it sends goes through the sender, and
// only the lobby's connect for its cookie, then the partner's probe of the
// other role, move it on; forged datagrams change nothing.
TEST(NatNegotiationOnASocket, OnlyTheLobbyAndThePartnerMoveItOn)
{
    const uint32_t cookie = 0x01020304;
    // Builds a datagram: seven fixed bytes, the kind, the cookie with its low byte first, the
    // role, then the tail. The cookie 0x01020304 goes out as 04 03 02 01.
    auto datagram = [&](unsigned char kind, uint32_t c, unsigned char role, const std::string& tail = {}) {
        std::string d = "\xFD\xFC\x1E\x66\x6A\xB2\x01";
        d += char(kind);
        for (int i = 0; i < 4; ++i) d += char((c >> (8 * i)) & 0xFF);
        d += char(role);
        return d + tail;
    };
    // The partner 198.51.100.7:2300, as the lobby's connect names it.
    const std::string partner = std::string("\xC6\x33\x64\x07", 4) + std::string("\xFC\x08", 2);
    // Keeping only the kind is enough here: 0 is the init, 1 the lobby's connect, 2 a probe and 3
    // its ack.
    std::vector<std::pair<std::string, std::string>> sent;  // to, kind byte
    int result = -1;
    std::string found;
    NatNegotiation n;
    ASSERT_FALSE(n.StartOn(cookie, 0, "127.0.0.1", 29902, {}, {})) << "no sender";
    ASSERT_TRUE(n.StartOn(
        cookie, 0, "127.0.0.1", 29902,
        [&](const std::string& to, const std::string& bytes) { sent.emplace_back(to, std::string(1, bytes.at(7))); },
        [&](int r, const std::string& p) {
            result = r;
            found = p;
        }));
    EXPECT_TRUE(n.Running());
    n.Think();
    // A single Think() sends one init, to the lobby and to nobody else, as no partner is known
    // yet.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{"127.0.0.1:29902", std::string(1, '\0')})) << "an init";
    const std::pair<const char*, std::string> forged[] = {
        {"127.0.0.9:29902", datagram(1, cookie, 1, partner)},  // not the lobby
        {"127.0.0.1:29902", datagram(1, cookie + 1, 1, partner)},  // another cookie
        {"127.0.0.1:29902", datagram(1, cookie, 1, partner.substr(0, 5))},  // short
        {"198.51.100.7:2300", datagram(2, cookie, 1)},  // a probe before the connect
    };
    // Each of these has just one thing wrong. The short one loses the last byte of the partner's
    // port, so the address is incomplete.
    for (const auto& [from, bytes] : forged) n.Input(from, bytes);
    EXPECT_EQ(result, -1);
    n.Input("127.0.0.1:29902", datagram(1, cookie, 1, partner));
    EXPECT_EQ(result, -1) << "the partner is known, not yet reached";
    for (const auto& [from, bytes] : {std::pair<std::string, std::string>{"198.51.100.8:2300", datagram(2, cookie, 1)},
                                      {"198.51.100.7:2300", datagram(2, cookie, 0)}})
        n.Input(from, bytes);  // a stranger; the partner in our own role
    EXPECT_EQ(result, -1);
    // Right address, cookie and role (1, as ours is 0): only now is the result given.
    n.Input("198.51.100.7:2300", datagram(2, cookie, 1));
    EXPECT_EQ(result, NatNegotiation::kConnected);
    EXPECT_EQ(found, "198.51.100.7:2300");
    ASSERT_FALSE(sent.empty());
    // The partner is still sent an ack after the last step, so that its side can finish too.
    EXPECT_EQ(sent.back(), (std::pair<std::string, std::string>{"198.51.100.7:2300", std::string(1, '\3')})) << "the probe acked";
    EXPECT_FALSE(n.Running());
}

}  // namespace
