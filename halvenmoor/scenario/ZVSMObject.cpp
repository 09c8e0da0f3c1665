/*
 * Describes a group of units by owner, class, source object and a set of optional tests, and keeps
 * the ids of the units that fit. UpdateUnits guards Refresh against cycles; Refresh collects
 * candidates, runs each through Passes and applies the minimum and maximum counts. Once a list
 * that is not dynamic has been built with units in it, it is marked resolved and later refreshes
 * only check it. The same description also serves to choose a class for a new unit and to find a
 * tile for it, and SetUnitAttribute changes values of single units.
 */
#include "halvenmoor/scenario/ZVSMObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Class kinds no object ever holds: projectiles, bombs, missiles, torpedoes.
bool IsNeverHeld(const ZVUnitClass& c) { return c.mKind == 9 || c.mKind == 11 || c.mKind == 12 || c.mKind == 20; }
constexpr uint32_t kHoldsUnitsClassFlag = 8;
constexpr uint32_t kExcludedUnitSet = 121;
// The class loops below include this id.
constexpr uint32_t kLastClassId = 2048;

// Removes entry i, the last entry moving into its place.
void RemoveAt(std::vector<uint32_t>& list, size_t i)
{
    // Order is lost, so callers walk from the back: the entry that moves into place i has then
    // already been checked.
    list[i] = list.back();
    list.pop_back();
}

// The full unit that stands for a unit on the map: its carrier, else itself.
ZVComplexUnit* HolderOf(const ZVUnit& unit)
{
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr) return nullptr;
    ZVComplexUnit* carrier = full->mHolder.Get();
    return carrier != nullptr ? carrier : full;
}

// A unit that is carried sees with its carrier's sight. Without a full unit the sight is 0, which
// leaves only distance 0 in range.
float SightOf(const ZVUnit& unit)
{
    const ZVComplexUnit* holder = HolderOf(unit);
    return holder != nullptr ? holder->GetLineOfSight() : 0.0f;
}

} // namespace

ZVSMObject::ZVSMObject() : mName(ZVSMString(13001)) {}

ZVSMObject& ZVSMObject::operator=(const ZVSMObject& other)
{
    if (this == &other) return *this;
    mName = other.mName;
    mResolved = other.mResolved;
    // Only a resolved list belongs to the copy. From an unresolved object the target keeps its own
    // old ids, which a refresh of a dynamic object clears and one of an object that is not dynamic
    // goes on using. The refresh mark is not copied either.
    if (mResolved != 0) mUnits = other.mUnits;
    mOwners = other.mOwners;
    mClassGroup = other.mClassGroup;
    mUnitClass = other.mUnitClass;
    mMinimumCount = other.mMinimumCount;
    mMaximumCount = other.mMaximumCount;
    mDynamic = other.mDynamic;
    mAreaTest = other.mAreaTest;
    mNearnessTest = other.mNearnessTest;
    mAttributeTest = other.mAttributeTest;
    mVisibilityTest = other.mVisibilityTest;
    mStateTest = other.mStateTest;
    mSelectionTest = other.mSelectionTest;
    mArea = other.mArea;
    mNearnessMode = other.mNearnessMode;
    mRelatedObject = other.mRelatedObject;
    mSourceObject = other.mSourceObject;
    mAttribute = other.mAttribute;
    mAttributeMinimum = other.mAttributeMinimum;
    mAttributeMaximum = other.mAttributeMaximum;
    mVisibilityPlayers = other.mVisibilityPlayers;
    mStateCode = other.mStateCode;
    mSelectionPlayers = other.mSelectionPlayers;
    mSerialNumber = other.mSerialNumber;
    mAttributeAsPercent = other.mAttributeAsPercent;
    mExcludeClass = other.mExcludeClass;
    mExcludeGroup = other.mExcludeGroup;
    mExcludeSource = other.mExcludeSource;
    mExcludeOwners = other.mExcludeOwners;
    return *this;
}

// The group number packs several tests into ranges: 0 takes every class, 1 to 14 compare the
// epoch, 15 to 95 the category, 96 to 136 the first category byte, and 137 upwards name a unit
// set. Group 20 thus means category 5, and group 140 means unit set 3.
int32_t ZVSMObject::GroupTest(const ZVUnitClass& c) const
{
    const uint32_t g = mClassGroup;
    if (g == 0) return 1;
    if (g <= 14) return c.mEpoch + 1 == int32_t(g) ? 1 : 0;
    if (g <= 95) return c.mCategory == int32_t(g - 15) ? 1 : 0;
    if (g <= 136) return int32_t(c.mCategoryBytes[0]) == int32_t(g - 96) ? 1 : 0;
    return ZVIsUnitInUnitSet(uint32_t(c.mId), g - 137) ? 1 : 0;
}

bool ZVSMObject::MatchesClass(int32_t classId) const
{
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    bool match = false;
    // With no class named, any class that carries the flag matches, and setting the exclusion then
    // matches none. With a class named, the exclusion flips the comparison: for class 7 excluded,
    // class 9 matches and class 7 does not.
    if (mUnitClass == 0) match = c != nullptr && c->mClassFlags.Test(kHoldsUnitsClassFlag) && mExcludeClass == 0;
    else match = (uint32_t(classId) == mUnitClass) != (mExcludeClass != 0);
    if (!match || c == nullptr) return false;
    if (IsNeverHeld(*c) || ZVIsUnitInUnitSet(uint32_t(classId), kExcludedUnitSet)) return false;
    // A group that names a unit set that does not exist puts no limit on the class, even when the
    // group is excluded.
    if (mClassGroup >= 137 && gUnitSetManager.GetUnitSet(mClassGroup - 137) == nullptr) return true;
    const bool group = GroupTest(*c) != 0;
    return mExcludeGroup != 0 ? !group : group;
}

