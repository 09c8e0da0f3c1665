/*
 * Drives the lobby's dispatcher without sockets or waiting: request lines and datagrams are handed
 * to it as strings, and its answers, events and outgoing datagrams are collected the same way. The
 * fixture gives each test a new store in memory, a clock that stands still until the test moves
 * it, and helpers that log clients on. Reading an answer also files the events that came with it
 * under their link, so a test can look for an event well after the request that caused it. A
 * derived fixture adds searchers for automatch, and the last test checks the fuzz seeds against
 * the request schema.
 */
#include "tools/lobbyd/LobbyDispatcher.h"

#include <gtest/gtest.h>

using namespace lobbyd;
using platform::online::Json;
using platform::online::LobbyMessage;
using platform::online::ParseLobbyLine;

namespace {

// A dispatcher over a store in memory, hashing at once at the least cost,
// with a clock the test moves.
class LobbyDispatcherTest : public ::testing::Test {
protected:
    LobbyDispatcherTest() : hasher(HashCost::Minimum, 0)
    {
        std::string error;
        store = LobbyStore::Open(":memory:", &error);
        // The clock reads nowMs through this, so adding to nowMs is all a test needs to do to let
        // time pass. "chatpw" is the chat password a log-on answer must carry.
        dispatcher = std::make_unique<LobbyDispatcher>(config, *store, hasher, [this] { return nowMs; }, "chatpw");
    }

    // A plain handle: the dispatcher's number for the link, and the number of the last request
    // sent on it. Nothing closes the link when a Client goes out of scope; that takes RemoveLink.
    struct Client {
        uint64_t link = 0;
        int64_t q = 0;
    };
    // With hello set, the link is greeted at once, which uses request number 1 and one line of its
    // flood allowance. Tests of the greeting itself pass false.
    Client Connect(const std::string& address = "127.0.0.1", bool hello = true)
    {
        Client c{dispatcher->AddLink(address), 0};
        if (hello) {
            EXPECT_TRUE(Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}}).IsOk());
        }
        return c;
    }
    // Sends a request and returns the answer to it; the events that came
    // meanwhile go to events[link].
    LobbyMessage Ask(Client& c, const std::string& kind, Json fields = Json::object())
    {
        // The number goes up before each request, so the loop below can tell this answer from
        // other messages in the output. The answer must be there when HandleLine returns, which is
        // why the fixture's hasher works at once. If no message bears the number, the default
        // LobbyMessage is returned.
        const int64_t q = ++c.q;
        dispatcher->HandleLine(c.link, Line(platform::online::MakeLobbyRequest(kind, q, std::move(fields))));
        LobbyMessage answer;
        for (const LobbyMessage& m : Drain(c)) {
            if (m.q == q) answer = m;
        }
        return answer;
    }
    // Empties the link's output. Events are both returned and kept in events, but answers are only
    // returned, so a Drain or Events call between a HandleLine and the reading of its answer loses
    // that answer.
    std::vector<LobbyMessage> Drain(const Client& c)
    {
        std::vector<LobbyMessage> out;
        for (const std::string& line : dispatcher->TakeOutput(c.link)) {
            // An output line ends with a line feed, which the parser is not given. Line() below
            // takes it off requests for the same reason.
            auto parse = ParseLobbyLine(std::string_view(line).substr(0, line.size() - 1));
            EXPECT_TRUE(parse.status.Ok()) << line;
            if (!parse.message) continue;
            if (parse.message->IsEvent()) {
                // Events are held to the schema here whichever test caused them, so a badly formed
                // event can fail a test that is about something else.
                EXPECT_TRUE(platform::online::CheckLobbyEvent(*parse.message).Ok()) << line;
                events[c.link].push_back(*parse.message);
            }
            out.push_back(*parse.message);
        }
        return out;
    }
    static std::string Line(const LobbyMessage& m)
    {
        std::string s = platform::online::EncodeLobbyLine(m);
        s.pop_back();
        return s;
    }
    // Folds success and the error codes into one string, so a test can compare either outcome in
    // the same way. An error without a code reads "none".
    static std::string Code(const LobbyMessage& m) { return m.IsOk() ? "ok" : m.Text("code", "none"); }
    // Works on a link of its own and removes it afterwards, so the account has no open link when
    // the test logs it on. Emails and nicks must be new within the test, or the creation is
    // refused.
    int64_t CreateAccount(const std::string& email, const std::string& nick, const std::string& password = "secret")
    {
        Client c = Connect();
        const LobbyMessage a = Ask(c, "account.create", {{"email", email}, {"password", password}, {"nick", nick}});
        EXPECT_TRUE(a.IsOk()) << Code(a);
        dispatcher->RemoveLink(c.link);
        return a.Int("profile");
    }
    // What the server sends at log-on, such as buddy requests that were waiting, may already be
    // drained by the Ask in here. Events still finds it.
    Client LogOn(const std::string& email, const std::string& nick, const std::string& password = "secret",
                 const std::string& address = "127.0.0.1")
    {
        Client c = Connect(address);
        const LobbyMessage a = Ask(c, "logon", {{"email", email}, {"password", password}, {"nick", nick}});
        EXPECT_TRUE(a.IsOk()) << email << ": " << Code(a);
        return c;
    }
    // Gives all events of the kind since the link was opened, not just the new ones. That is why
    // tests look at back() or compare counts before and after a step.
    std::vector<LobbyMessage> Events(const Client& c, const std::string& kind)
    {
        Drain(c);
        std::vector<LobbyMessage> out;
        for (const LobbyMessage& m : events[c.link]) {
            if (m.kind == kind) out.push_back(m);
        }
        return out;
    }

    // The order of these members matters: members are destroyed in reverse, so the dispatcher goes
    // before the store, hasher and config it was given. Tests change config.assumeNat later and
    // expect the dispatcher to follow, so it must work on this object and not on a copy.
    LobbyConfig config;
    PasswordHasher hasher;
    std::unique_ptr<LobbyStore> store;
    std::unique_ptr<LobbyDispatcher> dispatcher;
    int64_t nowMs = 1'700'000'000'000;
    std::map<uint64_t, std::vector<LobbyMessage>> events;
};

TEST_F(LobbyDispatcherTest, TheHelloChecksTitleAndKeyAndTheWelcomeNamesTheServers)
{
    Client c = Connect("127.0.0.1", false);
    // Before the hello even a ping is refused. After it, a request that needs an account gets a
    // different code, not-logged-on, as checked further down.
    EXPECT_EQ(Code(Ask(c, "ping")), "no-hello");
    const LobbyMessage welcome = Ask(c, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}});
    ASSERT_TRUE(welcome.IsOk());
    EXPECT_TRUE(platform::online::CheckLobbyAnswer(welcome, "hello").Ok());
    EXPECT_EQ(welcome.Int("chat_port"), 29901);
    EXPECT_EQ(welcome.Text("version_text"), "none");
    EXPECT_EQ(welcome.Text("ladder_url"), config.ladderUrl);
    EXPECT_EQ(welcome.Text("your_address"), "127.0.0.1") << "where the link comes from";
    EXPECT_EQ(Code(Ask(c, "logoff")), "not-logged-on");
    Client other = Connect("198.51.100.7", false);
    EXPECT_EQ(Ask(other, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}})
                  .Text("your_address"),
              "198.51.100.7");

    // One part is wrong at a time, and both cases get the same code, so the answer does not tell a
    // caller whether the title or the key failed. ShouldClose merely marks the link: the answer
    // can still be taken from it first.
    for (const auto& [title, key] : std::vector<std::pair<std::string, std::string>>{
             {"velmora", "vLm4rR"}, {"other", kDefaultTitleKey}}) {
        Client bad = Connect("127.0.0.1", false);
        EXPECT_EQ(Code(Ask(bad, "hello", {{"title", title}, {"key", key}, {"version", "1"}})), "bad-title");
        EXPECT_TRUE(dispatcher->ShouldClose(bad.link));
    }

    // A server that assumes translation everywhere tells no address, so no
    // two players take themselves for one network.
    config.assumeNat = true;
    Client translated = Connect("127.0.0.1", false);
    const LobbyMessage told = Ask(translated, "hello", {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}});
    ASSERT_TRUE(told.IsOk());
    EXPECT_FALSE(told.fields.contains("your_address"));
}

