// One side of a two-process game over the TCP/IP plug-in: a host or a client
// of a small deterministic world (a counter per player, moved by seeded
// inputs), on top of the network engine. It writes one line per executed
// communications tick: the tick, the physics ticks performed and the hash
// of the world after it.
//
//   lanward_peer host|client <ticks> <seed> <log> [corrupt-at-tick] [lagloss]
//
// Exit status: 0 when the run ended normally, 2 when the host found the
// worlds out of synch, 1 for any other failure.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/tests/NETestGame.h"
#include "corvane/util/URandom.h"

namespace {

using namespace netgame;

// The game clock both processes share.
class SharedClock {
public:
    explicit SharedClock(std::atomic<uint32_t>* now) : mNow(now) {}
    uint32_t Get() const { return mNow->load(); }
    static uint32_t Read(void* context) { return static_cast<SharedClock*>(context)->Get(); }

private:
    std::atomic<uint32_t>* mNow;
};

// The world every machine runs: a counter per slot.
class World {
public:
    void Run(const NEMCommunicationsTick& tick)
    {
        std::lock_guard<std::mutex> held(mLock);
        for (uint32_t i = 0; i < tick.GetNumberOfPlayerInputs(); ++i) {
            NEMessage* input = nullptr;
            if (tick.GetPlayerInput(i, input) != 0 || input->GetType() != kTestInputType) continue;
            mCounters[input->GetOriginatingSlot()] += static_cast<NETestInput*>(input)->GetValue();
        }
        const uint8_t perform = tick.GetPhysicsTicksToPerform();
        if (perform != 255) mPhysicsTick += perform;
        const uint32_t ct = tick.GetCurrentCommunicationsTick();
        if (mCorruptAt != 0 && ct >= mCorruptAt) mCounters[0] += 1; // this machine goes its own way
        mLines.push_back(std::to_string(ct) + " " + std::to_string(perform) + " " + std::to_string(HashLocked()));
        ++mTicksRun;
    }
    uint32_t Hash()
    {
        std::lock_guard<std::mutex> held(mLock);
        return HashLocked();
    }
    uint32_t TicksRun()
    {
        std::lock_guard<std::mutex> held(mLock);
        return mTicksRun;
    }
    bool Write(const std::string& path)
    {
        std::lock_guard<std::mutex> held(mLock);
        std::ofstream out(path);
        for (const std::string& line : mLines) out << line << "\n";
        return static_cast<bool>(out);
    }
    uint32_t mCorruptAt = 0;

private:
    uint32_t HashLocked() const
    {
        uint32_t h = 2166136261u;
        auto mix = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
        };
        mix(mPhysicsTick);
        for (const auto& [slot, value] : mCounters) {
            mix(slot);
            mix(value);
        }
        return h;
    }
    std::mutex mLock;
    std::map<uint8_t, uint32_t> mCounters;
    std::vector<std::string> mLines;
    uint32_t mPhysicsTick = 0;
    uint32_t mTicksRun = 0;
};

class Host : public TestHost {
public:
    using TestHost::TestHost;
    // The threads stop before the world goes: it is this class's member.
    ~Host() override { StopThreads(); }
    void ProcessReceivedMessage(NEMessage* message) override
    {
        if (message->GetType() == knemtCommunicationsTick) {
            auto* tick = static_cast<NEMCommunicationsTick*>(message);
            mWorld.Run(*tick);
            if (tick->GetGenerateChecksum()) {
                NEMWorldDatabaseChecksumResponse own(tick->GetCurrentCommunicationsTick(), mWorld.Hash());
                own.SetOriginatingSlot(kneSlotHost);
                LogChecksumResponse(&own);
            }
        }
        TestHost::ProcessReceivedMessage(message);
    }
    World mWorld;
};

class Client : public TestClient {
public:
    // The threads stop before the world goes: it is this class's member.
    ~Client() override { StopThreads(); }
    void ProcessReceivedMessage(NEMessage* message) override
    {
        if (message->GetType() == knemtCommunicationsTick) {
            auto* tick = static_cast<NEMCommunicationsTick*>(message);
            mWorld.Run(*tick);
            if (tick->GetGenerateChecksum()) {
                // The engine takes the reference over.
                SendAMessage(new NEMWorldDatabaseChecksumResponse(tick->GetCurrentCommunicationsTick(), mWorld.Hash()));
            }
        }
        TestClient::ProcessReceivedMessage(message);
    }
    World mWorld;
};

