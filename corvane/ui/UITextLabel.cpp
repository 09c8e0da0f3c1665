/*
 * Keeps a text object inside a control: text, style, mouse and draw calls go to it, while the
 * label manages rectangles, a bitmap and the timed roll. The text rectangle is the control's less
 * borders and a margin, so it is computed again whenever the control moves or changes size. With
 * fitting on, new text is laid out in the created rectangle, then the control shrinks around the
 * lines shown. CopyData settles this state before drawing; in UITLScrolling it first turns elapsed
 * time into a draw line and pixel offset.
 */
#include "corvane/ui/UITextLabel.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITOScroll.h"
#include "corvane/ui/UITextObject.h"

namespace {

// Swaps a counted reference. The new bitmap is referenced before the old one is let go, so storing
// the bitmap already held cannot drop its count to zero on the way.
void Hold(GEBitmap*& place, GEBitmap* bitmap)
{
    if (bitmap != nullptr) bitmap->Reference();
    if (place != nullptr) place->Dereference();
    place = bitmap;
}

const GERectangle kNoRectangle;

} // namespace

// ====================================================================== UITextLabel

UITextLabel::UITextLabel(UIFont* font, unsigned long id, const GERectangle& rect, UIForm* form, unsigned long lineMode,
                         unsigned long index, unsigned long widthBorder, unsigned long heightBorder,
                         unsigned long parserType)
    : UIControl(11, id, rect, form, index, widthBorder, heightBorder), mCreatedRectangle(rect)
{
    GERectangle textRect;
    ComputeTextRectangle(textRect);
    UITOPLineParser* lines = nullptr;
    UITOScroll* scroll = nullptr;
    bool clipped = false;
    if (lineMode == 0) {
        lines = new UITOPSingleLineParser();
        clipped = true;
    } else if (lineMode == 2) {
        lines = new UITOPMultiLineParser();
    } else {
        lines = new UITOPMultiLineParser();
        if (parserType == 2) {
            scroll = new UITOPixelScroll(4);
            clipped = true;
        } else {
            scroll = new UITOLineScroll();
        }
    }
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    // The line parser goes to the parser, and parser and scroll to the text object. The label
    // keeps no pointer to them and never deletes them.
    auto* parser = new UITOParser(UITextObject::CreateTextParser(parserType, manager), lines);
    UIStyledText scratch(font);
    mTextObject = std::make_unique<UITextObject>(textRect, &scratch, id, index, form, parser, scroll, widthBorder,
                                                 heightBorder, 1);
    mTextObject->SetDrawClippedText(clipped);
    mFitAlignment = static_cast<uint32_t>(mTextObject->GetDefaultAlignment());
}

UITextLabel::~UITextLabel()
{
    mTextObject.reset();
    Hold(mBitmap, nullptr);
    Hold(mCopiedBitmap, nullptr);
}

// Borders come off all four sides, the margin m only left and right. With fitting on, 100 to 300
// with a width border of 2 gives text from 105 to 295. RecomputeRectangle adds 6, twice the wide
// margin, so the two numbers must change together.
void UITextLabel::ComputeTextRectangle(GERectangle& out) const
{
    const float m = mFitRectToText ? 3.0f : 1.0f;
    const float w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
    out = GERectangle(mRectangle.GetLeft() + w + m, mRectangle.GetTop() + h, mRectangle.GetRight() - w - m,
                      mRectangle.GetBottom() - h);
}

void UITextLabel::SetTextRectangle(const GERectangle& r)
{
    if (mTextObject) mTextObject->SetTextRectangle(r);
}

void UITextLabel::SetLocation(const GE2DPoint& p)
{
    UIControl::SetLocation(p);
    GERectangle r;
    ComputeTextRectangle(r);
    SetTextRectangle(r);
}

void UITextLabel::SetRectangle(const GERectangle& rect)
{
    UIControl::SetRectangle(rect);
    GERectangle r;
    ComputeTextRectangle(r);
    SetTextRectangle(r);
}

void UITextLabel::SetText(const UWideString& text, bool replace, bool newLine, UITOParser* parser)
{
    // An earlier fit may have shrunk the control around a short text. Going back to the created
    // rectangle first lets the new text wrap at the full width.
    if (mFitRectToText) SetRectangle(mCreatedRectangle);
    if (replace) {
        if (parser != nullptr)
            mTextObject->SetText(text, parser);
        else
            mTextObject->SetText(text);
    } else {
        if (parser != nullptr)
            mTextObject->AppendText(text, parser, newLine);
        else
            mTextObject->AppendText(text, newLine);
    }
    RecomputeRectangle();
    SetDirty(true);
}

