/*
 * Pins down how checksums are collected and compared, how profile times change units, and what the
 * profiling calls do when nothing is measured. The checksum tests compare two ESChecksum objects
 * and check the exact texts, since a failed Compare explains itself only through the messages it
 * appends. The profiler test calls setters and then shows through the getters that they had no
 * effect.
 */
#include "corvane/util/ESChecksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/util/ESPGraphicsTestingCheckerBase.h"
#include "corvane/util/ESProfile.h"

namespace {

std::vector<std::string> Texts(const std::vector<UWideString>& messages)
{
    return std::vector<std::string>(messages.begin(), messages.end());
}

// Entries are added in list order, which matters because Compare pairs them by position, not by
// tag.
ESChecksum Verbose(const std::vector<std::pair<const char*, unsigned long>>& entries)
{
    ESChecksum checksum(true);
    for (const auto& [tag, value] : entries) checksum.AddChecksum(tag, value);
    return checksum;
}

TEST(ESChecksum, NormalModeKeepsOneWrappedSum)
{
    ESChecksum checksum(false);
    EXPECT_FALSE(checksum.GetIsVerboseMode());
    EXPECT_TRUE(checksum.GetEntries().empty());
    EXPECT_EQ(checksum.GetTotalChecksum(), 0u);
    std::vector<UWideString> messages;
    EXPECT_TRUE(checksum.Compare(ESChecksum(false), messages));
    EXPECT_TRUE(messages.empty());

    checksum.AddChecksum("one", 1);
    checksum.AddChecksum("two", 2);
    // The sum is kept to 32 bits: 1 + 2 + 4294967295 = 4294967298, and less 4294967296 that leaves
    // 2. The three tags are dropped and one unnamed entry remains.
    checksum.AddChecksum("max", 4294967295ul);
    ASSERT_EQ(checksum.GetEntries().size(), 1u);
    EXPECT_EQ(checksum.GetEntries()[0].GetChecksum(), 2u);
    EXPECT_EQ(checksum.GetEntries()[0].GetDescription(), "");
    EXPECT_EQ(checksum.GetTotalChecksum(), 2u);
}

TEST(ESChecksum, VerboseModeKeepsEveryEntry)
{
    const ESChecksum checksum = Verbose({{"a", 0xFFFFFFFFul}, {"b", 3}, {"c", 5}});
    ASSERT_EQ(checksum.GetEntries().size(), 3u);
    EXPECT_EQ(checksum.GetEntries()[1].GetDescription(), "b");
    EXPECT_EQ(checksum.GetEntries()[1].GetChecksum(), 3u);
    // Only the total wraps: 4294967295 + 3 + 5 is 4294967303, which leaves 7, while the entries
    // stay separate.
    EXPECT_EQ(checksum.GetTotalChecksum(), 7u);
    const ESChecksum copy = checksum;
    std::vector<UWideString> messages;
    EXPECT_TRUE(copy.Compare(checksum, messages));
    EXPECT_TRUE(messages.empty());
}

TEST(ESChecksum, CompareNamesTheDifferences)
{
    struct Case {
        ESChecksum source, incoming;
        std::vector<std::string> messages;
    };
    // A difference in mode or in entry count ends the comparison with one message. With equal
    // counts it goes on past a mismatch, so the last case reports both the x tag and the z value.
    // Entry messages put the incoming side first, the size message the source side.
    const Case cases[] = {
        {Verbose({{"a", 1}}), ESChecksum(false),
         {"ESChecksum::Compare(): One checksum is in verbose mode, the other isn't.  Compare failed.\n"}},
        {Verbose({{"a", 1}, {"b", 2}, {"c", 3}}), Verbose({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}),
         {"ESChecksum::Compare(): Checksum sizes don't match!  Source size is 3 and incoming size is 4.\n"}},
        {Verbose({{"w", 1}, {"x", 2}, {"y", 3}, {"z", 4}}), Verbose({{"w", 1}, {"X", 2}, {"y", 3}, {"z", 40}}),
         {"ESChecksumEntry::Compare failed, tags don't match: X != x\n",
          "ESChecksumEntry::Compare failed, checksums don't match: 40 != 4 (z)\n"}},
    };
    for (const Case& t : cases) {
        // The earlier message must survive, since Compare appends to the list and does not clear
        // it.
        std::vector<UWideString> messages{"kept"};
        EXPECT_FALSE(t.source.Compare(t.incoming, messages));
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), t.messages.begin(), t.messages.end());
        EXPECT_EQ(Texts(messages), expected);
    }
    // Normal-mode sums differ only in their one entry.
    ESChecksum a(false), b(false);
    a.AddChecksum("", 7);
    b.AddChecksum("", 8);
    std::vector<UWideString> messages;
    EXPECT_FALSE(a.Compare(b, messages));
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"ESChecksumEntry::Compare failed, checksums don't match: 8 != 7 ()\n"}));
}

