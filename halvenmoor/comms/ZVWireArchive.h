#pragma once
// The archives a game message's one field list is visited with.
//
// Every game message lists its payload once, in wire order, in a member
// template `Fields(A& a)`. The same list, visited with a different archive,
// sizes the payload (ZVWireSizer), writes it (ZVWireOut), reads and checks it
// (ZVWireIn) or prints it for the out-of-synch dump (ZVWireDump). Ranges and
// caps given to a field are checked only by the reader: a received value
// outside them makes the whole message malformed.
//
// All fields are little-endian and packed; floats travel as their 32-bit
// IEEE bits and a received float that is not finite is refused.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/network/NEWire.h"
#include "corvane/util/UWideString.h"

// Counts the payload's bytes.
class ZVWireSizer {
public:
    static constexpr bool kReading = false;

    void Sequence(uint8_t&) { mSize += 1; }
    void U8(const char*, uint8_t&, uint32_t = 0, uint32_t = 0xFF) { mSize += 1; }
    void U16(const char*, uint16_t&, uint32_t = 0, uint32_t = 0xFFFF) { mSize += 2; }
    void U32(const char*, uint32_t&, uint32_t = 0, uint32_t = 0xFFFFFFFFu) { mSize += 4; }
    void I32(const char*, int32_t&) { mSize += 4; }
    void F32(const char*, float&) { mSize += 4; }
    void String(const char*, UWideString& text, uint32_t) { mSize += NEStringExportSize(text); }
    void Text(const char*, char*, uint32_t size) { mSize += size; }
    void Bytes(const char*, uint8_t*, uint32_t count) { mSize += count; }
    void U32Array(const char*, uint32_t*, uint32_t count) { mSize += 4 * count; }
    void U32List(const char*, std::vector<uint32_t>& values, uint32_t) { mSize += 4 * static_cast<uint32_t>(values.size()); }
    void Check(bool) {}

    uint32_t GetSize() const { return mSize; }

private:
    uint32_t mSize = 0;
};

// Writes the payload.
class ZVWireOut {
public:
    static constexpr bool kReading = false;

    explicit ZVWireOut(NEWireWriter& out) : mOut(out) {}

    void Sequence(uint8_t& value) { mOut.U8(value); }
    void U8(const char*, uint8_t& value, uint32_t = 0, uint32_t = 0xFF) { mOut.U8(value); }
    void U16(const char*, uint16_t& value, uint32_t = 0, uint32_t = 0xFFFF) { mOut.U16(value); }
    void U32(const char*, uint32_t& value, uint32_t = 0, uint32_t = 0xFFFFFFFFu) { mOut.U32(value); }
    void I32(const char*, int32_t& value) { mOut.I32(value); }
    void F32(const char*, float& value) { mOut.U32(std::bit_cast<uint32_t>(value)); }
    void String(const char*, UWideString& text, uint32_t) { mOut.String(text); }
    void Text(const char*, char* text, uint32_t size) { mOut.Bytes(text, size); }
    void Bytes(const char*, uint8_t* data, uint32_t count) { mOut.Bytes(data, count); }
    void U32Array(const char*, uint32_t* values, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) mOut.U32(values[i]);
    }
    void U32List(const char*, std::vector<uint32_t>& values, uint32_t)
    {
        for (uint32_t value : values) mOut.U32(value);
    }
    void Check(bool) {}

private:
    NEWireWriter& mOut;
};

// Reads the payload from received bytes and checks every field against the
// bytes left and against its range.
class ZVWireIn {
public:
    static constexpr bool kReading = true;

    explicit ZVWireIn(NEWireReader& in) : mIn(in) {}

    void Sequence(uint8_t& value) { mIn.U8(value); }
    void U8(const char*, uint8_t& value, uint32_t low = 0, uint32_t high = 0xFF)
    {
        if (mIn.U8(value)) InRange(value, low, high);
    }
    void U16(const char*, uint16_t& value, uint32_t low = 0, uint32_t high = 0xFFFF)
    {
        if (mIn.U16(value)) InRange(value, low, high);
    }
    void U32(const char*, uint32_t& value, uint32_t low = 0, uint32_t high = 0xFFFFFFFFu)
    {
        if (mIn.U32(value)) InRange(value, low, high);
    }
    void I32(const char*, int32_t& value) { mIn.I32(value); }
    void F32(const char*, float& value)
    {
        uint32_t bits = 0;
        if (!mIn.U32(bits)) return;
        value = std::bit_cast<float>(bits);
        if (!std::isfinite(value)) mIn.Fail();
    }
    void String(const char*, UWideString& text, uint32_t maxTextBytes) { mIn.String(text, maxTextBytes); }
    // A fixed-size text: the bytes are kept as they came; a zero byte must
    // end the text inside them.
    void Text(const char*, char* text, uint32_t size)
    {
        if (mIn.Bytes(text, size) && std::memchr(text, 0, size) == nullptr) mIn.Fail();
    }
    void Bytes(const char*, uint8_t* data, uint32_t count) { mIn.Bytes(data, count); }
    void U32Array(const char*, uint32_t* values, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) mIn.U32(values[i]);
    }
    // A list whose count was read just before: the count is checked against
    // the bytes left before anything is allocated.
    void U32List(const char*, std::vector<uint32_t>& values, uint32_t count)
    {
        values.clear();
        if (mIn.GetFailed() || count > mIn.GetRemaining() / 4) {
            mIn.Fail();
            return;
        }
        values.resize(count);
        for (uint32_t& value : values) mIn.U32(value);
    }
    // A rule across fields (a count against its list, a decoded list).
    void Check(bool ok)
    {
        if (!ok) mIn.Fail();
    }

    bool GetFailed() const { return mIn.GetFailed(); }

