// The glue against a real lobby and chat server on 127.0.0.1: it logs on
// through its own threads and meets a client of the kit through automatch.
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/thread/TMTime.h"
#include "corvane/network/tests/NELanwardPlugin.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

using namespace platform::online;

namespace {

// What the glue tells the screens, as lines.
struct Recorder : ZVOnlineServices {
    std::mutex lock;
    std::vector<std::string> events;
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(e);
    }
    bool Has(const std::string& e)
    {
        std::lock_guard<std::mutex> g(lock);
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    void ShowInfoMessage(uint32_t id, const std::string& arg) override { Add("info " + std::to_string(id) + " " + arg); }
    void OnAccountNicks(const std::vector<std::string>& nicks) override { Add("nicks " + nicks.at(0)); }
    void OnChatConnected() override { Add("chat"); }
    void OnAutomatchReady(bool host) override { Add(host ? "ready host" : "ready guest"); }
    void QueueJoinOrHost(uint32_t mode, const std::string& nick, const std::string& target, const std::string& password,
                         bool flag) override
    {
        Add("action " + std::to_string(mode) + " " + nick + " " + target + " " + password + " " + (flag ? "1" : "0"));
    }
    void OpenOnlineForm(int id) override { Add("form " + std::to_string(id)); }
    void OnGroupRoomsListed() override { Add("rooms"); }
    void OnGroupRoomEntered() override { Add("entered"); }
    void ShowRoomMessage(const std::string& nick, const std::string& text) override { Add("room " + nick + ": " + text); }
    void ShowPrivateMessage(const std::string& nick, const std::string& text) override
    {
        Add("private " + nick + ": " + text);
    }
    void EchoPrivateMessage(const std::string& text) override { Add("echo " + text); }
    void PopToForm(int id) override { Add("pop " + std::to_string(id)); }
    void ReturnFromOnlineService(uint32_t id) override { Add("return " + std::to_string(id)); }
    size_t Count(const std::string& e)
    {
        std::lock_guard<std::mutex> g(lock);
        return size_t(std::count(events.begin(), events.end(), e));
    }
    void PlaySound(uint32_t id) override { Add("sound " + std::to_string(id)); }
    void ReconnectAt(const std::string& address) override { Add("reconnect " + address); }
    // Where a buddy's message may show, and the texts it may take.
    void ShowDatedPrivateMessage(const std::string& nick, const std::string& date, const std::string& text) override
    {
        Add("dated " + nick + " [" + date + "]: " + text);
    }
    void AddGameSetupChatLine(const std::string& nick, const std::string& text) override { Add("setup " + nick + ": " + text); }
    void PostInGameChatLine(const std::string& nick, const std::string& text) override { Add("in game " + nick + ": " + text); }
    std::string Text(uint32_t id) override
    {
        switch (id) {
        case 34379: return "Online Game";  // the hosted game's name
        case 34423: return "notice";
        case 34476: return "room reason";
        case 34552: return "away\r\nfor now";
        default: return {};
        }
    }
    void OnOnlineGameStarting(const std::string& nick, bool hosting) override
    {
        Add(std::string(hosting ? "hosting " : "joining ") + nick);
    }
    std::set<int> visible;  // the forms shown (under lock)
    std::atomic<bool> running{false};
    bool FormVisible(int id) override
    {
        std::lock_guard<std::mutex> g(lock);
        return visible.count(id) != 0;
    }
    void Show(std::set<int> forms)
    {
        std::lock_guard<std::mutex> g(lock);
        visible = std::move(forms);
    }
    bool GameRunning() override { return running; }
};

class ZVGameSpyOnlineTest : public online_test::OnlineSuite {
protected:
    void SetUp() override
    {
        OnlineSuite::SetUp();
        registryDir = servers->certs.dir + "/registry";
        std::filesystem::create_directories(registryDir);
        setenv("CORVANE_REGISTRY_DIR", registryDir.c_str(), 1);
        ZVInstallOnlineServices(&recorder);
        settings.lobbyPort = servers->controlPort;
        settings.authorityFile = servers->certs.caCert;
        settings.titleKey = "vLm4rQ";
        settings.versionText = "1";
        settings.ignoreListKey = "Software\\Test\\Online Ignorees";
    }
    void TearDown() override
    {
        ZVGameSpy::Destroy();
        ZVInstallOnlineServices(nullptr);
        unsetenv("CORVANE_REGISTRY_DIR");
    }
    // A client of the kit alone, logged on with a new account and in chat.
    struct KitClient {
        std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
        std::unique_ptr<Presence> presence;
        std::unique_ptr<ChatPeer> chat;
        std::unique_ptr<Automatch> automatch;
        bool connected = false;
        void Think()
        {
            presence->Think();
            chat->Think();
            automatch->Think();
        }
    };
    bool Until(const std::function<bool()>& done, KitClient* kit = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (kit) kit->Think();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // heard: where the client's chat lines go, when wanted.
    void MakeAccount(KitClient& c, const std::string& nick, bool logOn, std::vector<std::string>* heard = nullptr,
                     std::function<void(const std::string&, const std::string&, const std::string&)> onUtm = {})
    {
        c.presence = std::make_unique<Presence>(c.link);
        ChatCallbacks cb;
        cb.onUtm = std::move(onUtm);
        cb.onConnected = [&c](bool ok) { c.connected = ok; };
        if (heard != nullptr) {
            cb.onRoomMessage = [heard](const std::string&, const std::string& nick, const std::string& text) {
                heard->push_back("room " + nick + ": " + text);
            };
            cb.onPlayerMessage = [heard](const std::string& nick, const std::string& text) {
                heard->push_back("private " + nick + ": " + text);
            };
        }
        c.chat = std::make_unique<ChatPeer>(cb);
        c.automatch = std::make_unique<Automatch>(*c.link, *c.chat);
        Automatch* am = c.automatch.get();
        c.link->SetEventHandler([am](const LobbyMessage& m) { am->HandleEvent(m); });
        bool welcomed = false;
        std::string error;
        ASSERT_TRUE(c.link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                                    [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        ASSERT_TRUE(Until([&] { return welcomed; }, &c));
        int result = -1;
        c.presence->CreateAccount(nick + "@example.org", "pw", nick, [&](int r, uint32_t) { result = r; });
        ASSERT_TRUE(Until([&] { return result != -1; }, &c));
        ASSERT_EQ(result, kPresenceOk);
        if (!logOn) return;
        result = -1;
        c.presence->Logon(nick + "@example.org", "pw", nick, [&](int r, uint32_t) { result = r; });
        ASSERT_TRUE(Until([&] { return result != -1; }, &c));
        ASSERT_EQ(result, kPresenceOk);
        ASSERT_TRUE(c.chat->Connect("127.0.0.1", servers->chatPort, Trust(), c.presence->ChatPassword(), nick, &error));
        ASSERT_TRUE(Until([&] { return c.connected; }, &c));
        // Others find the profile of the nick in use.
        result = -1;
        c.presence->ClaimNick(c.chat->Nick(), [&](int r) { result = r; });
        ASSERT_TRUE(Until([&] { return result != -1; }, &c));
    }

    // The glue signs in with an account the kit made.
    void SignInGlue(const std::string& nick)
    {
        KitClient made;
        MakeAccount(made, nick, false);
        ZVGameSpy::Create(settings)->Logon(nick + "@example.org", "pw");
        ASSERT_TRUE(Until([&] { return recorder.Has("nicks " + nick); }));
        ZVGameSpy::Acquire()->ChooseNick(nick);
        ASSERT_TRUE(Until([&] { return recorder.Has("chat"); }));
    }
    // A game socket on 127.0.0.1 whose datagrams go to the glue, as the
    // host's socket hands them over.
    struct GameSocket {
        int fd = -1;
        uint16_t port = 0;
        GameSocket()
        {
            fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
        }
        ~GameSocket() { close(fd); }
        // Hands one datagram that arrived, with its sender, to take; an
        // answer it gives goes back.
        void Pump(const std::function<std::optional<std::string>(const std::string& from, std::string_view bytes)>& take)
        {
            char buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (got <= 0) return;
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            if (const auto reply = take(std::string(ip) + ":" + std::to_string(ntohs(from.sin_port)),
                                        std::string_view(buf, size_t(got))))
                sendto(fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
        // To the glue, as the host's game socket hands them over; the glue's
        // own answers leave by its sender.
        void PumpToGlue()
        {
            Pump([](const std::string& from, std::string_view bytes) -> std::optional<std::string> {
                if (ZVGameSpy::Access gs = ZVGameSpy::Acquire())
                    gs->OnServiceDatagram(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size()), from);
                return std::nullopt;
            });
        }
        std::function<void(const std::string&, const std::string&)> Sender() const { return SenderOn(fd); }
        // The same from any socket.
        static std::function<void(const std::string&, const std::string&)> SenderOn(int socketFd)
        {
            return [socketFd](const std::string& to, const std::string& bytes) {
                sockaddr_in a{};
                a.sin_family = AF_INET;
                const size_t colon = to.rfind(':');
                inet_pton(AF_INET, to.substr(0, colon).c_str(), &a.sin_addr);
                a.sin_port = htons(uint16_t(std::stoi(to.substr(colon + 1))));
                sendto(socketFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            };
        }
    };

    // The kit's side of a NAT negotiation is registered with the lobby.
    void RegisterNat(KitClient& kit, uint32_t cookie, int role)
    {
        int registered = -1;
        kit.link->Request("nat.register", {{"cookie", cookie}, {"role", role}},
                          [&](const LobbyMessage& a) { registered = a.IsOk(); });
        ASSERT_TRUE(Until([&] { return registered != -1; }, &kit));
        ASSERT_EQ(registered, 1);
    }

    // The kit, as the joining side, meets the glue's host side of a
    // negotiation with the cookie (the glue's datagrams reach it through
    // socket, when it negotiates on one): both find their way.
    void KitMeetsTheGluesHostSide(KitClient& kit, uint32_t cookie, GameSocket* socket)
    {
        NatNegotiation guest;
        int result = -1;
        ASSERT_TRUE(guest.Start(cookie, 0, "127.0.0.1", kit.link->Welcome().rendezvousPort, "127.0.0.1",
                                [&](int r, const std::string&) { result = r; }));
        ASSERT_TRUE(Until(
            [&] {
                guest.Think();
                if (socket != nullptr) socket->PumpToGlue();
                ZVGameSpy::Access gs = ZVGameSpy::Acquire();
                std::lock_guard<std::recursive_mutex> own(gs->Lock());
                return result != -1 && gs->LastHostNegotiationResult() != -1;
            },
            &kit));
        EXPECT_EQ(result, NatNegotiation::kConnected);
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_EQ(gs->LastHostNegotiationResult(), NatNegotiation::kConnected);
    }

    int JoinKit(KitClient& c, const std::string& room)
    {
        int joined = -1;
        c.chat->JoinRoom(room, {}, [&](int r) { joined = r; });
        Until([&] { return joined != -1; }, &c);
        return joined;
    }

    Recorder recorder;
    ZVGameSpySettings settings;
    std::string registryDir;
};

TEST_F(ZVGameSpyOnlineTest, TheGlueLogsOnAndMeetsAKitClientThroughAutomatch)
{
    KitClient made;
    MakeAccount(made, "GlueA", false);
    KitClient kit;
    MakeAccount(kit, "KitB", true);

    // A wrong password is refused on the way to the nicknames.
    ZVGameSpy::Create(settings)->Logon("GlueA@example.org", "wrong");
    ASSERT_TRUE(Until([&] { return recorder.Has("info 34553 "); }));
    ZVGameSpy::Acquire()->Logon("GlueA@example.org", "pw");
    ASSERT_TRUE(Until([&] { return recorder.Has("nicks GlueA"); }));
    ZVGameSpy::Acquire()->ChooseNick("GlueA");
    ASSERT_TRUE(Until([&] { return recorder.Has("chat"); }));
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_TRUE(gs->ChatConnected());
        EXPECT_EQ(gs->Nick(), "GlueA");
        EXPECT_NE(gs->ProfileId(), 0u);
    }

    // The kit's client searches first and so hosts; the glue joins.
    int kitStatus = 0;
    AutomatchRequest request;
    request.profile = kit.presence->Profile();
    request.gameName = "KitB's game";
    request.keys = {{"gamever", "1"}, {"zvgametype", "0"}, {"zvserverrate", "1100"}};
    AutomatchCallbacks cb;
    cb.rate = [](const AutomatchCandidate& c) { return c.nick == "GlueA" ? 10 : 0; };
    cb.onStatus = [&](int s) { kitStatus = s; };
    kit.automatch->Start(request, cb);
    ASSERT_TRUE(Until([&] { return kitStatus == kAutomatchSearching; }, &kit));
    ZVGameSpy::Acquire()->StartAutomatchRequest();
    ASSERT_TRUE(Until([&] { return recorder.Has("ready guest") && kitStatus == kAutomatchReady; }, &kit));
    EXPECT_TRUE(recorder.Has("sound 1313"));
    EXPECT_FALSE(recorder.Has("ready host"));
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_TRUE(gs->AutomatchMatched());
        EXPECT_EQ(gs->Rating(), 1000) << "the rating the lobby keeps for a new player";
        EXPECT_EQ(gs->Automatch().Room(), ChatPeer::StagingRoomName(kit.presence->Profile(), 1));
        EXPECT_EQ(gs->Automatch().Partner(), kit.presence->Profile());
    }
    EXPECT_EQ(kit.chat->Members(kit.automatch->Room()).size(), 2u);

    // The kit's host tells where its game is and starts it: the glue joins
    // that address, its action making the game's client.
    const std::string room = kit.automatch->Room();
    kit.chat->SendKeys(room, "address=127.0.0.1:4567");
    kit.chat->SendLaunch(room);
    EXPECT_TRUE(Until([&] { return recorder.Has("action 2 GlueA 127.0.0.1:4567  1"); }, &kit));
}

// The glue searches first and so hosts the match: its action makes the
// game's host (nothing was made for the search), the lobby's game record
// gives the match key its result is reported by, and once the host's
// socket is up the partner learns its address and that it started.
TEST_F(ZVGameSpyOnlineTest, TheGlueHostsTheMatchOfItsEarlierSearch)
{
    SignInGlue("GlueM");
    KitClient kit;
    MakeAccount(kit, "KitM", true);
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->StartAutomatchRequest();
    }
    ASSERT_TRUE(Until([&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->Automatch().Status() == kAutomatchSearching;
    }));
    int kitStatus = 0;
    AutomatchRequest request;
    request.profile = kit.presence->Profile();
    request.keys = {{"gamever", "1"}, {"zvgametype", "0"}, {"zvserverrate", "1000"}};
    AutomatchCallbacks cb;
    cb.rate = [](const AutomatchCandidate&) { return 10; };
    cb.onStatus = [&](int status) { kitStatus = status; };
    kit.automatch->Start(request, cb);
    ASSERT_TRUE(Until([&] { return recorder.Has("ready host") && kitStatus == kAutomatchReady; }, &kit));
    EXPECT_TRUE(recorder.Has("action 0 GlueM Online Game  1")) << "the action makes the host";
    std::string matchKey;
    ASSERT_TRUE(Until(
        [&] {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            matchKey = gs->HostedMatchKey();
            return !matchKey.empty();
        },
        &kit));
    EXPECT_EQ(matchKey.size(), size_t(kMatchKeyBytes));
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_FALSE(gs->Hosting()) << "an automatch game is not listed";
        EXPECT_EQ(gs->StagingRoom(), gs->Automatch().Room());
    }
}

TEST_F(ZVGameSpyOnlineTest, TheGluesGameIsListedAndItJoinsAListedGameWithItsPassword)
{
    KitClient kit;
    MakeAccount(kit, "KitH", true);
    SignInGlue("GlueH");
    EXPECT_EQ(ZVGameSpy::Acquire()->PublicAddress(), "127.0.0.1") << "as the lobby's welcome says";
    EXPECT_EQ(kit.link->Welcome().yourAddress, "127.0.0.1");

    // The glue hosts in group room 1: the host's action is queued, and once
    // its socket is up the game is listed with its keys.
    GameSocket glueSocket;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetGroupRoom(1, "#vg-1");
        gs->SetDatagramSender(glueSocket.Sender());
        gs->CreateGame("Glue game", 4, "abc");
        gs->CreateGame("Second", 4, "");  // while the first is made: nothing
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("action 0 GlueH Online Game abc 1"); }));
    EXPECT_TRUE(recorder.Has("hosting GlueH")) << "the nick is kept as the player's name";
    EXPECT_EQ(recorder.Count("action 0 GlueH Online Game abc 1"), 1u);
    std::string gameRoom;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_TRUE(gs->Hosting());
        gameRoom = gs->StagingRoom();
        gs->OnHostPublished(glueSocket.port, "127.0.0.1");
    }
    GameList kitList(kit.link);
    std::vector<GameList::Game> seen;
    kit.link->SetEventHandler([&](const LobbyMessage& m) { kitList.HandleEvent(m); });
    bool withdrawn = false;
    std::vector<GameList::Game> changed;
    kitList.Start(1, [&](int op, const GameList::Game& g) {
        if (op == 0) seen.push_back(g);
        if (op == 1) changed.push_back(g);
        if (op == 2 && !seen.empty() && g.id == seen[0].id) withdrawn = true;
    });
    ASSERT_TRUE(Until(
        [&] {
            glueSocket.PumpToGlue();
            return !seen.empty();
        },
        &kit));
    EXPECT_EQ(seen[0].channel, gameRoom);
    EXPECT_EQ(seen[0].address, "127.0.0.1:" + std::to_string(glueSocket.port));
    EXPECT_EQ(seen[0].name, "Glue game") << "listed by the name it was made with";
    EXPECT_EQ(seen[0].keys.value("hostname", ""), "GlueH");
    EXPECT_EQ(seen[0].keys.value("maxplayers", ""), "4");
    EXPECT_EQ(seen[0].keys.value("password", ""), "1") << "whether there is one, never the password";
    EXPECT_EQ(seen[0].keys.value("numplayers", ""), "1");
    // The room's notices list a member with ping 0 until its ping comes.
    EXPECT_EQ(seen[0].keys.value("zvtooltip", ""), "GlueH  0");

    // A player in its staging room is counted and listed in its tool-tip.
    int joined = -1;
    kit.chat->JoinRoom(gameRoom, "abc", [&](int r) { joined = r; });
    ASSERT_TRUE(Until(
        [&] {
            glueSocket.PumpToGlue();
            return !changed.empty() && changed.back().keys.value("numplayers", "") == "2";
        },
        &kit));
    EXPECT_EQ(joined, kJoinOk);
    EXPECT_EQ(changed.back().keys.value("zvtooltip", ""), "GlueH  0\nKitH  0");
    kit.chat->LeaveRoom(gameRoom);

    // The kit hosts a protected game of its own; the glue lists it.
    GameSocket kitSocket;
    int created = -1;
    kit.chat->CreateStagingRoom(kit.presence->Profile(), 1, 2, "abc", "Kit game", [&](int r) { created = r; });
    ASSERT_TRUE(Until([&] { return created != -1; }, &kit));
    ASSERT_EQ(created, kJoinOk);
    const std::string kitRoom = ChatPeer::StagingRoomName(kit.presence->Profile(), 1);
    GameReporter reporter(
        kit.link, [] { return std::vector<std::string>{"hostname", "maxplayers", "password"}; },
        [](const std::string& key) -> std::string {
            if (key == "hostname") return "KitH";
            if (key == "maxplayers") return "2";
            return "1";
        });
    // Its own network address differs from the one the lobby sees, which
    // the glue shares: the glue joins it there.
    const std::string kitPrivate = "127.0.0.9:" + std::to_string(kitSocket.port);
    reporter.Register(2, kitRoom, kitSocket.port, kitPrivate, {}, "Kit\tgame");
    ZVGameSpy::Acquire()->RequestGameList(2);
    auto kitAnswers = [&] {
        kitSocket.Pump([&](const std::string& from, std::string_view bytes) { return reporter.HandleDatagram(from, bytes); });
    };
    auto listed = [&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->GameList().size();
    };
    ASSERT_TRUE(Until(
        [&] {
            kitAnswers();
            glueSocket.PumpToGlue();
            return listed() == 1;
        },
        &kit));
    {
        // A name the listing cannot carry is left out: the host's nick stands.
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_EQ(gs->GameList()[0].Name(), "KitH");
    }

    // Leaving the hosted game withdraws it.
    ZVGameSpy::Acquire()->LeaveGame();
    ASSERT_TRUE(Until([&] { return withdrawn; }, &kit));
    // Out of range: nothing; the listed game asks for its password, a
    // wrong one asks again, the right one joins the host at its own
    // network address, as the lobby told both the same public one.
    ZVGameSpy::Acquire()->JoinSelectedGame(1);
    ZVGameSpy::Acquire()->JoinSelectedGame(0);
    ASSERT_TRUE(Until([&] { return recorder.Count("form 60") == 1; }, &kit));
    ZVGameSpy::Acquire()->JoinGameWithPassword("wrong");
    ASSERT_TRUE(Until([&] { return recorder.Count("form 60") == 2; }, &kit));
    ZVGameSpy::Acquire()->JoinGameWithPassword("abc");
    const std::string join = "action 2 GlueH " + kitPrivate + " abc 1";
    ASSERT_TRUE(Until([&] { return recorder.Has(join) && kit.chat->Members(kitRoom).size() == 2; }, &kit));
    EXPECT_TRUE(recorder.Has("pop 50"));
    EXPECT_FALSE(recorder.Has("info 34528 "));
    EXPECT_TRUE(recorder.Has("joining GlueH"));
}

