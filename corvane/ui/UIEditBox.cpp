/*
 * Implements an editable text control of one or many lines, kept in a vector that holds at least
 * one line; a newline is stored as the last character of its line, and a line without one runs on
 * into the next. Keyboard, mouse, clipboard and input-method calls become moves of the caret and
 * calls of AddChar and DeleteText, which insert, remove and wrap. A selection runs between an
 * anchor and that caret. CopyData takes a snapshot of the visible rows, selection and cursor;
 * DrawPolygons and DrawTextA draw from it, so CopyData has to run before them.
 */
#include "corvane/ui/UIEditBox.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStyledText.h"

namespace {

constexpr unsigned long kEditBoxType = 4;
// Taken off the right of the text area for the scroll bar; CheckScrollBar also widens or narrows
// the whole control by this much when the bar comes or goes.
constexpr float kScrollBarWidth = 20.0f;
// Keyboard codes of the letters of the Control combinations.
const UIControlKey kKeyA(30), kKeyL(38);

// The byte length is tested first, so a character of several bytes never counts as a digit
// whatever its first byte is.
bool IsDigit(const UWideString& c) { return c.GetTCHARLength() == 1 && c[0] >= '0' && c[0] <= '9'; }

// One star for each character, not each byte, so a caret or selection index means the same place
// in the stars as in the real text.
UWideString Stars(unsigned long n)
{
    std::string s(n, '*');
    return UWideString(s.c_str());
}

// Shared by all edit boxes and not owned here. While it is null the functions below do nothing,
// and reading the clipboard reports false.
UITextService* gTextService = nullptr;

} // namespace

void UISetTextService(UITextService* service) { gTextService = service; }
UITextService* UIGetTextService() { return gTextService; }
void UISetClipboardText(const UWideString& text)
{
    if (gTextService != nullptr) gTextService->SetClipboardText(text);
}
bool UIGetClipboardText(UWideString& out) { return gTextService != nullptr && gTextService->GetClipboardText(out); }
void UICancelTextComposition()
{
    if (gTextService != nullptr) gTextService->CancelComposition();
}

UIEditBox::UIEditBox(unsigned long id, UIFont* font, unsigned long maxChars, bool isNumeric,
                     const GERectangle& rectangle, UIForm* form, unsigned long index,
                     unsigned long widthBorderThickness, unsigned long heightBorderThickness, bool isMultiLine,
                     bool isPasswordBox, bool isFloat)
    : UIControl(kEditBoxType, id, rectangle, form, index, widthBorderThickness, heightBorderThickness),
      mSelectionRhombus(new GERhombus()), mCursor(new GELine()), mGEText(new UIStyledText(font)),
      mCopiedGEText(new UIStyledText(font)), mKeyRepeatPoll(new TMPoll(50)), mKeyRepeatDelayPoll(new TMPoll(500)),
      mCursorBlinkPoll(new TMPoll(500)), mMouseScrollPoll(new TMPoll(25)), mMaxChars(static_cast<uint32_t>(maxChars)),
      mIsNumeric(isNumeric), mIsFloat(isFloat), mIsSingleLine(!isMultiLine),
      mIsPasswordBox(!isMultiLine && isPasswordBox)
{
    mLines.emplace_back();
    mGEText->SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    mGEText->SetBgColor(GEColor(0.0f, 0.0f, 0.0f));
    mGEText->SetFlag(UIStyledText::kTransparent, true);

    const float wb = static_cast<float>(widthBorderThickness);
    const float hb = static_cast<float>(heightBorderThickness);
    float top = rectangle.GetTop() + hb, left = rectangle.GetLeft() + wb;
    float right = rectangle.GetRight() - wb, bottom = rectangle.GetBottom() - hb;
    // Borders thicker than the control would turn the text area inside out, so it becomes a strip
    // one unit high from the middle. With top 10, bottom 20 and a border of 8, the edges 18 and 12
    // become 15 and 16.
    if (top > bottom) {
        top = rectangle.GetTop() + (rectangle.GetBottom() - rectangle.GetTop()) * 0.5f;
        bottom = top + 1.0f;
    }
    if (right < left) {
        left = rectangle.GetLeft() + (rectangle.GetRight() - rectangle.GetLeft()) * 0.5f;
        right = left + 1.0f;
    }
    mTextRectangle = GERectangle(left, top, right, bottom);
    // Without a font the line height counts as 1, so the count stays finite.
    const float lineHeight = static_cast<float>(std::max<long>(FontHeight(), 1));
    // Only whole lines count: an area 100 high with a line height of 18 gives 5.
    mVisibleLineCount = static_cast<uint32_t>(std::max(0.0f, std::floor((bottom - top) / lineHeight)));

    if (mIsSingleLine) {
        mCopiedLines.resize(1);
    } else {
        // The bar starts out shown with an empty range. The first CopyData calls CheckScrollBar,
        // which hides it again if the lines fit.
        mIsScrollBarShown = true;
        mTextRectangle.SetRight(rectangle.GetRight() - kScrollBarWidth);
        mScrollBar = std::make_unique<UIScrollBar>(id, GE2DPoint(mTextRectangle.GetRight(), mTextRectangle.GetTop()),
                                                   mTextRectangle.GetBottom() - mTextRectangle.GetTop(), 1, form,
                                                   index, widthBorderThickness, 0);
        mScrollBar->SetRange(0, 0);
        // The count is unsigned, so the test keeps a box too low for one line from wrapping round
        // to a huge page size.
        mScrollBar->SetPageSize(mVisibleLineCount > 0 ? mVisibleLineCount - 1 : 0);
        mCopiedLines.resize(mVisibleLineCount);
    }
}

UIEditBox::~UIEditBox() = default;

// ------------------------------------------------------------ helpers

bool UIEditBox::HasNewline(unsigned long line) const
{
    // Tells a line the user ended from one that was only wrapped. DeleteText relies on this to
    // know which lines may be joined and wrapped again.
    const unsigned long n = Count(line);
    return n > 0 && mLines[line].GetSubstring(n - 1, 1) == "\n";
}

float UIEditBox::Width(const UWideString& text) const
{
    UIFont* font = mGEText->GetFont();
    if (font == nullptr || text.GetTCHARLength() == 0) return 0.0f;
    return font->MeasureText(text, text.GetTCHARLength());
}

float UIEditBox::CharWidth(const UWideString& text, unsigned long index) const
{
    return Width(text.GetSubstring(index, 1));
}

long UIEditBox::FontHeight() const { return mGEText->GetFontHeight(); }

// The scroll bar's slider is the only record of the vertical scroll position; its value is the
// index of the line in the top row. A single-line box has no bar and stays at 0.
unsigned long UIEditBox::FirstDisplayedLine() const
{
    if (mScrollBar == nullptr) return 0;
    return static_cast<unsigned long>(std::max<long>(mScrollBar->GetSlider()->GetCurrentRangeValue(), 0));
}

// Everything that measures or draws the caret line should go through this, or a password box would
// place the caret by the widths of the hidden letters.
UWideString UIEditBox::ShownText(unsigned long line) const
{
    if (mIsPasswordBox) return Stars(Count(line));
    return mLines[line];
}

unsigned long UIEditBox::GetCharCount() const
{
    // Stored newlines are characters of their lines and are counted too.
    unsigned long n = 0;
    for (const UWideString& l : mLines) n += l.GetLength();
    return n;
}

// ------------------------------------------------------------ inserting

