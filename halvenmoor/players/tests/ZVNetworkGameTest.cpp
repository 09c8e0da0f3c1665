// Two joining machines and a host over the in-memory transport: each machine
// runs its game client and a simulation of both players on the sample tree;
// the players' research orders go out as game messages and come back in the
// host's ticks. Both machines advance from epoch 5 to epoch 8 with equal
// checksums at every physics tick.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "tools/datakit/DKKit.h"

namespace {

using netgame::ClockPump;
using netgame::WaitFor;

// The host and every connection request take the checksum and the version from these two
// constants, so that both sides agree.
constexpr uint32_t kChecksum = 77;
const char* const kVersion = "v1.0.0042";

// One machine: the simulation behind its client. The client's threads queue;
// the test's thread runs the queue.
class NetMachine : public ZVClientGame {
public:
    // The client receives this object before mLock and mQueue, declared after it, are built. That
    // works as long as it does not call back before StartThreads.
    explicit NetMachine(const ZVTechTree& source) : mClient(*this)
    {
        // Every machine simulates both players, in the same order and with the same settings; a
        // difference here would show up as unequal checksums. Player n sits at index n - 1 of
        // mPlayers.
        for (uint32_t n = 1; n <= 2; ++n) {
            auto player = std::make_unique<ZVPlayer>(n == 1 ? "one" : "two", n);
            player->Initialise(source);
            player->mTechTree->mCivilisation = int32_t(n);
            player->mTechTree->SetEpochRange(5, 13);
            player->mTechTree->Initialise(false, true, true, false);
            for (int32_t r = 2; r <= 6; ++r) player->SetStartingResource(r, 5000);
            mPlayers.push_back(std::move(player));
        }
    }
    ~NetMachine() override
    {
        // The client's threads append to the queue: they stop before it goes.
        mClient.StopThreads();
        std::lock_guard held(mLock);
        // Messages still queued hold a reference that RunQueue would have given back after running
        // them.
        for (NEMessage* m : mQueue) m->Dereference();
        mQueue.clear();
    }
    void LockQueue() override { mLock.lock(); }
    void UnlockQueue() override { mLock.unlock(); }
    // Takes no lock itself: the caller must hold it through LockQueue, and std::mutex cannot be
    // locked twice by one thread. RunQueue relies on the lock being held over a whole tick, since
    // it expects every tick to be complete.
    void AppendToQueue(NEMessage* message) override { mQueue.push_back(message); }
    // Pre-start inputs (the lobby's records) need no simulation here.
    void Execute(NEMessage&) override {}
    void Notify(int32_t text, const std::string&) override
    {
        if (text == 0) mJoined = true; // the host's "joined", inside a tick
    }
    // The complete ticks queued so far: each physics tick with its inputs.
    void RunQueue(const std::map<uint8_t, size_t>& playerOfSlot)
    {
        // The queue is swapped out under the lock and worked through without it, so the client can
        // go on appending while the simulation runs.
        std::vector<NEMessage*> taken;
        {
            std::lock_guard held(mLock);
            taken.swap(mQueue);
        }
        size_t i = 0;
        while (i < taken.size()) {
            // Each physics tick stands directly before its inputs: a tick at index 0 with 2 inputs
            // puts the next tick at index 3. Anything else in a tick's place fails the test.
            auto* physics = dynamic_cast<NEMPhysicsTick*>(taken[i]);
            ASSERT_NE(physics, nullptr);
            const uint32_t inputs = physics->GetNumberOfPlayerInputs();
            ASSERT_LE(i + 1 + inputs, taken.size());
            for (uint32_t k = 0; k < inputs; ++k)
                if (auto* order = dynamic_cast<ZVMResearchTechnology*>(taken[i + 1 + k])) {
                    // An order carries the slot it came from, not a player. Slots outside the map,
                    // such as the host's, are passed over, alike on both machines.
                    const auto found = playerOfSlot.find(order->GetOriginatingSlot());
                    if (found != playerOfSlot.end()) mPlayers[found->second]->QueueResearch(int32_t(order->mItemID));
                }
            // Orders are queued before the first update, so both machines act on them in the same
            // physics tick.
            for (uint8_t t = 0; t < physics->GetPhysicsTicksToPerform(); ++t) {
                // A fresh sum for every physics tick, over the players in fixed order; entry t of
                // mChecksums can then be compared between machines.
                ESChecksum checksum(false);
                for (auto& player : mPlayers) {
                    player->Update();
                    player->GetChecksum(checksum);
                }
                mChecksums.push_back(uint32_t(checksum.GetTotalChecksum()));
            }
            i += 1 + inputs;
        }
        for (NEMessage* m : taken) m->Dereference();
    }
    int32_t LowestEpoch() const
    {
        // Starts from 13, the top of the epoch range. The slower player decides, so waiting on
        // this value waits for both.
        int32_t lowest = 13;
        for (const auto& player : mPlayers) lowest = std::min(lowest, player->mTechTree->mCurrentEpoch);
        return lowest;
    }