TEST_F(ZVGameSpyOnlineTest, TheGlueEntersAGroupRoomAndShowsWhatItsMembersSayUnlessIgnored)
{
    KitClient c, d;
    std::vector<std::string> cHeard, dHeard;
    MakeAccount(c, "KitC", true, &cHeard);
    MakeAccount(d, "KitD", true, &dHeard);
    SignInGlue("GlueR");

    // The title room lists the group rooms by name.
    ZVGameSpy::Acquire()->EnterTitleRoom();
    ASSERT_TRUE(Until([&] { return recorder.Has("rooms"); }));
    std::vector<std::string> names;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        for (const ZVGameSpyGroupRoom& r : gs->GroupRooms()) names.push_back(r.name + " " + r.channel);
        gs->EnterGroupRoom(3);  // no such room: nothing
        EXPECT_FALSE(gs->EnteringGroupRoom());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"One #vg-1", "Three #vg-3", "Two #vg-2"}));
    ZVGameSpy::Acquire()->EnterGroupRoom(1);
    ASSERT_TRUE(Until([&] { return recorder.Has("entered"); }));
    ASSERT_EQ(JoinKit(c, "#vg-3"), kJoinOk);
    ASSERT_EQ(JoinKit(d, "#vg-3"), kJoinOk);
    uint32_t cProfile = c.presence->Profile();
    auto members = [&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        std::string all;
        for (const ZVGameSpyRoomMember& m : gs->RoomMembers()) all += m.nick + (m.profile != 0 ? "+ " : "- ");
        return all;
    };
    ASSERT_TRUE(Until([&] { return members() == "GlueR+ KitC+ KitD+ "; })) << members();

    // A room line and a private line show; the private sender is the reply's target.
    ASSERT_TRUE(c.chat->SendRoomMessage("#vg-3", "hello /r255#room"));
    ASSERT_TRUE(c.chat->SendPlayerMessage("GlueR", "psst"));
    ASSERT_TRUE(Until([&] { return recorder.Has("room KitC: hello /r255#room") && recorder.Has("private KitC: psst"); }, &c));
    EXPECT_EQ(ZVGameSpy::Acquire()->LastPrivateSender(), "KitC");

    // Asking a member to be a buddy: the request goes with the room's
    // reason once its profile is known, and the player hears it went.
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_TRUE(gs->AddBuddy(2, "ignored"));  // KitD
        EXPECT_FALSE(gs->AddBuddy(0, "ignored")) << "this player";
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("info 34475 KitD"); }));
    EXPECT_TRUE(recorder.Has("info 34538 "));

    // The glue's own lines: to the room, and privately to a nick of any case.
    EXPECT_TRUE(ZVGameSpy::Acquire()->SendRoomMessage(1, "hi all"));
    EXPECT_TRUE(ZVGameSpy::Acquire()->SendMessageToNick("kitd", "hi d"));
    EXPECT_FALSE(ZVGameSpy::Acquire()->SendMessageToNick("nobody", "lost"));
    EXPECT_FALSE(ZVGameSpy::Acquire()->SendPlayerMessageAt(3, "out of range"));
    auto dHas = [&](const std::string& line) { return std::find(dHeard.begin(), dHeard.end(), line) != dHeard.end(); };
    ASSERT_TRUE(Until([&] {
        c.Think();
        d.Think();
        return dHas("room GlueR: hi all") && dHas("private GlueR: hi d");
    }));
    EXPECT_TRUE(recorder.Has("echo hi d"));

    // An ignored profile's lines are dropped: D hears C's line before it
    // speaks, so the glue would have shown C's line before D's.
    ASSERT_TRUE(ZVGameSpy::Acquire()->Ignore(cProfile));
    ASSERT_TRUE(c.chat->SendRoomMessage("#vg-3", "hidden"));
    ASSERT_TRUE(c.chat->SendPlayerMessage("GlueR", "hidden too"));
    ASSERT_TRUE(Until([&] {
        c.Think();
        d.Think();
        return dHas("room KitC: hidden");
    }));
    ASSERT_TRUE(d.chat->SendRoomMessage("#vg-3", "marker"));
    ASSERT_TRUE(Until([&] { return recorder.Has("room KitD: marker"); }, &d));
    EXPECT_FALSE(recorder.Has("room KitC: hidden"));
    EXPECT_FALSE(recorder.Has("private KitC: hidden too"));
}

