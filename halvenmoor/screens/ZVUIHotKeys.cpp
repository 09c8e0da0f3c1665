/*
 * Turns hot key presses into game messages that change the local player's selection: saved groups,
 * units picked by a filter, and aircraft. The unit and aircraft handlers walk the local player's
 * units, copy what matters into plain fact records, let functions that never touch the world judge
 * those records, and send the resulting ids. The selection group is never written here; only the
 * selected object and a statistic of the local player are changed directly. The rest of the
 * program is reached through one shared set of hooks, each tested before it is called. The
 * handlers count on the caller already holding the world for reading.
 */
#include "halvenmoor/screens/ZVUIHotKeys.h"

#include <algorithm>
#include <limits>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Raised by the group keys on each press with a local player, and by the unit keys only when a
// unit was found. The aircraft keys leave it alone.
inline constexpr uint32_t kHotKeyStatistic = 20;

// With no send hook set, the message is dropped silently and the handlers carry on as if it had
// gone out.
void Send(const ZVMessage& message)
{
    if (ZVGetHotKeyServices().send) ZVGetHotKeyServices().send(message);
}

} // namespace

// One instance, built on first use and returned by reference, so hooks stored through it are seen
// by every handler.
ZVHotKeyServices& ZVGetHotKeyServices()
{
    static ZVHotKeyServices services;
    return services;
}

// Without selectAll this yields a single id and steps through the candidates on repeated presses.
// With candidates 3, 7 and 9: if 7 is selected the choice is 9; if 9 is selected nothing is
// higher, so it wraps to 3; if 3 and 9 are selected it is 7.
std::vector<uint32_t> ZVHKChooseUnits(const std::vector<ZVHKCandidate>& candidates, bool selectAll)
{
    std::vector<uint32_t> chosen;
    if (candidates.empty()) return chosen;
    if (selectAll) {
        for (const ZVHKCandidate& c : candidates) chosen.push_back(c.mUnitId);
        return chosen;
    }
    bool anySelected = false;
    uint32_t highest = 0;
    for (const ZVHKCandidate& c : candidates) {
        if (!c.mInSelection) continue;
        highest = anySelected ? std::max(highest, c.mUnitId) : c.mUnitId;
        anySelected = true;
    }
    // Scans the whole list for the lowest accepted id, so the order of the candidates does not
    // matter.
    auto smallest = [&](auto&& accept) {
        bool found = false;
        uint32_t best = std::numeric_limits<uint32_t>::max();
        for (const ZVHKCandidate& c : candidates)
            if (accept(c) && (!found || c.mUnitId < best)) {
                best = c.mUnitId;
                found = true;
            }
        return std::pair(found, best);
    };
    // With nothing selected this pass finds nothing, and the next one takes the lowest unselected
    // id.
    auto next = smallest([&](const ZVHKCandidate& c) { return !c.mInSelection && anySelected && c.mUnitId > highest; });
    if (!next.first) next = smallest([](const ZVHKCandidate& c) { return !c.mInSelection; });
    // Reached only when every candidate is already selected. It cannot fail, because the empty
    // list returned above, so the id pushed below is always a real one.
    if (!next.first) next = smallest([](const ZVHKCandidate&) { return true; });
    chosen.push_back(next.second);
    return chosen;
}

// Outside add mode the first id goes in a select message and the others follow in one add message:
// 4, 8, 9 becomes select 4, then add 8 and 9. In add mode all three go in the add message. The
// result is the unit to centre on, or 0 to leave the camera still, as in add mode and for
// selectAll.
uint32_t ZVHKSendChoice(const std::vector<uint32_t>& chosen, bool addMode, bool selectAll, uint8_t owner)
{
    if (chosen.empty()) return 0;
    std::vector<uint32_t> added;
    uint32_t camera = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i == 0 && !addMode) {
            Send(ZVMSelectUnit(chosen[0]));
            if (!selectAll) camera = chosen[0];
        } else {
            added.push_back(chosen[i]);
        }
    }
    if (!added.empty()) Send(ZVMAddUnitsToSelectedGroup(added, owner, 0));
    return camera;
}

