// The path sub-sectors' numbering and links kept through a saved game.
#include "halvenmoor/pathing/ZVAIContinentManager.h"

#include <set>

#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/ZVTown.h"

namespace {

// What knows a registered area across a new analysis: its kind and a key
// (a kind of no key of its own is its own serial).
std::uint32_t AreaKey(const ZVAIArea& area, long width)
{
    // The keys are unique only within a kind: path area 3 and continent 3 both give 3.
    // CollectAreaSerials and RestoreAreaSerials therefore pair the key with GetKind().
    if (const auto* a = dynamic_cast<const ZVAIPathArea*>(&area)) return a->mPathAreaID;
    if (const auto* c = dynamic_cast<const ZVAIContinent*>(&area)) return c->mContinentID;
    if (const auto* h = dynamic_cast<const ZVAIHill*>(&area)) return h->mHillID;
    if (const auto* c = dynamic_cast<const ZVAIChokePoint*>(&area)) return c->mChokeNumber;
    if (const auto* r = dynamic_cast<const ZVAIRectangleArea*>(&area)) return r->mID;
    if (const auto* h = dynamic_cast<const ZVHerd*>(&area)) return h->GetHerdID();
    if (const auto* t = dynamic_cast<const ZVTown*>(&area)) return std::uint32_t(t->GetTownID());
    if (dynamic_cast<const ZVAIForest*>(&area) != nullptr && area.GetTileCount() != 0) {
        // A forest is known by its first tile, not by mForestID: on a map 100 wide, tile (2, 5)
        // gives 205. A forest whose first tile has changed no longer matches its saved entry.
        const U2DPoint<long> t = area.GetTiles()[0];
        return std::uint32_t(t.x * width + t.y);
    }
    return area.GetSerial();
}

// Whether the kind's serials come from the manager's count.
bool CountedSerial(const ZVAIArea& area)
{
    // Towns are missing here although AreaKey has a key for them, so RestoreAreaSerials lets an
    // unmatched town keep its serial when that is free.
    return dynamic_cast<const ZVAIPathArea*>(&area) != nullptr || dynamic_cast<const ZVAIContinent*>(&area) != nullptr ||
           dynamic_cast<const ZVAIHill*>(&area) != nullptr || dynamic_cast<const ZVAIChokePoint*>(&area) != nullptr ||
           dynamic_cast<const ZVAIRectangleArea*>(&area) != nullptr || dynamic_cast<const ZVHerd*>(&area) != nullptr ||
           dynamic_cast<const ZVAIForest*>(&area) != nullptr;
}

// Areas a loaded game has that the saved game did not register (a forest
// of a tree placed after the analysis, say) take serials from here down,
// apart from the count's, and are not saved: the count and every saved
// serial stay as play left them, and the game saved again is the same.
constexpr std::uint32_t kHighestUnsavedSerial = 0x3FFFFFFFu, kLowestUnsavedSerial = 0x30000000u;

bool Unsaved(std::uint32_t serial) { return serial >= kLowestUnsavedSerial && serial <= kHighestUnsavedSerial; }

} // namespace

// Writes the sub-sectors with ids in place of pointers, 0 standing for null, and the grid as runs.
// RestoreSubSectorState reads it all back.
void ZVAIContinentManager::CollectSubSectorState(ZVAISubSectorState& out) const
{
    out = ZVAISubSectorState();
    out.mLastID = mLastSubSectorID;
    out.mFreeIDs = mFreeSubSectorIDs;
    for (const auto& [sector, tiles] : mDirtySectors) {
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (const U2DPoint<long>& t : tiles) points.emplace_back(std::int32_t(t.x), std::int32_t(t.y));
        out.mDirtySectors.emplace_back(sector, std::move(points));
    }
    for (const ZVAIPathSubSector* sub : mPathSubSectors) {
        if (sub == nullptr) continue;
        ZVAISubSectorRecord r;
        r.mID = sub->mID;
        r.mSectorID = sub->mSector != nullptr ? sub->mSector->mID : 0;
        r.mContinentID = sub->mContinentID;
        r.mPathAreaID = sub->mPathAreaID;
        r.mKind = sub->mKind;
        r.mTileCount = sub->mTileCount;
        r.mCentreX = std::int32_t(sub->mCentre.x);
        r.mCentreY = std::int32_t(sub->mCentre.y);
        r.mValue = sub->mValue;
        r.mUpdating = sub->mUpdating ? 1 : 0;
        for (const ZVAIPathSubSector* n : sub->mNeighbours) r.mNeighbours.push_back(n != nullptr ? n->mID : 0);
        for (const auto& [key, pair] : sub->mLinks)
            r.mLinks.push_back({key, pair.first != nullptr ? pair.first->mID : std::uint16_t(0),
                                pair.second != nullptr ? pair.second->mID : std::uint16_t(0)});
        out.mSubSectors.push_back(std::move(r));
    }
    // With no map or no sub-sectors there is no grid to write, so the width, runs, path areas and
    // serials are left out.
    if (mWidth <= 0 || mPathSubSectors.empty()) return;
    CollectPathAreaState(out.mPathAreas);
    // Serials are saved just when the path areas could be kept. The false leaves out serials of
    // the unsaved range, which the next load hands out anew.
    if (out.mPathAreas.mKept != 0) CollectAreaSerials(out.mSerials, false);
    out.mWidth = std::uint32_t(mWidth);
    // The runs go up one column of y and carry on into the next x, so the position of a tile in
    // them is x * mWidth + y. The restore relies on this order.
    for (long x = 0; x < mWidth; ++x)
        for (long y = 0; y < mWidth; ++y) {
            const std::uint16_t id = GetPathSubSectorIDAt(x, y);
            // Equal neighbours in this order share a run: ids 0 0 5 5 5 become (0, 2) and (5, 3).
            if (!out.mRuns.empty() && out.mRuns.back().first == id)
                ++out.mRuns.back().second;
            else
                out.mRuns.emplace_back(id, 1u);
        }
}

