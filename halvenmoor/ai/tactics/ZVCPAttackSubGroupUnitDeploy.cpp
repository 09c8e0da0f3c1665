// A sub-group member's deployment (siege units that switch forms, ships
// that lead the fleet), the tactics of units that carry contagions or a
// payload, and the helpers that lie with the member: distance orders of
// tiles and regions and the hill at a unit.

#include <cmath>
#include <cstdlib>
#include <map>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVFleeFromLocationScreens.h"
#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

using namespace zvcpsg;

namespace {

// The class set whose deployed form does not count as deployed.
constexpr uint32_t kNotDeployedSet = 466;
// The counterpart family that deploys only against aircraft.
constexpr uint32_t kAntiAirFamily = 13;
// The area effect that shields a tile against a player's contagions.
constexpr int32_t kShieldEffect = 3;
// The contagion bits in the order the member weighs them.
constexpr uint32_t kContagionOrder[] = {512u, 16u, 8u, 128u, 4u, 2u, 1u};

// Tests the water bit alone, so a class that moves on both land and water counts as a ship here.
// IsShip in the retreat code differs: it also requires that the land bit be clear.
bool IsShipClass(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainWater) != 0; }

// Looks the class up in the tech tree of the unit's own owner, not of the sub-group's player. An
// owner that is no ZVPlayer, a missing tree or an unknown node all give false, so callers need no
// checks of their own.
bool NodeAvailable(const ZVComplexUnit& unit, const ZVUnitClass& c)
{
    auto* owner = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(unit.GetOwner()));
    const ZVTechTreeNode* node =
        owner != nullptr && owner->GetTechTree() != nullptr ? owner->GetTechTree()->GetNode(c.mTechNodeId) : nullptr;
    return node != nullptr && node->IsAvailable();
}

// The unit stands in its deployed form: its class is the deployed one, or
// it is deployed or shows its packed state.
bool InDeployedForm(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    // A switch mode other than 0 in the pack record marks the deployed class. The two unit fields
    // are tested as well, so a unit can count as deployed while its class record still has mode 0.
    return (c != nullptr && ZVUUGetPackUnpackRecord(*c).mSwitchMode != 0) || unit.mDeployed != 0 ||
           unit.mPackedState != 0;
}

// The query runs at the tile of the first unit and looks for an effect opposed to the player of
// the second argument. The order matters: a carrier passes its enemy and its own owner, while a
// threatened unit passes itself and the enemy's owner. Without an owner the tile counts as
// unshielded.
bool IsShielded(const ZVComplexUnit& at, const RTSPlayer* against)
{
    return against != nullptr &&
           ZVIsAreaEffectOfTypeOpposedAtTile(kShieldEffect, at.GetTileX(), at.GetTileY(), against->GetPlayerIndex());
}

// The argument is a squared distance, so the steps lie at 5 and 9 tiles. A target 6 tiles away has
// 36 and earns 20; one exactly 5 tiles away has 25 and still earns 40.
float DistanceTerm(float d2) { return d2 <= 25.0f ? 40.0f : d2 <= 81.0f ? 20.0f : 5.0f; }

} // namespace

// Narrower than InDeployedForm: a unit whose class is in kNotDeployedSet reports false here even
// when its form is the deployed one.
bool ZVCPAttackSubGroupUnit::IsInDeployedState() const
{
    return mUnit != nullptr && InDeployedForm(*mUnit) && mUnit->GetClass() != nullptr &&
           !mUnit->GetClass()->IsInUnitSet(kNotDeployedSet);
}

// Does nothing when the unit is already in the wanted state, so repeated calls give no repeated
// orders. Otherwise the change needs a counterpart class whose tech node is available to the
// owner.
void ZVCPAttackSubGroupUnit::SetDeployed(bool wanted)
{
    if (mUnit == nullptr || mUnit->GetClass() == nullptr || mSubGroup == nullptr) return;
    if (wanted == IsInDeployedState()) return;
    const ZVUnitClass& own = *mUnit->GetClass();
    if (own.mPackUnpackClass == nullptr || !NodeAvailable(*mUnit, *own.mPackUnpackClass)) return;
    // Ships have no packing order here; the flagship designation takes its place, and no group is
    // built for it.
    if (IsShipClass(own)) {
        ZVUUDesignateFlagship(mUnit);
        return;
    }
    // The pack order works on a group, so the single unit is put in a temporary one. The unit is
    // taken out again before this method drops its reference, so that it does not stay a member of
    // a group that may end there.
    auto* group = new ZVGroup(mSubGroup->GetPlayer());
    group->ZVGroup::AddUnit(mUnit);
    // The class passed is the one the unit has now, before the switch. The last argument is 0 to
    // deploy and 1 to pack.
    ZVUUPackUnpackUnit(group, own.mId, wanted ? 0 : 1);
    group->RemoveUnit(mUnit);
    group->Dereference();
}

