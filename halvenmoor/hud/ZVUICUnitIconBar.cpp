#include "halvenmoor/hud/ZVUICUnitIconBar.h"

#include <cmath>

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVButtonMedia.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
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

constexpr uint32_t kIconBarShiftSound = 520;
constexpr uint32_t kAircraftBaseFlag = 37;

ZVButtonObjectMedia* ButtonOf(int32_t index) { return index >= 0 ? ZVButtonObjectMedia::Get(size_t(index)) : nullptr; }

ZVUICUIBSelectData UnitEntry(const ZVComplexUnit& unit)
{
    ZVUICUIBSelectData d;
    d.mUnitId = unit.GetID();
    const ZVUnitClass* c = unit.GetClass();
    d.mTypeId = c != nullptr ? uint32_t(c->mId) : 0;
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    d.mButtonObject = ButtonOf(stats != nullptr ? stats->mButton : (c != nullptr ? c->mButton : -1));
    const int32_t most = unit.GetMaxHitPoints();
    d.mHealth = most > 0 ? std::min(1.0f, float(unit.mHitPoints) / float(most)) : 0.0f;
    return d;
}

ZVComplexUnit* SingleUnit(const ZVSelectedGroup* selection)
{
    return selection != nullptr && selection->GetUnitCount() == 1 ? selection->GetUnit(0) : nullptr;
}

ZVSelectedGroup* LocalSelection()
{
    const ZVUnitIconBarSources& s = ZVGetUnitIconBarSources();
    return s.selection ? s.selection() : nullptr;
}

} // namespace

ZVUnitIconBarSources& ZVGetUnitIconBarSources()
{
    static ZVUnitIconBarSources sources;
    return sources;
}

uint32_t ZVUICUnitIconBar::ComputeMode(const ZVSelectedGroup* selection)
{
    const ZVComplexUnit* unit = SingleUnit(selection);
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    if (c == nullptr || unit->mConstructionComplete == 0) return kzvIconBarSelection;
    if (c->mClassFlags.Test(kAircraftBaseFlag)) return kzvIconBarAircraft;
    if (c->mGarrisonCapacity > 0) return kzvIconBarCargo;
    // A producer: a class that lists technologies to make.
    if (c->IsBuilding() && c->GetNumberOfTechTreeNodeIDs() > 0) return kzvIconBarProduction;
    return kzvIconBarSelection;
}

std::vector<ZVUICUIBSelectData> ZVUICUnitIconBar::RebuildEntries(uint32_t mode, const ZVSelectedGroup* selection,
                                                                 size_t most)
{
    std::vector<ZVUICUIBSelectData> out;
    if (selection == nullptr) return out;
    ZVComplexUnit* single = SingleUnit(selection);
    if (mode == kzvIconBarSelection) {
        for (size_t i = 0; i < selection->GetUnitCount() && out.size() < most; ++i)
            if (const ZVComplexUnit* u = selection->GetUnit(i)) out.push_back(UnitEntry(*u));
    } else if (mode == kzvIconBarProduction && single != nullptr) {
        auto* owner = dynamic_cast<ZVPlayer*>(single->GetOwner());
        ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
        auto item = [&](int32_t id) {
            ZVUICUIBSelectData d;
            d.mTypeId = uint32_t(id);
            const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
            d.mButtonObject = ButtonOf(node != nullptr ? node->mButtonIndex : -1);
            out.push_back(d);
        };
        if (single->mProductionItemId != kzvNoProduction && single->mProductionItemId != kzvEmptyTechSlot)
            item(single->mProductionItemId);
        for (size_t i = 0; i < single->mProductionQueue.size() && out.size() < most; ++i)
            item(single->GetBuildQueueItem(i));
    } else if (mode == kzvIconBarCargo && single != nullptr) {
        for (const ZVComplexUnit* u : single->mCargo)
            if (u != nullptr && out.size() < most) out.push_back(UnitEntry(*u));
    }
    if (out.size() > most) out.resize(most);
    return out;
}

void ZVUICUnitIconBar::Refresh()
{
    const uint32_t oldMode = mMode;
    {
        ZVHUDWorldRead read;
        const ZVSelectedGroup* selection = LocalSelection();
        mMode = ComputeMode(selection);
        std::vector<ZVUICUIBSelectData> entries = RebuildEntries(mMode, selection, mDividerSlot);
        bool same = entries.size() == mEntries.size();
        for (size_t i = 0; same && i < entries.size(); ++i) same = mEntries[i] == entries[i];
        if (!same) {
            mEntries = std::move(entries);
            SetDirty(true);
        }
    }
    if (mMode == kzvIconBarSelection || mMode == kzvIconBarCargo || mMode == kzvIconBarAircraft)
        mShowHealth = true;
    else if (mMode == kzvIconBarProduction)
        mShowHealth = false;
    mRefreshPending = 0;
    SetDirty(true);
    if (mMode != oldMode && mForm != nullptr) mForm->UpdateHelpString();
}

