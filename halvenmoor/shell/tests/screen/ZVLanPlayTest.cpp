// A LAN game played through the program on screen by two processes under
// one display: each runs the staged program with its own profile, driven by
// SDL input alone (halvenmoor_lan_peer). One hosts from the multiplayer
// screen, the other finds the game in the list and joins it over
// 127.0.0.1; both start and play, the host saves the game on every machine
// halfway (the save screen holds the game for everyone meanwhile), both play
// on, leave for the main menu and exit with 0, and the step checksums both
// machines reported are the same, after the save too; the host's settings
// save the game every ten seconds as well.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MadeScenario.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "corvane/network/tests/NETestPorts.h"
#include "platform/tests/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::vector<std::string>& args, std::map<std::string, std::string> env, const fs::path& log)
{
    // The leak checker's tracer trips over the unloaded plug-ins'
    // thread-local blocks at exit (the play-through checks leaks).
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    return SpawnChildProcess(args, env, log.string());
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The trace's "checksum <tick> <sum>" lines by tick.
std::map<uint32_t, std::string> Checksums(const std::string& trace)
{
    std::map<uint32_t, std::string> sums;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("checksum ", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        uint32_t tick = 0;
        std::string sum;
        if (fields >> tick >> sum) sums[tick] = sum;
    }
    return sums;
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
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !fs::exists(std::string(game) + part)) {
            why = "the program folder is not staged whole";
            return {};
        }
    return fs::path(game) / ".." / "tests" / "halvenmoor_lan_peer";
}

// What one of the two programs starts with: a profile of its own whose
// settings play in a window (two full-screen programs would take the one
// display from each other) and end with `settings` (the joining player has
// a name of its own: a host refuses a second player of its own name), its
// trace, discovery on the loopback network on ports of the test's own, and
// the files the two peers tell each other their progress by.
std::map<std::string, std::string> PeerEnvironment(const fs::path& folder, const std::string& role, uint16_t port,
                                                   const std::string& settings)
{
    const fs::path profile = folder / role;
    fs::create_directories(profile);
    std::ofstream(profile / "current-user.reg")
        << "# Settings of Velmora, one registry root. Written by the program.\nvelmora-registry\t1\n"
           "key\tSoftware\nkey\tSoftware\\Tavik\nkey\tSoftware\\Tavik\\Velmora\n"
           "dword\tFull Screen Mode\t0\n"
        << settings;
    return {
        {"CORVANE_REGISTRY_DIR", profile.string()},
        {"XDG_CONFIG_HOME", profile.string()},
        {"HALVENMOOR_PLAY_TRACE", (profile / "trace.txt").string()},
        {"SDL_AUDIODRIVER", "dummy"},
        // Discovery stays on the loopback network, as the plug-in's own tests keep it.
        {"CORVANE_LANWARD_BROADCAST", "127.255.255.255"},
        {"CORVANE_LANWARD_GAME_PORT", std::to_string(port)},
        {"CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1)},
        {"ZV_LAN_CLIENT_LEFT", (folder / "client-left").string()},
        {"ZV_LAN_HOSTING", (folder / "hosting").string()},
    };
}

const char* const kClientSettings = "string\tPlayer Name\tBrisk\nend\t3\t2\n";

// The host's program, then the client's once the host's game is open (one
// program's window coming up takes the pointer from the other's); their
// exit statuses, the client's first.
std::pair<int, int> PlayHostAndClient(const fs::path& peer, const fs::path& folder,
                                      const std::function<std::map<std::string, std::string>(const std::string&)>& env,
                                      int clientSeconds, int hostSeconds)
{
    const pid_t host = Spawn({peer.string(), "host", (folder / "host.result").string()}, env("host"), folder / "host.log");
    for (int waited = 0; waited < 1200 && !fs::exists(folder / "hosting"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t client =
        Spawn({peer.string(), "client", (folder / "client.result").string()}, env("client"), folder / "client.log");
    const int clientStatus = ReapChildProcess(client, clientSeconds);
    return {clientStatus, ReapChildProcess(host, hostSeconds)};
}

// Notes start with "!"; any other line of a program's log is an error it
// reported.
void ExpectNothingReported(const fs::path& folder)
{
    for (const char* role : {"host", "client"}) {
        std::istringstream lines(ReadAll(folder / (std::string(role) + ".log")));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '!') ADD_FAILURE() << role << " reported: " << line;
    }
}

// Both machines reported the same checksum for every tick both reached, and
// at least `fewest` such ticks.
void ExpectTheSameChecksums(const std::map<uint32_t, std::string>& hostSums,
                            const std::map<uint32_t, std::string>& clientSums, uint32_t fewest)
{
    uint32_t compared = 0, differing = 0;
    for (const auto& [tick, sum] : clientSums) {
        const auto other = hostSums.find(tick);
        if (other == hostSums.end()) continue;
        ++compared;
        if (other->second != sum && ++differing <= 5)
            ADD_FAILURE() << "tick " << tick << ": host " << other->second << ", client " << sum;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GE(compared, fewest) << "host " << hostSums.size() << ", client " << clientSums.size();
}

TEST(LanPlay, TwoProgramsHostJoinPlayInStepAndLeave)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder = fs::temp_directory_path() / ("lan-play-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    // Both machines save into the one program folder's saved games.
    const fs::path savedGame = fs::path(game) / "data" / "Saved Games" / "lan1.zvs";
    std::error_code gone;
    fs::remove(savedGame, gone);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port,
                                   role == "client" ? kClientSettings
                                                    : "dword\tAutoSave In Milliseconds\t10000\nend\t3\t2\n");
        env["ZV_LAN_SECONDS"] = "30";
        env["ZV_LAN_SAVED_GAME"] = savedGame.string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 240, 45);

    const std::string expectedHost = "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstart\nin game\n"
                                     "in-game menu to save\nsave screen\nsave name\nsaved everywhere\nplayed\n"
                                     "in-game menu\nleave question\nback to the main menu\nexit\n";
    const std::string expectedClient = "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nin game\n"
                                       "played\nin-game menu\nleave question\nback to the main menu\nexit\n";
    EXPECT_EQ(ReadAll(folder / "host.result"), expectedHost) << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"), expectedClient) << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);

    // Both machines reported the same checksum for every tick both reached,
    // and the game ran long enough for many of them.
    const std::map<uint32_t, std::string> hostSums = Checksums(ReadAll(folder / "host" / "trace.txt"));
    const std::map<uint32_t, std::string> clientSums = Checksums(ReadAll(folder / "client" / "trace.txt"));
    ExpectTheSameChecksums(hostSums, clientSums, 10);
    // The save held the game for everyone and let it go on: both machines
    // saved (each answered, so the host's wait ended) and stepped on in
    // step after it.
    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    const size_t saved = hostTrace.find("network save lan1.zvs 0\n");
    ASSERT_NE(saved, std::string::npos) << hostTrace;
    EXPECT_NE(hostTrace.find("game paused\n"), std::string::npos);
    EXPECT_NE(hostTrace.find("game goes on\n", saved), std::string::npos);
    const std::map<uint32_t, std::string> afterSave = Checksums(hostTrace.substr(saved));
    uint32_t comparedAfter = 0;
    for (const auto& [tick, sum] : afterSave) {
        const auto other = clientSums.find(tick);
        comparedAfter += other != clientSums.end() && other->second == sum;
    }
    EXPECT_GE(comparedAfter, 5u) << "after the save: host " << afterSave.size();
    EXPECT_TRUE(fs::exists(savedGame));
    // Both machines used the selection hot keys while the sums above agreed;
    // on each the town centre's key showed its own town centre in the
    // status box: the joined machine's selections are its player's, as the
    // host told every machine which slot controls which human.
    const std::string clientTrace = ReadAll(folder / "client" / "trace.txt");
    EXPECT_NE(hostTrace.find("status Town Centre "), std::string::npos);
    EXPECT_NE(clientTrace.find("status Town Centre "), std::string::npos) << clientTrace;
    for (const std::string* trace : {&hostTrace, &clientTrace}) {
        // Each machine's simulation ran the other's selections.
        EXPECT_NE(trace->find("another player selected "), std::string::npos) << *trace;
        EXPECT_NE(trace->find("player 1 controlled from slot 254\n"), std::string::npos) << *trace;
        EXPECT_NE(trace->find("player 2 controlled from slot 0\n"), std::string::npos) << *trace;
    }
    // The host's settings save the game every ten seconds of play, on every
    // machine, under the automatic saves' name and time.
    const size_t autosave = hostTrace.find("autosave Autosave 20");
    ASSERT_NE(autosave, std::string::npos) << hostTrace;
    const std::string autosaveLine = hostTrace.substr(autosave, hostTrace.find('\n', autosave) - autosave);
    EXPECT_EQ(autosaveLine.substr(autosaveLine.size() - 6), ".zvs 0") << autosaveLine;
    EXPECT_TRUE(fs::exists(savedGame.parent_path() / autosaveLine.substr(9, autosaveLine.size() - 11)))
        << autosaveLine;
    if (!HasFailure()) {
        fs::remove_all(folder);
        fs::remove(savedGame, gone);
    }
    for (const auto& entry : fs::directory_iterator(savedGame.parent_path(), gone))
        if (entry.path().filename().string().rfind("Autosave", 0) == 0) fs::remove(entry.path(), gone);
}

// The trace's "sum after step <steps> <sum>" lines by the steps the game had
// run (a loaded game goes on counting from its file).
std::map<uint32_t, std::string> SumsByStep(const std::string& trace)
{
    std::map<uint32_t, std::string> sums;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sum after step ", 0) != 0) continue;
        std::istringstream fields(line.substr(15));
        uint32_t step = 0;
        std::string sum;
        if (fields >> step >> sum) sums[step] = sum;
    }
    return sums;
}

