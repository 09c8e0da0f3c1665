// The host's bookkeeping and the client's input throttle, driven directly
// with the clock moved by hand and no threads running.

#include <gtest/gtest.h>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"

namespace netgame {
namespace {

class HostUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestMessages();
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        mHost = std::make_unique<TestHost>();
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mManager = mHost->GetMessageManager();
    }
    void TearDown() override
    {
        mHost.reset();
        NEDeleteAllProtocols();
    }
    // The answer a client in that slot gives to the host's tick.
    void Answer(uint8_t slot, uint32_t tick)
    {
        NEMessageRef<> response(new NEMCommunicationsTickResponse(0, tick, 0));
        response->SetOriginatingSlot(slot);
        mHost->LogResponse(response.Get());
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{5000};
    std::unique_ptr<TestHost> mHost;
    NEMessageManager* mManager = nullptr;
};

TEST_F(HostUnitTest, AHostWhoseGameIsAlreadyOnTheNetworkStillTakesItsOwnLocks)
{
    // The same game name again: publishing fails.
    TestHost second;
    ASSERT_FALSE(second.GetGameWasPublished());
    second.LockSendCommunicationsTick();
    second.UnlockSendCommunicationsTick();
}

TEST_F(HostUnitTest, RegistrationIsBoundedAndFreedSlotsAreTakenAgain)
{
    HostSettings settings;
    settings.mMaxPlayers = 3;
    mHost.reset();
    mHost = std::make_unique<TestHost>(settings);
    NEMessageManager* manager = mHost->GetMessageManager();
    EXPECT_EQ(manager->RegisterSlot(kneSlotHost), 1); // the host's own, from the start
    EXPECT_EQ(manager->RegisterSlot(kneSlotAll), 10);
    EXPECT_EQ(manager->RegisterSlot(0), 0);
    EXPECT_EQ(manager->RegisterSlot(0), 1);
    EXPECT_EQ(manager->RegisterSlot(1), 0);
    EXPECT_EQ(manager->RegisterSlot(2), kneSlotsFull);
    mHost->UnregisterSlot(0);
    EXPECT_FALSE(manager->IsRegistered(0));
    EXPECT_EQ(manager->RegisterSlot(2), 0);
    EXPECT_EQ(manager->GetRegisteredSlotCount(), 3);
    mHost->UnregisterSlot(kneSlotHost); // never
    EXPECT_TRUE(manager->IsRegistered(kneSlotHost));
}

TEST_F(HostUnitTest, TrackedMessagesCountTheirMissingAnswers)
{
    ASSERT_EQ(mManager->RegisterSlot(0), 0);
    ASSERT_EQ(mManager->RegisterSlot(1), 0);
    NEMessageRef<> pause(new NEMPauseGame(9, kneSlotHost));
    const uint32_t number = mManager->SendToAll(pause.Get(), true);
    // The host answers its own copy at once.
    EXPECT_EQ(mManager->CountOutstanding(number), 2);
    EXPECT_EQ(mManager->FirstUnanswered(number), 0);
    EXPECT_EQ(mManager->NextUnanswered(0, number), 1);
    EXPECT_EQ(mManager->NextUnanswered(1, number), kneSlotAll);

    // An answer to something else changes nothing; the right one counts once.
    NEMessageRef<> wrong(new NEMPauseGameResponse(8));
    wrong->SetOriginatingSlot(0);
    mManager->LogResponse(wrong.Get());
    EXPECT_EQ(mManager->CountOutstanding(number), 2);
    NEMessageRef<> right(new NEMPauseGameResponse(9));
    right->SetOriginatingSlot(0);
    mManager->LogResponse(right.Get());
    mManager->LogResponse(right.Get());
    EXPECT_EQ(mManager->CountOutstanding(number), 1);
    // A player who leaves no longer holds anything up.
    mHost->UnregisterSlot(1);
    EXPECT_EQ(mManager->CountOutstanding(number), 0);
    EXPECT_EQ(mManager->FirstUnanswered(number), kneSlotAll);
}

TEST_F(HostUnitTest, TheRingForgetsAMessageFiftyMessagesLater)
{
    NEMessageRef<> stop(new NEMStopGame);
    // Tracked for the host's own slot (a client's would need a transport peer).
    const uint32_t first = mManager->SendToSlot(stop.Get(), kneSlotHost, true);
    EXPECT_EQ(mManager->CountOutstanding(first), 1);
    EXPECT_EQ(mManager->Resend(first), 0);
    for (uint32_t i = 0; i < kneRingSize - 1; ++i) mManager->SendToSlot(stop.Get(), kneSlotHost, true);
    EXPECT_EQ(mManager->CountOutstanding(first), 1); // still the 50th back
    mManager->SendToSlot(stop.Get(), kneSlotHost, true);
    EXPECT_EQ(mManager->CountOutstanding(first), 0);
    EXPECT_EQ(mManager->OutstandingOf(first), -1); // forgotten, not answered
    EXPECT_EQ(mManager->Resend(first), -1);
    EXPECT_EQ(mManager->CountOutstanding(first + 1000), 0); // never given
    EXPECT_EQ(mManager->SendToSlot(stop.Get(), 7, true), kneNoMessageNumber); // not registered
}

// Sending a waited-for tick again, however often, never pushes its own
// entry out of the ring: it stays waited for until it is answered.
TEST_F(HostUnitTest, ATickSentAgainSixtyTimesIsStillWaitedFor)
{
    ASSERT_EQ(mHost->RegisterSlot(0), 0);
    mHost->SendCommunicationsTick(false, false);
    const uint32_t tick = mHost->GetLastCTMessageID();
    ASSERT_EQ(mManager->CountOutstanding(tick), 1);
    for (uint32_t i = 0; i < kneRingSize + 10; ++i) EXPECT_EQ(mManager->Resend(tick), 0);
    EXPECT_EQ(mManager->OutstandingOf(tick), 1);
    Answer(0, mHost->GetCurrentCommunicationsTick() - 1);
    EXPECT_EQ(mManager->CountOutstanding(tick), 0);
}

TEST_F(HostUnitTest, ATrackedMessageTheTransportCouldNotSendIsStillAwaited)
{
    // Slot 0 is registered but no peer stands behind it: every send fails.
    ASSERT_EQ(mManager->RegisterSlot(0), 0);
    NEMessageRef<> stop(new NEMStopGame);
    const uint32_t before = mManager->GetCurrentMessageNumber();
    const uint32_t number = mManager->SendToSlot(stop.Get(), 0, true);
    EXPECT_EQ(number, before); // a message number, not the transport's error
    EXPECT_EQ(mManager->OutstandingOf(number), 1);
    EXPECT_EQ(mManager->Resend(number), 0);
    EXPECT_EQ(mManager->OutstandingOf(number), 1);
}

TEST_F(HostUnitTest, ChecksumsAreComparedOnlyForTicksTheHostAskedAbout)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint32_t>> checksums; // slot, checksum; the host is 254
        std::vector<uint8_t> outOfSynch;
    };
    const Case cases[] = {
        {"all agree", {{kneSlotHost, 7}, {0, 7}, {1, 7}}, {}},
        {"one differs", {{kneSlotHost, 7}, {0, 7}, {1, 9}}, {1}},
        {"a tie goes the host's way", {{0, 6}, {kneSlotHost, 5}, {1, 5}, {2, 6}}, {0, 2}},
        {"two players: never the host", {{kneSlotHost, 1}, {0, 2}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mHost.reset(); // one game of a name at a time
        mHost = std::make_unique<TestHost>();
        ASSERT_TRUE(mHost->GetGameWasPublished());
        for (uint8_t slot = 0; slot < 3; ++slot) mHost->RegisterSlot(slot);
        mHost->SetNumHumanPlayers(static_cast<uint8_t>(c.checksums.size()));
        mHost->SetGameState(knessRunning);
        mHost->SetSendInterval(350);
        mHost->SendCommunicationsTick(false, false); // tick 0
        mHost->SendCommunicationsTick(true, false);  // tick 1 asks for checksums
        for (const auto& [slot, checksum] : c.checksums) {
            NEMWorldDatabaseChecksumResponse unasked(2, checksum + 100);
            unasked.SetOriginatingSlot(slot);
            mHost->LogChecksumResponse(&unasked);
            NEMWorldDatabaseChecksumResponse response(1, checksum);
            response.SetOriginatingSlot(slot);
            mHost->LogChecksumResponse(&response);
        }
        EXPECT_EQ(mHost->GetOutOfSynchList(), c.outOfSynch);
        EXPECT_EQ(mHost->GetIsOOS(), !c.outOfSynch.empty());
    }
}

TEST_F(HostUnitTest, MachinesOutOfSynchAreRemovedWithTheNextTick)
{
    for (uint8_t slot = 0; slot < 2; ++slot) mHost->RegisterSlot(slot);
    mHost->AddPlayer(1, 0);
    mHost->AddPlayer(2, 1);
    mHost->SetNumHumanPlayers(3);
    mHost->SetGameState(knessRunning);
    mHost->SetSendInterval(350);
    mHost->SendCommunicationsTick(false, false);
    mHost->SendCommunicationsTick(true, false); // tick 1 asks for checksums
    for (const auto& [slot, checksum] : std::vector<std::pair<uint8_t, uint32_t>>{{kneSlotHost, 4}, {0, 4}, {1, 8}}) {
        NEMWorldDatabaseChecksumResponse response(1, checksum);
        response.SetOriginatingSlot(slot);
        mHost->LogChecksumResponse(&response);
    }
    ASSERT_TRUE(mHost->GetIsOOS());
    // The next tick tells every machine to dump its world; then the odd one
    // out is removed and the flag cleared.
    mHost->SendCommunicationsTick(false, false);
    const std::vector<uint8_t> performed = mHost->mSimulation.Performed();
    EXPECT_EQ(performed.back(), 0); // the simulation holds while out of synch
    EXPECT_FALSE(mHost->GetIsOOS());
    EXPECT_FALSE(mManager->IsRegistered(1));
    EXPECT_TRUE(mManager->IsRegistered(0));
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 2); // counted down once for the one removed
    EXPECT_EQ(mHost->GetPendingInputCount(), 1u); // the removal travels with the next tick
    mHost->SendCommunicationsTick(false, false);
    EXPECT_EQ(mHost->mSimulation.TypeCount(knemtRemovePlayer), 1u);
}

