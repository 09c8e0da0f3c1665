/*
 * Counts, collects and scores a computer player's units and unit classes. The gathering screens
 * share one pattern: a class test first, then an addition to counters or lists held in the screen
 * object, through separate entry points for pending entries, single units and whole class groups.
 * None of these methods resets the counters, so a screen used for two passes holds the sum of
 * both. The give-up scorers pair IsCandidate with Score, and the candidate test comes first
 * because Score reads the unit's class unchecked. The favourite screen narrows classes by epoch,
 * domain and tech tree before it consults the exclusion lists.
 */
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace zvcp {

int32_t Family(const ZVUnitClass& c) { return c.mUnitType; }
int32_t SubKind(const ZVUnitClass& c) { return c.mTypeCode; }
float BaseSpeed(const ZVUnitClass& c) { return c.mMaxVelocity; }
bool IsTransport(const ZVUnitClass& c) { return c.mIsTransportKind != 0; }
bool IsCitizenKind(const ZVUnitClass& c) { return c.mKind == kKindLandCitizen || c.mKind == kKindSeaCitizen; }

// The player's upgrade record for the class takes precedence over the class table. Without a
// player or a record the table's own figure is used.
int32_t PopulationCost(const ZVPlayer* player, const ZVUnitClass& c)
{
    const ZVUnitClassUpgrade* upgrade = player != nullptr ? player->GetUnitClassUpgrade(c.mId) : nullptr;
    return upgrade != nullptr ? upgrade->mPopulation : c.mPopulation;
}

// Adds the cost entries at indices 2 to 6 of the class's tech node, so entries of 50 and 20 with
// the rest zero give 70. The sum is kept in 64 bits and clamped before it is narrowed to 32.
// Without a player, tree, node or node data the result is 0, which callers can't tell from a class
// that costs nothing.
int32_t CostValue(ZVPlayer* player, const ZVUnitClass& c)
{
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(c.mTechNodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr) return 0;
    int64_t sum = 0;
    for (size_t i = 2; i <= 6; ++i) sum += node->Data().mCosts[i];
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace zvcp

// Compares squared distances in tiles, so no square root is needed and the radius must be supplied
// already squared. The border counts as inside: offsets of 3 and 4 give 25, which passes when
// mRadiusSquared is 25. The differences are widened to 64 bits before they are multiplied.
bool ZVCPUnitWithinRange::operator()(const ZVComplexUnit* unit) const
{
    if (unit == nullptr) return false;
    const int64_t dx = int64_t(unit->GetTileX()) - mX, dy = int64_t(unit->GetTileY()) - mY;
    return float(dx * dx + dy * dy) <= mRadiusSquared;
}

namespace {

constexpr uint32_t kFlagHolderKeepsOut = 0; // a held citizen does not count
constexpr uint32_t kFlagWallPiece = 26;
constexpr uint32_t kFlagMadeOnSite = 53;
constexpr int32_t kClassIdExcludedFromCombat = 1365;
constexpr int32_t kCategoryExcludedFromCombat = 35;

const ZVUnitClass* ClassOf(const ZVComplexUnit* unit) { return unit != nullptr ? unit->GetClass() : nullptr; }

bool HasDomain(const ZVUnitClass& c, uint8_t bit) { return (c.mMovementDomain & bit) != 0; }

} // namespace

bool ZVCPIsCombatUnitClass(const ZVUnitClass* c)
{
    if (c == nullptr || zvcp::IsCitizenKind(*c)) return false;
    // A class without speed is dropped if it is a building or has no movement model. One that is
    // not a building and has a movement model goes on to the kind test even at speed zero.
    if (!(zvcp::BaseSpeed(*c) > 0.0f) && (c->IsBuilding() || c->mHasMovementModel == 0)) return false;
    switch (c->mKind) {
    // Airplanes return here, so the excluded class id and category below are not applied to them.
    case zvcp::kKindAirplane: return true;
    case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18: case 21:
    case 23: case 26: case 27: case 28:
        return c->mId != kClassIdExcludedFromCombat && c->mCategory != kCategoryExcludedFromCombat;
    default: return false;
    }
}

// ---- the base ----

bool ZVCPUMGatherUnitsScreenBase::ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry)
{
    // The base versions count whatever has a class or unit at hand. The derived screens do their
    // own test first and call these for the addition, so a refused entry leaves the counters
    // untouched.
    if (c == nullptr) return false;
    mPendingCount += int32_t(entry.mCount);
    return true;
}

bool ZVCPUMGatherUnitsScreenBase::ScreenUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    ++mUnitCount;
    return true;
}

