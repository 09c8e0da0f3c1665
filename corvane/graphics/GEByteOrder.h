#pragma once
// Little-endian packing of the geometry types' saved fields. Every saved form
// of this folder goes through these, never through a copy of a struct.

#include <bit>
#include <cstdint>

namespace GEByteOrder {

inline void PutU16(unsigned char* out, std::uint16_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
}

inline std::uint16_t GetU16(const unsigned char* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline void PutU32(unsigned char* out, std::uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t GetU32(const unsigned char* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

inline void PutFloat(unsigned char* out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }

inline float GetFloat(const unsigned char* in) { return std::bit_cast<float>(GetU32(in)); }

} // namespace GEByteOrder
