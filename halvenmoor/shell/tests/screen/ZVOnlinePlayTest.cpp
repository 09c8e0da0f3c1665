// Two players of the online service through the program on screen, two
// processes under one display (halvenmoor_online_peer) against the lobby
// server and the chat server started on 127.0.0.1: each creates an account
// on the account form, which signs it in; each chooses its nickname and
// enters the first group room from the welcome form, and a line A says in
// the chat lobby shows in B's chat box under A's nickname. A hosts a game
// of two with the password "AbC"; B finds it in the chat lobby's list,
// joins it typing "ABC", and both reach the game's lobby; A starts and both
// are in the game. Before hosting, B whispers to A ("/w PeerAnna hi"),
// which shows on A in the private colour; C, a client of the kit run by the
// test whose profile A's ignore list holds, whispers to A and speaks in the
// room: B hears C's line, A shows neither, though it shows the line B says
// after hearing C's. A asks B to be buddies from the menu on B's line in
// the room's list; B agrees on the request form, and A's buddy list shows B
// on line. In the game B resigns from the in-game menu after thirty seconds
// of game time (ten in the sanitizer build, for the time of its runs): A has won, and both leave; A's post-game summary stays
// until its Exit, which goes back to the chat lobby. The lobby server's store holds
// the three accounts and the ratings the host's report gave (1016 for A,
// 984 for B), which its ladder page lists.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "corvane/network/tests/NETestPorts.h"
#include "platform/online/ChatPeer.h"
#include "platform/online/HttpGet.h"
#include "platform/online/LobbyConnection.h"
#include "platform/online/Presence.h"
#include "platform/online/tests/OnlineServers.h"
#include "platform/tests/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The peer program of the staged program folder; empty, with `why`, when
// there is no display or the folder is not staged whole.
fs::path StagedPeer(std::string& why)
{
    if (std::getenv("DISPLAY") == nullptr) {
        why = "no display";
        return {};
    }
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/lobbyd", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !fs::exists(std::string(game) + part)) {
            why = "the program folder is not staged whole";
            return {};
        }
    if (!fs::exists("/usr/sbin/ngircd")) {
        why = "no chat server";
        return {};
    }
    return fs::path(game) / ".." / "tests" / "halvenmoor_online_peer";
}

// The game seconds B plays before it resigns: thirty, but ten in the
// sanitizer build of every run, whose display chain has no time to spare.
#ifdef NDEBUG
constexpr int kResignSeconds = 30;
#else
constexpr int kResignSeconds = 10;
#endif

// A profile of its own for each program: played in a window (two
// full-screen programs would take the one display from each other), the
// online service at the test's lobby server, its certificate checked
// against the test's authority, the game on ports of the test's own (the
// machine's other tests host games too); the ignore list holds `ignored`
// when it is not 0.
std::map<std::string, std::string> PeerEnvironment(const fs::path& folder, const std::string& role,
                                                   const online_test::OnlineServers& servers, uint16_t port,
                                                   uint32_t ignored = 0)
{
    const fs::path profile = folder / role;
    fs::create_directories(profile);
    std::ofstream settings(profile / "current-user.reg");
    settings << "# Settings of Velmora, one registry root. Written by the program.\nvelmora-registry\t1\n"
                "key\tSoftware\nkey\tSoftware\\Tavik\nkey\tSoftware\\Tavik\\Velmora\n"
                "dword\tFull Screen Mode\t0\n"
             << "string\tOnline Lobby Address\t127.0.0.1:" << servers.controlPort << "\n"
             << "string\tOnline Lobby Authority\t" << servers.certs.caCert << "\n";
    if (ignored != 0)
        settings << "key\tSoftware\\Tavik\\Velmora\\GameSpy Ignorees\ndword\tIgnoree_000\t" << ignored << "\n"
                 << "end\t4\t4\n";
    else
        settings << "end\t3\t3\n";
    settings.close();
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        {"CORVANE_REGISTRY_DIR", profile.string()},
        {"XDG_CONFIG_HOME", profile.string()},
        {"XDG_DATA_HOME", profile.string()},
        {"HALVENMOOR_PLAY_TRACE", (profile / "trace.txt").string()},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ZV_ONLINE_EXCHANGE", folder.string()},
        {"ZV_ONLINE_RESIGN_SECONDS", std::to_string(kResignSeconds)},
        {"CORVANE_LANWARD_GAME_PORT", std::to_string(port)},
        {"CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1)},
        // The leak checker's tracer trips over the unloaded plug-ins'
        // thread-local blocks at exit.
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"},
    };
}

