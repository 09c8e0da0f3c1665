/*
 * Turns a volume, directory and file name kept in Windows form into native paths, and works on the
 * file or folder they name. File operations join the parts with GetJoinedPath, folder operations
 * with GetFolderPath, and ToNative gives the string for the system calls. Open fills mHandle and
 * FOpen fills mStream; Read, Write and the position calls work on mHandle alone. A folder search
 * is a snapshot in mSearch, made by GetFirstFile and used up by GetNextFile. FSInitialize has to
 * run before specifications that count on the start-up folder are made.
 */
#include "corvane/file/FSFileSpec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "platform/paths/PFPath.h"

// A default-made specification copies both strings once, so a later FSInitialize does not reach
// objects that exist already.
UWideString gStartupVolume;
UWideString gStartupDirectory;

// A running folder search: the matching entries, listed when it started.
class FSFolderSearch {
public:
    // Filled before the first entry is handed out, so files created or deleted during the walk do
    // not shift it; an entry may name a file that is gone by then.
    std::vector<PFPath::Entry> entries;
    size_t next = 0;
    UWideString directory; // the directory the found entries live in
};

namespace {

// Keeps each count within ssize_t even where that has 32 bits: 2.5 GiB goes as pieces of 1, 1 and
// 0.5 GiB.
constexpr unsigned long kPiece = 1ul << 30; // largest single read or write

long Fail(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return 1;
}

// On false the callers hand errno to Fail, so no call that can change errno may come between.
bool ToNative(const UWideString& path, std::string& native)
{
    return PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native);
}

// A leading '/' marks a native path: put it into the Windows model. Forward
// slashes elsewhere are separators too, as they are to Windows itself.
UWideString FromCallersPath(const UWideString& path)
{
    const std::string_view text(path, path.GetTCHARLength());
    // Tested before the general turn: /home/a has to go through ToWindows to get a volume, whereas
    // C:/Games/a.dat simply becomes C:\Games\a.dat.
    if (!text.empty() && text[0] == '/') return UWideString(PFPath::ToWindows(text).c_str());
    if (text.find('/') == std::string_view::npos) return path;
    std::string turned(text);
    for (char& c : turned)
        if (c == '/') c = '\\';
    return UWideString(turned.c_str());
}

bool StatNative(const std::string& native, struct stat& st) { return stat(native.c_str(), &st) == 0; }

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// looked up does not.
bool IsFolder(const std::string& native)
{
    struct stat st;
    return StatNative(native, st) && S_ISDIR(st.st_mode);
}

// Looks at the owner's write bit alone: mode 0464 counts as read-only although the group may
// write.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

} // namespace

// ---------------------------------------------------------------------------
// Construction

FSFileSpec::FSFileSpec() : mHandle(-1), mStream(nullptr)
{
    mVolume = gStartupVolume;
    mDirectory = gStartupDirectory;
}

// Descriptor, stream and search stay with the original. If two objects held one descriptor, the
// second close could hit a file that had been given the same number since.
FSFileSpec::FSFileSpec(const FSFileSpec& other) : FSBasicFile(other), mHandle(-1), mStream(nullptr) {}

FSFileSpec::FSFileSpec(const UWideString& fullPath) : FSFileSpec()
{
    const UWideString p = FromCallersPath(fullPath);
    const unsigned long n = p.GetLength();
    if (n <= 2) return;
    if (p[n - 1] == '\\') {
        mVolume = p.GetSubstring(0, 2);
        mDirectory = p.GetSubstring(2, n);
        return;
    }
    const unsigned long k = p.FindBackwards("\\", n);
    if (k == n || k < 2) return; // no folder: the start-up folder, no file name
    mVolume = p.GetSubstring(0, 2);
    mDirectory = p.GetIndexedSubstring(2, k);
    mFile = p.GetSubstring(k + 1, n);
}

FSFileSpec& FSFileSpec::operator=(const FSFileSpec& other)
{
    // Without this, assigning an object to itself would close its open file.
    if (this == &other) return *this;
    if (mIsOpen) Close();
    CloseSearchHandle();
    FSBasicFile::operator=(other);
    return *this;
}

