#pragma once
// A search path: an ordered list of folders and of archives in which a file
// is looked for by its relative name ("db\units.dat", in any case). Loose
// files in the folders win over archive members of the same name, so a file
// put into a data folder replaces the archived one.
//
// The path holds one reference on each of its archives and opens them when
// they are added. Every search, listing and change takes the path's lock, so
// several threads may share one path; reading an archive member takes the
// archives' shared file lock after it.
//
// Files handed out by FindFile belong to the caller: an FSFileSpec naming a
// loose file (closed), or an FSMemoryFile holding an archive member.
//
// Results: 0 success; 3 not found; 10 index out of range.

#include <cstdint>
#include <set>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSArchive;
class TSCriticalSection;

class FSPath : public UReferenceCounter {
public:
    FSPath();
    // Rebuilt from the other path's lists, in its order; the archives are shared.
    FSPath(const FSPath& other);
    FSPath& operator=(const FSPath& other);

    // Append, or insert in front of all others; an empty list takes either.
    void AddArchive(FSArchive* archive, bool append);
    void AddDirectory(const FSFileSpec& folder, bool append);
    // Closes the archive and releases the path's reference on it.
    long RemoveArchive(uint32_t index);
    long RemoveDirectoryA(uint32_t index);

    uint32_t GetArchiveCount() const { return static_cast<uint32_t>(mArchives.size()); }
    uint32_t GetDirectoryCount() const { return static_cast<uint32_t>(mDirectories.size()); }
    // Without lock; null out of range.
    const FSArchive* GetArchive(uint32_t index) const { return index < mArchives.size() ? mArchives[index] : nullptr; }
    // Only checks the index (10 out of range); gives nothing back.
    long GetArchive(uint32_t index, FSArchive* archive) const;
    long GetDirectory(uint32_t index, FSFileSpec& folder) const;

    // The first match: folders in order, then archives in order. `where` is
    // the match itself for a loose file, the archive file for a member. The
    // out-parameters are untouched when nothing is found.
    long FindFile(const UWideString& name, FSFileSpec*& file, FSFileSpec& where);
    long FindFile(const UWideString& name, FSFileSpec*& file);
    // Whether the file is anywhere on the path (0) or not (3).
    long FindFile(const UWideString& name);
    // Every match, folders first, then archives; 0 when anything was found.
    long FindFile(const UWideString& name, std::vector<FSFileSpec*>& files, std::vector<FSFileSpec>& places);
    long FindFile(const UWideString& name, std::vector<FSFileSpec*>& files);

    // True for a file that FindFile took out of one of this path's archives.
    bool GetIsArchiveFile(const FSFileSpec& file) const;
    // Sets inArchive when the name is found (untouched otherwise). Always false.
    bool GetFileArchiveStatus(const UWideString& name, bool& inArchive);

    // Lower-case names matching the pattern (pieces separated by commas):
    // bare names of members inside archive folders, and names relative to
    // each folder. The result is that of the last listing step.
    long ListFiles(const UWideString& pattern, std::set<UWideString>& names);

protected:
    ~FSPath() override;

private:
    class Held;
    void Empty();
    // A loose file matching the name in one folder: a copy of the match.
    bool FindInFolder(FSFileSpec& folder, const UWideString& name, FSFileSpec& match);

    std::vector<FSArchive*> mArchives;
    std::vector<FSFileSpec> mDirectories;
    TSCriticalSection* mLock = nullptr;
};
