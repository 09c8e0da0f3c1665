#pragma once
// The one reader of the UI table files: a 32-bit little-endian record count,
// then fixed-size records. The count is checked against the file's length
// before anything is sized from it, and reading stops at the first record
// that cannot be read. Failures name the file (UIGetLastTableError).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

class FSFileSpec;

// Result codes beyond the file's own: the count claims more records than
// the file holds.
inline constexpr long kuiTableCountTooLarge = 18;

// Calls onRecord for every record, in order, with its index and bytes.
// 0 when every record was read; otherwise the first failing result, after
// the records before it were handed over. outCount receives the count.
long UIReadTable(FSFileSpec& file, uint32_t recordSize,
                 const std::function<void(uint32_t index, const uint8_t* record)>& onRecord, uint32_t* outCount = nullptr);
// The same, with the count known first so that the caller can size its
// array: onCount runs once before the first record.
long UIReadTable(FSFileSpec& file, uint32_t recordSize, const std::function<void(uint32_t count)>& onCount,
                 const std::function<void(uint32_t index, const uint8_t* record)>& onRecord);

// The text of the last failure ("file name: what went wrong"), empty after
// a clean read.
const std::string& UIGetLastTableError();

inline uint32_t UIReadUInt32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t UIReadInt32(const uint8_t* p) { return static_cast<int32_t>(UIReadUInt32(p)); }
inline float UIReadFloat(const uint8_t* p)
{
    const uint32_t bits = UIReadUInt32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A zero-terminated string inside a fixed field; an unterminated field ends
// at the field's end.
inline std::string UIReadFixedString(const uint8_t* p, size_t size)
{
    size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}
