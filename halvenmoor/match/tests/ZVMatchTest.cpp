// A whole match in two processes over the TCP/IP plug-in on 127.0.0.1: the
// host and the client start the game as the program does, each plays its
// player through game messages, and both log (step, checksum) after every
// step. The logs must be the same, the host's checksum vote must find no
// difference, with and without lag and loss and with a client that sends
// orders it may not give; a machine that goes its own way is found out and
// both machines write dumps that tell where.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/MachineWatch.h"

namespace fs = std::filesystem;

namespace {

struct Match {
    int hostStatus = -1;
    int clientStatus = -1;
    std::map<uint32_t, std::string> host;
    std::map<uint32_t, std::string> client;
    std::vector<std::string> hostDumps;
    std::vector<std::string> clientDumps;
    // Every hundredth step: per player food, wood, finished houses and
    // villagers.
    std::map<uint32_t, std::string> hostEconomy;
    std::map<uint32_t, std::string> clientEconomy;
    // At the end: "steps N ms M over 0|1", then one line a player.
    std::vector<std::string> hostSummary;
    std::vector<std::string> clientSummary;
    // Once a game second, each machine's view of the errands: per player
    // its town centre's place, its rally point and its food tribute.
    std::map<uint32_t, std::string> hostErrands;
    std::map<uint32_t, std::string> clientErrands;
    // The attack errand: "second p1 t1 t2 t3 t4 t5 far near p2 ...", the
    // target each attacker went for a second after the order.
    std::vector<std::string> hostAttack;
    std::vector<std::string> clientAttack;
    // The removals each machine ran: "player P removed after step S".
    std::vector<std::string> hostRemovals;
    std::vector<std::string> clientRemovals;
    // With more than two machines, the further joining ones: their exit
    // statuses, step logs and summaries.
    std::vector<int> othersStatus;
    std::vector<std::map<uint32_t, std::string>> others;
    std::vector<std::vector<std::string>> othersSummary;
    std::vector<std::map<uint32_t, std::string>> othersErrands;
    // With a migration, what each joining machine did (the client's first).
    std::vector<std::vector<std::string>> migrations;
    // A scenario game: "answered N over G sent S" on each machine.
    std::vector<std::string> hostScenario;
    std::vector<std::string> clientScenario;
};

// One player's line of a match's summary.
struct PlayerSummary {
    uint64_t gathered[4] = {};  // food, wood, stone, gold
    uint32_t villagers = 0, soldiers = 0, buildings = 0;
    int32_t epochs = 0;
    uint32_t killed = 0, lost = 0;
    int32_t quit = 0;
    uint32_t advancedMs = 0; // when it reached its first new epoch (0: never)
    uint32_t casts = 0, powers = 0; // calamities its casters cast, powers it used
};

std::map<std::string, PlayerSummary> ParseSummary(const std::vector<std::string>& lines)
{
    std::map<std::string, PlayerSummary> players;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string name;
        PlayerSummary p;
        if (fields >> name >> p.gathered[0] >> p.gathered[1] >> p.gathered[2] >> p.gathered[3] >> p.villagers >>
            p.soldiers >> p.buildings >> p.epochs >> p.killed >> p.lost >> p.quit) {
            fields >> p.advancedMs >> p.casts >> p.powers;
            players[name] = p;
        }
    }
    return players;
}

struct Economy {
    int32_t food = 0, wood = 0;
    uint32_t houses = 0, villagers = 0;
};

// The players' records of an economy line ("step p1 food wood houses
// villagers p2 ...").
std::map<std::string, Economy> ParseEconomy(const std::string& line)
{
    std::map<std::string, Economy> players;
    std::istringstream fields(line);
    uint32_t step = 0;
    fields >> step;
    std::string name;
    Economy e;
    while (fields >> name >> e.food >> e.wood >> e.houses >> e.villagers) players[name] = e;
    return players;
}

std::map<uint32_t, std::string> ReadLog(const fs::path& path)
{
    std::map<uint32_t, std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t step = 0;
        fields >> step;
        lines[step] = line;
    }
    return lines;
}

std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The first dump a machine wrote, line by line.
std::vector<std::string> FirstDump(const fs::path& folder)
{
    std::set<fs::path> dumps;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder)) dumps.insert(entry.path());
    return dumps.empty() ? std::vector<std::string>{} : ReadLines(*dumps.begin());
}

