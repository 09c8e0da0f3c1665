/*
 * Keeps two lists, folders and reference-counted archives, and answers searches by walking the
 * folders before the archives. FindInFolder settles one folder at a time for both the single-match
 * and the all-match FindFile, and the shorter overloads pass their work to these two. Methods here
 * that read or change the lists enter the lock through Held, except Empty and the destructor.
 * Assignment calls AddArchive and AddDirectory while holding it, so the lock must let the same
 * thread enter twice.
 */
#include "corvane/file/FSPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "corvane/error/ESError.h"
#include "corvane/file/FSArchive.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "platform/paths/PFPath.h"

namespace {
constexpr long kNotFound = 3;
constexpr long kOutOfRange = 10;
} // namespace

// Holds the lock for the length of a scope, so an early return or an exception leaves it too. A
// copy would leave the lock twice for one entry, so copying is off.
class FSPath::Held {
public:
    explicit Held(TSCriticalSection* lock) : mLock(lock) { mLock->Enter(); }
    ~Held() { mLock->Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    TSCriticalSection* mLock;
};

FSPath::FSPath() { ES_VERIFY(TSScheduler::CreateCriticalSection(this->mLock) == keseOK); }

// The reference count starts afresh, because holders of the other path hold nothing on this one.
// The other path's lock covers both loops, so archives and folders come from the same moment.
FSPath::FSPath(const FSPath& other) : UReferenceCounter()
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mLock) == keseOK);
    Held held(other.mLock);
    for (FSArchive* archive : other.mArchives) AddArchive(archive, true);
    for (const FSFileSpec& folder : other.mDirectories) AddDirectory(folder, true);
}

FSPath& FSPath::operator=(const FSPath& other)
{
    if (this == &other) return *this;
    // The other path's lists first: a path that shares archives with this
    // one keeps them alive while this one lets go.
    std::vector<FSArchive*> archives;
    std::vector<FSFileSpec> folders;
    {
        Held held(other.mLock);
        archives = other.mArchives;
        folders = other.mDirectories;
        // This temporary reference carries an archive over the call to Empty. For one held by just
        // these two paths the count goes from 2 to 3 here, to 2 in Empty, to 3 in AddArchive and
        // back to 2 at the Dereference after it.
        for (FSArchive* archive : archives) archive->Reference();
    }
    // The other path's lock is released by now, so two paths being assigned to each other do not
    // wait here for one lock while holding the other.
    Held held(mLock);
    Empty();
    for (FSArchive* archive : archives) {
        AddArchive(archive, true);
        archive->Dereference();
    }
    for (const FSFileSpec& folder : folders) AddDirectory(folder, true);
    return *this;
}

FSPath::~FSPath()
{
    Empty();
    TSScheduler::DestroyCriticalSection(mLock);
}

// Takes no lock itself; the assignment already holds it. Each pointer leaves the list before its
// reference is dropped, so the list never keeps an archive that this Dereference may have deleted.
void FSPath::Empty()
{
    while (!mArchives.empty()) {
        FSArchive* last = mArchives.back();
        mArchives.pop_back();
        last->Dereference();
    }
    mDirectories.clear();
}

// ---------------------------------------------------------------------------
// The lists

void FSPath::AddArchive(FSArchive* archive, bool append)
{
    if (archive == nullptr) return;
    Held held(mLock);
    if (append || mArchives.empty())
        mArchives.push_back(archive);
    else
        mArchives.insert(mArchives.begin(), archive);
    archive->Open(); // an archive that does not open simply has no members
    archive->Reference();
}

void FSPath::AddDirectory(const FSFileSpec& folder, bool append)
{
    Held held(mLock);
    FSFileSpec copy(folder);
    copy.SetFile("");
    if (append || mDirectories.empty())
        mDirectories.push_back(copy);
    else
        mDirectories.insert(mDirectories.begin(), copy);
}

long FSPath::RemoveArchive(uint32_t index)
{
    Held held(mLock);
    if (index >= mArchives.size()) return kOutOfRange;
    FSArchive* archive = mArchives[index];
    mArchives.erase(mArchives.begin() + index);
    // Closing comes first because the archive may be gone once this path's reference is released.
    archive->Close();
    archive->Dereference();
    return 0;
}

long FSPath::RemoveDirectoryA(uint32_t index)
{
    Held held(mLock);
    if (index >= mDirectories.size()) return kOutOfRange;
    mDirectories.erase(mDirectories.begin() + index);
    return 0;
}

long FSPath::GetArchive(uint32_t index, FSArchive*) const
{
    Held held(mLock);
    return index < mArchives.size() ? 0 : kOutOfRange;
}

long FSPath::GetDirectory(uint32_t index, FSFileSpec& folder) const
{
    Held held(mLock);
    if (index >= mDirectories.size()) return kOutOfRange;
    folder = mDirectories[index];
    return 0;
}

// ---------------------------------------------------------------------------
// Finding

