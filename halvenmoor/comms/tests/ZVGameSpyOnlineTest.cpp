// The glue against a real lobby and chat server on 127.0.0.1: it logs on
// through its own threads and meets a client of the kit through automatch.
#include "halvenmoor/comms/ZVGameSpy.h"

#include "platform/online/tests/OnlineServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <mutex>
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
    void PlaySound(uint32_t id) override { Add("sound " + std::to_string(id)); }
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
    void MakeAccount(KitClient& c, const std::string& nick, bool logOn)
    {
        c.presence = std::make_unique<Presence>(c.link);
        ChatCallbacks cb;
        cb.onConnected = [&c](bool ok) { c.connected = ok; };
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
}

}  // namespace
