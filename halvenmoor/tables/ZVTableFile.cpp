/*
 * Turns table files into records and back. A table is a little-endian 32-bit record count, then
 * for each record its length-prefixed strings followed by a block of fixed size; ZVTableLayout
 * gives the number of strings and the block size. ZVReadTable loads the whole file into memory
 * before parsing it, and the record's getters and setters then reach into the block by byte
 * offset. For the way back, ZVEncodeTable builds the bytes and ZVWriteFileAtomically puts bytes on
 * disk; a caller joins the two and should write only after the encoding returned true.
 */
#include "halvenmoor/tables/ZVTableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"

namespace {

// Gives 0 when fewer than 4 bytes remain at the offset, which a caller cannot tell from a stored
// 0. In a block of 10 bytes, offset 6 is the last that reads. The test subtracts instead of adding
// 4 to the offset, because that sum could wrap for offsets near the 32-bit limit.
uint32_t Get32(const std::vector<uint8_t>& block, uint32_t offset)
{
    if (offset > block.size() || block.size() - offset < 4) return 0;
    return ZVGetU32(block.data() + offset);
}

// A value that does not fit completely is dropped without a sign; no part of it is written.
void Put32(std::vector<uint8_t>& block, uint32_t offset, uint32_t value)
{
    if (offset > block.size() || block.size() - offset < 4) return;
    for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

void ZVPutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t ZVGetU32(const uint8_t* bytes)
{
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int. The bytes 01 02 00 00 give 1 + 512 = 513.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Starts with empty strings and a zeroed block of the layout's sizes, the shape ZVEncodeTable
// demands for that layout.
ZVTableRecord::ZVTableRecord(const ZVTableLayout& layout)
    : mStrings(layout.mStrings), mBlock(layout.mBlockSize, 0)
{
}

int32_t ZVTableRecord::GetInt(uint32_t offset) const
{
    return static_cast<int32_t>(Get32(mBlock, offset));
}

uint32_t ZVTableRecord::GetUInt(uint32_t offset) const { return Get32(mBlock, offset); }

float ZVTableRecord::GetFloat(uint32_t offset) const
{
    const uint32_t bits = Get32(mBlock, offset);
    float value;
    // Copies the bit pattern, with no numeric conversion: the stored word 0x3F800000 reads as 1.0.
    std::memcpy(&value, &bits, 4);
    return value;
}

uint8_t ZVTableRecord::GetByte(uint32_t offset) const
{
    return offset < mBlock.size() ? mBlock[offset] : 0;
}

std::string ZVTableRecord::GetText(uint32_t offset, uint32_t width) const
{
    if (offset >= mBlock.size()) return {};
    // The field is cut at the end of the block, and the sum is made in size_t so that a large
    // width cannot wrap it on a 64-bit build. Text that fills its field without a zero is returned
    // at the full width.
    const size_t end = std::min<size_t>(mBlock.size(), size_t(offset) + width);
    const auto* begin = mBlock.data() + offset;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, end - offset));
    const size_t length = zero != nullptr ? size_t(zero - begin) : end - offset;
    return std::string(reinterpret_cast<const char*>(begin), length);
}

void ZVTableRecord::SetInt(uint32_t offset, int32_t value)
{
    Put32(mBlock, offset, static_cast<uint32_t>(value));
}

void ZVTableRecord::SetUInt(uint32_t offset, uint32_t value) { Put32(mBlock, offset, value); }

void ZVTableRecord::SetFloat(uint32_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(mBlock, offset, bits);
}

void ZVTableRecord::SetByte(uint32_t offset, uint8_t value)
{
    if (offset < mBlock.size()) mBlock[offset] = value;
}

// False means either that the field does not lie inside the block and nothing was written, or that
// the text was stored but will not read back whole. With width 8, "abcdefgh" is stored as
// "abcdefg" and gives false.
bool ZVTableRecord::SetText(uint32_t offset, uint32_t width, const std::string& text)
{
    if (width == 0 || offset > mBlock.size() || mBlock.size() - offset < width) return false;
    const size_t length = std::min<size_t>(text.size(), width - 1);
    // Clearing the whole field supplies the closing zero and removes the tail of a longer earlier
    // text.
    std::memset(mBlock.data() + offset, 0, width);
    std::memcpy(mBlock.data() + offset, text.data(), length);
    // Bytes after an embedded zero are stored too, but GetText stops at that zero, so this also
    // counts as a loss.
    return length == text.size() && text.find('\0') == std::string::npos;
}

std::string ZVDescribeFile(const FSFile& file)
{
    std::string directory = static_cast<const char*>(file.GetDirectory());
    const std::string name = static_cast<const char*>(file.GetFile());
    if (name.empty()) return "(no file)";
    // Only the part below the program's folder is of interest in a message:
    // keep the last folder name and the file ("db\dbobjects.dat").
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();
    const size_t slash = directory.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? directory : directory.substr(slash + 1);
    return folder.empty() ? name : folder + "\\" + name;
}

// The file is closed on every path. After a failure bytes is empty and error names the file; after
// a success error is left as it was.
long ZVReadWholeFile(FSFile& file, std::vector<uint8_t>& bytes, std::string& error, size_t maxBytes)
{
    bytes.clear();
    const std::string name = ZVDescribeFile(file);
    long result = file.Open(1);
    if (result != 0) {
        error = name + ": cannot be opened (result " + std::to_string(result) + ")";
        file.Close();
        return result;
    }
    // Files that know their length are read in one piece of that size (a
    // memory file refuses a read that runs past its end).
    if (auto* spec = dynamic_cast<FSFileSpec*>(&file)) {
        uint32_t length = 0;
        // When the length cannot be had, control falls through to the reading in pieces below.
        if (spec->GetLength(length) == 0) {
            if (length > maxBytes) {
                file.Close();
                error = name + ": larger than " + std::to_string(maxBytes) + " bytes";
                return kzvTableTooLarge;
            }
            bytes.resize(length);
            unsigned long got = 0;
            result = length > 0 ? file.Read(bytes.data(), length, got) : 0;
            file.Close();
            if (result != 0 || got != length) {
                bytes.clear();
                error = name + ": read failed (result " + std::to_string(result) + ")";
                // A short read that reported no error becomes 18, the result the loop below takes
                // as the end of the data.
                return result != 0 ? result : 18;
            }
            return 0;
        }
    }
    constexpr unsigned long kPiece = 1ul << 16;
    for (;;) {
        const size_t done = bytes.size();
        if (done > maxBytes) {
            bytes.clear();
            file.Close();
            error = name + ": larger than " + std::to_string(maxBytes) + " bytes";
            return kzvTableTooLarge;
        }
        bytes.resize(done + kPiece);
        unsigned long got = 0;
        result = file.Read(bytes.data() + done, kPiece, got);
        // Trimmed before the result is looked at, so bytes delivered together with the end result
        // 18 are kept.
        bytes.resize(done + std::min(got, kPiece));
        if (result == 18 || (result == 0 && got == 0)) break;
        if (result != 0) {
            bytes.clear();
            file.Close();
            error = name + ": read failed (result " + std::to_string(result) + ")";
            return result;
        }
        if (got < kPiece) {
            // A short read may still be followed by more data on some
            // streams; the next read tells.
            continue;
        }
    }
    file.Close();
    return 0;
}

// Replaces records only after a full parse or, with keepWholeRecords, when damage is met while
// reading records; that second case still returns kzvTableDamaged. The other failures leave the
// caller's records untouched.
long ZVParseTable(const std::vector<uint8_t>& bytes, const ZVTableLayout& layout,
                  std::vector<ZVTableRecord>& records, std::string& error, const std::string& name,
                  bool keepWholeRecords)
{
    if (bytes.size() < 4) {
        error = name + ": too short to hold a record count";
        return 18;
    }
    const uint32_t count = ZVGetU32(bytes.data());
    size_t at = 4;
    // Every record takes at least its string counts and its block.
    const uint64_t smallest = uint64_t(layout.mStrings) * 4 + layout.mBlockSize;
    // The product is taken in 64 bits so that a huge count cannot wrap past the test. With 2
    // strings and a block of 12 bytes, a record needs at least 20 bytes, so an 84-byte file can
    // claim at most 4 records. A layout that needs no bytes has no such bound, hence the fixed
    // limit of 1048576.
    const bool tooMany =
        (smallest > 0 && uint64_t(count) * smallest > bytes.size() - at) || (smallest == 0 && count > (1u << 20));
    if (tooMany) {
        error = name + ": " + std::to_string(count) + " records cannot fit in " +
                std::to_string(bytes.size()) + " bytes";
        // With keepWholeRecords an impossible count does not end the parse: the loop reads until
        // the bytes run out. A smallest of 0 must leave here, as the reserve below divides by it.
        if (!keepWholeRecords || smallest == 0) return kzvTableDamaged;
    }
    std::vector<ZVTableRecord> parsed;
    // A claimed count past the file reserves no more than fits.
    parsed.reserve(tooMany ? (bytes.size() - at) / smallest : count);
    // The whole records before a damage, when asked for.
    auto damaged = [&]() -> long {
        if (keepWholeRecords) records = std::move(parsed);
        return kzvTableDamaged;
    };
    for (uint32_t r = 0; r < count; ++r) {
        ZVTableRecord record;
        record.mStrings.resize(layout.mStrings);
        for (uint32_t s = 0; s < layout.mStrings; ++s) {
            // The position never passes the end of bytes, because each advance is checked first;
            // that keeps this unsigned subtraction from wrapping.
            if (bytes.size() - at < 4) {
                error = name + ": record " + std::to_string(r) + " is cut short";
                return damaged();
            }
            const uint32_t length = ZVGetU32(bytes.data() + at);
            at += 4;
            if (length > bytes.size() - at) {
                error = name + ": string " + std::to_string(s) + " of record " + std::to_string(r) +
                        " runs past the end of the file";
                return damaged();
            }
            const auto* begin = bytes.data() + at;
            const auto* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, length));
            // The text ends at its first zero, but the position moves by the stored length: a
            // length of 5 holding "abc" and two zeros gives "abc" and skips all 5 bytes.
            const size_t textBytes = zero != nullptr ? size_t(zero - begin) : length;
            record.mStrings[s] = std::string(reinterpret_cast<const char*>(begin), textBytes).c_str();
            at += length;
        }
        if (bytes.size() - at < layout.mBlockSize) {
            error = name + ": record " + std::to_string(r) + " is cut short";
            return damaged();
        }
        record.mBlock.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + layout.mBlockSize));
        at += layout.mBlockSize;
        parsed.push_back(std::move(record));
    }
    if (tooMany) return damaged(); // every record that fitted was read
    records = std::move(parsed);
    return 0;
}

