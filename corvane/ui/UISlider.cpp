/*
 * Implements a value slider and a scroll bar built around one. The slider keeps two linked states,
 * its value and its thumb rectangle: SetCurrentRangeValue goes from value to thumb, dragging goes
 * from thumb to value, and both report through ChangeRange. The pixel and unit ratios depend on
 * the track ends and the range, so a change to either must renew them. The bar owns a slider and
 * two buttons and routes the mouse to the one that was pressed; the buttons step the slider's
 * value.
 */
#include "corvane/ui/UISlider.h"

#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"

namespace {

long Floor(float v) { return static_cast<long>(std::floor(v)); }

GEBitmap* DragBarOf(UIForm* form)
{
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    return manager != nullptr ? manager->GetDragBarBitmap() : nullptr;
}

} // namespace

// ====================================================================== UISlider

UISlider::UISlider(unsigned long id, const GERectangle& r, unsigned long style, UIForm* form, unsigned long index,
                   unsigned long widthBorderThickness, unsigned long heightBorderThickness)
    : UIControl(8, id, r, form, index, widthBorderThickness, heightBorderThickness),
      mSliderStyle(static_cast<uint32_t>(style))
{
    mBorderType = 0;
    const float w = static_cast<float>(widthBorderThickness), h = static_cast<float>(heightBorderThickness);
    if (mSliderStyle == kHorizontal) {
        // The square thumb fits between the borders; if they leave no height, it takes the full
        // height and no inset. A rectangle 20 high with borders of 2 gives a thumb of 16, set 2
        // down.
        mThumbSize = (r.GetBottom() - r.GetTop()) - 2.0f * h;
        if (mThumbSize <= 0.0f) {
            mThumbSize = r.GetBottom() - r.GetTop();
            mThumbInsetY = 0;
        } else {
            mThumbInsetY = static_cast<uint32_t>(heightBorderThickness);
        }
        mTrackStart = static_cast<int32_t>(Floor(r.GetLeft() + w));
        mTrackEnd = static_cast<int32_t>(Floor(r.GetRight() - w));
    } else {
        mThumbSize = r.GetRight() - r.GetLeft();
        mTrackStart = static_cast<int32_t>(Floor(r.GetTop() + h));
        mTrackEnd = static_cast<int32_t>(Floor(r.GetBottom() - h) + 1);
    }
    // The furthest leading edge at which the thumb still fits the track: a track from 22 to 178
    // with a thumb of 16 gives 162.
    mLastThumbPosition = static_cast<int32_t>(Floor(static_cast<float>(mTrackEnd) - mThumbSize));
    const float left = r.GetLeft() + static_cast<float>(mThumbInsetX);
    const float top = r.GetTop() + static_cast<float>(mThumbInsetY);
    mThumbRectangle = GERectangle(left, top, left + mThumbSize, top + mThumbSize);
    mThumbBitmap = UIManager::CreateBitmapForScaledControl(DragBarOf(form), mThumbRectangle);
}

UISlider::~UISlider()
{
    if (mThumbBitmap != nullptr) mThumbBitmap->Dereference();
}

void UISlider::ComputeRatios()
{
    const float span = static_cast<float>(mLastThumbPosition - mTrackStart);
    // An empty range would divide by zero; with zero ratios GetLocFromRange yields the track start
    // for any value.
    if (mMaxRange == mMinRange) {
        mPixelsPerUnit = mUnitsPerPixel = 0.0f;
        return;
    }
    const float units = static_cast<float>(mMaxRange - mMinRange);
    mPixelsPerUnit = span / units;
    mUnitsPerPixel = units / span;
}

void UISlider::SetRange(unsigned long minimum, unsigned long maximum)
{
    const int32_t lo = static_cast<int32_t>(minimum), hi = static_cast<int32_t>(maximum);
    if (lo == mMinRange && hi == mMaxRange) return;
    mMinRange = lo;
    mMaxRange = hi;
    mRange = static_cast<uint32_t>(hi - lo);
    ComputeRatios();
    // A value inside the new limits is kept and fires no event; one outside goes to the nearer
    // limit, with event and thumb move.
    if (mCurrentRangeValue < lo)
        SetCurrentRangeValue(lo);
    else if (mCurrentRangeValue > hi)
        SetCurrentRangeValue(hi);
}

