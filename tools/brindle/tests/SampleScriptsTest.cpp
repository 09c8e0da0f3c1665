/*
 * Runs the real checker on the sample scripts of the game folder and fails on whatever it prints.
 * Before that it looks at the script texts themselves: two known scripts must be there, and a
 * script that no other includes must name its generator. CORVANE_GAME_DIR gives the folder that
 * holds the program, the scripts and the sample tables.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every sample script, checked by the real program in the program folder
// against the sample tables there: any printed line fails.
TEST(SampleScripts, EveryScriptChecksWithoutAnError)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(gameDir, nullptr);
    const fs::path game = gameDir;
    const fs::path scripts = game / "Data" / "Random Map Scripts";

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scripts))
        if (entry.path().extension() == ".rmv") names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the runs and their messages come in the same
    // order each time.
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
            // The directive gives the name without its ending: #include "Woods" adds "Woods.rmv",
            // which can then be compared with the file names.
            if (line.rfind("#include", 0) == 0 && open != std::string::npos)
                included.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1) + ".rmv");
        }
    }
    for (const std::string& name : names) {
        if (std::find(included.begin(), included.end(), name) != included.end()) continue;
        const std::string text = Slurp(scripts / name);
        const size_t at = text.find("UseMapGenerator \"");
        // 17 is the length of UseMapGenerator, the blank and the opening quote, so the search for
        // the closing quote starts just after them.
        EXPECT_TRUE(at != std::string::npos && text.find('"', at + 17) != std::string::npos)
            << name << " names no generator";
    }

    ASSERT_TRUE(fs::exists(game / "data" / "data.vkd")) << "the sample data set is not built";
    std::string pattern = (fs::temp_directory_path() / "brindle-samples-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    const fs::path scratch = buffer.data();

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Both files are written anew by each run.
        const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
        const std::string command = "cd '" + game.string() + "' && '" + (game / "brindle").string() + "' '" + name +
                                    "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
        // The program returns 0 even for a faulty script, so only empty output shows that the
        // script passed.
        EXPECT_EQ(Slurp(out), "");
        EXPECT_EQ(Slurp(err), "");
    }
    fs::remove_all(scratch);
}

} // namespace
