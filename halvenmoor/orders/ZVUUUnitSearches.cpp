/*
 * Answers questions of place around units and tiles: the nearest footprint tile, the farms a
 * building reaches, the buildings that reach a farm, and a new target for an attacker. The farm
 * searches share one measure, square rings counted outward from a footprint, so that the search
 * from a building and the scan from a farm agree on reach. The target search gathers the units in
 * a square, puts them through a chain of tests and hands the first that passes to the goal. The
 * hook table is the one piece of state kept here; it is read afresh by every target search.
 */
#include "halvenmoor/orders/ZVUUUnitSearches.h"

#include <algorithm>
#include <limits>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUPlacementRings.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A unit without a class counts as one tile wide. The class's size is passed on as it stands, so
// callers that divide space by it clamp it to at least 1 themselves.
int32_t FootprintOf(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr ? c->mTileSize : 1;
}

} // namespace

// Has the plain function shape that the rectangle collectors take as their corner test, so its
// address can be handed to them below.
bool ZVUUTileWallPairClosed(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return ZVUUAreBothTilesWalled(x1, y1, x2, y2);
}

void ZVUUAppendTilesAroundSquareWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t size, ZVTileList& list,
                                            bool append)
{
    ZVUUAppendTilesAroundRectWithCorners(noWallCheck, x, y, size, size, list, append, &ZVUUTileWallPairClosed);
}

void ZVUUListTilesAroundSquareWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t size, ZVTileList& list)
{
    ZVUUListTilesAroundRectWithCorners(noWallCheck, x, y, size, size, list, &ZVUUTileWallPairClosed);
}

float ZVUUGetNearestFootprintTileToPoint(const ZVComplexUnit& unit, const GE3DPoint& point, int32_t& outX,
                                         int32_t& outY)
{
    const int32_t size = FootprintOf(unit);
    const int32_t tx = unit.GetTileX(), ty = unit.GetTileY();
    auto squared = [&](float x, float y, float z) {
        const float dx = x - point.GetX(), dy = y - point.GetY(), dz = z - point.GetZ();
        return dx * dx + dy * dy + dz * dz;
    };
    // Set ahead of the early return, so both outputs hold the unit's own tile whichever way the
    // method ends.
    outX = tx;
    outY = ty;
    if (size < 2) return squared(float(tx), float(ty), 0.0f);
    const ZVMap* map = ZVGetUnitServices().mMap;
    const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
    float best = std::numeric_limits<float>::max();
    // Walks the footprint column by column. A 2-wide unit at (10, 10) on flat ground at height 0,
    // asked about the point (11, 10, 0), measures 1, 2, 0 and 1, and so answers (11, 10) with
    // distance 0.
    for (int32_t i = tx; i < tx + size; ++i)
        for (int32_t j = ty; j < ty + size; ++j) {
            const float z = mesh != nullptr ? mesh->GetMeshZ(float(i), float(j)) : 0.0f;
            const float d = squared(float(i), float(j), z);
            // Strictly less, so that a later tile at the same distance does not replace an earlier
            // one.
            if (d < best) {
                best = d;
                outX = i;
                outY = j;
            }
        }
    return best;
}

float ZVUUGetNearestFootprintTile(const ZVComplexUnit& unit, int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    // The point is put at height 0 while the tiles of a wider footprint take their terrain height,
    // so that height counts in the result: a tile right under the point at height 3 gives 9, not
    // 0.
    return ZVUUGetNearestFootprintTileToPoint(unit, GE3DPoint(float(x), float(y), 0.0f), outX, outY);
}

float ZVUUDistanceSquaredBetweenUnits(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const float dx = a.mLocation.GetX() - b.mLocation.GetX(), dy = a.mLocation.GetY() - b.mLocation.GetY();
    return dx * dx + dy * dy;
}