long UISlider::GetCurrentPoint(const GE2DPoint& p) const
{
    return Floor(mSliderStyle == kVertical ? p.GetY() : p.GetX());
}

void UISlider::SetCurrentPoint(long value, GE2DPoint& p) const
{
    if (mSliderStyle == kVertical)
        p.SetY(value);
    else
        p.SetX(value);
}

// Yields the thumb's top left corner for a value. With the track starting at 22 and 2 pixels a
// unit, 35 above the minimum gives 35 * 2 + 22 = 92; across the track the thumb keeps to the
// control's edge plus its inset.
void UISlider::GetLocFromRange(long value, GE2DPoint& out) const
{
    const long pos = Floor(static_cast<float>(value - mMinRange) * mPixelsPerUnit + static_cast<float>(mTrackStart));
    if (mSliderStyle == kVertical) {
        out.SetY(pos);
        out.SetX(mRectangle.GetLeft() + static_cast<float>(mThumbInsetX));
    } else {
        out.SetX(pos);
        out.SetY(mRectangle.GetTop() + static_cast<float>(mThumbInsetY));
    }
}

long UISlider::GetRangeFromLoc(const GE2DPoint& p) const
{
    const long c = GetCurrentPoint(p);
    // Both ends are answered exactly, so rounding down cannot keep a drag from reaching the
    // maximum. Between them the result is floored: from a start of 22 at 0.5 units a pixel, 92 and
    // 93 both give 35 above the minimum.
    if (c == mLastThumbPosition) return mMaxRange;
    if (c == mTrackStart) return mMinRange;
    return Floor(static_cast<float>(c - mTrackStart) * mUnitsPerPixel + static_cast<float>(mMinRange));
}

long UISlider::ThumbEdge() const
{
    return Floor(mSliderStyle == kVertical ? mThumbRectangle.GetTop() : mThumbRectangle.GetLeft());
}

void UISlider::PlaceThumb(long edge)
{
    const float e = static_cast<float>(edge);
    if (mSliderStyle == kVertical)
        mThumbRectangle = GERectangle(mThumbRectangle.GetLeft(), e, mThumbRectangle.GetRight(), e + mThumbSize);
    else
        mThumbRectangle = GERectangle(e, mThumbRectangle.GetTop(), e + mThumbSize, mThumbRectangle.GetBottom());
}

// Checks no limits and moves no thumb: SetCurrentRangeValue clamps before and places the thumb
// after, while MouseMove has already placed it.
void UISlider::ChangeRange(unsigned long value)
{
    mCurrentRangeValue = static_cast<int32_t>(value);
    FireTriggerEvent(1000);
}

void UISlider::SetCurrentRangeValue(long value)
{
    if (value < mMinRange) value = mMinRange;
    if (value > mMaxRange) value = mMaxRange;
    if (value == mCurrentRangeValue) return;
    SetDirty(true);
    // The event goes out with the new value stored but the thumb rectangle still in its old place.
    ChangeRange(static_cast<unsigned long>(value));
    if (value == mMinRange) {
        PlaceThumb(mTrackStart);
    } else if (value == mMaxRange) {
        PlaceThumb(mLastThumbPosition);
    } else {
        GE2DPoint p;
        GetLocFromRange(value, p);
        mThumbRectangle = GERectangle(p.GetX(), p.GetY(), p.GetX() + mThumbSize, p.GetY() + mThumbSize);
    }
}

void UISlider::IncrementByPageSize()
{
    const long next = static_cast<long>(mCurrentRangeValue) + static_cast<long>(mPageSize);
    SetCurrentRangeValue(next < mMaxRange ? next : mMaxRange);
}

void UISlider::DecrementByPageSize()
{
    // Signed arithmetic lets the result fall below the minimum before it is limited: 5 less a page
    // of 10 is -5, which a minimum of 0 turns into 0.
    const long next = static_cast<long>(mCurrentRangeValue) - static_cast<long>(mPageSize);
    SetCurrentRangeValue(next > mMinRange ? next : mMinRange);
}

