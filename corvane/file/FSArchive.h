#pragma once
// Data archives (".vkd"): one file holding many member files under their
// relative paths (lower case, backslashes between folders, "db\units.dat"),
// each stored as it is or packed as a "PK01" block, with a table of names,
// offsets and lengths at the front and a small table of named text tags.
//
// Layout, all integers u32 little-endian, strings in UWideString's saved form:
//   "dkvr", version 1, reserved 0,
//   S (bytes of table entries), entries {name, start, end, length} in name order,
//   T (tag count), T tags {name, value} in name order,
//   the members' stored bytes back to back in table order.
//
// Everything read from an archive is checked against the file's real size
// before it is used: a damaged or truncated archive does not open (9 for a
// table that does not fit or does not add up, 18 for one cut short) and no
// allocation is ever made from a size the file cannot hold.
//
// An archive is written beside its real name under a temporary one, read back
// and checked, and only then renamed into place: a failed write leaves the
// old archive (or none) under the real name, never half of a new one.
//
// Results: 0 success; 2 Open on an open archive; 3 no such member or tag;
// 9 not an archive, a damaged table, a source that is not a folder or changed
// while it was written, a short extraction; 18 an archive cut short; the
// codes of FSFileSpec, FSMemoryFile and UDataCompression passed on.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSCriticalSectionLock.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSMemoryFile;

class FSArchive : public UReferenceCounter {
public:
    struct ArchivedFile {
        uint32_t mStart = 0;  // first stored byte, from the start of the archive
        uint32_t mEnd = 0;    // last stored byte; mStart for an empty member
        uint32_t mLength = 0; // stored bytes (packed size when packed)
    };
    using FileTable = std::map<UWideString, ArchivedFile>;
    using TagTable = std::map<UWideString, UWideString>;

    FSArchive();
    explicit FSArchive(const FSFileSpec& archiveFile);
    // A copy names the same archive file and is closed: it must be opened again.
    FSArchive(const FSArchive& other);
    FSArchive& operator=(const FSArchive& other) { return CopyFrom(other); }
    FSArchive& CopyFrom(const FSArchive& other);

    // Closes the archive and names another archive file; 0.
    long SetArchive(const FSFileSpec& archiveFile);
    const FSFileSpec& GetArchiveFile() const { return mArchiveFile; }
    bool GetIsOpen() const { return mArchiveFile.GetIsOpen(); }

    long Open();
    long Close();

    // Reads the member (the name in any case, either separator) into a new
    // memory file that the caller owns; `file` is left alone unless the read
    // succeeds. The memory file's label is the archive's volume, the
    // archive's directory followed by its file name and a backslash, and the
    // lower-case member name.
    long FindFile(const UWideString& name, FSMemoryFile*& file);
    // Whether the archive has the member, without reading it.
    bool HasFile(const UWideString& name) const;

    // Tag names are compared exactly. Setting an empty value removes the tag.
    long GetTag(const UWideString& name, UWideString& value) const;
    long SetTag(const UWideString& name, const UWideString& value);
    const TagTable& GetTags() const { return mTags; }

    // The bare names of members inside archive folders that contain one of the
    // pattern's pieces (the pattern split at '*' and ','): *.tai lists
    // ai\a.tai as a.tai and leaves out a top-level b.tai. `ignored` is not
    // consulted. Always 0.
    long ListFiles(const UWideString& pattern, const std::vector<UWideString>& ignored,
                   std::set<UWideString>& names, bool clear);

    // Writes every member below the destination folder; messages go to
    // standard output. Stops at the first member that fails.
    long ExtractAll(const FSFileSpec& destination);

    // Builds the archive file from the files of a folder that match a pattern
    // (with recursive set, from its sub-folders too), or from a list of names
    // relative to the folder. The archive file must have been named and the
    // tags set before; the tags are kept and the archive is left closed.
    // dictionarySize is that of UDataCompression (1024, 2048 or 4096).
    long Create(const FSFileSpec& sourceFolder, const UWideString& pattern, unsigned long dictionarySize,
                bool recursive);
    long Create(const FSFileSpec& sourceFolder, const std::vector<UWideString>& files,
                unsigned long dictionarySize);

    void DumpFAT() {}

    // The open archive's table, in name order.
    const FileTable& GetFileTable() const { return mFileTable; }

    // Guards positioning and reading of every archive file.
    static TSCriticalSectionLock sFileLock;

protected:
    ~FSArchive() override;

private:
    void Reset();
    long ReadHeader(uint32_t fileLength);
    long ReadFAT(uint32_t fileLength, uint32_t& position);
    long ReadTags(uint32_t fileLength, uint32_t& position);
    long CheckMembers(uint32_t fileLength, uint32_t dataStart) const;
    long ReadFATFile(const UWideString& name, const ArchivedFile& entry, FSMemoryFile*& file);
    long BuildFAT(const FSFileSpec& topFolder, const FSFileSpec& folder, const UWideString& pattern,
                  bool recursive, std::map<UWideString, FSFileSpec>& sources);
    long WriteArchive(const std::map<UWideString, FSFileSpec>& sources, unsigned long dictionarySize);
    uint32_t ComputeFATSize() const;
    uint32_t ComputeTagsSize() const;

    FSFileSpec mArchiveFile;
    FileTable mFileTable;
    TagTable mTags;
};
