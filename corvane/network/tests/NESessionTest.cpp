// A host and its clients in one process over the in-memory transport:
// joining, the lock-step tick stream, pause and resume, tuning and booting,
// host migration and file transfer.

#include <algorithm>
#include <fstream>
#include <numeric>

#include <unistd.h>

#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/tests/NESessionFixture.h"

namespace netgame {
namespace {

// Runs whole game sessions and judges them by what the machines logged and counted. A typical test
// starts a host, joins clients, sends numbered inputs, polls until the values have been executed
// and then compares copies of the logs. Two clocks are in play: mPump moves the game's clock,
// while the limits given to WaitFor are real milliseconds. Trouble is provoked through a filter on
// mNetwork, by making a game unreachable, by the clients' lag and loss simulators or by a refusal
// in the game layer. TransferTest adds a folder on disk for the file transfers and for a recorded
// session.
std::vector<uint32_t> Range(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> values(count);
    std::iota(values.begin(), values.end(), first);
    return values;
}

void ExpectSameLogs(const std::vector<Simulation*>& machines) { ExpectSameLogsAcross(machines); }

TEST_F(SessionTest, ClientsJoinUpToTheHostsPlayerCount)
{
    HostSettings settings;
    settings.mMaxPlayers = 3; // the host and two clients
    StartHost(settings);
    TestClient& first = AddClient();
    TestClient& second = AddClient();
    ASSERT_TRUE(Join(first));
    ASSERT_TRUE(Join(second));
    EXPECT_NE(first.GetMySendToSlot(), second.GetMySendToSlot());
    EXPECT_LT(first.GetMySendToSlot(), kneSlotHost);
    EXPECT_LT(second.GetMySendToSlot(), kneSlotHost);

    TestClient& third = AddClient();
    NEAddress address{};
    ASSERT_EQ(third.Connect(address, "ZVService", "Harbour"), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Late", "1.0", 7, false, "", 0, 0, 0));
    third.SendStartConnectMessage(request.Get(), false);
    // mJoined counts every connection response whatever its error code, so a count of zero after
    // 600 real milliseconds means that not even a refusal reached the third client's game layer.
    EXPECT_FALSE(WaitFor([&] { return third.mJoined.load() > 0; }, 600));
    EXPECT_EQ(Host().mJoins.load(), 2);
    // The host takes a registered slot itself, so two clients make 3, the full mMaxPlayers.
    EXPECT_EQ(Host().GetMessageManager()->GetRegisteredSlotCount(), 3);

    // A repeated request from a joined client gets the same answer again and
    // is not handed to the game a second time.
    NEMessageRef<> again(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
    // The count is read before the request goes out, because the test looks for one more answer
    // and not for a first one. The host's mJoins must stay at 2 meanwhile.
    const int answersBefore = first.mJoined.load();
    first.SendStartConnectMessage(again.Get(), false);
    EXPECT_TRUE(WaitFor([&] { return first.mJoined.load() > answersBefore; }));
    EXPECT_EQ(Host().mJoins.load(), 2);
}

// Each round issues seven inputs: a guaranteed and a plain one from each of three clients, and one
// from the host. Four rounds give the values 1 to 28, each used once, so a value alone identifies
// its input in the logs.
TEST_F(SessionTest, EveryInputRunsOnceAtTheSamePhysicsTickOnEveryMachine)
{
    std::vector<uint32_t> sizes;
    std::mutex sizesLock;
    // The filter captures sizes and sizesLock by reference. Locals are destroyed in reverse order,
    // so filterReset, declared after both, goes before them; keep it below whatever a filter
    // captures.
    const FilterReset filterReset{mNetwork};
    mNetwork.SetFilter([&](const UWideString&, NEMemoryNetwork::Direction, uint32_t, std::vector<unsigned char>& bytes) {
        std::lock_guard<std::mutex> held(sizesLock);
        sizes.push_back(static_cast<uint32_t>(bytes.size()));
        return true;
    });
    // An ASSERT inside a helper only returns from that helper. The wrapper is what ends the test
    // itself when the session could not be set up.
    ASSERT_NO_FATAL_FAILURE(StartSession(3));
    std::vector<uint32_t> values;
    std::map<uint32_t, uint8_t> origins;
    uint32_t next = 1;
    for (int round = 0; round < 4; ++round) {
        for (auto& client : mClients) {
            // The sender is noted before the value goes out, while next still holds that value;
            // the increment happens in the push_back after the send.
            origins[next] = client->GetMySendToSlot();
            SendInput(client.get(), next, true, "guaranteed");
            values.push_back(next++);
            origins[next] = client->GetMySendToSlot();
            SendInput(client.get(), next, false);
            values.push_back(next++);
        }
        origins[next] = kneSlotHost;
        SendInput(nullptr, next, false, "host");
        values.push_back(next++);
    }
    ASSERT_TRUE(WaitForValues(values, Everyone()));
    ExpectSameLogs(Everyone());
    // Each input carries the slot of the player who issued it.
    for (const Executed& e : Host().mSimulation.Log()) EXPECT_EQ(e.mOrigin, origins[e.mValue]) << e.mValue;
    // The transport may still be carrying ticks while the sizes are read, so the loop takes the
    // same lock as the filter.
    std::lock_guard<std::mutex> held(sizesLock);
    for (uint32_t size : sizes) EXPECT_LT(size, kneDatagramLimit);
}

TEST_F(SessionTest, InputsThatDoNotFitOneTickWaitForTheNext)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(1));
    // 30 inputs of 27 bytes: more than one tick can carry.
    mPump->Pause(true);
    const std::vector<uint32_t> values = Range(100, 30);
    for (uint32_t value : values) SendInput(nullptr, value, false, "twelve bytes");
    mPump->Pause(false);
    ASSERT_TRUE(WaitForValues(values, Everyone()));
    ExpectSameLogs(Everyone());
    // In order, over more than one physics tick, and no tick over the bound.
    const std::vector<Executed> log = Host().mSimulation.Log();
    std::set<uint32_t> physicsTicks;
    for (size_t i = 0; i < log.size(); ++i) {
        // The values were issued as 100 to 129, so entry i must be 100 + i: an input held back for
        // a later tick may not be overtaken by one issued after it.
        EXPECT_EQ(log[i].mValue, values[i]);
        physicsTicks.insert(log[i].mPhysicsTick);
    }
    // Inputs of one communications tick are logged at the same physics tick, so two different
    // physics ticks prove that the batch was split.
    EXPECT_GE(physicsTicks.size(), 2u);
    // The bound is checked on every machine's own export of the ticks it ran, not only on the
    // host's.
    for (Simulation* machine : Everyone())
        for (uint32_t size : machine->TickSizes()) EXPECT_LT(size, kneDatagramLimit);
}

TEST_F(SessionTest, TicksBeforeTheGameStartsCarry255PhysicsTicks)
{
    StartHost();
    TestClient& client = AddClient();
    ASSERT_TRUE(Join(client));
    // The ticks flow while the players gather, and run no physics tick.
    ASSERT_TRUE(WaitFor([&] { return client.mSimulation.Ticks().size() >= 3; }));
    // Performed() returns a copy, so the loop below looks at the ticks from before StartGame even
    // if more arrive meanwhile.
    const std::vector<uint8_t> performed = client.mSimulation.Performed();
    ASSERT_FALSE(performed.empty());
    for (uint8_t perform : performed) EXPECT_EQ(perform, 255);
    // Simulation::Run does not add 255 to its physics tick, which is why the count is still
    // exactly 0 after several ticks.
    EXPECT_EQ(client.mSimulation.PhysicsTick(), 0u);
    EXPECT_EQ(Host().GetGameState(), knessOpen);

    Host().StartGame();
    ASSERT_TRUE(WaitFor([&] { return client.mSimulation.PhysicsTick() > 0; }));
    EXPECT_NE(client.mSimulation.Performed().back(), 255);
}

// Communications ticks keep flowing during a pause but carry no physics ticks. The test checks
// both halves of that, then lines up the tick lists of host and clients to show that the pause
// fell at the same place for all.
TEST_F(SessionTest, PauseAndResumeReachEveryMachineTogether)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(2));
    Host().PauseGame(kneSlotHost);
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessPaused; }));
    for (auto& client : mClients) EXPECT_TRUE(WaitFor([&] { return client->GetIsGamePaused(); }));
    // While paused the physics ticks stand still everywhere.
    const uint32_t held = Host().mSimulation.PhysicsTick();
    const uint32_t tickCount = static_cast<uint32_t>(Host().mSimulation.Ticks().size());
    // Five more ticks have to run first. Without them an unchanged physics tick would prove
    // nothing, since no tick might have come at all.
    ASSERT_TRUE(WaitFor([&] { return Host().mSimulation.Ticks().size() >= tickCount + 5; }));
    EXPECT_EQ(Host().mSimulation.PhysicsTick(), held);

    Host().UnpauseGame(kneSlotHost, true);
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessRunning; }));
    for (auto& client : mClients) EXPECT_TRUE(WaitFor([&] { return !client->GetIsGamePaused(); }));
    SendInput(mClients[0].get(), 1, true);
    ASSERT_TRUE(WaitForValues({1}, Everyone()));
    ExpectSameLogs(Everyone());
    for (auto& client : mClients) {
        // TestClient counts pause and unpause in one counter, so 2 stands for one of each.
        EXPECT_TRUE(WaitFor([&] { return client->mPauseMessages.load() == 2; }));
        // The same tick stream, and so the same physics ticks, everywhere.
        const std::vector<uint32_t> ticks = client->mSimulation.Ticks();
        const std::vector<uint32_t> hostTicks = Host().mSimulation.Ticks();
        const std::vector<uint8_t> performed = client->mSimulation.Performed();
        const std::vector<uint8_t> hostPerformed = Host().mSimulation.Performed();
        const size_t common = std::min(ticks.size(), hostTicks.size());
        ASSERT_GT(common, 0u);
        // A client starts its list at the tick where it joined, so the lists are aligned on its
        // first tick. If the host ran 1, 2, 3, 4 and the client's list begins with 3, start is 2
        // and the client's entry 0 is compared with the host's entry 2.
        auto start = std::find(hostTicks.begin(), hostTicks.end(), ticks.front()) - hostTicks.begin();
        // Both ends are checked because either machine may have run more ticks than the other when
        // its list was copied.
        for (size_t i = 0; i + start < hostTicks.size() && i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i], hostTicks[i + start]);
            EXPECT_EQ(performed[i], hostPerformed[i + start]);
        }
    }
}