void ZVUUForEachPlayerUnit(RTSPlayer* player, ZVUUUnitFunctor& functor, int32_t secondList)
{
    if (player == nullptr) return;
    // The unit is used again after ApplyToUnit returns, to look up its complex part, so a functor
    // may unlink it there but must not destroy it.
    auto visit = [&](RTSUnit& unit) {
        functor.ApplyToUnit(unit);
        if (const auto* simple = dynamic_cast<ZVUnit*>(&unit))
            if (ZVComplexUnit* full = simple->GetComplexUnit()) functor.ApplyToComplexUnit(*full);
    };
    for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr;) {
        // The next one first: the functor may take the unit out of the chain.
        RTSUnit* next = unit->GetNextInPlayer();
        visit(*unit);
        unit = next;
    }
    // The waiting units come after the whole chain. Their count is asked for again on every pass,
    // as the functor may change it, and empty places are skipped.
    if (secondList != 1) return;
    for (uint32_t i = 0; i < player->GetPendingUnitCount(); ++i)
        if (RTSUnit* unit = player->GetPendingUnit(i)) visit(*unit);
}

// Turns the farm search round: instead of looking for buildings near the unit, it asks of each of
// the player's buildings on which of its rings the unit's tile lies. Nothing is found for a unit
// without an owner or off the map, and out is then left as it was.
bool ZVUUScanSurroundingTiles(const ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& out)
{
    constexpr uint32_t kFarmGrowingAttribute = 55;
    const RTSPlayer* owner = unit.GetOwner();
    const int32_t x = unit.GetTileX(), y = unit.GetTileY();
    if (owner == nullptr || x == krtsNoTile || y == krtsNoTile) return false;
    const ZVUnitClass* own = unit.GetClass();
    const bool growsFarms = own != nullptr && own->mClassFlags.Test(kFarmGrowingAttribute);
    const int32_t reach = ZVUUGetSearchStepCount();
    // The buildings are taken from the player's units (a building is listed
    // on one tile only, so no tile walk around the unit could tell how far
    // its footprint reaches) and ordered by ring and id, not by the chain.
    struct Found {
        int32_t ring;
        ZVComplexUnit* building;
    };
    std::vector<Found> found;
    for (RTSUnit* u = owner->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        const auto* simple = dynamic_cast<ZVUnit*>(u);
        ZVComplexUnit* b = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        const ZVUnitClass* c = b != nullptr ? b->GetClass() : nullptr;
        // Dead buildings, those off the map and those no longer valid are passed over before their
        // ring is worked out, since the ring is computed from their tile.
        if (c == nullptr || !c->mClassFlags.Test(kFarmGrowingAttribute) || b->GetOwner() != owner ||
            b->mHitPoints < 1 || b->GetTileX() == krtsNoTile || b->GetTileY() == krtsNoTile || !b->GetIsValid())
            continue;
        const int32_t ring = ZVUUGetFarmSearchRing(*b, x, y);
        // Ring 0 means that the unit's tile lies inside the building's footprint, which is how a
        // building meets itself in this loop.
        if (ring > reach || (ring == 0 && !growsFarms)) continue;
        found.push_back({ring, b});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& l, const Found& r) {
        if (l.ring != r.ring) return l.ring < r.ring;
        return l.building->GetID() < r.building->GetID();
    });
    // out is added to, not cleared, so a caller may gather over several units. The search through
    // it keeps a building from being listed twice.
    for (const Found& f : found)
        if (std::find(out.begin(), out.end(), f.building) == out.end()) out.push_back(f.building);
    // Tells whether a building reaches the unit, which can be true even when out already held them
    // all and did not grow.
    return !found.empty();
}

ZVUUTargetAroundTileHooks& ZVGetTargetAroundTileHooks()
{
    // One table for the whole program, made on first use with every hook empty. It is handed out
    // by reference, so installing a hook changes all later searches.
    static ZVUUTargetAroundTileHooks hooks;
    return hooks;
}

