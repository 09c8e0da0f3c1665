/*
 * Keeps a copy of what the local player's selection and saved groups show, draws it as a strip of
 * slots and turns clicks into messages. Refresh reads the world under the read lock, picks a mode,
 * rebuilds the entries and group icons and fixes the divider and pressed slot that DrawPolygons
 * then uses. The mouse handlers find a slot with SlotAt and send messages instead of changing the
 * world themselves. Dragging the divider moves it at once but leaves the rebuild to the next
 * CopyData, through mRefreshPending; releasing it stores the slot in the registry settings. Each
 * icon held is loaded once and must be unloaded once.
 */
#include "halvenmoor/hud/ZVUICUnitIconBar.h"

#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// While this is null, GroupHasUnits counts the units of the player's saved group itself; an
// installed query takes precedence over that.
ZVSavedGroupHasUnits sGroupHasUnits = nullptr;

// Null when no source is installed or the source has no player, so callers must test the result.
RTSPlayer* LocalPlayer()
{
    const ZVUnitIconBarSources& s = ZVGetUnitIconBarSources();
    return s.localPlayer ? s.localPlayer() : nullptr;
}

// The local player's saved group (0 to 9), if it exists; read under the
// world read lock.
const ZVSavedGroup* LocalSavedGroup(uint8_t group)
{
    // A player of another class than ZVPlayer gives null here and so counts as having no saved
    // groups, as does an index past the end of the array.
    const auto* player = dynamic_cast<const ZVPlayer*>(LocalPlayer());
    return player != nullptr && group < player->mSavedGroups.size() ? player->mSavedGroups[group] : nullptr;
}

// Takes the world read lock itself, so the click handlers call it without holding one.
// SyncGroupIcons runs inside Refresh's lock and reads the groups through LocalSavedGroup instead.
bool GroupHasUnits(uint8_t group)
{
    ZVHUDWorldRead read;
    if (sGroupHasUnits != nullptr) return sGroupHasUnits(group);
    const ZVSavedGroup* saved = LocalSavedGroup(group);
    return saved != nullptr && saved->GetUnitCount() > 0;
}

// The inner width in whole pixels (the layout's edges are whole pixels).
int64_t InnerWidth(float left, float right, unsigned long widthBorder)
{
    // The border is made signed before it is subtracted, so a strip narrower than its borders
    // gives a negative width, which the callers reject, and not a huge unsigned one. A strip from
    // 0 to 640 with a border of 2 gives 636.
    return static_cast<int64_t>(std::floor(right - left)) - 2 * static_cast<int64_t>(widthBorder);
}

// Multiplies before dividing, so the rounding remainder is spread over the strip and does not pile
// up at its end. For a width of 640, slot 19 starts at 12160 / 30 = 405 and slot 20 at 426, while
// slot 1 starts at 21. Slot 30 gives the full width, which closes the last slot.
int64_t Edge(int64_t width, uint32_t slot) { return width * slot / kzvIconBarSlots; }

constexpr uint32_t kIconBarShiftSound = 520;
constexpr uint32_t kAircraftBaseFlag = 37;

// A negative index means no button. It has to be caught before the cast, since -1 as a size_t
// would be a huge index.
ZVButtonObjectMedia* ButtonOf(int32_t index) { return index >= 0 ? ZVButtonObjectMedia::Get(size_t(index)) : nullptr; }

// The icon of a unit's current stats (its class's without them).
ZVButtonObjectMedia* UnitButton(const ZVComplexUnit& unit)
{
    // The stats come first, so an upgraded unit can show another icon than its class. With neither
    // stats nor class the index is -1 and the result is null.
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    return ButtonOf(stats != nullptr ? stats->mButton : (c != nullptr ? c->mButton : -1));
}

// Together with Unload this keeps the count of loads: whoever stores an icon pointer calls Load
// once and later Unload once. Both accept null, so entries without an icon need no special case.
void Load(ZVButtonObjectMedia* icon)
{
    if (icon != nullptr) icon->LoadTextures();
}

