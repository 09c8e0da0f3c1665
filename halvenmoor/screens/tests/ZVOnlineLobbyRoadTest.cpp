// The chat lobby on the built forms against a real lobby and chat server on
// 127.0.0.1, with a kit client as the other player: joining a group room
// from the welcome form opens the lobby, the other player's line shows
// there, a "/r" line answers the last whisper, and a hosted game's
// password reaches the chat server in lower case.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <chrono>
#include <functional>
#include <thread>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "platform/online/tests/OnlineServers.h"

using namespace platform::online;

namespace {

// Player A acts through the built forms and their online wiring, while player B is the kit client
// made of link, presence and chat. The forms advance in Cycles and the kit client in Think, both
// called from the test's own thread, so a wait has to go through Until and not through a plain
// sleep. The servers are shared by the whole suite; the fixture object, and with it the kit
// client, is new for each test.
class OnlineLobbyRoad : public BuiltFormsFixture {
protected:
    static void SetUpTestSuite() { servers = new online_test::OnlineServers(); }
    static void TearDownTestSuite()
    {
        delete servers;
        servers = nullptr;
    }
    // The servers have to be settled first, because the registry directory, the port and the
    // authority file used below are read from them. A pair replaced here is thus picked up by
    // everything after it.
    void SetUp() override
    {
        // A test before in this process may have stopped a server.
        if (servers->chatPid < 0 || servers->lobbyPid < 0) {
            // One pid below zero is enough to replace both servers, so the chat and the lobby a
            // test talks to come from the same start.
            delete servers;
            servers = new online_test::OnlineServers();
        }
        ASSERT_TRUE(servers->Ok()) << servers->error;
        registry = servers->certs.dir + "/registry-lobby";
        std::filesystem::create_directories(registry);
        // Set before the forms load and the wiring goes in, so that a registry read made by either
        // finds the test's own directory. The last argument overwrites a value the environment may
        // already hold.
        setenv("CORVANE_REGISTRY_DIR", registry.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormMultiplayer, kzvFormOnlineLogon, kzvFormOnlineNickname,
                                                kzvFormOnlineWelcome, kzvFormOnlineMessage, kzvFormOnlineLobby,
                                                kzvFormOnlineCreateGame},
                                               false, true));
        ZVInstallPlayWiringOnline(*ui);
        // The same control port that the kit client connects to, so both players meet on one
        // lobby.
        gRegistrySettings.mOnlineLobbyAddress = ("127.0.0.1:" + std::to_string(servers->controlPort)).c_str();
        gRegistrySettings.mOnlineLobbyAuthority = servers->certs.caCert.c_str();
        // Has to stay the same string that the kit client passes to Connect, as both sign in for
        // the same title.
        gRegistrySettings.mOnlineTitleKey = "vLm4rQ";
    }
    // The online object is destroyed while the wiring and the forms are still there. The form
    // stack is then emptied and run for four cycles before the forms are unloaded. The environment
    // variable belongs to the process, so it is removed for whichever test runs next.
    void TearDown() override
    {
        ZVGameSpy::Destroy();
        ZVRemovePlayWiringOnline();
        manager->PopAll();
        Cycles(4);
        UnloadBuiltForms();
        unsetenv("CORVANE_REGISTRY_DIR");
    }
    // Polls done after each form cycle and gives up with false after 20 seconds. The kit client is
    // not pumped here: a wait for one of its callbacks must pass Think or presence.Think as also.
    // That runs before done, so an answer that arrives in a pass is seen in the same pass. The 5
    // ms sleep leaves processor time to the servers.
    bool Until(const std::function<bool()>& done, const std::function<void()>& also = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Cycles(1);
            if (also) also();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // With no form on the stack this gives 0, so a comparison with a form id simply fails, and the
    // assertions print the id that was found instead.
    unsigned long Current() const
    {
        UIForm* form = manager->GetCurrentForm();
        return form != nullptr ? form->GetFormID() : 0;
    }
    // The servers' certificates come from the test's own authority, so the kit client is given
    // that authority's file to verify them with.
    static TlsClientSettings Trust()
    {
        TlsClientSettings s;
        s.authorityFile = servers->certs.caCert;
        return s;
    }
    void Think()
    {
        presence.Think();
        // The chat peer is absent until a test creates it, while presence exists from the start.
        if (chat) chat->Think();
    }

    // Accounts for A (through the forms) and B (the kit's); A signed in
    // and in the first group room's chat lobby.
    void SignInToLobby()
    {
        // The assertions here return from this helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. The kit's connection makes both
        // accounts first, since the log-on form needs an existing one.
        bool welcomed = false;
        std::string error;
        ASSERT_TRUE(link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                                  [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        ASSERT_TRUE(Until([&] { return welcomed; }, [&] { presence.Think(); }));
        // Minus one stands for "not answered yet"; the callback overwrites it with the result
        // code, which ends the wait.
        int made = -1;
        presence.CreateAccount("lobbya@example.org", "pw", "LobbyA", [](int, uint32_t) {});
        presence.CreateAccount("lobbyb@example.org", "pw", "LobbyB", [&](int r, uint32_t) { made = r; });
        ASSERT_TRUE(Until([&] { return made != -1; }, [&] { presence.Think(); }));
        ASSERT_EQ(made, kPresenceOk);
        UIForm* logon = manager->GetFormByID(kzvFormOnlineLogon);
        // Bound before the push, because the push is what opens the form and fires the open event.
        ZVBindFormOpenEvent(logon, new ZVUIEGSLSEOpen);
        manager->Push(logon, false);
        Cycles(4);
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonAccountBox))->SetText(UWideString("lobbya@example.org"));
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonPasswordBox))->SetText(UWideString("pw"));
        Trigger(logon, kzvLogonButton, kzvTriggerReleased);
        ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineNickname; })) << Current();
        UIForm* nicks = manager->GetCurrentForm();
        dynamic_cast<UILBString*>(nicks->GetControl(kzvNicknameList))->ChangeSelectionIndex(0, false, true);
        Trigger(nicks, kzvNicknameChooseButton, kzvTriggerReleased);
        ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineWelcome; })) << Current();
        UIForm* welcome = manager->GetCurrentForm();
        // The welcome form being current is not enough to go on: the join button reaches display
        // mode 1 only some cycles later, so the room is picked and joined after that.
        ASSERT_TRUE(Until([&] { return welcome->GetControl(kzvWelcomeJoinButton)->GetDisplayMode() == 1; }));
        dynamic_cast<UILBString*>(welcome->GetControl(kzvWelcomeRoomList))->ChangeSelectionIndex(0, false, true);
        Trigger(welcome, kzvWelcomeJoinButton, kzvTriggerReleased);
        ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineLobby; })) << Current();
        // Kept so that a test can ask later whether these two forms are still on the stack, when
        // another form has become current.
        lobbyForm = manager->GetCurrentForm();
        logonForm = logon;
    }
    UIForm* lobbyForm = nullptr;
    UIForm* logonForm = nullptr;

    static inline online_test::OnlineServers* servers = nullptr;
    // Declared before presence, because members are initialised in declaration order and presence
    // is built from this connection.
    std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
    Presence presence{link};
    std::unique_ptr<ChatPeer> chat;
    std::string registry;
};

