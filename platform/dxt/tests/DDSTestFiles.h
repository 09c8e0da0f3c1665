#pragma once
// Test support: DDS files assembled in memory and a read callback over them.

#include <cstdint>
#include <cstring>
#include <vector>

namespace imagetest {

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

// A DDS header for a block-compressed top level; `code` is e.g. "DXT5".
inline std::vector<uint8_t> MakeBlockDDSHeader(const char* code, uint32_t width, uint32_t height,
                                               uint32_t linearSize)
{
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put32(bytes, 4, 124);
    Put32(bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    Put32(bytes, 20, linearSize);
    Put32(bytes, 76, 32);
    Put32(bytes, 80, 0x4);
    std::memcpy(bytes.data() + 84, code, 4);
    Put32(bytes, 108, 0x1000);
    return bytes;
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
    bool fail = false;

    static long Read(void* context, void* buffer, unsigned long count)
    {
        auto* self = static_cast<MemoryReader*>(context);
        if (self->fail) return -1;
        const size_t left = self->bytes->size() - self->position;
        const size_t n = count < left ? count : left;
        std::memcpy(buffer, self->bytes->data() + self->position, n);
        self->position += n;
        return long(n);
    }
};

} // namespace imagetest