// Checks the whole state before it changes anything, so a return of false leaves the present
// analysis standing. Past the checks there is no failing return.
bool ZVAIContinentManager::RestoreSubSectorState(const ZVAISubSectorState& state)
{
    if (state.mLastID > kLastSubSectorID || mWidth <= 0 || state.mWidth != std::uint32_t(mWidth)) return false;
    // The records: distinct ids in range, each in a sector of this map.
    std::map<std::uint16_t, const ZVAISubSectorRecord*> records;
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        // Id 0 means no sub-sector and cannot have a record. The sector has to exist because its
        // rectangle and its sub-sector table are used further down without another null test.
        if (r.mID == 0 || r.mID > state.mLastID || records.count(r.mID) != 0 || GetPathSector(r.mSectorID) == nullptr ||
            r.mTileCount == 0)
            return false;
        records[r.mID] = &r;
    }
    const auto known = [&](std::uint16_t id) { return records.count(id) != 0; };
    // The references need a pass of their own, as a neighbour's record may come later in the list.
    // A neighbour must be a known id, while either end of a link may be 0 for none.
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        for (std::uint16_t n : r.mNeighbours)
            if (!known(n)) return false;
        for (const ZVAISubSectorRecord::Link& l : r.mLinks)
            if (!known(l.mKey) || (l.mFirst != 0 && !known(l.mFirst)) || (l.mSecond != 0 && !known(l.mSecond)))
                return false;
    }
    // An id that is both free and in use could be handed out a second time, so the two sets must
    // not overlap.
    for (std::uint16_t id : state.mFreeIDs)
        if (id == 0 || id > state.mLastID || known(id)) return false;
    for (const auto& [sector, tiles] : state.mDirtySectors) {
        if (GetPathSector(sector) == nullptr) return false;
        for (const auto& [x, y] : tiles)
            if (!OnMap(x, y)) return false;
    }
    // The tiles: the runs cover the map once, every id on them has its
    // record and its count of tiles, all inside its sector.
    std::map<std::uint16_t, std::vector<U2DPoint<long>>> tiles;
    const std::uint64_t area = std::uint64_t(mWidth) * std::uint64_t(mWidth);
    std::uint64_t at = 0;
    for (const auto& [id, length] : state.mRuns) {
        // The length is tested before the loop below, so a run that is too long is refused before
        // tiles are listed for it. A run of 0 tiles is refused as well.
        if (length == 0 || at + length > area) return false;
        if (id != 0) {
            const auto r = records.find(id);
            if (r == records.end()) return false;
            const U2DRectangle<long>& box = GetPathSector(r->second->mSectorID)->mRectangle;
            std::vector<U2DPoint<long>>& list = tiles[id];
            for (std::uint64_t i = at; i < at + length; ++i) {
                // Turns a run position back into a tile: on a map 4 wide, position 6 gives x 1 and
                // y 2.
                const long x = long(i / std::uint64_t(mWidth)), y = long(i % std::uint64_t(mWidth));
                if (x < box.left || x > box.right || y < box.bottom || y > box.top) return false;
                list.emplace_back(x, y);
            }
        }
        at += length;
    }
    // Each id in tiles was found in records, so equal sizes mean that no record is left without
    // tiles on the map.
    if (at != area || tiles.size() != records.size()) return false;
    for (const auto& [id, list] : tiles)
        if (list.size() != records[id]->mTileCount) return false;

    std::map<std::uint16_t, std::vector<U2DPoint<long>>> areaTiles;
    // The path areas are checked here, while the state can still be refused, because
    // RestorePathAreaState has no way to fail. The tiles gathered in areaTiles are used by that
    // call at the end.
    if (state.mPathAreas.mKept != 0 && !CheckPathAreaState(state.mPathAreas, areaTiles)) return false;

    // The new analysis's sub-sectors go; the saved ones take their place.
    for (const auto& sector : mPathSectors)
        if (sector != nullptr) sector->mSubSectors.clear();
    // The sectors own the sub-sectors and this table just points at them, so it is reset along
    // with the owners. A last id of 7 makes eight slots, and slot 0 stays null.
    mPathSubSectors.assign(std::size_t(state.mLastID) + 1, nullptr);
    for (const auto& [id, r] : records) {
        ZVAIPathSector* sector = GetPathSector(r->mSectorID);
        auto sub = std::make_unique<ZVAIPathSubSector>();
        sub->mSector = sector;
        sub->mID = id;
        sub->mContinentID = r->mContinentID;
        sub->mPathAreaID = r->mPathAreaID;
        sub->mKind = r->mKind;
        sub->mTileCount = r->mTileCount;
        sub->SetTiles(tiles[id]);
        sub->mCentre = U2DPoint<long>(r->mCentreX, r->mCentreY);
        sub->mValue = r->mValue;
        sub->mUpdating = r->mUpdating != 0;
        mPathSubSectors[id] = sub.get();
        sector->mSubSectors[id] = std::move(sub);
    }
    // Neighbours and links are pointers to other sub-sectors, so they can be set only after the
    // loop above has created every one.
    for (const auto& [id, r] : records) {
        ZVAIPathSubSector* sub = mPathSubSectors[id];
        for (std::uint16_t n : r->mNeighbours) sub->mNeighbours.push_back(mPathSubSectors[n]);
        for (const ZVAISubSectorRecord::Link& l : r->mLinks)
            sub->mLinks.emplace_hint(sub->mLinks.end(), l.mKey,
                                     ZVAIPathSubSector::Pair(l.mFirst != 0 ? mPathSubSectors[l.mFirst] : nullptr,
                                                             l.mSecond != 0 ? mPathSubSectors[l.mSecond] : nullptr));
    }
    // The runs were checked to add up to the map's area, so i counts through the grid exactly
    // once. An empty grid is left empty.
    if (!mSubSectorIDGrid.empty()) {
        std::uint64_t i = 0;
        for (const auto& [id, length] : state.mRuns)
            for (std::uint32_t k = 0; k < length; ++k) mSubSectorIDGrid[std::size_t(i++)] = id;
    }
    mLastSubSectorID = state.mLastID;
    mFreeSubSectorIDs = state.mFreeIDs;
    // Dirty sectors of the new analysis belong to the sub-sectors just replaced, so the saved ones
    // take over instead of being added to them.
    mDirtySectors.clear();
    for (const auto& [sector, points] : state.mDirtySectors) {
        std::vector<U2DPoint<long>>& into = mDirtySectors[sector];
        for (const auto& [x, y] : points) into.emplace_back(x, y);
    }
    if (state.mPathAreas.mKept != 0) RestorePathAreaState(state.mPathAreas, areaTiles);
    return true;
}

