#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/tests/ScriptFixture.h"

namespace {

// Applying a script takes one branch of each conditional block and keeps its
// messages in a list.
class ApplyTest : public ScriptFixture {
protected:
    size_t Apply(const std::string& text, const std::string& name = "test.rmv")
    {
        Write(name, text);
        messages_.clear();
        gRMUMessageList = &messages_;
        const size_t count = RMUApplyScript(Spec(name), record_);
        gRMUMessageList = nullptr;
        return count;
    }
    std::vector<std::string> messages_;
};

const char* const kBranches =
    "#if EQ($PlayerCount, 2)\n"
    "  MaxIntElevation 2\n"
    "#elif EQ($MapSize, 4)\n"
    "  MaxIntElevation 4\n"
    "  #if 1\n"
    "    MinIntElevation 3\n"
    "  #endif\n"
    "#elif GT($PlayerCount, 6)\n"
    "  MaxIntElevation 6\n"
    "#else\n"
    "  MaxIntElevation 9\n"
    "  #if 1\n"
    "    MinIntElevation 8\n"
    "  #else\n"
    "    MinIntElevation 7\n"
    "  #endif\n"
    "#endif\n";

TEST_F(ApplyTest, OneBranchIsTakenByPlayerCountAndMapSize)
{
    struct Row {
        uint32_t players, size;
        int32_t max, min;
    };
    // The first condition that holds wins; nested blocks of a skipped branch
    // change nothing.
    const Row rows[] = {{2, 4, 2, -99}, {3, 4, 4, 3}, {8, 1, 6, -99}, {1, 0, 9, 8}, {7, 4, 4, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.players * 10 + row.size);
        record_.mPlayerCount = row.players;
        record_.mMapSizeClass = row.size;
        record_.mMaxIntElevation = -99;
        record_.mMinIntElevation = -99;
        EXPECT_EQ(Apply(kBranches), 0u);
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(record_.mMaxIntElevation, row.max);
        EXPECT_EQ(record_.mMinIntElevation, row.min);
    }
    // Checking reads every branch: the last value written stays.
    record_.mPlayerCount = 2;
    EXPECT_EQ(Check(kBranches), "");
    EXPECT_EQ(record_.mMaxIntElevation, 9);
    EXPECT_EQ(record_.mMinIntElevation, 7);
}

TEST_F(ApplyTest, SkippedLinesAreNotReadAndSoundLinesGiveNoMessage)
{
    // An unknown word in a skipped branch is never looked up, and a PERCENT
    // there draws nothing from the generator.
    record_.mRandomIntegers.SetSeed(5);
    EXPECT_EQ(Apply("#if 0\nNoSuchWord 3\n#if PERCENT(50)\n#endif\n#endif\nMaxIntElevation OneOf(1, 2, 3, 4, 5, 6, 7, 8)\n"), 0u);
    const int32_t skipped = record_.mMaxIntElevation;
    record_.mRandomIntegers.SetSeed(5);
    EXPECT_EQ(Apply("MaxIntElevation OneOf(1, 2, 3, 4, 5, 6, 7, 8)\n"), 0u);
    EXPECT_EQ(record_.mMaxIntElevation, skipped);
}

TEST_F(ApplyTest, BetweenAndOneOfFollowTheSeed)
{
    const std::string script = "MaxIntElevation Between(-10, 20)\nMinIntElevation OneOf(-3, 5, 11, 17)\nFlatElevation Between(0.0, 1.0)\n";
    auto run = [&](uint32_t seed) {
        record_.mRandom.SetSeed(seed);
        record_.mRandomIntegers.SetSeed(seed);
        EXPECT_EQ(Apply(script), 0u);
        return std::vector<int32_t>{record_.mMaxIntElevation, record_.mMinIntElevation,
                                    static_cast<int32_t>(record_.mFlatElevation * 1000000)};
    };
    std::vector<std::vector<int32_t>> seen;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const std::vector<int32_t> first = run(seed);
        EXPECT_EQ(run(seed), first);
        EXPECT_GE(first[0], -10);
        EXPECT_LE(first[0], 20);
        seen.push_back(first);
    }
    // Different seeds do not all give the same values.
    bool differ = false;
    for (const auto& s : seen) differ = differ || s != seen[0];
    EXPECT_TRUE(differ);
}

TEST_F(ApplyTest, AnErroneousScriptGivesMessagesInTheList)
{
    EXPECT_EQ(Apply("MaxIntElevation 50\nUnknownWord 1\n#if 1\n"), 3u);
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0].rfind(PathOf("test.rmv") + " (1) : ERROR, the max elevation set to 50", 0), 0u);
    EXPECT_EQ(messages_[2], "test.rmv : ERROR, unmatched #if at EOF\n");
    // A missing script is a message too.
    messages_.clear();
    gRMUMessageList = &messages_;
    EXPECT_EQ(RMUApplyScript(Spec("absent.rmv"), record_), 1u);
    gRMUMessageList = nullptr;
    EXPECT_EQ(gRMUReadMode, RMUReadMode::kCheck);
}

TEST_F(ApplyTest, TheTotalWorkOfOneScriptIsBounded)
{
    // Every include of Inc reads Common a hundred times: without a bound the
    // script reads ten thousand files.
    std::string common, inc, top;
    for (int i = 0; i < 100; ++i) inc += "#include \"Common\"\n";
    for (int i = 0; i < 100; ++i) top += "#include \"Inc\"\n";
    Write("Common.rmv", "MaxIntElevation 3\n");
    Write("Inc.rmv", inc);
    const std::string printed = Check(top);
    EXPECT_EQ(printed, PathOf("Inc.rmv") + " (53) : ERROR, #include of " + PathOf("Common.rmv") +
                           " refused, more than 256 files read for one script.\n");

    // A script longer than the byte bound stops with one line.
    std::string big;
    const std::string line = "//" + std::string(1000, 'x') + "\n";
    while (big.size() <= kRMMaxScriptBytes) big += line;
    const std::string bigPrinted = Check(big, "big.rmv");
    EXPECT_NE(bigPrinted.find("ERROR, script refused, more than 4194304 bytes read for one script.\n"), std::string::npos);
    EXPECT_EQ(std::count(bigPrinted.begin(), bigPrinted.end(), '\n'), 1);
}

} // namespace