// Runs one session from end to end, each part building on the one before: A signs in, B joins the
// room, they talk and whisper, then A hosts and B tries the staging room's password.
TEST_F(OnlineLobbyRoad, TheJoinedRoomOpensTheLobbyWhereLinesRepliesAndAHostedPasswordGoThrough)
{
    // Two accounts: A signs in through the forms, B is the kit's.
    bool welcomed = false;
    std::string error;
    ASSERT_TRUE(link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ", "1",
                              [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
    ASSERT_TRUE(Until([&] { return welcomed; }, [&] { presence.Think(); }));
    int made = -1;
    presence.CreateAccount("lobbya@example.org", "pw", "LobbyA", [](int, uint32_t) {});
    presence.CreateAccount("lobbyb@example.org", "pw", "LobbyB", [&](int r, uint32_t) { made = r; });
    ASSERT_TRUE(Until([&] { return made != -1; }, [&] { presence.Think(); }));
    ASSERT_EQ(made, kPresenceOk);

    UIForm* logon = manager->GetFormByID(kzvFormOnlineLogon);
    ZVBindFormOpenEvent(logon, new ZVUIEGSLSEOpen);
    manager->Push(logon, false);
    Cycles(4);
    dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonAccountBox))->SetText(UWideString("lobbya@example.org"));
    dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonPasswordBox))->SetText(UWideString("pw"));
    Trigger(logon, kzvLogonButton, kzvTriggerReleased);
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineNickname; })) << Current();
    UIForm* nicks = manager->GetCurrentForm();
    dynamic_cast<UILBString*>(nicks->GetControl(kzvNicknameList))->ChangeSelectionIndex(0, false, true);
    Trigger(nicks, kzvNicknameChooseButton, kzvTriggerReleased);
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineWelcome; })) << Current();
    UIForm* welcome = manager->GetCurrentForm();
    ASSERT_TRUE(Until([&] { return welcome->GetControl(kzvWelcomeJoinButton)->GetDisplayMode() == 1; }));
    dynamic_cast<UILBString*>(welcome->GetControl(kzvWelcomeRoomList))->ChangeSelectionIndex(0, false, true);
    Trigger(welcome, kzvWelcomeJoinButton, kzvTriggerReleased);
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineLobby; })) << Current();
    UIForm* lobby = manager->GetCurrentForm();
    auto* chooser = dynamic_cast<UIComboBox*>(lobby->GetControl(kzvLobbyRoomChooser));
    // Row 0 was picked on the welcome form, so the chooser must already show that room's name when
    // the lobby opens.
    EXPECT_EQ(std::string(static_cast<const char*>(chooser->GetShownText())), "One");

    // B enters the same room and speaks.
    int logged = -1;
    // The log-on must be answered before the chat connection is made, because the password for the
    // chat server is taken from presence.
    presence.Logon("lobbyb@example.org", "pw", "LobbyB", [&](int r, uint32_t) { logged = r; });
    ASSERT_TRUE(Until([&] { return logged != -1; }, [&] { presence.Think(); }));
    bool connected = false;
    std::vector<std::string> privateLines;
    ChatCallbacks cb;
    // The callbacks are filled in before the peer is made, since its constructor takes them. A
    // whisper is stored as nick, colon, text, so one comparison checks both sender and content.
    cb.onConnected = [&](bool ok) { connected = ok; };
    cb.onPlayerMessage = [&](const std::string& nick, const std::string& text) { privateLines.push_back(nick + ":" + text); };
    chat = std::make_unique<ChatPeer>(cb);
    ASSERT_TRUE(chat->Connect("127.0.0.1", servers->chatPort, Trust(), presence.ChatPassword(), "LobbyB", &error));
    ASSERT_TRUE(Until([&] { return connected; }, [&] { Think(); }));
    int joined = -1;
    chat->JoinRoom("#vg-1", {}, [&](int r) { joined = r; });
    ASSERT_TRUE(Until([&] { return joined != -1; }, [&] { Think(); }));
    ASSERT_EQ(joined, kJoinOk);
    auto* players = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyPlayerList));
    // Two lines are A and B. Waiting for them means A's form has seen B arrive before B speaks.
    ASSERT_TRUE(Until([&] { return players->GetLineCount() == 2; }, [&] { Think(); })) << players->GetLineCount();
    ASSERT_TRUE(chat->SendRoomMessage("#vg-1", "a line /r255#from B"));
    // The wait looks for the words in front of the markup, so a wrong escape fails the next check
    // at once instead of running into the time limit. There "/r255#" must have become "//r255#",
    // which draws the characters instead of setting a colour.
    ASSERT_TRUE(Until([&] { return Text(lobby->GetControl(kzvLobbyChatBox)).find("a line") != std::string::npos; },
                      [&] { Think(); }));
    EXPECT_NE(Text(lobby->GetControl(kzvLobbyChatBox)).find("a line //r255#from B"), std::string::npos);

    // B whispers; A types "/r " and answers.
    ASSERT_TRUE(chat->SendPlayerMessage("LobbyA", "psst"));
    ASSERT_TRUE(Until([&] { return Text(lobby->GetControl(kzvLobbyChatBox)).find("psst") != std::string::npos; },
                      [&] { Think(); }));
    auto* line = dynamic_cast<UIEditBox*>(lobby->GetControl(kzvLobbyChatLine));
    // Typing is played in two steps: the text-changed event comes while the box holds just "/r ",
    // and Enter comes with the whole line. B must receive "back to you" from LobbyA, without the
    // "/r " and without having been named.
    line->SetText(UWideString("/r "));
    Trigger(lobby, kzvLobbyChatLine, kzvTriggerTextChanged);
    line->SetText(UWideString("/r back to you"));
    Trigger(lobby, kzvLobbyChatLine, kzvTriggerEnterKey);
    ASSERT_TRUE(Until([&] { return !privateLines.empty(); }, [&] { Think(); }));
    EXPECT_EQ(privateLines[0], "LobbyA:back to you");

    // A hosts with "AbC": the staging room takes "abc", not "AbC".
    Trigger(lobby, kzvLobbyHostButton, kzvTriggerReleased);
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineCreateGame; })) << Current();
    UIForm* create = manager->GetCurrentForm();
    dynamic_cast<UIEditBox*>(create->GetControl(kzvCreateGameName))->SetText(UWideString("Game of A"));
    // The argument is a row and not a player count: row 6 is the entry for two players, as the
    // check of mOnlineLastMaxPlayers further down shows.
    dynamic_cast<UIComboBox*>(create->GetControl(kzvCreateGameMaxPlayers))->SetCurrentSelection(6);
    // The box is ticked and given three cycles before the password is typed, so the form has
    // handled the tick by the time the text is set.
    dynamic_cast<UICheckBox*>(create->GetControl(kzvCreateGamePasswordCheck))->SetChecked(true);
    Cycles(3);
    dynamic_cast<UIEditBox*>(create->GetControl(kzvCreateGamePassword))->SetText(UWideString("AbC"));
    Trigger(create, kzvCreateGameCreate, kzvTriggerReleased);
    std::string staging;
    ASSERT_TRUE(Until(
        [&] {
            // The access object can be empty, which counts as "not yet". The lock is declared
            // after it and is therefore released first, and it is held for one poll only, not
            // while the forms and the kit client run.
            ZVGameSpy::Access online = ZVGameSpy::Acquire();
            if (!online) return false;
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            staging = online->StagingRoom();
            // Hosting once the room holds its limit and password.
            return !staging.empty() && online->Hosting();
        },
        [&] { Think(); }));
    // The wrong spelling is tried first, while B is still outside the room. The refusal of "AbC"
    // and the acceptance of "abc" together show that the password was lowered before it reached
    // the chat server.
    int wrong = -1, right = -1;
    chat->JoinRoom(staging, "AbC", [&](int r) { wrong = r; });
    ASSERT_TRUE(Until([&] { return wrong != -1; }, [&] { Think(); }));
    EXPECT_EQ(wrong, kJoinBadPassword);
    chat->JoinRoom(staging, "abc", [&](int r) { right = r; });
    ASSERT_TRUE(Until([&] { return right != -1; }, [&] { Think(); }));
    EXPECT_EQ(right, kJoinOk);
    EXPECT_EQ(gRegistrySettings.mOnlineLastMaxPlayers, 2);

    // The lobby's game record gives the start its match key; leaving the
    // game's lobby withdraws the game.
    std::string key;
    ASSERT_TRUE(Until(
        [&] {
            ZVGameSpy::Access online = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            key = online->HostedMatchKey();
            return !key.empty();
        },
        [&] { Think(); }));
    EXPECT_EQ(key.size(), 8u);
    {
        // No cycle runs between the withdrawal and the checks, so the hosting flag, the room name
        // and the match key must all be cleared by the call itself.
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->WithdrawHostedGame();
        EXPECT_FALSE(online->Hosting());
        EXPECT_TRUE(online->StagingRoom().empty());
        EXPECT_TRUE(online->HostedMatchKey().empty());
    }
}

}  // namespace