bool FSPath::FindInFolder(FSFileSpec& folder, const UWideString& name, FSFileSpec& match)
{
    const std::string_view text(name, name.GetTCHARLength());
    if (text.find_first_of("*?") == std::string_view::npos) {
        // A plain name needs no listing: its path is resolved (every part in
        // any case) and looked at directly.
        std::string relative(text);
        std::replace(relative.begin(), relative.end(), '/', '\\');
        const UWideString full = folder.GetVolume() + folder.GetDirectory() + UWideString(relative.c_str());
        std::string native;
        struct stat st;
        // The order matters: back() needs a non-empty string, and stat needs the native path that
        // ToNative fills in. A trailing backslash, or anything but a regular file, counts as no
        // match.
        if (relative.empty() || relative.back() == '\\' || full.GetLength() > FSBasicFile::kMaxPath ||
            !PFPath::ToNative(std::string_view(full, full.GetTCHARLength()), native) ||
            stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        const size_t slash = relative.rfind('\\');
        const std::string folderPart = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        match = FSFileSpec();
        match.SetVolume(folder.GetVolume());
        match.SetDirectory(folder.GetDirectory() + UWideString(folderPart.c_str()));
        // The file name comes from the resolved native path, so it has the spelling found there
        // and not the caller's.
        match.SetFile(UWideString(native.substr(native.rfind('/') + 1).c_str()));
        return true;
    }
    // The name is a pattern (db\units.dat searches the folder's db); a
    // folder of that name is not a file to open.
    for (long r = folder.GetFirstFile(name, match); r == 0; r = folder.GetNextFile(match)) {
        if (match.GetFile().GetLength() != 0) {
            // The listing is left before its end, so its handle is closed here.
            folder.CloseSearchHandle();
            return true;
        }
    }
    return false;
}

long FSPath::FindFile(const UWideString& name, FSFileSpec*& file, FSFileSpec& where)
{
    Held held(mLock);
    FSFileSpec match;
    for (FSFileSpec& folder : mDirectories) {
        if (!FindInFolder(folder, name, match)) continue;
        file = new FSFileSpec(match);
        where = match;
        return 0;
    }
    for (FSArchive* archive : mArchives) {
        FSMemoryFile* member = nullptr;
        // A member that fails to read counts as absent from that archive.
        if (archive->FindFile(name, member) != 0 || member == nullptr) continue;
        file = member;
        where = archive->GetArchiveFile();
        return 0;
    }
    return kNotFound;
}

long FSPath::FindFile(const UWideString& name, FSFileSpec*& file)
{
    FSFileSpec where;
    return FindFile(name, file, where);
}

long FSPath::FindFile(const UWideString& name)
{
    FSFileSpec* file = nullptr;
    const long result = FindFile(name, file);
    // Even a mere check for presence builds the result object, so it is deleted here; after a miss
    // the pointer is still null.
    delete file;
    return result;
}

// Each folder adds at most one entry, even for a pattern, because FindInFolder stops at its first
// hit. Both vectors are appended to, not cleared, and grow together, so files and places stay
// paired if they start out equally long.
long FSPath::FindFile(const UWideString& name, std::vector<FSFileSpec*>& files, std::vector<FSFileSpec>& places)
{
    Held held(mLock);
    long result = kNotFound;
    FSFileSpec match;
    for (FSFileSpec& folder : mDirectories) {
        if (!FindInFolder(folder, name, match)) continue;
        files.push_back(new FSFileSpec(match));
        places.push_back(match);
        result = 0;
    }
    for (FSArchive* archive : mArchives) {
        FSMemoryFile* member = nullptr;
        if (archive->FindFile(name, member) != 0 || member == nullptr) continue;
        files.push_back(member);
        places.push_back(archive->GetArchiveFile());
        result = 0;
    }
    return result;
}

long FSPath::FindFile(const UWideString& name, std::vector<FSFileSpec*>& files)
{
    std::vector<FSFileSpec> places;
    return FindFile(name, files, places);
}

bool FSPath::GetIsArchiveFile(const FSFileSpec& file) const
{
    Held held(mLock);
    const UWideString& directory = file.GetDirectory();
    const std::string folded = PFPath::Fold(std::string_view(directory, directory.GetTCHARLength()));
    for (const FSArchive* archive : mArchives) {
        const UWideString& archiveName = archive->GetArchiveFile().GetFile();
        // An empty name would be found in any directory and make every file look archived.
        if (archiveName.GetLength() == 0) continue;
        const std::string needle = PFPath::Fold(std::string_view(archiveName, archiveName.GetTCHARLength()));
        if (folded.find(needle) != std::string::npos) return true;
    }
    return false;
}

bool FSPath::GetFileArchiveStatus(const UWideString& name, bool& inArchive)
{
    FSFileSpec* file = nullptr;
    FSFileSpec where;
    if (FindFile(name, file, where) != 0) return false;
    // For a loose file, where equals the match that file was copied from, so inArchive becomes
    // false. For a member, where names the archive file, and one differing part is enough for
    // true.
    inArchive = !(file->GetVolume() == where.GetVolume() && file->GetDirectory() == where.GetDirectory() &&
                  file->GetFile() == where.GetFile());
    delete file;
    return false;
}

long FSPath::ListFiles(const UWideString& pattern, std::set<UWideString>& names)
{
    Held held(mLock);
    names.clear();
    std::vector<UWideString> pieces;
    pattern.Tokenize(",", pieces);
    long result = 0;
    // Archives take the whole pattern, commas included, while folders are searched once per piece.
    for (FSArchive* archive : mArchives) result = archive->ListFiles(pattern, {}, names, false);
    FSFileSpec match;
    for (FSFileSpec& folder : mDirectories) {
        const UWideString prefix = folder.GetVolume() + folder.GetDirectory();
        for (const UWideString& piece : pieces) {
            for (result = folder.GetFirstFile(piece, match); result == 0; result = folder.GetNextFile(match)) {
                const UWideString full = match.GetVolume() + match.GetDirectory() + match.GetFile();
                UWideString relative = full.GetSubstring(prefix.GetLength(), full.GetLength());
                relative.ToLower();
                names.insert(relative);
            }
        }
    }
    return result;
}
