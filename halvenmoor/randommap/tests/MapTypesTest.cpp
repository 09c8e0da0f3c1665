/*
 * Checks how the list of random map types is built from a plug-in folder, a script folder and an
 * optional string table. The fixture lays out those inputs on disk, a build call reads them into a
 * static list, and the tests query that list by index or by name. Because the list is static, it
 * has to be cleared after each test. The last test runs the same build over an installed program
 * folder, which the environment must name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/randommap/ZVRandomMap.h"

namespace fs = std::filesystem;

namespace {

// A plug-in folder with the fixture generators and a script folder, both
// fresh; a string table beside them.
class MapTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "maptypes-XXXXXX").string();
        // mkdtemp rewrites the X's in place, so it needs a writable buffer with a closing null
        // rather than the string's constant text.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
        fs::create_directories(folder_ / "plugins");
        fs::create_directories(folder_ / "scripts");
        for (const char* name : {"RMFixtureGenerator.so", "RMFixtureIncomplete.so"})
            fs::copy_file(fs::path(RM_FIXTURE_DIR) / name, folder_ / "plugins" / name);
        // Just the .str file is written. Build names Language.dll, which the fixture never
        // creates, so the expected texts can come from nowhere but this table.
        std::ofstream(folder_ / "Language.str", std::ios::binary)
            << "language\t0x0409\ncodepage\t65001\n"
            << "27007\tAny map\n26914\tA map chosen at random\n27019\tAny tourney map\n26915\tA tourney map\n"
            << "27012\tcontest\n27100\tbeta\n27101\tBeta\n27102\tAlpha\n5000\tHelp of five\n";
    }
    void TearDown() override
    {
        // The type list is static and would otherwise carry over into the next test.
        ZVRandomMap::ClearMapTypes();
        fs::remove_all(folder_);
    }
    void Script(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before Build reads the folder.
        std::ofstream(folder_ / "scripts" / name, std::ios::binary) << text;
    }
    // The closing slash makes the last part of the path a directory instead of a file name.
    FSFileSpec Folder(const char* sub) { return FSFileSpec(UWideString(((folder_ / sub).string() + "/").c_str())); }
    long Build(bool withStrings = true)
    {
        // The string table lives for this call only, while the tests ask for texts after it
        // returns. A type's texts must therefore not depend on the table staying open.
        UResourceFile strings(FSFileSpec(UWideString((folder_ / "Language.dll").c_str())));
        return ZVRandomMap::Initialize(Folder("plugins"), Folder("scripts"), withStrings ? &strings : nullptr);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
            ZVRandomMapType type;
            EXPECT_TRUE(ZVRandomMap::GetMapType(i, type));
            names.push_back(static_cast<const char*>(type.mName));
        }
        return names;
    }
    fs::path folder_;
};

// Both plug-ins are in the folder, but just the complete one is reported, under the name Fixture
// that scripts use and not under its file name.
TEST_F(MapTypesTest, OnlyPluginsWithEveryEntryPointAreGenerators)
{
    const std::vector<UWideString> generators = ZVRandomMap::FindGenerators(Folder("plugins"));
    ASSERT_EQ(generators.size(), 1u);
    EXPECT_EQ(generators[0], UWideString("Fixture"));
}

TEST_F(MapTypesTest, ScriptHeadersGiveTheTypes)
{
    // Seven of these twelve scripts become types. WrongCase, Lacking, Blank, NoLine and Other.txt
    // drop out: the generator name must match in case, its line must not start with a blank, and
    // the extension counts in either case. The string id lines are more lenient and may be
    // indented.
    Script("Upper.RMV", "UseMapGenerator \"Fixture\"\n");                 // extension in capitals
    Script("WrongCase.rmv", "UseMapGenerator \"fixture\"\n");             // generator in other case
    Script("Lacking.rmv", "UseMapGenerator \"Incomplete\"\n");            // refused plug-in
    Script("Blank.rmv", " UseMapGenerator \"Fixture\"\n");                // leading blank
    Script("NoLine.rmv", "MaxIntElevation 3\n");
    Script("Indented.rmv", "UseMapGenerator \"Fixture\"\n   StringTableID 27101\nStringHelpID 5000\n");
    Script("NoHelp.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 27102\n");
    Script("Lower.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 27100\nStringHelpID 77\n");
    Script("Contest.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 27012\n");
    Script("PseudoId.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 27007\n");
    Script("Missing.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 31000\nStringHelpID abc\n");
    Script("Other.txt", "UseMapGenerator \"Fixture\"\n");
    ASSERT_EQ(Build(), 0);

    // Sorted by display text byte by byte (capitals first), the two
    // pseudo-types last whatever their texts.
    EXPECT_EQ(Names(), (std::vector<std::string>{"NoHelp", "PseudoId", "Indented", "Missing", "Upper", "Lower",
                                                 "Contest", "Random", "Tourney"}));
    struct Row {
        const char* name;
        const char* display;
        const char* help;
        int32_t id;
        bool tourney;
    };
    // An id that the table lacks is still kept, as 31000 shows, while the text falls back to the
    // script's name. The id 27012 is what makes a script a tourney type; the pseudo-type Tourney
    // does not count as one.
    const Row rows[] = {
        // Help id 1000000 (no line) is not in the table: the name.
        {"NoHelp", "Alpha", "NoHelp", 27102, false},
        {"PseudoId", "Any map", "PseudoId", 27007, false},
        {"Indented", "Beta", "Help of five", 27101, false},
        {"Missing", "Missing", "Missing", 31000, false},
        {"Upper", "Upper", "Upper", 0, false},
        {"Lower", "beta", "Lower", 27100, false},
        {"Contest", "contest", "Contest", 27012, true},
        {"Random", "Any map", "A map chosen at random", 27007, false},
        {"Tourney", "Any tourney map", "A tourney map", 27019, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts out of range for the nine types, so a lookup that reports success without setting
        // the index would show up.
        size_t index = 99;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(row.name), index), 0);
        EXPECT_EQ(std::string(ZVRandomMap::GetMapTypeDisplayName(index)), row.display);
        EXPECT_EQ(std::string(ZVRandomMap::GetMapTypeHelpText(index)), row.help);
        EXPECT_EQ(ZVRandomMap::GetMapTypeStringID(index), row.id);
        EXPECT_EQ(ZVRandomMap::IsTourneyMapType(index), row.tourney);
        EXPECT_EQ(std::string(ZVRandomMap::GetDisplayNameOfMapType(UWideString(row.name))), row.display);
    }
    ZVRandomMapType type;
    ASSERT_TRUE(ZVRandomMap::GetMapType(0, type));
    EXPECT_EQ(type.mGeneratorName, UWideString("Fixture"));

    size_t index = 0;
    // Lookup by name is case-sensitive: "upper" does not find Upper and gives error 3. An unknown
    // name is its own display name.
    EXPECT_EQ(ZVRandomMap::FindMapType(UWideString("upper"), index), 3);
    EXPECT_EQ(std::string(ZVRandomMap::GetDisplayNameOfMapType(UWideString("Absent"))), "Absent");
}

TEST_F(MapTypesTest, WithoutStringsNamesStandInAndFailuresAreReported)
{
    Script("Plain.rmv", "UseMapGenerator \"Fixture\"\nStringTableID 27101\n");
    // With no table even a script with a known string id shows its name, and so do the two
    // pseudo-types.
    ASSERT_EQ(Build(false), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Plain", "Random", "Tourney"}));
    EXPECT_EQ(std::string(ZVRandomMap::GetMapTypeDisplayName(0)), "Plain");
    EXPECT_EQ(std::string(ZVRandomMap::GetMapTypeDisplayName(1)), "Random");

    // No usable script, then no generator at all: an error and no types.
    fs::remove(folder_ / "scripts" / "Plain.rmv");
    // The build before left three types. The failed one must also empty the list, not leave the
    // old entries behind.
    EXPECT_EQ(Build(), 3);
    EXPECT_EQ(ZVRandomMap::GetMapTypeCount(), 0u);
    Script("Plain.rmv", "UseMapGenerator \"Fixture\"\n");
    // The script is usable again, but the incomplete plug-in is all that remains, so there is no
    // generator to match it with.
    fs::remove(folder_ / "plugins" / "RMFixtureGenerator.so");
    EXPECT_EQ(Build(), 3);
    EXPECT_EQ(ZVRandomMap::GetMapTypeCount(), 0u);
}

} // namespace

namespace {

TEST(SampleMapTypes, TheProgramFolderListsTheSampleScripts)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    // The test fails, and is not skipped, when the variable is unset. The assertion also keeps a
    // null pointer out of the string below.
    ASSERT_NE(game, nullptr);
    const std::string folder = std::string(game) + "/";
    UResourceFile strings(FSFileSpec(UWideString((folder + "Language.dll").c_str())));
    ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                      FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), &strings),
              0);
    std::vector<std::string> shown;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i)
        shown.push_back(static_cast<const char*>(ZVRandomMap::GetMapTypeDisplayName(i)));
    EXPECT_EQ(shown, (std::vector<std::string>{"Continental", "Islands", "Plains", "Random", "Tourney"}));
    ZVRandomMapType type;
    // Index 1 is Islands, because the list is sorted by display text.
    ASSERT_TRUE(ZVRandomMap::GetMapType(1, type));
    EXPECT_EQ(type.mStringID, 27004);
    EXPECT_EQ(type.mGeneratorName, UWideString("Tillwright"));
    // This test has no fixture, so it clears the static list itself.
    ZVRandomMap::ClearMapTypes();
}

} // namespace
