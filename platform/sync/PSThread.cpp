/*
 * Runs threads on pthreads behind reference-counted control blocks, with suspension and
 * termination built on one real-time signal. A created thread begins with two references, the
 * caller's handle and its own, and the block is freed when the last one goes. Suspending raises
 * suspendCount and, past the start gate, queues the signal; its handler parks the thread until a
 * resume brings the count to 0 and writes to resumeFd. Terminating sends the same signal with a
 * flag set, and the handler then marks the thread ended and stays there. Threads not started here
 * get a block on demand from PSOpenCurrentThread.
 */
#include "platform/sync/PSThread.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "platform/sync/PSEvent.h"
#include "platform/sync/PSMessageQueue.h"

struct PSThread {
    std::atomic<int> references{1};
    pthread_t pthread{};
    // Stays 0 until the new thread stores its own id; PSCreateThread waits for that change.
    std::atomic<uint32_t> id{0};
    bool created = false;            // started by PSCreateThread: joinable, may be terminated
    PSThreadFunction function = nullptr;
    void* argument = nullptr;

    std::atomic<int32_t> suspendCount{0};
    std::atomic<bool> inFunction{false}; // past the start gate, where signals are needed to stop it
    // Set by the signal handler alone, so a suspender can tell that the thread has really stopped.
    std::atomic<bool> parked{false};
    std::atomic<bool> ended{false};
    int resumeFd = -1;               // readable after a resume

    std::atomic<uint32_t> exitCode{kpsStillActive};
    std::atomic<uint32_t> terminateCode{0};
    std::atomic<bool> terminating{false};
    std::atomic<int> priority{0};
    PSEvent* endEvent = nullptr;
};

namespace {

// Suspension of a running thread: a real-time signal whose handler parks the
// thread until its suspend count is back to 0.
int SuspendSignal() { return SIGRTMIN + 3; }

void WaitWhileSuspended(PSThread* thread)
{
    // The count decides, not the wake-up: a resume may leave resumeFd readable after a new
    // suspension has begun, and the loop then simply waits again.
    while (thread->suspendCount.load() > 0) {
        pollfd fd{thread->resumeFd, POLLIN, 0};
        poll(&fd, 1, -1); // never restarted, so a nested wake-up is seen
        uint64_t value;
        // Empties the eventfd; left readable, it would make each later poll return at once.
        [[maybe_unused]] ssize_t got = read(thread->resumeFd, &value, sizeof value);
    }
}

void MarkEnded(PSThread* thread, uint32_t exitCode);

void OnSuspendSignal(int, siginfo_t* info, void*)
{
    // The signal can land between a failed call and the caller's look at errno, so the handler
    // must leave errno as it found it.
    const int savedErrno = errno;
    auto* thread = static_cast<PSThread*>(info->si_value.sival_ptr);
    // Tested before the suspend count, so a thread that is to be terminated does not park first.
    if (thread != nullptr && thread->terminating.load() && !thread->ended.load()) {
        // Terminated: the thread never runs again. Like the game's platform
        // it is not unwound; what it holds stays held.
        MarkEnded(thread, thread->terminateCode.load());
        for (;;) pause();
    }
    if (thread != nullptr && thread->suspendCount.load() > 0) {
        thread->parked.store(true);
        WaitWhileSuspended(thread);
        thread->parked.store(false);
    }
    errno = savedErrno;
}

void InstallSuspendHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = OnSuspendSignal;
        // SA_SIGINFO delivers the control block's pointer; SA_RESTART lets many interrupted system
        // calls carry on after the handler returns.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SuspendSignal(), &action, nullptr);
    });
}

void BlockSuspendSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SuspendSignal());
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

PSThread* NewControlBlock()
{
    auto* thread = new (std::nothrow) PSThread;
    if (thread == nullptr) return nullptr;
    thread->resumeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The end event is manually reset and starts clear, so once set it releases every waiter,
    // including those that come later.
    if (thread->resumeFd < 0 || PSCreateEvent(true, false, &thread->endEvent) != 0) {
        const int error = errno;
        if (thread->resumeFd >= 0) close(thread->resumeFd);
        delete thread;
        errno = error;
        return nullptr;
    }
    return thread;
}

void Release(PSThread* thread)
{
    // fetch_sub returns the count before the change: of two references, the first release sees 2
    // and leaves, the second sees 1 and cleans up.
    if (thread->references.fetch_sub(1) != 1) return;
    if (thread->created) {
        // The last reference is the thread's own (it detaches itself) or a
        // handle's after the thread has ended (join reaps it at once).
        if (pthread_equal(thread->pthread, pthread_self())) {
            pthread_detach(thread->pthread);
        } else {
            pthread_join(thread->pthread, nullptr);
        }
    }
    close(thread->resumeFd);
    PSCloseEvent(thread->endEvent);
    delete thread;
}

