/*
 * Lays out and draws one page of an input method's candidates. OpenCandidateWindow has to run
 * first, because it sets the window width and box height from which SetCandidateList derives its
 * width limit and page size. SetCandidateList then turns the page holding the selection into
 * numbered lines and fits the box width to them. CopyData takes a snapshot of lines, text,
 * rectangle and row, and both draw methods work from it, so later changes show only after the next
 * copy.
 */
#include "corvane/ui/UIIMECandidate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStyledText.h"

namespace {

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

GERectangle Intersection(const GERectangle& a, const GERectangle& b)
{
    const float left = std::max(a.GetLeft(), b.GetLeft()), top = std::max(a.GetTop(), b.GetTop());
    const float right = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
    // Rectangles that do not meet give the zero rectangle at the origin instead of one with
    // negative size.
    if (right < left || bottom < top) return GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    return GERectangle(left, top, right, bottom);
}

} // namespace

std::vector<unsigned char> UIIMECandidateList::Build(const std::vector<UWideString>& candidates, uint32_t selection)
{
    // An empty list still gets one offset slot, which brings it to the 28 bytes the reader
    // requires.
    const size_t offsets = 4 * std::max<size_t>(candidates.size(), 1);
    std::vector<unsigned char> out(24 + offsets, 0);
    for (const UWideString& c : candidates) {
        // The current end of the buffer is where this candidate will start, so its offset is
        // written before the text is added. For "ab" and "c" the strings begin after 24 + 8 bytes:
        // offsets 32 and 35, total size 37.
        WriteU32(out, 24 + 4 * size_t(&c - candidates.data()), static_cast<uint32_t>(out.size()));
        const char* text = c;
        out.insert(out.end(), text, text + c.GetTCHARLength());
        out.push_back(0);
    }
    if (candidates.empty()) WriteU32(out, 24, static_cast<uint32_t>(out.size()));
    WriteU32(out, 0, static_cast<uint32_t>(out.size()));
    WriteU32(out, 8, static_cast<uint32_t>(candidates.size()));
    WriteU32(out, 12, selection);
    return out;
}

UIIMECandidate::UIIMECandidate(UIManager* manager, float heightFraction, float widthFraction, UIFont* font)
    : mBackground(new GERhombus()), mHighlight(new GERhombus()), mManager(manager),
      mText(new UIStyledText(font)), mCopiedText(new UIStyledText(font)), mHeightFraction(heightFraction),
      mWidthFraction(widthFraction)
{
    mBackground->SetColor(GEColor(0.0f, 0.0f, 0.0f));
    mHighlight->SetColor(GEColor(0.0f, 0.0f, 1.0f));
    mText->SetFlag(UIStyledText::kTransparent, true);
}

UIIMECandidate::~UIIMECandidate() = default;

long UIIMECandidate::FontHeight() const { return mText->GetFontHeight(); }

unsigned long UIIMECandidate::GetPageSize() const
{
    const long h = std::max<long>(FontHeight(), 1);
    const float lines = std::floor((mRectangle.GetBottom() - mRectangle.GetTop()) / static_cast<float>(h));
    // A box lower than one line still pages by one.
    return std::max<unsigned long>(lines > 0.0f ? static_cast<unsigned long>(lines) : 0, 1);
}

void UIIMECandidate::OpenCandidateWindow(const GERectangle& W, const GERectangle& C)
{
    const long h = std::max<long>(FontHeight(), 1);
    const float held = std::floor((mRectangle.GetBottom() - mRectangle.GetTop()) / static_cast<float>(h));
    const unsigned long lines = held > 0.0f ? static_cast<unsigned long>(held) : 0;
    mWindowWidth = W.GetRight() - W.GetLeft();
    const float width = mWindowWidth * mWidthFraction;
    const float height = (W.GetBottom() - W.GetTop()) * mHeightFraction;
    float left = C.GetLeft(), top = C.GetBottom() + 1.0f, right = C.GetLeft() + width, bottom = C.GetTop() + height;
    const bool inside =
        left >= W.GetLeft() && right <= W.GetRight() && top >= W.GetTop() && bottom <= W.GetBottom();
    // A box that leaves the window slides sideways and, when too low, moves above the control. In
    // an 800 by 600 window, with width 200, height 120 and a control at left 700, top 560, bottom
    // 580, the result is left 600, right 800, top 439, bottom 559.
    if (!inside) {
        if (left < W.GetLeft()) {
            left = W.GetLeft();
            right = W.GetLeft() + width;
        } else if (right > W.GetRight()) {
            right = W.GetRight();
            left = W.GetRight() - width;
        }
        if (bottom > W.GetBottom()) {
            top = C.GetTop() - height - 1.0f;
            bottom = C.GetTop() - 1.0f;
        }
        // Clipping deals with what sliding and flipping leave over, such as a box taller than the
        // space above the control.
        mRectangle = Intersection(GERectangle(left, top, right, bottom), W);
    } else {
        mRectangle = GERectangle(left, top, right, bottom);
    }
    mToldPageSize = lines;
}

void UIIMECandidate::SetCandidateList(const void* list, float x)
{
    // A null list leaves the current lines as they are, whereas the sized overload clears them.
    if (list == nullptr) return;
    const auto* bytes = static_cast<const unsigned char*>(list);
    SetCandidateList(bytes, ReadU32(bytes), x);
}