// A buddy message from a player who is not a buddy: the line waits for the
// sender's nick and shows on the first place there is:
// the welcome form with its date, the chat lobby as a private line (whose
// sender a reply answers), the game's lobby, the game. With private
// messages hidden in a game the sender hears so once a game, and never in
// answer to that notice itself: two players away in their games do not
// answer each other for ever.
TEST_F(ZVGameSpyOnlineTest, ABuddyMessageShowsWhereItCanAndAnAwayPlayerAnswersOnceAGame)
{
    KitClient w, v;
    MakeAccount(w, "KitW", true);
    MakeAccount(v, "KitV", true);
    std::mutex heardLock;
    std::vector<std::string> heard;  // what the glue sent V
    v.link->SetEventHandler([&](const LobbyMessage& m) {
        if (m.kind != "ev.buddy.message") return;
        std::lock_guard<std::mutex> g(heardLock);
        heard.push_back(m.Text("text"));
    });
    auto heardCount = [&] {
        std::lock_guard<std::mutex> g(heardLock);
        return heard.size();
    };
    SignInGlue("GlueW");
    const uint32_t glue = ZVGameSpy::Acquire()->Presence().Profile();
    ASSERT_NE(glue, 0u);
    const bool allowed = gRegistrySettings.mOnlineAllowBuddyChat;

    struct Case {
        std::set<int> forms;
        bool running, allowChat;
        const char* text;
        const char* shown;  // what the recorder gets ("dated" lines: up to the date)
        const char* replyTarget;
    };
    const Case cases[] = {
        {{49, 50}, false, false, "one two", "dated KitW [", ""},
        {{50}, false, false, "I have authorized your request to add me to your list", "private KitW: notice", "KitW"},
        {{26}, false, false, "in the lobby", "setup KitW: in the lobby", "KitW"},
        {{}, true, true, "during the game", "in game KitW: during the game", "KitW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder.Show(c.forms);
        recorder.running = c.running;
        gRegistrySettings.mOnlineAllowBuddyChat = c.allowChat;
        int sent = -1;
        w.presence->SendBuddyMessage(glue, c.text, [&](int r) { sent = r; });
        ASSERT_TRUE(Until([&] { return sent != -1; }, &w));
        ASSERT_EQ(sent, kPresenceOk);
        auto shown = [&] {
            std::lock_guard<std::mutex> g(recorder.lock);
            return std::any_of(recorder.events.begin(), recorder.events.end(),
                               [&](const std::string& e) { return e.rfind(c.shown, 0) == 0; });
        };
        ASSERT_TRUE(Until(shown));
        EXPECT_EQ(ZVGameSpy::Acquire()->LastPrivateSender(), c.replyTarget);
    }
    {
        std::lock_guard<std::mutex> g(recorder.lock);
        const auto dated = std::find_if(recorder.events.begin(), recorder.events.end(),
                                        [](const std::string& e) { return e.rfind("dated ", 0) == 0; });
        ASSERT_NE(dated, recorder.events.end());
        EXPECT_NE(dated->find("]: one two"), std::string::npos) << *dated;
        EXPECT_EQ(dated->size(), std::string("dated KitW [Sun Jan  3 21:46:05 2027]: one two").size()) << *dated;
    }

    // Away in a game: one notice for V's two lines, none for V's own
    // notice, and one again in the next game. U's lines show when the
    // glue has read what V sent before them: the glue reads the lobby's
    // events in turn and U hears the glue's notice after V would have.
    recorder.Show({});
    recorder.running = true;
    gRegistrySettings.mOnlineAllowBuddyChat = false;
    KitClient u;
    MakeAccount(u, "KitU", true);
    std::vector<std::string> uHeard;
    u.link->SetEventHandler([&](const LobbyMessage& m) {
        if (m.kind == "ev.buddy.message") uHeard.push_back(m.Text("text"));
    });
    auto send = [&](KitClient& from, const char* line) {
        int sent = -1;
        from.presence->SendBuddyMessage(glue, line, [&](int r) { sent = r; });
        ASSERT_TRUE(Until([&] { return sent != -1; }, &from));
        ASSERT_EQ(sent, kPresenceOk) << line;
    };
    // Until U heard its nth notice, then V for a while longer.
    auto settle = [&](size_t n) {
        ASSERT_TRUE(Until([&] { return uHeard.size() >= n; }, &u));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until) {
            v.Think();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    for (const char* line : {"are you there", "hello?", "away  for now"}) ASSERT_NO_FATAL_FAILURE(send(v, line));
    ASSERT_NO_FATAL_FAILURE(send(u, "and me?"));
    ASSERT_NO_FATAL_FAILURE(settle(1));
    EXPECT_EQ(heardCount(), 1u);
    ZVGameSpy::Acquire()->EndGameReporting();  // the next game loads
    ASSERT_NO_FATAL_FAILURE(send(v, "a new game"));
    ASSERT_NO_FATAL_FAILURE(send(u, "me again"));
    ASSERT_NO_FATAL_FAILURE(settle(2));
    {
        std::lock_guard<std::mutex> g(heardLock);
        EXPECT_EQ(heard, (std::vector<std::string>{"away  for now", "away  for now"}));
    }
    EXPECT_EQ(uHeard, (std::vector<std::string>{"away  for now", "away  for now"}));
    EXPECT_FALSE(recorder.Has("in game KitV: are you there")) << "hidden in the game";
    recorder.running = false;
    recorder.Show({});
    gRegistrySettings.mOnlineAllowBuddyChat = allowed;
}

TEST_F(ZVGameSpyOnlineTest, ALostLobbyIsSaidAndTheLogOnWorksAgainOnceTheLobbyIsBack)
{
    ASSERT_NO_FATAL_FAILURE(SignInGlue("LostLink"));
    servers->StopLobby();
    ASSERT_TRUE(Until([&] { return recorder.Has("return 34127"); })) << "the lost lobby is said";
    {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        EXPECT_FALSE(online->ChatConnected());
    }
    // While the lobby is away a log-on says it cannot be reached.
    ZVGameSpy::Acquire()->Logon("LostLink@example.org", "pw");
    ASSERT_TRUE(Until([&] { return recorder.Has("info 34548 "); }));
    ASSERT_TRUE(servers->RestartLobby());
    ZVGameSpy::Acquire()->Logon("LostLink@example.org", "pw");
    ASSERT_TRUE(Until([&] { return recorder.Count("nicks LostLink") == 2; })) << "the same object logs on again";
}

TEST_F(ZVGameSpyOnlineTest, AStagingMembersCookieStartsTheHostsNatNegotiationAndOthersChangeNothing)
{
    KitClient kit;
    MakeAccount(kit, "KitN", true);
    SignInGlue("GlueN");
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetGroupRoom(1, "#vg-1");
        gs->CreateGame("Nat game", 2, "");
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("action 0 GlueN Online Game  1"); }));
    std::string gameRoom;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gameRoom = gs->StagingRoom();
    }
    auto negotiating = [] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->NatNegotiationCookie();
    };
    // Lines the host must not act on: from someone outside its room, not
    // decimal, out of range, another command.
    struct Case {
        bool inRoom;
        const char* command;
        const char* text;
    };
    const Case ignored[] = {{false, "NNC", "4242"}, {true, "NNC", "0x10"}, {true, "NNC", "4294967296"},
                            {true, "NNC", "0"},     {true, "NNC", "-5"},   {true, "XYZ", "4242"}};
    for (const Case& c : ignored) {
        if (c.inRoom && !kit.chat->InRoom(gameRoom)) {
            int joined = -1;
            kit.chat->JoinRoom(gameRoom, "", [&](int r) { joined = r; });
            ASSERT_TRUE(Until([&] { return joined != -1; }, &kit));
            ASSERT_EQ(joined, kJoinOk);
            ASSERT_TRUE(Until(
                [&] {
                    ZVGameSpy::Access gs = ZVGameSpy::Acquire();
                    std::lock_guard<std::recursive_mutex> own(gs->Lock());
                    return gs->Chat().Members(gameRoom).size() == 2u;
                },
                &kit));
        }
        ASSERT_TRUE(kit.chat->SendUtm("GlueN", c.command, c.text));
        // Give the line time to arrive.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            kit.Think();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(negotiating(), 0u) << c.command << " " << c.text << (c.inRoom ? " in the room" : " from outside");
    }

    // A member's cookie: both sides meet through the lobby's rendezvous port.
    const uint32_t cookie = 0x0BADF00D;
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 0));
    ASSERT_TRUE(kit.chat->SendUtm("GlueN", "NNC", std::to_string(cookie)));
    ASSERT_TRUE(Until([&] { return negotiating() == cookie; }, &kit));
    KitMeetsTheGluesHostSide(kit, cookie, nullptr);
}