const char* UIEditBox::AddChar(const char* text)
{
    // New text replaces the selection. The insertion point is the caret, and it is not moved past
    // the new text here; callers do that with IncrementCaretPos. The selection goes first because
    // removing it changes the lines and the caret that are read below.
    if (mIsTextSelected) DeleteSelectedText();
    const UWideString s(text != nullptr ? text : "");
    if (s.GetLength() == 0) return text;

    // The character limit and the digit filter are applied in this branch, which returns a pointer
    // to the rest of the text it did not look at. The wrapping branch below returns the text
    // pointer it was given.
    if (mIsSingleLine) {
        UWideString& line = mLines[0];
        unsigned long n = line.GetLength();
        // The decimal point follows the C locale, the same one snprintf uses in SetText(float), so
        // a formatted number passes the filter.
        const char d = *std::localeconv()->decimal_point;
        UWideString inserted;
        unsigned long examined = 0;
        // A refused character counts as examined but not towards the limit. With "12" in a numeric
        // box of at most 3 characters, inserting "3a4" takes the 3, stops with one character
        // examined and returns a pointer to "a4"; with a limit of 5 it would skip the a and end
        // with "1234".
        for (; examined < s.GetLength() && n < mMaxChars; ++examined) {
            const UWideString c = s.GetSubstring(examined, 1);
            if (mIsNumeric && !IsDigit(c) && !(mIsFloat && c[0] == d)) continue;
            inserted += c;
            ++n;
        }
        const unsigned long caret = static_cast<unsigned long>(mCaretIndex);
        UWideString result = line.GetSubstring(0, caret);
        result += inserted;
        // The length is unsigned, so the caret is capped to it before subtracting.
        result += line.GetSubstring(caret, line.GetLength() - std::min(caret, line.GetLength()));
        line = result;
        // The first character not examined.
        const UWideString before = s.GetSubstring(0, examined);
        // The loop counted characters but the pointer moves in bytes: two examined characters of 3
        // bytes each advance it by 6.
        return text + before.GetTCHARLength();
    }

    // Wrapping works on one line at a time. Each pass lays out the work text W, keeps in line L
    // what fits, and puts the remainder in front of line L + 1, which becomes the next W. It ends
    // when W fits as a whole or nothing is carried on.
    const float areaWidth = mTextRectangle.GetRight() - mTextRectangle.GetLeft();
    unsigned long L = mCurrentLine;
    const unsigned long caret = static_cast<unsigned long>(mCaretIndex);
    // The work text as bytes, stepped a character at a time.
    const char* line = mLines[L];
    const unsigned long split = UMultibyte::BytesOfChars(line, caret);
    std::string W(line, split);
    W += static_cast<const char*>(s);
    W += line + split;
    UIFont* font = mGEText->GetFont();
    for (;;) {
        float x = 0.0f;
        // k: characters laid; b: characters up to the last white space;
        // pos and bBytes: the same places in bytes.
        unsigned long k = 0, b = 0, pos = 0, bBytes = 0;
        bool newline = false, broke = false;
        const unsigned long n = W.size();
        while (pos < n) {
            const unsigned long cb = UMultibyte::CharBytes(W.c_str() + pos);
            const char c0 = W[pos];
            // A newline ends the line and stays in it. It is not measured, so it cannot itself
            // push a line over the width.
            if (c0 == '\n') {
                ++pos;
                newline = true;
                broke = true;
                break;
            }
            // Remembers the place just after the white space, so a break there leaves the space at
            // the end of the upper line.
            if (cb == 1 && (c0 == ' ' || c0 == '\t' || c0 == '\r' || c0 == '\v' || c0 == '\f')) {
                b = k + 1;
                bBytes = pos + 1;
            }
            x += font != nullptr ? font->MeasureText(W.c_str() + pos, cb) : 0.0f;
            if (x > areaWidth) {
                // A character wider than the whole line takes a line of its
                // own, so that the layout always advances.
                if (k == 0) {
                    pos += cb;
                    k = 1;
                    // Forgets any white space seen, so the cut below falls right after this one
                    // character.
                    b = 0;
                    // When the wide character is also the last one, broke stays false and W is
                    // stored whole, without a further line.
                    if (pos >= n) break;
                }
                broke = true;
                break;
            }
            pos += cb;
            ++k;
        }
        if (!broke) {
            mLines[L] = W.c_str();
            return text;
        }
        std::string rest;
        // Prefers the last white space over cutting a word. With characters 10 wide in an area of
        // 50, "abc defg" overflows at the e with k 5 and b 4, giving "abc " and "defg". If the
        // overflowing character is itself the space, b equals k + 1 and the cut falls before it:
        // "abcde fg" gives "abcde" and " fg".
        if (b > 0 && !newline && b < k + 1) {
            mLines[L] = W.substr(0, bBytes).c_str();
            rest = W.substr(bBytes);
        } else {
            mLines[L] = W.substr(0, pos).c_str();
            rest = W.substr(pos);
        }
        // The caret follows its text to the next line. A caret at 7 in a line cut to 4 characters
        // goes to index 3 below. As mCurrentLine then equals the next L, a later pass can move it
        // on again. A caret exactly at the cut stays on the upper line.
        if (L == mCurrentLine && static_cast<unsigned long>(mCaretIndex) > Count(L)) {
            mCaretIndex -= static_cast<int32_t>(Count(L));
            mCurrentLine += 1;
        }
        // Text after a newline that came with the insertion starts a line of
        // its own: the lines below keep their places instead of each taking
        // the one above's text down.
        if (newline && !rest.empty()) mLines.insert(mLines.begin() + static_cast<long>(L) + 1, UWideString());
        // On the last line the loop goes on even with nothing to carry, so "ab" followed by a
        // newline leaves an empty line below for the caret to go to.
        if (L + 1 == mLines.size()) {
            mLines.emplace_back();
        } else if (rest.empty()) {
            // Nothing is carried on: the following lines stay as they are.
            return text;
        }
        ++L;
        // What was carried comes before the text already in the line below, which keeps the
        // reading order.
        W = rest;
        W += static_cast<const char*>(mLines[L]);
    }
}

// ------------------------------------------------------------ removing

void UIEditBox::DeleteLine(unsigned long n)
{
    // The only line is never erased; callers that want it empty must assign an empty text to it.
    if (n >= mLines.size() || mLines.size() < 2) return;
    const bool last = n + 1 == mLines.size();
    if (mCurrentLine > n) {
        mCurrentLine -= 1;
        mCaretIndex = static_cast<int32_t>(Count(mCurrentLine));
    } else if (mCurrentLine == n) {
        if (last) mCurrentLine -= 1;
        mCaretIndex = static_cast<int32_t>(Count(mCurrentLine));
    }
    mLines.erase(mLines.begin() + static_cast<long>(n));
    // The count above was read while line n was still in the vector. After the erase another,
    // perhaps shorter, line can stand at that index, so the caret is capped again.
    if (static_cast<unsigned long>(mCaretIndex) > Count(mCurrentLine))
        mCaretIndex = static_cast<int32_t>(Count(mCurrentLine));
    if (mScrollBar != nullptr) {
        const long first = mScrollBar->GetSlider()->GetCurrentRangeValue();
        // One line fewer, so the view moves up by one line unless it is already at the top.
        if (mLines.size() >= mVisibleLineCount && first > 0)
            mScrollBar->SetCurrentRangeValue(static_cast<unsigned long>(first - 1));
        ComputeCaretLocation(true);
        SetDirty(true);
    }
}

// Removes from index si of line sl up to but not including index ei of line el; note that each
// index comes before its line. Indices past the end of a line are cut to its length, and a line
// number out of range or an end line above the start line leaves the text alone. mIsTextSelected
// should be off by now, because the AddChar calls below would otherwise try to delete the
// selection again.
void UIEditBox::DeleteText(unsigned long si, unsigned long sl, unsigned long ei, unsigned long el)
{
    if (sl >= mLines.size() || el >= mLines.size() || el < sl) return;
    si = std::min(si, Count(sl));
    ei = std::min(ei, Count(el));
    if (sl == el) {
        if (ei < si) ei = si;
        UWideString t = mLines[sl].GetSubstring(0, si);
        t += mLines[sl].GetSubstring(ei, Count(sl) - ei);
        mLines[sl] = t;
    } else {
        mLines[sl] = mLines[sl].GetSubstring(0, si);
        // The end line is dealt with before the lines between, while el is still its index.
        if (ei < Count(el)) {
            mLines[el] = mLines[el].GetSubstring(ei, Count(el) - ei);
            if (static_cast<unsigned long>(mCaretIndex) > Count(el)) mCaretIndex = static_cast<int32_t>(Count(el));
        } else {
            DeleteLine(el);
        }
        for (unsigned long i = sl + 1; i < el; ++i) DeleteLine(sl + 1);
    }
    unsigned long R = sl, I = si;
    if (sl > 0 && !HasNewline(sl - 1)) {
        R = sl - 1;
        I = si + Count(sl - 1);
    }
    if (!mIsSingleLine) {
        // Takes the next line out and appends it to line r through AddChar, which wraps it again.
        // This goes on line by line until a stored newline, the last line, or a line that comes
        // out as it was, since nothing below it can change then.
        for (unsigned long r = R; r + 1 < mLines.size() && !HasNewline(r);) {
            mCurrentLine = static_cast<uint32_t>(r);
            mCaretIndex = static_cast<int32_t>(Count(r));
            // A copy is needed because DeleteLine erases the original.
            const UWideString T = mLines[r + 1];
            DeleteLine(r + 1);
            // DeleteLine may have moved the caret, and AddChar inserts at the caret, so it is set
            // to the end of line r once more.
            mCurrentLine = static_cast<uint32_t>(r);
            mCaretIndex = static_cast<int32_t>(Count(r));
            AddChar(T);
            ++r;
            if (r >= mLines.size() || mLines[r] == T) break;
        }
    }
    mCurrentLine = static_cast<uint32_t>(R);
    mCaretIndex = 0;
    mStartingDisplayIndex = 0;
    IncrementCaretPos(static_cast<long>(I));
    SetDirty(true);
    ComputeCaretLocation(true);
    FireTriggerEvent(1015);
}

void UIEditBox::DeleteChar()
{
    const uint32_t line = mCurrentLine;
    const int32_t index = mCaretIndex;
    IncrementCaretPos(1);
    const uint32_t endLine = mCurrentLine;
    const int32_t endIndex = mCaretIndex;
    mCurrentLine = line;
    mCaretIndex = index;
    DeleteText(static_cast<unsigned long>(index), line, static_cast<unsigned long>(endIndex), endLine);
}

