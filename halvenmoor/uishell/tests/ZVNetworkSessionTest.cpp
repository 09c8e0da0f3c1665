// The network session's checks on the interface thread: names a player
// types, the address to join (compared with the C library's own reading of
// dotted addresses), the pause allowance and the games list's order and
// kept selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvane/network/NESynchronousCommunications.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

TEST(NetworkSession, NamesAPlayerOrGameMayHave)
{
    struct Case {
        const char* text;
        bool player;
        const char* message; // null: valid
    } cases[] = {
        {"Anna", true, nullptr},
        {"The Long Game", false, nullptr},
        {"Zoë Ærø 北京", true, nullptr},  // letters of any script
        {"", true, "10084"},
        {" Anna", true, "10085"},
        {"Anna ", true, "10082"},
        {"An  na", false, "10083"},
        {"An\\na", true, "10081"},
        {"An@na", true, "10081"},
        {"An\x7Fna", true, "10081"},
        {"An\x1Fna", true, "10081"},
        // A bad character is reported before the spaces.
        {" An@na ", true, "10081"},
        // The leading space before the trailing one, before the double one.
        {" a  b ", true, "10085"},
        {"a  b ", true, "10082"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UWideString message;
        const bool ok = ZVValidateSessionName(UWideString(c.text), c.player, message, nullptr);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(message, UWideString(c.message));
        }
    }
}

TEST(NetworkSession, MessagesNameTheFieldAndTheCharacter)
{
    EXPECT_EQ(ZVFillTextArguments(UWideString("The %s may not contain \"%s\"."), {UWideString("player name"), UWideString("@")}),
              UWideString("The player name may not contain \"@\"."));
    // Missing arguments leave nothing; other percent signs stay as they are.
    EXPECT_EQ(ZVFillTextArguments(UWideString("%s and %s, 100%d %n"), {UWideString("one")}),
              UWideString("one and , 100%d %n"));
}

// What the C library's inet_addr reads from each text (host byte order).
bool SystemAddresses(const std::vector<std::string>& texts, std::vector<uint32_t>& out)
{
    std::string command =
        "python3 -c 'import ctypes,socket,sys\n"
        "l=ctypes.CDLL(\"libc.so.6\")\n"
        "l.inet_addr.restype=ctypes.c_uint32\n"
        "for a in sys.argv[1:]: print(socket.ntohl(l.inet_addr(bytes.fromhex(a))))' ";
    for (const std::string& t : texts) {
        std::string hex;
        for (unsigned char c : t) {
            char b[3];
            std::snprintf(b, sizeof(b), "%02x", c);
            hex += b;
        }
        command += " '" + hex + "'";
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[64];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) out.push_back(static_cast<uint32_t>(std::stoul(line)));
    return ::pclose(pipe) == 0 && out.size() == texts.size();
}

TEST(NetworkSession, AddressesReadAsTheCLibraryReadsThem)
{
    const std::vector<std::string> texts = {
        "127.0.0.1", "127.1", "0x7f.1", "0177.0.0.1", "10.1.2", "3232235777", "255.255.255.255", "256.1.1.1",
        "1.2.3.4.5", "1.2.3.256", "1.65536", "1.2.65536", "0x", "08.1.1.1", "1..2.3", ".1.2.3", "1.2.3.", "",
        " 1.2.3.4", "1.2.3.4 trailing", "1.2.3.4x", "-1.2.3.4", "+1.2.3.4", "0xffffffff", "4294967296", "1.0xffffff",
        "0x100.1", "1.2.3.4\t", "99999999999999999999",
    };
    const uint32_t expected[] = {
        0x7F000001u, 0x7F000001u, 0x7F000001u, 0x7F000001u, 0x0A010002u, 0xC0A80101u, kzvNoAddress, kzvNoAddress,
        kzvNoAddress, kzvNoAddress, 0x01010000u, kzvNoAddress, kzvNoAddress, kzvNoAddress, kzvNoAddress,
        kzvNoAddress, kzvNoAddress, kzvNoAddress, kzvNoAddress, 0x01020304u, kzvNoAddress, kzvNoAddress,
        kzvNoAddress, 0xFFFFFFFFu, kzvNoAddress, 0x01FFFFFFu, kzvNoAddress, 0x01020304u, kzvNoAddress,
    };
    ASSERT_EQ(texts.size(), std::size(expected));
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(ZVParseDottedAddress(texts[i]), expected[i]) << texts[i];
    std::vector<uint32_t> system;
    if (!SystemAddresses(texts, system)) GTEST_SKIP() << "python3 with ctypes is not available";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(ZVParseDottedAddress(texts[i]), system[i]) << texts[i];
}