TEST_F(HostUnitTest, TheSendIntervalFollowsTheSlowestRoundTrip)
{
    ASSERT_EQ(mHost->RegisterSlot(0), 0);
    mHost->SetSendInterval(350);
    // Twenty answers that each took 400 ms fill the round-trip circle twice.
    for (int i = 0; i < 20; ++i) {
        mHost->SendCommunicationsTick(false, false);
        const uint32_t tick = mHost->GetCurrentCommunicationsTick() - 1;
        mClock.Advance(400);
        mManager->LogTickStatistics(0, tick, 0);
        Answer(0, tick);
    }
    EXPECT_EQ(mManager->MaxAverageRoundTrip(), 400u);
    EXPECT_TRUE(mHost->TuneForSlowNetwork());
    EXPECT_EQ(mHost->GetSendInterval(), 500u); // round trip + margin

    // Quick answers bring it back down by the step, but never to 350.
    for (int i = 0; i < 20; ++i) {
        mHost->SendCommunicationsTick(false, false);
        const uint32_t tick = mHost->GetCurrentCommunicationsTick() - 1;
        mManager->LogTickStatistics(0, tick, 0);
        Answer(0, tick);
    }
    std::vector<uint32_t> intervals;
    for (int i = 0; i < 20; ++i) {
        mHost->TuneForSlowNetwork();
        intervals.push_back(mHost->GetSendInterval());
    }
    EXPECT_EQ(intervals.front(), 480u);
    EXPECT_EQ(intervals[1], 470u);
    EXPECT_EQ(intervals.back(), 360u);
}

