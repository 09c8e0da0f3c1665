/*
 * Tests a set of bit flags held in 32-bit words: sizing and filling, setting and testing single
 * bits, merging two sets, and the saved form. The rules they pin down are that bits past the count
 * stay clear, that indexes beyond the held words are ignored, and that a failed read leaves the
 * set as it was.
 */
#include "halvenmoor/units/ZVFlagSet.h"

#include <gtest/gtest.h>

#include "corvane/network/NEWire.h"

TEST(ZVFlagSet, ResizeHoldsWholeWordsAndFillStopsAtTheBitCount)
{
    struct Case {
        uint32_t bits;
        uint32_t words;
    };
    // Words are the bit count divided by 32, rounded up: 33 needs 2 and 65 needs 3. The last case
    // asks for too much and is cut to the limit.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{21, 1}, Case{32, 1}, Case{33, 2}, Case{60, 2}, Case{65, 3},
                         Case{ZVFlagSet::kMaxBits + 100, ZVFlagSet::kMaxWords}}) {
        ZVFlagSet set(c.bits, true);
        EXPECT_EQ(set.GetWordCount(), c.words) << c.bits;
        EXPECT_EQ(set.CountSet(), std::min(c.bits, ZVFlagSet::kMaxBits)) << c.bits;
        set.Fill(false);
        EXPECT_FALSE(set.Any());
    }
    ZVFlagSet set(65, true);
    EXPECT_EQ(set.GetWord(2), 1u); // bit 64 only
}

TEST(ZVFlagSet, BitsLiveInWordNDiv32ModuloTheWordLimit)
{
    ZVFlagSet set(65);
    set.Set(0);
    set.Set(31);
    set.Set(54);
    set.Set(64);
    EXPECT_EQ(set.GetWord(0), 0x80000001u);
    // 54 = 32 + 22, so bit 22 of word 1.
    EXPECT_EQ(set.GetWord(1), 1u << 22);
    EXPECT_EQ(set.GetWord(2), 1u);
    EXPECT_TRUE(set.Test(54));
    EXPECT_FALSE(set.Test(55));
    // Word index wraps at 256: bit 8192 + 54 names bit 54.
    EXPECT_TRUE(set.Test(8192 + 54));
    set.Clear(54);
    EXPECT_FALSE(set.Test(54));

    // Bits past the words held are never touched.
    set.Set(96);
    set.Set(5000);
    EXPECT_FALSE(set.Test(96));
    EXPECT_EQ(set.CountSet(), 3u);
    ZVFlagSet empty;
    empty.Set(3);
    EXPECT_FALSE(empty.Test(3));
}

TEST(ZVFlagSet, MergeOrsOnlyBelowTheSmallerCount)
{
    ZVFlagSet summary(21);
    ZVFlagSet classFlags(65);
    classFlags.Set(3);
    classFlags.Set(40); // beyond the summary's 21 bits
    summary.Set(7);
    summary.Merge(classFlags);
    EXPECT_TRUE(summary.Test(3));
    EXPECT_TRUE(summary.Test(7));
    EXPECT_FALSE(summary.Test(40));
    EXPECT_EQ(summary.CountSet(), 2u);
}

TEST(ZVFlagSet, SavedFormRoundTripsAndRejectsShortOrOversizedInput)
{
    ZVFlagSet set(60);
    set.Set(9);
    set.Set(59);
    std::vector<unsigned char> bytes(set.SaveSize());
    NEWireWriter out(bytes.data(), uint32_t(bytes.size()));
    set.Write(out);
    ASSERT_FALSE(out.GetOverflowed());
    // Two bytes of bit count and two words of four bytes each.
    ASSERT_EQ(out.GetPosition(), 10u);

    ZVFlagSet back;
    NEWireReader in(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back, set);

    ZVFlagSet kept(5);
    kept.Set(1);
    NEWireReader cut(bytes.data(), uint32_t(bytes.size() - 1));
    EXPECT_FALSE(kept.Read(cut));
    EXPECT_TRUE(cut.GetFailed());
    EXPECT_EQ(kept.GetBitCount(), 5u);
    EXPECT_TRUE(kept.Test(1));

    // Announces 65535 bits with only four bytes behind the count.
    const unsigned char huge[] = {0xff, 0xff, 0, 0, 0, 0};
    NEWireReader hostile(huge, sizeof huge);
    EXPECT_FALSE(kept.Read(hostile));
    EXPECT_EQ(kept.GetBitCount(), 5u);
}