void ZVAIContinentManager::CollectForestState(ZVAIForestState& out) const
{
    out = ZVAIForestState();
    const std::size_t area = std::size_t(std::max(mWidth, 0L)) * std::size_t(std::max(mWidth, 0L));
    // The shore values must be one byte per tile. If not, or on a terrain-only manager, the state
    // is left without the kept mark.
    if (mWidth <= 0 || mTerrainOnly || mShoreValueBytes.size() != area) return;
    out.mWidth = std::uint32_t(mWidth);
    // This is the size of the table, empty slots included, because forest ids are indexes into it.
    // Forests 1 and 4 alone still need five slots.
    out.mTableSize = std::uint32_t(mForests.size());
    std::vector<U2DPoint<long>> ends;
    for (const std::unique_ptr<ZVAIForest>& forest : mForests) {
        if (forest == nullptr || forest->GetTileCount() == 0) continue;
        ZVAIForestRecord r;
        r.mID = forest->mForestID;
        r.mContinentID = forest->mContinentID;
        r.mSerial = forest->GetSerial();
        for (int k = 0; k < 3; ++k) r.mKindCounts[k] = forest->mKindCounts[k];
        r.mDominantKind = forest->mDominantKind;
        r.mNextAmbientTime = forest->mNextAmbientTime;
        const U2DRectangle<long>& cells = forest->GetCellBounds();
        r.mCellTop = std::int32_t(cells.top);
        r.mCellLeft = std::int32_t(cells.left);
        r.mCellRight = std::int32_t(cells.right);
        r.mCellBottom = std::int32_t(cells.bottom);
        r.mFirstRow = std::int32_t(forest->GetTiles().GetFirstX());
        r.mRowCount = std::uint32_t(forest->GetTiles().GetRowCount());
        // Each run's first and last tile, rows from the highest x down.
        forest->GetTiles().GetOutlineTrace(ends);
        // The trace comes in pairs, the first and last tile of a run. Both have the same x, so it
        // is taken from the first alone.
        for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
            r.mRuns.push_back({std::int32_t(ends[i].x), std::int32_t(ends[i].y), std::int32_t(ends[i + 1].y)});
        out.mForests.push_back(std::move(r));
    }
    for (std::int8_t b : mShoreValueBytes) {
        if (!out.mShoreRuns.empty() && out.mShoreRuns.back().first == b)
            ++out.mShoreRuns.back().second;
        else
            out.mShoreRuns.emplace_back(b, 1u);
    }
    // Set last, so that a state given up early lacks the mark RestoreForestState asks for.
    out.mKept = 1;
}