TEST_F(LobbyDispatcherTest, AccountsLogOnAndStoreOnlyHashes)
{
    const int64_t bob = CreateAccount("bob@example.org", "Bob", "hunter2");
    ASSERT_GT(bob, 0);
    const auto account = store->FindAccount("bob@example.org");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->hash.find("hunter2"), std::string::npos);
    EXPECT_TRUE(account->hash.starts_with("$argon2id$"));

    Client c = Connect();
    EXPECT_EQ(Code(Ask(c, "account.create", {{"email", "BOB@example.org"}, {"password", "x"}, {"nick", "Other"}})),
              "email-taken");
    EXPECT_EQ(Code(Ask(c, "account.create", {{"email", "new@example.org"}, {"password", "x"}, {"nick", "bob"}})),
              "nick-taken");
    const LobbyMessage nicks = Ask(c, "account.nicks", {{"email", "bob@example.org"}, {"password", "hunter2"}});
    ASSERT_TRUE(nicks.IsOk());
    EXPECT_EQ(nicks.fields["nicks"], Json::array({"Bob"}));
    // The password is right, but Ann is not a nick of this account, so the log-on fails on the
    // nick alone.
    EXPECT_EQ(Code(Ask(c, "logon", {{"email", "bob@example.org"}, {"password", "hunter2"}, {"nick", "Ann"}})),
              "no-such-nick");
    const LobbyMessage on = Ask(c, "logon", {{"email", "bob@example.org"}, {"password", "hunter2"}, {"nick", "Bob"}});
    ASSERT_TRUE(on.IsOk()) << Code(on);
    EXPECT_EQ(on.Int("profile"), bob);
    EXPECT_EQ(on.Text("chat_password"), "chatpw");
    // Tried on a link that is already logged on. The failure leaves the earlier log-on standing,
    // as the nick.create below needs it.
    EXPECT_EQ(Code(Ask(c, "logon", {{"email", "nobody@example.org"}, {"password", "x"}, {"nick", "Bob"}})),
              "no-such-account");

    // A second nickname, then the account's new password.
    EXPECT_TRUE(Ask(c, "nick.create", {{"nick", "Bobby"}}).IsOk());
    EXPECT_EQ(Code(Ask(c, "nick.delete", {{"nick", "Bob"}})), "not-yours") << "the nick in use stays";
    EXPECT_EQ(Code(Ask(c, "account.update", {{"password", "wrong"}, {"new_password", "n3w"}})), "bad-password");
    EXPECT_TRUE(Ask(c, "account.update", {{"password", "hunter2"}, {"new_password", "n3w"}}).IsOk());
    Client d = Connect();
    EXPECT_EQ(Code(Ask(d, "logon", {{"email", "bob@example.org"}, {"password", "hunter2"}, {"nick", "Bobby"}})),
              "bad-password");
    // Bobby is another nick of the same account, yet the log-on still displaces the link that came
    // in as Bob: the limit is one link for an account, not for a nick.
    EXPECT_TRUE(Ask(d, "logon", {{"email", "bob@example.org"}, {"password", "n3w"}, {"nick", "Bobby"}}).IsOk());
    // The older link of the account is told and closed.
    const auto closed = Events(c, "ev.closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].Text("code"), "logged-on-elsewhere");
    EXPECT_TRUE(dispatcher->ShouldClose(c.link));
}

TEST_F(LobbyDispatcherTest, FiveWrongPasswordsLockTheAccountEvenForTheRightOne)
{
    CreateAccount("al@example.org", "Al");
    Client c = Connect();
    auto logon = [&](const char* password) {
        return Code(Ask(c, "logon", {{"email", "al@example.org"}, {"password", password}, {"nick", "Al"}}));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(logon("wrong"), "bad-password") << i;
        nowMs += 3000;  // slower than the refused-line rule
    }
    // The fifth wrong try was 3 s ago. The next probes come 14 min 3 s and 15 min 3 s after it, so
    // the lock must end between those two. The refused tries in between must not start it again,
    // or the last one would fail as well.
    EXPECT_EQ(logon("secret"), "locked");
    nowMs += 14 * 60 * 1000;
    EXPECT_EQ(logon("secret"), "locked");
    nowMs += 60 * 1000;
    EXPECT_EQ(logon("secret"), "ok");
    // A good log-on clears the count, so old mistakes do not add up with later ones.
    EXPECT_EQ(store->FindAccount("al@example.org")->failures, 0);
}

TEST_F(LobbyDispatcherTest, ThirtyWrongPasswordsFromOneAddressRefuseIt)
{
    // The accounts are made over links from the default address, so nothing but the log-ons below
    // counts for 10.1.1.1.
    for (int i = 0; i < 7; ++i) CreateAccount("p" + std::to_string(i) + "@example.org", "P" + std::to_string(i));
    Client c = Connect("10.1.1.1");
    for (int i = 0; i < 30; ++i) {
        // Spread over accounts, so no account locks.
        const std::string email = "p" + std::to_string(i % 7) + "@example.org";
        // The nick P0 belongs to the first account only, yet the others answer bad-password too: a
        // wrong password is reported before the nick is looked at.
        EXPECT_EQ(Code(Ask(c, "logon", {{"email", email}, {"password", "wrong"}, {"nick", "P0"}})), "bad-password");
        nowMs += 20000;
        // Accounts 0 and 1 get five tries each, at i = 0, 7, 14, 21, 28 and i = 1, 8, 15, 22, 29.
        // The clearing at i = 7 and i = 15 keeps both below the five that would lock them; the
        // other accounts get four tries.
        if (i % 4 == 3) store->ClearFailures(store->FindAccount(email)->id);
    }
    // Here the password is right, and the same log-on works from another address just below. So it
    // is the address that is refused, while the account is not locked.
    EXPECT_EQ(Code(Ask(c, "logon", {{"email", "p1@example.org"}, {"password", "secret"}, {"nick", "P1"}})), "refused");
    Client other = Connect("10.1.1.2");
    EXPECT_TRUE(Ask(other, "logon", {{"email", "p1@example.org"}, {"password", "secret"}, {"nick", "P1"}}).IsOk());
}

