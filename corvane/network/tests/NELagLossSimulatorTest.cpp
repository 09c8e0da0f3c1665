// The lag and loss simulator: forwarding, loss, held-back delivery in due
// order, and the same results for the same seed.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/network/NEClock.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

// Records the value of each message that comes out of the simulator, in order of arrival. The
// callbacks are static and find their Sink through the argument pointer. The lock is there because
// lagged messages can be delivered while the test's own thread is polling.
struct Sink {
    std::mutex lock;
    std::vector<uint32_t> received;
    std::vector<uint32_t> sent;

    static void Receive(NEMessage* m, void* argument)
    {
        Sink* self = static_cast<Sink*>(argument);
        {
            std::lock_guard<std::mutex> held(self->lock);
            self->received.push_back(static_cast<NETestInput*>(m)->GetValue());
        }
        // The callback gives up the message's reference once the value is read, outside the lock's
        // scope.
        m->Dereference();
    }
    static long Send(NEMessage* m, void* argument)
    {
        Sink* self = static_cast<Sink*>(argument);
        {
            std::lock_guard<std::mutex> held(self->lock);
            self->sent.push_back(static_cast<NETestInput*>(m)->GetValue());
        }
        m->Dereference();
        // A recognisable result: a forwarded Send must pass it back, while a dropped or null
        // message gives 0.
        return 5;
    }
    std::vector<uint32_t> Received()
    {
        std::lock_guard<std::mutex> held(lock);
        return received;
    }
};

// Measures its five seconds on the real steady clock, so it still times out when a test's manual
// clock stands still. The condition is checked before the first sleep.
bool WaitFor(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(LagLossSimulator, WithEverythingOffItOnlyForwards)
{
    Sink sink;
    NELagLossSimulator simulator(&Sink::Receive, &Sink::Send, &sink);
    EXPECT_EQ(simulator.Process(new NETestInput(1)), 0);
    EXPECT_EQ(simulator.Send(new NETestInput(2)), 5);
    EXPECT_EQ(simulator.Process(nullptr), 0);
    EXPECT_EQ(simulator.Send(nullptr), 0);
    // Without lag, delivery happens inside the Process and Send calls, so the lists can be read
    // directly. Exactly one entry in each also shows that the null messages reached neither
    // callback.
    EXPECT_EQ(sink.received, (std::vector<uint32_t>{1}));
    EXPECT_EQ(sink.sent, (std::vector<uint32_t>{2}));
}

TEST(LagLossSimulator, FullLossDropsEverything)
{
    Sink sink;
    NELagLossSimulator simulator(&Sink::Receive, &Sink::Send, &sink);
    simulator.EnableReceiveLoss(100);
    simulator.EnableSendLoss(100);
    for (uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(simulator.Process(new NETestInput(i)), 0);
        EXPECT_EQ(simulator.Send(new NETestInput(i)), 0);
    }
    EXPECT_TRUE(sink.received.empty());
    EXPECT_TRUE(sink.sent.empty());
    simulator.DisableReceiveLoss();
    simulator.Process(new NETestInput(9));
    EXPECT_EQ(sink.received, (std::vector<uint32_t>{9}));
}

// Feeds 200 inputs 10 ms apart under 20 % loss and 50-150 ms lag, then lets
// the clock run on until everything has come due.
std::vector<uint32_t> RunSession(uint32_t seed)
{
    NEManualClock clock(1000);
    Sink sink;
    {
        NELagLossSimulator simulator(&Sink::Receive, &Sink::Send, &sink);
        // The seed is set before the first message, so that both loss and lag are drawn from the
        // same starting point in each run.
        simulator.SetSeed(seed);
        simulator.EnableReceiveLoss(20);
        simulator.EnableLag(50, 150);
        for (uint32_t i = 0; i < 200; ++i) {
            simulator.Process(new NETestInput(i));
            clock.Advance(10);
        }
        // The loop ends at 3000. The last input went in at 2990 and is due by 3140 at the latest,
        // so moving on to 4000 brings everything due.
        clock.Advance(1000);
        EXPECT_TRUE(WaitFor([&] { return simulator.GetLaggedCount() == 0; }));
        simulator.DisableLag(true);
    }
    return sink.Received();
}

TEST(LagLossSimulator, TheSameSeedDropsAndOrdersTheSameMessages)
{
    const std::vector<uint32_t> first = RunSession(42);
    EXPECT_EQ(RunSession(42), first);
    EXPECT_NE(RunSession(43), first);
    // About a fifth lost, and lag has changed the order.
    EXPECT_GT(first.size(), 130u);
    // With 20 % loss about 160 of the 200 inputs remain; the bounds accept 131 to 184.
    EXPECT_LT(first.size(), 185u);
    // Lags differ by up to 100 ms while inputs are 10 ms apart: input 0 held for 150 ms is due at
    // 1150, after input 1 held for 50 ms, due at 1060.
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end()));
    std::vector<uint32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()); // nothing twice
}

TEST(LagLossSimulator, AFixedLagKeepsArrivalOrderAndWaitsForTheClock)
{
    NEManualClock clock(1000);
    Sink sink;
    NELagLossSimulator simulator(&Sink::Receive, &Sink::Send, &sink);
    // Equal bounds leave nothing to chance: all five inputs are due at 1200, so only their order
    // of arrival can decide the order of delivery.
    simulator.EnableLag(200, 200);
    for (uint32_t i = 0; i < 5; ++i) simulator.Process(new NETestInput(i));
    clock.Advance(199);
    // The clock stands at 1199. This real pause gives an early delivery the chance to happen and
    // be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(sink.Received().empty()); // not due yet
    clock.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return sink.Received().size() == 5; }));
    EXPECT_EQ(sink.Received(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(LagLossSimulator, DisablingLagDeliversOrKeepsWhatIsHeld)
{
    NEManualClock clock(1000);
    Sink sink;
    NELagLossSimulator simulator(&Sink::Receive, &Sink::Send, &sink);
    simulator.EnableLag(500, 500);
    simulator.Process(new NETestInput(1));
    simulator.Process(new NETestInput(2));
    simulator.DisableLag(false);
    EXPECT_TRUE(sink.Received().empty());
    EXPECT_EQ(simulator.GetLaggedCount(), 2u);

    simulator.EnableLag(500, 500);
    simulator.Process(new NETestInput(3));
    // The clock has not moved since the start, so nothing is due. The three messages come out
    // because of the true argument, with the two kept from before ahead of the new one.
    simulator.DisableLag(true);
    EXPECT_EQ(sink.Received(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(simulator.GetLaggedCount(), 0u);

    // Held messages are released with the simulator.
    simulator.EnableLag(500, 500);
    // Left held on purpose. Locals are destroyed in reverse order, so the simulator goes first,
    // while the sink and the clock still exist.
    simulator.Process(new NETestInput(4));
}

} // namespace