// Virtual calls made from a destructor stay in this class, so a derived class has to release its
// own resources in its own destructor.
FSFileSpec::~FSFileSpec()
{
    if (mIsOpen)
        Close();
    else
        CloseSearchHandle();
}

// Ends what hangs on the old path before NextFound or GetParentDirectory stores a new one. The
// path parts themselves are left for the caller to set.
void FSFileSpec::Clean(FSFileSpec& spec)
{
    if (spec.mIsOpen) spec.Close();
    spec.CloseSearchHandle();
    spec.mFileAccess = 1;
}

// ---------------------------------------------------------------------------
// Opening and closing

long FSFileSpec::Create()
{
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    std::string native;
    if (!ToNative(path, native)) return Fail(errno);
    // O_EXCL makes test and creation one step, so an existing file keeps its content and gives 2.
    // The new file is closed again at once; Create does not leave it open.
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return 2;
        return Fail(errno);
    }
    close(fd);
    PFPath::Invalidate(native);
    return 0;
}

// The previous file and search end before anything can fail, so a failed Open leaves the object
// closed, not on the old file.
long FSFileSpec::Open(uint32_t mode)
{
    if (mIsOpen) Close();
    CloseSearchHandle();
    mIsOpen = true;
    mFileAccess = mode;
    UWideString path;
    if (!GetJoinedPath(path)) {
        mIsOpen = false;
        return 14;
    }
    // The flags follow whole mode values, while Read and Write test single bits of mFileAccess.
    // Mode 5 opens for both, starts at the end because of bit 4, and passes both tests.
    int flags = O_RDWR;
    if (mode == 1)
        flags = O_RDONLY;
    else if (mode == 2 || mode == 4)
        flags = O_WRONLY;
    std::string native;
    if (!ToNative(path, native)) {
        mIsOpen = false;
        return Fail(errno);
    }
    const int fd = open(native.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        mIsOpen = false;
        return Fail(errno);
    }
    struct stat st;
    int error = 0;
    // Checked on the descriptor, not the path, so the answer holds for the very file that was
    // opened. Opening a folder with O_RDONLY succeeds, hence the test for one.
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR; // a folder is not a file to read or write
    else if ((mode & 4) != 0 && lseek(fd, 0, SEEK_END) < 0)
        error = errno;
    if (error != 0) {
        close(fd);
        mIsOpen = false;
        return Fail(error);
    }
    // Advice to the kernel to read ahead; it changes no result, so a failure is not looked at.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    mHandle = fd;
    return 0;
}

// A stream leaves mHandle at -1, so Read, Write, GetLength and SetPosition answer 9 while it is
// open. Callers work through the FILE* conversion, and Close ends either kind.
long FSFileSpec::FOpen(const char* mode)
{
    if (mIsOpen) Close();
    CloseSearchHandle();
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    std::string native;
    if (!ToNative(path, native)) return Fail(errno);
    mIsOpen = true;
    FILE* stream = std::fopen(native.c_str(), mode);
    if (stream == nullptr) {
        mIsOpen = false;
        return Fail(errno);
    }
    PFPath::Invalidate(native); // the stream may have created the file
    mStream = stream;
    return 0;
}

long FSFileSpec::Close()
{
    if (!mIsOpen) return 0;
    // The descriptor or stream is gone after a failed close too: it is never
    // closed twice.
    int result = 0;
    int error = 0;
    if (mHandle >= 0) {
        result = close(mHandle);
        error = errno;
        mHandle = -1;
    } else if (mStream != nullptr) {
        // fclose writes out what is still buffered, so a full disk may show up here for the first
        // time.
        result = std::fclose(mStream);
        error = errno;
        mStream = nullptr;
    }
    mIsOpen = false;
    return result != 0 ? Fail(error) : 0;
}

// ---------------------------------------------------------------------------
// Reading and writing

long FSFileSpec::Read(void* buffer, unsigned long count)
{
    unsigned long ignored;
    return Read(buffer, count, ignored);
}