void Unload(ZVButtonObjectMedia* icon)
{
    if (icon != nullptr) icon->UnloadTextures();
}

// Takes a snapshot of the unit that can be drawn later without the world lock. The unit is kept by
// id, not by pointer, so a click must look it up again.
ZVUICUIBSelectData UnitEntry(const ZVComplexUnit& unit)
{
    ZVUICUIBSelectData d;
    d.mUnitId = unit.GetID();
    const ZVUnitClass* c = unit.GetClass();
    d.mTypeId = c != nullptr ? uint32_t(c->mId) : 0;
    d.mButtonObject = UnitButton(unit);
    const int32_t most = unit.GetMaxHitPoints();
    // 150 of 200 points give 0.75, and 250 of 200 are capped at 1. A maximum of zero or less gives
    // 0 and avoids the division. There is no lower cap, but BarParts draws a negative fraction as
    // an empty bar.
    d.mHealth = most > 0 ? std::min(1.0f, float(unit.mHitPoints) / float(most)) : 0.0f;
    return d;
}

// The modes other than the plain selection describe one unit's contents, so they depend on this
// being non-null; two or more selected units give null.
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

// One shared instance for the whole program, created on first use with both functions empty.
// Calling an empty std::function throws, which is why each use tests it first.
ZVUnitIconBarSources& ZVGetUnitIconBarSources()
{
    static ZVUnitIconBarSources sources;
    return sources;
}

uint32_t ZVUICUnitIconBar::ComputeMode(const ZVSelectedGroup* selection)
{
    const ZVComplexUnit* unit = SingleUnit(selection);
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    // A null class also covers the null unit, so the unit may be read after this test. An
    // unfinished building shows itself as a plain selection until its construction is complete.
    if (c == nullptr || unit->mConstructionComplete == 0) return kzvIconBarSelection;
    // The order of these tests is the priority. A building that has both cargo room and
    // technologies to make shows its cargo, because that test comes first.
    if (c->mClassFlags.Test(kAircraftBaseFlag)) return kzvIconBarAircraft;
    if (c->mGarrisonCapacity > 0) return kzvIconBarCargo;
    // A producer: a class that lists technologies to make.
    if (c->IsBuilding() && c->GetNumberOfTechTreeNodeIDs() > 0) return kzvIconBarProduction;
    return kzvIconBarSelection;
}

// The caller holds the world read lock, as the units, queue and cargo are read directly. A null
// selection gives an empty list.
std::vector<ZVUICUIBSelectData> ZVUICUnitIconBar::RebuildEntries(uint32_t mode, const ZVSelectedGroup* selection,
                                                                 size_t most)
{
    std::vector<ZVUICUIBSelectData> out;
    if (selection == nullptr) return out;
    ZVComplexUnit* single = SingleUnit(selection);
    if (mode == kzvIconBarSelection) {
        // Null units are passed over without leaving a gap, so an entry's index can differ from
        // the unit's index in the selection. ClickUnitSlot compares the ids for that reason.
        for (size_t i = 0; i < selection->GetUnitCount() && out.size() < most; ++i)
            if (const ZVComplexUnit* u = selection->GetUnit(i)) out.push_back(UnitEntry(*u));
    } else if (mode == kzvIconBarProduction && single != nullptr) {
        auto* owner = dynamic_cast<ZVPlayer*>(single->GetOwner());
        ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
        // An item without a node, or an owner without a tech tree, still gets an entry, only
        // without an icon. Dropping it would shift the later slots against the queue. The unit id
        // keeps its default, since the item is not a unit yet.
        auto item = [&](int32_t id) {
            ZVUICUIBSelectData d;
            d.mTypeId = uint32_t(id);
            const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
            d.mButtonObject = ButtonOf(node != nullptr ? node->mButtonIndex : -1);
            out.push_back(d);
        };
        // The item being made goes first, so slot 0 is the running production whenever there is
        // one, and the queue's item k then sits in slot k + 1. With nothing in production, item k
        // sits in slot k. ClickUnitSlot relies on this order.
        if (single->mProductionItemId != kzvNoProduction && single->mProductionItemId != kzvEmptyTechSlot)
            item(single->mProductionItemId);
        for (size_t i = 0; i < single->mProductionQueue.size() && out.size() < most; ++i)
            item(single->GetBuildQueueItem(i));
    } else if (mode == kzvIconBarCargo && single != nullptr) {
        for (const ZVComplexUnit* u : single->mCargo)
            if (u != nullptr && out.size() < most) out.push_back(UnitEntry(*u));
    }
    // The item in production is added without looking at the limit, so a limit of 0 would
    // otherwise return one entry.
    if (out.size() > most) out.resize(most);
    return out;
}

