#pragma once
// Path sectors: the square cells the map is cut into for long routes; path
// sub-sectors: connected tiles of one path area inside one sector, the nodes
// of the route graph.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/U2DSparseArrayPointContainer.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIQueuedRoute.h"
#include "halvenmoor/pathing/ZVAIQueuedSearch.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVAIPathSector;
class ZVComplexUnit;

// The size of the sector grid.
class ZVAIPathSectorRegionInformation {
public:
    virtual ~ZVAIPathSectorRegionInformation() = default;
    // Sectors per side: tiles per side / sector size in float, rounded up.
    void Initialize(long tilesPerSide, std::int32_t sectorSize);
    void Reset() { mSectorSize = mSectorArea = mSectorsAcross = mSectorsDown = 0; }

    std::int32_t mSectorSize = 0;
    std::int32_t mSectorArea = 0;
    std::int32_t mSectorsAcross = 0;
    std::int32_t mSectorsDown = 0;
};

class ZVAIPathSubSector : public AStarGraphableObjectBase {
public:
    using Pair = std::pair<ZVAIPathSubSector*, ZVAIPathSubSector*>;

    void SetTiles(const std::vector<U2DPoint<long>>& tiles) { mTiles.Create(tiles); }
    void GetLinks(std::uint16_t key, std::vector<Pair>& pairs) const
    {
        const auto range = mLinks.equal_range(key);
        for (auto i = range.first; i != range.second; ++i) pairs.push_back(i->second);
    }
    void RemoveLinksWithKey(std::uint16_t key) { mLinks.erase(key); }
    bool RemoveLinksTo(const ZVAIPathSubSector* other);
    bool IsNeighbour(const ZVAIPathSubSector* other) const
    {
        return std::find(mNeighbours.begin(), mNeighbours.end(), other) != mNeighbours.end();
    }
    // Whether a search may step from here into the other sub-sector with
    // the kinds the table allows (kinds[k] != 0, k below count): always for
    // no other, this one or one that is no neighbour, and for one met
    // along a side; across a corner only when a sub-sector flanking the
    // corner is of an allowed kind.
    bool IsPassageOpen(const ZVAIPathSubSector* other, const std::uint8_t* kinds, std::size_t count) const
    {
        if (other == nullptr || other == this || !IsNeighbour(other)) return true;
        std::vector<Pair> pairs;
        other->GetLinks(mID, pairs);
        if (pairs.empty()) return true;
        auto allowed = [&](const ZVAIPathSubSector* s) {
            return s != nullptr && s->mKind >= 0 && static_cast<std::size_t>(s->mKind) < count && kinds[s->mKind] != 0;
        };
        for (std::size_t i = pairs.size(); i-- > 0;)
            if (allowed(pairs[i].first) || allowed(pairs[i].second)) return true;
        return false;
    }

    // The unit on the centre tile that makes this sub-sector what it is,
    // by the sub-sector's kind: a tree (forest), nature's blocking unit
    // (kind 5), another player's (kind 12), a wall piece (13) or a gate
    // (14); the first in the tile's list. Null for other kinds, when none
    // stands there or when the centre is off the map.
    ZVComplexUnit* GetBlockingUnit(const ZVAITerrainView& map) const;
    // Whether the player's units may go through this gate sub-sector: the
    // last gate found on its tiles (from the last tile to the first) is
    // gone or destroyed, or it stands open, or it is shut but neither
    // locked nor barred to the player (its owner, or allied to the owner).
    bool IsPassableFor(const ZVAITerrainView& map, std::int32_t playerIndex) const;

    std::multimap<std::uint16_t, Pair> mLinks;
    U2DSparseArrayPointContainer mTiles;
    std::vector<ZVAIPathSubSector*> mNeighbours;
    U2DPoint<long> mCentre;
    ZVAIPathSector* mSector = nullptr;
    std::uint32_t mTileCount = 0;
    std::uint16_t mContinentID = 0;
    std::uint16_t mPathAreaID = 0;
    std::uint16_t mID = 0;
    std::int32_t mKind = 0;
    std::uint32_t mValue = 0;
    bool mUpdating = false;
};

// What a saved game keeps of the path sub-sectors. Play repairs sectors as
// buildings come and go, and the repair gives its sub-sectors the ids the
// last ones freed (last freed first) or new ones; it links them after the
// neighbours they already had; until a sector's repair runs its old
// sub-sectors stand. A new analysis of the ground numbers and links them
// afresh, so a loaded game takes these back: the tiles' sub-sector ids,
// the next id and the free ids in their order, each sub-sector's sector,
// kind, continent, path area, centre, value, repair mark, neighbours and
// corner links in their order, and the sectors still waiting for their
// repair with the repair's next step.
struct ZVAISubSectorRecord {
    std::uint16_t mID = 0, mSectorID = 0, mContinentID = 0, mPathAreaID = 0;
    std::int32_t mKind = 0;
    std::uint32_t mTileCount = 0;
    std::int32_t mCentreX = 0, mCentreY = 0;
    std::uint32_t mValue = 0;
    std::uint8_t mUpdating = 0;
    std::vector<std::uint16_t> mNeighbours;
    // Corner links: the neighbour's id, then the two flanking sub-sectors'
    // ids (0: none).
    struct Link {
        std::uint16_t mKey = 0, mFirst = 0, mSecond = 0;
    };
    std::vector<Link> mLinks;
};

