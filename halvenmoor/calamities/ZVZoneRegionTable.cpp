/*
 * Keeps a square grid of map cells, each listing the zones whose tile rectangle covers it, so that
 * a lookup at a tile reads one cell instead of every zone. The table turns tile rectangles into
 * cells and passes adds, removals and moves on to the cells covered. Each cell entry owns a
 * reference to its zone, so adds and removals must pair up under the same rectangle. Cell lists
 * stay in rising id order whatever the order of adding, and point queries read them from the
 * highest id down.
 */
#include "halvenmoor/calamities/ZVZoneRegionTable.h"
#include "halvenmoor/calamities/ZVZoneScratch.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/calamities/ZVZone.h"

namespace {

// Takes the first entry of the zone out; the others keep their order.
bool TakeOut(std::vector<ZVZoneBase*>& list, ZVZoneBase* zone)
{
    auto it = std::find(list.begin(), list.end(), zone);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Into its place in rising zone-id order, after the entries of the same id:
// the order of entry is history a loaded game does not repeat.
void PutInIDOrder(std::vector<ZVZoneBase*>& list, ZVZoneBase* zone)
{
    // With ids 2, 5, 5, 9 listed, another 5 goes in just before the 9.
    const uint32_t id = zone->GetZoneID();
    list.insert(std::upper_bound(list.begin(), list.end(), id,
                                 [](uint32_t v, const ZVZoneBase* z) { return v < z->GetZoneID(); }),
                zone);
}

void ReleaseAll(std::vector<ZVZoneBase*>& list)
{
    // The entry leaves the list before its reference goes, so the list never holds a pointer to a
    // zone already released.
    while (!list.empty()) {
        ZVZoneBase* zone = list.back();
        list.pop_back();
        zone->Dereference();
    }
}

// Both bounds are inclusive: columns 0..2 and 2..4 overlap in column 2.
bool Overlap(const ZVTileRectangle& n, const ZVTileRectangle& o)
{
    return n.left <= o.right && n.right >= o.left && n.bottom <= o.top && n.top >= o.bottom;
}

} // namespace

// ---- one cell ----

void ZVZoneRegion::AddZone(ZVZoneBase* zone)
{
    // An automatic zone takes two references here, one for each list that owns it. Nothing checks
    // for an earlier entry: a zone added twice is listed twice, and each removal takes out one
    // entry.
    if (zone == nullptr) return;
    if (zone->mAutomaticAddRemoveUnit) {
        zone->Reference();
        PutInIDOrder(mAutomaticZones, zone);
    }
    // The two lists of every entry hold the same zones in the same order (a
    // zone's id never changes while a cell lists it): the place found among
    // the ids beside the zones serves both, without reading the zones.
    zone->Reference();
    const uint32_t id = zone->GetZoneID();
    const auto at = std::upper_bound(mZonesByID.begin(), mZonesByID.end(), id,
                                     [](uint32_t v, const IDEntry& e) { return v < e.mID; });
    // This insert comes first because the next one invalidates the iterator its index is computed
    // from.
    mZones.insert(mZones.begin() + (at - mZonesByID.begin()), zone);
    mZonesByID.insert(at, IDEntry{id, zone});
}

void ZVZoneRegion::RemoveZone(ZVZoneBase* zone)
{
    // The zone's first entry, found among the entries by id (the same place
    // in both lists).
    size_t i = 0;
    while (i < mZonesByID.size() && mZonesByID[i].mZone != zone) ++i;
    if (i == mZonesByID.size()) return;
    mZones.erase(mZones.begin() + long(i));
    mZonesByID.erase(mZonesByID.begin() + long(i));
    // The flag must still be as it was when the zone was added: if it has been cleared since, the
    // automatic entry and its reference stay until Clear.
    if (zone->mAutomaticAddRemoveUnit && TakeOut(mAutomaticZones, zone)) zone->Dereference();
    zone->Dereference();
}

void ZVZoneRegion::Clear()
{
    // These entries own no references, so they are simply dropped.
    mZonesByID.clear();
    ReleaseAll(mAutomaticZones);
    ReleaseAll(mZones);
}

// ---- the table ----

ZVZoneRegionTable::ZVZoneRegionTable(uint32_t mapWidthTiles, int32_t cellSize) : mCellSize(std::max(cellSize, 1))
{
    const float quotient = float(double(mapWidthTiles) / double(mCellSize));
    // Rounded up so that a partial last cell still counts: 100 tiles in cells of 3 give 34 cells a
    // side.
    mWidth = mHeight = uint32_t(std::ceil(std::fabs(quotient)));
    mCells = new ZVZoneRegion[size_t(mWidth) * mHeight];
}

ZVZoneRegionTable::~ZVZoneRegionTable()
{
    // The cells' references are given back before the array goes.
    for (size_t i = size_t(mWidth) * mHeight; i-- > 0;) mCells[i].Clear();
    delete[] mCells;
}

ZVZoneRegion* ZVZoneRegionTable::GetRegion(int32_t cellX, int32_t cellY) const
{
    // A negative index becomes a huge unsigned value, so one comparison rejects both ends.
    if (uint32_t(cellX) >= mWidth || uint32_t(cellY) >= mHeight) return nullptr;
    return &mCells[size_t(mHeight) * uint32_t(cellX) + uint32_t(cellY)];
}

ZVZoneRegion* ZVZoneRegionTable::GetRegionOfTile(int32_t tileX, int32_t tileY) const
{
    // Divides as ToCells does, so a tile and the rectangles over it agree on the cell: with cells
    // of 3, tile 7 is in cell 2.
    return GetRegion(tileX / mCellSize, tileY / mCellSize);
}

ZVTileRectangle ZVZoneRegionTable::ToCells(const ZVTileRectangle& t) const
{
    // An empty rectangle (a zone without a shape) has no cells.
    if (!t.IsProper()) return ZVTileRectangle(-1, 0, -1, 0);
    return ZVTileRectangle(t.top / mCellSize, t.left / mCellSize, t.right / mCellSize, t.bottom / mCellSize);
}

void ZVZoneRegionTable::CellsOf(const ZVTileRectangle& cells, std::vector<ZVZoneRegion*>& out) const
{
    // Only the part inside the grid is walked.
    const int32_t left = std::max(cells.left, 0);
    const int32_t bottom = std::max(cells.bottom, 0);
    // The 64-bit arithmetic makes the limit -1 for a grid of width 0, so the walk does nothing,
    // where unsigned arithmetic would wrap.
    const int32_t right = std::min<int64_t>(cells.right, int64_t(mWidth) - 1);
    const int32_t top = std::min<int64_t>(cells.top, int64_t(mHeight) - 1);
    for (int32_t x = left; x <= right; ++x)
        for (int32_t y = bottom; y <= top; ++y)
            if (ZVZoneRegion* region = GetRegion(x, y)) out.push_back(region);
}

void ZVZoneRegionTable::AddZone(ZVZoneBase* zone)
{
    if (zone == nullptr) return;
    ZVZoneScratch<ZVZoneRegion*> scratch;
    std::vector<ZVZoneRegion*>& regions = *scratch;
    CellsOf(ToCells(zone->GetTileRectangle()), regions);
    for (ZVZoneRegion* region : regions) region->AddZone(zone);
}

void ZVZoneRegionTable::RemoveZone(ZVZoneBase* zone)
{
    if (zone != nullptr) RemoveZoneOfRectangle(zone->GetTileRectangle(), zone);
}

// The rectangle must be the one the zone was listed under, since only its cells are searched; a
// cell without the zone is left unchanged.
void ZVZoneRegionTable::RemoveZoneOfRectangle(const ZVTileRectangle& tiles, ZVZoneBase* zone)
{
    if (zone == nullptr) return;
    ZVZoneScratch<ZVZoneRegion*> scratch;
    std::vector<ZVZoneRegion*>& regions = *scratch;
    CellsOf(ToCells(tiles), regions);
    // The zone may go with its last cell entry.
    zone->Reference();
    for (ZVZoneRegion* region : regions) region->RemoveZone(zone);
    zone->Dereference();
}

// Expects the zone to have its new rectangle already. When the cell rectangles overlap, only the
// difference is touched: going from columns 0..2 to 1..3 in the same rows, column 0 drops the
// zone, column 3 gains it and the rest keep their entries.
void ZVZoneRegionTable::MoveZone(const ZVTileRectangle& oldTiles, ZVZoneBase* zone)
{
    if (zone == nullptr) return;
    const ZVTileRectangle o = ToCells(oldTiles);
    const ZVTileRectangle n = ToCells(zone->GetTileRectangle());
    if (o == n) return;
    // Taking it out of the old cells may release its last other reference before the new cells
    // take theirs.
    zone->Reference();
    if (Overlap(n, o)) {
        ZVZoneScratch<ZVZoneRegion*> leftScratch, enteredScratch;
        std::vector<ZVZoneRegion*>& left = *leftScratch;
        std::vector<ZVZoneRegion*>& entered = *enteredScratch;
        CellsOf(o, left);
        CellsOf(n, entered);
        const auto inRect = [this](const ZVTileRectangle& r, const ZVZoneRegion* region) {
            // Undoes GetRegion's column-by-column index: with a height of 34, index 70 is column
            // 2, row 2.
            const size_t index = size_t(region - mCells);
            return r.Contains(int32_t(index / mHeight), int32_t(index % mHeight));
        };
        for (size_t i = left.size(); i-- > 0;)
            if (!inRect(n, left[i])) left[i]->RemoveZone(zone);
        for (size_t i = entered.size(); i-- > 0;)
            if (!inRect(o, entered[i])) entered[i]->AddZone(zone);
    } else {
        RemoveZoneOfRectangle(oldTiles, zone);
        AddZone(zone);
    }
    zone->Dereference();
}

// Appends to what the result already holds; those entries are sorted with the new ones and counted
// in the returned size. A tile off the grid adds nothing.
size_t ZVZoneRegionTable::GatherZonesAtPoint(int32_t tileX, int32_t tileY, ZVZFOZoneGathererBase& gatherer,
                                             std::vector<ZVZoneBase*>& result, bool sortAndUnique,
                                             bool stopAtFirst) const
{
    if (const ZVZoneRegion* region = GetRegionOfTile(tileX, tileY)) {
        const std::vector<ZVZoneBase*>& zones = region->GetZones();
        for (size_t i = zones.size(); i-- > 0;) {
            if (gatherer.Accept(zones[i])) result.push_back(zones[i]);
            // Tested after the push, so the zone that ends the search is kept if it was accepted.
            if (stopAtFirst && gatherer.mFound) break;
        }
    }
    if (sortAndUnique) {
        std::stable_sort(result.begin(), result.end(),
                         [](const ZVZoneBase* a, const ZVZoneBase* b) { return a->GetZoneID() < b->GetZoneID(); });
        // Equal ids count as duplicates even for different zones; the stable sort means the one
        // that came first in the result stays.
        result.erase(std::unique(result.begin(), result.end(),
                                 [](const ZVZoneBase* a, const ZVZoneBase* b) { return a->GetZoneID() == b->GetZoneID(); }),
                     result.end());
    }
    return result.size();
}
