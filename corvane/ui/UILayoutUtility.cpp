/*
 * Turns the anchor type and offset of each edge into a coordinate within a parent rectangle, and
 * shifts those offsets by pixels without changing the anchors. The horizontal and vertical paths
 * share the same two helpers, with left or top as the near edge. A separate function fits a
 * control into a form, and the start-up hook registers a clean-up for shutdown.
 */
#include "corvane/ui/UILayoutUtility.h"

#include <cmath>

#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/util/UShutdown.h"

namespace {
// With edges at 100 and 300 and an offset of 10, type 0 gives 110, type 1 gives 210, type 2 gives
// 190 and type 3 gives 290. For type 4 the offset is a fraction of the extent, so 0.25 gives 150.
// An unknown type gives 0, whatever the parent.
float EdgePoint(float nearEdge, float farEdge, unsigned long type, float offset, float ownNear)
{
    const float extent = farEdge - nearEdge;
    switch (type) {
    case 0:
        return nearEdge + offset;
    case 1:
        return nearEdge + extent * 0.5f + offset;
    case 2:
        return nearEdge + extent * 0.5f - offset;
    case 3:
        return farEdge - offset;
    case 4:
        return nearEdge + extent * offset;
    case 5:
        return ownNear + offset;
    default:
        return 0.0f;
    }
}

// A positive delta moves the edge right or down for each known type, so types 2 and 3, whose
// offsets count backwards, subtract it. For type 4 the pixels become a fraction: 10 pixels with a
// count of 201 add 0.05, which is 10 pixels again over an extent of 200.
void MoveEdge(float& offset, uint32_t type, long delta, unsigned long count)
{
    switch (type) {
    case 0:
    case 1:
    case 5:
        offset += static_cast<float>(delta);
        break;
    case 2:
    case 3:
        offset -= static_cast<float>(delta);
        break;
    case 4:
        // An extent of no pixels has no fraction to move by.
        if (count > 1) offset += static_cast<float>(delta) / (static_cast<float>(count) - 1.0f);
        break;
    default:
        break;
    }
}
} // namespace

void UILayoutUtility::SetLeft(unsigned long type, float offset)
{
    mLeftType = static_cast<uint32_t>(type);
    mLeftOffset = offset;
}
void UILayoutUtility::SetRight(unsigned long type, float offset)
{
    mRightType = static_cast<uint32_t>(type);
    mRightOffset = offset;
}
void UILayoutUtility::SetTop(unsigned long type, float offset)
{
    mTopType = static_cast<uint32_t>(type);
    mTopOffset = offset;
}
void UILayoutUtility::SetBottom(unsigned long type, float offset)
{
    mBottomType = static_cast<uint32_t>(type);
    mBottomOffset = offset;
}

// With the parent's left at 100 and this layout's left edge of type 0 at offset 20, a right edge
// of type 5 and offset 49 lies at 120 + 49 = 169, whatever the parent's width.
float UILayoutUtility::GetHorizontalPoint(const GERectangle& parent, unsigned long type, float offset) const
{
    // Type 5 measures from this layout's own left edge; a left edge of type 5
    // would refer to itself and is read as type 0.
    const float ownLeft = mLeftType == 5 ? parent.GetLeft() + mLeftOffset
                                         : EdgePoint(parent.GetLeft(), parent.GetRight(), mLeftType, mLeftOffset, 0.0f);
    return EdgePoint(parent.GetLeft(), parent.GetRight(), type, offset, ownLeft);
}

float UILayoutUtility::GetVerticalPoint(const GERectangle& parent, unsigned long type, float offset) const
{
    const float ownTop = mTopType == 5 ? parent.GetTop() + mTopOffset
                                       : EdgePoint(parent.GetTop(), parent.GetBottom(), mTopType, mTopOffset, 0.0f);
    return EdgePoint(parent.GetTop(), parent.GetBottom(), type, offset, ownTop);
}

// The parent must not be the same object as out, because out's top is written before the bottom is
// worked out from the parent.
void UILayoutUtility::CalculateRectangle(const GERectangle& parent, GERectangle& out, bool exclusive) const
{
    out.SetTop(GetVerticalPoint(parent, mTopType, mTopOffset));
    out.SetLeft(GetHorizontalPoint(parent, mLeftType, mLeftOffset));
    out.SetRight(GetHorizontalPoint(parent, mRightType, mRightOffset));
    out.SetBottom(GetVerticalPoint(parent, mBottomType, mBottomOffset));
    // Rounds halves upwards, also below zero: 10.5 becomes 11 and -10.5 becomes -10.
    out.SetTop(std::floor(out.GetTop() + 0.5f));
    out.SetLeft(std::floor(out.GetLeft() + 0.5f));
    out.SetRight(std::floor(out.GetRight() + 0.5f));
    out.SetBottom(std::floor(out.GetBottom() + 0.5f));
    // Comes after the rounding, so the far edges are exactly one less: a right edge of 300 becomes
    // 299.
    if (exclusive) {
        out.SetRight(out.GetRight() - 1.0f);
        out.SetBottom(out.GetBottom() - 1.0f);
    }
}

void UILayoutUtility::OffsetLeft(long delta, unsigned long count) { MoveEdge(mLeftOffset, mLeftType, delta, count); }
void UILayoutUtility::OffsetRight(long delta, unsigned long count) { MoveEdge(mRightOffset, mRightType, delta, count); }
void UILayoutUtility::OffsetTop(long delta, unsigned long count) { MoveEdge(mTopOffset, mTopType, delta, count); }
void UILayoutUtility::OffsetBottom(long delta, unsigned long count)
{
    MoveEdge(mBottomOffset, mBottomType, delta, count);
}

// An overhang is pushed back first: at x 950, with width 100 and a form ending at 1000, the
// control moves to 900.
void UICreateControlLocWithinFormRect(const GE2DPoint& location, const GERectangle& form, const GERectangle& control,
                                      GE2DPoint& out)
{
    const float width = control.GetRight() - control.GetLeft();
    float x = location.GetX();
    if (location.GetX() + width > form.GetRight()) x = std::floor(location.GetX() - (location.GetX() + width - form.GetRight()));
    const float height = control.GetBottom() - control.GetTop();
    float y = location.GetY();
    if (location.GetY() + height > form.GetBottom())
        y = std::floor(location.GetY() - (location.GetY() + height - form.GetBottom()));
    // These checks come last so that the top left wins: a control larger than the form starts at
    // the form's corner and sticks out at the right or bottom.
    if (form.GetTop() > y) y = form.GetTop();
    if (form.GetLeft() > x) x = form.GetLeft();
    out = GE2DPoint(std::floor(x + 0.5f), std::floor(y + 0.5f));
}

namespace {
void ReleaseBackgroundTable(bool) { UIBackgroundTable::DeleteAll(); }
} // namespace

// Only registers the callback; the table itself is not touched until shutdown. Returns 0 in every
// case.
long UIInitialize()
{
    URegisterShutdown(&ReleaseBackgroundTable);
    return 0;
}