bool ZVAIContinentManager::RestoreForestState(const ZVAIForestState& state)
{
    // Forest ids are 16 bits wide, so a table of more than 65536 slots could not be addressed and
    // is refused.
    if (state.mKept == 0 || mWidth <= 0 || mTerrainOnly || state.mWidth != std::uint32_t(mWidth) ||
        state.mTableSize > 65536)
        return false;
    const std::uint64_t area = std::uint64_t(mWidth) * std::uint64_t(mWidth);
    // The table must already have one byte per tile, because the saved runs are written over it in
    // place and it is not resized.
    if (mShoreValueBytes.size() != area) return false;
    std::uint64_t at = 0;
    for (const auto& [value, length] : state.mShoreRuns) {
        if (length == 0 || at + length > area) return false;
        at += length;
    }
    if (at != area) return false;
    // Every forest's tiles on the map, inside its rows, none in two forests.
    std::vector<bool> taken(std::size_t(area), false);
    std::set<std::uint16_t> ids;
    std::vector<std::vector<U2DPoint<long>>> tiles(state.mForests.size());
    for (std::size_t i = 0; i < state.mForests.size(); ++i) {
        const ZVAIForestRecord& r = state.mForests[i];
        // The insert fails for an id seen before, which refuses duplicates. The continent has to
        // exist because it is used below without a null test, and the row sum is taken in 64 bits
        // so that it cannot wrap.
        if (r.mID == 0 || r.mID >= state.mTableSize || !ids.insert(r.mID).second ||
            GetContinent(r.mContinentID) == nullptr || r.mDominantKind > 3 || r.mRuns.empty() || r.mRowCount == 0 ||
            r.mFirstRow < 0 || std::uint64_t(r.mFirstRow) + r.mRowCount > std::uint64_t(mWidth))
            return false;
        for (const ZVAIForestRecord::Run& run : r.mRuns) {
            // A run has to lie in the forest's rows: first row 10 with 3 rows allows x from 10 to
            // 12.
            if (run.mX < r.mFirstRow || std::int64_t(run.mX) >= std::int64_t(r.mFirstRow) + r.mRowCount ||
                run.mFirstY < 0 || run.mFirstY > run.mLastY || run.mLastY >= mWidth)
                return false;
            for (std::int32_t y = run.mFirstY; y <= run.mLastY; ++y) {
                const std::size_t k = std::size_t(run.mX) * std::size_t(mWidth) + std::size_t(y);
                // This also refuses a tile listed twice within one forest, not just one shared by
                // two.
                if (taken[k]) return false;
                taken[k] = true;
                tiles[i].emplace_back(run.mX, y);
            }
        }
    }

    // The new analysis's forests go; the saved ones take their place.
    for (const std::unique_ptr<ZVAIForest>& forest : mForests)
        if (forest != nullptr) {
            // The entry is erased only if it still points at this forest, since the serial may
            // meanwhile name another area.
            const auto found = mAreaRegistry.find(forest->GetSerial());
            if (found != mAreaRegistry.end() && found->second == forest.get()) mAreaRegistry.erase(found);
        }
    // The continents' lists hold ids of the old forests; they are emptied here and filled again by
    // AddForestID below.
    for (const auto& continent : mContinents)
        if (continent != nullptr) continent->mForestIDs.clear();
    mForests.clear();
    mForests.resize(state.mTableSize);
    for (std::size_t i = 0; i < state.mForests.size(); ++i) {
        const ZVAIForestRecord& r = state.mForests[i];
        auto forest = std::make_unique<ZVAIForest>(r.mID, r.mContinentID);
        // The row range is passed along instead of being worked out from the tiles, because the
        // checks let it be wider than the rows that have runs.
        forest->RestoreTiles(tiles[i], r.mFirstRow, r.mRowCount,
                             U2DRectangle<long>(r.mCellTop, r.mCellLeft, r.mCellRight, r.mCellBottom));
        for (int k = 0; k < 3; ++k) forest->mKindCounts[k] = r.mKindCounts[k];
        forest->mDominantKind = r.mDominantKind;
        forest->mNextAmbientTime = r.mNextAmbientTime;
        // A serial of the range apart stays; one of the count is held under
        // the next of the count until the saved serials go back.
        forest->SetSerial(Unsaved(r.mSerial) && FindArea(r.mSerial) == nullptr ? r.mSerial : ++mNextAreaSerial);
        mAreaRegistry[forest->GetSerial()] = forest.get();
        GetContinent(r.mContinentID)->AddForestID(r.mID);
        mForests[r.mID] = std::move(forest);
    }
    // The run lengths were checked to add up to the size of mShoreValueBytes, so k stays inside
    // it.
    std::size_t k = 0;
    for (const auto& [value, length] : state.mShoreRuns)
        for (std::uint32_t n = 0; n < length; ++n) mShoreValueBytes[k++] = value;
    return true;
}

