/*
 * Finds units by position, owner or class along two routes. The tile route turns a shape into a
 * tile list and walks each tile's unit list through ForEachOnTile; the grid route turns a tile
 * rectangle into grid cells and filters their entries in ScanGrid. Either route can meet a large
 * unit more than once, so the de-duplicating paths sort by id and then drop equal neighbours. The
 * target scans split the cells into near and far groups and let the caller's search object decide
 * what to take and when to stop. Scan direction shows in the result order wherever no sort
 * follows.
 */
#include "halvenmoor/orders/ZVUUUnitCollectors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Negative coordinates are refused before the casts, since -1 as an unsigned long would become a
// huge index. The upper bound is not tested here but left to GetTileAt.
const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// Gives null for a null unit as well as for one that is not a ZVUnit, because dynamic_cast passes
// null through. Callers can therefore hand over raw list entries and test just the result.
ZVComplexUnit* FullOf(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

// Calls f for each full unit on the tile in list order; entries without one are skipped. The next
// node is read after f returns, so f must not unlink units from the tile. There is no way to stop
// early: a caller wanting one unit has to ignore the later calls itself.
template <class F>
void ForEachOnTile(int32_t x, int32_t y, F f)
{
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr) return;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
        if (ZVComplexUnit* unit = FullOf(node->mUnit)) f(unit);
}

// A unit without a class counts as one tile, so it does not trigger the sort in RemoveRepeats.
int32_t FootprintOf(const ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit->GetClass();
    return c != nullptr ? c->mTileSize : 1;
}

