/*
 * Drives UWideString through tables and short scenarios and compares exact results: text,
 * allocated bytes, and lengths counted both in characters and in bytes. Saving and loading go
 * through PieceFile, an in-memory FSFile whose short reads and writes the test sets, while Form
 * builds the stored bytes by hand so that damaged forms can be made too. The default allocation
 * length is a setting shared by the strings of the whole process, so the test that changes it has
 * to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "corvane/file/FSFile.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UWideString.h"

namespace {

std::vector<std::string> Texts(const std::vector<UWideString>& tokens)
{
    std::vector<std::string> out;
    for (const auto& t : tokens) out.emplace_back(static_cast<const char*>(t));
    return out;
}

// A file in memory that can deliver its bytes in small pieces and stop
// accepting writes after a given number of bytes.
class PieceFile : public FSFile {
public:
    std::vector<unsigned char> data;
    // Moves with reads only. Writes append to the end of data, so a test can save and then load
    // from the same object without reopening it.
    size_t position = 0;
    unsigned long readPiece = 0;              // 0: as much as asked
    unsigned long writeLimit = ~0ul;          // bytes accepted in all
    long Create() override { return 0; }
    long Close() override { return 0; }
    long Copy(const UWideString&, bool, bool) override { return 9; }
    long Delete() override { return 9; }
    const UWideString& GetDirectory() const override { return mName; }
    void GetDirectory(UWideString& d) const override { d = mName; }
    const UWideString& GetFile() const override { return mName; }
    void GetFile(UWideString& f) const override { f = mName; }
    bool GetIsOpen() const override { return true; }
    const UWideString& GetVolume() const override { return mName; }
    void GetVolume(UWideString& v) const override { v = mName; }
    long Open(uint32_t) override { return 0; }
    long Read(void* buffer, unsigned long count) override
    {
        unsigned long n;
        return Read(buffer, count, n);
    }
    // A short read is a success with n below count; 18 comes only when bytes were asked for and
    // none are left. With 10 bytes of data and position 8, asking for 4 gives 2 and returns 0, and
    // the next call returns 18. Callers therefore have to go by n and keep reading.
    long Read(void* buffer, unsigned long count, unsigned long& n) override
    {
        n = std::min<unsigned long>(count, data.size() - position);
        if (readPiece != 0) n = std::min(n, readPiece);
        if (n == 0 && count != 0) return 18;
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        return 0;
    }
    void SetDirectory(const UWideString&) override {}
    void SetFile(const UWideString&) override {}
    void SetVolume(const UWideString&) override {}
    // The overload with n returns 0 even when it took fewer bytes than offered, so this one
    // compares the counts itself and turns a short write into 1.
    long Write(const void* buffer, unsigned long count) override
    {
        unsigned long n;
        const long r = Write(buffer, count, n);
        return r != 0 ? r : (n == count ? 0 : 1);
    }
    long Write(const void* buffer, unsigned long count, unsigned long& n) override
    {
        // The inner minimum keeps the unsigned subtraction from wrapping when data already holds
        // more than writeLimit, as it can when a test fills it directly. With a limit of 6 and 4
        // bytes held, a write of 5 takes 2.
        n = std::min(count, writeLimit - std::min<unsigned long>(writeLimit, data.size()));
        const auto* b = static_cast<const unsigned char*>(buffer);
        data.insert(data.end(), b, b + n);
        return 0;
    }
    using FSFile::Read;
    using FSFile::Write;

private:
    UWideString mName;
};

// Lays out the stored form: the count in four bytes, lowest first, then the bytes. The count is
// not checked against the bytes, which lets tests build forms that are cut short or claim too
// much.
std::vector<unsigned char> Form(uint32_t count, const std::string& bytes)
{
    std::vector<unsigned char> out = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                      static_cast<unsigned char>(count >> 16),
                                      static_cast<unsigned char>(count >> 24)};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

// Each row builds a string and states the allocated length and text that the
// allocation rules give with the default block of 256 bytes.
TEST(UWideString, AllocationRules)
{
    struct Case {
        const char* name;
        std::function<UWideString()> make;
        // Counted in bytes, terminator included. A size hint or a plain source text of n
        // characters gives 2n + 2: 22 for a hint of 10, 8 for "abc". Reallocate(10) gives 11, and
        // Compact leaves 3 + 1 = 4.
        unsigned long allocated;
        const char* text;
    };
    const UWideString hello("hello"); // allocated 12
    // When room is missing, assigning, appending or inserting text asks for the bytes + 2, so "ab"
    // plus "c" becomes 5 although 4 would hold it; Copy, CopyString from text and Import ask for
    // the count + 1. Assignment shrinks by blocks of 256: a hint of 299 gives 600 bytes, which
    // reach the third block and drop to 256, while a hint of 99 gives 200, still in the first
    // block, and stays.
    const std::vector<Case> cases = {
        {"default", [] { return UWideString(); }, 2, ""},
        {"size hint", [] { return UWideString(10ul); }, 22, ""},
        {"from text", [] { return UWideString("abc"); }, 8, "abc"},
        {"copy keeps the source's size", [] { UWideString s(100ul); s += "x"; return s; }, 202, "x"},
        {"reallocate", [] { UWideString s("abc"); s.Reallocate(10); return s; }, 11, ""},
        {"compact", [] { UWideString s("abc"); s.Compact(); return s; }, 4, "abc"},
        {"assign string grows to the source's size", [&] { UWideString s; s = hello; return s; }, 12, "hello"},
        {"assign string shrinks a buffer reaching a later block",
         [&] { UWideString s(299ul); s = hello; return s; }, 256, "hello"},
        {"assign string keeps a buffer within the first block",
         [&] { UWideString s(99ul); s = hello; return s; }, 200, "hello"},
        {"assign text grows to bytes + 2", [] { UWideString s; s = "abc"; return s; }, 5, "abc"},
        {"assign text shrinks to one block", [] { UWideString s(299ul); s = "abc"; return s; }, 256, "abc"},
        {"assign text equal size", [] { UWideString s; s.Reallocate(4); s = "abc"; return s; }, 5, "abc"},
        {"copy string from string", [&] { UWideString s; s.CopyString(hello, 2); return s; }, 12, "he"},
        {"copy string from text", [] { UWideString s; s.CopyString("hello", 2); return s; }, 3, "he"},
        {"append needing room", [] { UWideString s; s += "ab"; return s; }, 4, "ab"},
        {"append twice", [] { UWideString s; s += "ab"; s += "c"; return s; }, 5, "abc"},
        {"append within room", [] { UWideString s(10ul); s += "abc"; return s; }, 22, "abc"},
        {"insert keeps a larger buffer", [] { UWideString s("abc"); s.InsertString("XY", 1, false); return s; }, 8,
         "aXYbc"},
        {"insert beyond the end grows", [] { UWideString s("a"); s.InsertString("xyz", 5, false); return s; }, 6,
         "axyz"},
        {"insert truncating", [] { UWideString s("abcdef"); s.InsertString(UWideString("X"), 2, true); return s; },
         14, "abX"},
        {"copy grows to exactly N", [] { UWideString s; s.Copy("hello", 1, 3, 0, false); return s; }, 4, "ell"},
        {"copy exact fit shrinks", [] { UWideString s(10ul); s.Copy("hello", 1, 3, 0, true); return s; }, 4, "ell"},
        {"copy without exact fit keeps", [] { UWideString s(10ul); s.Copy("hello", 1, 3, 0, false); return s; }, 22,
         "ell"},
        {"copy at a position drops the tail",
         [] { UWideString s("abcdef"); s.Copy("XYZ", 0, 2, 3, false); return s; }, 14, "abcXY"},
        {"import grows to count + 1",
         [] { UWideString s; auto f = Form(5, std::string("abc\0\0", 5)); s.Import(f.data()); return s; }, 6, "abc"},
        {"import keeps a larger buffer",
         [] { UWideString s(10ul); auto f = Form(5, std::string("abc\0\0", 5)); s.Import(f.data()); return s; }, 22,
         "abc"},
        {"sprintf grows to the default", [] { UWideString s; sprintf(s, "%d", 42); return s; }, 257, "42"},
        {"sprintf keeps a larger buffer", [] { UWideString s(200ul); sprintf(s, "%d", 42); return s; }, 402, "42"},
    };
    for (const auto& c : cases) {
        const UWideString s = c.make();
        EXPECT_EQ(s.GetAllocatedLength(), c.allocated) << c.name;
        EXPECT_STREQ(static_cast<const char*>(s), c.text) << c.name;
        EXPECT_EQ(s.GetTCHARLength(), std::strlen(c.text)) << c.name;
    }
}

TEST(UWideString, AssigningEmptyKeepsTheBuffer)
{
    UWideString empty;
    UWideString target;
    const char* before = target;
    target = empty;
    // Compares addresses, not text: the same pointer shows that no new buffer was made. The longer
    // string below keeps its 2 * 9 + 2 = 20 bytes as well, although its length drops to 0.
    EXPECT_EQ(static_cast<const char*>(target), before);

    UWideString full("some text");
    before = full;
    full = empty;
    EXPECT_EQ(static_cast<const char*>(full), before);
    EXPECT_EQ(full.GetLength(), 0ul);
    EXPECT_EQ(full.GetAllocatedLength(), 20ul);
}

TEST(UWideString, AssigningOwnTextIsSafe)
{
    UWideString s(299ul);
    s += "abcdefgh";
    // The new text needs 6 + 2 bytes, so the 600 bytes drop to 256. The source pointer lies inside
    // the old buffer, which must stay readable until the text has been taken from it.
    s = static_cast<const char*>(s) + 2; // shrinks the buffer while reading from it
    EXPECT_STREQ(s, "cdefgh");
    // The length has to be fixed before copying: the first appended byte lands on the terminator
    // of the source, so a copy that looked for the terminator as it went would not find it.
    s += s;
    EXPECT_STREQ(s, "cdefghcdefgh");
    s.Copy(s, 2, 3, 0, true);
    EXPECT_STREQ(s, "efg");
    // The argument is the destination's own text, so the output must not overwrite it before
    // formatting has read it.
    sprintf(s, "[%s]", static_cast<const char*>(s));
    EXPECT_STREQ(s, "[efg]");
}

TEST(UWideString, ReleasedStringAcceptsAssignment)
{
    UWideString s("abc");
    // Clear(true) gives up the buffer, so the allocated length is 0, yet the conversion to text
    // still yields an empty string and not null. Clear(false) at the end empties the text but
    // keeps the 2 + 1 = 3 bytes that CopyString had allocated.
    s.Clear(true);
    EXPECT_EQ(s.GetAllocatedLength(), 0ul);
    EXPECT_STREQ(static_cast<const char*>(s), "");
    s = UWideString();
    EXPECT_STREQ(s, "");
    s = "abc";
    s.Clear(true);
    s.CopyString("xyz", 2);
    EXPECT_STREQ(s, "xy");
    s.Clear(false);
    EXPECT_EQ(s.GetAllocatedLength(), 3ul);
}

TEST(UWideString, CharacterCountsOfMultibyteText)
{
    // a, e-acute (2 bytes), a 4-byte character, a stray byte that is no UTF-8.
    const UWideString s("a\xC3\xA9\xF0\x9F\x98\x80\x80z");
    EXPECT_EQ(s.GetLength(), 5ul);
    EXPECT_EQ(s.GetTCHARLength(), 9ul);
    EXPECT_GE(s.GetAllocatedLength(), 10ul); // room for the bytes, not just 2 per character
    EXPECT_EQ(s[1], '\xC3');
    // The index counts characters and yields the first byte of the one found: character 3 is the
    // stray byte, whereas byte 3 would be 0xF0, the start of the 4-byte character.
    EXPECT_EQ(s[3], '\x80');
    EXPECT_EQ(s.Find("\xC3\xA9", 0), 1ul);
    EXPECT_EQ(s.Find("\xC3", 0), 5ul); // half a character never matches
    EXPECT_STREQ(s.GetSubstring(1, 2), "\xC3\xA9\xF0\x9F\x98\x80");

    UWideString d = s;
    // Delete returns the length before the deletion, in characters: 5 here, with 3 left.
    EXPECT_EQ(d.Delete(1, 2), 5ul);
    EXPECT_STREQ(d, "a\x80z");
    EXPECT_EQ(d.GetLength(), 3ul);

    const UWideString four("\xF0\x9F\x98\x80");
    EXPECT_EQ(four.GetAllocatedLength(), 5ul); // 2 per character would not hold the bytes

    UWideString joined("\xC3");
    // Each half counts as one character alone, so the length of a joined text cannot be had by
    // adding the two lengths; it has to be counted over the joined bytes.
    joined += "\xA9"; // the halves become one character
    EXPECT_EQ(joined.GetLength(), 1ul);
}

TEST(UWideString, Find)
{
    const UWideString s("abcdef");
    struct Case {
        const char* needle;
        unsigned long from;
        unsigned long expected;
    };
    // A failed search returns the string's length, 6 here, not a negative value. An empty needle
    // matches at the start position, so from 6 it also gives 6, and the result alone does not tell
    // the two apart.
    const Case cases[] = {
        {"cd", 0, 2}, {"cd", 2, 2}, {"cd", 3, 6}, {"abcdefg", 0, 6}, {"", 3, 3},
        {"", 6, 6},   {"f", 5, 5},  {"ef", 5, 6}, {"x", 0, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(s.Find(c.needle, c.from), c.expected) << c.needle << " from " << c.from;
    EXPECT_EQ(s.Find(UWideString("def"), 1), 3ul);
}

TEST(UWideString, FindBackwards)
{
    const UWideString s("abcabc");
    // The second argument bounds the end of the match, not its start. The later "bc" covers 4 and
    // 5 and ends at 6, so a bound of 5 falls back to the one at 1, while 6 or anything larger
    // finds 4. "abc" with a bound of 2 fails and gives the length.
    EXPECT_EQ(s.FindBackwards("bc", 5), 1ul);
    EXPECT_EQ(s.FindBackwards("bc", 6), 4ul);
    EXPECT_EQ(s.FindBackwards("bc", 100), 4ul);
    EXPECT_EQ(s.FindBackwards("abcabcd", 10), 6ul);
    EXPECT_EQ(s.FindBackwards("abc", 2), 6ul);
    EXPECT_EQ(s.FindBackwards(UWideString("x"), 6), 6ul);
    EXPECT_EQ(s.FindBackwards("a", 1), 0ul);
}

TEST(UWideString, Comparisons)
{
    const UWideString abc("abc");
    EXPECT_TRUE(abc == UWideString("abc"));
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < "abd");
    EXPECT_TRUE(abc < UWideString("b"));
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc > "ABC"); // case-sensitive character codes
    EXPECT_TRUE(abc >= UWideString("ab"));
    EXPECT_TRUE(UWideString("\xC3\xA9") > "z"); // code order, not byte sign
    EXPECT_TRUE(abc.Equals("abc"));
    EXPECT_TRUE(abc.Equals("abx", 2));
    EXPECT_FALSE(abc.Equals("abx", 3));
    EXPECT_TRUE(abc.EqualsIgnoreCase("AbC"));
    EXPECT_FALSE(abc.EqualsIgnoreCase("AbCd"));
    EXPECT_TRUE(abc.EqualsIgnoreCase(UWideString("ABX"), 2));
    EXPECT_FALSE(abc.EqualsIgnoreCase(UWideString("AXC"), 2));
}

TEST(UWideString, EditingEdgeCases)
{
    UWideString s("abcdef");
    EXPECT_EQ(s.Delete(2, 0), 6ul);
    EXPECT_EQ(s.Delete(6, 1), 6ul);
    EXPECT_STREQ(s, "abcdef");
    EXPECT_EQ(s.Delete(4, 100), 6ul);
    EXPECT_STREQ(s, "abcd");
    EXPECT_EQ(s.Delete(0, 4), 4ul);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(s.GetLength(), 0ul);

    UWideString t("keep");
    // Exact fit is asked for, yet the buffer keeps its 2 * 4 + 2 = 10 bytes, because a start at or
    // past the end of the source leaves before any resizing.
    t.Copy("xyz", 3, 1, 0, true); // from at the end: nothing happens
    t.Copy(UWideString("xyz"), 7, 1, 0, false);
    EXPECT_STREQ(t, "keep");
    EXPECT_EQ(t.GetAllocatedLength(), 10ul);

    // An index outside the text, negative or equal to the length, reads as 0.
    EXPECT_EQ(t[-1], 0);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(t[0], 'k');

    UWideString u("MiXeD 123");
    u.ToLower();
    EXPECT_STREQ(u, "mixed 123");
    u.ToUpper();
    EXPECT_STREQ(u, "MIXED 123");
}

TEST(UWideString, Substrings)
{
    const UWideString s("abcdef");
    EXPECT_STREQ(s.GetSubstring(2, 3), "cde");
    EXPECT_STREQ(s.GetSubstring(4, 100), "ef");
    EXPECT_STREQ(s.GetSubstring(6, 1), "");
    // Takes a first and a last index, both included, so 1 to 3 is three characters. A last index
    // before the first gives an empty result, and one past the end is cut to the end. The largest
    // unsigned value gives an empty result too: last - first + 1 wraps to 0.
    EXPECT_STREQ(s.GetIndexedSubstring(1, 3), "bcd");
    EXPECT_STREQ(s.GetIndexedSubstring(3, 2), "");
    EXPECT_STREQ(s.GetIndexedSubstring(0, static_cast<unsigned long>(-1)), "");
    EXPECT_STREQ(s.GetIndexedSubstring(4, 50), "ef");
    EXPECT_STREQ(UWideString("ab") + "cd", "abcd");
    EXPECT_STREQ(UWideString("ab") + UWideString(), "ab");
    // The sum of 2 * 5 + 2 bytes; the four characters by themselves would have given 10.
    EXPECT_EQ((UWideString("ab") + "cd").GetAllocatedLength(), 12ul); // hint 5 characters
}

TEST(UWideString, Tokenize)
{
    // The old entry shows that the output is replaced, not extended. Delimiters in a row yield no
    // empty tokens, and without any delimiters the whole text is one token.
    std::vector<UWideString> tokens = {UWideString("stale")};
    const UWideString delimiters(" ,");
    UWideString(" a,,b  c ").Tokenize(delimiters, tokens);
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"a", "b", "c"}));
    UWideString("").Tokenize(delimiters, tokens);
    EXPECT_TRUE(tokens.empty());
    UWideString("one").Tokenize(delimiters, tokens);
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"one"}));
    UWideString("x y").Tokenize(UWideString(), tokens);
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"x y"}));
}

TEST(UWideString, NestedTokenize)
{
    const UWideString delimiters(" \t,");
    const UWideString brackets("()");
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A bracket at the start of a token makes everything up to the closing one a single token
    // without its brackets. Inside a word, as in "x(y z)w", the brackets stay but still shield the
    // space. Depth is not counted: in "((a,b),c)" the first closing bracket ends the token "(a,b",
    // and "c)" is left over. An empty pair or an unclosed bracket yields nothing.
    const std::vector<Case> cases = {
        {"a (b c),d", {"a", "b c", "d"}},
        {"x(y z)w", {"x(y z)w"}},
        {"()", {}},
        {"((a,b),c)", {"(a,b", "c)"}},
        {"(a", {}},
        {"p (a, b) q", {"p", "a, b", "q"}},
        {"\t(1,2)\t", {"1,2"}},
        {"", {}},
    };
    std::vector<UWideString> tokens;
    for (const auto& c : cases) {
        UWideString(c.text).NestedTokenize(delimiters, brackets, tokens);
        EXPECT_EQ(Texts(tokens), c.tokens) << c.text;
    }
}

TEST(UWideString, SprintfCutsAtTheDefaultLength)
{
    UWideString s;
    const std::string long300(300, 'q');
    // Text that does not fit is cut to the default length, with a negative result to tell of it.
    // Exactly 256 characters still fit, as the buffer has 257 bytes with the terminator.
    EXPECT_LT(sprintf(s, "%s", long300.c_str()), 0);
    EXPECT_EQ(s.GetTCHARLength(), 256ul);
    EXPECT_EQ(std::string(s), std::string(256, 'q'));

    const std::string exact(256, 'r');
    EXPECT_EQ(sprintf(s, "%s", exact.c_str()), 256);
    EXPECT_EQ(s.GetLength(), 256ul);
    EXPECT_EQ(sprintf(s, "%s-%d", "id", 7), 4);
    EXPECT_STREQ(s, "id-7");
}

TEST(UWideString, DefaultAllocationLengthShapesTheShrinkRule)
{
    // The checks up to the restoring call are EXPECT ones, which go on after a failure. An ASSERT
    // would leave the test early and let the value 16 distort the allocation numbers of later
    // tests.
    const unsigned long saved = UWideString::GetDefaultAllocationLength();
    UWideString::SetDefaultAllocationLength(16);
    UWideString s(20ul); // 42 bytes, the third block of 16
    s = "abc";           // needs 5: one block
    EXPECT_EQ(s.GetAllocatedLength(), 16ul);
    UWideString t;
    sprintf(t, "%s", "0123456789abcdefXYZ");
    EXPECT_STREQ(t, "0123456789abcdef");
    UWideString::SetDefaultAllocationLength(saved);
}

TEST(UWideString, ExportAndImport)
{
    const UWideString s("units");
    // Four bytes of count, five of text and two zero bytes. ASSERT is needed because Export then
    // writes into a buffer of this size.
    ASSERT_EQ(s.GetExportSize(), 11ul);
    EXPECT_EQ(s.GetBytesUsedToSave(), 11ul);
    // Filled with a value that the expected form does not contain, so a byte that Export leaves
    // unwritten shows up in the comparison.
    std::vector<unsigned char> out(s.GetExportSize(), 0xEE);
    s.Export(out.data());
    EXPECT_EQ(out, Form(7, std::string("units\0\0", 7)));

    UWideString back;
    EXPECT_EQ(back.Import(out.data()), 11ul);
    EXPECT_STREQ(back, "units");

    // The text ends at the first zero byte; a form without one still ends safely.
    auto inner = Form(6, std::string("ab\0cd\0", 6));
    // The result follows the count, 4 + 6, and not the shorter text "ab", so a caller can step to
    // whatever comes after the form.
    EXPECT_EQ(back.Import(inner.data()), 10ul);
    EXPECT_STREQ(back, "ab");
    UWideString fit;
    // Three bytes hold "xyz" but no terminator. A test of the count against the allocated length
    // alone would see no need to grow and leave no room for the final zero.
    fit.Reallocate(2); // allocated 3 = the count
    auto bare = Form(3, "xyz");
    EXPECT_EQ(fit.Import(bare.data()), 7ul);
    EXPECT_STREQ(fit, "xyz");
}

TEST(UWideString, BoundedImportRejectsFormsLongerThanTheBuffer)
{
    UWideString s("before");
    // A marker value: a rejected form must leave both the string and this count as they were.
    unsigned long consumed = 99;
    auto form = Form(7, std::string("units\0\0", 7));
    EXPECT_EQ(s.Import(form.data(), form.size() - 1, consumed), 9);
    EXPECT_EQ(s.Import(form.data(), 3, consumed), 9);
    // In 32-bit arithmetic 4 + 0xFFFFFFFF wraps to 3, which would pass as shorter than the 6 bytes
    // given, so the bound has to be checked without that sum.
    auto huge = Form(0xFFFFFFFFu, "ab");
    EXPECT_EQ(s.Import(huge.data(), huge.size(), consumed), 9);
    EXPECT_STREQ(s, "before");
    EXPECT_EQ(consumed, 99ul);
    EXPECT_EQ(s.Import(form.data(), form.size(), consumed), 0);
    EXPECT_EQ(consumed, 11ul);
    EXPECT_STREQ(s, "units");
}

TEST(UWideString, SaveAndLoad)
{
    PieceFile file;
    EXPECT_EQ(UWideString().Save(file), 0);
    EXPECT_EQ(file.data, Form(2, std::string("\0\0", 2))); // 6 bytes for the empty text
    EXPECT_EQ(UWideString("db\\units").Save(file), 0);

    // Even the four bytes of the count now take two reads. The file holds two forms back to back,
    // 6 bytes and 14, and each Load must stop exactly at the end of its own for the next one to
    // work.
    file.readPiece = 3; // a file that delivers its bytes in small pieces
    UWideString s("old");
    EXPECT_EQ(s.Load(file), 0);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(s.Load(file), 0);
    EXPECT_STREQ(s, "db\\units");
    EXPECT_EQ(s.GetAllocatedLength(), 9ul); // compacted
    // Nothing is left to read, so the file's 18 is passed on, and the text of the previous load
    // does not survive the failure.
    EXPECT_EQ(s.Load(file), 18);
    EXPECT_STREQ(s, "");

    PieceFile zero;
    // A count of 0 brings no terminator with it, so the empty text has to be ended by Load.
    zero.data = Form(0, "");
    s = "x";
    EXPECT_EQ(s.Load(zero), 0);
    EXPECT_STREQ(s, "");
}

TEST(UWideString, LoadOfACutFormEmptiesTheString)
{
    PieceFile file;
    // The count promises 50 bytes but only 16 follow. The bytes that did arrive are not kept as
    // text.
    file.data = Form(50, "only a few bytes");
    UWideString s("old");
    EXPECT_EQ(s.Load(file), 18);
    EXPECT_STREQ(s, "");

    PieceFile huge; // a damaged count larger than anything in the file
    huge.data = Form(0xFFFFFFF0u, "tiny");
    s = "old";
    EXPECT_EQ(s.Load(huge), 18);
    EXPECT_STREQ(s, "");

    PieceFile shortHead;
    shortHead.data = {1, 0};
    EXPECT_EQ(s.Load(shortHead), 18);
}

TEST(UWideString, SaveReportsAShortWrite)
{
    PieceFile file;
    // The form of "abc" takes 4 + 5 = 9 bytes, of which 6 are accepted. The file itself reports 0
    // or 1 for a short write, so the 9 comes from Save.
    file.writeLimit = 6;
    EXPECT_EQ(UWideString("abc").Save(file), 9);
}

TEST(UWideString, Conversions)
{
    UWideString s;
    const unsigned short wide[] = {'H', 0xE9, 0xD83D, 0xDE00, 0};
    // Takes a count of 16-bit units and returns bytes: 1 for H, 2 for the accented letter and 4
    // for the surrogate pair, which counts as one character in GetLength.
    EXPECT_EQ(s.ConvertToTCHAR(wide, 4), 7);
    EXPECT_STREQ(s, "H\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(s.GetLength(), 3ul);

    unsigned short back[8] = {};
    EXPECT_EQ(s.ConvertTCHARToUnicode(back, 8), 4);
    EXPECT_EQ(std::vector<unsigned short>(back, back + 5), std::vector<unsigned short>(wide, wide + 5));
    // With no buffer and a capacity of 0 the call only returns the number of units needed, the
    // terminator not counted.
    EXPECT_EQ(s.ConvertTCHARToUnicode(nullptr, 0), 4);
    unsigned short two[2] = {};
    EXPECT_EQ(s.ConvertTCHARToUnicode(two, 2), 2); // the pair does not fit in what is left
    EXPECT_EQ(UWideString("\x80\xE9").ConvertTCHARToUnicode(back, 8), 2);
    EXPECT_EQ(back[0], 0x20AC); // stray bytes read as code page 1252
    EXPECT_EQ(back[1], 0xE9);

    char out[16] = {};
    // The limit is in characters but the result is in bytes: two characters take 3 bytes, so the
    // buffer must be sized for more than the limit.
    EXPECT_EQ(s.ConvertTCHARToMBCS(out, 2), 3);
    EXPECT_STREQ(out, "H\xC3\xA9");
    std::string text;
    EXPECT_EQ(s.ConvertTCHARToMBCS(text, 10), 7);
    EXPECT_EQ(text, std::string(s));
    char plain[] = "plain";
    // Here a count of 0 means the whole text up to its terminator, not an empty one.
    EXPECT_EQ(s.ConvertToTCHAR(plain, 0), 5);
    EXPECT_STREQ(s, "plain");
}

TEST(UWideString, ChecksumValue)
{
    EXPECT_EQ(UWideString().GetChecksumValue(), 0u);
    // The length times the sum of each byte multiplied by its index + 2: 2 * (194 + 294) = 976.
    // For the single byte 0xFF, read as -1, this is 1 * (-1 * 2) = -2, which is 0xFFFFFFFE in 32
    // bits.
    EXPECT_EQ(UWideString("ab").GetChecksumValue(), 2u * (97u * 2 + 98u * 3));
    EXPECT_EQ(UWideString("\xFF").GetChecksumValue(), 0xFFFFFFFEu); // bytes count as signed
}

TEST(UWideString, ChecksumContribution)
{
    ESChecksum verbose(true);
    UWideString().GetChecksum(verbose);
    UWideString("ab").GetChecksum(verbose);
    ASSERT_EQ(verbose.GetEntries().size(), 2u);
    EXPECT_STREQ(verbose.GetEntries()[0].GetDescription(), "UWideString ()");
    EXPECT_EQ(verbose.GetEntries()[0].GetChecksum(), 0ul);
    EXPECT_STREQ(verbose.GetEntries()[1].GetDescription(), "UWideString (ab)");
    EXPECT_EQ(verbose.GetEntries()[1].GetChecksum(), 976ul);

    ESChecksum normal(false);
    UWideString("ab").GetChecksum(normal);
    UWideString("ab").GetChecksum(normal);
    // Equal contributions add up and do not cancel or replace each other.
    EXPECT_EQ(normal.GetTotalChecksum(), 2 * 976ul);
}