TEST_F(LobbyDispatcherTest, RefusedLinesChangeNothingAndThreeCloseTheLink)
{
    Client c = Connect();
    // In turn: a field the request does not have, a password of 65 characters, and text that is no
    // JSON at all. They are sent raw, since Ask could not produce the last one.
    const std::vector<std::string> bad = {
        R"({"k":"account.create","q":5,"email":"a@b.c","password":"p","nick":"Al","admin":1})",
        R"({"k":"account.create","q":6,"email":"a@b.c","password":")" + std::string(65, 'p') + R"(","nick":"Al"})",
        "not json",
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        dispatcher->HandleLine(c.link, bad[i]);
        const auto out = Drain(c);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(out[0].IsErr());
        EXPECT_EQ(dispatcher->ShouldClose(c.link), i == 2) << i;
    }
    // The first two lines were otherwise complete account requests for this email, so an account
    // found here would mean that a refused line had been partly carried out.
    EXPECT_FALSE(store->FindAccount("a@b.c"));
    EXPECT_EQ(Events(c, "ev.closed").size(), 1u);

    // Spread over more than 10 s, refused lines never close the link.
    Client d = Connect();
    // The lines come 5.1 s apart, so the first and the third of any three lie 10.2 s apart and no
    // 10 s hold three of them.
    for (int i = 0; i < 6; ++i) {
        dispatcher->HandleLine(d.link, "{}");
        nowMs += 5100;
    }
    EXPECT_FALSE(dispatcher->ShouldClose(d.link));
}

TEST_F(LobbyDispatcherTest, FloodIsAnsweredThenClosed)
{
    Client c = Connect();  // the hello took one line
    int flood = 0, ok = 0;
    // The clock stands still here, so nothing is given back: the hello and 39 pings use up an
    // allowance of 40 lines, and the other 21 pings are answered with "flood".
    for (int i = 0; i < 60; ++i) {
        const LobbyMessage a = Ask(c, "ping");
        (a.IsOk() ? ok : flood) += 1;
        if (!a.IsOk()) {
            EXPECT_EQ(Code(a), "flood");
        }
    }
    EXPECT_EQ(ok, 39);
    EXPECT_EQ(flood, 21);
    // 20 lines a second come back.
    nowMs += 500;
    // Half a second at 20 lines a second gives back 10 lines, so the eleventh ping is refused
    // again.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Ask(c, "ping").IsOk()) << i;
    EXPECT_EQ(Code(Ask(c, "ping")), "flood");
    EXPECT_FALSE(dispatcher->ShouldClose(c.link));
    // More than 200 lines in 10 s close it.
    for (int i = 0; i < 140; ++i) Ask(c, "ping");
    // All lines count towards this limit, refused ones too: 1 hello, 60, 11 and 140 pings make 212
    // within half a second. Without the refused ones, just 50 of the first 72 would have counted.
    EXPECT_TRUE(dispatcher->ShouldClose(c.link));
}

TEST_F(LobbyDispatcherTest, NicknameClaimsAndLookups)
{
    const int64_t bob = CreateAccount("bob@example.org", "Bob");
    CreateAccount("ann@example.org", "Ann");
    Client b = LogOn("bob@example.org", "Bob");
    Client a = LogOn("ann@example.org", "Ann");
    // Bob, being logged on, may claim his own nick with a number in braces. Ann may claim neither
    // Bob's nick nor the numbered form he holds.
    EXPECT_TRUE(Ask(b, "nick.claim", {{"nick", "Bob{3}"}}).IsOk());
    EXPECT_EQ(Code(Ask(a, "nick.claim", {{"nick", "Bob"}})), "not-yours");
    EXPECT_EQ(Code(Ask(a, "nick.claim", {{"nick", "Bob{3}"}})), "not-yours");
    // The lookup ignores case and leads from the claimed form to the owner's profile. Bob{4} below
    // finds nothing, although Bob exists, because nobody has claimed it.
    const LobbyMessage who = Ask(a, "nick.profile", {{"nick", "bob{3}"}});
    ASSERT_TRUE(who.IsOk());
    EXPECT_EQ(who.Int("profile"), bob);
    EXPECT_EQ(Code(Ask(a, "nick.profile", {{"nick", "Bob{4}"}})), "no-such-nick");
    dispatcher->RemoveLink(b.link);
    EXPECT_EQ(Code(Ask(a, "nick.profile", {{"nick", "Bob{3}"}})), "no-such-nick") << "claims end with the link";
}

TEST_F(LobbyDispatcherTest, ProfilesShowOnlyWhatTheirOwnerMadePublic)
{
    const int64_t bob = CreateAccount("bob@example.org", "Bob");
    CreateAccount("ann@example.org", "Ann");
    Client b = LogOn("bob@example.org", "Bob");
    // With this mask the first name is shown to others while the zip and the email are not. Ann
    // must read those two as empty, whereas Bob still sees his own email.
    ASSERT_TRUE(Ask(b, "profile.update", {{"first", "Robert"}, {"zip", "12345"}, {"public_mask", 0x22}}).IsOk());
    Client a = LogOn("ann@example.org", "Ann");
    const LobbyMessage seen = Ask(a, "profile.info", {{"profile", bob}});
    ASSERT_TRUE(seen.IsOk());
    EXPECT_TRUE(platform::online::CheckLobbyAnswer(seen, "profile.info").Ok());
    EXPECT_EQ(seen.Text("first"), "Robert");
    EXPECT_EQ(seen.Text("zip"), "");
    EXPECT_EQ(seen.Text("email"), "");
    EXPECT_EQ(Ask(b, "profile.info", {{"profile", bob}}).Text("email"), "bob@example.org");
    EXPECT_EQ(Code(Ask(a, "profile.info", {{"profile", 999}})), "no-such-profile");

    // Part of a nick, in any case, is enough to find a profile, but the match must hide the email
    // just as profile.info does.
    const auto matches = Ask(a, "profile.search", {{"nick", "bo"}}).fields["matches"];
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["email"], "");
    EXPECT_EQ(Ask(a, "profile.search", {{"email", "bob@"}}).fields["matches"].size(), 0u) << "a hidden address is not found by a part";
    // The full address does find Bob, hidden or not, since whoever asks this way knows it already.
    EXPECT_EQ(Ask(a, "profile.search", {{"email", "bob@example.org"}}).fields["matches"].size(), 1u);
    // A search without any field gives nothing, not the list of all profiles.
    EXPECT_EQ(Ask(a, "profile.search", Json::object()).fields["matches"].size(), 0u);
}