void UIEditBox::BackSpaceChar()
{
    // At the start of a lower line, DecrementCaretPos goes to the last character of the line
    // above, a newline or the last wrapped character, and that one is deleted. At the very start
    // of the text neither branch runs.
    if (!mIsSingleLine && mCurrentLine > 0 && mCaretIndex == 0) {
        DecrementCaretPos();
        DeleteChar();
        ComputeCaretLocation(true);
    } else if (mCaretIndex >= 1) {
        DecrementCaretPos();
        DeleteChar();
    }
}

void UIEditBox::OrderedSelection(unsigned long& sl, unsigned long& si, unsigned long& el, unsigned long& ei) const
{
    sl = mAnchorLine;
    si = mAnchorIndex;
    el = mCurrentLine;
    ei = static_cast<unsigned long>(mCaretIndex);
    // The caret may stand before the anchor after selecting backwards; callers need the earlier
    // place first.
    if (el < sl || (el == sl && ei < si)) {
        std::swap(sl, el);
        std::swap(si, ei);
    }
}

void UIEditBox::DeleteSelectedText()
{
    if (!mIsTextSelected || mIMEEnabled) return;
    // Cleared before the text is removed, since DeleteText calls AddChar and AddChar would start
    // on the selection again.
    mIsTextSelected = false;
    mIsMouseSelecting = false;
    unsigned long sl, si, el, ei;
    OrderedSelection(sl, si, el, ei);
    DeleteText(si, sl, ei, el);
}

// Clears everything without firing an event; SetText fires 1015 once, after the new text is in.
// The scroll bar is left to the next CopyData.
void UIEditBox::DeleteText()
{
    mIsTextSelected = false;
    mCaretIndex = 0;
    mCurrentLine = 0;
    mAnchorIndex = 0;
    mAnchorLine = 0;
    mStartingDisplayIndex = 0;
    mLines.assign(1, UWideString());
    SetDirty(true);
}

void UIEditBox::TruncateText(unsigned long maxCount)
{
    // Cuts from the end of the text by backspacing: 12 characters with a limit of 10 take two
    // steps, and each one goes through DeleteText with its event.
    const unsigned long count = GetCharCount();
    if (count <= maxCount) return;
    mIsTextSelected = false;
    const uint32_t line = mCurrentLine;
    const int32_t index = mCaretIndex;
    mCurrentLine = static_cast<uint32_t>(mLines.size() - 1);
    ProcessEndKey();
    for (unsigned long i = 0; i < count - maxCount; ++i) BackSpaceChar();
    // Puts the caret back where it was, or at the end of that line if the index is gone. If the
    // whole line is gone, the caret stays where the last backspace left it.
    if (line < mLines.size()) {
        mCurrentLine = line;
        if (static_cast<unsigned long>(index) < Count(line))
            mCaretIndex = index;
        else
            ProcessEndKey();
    }
}

void UIEditBox::SetText(const UWideString& text)
{
    DeleteText();
    AddChar(text);
    mCurrentLine = 0;
    // AddChar can carry the caret down while it wraps, so it is set back to the start here, which
    // also brings the view there.
    SetCaretLocation(0, 0);
    SetDirty(true);
    FireTriggerEvent(1015);
}

void UIEditBox::SetText(long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<int32_t>(value)));
    SetText(UWideString(buffer));
}

void UIEditBox::SetText(unsigned long value) { SetText(static_cast<long>(static_cast<int32_t>(value))); }

void UIEditBox::SetText(float value)
{
    // Enough for any float: the largest has 39 digits before the point, and the sign, point and
    // two decimals bring it to 43 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    SetText(UWideString(buffer));
}

const char* UIEditBox::GetText(unsigned long line) const
{
    // A line out of range reads as an empty text rather than null, so GetTextAsInt and
    // GetTextAsFloat give 0 for it.
    return line < mLines.size() ? static_cast<const char*>(mLines[line]) : "";
}

long UIEditBox::GetTextAsInt(unsigned long line) const { return std::atoi(GetText(line)); }

float UIEditBox::GetTextAsFloat(unsigned long line) const
{
    return static_cast<float>(std::strtod(GetText(line), nullptr));
}

// Here both lines come before both indices, unlike in DeleteText. The end index is exclusive, and
// out keeps its old content if a line is out of range.
void UIEditBox::GetText(unsigned long sl, unsigned long el, unsigned long si, unsigned long ei,
                        UWideString& out) const
{
    if (sl >= mLines.size() || el >= mLines.size()) return;
    si = std::min(si, Count(sl));
    ei = std::min(ei, Count(el));
    if (sl == el) {
        // An end before the start on the same line gives an empty text instead of a wrapped-round
        // length.
        out = mLines[sl].GetSubstring(si, ei > si ? ei - si : 0);
        return;
    }
    out = mLines[sl].GetSubstring(si, Count(sl) - si);
    for (unsigned long l = sl + 1; l < el; ++l) out += mLines[l];
    out += mLines[el].GetSubstring(0, ei);
}

void UIEditBox::GetAllText(UWideString& out) const
{
    const unsigned long last = mLines.size() - 1;
    GetText(0, last, 0, Count(last), out);
}

void UIEditBox::GetSelectedText(UWideString& out) const
{
    // The caller's text is left as it was when nothing is selected, so it should be emptied
    // beforehand.
    if (!mIsTextSelected) return;
    unsigned long sl, si, el, ei;
    OrderedSelection(sl, si, el, ei);
    GetText(sl, el, si, ei, out);
}

void UIEditBox::ChangeWidth(unsigned long width)
{
    GERectangle r = mRectangle;
    // The right edge is inclusive: left 10 and width 100 give right 109.
    r.SetRight(r.GetLeft() + static_cast<float>(width) - 1.0f);
    UIControl::SetRectangle(r);
    const float wb = static_cast<float>(mWidthBorderThickness), hb = static_cast<float>(mHeightBorderThickness);
    mTextRectangle = GERectangle(mRectangle.GetLeft() + wb, mRectangle.GetTop() + hb,
                                 mRectangle.GetRight() - wb - (mIsScrollBarShown ? kScrollBarWidth : 0.0f),
                                 mRectangle.GetBottom() - hb);
}

void UIEditBox::SetLocation(const GE2DPoint& location)
{
    const float w = std::floor(mTextRectangle.GetWidth());
    const float h = std::floor(mTextRectangle.GetBottom() - mTextRectangle.GetTop());
    UIControl::SetLocation(location);
    // The text area is laid out again from the corner of the moved control, and the scroll bar is
    // put at its right edge as in the constructor.
    const float left = mRectangle.GetLeft() + static_cast<float>(mWidthBorderThickness);
    const float top = mRectangle.GetTop() + static_cast<float>(mHeightBorderThickness);
    mTextRectangle = GERectangle(left, top, left + w, top + h);
    if (mScrollBar != nullptr) mScrollBar->SetLocation(GE2DPoint(mTextRectangle.GetRight(), mTextRectangle.GetTop()));
}

void UIEditBox::ChangeFont(UIFont* font)
{
    mGEText->SetFont(font);
    mCopiedGEText->SetFont(font);
}

void UIEditBox::SetBgOpacity(float opacity)
{
    // The first opacity ever set is kept as the one TabbedFrom returns to, while TabbedTo sets 1.
    // It should therefore be set before the box first gets the focus: after SetBgOpacity(0.5),
    // tabbing in shows 1 and tabbing out 0.5 again.
    if (mIsFirstBgOpacity) {
        mOriginalBgOpacity = opacity;
        mIsFirstBgOpacity = false;
    }
    UIControl::SetBgOpacity(opacity);
}

void UIEditBox::ProcessEnterKey()
{
    if (mIsSingleLine) {
        FireTriggerEvent(1009);
    } else {
        if (mIsTextSelected) DeleteSelectedText();
        // Makes sure there is a line to carry the tail to. This must come before the reference
        // below is taken, as growing the vector can move its elements.
        if (mCurrentLine + 1 == mLines.size()) mLines.emplace_back();
        UWideString T;
        UWideString& line = mLines[mCurrentLine];
        if (line.GetLength() > 0) {
            const unsigned long caret = static_cast<unsigned long>(mCaretIndex);
            // The tail keeps its own newline. Splitting "abcd" plus newline at 2 leaves "ab" plus
            // newline here and hands "cd" plus newline to the next line, where AddChar gives the
            // text already there a line of its own.
            T = line.GetSubstring(caret, line.GetLength() - std::min(caret, line.GetLength()));
            UWideString head = line.GetSubstring(0, caret);
            head += "\n";
            line = head;
        } else {
            line = "\n";
        }
        mCurrentLine += 1;
        mCaretIndex = 0;
        AddChar(T);
        ComputeCaretLocation(true);
    }
    FireTriggerEvent(1015);
}

// ------------------------------------------------------------ caret

