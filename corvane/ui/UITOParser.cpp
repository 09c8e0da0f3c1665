/*
 * Turns marked-up text into styled pieces, spreads them over display lines and measures those
 * lines. UITOParser::ParseText drives it: the text parser builds one long line of pieces, the line
 * parser distributes them, and a last pass computes heights and column widths. Each piece keeps
 * the mark-up that produced it beside its visible text, so UnparseText can join the two again. The
 * tag readers share a cursor that they move past what they consumed, and a rejected tag ends up as
 * plain text.
 */
#include "corvane/ui/UITOParser.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLayout.h"
#include "corvane/util/UResourceFile.h"

namespace {
// Substitutions nest through the string table; an entry that names itself
// stops here.
constexpr unsigned kMaxSubstitutionDepth = 8;

bool StartsWith(const char* at, const char* word) { return std::strncmp(at, word, std::strlen(word)) == 0; }

UWideString Slice(const char* from, const char* to)
{
    UWideString out;
    out.CopyString(std::string(from, static_cast<size_t>(to - from)).c_str(), static_cast<unsigned long>(to - from));
    return out;
}

// Takes over one reference to font and gives it up after handing the font to the target, so
// callers pass a font table's result straight in. Null leaves the target's font as it was.
void ApplyFont(UIStyledText& target, UIFont* font)
{
    if (font == nullptr) return;
    target.SetFont(font);
    font->Dereference();
}
} // namespace

// Skips the tag's letters, then reads digits and one optional '#', which parts the number from
// digits that follow: "/r12#5" gives 12 and leaves "5" as text. Without a digit it returns -1, but
// the cursor has still moved over the letters.
long UITOPGETextParser::ReadValue(const char*& cursor, unsigned long skip)
{
    for (unsigned long i = 0; i < skip && *cursor != 0; ++i) ++cursor;
    long value = 0;
    int digits = 0;
    // Growth stops at nine significant digits, at most 999999999, which fits a 32-bit long;
    // further digits are consumed but not counted.
    while (std::isdigit(static_cast<unsigned char>(*cursor)) != 0) {
        // A value beyond any range a tag accepts stops growing.
        if (value < 100000000) value = value * 10 + (*cursor - '0');
        ++cursor;
        ++digits;
    }
    if (digits == 0) return -1;
    if (*cursor == '#') ++cursor;
    return value;
}

// The content ends at the first ']'. On failure neither cursor nor out changes, so the caller
// decides how much to consume.
bool UITOPGETextParser::ReadStringInBraces(const char*& cursor, UWideString& out, unsigned long skip)
{
    const char* at = cursor;
    for (unsigned long i = 0; i < skip && *at != 0; ++i) ++at;
    if (*at != '[') return false;
    const char* close = std::strchr(at + 1, ']');
    if (close == nullptr) return false;
    out = Slice(at + 1, close);
    cursor = close + 1;
    return true;
}

bool UITOPGETextParser::ProcessStringTableID(UIStyledText& target, const char*& cursor, unsigned long skip)
{
    const long id = ReadValue(cursor, skip);
    UWideString text;
    if (mManager != nullptr && mManager->GetStringTable() != nullptr) mManager->GetStringTable()->GetString(id, text);
    target.SetText(text);
    return true;
}

// An escaped slash fits this order too: its piece holds "/" as tag and "/" as text, which gives
// "//".
void UITOPGETextParser::UnparseGEText(const UWideString& tag, const UWideString& text, UWideString& out)
{
    out = tag;
    out += text;
}

// The substitution budget is shared by every nesting level, so it is refilled here and not inside
// the recursion.
void UITOPGETextParser::PreprocessString(const UWideString& in, UWideString& out)
{
    mSubstitutionsLeft = kuiMaxSubstitutionsPerText;
    Preprocess(in, out, 0);
}

