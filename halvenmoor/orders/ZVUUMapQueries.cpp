/*
 * Answers where a unit's footprint lies, which path area a tile belongs to for a given searcher,
 * and whether a unit can get to a target. The footprint calls share one box calculation, fed by
 * occupied tiles or by a planned heading. The area key lets an open gate pass as part of the
 * searcher's own area. The reach test settles simple cases first and only then asks the path
 * manager for a route between subsectors.
 */
#include "halvenmoor/orders/ZVUUMapQueries.h"

#include <algorithm>

#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kGateKind = 25;
constexpr int32_t kGateClosedState = 15001;

int32_t SideOf(const ZVUnitClass* c) { return c != nullptr && c->mTileSize > 0 ? c->mTileSize : 1; }

// The maxima are exclusive. A third tile stretches the box along the footprint: side 1 at (5, 5)
// with a third tile (5, 7) gives y from 5 to 8.
void Bounds(int32_t x, int32_t y, const ZVTilePoint* third, int32_t side, int32_t& minX, int32_t& maxX,
            int32_t& minY, int32_t& maxY)
{
    minX = x;
    maxX = x + side;
    minY = y;
    maxY = y + side;
    if (third == nullptr) return;
    minX = std::min(minX, third->x);
    maxX = std::max(maxX, third->x + side);
    minY = std::min(minY, third->y);
    maxY = std::max(maxY, third->y + side);
}

uint16_t AreaIDAt(long x, long y)
{
    const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(x, y);
    return area != nullptr ? area->mPathAreaID : 0;
}

// Whether an open gate on (x, y) joins the searcher's area.
bool JoinsThroughGate(int32_t x, int32_t y, uint16_t searcherArea)
{
    // 0 also stands for a tile without an area, so it would match empty ground.
    if (searcherArea == 0) return false;
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy) {
            if (AreaIDAt(long(x) + dx, long(y) + dy) != searcherArea) continue;
            if (dx == 0 || dy == 0) return true;
            // A diagonal neighbour counts only when a straight neighbour beside it is in the area
            // too, so areas do not join across a bare corner.
            if (AreaIDAt(long(x) + dx, y) == searcherArea || AreaIDAt(x, long(y) + dy) == searcherArea) return true;
        }
    return false;
}

bool IsOpenGate(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    // Every state but the closed one counts as open.
    return c != nullptr && c->mKind == kGateKind && u.GetStateCode() != kGateClosedState;
}

} // namespace

void ZVUUGetFootprintBounds(const ZVComplexUnit& unit, int32_t& minX, int32_t& maxX, int32_t& minY, int32_t& maxY)
{
    ZVTileList tiles;
    ZVUUCollectOccupiedTiles(unit, tiles);
    // With fewer than three tiles the box is just the square of the unit's side.
    Bounds(unit.GetTileX(), unit.GetTileY(), tiles.size() >= 3 ? &tiles[2] : nullptr, SideOf(unit.GetClass()), minX,
           maxX, minY, maxY);
}

void ZVUUGetFootprintBoundsAt(const ZVUnitClass& unitClass, int32_t x, int32_t y, float heading, int32_t& minX,
                              int32_t& maxX, int32_t& minY, int32_t& maxY)
{
    ZVTileList line;
    ZVUUCollectTilesAheadAt(unitClass, x, y, heading, line);
    Bounds(x, y, line.size() >= 3 ? &line[2] : nullptr, SideOf(&unitClass), minX, maxX, minY, maxY);
}

ZVUUPathAreaKey ZVUUGetPathAreaKeyWithGates(const ZVUUPathAreaKey& searcher, int32_t x, int32_t y)
{
    ZVUUPathAreaKey key;
    key.mTileX = x;
    key.mTileY = y;
    key.mGroupKind = searcher.mGroupKind;
    const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(x, y);
    if (area == nullptr) return key;
    key.mPathAreaID = area->mPathAreaID;
    key.mGroupID = searcher.mGroupKind == 2 ? area->mGroup2ID : area->mGroup1ID;
    // Units are looked up on gate tiles only; elsewhere the area's own ids are final.
    if (area->mPathKind != kzvPathGate) return key;
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(x, y, units, true);
    for (const ZVComplexUnit* u : units) {
        if (u == nullptr || !IsOpenGate(*u) || !JoinsThroughGate(x, y, searcher.mPathAreaID)) continue;
        // Taking over both ids makes the gate tile compare equal to the searcher's area and group.
        key.mPathAreaID = searcher.mPathAreaID;
        key.mGroupID = searcher.mGroupID;
        break;
    }
    return key;
}