// Safe in the signal handler: atomics and a write.
void MarkEnded(PSThread* thread, uint32_t exitCode)
{
    // Done first, so that a suspend signal arriving from now on stays pending instead of running
    // the handler on a block that may soon be freed.
    BlockSuspendSignal();
    // Only the first caller gets past this, so a thread's exit code is stored once.
    if (thread->ended.exchange(true)) return;
    thread->exitCode.store(exitCode);
    // Set last: whoever it wakes already finds the ended flag and the exit code in place.
    PSSetEvent(thread->endEvent);
}

// The handle a thread keeps of itself: set by the entry of threads started
// here, made on demand for the others and given up when they end.
struct CurrentThread {
    PSThread* thread = nullptr;
    bool adopted = false;
    // Threads started here drop their own reference in Entry, so this acts on adopted ones alone
    // and reports exit code 0 for them.
    ~CurrentThread()
    {
        if (thread != nullptr && adopted) {
            MarkEnded(thread, 0);
            Release(thread);
        }
    }
};
thread_local CurrentThread tCurrent;

thread_local int tComCount = 0;


void* Entry(void* argument)
{
    auto* thread = static_cast<PSThread*>(argument);
    tCurrent.thread = thread;
    // Made before the id is published, so the creator can post messages as soon as PSCreateThread
    // returns.
    PSCreateMessageQueue();
    thread->id.store(PSGetCurrentThreadId());
    thread->id.notify_all();

    // Must come before the gate reads the count. A suspender raises the count and then reads this
    // flag, so either the gate sees the count or the suspender sees the flag and sends the signal.
    thread->inFunction.store(true);
    // The start gate: a thread created suspended waits here, with its id already known, until it
    // is resumed.
    WaitWhileSuspended(thread);
    const uint32_t exitCode = thread->function(thread->argument);
    MarkEnded(thread, exitCode);
    // The block may be gone after Release, so the thread-local pointer is cleared first.
    tCurrent.thread = nullptr;
    Release(thread);
    return nullptr;
}

} // namespace

uint32_t PSGetCurrentThreadId()
{
    // Cached per thread, so the system call is made once in each.
    thread_local const uint32_t tid = uint32_t(syscall(SYS_gettid));
    return tid;
}

int PSCreateThread(uint32_t stackSize, PSThreadFunction function, void* argument, bool suspended,
                   PSThread** outHandle, uint32_t* outId)
{
    if (function == nullptr || outHandle == nullptr) return EINVAL;
    InstallSuspendHandler();
    PSThread* thread = NewControlBlock();
    if (thread == nullptr) return errno != 0 ? errno : ENOMEM;
    thread->created = true;
    thread->function = function;
    thread->argument = argument;
    thread->suspendCount.store(suspended ? 1 : 0);
    // Set before the thread exists; otherwise one that ends quickly could free the block while
    // this function still uses it.
    thread->references.store(2); // the handle and the thread itself

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The game's platform reserves at least a megabyte for every stack and
    // takes the size given as the part committed at once.
    const size_t minimum = 1u << 20;
    // A request for 65536 bytes becomes 1048576, while one for 4 MiB stays as it is.
    pthread_attr_setstacksize(&attributes, std::max<size_t>(minimum, stackSize));
    const int error = pthread_create(&thread->pthread, &attributes, Entry, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // No thread came into being, so there is nothing to join and its reference is taken back;
        // Release then frees the block.
        thread->created = false;
        thread->references.store(1);
        Release(thread);
        return error;
    }
    // Sleeps until Entry has stored the id, so the caller receives a valid one even for a
    // suspended thread.
    thread->id.wait(0);
    *outHandle = thread;
    if (outId != nullptr) *outId = thread->id.load();
    return 0;
}

PSThread* PSOpenCurrentThread()
{
    InstallSuspendHandler();
    if (tCurrent.thread == nullptr) {
        PSThread* thread = NewControlBlock();
        if (thread == nullptr) return nullptr;
        thread->pthread = pthread_self();
        thread->id.store(PSGetCurrentThreadId());
        // This thread is already running and has no start gate to pass, so suspending it takes the
        // signal.
        thread->inFunction.store(true);
        tCurrent.thread = thread;
        tCurrent.adopted = true;
    }
    // The block's first reference belongs to the thread itself until it ends; each call adds one
    // for the caller to close.
    return PSDuplicateThreadHandle(tCurrent.thread);
}

PSThread* PSDuplicateThreadHandle(PSThread* thread)
{
    if (thread != nullptr) thread->references.fetch_add(1);
    return thread;
}

void PSCloseThread(PSThread* thread)
{
    if (thread != nullptr) Release(thread);
}

uint32_t PSGetThreadId(const PSThread* thread) { return thread != nullptr ? thread->id.load() : 0; }

uint32_t PSGetExitCode(const PSThread* thread) { return thread->exitCode.load(); }

PSEvent* PSGetThreadEndEvent(PSThread* thread) { return thread->endEvent; }