// The one place that brings the drawn state up to date with the world and the divider. The world
// is read in the inner block, and the layout below it works on the bar's own fields after the lock
// is released.
void ZVUICUnitIconBar::Refresh()
{
    const uint32_t oldMode = mMode;
    {
        ZVHUDWorldRead read;
        const ZVSelectedGroup* selection = LocalSelection();
        SyncGroupIcons();
        mMode = ComputeMode(selection);
        // The divider's slot number is also the number of slots left of it, so a divider at 19
        // leaves room for slots 0 to 18.
        ReplaceEntries(RebuildEntries(mMode, selection, mDividerSlot));
    }
    if (mMode == kzvIconBarSelection || mMode == kzvIconBarCargo) {
        mShowHealth = true;
        mShowProgress = false;
    } else if (mMode == kzvIconBarAircraft) {
        mShowHealth = mShowProgress = true;
    } else if (mMode == kzvIconBarProduction) {
        mShowHealth = mShowProgress = false;
    }
    const auto wb = static_cast<float>(mWidthBorderThickness), hb = static_cast<float>(mHeightBorderThickness);
    if (mShowHealth) {
        mHealthBarBottom = mRectangle.GetBottom() - hb;
        // The bar takes 15 percent of the height inside the borders, in whole pixels: a height of
        // 22 gives floor(3.3) = 3, so the band starts 3 above the lower border.
        const float h = std::floor((mRectangle.GetBottom() - mRectangle.GetTop() - 2.0f * hb) * 0.15f);
        mHealthBarTop = mHealthBarBottom - h;
        mHealthBarInset = wb;
    }
    // DrawPolygons uses this copy and not the live divider. The group icons were just counted for
    // the same divider, so icons, frames and grip stay in step even while a drag has already moved
    // mDividerSlot on.
    mDrawnDividerSlot = mDividerSlot;
    mInnerRect = GERectangle(mRectangle.GetLeft() + wb, mRectangle.GetTop() + hb, mRectangle.GetRight() - wb,
                             mRectangle.GetBottom() - hb);
    // Without mouse capture no slot is drawn pressed. kzvNoSlot is 30 and the divider is at most
    // 29, so the two never match then and the grip is drawn at rest.
    mDrawnPressedSlot = GetHasMouseCapture() ? mPressedSlot : kzvNoSlot;
    mRefreshPending = 0;
    SetDirty(true);
    // The tooltip of a slot left of the divider depends on the mode, so a pointer that has not
    // moved still needs a new text.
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

// Returns true only when a text was set; on every false return the label is left as it was.
bool ZVUICUnitIconBar::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    if (mHoverSlot < mDividerSlot && mMode == kzvIconBarCargo && !mEntries.empty()) {
        // The cargo of a carrier whose class has flag 0 has no tooltip.
        ZVHUDWorldRead read;
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(mEntries[0].mUnitId));
        const ZVComplexUnit* carrier = SingleUnit(LocalSelection());
        // The mode and entries date from the last refresh, so the carrier and the first carried
        // unit are looked up again and checked before the class flag decides.
        if (unit != nullptr && unit->GetIsValid() && carrier != nullptr && carrier->GetClass() != nullptr &&
            carrier->GetClass()->mClassFlags.Test(0))
            return false;
    }
    UIManager* manager = GetManager();
    UWideString text;
    // GetString returns 0 on success; any other result counts as no text.
    if (manager == nullptr || manager->GetStringTable() == nullptr ||
        manager->GetStringTable()->GetString(HelpTextId(mHoverSlot, mDividerSlot, mMode), text) != 0)
        return false;
    label->SetText(text);
    return true;
}

