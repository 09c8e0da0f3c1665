/*
 * Checks how a packed version number becomes a system type, how a locale name becomes a language
 * number, and how a language index is matched against the user's language and a string file's. The
 * language functions read environment variables, so their tests hold a LocaleEnvironment while
 * they run. The string file fallback is tested with a small table written to a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UOperatingSystem.h"
#include "corvane/util/UResourceFile.h"

namespace {

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const char* lang)
    {
        // All three variables are saved and cleared first, since an LC_ALL or LC_MESSAGES left
        // over from the machine would win over the LANG set below.
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The text is copied because unsetenv may invalidate the pointer from getenv. An empty
            // optional means the variable was unset, which differs from set but empty.
            mSaved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (lang != nullptr) setenv("LANG", lang, 1);
    }
    ~LocaleEnvironment()
    {
        // mSaved was filled in the order of kNames, so one index serves both.
        for (size_t i = 0; i < 3; ++i) {
            if (mSaved[i]) {
                setenv(kNames[i], mSaved[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> mSaved;
};

} // namespace

TEST(UGetOSType, DecodesThePackedVersion)
{
    struct Case {
        unsigned long version;
        unsigned long type;
    } cases[] = {
        {0x80000004, 1},          // 95 family 4.0
        {0x80000904, 1},          // 4.9
        {0x80000A04, 2},          // 4.10 (98)
        {0x80005A04, 2},          // 4.90 (Me)
        {0x80000005, 2},          // 95 family reporting 5
        {0x80000003, 4},          // 95 family below 4
        {0x00000004, 4},          // NT 4
        {0x00000005, 3},          // 2000
        {0x0A280105, 3},          // XP with a build number
        {0x00000006, 3},
    };
    // The low byte is the major version, the next the minor, and the top bit marks the 95 family.
    // 0x80000A04 is major 4, minor 10 and gives 2, while minor 9 still gives 1.
    for (const Case& c : cases) EXPECT_EQ(UGetOSTypeFromVersion(c.version), c.type) << std::hex << c.version;
    EXPECT_EQ(UGetOSType(), 3ul);
}

TEST(UGetOSLanguage, ComesFromTheLocale)
{
    struct Case {
        const char* locale;
        unsigned short language;
    } cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07}, {"de", 0x0407},    {"fr_CA.UTF-8", 0x0C0C},
        {"ja_JP.eucJP", 0x0411}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"en_GB.UTF-8", 0x0809},
        {"es_ES@euro", 0x0C0A},  {"C", 0x0409},     {"POSIX", 0x0409}, {"xx_YY", 0x0409},
        {"", 0x0409},
    };
    for (const Case& c : cases) EXPECT_EQ(ULanguageFromLocaleName(c.locale), c.language) << c.locale;

    {
        LocaleEnvironment environment("it_IT.UTF-8");
        EXPECT_EQ(UGetOSLanguage(), 0x0410);
        // Each step adds a variable without removing the former one, which shows the precedence:
        // LC_MESSAGES beats LANG, and LC_ALL beats both.
        setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
        EXPECT_EQ(UGetOSLanguage(), 0x0412);
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        EXPECT_EQ(UGetOSLanguage(), 0x0411);
    }
    // The block above has ended, so its destructor has already undone the two direct setenv calls
    // as well.
    LocaleEnvironment none(nullptr);
    EXPECT_EQ(UGetOSLanguage(), 0x0409);
}

TEST(UGetOSIsUsingLanguage, ComparesThePrimaryLanguage)
{
    LocaleEnvironment german("de_CH.UTF-8");
    // Index 4 is German. Swiss German matches it because the region part of the language number is
    // left out of the comparison.
    for (unsigned long index = 0; index < 8; ++index) {
        EXPECT_EQ(UGetOSIsUsingLanguage(nullptr, index), index == 4) << index;
    }
    EXPECT_FALSE(UGetOSIsUsingLanguage(nullptr, 8));
    EXPECT_FALSE(UGetOSIsUsingLanguage(nullptr, 0xFFFFFFFFul));
}

TEST(UGetOSIsUsingLanguage, FallsBackToTheStringFilesLanguage)
{
    char folder[] = "/tmp/oslanguageXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string table = std::string(folder) + "/Language.str";
    std::ofstream(table) << "language\t0x0407\ncodepage\t65001\n1\tEins\n";
    {
        UResourceFile german(FSFileSpec((std::string(folder) + "/Language.dll").c_str()));
        ASSERT_EQ(german.GetLanguage(), 0x0407);
        LocaleEnvironment english("en_US.UTF-8");
        EXPECT_TRUE(UGetOSIsUsingLanguage(&german, 4));  // the file's language
        EXPECT_TRUE(UGetOSIsUsingLanguage(&german, 0));  // the user's
        EXPECT_FALSE(UGetOSIsUsingLanguage(&german, 5));
        EXPECT_FALSE(UGetOSIsUsingLanguage(nullptr, 4));
        EXPECT_FALSE(UGetOSIsUsingLanguage(&german, 8));
    }
    // rmdir removes only an empty folder, so the table has to go first.
    unlink(table.c_str());
    rmdir(folder);
}