void UIIMECandidate::SetCandidateList(const unsigned char* list, size_t size, float x)
{
    const unsigned long page = GetPageSize();
    mLines.clear();
    uint32_t count = 0, selection = 0, offset = 0;
    const bool readable = list != nullptr && size >= UIIMECandidateList::kHeaderBytes;
    if (readable) {
        // The smaller of buffer size and declared size bounds the string reads below, so a list
        // that declares more than the buffer holds is cut at the buffer's end.
        size = std::min<size_t>(size, ReadU32(list));
        count = ReadU32(list + 8);
        selection = ReadU32(list + 12);
        offset = ReadU32(list + 24);
    }
    // Start of the page that holds the selection: selection 12 with 5 lines per page gives 10, so
    // the lines are numbered from 11 to at most 15 and row 2 is highlighted.
    const unsigned long first = (selection / page) * page;
    float widest = 0.0f;
    if (readable && offset <= size) {
        size_t at = offset;
        auto next = [&](size_t& from) -> const char* {
            const void* end = std::memchr(list + from, 0, size - from);
            if (end == nullptr) return nullptr;
            const char* s = reinterpret_cast<const char*>(list + from);
            from = static_cast<size_t>(static_cast<const unsigned char*>(end) - list) + 1;
            return s;
        };
        bool ok = true;
        // Candidates before the page are stepped over one by one, since only the first offset is
        // read and the strings follow one another.
        for (unsigned long k = 0; k < first && k < count && ok; ++k) ok = at < size && next(at) != nullptr;
        for (unsigned long k = first; ok && k < count && k < first + page; ++k) {
            const char* s = at < size ? next(at) : nullptr;
            if (s == nullptr) break;
            char number[16];
            std::snprintf(number, sizeof number, "%2lu: ", k + 1);
            UWideString line(number);
            line += s;
            mText->SetText(line);
            mText->ComputeTextExtent();
            const float w = mText->GetExtent().GetRight() - mText->GetExtent().GetLeft();
            // The extra 4 pixels cover the 2 that DrawTextA leaves free on either side.
            if (w > widest) widest = std::floor(w + 4.0f);
            mLines.push_back(line);
        }
    }
    widest = std::min(widest, mWindowWidth);
    if (x + widest > mWindowWidth) x = mWindowWidth - widest;
    // Has to come before the rectangle changes, because it marks the area the box has occupied so
    // far.
    RedrawArea();
    mRectangle = GERectangle(x, mRectangle.GetTop(), x + widest, mRectangle.GetBottom());
    mSelectedRow = static_cast<int32_t>(selection - first);
}

void UIIMECandidate::RedrawArea()
{
    UIForm* form = mManager != nullptr ? mManager->GetCurrentForm() : nullptr;
    if (form == nullptr) return;
    mManager->AddDirtyRectangle(mRectangle, form);
    form->RedrawIntersectControls(mRectangle, nullptr);
}

// Requests a redraw of the area only; the lines and the rectangle keep their values.
void UIIMECandidate::CloseCandidateWindow() { RedrawArea(); }

long UIIMECandidate::CopyData()
{
    mCopiedLines = mLines;
    *mCopiedText = *mText;
    mCopiedRectangle = mRectangle;
    mCopiedSelectedRow = mSelectedRow;
    return 0;
}

long UIIMECandidate::DrawPolygons()
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    const GERectangle& R = mCopiedRectangle;
    const float h = static_cast<float>(mCopiedText->GetFontHeight());
    mBackground->SetRectangle(R);
    long r = display->DrawRhombus(mBackground.get());
    if (mCopiedSelectedRow >= 0) {
        const float top = R.GetTop() + static_cast<float>(mCopiedSelectedRow) * h;
        mHighlight->SetRectangle(
            Intersection(GERectangle(R.GetLeft() + 2.0f, top, R.GetRight() - 2.0f, top + h), R));
        r = display->DrawRhombus(mHighlight.get());
    }
    GEColor dark, light;
    UIControl::GetBorderColors(dark, light);
    auto line = [&](float x0, float y0, float x1, float y1, const GEColor& c) {
        GELine l(GE2DPoint(x0, y0), GE2DPoint(x1, y1), c, c, 1.0f);
        r = display->DrawLines(&l, 1);
    };
    const float L = R.GetLeft(), T = R.GetTop(), Rt = R.GetRight(), B = R.GetBottom();
    // The inner line of each edge is one pixel shorter, so dark and light meet along a diagonal at
    // the top right and bottom left corners.
    for (float i = 0; i < 2; ++i) line(L, T + i, Rt + 1 - i, T + i, dark);
    for (float i = 0; i < 2; ++i) line(L + i, B - i, Rt + 1, B - i, light);
    for (float i = 0; i < 2; ++i) line(L + i, T, L + i, B + 1 - i, dark);
    for (float i = 0; i < 2; ++i) line(Rt - i, T + i, Rt - i, B + 1, light);
    return r;
}

long UIIMECandidate::DrawTextA()
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    const GERectangle& R = mCopiedRectangle;
    const float h = static_cast<float>(mCopiedText->GetFontHeight());
    // Lines are spaced by the same font height as the highlight bar, which keeps the selected text
    // on its bar.
    for (size_t i = 0; i < mCopiedLines.size(); ++i) {
        const float top = R.GetTop() + static_cast<float>(i) * h + 2.0f;
        mCopiedText->SetLocation(GE2DPoint(R.GetLeft() + 2.0f, top));
        mCopiedText->SetText(mCopiedLines[i]);
        display->DrawText(*mCopiedText, GERectangle(R.GetLeft() + 2.0f, top, R.GetRight() - 2.0f, top + h + 2.0f),
                          1.0f);
    }
    return 0;
}
