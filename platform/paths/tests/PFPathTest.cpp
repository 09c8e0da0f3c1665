/*
 * Checks PFPath against real folders on disk: turning Windows-style paths into native ones
 * whatever their case, matching wildcards, listing folders and renaming module files. Tests that
 * need files build them in a TempFolder, ask for them by a Windows spelling, and compare the
 * answer with the spelling on disk. Native wraps the conversion so that a refused path fails the
 * test and is named in the message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths/PFPath.h"

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes over the six X's in place, so the pattern must be a writable string; the
        // name it makes is then copied into mPath.
        std::string pattern = (fs::temp_directory_path() / "pfpath-XXXXXX").string();
        mPath = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        // With an error_code, remove_all reports file system errors instead of throwing them out
        // of the destructor; a folder left behind does not fail the test.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& path() const { return mPath; }
    // The folder in the Windows model, upper case, as the engine spells it.
    std::string windows() const
    {
        std::string w = PFPath::ToWindows(mPath);
        // The temporary folder's own parents are upper-cased too, so they must also be found
        // without regard to case. The cast matters because toupper is undefined for negative char
        // values.
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return w;
    }
    // The stream is a temporary, closed at the end of the statement, so the file is on disk before
    // the next line runs. The parent folder must already exist.
    void touch(const std::string& relative) const { std::ofstream(mPath + "/" + relative) << "x"; }

private:
    std::string mPath;
};

std::string Native(const std::string& windows)
{
    std::string native;
    EXPECT_TRUE(PFPath::ToNative(windows, native)) << windows;
    return native;
}

} // namespace

TEST(PFPath, ResolvesEveryComponentIgnoringCase)
{
    TempFolder t;
    fs::create_directories(t.path() + "/Data/Maps");
    t.touch("Data/Maps/Units.DAT");
    EXPECT_EQ(Native(t.windows() + "\\DATA\\maps\\units.dat"), t.path() + "/Data/Maps/Units.DAT");
    EXPECT_EQ(Native(t.windows() + "\\data\\MAPS\\"), t.path() + "/Data/Maps/");
    // Missing parts are kept as written, and so is all that follows them.
    EXPECT_EQ(Native(t.windows() + "\\DATA\\New\\MAPS\\x.txt"), t.path() + "/Data/New/MAPS/x.txt");
    // The ".." cancels "new" although no such folder exists, so the lookup goes on from Data and
    // still corrects the rest.
    EXPECT_EQ(Native(t.windows() + "\\data\\new\\..\\maps\\UNITS.dat"), t.path() + "/Data/Maps/Units.DAT");
    EXPECT_EQ(Native(t.windows() + "/Data/Maps\\units.dat"), t.path() + "/Data/Maps/Units.DAT");
}

TEST(PFPath, PrefersTheExactSpellingThenAFixedOne)
{
    TempFolder t;
    fs::create_directory(t.path() + "/db");
    // Needs a case-sensitive file system, where "db" and "DB" are two folders.
    fs::create_directory(t.path() + "/DB");
    const std::string base = PFPath::ToWindows(t.path());
    EXPECT_EQ(Native(base + "\\db"), t.path() + "/db");
    EXPECT_EQ(Native(base + "\\DB"), t.path() + "/DB");
    // "Db" matches neither spelling exactly. The test pins "DB", so the choice may not depend on
    // the order in which the folder is read.
    EXPECT_EQ(Native(base + "\\Db"), t.path() + "/DB");
}

TEST(PFPath, LexicalForms)
{
    struct Case {
        const char* windows;
        const char* native;
    };
    // The zzq names are meant not to exist, so they come back as written and only separators,
    // drive and dots change. In "zzq-a\..\..\zzq-b" the first ".." cancels zzq-a and the second is
    // kept, giving "../zzq-b"; at the root a ".." is dropped.
    const Case cases[] = {
        {"C:", "/"},
        {"c:\\", "/"},
        {"\\", "/"},
        {"C:\\..\\zzq-none", "/zzq-none"},
        {"zzq-a\\zzq-b", "zzq-a/zzq-b"},
        {"zzq-a/zzq-b\\", "zzq-a/zzq-b/"},
        {"zzq-a\\.\\..\\zzq-c", "zzq-c"},
        {"..\\zzq-a", "../zzq-a"},
        {"zzq-a\\..\\..\\zzq-b", "../zzq-b"},
        {"", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(Native(c.windows), c.native) << c.windows;

    // A network path has no native form. The preset text and the cleared errno show that the call
    // sets ENOENT itself and leaves the output alone.
    std::string native = "unchanged";
    errno = 0;
    EXPECT_FALSE(PFPath::ToNative("\\\\server\\share\\file", native));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(native, "unchanged");

    EXPECT_EQ(PFPath::ToWindows("/games/db"), "C:\\games\\db");
    EXPECT_EQ(PFPath::ToWindows("db/units"), "db\\units");
}

TEST(PFPath, SeesChangesMadeBehindItsBack)
{
    TempFolder t;
    // While no such file exists the name comes back as written. After that each create, rename and
    // remove must show in the next answer, with no call to Invalidate in between.
    const std::string w = t.windows() + "\\FILE.TXT";
    EXPECT_EQ(Native(w), t.path() + "/FILE.TXT");
    t.touch("file.txt");
    EXPECT_EQ(Native(w), t.path() + "/file.txt");
    fs::rename(t.path() + "/file.txt", t.path() + "/File.Txt");
    EXPECT_EQ(Native(w), t.path() + "/File.Txt");
    fs::remove(t.path() + "/File.Txt");
    EXPECT_EQ(Native(w), t.path() + "/FILE.TXT");
}

TEST(PFPath, ResolvesFromManyThreads)
{
    TempFolder t;
    fs::create_directories(t.path() + "/Sub/Deeper");
    const std::string w = t.windows() + "\\SUB\\DEEPER";
    const std::string expected = t.path() + "/Sub/Deeper";
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock; they are read only
    // after the joins.
    std::vector<int> wrong(4, 0);
    // The thread takes i by value because the loop goes on changing it. Each thread also calls
    // Invalidate at n = 0, 50, 100 and 150, so lookups run against it.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                std::string native;
                PFPath::ToNative(w, native);
                wrong[i] += native != expected;
                if (n % 50 == 0) PFPath::Invalidate(expected);
            }
        });
    for (auto& th : threads) th.join();
    for (int n : wrong) EXPECT_EQ(n, 0);
}

TEST(PFPath, Wildcards)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "readme", true},       {"*.*", "a.b.c", true},        {"*.*", ".", true},
        {"*", "", true},               {"*.dat", "UNITS.DAT", true},  {"*.dat", "units.datx", false},
        {"u?its.dat", "units.dat", true}, {"u?its.dat", "uits.dat", false},
        {"?", "\xC3\xA9", true},       {"??", "\xC3\xA9", false},     {"*.", "readme", true},
        {"*.", "read.me", false},      {"units.*", "units", true},    {"units.*", "units.bak", true},
        {"*a*b", "xaxxb", true},       {"*a*b", "xaxxbc", false},     {"*.dll", "Lanward.DLL", true},
        {"db\\x", "db\\x", true},      {"a*", "b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PFPath::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(PFPath, ListsFoldersInAFixedOrder)
{
    TempFolder t;
    t.touch("b.dat");
    t.touch("A.dat");
    t.touch("c.txt");
    fs::create_directory(t.path() + "/sub");
    std::vector<PFPath::Entry> entries;
    ASSERT_EQ(PFPath::ListFolder(t.path(), "*.*", entries), 0);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"./", "../", "A.dat", "b.dat", "c.txt", "sub/"}));

    // The same vector is used again: a size of 2 shows that the earlier entries were replaced, and
    // that "." and ".." are listed only when the pattern matches them.
    ASSERT_EQ(PFPath::ListFolder(t.path(), "*.DAT", entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.dat");
    EXPECT_EQ(entries[1].name, "b.dat");

    // A failed listing must also empty the vector, which still holds two entries here.
    EXPECT_EQ(PFPath::ListFolder(t.path() + "/missing", "*", entries), ENOENT);
    EXPECT_TRUE(entries.empty());
}

TEST(PFPath, ModuleNames)
{
    EXPECT_EQ(PFPath::ModuleFileName("Lanward.dll"), "Lanward.so");
    EXPECT_EQ(PFPath::ModuleFileName("Language2.DLL"), "Language2.so");
    // Patterns are converted like names. Only a final ".dll" counts, in any case, so "dll" and
    // "x.dllx" stay as they are.
    EXPECT_EQ(PFPath::ModuleFileName("*.dll"), "*.so");
    EXPECT_EQ(PFPath::ModuleFileName("Pyrlith.so"), "Pyrlith.so");
    EXPECT_EQ(PFPath::ModuleFileName("dll"), "dll");
    EXPECT_EQ(PFPath::ModuleFileName("x.dllx"), "x.dllx");
}
