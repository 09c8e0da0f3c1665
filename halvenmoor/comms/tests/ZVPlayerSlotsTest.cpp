// A host and a joining machine over the in-memory transport, each with its
// own world of two human players, go through the start as the program makes
// it: the loading answers, the host's player slot information, the second
// answers and the start. Afterwards every order executes for the same player
// on both machines, whichever machine gave it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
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
#include "halvenmoor/tables/ZVGameOptions.h"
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
    // Nature and `humans` humans: Host, Ann, then Bob.
    explicit Machine(uint32_t humans = 2)
    {
        const char* names[4] = {"World", "Host", "Ann", "Bob"};
        for (uint32_t i = 0; i <= humans; ++i) {
            auto* player = new ZVPlayer(names[i], i);
            player->SetHuman(i != 0);
            player->SetControllingSlot(i == 1 ? kneSlotHost : kneSlotAll);
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
            player->mUnitsKeepingInGame = 5;
            player->SetResource(2, 300);
            mWorld.SetPlayer(i, player);
        }
        mWorld.SetPlayerCount(humans + 1);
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
    // Runs the queue as the simulation's step does: under the queue's lock
    // (the one the communications object appends ticks under), each
    // physics tick counted, its inputs in order; a removal goes to the hook
    // and is noted with the count of ticks run before it.
    void RunHeld(const std::function<void(const NEMRemovePlayer&)>& removed)
    {
        std::lock_guard held(mLock);
        for (NEMessage* m : mQueue) {
            if (m->GetType() == knemtPhysicsTick) {
                ++mTicksRun;
            } else if (m->GetType() == knemtRemovePlayer) {
                const auto& removal = static_cast<const NEMRemovePlayer&>(*m);
                {
                    std::lock_guard noted(mRemovalsLock);
                    mRemovals.push_back({removal.GetPlayerIndex(), mTicksRun.load()});
                }
                removed(removal);
            } else if (m->GetType() >= knemtFirstGameMessage) {
                ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(*m), mExecution);
            }
            m->Dereference();
        }
        mQueue.clear();
    }
    // The removals run: player, ticks run before it.
    std::vector<std::pair<uint8_t, uint32_t>> Removals()
    {
        std::lock_guard held(mRemovalsLock);
        return mRemovals;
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
    std::atomic<uint32_t> mTicksRun{0};
    std::mutex mRemovalsLock;
    std::vector<std::pair<uint8_t, uint32_t>> mRemovals;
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

// Three machines, each running its queue as the simulation's step does
// (under the lock the ticks are appended under). A joining machine leaves
// the running game: the host's step runs the removal without waiting for
// the tick lock (the send thread holds it while it waits for that queue),
// every remaining machine drops the player in the same tick, the host lets
// the machine go and counts one human fewer, and the two left go on in step.
TEST_F(PlayerSlots, AMachineThatLeavesARunningGameIsRemovedEverywhereInOneTick)
{
    Machine host(3), ann(3), bob(3);
    mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
    ASSERT_TRUE(mHost->GetGameWasPublished());
    mHost->SetDataChecksum(kChecksum);
    // The send thread appends each tick under the tick lock; the step waits
    // until it stands at the queue's lock before it runs the removal.
    std::atomic<bool> sendWaits{false};
    mHost->mQueueForSimulation = [&host, &sendWaits](NEMessage* message) {
        sendWaits = true;
        std::lock_guard held(host.mLock);
        sendWaits = false;
        host.mQueue.push_back(message);
    };
    mHost->mExecutePreGameInput = [&host](NEMessage& message) { host.Execute(message); };
    mHost->mDropPlayer = [&host](uint8_t p) { host.mWorld.DropPlayer(p); };
    mHost->SetSlotInfoWorld(&host.mWorld);
    mHost->StartThreads();
    mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                 kneSlotHost);
    std::unique_ptr<ZVClient> clients[2] = {std::make_unique<ZVClient>(ann), std::make_unique<ZVClient>(bob)};
    // Whatever ends the test, the threads stop before the games go.
    struct Ending {
        std::function<void()> mRun;
        ~Ending() { mRun(); }
    } ending{[&] {
        for (auto& client : clients) client->StopThreads();
        mHost.reset();
        for (Machine* m : {&host, &ann, &bob}) m->RunHeld([](const NEMRemovePlayer&) {});
    }};
    const char* names[2] = {"Ann", "Bob"};
    uint8_t slots[2] = {};
    for (int i = 0; i < 2; ++i) {
        Machine& game = i == 0 ? ann : bob;
        clients[i]->StartThreads();
        NEAddress address{};
        ASSERT_EQ(clients[i]->Connect(address, "ZVService", "Harbour"), 0);
        NEMessageRef<> request(new NEMClientConnectionRequest(names[i], kVersion, kChecksum, false, "", 0, 0, 0));
        clients[i]->SendStartConnectMessage(request.Get(), true);
        ASSERT_TRUE(WaitFor([&] { return game.mJoined.load() && clients[i]->GetAssignedSlot() != kneSlotAll; }));
        slots[i] = clients[i]->GetMySendToSlot();
    }

    mHost->SetNumHumanPlayers(3);
    mHost->StartLoading();
    mHost->ProcessLocalUserInput(new ZVMStartLoadingResponse(kneSlotHost, 1, 0), kneSlotAll);
    for (int i = 0; i < 2; ++i)
        clients[i]->ProcessLocalUserInput(new ZVMStartLoadingResponse(slots[i], static_cast<uint8_t>(2 + i), 0),
                                          kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return bob.SlotOf(3) != kneSlotAll && host.SlotOf(3) != kneSlotAll; }));
    // The host's player table names each human's machine.
    EXPECT_EQ(mHost->GetSendToSlotForPlayer(1), kneSlotHost);
    EXPECT_EQ(mHost->GetSendToSlotForPlayer(2), slots[0]);
    EXPECT_EQ(mHost->GetSendToSlotForPlayer(3), slots[1]);
    mHost->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(kneSlotHost, 1), kneSlotAll);
    for (int i = 0; i < 2; ++i)
        clients[i]->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(slots[i], static_cast<uint8_t>(2 + i)),
                                          kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));

    // Each machine's step, on a thread of its own as the simulation's.
    std::atomic<bool> stop{false}, stopped{false};
    std::thread steps([&] {
        while (!stop) {
            host.RunHeld([&](const NEMRemovePlayer& r) {
                WaitFor([&] { return sendWaits.load(); }, 3000);
                mHost->PlayerRemoved(r.GetPlayerIndex(), r.GetWasBooted(), r.GetPlayerIsOOS(), r.GetGameIsExiting());
            });
            for (Machine* m : {&ann, &bob})
                m->RunHeld([m](const NEMRemovePlayer& r) { m->mWorld.DropPlayer(r.GetPlayerIndex()); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = true;
    });
    auto finish = [&] {
        stop = true;
        if (!WaitFor([&] { return stopped.load(); }, 10000)) {
            // A step stuck for good cannot be unwound.
            std::fprintf(stderr, "the simulation's step never came back\n");
            std::_Exit(1);
        }
        steps.join();
    };
    if (!WaitFor([&] { return host.mTicksRun > 3 && bob.mTicksRun > 3; })) {
        finish();
        FAIL() << "the game never ran";
    }

    // Ann's machine leaves.
    clients[0]->ProcessLocalUserInput(new NEMClientDisconnectionNotification(true), kneSlotAll);
    const bool removed = WaitFor([&] { return !host.Removals().empty() && !bob.Removals().empty(); });
    const bool released = WaitFor([&] { return !mHost->GetMessageManager()->IsRegistered(slots[0]); });
    // The two left go on: Bob's order runs on both.
    clients[1]->ProcessLocalUserInput(new ZVMAddRemoveResources(100, 3, 2, 0), kneSlotAll);
    const bool onward = WaitFor([&] { return host.P(3).GetResource(2) == 200 && bob.P(3).GetResource(2) == 200; });
    finish();
    ASSERT_TRUE(removed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(onward);

    const auto atHost = host.Removals();
    EXPECT_EQ(atHost, bob.Removals());
    ASSERT_EQ(atHost.size(), 1u);
    EXPECT_EQ(atHost[0].first, 2);
    for (Machine* m : {&host, &bob}) {
        EXPECT_EQ(m->SlotOf(2), kneSlotAll);
        EXPECT_EQ(m->SlotOf(3), slots[1]);
        EXPECT_EQ(m->P(3).mHeldTribute[2], 100);
    }
    EXPECT_EQ(mHost->GetSendToSlotForPlayer(2), kneSlotAll);
    EXPECT_EQ(mHost->GetSendToSlotForPlayer(3), slots[1]);
    EXPECT_TRUE(mHost->GetMessageManager()->IsRegistered(slots[1]));
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 2u);
    // A second report of the same removal counts nothing again.
    mHost->PlayerRemoved(2, false, false, true);
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 2u);
}

} // namespace
