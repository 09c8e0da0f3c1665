// The player's clicks on units and its sync value.

#include <algorithm>

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVWorld.h"

// Keeps what a player has selected, as a group of own units or a single selected object, and
// derives from player state a number for comparing game copies. Clicks enter through
// SelectUnitFromMessage or SelectUnitByID and end in SelectUnit, while the id-list methods change
// the group directly. ExecuteLocally runs a command against a second, local selection and then
// puts the lock-step one back; sExecutingLocally is set meanwhile and gates the acknowledgement
// events. The rest maintains the air traffic controls, with their airports and cargo weight, and a
// reference-counted list of watched units.
uint8_t ZVPlayer::sExecutingLocally = 0;

namespace {

// The class of which nothing is ever selected.
constexpr int32_t kUnselectableClass = 366;

// The cast fails for a unit that is not a ZVUnit, so callers must expect null here as well as for
// a unit without a class.
const ZVUnitClass* ClassOf(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    return simple != nullptr ? simple->GetClass() : nullptr;
}

// The full units of a selection list, in its order, that the class filter
// (when asked for) lets a rectangle select.
template <class Find>
std::vector<ZVComplexUnit*> SelectableUnits(const std::vector<uint32_t>& ids, bool classFilter, Find find)
{
    // Ids that find no unit are skipped, as are units that are not a ZVComplexUnit. A unit without
    // a class is dropped only when the filter is on. Repeated ids stay repeated, which is why
    // callers test ContainsUnit.
    std::vector<ZVComplexUnit*> units;
    for (uint32_t id : ids) {
        RTSUnit* unit = find(id);
        if (unit == nullptr) continue;
        const ZVUnitClass* c = ClassOf(*unit);
        if (classFilter && (c == nullptr || !c->CanBeSelectedInRectangle(false))) continue;
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) units.push_back(full);
    }
    return units;
}

// The player sees only a remembered image of the unit on its tile.
bool SeenOnlyAsImage(const RTSUnit& unit, const RTSPlayer& player)
{
    // If either cast fails the answer is false, so the unit counts as really seen.
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    const auto* tile = dynamic_cast<const ZVTile*>(unit.GetTile());
    return simple != nullptr && tile != nullptr && gDoppelgangerManager.HasImage(tile, simple, &player);
}

int32_t HitPointsOf(const RTSUnit* unit)
{
    // Null and units that are not a ZVUnit give 0, which callers treat the same as a unit with no
    // hit points left.
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    return simple != nullptr ? simple->mHitPoints : 0;
}

} // namespace

// The old selected object is dropped, and the group too if asked, before the unit is checked, so
// an unknown or unselectable id still clears the selection. A null world means gWorld. The unit
// then gets up to two chances: first as a living unit, then as something that holds a resource.
void ZVPlayer::SelectUnitByID(uint32_t id, uint8_t mode, uint8_t clearGroup, const RTSWorld* world)
{
    RTSUnit* unit = (world != nullptr ? *world : static_cast<const RTSWorld&>(gWorld)).GetUnit(id);
    SetSelectedObject(nullptr, true);
    if (clearGroup != 0 && mSelection != nullptr) mSelection->RemoveAllUnits();
    if (unit == nullptr) return;
    const ZVUnitClass* c = ClassOf(*unit);
    if (c == nullptr || !c->CanBeSelected() || c->mId == kUnselectableClass) return;
    const RTSPlayer* owner = unit->GetOwner();
    const bool own = owner == this;
    const bool nature = owner != nullptr && owner->GetPlayerNumber() == 0;
    if (HitPointsOf(unit) > 0) {
        // With mode 0 a living unit is not tested for being a mere image. Own units and a revealed
        // map skip the test too.
        const bool imageOnly = mode != 0 && !GetRevealMap() && !own && SeenOnlyAsImage(*unit, *this);
        if (!imageOnly && SelectUnit(unit, mode)) {
            // Own and nature's units are finished here. A unit of another owner goes on to the
            // resource test below even though it was selected.
            if (own || nature) {
                if (IsExecutingLocally() && own && mLocal) AcknowledgeSelection(*unit);
                return;
            }
        }
    }
    // This is how a unit without hit points can still be selected: with 50 of its resource left it
    // passes, with 0 it stops here. Class flag 53 rules it out as well.
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    if (simple == nullptr || simple->mResourceAmount <= 0 || c->mClassFlags.Test(53)) return;
    // Unlike the test for living units, this one applies in every mode and to own units too.
    if (!GetRevealMap() && SeenOnlyAsImage(*unit, *this)) return;
    SelectUnit(unit, mode);
}

