/*
 * Runs mark-up text through the UI text parsers and layout functions, using a font whose
 * characters are 10 pixels wide so that widths and breaks can be worked out by hand. A UITOParser
 * pairs a tag parser with a line parser and fills an array of lines, whose pieces carry a text, a
 * tag and a style. Describe flattens such an array into one string for the table-driven cases. The
 * last tests write a string table to a temporary folder and parse texts that refer to its entries
 * by number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextLayout.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

std::string S(const UWideString& s) { return static_cast<const char*>(s); }

struct TextFixture : ::testing::Test {
    Display display;
    Fonts fonts; // 10 pixels a character
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIStyledText defaultText;
    TextFixture()
    {
        UIFont* font = fonts.FindOrCreateFont("Sans", 20, 0, 0);
        defaultText.SetFont(font);
        // Gives up the reference that came with FindOrCreateFont; defaultText has the font by now,
        // and later tests read it back with GetFont.
        font->Dereference();
        display.textures["icon"] = {32, 32};
    }
    std::unique_ptr<UITOParser> Parser(int kind, bool multiLine)
    {
        UITOPGETextParser* text = kind == 0   ? static_cast<UITOPGETextParser*>(new UITOPDefaultGETextParser(&manager))
                                  : kind == 1 ? static_cast<UITOPGETextParser*>(new UITOPBasicGETextParser(&manager))
                                              : new UITOPAdvancedGETextParser(&manager);
        UITOPLineParser* lines = multiLine ? static_cast<UITOPLineParser*>(new UITOPMultiLineParser())
                                           : new UITOPSingleLineParser();
        return std::make_unique<UITOParser>(text, lines);
    }
    // The width also picks the line parser: the default of 10000 means single-line, anything
    // smaller multi-line. A test that wants newlines split but nothing wrapped passes a large
    // width such as 9999.
    UITOLineArray Parse(int kind, const char* source, float width = 10000.0f)
    {
        UITOLineArray lines;
        Parser(kind, width < 10000.0f)->ParseText(&defaultText, &manager, GERectangle(0.0f, 0.0f, width, 100.0f), source, lines);
        return lines;
    }
};

// "text|tag" per piece, pieces joined by ";", lines by "//".
std::string Describe(const UITOLineArray& lines)
{
    std::string out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) out += " // ";
        for (size_t p = 0; p < lines[l].mTexts.size(); ++p) {
            if (p > 0) out += "; ";
            out += S(lines[l].mTexts[p].mText.GetText()) + "|" + S(lines[l].mTexts[p].mTag);
        }
    }
    return out;
}

using UITextParser = TextFixture;

TEST_F(UITextParser, MarkUpBecomesStyledPieces)
{
    // A tag that is malformed or out of range stays in the text as typed and leaves the tag half
    // empty: /r255 is taken, /r300 is not. A doubled slash stands for one: a//b gives the piece a,
    // then a piece with tag / and text /b, so tag plus text still spell the source. Inside
    // /np[...] a single slash is literal too, and /np itself is not kept in the tag.
    struct Case {
        int parser; // 0 default, 1 basic, 2 advanced
        const char* source;
        const char* expected;
    } cases[] = {
        {1, "plain text", "plain text|"},
        {1, "/r255/g0/b0Red", "Red|/r255/g0/b0"},
        {1, "a//b", "a|; /b|/"},
        {1, "one /bktwo", "one |; two|/bk"},
        {1, "/fs12big", "big|/fs12"},
        {2, "/fs12big", "big|/fs12"},
        {1, "/z", "/z|"},
        {1, "/r300", "/r300|"},
        {1, "/r", "/r|"},
        {1, "/o101x", "/o101x|"},
        {1, "/np[a/b]", "a|; /b|/"},
        {1, "/np[a//b]", "a|; /b|/"},
        {1, "/npgone", "gone|"},
        {1, "/f[Serif]face", "face|/f[Serif]"},
        {1, "/f[Serif", "/f[Serif|"},
        {1, "/tb[icon]r0#0#16#16#pic", "pic|/tb[icon]r0#0#16#16#"},
        {1, "/t[missing]x", "x|/t[missing]"},
        {1, "/co50/cw25/arright", "right|/co50/cw25/ar"},
        {2, "/fs0x", "/fs0x|"},
        {2, "/fs257x", "/fs257x|"},
        {2, "/fp1#0#x", "/fp1#0#x|"},
        {2, "/fp1#2#x", "/fp1#2#x|"},
        {2, "/fp1#30#x", "x|/fp1#30#"},
        {0, "/r255red//", "/r255red//|"},
        {1, "trailing/", "trailing/|"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Parse(c.parser, c.source)), c.expected) << c.source;
}

TEST_F(UITextParser, TagsSetTheStyleOfTheirPiece)
{
    // Makes four pieces: Red, half, the picture and x. Tags written before a text collect on that
    // text's piece, but the picture closes its own, so /avc and the tags after it style the x.
    UITOLineArray lines = Parse(1, "/r255/g0/b0Red/fd/o50half/tb[icon]r0#0#16#16#/avc/co50/cw25/f[Serif]/fbx");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<UITOPiece>& p = lines[0].mTexts;
    ASSERT_EQ(p.size(), 4u); // a piece with a picture takes no further tags
    EXPECT_NEAR(p[0].mText.GetFgColor().GetRed(), 1.0f, 1e-6);
    EXPECT_EQ(p[0].mText.GetFgColor().GetGreen(), 0.0f);
    EXPECT_NEAR(p[1].mText.GetOpacity(), 0.5f, 1e-6);
    EXPECT_EQ(p[1].mText.GetFgColor().GetGreen(), 1.0f); // /fd went back to the default
    EXPECT_EQ(S(p[2].mText.GetBitmap()), "icon");
    const UIStyledText& last = p[3].mText;
    EXPECT_EQ(S(last.GetBitmap()), "");
    EXPECT_EQ(last.GetAlignment(), UIStyledText::kLeft | UIStyledText::kMiddle);
    EXPECT_FLOAT_EQ(last.GetXStartPixelOffset(), 0.5f);
    EXPECT_FLOAT_EQ(last.GetMaxWidthPercent(), 0.25f);
    ASSERT_NE(last.GetFont(), nullptr);
    EXPECT_EQ(S(last.GetFont()->GetName()), "Serif");
    EXPECT_EQ(last.GetFont()->GetStyle(), 1u);

    UITOLineArray pictured = Parse(1, "/tb[icon]r0#0#16#16#");
    const UIStyledText& picture = pictured[0].mTexts[0].mText;
    EXPECT_EQ(S(picture.GetBitmap()), "icon");
    EXPECT_TRUE(picture.GetFlag(UIStyledText::kBackgroundBitmap));
    EXPECT_EQ(picture.GetTextureRect(), GERectangle(0.0f, 0.0f, 16.0f, 16.0f));
    // A source rectangle may be given in part: left is 4, the -1 yields a top of 0, and the two
    // absent values come from the 32 by 32 size the fixture registers for icon.
    UITOLineArray partial = Parse(1, "/t[icon]r4#-1#");
    EXPECT_EQ(partial[0].mTexts[0].mText.GetTextureRect(), GERectangle(4.0f, 0.0f, 32.0f, 32.0f));
}

TEST_F(UITextParser, MasksConsumeTagsTheyDoNotAllow)
{
    UITOPBasicGETextParser parser(&manager);
    // Both masks lack bit 0x04, and under either one /al and /r10 vanish from the text, which
    // reads xy.
    for (unsigned long mask : {0x00ul, 0xFBul}) {
        UITOLine line;
        parser.ParseGEText("/alx/r10y", &defaultText, &manager, line, mask);
        EXPECT_EQ(line.mTexts[0].mText.GetAlignment(), 9u) << mask;
        EXPECT_EQ(S(line.GetText()), "xy") << mask;
    }
    UITOLine noPictures;
    // 0xDF lacks only bit 0x20. Here the picture tag is not swallowed but stays in the text as
    // typed.
    parser.ParseGEText("/t[icon]x", &defaultText, &manager, noPictures, 0xDF);
    EXPECT_EQ(S(noPictures.GetText()), "/t[icon]x");
}

TEST_F(UITextParser, UnparsingGivesTheSourceBack)
{
    const char* sources[] = {"plain", "/r255/g0/b0Red and /bkblue", "a//b//c", "/co50/cw50left/ar right",
                             "two words\nand more words that wrap", "/z stays", "line one\n\nline three"};
    for (const char* source : sources) {
        // At 95 pixels nine characters fit, so the longer sources wrap. Tag plus text still
        // restores them, because a wrapped remainder gets no second copy of its tag and a newline
        // moves into the tag of the line after it.
        for (float width : {10000.0f, 95.0f}) {
            auto parser = Parser(1, width < 10000.0f);
            UITOLineArray lines;
            parser->ParseText(&defaultText, &manager, GERectangle(0.0f, 0.0f, width, 100.0f), source, lines);
            UWideString back;
            parser->UnparseText(lines, back);
            EXPECT_EQ(S(back), source) << "width " << width;
        }
    }
}

TEST_F(UITextParser, MultiLineWrapsAtSpacesAndNewlines)
{
    // A line breaks after the last space that fits, and that space stays on the upper line. A word
    // without spaces is cut at the width: 45 pixels hold four characters of abcdefghij. One
    // character is placed even where none fits, as with x in 5 pixels, so the parser still moves
    // forward.
    struct Case {
        const char* source;
        float width;
        const char* expected;
    } cases[] = {
        {"hello world", 200.0f, "hello world|"},
        {"hello world", 95.0f, "hello | // world|"},
        {"two words\nmore words", 200.0f, "two words| // more words|\n"},
        {"abcdefghij", 45.0f, "abcd| // efgh| // ij|"},
        {"/r255red blue", 65.0f, "red |/r255 // blue|"},
        {"x", 5.0f, "x|"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Parse(1, c.source, c.width)), c.expected) << c.source << " at " << c.width;

    UITOLineArray lines = Parse(1, "ab cd", 45.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].mMaxHeight, 20u);
    ASSERT_EQ(lines[0].mColumnWidths.size(), 1u);
    // The space kept at the break counts: three characters of 10 pixels.
    EXPECT_EQ(lines[0].mColumnWidths[0], 30u);
}

using UITextLayoutFunctions = TextFixture;

TEST_F(UITextLayoutFunctions, StringCutOffIndex)
{
    UIFont* font = defaultText.GetFont();
    // The result is the number of characters that go on the first line. In 85 pixels eight
    // characters of hello world fit, but with spaces set the cut falls back to 6, just after the
    // space. If not even one character fits, as with abcdef in 5 pixels, the whole length comes
    // back. A newline stops the count at its own index unless newlines is false. A carriage return
    // takes no width, so a and b fill 20 pixels exactly.
    struct Case {
        const char* text;
        unsigned long width;
        bool spaces, newlines;
        unsigned long expected;
    } cases[] = {
        {"", 100, true, true, 0},
        {"hello world", 85, true, true, 6},
        {"abcdef", 35, true, true, 3},
        {"abcdef", 5, true, true, 6},
        {"ab\ncd", 1000, true, true, 2},
        {"ab\ncd", 1000, true, false, 5},
        {"\tx", 1000, true, true, 2},
        {"\tx", 35, true, true, 2},
        {"a\rb", 20, true, true, 3},
        {"hello world", 85, false, true, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIGetStringCutOffIndex(c.text, font, c.width, c.spaces, c.newlines), c.expected)
            << "'" << c.text << "' in " << c.width;
}

TEST_F(UITextLayoutFunctions, LinesAndRectangles)
{
    std::vector<UWideString> lines;
    UICreateMultilineTextFromString("ab\ncd", defaultText.GetFont(), 1000, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(S(lines[0]), "ab");
    EXPECT_EQ(S(lines[1]), "cd");
    lines.clear();
    UICreateMultilineTextFromString("one two three", defaultText.GetFont(), 65, lines);
    EXPECT_EQ(lines.size(), 3u);

    UITOLineArray none;
    EXPECT_EQ(UIGetMaxWidthFromLineArray(none, GERectangle(0.0f, 0.0f, 99.0f, 99.0f), 0, 5), 0u);
    UITOLineArray two = Parse(1, "abc\nabcdef", 1000.0f);
    two = Parse(1, "abc\nabcdef", 9999.0f);
    // A range that starts past its end has width 0, while an end of 9 on two lines stops at the
    // last one.
    EXPECT_EQ(UIGetMaxWidthFromLineArray(two, GERectangle(0.0f, 0.0f, 99.0f, 99.0f), 1, 0), 0u);
    EXPECT_EQ(UIGetMaxWidthFromLineArray(two, GERectangle(0.0f, 0.0f, 99.0f, 99.0f), 0, 9), 60u);

    GERectangle out;
    // The margins 2 and 3 count on both sides: right is 10 + 60 + 2 * 2 = 74, bottom is 10 + 2 *
    // 20 + 2 * 3 = 56.
    EXPECT_TRUE(UICreateRectangleToFitLineArray(two, GE2DPoint(10, 10), GERectangle(0.0f, 0.0f, 799.0f, 599.0f), out, 2, 3));
    EXPECT_EQ(out, GERectangle(10.0f, 10.0f, 74.0f, 56.0f));
    // Two lines of 20 need 40 pixels and the bounds offer 30, so the call returns false but still
    // delivers a rectangle cut to the bounds.
    EXPECT_FALSE(UICreateRectangleToFitLineArray(two, GE2DPoint(0, 0), GERectangle(0.0f, 0.0f, 100.0f, 30.0f), out, 0, 0));
    EXPECT_EQ(out.GetBottom() - out.GetTop(), 30.0f);
}

} // namespace

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"

namespace {

TEST(UITextSubstitutions, StringTableTextsNestAndASelfReferenceEnds)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("uistrings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before UResourceFile is made from the Language.dll name beside it.
    std::ofstream(folder / "Language.str", std::ios::binary)
        << "language\t0x0409\ncodepage\t65001\n1\t/g0Red\n2\t/string1# and more\n3\tloop /string3#\n";
    UResourceFile strings(FSFileSpec(UWideString((folder / "Language.dll").string().c_str())));
    Display display;
    Fonts fonts;
    UIManager manager(&display, nullptr, 2, 32, &strings, 0);
    UIFont* font = fonts.FindOrCreateFont("Sans", 20, 0, 0);
    UIStyledText style(font);
    font->Dereference();

    UITOParser parser(new UITOPBasicGETextParser(&manager), new UITOPSingleLineParser());
    UITOLineArray lines;
    // String 2 pulls in string 1, so the text becomes "/g0Red and more!" and the /g0 from the
    // inner string still colours the piece.
    parser.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 999.0f, 99.0f), "/string2#!", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(S(lines[0].GetText()), "Red and more!");
    EXPECT_NEAR(lines[0].mTexts[0].mText.GetFgColor().GetGreen(), 0.0f, 1e-6);
    // The pieces hold the substituted text and no longer the /string2# of the source, so it cannot
    // be rebuilt from them.
    EXPECT_FALSE(parser.GetCanUnparseText());

    UITOLineArray loop;
    parser.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 999.0f, 99.0f), "/string3#", loop);
    EXPECT_EQ(S(loop[0].GetText()).rfind("loop loop ", 0), 0u);

    // Despite its name this parser uses the same manager and table; only entry 99 is absent, and
    // "Bad String" takes its place.
    UITOParser noStrings(new UITOPBasicGETextParser(&manager), new UITOPSingleLineParser());
    UITOLineArray missing;
    noStrings.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 999.0f, 99.0f), "a/string99#b", missing);
    EXPECT_EQ(S(missing[0].GetText()), "aBad Stringb");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A text that names itself ten times would expand 10^8 times through eight
// levels; the substitutions of one text are bounded in count and length.
TEST(UITextSubstitutions, ASelfMultiplyingTextIsBounded)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("uistrings_bomb_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // One x followed by ten references to the same string: each substitution adds exactly one x,
    // so the length of the result counts the substitutions.
    std::string bomb = "4\tx";
    for (int i = 0; i < 10; ++i) bomb += "/string4#";
    std::ofstream(folder / "Language.str", std::ios::binary)
        << "language\t0x0409\ncodepage\t65001\n" << bomb << "\n5\tok\n";
    UResourceFile strings(FSFileSpec(UWideString((folder / "Language.dll").string().c_str())));
    Display display;
    Fonts fonts;
    UIManager manager(&display, nullptr, 2, 32, &strings, 0);
    UIFont* font = fonts.FindOrCreateFont("Sans", 20, 0, 0);
    UIStyledText style(font);
    font->Dereference();
    UITOPBasicGETextParser expander(&manager);
    UWideString expanded;
    // Called directly to see the expanded text before it is cut into pieces. References left over
    // at the limit leave nothing behind, as the result is x throughout.
    expander.PreprocessString(UWideString("/string4#"), expanded);
    EXPECT_EQ(S(expanded), std::string(kuiMaxSubstitutionsPerText, 'x')) << "one x per substitution made";
    UITOParser parser(new UITOPBasicGETextParser(&manager), new UITOPSingleLineParser());
    UITOLineArray lines;
    parser.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 999.0f, 99.0f), "/string4#", lines);
    ASSERT_EQ(lines.size(), 1u);
    // The bound is per text: the next text substitutes again.
    UITOLineArray next;
    parser.ParseText(&style, &manager, GERectangle(0.0f, 0.0f, 999.0f, 99.0f), "/string5#", next);
    EXPECT_EQ(S(next[0].GetText()), "ok");
    std::filesystem::remove_all(folder);
}

} // namespace
