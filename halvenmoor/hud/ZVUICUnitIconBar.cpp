#include "halvenmoor/hud/ZVUICUnitIconBar.h"

#include <cmath>

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

ZVSavedGroupHasUnits sGroupHasUnits = nullptr;

bool GroupHasUnits(uint8_t group)
{
    if (sGroupHasUnits == nullptr) return false;
    ZVHUDWorldRead read;
    return sGroupHasUnits(group);
}

// The inner width in whole pixels (the layout's edges are whole pixels).
int64_t InnerWidth(float left, float right, unsigned long widthBorder)
{
    return static_cast<int64_t>(std::floor(right - left)) - 2 * static_cast<int64_t>(widthBorder);
}

int64_t Edge(int64_t width, uint32_t slot) { return width * slot / kzvIconBarSlots; }

} // namespace

void ZVSetSavedGroupQuery(ZVSavedGroupHasUnits query) { sGroupHasUnits = query; }

uint32_t ZVUICUnitIconBar::ClampStoredDivider(int32_t stored)
{
    return stored >= int32_t(kzvFirstDividerSlot) && stored <= int32_t(kzvLastDividerSlot)
               ? static_cast<uint32_t>(stored)
               : kzvFirstDividerSlot;
}

bool ZVUICUnitIconBar::SlotEdges(float left, float right, unsigned long widthBorder, uint32_t slot, int32_t& from,
                                 int32_t& to)
{
    const int64_t width = InnerWidth(left, right, widthBorder);
    if (width <= 0 || slot >= kzvIconBarSlots) return false;
    const int64_t l = static_cast<int64_t>(std::floor(left));
    from = static_cast<int32_t>(l + Edge(width, slot));
    to = static_cast<int32_t>(l + Edge(width, slot + 1) - 1);
    return true;
}

uint32_t ZVUICUnitIconBar::SlotAtX(float left, float right, unsigned long widthBorder, float x)
{
    const int64_t width = InnerWidth(left, right, widthBorder);
    if (width <= 0) return kzvNoSlot;
    const double offset = std::floor(static_cast<double>(x) - std::floor(left));
    if (offset < 0.0) return kzvNoSlot;
    // The slot whose edges hold the pixel: the inverse of Edge.
    const int64_t p = static_cast<int64_t>(offset);
    int64_t slot = (p * kzvIconBarSlots + kzvIconBarSlots - 1) / width;
    while (slot > 0 && Edge(width, static_cast<uint32_t>(slot)) > p) --slot;
    while (slot < kzvIconBarSlots && Edge(width, static_cast<uint32_t>(slot + 1)) <= p) ++slot;
    return slot < kzvIconBarSlots ? static_cast<uint32_t>(slot) : kzvNoSlot;
}

ZVUICUnitIconBar::ZVUICUnitIconBar(const GERectangle& rectangle, UIForm* form, unsigned long id, unsigned long index)
    : UIControl(0, id, rectangle, form, index, 0, 0)
{
    mDividerSlot = ClampStoredDivider(gRegistrySettings.mUnitIconBarSeparatorIndex);
    int32_t from19 = 0, unused = 0, to29 = 0;
    const bool haveSlots = SlotEdges(rectangle.GetLeft(), rectangle.GetRight(), 0, kzvFirstDividerSlot, from19, unused) &&
                           SlotEdges(rectangle.GetLeft(), rectangle.GetRight(), 0, kzvLastDividerSlot, unused, to29);
    if (haveSlots)
        mDragLimits = GERectangle(static_cast<float>(from19), rectangle.GetTop(), static_cast<float>(to29),
                                  rectangle.GetBottom());
}

ZVUICUnitIconBar::~ZVUICUnitIconBar() = default;

bool ZVUICUnitIconBar::IsDragging() const { return GetHasMouseCapture() && mPressedSlot == mDividerSlot; }

bool ZVUICUnitIconBar::SlotAt(const GE2DPoint& at, uint32_t& slot) const
{
    slot = SlotAtX(mRectangle.GetLeft(), mRectangle.GetRight(), mWidthBorderThickness, at.GetX());
    if (!mRectangle.Contains(at) || slot >= kzvIconBarSlots) return false;
    return slot >= mDividerSlot || slot < mEntries.size();
}

uint32_t ZVUICUnitIconBar::DividerSlotAt(const GE2DPoint& at) const
{
    uint32_t slot = kzvNoSlot;
    SlotAt(at, slot);
    // Left of the strip counts as the first divider slot, right of it as the last.
    if (at.GetX() < mRectangle.GetLeft()) slot = kzvFirstDividerSlot;
    if (slot < kzvFirstDividerSlot) return kzvFirstDividerSlot;
    if (slot >= kzvIconBarSlots) return kzvLastDividerSlot;
    return slot;
}

