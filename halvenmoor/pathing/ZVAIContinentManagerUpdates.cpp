// Changes of the map analysis during play: buildings, walls and gates that
// come and go mark the path sectors under them; one dirty sector is rebuilt
// per call, and the tiles whose kind changed move to the path area of their
// new kind.
#include <algorithm>

#include "halvenmoor/pathing/ZVAIAStarRegionGoals.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Neighbour order of the tile moves.
constexpr long kMoveDX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
// Paired with kMoveDX by index: entry 3 is (0, -1) and entry 7 is (1, 1). The order matters to
// FindAdjacentGroupID, which takes the first neighbour that fits, so a reordering can change which
// group a new area joins.
constexpr long kMoveDY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

} // namespace

// Returns -1 both for a tile off the map and for one without a blocking unit.
std::int32_t ZVAIContinentManager::GetBlockingUnitIDAt(const U2DPoint<long>& p) const
{
    if (mMap == nullptr || !OnMap(p.x, p.y)) return -1;
    ZVAITerrainView::BlockingUnit unit;
    if (!mMap->GetBlockingUnit(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y), unit)) return -1;
    return unit.mUnitID;
}

bool ZVAIContinentManager::FindWaterUnderBlockingUnit(const U2DPoint<long>& p, U2DPoint<long>& out) const
{
    if (mMap == nullptr || !OnMap(p.x, p.y)) return false;
    const std::int32_t id = GetBlockingUnitIDAt(p);
    if (id == -1) return false;
    bool found = false;
    mMap->ForEachUnitOnTile(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y), [&](const ZVComplexUnit& unit) {
        // Returning true moves on to the next unit on the tile; false ends the walk once the
        // blocking unit is found, whether or not water lies under it.
        if (static_cast<std::int32_t>(unit.GetID()) != id) return true;
        found = FindWaterTileUnderUnit(unit, out);
        return false;
    });
    return found;
}

// The kind is worked out afresh from continent, terrain, trees and blocking unit, not from the
// stored areas. UpdatePathAreaAtTile compares the two to see whether a tile must move. 0 means the
// tile has no kind.
std::int32_t ZVAIContinentManager::GetPathAreaKind(const U2DPoint<long>& p) const
{
    if (mMap == nullptr || !OnMap(p.x, p.y)) return 0;
    const std::uint32_t x = static_cast<std::uint32_t>(p.x), y = static_cast<std::uint32_t>(p.y);
    if (!mMap->HasTile(x, y)) return 0;
    const ZVAIContinent* c = GetContinentAt(p.x, p.y);
    if (c == nullptr) return 0;
    const long shore = GetTerrainByteAt(p.x, p.y);
    switch (c->GetContinentKind()) {
    case kzvContinentEdge: return kzvPathEdge;
    case kzvContinentNine: return kzvPathNine;
    // The sign of the terrain byte picks the variant: below 0 is the shore, 0 is open water and
    // above 0 is near the shore. Shallow tiles of a land continent use the same split further
    // down.
    case kzvContinentWater: return shore < 0 ? kzvPathWaterShore : shore == 0 ? kzvPathOpenWater : kzvPathWaterNearShore;
    case kzvContinentLand: break;
    default: return 0;
    }
    std::int32_t base = kzvPathOpenLand;
    if (mMap->GetTerrainType(x, y) == kzvTerrainShallow)
        base = shore < 0 ? kzvPathShallowShore : shore == 0 ? kzvPathShallow : kzvPathShallowNearShore;
    // Blocking units are looked at only on tiles without a forest kind. A forest tile whose tree
    // count has dropped to 0 falls back to its ground kind, which is how felling opens it. Among
    // blocking units the gate flag is tested before the wall flag, so a unit with both is a gate.
    if (mMap->GetForestKind(x, y) == 0) {
        ZVAITerrainView::BlockingUnit unit;
        if (mMap->GetBlockingUnit(x, y, unit)) return unit.mGate ? kzvPathGate : unit.mWall ? kzvPathWalls : kzvPathBuilding;
        return base;
    }
    return mMap->GetTreeCount(x, y) > 0 ? kzvPathForest : base;
}

