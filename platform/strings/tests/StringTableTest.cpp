/*
 * Runs the string table code over literal tables, malformed inputs and the tables shipped with the
 * game. The parser tests share one header constant, and most faulty cases rely on its length to
 * predict the line number in the error message. The last test reads files from two directories
 * named by environment variables, so both must be set and the game folder staged before it runs.
 * It also switches the process locale for a moment and puts it back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/strings/StringTable.h"

using platform::strings::IsValidUtf8;
using platform::strings::StringModule;
using platform::strings::StringTable;
using platform::strings::TablePathFor;

namespace {

const std::string kHeader = "language\t0x0407\ncodepage\t65001\n";

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps CR LF pairs as they are. A file that cannot be opened yields an empty
    // string and no error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SourceDir()
{
    const char* dir = std::getenv("CORVANE_SOURCE_DIR");
    // A std::string may not be built from a null pointer, so an unset variable becomes "".
    return dir ? dir : "";
}

std::string GameDir()
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir ? dir : "";
}

} // namespace

TEST(StringTable, ReadsHeaderTextsAndEscapes)
{
    StringTable table;
    std::string why;
    // The input opens with a byte order mark, a comment and a blank line, mixes CR LF with LF and
    // ends without a newline; none of these may disturb the header or the texts.
    ASSERT_EQ(table.Parse("\xEF\xBB\xBF# a comment\r\n\r\n" + kHeader +
                              "1\tplain\n"
                              "2\ttwo\\nlines\\tand a tab\\\\ and \\x41\\xc3\\xa9\r\n"
                              "3\t  spaces kept, # not a comment\t(literal tab)\n"
                              "65535\tK\xC3\xB6nig \xE2\x82\xAC\n"
                              "0\t\n"
                              "# the end",
                          &why),
              0)
        << why;
    EXPECT_EQ(table.Language(), 0x0407);
    EXPECT_EQ(table.CodePage(), 65001u);
    EXPECT_EQ(table.Count(), 5u);
    ASSERT_NE(table.Find(2), nullptr);
    EXPECT_EQ(*table.Find(1), "plain");
    // Each \x escape yields one byte: 41 is "A", while c3 and a9 together form one UTF-8
    // character.
    EXPECT_EQ(*table.Find(2), "two\nlines\tand a tab\\ and A\xC3\xA9");
    EXPECT_EQ(*table.Find(3), "  spaces kept, # not a comment\t(literal tab)");
    EXPECT_EQ(*table.Find(65535), "K\xC3\xB6nig \xE2\x82\xAC");
    // Id 0 with nothing after its tab is a real entry, so Find points to an empty text, unlike the
    // null for the absent id 4.
    EXPECT_EQ(*table.Find(0), "");
    EXPECT_EQ(table.Find(4), nullptr);
    // One past the highest id. Cut to 16 bits it would be 0, which this table holds, so a
    // truncating lookup would show up here.
    EXPECT_EQ(table.Find(65536), nullptr);
}

TEST(StringTable, RefusesFaultyTablesAndSaysWhere)
{
    struct Case {
        const char* label;
        std::string text;
        const char* where; // expected start of the reason
    };
    const Case cases[] = {
        {"duplicate id", kHeader + "5\ta\n7\tb\n5\tc\n", "line 5: string 5 is already given on line 3"},
        {"no header", "1\ttext\n", "line 1:"},
        {"only a language line", "language\t9\n1\tx\n", "line 2:"},
        {"empty file", "", "line 1:"},
        {"header after a text", kHeader + "1\tx\nlanguage\t9\n", "line 4:"},
        {"second language line", "language\t1\nlanguage\t2\ncodepage\t65001\n", "line 2:"},
        {"another code page", "language\t9\ncodepage\t1252\n", "line 2:"},
        {"language too large", "language\t0x10000\ncodepage\t65001\n", "line 1:"},
        {"id too large", kHeader + "65536\tx\n", "line 3:"},
        {"signed id", kHeader + "-1\tx\n", "line 3:"},
        {"hex id", kHeader + "0x10\tx\n", "line 3:"},
        {"no tab", kHeader + "12 x\n", "line 3:"},
        {"unknown escape", kHeader + "1\ta\\qb\n", "line 3:"},
        {"short hex escape", kHeader + "1\ta\\x4\n", "line 3:"},
        {"backslash at the end", kHeader + "1\ta\\\n", "line 3:"},
        {"zero byte", kHeader + "1\ta\\x00b\n", "line 3:"},
        {"escapes giving bad UTF-8", kHeader + "1\t\\xc3\n", "line 3:"},
        {"Latin-1 text", kHeader + "1\tK\xF6nig\n", "line 3:"},
        {"overlong form", kHeader + "1\t\xC0\xAF\n", "line 3:"},
        {"surrogate", kHeader + "1\t\xED\xA0\x80\n", "line 3:"},
    };
    for (const Case& c : cases) {
        StringTable table;
        // A good entry is loaded first, so a count of 0 after the failed parse proves that the old
        // contents are dropped.
        ASSERT_EQ(table.Parse(kHeader + "9\tkept\n"), 0);
        std::string why;
        EXPECT_EQ(table.Parse(c.text, &why), EBADMSG) << c.label;
        // With position 0, rfind can match only at the start, so this is a prefix test.
        EXPECT_EQ(why.rfind(c.where, 0), 0u) << c.label << ": " << why;
        EXPECT_EQ(table.Count(), 0u) << c.label;
    }
}

TEST(StringTable, Utf8Check)
{
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 is one past it. C1 BF and E0
    // 9F BF are overlong forms of U+007F and U+07FF.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"ascii", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},
        {"\xC3", false},
        {"\xE2\x82", false},
        {"\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(StringTable, LibraryNamesMapToTableFiles)
{
    EXPECT_EQ(TablePathFor("/game/Language.dll"), "/game/Language.str");
    // The ending matches in capitals too, while the stem keeps its own case.
    EXPECT_EQ(TablePathFor("/game/LANGUAGE2.DLL"), "/game/LANGUAGE2.str");
    EXPECT_EQ(TablePathFor("/game/Language.str"), "/game/Language.str");
    EXPECT_EQ(TablePathFor("dll"), "dll");
}

TEST(StringTable, ModulesAreSharedByReference)
{
    int error = 0;
    std::string why;
    EXPECT_EQ(StringModule::Open("/nonexistent/Language.dll", &error, &why), nullptr);
    EXPECT_EQ(error, ENOENT);
    // The reason names the table file, not the library that was asked for.
    EXPECT_NE(why.find("/nonexistent/Language.str"), std::string::npos) << why;

    StringTable table;
    ASSERT_EQ(table.Parse(kHeader + "1\tx\n"), 0);
    // The adopted module starts with one reference, so the Retain below makes two and it takes two
    // calls of Release to free it.
    StringModule* module = StringModule::Adopt(std::move(table));
    module->Retain();
    EXPECT_EQ(module->References(), 2u);
    module->Release();
    EXPECT_EQ(*module->Table().Find(1), "x"); // still alive
    module->Release();                        // freed (AddressSanitizer checks the rest)
}

// The tables shipped with the game hold what start-up reads, and are staged
// into the program folder unchanged but for the built-in campaigns' archive
// checksums (texts 50 to 52), which the data kit writes into the copy.
TEST(ShippedStringTables, LoadAndHoldTheStartUpTexts)
{
    ASSERT_FALSE(SourceDir().empty());
    // The tab belongs to the prefix, so a line for id 500 is kept. Each kept line gets a newline
    // back, which evens out a missing one at the end of the file.
    const auto withoutChecksums = [](const std::string& text) {
        std::string kept, line;
        std::istringstream in(text);
        while (std::getline(in, line))
            if (line.rfind("50\t", 0) != 0 && line.rfind("51\t", 0) != 0 && line.rfind("52\t", 0) != 0)
                kept += line + "\n";
        return kept;
    };
    for (const char* name : {"Language.str", "Language2.str"}) {
        std::string source = SourceDir() + "/data/strings/" + name;
        StringTable table;
        std::string why;
        ASSERT_EQ(table.Load(source, &why), 0) << why;
        // The low ten bits hold the primary language: 0x0409 and 0x0809 both give 0x09.
        EXPECT_EQ(table.Language() & 0x3FF, 0x09) << name; // English
        EXPECT_EQ(withoutChecksums(ReadFile(GameDir() + "/" + name)), withoutChecksums(ReadFile(source)))
            << name << " is not staged";
    }

    StringTable table;
    ASSERT_EQ(table.Load(GameDir() + "/Language.str"), 0);
    for (uint32_t id : {1u, 2u, 3u, 4u, 20u, 10093u, 10094u}) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_FALSE(table.Find(id)->empty()) << id;
    }
    for (uint32_t id = 50; id <= 55; ++id) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        const std::string& text = *table.Find(id);
        // An empty text would pass the digit search below, since that finds no offending
        // character.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << id << ": " << text;
    }
    // One name for each of the keyboard's 124 keys, no two alike.
    std::set<std::string> names;
    for (uint32_t id = 100; id < 224; ++id) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_FALSE(table.Find(id)->empty()) << id;
        // The second member is false when the set already holds the name.
        EXPECT_TRUE(names.insert(*table.Find(id)).second) << id << ": " << *table.Find(id);
    }
    EXPECT_EQ(table.Find(224), nullptr);
    EXPECT_EQ(*table.Find(100), "Escape");
    // Ids count up from 100, so 128 is index 28.
    EXPECT_EQ(*table.Find(128), "Left Ctrl"); // the 29th entry, scan code 29

    // The locale string names a locale that this system provides.
    ASSERT_NE(table.Find(10), nullptr);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    EXPECT_NE(std::setlocale(LC_ALL, table.Find(10)->c_str()), nullptr) << *table.Find(10);
    // The locale belongs to the whole process, so tests that run later would otherwise inherit it.
    std::setlocale(LC_ALL, saved.c_str());
}
