/*
 * These tests drive the one global gStartupManager: they register nodes, run them by id, all
 * together or through messages to its thread, and compare what ran with what was expected. A node
 * made by Add has Record as its task, and Record writes the task id and the thread name into the
 * fixture's Journal. Record receives nothing but the node, so it finds that journal through
 * gJournal. Because the manager outlives each test, SetUp and TearDown both empty it and restore
 * its two switches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/shell/ZVStartupManager.h"

namespace {

// What the tasks did, in order, and on which thread.
struct Journal {
    // Guards the vectors while the manager's thread records and the test thread polls through
    // Ran().
    std::mutex lock;
    std::vector<int32_t> ran;
    std::vector<std::string> threads;
    std::vector<int32_t> failing;
};
// Must point to a journal whenever a task using Record can run, as Record does not check it for
// null.
Journal* gJournal = nullptr;

// The id is logged before the result is chosen, so a task listed in failing still shows up in
// Ran().
bool Record(ZVStartupNode* node)
{
    std::lock_guard hold(gJournal->lock);
    gJournal->ran.push_back(node->GetTaskId());
    TSThread* thread = TSScheduler::GetCurrentThread();
    // A null current thread means the caller is not one of the scheduler's threads, and is logged
    // as "main".
    gJournal->threads.push_back(thread != nullptr ? thread->GetName() : std::string("main"));
    for (int32_t id : gJournal->failing)
        if (id == node->GetTaskId()) return false;
    return true;
}

std::atomic<int> gDeleted{0};
class CountedNode : public ZVStartupNode {
public:
    using ZVStartupNode::ZVStartupNode;
    ~CountedNode() override { ++gDeleted; }
};

class StartupManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gJournal = &mJournal;
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        gStartupManager.SetRunImmediately(false);
    }
    void TearDown() override
    {
        // The thread has to end first: a task still running after gJournal is cleared would go
        // through a null pointer.
        gStartupManager.Stop();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        gStartupManager.SetRunImmediately(false);
        gJournal = nullptr;
    }
    void Add(int32_t id, std::vector<int32_t> prerequisites = {})
    {
        // The manager takes over the pointer, and nothing here deletes it. With run-immediately
        // on, the task can run before AddNode returns.
        gStartupManager.AddNode(new ZVStartupNode(id, std::move(prerequisites), &Record));
    }
    std::vector<int32_t> Ran()
    {
        std::lock_guard hold(mJournal.lock);
        return mJournal.ran;
    }
    Journal mJournal;
};

TEST_F(StartupManagerTest, PrerequisitesRunFirstAndEveryNodeOnce)
{
    // The program's own chains: graphics after sounds, starting resources
    // after game variants, the effect pre-load after the unit objects and
    // the tech tree (its first prerequisite has no node).
    Add(3, {4});
    Add(4);
    Add(30, {31});
    Add(31);
    Add(2);
    Add(6, {5});
    Add(5);
    Add(50, {7, 2, 6});

    struct Step {
        int32_t run;
        // True when this very call ran the task. It is false if the task ran earlier, even as a
        // prerequisite, or if the id has no node.
        bool result;
        std::vector<int32_t> ranSoFar;
    };
    // The lists are cumulative. Running 50 with prerequisites {7, 2, 6} passes over 7, runs 2,
    // then 5 because 6 needs it, then 6 and finally 50.
    const std::vector<Step> steps = {
        {3, true, {4, 3}},
        {3, false, {4, 3}},
        {4, false, {4, 3}},
        {30, true, {4, 3, 31, 30}},
        {50, true, {4, 3, 31, 30, 2, 5, 6, 50}},
        {7, false, {4, 3, 31, 30, 2, 5, 6, 50}},
        {99, false, {4, 3, 31, 30, 2, 5, 6, 50}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(gStartupManager.RunNode(step.run), step.result) << "task " << step.run;
        EXPECT_EQ(Ran(), step.ranSoFar) << "after task " << step.run;
    }
}

TEST_F(StartupManagerTest, RunAllNodesRunsWhatIsLeftInListOrder)
{
    Add(9);
    Add(1, {9});
    Add(3, {4});
    Add(4);
    EXPECT_TRUE(gStartupManager.RunNode(4));
    gStartupManager.RunAllNodes();
    // Task 4 ran by request, so the pass over the list 9, 1, 3, 4 adds just 9, 1 and 3.
    EXPECT_EQ(Ran(), (std::vector<int32_t>{4, 9, 1, 3}));
}

TEST_F(StartupManagerTest, AFailedTaskIsReportedAndNeverRetried)
{
    mJournal.failing = {12};
    Add(12);
    Add(14, {12});
    // Discards problems left from before, so that the single one counted below belongs to task 12.
    ZVTakeStartupProblems();
    EXPECT_FALSE(gStartupManager.RunNode(12));
    const std::vector<std::string> problems = ZVTakeStartupProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("DBTerrain"), std::string::npos) << problems[0];
    // A failed task still counts as run, which is why RunAllNodes below does not repeat it.
    EXPECT_TRUE(gStartupManager.GetNode(12)->GetHasRun());
    EXPECT_TRUE(gStartupManager.RunNode(14)); // its prerequisite's failure does not stop it
    gStartupManager.RunAllNodes();
    EXPECT_EQ(Ran(), (std::vector<int32_t>{12, 14}));
}

TEST_F(StartupManagerTest, ADuplicateIdIsDroppedAndTheFirstNodeKept)
{
    gDeleted = 0;
    ZVStartupNode* first = new CountedNode(8, {}, &Record);
    gStartupManager.AddNode(first);
    // The duplicate has no task, so had it replaced the first node, the journal would stay empty.
    // It is deleted during AddNode, which makes gDeleted 1.
    gStartupManager.AddNode(new CountedNode(8, {1}, nullptr));
    gStartupManager.AddNode(nullptr);
    EXPECT_EQ(gDeleted.load(), 1);
    EXPECT_EQ(gStartupManager.GetNodeCount(), 1u);
    EXPECT_EQ(gStartupManager.GetNode(8), first);
    EXPECT_TRUE(gStartupManager.RunNode(8));
    EXPECT_EQ(Ran(), (std::vector<int32_t>{8}));
}

TEST_F(StartupManagerTest, NodeWithoutTaskSucceedsAndResetClearsIt)
{
    ZVStartupNode node(5, {1, 2}, nullptr);
    EXPECT_TRUE(node.Run());
    EXPECT_FALSE(node.Run());
    node.Reset();
    EXPECT_EQ(node.GetTaskId(), 0);
    EXPECT_FALSE(node.GetHasRun());
    EXPECT_TRUE(node.GetPrerequisites().empty());
}

TEST_F(StartupManagerTest, RunImmediatelyRunsNodesAsTheyAreAdded)
{
    Add(31);
    gStartupManager.SetRunImmediately(true);
    // Node 31 was added before the switch and is still waiting; adding 30 runs it first as a
    // prerequisite.
    Add(30, {31});
    EXPECT_EQ(Ran(), (std::vector<int32_t>{31, 30}));
    // Disabling wins over run-immediately, so node 1 is added without running.
    gStartupManager.SetEnabled(false);
    Add(1);
    EXPECT_EQ(Ran(), (std::vector<int32_t>{31, 30}));
}

TEST_F(StartupManagerTest, ADisabledManagerRunsNothing)
{
    Add(3, {4});
    Add(4);
    gStartupManager.SetEnabled(false);
    EXPECT_FALSE(gStartupManager.RunNode(3));
    gStartupManager.RunAllNodes();
    EXPECT_TRUE(Ran().empty());
}

TEST_F(StartupManagerTest, WithoutAThreadMessagesAreHandledOnTheCaller)
{
    Add(20);
    gStartupManager.Stop(); // returns at once
    // With no thread, Post handles the message before it returns, so the result can be checked
    // without polling.
    gStartupManager.Post(kzvStartupRunNode, 20, 0);
    EXPECT_EQ(Ran(), (std::vector<int32_t>{20}));
    EXPECT_EQ(mJournal.threads.back(), "main");
    EXPECT_FALSE(gStartupManager.HandleMessage(kzvStartupRunAll, 0, 0));
    EXPECT_FALSE(gStartupManager.HandleMessage(4000, 0, 0));
    EXPECT_TRUE(gStartupManager.HandleMessage(kzvStartupQuit, 0, 0));
}

TEST_F(StartupManagerTest, TheThreadRunsTasksAndEndsAfterRunningAll)
{
    Add(15);
    Add(16);
    Add(2, {15});
    gStartupManager.Start();
    gStartupManager.Start(); // a second start does nothing
    ASSERT_NE(gStartupManager.GetThread(), nullptr);
    EXPECT_EQ(gStartupManager.GetThread()->GetName(), "StartupManager");

    gStartupManager.Post(kzvStartupRunNode, 16, 0);
    gStartupManager.Post(kzvStartupRunAllAndQuit, 0, 0);
    // The wait is bounded, so a thread that hangs fails the test instead of blocking it. GetThread
    // turns null once the thread has ended by itself.
    for (int i = 0; i < 10000 && gStartupManager.GetThread() != nullptr; ++i) TSThread::Yield(1);
    ASSERT_EQ(gStartupManager.GetThread(), nullptr) << "the thread did not end";

    EXPECT_EQ(Ran(), (std::vector<int32_t>{16, 15, 2}));
    // Read without the lock, which is fine because the thread that wrote the names has ended.
    for (const std::string& name : mJournal.threads) EXPECT_EQ(name, "StartupManager");
    EXPECT_EQ(gStartupManager.GetNodeCount(), 0u);
    EXPECT_EQ(gStartupManager.GetNode(15), nullptr);
    EXPECT_FALSE(gStartupManager.RunNode(15));
}

TEST_F(StartupManagerTest, StopEndsTheThreadWithoutRunningTheRest)
{
    Add(1);
    gStartupManager.Start();
    gStartupManager.Stop();
    EXPECT_EQ(gStartupManager.GetThread(), nullptr);
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(gStartupManager.GetNodeCount(), 0u);
    // The manager can start again afterwards.
    Add(2);
    gStartupManager.Start();
    gStartupManager.Post(kzvStartupRunNode, 2, 0);
    for (int i = 0; i < 10000 && Ran().empty(); ++i) TSThread::Yield(1);
    EXPECT_EQ(Ran(), (std::vector<int32_t>{2}));
}

TEST_F(StartupManagerTest, MainThreadRequestsWaitForTheThreadsRun)
{
    // While the thread runs all nodes, a request from another thread for one
    // of them waits and then finds it already run.
    Add(1);
    Add(2);
    Add(3);
    gStartupManager.Start();
    gStartupManager.Post(kzvStartupRunAll, 0, 0);
    // Record logs before its task returns, so the third entry can appear while the run of all
    // nodes is still finishing.
    for (int i = 0; i < 10000 && Ran().size() < 3; ++i) TSThread::Yield(1);
    EXPECT_FALSE(gStartupManager.RunNode(2));
    EXPECT_EQ(Ran().size(), 3u);
}

} // namespace