bool ZVUUSearchUnitsAroundTile(const ZVUUUnitFilter& screen, ZVUGAttackUnit& goal, ZVComplexUnit& attacker,
                               int32_t tileX, int32_t tileY, int32_t radius, bool skipKindTest, bool refreshMarks)
{
    const ZVUUTargetAroundTileHooks& h = ZVGetTargetAroundTileHooks();
    ZVUnitList units;
    // The bounds go in as upper y, lower x, upper x, lower y: tile (20, 30) with radius 5 gives
    // 35, 15, 25, 25.
    const ZVUUTileRect rect{tileY + radius, tileX - radius, tileX + radius, tileY - radius};
    ZVUUCollectUnitsInRectFiltered(rect, units, screen, true);
    const RTSPlayer* own = attacker.GetOwner();
    const int32_t forced = h.mForceAttackCount != nullptr ? h.mForceAttackCount(attacker) : 0;
    for (ZVComplexUnit* c : units) {
        if (c == nullptr) continue;
        const ZVUnitClass* cc = c->GetClass();
        if (cc == nullptr) continue;
        const RTSPlayer* p = c->GetOwner();
        // Without the hook, or when the test is to be skipped, the kind is -1, which can't match
        // the kind turned away further down.
        const int32_t kind = skipKindTest || h.mTechNodeKind == nullptr ? -1 : h.mTechNodeKind(p, *cc);
        // Friends only when the attacker is told to attack them.
        if ((p == own || ZVGetStance(own, p) == 0) && (forced <= 0 || c == &attacker)) continue;
        if (h.mIsMounted != nullptr && h.mIsMounted(*c)) continue;
        // Units without an owner or of player 0 are left in peace unless they are already
        // attacking the attacker.
        if ((p == nullptr || p->GetPlayerNumber() == 0) && !ZVUUIsAttackingUnit(attacker, *c)) continue;
        if (kind == 6) continue;
        if (!ZVUUCanTargetClass(&attacker, cc)) continue;
        if (h.mHasWorkFlag != nullptr && h.mHasWorkFlag(*c)) continue;
        if (!ZVUUIsUnitVisibleToPlayer(*c, own, 1)) continue;
        if (h.mIsUntargetablePart != nullptr && h.mIsUntargetablePart(*cc, *c)) continue;
        // An installed hook decides alone; the attack value is looked at only when there is none.
        const bool canAttack = h.mCanAttack != nullptr ? h.mCanAttack(attacker, *c) : attacker.GetAttack() > 0.0f;
        if (!canAttack) continue;
        // Asked last, because with refreshMarks the question may touch the attacker's remembered
        // marks, and only a candidate that passed all else should do so.
        if (!attacker.mUnreachableTargets.empty() && attacker.IsRememberedUnreachable(*c, refreshMarks)) continue;
        // The search ends with the first switch, so the goal changes its target at most once per
        // call.
        ZVUUSwitchAttackTarget(attacker, goal, *c);
        return true;
    }
    return false;
}

int32_t ZVUUGetSearchStepCount()
{
    constexpr int32_t kFarmClass = 52;
    const ZVUnitClass* farm = ZVGetUnitClass(kFarmClass);
    const int32_t n = farm != nullptr ? farm->mTileSize : 0;
    // A footprint large enough to wrap the count is no farm's.
    return n > 3 && n <= 1024 ? n * n - 1 : 8;
}

// Finds the ring first, then the place on it. For step 12 ring 1 ends at step 8, so r is 2 and i
// is 12 - 1 - 8 = 3, on the first side: dx = -2 + 3 = 1, dy = -2.
ZVTilePoint ZVUUGetSearchStepTile(int32_t centreX, int32_t centreY, int32_t step)
{
    if (step < 1) return ZVTilePoint(centreX, centreY);
    // Ring r holds 8r steps and starts after the 4r(r - 1) of the rings inside.
    int64_t r = 1;
    while (4 * r * (r + 1) < step) ++r;
    const int32_t i = int32_t(step - 1 - 4 * r * (r - 1));
    const int32_t side = int32_t(2 * r), ring = int32_t(r);
    int32_t dx = 0, dy = 0;
    // Each side takes in the corner it starts from and leaves out the one it ends at, so no corner
    // is walked twice.
    if (i < side) {
        dx = -ring + i, dy = -ring;
    } else if (i < 2 * side) {
        dx = ring, dy = -ring + (i - side);
    } else if (i < 3 * side) {
        dx = ring - (i - 2 * side), dy = ring;
    } else {
        dx = -ring, dy = ring - (i - 3 * side);
    }
    return ZVTilePoint(centreX + dx, centreY + dy);
}

