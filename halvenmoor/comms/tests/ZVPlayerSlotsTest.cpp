// A host and a joining machine over the in-memory transport, each with its
// own world of two human players, go through the start as the program makes
// it: the loading answers, the host's player slot information, the second
// answers and the start. Afterwards every order executes for the same player
// on both machines, whichever machine gave it.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using netgame::ClockPump;
using netgame::WaitFor;

constexpr uint32_t kChecksum = 77;
const char* const kVersion = "v1.0.0042";

// One machine's game: nature and the two humans as a new game leaves them
// (player 1 on the host's slot, player 2 on none yet), the queue the
// simulation would run and the execution of the orders in it.
class Machine : public ZVClientGame {
public:
    Machine()
    {
        const char* names[3] = {"World", "Host", "Ann"};
        for (uint32_t i = 0; i < 3; ++i) {
            auto* player = new ZVPlayer(names[i], i);
            player->SetHuman(i != 0);
            player->SetControllingSlot(i == 1 ? kneSlotHost : kneSlotAll);
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
            player->mUnitsKeepingInGame = 5;
            player->SetResource(2, 300);
            mWorld.SetPlayer(i, player);
        }
        mWorld.SetPlayerCount(3);
    }
    void LockQueue() override { mLock.lock(); }
    void UnlockQueue() override { mLock.unlock(); }
    void AppendToQueue(NEMessage* message) override { mQueue.push_back(message); }
    // The pre-game handling of the players' slots, as the program's.
    void Execute(NEMessage& message) override
    {
        if (message.GetType() == kzvmtPlayerSlotInfo)
            ZVServer::ApplyPlayerSlotInfo(mWorld, static_cast<const ZVMPlayerSlotInfo&>(message));
    }
    void Notify(int32_t text, const std::string&) override
    {
        if (text == 0) mJoined = true;
    }
    // Runs the game messages queued so far, in order, as the simulation does.
    void RunQueue()
    {
        std::vector<NEMessage*> taken;
        {
            std::lock_guard held(mLock);
            taken.swap(mQueue);
        }
        for (NEMessage* m : taken) {
            if (m->GetType() >= knemtFirstGameMessage) ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(*m), mExecution);
            m->Dereference();
        }
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(mWorld.GetPlayer(i)); }
    uint8_t SlotOf(uint32_t i) { return P(i).GetControllingSlot(); }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } mWorld;
    ZVSelectionSequence mSequence;
    ZVWorldExecution mExecution{mWorld, mSequence};
    std::mutex mLock;
    std::vector<NEMessage*> mQueue;
    std::atomic<bool> mJoined{false};
};

class PlayerSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEMessage::RegisterKnownMessages();
        ZVMessage::RegisterGameMessages();
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 40);
        ZVServer::SetVersionText(kVersion);
        mOptions.mMultiplayer = true;
    }
    void TearDown() override
    {
        if (mClient) mClient->StopThreads();
        mClient.reset();
        mHost.reset();
        mPump.reset();
        for (Machine* machine : {&mHostGame, &mGuestGame}) {
            std::lock_guard held(machine->mLock);
            for (NEMessage* m : machine->mQueue) m->Dereference();
            machine->mQueue.clear();
        }
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions;
    Machine mHostGame;
    Machine mGuestGame;
    std::unique_ptr<ZVServer> mHost;
    std::unique_ptr<ZVClient> mClient;
};

TEST_F(PlayerSlots, EveryOrderRunsForItsSendersPlayerOnBothMachines)
{
    mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
    ASSERT_TRUE(mHost->GetGameWasPublished());
    mHost->SetDataChecksum(kChecksum);
    mHost->mQueueForSimulation = [this](NEMessage* message) {
        std::lock_guard held(mHostGame.mLock);
        mHostGame.mQueue.push_back(message);
    };
    mHost->mExecutePreGameInput = [this](NEMessage& message) { mHostGame.Execute(message); };
    mHost->SetSlotInfoWorld(&mHostGame.mWorld);
    mHost->StartThreads();
    mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                 kneSlotHost);

    mClient = std::make_unique<ZVClient>(mGuestGame);
    mClient->StartThreads();
    NEAddress address{};
    ASSERT_EQ(mClient->Connect(address, "ZVService", "Harbour"), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Ann", kVersion, kChecksum, false, "", 0, 0, 0));
    mClient->SendStartConnectMessage(request.Get(), true);
    ASSERT_TRUE(WaitFor([&] { return mGuestGame.mJoined.load() && mClient->GetAssignedSlot() != kneSlotAll; }));
    const uint8_t guestSlot = mClient->GetMySendToSlot();
    // The slot the client keeps is the one its inputs carry; the record is
    // the lobby's row.
    EXPECT_EQ(mClient->GetAssignedSlot(), guestSlot);
    EXPECT_EQ(mClient->GetAssignedRecord(), 1);
    EXPECT_EQ(mHost->GetSlotOfRecord(1), guestSlot);
    // The two differ here: a slot taken from the record would name nobody.
    ASSERT_NE(guestSlot, mClient->GetAssignedRecord());

    // The loading answers; the host then sends the slots to every machine.
    mHost->SetNumHumanPlayers(2);
    mHost->StartLoading();
    mHost->ProcessLocalUserInput(new ZVMStartLoadingResponse(kneSlotHost, 1, 0), kneSlotAll);
    mClient->ProcessLocalUserInput(new ZVMStartLoadingResponse(guestSlot, 2, 0), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return mHostGame.SlotOf(2) != kneSlotAll && mGuestGame.SlotOf(2) != kneSlotAll; }));
    for (Machine* machine : {&mHostGame, &mGuestGame}) {
        EXPECT_EQ(machine->SlotOf(1), kneSlotHost);
        EXPECT_EQ(machine->SlotOf(2), guestSlot);
    }
    mHost->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(kneSlotHost, 1), kneSlotAll);
    mClient->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(guestSlot, 2), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));

    // Each machine sets food aside for its own player: a different amount
    // each, so that an order run for the wrong player shows.
    mClient->ProcessLocalUserInput(new ZVMAddRemoveResources(100, 2, 2, 0), kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMAddRemoveResources(30, 1, 2, 0), kneSlotAll);
    struct Expected {
        uint32_t player;
        int32_t food;
        int32_t heldAside;
    };
    const Expected expected[] = {{1, 270, 30}, {2, 200, 100}};
    auto done = [&](Machine& machine) {
        for (const Expected& e : expected)
            if (machine.P(e.player).GetResource(2) != e.food) return false;
        return true;
    };
    ASSERT_TRUE(WaitFor([&] {
        mHostGame.RunQueue();
        mGuestGame.RunQueue();
        return done(mHostGame) && done(mGuestGame);
    }));
    for (Machine* machine : {&mHostGame, &mGuestGame})
        for (const Expected& e : expected) {
            EXPECT_EQ(machine->P(e.player).GetResource(2), e.food) << "player " << e.player;
            EXPECT_EQ(machine->P(e.player).mHeldTribute[2], e.heldAside) << "player " << e.player;
        }
}

} // namespace