void UIEditBox::GetLocationFromIndex(unsigned long index, unsigned long line, GE2DPoint& out) const
{
    // Measures the shown text from the first displayed character up to the index, so an index
    // scrolled off to the left comes out at the left edge.
    const UWideString shown = ShownText(line);
    const unsigned long start = static_cast<unsigned long>(std::max<int32_t>(mStartingDisplayIndex, 0));
    const unsigned long n = index > start ? index - start : 0;
    const float x = mTextRectangle.GetLeft() + Width(shown.GetSubstring(start, n));
    float y = mTextRectangle.GetTop();
    if (!mIsSingleLine)
        y += (static_cast<float>(line) - static_cast<float>(FirstDisplayedLine())) * static_cast<float>(FontHeight());
    out = GE2DPoint(x, y);
}

void UIEditBox::GetCaretLocation(GE2DPoint& out) const
{
    GetLocationFromIndex(static_cast<unsigned long>(mCaretIndex), mCurrentLine, out);
}

// Besides finding the caret's x, this scrolls the view until the caret's line is visible.
// updateOffset is false for the up and down moves, so the column they aim for survives a passage
// through shorter lines.
void UIEditBox::ComputeCaretLocation(bool updateOffset)
{
    GE2DPoint p;
    GetCaretLocation(p);
    if (updateOffset) mUpDownOffset = p.GetX() - mTextRectangle.GetLeft();
    if (mScrollBar != nullptr) {
        const unsigned long f = FirstDisplayedLine();
        if (mCurrentLine < f)
            mScrollBar->SetCurrentRangeValue(mCurrentLine);
        else if (mCurrentLine >= f + mVisibleLineCount && mVisibleLineCount > 0)
            mScrollBar->SetCurrentRangeValue(mCurrentLine - mVisibleLineCount + 1);
    }
}

// Finds the leftmost start from which the text up to the caret is narrower than the area. With
// characters 10 wide, an area of 50 and the caret at 8 the start is 4, as 40 fits and 50 does not.
// If not even one character fits, the start is the caret itself.
void UIEditBox::ComputeDrawingIndex()
{
    const UWideString shown = ShownText(mCurrentLine);
    const float width = mTextRectangle.GetWidth();
    mStartingDisplayIndex = mCaretIndex;
    for (int32_t s = 0; s < mCaretIndex; ++s) {
        if (Width(shown.GetSubstring(static_cast<unsigned long>(s), static_cast<unsigned long>(mCaretIndex - s))) <
            width) {
            mStartingDisplayIndex = s;
            break;
        }
    }
}

// Moves over n characters, newlines included, across as many lines as needed, and stops at the end
// of the text. With n below 1 the caret stays and only the view is brought up to date.
void UIEditBox::IncrementCaretPos(long n)
{
    const long requested = n;
    while (n >= 1) {
        const unsigned long count = Count(mCurrentLine);
        const unsigned long c = static_cast<unsigned long>(mCaretIndex) + static_cast<unsigned long>(n);
        const bool last = mCurrentLine + 1 == mLines.size();
        if (c < count) {
            mCaretIndex = static_cast<int32_t>(c);
            break;
        }
        // Landing exactly on the end of a line goes to the start of the next; only on the last
        // line can the caret rest at the end. In "ab" plus newline, 2 steps from index 1 lead to
        // index 0 below.
        if (c == count) {
            if (last) {
                mCaretIndex = static_cast<int32_t>(c);
            } else {
                mCurrentLine += 1;
                mCaretIndex = 0;
            }
            break;
        }
        if (last) {
            mCaretIndex = static_cast<int32_t>(count);
            break;
        }
        // Uses up what this line had. From index 1 in a line of 3, 5 steps leave 3 for the next
        // line.
        n = static_cast<long>(c - count);
        mCurrentLine += 1;
        mCaretIndex = 0;
    }
    GE2DPoint p;
    GetCaretLocation(p);
    // The loop has changed n by now, so the distance asked for at the start is used.
    if (p.GetX() > mTextRectangle.GetRight()) ScrollRight(requested);
    ComputeCaretLocation(true);
    SetDirty(true);
}

void UIEditBox::DecrementCaretPos()
{
    mCaretIndex -= 1;
    if (mCaretIndex < 0) {
        if (mCurrentLine == 0) {
            mCaretIndex = 0;
            return;
        }
        mCurrentLine -= 1;
        // Goes in front of the last character above, not behind it: the end of a line and the
        // start of the next count as one place, and stopping there would make the key seem to do
        // nothing.
        mCaretIndex = static_cast<int32_t>(Count(mCurrentLine)) - 1;
        if (mCaretIndex < 0) mCaretIndex = 0;
        ComputeCaretLocation(true);
        // The caret has reached the first displayed character, so the view scrolls to keep some
        // text visible to its left.
        SetDirty(true);
    } else if (mStartingDisplayIndex > 0 && mCaretIndex <= mStartingDisplayIndex) {
        ScrollLeft();
        SetDirty(true);
    } else {
        ComputeCaretLocation(true);
        SetDirty(true);
    }
}

void UIEditBox::ScrollRight(long n)
{
    // Scrolls further than the caret needs. The caret is set n characters ahead so that
    // SetCaretLocation picks the start of the view for that place, then goes back, though never
    // left of the new start.
    const int32_t remembered = mCaretIndex;
    const unsigned long target =
        std::min(static_cast<unsigned long>(mCaretIndex) + static_cast<unsigned long>(n), Count(mCurrentLine));
    SetCaretLocation(target, mCurrentLine);
    mCaretIndex = std::max(remembered, mStartingDisplayIndex);
}

void UIEditBox::ScrollLeft()
{
    mStartingDisplayIndex = mCaretIndex;
    // Uncovers up to mCharScroll - 1 characters before the caret: with mCharScroll at 4 and the
    // caret at 10 the start becomes 7. It stops at 0, and takes the last step back if the caret
    // would leave on the right.
    for (uint32_t i = 1; i < mCharScroll; ++i) {
        if (mStartingDisplayIndex - 1 < 0) break;
        mStartingDisplayIndex -= 1;
        GE2DPoint p;
        GetCaretLocation(p);
        if (p.GetX() > mTextRectangle.GetRight()) {
            mStartingDisplayIndex += 1;
            break;
        }
    }
}

void UIEditBox::SetIndexFromUpDownOffset()
{
    // Finds the character under the remembered x. With characters 10 wide and an offset of 25, the
    // sum passes it at the third one, so the index is 2. The caret stays before a stored newline,
    // as behind it would mean the next line.
    const UWideString& line = mLines[mCurrentLine];
    const unsigned long last = HasNewline(mCurrentLine) ? Count(mCurrentLine) - 1 : Count(mCurrentLine);
    mCaretIndex = mStartingDisplayIndex;
    float x = 0.0f;
    while (static_cast<unsigned long>(mCaretIndex) < last) {
        x += CharWidth(line, static_cast<unsigned long>(mCaretIndex));
        if (x > mUpDownOffset) break;
        ++mCaretIndex;
    }
    SetDirty(true);
}

void UIEditBox::ProcessHomeKey()
{
    mStartingDisplayIndex = 0;
    mCaretIndex = 0;
    ComputeCaretLocation(true);
    SetDirty(true);
}

void UIEditBox::ProcessEndKey()
{
    // Stops before the newline, so the caret stays on the line the key was pressed in.
    mCaretIndex = static_cast<int32_t>(HasNewline(mCurrentLine) ? Count(mCurrentLine) - 1 : Count(mCurrentLine));
    if (mIsSingleLine) ComputeDrawingIndex();
    ComputeCaretLocation(true);
    SetDirty(true);
}

void UIEditBox::ProcessUpKey()
{
    if (mCurrentLine > 0) {
        mCurrentLine -= 1;
        SetIndexFromUpDownOffset();
    }
    // Runs even on the first line, so the key still scrolls the view back to the caret.
    ComputeCaretLocation(false);
}

void UIEditBox::ProcessDownKey()
{
    if (mCurrentLine + 1 < mLines.size()) {
        mCurrentLine += 1;
        SetIndexFromUpDownOffset();
    }
    ComputeCaretLocation(false);
}

void UIEditBox::SetCaretLocation(unsigned long index, unsigned long line)
{
    // Values beyond the text are cut to its last line and to that line's length, so callers may
    // pass places that no longer exist.
    if (line >= mLines.size()) line = mLines.size() - 1;
    mCurrentLine = static_cast<uint32_t>(line);
    mCaretIndex = static_cast<int32_t>(std::min(index, Count(line)));
    if (mIsSingleLine) ComputeDrawingIndex();
    ComputeCaretLocation(true);
    SetDirty(true);
}