TEST_F(LobbyDispatcherTest, BuddiesRequestsStatusAndMessages)
{
    const int64_t bob = CreateAccount("bob@example.org", "Bob");
    const int64_t ann = CreateAccount("ann@example.org", "Ann");
    Client a = LogOn("ann@example.org", "Ann");
    // Ann asks for Bob while he is away: he gets it at log-on.
    ASSERT_TRUE(Ask(a, "buddy.request", {{"profile", bob}, {"reason", "good game"}}).IsOk());
    // Ann's own profile is refused with the code for a profile that does not exist.
    EXPECT_EQ(Code(Ask(a, "buddy.request", {{"profile", ann}, {"reason", ""}})), "no-such-profile");
    Client b = LogOn("bob@example.org", "Bob");
    auto requests = Events(b, "ev.buddy.request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Int("profile"), ann);
    EXPECT_EQ(requests[0].Text("reason"), "good game");
    // Authorizing takes a request that is waiting. Profile 12345 never asked, and Ann's own
    // request is gone after its first use below.
    EXPECT_EQ(Code(Ask(b, "buddy.authorize", {{"profile", 12345}})), "no-such-profile");
    ASSERT_TRUE(Ask(b, "buddy.authorize", {{"profile", ann}}).IsOk());
    EXPECT_EQ(Code(Ask(b, "buddy.authorize", {{"profile", ann}})), "no-such-profile") << "a request is used once";
    // The authorization reaches Ann as an ordinary buddy message with a fixed text, followed up by
    // Bob's current status as an event of its own.
    auto notices = Events(a, "ev.buddy.message");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Text("text"), "I have authorized your request to add me to your list");
    auto status = Events(a, "ev.buddy.status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().Int("status"), 1);

    // Ann sees Bob's status changes; Bob's reverse list holds Ann.
    ASSERT_TRUE(Ask(b, "status.set", {{"status", 2}, {"text", "Playing"}, {"location", "Unset IP"}}).IsOk());
    EXPECT_EQ(Events(a, "ev.buddy.status").back().Int("status"), 2);
    EXPECT_EQ(Ask(b, "buddy.reverse").fields["profiles"], Json::array({ann}));

    // Messages: live, at most 4 in 5 s, then stored while away.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Ask(a, "buddy.message", {{"profile", bob}, {"text", "hi"}}).IsOk());
    // The clock has not moved since the first of the four, so this fifth message falls into the
    // same 5 s. It must not reach Bob either: he has four.
    EXPECT_EQ(Code(Ask(a, "buddy.message", {{"profile", bob}, {"text", "hi"}})), "flood");
    EXPECT_EQ(Events(b, "ev.buddy.message").size(), 4u);
    // No logoff is sent here. Losing the link alone must tell the buddies that he is offline.
    dispatcher->RemoveLink(b.link);
    EXPECT_EQ(Events(a, "ev.buddy.status").back().Int("status"), 0) << "Bob went offline";
    // Six seconds clear the 5 s limit, so the next message is stored and not refused as flood.
    nowMs += 6000;
    ASSERT_TRUE(Ask(a, "buddy.message", {{"profile", bob}, {"text", "see you"}}).IsOk());
    // The date counts whole seconds and is taken at sending. Bob logs on an hour later, so a date
    // set at delivery would be off by 3600.
    const int64_t sent = nowMs / 1000;
    nowMs += 3600 * 1000;
    Client b2 = LogOn("bob@example.org", "Bob");
    auto stored = Events(b2, "ev.buddy.message");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Text("text"), "see you");
    EXPECT_EQ(stored[0].Int("date"), sent);
    EXPECT_TRUE(stored[0].Bool("stored"));

    // Bob revokes Ann's listing of him.
    ASSERT_TRUE(Ask(b2, "buddy.revoke", {{"profile", ann}}).IsOk());
    EXPECT_EQ(Events(a, "ev.buddy.revoked").size(), 1u);
    EXPECT_TRUE(Ask(b2, "buddy.reverse").fields["profiles"].empty());
    // The revocation took the entry off Ann's side too, so she has nothing left to remove.
    EXPECT_EQ(Code(Ask(a, "buddy.remove", {{"profile", bob}})), "no-such-profile");
}

}  // namespace

namespace {

TEST_F(LobbyDispatcherTest, AFinalReportRatesTheVerifiedHumansOnce)
{
    const int64_t host = CreateAccount("host@example.org", "Host");
    const int64_t guest = CreateAccount("guest@example.org", "Guest");
    const int64_t cheat = CreateAccount("cheat@example.org", "Cheat");
    Client h = LogOn("host@example.org", "Host");
    Client g = LogOn("guest@example.org", "Guest");
    Client c = LogOn("cheat@example.org", "Cheat");
    // The cheat asks for an auth of its own, which does not fit the forged one.
    EXPECT_EQ(Ask(c, "stats.auth", {{"match_key", "ffffffff"}}).Text("code"), "no-such-game");
    // The channel name carries the host's profile number, which is how the server can tell that
    // the guest is not the one to open this match.
    EXPECT_EQ(Code(Ask(g, "stats.open", {{"channel", "#vs-" + std::to_string(host) + "-1"}})), "not-host");
    const LobbyMessage opened = Ask(h, "stats.open", {{"channel", "#vs-" + std::to_string(host) + "-1"}});
    ASSERT_TRUE(opened.IsOk()) << Code(opened);
    const std::string key = opened.Text("match_key");
    ASSERT_EQ(key.size(), 8u);
    const std::string hostAuth = Ask(h, "stats.auth", {{"match_key", key}}).Text("auth");
    const std::string guestAuth = Ask(g, "stats.auth", {{"match_key", key}}).Text("auth");
    EXPECT_EQ(hostAuth.size(), 64u);
    // The auth is given for a player within a match: with the same key, host and guest get
    // different ones, so neither can stand in for the other in a report.
    EXPECT_NE(hostAuth, guestAuth);
    EXPECT_EQ(Code(Ask(g, "stats.auth", {{"match_key", "ffffffff"}})), "no-such-game");

    // Builds the report as names and values parted by backslashes, with the player's place as the
    // suffix of a name. The cheat claims the same howended as the host, so its result would count
    // if its auth were taken.
    auto report = [&](const std::string& cheatAuth) {
        return "\\gamevermaj\\2\\numplayers\\3"
               "\\player_0\\Host\\howended_0\\1\\playertype_0\\0\\pid_0\\" + std::to_string(host) + "\\auth_0\\" + hostAuth +
               "\\player_1\\Guest\\howended_1\\2\\playertype_1\\0\\pid_1\\" + std::to_string(guest) + "\\auth_1\\" + guestAuth +
               "\\player_2\\Cheat\\howended_2\\1\\playertype_2\\0\\pid_2\\" + std::to_string(cheat) + "\\auth_2\\" + cheatAuth +
               "\\player_3\\Computer\\howended_3\\2\\playertype_3\\1";
    };
    // As long as a real auth, 64 characters, so it has to be refused for its content and not for
    // its length.
    const std::string forged = std::string(64, 'a');
    // The guest's report and the malformed one must not use up the match: the host's own reports
    // for the same key are still taken after them.
    EXPECT_EQ(Code(Ask(g, "stats.report", {{"match_key", key}, {"report", report(forged)}, {"final", true}})), "not-host");
    EXPECT_EQ(Code(Ask(h, "stats.report", {{"match_key", key}, {"report", "no pairs"}, {"final", true}})), "bad-text");
    ASSERT_TRUE(Ask(h, "stats.report", {{"match_key", key}, {"report", report(forged)}, {"final", false}}).IsOk());
    EXPECT_EQ(store->Rating(host), 1000) << "only the final report counts";
    ASSERT_TRUE(Ask(h, "stats.report", {{"match_key", key}, {"report", report(forged)}, {"final", true}}).IsOk());
    // The same final report again is refused, so a repeated send cannot move the ratings twice.
    EXPECT_EQ(Code(Ask(h, "stats.report", {{"match_key", key}, {"report", report(forged)}, {"final", true}})), "duplicate");

    // The host beat the guest; the forged auth and the computer count for
    // nothing.
    EXPECT_EQ(store->Rating(host), 1016);
    // The guest loses what the host gains, 1000 - 16 against 1000 + 16, so the two still add up to
    // 2000.
    EXPECT_EQ(store->Rating(guest), 984);
    EXPECT_EQ(store->Rating(cheat), 1000);
    const auto results = store->ResultsOf(key);
    // Results are kept for all four players in the report's order, the unverified ones too, but
    // those are marked and do not affect the ratings.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].verified);
    EXPECT_FALSE(results[2].verified);
    EXPECT_FALSE(results[3].verified);
    EXPECT_EQ(results[1].delta, -16);
    // The stored figures keep the player's other pairs but leave out pid and auth, so the auth
    // does not go on living in the results.
    EXPECT_EQ(results[0].figures, "\\player_0\\Host\\howended_0\\1\\playertype_0\\0");
    EXPECT_EQ(Ask(g, "rating.get", {{"profile", host}, {"data_kind", 2}}).Text("data"), "\\rating\\1016");
    EXPECT_EQ(Ask(g, "rating.get", {{"profile", host}, {"data_kind", 1}}).Text("data"), "");
}

}  // namespace