// The count is text so that it can hold markers; they are expanded first, which may refresh other
// objects. Text that does not start with a number counts as 0. A negative number wraps to a huge
// one, a minimum that no list reaches.
uint32_t ZVSMObject::GetMinimumCount(ZVScenarioManager& manager) const
{
    return uint32_t(std::atoi(static_cast<const char*>(manager.ExpandMarkers(mMinimumCount))));
}

// Read like the minimum. A maximum of 0 leaves the object without units, and a negative number
// wraps to a value so large that nothing is cut.
uint32_t ZVSMObject::GetMaximumCount(ZVScenarioManager& manager) const
{
    return uint32_t(std::atoi(static_cast<const char*>(manager.ExpandMarkers(mMaximumCount))));
}

// Code 3, the hit points, is handled here and other codes go to SetOtherUnitAttribute. The
// operation is 0 for adding, 1 for taking away and anything else for setting.
void ZVSMObject::SetUnitAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, ZVUnit* unit,
                                  int32_t amount, int32_t high, bool random, uint32_t operation)
{
    if (unit == nullptr) return;
    // A nonzero high turns the amount into a draw between the two. The draw is made even if the
    // random branch then replaces it, so the generator moves on twice in that case.
    int32_t a = high != 0 ? manager.DrawBetween(amount, high) : amount;
    if (random) {
        if (!asPercent) {
            a = manager.DrawBetween(0, amount);
        } else {
            a = manager.DrawBetween(0, amount + (high <= 100 ? 100 - high : 0));
            if (a >= amount) a = a + 1 + (high - amount);
        }
    }
    if (code != 3) {
        SetOtherUnitAttribute(manager, code, asPercent, *unit, a, operation);
        return;
    }
    // A unit without hit points is left alone, so adding cannot bring it back.
    if (unit->mHitPoints <= 0) return;
    const int32_t most = unit->GetMaxHitPoints();
    // The product is taken in 64 bits before the division, which cuts off fractions: 33 percent of
    // 50 gives 1650 / 100 = 16.
    if (asPercent) a = int32_t(int64_t(a) * most / 100);
    int64_t result = operation == 0 ? int64_t(unit->mHitPoints) + a
                     : operation == 1 ? int64_t(unit->mHitPoints) - a
                                      : int64_t(a);
    if (result < 1) {
        unit->Die(true, false, false, false, 0);
        // A unit without a full unit is also queued for removal at its owner here, unless it is
        // queued already.
        if (unit->GetComplexUnit() == nullptr && unit->GetOwner() != nullptr && !unit->GetIsQueuedForRemoval())
            unit->GetOwner()->QueueUnitRemoval(*unit, false);
        return;
    }
    unit->SetHitPoints(int32_t(std::min<int64_t>(result, INT32_MAX)), true);
}