// The order is caret index, anchor index, caret line, anchor line. All are cut to the text, and if
// both ends fall on the same place nothing counts as selected.
void UIEditBox::SelectText(unsigned long ci, unsigned long ai, unsigned long cl, unsigned long al)
{
    if (mIMEEnabled) return;
    mCurrentLine = static_cast<uint32_t>(std::min<unsigned long>(cl, mLines.size() - 1));
    mCaretIndex = static_cast<int32_t>(std::min(ci, Count(mCurrentLine)));
    mAnchorLine = static_cast<uint32_t>(std::min<unsigned long>(al, mLines.size() - 1));
    mAnchorIndex = static_cast<uint32_t>(std::min(ai, Count(mAnchorLine)));
    if (mIsSingleLine) ComputeDrawingIndex();
    ComputeCaretLocation(true);
    mIsTextSelected = mAnchorLine != mCurrentLine || mAnchorIndex != static_cast<uint32_t>(mCaretIndex);
    SetDirty(true);
}

void UIEditBox::SelectText()
{
    if (mIMEEnabled) return;
    const unsigned long last = mLines.size() - 1;
    // The caret goes to the start and the anchor to the end, so the view stays at the top of a
    // long text.
    SelectText(0, Count(last), 0, last);
    // Ends a drag in progress; the next mouse move would otherwise replace this selection.
    mIsMouseSelecting = false;
}

void UIEditBox::GetSelectedTextIndices(unsigned long& anchorIndex, unsigned long& caretIndex) const
{
    anchorIndex = mAnchorIndex;
    caretIndex = static_cast<unsigned long>(mCaretIndex);
}

void UIEditBox::CalculateCaretFromMouseLocation(unsigned long& line, long& index, const GE2DPoint& p) const
{
    line = 0;
    if (!mIsSingleLine) {
        // A point above or below the area counts as the first or last visible row, and one between
        // is divided by the font height: 40 below the top at 16 per line is row 2, to which the
        // first displayed line is added. Rows beneath the text fall on its last line.
        const unsigned long f = FirstDisplayedLine();
        if (p.GetY() < mTextRectangle.GetTop())
            line = f;
        else if (p.GetY() > mTextRectangle.GetBottom())
            line = f + (mVisibleLineCount > 0 ? mVisibleLineCount - 1 : 0);
        else
            line = static_cast<unsigned long>(std::floor((p.GetY() - mTextRectangle.GetTop()) /
                                                         static_cast<float>(std::max<long>(FontHeight(), 1)))) +
                   f;
        line = std::min<unsigned long>(line, mLines.size() - 1);
    }
    if (p.GetX() <= mTextRectangle.GetLeft()) {
        index = mStartingDisplayIndex;
        return;
    }
    unsigned long last = Count(line);
    // A click right of the text must land before the newline, not behind it.
    if (!mIsSingleLine && HasNewline(line)) last -= 1;
    const UWideString shown = ShownText(line);
    float x = std::floor(mTextRectangle.GetLeft());
    unsigned long i = static_cast<unsigned long>(std::max<int32_t>(mStartingDisplayIndex, 0));
    // Stops at the first character whose right edge lies past the point. With the left edge at 10,
    // characters 10 wide and x at 34, the edges are 20, 30 and 40, so the caret goes before the
    // third, at index 2.
    for (; i < last; ++i) {
        x += std::floor(CharWidth(shown, i));
        if (x > p.GetX() || x > mTextRectangle.GetRight()) break;
    }
    index = static_cast<long>(std::min(i, last));
}

// ------------------------------------------------------------ keyboard

void UIEditBox::ResetRepeat()
{
    // With both repeat polls stopped, the next key pressed acts at once in UpdateKeyboard. The
    // blink, stopped while a key was held, goes on again.
    mIsKeyHeld = false;
    mKeyRepeatDelayPoll->Stop();
    mKeyRepeatPoll->Stop();
    mCursorBlinkPoll->Start();
}

long UIEditBox::UpdateKeyboard()
{
    // In a single-line box Enter is handled before the repeat logic, so holding it down does not
    // repeat it. The release has an event of its own, 1018.
    if (mIsSingleLine && !mIMEEnabled) {
        if (sEnterKey->JustPressed() || sNumEnterKey->JustPressed()) {
            ProcessEnterKey();
            ResetRepeat();
            return 0;
        }
        if (sEnterKey->JustUnpressed() || sNumEnterKey->JustUnpressed()) {
            FireTriggerEvent(1018);
            ResetRepeat();
            return 0;
        }
    }
    // The gate decides whether held keys act in this call. A fresh press finds no poll running and
    // acts at once, then nothing happens until the delay poll fires, and from then on the repeat
    // poll sets the pace.
    bool gate = false;
    if (mKeyRepeatDelayPoll->GetIsRunning()) {
        if (mKeyRepeatDelayPoll->Poll() != 0) {
            gate = true;
            mKeyRepeatDelayPoll->Stop();
            mKeyRepeatPoll->Start();
        }
    } else if (mKeyRepeatPoll->GetIsRunning()) {
        gate = mKeyRepeatPoll->Poll() != 0;
    } else {
        gate = true;
    }
    // The answer is whether a key is held, even if the gate kept it from acting. Answering false
    // for a waiting key would reset the polls, and the next call would take it for a fresh press.
    if (ProcessInput(gate)) {
        if (!mIsKeyHeld) mKeyRepeatDelayPoll->Start();
        mIsKeyHeld = true;
        if (!mCursorOn) SetDirty(true);
        mCursorBlinkPoll->Stop();
        // The cursor stays on without blinking while keys are held.
        mCursorOn = true;
    } else {
        ResetRepeat();
    }
    return 0;
}

bool UIEditBox::ProcessInput(bool g)
{
    // During a composition the Shift and Control combinations are left alone and reported as not
    // held.
    if (ShiftKeyPressed()) return mIMEEnabled ? false : ProcessShiftInput(g);
    if (sControlKey.GetIsHeld()) return mIMEEnabled ? false : ProcessControlInput(g);
    bool held = false;
    // The keys below still count as held during a composition but change nothing.
    const bool act = !mIMEEnabled;
    if (sBackSpaceKey.GetIsHeld()) {
        held = true;
        if (act && g) mIsTextSelected ? DeleteSelectedText() : BackSpaceChar();
    }
    if (DeleteKeyPressed()) {
        held = true;
        if (act && g) mIsTextSelected ? DeleteSelectedText() : DeleteChar();
    }
    if (RightKeyPressed()) {
        held = true;
        if (act) {
            // An arrow key drops the selection whether or not the gate is open; only the movement
            // waits for the gate.
            mIsTextSelected = false;
            if (g) IncrementCaretPos(1);
        }
    }
    if (LeftKeyPressed()) {
        held = true;
        if (act) {
            mIsTextSelected = false;
            if (g) DecrementCaretPos();
        }
    }
    if (HomeKeyPressed()) {
        held = true;
        if (act) {
            mIsTextSelected = false;
            // Home and End need no gate, because repeating them leads to the same place.
            ProcessHomeKey();
        }
    }
    if (EndKeyPressed()) {
        held = true;
        if (act) {
            mIsTextSelected = false;
            ProcessEndKey();
        }
    }
    if (!mIsSingleLine) {
        const bool up = UpKeyPressed();
        if (up) {
            held = true;
            if (act) {
                mIsTextSelected = false;
                if (g) ProcessUpKey();
            }
        }
        // With both keys held, up wins.
        if (!up && DownKeyPressed()) {
            held = true;
            if (act) {
                mIsTextSelected = false;
                if (g) ProcessDownKey();
            }
        }
        if (sEnterKey->JustPressed() || sNumEnterKey->JustPressed()) {
            held = true;
            if (act && g) ProcessEnterKey();
        }
    }
    return held;
}

bool UIEditBox::ProcessShiftInput(bool g)
{
    // A new selection starts at the caret, so the anchor has to be set before any key below moves
    // it. An existing selection keeps its anchor.
    if (!mIsTextSelected) {
        mAnchorLine = mCurrentLine;
        mAnchorIndex = static_cast<uint32_t>(mCaretIndex);
    }
    bool held = false;
    if (CutKeyPressed()) {
        held = true;
        if (g) Cut();
    }
    if (CopyKeyPressed()) {
        held = true;
        if (g) Copy();
    }
    if (PasteKeyPressed()) {
        if (g) Paste();
        return true;
    }
    // Leaves before Delete and the arrows are looked at, so a combination taken as cut or copy
    // does not act a second time below.
    if (held) return true;
    // Something is selected only while the caret is away from the anchor; moving back onto it ends
    // the selection.
    auto selected = [this] {
        mIsTextSelected = mAnchorLine != mCurrentLine || mAnchorIndex != static_cast<uint32_t>(mCaretIndex);
    };
    if (sBackSpaceKey.GetIsHeld()) {
        held = true;
        if (g) mIsTextSelected ? DeleteSelectedText() : BackSpaceChar();
    }
    if (DeleteKeyPressed()) {
        held = true;
        if (g) mIsTextSelected ? DeleteSelectedText() : DeleteChar();
    }
    if (RightKeyPressed()) {
        held = true;
        if (g) IncrementCaretPos(mCharScroll);
        selected();
    }
    if (LeftKeyPressed()) {
        held = true;
        if (g) DecrementCaretPos();
        selected();
    }
    if (HomeKeyPressed()) {
        held = true;
        ProcessHomeKey();
        selected();
    }
    if (EndKeyPressed()) {
        held = true;
        ProcessEndKey();
        selected();
    }
    if (!mIsSingleLine) {
        if (DownKeyPressed()) {
            held = true;
            if (g && mCurrentLine + 1 < mLines.size()) {
                // The same steps as ProcessDownKey, keeping the remembered column, but the
                // selection is updated instead of dropped.
                mCurrentLine += 1;
                SetIndexFromUpDownOffset();
                ComputeCaretLocation(false);
            }
            selected();
        }
        if (UpKeyPressed()) {
            held = true;
            if (g && mCurrentLine > 0) {
                mCurrentLine -= 1;
                SetIndexFromUpDownOffset();
                ComputeCaretLocation(false);
            }
            selected();
        }
    }
    return held;
}

