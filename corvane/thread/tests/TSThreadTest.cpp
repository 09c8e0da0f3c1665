/*
 * Checks thread creation, message posting and receiving, suspension, termination, naming and
 * priorities through TSScheduler and TSThread. Most tests hand a loop function to CreateThread,
 * steer the thread with calls such as Post, Suspend or Terminate, and poll with WaitUntil, since
 * the effect happens on another thread. What a worker saw comes back through atomics or a locked
 * list. A started thread has ended before DestroyThread is called, because a running one could
 * still touch objects on the test's stack.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UShutdown.h"
#include "platform/sync/PSMessageQueue.h"
#include "platform/sync/PSThread.h"

namespace {

using namespace std::chrono_literals;

// Makes a message payload out of a number. The pointer is carried and compared, never
// dereferenced.
void* P(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Polls about once a millisecond until the condition holds or the limit passes. The condition is
// tested before the clock, so even a limit of zero tries it once.
template <typename Condition> bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A thread loop as the engine writes them: drain the queue, note what came,
// end on quit, else sleep 1 ms.
struct Worker {
    // Guards received, which the worker appends to while the test counts it.
    std::mutex lock;
    std::vector<std::pair<uint32_t, uintptr_t>> received;
    std::atomic<bool> foundItself{false};
    // The -1 start values differ from the results the test expects, so a worker that never got as
    // far as setting them cannot pass.
    std::atomic<int> comCount{-1};
    std::atomic<long> secondComInitialize{-1};

    size_t Count()
    {
        std::lock_guard<std::mutex> held(lock);
        return received.size();
    }

    static uint32_t Main(void* argument)
    {
        auto* self = static_cast<Worker*>(argument);
        // The count is read before the extra PSCoInitialize, so it shows what was set up for the
        // thread before Main began. The uninitialize below balances that extra call.
        self->comCount = PSCoInitializeCount();
        self->secondComInitialize = PSCoInitialize();
        PSCoUninitialize();
        TSThread* me = TSScheduler::GetCurrentThread();
        self->foundItself = me != nullptr && me->GetThreadId() == PSGetCurrentThreadId();
        for (;;) {
            uint32_t id;
            void* first;
            void* second;
            while (me->Receive(id, first, second) == keseOK) {
                std::lock_guard<std::mutex> held(self->lock);
                self->received.emplace_back(id, reinterpret_cast<uintptr_t>(first));
                // Quit is recorded before the loop ends, so it is the last entry in received. The
                // 7 comes out as the thread's exit code.
                if (id == ktsQuitMessage) return 7;
            }
            TSThread::Yield(1);
        }
    }
};

// Filled by the hook while Receive runs. It has no lock because the test calls Receive and reads
// the list on one thread.
std::vector<PSMessage> sDispatched;
void RecordDispatch(const PSMessage& message) { sDispatched.push_back(message); }

} // namespace

// The fourth Post argument lists the id as pending, and the fifth drops the message if that id is
// already listed. Of the four posts before Resume, P(2) is dropped while P(1), P(3) and P(4)
// remain, hence the count of 3.
TEST(TSThread, MessagesArriveInOrderAndTrackedDuplicatesAreDropped)
{
    Worker worker;
    TSThread* thread = nullptr;
    // Created suspended, so the early posts are queued before the worker can receive 1025 and take
    // it off the pending list.
    ASSERT_EQ(TSScheduler::CreateThread(thread, Worker::Main, &worker, 0, true), keseOK);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->IsSuspended());
    EXPECT_FALSE(thread->IsTerminated());

    // Before the thread receives anything.
    EXPECT_EQ(thread->Post(1025, P(1), nullptr, true, true), keseOK);
    EXPECT_EQ(thread->Post(1025, P(2), nullptr, true, true), keseOK);  // pending: dropped
    EXPECT_EQ(thread->Post(1026, P(3), nullptr, false, false), keseOK);
    EXPECT_EQ(thread->Post(1025, P(4), nullptr, true, false), keseOK); // delivered, listed twice
    EXPECT_EQ(thread->Resume(), keseOK);
    EXPECT_FALSE(thread->IsSuspended());
    // Waiting for the third message makes sure 1025 has been received; otherwise P(5) could be
    // dropped as a duplicate.
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 3; }));

    // Received, so no longer pending: posted again.
    thread->Post(1025, P(5), nullptr, true, true);
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 4; }));
    thread->Post(ktsQuitMessage, P(6), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return thread->IsTerminated(); }));
    EXPECT_EQ(thread->GetExitCode(), 7ul);

    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {1025, 1}, {1026, 3}, {1025, 4}, {1025, 5}, {ktsQuitMessage, 6}};
    // The worker has ended by now, so its list is read without the lock.
    EXPECT_EQ(worker.received, expected);
    EXPECT_TRUE(worker.foundItself.load());
    EXPECT_EQ(worker.comCount.load(), 1);          // initialised for the thread
    EXPECT_EQ(worker.secondComInitialize.load(), 1); // already initialised
    EXPECT_EQ(TSScheduler::DestroyThread(thread), keseOK);
}

TEST(TSThread, WindowMessagesAreDispatchedNotHandedOver)
{
    TSThread* self = nullptr;
    // This overload wraps the calling thread from its handle and id, so the test can call Receive
    // itself and look at the result at once.
    ASSERT_EQ(TSScheduler::CreateThread(self, PSOpenCurrentThread(), PSGetCurrentThreadId(), false), keseOK);
    ASSERT_EQ(TSScheduler::GetCurrentThread(), self);
    sDispatched.clear();
    PSSetMessageHooks(nullptr, RecordDispatch);

    uint32_t id = 0;
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_EQ(self->Receive(id, first, second), 3); // empty

    // An id below 1024 posted to the thread itself, nothing tracked pending.
    self->Post(100, P(1), P(2), false, false);
    EXPECT_EQ(self->Receive(id, first, second), 3);
    ASSERT_EQ(sDispatched.size(), 1u);
    EXPECT_EQ(sDispatched[0].message, 100u);
    EXPECT_EQ(sDispatched[0].lParam, 2);

    // A window message while a tracked id is pending: dispatched, and handed
    // over too.
    int window = 0;
    ASSERT_EQ(PSPostWindowMessage(PSGetCurrentThreadId(), &window, 15, 9, 0), 0);
    // With 1030 listed as pending, the next Receive also returns the window message, which was
    // posted first and so comes out first. 1030 itself does not reach the hook, as the dispatch
    // count of 3 below shows.
    self->Post(1030, P(3), nullptr);
    EXPECT_EQ(self->Receive(id, first, second), keseOK);
    EXPECT_EQ(id, 15u);
    EXPECT_EQ(first, P(9));
    ASSERT_EQ(sDispatched.size(), 2u);
    EXPECT_EQ(sDispatched[1].window, &window);
    EXPECT_EQ(self->Receive(id, first, second), keseOK);
    EXPECT_EQ(id, 1030u);
    EXPECT_EQ(first, P(3));
    // A window message with an id from 1024 up is still a window message.
    ASSERT_EQ(PSPostWindowMessage(PSGetCurrentThreadId(), &window, 2000, 0, 0), 0);
    EXPECT_EQ(self->Receive(id, first, second), 3);
    EXPECT_EQ(sDispatched.size(), 3u);

    // Quit is handed over even with nothing pending.
    self->Post(ktsQuitMessage, nullptr, nullptr, false, false);
    EXPECT_EQ(self->Receive(id, first, second), keseOK);
    EXPECT_EQ(id, ktsQuitMessage);
    EXPECT_EQ(sDispatched.size(), 3u);

    // The hook would outlive the test, so it is taken out again.
    PSSetMessageHooks(nullptr, nullptr);
    EXPECT_EQ(TSScheduler::DestroyThread(self), keseOK);
}

namespace {
// Progress counter of Spin: it moves while the thread runs and stands still while it is suspended.
std::atomic<long> sSpins{0};
uint32_t Spin(void* stop)
{
    while (!static_cast<std::atomic<bool>*>(stop)->load()) {
        ++sSpins;
        TSThread::Yield(0);
    }
    return 0;
}
} // namespace

TEST(TSThread, SuspendCountsAndStopsTheThread)
{
    std::atomic<bool> stop{false};
    TSThread* thread = nullptr;
    ASSERT_EQ(TSScheduler::CreateThread(thread, Spin, &stop), keseOK);
    ASSERT_TRUE(WaitUntil([] { return sSpins.load() > 100; }));
    EXPECT_EQ(thread->Resume(), 2); // was running

    // Suspensions nest: after two Suspend calls the first Resume leaves the thread stopped and the
    // second lets it run.
    EXPECT_EQ(thread->Suspend(), keseOK);
    EXPECT_EQ(thread->Suspend(), keseOK);
    EXPECT_TRUE(thread->IsSuspended());
    const long frozen = sSpins.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sSpins.load(), frozen);
    EXPECT_EQ(thread->Resume(), keseOK);
    EXPECT_TRUE(thread->IsSuspended()); // suspended twice
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sSpins.load(), frozen);
    EXPECT_EQ(thread->Resume(), keseOK);
    EXPECT_FALSE(thread->IsSuspended());
    EXPECT_TRUE(WaitUntil([&] { return sSpins.load() > frozen + 100; }));
    EXPECT_EQ(thread->Resume(), 2);

    // The thread reads stop from this stack frame, so it must have ended before the test returns.
    stop = true;
    ASSERT_TRUE(WaitUntil([&] { return thread->IsTerminated(); }));
    EXPECT_EQ(thread->GetExitCode(), 0ul);
    EXPECT_EQ(thread->Suspend(), 1); // it has ended
    EXPECT_EQ(TSScheduler::DestroyThread(thread), keseOK);
}

namespace {
// The 5 would be the exit code if the wait returned, so the 0 the test expects shows that the
// thread was ended inside it.
uint32_t WaitForEver(void* event)
{
    static_cast<TSEvent*>(event)->Wait(0xFFFFFFFFul);
    return 5;
}
} // namespace

TEST(TSThread, TerminateEndsABlockedThreadWithCodeZero)
{
    TSEvent* never = nullptr;
    ASSERT_EQ(TSScheduler::CreateEventA(never), keseOK);
    TSThread* thread = nullptr;
    ASSERT_EQ(TSScheduler::CreateThread(thread, WaitForEver, never), keseOK);
    // Gives the thread time to reach the wait, so that Terminate meets it blocked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thread->GetExitCode(), ktsStillActive);
    EXPECT_EQ(thread->Terminate(), keseOK);
    ASSERT_TRUE(WaitUntil([&] { return thread->IsTerminated(); }));
    EXPECT_EQ(thread->GetExitCode(), 0ul);
    EXPECT_EQ(TSScheduler::DestroyThread(thread), keseOK);
    TSScheduler::DestroyEvent(never);
}

TEST(TSThread, NamesPrioritiesAndTheSchedulersList)
{
    Worker worker;
    TSThread* thread = nullptr;
    // Created suspended so that the thread stays alive, with its entry under /proc, while the name
    // is read.
    ASSERT_EQ(TSScheduler::CreateThread(thread, Worker::Main, &worker, 64 * 1024, true), keseOK);
    EXPECT_EQ(thread->GetName(), "");
    thread->SetName("SaveLoadManagerThread");
    EXPECT_EQ(thread->GetName(), "SaveLoadManagerThread");
    std::string shown;
    std::ifstream("/proc/self/task/" + std::to_string(thread->GetThreadId()) + "/comm") >> shown;
    // Linux keeps at most 15 characters of a thread name, so the 21 of SaveLoadManagerThread are
    // cut, while GetName above returned them all.
    EXPECT_EQ(shown, "SaveLoadManager");
    TSThread::SetThreadName(thread->GetThreadId(), "CommRecv");
    std::ifstream("/proc/self/task/" + std::to_string(thread->GetThreadId()) + "/comm") >> shown;
    EXPECT_EQ(shown, "CommRecv");

    EXPECT_EQ(thread->GetPriority(), 0);
    EXPECT_EQ(thread->SetPriority(15), keseOK);
    EXPECT_EQ(thread->GetPriority(), 15);
    // A refused priority returns 1 and leaves the earlier 15 in force.
    EXPECT_EQ(thread->SetPriority(7), 1);
    EXPECT_EQ(thread->GetPriority(), 15);

    // This test's own thread is unknown to the scheduler.
    EXPECT_EQ(TSScheduler::GetCurrentThread(), nullptr);
    EXPECT_EQ(TSScheduler::GetCurrentThreadIndex(), 0xFFFFFFFFul);

    // Posted while the thread is still suspended; the message waits in the queue and ends the loop
    // after Resume.
    thread->Post(ktsQuitMessage, nullptr, nullptr);
    thread->Resume();
    ASSERT_TRUE(WaitUntil([&] { return thread->IsTerminated(); }));
    EXPECT_EQ(TSScheduler::DestroyThread(nullptr), keseOK);
    EXPECT_EQ(TSScheduler::DestroyThread(thread), keseOK);
    EXPECT_EQ(TSScheduler::DestroyThread(thread), 3); // no longer listed
}

TEST(TSThread, PostingToAnEndedThreadGivesUp)
{
    Worker worker;
    TSThread* thread = nullptr;
    ASSERT_EQ(TSScheduler::CreateThread(thread, Worker::Main, &worker), keseOK);
    thread->Post(ktsQuitMessage, nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return thread->IsTerminated(); }));
    // The queue is waited for separately, since the post below must find it gone, not merely the
    // thread marked as ended.
    ASSERT_TRUE(WaitUntil([&] { return !PSHasMessageQueue(thread->GetThreadId()); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thread->Post(1025, nullptr, nullptr, true, true), keseOK);
    // Giving up must be quick: a post that kept retrying would run past this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // Nothing was listed as pending, so the same id may be posted again.
    EXPECT_EQ(thread->Post(1025, nullptr, nullptr, true, true), keseOK);
    EXPECT_EQ(TSScheduler::DestroyThread(thread), keseOK);
}

TEST(TSInitialize, WrapsTheCallingThreadUntilShutdown)
{
    EXPECT_EQ(TSScheduler::GetCurrentThread(), nullptr);
    ASSERT_EQ(TSInitialize(), keseOK);
    TSThread* main = TSScheduler::GetCurrentThread();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetThreadId(), PSGetCurrentThreadId());
    EXPECT_EQ(TSScheduler::GetCurrentThreadIndex(), TSScheduler::GetThreadCount() - 1);
    EXPECT_EQ(main->GetExitCode(), ktsStillActive);

    // Another thread may post to it before it ever received.
    std::thread poster([&] { main->Post(1100, P(42), nullptr); });
    // Joining first puts the message in the queue before the single Receive below, which does not
    // wait for one.
    poster.join();
    uint32_t id = 0;
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_EQ(main->Receive(id, first, second), keseOK);
    EXPECT_EQ(id, 1100u);
    EXPECT_EQ(first, P(42));

    // Shutdown takes the wrapper off the calling thread, so main is not used after it.
    UShutdown(true, false);
    EXPECT_EQ(TSScheduler::GetCurrentThread(), nullptr);
}