// The trace from the nth line that is exactly `line` on (empty: none).
std::string FromNth(const std::string& trace, const std::string& line, int nth)
{
    size_t at = std::string::npos;
    for (size_t from = 0; nth > 0; --nth) {
        at = trace.find("\n" + line + "\n", from);
        if (at == std::string::npos) return "";
        from = at + 1;
    }
    return trace.substr(at + 1);
}

// A game saved on both machines is continued in a new network lobby: the
// host takes it over from the lobby's game type list, the file goes to the
// joined machine, whose lobby then shows the saved game's own random-map
// type and its picture (the host's settings play the first game on
// Continental), and both play the loaded game in step, each human in the
// slot it played in before.
TEST(LanPlay, ASavedGameTakenOverByTheLobbyKeepsBothHumansAndPlaysInStep)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder = fs::temp_directory_path() / ("lan-reload-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    const fs::path savedGame = fs::path(game) / "data" / "Saved Games" / "lan2.zvs";
    std::error_code gone;
    fs::remove(savedGame, gone);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port,
                                   role == "client" ? kClientSettings
                                                    : "key\tSoftware\\Tavik\\Velmora\\Game Options\n"
                                                      "string\tMap Type\tContinental\nend\t4\t2\n");
        env["ZV_LAN_SECONDS"] = "10";
        env["ZV_LAN_SAVED_GAME"] = savedGame.string();
        env["ZV_LAN_RELOAD"] = "1";
        env["ZV_LAN_MAP_TYPE"] = "Continental";
        env["ZV_LAN_SLOTS"] = (folder / (role + ".slots")).string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 430, 60);

    const std::string leave = "in-game menu\nleave question\nback to the main menu\n";
    EXPECT_EQ(ReadAll(folder / "host.result"),
              "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstart\nin game\n"
              "in-game menu to save\nsave screen\nsave name\nsaved everywhere\nplayed\n" +
                  leave + "multiplayer\nhost mode\nlobby\njoined\nload form\nsaved game taken over\nfile sent\nstart\nin game\nplayed\n" +
                  leave + "exit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nin game\nplayed\n" + leave +
                  "multiplayer\ngame found\ngame selected\nlobby\nsaved game announced\nsaved map shown\nin game\nplayed\n" +
                  leave +
                  "exit\n")
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    // The host took the file over and sent it to the joined machine.
    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    EXPECT_NE(hostTrace.find("lobby load lan2.zvs 0\n"), std::string::npos) << hostTrace;
    EXPECT_NE(hostTrace.find("lobby transfer to "), std::string::npos) << hostTrace;
    // Each human played the loaded game in the slot it had played in.
    auto slotsOf = [&](const char* role) {
        std::vector<std::string> slots;
        std::istringstream lines(ReadAll(folder / (std::string(role) + ".slots")));
        for (std::string line; std::getline(lines, line);) slots.push_back(line);
        return slots;
    };
    const std::vector<std::string> hostSlots = slotsOf("host"), clientSlots = slotsOf("client");
    ASSERT_EQ(hostSlots.size(), 2u);
    ASSERT_EQ(clientSlots.size(), 2u);
    EXPECT_EQ(hostSlots[1], hostSlots[0]);
    EXPECT_EQ(clientSlots[1], clientSlots[0]);
    EXPECT_NE(hostSlots[0], clientSlots[0]);
    // The loaded game ran in step on both machines.
    const std::map<uint32_t, std::string> hostSums = Checksums(FromNth(hostTrace, "in game", 2));
    const std::map<uint32_t, std::string> clientSums = Checksums(FromNth(ReadAll(folder / "client" / "trace.txt"), "in game", 2));
    ExpectTheSameChecksums(hostSums, clientSums, 5);
    if (!HasFailure()) {
        fs::remove_all(folder);
        fs::remove(savedGame, gone);
    }
}