    std::vector<std::unique_ptr<ZVPlayer>> mPlayers;
    ZVClient mClient;
    std::mutex mLock;
    std::vector<NEMessage*> mQueue;
    std::vector<uint32_t> mChecksums;
    // Atomic because the client's thread may set it while the test's thread polls it.
    std::atomic<bool> mJoined{false};
};

class NetworkGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
        std::vector<ZVTechEpoch> epochs;
        std::vector<ZVEvent> events;
        std::vector<ZVEffectRecord> effects;
        ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0);
        ASSERT_EQ(ZVParseEvents(files.at("db\\dbevents.dat"), events, error, "events"), 0);
        ASSERT_EQ(ZVParseEffects(files.at("db\\dbeffects.dat"), effects, error, "effects"), 0);
        gTechTables.SetEffectTables(events, effects);
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);

        NEMessage::RegisterKnownMessages();
        ZVMessage::RegisterGameMessages();
        // A protocol left over from another test would be used beside the one created here;
        // TearDown deletes them all for this reason.
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        // From here on waits follow mClock, which moves only while the pump drives it.
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 40);
        ZVServer::SetVersionText(kVersion);
        mOptions.mMultiplayer = true;
    }
    void TearDown() override
    {
        // The order matters: the machines stop their client threads first, then the host goes, and
        // only then the pump, so that waits measured on the clock can still end. The protocols are
        // deleted once nobody uses them.
        mMachines.clear();
        mHost.reset();
        mPump.reset();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
        gTechTables.Clear();
    }

    techtest::Services mServices;
    ZVTechTree mTemplate;
    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions;
    std::unique_ptr<ZVServer> mHost;
    std::vector<std::unique_ptr<NetMachine>> mMachines;
};

TEST_F(NetworkGame, TwoMachinesAdvanceFromEpochFiveToEightAlike)
{
    mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
    ASSERT_TRUE(mHost->GetGameWasPublished());
    mHost->SetDataChecksum(kChecksum);
    mHost->StartThreads();
    // The host enters as a local user in its own slot. It has no simulation and never appears in
    // playerOfSlot.
    mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                 kneSlotHost);
    std::map<uint8_t, size_t> playerOfSlot;
    for (const char* name : {"Ann", "Bob"}) {
        mMachines.push_back(std::make_unique<NetMachine>(mTemplate));
        ZVClient& client = mMachines.back()->mClient;
        client.StartThreads();
        NEAddress address{};
        ASSERT_EQ(client.Connect(address, "ZVService", "Harbour"), 0);
        NEMessageRef<> request(new NEMClientConnectionRequest(name, kVersion, kChecksum, false, "", 0, 0, 0));
        client.SendStartConnectMessage(request.Get(), true);
        NetMachine& machine = *mMachines.back();
        // Ann is in before Bob starts to connect, and the slot is read only after the join. Ann's
        // slot thus maps to player index 0 and Bob's to 1.
        ASSERT_TRUE(WaitFor([&] { return machine.mJoined.load(); }));
        playerOfSlot[client.GetMySendToSlot()] = mMachines.size() - 1;
    }
    ASSERT_EQ(playerOfSlot.size(), 2u);
    mHost->StartGame();
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));
    // Each machine orders its own player's research once the one before is done.
    const std::vector<std::vector<int32_t>> plan = {{6111, 6190}, {7190}, {8190}};
    for (const auto& step : plan) {
        // Both machines send the same ids, but each order counts for the sender's own player,
        // since the slot tells them apart.
        for (auto& machine : mMachines)
            for (int32_t id : step) machine->mClient.ProcessLocalUserInput(new ZVMResearchTechnology(0, uint32_t(id)), 255);
        // The epoch after the one that the step's last technology belongs to; the three steps
        // carry the players from epoch 5 to 8.
        const int32_t target = ZVGetEpochOfID(step.back()) + 1;
        ASSERT_TRUE(WaitFor(
            [&] {
                // Each poll first runs what has arrived on both machines and only then compares
                // epochs, because the simulations advance nowhere else.
                for (auto& machine : mMachines) machine->RunQueue(playerOfSlot);
                for (auto& machine : mMachines)
                    if (machine->LowestEpoch() < target) return false;
                return true;
            },
            60000))
            << "epoch " << target;
    }
    // Runs the ticks that arrived after the last poll.
    for (auto& machine : mMachines) machine->RunQueue(playerOfSlot);
    // One machine may have received more ticks than the other, so only the shared stretch is
    // compared: with 1500 and 1520 sums, the first 1500.
    const size_t common = std::min(mMachines[0]->mChecksums.size(), mMachines[1]->mChecksums.size());
    // Keeps the comparison from passing on a short or empty run.
    ASSERT_GT(common, 1000u);
    for (size_t t = 0; t < common; ++t)
        ASSERT_EQ(mMachines[0]->mChecksums[t], mMachines[1]->mChecksums[t]) << "physics tick " << t;
    for (auto& machine : mMachines)
        for (auto& player : machine->mPlayers) EXPECT_EQ(player->mTechTree->mCurrentEpoch, 8);
}

} // namespace