// Replaces /hk, /string and /np and passes other tags through for ProcessGETextString. in and out
// must be different objects, because out is emptied while the cursor points into in.
void UITOPGETextParser::Preprocess(const UWideString& in, UWideString& out, unsigned depth)
{
    out = "";
    const char* cursor = in;
    for (;;) {
        const char* slash = std::strchr(cursor, '/');
        if (slash == nullptr) {
            out += cursor;
            return;
        }
        out += Slice(cursor, slash);
        const char* after = slash + 1;
        if (StartsWith(after, "hk")) {
            const char* c = after;
            const long id = ReadValue(c, 2);
            UWideString name;
            if (ReadStringInBraces(c, name, 0)) {
                UWideString text;
                if (mManager != nullptr) mManager->GetHotKeyString(static_cast<unsigned long>(id < 0 ? 0 : id), name, text);
                out += text;
                // The pieces will hold expanded text, from which the source cannot be rebuilt. The
                // flag stays false until SetCanUnparseText sets it.
                mCanUnparse = false;
            }
            cursor = c;
        } else if (StartsWith(after, "string")) {
            const char* c = after;
            const long id = ReadValue(c, 6);
            UWideString text;
            // Limits nesting, the count for the whole text and this level's length. Depth starts
            // at 0 and must be below 8, so an entry that names itself is fetched eight times and
            // the ninth tag yields nothing.
            const bool allowed =
                depth < kMaxSubstitutionDepth && mSubstitutionsLeft > 0 && out.GetLength() < kuiMaxExpandedTextLength;
            if (allowed) --mSubstitutionsLeft;
            if (allowed && mManager != nullptr && mManager->GetStringTable() != nullptr)
                mManager->GetStringTable()->GetString(id, text);
            UWideString nested;
            if (allowed) Preprocess(text, nested, depth + 1);
            // A result that does not fit is dropped whole, not cut: with 65000 characters so far,
            // 600 more make 65600, above 65536, and nothing is added.
            if (out.GetLength() + nested.GetLength() <= kuiMaxExpandedTextLength) out += nested;
            mCanUnparse = false;
            cursor = c;
        } else if (StartsWith(after, "np")) {
            const char* c = after;
            UWideString text;
            if (ReadStringInBraces(c, text, 2)) {
                const char* t = text;
                std::string escaped;
                // Slashes are doubled so that the tag pass shows them as characters, and existing
                // pairs are kept: "/np[/r255]" becomes "//r255" and displays as "/r255".
                for (size_t i = 0; t[i] != 0; ++i) {
                    if (t[i] == '/' && t[i + 1] == '/') {
                        escaped += "//";
                        ++i;
                    } else if (t[i] == '/') {
                        escaped += "//";
                    } else {
                        escaped += t[i];
                    }
                }
                out += escaped.c_str();
                mCanUnparse = false;
                cursor = c;
            } else {
                cursor = after + 2;
            }
        } else {
            out += "/";
            cursor = after;
        }
    }
}