int32_t ZVUICUnitIconBar::HelpTextId(uint32_t hover, uint32_t divider, uint32_t mode)
{
    if (hover == divider) return 11016;
    if (hover > divider) return 11015;
    switch (mode) {
    case kzvIconBarProduction: return 11012;
    case kzvIconBarCargo: return 11014;
    case kzvIconBarAircraft: return 11011;
    default: return 11013;
    }
}

bool ZVUICUnitIconBar::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    if (mHoverSlot < mDividerSlot && mMode == kzvIconBarCargo && !mEntries.empty()) {
        // The cargo of a carrier whose class has flag 0 has no tooltip.
        ZVHUDWorldRead read;
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(mEntries[0].mUnitId));
        const ZVComplexUnit* carrier = SingleUnit(LocalSelection());
        if (unit != nullptr && unit->GetIsValid() && carrier != nullptr && carrier->GetClass() != nullptr &&
            carrier->GetClass()->mClassFlags.Test(0))
            return false;
    }
    UIManager* manager = GetManager();
    UWideString text;
    if (manager == nullptr || manager->GetStringTable() == nullptr ||
        manager->GetStringTable()->GetString(HelpTextId(mHoverSlot, mDividerSlot, mMode), text) != 0)
        return false;
    label->SetText(text);
    return true;
}

void ZVUICUnitIconBar::ClickUnitSlot(uint32_t pressed, bool shift, bool control)
{
    if (!ZVGetUnitIconBarSources().localPlayer || ZVGetUnitIconBarSources().localPlayer() == nullptr) return;
    std::vector<ZVMessage*> messages;
    {
        ZVHUDWorldRead read;
        const ZVSelectedGroup* selection = LocalSelection();
        const size_t slot = pressed;
        if (mMode == kzvIconBarSelection) {
            const ZVComplexUnit* u = selection != nullptr ? selection->GetUnit(slot) : nullptr;
            if (u != nullptr && slot < mEntries.size() && u->GetID() == mEntries[slot].mUnitId) {
                if (control)
                    messages.push_back(new ZVMRemoveUnitFromSelectedGroup(u->GetID()));
                else
                    messages.push_back(new ZVMSelectUnit(u->GetID()));
            }
        } else if (mMode == kzvIconBarProduction) {
            const ZVComplexUnit* building = SingleUnit(selection);
            if (building != nullptr && slot < mEntries.size()) {
                const bool producing = building->mProductionItemId != kzvNoProduction &&
                                       building->mProductionItemId != kzvEmptyTechSlot;
                const uint32_t type = mEntries[slot].mTypeId;
                if (!shift) {
                    messages.push_back(new ZVMRemoveTechnology(building->GetID(), type, producing && slot == 0 ? 1 : 0, 0));
                } else {
                    if (producing && uint32_t(building->mProductionItemId) == type)
                        messages.push_back(new ZVMRemoveTechnology(building->GetID(), mEntries[0].mTypeId, 1, 0));
                    for (size_t k = 0; k < building->mProductionQueue.size(); ++k)
                        if (uint32_t(building->GetBuildQueueItem(k)) == type)
                            messages.push_back(new ZVMRemoveTechnology(building->GetID(), type, 0, 0));
                }
            }
        } else if (mMode == kzvIconBarCargo) {
            const ZVComplexUnit* carrier = SingleUnit(selection);
            const ZVUnitClass* c = carrier != nullptr ? carrier->GetClass() : nullptr;
            if (c != nullptr && slot < mEntries.size() && c->mId != 507 && !c->mClassFlags.Test(0) &&
                carrier->mConstructionComplete != 0 && carrier->GetCargoUnitById(mEntries[slot].mUnitId) != nullptr) {
                for (size_t i = 0; i < mEntries.size(); ++i)
                    if (shift ? mEntries[i].mTypeId == mEntries[slot].mTypeId : i == slot)
                        messages.push_back(new ZVMImmediateCargoUnload(carrier->GetID(), mEntries[i].mUnitId, 0));
            }
        }
    }
    for (ZVMessage* m : messages) ZVHUDSend(m);
    ZVHUDPlaySound(shift ? kIconBarShiftSound : kzvIconBarClickSound);
}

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
    if (mRefreshPending != 0) Refresh();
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
    } else {
        // An aircraft still turning around cannot be clicked.
        if (slot < mEntries.size() && mEntries[slot].mProgress != 0.0f) return 0;
        const ZVHUDServices& s = ZVGetHUDServices();
        ClickUnitSlot(slot, s.shiftHeld && s.shiftHeld(), ControlKeyPressed());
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
