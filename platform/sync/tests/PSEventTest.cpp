/*
 * Exercises events and waits over mixed lists of events and file descriptors, with real sockets
 * and pipes. The waits return the index of the item that ended them, a timeout value, or a failure
 * value with errno set. Most use a zero timeout, which polls the current state without blocking;
 * the longer timeouts bound a wait that should end early.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/sync/PSEvent.h"

using namespace std::chrono_literals;

TEST(PSWaitForAny, DescriptorsWaitBesideEventsInOrder)
{
    PSEvent* exitEvent = nullptr;
    ASSERT_EQ(PSCreateEvent(false, false, &exitEvent), 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);

    // The position in this array is the result: 0 stands for the event, 1 for the socket.
    const PSWaitItem items[] = {PSWaitItem::Event(exitEvent), PSWaitItem::Readable(pair[0])};
    EXPECT_EQ(PSWaitForAny(items, 2, 0), kpsWaitTimeout);

    // A datagram arriving while the wait runs ends it on the descriptor.
    std::thread sender([&] {
        // The delay gives the main thread time to block in its wait, so that the datagram arrives
        // during it.
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(send(pair[1], "x", 1, 0), 1);
    });
    EXPECT_EQ(PSWaitForAny(items, 2, 2000), 1u);
    sender.join();
    // The wait does not read the descriptor: it stays readable.
    EXPECT_EQ(PSWaitForAny(items, 2, 0), 1u);
    // An event before it wins, and is reset by the wait.
    ASSERT_EQ(PSSetEvent(exitEvent), 0);
    EXPECT_EQ(PSWaitForAny(items, 2, 0), 0u);
    // The event was consumed by the wait before, so the still unread datagram at index 1 is
    // reported again.
    EXPECT_EQ(PSWaitForAny(items, 2, 0), 1u);

    char byte;
    // Taking the only datagram leaves nothing to read, hence the timeout that follows.
    ASSERT_EQ(recv(pair[0], &byte, 1, 0), 1);
    EXPECT_EQ(PSWaitForAny(items, 2, 0), kpsWaitTimeout);

    // A peer that hangs up makes a stream socket end the wait too.
    int stream[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);
    close(stream[1]);
    const PSWaitItem hungUp[] = {PSWaitItem::Readable(stream[0])};
    EXPECT_EQ(PSWaitForAny(hungUp, 1, 1000), 0u);
    close(stream[0]);

    close(pair[0]);
    close(pair[1]);
    PSCloseEvent(exitEvent);
}

TEST(PSWaitForAny, RefusesBadArguments)
{
    PSEvent* event = nullptr;
    ASSERT_EQ(PSCreateEvent(true, true, &event), 0);
    // One element beyond the limit, so the oversized count in the cases still describes real items
    // and is refused for its size alone.
    PSWaitItem items[kpsMaximumWaitItems + 1];
    for (PSWaitItem& item : items) item = PSWaitItem::Event(event);

    struct Case {
        const PSWaitItem* items;
        size_t count;
        int error;
    } cases[] = {
        {items, 0, EINVAL},
        {items, kpsMaximumWaitItems + 1, EINVAL},
        {nullptr, 1, EINVAL},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(PSWaitForAny(c.items, c.count, 0), kpsWaitFailed);
        EXPECT_EQ(errno, c.error);
    }
    // The limit itself is accepted. Every slot holds the same set event, so duplicates are allowed
    // and the lowest index, 0, is returned.
    EXPECT_EQ(PSWaitForAny(items, kpsMaximumWaitItems, 0), 0u);

    // A closed descriptor fails the wait instead of hanging it.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // No descriptor is opened after the two closes, so this number still refers to nothing when
    // the wait sees it.
    const PSWaitItem closed[] = {PSWaitItem::Readable(pipeFds[0])};
    errno = 0;
    EXPECT_EQ(PSWaitForAny(closed, 1, 1000), kpsWaitFailed);
    EXPECT_EQ(errno, EBADF);
    PSCloseEvent(event);
}

TEST(PSEvent, CreatedSetAndClearedByKind)
{
    PSEvent* manual = nullptr;
    PSEvent* automatic = nullptr;
    ASSERT_EQ(PSCreateEvent(true, true, &manual), 0);
    ASSERT_EQ(PSCreateEvent(false, true, &automatic), 0);
    EXPECT_TRUE(PSIsEventManualReset(manual));
    EXPECT_FALSE(PSIsEventManualReset(automatic));
    EXPECT_EQ(PSWaitForEvent(manual, 0), 0u);
    // The second wait succeeds too, since a manual-reset event stays set; the automatic one below
    // is used up by its first wait and then times out.
    EXPECT_EQ(PSWaitForEvent(manual, 0), 0u);
    EXPECT_EQ(PSWaitForEvent(automatic, 0), 0u);
    EXPECT_EQ(PSWaitForEvent(automatic, 0), kpsWaitTimeout);
    EXPECT_EQ(PSResetEvent(manual), 0);
    EXPECT_EQ(PSResetEvent(manual), 0); // already clear
    EXPECT_EQ(PSWaitForEvent(manual, 0), kpsWaitTimeout);
    PSCloseEvent(manual);
    PSCloseEvent(automatic);
    PSCloseEvent(nullptr);
}