// Works on the entries of the last refresh and checks them against the world as it is now, because
// units can die or leave between the refresh and the click. The messages are gathered under the
// read lock and sent once it is released.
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
            // The entry must still show the unit that the selection holds at this index. If the
            // selection has changed since the refresh, the click sends nothing instead of acting
            // on another unit.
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
                    // The third argument is 1 only for slot 0 while something is in production,
                    // which marks the running item. With nothing in production, slot 0 is the head
                    // of the queue and gets 0.
                    messages.push_back(new ZVMRemoveTechnology(building->GetID(), type, producing && slot == 0 ? 1 : 0, 0));
                } else {
                    // Shift cancels by type, wherever the click landed. With type 7 in production
                    // and a queue of 7, 9, 7, a Shift click on any 7 sends one message with 1 and
                    // two with 0, and the 9 stays.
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
            // Class 507 and classes with flag 0 do not unload by a click. The clicked unit must
            // still be aboard, since the entry may be older than the cargo.
            if (c != nullptr && slot < mEntries.size() && c->mId != 507 && !c->mClassFlags.Test(0) &&
                carrier->mConstructionComplete != 0 && carrier->GetCargoUnitById(mEntries[slot].mUnitId) != nullptr) {
                // Shift goes through the shown entries and takes those of the clicked unit's type;
                // without Shift only the clicked index passes.
                for (size_t i = 0; i < mEntries.size(); ++i)
                    if (shift ? mEntries[i].mTypeId == mEntries[slot].mTypeId : i == slot)
                        messages.push_back(new ZVMImmediateCargoUnload(carrier->GetID(), mEntries[i].mUnitId, 0));
            }
        }
    }
    for (ZVMessage* m : messages) ZVHUDSend(m);
    // The sound also plays when no message was made, for example when the clicked unit is gone.
    ZVHUDPlaySound(shift ? kIconBarShiftSound : kzvIconBarClickSound);
}

void ZVSetSavedGroupQuery(ZVSavedGroupHasUnits query) { sGroupHasUnits = query; }

uint32_t ZVUICUnitIconBar::ClampStoredDivider(int32_t stored)
{
    // The comparison is signed, so a stored -1 falls back to slot 19 and does not turn into a
    // large slot number.
    return stored >= int32_t(kzvFirstDividerSlot) && stored <= int32_t(kzvLastDividerSlot)
               ? static_cast<uint32_t>(stored)
               : kzvFirstDividerSlot;
}

// Each slot ends one pixel before the next begins, so neighbours never share a pixel. With a left
// edge of 0 and a width of 640, slot 19 runs from 405 to 425 and slot 29 from 618 to 639. On false
// the outputs are left untouched.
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
    // Both values are floored to whole pixels, as in SlotEdges. An x left of the strip is rejected
    // here, before the division, which would round a small negative offset to slot 0.
    const double offset = std::floor(static_cast<double>(x) - std::floor(left));
    if (offset < 0.0) return kzvNoSlot;
    // The slot whose edges hold the pixel: the inverse of Edge.
    const int64_t p = static_cast<int64_t>(offset);
    // This is the largest slot whose left edge is at or before p: for a width of 640, p = 405
    // gives 12179 / 640 = 19 and p = 404 gives 12149 / 640 = 18. The two loops then hold the
    // result to Edge itself, so drawing and hit test cannot drift apart. Pixels past the last edge
    // end at 30.
    int64_t slot = (p * kzvIconBarSlots + kzvIconBarSlots - 1) / width;
    while (slot > 0 && Edge(width, static_cast<uint32_t>(slot)) > p) --slot;
    while (slot < kzvIconBarSlots && Edge(width, static_cast<uint32_t>(slot + 1)) <= p) ++slot;
    return slot < kzvIconBarSlots ? static_cast<uint32_t>(slot) : kzvNoSlot;
}