// Looks for a group that a new area at p can join. With which at 1 it is the water group, taken
// from neighbours on water or shallows, and p itself must be such a tile; with which at 2 it is
// the second group, chosen by the neighbour's kind. 0 tells the caller to open a new group.
std::uint16_t ZVAIContinentManager::FindAdjacentGroupID(const U2DPoint<long>& p, int which, std::int32_t kind) const
{
    if (mMap == nullptr) return 0;
    auto terrainAt = [&](long x, long y) {
        return mMap->GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    auto waterish = [](std::uint32_t t) { return t == kzvTerrainWater || t == kzvTerrainShallow; };
    if (which == 1 && (!OnMap(p.x, p.y) || !waterish(terrainAt(p.x, p.y)))) return 0;
    for (int k = 7; k >= 0; --k) {
        const long x = p.x + kMoveDX[k], y = p.y + kMoveDY[k];
        if (!OnMap(x, y) || !mMap->HasTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) continue;
        const ZVAIPathArea* a = GetPathAreaAt(x, y);
        if (a == nullptr) continue;
        if (which == 2) {
            const std::int32_t ak = a->mPathKind;
            // Open water is refused first, even when it equals the kind asked for. After that,
            // open land, the kinds from 5 up except the edge, and a neighbour of the same kind are
            // accepted.
            if (ak != kzvPathOpenWater && (ak == kzvPathOpenLand || (ak >= 5 && ak != kzvPathEdge) || ak == kind))
                return a->mGroup2ID;
        } else if (waterish(terrainAt(x, y))) {
            return a->mGroup1ID;
        }
    }
    return 0;
}

// Freed ids are used again before the counter moves, the last one freed first. 0 is never a valid
// id but the sign that the 16-bit range is used up: with no freed ids, 65535 is the last one given
// out.
std::uint16_t ZVAIContinentManager::AllocatePathAreaID()
{
    if (!mFreePathAreaIDs.empty()) {
        const std::uint16_t id = mFreePathAreaIDs.back();
        mFreePathAreaIDs.pop_back();
        return id;
    }
    if (mNextPathAreaID > 65535) return 0;
    return static_cast<std::uint16_t>(mNextPathAreaID++);
}

// Sorting and removing duplicates keeps a tile from being listed twice by one call. The map key is
// what makes UpdateNextDirtyPathSector rebuild a sector, and it rebuilds the whole sector, so
// several changes in one sector before its turn cost one rebuild.
void ZVAIContinentManager::MarkPathSectorsDirty(std::vector<U2DPoint<long>> tiles)
{
    std::stable_sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    for (std::size_t i = tiles.size(); i-- > 0;) {
        const ZVAIPathSector* sector = GetPathSectorAt(tiles[i].x, tiles[i].y);
        if (sector == nullptr) continue;
        mDirtySectors[sector->mID].push_back(tiles[i]);
    }
}

// Takes the sector's sub-sectors out of everything that refers to them before they are destroyed:
// the links held by neighbours, the pointer table and the id grid. Clearing the sector's map first
// would leave those pointers dangling.
void ZVAIContinentManager::RemoveSectorSubSectors(ZVAIPathSector& sector)
{
    std::vector<std::uint16_t> ids;
    ids.reserve(sector.mSubSectors.size());
    for (auto& [id, sub] : sector.mSubSectors) {
        for (std::size_t k = sub->mNeighbours.size(); k-- > 0;) sub->mNeighbours[k]->RemoveLinksTo(sub.get());
        if (id < mPathSubSectors.size()) mPathSubSectors[id] = nullptr;
        if (!mSubSectorIDGrid.empty()) {
            std::vector<U2DPoint<long>> tiles;
            sub->mTiles.BuildPointList(tiles, 1);
            for (const U2DPoint<long>& t : tiles)
                if (OnMap(t.x, t.y)) mSubSectorIDGrid[static_cast<std::size_t>(t.x * mWidth + t.y)] = 0;
        }
        ids.push_back(id);
    }
    sector.mSubSectors.clear();
    // The ids are handed back only after the old sub-sectors are gone, so a new one can take over
    // an id without two holders at once.
    mFreeSubSectorIDs.insert(mFreeSubSectorIDs.end(), ids.begin(), ids.end());
}

// Writes the new ids into the grid and then rebuilds the links in and around the given sectors.
// The new sub-sectors must already be in mPathSubSectors, because they are looked up there by id
// while linking.
void ZVAIContinentManager::RelinkSectorSubSectors(const std::vector<ZVAIPathSector*>& sectors,
                                                  const std::vector<ZVAIPathSubSector*>& made)
{
    if (!mSubSectorIDGrid.empty()) {
        for (const ZVAIPathSubSector* sub : made) {
            std::vector<U2DPoint<long>> tiles;
            sub->mTiles.BuildPointList(tiles, 1);
            for (const U2DPoint<long>& t : tiles)
                if (OnMap(t.x, t.y)) mSubSectorIDGrid[static_cast<std::size_t>(t.x * mWidth + t.y)] = sub->mID;
        }
    }
    auto idAt = [&](long x, long y) -> std::uint16_t {
        const ZVAIPathSubSector* sub = OnMap(x, y) ? GetPathSubSectorAt(x, y) : nullptr;
        return sub == nullptr ? 0 : sub->mID;
    };
    for (const ZVAIPathSector* sector : sectors) {
        const U2DRectangle<long>& r = sector->mRectangle;
        // The window reaches one tile beyond the sector, clamped to the map, so links to the
        // neighbouring sectors are made too. A sector with x from 16 to 31 is scanned from 15 to
        // 32. In these rectangles bottom is the low y and top the high one, both inclusive.
        const long x0 = std::max(r.left - 1, 0L), x1 = std::min(r.right + 1, mWidth - 1);
        const long y0 = std::max(r.bottom - 1, 0L), y1 = std::min(r.top + 1, mWidth - 1);
        for (long x = x0; x <= x1; ++x)
            for (long y = y0; y <= y1; ++y) {
                const std::uint16_t s = idAt(x, y);
                if (s == 0) continue;
                ZVAIPathSubSector* a = GetPathSubSector(s);
                // Looking only at the lower x and the lower y is enough, as the tile on the other
                // side meets this one when its own turn comes. The diagonals below follow the same
                // idea with y - 1.
                for (const U2DPoint<long>& q : {U2DPoint<long>(x - 1, y), U2DPoint<long>(x, y - 1)}) {
                    const std::uint16_t m = q.x >= x0 && q.y >= y0 ? idAt(q.x, q.y) : 0;
                    if (m != s && m != 0) LinkSubSectorPair(*a, m, false, ZVAIPathSubSector::Pair());
                }
                for (long dx : {-1L, 1L}) {
                    if (x + dx > x1 || x + dx < x0 || y - 1 < y0) continue;
                    const std::uint16_t m = idAt(x + dx, y - 1);
                    if (m == s || m == 0) continue;
                    const std::uint16_t f1 = idAt(x + dx, y), f2 = idAt(x, y - 1);
                    ZVAIPathSubSector* p1 = GetPathSubSector(f1);
                    ZVAIPathSubSector* p2 = GetPathSubSector(f2);
                    // A diagonal step is a corner link only if both tiles beside it belong to
                    // sub-sectors other than the two being linked. That pair is then passed along
                    // with the link. If s is at (5, 5) and m at (6, 4), the tiles beside the step
                    // are (6, 5) and (5, 4).
                    const bool corner = f1 != s && f1 != m && f1 != 0 && f2 != s && f2 != m && f2 != 0 && p1 && p2;
                    LinkSubSectorPair(*a, m, corner, corner ? ZVAIPathSubSector::Pair(p1, p2) : ZVAIPathSubSector::Pair());
                }
            }
    }
}

// Removes an area from its continent, its sectors, the sub-sectors and the registry, and frees its
// id. With into given, the sub-sectors are turned over to that area. The sectors are turned over
// only if a list is passed as well, and the caller must then add the listed sectors to into. The
// pointer gone is dead afterwards.
void ZVAIContinentManager::DropPathArea(ZVAIPathArea* gone, ZVAIPathArea* into, std::vector<std::uint16_t>* sectors)
{
    const std::uint16_t id = gone->mPathAreaID;
    if (ZVAIContinent* c = GetContinent(gone->mContinentID)) c->RemovePathAreaID(id);
    for (std::uint16_t sid : gone->mPathSectorIDs) {
        ZVAIPathSector* sector = GetPathSector(sid);
        if (sector == nullptr) continue;
        sector->RemovePathAreaID(id);
        if (sectors != nullptr && into != nullptr) {
            sector->AddPathAreaID(into->mPathAreaID);
            sectors->push_back(sid);
        }
    }
    for (ZVAIPathSubSector* sub : mPathSubSectors)
        if (sub != nullptr && sub->mPathAreaID == id) sub->mPathAreaID = into == nullptr ? 0 : into->mPathAreaID;
    // The registry entry is found through the area's serial, so it has to go before the reset
    // destroys the area.
    mAreaRegistry.erase(gone->GetSerial());
    mFreePathAreaIDs.push_back(id);
    mPathAreas[id].reset();
}

// Moves one tile to an area of its present kind: it joins a fitting neighbour, merges several that
// the tile now connects, or starts a new area. Only then is it taken out of the old area, which is
// dropped if nothing is left. A tile without an area, or whose kind has not changed, is left
// alone.
void ZVAIContinentManager::UpdatePathAreaAtTile(const U2DPoint<long>& p)
{
    ZVAIPathSubSector* s = GetPathSubSectorAt(p.x, p.y);
    ZVAIPathArea* a = GetPathAreaAt(p.x, p.y);
    const std::int32_t k = GetPathAreaKind(p);
    const std::uint16_t c = GetRegionIDAt(p.x, p.y);
    if (a == nullptr || a->mPathKind == k) return;
    if (s != nullptr) s->mUpdating = true;

    struct Entry {
        U2DPoint<long> tile;
        ZVAIPathArea* area;
        bool diagonal;
    };
    std::vector<Entry> listed;
    if (mMap->HasTile(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)))
        for (int n = 0; n < 8; ++n) {
            const U2DPoint<long> q(p.x + kMoveDX[n], p.y + kMoveDY[n]);
            if (ZVAIPathArea* qa = GetPathAreaAt(q.x, q.y)) listed.push_back({q, qa, kMoveDX[n] != 0 && kMoveDY[n] != 0});
        }

    ZVAIPathArea* candidate = nullptr;
    std::vector<ZVAIPathArea*> qualifying;
    if (listed.size() <= 1) {
        if (listed.size() == 1 && listed[0].area->mPathKind == k && listed[0].area->mContinentID == c) candidate = listed[0].area;
    } else {
        const std::int32_t blocker = GetBlockingUnitIDAt(p);
        for (const Entry& e : listed) {
            if (e.area->mPathKind != k || e.area->mContinentID != a->mContinentID) continue;
            // Two buildings that touch keep separate areas, because an area of this kind belongs
            // to one blocking unit.
            if (k == kzvPathBuilding && e.area->mBlockingUnitID != blocker) continue;
            const bool cornerKind = k == kzvPathOpenLand || k == kzvPathOpenWater || k == kzvPathForest ||
                                    (k >= kzvPathShallow && k <= kzvPathWaterNearShore);
            // For these kinds a diagonal touch joins only if both tiles beside the step have the
            // kind too. With p at (5, 5) and a neighbour at (6, 6), those are (6, 5) and (5, 6).
            // For the other kinds the diagonal touch is enough.
            if (e.diagonal && cornerKind) {
                const ZVAIPathArea* f1 = GetPathAreaAt(e.tile.x, p.y);
                const ZVAIPathArea* f2 = GetPathAreaAt(p.x, e.tile.y);
                if (f1 == nullptr || f2 == nullptr || f1->mPathKind != k || f2->mPathKind != k) continue;
            }
            qualifying.push_back(e.area);
        }
        // Several neighbours often lie in the same area. Sorting by id brings the repeats together
        // so that unique leaves each area once; otherwise its tiles would be added again and it
        // would be dropped twice.
        std::stable_sort(qualifying.begin(), qualifying.end(),
                         [](const ZVAIPathArea* x, const ZVAIPathArea* y) { return x->mPathAreaID < y->mPathAreaID; });
        qualifying.erase(std::unique(qualifying.begin(), qualifying.end()), qualifying.end());
    }

    ZVAIPathArea* target = nullptr;
    std::vector<std::uint16_t> notedSectors;
    std::vector<U2DPoint<long>> tiles;
    if (qualifying.empty()) {
        if (candidate != nullptr) {
            candidate->GetTiles().BuildPointList(tiles, 1);
            tiles.push_back(p);
            candidate->SetTiles(tiles);
            target = candidate;
        } else {
            const std::uint16_t id = AllocatePathAreaID();
            // With no id left the tile stays in its old area, as nothing has been moved yet.
            if (id == 0) return;
            auto fresh = std::make_unique<ZVAIPathArea>(c, id, k);
            fresh->SetSerial(++mNextAreaSerial);
            if (k == kzvPathBuilding) fresh->mBlockingUnitID = GetBlockingUnitIDAt(p);
            const std::uint32_t terrain = mMap->GetTerrainType(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
            auto groupAt = [&](int which) {
                std::uint16_t g = FindAdjacentGroupID(p, which, k);
                // The counter is raised before it is read, so with 4 groups in use the new one is
                // 5, and 0 stays free to mean no group.
                if (g == 0) g = ++(which == 1 ? mGroup1Count : mGroup2Count);
                return g;
            };
            const bool shipKind = k == kzvPathOpenWater || (k >= kzvPathShallow && k <= kzvPathBuilding);
            // Deep water takes only the first group. Forest on other terrain takes neither. The
            // remaining kinds take the second group, and also the first if the tile is shallow or
            // a ship can pass the building on it.
            if (terrain == kzvTerrainWater) {
                fresh->mGroup1ID = groupAt(1);
            } else if (k != kzvPathForest) {
                fresh->mGroup2ID = groupAt(2);
                U2DPoint<long> water;
                if (terrain == kzvTerrainShallow && shipKind) {
                    fresh->mGroup1ID = groupAt(1);
                } else if (terrain != kzvTerrainShallow && shipKind && FindWaterUnderBlockingUnit(p, water)) {
                    // A building ships pass through joins the water group
                    // of the water it stands on.
                    std::uint16_t g = FindAdjacentGroupID(water, 1, k);
                    if (g == 0) g = ++mGroup1Count;
                    fresh->mGroup1ID = g;
                }
            }
            fresh->SetTiles({p});
            target = fresh.get();
            if (id >= mPathAreas.size()) mPathAreas.resize(static_cast<std::size_t>(id) + 1);
            mAreaRegistry[fresh->GetSerial()] = fresh.get();
            if (ZVAIContinent* cont = GetContinent(c)) cont->AddPathAreaID(id);
            mPathAreas[id] = std::move(fresh);
        }
    } else {
        // The largest area takes in the others, so the most tiles keep their area id. If p joins
        // areas of 40 and 12 tiles, the first ends with 53. On equal counts the higher id wins,
        // because the walk starts at the end of the sorted list.
        for (std::size_t i = qualifying.size(); i-- > 0;)
            if (target == nullptr || qualifying[i]->GetTileCount() > target->GetTileCount()) target = qualifying[i];
        target->GetTiles().BuildPointList(tiles, 1);
        tiles.push_back(p);
        for (ZVAIPathArea* m : qualifying) {
            if (m == target) continue;
            std::vector<U2DPoint<long>> more;
            m->GetTiles().BuildPointList(more, 1);
            tiles.insert(tiles.end(), more.begin(), more.end());
        }
        // The tiles are copied and set on the target before the other areas are dropped, since
        // dropping destroys them.
        target->SetTiles(tiles);
        for (ZVAIPathArea* m : qualifying)
            if (m != target) DropPathArea(m, target, &notedSectors);
    }

    // The old area cannot be the target or one of the merged areas, because its kind differs from
    // k. It is therefore still alive here.
    a->RemoveTile(p);
    // No sector list is passed: p was the last tile of this area, so the sector of p, added below,
    // is the only one the target needs from it.
    if (a->GetTileCount() == 0) DropPathArea(a, target, nullptr);

    if (target != nullptr && GetPathArea(target->mPathAreaID) == target) {
        if (ZVAIPathSector* sector = GetPathSectorAt(p.x, p.y)) {
            sector->AddPathAreaID(target->mPathAreaID);
            target->AddPathSectorID(sector->mID);
        }
        // Merged areas may have shared sectors, so the noted ids can repeat. The link is written
        // on both sides here, which completes what DropPathArea began.
        std::stable_sort(notedSectors.begin(), notedSectors.end());
        notedSectors.erase(std::unique(notedSectors.begin(), notedSectors.end()), notedSectors.end());
        for (std::uint16_t sid : notedSectors)
            if (ZVAIPathSector* sector = GetPathSector(sid)) {
                sector->AddPathAreaID(target->mPathAreaID);
                target->AddPathSectorID(sid);
            }
    }
}

// Rebuilds one dirty sector in a fixed order: old sub-sectors out, new ones filled in, links,
// areas of the changed tiles, and last the area of each new sub-sector. Returns true when no dirty
// sector remains, so a caller can spread the work over several calls.
bool ZVAIContinentManager::UpdateNextDirtyPathSector()
{
    if (mDirtySectors.empty() || mMap == nullptr || mTerrainOnly) return mDirtySectors.empty();
    const ZVAITerrainView& map = *mMap;
    const std::uint32_t uw = static_cast<std::uint32_t>(mWidth);
    ZVAIAStarPathSectorMachine machine(15, &map);
    machine.SetNoCornerCutting(true);
    ZVAIAStarPathSectorGoal& goal = machine.GetGoal();
    goal.SetManager(this);
    goal.SetUpdateMode(true);

    const std::uint16_t sectorID = mDirtySectors.begin()->first;
    ZVAIPathSector* sector = GetPathSector(sectorID);
    // The entry is removed before the work starts, so a sector that cannot be found is not tried
    // again and does not hold up the rest.
    mDirtySectors.erase(mDirtySectors.begin());
    if (sector == nullptr) return mDirtySectors.empty();
    std::vector<ZVAIPathSector*> working{sector};
    RemoveSectorSubSectors(*sector);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);

    std::vector<ZVAIPathSubSector*> made;
    const U2DRectangle<long> r = sector->mRectangle;
    for (long x = r.right; x >= r.left; --x)
        for (long y = r.top; y >= r.bottom; --y) {
            const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            // Tiles already given a region by an earlier fill are skipped, so a new fill starts
            // only in a part of the sector not reached so far.
            if (machine.RegionAt(ux, uy) != 0 || !map.HasTile(ux, uy)) continue;
            if (GetContinentAt(x, y) == nullptr) continue;
            goal.SetSector(sector);
            // Start and destination are the same tile because no route is wanted; the search
            // serves to spread over the connected tiles, which the goal then gathers into a
            // region.
            machine.SetStart(x, y);
            machine.SetDestination(x, y);
            machine.FindPath();
            goal.AssignRegion();
            if (ZVAIPathSubSector* sub = goal.FinishRegion()) made.push_back(sub);
        }
    // The table must cover the highest id given out before the new sub-sectors are stored by id
    // below.
    if (mPathSubSectors.size() <= mLastSubSectorID) mPathSubSectors.resize(mLastSubSectorID + 1, nullptr);
    std::stable_sort(made.begin(), made.end(), [](const ZVAIPathSubSector* a, const ZVAIPathSubSector* b) { return a->mID < b->mID; });
    for (ZVAIPathSubSector* sub : made) {
        sub->mCentre = sub->mTiles.ComputeCenterPoint(true);
        mPathSubSectors[sub->mID] = sub;
        sub->mUpdating = true;
    }
    RelinkSectorSubSectors(working, made);

    // The lookup mode holds for the area updates and the centre lookups that follow, and is set
    // back to 0 after them. A return added in between would leave it switched on for later
    // queries.
    mPathAreaLookupMode = 2;
    std::vector<U2DPoint<long>> changed = goal.GetChangedTiles();
    for (std::size_t i = changed.size(); i-- > 0;) UpdatePathAreaAtTile(changed[i]);
    // This has to follow the tile updates, since those can create, merge and drop areas. A
    // sub-sector takes the area found at its centre tile, and the area is linked with the sector
    // at that tile on both sides.
    for (std::size_t i = made.size(); i-- > 0;) {
        ZVAIPathSubSector* sub = made[i];
        sub->mUpdating = true;
        ZVAIPathArea* area = GetPathAreaAt(sub->mCentre.x, sub->mCentre.y);
        ZVAIPathSector* at = GetPathSectorAt(sub->mCentre.x, sub->mCentre.y);
        if (area != nullptr && at != nullptr) {
            at->AddPathAreaID(area->mPathAreaID);
            area->AddPathSectorID(at->mID);
            sub->mPathAreaID = area->mPathAreaID;
        }
        sub->mUpdating = false;
    }
    mPathAreaLookupMode = 0;
    mChecksum = 0;
    return mDirtySectors.empty();
}
