/*
 * Packs numbers, strings and raw bytes into a fixed-size buffer and reads them back, each side
 * moving its own position forward. Writes are checked through Room and reads through Need, and a
 * failed check sets a flag that makes all later calls fail too, without moving the position. The
 * reader sets the same flag for malformed values.
 */
#include "corvane/network/NEWire.h"

#include <string>

#include "corvane/util/UWideString.h"

// The 6 bytes are the 4-byte count and two closing zeros: 5 bytes of text take 11. It must stay in
// step with NEWireWriter::String.
uint32_t NEStringExportSize(const UWideString& text) { return static_cast<uint32_t>(text.GetTCHARLength()) + 6u; }

bool NEWireWriter::Room(uint32_t count)
{
    // Comparing with the space left, instead of adding to the position, cannot overflow, as the
    // position never passes the capacity.
    if (mOverflowed || count > mCapacity - mPosition) {
        mOverflowed = true;
        return false;
    }
    return true;
}

void NEWireWriter::U8(uint8_t value)
{
    if (!Room(1)) return;
    mBuffer[mPosition++] = value;
}

void NEWireWriter::U16(uint16_t value)
{
    if (!Room(2)) return;
    mBuffer[mPosition++] = static_cast<unsigned char>(value);
    mBuffer[mPosition++] = static_cast<unsigned char>(value >> 8);
}

void NEWireWriter::U32(uint32_t value)
{
    if (!Room(4)) return;
    NEPutU32(mBuffer + mPosition, value);
    mPosition += 4;
}

void NEWireWriter::String(const UWideString& text)
{
    const uint32_t bytes = static_cast<uint32_t>(text.GetTCHARLength());
    // One check covers count, text and zeros, so a string is written whole or not at all.
    if (!Room(bytes + 6u)) return;
    NEPutU32(mBuffer + mPosition, bytes + 2u);
    mPosition += 4;
    if (bytes > 0) std::memcpy(mBuffer + mPosition, static_cast<const char*>(text), bytes);
    mPosition += bytes;
    mBuffer[mPosition++] = 0;
    mBuffer[mPosition++] = 0;
}

void NEWireWriter::Bytes(const void* data, uint32_t count)
{
    if (!Room(count)) return;
    if (count > 0) std::memcpy(mBuffer + mPosition, data, count);
    mPosition += count;
}

// Hands out a stretch of the buffer for the caller to fill; its bytes are not cleared. Null means
// it did not fit.
unsigned char* NEWireWriter::Reserve(uint32_t count)
{
    if (!Room(count)) return nullptr;
    unsigned char* at = mBuffer + mPosition;
    mPosition += count;
    return at;
}

bool NEWireReader::Need(uint32_t count)
{
    if (mFailed || count > mSize - mPosition) {
        mFailed = true;
        return false;
    }
    return true;
}

bool NEWireReader::U8(uint8_t& value)
{
    if (!Need(1)) return false;
    value = mData[mPosition++];
    return true;
}

bool NEWireReader::U16(uint16_t& value)
{
    if (!Need(2)) return false;
    value = static_cast<uint16_t>(mData[mPosition] | (mData[mPosition + 1] << 8));
    mPosition += 2;
    return true;
}

bool NEWireReader::U32(uint32_t& value)
{
    if (!Need(4)) return false;
    value = NEGetU32(mData + mPosition);
    mPosition += 4;
    return true;
}

bool NEWireReader::I32(int32_t& value)
{
    uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool NEWireReader::Bool(bool& value)
{
    if (!Need(1)) return false;
    const unsigned char raw = mData[mPosition];
    // Only 0 and 1 are accepted; another byte fails the reader and leaves value untouched.
    if (raw > 1) {
        mFailed = true;
        return false;
    }
    ++mPosition;
    value = raw != 0;
    return true;
}

bool NEWireReader::String(UWideString& text, uint32_t maxTextBytes)
{
    if (!Need(4)) return false;
    const uint32_t count = NEGetU32(mData + mPosition);
    // A saved string with a count of 0 is the empty string, with no bytes
    // after the count.
    if (count == 0) {
        text = "";
        mPosition += 4;
        return true;
    }
    // Otherwise the count includes the two terminating zero bytes: 1 is no
    // form at all, and the count itself must fit in what is left.
    if (count < 2 || count - 2 > maxTextBytes || count > mSize - mPosition - 4) {
        mFailed = true;
        return false;
    }
    const unsigned char* body = mData + mPosition + 4;
    const uint32_t bytes = count - 2;
    // A zero inside the text is refused, since the conversion from c_str() below would cut the
    // string there.
    if (body[bytes] != 0 || body[bytes + 1] != 0 || std::memchr(body, 0, bytes) != nullptr) {
        mFailed = true;
        return false;
    }
    text = std::string(reinterpret_cast<const char*>(body), bytes).c_str();
    mPosition += 4 + count;
    return true;
}

bool NEWireReader::Bytes(void* out, uint32_t count)
{
    if (!Need(count)) return false;
    if (count > 0) std::memcpy(out, mData + mPosition, count);
    mPosition += count;
    return true;
}

bool NEWireReader::Skip(uint32_t count)
{
    if (!Need(count)) return false;
    mPosition += count;
    return true;
}