bool ZVCPUMGatherUnitsScreenBase::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    if (c == nullptr || group == nullptr) return false;
    mUnitCount += int32_t(group->size());
    return true;
}

// PassesScreen judges the class alone, and the three methods here share it, so a screen that needs
// nothing but a class test has to supply only that one function.
bool ZVCPUClassTestScreen::ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry)
{
    return c != nullptr && PassesScreen(*c) && ZVCPUMGatherUnitsScreenBase::ScreenPendingUnits(c, entry);
}

bool ZVCPUClassTestScreen::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    return c != nullptr && PassesScreen(*c) && ZVCPUMGatherUnitsScreenBase::ScreenUnit(unit);
}

bool ZVCPUClassTestScreen::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    return c != nullptr && group != nullptr && PassesScreen(*c) &&
           ZVCPUMGatherUnitsScreenBase::ScreenUnitGroup(c, group);
}

// ---- class tests ----

bool ZVCPUGatheAircraftCarriersCount::PassesScreen(const ZVUnitClass& c) const
{
    return c.mKind == zvcp::kKindNavalBuilding && zvcp::SubKind(c) == 2;
}

bool ZVCPUGatherTransportUnitsCount::PassesScreen(const ZVUnitClass& c) const { return zvcp::IsTransport(c); }

bool ZVCPUGatherRushUnitsCount::PassesScreen(const ZVUnitClass& c) const { return ZVCPIsCombatUnitClass(&c); }

bool ZVCPUGatherHeroesCount::PassesScreen(const ZVUnitClass& c) const
{
    return zvcp::Family(c) == zvcp::kFamilyHeroes;
}

bool ZVCPUGatherSpecialUnitsCount::PassesScreen(const ZVUnitClass& c) const
{
    // An id of 0 means that criterion is unset; without the zero checks, an unset family would
    // match classes whose family is 0. Either match is enough: with mClassID 0 and mFamilyID 10,
    // the classes of family 10 pass.
    return (mClassID != 0 && uint32_t(c.mId) == mClassID) || (mFamilyID != 0 && uint32_t(zvcp::Family(c)) == mFamilyID);
}

bool ZVCPUGatherBuildingUnitsCount::PassesScreen(const ZVUnitClass& c) const
{
    return c.IsBuilding() && !c.mClassFlags.Test(kFlagWallPiece);
}

// A single building must also have at least one hit point and a class without kFlagMadeOnSite.
// These checks come before the shared path, which does the class test and the counting.
bool ZVCPUGatherBuildingUnitsCount::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    return c != nullptr && unit->mHitPoints >= 1 && !c->mClassFlags.Test(kFlagMadeOnSite) &&
           ZVCPUClassTestScreen::ScreenUnit(unit);
}

bool ZVCPUGatherNavalUnitsCount::PassesScreen(const ZVUnitClass& c) const
{
    return HasDomain(c, kzvDomainWater) && !zvcp::IsTransport(c) && !zvcp::IsCitizenKind(c);
}

bool ZVCPUGatherNavalUnitsCount::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    // This goes straight to the base counter and bypasses PassesScreen, because the citizen
    // question is asked of the unit's own mIsCitizen and not of its class kind. A change to the
    // class rule above therefore has to be made here as well.
    if (c == nullptr || !HasDomain(*c, kzvDomainWater) || zvcp::IsTransport(*c) || unit->mIsCitizen != 0) return false;
    return ZVCPUMGatherUnitsScreenBase::ScreenUnit(unit);
}