// Replaces the group: it is emptied first, then filled in list order. Only the last unit added may
// acknowledge, so a large rectangle raises at most one event.
void ZVPlayer::SelectUnits(const std::vector<uint32_t>& ids, uint8_t, uint8_t classFilter)
{
    SetSelectedObject(nullptr, true);
    if (mSelection == nullptr) return;
    mSelection->RemoveAllUnits();
    ZVComplexUnit* last = nullptr;
    for (ZVComplexUnit* full : SelectableUnits(ids, classFilter != 0, [this](uint32_t id) { return FindUnit(id); })) {
        // The group was just emptied, so this catches only an id that is listed twice.
        if (mSelection->ContainsUnit(full)) continue;
        mSelection->AddUnit(full);
        last = full;
    }
    if (last != nullptr && IsExecutingLocally() && last->GetOwner() == this && mLocal) AcknowledgeSelection(*last);
}

// Works like SelectUnits but keeps the present group. If each listed unit is already in it, last
// stays null and nothing is acknowledged.
void ZVPlayer::AddUnitsToSelection(const std::vector<uint32_t>& ids, bool classFilter)
{
    SetSelectedObject(nullptr, true);
    if (mSelection == nullptr) return;
    ZVComplexUnit* last = nullptr;
    for (ZVComplexUnit* full : SelectableUnits(ids, classFilter, [this](uint32_t id) { return FindUnit(id); })) {
        if (mSelection->ContainsUnit(full)) continue;
        mSelection->AddUnit(full);
        last = full;
    }
    if (last != nullptr && IsExecutingLocally()) AcknowledgeSelection(*last);
}

// Members named in the list leave the group and the others join it. Each id is handled in turn, so
// a newcomer listed twice is added and then taken out again.
void ZVPlayer::ToggleUnitsInSelection(const std::vector<uint32_t>& ids, bool classFilter)
{
    SetSelectedObject(nullptr, true);
    if (mSelection == nullptr) return;
    ZVComplexUnit* last = nullptr;
    for (ZVComplexUnit* full : SelectableUnits(ids, classFilter, [this](uint32_t id) { return FindUnit(id); })) {
        if (mSelection->ContainsUnit(full)) {
            mSelection->RemoveUnit(full);
            continue;
        }
        mSelection->AddUnit(full);
        last = full;
    }
    if (last != nullptr && IsExecutingLocally()) AcknowledgeSelection(*last);
}

void ZVPlayer::SelectUnitFromMessage(uint32_t id, uint8_t mode, const RTSWorld* world)
{
    const RTSWorld& w = world != nullptr ? *world : static_cast<const RTSWorld&>(gWorld);
    const RTSUnit* unit = w.GetUnit(id);
    if (unit == nullptr) return;
    uint8_t clear = 0;
    // With mode 0 the group is kept. Otherwise it survives only if the clicked unit is this
    // player's and the group's first unit has the same owner number. For player 2 with an own
    // group, clicking another own unit gives clear 0 and the unit joins; clicking a unit of player
    // 3 gives clear 1, and the emptied group lets SelectUnit show that unit as the selected
    // object.
    if (mode != 0) {
        const ZVComplexUnit* first = mSelection != nullptr ? mSelection->GetFirstUnit() : nullptr;
        const RTSPlayer* firstOwner = first != nullptr ? first->GetOwner() : nullptr;
        const RTSPlayer* owner = unit->GetOwner();
        clear = owner != this || first == nullptr || firstOwner == nullptr || owner == nullptr ||
                        firstOwner->GetPlayerNumber() != owner->GetPlayerNumber()
                    ? 1
                    : 0;
    }
    SelectUnitByID(id, mode, clear, world);
}