long ZVReadTable(FSFile& file, const ZVTableLayout& layout, std::vector<ZVTableRecord>& records,
                 std::string& error, bool keepWholeRecords)
{
    std::vector<uint8_t> bytes;
    const long result = ZVReadWholeFile(file, bytes, error);
    if (result != 0) return result;
    return ZVParseTable(bytes, layout, records, error, ZVDescribeFile(file), keepWholeRecords);
}

// On false, bytes still holds the count and the records encoded before the mismatched one, so it
// must not be used.
bool ZVEncodeTable(const ZVTableLayout& layout, const std::vector<ZVTableRecord>& records,
                   std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    ZVPutU32(bytes, static_cast<uint32_t>(records.size()));
    for (size_t r = 0; r < records.size(); ++r) {
        const ZVTableRecord& record = records[r];
        if (record.mStrings.size() != layout.mStrings || record.mBlock.size() != layout.mBlockSize) {
            error = "record " + std::to_string(r) + " does not have the table's shape";
            return false;
        }
        for (const UWideString& text : record.mStrings) {
            const unsigned long length = text.GetTCHARLength();
            // The stored length counts the two closing zeros: "abc" is written as 5, then its
            // three letters and two zeros.
            ZVPutU32(bytes, static_cast<uint32_t>(length + 2));
            const char* p = text;
            bytes.insert(bytes.end(), p, p + length);
            bytes.push_back(0);
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), record.mBlock.begin(), record.mBlock.end());
    }
    return true;
}

// The bytes go to a temporary file beside the target, which is renamed over it only once complete,
// so a failed write leaves an existing target as it was.
bool ZVWriteFileAtomically(const std::string& nativePath, const std::vector<uint8_t>& bytes,
                           std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path target(nativePath);
    // The error code is not looked at here; a folder that could not be made shows up as the
    // failure to create the temporary file.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), code);
    // Being in the target's own folder keeps the rename within one file system, and the process id
    // keeps two running programs from sharing a temporary file.
    const std::string temporary = nativePath + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = nativePath + ": cannot create (" + std::strerror(errno) + ")";
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = nativePath + ": write failed (" + std::strerror(errno) + ")";
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that the final name is not given to contents still
    // waiting to reach the disk. The close is a separate statement so that it also runs when the
    // flush failed.
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = nativePath + ": cannot finish writing (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), nativePath.c_str()) != 0) {
        error = nativePath + ": cannot replace (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
