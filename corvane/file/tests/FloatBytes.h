#pragma once
// Damaging a saved record's floats in place: a test saves a record whose
// field holds a value no other field has, then overwrites that value's four
// little-endian bytes with another float's.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace floatbytes {

inline std::vector<uint8_t> BytesOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// Every place the record holds from, overwritten with to; the count replaced.
inline size_t Replace(std::vector<uint8_t>& record, float from, float to)
{
    const std::vector<uint8_t> find = BytesOf(from), put = BytesOf(to);
    size_t replaced = 0;
    for (size_t at = 0; at + 4 <= record.size(); ++at)
        if (std::equal(find.begin(), find.end(), record.begin() + long(at))) {
            std::copy(put.begin(), put.end(), record.begin() + long(at));
            ++replaced;
            at += 3;
        }
    return replaced;
}

} // namespace floatbytes
