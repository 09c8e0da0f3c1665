#pragma once
// The string scrambler: turns a text into hexadecimal digits that do not show
// it, and back. It takes no key and hides, it does not protect.
//
// Scrambled form, one word of 8 upper-case hex digits each:
//   L (the text's length in bytes), P (L rounded up to a multiple of 4),
//   one word per four bytes of the padded text, then the check sum.
// A word holds (v rotated left by the table's count) XOR the table's mask.
// The check sum adds the four bytes of L, of P and every padded byte taken as
// a signed byte, with 32-bit wrap-around.

#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/util/UWideString.h"

void UEEncryptUWideString(const UWideString& text, UWideString& scrambled);

// Writes the first L decoded bytes into text and returns true when the check
// sum matches (on a mismatch the decoded text is still written). A form whose
// lengths do not fit its own size (P not a multiple of 4, L above P, fewer
// digits than the lengths need, a character that is not a hex digit) gives
// false and the empty text. A text cannot hold a zero byte, so a form that
// decodes to one gives false as well.
bool UEDecryptUWideString(const UWideString& scrambled, UWideString& text);

namespace UEScrambler {

// One entry of the word table: both directions use entry 0.
struct Word {
    unsigned rotation; // 0 to 31
    uint32_t mask;
};
const Word& TableWord(unsigned index);
inline constexpr char kFiller = ' ';

enum class Status { Intact, Mismatch, Malformed };

// The same on plain bytes.
std::string Scramble(std::string_view bytes);
Status Unscramble(std::string_view digits, std::string& bytes);

} // namespace UEScrambler