long ZVUIEHKGroup::ProcessEvent(UIForm*, UIEntity*)
{
    {
        // The selected object and the statistics are the world's: the
        // interface runs its events under the world's read hold, which keeps
        // the simulation out meanwhile (a write hold taken here would wait
        // for that read hold for ever).
        if (auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer))) {
            // Only the selected object: the selection group changes by the
            // messages, on every machine alike.
            local->SetSelectedObject(nullptr, false);
            local->mStatistics.IncreaseStatistic(kHotKeyStatistic, 1);
        }
    }
    // Sent even when there is no local player; only the bookkeeping above depends on one.
    switch (mKind) {
    case kCreate: Send(ZVMSavedGroupCreate(mGroup)); break;
    case kAdd: Send(ZVMSavedGroupAddSelection(mGroup)); break;
    case kSelect: Send(ZVMSavedGroupSelect(mGroup, mSelect ? 1 : 0)); break;
    }
    return 0;
}

// Returns the id to select, which may be the holder's instead of the unit's own. The tests run in
// a fixed order: idle citizens first, then idle military, and mKind counts only when neither is
// set.
std::optional<uint32_t> ZVHKCandidateOf(const ZVHKUnitFacts& unit, const ZVHKUnitFilter& filter)
{
    if (unit.mHitPoints < 1) return std::nullopt;
    const bool idle = filter.mIdleCitizens || filter.mIdleMilitary;
    const bool held = !unit.mOnMap;
    // A unit inside another one counts only for the idle keys (it stands
    // for its holder there).
    if (held && (!idle || unit.mHolderId == 0 || unit.mSecondStateFlag)) return std::nullopt;
    // For an idle key, unit 12 inside holder 40 yields 40. Other keys always yield the unit's own
    // id.
    const uint32_t chosen = idle && unit.mHolderId != 0 ? unit.mHolderId : unit.mUnitId;
    if (filter.mIdleCitizens) {
        const bool citizen = unit.mClassKind == 6 || unit.mClassKind == 22;
        const bool waiting = unit.mState == kzvIdleState || unit.mState == kzvWaitForOpenPositionState;
        return citizen && !unit.mClassFlag61 && waiting ? std::optional(chosen) : std::nullopt;
    }
    if (filter.mIdleMilitary) {
        // Citizens and buildings have keys of their own: an idle town is no
        // army.
        const bool citizen = unit.mClassKind == 6 || unit.mClassKind == 22;
        const bool military = !unit.mInNonMilitarySet && !citizen && !unit.mIsBuilding;
        return military && unit.mState == kzvIdleState ? std::optional(chosen) : std::nullopt;
    }
    const auto covers = [&](int32_t define) { return unit.mDefines.count(define) != 0; };
    // The only define kind that also accepts units that are not buildings: those need define 3,
    // while a building may match by 4 or 3.
    if (filter.mKind == 4) {
        const bool match = unit.mIsBuilding ? covers(4) || covers(3) : covers(3);
        return match ? std::optional(chosen) : std::nullopt;
    }
    // Goes by membership of the filter's unit set, so no defines are gathered for this kind.
    if (filter.mKind == 42) return unit.mInKeysUnitSet ? std::optional(chosen) : std::nullopt;
    return unit.mIsBuilding && covers(int32_t(filter.mKind)) ? std::optional(chosen) : std::nullopt;
}

