#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "corvane/util/UEEncryptUWideString.h"

namespace {

std::string Scrambled(const std::string& text)
{
    UWideString out;
    UEEncryptUWideString(text.c_str(), out);
    return static_cast<const char*>(out);
}

// Encodes one word as the scrambler does, from the table.
std::string Word(uint32_t v)
{
    const UEScrambler::Word& w = UEScrambler::TableWord(0);
    uint32_t r = w.rotation == 0 ? v : (v << w.rotation) | (v >> (32 - w.rotation));
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(r ^ w.mask));
    return digits;
}

struct Decrypted {
    bool intact;
    std::string text;
};

Decrypted Decrypt(const std::string& digits)
{
    UWideString text = "previous";
    bool intact = UEDecryptUWideString(digits.c_str(), text);
    return {intact, static_cast<const char*>(text)};
}

} // namespace

TEST(UEEncryptUWideString, EmptyTextIsThreeWords)
{
    std::string s = Scrambled("");
    EXPECT_EQ(s, Word(0) + Word(0) + Word(0));
    Decrypted d = Decrypt(s);
    EXPECT_TRUE(d.intact);
    EXPECT_EQ(d.text, "");
}

TEST(UEEncryptUWideString, LayoutOfAFiveCharacterText)
{
    // L = 5, P = 8: five words, 40 digits (2P + 24).
    std::string s = Scrambled("Hello");
    ASSERT_EQ(s.size(), 40u);
    const uint32_t filler = static_cast<unsigned char>(UEScrambler::kFiller);
    const uint32_t group1 = 'H' << 24 | 'e' << 16 | 'l' << 8 | 'l';
    const uint32_t group2 = 'o' << 24 | filler << 16 | filler << 8 | filler;
    const uint32_t sum = 5 + 8 + 'H' + 'e' + 'l' + 'l' + 'o' + 3 * filler;
    EXPECT_EQ(s, Word(5) + Word(8) + Word(group1) + Word(group2) + Word(sum));
    for (char c : s) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
    EXPECT_EQ(s.find("48656C6C"), std::string::npos); // the text does not show
}

TEST(UEEncryptUWideString, TextsRoundTrip)
{
    std::string allBytes;
    for (int i = 1; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::string texts[] = {"a", "ab", "abc", "abcd", "abcde", "GameSpy password 1!",
                                 "K\xC3\xB6nig \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", allBytes,
                                 std::string(1000, 'z')};
    for (const std::string& text : texts) {
        std::string s = Scrambled(text);
        const size_t padded = (text.size() + 3) / 4 * 4;
        EXPECT_EQ(s.size(), 2 * padded + 24) << text;
        Decrypted d = Decrypt(s);
        EXPECT_TRUE(d.intact) << text;
        EXPECT_EQ(d.text, text);
    }
}

TEST(UEEncryptUWideString, ChecksumSumsSignedBytes)
{
    // Bytes above 127 count as negative: 0xFF is -1.
    std::string s = Scrambled("\xFF\xFF\xFF\xFF");
    EXPECT_EQ(s.substr(24), Word(static_cast<uint32_t>(4 + 4 - 4)));
    // Lower-case digits read the same.
    std::string lower = s;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(Decrypt(lower).intact);
}

TEST(UEEncryptUWideString, ChangingAnyDigitOfAGroupIsNoticed)
{
    const std::string text = "Velmora!";
    const std::string s = Scrambled(text);
    for (size_t at = 16; at < s.size() - 8; ++at) {
        for (char replacement : {'0', '7', 'F'}) {
            if (s[at] == replacement) continue;
            std::string changed = s;
            changed[at] = replacement;
            Decrypted d = Decrypt(changed);
            EXPECT_FALSE(d.intact) << at << replacement;
            EXPECT_NE(d.text, text) << at << replacement;
        }
    }
    // So is a change of the check sum itself.
    std::string changed = s;
    changed.back() = changed.back() == '0' ? '1' : '0';
    Decrypted d = Decrypt(changed);
    EXPECT_FALSE(d.intact);
    EXPECT_EQ(d.text, text); // the decoded text is still written
}

// Lengths read from the form are checked against the form's real size:
// a short or tampered form gives false and the empty text, never bytes from
// beyond its end.
TEST(UEEncryptUWideString, MalformedFormsGiveFalseAndNoText)
{
    const std::string good = Scrambled("abcdefgh"); // L 8, P 8
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"one word", good.substr(0, 8)},
        {"one digit short", good.substr(0, good.size() - 1)},
        {"groups cut off", good.substr(0, 24)},
        {"P claims more groups", Word(8) + Word(12) + good.substr(16)},
        {"P near the 32-bit limit", Word(8) + Word(0xFFFFFFFCu) + good.substr(16)},
        {"P not a multiple of 4", Word(3) + Word(5) + good.substr(16)},
        {"L above P", Word(9) + Word(8) + good.substr(16)},
        {"L far above P", Word(0xFFFFFFFFu) + Word(8) + good.substr(16)},
        {"not hex in a group", good.substr(0, 20) + "G" + good.substr(21)},
        {"not hex in L", "Z" + good.substr(1)},
        {"sign in a group", good.substr(0, 16) + "-" + good.substr(17)},
        {"not hex in the check sum", good.substr(0, good.size() - 1) + "x"},
    };
    for (const auto& [label, form] : cases) {
        Decrypted d = Decrypt(form);
        EXPECT_FALSE(d.intact) << label;
        EXPECT_EQ(d.text, "") << label;
    }
    // A form that decodes to a zero byte inside the text is not a text's form.
    std::string withZero = Word(4) + Word(4) + Word('a' << 24 | 'b' << 8 | 'c') + Word(8 + 'a' + 'b' + 'c');
    Decrypted d = Decrypt(withZero);
    EXPECT_FALSE(d.intact);
    EXPECT_EQ(d.text, "a");
}