// A kept picture against its reference (halvenmoor/shell/tests/screen/
// reference, made by scripts/make-reference-shots): at most 2 % of the
// averaged pixels more than 48 apart in a channel. The forms hold still (no
// scene moves behind them), so that is room for the rasterizer and a few
// lines of a list or chat filled a little sooner or later (a line is some
// 0.3 %), not for the wrong form (the welcome form and the chat lobby, alike
// in their frames, differ in some 8 %). Empty when alike, when there is no
// reference, or while the references are being remade (ZV_SHOTS_UNCHECKED);
// else what the comparison said.
std::string UnlikeItsReference(const fs::path& kept)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    if (std::getenv("ZV_SHOTS_UNCHECKED") != nullptr || source == nullptr) return {};
    const fs::path folder = fs::path(source) / "halvenmoor" / "shell" / "tests" / "screen";
    const fs::path reference = folder / "reference" / (kept.stem().string() + ".png");
    if (!fs::exists(reference)) return {};
    if (!fs::exists(kept)) return kept.filename().string() + " was not kept";
    const std::string command = "/usr/bin/python3 '" + (folder / "shots.py").string() + "' compare '" +
                                reference.string() + "' '" + kept.string() + "' 48 0.02 2>&1";
    std::string said;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
        status = ::pclose(pipe);
    }
    return status == 0 ? std::string() : kept.filename().string() + " is not like its reference: " + said;
}

// Notes start with "!"; any other line of a program's log is an error it
// reported.
void ExpectNothingReported(const fs::path& folder, std::initializer_list<const char*> roles = {"A", "B"})
{
    for (const char* role : roles) {
        std::istringstream lines(ReadAll(folder / (std::string(role) + ".log")));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '!') ADD_FAILURE() << role << " reported: " << line;
    }
}

// The lines sqlite3 prints for a query of the lobby server's store.
std::string Query(const std::string& database, const std::string& sql, const fs::path& out)
{
    const pid_t child = SpawnChildProcess({"/usr/bin/sqlite3", database, sql}, {}, out.string(), true);
    if (child < 0 || ReapChildProcess(child, 20) != 0) return "sqlite3 failed: " + ReadAll(out);
    return ReadAll(out);
}

// The body of a page of the lobby server's web service ("failed: ..." when
// none came).
std::string LobbyPage(const online_test::OnlineServers& servers, const std::string& path)
{
    platform::online::HttpGet http;
    platform::online::HttpResult got;
    bool done = false;
    http.Get("http://127.0.0.1:" + std::to_string(servers.httpPort) + path, {},
             [&](const platform::online::HttpResult& result) {
                 got = result;
                 done = true;
             });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done && std::chrono::steady_clock::now() < end) {
        http.Think();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done || !got.ok || got.status != 200) return "failed: " + got.error;
    return got.body;
}

bool Marked(const fs::path& folder, const std::string& name) { return fs::exists(folder / name); }

// A third player, a client of the service's kit alone: it makes its account,
// signs in and joins the chat server under its nickname. Its thread then
// enters the first group room once B is in the chat lobby, and once B has
// whispered it whispers to A and speaks in the room.
class KitPlayer {
public:
    KitPlayer(const online_test::OnlineServers& servers, const std::string& nick) { Start(servers, nick); }
    ~KitPlayer() { Finish(); }
    void Finish()
    {
        stop = true;
        if (worker.joinable()) worker.join();
    }
    void Play(const fs::path& folder)
    {
        worker = std::thread([this, folder] {
            if (!Until([&] { return Marked(folder, "B-lobby") || stop; }, 200) || stop) return;
            int joined = -1;
            chat->JoinRoom("#vg-1", {}, [&](int r) { joined = r; });
            if (!Until([&] { return joined != -1; }) || joined != platform::online::kJoinOk) return Fail("room not joined");
            steps += "joined\n";
            if (!Until([&] { return Marked(folder, "B-whispered") || stop; }, 200) || stop) return;
            if (!chat->SendPlayerMessage("PeerAnna", "psst from Carl") || !chat->SendRoomMessage("#vg-1", "Carl here"))
                return Fail("not sent");
            steps += "spoke\n";
            Until([&] { return stop.load(); }, 300);
        });
    }