TEST_F(SessionTest, ASlowClientIsTunedForAndBootedWhenItStopsAnswering)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(2));
    TestClient& slow = *mClients[1];
    const uint8_t slowSlot = slow.GetMySendToSlot();
    // A slow machine: the host lowers the physics rate and reports it.
    slow.SetAveragePhysicsUpdateTime(60);
    // 20 is the lowest rate in the default HostSettings, so the tuning is expected to go down to
    // its floor.
    ASSERT_TRUE(WaitFor([&] { return Host().GetPhysicsTicksPerSecond() == 20; }));
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> reports = Host().LagReports();
        // LagReports keeps every report in order and may name a slot many times, so the test
        // searches it instead of comparing it.
        return std::find(reports.begin(), reports.end(), slowSlot) != reports.end();
    }));
    // It stops answering: the host boots it and the game goes on.
    const FilterReset filterReset{mNetwork};
    mNetwork.SetFilter([&](const UWideString&, NEMemoryNetwork::Direction direction, uint32_t client,
                           std::vector<unsigned char>&) {
        // Only traffic from the slow client to the host is dropped. Ticks and notices still travel
        // to the client, which is what lets it learn of its removal below.
        return !(direction == NEMemoryNetwork::Direction::kToHost && client == slowSlot);
    });
    // The limit is 40 real seconds, twice the default, because the host has to sit out the whole
    // silence before it boots.
    ASSERT_TRUE(WaitFor([&] { return !Host().Booted().empty(); }, 40000));
    EXPECT_EQ(Host().Booted(), std::vector<uint8_t>{slowSlot});
    // The booting is recorded as it starts; the slot is freed just after.
    EXPECT_TRUE(WaitFor([&] { return !Host().GetMessageManager()->IsRegistered(slowSlot); }));
    SendInput(mClients[0].get(), 9, true);
    // The machines are named one by one: the booted client gets no further ticks, so waiting for
    // its log would run into the time limit.
    EXPECT_TRUE(WaitForValues({9}, {&Host().mSimulation, &mClients[0]->mSimulation}));
    // The booted machine, which gets no more ticks, was told of its own
    // removal (player 2, the second to join); the other machine was not.
    EXPECT_TRUE(WaitFor([&] { return slow.mRemovedAs.load() != 255; }));
    // TestHost numbers players as the size of its player map plus one. The host is not in the map,
    // so the clients became 1 and 2 in the order they joined.
    EXPECT_EQ(slow.mRemovedAs.load(), 2);
    EXPECT_EQ(mClients[0]->mRemovedAs.load(), 255);
}