// What a saved game keeps of one path area. Play repairs path areas as
// buildings come and go: a tile whose kind changed joins a neighbouring
// area of its kind or a new one (the last freed id first), and emptied
// areas free their ids. A new analysis of the ground numbers them afresh,
// so a loaded game takes back each area's id, continent, kind, blocking
// unit, the two connectivity groups, cell bounds (not refreshed when a
// tile leaves) and path sectors in their order; the tiles go as runs.
struct ZVAIPathAreaRecord {
    std::uint16_t mID = 0, mContinentID = 0, mGroup1ID = 0, mGroup2ID = 0;
    std::int32_t mKind = 0, mBlockingUnitID = -1;
    std::int32_t mCellTop = 0, mCellLeft = 0, mCellRight = 0, mCellBottom = 0;
    std::uint32_t mTileCount = 0;
    std::vector<std::uint16_t> mSectorIDs;
};

struct ZVAIPathAreaState {
    // 0: none kept (a file before them, or areas that shared a tile); the
    // fresh analysis's numbering stays.
    std::uint8_t mKept = 0;
    std::uint32_t mNextID = 0;
    std::vector<std::uint16_t> mFreeIDs;
    std::uint16_t mGroup1Count = 0, mGroup2Count = 0;
    std::vector<ZVAIPathAreaRecord> mAreas;
    // Each continent's and each path sector's path-area ids, in order.
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> mContinentAreas, mSectorAreas;
    // Each tile's path-area id (0: none), x-major, as runs of one id.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> mRuns;
};

// The serials of the analysis's registered areas (path areas, forests,
// hills, continents, choke points, rectangles) and of the players' herds
// and towns, with the next serial. Areas made in play (path areas, herds)
// take the next serial, so a new analysis numbers them and all that
// follows afresh; a loaded game takes these back. Each area is known by
// its kind and a key: its id (a forest's: its first tile; a herd's or a
// town's: the herd's or town's id; any other kind's: the serial itself).
struct ZVAIAreaSerialState {
    std::uint32_t mNext = 0;
    struct Entry {
        std::uint32_t mKind = 0, mKey = 0, mSerial = 0;
    };
    std::vector<Entry> mEntries;
};

struct ZVAISubSectorState {
    // The path searches' repair of those sectors: whether it is due, and
    // its next step's time.
    std::uint8_t mRepairPending = 0;
    std::uint32_t mNextRepairStep = 0;
    std::uint32_t mLastID = 0;
    std::vector<std::uint16_t> mFreeIDs;
    std::vector<std::pair<std::uint16_t, std::vector<std::pair<std::int32_t, std::int32_t>>>> mDirtySectors;
    std::vector<ZVAISubSectorRecord> mSubSectors;
    // The map's side and each tile's sub-sector id (0: none), x-major, as
    // runs of one id.
    std::uint32_t mWidth = 0;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> mRuns;
    // The path areas the sub-sectors name.
    ZVAIPathAreaState mPathAreas;
    ZVAIAreaSerialState mSerials;
    // The path manager's request history and its timed passes: the
    // requests of the last seconds (newest first), the repeats counted
    // since the last stuck pass, when the next history and stuck passes
    // run and the next route request id. A loaded game takes them back, so
    // its units are counted and stopped when the unbroken game's are.
    struct Request {
        std::uint32_t mUnitID = 0, mTimeMs = 0;
        std::int32_t mX = 0, mY = 0;
    };
    struct Repeat {
        std::uint32_t mUnitID = 0, mCount = 0;
        std::int32_t mX = 0, mY = 0;
    };
    std::vector<Request> mRecentRequests;
    std::vector<Repeat> mRepeats;
    std::uint32_t mNextHistoryPass = 0;
    std::uint32_t mNextStuckPass = 0;
    std::uint32_t mNextAutoRequestID = 0;
    // The units' tile searches suspended in the queue, front first.
    std::vector<ZVAIQueuedSearch> mQueuedSearches;
    // The route searches over the sub-sectors suspended in their queue,
    // front first (from 2.72).
    std::vector<ZVAIQueuedRoute> mQueuedRoutes;
};

class ZVAIPathSector {
public:
    virtual ~ZVAIPathSector() = default;

    void AddContinent(ZVAIContinent* c)
    {
        if (std::find(mContinents.begin(), mContinents.end(), c) == mContinents.end()) mContinents.push_back(c);
    }
    void AddPathAreaID(std::uint16_t id)
    {
        if (!std::binary_search(mPathAreaIDs.begin(), mPathAreaIDs.end(), id)) {
            mPathAreaIDs.push_back(id);
            std::sort(mPathAreaIDs.begin(), mPathAreaIDs.end());
        }
    }
    void RemovePathAreaID(std::uint16_t id)
    {
        const auto at = std::lower_bound(mPathAreaIDs.begin(), mPathAreaIDs.end(), id);
        if (at != mPathAreaIDs.end() && *at == id) mPathAreaIDs.erase(at);
    }

    std::map<std::uint16_t, std::unique_ptr<ZVAIPathSubSector>> mSubSectors;
    std::vector<ZVAIContinent*> mContinents;
    std::vector<std::uint16_t> mPathAreaIDs;
    U2DRectangle<long> mRectangle;
    std::int32_t mXIndex = 0;
    std::int32_t mYIndex = 0;
    std::uint16_t mID = 0;
};
