/*
 * Builds events on eventfd counters and runs every wait through one ppoll loop. Setting an event
 * adds 1 to its counter, which makes the descriptor readable; resetting or consuming it reads the
 * counter back to 0. The two event waits wrap their arguments in wait items and hand them to
 * PSWaitForAny.
 */
#include "platform/sync/PSEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>

struct PSEvent {
    int fd;
    bool manualReset;
};

namespace {

int64_t MonotonicNanoseconds()
{
    // This clock does not jump when the system time is set, so deadlines stay true.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Takes an automatically reset event's set state; false when another waiter
// took it first.
bool Consume(PSEvent* event)
{
    // The read takes the whole counter: after two sets it yields 2 and leaves 0, so both sets
    // together release one waiter.
    uint64_t value;
    return read(event->fd, &value, sizeof value) == sizeof value;
}

} // namespace

int PSCreateEvent(bool manualReset, bool initiallySet, PSEvent** outEvent)
{
    // Without EFD_NONBLOCK, Consume and PSResetEvent would hang on an event that is already clear.
    int fd = eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return errno;
    PSEvent* event = new (std::nothrow) PSEvent{fd, manualReset};
    if (event == nullptr) {
        close(fd);
        return ENOMEM;
    }
    *outEvent = event;
    return 0;
}

void PSCloseEvent(PSEvent* event)
{
    if (event == nullptr) return;
    close(event->fd);
    delete event;
}

int PSSetEvent(PSEvent* event)
{
    if (event == nullptr) return EINVAL;
    const uint64_t one = 1;
    // The counter only says "set": reading it resets it whatever it holds.
    if (write(event->fd, &one, sizeof one) == sizeof one) return 0;
    return errno;
}

int PSResetEvent(PSEvent* event)
{
    if (event == nullptr) return EINVAL;
    uint64_t value;
    // EAGAIN means the counter was already 0, so resetting a clear event succeeds.
    if (read(event->fd, &value, sizeof value) == sizeof value || errno == EAGAIN) return 0;
    return errno;
}

bool PSIsEventManualReset(const PSEvent* event) { return event != nullptr && event->manualReset; }

uint32_t PSWaitForEvent(PSEvent* event, uint32_t milliseconds)
{
    PSWaitItem item = PSWaitItem::Event(event);
    return PSWaitForAny(&item, 1, milliseconds);
}

uint32_t PSWaitForAnyEvent(PSEvent* const* events, size_t count, uint32_t milliseconds)
{
    if (events == nullptr || count == 0 || count > kpsMaximumWaitItems) {
        errno = EINVAL;
        return kpsWaitFailed;
    }
    PSWaitItem items[kpsMaximumWaitItems];
    for (size_t i = 0; i < count; ++i) items[i] = PSWaitItem::Event(events[i]);
    return PSWaitForAny(items, count, milliseconds);
}

uint32_t PSWaitForAny(const PSWaitItem* items, size_t count, uint32_t milliseconds)
{
    if (items == nullptr || count == 0 || count > kpsMaximumWaitItems) {
        errno = EINVAL;
        return kpsWaitFailed;
    }
    pollfd fds[kpsMaximumWaitItems];
    for (size_t i = 0; i < count; ++i) {
        // A null event made into an item carries fd -1 and so ends as EBADF.
        const int fd = items[i].event != nullptr ? items[i].event->fd : items[i].fd;
        if (fd < 0) {
            errno = EBADF;
            return kpsWaitFailed;
        }
        fds[i] = pollfd{fd, POLLIN, 0};
    }

    const bool forever = milliseconds == kpsInfinite;
    // Fixed once, so that signals and lost races do not lengthen the wait.
    const int64_t deadline = forever ? 0 : MonotonicNanoseconds() + int64_t(milliseconds) * 1000000;
    for (;;) {
        timespec remaining{0, 0};
        if (!forever) {
            const int64_t left = deadline - MonotonicNanoseconds();
            // With 1500000000 ns left this gives 1 s and 500000000 ns. Once the deadline has
            // passed it stays zero, and ppoll still looks once, so a time-out of 0 tests the
            // items.
            if (left > 0) remaining = timespec{time_t(left / 1000000000), long(left % 1000000000)};
        }
        for (size_t i = 0; i < count; ++i) fds[i].revents = 0;
        const int ready = ppoll(fds, count, forever ? nullptr : &remaining, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return kpsWaitFailed;
        }
        // The lowest index wins. An automatically reset event that another
        // waiter took meanwhile no longer counts.
        for (size_t i = 0; i < count; ++i) {
            const short revents = fds[i].revents;
            if (revents == 0) continue;
            if (revents & POLLNVAL) {
                errno = EBADF;
                return kpsWaitFailed;
            }
            PSEvent* event = items[i].event;
            // When Consume fails, the loop goes on to the next item, which may be ready as well.
            if (event == nullptr || event->manualReset || Consume(event)) return uint32_t(i);
        }
        // Reached when ppoll timed out or other waiters took all that was ready; with time left,
        // the wait starts over.
        if (!forever && MonotonicNanoseconds() >= deadline) return kpsWaitTimeout;
    }
}
