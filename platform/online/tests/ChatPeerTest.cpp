/*
 * Runs chat clients against the servers that the suite starts and checks nicknames, rooms, staging
 * rooms, flood throttling and automatch from both ends. A client moves on when its Think() is
 * called, so a test starts a request and then loops in Until() over the clients that must take
 * part. The chat callbacks write their arguments as text lines into the client's log, and the
 * tests wait for exact lines or show that they are missing. Make() comes first in each test,
 * because the chat password comes from a lobby logon. Where a result starts at -1, that value
 * means no answer yet.
 */
#include "platform/online/ChatPeer.h"

#include "platform/online/Automatch.h"

#include "platform/online/Presence.h"
#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::online;

namespace {

// Chat clients on the chat server the test started, each with an account
// of the lobby (which gives the chat password).
class ChatPeerTest : public online_test::OnlineSuite {
protected:

    // One player: the lobby link, the presence that runs on it, and the chat. The chat callbacks
    // hold a bare pointer to this struct, so it must stay at one heap address for as long as the
    // chat is pumped.
    struct Client {
        std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
        std::unique_ptr<Presence> presence;
        std::unique_ptr<ChatPeer> chat;
        std::vector<std::string> log;
        // Stays -1 until onConnected is called, then 1 for let in or 0 for refused. A taken
        // nickname leaves it at -1 and sets nickError instead.
        int connected = -1;
        // The kind given to onNickError. 0 is a real kind (a taken nick reports it), so the unset
        // mark has to be something else.
        int nickError = -1;
    };
    // Lets each listed client think once, then asks done(), until that holds or 30 seconds are
    // over. done() runs once a round after the clients, so it may do work of its own, as the
    // automatch test does. A client left out of the list stands still, and whoever waits for its
    // part gets nothing.
    static bool Until(const std::function<bool()>& done, const std::vector<Client*>& clients)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (Client* c : clients) {
                c->presence->Think();
                // The chat is still null while Make() logs on to the lobby.
                if (c->chat) c->chat->Think();
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Pumps for a while (to show that something does not arrive).
    static void Settle(const std::vector<Client*>& clients)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // The condition looks at the clock alone, so the pumping lasts the full 300 ms whatever
        // arrives.
        Until([&] { return std::chrono::steady_clock::now() > until; }, clients);
    }
    static bool Logged(const Client& c, const std::string& line)
    {
        // Compares whole lines, so a text that was cut or changed on its way does not count.
        return std::find(c.log.begin(), c.log.end(), line) != c.log.end();
    }
    // An account of the lobby, logged on; then the chat peer under nick.
    std::unique_ptr<Client> Make(const std::string& name, const std::string& chatNick = {}, bool connect = true)
    {
        auto c = std::make_unique<Client>();
        c->presence = std::make_unique<Presence>(c->link);
        std::string error;
        bool welcomed = false;
        // A true result only means that the link was started. The lobby's welcome comes through
        // the callback during the pumping below.
        EXPECT_TRUE(c->link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                                     [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        EXPECT_TRUE(Until([&] { return welcomed; }, {c.get()}));
        int result = -1;
        // Any answer ends the wait for the account; only the logon's result is checked.
        c->presence->CreateAccount(name + "@example.org", "pw", name, [&](int r, uint32_t) { result = r; });
        EXPECT_TRUE(Until([&] { return result != -1; }, {c.get()}));
        // Without this reset the next wait would end at once on the answer to CreateAccount.
        result = -1;
        c->presence->Logon(name + "@example.org", "pw", name, [&](int r, uint32_t) { result = r; });
        EXPECT_TRUE(Until([&] { return result != -1; }, {c.get()}));
        EXPECT_EQ(result, kPresenceOk) << name;
        // The callbacks outlive this function and c is moved out to the caller, so they capture
        // the address of the Client and not the local unique_ptr.
        Client* raw = c.get();
        ChatCallbacks cb;
        cb.onConnected = [raw](bool ok) { raw->connected = ok ? 1 : 0; };
        cb.onNickError = [raw](int kind, const std::string&) { raw->nickError = kind; };
        // The tests match these texts word for word, for example "room #velmora RoomA: hello
        // room". Changing a format here means changing the expected lines too.
        cb.onRoomMessage = [raw](const std::string& r, const std::string& n, const std::string& t) {
            raw->log.push_back("room " + r + " " + n + ": " + t);
        };
        cb.onPlayerMessage = [raw](const std::string& n, const std::string& t) { raw->log.push_back("private " + n + ": " + t); };
        cb.onPlayerJoined = [raw](const std::string& r, const std::string& n) { raw->log.push_back("joined " + r + " " + n); };
        cb.onPlayerLeft = [raw](const std::string& r, const std::string& n, const std::string&) {
            raw->log.push_back("left " + r + " " + n);
        };
        cb.onTopic = [raw](const std::string& r, const std::string& t) { raw->log.push_back("topic " + r + " " + t); };
        cb.onReady = [raw](const std::string& r, const std::string& n, bool ready) {
            raw->log.push_back("ready " + r + " " + n + (ready ? " 1" : " 0"));
        };
        cb.onLaunch = [raw](const std::string& r, const std::string& h) { raw->log.push_back("launch " + r + " " + h); };
        // The time differs from run to run, so it is only checked for its sign and kept out of the
        // line, which can then be matched exactly.
        cb.onPing = [raw](const std::string& n, int ms) {
            raw->log.push_back("ping " + n);
            EXPECT_GE(ms, 0);
        };
        cb.onUtm = [raw](const std::string& n, const std::string& c, const std::string& a) {
            raw->log.push_back("utm " + n + " " + c + " " + a);
        };
        c->chat = std::make_unique<ChatPeer>(cb);
        // With connect false the chat exists and has its callbacks but is offline, so a test can
        // call Connect() with a password of its own.
        if (connect) {
            // ChatPassword() is read only now, after the logon above. An empty chatNick means that
            // the account name serves as the nick.
            EXPECT_TRUE(c->chat->Connect("127.0.0.1", servers->chatPort, Trust(), c->presence->ChatPassword(),
                                         chatNick.empty() ? name : chatNick, &error))
                << error;
            // Either outcome ends the wait. With connected alone, a taken nick would run into the
            // 30 second limit.
            EXPECT_TRUE(Until([&] { return raw->connected != -1 || raw->nickError != -1; }, {c.get()}));
        }
        return c;
    }
    // Asks for the room and pumps until the answer is in; gives the kJoin code, or -1 when none
    // came in time. c is added to the pumped list here, and if others already holds it, it just
    // thinks twice a round.
    int Join(Client& c, const std::string& room, const std::string& password, std::vector<Client*> others = {})
    {
        int result = -1;
        c.chat->JoinRoom(room, password, [&](int r) { result = r; });
        others.push_back(&c);
        EXPECT_TRUE(Until([&] { return result != -1; }, others));
        return result;
    }

};

TEST_F(ChatPeerTest, OnlyTheLobbysPasswordLetsAClientIn)
{
    auto good = Make("ChatGood");
    EXPECT_EQ(good->connected, 1);
    EXPECT_TRUE(good->chat->IsConnected());

    auto bad = Make("ChatBad", {}, false);
    std::string error;
    // Connect() accepts the wrong password, since it is the server that judges it; the refusal
    // follows as onConnected(false).
    ASSERT_TRUE(bad->chat->Connect("127.0.0.1", servers->chatPort, Trust(), "not-the-password", "ChatBad", &error));
    EXPECT_TRUE(Until([&] { return bad->connected != -1; }, {bad.get()}));
    EXPECT_EQ(bad->connected, 0);
    // This refusal is the return value itself and needs no pumping: the nick begins with a digit.
    EXPECT_FALSE(bad->chat->Connect("127.0.0.1", servers->chatPort, Trust(), "pw", "9starts-with-digit", &error));
}

TEST_F(ChatPeerTest, ATakenNicknameIsRetriedWithASuffix)
{
    auto first = Make("Taken");
    ASSERT_EQ(first->connected, 1);
    auto second = Make("TakenToo", "Taken");
    // A taken nick is neither success nor refusal: connected is untouched, and the same chat can
    // go on with another nick.
    EXPECT_EQ(second->connected, -1);
    EXPECT_EQ(second->nickError, 0);
    // NickRetry("Taken", 1) gives "Taken{1}", the name checked at the end. No second Connect() is
    // needed.
    ASSERT_TRUE(second->chat->RetryNick(NickRetry("Taken", 1)));
    EXPECT_TRUE(Until([&] { return second->connected == 1; }, {first.get(), second.get()}));
    EXPECT_EQ(second->chat->Nick(), "Taken{1}");
}

// A nick may hold marks the chat server refuses in a user name: each of
// them still connects, under the nick as given.
TEST_F(ChatPeerTest, NicksWithEveryMarkTheyMayHoldConnect)
{
    const struct {
        const char* account;
        const char* chatNick;
    } cases[] = {{"MarkA", "Marks[x]"}, {"MarkB", "Up^ward"}, {"MarkC", "Back`tick"},
                 {"MarkD", "Pipe|d"},   {"MarkE", "Held{3}"}, {"MarkF", "plain-_9"}};
    for (const auto& c : cases) {
        // Names the nick in a failure message, as the checks in the loop are the same for each
        // case.
        SCOPED_TRACE(c.chatNick);
        auto client = Make(c.account, c.chatNick);
        EXPECT_EQ(client->connected, 1);
        EXPECT_EQ(client->chat->Nick(), c.chatNick);
    }
}

TEST_F(ChatPeerTest, RoomsCarryMessagesAndMembers)
{
    auto a = Make("RoomA");
    auto b = Make("RoomB");
    std::vector<Client*> both = {a.get(), b.get()};
    ASSERT_EQ(Join(*a, "#velmora", "", both), kJoinOk);
    ASSERT_EQ(Join(*b, "#velmora", "", both), kJoinOk);
    // The answer to b's join can come before a hears of it, so a's log needs a wait of its own.
    EXPECT_TRUE(Until([&] { return Logged(*a, "joined #velmora RoomB"); }, both));
    const auto members = b->chat->Members("#velmora");
    EXPECT_NE(std::find(members.begin(), members.end(), "RoomA"), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), "RoomB"), members.end());