// A wait for every machine's answer that ends by booting the machine that
// never answers gives the ticks back the send interval from before the
// wait, not the default one (the network tuning may move it a step or two
// from there as the ticks go on).
TEST_F(SessionTest, AWaitEndedByBootingTheSilentMachineRestoresTheIntervalFromBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(2));
    const uint8_t silentSlot = mClients[1]->GetMySendToSlot();
    const uint32_t defaultInterval = Host().GetSendInterval();
    // The interval is moved well away from the default so that the two can be told apart at the
    // end. From a default of 350 it becomes 650.
    const uint32_t before = defaultInterval + 300;
    Host().SetSendInterval(before);
    // The wait for answers must start from the changed interval, because that is the value the end
    // of the test expects back.
    ASSERT_TRUE(WaitFor([&] { return Host().GetSendInterval() == before; }));
    const FilterReset filterReset{mNetwork};
    mNetwork.SetFilter([&](const UWideString&, NEMemoryNetwork::Direction direction, uint32_t client,
                           std::vector<unsigned char>&) {
        return !(direction == NEMemoryNetwork::Direction::kToHost && client == silentSlot);
    });
    NEMessageRef<> pause(new NEMPauseGame(1, kneSlotHost));
    pause->SetOriginatingSlot(kneSlotHost);
    Host().SendToAllAndWait(pause.Get(), 200, 2);
    // While it waits, the host ticks slowly.
    ASSERT_TRUE(WaitFor([&] { return Host().GetProcessingSendToAllAndWait(); }));
    // This shows that the wait really changed the interval; otherwise finding the old value
    // afterwards would mean nothing.
    EXPECT_NE(Host().GetSendInterval(), before);
    ASSERT_TRUE(WaitFor([&] { return !Host().Booted().empty(); }, 40000));
    EXPECT_EQ(Host().Booted(), std::vector<uint8_t>{silentSlot});
    // The booting is recorded before the wait is wound up, so the end of the wait is polled for
    // separately before the interval is read.
    ASSERT_TRUE(WaitFor([&] { return !Host().GetProcessingSendToAllAndWait(); }, 40000));
    const uint32_t after = Host().GetSendInterval();
    // Both numbers are unsigned, so the smaller is taken from the larger to keep the difference
    // from wrapping. With 650 before, anything from 610 to 690 passes, while a fall back to 350
    // fails here and in the next check.
    EXPECT_LE(std::max(after, before) - std::min(after, before), 40u) << after;
    EXPECT_GT(after, defaultInterval + 200) << after;
}