void ZVAIContinentManager::CollectPathAreaState(ZVAIPathAreaState& out) const
{
    out = ZVAIPathAreaState();
    if (mWidth <= 0) return;
    // Each tile's area: two areas on one tile cannot go as runs, and then
    // none are kept.
    std::vector<std::uint16_t> grid(std::size_t(mWidth) * std::size_t(mWidth), 0);
    for (std::size_t id = 1; id < mPathAreas.size(); ++id) {
        const ZVAIPathArea* area = mPathAreas[id].get();
        if (area == nullptr) continue;
        // The grid stores the index and the record stores mPathAreaID, and the restore matches one
        // to the other, so they must agree. Records already written stay in out after an early
        // return, but without mKept the restore does not read them.
        if (area->mPathAreaID != id) return;
        std::vector<U2DPoint<long>> tiles;
        area->GetTiles().BuildPointList(tiles, 1);
        for (const U2DPoint<long>& t : tiles) {
            if (!OnMap(t.x, t.y)) return;
            std::uint16_t& at = grid[std::size_t(t.x * mWidth + t.y)];
            if (at != 0) return;
            at = std::uint16_t(id);
        }
        ZVAIPathAreaRecord r;
        r.mID = area->mPathAreaID;
        r.mContinentID = area->mContinentID;
        r.mGroup1ID = area->mGroup1ID;
        r.mGroup2ID = area->mGroup2ID;
        r.mKind = area->mPathKind;
        r.mBlockingUnitID = area->mBlockingUnitID;
        const U2DRectangle<long>& cells = area->GetCellBounds();
        r.mCellTop = std::int32_t(cells.top);
        r.mCellLeft = std::int32_t(cells.left);
        r.mCellRight = std::int32_t(cells.right);
        r.mCellBottom = std::int32_t(cells.bottom);
        // CheckPathAreaState compares this count with the tiles it finds in the runs.
        r.mTileCount = std::uint32_t(tiles.size());
        r.mSectorIDs = area->mPathSectorIDs;
        out.mAreas.push_back(std::move(r));
    }
    for (std::uint16_t id : grid) {
        if (!out.mRuns.empty() && out.mRuns.back().first == id)
            ++out.mRuns.back().second;
        else
            out.mRuns.emplace_back(id, 1u);
    }
    // The id lists are saved as they stand instead of being rebuilt from the areas, which keeps
    // their order. Empty lists are left out, and the restore clears every list before it fills the
    // saved ones.
    for (std::size_t id = 1; id < mContinents.size(); ++id)
        if (mContinents[id] != nullptr && !mContinents[id]->mPathAreaIDs.empty())
            out.mContinentAreas.emplace_back(std::uint16_t(id), mContinents[id]->mPathAreaIDs);
    for (const auto& sector : mPathSectors)
        if (sector != nullptr && !sector->mPathAreaIDs.empty())
            out.mSectorAreas.emplace_back(sector->mID, sector->mPathAreaIDs);
    // The next id, the free ids and the group counts go along so that numbering carries on after a
    // load as it would have in play.
    out.mNextID = mNextPathAreaID;
    out.mFreeIDs = mFreePathAreaIDs;
    out.mGroup1Count = mGroup1Count;
    out.mGroup2Count = mGroup2Count;
    out.mKept = 1;
}