bool UIEditBox::ProcessControlInput(bool g)
{
    bool held = false;
    if (CutKeyPressed()) {
        held = true;
        if (g) Cut();
    }
    if (CopyKeyPressed()) {
        held = true;
        if (g) Copy();
    }
    if (PasteKeyPressed()) {
        held = true;
        if (g) Paste();
    }
    if (HomeKeyPressed()) {
        held = true;
        mIsTextSelected = false;
        // Control makes Home and End work on the whole text: the line is changed first, then the
        // plain key handling finds the place in it.
        mCurrentLine = 0;
        ProcessHomeKey();
    }
    if (EndKeyPressed()) {
        held = true;
        mIsTextSelected = false;
        mCurrentLine = static_cast<uint32_t>(mLines.size() - 1);
        ProcessEndKey();
    }
    // Acts once on the press and is not reported as held, so it never starts the repeat.
    if (kKeyA->JustPressed()) SelectText();
    if (kKeyL->JustPressed()) {
        mIsTextSelected = false;
        mCaretIndex = 0;
        mStartingDisplayIndex = 0;
        // The last line is emptied, not erased, which also covers a box with a single line. Other
        // lines are removed and the ones below move up.
        if (mCurrentLine + 1 == mLines.size()) {
            mLines[mCurrentLine] = UWideString();
            ComputeCaretLocation(true);
        } else {
            DeleteLine(mCurrentLine);
        }
        SetDirty(true);
    }
    if (!mIsSingleLine) {
        if (DownKeyPressed()) {
            held = true;
            mIsTextSelected = false;
            // Scrolls the view by one line within the slider's range and leaves the caret where it
            // is, so the caret can go out of sight.
            UISlider* s = mScrollBar->GetSlider();
            if (g && s->GetCurrentRangeValue() < s->GetMaxRange())
                mScrollBar->SetCurrentRangeValue(static_cast<unsigned long>(s->GetCurrentRangeValue() + 1));
        }
        if (UpKeyPressed()) {
            held = true;
            mIsTextSelected = false;
            UISlider* s = mScrollBar->GetSlider();
            if (g && s->GetCurrentRangeValue() > 0)
                mScrollBar->SetCurrentRangeValue(static_cast<unsigned long>(s->GetCurrentRangeValue() - 1));
        }
        // Plain Enter starts a new line in this kind of box, so Control and Enter fire the event
        // that Enter alone fires in a single-line one.
        if (sEnterKey->JustPressed() || sNumEnterKey->JustPressed()) FireTriggerEvent(1009);
    }
    return held;
}

long UIEditBox::UpdateTranslatedKey(const char* text, short count)
{
    if (count >= 1 && text != nullptr) {
        for (short i = 0; i < count; ++i) {
            // During a composition the text goes to the composition's place even if the caret has
            // moved, and that place then moves on with the caret. The change event is held back
            // until the composition is over.
            if (mIMEEnabled) SetCaretLocation(mIMECompositionIndex, mIMECompositionLine);
            const unsigned long before = GetCharCount();
            AddChar(text);
            if (GetCharCount() > before) IncrementCaretPos(1);
            if (mIMEEnabled) {
                mIMECompositionIndex = static_cast<uint32_t>(mCaretIndex);
                mIMECompositionLine = mCurrentLine;
            } else {
                FireTriggerEvent(1015);
            }
        }
    }
    // Starts the blink afresh with the cursor on, so it can be seen right after typing.
    mCursorBlinkPoll->Stop();
    mCursorBlinkPoll->Start();
    mCursorOn = true;
    return 0;
}

// ------------------------------------------------------------ clipboard

void UIEditBox::Copy()
{
    // The text of a password box is kept off the clipboard.
    if (!mIsTextSelected || mIsPasswordBox) return;
    UWideString text;
    GetSelectedText(text);
    UISetClipboardText(text);
}

void UIEditBox::Cut()
{
    // Tests the same conditions as Copy first; without that, a password box would lose the text
    // without having copied it.
    if (!mIsTextSelected || mIsPasswordBox) return;
    Copy();
    DeleteSelectedText();
}

void UIEditBox::Paste()
{
    UWideString text;
    // AddChar replaces a selection and, in a single-line box, applies the character limit and the
    // digit filter to pasted text as to typed text.
    if (UIGetClipboardText(text)) AddChar(text);
    FireTriggerEvent(1015);
}

// ------------------------------------------------------------ mouse and focus

long UIEditBox::MouseLButtonDown()
{
    const GE2DPoint at = GetMouseLocation();
    // A press on the scroll bar belongs to the bar until the button is released:
    // mScrollBarHasMouse sends later moves and the release there, and the mouse is captured so
    // they arrive even outside the control.
    if (mScrollBar != nullptr && mScrollBar->GetRectangle().Contains(at)) {
        const long r = mScrollBar->MouseLButtonDown();
        mScrollBarHasMouse = true;
        CaptureMouse();
        mCursorBlinkPoll->Stop();
        return r;
    }
    if (!mIMEEnabled) {
        if (GetTabable() && mForm != nullptr && mForm->GetTabStop() != mIndex) mForm->SetTabStop(mIndex);
        unsigned long line = 0;
        long index = 0;
        CalculateCaretFromMouseLocation(line, index, at);
        mCurrentLine = static_cast<uint32_t>(line);
        mCaretIndex = static_cast<int32_t>(index);
        ComputeCaretLocation(true);
        // The anchor starts at the caret, so nothing is selected until the mouse moves to another
        // character.
        mAnchorLine = mCurrentLine;
        mAnchorIndex = static_cast<uint32_t>(mCaretIndex);
        mIsMouseSelecting = true;
        SetupKeyboardForCapture();
        ButtonDown();
        CaptureMouse();
    }
    mCursorBlinkPoll->Stop();
    return 0;
}

long UIEditBox::MouseMove(const GE2DPoint& p)
{
    if (mScrollBarHasMouse) return mScrollBar->MouseMove(p);
    // Moves matter only between a press in the text and its release.
    if (!mIsMouseSelecting) return 0;
    unsigned long line = 0;
    long index = 0;
    CalculateCaretFromMouseLocation(line, index, p);
    mCurrentLine = static_cast<uint32_t>(line);
    mCaretIndex = static_cast<int32_t>(index);
    mIsTextSelected = mAnchorLine != mCurrentLine || mAnchorIndex != static_cast<uint32_t>(mCaretIndex);
    if (mTextRectangle.Contains(p)) return 0;
    // The number of steps to scroll: 1 on the first move outside the text area, then whatever the
    // running poll returns, so the speed does not depend on how often the mouse moves.
    uint32_t s = 1;
    if (!mMouseScrollPoll->GetIsRunning())
        mMouseScrollPoll->Start();
    else
        s = mMouseScrollPoll->Poll();
    if (mIsSingleLine) {
        if (s == 0) return 0;
        if (p.GetX() < mTextRectangle.GetLeft())
            for (uint32_t i = 0; i < s; ++i) DecrementCaretPos();
        else if (p.GetX() > mTextRectangle.GetRight())
            IncrementCaretPos(s);
        else
            mMouseScrollPoll->Stop();
        return 0;
    }
    if (s == 0) return 0;
    const unsigned long last = mLines.size() - 1;
    if (p.GetY() < mTextRectangle.GetTop() && mCurrentLine > 0) {
        mCurrentLine = mCurrentLine > s ? mCurrentLine - s : 0;
        SetIndexFromUpDownOffset();
        ComputeCaretLocation(false);
    } else if (p.GetY() <= mTextRectangle.GetBottom()) {
        mMouseScrollPoll->Stop();
    } else if (mCurrentLine == last) {
        mMouseScrollPoll->Stop();
    } else {
        // Does not run past the last line however many steps are due.
        mCurrentLine = static_cast<uint32_t>(std::min<unsigned long>(mCurrentLine + s, last));
        SetIndexFromUpDownOffset();
        ComputeCaretLocation(false);
    }
    return 0;
}

long UIEditBox::MouseLButtonUp()
{
    long r = 0;
    if (mScrollBarHasMouse) {
        r = mScrollBar->MouseLButtonUp();
        mScrollBarHasMouse = false;
    } else {
        mIsMouseSelecting = false;
    }
    mCursorBlinkPoll->Start();
    ReleaseCapturedMouse();
    return r;
}

