/*
 * Runs the same field calls in four modes, so one description of a record can write, read, size or
 * checksum it. mPosition moves by the field's stored size in each mode, which makes it the total
 * when sizing. Reads check the bytes left before touching mData; a failed one leaves the field
 * unchanged, and while mResult is non-zero further reads fail too.
 */
#include "halvenmoor/units/ZVArchive.h"

namespace {

// A field's name goes into a checksum only where the checksum keeps its
// entries (verbose); a plain sum adds the value alone, so no text is made
// for it field by field.
void Add(ESChecksum& sum, const char* name, unsigned long value)
{
    static const UWideString kUnnamed;
    if (sum.GetIsVerboseMode())
        sum.AddChecksum(UWideString(name), value);
    else
        sum.AddChecksum(kUnnamed, value);
}

} // namespace

void ZVArchive::Bits(const char* name, uint64_t& bits, unsigned bytes)
{
    switch (mMode) {
    case Mode::Write:
        // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes is stored as 02
        // 01.
        for (unsigned i = 0; i < bytes; ++i) mOut->push_back(uint8_t(bits >> (8 * i)));
        break;
    case Mode::Read: {
        if (mResult != 0 || GetRemaining() < bytes) {
            Fail();
            return; // the field keeps its value
        }
        uint64_t read = 0;
        for (unsigned i = 0; i < bytes; ++i) read |= uint64_t(mData[mPosition + i]) << (8 * i);
        bits = read;
        break;
    }
    case Mode::Size:
        break;
    case Mode::Checksum:
        Add(*mSum, name, static_cast<unsigned long>(bits & 0xffffffffu));
        break;
    }
    mPosition += bytes;
}

void ZVArchive::Text(const char* name, UWideString& text, uint32_t maxBytes)
{
    switch (mMode) {
    case Mode::Write: {
        const size_t at = mOut->size();
        mOut->resize(at + text.GetExportSize());
        text.Export(mOut->data() + at);
        mPosition += text.GetExportSize();
        break;
    }
    case Mode::Read: {
        if (mResult != 0 || GetRemaining() < 4) {
            Fail();
            return;
        }
        const uint32_t count = uint32_t(mData[mPosition]) | uint32_t(mData[mPosition + 1]) << 8 |
                               uint32_t(mData[mPosition + 2]) << 16 | uint32_t(mData[mPosition + 3]) << 24;
        if (count > maxBytes + 2 || GetRemaining() - 4 < count) {
            Fail();
            return;
        }
        UWideString read;
        unsigned long consumed = 0;
        // Import must use up exactly the prefix and the bytes it announces, or the next field
        // would be read from the wrong place.
        if (read.Import(mData + mPosition, GetRemaining(), consumed) != 0 || consumed != 4u + count) {
            Fail();
            return;
        }
        text = read;
        mPosition += consumed;
        break;
    }
    case Mode::Size:
        mPosition += text.GetExportSize();
        break;
    case Mode::Checksum: {
        uint32_t sum = 0;
        // "AB" gives 65 * 31 + 66 = 2081; the cast keeps bytes above 127 equal where char is
        // signed.
        for (const char* c = text; *c != 0; ++c) sum = sum * 31u + uint8_t(*c);
        Add(*mSum, name, sum);
        mPosition += text.GetExportSize();
        break;
    }
    }
}

// The limits apply only when reading, and count is left alone on failure. With 100 bytes left and
// items of at least 12, 100 / 12 allows 8, so 9 is refused before a caller sizes anything by it.
bool ZVArchive::Count(const char* name, uint32_t& count, uint32_t max, uint32_t minItemBytes)
{
    uint32_t value = count;
    U32(name, value);
    if (IsReading()) {
        if (Failed()) return false;
        if (value > max || (minItemBytes != 0 && GetRemaining() / minItemBytes < value)) {
            Fail();
            return false;
        }
    }
    count = value;
    return !Failed();
}
