/*
 * Turns numbers into little-endian bytes and back, so that saved data does not depend on the
 * machine's byte order. The typed reads go through ReadLittle, which calls the untyped block Read
 * and insists on the full count. When a typed read fails, the caller's variable keeps its value.
 */
#include "corvane/file/FSFile.h"

#include <cstring>

FSFile::~FSFile() = default;

namespace {

// Each byte is widened to 64 bits before the shift, so shifts up to 56 stay defined. The cast to T
// settles the sign: bytes FE FF become 0xFFFE, which is 65534 as uint16_t and -2 as int16_t.
template <typename T>
T FromLittle(const unsigned char* bytes, unsigned count)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < count; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(v);
}

void ToLittle(uint64_t v, unsigned char* bytes, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

// A value cut short by the end of the file is the end of the file, never a
// value made of stale bytes.
long FSFile::ReadLittle(unsigned char* bytes, unsigned count)
{
    unsigned long got = 0;
    const long result = Read(bytes, count, got);
    if (result != 0) return result;
    return got == count ? 0 : 18;
}

// Via fixes the width and sign of the stored form. A long passes through int32_t, so FF FF FF FF
// gives -1 even where long has 64 bits.
#define FS_READ_INT(Type, Bytes, Via)                                \
    long FSFile::Read(Type& value)                                   \
    {                                                                \
        unsigned char bytes[Bytes];                                  \
        const long result = ReadLittle(bytes, Bytes);                \
        if (result == 0) value = static_cast<Type>(FromLittle<Via>(bytes, Bytes)); \
        return result;                                               \
    }

FS_READ_INT(signed char, 1, int8_t)
FS_READ_INT(unsigned char, 1, uint8_t)
FS_READ_INT(short, 2, int16_t)
FS_READ_INT(unsigned short, 2, uint16_t)
FS_READ_INT(int, 4, int32_t)
FS_READ_INT(unsigned int, 4, uint32_t)
FS_READ_INT(long, 4, int32_t)
FS_READ_INT(unsigned long, 4, uint32_t)

long FSFile::Read(bool& value)
{
    unsigned char byte = 0;
    const long result = ReadLittle(&byte, 1);
    // Any non-zero byte counts as true, so a stored 2 would be written back as 1.
    if (result == 0) value = byte != 0;
    return result;
}

long FSFile::Read(float& value)
{
    unsigned char bytes[4];
    const long result = ReadLittle(bytes, 4);
    if (result == 0) {
        const uint32_t bits = FromLittle<uint32_t>(bytes, 4);
        // Copies the bit pattern without converting the number: bytes 00 00 80 3F form 0x3F800000,
        // which is 1.0. NaN and infinity pass here; FSReadFloat is what refuses them.
        std::memcpy(&value, &bits, 4);
    }
    return result;
}

long FSFile::Read(double& value)
{
    unsigned char bytes[8];
    const long result = ReadLittle(bytes, 8);
    if (result == 0) {
        const uint64_t bits = FromLittle<uint64_t>(bytes, 8);
        std::memcpy(&value, &bits, 8);
    }
    return result;
}

long FSFile::Read(char* buffer, unsigned long count, unsigned long& countRead)
{
    // The cast picks the void pointer overload; without it this function would call itself without
    // end.
    return Read(static_cast<void*>(buffer), count, countRead);
}

// Only the low bytes are kept: -2 as a short is stored as FE FF, and a long has to fit in 32 bits
// to survive the round trip.
#define FS_WRITE_INT(Type, Bytes)                                    \
    long FSFile::Write(Type value)                                   \
    {                                                                \
        unsigned char bytes[Bytes];                                  \
        ToLittle(static_cast<uint64_t>(value), bytes, Bytes);        \
        return Write(static_cast<const void*>(bytes), Bytes);        \
    }

FS_WRITE_INT(signed char, 1)
FS_WRITE_INT(unsigned char, 1)
FS_WRITE_INT(short, 2)
FS_WRITE_INT(unsigned short, 2)
FS_WRITE_INT(int, 4)
FS_WRITE_INT(unsigned int, 4)
FS_WRITE_INT(long, 4)
FS_WRITE_INT(unsigned long, 4)

long FSFile::Write(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    return Write(static_cast<const void*>(&byte), 1);
}

long FSFile::Write(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    unsigned char bytes[4];
    ToLittle(bits, bytes, 4);
    return Write(static_cast<const void*>(bytes), 4);
}

long FSFile::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    unsigned char bytes[8];
    ToLittle(bits, bytes, 8);
    return Write(static_cast<const void*>(bytes), 8);
}

long FSFile::Write(const char* buffer, unsigned long count, unsigned long& countWritten)
{
    return Write(static_cast<const void*>(buffer), count, countWritten);
}
