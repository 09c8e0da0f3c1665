// Host migration: the choice of the new host from the world's players, the
// migration's two messages on every machine, and three machines over the
// in-memory transport whose host is lost: the first human player left
// hosts, the other reconnects, and the two go on in step.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVHostMigration.h"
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
constexpr uint8_t kHost = kzvMigrationHostSlot;
constexpr uint8_t kNone = kzvMigrationNoSlot;

struct World : ZVWorld {
    ~World() override { Clear(); }
};

// Nature, then one player per entry: a name starting with '*' is a computer
// player; each has the slot given (humans only).
void Populate(ZVWorld& world, const std::vector<std::pair<std::string, uint8_t>>& players)
{
    world.SetPlayer(0, new ZVPlayer("World", 0));
    for (uint32_t i = 0; i < players.size(); ++i) {
        const bool computer = players[i].first[0] == '*';
        auto* player = new ZVPlayer(computer ? players[i].first.substr(1).c_str() : players[i].first.c_str(), i + 1);
        player->SetHuman(!computer);
        player->SetControllingSlot(computer ? kNone : players[i].second);
        for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
        player->mUnitsKeepingInGame = 5;
        player->SetResource(2, 300);
        world.SetPlayer(i + 1, player);
    }
    world.SetPlayerCount(static_cast<uint32_t>(players.size() + 1));
}

uint8_t SlotOf(ZVWorld& world, uint32_t p) { return world.GetPlayer(p)->GetControllingSlot(); }

TEST(HostMigration, TheFirstHumanStillInTheGameHostsAndTheOthersWaitForIt)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint8_t>> players;
        uint32_t local;
        bool found, localHosts;
        uint32_t newHost, others;
        std::vector<uint8_t> slots; // players 1.. after the election
    };
    const Case cases[] = {
        {"three humans, the second's machine", {{"Host", kHost}, {"Ann", 3}, {"Bob", 4}}, 2, true, true, 2, 2,
         {kNone, kHost, kNone}},
        {"three humans, the third's machine", {{"Host", kHost}, {"Ann", 3}, {"Bob", 4}}, 3, true, false, 2, 2,
         {kNone, kHost, kNone}},
        {"a computer player is passed over", {{"*Cora", 0}, {"Host", kHost}, {"Ann", 7}}, 3, true, true, 3, 1,
         {kNone, kNone, kHost}},
        // One human left before: it is not waited for.
        {"four humans, one gone earlier", {{"Host", kHost}, {"Ann", kNone}, {"Bob", 4}, {"Dan", 5}}, 4, true, false, 3, 2,
         {kNone, kNone, kHost, kNone}},
        {"the host was alone", {{"Host", kHost}, {"*Cora", 0}}, 1, false, false, 0, 0, {kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Populate(world, c.players);
        const ZVMigrationElection e = ZVElectNewHost(world, c.local);
        EXPECT_EQ(e.mFound, c.found);
        EXPECT_EQ(e.mLocalHosts, c.localHosts);
        EXPECT_EQ(e.mNewHost, c.newHost);
        EXPECT_EQ(e.mOthers, c.others);
        EXPECT_EQ(e.ReconnectsExpected(), c.others > 1 ? c.others - 1 : 0);
        std::vector<uint8_t> slots;
        for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) slots.push_back(SlotOf(world, p));
        EXPECT_EQ(slots, c.slots);
    }
}