// Follows a host's loss to its end: both clients notice the silence, a new host starts one tick
// after the last one the successor received, and the other client reconnects to it with the tick
// it stands at. The first client only lends its tick number; a new TestHost plays the successor's
// part.
TEST_F(SessionTest, ALostHostIsReplacedByMigration)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(2));
    SendInput(mClients[0].get(), 1, true);
    SendInput(mClients[1].get(), 2, true);
    ASSERT_TRUE(WaitForValues({1, 2}, Everyone()));
    TestClient& successor = *mClients[0];
    TestClient& other = *mClients[1];

    // The host goes silent; after 35 s both clients declare it lost.
    mPump->SetStep(50);
    mNetwork.SetGameReachable("Harbour", false);
    ASSERT_TRUE(WaitFor([&] { return successor.mHostLost.load() > 0 && other.mHostLost.load() > 0; }));
    const std::vector<uint32_t> silences = other.Silences();
    // This has to be an ASSERT, because the next statement builds an iterator six places into the
    // list.
    ASSERT_GE(silences.size(), 6u);
    // The reports carry the time left. The first comes after 5 seconds of silence with 30000
    // remaining, and the rest follow every 5 seconds.
    EXPECT_EQ(std::vector<uint32_t>(silences.begin(), silences.begin() + 6),
              (std::vector<uint32_t>{30000, 25000, 20000, 15000, 10000, 5000}));
    mPump->SetStep(kGameMillisecondsPerReal);

    // The successor's machine hosts the game from where it stood.
    HostSettings settings;
    // If the last tick the successor received was 412, the new host begins at 413, so no tick
    // number is used twice. It is read here because the successor client is destroyed a few lines
    // down.
    settings.mStartingCT = successor.GetLastTickReceived() + 1;
    settings.mGameName = "Harbour2";
    const uint32_t othersTicks = other.GetCurrentCommunicationsTick();
    // This destroys the successor client, so the reference successor must not be used any more.
    // The reference other stays good: the vector holds pointers, and erasing moves the pointers
    // but not the client they point to.
    mClients.erase(mClients.begin());
    mHosts.front()->StopThreads();
    TestHost& successorHost = StartHost(settings);
    successorHost.StartWaitingForReconnects(1);
    // The wait for reconnections has to be under way before the other client sends its request.
    ASSERT_TRUE(WaitFor([&] { return successorHost.mReconnectWaitsStarted.load() == 1; }));

    // Set before the client connects again, so that during the change of host it takes only an
    // answer to a reconnection. The handler of that answer clears it.
    other.mOnlyReconnection = true;
    other.Disconnect();
    NEAddress address{};
    ASSERT_EQ(other.Connect(address, "ZVService", "Harbour2"), 0);
    NEMessageRef<> request(new NEMClientReconnectionRequest(othersTicks, 2));
    other.SendStartConnectMessage(request.Get(), true);
    ASSERT_TRUE(WaitFor([&] { return other.mReconnected.load() == 1 && successorHost.mReconnectWaitsOver.load() == 1; }));
    // Only one machine reconnects, so the tick it reported is where the game restarts.
    EXPECT_EQ(successorHost.GetRestartCT(), othersTicks);
    // The TestHost constructor sets 1 for the host, and the reconnection branch of TestHost does
    // not touch the number.
    EXPECT_EQ(successorHost.GetNumHumanPlayers(), 2);
    EXPECT_FALSE(other.mOnlyReconnection.load());

    successorHost.StartGame();
    const uint8_t otherSlot = other.GetMySendToSlot();
    mSentBy.clear();
    SendInput(&other, 50, true);
    successorHost.ProcessLocalUserInput(new NETestInput(51), kneSlotAll);
    ASSERT_TRUE(WaitForValues({50, 51}, {&successorHost.mSimulation, &other.mSimulation}));
    const std::vector<Executed> hostLog = successorHost.mSimulation.Log();
    // The other client's log still begins with the old game, for example 1, 2, 50, 51, while the
    // new host's holds only 50 and 51. Cutting at the host's first value lines them up.
    const std::vector<Executed> otherLog = other.mSimulation.LogFrom(hostLog.front().mValue);
    ASSERT_EQ(hostLog.size(), otherLog.size());
    // Physics ticks are left out of the comparison: the new host's Simulation counts from 0, while
    // the client's goes on from the old game.
    for (size_t i = 0; i < hostLog.size(); ++i) {
        EXPECT_EQ(hostLog[i].mValue, otherLog[i].mValue);
        EXPECT_EQ(hostLog[i].mOrigin, otherLog[i].mOrigin);
    }
    for (const Executed& e : hostLog) EXPECT_EQ(e.mOrigin, e.mValue == 50 ? otherSlot : kneSlotHost);
}

