// A host and a client in two processes over the TCP/IP plug-in on
// 127.0.0.1: both run the same world from the same tick stream, so their
// logs of (tick, physics ticks, world hash) must be the same, with and
// without lag and loss; a client whose world goes its own way is found out
// by the host's checksums.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/MachineWatch.h"

namespace fs = std::filesystem;

namespace {

struct PlayResult {
    int hostStatus = -1;
    int clientStatus = -1;
    std::map<uint32_t, std::string> host;
    std::map<uint32_t, std::string> client;
};

std::map<uint32_t, std::string> ReadLog(const fs::path& path)
{
    std::map<uint32_t, std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t tick = 0;
        fields >> tick;
        lines[tick] = line;
    }
    return lines;
}

pid_t Spawn(const std::vector<std::string>& args, uint16_t port, const fs::path& done, const fs::path& clock)
{
    return SpawnChildProcess(args, {{"LANWARD_PEER_CLOCK", clock.string()},
                                    {"LANWARD_PEER_DONE", done.string()},
                                    {"CORVANE_LANWARD_GAME_PORT", std::to_string(port)},
                                    {"CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1)}});
}

// Moves the game clock by speed game milliseconds every real one, but not
// while a machine has a thread at work or waiting for a processor: on a
// loaded host a machine may get no processor for a while, and game time
// passing meanwhile would be a silence its peer measures (the plug-in's
// time-outs run on this clock), so the host would boot a client that is
// only slow. A machine that stays busy for a second lets the clock go on at
// real speed, so that one that never rests cannot stop the game.
void PumpTheClock(std::atomic<uint32_t>& now, uint32_t speed, const std::atomic<bool>& pumping,
                  const std::array<std::atomic<pid_t>, 2>& machines)
{
    constexpr auto kLongestBusy = std::chrono::seconds(1);
    MachineWatch watch(machines);
    auto idle = std::chrono::steady_clock::now();
    while (pumping) {
        const auto real = std::chrono::steady_clock::now();
        if (!watch.AnyBusy()) {
            idle = real;
            now.fetch_add(speed);
        } else if (real - idle > kLongestBusy) {
            now.fetch_add(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// speed: game milliseconds per real one. Under lag and loss the game runs
// nearer real time, so that the machine's own hiccups do not look like a
// player gone silent.
PlayResult Play(const std::string& name, uint32_t ticks, uint32_t corruptAt, bool lagLoss)
{
    const uint32_t speed = lagLoss ? 4 : 16;
    const fs::path folder = fs::temp_directory_path() / ("lockstep-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string peer = (fs::path(std::getenv("CORVANE_GAME_DIR")) / ".." / "tests" / "lanward_peer").string();
    const uint16_t port = netest::FreePorts(2);
    const std::string count = std::to_string(ticks);
    // The one game clock of both processes, moved here.
    const fs::path clockPath = folder / "clock";
    const int clockFd = open(clockPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(ftruncate(clockFd, sizeof(uint32_t)), 0);
    auto* now = static_cast<std::atomic<uint32_t>*>(mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, clockFd, 0));
    close(clockFd);
    now->store(1000);
    std::atomic<bool> pumping{true};
    std::array<std::atomic<pid_t>, 2> machines{};
    std::thread pump([&] { PumpTheClock(*now, speed, pumping, machines); });
    const pid_t host = Spawn({peer, "host", count, "1", (folder / "host.log").string(), "0"}, port, folder / "done", folder / "clock");
    machines[0] = host;
    const pid_t client = Spawn({peer, "client", count, "2", (folder / "client.log").string(), std::to_string(corruptAt),
                                lagLoss ? "1" : "0"},
                               port, folder / "done", folder / "clock");
    machines[1] = client;
    PlayResult run;
    run.clientStatus = ReapChildProcess(client, 240);
    std::ofstream(folder / "done") << "done\n";
    run.hostStatus = ReapChildProcess(host, 60);
    pumping = false;
    pump.join();
    munmap(now, sizeof(uint32_t));
    run.host = ReadLog(folder / "host.log");
    run.client = ReadLog(folder / "client.log");
    fs::remove_all(folder);
    return run;
}

// The ticks both machines executed, side by side.
void ExpectSameLogs(const PlayResult& run, uint32_t atLeast)
{
    uint32_t compared = 0;
    for (const auto& [tick, line] : run.client) {
        auto other = run.host.find(tick);
        if (other == run.host.end()) continue;
        EXPECT_EQ(other->second, line) << "tick " << tick;
        ++compared;
    }
    EXPECT_GE(compared, atLeast);
}

uint32_t Ticks()
{
    const char* text = std::getenv("CORVANE_LOCKSTEP_TICKS");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 2000u;
}

TEST(LanwardLockstep, TwoProcessesExecuteTheSameTicks)
{
    const PlayResult run = Play("plain", Ticks(), 0, false);
    EXPECT_EQ(run.clientStatus, 0);
    EXPECT_EQ(run.hostStatus, 0); // no out-of-synch found
    ExpectSameLogs(run, Ticks() - 10);
}

TEST(LanwardLockstep, SameTicksUnderLagAndLoss)
{
    const PlayResult run = Play("lagloss", Ticks() / 20, 0, true);
    EXPECT_EQ(run.clientStatus, 0);
    EXPECT_EQ(run.hostStatus, 0);
    ExpectSameLogs(run, Ticks() / 20 - 10);
}

TEST(LanwardLockstep, ADivergingClientIsFoundOutOfSynch)
{
    const PlayResult run = Play("corrupt", Ticks() / 4, 40, false);
    EXPECT_EQ(run.hostStatus, 2);
}

} // namespace
