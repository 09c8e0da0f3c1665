#pragma once
// One persistent object wrapped for a file: a 16-byte header (major version,
// minor version, class tag, data size, u32 little-endian each) and the
// object's bytes, optionally packed as a "PK01" block. Objects save their
// parts as chunks of their own, so chunks nest; a reader that does not know
// a chunk's tag skips it whole.
//
// A chunk is used once. Saving: SavePersistentToChunk, optionally
// CompressData, then SaveChunkToFile. Reading: LoadChunkHeader, then either
// LoadChunkFromFile and LoadPersistentFromChunk, or SkipChunk.
//
// The size read from a header is never trusted for an allocation: data is
// read in pieces as it arrives, so a damaged size costs no more memory than
// the file really holds and ends with the end of the file (18).
//
// Results: 0 success; 2 no data in the chunk; 3 no class registered for the
// tag; 9 a size of 0x80000000 or more; the codes of the file, of
// FSMemoryFile and UDataCompression, and of the object's Save and Load.

#include <cstdint>

class FSFile;
class FSMemoryFile;
class FSPersistent;

class FSChunk {
public:
    FSChunk() = default;
    FSChunk(const FSChunk&) = delete;
    FSChunk& operator=(const FSChunk&) = delete;
    ~FSChunk();

    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kLargestSize = 0x7FFFFFFF;

    // The object saves itself into the chunk; a chunk that already holds
    // data keeps it (0).
    long SavePersistentToChunk(uint32_t majorVersion, uint32_t minorVersion, FSPersistent& object);
    // Packs the data (dictionary 4096; small or incompressible data stays as
    // it is); returns the compressed flag.
    bool CompressData();
    long SaveChunkToFile(FSFile& file);

    long LoadChunkHeader(FSFile& file);
    // False before the header was read.
    bool GetChunkSize(uint32_t& size) const;
    long LoadChunkFromFile(FSFile& file);
    // A new object of the chunk's class, loaded from the chunk's data; the
    // caller owns it. Null for an unregistered tag (3).
    long LoadPersistentFromChunk(FSPersistent*& object);
    // Consumes the chunk's data without seeking (any file); nothing when the
    // data was already read.
    long SkipChunk(FSFile& file);

    int32_t GetTagID() const { return mTagID; }
    uint32_t GetMajorVersion() const { return mMajorVersion; }
    uint32_t GetMinorVersion() const { return mMinorVersion; }
    bool GetIsHeaderRead() const { return mHeaderRead; }
    bool GetIsDataRead() const { return mDataRead; }
    bool GetIsLoaded() const { return mLoaded; }
    bool GetIsCompressed() const { return mCompressed; }

private:
    FSMemoryFile* BuildFileToUse();

    FSMemoryFile* mMemoryFile = nullptr;
    int32_t mTagID = 0;
    uint32_t mSize = 0;
    uint32_t mMajorVersion = 0;
    uint32_t mMinorVersion = 0;
    bool mDataRead = false;
    bool mHeaderRead = false;
    bool mLoaded = false;
    bool mCompressed = false;
};