void ZVUICUnitIconBar::GetDraggedGripSpan(float& x0, float& x1) const
{
    x0 = mDragPoint.GetX() - mDragOffset;
    x1 = x0 + mSlotPixelWidth;
    if (x0 < mDragLimits.GetLeft()) {
        x1 += mDragLimits.GetLeft() - x0;
        x0 = mDragLimits.GetLeft();
    } else if (x1 > mDragLimits.GetRight()) {
        x0 -= x1 - mDragLimits.GetRight();
        x1 = mDragLimits.GetRight();
    }
}

long ZVUICUnitIconBar::CopyData()
{
    if (IsDragging()) {
        mDragPoint = GetMouseLocation();
        SetDirty(true);
    }
    mRefreshPending = 0;
    return UIControl::CopyData();
}

long ZVUICUnitIconBar::MouseLButtonDown()
{
    uint32_t slot = kzvNoSlot;
    if (!SlotAt(GetMouseLocation(), slot)) return 0;
    mPressedSlot = slot;
    if (slot == mDividerSlot) {
        CaptureMouse();
        int32_t from = 0, to = 0;
        SlotEdges(mRectangle.GetLeft(), mRectangle.GetRight(), mWidthBorderThickness, slot, from, to);
        mDragOffset = GetMouseLocation().GetX() - static_cast<float>(from);
        mSlotPixelWidth = static_cast<float>(to - from);
        mDragPoint = GetMouseLocation();
    } else if (slot > mDividerSlot) {
        ClickGroupSlot();
    }
    SetDirty(true);
    return 0;
}

void ZVUICUnitIconBar::ClickGroupSlot()
{
    const uint8_t group = static_cast<uint8_t>(mPressedSlot - mDividerSlot - 1);
    ZVMessage* message = nullptr;
    const ZVHUDServices& s = ZVGetHUDServices();
    if (s.shiftHeld && s.shiftHeld())
        message = new ZVMSavedGroupAddSelection(group);
    else if (GroupHasUnits(group))
        message = new ZVMSavedGroupSelect(group, 0);
    else
        message = new ZVMSavedGroupCreate(group);
    ZVHUDPlaySound(kzvIconBarClickSound);
    ZVHUDSend(message);
}

long ZVUICUnitIconBar::MouseLButtonDoublePressed()
{
    uint32_t slot = kzvNoSlot;
    if (SlotAt(GetMouseLocation(), slot) && slot > mDividerSlot) {
        const uint8_t group = static_cast<uint8_t>(slot - mDividerSlot - 1);
        if (GroupHasUnits(group)) {
            ZVHUDSend(new ZVMSavedGroupSelect(group, 1));
            ZVHUDPlaySound(kzvIconBarClickSound);
            SetDirty(true);
            return 0;
        }
    }
    return MouseLButtonDown();
}

long ZVUICUnitIconBar::MouseRButtonDown()
{
    uint32_t slot = kzvNoSlot;
    if (SlotAt(GetMouseLocation(), slot) && slot > mDividerSlot) {
        const uint8_t group = static_cast<uint8_t>(slot - mDividerSlot - 1);
        if (GroupHasUnits(group)) {
            ZVHUDSend(new ZVMSavedGroupClear(group));
            ZVHUDPlaySound(kzvIconBarClickSound);
        }
        SetDirty(true);
    }
    return 0;
}

long ZVUICUnitIconBar::MouseMove(const GE2DPoint& location)
{
    if (IsDragging()) {
        mDividerSlot = DividerSlotAt(location);
        if (mDividerSlot != mPressedSlot) {
            mPressedSlot = mDividerSlot;
            mHoverSlot = mDividerSlot;
            mRefreshPending = 1;
            if (mForm != nullptr) mForm->UpdateHelpString();
        }
        SetDirty(true);
        return 0;
    }
    uint32_t slot = kzvNoSlot;
    SlotAt(location, slot);
    if (slot != mHoverSlot) {
        mHoverSlot = slot;
        if (mForm != nullptr) mForm->UpdateHelpString();
    }
    return 0;
}

long ZVUICUnitIconBar::MouseLButtonUp()
{
    if (IsDragging()) {
        mDividerSlot = DividerSlotAt(GetMouseLocation());
        gRegistrySettings.mUnitIconBarSeparatorIndex = static_cast<int32_t>(mDividerSlot);
    }
    ReleaseCapturedMouse();
    SetDirty(true);
    return 0;
}

void ZVEnterUnitIconBarKind()
{
    ZVEnterControlKind(1014, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUICUnitIconBar(ZVRowRectangle(manager, row), form, static_cast<unsigned long>(row.GetID()),
                                    static_cast<unsigned long>(row.GetFormIndex()));
    });
}
