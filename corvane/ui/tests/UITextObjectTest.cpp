#include <gtest/gtest.h>

#include <string>

#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

std::string S(const UWideString& s) { return static_cast<const char*>(s); }

struct TextObjectFixture : ::testing::Test {
    // The order of these members matters: the manager takes the display's address, and destruction
    // runs in reverse, so the style and the manager go before the fonts and the display they were
    // built on.
    Display display;
    Fonts fonts;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIStyledText style;
    TextObjectFixture()
    {
        UIFont* font = fonts.FindOrCreateFont("Sans", 20, 0, 0);
        style.SetFont(font);
        font->Dereference();
    }
    // The result points at the fixture's style and manager and must not outlive them. The default
    // alignment 9 is 1 | 8, left and top.
    std::unique_ptr<UITextObject> Make(GERectangle rect, unsigned long alignment = 9)
    {
        return std::make_unique<UITextObject>(
            rect, &style, &manager, new UITOParser(new UITOPBasicGETextParser(&manager), new UITOPMultiLineParser()),
            alignment);
    }
};

using UITextObjectTest = TextObjectFixture;

TEST_F(UITextObjectTest, AppendingContinuesTheLastLineAndKeepsTheHeightsSummed)
{
    auto text = Make(Rect(0, 0, 200, 100));
    text->SetText("ab");
    // False continues the last line, true starts a new one. That is why the height stays at 20
    // here and becomes 40 after "ef".
    text->AppendText("cd", false);
    ASSERT_EQ(text->GetLineCount(), 1u);
    UWideString line;
    text->GetText(line, 0);
    EXPECT_EQ(S(line), "abcd");
    EXPECT_EQ(text->GetTotalPixelHeight(), 20u);
    text->AppendText("ef", true);
    EXPECT_EQ(text->GetLineCount(), 2u);
    EXPECT_EQ(text->GetTotalPixelHeight(), 40u);
    text->DeleteLine(0);
    EXPECT_EQ(text->GetTotalPixelHeight(), 20u);
    UWideString source;
    text->GetUnparsedText(source);
    EXPECT_EQ(S(source), "ef");
    // No scroll strategy was set, so the wheel has nothing to move and the result is 9.
    EXPECT_EQ(text->MouseWheelTurned(1), 9);
    text->DeleteAllText();
    // Runs on an empty text, where there is no piece left to recolour.
    text->ChangeColor(GEColor(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(text->GetLineCount(), 0u);
    EXPECT_EQ(text->GetMaxWidth(), 0u);
}

TEST_F(UITextObjectTest, OnlyWholeLinesAreCopiedUnlessClippedTextIsDrawn)
{
    auto text = Make(Rect(0, 0, 200, 50));
    text->SetText("one\ntwo\nthree\nfour");
    EXPECT_EQ(text->GetNumberOfLinesDisplayed(), 2u);
    // The lines now start at -10, 10, 30 and 50 in a height of 50. Only "two" and "three" fit
    // whole, so the copy begins with "two".
    text->SetPixelOffset(-10);
    EXPECT_EQ(text->GetNumberOfLinesDisplayed(), 2u); // line 0 sticks out at the top
    text->CopyData();
    ASSERT_EQ(text->GetCopiedLineArray().size(), 2u);
    EXPECT_EQ(S(text->GetCopiedLineArray()[0].GetText()), "two");
    text->SetDrawClippedText(true);
    EXPECT_EQ(text->GetNumberOfLinesDisplayed(), 3u); // the walk ends at the bottom
    text->SetDrawLineNum(3);
    text->SetPixelOffset(0);
    EXPECT_EQ(text->GetNumberOfLinesDisplayed(), 1u);

    unsigned long line = 0;
    EXPECT_TRUE(text->GetLineFromMousePosition(GE2DPoint(5, 25), line));
    EXPECT_EQ(line, 1u);
    // The height would match a row, but x 500 lies outside the 200-pixel width.
    EXPECT_FALSE(text->GetLineFromMousePosition(GE2DPoint(500, 25), line));
}

TEST_F(UITextObjectTest, DrawsEachPieceWhereItsAlignmentPutsIt)
{
    UIForm form(1, 1, &manager, 1, false);
    form.GetEntityGroup(0)->Enable();
    TestControl owner(1, Rect(0, 0, 200, 100), &form, 0);
    // Bottom is 100 - 20 = 80. Right is 199 - 30 = 169. Centred gives (199 - 40) / 2 = 79.5 across
    // and (100 - 20) / 2 = 40 down. With "/co50" in front, "ab" starts at 100, half of the
    // 200-pixel width.
    struct Case {
        const char* source;
        unsigned long alignment;
        GE2DPoint expected;
    } cases[] = {
        {"abc", 9, {0.0f, 0.0f}},
        {"abc", 32 | 1, {0.0f, 80.0f}},
        // The column is 200 pixels wide (right - left), its last pixel 199.
        {"abc", 4 | 8, {169.0f, 0.0f}},
        {"abcd", 2 | 16, {79.5f, 40.0f}},
        {"/co50ab", 9, {100.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        auto text = Make(Rect(0, 0, 200, 100), c.alignment);
        text->SetText(c.source);
        text->CopyData();
        // Only the locations are cleared because only they are read; the other text vectors keep
        // the entries of earlier cases.
        display.textLocations.clear();
        text->DrawTextA(&owner);
        ASSERT_FALSE(display.textLocations.empty()) << c.source;
        EXPECT_EQ(display.textLocations.back(), c.expected)
            << c.source << " " << c.alignment << ": " << display.textLocations.back().GetX() << ","
            << display.textLocations.back().GetY();
    }
}

} // namespace