// The game refuses a reconnection: the machine is told (error 1, no slot),
// nothing is counted, and the new host keeps waiting for the others.
TEST_F(SessionTest, AReconnectionTheGameRefusesIsAnsweredAndNotCounted)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(2));
    SendInput(mClients[1].get(), 3, true);
    ASSERT_TRUE(WaitForValues({3}, Everyone()));
    TestClient& successor = *mClients[0];
    TestClient& other = *mClients[1];
    mPump->SetStep(50);
    mNetwork.SetGameReachable("Harbour", false);
    ASSERT_TRUE(WaitFor([&] { return successor.mHostLost.load() > 0 && other.mHostLost.load() > 0; }));
    mPump->SetStep(kGameMillisecondsPerReal);
    HostSettings settings;
    settings.mStartingCT = successor.GetLastTickReceived() + 1;
    settings.mGameName = "Harbour2";
    mClients.erase(mClients.begin());
    mHosts.front()->StopThreads();
    TestHost& successorHost = StartHost(settings);
    // The refusal is switched on before the wait starts, so no request can be accepted in between.
    successorHost.mRefuseReconnections = true;
    successorHost.StartWaitingForReconnects(1);
    ASSERT_TRUE(WaitFor([&] { return successorHost.mReconnectWaitsStarted.load() == 1; }));

    other.mOnlyReconnection = true;
    other.Disconnect();
    NEAddress address{};
    ASSERT_EQ(other.Connect(address, "ZVService", "Harbour2"), 0);
    const uint8_t slotBefore = other.GetMySendToSlot();
    NEMessageRef<> request(new NEMClientReconnectionRequest(other.GetCurrentCommunicationsTick(), 2));
    other.SendStartConnectMessage(request.Get(), true);
    ASSERT_TRUE(WaitFor([&] { return other.mReconnected.load() == 1; }));
    // The client stores the error before it raises mReconnected, so the wait above guarantees that
    // this is the error from the answer.
    EXPECT_EQ(other.mReconnectionError.load(), 1);
    EXPECT_EQ(other.GetMySendToSlot(), slotBefore);
    EXPECT_EQ(successorHost.GetReconnectedCount(), 0u);
    // The one registered slot is the host's own; the refused client must not hold one.
    EXPECT_EQ(successorHost.GetMessageManager()->GetRegisteredSlotCount(), 1);
    EXPECT_EQ(successorHost.mReconnectWaitsOver.load(), 0);
    // (A host waiting for reconnections takes no exit: the wait ends first.)
    successorHost.ResumeMigratedGame();
    EXPECT_TRUE(WaitFor([&] { return successorHost.mReconnectWaitsOver.load() == 1; }));
}

TEST_F(SessionTest, HoldingTheSilenceCheckKeepsASilentHostUnreported)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(1));
    TestClient& client = *mClients[0];
    client.DisableMigration();
    mPump->SetStep(50);
    mNetwork.SetGameReachable("Harbour", false);
    // The end is set in game time. At 50 milliseconds a step, 20000 take about 400 steps.
    const uint32_t until = mClock.Get() + 20000;
    // WaitFor serves as a plain delay here and its result is not needed. The signed difference
    // keeps working when the 32-bit clock wraps: with until at 5 and the clock at 0xFFFFFFF0 it is
    // -21, so the wait goes on.
    WaitFor([&] { return static_cast<int32_t>(mClock.Get() - until) >= 0; });
    // With the check running, the first report would have come after 5 seconds, so an empty list
    // after 20 shows that it was held.
    EXPECT_TRUE(client.Silences().empty());
    client.EnableMigration();
    EXPECT_TRUE(WaitFor([&] { return !client.Silences().empty(); }));
    // The first report still has 30000 left, so the 20 seconds spent with the check held do not
    // count as silence.
    EXPECT_EQ(client.Silences().front(), 30000u);
}

