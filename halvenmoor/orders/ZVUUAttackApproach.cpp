/*
 * Decides where an attacker goes to strike its target and finds another target when it can't get
 * there. A ranged attacker gets a spot on a ring of tiles around the target, a melee attacker a
 * point at touching distance or on the surrounding tiles. When the melee search fails, the target
 * is remembered as unreachable, its linked parts or neighbouring units are tried, and the attack
 * goal is switched at once. A second search, driven by a screen object the caller passes in,
 * replaces the target of a given goal. Distances here are squared, so limits compared with them
 * must be squared too.
 */
#include "halvenmoor/orders/ZVUUAttackApproach.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

// Of the target search (whose header's tile rectangle is not the tile
// collectors' one).
bool ZVUUIsMeleeUnit(const ZVComplexUnit& unit);

namespace {

constexpr int32_t kStateCheckRange = 2013;
constexpr int32_t kGateKind = 25;

bool IsBuilding(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->IsBuilding(); }

float Distance2D(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    // Returns the square of the distance and ignores height: units 3 and 4 apart on the axes give
    // 25.
    const float dx = a.GetPosition3D().GetX() - b.GetPosition3D().GetX();
    const float dy = a.GetPosition3D().GetY() - b.GetPosition3D().GetY();
    return dx * dx + dy * dy;
}

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

ZVUGAttackUnit* AttackGoalOf(const ZVComplexUnit& unit)
{
    // Null when the unit has no goal or one of another kind.
    return dynamic_cast<ZVUGAttackUnit*>(unit.GetCurrentGoal());
}

// The first unit on the rings 0 .. rings around the tile, ring by ring in
// ring order and in each tile's list order, that is not the attacker or
// the old target, is hostile to the attacker and passes the screen.
ZVComplexUnit* SearchAroundTile(const ZVComplexUnit& attacker, const ZVComplexUnit& old, int32_t x, int32_t y,
                                int32_t rings, const ZVFOFindNewTargetNearOldTarget& screen)
{
    // The rings go outward, so a unit on an inner ring wins over one further out. Within a ring
    // the tile order decides, not the exact distance.
    for (int32_t r = 0; r <= rings; ++r) {
        ZVTileList ring;
        ZVUUCollectTileRing(x, y, r, ring);
        for (const ZVTilePoint& t : ring) {
            const RTSTile* tile = TileAt(t.x, t.y);
            if (tile == nullptr) continue;
            for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
                ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (u == nullptr || u == &attacker || u == &old || u->GetOwner() == attacker.GetOwner()) continue;
                if (screen.Test(*u)) return u;
            }
        }
    }
    return nullptr;
}

void SwitchCurrentGoal(ZVComplexUnit& attacker, ZVComplexUnit* target)
{
    ZVUGAttackUnit* goal = AttackGoalOf(attacker);
    // When nothing was found, or the unit is not attacking, its goal stays as it is.
    if (goal != nullptr && target != nullptr) ZVUUSwitchAttackTarget(attacker, *goal, *target);
}

} // namespace

ZVFOFindNewTargetNearOldTarget::ZVFOFindNewTargetNearOldTarget(const ZVComplexUnit& oldTarget, float radiusSquared)
    : mOldTarget(oldTarget), mRadiusSquared(radiusSquared), mOldTargetIsBuilding(IsBuilding(oldTarget) ? 1 : 0)
{
}

bool ZVFOFindNewTargetNearOldTarget::Test(const ZVComplexUnit& candidate) const
{
    if (candidate.mHitPoints < 1) return false;
    // A building may replace only a building, while a mobile unit may replace either.
    if (mOldTargetIsBuilding == 0 && IsBuilding(candidate)) return false;
    // The limit itself is outside: with 25 a candidate exactly 5 away is refused.
    return Distance2D(candidate, mOldTarget) < mRadiusSquared;
}

// Between model locations: a building wider than one tile stands on the
// corner tile of its footprint with its model location at the footprint's
// middle, and is reached alike from each of its sides.
float ZVUUGetDistanceToTargetSquared(ZVComplexUnit& unit, ZVComplexUnit& target)
{
    // A unit held by another is measured from its holder's location.
    const ZVComplexUnit* from = unit.mHolder.Get() != nullptr ? unit.mHolder.Get() : &unit;
    GE3DPoint aim;
    target.GetPosition(aim);
    // The target's position is the starting value that this lookup may refine. It gets a local
    // pointer, so nothing it does to that can change the caller's target.
    if (const auto aimAt = ZVGetWeaponServices().mGetAimPoint) {
        ZVComplexUnit* t = &target;
        aimAt(unit, t, aim, false);
    }
    const float dx = from->mLocation.GetX() - aim.GetX();
    const float dy = from->mLocation.GetY() - aim.GetY();
    return dx * dx + dy * dy;
}