// The host saves the game on both machines halfway, and both play on and
// then leave their programs. Both programs start again; the host continues
// the saved game from its lobby, the file goes to the joined machine, and
// both play it. The loaded game resumes where the unbroken one went on
// after the save: its first checksums on both machines are those the
// unbroken game logged after the save. (The loaded game's session counts
// its network ticks anew, so the sums are matched by the steps the game had
// run, which the saved game holds, not by the session's tick numbers.)
TEST(LanPlay, AGameSavedOnBothAndLoadedByBothProgramsStartedAgainResumesWithTheUnbrokenGamesChecksums)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder = fs::temp_directory_path() / ("lan-resume-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    const fs::path savedGame = fs::path(game) / "data" / "Saved Games" / "lan4.zvs";
    std::error_code gone;
    fs::remove(savedGame, gone);
    auto env = [&](const std::string& role, int run) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        // The second run keeps the settings the first left.
        if (run == 2) fs::copy_file(folder / (role + ".reg"), folder / role / "current-user.reg",
                                    fs::copy_options::overwrite_existing);
        env["HALVENMOOR_PLAY_TRACE"] = (folder / role / ("trace" + std::to_string(run) + ".txt")).string();
        env["ZV_LAN_SECONDS"] = "10";
        env["ZV_LAN_SAVED_GAME"] = savedGame.string();
        if (run == 2) env["ZV_LAN_RELOAD"] = "only";
        return env;
    };
    const auto [firstClient, firstHost] =
        PlayHostAndClient(peer, folder, [&](const std::string& role) { return env(role, 1); }, 200, 45);
    const std::string leave = "in-game menu\nleave question\nback to the main menu\nexit\n";
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstart\nin game\n"
                                               "in-game menu to save\nsave screen\nsave name\nsaved everywhere\nplayed\n" +
                                                   leave)
        << ReadAll(folder / "host" / "trace1.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nin game\nplayed\n" + leave)
        << ReadAll(folder / "client" / "trace1.txt");
    EXPECT_EQ(firstHost, 0);
    EXPECT_EQ(firstClient, 0);
    ExpectNothingReported(folder);
    ASSERT_TRUE(fs::exists(savedGame));
    ASSERT_FALSE(HasFailure());
    for (const char* role : {"host", "client"})
        fs::copy_file(folder / role / "current-user.reg", folder / (std::string(role) + ".reg"));
    fs::remove(folder / "hosting", gone);

    const auto [secondClient, secondHost] =
        PlayHostAndClient(peer, folder, [&](const std::string& role) { return env(role, 2); }, 200, 60);
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nload form\n"
                                               "saved game taken over\nfile sent\nstart\nin game\nplayed\n" + leave)
        << ReadAll(folder / "host" / "trace2.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"), "main menu\nmultiplayer\ngame found\ngame selected\nlobby\n"
                                                 "saved game announced\nin game\nplayed\n" + leave)
        << ReadAll(folder / "client" / "trace2.txt");
    EXPECT_EQ(secondHost, 0);
    EXPECT_EQ(secondClient, 0);
    ExpectNothingReported(folder);

    const std::string unbroken = ReadAll(folder / "host" / "trace1.txt");
    const std::string hostLoaded = ReadAll(folder / "host" / "trace2.txt");
    const std::string clientLoaded = ReadAll(folder / "client" / "trace2.txt");
    EXPECT_NE(unbroken.find("network save lan4.zvs 0\n"), std::string::npos) << unbroken;
    EXPECT_NE(hostLoaded.find("lobby load lan4.zvs 0\n"), std::string::npos) << hostLoaded;
    EXPECT_NE(clientLoaded.find("file received lan4.zvs\n"), std::string::npos) << clientLoaded;
    // The loaded game's sums from its start, on each machine, are those the
    // unbroken game logged after the same steps. The loaded game's first
    // sum is of the state saved; the unbroken game may have logged none
    // there, nor at the next few ticks: the tick sent as soon as every
    // machine answered a wait (the save's, the pause's end) asks for no
    // checksum, nor does the next tick after one the host held back while
    // answers were outstanding.
    const std::map<uint32_t, std::string> unbrokenSums = SumsByStep(unbroken);
    ASSERT_FALSE(unbrokenSums.empty()) << unbroken;
    for (const std::string* loaded : {&hostLoaded, &clientLoaded}) {
        const char* role = loaded == &hostLoaded ? "host" : "client";
        // The second programs played the loaded game alone.
        const std::map<uint32_t, std::string> resumed = SumsByStep(*loaded);
        ASSERT_FALSE(resumed.empty()) << role;
        EXPECT_LT(resumed.begin()->first, unbrokenSums.rbegin()->first)
            << role << ": the unbroken game went on after the save";
        uint32_t compared = 0, seen = 0;
        for (const auto& [step, sum] : resumed) {
            if (++seen > 20) break;
            const auto other = unbrokenSums.find(step);
            if (other == unbrokenSums.end()) continue;
            ++compared;
            EXPECT_EQ(sum, other->second) << role << ": after step " << step;
        }
        EXPECT_GE(compared, 5u) << role << ": unbroken " << unbrokenSums.size() << ", loaded " << resumed.size();
    }
    ExpectTheSameChecksums(Checksums(hostLoaded), Checksums(clientLoaded), 5);
    if (!HasFailure()) {
        fs::remove_all(folder);
        fs::remove(savedGame, gone);
    }
}

// One machine leaves the lobby after the other joined: the host (cancel
// "host") sends the joined machine back at once with a message box; a
// client (cancel "client") leaving frees its row on the host at once. Both
// programs then exit from the main menu. With a countdown, before the host
// leaves: the host changes its options and the client its colour and team,
// both machines then hold the same options, and the host's start counts
// down on both until the client's Cancel stops it on both.
void PlayLobbyCancel(const std::string& who, bool countdown = false)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() /
                            ((countdown ? "lan-countdown-" : "lan-cancel-") + who + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Free ports of this run (a socket just closed may linger on others).
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env[countdown ? "ZV_LAN_COUNTDOWN" : "ZV_LAN_CANCEL"] = countdown ? folder.string() : who;
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 200, 45);
    const bool hostCancels = who == "host";
    EXPECT_EQ(ReadAll(folder / "host.result"),
              std::string("main menu\nmultiplayer\nhost mode\nlobby\njoined\n") + (hostCancels ? "" : "row freed\n") +
                  (countdown ? "map size\nstarting epoch\nclient set\ncountdown\ncountdown stopped\nclient chat\n" : "") +
                  "lobby cancelled\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              std::string("main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\n") +
                  (countdown ? "host set\nown row\nown colour\nown team\ncountdown\ncountdown stopped\n" : "") +
                  (hostCancels ? "told of the cancel\nmultiplayer again\n" : "lobby left\n") + "back to the main menu\nexit\n")
        << ReadAll(folder / "client" / "trace.txt");
    if (countdown) {
        // The options both changed are the same on both machines, byte for byte.
        const std::string hostOptions = ReadAll(folder / "host.options");
        EXPECT_GT(hostOptions.size(), 64u);
        EXPECT_EQ(hostOptions, ReadAll(folder / "client.options"));
        // Both lobbies counted down from five and told of the stop; the
        // countdown never ran out.
        for (const char* role : {"host", "client"}) {
            const std::string chat = ReadAll(folder / (std::string(role) + ".chat"));
            const size_t five = chat.find("The game starts in 5.");
            EXPECT_NE(five, std::string::npos) << role << ":\n" << chat;
            EXPECT_NE(chat.find("The countdown was stopped.", five), std::string::npos) << role << ":\n" << chat;
            EXPECT_EQ(chat.find("The game starts in 1."), std::string::npos) << role << ":\n" << chat;
        }
    }
    EXPECT_EQ(ReadAll(folder / "client" / "trace.txt").find("booted from the game 10011") != std::string::npos, hostCancels);
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

TEST(LanPlay, AHostCancellingItsLobbySendsTheJoinedMachineBack) { PlayLobbyCancel("host"); }

TEST(LanPlay, AClientLeavingTheLobbyFreesItsRowOnTheHost) { PlayLobbyCancel("client"); }

