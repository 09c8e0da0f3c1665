#pragma once
// A file held in one growable block of memory. It answers the operations of a
// file on disk, so readers cannot tell the two apart (archive members, chunked
// persistence and saved games all go through memory files). On top of them it
// packs and unpacks its whole content in place as a "PK01" block, saves itself
// into another file with a 32-bit length in front and loads itself back, and
// hands its bytes to the C library through a temporary file (FOpen).
//
// The path parts inherited from FSFileSpec are labels only.
//
// Results: 0 success; 1 a platform or C library call failed (error recorded);
// 2 the destination exists (Copy); 4 not open or no block; 8 out of memory;
// 9 not possible in memory, no block, or a decompressed size that does not
// match; 10 position or count out of range; 18 read beyond the end; the codes
// of UDataCompression passed on by Compress and Decompress.

#include <cstdint>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UWideString.h"

class FSMemoryFile : public FSFileSpec {
public:
    // blockSize × initialBlocks bytes (a block size of 0 is taken as 1); open
    // when that allocation succeeded.
    explicit FSMemoryFile(uint32_t blockSize = 1000, bool doubling = true, uint32_t initialBlocks = 1);
    // Takes over a block of `length` bytes made by AllocateBlock: the memory
    // file frees it. Open, at position 0.
    FSMemoryFile(char* data, unsigned long length, uint32_t blockSize, bool doubling);
    FSMemoryFile(const FSMemoryFile&) = delete;
    FSMemoryFile& operator=(const FSMemoryFile&) = delete;
    ~FSMemoryFile() override;

    // The allocator of memory-file blocks (null when out of memory).
    static char* AllocateBlock(unsigned long size);
    static void FreeBlock(char* block);

    long Create() override;
    long Close() override;
    long Copy(const UWideString& destination, bool failIfExists, bool keepAttributes) override;
    long Delete() override;
    bool GetIsOpen() const override { return true; }
    long Open(uint32_t mode) override;
    long Read(void* buffer, unsigned long count) override;
    long Read(void* buffer, unsigned long count, unsigned long& countRead) override;
    long Write(const void* buffer, unsigned long count) override;
    long Write(const void* buffer, unsigned long count, unsigned long& countWritten) override;

    long DeleteDirectory() override { return 9; }
    long FOpen(const char* mode) override;
    long GetFirstFile(const UWideString& pattern, FSFileSpec& found) override;
    long GetFirstFile(FSFileSpec& found) override;
    long GetLength(uint32_t& length) const override;
    long GetNextFile(FSFileSpec& found) override;
    void GetParentDirectory(FSFileSpec&) const override {}
    long GetPosition(int32_t& position) const override;
    bool IsDirectory() const override { return false; }
    long Lock() override { return 9; }
    long SetLength(uint32_t&, bool) override { return 9; }
    // Origin 0: from the start; 1: offset bytes back from the end; 2: from the
    // current position. The position never passes the length.
    long SetPosition(int32_t offset, uint32_t origin, bool flag) override;
    long Unlock() override { return 9; }
    void CloseSearchHandle() override {}

    const char* GetData() const { return mData; }
    void GetTemporaryFileName(UWideString& name) const { name = mTemporaryFileName; }
    unsigned long GetCapacity() const { return mCapacity; }

    // Shrinks the block to the content and moves to position 0.
    long Compact();
    // Packs the content into a "PK01" block in place and closes the file;
    // content under 13 bytes, or that would not get smaller, stays as it is.
    long Compress(unsigned long dictionarySize, unsigned long& newLength);
    // Unpacks content that is a "PK01" block and closes the file; other
    // content is left alone.
    long Decompress(unsigned long& newLength);

    // The first count bytes of the block, written to target.
    long Save(FSFile& target, unsigned long count);
    // The saved form: u32 length (little-endian), then the content.
    long Save(FSFile& target);
    // Replaces the content with count bytes read from source.
    long Load(FSFile& source, unsigned long count);
    // Reads the saved form.
    long Load(FSFile& source);

    using FSFileSpec::Read;
    using FSFileSpec::Write;

protected:
    long IncreaseFileSize(unsigned long bytes);
    // Frees the block and clears only the data pointer.
    void ClearData();

private:
    void CloseStream();
    void TakeContent(char* data, unsigned long length);

    UWideString mTemporaryFileName;
    char* mData = nullptr;
    unsigned long mLength = 0;
    unsigned long mCapacity = 0;
    unsigned long mPosition = 0;
    uint32_t mBlockSize = 1;
    bool mDoubling = true;
};