// ---- citizens ----

bool ZVCPUGatherCitizenUnitsCount::ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry)
{
    return c != nullptr && zvcp::IsCitizenKind(*c) && ZVCPUMGatherUnitsScreenBase::ScreenPendingUnits(c, entry);
}

bool ZVCPUGatherCitizenUnitsCount::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    if (c == nullptr || !zvcp::IsCitizenKind(*c)) return false;
    const ZVComplexUnit* holder = unit->mHolder.Get();
    // A citizen inside a holder is left out when the holder's class carries the flag. A holder
    // without a class does not keep its citizen from being counted.
    if (holder != nullptr && holder->GetClass() != nullptr && holder->GetClass()->mClassFlags.Test(kFlagHolderKeepsOut))
        return false;
    return ZVCPUMGatherUnitsScreenBase::ScreenUnit(unit);
}

bool ZVCPUGatherCitizenUnitsCount::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    if (c == nullptr || group == nullptr || !zvcp::IsCitizenKind(*c)) return false;
    // Without a player or a primary unit the whole group is counted by its size, held citizens
    // included. Otherwise each unit goes through ScreenUnit, so a group of 8 with 3 in a flagged
    // holder adds 5. The result is then true even if no unit was counted.
    if (mPlayer == nullptr || mPlayer->GetPrimaryUnit() == nullptr) return ZVCPUMGatherUnitsScreenBase::ScreenUnitGroup(c, group);
    for (auto it = group->rbegin(); it != group->rend(); ++it) ScreenUnit(*it);
    return true;
}

// Land collection is on only when mCollectLand is exactly 1, while any non-zero mCollectSea turns
// on the sea side. A citizen class with both domain bits passes if either side is on.
bool ZVCPUGatherCitizenUnits::Passes(const ZVUnitClass& c) const
{
    return zvcp::IsCitizenKind(c) &&
           ((mCollectLand == 1 && HasDomain(c, kzvDomainLand)) || (mCollectSea != 0 && HasDomain(c, kzvDomainWater)));
}

// Pending entries are refused, so the pending count gets nothing from this screen and the unit
// count grows in step with mCitizens.
bool ZVCPUGatherCitizenUnits::ScreenPendingUnits(const ZVUnitClass*, const ZVCPStorageUnitType&) { return false; }

bool ZVCPUGatherCitizenUnits::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    if (c == nullptr || !Passes(*c)) return false;
    mCitizens.push_back(unit);
    return ZVCPUMGatherUnitsScreenBase::ScreenUnit(unit);
}

bool ZVCPUGatherCitizenUnits::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    if (c == nullptr || group == nullptr || !Passes(*c)) return false;
    mCitizens.insert(mCitizens.end(), group->begin(), group->end());
    return ZVCPUMGatherUnitsScreenBase::ScreenUnitGroup(c, group);
}

// ---- fighting units ----

bool ZVCPUGatherMilitaryUnits::ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry)
{
    if (c == nullptr || !PassesScreen(*c)) return false;
    // Each pending unit weighs either its population or 1. An entry of 3 units at population 2
    // adds 6 with mCountPopulation set, and 3 without it.
    const int32_t each = mCountPopulation != 0 ? zvcp::PopulationCost(mPlayer, *c) : 1;
    mPendingCount += int32_t(entry.mCount) * each;
    return true;
}

bool ZVCPUGatherMilitaryUnits::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    if (c == nullptr || !PassesScreen(*c)) return false;
    if (mCountPopulation != 0) {
        // The unit's own record is the most exact figure, then the player's record for the class,
        // then the class table.
        const ZVUnitClassUpgrade* stats = unit->GetStats();
        mUnitCount += stats != nullptr ? stats->mPopulation : zvcp::PopulationCost(mPlayer, *c);
    } else {
        ++mUnitCount;
    }
    // The second argument lets AddValues read the unit's own record for the maximum. The group
    // path below passes false.
    AddValues(*unit, true);
    if (mCollectUnits != 0) mUnits.push_back(unit);
    return true;
}