// Both machines' lobbies list both players a second at most after the join,
// the same rows on both, their pings as figures (the colour mark-up taken as
// colour), the same set-up from the settings' defaults (Iron Age to
// Industrial Age, 500 units), and the joined machine's two chat lines as two
// lines on both, its name without mark-up. The host then leaves its lobby.
// The light pixels (any channel above 150) of a 24- or 32-bit bottom-up
// picture inside each cell's text room (its rectangle, "left top right
// bottom" a line, less its frame and arrow); empty when the picture is not
// one or a rectangle leaves it.
std::vector<size_t> LightPixelsPerCell(const std::vector<char>& bmp, const std::string& cells)
{
    auto word = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bmp[at + size_t(i)]);
        return v;
    };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    const uint32_t offset = word(10, 4), width = word(18, 4), height = word(22, 4), bits = word(28, 2);
    if (bits != 24 && bits != 32) return {};
    const size_t pixel = bits / 8, stride = (size_t(width) * pixel + 3) / 4 * 4;
    std::vector<size_t> counts;
    std::istringstream lines(cells);
    for (std::string line; std::getline(lines, line);) {
        int left = 0, top = 0, right = -1, bottom = -1;
        std::istringstream(line) >> left >> top >> right >> bottom;
        // The text inside: a list's frame and its arrow at the right end
        // (as wide as the cell is high) are no part of it.
        const int high = bottom - top;
        left += 3;
        top += 3;
        right -= high + 1;
        bottom -= 3;
        if (left < 0 || top < 0 || right >= int(width) || bottom >= int(height) || left > right || top > bottom)
            return {};
        size_t light = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const size_t at = offset + size_t(int(height) - 1 - y) * stride + size_t(x) * pixel;
                if (at + 2 >= bmp.size()) return {};
                for (int c = 0; c < 3; ++c)
                    if (static_cast<unsigned char>(bmp[at + size_t(c)]) > 150) {
                        ++light;
                        break;
                    }
            }
        counts.push_back(light);
    }
    return counts;
}

TEST(LanPlay, BothLobbiesListBothPlayersWithinASecondAndDrawTheChatWithoutMarkUp)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-rows-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_CANCEL"] = "host";
        env["ZV_LAN_ROWS"] = folder.string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 120, 45);
    EXPECT_EQ(ReadAll(folder / "host.result"),
              "main menu\nmultiplayer\nhost mode\nlobby\njoined\nrows\nchat\nclient shown\n"
              "lobby cancelled\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nrows\nhost rows\nsaid\n"
              "host shown\ntold of the cancel\nmultiplayer again\nback to the main menu\nexit\n")
        << ReadAll(folder / "client" / "trace.txt");
    // The rows: the same players in the same rows on both machines.
    auto column = [](const std::string& rows, size_t field) {
        std::vector<std::string> cells;
        std::istringstream lines(rows);
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            cells.push_back(field == 0 ? line.substr(0, tab) : tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return cells;
    };
    const std::string hostRows = ReadAll(folder / "host.rows"), clientRows = ReadAll(folder / "client.rows");
    EXPECT_EQ(column(hostRows, 0), column(clientRows, 0)) << "host:\n" << hostRows << "client:\n" << clientRows;
    EXPECT_EQ(column(hostRows, 0).size(), 8u) << hostRows;
    EXPECT_NE(hostRows.find("Brisk"), std::string::npos) << hostRows;
    // A ping is drawn as a figure; the host's own row has none.
    for (const std::string& rows : {hostRows, clientRows}) {
        EXPECT_EQ(rows.find('/'), std::string::npos) << rows;
        EXPECT_EQ(rows.find('#'), std::string::npos) << rows;
        const std::vector<std::string> pings = column(rows, 1);
        ASSERT_GE(pings.size(), 2u);
        EXPECT_EQ(pings[0], "");
        const std::vector<std::string> names = column(rows, 0);
        for (size_t i = 1; i < pings.size(); ++i) {
            if (names[i].find("Brisk") == std::string::npos) continue;
            EXPECT_FALSE(pings[i].empty());
            EXPECT_EQ(pings[i].find_first_not_of("0123456789"), std::string::npos) << "ping \"" << pings[i] << "\"";
        }
    }
    // The set-up as both draw it: the same epochs and unit limit, the
    // starting epoch not after the ending one.
    const std::string hostSetUp = ReadAll(folder / "host.set-up");
    EXPECT_EQ(hostSetUp, ReadAll(folder / "client.set-up"));
    std::vector<std::string> setUp;
    std::istringstream setUpLines(hostSetUp);
    for (std::string line; std::getline(setUpLines, line);) setUp.push_back(line);
    ASSERT_EQ(setUp.size(), 3u) << hostSetUp;
    EXPECT_EQ(setUp[0], "Iron Age") << hostSetUp;
    EXPECT_EQ(setUp[1], "Industrial Age") << hostSetUp;
    EXPECT_EQ(setUp[2], "500") << hostSetUp;
    // The chat: each line said on a line of its own, the name without mark-up.
    for (const char* role : {"host", "client"}) {
        const std::string shown = ReadAll(folder / (std::string(role) + ".shown"));
        std::vector<std::string> lines;
        std::istringstream in(shown);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_GE(lines.size(), 2u) << role << ":\n" << shown;
        EXPECT_NE(lines[lines.size() - 2].find(": hello"), std::string::npos) << role << ":\n" << shown;
        EXPECT_NE(lines.back().find(": again"), std::string::npos) << role << ":\n" << shown;
        EXPECT_EQ(lines.back().find("hello"), std::string::npos) << role << ":\n" << shown;
        EXPECT_EQ(shown.find("/r"), std::string::npos) << role << ":\n" << shown;
        EXPECT_EQ(lines.back().rfind("Brisk", 0), 0u) << role << ":\n" << shown;
    }
    // The pictures of both lobbies: each row's player or type is drawn in
    // the same place on both machines, and its text's light pixels are as
    // many on both (a name missing, cut or different on one shows).
    std::vector<std::vector<size_t>> ink;
    std::vector<std::string> cells;
    for (const char* role : {"host", "client"}) {
        const std::string picture = ReadAll(folder / (std::string(role) + ".bmp"));
        cells.push_back(ReadAll(folder / (std::string(role) + ".cells")));
        ink.push_back(LightPixelsPerCell(std::vector<char>(picture.begin(), picture.end()), cells.back()));
        EXPECT_EQ(ink.back().size(), 8u) << role << " cells:\n" << cells.back();
    }
    EXPECT_EQ(cells[0], cells[1]);
    for (size_t row = 0; row < ink[0].size() && row < ink[1].size(); ++row) {
        const size_t host = ink[0][row], client = ink[1][row];
        EXPECT_GT(host, 0u) << "row " << row;
        EXPECT_GT(client, 0u) << "row " << row;
        EXPECT_LE(host > client ? host - client : client - host, std::max(host, client) / 5 + 4)
            << "row " << row << ": " << host << " light pixels on the host, " << client << " on the other machine";
    }
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    if (!HasFailure()) fs::remove_all(folder);
}