// A press off the thumb starts no drag; its page step waits for ButtonUp.
long UISlider::MouseLButtonDown()
{
    CaptureMouse();
    const GE2DPoint at = GetMouseLocation();
    if (mThumbRectangle.Contains(at)) {
        mIsDragging = true;
        // Keeps the grip point so that the thumb does not jump to the pointer: a press at 100 with
        // the edge at 92 stores 8, and a move to 110 then puts the edge at 102.
        mDragOffset = static_cast<int32_t>(GetCurrentPoint(at) - ThumbEdge());
    }
    ButtonDown();
    return 0;
}

long UISlider::MouseMove(const GE2DPoint& p)
{
    if (!mIsDragging) return 0;
    long c = GetCurrentPoint(p) - mDragOffset;
    // A track shorter than the thumb has no valid edge to clamp to, so the thumb stays put.
    if (mLastThumbPosition < mTrackStart) return 0;
    if (c < mTrackStart) c = mTrackStart;
    if (c > mLastThumbPosition) c = mLastThumbPosition;
    PlaceThumb(c);
    // The value is read from the clamped thumb, not the pointer, and the event fires on each drag
    // move that gets here, even if the value comes out the same.
    ChangeRange(static_cast<unsigned long>(GetRangeFromLoc(mThumbRectangle.GetTopLeft())));
    SetDirty(true);
    return 0;
}

long UISlider::MouseLButtonUp()
{
    ReleaseCapturedMouse();
    ButtonUp();
    return 0;
}

// Ends a drag, whose value MouseMove has already reported, or pages towards the pointer when the
// press missed the thumb. A release outside the control does not page, but event 1008 is fired in
// either case.
void UISlider::ButtonUp()
{
    if (mIsDragging) {
        mIsDragging = false;
    } else {
        const GE2DPoint at = GetMouseLocation();
        if (mRectangle.Contains(at)) {
            if (GetCurrentPoint(at) < ThumbEdge())
                DecrementByPageSize();
            else
                IncrementByPageSize();
        }
    }
    FireTriggerEvent(1008);
}

void UISlider::SetLocation(const GE2DPoint& p)
{
    UIControl::SetLocation(p);
    const GERectangle& r = mRectangle;
    if (mSliderStyle == kVertical) {
        mThumbSize = r.GetRight() - r.GetLeft();
        mTrackStart = static_cast<int32_t>(Floor(p.GetY()));
        mTrackEnd = static_cast<int32_t>(Floor(r.GetBottom()) + 1);
    } else {
        mThumbSize = r.GetBottom() - r.GetTop();
        mTrackStart = static_cast<int32_t>(Floor(p.GetX()));
        mTrackEnd = static_cast<int32_t>(Floor(r.GetRight()) + 1);
    }
    mLastThumbPosition = static_cast<int32_t>(Floor(static_cast<float>(mTrackEnd) - mThumbSize));
    if (mRange == 0) {
        mPixelsPerUnit = mUnitsPerPixel = 0.0f;
    } else {
        const float span = static_cast<float>(mLastThumbPosition - mTrackStart);
        mPixelsPerUnit = span / static_cast<float>(mRange);
        mUnitsPerPixel = static_cast<float>(mRange) / span;
    }
    GE2DPoint at;
    // A move leaves the value alone, so the thumb is derived anew from it and no range event is
    // fired.
    GetLocFromRange(mCurrentRangeValue, at);
    mThumbRectangle = GERectangle(at.GetX(), at.GetY(), at.GetX() + mThumbSize, at.GetY() + mThumbSize);
    // The scale follows the thumb size: a thumb of 20 gets the drag bar's own scale (20 * 0.05 =
    // 1), one of 16 gets 0.8 of it.
    if (GEBitmap* dragBar = DragBarOf(mForm); dragBar != nullptr && mThumbBitmap != nullptr)
        mThumbBitmap->SetXYScale(dragBar->GetXScale() * mThumbSize * 0.05f, dragBar->GetYScale() * mThumbSize * 0.05f);
}

long UISlider::CopyData()
{
    const long result = UIControl::CopyData();
    // DrawPolygons uses this copy, so a later thumb move shows only after the next CopyData.
    mCopiedThumbRectangle = mThumbRectangle;
    return result;
}

