// The map analysis follows the units that come and go during play: solid
// units and gates mark the sectors under them for repair, felled trees
// shrink their forests. The queries about a unit's place and reach.

#include <algorithm>

#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// Turns the unit's footprint into tiles, marks the path sectors under them with
// MarkPathSectorsDirty and asks the path manager to schedule the repair. No path area is changed
// in this call, so area queries made right after it can still give the state from before the unit
// changed.
void ZVAIContinentManager::OnBlockingUnitChanged(const ZVComplexUnit& unit, bool immediate)
{
    // An empty area registry means there are no path areas to repair, so the change can be ignored
    // here.
    if (mAreaRegistry.empty() || mTerrainOnly || mMap == nullptr || gWorld.GetMap() == nullptr) return;
    if (!ZVAIClassBlocksMovement(unit.GetClass())) return;
    ZVTileList footprint;
    ZVUUCollectUnitFootprintTiles(unit, footprint, true, false);
    std::vector<U2DPoint<long>> tiles;
    tiles.reserve(footprint.size());
    for (const ZVTilePoint& t : footprint) tiles.emplace_back(static_cast<long>(t.x), static_cast<long>(t.y));
    MarkPathSectorsDirty(std::move(tiles));
    gPathManager.ScheduleContinentAnalysis(true, immediate, gWorld.GetGameSpeed());
}

// The overload that takes a point does the forest work. Its false result ends the call before any
// drawing is touched.
void ZVAIContinentManager::OnTreeRemoved(const ZVUnit& tree)
{
    if (mMap == nullptr || tree.GetTileX() == krtsNoTile) return;
    const U2DPoint<long> p(static_cast<long>(tree.GetTileX()), static_cast<long>(tree.GetTileY()));
    if (!OnTreeRemoved(p, ZVAIGetClassForestKind(tree.GetClass()))) return;
    // The neighbours now at the forest's edge show their standing effects
    // again; only what is drawn changes.
    if ((sEffectsDetailLevel ? sEffectsDetailLevel() : 0) == 0) RefreshUnitsAround(&tree, p);
}

// A forest is identified in the list by its first tile rather than by an id, which is what
// RestoreAmbientTimes needs to find it again through GetForestAt. A time of 0 counts as not set
// and is left out, as is a forest with no tiles, which has no tile to name it by.
void ZVAIContinentManager::CollectAmbientTimes(std::vector<ZVAIForestTime>& out) const
{
    out.clear();
    for (const std::unique_ptr<ZVAIForest>& forest : mForests) {
        if (forest == nullptr || forest->mNextAmbientTime == 0 || forest->GetTileCount() == 0) continue;
        const U2DPoint<long> tile = forest->GetTiles()[0];
        out.push_back({static_cast<std::int32_t>(tile.x), static_cast<std::int32_t>(tile.y), forest->mNextAmbientTime});
    }
}

void ZVAIContinentManager::RestoreAmbientTimes(const std::vector<ZVAIForestTime>& times)
{
    for (const ZVAIForestTime& t : times)
        if (ZVAIForest* forest = GetForestAt(t.mX, t.mY))
            forest->mNextAmbientTime = std::max(forest->mNextAmbientTime, t.mTime);
}

// Scans the square whose low corner is the unit's tile, y running fastest, and stops at the first
// fitting tile. A unit at (10, 20) with size 3 covers x 10 to 12 and y 20 to 22. When the result
// is false, out keeps its old value.
bool ZVAIContinentManager::FindWaterTileUnderUnit(const ZVComplexUnit& unit, U2DPoint<long>& out) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (mMap == nullptr || c == nullptr || !c->mClassFlags.Test(kzvClassFlagShipPassable)) return false;
    const long x0 = unit.GetTileX(), y0 = unit.GetTileY();
    // A class size of 0 still has its own tile tested.
    const long side = std::max<long>(c->mTileSize, 1);
    for (long x = x0; x < x0 + side; ++x)
        for (long y = y0; y < y0 + side; ++y) {
            if (!OnMap(x, y)) continue;
            const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            if (!mMap->HasTile(ux, uy)) continue;
            const std::uint32_t t = mMap->GetTerrainType(ux, uy);
            if (t != kzvTerrainWater && t != kzvTerrainShallow) continue;
            // A water tile on which the map lists this unit does not count; the tile handed back
            // lies inside the unit's square but is not listed as taken by it.
            if (mMap->ListsUnitOnTile(ux, uy, unit)) continue;
            out = U2DPoint<long>(x, y);
            return true;
        }
    return false;
}

