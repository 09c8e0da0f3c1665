/*
 * Picks the unit that another unit attacks of its own accord, by testing and scoring the units
 * around it. ZVUUFindAutoTarget chooses by weapon type between two searches: one over an area,
 * which feeds units to ZVUUTargetSearch::Consider, and one that walks the world's unit list
 * outwards from the unit. Both put a candidate through a chain of tests, rank what is left with
 * ScoreOf and keep the best. Both also note unreachable candidates on the attacker, and later
 * searches skip those. Hostility, visibility, line of fire, to-hit factors and weights come
 * through the replaceable functions in gServices, which all searches share.
 */
#include "halvenmoor/orders/ZVUUTargetSearch.h"

#include "halvenmoor/orders/ZVUUInfluence.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

float SquaredDistance2(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

// Null until ZVSetAttackTargetOf is called. Until then ZVUUIsAttackingUnit answers false for every
// pair, so the attacked-by bonus is not given and units of player 0 are not picked.
ZVAttackTargetOf gAttackTargetOf = nullptr;

// Compares owner pointers, so two units without an owner are not hostile to each other.
bool DefaultHostile(const RTSPlayer* of, const RTSPlayer* towards) { return of != towards; }
bool Always(const ZVComplexUnit&, const ZVComplexUnit&) { return true; }

// Free unless walls or high ground block it; a class that skips the test
// always has it free.
bool LineOfFireClear(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate)
{
    const ZVCreationHooks& hooks = ZVGetCreationHooks();
    const ZVUnitClass* c = attacker.GetClass();
    if (c != nullptr && hooks.mSkipsLineOfFire != nullptr && hooks.mSkipsLineOfFire(*c)) return true;
    // The blocking wall and tile are required outputs of the call; here just the yes or no counts.
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    return !ZVUUFindLineOfFireBlock(attacker, candidate, wall, x, y);
}
// Adapts ZVUUCanReachFiringPosition to the service's signature and drops the firing position it
// finds.
bool Reachable(ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    int32_t x = 0, y = 0;
    return ZVUUCanReachFiringPosition(unit, target, x, y);
}
int32_t WorldInfluence(uint32_t player, const ZVTargetArea& rect) { return ZVUUCountEnemyInfluenceInArea(player, rect); }
uint32_t NoAttackers(const ZVComplexUnit&) { return 0; }

// A class with this weapon type is sent to the unit list search by ZVUUFindAutoTarget, and the
// area search skips its enemy influence check for it.
constexpr int32_t kListSearchWeapon = 60;
constexpr int32_t kSpecialSearcherClass = 1385;
constexpr int32_t kInRangeOnlyClass = 781;
constexpr int32_t kNavalKind = 4;
constexpr int32_t kSubmergedHunterArmour = 33;

// The class's weapon type; class 1385 fires its projectile class's.
int32_t WeaponTypeOf(const ZVUnitClass& c)
{
    if (c.mId == kSpecialSearcherClass && c.mProjectileClass != nullptr) return c.mProjectileClass->mAmmunitionType;
    return c.mAmmunitionType;
}

// The family table at (candidate armour, attacker weapon); 0 outside it and
// for a candidate its class says cannot be targeted.
float FamilyToHit(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate)
{
    const ZVUnitClass* a = attacker.GetClass();
    const ZVUnitClass* c = candidate.GetClass();
    if (a == nullptr || c == nullptr || !c->IsTargetable()) return 0.0f;
    const int32_t weapon = WeaponTypeOf(*a);
    // A 0 from here removes the candidate altogether, since both searches drop a factor that is
    // not above zero.
    if (c->mUnitType < 0 || weapon < 0 || size_t(c->mUnitType) >= ZVFamilyTable::GetRowCount()) return 0.0f;
    return ZVFamilyTable::Get(size_t(c->mUnitType), size_t(weapon));
}

// The live units whose tile lies in the rectangle, in id order, or nearest
// to the attacker first (ties by id).
void EnumerateLiveUnits(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance)
{
    std::vector<ZVComplexUnit*> units;
    for (ZVComplexUnit* u : ZVComplexUnit::GetLiveUnits()) {
        if (u == &search.GetAttacker() || !u->GetIsValid() || u->mHitPoints < 1) continue;
        // All four edges are inclusive: a rectangle from 12 to 28 covers 17 tiles. mTop is the
        // smaller y here.
        if (u->GetTileX() < rect.mLeft || u->GetTileX() > rect.mRight || u->GetTileY() < rect.mTop ||
            u->GetTileY() > rect.mBottom)
            continue;
        units.push_back(u);
    }
    // Sorting by id first makes the order independent of the live list. The distance sort below is
    // stable, so units equally far away keep their id order.
    ZVStableMergeSort(units, [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    if (byDistance) {
        float ax = 0, ay = 0;
        search.GetAttacker().GetPosition2D(ax, ay);
        ZVStableMergeSort(units, [ax, ay](const ZVComplexUnit* a, const ZVComplexUnit* b) {
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            a->GetPosition2D(x1, y1);
            b->GetPosition2D(x2, y2);
            return SquaredDistance2(ax, ay, x1, y1) < SquaredDistance2(ax, ay, x2, y2);
        });
    }
    for (ZVComplexUnit* u : units) {
        // Asked before each unit, so that nothing more is offered once a good enough target has
        // ended the search.
        if (search.IsDone()) return;
        search.Consider(u);
    }
}

// The world's unit grid once the units stand on a map (the world keeps it
// as they appear, move, die and go); before that, the live units.
void EnumerateDefault(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance)
{
    if (ZVGetUnitServices().mMap != nullptr)
        ZVUUEnumerateRegionCells(search, rect, byDistance);
    else
        EnumerateLiveUnits(search, rect, byDistance);
}

ZVTargetSearchServices MakeDefaults()
{
    // The searches accept a null entry, with different effects: without mIsHostile, mIsVisible,
    // mLineOfFireClear or mCanReachFiringPosition the test counts as passed, while without
    // mToHitFactor every factor is 0 and without mGetWeights no search runs, so no target is
    // found.
    ZVTargetSearchServices s;
    s.mEnumerateCandidates = &EnumerateDefault;
    s.mEnemyInfluence = &WorldInfluence;
    s.mIsHostile = &DefaultHostile;
    s.mIsVisible = &Always;
    s.mLineOfFireClear = &LineOfFireClear;
    s.mCanReachFiringPosition = &Reachable;
    s.mToHitFactor = &FamilyToHit;
    s.mAttackerCount = &NoAttackers;
    s.mGetWeights = &ZVGetTargetingWeights;
    return s;
}

ZVTargetSearchServices gServices = MakeDefaults();

// A unit without an owner counts as player 0, so both searches treat it like nature's units.
uint32_t PlayerNumber(const ZVComplexUnit& u) { return u.GetOwner() != nullptr ? u.GetOwner()->GetPlayerNumber() : 0; }

int32_t FootprintSize(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mTileSize : 1; }


// A count above zero lifts the hostility test in both searches and the enemy influence check in
// the area search. Without the hook it is 0.
int32_t ForcedAttackCount(const ZVComplexUnit& attacker)
{
    const ZVUUTargetAroundTileHooks& h = ZVGetTargetAroundTileHooks();
    return h.mForceAttackCount != nullptr ? h.mForceAttackCount(attacker) : 0;
}

bool HasWorkFlag(const ZVComplexUnit& u)
{
    const ZVUUTargetAroundTileHooks& h = ZVGetTargetAroundTileHooks();
    return h.mHasWorkFlag != nullptr && h.mHasWorkFlag(u);
}

bool IsUntargetablePart(const ZVUnitClass& c, const ZVComplexUnit& u)
{
    const ZVUUTargetAroundTileHooks& h = ZVGetTargetAroundTileHooks();
    return h.mIsUntargetablePart != nullptr && h.mIsUntargetablePart(c, u);
}

bool CanAttack(const ZVComplexUnit& attacker, const ZVComplexUnit& target)
{
    // Without the hook, a unit with an attack above zero can attack any target.
    const ZVUUTargetAroundTileHooks& h = ZVGetTargetAroundTileHooks();
    return h.mCanAttack != nullptr ? h.mCanAttack(attacker, target) : attacker.GetAttack() > 0.0f;
}

// The full unit a world-list entry stands for.
ZVComplexUnit* FullUnitOf(RTSUnit* entry)
{
    auto* simple = dynamic_cast<ZVUnit*>(entry);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

bool IsHostile(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate)
{
    return gServices.mIsHostile == nullptr || gServices.mIsHostile(attacker.GetOwner(), candidate.GetOwner());
}

// The score of a candidate that is not of the preferred class (step 3 of
// the search), d2 its squared distance.
int32_t ScoreOf(const ZVTargetingWeights& w, const ZVComplexUnit& attacker, const ZVComplexUnit& candidate,
                float d2, float scaledRangeSq, int32_t attackRounded, float attackerSpeed, float candidateSpeed,
                float factor)
{
    // The proximity part falls with the squared distance: with a weight of 100, a candidate 2
    // tiles away (d2 = 4) gains 25 and one 5 tiles away (d2 = 25) gains 4.
    int32_t score = 0;
    if (ZVUUIsAttackingUnit(attacker, candidate)) score += w.mAttackedByTargetBonus;
    if (d2 <= scaledRangeSq) score += w.mInRangeBonus;
    // Both attacks are compared as rounded numbers: 4.4 against 4.6 is 4 against 5 and earns the
    // bonus, while 4.6 against 5.4 is 5 against 5 and does not.
    if (Round(candidate.GetAttack()) < attackRounded) score += w.mWeakerTargetBonus;
    if (candidateSpeed < attackerSpeed) score += w.mSlowerTargetBonus;
    // Adds to the slower bonus: a standing candidate earns both when the attacker can move, and
    // just this one when the attacker cannot.
    if (candidateSpeed == 0.0f) score += w.mImmobileTargetBonus;
    // A candidate on the attacker's own spot would divide by zero.
    score += Round(float(w.mProximityWeight) / std::max(d2, 1e-4f));
    score += Round(float(w.mToHitWeight) * factor);
    return score;
}

// The grid scan's side of a search: every unit it accepts goes to Consider
// and is not listed.
class RegionFeed final : public ZVUUTargetCandidateSearch {
public:
    explicit RegionFeed(ZVUUTargetSearch& search) : mSearch(search), mForced(ForcedAttackCount(search.GetAttacker()))
    {
    }
    const ZVComplexUnit& GetSearcher() const override { return mSearch.GetAttacker(); }
    int32_t GetFriendlyFireCount() const override { return mForced; }
    bool Accepts(ZVComplexUnit& unit) override
    {
        mSearch.Consider(&unit);
        // False does not mean that the unit was turned down. Consider has already recorded it if
        // it is the best so far, and the false keeps it out of the collector's list.
        return false;
    }
    bool IsSatisfied() const override { return mSearch.IsDone(); }
    // Taken from the physics step count, so searches within one step share the same seed. It is 0
    // when there is no physics thread.
    uint32_t GetShuffleSeed() const override { return gPhysicsThread != nullptr ? gPhysicsThread->GetStepCount() : 0; }

private:
    // A reference to the caller's search, so the feed must not outlive it.
    // ZVUUEnumerateRegionCells keeps it as a local for one scan.
    ZVUUTargetSearch& mSearch;
    int32_t mForced = 0;
};

} // namespace

void ZVUUEnumerateRegionCells(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance)
{
    RegionFeed feed(search);
    // Filled by position in the order bottom, left, right, top, which differs from the left, top,
    // right, bottom order used to build a ZVTargetArea. Swapping two values would still compile.
    const ZVUUTileRect tiles{rect.mBottom, rect.mLeft, rect.mRight, rect.mTop};
    ZVUnitList unused;
    // The nearest-first scan measures from the attacker's exact position, the plain scan starts at
    // the tile of the search's origin.
    if (byDistance) {
        float x = 0, y = 0;
        search.GetAttacker().GetPosition2D(x, y);
        ZVUUCollectTargetCandidatesByDistance(x, y, tiles, unused, feed);
    } else {
        ZVUUCollectTargetCandidates(int32_t(search.GetOriginX()), int32_t(search.GetOriginY()), tiles, unused, feed);
    }
}

// Tells whether the unit can hit the target from where it is or from the end of a short path. The
// outputs hold a firing position only if a path was searched and found; the true answers before
// that leave them at 0, 0.
bool ZVUUCanReachFiringPosition(ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t& outX, int32_t& outY)
{
    constexpr uint32_t kFiringPathKind = 11;
    constexpr long kMaximumSteps = 35;
    // A target that stands on no tile has no goal to search for. This return comes before the
    // outputs are cleared, so they keep the caller's values.
    if (target.GetTileX() == krtsNoTile || target.GetTileY() == krtsNoTile) return false;
    // A carried unit is measured from its carrier's tile.
    const ZVComplexUnit* carrier = unit.mHolder.Get();
    const int32_t startX = carrier != nullptr ? carrier->GetTileX() : unit.GetTileX();
    const int32_t startY = carrier != nullptr ? carrier->GetTileY() : unit.GetTileY();
    int32_t goalX = target.GetTileX(), goalY = target.GetTileY();
    // For a target larger than one tile the goal is the footprint tile nearest to the start, not
    // the target's own tile.
    if (FootprintSize(target) > 1) ZVUUGetNearestFootprintTile(target, startX, startY, goalX, goalY);
    const float range = unit.GetRange();
    // The floor of 2 is the squared distance to a diagonal neighbour (1 + 1). A unit with range 1
    // could otherwise not strike diagonally; with range 5 the value is 25.
    const float reachSq = std::max(range * range, 2.0f);
    outX = outY = 0;
    const ZVUnitClass* c = unit.GetClass();
    // Units that cannot move, or whose domain mask has neither of the bits in 6, get true without
    // a path search.
    if (c == nullptr || c->mMaxVelocity == 0.0f || (c->GetMovementDomainMask() & 6u) == 0) return true;
    if (ZVUUGetDistanceToTargetSquared(unit, const_cast<ZVComplexUnit&>(target)) <= reachSq) return true;
    // Tested after the range check, so a carried unit or target still passes when it is already
    // close enough, but no path is searched for it.
    if (unit.mHolder.Get() != nullptr || target.mHolder.Get() != nullptr) return false;
    const ZVAITerrainView* map = gPathManager.GetTerrainView();
    // Nothing to search on: nothing stands in the way either.
    if (map == nullptr) return true;
    if (startX == krtsNoTile || startY == krtsNoTile) return false;
    const float sight = unit.GetLineOfSight();
    const long margin = 2 * long(std::ceil(sight > reachSq ? sight : reachSq));
    const long last = std::max(map->GetWidth() - 1, 0L);
    auto clamp = [last](long v) { return std::min(std::max(v, 0L), last); };
    const long left = clamp(std::min<long>(startX, goalX) - margin), right = clamp(std::max<long>(startX, goalX) + margin);
    // Here top is the larger y, the reverse of ZVTargetArea.
    const long bottom = clamp(std::min<long>(startY, goalY) - margin), top = clamp(std::max<long>(startY, goalY) + margin);
    const long dx = long(goalX) - startX, dy = long(goalY) - startY;
    // Caps the cost of the search. With range 1 and sight 4 the margin is 8: a goal 3 tiles away
    // gives 2 * max(8, 9) = 18 steps, one 5 tiles away gives 2 * 25 = 50, cut to 35.
    const long steps = std::min(2 * std::max(margin, dx * dx + dy * dy), kMaximumSteps);
    // The modifier gets the root of reachSq as its radius, so it uses the same floor as the other
    // range checks, about 1.41 for a range of 1.
    auto* modifier = new ZVAIBPGModifierEnemyIsAttackableByUnit(map, &gAIContinentManager, &unit,
                                                                const_cast<ZVComplexUnit*>(&target), std::sqrt(reachSq));
    std::vector<U2DPoint<long>> path;
    gPathManager.FindPathNow(&unit, *map, U2DPoint<long>(startX, startY), U2DPoint<long>(goalX, goalY),
                             U2DRectangle<long>(top, left, right, bottom), path, kFiringPathKind, steps, modifier);
    // Gives up this function's hold on the modifier, so it must come after FindPathNow and the
    // pointer must not be used below.
    modifier->Dereference();
    if (path.empty()) return false;
    // The path is stored from its far end: the firing position.
    outX = int32_t(path.front().x);
    outY = int32_t(path.front().y);
    // The end of the path is measured again, since a path may stop short of the target. With range
    // 5 and a goal at (13, 14), an end at (10, 10) gives 9 + 16 = 25 and passes, while (9, 10)
    // gives 32 and fails.
    const float fx = float(outX - goalX), fy = float(outY - goalY);
    return fx * fx + fy * fy <= reachSq;
}

// A class that is no priest kind and has a conversion rate of 0 is refused at once. For the rest
// the class's CanConvertUnit decides, and its busy answer is ignored.
bool ZVUUCanUseSpecialAttack(const ZVComplexUnit& unit, const ZVComplexUnit* candidate)
{
    if (candidate == nullptr) return false;
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || (c->mIsPriestKind == 0 && c->mConversionRate == 0.0f)) return false;
    bool busy = false;
    return c->CanConvertUnit(unit, *candidate, busy);
}

// Hands out the live table, so a change takes effect with the next call made through it and lasts
// until ZVResetTargetSearchServices puts the defaults back.
ZVTargetSearchServices& ZVGetTargetSearchServices() { return gServices; }
void ZVResetTargetSearchServices() { gServices = MakeDefaults(); }

void ZVSetAttackTargetOf(ZVAttackTargetOf reader) { gAttackTargetOf = reader; }

// Fills one record per attack mode, and the row number is the mode. A false answer can leave the
// first records already written, so callers must not use `out` then.
bool ZVGetTargetingWeights(std::array<ZVTargetingWeights, 3>& out)
{
    if (ZVAIUnitTargetingTable::GetRowCount() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        std::array<int32_t, 10> v{};
        if (!ZVAIUnitTargetingTable::GetRow(i, v)) return false;
        // Columns are matched to the fields by position, so the field order of ZVTargetingWeights
        // must follow the table's.
        out[i] = ZVTargetingWeights{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    }
    return true;
}

// Uses the class's range, not the unit's own GetRange. A unit without a class is not melee.
bool ZVUUIsMeleeUnit(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mRange <= 1.0f; }

// The candidate is the one attacking: true when its current goal is an attack and that goal's
// target is this very unit.
bool ZVUUIsAttackingUnit(const ZVComplexUnit& unit, const ZVComplexUnit& candidate)
{
    const ZVUnitGoal* goal = candidate.GetCurrentGoal();
    if (goal == nullptr || goal->GetType() != kzvGoalAttackUnit || gAttackTargetOf == nullptr) return false;
    return gAttackTargetOf(goal) == &unit;
}

// Reads the attacker's sight, speed, range and attack once, so a search object fits one search and
// does not notice later changes to them.
ZVUUTargetSearch::ZVUUTargetSearch(ZVComplexUnit& attacker, float originX, float originY, float rangeFactor,
                                   const std::array<ZVTargetingWeights, 3>& weights)
    : mOriginX(originX), mOriginY(originY), mAttacker(attacker), mWeights(weights)
{
    mSight = attacker.GetLineOfSight();
    mSpeed = attacker.GetMaxVelocity();
    mRange = attacker.GetRange();
    mScaledRange = mRange * rangeFactor;
    mScaledRangeSq = mScaledRange * mScaledRange;
    const float minimum = attacker.GetClass() != nullptr ? attacker.GetClass()->mMinRange : 0.0f;
    mMinRangeSq = minimum * minimum;
    // The greater of scaled range and sight: range 6 with factor 1.5 gives 9, which beats a sight
    // of 8, so candidates up to a squared distance of 81 pass.
    mReach = std::max(mScaledRange, mSight);
    mReachSq = mReach * mReach;
    // Selects the weight record: 0 for melee, 1 when the range lies within sight, 2 when it
    // exceeds it. The unscaled range is compared, so rangeFactor does not change the mode.
    mMode = ZVUUIsMeleeUnit(attacker) ? 0 : (mRange <= mSight ? 1 : 2);
    mAttackRounded = Round(attacker.GetAttack());
    mOriginTileX = int32_t(originX);
    mOriginTileY = int32_t(originY);
    mImmobile = mSpeed == 0.0f;
}

// Runs one candidate through the tests and makes it the best if it passes all of them. The path
// search comes last, so it is spent just on a candidate that would otherwise win.
void ZVUUTargetSearch::Consider(ZVComplexUnit* candidate)
{
    if (candidate == nullptr || candidate == &mAttacker || mDone) return;
    const ZVUnitClass* cc = candidate->GetClass();
    const ZVUnitClass* ac = mAttacker.GetClass();
    if (cc == nullptr || ac == nullptr) return;
    // Only enemies are offered.
    if (ForcedAttackCount(mAttacker) <= 0 && !IsHostile(mAttacker, *candidate)) return;
    // 1. Units standing in several cells count once.
    if (FootprintSize(*candidate) > 1) {
        if (std::find(mSeen.begin(), mSeen.end(), candidate) != mSeen.end()) return;
        mSeen.push_back(candidate);
    }
    // 2. Within reach of the attacker (or of the origin).
    float fromX = mOriginX, fromY = mOriginY;
    // When the search starts on the attacker's own tile, distances run from its exact position;
    // otherwise an attacker at x 10.6 would be measured from 10.
    if (mOriginTileX == mAttacker.GetTileX() && mOriginTileY == mAttacker.GetTileY())
        mAttacker.GetPosition2D(fromX, fromY);
    float cx = 0, cy = 0;
    candidate->GetPosition2D(cx, cy);
    const float d2 = SquaredDistance2(fromX, fromY, cx, cy);
    if (d2 > mReachSq) return;
    // 3. Nature only when it attacks us.
    if (PlayerNumber(*candidate) == 0 && !ZVUUIsAttackingUnit(mAttacker, *candidate)) return;
    // 4. Walls are no automatic targets.
    if (cc->mClassFlags.Test(26)) return;
    // 5, 6. A class the attacker may take on, not at work.
    if (!ZVUUCanTargetClass(&mAttacker, cc) || HasWorkFlag(*candidate)) return;
    // 7. Visible to the attacker's player.
    if (gServices.mIsVisible != nullptr && !gServices.mIsVisible(mAttacker, *candidate)) return;
    // 8. No untargetable part.
    if (IsUntargetablePart(*cc, *candidate)) return;
    // 9. A submerged attacker leaves ships alone unless it hunts them.
    if (cc->mKind == kNavalKind && mAttacker.IsSubmerged() && ac->mUnitType != kSubmergedHunterArmour) return;
    // 10. Carried or garrisoned units are out of reach.
    if (candidate->mHolder.Get() != nullptr) return;
    // 11. A priest takes what it can convert or attack.
    if (ac->mIsPriestKind != 0 && !ZVUUCanUseSpecialAttack(mAttacker, candidate) && !CanAttack(mAttacker, *candidate))
        return;
    // 12. Found unreachable a moment ago.
    if (!mAttacker.mUnreachableTargets.empty() && mAttacker.IsRememberedUnreachable(*candidate, false)) return;
    // 13. Range limits and the to-hit factor.
    const float factor = gServices.mToHitFactor != nullptr ? gServices.mToHitFactor(mAttacker, *candidate) : 0.0f;
    // A unit that cannot move cannot close in, so sight does not help it: with range 5 and sight
    // 8, a candidate at d2 = 36 is within reach but is dropped. One at exactly 25 is dropped too.
    if (mImmobile && mMode == 1 && d2 >= mScaledRangeSq) return;
    if (d2 < mMinRangeSq) return;
    if (factor <= 0.0f) return;
    // 14. The line of fire.
    if (gServices.mLineOfFireClear != nullptr && !gServices.mLineOfFireClear(mAttacker, *candidate)) return;
    // 15. Class 781 only when already in range of a projectile thrower.
    if (cc->mId == kInRangeOnlyClass && ac->mProjectileClass != nullptr && !mAttacker.IsInAttackRange(*candidate, false))
        return;

    const ZVTargetingWeights& w = mWeights[size_t(mMode)];
    bool preferred = false;
    int32_t score = 0;
    // A preferred class is taken without comparing scores and is stored with score 0. If the
    // search goes on after it, a later candidate that scores above 0 replaces it.
    if (cc->mId == w.mPreferredTargetClass) {
        preferred = true;
    } else {
        score = ScoreOf(w, mAttacker, *candidate, d2, mScaledRangeSq, mAttackRounded, mSpeed,
                        candidate->GetMaxVelocity(), factor);
        // An equal score does not replace the best, so the order in which units are offered
        // decides ties.
        if (score <= mBestScore) return;
    }
    // A candidate already in attack range needs no path. One that fails is remembered on the
    // attacker, so that step 12 can spare the path search next time.
    if (!mAttacker.IsInAttackRange(*candidate, false) && gServices.mCanReachFiringPosition != nullptr &&
        !gServices.mCanReachFiringPosition(mAttacker, *candidate)) {
        mAttacker.RememberUnreachable(*candidate);
        return;
    }
    mBest = candidate;
    mBestScore = score;
    const uint32_t aiming = gServices.mAttackerCount != nullptr ? gServices.mAttackerCount(*candidate) : 0;
    // Ends the search early, but not on a candidate that three or more units already aim at. That
    // one stays the best so far while others still get a chance to beat it.
    if (aiming < 3 && (preferred || score >= w.mGoodEnoughScore)) mDone = true;
}

ZVComplexUnit* ZVUUFindAutoTargetInArea(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return nullptr;
    const float sight = unit.GetLineOfSight();
    const float scaled = unit.GetRange() * rangeFactor;
    // Rounded up so that the square covers the whole reach: 7.5 gives 8, and tile 20 then spans 12
    // to 28.
    const int32_t r = int32_t(std::ceil(scaled > sight ? scaled : sight));
    const ZVTargetArea rect{tileX - r, tileY - r, tileX + r, tileY + r};
    // Class 1385 may have no attack of its own, because its weapon is taken from its projectile
    // class.
    if (unit.GetAttack() == 0.0f && c->mId != kSpecialSearcherClass) return nullptr;
    // A cheap way out before any unit is looked at: no enemy influence in the rectangle means no
    // search. A forced attacker skips it, since it may also pick units that are not hostile.
    if (WeaponTypeOf(*c) != kListSearchWeapon && ForcedAttackCount(unit) <= 0 && gServices.mEnemyInfluence != nullptr &&
        gServices.mEnemyInfluence(PlayerNumber(unit), rect) < 1)
        return nullptr;
    return ZVUUSearchTargetsInRegions(unit, rect, tileX, tileY, rangeFactor);
}

ZVComplexUnit* ZVUUSearchTargetsInRegions(ZVComplexUnit& unit, const ZVTargetArea& rect, int32_t tileX,
                                          int32_t tileY, float rangeFactor)
{
    if (unit.GetClass() == nullptr) return nullptr;
    std::array<ZVTargetingWeights, 3> weights;
    // Without the three weight records there is nothing to rank by.
    if (gServices.mGetWeights == nullptr || !gServices.mGetWeights(weights)) return nullptr;
    float ox = float(tileX), oy = float(tileY);
    const bool melee = ZVUUIsMeleeUnit(unit);
    // A carried ranged unit searches from its carrier's tile, while a melee unit keeps the tile it
    // was given.
    if (const ZVComplexUnit* holder = unit.mHolder.Get(); holder != nullptr && !melee) {
        ox = float(holder->GetTileX());
        oy = float(holder->GetTileY());
    }
    ZVUUTargetSearch search(unit, ox, oy, rangeFactor, weights);
    // Melee units are offered the nearest candidates first, so among equal scores the nearer one
    // wins.
    if (gServices.mEnumerateCandidates != nullptr) gServices.mEnumerateCandidates(search, rect, melee);
    return search.GetBest();
}

// Walks the world's unit list both ways from the unit instead of scanning map cells. It repeats
// most of Consider's tests in its own lambda, so a change to a targeting rule usually has to be
// made in both places.
ZVComplexUnit* ZVUUFindAutoTargetInUnitList(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor)
{
    const ZVUnitClass* ac = unit.GetClass();
    if (ac == nullptr || unit.GetAttack() == 0.0f) return nullptr;
    std::array<ZVTargetingWeights, 3> weights;
    if (gServices.mGetWeights == nullptr || !gServices.mGetWeights(weights)) return nullptr;
    const float sight = unit.GetLineOfSight();
    const float speed = unit.GetMaxVelocity();
    const float range = unit.GetRange();
    const float scaledRange = range * rangeFactor;
    // Both squares are whole numbers in this search.
    const float scaledRangeSq = float(int32_t(scaledRange * scaledRange));
    const float minRange = ac->mMinRange;
    const float minRangeSq = minRange * minRange;
    const float reach = std::max(scaledRange, sight);
    // The cut to a whole number trims the edge: a reach of 8.5 gives 72.25, stored as 72, so a
    // unit at a squared distance of 72.1 is left out.
    const float reachSq = float(int32_t(reach * reach));
    // Used for ending the walk, not for accepting units: with reach 8 it is 144, so a side ends at
    // the first entry more than 12 tiles away in x.
    const float reachPlus4Sq = (reach + 4.0f) * (reach + 4.0f);
    const int32_t mode = ZVUUIsMeleeUnit(unit) ? 0 : (range <= sight ? 1 : 2);
    const int32_t attackRounded = Round(unit.GetAttack());
    const bool immobile = speed == 0.0f;
    const bool forced = ForcedAttackCount(unit) > 0;
    const ZVTargetingWeights& w = weights[size_t(mode)];
    const ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();

    float fromX = float(tileX), fromY = float(tileY);
    if (tileX == unit.GetTileX() && tileY == unit.GetTileY()) unit.GetPosition2D(fromX, fromY);

    ZVComplexUnit* best = nullptr;
    // Low enough that a candidate with a negative score can still become the best.
    int32_t bestScore = -100000;
    bool done = false;
    // The verdict on one entry: false ends the search at once (a preferred
    // class), true goes on.
    auto consider = [&](ZVComplexUnit& c) {
        const ZVUnitClass* cc = c.GetClass();
        if (cc == nullptr || &c == &unit) return true;
        if (!forced && !IsHostile(unit, c)) return true;
        if (PlayerNumber(c) == 0 && !ZVUUIsAttackingUnit(unit, c)) return true;
        if (hooks.mTechNodeKind != nullptr && hooks.mTechNodeKind(c.GetOwner(), *cc) == 6) return true;
        if (!ZVUUCanTargetClass(&unit, cc) || HasWorkFlag(c)) return true;
        if (c.mHitPoints <= 0) return true;
        if (gServices.mIsVisible != nullptr && !gServices.mIsVisible(unit, c)) return true;
        if (IsUntargetablePart(*cc, c)) return true;
        if (ac->mIsPriestKind != 0 && !ZVUUCanUseSpecialAttack(unit, &c) && !CanAttack(unit, c)) return true;
        if (!unit.mUnreachableTargets.empty() && unit.IsRememberedUnreachable(c, false)) return true;
        float cx = 0, cy = 0;
        c.GetPosition2D(cx, cy);
        const float d2 = SquaredDistance2(fromX, fromY, cx, cy);
        if (d2 > reachSq) return true;
        const float factor = gServices.mToHitFactor != nullptr ? gServices.mToHitFactor(unit, c) : 0.0f;
        if (immobile && mode == 1 && d2 >= scaledRangeSq) return true;
        if (d2 < minRangeSq || factor <= 0.0f) return true;
        if (gServices.mLineOfFireClear != nullptr && !gServices.mLineOfFireClear(unit, c)) return true;
        // The first preferred unit that passes the tests wins outright. Unlike in Consider,
        // neither its reachability nor the number of units aiming at it is asked.
        if (cc->mId == w.mPreferredTargetClass) {
            best = &c;
            return false;
        }
        // An entry off the world's list has no speed.
        const float candidateSpeed = c.GetWorldLink() != nullptr ? c.GetMaxVelocity() : 0.0f;
        const int32_t score = ScoreOf(w, unit, c, d2, scaledRangeSq, attackRounded, speed, candidateSpeed, factor);
        if (score <= bestScore) return true;
        if (gServices.mCanReachFiringPosition != nullptr && !gServices.mCanReachFiringPosition(unit, c)) {
            unit.RememberUnreachable(c);
            return true;
        }
        best = &c;
        bestScore = score;
        // Still returns true below; the walk sees the flag and stops. The false return is kept for
        // the preferred class.
        if (score >= w.mGoodEnoughScore) done = true;
        return true;
    };
    // Looks at x alone, so ending a side at its first far entry relies on the list being ordered
    // by tile x.
    auto beyond = [&](const RTSUnit* entry) {
        const float dx = float(entry->GetTileX()) - float(tileX);
        return dx * dx > reachPlus4Sq;
    };
    RTSUnit* forward = unit.GetNextInWorld();
    RTSUnit* backward = unit.GetPreviousInWorld();
    // Takes one entry from each side in turn, so neighbours on both sides are seen before distant
    // ones. A side that has ended is set to null and the other goes on alone.
    while (!done && (forward != nullptr || backward != nullptr)) {
        if (forward != nullptr) {
            if (beyond(forward)) {
                forward = nullptr;
            } else {
                // Entries that stand for no full unit are stepped over. A false from consider
                // means that best is the preferred unit.
                if (ZVComplexUnit* c = FullUnitOf(forward); c != nullptr && !consider(*c)) return best;
                forward = forward->GetNextInWorld();
            }
        }
        // Without this check one more entry from the other side could still replace the good
        // enough target.
        if (done) break;
        if (backward != nullptr) {
            if (beyond(backward)) {
                backward = nullptr;
            } else {
                if (ZVComplexUnit* c = FullUnitOf(backward); c != nullptr && !consider(*c)) return best;
                backward = backward->GetPreviousInWorld();
            }
        }
    }
    return best;
}

// Searches around the unit's own tile at its plain range (factor 1). A unit without a class goes
// to the area search, which returns null for it.
ZVComplexUnit* ZVUUFindAutoTarget(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->mAmmunitionType == kListSearchWeapon)
        return ZVUUFindAutoTargetInUnitList(unit, unit.GetTileX(), unit.GetTileY(), 1.0f);
    return ZVUUFindAutoTargetInArea(unit, unit.GetTileX(), unit.GetTileY(), 1.0f);
}
