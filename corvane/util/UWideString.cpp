/*
 * Stores text as zero-terminated bytes with two cached counts, mTCHARLength in bytes and mLength
 * in characters. Most positions taken by the methods are characters; BytesOfChars turns them into
 * byte offsets by walking from the start. Methods that change the text's length write the buffer
 * and then call Recount to refresh both counts. mText may be null after a releasing clear, so
 * reads go through UWS_OWN and writes make a buffer first. Input may point into the string's own
 * buffer, so it is copied aside or used before that buffer is freed.
 */
#include "corvane/util/UWideString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"

// The block size to which PrepareForSize shrinks, and the least room sprintf provides. It must not
// be 0, because PrepareForSize divides by it.
uint32_t UWideString::sDefaultAllocationLength = 256;

// ---------------------------------------------------------------------------
// Code page stepping

namespace UMultibyte {

namespace {
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}

// The byte length of the UTF-8 character at text, or 0 at the terminator. A byte that starts no
// well-formed sequence counts as a character of its own, so a walk always moves on: E2 82 AC gives
// 3, while E9 followed by 'a' gives 1. Each further byte is looked at only after the one before it
// proved to be a continuation, so the read never passes the terminator.
unsigned long CharBytes(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char c = p[0];
    if (c == 0) return 0;
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only begin over-long forms; they fall through to
    // the final return of 1.
    if (c >= 0xC2 && c <= 0xDF) return IsContinuation(p[1]) ? 2 : 1;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char c1 = p[1];
        if (!IsContinuation(c1)) return 1;
        if (c == 0xE0 && c1 < 0xA0) return 1; // over-long form
        if (c == 0xED && c1 > 0x9F) return 1; // surrogate halves
        return IsContinuation(p[2]) ? 3 : 1;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char c1 = p[1];
        if (!IsContinuation(c1)) return 1;
        // F0 followed by less than 90 would be an over-long form; F4 followed by more than 8F
        // would pass U+10FFFF.
        if (c == 0xF0 && c1 < 0x90) return 1;
        if (c == 0xF4 && c1 > 0x8F) return 1;
        return (IsContinuation(p[2]) && IsContinuation(p[3])) ? 4 : 1;
    }
    return 1;
}

unsigned long CountChars(const char* text)
{
    unsigned long count = 0;
    for (unsigned long step; (step = CharBytes(text)) != 0; text += step) ++count;
    return count;
}

// Stops at the terminator, so an n beyond the end gives the whole byte length. For the bytes 61 C3
// A9 62, n = 2 gives 3 and n = 9 gives 4.
unsigned long BytesOfChars(const char* text, unsigned long n)
{
    const char* p = text;
    for (unsigned long step; n > 0 && (step = CharBytes(p)) != 0; --n) p += step;
    return static_cast<unsigned long>(p - text);
}

} // namespace UMultibyte

using UMultibyte::BytesOfChars;
using UMultibyte::CharBytes;
using UMultibyte::CountChars;

namespace {

// Read in place of a null pointer, so the comparing and walking code needs no null case.
const char kEmpty[1] = {0};

// Callers add in 64 bits and clamp here; a size above 4294967295 becomes that limit and does not
// wrap round to a small number.
uint32_t ClampSize(unsigned long long n)
{
    const unsigned long long limit = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(n > limit ? limit : n);
}

// Touches A to Z only, whatever the locale. Bytes of 0x80 and above pass unchanged, so multi-byte
// characters stay whole.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares at most n bytes ignoring the case of ASCII letters.
bool EqualFolded(const char* a, const char* b, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
        // The folded bytes are equal here, so a zero in a means that b ends at the same place.
        if (a[i] == 0) return true;
    }
    return true;
}

// Byte offsets of each character start, plus the offset of the terminator.
std::vector<uint32_t> CharOffsets(const char* text)
{
    // For the bytes 61 C3 A9 62 the result is 0, 1, 3, 4: one entry more than there are
    // characters. The difference between neighbours is a character's byte length.
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (unsigned long step; (step = CharBytes(text + at)) != 0; at += static_cast<uint32_t>(step))
        offsets.push_back(at);
    offsets.push_back(at);
    return offsets;
}

bool Overlaps(const char* bytes, const char* buffer, uint32_t size)
{
    if (buffer == nullptr) return false;
    // Compared as integers, because ordering pointers into unrelated arrays is not defined. Only
    // the start of the piece is tested, which is enough for pieces taken from inside the buffer.
    const auto b = reinterpret_cast<uintptr_t>(bytes);
    const auto start = reinterpret_cast<uintptr_t>(buffer);
    return b >= start && b < start + size;
}