// Decides only and gives no order. The tests run from cheap to costly, and the random ones are
// reached just by a unit that has a living target in range and is not yet deployed. Ships and
// classes without a counterpart are turned down at once.
bool ZVCPAttackSubGroupUnit::ShouldDeploy()
{
    if (mUnit == nullptr || mUnit->GetClass() == nullptr || mSubGroup == nullptr) return false;
    const ZVUnitClass& own = *mUnit->GetClass();
    const ZVUnitClass* other = own.mPackUnpackClass;
    if (other == nullptr || IsShipClass(own)) return false;
    // With no living target the decision rests on two target counts: the first must be zero and
    // the second must not be. The tech node then has the last word.
    if (mTarget == nullptr || mTarget->mHitPoints <= 0) {
        if (CountAttackableTargets(true, false, false) != 0 || CountAttackableTargets(true, true, true) == 0)
            return false;
        return NodeAvailable(*mUnit, *other);
    }
    const float range = mUnit->GetRange();
    // Both sides are squared, which avoids a root. With a range of 12 a target at squared distance
    // 144 is still in reach, and one at 145 is not.
    if (SquaredDistance2D(*mUnit, *mTarget) > range * range) return false;
    // A unit that already stands deployed skips the random tests. Otherwise a new draw on a later
    // call could reverse the answer while nothing around the unit had changed.
    if (!InDeployedForm(*mUnit)) {
        const size_t members = mSubGroup->GetMembers().size();
        if (Draw() > 0.1f) {
            const float r2 = Draw();
            const size_t targets = mSubGroup->mPrimaryTargets.size();
            const float ratio = members != 0 ? float(targets / members) : 0.0f;
            if (!IsWoundedUnderAttack(0.2f + 0.42000002f * r2) && ratio <= 1.35f) return false;
        }
        if (members > 5) {
            const int32_t flagged = mSubGroup->CountFlaggedMembers();
            const float r3 = Draw();
            if (float(uint32_t(flagged) / members) >= 0.5f * r3 + 0.25f) return false;
        }
    }
    // An anti-air counterpart is pointless without something to shoot at, so the census must show
    // an air unit or a unit of family 33 before the class is accepted.
    if (ZVCPIClassFacts::AIFamily(*other) == kAntiAirFamily && mSubGroup->mTargetCensus.mAirCount == 0 &&
        mSubGroup->mTargetCensus.mAirFamily33Count == 0)
        return false;
    return NodeAvailable(*mUnit, *other);
}

bool ZVCPAttackSubGroupUnit::ShouldUndeploy() { return mUnit != nullptr && mUnit->mDeployed == 0 && !ShouldDeploy(); }

// Returns a unit to infect or to hit with the payload, or null. With best false the first suitable
// entry from the back of the list is returned without scoring. With best true all suitable entries
// are scored and the highest wins.
ZVComplexUnit* ZVCPAttackSubGroupUnit::FindSpreadTarget(bool best)
{
    if (mUnit == nullptr || mUnit->GetClass() == nullptr || mSubGroup == nullptr) return nullptr;
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    // Sorted from high to low, so the first entry is the best. Equal scores keep the order in
    // which they were inserted, which favours the entry nearer the back of the target list.
    std::multimap<float, ZVComplexUnit*, std::greater<float>> scores;
    // A carried contagion comes before a payload: an afflicted unit never reaches the second
    // branch, even when none of the targets can be infected.
    if (mUnit->mAfflictionFlags != 0) {
        for (size_t i = targets.size(); i-- > 0;) {
            ZVComplexUnit* e = TargetUnit(targets[i]);
            if (e == nullptr || IsShielded(*e, mUnit->GetOwner())) continue;
            // The loop goes on after a match, so a target open to two contagions is entered twice,
            // each time with a fresh draw, and has two chances at a high score.
            for (const uint32_t bit : kContagionOrder) {
                if ((mUnit->mAfflictionFlags & bit) == 0 || (e->mAfflictionFlags & bit) != 0 ||
                    !ZVCPContagionCanAffect(bit, *e))
                    continue;
                if (!best) return e;
                // Crowded targets pay most, since each neighbour adds 10. With 3 neighbours at 7
                // tiles the fixed part is 30 + 20 + 5 = 55, and a draw of 0.5 adds 10, giving 65.
                float s = 10.0f * float(targets[i].mNeighbourCount) + DistanceTerm(SquaredDistance2D(*mUnit, *e));
                s += 5.0f + 20.0f * Draw();
                scores.emplace(s, e);
            }
        }
    } else if (mUnit->GetClass()->mProjectileClass != nullptr) {
        for (size_t i = targets.size(); i-- > 0;) {
            ZVComplexUnit* e = TargetUnit(targets[i]);
            if (e == nullptr) continue;
            if (!best) return e;
            float s = 10.0f * float(targets[i].mNeighbourCount) + DistanceTerm(SquaredDistance2D(*mUnit, *e));
            s += 20.0f * Draw() + 5.0f;
            scores.emplace(s, e);
        }
    }
    return scores.empty() ? nullptr : scores.begin()->second;
}

