#pragma once
// The container every database table file shares: a 32-bit record count,
// then the records one after another. A record is a number of wide strings in
// their saved form (a 32-bit byte count, then the bytes) followed by one
// fixed-size block. All numbers little-endian.
//
// The reader takes the whole file into memory first and checks every count
// against what is left, so a damaged file is refused with a message naming
// it and the caller's table is never half-filled. The writer builds the same
// bytes and replaces a file on disk through a temporary and a rename.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;

// Results beyond the file layer's own codes.
inline constexpr long kzvTableDamaged = 30;  // counts or lengths that the file cannot hold
inline constexpr long kzvTableTooLarge = 31; // a file beyond the reader's size limit

// The shape of one table's records.
struct ZVTableLayout {
    uint32_t mStrings = 0;   // wide strings before the block
    uint32_t mBlockSize = 0; // bytes of the fixed block
};

// One record as stored: its leading strings and its fixed block. The typed
// accessors read and write little-endian fields at a block offset; a field
// that would run past the block reads as zero and is not written.
class ZVTableRecord {
public:
    ZVTableRecord() = default;
    explicit ZVTableRecord(const ZVTableLayout& layout);

    std::vector<UWideString> mStrings;
    std::vector<uint8_t> mBlock;

    int32_t GetInt(uint32_t offset) const;
    uint32_t GetUInt(uint32_t offset) const;
    float GetFloat(uint32_t offset) const;
    uint8_t GetByte(uint32_t offset) const;
    // The text of a NUL-terminated field of the given width (the text ends at
    // the first zero byte or at the field's end).
    std::string GetText(uint32_t offset, uint32_t width) const;

    void SetInt(uint32_t offset, int32_t value);
    void SetUInt(uint32_t offset, uint32_t value);
    void SetFloat(uint32_t offset, float value);
    void SetByte(uint32_t offset, uint8_t value);
    // Stores at most width - 1 bytes and a terminating zero; false when the
    // text had to be cut or the field lies outside the block.
    bool SetText(uint32_t offset, uint32_t width, const std::string& text);
};

// The readable name of a file for messages ("db\dbobjects.dat").
std::string ZVDescribeFile(const FSFile& file);

// Reads the whole of a file opened or openable for reading: opens it with
// mode 1, reads until the end and closes it on every path. Files over
// maxBytes are refused. 0 on success; on failure error holds a message that
// names the file.
long ZVReadWholeFile(FSFile& file, std::vector<uint8_t>& bytes, std::string& error,
                     size_t maxBytes = 64u << 20);

// Parses table bytes. Every count is checked against the bytes left: a count
// of records that cannot fit, a record cut short, a string running past the
// end all fail (kzvTableDamaged; a file without a whole count gives 18, end
// of file). Bytes after the last record are not read. records is assigned
// only on success. name names the file in error. With keepWholeRecords a
// damaged table still gives the whole records before the damage (and
// fails all the same).
long ZVParseTable(const std::vector<uint8_t>& bytes, const ZVTableLayout& layout,
                  std::vector<ZVTableRecord>& records, std::string& error,
                  const std::string& name, bool keepWholeRecords = false);

// Reads and parses one table file.
long ZVReadTable(FSFile& file, const ZVTableLayout& layout, std::vector<ZVTableRecord>& records,
                 std::string& error, bool keepWholeRecords = false);

// Builds the bytes of a table file. Strings go in their saved form (the text,
// then two zero bytes). A record whose shape differs from the layout is an
// error (false, error names the record).
bool ZVEncodeTable(const ZVTableLayout& layout, const std::vector<ZVTableRecord>& records,
                   std::vector<uint8_t>& bytes, std::string& error);

// Writes bytes to a native path through a temporary file in the same folder
// and a rename: the old file stays whole when anything fails. Missing parent
// folders are created.
bool ZVWriteFileAtomically(const std::string& nativePath, const std::vector<uint8_t>& bytes,
                           std::string& error);

// Little-endian helpers shared by the table code.
void ZVPutU32(std::vector<uint8_t>& bytes, uint32_t value);
uint32_t ZVGetU32(const uint8_t* bytes);