// The cursor must be on the slash. False means a malformed, unknown or refused tag, and target is
// then unchanged; ParseGEText relies on this, as target may already be in the line. Mask bits: 1
// colour and opacity, 2 font style, 4 alignment, 8 face, 16 size, 32 bitmaps, 64 column start and
// width. A valid tag whose bit is off is consumed without effect, except that bitmap tags are
// refused.
bool UITOPGETextParser::ProcessGETextString(UIStyledText* defaultText, UIManager* manager, const char*& cursor,
                                            UIStyledText& target, unsigned long mask)
{
    const char* c = cursor + 1;
    auto done = [&](bool ok) {
        cursor = c;
        return ok;
    };
    // The range is checked before the mask, so /r300 is rejected even where colours are off. A
    // missing number reads as -1 and fails the lower bound of 0.
    auto valueTag = [&](unsigned long skip, long lowest, long highest, unsigned long bit, auto apply) {
        const long v = ReadValue(c, skip);
        if (v < lowest || v > highest) return done(false);
        if ((mask & bit) != 0) apply(v);
        return done(true);
    };
    UIFont* font = target.GetFont();
    const UWideString face = font != nullptr ? font->GetName() : UWideString();
    const unsigned long style = font != nullptr ? font->GetStyle() : 0;
    const unsigned long quality = font != nullptr ? font->GetQuality() : 0;
    const unsigned long size = font != nullptr ? font->GetSize() : 0;
    // Keeps the face, quality and size of the current font; without a current font the tag is
    // consumed and nothing changes.
    auto styled = [&](unsigned long newStyle) {
        if ((mask & 2) != 0 && font != nullptr)
            ApplyFont(target, UIFontTable::FindOrCreateFont(manager, face, newStyle, quality, size));
        return done(true);
    };
    constexpr float kByte = 0.003921569f;

    // Longer names are tested before single letters, or /bk would be taken for a blue tag without
    // its number.
    if (StartsWith(c, "bk")) {
        c += 2;
        target.SetFlag(UIStyledText::kBlinking, true);
        return done(true);
    }
    // Style bits add to those in force, so /fb/fi gives 1 | 2 = 3, while /fc and /fn go back to 0.
    if (StartsWith(c, "fb")) { c += 2; return styled(style | 1); }
    if (StartsWith(c, "fi")) { c += 2; return styled(style | 2); }
    if (StartsWith(c, "fu")) { c += 2; return styled(style | 4); }
    if (StartsWith(c, "ft")) { c += 2; return styled(style | 32); }
    if (StartsWith(c, "fc") || StartsWith(c, "fn")) { c += 2; return styled(0); }
    if (StartsWith(c, "fd")) {
        c += 2;
        if ((mask & 2) != 0 && defaultText != nullptr) {
            target.SetBitmap(UWideString());
            target.CopyStyle(*defaultText);
        }
        return done(true);
    }
    if (StartsWith(c, "fs")) {
        const long v = ReadValue(c, 2);
        if (v < 1 || v > static_cast<long>(kuiMaxTagFontSize)) return done(false);
        if ((mask & 16) != 0 && font != nullptr)
            ApplyFont(target, UIFontTable::FindOrCreateFont(manager, face, style, quality, static_cast<unsigned long>(v)));
        return done(true);
    }
    // A size of a parts out of b of the window height, rounded up: at height 768, /fp1#30 gives
    // 768 / 30 * 1 = 25.6, so 26. The '#' is needed, since /fp130 reads as 130 with no second
    // number and is rejected.
    if (StartsWith(c, "fp")) {
        const long a = ReadValue(c, 2);
        const long b = ReadValue(c, 0);
        if (a < 0 || b <= 0) return done(false);
        const float height = manager != nullptr ? static_cast<float>(manager->GetWindowHeight()) : 0.0f;
        const float wanted = std::ceil(height / static_cast<float>(b) * static_cast<float>(a));
        // Height 0, which a missing manager yields, is rejected here.
        if (!(wanted >= 1.0f) || wanted > static_cast<float>(kuiMaxTagFontSize)) return done(false);
        if ((mask & 16) != 0 && font != nullptr)
            ApplyFont(target, UIFontTable::CreateClosestFont(manager, face, style, quality, static_cast<unsigned long>(wanted)));
        return done(true);
    }
    if (c[0] == 'f') {
        UWideString name;
        if (!ReadStringInBraces(c, name, 1)) {
            c += 1;
            return done(false);
        }
        // Needs no current font; without one, style, quality and size are passed as 0.
        if ((mask & 8) != 0) ApplyFont(target, UIFontTable::FindOrCreateFont(manager, name, style, quality, size));
        return done(true);
    }
    if (StartsWith(c, "avc")) {
        c += 3;
        if ((mask & 4) != 0) target.SetAlignment(UIStyledText::kMiddle);
        return done(true);
    }
    // strchr also finds the terminating zero, so the test of c[1] keeps a text that ends in "/a"
    // from matching.
    if (c[0] == 'a' && std::strchr("lcrtb", c[1]) != nullptr && c[1] != 0) {
        static const struct { char letter; uint32_t value; } kAlign[] = {
            {'l', UIStyledText::kLeft}, {'c', UIStyledText::kCentre}, {'r', UIStyledText::kRight},
            {'t', UIStyledText::kTop},  {'b', UIStyledText::kBottom}};
        uint32_t value = 0;
        for (const auto& entry : kAlign)
            if (entry.letter == c[1]) value = entry.value;
        c += 2;
        if ((mask & 4) != 0) target.SetAlignment(value);
        return done(true);
    }
    if (StartsWith(c, "co"))
        return valueTag(2, 0, 100, 64, [&](long v) { target.SetXStartPixelOffset(static_cast<float>(v) * 0.01f); });
    if (StartsWith(c, "cw"))
        return valueTag(2, 0, 100, 64, [&](long v) { target.SetMaxWidthPercent(static_cast<float>(v) * 0.01f); });
    if (c[0] == 't') {
        if ((mask & 32) == 0) {
            c += 1;
            return done(false);
        }
        ++c;
        const bool background = c[0] == 'b';
        if (background) ++c;
        UWideString name;
        if (!ReadStringInBraces(c, name, 0)) return done(false);
        unsigned long width = 0;
        unsigned long height = 0;
        UIDisplay* display = manager != nullptr ? manager->GetDisplay() : nullptr;
        const bool found = display != nullptr && display->GetTextureSize(name, width, height);
        target.SetFlag(UIStyledText::kBackgroundBitmap, background);
        if (!found) return done(true);
        GERectangle rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        if (c[0] == 'r') {
            ++c;
            float* edges[4] = {nullptr, nullptr, nullptr, nullptr};
            float values[4] = {rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom()};
            (void)edges;
            // Values replace left, top, right and bottom in that order until one is missing. For a
            // 64 by 32 texture, "r10#20" gives 10, 20, 64, 32.
            for (int n = 0; n < 4; ++n) {
                const long v = ReadValue(c, 0);
                if (v < 0) break;
                values[n] = static_cast<float>(v);
            }
            rect = GERectangle(values[0], values[1], values[2], values[3]);
        }
        target.SetBitmap(name);
        target.SetTextureRect(rect);
        return done(true);
    }
    // Each colour tag reads the current colour back first, so the other two channels keep their
    // values. Multiplying by kByte maps 0..255 to 0..1.
    if (c[0] == 'r')
        return valueTag(1, 0, 255, 1, [&](long v) {
            GEColor color = target.GetFgColor();
            color.SetRed(static_cast<float>(v) * kByte);
            target.SetFgColor(color);
        });
    if (c[0] == 'g')
        return valueTag(1, 0, 255, 1, [&](long v) {
            GEColor color = target.GetFgColor();
            color.SetGreen(static_cast<float>(v) * kByte);
            target.SetFgColor(color);
        });
    if (c[0] == 'b')
        return valueTag(1, 0, 255, 1, [&](long v) {
            GEColor color = target.GetFgColor();
            color.SetBlue(static_cast<float>(v) * kByte);
            target.SetFgColor(color);
        });
    if (c[0] == 'o')
        return valueTag(1, 0, 100, 1, [&](long v) { target.SetOpacity(static_cast<float>(v) * 0.01f); });
    // Takes one unknown character along with the slash, but must not step over the terminating
    // zero.
    if (c[0] != 0) ++c;
    return done(false);
}

