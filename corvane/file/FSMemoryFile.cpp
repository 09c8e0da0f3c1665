/*
 * Keeps a file's content in one heap block that grows as it is written, and answers the stream
 * calls from it. mPosition stays at or below mLength, and mLength at or below mCapacity; the range
 * checks subtract on the strength of that. Closing keeps the content, so a closed file can still
 * be read, saved, decompressed or opened again, while Write, Compact and Compress need it open.
 * Load and Save move the content from and to another stream. FOpen gives C library code a
 * temporary copy on disk, which CloseStream deletes.
 */
#include "corvane/file/FSMemoryFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/util/UDataCompression.h"

namespace {

constexpr long kOutOfMemory = 8;
constexpr long kNotPossible = 9;
constexpr long kOutOfRange = 10;
constexpr long kEndOfFile = 18;

long Fail(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return 1;
}

// The most bytes a stream of `streamBytes` bytes can expand to: the densest
// item is a copy of 518 bytes in 22 bits.
unsigned long LargestExpansion(unsigned long streamBytes)
{
    // For 100 bytes, 800 bits / 22 is 36, plus 1 for the remainder, times 518 makes 19166.
    // Rounding up keeps a reachable size from being turned away.
    const unsigned long long bits = static_cast<unsigned long long>(streamBytes) * 8;
    return static_cast<unsigned long>((bits / 22 + 1) * 518);
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] != '\0') return folder;
    return "/tmp";
}

} // namespace

// Null means out of memory and nothing else, because a size of 0 still gets one byte. Blocks come
// from new[], so they have to go back through FreeBlock.
char* FSMemoryFile::AllocateBlock(unsigned long size) { return new (std::nothrow) char[size > 0 ? size : 1]; }

void FSMemoryFile::FreeBlock(char* block) { delete[] block; }

FSMemoryFile::FSMemoryFile(uint32_t blockSize, bool doubling, uint32_t initialBlocks)
    : mBlockSize(blockSize > 0 ? blockSize : 1), mDoubling(doubling)
{
    // Widened before multiplying, so 65536 blocks of 65536 bytes do not wrap to 0 where unsigned
    // long has 64 bits. With no initial blocks the capacity is 0, and the first write grows it.
    const unsigned long size = static_cast<unsigned long>(mBlockSize) * initialBlocks;
    mData = AllocateBlock(size);
    if (mData != nullptr) {
        mCapacity = size;
        mIsOpen = true;
    }
}

// Takes over the caller's block without copying. It must come from new char[], because FreeBlock
// ends it with delete[]. The whole length counts as content at once.
FSMemoryFile::FSMemoryFile(char* data, unsigned long length, uint32_t blockSize, bool doubling)
    : mData(data), mLength(length), mCapacity(length), mBlockSize(blockSize > 0 ? blockSize : 1),
      mDoubling(doubling)
{
    mIsOpen = true;
}

FSMemoryFile::~FSMemoryFile()
{
    if (mIsOpen) Close();
    CloseStream();
    ClearData();
}

// ---------------------------------------------------------------------------
// File operations

long FSMemoryFile::Create() { return mData != nullptr ? 0 : kNotPossible; }

// Ends the stream but keeps block, length and position. Unlike FSFileSpec::Close, a second call is
// no success: it gives 4.
long FSMemoryFile::Close()
{
    if (!mIsOpen) return 4;
    mIsOpen = false;
    CloseStream();
    return 0;
}