// The slot info from the host: a player without a machine leaves once, with
// a line when it had been a client's; the local player of a client is told
// that the game goes on. A forged copy (not from the host) changes nothing.
TEST(HostMigration, ASlotInfoWithNoMachineRemovesThePlayerOnceAndOnlyTheHostsCounts)
{
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
    World world;
    Populate(world, {{"Old", kNone}, {"Ann", kHost}, {"Bob", 9}, {"Dan", 6}});
    world.mLocalPlayer = 3;
    ZVSelectionSequence sequence;
    ZVWorldExecution execution(world, sequence);
    std::vector<std::string> lines;
    execution.mString = [](long id, UWideString& text) {
        text = UWideString((std::to_string(id) + " %s").c_str());
        return true;
    };
    execution.mShowSystemLine = [&](const UWideString& text) { lines.push_back(static_cast<const char*>(text)); };
    auto run = [&](uint8_t player, uint8_t slot, uint8_t from) {
        ZVMMigrationSlotInfo info(player, slot);
        info.SetOriginatingSlot(from);
        return ZVMessage::ExecuteGameMessage(info, execution);
    };
    auto* old = static_cast<ZVPlayer*>(world.GetPlayer(1));
    auto* dan = static_cast<ZVPlayer*>(world.GetPlayer(4));

    // Forged by a client: dropped.
    EXPECT_FALSE(run(4, kNone, 6));
    EXPECT_EQ(dan->GetQuitState(), 0);
    EXPECT_EQ(SlotOf(world, 4), 6);

    EXPECT_TRUE(run(1, kNone, kHost)); // the old host: no line
    EXPECT_EQ(old->GetQuitState(), 2);
    EXPECT_TRUE(run(4, kNone, kHost)); // a client's player: a line
    EXPECT_EQ(dan->GetQuitState(), 2);
    EXPECT_EQ(SlotOf(world, 4), kNone);
    EXPECT_TRUE(run(4, kNone, kHost)); // again: nothing more
    EXPECT_TRUE(run(3, 12, kHost));    // this machine's player
    EXPECT_EQ(SlotOf(world, 3), 12);
    EXPECT_EQ(lines, (std::vector<std::string>{"30612 Dan", "30634 %s"}));

    // The restart ends the migration, from the host only.
    sequence.SetIsMigrating(true);
    int ended = 0;
    execution.mEndMigration = [&] { ++ended; };
    ZVMGameRestarting forged;
    forged.SetOriginatingSlot(12);
    EXPECT_FALSE(ZVMessage::ExecuteGameMessage(forged, execution));
    EXPECT_TRUE(sequence.GetIsMigrating());
    ZVMGameRestarting restart;
    restart.SetOriginatingSlot(kHost);
    EXPECT_TRUE(ZVMessage::ExecuteGameMessage(restart, execution));
    EXPECT_FALSE(sequence.GetIsMigrating());
    EXPECT_EQ(ended, 1);
}

// The new host cannot be reached: the migration runs again, counts it as
// gone and picks the next human still in the game, the same on every
// machine that could not reach it (the one picked hosts, the others join).
TEST(HostMigration, AnUnreachableNewHostCountsAsGoneAndTheNextHumanIsPicked)
{
    long activation = -1;
    NEMemoryNetwork network;
    NEMemoryNetwork::CreateProtocol(activation);
    struct Case {
        uint32_t local;
        long retried;            // the second run's result
        uint32_t connectedTo;    // the new host of the second run's connection (0: none)
        bool hosted;
    };
    const Case cases[] = {{3, 2, 0, true}, {4, 3, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        World world;
        Populate(world, {{"Host", kHost}, {"Ann", 3}, {"Bob", 4}, {"Dan", 5}});
        ZVClientGame game;
        ZVClient client(game);
        std::vector<std::string> lines;
        uint32_t connectedTo = 0;
        bool hosted = false;
        ZVMigrationServices services;
        services.systemLine = [&](long id, const UWideString& argument) {
            lines.push_back(std::to_string(id) + " " + static_cast<const char*>(argument));
        };
        services.connect = [&](ZVClient&, const ZVMigrationElection& e, uint32_t) {
            connectedTo = e.mNewHost;
            return 1L;
        };
        services.makeHost = [&](uint32_t, uint32_t) -> ZVServer* {
            hosted = true;
            return nullptr;
        };
        EXPECT_EQ(ZVRunHostMigration(client, true, world, c.local, services), 3);
        EXPECT_EQ(connectedTo, 2u);
        EXPECT_TRUE(client.GetIsMigrating());
        connectedTo = 0;
        EXPECT_EQ(ZVRunHostMigration(client, false, world, c.local, services), c.retried);
        EXPECT_EQ(connectedTo, c.connectedTo);
        EXPECT_EQ(hosted, c.hosted);
        std::vector<uint8_t> slots;
        for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) slots.push_back(SlotOf(world, p));
        EXPECT_EQ(slots, (std::vector<uint8_t>{kNone, kNone, kHost, kNone}));
        EXPECT_EQ(lines[0], "30608 Host");
        EXPECT_EQ(lines[1], "30611 Ann");
        // The one that could not be reached is the host that left now.
        EXPECT_EQ(lines[2], "30608 Ann");
        EXPECT_EQ(lines[3], c.hosted ? "30610 " : "30611 Bob");
    }
    NEDeleteAllProtocols();
}