int32_t ZVUUGetFarmSearchRing(const ZVComplexUnit& unit, int32_t x, int32_t y)
{
    const int64_t size = std::max(FootprintOf(unit), 1);
    // The distance from v to the span low..high, 0 inside it. With size 3 and low 10 the span is
    // 10..12, so 8 gives 2, 11 gives 0 and 14 gives 2. The sums are done in 64 bits so that
    // far-off coordinates don't overflow.
    const auto gap = [size](int64_t v, int64_t low) {
        const int64_t high = low + size - 1;
        return v < low ? low - v : v > high ? v - high : int64_t(0);
    };
    // The larger of the two gaps makes the rings square, with their corners on the same ring as
    // their sides.
    const int64_t ring = std::max(gap(x, unit.GetTileX()), gap(y, unit.GetTileY()));
    return int32_t(std::min<int64_t>(ring, std::numeric_limits<int32_t>::max()));
}

ZVComplexUnit* ZVUUFindFarmNear(const ZVComplexUnit& unit, bool freeOnly, int32_t& ring)
{
    constexpr uint32_t kFarmAttribute = 53;
    const int32_t count = ZVUUGetSearchStepCount();
    if (ring < 1) ring = 1;
    const int32_t size = std::max(FootprintOf(unit), 1);
    ZVComplexUnit* found = nullptr;
    ZVTileList tiles;
    ZVUnitList units;
    // The step to the next ring also runs after a hit, before the loop test ends the search. That
    // leaves ring just past the one that answered, which ZVUUListFreeFarmsAround relies on.
    for (; ring <= count && found == nullptr; ++ring) {
        // The ring that many tiles out from the unit's footprint, corners
        // included: a building's farms lie around its sides, not its corner
        // tile.
        const int32_t out = ring - 1;
        // A 3-wide unit at (10, 10) on ring 2 gives out = 1, a square of side 5 from (9, 9), and
        // so the tiles with x or y at 8 or 14. ZVUUGetFarmSearchRing answers 2 for the same tiles;
        // the two must stay in step.
        ZVUUAppendTilesAroundRectWithCorners(true, unit.GetTileX() - out, unit.GetTileY() - out, size + 2 * out,
                                             size + 2 * out, tiles, false);
        for (const ZVTilePoint& t : tiles) {
            ZVUUCollectUnitsOnTile(t.x, t.y, units, true);
            for (ZVComplexUnit* f : units) {
                const ZVUnitClass* c = f != nullptr ? f->GetClass() : nullptr;
                if (c == nullptr || !c->mClassFlags.Test(kFarmAttribute) || f->mHitPoints < 1 ||
                    f->GetOwner() != unit.GetOwner() || f->GetTileX() == krtsNoTile || !f->GetIsValid())
                    continue;
                if (freeOnly) {
                    // A finished farm with nothing left is no work either.
                    const bool free = f->mConstructionComplete != 0
                                          ? gWorld.GetGathererCount(f) == 0 && f->mResourceAmount > 0
                                          : f->mWorkersAtWork == 0;
                    if (!free) continue;
                }
                found = f;
                break;
            }
            if (found != nullptr) break;
        }
    }
    return found;
}

std::vector<ZVComplexUnit*> ZVUUListFreeFarmsAround(const ZVComplexUnit& unit)
{
    std::vector<ZVComplexUnit*> farms;
    // The loop has no step of its own because the search moves ring on. Passing a copy instead
    // would find the same farm forever.
    for (int32_t ring = 1; ring <= ZVUUGetSearchStepCount();) {
        ZVComplexUnit* farm = ZVUUFindFarmNear(unit, true, ring);
        if (farm == nullptr) break;
        farms.push_back(farm);
    }
    return farms;
}
