/*
 * Tests string tables reached through the name of a library: a request for Language.dll is
 * answered from Language.str in the same folder. Most tests write their own table into a temporary
 * folder, open it as a UResourceFile and read texts by number. A text that cannot be found gives
 * "Bad String" and a result of 1, and a table that fails to load leaves an object that behaves the
 * same way. The last test follows the reference count of the module that owning copies share.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/util/UOperatingSystem.h"
#include "corvane/util/UResourceFile.h"

namespace {

class UResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/resource-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        mFolder = buffer.data();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // Writes a table file and gives the specification of its library name.
    FSFileSpec Table(const std::string& fileName, const std::string& body,
                     const std::string& header = "language\t0x0409\ncodepage\t65001\n")
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone opens the table.
        std::ofstream(mFolder + "/" + fileName, std::ios::binary) << header << body;
        // Swaps the extension, so "Language.str" gives "Language.dll". No file of that name is
        // written.
        return Library(fileName.substr(0, fileName.rfind('.')) + ".dll");
    }
    FSFileSpec Library(const std::string& name) const { return FSFileSpec(UWideString((mFolder + "/" + name).c_str())); }

    // Drops the result code, so a missing text shows up as "Bad String" in the comparison.
    static std::string Text(const UResourceFile& strings, long id)
    {
        UWideString text;
        strings.GetString(id, text);
        return static_cast<const char*>(text);
    }

    std::string mFolder;
};

} // namespace

TEST_F(UResourceFileTest, TheShippedTableAnswersThroughItsLibraryName)
{
    // Needs CORVANE_GAME_DIR to name a folder with the real table; the test fails when it is
    // unset.
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr);
    UResourceFile strings(FSFileSpec(UWideString((std::string(game) + "/Language.dll").c_str())));
    EXPECT_EQ(strings.GetLanguage(), 0x0409);
    EXPECT_TRUE(strings.GetOwnsModule());
    UWideString text;
    ASSERT_EQ(strings.GetString(20, text), 0);
    EXPECT_EQ(text, "Velmora");
    EXPECT_EQ(Text(strings, 100), "Escape");
}

TEST_F(UResourceFileTest, MissingAndEmptyTextsAreBadStrings)
{
    UResourceFile strings(Table("Language.str", "1\tone\n2\t\n"));
    UWideString text;
    ASSERT_EQ(strings.GetString(1, text), 0);
    EXPECT_EQ(text, "one");
    // Number 2 is present but empty, and 3 is absent. 65537 has the low 16 bits of 1, which
    // exists, so a number cut to 16 bits would wrongly find "one".
    for (long id : {2L, 3L, -1L, 65537L}) {
        ESRecordNativeError(12345);
        text = "previous";
        EXPECT_EQ(strings.GetString(id, text), 1) << id;
        EXPECT_EQ(text, "Bad String") << id;
        EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOENT)) << id;
    }
}

TEST_F(UResourceFileTest, LanguageComesFromTheTable)
{
    UResourceFile german(Table("Language2.str", "1\tEins\n", "language\t0x0407\ncodepage\t65001\n"));
    // The low ten bits are the primary language, so 0x0407 gives 7 whatever the region.
    EXPECT_EQ(german.GetLanguage() & 0x3FF, 0x07);
    EXPECT_EQ(Text(german, 1), "Eins");
    // The system's language question falls back to the table's language.
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_TRUE(UGetOSIsUsingLanguage(&german, 4));  // German
    EXPECT_FALSE(UGetOSIsUsingLanguage(&german, 5)); // French
    unsetenv("LC_ALL");
}

TEST_F(UResourceFileTest, LibraryNamesResolveWithoutRegardToCase)
{
    Table("Language.str", "7\tseven\n");
    UResourceFile strings(Library("LANGUAGE.DLL"));
    EXPECT_EQ(Text(strings, 7), "seven");
    // The start-up folder is kept in upper case, so the folders are too.
    std::string upper = mFolder + "/language.dll";
    // The whole path is raised, including the temporary folder's name, so folders must be matched
    // without regard to case too. The cast is needed because toupper is undefined for negative
    // char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UResourceFile shouted(FSFileSpec(UWideString(upper.c_str())));
    EXPECT_EQ(Text(shouted, 7), "seven");
}

TEST_F(UResourceFileTest, ATableThatDoesNotLoadLeavesAUsableObject)
{
    const std::pair<const char*, FSFileSpec> cases[] = {
        {"missing", Library("Missing.dll")},
        {"duplicate id", Table("Dup.str", "1\ta\n1\tb\n")},
        {"no header", Table("NoHeader.str", "1\ta\n", "")},
    };
    // A table that breaks a rule is refused as a whole: in the duplicate case not even the first
    // text for number 1 can be read.
    for (const auto& [label, library] : cases) {
        ESRecordNativeError(0x5A5A);
        UResourceFile strings(library);
        // The planted 0x5A5A must be gone, since the constructor has no result and reports its
        // failure only through the native error.
        EXPECT_NE(ESGetNativeError(), 0x5A5Aul) << label;
        EXPECT_EQ(strings.GetModule(), nullptr) << label;
        EXPECT_TRUE(strings.GetOwnsModule()) << label;
        // Without a table the language falls back to the user's own.
        EXPECT_EQ(strings.GetLanguage(), UGetOSLanguage()) << label;
        UWideString text;
        EXPECT_EQ(strings.GetString(1, text), 1) << label;
        EXPECT_EQ(text, "Bad String") << label;
        // Copying must cope with the null module.
        UResourceFile copy(strings);
        EXPECT_EQ(copy.GetString(1, text), 1) << label;
    }
}

TEST_F(UResourceFileTest, LongTextsAreCutAtTheLimitInCharacters)
{
    // Two-byte characters: the cut falls between characters, not bytes.
    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "\xC3\xA9";
    UResourceFile strings(Table("Language.str", "1\t" + longText + "\n2\t" + std::string(4499, 'x') + "\n"));
    UWideString text;
    ASSERT_EQ(strings.GetString(1, text), 0);
    EXPECT_EQ(text.GetLength(), UResourceFile::kMaxTextCharacters);
    // 4499 characters of two bytes each make 8998 bytes. The second text is exactly 4499
    // characters long and comes back whole.
    EXPECT_EQ(std::string(static_cast<const char*>(text)), longText.substr(0, 2 * 4499));
    ASSERT_EQ(strings.GetString(2, text), 0);
    EXPECT_EQ(text.GetLength(), 4499ul);
}

TEST_F(UResourceFileTest, OwnershipOfTheModule)
{
    Table("Language.str", "1\tone\n");
    int error = 0;
    // The opener holds the first reference and must release it itself; an object built from the
    // bare handle does not own it.
    UResourceModule module = platform::strings::StringModule::Open(mFolder + "/Language.dll", &error);
    ASSERT_NE(module, nullptr) << error;
    {
        UResourceFile borrowed(module);
        EXPECT_FALSE(borrowed.GetOwnsModule());
        EXPECT_EQ(borrowed.GetLanguage(), 0x0409);
        EXPECT_EQ(Text(borrowed, 1), "one");
        UResourceFile copy = borrowed;
        EXPECT_EQ(Text(copy, 1), "one");
    }
    // Destroying objects made from the handle leaves the module loaded.
    EXPECT_EQ(module->References(), 1ul);
    EXPECT_EQ(*module->Table().Find(1), "one");
    module->Release();

    // Copies of an owning object share the table; the last one frees it.
    auto* owner = new UResourceFile(Library("Language.dll"));
    UResourceFile copy(*owner);
    UResourceFile assigned(Library("Missing.dll"));
    assigned = *owner;
    // One reference each for owner, copy and assigned. The assignment also shows that an object
    // whose table failed to load can take over a module.
    EXPECT_EQ(owner->GetModule()->References(), 3ul);
    delete owner;
    EXPECT_EQ(Text(copy, 1), "one");
    EXPECT_EQ(Text(assigned, 1), "one");
    UResourceFile& same = assigned;
    // Assigning an object to itself must leave its reference in place. With the owner gone, copy
    // and assigned account for the 2.
    assigned = same;
    EXPECT_EQ(copy.GetModule()->References(), 2ul);
}
