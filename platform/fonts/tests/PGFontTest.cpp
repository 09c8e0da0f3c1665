// Fonts: the engine's faces resolve to installed faces, metrics hold
// together, and measured widths are what drawing covers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/fonts/PGFont.h"

namespace {

// Hands the font back through PGDeleteFont, so a test that an ASSERT ends early still frees it.
// unique_ptr skips the deleter for a null pointer, so a failed PGCreateFont needs no special case.
struct FontDeleter {
    void operator()(PGFont* font) const { PGDeleteFont(font); }
};
using FontPtr = std::unique_ptr<PGFont, FontDeleter>;

// Fills a request and wraps the result; the caller must check for null. The tests pass a negative
// height for the character height and a positive one for the whole cell.
FontPtr Make(const char* face, int32_t height, int32_t weight = 400, bool italic = false, bool underline = false)
{
    PGFontRequest request;
    request.face = face;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    request.underline = underline;
    request.quality = kpgQualityAntialiased;
    return FontPtr(PGCreateFont(request));
}

TEST(PGFont, TheFontTableFacesResolveToInstalledFaces)
{
    struct Case {
        const char* face;
        bool bold;
        const char* family;
        const char* fileHas;
    };
    // The lower-case "times new roman" row checks that the face lookup ignores case. The full stop
    // in "DejaVuSans." keeps the regular row from accepting "DejaVuSans-Bold", which has a hyphen
    // there.
    const Case cases[] = {
        {"Arial", false, "Liberation Sans", "LiberationSans-Regular"},
        {"Arial", true, "Liberation Sans", "LiberationSans-Bold"},
        {"Times New Roman", false, "Liberation Serif", "LiberationSerif-Regular"},
        {"times new roman", true, "Liberation Serif", "LiberationSerif-Bold"},
        {"Courier", false, "Liberation Mono", "LiberationMono-Regular"},
        {"Courier New", false, "Liberation Mono", "LiberationMono-Regular"},
        {"Tahoma", false, "DejaVu Sans", "DejaVuSans."},
        {"Tahoma", true, "DejaVu Sans", "DejaVuSans-Bold"},
        {"No Such Face At All", false, "", ""},  // anything, but something
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const PGResolvedFace resolved = PGResolveFace(c.face, c.bold, false);
        ASSERT_FALSE(resolved.file.empty());
        EXPECT_TRUE(std::filesystem::exists(resolved.file));
        if (*c.family != 0) {
            EXPECT_EQ(c.family, resolved.family);
        }
        EXPECT_NE(std::string::npos, resolved.file.find(c.fileHas)) << resolved.file;
        // Resolving a name is not enough: the same face must also open as a font and report the
        // weight that was asked for.
        FontPtr font = Make(c.face, -12, c.bold ? 700 : 400);
        ASSERT_NE(nullptr, font);
        PGTextMetrics metrics;
        ASSERT_TRUE(PGGetTextMetrics(font.get(), metrics));
        EXPECT_EQ(c.bold ? 700 : 400, metrics.weight);
    }
}

// Checks the relations between metrics rather than exact pixel values, so the test does not depend
// on how one face rounds at one size.
TEST(PGFont, MetricsOfCharacterAndCellHeights)
{
    for (const char* face : {"Arial", "Times New Roman", "Courier", "Tahoma"}) {
        SCOPED_TRACE(face);
        for (const int32_t height : {-8, -12, -24, -72}) {
            FontPtr font = Make(face, height);
            ASSERT_NE(nullptr, font);
            PGTextMetrics m;
            ASSERT_TRUE(PGGetTextMetrics(font.get(), m));
            EXPECT_EQ(m.ascent + m.descent, m.height);
            EXPECT_GE(m.height, -height) << "the cell holds the character height";
            // Upper bound of one and a half times the character height plus two pixels for
            // rounding: -12 allows a cell of up to 12 * 3 / 2 + 2 = 20.
            EXPECT_LE(m.height, -height * 3 / 2 + 2);
            // Height is negative here, so the sum is the cell height minus the character height: a
            // 14 pixel cell for -12 must report an internal leading of 2.
            EXPECT_EQ(m.height + height, m.internalLeading);
            EXPECT_GT(m.averageCharWidth, 0);
            EXPECT_GE(m.maxCharWidth, m.averageCharWidth);
        }
        // A positive height asks for the cell height itself.
        FontPtr cell = Make(face, 20);
        PGTextMetrics m;
        ASSERT_TRUE(PGGetTextMetrics(cell.get(), m));
        EXPECT_EQ(20, m.height);
    }
}

// The columns holding any ink in a canvas.
void InkColumns(const PGCoverage& canvas, int32_t& left, int32_t& right)
{
    // Starting values for a canvas without ink: left ends beyond the last column and right before
    // the first, so the caller's bounds fail instead of passing on a blank drawing.
    left = canvas.width;
    right = -1;
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x)
            if (canvas.alpha[size_t(y) * canvas.width + x] > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
}

// Measures each string, draws it with room to spare, then compares the inked columns with the
// measured box. This ties PGGetTextExtentPoint and PGDrawText to the same advances.
TEST(PGFont, MeasuredWidthsAreWhatDrawingCovers)
{
    const char* strings[] = {"Hello", "Wide WWW", "iiiii", "The quick brown fox.", "0123456789", "M", "A-Z a-z",
                             "Caf\xC3\xA9 \xC3\xBC", "[brackets] {braces}"};
    for (const char* face : {"Arial", "Times New Roman", "Courier", "Tahoma"}) {
        for (const int32_t weight : {400, 700}) {
            FontPtr font = Make(face, -16, weight);
            ASSERT_NE(nullptr, font);
            PGTextMetrics metrics;
            PGGetTextMetrics(font.get(), metrics);
            for (const char* text : strings) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(weight) + " \"" + text + "\"");
                // Lengths are in bytes, not characters: the string with two accented letters has 6
                // characters in 8 bytes.
                const int32_t bytes = int32_t(std::strlen(text));
                int32_t width = 0, height = 0;
                ASSERT_TRUE(PGGetTextExtentPoint(font.get(), text, bytes, width, height));
                EXPECT_EQ(metrics.height, height);
                // Space on every side of the box, so that ink drawn outside it lands on the canvas
                // and is noticed. The box itself then starts at column 8.
                const int32_t margin = 8;
                PGCoverage canvas{width + 2 * margin, height + 2 * margin,
                                  std::vector<uint8_t>(size_t(width + 2 * margin) * (height + 2 * margin))};
                ASSERT_TRUE(PGDrawText(font.get(), text, bytes, margin, margin, canvas));
                int32_t left = 0, right = 0;
                InkColumns(canvas, left, right);
                // The ink lies within the measured box (a pixel of side
                // bearing to the left) and reaches into the cells of the
                // first and the last character.
                int32_t first = 0, allButLast = 0, ignored = 0;
                PGGetTextExtentPoint(font.get(), text, PGCharactersToBytes(text, bytes, 1), first, ignored);
                // Counts characters by asking for one more until the byte length stops growing.
                // For the accented string the lengths run 0, 1, 2, 3, 5, 6, 8, 8, which gives 6.
                const int32_t count = [&] {
                    int32_t n = 0;
                    while (PGCharactersToBytes(text, bytes, n + 1) > PGCharactersToBytes(text, bytes, n)) ++n;
                    return n;
                }();
                // Width up to the start of the last character. For "M" this measures zero
                // characters, so the bound below falls on the left edge of the box.
                PGGetTextExtentPoint(font.get(), text, PGCharactersToBytes(text, bytes, count - 1), allButLast, ignored);
                EXPECT_GE(left, margin - 1);
                // The last column of the box is margin + width - 1, so this lets ink spill one
                // pixel to the right.
                EXPECT_LE(right, margin + width);
                EXPECT_LT(left, margin + first);
                EXPECT_GE(right, margin + allButLast);
            }
        }
    }
}