// Two members joining at once: the second tells its cookie while the
// host negotiates the first one's way, and the host negotiates the
// second's once the first has ended (neither cookie is lost).
TEST_F(ZVGameSpyOnlineTest, ACookieToldWhileAnotherWayIsNegotiatedIsNegotiatedInTurn)
{
    KitClient kit;
    MakeAccount(kit, "KitT", true);
    SignInGlue("GlueT");
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetGroupRoom(1, "#vg-1");
        gs->CreateGame("Two ways", 3, "");
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("action 0 GlueT Online Game  1"); }));
    std::string gameRoom;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gameRoom = gs->StagingRoom();
    }
    ASSERT_EQ(JoinKit(kit, gameRoom), kJoinOk);
    ASSERT_TRUE(Until(
        [&] {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            return gs->Chat().Members(gameRoom).size() == 2u;
        },
        &kit));
    auto negotiating = [] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->NatNegotiationCookie();
    };
    const uint32_t first = 0x0F1257u, second = 0x05EC0Du;
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, first, 0));
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, second, 0));
    ASSERT_TRUE(kit.chat->SendUtm("GlueT", "NNC", std::to_string(first)));
    ASSERT_TRUE(Until([&] { return negotiating() == first; }, &kit)) << negotiating();
    // The second joiner's cookie comes while the first one's way is open.
    ASSERT_TRUE(kit.chat->SendUtm("GlueT", "NNC", std::to_string(second)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        kit.Think();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(negotiating(), first) << "the first way is negotiated to its end";
    ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, first, nullptr));
    ASSERT_TRUE(Until([&] { return negotiating() == second; }, &kit)) << "the second cookie's turn";
    ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, second, nullptr));
}

