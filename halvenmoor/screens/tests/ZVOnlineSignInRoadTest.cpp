// The road into the online service on the built forms, against a real lobby
// and chat server on 127.0.0.1: the log-on form's account reaches the
// nickname form, the chosen nickname the welcome form, which lists the
// group rooms and shows what is said in the title room.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <chrono>
#include <functional>
#include <thread>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "platform/online/tests/OnlineServers.h"

using namespace platform::online;

namespace {

// Signs a player in through the built forms against a lobby and a chat server on this machine,
// then checks what the welcome form shows and where the forms lead when a server is lost. Two
// clients take part: the game's online object, worked by the forms, and the kit's own link and
// presence, which make the accounts and later speak in the title room. Everything waits in Until,
// which runs an interface cycle, gives the kit client its turn and tests the condition. The
// servers are made once for the suite, while the forms, settings and online object are set up for
// each test.
class OnlineSignInRoad : public BuiltFormsFixture {
protected:
    static void SetUpTestSuite() { servers = new online_test::OnlineServers(); }
    static void TearDownTestSuite()
    {
        delete servers;
        servers = nullptr;
    }
    void SetUp() override
    {
        // If the servers did not start, each test stops here with their error text, before any
        // form is loaded.
        ASSERT_TRUE(servers->Ok()) << servers->error;
        registry = servers->certs.dir + "/registry";
        std::filesystem::create_directories(registry);
        setenv("CORVANE_REGISTRY_DIR", registry.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormMultiplayer, kzvFormOnlineLogon, kzvFormOnlineNickname,
                                                kzvFormOnlineWelcome, kzvFormOnlineMessage},
                                               false, true));
        ZVInstallPlayWiringOnline(*ui);
        // The port is taken from the running servers and joined to the host as text, since the
        // setting holds one address string.
        gRegistrySettings.mOnlineLobbyAddress = ("127.0.0.1:" + std::to_string(servers->controlPort)).c_str();
        // The game and the kit client have to accept the same certificate authority. Trust() gives
        // this file to the kit client.
        gRegistrySettings.mOnlineLobbyAuthority = servers->certs.caCert.c_str();
        gRegistrySettings.mOnlineTitleKey = "vLm4rQ";
    }
    void TearDown() override
    {
        // The online object goes first, while the wiring and the forms it works with are still
        // there.
        ZVGameSpy::Destroy();
        ZVRemovePlayWiringOnline();
        manager->PopAll();
        Cycles(4);
        UnloadBuiltForms();
        unsetenv("CORVANE_REGISTRY_DIR");
    }
    // Runs the interface until done (or 20 s), the kit client's link too.
    bool Until(const std::function<bool()>& done, const std::function<void()>& also = {})
    {
        // Uses the steady clock so that a change of the system time can neither stretch nor cut
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Cycles(1);
            // Runs before the condition is tested, so an answer the kit client takes in this round
            // ends the wait in the same round.
            if (also) also();
            if (done()) return true;
            // Leaves the processor to the server processes between rounds instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    unsigned long Current() const
    {
        UIForm* form = manager->GetCurrentForm();
        // With no form on the stack this gives 0, so a wait for a form goes on instead of reading
        // through a null pointer.
        return form != nullptr ? form->GetFormID() : 0;
    }

    static TlsClientSettings Trust()
    {
        TlsClientSettings s;
        s.authorityFile = servers->certs.caCert;
        return s;
    }

    // The account, made by a client of the kit (with a second one that
    // speaks later), signed in through the log-on and nickname forms up to
    // the welcome form with its rooms listed.
    void SignInToWelcome()
    {
        // The callbacks write into these locals by reference, so the function waits for each
        // answer it needs before it goes on.
        bool welcomed = false;
        std::string error;
        ASSERT_TRUE(link->Connect("127.0.0.1", servers->controlPort, Trust(), "velmora", "vLm4rQ",
                                  "1", [&](bool ok, const std::string&, const LobbyWelcome&) { welcomed = ok; }, &error));
        ASSERT_TRUE(Until([&] { return welcomed; }, [&] { presence.Think(); }));
        // -1 means that no answer has come yet. Any other value ends the wait, and the check after
        // it tells success from failure.
        int result = -1;
        presence.CreateAccount("road@example.org", "pw", "RoadA", [&](int r, uint32_t) { result = r; });
        presence.CreateAccount("talk@example.org", "pw", "RoadTalk", [](int, uint32_t) {});
        ASSERT_TRUE(Until([&] { return result != -1; }, [&] { presence.Think(); }));
        ASSERT_EQ(result, kPresenceOk);

        UIForm* logon = manager->GetFormByID(kzvFormOnlineLogon);
        ASSERT_NE(logon, nullptr);
        ZVBindFormOpenEvent(logon, new ZVUIEGSLSEOpen);
        manager->Push(logon, false);
        Cycles(4);
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonAccountBox))->SetText(UWideString("road@example.org"));
        dynamic_cast<UIEditBox*>(logon->GetControl(kzvLogonPasswordBox))->SetText(UWideString("pw"));
        Trigger(logon, kzvLogonButton, kzvTriggerReleased);
        // The kit client gets no turn here: the sign-in is done by the game's own client, which
        // the interface cycles drive.
        ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineNickname; })) << Current();
        UIForm* nicks = manager->GetCurrentForm();
        auto* list = dynamic_cast<UILBString*>(nicks->GetControl(kzvNicknameList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetLineCount(), 1u);
        list->ChangeSelectionIndex(0, false, true);
        Trigger(nicks, kzvNicknameChooseButton, kzvTriggerReleased);
        ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineWelcome; })) << Current();
        UIForm* welcome = manager->GetCurrentForm();
        auto* rooms = dynamic_cast<UILBString*>(welcome->GetControl(kzvWelcomeRoomList));
        // The list starts with a single waiting line, so the rooms are counted only once the Join
        // button shows that they have been filled in.
        ASSERT_TRUE(Until([&] { return welcome->GetControl(kzvWelcomeJoinButton)->GetDisplayMode() == 1; }));
        EXPECT_EQ(rooms->GetLineCount(), 3u) << "the three group rooms";
        // Handed on through members, because the fatal assertions above need a function that
        // returns void.
        welcomeForm = welcome;
        logonForm = logon;
    }

    static inline online_test::OnlineServers* servers = nullptr;
    std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
    // Built from link, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    Presence presence{link};
    UIForm* welcomeForm = nullptr;
    UIForm* logonForm = nullptr;
    std::string registry;
};