// Repeats out, ordered by unit id, when any unit is larger than one tile.
void RemoveRepeats(ZVUnitList& units)
{
    // The test covers the whole list, including entries the caller put there beforehand. Without a
    // large unit the list keeps its order of collection.
    const bool large = std::any_of(units.begin(), units.end(), [](const ZVComplexUnit* u) { return FootprintOf(u) >= 2; });
    if (!large) return;
    // std::unique drops just adjacent equals, so the repeats have to be brought together first.
    // With ids 7, 3, 7 the sort gives 3, 7, 7 and the erase leaves 3, 7.
    ZVStableMergeSort(units, [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    units.erase(std::unique(units.begin(), units.end()), units.end());
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::lround would give
// -3. The value must fit an int32_t.
int32_t RoundHalfUp(float v) { return int32_t(std::floor(v + 0.5f)); }

// A dead unit counts in the class tests only when its class lets its dead
// rot on the map.
bool CountsForClassTest(const ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit->GetClass();
    return unit->mHitPoints >= 1 || (c != nullptr && c->mRottingDurationMs > 0);
}

bool OfClass(const ZVComplexUnit* unit, int32_t classId)
{
    return unit->GetClass() != nullptr && unit->GetClass()->mId == classId;
}

} // namespace

uint32_t ZVUUCollectUnitsOnTiles(const ZVTileList& tiles, ZVUnitList& units)
{
    // Taken before the walk so that the result counts this call's additions and not what the list
    // already held.
    const size_t before = units.size();
    for (const ZVTilePoint& t : tiles) ForEachOnTile(t.x, t.y, [&](ZVComplexUnit* u) { units.push_back(u); });
    return uint32_t(units.size() - before);
}

uint32_t ZVUUCollectUnitsOnTile(int32_t x, int32_t y, ZVUnitList& units, bool clear)
{
    // Clearing has to come before the size is noted; the other way round the subtraction would
    // start from the old size.
    if (clear) units.clear();
    const size_t before = units.size();
    ForEachOnTile(x, y, [&](ZVComplexUnit* u) { units.push_back(u); });
    return uint32_t(units.size() - before);
}

uint32_t ZVUUCollectUnitsOnTilesUnique(const ZVTileList& tiles, ZVUnitList& units)
{
    // Counts down with an unsigned index: the test compares before the decrement, so an empty tile
    // list skips the loop instead of wrapping.
    for (size_t i = tiles.size(); i-- > 0;)
        ForEachOnTile(tiles[i].x, tiles[i].y, [&](ZVComplexUnit* u) { units.push_back(u); });
    // Sorts entries from before the call too, so a caller that appends to a filled list must not
    // rely on their positions.
    RemoveRepeats(units);
    return uint32_t(units.size());
}

// Hit points are not looked at, so a dead unit still on a tile's list is collected, in contrast to
// ZVUUFindUnitOfClassOnTile.
uint32_t ZVUUCollectUnitsOfClassOnTiles(const ZVTileList& tiles, int32_t classId, ZVUnitList& units)
{
    const size_t before = units.size();
    for (const ZVTilePoint& t : tiles)
        ForEachOnTile(t.x, t.y, [&](ZVComplexUnit* u) {
            if (OfClass(u, classId)) units.push_back(u);
        });
    return uint32_t(units.size() - before);
}

uint32_t ZVUUCollectPlayerUnitsOfClassOnTiles(const ZVTileList& tiles, const RTSPlayer* player, int32_t classId,
                                              ZVUnitList& units)
{
    const size_t before = units.size();
    for (const ZVTilePoint& t : tiles)
        ForEachOnTile(t.x, t.y, [&](ZVComplexUnit* u) {
            // Owners are compared by pointer, so a null player selects units without an owner
            // rather than units of every owner.
            if (u->GetOwner() == player && OfClass(u, classId)) units.push_back(u);
        });
    return uint32_t(units.size() - before);
}

ZVComplexUnit* ZVUUFindUnitOfClassOnTile(const ZVTilePoint& tile, int32_t classId)
{
    ZVComplexUnit* found = nullptr;
    ForEachOnTile(tile.x, tile.y, [&](ZVComplexUnit* u) {
        // The null test on found keeps the first match, as the walk goes on over the rest of the
        // tile's list.
        if (found == nullptr && OfClass(u, classId) && CountsForClassTest(u)) found = u;
    });
    return found;
}

ZVComplexUnit* ZVUUFindPlayerUnitOfClassOnTile(const ZVTilePoint& tile, const RTSPlayer* player, int32_t classId)
{
    ZVComplexUnit* found = nullptr;
    ForEachOnTile(tile.x, tile.y, [&](ZVComplexUnit* u) {
        if (found == nullptr && u->GetOwner() == player && OfClass(u, classId) && CountsForClassTest(u)) found = u;
    });
    return found;
}

void ZVUUCollectWallLine(const ZVTilePoint& a, const ZVTilePoint& b, const RTSPlayer* player, int32_t classId,
                         ZVUnitList& units)
{
    // The step is the whole offset from a to b, not a unit direction. With a = (2,3) and b = (3,3)
    // the walk tries (4,3), (5,3) and so on; with b = (4,3) it tries (6,3), (8,3) and skips the
    // tiles between.
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    // A step of nothing would find the same unit for ever.
    if (dx == 0 && dy == 0) return;
    ZVTilePoint p(b.x + dx, b.y + dy);
    while (ZVComplexUnit* unit = ZVUUFindPlayerUnitOfClassOnTile(p, player, classId)) {
        // Inserting at the front puts the farthest unit first: finds at x = 4, 5, 6 end up as 6,
        // 5, 4, ahead of whatever the list held.
        units.insert(units.begin(), unit);
        p = ZVTilePoint(p.x + dx, p.y + dy);
    }
}

uint32_t ZVUUCollectUnitsInArea(float top, float left, float right, float bottom, ZVUnitList& units)
{
    ZVTileList tiles;
    // Both rounded edges belong to the area: left 2.4 and right 4.5 give columns 2 to 5. If an
    // edge pair comes out reversed, no tiles are gathered, yet the list still passes through the
    // unique collector.
    const int32_t x0 = RoundHalfUp(left), x1 = RoundHalfUp(right);
    const int32_t y0 = RoundHalfUp(bottom), y1 = RoundHalfUp(top);
    const ZVMap* map = ZVGetUnitServices().mMap;
    // The map is treated as square, so its width bounds y as well. Clamping the loops to it also
    // keeps a very large area from filling the tile list with tiles that hold nothing.
    if (map != nullptr && x0 <= x1 && y0 <= y1) {
        // Only the part on the map has tiles.
        const int32_t w = int32_t(map->GetWidth()), h = w;
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x)
            for (int32_t y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y) tiles.emplace_back(x, y);
    }
    return ZVUUCollectUnitsOnTilesUnique(tiles, units);
}

uint32_t ZVUUCollectUnitsInRadiusByTiles(float cx, float cy, float radius, ZVUnitList& units)
{
    // The distance filter below runs over the whole list, so units left from an earlier call would
    // be tested and counted as well.
    units.clear();
    ZVTileList tiles;
    ZVUUCollectTilesInRadius(cx, cy, radius, tiles);
    ZVUUCollectUnitsOnTilesUnique(tiles, units);
    const float r2 = radius * radius;
    // The disc's tiles are just a first cut; this compares each unit's exact position. Squared
    // values avoid a root, and a unit exactly on the circle stays: offset (3,4) gives 25, which is
    // not above 25 for radius 5.
    std::erase_if(units, [&](const ZVComplexUnit* u) {
        const GE3DPoint& p = u->GetPosition3D();
        const float dx = p.GetX() - cx, dy = p.GetY() - cy;
        return dx * dx + dy * dy > r2;
    });
    return uint32_t(units.size());
}

uint32_t ZVUUCollectUnitsInFan(float cx, float cy, float radius, float startAngle, float endAngle, int32_t steps,
                               ZVUnitList& units)
{
    ZVTileList tiles;
    ZVUUCollectTilesInFan(cx, cy, radius, startAngle, endAngle, steps, tiles);
    return ZVUUCollectUnitsOnTilesUnique(tiles, units);
}

uint32_t ZVUUCollectUnitsInSquareByTiles(float x, float y, float r, ZVUnitList& units)
{
    const int32_t tx = RoundHalfUp(x), ty = RoundHalfUp(y), half = RoundHalfUp(r);
    const float ox = x - float(tx), oy = y - float(ty);
    // Both axes must lie strictly within a quarter tile of the centre. x = 10.2 is off by 0.2 and
    // passes; 10.25 does not, and neither does 10.4.
    const bool centred = ox > -0.25f && ox < 0.25f && oy > -0.25f && oy < 0.25f;
    ZVTileList tiles;
    // A half-size below zero, such as -1 from r = -0.6, adds no tiles, and the result is then the
    // size of the list as it came in.
    if (half >= 0) ZVUUCollectTilesInSquare(tx, ty, half, centred, tiles);
    return ZVUUCollectUnitsOnTilesUnique(tiles, units);
}

uint32_t ZVUUFindPlayerUnitsInUnitSet(uint32_t unitSet, const RTSPlayer& player, ZVUnitList& units)
{
    const size_t before = units.size();
    // Follows the links between the player's units, so the list is read in that order and must not
    // change during the walk. Dead units are not filtered out.
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        ZVComplexUnit* full = FullOf(unit);
        if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->IsInUnitSet(unitSet))
            units.push_back(full);
    }
    return uint32_t(units.size() - before);
}