// The joined machine's player takes the host's colour: the host's start is
// refused once, with the one message, and counts down on neither machine.
// With a colour of its own again the next start counts down on both until
// the host's Cancel stops it; then the host leaves its lobby.
TEST(LanPlay, AColourTakenOnTheOtherMachineStopsTheStartOnceAndNothingCountsDown)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-colour-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_SAME_COLOUR"] = folder.string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 200, 45);
    EXPECT_EQ(ReadAll(folder / "host.result"),
              "main menu\nmultiplayer\nhost mode\nlobby\njoined\nsame colour\nstart refused\nrefused once\n"
              "message closed\nlobby again\ncolour changed\ncountdown\ncountdown stopped\nclient chat\n"
              "lobby cancelled\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nown row\nhost's colour taken\n"
              "host refused\nno countdown here\nown colour again\ncountdown\ncountdown stopped\n"
              "told of the cancel\nmultiplayer again\nback to the main menu\nexit\n")
        << ReadAll(folder / "client" / "trace.txt");
    // One countdown on each machine, the second start's, stopped before its end.
    for (const char* role : {"host", "client"}) {
        const std::string chat = ReadAll(folder / (std::string(role) + ".chat"));
        const size_t five = chat.find("The game starts in 5.");
        EXPECT_NE(five, std::string::npos) << role << ":\n" << chat;
        EXPECT_EQ(chat.find("The game starts in 5.", five + 1), std::string::npos) << role << ":\n" << chat;
        EXPECT_NE(chat.find("The countdown was stopped.", five), std::string::npos) << role << ":\n" << chat;
        EXPECT_EQ(chat.find("The game starts in 1."), std::string::npos) << role << ":\n" << chat;
    }
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    if (!HasFailure()) fs::remove_all(folder);
}

TEST(LanPlay, BothLobbiesHoldTheSameOptionsAndAClientsCancelStopsTheCountdownOnBoth)
{
    PlayLobbyCancel("host", true);
}

// The host's lobby is given a saved game the host played alone against a
// computer: it has no place for the joined machine's human. The load form's
// OK is refused with the match's text, the form stays open under the box,
// and its Cancel leaves the lobby as it was: both machines hold the options
// they held before, byte for byte, and no file went anywhere.
TEST(LanPlay, ASavedGameWithoutAPlaceForTheJoinedHumanIsRefusedAndChangesNothingOnEither)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder = fs::temp_directory_path() / ("lan-no-place-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    const fs::path savedGame = fs::path(game) / "data" / "Saved Games" / "lan3.zvs";
    std::error_code gone;
    fs::remove(savedGame, gone);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port,
                                   role == "client" ? kClientSettings : "string\tLast Game File\tlan3\nend\t3\t2\n");
        env["ZV_LAN_NO_PLACE"] = folder.string();
        env["ZV_LAN_SAVED_GAME"] = savedGame.string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 200, 45);
    EXPECT_EQ(ReadAll(folder / "host.result"),
              "main menu\nmultiplayer\nhost mode\nlobby\njoined\nsaved game of one human\nclient before\nload form\n"
              "saved game selected\nrefused\nload form still open\nload cancelled\nclient after\n"
              "lobby cancelled\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nhost before\n"
              "host refused the file\nstill in the lobby\ntold of the cancel\nmultiplayer again\n"
              "back to the main menu\nexit\n")
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_NE(ReadAll(folder / "host.refusal").find("More players are in this game than the saved game has places for."),
              std::string::npos)
        << ReadAll(folder / "host.refusal");
    // The options as both machines held them before and after the refusal.
    const std::string before = ReadAll(folder / "host.before");
    EXPECT_GT(before.size(), 64u);
    for (const char* file : {"host.after", "client.before", "client.after"})
        EXPECT_EQ(ReadAll(folder / file), before) << file;
    // The host read the file and sent it nowhere.
    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    EXPECT_NE(hostTrace.find("lobby load lan3.zvs 0\n"), std::string::npos) << hostTrace;
    EXPECT_EQ(hostTrace.find("lobby transfer to "), std::string::npos) << hostTrace;
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    fs::remove(savedGame, gone);
    if (!HasFailure()) fs::remove_all(folder);
}

// A "stock TICK PLAYER R2 R3 R4 R5 held H2 H3 H4 H5" line of a trace.
struct Stock {
    uint32_t tick = 0;
    uint32_t player = 0;
    std::vector<int64_t> values; // resources 2 to 5, then what is held of each
};

std::vector<Stock> Stocks(const std::string& trace, uint32_t upToTick)
{
    std::vector<Stock> stocks;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("stock ", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        Stock stock;
        std::string word;
        fields >> stock.tick >> stock.player;
        for (int64_t value = 0; fields >> word;)
            if (word != "held" && (std::istringstream(word) >> value)) stock.values.push_back(value);
        if (stock.values.size() == 8 && stock.tick <= upToTick) stocks.push_back(stock);
    }
    return stocks;
}

std::string Describe(const std::vector<Stock>& stocks)
{
    std::string text;
    for (const Stock& s : stocks) {
        text += std::to_string(s.tick) + " " + std::to_string(s.player) + ":";
        for (int64_t v : s.values) text += " " + std::to_string(v);
        text += "\n";
    }
    return text;
}

// The host pays the joined player a tribute through the diplomacy screen
// with the mouse (the lobby's death-match box gives both players the
// resources for it): a wood tribute entered and cancelled gives back what its
// click took, and a food tribute of 100 at the fee rate 0.4 costs the host
// 140 and gives the other player 100. Both machines' simulations made the
// same changes at the same ticks and their checksums agree throughout.
TEST(LanPlay, ATributePaidThroughTheDiplomacyScreenChangesBothMachinesStocksAlike)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-tribute-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_SECONDS"] = "6";
        env["ZV_LAN_TRIBUTE"] = folder.string();
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 240, 60);
    const std::string leave = "played\nin-game menu\nleave question\nback to the main menu\nexit\n";
    EXPECT_EQ(ReadAll(folder / "host.result"),
              "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstarting resources\nstart\nin game\ndiplomacy\n"
              "wood entered\n"
              "wood held\ntribute cancelled\nwood given back\ndiplomacy again\nfood entered\ntribute sent\n"
              "tribute paid\n" + leave)
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"),
              "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\nin game\ntribute received\n" +
                  leave)
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);

    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    const std::string clientTrace = ReadAll(folder / "client" / "trace.txt");
    const std::map<uint32_t, std::string> hostSums = Checksums(hostTrace), clientSums = Checksums(clientTrace);
    ExpectTheSameChecksums(hostSums, clientSums, 10);
    ASSERT_FALSE(hostSums.empty());
    ASSERT_FALSE(clientSums.empty());
    // Both machines' stocks changed alike, tick for tick, as far as both ran.
    const uint32_t last = std::min(hostSums.rbegin()->first, clientSums.rbegin()->first);
    const std::vector<Stock> host = Stocks(hostTrace, last), client = Stocks(clientTrace, last);
    EXPECT_EQ(Describe(host), Describe(client));
    // On the host's machine: the payer (player 1) held 140 of wood for a
    // moment and got it back; in the end it has 140 food less, holds
    // nothing, and the other player (2) has 100 food more.
    std::map<uint32_t, std::vector<const Stock*>> byPlayer;
    for (const Stock& s : host) byPlayer[s.player].push_back(&s);
    ASSERT_GE(byPlayer[1].size(), 3u) << Describe(host);
    ASSERT_GE(byPlayer[2].size(), 2u) << Describe(host);
    const std::vector<int64_t>& payerFirst = byPlayer[1].front()->values;
    const std::vector<int64_t>& payerLast = byPlayer[1].back()->values;
    const std::vector<int64_t>& receiverFirst = byPlayer[2].front()->values;
    const std::vector<int64_t>& receiverLast = byPlayer[2].back()->values;
    bool woodHeld = false;
    for (const Stock* s : byPlayer[1])
        woodHeld = woodHeld || (s->values[1] == payerFirst[1] - 140 && s->values[5] == 140);
    EXPECT_TRUE(woodHeld) << Describe(host);
    std::vector<int64_t> expectedPayer = payerFirst, expectedReceiver = receiverFirst;
    expectedPayer[0] -= 140;
    expectedReceiver[0] += 100;
    EXPECT_EQ(payerLast, expectedPayer) << Describe(host);
    EXPECT_EQ(receiverLast, expectedReceiver) << Describe(host);
    if (!HasFailure()) fs::remove_all(folder);
}