void ZVSMObject::SetOtherUnitAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, ZVUnit& unit,
                                       int32_t amount, uint32_t operation)
{
    ZVComplexUnit* full = unit.GetComplexUnit();
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    // A percentage of the code's base, in units of the value.
    auto fromPercent = [&](double base) {
        // Rounds to the nearest whole number: 10 percent of 47 is 4.7 and becomes 5.
        return asPercent ? int32_t(std::floor(base * double(amount) * 0.01 + 0.5)) : amount;
    };
    // Adding, taking away or setting a count that never goes below 0.
    auto apply = [&](int64_t value, int64_t a) -> int32_t {
        const int64_t result = operation == 0 ? value + a : operation == 1 ? value - a : a;
        return int32_t(std::clamp<int64_t>(result, 0, INT32_MAX));
    };
    // The unit's own bonus over its class's value: the amount itself when
    // adding, its negation when taking away, the difference from the
    // class's value when setting.
    auto bonus = [&](double a, double base) { return operation == 1 ? -a : operation == 2 ? a - base : a; };
    // The cases below read the class without a further check.
    if (c == nullptr) return;
    switch (code) {
    case 0: {
        if (full == nullptr) return;
        const int32_t a = fromPercent(double(c->mAttack));
        // The bonus is replaced, not summed: adding 5 twice leaves a bonus of 5. Setting the
        // attack to 12 on a class with 10 stores 2.
        full->mAttackBonus = float(bonus(double(a), double(c->mAttack)));
        return;
    }
    case 1: {
        if (full == nullptr) return;
        const int32_t base = c->mMaxHitPoints;
        const int32_t oldMost = full->GetMaxHitPoints();
        const int32_t oldHitPoints = full->mHitPoints;
        int64_t extra = int64_t(bonus(double(fromPercent(double(base))), double(base)));
        // Keeps the class's hit points plus the extra at 1 or more, whatever is taken away.
        if (int64_t(base) + extra < 1) extra = 1 - int64_t(base);
        full->mExtraHitPoints = int32_t(std::clamp<int64_t>(extra, INT32_MIN / 2, INT32_MAX / 2));
        // The hit points keep their share of the new maximum.
        const double most = double(full->GetMaxHitPoints());
        // The old maximum has to be read before the extra hit points change, or the share would be
        // lost. A unit at 50 of 100 whose maximum becomes 150 gets 75, and a lowered maximum
        // leaves at least 1.
        const double kept = oldHitPoints <= 0 || oldMost <= 0 ? 1.0 : most * double(oldHitPoints) / double(oldMost);
        full->SetHitPoints(int32_t(std::floor(std::max(1.0, kept))), true);
        return;
    }
    case 2: {
        if (full == nullptr) return;
        // A plain amount counts in twentieths of a velocity unit, so 20 means 1.0; a percentage
        // refers to the class's maximum velocity.
        const float d = asPercent ? c->mMaxVelocity * float(amount) * 0.01f : float(amount) * 0.05f;
        // Bounded as a saved game's unit holds it.
        full->mSpeedBonus = float(std::clamp(bonus(double(d), double(c->mMaxVelocity)), -1000.0, 1000.0));
        return;
    }
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
        // The carried resource: any kind (code 4, of a kind drawn at random
        // unless the unit is gathering) or the code's own kind.
        const bool gathering = full != nullptr && full->GetStateCode() == 4004;
        int32_t kind = code == 4 ? 0 : kCarriedKinds[code - 5];
        if (code == 4 && gathering) kind = 4;
        // A gathering unit is changed only if the kind equals the one it carries now, so its load
        // does not switch kind during the work.
        if (gathering && kind != unit.mResourceType) return;
        const int32_t a = fromPercent(stats != nullptr ? double(stats->mCarryAmount) : double(c->mCarryAmount));
        unit.mResourceAmount = apply(unit.mResourceAmount, a);
        // Kind 0 is left only for code 4 on a unit that is not gathering; the draw gives it one of
        // the kinds 2 to 6.
        if (kind == 0) kind = manager.DrawBetween(2, 6);
        if (kind != 0) unit.mResourceType = kind;
        return;
    }
    case 14:
        // Whether the unit's animation goes round: its current animation
        // again, looping or not.
        if (full != nullptr) full->SetAnimation(full->mAnimation, full->mAnimationRecordVariant, amount != 0 ? 1 : 0, false);
        return;
    case 10:
    case 15: {
        // The unit's mana (10) and the milliseconds left of its timed
        // reserve (15), counted against the maxima of its owner's class
        // copy. A unit without such a maximum has neither. Held within the
        // maximum: a saved game holds each as a share of it.
        if (full == nullptr || stats == nullptr) return;
        const int32_t most = code == 10 ? stats->mMaxMana : stats->mFlightTime;
        if (most <= 0) return;
        // The reference picks the field once, so the arithmetic and the limit on the next line
        // serve both codes.
        int32_t& value = code == 10 ? full->mAbilityPoints : full->mFlightTime;
        value = std::min(apply(value, fromPercent(double(most))), most);
        return;
    }
    case 12: {
        // The garrison a building is filled with, within its class's
        // capacity, through the unit's own filling; full, the building waits
        // for what its garrison pays for (a settlement's upgrade).
        const int32_t most = c->mGarrisonCapacity;
        if (full == nullptr || most <= 0) return;
        const int32_t value = std::min(apply(full->mGarrisonPoints, fromPercent(double(most))), most);
        // A building whose points do not change stops here, so filling a full one again does not
        // assign a second goal.
        if (value == full->mGarrisonPoints) return;
        full->AddGarrisonPoints(value - full->mGarrisonPoints, full->mWordS);
        if (full->mGarrisonPoints < most) return;
        // The goal is assigned before the state changes and its handler runs.
        full->AssignGoal(new ZVUGLoadGarrison(full, {}, true), false, 0);
        full->SetState(kzvStateWaitForGarrisonCost);
        full->RunStateHandler();
        return;
    }
    case 19:
        if (full != nullptr) full->SetConstructionComplete(amount != 0 ? 1 : 0);
        return;
    default: return;
    }
}

// Excluding turns the selection round: with four players and a selector that gives player 1, the
// result is 0, 2 and 3.
std::vector<int32_t> ZVSMObject::Owners(ZVScenarioManager& manager) const
{
    std::vector<int32_t> owners;
    manager.GetPlayersOfSelector(mOwners, &owners, false);
    if (mExcludeOwners == 0) return owners;
    std::vector<int32_t> others;
    for (int32_t p = 0; p < int32_t(manager.GetWorld().GetPlayerCount()); ++p)
        if (std::find(owners.begin(), owners.end(), p) == owners.end()) others.push_back(p);
    return others;
}

// Returns whether at least one unit fits at the moment. With keepDead, units without hit points
// are not dropped for that reason; with shuffle, a rebuilt list is mixed before it is cut to the
// maximum. While the mark is set, by this method or by ChooseUnitClass, a nested call does no
// work.
bool ZVSMObject::UpdateUnits(ZVScenarioManager& manager, bool keepDead, bool shuffle)
{
    // Entered again through a cycle of objects: the list as it stands.
    if (mRefreshing) return !mUnits.empty();
    mRefreshing = true;
    const bool result = Refresh(manager, keepDead, shuffle);
    mRefreshing = false;
    return result;
}