namespace {

// An answer to a query: FE FD 01, the query's token and request, then the
// keys.
std::string QueryAnswer(const std::string& query, const std::vector<std::pair<std::string, std::string>>& keys)
{
    // Bytes 3 to 14 of the query are sent back as they came; without them the dispatcher cannot
    // match the answer to its query. A byte with the number of keys follows, then names and
    // values, each ended by a zero byte. The zeros are added as a char because the literal "\0"
    // would append nothing.
    std::string out = "\xFE\xFD\x01" + query.substr(3, 12) + char(keys.size());
    for (const auto& [k, v] : keys) out += k + '\0' + v + '\0';
    return out;
}

TEST_F(LobbyDispatcherTest, ListedGamesAreQueriedAndOnlyTheirOwnAnswersCount)
{
    CreateAccount("host@example.org", "Host");
    CreateAccount("look@example.org", "Look");
    Client host = LogOn("host@example.org", "Host");
    Client look = LogOn("look@example.org", "Look");
    // Asking for the list also makes this link a watcher of the room, so the game's events below
    // reach it without another request.
    ASSERT_TRUE(Ask(look, "game.list", {{"room", 1}}).IsOk());
    const LobbyMessage reg = Ask(host, "game.register",
                                 {{"room", 1},
                                  {"channel", "#vs-1-1"},
                                  {"port", 2300},
                                  {"private_address", "10.0.0.2:2300"},
                                  {"name", "Host's game"}});
    ASSERT_TRUE(reg.IsOk());
    // Registering sends the first query at once. It goes to the address the host's link comes
    // from, with the registered port, and not to the private address the host gave.
    auto queries = dispatcher->TakeDatagrams();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].address, "127.0.0.1:2300");
    const std::string query = queries[0].bytes;
    ASSERT_EQ(query.size(), 15u);
    // The length is given because the third byte is zero and would otherwise end the string after
    // two.
    EXPECT_EQ(query.substr(0, 3), std::string("\xFE\xFD\x00", 3));

    // Forged or broken answers change nothing.
    const std::vector<std::pair<std::string, std::string>> keys = {{"hostname", "Host"}, {"numplayers", "1"},
                                                                   {"zvtooltip", "Host\nAnn"}};
    // Byte 5 lies in the returned token and byte 12 in the request, so each copy spoils one of
    // them. The copy cut short loses the zero that ends its last value.
    std::string otherToken = QueryAnswer(query, keys);
    otherToken[5] ^= 1;
    std::string otherRequest = QueryAnswer(query, keys);
    otherRequest[12] ^= 1;
    std::string cut = QueryAnswer(query, keys);
    cut.pop_back();
    // The first two entries are perfect answers from the wrong address or the wrong port. The
    // later ones come from the right place but break a rule on keys or values: a hostname of 32
    // characters, a name with a capital and a space, the same name twice, or nothing after the
    // header.
    const std::vector<std::pair<std::string, std::string>> forged = {
        {"127.0.0.9:2300", QueryAnswer(query, keys)},
        {"127.0.0.1:2301", QueryAnswer(query, keys)},
        {"127.0.0.1:2300", otherToken},
        {"127.0.0.1:2300", otherRequest},
        {"127.0.0.1:2300", cut},
        {"127.0.0.1:2300", QueryAnswer(query, {{"hostname", std::string(32, 'h')}})},
        {"127.0.0.1:2300", QueryAnswer(query, {{"Bad Key", "1"}})},
        {"127.0.0.1:2300", QueryAnswer(query, {{"a", "1"}, {"a", "2"}})},
        {"127.0.0.1:2300", std::string("\xFE\xFD\x01", 3)},
    };
    // All of these arrive while the query is still open. The true answer must be accepted after
    // them, so a bad datagram may not use up the query.
    for (const auto& [from, bytes] : forged) dispatcher->HandleDatagram(from, bytes);
    EXPECT_TRUE(Events(look, "ev.game").empty());

    // The first good answer is what lists the game. The watcher gets op 0 for it, and op 2 later
    // when it goes.
    dispatcher->HandleDatagram("127.0.0.1:2300", QueryAnswer(query, keys));
    auto games = Events(look, "ev.game");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Int("op"), 0);
    EXPECT_EQ(games[0].Text("address"), "127.0.0.1:2300");
    EXPECT_EQ(games[0].Text("name"), "Host's game") << "the name the host registered";
    EXPECT_EQ(games[0].fields["keys"]["zvtooltip"], "Host\nAnn");
    // A replayed answer is not taken twice; a listing started now sees the game.
    dispatcher->HandleDatagram("127.0.0.1:2300", QueryAnswer(query, {{"hostname", "Changed"}}));
    EXPECT_EQ(Events(look, "ev.game").size(), 1u);
    // The host logs on elsewhere: its first link closes and takes its game.
    Client late = LogOn("host@example.org", "Host");
    (void)late;
    EXPECT_EQ(Events(look, "ev.game").back().Int("op"), 2);
    Client look2 = LogOn("look@example.org", "Look");
    const LobbyMessage listed = Ask(look2, "game.list", {{"room", 1}});
    EXPECT_EQ(listed.Int("count"), 0) << "the host's link closed and took its game";
}

TEST_F(LobbyDispatcherTest, SilentGamesAreDroppedAfterThreeQueries)
{
    CreateAccount("host@example.org", "Host");
    CreateAccount("look@example.org", "Look");
    Client host = LogOn("host@example.org", "Host");
    Client look = LogOn("look@example.org", "Look");
    ASSERT_TRUE(Ask(look, "game.list", {{"room", 7}}).IsOk());
    ASSERT_TRUE(Ask(host, "game.register", {{"room", 7}, {"channel", "#vs-1-1"}, {"port", 2300}, {"private_address", "10.0.0.2"}}).IsOk());
    std::string query = dispatcher->TakeDatagrams().at(0).bytes;
    dispatcher->HandleDatagram("127.0.0.1:2300", QueryAnswer(query, {{"hostname", "Host"}}));
    ASSERT_EQ(Events(look, "ev.game").size(), 1u);
    // The registration's query was answered, so the count of silent ones starts here. Each 10 s
    // step sends a further query, and the game stays listed while up to three of them are
    // unanswered.
    for (int i = 0; i < 3; ++i) {
        nowMs += 10000;
        dispatcher->Tick();
        EXPECT_EQ(dispatcher->ListedGameCount(), 1u) << i;
    }
    // Nothing took the datagrams inside the loop, so the three queries are still waiting together.
    EXPECT_EQ(dispatcher->TakeDatagrams().size(), 3u);
    // At this fourth step three queries have gone unanswered, and the game is dropped instead of
    // being asked again.
    nowMs += 10000;
    dispatcher->Tick();
    EXPECT_EQ(dispatcher->ListedGameCount(), 0u);
    const auto games = Events(look, "ev.game");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[1].Int("op"), 2);
}