// Events are spaced by a minimum interval kept in mNoticeValueA. With an interval of 1000 and the
// last event at 5000, a call at 6000 is still silent and one at 6001 passes.
void ZVPlayer::AcknowledgeSelection(RTSUnit& unit)
{
    if (unit.GetOwner() != this || !mLocal) return;
    const uint32_t now = gPlayerServices.GameTime();
    // The 64-bit subtraction keeps an earlier game time negative, where an unsigned difference
    // would wrap to a huge value and let the event through.
    if (int64_t(now) - int64_t(mNoticeValueA) <= int64_t(gPlayerServices.WorldInteger(93, 0))) return;
    mNoticeValueA = now;
    if (auto* simple = dynamic_cast<ZVUnit*>(&unit)) simple->CreateEvent(16, 0, nullptr, false, false);
}

// Uses the same spacing as AcknowledgeSelection, but with its own time and interval, so a
// selection event does not silence the order event that follows it.
void ZVPlayer::AcknowledgeOrder(RTSUnit& unit)
{
    if (unit.GetOwner() != this || !mLocal) return;
    const uint32_t now = gPlayerServices.GameTime();
    if (int64_t(now) - int64_t(mNoticeValueB) <= int64_t(gPlayerServices.WorldInteger(83, 0))) return;
    mNoticeValueB = now;
    if (auto* simple = dynamic_cast<ZVUnit*>(&unit)) simple->CreateEvent(2, 0, nullptr, false, false);
}

// Does nothing unless both groups exist. While the command runs, mSelection and the group in
// mOrders are both the local one, so the command's selecting and ordering act on the same units.
void ZVPlayer::ExecuteLocally(const std::function<void()>& execute)
{
    if (!execute || mSelection == nullptr || mLocalSelection == nullptr) return;
    RTSUnit* kept = mSelectedObject;
    // The command may replace the selected object, so this extra reference keeps the old one alive
    // until it is put back.
    if (kept != nullptr) kept->Reference();
    ZVSelectedGroup* lockStep = mSelection;
    mSelection = mLocalSelection;
    mOrders->SwapSelection(mLocalSelection);
    sExecutingLocally = 1;
    execute();
    sExecutingLocally = 0;
    mOrders->SwapSelection(lockStep);
    mSelection = lockStep;
    // What the command selected shows here at once; the lock-step object
    // waits for the message to come back.
    SetLocalSelectedObject(mSelectedObject);
    // Must follow the line above, which still reads the command's result from mSelectedObject. The
    // extra reference is given up only after the old object is back in place.
    SetSelectedObject(kept, false);
    if (kept != nullptr) kept->ReleaseReference();
    if (mTechTree != nullptr) mTechTree->RefreshUserInterface(false);
}

// False means a foreign unit was refused because, with mode set, the group still has members. True
// does not promise a change: with mode 0 and a filled group, a foreign unit is accepted but
// nothing is altered.
bool ZVPlayer::SelectUnit(RTSUnit* unit, uint8_t mode)
{
    if (unit == nullptr) return false;
    auto* full = dynamic_cast<ZVComplexUnit*>(unit);
    const bool empty = mSelection->GetUnitCount() == 0;
    // Another player's unit, or one without a full part, is only ever shown
    // as the selected object: group orders command the group's members.
    if (unit->GetOwner() != this || full == nullptr) {
        if (mode != 0 && unit->GetOwner() != this && !empty) return false;
        if (unit->GetOwner() == this && mode != 0) return true;
        if (empty) SetSelectedObject(unit, true);
        return true;
    }
    // The group and the selected object exclude each other, so a unit joining the group clears the
    // object.
    SetSelectedObject(nullptr, true);
    if (!mSelection->ContainsUnit(full)) mSelection->AddUnit(full);
    return true;
}