// What was printed to the stream is not read back into the block; it goes with the temporary file.
// A repeated call finds nothing left to do.
void FSMemoryFile::CloseStream()
{
    if (mStream != nullptr) {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (mTemporaryFileName.GetTCHARLength() > 0) {
        unlink(static_cast<const char*>(mTemporaryFileName));
        mTemporaryFileName = UWideString();
    }
}

long FSMemoryFile::Copy(const UWideString& destination, bool failIfExists, bool)
{
    FSFileSpec target(destination);
    if (failIfExists && target.FOpen("r") == 0) {
        target.Close();
        mPosition = 0;
        return 2;
    }
    if (target.FOpen("wb") != 0) return 1;
    const long result = Compact();
    bool written = mData == nullptr || mLength == 0 ||
                   std::fwrite(mData, 1, mLength, static_cast<FILE*>(target)) == mLength;
    // Kept now, because closing the target can change errno before Fail gets it.
    const int error = errno;
    mPosition = 0;
    // A copy that did not reach the disk whole is a failure, not a success.
    if (target.Close() != 0) return 1;
    if (!written) return Fail(error);
    return result;
}

// Length and capacity have to go to 0 with the block, since ClearData resets just the pointer.
// Open can then start again with a fresh block.
long FSMemoryFile::Delete()
{
    CloseStream();
    ClearData();
    mLength = 0;
    mCapacity = 0;
    mPosition = 0;
    mIsOpen = false;
    return 0;
}

// The mode is ignored. An open file is left as it is, position included; a closed one goes back to
// 0 with its content kept.
long FSMemoryFile::Open(uint32_t)
{
    if (mIsOpen) return 0;
    if (mData == nullptr) {
        mData = AllocateBlock(mBlockSize);
        if (mData == nullptr) return kNotPossible;
        mCapacity = mBlockSize;
        mLength = 0;
    }
    mPosition = 0;
    mIsOpen = true;
    return 0;
}

long FSMemoryFile::Read(void* buffer, unsigned long count)
{
    unsigned long ignored;
    return Read(buffer, count, ignored);
}

long FSMemoryFile::Read(void* buffer, unsigned long count, unsigned long& countRead)
{
    countRead = 0;
    if (mData == nullptr) return 4;
    // With length 10 and position 6, 4 bytes succeed, while 5 give 18 and leave the position at 6;
    // FSFileSpec::Read would deliver the 4. Subtracting instead of adding keeps a huge count from
    // wrapping.
    if (count > mLength - mPosition) return kEndOfFile; // no partial reads
    if (count > 0) std::memcpy(buffer, mData + mPosition, count);
    mPosition += count;
    countRead = count;
    return 0;
}

long FSMemoryFile::Write(const void* buffer, unsigned long count)
{
    unsigned long ignored;
    return Write(buffer, count, ignored);
}

long FSMemoryFile::Write(const void* buffer, unsigned long count, unsigned long& countWritten)
{
    countWritten = 0;
    if (mData == nullptr || !mIsOpen) return 4;
    // Growing frees the old block, so buffer must not point into this file's own content.
    if (count > mCapacity - mPosition) {
        const long result = IncreaseFileSize(count);
        if (result != 0) return result;
    }
    if (count > 0) std::memcpy(mData + mPosition, buffer, count);
    mPosition += count;
    // Writing over the middle leaves the length alone; it grows when the write passes the old end.
    if (mPosition > mLength) mLength = mPosition;
    countWritten = count;
    return 0;
}

// Adds at least the requested bytes, which is enough wherever the position stands. When doubling,
// a capacity of 100 grows to 200 for 30 bytes and to 400 for 150. Otherwise, with blocks of 64, 10
// bytes add 64 and 100 bytes add 164.
long FSMemoryFile::IncreaseFileSize(unsigned long bytes)
{
    unsigned long amount;
    if (mDoubling)
        amount = mCapacity < bytes ? 2 * bytes : mCapacity;
    else
        amount = mBlockSize < bytes ? mBlockSize + bytes : mBlockSize;
    // The first test catches an amount that wrapped round, the second a total that would. The old
    // block stays until the new one is filled, so a failure loses nothing.
    if (amount < bytes || amount > ULONG_MAX - mCapacity) return kOutOfMemory;
    char* grown = AllocateBlock(mCapacity + amount);
    if (grown == nullptr) return kOutOfMemory;
    if (mCapacity > 0) std::memcpy(grown, mData, mCapacity);
    FreeBlock(mData);
    mData = grown;
    mCapacity += amount;
    return 0;
}

void FSMemoryFile::ClearData()
{
    FreeBlock(mData);
    mData = nullptr;
}

long FSMemoryFile::FOpen(const char* mode)
{
    CloseStream(); // an earlier FOpen's stream and temporary file
    // Set early because Compact refuses a closed file with 4.
    mIsOpen = true;
    // The error arrives by value, so unlink cannot overwrite it.
    auto fail = [this](int error) {
        if (mTemporaryFileName.GetTCHARLength() > 0) unlink(static_cast<const char*>(mTemporaryFileName));
        mTemporaryFileName = UWideString();
        mIsOpen = false;
        return Fail(error);
    };
    // mkstemp makes the name and the file at once, so nobody else can slip in.
    std::string name = TemporaryFolder() + "/ZV_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return fail(errno);
    mTemporaryFileName = UWideString(name.c_str());
    FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        // fdopen takes the descriptor over on success alone; from then on fclose ends it.
        close(fd);
        return fail(error);
    }
    const long result = Compact();
    bool written = mData == nullptr || mLength == 0 || std::fwrite(mData, 1, mLength, file) == mLength;
    int error = errno;
    // Buffered bytes may reach the file as late as fclose, so it has to succeed before the file is
    // opened again in the caller's mode.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) return fail(error);
    FILE* stream = std::fopen(name.c_str(), mode);
    if (stream == nullptr) return fail(errno);
    mStream = stream;
    return result;
}