// Two joiners' cookies read in one poll of the chat: the first one's
// registration with the lobby is under way when the second comes, in the
// same millisecond, so the second waits its turn and both ways are
// negotiated, the first one first, whichever millisecond it is.
TEST_F(ZVGameSpyOnlineTest, TwoCookiesReadInOnePollAreBothNegotiatedInTurn)
{
    KitClient kit;
    MakeAccount(kit, "KitS", true);
    SignInGlue("GlueS");
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetGroupRoom(1, "#vg-1");
        gs->CreateGame("Same instant", 3, "");
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("action 0 GlueS Online Game  1"); }));
    std::string gameRoom;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gameRoom = gs->StagingRoom();
    }
    ASSERT_EQ(JoinKit(kit, gameRoom), kJoinOk);
    ASSERT_TRUE(Until(
        [&] {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            return gs->Chat().Members(gameRoom).size() == 2u;
        },
        &kit));
    auto negotiating = [] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->NatNegotiationCookie();
    };
    struct Case {
        uint32_t parity, first, second;
    };
    for (const Case& c : {Case{0u, 0x5A1E01u, 0x5A1E02u}, Case{1u, 0x5A1E03u, 0x5A1E04u}}) {
        SCOPED_TRACE(c.parity ? "an odd millisecond" : "an even millisecond");
        ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, c.first, 0));
        ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, c.second, 0));
        {
            // As the chat's poll hands over two lines read at once: one
            // after the other, under the glue's lock, the clock standing.
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            // The clock stands at this millisecond or the next (never
            // back, so that the lobby's answer is still awaited).
            const uint32_t now = TMGetTime();
            TMFixTimeForTesting(true, (now & 1u) == c.parity ? now : now + 1);
            gs->OnUnderTheTableMessage("KitS", "NNC", std::to_string(c.first));
            gs->OnUnderTheTableMessage("KitS", "NNC", std::to_string(c.second));
            TMFixTimeForTesting(false);
            EXPECT_EQ(gs->NatNegotiationCookie(), c.first);
            EXPECT_EQ(gs->ScheduledHostNegotiations(), 1u) << "the second waits";
        }
        ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, c.first, nullptr));
        ASSERT_TRUE(Until([&] { return negotiating() == c.second; }, &kit)) << "the second cookie's turn";
        ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, c.second, nullptr));
        ASSERT_TRUE(Until([] {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            return !gs->NatNegotiationActive() && gs->ScheduledHostNegotiations() == 0u;
        }));
    }
}

// A host that answers the lobby's first query is listed as direct; one
// behind NAT is reached so: the joiner tells the host a cookie by "NNC",
// both sides meet at the lobby's rendezvous port, the joiner's side on its
// game socket, and the join goes to the address the negotiation found.
TEST_F(ZVGameSpyOnlineTest, AJoinerReachesAHostBehindNatThroughNegotiationOnItsGameSocket)
{
    KitClient kit;
    std::vector<std::pair<std::string, std::string>> utm;  // from, text
    MakeAccount(kit, "KitJ", true, nullptr, [&](const std::string& nick, const std::string& command, const std::string& text) {
        if (command == "NNC") utm.emplace_back(nick, text);
    });
    SignInGlue("GlueJ");

    // The kit hosts and its game socket answers the lobby's queries.
    GameSocket kitSocket;
    int created = -1;
    kit.chat->CreateStagingRoom(kit.presence->Profile(), 1, 2, "", "Nat game", [&](int r) { created = r; });
    ASSERT_TRUE(Until([&] { return created != -1; }, &kit));
    ASSERT_EQ(created, kJoinOk);
    const std::string kitRoom = ChatPeer::StagingRoomName(kit.presence->Profile(), 1);
    GameReporter reporter(
        kit.link, [] { return std::vector<std::string>{"hostname", "maxplayers", "numplayers"}; },
        [](const std::string& key) -> std::string {
            if (key == "hostname") return "KitJ";
            if (key == "maxplayers") return "2";
            return "1";
        });
    reporter.Register(1, kitRoom, kitSocket.port, "127.0.0.1:" + std::to_string(kitSocket.port), {});
    auto kitAnswers = [&] {
        kitSocket.Pump([&](const std::string& from, std::string_view bytes) { return reporter.HandleDatagram(from, bytes); });
    };
    ZVGameSpy::Acquire()->RequestGameList(1);
    auto listed = [&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->GameList();
    };
    ASSERT_TRUE(Until(
        [&] {
            kitAnswers();
            return listed().size() == 1;
        },
        &kit));
    EXPECT_TRUE(listed()[0].direct);

    // Taken to be behind NAT (as the lobby says of a host that did not
    // answer in time) on another network than the glue's, the game is
    // negotiated; the glue's game socket is where its side runs.
    ZVGameSpyListedGame behindNat = listed()[0];
    behindNat.direct = false;
    GameSocket glueSocket;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetPublicAddress("198.51.100.7");
        gs->SetDatagramSender(glueSocket.Sender());
        gs->OnListedGame(1, behindNat);
        gs->JoinSelectedGame(0);
    }
    ASSERT_TRUE(Until([&] { return !utm.empty(); }, &kit));
    EXPECT_EQ(utm[0].first, "GlueJ");
    uint32_t cookie = 0;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        cookie = gs->NatNegotiationCookie();
    }
    ASSERT_NE(cookie, 0u);
    EXPECT_EQ(utm[0].second, std::to_string(cookie));
    EXPECT_FALSE(recorder.Has("info 34386 "));

    // The host's side, as the glue's own host does on "NNC".
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 1));
    NatNegotiation host;
    int result = -1;
    ASSERT_TRUE(host.Start(cookie, 1, "127.0.0.1", kit.link->Welcome().rendezvousPort, "127.0.0.1",
                           [&](int r, const std::string&) { result = r; }));
    const std::string join = "action 2 GlueJ 127.0.0.1:" + std::to_string(host.LocalPort()) + "  0";
    ASSERT_TRUE(Until(
        [&] {
            host.Think();
            glueSocket.PumpToGlue();
            return result != -1 && recorder.Has(join);
        },
        &kit));
    EXPECT_EQ(result, NatNegotiation::kConnected);
    ZVGameSpy::Access gs = ZVGameSpy::Acquire();
    std::lock_guard<std::recursive_mutex> own(gs->Lock());
    EXPECT_TRUE(gs->NatNegotiationOnGameSocket());
    EXPECT_FALSE(recorder.Has("info 34386 "));
}

// After a lost host each side negotiates again through the lobby: the
// client with the cookie of its first join, from its game socket, and is
// told where the new host is; the new host, in the returning machine's
// turn, with the cookie that machine joined with.
TEST_F(ZVGameSpyOnlineTest, AfterALostHostBothSidesNegotiateWithTheCookieOfTheFirstJoin)
{
    KitClient kit;
    MakeAccount(kit, "KitM", true);
    SignInGlue("GlueB");
    GameSocket glueSocket;
    uint32_t cookie = 0;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetDatagramSender(glueSocket.Sender());
        ZVGameSpyListedGame game;
        game.channel = "#vs-1-1";
        game.address = "127.0.0.1:2300";
        game.direct = true;
        gs->SetSelectedServer(game);
        ASSERT_TRUE(gs->JoinListedGame(false));
        cookie = gs->NatNegotiationCookie();
        ASSERT_TRUE(gs->ScheduleReconnect(0));
    }
    ASSERT_TRUE(recorder.Has("action 2 GlueB 127.0.0.1:2300  1"));
    ASSERT_NE(cookie, 0u);

    // The kit is the new host.
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 1));
    NatNegotiation host;
    int result = -1;
    ASSERT_TRUE(host.Start(cookie, 1, "127.0.0.1", kit.link->Welcome().rendezvousPort, "127.0.0.1",
                           [&](int r, const std::string&) { result = r; }));
    const std::string back = "reconnect 127.0.0.1:" + std::to_string(host.LocalPort());
    ASSERT_TRUE(Until(
        [&] {
            host.Think();
            glueSocket.PumpToGlue();
            return result != -1 && recorder.Has(back);
        },
        &kit));
    EXPECT_EQ(result, NatNegotiation::kConnected);
    EXPECT_EQ(recorder.Count(back), 1u);
    EXPECT_FALSE(recorder.Has("info 34386 ")) << "a reconnection shows no text";

    // Now the glue is the new host and the kit's machine comes back.
    const uint32_t returning = 0x5EED5u;
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, returning, 0));
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->ScheduleHostNegotiations({{0, returning}});
    }
    ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, returning, &glueSocket));
    ZVGameSpy::Access gs = ZVGameSpy::Acquire();
    std::lock_guard<std::recursive_mutex> own(gs->Lock());
    EXPECT_EQ(gs->NatNegotiationCookie(), returning);
}