TEST_F(OnlineSignInRoad, TheAccountLeadsThroughTheNicknameToTheWelcomeFormUntilTheLobbyGoes)
{
    ASSERT_NO_FATAL_FAILURE(SignInToWelcome());
    UIForm* welcome = welcomeForm;
    UIForm* logon = logonForm;
    // A line said in the title room shows in the chat box.
    bool connected = false;
    std::string error;
    int logged = -1;
    presence.Logon("talk@example.org", "pw", "RoadTalk", [&](int r, uint32_t) { logged = r; });
    ASSERT_TRUE(Until([&] { return logged != -1; }, [&] { presence.Think(); }));
    ChatCallbacks cb;
    cb.onConnected = [&](bool ok) { connected = ok; };
    ChatPeer chat(cb);
    // The chat password comes from presence, so this has to follow the answered logon above.
    ASSERT_TRUE(chat.Connect("127.0.0.1", servers->chatPort, Trust(), presence.ChatPassword(),
                             "RoadTalk", &error));
    ASSERT_TRUE(Until([&] { return connected; }, [&] { chat.Think(); }));
    int joined = -1;
    chat.JoinRoom(ZVGameSpy::kTitleRoom, {}, [&](int r) { joined = r; });
    ASSERT_TRUE(Until([&] { return joined != -1; }, [&] { chat.Think(); }));
    ASSERT_TRUE(chat.SendRoomMessage(ZVGameSpy::kTitleRoom, "hello /r255#all"));
    ASSERT_TRUE(Until([&] { return Text(welcome->GetControl(kzvWelcomeChatBox)).find("hello") != std::string::npos; },
                      [&] { chat.Think(); }));
    // In form text a slash starts a code and a doubled one stands for itself, so "/r255#" arrives
    // as "//r255#" and colours nothing.
    EXPECT_NE(Text(welcome->GetControl(kzvWelcomeChatBox)).find("hello //r255#all"), std::string::npos)
        << "shown literally: " << Text(welcome->GetControl(kzvWelcomeChatBox));

    // A private line shows in red after the sender and its mark.
    ASSERT_TRUE(chat.SendPlayerMessage("RoadA", "psst"));
    ASSERT_TRUE(Until([&] { return Text(welcome->GetControl(kzvWelcomeChatBox)).find("psst") != std::string::npos; },
                      [&] { chat.Think(); }));
    const std::string box = Text(welcome->GetControl(kzvWelcomeChatBox));
    EXPECT_NE(box.find("RoadTalk"), std::string::npos) << box;
    // Here the code is the form's own and has a single slash: full red, no green or blue, directly
    // before the words.
    EXPECT_NE(box.find("/r255/g0/b0#psst"), std::string::npos) << box;

    // The lobby gone: back on the log-on form, which tells why.
    servers->StopLobby();
    // Only the lobby was stopped, so the chat client still gets its turn while the game notices
    // the loss.
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineMessage; }, [&] { chat.Think(); })) << Current();
    UIForm* message = manager->GetCurrentForm();
    EXPECT_EQ(Text(message->GetControl(kzvOnlineMessageText)), static_cast<const char*>(ZVScreenText(34127)));
    EXPECT_FALSE(manager->IsFormOnStack(welcome));
    EXPECT_TRUE(manager->IsFormOnStack(logon));
}

TEST_F(OnlineSignInRoad, TheChatServerLostLeadsBackToTheLogOnForm)
{
    ASSERT_NO_FATAL_FAILURE(SignInToWelcome());
    kill(servers->chatPid, SIGTERM);
    ReapChildProcess(servers->chatPid, 10);
    // After reaping, the system may give the number to another process, so it must not be used as
    // the server's any more.
    servers->chatPid = -1;
    ASSERT_TRUE(Until([&] { return Current() == kzvFormOnlineMessage; })) << Current();
    // Another text than the one for a lost lobby, which is 34127, though both losses lead back to
    // the same form.
    EXPECT_EQ(Text(manager->GetCurrentForm()->GetControl(kzvOnlineMessageText)),
              static_cast<const char*>(ZVScreenText(34530)));
    EXPECT_FALSE(manager->IsFormOnStack(welcomeForm));
    EXPECT_TRUE(manager->IsFormOnStack(logonForm));
}

}  // namespace