// Loops because read may give less than asked. Reaching the end after some bytes is a success with
// a smaller countRead: asking for 100 with 40 left gives 0 and 40, and the next call gives 18. The
// overload without a count drops that number.
long FSFileSpec::Read(void* buffer, unsigned long count, unsigned long& countRead)
{
    countRead = 0;
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    if ((mFileAccess & 1) == 0) return 16;
    if (count == 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned long got = 0;
    while (got < count) {
        const ssize_t n = read(mHandle, bytes + got, std::min(count - got, kPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already delivered win over the error: they are reported as a short read, and
            // no native error is recorded.
            if (got > 0) break;
            return Fail(errno);
        }
        if (n == 0) break;
        got += static_cast<unsigned long>(n);
    }
    countRead = got;
    return got > 0 ? 0 : 18;
}

long FSFileSpec::Write(const void* buffer, unsigned long count)
{
    unsigned long ignored;
    return Write(buffer, count, ignored);
}

// Result 0 means that everything was written; there is no short success as in Read. After a
// failure countWritten tells how much had gone out.
long FSFileSpec::Write(const void* buffer, unsigned long count, unsigned long& countWritten)
{
    countWritten = 0;
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    if ((mFileAccess & 6) == 0) return 15;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = write(mHandle, bytes + done, std::min(count - done, kPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            countWritten = done;
            return Fail(errno);
        }
        // A write that takes nothing could repeat for ever, so it is treated as a full disk.
        if (n == 0) {
            countWritten = done;
            return Fail(ENOSPC);
        }
        done += static_cast<unsigned long>(n);
    }
    countWritten = done;
    return 0;
}

long FSFileSpec::GetLength(uint32_t& length) const
{
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    struct stat st;
    if (fstat(mHandle, &st) != 0) return Fail(errno);
    // A size above 4294967295 fails instead of being cut to 32 bits, and length keeps its old
    // value.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > UINT32_MAX) return Fail(EOVERFLOW);
    length = static_cast<uint32_t>(st.st_size);
    return 0;
}

long FSFileSpec::GetPosition(int32_t& position) const
{
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    const off_t at = lseek(mHandle, 0, SEEK_CUR);
    if (at < 0) return Fail(errno);
    if (at > INT32_MAX) return Fail(EOVERFLOW);
    position = static_cast<int32_t>(at);
    return 0;
}

// The result is 0 on every path. A size that cannot be read gives length 0; a file that cannot be
// opened leaves the caller's value untouched. A closed file is opened just for this, which also
// ends a running folder search.
long FSFileSpec::GetLengthFromClosedFile(uint32_t& length)
{
    if (mIsOpen) {
        uint32_t value = 0;
        if (GetLength(value) != 0) value = 0;
        length = value;
        return 0;
    }
    if (Open(1) != 0) return 0;
    uint32_t value = 0;
    if (GetLength(value) != 0) value = 0;
    length = value;
    Close();
    return 0;
}

long FSFileSpec::SetPosition(int32_t offset, uint32_t origin, bool)
{
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    struct stat st;
    if (fstat(mHandle, &st) != 0) return Fail(errno);
    off_t base = 0;
    if (origin == 0)
        base = 0;
    else if (origin == 1)
        base = st.st_size;
    else if (origin == 2)
        base = lseek(mHandle, 0, SEEK_CUR);
    else
        return Fail(EINVAL);
    if (base < 0 || lseek(mHandle, base, SEEK_SET) < 0) return Fail(errno);
    // The sum wraps in 32 bits, which is how negative offsets work: base 100 and offset -20 give
    // 80. Offset -101 gives 4294967295, beyond the end of any smaller file, so it is refused with
    // 10, and the position stays at the base set just above.
    const uint32_t target = static_cast<uint32_t>(base) + static_cast<uint32_t>(offset);
    if (target > static_cast<unsigned long long>(st.st_size)) return 10;
    if (lseek(mHandle, target, SEEK_SET) < 0) return Fail(errno);
    return 0;
}

long FSFileSpec::SetLength(uint32_t& length, bool)
{
    if (!mIsOpen) return 4;
    if (mHandle < 0) return 9;
    if ((mFileAccess & 6) == 0) return 15;
    // Cuts the file, or extends it with zero bytes; either way the position ends up at the new
    // end.
    if (ftruncate(mHandle, static_cast<off_t>(length)) != 0) return Fail(errno);
    if (lseek(mHandle, static_cast<off_t>(length), SEEK_SET) < 0) return Fail(errno);
    return 0;
}

// ---------------------------------------------------------------------------
// Files on disk

long FSFileSpec::Delete()
{
    // The platform would let an open file be unlinked, so the refusal has to be made here.
    if (mIsOpen) return 5;
    return FSBasicFile::Delete();
}

// Takes the write bit from owner, group and others, while Unlock gives back the owner's alone:
// 0664 becomes 0444 and then 0644. Result 2 means that nothing had to change. The mask 07777 drops
// the file-type bits that st_mode carries beside the permissions.
long FSFileSpec::Lock()
{
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    std::string native;
    struct stat st;
    if (!ToNative(path, native) || !StatNative(native, st)) return Fail(errno);
    if (IsReadOnly(st)) return 2;
    if (chmod(native.c_str(), st.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        return Fail(errno);
    return 0;
}

long FSFileSpec::Unlock()
{
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    std::string native;
    struct stat st;
    if (!ToNative(path, native) || !StatNative(native, st)) return Fail(errno);
    if (!IsReadOnly(st)) return 2;
    if (chmod(native.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return Fail(errno);
    return 0;
}

// Once the temporary file exists, errors are gathered in a variable instead of returned, so that
// every way out closes both descriptors and unlinks the temporary name.
long FSFileSpec::Copy(const UWideString& destination, bool failIfExists, bool keepAttributes)
{
    UWideString path;
    if (!GetJoinedPath(path)) return 14;
    const UWideString target = FromCallersPath(destination);
    if (target.GetLength() > kMaxPath) return 14;
    std::string from, to;
    if (!ToNative(path, from) || !ToNative(target, to)) return Fail(errno);

    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(errno);
    struct stat st {};
    const int unusable = fstat(in, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (unusable != 0) {
        close(in);
        return Fail(unusable);
    }
    struct stat existing;
    // lstat sees a dangling symbolic link too, which stat would report as absent. This early look
    // saves the copying; the move at the end tests again.
    if (failIfExists && lstat(to.c_str(), &existing) == 0) {
        close(in);
        return Fail(EEXIST);
    }

    // Written beside the destination under a temporary name and moved into
    // place at the end: a failed copy never leaves half a file.
    std::string temporary = to + ".copy-XXXXXX";
    // The temporary file shares the destination's folder because rename cannot cross file systems.
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        close(in);
        return Fail(error);
    }
    int error = 0;
    std::vector<unsigned char> buffer(1u << 16);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        if (error != 0) break;
    }
    close(in);
    if (error == 0) {
        // mkostemp gives the file mode 0600, so the permissions have to be set explicitly. The
        // times come after the data because each write would move the modification time on.
        mode_t mode = st.st_mode & 07777;
        if (!keepAttributes) mode |= S_IWUSR; // the copy is never write-protected
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (fchmod(out, mode) != 0 || futimens(out, times) != 0) error = errno;
    }
    // A delayed write error can surface at close. An earlier error is kept, being the first cause.
    if (close(out) != 0 && error == 0) error = errno;
    if (error == 0) {
        if (failIfExists) {
            // Covers the time since the lstat above: a name that has appeared meanwhile makes this
            // fail instead of being replaced.
            if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
                if (errno == EINVAL || errno == ENOSYS) {
                    // A file system without the no-replace rename: a link
                    // cannot replace an existing name either.
                    if (link(temporary.c_str(), to.c_str()) != 0) error = errno;
                } else {
                    error = errno;
                }
            }
        } else if (rename(temporary.c_str(), to.c_str()) != 0) {
            error = errno;
        }
    }
    // After the link fallback this drops the second name and leaves the final one; after an error
    // it removes the unfinished copy.
    unlink(temporary.c_str()); // gone already after a rename
    PFPath::Invalidate(to);
    return error != 0 ? Fail(error) : 0;
}

// ---------------------------------------------------------------------------
// Folders

bool FSFileSpec::IsDirectory() const
{
    if (mFile.GetLength() != 0) return false;
    UWideString path;
    std::string native;
    return GetFolderPath(path) && ToNative(path, native) && IsFolder(native);
}

long FSFileSpec::CreateDirectoryA(bool createParents)
{
    UWideString path;
    if (!GetFolderPath(path)) return 14;
    std::string native;
    if (!ToNative(path, native)) return Fail(errno);
    if (mkdir(native.c_str(), 0777) == 0) {
        PFPath::Invalidate(native);
        return 0;
    }
    const int error = errno;
    // 2 says that the folder is there already; a file of that name is an error.
    if (error == EEXIST) return IsFolder(native) ? 2 : Fail(error);
    if (error == ENOENT && createParents) return CreateDirectoryExA();
    return Fail(error);
}

long FSFileSpec::CreateDirectoryExA()
{
    UWideString path;
    if (!GetFolderPath(path)) return 14;
    // Gives 0 for a folder made or found, otherwise an error code. Because found folders count as
    // done, CreateDirectoryExA returns 0 where CreateDirectoryA returns 2.
    auto make = [](const UWideString& folder) -> int {
        std::string native;
        if (!ToNative(folder, native)) return errno;
        if (mkdir(native.c_str(), 0777) == 0) {
            PFPath::Invalidate(native);
            return 0;
        }
        if (errno == EEXIST) return IsFolder(native) ? 0 : ENOTDIR;
        return errno;
    };
    if (make(path) == 0) return 0;
    // Every folder along the way, outermost first, from after the volume's own backslash.
    const unsigned long start = mVolume.GetLength() + 1;
    // With volume C: and path C:\A\B\C, start is 3, and the backslashes at 4 and 6 make C:\A and
    // C:\A\B. The full path follows after the loop.
    for (unsigned long at = start; at < path.GetLength(); ++at) {
        if (path[at] != '\\') continue;
        const int error = make(path.GetSubstring(0, at));
        if (error != 0) return Fail(error);
    }
    const int error = make(path);
    return error != 0 ? Fail(error) : 0;
}

long FSFileSpec::DeleteDirectory()
{
    UWideString path;
    if (!GetFolderPath(path)) return 14;
    if (mDirectory == "\\") return 9;
    std::string native;
    if (!ToNative(path, native)) return Fail(errno);
    // rmdir removes empty folders only. errno is saved at once, before Invalidate can change it.
    const int result = rmdir(native.c_str());
    const int error = errno;
    PFPath::Invalidate(native);
    return result != 0 ? Fail(error) : 0;
}

void FSFileSpec::GetParentDirectory(FSFileSpec& parent) const
{
    const UWideString volume = mVolume;
    UWideString directory = mDirectory;
    const unsigned long n = directory.GetLength();
    if (n > 1) {
        // The backslash before the last folder: search before the final one.
        const unsigned long k = directory.FindBackwards("\\", n - 1);
        if (k < n) directory = directory.GetSubstring(0, k + 1);
    }
    Clean(parent);
    parent.mVolume = volume;
    parent.mDirectory = directory;
    parent.mFile = "";
}

void FSFileSpec::CloseSearchHandle() { mSearch.reset(); }

long FSFileSpec::GetFirstFile(FSFileSpec& found) { return GetFirstFile(UWideString("*.*"), found); }

long FSFileSpec::GetFirstFile(const UWideString& pattern, FSFileSpec& found)
{
    if (!IsDirectory()) return 9;
    if (mVolume.GetLength() + mDirectory.GetLength() + pattern.GetLength() > kMaxPath) return 14;
    // The refusals above leave a running search alone; from here on the old one is gone, even if
    // the new one finds nothing and gives 3.
    CloseSearchHandle();

    // A folder part of the pattern (db\units.dat) moves the search into that folder.
    const UWideString normal = FromCallersPath(pattern);
    const unsigned long n = normal.GetLength();
    const unsigned long k = normal.FindBackwards("\\", n);
    UWideString folderPart;
    UWideString namePattern = normal;
    if (k < n) {
        folderPart = normal.GetSubstring(0, k + 1);
        namePattern = normal.GetSubstring(k + 1, n);
    }
    auto search = std::make_unique<FSFolderSearch>();
    search->directory = mDirectory + folderPart;
    std::string native;
    if (!ToNative(mVolume + search->directory, native)) return 3;
    if (PFPath::ListFolder(native, std::string_view(namePattern, namePattern.GetTCHARLength()),
                           search->entries) != 0 ||
        search->entries.empty())
        return 3;
    mSearch = std::move(search);
    return NextFound(found);
}

long FSFileSpec::GetNextFile(FSFileSpec& found)
{
    // Once NextFound has returned 7 the search is gone, and a further call gives 9.
    if (mSearch == nullptr || !IsDirectory()) return 9;
    return NextFound(found);
}

long FSFileSpec::NextFound(FSFileSpec& found)
{
    FSFolderSearch& search = *mSearch;
    while (search.next < search.entries.size()) {
        const PFPath::Entry& entry = search.entries[search.next++];
        if (entry.name == "." || entry.name == "..") continue;
        // Clean would destroy this object's own search while search and entry still refer to it,
        // so it is left out when the caller passes the searching object itself.
        if (&found != this) Clean(found);
        const UWideString name(entry.name.c_str());
        found.mVolume = mVolume;
        if (entry.isDirectory) {
            // A folder goes into the directory part with no file name, so that found can itself be
            // searched.
            found.mDirectory = search.directory + name + "\\";
            found.mFile = "";
        } else {
            found.mDirectory = search.directory;
            found.mFile = name;
        }
        return 0;
    }
    // A search that matched just "." and ".." ends here on its first call, so GetFirstFile too can
    // give 7.
    CloseSearchHandle();
    return 7;
}

// ---------------------------------------------------------------------------
// Comparison by last-write time

bool FSFileSpec::operator<(const FSFileSpec& other) const
{
    auto written = [](const FSFileSpec& spec, timespec& when) {
        struct stat st;
        // An open descriptor is asked directly, which works even if the file has been renamed
        // since. Otherwise the path is looked up, and a folder counts as unreadable.
        if (spec.mHandle >= 0) {
            if (fstat(spec.mHandle, &st) != 0) return false;
        } else {
            UWideString path;
            std::string native;
            if (!spec.GetJoinedPath(path) || !ToNative(path, native) || !StatNative(native, st) ||
                S_ISDIR(st.st_mode))
                return false;
        }
        when = st.st_mtim;
        return true;
    };
    timespec mine{}, theirs{};
    if (!written(*this, mine) || !written(other, theirs)) return true;
    // Nanoseconds decide between equal seconds alone; two equal times give false.
    if (mine.tv_sec != theirs.tv_sec) return mine.tv_sec < theirs.tv_sec;
    return mine.tv_nsec < theirs.tv_nsec;
}

// ---------------------------------------------------------------------------
// Start-up folder

void FSGetVolumeAndDirectory(const UWideString& path, FSFileSpec& spec)
{
    const UWideString p = FromCallersPath(path);
    UWideString volume = p.GetSubstring(0, 2);
    UWideString directory;
    // C:\Games gives C: and \Games\. For \\host\share\data the volume runs to the first backslash
    // after the leading pair, giving \\host and \share\data\.
    if (volume == "\\\\") {
        const unsigned long k = p.Find("\\", 2);
        volume = p.GetSubstring(0, k);
        directory = p.GetSubstring(k, ~0ul);
    } else {
        directory = p.GetSubstring(2, ~0ul);
    }
    directory += "\\";
    spec.SetVolume(volume);
    spec.SetDirectory(directory);
}

void FSInitialize(const UWideString& startupPath)
{
    FSFileSpec spec;
    bool found = false;
    // A final separator would double the one FSGetVolumeAndDirectory appends.
    auto trimmed = [](const UWideString& folder) {
        UWideString path = FromCallersPath(folder);
        while (path.GetLength() > 2 && path[path.GetLength() - 1] == '\\') path.Delete(path.GetLength() - 1, 1);
        return path;
    };
    if (startupPath.GetLength() != 0) {
        FSGetVolumeAndDirectory(trimmed(startupPath), spec);
        found = spec.IsDirectory();
    }
    if (!found) {
        std::vector<char> buffer(PATH_MAX + 1, 0);
        // getcwd can fail, for instance when the current folder has been removed; the root then
        // takes its place.
        const char* cwd = getcwd(buffer.data(), buffer.size());
        FSGetVolumeAndDirectory(trimmed(UWideString(cwd != nullptr ? cwd : "/")), spec);
    }
    gStartupVolume = spec.GetVolume();
    gStartupDirectory = spec.GetDirectory();
    // Raised to upper case last, after IsDirectory has looked for the folder in the caller's
    // spelling.
    gStartupVolume.ToUpper();
    gStartupDirectory.ToUpper();
}