// One population figure, taken from the class, is applied to the whole group instead of asking
// each unit for its record as ScreenUnit does. The members are dereferenced without a check, so
// the list must not hold null pointers.
bool ZVCPUGatherMilitaryUnits::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    if (c == nullptr || group == nullptr || !PassesScreen(*c)) return false;
    const int32_t each = mCountPopulation != 0 ? zvcp::PopulationCost(mPlayer, *c) : 1;
    mUnitCount += int32_t(group->size()) * each;
    for (ZVComplexUnit* unit : *group) {
        AddValues(*unit, false);
        if (mCollectUnits != 0) mUnits.push_back(unit);
    }
    return true;
}

namespace {

// The maximum of the unit's own values, or of its class's for the player.
const ZVUnitClassUpgrade* RecordOf(const ZVComplexUnit& unit, bool own, const ZVPlayer* player)
{
    // A null result is normal and tells the caller to fall back on the class table's values.
    if (own && unit.GetStats() != nullptr) return unit.GetStats();
    return player != nullptr && unit.GetClass() != nullptr ? player->GetUnitClassUpgrade(unit.GetClass()->mId) : nullptr;
}

} // namespace

// Keeps two sums side by side, what the units could have at most and what they have now. A unit at
// 40 of 100 hit points adds 100 to the first and 40 to the second. The current value is read from
// the unit itself, whichever record gives the maximum.
template <ZVCPUnitValue kValue>
void ZVCPUGatherMilitaryUnitsUsingValue<kValue>::AddValues(const ZVComplexUnit& unit, bool own)
{
    const ZVUnitClassUpgrade* record = RecordOf(unit, own, mPlayer);
    const ZVUnitClass& c = *unit.GetClass();
    if constexpr (kValue == ZVCPUnitValue::Mana) {
        mMaximumValueSum += record != nullptr ? record->mMaxMana : c.mMaxMana;
        mCurrentValueSum += unit.mAbilityPoints;
    } else {
        mMaximumValueSum += record != nullptr ? record->mMaxHitPoints : c.mMaxHitPoints;
        mCurrentValueSum += unit.mHitPoints;
    }
}
// The body of AddValues is defined in this source file, so other files can link only against the
// values instantiated here. A new ZVCPUnitValue needs its own line.
template class ZVCPUGatherMilitaryUnitsUsingValue<ZVCPUnitValue::Mana>;
template class ZVCPUGatherMilitaryUnitsUsingValue<ZVCPUnitValue::Health>;

// ---- the most numerous class ----

bool ZVCPUGatherMostPopularUnitsCount::PassesScreen(const ZVUnitClass& c) const
{
    if (zvcp::IsCitizenKind(c) || c.mAttack < 1 || !(zvcp::BaseSpeed(c) > 0.0f) || !ZVCPIsCombatUnitClass(&c))
        return false;
    // Domains are asked in the order air, water, land and the first match decides. A class with
    // both the air and the water bit depends on mAllowAir alone, and a class with neither is
    // treated as land.
    if (HasDomain(c, kzvDomainAir)) return mAllowAir != 0;
    if (HasDomain(c, kzvDomainWater)) return mAllowSea != 0;
    return mAllowLand != 0;
}

bool ZVCPUGatherMostPopularUnitsCount::ScreenPendingUnits(const ZVUnitClass*, const ZVCPStorageUnitType&)
{
    // The search compares the sizes of whole class groups, so pending entries and single units
    // have no part in it.
    return false;
}

bool ZVCPUGatherMostPopularUnitsCount::ScreenUnit(ZVComplexUnit*) { return false; }