// A machine that stops answering in the game is dropped by its host, which
// plays on alone; the dropped machine, which gets no more ticks, is told so
// in a box when it comes back, and its button leaves the game for the
// multiplayer screen (no wait for a host gone silent, no migration).
// Starts the host's program, the client's once the host hosts, and waits
// until the client is in the game (its "client-playing" mark) and two
// seconds more; gives the host's and the client's processes.
template <class Environment>
std::pair<pid_t, pid_t> SpawnBothUntilPlaying(const fs::path& peer, const fs::path& folder, Environment env)
{
    const pid_t host = Spawn({peer.string(), "host", (folder / "host.result").string()}, env("host"), folder / "host.log");
    for (int waited = 0; waited < 1200 && !fs::exists(folder / "hosting"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t client =
        Spawn({peer.string(), "client", (folder / "client.result").string()}, env("client"), folder / "client.log");
    for (int waited = 0; waited < 1800 && !fs::exists(folder / "client-playing"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return {host, client};
}

// The joined machine's program is killed in the game: the host's chat
// names its player as gone, and the host plays on and leaves as usual.
TEST(LanPlay, AKilledMachinesPlayerIsNamedInTheHostsChat)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-killed-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_SECONDS"] = "4";
        env["ZV_LAN_DROPPED"] = (folder / "client-playing").string();
        env["ZV_LAN_KILLED"] = (folder / "client-killed").string();
        return env;
    };
    const auto [host, client] = SpawnBothUntilPlaying(peer, folder, env);
    kill(client, SIGKILL);
    ReapChildProcess(client, 30);
    // Killed, the client never says it has left: the test says so for it.
    std::ofstream(folder / "client-left") << "left\n";
    std::ofstream(folder / "client-killed") << "killed\n";
    const int hostStatus = ReapChildProcess(host, 120);
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstart\nin game\n"
                                               "other machine killed\ntold of the loss\n"
                                               "played\nin-game menu\nleave question\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    const std::string lost = ReadAll(folder / "host.lost");
    EXPECT_NE(lost.find("Brisk2 has left the game."), std::string::npos) << lost;
    EXPECT_EQ(lost.find("/r"), std::string::npos) << lost;
    EXPECT_EQ(hostStatus, 0);
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// The host's program is killed in the game: the joined machine's chat says
// it looks for a new host and how many seconds it waits. When the host
// counts as lost, the machine, the only one left, becomes the new host and
// is told so in its chat: the host left, this machine hosts, the game goes
// on. The old host's player has left the game, and the one player left
// wins it.
TEST(LanPlay, AMachineLeftAloneByAKilledHostIsToldOfTheWaitHostsAndWins)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-host-killed-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_SECONDS"] = "60";
        env["ZV_LAN_HOST_KILLED"] = (folder / "client-playing").string();
        return env;
    };
    const auto [host, client] = SpawnBothUntilPlaying(peer, folder, env);
    kill(host, SIGKILL);
    ReapChildProcess(host, 30);
    const int clientStatus = ReapChildProcess(client, 180);
    EXPECT_EQ(ReadAll(folder / "client.result"), "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\n"
                                                 "in game\ntold of the wait\ngame decided\n")
        << ReadAll(folder / "client" / "trace.txt");
    const std::string waited = ReadAll(folder / "client.waited");
    EXPECT_NE(waited.find("The host has left. Looking for a new host...  ("), std::string::npos) << waited;
    // After the wait, in this order (other lines may come between).
    std::vector<std::string> alone;
    {
        std::istringstream lines(ReadAll(folder / "client.alone"));
        for (std::string line; std::getline(lines, line);) alone.push_back(line);
    }
    const std::vector<std::string> told = {"The host has left. Looking for a new host...",
                                           "Player, the host, has left the game.",
                                           "This machine is the new host. Waiting for the other players...",
                                           "The game goes on with a new host.", "result 1"};
    auto at = alone.begin();
    for (const std::string& line : told) {
        at = std::find(at, alone.end(), line);
        EXPECT_NE(at, alone.end()) << "missing or out of order: " << line << "\n" << ReadAll(folder / "client.alone");
        if (at == alone.end()) break;
        ++at;
    }
    // Nobody tells this machine that the game cannot go on.
    EXPECT_EQ(std::find(alone.begin(), alone.end(), "The game cannot go on without its host."), alone.end());
    EXPECT_EQ(clientStatus, 0);
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

TEST(LanPlay, AMachineTheHostDropsIsToldSoAndLeavesTheGame)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const fs::path folder = fs::temp_directory_path() / ("lan-drop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Ports of this run alone.
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["ZV_LAN_SECONDS"] = "20";
        env["ZV_LAN_DROPPED"] = (folder / "client-playing").string();
        return env;
    };
    // In the game, the client's program is held still until the host's
    // trace says the player was removed.
    const auto [host, client] = SpawnBothUntilPlaying(peer, folder, env);
    kill(client, SIGSTOP);
    bool removed = false;
    for (int waited = 0; waited < 1200 && !removed; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        removed = ReadAll(folder / "host" / "trace.txt").find("player removed 2\n") != std::string::npos;
    }
    kill(client, SIGCONT);
    const int clientStatus = ReapChildProcess(client, 120);
    const int hostStatus = ReapChildProcess(host, 120);
    EXPECT_TRUE(removed) << ReadAll(folder / "host" / "trace.txt");

    EXPECT_EQ(ReadAll(folder / "client.result"), "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\n"
                                                 "in game\ntold of the drop\nthe drop's text\nmultiplayer again\nback to the main menu\n"
                                                 "exit\n")
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nstart\nin game\n"
                                               "played\nin-game menu\nleave question\nback to the main menu\nexit\n")
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(clientStatus, 0);
    EXPECT_EQ(hostStatus, 0);
    ExpectNothingReported(folder);
    const std::string clientTrace = ReadAll(folder / "client" / "trace.txt");
    EXPECT_NE(clientTrace.find("dropped from the game 31711\n"), std::string::npos) << clientTrace;
    EXPECT_EQ(clientTrace.find("client notice 30621"), std::string::npos) << "no migration: " << clientTrace;
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// "Made In Editor" with two cameras over the ford, as the editor makes them
// at its view, and a camera path through them that a second trigger plays
// to each player four seconds into the game (a View effect shows one
// player's screen). Once the path has played, a third trigger tells the
// first player that the camera rests and brings each player's camera back
// over the ford at its usual height.
std::string MadeScenarioWithCameraPath()
{
    std::string source = std::string(screenhands::MadeScenarioSource()) + R"(
[[unit]]
class = 359
position = [44.0, 47.0, 12.0]
yaw = 45.0
pitch = 30.0

[[unit]]
class = 359
position = [51.0, 52.0, 10.0]
yaw = 60.0
pitch = 35.0

[[camera_path]]
mName = "Over the ford"
mDuration = 300
units = ["<Camera0>", "<Camera1>"]

[[condition]]
mName = "Four seconds in"
mKind = 7
mTestTime = 1
mEarliestSecond = 4
mLatestSecond = 4000000

[[condition]]
mName = "Five seconds in"
mKind = 7
mTestTime = 1
mEarliestSecond = 5
mLatestSecond = 4000000

[[condition]]
mName = "The flight was begun"
mKind = 5
mTrigger = "Show the ford"
mTestFired = 1

[[condition]]
mName = "The camera flies"
mKind = 10

[[effect]]
mName = "The camera rests"
mFamily = 4
mMediaKind = 3
mPlayers = 7
mSeconds = 3
mText = "The ford lies ahead."

[[trigger]]
mName = "Show the ford"
conditions = ["Four seconds in"]
effects = ["West bank flies over the ford", "East bank flies over the ford"]

[[trigger]]
mName = "Flight over"
conditions = ["The flight was begun", "Five seconds in", { condition = "The camera flies", negate = 1 }]
effects = ["The camera rests", "West bank looks at the ford", "East bank looks at the ford"]
)";
    // Player 1 is selected by 7, player 2 by 8.
    for (const auto& [bank, selector] : {std::pair{"West", 7}, std::pair{"East", 8}})
        source += "\n[[effect]]\nmName = \"" + std::string(bank) +
                  " bank flies over the ford\"\nmFamily = 2\nmPlayerKind = 1\nmPlayer = " + std::to_string(selector) +
                  "\nmFlag = 1\nmValueA = \"Over the ford\"\n"
                  "\n[[effect]]\nmName = \"" + std::string(bank) +
                  " bank looks at the ford\"\nmFamily = 2\nmPlayerKind = 1\nmPlayer = " + std::to_string(selector) +
                  "\nmUseAreaA = 1\nmUseAreaB = 1\nmAreaA = \"Ford\"\nmAreaB = \"Ford\"\nmValueB = 51\n";
    return source;
}