uint32_t Seconds(uint32_t fallback)
{
    const char* text = std::getenv("ZV_MATCH_SECONDS");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

struct Setup {
    std::string name;
    uint32_t seconds = 60;
    std::vector<std::string> both;   // arguments for both machines
    std::vector<std::string> client; // for the client alone
    uint32_t speed = 8;              // game milliseconds per real one
    std::vector<std::string> host;   // for the host alone
    bool keep = false;               // the folder stays for the caller
    uint32_t peers = 2;              // the machines, the host and the joining ones
    std::vector<std::string> third = {}; // for the third machine alone
    std::vector<std::string> fourth = {}; // for the fourth machine alone
    uint32_t killHostAt = 0;         // the host is killed once it has run this tick (0: never)
    bool throttleClient = false;     // the client is stopped three milliseconds of every four
};

fs::path MatchFolder(const std::string& name)
{
    return fs::temp_directory_path() / ("match-" + name + "-" + std::to_string(getpid()));
}

fs::path PeerProgram()
{
    return fs::path(std::getenv("CORVANE_GAME_DIR")) / ".." / "tests" / "halvenmoor_match_peer";
}

Match PlayOnce(const Setup& setup, bool& toolFailed);

// The words of the clock the machines map: the clock, each machine's ticks
// not yet run (the host's first), each machine's last tick run plus one
// (all ones once a machine has played its game out).
size_t SharedClockWords(uint32_t peers) { return 1 + 2 * size_t(peers); }
constexpr uint32_t kPlayedOut = 0xFFFFFFFFu;

// What the clock does: it moves while no machine has a tick waiting and
// both have run the same ticks (a machine that has played out waits for
// nobody); while a tick is on its way to one machine, it waits a little
// (on this host a tick arrives in far less) and then moves, so that a tick
// lost to the lag and loss simulator is sent again by the timeouts the
// machines measure on this clock; while a machine has a tick to run, it
// holds.
enum class ClockStep { kMove, kWaitForArrival, kHold };

ClockStep StepOfTheClock(const std::atomic<uint32_t>* now, uint32_t peers)
{
    for (uint32_t i = 0; i < peers; ++i)
        if (now[1 + i].load() != 0) return ClockStep::kHold;
    uint32_t ran = kPlayedOut;
    for (uint32_t i = 0; i < peers; ++i) {
        const uint32_t machine = now[1 + peers + i].load();
        if (machine == kPlayedOut) continue;
        if (ran != kPlayedOut && machine != ran) return ClockStep::kWaitForArrival;
        ran = machine;
    }
    return ClockStep::kMove;
}

// The machines' processes, as they are started (0 for none yet).
using Machines = std::array<std::atomic<pid_t>, 8>;

// Moves the clock by speed game milliseconds every real one as the step
// above says. The waits are measured from the machines' last progress (a
// tick queued or run on any of them): while they go on working, however
// slowly and however long one trails the other, the clock never moves
// under a tick not yet run; a machine that makes no progress for seconds
// of real time and has no thread at work (stopped, or gone) no longer holds
// it, so the other can find it gone by its own timeouts.
// Nor does it move while a machine has a thread at work or waiting for a
// processor: on a loaded host a machine may get no processor for a while,
// and game time passing meanwhile would be a silence its peers measure (a
// tick on its way, an input not yet sent). A machine that stays busy for a
// second lets the clock go on at real speed, so that one that never rests
// cannot stop the match.
// A match of one machine (an observer's) is held only while it has a tick
// to run.
void PumpTheClock(std::atomic<uint32_t>* now, uint32_t peers, uint32_t speed, const std::atomic<bool>& pumping,
                  const Machines& machines)
{
    constexpr auto kArrival = std::chrono::milliseconds(25);
    constexpr auto kLongestHold = std::chrono::seconds(5);
    constexpr auto kLongestBusy = std::chrono::seconds(1);
    auto since = std::chrono::steady_clock::now();
    auto idle = since;
    std::vector<uint32_t> seen(2 * size_t(peers), 0), words(seen.size());
    bool reported = false, reportedBusy = false;
    MachineWatch watch(machines);
    while (pumping) {
        const auto real = std::chrono::steady_clock::now();
        for (size_t i = 0; i < words.size(); ++i) words[i] = now[1 + i].load();
        if (words != seen) {
            seen = words;
            since = real;
        }
        const ClockStep step = StepOfTheClock(now, peers);
        bool move = step == ClockStep::kMove;
        uint32_t by = speed;
        if (step == ClockStep::kWaitForArrival) {
            move = real - since > kArrival;
        } else if (step == ClockStep::kHold && real - since > kLongestHold && !watch.AnyBusy()) {
            // (A machine at work on its tick, or waiting for a processor,
            // holds the clock however long the tick takes.)
            if (!reported)
                std::fprintf(stderr, "the clock was held for 5 s: it moves on (host %u/%u, client %u/%u)\n",
                             now[1 + peers].load(), now[1].load(), now[2 + peers].load(), now[2].load());
            reported = true;
            move = true;
        }
        // One machine alone has no peer to measure its silences: it runs
        // as fast as it takes its ticks.
        if (move && step != ClockStep::kHold && peers > 1) {
            if (!watch.AnyBusy()) {
                idle = real;
            } else if (real - idle > kLongestBusy) {
                if (!reportedBusy) std::fprintf(stderr, "a machine was busy for 1 s: the clock moves at real speed\n");
                reportedBusy = true;
                by = 1;
            } else {
                move = false;
            }
        }
        if (move) now[0].fetch_add(by);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits for a machine's process to end while the match moves: however
// slowly the machines play (a loaded host runs them at a fraction of their
// speed), only a match in which no machine queued or ran a tick for the
// hang window (far more than any tick takes) is a hang, and the machine is
// killed then (-2).
int ReapWhileTheMatchMoves(pid_t child, const std::atomic<uint32_t>* now, uint32_t peers)
{
    constexpr auto kHang = std::chrono::seconds(240);
    std::vector<uint32_t> seen(2 * size_t(peers), 0), words(seen.size());
    auto movedAt = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const auto real = std::chrono::steady_clock::now();
        for (size_t i = 0; i < words.size(); ++i) words[i] = now[1 + i].load();
        if (words != seen) {
            seen = words;
            movedAt = real;
        } else if (real - movedAt > kHang) {
            std::fprintf(stderr, "no machine moved for %lld s: the match hangs\n", static_cast<long long>(kHang.count()));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The leak checker's own stop-the-world step sometimes fails as a process
// ends ("Tracer caught signal 11" from the sanitizer's tracer, not from the
// game): a match whose machine ended so is played once more.
Match Play(const Setup& setup)
{
    bool toolFailed = false;
    Match match = PlayOnce(setup, toolFailed);
    if (toolFailed) {
        std::fprintf(stderr, "the leak checker's tracer failed at a machine's exit: the match is played again\n");
        match = PlayOnce(setup, toolFailed);
    }
    return match;
}

Match PlayOnce(const Setup& setup, bool& toolFailed)
{
    const fs::path folder = MatchFolder(setup.name);
    fs::remove_all(folder);
    for (const char* sub : {"host-profile", "client-profile", "host-dumps", "client-dumps"})
        fs::create_directories(folder / sub);
    const std::string peer = PeerProgram().string();
    const uint16_t port = netest::FreePorts(2);
    // The one game clock of both processes, moved here.
    const fs::path clockPath = folder / "clock";
    const int clockFd = open(clockPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The clock, then the host's and the client's count of ticks not yet
    // run, then the last tick each has run: the clock moves only while both
    // machines have run the same ticks and have none waiting, so game time
    // runs as fast as both simulations allow, and each tick's inputs are
    // given before the next tick goes out however fast the simulation is
    // (the same match gives the same steps in every build).
    const size_t words = SharedClockWords(setup.peers) * sizeof(uint32_t);
    EXPECT_EQ(ftruncate(clockFd, static_cast<off_t>(words)), 0);
    auto* now = static_cast<std::atomic<uint32_t>*>(mmap(nullptr, words, PROT_READ | PROT_WRITE, MAP_SHARED, clockFd, 0));
    close(clockFd);
    now[0].store(1000);
    std::atomic<bool> pumping{true};
    Machines machines{};
    std::thread pump([&] { PumpTheClock(now, setup.peers, setup.speed, pumping, machines); });
    auto env = [&](const char* role) {
        return std::map<std::string, std::string>{
            {"ZV_MATCH_CLOCK", clockPath.string()},
            {"ZV_MATCH_DONE", (folder / "done").string()},
            {"CORVANE_REGISTRY_DIR", (folder / (std::string(role) + "-profile")).string()},
            {"CORVANE_LANWARD_GAME_PORT", std::to_string(port)},
            {"CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1)},
        };
    };
    auto args = [&](const char* role, uint32_t seed) {
        std::vector<std::string> list{peer, role, "seconds=" + std::to_string(setup.seconds),
                                      "seed=" + std::to_string(seed), "log=" + (folder / (std::string(role) + ".log")).string(),
                                      "dumps=" + (folder / (std::string(role) + "-dumps")).string()};
        list.insert(list.end(), setup.both.begin(), setup.both.end());
        if (setup.peers != 2) list.push_back("peers=" + std::to_string(setup.peers));
        if (std::string(role) == "client") list.insert(list.end(), setup.client.begin(), setup.client.end());
        if (std::string(role) == "host") list.insert(list.end(), setup.host.begin(), setup.host.end());
        return list;
    };
    // One machine alone (an observer's) waits for nobody once it has played.
    if (setup.peers == 1) std::ofstream(folder / "done") << "done\n";
    const pid_t host = SpawnChildProcess(args("host", 11), env("host"), folder / "host.err");
    const pid_t client = setup.peers >= 2 ? SpawnChildProcess(args("client", 22), env("client"), folder / "client.err") : 0;
    machines[0] = host;
    machines[1] = client;
    // The further joining machines, each with its own player and log.
    std::vector<pid_t> others;
    for (uint32_t k = 2; k < setup.peers; ++k) {
        const std::string name = "client" + std::to_string(k);
        fs::create_directories(folder / (name + "-profile"));
        std::vector<std::string> list{peer, "client", "machine=" + std::to_string(k), "seconds=" + std::to_string(setup.seconds),
                                      "seed=" + std::to_string(11 * (k + 1)), "log=" + (folder / (name + ".log")).string()};
        list.insert(list.end(), setup.both.begin(), setup.both.end());
        list.push_back("peers=" + std::to_string(setup.peers));
        if (k == 2) list.insert(list.end(), setup.third.begin(), setup.third.end());
        if (k == 3) list.insert(list.end(), setup.fourth.begin(), setup.fourth.end());
        auto vars = env("client");
        vars["CORVANE_REGISTRY_DIR"] = (folder / (name + "-profile")).string();
        others.push_back(SpawnChildProcess(list, vars, folder / (name + ".err")));
        if (k < machines.size()) machines[k] = others.back();
    }
    // The host's machine dies once it has run the tick: it neither holds
    // the clock nor waits for it any more.
    std::atomic<bool> killing{setup.killHostAt != 0};
    std::thread killer([&] {
        while (killing && now[1 + setup.peers].load() < setup.killHostAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!killing) return;
        kill(host, SIGKILL);
        now[1 + setup.peers].store(kPlayedOut);
        now[1].store(0);
        std::fprintf(stderr, "the host was killed after tick %u\n", setup.killHostAt);
    });
    // The throttled client runs at a quarter of its speed until it ends
    // (an ended one is not reaped here, so its number is not given again
    // while this signals it).
    std::atomic<bool> throttling{setup.throttleClient};
    std::thread throttle([&] {
        siginfo_t info{};
        while (throttling) {
            info.si_pid = 0;
            if (waitid(P_PID, id_t(client), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == client) break;
            kill(client, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            kill(client, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Match match;
    // (A machine reaped is no longer watched: its number may be given again.)
    // Without the host, the client hosts in its place and waits to be let
    // go like the host.
    if (setup.killHostAt == 0 && client != 0) {
        match.clientStatus = ReapWhileTheMatchMoves(client, now, setup.peers);
        machines[1] = 0;
    }
    throttling = false;
    throttle.join();
    for (size_t k = 0; k < others.size(); ++k) {
        match.othersStatus.push_back(ReapWhileTheMatchMoves(others[k], now, setup.peers));
        if (k + 2 < machines.size()) machines[k + 2] = 0;
    }
    std::ofstream(folder / "done") << "done\n";
    if (setup.killHostAt != 0) {
        match.clientStatus = ReapChildProcess(client, 120);
        machines[1] = 0;
    }
    match.hostStatus = setup.killHostAt != 0 || client == 0 ? ReapWhileTheMatchMoves(host, now, setup.peers)
                                                            : ReapChildProcess(host, 120);
    machines[0] = 0;
    killing = false;
    killer.join();
    toolFailed = false;
    std::vector<std::pair<std::string, int>> roles{{"host", match.hostStatus}};
    if (client != 0) roles.emplace_back("client", match.clientStatus);
    for (uint32_t k = 2; k < setup.peers; ++k) roles.emplace_back("client" + std::to_string(k), match.othersStatus[k - 2]);
    for (const auto& [role, status] : roles) {
        std::ifstream in(folder / (role + ".err"));
        const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fputs(errors.c_str(), stderr);
        if (status != 0 && errors.find("Tracer caught signal") != std::string::npos &&
            errors.find("LeakSanitizer has encountered a fatal error") != std::string::npos)
            toolFailed = true;
    }
    pumping = false;
    pump.join();
    munmap(now, words);
    match.host = ReadLog(folder / "host.log");
    match.client = ReadLog(folder / "client.log");
    match.hostEconomy = ReadLog(folder / "host.log.economy");
    match.clientEconomy = ReadLog(folder / "client.log.economy");
    match.hostErrands = ReadLog(folder / "host.log.errands");
    match.clientErrands = ReadLog(folder / "client.log.errands");
    match.hostAttack = ReadLines(folder / "host.log.attack");
    match.clientAttack = ReadLines(folder / "client.log.attack");
    match.hostSummary = ReadLines(folder / "host.log.summary");
    match.clientSummary = ReadLines(folder / "client.log.summary");
    match.hostRemovals = ReadLines(folder / "host.log.removals");
    match.hostScenario = ReadLines(folder / "host.log.scenario");
    match.clientScenario = ReadLines(folder / "client.log.scenario");
    match.clientRemovals = ReadLines(folder / "client.log.removals");
    for (uint32_t k = 2; k < setup.peers; ++k) {
        match.others.push_back(ReadLog(folder / ("client" + std::to_string(k) + ".log")));
        match.othersSummary.push_back(ReadLines(folder / ("client" + std::to_string(k) + ".log.summary")));
        match.othersErrands.push_back(ReadLog(folder / ("client" + std::to_string(k) + ".log.errands")));
    }
    for (uint32_t k = 1; k < setup.peers; ++k)
        match.migrations.push_back(
            ReadLines(folder / ((k == 1 ? std::string("client") : "client" + std::to_string(k)) + ".log.migration")));
    match.hostDumps = FirstDump(folder / "host-dumps");
    match.clientDumps = FirstDump(folder / "client-dumps");
    // ZV_MATCH_LOGS keeps each machine's step log as "<name>-host.log" and
    // "<name>-client.log" there (the builds' logs are compared by name).
    if (const char* logs = std::getenv("ZV_MATCH_LOGS"); logs != nullptr && *logs != 0) {
        std::error_code ignored;
        fs::create_directories(logs, ignored);
        for (const char* role : {"host", "client"})
            fs::copy_file(folder / (std::string(role) + ".log"), fs::path(logs) / (setup.name + "-" + role + ".log"),
                          fs::copy_options::overwrite_existing, ignored);
    }
    if (std::getenv("ZV_MATCH_KEEP") == nullptr && !setup.keep) fs::remove_all(folder);
    return match;
}

// The steps both machines ran, side by side; the number compared.
uint32_t ExpectSameLogs(const Match& match)
{
    uint32_t compared = 0, differing = 0;
    for (const auto& [step, line] : match.client) {
        auto other = match.host.find(step);
        if (other == match.host.end()) continue;
        ++compared;
        if (other->second != line && ++differing <= 5) ADD_FAILURE() << "host " << other->second << ", client " << line;
    }
    EXPECT_EQ(differing, 0u);
    return compared;
}

// The steps of one game second and more: the logs cover the game time.
void ExpectSteps(const Match& match, uint32_t seconds)
{
    ASSERT_FALSE(match.client.empty());
    EXPECT_GE(ExpectSameLogs(match), seconds * 5u);
    // The checksums change as the game goes on.
    std::set<std::string> sums;
    for (const auto& [step, line] : match.client) sums.insert(line.substr(line.find(' ')));
    EXPECT_GT(sums.size(), match.client.size() / 4);
}

// The scripted players trained villagers and had them build and gather:
// both machines report the same economy at every common step, and by the
// end each human player has more villagers and a finished house, and its
// villagers brought in more wood than the houses cost.
void ExpectTheEconomyGrew(const Match& match)
{
    uint32_t compared = 0;
    for (const auto& [step, line] : match.clientEconomy) {
        auto other = match.hostEconomy.find(step);
        if (other == match.hostEconomy.end()) continue;
        ++compared;
        EXPECT_EQ(other->second, line) << "step " << step;
    }
    ASSERT_GT(compared, 2u);
    const auto first = ParseEconomy(match.clientEconomy.begin()->second);
    auto last = match.clientEconomy.rbegin();
    while (match.hostEconomy.count(last->first) == 0) ++last;
    const auto end = ParseEconomy(last->second);
    constexpr int32_t kHouseWood = 30;
    for (const char* player : {"p1", "p2"}) {
        SCOPED_TRACE(player);
        ASSERT_TRUE(first.count(player) == 1 && end.count(player) == 1);
        const Economy& a = first.at(player);
        const Economy& b = end.at(player);
        EXPECT_GE(b.houses, 1u);
        EXPECT_GT(b.villagers, a.villagers);
        EXPECT_GT(b.wood + kHouseWood * int32_t(b.houses - a.houses), a.wood);
        EXPECT_LT(b.food, a.food);
    }
}

// One player's record of an errand line ("second p1 cx cy rx ry given
// received held inside p2 ..."): "-" where there is no centre or no rally
// point; inside counts the units the town centre holds.
struct Errands {
    std::string centreX, centreY, rallyX, rallyY;
    uint32_t given = 0, received = 0;
    int32_t held = 0;
    uint32_t inside = 0;
};

std::map<std::string, Errands> ParseErrands(const std::string& line)
{
    std::map<std::string, Errands> players;
    std::istringstream fields(line);
    uint32_t second = 0;
    fields >> second;
    std::string name;
    Errands e;
    while (fields >> name >> e.centreX >> e.centreY >> e.rallyX >> e.rallyY >> e.given >> e.received >> e.held >>
           e.inside)
        players[name] = e;
    return players;
}

// The scripted players' errands did what each order does, alike on both
// machines: at second 30 each set its town centre's rally point a little
// off the centre (4.5 on both axes), which the centre keeps; at second 90
// each set 10 food aside and paid it to the other, so that each has given
// and received 10 and holds nothing back; at second 100 each sent its two
// villagers nearest the town centre into it, where both were held (and
// nobody else) until the town let everyone out at second 120.
void ExpectTheErrandsRan(const Match& match, uint32_t seconds)
{
    constexpr uint32_t kRallySecond = 30, kTributeSecond = 90, kGarrisonSecond = 100, kReleaseSecond = 120,
                       kLatest = 4;
    constexpr uint32_t kFood = 10, kGarrisoned = 2;
    uint32_t compared = 0;
    for (const auto& [second, line] : match.clientErrands) {
        auto other = match.hostErrands.find(second);
        if (other == match.hostErrands.end()) continue;
        ++compared;
        EXPECT_EQ(other->second, line) << "second " << second;
    }
    ASSERT_GT(compared, seconds / 2);
    std::map<std::string, uint32_t> rallied, paid, filled;
    for (const auto& [second, line] : match.hostErrands) {
        for (const auto& [player, e] : ParseErrands(line)) {
            SCOPED_TRACE(player + " at second " + std::to_string(second));
            if (second <= kRallySecond && e.centreX != "-") {
                EXPECT_EQ(e.rallyX, "-");
            }
            if (e.centreX != "-" && e.rallyX != "-") {
                if (rallied.count(player) == 0) rallied[player] = second;
                EXPECT_DOUBLE_EQ(std::abs(std::stod(e.rallyX) - std::floor(std::stod(e.centreX))), 4.5);
                EXPECT_DOUBLE_EQ(std::abs(std::stod(e.rallyY) - std::floor(std::stod(e.centreY))), 4.5);
            } else if (e.centreX != "-" && rallied.count(player) != 0) {
                ADD_FAILURE() << "the rally point went";
            }
            if (second <= kTributeSecond) {
                EXPECT_EQ(e.given, 0u);
                EXPECT_EQ(e.received, 0u);
            } else if (e.given != 0 || e.received != 0) {
                if (paid.count(player) == 0) paid[player] = second;
                EXPECT_EQ(e.given, kFood);
                EXPECT_EQ(e.received, kFood);
            }
            EXPECT_EQ(e.held, 0);
            if (second <= kGarrisonSecond || second > kReleaseSecond + 1) {
                EXPECT_EQ(e.inside, 0u);
            } else {
                EXPECT_LE(e.inside, kGarrisoned);
                if (e.inside == kGarrisoned && filled.count(player) == 0) filled[player] = second;
            }
        }
    }
    for (const char* player : {"p1", "p2"}) {
        SCOPED_TRACE(player);
        ASSERT_EQ(rallied.count(player), 1u);
        EXPECT_LE(rallied.at(player), kRallySecond + kLatest);
        if (seconds <= kTributeSecond + kLatest) continue;
        ASSERT_EQ(paid.count(player), 1u);
        EXPECT_LE(paid.at(player), kTributeSecond + kLatest);
        if (seconds <= kReleaseSecond + kLatest) continue;
        std::string window;
        for (const auto& [second, line] : match.hostErrands)
            if (second >= kGarrisonSecond && second <= kReleaseSecond + kLatest) window += "\n" + line;
        EXPECT_EQ(filled.count(player), 1u) << "both villagers were held at once:" << window;
    }
}

// At second 60 (player 1) and 62 (player 2) each scripted player sent its
// first five villagers against two animals at once (one message, two
// targets): attackers 1, 3 and 5 of the selection went for the farther one,
// 2 and 4 for the nearer, alike on both machines. The line is "61 p1 ... p2
// ...", each player's part a second after its order.
void ExpectTheAttackDealtItsTargets(const Match& match, uint32_t seconds)
{
    if (seconds < 64) return;
    ASSERT_EQ(match.hostAttack.size(), 1u);
    EXPECT_EQ(match.clientAttack, match.hostAttack);
    std::istringstream fields(match.hostAttack.front());
    uint32_t second = 0;
    fields >> second;
    EXPECT_EQ(second, 61u);
    std::string name;
    uint32_t players = 0;
    while (fields >> name) {
        SCOPED_TRACE(name);
        uint32_t t[5] = {}, farther = 0, nearer = 0;
        for (uint32_t& target : t) fields >> target;
        fields >> farther >> nearer;
        ASSERT_TRUE(fields || fields.eof());
        ++players;
        EXPECT_NE(farther, nearer);
        EXPECT_EQ(t[0], farther);
        EXPECT_EQ(t[2], farther);
        EXPECT_EQ(t[4], farther);
        EXPECT_EQ(t[1], nearer);
        EXPECT_EQ(t[3], nearer);
    }
    EXPECT_EQ(players, 2u);
}

// Where ZV_MATCH_LOGS names a folder, the host also records the match and
// the recording is kept there as "plain.zvr" beside the logs: another build
// plays it back to this build's checksums.
TEST(Match, TwoMachinesPlayTheSameMatch)
{
    const uint32_t seconds = Seconds(300);
    const char* logs = std::getenv("ZV_MATCH_LOGS");
    const bool keepRecording = logs != nullptr && *logs != 0;
    const std::string recording = "plain-" + std::to_string(getpid()) + ".zvr";
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    std::vector<std::string> host;
    if (keepRecording) host.push_back("record=" + recording);
    const Match match = Play({"plain", seconds, {"economy=1"}, {}, 8, host, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0); // the vote found no difference
    ExpectSteps(match, seconds);
    ExpectTheEconomyGrew(match);
    ExpectTheErrandsRan(match, seconds);
    ExpectTheAttackDealtItsTargets(match, seconds);
    if (keepRecording) {
        std::error_code failed;
        fs::copy_file(saves / recording, fs::path(logs) / "plain.zvr", fs::copy_options::overwrite_existing, failed);
        EXPECT_FALSE(failed) << failed.message();
        fs::remove(saves / recording, failed);
    }
}

// Where ZV_MATCH_FUZZ_SEEDS names a folder, the host records a short match
// of orders into it as "short-match.zvr": the seed of the recorded-game
// fuzz target that the game's recorder writes (its committed seed is
// written so).
TEST(Match, AShortMatchIsRecordedForTheFuzzSeeds)
{
    const char* seeds = std::getenv("ZV_MATCH_FUZZ_SEEDS");
    if (seeds == nullptr || *seeds == 0) GTEST_SKIP() << "ZV_MATCH_FUZZ_SEEDS names no folder";
    const std::string recording = "fuzz-seed-" + std::to_string(getpid()) + ".zvr";
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    const Match match = Play({"fuzz-seed", 8, {"economy=1"}, {}, 8, {"record=" + recording}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    std::error_code failed;
    fs::create_directories(seeds, failed);
    fs::copy_file(saves / recording, fs::path(seeds) / "short-match.zvr", fs::copy_options::overwrite_existing, failed);
    EXPECT_FALSE(failed) << failed.message();
    fs::remove(saves / recording, failed);
}

// The executed-answer lines of a scenario log ("executed player N taken"),
// those of one sender in their order.
std::vector<std::string> AnswersOf(const std::vector<std::string>& log, const std::string& sender)
{
    std::vector<std::string> outcomes;
    const std::string prefix = "executed player " + sender + " ";
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) outcomes.push_back(line.substr(prefix.size()));
    return outcomes;
}

// The sample scenario for two people, its north hold played on the host and
// its south hold on the joining machine: the scenario runs its cinematic,
// dialogue, camera path, music and question alike on both; the south hold's
// answer ends it on both in the same step, every step's checksum the same.
// Answers never asked for, asked of the other player or given twice are
// dropped on both: the answer's effect runs once on each machine. The
// south hold's answer claims the host's slot in its header: the network
// layer gives it its sender's, so it is the south hold's own answer, taken,
// and never one of the north hold's. What is shown is shown where its
// player sits: the question to the south hold alone, the news of the
// answer to the north hold alone.
TEST(Match, TheTwoHumanScenarioPlaysToItsEndInStepOnBothMachines)
{
    const Match match = Play({"twofold", 120, {"scenario=Twofold.scn"}, {}, 8, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0); // the vote found no difference
    ASSERT_FALSE(match.client.empty());
    EXPECT_GT(ExpectSameLogs(match), 20u);
    EXPECT_EQ(match.host.size(), match.client.size());
    // Ended by the answer, well before the time given.
    ASSERT_FALSE(match.hostSummary.empty());
    ASSERT_FALSE(match.clientSummary.empty());
    EXPECT_NE(match.hostSummary[0].find(" over 1"), std::string::npos) << match.hostSummary[0];
    EXPECT_EQ(match.hostSummary[0], match.clientSummary[0]);
    // The host sent one answer, the client four.
    ASSERT_EQ(match.hostScenario.size(), 7u) << ::testing::PrintToString(match.hostScenario);
    ASSERT_EQ(match.clientScenario.size(), 7u) << ::testing::PrintToString(match.clientScenario);
    EXPECT_EQ(match.hostScenario[0], "answered 1 over 1 sent 1");
    EXPECT_EQ(match.clientScenario[0], "answered 1 over 1 sent 4");
    // Each answer executed alike on both machines, in one order.
    const std::vector<std::string> hostAnswers(match.hostScenario.begin() + 1, match.hostScenario.end() - 1);
    const std::vector<std::string> clientAnswers(match.clientScenario.begin() + 1, match.clientScenario.end() - 1);
    EXPECT_EQ(hostAnswers, clientAnswers);
    // The host's: asked of the other player. The client's: before it was
    // asked, then its answer claiming the host's slot (taken as its own),
    // then the same answer twice more.
    EXPECT_EQ(AnswersOf(hostAnswers, "1"), std::vector<std::string>{"dropped"});
    EXPECT_EQ(AnswersOf(hostAnswers, "2"), (std::vector<std::string>{"dropped", "taken", "dropped", "dropped"}));
    EXPECT_EQ(match.hostScenario.back(), "shown question 0 dialogue 1 camera 1 music 1 heard 1");
    EXPECT_EQ(match.clientScenario.back(), "shown question 1 dialogue 1 camera 1 music 1 heard 0");
}

// A recording another build made plays back in this build to that build's
// checksums at every step: the simulation gives the same results from the
// same inputs whichever compiler built it. ZV_MATCH_PLAYBACK names the
// folder of the recording "<name>.zvr" and of the recording build's step log
// "<name>-host.log"; the step log of the playback is kept there as
// "<played>-<build>.log", the build named by ZV_MATCH_BUILD. Both builds run
// with one ZV_MATCH_VERSION (each build's own version text would refuse the
// other's recording).
void ExpectThePlaybackMatchesTheRecordingBuild(const std::string& name, const std::string& played)
{
    const char* from = std::getenv("ZV_MATCH_PLAYBACK");
    if (from == nullptr || *from == 0) GTEST_SKIP() << "ZV_MATCH_PLAYBACK names no recording";
    const char* build = std::getenv("ZV_MATCH_BUILD");
    const fs::path folder = fs::path(from);
    const auto recorded = ReadLog(folder / (name + "-host.log"));
    ASSERT_FALSE(recorded.empty()) << (folder / (name + "-host.log"));
    ASSERT_TRUE(fs::exists(folder / (name + ".zvr"))) << (folder / (name + ".zvr"));
    const std::string copy = "playback-" + name + "-" + std::to_string(getpid()) + ".zvr";
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    fs::create_directories(saves);
    fs::copy_file(folder / (name + ".zvr"), saves / copy, fs::copy_options::overwrite_existing);
    const fs::path work = MatchFolder("playback-" + name);
    fs::remove_all(work);
    fs::create_directories(work / "profile");
    const fs::path log = folder / (played + "-" + std::string(build != nullptr && *build != 0 ? build : "other") + ".log");
    fs::remove(log);
    const std::vector<std::string> args{PeerProgram().string(), "replay", "record=" + copy, "log=" + log.string()};
    EXPECT_EQ(ReapChildProcess(SpawnChildProcess(args, {{"CORVANE_REGISTRY_DIR", (work / "profile").string()}}, work / "replay.err"), 900), 0);
    fs::remove(saves / copy);
    {
        std::ifstream in(work / "replay.err");
        const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fputs(errors.c_str(), stderr);
    }
    const auto playedBack = ReadLog(log);
    uint32_t differing = 0, missing = 0, first = 0;
    for (const auto& [step, line] : recorded) {
        auto replayed = playedBack.find(step);
        if (replayed == playedBack.end()) {
            ++missing;
        } else if (replayed->second != line) {
            if (differing++ == 0) first = step;
            if (differing <= 3) ADD_FAILURE() << "recorded " << line << ", played " << replayed->second;
        }
    }
    EXPECT_EQ(differing, 0u) << "from step " << first;
    EXPECT_EQ(missing, 0u);
    if (std::getenv("ZV_MATCH_KEEP") == nullptr) fs::remove_all(work);
}

// The plain match ("plain.zvr"; its playback's log "played-<build>.log").
TEST(Match, AnotherBuildsRecordingPlaysBackToItsChecksums)
{
    ExpectThePlaybackMatchesTheRecordingBuild("plain", "played");
}

// A whole game: each scripted player gathers every resource, trains
// villagers and soldiers, builds its town, advances two epochs and sends
// its army against the other's; both machines end with the same summary.
// The figures of a real match need half an hour of game time, which the
// long run of the optimised build plays (ZV_MATCH_SECONDS=1800); shorter
// runs check that the summary is the same on both machines and that the
// economy moved.
TEST(Match, AWholeMatchGathersBuildsTrainsAdvancesAndFights)
{
    const uint32_t seconds = Seconds(300);
    // On this map (the middle size) each town has food enough near it for
    // a whole game (on some maps one half holds much less).
    const Match match = Play({"whole", seconds, {"economy=2", "mapseed=4", "size=2"}, {}, 8, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    ExpectSteps(match, seconds);
    ASSERT_FALSE(match.hostSummary.empty());
    EXPECT_EQ(match.hostSummary, match.clientSummary);
    for (const std::string& line : match.hostSummary) std::fprintf(stderr, "summary: %s\n", line.c_str());
    const auto players = ParseSummary(match.hostSummary);
    for (const char* name : {"p1", "p2"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(players.count(name), 1u);
        const PlayerSummary& p = players.at(name);
        EXPECT_GT(p.gathered[0], 0u);
        EXPECT_GT(p.gathered[1], 0u);
        EXPECT_GT(p.villagers, 0u);
        if (seconds < 1800) continue;
        for (uint64_t amount : p.gathered) EXPECT_GT(amount, 0u);
        EXPECT_GE(p.villagers, 20u);
        EXPECT_GE(p.soldiers, 15u);
        EXPECT_GE(p.buildings, 10u);
        EXPECT_GE(p.epochs, 2);
        EXPECT_GT(p.killed, 0u);
        EXPECT_GT(p.lost, 0u);
    }
}

// Four machines, each playing its own player of two teams (players 1 and 3
// against 2 and 4) as the whole-game scripted player: every machine logs
// the same checksums. The long run of the optimised build plays on until
// the game ends by itself: the victory test finds one team left, whose
// players win while the others lose, and every machine has the same
// summary of it. Shorter runs play a few minutes of it.
TEST(Match, FourPlayersInTwoTeamsPlayUntilTheVictoryTestEndsTheGame)
{
    const uint32_t whole = Seconds(300);
    const bool toTheEnd = whole >= 1800;
    // The game's end comes when it comes: the run is allowed twice the
    // whole match's time.
    const uint32_t seconds = toTheEnd ? 2 * whole : std::max(30u, whole / 5);
    // The smallest map: the four towns stand near enough to meet.
    struct Setup setup{"teams", seconds, {"economy=2", "players=4", "mapseed=2"}, {}, 8, {}, false};
    setup.peers = 4;
    const Match match = Play(setup);
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.othersStatus.size(), 2u);
    for (const int status : match.othersStatus) EXPECT_EQ(status, 0);
    ASSERT_FALSE(match.client.empty());
    EXPECT_GT(ExpectSameLogs(match), 0u);
    for (const auto& other : match.others) {
        uint32_t compared = 0, differing = 0;
        for (const auto& [step, line] : other) {
            const auto host = match.host.find(step);
            if (host == match.host.end()) continue;
            ++compared;
            if (host->second != line && ++differing <= 3) ADD_FAILURE() << "host " << host->second << ", other " << line;
        }
        EXPECT_GT(compared, 0u);
        EXPECT_EQ(differing, 0u);
    }
    ASSERT_FALSE(match.hostSummary.empty());
    EXPECT_EQ(match.hostSummary, match.clientSummary);
    for (const auto& summary : match.othersSummary) EXPECT_EQ(summary, match.hostSummary);
    for (const std::string& line : match.hostSummary) std::fprintf(stderr, "summary: %s\n", line.c_str());
    const auto players = ParseSummary(match.hostSummary);
    ASSERT_EQ(players.size(), 4u);
    if (!toTheEnd) {
        for (const auto& [name, p] : players) EXPECT_EQ(p.quit, 0) << name;
        return;
    }
    // "steps N ms M over 1": the game ended before the run's end.
    std::istringstream first(match.hostSummary.front());
    std::string word;
    uint32_t steps = 0, ms = 0, over = 0;
    first >> word >> steps >> word >> ms >> word >> over;
    EXPECT_EQ(over, 1u);
    EXPECT_LT(ms, seconds * 1000u);
    // One team won, the other lost.
    const int32_t team1 = players.at("p1").quit;
    EXPECT_TRUE(team1 == 1 || team1 == 2) << team1;
    EXPECT_EQ(players.at("p3").quit, team1);
    EXPECT_EQ(players.at("p2").quit, 3 - team1);
    EXPECT_EQ(players.at("p4").quit, 3 - team1);
}

// Each sample script on the smallest and the largest map, with two
// players and with four in two teams.
TEST(Match, EveryMapTypeAndSizeWithTwoAndFourPlayers)
{
    struct Case {
        const char* map;
        int size;
        int players;
    } cases[] = {{"Continental", 4, 2}, {"Islands", 0, 2}, {"Continental", 0, 4}, {"Islands", 4, 4}};
    const uint32_t seconds = std::max(10u, Seconds(300) / 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + std::to_string(c.size) + " " + std::to_string(c.players));
        const std::vector<std::string> both{std::string("map=") + c.map, "size=" + std::to_string(c.size),
                                            "players=" + std::to_string(c.players)};
        const Match match = Play({"maps", seconds, both, {}, 8, {}, false});
        EXPECT_EQ(match.clientStatus, 0);
        EXPECT_EQ(match.hostStatus, 0);
        ExpectSteps(match, seconds);
    }
}

TEST(Match, TheMachinesStayInStepUnderLagAndLoss)
{
    const uint32_t seconds = Seconds(300) / 5;
    const Match match = Play({"lagloss", seconds, {}, {"lagloss=1"}, 2, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    ExpectSteps(match, seconds);
}

// At 30 % loss each way (and 50-150 ms lag) on the client's traffic from
// its joining on, the game starts, plays ten game minutes, and nobody is
// removed: a machine that answers some of the sendings is a live one.
// (Most of the game is waiting for lost ticks: the clock runs faster than
// in the other matches.)
TEST(Match, AtThirtyPercentLossTheGameStartsAndPlaysTenMinutesWithNobodyRemoved)
{
    const uint32_t seconds = Seconds(600);
    const Match match = Play({"loss30", seconds, {}, {"lagloss=30"}, 32, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    EXPECT_TRUE(match.hostRemovals.empty()) << ::testing::PrintToString(match.hostRemovals);
    EXPECT_TRUE(match.clientRemovals.empty()) << ::testing::PrintToString(match.clientRemovals);
    ExpectSteps(match, seconds);
}

TEST(Match, AHostileClientsOrdersAreDroppedOnEveryMachine)
{
    const uint32_t seconds = Seconds(300) / 5;
    const Match match = Play({"hostile", seconds, {}, {"hostile=1"}, 8, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    ExpectSteps(match, seconds);
}

// A third machine plays nothing and sends, every seven seconds, one broken
// message for each kind of check the execution makes (the origin, the acting
// player, an existing player, the acting player's unit, a point on the map,
// finite numbers, cheat codes, the game speed): the three machines keep one
// checksum and every machine sees nothing come of them; the game goes step
// for step as one where the third machine sends only the selections the
// broken messages go with. Made valid, the
// messages that a joining machine may send run alike on every machine: the
// sender's food set aside and paid to player 1, its town centre's rally
// point.
struct ThirdsView {
    uint32_t lines = 0;
    uint32_t paidToFirst = 0, thirdGave = 0;
    bool thirdRallied = false, anyRallied = false, anyHeld = false, anyTribute = false;
};

ThirdsView ExpectThreeMachinesAlike(const Match& match)
{
    ThirdsView view;
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    EXPECT_GT(ExpectSameLogs(match), 0u);
    if (match.others.size() != 1 || match.othersErrands.size() != 1) {
        ADD_FAILURE() << "no third machine";
        return view;
    }
    EXPECT_EQ(match.othersStatus.at(0), 0);
    uint32_t compared = 0;
    for (const auto& [step, line] : match.others[0]) {
        const auto host = match.host.find(step);
        if (host == match.host.end()) continue;
        ++compared;
        if (host->second != line) {
            ADD_FAILURE() << "host " << host->second << ", third " << line;
            break;
        }
    }
    EXPECT_GT(compared, 0u);
    for (const auto* errands : {&match.clientErrands, &match.othersErrands[0]})
        for (const auto& [second, line] : *errands) {
            const auto host = match.hostErrands.find(second);
            if (host != match.hostErrands.end()) {
                EXPECT_EQ(host->second, line) << "second " << second;
            }
        }
    for (const auto& [second, line] : match.hostErrands) {
        ++view.lines;
        for (const auto& [player, e] : ParseErrands(line)) {
            view.anyRallied = view.anyRallied || e.rallyX != "-";
            view.anyHeld = view.anyHeld || e.held != 0;
            view.anyTribute = view.anyTribute || e.given != 0 || e.received != 0;
            if (player == "p1") view.paidToFirst = e.received;
            if (player == "p3") {
                view.thirdGave = e.given;
                view.thirdRallied = view.thirdRallied || e.rallyX != "-";
            }
        }
    }
    return view;
}

TEST(Match, AThirdMachinesBrokenMessagesAreDroppedAlikeAndMadeValidRun)
{
    const uint32_t seconds = std::max(30u, Seconds(300) / 10);
    const std::vector<std::string> both{"players=4", "errands=1"};
    struct Setup setup{"third", seconds, both, {}, 8, {}, false};
    setup.peers = 3;
    {
        SCOPED_TRACE("broken");
        setup.third = {"hostile=2"};
        const Match match = Play(setup);
        const ThirdsView view = ExpectThreeMachinesAlike(match);
        EXPECT_GT(view.lines, seconds / 2);
        EXPECT_FALSE(view.anyRallied);
        EXPECT_FALSE(view.anyHeld);
        EXPECT_FALSE(view.anyTribute);
        // The same game with only the selections the broken messages went
        // with: step for step the same checksums, so nothing came of them.
        setup.third = {"hostile=4"};
        const Match selections = Play(setup);
        ExpectThreeMachinesAlike(selections);
        ASSERT_FALSE(selections.host.empty());
        EXPECT_EQ(selections.host.size(), match.host.size());
        uint32_t differing = 0;
        for (const auto& [step, line] : selections.host) {
            const auto other = match.host.find(step);
            if (other != match.host.end() && other->second != line && ++differing <= 3)
                ADD_FAILURE() << "with the broken messages " << other->second << ", without " << line;
        }
        EXPECT_EQ(differing, 0u);
    }
    {
        SCOPED_TRACE("made valid");
        setup.third = {"hostile=3"};
        const ThirdsView view = ExpectThreeMachinesAlike(Play(setup));
        EXPECT_TRUE(view.thirdRallied);
        EXPECT_GT(view.thirdGave, 0u);
        EXPECT_EQ(view.paidToFirst, view.thirdGave);
        EXPECT_FALSE(view.anyHeld);
    }
}

// The joining machine leaves the running game: both machines run its
// removal after the same step, and the host plays on alone to the end with
// one human left, in step with the client up to the leave.
TEST(Match, AMachineThatLeavesIsRemovedOnEveryMachineInOneTickAndTheOtherPlaysOn)
{
    const uint32_t seconds = Seconds(300) / 5;
    const uint32_t leaveAt = seconds / 3;
    const Match match = Play({"leave", seconds, {}, {"leave=" + std::to_string(leaveAt)}, 8, {}, false});
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.hostRemovals.size(), 1u);
    EXPECT_EQ(match.clientRemovals, match.hostRemovals);
    EXPECT_EQ(match.hostRemovals[0].rfind("player 2 removed after step ", 0), 0u) << match.hostRemovals[0];
    const uint32_t removedAfter = static_cast<uint32_t>(
        std::strtoul(match.hostRemovals[0].substr(std::string("player 2 removed after step ").size()).c_str(), nullptr, 10));
    EXPECT_GT(removedAfter, 0u);
    // The client stopped at the removal; the host went on to the end.
    ASSERT_FALSE(match.client.empty());
    ASSERT_FALSE(match.host.empty());
    // (The removal's tick runs its steps, 60 here; two seconds' steps at most.)
    EXPECT_LT(match.client.rbegin()->first, removedAfter + 240);
    EXPECT_GT(match.host.rbegin()->first, removedAfter + 1000);
    EXPECT_GT(ExpectSameLogs(match), 0u);
}

// A machine kept at a quarter of its speed stays in the game: the game
// slows to its pace, nobody is removed, and both machines log the same
// checksums.
TEST(Match, AMachineAtAQuarterOfItsSpeedStaysInTheGame)
{
    const uint32_t seconds = std::max(20u, Seconds(300) / 10);
    struct Setup setup{"throttled", seconds, {}, {}, 8, {}, false};
    setup.throttleClient = true;
    const Match match = Play(setup);
    EXPECT_EQ(match.clientStatus, 0);
    EXPECT_EQ(match.hostStatus, 0);
    EXPECT_TRUE(match.hostRemovals.empty()) << ::testing::PrintToString(match.hostRemovals);
    EXPECT_TRUE(match.clientRemovals.empty()) << ::testing::PrintToString(match.clientRemovals);
    ExpectSteps(match, seconds);
}

// A fresh machine that continues a saved game with the recorded ticks.
std::map<uint32_t, std::string> Continue(const fs::path& folder, const std::string& save, const std::string& name,
                                         const std::string& resave = "")
{
    fs::create_directories(folder / (name + "-profile"));
    std::vector<std::string> args{PeerProgram().string(), "replay", "load=" + save,
                                  "inputs=" + (folder / "inputs.bin").string(), "log=" + (folder / (name + ".log")).string()};
    if (!resave.empty()) args.push_back("resave=" + resave);
    const pid_t replay = SpawnChildProcess(args, {{"CORVANE_REGISTRY_DIR", (folder / (name + "-profile")).string()}});
    EXPECT_EQ(ReapChildProcess(replay, 300), 0) << name;
    return ReadLog(folder / (name + ".log"));
}

// Whether two machines' saved games hold the same game (their names and
// dates aside, and what each machine saves of its own: its camera, what its
// local player has seen of the terrain, its local player, its wall-clock
// step times), as the match program reads them; what differs goes to the log.
int CompareSavedGames(const fs::path& folder, const std::string& a, const std::string& b)
{
    fs::create_directories(folder / "compare-profile");
    const pid_t compare = SpawnChildProcess({PeerProgram().string(), "compare", "load=" + a, "resave=" + b, "machines=1",
                                 "log=" + (folder / "compare.log").string()},
                                {{"CORVANE_REGISTRY_DIR", (folder / "compare-profile").string()}});
    return ReapChildProcess(compare, 300);
}

// The host saves twice; fresh machines load the saves and go on with the
// recorded ticks, the first after saving the loaded game again, which must
// give the same file. Once, every machine saves the game by the host's
// load-or-save message: the two files hold the same game.
TEST(Match, SavedGamesGoOnInStepOnFreshMachines)
{
    const uint32_t seconds = std::max(20u, Seconds(300) / 10);
    const std::string prefix = "match-" + std::to_string(getpid());
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    const fs::path folder = MatchFolder("saves");
    const Match match = Play({"saves", seconds, {"economy=1"}, {}, 8,
                              {"save=600:1800", "savename=" + prefix, "inputs=" + (folder / "inputs.bin").string(),
                               "netsave=1200"},
                              true});
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.clientStatus, 0);
    ExpectSameLogs(match);
    const std::string late = prefix + "-1800.zvs", early = prefix + "-600.zvs";
    const std::string hostNet = prefix + "-net-host.zvs", clientNet = prefix + "-net-client.zvs";
    ASSERT_TRUE(fs::exists(saves / hostNet));
    ASSERT_TRUE(fs::exists(saves / clientNet));
    EXPECT_EQ(CompareSavedGames(folder, hostNet, clientNet), 0);
    ASSERT_TRUE(fs::exists(saves / late));
    ASSERT_TRUE(fs::exists(saves / early));

    // Two machines from the later save stay in step with each other (the
    // first saves the loaded game again before it goes on).
    const auto first = Continue(folder, late, "first", prefix + "-again.zvs");
    const auto second = Continue(folder, late, "second");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_GE(first.begin()->first, 1800u);
    EXPECT_EQ(first.rbegin()->first, match.host.rbegin()->first);
    EXPECT_TRUE(fs::exists(saves / (prefix + "-again.zvs")));

    // The early save goes on exactly as the unbroken game did.
    const auto early1 = Continue(folder, early, "early");
    ASSERT_FALSE(early1.empty());
    uint32_t differing = 0;
    for (const auto& [step, line] : early1) {
        auto unbroken = match.host.find(step);
        ASSERT_NE(unbroken, match.host.end()) << step;
        if (unbroken->second != line && ++differing <= 3) ADD_FAILURE() << "unbroken " << unbroken->second << ", loaded " << line;
    }
    EXPECT_EQ(differing, 0u);
    if (std::getenv("ZV_MATCH_KEEP") == nullptr) {
        for (const std::string& name : {late, early, prefix + "-again.zvs", hostNet, clientNet}) fs::remove(saves / name);
        fs::remove_all(folder);
    }
}

// A game saved at each of the steps (and, with saveOn, after that step
// once right after a unit's death, once right after a building's
// completion and once right after a tick in which a unit asked for a path
// or that left a path search waiting), each save loaded by a fresh machine
// that goes on with the recorded ticks: every following step has the
// unbroken game's checksum.
struct LateSaves {
    const char* map;
    int size;
    uint32_t mapSeed;
    uint32_t economy;
    uint32_t seconds;
    std::vector<uint32_t> steps;
    uint32_t saveOn = 0;
};

void ExpectEverySaveGoesOnAsTheUnbrokenGame(const LateSaves& game)
{
    const std::string tag = std::string(game.map) + "-" + std::to_string(game.size) + "-" + std::to_string(game.mapSeed);
    SCOPED_TRACE(tag);
    const std::string prefix = "late-" + tag + "-" + std::to_string(getpid());
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    const fs::path folder = MatchFolder("late");
    std::string at;
    for (const uint32_t step : game.steps) at += (at.empty() ? "" : ":") + std::to_string(step);
    const Match match = Play({"late", game.seconds,
                              {"map=" + std::string(game.map), "size=" + std::to_string(game.size),
                               "mapseed=" + std::to_string(game.mapSeed), "economy=" + std::to_string(game.economy)},
                              {}, 8,
                              {"save=" + at, "savename=" + prefix, "inputs=" + (folder / "inputs.bin").string(),
                               "saveon=" + std::to_string(game.saveOn)},
                              true});
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.clientStatus, 0);
    ExpectSameLogs(match);
    ASSERT_FALSE(match.host.empty());
    std::vector<std::string> saved;
    for (const uint32_t step : game.steps) saved.push_back(std::to_string(step));
    if (game.saveOn != 0) saved.insert(saved.end(), {"death", "built", "search"});
    for (const std::string& which : saved) {
        SCOPED_TRACE("the save " + which);
        const std::string name = prefix + "-" + which + ".zvs";
        ASSERT_TRUE(fs::exists(saves / name));
        const auto loaded = Continue(folder, name, "loaded-" + which);
        if (std::getenv("ZV_MATCH_KEEP") == nullptr) fs::remove(saves / name);
        ASSERT_FALSE(loaded.empty());
        EXPECT_EQ(loaded.rbegin()->first, match.host.rbegin()->first);
        uint32_t differing = 0, first = 0;
        for (const auto& [s, line] : loaded) {
            const auto unbroken = match.host.find(s);
            ASSERT_NE(unbroken, match.host.end()) << s;
            if (unbroken->second == line) continue;
            if (differing++ == 0) first = s;
            if (differing <= 3) ADD_FAILURE() << "unbroken " << unbroken->second << ", loaded " << line;
        }
        EXPECT_EQ(differing, 0u) << "from step " << first;
    }
    if (std::getenv("ZV_MATCH_KEEP") == nullptr) fs::remove_all(folder);
}

TEST(Match, ASaveAtAnyStepGoesOnAsTheUnbrokenGameOnAFreshMachine)
{
    ExpectEverySaveGoesOnAsTheUnbrokenGame({"Plains", 1, 97531, 1, 80, {1500, 3000, 4321}});
}

// Three maps and seeds, saves spread over each game to its last steps,
// besides saves right after a unit's death, a building's completion and a
// path search: the optimised build's long run
// (ZV_MATCH_SAVES=1, as check-builds runs it).
TEST(Match, TenSavesOverEachOfThreeGamesGoOnAsTheUnbrokenGames)
{
    const char* which = std::getenv("ZV_MATCH_SAVES");
    const std::string all = which != nullptr ? which : "";
    if (all != "1" && all != "all") GTEST_SKIP() << "ZV_MATCH_SAVES=1 plays the three games";
    const std::vector<LateSaves> games = {
        {"Plains", 1, 97531, 1, 100, {240, 900, 1500, 2100, 2700, 3300, 3900, 4321}},
        {"Plains", 2, 777, 2, 560, {1200, 4000, 8000, 12000, 16000, 20000, 24000, 30011}, 9000},
        {"Continental", 0, 4242, 2, 300, {600, 2000, 4000, 6000, 8000, 10000, 12000, 15000}, 5000},
    };
    // ZV_MATCH_SAVES_MAP=NAME plays only that map's game.
    const char* only = std::getenv("ZV_MATCH_SAVES_MAP");
    for (const LateSaves& game : games)
        if (only == nullptr || std::string(only) == game.map) ExpectEverySaveGoesOnAsTheUnbrokenGame(game);
}

std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t U32At(const std::vector<char>& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

void PutU32At(std::vector<char>& bytes, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(uint8_t(v >> (8 * i)));
}

// The host records the game; a third machine plays the recording back to
// the unbroken game's checksums, step by step. A damaged recording is
// refused before any of it plays.
TEST(Match, ARecordedGamePlaysBackToTheSameChecksums)
{
    const uint32_t seconds = std::max(20u, Seconds(300) / 10);
    const std::string name = "match-" + std::to_string(getpid()) + ".zvr";
    const std::string damaged = "match-" + std::to_string(getpid()) + "-damaged.zvr";
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    const fs::path folder = MatchFolder("record");
    const Match match = Play({"record", seconds, {}, {}, 8, {"record=" + name}, true});
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.clientStatus, 0);
    ExpectSameLogs(match);
    ASSERT_TRUE(fs::exists(saves / name));

    auto playBack = [&](const std::string& recording, const std::string& label, int& status) {
        fs::create_directories(folder / (label + "-profile"));
        const std::vector<std::string> args{PeerProgram().string(), "replay", "record=" + recording,
                                            "log=" + (folder / (label + ".log")).string()};
        status = ReapChildProcess(SpawnChildProcess(args, {{"CORVANE_REGISTRY_DIR", (folder / (label + "-profile")).string()}}), 300);
        return ReadLog(folder / (label + ".log"));
    };
    int status = -1;
    const auto played = playBack(name, "played", status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.begin()->first, match.host.begin()->first);
    uint32_t differing = 0, missing = 0;
    for (const auto& [step, line] : match.host) {
        auto replayed = played.find(step);
        if (replayed == played.end()) ++missing;
        else if (replayed->second != line && ++differing <= 3) ADD_FAILURE() << "host " << line << ", played " << replayed->second;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(missing, 0u);

    // Damaged copies: H = 8 + T + S, the two players' slot bytes at H, the
    // ticks taken before the stream, the stream after them.
    const std::vector<char> good = ReadBytes(saves / name);
    ASSERT_GT(good.size(), 64u);
    const uint32_t h = U32At(good, 0);
    ASSERT_LT(size_t(h) + 2, good.size());
    auto changed = [&](const std::function<void(std::vector<char>&)>& change) {
        std::vector<char> bytes = good;
        change(bytes);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<char> bytes;
    } cases[] = {
        {"cut inside the stream", std::vector<char>(good.begin(), good.end() - 7)},
        {"cut inside the starting game", std::vector<char>(good.begin(), good.begin() + h / 2)},
        {"the slot block past the end", changed([&](auto& b) { PutU32At(b, 0, uint32_t(b.size()) + 10); })},
        {"the version block past the end", changed([&](auto& b) { PutU32At(b, 4, uint32_t(b.size())); })},
        {"the slot block a byte early", changed([&](auto& b) { PutU32At(b, 0, h - 1); })},
        {"no slot of the recording host", changed([&](auto& b) { b[h] = b[h + 1] = 7; })},
        {"a record longer than the file", changed([&](auto& b) { PutU32At(b, h + 2 + 4 + 4 + 4, 0x7FFFFFFFu); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(saves / damaged, c.bytes);
        fs::remove(folder / "damaged.log");
        const auto nothing = playBack(damaged, "damaged", status);
        EXPECT_EQ(status, 3);
        EXPECT_TRUE(nothing.empty());
        EXPECT_FALSE(fs::exists(folder / "damaged.log"));
    }
    for (const std::string& file : {name, damaged}) fs::remove(saves / file);
    if (std::getenv("ZV_MATCH_KEEP") == nullptr) fs::remove_all(folder);
}

TEST(Match, OneUnitsHitPointsChangedOnOneMachineAreFoundAndDumped)
{
    const Match match = Play({"desynch", 70, {}, {"corrupt=60"}, 8, {}, false});
    EXPECT_EQ(match.hostStatus, 2);
    // The logs part at the changed step.
    auto host = match.host.find(60), client = match.client.find(60);
    ASSERT_NE(host, match.host.end());
    ASSERT_NE(client, match.client.end());
    EXPECT_NE(host->second, client->second);
    EXPECT_EQ(match.host.at(59), match.client.at(59));
    // Both machines dumped; the dumps differ in the changed unit's record
    // and in the overall sum, nowhere else.
    ASSERT_FALSE(match.hostDumps.empty());
    ASSERT_EQ(match.hostDumps.size(), match.clientDumps.size());
    std::set<std::string> records;
    std::vector<std::string> differing;
    std::string record;
    for (size_t i = 0; i < match.clientDumps.size(); ++i) {
        const std::string& line = match.clientDumps[i];
        if (line.find("Unit ID:") != std::string::npos) record = line;
        if (line == match.hostDumps[i]) continue;
        if (line.find("Overall Checksum") != std::string::npos) continue;
        differing.push_back(line);
        records.insert(record);
    }
    ASSERT_FALSE(differing.empty());
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(std::any_of(differing.begin(), differing.end(),
                            [](const std::string& l) { return l.find("Hit Points:") != std::string::npos; }));
}

// The machines left after the host's were killed, side by side: the client
// (which hosts in its place) and every further machine ran the same
// checksums at every common step, well past the loss (those that had left
// before, up to their leave); the step of the loss is returned (0: none
// found).
uint32_t ExpectTheSurvivorsAlike(const Match& match, uint32_t killedAt, size_t leftBefore = 0)
{
    EXPECT_EQ(match.hostStatus, -1) << "the host was not killed";
    EXPECT_EQ(match.clientStatus, 0);
    uint32_t lostAt = 0;
    if (match.migrations.empty()) {
        ADD_FAILURE() << "no migration logs";
        return lostAt;
    }
    for (const std::string& line : match.migrations[0])
        if (line.rfind("host lost after step ", 0) == 0)
            lostAt = uint32_t(std::strtoul(line.c_str() + std::strlen("host lost after step "), nullptr, 10));
    EXPECT_GT(lostAt, 0u);
    EXPECT_GE(lostAt + 1, killedAt) << "the client saw the host go before it was killed";
    EXPECT_FALSE(match.client.empty());
    if (match.client.empty()) return lostAt;
    EXPECT_GT(match.client.rbegin()->first, lostAt + 400) << "the game did not go on after the loss";
    for (size_t k = 0; k < match.others.size(); ++k) {
        SCOPED_TRACE("machine " + std::to_string(k + 2));
        uint32_t compared = 0, after = 0, differing = 0;
        for (const auto& [step, line] : match.others[k]) {
            const auto first = match.client.find(step);
            if (first == match.client.end()) continue;
            ++compared;
            if (step > lostAt) ++after;
            if (first->second != line && ++differing <= 3) ADD_FAILURE() << "client " << first->second << ", other " << line;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(compared, 0u);
        if (k + leftBefore < match.others.size()) {
            EXPECT_GT(after, 0u);
        }
    }
    return lostAt;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// The new host's restart came with one machine back, before the engine's
// window for reconnections (30 s of game time) was out: it waited for no
// machine that was not coming.
void ExpectARestartOnOneReconnection(const std::vector<std::string>& lines)
{
    constexpr const char* kRestart = "restarted with 1 reconnected after ";
    const auto restart =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(kRestart, 0) == 0; });
    ASSERT_NE(restart, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(std::strtoul(restart->c_str() + std::strlen(kRestart), nullptr, 10), 30000u) << *restart;
}

// Three machines, each its own process, the host's killed mid-game: the
// first human left hosts the game on, the other reconnects to it, and the
// two keep one checksum to the end.
TEST(Match, TheHostKilledTheNextHumanHostsAndTheOtherReconnects)
{
    const uint32_t seconds = std::max(40u, Seconds(300) / 6);
    struct Setup setup{"migration", seconds, {"players=4", "migrate=1"}, {}, 8, {}, false};
    setup.peers = 3;
    setup.killHostAt = 60;
    const Match match = Play(setup);
    ExpectTheSurvivorsAlike(match, setup.killHostAt);
    ASSERT_EQ(match.migrations.size(), 2u);
    ASSERT_EQ(match.othersStatus.size(), 1u);
    EXPECT_EQ(match.othersStatus[0], 0);
    const auto& first = match.migrations[0];
    const auto& second = match.migrations[1];
    EXPECT_TRUE(HasLine(first, "migration 0 hosting")) << ::testing::PrintToString(first);
    EXPECT_TRUE(HasLine(first, "waiting for 1 machines")) << ::testing::PrintToString(first);
    ExpectARestartOnOneReconnection(first);
    EXPECT_TRUE(HasLine(second, "migration 0 joining")) << ::testing::PrintToString(second);
    EXPECT_TRUE(HasLine(second, "rejoined on slot ")) << ::testing::PrintToString(second);
    // The host went between ticks: neither machine had a step left to run,
    // and both went through the migration.
    for (const auto* lines : {&first, &second})
        EXPECT_TRUE(HasLine(*lines, "host lost after step ") &&
                    std::any_of(lines->begin(), lines->end(),
                                [](const std::string& l) { return l.find(" with 0 ticks waiting") != std::string::npos; }))
            << ::testing::PrintToString(*lines);
    // Each told of the old host's loss and of who hosts now.
    EXPECT_TRUE(HasLine(first, "line 30608 Ardent"));
    EXPECT_TRUE(HasLine(first, "line 30610"));
    EXPECT_TRUE(HasLine(second, "line 30611 Brisk"));
}

// Four machines, one of which left the game before the host was killed:
// the new host waits for the one machine still in the game, and the game
// goes on as soon as it is back.
TEST(Match, WithFourMachinesAndOneGoneTheGameResumesOnOneReconnection)
{
    const uint32_t seconds = std::max(40u, Seconds(300) / 6);
    struct Setup setup{"migration4", seconds, {"players=4", "migrate=1"}, {}, 8, {}, false};
    setup.peers = 4;
    setup.fourth = {"leave=2"};
    setup.killHostAt = 60;
    const Match match = Play(setup);
    ExpectTheSurvivorsAlike(match, setup.killHostAt, 1);
    ASSERT_EQ(match.migrations.size(), 3u);
    ASSERT_EQ(match.othersStatus.size(), 2u);
    EXPECT_EQ(match.othersStatus[0], 0);
    EXPECT_EQ(match.othersStatus[1], 0);
    EXPECT_TRUE(HasLine(match.migrations[0], "waiting for 1 machines")) << ::testing::PrintToString(match.migrations[0]);
    ExpectARestartOnOneReconnection(match.migrations[0]);
    EXPECT_TRUE(HasLine(match.migrations[1], "rejoined on slot ")) << ::testing::PrintToString(match.migrations[1]);
    // The machine that had left took no part.
    EXPECT_TRUE(match.migrations[2].empty()) << ::testing::PrintToString(match.migrations[2]);
}

// A game of computer players watched by an observer, on one machine: the
// host's own slot only watches and the computer players play each other.
struct AiCase {
    std::string map;
    int32_t slider = 6;
    int32_t size = 0;
    uint32_t seed = 1; // the map's and the game's seed
    uint32_t seconds = 300;
    uint32_t computers = 2;
};

Setup AiSetup(const AiCase& c, const std::string& name)
{
    Setup setup{name, c.seconds,
                {"observer=1", "ai=" + std::to_string(c.computers), "map=" + c.map, "size=" + std::to_string(c.size),
                 "difficulty=" + std::to_string(c.slider), "mapseed=" + std::to_string(c.seed)},
                {}, 32, {}, false};
    setup.peers = 1;
    return setup;
}

// "steps N ms M over 0|1" of a summary.
struct SummaryHead {
    uint32_t steps = 0, ms = 0, over = 0;
};

SummaryHead HeadOf(const std::vector<std::string>& summary)
{
    SummaryHead head;
    if (summary.empty()) return head;
    std::istringstream fields(summary.front());
    std::string word;
    fields >> word >> head.steps >> word >> head.ms >> word >> head.over;
    return head;
}

// Both plays of one setup at once, each on its own ports and in its own
// folder (one machine each).
std::pair<Match, Match> PlayTwiceAtOnce(const AiCase& c, const std::string& name)
{
    Match first, second;
    std::thread other([&] { second = Play(AiSetup(c, name + "-again")); });
    first = Play(AiSetup(c, name));
    other.join();
    return {first, second};
}

// The summary figures of one computer player that hold in every game of
// at least the given length, each derived from the rules the computer
// players follow and the sample's parameters:
// - food and wood gathered: the resource manager assigns gatherers to
//   food and wood from the start (their needs are the citizens' food and
//   the houses' wood), and a gatherer's first load comes home within a
//   minute on every sample map;
// - villagers, in five minutes: the census keeps the citizens at
//   min(200, CitizenTargetCountPopLimitPercentage (55 %) x the adjusted
//   limit) and asks at most 10 at a time, and the start (4 villagers) is
//   below that; the town centre trains one in 12 s ("train_villager",
//   research_time 12000), so ten take 120 s of the 300, and the plentiful
//   start (800 food) pays sixteen at 50 food each without any gathering.
constexpr uint32_t kVillagersInFiveMinutes = 10;

void ExpectWhatEveryGameGives(const PlayerSummary& p)
{
    EXPECT_GT(p.gathered[0], 0u);
    EXPECT_GT(p.gathered[1], 0u);
    EXPECT_GE(p.villagers, kVillagersInFiveMinutes);
}

// Five game minutes of the middle difficulty on the smallest continental
// map, played twice: both plays log the same checksum at every step, the
// observer keeps the game going, and each computer player gathered food
// and wood and trained the villagers its census asks for. (What a whole
// game adds, buildings, soldiers, epochs and kills, the matrix of
// check-ai-matches bounds.)
TEST(Match, ComputerPlayersWatchedByAnObserverPlayTheSameGameTwice)
{
    const AiCase c{"Continental", 6, 0, 7, std::max(30u, Seconds(300))};
    const auto [first, second] = PlayTwiceAtOnce(c, "ai");
    ASSERT_EQ(first.hostStatus, 0);
    ASSERT_EQ(second.hostStatus, 0);
    for (const std::string& line : first.hostSummary) std::fprintf(stderr, "summary: %s\n", line.c_str());
    EXPECT_EQ(HeadOf(first.hostSummary).over, 0u);
    EXPECT_GE(HeadOf(first.hostSummary).ms, c.seconds * 1000u);
    ASSERT_FALSE(first.host.empty());
    EXPECT_EQ(first.host, second.host);
    EXPECT_EQ(first.hostSummary, second.hostSummary);
    const auto players = ParseSummary(first.hostSummary);
    for (const char* name : {"p2", "p3"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(players.count(name), 1u);
        const PlayerSummary& p = players.at(name);
        EXPECT_EQ(p.quit, 0);
        if (c.seconds >= 300) ExpectWhatEveryGameGives(p);
    }
}

// Eight computer players, the most a random map's starts hold (each start
// position comes with its pair), and the observer's slot beside them: nine
// slots start a game on the smallest map, the observer starts with nothing
// and gathers nothing, and each computer player gathers food and trains a
// villager within two game minutes (its town centre trains one in 12 s).
TEST(Match, EightComputerPlayersAndAnObserverStartAndPlay)
{
    AiCase c{"Continental", 6, 0, 11, std::max(30u, Seconds(120))};
    c.computers = 8;
    const Match match = Play(AiSetup(c, "ai-eight"));
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_FALSE(match.host.empty());
    EXPECT_GE(HeadOf(match.hostSummary).ms, c.seconds * 1000u);
    const auto players = ParseSummary(match.hostSummary);
    ASSERT_EQ(players.count("p1"), 1u);
    const PlayerSummary& observer = players.at("p1");
    EXPECT_EQ(observer.gathered[0] + observer.gathered[1] + observer.gathered[2] + observer.gathered[3], 0u);
    EXPECT_EQ(observer.villagers + observer.soldiers + observer.buildings, 0u);
    for (uint32_t n = 2; n <= 9; ++n) {
        const std::string name = "p" + std::to_string(n);
        SCOPED_TRACE(name);
        ASSERT_EQ(players.count(name), 1u);
        const PlayerSummary& p = players.at(name);
        EXPECT_EQ(p.quit, 0);
        EXPECT_GT(p.gathered[0], 0u);
        EXPECT_GE(p.villagers, 1u);
    }
}

// The matrix of check-ai-matches (ZV_AI_MATRIX=1, the Release build): one
// map type at sliders 1 to 10, two computer players in two teams watched by
// an observer, the map sizes 0 to 2 in turn, a seed per case, victory
// allowed, at most 60 game minutes (ZV_MATCH_SECONDS shortens them for a
// look, and ZV_AI_SLIDER plays that slider alone); each map's sliders in two halves, each half's first case played
// twice, at once, to the same logs.
// Bounds beyond those of every game, each derived as it stands:
// - the smallest map at sliders 6 to 10 ends by the victory test: the
//   attack delay starts at 12 to 18 minutes (AttackDelayStartingMinimum,
//   ...Maximum), 70 % of it at the hard level, and each attack sends a
//   force of at least AttackForceMinimum (20) % of the target's strength
//   (three points a soldier, half a point a citizen);
//   on the smallest map the towns are one short march apart, so an hour
//   holds attacks enough to end one side;
// - an ended game: one computer player has quit state 1, the other 2, and
//   the winner killed something (a side is ended only by losing the units
//   that keep it in the game);
// - buildings: a full population orders a house (population buildings,
//   the civilization manager's decision 4), and the census's target is
//   above what the town centre houses, so every game of ten minutes and
//   more completes one at least;
// - soldiers: the first attack comes within 18 x 1.5 = 27 minutes (the
//   easy level's 150 %), and an attack needs a force, so every game that
//   lasts 30 minutes trains one at least;
// - epochs: at sliders 4 and up the research manager advances as soon as
//   the next epoch's cost is met, which the plentiful start and 40
//   minutes of gathering meet: one epoch or more within 40 minutes.
constexpr uint32_t kWholeMatchSeconds = 3600;
constexpr uint32_t kHouseBySeconds = 600, kSoldierBySeconds = 1800, kEpochBySeconds = 2400;

// One case of the matrix, its bounds checked; played twice at once when
// asked, to the same logs.
void PlayTheMatrixCase(const std::string& map, uint32_t firstSeed, int32_t slider, bool twice,
                       bool victoryBound = true)
{
    const uint32_t seconds = Seconds(kWholeMatchSeconds);
    const AiCase c{map, slider, (slider - 1) % 3, firstSeed + uint32_t(slider), seconds};
    const std::string label = map + " slider " + std::to_string(slider) + " size " + std::to_string(c.size) +
                              " seed " + std::to_string(c.seed);
    SCOPED_TRACE(label);
    Match match, again;
    if (twice) {
        std::tie(match, again) = PlayTwiceAtOnce(c, "matrix-" + map);
        EXPECT_EQ(match.host, again.host) << "a case run twice";
    } else {
        match = Play(AiSetup(c, "matrix-" + map));
    }
    EXPECT_EQ(match.hostStatus, 0);
    ASSERT_FALSE(match.hostSummary.empty());
    const SummaryHead head = HeadOf(match.hostSummary);
    std::fprintf(stderr, "matrix: %s: %s\n", label.c_str(), match.hostSummary.front().c_str());
    for (size_t i = 1; i < match.hostSummary.size(); ++i)
        std::fprintf(stderr, "matrix: %s: %s\n", label.c_str(), match.hostSummary[i].c_str());
    const bool ended = head.over != 0;
    if (victoryBound && c.size == 0 && slider >= 6 && seconds >= kWholeMatchSeconds) {
        EXPECT_TRUE(ended) << "ended by the victory test";
    }
    const auto players = ParseSummary(match.hostSummary);
    ASSERT_TRUE(players.count("p2") == 1 && players.count("p3") == 1);
    const PlayerSummary& a = players.at("p2");
    const PlayerSummary& b = players.at("p3");
    if (ended) {
        EXPECT_TRUE((a.quit == 1 && b.quit == 2) || (a.quit == 2 && b.quit == 1)) << a.quit << " " << b.quit;
        EXPECT_GT((a.quit == 1 ? a : b).killed, 0u) << "the winner's kills";
    }
    const uint32_t played = head.ms / 1000;
    for (const auto& [name, p] : {std::pair<const char*, const PlayerSummary&>{"p2", a}, {"p3", b}}) {
        SCOPED_TRACE(name);
        if (played >= 300) ExpectWhatEveryGameGives(p);
        if (played >= kHouseBySeconds) { EXPECT_GE(p.buildings, 1u); }
        if (played >= kSoldierBySeconds) { EXPECT_GE(p.soldiers, 1u); }
        if (slider >= 4 && played >= kEpochBySeconds) {
            EXPECT_GE(p.epochs, 1);
            EXPECT_GT(p.advancedMs, 0u);
            EXPECT_LE(p.advancedMs, kEpochBySeconds * 1000u);
        }
    }
}

void PlayTheMatrixOf(const std::string& map, uint32_t firstSeed, int32_t fromSlider, int32_t toSlider)
{
    if (std::getenv("ZV_AI_MATRIX") == nullptr) GTEST_SKIP() << "check-ai-matches plays the matrix (ZV_AI_MATRIX=1)";
    const char* only = std::getenv("ZV_AI_SLIDER");
    for (int32_t slider = fromSlider; slider <= toSlider; ++slider)
        if (only == nullptr || std::atoi(only) == slider) PlayTheMatrixCase(map, firstSeed, slider, slider == fromSlider);
}

TEST(Match, ComputerPlayersMatrixOnContinentalAtSliders1To5) { PlayTheMatrixOf("Continental", 100, 1, 5); }
TEST(Match, ComputerPlayersMatrixOnContinentalAtSliders6To10) { PlayTheMatrixOf("Continental", 100, 6, 10); }
TEST(Match, ComputerPlayersMatrixOnIslandsAtSliders1To5) { PlayTheMatrixOf("Islands", 200, 1, 5); }
TEST(Match, ComputerPlayersMatrixOnIslandsAtSliders6To10) { PlayTheMatrixOf("Islands", 200, 6, 10); }
TEST(Match, ComputerPlayersMatrixOnPlainsAtSliders1To5) { PlayTheMatrixOf("Plains", 300, 1, 5); }
TEST(Match, ComputerPlayersMatrixOnPlainsAtSliders6To10) { PlayTheMatrixOf("Plains", 300, 6, 10); }

// The three cases of the matrix check-builds plays (ZV_AI_BUILDS=1, the
// Release build), one of each map type, at the easy, the middle and the
// hardest slider; each is its matrix case (seed, map size and length) with
// its bounds but one: whether the smallest map's game ended by the victory
// test within the hour is the whole matrix's bound alone (make
// check-ai-matches).
void PlayTheBuildsCase(const std::string& map, uint32_t firstSeed, int32_t slider)
{
    if (std::getenv("ZV_AI_BUILDS") == nullptr) GTEST_SKIP() << "check-builds plays these (ZV_AI_BUILDS=1)";
    PlayTheMatrixCase(map, firstSeed, slider, false, false);
}

TEST(Match, ComputerPlayersOnContinentalAtSlider2) { PlayTheBuildsCase("Continental", 100, 2); }
TEST(Match, ComputerPlayersOnIslandsAtSlider6) { PlayTheBuildsCase("Islands", 200, 6); }
TEST(Match, ComputerPlayersOnPlainsAtSlider10) { PlayTheBuildsCase("Plains", 300, 10); }

// The computer players' game the builds compare (check-match-release and
// check-match-clang, with ZV_MATCH_LOGS naming the folder): two computer
// players at the hardest slider on the smallest continental map, watched by
// an observer, for the length of the plain match (ZV_MATCH_SECONDS, ten
// game minutes there). The host records it; the recording ("computers.zvr")
// and the step log ("computers-host.log") are kept in that folder, and
// another build plays the recording back to these checksums. Both computer
// players gathered and trained, so that the game the builds compare is one
// of computer players at work.
TEST(Match, AComputerPlayersGameIsRecordedForAnotherBuild)
{
    const char* logs = std::getenv("ZV_MATCH_LOGS");
    if (logs == nullptr || *logs == 0) GTEST_SKIP() << "ZV_MATCH_LOGS names no folder for the recording";
    const AiCase c{"Continental", 10, 0, 17, Seconds(600)};
    struct Setup setup = AiSetup(c, "computers");
    const std::string recording = "computers-" + std::to_string(getpid()) + ".zvr";
    setup.host.push_back("record=" + recording);
    const Match match = Play(setup);
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    std::error_code failed;
    fs::copy_file(saves / recording, fs::path(logs) / "computers.zvr", fs::copy_options::overwrite_existing, failed);
    EXPECT_FALSE(failed) << failed.message();
    fs::remove(saves / recording, failed);
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_FALSE(match.host.empty());
    for (const std::string& line : match.hostSummary) std::fprintf(stderr, "summary: %s\n", line.c_str());
    // The game lasts its time unless the victory test ends it first (a
    // longer game does, at some sixteen minutes).
    const SummaryHead head = HeadOf(match.hostSummary);
    const uint32_t played = head.over != 0 ? head.ms / 1000 : c.seconds;
    EXPECT_GE(head.ms, played * 1000u);
    EXPECT_GE(match.host.size(), played * 5u);
    const auto players = ParseSummary(match.hostSummary);
    for (const char* name : {"p2", "p3"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(players.count(name), 1u);
        if (played >= 300) ExpectWhatEveryGameGives(players.at(name));
    }
}

// That game's recording, made by another build ("computers.zvr"; its
// playback's log "played-computers-<build>.log").
TEST(Match, TheComputerPlayersRecordingOfAnotherBuildPlaysBackToItsChecksums)
{
    ExpectThePlaybackMatchesTheRecordingBuild("computers", "played-computers");
}

// Two machines, each playing its human as the whole-game scripted player,
// and a computer player beside each in its team (players=4: players 1 and
// 3 against 2 and 4), thirty game minutes (check-builds, ZV_AI_BUILDS=1):
// both machines log the same checksum at every step and the computer
// players gathered and trained as in every game. At ten and twenty minutes
// every machine saves by the game's save message, at the same step and
// with the same route searches queued, and the two files hold the same
// game. Two fresh machines load each save (one the host's file, one the
// client's): the checksum right after loading is the one logged at the save
// step, the two stay in step to the unbroken game's last step, and, when no
// search was queued at the save, repeat the unbroken game step by step (a
// queued search is started again by the loaded game).
TEST(Match, TwoHumansAndTwoComputerPlayersStayInStepAndTheirSavesGoOnOnFreshMachines)
{
    if (std::getenv("ZV_AI_BUILDS") == nullptr) GTEST_SKIP() << "check-builds plays it (ZV_AI_BUILDS=1)";
    const uint32_t seconds = Seconds(1800);
    std::vector<uint32_t> at = {seconds / 3, 2 * seconds / 3};
    // ZV_MATCH_EARLY_SAVE=S also saves at game second S, in its place
    // among the others (the machines save at the listed seconds in turn):
    // a save that goes on as the unbroken game, to dump its state at the
    // steps where a later save's game parts from it, or a save at another
    // time of the game.
    if (const char* early = std::getenv("ZV_MATCH_EARLY_SAVE")) {
        const uint32_t second = uint32_t(std::strtoul(early, nullptr, 10));
        if (second > 0 && second < seconds && std::find(at.begin(), at.end(), second) == at.end())
            at.insert(std::upper_bound(at.begin(), at.end(), second), second);
    }
    const std::string prefix = "aisaves-" + std::to_string(getpid());
    const fs::path saves = fs::path(std::getenv("CORVANE_GAME_DIR")) / "data" / "Saved Games";
    const fs::path folder = MatchFolder("aisaves");
    std::string netsaves = "netsaves=";
    for (uint32_t s : at) netsaves += (s == at.front() ? "" : ":") + std::to_string(s);
    std::vector<std::string> host = {netsaves, "savename=" + prefix, "inputs=" + (folder / "inputs.bin").string()};
    // ZV_MATCH_RECORD=1: the host also records the game ("<prefix>.zvr"),
    // which plays back from its start (replay record=) with the same dumps.
    if (std::getenv("ZV_MATCH_RECORD") != nullptr) host.push_back("record=" + prefix + ".zvr");
    const Match match = Play({"aisaves", seconds, {"players=4", "economy=2"}, {}, 8, host, true});
    ASSERT_EQ(match.hostStatus, 0);
    ASSERT_EQ(match.clientStatus, 0);
    ExpectSteps(match, seconds);
    ASSERT_FALSE(match.hostSummary.empty());
    EXPECT_EQ(match.hostSummary, match.clientSummary);
    for (const std::string& line : match.hostSummary) std::fprintf(stderr, "summary: %s\n", line.c_str());
    const auto players = ParseSummary(match.hostSummary);
    for (const char* name : {"p3", "p4"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(players.count(name), 1u);
        if (seconds >= 300) ExpectWhatEveryGameGives(players.at(name));
    }
    const std::vector<std::string> hostSaves = ReadLines(folder / "host.log.saves");
    EXPECT_EQ(ReadLines(folder / "client.log.saves"), hostSaves);
    ASSERT_EQ(hostSaves.size(), at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        const std::string which = std::to_string(at[i]);
        SCOPED_TRACE("the save at second " + which);
        std::istringstream fields(hostSaves[i]);
        uint32_t step = 0, graph = 0, tile = 0;
        std::string word;
        fields >> step >> word >> graph >> word >> tile;
        ASSERT_TRUE(match.host.count(step) == 1) << hostSaves[i];
        const std::string hostFile = prefix + "-net" + which + "-host.zvs", clientFile = prefix + "-net" + which + "-client.zvs";
        ASSERT_TRUE(fs::exists(saves / hostFile));
        ASSERT_TRUE(fs::exists(saves / clientFile));
        EXPECT_EQ(CompareSavedGames(folder, hostFile, clientFile), 0);
        const auto first = Continue(folder, hostFile, "first-" + which);
        const auto second = Continue(folder, clientFile, "second-" + which);
        for (const char* name : {"first-", "second-"}) {
            const std::vector<std::string> loaded = ReadLines(folder / (name + which + ".log.loaded"));
            ASSERT_EQ(loaded.size(), 1u) << name;
            EXPECT_EQ(loaded[0], match.host.at(step)) << name << ": the checksum right after loading";
        }
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.begin()->first, step + 1);
        EXPECT_EQ(first.rbegin()->first, match.host.rbegin()->first);
        std::fprintf(stderr, "the save at second %s (step %u): %u sub-sector and %u tile searches queued\n", which.c_str(),
                     step, graph, tile);
        if (graph + tile != 0) continue;
        uint32_t differing = 0, from = 0;
        for (const auto& [s, line] : first) {
            const auto unbroken = match.host.find(s);
            ASSERT_NE(unbroken, match.host.end()) << s;
            if (unbroken->second == line) continue;
            if (differing++ == 0) from = s;
            if (differing <= 3) ADD_FAILURE() << "unbroken " << unbroken->second << ", loaded " << line;
        }
        EXPECT_EQ(differing, 0u) << "from step " << from;
    }
    if (std::getenv("ZV_MATCH_KEEP") == nullptr) {
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
        fs::remove_all(folder);
    }
}

} // namespace