bool ZVCPUGatherMostPopularUnitsCount::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    // The size must be strictly greater than the best so far, so the first of two equal groups
    // stays: after sizes 4 and 7, another group of 7 is refused. The cheap size check also spares
    // the class test for groups that could not win.
    if (c == nullptr || group == nullptr || int32_t(group->size()) <= mBestCount || !PassesScreen(*c)) return false;
    mBestCount = int32_t(group->size());
    // Keeps a pointer to the caller's list and not a copy, so mBestEntry is usable only while that
    // list exists.
    mBestEntry = group;
    mBestClassID = c->mId;
    return true;
}

bool ZVCPUGatherMostPopularMarksmanshipUnit::PassesScreen(const ZVUnitClass& c) const
{
    return ZVCPUGatherMostPopularUnitsCount::PassesScreen(c) && c.mRange > 1.0f;
}

// ---- units of listed classes ----

bool ZVCPUGatherUnitsOfType::Passes(const ZVUnitClass& c) const
{
    // A class set replaces the id list entirely; mClassIDs is not consulted even when the set
    // lacks the class.
    if (mClassSet != nullptr) return mClassSet->ContainsUnitFast(uint32_t(c.mId));
    for (uint32_t id : mClassIDs)
        if (id == uint32_t(c.mId)) return true;
    return false;
}

bool ZVCPUGatherUnitsOfType::ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry)
{
    return c != nullptr && Passes(*c) && ZVCPUMGatherUnitsScreenBase::ScreenPendingUnits(c, entry);
}

bool ZVCPUGatherUnitsOfType::ScreenUnit(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = ClassOf(unit);
    if (c == nullptr || !Passes(*c)) return false;
    if (mCollectUnits != 0) mUnits.push_back(unit);
    return ZVCPUMGatherUnitsScreenBase::ScreenUnit(unit);
}

bool ZVCPUGatherUnitsOfType::ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group)
{
    // An empty group is refused here, unlike in the base, so true means that at least one unit was
    // added.
    if (c == nullptr || group == nullptr || group->empty() || !Passes(*c)) return false;
    if (mCollectUnits != 0) mUnits.insert(mUnits.end(), group->begin(), group->end());
    return ZVCPUMGatherUnitsScreenBase::ScreenUnitGroup(c, group);
}

bool ZVCPUGatherUnitsOfTypeAndTownAndContinent::ScreenPendingUnits(const ZVUnitClass* c,
                                                                   const ZVCPStorageUnitType& entry)
{
    if (c == nullptr || uint32_t(c->mId) != mClassID) return false;
    // Each matching entry overwrites the town and continent while the counts add up. After two
    // matches the count covers both, but the ids are those of the later one.
    mTownID = entry.mTownID;
    mContinentID = entry.mContinentID;
    return ZVCPUMGatherUnitsScreenBase::ScreenPendingUnits(c, entry);
}

// ---- citizens beyond the target ----

int32_t ZVCPCountExcessCitizens(ZVComputerPlayer& player, float& ratio, int32_t& citizens)
{
    // The result is the citizen count less the target share of the population limit, negative when
    // there are too few. With a limit of 200, 125 citizens and a share of 0.5, ratio is 0.625, the
    // target 100, citizens 125 and the result 25.
    ZVCPUGatherCitizenUnitsCount screen(&player, true, true);
    player.GetUnitManager().ForEachUnit(screen);
    const int32_t limit = player.GetPopulationLimit(false);
    // A limit of zero or less would make the division below meaningless. Both output values are
    // still written, so callers may read them on either path.
    if (limit <= 0) {
        ratio = 0.0f;
        citizens = 0;
        return 0;
    }
    const float l = float(limit);
    ratio = float(screen.GetTotal()) / l;
    const int32_t target = int32_t(std::ceil(l * player.GetParameters().mCitizenTargetCountPopLimitPercentage));
    citizens = int32_t(std::ceil(l * ratio));
    return citizens - target;
}

int32_t ZVCPCountExcessCitizensOnly(ZVComputerPlayer& player)
{
    float ratio = 0.0f;
    int32_t citizens = 0;
    return ZVCPCountExcessCitizens(player, ratio, citizens);
}

// ---- units to give up ----