// The old distance is taken once, here. Test measures from where the attacker stands when it is
// called, so a screen should be used before the attacker moves on.
ZVFOFindNewTargetInMeleeRange::ZVFOFindNewTargetInMeleeRange(ZVComplexUnit& attacker, ZVComplexUnit& oldTarget)
    : mAttacker(attacker), mOldDistanceSquared(ZVUUGetDistanceToTargetSquared(attacker, oldTarget)),
      mOldTargetIsBuilding(IsBuilding(oldTarget) ? 1 : 0)
{
}

bool ZVFOFindNewTargetInMeleeRange::Test(const ZVComplexUnit& candidate) const
{
    if (candidate.mHitPoints < 1) return false;
    if (mOldTargetIsBuilding == 0 && IsBuilding(candidate)) return false;
    // A candidate must be strictly nearer, so one equally far never replaces the old target. The
    // cast is needed because the distance function takes its units as non-const.
    return ZVUUGetDistanceToTargetSquared(mAttacker, const_cast<ZVComplexUnit&>(candidate)) < mOldDistanceSquared;
}

bool ZVUUFindNewTargetWithScreen(const ZVFOFindNewTargetScreenBase& screen, ZVUGAttackUnit& goal,
                                 ZVComplexUnit& attacker, int32_t tileX, int32_t tileY, int32_t window, bool chained,
                                 bool checkUnreachable)
{
    ZVComplexUnit* old = goal.GetTarget();
    // Tells whether a unit and the old target belong to one line of parents. The first walk climbs
    // from the unit to find the old target above it, the second climbs from the old target to find
    // the unit. The guards end both walks if the links form a loop.
    auto inOldChain = [&](const ZVComplexUnit& u) {
        if (old == nullptr) return false;
        const ZVComplexUnit* p = &u;
        for (int guard = 0; p != nullptr && guard < 1000; ++guard, p = p->mLinkedParent.Get())
            if (p == old) return true;
        p = old;
        for (int guard = 0; p != nullptr && guard < 1000; ++guard, p = p->mLinkedParent.Get())
            if (p == &u) return true;
        return false;
    };
    ZVComplexUnit* found = nullptr;
    for (int32_t r = 0; r <= window && found == nullptr; ++r) {
        ZVTileList ring;
        ZVUUCollectTileRing(tileX, tileY, r, ring);
        for (const ZVTilePoint& t : ring) {
            const RTSTile* tile = TileAt(t.x, t.y);
            if (tile == nullptr) continue;
            for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr && found == nullptr; node = node->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
                ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (u == nullptr || u == &attacker || u == old) continue;
                if (u->GetOwner() == attacker.GetOwner() || ZVIsFriendly(attacker.GetOwner(), u->GetOwner())) continue;
                if (checkUnreachable && attacker.IsRememberedUnreachable(*u, false)) continue;
                if (!screen.Test(*u)) continue;
                // Unless the caller allows it, another part of the same chain is no new target.
                if (!chained && inOldChain(*u)) continue;
                found = u;
            }
            if (found != nullptr) break;
        }
    }
    if (found == nullptr) return false;
    // Only the goal being carried out restarts the attack through the state handler. Any other
    // goal just gets the new target, and the attacker's state is left alone; its waypoints are
    // cleared in both cases.
    if (attacker.GetCurrentGoal() == &goal) {
        ZVUUSwitchAttackTarget(attacker, goal, *found);
    } else {
        goal.SetTarget(found);
        attacker.ClearWaypoints();
    }
    return true;
}

ZVFOLocationScreenEnsureContinentAndPathArea::ZVFOLocationScreenEnsureContinentAndPathArea(
    const ZVAIContinentManager& analysis, uint32_t mapWidth, uint16_t continent, uint16_t pathArea, bool mustBeKnown)
    : mAnalysis(analysis), mMapWidth(mapWidth), mContinent(continent), mPathArea(pathArea),
      mMustBeKnown(mustBeKnown ? 1 : 0)
{
}

uint16_t ZVFOLocationScreenEnsureContinentAndPathArea::AreaOf(int32_t x, int32_t y) const
{
    return mAnalysis.GetPathAreaIDAt(x, y);
}