void UITextLabel::SetText(const UWideString& text, UITOParser* parser) { SetText(text, true, false, parser); }

void UITextLabel::SetText(long value, UITOParser* parser)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    SetText(UWideString(digits), true, false, parser);
}

void UITextLabel::AppendText(const UWideString& text, UITOParser* parser, bool newLine)
{
    SetText(text, false, newLine, parser);
}

void UITextLabel::AppendText(const UWideString& text, bool newLine) { SetText(text, false, newLine, nullptr); }

void UITextLabel::DeleteLine(unsigned long line)
{
    mTextObject->DeleteLine(line);
    RecomputeRectangle();
    SetDirty(true);
}

void UITextLabel::DeleteArray()
{
    mTextObject->DeleteAllText();
    RecomputeRectangle();
    SetDirty(true);
}

void UITextLabel::GetText(UWideString& out, unsigned long line) const { mTextObject->GetText(out, line); }

// Reads the number at the start of the line and ignores what follows: "  -42px" gives -42. A null
// string or one without leading digits gives 0.
long UITextLabel::GetTextAsInt(unsigned long line) const
{
    UWideString text;
    mTextObject->GetText(text, line);
    const char* p = static_cast<const char*>(text);
    if (p == nullptr) return 0;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10 + (*p++ - '0');
    return negative ? -value : value;
}

unsigned long UITextLabel::GetLineCount() const { return mTextObject->GetLineCount(); }
const UIStyledText* UITextLabel::GetGEText() const { return mTextObject->GetDefaultText(); }
UIScrollBar* UITextLabel::GetScrollBar() const { return mTextObject->GetScrollBar(); }

GERectangle UITextLabel::GetScrollBarRectangle() const
{
    UIScrollBar* bar = GetScrollBar();
    return bar != nullptr ? bar->GetRectangle() : kNoRectangle;
}

const GERectangle& UITextLabel::GetTextRectangle() const { return mTextObject->GetRectangle(); }
const GERectangle& UITextLabel::GetCopiedTextRectangle() const { return mTextObject->GetCopiedTextRectangle(); }

void UITextLabel::SetAlignment(unsigned long alignment) { mTextObject->SetDefaultAlignment(alignment); }

void UITextLabel::ChangeFont(UIFont* font)
{
    // The style is copied so that only the font changes. The last call passes the text object's
    // own default, because this local copy ends with the method.
    UIStyledText style(*mTextObject->GetDefaultText());
    style.SetFont(font);
    mTextObject->SetDefaultText(&style, false);
    mTextObject->ChangeGEText(mTextObject->GetDefaultText());
}

void UITextLabel::ChangeGEText(const UIStyledText* style) { mTextObject->ChangeGEText(style); }

void UITextLabel::SetStartingDisplayLine(unsigned long line)
{
    if (UIScrollBar* bar = GetScrollBar()) bar->GetSlider()->SetCurrentRangeValue(static_cast<long>(line));
}

void UITextLabel::SetScrollBarBgColor(const GEColor& color) { mTextObject->SetScrollBarBgColor(color); }
void UITextLabel::SetScrollBarBgOpacity(float opacity) { mTextObject->SetScrollBarBgOpacity(opacity); }
void UITextLabel::SetBitmap(GEBitmap* bitmap) { Hold(mBitmap, bitmap); }

void UITextLabel::SetFitRectToText(bool fit)
{
    if (fit == mFitRectToText) return;
    mFitRectToText = fit;
    RecomputeRectangle();
    SetDirty(true);
}

void UITextLabel::SetCreatedRectangle(const GERectangle& r)
{
    // Stored before the fit, since RecomputeRectangle measures the text against it. With fitting
    // off, the control simply takes r.
    mCreatedRectangle = r;
    SetRectangle(r);
    RecomputeRectangle();
}