// When no target is found the present one is kept, because the search comes before ClearTarget.
void ZVCPAttackSubGroupUnit::ApproachSpreadTarget(uint32_t)
{
    ZVComplexUnit* t = FindSpreadTarget(true);
    if (t == nullptr) return;
    ClearTarget();
    SetTarget(t);
    MoveToUnit(t, false, false);
}

// The limit v is compared with a squared distance, so a caller that means 6 tiles must pass 36.
bool ZVCPAttackSubGroupUnit::IsContagionThreatNear(float v)
{
    if (mUnit == nullptr || mSubGroup == nullptr || mSubGroup->mTargetCensus.mHasAfflictedUnit == 0) return false;
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    for (size_t i = targets.size(); i-- > 0;) {
        const ZVComplexUnit* e = TargetUnit(targets[i]);
        // The shelter that counts is the one over this unit's own tile, held against the enemy who
        // carries the contagion. FindSpreadTarget asks the same question the other way round.
        if (e == nullptr || e->mAfflictionFlags == 0 || IsShielded(*mUnit, e->GetOwner()) ||
            SquaredDistance2D(*mUnit, *e) > v)
            continue;
        for (const uint32_t bit : kContagionOrder)
            if ((e->mAfflictionFlags & bit) != 0 && (mUnit->mAfflictionFlags & bit) == 0 &&
                ZVCPContagionCanAffect(bit, *mUnit))
                return true;
    }
    return false;
}

// Squared distances sort in the same order as true ones. The strict comparison gives false both
// ways for equal distances, as the standard sorting algorithms require.
bool ZVCPByDistanceToTile::operator()(const U2DPoint<long>& a, const U2DPoint<long>& b) const
{
    return DistanceSquared(a, mTile) < DistanceSquared(b, mTile);
}