// The scenario "Made In Editor" (MadeScenario.h) with its camera path
// (above), in the host's program folder alone, chosen by the host from its
// lobby's game type list: the file goes to the joined machine, which takes
// the second human place; both start. Early in the game the path plays on
// both screens, its start and its end at one tick on both machines; once it
// has played, the host sends its villager into Ford with the mouse, and the
// scenario's trigger fires on both machines at one tick, its two effects
// together; player 1 wins on both, the checksums agree to the end, and both
// leave through the post-game summary.
TEST(LanPlay, AScenarioChosenInTheLobbyIsPlayedInStepAndItsTriggerFiresAtOneTickOnBoth)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(peer)) << peer;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder = fs::temp_directory_path() / ("lan-scenario-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const std::string hostProgram = screenhands::ProgramFolderWithMadeScenario(game, (folder / "host-folder").string(), why,
                                                                               true, MadeScenarioWithCameraPath());
    ASSERT_NE(hostProgram, "") << why;
    const std::string clientProgram =
        screenhands::ProgramFolderWithMadeScenario(game, (folder / "client-folder").string(), why, false);
    ASSERT_NE(clientProgram, "") << why;
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["CORVANE_GAME_DIR"] = role == "host" ? hostProgram : clientProgram;
        env["ZV_LAN_SCENARIO"] = screenhands::kzvMadeScenarioFile;
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 150, 60);
    const std::string leave = "played\nin-game menu\nleave question\npost-game summary\nback to the main menu\nexit\n";
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nscenario list\n"
                                               "scenario selected\nscenario taken\nfile sent\nstart\nin game\n"
                                               "camera path shown\ncamera path over\nvillager sent\nwon\n" + leave)
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"), "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\n"
                                                 "scenario announced\nin game\ncamera path shown\ncamera path over\nlost\n" +
                                                     leave)
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    // The joined machine got the file and played it.
    EXPECT_TRUE(fs::exists(fs::path(clientProgram) / "data" / "Scenarios" /
                           (std::string(screenhands::kzvMadeScenarioFile) + ".scn")));
    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    const std::string clientTrace = ReadAll(folder / "client" / "trace.txt");
    // Both machines ran the trigger's two effects at one tick, and nothing else.
    auto effects = [](const std::string& trace) {
        std::vector<std::string> lines;
        std::istringstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("scenario effect ", 0) == 0) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> hostEffects = effects(hostTrace), clientEffects = effects(clientTrace);
    ASSERT_EQ(hostEffects.size(), 7u) << hostTrace;
    EXPECT_EQ(clientEffects, hostEffects);
    auto tickOf = [](const std::string& line) { return line.substr(line.rfind(' ') + 1); };
    const std::string flown = tickOf(hostEffects[0]), rested = tickOf(hostEffects[2]), tick = tickOf(hostEffects[5]);
    EXPECT_EQ(hostEffects[0], "scenario effect West bank flies over the ford tick " + flown);
    EXPECT_EQ(hostEffects[1], "scenario effect East bank flies over the ford tick " + flown);
    EXPECT_EQ(hostEffects[2], "scenario effect The camera rests tick " + rested);
    EXPECT_EQ(hostEffects[3], "scenario effect West bank looks at the ford tick " + rested);
    EXPECT_EQ(hostEffects[4], "scenario effect East bank looks at the ford tick " + rested);
    EXPECT_EQ(hostEffects[5], "scenario effect Ford taken tick " + tick);
    EXPECT_EQ(hostEffects[6], "scenario effect Victory for player 1 tick " + tick);
    // The path played for a while, and the villager went into Ford after it.
    EXPECT_GT(std::stoul(rested), std::stoul(flown));
    EXPECT_GT(std::stoul(tick), std::stoul(rested));
    // Each screen flew the path once, through its two cameras.
    for (const std::string* trace : {&hostTrace, &clientTrace})
        EXPECT_NE(trace->find("camera path flown 2 waypoints\n"), std::string::npos) << *trace;
    // In step to the end, past the trigger's tick.
    const std::map<uint32_t, std::string> hostSums = Checksums(hostTrace), clientSums = Checksums(clientTrace);
    ExpectTheSameChecksums(hostSums, clientSums, 10);
    ASSERT_FALSE(hostSums.empty());
    ASSERT_FALSE(clientSums.empty());
    EXPECT_GT(std::min(hostSums.rbegin()->first, clientSums.rbegin()->first), uint32_t(std::stoul(tick)));
    if (!HasFailure()) fs::remove_all(folder);
}