long UIEditBox::MouseLButtonDoublePressed()
{
    // Selects the whole text only if the first press already gave the box the mouse and the point
    // is in the text area. Any other double press is handled as an ordinary press.
    if (GetHasMouseCapture()) {
        if (mTextRectangle.Contains(GetMouseLocation())) {
            SelectText();
            return 0;
        }
        mLeftMouseButtonDown = true;
    }
    return MouseLButtonDown();
}

long UIEditBox::MouseWheelTurned(long delta)
{
    // A single-line box has no scroll bar and answers 9 instead of 0.
    if (mScrollBar == nullptr) return 9;
    mScrollBar->IncrementBy(delta);
    return 0;
}

void UIEditBox::SetupKeyboardForCapture()
{
    mCursorOn = true;
    CaptureKeyboard();
    mSavedAlwaysDirty = mAlwaysDirty;
    mAlwaysDirty = true;
}

void UIEditBox::TabbedTo()
{
    mCursorBlinkPoll->Start();
    SetBgOpacity(1.0f);
    SetupKeyboardForCapture();
    UICancelTextComposition();
    FireTriggerEvent(1016);
    SetDirty(true);
}

void UIEditBox::TabbedFrom()
{
    mCursorBlinkPoll->Stop();
    mCursorOn = false;
    // Goes back to the opacity remembered by the first SetBgOpacity call.
    SetBgOpacity(mOriginalBgOpacity);
    mIsTextSelected = false;
    mIsMouseSelecting = false;
    mScrollBarHasMouse = false;
    ReleaseCapturedKeyboard();
    ReleaseCapturedMouse();
    UICancelTextComposition();
    SetDirty(true);
}

void UIEditBox::ReleaseCapturedKeyboard()
{
    if (mIMEEnabled) {
        // The unfinished composition is taken out of the text while mIMEEnabled is still true,
        // because RemoveIMECompositionString does nothing once it is off.
        RemoveIMECompositionString();
        UICancelTextComposition();
        mIMEEnabled = false;
    }
    mAlwaysDirty = mSavedAlwaysDirty;
    UIControl::ReleaseCapturedKeyboard();
}

// ------------------------------------------------------------ IME

long UIEditBox::OpenIMECompositionString()
{
    // A numeric box refuses a composition and answers 9. Opening one that is already open changes
    // nothing.
    if (mIsNumeric) return 9;
    if (mIMEEnabled) return 0;
    // Has to come before mIMEEnabled is set, since DeleteSelectedText does nothing during a
    // composition. The start is then read from the caret the deletion left.
    DeleteSelectedText();
    mIMECompositionIndex = static_cast<uint32_t>(mCaretIndex);
    mIMECompositionLine = mCurrentLine;
    mIMEEnabled = true;
    return 0;
}

void UIEditBox::RemoveIMECompositionString()
{
    if (!mIMEEnabled) return;
    // The composition is real text in the lines, known only by its start and its number of
    // characters. It is removed by deleting that many from the start; the length then goes to 0,
    // so a second call removes nothing.
    SetCaretLocation(mIMECompositionIndex, mIMECompositionLine);
    for (uint32_t i = 0; i < mIMECompositionLength; ++i) DeleteChar();
    mIMECompositionLength = 0;
}

long UIEditBox::ChangeIMECompositionString(const UWideString& text, const UWideString& attributes,
                                           unsigned long cursor)
{
    if (!mIMEEnabled) return 0;
    RemoveIMECompositionString();
    // Replaces the whole composition on each change. The new length is taken from how much the
    // text grew, because a single-line box may take only part of it.
    const unsigned long before = GetCharCount();
    AddChar(text);
    mIMEAttributes = attributes;
    // Read after AddChar, which may have moved the caret to the next line while wrapping; the
    // composition then starts there.
    mIMECompositionIndex = static_cast<uint32_t>(mCaretIndex);
    mIMECompositionLine = mCurrentLine;
    mIMECompositionLength = static_cast<uint32_t>(GetCharCount() - before);
    // Characters in the first `cursor` bytes of the text.
    unsigned long chars = 0, bytes = 0;
    // Turns the byte position into characters and leaves out one that is only partly covered. With
    // characters of 3 bytes, a cursor of 6 gives 2 and a cursor of 5 gives 1.
    while (chars < text.GetLength()) {
        const unsigned long b = text.GetSubstring(chars, 1).GetTCHARLength();
        if (bytes + b > cursor) break;
        bytes += b;
        ++chars;
    }
    IncrementCaretPos(static_cast<long>(chars));
    return 0;
}

long UIEditBox::CloseIMECompositionString()
{
    if (mIMEEnabled) {
        RemoveIMECompositionString();
        mIMEEnabled = false;
    }
    return 0;
}

void UIEditBox::AddIMEResultString(const UWideString& text)
{
    // The composition gives way to the finished text. It is switched off meanwhile so that the
    // characters go in at the caret like typed ones, with their change events, and its old state
    // is put back at the end.
    const bool enabled = mIMEEnabled;
    RemoveIMECompositionString();
    mIMEEnabled = false;
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    for (unsigned long i = 0; i < text.GetLength(); ++i) {
        const UWideString c = text.GetSubstring(i, 1);
        if (manager != nullptr)
            manager->UpdateTranslatedKey(c, 1);
        else
            UpdateTranslatedKey(c, 1);
    }
    // A composition that goes on starts behind the text just inserted.
    mIMECompositionIndex = static_cast<uint32_t>(mCaretIndex);
    mIMECompositionLine = mCurrentLine;
    mIMEEnabled = enabled;
}

// ------------------------------------------------------------ copying and drawing

void UIEditBox::CheckScrollBar()
{
    // The slider's value is the top line, so its largest value is the number of lines that do not
    // fit: 12 lines with 5 visible give a range of 0 to 7.
    const unsigned long n = mLines.size(), v = mVisibleLineCount;
    UISlider* slider = mScrollBar->GetSlider();
    if (n > v) {
        // The caret is brought into view only when the range has changed. Doing so at every call
        // would undo scrolling by the wheel or with Control and the arrows.
        if (static_cast<unsigned long>(slider->GetMaxRange()) != n - v) {
            mScrollBar->SetRange(0, n - v);
            ComputeCaretLocation(true);
        }
        if (!mIsScrollBarShown) {
            mIsScrollBarShown = true;
            GERectangle r = mRectangle;
            r.SetRight(r.GetRight() + kScrollBarWidth);
            UIControl::SetRectangle(r);
        }
    } else {
        if (slider->GetMaxRange() > 0) {
            mScrollBar->SetRange(0, 0);
            ComputeCaretLocation(true);
        }
        if (mIsScrollBarShown) {
            mIsScrollBarShown = false;
            GERectangle r = mRectangle;
            r.SetRight(r.GetRight() - kScrollBarWidth);
            UIControl::SetRectangle(r);
            // Without the bar the text area reaches to the border again.
            mTextRectangle.SetRight(mRectangle.GetRight() - static_cast<float>(mWidthBorderThickness));
        }
    }
}