private:
    void InRange(uint32_t value, uint32_t low, uint32_t high)
    {
        if (value < low || value > high) mIn.Fail();
    }

    NEWireReader& mIn;
};

// A field list visited through virtual calls, for the uses that need no
// speed: the out-of-synch dump and tools that fill or inspect any message
// without knowing its class. It never reads from the wire.
class ZVFieldVisitor {
public:
    static constexpr bool kReading = false;

    virtual ~ZVFieldVisitor() = default;
    virtual void Sequence(uint8_t& value) = 0;
    virtual void U8(const char* name, uint8_t& value, uint32_t low = 0, uint32_t high = 0xFF) = 0;
    virtual void U16(const char* name, uint16_t& value, uint32_t low = 0, uint32_t high = 0xFFFF) = 0;
    virtual void U32(const char* name, uint32_t& value, uint32_t low = 0, uint32_t high = 0xFFFFFFFFu) = 0;
    virtual void I32(const char* name, int32_t& value) = 0;
    virtual void F32(const char* name, float& value) = 0;
    virtual void String(const char* name, UWideString& text, uint32_t maxTextBytes) = 0;
    virtual void Text(const char* name, char* text, uint32_t size) = 0;
    virtual void Bytes(const char* name, uint8_t* data, uint32_t count) = 0;
    virtual void U32Array(const char* name, uint32_t* values, uint32_t count) = 0;
    virtual void U32List(const char* name, std::vector<uint32_t>& values, uint32_t count) = 0;
    void Check(bool) {}
};

// Prints the fields as "name=value" pairs for the out-of-synch dump.
class ZVWireDump final : public ZVFieldVisitor {
public:
    void Sequence(uint8_t& value) override { Put("sequence", std::to_string(value)); }
    void U8(const char* name, uint8_t& value, uint32_t, uint32_t) override { Put(name, std::to_string(value)); }
    void U16(const char* name, uint16_t& value, uint32_t, uint32_t) override { Put(name, std::to_string(value)); }
    void U32(const char* name, uint32_t& value, uint32_t, uint32_t) override { Put(name, std::to_string(value)); }
    void I32(const char* name, int32_t& value) override { Put(name, std::to_string(value)); }
    void F32(const char* name, float& value) override
    {
        // The bits as well as the value: a dump compares machines exactly.
        char text[48];
        std::snprintf(text, sizeof text, "%.9g(%08x)", static_cast<double>(value), std::bit_cast<uint32_t>(value));
        Put(name, text);
    }
    void String(const char* name, UWideString& text, uint32_t) override
    {
        Put(name, "\"" + std::string(static_cast<const char*>(text)) + "\"");
    }
    void Text(const char* name, char* text, uint32_t size) override
    {
        const void* end = std::memchr(text, 0, size);
        const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : size;
        Put(name, "\"" + std::string(text, length) + "\"");
    }
    void Bytes(const char* name, uint8_t* data, uint32_t count) override
    {
        std::string hex;
        char byte[4];
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(byte, sizeof byte, "%02x", data[i]);
            hex += byte;
        }
        Put(name, hex);
    }
    void U32Array(const char* name, uint32_t* values, uint32_t count) override
    {
        std::string list;
        for (uint32_t i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + std::to_string(values[i]);
        Put(name, "[" + list + "]");
    }
    void U32List(const char* name, std::vector<uint32_t>& values, uint32_t) override
    {
        U32Array(name, values.data(), static_cast<uint32_t>(values.size()));
    }

    const std::string& GetText() const { return mText; }

private:
    void Put(const char* name, const std::string& value)
    {
        if (!mText.empty()) mText += ' ';
        mText += name;
        mText += '=';
        mText += value;
    }

    std::string mText;
};