// The bar shares the frames with its creator and so takes its own references, while the two
// bitmaps it creates here are its own from the start. The destructor drops one reference of each.
ZVUICUnitIconBar::ZVUICUnitIconBar(const GERectangle& rectangle, UIForm* form, unsigned long id, unsigned long index,
                                   const Frames& frames)
    : UIControl(0, id, rectangle, form, index, 0, 0), mNormalFrame(frames.normal), mPressedFrame(frames.pressed),
      mGripBitmap(new GEBitmap()), mIconBitmap(new GEBitmap()), mNormalTextureRect(frames.normalRect),
      mPressedTextureRect(frames.pressedRect), mInnerRect(rectangle)
{
    if (mNormalFrame != nullptr) mNormalFrame->Reference();
    if (mPressedFrame != nullptr) mPressedFrame->Reference();
    mGrip = ZVButtonObjectMedia::Get(kzvIconBarGripButton);
    Load(mGrip);
    // A stored value out of range becomes slot 19, so the subtractions from the divider elsewhere
    // can count on 19 to 29.
    mDividerSlot = ClampStoredDivider(gRegistrySettings.mUnitIconBarSeparatorIndex);
    mDrawnDividerSlot = mDividerSlot;
    int32_t from19 = 0, unused = 0, to29 = 0;
    const bool haveSlots = SlotEdges(rectangle.GetLeft(), rectangle.GetRight(), 0, kzvFirstDividerSlot, from19, unused) &&
                           SlotEdges(rectangle.GetLeft(), rectangle.GetRight(), 0, kzvLastDividerSlot, unused, to29);
    // The grip may travel from the left pixel of slot 19 to the right pixel of slot 29. A strip
    // too narrow for slots keeps the default rectangle.
    if (haveSlots)
        mDragLimits = GERectangle(static_cast<float>(from19), rectangle.GetTop(), static_cast<float>(to29),
                                  rectangle.GetBottom());
}

ZVUICUnitIconBar::~ZVUICUnitIconBar()
{
    // Gives back the one load held for each entry, each group icon and the grip. A pointer that
    // occurs twice was loaded twice, so it is unloaded twice as well.
    for (const ZVUICUIBSelectData& e : mEntries) Unload(e.mButtonObject);
    for (ZVButtonObjectMedia* icon : mGroupIcons) Unload(icon);
    Unload(mGrip);
    for (GEBitmap* b : {mNormalFrame, mPressedFrame, mGripBitmap, mIconBitmap})
        if (b != nullptr) b->Dereference();
}

// Swaps in the new list while keeping one load per stored icon, and marks the bar dirty only if
// something differs.
void ZVUICUnitIconBar::ReplaceEntries(std::vector<ZVUICUIBSelectData> entries)
{
    bool changed = false;
    // A changed length drops all old loads and starts from blank entries. These have no icon, so
    // in the loop below none of them compares equal, every new entry is loaded, and the Unload
    // there does nothing.
    if (entries.size() != mEntries.size()) {
        for (const ZVUICUIBSelectData& e : mEntries) Unload(e.mButtonObject);
        mEntries.assign(entries.size(), ZVUICUIBSelectData());
        changed = true;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // The comparison is false when the old entry has no icon, so such an entry is copied again
        // and redraws the bar on each refresh.
        if (mEntries[i] == entries[i]) continue;
        // The new icon is loaded before the old one lets go: an icon that
        // stays loads nothing again.
        Load(entries[i].mButtonObject);
        Unload(mEntries[i].mButtonObject);
        mEntries[i] = entries[i];
        changed = true;
    }
    if (changed) SetDirty(true);
}