namespace {

constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateGatherLong = 4026;
constexpr uint8_t kGoalExplore = 10;

// f32 arithmetic: s + |share x s|.
float Lessen(float s, float share) { return s + std::fabs(share * s); }

// Giving up a unit has to free population, so it must cost at least 1. It must also be alive and
// outside any holder, and have a class, which the callers rely on when they read GetClass()
// afterwards.
bool IsRemovable(const ZVComplexUnit& unit, const ZVPlayer* player)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || unit.mHitPoints < 1 || unit.mHolder.Get() != nullptr) return false;
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    return (stats != nullptr ? stats->mPopulation : zvcp::PopulationCost(player, *c)) >= 1;
}

} // namespace

int32_t ZVAIFOUnitsToKillScoringBase::ScoreCitizen(const ZVComplexUnit& unit) const
{
    // Idle is tested before the goal, so an idle citizen gets 10070 whatever goal it still holds.
    // Only a gatherer in state 4026 can score higher: on resource type 3 it reaches 10060 + 40 =
    // 10100. Building or repairing gives the lowest value, 9950.
    if (unit.GetStateCode() == kStateIdle) return 10070;
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal != nullptr && goal->GetType() == kzvGoalGather) {
        int32_t score = unit.GetStateCode() == kStateGatherLong ? 10060 : 10000;
        const auto* gather = dynamic_cast<const ZVUGGather*>(goal);
        // A goal of another class, or one without a resource, leaves the resource null and adds
        // nothing to the score.
        const ZVUnit* resource = gather != nullptr ? gather->GetResource() : nullptr;
        switch (resource != nullptr ? resource->mResourceType : 0) {
        case 2: score += 10; break;
        case 3: score += 40; break;
        case 4: score += 30; break;
        case 5: score += 15; break;
        case 6: score += 20; break;
        default: break;
        }
        return score;
    }
    if (goal != nullptr && goal->GetType() == kzvGoalBuildRepair) return 9950;
    return 10000;
}

// Starts from the negated cost, so dearer units score lower, and each reason to part with a unit
// moves the score towards zero. The steps compound: a cost of 100 starts at -100, exploring makes
// it -50, a researched node -17.5 and health below a fifth -5.25, which rounds up to -5.
int32_t ZVAIFOUnitsToKillScoringBase::ScoreByCost(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return 0;
    float s = -float(zvcp::CostValue(mPlayer, *c));
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal != nullptr && goal->GetType() == kGoalExplore && s != 0.0f) s = Lessen(s, 0.5f);
    const ZVTechTree* tree = mPlayer != nullptr ? mPlayer->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
    if (node != nullptr && node->mResearched != 0 && s < 0.0f) s = Lessen(s, 0.65f);
    const int32_t maximum = unit.GetMaxHitPoints();
    // Guards the division for units without maximum hit points. Only one health step applies: 10
    // of 100 takes the 0.7 share, while exactly 20 of 100 falls into the 0.35 band because the
    // comparison is strict.
    if (maximum > 0) {
        const float r = float(unit.mHitPoints) / float(maximum);
        if (r < 0.2f)
            s = Lessen(s, 0.7f);
        else if (r < 0.5f)
            s = Lessen(s, 0.35f);
    }
    return int32_t(std::ceil(s));
}

bool ZVAIFOUnitsToKillForMilitary::IsCandidate(const ZVComplexUnit& unit) const
{
    if (!IsRemovable(unit, mPlayer)) return false;
    // The citizen test comes before the transport test, so citizens depend on mCitizensToRemove
    // alone. The counters are only read here, so whoever removes a unit has to lower them.
    if (unit.mIsCitizen != 0) return mCitizensToRemove > 0;
    if (zvcp::IsTransport(*unit.GetClass())) return false;
    return mMilitaryToRemove > 0;
}

// Citizens score around 10000, while units scored by a positive cost come out at zero or below, so
// the two scales do not overlap.
int32_t ZVAIFOUnitsToKillForMilitary::Score(const ZVComplexUnit& unit) const
{
    if (unit.mIsCitizen != 0) return ScoreCitizen(unit);
    return zvcp::IsTransport(*unit.GetClass()) ? 0 : ScoreByCost(unit);
}

