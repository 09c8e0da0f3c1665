#pragma once
// The two visitors over a fixed-size table record that a record type's one
// field list (its Fields template) is run with: one reads the fields out of
// the record's bytes, the other writes them into a zeroed record. Texts are
// zero-terminated inside their field; the reader notes an unterminated one,
// the writer refuses a text that leaves no room for the terminator.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/ui/UITableReader.h"

struct UIRecordReader {
    const uint8_t* p;
    bool terminated = true;
    bool Text(uint32_t at, uint32_t size, std::string& out)
    {
        const bool ok = std::memchr(p + at, 0, size) != nullptr;
        terminated = terminated && ok;
        out = UIReadFixedString(p + at, size);
        return ok;
    }
    bool U32(uint32_t at, uint32_t& v) { return v = UIReadUInt32(p + at), true; }
    bool I32(uint32_t at, int32_t& v) { return v = UIReadInt32(p + at), true; }
    bool F32(uint32_t at, float& v) { return v = UIReadFloat(p + at), true; }
    bool Bool(uint32_t at, bool& v) { return v = p[at] != 0, true; }
    bool Byte(uint32_t at, uint8_t& v) { return v = p[at], true; }
};

struct UIRecordWriter {
    std::vector<uint8_t>& out;
    bool Text(uint32_t at, uint32_t size, std::string& s)
    {
        if (s.size() >= size) return false;
        std::memcpy(out.data() + at, s.data(), s.size());
        return true;
    }
    bool U32(uint32_t at, uint32_t& v)
    {
        for (int i = 0; i < 4; ++i) out[at + uint32_t(i)] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    bool I32(uint32_t at, int32_t& v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        return U32(at, u);
    }
    bool F32(uint32_t at, float& v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(at, bits);
    }
    bool Bool(uint32_t at, bool& v) { return out[at] = v ? 1 : 0, true; }
    bool Byte(uint32_t at, uint8_t& v) { return out[at] = v, true; }
};
