#pragma once
// One list of fields for every use of a saved object. An object describes its
// saved fields once, in order, in a member template
//
//     template <typename Archive> void VisitFields(Archive& a)
//     { a.U32(mCount); a.F32(mLevel); a.String(mName); }
//
// and the archives below give that one list its meanings: FSFieldWriter
// writes the fields to a file, FSFieldReader reads them back, FSFieldSizer
// counts their bytes. Every number is fixed-width little-endian (the typed
// FSFile helpers); strings use UWideString's saved form.
//
// Reader and writer stop at the first failing call: the later fields are left
// untouched (reader) or not written (writer), and GetResult() gives the first
// failing code (0 when every field went through).

#include <cstdint>

#include "corvane/file/FSFile.h"
#include "corvane/util/UWideString.h"

class FSFieldWriter {
public:
    static constexpr bool kReading = false;

    explicit FSFieldWriter(FSFile& file) : mFile(file) {}

    void U8(const uint8_t& v) { Put([&] { return mFile.Write(static_cast<unsigned char>(v)); }); }
    void U16(const uint16_t& v) { Put([&] { return mFile.Write(static_cast<unsigned short>(v)); }); }
    void U32(const uint32_t& v) { Put([&] { return mFile.Write(static_cast<unsigned int>(v)); }); }
    void I32(const int32_t& v) { Put([&] { return mFile.Write(static_cast<int>(v)); }); }
    void F32(const float& v) { Put([&] { return mFile.Write(v); }); }
    void String(const UWideString& v) { Put([&] { return v.Save(mFile); }); }
    // A field that is always written as the given value and ignored on reading.
    void Reserved32(uint32_t value = 0) { U32(value); }

    long GetResult() const { return mResult; }
    FSFile& GetFile() { return mFile; }

private:
    template <typename F>
    void Put(F write)
    {
        if (mResult == 0) mResult = write();
    }

    FSFile& mFile;
    long mResult = 0;
};

class FSFieldReader {
public:
    static constexpr bool kReading = true;

    explicit FSFieldReader(FSFile& file) : mFile(file) {}

    void U8(uint8_t& v) { Get(v, [&](uint8_t& out) { unsigned char c = 0; long r = mFile.Read(c); out = c; return r; }); }
    void U16(uint16_t& v)
    {
        Get(v, [&](uint16_t& out) { unsigned short s = 0; long r = mFile.Read(s); out = s; return r; });
    }
    void U32(uint32_t& v)
    {
        Get(v, [&](uint32_t& out) { unsigned int u = 0; long r = mFile.Read(u); out = u; return r; });
    }
    void I32(int32_t& v)
    {
        Get(v, [&](int32_t& out) { int i = 0; long r = mFile.Read(i); out = i; return r; });
    }
    void F32(float& v)
    {
        Get(v, [&](float& out) { float f = 0.0f; long r = mFile.Read(f); out = f; return r; });
    }
    void String(UWideString& v) { Get(v, [&](UWideString& out) { return out.Load(mFile); }); }
    void Reserved32(uint32_t = 0)
    {
        uint32_t ignored = 0;
        U32(ignored);
    }

    long GetResult() const { return mResult; }
    FSFile& GetFile() { return mFile; }

private:
    // The value is only replaced when its read succeeds.
    template <typename T, typename F>
    void Get(T& value, F read)
    {
        if (mResult != 0) return;
        T got = value;
        mResult = read(got);
        if (mResult == 0) value = got;
    }

    FSFile& mFile;
    long mResult = 0;
};

class FSFieldSizer {
public:
    static constexpr bool kReading = false;

    void U8(const uint8_t&) { mSize += 1; }
    void U16(const uint16_t&) { mSize += 2; }
    void U32(const uint32_t&) { mSize += 4; }
    void I32(const int32_t&) { mSize += 4; }
    void F32(const float&) { mSize += 4; }
    void String(const UWideString& v) { mSize += v.GetBytesUsedToSave(); }
    void Reserved32(uint32_t = 0) { mSize += 4; }

    uint64_t GetSize() const { return mSize; }

private:
    uint64_t mSize = 0;
};
