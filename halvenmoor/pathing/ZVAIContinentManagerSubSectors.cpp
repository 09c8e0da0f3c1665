// The path sub-sectors' numbering and links kept through a saved game.
#include "halvenmoor/pathing/ZVAIContinentManager.h"

#include <set>

namespace {

// The sub-sector's first tile, x-major (the point list's order).
bool FirstTile(const ZVAIPathSubSector& sub, U2DPoint<long>& out)
{
    std::vector<U2DPoint<long>> tiles;
    sub.mTiles.BuildPointList(tiles, 1);
    if (tiles.empty()) return false;
    out = *std::min_element(tiles.begin(), tiles.end(), [](const U2DPoint<long>& a, const U2DPoint<long>& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return true;
}

} // namespace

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
        U2DPoint<long> probe;
        if (sub == nullptr || !FirstTile(*sub, probe)) continue;
        ZVAISubSectorRecord r;
        r.mID = sub->mID;
        r.mProbeX = std::int32_t(probe.x);
        r.mProbeY = std::int32_t(probe.y);
        r.mTileCount = sub->mTileCount;
        r.mCentreX = std::int32_t(sub->mCentre.x);
        r.mCentreY = std::int32_t(sub->mCentre.y);
        r.mValue = sub->mValue;
        r.mUpdating = sub->mUpdating ? 1 : 0;
        if (sub->mSector != nullptr && mDirtySectors.count(sub->mSector->mID) != 0) {
            r.mWhole = 1;
            r.mSectorID = sub->mSector->mID;
            r.mContinentID = sub->mContinentID;
            r.mPathAreaID = sub->mPathAreaID;
            r.mKind = sub->mKind;
            std::vector<U2DPoint<long>> tiles;
            sub->mTiles.BuildPointList(tiles, 1);
            for (const U2DPoint<long>& t : tiles) r.mTiles.emplace_back(std::int32_t(t.x), std::int32_t(t.y));
        }
        for (const ZVAIPathSubSector* n : sub->mNeighbours) r.mNeighbours.push_back(n != nullptr ? n->mID : 0);
        for (const auto& [key, pair] : sub->mLinks)
            r.mLinks.push_back({key, pair.first != nullptr ? pair.first->mID : std::uint16_t(0),
                                pair.second != nullptr ? pair.second->mID : std::uint16_t(0)});
        out.mSubSectors.push_back(std::move(r));
    }
}

