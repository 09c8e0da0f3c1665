#pragma once
// A file named by three path parts: volume ("C:", or "\\server" for a network
// path), directory (starting and ending with a backslash) and file name.
// The joined path may hold at most 260 characters.

#include <cstdint>

#include "corvane/file/FSFile.h"
#include "corvane/util/UWideString.h"

class FSBasicFile : public FSFile {
public:
    FSBasicFile();
    // Copies the three path parts only; the copy has access 1 and version 0.
    FSBasicFile(const FSBasicFile& other);
    FSBasicFile& operator=(const FSBasicFile& other);
    ~FSBasicFile() override;

    long Delete() override;
    const UWideString& GetDirectory() const override { return mDirectory; }
    void GetDirectory(UWideString& directory) const override { directory = mDirectory; }
    const UWideString& GetFile() const override { return mFile; }
    void GetFile(UWideString& file) const override { file = mFile; }
    bool GetIsOpen() const override { return mIsOpen; }
    const UWideString& GetVolume() const override { return mVolume; }
    void GetVolume(UWideString& volume) const override { volume = mVolume; }
    void SetDirectory(const UWideString& directory) override { mDirectory = directory; }
    void SetFile(const UWideString& file) override { mFile = file; }
    void SetVolume(const UWideString& volume) override { mVolume = volume; }

    uint32_t GetFileAccess() const { return mFileAccess; }
    uint32_t GetVersion() const { return mVersion; }
    void SetVersion(uint32_t version) { mVersion = version; }

    using FSFile::Read;
    using FSFile::Write;

    static constexpr unsigned long kMaxPath = 260;

protected:
    // volume + directory + file; false when that is longer than 260 characters.
    bool GetJoinedPath(UWideString& path) const;
    // volume + directory; false when longer than 260 characters.
    bool GetFolderPath(UWideString& path) const;

    UWideString mVolume;
    UWideString mDirectory;
    UWideString mFile;
    uint32_t mFileAccess;
    uint32_t mVersion;
    bool mIsOpen;
};