TEST_F(SessionTest, StoppingTheGameStopsTheTicks)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(1));
    Host().StopGame();
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessOpen && mClients[0]->mStopRequests.load() == 1; }));
    EXPECT_EQ(Host().GetSendInterval(), kneNoTicks);
    const size_t ticks = Host().mSimulation.Ticks().size();
    // Five seconds of game time would hold about 14 ticks at the default interval of 350.
    const uint32_t until = mClock.Get() + 5000;
    WaitFor([&] { return static_cast<int32_t>(mClock.Get() - until) >= 0; });
    // One extra tick is allowed, as it may already have been on its way when the count was taken.
    EXPECT_LE(Host().mSimulation.Ticks().size(), ticks + 1);
}

class TransferTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Process id and test name go into the folder name, so that test processes running at the
        // same time do not share files.
        mFolder = std::filesystem::temp_directory_path() /
                  ("corvane-xfer-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that ended early may have left under the same name.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "out");
        std::filesystem::create_directories(mFolder / "in");
    }
    void TearDown() override
    {
        // The session goes down first, because its machines may still have files open in the
        // folder.
        SessionTest::TearDown();
        std::filesystem::remove_all(mFolder);
    }
    std::string MakeFile(const std::string& name, size_t size)
    {
        std::string bytes(size, '\0');
        // The pattern repeats only every 251 bytes (7, 138, 18, ...), so a chunk written at a
        // wrong offset shows up as a difference unless it is off by a multiple of 251.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the name is used for a transfer.
        std::ofstream((mFolder / "out" / name).string(), std::ios::binary) << bytes;
        return bytes;
    }
    // A file that does not exist reads as an empty string, which lets callers poll for one that
    // has yet to arrive.
    std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Returns the first status from knexsComplete upward reported for this transfer, or 255 while
    // there is none. Progress reports have lower values and are passed over.
    uint8_t FinalStatus(uint32_t id)
    {
        for (const auto& report : Host().XferReports()) {
            if (report.mID == id && report.mStatus >= knexsComplete) return report.mStatus;
        }
        return 255;
    }
    std::filesystem::path mFolder;
};

TEST_F(TransferTest, FilesEndingInAShortChunkOrOnTheChunkBoundaryArriveWhole)
{
    StartHost();
    TestClient& client = AddClient(mFolder / "in");
    ASSERT_TRUE(Join(client));
    Host().StartGame();
    struct Case {
        const char* name;
        size_t size;
        uint8_t status; // a read at the end of the file reports the host's end
    };
    // The two sizes lie one byte on either side of the difference: 1049 ends in a short chunk and
    // completes, while 1050 fills its last chunk, so the host meets the end of the file on a
    // further read and reports knexsHostFailed although all the bytes arrived.
    const Case cases[] = {{"short_1049.sav", 1049, knexsComplete}, {"boundary_1050.sav", 1050, knexsHostFailed}};
    std::vector<uint32_t> ids;
    std::vector<std::string> contents;
    for (const Case& c : cases) {
        contents.push_back(MakeFile(c.name, c.size));
        uint32_t id = 0;
        FSFileSpec file(UWideString((mFolder / "out" / c.name).string().c_str()));
        ASSERT_EQ(Host().XferFileToClient(file, 77, client.GetMySendToSlot(), id, false), 0);
        ids.push_back(id);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(WaitFor([&] { return FinalStatus(ids[i]) != 255; })) << cases[i].name;
        EXPECT_EQ(FinalStatus(ids[i]), cases[i].status) << cases[i].name;
        // The host's final report does not say that the client has written its last bytes to disk,
        // so the full size is waited for before the contents are compared.
        ASSERT_TRUE(WaitFor([&] { return Read(mFolder / "in" / cases[i].name).size() == cases[i].size; }));
        EXPECT_EQ(Read(mFolder / "in" / cases[i].name), contents[i]);
    }
    EXPECT_EQ(client.mLastTag.load(), 77u);
    uint32_t id = 0;
    FSFileSpec file(UWideString((mFolder / "out" / cases[0].name).string().c_str()));
    EXPECT_EQ(Host().XferFileToClient(file, 1, 200, id, false), 3); // no such client
}

