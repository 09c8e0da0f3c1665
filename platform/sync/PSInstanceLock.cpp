/*
 * Takes a non-blocking exclusive flock and keeps the descriptor open for as long as the lock is
 * held; closing it gives the lock up.
 */
#include "platform/sync/PSInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::sync {

bool PSInstanceLock::Acquire(const std::string& path)
{
    Release();
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return true;
    int result;
    do {
        result = ::flock(file, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(file);
        return !held;
    }
    mFile = file;
    return true;
}

void PSInstanceLock::Release()
{
    if (mFile < 0) return;
    ::close(mFile);
    mFile = -1;
}

} // namespace platform::sync