// A joiner behind NAT negotiates from the game client's own socket (its
// engine connection made toward 127.0.0.1 so that the socket exists, the
// negotiation's datagrams handed over by the client as the game hands them
// over), and that connection, given the way found as its established
// address, sends its connection request to the host from the same socket.
TEST_F(ZVGameSpyOnlineTest, AJoinerBehindNatNegotiatesFromItsGameClientsSocketAndConnectsThere)
{
    uint16_t gamePort = 0;
    netest::LoadLanward(0, gamePort);
    if (IsSkipped() || HasFatalFailure()) return;
    struct Unload {
        ~Unload() { NEDeleteAllProtocols(); }
    } unload;
    KitClient kit;
    MakeAccount(kit, "KitS", true);
    SignInGlue("GlueS");

    ZVClientGame game;
    ZVClient client(game);
    client.StartThreads();
    NEAddress loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(gamePort);
    ASSERT_EQ(client.Connect(loopback, "ZVService", ""), 0);
    const int clientFd = static_cast<int>(client.GetTheClientSocket());
    ASSERT_GT(clientFd, 0);
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    ASSERT_EQ(getsockname(clientFd, reinterpret_cast<sockaddr*>(&own), &ownLength), 0);
    client.mServiceDatagram = [](const unsigned char* bytes, uint32_t size, const NEAddress& sender) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &sender.sin_addr, ip, sizeof ip);
        if (ZVGameSpy::Access gs = ZVGameSpy::Acquire())
            gs->OnServiceDatagram(bytes, size, std::string(ip) + ":" + std::to_string(ntohs(sender.sin_port)));
    };

    // The host's game socket, behind its NAT.
    GameSocket hostSocket;
    uint32_t cookie = 0;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> lock(gs->Lock());
        gs->SetDatagramSender(GameSocket::SenderOn(clientFd));
        ZVGameSpyListedGame behindNat;
        behindNat.channel = "#vs-1-1";
        behindNat.address = "203.0.113.9:2300";
        behindNat.direct = false;
        behindNat.keys["hostname"] = "KitS";
        gs->SetSelectedServer(behindNat);
        ASSERT_TRUE(gs->JoinListedGame(false));
        cookie = gs->NatNegotiationCookie();
    }
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 1));
    NatNegotiation host;
    int result = -1;
    int requestFrom = -1;  // the port the first game datagram came from
    ASSERT_TRUE(host.StartOn(cookie, 1, "127.0.0.1", kit.link->Welcome().rendezvousPort, hostSocket.Sender(),
                             [&](int r, const std::string&) { result = r; }));
    auto hostReads = [&] {
        hostSocket.Pump([&](const std::string& from, std::string_view bytes) -> std::optional<std::string> {
            if (bytes.size() >= 6 && static_cast<unsigned char>(bytes[0]) == 0xFD)
                host.Input(from, bytes);
            else if (requestFrom == -1)
                requestFrom = std::stoi(from.substr(from.rfind(':') + 1));
            return std::nullopt;
        });
    };
    const std::string way = "127.0.0.1:" + std::to_string(hostSocket.port);
    const std::string join = "action 2 GlueS " + way + "  0";
    ASSERT_TRUE(Until(
        [&] {
            host.Think();
            hostReads();
            return result != -1 && recorder.Has(join);
        },
        &kit));
    EXPECT_EQ(result, NatNegotiation::kConnected);
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> lock(gs->Lock());
        EXPECT_TRUE(gs->NatNegotiationOnGameSocket());
        EXPECT_EQ(gs->TakeEstablishedAddress(), way);
    }

    // The join's connection: to the way found, from the same socket.
    NEAddress established = loopback;
    established.sin_port = htons(hostSocket.port);
    client.SetEstablishedClientAddress(established);
    NEMessageRef<> request(new NEMClientConnectionRequest("GlueS", "1", 0, false, "", int32_t(cookie), 0, 0));
    client.SendStartConnectMessage(request.Get(), true);
    ASSERT_TRUE(Until([&] {
        hostReads();
        return requestFrom != -1;
    }));
    EXPECT_EQ(requestFrom, ntohs(own.sin_port));
    client.mServiceDatagram = nullptr;
    ZVGameSpy::Acquire()->SetDatagramSender(nullptr);
}

}  // namespace

namespace {

// Automatch against a lobby that takes every host to be behind NAT: the
// partner reaches the match's host through a negotiation, its cookie told
// to the host in their room, never at the address the host tells there.
class ZVGameSpyAutomatchNatTest : public ZVGameSpyOnlineTest {
protected:
    static void SetUpTestSuite() { servers = new online_test::OnlineServers(true); }
};

TEST_F(ZVGameSpyAutomatchNatTest, ThePartnerNegotiatesItsWayToTheHostInsteadOfTheToldAddress)
{
    KitClient kit;
    std::vector<std::pair<std::string, std::string>> utm;  // from, text
    MakeAccount(kit, "KitW", true, nullptr, [&](const std::string& nick, const std::string& command, const std::string& text) {
        if (command == "NNC") utm.emplace_back(nick, text);
    });
    SignInGlue("GlueW");

    // The kit searches first and hosts; the glue is its partner.
    int kitStatus = 0;
    AutomatchRequest request;
    request.profile = kit.presence->Profile();
    request.gameName = "KitW's game";
    request.keys = {{"gamever", "1"}, {"zvgametype", "0"}, {"zvserverrate", "1000"}};
    AutomatchCallbacks cb;
    cb.rate = [](const AutomatchCandidate&) { return 10; };
    cb.onStatus = [&](int s) { kitStatus = s; };
    kit.automatch->Start(request, cb);
    ASSERT_TRUE(Until([&] { return kitStatus == kAutomatchSearching; }, &kit));
    GameSocket glueSocket;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetDatagramSender(glueSocket.Sender());
        gs->StartAutomatchRequest();
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("ready guest") && kitStatus == kAutomatchReady; }, &kit));
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_FALSE(gs->Automatch().Direct());
    }

    // The host tells an address and starts: the partner tells the host a
    // cookie instead of joining there.
    const std::string room = kit.automatch->Room();
    kit.chat->SendKeys(room, "address=127.0.0.1:4567");
    kit.chat->SendLaunch(room);
    ASSERT_TRUE(Until([&] { return !utm.empty(); }, &kit));
    EXPECT_EQ(utm[0].first, "GlueW");
    uint32_t cookie = 0;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        cookie = gs->NatNegotiationCookie();
    }
    ASSERT_NE(cookie, 0u);
    EXPECT_EQ(utm[0].second, std::to_string(cookie));

    // The host's side meets it: the partner joins the way found.
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 1));
    NatNegotiation host;
    int result = -1;
    ASSERT_TRUE(host.Start(cookie, 1, "127.0.0.1", kit.link->Welcome().rendezvousPort, "127.0.0.1",
                           [&](int r, const std::string&) { result = r; }));
    const std::string join = "action 2 GlueW 127.0.0.1:" + std::to_string(host.LocalPort()) + "  0";
    ASSERT_TRUE(Until(
        [&] {
            host.Think();
            glueSocket.PumpToGlue();
            return result != -1 && recorder.Has(join);
        },
        &kit));
    EXPECT_EQ(result, NatNegotiation::kConnected);
    EXPECT_FALSE(recorder.Has("action 2 GlueW 127.0.0.1:4567  1")) << "never the told address";
    EXPECT_FALSE(recorder.Has("info 34386 "));
    ZVGameSpy::Acquire()->SetDatagramSender(nullptr);
}

TEST_F(ZVGameSpyAutomatchNatTest, TheMatchsHostNegotiatesWithTheCookieItsPartnerTells)
{
    SignInGlue("GlueV");
    KitClient kit;
    MakeAccount(kit, "KitV", true);
    GameSocket glueSocket;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetDatagramSender(glueSocket.Sender());
        gs->StartAutomatchRequest();
    }
    ASSERT_TRUE(Until([&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        return gs->Automatch().Status() == kAutomatchSearching;
    }));
    int kitStatus = 0;
    AutomatchRequest request;
    request.profile = kit.presence->Profile();
    request.keys = {{"gamever", "1"}, {"zvgametype", "0"}, {"zvserverrate", "1000"}};
    AutomatchCallbacks cb;
    cb.rate = [](const AutomatchCandidate&) { return 10; };
    cb.onStatus = [&](int status) { kitStatus = status; };
    kit.automatch->Start(request, cb);
    ASSERT_TRUE(Until([&] { return recorder.Has("ready host") && kitStatus == kAutomatchReady; }, &kit));
    EXPECT_FALSE(kit.automatch->Direct()) << "the lobby takes the host to be behind NAT";

    // The partner's cookie, told in the room, starts the host's side.
    const uint32_t cookie = 0x1234567u;
    std::string host;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        host = gs->Nick();
        EXPECT_FALSE(gs->Hosting()) << "an automatch game is not listed";
    }
    kit.chat->SendUtm(host, "NNC", std::to_string(cookie));
    ASSERT_TRUE(Until(
        [&] {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(gs->Lock());
            return gs->NatNegotiationCookie() == cookie;
        },
        &kit));
    ASSERT_NO_FATAL_FAILURE(RegisterNat(kit, cookie, 0));
    ASSERT_NO_FATAL_FAILURE(KitMeetsTheGluesHostSide(kit, cookie, &glueSocket));
    ZVGameSpy::Acquire()->SetDatagramSender(nullptr);
}

}  // namespace