// Online a client's way back to the new host is negotiated from its own
// socket in its turn (2 s times its player number), without the local
// network's search; without the online service it connects as before.
TEST(HostMigration, OnlineTheClientNegotiatesItsWayBackInItsTurnKeepingItsConnection)
{
    long activation = -1;
    NEMemoryNetwork network;
    NEMemoryNetwork::CreateProtocol(activation);
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online);
        World world;
        Populate(world, {{"Host", kHost}, {"Ann", 3}, {"Bob", 4}});
        ZVClientGame game;
        ZVClient client(game);
        int connects = 0;
        std::vector<uint32_t> delays;
        ZVMigrationServices services;
        services.connect = [&](ZVClient&, const ZVMigrationElection&, uint32_t) {
            ++connects;
            return 0L;
        };
        services.rejoinOnline = [&](uint32_t delay) {
            delays.push_back(delay);
            return online;
        };
        EXPECT_EQ(ZVRunHostMigration(client, true, world, 3, services), 0);
        EXPECT_EQ(delays, std::vector<uint32_t>{3 * kzvReconnectTurnMs});
        EXPECT_EQ(connects, online ? 0 : 1);
        EXPECT_TRUE(client.GetMigrationPending());
        EXPECT_EQ(client.GetIsReconnecting(), !online) << "online the request waits for the way found";
    }
    NEDeleteAllProtocols();
}

// The new host negotiates with the cookie each returning machine joined
// with, in that player's turn: not with the old host, itself, a computer
// player or a machine that joined with none.
TEST(HostMigration, TheNewHostNegotiatesWithEachReturningPlayersCookieInItsTurn)
{
    World world;
    Populate(world, {{"Host", kHost}, {"Ann", 3}, {"*Cpu", kNone}, {"Bob", 4}, {"Dan", 5}, {"Eve", 6}});
    const uint32_t cookies[] = {0, 11, 22, 0, 44, 0, 66};
    for (uint32_t p = 1; p < world.GetPlayerCount(); ++p)
        static_cast<ZVPlayer*>(world.GetPlayer(p))->SetSlotValue(cookies[p]);
    const ZVMigrationElection election = ZVElectNewHost(world, 2);
    ASSERT_TRUE(election.mLocalHosts);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{4 * kzvReconnectTurnMs, 44},
                                                                {6 * kzvReconnectTurnMs, 66}};
    EXPECT_EQ(ZVReconnectionCookies(world, 2, election), expected);
}

// The new host's game is found at the address the old host told for its
// machine (the host part of it), by the one name every new host takes.
TEST(HostMigration, TheNewHostsGameIsFoundByItsMachinesAddress)
{
    auto address = [](const char* ip, uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, ip, &a.sin_addr);
        return a;
    };
    struct Case {
        const char* told;
        const char* listedAt;
        const char* service;
        const char* game;
        bool found;
    };
    const Case cases[] = {
        {"192.168.1.7", "192.168.1.7", "ZVService", "Migrated Server", true},
        {"192.168.1.7:50123", "192.168.1.7", "ZVService", "Migrated Server", true},
        {"192.168.1.7", "192.168.1.8", "ZVService", "Migrated Server", false},
        {"192.168.1.7", "192.168.1.7", "ZVService", "Harbour", false},
        {"192.168.1.7", "192.168.1.7", "Other", "Migrated Server", false},
        {"", "10.0.0.1", "ZVService", "Migrated Server", true},
        {"not an address", "10.0.0.1", "ZVService", "Migrated Server", false},
    };
    for (const Case& c : cases) {
        ZVMigrationElection election;
        election.mNewHostAddress = c.told;
        EXPECT_EQ(ZVIsNewHostGame(address(c.listedAt, 2300), c.service, c.game, election), c.found)
            << c.told << " / " << c.listedAt << " " << c.game;
    }
    // The election notes the address the new host's player's machine has.
    World world;
    Populate(world, {{"Old", kHost}, {"Ann", 3}, {"Bob", 4}});
    // The slot information names the machine's address and value (a human's
    // only).
    ZVMPlayerSlotInfo info;
    info.mPlayerNumber = 2;
    info.mSlot = 3;
    info.mValue = 99;
    info.mAddress = "10.1.2.3:4000";
    ZVServer::ApplyPlayerSlotInfo(world, info);
    EXPECT_EQ(static_cast<ZVPlayer*>(world.GetPlayer(2))->GetSlotValue(), 99u);
    const ZVMigrationElection election = ZVElectNewHost(world, 3);
    EXPECT_EQ(std::string(static_cast<const char*>(election.mNewHostAddress)), "10.1.2.3:4000");
}

