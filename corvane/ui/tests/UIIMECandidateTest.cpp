// The candidate window: placement beside the window's edges, paging with the
// selection, numbering, widths cut to the window and damaged lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvane/ui/UIIMECandidate.h"
#include "corvane/ui/UIStyledText.h"
#include "UITestSupport.h"

namespace {

std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Lines 20 high, characters 10 wide; the window is 800 x 600.
struct CandidateFixture : ::testing::Test {
    uitest::Fonts fonts;
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
    const GERectangle window{0.0f, 0.0f, 800.0f, 600.0f};
    UIIMECandidate box{nullptr, 0.2f, 0.35f, font};
    ~CandidateFixture() override { font->Dereference(); }
    static std::vector<UWideString> Words(int n)
    {
        std::vector<UWideString> out;
        for (int i = 0; i < n; ++i) out.emplace_back(("w" + std::to_string(i)).c_str());
        return out;
    }
};

TEST_F(CandidateFixture, PlacedBelowShiftedLeftOrAbove)
{
    struct Case {
        GERectangle control;
        GERectangle expected;
    };
    const Case cases[] = {
        // Room below: from the control's bottom + 1 to 0.2 of the window below its top.
        {GERectangle(100, 100, 300, 120), GERectangle(100, 121, 380, 220)},
        // Near the right edge: the box keeps its 280 pixels and ends at the edge.
        {GERectangle(700, 100, 790, 120), GERectangle(520, 121, 800, 220)},
        // Near the bottom: above, ending one pixel over the control's top.
        {GERectangle(100, 550, 300, 570), GERectangle(100, 429, 380, 549)},
    };
    for (const Case& c : cases) {
        box.OpenCandidateWindow(window, c.control);
        const GERectangle& r = box.GetIMECandidateRectangle();
        EXPECT_FLOAT_EQ(r.GetLeft(), c.expected.GetLeft());
        EXPECT_FLOAT_EQ(r.GetTop(), c.expected.GetTop());
        EXPECT_FLOAT_EQ(r.GetRight(), c.expected.GetRight());
        EXPECT_FLOAT_EQ(r.GetBottom(), c.expected.GetBottom());
    }
    // The page size told is that of the box held before this opening.
    EXPECT_EQ(box.GetToldPageSize(), 4u);
}

TEST_F(CandidateFixture, SelectionTwelveOnAPageOfFive)
{
    // From 20 to 120: five lines of 20.
    box.OpenCandidateWindow(window, GERectangle(100, 0, 300, 19));
    ASSERT_EQ(box.GetPageSize(), 5u);
    const std::vector<unsigned char> list = UIIMECandidateList::Build(Words(20), 12);
    box.SetCandidateList(list.data(), 100.0f);
    std::vector<std::string> expected;
    char number[16];
    for (int k = 10; k < 15; ++k) {
        std::snprintf(number, sizeof number, "%2d: ", k + 1);
        expected.push_back(number + std::string("w") + std::to_string(k));
    }
    std::vector<std::string> lines;
    for (const UWideString& l : box.GetIMECandidateStrings()) lines.push_back(S(l));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(box.GetSelectedRow(), 2);
    // "11: w10" is 7 characters, 70 pixels, and 4 more.
    EXPECT_FLOAT_EQ(box.GetIMECandidateRectangle().GetLeft(), 100.0f);
    EXPECT_FLOAT_EQ(box.GetIMECandidateRectangle().GetRight(), 174.0f);

    // The first page pads one-digit numbers with a blank.
    const std::vector<unsigned char> first = UIIMECandidateList::Build(Words(3), 0);
    box.SetCandidateList(first.data(), 100.0f);
    ASSERT_EQ(box.GetIMECandidateStrings().size(), 3u);
    EXPECT_EQ(S(box.GetIMECandidateStrings()[0]), " 1: w0");
    box.CopyData();
    EXPECT_FLOAT_EQ(box.GetIMECopyCandidateRectangle().GetRight(), box.GetIMECandidateRectangle().GetRight());
}

TEST_F(CandidateFixture, LineWiderThanTheWindowIsCutAndStartsAtZero)
{
    box.OpenCandidateWindow(window, GERectangle(100, 0, 300, 20));
    const std::vector<unsigned char> list = UIIMECandidateList::Build({UWideString(std::string(100, 'x').c_str())}, 0);
    box.SetCandidateList(list.data(), 300.0f);
    EXPECT_FLOAT_EQ(box.GetIMECandidateRectangle().GetLeft(), 0.0f);
    EXPECT_FLOAT_EQ(box.GetIMECandidateRectangle().GetRight(), 800.0f);
}

TEST_F(CandidateFixture, DamagedListsAndALowBoxShowWhatFits)
{
    box.OpenCandidateWindow(window, GERectangle(100, 0, 300, 20));
    std::vector<unsigned char> list = UIIMECandidateList::Build(Words(4), 1);
    struct Case {
        const char* what;
        size_t size;
        void (*damage)(std::vector<unsigned char>&);
        size_t lines;
    };
    const Case cases[] = {
        {"whole", 0, [](std::vector<unsigned char>&) {}, 4},
        {"count past the strings", 0, [](std::vector<unsigned char>& l) { l[8] = 0xFF; l[9] = 0xFF; }, 4},
        {"first offset past the list", 0, [](std::vector<unsigned char>& l) { l[27] = 0x7F; }, 0},
        {"last string unterminated", 0, [](std::vector<unsigned char>& l) { l.back() = 'z'; }, 3},
        {"shorter than its header", 20, [](std::vector<unsigned char>&) {}, 0},
        {"size field past the buffer", 0, [](std::vector<unsigned char>& l) { l[3] = 0x7F; }, 4},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> damaged = list;
        c.damage(damaged);
        box.SetCandidateList(damaged.data(), c.size != 0 ? c.size : damaged.size(), 100.0f);
        EXPECT_EQ(box.GetIMECandidateStrings().size(), c.lines) << c.what;
    }
    // A box lower than a line pages by one.
    UIIMECandidate low(nullptr, 0.01f, 0.35f, font);
    low.OpenCandidateWindow(window, GERectangle(100, 0, 300, 2));
    EXPECT_EQ(low.GetPageSize(), 1u);
    const std::vector<unsigned char> three = UIIMECandidateList::Build(Words(3), 2);
    low.SetCandidateList(three.data(), three.size(), 100.0f);
    ASSERT_EQ(low.GetIMECandidateStrings().size(), 1u);
    EXPECT_EQ(S(low.GetIMECandidateStrings()[0]), " 3: w2");
    EXPECT_EQ(low.GetSelectedRow(), 0);
}

} // namespace
