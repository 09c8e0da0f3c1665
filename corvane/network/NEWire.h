#pragma once
// The byte layer of every network message: little-endian, unaligned fields
// written one after the other without padding, and the limits every datagram
// obeys.
//
// NEWireWriter writes into a buffer of known capacity; running past it is a
// fault of our own (the sizes are computed before writing) and ends the
// program through ES_VERIFY when the message checks its size.
//
// NEWireReader reads bytes that came from outside (a peer, a record file). It
// never reads past the end it was given: every read checks the bytes left,
// and the first failure makes the reader fail for good, so a message import
// reads all its fields and tests Failed() once at the end.

#include <cstdint>
#include <cstring>

class UWideString;

// The fixed header in front of every exported message.
inline constexpr uint32_t kneHeaderSize = 4;
// Every datagram the engine sends stays below this many bytes (a tick, a tick
// response, a join request). The largest legal datagram is one byte less.
inline constexpr uint32_t kneDatagramLimit = 576;
// The one receive-buffer size used by every receiver: room for the largest
// legal datagram and one byte more, so a datagram that filled the whole
// buffer is known to be too long.
inline constexpr uint32_t kneReceiveBufferSize = kneDatagramLimit;
// The longest text (in bytes, terminator not counted) a received string may
// have unless the reader is told otherwise.
inline constexpr uint32_t kneMaxTextBytes = 512;

// Send-to slots with a meaning of their own.
inline constexpr uint8_t kneSlotHost = 254;
inline constexpr uint8_t kneSlotAll = 255;

// True when a message of that exported size may go out as one datagram.
inline constexpr bool NEFitsInDatagram(uint32_t exportSize) { return exportSize < kneDatagramLimit; }

// The exported size of a string field (u32 count, text, two zero bytes).
uint32_t NEStringExportSize(const UWideString& text);

class NEWireWriter {
public:
    NEWireWriter(unsigned char* buffer, uint32_t capacity) : mBuffer(buffer), mCapacity(capacity) {}

    void U8(uint8_t value);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void String(const UWideString& text);
    void Bytes(const void* data, uint32_t count);
    // Claims the next count bytes for the caller to fill: their address, or
    // null when they do not fit.
    unsigned char* Reserve(uint32_t count);

    uint32_t GetPosition() const { return mPosition; }
    // True when some write did not fit (nothing was written past the end).
    bool GetOverflowed() const { return mOverflowed; }

private:
    bool Room(uint32_t count);

    unsigned char* mBuffer;
    uint32_t mCapacity;
    uint32_t mPosition = 0;
    bool mOverflowed = false;
};

class NEWireReader {
public:
    NEWireReader(const unsigned char* data, uint32_t size) : mData(data), mSize(data != nullptr ? size : 0) {}

    // Each read answers false, and leaves the value untouched, when the field
    // does not fit in the bytes left or is malformed; the reader then fails.
    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    // Only 0 and 1 are booleans.
    bool Bool(bool& value);
    // The string's export form: u32 n (text bytes + 2), the text, two zero
    // bytes; n = 0 alone is the empty string too (the writer always writes
    // n = 2 for it). Malformed: n = 1, a text longer than maxTextBytes, a
    // zero byte inside the text, or the two final bytes not zero.
    bool String(UWideString& text, uint32_t maxTextBytes = kneMaxTextBytes);
    bool Bytes(void* out, uint32_t count);
    bool Skip(uint32_t count);

    // Marks the input malformed (a field in range for its width but not for
    // its meaning).
    void Fail() { mFailed = true; }
    bool GetFailed() const { return mFailed; }
    uint32_t GetPosition() const { return mPosition; }
    uint32_t GetRemaining() const { return mSize - mPosition; }
    const unsigned char* GetCurrent() const { return mData + mPosition; }

private:
    bool Need(uint32_t count);

    const unsigned char* mData;
    uint32_t mSize;
    uint32_t mPosition = 0;
    bool mFailed = false;
};

// Plain little-endian access for code that holds a buffer it has checked.
inline uint32_t NEGetU32(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
inline void NEPutU32(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}