TEST(NetworkSession, TheFifthPauseOfAMultiplayerGameIsRefused)
{
    for (uint32_t count = 0; count <= 3; ++count) EXPECT_TRUE(ZVMayPauseGame(count, true, false)) << count;
    EXPECT_FALSE(ZVMayPauseGame(4, true, false));
    EXPECT_TRUE(ZVMayPauseGame(40, false, false));
    EXPECT_FALSE(ZVMayPauseGame(0, false, true));
}

TEST(NetworkSession, TheGamesListKeepsItsSelectionAsLinesMove)
{
    const UWideString selected("Middle game");
    ZVGamesList list = ZVOrderGamesList({UWideString("Zebra"), UWideString("Middle game"), UWideString("Alpha")}, &selected);
    EXPECT_EQ(list.mLines, (std::vector<UWideString>{UWideString("Alpha"), UWideString("Middle game"), UWideString("Zebra")}));
    EXPECT_EQ(list.mSelected, 1);
    // A new game sorts in front: the selection follows its line.
    list = ZVOrderGamesList({UWideString("Zebra"), UWideString("Aardvark"), UWideString("Middle game"), UWideString("Alpha")},
                            &selected);
    EXPECT_EQ(list.mSelected, 2);
    // The selected game went away, or nothing was selected.
    EXPECT_EQ(ZVOrderGamesList({UWideString("Zebra")}, &selected).mSelected, -1);
    EXPECT_EQ(ZVOrderGamesList({UWideString("Zebra")}, nullptr).mSelected, -1);
}

} // namespace

namespace {

// A communications object that only says what it is and when it goes.
class FakeCommunications : public NESynchronousCommunications {
public:
    FakeCommunications(bool host, int* alive) : NESynchronousCommunications(0), mHost(host), mAlive(alive) { ++*mAlive; }
    ~FakeCommunications() override { --*mAlive; }
    void HandlePlayerRemoval() override {}
    uint32_t GetCurrentCommunicationsTick() override { return 0; }
    bool IsClient() override { return !mHost; }
    bool IsServer() override { return mHost; }
    long ProcessGuaranteedLocalUserInput(NEMessage*, uint8_t) override { return 0; }
    long ProcessLocalUserInput(NEMessage*, uint8_t) override { return 0; }
    long SearchForGame(bool) override { return 0; }
    void SetCurrentCommunicationsTick(uint32_t) override {}

private:
    bool mHost;
    int* mAlive;
};

class JoinOrHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVCommunications& c = ZVGetCommunications();
        c = ZVCommunications();
        c.makeHost = [this](const UWideString&) -> NESynchronousCommunications* {
            ++hostsMade;
            return hostStarts ? new FakeCommunications(true, &alive) : nullptr;
        };
        c.makeClient = [this]() -> NESynchronousCommunications* { return new FakeCommunications(false, &alive); };
        c.connect = [this](uint32_t mode, const UWideString& target, const UWideString&, const UWideString&) {
            connects.push_back(std::to_string(mode) + ":" + static_cast<const char*>(target));
            return true;
        };
        c.showError = [this](const UWideString& text, void (*onClose)(void*)) {
            shown.emplace_back(static_cast<const char*>(text));
            closeCallback = onClose;
        };
    }
    void TearDown() override
    {
        ZVGetCommunications().Replace(nullptr);
        ZVGetCommunications() = ZVCommunications();
        EXPECT_EQ(alive, 0);
    }
    void Run(uint32_t mode, const char* player, const char* target)
    {
        ZVAction* action = new ZVAJoinOrHostAGame(mode, UWideString(player), UWideString(target), UWideString(), true);
        action->Execute();
        action->Dereference();
    }

    int alive = 0;
    int hostsMade = 0;
    bool hostStarts = true;
    std::vector<std::string> connects;
    std::vector<std::string> shown;
    void (*closeCallback)(void*) = nullptr;
};