    ASSERT_TRUE(a->chat->SendRoomMessage("#velmora", "hello room"));
    ASSERT_TRUE(a->chat->SendPlayerMessage("RoomB", "hello you"));
    EXPECT_TRUE(Until([&] { return Logged(*b, "room #velmora RoomA: hello room") && Logged(*b, "private RoomA: hello you"); },
                      both));
    // The line break would end the message and make QUIT a command of its own, so such a text is
    // refused before it is sent.
    EXPECT_FALSE(a->chat->SendRoomMessage("#velmora", "line\r\nQUIT"));
    EXPECT_FALSE(a->chat->SendRoomMessage("#velmora", ""));
    // A long text goes cut to 400 bytes.
    ASSERT_TRUE(a->chat->SendRoomMessage("#velmora", std::string(450, 'z')));
    // Only a line with exactly 400 letters matches; 450 or 399 would let the wait run out.
    EXPECT_TRUE(Until([&] { return Logged(*b, "room #velmora RoomA: " + std::string(400, 'z')); }, both));

    b->chat->LeaveRoom("#velmora");
    EXPECT_TRUE(Until([&] { return Logged(*a, "left #velmora RoomB"); }, both));
    EXPECT_FALSE(b->chat->InRoom("#velmora"));
}

TEST_F(ChatPeerTest, TheGroupRoomsAreListedWithTheirNames)
{
    auto a = Make("ListA");
    std::vector<Client*> one = {a.get()};
    // Another kind of room stays out of the list.
    ASSERT_EQ(Join(*a, "#velmora", "", one), kJoinOk);
    bool done = false, ok = false;
    std::vector<ChatPeer::ListedRoom> rooms;
    // The callback fills locals by reference, so the list is copied out and read after the wait.
    a->chat->ListRooms("#vg-", [&](bool o, const std::vector<ChatPeer::ListedRoom>& r) {
        done = true;
        ok = o;
        rooms = r;
    });
    ASSERT_TRUE(Until([&] { return done; }, one));
    ASSERT_TRUE(ok);
    std::vector<std::string> seen;
    for (const auto& r : rooms) seen.push_back(r.name + " " + r.topic);
    // Sorting makes the check independent of the order in which the server lists its rooms.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"#vg-1 One", "#vg-2 Two", "#vg-3 Three"}));

    // A bad prefix or a link that is down answers false at once.
    done = false;
    // The prefix lacks its '#'. The callback runs inside ListRooms(), which is why done is checked
    // without any pumping.
    a->chat->ListRooms("vg-", [&](bool o, const std::vector<ChatPeer::ListedRoom>&) { done = true, ok = o; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(ok);
    a->chat->Disconnect();
    done = false;
    a->chat->ListRooms("#vg-", [&](bool o, const std::vector<ChatPeer::ListedRoom>&) { done = true, ok = o; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(ok);
}

TEST_F(ChatPeerTest, StagingRoomsHoldTheirLimitPasswordAndHost)
{
    auto host = Make("StageHost");
    auto guest = Make("StageGuest");
    auto late = Make("StageLate");
    std::vector<Client*> all = {host.get(), guest.get(), late.get()};
    const uint32_t profile = host->presence->Profile();
    // The name is made from the host's profile and a number, so the others can work it out without
    // being told.
    const std::string room = ChatPeer::StagingRoomName(profile, 1);
    int made = -1;
    // The limit of 2 counts the host: one guest fills the room.
    host->chat->CreateStagingRoom(profile, 1, 2, "s3cret", "My game", [&](int r) { made = r; });
    ASSERT_TRUE(Until([&] { return made != -1; }, all));
    ASSERT_EQ(made, kJoinOk);

    // This has to come while a place is free, so that the password is the only reason to refuse.
    // Once the guest is in, the right password gives kJoinFull instead.
    EXPECT_EQ(Join(*late, room, "wrong", all), kJoinBadPassword);
    EXPECT_EQ(Join(*guest, room, "s3cret", all), kJoinOk);
    EXPECT_TRUE(Logged(*guest, "topic " + room + " My game"));
    EXPECT_EQ(guest->chat->Host(room), "StageHost");
    EXPECT_EQ(Join(*late, room, "s3cret", all), kJoinFull);

    // READY from a member; LAUNCH only counts from the host.
    ASSERT_TRUE(guest->chat->SendReady(room, true));
    EXPECT_TRUE(Until([&] { return Logged(*host, "ready " + room + " StageGuest 1"); }, all));
    EXPECT_FALSE(guest->chat->SendLaunch(room)) << "the kit does not send it";
    // Sends the launch text by hand, past the check in SendLaunch(), to show that the receiving
    // side also ignores it when it does not come from the host.
    ASSERT_TRUE(guest->chat->SendRaw({"", "PRIVMSG", {room, "\x01LAUNCH\x01"}}));
    ASSERT_TRUE(host->chat->SendLaunch(room));
    EXPECT_TRUE(Until([&] { return Logged(*guest, "launch " + room + " StageHost"); }, all));
    EXPECT_FALSE(Logged(*host, "launch " + room + " StageGuest"));

    // Pings between members; UTM from a member arrives, from a stranger not.
    ASSERT_TRUE(host->chat->PingMembers(room));
    EXPECT_TRUE(Until([&] { return Logged(*host, "ping StageGuest"); }, all));
    ASSERT_TRUE(host->chat->SendUtm("StageGuest", "NNC", "12345"));
    EXPECT_TRUE(Until([&] { return Logged(*guest, "utm StageHost NNC 12345"); }, all));
    // late was refused twice and is not in the room, so the guest has to drop this one although it
    // was sent.
    ASSERT_TRUE(late->chat->SendUtm("StageGuest", "NNC", "666"));
    // Something that must not arrive cannot be waited for, so time is given for it to turn up
    // before the log is checked.
    Settle(all);
    EXPECT_FALSE(Logged(*guest, "utm StageLate NNC 666"));

    // A room already held by someone else is not taken over.
    int again = -1;
    // Uses the host's profile and number, hence the same room name. Only the failure is checked,
    // not which code reports it.
    late->chat->CreateStagingRoom(profile, 1, 2, "", "Mine now", [&](int r) { again = r; });
    EXPECT_TRUE(Until([&] { return again != -1; }, all));
    EXPECT_NE(again, kJoinOk);
}

}  // namespace

namespace {

// A client that floods its room is slowed down by the chat server: its
// lines reach the others at the server's pace, not at once.
TEST_F(ChatPeerTest, TheChatServerThrottlesAFlood)
{
    auto flooder = Make("Flooder");
    auto reader = Make("FloodReader");
    std::vector<Client*> both = {flooder.get(), reader.get()};
    ASSERT_EQ(Join(*flooder, "#vg-1", "", both), kJoinOk);
    ASSERT_EQ(Join(*reader, "#vg-1", "", both), kJoinOk);
    // Each call succeeds, as the lines are accepted for sending here; the slowing down shows only
    // in what the reader gets.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(flooder->chat->SendRoomMessage("#vg-1", "flood " + std::to_string(i)));
    // The window must be shorter than the server takes to pass on all 60 lines, or the upper bound
    // below fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    Until([&] { return std::chrono::steady_clock::now() > until; }, both);
    size_t arrived = 0;
    for (const std::string& line : reader->log) arrived += line.starts_with("room #vg-1 Flooder: flood ") ? 1 : 0;
    EXPECT_GT(arrived, 0u);
    EXPECT_LT(arrived, 60u);
    // What arrives comes in order.
    EXPECT_TRUE(Logged(*reader, "room #vg-1 Flooder: flood 0"));
}

// Two searchers that rate each other well meet in the earlier one's staging
// room; a third whose filter takes neither keeps searching.
TEST_F(ChatPeerTest, AutomatchPairsTwoSearchersInTheHostsStagingRoom)
{
    auto a = Make("MatchA");
    auto b = Make("MatchB");
    auto c = Make("MatchC");
    std::vector<Client*> all = {a.get(), b.get(), c.get()};
    struct Side {
        std::unique_ptr<Automatch> am;
        std::vector<int> statuses;
        std::vector<std::string> rated;
        int started = -1;
    };
    // The callbacks below keep references to entries of this map. Adding an entry to a std::map
    // leaves the others in place; a growing vector would move them.
    std::map<Client*, Side> sides;
    auto search = [&](Client& client, int rating, const std::string& filter) {
        Side& side = sides[&client];
        side.am = std::make_unique<Automatch>(*client.link, *client.chat);
        Automatch* am = side.am.get();
        // Automatch learns of the lobby's events only through this handler, so it is set before
        // Start().
        client.link->SetEventHandler([am](const LobbyMessage& m) { am->HandleEvent(m); });
        AutomatchRequest request;
        request.profile = client.presence->Profile();
        request.gameName = client.chat->Nick() + "'s match";
        request.filter = filter;
        request.keys = {{"gamever", "1.0"}, {"zvserverrate", std::to_string(rating)}};
        AutomatchCallbacks cb;
        cb.rate = [&side, rating](const AutomatchCandidate& cand) {
            side.rated.push_back(cand.nick);
            // at() throws when the key is missing, so each candidate has to carry the rate that
            // its search sent in keys.
            const int other = std::stoi(cand.keys.at("zvserverrate"));
            // Closer ratings score higher: 1000 against 1100 gives 201 - 100 = 101, and 1000
            // against 1500 would give -299.
            return int32_t(201 - std::abs(other - rating));
        };
        cb.onStatus = [&side](int status) { side.statuses.push_back(status); };
        side.am->Start(request, cb, [&side](int r) { side.started = r; });
    };
    auto pump = [&](const std::function<bool()>& done) {
        return Until([&] {
            // Each entry needs its am. Asking sides[] for a client that has not searched adds an
            // entry with a null am, which this loop would then follow.
            for (auto& [client, side] : sides) side.am->Think();
            return done();
        }, all);
    };
    search(*a, 1000, "zvserverrate > 900");
    // a must be searching before the others start, as the earlier searcher becomes the host.
    ASSERT_TRUE(pump([&] { return sides[a.get()].statuses == std::vector<int>{kAutomatchSearching}; }));
    search(*c, 1500, "zvserverrate > 1400");
    search(*b, 1100, "");
    ASSERT_TRUE(pump([&] {
        return sides[a.get()].am->Status() == kAutomatchReady && sides[b.get()].am->Status() == kAutomatchReady;
    }));
    Side& sa = sides[a.get()];
    Side& sb = sides[b.get()];
    EXPECT_EQ(sa.started, kPresenceOk);
    EXPECT_EQ(sa.statuses, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(sb.statuses, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(sa.am->IsHost());
    EXPECT_FALSE(sb.am->IsHost());
    EXPECT_EQ(sa.am->Partner(), b->presence->Profile());
    EXPECT_EQ(sb.am->Room(), ChatPeer::StagingRoomName(a->presence->Profile(), 1));
    EXPECT_EQ(sa.am->Room(), sb.am->Room());
    EXPECT_EQ(a->chat->Host(sa.am->Room()), "MatchA");
    EXPECT_EQ(b->chat->Members(sb.am->Room()).size(), 2u);
    // b's own filter is empty and would take c as well, so c stays out because of its own filter:
    // 1100 is not above 1400.
    EXPECT_EQ(sb.rated, std::vector<std::string>{"MatchA"});
    // c took neither of them and was never offered one.
    EXPECT_EQ(sides[c.get()].am->Status(), kAutomatchSearching);
    EXPECT_TRUE(sides[c.get()].rated.empty());
    // A bad filter is refused by the lobby.
    int refused = -1;
    AutomatchRequest bad;
    bad.profile = c->presence->Profile();
    bad.gameName = "x";
    // Compares the rating with a text, which makes the filter itself invalid and not merely one
    // that matches nobody.
    bad.filter = "zvserverrate = 'text'";
    sides[c.get()].am->Start(bad, {}, [&](int r) { refused = r; });
    ASSERT_TRUE(pump([&] { return refused != -1; }));
    EXPECT_EQ(refused, kPresenceGeneral);
}

}  // namespace