// Fits the control around the lines now shown. The bits of mFitAlignment pick the edge that stays:
// 1 the left, 4 the right, neither the middle; 8 the top, otherwise the bottom. Bit 1 wins over
// bit 4.
void UITextLabel::RecomputeRectangle()
{
    if (!mFitRectToText) return;
    GERectangle R = mRectangle;
    UIScrollBar* bar = GetScrollBar();
    const float S = bar != nullptr ? std::floor(bar->GetRectangle().GetWidth()) : 0.0f;
    const unsigned long d = mTextObject->GetDrawLineNum();
    const unsigned long n = mTextObject->GetNumberOfLinesDisplayed();
    // With no lines shown there is nothing to fit, and d + n - 1 would wrap around when d is 0.
    if (n == 0) return;
    const float width = static_cast<float>(mTextObject->GetMaxWidth(mCreatedRectangle, d, d + n - 1));
    const float Bw = static_cast<float>(mWidthBorderThickness), Bh = static_cast<float>(mHeightBorderThickness);
    if ((mFitAlignment & 1) != 0) {
        // With left 100, text 80, border 2 and a bar of 16, right becomes 100 + 80 + 4 + 16 + 6 =
        // 206. ComputeTextRectangle then leaves 105 to 201, just the text and the bar.
        R.SetRight(R.GetLeft() + width + 2.0f * Bw + S + 6.0f);
    } else if ((mFitAlignment & 4) != 0) {
        R.SetLeft(R.GetRight() - S - 2.0f * Bw - 6.0f - width);
    } else {
        // Takes e off both sides. For 100 to 300, text 80, border 2 and no bar, e is 60 - 2 - 3 =
        // 55, giving 155 to 245. This case can only shrink the control.
        const float e = std::floor((R.GetRight() - R.GetLeft() - (width + S)) * 0.5f) - Bw - 3.0f;
        if (e > 0.0f) {
            R.SetLeft(R.GetLeft() + e);
            R.SetRight(R.GetRight() - e);
        }
    }
    const float h = static_cast<float>(mTextObject->GetDrawHeight(d, d + n - 1));
    if ((mFitAlignment & 8) != 0)
        R.SetBottom(R.GetTop() + h + 2.0f * Bh);
    else
        R.SetTop(R.GetBottom() - 2.0f * Bh - h);
    if (R != mRectangle) SetRectangle(R);
}

long UITextLabel::MouseLButtonDown() { return mTextObject->MouseLButtonDown(this); }
long UITextLabel::MouseLButtonUp() { return mTextObject->MouseLButtonUp(this); }
long UITextLabel::MouseMove(const GE2DPoint& p) { return mTextObject->MouseMove(p); }
long UITextLabel::MouseWheelTurned(long delta) { return mTextObject->MouseWheelTurned(delta); }

long UITextLabel::CopyData()
{
    RecomputeRectangle();
    mTextObject->CopyData();
    const long result = UIControl::CopyData();
    // Read after the base copy, as this class does not set mCopiedDrawRectangle itself. A fitted
    // label reports its created width, not the shrunken one.
    mColumnWidth = mFitRectToText ? mCreatedRectangle.GetWidth() : mCopiedDrawRectangle.GetWidth();
    // The copy holds its own reference, so SetBitmap can release a bitmap that DrawPolygons still
    // uses.
    Hold(mCopiedBitmap, mBitmap);
    return result;
}

long UITextLabel::DrawPolygons()
{
    UIControl::DrawPolygons();
    const long result = mTextObject->DrawPolygons(this);
    if (mCopiedBitmap != nullptr && mForm != nullptr) {
        mCopiedBitmap->SetLocation(
            GE2DPoint(mCopiedDrawRectangle.GetLeft() + static_cast<float>(mWidthBorderThickness),
                      mCopiedDrawRectangle.GetTop() + static_cast<float>(mHeightBorderThickness)));
        mCopiedBitmap->ComputeRotation();
        mForm->Draw(*mCopiedBitmap, false);
    }
    return result;
}

long UITextLabel::DrawTextA()
{
    UIControl::DrawTextA();
    return mTextObject->DrawTextA(this);
}

// ====================================================================== UITLScrolling

UITLScrolling::UITLScrolling(const UWideString& text, const UIStyledText* style, unsigned long id,
                             const GERectangle& rect, UIForm* form, unsigned long index, unsigned long widthBorder,
                             unsigned long heightBorder, unsigned long parserType)
    : UITextLabel(style != nullptr ? style->GetFont() : nullptr, id, rect, form, 1, index, widthBorder, heightBorder,
                  parserType)
{
    UITextObject* t = GetTextObject();
    t->SetDefaultText(style, false);
    // Line mode 1 made the base class build a scroll. It is replaced by none, as the roll sets the
    // draw line and pixel offset itself.
    t->SetScroll(nullptr, this);
    t->SetDrawClippedText(true);
    SetText(text);
}