    std::string error, steps;
    uint32_t profile = 0;

private:
    void Start(const online_test::OnlineServers& servers, const std::string& nick)
    {
        platform::online::TlsClientSettings trust;
        trust.authorityFile = servers.certs.caCert;
        presence = std::make_unique<platform::online::Presence>(link);
        platform::online::ChatCallbacks callbacks;
        callbacks.onConnected = [this](bool ok) { connected = ok; };
        chat = std::make_unique<platform::online::ChatPeer>(callbacks);
        bool welcomed = false;
        if (!link->Connect("127.0.0.1", servers.controlPort, trust, "velmora", "vLm4rQ", "1",
                           [&](bool ok, const std::string&, const platform::online::LobbyWelcome&) { welcomed = ok; },
                           &error) ||
            !Until([&] { return welcomed; }))
            return Fail("no welcome from the lobby");
        const std::string email = "carl@example.org";
        int result = -1;
        presence->CreateAccount(email, "Pass-C3", nick, [&](int r, uint32_t) { result = r; });
        if (!Until([&] { return result != -1; }) || result != platform::online::kPresenceOk)
            return Fail("no account");
        result = -1;
        presence->Logon(email, "Pass-C3", nick, [&](int r, uint32_t) { result = r; });
        if (!Until([&] { return result != -1; }) || result != platform::online::kPresenceOk)
            return Fail("no log-on");
        if (!chat->Connect("127.0.0.1", servers.chatPort, trust, presence->ChatPassword(), nick, &error) ||
            !Until([&] { return connected.load(); }))
            return Fail("no chat");
        // Others find the profile of the nickname in use.
        result = -1;
        presence->ClaimNick(chat->Nick(), [&](int r) { result = r; });
        if (!Until([&] { return result != -1; })) return Fail("nickname not claimed");
        profile = presence->Profile();
    }
    // Runs the kit's connections until done or the time is up.
    bool Until(const std::function<bool()>& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            presence->Think();
            chat->Think();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void Fail(const std::string& why)
    {
        if (error.empty()) error = why;
    }
    std::shared_ptr<platform::online::LobbyConnection> link = std::make_shared<platform::online::LobbyConnection>();
    std::unique_ptr<platform::online::Presence> presence;
    std::unique_ptr<platform::online::ChatPeer> chat;
    std::atomic<bool> connected{false}, stop{false};
    std::thread worker;
};

TEST(OnlinePlay, TwoProgramsSignUpTalkAndStartAPasswordGameOfTwo)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    online_test::OnlineServers servers;
    ASSERT_TRUE(servers.Ok()) << servers.error;
    const fs::path folder = fs::temp_directory_path() / ("online-play-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const uint16_t port = netest::FreePorts(2);
    KitPlayer carl(servers, "Carl");
    ASSERT_TRUE(carl.error.empty() && carl.profile != 0) << carl.error;
    carl.Play(folder);

    // A first; B once A is in the chat lobby (one program's window coming
    // up takes the pointer from the other's) or has given up.
    // Each program keeps a picture at each step a player looks at, in the
    // build's test folder beside the play-through's.
    for (const auto& old : fs::directory_iterator(fs::current_path()))
        if (old.path().filename().string().rfind("online-", 0) == 0 && old.path().extension() == ".bmp")
            fs::remove(old.path());
    auto withShots = [](std::map<std::string, std::string> env) {
        env["ZV_ONLINE_SHOTS"] = fs::current_path().string();
        return env;
    };
    const pid_t a = SpawnChildProcess({peer.string(), "A", (folder / "A.result").string()},
                                      withShots(PeerEnvironment(folder, "A", servers, port, carl.profile)),
                                      (folder / "A.log").string());
    for (int waited = 0; waited < 900 && !fs::exists(folder / "A-lobby") && !fs::exists(folder / "A.result"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t b = SpawnChildProcess({peer.string(), "B", (folder / "B.result").string()},
                                      withShots(PeerEnvironment(folder, "B", servers, port)), (folder / "B.log").string());
    // B's time grows with the game time it plays before it resigns.
    const int bStatus = ReapChildProcess(b, 140 + kResignSeconds);
    const int aStatus = ReapChildProcess(a, 60);

    const std::string signIn = "main menu\nmultiplayer\nlog-on form\naccount form\naccount typed\nagreement ticked\n"
                               "signed in\nnickname selected\nwelcome form\nroom selected\nchat lobby\n";
    EXPECT_EQ(ReadAll(folder / "A.result"), signIn + "B in the lobby\nB listed\nline typed\nline sent\nB heard it\n"
                                                    "B's whisper shown\nB's line after C's shown\nnothing of C's shown\n"
                                                    "B's line found\nbuddy asked\nrequest sent shown\nmessage closed\nB agreed\nB online among buddies\n"
                                                    "room's players again\n"
                                                    "create-game form\ntwo players\npassword typed\ngame lobby\n"
                                                    "B joined\nin game\nB in game\nB resigned\nwon\nleft the game\n"
                                                    "post-game summary\nsummary stayed\nback in the chat lobby\n")
        << ReadAll(folder / "A.log");
    EXPECT_EQ(ReadAll(folder / "B.result"), signIn + "A's line heard\nsaid by A\nwhisper typed\n"
                                                    "whisper sent\nC's line heard\nline typed\nline sent\nbuddy request\nasked by A\n"
                                                    "agreed\nA hosting\ngame listed\ngame selected\n"
                                                    "password form\npassword typed\ngame lobby\nin game\nA in game\nplayed a while\nresigned\n"
                                                    "left the game\n") << ReadAll(folder / "B.log");
    EXPECT_EQ(aStatus, 0);
    EXPECT_EQ(bStatus, 0);
    ExpectNothingReported(folder);
    // A picture of every step looked at, on both.
    for (const char* shot : {"online-A-log-on-form.bmp", "online-A-account-typed.bmp", "online-A-room-selected.bmp",
                             "online-A-B-listed.bmp", "online-A-Bs-whisper-shown.bmp", "online-A-nothing-of-Cs-shown.bmp",
                             "online-A-B-online-among-buddies.bmp", "online-A-password-typed.bmp", "online-A-game-lobby.bmp",
                             "online-A-in-game.bmp", "online-A-won.bmp", "online-A-post-game-summary.bmp",
                             "online-B-As-line-heard.bmp", "online-B-buddy-request.bmp", "online-B-game-listed.bmp",
                             "online-B-password-typed.bmp", "online-B-game-lobby.bmp", "online-B-resigned.bmp"})
        EXPECT_TRUE(fs::exists(shot)) << shot;
    // The log-on form, the welcome form with its room chosen and the chat
    // lobby with both players as their reference pictures show them.
    for (const char* shot : {"online-A-log-on-form", "online-A-room-selected", "online-A-B-listed"}) {
        const std::string fault = UnlikeItsReference(fs::current_path() / (std::string(shot) + ".bmp"));
        EXPECT_TRUE(fault.empty()) << fault;
    }
    // Neither program waits for a new host outside a running game: not in
    // the chat lobby, not after leaving the game.
    for (const char* role : {"A", "B"}) {
        const std::string trace = ReadAll(folder / role / "trace.txt");
        EXPECT_EQ(trace.find("client notice 30621"), std::string::npos) << role << ": " << trace.substr(0, 4000);
    }
    carl.Finish();
    EXPECT_EQ(carl.steps, "joined\nspoke\n") << carl.error;

    // Both accounts were made through the forms, each with its nickname.
    const std::string database = servers.certs.dir + "/lobby.db";
    EXPECT_EQ(Query(database,
                    "SELECT a.email, p.nick FROM profiles p JOIN accounts a ON a.id = p.account ORDER BY p.nick;",
                    folder / "accounts.txt"),
              "carl@example.org|Carl\nanna@example.org|PeerAnna\nbodo@example.org|PeerBodo\n");
    // The game was reported: the winner gained what the loser lost.
    EXPECT_EQ(Query(database,
                    "SELECT p.nick, r.rating, r.games FROM ratings r JOIN profiles p ON p.id = r.profile ORDER BY p.nick;",
                    folder / "ratings.txt"),
              "PeerAnna|1016|1\nPeerBodo|984|1\n");
    // The ladder page lists both, the winner first.
    const std::string ladder = LobbyPage(servers, "/ladder");
    EXPECT_EQ(ladder.rfind("rank\tnick\trating\tgames\n1\tPeerAnna\t1016\t1\n2\t", 0), 0u) << ladder;
    EXPECT_NE(ladder.find("\tPeerBodo\t984\t1\n"), std::string::npos) << ladder;
    if (!HasFailure()) fs::remove_all(folder);
}

// The game of two of the test above, played otherwise and without the chat
// steps before it: each variant names the peers' switch, what each program
// reaches, and what the lobby server's store holds after the host's report
// (each player's how-ended, whether the report's authorisation held, the
// rating change; and the ratings).
std::map<uint32_t, uint32_t> Checksums(const fs::path& trace);

struct TwoProgramVariant {
    const char* name;
    // The lobby takes every host to be behind NAT, and A and B play from
    // addresses of their own (127.0.0.2 and 127.0.0.3).
    bool assumeNat;
    // B's program is killed once it has played ten game seconds.
    bool killClient;
    // The steps after the welcome form.
    std::string aSteps;
    std::string bSteps;
    const char* results;
    const char* ratings;
    // The two played in lock step: the same checksum at every tick both
    // computed (the NAT variant checks it besides).
    bool lockStep = false;
};

// The game of two hosted by A in the chat lobby and joined by B there.
const std::string kHostsFromTheChatLobby = "room selected\nchat lobby\nB in the lobby\nB listed\ncreate-game form\n"
                                           "two players\npassword typed\ngame lobby\nB joined\nin game\nB in game\n";
const std::string kJoinsFromTheChatLobby = "room selected\nchat lobby\nA hosting\ngame listed\ngame selected\npassword form\n"
                                           "password typed\ngame lobby\nin game\nA in game\n";

void PrintTo(const TwoProgramVariant& v, std::ostream* out) { *out << v.name; }

class OnlineTwoProgramVariant : public ::testing::TestWithParam<TwoProgramVariant> {};

TEST_P(OnlineTwoProgramVariant, PlaysAndIsReported)
{
    const TwoProgramVariant& variant = GetParam();
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    online_test::OnlineServers servers(variant.assumeNat);
    ASSERT_TRUE(servers.Ok()) << servers.error;
    const fs::path folder =
        fs::temp_directory_path() / ("online-" + std::string(variant.name) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const uint16_t port = netest::FreePorts(2);
    auto environment = [&](const char* role) {
        std::map<std::string, std::string> env = PeerEnvironment(folder, role, servers, port);
        env["ZV_ONLINE_VARIANT"] = variant.name;
        if (variant.assumeNat) env["CORVANE_LANWARD_BIND_ADDRESS"] = std::string(role) == "A" ? "127.0.0.2" : "127.0.0.3";
        return env;
    };
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
        for (int waited = 0; waited < seconds * 10 && !done(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done();
    };
    const pid_t a = SpawnChildProcess({peer.string(), "A", (folder / "A.result").string()}, environment("A"),
                                      (folder / "A.log").string());
    // A is in the chat lobby, or searching through automatch, first: it
    // hosts.
    waitFor([&] { return Marked(folder, "A-lobby") || Marked(folder, "A-searching") || Marked(folder, "A.result"); }, 90);
    const pid_t b = SpawnChildProcess({peer.string(), "B", (folder / "B.result").string()}, environment("B"),
                                      (folder / "B.log").string());
    if (variant.killClient) {
        // Gone at once, saying nothing to anybody.
        if (waitFor([&] { return Marked(folder, "B-played") || Marked(folder, "B.result") || Marked(folder, "A.result"); },
                    240) &&
            Marked(folder, "B-played"))
            kill(b, SIGKILL);
        std::ofstream(folder / "B-killed") << "killed\n";
    }
    const int bStatus = ReapChildProcess(b, 240);
    const int aStatus = ReapChildProcess(a, 120);

    const std::string signIn = "main menu\nmultiplayer\nlog-on form\naccount form\naccount typed\nagreement ticked\n"
                               "signed in\nnickname selected\nwelcome form\n";
    EXPECT_EQ(ReadAll(folder / "A.result"), signIn + variant.aSteps)
        << ReadAll(folder / "A.log");
    EXPECT_EQ(aStatus, 0);
    if (variant.killClient) {
        EXPECT_NE(bStatus, 0);
        ExpectNothingReported(folder, {"A"});
    } else {
        EXPECT_EQ(ReadAll(folder / "B.result"), signIn + variant.bSteps)
            << ReadAll(folder / "B.log");
        EXPECT_EQ(bStatus, 0);
        ExpectNothingReported(folder);
    }
    if (variant.assumeNat) {
        // The join's way was negotiated through the lobby's rendezvous,
        // which meets each side only from its own address: B joined A at
        // A's address, and the two played in lock step, the same checksum
        // at every tick both computed.
        const std::string lobbyLog = ReadAll(servers.certs.dir + "/lobbyd.log");
        size_t registered = 0;
        for (size_t at = lobbyLog.find("asks nat.register"); at != std::string::npos;
             at = lobbyLog.find("asks nat.register", at + 1))
            ++registered;
        EXPECT_GE(registered, 2u) << lobbyLog.substr(0, 4000);
        const std::string bTrace = ReadAll(folder / "B" / "trace.txt");
        EXPECT_NE(bTrace.find("joining 127.0.0.2:" + std::to_string(port) + " as "), std::string::npos)
            << bTrace.substr(0, 4000);
    }
    if (variant.assumeNat || variant.lockStep) {
        const std::map<uint32_t, uint32_t> aSums = Checksums(folder / "A" / "trace.txt");
        const std::map<uint32_t, uint32_t> bSums = Checksums(folder / "B" / "trace.txt");
        uint32_t common = 0;
        for (const auto& [tick, sum] : aSums) {
            const auto other = bSums.find(tick);
            if (other == bSums.end()) continue;
            ++common;
            EXPECT_EQ(sum, other->second) << "tick " << tick;
            if (sum != other->second) break;
        }
        EXPECT_GE(common, 15u);
    }
    const std::string database = servers.certs.dir + "/lobby.db";
    EXPECT_EQ(Query(database,
                    "SELECT p.nick, r.how_ended, r.verified, r.delta FROM results r "
                    "LEFT JOIN profiles p ON p.id = r.profile ORDER BY r.player;",
                    folder / "results.txt"),
              variant.results);
    EXPECT_EQ(Query(database,
                    "SELECT p.nick, r.rating, r.games FROM ratings r JOIN profiles p ON p.id = r.profile ORDER BY p.nick;",
                    folder / "ratings.txt"),
              variant.ratings);
    if (HasFailure()) fs::copy_file(servers.certs.dir + "/lobbyd.log", folder / "lobbyd.log", fs::copy_options::overwrite_existing);
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    OnlinePlay, OnlineTwoProgramVariant,
    ::testing::Values(
        // The game of the test above, B resigning, between two addresses
        // behind NAT.
        TwoProgramVariant{"nat", true, false,
                          kHostsFromTheChatLobby + "B resigned\nwon\nleft the game\npost-game summary\nsummary stayed\nback in the chat lobby\n",
                          kJoinsFromTheChatLobby + "played a while\nresigned\nleft the game\n", "PeerAnna|1|1|16\nPeerBodo|2|1|-16\n",
                          "PeerAnna|1016|1\nPeerBodo|984|1\n"},
        // B's program goes mid-game: the host drops B's player, whose
        // civilisation stays, undecided, and plays on. The game ends
        // undecided by the host's leave: only a decided end is reported,
        // so the store holds no result and no rating.
        TwoProgramVariant{"client-killed", false, true,
                          kHostsFromTheChatLobby + "B killed\nB dropped\nplayed on\nleft the game\n", "", "", ""},
        // The host resigns, a decided loss (how-ended 2, not 3: it was not
        // taken out of an undecided game), and leaves: B has won, and the
        // ratings change as for any game won and lost.
        TwoProgramVariant{"host-resigns", false, false, kHostsFromTheChatLobby + "played a while\nresigned\nB won\nleft the game\n",
                          kJoinsFromTheChatLobby + "A resigned\nwon\nleft the game\n", "PeerAnna|2|1|-16\nPeerBodo|1|1|16\n",
                          "PeerAnna|984|1\nPeerBodo|1016|1\n"},
        // The two meet through automatch from the welcome form: A, the
        // earlier searcher, hosts; both leave the waiting form for the game,
        // play in lock step, and B resigns.
        TwoProgramVariant{"automatch", false, false,
                          "automatch form\nmatched\nin game\nB in game\nB resigned\nwon\nleft the game\npost-game summary\n",
                          "automatch form\nmatched\nin game\nA in game\nplayed a while\nresigned\nleft the game\n",
                          "PeerAnna|1|1|16\nPeerBodo|2|1|-16\n", "PeerAnna|1016|1\nPeerBodo|984|1\n", true},
        // The same between 127.0.0.2 and 127.0.0.3 behind NAT: the partner
        // negotiates its way to the host through the lobby's rendezvous.
        TwoProgramVariant{"automatch-nat", true, false,
                          "automatch form\nmatched\nin game\nB in game\nB resigned\nwon\nleft the game\npost-game summary\n",
                          "automatch form\nmatched\nin game\nA in game\nplayed a while\nresigned\nleft the game\n",
                          "PeerAnna|1|1|16\nPeerBodo|2|1|-16\n", "PeerAnna|1016|1\nPeerBodo|984|1\n", true}),
    [](const ::testing::TestParamInfo<TwoProgramVariant>& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// The checksums a program's trace holds, by tick (the last one told for a
// tick that came twice).
std::map<uint32_t, uint32_t> Checksums(const fs::path& trace)
{
    std::map<uint32_t, uint32_t> sums;
    std::istringstream lines(ReadAll(trace));
    for (std::string line; std::getline(lines, line);) {
        unsigned long tick = 0, sum = 0;
        if (std::sscanf(line.c_str(), "checksum %lu %lu", &tick, &sum) == 2) sums[uint32_t(tick)] = uint32_t(sum);
    }
    return sums;
}

uint32_t LastTick(const fs::path& trace)
{
    const std::map<uint32_t, uint32_t> sums = Checksums(trace);
    return sums.empty() ? 0 : sums.rbegin()->first;
}

// Three programs in one online game, its host's program killed mid-game:
// A hosts a game of three from the chat lobby, B and D join it from the
// list, and once both have played ten game seconds the test kills A. The
// two left notice the host's silence, one hosts the game on, and the other
// comes back to it through a negotiation of the service with the cookie of
// its first join, from its game socket; the game then goes on ten game
// seconds more in lock step, the two machines' checksums equal at every
// tick both computed.
TEST(OnlinePlay, AfterTheHostsProgramIsKilledTheOtherTwoNegotiateTheirWayBackAndPlayOn)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    // Every host counts as behind NAT: each first join's way is negotiated
    // too, with the cookie that the way back uses again.
    online_test::OnlineServers servers(true);
    ASSERT_TRUE(servers.Ok()) << servers.error;
    const fs::path folder = fs::temp_directory_path() / ("online-host-loss-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const uint16_t port = netest::FreePorts(2);
    auto environment = [&](const char* role) {
        std::map<std::string, std::string> env = PeerEnvironment(folder, role, servers, port);
        env["ZV_ONLINE_HOST_LOSS"] = "1";
        return env;
    };
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
        for (int waited = 0; waited < seconds * 10 && !done(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done();
    };
    // One after the other, each once the last is in the chat lobby (one
    // program's window coming up takes the pointer from the other's).
    const pid_t a = SpawnChildProcess({peer.string(), "A", (folder / "A.result").string()}, environment("A"),
                                      (folder / "A.log").string());
    // A is in the chat lobby, or searching through automatch, first: it
    // hosts.
    waitFor([&] { return Marked(folder, "A-lobby") || Marked(folder, "A-searching") || Marked(folder, "A.result"); }, 90);
    const pid_t b = SpawnChildProcess({peer.string(), "B", (folder / "B.result").string()}, environment("B"),
                                      (folder / "B.log").string());
    waitFor([&] { return Marked(folder, "B-lobby") || Marked(folder, "B.result"); }, 90);
    const pid_t d = SpawnChildProcess({peer.string(), "D", (folder / "D.result").string()}, environment("D"),
                                      (folder / "D.log").string());
    const bool played = waitFor(
        [&] {
            return (Marked(folder, "B-played") && Marked(folder, "D-played")) || Marked(folder, "B.result") ||
                   Marked(folder, "D.result") || Marked(folder, "A.result");
        },
        420);
    // The host's program goes at once, saying nothing to anybody.
    uint32_t tickAtLoss = 0;
    if (played) {
        kill(a, SIGKILL);
        tickAtLoss = std::max(LastTick(folder / "B" / "trace.txt"), LastTick(folder / "D" / "trace.txt"));
    }
    std::ofstream(folder / "A-killed") << "killed\n";
    const int aStatus = ReapChildProcess(a, 60);
    const int bStatus = ReapChildProcess(b, 300);
    const int dStatus = ReapChildProcess(d, 60);

    const std::string signIn = "main menu\nmultiplayer\nlog-on form\naccount form\naccount typed\nagreement ticked\n"
                               "signed in\nnickname selected\nwelcome form\nroom selected\nchat lobby\n";
    const std::string joined = signIn + "A hosting\ngame selected\ngame lobby\nin game\nplayed a while\nA killed\n"
                                        "played on\nmigrated\n";
    EXPECT_TRUE(played);
    EXPECT_EQ(ReadAll(folder / "B.result"), joined) << ReadAll(folder / "B.log");
    EXPECT_EQ(ReadAll(folder / "D.result"), joined) << ReadAll(folder / "D.log");
    EXPECT_NE(aStatus, 0);
    EXPECT_EQ(bStatus, 0);
    EXPECT_EQ(dStatus, 0);
    ExpectNothingReported(folder, {"B", "D"});

    // One hosts the game on, the other is its client again.
    const std::string bAs = ReadAll(folder / "B.migrated"), dAs = ReadAll(folder / "D.migrated");
    EXPECT_TRUE((bAs == "host\n" && dAs == "client\n") || (bAs == "client\n" && dAs == "host\n")) << bAs << dAs;
    const std::string client = bAs == "client\n" ? "B" : "D";
    const std::string clientTrace = ReadAll(folder / client / "trace.txt");
    // Its way back was negotiated: the connection went again to the
    // address the service's rendezvous found.
    EXPECT_NE(clientTrace.find("reconnecting at 127.0.0.1:"), std::string::npos) << clientTrace.substr(0, 4000);

    // Every way was negotiated through the lobby's rendezvous: the two
    // sides of each first join, and of the way back.
    const std::string lobbyLog = ReadAll(servers.certs.dir + "/lobbyd.log");
    size_t registered = 0;
    for (size_t at = lobbyLog.find("asks nat.register"); at != std::string::npos;
         at = lobbyLog.find("asks nat.register", at + 1))
        ++registered;
    EXPECT_GE(registered, 6u) << lobbyLog.substr(0, 4000);

    // Lock step on both sides of the loss: the same checksum at every tick
    // both machines computed, well beyond the loss on both.
    const std::map<uint32_t, uint32_t> bSums = Checksums(folder / "B" / "trace.txt");
    const std::map<uint32_t, uint32_t> dSums = Checksums(folder / "D" / "trace.txt");
    uint32_t common = 0, after = 0;
    for (const auto& [tick, sum] : bSums) {
        const auto other = dSums.find(tick);
        if (other == dSums.end()) continue;
        ++common;
        after += tick > tickAtLoss ? 1 : 0;
        EXPECT_EQ(sum, other->second) << "tick " << tick;
        if (sum != other->second) break;
    }
    EXPECT_GT(tickAtLoss, 0u);
    EXPECT_GE(common, 15u);
    EXPECT_GE(after, 8u) << "ticks after the loss: " << after << " of " << common;
    if (HasFailure()) fs::copy_file(servers.certs.dir + "/lobbyd.log", folder / "lobbyd.log", fs::copy_options::overwrite_existing);
    if (!HasFailure()) fs::remove_all(folder);
}

} // namespace