namespace {

// The host's lobby reports the game's kind, epoch, map type and seats as
// they change; a client of the kit that browses the room sees each in its
// listing, and the loading screen's end of the reporting withdraws it.
TEST_F(ZVGameSpyOnlineTest, TheHostsKindEpochMapAndSeatsReachABrowsingClientsListingUntilTheGameLoads)
{
    KitClient kit;
    MakeAccount(kit, "KitSeen", true);
    SignInGlue("GlueShown");
    GameSocket glueSocket;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        gs->SetGroupRoom(1, "#vg-1");
        gs->SetDatagramSender(glueSocket.Sender());
        gs->CreateGame("Shown game", 4, "");
    }
    ASSERT_TRUE(Until([&] { return recorder.Has("hosting GlueShown"); }));
    ZVGameSpy::Acquire()->OnHostPublished(glueSocket.port, "127.0.0.1");

    GameList kitList(kit.link);
    kit.link->SetEventHandler([&](const LobbyMessage& m) { kitList.HandleEvent(m); });
    std::optional<GameList::Game> listed;
    bool withdrawn = false;
    kitList.Start(1, [&](int op, const GameList::Game& g) {
        if (op == 0 || op == 1) listed = g;
        if (op == 2 && listed && g.id == listed->id) withdrawn = true;
    });
    const auto keyOf = [&](const char* key) { return listed ? listed->keys.value(key, std::string("-")) : "-"; };
    ASSERT_TRUE(Until(
        [&] {
            glueSocket.PumpToGlue();
            return listed.has_value();
        },
        &kit));
    EXPECT_EQ(keyOf("zvgametype"), "0");
    EXPECT_EQ(keyOf("zvgameepoch"), "0");
    EXPECT_EQ(keyOf("maxplayers"), "4");

    // Each change of the lobby's values reaches the listing; values out of
    // their range, or a map that names no random-map type, change nothing.
    struct Step {
        int32_t kind, epoch, map, seats;
        const char *shownKind, *shownEpoch, *shownMap, *shownSeats;
    };
    const Step steps[] = {
        {3, 2, 1, 3, "3", "2", "1", "3"},
        {1, 4, 0, 2, "1", "4", "0", "2"},
        {7, -1, -1, 17, "1", "4", "0", "2"},  // nothing of it is taken
        {2, 0, 2, 8, "2", "0", "2", "8"},
    };
    for (const Step& step : steps) {
        {
            ZVGameSpy::Access gs = ZVGameSpy::Acquire();
            gs->SetReportedGameType(step.kind);
            gs->SetReportedEpoch(step.epoch);
            gs->SetReportedMap(step.map);
            gs->SetReportedSeats(step.seats);
        }
        // Whatever the host sends has time to arrive.
        const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        Until(
            [&] {
                glueSocket.PumpToGlue();
                return std::chrono::steady_clock::now() > settled;
            },
            &kit);
        const bool reached = Until(
            [&] {
                glueSocket.PumpToGlue();
                return keyOf("zvgametype") == step.shownKind && keyOf("zvgameepoch") == step.shownEpoch &&
                       keyOf("zvgamemap") == step.shownMap && keyOf("maxplayers") == step.shownSeats;
            },
            &kit);
        EXPECT_TRUE(reached) << "kind " << step.kind << ": listed " << keyOf("zvgametype") << " " << keyOf("zvgameepoch")
                             << " " << keyOf("zvgamemap") << " " << keyOf("maxplayers");
    }
    EXPECT_EQ(keyOf("numplayers"), "1");
    EXPECT_EQ(listed->name, "Shown game");

    // The loading screen ends the reporting: the game leaves the list.
    ZVGameSpy::Acquire()->EndGameReporting();
    ASSERT_TRUE(Until(
        [&] {
            glueSocket.PumpToGlue();
            return withdrawn;
        },
        &kit));
}

}  // namespace

namespace {

// A chat nick stands for a profile only while the lobby's claims and the
// chat server's connection agree: a nick held by another connection is not
// the profile whose own nick it is (that player goes by a retried form), a
// rename takes the connection's profile along, and a nick left by its
// player and taken by another connection is asked for again.
TEST_F(ZVGameSpyOnlineTest, AChatNickIsAProfilesOnlyWhileItsOwnConnectionHoldsIt)
{
    KitClient bob, carl, dave, eve;
    MakeAccount(bob, "NickBob", true);
    MakeAccount(dave, "NickDave", true);
    MakeAccount(eve, "NickEve", true);
    const auto rename = [&](KitClient& kit, const std::string& to) {
        ASSERT_TRUE(kit.chat->SendRaw({"", "NICK", {to}}));
        ASSERT_TRUE(Until([&] { return kit.chat->Nick() == to; }, &kit)) << kit.chat->Nick();
    };
    // Bob's connection takes Carl's nick before Carl comes, and the lobby
    // lets no link claim another's nick.
    rename(bob, "NickCarl");
    int claimed = -1;
    bob.presence->ClaimNick("NickCarl", [&](int r) { claimed = r; });
    ASSERT_TRUE(Until([&] { return claimed != -1; }, &bob));
    EXPECT_NE(claimed, kPresenceOk);

    // Carl signs in: his nick is held, so he goes by its first retried form.
    MakeAccount(carl, "NickCarl", false);
    int nickError = -1;
    bool carlIn = false;
    {
        ChatCallbacks cb;
        cb.onConnected = [&](bool ok) { carlIn = ok; };
        cb.onNickError = [&](int kind, const std::string&) { nickError = kind; };
        carl.chat = std::make_unique<ChatPeer>(cb);
        carl.automatch = std::make_unique<Automatch>(*carl.link, *carl.chat);
        int result = -1;
        carl.presence->Logon("NickCarl@example.org", "pw", "NickCarl", [&](int r, uint32_t) { result = r; });
        ASSERT_TRUE(Until([&] { return result != -1; }, &carl));
        ASSERT_EQ(result, kPresenceOk);
        std::string error;
        ASSERT_TRUE(carl.chat->Connect("127.0.0.1", servers->chatPort, Trust(), carl.presence->ChatPassword(), "NickCarl",
                                       &error));
        ASSERT_TRUE(Until([&] { return nickError != -1; }, &carl));
        EXPECT_EQ(nickError, 0) << "in use";
        ASSERT_TRUE(carl.chat->RetryNick(NickRetry("NickCarl", 1)));
        ASSERT_TRUE(Until([&] { return carlIn; }, &carl));
        result = -1;
        carl.presence->ClaimNick(carl.chat->Nick(), [&](int r) { result = r; });
        ASSERT_TRUE(Until([&] { return result != -1; }, &carl));
        ASSERT_EQ(result, kPresenceOk);
    }
    ASSERT_EQ(carl.chat->Nick(), "NickCarl{1}");

    SignInGlue("NickAnn");
    recorder.Show({50});
    ZVGameSpy::Acquire()->EnterTitleRoom();
    ASSERT_TRUE(Until([&] { return recorder.Has("rooms"); }));
    ZVGameSpy::Acquire()->EnterGroupRoom(0);
    ASSERT_TRUE(Until([&] { return recorder.Has("entered"); }));
    for (KitClient* kit : {&bob, &carl, &dave, &eve}) ASSERT_EQ(JoinKit(*kit, "#vg-1"), kJoinOk);
    const auto pumpAll = [&] {
        for (KitClient* kit : {&bob, &carl, &dave, &eve}) kit->Think();
    };
    const uint32_t carlProfile = carl.presence->Profile(), daveProfile = dave.presence->Profile(),
                   eveProfile = eve.presence->Profile();
    auto members = [&] {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        std::string all;
        for (const ZVGameSpyRoomMember& m : gs->RoomMembers()) {
            const uint32_t p = m.profile;
            all += m.nick + "=" +
                   (p == 0 ? "none" : p == carlProfile ? "carl" : p == daveProfile ? "dave" : p == eveProfile ? "eve" : "other") +
                   " ";
        }
        return all;
    };
    const std::string before = "NickAnn=other NickCarl=none NickCarl{1}=carl NickDave=dave NickEve=eve ";
    ASSERT_TRUE(Until(
        [&] {
            pumpAll();
            return members() == before;
        }))
        << members();

    // Carl's buddy message shows under his profile's nick, which names no
    // one in the room: the holder of that nick is still nobody's.
    carl.presence->SendBuddyMessage(ZVGameSpy::Acquire()->ProfileId(), "from carl");
    ASSERT_TRUE(Until([&] { return recorder.Has("private NickCarl: from carl"); }, &carl));
    // The room is listed again as Dave leaves and comes back.
    dave.chat->LeaveRoom("#vg-1");
    ASSERT_TRUE(Until(
        [&] {
            pumpAll();
            return members() == "NickAnn=other NickCarl=none NickCarl{1}=carl NickEve=eve ";
        }))
        << members();
    ASSERT_EQ(JoinKit(dave, "#vg-1"), kJoinOk);
    ASSERT_TRUE(Until(
        [&] {
            pumpAll();
            return members() == before;
        }))
        << members();

    // Eve's rename keeps her profile; Dave leaves and signs off, and Bob's
    // connection takes his nick: it is not Dave's.
    rename(eve, "NickEve2");
    dave.chat->Disconnect();
    dave.presence->Logoff();
    ASSERT_TRUE(Until(
        [&] {
            pumpAll();
            return members() == "NickAnn=other NickCarl=none NickCarl{1}=carl NickEve2=eve ";
        }))
        << members();
    // A rename onto a nick another connection holds is refused: nothing moves.
    ASSERT_TRUE(eve.chat->SendRaw({"", "NICK", {"NickCarl{1}"}}));
    rename(bob, "NickDave");
    EXPECT_EQ(eve.chat->Nick(), "NickEve2");
    ASSERT_TRUE(Until(
        [&] {
            pumpAll();
            return members() == "NickAnn=other NickCarl{1}=carl NickDave=none NickEve2=eve ";
        }))
        << members();
    // Settled: a late answer changes nothing.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    Until([&] {
        pumpAll();
        return std::chrono::steady_clock::now() > settled;
    });
    EXPECT_EQ(members(), "NickAnn=other NickCarl{1}=carl NickDave=none NickEve2=eve ");
}

}  // namespace

