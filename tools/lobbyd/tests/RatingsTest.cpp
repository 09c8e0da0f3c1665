/*
 * Checks the parsing of game reports, the game authentication string and the Elo rating changes.
 * The first two are compared with fixed expectations, the ratings with a Python script that runs
 * as a child process on the same cases. That test needs /usr/bin/python3 and CORVANE_SOURCE_DIR
 * set to the source tree.
 */
#include "tools/lobbyd/Ratings.h"

#include "platform/tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace lobbyd;

namespace {

TEST(RatingsTest, ReportPairs)
{
    const auto pairs = ParseReport("\\gamevermaj\\2\\player_0\\Bob\\civpower38selected_0\\");
    ASSERT_TRUE(pairs);
    ASSERT_EQ(pairs->size(), 3u);
    EXPECT_EQ((*pairs)[1], (std::pair<std::string, std::string>{"player_0", "Bob"}));
    EXPECT_EQ((*pairs)[2], (std::pair<std::string, std::string>{"civpower38selected_0", ""}));
    EXPECT_TRUE(ParseReport("\\last\\"));
    // In turn: an empty report, no leading backslash, the key "a" given twice, and an empty key.
    for (const char* bad : {"", "no\\leading", "\\a\\1\\a\\2", "\\\\1"}) EXPECT_FALSE(ParseReport(bad)) << bad;
}

TEST(RatingsTest, GameAuthDependsOnKeyProfileAndSecret)
{
    const std::string a = GameAuth("secret", "0123abcd", 7);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a, GameAuth("secret", "0123abcd", 7));
    EXPECT_NE(a, GameAuth("secret", "0123abcd", 8));
    EXPECT_NE(a, GameAuth("secret", "0123abce", 7));
    EXPECT_NE(a, GameAuth("other", "0123abcd", 7));
}

TEST(RatingsTest, EloAgreesWithAnIndependentModel)
{
    const std::vector<std::vector<RatedPlayer>> cases = {
        {{1000, true}, {1000, false}},
        {{1200, true}, {1000, false}},
        {{1000, true}, {1200, false}},
        {{1000, true}, {1600, false}},
        {{2400, true}, {800, false}},
        {{1000, true}, {1100, true}, {900, false}, {1300, false}},
        {{1000, false}, {1000, false}},
        {{1500, true}},
        {{1000, true}, {1017, false}},
    };
    std::ostringstream input;
    for (const auto& c : cases) {
        for (const RatedPlayer& p : c) input << p.rating << ":" << (p.won ? 1 : 0) << " ";
        input << "\n";
    }
    char pattern[] = "/tmp/lobbyd-elo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/in.txt") << input.str();
    const std::string script = std::string(std::getenv("CORVANE_SOURCE_DIR")) + "/tools/lobbyd/tests/elo_model.py";
    // The shell is there for the input redirection. The model's answers land in out.txt, which is
    // read only after the child has ended with code 0.
    const pid_t pid = SpawnChildProcess({"/bin/sh", "-c", "/usr/bin/python3 '" + script + "' < '" + dir + "/in.txt'"}, {},
                                        dir + "/out.txt", true);
    ASSERT_EQ(ReapChildProcess(pid, 30), 0);
    std::ifstream out(dir + "/out.txt");
    for (const auto& c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(out, line));
        std::ostringstream mine;
        const auto deltas = EloDeltas(c);
        // The comparison is on text, so the layout must match the model's: one line for each case,
        // in order, with single spaces between the changes and none at the end, as in "16 -16".
        for (size_t i = 0; i < deltas.size(); ++i) mine << (i ? " " : "") << deltas[i];
        EXPECT_EQ(mine.str(), line);
    }
    std::filesystem::remove_all(dir);
    // Equal players move by 16; the sum of changes is zero in a duel.
    EXPECT_EQ(EloDeltas({{1000, true}, {1000, false}}), (std::vector<int64_t>{16, -16}));
}

}  // namespace