// "Hi /fbyou//me" becomes three pieces: "Hi " without a tag, "you" with tag "/fb", and "/me" with
// tag "/". A line that already has pieces is continued from its last one.
void UITOPGETextParser::ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager,
                                    UITOLine& line, unsigned long mask)
{
    UWideString text;
    PreprocessString(source, text);
    if (line.mTexts.empty()) {
        line.mTexts.push_back({defaultText != nullptr ? *defaultText : UIStyledText(), UWideString()});
        line.mMaxHeight = defaultText != nullptr ? static_cast<uint32_t>(defaultText->GetFontHeight()) : 0;
    }
    const char* cursor = text;
    for (;;) {
        const char* slash = std::strchr(cursor, '/');
        if (slash == nullptr) break;
        UITOPiece& last = line.mTexts.back();
        // A last piece with neither text nor bitmap is changed in place and collects the tags, so
        // /fb/r255 makes one piece, not two.
        const bool reuse = slash == cursor && last.mText.GetText().GetLength() == 0 && !last.mText.HasBitmap();
        UITOPiece fresh;
        if (!reuse) {
            last.mText.AppendText(Slice(cursor, slash));
            // Copying the last piece keeps earlier tags in force; only its text and bitmap are not
            // carried over.
            fresh.mText = last.mText;
            fresh.mText.SetBitmap(UWideString());
            fresh.mText.SetText(UWideString());
        }
        if (slash[1] == '/') {
            UITOPiece& target = reuse ? line.mTexts.back() : fresh;
            target.mText.SetText("/");
            if (reuse) {
                target.mTag += "/";
            } else {
                fresh.mTag = "/";
                line.mTexts.push_back(fresh);
            }
            cursor = slash + 2;
            continue;
        }
        const char* end = slash;
        UIStyledText& target = reuse ? line.mTexts.back().mText : fresh.mText;
        const bool ok = ProcessGETextString(defaultText, manager, end, target, mask);
        const UWideString tag = Slice(slash, end);
        if (ok) {
            if (reuse) {
                line.mTexts.back().mTag += tag;
            } else {
                fresh.mTag = tag;
                line.mTexts.push_back(fresh);
            }
        } else {
            // A rejected tag becomes text of the last piece, and an unused fresh piece is dropped.
            line.mTexts.back().mText.AppendText(tag);
        }
        cursor = end;
    }
    line.mTexts.back().mText.AppendText(cursor);
}