bool ZVFOLocationScreenEnsureContinentAndPathArea::Test(int32_t x, int32_t y) const
{
    // Tested before the analysis is asked, so no lookup is made off the map. The one width bounds
    // both x and y.
    const bool onMap = x >= 0 && y >= 0 && uint32_t(x) < mMapWidth && uint32_t(y) < mMapWidth;
    if (mMustBeKnown != 0 && (!onMap || mAnalysis.GetRegionIDAt(x, y) == 0)) return false;
    // A continent or path area of 0 sets no condition. With both 0 and no need to be known, every
    // location passes, even one off the map.
    if (mContinent != 0 && (!onMap || mAnalysis.GetRegionIDAt(x, y) != mContinent)) return false;
    if (mPathArea != 0 && (!onMap || AreaOf(x, y) != mPathArea)) return false;
    return true;
}

// The group goes into the base's path area field, to be compared with the group id that this
// class's AreaOf reads.
ZVFOLocationScreenEnsureContinentAndPathOverlay::ZVFOLocationScreenEnsureContinentAndPathOverlay(
    const ZVAIContinentManager& analysis, uint32_t mapWidth, uint16_t continent, uint16_t group, bool mustBeKnown,
    bool secondGroup)
    : ZVFOLocationScreenEnsureContinentAndPathArea(analysis, mapWidth, continent, group, mustBeKnown),
      mSecondGroup(secondGroup ? 1 : 0)
{
}

uint16_t ZVFOLocationScreenEnsureContinentAndPathOverlay::AreaOf(int32_t x, int32_t y) const
{
    return mAnalysis.GetPathAreaGroupAt(x, y, mSecondGroup != 0 ? 2 : 1);
}

void ZVUUSwitchAttackTarget(ZVComplexUnit& attacker, ZVUGAttackUnit& goal, ZVComplexUnit& target)
{
    // The target is replaced before the handler runs, so that the handler already sees the new
    // one.
    if (goal.GetTarget() != &target) goal.ReplaceUnit(goal.GetTarget(), &target, false);
    attacker.ClearWaypoints();
    attacker.SetState(kStateCheckRange);
    // The handler runs inside this call, so the attacker's state, goal and waypoints may differ
    // when it returns.
    attacker.RunStateHandler();
}

void ZVUURetargetNearOldTarget(ZVComplexUnit& attacker, ZVComplexUnit& oldTarget)
{
    // This comes first because the climb along the chain below can meet the old target again and
    // must refuse it.
    attacker.RememberUnreachable(oldTarget);
    const bool chained = oldTarget.mLinkedParent.Get() != nullptr || oldTarget.mLinkedChild.Get() != nullptr;
    if (!chained) {
        // The radius is squared: candidates must lie within five tiles of the old target.
        const ZVFOFindNewTargetNearOldTarget screen(oldTarget, 25.0f);
        SwitchCurrentGoal(attacker,
                          SearchAroundTile(attacker, oldTarget, oldTarget.GetTileX(), oldTarget.GetTileY(), 2, screen));
        return;
    }
    // The last attached part, then up the chain by parents; neither the
    // last part nor the root is tried. The walks are bounded by a visited
    // list, so a looped chain ends.
    std::vector<const ZVComplexUnit*> seen{&oldTarget};
    // With parts A, B, C, D from root to end and C the old target, this walk ends at D. The climb
    // then refuses C as unreachable and takes B if it is alive and not remembered. Otherwise it
    // stops at A, which becomes the centre of a search for other units.
    ZVComplexUnit* last = &oldTarget;
    while (ZVComplexUnit* next = last->mLinkedChild.Get()) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        last = next;
    }
    ZVComplexUnit* root = last;
    // The list starts afresh, because the climb passes through parts the first walk has already
    // noted.
    seen.assign({last});
    for (ZVComplexUnit* part = last->mLinkedParent.Get(); part != nullptr; part = part->mLinkedParent.Get()) {
        if (std::find(seen.begin(), seen.end(), part) != seen.end()) break;
        seen.push_back(part);
        // Set before the break, so that the root is known even though it is not tried as a target.
        root = part;
        if (part->mLinkedParent.Get() == nullptr) break;
        if (part->mHitPoints > 0 && !attacker.IsRememberedUnreachable(*part, false)) {
            SwitchCurrentGoal(attacker, part);
            return;
        }
    }
    ZVComplexUnit* centre = root;
    if (oldTarget.GetClass() != nullptr && oldTarget.GetClass()->mKind == kGateKind) {
        ZVComplexUnit* first = root->mLinkedChild.Get();
        // The nearer of the root and its first child becomes the centre; at equal distance it is
        // the child.
        if (first != nullptr && !(Distance2D(*root, attacker) < Distance2D(*first, attacker))) centre = first;
    }
    const ZVFOFindNewTargetNearOldTarget screen(oldTarget, 25.0f);
    // The rings lie around the centre, but the screen still measures its five tiles from the old
    // target.
    SwitchCurrentGoal(attacker, SearchAroundTile(attacker, oldTarget, centre->GetTileX(), centre->GetTileY(), 1, screen));
}

