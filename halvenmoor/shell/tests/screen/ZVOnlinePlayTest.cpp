// Two players of the online service through the program on screen, two
// processes under one display (halvenmoor_online_peer) against the lobby
// server and the chat server started on 127.0.0.1: each creates an account
// on the account form, which signs it in; each chooses its nickname and
// enters the first group room from the welcome form, and a line A says in
// the chat lobby shows in B's chat box under A's nickname. A hosts a game
// of two with the password "AbC"; B finds it in the chat lobby's list,
// joins it typing "ABC", and both reach the game's lobby; A starts and both
// are in the game. The lobby server's store holds both accounts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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

// A profile of its own for each program: played in a window (two
// full-screen programs would take the one display from each other), the
// online service at the test's lobby server, its certificate checked
// against the test's authority.
std::map<std::string, std::string> PeerEnvironment(const fs::path& folder, const std::string& role,
                                                   const online_test::OnlineServers& servers)
{
    const fs::path profile = folder / role;
    fs::create_directories(profile);
    std::ofstream(profile / "current-user.reg")
        << "# Settings of Velmora, one registry root. Written by the program.\nvelmora-registry\t1\n"
           "key\tSoftware\nkey\tSoftware\\Tavik\nkey\tSoftware\\Tavik\\Velmora\n"
           "dword\tFull Screen Mode\t0\n"
        << "string\tOnline Lobby Address\t127.0.0.1:" << servers.controlPort << "\n"
        << "string\tOnline Lobby Authority\t" << servers.certs.caCert << "\n"
        << "end\t3\t3\n";
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        {"CORVANE_REGISTRY_DIR", profile.string()},
        {"XDG_CONFIG_HOME", profile.string()},
        {"XDG_DATA_HOME", profile.string()},
        {"HALVENMOOR_PLAY_TRACE", (profile / "trace.txt").string()},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ZV_ONLINE_EXCHANGE", folder.string()},
        // The leak checker's tracer trips over the unloaded plug-ins'
        // thread-local blocks at exit.
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"},
    };
}

// Notes start with "!"; any other line of a program's log is an error it
// reported.
void ExpectNothingReported(const fs::path& folder)
{
    for (const char* role : {"A", "B"}) {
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

    // A first; B once A is in the chat lobby (one program's window coming
    // up takes the pointer from the other's) or has given up.
    const pid_t a = SpawnChildProcess({peer.string(), "A", (folder / "A.result").string()},
                                      PeerEnvironment(folder, "A", servers), (folder / "A.log").string());
    for (int waited = 0; waited < 900 && !fs::exists(folder / "A-lobby") && !fs::exists(folder / "A.result"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t b = SpawnChildProcess({peer.string(), "B", (folder / "B.result").string()},
                                      PeerEnvironment(folder, "B", servers), (folder / "B.log").string());
    const int bStatus = ReapChildProcess(b, 150);
    const int aStatus = ReapChildProcess(a, 60);

    const std::string signIn = "main menu\nmultiplayer\nlog-on form\naccount form\naccount typed\nagreement ticked\n"
                               "signed in\nnickname selected\nwelcome form\nroom selected\nchat lobby\n";
    EXPECT_EQ(ReadAll(folder / "A.result"), signIn + "B in the lobby\nB listed\nline typed\nline sent\nB heard it\n"
                                                    "create-game form\ntwo players\npassword typed\ngame lobby\n"
                                                    "B joined\nin game\nB in game\n")
        << ReadAll(folder / "A.log");
    EXPECT_EQ(ReadAll(folder / "B.result"), signIn + "A's line heard\nsaid by A\nA hosting\ngame selected\n"
                                                    "password form\npassword typed\ngame lobby\nin game\nA in game\n") << ReadAll(folder / "B.log");
    EXPECT_EQ(aStatus, 0);
    EXPECT_EQ(bStatus, 0);
    ExpectNothingReported(folder);

    // Both accounts were made through the forms, each with its nickname.
    const std::string database = servers.certs.dir + "/lobby.db";
    EXPECT_EQ(Query(database,
                    "SELECT a.email, p.nick FROM profiles p JOIN accounts a ON a.id = p.account ORDER BY p.nick;",
                    folder / "accounts.txt"),
              "anna@example.org|PeerAnna\nbodo@example.org|PeerBodo\n");
    if (!HasFailure()) fs::remove_all(folder);
}

} // namespace