int32_t PSSuspendThread(PSThread* thread)
{
    if (thread == nullptr || thread->ended.load()) {
        errno = ESRCH;
        return -1;
    }
    const int32_t previous = thread->suspendCount.fetch_add(1);
    // A count that was already above 0 needs no second signal, and a thread that has not reached
    // its function is stopped by the start gate.
    if (previous != 0 || !thread->inFunction.load()) return previous;

    sigval value;
    value.sival_ptr = thread;
    const int error = pthread_sigqueue(thread->pthread, SuspendSignal(), value);
    if (error != 0) {
        // No signal was queued, so the count is taken back.
        thread->suspendCount.fetch_sub(1);
        errno = error;
        return -1;
    }
    if (pthread_equal(thread->pthread, pthread_self())) return previous; // resumed by now
    // Looks up to 10000 times, 0.1 ms apart, for about a second or more, because queuing the
    // signal does not mean that the thread has stopped yet.
    for (int i = 0; i < 10000 && !thread->parked.load(); ++i) {
        if (thread->ended.load()) {
            errno = ESRCH;
            return -1;
        }
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
    if (!thread->parked.load()) {
        errno = EAGAIN;
        return -1;
    }
    return previous;
}

int32_t PSResumeThread(PSThread* thread)
{
    if (thread == nullptr) {
        errno = ESRCH;
        return -1;
    }
    int32_t count = thread->suspendCount.load();
    do {
        if (count <= 0) return 0;
    } while (!thread->suspendCount.compare_exchange_weak(count, count - 1));
    // Only the step from 1 to 0 wakes the thread. With a count of 2 the call returns 2, leaves 1
    // and the thread stays parked.
    if (count == 1) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(thread->resumeFd, &one, sizeof one);
    }
    return count;
}

int PSTerminateThread(PSThread* thread, uint32_t exitCode)
{
    // Adopted threads, which were not started by PSCreateThread, are refused.
    if (thread == nullptr || !thread->created) return EINVAL;
    if (thread->ended.load()) return 0;
    // Stored before the flag is raised, since the handler reads the code as soon as it sees the
    // flag.
    thread->terminateCode.store(exitCode);
    // Of several callers one sends the signal; the others return 0 without waiting for the end.
    if (thread->terminating.exchange(true)) return 0;
    sigval value;
    value.sival_ptr = thread;
    const int error = pthread_sigqueue(thread->pthread, SuspendSignal(), value);
    if (error != 0) {
        // Cleared so that a later call can try again.
        thread->terminating.store(false);
        return error;
    }
    // Wake it from a suspension, so that the signal is taken at once.
    if (thread->suspendCount.exchange(0) > 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(thread->resumeFd, &one, sizeof one);
    }
    // Returns once the thread has stopped for good.
    for (int i = 0; i < 10000 && !thread->ended.load(); ++i) {
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
    // EAGAIN says that the thread had not ended after about a second of looking.
    return thread->ended.load() ? 0 : EAGAIN;
}

int PSSetThreadPriority(PSThread* thread, int priority)
{
    switch (priority) {
    case -15: case -2: case -1: case 0: case 1: case 2: case 15: break;
    default: return EINVAL;
    }
    if (thread == nullptr) return EINVAL;
    // Kept for PSGetThreadPriority; no scheduling call is made.
    thread->priority.store(priority);
    return 0;
}

int PSGetThreadPriority(const PSThread* thread) { return thread != nullptr ? thread->priority.load() : 0; }

int PSSetThreadName(PSThread* thread, const char* name)
{
    if (thread == nullptr || name == nullptr) return EINVAL;
    // Linux thread names hold 15 characters and a terminator. A longer name is cut here, as
    // pthread_setname_np would refuse it.
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "%s", name);
    return pthread_setname_np(thread->pthread, shortName);
}

int PSSetThreadNameById(uint32_t threadId, const char* name)
{
    if (name == nullptr) return EINVAL;
    char path[64];
    // This directory lists the threads of this process, so an unknown id fails in open and gives
    // its errno value.
    std::snprintf(path, sizeof path, "/proc/self/task/%u/comm", threadId);
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char shortName[16];
    const int length = std::snprintf(shortName, sizeof shortName, "%s", name);
    // snprintf returns the uncut length: a name of 20 characters gives 20, of which 15 are in the
    // buffer.
    const ssize_t written = write(fd, shortName, size_t(std::min(length, 15)));
    const int error = written < 0 ? errno : 0;
    close(fd);
    return error;
}

void PSSleep(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000;
    // Starting at .7 s, a sleep of 1500 ms adds one second and makes 1200000000 ns, which is
    // carried over to 200000000 ns and one more second.
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    // The deadline is absolute, so sleeping again after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// Counts per thread: the first call returns 0 and nested ones return 1.
long PSCoInitialize() { return tComCount++ == 0 ? 0 : 1; }

void PSCoUninitialize()
{
    // A surplus call at 0 is ignored, so the count cannot turn negative.
    if (tComCount > 0) --tComCount;
}

int PSCoInitializeCount() { return tComCount; }