// The sample scenario of two human holds, chosen by the host in its lobby
// after the other machine joined: the lobby gives the joined machine the
// south hold's place, the file goes to it, and each machine plays its own
// hold: the host the north (player 1), the joined machine the south
// (player 2); the host's camera starts over its own hold's town, the
// joined machine's over the map's centre. The question is put to the south
// hold alone, answered there with the mouse, and the answer's effects run
// on both machines at one tick; the checksums agree to the end. Flagged, the south hold's entry in the host's file is
// kept for a person: the lobby takes the file all the same.
void PlayTwofold(bool flagged)
{
    std::string why;
    const fs::path peer = StagedPeer(why);
    if (peer.empty()) GTEST_SKIP() << why;
    const char* game = std::getenv("CORVANE_GAME_DIR");
    const fs::path folder =
        fs::temp_directory_path() / ((flagged ? "lan-flagged-" : "lan-twofold-") + std::to_string(getpid()));
    fs::remove_all(folder);
    std::string source;
    if (flagged) {
        // The sample's source with its second player's place flagged.
        const char* tree = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(tree, nullptr) << "CORVANE_SOURCE_DIR is not set";
        source = ReadAll(fs::path(tree) / "data" / "scenarios" / "Twofold.toml");
        const size_t south = source.find("name = \"South Hold\"");
        ASSERT_NE(south, std::string::npos) << source;
        source.insert(south, "flagged = true\n");
    }
    const std::string hostProgram = screenhands::ProgramFolderWithMadeScenario(
        game, (folder / "host-folder").string(), why, flagged, source, "Twofold");
    ASSERT_NE(hostProgram, "") << why;
    if (flagged) {
        // The host's file keeps the south hold's entry flagged.
        FSFileSpec written(UWideString((fs::path(hostProgram) / "data" / "Scenarios" / "Twofold.scn").string().c_str()));
        ZVPSaveGameHeader header;
        ASSERT_EQ(ZVLoadSavedGameHeader(written, header), 0);
        ASSERT_EQ(header.mGameOptions.mPlayerOptions[1].mPlayerType, 2u);
    }
    const std::string clientProgram =
        screenhands::ProgramFolderWithMadeScenario(game, (folder / "client-folder").string(), why, false);
    ASSERT_NE(clientProgram, "") << why;
    // The joined machine has the scenario only from the host.
    const fs::path clientFile = fs::path(clientProgram) / "data" / "Scenarios" / "Twofold.scn";
    ASSERT_TRUE(fs::is_symlink(clientFile));
    fs::remove(clientFile);
    const uint16_t port = netest::FreePorts(2);
    auto env = [&](const std::string& role) {
        auto env = PeerEnvironment(folder, role, port, role == "client" ? kClientSettings : "end\t3\t1\n");
        env["CORVANE_GAME_DIR"] = role == "host" ? hostProgram : clientProgram;
        env["ZV_LAN_SCENARIO"] = "Twofold";
        return env;
    };
    const auto [clientStatus, hostStatus] = PlayHostAndClient(peer, folder, env, 150, 60);
    const std::string leave = "played\nin-game menu\nleave question\npost-game summary\nback to the main menu\nexit\n";
    EXPECT_EQ(ReadAll(folder / "host.result"), "main menu\nmultiplayer\nhost mode\nlobby\njoined\nscenario list\n"
                                               "scenario selected\nscenario taken\nfile sent\nstart\nin game\n"
                                               "north hold\ntold of the answer\nsettled\n" + leave)
        << ReadAll(folder / "host" / "trace.txt");
    EXPECT_EQ(ReadAll(folder / "client.result"), "main menu\nmultiplayer\nname box\ngame found\ngame selected\nlobby\n"
                                                 "scenario announced\nin game\nsouth hold\nasked\nanswered\nsettled\n" +
                                                     leave)
        << ReadAll(folder / "client" / "trace.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(clientStatus, 0);
    ExpectNothingReported(folder);
    EXPECT_TRUE(fs::exists(clientFile)) << "the joined machine got the file";
    const std::string hostTrace = ReadAll(folder / "host" / "trace.txt");
    const std::string clientTrace = ReadAll(folder / "client" / "trace.txt");
    // Each machine's player is the lobby's player of that machine.
    auto localPlayer = [](const std::string& trace) {
        const size_t at = trace.find("local player ");
        return at == std::string::npos ? std::string() : trace.substr(at, trace.find('\n', at) - at);
    };
    EXPECT_EQ(localPlayer(hostTrace).rfind("local player 1 ", 0), 0u) << hostTrace;
    EXPECT_EQ(localPlayer(clientTrace).rfind("local player 2 ", 0), 0u) << clientTrace;
    // The host's camera starts over its own hold's town centre (the north's
    // at 40, 44), as the file keeps it; the joined machine plays another
    // player than the file's, so it starts over the map's centre.
    auto startCamera = [](const std::string& trace) {
        std::pair<long, long> at{-1, -1};
        const size_t line = trace.find("start camera ");
        if (line != std::string::npos) std::istringstream(trace.substr(line + 13)) >> at.first >> at.second;
        return at;
    };
    const auto hostCamera = startCamera(hostTrace), clientCamera = startCamera(clientTrace);
    EXPECT_NEAR(hostCamera.first, 40, 3) << hostTrace;
    EXPECT_NEAR(hostCamera.second, 44, 3) << hostTrace;
    EXPECT_NEAR(clientCamera.first, 48.5, 1) << clientTrace;
    EXPECT_NEAR(clientCamera.second, 48.5, 1) << clientTrace;
    // Each played under its own machine's name.
    const std::string hostName = localPlayer(hostTrace), clientName = localPlayer(clientTrace);
    EXPECT_NE(hostName.substr(std::min<size_t>(15, hostName.size())), clientName.substr(std::min<size_t>(15, clientName.size())));
    // The same effects at the same ticks on both, the answer's among them.
    auto effects = [](const std::string& trace) {
        std::vector<std::string> lines;
        std::istringstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("scenario effect ", 0) == 0) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> hostEffects = effects(hostTrace), clientEffects = effects(clientTrace);
    EXPECT_EQ(clientEffects, hostEffects);
    const auto made = std::find_if(hostEffects.begin(), hostEffects.end(),
                                   [](const std::string& line) { return line.rfind("scenario effect Make peace tick ", 0) == 0; });
    ASSERT_NE(made, hostEffects.end()) << hostTrace;
    EXPECT_EQ(std::count_if(hostEffects.begin(), hostEffects.end(),
                            [](const std::string& line) { return line.rfind("scenario effect Make peace ", 0) == 0; }),
              1);
    const std::map<uint32_t, std::string> hostSums = Checksums(hostTrace), clientSums = Checksums(clientTrace);
    ExpectTheSameChecksums(hostSums, clientSums, 10);
    ASSERT_FALSE(hostSums.empty());
    ASSERT_FALSE(clientSums.empty());
    const uint32_t answeredAt = uint32_t(std::stoul(made->substr(made->rfind(' ') + 1)));
    EXPECT_GT(std::min(hostSums.rbegin()->first, clientSums.rbegin()->first), answeredAt);
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

TEST(LanPlay, AScenarioOfTwoHumanHoldsGivesEachMachineItsOwnHold) { PlayTwofold(false); }

TEST(LanPlay, AScenarioWhoseSecondHoldIsKeptForAPersonGivesEachMachineItsOwnHold) { PlayTwofold(true); }

} // namespace