// The midpoint of the bounds can lie outside a bent region, so the region is asked for its closest
// tile to that point. Bounds from 10 to 15 give 12, as the division drops the half.
U2DPoint<long> ZVCPRegionReferenceTile(const ZVAIArea& region)
{
    const U2DRectangle<long>& r = region.GetBounds();
    return region.GetClosestTile(U2DPoint<long>((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// Both pointers must be valid. The reference tiles are worked out again in each comparison, so
// sorting many regions repeats that search.
bool ZVCPByRegionDistanceToTile::operator()(const ZVAIArea* a, const ZVAIArea* b) const
{
    return DistanceSquared(ZVCPRegionReferenceTile(*a), mTile) < DistanceSquared(ZVCPRegionReferenceTile(*b), mTile);
}

bool ZVCPByRegionDistanceToTileInPlace::operator()(const ZVAIArea& a, const ZVAIArea& b) const
{
    return ZVCPByRegionDistanceToTile{mTile}(&a, &b);
}

ZVAIHill* ZVCPAttackSubGroupUnit::GetHillAtUnit(const ZVComplexUnit& unit)
{
    return gAIContinentManager.GetHillAt(unit.GetTileX(), unit.GetTileY());
}

// ---- the objective ----

namespace {

// The move goal state and the land path-area groups.
constexpr int32_t kMoveState = 8000;
// The same group number that the flee screen reaches as kind 1 plus 1, so hills and flee points
// are held to one notion of land reach.
constexpr int kLandGroups = 2;
// Land units (class kind 5) pick a hill at most every 20 s, within 10 tiles.
constexpr int32_t kLandKind = 5;
constexpr uint32_t kRegionPickInterval = 20000;
constexpr long kHillSearchHalfSize = 10;

// Top is the larger y value. The edges are inclusive, so rectangles that share just a border row
// or column overlap.
bool Overlap(const U2DRectangle<long>& a, const U2DRectangle<long>& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

} // namespace

// Hills and other regions are looked up by separate calls, so the stored kind must be set together
// with the id. An id of 0 means that no region is set.
const ZVAIArea* ZVCPAttackSubGroupUnit::GetObjectiveRegion() const
{
    if (mObjective.mRegionID == 0) return nullptr;
    if (mObjective.mRegionKind == kzvAreaHill) return gAIContinentManager.GetHill(mObjective.mRegionID);
    return gAIContinentManager.FindArea(mObjective.mRegionID);
}

// Fills mObjective first, from the other member's unit if both are on the map, otherwise from the
// area, and then tries to move there. The objective stays set even when the method returns false.
bool ZVCPAttackSubGroupUnit::MoveToObjective(ZVCPAttackSubGroupUnit* member, const ZVAIArea* area)
{
    if (mUnit == nullptr || mSubGroup == nullptr) return false;
    const ZVComplexUnit* other = member != nullptr ? member->GetUnit() : nullptr;
    if (other != nullptr && other->GetTileX() != krtsNoTile && mUnit->mHitPoints > 0 &&
        mUnit->GetTileX() != krtsNoTile) {
        mObjective.SetFromUnit(other);
    } else {
        if (area == nullptr) return false;
        if (const auto* hill = dynamic_cast<const ZVAIHill*>(area)) {
            // The id stored must match the lookup in GetObjectiveRegion: hills go by their hill
            // id, everything else by its serial.
            mObjective.mRegionID = hill->mHillID;
            mObjective.mRegionKind = kzvAreaHill;
        } else {
            mObjective.mRegionID = area->GetSerial();
            mObjective.mRegionKind = area->GetKind();
        }
        mObjective.mPoint = ZVCPRegionReferenceTile(*area);
    }
    const uint16_t own = gAIContinentManager.GetRegionIDAt(mUnit->GetTileX(), mUnit->GetTileY());
    // A move is given only within one region. Region 0 is refused outright, because two tiles
    // without a region would otherwise compare as equal.
    if (own == 0 || gAIContinentManager.GetRegionIDAt(mObjective.mPoint.x, mObjective.mPoint.y) != own) return false;
    auto* goal = new ZVUGLocation(GE3DPoint(float(mObjective.mPoint.x), float(mObjective.mPoint.y), 0.0f), false,
                                  false, false, 0.0f, false, 0, false, false, false);
    // The sub-group keeps the goal when it accepts it. A refused goal still belongs to this method
    // and must be deleted.
    if (mSubGroup->GiveGoal(mUnit, goal, 0, kMoveState)) return true;
    delete goal;
    return false;
}

void ZVCPAttackSubGroupUnit::MoveToObjective(uint32_t) { MoveToObjective(nullptr, GetObjectiveRegion()); }

// Chooses a hill and records it, but gives no move; MoveToObjective later works out the point from
// the stored id and kind. Units with a range of 1 or less get no hill.
const ZVAIHill* ZVCPAttackSubGroupUnit::PickObjectiveHill(uint32_t now)
{
    if (mUnit == nullptr || mUnit->GetClass() == nullptr || mUnit->GetClass()->mKind != kLandKind ||
        now < mNextRegionPick || mUnit->GetRange() <= 1.0f || mUnit->GetTileX() == krtsNoTile)
        return nullptr;
    const long x = mUnit->GetTileX(), y = mUnit->GetTileY();
    const ZVAIHill* picked = nullptr;
    const float r = Draw();
    // A unit already on a hill is left where it is. The draw was taken before this test, so it is
    // used up whether or not the other conditions hold.
    if (r <= 0.6f && IsWoundedUnderAttack(1.0f) && GetHillAtUnit(*mUnit) == nullptr) {
        const uint16_t group = gAIContinentManager.GetPathAreaGroupAt(x, y, kLandGroups);
        // The values run top, left, right, bottom. A unit at 50, 40 gets 50, 40, 60, 30, a box of
        // 21 by 21 tiles.
        const U2DRectangle<long> box(y + kHillSearchHalfSize, x - kHillSearchHalfSize, x + kHillSearchHalfSize,
                                     y - kHillSearchHalfSize);
        std::vector<const ZVAIHill*> candidates;
        if (const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(x, y))
            for (size_t i = continent->mHillIDs.size(); i-- > 0;) {
                const ZVAIHill* hill = gAIContinentManager.GetHill(continent->mHillIDs[i]);
                if (hill == nullptr || !Overlap(hill->GetBounds(), box)) continue;
                const U2DPoint<long> at = ZVCPRegionReferenceTile(*hill);
                // A hill inside the box may still be cut off from the unit, so its reference tile
                // must lie in the same land group as the unit's tile.
                if (gAIContinentManager.GetPathAreaGroupAt(at.x, at.y, kLandGroups) == group)
                    candidates.push_back(hill);
            }
        // Both ends of the draw can come up, hence the size minus 1. The empty test keeps that
        // bound from becoming -1.
        if (!candidates.empty()) picked = candidates[size_t(DrawBetween(0, int32_t(candidates.size()) - 1))];
    }
    // The wait starts even when no hill was picked, so a failed search is not repeated for 20
    // seconds. Calls turned away at the top leave the time as it was.
    mNextRegionPick = now + kRegionPickInterval;
    if (picked != nullptr) {
        mObjective.mRegionID = picked->mHillID;
        mObjective.mRegionKind = kzvAreaHill;
    }
    return picked;
}

bool ZVCPAttackSubGroupUnit::IsMoveOutsideObjectiveArea()
{
    const ZVAIArea* region = GetObjectiveRegion();
    const ZVUnitGoal* goal = mUnit != nullptr ? mUnit->GetCurrentGoal() : nullptr;
    if (region == nullptr || mUnit->mWaypoints.size() <= 2 || goal == nullptr) return true;
    GE3DPoint p;
    goal->GetTargetPoint(p);
    // The target is rounded to the nearest tile: 12.4 becomes 12 and 12.5 becomes 13.
    return !region->ContainsTile(U2DPoint<long>(long(std::floor(p.GetX() + 0.5f)), long(std::floor(p.GetY() + 0.5f))));
}

// Takes a unit that can move on land from a continent that is not water to a tile of a
// neighbouring water continent. The result is true once a tile that fits was found and a move was
// tried.
bool ZVCPAttackSubGroupUnit::MoveIntoAdjacentWater()
{
    if (mUnit == nullptr || mSubGroup == nullptr || mUnit->GetClass() == nullptr || mUnit->GetTileX() == krtsNoTile)
        return false;
    const long x = mUnit->GetTileX(), y = mUnit->GetTileY();
    const uint16_t own = gAIContinentManager.GetRegionIDAt(x, y);
    const ZVAIContinent* continent = gAIContinentManager.GetContinent(own);
    if (continent == nullptr || continent->GetContinentKind() == kzvContinentWater ||
        (mUnit->GetClass()->mMovementDomain & kzvDomainLand) == 0)
        return false;
    // The tile is the centre of the water continent, and the distance is the squared one from the
    // unit to that centre.
    struct Water {
        U2DPoint<long> tile;
        long distance;
        uint16_t id;
    };
    std::vector<Water> waters;
    std::vector<uint16_t> adjacent;
    gAIContinentManager.GetAdjacentContinentIDs(own, adjacent);
    for (const uint16_t id : adjacent) {
        const ZVAIContinent* c = gAIContinentManager.GetContinent(id);
        if (c == nullptr || c->GetContinentKind() != kzvContinentWater) continue;
        const U2DPoint<long> at = gAIContinentManager.GetContinentCentre(id);
        waters.push_back({at, DistanceSquared(at, U2DPoint<long>(x, y)), id});
    }
    // A stable sort keeps waters at equal distance in the order in which they were found, so the
    // outcome does not depend on the library's sort.
    std::stable_sort(waters.begin(), waters.end(), [](const Water& a, const Water& b) { return a.distance < b.distance; });
    bool moved = false;
    for (size_t i = waters.size(); i-- > 0 && !moved;) {
        ZVTileList tiles;
        ZVUUCollectTilesInSquare(int32_t(waters[i].tile.x), int32_t(waters[i].tile.y), 4, true, tiles);
        // Shuffles the tiles in place: each one swaps with a random one at or before its own
        // position. Members sent to the same water are thus spread out.
        for (size_t k = 1; k < tiles.size(); ++k) std::swap(tiles[k], tiles[size_t(DrawBetween(0, int32_t(k)))]);
        for (size_t k = tiles.size(); k-- > 0;) {
            const long tx = long(tiles[k].x), ty = long(tiles[k].y);
            // The square around the centre can reach past the shore, so each tile must belong to
            // this very continent and admit this unit.
            if (gAIContinentManager.GetRegionIDAt(tx, ty) != waters[i].id ||
                !ZVUUCanUnitEnterTile(int32_t(tx), int32_t(ty), mUnit))
                continue;
            auto* goal = new ZVUGLocation(GE3DPoint(float(tx), float(ty), 0.0f), true, false, false, 0.0f, false, 0,
                                          false, false, false);
            if (!mSubGroup->GiveGoal(mUnit, goal, 0, kMoveState)) delete goal;
            moved = true;
            break;
        }
    }
    return moved;
}
