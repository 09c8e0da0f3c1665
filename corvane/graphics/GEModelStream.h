#pragma once
// Reading model and shadow files: every read must be whole (a short read of a
// disk file is a read past the end, 18, as an in-memory file reports it), and
// counts are checked against the bytes the file still holds before anything
// is allocated for them.

#include <cstdint>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEByteOrder.h"

namespace GEModelStream {

inline constexpr long kReadPastEnd = 18;
inline constexpr long kBadFile = 9;

inline long ReadBytes(FSFileSpec& file, void* buffer, unsigned long count)
{
    if (count == 0) return 0;
    unsigned long got = 0;
    const long result = file.Read(buffer, count, got);
    if (result != 0) return result;
    return got == count ? 0 : kReadPastEnd;
}

inline long ReadU8(FSFileSpec& file, std::uint8_t& value) { return ReadBytes(file, &value, 1); }

inline long ReadU16(FSFileSpec& file, std::uint16_t& value)
{
    unsigned char b[2];
    const long result = ReadBytes(file, b, 2);
    if (result == 0) value = GEByteOrder::GetU16(b);
    return result;
}

inline long ReadU32(FSFileSpec& file, std::uint32_t& value)
{
    unsigned char b[4];
    const long result = ReadBytes(file, b, 4);
    if (result == 0) value = GEByteOrder::GetU32(b);
    return result;
}

inline long ReadF32(FSFileSpec& file, float& value)
{
    unsigned char b[4];
    const long result = ReadBytes(file, b, 4);
    if (result == 0) value = GEByteOrder::GetFloat(b);
    return result;
}

// The bytes between the position and the end (0 when either is unknown).
inline std::uint64_t BytesLeft(FSFileSpec& file)
{
    uint32_t length = 0;
    int32_t position = 0;
    if (file.GetLength(length) != 0 || file.GetPosition(position) != 0 || position < 0) return 0;
    return length > static_cast<uint32_t>(position) ? length - static_cast<uint32_t>(position) : 0;
}

// True when count records of size bytes each fit in what the file holds.
inline bool Fits(FSFileSpec& file, std::uint64_t count, std::uint64_t size)
{
    return count * size <= BytesLeft(file);
}

inline long WriteU8(FSFile& file, std::uint8_t v) { return file.Write(&v, 1); }

inline long WriteU16(FSFile& file, std::uint16_t v)
{
    unsigned char b[2];
    GEByteOrder::PutU16(b, v);
    return file.Write(b, 2);
}

inline long WriteU32(FSFile& file, std::uint32_t v)
{
    unsigned char b[4];
    GEByteOrder::PutU32(b, v);
    return file.Write(b, 4);
}

inline long WriteF32(FSFile& file, float v)
{
    unsigned char b[4];
    GEByteOrder::PutFloat(b, v);
    return file.Write(b, 4);
}

} // namespace GEModelStream