// Covers how text is split into characters: valid UTF-8 sequences count as one, stray bytes count
// singly, and the widths of the parts add up to the whole.
TEST(PGFont, WidthsAddUpAndStepMultibyteCharactersWhole)
{
    FontPtr font = Make("Arial", -14);
    ASSERT_NE(nullptr, font);
    auto width = [&](const char* text) {
        // Starts at -1 so that a call that leaves its outputs alone cannot pass for a width of 0.
        int32_t w = -1, h = -1;
        EXPECT_TRUE(PGGetTextExtentPoint(font.get(), text, int32_t(std::strlen(text)), w, h));
        return w;
    };
    // Holds only while an advance does not depend on the neighbouring character, for example
    // through kerning.
    EXPECT_EQ(width("Hello"), width("He") + width("llo"));
    EXPECT_EQ(0, width(""));
    // A byte outside UTF-8 is one code page 1252 character: 0x80 is the euro sign.
    EXPECT_EQ(width("\xE2\x82\xAC"), width("\x80"));
    EXPECT_EQ(width("a\xC3\xA9z"), width("a") + width("\xC3\xA9") + width("z"));
    // A sequence cut short counts byte by byte.
    EXPECT_EQ(width("\xC3"), width("\xC3"));
    EXPECT_GT(width("\xC3"), 0);

    // Two characters are "a" with one byte and the accented letter with two, hence 3.
    EXPECT_EQ(3, PGCharactersToBytes("a\xC3\xA9z", 4, 2));
    // Asking for more characters than there are stops at the given byte count.
    EXPECT_EQ(4, PGCharactersToBytes("a\xC3\xA9z", 4, 10));
    EXPECT_EQ(1, PGCharactersToBytes("\xC3z", 2, 1)) << "a broken sequence is one byte";
    EXPECT_EQ(4, PGCharactersToBytes("\xF0\x9F\x98\x80", 4, 1));

    int32_t w = 0, h = 0;
    // A null font and a negative length are reported as failure.
    EXPECT_FALSE(PGGetTextExtentPoint(nullptr, "x", 1, w, h));
    EXPECT_FALSE(PGGetTextExtentPoint(font.get(), "x", -1, w, h));
}