namespace {

ZVHKUnitFacts FactsOf(ZVComplexUnit& unit, const ZVHKUnitFilter& filter, const ZVPlayer& owner)
{
    ZVHKUnitFacts facts;
    facts.mUnitId = unit.GetID();
    facts.mHitPoints = unit.mHitPoints;
    if (const ZVComplexUnit* holder = unit.mHolder.Get()) {
        facts.mOnMap = false;
        facts.mHolderId = holder->GetID();
    }
    facts.mState = unit.GetStateCode();
    const ZVUnitClass* c = unit.GetClass();
    // A unit without a class keeps the defaults for all class facts; id, hit points, holder and
    // state are already filled in.
    if (c == nullptr) return facts;
    facts.mClassKind = c->mKind;
    facts.mClassFlag61 = c->mClassFlags.Test(61);
    facts.mIsBuilding = c->IsBuilding();
    facts.mInNonMilitarySet = c->IsInUnitSet(kzvNonMilitaryUnitSet);
    facts.mInKeysUnitSet = c->IsInUnitSet(filter.mUnitSet);
    // Defines are looked up only for the filters that read them. For kind 4 the loop below tries 4
    // and 3; for any other kind it tries the same define twice, which changes nothing.
    if (!filter.mIdleCitizens && !filter.mIdleMilitary && filter.mKind != 42) {
        ZVFindCivSpecificUnitDefines(c->mId, facts.mDefines, 0, false);
        // The owner's civilisation names its class of the define as well.
        for (uint32_t define : {filter.mKind, filter.mKind == 4 ? 3u : filter.mKind})
            if (c->mId > 0 && owner.GetCivSpecificUnitClassID(define) == c->mId) facts.mDefines.insert(int32_t(define));
    }
    return facts;
}

} // namespace

long ZVUIEHKUnitSelection::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVHotKeyServices& services = ZVGetHotKeyServices();
    uint8_t owner = 0;
    std::vector<ZVHKCandidate> candidates;
    {
        // Under the interface's read hold of the world, as the group keys.
        auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        if (local == nullptr) return 0;
        // Done before the search, so a press that finds no unit still clears the selected object.
        local->SetSelectedObject(nullptr, false);
        owner = static_cast<uint8_t>(local->GetPlayerNumber());
        for (RTSUnit* u = local->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(u);
            ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            if (full == nullptr) continue;
            const std::optional<uint32_t> id = ZVHKCandidateOf(FactsOf(*full, mFilter, *local), mFilter);
            if (!id) continue;
            // Two citizens in one transport choose the transport once.
            const bool known = std::any_of(candidates.begin(), candidates.end(),
                                           [&](const ZVHKCandidate& c) { return c.mUnitId == *id; });
            // The selection is asked about the chosen id, so for a held idle unit it is the holder
            // that counts. Without the hook nothing counts as selected, and each single press
            // picks the lowest id again.
            if (!known) candidates.push_back({*id, services.inSelection && services.inSelection(*id)});
        }
        if (candidates.empty()) return 0;
        local->mStatistics.IncreaseStatistic(kHotKeyStatistic, 1);
    }
    const std::vector<uint32_t> chosen = ZVHKChooseUnits(candidates, mFilter.mSelectAll);
    const bool adding = services.addKeyDown && services.addKeyDown();
    const uint32_t camera = ZVHKSendChoice(chosen, adding, mFilter.mSelectAll, owner);
    if (camera != 0 && services.centreOnUnit) services.centreOnUnit(camera);
    if ((mFilter.mIdleCitizens || mFilter.mIdleMilitary) && services.idleSelectionMade) services.idleSelectionMade();
    return 0;
}

// ---------------------------------------------------------------- aircraft

bool ZVHKAircraftQualifies(const ZVHKAircraftFacts& unit, uint32_t kind, bool selectAll)
{
    if (unit.mClassKind != 3 || unit.mHitPoints <= 0) return false;
    if (!unit.mFirstStateFlag || unit.mSecondStateFlag || unit.mCarrierId != 0) return false;
    // Type 0 also stands for having no goal at all, as the handler below fills it in.
    const bool free = unit.mCurrentGoalType == 0 || unit.mCurrentGoalType == 1;
    if (!free && !(selectAll && unit.mMissionCounter > 0)) return false;
    // One in a holder (an airport) only once it is repaired.
    if (unit.mHeld && unit.mHitPoints < unit.mMaxHitPoints) return false;
    const int32_t c = unit.mCategory, sub = unit.mSubCategory;
    switch (kind) {
    // Flagged classes are left to kind 3, which looks at the flag alone.
    case 0: return c == 20 && sub == 31 && !unit.mAttributeFlag32;
    case 1: return c == 42 && sub == 31;
    case 2: return (c == 5 || c == 24) && (sub == 40 || sub == 41 || sub == 68);
    case 3: return unit.mAttributeFlag32;
    default: return false;
    }
}

