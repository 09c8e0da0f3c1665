#pragma once
// Sliders map an integer range onto a track of pixels with a square thumb
// that is dragged or paged by clicks on the track (trigger kind 1000 on each
// change, 1008 at each release). A scroll bar is a slider between two arrow
// buttons that step it by one while held: at once, after 500 ms, then every
// 100 ms.
#include <cstdint>

#include "corvane/graphics/GERectangle.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;

class UISlider : public UIControl {
public:
    enum Style : uint32_t { kHorizontal = 0, kVertical = 1 };

    UISlider(unsigned long id, const GERectangle& rectangle, unsigned long style, UIForm* form, unsigned long index,
             unsigned long widthBorderThickness, unsigned long heightBorderThickness);
    ~UISlider() override;

    long CopyData() override;
    long DrawPolygons() override;
    bool GetTabable() const override { return false; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    void SetLocation(const GE2DPoint& location) override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    virtual void ButtonDown() {}
    virtual void ButtonUp();
    // Stores the value and fires 1000.
    virtual void ChangeRange(unsigned long value);

    // The values are taken as signed.
    void SetRange(unsigned long minimum, unsigned long maximum);
    unsigned long GetRange() const { return mRange; }
    long GetMinRange() const { return mMinRange; }
    long GetMaxRange() const { return mMaxRange; }
    // Clamped to the range; a change moves the thumb and fires 1000.
    void SetCurrentRangeValue(long value);
    long GetCurrentRangeValue() const { return mCurrentRangeValue; }
    void SetPageSize(unsigned long size) { mPageSize = static_cast<uint32_t>(size); }
    unsigned long GetPageSize() const { return mPageSize; }
    void IncrementByPageSize();
    void GetLocFromRange(long value, GE2DPoint& out) const;
    long GetRangeFromLoc(const GE2DPoint& p) const;
    // The point's coordinate along the slider, rounded down / written.
    long GetCurrentPoint(const GE2DPoint& p) const;
    void SetCurrentPoint(long value, GE2DPoint& p) const;
    unsigned long GetSliderStyle() const { return mSliderStyle; }
    const GERectangle& GetThumbRectangle() const { return mThumbRectangle; }
    const GERectangle& GetCopiedThumbRectangle() const { return mCopiedThumbRectangle; }
    GEBitmap* GetThumbBitmap() const { return mThumbBitmap; }
    bool GetIsDragging() const { return mIsDragging; }
    long GetTrackStart() const { return mTrackStart; }
    long GetTrackEnd() const { return mTrackEnd; }
    long GetLastThumbPosition() const { return mLastThumbPosition; }
    float GetPixelsPerUnit() const { return mPixelsPerUnit; }
    float GetUnitsPerPixel() const { return mUnitsPerPixel; }

    void DecrementByPageSize();

protected:
    void SetIsDragging(bool dragging) { mIsDragging = dragging; }

private:
    void ComputeRatios();
    // Moves the thumb's leading edge on the axis, keeping its size.
    void PlaceThumb(long edge);
    long ThumbEdge() const;

    GERectangle mThumbRectangle;
    GERectangle mCopiedThumbRectangle;
    uint32_t mThumbInsetX = 0;
    uint32_t mThumbInsetY = 0;
    float mThumbSize = 0.0f;
    GEBitmap* mThumbBitmap = nullptr;
    uint32_t mSliderStyle = kHorizontal;
    float mPixelsPerUnit = 0.0f;
    float mUnitsPerPixel = 0.0f;
    int32_t mCurrentRangeValue = 0;
    uint32_t mPageSize = 0;
    uint32_t mRange = 0;
    int32_t mMinRange = 0;
    int32_t mMaxRange = 0;
    int32_t mTrackStart = 0;
    int32_t mTrackEnd = 0;
    int32_t mLastThumbPosition = 0;
    int32_t mDragOffset = 0;
    bool mIsDragging = false;
};

// An arrow of a scroll bar: steps its slider by one while held (direction
// above 0 steps down, 0 up).
class UIScrollButton : public UIButton {
public:
    bool GetTabable() const override { return false; }
    long UpdateKeyboard() override { return 0; }
    void ButtonDown() override;
    void ButtonUp() override;
    unsigned long GetDirection() const { return mDirection; }

private:
    friend class UIScrollBar;
    UIScrollButton(unsigned long id, GEBitmap* normal, GEBitmap* pressed, const GE2DPoint& location, UIForm* form,
                   UISlider* slider, unsigned long direction, unsigned long index);

    uint32_t mDirection;
    UISlider* mSlider;
    TMPoll mRepeatPoll;
    TMPoll mDelayPoll;
};

class UIScrollBar : public UIControl {
public:
    // Vertical (style 1) or horizontal, `length` pixels long and 19 wide; the
    // thickness arguments are not used.
    UIScrollBar(unsigned long id, const GE2DPoint& location, float length, unsigned long style, UIForm* form,
                unsigned long index, unsigned long widthBorderThickness, unsigned long heightBorderThickness);
    ~UIScrollBar() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    bool GetTabable() const override { return false; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    void SetBgColor(const GEColor& color) override;
    void SetBgOpacity(float opacity) override;
    void SetLocation(const GE2DPoint& location) override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    void SetRange(unsigned long minimum, unsigned long maximum) { mSlider->SetRange(minimum, maximum); }
    void SetCurrentRangeValue(unsigned long value) { mSlider->SetCurrentRangeValue(static_cast<long>(value)); }
    void SetPageSize(unsigned long size) { mSlider->SetPageSize(size); }
    void IncrementByPageSize() { mSlider->IncrementByPageSize(); }
    void DecrementByPageSize() { mSlider->DecrementByPageSize(); }
    void IncrementBy(long n) { mSlider->SetCurrentRangeValue(mSlider->GetCurrentRangeValue() + n); }
    UISlider* GetSlider() const { return mSlider; }
    UIScrollButton* GetIncrementButton() const { return mIncrementButton; }
    UIScrollButton* GetDecrementButton() const { return mDecrementButton; }

private:
    UIScrollButton* mIncrementButton = nullptr;
    UIScrollButton* mDecrementButton = nullptr;
    UISlider* mSlider = nullptr;
    bool mIsIncrementPressed = false;
    bool mIsDecrementPressed = false;
    bool mIsSliderPressed = false;
};