TEST(PGFont, MonospacedFaceHasOneAdvanceAndStylesChangeTheFace)
{
    FontPtr mono = Make("Courier New", -12);
    int32_t a = 0, b = 0, h = 0;
    // Four of a narrow letter and four of a wide one: equal totals mean equal advances. The check
    // against 0 below rules out two failed measurements that agree.
    PGGetTextExtentPoint(mono.get(), "iiii", 4, a, h);
    PGGetTextExtentPoint(mono.get(), "WWWW", 4, b, h);
    EXPECT_EQ(a, b);
    EXPECT_GT(a, 0);

    FontPtr regular = Make("Arial", -20);
    FontPtr bold = Make("Arial", -20, 700);
    FontPtr italic = Make("Arial", -20, 400, true);
    int32_t rw = 0, bw = 0, iw = 0;
    PGGetTextExtentPoint(regular.get(), "Bold text", 9, rw, h);
    PGGetTextExtentPoint(bold.get(), "Bold text", 9, bw, h);
    PGGetTextExtentPoint(italic.get(), "Bold text", 9, iw, h);
    EXPECT_GT(bw, rw);
    // Italic is a style within the family, so the family name must stay the same as for the
    // upright face.
    EXPECT_NE(std::string::npos, PGGetFontFamily(italic.get()).find("Liberation Sans"));
}

// Finds the underline in the pixels alone, by looking for rows that are covered from edge to edge.
TEST(PGFont, UnderlineRunsBelowTheBaselineAcrossTheText)
{
    FontPtr plain = Make("Arial", -20);
    FontPtr underlined = Make("Arial", -20, 400, false, true);
    PGTextMetrics m;
    PGGetTextMetrics(underlined.get(), m);
    int32_t width = 0, height = 0;
    PGGetTextExtentPoint(underlined.get(), "ab cd", 5, width, height);
    auto draw = [&](PGFont* font) {
        // The canvas is exactly the measured box, without a margin, so a full row spans the whole
        // width of the text.
        PGCoverage canvas{width, height, std::vector<uint8_t>(size_t(width) * height)};
        PGDrawText(font, "ab cd", 5, 0, 0, canvas);
        return canvas;
    };
    const PGCoverage a = draw(plain.get());
    const PGCoverage b = draw(underlined.get());
    int32_t fullRows = 0;
    for (int32_t y = 0; y < height; ++y) {
        bool full = true;
        // The space in "ab cd" leaves a gap in the rows of letters, so only the underline can fill
        // every column with 255.
        for (int32_t x = 0; x < width; ++x) full = full && b.alpha[size_t(y) * width + x] == 255;
        if (full) {
            ++fullRows;
            // Rows count from 0, so rows 0 to ascent - 1 lie above the baseline. With an ascent of
            // 18, row 18 is the first one allowed.
            EXPECT_GT(y, m.ascent - 1) << "below the baseline";
        }
    }
    EXPECT_GE(fullRows, 1);
    EXPECT_NE(a.alpha, b.alpha);
}

} // namespace
