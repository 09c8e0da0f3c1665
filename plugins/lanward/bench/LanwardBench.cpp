// Round trips and datagram rate between two processes on loopback through
// the TCP/IP plug-in, next to a plain UDP echo. The child process echoes;
// the parent measures.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/PIMModule.h"

namespace {

constexpr uint32_t kSize = 64;

// A port of 127.0.0.1 that nothing holds now, of the socket type asked
// (the system's choice for port 0); 0 when none can be had.
uint16_t FreePort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// The game's datagram port and the transfer port, chosen once, before the
// echo is forked, so that both processes use them.
uint16_t GamePort()
{
    static const uint16_t port = FreePort(SOCK_DGRAM);
    return port;
}
uint16_t XferPort()
{
    static const uint16_t port = FreePort(SOCK_STREAM);
    return port;
}

NEProtocol* LoadPlugin()
{
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(GamePort()).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(XferPort()).c_str(), 1);
    static NEProtocol* protocol = nullptr;
    if (protocol != nullptr) return protocol;
    std::string folder = "game/";
    if (const char* dir = std::getenv("CORVANE_GAME_DIR")) folder = std::string(dir) + "/";
    else {
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
        folder = path.substr(0, path.rfind('/')) + "/../game/";
    }
    PIMModule* module = nullptr;
    if (PIMModule::GetFirstModule(FSFileSpec(UWideString(folder.c_str())), 0x6E74776B, module) != 0) return nullptr;
    long activation = 0;
    protocol = NEProtocol::CreateFromModule(module, activation);
    return protocol;
}

NEAddress Loopback(uint16_t port)
{
    NEAddress a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The child: a published game that sends every datagram back to its sender.
[[noreturn]] void PluginEcho(int ready)
{
    NEProtocol* protocol = LoadPlugin();
    TSEvent* events[3] = {};
    for (TSEvent*& e : events) TSScheduler::CreateEvent(e, false);
    NEServer* server = nullptr;
    if (protocol == nullptr || protocol->Publish("Bench", "Echo", kneModeDatagram, events[0], events[1], events[2], server, true, false, 0) != 0)
        _exit(1);
    (void)!write(ready, "r", 1);
    pollfd p{static_cast<int>(protocol->GetTheServerSocket(server)), POLLIN, 0};
    unsigned char buffer[512];
    for (;;) {
        poll(&p, 1, 100);
        uint32_t size = 0, client = 0;
        NEAddress sender{};
        while (protocol->ReceiveFrom(server, sizeof buffer, buffer, size, client, sender) == 0)
            protocol->SendTo(server, client, buffer, size);
    }
}

[[noreturn]] void PlainEcho(int ready)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    NEAddress a = Loopback(GamePort());
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(1);
    (void)!write(ready, "r", 1);
    unsigned char buffer[512];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n > 0) sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

pid_t StartEcho(bool plugin)
{
    if (GamePort() == 0 || XferPort() == 0) return -1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (plugin) PluginEcho(pipeFds[1]);
        PlainEcho(pipeFds[1]);
    }
    close(pipeFds[1]);
    char c = 0;
    const bool ready = read(pipeFds[0], &c, 1) == 1;
    close(pipeFds[0]);
    if (!ready) {
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void StopEcho(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

void BM_PluginRoundTrip(benchmark::State& state)
{
    const pid_t child = StartEcho(true);
    NEProtocol* protocol = LoadPlugin();
    TSEvent* event = nullptr;
    TSScheduler::CreateEvent(event, false);
    NEConnection* connection = nullptr;
    if (child < 0 || protocol == nullptr ||
        protocol->Connect(Loopback(GamePort()), "Bench", "Echo", kneModeDatagram, event, connection, 0) != 0) {
        state.SkipWithError("the echo did not start");
        if (child > 0) StopEcho(child);
        return;
    }
    unsigned char join[kSize] = {0, 34};
    protocol->Send(connection, join, kSize);
    unsigned char buffer[576];
    for (auto _ : state) {
        unsigned char message[kSize] = {0, 34};
        protocol->Send(connection, message, kSize);
        uint32_t size = 0;
        NEAddress sender{};
        while (protocol->Receive(connection, sizeof buffer, buffer, size, sender) != 0) event->Wait(100);
    }
    state.SetItemsProcessed(state.iterations());
    protocol->Close(connection);
    TSScheduler::DestroyEvent(event);
    StopEcho(child);
}
BENCHMARK(BM_PluginRoundTrip)->UseRealTime();

void BM_PlainUdpRoundTrip(benchmark::State& state)
{
    const pid_t child = StartEcho(false);
    if (child < 0) {
        state.SkipWithError("the echo did not start");
        return;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    NEAddress to = Loopback(GamePort());
    unsigned char buffer[576];
    for (auto _ : state) {
        unsigned char message[kSize] = {0, 34};
        sendto(fd, message, kSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        recv(fd, buffer, sizeof buffer, 0);
    }
    state.SetItemsProcessed(state.iterations());
    close(fd);
    StopEcho(child);
}
BENCHMARK(BM_PlainUdpRoundTrip)->UseRealTime();

} // namespace