// Code page 1252 for the bytes 0x80-0x9F; the rest of the high half is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t DecodeChar(const char* text, unsigned long bytes)
{
    // bytes has to be the step CharBytes gave for this position. E2 82 AC yields (2 << 12) | (2 <<
    // 6) | 0x2C = 0x20AC. A single byte is ASCII or a stray high byte, which is read as code page
    // 1252, so a lone E9 yields U+00E9.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    switch (bytes) {
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    case 4:
        return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
               (p[3] & 0x3Fu);
    default:
        if (p[0] >= 0x80 && p[0] < 0xA0) return kCp1252High[p[0] - 0x80];
        return p[0];
    }
}

void EncodeUtf8(uint32_t cp, std::string& out)
{
    // U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. Surrogate halves are
    // not caught here; ConvertToTCHAR replaces them beforehand.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void PutU32(unsigned char* out, uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Reads exactly count bytes through the counting Read, however the file
// splits them. A read that delivers nothing without an error counts as the end.
long ReadFully(FSFile& file, unsigned char* buffer, unsigned long count)
{
    unsigned long got = 0;
    // A request for 10 bytes may be met by reads of 6 and 4. On an error the buffer may be partly
    // filled, and a count of 0 returns success without reading.
    while (got < count) {
        unsigned long n = 0;
        const long result = file.Read(buffer + got, count - got, n);
        if (result != 0) return result;
        if (n == 0) return 18;
        got += n;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

UWideString::UWideString() : mText(new char[2]), mTCHARLength(0), mLength(0), mAllocatedLength(2)
{
    mText[0] = 0;
}

UWideString::UWideString(unsigned long n)
    : mText(nullptr), mTCHARLength(0), mLength(0), mAllocatedLength(ClampSize(2ull * n + 2))
{
    // Two bytes per character and two spare: n = 10 gives 22 bytes. Only room is made; the string
    // starts empty.
    mText = new char[mAllocatedLength];
    mText[0] = 0;
}

UWideString::UWideString(const char* text) : mText(nullptr), mTCHARLength(0), mLength(0), mAllocatedLength(0)
{
    if (text == nullptr) text = kEmpty;
    const unsigned long bytes = std::strlen(text);
    const unsigned long chars = CountChars(text);
    // Characters of more than two bytes need more than the usual two per character.
    mAllocatedLength = ClampSize(std::max<unsigned long long>(2ull * chars + 2, bytes + 1ull));
    mText = new char[mAllocatedLength];
    std::memcpy(mText, text, bytes + 1);
    mTCHARLength = static_cast<uint32_t>(bytes);
    mLength = static_cast<uint32_t>(chars);
}

UWideString::UWideString(const UWideString& other)
    : mText(nullptr), mTCHARLength(other.mTCHARLength), mLength(other.mLength),
      mAllocatedLength(other.mText != nullptr ? other.mAllocatedLength : 2)
{
    // A copy takes over the capacity as well as the text. A source without a buffer yields an
    // empty string that has one.
    mText = new char[mAllocatedLength];
    if (other.mText != nullptr)
        std::memcpy(mText, other.mText, mTCHARLength + 1ul);
    else
        mText[0] = 0;
}

UWideString::~UWideString() { delete[] mText; }

void UWideString::SetDefaultAllocationLength(unsigned long length)
{
    ES_VERIFY(length != 0);
    sDefaultAllocationLength = ClampSize(length);
}

// ---------------------------------------------------------------------------
// Buffer management

void UWideString::InternalClear(bool release)
{
    // Releasing leaves mText null with a capacity of 0; otherwise the buffer stays for reuse and
    // only the text goes.
    if (release) {
        delete[] mText;
        mText = nullptr;
        mAllocatedLength = 0;
    } else if (mText != nullptr) {
        mText[0] = 0;
    }
    mTCHARLength = 0;
    mLength = 0;
}

void UWideString::ReplaceBuffer(uint32_t size)
{
    // At least one byte, for the terminator. The present text is lost, and the new buffer is
    // allocated before the old one is freed, so a throwing allocation leaves the string as it was.
    if (size == 0) size = 1;
    char* fresh = new char[size];
    fresh[0] = 0;
    delete[] mText;
    mText = fresh;
    mAllocatedLength = size;
    mTCHARLength = 0;
    mLength = 0;
}

void UWideString::PrepareForSize(uint32_t n)
{
    // Makes room for n bytes, n being at least 1. The text survives only if the buffer is kept, so
    // callers are about to overwrite it. Growing allocates exactly n.
    const uint32_t c = mAllocatedLength;
    if (mText == nullptr) {
        ReplaceBuffer(n);
        return;
    }
    if (n == c) return;
    if (n > c) {
        ReplaceBuffer(n);
        return;
    }
    // Shrinks only when a whole block is saved. With g = 256 and c = 1024, n = 300 compares 3 with
    // 1 and reallocates to 512 bytes, while n = 900 compares 3 with 3 and keeps the buffer.
    const uint32_t g = sDefaultAllocationLength;
    if ((c - 1) / g > (n - 1) / g)
        ReplaceBuffer(ClampSize(static_cast<unsigned long long>(g) * ((n - 1) / g + 1)));
}

void UWideString::Recount()
{
    // Needs a buffer that is not null and ends in zero. The text ends at its first zero byte, even
    // if more bytes were copied in.
    mTCHARLength = static_cast<uint32_t>(std::strlen(mText));
    mLength = static_cast<uint32_t>(CountChars(mText));
}

void UWideString::AssignBytes(const char* bytes, unsigned long count, uint32_t needed)
{
    std::string copy;
    // PrepareForSize may free the buffer that bytes points into, so such a piece is copied out
    // first.
    if (Overlaps(bytes, mText, mAllocatedLength)) {
        copy.assign(bytes, count);
        bytes = copy.data();
    }
    // needed is the capacity the caller would like; it is raised when it would not hold count
    // bytes and the terminator.
    PrepareForSize(std::max<uint32_t>(needed, ClampSize(count + 1ull)));
    std::memmove(mText, bytes, count);
    mText[count] = 0;
    Recount();
}

// Leaves an empty string with room for n bytes and a terminator; the text held before is not
// carried over.
void UWideString::Reallocate(unsigned long n) { ReplaceBuffer(ClampSize(n + 1ull)); }

void UWideString::Compact()
{
    if (mText == nullptr) {
        ReplaceBuffer(1);
        return;
    }
    // The size counts the terminator, so the copy below brings it along.
    const uint32_t size = mTCHARLength + 1;
    if (size == mAllocatedLength) return;
    char* fresh = new char[size];
    std::memcpy(fresh, mText, size);
    delete[] mText;
    mText = fresh;
    mAllocatedLength = size;
}

void UWideString::Clear(bool release)
{
    // An empty string returns before release is looked at, so its buffer stays even when release
    // is true.
    if (mTCHARLength == 0) return;
    InternalClear(release);
}

// ---------------------------------------------------------------------------
// Access and comparison

char UWideString::CharAt(unsigned long long i) const
{
    // A string without a buffer has length 0 and stops here. Otherwise the result is the
    // character's first byte only: C3 for the two bytes C3 A9. Each call walks from the start, so
    // a loop over all positions costs quadratic time.
    if (i >= mLength) return 0;
    return mText[BytesOfChars(mText, static_cast<unsigned long>(i))];
}

#define UWS_TEXT(s) ((s).mText != nullptr ? (s).mText : kEmpty)
#define UWS_OWN (mText != nullptr ? mText : kEmpty)

bool UWideString::operator==(const UWideString& other) const
{
    // Equal texts have equal character counts, so differing counts settle it without a comparison.
    return mLength == other.mLength && std::strcmp(UWS_OWN, UWS_TEXT(other)) == 0;
}
bool UWideString::operator==(const char* other) const { return std::strcmp(UWS_OWN, other) == 0; }
// strcmp orders by unsigned byte value: capitals come before small letters, and well-formed UTF-8
// sorts by code point. The forms that take a char pointer need one that is not null.
bool UWideString::operator<(const UWideString& other) const { return std::strcmp(UWS_OWN, UWS_TEXT(other)) < 0; }
bool UWideString::operator<(const char* other) const { return std::strcmp(UWS_OWN, other) < 0; }
bool UWideString::operator<=(const UWideString& other) const { return std::strcmp(UWS_OWN, UWS_TEXT(other)) <= 0; }
bool UWideString::operator<=(const char* other) const { return std::strcmp(UWS_OWN, other) <= 0; }
bool UWideString::operator>(const UWideString& other) const { return std::strcmp(UWS_OWN, UWS_TEXT(other)) > 0; }
bool UWideString::operator>(const char* other) const { return std::strcmp(UWS_OWN, other) > 0; }
bool UWideString::operator>=(const UWideString& other) const { return std::strcmp(UWS_OWN, UWS_TEXT(other)) >= 0; }
bool UWideString::operator>=(const char* other) const { return std::strcmp(UWS_OWN, other) >= 0; }
bool UWideString::Equals(const char* other) const { return std::strcmp(UWS_OWN, other) == 0; }
bool UWideString::Equals(const UWideString& other) const { return std::strcmp(UWS_OWN, UWS_TEXT(other)) == 0; }
// n counts bytes, not characters, here and in the other limited comparisons: C3 A9 and C3 A8 are
// equal for n = 1.
bool UWideString::Equals(const char* other, unsigned long n) const { return std::strncmp(UWS_OWN, other, n) == 0; }
bool UWideString::Equals(const UWideString& other, unsigned long n) const
{
    return std::strncmp(UWS_OWN, UWS_TEXT(other), n) == 0;
}
bool UWideString::EqualsIgnoreCase(const char* other) const
{
    // The largest n means no limit; the comparison ends at the first difference or at the common
    // terminator.
    return EqualFolded(UWS_OWN, other, std::numeric_limits<unsigned long>::max());
}
bool UWideString::EqualsIgnoreCase(const UWideString& other) const
{
    return EqualFolded(UWS_OWN, UWS_TEXT(other), std::numeric_limits<unsigned long>::max());
}
bool UWideString::EqualsIgnoreCase(const char* other, unsigned long n) const { return EqualFolded(UWS_OWN, other, n); }
bool UWideString::EqualsIgnoreCase(const UWideString& other, unsigned long n) const
{
    return EqualFolded(UWS_OWN, UWS_TEXT(other), n);
}

// ---------------------------------------------------------------------------
// Assignment and copying

UWideString& UWideString::operator=(const UWideString& other)
{
    if (this == &other) return *this;
    // An empty source keeps this string's buffer and capacity; a string without a buffer gets a
    // small one, so mText is not null afterwards.
    if (other.mTCHARLength == 0) {
        if (mTCHARLength != 0)
            InternalClear(false);
        else if (mText == nullptr)
            ReplaceBuffer(2);
        return *this;
    }
    // Asks for the source's capacity, not just its text size, so room reserved there is reserved
    // here too.
    AssignBytes(other.mText, other.mTCHARLength, other.mAllocatedLength);
    return *this;
}

UWideString& UWideString::operator=(const char* text)
{
    if (text == nullptr) text = kEmpty;
    const unsigned long bytes = std::strlen(text);
    if (bytes == 0 && mTCHARLength == 0) {
        if (mText == nullptr) ReplaceBuffer(2);
        return *this;
    }
    AssignBytes(text, bytes, ClampSize(bytes + 2ull));
    return *this;
}

void UWideString::CopyString(const UWideString& source, unsigned long n)
{
    if (source.mTCHARLength == 0) {
        if (mText == nullptr)
            ReplaceBuffer(2);
        else
            InternalClear(false);
        return;
    }
    // n counts characters, so the cut falls between characters, and n past the end takes the whole
    // text. The capacity asked for is still the source's.
    AssignBytes(source.mText, BytesOfChars(source.mText, n), source.mAllocatedLength);
}

void UWideString::CopyString(const char* source, unsigned long n)
{
    if (source == nullptr) source = kEmpty;
    const unsigned long bytes = BytesOfChars(source, n);
    AssignBytes(source, bytes, ClampSize(bytes + 1ull));
}

UWideString& UWideString::CopyBytes(const char* source, unsigned long sourceChars, unsigned long from,
                                    unsigned long count, unsigned long at, bool exactFit)
{
    // A start at or past the end changes nothing, which also covers an empty source. It must come
    // before the subtraction, which would wrap.
    if (from >= sourceChars) return *this;
    // From a source of 5 characters, from = 3 and count = 10 are cut to 2.
    count = std::min(count, sourceChars - from);
    if (mText == nullptr) ReplaceBuffer(2);

    const unsigned long fromBytes = BytesOfChars(source, from);
    const unsigned long countBytes = BytesOfChars(source + fromBytes, count);
    std::string copy;
    const char* piece = source + fromBytes;
    if (Overlaps(piece, mText, mAllocatedLength)) {
        copy.assign(piece, countBytes);
        piece = copy.data();
    }
    // A position past the end stops at the end, so the piece is then appended.
    const unsigned long atBytes = BytesOfChars(mText, at);
    const uint32_t needed = ClampSize(atBytes + countBytes + 1ull);
    // Without exactFit the buffer only grows; with it, the buffer is replaced whenever its size is
    // not exactly what is needed, smaller or larger.
    if (needed > mAllocatedLength || (exactFit && needed != mAllocatedLength)) {
        char* fresh = new char[needed];
        std::memcpy(fresh, mText, atBytes);
        delete[] mText;
        mText = fresh;
        mAllocatedLength = needed;
    }
    std::memmove(mText + atBytes, piece, countBytes);
    // The text ends after the piece and whatever stood behind it is dropped: "XY" copied to
    // position 2 of "abcdef" gives "abXY".
    mText[atBytes + countBytes] = 0;
    Recount();
    return *this;
}

UWideString& UWideString::Copy(const UWideString& source, unsigned long from, unsigned long count,
                               unsigned long at, bool exactFit)
{
    return CopyBytes(UWS_TEXT(source), source.mLength, from, count, at, exactFit);
}

UWideString& UWideString::Copy(const char* source, unsigned long from, unsigned long count, unsigned long at,
                               bool exactFit)
{
    if (source == nullptr) source = kEmpty;
    return CopyBytes(source, CountChars(source), from, count, at, exactFit);
}

// ---------------------------------------------------------------------------
// Editing

void UWideString::Append(const char* bytes, unsigned long count)
{
    if (mText == nullptr) ReplaceBuffer(2);
    const unsigned long current = mTCHARLength;
    // Stricter than the room needed: with 6 bytes held and 4 added, 11 would do, yet a 16-byte
    // buffer fails the test (16 < 16) and a new one of 12 bytes is made. When the test passes, the
    // text and its terminator fit.
    if (2ull * current + count < mAllocatedLength) {
        // bytes may point into this same buffer, as when a string is appended to itself.
        std::memmove(mText + current, bytes, count);
        mText[current + count] = 0;
    } else {
        const uint32_t size = ClampSize(current + count + 2ull);
        char* fresh = new char[size];
        std::memcpy(fresh, mText, current);
        std::memcpy(fresh + current, bytes, count); // still valid: the old buffer is freed below
        fresh[current + count] = 0;
        delete[] mText;
        mText = fresh;
        mAllocatedLength = size;
    }
    Recount();
}

UWideString& UWideString::operator+=(const UWideString& other)
{
    Append(UWS_TEXT(other), other.mTCHARLength);
    return *this;
}

UWideString& UWideString::operator+=(const char* text)
{
    if (text == nullptr) text = kEmpty;
    Append(text, std::strlen(text));
    return *this;
}

void UWideString::Insert(const char* bytes, unsigned long count, unsigned long at, bool truncate)
{
    if (mText == nullptr) ReplaceBuffer(2);
    // A position past the end gives the full byte length, so the text is then appended.
    const unsigned long prefix = BytesOfChars(mText, at);
    // Inserting "X" at 2 in "abcd" gives "abXcd", or "abX" with truncate, which leaves out the
    // rest.
    const unsigned long rest = truncate ? 0 : mTCHARLength - prefix;
    const uint32_t size = std::max(mAllocatedLength, ClampSize(prefix + count + rest + 2ull));
    // Built in a fresh buffer each time, so bytes may point into the old one, which is freed only
    // after the three copies.
    char* fresh = new char[size];
    std::memcpy(fresh, mText, prefix);
    std::memcpy(fresh + prefix, bytes, count);
    std::memcpy(fresh + prefix + count, mText + prefix, rest);
    fresh[prefix + count + rest] = 0;
    delete[] mText;
    mText = fresh;
    mAllocatedLength = size;
    Recount();
}

void UWideString::InsertString(const UWideString& text, unsigned long at, bool truncate)
{
    Insert(UWS_TEXT(text), text.mTCHARLength, at, truncate);
}

void UWideString::InsertString(const char* text, unsigned long at, bool truncate)
{
    if (text == nullptr) text = kEmpty;
    Insert(text, std::strlen(text), at, truncate);
}

unsigned long UWideString::Delete(unsigned long at, unsigned long count)
{
    // The length before the deletion is what the method returns, also when nothing is deleted.
    const unsigned long before = mLength;
    if (count == 0 || at >= mLength) return before;
    const unsigned long start = BytesOfChars(mText, at);
    const unsigned long end = start + BytesOfChars(mText + start, count);
    // The extra 1 moves the terminator too. Deleting 2 at position 1 of "abcdef" has start 1 and
    // end 3, moves the 4 bytes of "def" and its zero, and leaves "adef". A count past the end
    // deletes up to the end.
    std::memmove(mText + start, mText + end, mTCHARLength - end + 1);
    Recount();
    return before;
}

void UWideString::ToLower()
{
    // One ASCII byte replaces another, so both cached counts stay right without a Recount. The
    // same holds for ToUpper.
    for (uint32_t i = 0; i < mTCHARLength; ++i) mText[i] = FoldAscii(mText[i]);
}

void UWideString::ToUpper()
{
    for (uint32_t i = 0; i < mTCHARLength; ++i)
        if (mText[i] >= 'a' && mText[i] <= 'z') mText[i] = static_cast<char>(mText[i] - 'a' + 'A');
}

// ---------------------------------------------------------------------------
// Search

namespace {

// Does the haystack hold the needle's m characters at byte offset `at`?
bool MatchesAt(const char* haystack, uint32_t at, const char* needle, unsigned long needleBytes,
               unsigned long needleChars)
{
    // The length test comes first: it proves that the haystack still has needleBytes bytes at this
    // place, which memcmp needs.
    return BytesOfChars(haystack + at, needleChars) == needleBytes &&
           std::memcmp(haystack + at, needle, needleBytes) == 0;
}

unsigned long FindIn(const char* haystack, unsigned long n, const char* needle, unsigned long from)
{
    const unsigned long m = CountChars(needle);
    const unsigned long needleBytes = std::strlen(needle);
    // Returning n, the haystack's length, means not found. The test also keeps n - m from
    // wrapping.
    if (n < m) return n;
    const unsigned long last = n - m;
    if (from > last) return n;
    const std::vector<uint32_t> offsets = CharOffsets(haystack);
    // For "ab" in "abcab", last is 3, and a search from 1 finds 3. An empty needle matches at from
    // itself.
    for (unsigned long candidate = from; candidate <= last; ++candidate)
        if (MatchesAt(haystack, offsets[candidate], needle, needleBytes, m)) return candidate;
    return n;
}

unsigned long FindBackwardsIn(const char* haystack, unsigned long n, const char* needle, unsigned long before)
{
    const unsigned long m = CountChars(needle);
    const unsigned long needleBytes = std::strlen(needle);
    // A match has to end at or before this position: "ab" in "abcab" is found at 3 with before =
    // 5, but at 0 with before = 4.
    const unsigned long limit = std::min(n, before);
    if (limit < m) return n;
    const std::vector<uint32_t> offsets = CharOffsets(haystack);
    // The test comes before the decrement, so position 0 is still tried and the unsigned counter
    // does not wrap inside the loop.
    for (unsigned long candidate = limit - m + 1; candidate-- > 0;)
        if (MatchesAt(haystack, offsets[candidate], needle, needleBytes, m)) return candidate;
    return n;
}

} // namespace

unsigned long UWideString::Find(const UWideString& needle, unsigned long from) const
{
    return FindIn(UWS_OWN, mLength, UWS_TEXT(needle), from);
}
unsigned long UWideString::Find(const char* needle, unsigned long from) const
{
    return FindIn(UWS_OWN, mLength, needle != nullptr ? needle : kEmpty, from);
}
unsigned long UWideString::FindBackwards(const UWideString& needle, unsigned long before) const
{
    return FindBackwardsIn(UWS_OWN, mLength, UWS_TEXT(needle), before);
}
unsigned long UWideString::FindBackwards(const char* needle, unsigned long before) const
{
    return FindBackwardsIn(UWS_OWN, mLength, needle != nullptr ? needle : kEmpty, before);
}

// ---------------------------------------------------------------------------
// Substrings and splitting

UWideString UWideString::GetSubstring(unsigned long from, unsigned long count) const
{
    UWideString result;
    // Copy cuts a count that runs past the end, and a start past the end leaves the result empty.
    result.Copy(*this, from, count, 0, false);
    return result;
}

UWideString UWideString::GetIndexedSubstring(unsigned long first, unsigned long last) const
{
    const unsigned long end = last + 1; // last = first - 1 (even first = 0) gives end = first
    // last is inclusive: 2 and 4 give three characters. A last further below first gives an empty
    // string.
    if (end < first) return UWideString();
    return GetSubstring(first, end - first);
}

namespace {

bool IsDelimiter(const UWideString& delimiters, const char* at, unsigned long bytes)
{
    const char* d = delimiters;
    if (d == nullptr) return false;
    // Whole characters are compared, so a byte inside a multi-byte character is not taken for a
    // delimiter.
    for (unsigned long step; (step = CharBytes(d)) != 0; d += step)
        if (step == bytes && std::memcmp(d, at, bytes) == 0) return true;
    return false;
}

} // namespace

bool UWideString::Tokenize(const UWideString& delimiters, std::vector<UWideString>& tokens) const
{
    tokens.clear();
    const char* text = UWS_OWN;
    const std::vector<uint32_t> offsets = CharOffsets(text);
    const unsigned long n = offsets.size() - 1;
    bool inToken = false;
    unsigned long start = 0;
    // Runs one step past the last character; position n counts as a delimiter and closes a token
    // still open there. Runs of delimiters make no empty tokens: "a,,b" gives "a" and "b".
    for (unsigned long pos = 0; pos <= n; ++pos) {
        const bool delimiter =
            pos == n || IsDelimiter(delimiters, text + offsets[pos], offsets[pos + 1] - offsets[pos]);
        if (!inToken) {
            if (!delimiter) {
                inToken = true;
                start = pos;
            }
        } else if (delimiter) {
            tokens.push_back(GetSubstring(start, pos - start));
            inToken = false;
        }
    }
    return true;
}

bool UWideString::NestedTokenize(const UWideString& delimiters, const UWideString& brackets,
                                 std::vector<UWideString>& tokens) const
{
    tokens.clear();
    // Compared below with the first byte of each character, so the brackets are meant to be
    // one-byte characters.
    const char open = brackets[0];
    const char close = brackets[1];
    const char* text = UWS_OWN;
    const std::vector<uint32_t> offsets = CharOffsets(text);
    const unsigned long n = offsets.size() - 1;
    bool inToken = false;
    bool bracketed = false;
    unsigned long depth = 0;
    unsigned long start = 0;
    // With the delimiter "," and the brackets "()", the text "a,(b,c),d" gives "a", "b,c" and "d":
    // the comma at position 4 is passed over while depth is 1.
    for (unsigned long pos = 0; pos <= n; ++pos) {
        const bool end = pos == n;
        const char c = end ? 0 : text[offsets[pos]];
        const bool delimiter =
            end || IsDelimiter(delimiters, text + offsets[pos], offsets[pos + 1] - offsets[pos]);
        if (!inToken) {
            if (!delimiter) {
                inToken = true;
                start = pos;
                if (c == open) {
                    bracketed = true;
                    depth = 1;
                }
            }
            continue;
        }
        if (!end) {
            if (c == open && (depth == 0 || c == close))
                ++depth;
            else if (c == close && depth > 0)
                --depth;
        }
        if (depth > 0) continue; // inside brackets everything belongs to the token
        if (!delimiter) continue;
        unsigned long first = start;
        unsigned long past = pos;
        // The pair is stripped only when the token both began with the opening bracket and ends
        // with the closing one; "(a)b" is kept whole.
        if (bracketed && text[offsets[pos - 1]] == close) {
            ++first;
            --past;
        }
        // A bare "()" has nothing left between its brackets and adds no token.
        if (past > first) tokens.push_back(GetSubstring(first, past - first));
        inToken = false;
        bracketed = false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Conversion

long UWideString::ConvertToTCHAR(const char* text, unsigned long)
{
    *this = text;
    // Counted in characters, while the form for 16-bit units returns bytes.
    return static_cast<long>(mLength);
}

long UWideString::ConvertToTCHAR(const unsigned short* wide, unsigned long n)
{
    std::string bytes;
    // Stops after n units or at a zero unit, whichever comes first.
    for (unsigned long i = 0; i < n && wide[i] != 0; ++i) {
        uint32_t cp = wide[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // test of i + 1 keeps the look ahead within n.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A half without its partner becomes the replacement character.
            cp = 0xFFFD;
        }
        EncodeUtf8(cp, bytes);
    }
    // The buffer gets at least n + 1 bytes even when a zero unit ended the text early, so n should
    // be a real count and not merely a large limit.
    ReplaceBuffer(ClampSize(std::max<unsigned long long>(n, bytes.size()) + 1ull));
    std::memcpy(mText, bytes.data(), bytes.size());
    mText[bytes.size()] = 0;
    Recount();
    return static_cast<long>(bytes.size());
}

long UWideString::ConvertTCHARToUnicode(unsigned short* out, unsigned long n) const
{
    unsigned long written = 0;
    const char* p = UWS_OWN;
    for (unsigned long step; (step = CharBytes(p)) != 0; p += step) {
        const uint32_t cp = DecodeChar(p, step);
        const unsigned long units = cp >= 0x10000 ? 2 : 1;
        // With a null out nothing is written and n is ignored; the result is the number of units
        // the whole text needs.
        if (out != nullptr) {
            // A pair is never split. For "a" followed by U+1F600 and n = 2, only "a" and a zero
            // are written and the result is 1.
            if (written + units > n) break;
            if (units == 2) {
                out[written] = static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10));
                out[written + 1] = static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                out[written] = static_cast<unsigned short>(cp);
            }
        }
        written += units;
    }
    // The terminator is written only if a unit is left over; a completely filled buffer has none.
    if (out != nullptr && written < n) out[written] = 0;
    return static_cast<long>(written);
}

long UWideString::ConvertTCHARToMBCS(char* out, unsigned long n) const
{
    // n counts characters, so out needs room for up to four bytes for each of them and the
    // terminator.
    const unsigned long bytes = BytesOfChars(UWS_OWN, n);
    std::memcpy(out, UWS_OWN, bytes);
    out[bytes] = 0;
    return static_cast<long>(std::strlen(out));
}

long UWideString::ConvertTCHARToMBCS(std::string& out, unsigned long n) const
{
    out.assign(UWS_OWN, BytesOfChars(UWS_OWN, n));
    return static_cast<long>(out.size());
}

// ---------------------------------------------------------------------------
// Serialization

void UWideString::Export(unsigned char* out) const
{
    // The count includes the two zero bytes at the end: "abc" becomes 05 00 00 00 61 62 63 00 00.
    // The caller provides mTCHARLength + 6 bytes.
    PutU32(out, mTCHARLength + 2u);
    std::memcpy(out + 4, UWS_OWN, mTCHARLength);
    out[4 + mTCHARLength] = 0;
    out[5 + mTCHARLength] = 0;
}

void UWideString::TakeForm(const unsigned char* bytes, uint32_t count)
{
    std::string copy;
    if (Overlaps(reinterpret_cast<const char*>(bytes), mText, mAllocatedLength)) {
        copy.assign(reinterpret_cast<const char*>(bytes), count);
        bytes = reinterpret_cast<const unsigned char*>(copy.data());
    }
    // Room for the terminator too: a form without zero bytes still ends safely.
    if (mText == nullptr || count >= mAllocatedLength) ReplaceBuffer(ClampSize(count + 1ull));
    std::memcpy(mText, bytes, count);
    mText[count] = 0;
    // Recount ends the text at the first zero, so the two zero bytes of an exported form do not
    // become part of it: a count of 5 for "abc" gives a length of 3.
    Recount();
}

unsigned long UWideString::Import(const unsigned char* in)
{
    // No size is given here, so the caller must know that in holds the count and all the bytes it
    // announces. The result is how far to step to what follows.
    const uint32_t count = GetU32(in);
    TakeForm(in + 4, count);
    return count + 4ul;
}

long UWideString::Import(const unsigned char* in, unsigned long size, unsigned long& consumed)
{
    if (size < 4) return 9;
    const uint32_t count = GetU32(in);
    // Written as a subtraction because count + 4 could wrap in 32 bits; the test above has made
    // sure that size is at least 4. On a refusal neither the string nor consumed changes.
    if (count > size - 4) return 9;
    TakeForm(in + 4, count);
    consumed = count + 4ul;
    return 0;
}

long UWideString::Save(FSFile& file) const
{
    unsigned char head[4];
    const uint32_t count = mTCHARLength + 2u;
    PutU32(head, count);
    long result = file.Write(head, 4);
    if (result != 0) return result;
    // Filled with zeros, so the two bytes after the text are already in place. The file gets the
    // same form as Export writes.
    std::vector<unsigned char> body(count, 0);
    std::memcpy(body.data(), UWS_OWN, mTCHARLength);
    unsigned long written = 0;
    result = file.Write(body.data(), count, written);
    if (result != 0) return result;
    // A short write that reported no error still counts as a failure.
    return written < count ? 9 : 0;
}

long UWideString::Load(FSFile& file)
{
    unsigned char head[4];
    // Each failure in this method leaves the string empty, so a partial text is never kept.
    long result = ReadFully(file, head, 4);
    if (result != 0) {
        *this = kEmpty;
        return result;
    }
    const uint32_t count = GetU32(head);
    if (count == 0) {
        *this = kEmpty;
        return 0;
    }
    // Read in pieces so that a damaged count costs no more memory than the
    // file really holds.
    std::vector<unsigned char> body;
    // A count of 4294967295 in a file of a few bytes fails after the first piece, at a cost of
    // 1048576 bytes.
    const uint32_t piece = 1u << 20;
    while (body.size() < count) {
        const size_t done = body.size();
        const size_t take = std::min<size_t>(piece, count - done);
        body.resize(done + take);
        result = ReadFully(file, body.data() + done, take);
        if (result != 0) {
            *this = kEmpty;
            return result;
        }
    }
    // The text ends at the first zero byte; data without one is taken whole.
    const auto* zero = static_cast<const unsigned char*>(std::memchr(body.data(), 0, count));
    const uint32_t textBytes = zero != nullptr ? static_cast<uint32_t>(zero - body.data()) : count;
    ReplaceBuffer(textBytes + 1);
    std::memcpy(mText, body.data(), textBytes);
    mText[textBytes] = 0;
    Recount();
    return 0;
}

// ---------------------------------------------------------------------------
// Checksum

uint32_t UWideString::GetChecksumValue() const
{
    const char* text = UWS_OWN;
    const uint32_t length = mLength;
    // Each byte is weighted by its position plus 2 and the sum is multiplied by the length, all
    // modulo 2^32. "AB" gives (65 * 2 + 66 * 3) * 2 = 656, and "BA" gives 654. Bytes of 0x80 and
    // above count as negative numbers, whether or not char is signed. An empty string gives 0.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i]))) * (i + 2u);
    return length * sum;
}

// ---------------------------------------------------------------------------
// Free functions

UWideString operator+(const UWideString& a, const UWideString& b)
{
    // Enough for both appends to stay in this buffer when the texts are ASCII: "abc" and "de"
    // reserve 14 bytes, and Append tests 3 < 14 and then 8 < 14.
    UWideString result(a.GetLength() + b.GetLength() + 1);
    result += a;
    result += b;
    return result;
}

UWideString operator+(const UWideString& a, const char* b)
{
    if (b == nullptr) b = kEmpty;
    UWideString result(a.GetLength() + CountChars(b) + 1);
    result += a;
    result += b;
    return result;
}

long sprintf(UWideString& out, const char* format, ...)
{
    // Format first: the arguments may point into out's own buffer.
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The measuring call uses up args, so the call that writes needs its own copy, made
    // beforehand.
    va_copy(again, args);
    const int total = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (total > 0) {
        // One byte more for the terminator vsnprintf writes; the second resize takes it off again.
        text.resize(static_cast<size_t>(total) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(total));
    }
    va_end(again);

    // Also gives a buffer to a string that has none, as its capacity is 0. A larger buffer is kept
    // at its size and sets the limit below.
    if (out.mAllocatedLength < UWideString::sDefaultAllocationLength)
        out.Reallocate(UWideString::sDefaultAllocationLength);
    const unsigned long limit = out.mAllocatedLength - 1;
    long result = total;
    unsigned long bytes = text.size();
    if (total < 0) {
        bytes = 0;
    } else if (bytes > limit) {
        // A text longer than the buffer is cut and reported as -1: with 257 bytes allocated, 300
        // formatted bytes leave 256. The cut counts bytes and may fall inside a character. A
        // formatting error leaves the string empty and returns the negative total.
        bytes = limit;
        result = -1;
    }
    std::memcpy(out.mText, text.data(), bytes);
    out.mText[bytes] = 0;
    out.Recount();
    return result;
}
