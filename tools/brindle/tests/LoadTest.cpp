/*
 * Tests the table loaders and the whole checker program against small tables written into a
 * temporary installation folder. LoadTest makes that folder, and its tests point the start-up
 * globals at it and call the loaders in-process; ProgramTest builds on it and runs the built
 * program through the shell, judging its output and exit status. The start-up globals and an
 * environment variable are shared by the whole process, so SetUp saves or marks them and TearDown
 * puts them back. A test calls StartIn before a loader, since the loaders look for tables only
 * under the start-up folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "tools/brindle/RMULoad.h"
#include "tools/brindle/tests/TableWriters.h"

namespace fs = std::filesystem;

namespace {

std::string ToString(const UWideString& text) { return static_cast<const char*>(text); }

// An installation folder made by the test: the tables go into data\db (or
// into the archive data\data.vkd), the loaders run with the start-up folder
// set to it.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A death test's child runs the test again up to its death and
        // never reaches TearDown: it makes its folder inside the parent's,
        // which the parent removes with its own.
        const char* parent = std::getenv(kParentVariable);
        const fs::path base = parent != nullptr ? fs::path(parent) : fs::temp_directory_path();
        std::string pattern = (base / "brindle-load-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a
        // zero byte.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
        // Only the outermost process sets the variable, and ownsVariable_ makes it the only one to
        // unset it. A child started for a death test inherits the value and so finds the parent's
        // folder.
        if (parent == nullptr) {
            ASSERT_EQ(setenv(kParentVariable, folder_.c_str(), 1), 0);
            ownsVariable_ = true;
        }
        // StartIn changes these globals; without the copies they would go on naming a folder that
        // TearDown has removed.
        savedVolume_ = gStartupVolume;
        savedDirectory_ = gStartupDirectory;
    }
    void TearDown() override
    {
        gStartupVolume = savedVolume_;
        gStartupDirectory = savedDirectory_;
        if (ownsVariable_) unsetenv(kParentVariable);
        fs::remove_all(folder_);
    }

    void StartIn(const fs::path& folder) { FSInitialize(UWideString(folder.c_str())); }

    // Writes the three tables under root (db\... below it).
    void WriteTables(const fs::path& root, const std::vector<BrindleObjectRow>& objects,
                     const std::vector<BrindleNamedRow>& terrains, const std::vector<BrindleNamedRow>& cliffs)
    {
        std::string error;
        ASSERT_TRUE(BrindleWriteTables(root.string(), objects, terrains, cliffs, error)) << error;
    }

    // Four positions, two of them usable: "Gone" has a negative id and "   " holds only blanks.
    // "Dry Sand" sits at position 3 with id 7, so a loader that stored ids would be caught.
    const std::vector<BrindleNamedRow> kTerrains = {{"Green Meadow", 0}, {"Gone", -1}, {"   ", 4}, {"Dry Sand", 7}};
    const std::vector<BrindleNamedRow> kCliffs = {{"Grey Rock", 0}, {"Unused", -1}, {"Red  Rock", 5}};

    static constexpr const char* kParentVariable = "BRINDLE_LOAD_TEST_FOLDER";
    fs::path folder_;
    bool ownsVariable_ = false;
    UWideString savedVolume_, savedDirectory_;
};

using Units = std::vector<std::pair<std::string, uint32_t>>;
using Infos = std::vector<std::pair<std::string, uint32_t>>;

Units UnitsOf(const ZVRMAttributes& record)
{
    Units units;
    for (const ZVRMUnitData& unit : record.mUnitData) {
        EXPECT_EQ(unit.mFootprint, 1u) << ToString(unit.mName);
        units.emplace_back(ToString(unit.mName), unit.mUnitClass);
    }
    return units;
}

// One template serves terrains and cliffs, as both entry types have mName and mIndex.
template <typename Info>
Infos InfosOf(const std::vector<Info>& list)
{
    Infos infos;
    for (const Info& info : list) infos.emplace_back(ToString(info.mName), info.mIndex);
    return infos;
}

TEST_F(LoadTest, UnitNamesLoseTheirBlanksAndFollowTheClassNumbers)
{
    // The rows are out of class order, 5 before 3 before 0, so the expected list also proves the
    // ordering by class number.
    WriteTables(folder_ / "data",
                {
                    {"Heavy Tank", 5, 1},
                    {"", 6, 1},          // no name: left out
                    {"    ", 7, 1},      // only blanks: left out
                    {"Scout", 3, 1},
                    {"Hidden", 8, 0},    // flag byte 0: skipped
                    {"No Class", 0xFFFFFFFFu, 1},
                    {"Old Name", 9, 1},
                    {"New  Name ", 9, 1}, // the later record of a class wins
                    {"Last Slot", kMaxUnits - 1, 1},
                    {"Zero", 0, 1},
                },
                kTerrains, kCliffs);
    StartIn(folder_);
    ZVRMAttributes record;
    // Leftovers as from an earlier load: they are missing from the expected results because the
    // loader empties both lists first.
    record.mUnitData.push_back({UWideString("Stale"), 1, 1});
    record.mInitialUnits.emplace_back();
    RMULoadUnitNames(record);
    EXPECT_EQ(UnitsOf(record),
              (Units{{"Zero", 0}, {"Scout", 3}, {"HeavyTank", 5}, {"NewName", 9}, {"LastSlot", kMaxUnits - 1}}));
    EXPECT_TRUE(record.mInitialUnits.empty());
}

TEST_F(LoadTest, TerrainAndCliffGapsKeepTheTableIndexes)
{
    WriteTables(folder_ / "data", {{"Scout", 1, 1}}, kTerrains, kCliffs);
    StartIn(folder_);
    ZVRMAttributes record;
    record.mTerrainInfos.push_back({UWideString("Stale"), 9});
    record.mCliffInfos.push_back({UWideString("Stale"), 9});
    RMULoadTerrainNames(record);
    RMULoadCliffTerrainNames(record);
    EXPECT_EQ(InfosOf(record.mTerrainInfos), (Infos{{"GreenMeadow", 0}, {"DrySand", 3}}));
    EXPECT_EQ(InfosOf(record.mCliffInfos), (Infos{{"GreyRock", 0}, {"RedRock", 2}}));
    // The tables are released again once their names are taken.
    EXPECT_EQ(RMUGetTerrainCount(), 0u);
    EXPECT_EQ(RMUGetCliffTerrainCount(), 0u);
}

TEST_F(LoadTest, TablesAreFoundInTheDataArchiveAlone)
{
    WriteTables(folder_ / "packed", {{"Long Bow Man", 12, 1}}, kTerrains, kCliffs);
    fs::create_directories(folder_ / "data");
    {
        FSArchive* archive = new FSArchive(FSFileSpec(UWideString((folder_ / "data" / "data.vkd").c_str())));
        ASSERT_EQ(archive->Create(FSFileSpec(UWideString((folder_ / "packed").string().append("/").c_str())),
                                  UWideString("*.*"), 4096, true),
                  0);
        archive->Dereference();
    }
    // With the source gone and no data\db folder, the archive is the one place left where the
    // tables can come from.
    fs::remove_all(folder_ / "packed");
    ASSERT_FALSE(fs::exists(folder_ / "data" / "db"));
    StartIn(folder_);
    ZVRMAttributes record;
    RMULoadUnitNames(record);
    RMULoadTerrainNames(record);
    RMULoadCliffTerrainNames(record);
    EXPECT_EQ(UnitsOf(record), (Units{{"LongBowMan", 12}}));
    EXPECT_EQ(InfosOf(record.mTerrainInfos), (Infos{{"GreenMeadow", 0}, {"DrySand", 3}}));
    EXPECT_EQ(InfosOf(record.mCliffInfos), (Infos{{"GreyRock", 0}, {"RedRock", 2}}));
}

using LoadDeathTest = LoadTest;

// Three failures share one folder, and their order counts: the first needs it still without data,
// and the third cuts a table that the second step wrote.
TEST_F(LoadDeathTest, MissingOrBadTablesEndTheProgramThroughTheVerification)
{
    // In this style a child process starts the test from the beginning for each EXPECT_DEATH and
    // dies in that statement, so the steps before it run again in the child's own folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No data folder at all.
    StartIn(folder_);
    {
        ZVRMAttributes record;
        EXPECT_DEATH(RMULoadUnitNames(record), "Verification failure \\(theResult == keseOK\\)");
    }
    // A unit class number the list cannot hold.
    WriteTables(folder_ / "data", {{"Too Far", kMaxUnits, 1}}, kTerrains, kCliffs);
    {
        ZVRMAttributes record;
        // kMaxUnits is 2048, one past the last slot. The call dies in the child only; the parent
        // goes on and can still load terrains.
        EXPECT_DEATH(RMULoadUnitNames(record), "Verification failure \\(theRecord->mValue < kMaxUnits\\)");
        // The other tables still load.
        RMULoadTerrainNames(record);
        // Four rows less the negative id and the blank name leave 2.
        EXPECT_EQ(record.mTerrainInfos.size(), 2u);
    }
    // A table cut short: refused whole, with its name.
    {
        const fs::path terrain = folder_ / "data" / "db" / "dbterrain.dat";
        const auto size = fs::file_size(terrain);
        fs::resize_file(terrain, size - 10);
        ZVRMAttributes record;
        // The pattern wants the file name before the verification text, which holds because
        // LoadTable prints the table's error first; (.|\n)* lets the match run over line ends.
        EXPECT_DEATH(RMULoadTerrainNames(record), "dbterrain\\.dat(.|\n)*Verification failure \\(theResult == keseOK\\)");
    }
}

// The program itself, run from an installation folder as a user would.
class ProgramTest : public LoadTest {
protected:
    struct Run {
        std::string out, err;
        int status = -1;
    };

    // Runs the program in install_ with its two output streams sent to files in folder_. The paths
    // are quoted because the folder name has a blank; the arguments are not, so "One.rmv Two.rmv"
    // reaches the program as two arguments.
    Run Brindle(const std::string& arguments)
    {
        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        EXPECT_NE(gameDir, nullptr);
        const fs::path program = fs::path(gameDir != nullptr ? gameDir : ".") / "brindle";
        const fs::path out = folder_ / "out.txt", err = folder_ / "err.txt";
        const std::string command = "cd '" + install_.string() + "' && '" + program.string() + "' " + arguments + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Run run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Slurp(out);
        run.err = Slurp(err);
        return run;
    }

    static std::string Slurp(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Script(const std::string& name, const std::string& text)
    {
        fs::create_directories(install_ / "Data" / "Random Map Scripts");
        std::ofstream(install_ / "Data" / "Random Map Scripts" / name, std::ios::binary) << text;
    }

    void SetUp() override
    {
        LoadTest::SetUp();
        // The blank puts the quoting to the test, and the mixed case shows up in printed paths,
        // where this part appears as GAME FOLDER.
        install_ = folder_ / "Game Folder";
        fs::create_directories(install_);
    }

    fs::path install_;
};

// Must match the text in RMUMain to the last character, line end included.
const char* const kUsage = "Format: Brindle <filename>, where filename is a full path specification of a .rmv file\n";

TEST_F(ProgramTest, WrongArgumentCountsPrintTheUsageAndReadNoTable)
{
    // No data folder: reading any table would end in a failed verification.
    for (const char* arguments : {"", "One.rmv Two.rmv"}) {
        SCOPED_TRACE(arguments);
        const Run run = Brindle(arguments);
        EXPECT_EQ(run.out, kUsage);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(ProgramTest, ChecksAScriptAgainstTheInstalledTables)
{
    WriteTables(install_ / "data", {{"Heavy Tank", 40, 1}, {"Oak Tree", 41, 1}}, kTerrains, kCliffs);
    // OakTree and HeavyTank are the blank-free forms of the unit names above, GreenMeadow is a
    // terrain and RedRock a cliff, so a silent run shows that the three name lists reached the
    // check.
    Script("Clean.rmv", "UseMapGenerator \"Sample\"\nDefineForest (1, 0, OakTree)\nAvailableForests (1)\n"
                        "PlaceUnit (HeavyTank, 4, 4)\nDefaultTerrain GreenMeadow\nCliffTerrain RedRock\n");
    // A name with its blank left in is taken up to the blank, hence the complaint about "Heavy";
    // 99 is above the limit of 20.
    Script("Faulty.rmv", "Heavy Tank 3\nMaxIntElevation 99\n");
    struct Case {
        const char* script;
        std::vector<std::string> tails; // each printed line, from the script's file name on
    };
    const std::vector<Case> cases = {
        {"Clean.rmv", {}},
        {"Faulty.rmv",
         {"Faulty.rmv (1) : ERROR, unknown attribute \"Heavy\" detected.",
          "Faulty.rmv (2) : ERROR, the max elevation set to 99, but must be in range -10 to 20."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Run run = Brindle(c.script);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        std::vector<std::string> tails;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // The path in front: the start-up folder (upper case), then the scripts folder.
            EXPECT_NE(line.find("\\GAME FOLDER\\Data\\Random Map Scripts\\Faulty.rmv (") , std::string::npos) << line;
            // Cuts after the last backslash, so "...\Faulty.rmv (1) : ERROR" leaves "Faulty.rmv
            // (1) : ERROR".
            tails.push_back(line.substr(line.rfind('\\') + 1));
        }
        EXPECT_EQ(tails, c.tails);
    }
    // A script that is not there.
    const Run missing = Brindle("Absent.rmv");
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out.rfind("Unable to open file ", 0), 0u) << missing.out;
    EXPECT_NE(missing.out.find("\\GAME FOLDER\\Data\\Random Map Scripts\\Absent.rmv\n"), std::string::npos) << missing.out;
}

TEST_F(ProgramTest, WithoutDataTheFirstTableLookupFails)
{
    // The script itself is in order, so the failure must come from the tables: RMUMain loads the
    // units before it turns to the script, and stops there.
    Script("Clean.rmv", "MaxIntElevation 5\n");
    const Run run = Brindle("Clean.rmv");
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Verification failure (theResult == keseOK)"), std::string::npos) << run.err;
    EXPECT_NE(run.status, 0);
}

} // namespace
