/*
 * Runs the client side of the lobby service, Presence and Stats over a LobbyConnection, against a
 * real lobbyd and checks the results its callbacks report. Connect builds a client and waits for
 * its welcome, MakeAndLogOn gives it an account, and Wait and Until pump Think so that answers can
 * arrive. Unprompted events go to a text log in the client, which the tests search for whole
 * lines. The tests share one pair of servers and one account store, so e-mail addresses must
 * differ between tests, and the test that stops the lobby must stay at the end.
 */
#include "platform/online/Presence.h"
#include "platform/online/Stats.h"

#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::online;

namespace {

// Connect's default key: the lobby welcomes it together with the title name given there.
constexpr const char* kTitleKey = "vLm4rQ";

// Kit clients against lobbyd started by the test.
class PresenceTest : public online_test::OnlineSuite {
protected:

    // The link is a shared pointer because Presence and, in the ratings test, a Stats object are
    // built on the same connection.
    struct Client {
        std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
        std::unique_ptr<Presence> presence;
        std::vector<std::string> log;  // what the callbacks saw
    };
    std::unique_ptr<Client> Connect(const std::string& key = kTitleKey, bool* welcomed = nullptr)
    {
        auto c = std::make_unique<Client>();
        // The callbacks hold the Client's own address. It stays valid when the unique_ptr is
        // returned or moved into a vector, because the Client itself does not move.
        Client* raw = c.get();
        PresenceCallbacks cb;
        // Tests compare these lines in full, so their format must change together with the tests.
        // Error code 5 becomes "error 5", and a live message "hi" from profile 7 becomes "message
        // 7 hi", with " (stored)" added when the flag is set.
        cb.onError = [raw](int code, const std::string&) { raw->log.push_back("error " + std::to_string(code)); };
        cb.onBuddyRequest = [raw](uint32_t p, const std::string& r) {
            raw->log.push_back("request " + std::to_string(p) + " " + r);
        };
        cb.onBuddyStatus = [raw](uint32_t p, int s, const std::string&, const std::string&) {
            raw->log.push_back("status " + std::to_string(p) + " " + std::to_string(s));
        };
        cb.onBuddyMessage = [raw](uint32_t p, int64_t, const std::string& t, bool stored) {
            raw->log.push_back("message " + std::to_string(p) + " " + t + (stored ? " (stored)" : ""));
        };
        c->presence = std::make_unique<Presence>(c->link, cb);
        const TlsClientSettings s = Trust();
        bool done = false, ok = false;
        std::string error;
        // A true return only means that the attempt began; whether the lobby accepted the client
        // comes later through the callback, while Until pumps.
        EXPECT_TRUE(c->link->Connect("127.0.0.1", servers->controlPort, s, "velmora", key, "1",
                                     [&](bool good, const std::string&, const LobbyWelcome& w) {
                                         done = true;
                                         ok = good;
                                         // The welcome is looked at only on success; its chat port
                                         // must be the one the test wrote into the lobby's
                                         // settings.
                                         EXPECT_TRUE(!good || w.chatPort == servers->chatPort);
                                     },
                                     &error))
            << error;
        EXPECT_TRUE(Until([&] { return done; }, {c.get()}));
        // A caller that passes welcomed judges the outcome itself; for the others a refusal fails
        // the test.
        if (welcomed) *welcomed = ok;
        else EXPECT_TRUE(ok);
        return c;
    }
    // Pumps the clients until done() or 10 s.
    static bool Until(const std::function<bool()>& done, std::vector<Client*> clients)
    {
        // The limit is 30 seconds on the steady clock, which changes to the system time do not
        // move.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The clients think before done() is asked, so each gets at least one turn. A client
            // left out of the list is not pumped, so include both ends when one waits for the
            // other.
            for (Client* c : clients) c->presence->Think();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A result of an operation that reports through a callback.
    template <typename Start>
    int Wait(Client& c, Start start)
    {
        // -1 stands for no answer yet, so a timeout returns -1 and also fails the expectation
        // below. A callback that runs inside start() works too.
        int result = -1;
        start([&](int r) { result = r; });
        EXPECT_TRUE(Until([&] { return result != -1; }, {&c}));
        return result;
    }
    // The address must be new to the suite's store, or creating the account fails. The profile
    // returned is the one reported by the logon, and it stays 0 if no answer comes.
    uint32_t MakeAndLogOn(Client& c, const std::string& email, const std::string& nick)
    {
        uint32_t profile = 0;
        EXPECT_EQ(Wait(c, [&](auto done) {
                      // The small lambda drops the profile number, since Wait's callback takes the
                      // result alone.
                      c.presence->CreateAccount(email, "pw", nick, [done](int r, uint32_t) { done(r); });
                  }),
                  kPresenceOk);
        EXPECT_EQ(Wait(c, [&](auto done) {
                      c.presence->Logon(email, "pw", nick, [&profile, done](int r, uint32_t p) {
                          profile = p;
                          done(r);
                      });
                  }),
                  kPresenceOk);
        return profile;
    }
    static bool Logged(const Client& c, const std::string& line)
    {
        return std::find(c.log.begin(), c.log.end(), line) != c.log.end();
    }

};

TEST_F(PresenceTest, AWrongTitleKeyIsRefused)
{
    // Starts as true so that the check below shows Connect really wrote the refusal.
    bool welcomed = true;
    auto c = Connect("XXXXXX", &welcomed);
    EXPECT_FALSE(welcomed);
    EXPECT_FALSE(c->link->IsReady());
    int result = -1;
    // Nothing pumps between this call and the check, so the callback has to run before GetNicks
    // returns.
    c->presence->GetNicks("a@b.c", "pw", [&](int r, const std::vector<std::string>&) { result = r; });
    EXPECT_EQ(result, kPresenceLost) << "nothing is sent on a link without its welcome";
}

TEST_F(PresenceTest, AccountsNicknamesAndLogOn)
{
    auto c = Connect();
    const uint32_t profile = MakeAndLogOn(*c, "kit1@example.org", "KitOne");
    EXPECT_GT(profile, 0u);
    EXPECT_EQ(c->presence->ChatPassword().size(), 32u);
    uint32_t second = 0;
    ASSERT_EQ(Wait(*c, [&](auto done) { c->presence->CreateNick("KitOneB", [&, done](int r, uint32_t p) { second = p; done(r); }); }),
              kPresenceOk);
    std::vector<std::string> nicks;
    EXPECT_EQ(Wait(*c, [&](auto done) {
                  c->presence->GetNicks("kit1@example.org", "pw", [&, done](int r, const std::vector<std::string>& n) {
                      nicks = n;
                      done(r);
                  });
              }),
              kPresenceOk);
    EXPECT_EQ(nicks, (std::vector<std::string>{"KitOne", "KitOneB"}));
    auto d = Connect();
    EXPECT_EQ(Wait(*d, [&](auto done) {
                  // Password and address are those of the existing account and only the nickname
                  // is new, so it is the address that counts as taken.
                  d->presence->CreateAccount("kit1@example.org", "pw", "Other", [done](int r, uint32_t) { done(r); });
              }),
              kPresenceTaken);
    EXPECT_EQ(Wait(*d, [&](auto done) {
                  d->presence->Logon("kit1@example.org", "nope", "KitOne", [done](int r, uint32_t) { done(r); });
              }),
              kPresenceLogonRefused);
    // Values the schema refuses never leave the kit.
    EXPECT_EQ(Wait(*d, [&](auto done) {
                  d->presence->Logon("kit1@example.org", std::string(65, 'p'), "KitOne", [done](int r, uint32_t) { done(r); });
              }),
              kPresenceGeneral);
    // Logging on from elsewhere ends the first client's service with 5.
    EXPECT_EQ(Wait(*d, [&](auto done) {
                  // The first client is logged on as KitOne and this one as KitOneB: one account
                  // holds one logon, whichever nickname is used.
                  d->presence->Logon("kit1@example.org", "pw", "KitOneB", [done](int r, uint32_t) { done(r); });
              }),
              kPresenceOk);
    EXPECT_TRUE(Until([&] { return Logged(*c, "error 5"); }, {c.get(), d.get()}));
}

TEST_F(PresenceTest, BuddiesBetweenManyClients)
{
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<uint32_t> profiles;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(Connect());
        profiles.push_back(MakeAndLogOn(*clients.back(), "bud" + std::to_string(i) + "@example.org", "Bud" + std::to_string(i)));
    }
    std::vector<Client*> all;
    for (auto& c : clients) all.push_back(c.get());
    Client& host = *clients[0];
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(Wait(*clients[i], [&](auto done) { clients[i]->presence->RequestBuddy(profiles[0], "hello", done); }),
                  kPresenceOk);
    }
    // Wait pumped only the asking client, so the host is pumped here until the last of the three
    // requests shows in its log.
    ASSERT_TRUE(Until([&] { return Logged(host, "request " + std::to_string(profiles[3]) + " hello"); }, all));
    for (int i = 1; i < 4; ++i)
        ASSERT_EQ(Wait(host, [&](auto done) { host.presence->AuthorizeBuddy(profiles[i], done); }), kPresenceOk);
    std::vector<uint32_t> reverse;
    ASSERT_EQ(Wait(host, [&](auto done) {
                  host.presence->ReverseBuddies([&, done](int r, const std::vector<uint32_t>& p) {
                      reverse = p;
                      done(r);
                  });
              }),
              kPresenceOk);
    // The comparison includes the order, which here is that of both the requests and the
    // authorizations.
    EXPECT_EQ(reverse, (std::vector<uint32_t>{profiles[1], profiles[2], profiles[3]}));
    // SetStatus reports no result, so its arrival in each buddy's log is the proof that it worked.
    host.presence->SetStatus(2, "Playing", "Unset IP");
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Until([&] { return Logged(*clients[i], "status " + std::to_string(profiles[0]) + " 2"); }, all)) << i;

    // A long message arrives cut at 400 bytes; the info record carries the nick.
    const std::string longText = std::string(399, 'x') + "\xC3\xA9";
    ASSERT_EQ(Wait(host, [&](auto done) { host.presence->SendBuddyMessage(profiles[1], longText, done); }), kPresenceOk);
    EXPECT_TRUE(Until([&] { return Logged(*clients[1], "message " + std::to_string(profiles[0]) + " " + std::string(399, 'x')); }, all));
    ProfileInfo info;
    ASSERT_EQ(Wait(*clients[1], [&](auto done) {
                  clients[1]->presence->GetInfo(profiles[0], [&, done](int r, const ProfileInfo& i) {
                      info = i;
                      done(r);
                  });
              }),
              kPresenceOk);
    EXPECT_EQ(info.nick, "Bud0");
    uint8_t raw[ProfileInfo::kBytes];
    info.Store(raw);
    // In the stored record the nickname begins at byte 8 and must end with a zero byte for this
    // comparison.
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 8), "Bud0");
    std::vector<ProfileMatch> matches;
    ASSERT_EQ(Wait(*clients[1], [&](auto done) {
                  clients[1]->presence->Search("Bud", "", "", "", [&, done](int r, const std::vector<ProfileMatch>& m) {
                      matches = m;
                      done(r);
                  });
              }),
              kPresenceOk);
    // Accounts from other tests stay in the shared store, so another one matching "Bud" would
    // change this count.
    EXPECT_EQ(matches.size(), 4u);
}