long UISlider::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm != nullptr && mThumbBitmap != nullptr) {
        mThumbBitmap->SetLocation(mCopiedThumbRectangle.GetTopLeft());
        result = mForm->Draw(*mThumbBitmap, !mIsNotAffectedByTransition);
    }
    return result;
}

// ====================================================================== UIScrollButton

UIScrollButton::UIScrollButton(unsigned long id, GEBitmap* normal, GEBitmap* pressed, const GE2DPoint& location,
                               UIForm* form, UISlider* slider, unsigned long direction, unsigned long index)
    : UIButton(id, normal, nullptr, pressed,
               GERectangle(location.GetX(), location.GetY(), location.GetX() + 19.0f, location.GetY() + 19.0f), form,
               index, 0, 0, 0, false),
      mDirection(static_cast<uint32_t>(direction)), mSlider(slider), mRepeatPoll(100), mDelayPoll(500)
{
}

// Relies on being called repeatedly while the button is held; the running poll tells the phase.
// With neither running it steps at once and starts the delay. When the delay poll reports, it
// steps again and hands over to the repeat poll, which paces the further steps.
void UIScrollButton::ButtonDown()
{
    bool step = false;
    if (mDelayPoll.GetIsRunning()) {
        if (mDelayPoll.Poll() != 0) {
            mRepeatPoll.Start();
            mDelayPoll.Stop();
            step = true;
        }
    } else if (!mRepeatPoll.GetIsRunning()) {
        mDelayPoll.Start();
        step = true;
    } else {
        step = mRepeatPoll.Poll() != 0;
    }
    // A direction above 0 lowers the value by one, 0 raises it; SetCurrentRangeValue keeps the
    // result within the limits.
    if (step && mSlider != nullptr)
        mSlider->SetCurrentRangeValue(mSlider->GetCurrentRangeValue() + (mDirection > 0 ? -1 : 1));
    UIButton::ButtonDown();
}

void UIScrollButton::ButtonUp()
{
    // Both polls must stop, or the next press would be taken for a continued one and not step at
    // once.
    mRepeatPoll.Stop();
    mDelayPoll.Stop();
    UIButton::ButtonUp();
}

// ====================================================================== UIScrollBar

namespace {

GERectangle BarRectangle(const GE2DPoint& at, float length, unsigned long style)
{
    const float x = at.GetX(), y = at.GetY();
    return style == UISlider::kVertical ? GERectangle(x, y, x + 18.0f, y + length - 2.0f)
                                        : GERectangle(x, y, x + length - 2.0f, y + 18.0f);
}

} // namespace

UIScrollBar::UIScrollBar(unsigned long id, const GE2DPoint& at, float length, unsigned long style, UIForm* form,
                         unsigned long index, unsigned long, unsigned long)
    : UIControl(7, id, BarRectangle(at, length, style), form, index, 0, 0)
{
    const float x = at.GetX(), y = at.GetY();
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    const bool vertical = style == UISlider::kVertical;
    // The slider leaves 20 pixels for a button at each end: a vertical bar of length 200 at 0 has
    // its slider from 20 to 180 and its increment button at 180.
    const GERectangle slider = vertical ? GERectangle(x, y + 20.0f, x + 20.0f, y + length - 20.0f)
                                        : GERectangle(x + 20.0f, y, x + length - 20.0f, y + 20.0f);
    const GE2DPoint increment = vertical ? GE2DPoint(x, y + length - 20.0f) : GE2DPoint(x + length - 20.0f, y);
    GEBitmap* decNormal = nullptr;
    GEBitmap* decPressed = nullptr;
    GEBitmap* incNormal = nullptr;
    GEBitmap* incPressed = nullptr;
    if (manager != nullptr) {
        decNormal = vertical ? manager->GetSBBitmapUpNormal() : manager->GetSBBitmapLeftNormal();
        decPressed = vertical ? manager->GetSBBitmapUpPressed() : manager->GetSBBitmapLeftPressed();
        incNormal = vertical ? manager->GetSBBitmapDownNormal() : manager->GetSBBitmapRightNormal();
        incPressed = vertical ? manager->GetSBBitmapDownPressed() : manager->GetSBBitmapRightPressed();
    }
    // The slider is made first because both buttons are given a pointer to it, which they borrow;
    // the bar deletes all three.
    mSlider = new UISlider(id, slider, style, form, index, 2, 2);
    mDecrementButton = new UIScrollButton(id, decNormal, decPressed, at, form, mSlider, 1, index);
    mIncrementButton = new UIScrollButton(id, incNormal, incPressed, increment, form, mSlider, 0, index);
}