bool ZVAIContinentManager::RestoreSubSectorState(const ZVAISubSectorState& state)
{
    if (state.mLastID > kLastSubSectorID) return false;
    // Every saved sub-sector finds the new one at its first tile, with its
    // tile count, one for one, and the saved ids are distinct and in range.
    // Those of sectors waiting for their repair are made again from their
    // tiles instead, in place of the new analysis's there.
    const auto waiting = [&](const ZVAIPathSubSector* sub) {
        if (sub == nullptr || sub->mSector == nullptr) return false;
        for (const auto& [sector, tiles] : state.mDirtySectors)
            if (sector == sub->mSector->mID) return true;
        return false;
    };
    std::map<std::uint16_t, ZVAIPathSubSector*> byID;
    std::set<const ZVAIPathSubSector*> matched;
    std::vector<std::unique_ptr<ZVAIPathSubSector>> remade;
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        if (r.mID == 0 || r.mID > state.mLastID || byID.count(r.mID) != 0) return false;
        if (r.mWhole != 0) {
            ZVAIPathSector* sector = GetPathSector(r.mSectorID);
            if (sector == nullptr || r.mTiles.empty() || r.mTiles.size() != r.mTileCount) return false;
            std::vector<U2DPoint<long>> tiles;
            for (const auto& [x, y] : r.mTiles) {
                if (!OnMap(x, y)) return false;
                tiles.emplace_back(x, y);
            }
            auto sub = std::make_unique<ZVAIPathSubSector>();
            sub->mSector = sector;
            sub->mID = r.mID;
            sub->mContinentID = r.mContinentID;
            sub->mPathAreaID = r.mPathAreaID;
            sub->mKind = r.mKind;
            sub->mTileCount = r.mTileCount;
            sub->SetTiles(tiles);
            byID[r.mID] = sub.get();
            remade.push_back(std::move(sub));
            continue;
        }
        ZVAIPathSubSector* sub = GetPathSubSectorAt(r.mProbeX, r.mProbeY);
        U2DPoint<long> first;
        if (sub == nullptr || waiting(sub) || sub->mTileCount != r.mTileCount || !FirstTile(*sub, first) ||
            first.x != r.mProbeX || first.y != r.mProbeY || !matched.insert(sub).second)
            return false;
        byID[r.mID] = sub;
    }
    std::size_t present = 0;
    for (const ZVAIPathSubSector* sub : mPathSubSectors) present += sub != nullptr && !waiting(sub) ? 1 : 0;
    if (present != matched.size()) return false;
    const auto find = [&](std::uint16_t id) -> ZVAIPathSubSector* {
        const auto at = byID.find(id);
        return at != byID.end() ? at->second : nullptr;
    };
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        for (std::uint16_t n : r.mNeighbours)
            if (find(n) == nullptr) return false;
        for (const ZVAISubSectorRecord::Link& l : r.mLinks)
            if (find(l.mKey) == nullptr || (l.mFirst != 0 && find(l.mFirst) == nullptr) ||
                (l.mSecond != 0 && find(l.mSecond) == nullptr))
                return false;
    }
    for (std::uint16_t id : state.mFreeIDs)
        if (id == 0 || id > state.mLastID || byID.count(id) != 0) return false;
    for (const auto& [sector, tiles] : state.mDirtySectors)
        if (GetPathSector(sector) == nullptr) return false;

    // The sectors file their sub-sectors by id: taken out, renumbered, filed
    // again; the new analysis's in the waiting sectors go, with their ids
    // on the tile grid, and the remade ones take their place.
    std::vector<std::unique_ptr<ZVAIPathSubSector>> owned;
    std::vector<ZVAIPathSector*> homes;
    for (const auto& sector : mPathSectors) {
        if (sector == nullptr) continue;
        for (auto& [id, sub] : sector->mSubSectors) {
            if (waiting(sub.get())) {
                if (!mSubSectorIDGrid.empty()) {
                    std::vector<U2DPoint<long>> tiles;
                    sub->mTiles.BuildPointList(tiles, 1);
                    for (const U2DPoint<long>& t : tiles)
                        if (OnMap(t.x, t.y)) mSubSectorIDGrid[static_cast<std::size_t>(t.x * mWidth + t.y)] = 0;
                }
                continue;
            }
            homes.push_back(sector.get());
            owned.push_back(std::move(sub));
        }
        sector->mSubSectors.clear();
    }
    for (auto& sub : remade) {
        homes.push_back(sub->mSector);
        owned.push_back(std::move(sub));
    }
    for (const ZVAISubSectorRecord& r : state.mSubSectors) {
        ZVAIPathSubSector* sub = find(r.mID);
        sub->mID = r.mID;
        sub->mCentre = U2DPoint<long>(r.mCentreX, r.mCentreY);
        sub->mValue = r.mValue;
        sub->mUpdating = r.mUpdating != 0;
        sub->mNeighbours.clear();
        for (std::uint16_t n : r.mNeighbours) sub->mNeighbours.push_back(find(n));
        sub->mLinks.clear();
        for (const ZVAISubSectorRecord::Link& l : r.mLinks)
            sub->mLinks.emplace_hint(sub->mLinks.end(), l.mKey,
                                     ZVAIPathSubSector::Pair(l.mFirst != 0 ? find(l.mFirst) : nullptr,
                                                             l.mSecond != 0 ? find(l.mSecond) : nullptr));
    }
    for (std::size_t i = 0; i < owned.size(); ++i) {
        const std::uint16_t id = owned[i]->mID;
        homes[i]->mSubSectors[id] = std::move(owned[i]);
    }
    mPathSubSectors.assign(std::size_t(state.mLastID) + 1, nullptr);
    for (const auto& [id, sub] : byID) mPathSubSectors[id] = sub;
    if (!mSubSectorIDGrid.empty())
        for (const auto& [id, sub] : byID) {
            std::vector<U2DPoint<long>> tiles;
            sub->mTiles.BuildPointList(tiles, 1);
            for (const U2DPoint<long>& t : tiles)
                if (OnMap(t.x, t.y)) mSubSectorIDGrid[static_cast<std::size_t>(t.x * mWidth + t.y)] = id;
        }
    mLastSubSectorID = state.mLastID;
    mFreeSubSectorIDs = state.mFreeIDs;
    mDirtySectors.clear();
    for (const auto& [sector, tiles] : state.mDirtySectors) {
        std::vector<U2DPoint<long>>& into = mDirtySectors[sector];
        for (const auto& [x, y] : tiles) into.emplace_back(x, y);
    }
    return true;
}