// One machine: its world of nature and three humans, its communications
// object, the queue its simulation runs and a checksum after every physics
// tick of the players' resources.
class Machine : public ZVClientGame {
public:
    explicit Machine(uint32_t local)
    {
        Populate(mWorld, {{"Host", kHost}, {"Ann", kNone}, {"Bob", kNone}});
        mWorld.mLocalPlayer = local;
        mExecution.mEndMigration = [this] {
            if (auto* client = dynamic_cast<ZVClient*>(mCommunications)) client->EndMigration();
            if (auto* host = dynamic_cast<ZVServer*>(mCommunications)) host->EndMigration();
        };
    }
    void LockQueue() override { mLock.lock(); }
    void UnlockQueue() override { mLock.unlock(); }
    void AppendToQueue(NEMessage* message) override { mQueue.push_back(message); }
    // Before the start, and while the game is suspended: the players' slots
    // and the migration's messages.
    void Execute(NEMessage& message) override
    {
        if (message.GetType() == kzvmtPlayerSlotInfo)
            ZVServer::ApplyPlayerSlotInfo(mWorld, static_cast<const ZVMPlayerSlotInfo&>(message));
        if (message.GetType() == kzvmtMigrationSlotInfo || message.GetType() == kzvmtGameRestarting)
            ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(message), mExecution);
    }
    void Notify(int32_t text, const std::string&) override
    {
        if (text == 0) mJoined = true;
    }
    void StartMigration() override { mHostLost = true; }
    // Runs the queue as the simulation's step does, under the queue's lock.
    void Run()
    {
        std::lock_guard held(mLock);
        for (NEMessage* m : mQueue) {
            if (m->GetType() == knemtPhysicsTick) {
                if (mTicksRun > 0) Sum();
                ++mTicksRun;
                // As the simulation counts the ticks it has taken.
                if (mCommunications != nullptr) mCommunications->IncrementNumberOfCTsProcessedInPhysics();
            } else if (m->GetType() >= knemtFirstGameMessage) {
                ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(*m), mExecution);
            }
            m->Dereference();
        }
        mQueue.clear();
    }
    void Drop()
    {
        std::lock_guard held(mLock);
        for (NEMessage* m : mQueue) m->Dereference();
        mQueue.clear();
    }
    std::vector<uint32_t> Sums()
    {
        std::lock_guard held(mLock);
        return mSums;
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(mWorld.GetPlayer(i)); }

    World mWorld;
    ZVSelectionSequence mSequence;
    ZVWorldExecution mExecution{mWorld, mSequence};
    NESynchronousCommunications* mCommunications = nullptr;
    std::recursive_mutex mLock;
    std::vector<NEMessage*> mQueue;
    std::atomic<bool> mJoined{false};
    std::atomic<bool> mHostLost{false};
    std::atomic<uint32_t> mTicksRun{0};

private:
    // The state after the tick before: what every player holds.
    void Sum()
    {
        uint32_t sum = mTicksRun;
        for (uint32_t p = 1; p < mWorld.GetPlayerCount(); ++p) {
            ZVPlayer& player = P(p);
            sum = sum * 31u + uint32_t(player.GetResource(2));
            sum = sum * 31u + uint32_t(player.mHeldTribute[2]);
            sum = sum * 31u + uint32_t(player.GetQuitState());
        }
        mSums.push_back(sum);
    }
    std::vector<uint32_t> mSums;
};