// A host that answers the first query, which it never asked for, takes
// datagrams from anyone: its game is listed as direct, unless the server
// is told to take every host to be behind NAT.
TEST_F(LobbyDispatcherTest, AGameIsDirectWhenItsFirstQueryIsAnsweredAndTheServerAssumesNoNat)
{
    CreateAccount("host@example.org", "Host");
    CreateAccount("look@example.org", "Look");
    Client host = LogOn("host@example.org", "Host");
    Client look = LogOn("look@example.org", "Look");
    ASSERT_TRUE(Ask(look, "game.list", {{"room", 7}}).IsOk());
    struct Case {
        bool assumeNat;
        bool firstAnswered;
        bool direct;
    };
    // In turn: the first query answered, the first one missed, and the first one answered while
    // every host is taken to be behind NAT. The first of these alone makes a direct game.
    const Case cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        config.assumeNat = c.assumeNat;
        const LobbyMessage reg =
            Ask(host, "game.register", {{"room", 7}, {"channel", "#vs-1-1"}, {"port", 2300}, {"private_address", "10.0.0.2"}});
        ASSERT_TRUE(reg.IsOk());
        // The registration's own query is thrown away, so that at(0) below is the one the update
        // sends.
        dispatcher->TakeDatagrams();
        // The host's update asks again at once: its answer still comes in time.
        ASSERT_TRUE(Ask(host, "game.update", {{"token", reg.Text("token")}}).IsOk());
        std::string query = dispatcher->TakeDatagrams().at(0).bytes;
        // Without an answer in the first 10 s the dispatcher asks again, and it is this later
        // query that gets answered. The game is then listed all the same, but not as direct.
        if (!c.firstAnswered) {
            nowMs += 10000;
            dispatcher->Tick();
            query = dispatcher->TakeDatagrams().at(0).bytes;
        }
        // The three cases share one watcher and its events add up, so the new one is found by
        // counting from here.
        const size_t before = Events(look, "ev.game").size();
        dispatcher->HandleDatagram("127.0.0.1:2300", QueryAnswer(query, {{"hostname", "Host"}}));
        const auto games = Events(look, "ev.game");
        ASSERT_EQ(games.size(), before + 1) << c.assumeNat << c.firstAnswered;
        EXPECT_EQ(games.back().Int("op"), 0);
        // The fallback is the opposite of what is expected, so a missing field fails the check
        // instead of passing by luck.
        EXPECT_EQ(games.back().Bool("direct", !c.direct), c.direct) << c.assumeNat << c.firstAnswered;
        // Later answers keep what the first one found.
        nowMs += 10000;
        dispatcher->Tick();
        dispatcher->HandleDatagram("127.0.0.1:2300", QueryAnswer(dispatcher->TakeDatagrams().at(0).bytes, {{"hostname", "Again"}}));
        EXPECT_EQ(Events(look, "ev.game").back().Bool("direct", !c.direct), c.direct);
    }
}

}  // namespace

namespace {

// Builds an init of 13 bytes: seven fixed ones, a zero for the kind of packet, four for the cookie
// and one for the role. The zero is appended on its own because inside the literal it would end
// the text early.
std::string NatInit(uint32_t cookie, int role)
{
    std::string out = "\xFD\xFC\x1E\x66\x6A\xB2\x01";
    out += '\0';
    // The lowest byte goes first, whatever the machine's own order: 0xA1B2C3D4 is sent as D4 C3 B2
    // A1.
    for (int i = 0; i < 4; ++i) out += char((cookie >> (8 * i)) & 0xFF);
    out += char(role);
    return out;
}

TEST_F(LobbyDispatcherTest, RendezvousPairsTheInitsOfTheRegisteredLinks)
{
    CreateAccount("g@example.org", "Guest");
    CreateAccount("h@example.org", "Host");
    CreateAccount("x@example.org", "Other");
    // The three links come from different addresses because an init is accepted only from the
    // address of the link that registered its cookie and role.
    Client guest = Connect("127.0.0.2");
    ASSERT_TRUE(Ask(guest, "logon", {{"email", "g@example.org"}, {"password", "secret"}, {"nick", "Guest"}}).IsOk());
    Client host = Connect("127.0.0.3");
    ASSERT_TRUE(Ask(host, "logon", {{"email", "h@example.org"}, {"password", "secret"}, {"nick", "Host"}}).IsOk());
    Client other = Connect("127.0.0.4");
    ASSERT_TRUE(Ask(other, "logon", {{"email", "x@example.org"}, {"password", "secret"}, {"nick", "Other"}}).IsOk());
    const uint32_t cookie = 0xA1B2C3D4;
    ASSERT_TRUE(Ask(guest, "nat.register", {{"cookie", cookie}, {"role", 0}}).IsOk());
    ASSERT_TRUE(Ask(host, "nat.register", {{"cookie", cookie}, {"role", 1}}).IsOk());
    // The host already holds role 1 for this cookie, and a second link may not take it over.
    EXPECT_EQ(Code(Ask(other, "nat.register", {{"cookie", cookie}, {"role", 1}})), "duplicate");

    // Forged and broken inits change nothing.
    dispatcher->HandleRendezvous("127.0.0.4:5000", NatInit(cookie, 0));
    // The guest's address with the host's role. The lines around it vary one thing each in the
    // same way: the sender, the cookie, the length, which is 12 of 13 bytes, or the first byte.
    dispatcher->HandleRendezvous("127.0.0.2:5000", NatInit(cookie, 1));
    dispatcher->HandleRendezvous("127.0.0.2:5000", NatInit(cookie + 1, 0));
    dispatcher->HandleRendezvous("127.0.0.2:5000", NatInit(cookie, 0).substr(0, 12));
    std::string badMagic = NatInit(cookie, 0);
    badMagic[0] = 'x';
    dispatcher->HandleRendezvous("127.0.0.2:5000", badMagic);
    // This one is good. It is remembered without an answer, as nobody can be told an address until
    // both sides have come.
    dispatcher->HandleRendezvous("127.0.0.3:6000", NatInit(cookie, 1));
    EXPECT_TRUE(dispatcher->TakeDatagrams().empty()) << "the guest's init has not come";

    dispatcher->HandleRendezvous("127.0.0.2:5000", NatInit(cookie, 0));
    // The second init completes the pair and both sides are written to at once, the guest first.
    // The ports 5000 and 6000 are those the inits came from; neither was registered.
    const auto connects = dispatcher->TakeDatagrams();
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_TRUE(connects[0].rendezvous);
    EXPECT_EQ(connects[0].address, "127.0.0.2:5000");
    EXPECT_EQ(connects[1].address, "127.0.0.3:6000");
    // The guest learns the host's address: 127.0.0.3, port 6000 little-endian.
    const std::string& toGuest = connects[0].bytes;
    // The 13 bytes of an init, then four for the other side's address and two for its port. Byte
    // 7, zero in an init, is 1 here.
    ASSERT_EQ(toGuest.size(), 19u);
    EXPECT_EQ(toGuest[7], 1);
    EXPECT_EQ(toGuest.substr(13, 4), std::string("\x7F\x00\x00\x03", 4));
    // Port 6000 is 0x1770, sent as 70 17, so 0x70 + 0x17 * 256 gives it back. The casts matter
    // because char may be signed, and a byte above 0x7F would then spoil the sum.
    EXPECT_EQ(static_cast<unsigned char>(toGuest[17]) | static_cast<unsigned char>(toGuest[18]) << 8, 6000);
    EXPECT_EQ(connects[1].bytes.substr(13, 4), std::string("\x7F\x00\x00\x02", 4));
    // Paired once: a repeated init gets nothing.
    dispatcher->HandleRendezvous("127.0.0.2:5000", NatInit(cookie, 0));
    EXPECT_TRUE(dispatcher->TakeDatagrams().empty());
}

}  // namespace