// Judges a single unit by owner, class and the tests, without touching the stored list. The source
// object and the minimum and maximum counts play no part, so a unit can match here and still be
// missing from mUnits.
bool ZVSMObject::MatchesUnit(ZVScenarioManager& manager, const RTSUnit* unit)
{
    const auto* u = dynamic_cast<const ZVUnit*>(unit);
    if (u == nullptr || u->GetOwner() == nullptr) return false;
    const std::vector<int32_t> owners = Owners(manager);
    if (std::find(owners.begin(), owners.end(), int32_t(u->GetOwner()->GetPlayerNumber())) == owners.end())
        return false;
    if (!MatchesClass(u->GetClass() != nullptr ? u->GetClass()->mId : -1)) return false;
    return Passes(manager, const_cast<RTSUnit*>(unit), false);
}

// Each active test compares a fact with whether the test is kInside, and a mismatch fails the
// unit. A test set to kNoTest is skipped. A null pointer, as from an id whose unit is gone, also
// fails.
bool ZVSMObject::Passes(ZVScenarioManager& manager, RTSUnit* unit, bool keepDead)
{
    auto* u = dynamic_cast<ZVUnit*>(unit);
    if (u == nullptr) return false;
    if (!keepDead && u->mHitPoints <= 0 && !manager.CountsDeadUnit(*u)) return false;
    if (manager.IsHolderBeingRemoved(*u)) return false;
    if (mStateTest != kNoTest) {
        int32_t state = 0;
        // A unit whose state cannot be found fails in both directions, even when the test asks for
        // units that are not in the state.
        if (!manager.GetHolderState(*u, state)) return false;
        if ((uint32_t(state) == mStateCode) != (mStateTest == kInside)) return false;
    }
    if (mAttributeTest != kNoTest) {
        const int32_t v = int32_t(manager.GetUnitAttribute(mAttribute, mAttributeAsPercent != 0, *u));
        const bool inside = mAttributeMinimum <= v && v <= mAttributeMaximum;
        if (inside != (mAttributeTest == kInside)) return false;
    }
    if (mSelectionTest != kNoTest) {
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(mSelectionPlayers, &players, false);
        // The unit must satisfy the test for every player in the list: inside means selected by
        // all of them, outside by none. An empty list lets the unit through. The visibility test
        // below works the same way.
        for (int32_t p : players)
            if (manager.IsSelectedBy(*u, p) != (mSelectionTest == kInside)) return false;
    }
    if (mVisibilityTest != kNoTest) {
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(mVisibilityPlayers, &players, false);
        for (int32_t p : players)
            if (manager.IsVisibleTo(*u, p) != (mVisibilityTest == kInside)) return false;
    }
    if (mAreaTest != kNoTest) {
        ZVSMArea* area = manager.GetArea(mArea);
        // A missing area fails the unit for either direction of the test; a missing related object
        // does the same below.
        if (area == nullptr || area->ContainsUnit(manager, u) != (mAreaTest == kInside)) return false;
    }
    if (mNearnessTest != kNoTest) {
        ZVSMObject* related = manager.GetObject(mRelatedObject);
        if (related == nullptr || manager.IsNearObject(*related, *u, mNearnessMode) != (mNearnessTest == kInside))
            return false;
    }
    return true;
}