// Must run under the world read lock, which Refresh holds. A group is shown by the icon of its
// first unit; a missing or empty group gives null and so no icon.
void ZVUICUnitIconBar::SyncGroupIcons()
{
    const uint32_t groups = GroupCount(mDividerSlot);
    // Moving the divider changes how many groups fit: at 19 there are ten, at 25 four (slots 26 to
    // 29), at 29 none. All loads are given back before the array is resized.
    if (mGroupIcons.size() != groups) {
        for (ZVButtonObjectMedia* icon : mGroupIcons) Unload(icon);
        mGroupIcons.assign(groups, nullptr);
        SetDirty(true);
    }
    for (uint32_t i = 0; i < groups; ++i) {
        const ZVSavedGroup* group = LocalSavedGroup(static_cast<uint8_t>(i));
        const ZVComplexUnit* first = group != nullptr ? group->GetFirstUnit() : nullptr;
        ZVButtonObjectMedia* icon = first != nullptr ? UnitButton(*first) : nullptr;
        if (icon == mGroupIcons[i]) continue;
        Load(icon);
        Unload(mGroupIcons[i]);
        mGroupIcons[i] = icon;
        SetDirty(true);
    }
}

// The columns come from SlotEdges and the rows from the inner rectangle that the last refresh
// computed.
bool ZVUICUnitIconBar::SlotRectangle(uint32_t slot, GERectangle& out) const
{
    int32_t from = 0, to = 0;
    if (!SlotEdges(mRectangle.GetLeft(), mRectangle.GetRight(), mWidthBorderThickness, slot, from, to)) return false;
    out = GERectangle(static_cast<float>(from), mInnerRect.GetTop(), static_cast<float>(to), mInnerRect.GetBottom());
    return true;
}

void ZVUICUnitIconBar::BarParts(float x0, float x1, float inset, float top, float bottom, float fraction,
                                GERectangle& filled, GERectangle& rest)
{
    const float left = x0 + inset, right = x1 - inset;
    // With x0 = 405, x1 = 425, an inset of 1 and a fraction of 0.5, the width is floor(18 * 0.5) =
    // 9: the filled part runs from 406 to 415 and the rest from 415 to 424.
    const float width = std::floor((x1 - x0 - 2.0f * inset) * fraction);
    filled = width > 0.0f ? GERectangle(left, top, left + width, bottom) : GERectangle(0, 0, 0, 0);
    // The lower bound of 0 keeps the rest from starting left of the inset when the fraction is
    // negative.
    const float restLeft = left + std::max(width, 0.0f);
    rest = right - restLeft > 0.0f ? GERectangle(restLeft, top, right, bottom) : GERectangle(0, 0, 0, 0);
}

void ZVUICUnitIconBar::DrawIcon(ZVButtonObjectMedia* icon, GEBitmap& bitmap, const GERectangle& slot, bool pressed)
{
    GETexture* texture = icon != nullptr ? icon->GetTexture(ZVButtonObjectMedia::kIcon) : nullptr;
    if (texture == nullptr || mForm == nullptr) return;
    // A pressed icon takes its picture from 1 to 65 instead of 0 to 64, which shifts it by one
    // within the same slot.
    const float from = pressed ? 1.0f : 0.0f;
    // The same bitmap serves one icon after another, so texture, colour, coordinates and place are
    // all set again on each call.
    bitmap.SetTexture(texture);
    bitmap.SetColor(GEColor(1.0f, 1.0f, 1.0f));
    bitmap.ComputeStretchedCoordsAndScale(slot, slot, GERectangle(from, from, from + 64.0f, from + 64.0f));
    bitmap.SetLocation(GE2DPoint(slot.GetLeft(), slot.GetTop()));
    mForm->Draw(bitmap, !mIsNotAffectedByTransition);
}

void ZVUICUnitIconBar::DrawFrame(const GERectangle& slot, bool pressed)
{
    GEBitmap* frame = pressed ? mPressedFrame : mNormalFrame;
    if (frame == nullptr || frame->GetTexture() == nullptr || mForm == nullptr) return;
    frame->ComputeStretchedCoordsAndScale(slot, slot, pressed ? mPressedTextureRect : mNormalTextureRect);
    frame->SetLocation(GE2DPoint(slot.GetLeft(), slot.GetTop()));
    mForm->Draw(*frame, !mIsNotAffectedByTransition);
}