// Tests a saved state without changing the manager and fills tiles with each area's tiles on the
// way. After a return of false, tiles may hold part of them.
bool ZVAIContinentManager::CheckPathAreaState(const ZVAIPathAreaState& state,
                                              std::map<std::uint16_t, std::vector<U2DPoint<long>>>& tiles) const
{
    tiles.clear();
    // Ids have 16 bits, so the next id can be at most 65536, one past the last id 65535.
    if (state.mNextID > 65536 || mWidth <= 0) return false;
    std::map<std::uint16_t, const ZVAIPathAreaRecord*> records;
    for (const ZVAIPathAreaRecord& r : state.mAreas) {
        // The id has to lie below mNextID because the restored table gets exactly that many slots.
        if (r.mID == 0 || r.mID >= state.mNextID || records.count(r.mID) != 0 || r.mTileCount == 0 ||
            GetContinent(r.mContinentID) == nullptr)
            return false;
        for (std::uint16_t sector : r.mSectorIDs)
            if (GetPathSector(sector) == nullptr) return false;
        records[r.mID] = &r;
    }
    const auto known = [&](std::uint16_t id) { return records.count(id) != 0; };
    for (std::uint16_t id : state.mFreeIDs)
        if (id == 0 || id >= state.mNextID || known(id)) return false;
    // The continents and sectors named here are used in RestorePathAreaState without a null test,
    // so an unknown one is refused now.
    for (const auto& [continent, ids] : state.mContinentAreas) {
        if (GetContinent(continent) == nullptr) return false;
        for (std::uint16_t id : ids)
            if (!known(id)) return false;
    }
    for (const auto& [sector, ids] : state.mSectorAreas) {
        if (GetPathSector(sector) == nullptr) return false;
        for (std::uint16_t id : ids)
            if (!known(id)) return false;
    }
    const std::uint64_t area = std::uint64_t(mWidth) * std::uint64_t(mWidth);
    std::uint64_t at = 0;
    for (const auto& [id, length] : state.mRuns) {
        if (length == 0 || at + length > area) return false;
        if (id != 0) {
            if (!known(id)) return false;
            // Unlike a sub-sector, a path area may spread over several sectors, so its tiles are
            // not held against one sector's rectangle.
            std::vector<U2DPoint<long>>& list = tiles[id];
            for (std::uint64_t i = at; i < at + length; ++i)
                list.emplace_back(long(i / std::uint64_t(mWidth)), long(i % std::uint64_t(mWidth)));
        }
        at += length;
    }
    if (at != area || tiles.size() != records.size()) return false;
    // Each id in tiles is known to have a record, so records[id] does not insert a null entry
    // here.
    for (const auto& [id, list] : tiles)
        if (list.size() != records[id]->mTileCount) return false;
    return true;
}