bool ZVSMObject::Refresh(ZVScenarioManager& manager, bool keepDead, bool shuffle)
{
    ZVSMObject* source = manager.GetObject(mSourceObject);
    // A state code from 6001 to 6004 keeps units without hit points even if the caller did not ask
    // for it. The range is checked whether or not the state test is active, and the widened value
    // is passed on to the source object.
    keepDead = keepDead || (mStateCode >= 6001 && mStateCode <= 6004);
    const RTSWorld& world = manager.GetWorld();
    bool rebuild = false;
    if (mResolved == 0) {
        // A dynamic object starts afresh on each call until it is resolved. One that is not
        // dynamic but already has ids skips the rebuild and is only checked further down.
        if (mDynamic != 0) mUnits.clear();
        if (mUnits.empty()) {
            rebuild = true;
            const std::vector<int32_t> owners = Owners(manager);
            auto owned = [&](const RTSUnit& u) {
                const RTSPlayer* owner = u.GetOwner();
                return owner != nullptr &&
                       std::find(owners.begin(), owners.end(), int32_t(owner->GetPlayerNumber())) != owners.end();
            };
            auto classOf = [](const RTSUnit* u) {
                const auto* z = dynamic_cast<const ZVUnit*>(u);
                return z != nullptr && z->GetClass() != nullptr ? z->GetClass()->mId : -1;
            };
            // With a source that is not excluded, the candidates are the source's units, refreshed
            // first and then filtered by class and owner. If the source is missing, the list stays
            // empty.
            if (mSourceObject != 0 && mExcludeSource == 0) {
                if (source != nullptr) {
                    source->UpdateUnits(manager, keepDead, shuffle);
                    mUnits = source->mUnits;
                }
                for (size_t i = mUnits.size(); i-- > 0;) {
                    const RTSUnit* u = world.GetUnit(mUnits[i]);
                    if (u == nullptr || !MatchesClass(classOf(u)) || !owned(*u)) RemoveAt(mUnits, i);
                }
            } else {
                std::set<uint32_t> excluded;
                if (mExcludeSource != 0) {
                    // When units are to be left out but the source cannot be found, object 0 takes
                    // its place. An object does not exclude itself, as its own list is the one
                    // being built.
                    ZVSMObject* from = source != nullptr ? source : manager.GetObject(0);
                    if (from != nullptr && from != this) {
                        from->UpdateUnits(manager, keepDead, shuffle);
                        excluded.insert(from->mUnits.begin(), from->mUnits.end());
                    }
                }
                for (int32_t p : owners) {
                    const RTSPlayer* player = world.GetPlayer(uint32_t(p));
                    if (player == nullptr) continue;
                    for (const RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                        if (MatchesClass(classOf(u)) && excluded.count(u->GetID()) == 0) mUnits.push_back(u->GetID());
                }
            }
            // The minimum is applied here to the candidates and again after the tests, because the
            // tests can remove units.
            if (mUnits.size() < GetMinimumCount(manager)) mUnits.clear();
        }
    }
    bool anyKept = false;
    for (size_t i = mUnits.size(); i-- > 0;) {
        // A rebuild drops every unit that fails. Otherwise the list stays untouched and the walk
        // ends at the first unit that passes, since only the yes or no is wanted. A kept list can
        // therefore hold ids of units that are dead or gone, and readers have to check each one.
        if (!Passes(manager, world.GetUnit(mUnits[i]), keepDead)) {
            if (rebuild) RemoveAt(mUnits, i);
            continue;
        }
        anyKept = true;
        if (!rebuild) break;
    }
    if (!rebuild) return anyKept;
    if (mUnits.size() < GetMinimumCount(manager)) mUnits.clear();
    else {
        // Mixing must come before the cut: of ten units with a maximum of 3, the cut then keeps
        // three from the mixed order instead of the first three found.
        if (shuffle) manager.Shuffle(mUnits);
        const uint32_t most = GetMaximumCount(manager);
        if (most < mUnits.size()) mUnits.resize(most);
    }
    if (mUnits.empty()) return false;
    // Set only for a list with units in it. An object that found nothing stays unresolved and
    // tries again on the next call.
    if (mDynamic == 0) mResolved = 1;
    return true;
}

// Returns a class id drawn from those that fit, or -1. A source object that exists decides alone;
// without one, the group decides when no class is named, and otherwise the named class does. The
// owner and the tests are not consulted.
int32_t ZVSMObject::ChooseUnitClass(ZVScenarioManager& manager)
{
    std::vector<int32_t> candidates;
    bool invert = false;
    if (ZVSMObject* source = mSourceObject != 0 ? manager.GetObject(mSourceObject) : nullptr; source != nullptr) {
        invert = mExcludeSource != 0;
        if (source->mResolved == 0) {
            // The mark is shared with UpdateUnits and breaks cycles: an object reached a second
            // time finds no candidate and returns -1.
            if (source != this && !mRefreshing) {
                mRefreshing = true;
                const int32_t c = source->ChooseUnitClass(manager);
                mRefreshing = false;
                if (c >= 0) candidates.push_back(c);
            }
        } else if (!source->mUnits.empty()) {
            // Only the first unit of a resolved source gives its class, so a mixed list is
            // represented by one unit.
            if (const auto* u = dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(source->mUnits[0])))
                if (u->GetClass() != nullptr) candidates.push_back(u->GetClass()->mId);
        }
    } else if (mUnitClass == 0) {
        invert = mExcludeGroup != 0;
        for (uint32_t id = 0; id <= kLastClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
            if (c == nullptr || IsNeverHeld(*c)) continue;
            if (mClassGroup >= 137 && !ZVIsUnitInUnitSet(id, mClassGroup - 137)) continue;
            if (GroupTest(*c) != 0) candidates.push_back(int32_t(id));
        }
    } else {
        invert = mExcludeClass != 0;
        candidates.push_back(int32_t(mUnitClass));
    }
    // This comes before the exclusion, so excluding nothing does not open up all classes; the
    // result is -1.
    if (candidates.empty()) return -1;
    std::vector<int32_t> final = candidates;
    // Excluding takes every existing class up to the last id that is not a candidate, again
    // without the kinds that are never held.
    if (invert) {
        final.clear();
        for (uint32_t id = 0; id <= kLastClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
            if (c != nullptr && !IsNeverHeld(*c) && std::find(candidates.begin(), candidates.end(), int32_t(id)) == candidates.end())
                final.push_back(int32_t(id));
        }
    }
    if (final.empty()) return -1;
    // The draw is made even for a single class, so the generator advances either way. The clamp
    // keeps the index inside the list.
    return final[size_t(std::clamp(manager.DrawBetween(0, int32_t(final.size()) - 1), 0, int32_t(final.size()) - 1))];
}