// Needs a form and does not test for one; DrawPolygons returns early without it.
void ZVUICUnitIconBar::DrawBar(const GERectangle& slot, float top, float bottom, float fraction,
                               const GEColor& filledColour, const GEColor& restColour)
{
    GERectangle filled, rest;
    BarParts(slot.GetLeft(), slot.GetRight(), mHealthBarInset, top, bottom, fraction, filled, rest);
    for (const auto& [part, colour] : {std::pair{filled, filledColour}, std::pair{rest, restColour}}) {
        if (part.GetRight() <= part.GetLeft()) continue;
        GERhombus rhombus;
        rhombus.SetRectangle(part);
        rhombus.SetColor(colour);
        rhombus.SetOpacity(1.0f);
        mForm->Draw(rhombus, !mIsNotAffectedByTransition);
    }
}

long ZVUICUnitIconBar::DrawPolygons()
{
    UIControl::DrawPolygons();
    if (mForm == nullptr) return 0;
    GERasterizer* rasterizer = GetRasterizer();
    const unsigned long screen = GetScreenIndex();
    unsigned long source = 1, destination = 0;
    // Switching on saves the current blending and switching off restores it. The calls must come
    // in pairs and must not nest, since there is only one saved pair, and returning between them
    // would leave the changed blending set for whatever is drawn next.
    auto opaque = [&](bool on) {
        if (rasterizer == nullptr) return;
        if (on) {
            rasterizer->GetBlending(source, destination, screen);
            rasterizer->SetBlending(1, 0, screen);
        } else {
            rasterizer->SetBlending(source, destination, screen);
        }
    };
    GERectangle slot;
    // The icons left of the divider, opaque, then their frames and bars.
    opaque(true);
    for (uint32_t i = 0; i < mEntries.size() && i < kzvIconBarSlots; ++i)
        if (SlotRectangle(i, slot)) DrawIcon(mEntries[i].mButtonObject, *mIconBitmap, slot, i == mDrawnPressedSlot);
    opaque(false);
    const float barHeight = mHealthBarBottom - mHealthBarTop;
    for (uint32_t i = 0; i < mEntries.size() && i < kzvIconBarSlots; ++i) {
        if (!SlotRectangle(i, slot)) continue;
        DrawFrame(slot, i == mDrawnPressedSlot);
        if (mShowHealth)
            DrawBar(slot, mHealthBarTop, mHealthBarBottom, mEntries[i].mHealth, GEColor(0.0f, 1.0f, 0.0f),
                    GEColor(1.0f, 0.0f, 0.0f));
        // The progress bar has the height of the health bar and sits directly on top of it: a
        // health band from 95 to 98 puts it from 92 to 95. At zero progress it is not drawn at
        // all.
        if (mShowProgress && mEntries[i].mProgress > 0.0f)
            DrawBar(slot, mHealthBarTop - barHeight, mHealthBarTop, mEntries[i].mProgress, GEColor(0.0f, 0.0f, 1.0f),
                    GEColor(0.5f, 0.5f, 0.5f));
    }
    // The group buttons right of the divider.
    opaque(true);
    for (uint32_t j = 0; j < mGroupIcons.size(); ++j) {
        const uint32_t s = mDrawnDividerSlot + 1 + j;
        if (SlotRectangle(s, slot)) DrawIcon(mGroupIcons[j], *mIconBitmap, slot, s == mDrawnPressedSlot);
    }
    opaque(false);
    // The frames are drawn for empty groups too, so the player can see the slots where a group can
    // still be made.
    for (uint32_t j = 0; j < GroupCount(mDrawnDividerSlot); ++j) {
        const uint32_t s = mDrawnDividerSlot + 1 + j;
        if (SlotRectangle(s, slot)) DrawFrame(slot, s == mDrawnPressedSlot);
    }
    // The grip, where the divider is or where it is being dragged.
    if (mDrawnPressedSlot != mDrawnDividerSlot) {
        if (SlotRectangle(mDrawnDividerSlot, slot)) {
            DrawIcon(mGrip, *mGripBitmap, slot, false);
            DrawFrame(slot, false);
        }
    } else {
        float x0 = 0.0f, x1 = 0.0f;
        GetDraggedGripSpan(x0, x1);
        const GERectangle span(x0, mInnerRect.GetTop(), x1, mInnerRect.GetBottom());
        DrawIcon(mGrip, *mGripBitmap, span, true);
        DrawFrame(span, true);
    }
    return 0;
}