void ZVUUComputeAttackApproachPoint(ZVComplexUnit& attacker, ZVComplexUnit& target, GE3DPoint& out)
{
    const ZVUnitClass* c = attacker.GetClass();
    // Without a class the out point stays as the caller passed it.
    if (c == nullptr) return;
    if (ZVUUIsMeleeUnit(attacker)) {
        if (ZVUUIsWithinMeleeReach(attacker, target, -1.0f)) {
            // Its own position as the destination means the attacker can strike from where it
            // stands.
            out = attacker.GetPosition3D();
            return;
        }
        // A small or moving target is met at one of the eight points
        // around it, a tower or a wall on the nearest free tile around it
        // (corners included, on the attacker's side of a wall or gate). A
        // short weapon's reach on a building is taken from its footprint's
        // middle less half its size: it does not reach a building wider than
        // one tile from a corner tile, and meets it at the middle of a side.
        const ZVUnitClass* tc = target.GetClass();
        const bool sides = tc != nullptr && tc->IsBuilding() && tc->mTileSize > 1;
        // A copy is used because a failed search may write the target's position into it, and the
        // caller's point must then stay unchanged. It starts from the out point so that the height
        // is kept when the search sets only x and y.
        GE3DPoint point = out;
        if (sides ? ZVUUFindApproachPointAround(attacker, target, point)
                  : ZVUUFindMeleeApproachPoint(attacker, target, point)) {
            out = point;
            return;
        }
        // This may switch the goal and run the state handler before returning. The out point is
        // not written, so it says nothing about the new target.
        ZVUURetargetNearOldTarget(attacker, target);
        return;
    }
    const float range = attacker.GetRange();
    // The attacker's own radius extends its reach.
    const float reach = range + c->GetRadius();
    if (Distance2D(attacker, target) <= reach * reach) {
        out = attacker.GetPosition3D();
        return;
    }
    const ZVUnitClass* tc = target.GetClass();
    const float size = tc != nullptr ? float(std::max(tc->mTileSize, 1)) : 1.0f;
    // The ring lies at about half the range, less half the target's size. Range 8 and size 3 give
    // 6.5, cut to 6 and halved to ring 3. A short range against a large target can go below zero
    // and is raised to ring 0, the target's own tile.
    int32_t ring = int32_t(range - 0.5f * size) / 2;
    if (ring < 0) ring = 0;
    ZVTileList tiles;
    ZVUUCollectTileRing(target.GetTileX(), target.GetTileY(), ring, tiles);
    const int32_t ax = attacker.GetTileX(), ay = attacker.GetTileY();
    // Nearest to the attacker first, so the first tile with room is also the shortest way; tiles
    // equally far keep the ring's order.
    ZVStableMergeSort(tiles, [ax, ay](const ZVTilePoint& a, const ZVTilePoint& b) {
        const int64_t da = int64_t(a.x - ax) * (a.x - ax) + int64_t(a.y - ay) * (a.y - ay);
        const int64_t db = int64_t(b.x - ax) * (b.x - ax) + int64_t(b.y - ay) * (b.y - ay);
        return da < db;
    });
    for (const ZVTilePoint& t : tiles) {
        if (!ZVUUCanUnitEnterTile(t.x, t.y, &attacker)) continue;
        GE3DPoint spot(0, 0, 0);
        if (ZVUUFindFreeSpotInTile(&attacker, *c, target.GetTileX(), target.GetTileY(), 1, t.x, t.y, false, spot,
                                   nullptr, c->GetRadius())) {
            out = spot;
            return;
        }
    }
    // With no room anywhere on the ring, the attacker is sent towards the target itself. Unlike
    // the melee branch, this one does not look for another target.
    out = target.GetPosition3D();
}