// True as soon as one unit of this object is near u. Mode 0 uses sight, mode 1 attack range and
// mode 2 direct contact. Normally the object's units do the seeing or attacking; reverse gives
// that part to u.
bool ZVSMObject::IsNearUnit(ZVScenarioManager& manager, const ZVUnit& u, uint32_t mode, bool reverse)
{
    if (u.GetTileX() == ZVSMArea::kOffMap) return false;
    UpdateUnits(manager, false, true);
    const RTSWorld& world = manager.GetWorld();
    // The loop runs over a copy of the ids, so a change to mUnits during the calls inside cannot
    // invalidate it.
    for (uint32_t id : std::vector<uint32_t>(mUnits)) {
        const auto* v = dynamic_cast<const ZVUnit*>(world.GetUnit(id));
        if (v == nullptr || v == &u || v->GetTileX() == ZVSMArea::kOffMap) continue;
        int32_t ux = 0, uy = 0, vx = 0, vy = 0;
        u.GetDistanceToUnit(*v, vx, vy);
        v->GetDistanceToUnit(u, ux, uy);
        const int32_t dx = ux - vx, dy = uy - vy;
        // This is the squared distance, which is why the sight is squared for the comparison. The
        // products are taken in 64 bits so that large offsets do not overflow.
        const float d = float(int64_t(dx) * dx + int64_t(dy) * dy);
        switch (mode) {
        case 0: {
            const float r = SightOf(reverse ? u : *v);
            if (d <= r * r) return true;
            break;
        }
        case 1: {
            // A carried unit attacks through its carrier, while the target is taken as it is and
            // must have a full unit.
            ZVComplexUnit* attacker = HolderOf(reverse ? u : *v);
            const ZVComplexUnit* target = (reverse ? *v : u).GetComplexUnit();
            if (attacker != nullptr && target != nullptr && attacker->IsInAttackRange(*target, false)) return true;
            break;
        }
        case 2:
            // Squared, an offset of (1, 1) gives 2 and counts as contact, while (2, 0) gives 4 and
            // does not.
            if (d <= 2.0f) return true;
            break;
        default: break;
        }
    }
    return false;
}

bool ZVSMObject::IsNearPoint(ZVScenarioManager& manager, float x, float y, uint32_t mode, bool refresh)
{
    // FindPlacement passes false because it tests many tiles in a row and has refreshed the object
    // once beforehand. The ids are then used as they stand, and those without a unit are skipped.
    if (refresh) UpdateUnits(manager, false, true);
    const RTSWorld& world = manager.GetWorld();
    for (uint32_t id : mUnits) {
        const auto* v = dynamic_cast<const ZVUnit*>(world.GetUnit(id));
        if (v == nullptr) continue;
        const float d = ZVGetUnitDistanceToPoint(*v, x, y);
        if (mode == 0 && d <= SightOf(*v) * SightOf(*v)) return true;
        if (mode == 1) {
            ZVComplexUnit* holder = HolderOf(*v);
            // The attack test needs a whole tile, so the point is rounded: 12.4 becomes 12 and
            // 12.5 becomes 13.
            if (holder != nullptr &&
                holder->IsTileInAttackRange(int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f))))
                return true;
        }
        if (mode == 2 && d <= 2.0f) return true;
    }
    return false;
}

