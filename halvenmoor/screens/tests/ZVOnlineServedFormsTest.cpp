// The welcome form, the chat lobby and the staging form on the built forms,
// drawn from what a real lobby and chat server on 127.0.0.1 answer, with a
// kit client as the other player: the welcome form's group rooms, the
// title room's people and a line said there; the lobby's room chooser, its
// people and a line said in the group room; the other player's game in the
// game list under the name it was hosted with; and, once joined, the
// staging form with the room's people, their ready marks and the room's
// chat.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/screens/ZVUIOnlineStaging.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "platform/online/GameReporter.h"
#include "platform/online/tests/OnlineServers.h"

using namespace platform::online;

namespace {

// The kit's game socket on 127.0.0.1, answering the lobby's queries.
struct KitGameSocket {
    int fd = -1;
    uint16_t port = 0;
    // Binding with port 0, left by the zeroed address, lets the system choose a free port.
    // getsockname then reads it back, and it is kept in host byte order for the reporter's
    // registration.
    KitGameSocket()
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
    // The object owns the descriptor, so copying is ruled out below; a copy would close the same
    // descriptor twice.
    ~KitGameSocket() { close(fd); }
    KitGameSocket(const KitGameSocket&) = delete;
    KitGameSocket& operator=(const KitGameSocket&) = delete;
    // Handles at most one datagram and does not wait, as the socket is non-blocking. It therefore
    // has to be called over and over, which the test does by handing it to Until.
    void Answer(GameReporter& reporter)
    {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Minus one means that nothing is waiting, and zero is an empty datagram; neither gets an
        // answer.
        if (got <= 0) return;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        // The reporter is told the sender as "address:port" with the port in host order, the same
        // form the test uses when it registers the game's own address.
        const auto reply = reporter.HandleDatagram(std::string(ip) + ":" + std::to_string(ntohs(from.sin_port)),
                                                   std::string_view(buf, size_t(got)));
        // The reporter may have nothing to say to a datagram. A reply goes from the game socket
        // straight back to the address the query came from.
        if (reply) sendto(fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
};

// B, the kit's player, supplies what the servers have to report, and A's forms are then read to
// see whether they draw it. Each form is checked through the source text of its lists and boxes,
// so marks and escapes can be compared as plain strings.
class OnlineServedForms : public BuiltFormsFixture {
protected:
    static void SetUpTestSuite() { servers = new online_test::OnlineServers(); }
    static void TearDownTestSuite()
    {
        delete servers;
        servers = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(servers->Ok()) << servers->error;
        // A directory of its own under the certificates' directory, so the settings of this suite
        // stay apart from those of other suites.
        registry = servers->certs.dir + "/registry-served";
        std::filesystem::create_directories(registry);
        setenv("CORVANE_REGISTRY_DIR", registry.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormMultiplayer, kzvFormOnlineLogon, kzvFormOnlineNickname,
                                                kzvFormOnlineWelcome, kzvFormOnlineMessage, kzvFormOnlineLobby,
                                                kzvFormOnlineStaging},
                                               false, true));
        ZVInstallPlayWiringOnline(*ui);
        gRegistrySettings.mOnlineLobbyAddress = ("127.0.0.1:" + std::to_string(servers->controlPort)).c_str();
        gRegistrySettings.mOnlineLobbyAuthority = servers->certs.caCert.c_str();
        gRegistrySettings.mOnlineTitleKey = "vLm4rQ";
    }
    // Destroying the online object comes before the wiring and the forms go, so it does not
    // outlive what it was running with.
    void TearDown() override
    {
        ZVGameSpy::Destroy();
        ZVRemovePlayWiringOnline();
        manager->PopAll();
        Cycles(4);
        UnloadBuiltForms();
        unsetenv("CORVANE_REGISTRY_DIR");
    }
    // Safe to call before KitPlayerInChat has made the chat peer, when only presence has work to
    // do.
    void Think()
    {
        presence.Think();
        if (chat) chat->Think();
    }
    // Runs the forms (and the kit client) until done, 20 s at most.
    bool Until(const std::function<bool()>& done, const std::function<void()>& also = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // The forms and then the kit client run in every pass, so callers need also only for
            // extra work such as answering game queries. The condition is tested last and sees
            // what this pass brought in.
            Cycles(1);
            Think();
            if (also) also();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    unsigned long Current() const
    {
        UIForm* form = manager->GetCurrentForm();
        return form != nullptr ? form->GetFormID() : 0;
    }
    static TlsClientSettings Trust()
    {
        TlsClientSettings s;
        s.authorityFile = servers->certs.caCert;
        return s;
    }
    // A list's lines as their mark-up source (what the forms put there).
    static std::vector<std::string> Lines(UILBString* list)
    {
        std::vector<std::string> lines;
        // A null list gives no lines, so a control that is missing or of another type shows up as
        // a failed count or search and not as a crash.
        if (list != nullptr)
            for (const UITOLine& line : list->GetDataArray()) lines.emplace_back(static_cast<const char*>(line.GetSourceText()));
        return lines;
    }
    static std::vector<std::string> Lines(UIForm* form, unsigned long index)
    {
        return Lines(dynamic_cast<UILBString*>(form->GetControl(index)));
    }
    // Whether a line of the list holds the text.
    static bool Holds(const std::vector<std::string>& lines, const std::string& text)
    {
        // A plain substring search, so a name is found whatever colour or picture marks stand in
        // front of it on the line.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // B, the kit's player: an account logged on and in chat.
    void KitPlayerInChat(const std::string& email, const std::string& nick)
    {
        // The steps depend on one another: the lobby's welcome comes before the account, the
        // account before the log-on, and the log-on before the chat connection, which takes its
        // password from presence. A failed step returns from this helper only, so the caller wraps
        // the call.
        bool welcomed = false;
        std::string error;
        ASSERT_TRUE(link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                                  [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        ASSERT_TRUE(Until([&] { return welcomed; }));
        int made = -1;
        presence.CreateAccount(email, "pw", nick, [&](int r, uint32_t) { made = r; });
        ASSERT_TRUE(Until([&] { return made != -1; }));
        ASSERT_EQ(made, kPresenceOk);
        int logged = -1;
        presence.Logon(email, "pw", nick, [&](int r, uint32_t) { logged = r; });
        ASSERT_TRUE(Until([&] { return logged != -1; }));
        ASSERT_EQ(logged, kPresenceOk);
        bool connected = false;
        ChatCallbacks cb;
        cb.onConnected = [&connected](bool ok) { connected = ok; };
        chat = std::make_unique<ChatPeer>(cb);
        ASSERT_TRUE(chat->Connect("127.0.0.1", servers->chatPort, Trust(), presence.ChatPassword(), nick, &error));
        ASSERT_TRUE(Until([&] { return connected; }));
        int claimed = -1;
        // The nick is read from the chat peer once it is connected, so the claim names the one it
        // holds there. The wait asks for an answer, not for a particular result.
        presence.ClaimNick(chat->Nick(), [&](int r) { claimed = r; });
        ASSERT_TRUE(Until([&] { return claimed != -1; }));
    }
    // Needs the chat peer from KitPlayerInChat. If no answer comes in time the result stays at -1,
    // which fails the callers' comparison with kJoinOk. ASSERT macros cannot be used here, as they
    // need a function that returns void.
    int KitJoins(const std::string& room)
    {
        int joined = -1;
        chat->JoinRoom(room, {}, [&](int r) { joined = r; });
        Until([&] { return joined != -1; });
        return joined;
    }
    // A, through the forms: an account the kit made, the log-on form, the
    // nickname form and the welcome form, which it returns.
    UIForm* SignInToWelcome(const std::string& email, const std::string& nick)
    {
        // The account is made over the kit's connection, so KitPlayerInChat must have run first.
        // Since this function returns a form, it uses EXPECT for the account and null for a form
        // that did not come up in time.
        int made = -1;
        presence.CreateAccount(email, "pw", nick, [&](int r, uint32_t) { made = r; });
        EXPECT_TRUE(Until([&] { return made != -1; }));
        EXPECT_EQ(made, kPresenceOk);
        UIForm* logon = manager->GetFormByID(kzvFormOnlineLogon);
        // The open handler has to be in place before the push that opens the form.
        ZVBindFormOpenEvent(logon, new ZVUIEGSLSEOpen);
        manager->Push(logon, false);
        Cycles(4);
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonAccountBox))->SetText(UWideString(email.c_str()));
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonPasswordBox))->SetText(UWideString("pw"));
        Trigger(logon, kzvLogonButton, kzvTriggerReleased);
        if (!Until([&] { return Current() == kzvFormOnlineNickname; })) return nullptr;
        UIForm* nicks = manager->GetCurrentForm();
        dynamic_cast<UILBString*>(nicks->GetControl(kzvNicknameList))->ChangeSelectionIndex(0, false, true);
        Trigger(nicks, kzvNicknameChooseButton, kzvTriggerReleased);
        if (!Until([&] { return Current() == kzvFormOnlineWelcome; })) return nullptr;
        return manager->GetCurrentForm();
    }