uint32_t ZVUUFindPlayerUnitsOfClass(int32_t classId, const RTSPlayer& player, ZVUnitList& units, bool alsoPending,
                                    bool stopAtFirst)
{
    const size_t before = units.size();
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        ZVComplexUnit* full = FullOf(unit);
        if (full == nullptr || !OfClass(full, classId)) continue;
        units.push_back(full);
        // One unit was just added, so 1 is the full count. Returning here also skips the pending
        // units, even when alsoPending is set.
        if (stopAtFirst) return 1;
    }
    if (alsoPending)
        for (uint32_t i = 0; i < player.GetPendingUnitCount(); ++i) {
            ZVComplexUnit* full = FullOf(player.GetPendingUnit(i));
            if (full == nullptr || !OfClass(full, classId)) continue;
            units.push_back(full);
            if (stopAtFirst) break;
        }
    return uint32_t(units.size() - before);
}

void ZVUUCollectFreeTilesAroundUnit(const ZVComplexUnit& unit, ZVTileList& tiles)
{
    // A class size below 1 is raised to 1 so that the ring always surrounds at least the unit's
    // own tile.
    const int32_t size = std::max(FootprintOf(&unit), 1);
    ZVTileList ring;
    ZVUUAppendTilesAroundRectWithCorners(false, unit.GetTileX(), unit.GetTileY(), size, size, ring,
                                         false);
    for (const ZVTilePoint& t : ring) {
        // ForEachOnTile does nothing for a tile off the map, which would leave blocked false and
        // list that tile as free.
        if (TileAt(t.x, t.y) == nullptr) continue;
        bool blocked = false;
        ForEachOnTile(t.x, t.y, [&](ZVComplexUnit* u) {
            const ZVUnitClass* c = u->GetClass();
            const bool citizen = c != nullptr && (c->mKind == 6 || c->mKind == 22);
            // The unit itself, the two kinds above and units below 1 hit point do not block. A
            // living unit without a class does, since its kind cannot be read.
            if (u != &unit && !citizen && u->mHitPoints >= 1) blocked = true;
        });
        if (!blocked) tiles.push_back(t);
    }
}