void UITOPDefaultGETextParser::ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager*,
                                           UITOLine& line)
{
    if (line.mTexts.empty()) {
        line.mTexts.push_back({defaultText != nullptr ? *defaultText : UIStyledText(), UWideString()});
        line.mMaxHeight = defaultText != nullptr ? static_cast<uint32_t>(defaultText->GetFontHeight()) : 0;
    }
    line.mTexts.back().mText.AppendText(source);
}

// Appends to the last line whatever its width; newline characters stay in the text.
void UITOPSingleLineParser::ParseLines(UITOLine& parsed, UIStyledText*, const GERectangle&, UITOLineArray& lines)
{
    if (lines.empty()) lines.emplace_back();
    for (const UITOPiece& piece : parsed.mTexts) lines.back().mTexts.push_back(piece);
}

// Each round finds the piece k and character c at which the current line ends, moves the pieces
// before k, splits piece k and goes on with its remainder. "ab\ncd", cut at c = 2, gives the lines
// "ab" and "cd"; the newline moves into the tag of "cd", so unparsing brings it back.
void UITOPMultiLineParser::ParseLines(UITOLine& parsed, UIStyledText*, const GERectangle& rect, UITOLineArray& lines)
{
    const unsigned long width = static_cast<unsigned long>(std::max(0.0f, std::floor(rect.GetRight() - rect.GetLeft())));
    std::vector<UITOPiece> pending(parsed.mTexts);
    // The last existing line may still have room, so it is taken back and wrapped again with the
    // new pieces behind it.
    if (!lines.empty()) {
        pending.insert(pending.begin(), lines.back().mTexts.begin(), lines.back().mTexts.end());
        lines.pop_back();
    }
    lines.emplace_back();
    bool newlinePending = false;
    // Places a piece and puts an owed newline in front of its tag. Empty pieces are skipped,
    // unless the final stretch still owes a newline that needs a piece to carry it.
    auto move = [&](const UITOPiece& piece, bool keepEmptyWhenPending) {
        const bool empty = piece.mText.GetText().GetLength() == 0 && !piece.mText.HasBitmap();
        if (empty && !(keepEmptyWhenPending && newlinePending)) return;
        UITOPiece copy = piece;
        if (newlinePending) {
            UWideString tag("\n");
            tag += copy.mTag;
            copy.mTag = tag;
            newlinePending = false;
        }
        lines.back().mTexts.push_back(copy);
    };
    // The pieces not yet placed are pending[start..].
    size_t start = 0;
    while (start < pending.size()) {
        unsigned long k = 0;
        unsigned long c = 0;
        if (!UIGetPiecesCutOffIndex(pending.data() + start, pending.size() - start, k, c, width, true, true)) {
            for (size_t i = start; i < pending.size(); ++i) move(pending[i], true);
            break;
        }
        UITOPiece& cut = pending[start + k];
        const UWideString source = cut.mText.GetText();
        const char* text = source;
        const unsigned long length = source.GetTCHARLength();
        // Every line takes at least one character, so that a character
        // wider than the line cannot stall the wrapping.
        bool lineEmpty = lines.back().mTexts.empty();
        for (unsigned long i = 0; i < k && lineEmpty; ++i)
            lineEmpty = pending[start + i].mText.GetText().GetLength() == 0 && !pending[start + i].mText.HasBitmap();
        // A newline at the front needs no forced character: skipping it already moves the text on,
        // and the line is meant to be empty.
        if (lineEmpty && c == 0 && length > 0 && text[0] != '\n') c = 1;
        for (unsigned long i = 0; i < k; ++i) move(pending[start + i], false);
        UITOPiece head = cut;
        UWideString first;
        first.CopyString(source, c);
        head.mText.SetText(first);
        // The flag is not cleared here because it is set anew for this cut just below.
        if (newlinePending) {
            UWideString tag("\n");
            tag += head.mTag;
            head.mTag = tag;
        }
        lines.back().mTexts.push_back(head);
        newlinePending = c < length && text[c] == '\n';
        const unsigned long from = newlinePending ? c + 1 : c;
        cut.mText.SetText(source.GetSubstring(from, length - std::min(from, length)));
        // Bitmap and tag went with the head; left on the remainder, they would appear a second
        // time.
        cut.mText.SetBitmap(UWideString());
        cut.mTag = "";
        start += k;
        lines.emplace_back();
        // With nothing left, the line just opened is surplus. After a newline it stays, so "ab\n"
        // makes two lines.
        if (!newlinePending && cut.mText.GetText().GetLength() == 0 && start + 1 == pending.size()) {
            lines.pop_back();
            break;
        }
    }
}

