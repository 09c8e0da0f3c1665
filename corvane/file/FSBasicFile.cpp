/*
 * Joins a file's volume, directory and name into one path under a length limit, and deletes the
 * file which that path names.
 */
#include "corvane/file/FSBasicFile.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "corvane/error/ESError.h"
#include "platform/paths/PFPath.h"

FSBasicFile::FSBasicFile()
    : mVolume(256ul), mDirectory(256ul), mFile(256ul), mFileAccess(1), mVersion(0), mIsOpen(false)
{
}

// Starting from the default constructor leaves the copy closed even when the source is open.
FSBasicFile::FSBasicFile(const FSBasicFile& other) : FSBasicFile()
{
    mVolume = other.mVolume;
    mDirectory = other.mDirectory;
    mFile = other.mFile;
}

FSBasicFile& FSBasicFile::operator=(const FSBasicFile& other)
{
    if (this != &other) {
        mVolume = other.mVolume;
        mDirectory = other.mDirectory;
        mFile = other.mFile;
        mFileAccess = 1;
    }
    return *this;
}

FSBasicFile::~FSBasicFile() = default;

bool FSBasicFile::GetJoinedPath(UWideString& path) const
{
    // Exactly 260 characters pass and 261 fail; on failure the caller's path stays as it was.
    if (mVolume.GetLength() + mDirectory.GetLength() + mFile.GetLength() > kMaxPath) return false;
    path = mVolume + mDirectory + mFile;
    return true;
}

bool FSBasicFile::GetFolderPath(UWideString& path) const
{
    if (mVolume.GetLength() + mDirectory.GetLength() > kMaxPath) return false;
    path = mVolume + mDirectory;
    return true;
}

long FSBasicFile::Delete()
{
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    std::string native;
    if (!PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native)) {
        ESRecordNativeError(static_cast<unsigned long>(errno));
        return 1;
    }
    const int result = unlink(native.c_str());
    // Taken before Invalidate runs, since that call may change errno and the code recorded must be
    // unlink's. Invalidate runs after a failed unlink too.
    const int error = errno;
    PFPath::Invalidate(native);
    if (result != 0) {
        ESRecordNativeError(static_cast<unsigned long>(error));
        return 1;
    }
    return 0;
}