// Gathers tiles that satisfy the area and nearness tests, mixes them and returns the first on
// which the class can stand. On failure it returns false and leaves x and y unchanged. With
// neither test active there are no candidates, so it fails.
bool ZVSMObject::FindPlacement(ZVScenarioManager& manager, int32_t classId, float& x, float& y, bool sampleFirst)
{
    constexpr uint32_t kShoreClassFlag = 44;
    ZVSMArea* area = manager.GetArea(mArea);
    ZVSMObject* related = manager.GetObject(mRelatedObject);
    // An object related to itself would measure nearness against its own units, so that link is
    // ignored here.
    if (related == this) related = nullptr;
    int32_t w = 0, h = 0;
    manager.GetMapDiamond(w, h);
    auto fullWalk = [&](const std::function<bool(ZVSMTile)>& keep, std::vector<ZVSMTile>& out) {
        // Each step of the two loops offers two tiles that differ by 1 in x, since the diamond's
        // rows are staggered: with w = 4 the first step gives (0, 4) and (1, 4).
        for (int32_t c = 0; c < h; ++c)
            for (int32_t k = 0; k < w; ++k)
                for (ZVSMTile t : {ZVSMTile{c + k, c + w - k}, ZVSMTile{c + k + 1, c + w - k}})
                    if (keep(t)) out.push_back(t);
    };
    // Tests that ask for tiles outside something are tried on random tiles instead of listing the
    // map. For the area this holds only on the first pass; for nearness it holds on both.
    const bool sampling = (sampleFirst && mAreaTest == kOutside && area != nullptr) || (mNearnessTest == kOutside && related != nullptr);
    std::vector<ZVSMTile> candidates;
    if (sampling) {
        if (related != nullptr && mNearnessTest != kNoTest) related->UpdateUnits(manager, false, true);
        // Makes 25 attempts at most. A rejected tile is not drawn again, so the list can end up
        // short or empty.
        for (int i = 0; i < 25 && w > 0 && h > 0; ++i) {
            const int32_t a = manager.DrawBetween(0, h - 1);
            const int32_t b = manager.DrawBetween(0, w - 1);
            const ZVSMTile t{a + b, w - a + b};
            if (mAreaTest == kOutside && area != nullptr && area->ContainsTile(manager, t)) continue;
            if (mNearnessTest == kOutside && related != nullptr &&
                related->IsNearPoint(manager, float(t.x), float(t.y), mNearnessMode, false))
                continue;
            candidates.push_back(t);
        }
    } else {
        std::vector<ZVSMTile> areaTiles, nearTiles;
        if (mAreaTest == kInside && area != nullptr) {
            if (area->IsOffMap()) {
                // An area off the map returns at once, without looking at nearness or asking
                // whether the class can be placed.
                x = y = float(ZVSMArea::kOffMap);
                return true;
            }
            if (!area->IsAnywhere()) area->GetTiles(manager, areaTiles);
        } else if (mAreaTest == kOutside && area != nullptr) {
            std::vector<ZVSMTile> inside;
            // A rectangle is compared by its bounds in the walk below and needs no tile list.
            // Other areas are listed and sorted, as the binary search requires.
            if (!area->IsOffMap() && area->mKind != ZVSMArea::kRectangle) area->GetTiles(manager, inside);
            std::stable_sort(inside.begin(), inside.end());
            fullWalk(
                [&](ZVSMTile t) {
                    // Outside an area that is off the map means the whole map.
                    if (area->IsOffMap()) return true;
                    if (area->mKind == ZVSMArea::kRectangle)
                        return !(area->mLeft <= float(t.x) && float(t.x) <= area->mRight && area->mBottom <= float(t.y) &&
                                 float(t.y) <= area->mTop);
                    return !std::binary_search(inside.begin(), inside.end(), t);
                },
                areaTiles);
        }
        // A related object with a selection test and units in its list is used as it stands; any
        // other is refreshed first. If that finds no unit, the near tiles stay empty and so do the
        // candidates.
        if (mNearnessTest != kNoTest && related != nullptr &&
            ((related->mSelectionTest != kNoTest && !related->mUnits.empty()) || related->UpdateUnits(manager, false, true))) {
            std::vector<ZVSMTile> near;
            for (uint32_t id : related->mUnits) {
                const auto* v = dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(id));
                if (v == nullptr || v->mHitPoints <= 0) continue;
                const ZVComplexUnit* full = HolderOf(*v);
                const float vx = float(v->GetTileX()), vy = float(v->GetTileY());
                if (mNearnessMode == 0) manager.GetTilesInRadius(vx, vy, SightOf(*v), near);
                else if (mNearnessMode == 1) manager.GetTilesInRadius(vx, vy, full != nullptr ? full->GetRange() : 0.0f, near);
                else if (mNearnessMode == 2) {
                    const ZVUnitClass* c = v->GetClass();
                    manager.GetTilesAroundSquare(v->GetTileX(), v->GetTileY(), c != nullptr ? std::max(1, c->mTileSize) : 1, near);
                }
            }
            if (mNearnessTest == kInside) nearTiles = near;
            else {
                std::stable_sort(near.begin(), near.end());
                fullWalk([&](ZVSMTile t) { return !std::binary_search(near.begin(), near.end(), t); }, nearTiles);
            }
        }
        // One active test supplies the candidates by itself. With both, only tiles found in both
        // lists remain, so an empty list on either side leaves none.
        const bool byArea = mAreaTest != kNoTest, byNearness = mNearnessTest != kNoTest;
        if (byArea && !byNearness) candidates = areaTiles;
        else if (byNearness && !byArea) candidates = nearTiles;
        else if (byArea && byNearness) {
            std::vector<ZVSMTile> sorted = nearTiles;
            std::stable_sort(sorted.begin(), sorted.end());
            for (ZVSMTile t : areaTiles)
                if (std::binary_search(sorted.begin(), sorted.end(), t)) candidates.push_back(t);
        }
    }
    // The candidates in a shuffled order, drawn from the game's generator.
    std::vector<int32_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    manager.Shuffle(order);
    // A second, sorted copy serves the corner search, while the indexes in order still refer to
    // the unsorted candidates.
    std::vector<ZVSMTile> sorted = candidates;
    std::stable_sort(sorted.begin(), sorted.end());
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    const int32_t side = c != nullptr ? std::max(1, c->mTileSize) : 1;
    const bool shore = c != nullptr && c->mClassFlags.Test(kShoreClassFlag);
    for (int32_t i : order) {
        const ZVSMTile t = candidates[size_t(i)];
        if (!manager.IsPlaceable(classId, t.x, t.y, side)) continue;
        // For a larger class the far corner must be a candidate too: with side 3 at (10, 20) that
        // is (12, 22). This keeps the unit's square from reaching out of the wanted tiles at that
        // corner.
        if (side > 1 && !std::binary_search(sorted.begin(), sorted.end(), ZVSMTile{t.x + side - 1, t.y + side - 1})) continue;
        if (shore) {
            bool found = false;
            // Searches the unit's square and a border of one tile around it, so side 2 at x = 10
            // covers 9 to 12. One tile of a suitable kind is enough, and a negative kind does not
            // count.
            for (int32_t ax = t.x - 1; ax <= t.x + side && !found; ++ax)
                for (int32_t ay = t.y - 1; ay <= t.y + side && !found; ++ay) {
                    const int32_t kind = manager.GetTerrainKind(ax, ay);
                    found = kind >= 0 && kind != 1 && kind != 10;
                }
            if (!found) continue;
        }
        x = float(t.x);
        y = float(t.y);
        return true;
    }
    // A failed first pass is repeated once with the area listed in full. The repeat passes false,
    // so it cannot call itself again.
    if (sampling && sampleFirst) return FindPlacement(manager, classId, x, y, false);
    return false;
}

