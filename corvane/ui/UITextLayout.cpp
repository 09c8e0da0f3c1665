/*
 * Finds where text must wrap by adding up character widths until a limit is passed, then sizes
 * rectangles from the finished lines. The string and piece versions share Step and the same break
 * rules: a newline ends the line at once, otherwise the break falls after the last white space, or
 * inside the word if there was none. UICreateMultilineTextFromString repeats the string version on
 * what is left of the text.
 */
#include "corvane/ui/UITextLayout.h"

#include <cctype>
#include <cmath>

#include "corvane/ui/UIFont.h"
#include "corvane/ui/UILayoutUtility.h"

namespace {
bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

float CharWidth(UIFont* font, char c)
{
    // Without a font each character has width 0, so no limit is passed and only newlines break the
    // text.
    if (font == nullptr) return 0.0f;
    return font->MeasureText(&c, 1);
}

// Measures one character; returns true when the running width went over
// the limit.
bool Step(UIFont* font, char c, float& running, float limit)
{
    if (c == '\r') return false;
    // A tab counts as four spaces, and the limit is tested after each one.
    if (c == '\t') {
        for (int n = 0; n < 4; ++n) {
            running += CharWidth(font, ' ');
            if (running > limit) return true;
        }
        return false;
    }
    running += CharWidth(font, c);
    return running > limit;
}
} // namespace

// With characters 10 wide and width 35, "ab cd" goes over at c, and the result is 3: "ab " with
// its space. A newline is not counted, so text that starts with one gives 0.
unsigned long UIGetStringCutOffIndex(const UWideString& text, UIFont* font, unsigned long width, bool breakAtSpaces,
                                     bool breakAtNewlines)
{
    const unsigned long length = text.GetTCHARLength();
    if (length == 0) return 0;
    const char* s = text;
    float running = 0.0f;
    const float limit = static_cast<float>(width);
    bool spaceSeen = false;
    bool newlineSeen = false;
    unsigned long breakAt = 0;
    for (unsigned long i = 0; i < length; ++i) {
        const char c = s[i];
        const bool over = Step(font, c, running, limit);
        // Noted before the limit test below, so a space that itself goes over still stays on this
        // line instead of starting the next.
        if (breakAtSpaces && IsWhite(c) && !(c == '\n' && breakAtNewlines)) {
            spaceSeen = true;
            breakAt = i + 1;
        }
        if (breakAtNewlines && c == '\n') newlineSeen = true;
        if (over) {
            // Not even the first character fits: the whole text is one line.
            if (i == 0 && !newlineSeen) return length;
            return (!newlineSeen && spaceSeen) ? breakAt : i;
        }
        if (newlineSeen) return i;
    }
    return length;
}

bool UIGetStringCutOffIndex(const UITOLine& line, unsigned long& piece, unsigned long& character, unsigned long width,
                            bool breakAtSpaces, bool breakAtNewlines)
{
    return UIGetPiecesCutOffIndex(line.mTexts.data(), line.mTexts.size(), piece, character, width, breakAtSpaces,
                                  breakAtNewlines);
}

// The running width carries on from piece to piece, while font and limit are each piece's own.
// When everything fits, piece and character are left untouched. A leading newline gives 0 and 0,
// so a caller that loops has to step over it.
bool UIGetPiecesCutOffIndex(const UITOPiece* pieces, size_t count, unsigned long& piece, unsigned long& character,
                            unsigned long width, bool breakAtSpaces, bool breakAtNewlines)
{
    float running = 0.0f;
    const float w = static_cast<float>(width);
    bool spaceSeen = false;
    bool newlineSeen = false;
    unsigned long breakPiece = 0;
    unsigned long breakChar = 0;
    for (unsigned long k = 0; k < count; ++k) {
        const UIStyledText& text = pieces[k].mText;
        const float a = std::floor((1.0f - text.GetXStartPixelOffset()) * w);
        const float b = std::floor(text.GetMaxWidthPercent() * w);
        // The limit is the tighter of the room right of the start offset and the maximum width
        // less one pixel. For width 200, offset 0.25 and maximum 1.0 it is 150, the smaller of 150
        // and 199.
        const float limit = a < b - 1.0f ? a : b - 1.0f;
        if (text.HasInlineBitmap()) running += static_cast<float>(text.GetFontHeight());
        const unsigned long length = text.GetText().GetTCHARLength();
        if (length == 0) continue;
        const char* s = text.GetText();
        for (unsigned long i = 0; i < length; ++i) {
            const char c = s[i];
            const bool over = Step(text.GetFont(), c, running, limit);
            if (breakAtSpaces && IsWhite(c) && !(c == '\n' && breakAtNewlines)) {
                spaceSeen = true;
                breakPiece = k;
                // This can equal the piece's length when the space was its last character; the
                // next line then starts at that piece's end.
                breakChar = i + 1;
            }
            if (breakAtNewlines && c == '\n') newlineSeen = true;
            if (over) {
                if (!newlineSeen && spaceSeen) {
                    piece = breakPiece;
                    character = breakChar;
                } else {
                    piece = k;
                    character = i;
                }
                return true;
            }
            if (newlineSeen) {
                piece = k;
                character = i;
                return true;
            }
        }
    }
    return false;
}

