#include "corvane/util/UEEncryptUWideString.h"

#include <cstdio>
#include <utility>

namespace UEScrambler {

namespace {

// The word table. Every program that reads another's scrambled strings must
// carry the same values.
constexpr Word kTable[] = {
    {11, 0x5EC0A17Du},
    {5, 0x9B3D2C41u},
    {19, 0x2F7A6E93u},
    {27, 0xC4E1B80Fu},
};

uint32_t RotateLeft(uint32_t v, unsigned n)
{
    n &= 31;
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

uint32_t RotateRight(uint32_t v, unsigned n)
{
    n &= 31;
    return n == 0 ? v : (v >> n) | (v << (32 - n));
}

void AppendWord(std::string& out, uint32_t v)
{
    const Word& w = TableWord(0);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(RotateLeft(v, w.rotation) ^ w.mask));
    out.append(digits, 8);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes the word at digit position `at`; false when the 8 digits are not
// all there or not all hexadecimal.
bool ReadWord(std::string_view digits, uint64_t at, uint32_t& v)
{
    if (at > digits.size() || digits.size() - at < 8) return false;
    uint32_t raw = 0;
    for (size_t i = 0; i < 8; ++i) {
        int d = HexDigit(digits[static_cast<size_t>(at) + i]);
        if (d < 0) return false;
        raw = raw << 4 | static_cast<uint32_t>(d);
    }
    const Word& w = TableWord(0);
    v = RotateRight(raw ^ w.mask, w.rotation);
    return true;
}

uint32_t ByteSum(uint32_t v) { return (v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF) + (v >> 24 & 0xFF); }

uint32_t CheckSum(uint32_t length, uint32_t padded, std::string_view bytes)
{
    uint32_t sum = ByteSum(length) + ByteSum(padded);
    for (char c : bytes) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return sum;
}

} // namespace

const Word& TableWord(unsigned index) { return kTable[index % (sizeof kTable / sizeof kTable[0])]; }

std::string Scramble(std::string_view bytes)
{
    const auto length = static_cast<uint32_t>(bytes.size());
    std::string padded(bytes);
    if (length % 4 != 0) padded.append(4 - length % 4, kFiller);
    const auto paddedLength = static_cast<uint32_t>(padded.size());

    std::string out;
    out.reserve(2 * padded.size() + 24);
    AppendWord(out, length);
    AppendWord(out, paddedLength);
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) group = group << 8 | static_cast<unsigned char>(padded[i + k]);
        AppendWord(out, group);
    }
    AppendWord(out, CheckSum(length, paddedLength, padded));
    return out;
}

Status Unscramble(std::string_view digits, std::string& bytes)
{
    bytes.clear();
    uint32_t length = 0;
    uint32_t padded = 0;
    if (!ReadWord(digits, 0, length) || !ReadWord(digits, 8, padded)) return Status::Malformed;
    // The lengths come from the string itself: check them against its real
    // size before anything is read by them.
    if (padded % 4 != 0 || length > padded) return Status::Malformed;
    const uint64_t groupsEnd = 16 + 2 * static_cast<uint64_t>(padded);
    if (digits.size() < groupsEnd + 8) return Status::Malformed;

    std::string decoded;
    decoded.reserve(padded);
    for (uint64_t at = 16; at < groupsEnd; at += 8) {
        uint32_t group = 0;
        if (!ReadWord(digits, at, group)) return Status::Malformed;
        for (int shift = 24; shift >= 0; shift -= 8) decoded += static_cast<char>(group >> shift & 0xFF);
    }
    uint32_t stored = 0;
    if (!ReadWord(digits, groupsEnd, stored)) return Status::Malformed;
    const bool intact = stored == CheckSum(length, padded, decoded);
    decoded.resize(length);
    bytes = std::move(decoded);
    return intact ? Status::Intact : Status::Mismatch;
}

} // namespace UEScrambler

void UEEncryptUWideString(const UWideString& text, UWideString& scrambled)
{
    std::string out = UEScrambler::Scramble({static_cast<const char*>(text), text.GetTCHARLength()});
    scrambled = out.c_str();
}

bool UEDecryptUWideString(const UWideString& scrambled, UWideString& text)
{
    std::string bytes;
    UEScrambler::Status status =
        UEScrambler::Unscramble({static_cast<const char*>(scrambled), scrambled.GetTCHARLength()}, bytes);
    // A text ends at its first zero byte; a form that decodes to one inside
    // the text was not made from a text and does not count as intact.
    text = bytes.c_str();
    return status == UEScrambler::Status::Intact && bytes.find('\0') == std::string::npos;
}