namespace {

// A nick held on the chat server by other connections is retried with the
// forms {1} to {21}, each on a new connection (one connection would wait
// out the chat server's penalty of some two seconds after each refusal and
// be dropped unregistered before the twenty-first): with all twenty-one
// held too the glue gives up with text 34534; with the last one free it
// signs in under it, claims it and plays under the plain nick.
TEST_F(ZVGameSpyOnlineTest, ANickHeldWithItsRetriedFormsIsTriedTwentyOneTimes)
{
    KitClient holder;
    MakeAccount(holder, "HeldKeeper", true);
    KitClient made;
    MakeAccount(made, "Held", false);
    // Twenty-two connections of one account hold "Held" and its forms {1}
    // to {21}, all registering at once.
    std::vector<std::unique_ptr<ChatPeer>> held;
    std::vector<int> in(22, -1);
    for (int i = 0; i < 22; ++i) {
        ChatCallbacks cb;
        cb.onConnected = [&in, i](bool ok) { in[size_t(i)] = ok ? 1 : 0; };
        cb.onNickError = [&in, i](int, const std::string&) { in[size_t(i)] = 0; };
        held.push_back(std::make_unique<ChatPeer>(cb));
        std::string error;
        ASSERT_TRUE(held.back()->Connect("127.0.0.1", servers->chatPort, Trust(), holder.presence->ChatPassword(),
                                         i == 0 ? std::string("Held") : NickRetry("Held", i), &error))
            << error;
    }
    const auto pumpHeld = [&] {
        holder.Think();
        for (auto& peer : held)
            if (peer) peer->Think();
    };
    ASSERT_TRUE(Until([&] {
        pumpHeld();
        return std::count(in.begin(), in.end(), -1) == 0;
    }));
    ASSERT_EQ(std::count(in.begin(), in.end(), 1), 22);
    const auto ended = [&] {
        for (const char* text : {"info 34532 ", "info 34534 ", "info 34535 ", "info 34536 "})
            if (recorder.Has(text)) return true;
        return recorder.Has("chat");
    };
    const auto events = [&] {
        std::lock_guard<std::mutex> g(recorder.lock);
        std::string all;
        for (const std::string& e : recorder.events) all += e + "; ";
        return all;
    };

    // A sign-in as Held with its nick chosen, till the sign-in ends.
    const auto signInHeld = [&] {
        ZVGameSpy::Create(settings)->Logon("Held@example.org", "pw");
        if (!Until([&] {
                pumpHeld();
                return recorder.Has("nicks Held");
            }))
            return false;
        ZVGameSpy::Acquire()->ChooseNick("Held");
        return Until([&] {
            pumpHeld();
            return ended();
        });
    };
    ASSERT_TRUE(signInHeld()) << events();
    EXPECT_TRUE(recorder.Has("info 34534 ")) << events();
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_FALSE(gs->ChatConnected());
    }
    ZVGameSpy::Destroy();
    {
        std::lock_guard<std::mutex> g(recorder.lock);
        recorder.events.clear();
    }
    held.back()->Disconnect();
    held.back().reset();

    ASSERT_TRUE(signInHeld()) << events();
    ASSERT_TRUE(recorder.Has("chat")) << events();
    uint32_t glueProfile = 0;
    {
        ZVGameSpy::Access gs = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(gs->Lock());
        EXPECT_EQ(gs->Nick(), "Held{21}");
        EXPECT_EQ(gs->GetGameNick(), "Held");
        glueProfile = gs->ProfileId();
    }
    // The lobby tells others the profile behind the form in use, and none
    // behind the held plain nick.
    int found = -1;
    uint32_t profile = 0;
    ASSERT_TRUE(Until([&] {
        pumpHeld();
        // Asked again until the glue's claim has come before the question.
        if (found != -2 && profile != glueProfile) {
            found = -2;
            holder.presence->ProfileOfNick("Held{21}", [&](int r, uint32_t p) {
                found = r;
                profile = p;
            });
        }
        return profile == glueProfile;
    }));
    found = -1;
    holder.presence->ProfileOfNick("Held", [&](int r, uint32_t) { found = r; });
    ASSERT_TRUE(Until([&] {
        pumpHeld();
        return found != -1;
    }));
    EXPECT_NE(found, kPresenceOk);
}

}  // namespace

namespace {

// A second sign-in of an account closes the first one's lobby link, whose
// glue leaves the online service with text 34126; the second, finding the
// nick still held on the chat server, goes by "{1}", and the lobby names
// its profile behind that form only.
TEST_F(ZVGameSpyOnlineTest, ASecondSignInOfTheAccountEndsTheFirstAndGoesByTheRetriedForm)
{
    SignInGlue("Twice");
    const uint32_t profile = ZVGameSpy::Acquire()->ProfileId();
    KitClient second, other;
    MakeAccount(other, "TwiceWatcher", true);
    bool in = false;
    int nickError = -1;
    ChatCallbacks cb;
    cb.onConnected = [&](bool ok) { in = ok; };
    cb.onNickError = [&](int kind, const std::string&) { nickError = kind; };
    second.presence = std::make_unique<Presence>(second.link);
    second.chat = std::make_unique<ChatPeer>(cb);
    second.automatch = std::make_unique<Automatch>(*second.link, *second.chat);
    bool welcomed = false;
    std::string error;
    ASSERT_TRUE(second.link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                                     [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
    ASSERT_TRUE(Until([&] { return welcomed; }, &second));
    int result = -1;
    second.presence->Logon("Twice@example.org", "pw", "Twice", [&](int r, uint32_t) { result = r; });
    ASSERT_TRUE(Until([&] { return result != -1; }, &second));
    ASSERT_EQ(result, kPresenceOk);
    EXPECT_EQ(second.presence->Profile(), profile);
    ASSERT_TRUE(Until([&] { return recorder.Has("return 34126"); }, &second));

    // The first's chat connection still holds the nick until its program
    // lets it go.
    ASSERT_TRUE(second.chat->Connect("127.0.0.1", servers->chatPort, Trust(), second.presence->ChatPassword(), "Twice",
                                     &error));
    ASSERT_TRUE(Until([&] { return nickError != -1; }, &second));
    EXPECT_EQ(nickError, 0);
    ASSERT_TRUE(second.chat->RetryNick(NickRetry("Twice", 1)));
    ASSERT_TRUE(Until([&] { return in; }, &second));
    result = -1;
    second.presence->ClaimNick(second.chat->Nick(), [&](int r) { result = r; });
    ASSERT_TRUE(Until([&] { return result != -1; }, &second));
    EXPECT_EQ(result, kPresenceOk);
    const auto profileOf = [&](const std::string& nick) {
        int found = -1;
        uint32_t p = 0;
        other.presence->ProfileOfNick(nick, [&](int r, uint32_t q) {
            found = r;
            p = q;
        });
        EXPECT_TRUE(Until([&] { return found != -1; }, &other));
        return found == kPresenceOk ? p : 0u;
    };
    EXPECT_EQ(profileOf("Twice{1}"), profile);
    EXPECT_EQ(profileOf("Twice"), 0u) << "the first link's claim went with it";
}

}  // namespace
