/*
 * Moves one persistent object between memory and a file by way of a memory file that the chunk
 * owns. On saving, the object writes itself into that memory file, which may then be packed before
 * header and data go out. On reading, the header tells how many bytes to load or pass over, and
 * loaded bytes are unpacked for a new object made from the tag. The header and data flags keep the
 * same bytes from being consumed twice.
 */
#include "corvane/file/FSChunk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPersistent.h"
#include "corvane/file/FSPersistentList.h"

namespace {

constexpr long kNoData = 2;
constexpr long kNotRegistered = 3;
constexpr long kOutOfMemory = 8;
constexpr long kBadSize = 9;
constexpr long kEndOfFile = 18;
constexpr unsigned long kDictionarySize = 4096;
constexpr unsigned long kPiece = 1ul << 16;

// Exactly count bytes, or the end of the file.
long ReadExact(FSFile& file, void* buffer, unsigned long count)
{
    unsigned long got = 0;
    const long result = file.Read(buffer, count, got);
    if (result != 0) return result;
    return got == count ? 0 : kEndOfFile;
}

} // namespace

FSChunk::~FSChunk() { delete mMemoryFile; }

FSMemoryFile* FSChunk::BuildFileToUse()
{
    if (mMemoryFile == nullptr) mMemoryFile = new (std::nothrow) FSMemoryFile(1000, true);
    return mMemoryFile;
}

// ---------------------------------------------------------------------------
// Saving

long FSChunk::SavePersistentToChunk(uint32_t majorVersion, uint32_t minorVersion, FSPersistent& object)
{
    // The object is not asked to save again, so versions, tag and size stay those of the first
    // save.
    if (mMemoryFile != nullptr) return 0;
    FSMemoryFile* file = BuildFileToUse();
    if (file == nullptr) return kOutOfMemory;
    const long result = object.Save(majorVersion, minorVersion, *file);
    if (result != 0) {
        // Dropping the partly filled memory file empties the chunk again, so a later save is not
        // mistaken for a repeat and SaveChunkToFile answers 2.
        delete mMemoryFile;
        mMemoryFile = nullptr;
        return result;
    }
    uint32_t length = 0;
    file->GetLength(length);
    if (length > kLargestSize) {
        delete mMemoryFile;
        mMemoryFile = nullptr;
        return kBadSize; // the header could not hold it
    }
    mMajorVersion = majorVersion;
    mMinorVersion = minorVersion;
    mTagID = object.GetTagID();
    mSize = length;
    return 0;
}

bool FSChunk::CompressData()
{
    if (mMemoryFile == nullptr) return mCompressed;
    unsigned long length = 0;
    // On success mSize becomes the packed length, so CompressData has to come before
    // SaveChunkToFile writes the header. On failure size and flag stay as they were.
    if (mMemoryFile->Compress(kDictionarySize, length) == 0) {
        mSize = static_cast<uint32_t>(length);
        mCompressed = true;
    }
    return mCompressed;
}

long FSChunk::SaveChunkToFile(FSFile& file)
{
    if (mMemoryFile == nullptr) return kNoData;
    const uint32_t words[4] = {mMajorVersion, mMinorVersion, static_cast<uint32_t>(mTagID), mSize};
    for (const uint32_t word : words) {
        const long result = file.Write(static_cast<unsigned int>(word));
        if (result != 0) return result;
    }
    return mMemoryFile->Save(file, mSize);
}

// ---------------------------------------------------------------------------
// Reading

long FSChunk::LoadChunkHeader(FSFile& file)
{
    unsigned int words[4];
    for (unsigned int& word : words) {
        const long result = file.Read(word);
        if (result != 0) return result;
    }
    mMajorVersion = words[0];
    mMinorVersion = words[1];
    mTagID = static_cast<int32_t>(words[2]);
    mSize = words[3];
    // Set even for a size that is refused, because the 16 bytes are already consumed;
    // LoadChunkFromFile and SkipChunk therefore test the size again.
    mHeaderRead = true;
    return mSize > kLargestSize ? kBadSize : 0;
}

bool FSChunk::GetChunkSize(uint32_t& size) const
{
    if (!mHeaderRead) return false;
    size = mSize;
    return true;
}

long FSChunk::LoadChunkFromFile(FSFile& file)
{
    if (!mHeaderRead) {
        const long result = LoadChunkHeader(file);
        if (result != 0) return result;
    }
    if (mMemoryFile != nullptr) return 0;
    if (mSize > kLargestSize) return kBadSize;

    auto* memory = new (std::nothrow) FSMemoryFile(1, false);
    if (memory == nullptr) return kOutOfMemory;
    long result = 0;
    if (dynamic_cast<FSFileSpec*>(&file) != nullptr) {
        // Checked against what the file still holds before anything is allocated.
        result = memory->Load(file, mSize);
    } else {
        // A stream of unknown length: grown piece by piece as the data arrives.
        std::vector<char> data;
        while (result == 0 && data.size() < mSize) {
            const size_t done = data.size();
            // Each step takes as much as is already held, but at least 65536 bytes and no more
            // than is left. A size of 200000 is read as 65536, 65536 and 68928 bytes.
            const size_t take = std::min<size_t>(std::max<size_t>(done, kPiece), mSize - done);
            data.resize(done + take);
            result = ReadExact(file, data.data() + done, take);
        }
        if (result == 0) {
            unsigned long written = 0;
            result = memory->Write(data.data(), mSize, written);
        }
    }
    if (result != 0) {
        delete memory;
        return result;
    }
    mMemoryFile = memory;
    unsigned long expanded = 0;
    result = mMemoryFile->Decompress(expanded);
    if (result != 0) {
        delete mMemoryFile;
        mMemoryFile = nullptr;
        return result;
    }
    mMemoryFile->Open(1);
    mLoaded = true;
    mDataRead = true;
    // From here GetChunkSize gives the unpacked length instead of the one in the header.
    mSize = static_cast<uint32_t>(expanded);
    return 0;
}

long FSChunk::LoadPersistentFromChunk(FSPersistent*& object)
{
    if (mMemoryFile == nullptr) return kNoData;
    // The new object is passed out even when its Load fails, so the caller has to free it on an
    // error code too. With code 2 the pointer is not touched.
    object = FSPersistentList::Instance()->CreateDefaultPersistent(mTagID);
    if (object == nullptr) return kNotRegistered;
    mMemoryFile->SetPosition(0, 0, false);
    return object->Load(mMajorVersion, mMinorVersion, *mMemoryFile);
}

long FSChunk::SkipChunk(FSFile& file)
{
    if (!mHeaderRead) {
        const long result = LoadChunkHeader(file);
        if (result != 0) return result;
    }
    if (mDataRead) return 0;
    if (mSize > kLargestSize) return kBadSize;
    // One buffer of at most 65536 bytes is reused: a size of 150000 is passed over as 65536, 65536
    // and 18928. For a size of 0 the loop never runs.
    std::vector<char> scratch(std::min<unsigned long>(mSize, kPiece));
    long result = 0;
    for (uint32_t left = mSize; left > 0 && result == 0;) {
        const uint32_t take = std::min<uint32_t>(left, static_cast<uint32_t>(scratch.size()));
        result = ReadExact(file, scratch.data(), take);
        left -= take;
    }
    mDataRead = true;
    return result;
}
