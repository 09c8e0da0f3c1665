// The lobby server under load, as a separate process pinned to one core:
// 1,000 signed-in clients send 10 lines a second each for 60 s (a ping, a
// status change and a profile look-up in turn); the figures are the share
// of its core the server used over that minute (budget 90 %) and the time
// from a line's sending to its answer (budget 50 ms at the 99th
// percentile). Then the listing of a room of 500 hosted games, every one
// queried and answered on its host's game socket: from the request to the
// 500th game handed to the kit's callback (budget 5 ms).
//
// The clients run on the machine's other cores, in four threads of 250;
// the server's process is found beside the game (CORVANE_GAME_DIR).

#include <benchmark/benchmark.h>

#include "platform/online/GameReporter.h"
#include "platform/online/LobbyConnection.h"
#include "platform/online/Presence.h"
#include "platform/online/tests/LoopbackPorts.h"
#include "platform/online/tests/TestCertificates.h"
#include "platform/tests/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform::online;
using Clock = std::chrono::steady_clock;
using online_test::Accepts;
using online_test::FreePort;

namespace {

// These sizes give each thread 250 clients, and the load 1,000 * 10 * 60 = 600,000 lines when
// every request goes out.
constexpr int kClients = 1000;
constexpr int kThreads = 4;
constexpr int kListedGames = 500;
constexpr int kLinesPerSecond = 10;
constexpr int kLoadSeconds = 60;
constexpr uint32_t kRoom = 1;

// The process's user and system time so far, in seconds.
double CpuSecondsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the fields are counted from the last one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the space after it, so the first field read is the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state (3), then fields 4 to 13, utime (14), stime (15).
    for (int i = 3; i <= 15 && (fields >> field); ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // The kernel counts in clock ticks. At 100 ticks a second, 250 user and 50 system ticks make
    // 3.0 seconds, summed over all threads of the process.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void PinThread(std::thread& t, const std::vector<int>& cpus)
{
    // With no cores given the thread keeps the affinity it has.
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    pthread_setaffinity_np(t.native_handle(), sizeof set, &set);
}

// One simulated player. Its presence, game reporter and game list all work over the one shared
// link. Callbacks hold references to the object, so it must stay at one address, which is why the
// lobby keeps clients by unique_ptr.
struct Client {
    std::shared_ptr<LobbyConnection> link = std::make_shared<LobbyConnection>();
    std::unique_ptr<Presence> presence;
    std::unique_ptr<GameReporter> reporter;
    std::unique_ptr<GameList> list;
    uint32_t profile = 0;
    // The callbacks set kWelcomed, kCreated and kLoggedOn, and SignIn answers each with the next
    // request. kCreating, kLoggingOn and kRegistering mean a request is under way. SignIn takes no
    // further step from kReady or kFailed.
    enum Stage { kDialling, kWelcomed, kCreating, kCreated, kLoggingOn, kLoggedOn, kRegistering, kReady, kFailed };
    Stage stage = kDialling;
};

// The server, its clients and the hosts' game socket, made once for both
// benchmarks and ended when the program exits.
class LoadedLobby {
public:
    // Brings everything up in order: descriptors, cores, certificates, server, game socket,
    // clients and last the answering thread. A failing step leaves its reason in error and returns
    // normally, so the destructor still runs and has to cope with a half-built lobby.
    LoadedLobby()
    {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        // Each client holds a link of its own, and common soft limits are near 1,024. The soft
        // limit can be raised without privileges, but no further than the hard limit.
        if (files.rlim_cur < 4096) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        // 1,000 links and 200 descriptors to spare for everything else the process opens.
        if (files.rlim_cur < rlim_t(kClients + 200)) {
            error = "too few file descriptors for 1,000 links";
            return;
        }
        cpu_set_t mine;
        CPU_ZERO(&mine);
        // Asks which cores this process may use, not which the machine has, so a restricted
        // process does not pick a core that is closed to it.
        sched_getaffinity(0, sizeof mine, &mine);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mine)) clientCpus.push_back(c);
        if (clientCpus.size() < 2) {
            error = "the load needs two cores: one for the server, one for its clients";
            return;
        }
        // With cores 0 to 3 the server gets core 3 and the client threads share 0, 1 and 2, so the
        // clients' own work does not count against the server's core.
        serverCpu = clientCpus.back();
        clientCpus.pop_back();
        if (!certs.ok) {
            error = "certtool failed";
            return;
        }
        if (!StartServer()) return;
        OpenGameSocket();
        if (!error.empty()) return;
        // The vector gets its final size before the threads start. Each thread then touches only
        // its own range of clients, so no lock is needed.
        clients.resize(kClients);
        for (auto& c : clients) c = std::make_unique<Client>();
        RunThreads([this](int first, int last) { SignIn(first, last); });
        for (auto& c : clients)
            if (c->stage != Client::kReady) {
                error = "a client could not sign in or register its game";
                return;
            }
        // Every hosted game is answered on the shared game socket from now
        // on; the lobby lists a game once its host has answered.
        pumping = true;
        // Started only after the sign-in threads are joined, because it walks the reporters they
        // create. The flag is set first, or the loop would end at once.
        pump = std::thread([this] {
            while (pumping) PumpGameSocket(5);
        });
    }
    // The answering thread uses both the clients and the game socket, so it is joined before
    // either goes. The server is stopped last, and only if one was started.
    ~LoadedLobby()
    {
        pumping = false;
        if (pump.joinable()) pump.join();
        clients.clear();
        if (gameSocket >= 0) close(gameSocket);
        if (pid > 0) {
            kill(pid, SIGTERM);
            ReapChildProcess(pid, 10);
        }
    }