// Sums wrap as unsigned arithmetic, so the result is the same on each machine with equal state.
// The flags add the costlier or optional parts: 0x800 the tech tree, 0x200 the selection, 0x40 the
// air traffic controls.
uint32_t ZVPlayer::GetSyncValue(uint32_t flags) const
{
    uint32_t sum = 0;
    for (const auto& town : mTowns) sum += town->GetChecksum();
    for (const auto& herd : mHerds) sum += herd->GetChecksum();
    // Weighting by position makes the order count: players 2 and 3 give 2*1 + 3*2 = 8, but 3 and 2
    // give 3*1 + 2*2 = 7.
    for (size_t i = 0; i < mTeamPlayers.size(); ++i) sum += mTeamPlayers[i]->GetPlayerNumber() * uint32_t(i + 1);
    for (const ZVPOneTimeUseTech& item : mCountedItems) sum += uint32_t(item.mTechID) + item.mCount;
    sum += mEvents.GetChecksum();
    if ((flags & 0x800u) != 0 && mTechTree != nullptr) {
        std::vector<int32_t> ids;
        mTechTree->GetAllNodes(ids);
        sum += uint32_t(ids.size());
        for (int32_t id : ids) {
            const ZVTechTreeNode* node = mTechTree->GetNode(id);
            // A node with mResearched 1 that is available adds 3, one with another nonzero value
            // that is available adds 2, and an unresearched available one adds 1.
            sum += (node->mResearched == 1 ? 1u : 0u) + (node->IsAvailable() ? 1u : 0u) + (node->mResearched != 0 ? 1u : 0u);
        }
    }
    if ((flags & 0x200u) != 0 && mSelection != nullptr)
        for (size_t i = 0; i < mSelection->GetUnitCount(); ++i)
            sum += mSelection->GetUnit(i)->GetID() * GetPlayerNumber();
    if ((flags & 0x40u) != 0)
        for (const auto& control : mAirTrafficControls) sum += control->ComputeChecksum();
    return sum + mDefaultBehavior;
}

namespace {

// Whether a selected object may stay selected: on a tile in sight, and alive
// unless it is nature's resource that is not a building.
bool StaysSelected(const RTSUnit& unit, const RTSPlayer& player)
{
    const RTSTile* tile = unit.GetTile();
    if (tile == nullptr) return false;
    // Unless the map is revealed, the tile needs a visibility count of at least 2 for this player.
    if (!player.GetRevealMap() && tile->GetVisibilityCount(RTSPlayerSlot(&player)) < 2) return false;
    if (HitPointsOf(&unit) > 0) return true;
    const ZVUnitClass* c = ClassOf(unit);
    const RTSPlayer* owner = unit.GetOwner();
    return c != nullptr && c->mResourceAmount > 0 && !c->IsBuilding() && owner != nullptr &&
           owner->GetPlayerNumber() == 0;
}

} // namespace

// The lock-step and the local object are judged separately, since ExecuteLocally can leave them
// different.
void ZVPlayer::DropUnseenSelectedObjects()
{
    if (mSelectedObject != nullptr && !StaysSelected(*mSelectedObject, *this)) SetSelectedObject(nullptr, true);
    if (mLocalSelectedObject != nullptr && !StaysSelected(*mLocalSelectedObject, *this)) SetLocalSelectedObject(nullptr);
}

void ZVPlayer::UpdateAirTrafficControls()
{
    for (auto& control : mAirTrafficControls)
        if (control) control->Update();
}