long UIEditBox::CopyData()
{
    // Comes first because it can change the control's rectangle and the top line, and both are
    // copied below.
    if (!mIsSingleLine) CheckScrollBar();
    long r = UIControl::CopyData();
    if (mCursorBlinkPoll->GetIsRunning() && mCursorBlinkPoll->Poll() != 0) mCursorOn = !mCursorOn;

    const unsigned long f = FirstDisplayedLine();
    bool visible = mCursorOn;
    // A caret on a line scrolled out of view is not drawn.
    if (visible && !mIsSingleLine) visible = mCurrentLine >= f && mCurrentLine < f + mVisibleLineCount;
    if (visible) {
        GE2DPoint p;
        GetCaretLocation(p);
        mCursor->SetStartPoint(p);
        mCursor->SetEndPoint(GE2DPoint(p.GetX(), p.GetY() + static_cast<float>(FontHeight())));
        mCursor->SetColor(mCursorColor);
    }
    mCopiedCursorVisible = visible;

    unsigned long rows = 1;
    if (mIsSingleLine) {
        const UWideString shown = ShownText(0);
        const unsigned long start = static_cast<unsigned long>(std::max<int32_t>(mStartingDisplayIndex, 0));
        // The copy begins at the first displayed character, so the composition and selection
        // indices copied below have that start taken off: a composition at 6 with the view
        // starting at 4 is copied as 2.
        mCopiedLines[0] = shown.GetSubstring(start, shown.GetLength() - std::min(start, shown.GetLength()));
        mGEText->SetLocation(GE2DPoint(mTextRectangle.GetLeft(), mTextRectangle.GetTop()));
        mGEText->SetText(mCopiedLines[0]);
        mCopiedIMEVisible = mIMEEnabled;
        if (mIMEEnabled) {
            mCopiedIMEStartIndex = mIMECompositionIndex > start ? mIMECompositionIndex - static_cast<uint32_t>(start) : 0;
            mCopiedIMEEndIndex = mCopiedIMEStartIndex + mIMECompositionLength;
            mCopiedIMEStartLine = mCopiedIMEEndLine = 0;
        }
    } else {
        rows = mVisibleLineCount;
        for (unsigned long i = 0; i < rows; ++i) {
            const unsigned long l = f + i;
            if (l < mLines.size()) {
                UWideString t = mLines[l];
                // The newline serves only to mark the end of the line; it is left out of what is
                // measured and drawn.
                if (HasNewline(l)) t = t.GetSubstring(0, t.GetLength() - 1);
                mCopiedLines[i] = t;
            } else {
                // Rows below the text must be emptied, or they would go on showing what they held
                // before.
                mCopiedLines[i] = UWideString();
            }
        }
        r = mScrollBar->CopyData();
        mCopiedIMEVisible = mIMEEnabled && mIMECompositionLine < f + rows;
        if (mCopiedIMEVisible) {
            if (mIMECompositionLine < f) {
                mCopiedIMEStartLine = 0;
                mCopiedIMEStartIndex = 0;
            } else {
                mCopiedIMEStartLine = mIMECompositionLine - static_cast<uint32_t>(f);
                mCopiedIMEStartIndex = mIMECompositionIndex;
            }
            // Follows the composition over wrapped lines to find its end. Starting at index 8 of a
            // line of 10 characters with a length of 5, the index 13 goes past the line and
            // becomes 3 on the next.
            unsigned long line = mIMECompositionLine, index = mIMECompositionIndex + mIMECompositionLength;
            while (line + 1 < mLines.size() && index > Count(line)) {
                index -= Count(line);
                ++line;
            }
            mCopiedIMEEndLine = line >= f ? static_cast<uint32_t>(line - f) : 0;
            mCopiedIMEEndIndex = static_cast<uint32_t>(index);
        }
    }
    if (mCopiedIMEVisible) {
        mCopiedIMETextColor = mIMETextColor;
        mCopiedIMEAttributes = mIMEAttributes;
    }
    mCopiedTextRectangle = mTextRectangle;
    *mCopiedGEText = *mGEText;

    mCopiedSelectionVisible = false;
    if (mIsTextSelected) {
        mSelectionRhombus->SetColor(mSelectedBgColor);
        unsigned long sl, si, el, ei;
        OrderedSelection(sl, si, el, ei);
        const unsigned long start = static_cast<unsigned long>(std::max<int32_t>(mStartingDisplayIndex, 0));
        // Indices are turned into places in the copied text, and a place left of the view counts
        // as 0.
        si = si > start ? si - start : 0;
        ei = ei > start ? ei - start : 0;
        // The first line after the visible ones; a selection is copied only if some of it lies
        // before this line and not above the top one.
        const unsigned long end = f + rows;
        if (sl < end && el >= f) {
            mCopiedSelectionVisible = true;
            if (sl < f) {
                mCopiedSelectionStartLine = 0;
                si = 0;
            } else {
                mCopiedSelectionStartLine = static_cast<uint32_t>(sl - f);
            }
            if (el < end) {
                mCopiedSelectionEndLine = static_cast<uint32_t>(el - f);
            } else {
                mCopiedSelectionEndLine = static_cast<uint32_t>(rows - 1);
                // A selection that runs on below the view covers the last row up to the end of its
                // text.
                ei = mCopiedLines[rows - 1].GetLength();
            }
            mCopiedSelectionStartIndex = static_cast<uint32_t>(si);
            mCopiedSelectionEndIndex = static_cast<uint32_t>(ei);
        }
    }
    return r;
}

long UIEditBox::DrawPolygons()
{
    // The order is the stacking order: the control itself, the scroll bar, the selection, the
    // composition's underlines and the cursor on top.
    long r = UIControl::DrawPolygons();
    if (mIsScrollBarShown && mScrollBar != nullptr) r = mScrollBar->DrawPolygons();
    if (mForm == nullptr) return r;
    UIFont* font = mCopiedGEText->GetFont();
    const float h = static_cast<float>(mCopiedGEText->GetFontHeight());
    auto width = [font](const UWideString& t) {
        return font != nullptr && t.GetTCHARLength() > 0 ? font->MeasureText(t, t.GetTCHARLength()) : 0.0f;
    };
    if (mCopiedSelectionVisible) {
        // One rectangle for each row: the first starts at the selection's start, the last ends at
        // its end, and rows between are covered over their whole text.
        for (uint32_t row = mCopiedSelectionStartLine; row <= mCopiedSelectionEndLine && row < mCopiedLines.size();
             ++row) {
            const UWideString& t = mCopiedLines[row];
            const unsigned long a = row == mCopiedSelectionStartLine ? mCopiedSelectionStartIndex : 0;
            const unsigned long b = row == mCopiedSelectionEndLine ? mCopiedSelectionEndIndex : t.GetLength();
            const float top = mCopiedTextRectangle.GetTop() + static_cast<float>(row) * h;
            const float left = mCopiedTextRectangle.GetLeft() + width(t.GetSubstring(0, a));
            const float right = left + width(t.GetSubstring(a, b > a ? b - a : 0));
            // Kept within the text area, so a long row does not paint over the border or the
            // scroll bar.
            GERectangle rect(std::max(left, mCopiedTextRectangle.GetLeft()), std::max(top, mCopiedTextRectangle.GetTop()),
                             std::min(right, mCopiedTextRectangle.GetRight()),
                             std::min(top + h, mCopiedTextRectangle.GetBottom()));
            // Nothing is drawn for an empty row inside the selection or a part outside the area.
            if (rect.GetRight() <= rect.GetLeft() || rect.GetBottom() <= rect.GetTop()) continue;
            mSelectionRhombus->SetRectangle(rect);
            r = mForm->Draw(*mSelectionRhombus, !GetIsNotAffectedByTransition());
        }
    }
    if (mCopiedIMEVisible) {
        // Place in the attributes, which are looked up by byte while the text is stepped by
        // character. It runs on from row to row, since the attributes belong to the composition as
        // a whole.
        unsigned long byte = 0;
        for (uint32_t row = mCopiedIMEStartLine; row <= mCopiedIMEEndLine && row < mCopiedLines.size(); ++row) {
            const UWideString& t = mCopiedLines[row];
            const unsigned long a = row == mCopiedIMEStartLine ? mCopiedIMEStartIndex : 0;
            const unsigned long b = std::min(row == mCopiedIMEEndLine ? mCopiedIMEEndIndex : t.GetLength(), t.GetLength());
            // One above the lower edge of the row: for row 0 with the top at 10 and a line height
            // of 16 the line is at 25.
            const float y = static_cast<float>(row + 1) * h + mCopiedTextRectangle.GetTop() - 1.0f;
            for (unsigned long i = a; i < b; ++i) {
                const UWideString c = t.GetSubstring(i, 1);
                // The byte at a character's first position decides for the whole character; a
                // character beyond the end of the attributes counts as 0 and gets no line.
                const unsigned char attr =
                    byte < mCopiedIMEAttributes.GetTCHARLength()
                        ? static_cast<unsigned char>(static_cast<const char*>(mCopiedIMEAttributes)[byte])
                        : 0;
                byte += c.GetTCHARLength();
                const float x = mCopiedTextRectangle.GetLeft() + width(t.GetSubstring(0, i));
                if ((attr == 1 || attr == 3) && x < mCopiedTextRectangle.GetRight()) {
                    GELine line(GE2DPoint(x, y),
                                GE2DPoint(std::min(x + width(c), mCopiedTextRectangle.GetRight()), y),
                                mCopiedIMETextColor, mCopiedIMETextColor, 1.0f);
                    r = mForm->Draw(line, !GetIsNotAffectedByTransition());
                }
            }
        }
    }
    if (mCopiedCursorVisible) r = mForm->Draw(*mCursor, !GetIsNotAffectedByTransition());
    return r;
}

long UIEditBox::DrawTextA()
{
    if (mDrawCount > 0) mDrawCount -= 1;
    long r = 0;
    if (mForm != nullptr) {
        // Rows are placed by the copied area and line height, just as in DrawPolygons, so the text
        // falls on its selection bars.
        const float h = static_cast<float>(mCopiedGEText->GetFontHeight());
        for (size_t i = 0; i < mCopiedLines.size(); ++i) {
            // One text object is used for each row in turn, so both its text and its location must
            // be set before each draw.
            mCopiedGEText->SetText(mCopiedLines[i]);
            mCopiedGEText->SetLocation(
                GE2DPoint(mCopiedTextRectangle.GetLeft(), mCopiedTextRectangle.GetTop() + static_cast<float>(i) * h));
            r = mForm->DrawClippedText(mCopiedTextRectangle, *mCopiedGEText, this);
        }
    }
    if (mIsScrollBarShown && mScrollBar != nullptr) r = mScrollBar->DrawTextA();
    return r;
}