namespace {

// Stopping the chat server alone must bring up the message form, with the lobby form gone from the
// stack and the log-on form still on it.
TEST_F(OnlineLobbyRoad, TheChatServerLostLeadsFromTheChatLobbyBackToTheLogOnForm)
{
    ASSERT_NO_FATAL_FAILURE(SignInToLobby());
    servers->StopChat();
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineMessage; })) << Current();
    EXPECT_EQ(Text(manager->GetCurrentForm()->GetControl(kzvOnlineMessageText)),
              static_cast<const char*>(ZVScreenText(34530)));
    EXPECT_FALSE(manager->IsFormOnStack(lobbyForm));
    EXPECT_TRUE(manager->IsFormOnStack(logonForm));
}

}  // namespace

namespace {

// The same way back as for a lost chat server, but the message must be a different text, 34127
// instead of 34530, so the two losses are told apart.
TEST_F(OnlineLobbyRoad, TheLobbyLostLeadsFromTheChatLobbyBackToTheLogOnFormWithItsText)
{
    ASSERT_NO_FATAL_FAILURE(SignInToLobby());
    servers->StopLobby();
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineMessage; })) << Current();
    EXPECT_EQ(Text(manager->GetCurrentForm()->GetControl(kzvOnlineMessageText)),
              static_cast<const char*>(ZVScreenText(34127)));
    EXPECT_FALSE(manager->IsFormOnStack(lobbyForm));
    EXPECT_TRUE(manager->IsFormOnStack(logonForm));
}

}  // namespace