// Categories 1 and 2 map to slots 0 and 1. Any other value gives null, which callers take to mean
// that no control applies.
ZVAirTrafficControl* ZVPlayer::GetAirTrafficControl(int32_t category) const
{
    if (category != 1 && category != 2) return nullptr;
    return mAirTrafficControls[size_t(category - 1)].get();
}

// Only a completed, living airport that is not held is entered.
void ZVPlayer::JoinAirTrafficControl(ZVComplexUnit& airport)
{
    const ZVUnitClass* c = airport.GetClass();
    if (c == nullptr || airport.mConstructionComplete == 0 || airport.mHitPoints < 1 || airport.mHeld != 0) return;
    if (ZVAirTrafficControl* control = GetAirTrafficControl(c->GetAirportCategory())) control->AddAirport(&airport);
}

// Does not ask for the conditions of joining, so an airport that has since lost its hit points can
// still be taken out.
void ZVPlayer::LeaveAirTrafficControl(ZVComplexUnit& airport)
{
    const ZVUnitClass* c = airport.GetClass();
    if (c == nullptr) return;
    if (ZVAirTrafficControl* control = GetAirTrafficControl(c->GetAirportCategory()); control != nullptr &&
        control->HasAirport(&airport))
        control->RemoveAirport(&airport);
}

// The sign lets one method book and unbook: an occupancy of 2 adds 2 with sign 1 and takes 2 away
// with sign -1. Each booking needs its matching opposite, or HasAircraftRoomFor will judge by a
// wrong total.
void ZVPlayer::CountAircraftWeight(const ZVComplexUnit& aircraft, int32_t sign)
{
    const ZVUnitClass* c = aircraft.GetClass();
    if (c == nullptr || c->mKind != 3) return;
    if (ZVAirTrafficControl* control = GetAirTrafficControl(c->mCategory))
        control->mUsedCargoWeight += sign * c->mOccupancy;
}

bool ZVPlayer::HasAircraftRoomFor(const ZVUnitClass& unitClass) const
{
    const ZVAirTrafficControl* control = GetAirTrafficControl(unitClass.mCategory);
    if (control == nullptr) return true;
    // An exact fit is allowed: with a maximum of 10 and 8 used, an occupancy of 2 fits and 3 does
    // not.
    return int64_t(control->mMaxCargoWeight) - control->mUsedCargoWeight >= unitClass.mOccupancy;
}

// Each entry owns one reference. Refusing duplicates keeps that count in step with the single
// release in RemoveWatchedUnit.
void ZVPlayer::AddWatchedUnit(RTSUnit* unit)
{
    if (unit == nullptr || std::find(mWatchedUnits.begin(), mWatchedUnits.end(), unit) != mWatchedUnits.end()) return;
    unit->Reference();
    mWatchedUnits.push_back(unit);
}

void ZVPlayer::RemoveWatchedUnit(RTSUnit* unit)
{
    const auto found = std::find(mWatchedUnits.begin(), mWatchedUnits.end(), unit);
    if (found == mWatchedUnits.end()) return;
    // Erased before the release, so the list does not hold a pointer to a unit that the release
    // may destroy.
    mWatchedUnits.erase(found);
    unit->ReleaseReference();
}

void ZVPlayer::UpdateWatchedUnits(float elapsed)
{
    if (!gPlayerServices.mStepWatchedUnit) return;
    std::vector<RTSUnit*> done;
    // The walk runs over a copy, so a step that changes the list does not
    // disturb it.
    const std::vector<RTSUnit*> watched = mWatchedUnits;
    for (RTSUnit* unit : watched)
        if (gPlayerServices.mStepWatchedUnit(*unit, elapsed)) done.push_back(unit);
    // Finished units are removed only after the walk. One that its own step already took off the
    // list is not found again, so its reference is not released twice.
    for (auto it = done.rbegin(); it != done.rend(); ++it) RemoveWatchedUnit(*it);
}