UIScrollBar::~UIScrollBar()
{
    delete mSlider;
    delete mIncrementButton;
    delete mDecrementButton;
}

long UIScrollBar::MouseLButtonDown()
{
    const GE2DPoint at = GetMouseLocation();
    long result;
    if (mDecrementButton->GetRectangle().Contains(at)) {
        result = mDecrementButton->MouseLButtonDown();
        mIsDecrementPressed = true;
    } else if (mIncrementButton->GetRectangle().Contains(at)) {
        result = mIncrementButton->MouseLButtonDown();
        mIsIncrementPressed = true;
    } else {
        result = mSlider->MouseLButtonDown();
        mIsSliderPressed = true;
    }
    // Requested after the child's handler, since the slider captures the mouse for itself and the
    // bar needs the moves to route them.
    CaptureMouse();
    return result;
}

long UIScrollBar::MouseMove(const GE2DPoint& p)
{
    long result = 0;
    // A pressed slider gets moves outside its rectangle too, so a drag goes on when the pointer
    // strays.
    if (mIsSliderPressed || mSlider->GetRectangle().Contains(p)) result = mSlider->MouseMove(p);
    // Calling ButtonDown again on each move over a held button is what advances its polls; with
    // the pointer off the button, no steps are made here.
    if (mIsIncrementPressed && mIncrementButton->GetRectangle().Contains(p)) mIncrementButton->ButtonDown();
    if (mIsDecrementPressed && mDecrementButton->GetRectangle().Contains(p)) mDecrementButton->ButtonDown();
    return result;
}

long UIScrollBar::MouseLButtonUp()
{
    long result = 0;
    // The release follows the flags, not the pointer, so it reaches the child that took the press.
    if (mIsSliderPressed) result = mSlider->MouseLButtonUp();
    if (mIsIncrementPressed) result = mIncrementButton->MouseLButtonUp();
    if (mIsDecrementPressed) result = mDecrementButton->MouseLButtonUp();
    mIsSliderPressed = mIsIncrementPressed = mIsDecrementPressed = false;
    ReleaseCapturedMouse();
    return result;
}

void UIScrollBar::SetBgColor(const GEColor& color) { mSlider->SetBgColor(color); }
void UIScrollBar::SetBgOpacity(float opacity) { mSlider->SetBgOpacity(opacity); }

void UIScrollBar::SetLocation(const GE2DPoint& p)
{
    UIControl::SetLocation(p);
    const float right = mRectangle.GetRight(), bottom = mRectangle.GetBottom();
    if (mSlider->GetSliderStyle() == UISlider::kVertical) {
        mIncrementButton->SetLocation(GE2DPoint(p.GetX(), bottom - 20.0f));
        mSlider->SetRectangle(GERectangle(p.GetX(), p.GetY() + 20.0f, p.GetX() + 19.0f, bottom - 21.0f));
    } else {
        mIncrementButton->SetLocation(GE2DPoint(right - 20.0f, p.GetY()));
        mSlider->SetRectangle(GERectangle(p.GetX() + 20.0f, p.GetY(), right - 21.0f, p.GetY() + 19.0f));
    }
    mDecrementButton->SetLocation(p);
}

long UIScrollBar::CopyData()
{
    UIControl::CopyData();
    mIncrementButton->CopyData();
    mDecrementButton->CopyData();
    // The slider needs this call to renew its thumb copy before drawing; its result stands for the
    // whole bar.
    return mSlider->CopyData();
}

long UIScrollBar::DrawPolygons()
{
    // The bar is drawn before its children so that they lie over it; only the decrement button's
    // result is returned.
    UIControl::DrawPolygons();
    mSlider->DrawPolygons();
    mIncrementButton->DrawPolygons();
    return mDecrementButton->DrawPolygons();
}

long UIScrollBar::DrawTextA()
{
    mDecrementButton->DrawTextA();
    mIncrementButton->DrawTextA();
    mSlider->DrawTextA();
    UIControl::DrawTextA();
    return 0;
}