TEST_F(TransferTest, AClientThatStopsAnsweringIsResentToAndThenAbandoned)
{
    StartHost();
    TestClient& client = AddClient(mFolder / "in");
    ASSERT_TRUE(Join(client));
    std::atomic<int> starts{0};
    const FilterReset filterReset{mNetwork};
    mNetwork.SetFilter([&](const UWideString&, NEMemoryNetwork::Direction direction, uint32_t,
                           std::vector<unsigned char>& bytes) {
        // The message type in byte 1 is tested first, so byte 8 is looked at only for transfer
        // messages. Starts are counted but still delivered, so the client does create the file
        // that must be gone at the end.
        if (direction == NEMemoryNetwork::Direction::kToClient && bytes[1] == knemtXferMessage && bytes[8] == knexmStart) {
            ++starts;
        }
        // Only the client's answers to transfer messages are dropped. Its other traffic still
        // reaches the host, so the transfer fails and not the connection.
        return !(direction == NEMemoryNetwork::Direction::kToHost && bytes[1] == knemtXferMessageResponse);
    });
    MakeFile("unanswered.sav", 2000);
    uint32_t id = 0;
    FSFileSpec file(UWideString((mFolder / "out" / "unanswered.sav").string().c_str()));
    ASSERT_EQ(Host().XferFileToClient(file, 5, client.GetMySendToSlot(), id, false), 0);
    ASSERT_TRUE(WaitFor([&] { return FinalStatus(id) != 255; }, 60000));
    EXPECT_EQ(FinalStatus(id), knexsClientFailed);
    // The start went out again every hundred rounds before the host gave up
    // (a datagram the transport could not send on a loaded machine is not
    // seen here).
    EXPECT_GE(starts.load(), 5);
    EXPECT_LE(starts.load(), 20);
    // The client was told to abort and threw the partial file away.
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(mFolder / "in" / "unanswered.sav"); }));
}

TEST_F(TransferTest, ARecordedSessionPlaysBackToTheSameStream)
{
    const std::string record = (mFolder / "out" / "session.rec").string();
    HostSettings settings;
    // The recorder is built by hand because record mode has to be set before its threads start, so
    // that the record holds the session from the beginning.
    mHosts.push_back(std::make_unique<TestHost>(settings));
    TestHost& recorder = *mHosts.back();
    ASSERT_EQ(recorder.GetRecordPlayback()->RecordMode(new FSFileSpec(UWideString(record.c_str())), false), 0);
    recorder.StartThreads();
    TestClient& original = AddClient();
    ASSERT_TRUE(Join(original));
    recorder.StartGame();
    std::vector<uint32_t> values;
    for (uint32_t value = 1; value <= 12; ++value) {
        // Every third value comes from the host and the others from the client; the even ones are
        // sent as guaranteed. So 3, 6, 9 and 12 are the host's, and 2, 4, 8 and 10 are the
        // client's guaranteed inputs.
        SendInput(value % 3 == 0 ? nullptr : &original, value, value % 2 == 0);
        values.push_back(value);
    }
    // Both logs must be complete here, since they serve as the references at the end.
    ASSERT_TRUE(WaitForValues(values, {&recorder.mSimulation, &original.mSimulation}));
    // The threads stop and record mode ends before the same path is opened for playback.
    recorder.StopThreads();
    recorder.GetRecordPlayback()->PassMode();

    // A host that plays the record back to a client of its own.
    settings.mGameName = "Replay";
    mHosts.push_back(std::make_unique<TestHost>(settings));
    TestHost& player = *mHosts.back();
    FSFileSpec playback(UWideString(record.c_str()));
    // Playback is held before it is set up and until the viewer has joined; otherwise ticks could
    // go by that the viewer would miss.
    player.GetRecordPlayback()->SetIsPaused(true);
    ASSERT_EQ(player.GetRecordPlayback()->PlaybackMode(&playback, 0), 0);
    player.GetRecordPlayback()->SetFastPlayback();
    player.StartThreads();
    TestClient& viewer = AddClient();
    ASSERT_TRUE(Join(viewer, "Replay"));
    player.GetRecordPlayback()->SetIsPaused(false);
    ASSERT_TRUE(WaitFor([&] { return player.GetRecordPlayback()->PlaybackComplete(); }));
    EXPECT_EQ(player.GetRecordPlayback()->GetPlaybackResult(), 0);
    ASSERT_TRUE(WaitForValues(values, {&viewer.mSimulation}));
    // Whole logs are compared, so physics tick, origin and value of each input must match, as must
    // the order.
    EXPECT_EQ(viewer.mSimulation.Log(), original.mSimulation.Log());
    EXPECT_EQ(player.mSimulation.Log(), recorder.mSimulation.Log());
    player.StopThreads();
    player.GetRecordPlayback()->PassMode();
}

} // namespace
} // namespace netgame