TEST_F(JoinOrHost, AHostThatCannotStartLeavesNoObjectAndItsCloseMakesAClient)
{
    ZVGetCommunications().Replace(new FakeCommunications(false, &alive));
    hostStarts = false; // the game port is taken
    Run(0, "Anna", "Evening game");
    EXPECT_EQ(ZVGetCommunications().mObject, nullptr);
    EXPECT_EQ(alive, 0); // the old client went
    EXPECT_EQ(shown, std::vector<std::string>{"10010"});
    EXPECT_TRUE(connects.empty());
    ASSERT_NE(closeCallback, nullptr);
    closeCallback(nullptr);
    EXPECT_TRUE(ZVGetCommunications().IsClient());
    EXPECT_EQ(alive, 1);
}

// The boot of a joining machine: the form on top goes unless kept, then
// the text (if any) is shown.
TEST_F(JoinOrHost, ABootedMachineLeavesTheFormOnTopAndIsToldWhy)
{
    std::vector<std::string> steps;
    ZVGetCommunications().popForm = [&] { steps.emplace_back("pop"); };
    ZVGetCommunications().showError = [&](const UWideString& text, void (*onClose)(void*)) {
        steps.emplace_back(static_cast<const char*>(text));
        EXPECT_EQ(onClose, nullptr);
    };
    struct Case {
        long text;
        bool keep;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {10011, false, {"pop", "10011"}},
        {0, false, {"pop"}},
        {10012, true, {"10012"}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        steps.clear();
        ZVAction* boot = new ZVABootClientFromCanceledGame(c.text, c.keep);
        boot->Execute();
        boot->Dereference();
        EXPECT_EQ(steps, c.steps) << c.text << " " << c.keep;
    }
}

TEST_F(JoinOrHost, HostingJoiningAndTheNamesChecksFirst)
{
    Run(0, "Anna", "Evening game");
    EXPECT_TRUE(ZVGetCommunications().IsHost());
    EXPECT_EQ(connects, std::vector<std::string>{"0:Evening game"});
    // Joining by address replaces the host by a client.
    Run(2, "Anna", "127.1");
    EXPECT_TRUE(ZVGetCommunications().IsClient());
    EXPECT_EQ(alive, 1);
    NESynchronousCommunications* client = ZVGetCommunications().mObject;
    // A client is kept for the next join.
    Run(1, "Anna", "Evening game");
    EXPECT_EQ(ZVGetCommunications().mObject, client);
    EXPECT_EQ(connects.back(), "1:Evening game");
    // A bad game name: no host, the reason shown, a client on close.
    Run(0, "Anna", "Evening  game");
    EXPECT_EQ(ZVGetCommunications().mObject, nullptr);
    EXPECT_EQ(shown.back(), "10083");
    EXPECT_EQ(connects.size(), 3u);
    // A bad player name: shown, nothing sent, nothing made.
    const int made = hostsMade;
    Run(0, " Anna", "Evening game");
    EXPECT_EQ(shown.back(), "10085");
    EXPECT_EQ(hostsMade, made);
    EXPECT_EQ(connects.size(), 3u);
}

} // namespace

namespace {

// The object's other readers learn of every change: none while the old one
// is deleted, then the new one; each step of a host giving way to a client.
TEST_F(JoinOrHost, EveryReplacementTellsTheReadersNoneBeforeTheOldObjectGoes)
{
    std::vector<std::string> seen;
    ZVGetCommunications().publish = [&](NESynchronousCommunications* current) {
        seen.push_back(current == nullptr ? "none" : current->IsServer() ? "host" : "client");
        seen.back() += " with " + std::to_string(alive) + " alive";
    };
    ZVGetCommunications().Replace(new FakeCommunications(true, &alive));
    Run(1, "Anna", "Evening game"); // a join: the host gives way to a client
    ZVGetCommunications().publish = nullptr;
    const std::vector<std::string> expected = {"none with 1 alive", "host with 1 alive", // the host
                                               "none with 1 alive", "none with 0 alive", // the host goes
                                               "none with 1 alive", "client with 1 alive"}; // the client
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(connects, std::vector<std::string>{"1:Evening game"});
}

} // namespace

namespace {

// A session as the pause action sees it: the host's state and the world's
// players (index → slot, pause count, out of game), with every change the
// action makes written to a log.
class UserPause : public ::testing::Test {
protected:
    struct Player {
        uint8_t slot;
        uint32_t pauses;
        bool out;
    };

