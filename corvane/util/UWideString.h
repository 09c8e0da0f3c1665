#pragma once
// The engine's one string class. Text is held as zero-terminated multibyte
// bytes; lengths are kept both in characters and in bytes, and every position
// or count in the interface is in characters unless it says bytes.
//
// The multibyte code page is UTF-8, stepped by our own routines so that the
// result never depends on the process locale: a well-formed UTF-8 sequence is
// one character, any other byte is a character of its own. Case conversion and
// comparisons that ignore case fold the ASCII letters only.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class FSFile;
class ESChecksum;

class UWideString {
public:
    UWideString();
    // An empty string with room for n characters (a size hint).
    explicit UWideString(unsigned long n);
    UWideString(const char* text);
    UWideString(const UWideString& other);
    virtual ~UWideString();

    // Access.
    unsigned long GetLength() const { return mLength; }
    unsigned long GetTCHARLength() const { return mTCHARLength; }
    unsigned long SizeOf() const { return mTCHARLength; }
    unsigned long GetAllocatedLength() const { return mAllocatedLength; }
    operator const char*() const { return mText != nullptr ? mText : ""; }
    // The first byte of the character at position i; 0 outside the text.
    // (A template so that every integer type picks this over the pointer.)
    template <typename Index>
        requires std::is_integral_v<Index>
    char operator[](Index i) const
    {
        if constexpr (std::is_signed_v<Index>) {
            if (i < 0) return 0;
        }
        return CharAt(static_cast<unsigned long long>(i));
    }

