// The path sub-sectors' numbering and links kept through a saved game.
#include "halvenmoor/pathing/ZVAIContinentManager.h"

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
    if (mWidth <= 0 || mPathSubSectors.empty()) return;
    out.mWidth = std::uint32_t(mWidth);
    for (long x = 0; x < mWidth; ++x)
        for (long y = 0; y < mWidth; ++y) {
            const std::uint16_t id = GetPathSubSectorIDAt(x, y);
            if (!out.mRuns.empty() && out.mRuns.back().first == id)
                ++out.mRuns.back().second;
            else
                out.mRuns.emplace_back(id, 1u);
        }
}

bool ZVAIContinentManager::RestoreSubSectorState(const ZVAISubSectorState& state)
{
    if (state.mLastID > kLastSubSectorID || mWidth <= 0 || state.mWidth != std::uint32_t(mWidth)) return false;
    // The records: distinct ids in range, each in a sector of this map.
    std::map<std::uint16_t, const ZVAISubSectorRecord*> records;
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        if (r.mID == 0 || r.mID > state.mLastID || records.count(r.mID) != 0 || GetPathSector(r.mSectorID) == nullptr ||
            r.mTileCount == 0)
            return false;
        records[r.mID] = &r;
    }
    const auto known = [&](std::uint16_t id) { return records.count(id) != 0; };
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        for (std::uint16_t n : r.mNeighbours)
            if (!known(n)) return false;
        for (const ZVAISubSectorRecord::Link& l : r.mLinks)
            if (!known(l.mKey) || (l.mFirst != 0 && !known(l.mFirst)) || (l.mSecond != 0 && !known(l.mSecond)))
                return false;
    }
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
        if (length == 0 || at + length > area) return false;
        if (id != 0) {
            const auto r = records.find(id);
            if (r == records.end()) return false;
            const U2DRectangle<long>& box = GetPathSector(r->second->mSectorID)->mRectangle;
            std::vector<U2DPoint<long>>& list = tiles[id];
            for (std::uint64_t i = at; i < at + length; ++i) {
                const long x = long(i / std::uint64_t(mWidth)), y = long(i % std::uint64_t(mWidth));
                if (x < box.left || x > box.right || y < box.bottom || y > box.top) return false;
                list.emplace_back(x, y);
            }
        }
        at += length;
    }
    if (at != area || tiles.size() != records.size()) return false;
    for (const auto& [id, list] : tiles)
        if (list.size() != records[id]->mTileCount) return false;

    // The new analysis's sub-sectors go; the saved ones take their place.
    for (const auto& sector : mPathSectors)
        if (sector != nullptr) sector->mSubSectors.clear();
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
    for (const auto& [id, r] : records) {
        ZVAIPathSubSector* sub = mPathSubSectors[id];
        for (std::uint16_t n : r->mNeighbours) sub->mNeighbours.push_back(mPathSubSectors[n]);
        for (const ZVAISubSectorRecord::Link& l : r->mLinks)
            sub->mLinks.emplace_hint(sub->mLinks.end(), l.mKey,
                                     ZVAIPathSubSector::Pair(l.mFirst != 0 ? mPathSubSectors[l.mFirst] : nullptr,
                                                             l.mSecond != 0 ? mPathSubSectors[l.mSecond] : nullptr));
    }
    if (!mSubSectorIDGrid.empty()) {
        std::uint64_t i = 0;
        for (const auto& [id, length] : state.mRuns)
            for (std::uint32_t k = 0; k < length; ++k) mSubSectorIDGrid[std::size_t(i++)] = id;
    }
    mLastSubSectorID = state.mLastID;
    mFreeSubSectorIDs = state.mFreeIDs;
    mDirtySectors.clear();
    for (const auto& [sector, points] : state.mDirtySectors) {
        std::vector<U2DPoint<long>>& into = mDirtySectors[sector];
        for (const auto& [x, y] : points) into.emplace_back(x, y);
    }
    return true;
}
