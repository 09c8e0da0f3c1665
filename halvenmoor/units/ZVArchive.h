#pragma once
// One visit over an object's fields serves every use of them: a saved
// object lists its fields once, in order, as
//     template <class A> long Visit(A& a) { a.I32("mAttack", mAttack); ...; return a.Result(); }
// and the archive decides what a field visit means:
//   Write:    appends the field, little-endian, to a byte buffer;
//   Read:     takes it from bytes that came from outside, checking each
//             field against the bytes left (the first failure sticks: 9);
//   Size:     counts the bytes Write would give;
//   Checksum: adds the field's bits to an ESChecksum under its name (the
//             out-of-synch dump shows the names).
// A float read must be finite; F32 with a range also refuses a value outside
// the range its field can take (both fail the read: 9).
// Counts of repeated fields go through Count, which on Read refuses a count
// above its cap or one whose items cannot fit in the bytes left, before
// anything is allocated.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSCheckedFloat.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UWideString.h"

inline constexpr long kzvArchiveBadData = 9;

class ZVArchive {
public:
    enum class Mode : uint8_t { Write, Read, Size, Checksum };

    static ZVArchive Writer(std::vector<uint8_t>& out) { return ZVArchive(Mode::Write, &out, nullptr, 0, nullptr); }
    static ZVArchive Reader(const uint8_t* data, size_t size) { return ZVArchive(Mode::Read, nullptr, data, size, nullptr); }
    static ZVArchive Sizer() { return ZVArchive(Mode::Size, nullptr, nullptr, 0, nullptr); }
    static ZVArchive Summer(ESChecksum& sum) { return ZVArchive(Mode::Checksum, nullptr, nullptr, 0, &sum); }

    Mode GetMode() const { return mMode; }
    bool IsReading() const { return mMode == Mode::Read; }
    long Result() const { return mResult; }
    bool Failed() const { return mResult != 0; }
    // Marks the input malformed (a value in range for its width, not its meaning).
    void Fail() { if (mResult == 0) mResult = kzvArchiveBadData; }
    size_t GetPosition() const { return mPosition; }
    size_t GetRemaining() const { return mSize > mPosition ? mSize - mPosition : 0; }

    void U8(const char* name, uint8_t& value) { Field(name, value, 1); }
    void Bool(const char* name, uint8_t& flag)
    {
        U8(name, flag);
        if (IsReading() && flag > 1) Fail();
    }
    void U16(const char* name, uint16_t& value) { Field(name, value, 2); }
    void U32(const char* name, uint32_t& value) { Field(name, value, 4); }
    void I32(const char* name, int32_t& value)
    {
        uint32_t bits = uint32_t(value);
        Field(name, bits, 4);
        value = int32_t(bits);
    }
    void F32(const char* name, float& value, FSFloatRange range = kfsAnyFiniteFloat)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Field(name, bits, 4);
        if (!IsReading() || Failed()) return;
        float read;
        std::memcpy(&read, &bits, 4);
        if (FSCheckFloat(read, range) != 0)
            Fail();
        else
            value = read;
    }
    // The engine string form: u32 byte count, the bytes, two zero bytes.
    void Text(const char* name, UWideString& text, uint32_t maxBytes);
    // A count of items that each take at least minItemBytes when stored.
    // Read: false (and failed) when the count is over max or cannot fit.
    bool Count(const char* name, uint32_t& count, uint32_t max, uint32_t minItemBytes);

private:
    ZVArchive(Mode mode, std::vector<uint8_t>* out, const uint8_t* data, size_t size, ESChecksum* sum)
        : mMode(mode), mOut(out), mData(data), mSize(size), mSum(sum) {}

    template <typename T>
    void Field(const char* name, T& value, unsigned bytes)
    {
        uint64_t bits = uint64_t(value);
        Bits(name, bits, bytes);
        value = T(bits);
    }
    void Bits(const char* name, uint64_t& bits, unsigned bytes);

    Mode mMode;
    std::vector<uint8_t>* mOut;
    const uint8_t* mData;
    size_t mSize;
    ESChecksum* mSum;
    size_t mPosition = 0;
    long mResult = 0;
};