class Migration : public ::testing::Test {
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
        for (ZVGameOptions* options : {&mOptions, &mNewOptions}) options->mMultiplayer = true;
    }
    void TearDown() override
    {
        StopSteps();
        for (auto& client : mClients)
            if (client) client->StopThreads();
        mClients[0].reset();
        mClients[1].reset();
        mNewHost.reset();
        mHost.reset();
        mPump.reset();
        for (Machine* m : {&mHostGame, &mAnn, &mBob}) m->Drop();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    std::unique_ptr<ZVServer> MakeHost(ZVGameOptions& options, Machine& game, const char* name, uint32_t ct = 0,
                                       uint32_t pt = 0)
    {
        auto host = std::make_unique<ZVServer>(options, name, ct, pt);
        EXPECT_TRUE(host->GetGameWasPublished());
        host->SetDataChecksum(kChecksum);
        host->mQueueForSimulation = [&game](NEMessage* message) {
            std::lock_guard held(game.mLock);
            game.mQueue.push_back(message);
        };
        host->mExecutePreGameInput = [&game](NEMessage& message) { game.Execute(message); };
        host->SetSlotInfoWorld(&game.mWorld);
        return host;
    }

    // The host and two joining machines start the game as the program does.
    void StartGame()
    {
        mHost = MakeHost(mOptions, mHostGame, "Harbour");
        mHostGame.mCommunications = mHost.get();
        mHost->StartThreads();
        mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                     kneSlotHost);
        const char* names[2] = {"Ann", "Bob"};
        Machine* games[2] = {&mAnn, &mBob};
        for (int i = 0; i < 2; ++i) {
            mClients[i] = std::make_unique<ZVClient>(*games[i]);
            games[i]->mCommunications = mClients[i].get();
            mClients[i]->StartThreads();
            NEAddress address{};
            ASSERT_EQ(mClients[i]->Connect(address, "ZVService", "Harbour"), 0);
            NEMessageRef<> request(new NEMClientConnectionRequest(names[i], kVersion, kChecksum, false, "", 0, 0, 0));
            mClients[i]->SendStartConnectMessage(request.Get(), true);
            ASSERT_TRUE(WaitFor([&] { return games[i]->mJoined.load() && mClients[i]->GetAssignedSlot() != kNone; }));
            mSlots[i] = mClients[i]->GetMySendToSlot();
        }
        mHost->SetNumHumanPlayers(3);
        mHost->StartLoading();
        mHost->ProcessLocalUserInput(new ZVMStartLoadingResponse(kneSlotHost, 1, 0), kneSlotAll);
        for (int i = 0; i < 2; ++i)
            mClients[i]->ProcessLocalUserInput(new ZVMStartLoadingResponse(mSlots[i], uint8_t(2 + i), 0), kneSlotAll);
        ASSERT_TRUE(WaitFor([&] { return mBob.P(3).GetControllingSlot() != kNone && mAnn.P(3).GetControllingSlot() != kNone; }));
        mHost->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(kneSlotHost, 1), kneSlotAll);
        for (int i = 0; i < 2; ++i)
            mClients[i]->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(mSlots[i], uint8_t(2 + i)), kneSlotAll);
        ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));
        mSteps = std::thread([this] {
            while (!mStop) {
                for (Machine* m : {&mHostGame, &mAnn, &mBob}) m->Run();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void StopSteps()
    {
        mStop = true;
        if (mSteps.joinable()) mSteps.join();
    }

    // The host's machine goes between two ticks: every tick it sent has
    // arrived everywhere (the clock stands while they settle).
    void LoseTheHost()
    {
        ASSERT_TRUE(WaitFor([&] { return mAnn.mTicksRun > 3 && mBob.mTicksRun > 3; }));
        mPump->Pause(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mNetwork.SetGameReachable("Harbour", false);
        mHost->StopThreads();
        mPump->SetStep(50);
        mPump->Pause(false);
    }

    ZVMigrationServices Services(Machine& game, int client)
    {
        ZVMigrationServices services;
        services.finishReceivedSteps = [&game] { game.Run(); };
        services.clearSimulationQueue = [&game] { game.Drop(); };
        services.systemLine = [this](long id, const UWideString& argument) {
            std::lock_guard held(mLinesLock);
            mLines.push_back(std::to_string(id) + " " + static_cast<const char*>(argument));
        };
        services.makeHost = [this, &game](uint32_t ct, uint32_t pt) -> ZVServer* {
            mNewHost = MakeHost(mNewOptions, game, "Migrated Server", ct, pt);
            mNewHost->StartThreads();
            return mNewHost.get();
        };
        services.replace = [this, &game, client](NESynchronousCommunications* next) {
            {
                // The steps count on the object they see.
                std::lock_guard held(game.mLock);
                game.mCommunications = next;
            }
            if (next == nullptr) mClients[client].reset();
        };
        services.connect = [](ZVClient& c, const ZVMigrationElection&, uint32_t) {
            NEAddress address{};
            return c.Connect(address, "ZVService", "Migrated Server");
        };
        return services;
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions, mNewOptions;
    Machine mHostGame{1}, mAnn{2}, mBob{3};
    std::unique_ptr<ZVServer> mHost, mNewHost;
    std::unique_ptr<ZVClient> mClients[2];
    uint8_t mSlots[2] = {};
    std::thread mSteps;
    std::atomic<bool> mStop{false};
    std::mutex mLinesLock;
    std::vector<std::string> mLines;
};

TEST_F(Migration, TheHostLeavesAndTheTwoLeftGoOnInStep)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // An order of each joining machine's player runs everywhere.
    mClients[0]->ProcessLocalUserInput(new ZVMAddRemoveResources(100, 2, 2, 0), kneSlotAll);
    mClients[1]->ProcessLocalUserInput(new ZVMAddRemoveResources(40, 3, 2, 0), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] {
        for (Machine* m : {&mHostGame, &mAnn, &mBob})
            if (m->P(2).GetResource(2) != 200 || m->P(3).GetResource(2) != 260) return false;
        return true;
    }));

    ASSERT_NO_FATAL_FAILURE(LoseTheHost());
    ASSERT_TRUE(WaitFor([&] { return mAnn.mHostLost.load() && mBob.mHostLost.load(); }));
    ASSERT_EQ(mAnn.mTicksRun.load(), mBob.mTicksRun.load());
    const uint32_t lostAt = mAnn.mTicksRun.load();

    // As the interface threads run it: Ann's machine hosts, Bob's reconnects.
    ASSERT_EQ(ZVRunHostMigration(*mClients[0], true, mAnn.mWorld, 2, Services(mAnn, 0)), 0);
    ASSERT_NE(mNewHost, nullptr);
    EXPECT_EQ(mAnn.mCommunications, mNewHost.get());
    EXPECT_EQ(mClients[0], nullptr);
    EXPECT_TRUE(mNewHost->GetWasMigrated());
    EXPECT_EQ(mNewHost->GetSlotOfRecord(1), kHost);
    ASSERT_EQ(ZVRunHostMigration(*mClients[1], true, mBob.mWorld, 3, Services(mBob, 1)), 0);
    mPump->SetStep(40);

    ASSERT_TRUE(WaitFor([&] {
        return mNewHost->GetGameState() == knessRunning && !mNewHost->GetSelectionSequence().GetIsMigrating() &&
               !mClients[1]->GetIsMigrating() && mBob.P(1).GetQuitState() == 2 && mAnn.P(1).GetQuitState() == 2;
    }));
    const uint8_t bobSlot = mClients[1]->GetAssignedSlot();
    EXPECT_EQ(bobSlot, mClients[1]->GetMySendToSlot());
    EXPECT_EQ(mNewHost->GetSendToSlotForPlayer(3), bobSlot);
    for (Machine* m : {&mAnn, &mBob}) {
        EXPECT_EQ(m->P(1).GetControllingSlot(), kNone);
        EXPECT_EQ(m->P(2).GetControllingSlot(), kHost);
        EXPECT_EQ(m->P(3).GetControllingSlot(), bobSlot);
    }

    // Both go on: each player's order runs on both machines; a forged
    // migration message from Bob's machine is dropped by the new host.
    mClients[1]->ProcessLocalUserInput(new ZVMMigrationSlotInfo(2, kNone), kneSlotAll);
    mClients[1]->ProcessLocalUserInput(new ZVMAddRemoveResources(50, 3, 2, 0), kneSlotAll);
    mNewHost->ProcessLocalUserInput(new ZVMAddRemoveResources(30, 2, 2, 0), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] {
        for (Machine* m : {&mAnn, &mBob})
            if (m->P(2).GetResource(2) != 170 || m->P(3).GetResource(2) != 210) return false;
        return mAnn.mTicksRun > lostAt + 20 && mBob.mTicksRun > lostAt + 20;
    }));
    for (Machine* m : {&mAnn, &mBob}) {
        EXPECT_EQ(m->P(2).GetControllingSlot(), kHost);
        EXPECT_EQ(m->P(2).GetQuitState(), 0);
        EXPECT_EQ(m->P(2).mHeldTribute[2], 130);
        EXPECT_EQ(m->P(3).mHeldTribute[2], 90);
    }
    StopSteps();
    const std::vector<uint32_t> ann = mAnn.Sums(), bob = mBob.Sums();
    const size_t common = std::min(ann.size(), bob.size());
    ASSERT_GT(common, size_t(lostAt) + 10);
    for (size_t t = 0; t < common; ++t) ASSERT_EQ(ann[t], bob[t]) << "physics tick " << t;
    std::lock_guard held(mLinesLock);
    EXPECT_EQ(mLines, (std::vector<std::string>{"30608 Host", "30610 ", "30608 Host", "30611 Ann"}));
}