// A tick the client does not answer is waited for over two rounds, each
// two late passes, a resend, five passes that resend once more, and a hold
// (five sendings in all): the client goes at the nineteenth pass of silence
// and not before; an answer before it keeps the client in the game, and the
// ticks go on from there.
TEST_F(HostUnitTest, AClientIsBootedOnlyAfterTwoRoundsOfResendsOfOneTickGoUnanswered)
{
    struct Case {
        uint32_t answerAt; // the pass before which the client answers, and then every tick (0: never)
        uint32_t bootedAt; // 0: never
    } cases[] = {{1, 0}, {3, 0}, {9, 0}, {12, 0}, {18, 0}, {19, 0}, {20, 19}, {0, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE("answer before pass " + std::to_string(c.answerAt));
        // (One game of that name at a time on the network.)
        mHost.reset();
        mHost = std::make_unique<TestHost>();
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mManager = mHost->GetMessageManager();
        ASSERT_EQ(mHost->RegisterSlot(0), 0);
        mHost->AddPlayer(1, 0);
        mHost->SetGameState(knessRunning);
        mHost->SetSendInterval(350);
        mHost->SendCommunicationsTick(false, false);
        uint32_t waitedFor = mHost->GetCurrentCommunicationsTick() - 1;
        uint32_t bootedAt = 0, ticksAfterTheAnswer = 0;
        bool answering = false;
        for (uint32_t pass = 1; pass <= 30 && bootedAt == 0; ++pass) {
            if (pass == c.answerAt) answering = true;
            if (answering) Answer(0, waitedFor);
            const uint32_t before = mHost->GetCurrentCommunicationsTick();
            mHost->SendCommunicationsTick(false, true);
            if (mHost->GetCurrentCommunicationsTick() != before) {
                waitedFor = before;
                if (answering) ++ticksAfterTheAnswer;
            }
            if (!mHost->Booted().empty()) bootedAt = pass;
        }
        EXPECT_EQ(bootedAt, c.bootedAt);
        if (c.bootedAt == 0) {
            EXPECT_TRUE(mManager->IsRegistered(0));
            // Answered, the ticks go on: every pass sends the next one, but
            // for at most two that finish the hold the answer came into.
            EXPECT_GE(ticksAfterTheAnswer, 29 - c.answerAt);
        } else {
            EXPECT_EQ(mHost->Booted(), std::vector<uint8_t>{0});
            EXPECT_FALSE(mManager->IsRegistered(0));
        }
    }
}

// On a lossy network a live machine's answers to one tick may all be lost
// for many sendings: the host goes on sending the tick at every pass, and
// removes the machine only once it has sent nothing for the silence limit.
// Each case: the client answers each tick only at the so-many-th pass after
// the tick first went out, until it falls silent for good after a number of
// ticks (0: never).
TEST_F(HostUnitTest, AMachineIsRemovedOnlyAfterTheSilenceLimitNotForAnswersLost)
{
    struct Case {
        uint32_t answerAfter; // passes from a tick to its answer
        uint32_t silentAfter; // ticks answered before it falls silent (0: never)
    } cases[] = {{1, 0}, {8, 0}, {22, 0}, {26, 0}, {3, 20}, {22, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("answer after " + std::to_string(c.answerAfter) + " passes, silent after " +
                     std::to_string(c.silentAfter) + " ticks");
        mHost.reset();
        mHost = std::make_unique<TestHost>();
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mManager = mHost->GetMessageManager();
        ASSERT_EQ(mHost->RegisterSlot(0), 0);
        mHost->AddPlayer(1, 0);
        mHost->SetGameState(knessRunning);
        mHost->SetSendInterval(350);
        // The machine has answered the ticks before the game (one here).
        mHost->SendCommunicationsTick(false, false);
        mManager->LogTickStatistics(0, mHost->GetCurrentCommunicationsTick() - 1, 0);
        Answer(0, mHost->GetCurrentCommunicationsTick() - 1);
        mHost->SendCommunicationsTick(false, false);
        uint32_t waitedFor = mHost->GetCurrentCommunicationsTick() - 1;
        uint32_t sentAt = 0, answeredTicks = 0, lastHeardAt = mClock.Get(), bootedAt = 0, early = 0;
        bool answered = false;
        for (uint32_t pass = 1; pass <= 1500 && bootedAt == 0; ++pass) {
            mClock.Advance(std::min(mHost->GetSendInterval(), 1000u));
            const bool silent = c.silentAfter != 0 && answeredTicks >= c.silentAfter;
            if (!silent && pass - sentAt == c.answerAfter) {
                mManager->LogTickStatistics(0, waitedFor, 0);
                Answer(0, waitedFor);
                ++answeredTicks;
                answered = true;
                lastHeardAt = mClock.Get();
            }
            const uint32_t before = mHost->GetCurrentCommunicationsTick();
            mHost->SendCommunicationsTick(false, true);
            if (mHost->GetCurrentCommunicationsTick() != before) {
                // The next tick goes out only once the last one is answered.
                if (!answered && !silent) ++early;
                answered = false;
                waitedFor = before;
                sentAt = pass;
            }
            if (!mHost->Booted().empty()) bootedAt = mClock.Get();
        }
        if (c.silentAfter == 0) {
            EXPECT_EQ(bootedAt, 0u) << "booted " << bootedAt - lastHeardAt << " ms after the last answer";
            EXPECT_TRUE(mManager->IsRegistered(0));
            EXPECT_GT(answeredTicks, 1500u / (c.answerAfter + 3));
            EXPECT_EQ(early, 0u);
        } else {
            ASSERT_NE(bootedAt, 0u);
            EXPECT_EQ(mHost->Booted(), std::vector<uint8_t>{0});
            EXPECT_GE(bootedAt - lastHeardAt, kneClientSilenceLimit);
            EXPECT_LE(bootedAt - lastHeardAt, kneClientSilenceLimit + 12000);
        }
    }
}

// A machine that answers every tick, but only after more than the longest
// send interval (a loaded or slow machine, still live), stays in the game
// however long it goes on so: the interval stays at its longest, the machine
// is reported as lagging, and the ticks go on at its pace. Only silence
// (the case above) removes a player. With answers slower than the interval
// at times and quick at others, nothing is removed either.
TEST_F(HostUnitTest, AMachineThatAnswersEveryTickLateStaysInTheGameAndTheIntervalStaysLong)
{
    struct Case {
        const char* name;
        uint32_t slowAnswer; // ms from a tick to its answer
        uint32_t quickEvery; // every so many ticks the answer is quick (0: never)
    } cases[] = {{"always late", 1100, 0}, {"far later", 2500, 0}, {"late, now and then quick", 1500, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHost.reset();
        mHost = std::make_unique<TestHost>();
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mManager = mHost->GetMessageManager();
        ASSERT_EQ(mHost->RegisterSlot(0), 0);
        mHost->AddPlayer(1, 0);
        mHost->SetGameState(knessRunning);
        mHost->SetSendInterval(350);
        uint32_t sent = 0, answered = 0;
        uint32_t last = mHost->GetCurrentCommunicationsTick();
        for (uint32_t pass = 0; pass < 400; ++pass) {
            mHost->SendCommunicationsTick(false, true);
            const uint32_t now = mHost->GetCurrentCommunicationsTick();
            if (now == last) {
                // No tick went out (the host waits for the answer): a short pass.
                mClock.Advance(100);
                continue;
            }
            ++sent;
            last = now;
            const bool quick = c.quickEvery != 0 && sent % c.quickEvery == 0;
            mClock.Advance(quick ? 50 : c.slowAnswer);
            mManager->LogTickStatistics(0, now - 1, 0);
            Answer(0, now - 1);
            ++answered;
        }
        EXPECT_TRUE(mHost->Booted().empty()) << ::testing::PrintToString(mHost->Booted());
        EXPECT_TRUE(mManager->IsRegistered(0));
        EXPECT_GT(sent, 100u);
        EXPECT_EQ(answered, sent);
        if (c.quickEvery == 0) {
            EXPECT_EQ(mHost->GetSendInterval(), 1000u);
            EXPECT_FALSE(mHost->LagReports().empty());
        }
    }
}

TEST_F(HostUnitTest, TheClientThrottlePassesTenInputsASecond)
{
    TestClient client;
    auto send = [&](NEMessage* message) {
        const int before = client.mPrepared.load();
        client.ProcessLocalUserInput(message, kneSlotAll);
        return client.mPrepared.load() > before;
    };
    mClock.Set(100000);
    std::vector<bool> passed;
    for (int i = 0; i < 12; ++i) passed.push_back(send(new NETestInput(static_cast<uint32_t>(i))));
    // The first opens the window uncounted, ten more pass, the twelfth does not.
    EXPECT_EQ(std::count(passed.begin(), passed.end(), true), 11);
    EXPECT_FALSE(passed.back());
    mClock.Set(100000 + 1000);
    EXPECT_FALSE(send(new NETestInput(20))); // still inside the window
    mClock.Set(100000 + 1001);
    EXPECT_TRUE(send(new NETestInput(21))); // opens a new one
    mClock.Advance(300);
    // Inside an open window only what counts towards the throttle passes.
    EXPECT_FALSE(send(new NEMClientReconnectionRequest(5, 1)));
    EXPECT_TRUE(send(new NETestInput(22)));
    mClock.Advance(2000);
    EXPECT_TRUE(send(new NEMClientReconnectionRequest(5, 1)));
}

TEST_F(HostUnitTest, WhilePausedAClientSendsOnlyWhatMayBeSentThen)
{
    TestClient client;
    client.SetIsGamePaused(true);
    mClock.Set(200000);
    client.ProcessLocalUserInput(new NETestInput(1), kneSlotAll); // opens the window
    const int before = client.mPrepared.load();
    client.ProcessLocalUserInput(new NETestInput(2), kneSlotAll);
    EXPECT_EQ(client.mPrepared.load(), before);
    client.ProcessLocalUserInput(new NEMClientRequestPause, kneSlotAll);
    EXPECT_EQ(client.mPrepared.load(), before + 1);
}

TEST_F(HostUnitTest, JoiningARunningGameTakesTheNextTickAsNew)
{
    TestClient client;
    client.ProcessMessage(new NEMClientConnectionRequestResponse(1, "1.0", 3, 120, 0));
    EXPECT_EQ(client.GetLastTickReceived(), 119u);
    EXPECT_EQ(client.GetMySendToSlot(), 3);
    EXPECT_TRUE(client.GetConnectionEnded());
    // A late repeat of the answer is not taken again.
    client.ProcessMessage(new NEMClientConnectionRequestResponse(1, "1.0", 9, 500, 0));
    EXPECT_EQ(client.GetLastTickReceived(), 119u);
    EXPECT_EQ(client.GetMySendToSlot(), 3);
    client.ProcessMessage(new NEMCommunicationsTick(120, 60, 120, false, false));
    EXPECT_EQ(client.mSimulation.Ticks(), std::vector<uint32_t>{120});
}

TEST_F(HostUnitTest, AClientSendsNothingThatWouldNotFitOneDatagram)
{
    TestClient client;
    const std::string longText(200, 'x');
    NEMessage* join = new NEMClientConnectionRequest(longText.c_str(), longText.c_str(), 7, false, longText.c_str(), 0,
                                                     0, 0);
    ASSERT_GE(join->ExportSize(), kneDatagramLimit);
    EXPECT_EQ(client.SendAMessage(join), kneMalformed);
    EXPECT_EQ(client.SendAMessage(new NEMClientConnectionRequest("Short", "1.0", 7, false, "", 0, 0, 0)), 0);
}

TEST_F(HostUnitTest, ATickAnswerTakesGuaranteedInputsOnlyWhileItFitsOneDatagram)
{
    TestClient client;
    client.SetLastTickReceived(kneAnyTick);
    mClock.Set(300000);
    for (uint32_t i = 0; i < 60; ++i) {
        if (i % 9 == 0) mClock.Advance(1001); // past the throttle
        client.ProcessGuaranteedLocalUserInput(new NETestInput(i, "padding text"), kneSlotAll);
    }
    ASSERT_EQ(client.GetGuaranteedQueueLength(), 60u);
    std::vector<uint32_t> carried;
    for (uint32_t tick = 0; client.GetGuaranteedQueueLength() > 0 && tick < 10; ++tick) {
        const uint32_t before = client.GetGuaranteedQueueLength();
        client.ProcessMessage(new NEMCommunicationsTick(tick, 60, 120, false, false));
        carried.push_back(before - client.GetGuaranteedQueueLength());
    }
    // 26 bytes each: 21 fit below 576 beside the answer's own 15 bytes.
    EXPECT_EQ(NETestInput(0, "padding text").ExportSize(), 26u);
    EXPECT_EQ(carried, (std::vector<uint32_t>{21, 21, 18}));
}

} // namespace
} // namespace netgame