// Conditions that stand for this object carry a name made from the object's name, so they are
// renamed with it. The walk starts at index 1 and ends at the first index without a condition.
void ZVSMObject::SetName(ZVScenarioManager& manager, const UWideString& name)
{
    mName = name;
    const uint32_t self = manager.GetObjectIndex(this);
    for (uint32_t i = 1; ZVSMCondition* c = manager.GetCondition(i); ++i)
        if (c->mKind == ZVSMCondition::kObject && c->mObject == self) c->mName = manager.ObjectConditionName(name);
}

void ZVSMObject::SetChained(ZVScenarioManager& manager, uint32_t ZVSMObject::*field, uint32_t n)
{
    // The link is stored first so that the walk sees the new state.
    this->*field = n;
    // A walk over both fields from this object: meeting an object that is
    // still on the walk's path closes a cycle, and the new link goes.
    std::map<const ZVSMObject*, int> state;  // 1 on the path, 2 done
    std::function<bool(const ZVSMObject*)> cycles = [&](const ZVSMObject* o) {
        int& s = state[o];
        if (s == 1) return true;
        // An object already finished can be reached again by a second route without forming a
        // cycle, so only one still on the path counts.
        if (s == 2) return false;
        s = 1;
        for (uint32_t next : {o->mSourceObject, o->mRelatedObject}) {
            const ZVSMObject* to = next != 0 ? manager.GetObject(next) : nullptr;
            if (to != nullptr && cycles(to)) return true;
        }
        state[o] = 2;
        return false;
    };
    // The field falls back to 0, not to its former value. If object 3 has 5 as its source, giving
    // 5 the source 3 leads the walk from 5 to 3 and back to 5, and object 5 ends without a source.
    if (cycles(this)) this->*field = 0;
}

void ZVSMObject::SetRelatedObject(ZVScenarioManager& manager, uint32_t n) { SetChained(manager, &ZVSMObject::mRelatedObject, n); }
void ZVSMObject::SetSourceObject(ZVScenarioManager& manager, uint32_t n) { SetChained(manager, &ZVSMObject::mSourceObject, n); }

// Both fields that hold object numbers have to follow when objects are renumbered;
// ReplaceObjectReference covers the same pair.
void ZVSMObject::RemapObjects(const ZVSMIndexTable& table)
{
    ZVSMRemap(mSourceObject, table);
    ZVSMRemap(mRelatedObject, table);
}

void ZVSMObject::ReplaceObjectReference(uint32_t a, uint32_t b)
{
    ZVSMReplace(mSourceObject, a, b);
    ZVSMReplace(mRelatedObject, a, b);
}

// The order and number of ids stay the same, and an id that is not in the list changes nothing.
void ZVSMObject::ReplaceUnitId(uint32_t oldId, uint32_t newId) { std::replace(mUnits.begin(), mUnits.end(), oldId, newId); }

// One body reads and writes, so the order of these calls is the stored layout, and moving a line
// changes the format. The refresh mark is not stored.
long ZVSMObject::Visit(ZVArchive& a)
{
    ZVSMText(a, "Name", mName);
    uint32_t count = uint32_t(mUnits.size());
    if (!ZVSMCount(a, "Units", count, 4)) return a.Result();
    // When reading, the list gets its length first, and the loop then fills the ids in place.
    if (a.IsReading()) mUnits.assign(count, 0);
    for (uint32_t& id : mUnits) a.U32("Unit", id);
    ZVSMByte(a, "Resolved", mResolved);
    a.U32("Owners", mOwners);
    a.U32("Class Group", mClassGroup);
    a.U32("Unit Class", mUnitClass);
    a.U32("Source Object", mSourceObject);
    ZVSMText(a, "Minimum Count", mMinimumCount);
    ZVSMText(a, "Maximum Count", mMaximumCount);
    ZVSMByte(a, "Dynamic", mDynamic);
    a.U32("Area Test", mAreaTest);
    a.U32("Nearness Test", mNearnessTest);
    a.U32("Attribute Test", mAttributeTest);
    a.U32("Visibility Test", mVisibilityTest);
    a.U32("State Test", mStateTest);
    a.U32("Selection Test", mSelectionTest);
    a.U32("Area", mArea);
    a.U32("Nearness Mode", mNearnessMode);
    a.U32("Related Object", mRelatedObject);
    a.U32("Attribute", mAttribute);
    a.I32("Attribute Minimum", mAttributeMinimum);
    a.I32("Attribute Maximum", mAttributeMaximum);
    a.U32("Visibility Players", mVisibilityPlayers);
    a.U32("State Code", mStateCode);
    a.U32("Selection Players", mSelectionPlayers);
    ZVSMByte(a, "Attribute As Percent", mAttributeAsPercent);
    a.U32("Serial Number", mSerialNumber);
    ZVSMByte(a, "Exclude Class", mExcludeClass);
    ZVSMByte(a, "Exclude Group", mExcludeGroup);
    ZVSMByte(a, "Exclude Source", mExcludeSource);
    ZVSMByte(a, "Exclude Owners", mExcludeOwners);
    return a.Result();
}

// The version pair is ignored, so an object has a single stored form.
long ZVSMObject::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

// Not const, because Visit takes the fields by reference even when it writes them.
long ZVSMObject::Save(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}