TEST_F(PresenceTest, AReportedGameChangesTheRatings)
{
    auto host = Connect();
    auto guest = Connect();
    const uint32_t hostProfile = MakeAndLogOn(*host, "rated-host@example.org", "RatedHost");
    const uint32_t guestProfile = MakeAndLogOn(*guest, "rated-guest@example.org", "RatedGuest");
    Stats hostStats(host->link), guestStats(guest->link);
    std::string key, hostAuth, guestAuth;
    ASSERT_EQ(Wait(*host, [&](auto done) {
                  hostStats.OpenGame("#vs-" + std::to_string(hostProfile) + "-1", [&, done](int r, const std::string& k) {
                      key = k;
                      done(r);
                  });
              }),
              kPresenceOk);
    // Both players fetch their own authorization for the same game key, each over its own link;
    // the report below carries each beside that player's profile number.
    ASSERT_EQ(Wait(*host, [&](auto done) { hostStats.GetAuth(key, [&, done](int r, const std::string& a) { hostAuth = a; done(r); }); }),
              kPresenceOk);
    ASSERT_EQ(Wait(*guest, [&](auto done) { guestStats.GetAuth(key, [&, done](int r, const std::string& a) { guestAuth = a; done(r); }); }),
              kPresenceOk);
    // The report is a run of names and values split by backslashes, where the suffix _0 or _1
    // tells which player a field belongs to.
    const std::string report = "\\gamevermaj\\2\\player_0\\RatedHost\\howended_0\\1\\playertype_0\\0\\pid_0\\" +
                               std::to_string(hostProfile) + "\\auth_0\\" + hostAuth +
                               "\\player_1\\RatedGuest\\howended_1\\2\\playertype_1\\0\\pid_1\\" +
                               std::to_string(guestProfile) + "\\auth_1\\" + guestAuth;
    // One byte over the limit is refused, and the key stays usable: the proper report that follows
    // goes through with it.
    EXPECT_EQ(Wait(*host, [&](auto done) { hostStats.SendReport(key, std::string(kMaxReportBytes + 1, 'x'), true, done); }),
              kPresenceGeneral);
    ASSERT_EQ(Wait(*host, [&](auto done) { hostStats.SendReport(key, report, true, done); }), kPresenceOk);
    std::string data;
    ASSERT_EQ(Wait(*guest, [&](auto done) {
                  guestStats.GetPersistData(guestProfile, 2, [&, done](int r, const std::string& d) { data = d; done(r); });
              }),
              kPresenceOk);
    EXPECT_EQ(data, "\\rating\\984");
}

// Last: it stops the lobby for the rest of the suite.
TEST_F(PresenceTest, ZTheLostLobbyEndsTheServiceWithSix)
{
    auto c = Connect();
    MakeAndLogOn(*c, "lost@example.org", "Lost");
    int pending = -1;
    // Returns once the lobby has been signalled and waited for, and nothing here starts it again.
    // The client is not pumped in between, so the request below is made before it has had a turn
    // to notice the loss.
    servers->StopLobby();
    c->presence->ReverseBuddies([&](int r, const std::vector<uint32_t>&) { pending = r; });
    EXPECT_TRUE(Until([&] { return Logged(*c, "error 6"); }, {c.get()}));
    // Until waits for the log line alone, so the open request must have been answered by the time
    // error 6 is seen; -1 here would mean its callback never ran.
    EXPECT_TRUE(pending == kPresenceLost) << pending;
}

}  // namespace
