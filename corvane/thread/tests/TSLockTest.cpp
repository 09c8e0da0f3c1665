/*
 * Tests critical sections, events, reader/writer locks and the classes that own them, partly on
 * one thread with waits of zero and partly with helper threads. That a thread is still kept out is
 * checked after a short sleep, which gives it time to reach the lock. Objects are destroyed only
 * after the threads that use them have been joined. Creation failures are forced by
 * LeaveFreeDescriptors, which uses up the process's descriptors and therefore runs inside
 * EXPECT_EXIT and EXPECT_DEATH. A wait result of 17 means that the time ran out.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSCriticalSectionLock.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSEventWrapper.h"
#include "corvane/thread/TSLockable.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"

namespace {

using namespace std::chrono_literals;
constexpr unsigned long kForever = 0xFFFFFFFFul;

TSEvent* MakeEvent(bool manual)
{
    TSEvent* event = nullptr;
    // An expectation does not end the function, so after a failed creation the caller gets null.
    EXPECT_EQ(TSScheduler::CreateEventA(event, manual), keseOK);
    return event;
}

// Leaves exactly `free` descriptors available to the process, so that the
// next eventfd calls beyond them fail with EMFILE. Only for child processes.
void LeaveFreeDescriptors(int free)
{
    // The entries . and .. parse as 0 and do not disturb the maximum.
    int highest = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
        closedir(dir);
    }
    // The limit is one above the highest number allowed. With 5 as the highest in use and one to
    // leave free it is 7, so numbers up to 6 can be opened.
    rlimit limit{rlim_t(highest + 1 + free), rlim_t(highest + 1 + free)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(90);
    std::vector<int> fillers;
    // Opens until the limit refuses, which also fills gaps below the highest number. Closing some
    // of these again then leaves an exact count free.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    for (int i = 0; i < free; ++i) {
        if (fillers.empty()) std::_Exit(91);
        close(fillers.back());
        // Removing the number from the list closes nothing; the fillers still listed stay open
        // after the function returns, which keeps the descriptors scarce.
        fillers.pop_back();
    }
}

} // namespace

TEST(TSCriticalSection, RecursiveEntryKeepsTheOwnerUntilTheLastLeave)
{
    TSCriticalSection* section = nullptr;
    ASSERT_EQ(TSScheduler::CreateCriticalSection(section), keseOK);
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->GetIsLocked());

    section->Enter();
    section->Enter();
    section->Leave();
    // Entered twice and left once, so this thread still owns the section.
    EXPECT_TRUE(section->GetIsLocked());
    EXPECT_TRUE(section->GetDoesMyThreadHaveThisLocked());

    // Both start with the opposite of the value expected, so they pass only if the other thread
    // really wrote them.
    bool lockedElsewhere = false;
    bool mineElsewhere = true;
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lockedElsewhere = section->GetIsLocked();
        mineElsewhere = section->GetDoesMyThreadHaveThisLocked();
        section->Enter(); // waits for the last Leave below
        entered = true;
        EXPECT_TRUE(section->GetDoesMyThreadHaveThisLocked());
        section->Leave();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(section->GetDoesMyThreadHaveThisLocked());
    section->Leave();
    // The join also makes the two plain bools, written by the other thread, readable here.
    other.join();
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_FALSE(mineElsewhere);
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(section->GetIsLocked());
    EXPECT_FALSE(section->GetDoesMyThreadHaveThisLocked());
    TSScheduler::DestroyCriticalSection(section);
}

TEST(TSEvent, WaitOfZeroByKindAndState)
{
    // Each case waits twice, because only the second wait tells the two kinds of set event apart.
    struct Case {
        bool manual;
        bool set;
        long firstWait;
        long secondWait;
    } cases[] = {
        {true, false, 17, 17},
        {false, false, 17, 17},
        {true, true, 0, 0},   // stays set
        {false, true, 0, 17}, // the wait cleared it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " set " << c.set);
        TSEvent* event = MakeEvent(c.manual);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetIsManuallyReset(), c.manual);
        EXPECT_NE(static_cast<void*>(*event), nullptr);
        if (c.set) {
            EXPECT_EQ(event->Set(), keseOK);
        }
        EXPECT_EQ(event->Wait(0), c.firstWait);
        EXPECT_EQ(event->Wait(0), c.secondWait);
        // Also run on events that are already clear, where it has to succeed as well.
        EXPECT_EQ(event->Clear(), keseOK);
        EXPECT_EQ(event->Wait(0), 17);
        TSScheduler::DestroyEvent(event);
    }
}

TEST(TSEvent, SettingTwiceIsStillOneSetForAnAutomaticEvent)
{
    TSEvent* event = MakeEvent(false);
    event->Set();
    event->Set();
    EXPECT_EQ(event->Wait(0), keseOK);
    EXPECT_EQ(event->Wait(0), 17);
    TSScheduler::DestroyEvent(event);
}

TEST(TSEvent, TimedWaitEndsWhenAnotherThreadSets)
{
    TSEvent* event = MakeEvent(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event->Wait(30), 17);
    // Allows 1 ms less than the 30 asked for, as rounding can end the wait slightly early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 29ms);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event->Set();
    });
    // There is no timeout here, so only the setter thread can end this wait.
    EXPECT_EQ(event->Wait(kForever), keseOK);
    setter.join();
    TSScheduler::DestroyEvent(event);
}

TEST(TSEvent, AutomaticEventReleasesOneWaiterPerSet)
{
    TSEvent* event = MakeEvent(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // A long limit in place of kForever: if a Set were lost, the test would fail and not
            // hang.
            if (event->Wait(20000) == keseOK) ++released;
        });
    }
    // Gives the three threads time to be waiting before the first Set.
    std::this_thread::sleep_for(30ms);
    for (int expected = 1; expected <= 3; ++expected) {
        event->Set();
        // Polls for up to about two seconds, so a slow machine does not fail the test.
        for (int i = 0; i < 400 && released.load() < expected; ++i) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(20ms); // time for a second waiter to slip through, were it able to
        EXPECT_EQ(released.load(), expected);
    }
    for (std::thread& t : waiters) t.join();
    // Three sets released three waiters, so none is left over.
    EXPECT_EQ(event->Wait(0), 17);
    TSScheduler::DestroyEvent(event);
}

TEST(TSEvent, WaitForAnyTakesTheFirstSetEventAndResetsOnlyIt)
{
    TSEvent* events[4] = {MakeEvent(false), MakeEvent(false), MakeEvent(true), MakeEvent(false)};
    // 99 is no valid index; finding it unchanged shows that a timeout does not write the index.
    unsigned long index = 99;

    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), 17);
    EXPECT_EQ(index, 99ul);

    // Set in the reverse of array order, to show that the position in the array decides and not
    // the time of setting.
    events[3]->Set();
    events[1]->Set();
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), keseOK);
    EXPECT_EQ(index, 1ul);
    EXPECT_EQ(events[1]->Wait(0), 17);               // reset by the wait
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), keseOK);
    EXPECT_EQ(index, 3ul);                           // was left set
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), 17);

    // A manually reset event before an automatic one: the automatic one stays set.
    events[2]->Set();
    events[3]->Set();
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), keseOK);
    EXPECT_EQ(index, 2ul);
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), keseOK);
    // The wait left event 2 set, so the same index comes back.
    EXPECT_EQ(index, 2ul);
    // With event 2 out of the way, event 3 is reported, still set from before.
    events[2]->Clear();
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 0, index), keseOK);
    EXPECT_EQ(index, 3ul);

    // A wait that is already under way ends on the event set later.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        events[0]->Set();
    });
    // All four events are clear at this point, so the wait blocks until the thread sets the first.
    EXPECT_EQ(TSEvent::WaitForAny(events, 4, 2000, index), keseOK);
    EXPECT_EQ(index, 0ul);
    setter.join();

    // An empty list is refused with 10 at once and is not treated as a timeout.
    EXPECT_EQ(TSEvent::WaitForAny(events, 0, 0, index), 10);
    for (TSEvent* e : events) TSScheduler::DestroyEvent(e);
}

TEST(TSScheduler, DestroyingNullIsIgnored)
{
    TSScheduler::DestroyCriticalSection(nullptr);
    TSScheduler::DestroyEvent(nullptr);
    TSScheduler::DestroyReadWriteLock(nullptr);
}

TEST(TSScheduler, ReadWriteLockCleansUpWhenItsSecondEventFails)
{
    // Runs in a child process, as the lowered limit would break later tests. The one free
    // descriptor goes to the write gate, so the read gate fails with EMFILE and the result is 1.
    // The sentinel is an address that is compared and not followed; it shows that the
    // out-parameter was left alone. The different exit codes tell which check failed.
    EXPECT_EXIT(
        {
            LeaveFreeDescriptors(1);
            TSReadWriteLock* sentinel = reinterpret_cast<TSReadWriteLock*>(0x1234);
            TSReadWriteLock* lock = sentinel;
            if (TSScheduler::CreateReadWriteLock(lock) != 1) std::_Exit(1);
            if (lock != sentinel) std::_Exit(2);
            if (ESGetNativeError() != EMFILE) std::_Exit(3);
            // The first event's descriptor was given back.
            TSEvent* event = nullptr;
            if (TSScheduler::CreateEventA(event) != keseOK) std::_Exit(4);
            TSScheduler::DestroyEvent(event);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TSSchedulerDeathTest, OwnersVerifyTheirCreation)
{
    // ES_VERIFY prints the text of its expression, so the patterns depend on the exact spelling in
    // the constructors. The double backslashes escape the parentheses in the regular expression.
    EXPECT_DEATH(
        {
            LeaveFreeDescriptors(0);
            TSEventWrapper wrapper;
        },
        "Verification failure \\(TSScheduler::CreateEvent\\(this->mEvent\\) == keseOK\\)");
    // One free descriptor is enough for the first event of the lock but not for the second, so
    // creation fails midway.
    EXPECT_DEATH(
        {
            { TSLockable primer; } // the sanitizer's type check needs descriptors on its first look
            LeaveFreeDescriptors(1);
            TSLockable lockable;
        },
        "Verification failure \\(TSScheduler::CreateReadWriteLock\\(this->mLock\\) == keseOK\\)");
}

TEST(TSOwners, OwnTheirObjects)
{
    TSCriticalSectionLock sectionLock;
    ASSERT_NE(sectionLock.mLock, nullptr);
    sectionLock.Lock();
    EXPECT_TRUE(sectionLock.mLock->GetDoesMyThreadHaveThisLocked());
    sectionLock.Unlock();
    EXPECT_FALSE(sectionLock.mLock->GetIsLocked());

    TSEventWrapper wrapper;
    ASSERT_NE(wrapper.GetEvent(), nullptr);
    EXPECT_TRUE(wrapper.GetEvent()->GetIsManuallyReset());

    // Const on purpose: the read calls are const members, so a const object can still be
    // read-locked.
    const TSLockable lockable;
    lockable.ReadLock();
    // The same thread takes the read lock twice, which only raises the count; each ReadLock needs
    // its own ReadUnlock.
    lockable.ReadLock();
    EXPECT_EQ(lockable.mLock->GetReadLockCount(), 2);
    lockable.ReadUnlock();
    lockable.ReadUnlock();
    EXPECT_EQ(lockable.mLock->GetReadLockCount(), 0);
}

TEST(TSReadWriteLock, ReadersShareAndAWriterWaitsForBoth)
{
    TSReadWriteLock* lock = nullptr;
    ASSERT_EQ(TSScheduler::CreateReadWriteLock(lock), keseOK);

    std::atomic<int> readersIn{0};
    // Manually reset, so that the one Set below lets both readers go.
    TSEvent* release = MakeEvent(true);
    auto reader = [&] {
        lock->ReadLock();
        ++readersIn;
        release->Wait(kForever);
        // Counted down before the unlock, so a writer that gets in only after the last unlock has
        // to see 0.
        --readersIn;
        lock->ReadUnlock();
    };
    std::thread r1(reader), r2(reader);
    for (int i = 0; i < 200 && readersIn.load() < 2; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(readersIn.load(), 2);
    EXPECT_EQ(lock->GetReadLockCount(), 2);

    std::atomic<bool> writing{false};
    // Starts at -1, so the 0 expected at the end proves that the writer ran.
    int readersSeenByWriter = -1;
    std::thread writer([&] {
        lock->WriteLock();
        readersSeenByWriter = readersIn.load();
        writing = true;
        lock->WriteUnlock();
    });
    std::this_thread::sleep_for(50ms);
    // Both readers are still waiting for release, so the writer cannot have passed the write gate.
    EXPECT_FALSE(writing.load());
    release->Set();
    r1.join();
    r2.join();
    writer.join();
    EXPECT_TRUE(writing.load());
    EXPECT_EQ(readersSeenByWriter, 0);
    TSScheduler::DestroyEvent(release);
    TSScheduler::DestroyReadWriteLock(lock);
}

TEST(TSReadWriteLock, ReaderWaitsForTheWriter)
{
    TSReadWriteLock* lock = nullptr;
    ASSERT_EQ(TSScheduler::CreateReadWriteLock(lock), keseOK);
    lock->WriteLock();
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        lock->ReadLock();
        reading = true;
        lock->ReadUnlock();
    });
    // Time for the reader to reach the lock; as the first reader it waits at the write gate, which
    // this thread's WriteLock has cleared.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(reading.load());
    // Called on the thread that took the write lock, since the critical section inside belongs to
    // that thread.
    lock->WriteUnlock();
    reader.join();
    EXPECT_TRUE(reading.load());
    EXPECT_EQ(lock->GetReadLockCount(), 0);
    TSScheduler::DestroyReadWriteLock(lock);
}

// Readers coming and going back to back while writers wait: a writer must
// never be inside together with a reader or another writer.
TEST(TSReadWriteLock, WritersStayExclusiveUnderChurn)
{
    // Four readers and two writers count themselves while inside the lock, and each thread checks
    // the other side's count.
    TSReadWriteLock* lock = nullptr;
    ASSERT_EQ(TSScheduler::CreateReadWriteLock(lock), keseOK);
    std::atomic<int> readers{0}, writers{0}, violations{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // The limit on rounds matters: readers are preferred, so endless ones could keep the
            // writers out and the first joins below would not return.
            for (int n = 0; n < 3000 && !stop; ++n) {
                lock->ReadLock();
                ++readers;
                if (writers.load() != 0) ++violations;
                --readers;
                lock->ReadUnlock();
                // Yielding now and then helps the read count fall to 0, which is when a writer can
                // get in.
                if (n % 8 == 0) std::this_thread::yield();
            }
        });
    }
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 300; ++n) {
                lock->WriteLock();
                // A result other than 1 means that a second writer is inside.
                if (++writers != 1 || readers.load() != 0) ++violations;
                // Offers the processor to others while the lock is held, so a reader that could
                // slip in gets the chance to do so before the second check.
                std::this_thread::yield();
                if (readers.load() != 0) ++violations;
                --writers;
                lock->WriteUnlock();
            }
        });
    }
    // Threads 4 and 5 are the writers. They are joined first, so readers compete with them until
    // the last write, and stop then ends the remaining reader rounds.
    for (size_t i = 4; i < threads.size(); ++i) threads[i].join();
    stop = true;
    for (size_t i = 0; i < 4; ++i) threads[i].join();
    EXPECT_EQ(violations.load(), 0);
    // As many unlocks as locks: a count other than 0 would mean that a reader's entry or exit was
    // lost.
    EXPECT_EQ(lock->GetReadLockCount(), 0);
    TSScheduler::DestroyReadWriteLock(lock);
}