    void SetUp() override
    {
        ZVPauseServices& s = ZVGetPauseServices();
        s.isHost = [this] { return host; };
        s.sessionStarted = [this] { return started; };
        s.multiplayer = [this] { return multiplayer; };
        s.userPaused = [this] { return userPaused; };
        s.setUserPaused = [this](bool paused) { userPaused = paused; };
        s.localPlayer = [] { return 1u; };
        s.localPlayerPlaying = [this] { return localPlaying; };
        s.findPlayer = [this](uint32_t index, uint8_t& slot, uint32_t& pauses, bool& out) {
            if (index >= players.size()) return false;
            slot = players[index].slot;
            pauses = players[index].pauses;
            out = players[index].out;
            return true;
        };
        s.countPause = [this](uint32_t index) { ++players[index].pauses; };
        s.pauseSession = [this](uint8_t slot, bool pause) {
            log.push_back((pause ? "pause " : "resume ") + std::to_string(slot));
        };
        s.announceRefusal = [this](uint32_t index) { log.push_back("refused " + std::to_string(index)); };
        s.sendPauseRequest = [this] { log.push_back("request"); };
    }
    void TearDown() override { ZVGetPauseServices() = ZVPauseServices(); }

    std::string Run(uint32_t player)
    {
        log.clear();
        ZVAUserPauseGame(player).Execute();
        std::string joined;
        for (const std::string& line : log) joined += (joined.empty() ? "" : ", ") + line;
        return joined;
    }

    bool host = true, started = true, multiplayer = true, userPaused = false, localPlaying = true;
    // Nature, the host's player, a client's player.
    std::vector<Player> players = {{255, 0, false}, {254, 0, false}, {3, 0, false}};
    std::vector<std::string> log;
};

TEST_F(UserPause, AMultiplayerPlayerPausesFourTimesAndTheFifthIsAnnounced)
{
    for (uint32_t round = 1; round <= 4; ++round) {
        EXPECT_EQ(Run(2), "pause 3") << round;
        EXPECT_TRUE(userPaused);
        EXPECT_EQ(players[2].pauses, round);
        // The same request again ends the pause; resuming is never counted.
        EXPECT_EQ(Run(2), "resume 3") << round;
        EXPECT_FALSE(userPaused);
        EXPECT_EQ(players[2].pauses, round);
    }
    EXPECT_EQ(Run(2), "refused 2");
    EXPECT_FALSE(userPaused);
    // The host's own player still may; once the local player has quit a
    // refusal is no longer announced.
    EXPECT_EQ(Run(1), "pause 254");
    EXPECT_EQ(Run(1), "resume 254");
    localPlaying = false;
    EXPECT_EQ(Run(2), "");
    // A game the user paused is resumed whoever asks, even a player that
    // may no longer pause.
    userPaused = true;
    EXPECT_EQ(Run(2), "resume 3");
}

TEST_F(UserPause, OnlyTheStartedHostActsAndOnlyForAPlayerThatMayPause)
{
    struct Case {
        const char* what;
        bool host, started, multiplayer;
        uint32_t player, pauses;
        bool out;
        const char* log;
    } cases[] = {
        {"a client", false, true, true, 2, 0, false, ""},
        {"before the first tick", true, false, true, 2, 0, false, ""},
        {"no such player", true, true, true, 7, 0, false, ""},
        {"one machine: no limit", true, true, false, 1, 40, false, "pause 254"},
        {"out of the game", true, true, false, 1, 0, true, "refused 1"},
        {"out of a network game", true, true, true, 2, 0, true, "refused 2"},
    };
    for (const Case& c : cases) {
        host = c.host;
        started = c.started;
        multiplayer = c.multiplayer;
        userPaused = false;
        for (Player& p : players) p = {p.slot, c.pauses, c.out};
        EXPECT_EQ(Run(c.player), c.log) << c.what;
        EXPECT_EQ(userPaused, std::string(c.log).rfind("pause", 0) == 0) << c.what;
    }
}

TEST_F(UserPause, AClientAsksTheHostOnceTheSessionHasStarted)
{
    host = false;
    started = false;
    ZVRequestPause(0);
    EXPECT_TRUE(log.empty());
    started = true;
    ZVRequestPause(0);
    ZVUIEMGPauseGame(2).ProcessEvent(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"request", "request"}));
}

} // namespace