TEST(ESChecksum, LongTagsAreReportedWhole)
{
    // Long enough that a tag cut short by a fixed-size message buffer would show up in the exact
    // comparison below.
    const std::string tag(600, 'q');
    std::vector<UWideString> messages;
    EXPECT_FALSE(Verbose({{tag.c_str(), 1}}).Compare(Verbose({{"short", 1}}), messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(std::string(messages[0]), "ESChecksumEntry::Compare failed, tags don't match: short != " + tag + "\n");
}

TEST(ESChecksum, WideStringContribution)
{
    ESChecksum checksum(true);
    // An empty string still adds an entry, with the value 0, so it counts towards the number of
    // entries that Compare checks.
    UWideString().GetChecksum(checksum);
    UWideString("ab").GetChecksum(checksum);
    ASSERT_EQ(checksum.GetEntries().size(), 2u);
    EXPECT_EQ(checksum.GetEntries()[0].GetDescription(), "UWideString ()");
    EXPECT_EQ(checksum.GetEntries()[0].GetChecksum(), 0u);
    EXPECT_EQ(checksum.GetEntries()[1].GetDescription(), "UWideString (ab)");
    EXPECT_EQ(checksum.GetEntries()[1].GetChecksum(), UWideString("ab").GetChecksumValue());
}

TEST(ESProfileHistory, ClearAndUnitConversions)
{
    ESProfileHistory history;
    EXPECT_EQ(history.mName, "");
    EXPECT_EQ(history.mTimes[ESProfileHistory::kMinimumTime], UINT64_MAX);
    // UINT64_MAX marks a minimum that was never set; scaling it like the other times would
    // overflow and look like a real value.
    history.ConvertMillisecondsToMicroseconds();
    EXPECT_EQ(history.mTimes[ESProfileHistory::kMinimumTime], UINT64_MAX) << "an unset minimum stays unset";
    EXPECT_TRUE(history.mInMicroseconds);

    // Dividing by 1000 truncates: 2500 becomes 2 and 5000 becomes 5, which 5 * (i + 1) / 2
    // reproduces in integer arithmetic. The minimum goes from 15000 to 15 and back without loss.
    // The values are not times and stay as they are.
    for (int i = 0; i < ESProfileHistory::kTimeCount; ++i) history.mTimes[i] = 2500u * (i + 1);
    for (int i = 0; i < ESProfileHistory::kValueCount; ++i) history.mValues[i] = 1234;
    history.ConvertMicrosecondsToMilliseconds();
    EXPECT_FALSE(history.mInMicroseconds);
    for (int i = 0; i < ESProfileHistory::kTimeCount; ++i) EXPECT_EQ(history.mTimes[i], 5u * (i + 1) / 2) << i;
    for (int i = 0; i < ESProfileHistory::kValueCount; ++i) EXPECT_EQ(history.mValues[i], 1234u) << i;
    history.ConvertMillisecondsToMicroseconds();
    EXPECT_EQ(history.mTimes[ESProfileHistory::kMinimumTime], 15000u);

    history.mName = "frame";
    const ESProfileHistory copy = history;
    EXPECT_EQ(copy.mName, "frame");
    EXPECT_EQ(copy.mTimes[1], 5000u);
    history.Clear();
    EXPECT_EQ(history.mName, "frame");
    EXPECT_EQ(history.mTimes[1], 0u);
    EXPECT_EQ(history.mValues[0], 0u);
    EXPECT_EQ(history.mTimes[ESProfileHistory::kMinimumTime], UINT64_MAX);
}

TEST(ESProfile, MeasuresNothing)
{
    ESProfile::InitializeProfiler();
    ESProfile profile(3);
    profile.StartProfile("draw", true, false, 2, true);
    profile.StartProfile(UWideString("draw"), true, false, 2, true);
    profile.StartProfile();
    profile.EndProfile(true);
    EXPECT_EQ(profile.ReportLastTime(), 0u);
    ESProfile::SetCanTrackMemory(true);
    EXPECT_FALSE(ESProfile::GetCanTrackMemory());
    ESProfileHistory history;
    // The call reports success yet leaves the caller's record alone, so 77 has to come back
    // unchanged.
    history.mTimes[0] = 77;
    EXPECT_TRUE(ESProfile::GetProfileInformation("draw", history));
    EXPECT_EQ(history.mTimes[0], 77u);
    std::vector<ESProfileHistory> all(2);
    ESProfile::GetAllProfilesOfType(3, all);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(ESProfile::GetProfileHistory().empty());
    ESProfile::ClearAllRecords();
    ESProfile::ShutdownProfiler();

    ESPGraphicsTestingCheckerBase checker;
    // Both setters are accepted without effect: the counter reads 0 rather than 9, and flag 4
    // reads enabled after being switched off.
    checker.SetCounterForType({1, 2}, 9);
    EXPECT_EQ(checker.GetCounterForType({1, 2}), 0u);
    checker.SetFlagState(4, false);
    EXPECT_TRUE(checker.GetIsEnabled(4));
}

}  // namespace