    static inline online_test::OnlineServers* servers = nullptr;
    // Shared with presence, which is initialised after it, and also handed to the game reporter in
    // the test, so all three work over one lobby connection.
    std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
    Presence presence{link};
    std::unique_ptr<ChatPeer> chat;
    std::string registry;
};

// B is in the title room before A signs in, so A's welcome form has another player to show. From
// there the test follows A from form to form, and in each one B first does something that the form
// must then draw.
TEST_F(OnlineServedForms, TheWelcomeLobbyAndStagingFormsDrawWhatTheServersAnswer)
{
    ASSERT_NO_FATAL_FAILURE(KitPlayerInChat("servedb@example.org", "ServedB"));
    ASSERT_EQ(KitJoins(ZVGameSpy::kTitleRoom), kJoinOk);

    // The welcome form: the lobby's three group rooms by their names, and
    // the title room's people.
    UIForm* welcome = SignInToWelcome("serveda@example.org", "ServedA");
    ASSERT_NE(welcome, nullptr) << Current();
    // The rooms come from the lobby server after the form has opened, so their number is waited
    // for before the names are read.
    ASSERT_TRUE(Until([&] { return Lines(welcome, kzvWelcomeRoomList).size() == 3; }))
        << Lines(welcome, kzvWelcomeRoomList).size();
    const std::vector<std::string> rooms = Lines(welcome, kzvWelcomeRoomList);
    for (const char* name : {"One", "Two", "Three"}) EXPECT_TRUE(Holds(rooms, name)) << name;
    ASSERT_TRUE(Until([&] {
        const auto people = Lines(welcome, kzvWelcomePlayerList);
        return Holds(people, "ServedB") && Holds(people, "ServedA");
    })) << Lines(welcome, kzvWelcomePlayerList).size();
    // B's line in the title room, its markup drawn literally.
    ASSERT_TRUE(chat->SendRoomMessage(ZVGameSpy::kTitleRoom, "hello /r255#title"));
    // "hello" stands before the markup, so this wait ends whether or not the escape is right; the
    // check after it wants "/r255#" doubled to "//r255#".
    ASSERT_TRUE(Until([&] { return Text(welcome->GetControl(kzvWelcomeChatBox)).find("hello") != std::string::npos; }));
    EXPECT_NE(Text(welcome->GetControl(kzvWelcomeChatBox)).find("hello //r255#title"), std::string::npos);
    EXPECT_NE(Text(welcome->GetControl(kzvWelcomeChatBox)).find("ServedB"), std::string::npos);

    // The chat lobby of the first room: the chooser lists the rooms, the
    // list the room's people, the box B's line.
    dynamic_cast<UILBString*>(welcome->GetControl(kzvWelcomeRoomList))->ChangeSelectionIndex(0, false, true);
    Trigger(welcome, kzvWelcomeJoinButton, kzvTriggerReleased);
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineLobby; })) << Current();
    UIForm* lobby = manager->GetCurrentForm();
    std::string channel;
    {
        // The channel is copied out under the lock, and the block ends the lock before the waits
        // below. Entry 0 matches row 0 picked on the welcome form, so B joins the same room that A
        // is looking at.
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        channel = online->GroupRooms().at(0).channel;
    }
    auto* chooser = dynamic_cast<UIComboBox*>(lobby->GetControl(kzvLobbyRoomChooser));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(Lines(chooser->GetListBox()).size(), 3u);
    ASSERT_EQ(KitJoins(channel), kJoinOk);
    ASSERT_TRUE(Until([&] {
        const auto people = Lines(lobby, kzvLobbyPlayerList);
        return people.size() == 2 && Holds(people, "ServedB") && Holds(people, "ServedA");
    })) << Lines(lobby, kzvLobbyPlayerList).size();
    // A picture mark this time instead of a colour: "/t[x]" must arrive as "//t[x]", or the box
    // would try to draw a picture.
    ASSERT_TRUE(chat->SendRoomMessage(channel, "in the /t[x] room"));
    ASSERT_TRUE(Until([&] { return Text(lobby->GetControl(kzvLobbyChatBox)).find("in the") != std::string::npos; }));
    EXPECT_NE(Text(lobby->GetControl(kzvLobbyChatBox)).find("in the //t[x] room"), std::string::npos);

    // B hosts a game of two in that room, listed under the name it gave.
    uint32_t room = 0;
    {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        // The reporter registers a game under the room's id, while chat joins the room by its
        // channel name, so both are fetched.
        room = online->GroupRooms().at(0).id;
    }
    int created = -1;
    // The room name is worked out below from the same profile and the same number 1, and the two
    // calls must agree, or the game would be listed with a room that B did not create.
    chat->CreateStagingRoom(presence.Profile(), 1, 2, "", "B's /r255#game", [&](int r) { created = r; });
    ASSERT_TRUE(Until([&] { return created != -1; }));
    ASSERT_EQ(created, kJoinOk);
    const std::string staging = ChatPeer::StagingRoomName(presence.Profile(), 1);
    KitGameSocket socket;
    // The reporter asks for the list of keys and then for each key's value. "numplayers" has no
    // branch of its own and falls through to "1", which together with "maxplayers" of 2 gives the
    // "1/2" looked for in the game list. The host name is deliberately unlike the game's name, so
    // the list line shows which of the two was used.
    GameReporter reporter(
        link, [] { return std::vector<std::string>{"hostname", "maxplayers", "numplayers", "zvtooltip"}; },
        [](const std::string& key) -> std::string {
            if (key == "hostname") return "ServedB";
            if (key == "maxplayers") return "2";
            if (key == "zvtooltip") return "ServedB  0";
            return "1";
        });
    reporter.Register(room, staging, socket.port, "127.0.0.1:" + std::to_string(socket.port), {}, "B's /r255#game");
    // The socket is answered in each pass, because nothing else in the test reads it and the
    // lobby's queries would stay without a reply.
    ASSERT_TRUE(Until([&] { return Lines(lobby, kzvLobbyGameList).size() == 1; }, [&] { socket.Answer(reporter); }))
        << Lines(lobby, kzvLobbyGameList).size();
    const std::string game = Lines(lobby, kzvLobbyGameList)[0];
    EXPECT_NE(game.find("B's //r255#game"), std::string::npos) << game;
    EXPECT_EQ(game.find("ServedB"), std::string::npos) << "the game's name, not its host's nick: " << game;
    EXPECT_NE(game.find("1/2"), std::string::npos) << game;

    // A joins it: the staging form shows the room's people, not ready, and
    // then B ready, and the room's chat.
    dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyGameList))->ChangeSelectionIndex(0, false, true);
    Trigger(lobby, kzvLobbyJoinButton, kzvTriggerReleased);
    // Queries go on being answered while A's join is under way, so the game still responds until
    // the staging form is up.
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineStaging; }, [&] { socket.Answer(reporter); }))
        << Current();
    UIForm* stagingForm = manager->GetCurrentForm();
    // The mark stands directly before the name, so mark and name are searched as one string. The
    // ready mark is not contained in the other one, since "Ready" follows the backslash in one and
    // "NotReady" in the other; a player who is not ready cannot match by accident.
    const std::string notReady = "/t[textures\\NotReady]", ready = "/t[textures\\Ready]";
    ASSERT_TRUE(Until([&] {
        const auto people = Lines(stagingForm, kzvStagingMemberList);
        return Holds(people, notReady + "ServedB") && Holds(people, notReady + "ServedA");
    })) << Lines(stagingForm, kzvStagingMemberList).size();
    ASSERT_TRUE(chat->SendReady(staging, true));
    ASSERT_TRUE(Until([&] { return Holds(Lines(stagingForm, kzvStagingMemberList), ready + "ServedB"); }));
    // Only B's mark may change; A has not pressed anything and must still be shown as not ready.
    EXPECT_TRUE(Holds(Lines(stagingForm, kzvStagingMemberList), notReady + "ServedA"));
    ASSERT_TRUE(chat->SendRoomMessage(staging, "staging /r0#talk"));
    // Here too the wait uses the word before the markup, and the check then wants "/r0#" doubled.
    ASSERT_TRUE(Until([&] { return Text(stagingForm->GetControl(kzvStagingChatBox)).find("staging") != std::string::npos; }));
    EXPECT_NE(Text(stagingForm->GetControl(kzvStagingChatBox)).find("staging //r0#talk"), std::string::npos);
    // Takes the game off the lobby while the connection, the reporter and its socket still exist.
    reporter.Unregister();
}

}  // namespace