// Needs a state that CheckPathAreaState has accepted and the tiles it filled, because the ids are
// used here without further tests.
void ZVAIContinentManager::RestorePathAreaState(const ZVAIPathAreaState& state,
                                                std::map<std::uint16_t, std::vector<U2DPoint<long>>>& tiles)
{
    // The new analysis's path areas leave the registry; the saved ones take
    // their ids (with serials of their own after the analysis's).
    for (const auto& area : mPathAreas)
        if (area != nullptr) {
            const auto found = mAreaRegistry.find(area->GetSerial());
            if (found != mAreaRegistry.end() && found->second == area.get()) mAreaRegistry.erase(found);
        }
    mPathAreas.clear();
    mPathAreas.resize(state.mNextID);
    for (const ZVAIPathAreaRecord& r : state.mAreas) {
        auto area = std::make_unique<ZVAIPathArea>(r.mContinentID, r.mID, r.mKind);
        // This serial is provisional: RestoreAreaSerials can later give back the saved one,
        // matching the area by its kind and path area id.
        area->SetSerial(++mNextAreaSerial);
        area->mBlockingUnitID = r.mBlockingUnitID;
        area->mGroup1ID = r.mGroup1ID;
        area->mGroup2ID = r.mGroup2ID;
        area->SetTiles(tiles[r.mID]);
        area->SetCellBounds(U2DRectangle<long>(r.mCellTop, r.mCellLeft, r.mCellRight, r.mCellBottom));
        area->mPathSectorIDs = r.mSectorIDs;
        mAreaRegistry[area->GetSerial()] = area.get();
        mPathAreas[r.mID] = std::move(area);
    }
    for (const auto& continent : mContinents)
        if (continent != nullptr) continent->mPathAreaIDs.clear();
    // The lists were all cleared just before, so a continent with no saved entry ends up with an
    // empty list and keeps no ids of the replaced areas.
    for (const auto& [continent, ids] : state.mContinentAreas) GetContinent(continent)->mPathAreaIDs = ids;
    for (const auto& sector : mPathSectors)
        if (sector != nullptr) sector->mPathAreaIDs.clear();
    for (const auto& [sector, ids] : state.mSectorAreas) GetPathSector(sector)->mPathAreaIDs = ids;
    // The runs and the grid use the same order, x * mWidth + y, so the ids are copied straight
    // through.
    if (!mPathAreaIDGrid.empty()) {
        std::uint64_t i = 0;
        for (const auto& [id, length] : state.mRuns)
            for (std::uint32_t k = 0; k < length; ++k) mPathAreaIDGrid[std::size_t(i++)] = id;
    }
    mNextPathAreaID = state.mNextID;
    mFreePathAreaIDs = state.mFreeIDs;
    mGroup1Count = state.mGroup1Count;
    mGroup2Count = state.mGroup2Count;
    mChecksum = 0;
}

// Gives areas their saved serials back, matched by kind and key, and builds the registry anew in a
// separate map. Renumbering in place could overwrite the entry of an area that still holds the
// serial wanted.
void ZVAIContinentManager::RestoreAreaSerials(const ZVAIAreaSerialState& state)
{
    if (state.mEntries.empty()) return;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> saved;
    std::set<std::uint32_t> taken;
    // A serial of 0 is ignored, and of entries repeating a serial or a kind and key the first
    // counts. The set taken keeps the saved serials even after their entries are used up.
    for (const ZVAIAreaSerialState::Entry& e : state.mEntries)
        if (e.mSerial != 0 && taken.insert(e.mSerial).second) saved.emplace(std::make_pair(e.mKind, e.mKey), e.mSerial);
    std::map<std::uint32_t, ZVAIArea*> registry;
    std::map<std::uint32_t, std::uint32_t> renumbered;
    std::vector<ZVAIArea*> unknown;
    for (const auto& [serial, area] : mAreaRegistry) {
        if (area == nullptr) continue;
        const auto found = saved.find({area->GetKind(), AreaKey(*area, mWidth)});
        if (found == saved.end()) {
            unknown.push_back(area);
            continue;
        }
        // Records old serial to new for the choke point labels at the end: an area going from 12
        // back to 7 turns label 12 into 7.
        renumbered[serial] = found->second;
        area->SetSerial(found->second);
        registry[found->second] = area;
        // Once used, the entry goes, so a second area with the same kind and key cannot get the
        // same serial and is treated as unknown.
        saved.erase(found);
    }
    // The count goes on from the saved next serial (past every serial taken
    // back from the count's range, should a damaged file say less).
    mNextAreaSerial = state.mNext;
    // Serials of the unsaved range are left out, as a single forest at 0x3FFFFFFF would otherwise
    // lift the count there.
    for (const auto& [serial, area] : registry)
        if (serial < kLowestUnsavedSerial) mNextAreaSerial = std::max(mNextAreaSerial, serial);
    // A restored forest of the range apart keeps its serial when it is
    // free (the saved game's forests come back with theirs).
    std::vector<ZVAIArea*> others;
    for (ZVAIArea* area : unknown) {
        const std::uint32_t was = area->GetSerial();
        // The test against taken keeps a saved serial from going to a different area even when its
        // own area did not come back.
        if (dynamic_cast<const ZVAIForest*>(area) != nullptr && Unsaved(was) && registry.count(was) == 0 &&
            taken.count(was) == 0) {
            renumbered[was] = was;
            registry[was] = area;
        } else {
            others.push_back(area);
        }
    }
    unknown = std::move(others);
    std::uint32_t unsaved = kHighestUnsavedSerial;
    for (ZVAIArea* area : unknown) {
        const std::uint32_t was = area->GetSerial();
        // A counted kind gives up its present serial, since the count has been set back and could
        // reach that number again. Another kind keeps its own unless that is held or was saved.
        if (CountedSerial(*area) || registry.count(was) != 0 || taken.count(was) != 0) {
            while (registry.count(unsaved) != 0 && unsaved > kLowestUnsavedSerial) --unsaved;
            // Serials are handed out downwards: the first such area gets 0x3FFFFFFF if that is
            // free, the next 0x3FFFFFFE.
            area->SetSerial(unsaved--);
        }
        renumbered[was] = area->GetSerial();
        registry[area->GetSerial()] = area;
    }
    mAreaRegistry = std::move(registry);
    // The choke points' labels name the regions they join by serial.
    for (const auto& choke : mChokePoints) {
        if (choke == nullptr) continue;
        for (std::uint32_t& label : choke->mLabels) {
            // Each label is looked up just once, by its old serial, so with 12 going to 7 and 7
            // going to 9, label 12 becomes 7 and not 9.
            const auto to = renumbered.find(label);
            if (to != renumbered.end()) label = to->second;
        }
        // The new serials can fall in another order than the old ones, so the labels are sorted
        // again.
        std::sort(choke->mLabels.begin(), choke->mLabels.end());
    }
}