// A machine that names another's player when it reconnects is refused
// before it is counted: the new host still waits for the real one.
TEST_F(Migration, AReconnectionNamingAnotherMachinesPlayerIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LoseTheHost());
    ASSERT_TRUE(WaitFor([&] { return mAnn.mHostLost.load() && mBob.mHostLost.load(); }));
    // The clock goes slowly while the stranger tries: the new host's
    // window for reconnections (30 s) stays open.
    mPump->SetStep(2);
    const uint32_t ticks = mClients[0]->GetNumberOfCTsProcessedInPhysics();
    ASSERT_EQ(ZVRunHostMigration(*mClients[0], true, mAnn.mWorld, 2, Services(mAnn, 0)), 0);
    // A stranger claims the new host's own player, nature, a player that
    // does not exist, and Bob's player with other ticks than the game's.
    Machine strangerGame(3);
    ZVClient stranger(strangerGame);
    stranger.StartThreads();
    NEAddress address{};
    ASSERT_EQ(stranger.Connect(address, "ZVService", "Migrated Server"), 0);
    const std::pair<uint32_t, uint32_t> claims[] = {{2, ticks}, {0, ticks}, {9, ticks}, {3, ticks + 1}};
    for (const auto& [claimed, at] : claims) {
        NEMessageRef<> request(new NEMClientReconnectionRequest(at, claimed));
        stranger.SendStartConnectMessage(request.Get(), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(mNewHost->GetReconnectedCount(), 0u);
    EXPECT_EQ(mNewHost->GetGameState(), knessOpen);
    stranger.StopThreads();

    ASSERT_EQ(ZVRunHostMigration(*mClients[1], true, mBob.mWorld, 3, Services(mBob, 1)), 0);
    mPump->SetStep(40);
    ASSERT_TRUE(WaitFor([&] { return mNewHost->GetGameState() == knessRunning && !mClients[1]->GetIsMigrating(); }));
    EXPECT_EQ(mNewHost->GetReconnectedCount(), 1u);
    EXPECT_EQ(mNewHost->GetReconnectedSlot(3), mClients[1]->GetAssignedSlot());
    EXPECT_EQ(mAnn.P(3).GetControllingSlot(), mClients[1]->GetAssignedSlot());
}

// A machine that took other ticks than the new host is told it cannot go
// on; the new host's wait ends without it and its player leaves the game.
TEST_F(Migration, AMachineThatTookOtherTicksIsRefusedAndTheHostPlaysOnAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LoseTheHost());
    ASSERT_TRUE(WaitFor([&] { return mAnn.mHostLost.load() && mBob.mHostLost.load(); }));
    mClients[1]->SetNumberOfCTsProcessedInPhysics(mClients[1]->GetNumberOfCTsProcessedInPhysics() + 1);
    ASSERT_EQ(ZVRunHostMigration(*mClients[0], true, mAnn.mWorld, 2, Services(mAnn, 0)), 0);
    ASSERT_EQ(ZVRunHostMigration(*mClients[1], true, mBob.mWorld, 3, Services(mBob, 1)), 0);
    mPump->SetStep(40);
    ASSERT_TRUE(WaitFor([&] { return mClients[1]->GetHostLossFinal(); }));
    EXPECT_FALSE(mClients[1]->GetMigrationAllowed());
    ASSERT_TRUE(WaitFor([&] { return mNewHost->GetGameState() == knessRunning && mAnn.P(3).GetQuitState() == 2; }));
    EXPECT_EQ(mNewHost->GetReconnectedCount(), 0u);
    EXPECT_EQ(mAnn.P(3).GetControllingSlot(), kNone);
    EXPECT_FALSE(mNewHost->GetIsMultiplayerSession());
}