long FSMemoryFile::GetFirstFile(const UWideString&, FSFileSpec&) { return kNotPossible; }

long FSMemoryFile::GetFirstFile(FSFileSpec&) { return kNotPossible; }

long FSMemoryFile::GetNextFile(FSFileSpec&) { return kNotPossible; }

long FSMemoryFile::GetLength(uint32_t& length) const
{
    // Longer content is reported as 4294967295, where FSFileSpec::GetLength fails.
    length = mLength > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mLength);
    return 0;
}

long FSMemoryFile::GetPosition(int32_t& position) const
{
    position = mIsOpen && mData != nullptr ? static_cast<int32_t>(mPosition) : static_cast<int32_t>(0xFFFFFFFF);
    return 0;
}

// Offsets are distances of zero or more. Origin 1 counts back from the end, so 3 in a file of 10
// gives 7, whereas FSFileSpec adds the offset to the end; origin 2 moves forward. A refused call
// leaves the position where it was.
long FSMemoryFile::SetPosition(int32_t offset, uint32_t origin, bool)
{
    if (offset < 0) return kOutOfRange;
    const auto n = static_cast<unsigned long>(offset);
    switch (origin) {
    case 0:
        if (n > mLength) return kOutOfRange;
        mPosition = n;
        return 0;
    case 1:
        if (n > mLength) return kOutOfRange;
        mPosition = mLength - n;
        return 0;
    case 2:
        if (n > mLength - mPosition) return kOutOfRange;
        mPosition += n;
        return 0;
    default: return kNotPossible;
    }
}

// ---------------------------------------------------------------------------
// Whole-content operations

long FSMemoryFile::Compact()
{
    if (!mIsOpen) return 4;
    if (mData == nullptr) return kNotPossible;
    // Trims the block to the content, so the next write past the end has to grow it again. The
    // position returns to 0 even when there was nothing to trim.
    if (mLength != mCapacity) {
        char* exact = AllocateBlock(mLength);
        if (exact == nullptr) return kOutOfMemory;
        if (mLength > 0) std::memcpy(exact, mData, mLength);
        FreeBlock(mData);
        mData = exact;
        mCapacity = mLength;
    }
    mPosition = 0;
    return 0;
}

// Becomes the owner of data, which must be a block from AllocateBlock other than the current one,
// as that is freed first.
void FSMemoryFile::TakeContent(char* data, unsigned long length)
{
    FreeBlock(mData);
    mData = data;
    mLength = length;
    mCapacity = length;
    mPosition = 0;
}

// Success leaves the file closed, packed or not, with newLength telling its size. An error from
// the compressor leaves it open.
long FSMemoryFile::Compress(unsigned long dictionarySize, unsigned long& newLength)
{
    newLength = 0;
    long result = Compact();
    if (result != 0) return result;
    if (mLength < 13) {
        Close();
        newLength = mLength;
        return 0;
    }
    // The room equals the content's length, so packing cannot make the content longer.
    char* scratch = AllocateBlock(mLength);
    if (scratch == nullptr) return kOutOfMemory;
    UDataCompression compressor;
    unsigned long compressed = 0;
    result = compressor.Compress(mData, mLength, scratch, mLength, compressed, dictionarySize);
    if (result == 0) {
        TakeContent(scratch, compressed);
        Close();
        newLength = compressed;
        return 0;
    }
    FreeBlock(scratch);
    if (result == kudcDoesNotFit) {
        // Not worth packing: the content stays as it is.
        Close();
        newLength = mLength;
        return 0;
    }
    return result;
}