UITOParser::~UITOParser()
{
    delete mTextParser;
    delete mLineParser;
}

// Adds to lines without clearing them. Measuring comes last and covers all lines, because the line
// parser may have changed the old last one.
void UITOParser::ParseText(UIStyledText* defaultText, UIManager* manager, const GERectangle& rect,
                           const UWideString& text, UITOLineArray& lines)
{
    UITOLine temporary;
    mTextParser->ParseGEText(text, defaultText, manager, temporary);
    mLineParser->ParseLines(temporary, defaultText, rect, lines);
    ComputeMaxHeightsAndLineWidths(lines);
}

// Appends to out without clearing it. No separator is added between lines, since newlines are
// already in the tags.
void UITOParser::UnparseText(const UITOLineArray& lines, UWideString& out)
{
    for (const UITOLine& line : lines) {
        for (const UITOPiece& piece : line.mTexts) {
            UWideString one;
            mTextParser->UnparseGEText(piece.mTag, piece.mText.GetText(), one);
            out += one;
        }
    }
}

// Neighbouring pieces with the same alignment and start offset form one column, and a change in
// either begins the next. A line without pieces gets height 0 and one column of width 0.
void UITOParser::ComputeMaxHeightsAndLineWidths(UITOLineArray& lines)
{
    for (UITOLine& line : lines) {
        line.mColumnWidths.clear();
        uint32_t h = 0;
        uint32_t r = 0;
        unsigned long alignment = 9;
        float columnStart = 0.0f;
        if (!line.mTexts.empty()) {
            alignment = line.mTexts[0].mText.GetAlignment();
            columnStart = line.mTexts[0].mText.GetXStartPixelOffset();
        }
        for (UITOPiece& piece : line.mTexts) {
            UIStyledText& t = piece.mText;
            if (t.GetAlignment() != alignment || t.GetXStartPixelOffset() != columnStart) {
                line.mColumnWidths.push_back(r);
                r = 0;
                alignment = t.GetAlignment();
                columnStart = t.GetXStartPixelOffset();
            }
            const GERectangle& extent = t.GetExtent();
            // Rounded up piece by piece: widths 10.2 and 5.5 count as 11 + 6 = 17. An inline
            // bitmap adds one font height to the width.
            r += static_cast<uint32_t>(std::ceil(extent.GetRight() - extent.GetLeft()));
            if (t.HasInlineBitmap()) r += static_cast<uint32_t>(t.GetFontHeight());
            // Clamped before the cast, as a negative height would become a huge unsigned one.
            h = std::max(h, static_cast<uint32_t>(std::max(0L, t.GetFontHeight())));
        }
        line.mMaxHeight = h;
        line.mColumnWidths.push_back(r);
    }
}