// Derives the end time from a speed. With 400 pixels of text, margins of 20, speed 50 and a start
// delay of 1000, D is 400 and takes 8000 ms, so the end time is 9000.
void UITLScrolling::ScrollText(float speed, long startDelay, long endDelay, long topMargin, long bottomMargin)
{
    UITextObject* t = GetTextObject();
    mTopMargin = static_cast<uint32_t>(topMargin);
    mBottomMargin = static_cast<uint32_t>(bottomMargin);
    mStartDelay = static_cast<uint32_t>(startDelay);
    const float H = t->GetRectangle().GetHeight();
    const float T = static_cast<float>(t->GetTotalPixelHeight());
    const float top = static_cast<float>(topMargin), bottom = static_cast<float>(bottomMargin);
    if (T + top < H - bottom) {
        // The text fits between the margins and stays still: an end time equal to the start delay
        // leaves CopyData no time range to move in.
        mScrollEndTime = static_cast<uint32_t>(startDelay);
        mScrollDistance = static_cast<int32_t>(std::floor(T + top));
    } else {
        const float D = T + top - bottom;
        float q = speed != 0.0f ? D / speed * 1000.0f : 0.0f;
        if (q < 0.0f) q = 0.0f;
        mScrollEndTime = static_cast<uint32_t>(startDelay) + static_cast<uint32_t>(std::ceil(q));
        mScrollDistance = static_cast<int32_t>(std::floor(D));
    }
    Start(static_cast<unsigned long>(endDelay));
}

// The duration includes the opening wait. With height 200, text 400 and 8000 ms, the wait is 2000
// and the distance 300, so the text covers 300 pixels in the other 6000 ms. Text no taller than
// the view waits the whole time and does not move.
void UITLScrolling::ScrollText(unsigned long duration, unsigned long endDelay)
{
    UITextObject* t = GetTextObject();
    mTopMargin = mBottomMargin = 0;
    mScrollEndTime = static_cast<uint32_t>(duration);
    const float H = t->GetRectangle().GetHeight();
    const float T = static_cast<float>(t->GetTotalPixelHeight());
    if (T > H)
        mStartDelay = static_cast<uint32_t>(std::floor(H * 0.5f / T * static_cast<float>(duration)));
    else
        mStartDelay = static_cast<uint32_t>(duration);
    mScrollDistance = static_cast<int32_t>(std::floor(T - H * 0.5f));
    Start(endDelay);
}

// The end time must be set before this call, as the stop time is built on it. A roll under way
// restarts without firing its event.
void UITLScrolling::Start(unsigned long endDelay)
{
    mStopTime = mScrollEndTime + static_cast<uint32_t>(endDelay);
    mElapsedTime = 0;
    mLastTime = TMGetTime();
    mIsScrolling = true;
    GetTextObject()->SetDrawLineNum(0);
    GetTextObject()->SetPixelOffset(0);
    SetDirty(true);
}

void UITLScrolling::PauseScrolling()
{
    if (!mIsScrolling) return;
    mIsScrolling = false;
    const uint32_t now = TMGetTime();
    // Banks the time run so far; ResumeScrolling then resets mLastTime, so the pause itself is not
    // counted. The unsigned difference stays right when the 32-bit time wraps past zero.
    mElapsedTime += now - mLastTime;
    mLastTime = now;
}

void UITLScrolling::ResumeScrolling()
{
    mIsScrolling = true;
    mLastTime = TMGetTime();
    SetDirty(true);
}

void UITLScrolling::StopScrolling()
{
    if (!mIsScrolling) return;
    // Cleared before the event goes out, so a second call fires nothing and a roll started in
    // response is not undone here.
    mIsScrolling = false;
    mElapsedTime = 0;
    FireTriggerEvent(1012);
}

long UITLScrolling::CopyData()
{
    if (mIsScrolling) {
        const uint32_t now = TMGetTime();
        mElapsedTime += now - mLastTime;
        mLastTime = now;
        UITextObject* t = GetTextObject();
        if (mElapsedTime > mStartDelay && mElapsedTime <= mScrollEndTime) {
            const float span = static_cast<float>(mScrollEndTime - mStartDelay);
            const long p = static_cast<long>(std::floor(static_cast<float>(mElapsedTime - mStartDelay) / span *
                                                        static_cast<float>(mScrollDistance)));
            if (p <= static_cast<long>(mTopMargin)) {
                t->SetDrawLineNum(0);
                t->SetPixelOffset(static_cast<long>(mTopMargin) - p);
            } else {
                const long q = p - static_cast<long>(mTopMargin);
                long bottom = 0;
                for (unsigned long i = 0; i < t->GetLineCount(); ++i) {
                    const long h = static_cast<long>(t->GetLineMaxHeight(i));
                    bottom += h;
                    if (bottom > q) {
                        t->SetDrawLineNum(i);
                        t->SetPixelOffset(bottom - h - q);
                        break;
                    }
                }
            }
            SetDirty(true);
        }
        // The first test counts when a negative end delay puts the stop time before the end time:
        // the roll still runs to its end.
        if (mElapsedTime > mScrollEndTime && mElapsedTime > mStopTime) StopScrolling();
    }
    return UITextLabel::CopyData();
}
