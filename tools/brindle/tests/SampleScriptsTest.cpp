#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/brindle/RMULoad.h"
#include "tools/brindle/tests/TableWriters.h"

namespace fs = std::filesystem;

namespace {

// The names list beside the sample scripts: "unit|terrain|cliff <number>
// <name>" lines, '#' comments. Fails the test on a line it cannot read.
struct SampleNames {
    std::vector<BrindleObjectRow> mUnits;
    std::vector<BrindleNamedRow> mTerrains, mCliffs;
};

::testing::AssertionResult ReadNames(const fs::path& file, SampleNames& names)
{
    std::ifstream in(file);
    if (!in) return ::testing::AssertionFailure() << "cannot open " << file;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind;
        long long number = -1;
        std::string name;
        fields >> kind >> number;
        std::getline(fields >> std::ws, name);
        const bool unit = kind == "unit", terrain = kind == "terrain", cliff = kind == "cliff";
        if (fields.bad() || name.empty() || number < 0 || (!unit && !terrain && !cliff) ||
            (unit && number >= kMaxUnits) || (!unit && number > 4095))
            return ::testing::AssertionFailure() << file << " (" << lineNumber << "): cannot read \"" << line << "\"";
        if (unit) {
            names.mUnits.push_back({name, static_cast<uint32_t>(number), 1});
            continue;
        }
        // Terrains and cliffs sit at their table index; the places between
        // stay empty records.
        std::vector<BrindleNamedRow>& rows = terrain ? names.mTerrains : names.mCliffs;
        if (rows.size() <= static_cast<size_t>(number)) rows.resize(static_cast<size_t>(number) + 1, {"", -1});
        if (rows[static_cast<size_t>(number)].mId >= 0)
            return ::testing::AssertionFailure() << file << " (" << lineNumber << "): index used twice";
        rows[static_cast<size_t>(number)] = {name, static_cast<int32_t>(number)};
    }
    return ::testing::AssertionSuccess();
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every sample script, checked by the real program against the sample
// tables: any printed line fails. When the program folder carries the
// tables itself, those are used; until then they are written from the names
// list beside the scripts.
TEST(SampleScripts, EveryScriptChecksWithoutAnError)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    const char* sourceDir = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(gameDir, nullptr);
    ASSERT_NE(sourceDir, nullptr);
    const fs::path game = gameDir;
    const fs::path scripts = game / "Data" / "Random Map Scripts";

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scripts))
        if (entry.path().extension() == ".rmv") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const char* expected : {"Continental.rmv", "Islands.rmv"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    // The game lists a script as a map type only when it names its
    // generator; scripts that others include need not.
    std::vector<std::string> included;
    for (const std::string& name : names) {
        std::istringstream lines(Slurp(scripts / name));
        for (std::string line; std::getline(lines, line);) {
            const size_t open = line.find('"');
            if (line.rfind("#include", 0) == 0 && open != std::string::npos)
                included.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1) + ".rmv");
        }
    }
    for (const std::string& name : names) {
        if (std::find(included.begin(), included.end(), name) != included.end()) continue;
        const std::string text = Slurp(scripts / name);
        const size_t at = text.find("UseMapGenerator \"");
        EXPECT_TRUE(at != std::string::npos && text.find('"', at + 17) != std::string::npos)
            << name << " names no generator";
    }

    std::string pattern = (fs::temp_directory_path() / "brindle-samples-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    const fs::path scratch = buffer.data();

    fs::path install = game;
    const bool gameHasTables = fs::exists(game / "data" / "data.vkd") ||
                               (fs::exists(game / "data" / "db" / "dbobjects.dat") &&
                                fs::exists(game / "data" / "db" / "dbterrain.dat") &&
                                fs::exists(game / "data" / "db" / "dbcliffterrain.dat"));
    if (!gameHasTables) {
        SampleNames sample;
        ASSERT_TRUE(ReadNames(fs::path(sourceDir) / "data" / "randommaps" / "tables.txt", sample));
        install = scratch / "install";
        std::string error;
        ASSERT_TRUE(BrindleWriteTables((install / "data").string(), sample.mUnits, sample.mTerrains, sample.mCliffs, error))
            << error;
        fs::create_directories(install / "Data");
        fs::copy(scripts, install / "Data" / "Random Map Scripts");
    }

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
        const std::string command = "cd '" + install.string() + "' && '" + (game / "brindle").string() + "' '" + name +
                                    "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
        EXPECT_EQ(Slurp(out), "") << (gameHasTables ? "checked against the program folder's tables"
                                                    : "checked against the names list");
        EXPECT_EQ(Slurp(err), "");
    }
    fs::remove_all(scratch);
}

} // namespace