bool ZVAIFOUnitsToKillForNavalMaintenance::IsCandidate(const ZVComplexUnit& unit) const
{
    // Accepts citizens without the water domain bit, so sea citizens and all fighting units are
    // spared.
    return IsRemovable(unit, mPlayer) && unit.mIsCitizen != 0 && !HasDomain(*unit.GetClass(), kzvDomainWater) &&
           mCitizensToRemove > 0;
}

int32_t ZVAIFOUnitsToKillForNavalMaintenance::Score(const ZVComplexUnit& unit) const
{
    return unit.mIsCitizen != 0 ? ScoreCitizen(unit) : ScoreByCost(unit);
}

// ---- favourites ----

bool ZVAIFOUnitSelectionScreener::Screen(const ZVUnitClass&) { return false; }

namespace {

constexpr uint32_t kLandFavouriteExclusions = 115;
constexpr uint32_t kSeaFavouriteExclusions = 116;
constexpr uint32_t kAirFavouriteExclusions = 117;
constexpr uint32_t kFlagNoFavourite = 28;
constexpr int32_t kCategoryNoFavourite = 22;

bool KeptOutBySet(const ZVUnitClass& c, uint32_t set)
{
    // The set count is checked before the lookup, so an id past the end is not requested. A
    // missing or empty set keeps no class out.
    const ZVUnitSet* s = gUnitSetManager.GetUnitSetCount() > set ? gUnitSetManager.GetUnitSet(set) : nullptr;
    return s != nullptr && !s->IsEmpty() && gUnitSetManager.IsUnitInUnitSet(uint32_t(c.mId), set);
}

bool HasClassFlag(const ZVUnitClass& c, uint32_t flag)
{
    // A flag number beyond the width of the bit set reads as not set, instead of being passed to
    // Test().
    return flag < c.mClassFlags.GetBitCount() && c.mClassFlags.Test(flag);
}

bool FamilyIn(const ZVUnitClass& c, std::initializer_list<int32_t> families)
{
    return std::find(families.begin(), families.end(), zvcp::Family(c)) != families.end();
}

// What every domain asks alike: a fighter that moves and attacks, no hero,
// no transport, not barred from favourites. The class tables carry no
// special-action value, no not-for-favourites byte and no secondary
// category: they read as 0.
bool IsFavoriteFighter(const ZVUnitClass& c)
{
    return zvcp::BaseSpeed(c) != 0.0f && c.mAttack >= 1 && zvcp::Family(c) != zvcp::kFamilyHeroes &&
           !HasClassFlag(c, kFlagNoFavourite) && !zvcp::IsTransport(c) && c.mCategory != kCategoryNoFavourite;
}

const ZVTechTreeNode* PlayerNode(ZVComputerPlayer* player, int32_t id)
{
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    return tree != nullptr ? tree->GetNode(id) : nullptr;
}

} // namespace

// The three favourite tests differ in their barred families and their exclusion set. They do not
// check that the class belongs to the domain, so the caller must pick the right one, as Screen
// does at the end of this file.
bool ZVCPUSFavoriteUnitsScreen::IsFavoriteAirClass(const ZVUnitClass& c)
{
    return IsFavoriteFighter(c) && !FamilyIn(c, {3, 10, 16, 20, 28, 30}) && !KeptOutBySet(c, kAirFavouriteExclusions);
}

bool ZVCPUSFavoriteUnitsScreen::IsFavoriteSeaClass(const ZVUnitClass& c)
{
    return IsFavoriteFighter(c) && !FamilyIn(c, {3, 10, 13, 16, 20, 28, 30}) &&
           !KeptOutBySet(c, kSeaFavouriteExclusions);
}