NEAddress Loopback()
{
    NEAddress a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(33321);
    return a;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "lanward_peer: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return Fail("usage: host|client ticks seed log [corrupt-at] [lagloss]");
    const std::string role = argv[1];
    const uint32_t ticks = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string log = argv[4];
    const uint32_t corruptAt = argc > 5 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)) : 0;
    const bool lagLoss = argc > 6 && std::string(argv[6]) == "1";

    RegisterTestMessages();
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    if (gameDir == nullptr) return Fail("CORVANE_GAME_DIR is not set");
    if (NEInitialize(FSFileSpec(UWideString((std::string(gameDir) + "/").c_str()))) != 0) return Fail("no protocol plug-in");

    // Game time runs faster than real time, and both machines read one
    // clock: the caller moves a counter in the file named by
    // LANWARD_PEER_CLOCK, so the two processes never drift apart.
    const char* clockFile = std::getenv("LANWARD_PEER_CLOCK");
    if (clockFile == nullptr) return Fail("LANWARD_PEER_CLOCK is not set");
    const int clockFd = open(clockFile, O_RDWR);
    void* mapped = clockFd >= 0 ? mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, clockFd, 0) : MAP_FAILED;
    if (mapped == MAP_FAILED) return Fail("cannot map the shared clock");
    SharedClock clock(static_cast<std::atomic<uint32_t>*>(mapped));
    NESetClock(&SharedClock::Read, &clock);
    NEMeasureWaitsOnClock(true);
    URandom random(seed);
    auto waitGame = [&](uint32_t ms) {
        const uint32_t until = clock.Get() + ms;
        WaitFor([&] { return static_cast<int32_t>(clock.Get() - until) >= 0; }, 60000);
    };

    int status = 0;
    if (role == "host") {
        HostSettings settings;
        Host host(settings);
        host.mWorld.mCorruptAt = corruptAt;
        if (!host.GetGameWasPublished()) return Fail("the game was not published");
        host.StartThreads();
        if (!WaitFor([&] { return host.mJoins.load() > 0; }, 60000)) return Fail("nobody joined");
        host.StartGame();
        bool paused = false;
        uint32_t lastSent = 0;
        while (host.mWorld.TicksRun() < ticks) {
            const uint32_t run = host.mWorld.TicksRun();
            if (!paused && run >= ticks / 2) {
                host.PauseGame(kneSlotHost);
                waitGame(2000);
                host.UnpauseGame(kneSlotHost, true);
                paused = true;
            }
            if (run != lastSent && random.Generate() < 0.1) {
                host.ProcessLocalUserInput(new NETestInput(static_cast<uint32_t>(random.NextInSeries() % 1000)), kneSlotAll);
                lastSent = run;
            }
            if (host.GetIsOOS()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        status = host.GetIsOOS() ? 2 : 0;
        if (!host.Booted().empty()) std::fprintf(stderr, "lanward_peer: the host booted %zu players\n", host.Booted().size());
        // Ticks go on until the client has its ticks too (a client behind,
        // under lag and loss, must reach the same tick before the host goes):
        // the caller creates the file named by LANWARD_PEER_DONE then.
        const char* done = std::getenv("LANWARD_PEER_DONE");
        WaitFor([&] { return done == nullptr || std::ifstream(done).good(); }, 240000);
        host.mWorld.Write(log);
    } else {
        Client client;
        client.mWorld.mCorruptAt = corruptAt;
        client.StartThreads();
        bool joined = false;
        for (int attempt = 0; attempt < 50 && !joined; ++attempt) {
            // Once connected the request goes again on the same connection.
            const long connected = client.Connect(Loopback(), "ZVService", "Harbour");
            if (connected != 0 && connected != keseAlready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            NEMessageRef<> request(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
            client.SendStartConnectMessage(request.Get(), true);
            joined = WaitFor([&] { return client.mJoined.load() > 0; }, 2000);
        }
        if (!joined) return Fail("could not join");
        if (lagLoss) {
            // 20 % loss and 50 to 150 ms of lag on everything the client sends and receives.
            NELagLossSimulator* simulator = client.GetLagLossSimulator();
            simulator->SetSeed(seed);
            simulator->EnableLag(50, 150);
            simulator->EnableReceiveLoss(20);
            simulator->EnableSendLoss(20);
        }
        uint32_t sent = 0, lastSent = 0;
        while (client.mWorld.TicksRun() < ticks) {
            const uint32_t run = client.mWorld.TicksRun();
            if (run != lastSent && random.Generate() < 0.1) {
                if (sent % 8 == 7) waitGame(1100); // the host passes ten inputs a second
                client.ProcessLocalUserInput(new NETestInput(static_cast<uint32_t>(random.NextInSeries() % 1000)), kneSlotAll);
                ++sent;
                lastSent = run;
            }
            if (client.mHostLost.load() > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        client.mWorld.Write(log);
        status = client.mWorld.TicksRun() >= ticks ? 0 : 1;
        if (status != 0)
            std::fprintf(stderr, "lanward_peer: the client ran %u of %u ticks; host lost %d\n", client.mWorld.TicksRun(), ticks,
                         client.mHostLost.load());
    }
    NEMeasureWaitsOnClock(false);
    NESetClock(nullptr, nullptr);
    NEDeleteAllProtocols();
    return status;
}