// ---- through the unit grid --------------------------------------------

namespace {

// The unit's tile is the lowest corner of its footprint, which reaches side - 1 further in x and
// y. A unit of side 3 at x = 4 covers 4 to 6, so it meets a rectangle starting at 6 but not one
// starting at 7. A unit at krtsNoTile gets no footprint test.
bool MeetsRect(const ZVComplexUnit& unit, const ZVUUTileRect& r)
{
    const int32_t x = unit.GetTileX(), y = unit.GetTileY();
    if (x >= r.left && x <= r.right && y >= r.bottom && y <= r.top) return true;
    const int32_t side = ZVUnitGrid::FootprintOf(unit);
    if (side < 2 || x == krtsNoTile || y == krtsNoTile) return false;
    return x <= r.right && x + side - 1 >= r.left && y <= r.top && y + side - 1 >= r.bottom;
}

// Looks at the unit's own tile alone. The target scans use it, so a large unit that merely reaches
// into the rectangle is not a candidate, although ScanGrid would count it.
bool InRect(const ZVComplexUnit& unit, const ZVUUTileRect& r)
{
    const int32_t x = unit.GetTileX(), y = unit.GetTileY();
    return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

ZVUnitGridCells CellsOf(const ZVUUTileRect& r) { return ZVGetUnitGrid().CellsOf(r.top, r.left, r.right, r.bottom); }

// Keep runs after the rectangle test, so a predicate sees just units that meet the rectangle. The
// return value is the list's full size, earlier entries included.
template <class Keep>
uint32_t ScanGrid(const ZVUUTileRect& rect, ZVUnitList& units, bool deduplicate, Keep keep)
{
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    bool large = false;
    grid.VisitCells(CellsOf(rect), [&](int32_t, int32_t, const ZVUnitList& cell) {
        for (size_t i = cell.size(); i-- > 0;) {
            ZVComplexUnit* unit = cell[i];
            if (unit == nullptr || !MeetsRect(*unit, rect) || !keep(*unit)) continue;
            // Set by units kept in this scan; a large unit already in the list does not cause the
            // sort. Once it is caused, the sort and the erase cover the whole list.
            if (ZVUnitGrid::FootprintOf(*unit) >= 2) large = true;
            units.push_back(unit);
        }
    });
    if (deduplicate && large) {
        ZVStableMergeSort(units, [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
        units.erase(std::unique(units.begin(), units.end()), units.end());
    }
    return uint32_t(units.size());
}

// Asks for the first player's stance towards the second and not the reverse, so the answer can
// differ when the arguments are swapped. Stance 0 counts as allied; a null player on either side
// does not.
bool Allied(const RTSPlayer* of, const RTSPlayer* towards)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(of);
    return player != nullptr && towards != nullptr && player->GetStance(towards->GetPlayerNumber()) == 0;
}

// The cells of a candidate scan: near (within one cell of the searcher's
// cell both ways) and far, each shuffled with the search's seed.
void SplitCells(const ZVUUTileRect& rect, int32_t tileX, int32_t tileY, uint32_t seed,
                std::vector<const ZVUnitList*>& near, std::vector<const ZVUnitList*>& far)
{
    // The groups hold pointers to the grid's own cells, so the grid must not be rebuilt while they
    // are in use. For a searcher in cell (4,7), cell (5,8) is near and (6,7) is far.
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    int32_t ownRow = 0, ownColumn = 0;
    grid.CellOf(tileX, tileY, ownRow, ownColumn);
    grid.VisitCells(CellsOf(rect), [&](int32_t row, int32_t column, const ZVUnitList& cell) {
        const bool close = std::abs(row - ownRow) <= 1 && std::abs(column - ownColumn) <= 1;
        (close ? near : far).push_back(&cell);
    });
    ZVPhysics::PermuteList(near, seed);
    ZVPhysics::PermuteList(far, seed);
}

void ScanCandidates(const std::vector<const ZVUnitList*>& cells, const ZVUUTileRect& rect, ZVUnitList& units,
                    ZVUUTargetCandidateSearch& search)
{
    for (size_t c = cells.size(); c-- > 0;) {
        const ZVUnitList& cell = *cells[c];
        for (size_t i = cell.size(); i-- > 0;) {
            // Asked before each unit, since the previous Accepts may have completed the search. A
            // search already satisfied by the near cells thus ends the far scan at its first
            // entry.
            if (search.IsSatisfied()) return;
            ZVComplexUnit* unit = cell[i];
            if (unit == nullptr || !InRect(*unit, rect) || !ZVUUIsTargetCandidate(search, *unit)) continue;
            // Accepts comes last because it may change the search's state; it must see just units
            // that passed the other tests.
            if (search.Accepts(*unit)) units.push_back(unit);
        }
    }
}

} // namespace

const ZVUnitList* ZVUUGetUnitGridCell(int32_t row, int32_t column) { return ZVGetUnitGrid().GetCell(row, column); }

void ZVUUVisitUnitGridCells(const ZVUUTileRect& rect,
                            const std::function<void(int32_t, int32_t, const ZVUnitList&)>& visit)
{
    ZVGetUnitGrid().VisitCells(CellsOf(rect), visit);
}

uint32_t ZVUUCollectUnitsInRectByGrid(const ZVUUTileRect& rect, ZVUnitList& units, bool deduplicate)
{
    return ScanGrid(rect, units, deduplicate, [](const ZVComplexUnit&) { return true; });
}

// A unit must pass both the rectangle and the circle, so the rectangle has to enclose the circle
// or units near its rim are lost.
uint32_t ZVUUCollectUnitsInRadiusByGrid(const ZVUUTileRect& rect, ZVUnitList& units, const ZVUUCircle& circle,
                                        bool deduplicate)
{
    return ScanGrid(rect, units, deduplicate, [&](const ZVComplexUnit& u) {
        const GE3DPoint& p = u.GetPosition3D();
        const float dx = p.GetX() - circle.x, dy = p.GetY() - circle.y;
        return dx * dx + dy * dy <= circle.radiusSquared;
    });
}

uint32_t ZVUUCollectOwnUnitsInRectByGrid(const ZVUUTileRect& rect, ZVUnitList& units, const RTSPlayer* player,
                                         bool deduplicate)
{
    return ScanGrid(rect, units, deduplicate, [&](const ZVComplexUnit& u) {
        return u.GetOwner() == player && u.IsAlive() && u.GetClass() != nullptr && u.GetClass()->mClassFlags.Test(53);
    });
}

uint32_t ZVUUCollectUnitsInRectFiltered(const ZVUUTileRect& rect, ZVUnitList& units, const ZVUUUnitFilter& filter,
                                        bool deduplicate)
{
    return ScanGrid(rect, units, deduplicate, [&](const ZVComplexUnit& u) { return filter.Accepts(u); });
}

uint32_t ZVUUCollectUnitsInRadius(float cx, float cy, float radius, ZVUnitList& units)
{
    units.clear();
    // A NaN or infinite value has no defined cast to an integer, so such input ends here with an
    // empty list.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) || radius < 0.0f) return 0;
    // Far outside the map nothing is found; the bounds keep the casts sound.
    constexpr float kFar = 1.0e6f;
    if (std::fabs(cx) > kFar || std::fabs(cy) > kFar || radius > kFar) return 0;
    // Rounds outwards so that the rectangle encloses the circle: cx = 10.3 with radius 2 gives
    // columns 8 to 13. The exact distance test then trims the surplus.
    const ZVUUTileRect rect{int32_t(std::ceil(cy + radius)), int32_t(std::floor(cx - radius)),
                            int32_t(std::ceil(cx + radius)), int32_t(std::floor(cy - radius))};
    return ZVUUCollectUnitsInRadiusByGrid(rect, units, {cx, cy, radius * radius}, true);
}

uint32_t ZVUUCollectUnitsInSquare(float x, float y, float r, ZVUnitList& units)
{
    units.clear();
    constexpr float kFar = 1.0e6f;
    // Written as negated comparisons so that NaN, which fails every comparison, is turned away
    // too.
    if (!(std::fabs(x) <= kFar) || !(std::fabs(y) <= kFar) || !(std::fabs(r) <= kFar)) return 0;
    const int32_t tx = RoundHalfUp(x), ty = RoundHalfUp(y), half = RoundHalfUp(r);
    if (half < 0) return 0;
    const bool centred = std::fabs(x - float(tx)) < 0.25f && std::fabs(y - float(ty)) < 0.25f;
    // Off centre the far edge moves in by one. With r = 2, x = 10.1 and y = 5 give columns 8 to
    // 12, while x = 10.4 gives 8 to 11; the y range shrinks along with it.
    const int32_t h = centred ? half : half - 1;
    return ZVUUCollectUnitsInRectByGrid({ty + h, tx - half, tx + h, ty - half}, units, true);
}

bool ZVUUIsTargetCandidate(const ZVUUTargetCandidateSearch& search, const ZVComplexUnit& unit)
{
    const ZVComplexUnit& searcher = search.GetSearcher();
    if (&unit == &searcher) return false;
    const RTSPlayer* own = searcher.GetOwner();
    const bool friendlyFire = search.GetFriendlyFireCount() > 0;
    // Ownership is compared by pointer, so two units without an owner count as the same side.
    if (unit.GetOwner() == own) {
        if (!friendlyFire) return false;
    } else if (Allied(own, unit.GetOwner()) && !friendlyFire) {
        return false;
    }
    return unit.mHitPoints >= 1 && !search.IsLeavingMap(unit);
}

uint32_t ZVUUCollectTargetCandidates(int32_t tileX, int32_t tileY, const ZVUUTileRect& rect, ZVUnitList& units,
                                     ZVUUTargetCandidateSearch& search)
{
    // Near cells are scanned to the end before the far ones, so a search that wants few units
    // tends to be filled from close by. Within a group the shuffle, not distance, sets the order.
    std::vector<const ZVUnitList*> near, far;
    SplitCells(rect, tileX, tileY, search.GetShuffleSeed(), near, far);
    ScanCandidates(near, rect, units, search);
    ScanCandidates(far, rect, units, search);
    return uint32_t(units.size());
}

uint32_t ZVUUCollectTargetCandidatesByDistance(float x, float y, const ZVUUTileRect& rect, ZVUnitList& units,
                                               ZVUUTargetCandidateSearch& search)
{
    std::vector<const ZVUnitList*> near, far;
    SplitCells(rect, RoundHalfUp(x), RoundHalfUp(y), search.GetShuffleSeed(), near, far);
    // The near candidates are gathered in full before the first is offered, because the closest
    // may sit in the last cell read. Squared distance is enough for ordering.
    std::vector<std::pair<float, ZVComplexUnit*>> offered;
    for (size_t c = near.size(); c-- > 0;) {
        const ZVUnitList& cell = *near[c];
        for (size_t i = cell.size(); i-- > 0;) {
            ZVComplexUnit* unit = cell[i];
            if (unit == nullptr || !InRect(*unit, rect) || !ZVUUIsTargetCandidate(search, *unit)) continue;
            const GE3DPoint& p = unit->GetPosition3D();
            const float dx = p.GetX() - x, dy = p.GetY() - y;
            offered.emplace_back(dx * dx + dy * dy, unit);
        }
    }
    // A stable sort keeps equally distant units in scan order, so their order follows from the
    // grid and the seed alone.
    ZVStableMergeSort(offered, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, unit] : offered) {
        if (search.IsSatisfied()) return uint32_t(units.size());
        // The result is ignored on purpose of the contract: near units reach the caller through
        // the search object, and the list gains far units only.
        search.Accepts(*unit);
    }
    ScanCandidates(far, rect, units, search);
    return uint32_t(units.size());
}