bool ZVCPUSFavoriteUnitsScreen::IsFavoriteLandClass(const ZVUnitClass& c)
{
    if (!IsFavoriteFighter(c) || FamilyIn(c, {1, 3, 10, 13, 16, 20, 28, 30}) || KeptOutBySet(c, kLandFavouriteExclusions))
        return false;
    // A flying class judged as land must clear the air exclusions as well as the land ones.
    return !HasDomain(c, kzvDomainAir) || !KeptOutBySet(c, kAirFavouriteExclusions);
}

// Looser than the favourite tests, since no families are barred. Any domainFlag other than air or
// water is handled as land, including the extra air check for classes that fly.
bool ZVCPUSFavoriteUnitsScreen::IsStandardClass(const ZVUnitClass& c, int32_t domainFlag)
{
    if (!IsFavoriteFighter(c)) return false;
    if (domainFlag == kzvDomainAir) return !KeptOutBySet(c, kAirFavouriteExclusions);
    if (domainFlag == kzvDomainWater) return !KeptOutBySet(c, kSeaFavouriteExclusions);
    return !KeptOutBySet(c, kLandFavouriteExclusions) &&
           (!HasDomain(c, kzvDomainAir) || !KeptOutBySet(c, kAirFavouriteExclusions));
}

// The parameters run air, land, sea, while the fields are set in the order air, sea, land. All
// three are plain bools, so swapped arguments would compile without a warning. An epoch outside 0
// to 13 becomes 0, so 14 does not act as the latest epoch.
ZVAIFOFavoriteUnitScreener::ZVAIFOFavoriteUnitScreener(ZVComputerPlayer* player, bool air, bool land, bool sea,
                                                       int32_t epoch, int32_t window)
    : mPlayer(player), mEpoch(epoch >= 0 && epoch <= 13 ? epoch : 0), mEpochWindow(window),
      mAllowAir(air ? 1 : 0), mAllowSea(sea ? 1 : 0), mAllowLand(land ? 1 : 0)
{
}

bool ZVAIFOFavoriteUnitScreener::Screen(const ZVUnitClass& c)
{
    const int32_t e = c.mEpoch;
    // The window reaches backwards from mEpoch, both ends included. With mEpoch 5 and a window of
    // 2, epochs 3, 4 and 5 pass and 6 is refused as too late; a window of 0 leaves mEpoch alone.
    if (e > mEpoch || mEpoch - e > mEpochWindow) return false;
    if (zvcp::BaseSpeed(c) == 0.0f || c.mAttack < 1 || zvcp::IsCitizenKind(c)) return false;
    // Each class gets a single domain, with air before sea before land, and the same choice
    // selects the favourite test below.
    const bool air = HasDomain(c, kzvDomainAir), sea = !air && HasDomain(c, kzvDomainWater);
    if ((air ? mAllowAir : sea ? mAllowSea : mAllowLand) == 0) return false;
    // The player can make the class now and has, or can make, its producer.
    const ZVTechTreeNode* node = PlayerNode(mPlayer, c.mTechNodeId);
    // A null player has no node and stops here, which is why mPlayer can be dereferenced further
    // down.
    if (node == nullptr || node->mData == nullptr || node->mResearched != 0 || node->IsObsolete() ||
        !node->IsAvailable())
        return false;
    const ZVUnitClass* producer = ZVGetUnitClass(node->GetFirstActiveOfferingClass());
    const ZVTechTreeNode* producerNode = producer != nullptr ? PlayerNode(mPlayer, producer->mTechNodeId) : nullptr;
    if (producerNode == nullptr) return false;
    // A producer whose node is already researched or not available must exist at least once among
    // the player's units. One that is available and not yet researched passes without that count.
    if ((producerNode->mResearched != 0 || !producerNode->IsAvailable()) &&
        mPlayer->GetUnitManager().GetUnitCount(uint32_t(producer->mId)) < 1)
        return false;
    if (air) return ZVCPUSFavoriteUnitsScreen::IsFavoriteAirClass(c);
    if (sea) return ZVCPUSFavoriteUnitsScreen::IsFavoriteSeaClass(c);
    return ZVCPUSFavoriteUnitsScreen::IsFavoriteLandClass(c);
}