namespace {

// Searchers of automatch, each logged on with its own account.
class AutomatchDispatcherTest : public LobbyDispatcherTest {
protected:
    struct Searcher {
        Client client;
        int64_t profile = 0;
    };
    // Makes an account, logs it on and starts its search, so the order of these calls is the order
    // in which the searches began. The channel must carry the searcher's own profile number to be
    // accepted, and an empty filter takes anyone. The nick also names the account, so it must be
    // new within a test.
    Searcher Search(const std::string& nick, int rating, const std::string& filter = {}, int maxPlayers = 2,
                    const std::string& address = "127.0.0.1")
    {
        Searcher s;
        s.profile = CreateAccount(nick + "@example.org", nick);
        s.client = LogOn(nick + "@example.org", nick, "secret", address);
        const LobbyMessage a = Ask(s.client, "automatch.start",
                                   {{"filter", filter},
                                    {"max_players", maxPlayers},
                                    {"channel", "#vs-" + std::to_string(s.profile) + "-1"},
                                    {"keys", {{"gamever", "1.0"}, {"zvserverrate", std::to_string(rating)}}}});
        EXPECT_TRUE(a.IsOk()) << Code(a);
        return s;
    }
    // The candidate id the searcher was offered for the other.
    int64_t CandidateFor(Searcher& s, const Searcher& other)
    {
        // Reads all offers since the link was opened, so the id is still found after the search
        // has ended; a score for it then tests the server's refusal. 0 stands for no offer.
        for (const LobbyMessage& m : Events(s.client, "ev.am.candidate")) {
            if (m.Int("profile") == other.profile) return m.Int("candidate");
        }
        return 0;
    }
    LobbyMessage Score(Searcher& s, const Searcher& other, int64_t score)
    {
        // The id is the one this searcher was given. The other side has its own offer, so a pair
        // needs a Score call from each.
        return Ask(s.client, "automatch.score", {{"candidate", CandidateFor(s, other)}, {"score", score}});
    }
    std::vector<LobbyMessage> Matches(Searcher& s) { return Events(s.client, "ev.am.match"); }
};

TEST_F(AutomatchDispatcherTest, CandidatesAreOfferedBothWaysOnlyWhenBothFiltersAgree)
{
    const std::string near1000 = "(zvserverrate - 1000) > -200 and (zvserverrate - 1000) < 200";
    // The filter leaves rates from 801 to 1199. AmD's 1100 fits it, but AmD asks for more than
    // 1190 and so refuses AmA's 1000: one side's consent is not enough, and neither of them may be
    // told of the other.
    Searcher a = Search("AmA", 1000, near1000);
    Searcher b = Search("AmB", 1150);                                  // takes anyone
    Searcher c = Search("AmC", 1200);                                  // outside a's filter
    Searcher d = Search("AmD", 1100, "zvserverrate > 1190");           // a is outside d's
    Searcher e = Search("AmE", 1000, {}, 4);                           // another size of game
    EXPECT_EQ(Events(a.client, "ev.am.status").at(0).Int("status"), 1);
    EXPECT_NE(CandidateFor(a, b), 0);
    EXPECT_NE(CandidateFor(b, a), 0);
    EXPECT_EQ(CandidateFor(a, c), 0);
    EXPECT_EQ(CandidateFor(c, a), 0);
    EXPECT_EQ(CandidateFor(a, d), 0);
    EXPECT_EQ(CandidateFor(d, a), 0);
    // AmC's 1200 passes AmD's filter and AmC takes anyone, so these two are offered to each other
    // although AmA can have neither.
    EXPECT_NE(CandidateFor(d, c), 0);
    EXPECT_EQ(CandidateFor(e, b), 0);
    const LobbyMessage offer = Events(b.client, "ev.am.candidate").at(0);
    EXPECT_EQ(offer.Text("nick"), "AmA");
    EXPECT_EQ(offer.fields["keys"]["zvserverrate"], "1000");

    // A filter outside the grammar, a staging room of another: refused.
    EXPECT_EQ(Code(Ask(a.client, "automatch.start",
                       {{"filter", "zvserverrate = 'x'"}, {"max_players", 2}, {"channel", "#vs-1-1"}, {"keys", Json::object()}})),
              "bad-filter");
    EXPECT_EQ(Code(Ask(a.client, "automatch.start",
                       {{"filter", ""}, {"max_players", 2}, {"channel", "#vs-999-1"}, {"keys", Json::object()}})),
              "not-host");
    // A candidate never offered cannot be scored.
    EXPECT_EQ(Code(Ask(a.client, "automatch.score", {{"candidate", 999}, {"score", 5}})), "no-such-profile");
}

TEST_F(AutomatchDispatcherTest, MutualPositiveScoresPairAndTheEarlierSearcherHosts)
{
    Searcher a = Search("PairA", 1000);
    Searcher b = Search("PairB", 1000);
    // A single positive score pairs nobody. The match has to wait until the other side has scored
    // above 0 as well.
    ASSERT_TRUE(Score(b, a, 50).IsOk());
    EXPECT_TRUE(Matches(a).empty());
    ASSERT_TRUE(Score(a, b, 0).IsOk());
    EXPECT_TRUE(Matches(a).empty()) << "a score of 0 refuses the candidate";
    // A refusal is not final: a new score for the same candidate replaces the 0, and with 50
    // already there from the other side this completes the pair.
    ASSERT_TRUE(Score(a, b, 7).IsOk());
    const auto ma = Matches(a);
    ASSERT_EQ(ma.size(), 1u);
    EXPECT_TRUE(Matches(b).empty()) << "the guest waits until the host's room is made";
    // Only the host may report the room as ready. The host's own call below is what releases the
    // guest's match event.
    EXPECT_EQ(Code(Ask(b.client, "automatch.ready")), "no-such-game");
    ASSERT_TRUE(Ask(a.client, "automatch.ready").IsOk());
    const auto mb = Matches(b);
    ASSERT_EQ(mb.size(), 1u);
    EXPECT_TRUE(ma[0].Bool("host"));
    EXPECT_FALSE(mb[0].Bool("host"));
    EXPECT_EQ(ma[0].Int("partner"), b.profile);
    EXPECT_EQ(mb[0].Int("partner"), a.profile);
    // The match uses the channel that the host named when it started its search, and both sides
    // are told the same one with the same password.
    EXPECT_EQ(ma[0].Text("channel"), "#vs-" + std::to_string(a.profile) + "-1");
    EXPECT_EQ(mb[0].Text("channel"), ma[0].Text("channel"));
    EXPECT_EQ(mb[0].Text("password"), ma[0].Text("password"));
    EXPECT_FALSE(ma[0].Text("password").empty());
    // Both searches ended with the match.
    EXPECT_EQ(Code(Score(a, b, 9)), "no-such-profile");
}

TEST_F(AutomatchDispatcherTest, TheGuestIsToldWhetherItJoinsTheHostDirectlyOrNegotiates)
{
    struct Case {
        const char* name;
        const char* hostAddress;
        const char* guestAddress;
        bool assumeNat;
        bool direct;
    };
    const Case cases[] = {
        {"one address", "127.0.0.2", "127.0.0.2", false, true},
        {"two addresses", "127.0.0.2", "127.0.0.3", false, false},
        {"one address, every host taken to be behind NAT", "127.0.0.2", "127.0.0.2", true, false},
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Set before the searches start, so it holds for the whole match that this case makes.
        config.assumeNat = k.assumeNat;
        // Accounts outlast a case, so the round's number keeps the nicks apart.
        const std::string n = std::to_string(++round);
        Searcher a = Search("WayA" + n, 1000, {}, 2, k.hostAddress);
        Searcher b = Search("WayB" + n, 1000, {}, 2, k.guestAddress);
        ASSERT_TRUE(Score(a, b, 5).IsOk());
        ASSERT_TRUE(Score(b, a, 5).IsOk());
        ASSERT_EQ(Matches(a).size(), 1u);
        ASSERT_TRUE(Ask(a.client, "automatch.ready").IsOk());
        const auto mb = Matches(b);
        ASSERT_EQ(mb.size(), 1u);
        ASSERT_TRUE(mb[0].fields.contains("direct"));
        EXPECT_EQ(mb[0].Bool("direct"), k.direct);
    }
    config.assumeNat = false;
}

TEST_F(AutomatchDispatcherTest, TheHighestSumPairsFirstThenTheEarliestStart)
{
    struct Case {
        const char* name;
        int64_t ab, ba, ac, ca;  // a's score of b, b's of a, ...
        bool pairsB;             // a goes with b (else with c)
    };
    // The sums are 60 against 150, 150 against 60, and 100 against 100. In the first two cases the
    // sum decides; in the last one b wins because its search began before c's.
    const std::vector<Case> cases = {
        {"higher sum with c", 10, 50, 100, 50, false},
        {"higher sum with b", 100, 50, 10, 50, true},
        {"equal sums: b searched first", 60, 40, 50, 50, true},
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string n = std::to_string(++round);
        Searcher a = Search("TieA" + n, 1000);
        Searcher b = Search("TieB" + n, 1100);
        // b's rate of 1100 fails this filter, so b and c cannot pair with each other and the
        // outcome rests on a's choice alone.
        Searcher c = Search("TieC" + n, 1000, "zvserverrate < 1050");  // never offered b
        EXPECT_EQ(CandidateFor(b, c), 0);
        // a still has an offer to score: nothing pairs before it does.
        ASSERT_TRUE(Score(b, a, k.ba).IsOk());
        ASSERT_TRUE(Score(c, a, k.ca).IsOk());
        ASSERT_TRUE(Score(a, b, k.ab).IsOk());
        EXPECT_TRUE(Matches(a).empty());
        ASSERT_TRUE(Score(a, c, k.ac).IsOk());
        // a's last open offer is now scored, so the pairing happens at once, without a Tick.
        const auto ma = Matches(a);
        ASSERT_EQ(ma.size(), 1u);
        EXPECT_EQ(ma[0].Int("partner"), k.pairsB ? b.profile : c.profile);
        EXPECT_EQ(Matches(k.pairsB ? c : b).size(), 0u);
        // The one left over must stop, or it would still be searching in the next round and be
        // offered to the new searchers.
        Ask(k.pairsB ? c.client : b.client, "automatch.stop");
    }
}

TEST_F(AutomatchDispatcherTest, ASearcherThatLeavesOffersUnscoredIsPairedAfterAWhile)
{
    Searcher a = Search("SlowA", 1000);
    Searcher b = Search("SlowB", 1000);
    Searcher c = Search("SlowC", 1000);
    ASSERT_TRUE(Score(a, b, 5).IsOk());
    ASSERT_TRUE(Score(b, a, 5).IsOk());
    // a and b want each other, but both still have c to score, and no time has passed. One second
    // later the pairing no longer waits for that.
    dispatcher->Tick();
    EXPECT_TRUE(Matches(a).empty()) << "a and b have not scored c yet";
    nowMs += 1000;
    dispatcher->Tick();
    ASSERT_EQ(Matches(a).size(), 1u);
    // The host logs off before its room is ready: the guest hears that the
    // match fell through.
    Ask(a.client, "logoff");
    // The guest had not been told of the match, as the host never reported ready. It therefore
    // gets a status of 0 and no match event.
    EXPECT_TRUE(Matches(b).empty());
    EXPECT_EQ(Events(b.client, "ev.am.status").back().Int("status"), 0);
    // c's offers of the others went with their searches; a log-off ends c's.
    Ask(c.client, "logoff");
    // Nobody should be left to offer: a and c have logged off, and b's search ended when it was
    // paired.
    Searcher d = Search("SlowD", 1000);
    EXPECT_TRUE(Events(d.client, "ev.am.candidate").empty());
}

}  // namespace