void UICreateMultilineTextFromString(const UWideString& text, UIFont* font, unsigned long width,
                                     std::vector<UWideString>& lines)
{
    UWideString rest(text);
    while (rest.GetTCHARLength() > 0) {
        // For "a\n\nb" this gives 1, 0 and 1, so the lines are "a", an empty one and "b". A
        // newline at the very end adds no empty line.
        unsigned long n = UIGetStringCutOffIndex(rest, font, width, true, true);
        UWideString line;
        line.CopyString(rest, n);
        lines.push_back(line);
        unsigned long skip = n;
        if (skip < rest.GetTCHARLength() && static_cast<const char*>(rest)[skip] == '\n') ++skip;
        if (skip == 0) skip = 1; // an empty line before a newline still moves on
        rest = rest.GetSubstring(skip, rest.GetTCHARLength() - skip);
    }
}

unsigned long UIGetMaxWidthFromLineArray(UITOLineArray& lines, const GERectangle& rect, unsigned long first,
                                         unsigned long last)
{
    const float c = rect.GetRight() + 1.0f - rect.GetLeft();
    float m = 0.0f;
    for (unsigned long i = first; i <= last && i < lines.size(); ++i) {
        UITOLine& line = lines[i];
        unsigned long k = 0;
        unsigned long alignment = 9;
        float columnStart = 0.0f;
        float w = 0.0f;
        if (!line.mTexts.empty()) {
            alignment = line.mTexts[0].mText.GetAlignment();
            columnStart = line.mTexts[0].mText.GetXStartPixelOffset();
            w = line.mColumnWidths.empty() ? 0.0f : static_cast<float>(line.mColumnWidths[0]);
        }
        for (UITOPiece& piece : line.mTexts) {
            // A change of alignment or start offset marks the next column. If the widths run out,
            // the last one stays in use.
            if (piece.mText.GetAlignment() != alignment || piece.mText.GetXStartPixelOffset() != columnStart) {
                alignment = piece.mText.GetAlignment();
                columnStart = piece.mText.GetXStartPixelOffset();
                if (k + 1 < line.mColumnWidths.size()) {
                    ++k;
                    w = static_cast<float>(line.mColumnWidths[k]);
                }
            }
            // Right edge of the column: with c at 200, a start of 0.5 and a width of 70 it is 170.
            const float candidate = std::floor(piece.mText.GetXStartPixelOffset() * c) + w;
            if (candidate > m) m = candidate;
        }
        // Where unsigned long has 32 bits, one more step would wrap i to 0.
        if (i == 0xFFFFFFFFul) break;
    }
    return static_cast<unsigned long>(m);
}

bool UICreateRectangleToFitLineArray(UITOLineArray& lines, const GE2DPoint& location, const GERectangle& form,
                                     GERectangle& out, unsigned long horizontalMargin, unsigned long verticalMargin)
{
    // The last index is inclusive, so an empty array passes 0 rather than letting size() - 1 wrap.
    float w = static_cast<float>(UIGetMaxWidthFromLineArray(lines, form, 0, lines.empty() ? 0 : lines.size() - 1) +
                                 2 * horizontalMargin);
    if (lines.empty()) w = static_cast<float>(2 * horizontalMargin);
    float h = static_cast<float>(2 * verticalMargin);
    for (const UITOLine& line : lines) h += static_cast<float>(line.mMaxHeight);
    bool result = true;
    // Too large a size is cut to the form's before placing, so out is filled in either way; false
    // only tells that something was cut.
    if (w > form.GetWidth()) {
        w = form.GetWidth();
        result = false;
    }
    if (h > form.GetHeight()) {
        h = form.GetHeight();
        result = false;
    }
    GE2DPoint placed;
    UICreateControlLocWithinFormRect(location, form, GERectangle(0.0f, 0.0f, w, h), placed);
    out = GERectangle(placed.GetX(), placed.GetY(), placed.GetX() + w, placed.GetY() + h);
    return result;
}