// With selectAll every qualifying aircraft is returned, selected or not. Otherwise it is the
// nearest one not yet selected, so repeated presses work outwards from the focus.
std::vector<uint32_t> ZVHKChooseAircraft(const std::vector<ZVHKAircraftFacts>& units, uint32_t kind, bool selectAll,
                                         float focusX, float focusY)
{
    std::vector<uint32_t> chosen;
    const ZVHKAircraftFacts* nearest = nullptr;
    float best = 0.0f;
    for (const ZVHKAircraftFacts& unit : units) {
        if (!ZVHKAircraftQualifies(unit, kind, selectAll)) continue;
        if (selectAll) {
            chosen.push_back(unit.mUnitId);
            continue;
        }
        if (unit.mInSelection) continue;
        const float dx = unit.mX - focusX, dy = unit.mY - focusY;
        // Squared distance is enough for comparing: from focus 0,0 a unit at 3,4 gives 25 and
        // beats one at 6,0 with 36. On a tie the earlier unit stays.
        const float d = dx * dx + dy * dy;
        if (nearest == nullptr || d < best) {
            nearest = &unit;
            best = d;
        }
    }
    if (nearest != nullptr) chosen.push_back(nearest->mUnitId);
    return chosen;
}

long ZVUIESelectClosestAircraft::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVHotKeyServices& services = ZVGetHotKeyServices();
    // Without the hook, distances are measured from the point 0,0.
    const std::pair<float, float> focus = services.cameraFocus ? services.cameraFocus() : std::pair{0.0f, 0.0f};
    uint8_t owner = 0;
    std::vector<ZVHKAircraftFacts> units;
    {
        // Under the interface's read hold of the world, as the other keys.
        auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        if (local == nullptr) return 0;
        owner = static_cast<uint8_t>(local->GetPlayerNumber());
        for (RTSUnit* u = local->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(u);
            ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            const ZVUnitClass* c = full != nullptr ? full->GetClass() : nullptr;
            if (c == nullptr || c->mKind != 3) continue;
            ZVHKAircraftFacts facts;
            facts.mUnitId = full->GetID();
            facts.mClassKind = c->mKind;
            // The names shift by one here: the class's unit type becomes the category, and its
            // category the subcategory. The number pairs tested in ZVHKAircraftQualifies rely on
            // this.
            facts.mCategory = c->mUnitType;
            facts.mSubCategory = c->mCategory;
            facts.mAttributeFlag32 = c->mClassFlags.Test(32);
            facts.mHitPoints = full->mHitPoints;
            facts.mMaxHitPoints = full->GetMaxHitPoints();
            const ZVUnitGoal* goal = full->GetCurrentGoal();
            facts.mCurrentGoalType = goal != nullptr ? goal->GetType() : 0;
            const ZVComplexUnit* holder = full->mHolder.Get();
            facts.mHeld = holder != nullptr;
            // A held aircraft is measured from its holder's position but, unlike with the idle
            // keys, is still selected by its own id.
            const ZVComplexUnit& at = holder != nullptr ? *holder : *full;
            facts.mX = at.mPosition.GetX();
            facts.mY = at.mPosition.GetY();
            facts.mInSelection = services.inSelection && services.inSelection(facts.mUnitId);
            units.push_back(facts);
        }
    }
    const std::vector<uint32_t> chosen = ZVHKChooseAircraft(units, mKind, mSelectAll, focus.first, focus.second);
    // For a single choice this also happens when every qualifying aircraft is already selected.
    if (chosen.empty()) {
        if (services.playSound) services.playSound(kzvNoAircraftSound);
        return 0;
    }
    // Always an addition, so aircraft join the present selection and the camera stays where it is.
    Send(ZVMAddUnitsToSelectedGroup(chosen, owner, 0));
    return 0;
}