namespace netgame {
namespace {

// The same game with every client's traffic through the lag and loss
// simulator: a fifth of what each client sends and receives is lost, the
// rest arrives 50 to 150 ms late. Whoever stays in the game executes
// exactly what the host executes; a player the host had to give up on
// executed a beginning of it.
TEST_F(SessionTest, LagAndLossLeaveEveryMachineWithTheSameExecutedInputs)
{
    ASSERT_NO_FATAL_FAILURE(StartSession(3));
    uint32_t seed = 11;
    for (auto& client : mClients) {
        NELagLossSimulator* simulator = client->GetLagLossSimulator();
        // The seeds 11, 12 and 13 give the clients separate loss patterns.
        simulator->SetSeed(seed++);
        simulator->EnableLag(50, 150);
        simulator->EnableReceiveLoss(20);
        simulator->EnableSendLoss(20);
    }
    std::vector<uint32_t> guaranteed;
    uint32_t next = 1;
    for (int round = 0; round < 4; ++round) {
        for (auto& client : mClients) {
            guaranteed.push_back(next);
            SendInput(client.get(), next++, true, "kept");
            SendInput(client.get(), next++, false, "may be lost");
        }
        // The host's input counts as guaranteed although it is sent with false: it starts on the
        // host and crosses no simulated link before it gets into a tick. The clients' plain inputs
        // are left out of the list because they may be lost.
        guaranteed.push_back(next);
        SendInput(nullptr, next++, false, "host");
    }
    // Pausing and resuming makes the host deal with every client over the lossy links, so players
    // it has to give up on tend to show before the list of the booted is read.
    Host().PauseGame(kneSlotHost);
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessPaused; }, 60000));
    Host().UnpauseGame(kneSlotHost, false);
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessRunning; }, 60000));

    std::vector<Simulation*> staying{&Host().mSimulation};
    // One copy of the list decides both who is compared and which inputs are expected, so the two
    // agree.
    const std::vector<uint8_t> booted = Host().Booted();
    for (auto& client : mClients) {
        if (std::find(booted.begin(), booted.end(), client->GetMySendToSlot()) == booted.end()) {
            staying.push_back(&client->mSimulation);
        }
    }
    // Three means the host and two clients, so at most one player may have been booted.
    EXPECT_GE(staying.size(), 3u) << "the host gave up on most of its players";
    // Every guaranteed input of a player still in the game arrives.
    std::vector<uint32_t> expected;
    for (uint32_t value : guaranteed) {
        bool fromBooted = false;
        for (const auto& client : mClients) {
            const bool isBooted =
                std::find(booted.begin(), booted.end(), client->GetMySendToSlot()) != booted.end();
            // The loop variable is a reference to the vector's element, so the difference of the
            // addresses is the client's index.
            const uint32_t index = static_cast<uint32_t>(&client - &mClients[0]);
            // Seven values make a round, two for each client and then the host's. Value 10 gives 9
            // % 7 = 2 and 2 / 2 = 1, the second client; value 14 gives 6 / 2 = 3, which is no
            // client, so the host's inputs are always expected.
            if (isBooted && (value - 1) % 7 / 2 == index) fromBooted = true;
        }
        if (!fromBooted) expected.push_back(value);
    }
    ASSERT_TRUE(WaitForValues(expected, staying, 60000));
    // Let the last tick reach everybody, then compare.
    const uint32_t ticks = static_cast<uint32_t>(Host().mSimulation.Ticks().size());
    ASSERT_TRUE(WaitFor([&] {
        for (Simulation* machine : staying) {
            // A client's list starts when it joins and so is no longer than the host's at the same
            // tick. Once it reaches the host's earlier count plus three, the client is past the
            // tick the host stood at.
            if (machine->Ticks().size() < ticks + 3) return false;
        }
        return true;
    }, 60000));
    // Stopping the clock keeps new ticks from falling due while the logs settle to one length.
    mPump->Pause(true);
    ASSERT_TRUE(WaitFor([&] {
        const size_t n = staying.front()->Log().size();
        return std::all_of(staying.begin(), staying.end(), [&](Simulation* m) { return m->Log().size() == n; });
    }, 5000));
    ExpectSameLogs(staying);
    const std::vector<Executed> reference = Host().mSimulation.Log();
    for (auto& client : mClients) {
        const std::vector<Executed> log = client->mSimulation.Log();
        // std::equal reads as many entries from the reference as the client's log has, so a longer
        // log must end the test first.
        ASSERT_LE(log.size(), reference.size());
        // This covers the booted clients too: their logs may stop early but must match the host's
        // up to that point.
        EXPECT_TRUE(std::equal(log.begin(), log.end(), reference.begin()));
    }
    mPump->Pause(false);
}

} // namespace
} // namespace netgame
