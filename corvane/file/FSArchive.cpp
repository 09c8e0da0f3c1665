/*
 * Reads, lists, extracts and writes a single-file archive laid out as a 12-byte header, a file
 * table, the tags and then the members' data. Opening checks the counts and offsets against the
 * file's length and keeps the table and tags in memory; member data is read only on request and
 * expanded when compressed. Writing goes to a temporary file, whose table is filled in after the
 * members are packed, and the result is opened and read back before it replaces the real archive.
 * Member names are folded to lower case, and lookups, table reading and list-based creation also
 * turn slashes into backslashes, so stored and requested names meet in one form.
 */
#include "corvane/file/FSArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <new>

#include "corvane/error/ESError.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UDataCompression.h"
#include "platform/paths/PFPath.h"

// One lock for all archives, held while a member is positioned and read.
TSCriticalSectionLock FSArchive::sFileLock;

namespace {

constexpr long kOpenAlready = 2;
constexpr long kNotFound = 3;
constexpr long kOutOfMemory = 8;
constexpr long kNotArchive = 9;
constexpr long kEndOfFile = 18;

constexpr char kMagic[4] = {'d', 'k', 'v', 'r'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kEntryNumbers = 12; // start, end, length after each name
constexpr uint32_t kSmallestString = 4;

// Callers pass errno straight from the failing call, before another call can change it. The native
// code goes to the error slot and the caller sees plain 1.
long Fail(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return 1;
}

uint32_t GetU32(const unsigned char* p)
{
    // Least significant byte first: 01 02 00 00 gives 513. The casts come before the shifts
    // because a byte of 0x80 or more shifted by 24 as a plain int would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutString(std::string& out, const UWideString& text)
{
    // The count covers the text and its two closing zero bytes. Five bytes of text give a count of
    // 7 and take 11 bytes in all: 4 + 5 + 2.
    const unsigned long bytes = text.GetTCHARLength();
    PutU32(out, static_cast<uint32_t>(bytes + 2));
    out.append(static_cast<const char*>(text), bytes);
    out.push_back('\0');
    out.push_back('\0');
}

UWideString Lower(const UWideString& text)
{
    UWideString lower(text);
    lower.ToLower();
    return lower;
}

// Member names use backslashes; a caller may spell them with slashes.
UWideString MemberName(const UWideString& name)
{
    UWideString member = Lower(name);
    if (std::strchr(member, '/') == nullptr) return member;
    std::string turned(static_cast<const char*>(member), member.GetTCHARLength());
    for (char& c : turned)
        if (c == '/') c = '\\';
    return UWideString(turned.c_str());
}

bool NativePath(const FSBasicFile& file, std::string& native)
{
    const UWideString path = file.GetVolume() + file.GetDirectory() + file.GetFile();
    if (path.GetLength() > FSBasicFile::kMaxPath) {
        // Sets errno because Begin reports a failed conversion through Fail(errno).
        errno = ENAMETOOLONG;
        return false;
    }
    return PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native);
}

// Exactly `count` bytes, or the end of the file (18).
long ReadExact(FSFile& file, void* buffer, unsigned long count)
{
    unsigned long got = 0;
    const long result = file.Read(buffer, count, got);
    if (result != 0) return result;
    return got == count ? 0 : kEndOfFile;
}

long ReadU32(FSFile& file, uint32_t fileLength, uint32_t& position, uint32_t& value)
{
    // Relies on position never passing fileLength, or the unsigned subtraction would wrap. That
    // holds because the header check guarantees the first 12 bytes and later advances are checked
    // against the remainder first.
    if (fileLength - position < 4) return kEndOfFile;
    unsigned char bytes[4];
    const long result = ReadExact(file, bytes, 4);
    if (result != 0) return result;
    position += 4;
    value = GetU32(bytes);
    return 0;
}

// A saved string whose count is checked against what the file still holds.
long ReadString(FSFile& file, uint32_t fileLength, uint32_t& position, UWideString& text)
{
    uint32_t count = 0;
    long result = ReadU32(file, fileLength, position, count);
    if (result != 0) return result;
    // Checked before the buffer is made, so a damaged count can't demand up to 4 GB of memory.
    if (count > fileLength - position) return kEndOfFile;
    // Import takes the count and the text as one block, but ReadU32 has already consumed the
    // count, so its four bytes are rebuilt in front of the text.
    std::vector<unsigned char> form(4 + static_cast<size_t>(count));
    for (int i = 0; i < 4; ++i) form[static_cast<size_t>(i)] = static_cast<unsigned char>((count >> (8 * i)) & 0xFF);
    result = ReadExact(file, form.data() + 4, count);
    if (result != 0) return result;
    position += count;
    unsigned long consumed = 0;
    return text.Import(form.data(), form.size(), consumed);
}

// A name that stays below the folder it is extracted into: relative, no
// empty, "." or ".." component, no volume.
bool IsSafeMemberName(const UWideString& name)
{
    const std::string_view text(name, name.GetTCHARLength());
    if (text.empty() || text.find(':') != std::string_view::npos || text.find('/') != std::string_view::npos)
        return false;
    // Walks the components between backslashes: "maps\..\x" is refused at its second part. A
    // leading, trailing or doubled backslash produces an empty part and is refused as well.
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\\', start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// A file written under a temporary name beside its real one and renamed into
// place when complete; abandoned, it disappears.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Abandon(); }

    long Begin(const FSBasicFile& target)
    {
        if (!NativePath(target, mTarget)) return Fail(errno);
        // The temporary file sits in the target's own folder so that the later rename stays within
        // one file system. mTemporary is set only after creation succeeds; until then Abandon has
        // nothing to delete.
        std::string temporary = mTarget + ".tmp-XXXXXX";
        mHandle = mkostemp(temporary.data(), O_CLOEXEC);
        if (mHandle < 0) return Fail(errno);
        mTemporary = temporary;
        struct stat st;
        // mkostemp creates the file readable by its owner alone, so the replaced file's permission
        // bits are carried over, or 0644 is used when there is no such file.
        const mode_t mode = stat(mTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        fchmod(mHandle, mode);
        return 0;
    }

    const std::string& GetTemporaryPath() const { return mTemporary; }
    uint64_t GetPosition() const { return mPosition; }

    long Write(const void* data, size_t count, size_t& written)
    {
        written = 0;
        const auto* bytes = static_cast<const unsigned char*>(data);
        // A single write may take fewer bytes than asked, so the loop goes on until the rest is
        // out; an interrupted call is repeated. On failure, written and mPosition still count the
        // bytes that got through.
        while (written < count) {
            const ssize_t n = ::write(mHandle, bytes + written, count - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                mPosition += written;
                return Fail(n < 0 ? errno : ENOSPC);
            }
            written += static_cast<size_t>(n);
        }
        mPosition += written;
        return 0;
    }

    long Write(const void* data, size_t count)
    {
        size_t written = 0;
        return Write(data, count, written);
    }

    long WriteAt(uint64_t offset, const void* data, size_t count)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        size_t done = 0;
        while (done < count) {
            // pwrite leaves the file offset alone, and mPosition is left alone too, so this fills
            // in earlier bytes without disturbing where appended data goes.
            const ssize_t n = pwrite(mHandle, bytes + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
        return 0;
    }

    // Makes the content durable and closes it, still under the temporary name.
    long Finish()
    {
        const int fd = mHandle;
        // Cleared before closing so that Abandon can't close the same descriptor twice. mTemporary
        // stays set, so the file is still removed unless Commit follows.
        mHandle = -1;
        int error = fsync(fd) != 0 ? errno : 0;
        // The first error wins: a failing close doesn't hide the reason fsync gave.
        if (close(fd) != 0 && error == 0) error = errno;
        return error != 0 ? Fail(error) : 0;
    }

    long Commit()
    {
        // WriteArchive has already finished the file in order to read it back, while ExtractAll
        // comes here with it still open.
        if (mHandle >= 0) {
            const long result = Finish();
            if (result != 0) return result;
        }
        // The rename replaces an existing target in one step, so other programs see the old
        // content or the new one. If it fails, mTemporary is still set and the destructor deletes
        // the temporary file.
        if (rename(mTemporary.c_str(), mTarget.c_str()) != 0) return Fail(errno);
        PFPath::Invalidate(mTemporary);
        PFPath::Invalidate(mTarget);
        // With no temporary name left, the destructor's Abandon has nothing to remove.
        mTemporary.clear();
        return 0;
    }

    void Abandon()
    {
        if (mHandle >= 0) close(mHandle);
        mHandle = -1;
        if (!mTemporary.empty()) {
            unlink(mTemporary.c_str());
            PFPath::Invalidate(mTemporary);
        }
        mTemporary.clear();
    }

private:
    std::string mTarget;
    std::string mTemporary;
    int mHandle = -1;
    uint64_t mPosition = 0;
};

struct HeldFileLock {
    HeldFileLock() { FSArchive::sFileLock.Lock(); }
    ~HeldFileLock() { FSArchive::sFileLock.Unlock(); }
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction

FSArchive::FSArchive() { mArchiveFile.SetFile(""); }

FSArchive::FSArchive(const FSFileSpec& archiveFile) : mArchiveFile(archiveFile) {}

// Takes over the file spec but neither the table nor the tags, so the copy has to be opened
// itself. The reference count starts afresh instead of following the other object's.
FSArchive::FSArchive(const FSArchive& other) : UReferenceCounter(), mArchiveFile(other.mArchiveFile) {}

FSArchive& FSArchive::CopyFrom(const FSArchive& other)
{
    if (this == &other) return *this;
    Close();
    mArchiveFile = other.mArchiveFile;
    return *this;
}

FSArchive::~FSArchive() { Close(); }

long FSArchive::SetArchive(const FSFileSpec& archiveFile)
{
    Close();
    mArchiveFile = archiveFile;
    return 0;
}

// ---------------------------------------------------------------------------
// Opening

void FSArchive::Reset()
{
    mArchiveFile.Close();
    mFileTable.clear();
}

long FSArchive::Close()
{
    // Unlike Reset alone, closing also drops the tags. Tags meant for a new archive must therefore
    // be set after Close or SetArchive and before Create.
    Reset();
    mTags.clear();
    return 0;
}

long FSArchive::Open()
{
    if (mArchiveFile.GetIsOpen()) return kOpenAlready;
    long result = mArchiveFile.Open(1);
    if (result != 0) return result;
    uint32_t length = 0;
    uint32_t position = kHeaderSize;
    result = mArchiveFile.GetLength(length);
    if (result == 0) result = ReadHeader(length);
    if (result == 0) result = ReadFAT(length, position);
    // Tells whether ReadTags has run, since it begins by clearing mTags. A failure in the header
    // or the table leaves the tags the object had before; a later failure empties them.
    bool tagsRead = false;
    if (result == 0) {
        tagsRead = true;
        result = ReadTags(length, position);
    }
    // Has to come last: only after the tags does position mark the first byte where member data
    // may begin.
    if (result == 0) result = CheckMembers(length, position);
    if (result != 0) {
        Reset();
        if (tagsRead) mTags.clear(); // never half of another archive's tags
    }
    return result;
}

long FSArchive::ReadHeader(uint32_t fileLength)
{
    if (fileLength < kHeaderSize) return kEndOfFile;
    unsigned char header[kHeaderSize];
    const long result = ReadExact(mArchiveFile, header, kHeaderSize);
    if (result != 0) return result;
    if (std::memcmp(header, kMagic, 4) != 0 || GetU32(header + 4) != kVersion || GetU32(header + 8) != 0)
        return kNotArchive;
    return 0;
}

long FSArchive::ReadFAT(uint32_t fileLength, uint32_t& position)
{
    mFileTable.clear();
    uint32_t size = 0;
    long result = ReadU32(mArchiveFile, fileLength, position, size);
    if (result != 0) return result;
    // The table is read whole: it cannot be larger than what the file holds.
    if (size > fileLength - position) return kEndOfFile;
    std::vector<unsigned char> table(size);
    result = ReadExact(mArchiveFile, table.data(), size);
    if (result != 0) return result;
    position += size;

    // Entries vary in length, so the table is walked by the bytes each name consumed plus 12 for
    // its numbers. A table that ends in the middle of an entry is refused with 9.
    unsigned long at = 0;
    while (at < size) {
        UWideString name;
        unsigned long consumed = 0;
        if (name.Import(table.data() + at, size - at, consumed) != 0) return kNotArchive;
        at += consumed;
        if (size - at < kEntryNumbers) return kNotArchive; // an entry that runs past the table
        ArchivedFile entry;
        entry.mStart = GetU32(table.data() + at);
        entry.mEnd = GetU32(table.data() + at + 4);
        entry.mLength = GetU32(table.data() + at + 8);
        at += kEntryNumbers;
        // Lookups fold the requested name, so the stored one is folded the
        // same way: a member written by hand with capitals or "/" is found.
        name = MemberName(name);
        name.Compact();
        mFileTable.emplace(name, entry); // a name already present keeps its first entry
    }
    return 0;
}

long FSArchive::ReadTags(uint32_t fileLength, uint32_t& position)
{
    mTags.clear();
    uint32_t count = 0;
    long result = ReadU32(mArchiveFile, fileLength, position, count);
    if (result != 0) return result;
    // Every tag takes at least two string counts.
    if (count > (fileLength - position) / (2 * kSmallestString)) return kNotArchive;
    for (uint32_t i = 0; i < count; ++i) {
        UWideString name, value;
        result = ReadString(mArchiveFile, fileLength, position, name);
        if (result == 0) result = ReadString(mArchiveFile, fileLength, position, value);
        if (result != 0) return result;
        // Going through SetTag means a repeated name keeps its last value and an empty value
        // leaves no tag.
        SetTag(name, value);
    }
    return 0;
}

long FSArchive::CheckMembers(uint32_t fileLength, uint32_t dataStart) const
{
    for (const auto& [name, entry] : mFileTable) {
        // Added in 64 bits: a start of 4294967290 with length 10 would wrap to 4 in 32 bits and
        // pass the comparison with the file's length.
        const uint64_t end = static_cast<uint64_t>(entry.mStart) + entry.mLength;
        if (entry.mStart < dataStart || end > fileLength) return kNotArchive;
        // mEnd is the last byte, not the one after it: start 100 and length 10 need mEnd 109. An
        // empty member has no last byte, so its mEnd equals its start.
        const bool consistent = entry.mLength == 0 ? entry.mEnd == entry.mStart
                                                   : static_cast<uint64_t>(entry.mEnd) + 1 == end;
        if (!consistent) return kNotArchive;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Members

bool FSArchive::HasFile(const UWideString& name) const { return mFileTable.count(MemberName(name)) != 0; }

long FSArchive::FindFile(const UWideString& name, FSMemoryFile*& file)
{
    const UWideString member = MemberName(name);
    const auto it = mFileTable.find(member);
    if (it == mFileTable.end()) return kNotFound;
    // Passes the stored key, so the member carries its folded name and not the caller's spelling.
    // On success the caller owns the returned object; on failure file is left as it was.
    return ReadFATFile(it->first, it->second, file);
}

long FSArchive::ReadFATFile(const UWideString& name, const ArchivedFile& entry, FSMemoryFile*& file)
{
    char* stored = FSMemoryFile::AllocateBlock(entry.mLength);
    if (stored == nullptr) return kOutOfMemory;
    long result = 0;
    {
        // Members of an archive share one open file and its position, so seeking and reading must
        // not be split by another thread. Expanding happens after the lock is released and doesn't
        // hold up other readers.
        HeldFileLock held;
        if (!mArchiveFile.GetIsOpen())
            result = 4;
        else
            result = mArchiveFile.SetPosition(static_cast<int32_t>(entry.mStart), 0, false);
        // A file cut short since it was opened ends here (18).
        if (result == 10) result = kEndOfFile;
        if (result == 0) result = ReadExact(mArchiveFile, stored, entry.mLength);
    }
    if (result != 0) {
        FSMemoryFile::FreeBlock(stored);
        return result;
    }
    // From here the block belongs to the memory file, so a later failure deletes that object and
    // no longer frees the block itself.
    auto* memory = new (std::nothrow) FSMemoryFile(stored, entry.mLength, 1000, true);
    if (memory == nullptr) {
        FSMemoryFile::FreeBlock(stored);
        return kOutOfMemory;
    }
    if (UDataCompression::GetIsCompressed(stored, entry.mLength)) {
        // A damaged block gives its error and no file: nothing half-decoded
        // ever reaches a reader.
        unsigned long expanded = 0;
        result = memory->Decompress(expanded);
        if (result != 0) {
            delete memory;
            return result;
        }
        memory->Open(1);
    }
    memory->SetVolume(mArchiveFile.GetVolume());
    memory->SetDirectory(mArchiveFile.GetDirectory() + mArchiveFile.GetFile() + "\\");
    memory->SetFile(name);
    file = memory;
    return 0;
}

// ---------------------------------------------------------------------------
// Tags

long FSArchive::GetTag(const UWideString& name, UWideString& value) const
{
    const auto it = mTags.find(name);
    if (it == mTags.end()) return kNotFound;
    value = it->second;
    return 0;
}

long FSArchive::SetTag(const UWideString& name, const UWideString& value)
{
    // Erased first because emplace wouldn't replace an existing value. An empty value therefore
    // deletes the tag.
    mTags.erase(name);
    if (value.GetLength() != 0) mTags.emplace(name, value);
    return 0;
}

// ---------------------------------------------------------------------------
// Listing and extracting

long FSArchive::ListFiles(const UWideString& pattern, const std::vector<UWideString>&, std::set<UWideString>& names,
                          bool clear)
{
    // Without clear, the names are added to what the set already holds, so results from several
    // archives can be merged.
    if (clear) names.clear();
    std::vector<UWideString> pieces;
    Lower(pattern).Tokenize("*,", pieces);
    for (const auto& [name, entry] : mFileTable) {
        for (const UWideString& piece : pieces) {
            const unsigned long at = name.Find(piece, 0);
            if (at >= name.GetLength()) continue;
            const unsigned long slash = at > 0 ? name.FindBackwards("\\", at) : name.GetLength();
            if (slash < at) {
                // Keeps the text from after the last backslash to the end of the matched piece.
                // For "maps\town.map" and the piece ".map", at is 9 and slash 4, so 9 + 4 - 4 - 1
                // = 8 characters from position 5 give "town.map".
                UWideString bare = name.GetSubstring(slash + 1, at + piece.GetLength() - slash - 1);
                bare.ToLower();
                names.insert(bare);
            }
            break;
        }
    }
    return 0;
}

long FSArchive::ExtractAll(const FSFileSpec& destination)
{
    if (mFileTable.empty()) return 0;
    const UWideString volume = destination.GetVolume();
    const UWideString directory = destination.GetDirectory();
    long result = 0;
    for (const auto& [name, entry] : mFileTable) {
        std::printf("Extracting file %s%s%s...", static_cast<const char*>(volume), static_cast<const char*>(directory),
                    static_cast<const char*>(name));
        // A member may only land below the destination.
        if (!IsSafeMemberName(name)) {
            std::printf("extraction failed: the member's name leaves the destination folder\n");
            return kNotArchive;
        }
        // "maps\town.map" has its last backslash at 4, giving the folder part "maps\" and the file
        // "town.map". A result not below the name's length means there is no folder part.
        const unsigned long slash = name.FindBackwards("\\", name.GetLength());
        const bool inFolder = slash < name.GetLength();
        FSFileSpec target(destination);
        target.SetDirectory(directory + (inFolder ? name.GetSubstring(0, slash + 1) : UWideString()));
        target.SetFile("");
        result = target.CreateDirectoryA(true);
        if (result == 2) result = 0; // already there
        if (result != 0) {
            std::printf("extraction faild: unable to create directory %s%s\n", static_cast<const char*>(volume),
                        static_cast<const char*>(directory));
            return result;
        }
        target.SetFile(inFolder ? name.GetSubstring(slash + 1, name.GetLength()) : name);

        FSMemoryFile* member = nullptr;
        result = ReadFATFile(name, entry, member);
        if (result != 0 || member == nullptr) {
            std::printf("extraction failed: unable to read from archive\n");
            return result != 0 ? result : kNotArchive;
        }
        uint32_t length = 0;
        member->GetLength(length);
        // Lives for one member: on an early return its destructor removes the partial file, while
        // members extracted before it stay in place.
        ReplacementFile out;
        result = out.Begin(target);
        if (result != 0) {
            std::printf("extraction failed: unable to create file\n");
            delete member;
            return result;
        }
        size_t written = 0;
        // Stands in for the data pointer of an empty member, so Write doesn't receive null.
        static const char kNothing = 0;
        result = out.Write(member->GetData() != nullptr ? member->GetData() : &kNothing, length, written);
        delete member;
        if (result != 0) {
            std::printf("extraction failed: unable to write to file\n");
            return result;
        }
        if (written != length) {
            std::printf("extraction failed: unable to write all data to file\n");
            return kNotArchive;
        }
        result = out.Commit();
        if (result != 0) {
            std::printf("extraction failed: unable to write to file\n");
            return result;
        }
        std::printf("success!\n");
    }
    return result;
}

// ---------------------------------------------------------------------------
// Writing

uint32_t FSArchive::ComputeFATSize() const
{
    // Starts with the 4 bytes of the table's own size field. The per-name size has to agree with
    // what PutString writes, because the size stored in the archive comes from this sum. A sum
    // beyond 32 bits is capped at the maximum, which WriteArchive then refuses once the header is
    // added.
    uint64_t size = 4;
    for (const auto& [name, entry] : mFileTable) size += name.GetBytesUsedToSave() + kEntryNumbers;
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

uint32_t FSArchive::ComputeTagsSize() const
{
    uint64_t size = 4;
    for (const auto& [name, value] : mTags) size += name.GetBytesUsedToSave() + value.GetBytesUsedToSave();
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

long FSArchive::BuildFAT(const FSFileSpec& topFolder, const FSFileSpec& folder, const UWideString& pattern,
                         bool recursive, std::map<UWideString, FSFileSpec>& sources)
{
    // Names are made relative to the top folder, which stays the same through the recursion while
    // folder moves down.
    const UWideString top = topFolder.GetVolume() + topFolder.GetDirectory();
    FSFileSpec search(folder);
    search.SetFile("");
    FSFileSpec found;
    const UWideString self = mArchiveFile.GetVolume() + mArchiveFile.GetDirectory() + mArchiveFile.GetFile();
    for (long r = search.GetFirstFile(pattern, found); r == 0; r = search.GetNextFile(found)) {
        if (found.GetFile().GetLength() == 0) continue; // a folder
        const UWideString full = found.GetVolume() + found.GetDirectory() + found.GetFile();
        if (full.EqualsIgnoreCase(self)) continue; // an archive built inside its own source folder
        if (full.GetLength() <= top.GetLength() || !full.EqualsIgnoreCase(top, top.GetTCHARLength()))
            return kNotArchive;
        // With the top "C:\src\" of 7 characters, "C:\src\Maps\A.map" becomes "maps\a.map".
        const UWideString name = Lower(full.GetSubstring(top.GetLength(), full.GetLength()));
        sources.emplace(name, found); // the first spelling found keeps its place
    }
    if (!recursive) return 0;
    std::vector<FSFileSpec> folders;
    // Subfolders are searched with "*.*" because a pattern such as "*.map" need not match their
    // names. They are collected first and descended into once this search is over.
    for (long r = search.GetFirstFile(UWideString("*.*"), found); r == 0; r = search.GetNextFile(found))
        if (found.GetFile().GetLength() == 0) folders.push_back(found);
    for (const FSFileSpec& sub : folders) {
        const long result = BuildFAT(topFolder, sub, pattern, recursive, sources);
        if (result != 0) return result;
    }
    return 0;
}

long FSArchive::Create(const FSFileSpec& sourceFolder, const UWideString& pattern, unsigned long dictionarySize,
                       bool recursive)
{
    // Reset and not Close, so that tags set beforehand survive and are written into the new
    // archive.
    Reset();
    FSFileSpec top(sourceFolder);
    top.SetFile("");
    if (sourceFolder.GetFile().GetLength() != 0 || !top.IsDirectory()) return kNotArchive;
    std::map<UWideString, FSFileSpec> sources;
    const long result = BuildFAT(top, top, pattern, recursive, sources);
    if (result != 0) return result;
    return WriteArchive(sources, dictionarySize);
}

long FSArchive::Create(const FSFileSpec& sourceFolder, const std::vector<UWideString>& files,
                       unsigned long dictionarySize)
{
    Reset();
    std::map<UWideString, FSFileSpec> sources;
    for (const UWideString& relative : files) {
        // Names that fold to the same member keep the first one listed. Whether a source exists is
        // not checked here; a missing one fails when WriteArchive opens it.
        const UWideString name = MemberName(relative);
        if (name.GetLength() == 0) continue;
        FSFileSpec source(sourceFolder);
        source.SetFile(name);
        sources.emplace(name, source);
    }
    return WriteArchive(sources, dictionarySize);
}

long FSArchive::WriteArchive(const std::map<UWideString, FSFileSpec>& sources, unsigned long dictionarySize)
{
    mFileTable.clear();
    // The names go in first with empty entries, because the table's size, and with it where the
    // data starts, depends only on them.
    for (const auto& [name, source] : sources) mFileTable.emplace(name, ArchivedFile{});
    const uint64_t tableSize = ComputeFATSize();
    const uint64_t tagsSize = ComputeTagsSize();
    const uint64_t dataStart = kHeaderSize + tableSize + tagsSize;
    if (dataStart > UINT32_MAX) {
        mFileTable.clear();
        return kNotArchive;
    }

    ReplacementFile out;
    long result = out.Begin(mArchiveFile);
    if (result != 0) {
        mFileTable.clear();
        return result;
    }

    // Header, a table of placeholder entries (their offsets are known only
    // once every member is packed) and the tags.
    std::string front;
    front.append(kMagic, 4);
    PutU32(front, kVersion);
    PutU32(front, 0);
    // The stored size doesn't count its own four bytes, which matches how ReadFAT takes it.
    PutU32(front, static_cast<uint32_t>(tableSize - 4));
    // This is 16: the 12-byte header and the 4-byte table size. The finished table is written over
    // the placeholders from here.
    const size_t tableAt = front.size();
    for (const auto& [name, entry] : mFileTable) {
        PutString(front, name);
        for (int i = 0; i < 3; ++i) PutU32(front, 0);
    }
    PutU32(front, static_cast<uint32_t>(mTags.size()));
    for (const auto& [name, value] : mTags) {
        PutString(front, name);
        PutString(front, value);
    }
    result = out.Write(front.data(), front.size());

    // Each member: read, packed once, written; its entry follows from where it landed.
    std::map<UWideString, uint32_t> expandedLengths;
    for (auto it = mFileTable.begin(); result == 0 && it != mFileTable.end(); ++it) {
        FSFileSpec source(sources.at(it->first));
        result = source.Open(1);
        uint32_t length = 0;
        if (result == 0) result = source.GetLength(length);
        FSMemoryFile memory(1000, true);
        if (result == 0) result = memory.Load(source, length);
        // Closed before the result is looked at, so a failed load doesn't leave the source open.
        source.Close();
        unsigned long stored = 0;
        if (result == 0) result = memory.Compress(dictionarySize, stored);
        if (result != 0) break;
        // Taken from the bytes actually written so far, so the entry points to where this member
        // really begins.
        const uint64_t start = out.GetPosition();
        if (start + stored > UINT32_MAX) {
            result = kNotArchive; // offsets are 32 bits
            break;
        }
        static const char kNothing = 0;
        size_t written = 0;
        result = out.Write(memory.GetData() != nullptr ? memory.GetData() : &kNothing, stored, written);
        if (result == 0 && written != stored) result = kNotArchive;
        it->second.mStart = static_cast<uint32_t>(start);
        it->second.mLength = static_cast<uint32_t>(stored);
        // The last byte, as CheckMembers expects: start 500 with 20 stored bytes gives 519, and an
        // empty member gives 500.
        it->second.mEnd = stored == 0 ? it->second.mStart : static_cast<uint32_t>(start + stored - 1);
        expandedLengths.emplace(it->first, length);
    }
    if (result == 0) {
        std::string table;
        // Same map, same order and fixed-width numbers as the placeholder pass, so this table has
        // exactly the same length and can't spill into the tags.
        for (const auto& [name, entry] : mFileTable) {
            PutString(table, name);
            PutU32(table, entry.mStart);
            PutU32(table, entry.mEnd);
            PutU32(table, entry.mLength);
        }
        result = out.WriteAt(tableAt, table.data(), table.size());
    }
    // Must come before the check below, which opens the file by its temporary name and needs the
    // full content there.
    if (result == 0) result = out.Finish();

    // Read back as any reader would before it takes the real name: the
    // table, the tags and every member.
    if (result == 0) {
        FSArchive* check = new FSArchive(FSFileSpec(UWideString(out.GetTemporaryPath().c_str())));
        result = check->Open();
        // Comparing the number of entries also catches names that would merge into one when read
        // back.
        if (result == 0 && (check->mTags != mTags || check->mFileTable.size() != mFileTable.size())) result = kNotArchive;
        for (auto it = mFileTable.begin(); result == 0 && it != mFileTable.end(); ++it) {
            const auto back = check->mFileTable.find(it->first);
            if (back == check->mFileTable.end() || back->second.mStart != it->second.mStart ||
                back->second.mLength != it->second.mLength) {
                result = kNotArchive;
                break;
            }
            FSMemoryFile* member = nullptr;
            result = check->ReadFATFile(back->first, back->second, member);
            if (result != 0) break;
            uint32_t length = 0;
            member->GetLength(length);
            delete member;
            // ReadFATFile returns the expanded member, so its length is compared with the source's
            // length and not with the stored one.
            if (length != expandedLengths[it->first]) result = kNotArchive;
        }
        // The loop leaves by break rather than return, so the check archive is released before the
        // rename on failures too.
        check->Dereference();
    }
    if (result == 0) result = out.Commit();
    // Drops the table after success as well: the new archive has to be opened before its members
    // can be found. The tags remain.
    Reset();
    return result;
}