    bool StartServer()
    {
        // Without the variable the server is looked for in the current directory.
        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        const std::string lobbyd = std::string(gameDir != nullptr ? gameDir : ".") + "/lobbyd";
        controlPort = FreePort(SOCK_STREAM);
        const std::string config = certs.dir + "/lobby.toml";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the server is started to read it.
        std::ofstream(config) << "control_port = " << controlPort << "\nchat_port = " << FreePort(SOCK_STREAM)
                              << "\nhttp_port = " << FreePort(SOCK_STREAM)
                              << "\nrendezvous_port = " << FreePort(SOCK_DGRAM)
                              << "\nquery_port = " << FreePort(SOCK_DGRAM) << "\ncertificate = \"server.pem\"\n"
                              << "key = \"server.key\"\ndatabase = \"lobby.db\"\npassword_cost = \"minimum\"\n"
                              << "[[rooms]]\nid = 1\nname = \"One\"\n";
        // taskset pins the server and every thread it makes to one core.
        pid = SpawnChildProcess({"/usr/bin/taskset", "-c", std::to_string(serverCpu), lobbyd, "--config", config}, {},
                                certs.dir + "/lobbyd.log");
        // The server needs a moment to open its port, so the port is tried every 20 ms for up to
        // 30 seconds before the start counts as failed.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && !Accepts(controlPort))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!Accepts(controlPort)) {
            error = "the lobby server did not start (" + lobbyd + "; see " + certs.dir + "/lobbyd.log)";
            return false;
        }
        return true;
    }
    void OpenGameSocket()
    {
        // One socket stands in for all 500 hosts. It does not block, so PumpGameSocket can keep to
        // its time limit when nothing arrives.
        gameSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port is left at zero for the system to choose, and getsockname then tells which one
        // it was. The hosts register that number.
        if (bind(gameSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(gameSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            error = "no game socket";
        gamePort = ntohs(addr.sin_port);
    }
    // Answers the lobby's queries for the hosted games for up to ms.
    void PumpGameSocket(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        do {
            char buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = recvfrom(gameSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // The short sleep keeps an idle loop from using up a core. The continue leads to the
            // time test at the bottom, so the limit still holds.
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            const std::string sender = std::string(ip) + ":" + std::to_string(ntohs(from.sin_port));
            const std::string_view bytes(buf, size_t(got));
            // The query carries its game's token: only that game's host
            // answers it.
            for (const auto& c : clients) {
                // Only the clients that host a game have a reporter.
                if (!c->reporter) continue;
                // Each host is offered the datagram in turn until one replies, so a query for a
                // late game passes through hundreds of others first.
                if (const auto reply = c->reporter->HandleDatagram(sender, bytes)) {
                    // The reply leaves by the socket that took the query, so it comes from the
                    // port the game was registered with.
                    sendto(gameSocket, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
                    break;
                }
            }
        } while (Clock::now() < until);
    }

    // Runs work over the clients split among the client threads.
    template <typename Work>
    void RunThreads(Work work)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Multiplying before dividing covers every client without gaps or overlaps, even when
            // the numbers do not divide evenly. Thread 1 gets clients 250 to 499.
            const int first = t * kClients / kThreads, last = (t + 1) * kClients / kThreads;
            threads.emplace_back([=] { work(first, last); });
            PinThread(threads.back(), clientCpus);
        }
        for (auto& t : threads) t.join();
    }

    // Signs in the clients from first up to, but not including, last. It opens all their links
    // first, then passes over them again and again, giving each the next step its stage calls for.
    // No client waits for another, so 250 sign-ins overlap in one thread.
    void SignIn(int first, int last)
    {
        TlsClientSettings settings;
        settings.authorityFile = certs.caCert;
        for (int i = first; i < last; ++i) {
            Client& c = *clients[size_t(i)];
            c.presence = std::make_unique<Presence>(c.link);
            std::string why;
            if (!c.link->Connect("127.0.0.1", controlPort, settings, "velmora", "vLm4rQ", "1",
                                 [&c](bool ok, const std::string&, const LobbyWelcome&) {
                                     c.stage = ok ? Client::kWelcomed : Client::kFailed;
                                 },
                                 &why))
                c.stage = Client::kFailed;
        }
        // A client still unfinished after three minutes keeps its unfinished stage, which the
        // constructor reports as a failed sign-in.
        const auto deadline = Clock::now() + std::chrono::seconds(180);
        int busy = last - first;
        while (busy > 0 && Clock::now() < deadline) {
            // Counted afresh in each pass; the loop ends when every client of the range is ready
            // or has failed.
            busy = 0;
            for (int i = first; i < last; ++i) {
                Client& c = *clients[size_t(i)];
                c.presence->Think();
                // The index makes every nickname and e-mail address different, so no two accounts
                // clash.
                const std::string name = "Load" + std::to_string(i);
                const std::string email = name + "@example.org";
                switch (c.stage) {
                case Client::kWelcomed:
                    // The stage changes before the request is sent. Set afterwards, it could
                    // overwrite what a quick callback had stored; left unchanged, the next pass
                    // would send the request again.
                    c.stage = Client::kCreating;
                    c.presence->CreateAccount(email, "pw", name, [&c](int r, uint32_t) {
                        c.stage = r == kPresenceOk ? Client::kCreated : Client::kFailed;
                    });
                    break;
                case Client::kCreated:
                    c.stage = Client::kLoggingOn;
                    c.presence->Logon(email, "pw", name, [&c](int r, uint32_t profile) {
                        // Kept for later: it names the client's game channel and is the profile
                        // the load looks up.
                        c.profile = profile;
                        c.stage = r == kPresenceOk ? Client::kLoggedOn : Client::kFailed;
                    });
                    break;
                case Client::kLoggedOn:
                    // Clients 0 to 499 go on to host a game, the others are ready now. The last
                    // client hosts none, which leaves it free to do the listing.
                    if (i >= kListedGames) {
                        c.stage = Client::kReady;
                        break;
                    }
                    c.stage = Client::kRegistering;
                    // The name is captured by value because the local string ends with this pass,
                    // while the reporter keeps calling the function for as long as its game is
                    // queried.
                    c.reporter = std::make_unique<GameReporter>(
                        c.link, [] { return std::vector<std::string>{"hostname", "maxplayers", "numplayers"}; },
                        [name](const std::string& key) -> std::string { return key == "hostname" ? name : "4"; });
                    // The profile id makes each channel different, although all the games share
                    // one port.
                    c.reporter->Register(kRoom, "#vs-" + std::to_string(c.profile) + "-1", gamePort,
                                         "10.0.0.5:" + std::to_string(gamePort),
                                         [&c](int r) { c.stage = r == kPresenceOk ? Client::kReady : Client::kFailed; });
                    break;
                default:
                    break;
                }
                // Tested after the switch, so a client that has just sent a request counts as busy
                // and one that needed no further step does not.
                if (c.stage != Client::kReady && c.stage != Client::kFailed) ++busy;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Its directory also holds the server's settings, database and log.
    online_test::TestCertificates certs;
    // Empty when the lobby is usable. Both benchmarks test it first and skip with this text.
    std::string error;
    // Stays -1 until the server is started. taskset replaces itself with the server, so this is
    // the server's own process, the one CpuSecondsOf has to read.
    pid_t pid = -1;
    int serverCpu = 0;
    std::vector<int> clientCpus;
    uint16_t controlPort = 0, gamePort = 0;
    int gameSocket = -1;
    std::vector<std::unique_ptr<Client>> clients;
    // Atomic because the destructor clears it while the answering thread is reading it.
    std::atomic<bool> pumping{false};
    std::thread pump;
};

// Built on the first call, so whichever benchmark runs first pays for the set-up and the other
// finds the lobby ready.
LoadedLobby& Lobby()
{
    static LoadedLobby lobby;
    return lobby;
}

// Each thread sends for its own clients and collects waiting times in its own vector, so samples
// need no lock; they are merged once the threads are joined. The processor time of the server and
// the wall time cover the same span, from before the threads start until they have ended.
void BM_ThousandClientsTenLinesASecond(benchmark::State& state)
{
    // Called ahead of the timed loop, so the set-up stays out of the figures.
    LoadedLobby& lobby = Lobby();
    if (!lobby.error.empty()) {
        state.SkipWithError(lobby.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<std::vector<float>> waits(kThreads);
        std::atomic<long> sent{0}, answered{0}, refused{0};
        // The start lies 200 ms ahead, so the threads are made and pinned before the first line
        // falls due.
        const auto start = Clock::now() + std::chrono::milliseconds(200);
        const double cpuBefore = CpuSecondsOf(lobby.pid);
        const auto wallBefore = Clock::now();
        int thread = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            const int first = t * kClients / kThreads, last = (t + 1) * kClients / kThreads;
            // The outer vector is not resized after this, so the pointer stays valid while the
            // thread runs.
            std::vector<float>* mine = &waits[size_t(thread++)];
            // The range and the vector pointer are copied because they end with this turn of the
            // loop. What is taken by reference lives until the join.
            threads.emplace_back([&, first, last, mine] {
                // Room for 250 * 10 * 60 = 150,000 samples, so the vector does not have to grow
                // and move in the middle of the load.
                mine->reserve(size_t(last - first) * kLinesPerSecond * kLoadSeconds);
                const auto period = std::chrono::milliseconds(1000 / kLinesPerSecond);
                const auto end = start + std::chrono::seconds(kLoadSeconds);
                // Holds when each client's next line is due. The first ones lie 1 ms apart and
                // repeat every hundred clients, so client 137 begins 37 ms after the start and ten
                // of the thousand fall due in each millisecond.
                std::vector<Clock::time_point> due(size_t(last - first));
                std::vector<int> turn(size_t(last - first), 0);
                // The clients' lines are spread evenly over each period.
                for (int i = first; i < last; ++i)
                    due[size_t(i - first)] = start + period * (i % 100) / 100;
                auto now = Clock::now();
                // The two seconds past the end are for late answers; no line is due in them. The
                // test at the bottom leaves earlier once the whole load, not just this thread's
                // share, has been answered.
                while (now < end + std::chrono::seconds(2)) {
                    for (int i = first; i < last; ++i) {
                        Client& c = *lobby.clients[size_t(i)];
                        // Called for every client in every pass, also when no line is due, so
                        // answers are read soon after they arrive.
                        c.link->Think();
                        auto& when = due[size_t(i - first)];
                        if (when >= end || now < when) continue;
                        // Moves on from the due time and not from now. A thread that falls behind
                        // therefore catches up, one line per client in each pass, and the rate
                        // stays at ten a second.
                        when += period;
                        const int kind = turn[size_t(i - first)]++ % 3;
                        // The wait is counted from the actual sending, just before the request is
                        // made, and not from the time the line was due.
                        const auto at = Clock::now();
                        // The sending time is copied into each callback, so every answer is
                        // measured against its own line. Refused lines add a waiting time as well.
                        auto then = [mine, at, &answered, &refused](const LobbyMessage& a) {
                            mine->push_back(std::chrono::duration<float, std::milli>(Clock::now() - at).count());
                            ++(a.IsOk() ? answered : refused);
                        };
                        int64_t q = 0;
                        if (kind == 0) q = c.link->Request("ping", Json::object(), then);
                        else if (kind == 1)
                            q = c.link->Request("status.set", {{"status", 1}, {"text", "In the lobby"}, {"location", ""}},
                                                then);
                        else q = c.link->Request("profile.info", {{"profile", c.profile}}, then);
                        // A request that returns 0 is not counted, so the loop does not wait for
                        // an answer to it.
                        if (q != 0) ++sent;
                    }
                    // Gives the core away between passes. An answer is noticed only in the next
                    // pass, so the measured waits include this pause.
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    now = Clock::now();
                    if (now >= end && long(answered + refused) >= long(sent)) break;
                }
            });
            PinThread(threads.back(), lobby.clientCpus);
        }
        for (auto& t : threads) t.join();
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        const double cpu = CpuSecondsOf(lobby.pid) - cpuBefore;
        std::vector<float> all;
        for (auto& w : waits) all.insert(all.end(), w.begin(), w.end());
        std::sort(all.begin(), all.end());
        // Takes the sample at the rounded-down position in the sorted list: of 600,000 samples,
        // the 99th percentile is at index 593,999. With no samples it gives 0 instead of reading
        // an empty vector.
        auto at = [&all](double share) { return all.empty() ? 0.0 : double(all[size_t(share * double(all.size() - 1))]); };
        // The server is held to one core, so 45 processor seconds in a span of 60 read as 75
        // percent of it.
        state.counters["server_core_pct"] = 100.0 * cpu / wall;
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : double(all.back());
        state.counters["lines"] = double(sent.load());
        state.counters["refused"] = double(refused.load());
        // Missing answers are reported ahead of refusals. Either one marks the run as failed, so
        // its figures are not taken for a valid measurement.
        if (answered + refused < sent) state.SkipWithError("lines went unanswered");
        else if (refused > 0) state.SkipWithError("the server refused lines of the load");
        state.SetIterationTime(wall);
    }
}
// One iteration already lasts a minute, so the library is kept from repeating it.
BENCHMARK(BM_ThousandClientsTenLinesASecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Repeats untimed listings until all 500 games appear, then times full listings one by one from
// the request to the 500th callback.
void BM_ListFiveHundredGames(benchmark::State& state)
{
    LoadedLobby& lobby = Lobby();
    if (!lobby.error.empty()) {
        state.SkipWithError(lobby.error.c_str());
        return;
    }
    Client& looker = *lobby.clients.back();
    looker.list = std::make_unique<GameList>(looker.link);
    // The list learns of games from events on the link, so the handler has to be in place before
    // the first Start. It replaces whatever handler the link had.
    looker.link->SetEventHandler([&looker](const LobbyMessage& m) { looker.list->HandleEvent(m); });
    // Every host has answered its first query before the listing is timed.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int seen = 0;
    while (Clock::now() < deadline) {
        // Each try counts from zero, so games from two incomplete listings are not added together.
        seen = 0;
        const auto begin = Clock::now();
        // Only op 0 counts as a game listed; other changes to the list leave the count alone.
        looker.list->Start(kRoom, [&seen](int op, const GameList::Game&) { seen += op == 0 ? 1 : 0; });
        while (seen < kListedGames && Clock::now() - begin < std::chrono::seconds(1)) looker.link->Think();
        looker.list->Stop();
        if (seen >= kListedGames) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (seen < kListedGames) {
        state.SkipWithError("the hosted games were not all listed");
        return;
    }
    for (auto _ : state) {
        int count = 0;
        const auto begin = Clock::now();
        looker.list->Start(kRoom, [&count](int op, const GameList::Game&) { count += op == 0 ? 1 : 0; });
        // Polls without sleeping, because a pause would show in a figure of a few milliseconds.
        // The ten-second limit ends the wait if the link is lost or games are missing.
        while (count < kListedGames) {
            looker.link->Think();
            if (Clock::now() - begin > std::chrono::seconds(10)) break;
        }
        // Taken before Stop, so ending the listing is not part of the time.
        const auto took = std::chrono::duration<double>(Clock::now() - begin).count();
        // The callback refers to the local count, so the listing is stopped before that variable
        // goes away.
        looker.list->Stop();
        if (count < kListedGames) {
            const std::string why = "a listing came back short: " + std::to_string(count) + " games" + (looker.link->IsConnected() ? "" : ", link lost") + ", dropped " + std::to_string(looker.link->DroppedLines());
            state.SkipWithError(why.c_str());
            return;
        }
        // Only the listing's own time is handed over; the settling pause that follows does not
        // enter the result.
        state.SetIterationTime(took);
        // The stop's answer is read before the next listing starts, and the
        // listings are spaced below the lobby's flood limit for one link.
        const auto settle = Clock::now() + std::chrono::milliseconds(150);
        while (Clock::now() < settle) looker.link->Think();
    }
}
// The count is fixed because the library would otherwise choose it from the few milliseconds
// reported, without seeing the 150 ms pause in every turn.
BENCHMARK(BM_ListFiveHundredGames)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