long FSMemoryFile::Decompress(unsigned long& newLength)
{
    newLength = 0;
    UDataCompression compressor;
    // Works without asking mIsOpen, because Compress leaves the file closed. Content that is not
    // packed is a success and stays as it is.
    if (!UDataCompression::GetIsCompressed(mData, mLength)) {
        newLength = mLength;
        return 0;
    }
    unsigned long size = 0;
    UDataCompression::GetDecompressedSize(mData, mLength, size);
    // A stored size that the stream cannot reach cannot match: nothing is
    // allocated for it, the stream is only run to tell a broken one (21) from
    // a mismatch (9).
    if (size > LargestExpansion(mLength - kudcHeaderSize)) {
        unsigned long produced = 0;
        const long result = compressor.Decompress(mData, mLength, nullptr, 0, produced);
        return result != 0 ? result : kNotPossible;
    }
    char* expanded = AllocateBlock(size);
    if (expanded == nullptr) return kOutOfMemory;
    unsigned long produced = 0;
    long result = compressor.Decompress(mData, mLength, expanded, size, produced);
    // The packed content is replaced only after the expansion has produced exactly the stored
    // size.
    if (result == 0 && produced != size) result = kNotPossible;
    if (result != 0) {
        FreeBlock(expanded);
        return result;
    }
    TakeContent(expanded, size);
    if (mIsOpen) Close();
    newLength = size;
    return 0;
}

// Writes from the start of the content whatever the position is, with no length in front.
long FSMemoryFile::Save(FSFile& target, unsigned long count)
{
    if (count > mLength) return kOutOfRange; // never beyond the content
    unsigned long written = 0;
    static const char kNothing = 0;
    return target.Write(mData != nullptr ? mData : &kNothing, count, written);
}

long FSMemoryFile::Save(FSFile& target)
{
    Compact();
    if (mLength > UINT32_MAX) return kOutOfRange;
    unsigned char length[4];
    // Lowest byte first, as the Load without a count reads it back: 300 goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) length[i] = static_cast<unsigned char>(mLength >> (8 * i));
    target.Write(length, 4);
    return Save(target, mLength);
}

long FSMemoryFile::Load(FSFile& source, unsigned long count)
{
    // The old content goes first, so a failed load does not bring it back.
    if (mData != nullptr) Delete();
    // A count beyond what the source still holds cannot be read: no block is
    // made for it.
    if (auto* spec = dynamic_cast<FSFileSpec*>(&source)) {
        uint32_t length = 0;
        int32_t position = 0;
        // At position 60 of 100, a count of 41 gives 18 at once. If length or position cannot be
        // had, the read below decides.
        if (spec->GetLength(length) == 0 && spec->GetPosition(position) == 0 && position >= 0 &&
            static_cast<uint32_t>(position) <= length && count > length - static_cast<uint32_t>(position))
            return kEndOfFile;
    }
    char* block = AllocateBlock(count);
    if (block == nullptr) {
        Delete();
        return kNotPossible;
    }
    unsigned long got = 0;
    long result = source.Read(block, count, got);
    if (result == 0 && got != count) result = kEndOfFile; // a short read from disk
    if (result != 0) {
        FreeBlock(block);
        Delete();
        return result;
    }
    TakeContent(block, count);
    mIsOpen = true;
    return 0;
}

long FSMemoryFile::Load(FSFile& source)
{
    unsigned char bytes[4];
    unsigned long got = 0;
    long result = source.Read(bytes, 4, got);
    if (result == 0 && got != 4) result = kEndOfFile;
    // Leaves before the other Load runs, so the present content survives an unreadable length.
    if (result != 0) return result;
    // The top byte is widened before the shift: as an int, 0x80 << 24 would land in the sign bit
    // and turn into a huge count where unsigned long has 64 bits.
    const unsigned long count = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned long>(bytes[3]) << 24);
    return Load(source, count);
}