bool ZVUUCanReachTargetBySubSectors(ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t& outX, int32_t& outY,
                                    bool nearestPoint, int32_t limit)
{
    outX = outY = 0;
    const ZVUnitClass* c = unit.GetClass();
    // Units that cannot move, or whose movement domains miss both bits of the mask, are not tested
    // and get true. The early answers leave the out point at (0, 0), so true alone does not mean
    // it was filled.
    if (c == nullptr || c->mMaxVelocity == 0.0f || (c->GetMovementDomainMask() & 6u) == 0) return true;
    const ZVAIPathSubSector* from = gAIContinentManager.GetPathSubSectorAt(unit.GetTileX(), unit.GetTileY());
    const ZVAIPathSubSector* to = gAIContinentManager.GetPathSubSectorAt(target.GetTileX(), target.GetTileY());
    if (from == nullptr || to == nullptr || from == to) return true;
    if (unit.mHolder.Get() != nullptr || target.mHolder.Get() != nullptr) return false;
    const float d2 = ZVUUDistanceSquaredBetweenUnits(unit, target);
    // A limit from 1 to 25 is used as given. Otherwise distance decides: 10 tiles apart (100 > 64)
    // gives 25 steps, exactly 8 apart gives 10.
    const long steps = limit >= 1 && limit <= 25 ? limit : (d2 > 64.0f ? 25 : 10);
    uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
    ZVAIAStarPathGraphGoal::sFillAllowedKinds(unit, kinds);
    const RTSPlayer* owner = unit.GetOwner();
    const int32_t player = owner != nullptr ? int32_t(owner->GetPlayerIndex()) : 0;
    ZVAutoPathRequest* request = gPathManager.CreateAutoPathRequest(
        player, U2DPoint<long>(unit.GetTileX(), unit.GetTileY()), U2DPoint<long>(target.GetTileX(), target.GetTileY()),
        kinds, steps, false, nullptr);
    if (request == nullptr) return false;
    bool result = false;
    if (!request->mDone) {
        // A request not finished at once is given up and counts as unreachable.
        gPathManager.CancelRequest(request);
    } else if (!request->mRoute.empty()) {
        const U2DPoint<long>& end = request->mRoute.back();
        const ZVAIPathSubSector* last = gAIContinentManager.GetPathSubSectorAt(end.x, end.y);
        const ZVAITerrainView* map = gPathManager.GetTerrainView();
        // A route may stop in front of a building, wall or gate. If the player may pass it, the
        // passage from the last subsector decides, and range is not tried.
        const bool guarded = to->mKind == kzvPathBuilding || to->mKind == kzvPathWalls || to->mKind == kzvPathGate;
        if (last == to) {
            result = true;
            outX = int32_t(to->mCentre.x);
            outY = int32_t(to->mCentre.y);
        } else if (last != nullptr && guarded && map != nullptr && to->IsPassableFor(*map, player)) {
            result = last->IsPassageOpen(to, kinds, size_t(ZVAutoPathRequest::kKindCount));
        } else if (last != nullptr && !ZVUUIsMeleeUnit(unit)) {
            // A ranged unit need only get close enough: the route's last subsector is measured to
            // the target from its centre or, with nearestPoint, from its closest tile. That tile
            // is written out even when it proves too far. Both sides are squared, which saves a
            // root.
            const float range = unit.GetRange();
            float tx = 0, ty = 0;
            target.GetPosition2D(tx, ty);
            float px = float(last->mCentre.x), py = float(last->mCentre.y);
            if (nearestPoint) {
                const U2DLongPoint p = last->mTiles.GetClosestPoint(U2DLongPoint(target.GetTileX(), target.GetTileY()));
                outX = int32_t(p.x);
                outY = int32_t(p.y);
                px = float(p.x);
                py = float(p.y);
            }
            result = (px - tx) * (px - tx) + (py - ty) * (py - ty) <= range * range;
        }
    }
    // Reached by cancelled and finished requests alike, so the reference is given back once on
    // either path.
    request->Dereference();
    return result;
}