#include <fstream>
#include <set>

namespace {

// The dispatcher's fuzz target starts from a seed of every request kind:
// each seed line (a byte choosing the link, then the line) is a request
// the schema takes.
TEST(LobbyDispatcherSeeds, EveryRequestKindHasASeedTheSchemaTakes)
{
    std::ifstream seeds(LOBBYD_FUZZ_SEEDS);
    ASSERT_TRUE(seeds) << LOBBYD_FUZZ_SEEDS;
    std::set<std::string> seeded;
    std::string line;
    while (std::getline(seeds, line)) {
        if (line.empty()) continue;
        ASSERT_GE(line.size(), 2u);
        // The first byte picks the link and is not part of the request, so it is dropped before
        // parsing. The length check above makes sure that something remains.
        const auto parse = ParseLobbyLine(std::string_view(line).substr(1));
        ASSERT_TRUE(parse.status.Ok()) << line;
        EXPECT_TRUE(platform::online::CheckLobbyRequest(*parse.message).Ok()) << line;
        seeded.insert(parse.message->kind);
    }
    // Works from the schema's own list, so a request kind added there fails here until it has a
    // seed. Several seeds of one kind are fine, since the set keeps one entry for each.
    for (const std::string& kind : platform::online::LobbyRequestKinds()) EXPECT_EQ(seeded.count(kind), 1u) << kind;
}

}  // namespace