    // Comparison.
    bool operator==(const UWideString& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const UWideString& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator<(const UWideString& other) const;
    bool operator<(const char* other) const;
    bool operator<=(const UWideString& other) const;
    bool operator<=(const char* other) const;
    bool operator>(const UWideString& other) const;
    bool operator>(const char* other) const;
    bool operator>=(const UWideString& other) const;
    bool operator>=(const char* other) const;
    bool Equals(const char* other) const;
    bool Equals(const UWideString& other) const;
    // The first n bytes compare equal.
    bool Equals(const char* other, unsigned long n) const;
    bool Equals(const UWideString& other, unsigned long n) const;
    bool EqualsIgnoreCase(const char* other) const;
    bool EqualsIgnoreCase(const UWideString& other) const;
    bool EqualsIgnoreCase(const char* other, unsigned long n) const;
    bool EqualsIgnoreCase(const UWideString& other, unsigned long n) const;

    // Assignment and copying.
    UWideString& operator=(const UWideString& other);
    UWideString& operator=(const char* text);
    void CopyString(const UWideString& source, unsigned long n);
    void CopyString(const char* source, unsigned long n);
    UWideString& Copy(const UWideString& source, unsigned long from, unsigned long count,
                      unsigned long at, bool exactFit);
    UWideString& Copy(const char* source, unsigned long from, unsigned long count,
                      unsigned long at, bool exactFit);
    // Discards the text and makes room for n bytes (n + 1 allocated).
    void Reallocate(unsigned long n);
    // Shrinks the buffer to the text.
    void Compact();
    // Empties the string; with release set the buffer is freed, after which
    // only assignment, CopyString, Reallocate or Import may be used.
    void Clear(bool release);

    // Editing.
    UWideString& operator+=(const UWideString& other);
    UWideString& operator+=(const char* text);
    void InsertString(const UWideString& text, unsigned long at, bool truncate);
    void InsertString(const char* text, unsigned long at, bool truncate);
    // Removes count characters from position at; returns the former length.
    unsigned long Delete(unsigned long at, unsigned long count);
    void ToLower();
    void ToUpper();

    // Search: the result is the string's own length when the needle is absent.
    unsigned long Find(const UWideString& needle, unsigned long from) const;
    unsigned long Find(const char* needle, unsigned long from) const;
    unsigned long FindBackwards(const UWideString& needle, unsigned long before) const;
    unsigned long FindBackwards(const char* needle, unsigned long before) const;

    // Substrings.
    UWideString GetSubstring(unsigned long from, unsigned long count) const;
    // Positions first through last inclusive; last = first - 1 gives the empty text.
    UWideString GetIndexedSubstring(unsigned long first, unsigned long last) const;

    // Splitting; the output is cleared first. Both return true.
    bool Tokenize(const UWideString& delimiters, std::vector<UWideString>& tokens) const;
    bool NestedTokenize(const UWideString& delimiters, const UWideString& brackets,
                        std::vector<UWideString>& tokens) const;

    // Conversion.
    long ConvertToTCHAR(const char* text, unsigned long n);
    // Replaces the text by the first n UTF-16 units of wide (stopping at a
    // zero unit); returns the number of bytes the conversion produced.
    long ConvertToTCHAR(const unsigned short* wide, unsigned long n);
    // Converts into at most n UTF-16 units (terminated when there is room);
    // returns the number of units written, terminator not counted. With out
    // null, returns the number of units the whole text needs. Bytes that are
    // not UTF-8 are read as code page 1252.
    long ConvertTCHARToUnicode(unsigned short* out, unsigned long n) const;
    // Copies the first n characters into out (terminated); returns the length
    // of the text then in out.
    long ConvertTCHARToMBCS(char* out, unsigned long n) const;
    long ConvertTCHARToMBCS(std::string& out, unsigned long n) const;

    // Serialization: u32 count = bytes + 2, the text's bytes, two zero bytes.
    unsigned long GetExportSize() const { return mTCHARLength + 6ul; }
    unsigned long GetBytesUsedToSave() const { return mTCHARLength + 6ul; }
    void Export(unsigned char* out) const;
    // Reads the form from memory and returns the bytes consumed (count + 4).
    // Only for a form this program wrote itself; anything from outside goes
    // through the bounded form below.
    unsigned long Import(const unsigned char* in);
    // Reads the form from a buffer of `size` bytes. 0 on success with
    // `consumed` set; 9 when the form does not fit in the buffer (the string
    // is then left unchanged).
    long Import(const unsigned char* in, unsigned long size, unsigned long& consumed);
    long Save(FSFile& file) const;
    long Load(FSFile& file);

    // Adds this string's contribution to a checksum (defined with ESChecksum).
    void GetChecksum(ESChecksum& checksum) const;
    // The contribution's value: L * sum(signed byte i * (i + 2)), 32-bit wrap.
    uint32_t GetChecksumValue() const;

    static void SetDefaultAllocationLength(unsigned long length);
    static unsigned long GetDefaultAllocationLength() { return sDefaultAllocationLength; }

private:
    char CharAt(unsigned long long i) const;
    friend long sprintf(UWideString& out, const char* format, ...);

    void InternalClear(bool release);
    // Applies the shrink rule for a needed size of n bytes; the text is lost
    // when the buffer is replaced (callers rewrite it).
    void PrepareForSize(uint32_t n);
    void ReplaceBuffer(uint32_t size);
    void Recount();
    void AssignBytes(const char* bytes, unsigned long count, uint32_t needed);
    void Append(const char* bytes, unsigned long count);
    void Insert(const char* bytes, unsigned long count, unsigned long at, bool truncate);
    UWideString& CopyBytes(const char* source, unsigned long sourceBytes, unsigned long from,
                           unsigned long count, unsigned long at, bool exactFit);
    void TakeForm(const unsigned char* bytes, uint32_t count);

    char* mText;
    uint32_t mTCHARLength;
    uint32_t mLength;
    uint32_t mAllocatedLength;

    static uint32_t sDefaultAllocationLength;
};

UWideString operator+(const UWideString& a, const UWideString& b);
UWideString operator+(const UWideString& a, const char* b);

// Formats into out. The buffer holds at least the default allocation length;
// output that does not fit is cut and the result is then negative, otherwise
// it is the number of bytes written.
long sprintf(UWideString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Character stepping of the code page, shared with the file layer.
namespace UMultibyte {
// Bytes of the character starting at text (at least 1; 0 at the terminator).
unsigned long CharBytes(const char* text);
// Characters of a zero-terminated text.
unsigned long CountChars(const char* text);
// Bytes of the first n characters, stopping at the terminator.
unsigned long BytesOfChars(const char* text, unsigned long n);
}
