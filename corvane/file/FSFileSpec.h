#pragma once
// A file or folder on disk, named by volume, directory and file name, and,
// once opened, the open file. Opened either through a file descriptor (the
// engine's own reads and writes, Open) or through a C library stream (text
// that callers print, FOpen). Also searches folders with wildcards, creates
// and removes folders, copies, deletes and write-protects files.
//
// Paths keep the Windows model (see platform/paths/PFPath.h for how they
// reach the disk). A folder search lists the whole folder when it starts and
// hands out its entries in a fixed order, "." and ".." skipped.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "corvane/file/FSBasicFile.h"

class FSFolderSearch;

// The folder the program started in (upper case): set by FSInitialize.
extern UWideString gStartupVolume;
extern UWideString gStartupDirectory;

class FSFileSpec : public FSBasicFile {
public:
    // The start-up folder, no file name.
    FSFileSpec();
    // Copies the path parts only: the copy is closed, access 1.
    FSFileSpec(const FSFileSpec& other);
    // From a full path with a two-character volume in front
    // ("C:\Games\Data\units.dat"). A path that starts with '/' is taken as a
    // native path and put into the Windows model first.
    explicit FSFileSpec(const UWideString& path);
    explicit FSFileSpec(const char* path) : FSFileSpec(UWideString(path)) {}
    // Copies the path parts only. An open target is closed first.
    FSFileSpec& operator=(const FSFileSpec& other);
    ~FSFileSpec() override;

    long Create() override;
    long Close() override;
    long Copy(const UWideString& destination, bool failIfExists, bool keepAttributes) override;
    long Delete() override;
    // Modes: 1 read, 2 write, 4 write from the end, anything else read and
    // write; reading needs bit 1, writing bit 2 or bit 4. The file must exist.
    long Open(uint32_t mode) override;
    long Read(void* buffer, unsigned long count) override;
    long Read(void* buffer, unsigned long count, unsigned long& countRead) override;
    long Write(const void* buffer, unsigned long count) override;
    long Write(const void* buffer, unsigned long count, unsigned long& countWritten) override;

    virtual long CreateDirectoryA(bool createParents);
    virtual long CreateDirectoryExA();
    virtual long DeleteDirectory();
    virtual long FOpen(const char* mode);
    virtual long GetFirstFile(const UWideString& pattern, FSFileSpec& found);
    virtual long GetFirstFile(FSFileSpec& found);
    virtual long GetLength(uint32_t& length) const;
    virtual long GetNextFile(FSFileSpec& found);
    virtual void GetParentDirectory(FSFileSpec& parent) const;
    virtual long GetPosition(int32_t& position) const;
    virtual bool IsDirectory() const;
    virtual long Lock();
    virtual long SetLength(uint32_t& length, bool flag);
    // Origins: 0 the start, 1 the end, 2 the current position. The target
    // (origin + offset, 32-bit unsigned) may not lie beyond the end.
    virtual long SetPosition(int32_t offset, uint32_t origin, bool flag);
    virtual long Unlock();
    // Ends a running folder search.
    virtual void CloseSearchHandle();

    // The descriptor of the open file, or -1.
    int GetFileHandle() const { return mHandle; }
    // The stream opened by FOpen, or null.
    operator FILE*() const { return mStream; }
    long GetLengthFromClosedFile(uint32_t& length);
    // Last-write time of this file earlier than the other's; true when either
    // cannot be read.
    bool operator<(const FSFileSpec& other) const;

    using FSBasicFile::Read;
    using FSBasicFile::Write;

protected:
    long NextFound(FSFileSpec& found);
    static void Clean(FSFileSpec& spec);

    int mHandle;
    FILE* mStream;
    std::unique_ptr<FSFolderSearch> mSearch;
};

// Sets gStartupVolume and gStartupDirectory from a folder path (without a
// final backslash; a native path starting with '/' is accepted too). An
// empty path or one that names no folder gives the current folder.
void FSInitialize(const UWideString& startupPath);

// Splits a folder path into volume and directory (a backslash appended) and
// stores them in the specification.
void FSGetVolumeAndDirectory(const UWideString& path, FSFileSpec& spec);