namespace {

// The tile getters return krtsNoTile for a unit without a place. The queries below test for it
// first and answer 0, null or false, so that marker is not used as a coordinate.
bool OffMap(const ZVComplexUnit& unit) { return unit.GetTileX() == krtsNoTile || unit.GetTileY() == krtsNoTile; }

} // namespace

std::uint16_t ZVAIContinentManager::GetRegionIDAtUnit(const ZVComplexUnit& unit) const
{
    return OffMap(unit) ? 0 : GetRegionIDAt(unit.GetTileX(), unit.GetTileY());
}

ZVAIChokePoint* ZVAIContinentManager::GetChokePointAtUnit(const ZVComplexUnit& unit) const
{
    return OffMap(unit) ? nullptr : GetChokePointAt(U2DPoint<long>(unit.GetTileX(), unit.GetTileY()));
}

std::uint16_t ZVAIContinentManager::GetRegionIDOfUnitTile(const ZVComplexUnit* unit) const
{
    return unit == nullptr ? 0 : GetRegionIDAtUnit(*unit);
}

ZVAIContinent* ZVAIContinentManager::GetContinentOfUnit(const ZVComplexUnit& unit) const
{
    return OffMap(unit) ? nullptr : GetContinentAt(unit.GetTileX(), unit.GetTileY());
}

ZVAIPathArea* ZVAIContinentManager::GetPathAreaOfUnit(const ZVComplexUnit& unit) const
{
    return OffMap(unit) ? nullptr : GetPathAreaAt(unit.GetTileX(), unit.GetTileY());
}

ZVAIForest* ZVAIContinentManager::GetForestOfUnit(const ZVComplexUnit& unit) const
{
    return OffMap(unit) ? nullptr : GetForestAt(unit.GetTileX(), unit.GetTileY());
}

// A shared continent settles the question without looking at the class. Otherwise the movement
// domain decides, and a unit without a class has domain 0 and reaches nothing beyond its
// continent.
bool ZVAIContinentManager::CanUnitReach(const ZVComplexUnit& unit, long x, long y) const
{
    if (OffMap(unit)) return false;
    const long ux = unit.GetTileX(), uy = unit.GetTileY();
    if (!OnMap(ux, uy) || !OnMap(x, y)) return false;
    if (GetContinentAt(ux, uy) == GetContinentAt(x, y)) return true;
    const ZVUnitClass* c = unit.GetClass();
    const std::uint8_t domain = c != nullptr ? c->mMovementDomain : 0;
    // The water test comes before the air test, so a unit with both bits is judged by its water
    // group alone.
    if ((domain & kzvDomainWater) != 0) {
        ZVTileList footprint;
        ZVUUCollectUnitFootprintTiles(unit, footprint, true, false);
        std::uint16_t own = 0;
        // The first footprint tile with a group other than 0 speaks for the whole unit, since its
        // other tiles may lie outside the water groups. As own must not be 0, a target without a
        // group cannot match.
        for (const ZVTilePoint& t : footprint) {
            own = GetPathAreaGroupAt(static_cast<long>(t.x), static_cast<long>(t.y), 1);
            if (own != 0) break;
        }
        return own != 0 && own == GetPathAreaGroupAt(x, y, 1);
    }
    return (domain & kzvDomainAir) != 0;
}

bool ZVAIContinentManager::AreConnectedForUnit(const ZVComplexUnit* unit, const ZVAIContinent* a, const ZVAIContinent* b)
{
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    return ZVAIContinent::AreConnected(a, b, c != nullptr ? c->GetMovementDomainMask() : 0u);
}

// Returns the starting point unchanged if it is on land already, has no continent, or has no
// adjacent land.
U2DPoint<long> ZVAIContinentManager::GetClosestPointOnAdjacentLand(const U2DPoint<long>& from) const
{
    const ZVAIContinent* here = GetContinentAt(from.x, from.y);
    if (here == nullptr || here->GetContinentKind() == kzvContinentLand) return from;
    std::vector<std::uint16_t> ids;
    GetAdjacentContinentIDs(here->GetContinentID(), ids);
    U2DPoint<long> best = from;
    long long bestDistance = 0;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        const ZVAIContinent* land = GetContinent(*id);
        if (land == nullptr || land->GetContinentKind() != kzvContinentLand) continue;
        const U2DPoint<long> p = land->GetClosestTile(from);
        const long long dx = p.x - from.x, dy = p.y - from.y;
        const long long d = dx * dx + dy * dy;
        // The distance is squared, and 0 stands for no candidate yet. From (10, 10), land at (13,
        // 14) gives 25 and land at (10, 16) gives 36, so the first is kept. On a tie the continent
        // met first stays, which is the later one in ids because the list is walked backwards.
        if (bestDistance == 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}
