#pragma once
// One field list for a saved record. A record names its fields once, in
// order, in a member template
//
//   template <class Archive> void VisitFields(Archive& a) { a(mX); a(mY); ... }
//
// and that one visit writes it (FSFieldWriter), reads it (FSFieldReader) or
// counts its bytes (FSFieldSizer). Every field has a fixed width on disk and
// goes through FSFile's little-endian helpers: 1 byte for bool and the 8-bit
// types, 2 for the 16-bit ones, 4 for the 32-bit integers and float; a
// UWideString takes its own saved form.
//
// The writer and the reader stop at the first non-zero result code: later
// fields are neither written nor read, and GetResult returns that first code.
// A float read from the file must be finite; Float(value, range) names the
// range its field can take as well, and the reader refuses a value outside it
// (kfsFloatOutOfRange).

#include <cstdint>
#include <type_traits>

#include "corvane/file/FSCheckedFloat.h"
#include "corvane/file/FSFile.h"

template <class T>
inline constexpr bool kfsIsArchiveField =
    std::is_same_v<T, bool> || std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> ||
    std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> ||
    std::is_same_v<T, uint32_t> || std::is_same_v<T, float>;

class FSFieldWriter {
public:
    static constexpr bool kLoading = false;
    explicit FSFieldWriter(FSFile& file) : mFile(file) {}

    template <class T>
    FSFieldWriter& operator()(const T& value)
    {
        static_assert(kfsIsArchiveField<T>, "fixed-width field types only");
        if (mResult == 0) mResult = mFile.Write(value);
        return *this;
    }
    FSFieldWriter& operator()(const UWideString& text)
    {
        if (mResult == 0) mResult = text.Save(mFile);
        return *this;
    }
    FSFieldWriter& Float(const float& value, FSFloatRange) { return (*this)(value); }
    // Ends the visit with a code of the record's own (0 is ignored).
    void Fail(long code)
    {
        if (mResult == 0) mResult = code;
    }
    long GetResult() const { return mResult; }

private:
    FSFile& mFile;
    long mResult = 0;
};

class FSFieldReader {
public:
    static constexpr bool kLoading = true;
    explicit FSFieldReader(FSFile& file) : mFile(file) {}

    template <class T>
    FSFieldReader& operator()(T& value)
    {
        static_assert(kfsIsArchiveField<T>, "fixed-width field types only");
        if constexpr (std::is_same_v<T, float>)
            return Float(value, kfsAnyFiniteFloat);
        else if (mResult == 0)
            mResult = mFile.Read(value);
        return *this;
    }
    FSFieldReader& Float(float& value, FSFloatRange range)
    {
        if (mResult == 0) mResult = FSReadFloat(mFile, value, range);
        return *this;
    }
    FSFieldReader& operator()(UWideString& text)
    {
        if (mResult == 0) mResult = text.Load(mFile);
        return *this;
    }
    void Fail(long code)
    {
        if (mResult == 0) mResult = code;
    }
    long GetResult() const { return mResult; }

private:
    FSFile& mFile;
    long mResult = 0;
};

class FSFieldSizer {
public:
    static constexpr bool kLoading = false;

    template <class T>
    FSFieldSizer& operator()(const T&)
    {
        static_assert(kfsIsArchiveField<T>, "fixed-width field types only");
        mSize += sizeof(T);
        return *this;
    }
    FSFieldSizer& operator()(const UWideString& text)
    {
        mSize += static_cast<uint32_t>(text.GetBytesUsedToSave());
        return *this;
    }
    FSFieldSizer& Float(const float& value, FSFloatRange) { return (*this)(value); }
    void Fail(long) {}
    long GetResult() const { return 0; }
    uint32_t GetSize() const { return mSize; }

private:
    uint32_t mSize = 0;
};
