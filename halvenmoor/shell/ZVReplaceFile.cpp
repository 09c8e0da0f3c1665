/*
 * Writes, flushes and renames through POSIX calls, keeping the first failure in one variable so
 * that later steps are skipped, the descriptor is still closed and one branch cleans up.
 */
#include "halvenmoor/shell/ZVReplaceFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

long Fail(int error, int* systemError)
{
    if (systemError != nullptr) *systemError = error;
    return kzvSaveWriteFailed;
}

// "saves/a" gives "saves", "/a" gives "/" and "a" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

long ZVReplaceFile(const std::string& nativePath, const uint8_t* data, size_t size, int* systemError)
{
    if (systemError != nullptr) *systemError = 0;
    if (nativePath.empty() || (data == nullptr && size != 0)) return Fail(EINVAL, systemError);
    // The process id keeps two processes from writing the same temporary.
    const std::string temporary = nativePath + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(errno, systemError);

    int error = 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // Counted as an error, since retrying without progress could loop forever.
        if (n == 0) {
            error = EIO;
            break;
        }
        // A write may be partial: after 100 of 250 bytes the next pass asks for 150.
        done += static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), nativePath.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Fail(error, systemError);
    }
    // The rename is only durable once the folder itself is on disk.
    const int folder = ::open(FolderOf(nativePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target already holds the new bytes here, even when a failure is reported.
    if (folder < 0) return Fail(errno, systemError);
    const bool synced = ::fsync(folder) == 0;
    // Saved now because close may change errno.
    const int syncError = errno;
    ::close(folder);
    if (!synced) return Fail(syncError, systemError);
    return 0;
}
