/*
 * Lets one background thread watch sockets with epoll and set the event tied to each. Associate
 * starts that thread on first use, arms the socket for one report and records its event. Run then
 * looks the event up and sets it, after which the socket stays silent until Reenable arms it
 * again. One mutex guards the map, and Run holds it while setting events but not while waiting.
 */
#include "platform/sync/PSSocketEvent.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/sync/PSEvent.h"

namespace {

class SocketWatcher {
public:
    static SocketWatcher& Get()
    {
        static SocketWatcher watcher;
        return watcher;
    }

    int Associate(int socket, PSEvent* event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (int result = Start(); result != 0) return result;
        epoll_event e{};
        e.events = EPOLLIN | EPOLLONESHOT;
        e.data.fd = socket;
        // epoll refuses to add a descriptor it already has and to modify one it lacks, so the map
        // decides which call to make.
        const bool known = mEvents.count(socket) != 0;
        if (epoll_ctl(mEpoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &e) != 0) return errno;
        // The watcher may already have a report for this socket, but it needs the mutex held here
        // and so finds the new entry.
        mEvents[socket] = event;
        return 0;
    }

    int Reenable(int socket)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mEvents.count(socket) == 0) return ENOENT;
        epoll_event e{};
        e.events = EPOLLIN | EPOLLONESHOT;
        e.data.fd = socket;
        // Modifying the entry checks readiness afresh, so data left unread is reported at once.
        return epoll_ctl(mEpoll, EPOLL_CTL_MOD, socket, &e) == 0 ? 0 : errno;
    }

    void Dissociate(int socket)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Run sets events under this mutex, so once the entry is gone the event may be closed.
        if (mEvents.erase(socket) == 0) return;
        epoll_ctl(mEpoll, EPOLL_CTL_DEL, socket, nullptr);
    }

private:
    SocketWatcher() = default;
    ~SocketWatcher()
    {
        if (mThread.joinable()) {
            // Ends the endless epoll_wait in Run; the thread must be joined before the descriptors
            // it uses are closed.
            const uint64_t one = 1;
            (void)!write(mWake, &one, sizeof one);
            mThread.join();
        }
        if (mEpoll >= 0) close(mEpoll);
        if (mWake >= 0) close(mWake);
    }

    int Start()
    {
        // mEpoll doubles as the "started" mark, so it goes back to -1 when the eventfd fails and a
        // later call can try again.
        if (mEpoll >= 0) return 0;
        mEpoll = epoll_create1(EPOLL_CLOEXEC);
        if (mEpoll < 0) return errno;
        mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (mWake < 0) {
            const int error = errno;
            close(mEpoll);
            mEpoll = -1;
            return error;
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = mWake;
        epoll_ctl(mEpoll, EPOLL_CTL_ADD, mWake, &e);
        mThread = std::thread([this] { Run(); });
        return 0;
    }

    void Run()
    {
        for (;;) {
            epoll_event ready[32];
            const int count = epoll_wait(mEpoll, ready, 32, -1);
            if (count < 0) {
                if (errno == EINTR) continue;
                return;
            }
            std::lock_guard<std::mutex> lock(mMutex);
            for (int i = 0; i < count; ++i) {
                if (ready[i].data.fd == mWake) return;
                auto found = mEvents.find(ready[i].data.fd);
                // A socket dissociated between the report and the lock is no longer in the map and
                // is skipped.
                if (found != mEvents.end()) PSSetEvent(found->second);
            }
        }
    }

    std::mutex mMutex;
    std::unordered_map<int, PSEvent*> mEvents;
    int mEpoll = -1;
    int mWake = -1;
    std::thread mThread;
};

} // namespace

int PSAssociateSocket(int socket, PSEvent* event)
{
    if (socket < 0 || event == nullptr) return EINVAL;
    return SocketWatcher::Get().Associate(socket, event);
}

int PSReenableSocket(int socket)
{
    return SocketWatcher::Get().Reenable(socket);
}

void PSDissociateSocket(int socket)
{
    SocketWatcher::Get().Dissociate(socket);
}