// There is no flag for a drag: it lasts while the mouse is captured and the pressed slot is the
// divider. Code that moves the divider during a drag must therefore move mPressedSlot with it.
bool ZVUICUnitIconBar::IsDragging() const { return GetHasMouseCapture() && mPressedSlot == mDividerSlot; }

bool ZVUICUnitIconBar::SlotAt(const GE2DPoint& at, uint32_t& slot) const
{
    // The slot is written even when the result is false, and it depends on x alone. MouseMove and
    // DividerSlotAt use it without looking at the result, so a drag goes on when the pointer
    // leaves the strip above or below.
    slot = SlotAtX(mRectangle.GetLeft(), mRectangle.GetRight(), mWidthBorderThickness, at.GetX());
    if (!mRectangle.Contains(at) || slot >= kzvIconBarSlots) return false;
    // Slots from the divider on always count; left of it only those that hold an entry can be hit.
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

// Moves the grip back as a whole when it crosses a limit, so its width stays the same. With limits
// 405 to 639, a pointer at 400, an offset of 8 and a width of 20, the span 392 to 412 becomes 405
// to 425.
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
        // The pointer is read afresh on each call during a drag, so the grip also moves between
        // slot changes.
        mDragPoint = GetMouseLocation();
        SetDirty(true);
    }
    // The refresh comes before the base class copies its data. MouseMove only raises the flag, so
    // several slot changes between two calls cost one rebuild.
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
        // Remembers where on the grip it was taken hold of, so it does not jump to the pointer: a
        // press at 413 on a slot starting at 405 gives 8.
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
    // The first slot right of the divider is group 0. With the divider at 19, slot 29 is group 9,
    // the highest possible, so the value fits the byte.
    const uint8_t group = static_cast<uint8_t>(mPressedSlot - mDividerSlot - 1);
    ZVMessage* message = nullptr;
    const ZVHUDServices& s = ZVGetHUDServices();
    // Shift adds the selection to the group, whether or not it holds units. Without Shift, a group
    // with units is selected and an empty one is created.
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
            // The second argument is 1 here and 0 for a single click, which tells the two apart.
            // An empty group, the grip and the unit icons fall through and treat the double press
            // as an ordinary one.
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
        // An empty group sends no message and makes no sound.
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
            // Keeps the pressed slot on the divider. Without this IsDragging would turn false at
            // the first slot crossed and the drag would stop there.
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
    // The help text is renewed only when the pointer enters another slot, not on each move.
    if (slot != mHoverSlot) {
        mHoverSlot = slot;
        if (mForm != nullptr) mForm->UpdateHelpString();
    }
    return 0;
}

long ZVUICUnitIconBar::MouseLButtonUp()
{
    // The test must come before the mouse is released, since IsDragging depends on the capture.
    // The slot stored here is the one the constructor reads back for the next bar.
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
        const GERectangle rectangle = ZVRowRectangle(manager, row);
        // The row's two images are the slots' frames.
        ZVUICUnitIconBar::Frames frames;
        frames.normal = row.CreateNormalBitmap(&manager, rectangle);
        frames.pressed = row.CreatePressedBitmap(&manager, rectangle);
        frames.normalRect = row.GetNormalTextureRect();
        frames.pressedRect = row.GetPressedTextureRect();
        auto* bar = new ZVUICUnitIconBar(rectangle, form, static_cast<unsigned long>(row.GetID()),
                                         static_cast<unsigned long>(row.GetFormIndex()), frames);
        // The bar holds its own references by now, so the ones from creating the bitmaps are
        // dropped. Doing this before the bar is built could destroy the frames it is about to use.
        for (GEBitmap* b : {frames.normal, frames.pressed})
            if (b != nullptr) b->Dereference();
        return bar;
    });
}