void ZVAIContinentManager::CollectAreaSerials(ZVAIAreaSerialState& out, bool withApart) const
{
    out = ZVAIAreaSerialState();
    // The count is raised before it is used, so it holds the last serial given: 40 here means that
    // the next area gets 41.
    out.mNext = mNextAreaSerial;
    for (const auto& [serial, area] : mAreaRegistry)
        if (area != nullptr && (withApart || !Unsaved(serial)))
            out.mEntries.push_back({area->GetKind(), AreaKey(*area, mWidth), serial});
}

void ZVAIContinentManager::AnalyzeAgain(const ZVAITerrainView& map)
{
    // Every registered area by kind and key with its serial, and the count;
    // the areas other owners registered, which those owners keep alive
    // through the analysis; the forests' times.
    ZVAIAreaSerialState serials;
    // The true takes in serials of the unsaved range too, because within a running game those
    // areas must get theirs back as well.
    CollectAreaSerials(serials, true);
    std::vector<std::pair<ZVAIArea*, std::uint32_t>> kept;
    for (const auto& [serial, area] : mAreaRegistry)
        if (area != nullptr && !IsAnalysisArea(*area)) kept.emplace_back(area, serial);
    std::vector<ZVAIForestTime> times;
    CollectAmbientTimes(times);
    // Noted beforehand, because dropping choke points takes their overlay records away with them.
    const bool overlaid = !mOverlayRecords.empty();

    AnalyzeTerrainOnly(map);
    Analyze(map);

    // The kept areas join the new regions (one whose serial a new region
    // holds for the moment under the next of the count), and then every
    // area takes back the serial it had: on an unchanged map the new
    // regions are the old ones, id for id. The count goes on from where
    // play left it.
    for (const auto& [area, serial] : kept) {
        // If a town had serial 50 and a new region now holds 50 with the count at 90, the town
        // waits under 91. RestoreAreaSerials then finds it by kind and town id and gives 50 back.
        if (mAreaRegistry.count(serial) != 0) area->SetSerial(++mNextAreaSerial);
        mAreaRegistry[area->GetSerial()] = area;
    }
    // RestoreAreaSerials goes through the registry alone, so the kept areas have to be entered in
    // it first.
    RestoreAreaSerials(serials);
    // An area of a kind without a key of its own takes its serial back
    // where no region holds it.
    for (const auto& [area, serial] : kept)
        if (area->GetSerial() != serial && FindArea(serial) == nullptr) {
            // The registry is keyed by serial, so the entry under the present serial has to go
            // before the serial changes.
            UnregisterArea(*area);
            area->SetSerial(serial);
            mAreaRegistry[serial] = area;
        }
    RestoreAmbientTimes(times);
    // The terrain overlay shown goes on showing, over the new regions.
    if (overlaid) BuildTerrainDebugOverlay();
}

bool ZVAIContinentManager::IsAnalysisArea(const ZVAIArea& area)
{
    // Herds are not listed although CountedSerial includes them: their serials come from the
    // count, but other owners hold them, so AnalyzeAgain carries them over like the towns.
    switch (area.GetKind()) {
    case kzvAreaContinent:
    case kzvAreaChokePoint:
    case kzvAreaForest:
    case kzvAreaHill:
    case kzvAreaRectangle:
    case kzvAreaPathArea: return true;
    default: return false;
    }
}