// The old host's last ticks reach one machine and not the other (0: Ann's,
// which becomes the new host; 1: Bob's); a player (1 the old host's, 2
// Ann's) gives an order in them.
class MigrationBehind : public Migration {
protected:
    void MissTheLastTicks(int behind, uint32_t orderer)
    {
        ASSERT_NO_FATAL_FAILURE(StartGame());
        mClients[0]->ProcessLocalUserInput(new ZVMAddRemoveResources(100, 2, 2, 0), kneSlotAll);
        ASSERT_TRUE(WaitFor([&] {
            return mAnn.P(2).GetResource(2) == 200 && mBob.P(2).GetResource(2) == 200 && mAnn.mTicksRun > 3 &&
                   mBob.mTicksRun > 3;
        }));
        const uint32_t slot = mSlots[behind];
        mNetwork.SetFilter([this, slot](const UWideString& game, NEMemoryNetwork::Direction direction,
                                        uint32_t client, std::vector<unsigned char>& bytes) {
            return !(mDropping && game == UWideString("Harbour") &&
                     direction == NEMemoryNetwork::Direction::kToClient && client == slot && bytes.size() > 1 &&
                     bytes[1] == knemtCommunicationsTick);
        });
        Machine& ahead = behind == 0 ? mBob : mAnn;
        Machine& late = behind == 0 ? mAnn : mBob;
        // The host sends no tick past one a machine has not answered: the
        // machine ahead has the tick with the order, the other does not.
        mOrderer = orderer;
        mBefore = ahead.P(orderer).GetResource(2);
        NESynchronousCommunications* from = orderer == 1 ? static_cast<NESynchronousCommunications*>(mHost.get())
                                                         : mClients[0].get();
        from->ProcessLocalUserInput(new ZVMAddRemoveResources(7, uint8_t(orderer), 2, 0), kneSlotAll);
        ASSERT_TRUE(WaitFor([&] { return ahead.P(orderer).GetResource(2) != mBefore; }));
        mPump->Pause(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mNetwork.SetGameReachable("Harbour", false);
        mHost->StopThreads();
        mDropping = false;
        mPump->SetStep(50);
        mPump->Pause(false);
        ASSERT_TRUE(WaitFor([&] { return mAnn.mHostLost.load() && mBob.mHostLost.load(); }));
        ASSERT_LT(late.mTicksRun.load(), ahead.mTicksRun.load());
        ASSERT_EQ(late.P(orderer).GetResource(2), mBefore);
        mAheadRan = ahead.mTicksRun.load();
        ASSERT_EQ(ZVRunHostMigration(*mClients[0], true, mAnn.mWorld, 2, Services(mAnn, 0)), 0);
        ASSERT_EQ(ZVRunHostMigration(*mClients[1], true, mBob.mWorld, 3, Services(mBob, 1)), 0);
        mPump->SetStep(40);
    }
    // The machine that could not be brought level is refused; the new host
    // plays on alone.
    void ExpectBobRefused()
    {
        ASSERT_TRUE(WaitFor([&] { return mClients[1]->GetHostLossFinal(); }));
        ASSERT_TRUE(WaitFor([&] { return mNewHost->GetGameState() == knessRunning && mAnn.P(3).GetQuitState() == 2; }));
        EXPECT_EQ(mNewHost->GetReconnectedCount(), 0u);
    }
    std::atomic<bool> mDropping{true};
    uint32_t mOrderer = 0;
    int32_t mBefore = 0;
    uint32_t mAheadRan = 0;
};

// The machine behind the new host is given the old host's tick it missed,
// the new host's player's order in it runs there too, and the two go on in
// step.
TEST_F(MigrationBehind, AMachineThatMissedTheOldHostsLastTicksIsGivenThem)
{
    ASSERT_NO_FATAL_FAILURE(MissTheLastTicks(1, 2));
    ASSERT_TRUE(WaitFor([&] {
        return mNewHost->GetGameState() == knessRunning && !mClients[1]->GetIsMigrating() &&
               mBob.mTicksRun > mAheadRan + 20 && mAnn.mTicksRun > mAheadRan + 20;
    }));
    EXPECT_EQ(mNewHost->GetReconnectedCount(), 1u);
    EXPECT_EQ(mBob.P(3).GetControllingSlot(), mClients[1]->GetAssignedSlot());
    EXPECT_NE(mBob.P(2).GetResource(2), mBefore);
    EXPECT_EQ(mBob.P(2).GetResource(2), mAnn.P(2).GetResource(2));
    const int32_t bob = mAnn.P(3).GetResource(2);
    mClients[1]->ProcessLocalUserInput(new ZVMAddRemoveResources(50, 3, 2, 0), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return mAnn.P(3).GetResource(2) != bob && mBob.P(3).GetResource(2) != bob; }));
    ASSERT_TRUE(WaitFor([&] { return mBob.mTicksRun > mAheadRan + 30; }));
    StopSteps();
    EXPECT_EQ(mAnn.P(3).GetResource(2), mBob.P(3).GetResource(2));
    const std::vector<uint32_t> ann = mAnn.Sums(), bobSums = mBob.Sums();
    const size_t common = std::min(ann.size(), bobSums.size());
    ASSERT_GT(common, size_t(mAheadRan) + 10);
    for (size_t t = 0; t < common; ++t) ASSERT_EQ(ann[t], bobSums[t]) << "physics tick " << t;
}

// The old host's own order in the missed tick would run on the machine
// behind for nobody (the election has taken its machine away): that machine
// cannot be brought level and is refused.
TEST_F(MigrationBehind, AMissedOrderOfTheOldHostsPlayerCannotBeGiven)
{
    ASSERT_NO_FATAL_FAILURE(MissTheLastTicks(1, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectBobRefused());
}

// A machine that took ticks the new host never had is refused: the new host
// cannot give them to itself.
TEST_F(MigrationBehind, AMachineAheadOfTheNewHostIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(MissTheLastTicks(0, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectBobRefused());
}

} // namespace
