// The chat log: the newest forty lines, its saved form read back, saving
// while lines arrive, a cut file, and the lines as the log form shows them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ScreenFixture.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/screens/ZVUIChatLog.h"
#include "halvenmoor/uishell/ZVChatLog.h"

namespace {

// Exercises the one chat log that the whole process shares: adding, the limit, saving, loading and
// the display form. The helper fills the saved fields and also the second text and the extra, so a
// round trip shows which of them come back. Lines go in through ZVChatLogAdd, and ZVChatLogGet
// gives them oldest first. Because the log is shared, the fixture clears it on both sides of a
// test.
ZVChatLine Line(const char* sender, const char* text, int32_t kind = 0)
{
    ZVChatLine line;
    line.mSender = sender;
    line.mText = text;
    line.mKind = kind;
    line.mColor[0] = 0.25f;
    line.mDisplayTime = 12000;
    line.mSecondText = "not saved";
    line.mExtra = 9;
    return line;
}

class ChatLogTest : public ::testing::Test {
protected:
    void SetUp() override { ZVChatLogClear(); }
    void TearDown() override { ZVChatLogClear(); }
};

TEST_F(ChatLogTest, FortyOneLinesKeepTheNewestForty)
{
    // The texts run from "0" to "40"; adding "40" pushes out "0", so "1" becomes the oldest.
    for (int i = 0; i < 41; ++i) ZVChatLogAdd(Line("Anna", std::to_string(i).c_str()));
    const auto lines = ZVChatLogGet();
    ASSERT_EQ(lines.size(), kzvChatLogLimit);
    EXPECT_EQ(std::string(lines.front().mText), "1");
    EXPECT_EQ(std::string(lines.back().mText), "40");
}

TEST_F(ChatLogTest, TheSavedLogReadsBackWithoutItsSecondTextAndExtra)
{
    ZVChatLogAdd(Line("Anna", "hello"));
    ZVChatLogAdd(Line("", "A system line", 1));
    FSMemoryFile file;
    ASSERT_EQ(ZVChatLogSave(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    // count, then per line kind, sender, colour (12), text, duration.
    const auto saved = [](const char* text) { return UWideString(text).GetBytesUsedToSave(); };
    EXPECT_EQ(length, 4u + (4 + saved("Anna") + 12 + saved("hello") + 4) + (4 + saved("") + 12 + saved("A system line") + 4));
    ZVChatLogClear();
    // Were loading to append, this line would make the count below three instead of two.
    ZVChatLogAdd(Line("Old", "replaced on load"));
    // Loading reads from the current position, so the file is wound back after the save.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(ZVChatLogLoad(file), 0);
    const auto lines = ZVChatLogGet();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::string(lines[0].mSender), "Anna");
    EXPECT_EQ(std::string(lines[0].mText), "hello");
    EXPECT_FLOAT_EQ(lines[0].mColor[0], 0.25f);
    EXPECT_EQ(lines[0].mDisplayTime, 12000u);
    EXPECT_EQ(lines[0].mSecondText.GetLength(), 0u);
    EXPECT_EQ(lines[0].mExtra, 0);
    EXPECT_EQ(lines[1].mKind, 1);
}

TEST_F(ChatLogTest, ACutFileKeepsTheLinesReadBeforeTheCut)
{
    for (int i = 0; i < 3; ++i) ZVChatLogAdd(Line("Anna", "line"));
    FSMemoryFile whole;
    ASSERT_EQ(ZVChatLogSave(whole), 0);
    uint32_t length = 0;
    whole.GetLength(length);
    // The memory file takes the bytes over.
    char* cut = new char[length - 3];
    // The last field of a line is its four-byte duration; three bytes less leaves the third line
    // incomplete, so two lines remain and the load reports an error.
    std::copy(whole.GetData(), whole.GetData() + length - 3, cut);
    FSMemoryFile file(cut, length - 3, 1000, true);
    EXPECT_NE(ZVChatLogLoad(file), 0);
    EXPECT_EQ(ZVChatLogGet().size(), 2u);
    // A count far beyond the file ends at the file's end.
    char* huge = new char[4]{'\xFF', '\xFF', '\xFF', '\x7F'};
    // Read as a little-endian number the bytes claim 2147483647 lines, with none following. The
    // load fails, and the two lines of the load before are gone too.
    FSMemoryFile lying(huge, 4, 1000, true);
    EXPECT_NE(ZVChatLogLoad(lying), 0);
    EXPECT_TRUE(ZVChatLogGet().empty());
}

TEST_F(ChatLogTest, SavingWhileLinesArriveWritesOneWholeSnapshot)
{
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The writer keeps adding until told to stop, so the saves below meet a log that is
        // changing; it uses stop by reference and must be joined before that goes away.
        for (int i = 0; !stop; ++i) ZVChatLogAdd(Line("Bert", std::to_string(i % 1000).c_str()));
    });
    for (int round = 0; round < 50; ++round) {
        FSMemoryFile file;
        ASSERT_EQ(ZVChatLogSave(file), 0);
        file.SetPosition(0, 0, false);
        unsigned int count = 0;
        ASSERT_EQ(file.Read(count), 0);
        EXPECT_LE(count, kzvChatLogLimit);
    }
    stop = true;
    writer.join();
}

TEST(ChatLogDisplay, SystemOwnAndOthersLines)
{
    // An empty sender marks a system line, the player's own name gets angle brackets and another
    // name square ones. The "/t" stays as typed.
    EXPECT_EQ(ZVChatLogDisplayLine(Line("", "Saved."), "Anna"), "  - Saved.");
    EXPECT_EQ(ZVChatLogDisplayLine(Line("Anna", "hi"), "Anna"), "  <Anna> hi");
    EXPECT_EQ(ZVChatLogDisplayLine(Line("Bert", "/t[x]"), "Anna"), "  [Bert] /t[x]");
}

} // namespace
