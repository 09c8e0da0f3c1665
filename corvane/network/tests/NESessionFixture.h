#pragma once
// A host and its clients in one process: the in-memory transport as
// protocol 0, the engine's clock moved by hand (fast), and helpers to join,
// start, send inputs and wait for every machine to have executed them.

#include <gtest/gtest.h>

#include <memory>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"

namespace netgame {

// Every machine executed the same inputs at the same physics ticks, each once.
inline void ExpectSameLogsAcross(const std::vector<Simulation*>& machines)
{
    const std::vector<Executed> reference = machines.front()->Log();
    std::set<uint32_t> seen;
    for (const Executed& e : reference) EXPECT_TRUE(seen.insert(e.mValue).second) << "value " << e.mValue << " twice";
    for (size_t i = 1; i < machines.size(); ++i) EXPECT_EQ(machines[i]->Log(), reference) << "machine " << i;
}

class SessionTest : public ::testing::Test {
protected:
    // Game time runs this much faster than real time: fast enough for short
    // tests, slow enough that a loaded machine's pauses do not look like a
    // player gone silent.
    static constexpr uint32_t kGameMillisecondsPerReal = 4;

    void SetUp() override
    {
        RegisterTestMessages();
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, kGameMillisecondsPerReal);
    }
    void TearDown() override
    {
        mNetwork.SetFilter(nullptr);
        mClients.clear();
        mHosts.clear();
        mPump.reset();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    // Takes the network's filter away when it goes out of scope. A test
    // whose filter captures its own locals declares one after them: the
    // machines' threads go on sending until the fixture's tear-down, and the
    // filter must be gone (SetFilter waits for a running call) before the
    // locals are.
    struct FilterReset {
        NEMemoryNetwork& mNetwork;
        ~FilterReset() { mNetwork.SetFilter(nullptr); }
    };

    TestHost& StartHost(const HostSettings& settings = HostSettings())
    {
        mHosts.push_back(std::make_unique<TestHost>(settings));
        TestHost& host = *mHosts.back();
        EXPECT_TRUE(host.GetGameWasPublished());
        host.StartThreads();
        return host;
    }
    TestHost& Host() { return *mHosts.front(); }

    TestClient& AddClient(const std::filesystem::path& folder = {})
    {
        mClients.push_back(std::make_unique<TestClient>(folder));
        TestClient& client = *mClients.back();
        client.StartThreads();
        return client;
    }
    // Connects and asks to join; true when the host answered.
    bool Join(TestClient& client, const char* game = "Harbour")
    {
        NEAddress address{};
        if (client.Connect(address, "ZVService", game) != 0) return false;
        NEMessageRef<> request(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
        client.SendStartConnectMessage(request.Get(), true);
        return WaitFor([&] { return client.mJoined.load() > 0 && client.GetLastTickReceived() != kneNoTickAccepted; });
    }
    // A host and n joined clients, the game started.
    void StartSession(uint32_t clients, const HostSettings& settings = HostSettings())
    {
        StartHost(settings);
        for (uint32_t i = 0; i < clients; ++i) ASSERT_TRUE(Join(AddClient()));
        Host().StartGame();
        ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessRunning; }));
    }

    // Sends an input from a client (guaranteed or not) or from the host
    // (client null), waiting out the client's throttle first.
    void SendInput(TestClient* client, uint32_t value, bool guaranteed, const char* text = "")
    {
        if (client == nullptr) {
            Host().ProcessLocalUserInput(new NETestInput(value, text), kneSlotAll);
            return;
        }
        WaitForThrottle(*client);
        NEMessage* input = new NETestInput(value, text);
        if (guaranteed) {
            client->ProcessGuaranteedLocalUserInput(input, kneSlotAll);
        } else {
            client->ProcessLocalUserInput(input, kneSlotAll);
        }
        ++mSentBy[client];
    }
    // A client passes at most ten counted inputs a second.
    void WaitForThrottle(TestClient& client)
    {
        if (mSentBy[&client] % 8 != 7) return;
        const uint32_t until = mClock.Get() + 1100;
        WaitFor([&] { return static_cast<int32_t>(mClock.Get() - until) >= 0; });
    }

    // Every machine still in the game has executed the values.
    bool WaitForValues(const std::vector<uint32_t>& values, const std::vector<Simulation*>& machines,
                       int realMilliseconds = 30000)
    {
        return WaitFor(
            [&] {
                for (Simulation* machine : machines) {
                    for (uint32_t value : values) {
                        if (!machine->HasValue(value)) return false;
                    }
                }
                return true;
            },
            realMilliseconds);
    }
    std::vector<Simulation*> Everyone()
    {
        std::vector<Simulation*> machines{&Host().mSimulation};
        for (auto& client : mClients) machines.push_back(&client->mSimulation);
        return machines;
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    std::vector<std::unique_ptr<TestHost>> mHosts;
    std::vector<std::unique_ptr<TestClient>> mClients;
    std::map<TestClient*, uint32_t> mSentBy;
};

} // namespace netgame
