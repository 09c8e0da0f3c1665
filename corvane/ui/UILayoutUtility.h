#pragma once
// Where each edge of a rectangle lies within a parent rectangle: an anchor
// type and an offset per edge.
#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERectangle.h"

class UILayoutUtility {
public:
    UILayoutUtility() = default;

    void SetLeft(unsigned long type, float offset);
    void SetRight(unsigned long type, float offset);
    void SetTop(unsigned long type, float offset);
    void SetBottom(unsigned long type, float offset);

    float GetLeftOffset() const { return mLeftOffset; }
    float GetRightOffset() const { return mRightOffset; }
    float GetTopOffset() const { return mTopOffset; }
    float GetBottomOffset() const { return mBottomOffset; }
    unsigned long GetLeftOffsetType() const { return mLeftType; }
    unsigned long GetRightOffsetType() const { return mRightType; }
    unsigned long GetTopOffsetType() const { return mTopType; }
    unsigned long GetBottomOffsetType() const { return mBottomType; }

    void CalculateRectangle(const GERectangle& parent, GERectangle& out, bool exclusive) const;

    void OffsetLeft(long delta, unsigned long count);
    void OffsetRight(long delta, unsigned long count);
    void OffsetTop(long delta, unsigned long count);
    void OffsetBottom(long delta, unsigned long count);

    bool operator==(const UILayoutUtility& o) const
    {
        return mLeftOffset == o.mLeftOffset && mRightOffset == o.mRightOffset && mTopOffset == o.mTopOffset &&
               mBottomOffset == o.mBottomOffset && mLeftType == o.mLeftType && mRightType == o.mRightType &&
               mTopType == o.mTopType && mBottomType == o.mBottomType;
    }

private:
    float GetHorizontalPoint(const GERectangle& parent, unsigned long type, float offset) const;
    float GetVerticalPoint(const GERectangle& parent, unsigned long type, float offset) const;

    float mLeftOffset = 0.0f;
    float mRightOffset = 0.0f;
    float mTopOffset = 0.0f;
    float mBottomOffset = 0.0f;
    uint32_t mLeftType = 0;
    uint32_t mRightType = 3;
    uint32_t mTopType = 0;
    uint32_t mBottomType = 3;
};

// Places a control of the control rectangle's size at the location so that
// it stays inside the form rectangle.
void UICreateControlLocWithinFormRect(const GE2DPoint& location, const GERectangle& formRectangle,
                                      const GERectangle& controlRectangle, GE2DPoint& out);

// The toolkit's start-up: registers the release of the background table at
// engine shutdown.
long UIInitialize();
