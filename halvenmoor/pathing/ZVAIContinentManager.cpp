/*
 * Divides the map into continents, hills, path areas, forests, sectors and sub-sectors, and
 * answers tile queries about them. BuildContinents comes first, since it sets the width and the id
 * grid that the later steps read; Analyze then adds shore values, path areas, choke points, groups
 * and chains in a fixed order. Grids are x-major, at x * mWidth + y, and id 0 means none. Lists
 * indexed by id own the areas, while mAreaRegistry holds plain pointers by serial, so an area has
 * to leave the registry before it is destroyed.
 */
#include "halvenmoor/pathing/ZVAIContinentManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corvane/error/ESError.h"
#include "corvane/util/URandom.h"

#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"
#include "halvenmoor/pathing/ZVAIAStarRegionGoals.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The neighbour order of the shore tests.
constexpr long kShoreDX[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
// Read in pairs with kShoreDX, entry 7 being (0, 1), the last neighbour tried.
// ComputeLandShorePoints tests for k == 7 as the end of the round, so a change of length has to be
// carried over there.
constexpr long kShoreDY[8] = {0, 1, -1, 0, 1, -1, -1, 1};

// The view with the machine's width: the flood machine reads GetWidth.
bool HasTileAt(const ZVAITerrainView& map, long x, long y)
{
    // The range is tested before the casts, because -1 would turn into 4294967295 as an unsigned
    // coordinate.
    return x >= 0 && y >= 0 && x < map.GetWidth() && y < map.GetWidth() &&
           map.HasTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

} // namespace

// Set by BuildPathSectors from the map's size value, and shared by all managers as a static.
std::int32_t ZVAIContinentManager::sWaypointRefreshCount = 0;

ZVAIContinentManager gAIContinentManager;

// The fixed text takes 64 characters and a 64-bit number at most 20 with its sign, so the line
// fits the 96 bytes; snprintf would cut a longer one.
std::string ZVAIContinentManager::FormatChecksumLine() const
{
    char line[96];
    std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP: ******* Continent Manager Checksum: %ld *******\n",
                  static_cast<long>(mChecksum));
    return line;
}

// The world and its map may be gone at exit: the overlay's rectangles go
// with the map.
ZVAIContinentManager::~ZVAIContinentManager()
{
    mOverlayRecords.clear();
    Clear();
}

// Also restarts the area serials, so a serial remembered from before may later name a different
// area. BuildContinents calls this first, which means that a new continent build throws away the
// results of Analyze too.
void ZVAIContinentManager::Clear()
{
    RemoveAllAreaOverlays();
    // The registry only points at areas that the lists below own, so it is emptied before they
    // are.
    mAreaRegistry.clear();
    mChokePoints.clear();
    mRectangleAreas.clear();
    mContinents.clear();
    mContinentIDCount = 0;
    mContinentIDGrid.clear();
    mAdjacency.clear();
    mWidth = mHeight = 0;
    mWaterTileCount = mLandTileCount = 0;
    mNextAreaSerial = 0;
    mShoreTiles.clear();
    mTerrain9ShoreTiles.clear();
    mCrossingTiles.clear();
    mHills.clear();
    mHillIDGrid.clear();
    for (std::uint16_t& c : mChainCounters) c = 0;
    mPathAreas.clear();
    mNextPathAreaID = 0;
    mPathAreaIDGrid.clear();
    mShoreValueGrid.clear();
    mShoreValueBytes.clear();
    mGroup1Count = mGroup2Count = 0;
    // These are plain pointers to sub-sectors that the sectors own, so this list goes before
    // mPathSectors.
    mPathSubSectors.clear();
    mPathSectors.clear();
    mSectorInfo.Reset();
    mLastSubSectorID = 0;
    mFreeSubSectorIDs.clear();
    mSubSectorIDGrid.clear();
    mMap = nullptr;
    mDirtySectors.clear();
    mFreePathAreaIDs.clear();
    mForests.clear();
    mPathAreaLookupMode = 0;
    mTerrainOnly = true;
    mChecksum = 0;
}

// Looks only through the forests listed on the tile's continent, from the highest id down. A slot
// can be null after OnTreeRemoved has dropped a forest, hence the test in the loop.
ZVAIForest* ZVAIContinentManager::GetForestAt(long x, long y) const
{
    const ZVAIContinent* c = GetContinentAt(x, y);
    if (c == nullptr) return nullptr;
    for (auto id = c->mForestIDs.rbegin(); id != c->mForestIDs.rend(); ++id) {
        ZVAIForest* f = GetForest(*id);
        if (f != nullptr && f->ContainsTile(U2DPoint<long>(x, y))) return f;
    }
    return nullptr;
}

// Takes a cleared tile out of its forest and lowers the shore values around it. The answer is true
// only while the forest still has tiles: it is false when nothing was removed and also when the
// last tile went and the forest was destroyed.
bool ZVAIContinentManager::OnTreeRemoved(const U2DPoint<long>& p, std::uint32_t treeKind)
{
    if (mMap == nullptr || !OnMap(p.x, p.y)) return false;
    ZVAIForest* forest = GetForestAt(p.x, p.y);
    // The map must already show the loss when this is called. A tile that still has a forest kind
    // and a tree count above 0 stays in the forest.
    const bool cleared = mMap->GetForestKind(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)) == 0 ||
                         mMap->GetTreeCount(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)) == 0;
    if (forest == nullptr || !cleared) return false;
    forest->RemoveTreeTile(p, treeKind);
    for (long x = p.x - 1; x <= p.x + 1; ++x)
        for (long y = p.y - 1; y <= p.y + 1; ++y) {
            if (!OnMap(x, y) || mShoreValueBytes.empty()) continue;
            std::int8_t& b = mShoreValueBytes[static_cast<std::size_t>(x * mWidth + y)];
            // Takes back the 10 that ComputeShoreValues adds for one tree, on the tile and its
            // eight neighbours: 30 becomes 20, and 10 or less becomes 0. Values below 0, as shore
            // water has them, are left alone.
            if (b > 0) b = static_cast<std::int8_t>(b > 10 ? b - 10 : 0);
        }
    if (forest->GetTileCount() == 0) {
        if (ZVAIContinent* c = GetContinent(forest->mContinentID)) c->RemoveForestID(forest->mForestID);
        // The registry entry goes while the forest still exists to give its serial; the reset
        // after it frees the forest but leaves its slot, so the other forest ids stay valid.
        mAreaRegistry.erase(forest->GetSerial());
        mForests[forest->mForestID].reset();
        return false;
    }
    return true;
}

// Hands back the id freed last before it makes a new one. New ids start at 1, because 0 is the
// answer when kLastSubSectorID has been reached and means no id.
std::uint16_t ZVAIContinentManager::AllocateSubSectorID()
{
    if (!mFreeSubSectorIDs.empty()) {
        const std::uint16_t id = mFreeSubSectorIDs.back();
        mFreeSubSectorIDs.pop_back();
        return id;
    }
    if (mLastSubSectorID >= kLastSubSectorID) {
        ESReportMessage("Map analysis: more than %u path sub-sectors; the rest keep no id",
                        static_cast<unsigned>(kLastSubSectorID));
        return 0;
    }
    return static_cast<std::uint16_t>(++mLastSubSectorID);
}

ZVAIPathSector* ZVAIContinentManager::GetPathSectorAt(long x, long y) const
{
    const std::int32_t s = mSectorInfo.mSectorSize;
    // No sectors yet (size 0): nothing to divide by.
    if (s <= 0 || !OnMap(x, y)) return nullptr;
    // Must match the numbering in BuildPathSectors, column by column from 1. With sectors of 7
    // tiles and 10 across, tile (15, 8) is in column 2 and row 1, which gives 10 * 2 + 1 + 1 = 22.
    const std::size_t id = static_cast<std::size_t>(mSectorInfo.mSectorsAcross) * static_cast<std::size_t>(x / s) +
                           static_cast<std::size_t>(y / s) + 1;
    return id < mPathSectors.size() ? mPathSectors[id].get() : nullptr;
}

ZVAIPathSubSector* ZVAIContinentManager::GetPathSubSectorAt(long x, long y) const
{
    if (!OnMap(x, y)) return nullptr;
    if (!mSubSectorIDGrid.empty()) return GetPathSubSector(mSubSectorIDGrid[static_cast<std::size_t>(x * mWidth + y)]);
    return FindPathSubSectorAt(x, y);
}

std::uint16_t ZVAIContinentManager::GetPathSubSectorIDAt(long x, long y) const
{
    if (!OnMap(x, y)) return 0;
    if (!mSubSectorIDGrid.empty()) return mSubSectorIDGrid[static_cast<std::size_t>(x * mWidth + y)];
    return FindPathSubSectorIDAt(x, y);
}

// Finds the continent without the id grid by testing the tiles of the continents listed on the
// tile's sector. BuildPathAreas fills those lists at its end, so before that the search finds
// nothing there.
ZVAIContinent* ZVAIContinentManager::FindContinentAt(long x, long y) const
{
    const ZVAIPathSector* sector = GetPathSectorAt(x, y);
    if (sector == nullptr) return nullptr;
    const U2DPoint<long> p(x, y);
    for (auto c = sector->mContinents.rbegin(); c != sector->mContinents.rend(); ++c)
        if (*c != nullptr && (*c)->ContainsTile(p)) return *c;
    return nullptr;
}

ZVAIPathSubSector* ZVAIContinentManager::FindPathSubSectorAt(long x, long y) const
{
    const ZVAIPathSector* sector = GetPathSectorAt(x, y);
    if (sector == nullptr) return nullptr;
    for (const auto& [id, sub] : sector->mSubSectors)
        if (sub->mTiles.Contains(U2DPoint<long>(x, y))) return sub.get();
    return nullptr;
}

// Cuts the map into square sectors, then floods each path area within its sector into sub-sectors
// and links those that touch. The caller's storage supplies the path area of each tile, and
// mPathAreas must be filled already, because the areas are looked up by id here.
void ZVAIContinentManager::BuildPathSectors(const ZVAITerrainView& map, const ZVAIAStarPathAreaStorage& pathAreas)
{
    mPathSubSectors.clear();
    mPathSectors.clear();
    mLastSubSectorID = 0;
    mFreeSubSectorIDs.clear();
    mSectorInfo.Reset();
    const long w = mWidth;
    if (w <= 0) return;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);

    const long size = map.GetSizeValue();
    struct Step {
        long upTo;
        std::int32_t sectorSize;
        std::int32_t shortRange;
    } const steps[] = {{48, 7, 8}, {58, 10, 10}, {76, 12, 12}, {106, 15, 14}, {160, 19, 16}, {220, 21, 18}};
    // Values for a size above 220, which matches no row. The first row whose limit is not below
    // the size wins: size 100 takes the row of 106, with sectors of 15 tiles and a count of 14.
    std::int32_t sectorSize = 7;
    sWaypointRefreshCount = 14;
    for (const Step& step : steps)
        if (size <= step.upTo) {
            sectorSize = step.sectorSize;
            sWaypointRefreshCount = step.shortRange;
            break;
        }
    mSectorInfo.Initialize(w, sectorSize);
    const std::int32_t n = mSectorInfo.mSectorsAcross;

    // One slot more than there are sectors, as ids start at 1 and slot 0 stays empty.
    mPathSectors.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) + 1);
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t r = 0; r < n; ++r) {
            auto sector = std::make_unique<ZVAIPathSector>();
            sector->mID = static_cast<std::uint16_t>(c * n + r + 1);
            sector->mXIndex = c;
            sector->mYIndex = r;
            // The arguments run highest y, lowest x, highest x, lowest y, all inclusive. The far
            // sides are cut at the map: with 50 tiles and sectors of 7, column 7 would span 49 to
            // 55 and ends at 49.
            sector->mRectangle = U2DRectangle<long>(std::min<long>((r + 1L) * sectorSize - 1, w - 1), static_cast<long>(c) * sectorSize,
                                                    std::min<long>((c + 1L) * sectorSize - 1, w - 1), static_cast<long>(r) * sectorSize);
            mPathSectors[sector->mID] = std::move(sector);
        }

    ZVAIAStarPathSectorMachine machine(15, &map);
    ZVAIAStarPathSectorGoal& goal = machine.GetGoal();
    goal.SetManager(this);
    goal.SetPathAreaGrid(&pathAreas);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    std::vector<ZVAIPathSubSector*> made;
    // A flood that AssignRegion refuses leaves no region number behind, so RegionAt alone would
    // let the scan start it again from each of its tiles. Its closed tiles are remembered here
    // instead.
    std::vector<bool> refused(static_cast<std::size_t>(w) * uw, false);
    for (std::uint32_t x = uw; x-- > 0;) {
        for (std::uint32_t y = uw; y-- > 0;) {
            if (!map.HasTile(x, y) || machine.RegionAt(x, y) != 0 || refused[static_cast<std::size_t>(x) * uw + y]) continue;
            if (pathAreas.RegionAt(x, y) == 0) continue;
            // The sector has to be set before FindPath, since it is the sector of the start tile
            // that this flood works for.
            goal.SetSector(GetPathSectorAt(static_cast<long>(x), static_cast<long>(y)));
            machine.SetStart(static_cast<long>(x), static_cast<long>(y));
            machine.SetDestination(static_cast<long>(x), static_cast<long>(y));
            machine.FindPath();
            if (!goal.AssignRegion())
                for (std::uint32_t i = machine.GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext)
                    refused[static_cast<std::size_t>(ZVAIAStarNode::At(i).x) * uw + ZVAIAStarNode::At(i).y] = true;
            if (ZVAIPathSubSector* sub = goal.FinishRegion()) made.push_back(sub);
        }
    }
    mPathSubSectors.assign(mLastSubSectorID + 1, nullptr);
    // Registration below then runs in ascending id order, whatever order the floods came in.
    std::stable_sort(made.begin(), made.end(), [](const ZVAIPathSubSector* a, const ZVAIPathSubSector* b) { return a->mID < b->mID; });
    for (ZVAIPathSubSector* sub : made) {
        sub->mCentre = sub->mTiles.ComputeCenterPoint(true);
        mPathSubSectors[sub->mID] = sub;
        ZVAIPathArea* area = GetPathArea(sub->mPathAreaID);
        // The area is linked to the sector that holds the centre of the sub-sector, so the centre
        // must be computed before this look-up.
        ZVAIPathSector* sector = GetPathSectorAt(sub->mCentre.x, sub->mCentre.y);
        if (area != nullptr && sector != nullptr) {
            area->AddPathSectorID(sector->mID);
            sector->AddPathAreaID(area->mPathAreaID);
        }
    }
    // Linking looks sub-sectors up by id, so it waits until mPathSubSectors is complete.
    LinkPathSubSectors(machine, map);
}

// Makes two sub-sectors neighbours of each other and keeps mLinks for pairs known to meet only
// across a corner, with the two sub-sectors lying between them. It may be called many times for
// one pair; the neighbour lists take each partner once.
void ZVAIContinentManager::LinkSubSectorPair(ZVAIPathSubSector& a, std::uint16_t bID, bool corner,
                                             const ZVAIPathSubSector::Pair& pair)
{
    ZVAIPathSubSector* b = GetPathSubSector(bID);
    if (b == nullptr) return;
    if (corner) {
        // The neighbour test must come before the lists below are extended. A pair that is already
        // linked, by a side or by an earlier corner, gets no new entry, so the first corner found
        // is the one kept.
        if (!a.IsNeighbour(b)) a.mLinks.emplace(bID, pair);
        if (!b->IsNeighbour(&a)) b->mLinks.emplace(a.mID, pair);
    } else if (a.mLinks.count(bID) != 0) {
        // Contact without a corner outranks a corner found earlier, so the entry is removed on
        // both sides while the two remain neighbours.
        a.RemoveLinksWithKey(bID);
        b->RemoveLinksWithKey(a.mID);
    }
    if (!a.IsNeighbour(b)) a.mNeighbours.push_back(b);
    if (!b->IsNeighbour(&a)) b->mNeighbours.push_back(&a);
}

// Fills the id grid and links touching sub-sectors in one scan. Each tile looks at its left and
// lower neighbours and at the two diagonals in the row below, which is half of the eight, so every
// pair of touching tiles is met once. Ids are read from the storage, because the grid is still
// empty for column x + 1.
void ZVAIContinentManager::LinkPathSubSectors(const ZVAIAStarPathSectorStorage& storage, const ZVAITerrainView&)
{
    const long w = mWidth;
    mSubSectorIDGrid.assign(static_cast<std::size_t>(w * w), 0);
    auto idAt = [&](long x, long y) -> std::uint16_t {
        if (x < 0 || y < 0 || x >= w || y >= w) return 0;
        return storage.RegionAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    for (long x = 0; x < w; ++x) {
        for (long y = 0; y < w; ++y) {
            const std::uint16_t s = idAt(x, y);
            mSubSectorIDGrid[static_cast<std::size_t>(x * w + y)] = s;
            if (s == 0) continue;
            ZVAIPathSubSector* a = GetPathSubSector(s);
            if (a == nullptr) continue;
            for (const U2DPoint<long>& q : {U2DPoint<long>(x - 1, y), U2DPoint<long>(x, y - 1)}) {
                const std::uint16_t m = idAt(q.x, q.y);
                if (m != s && m != 0) LinkSubSectorPair(*a, m, false, ZVAIPathSubSector::Pair());
            }
            const long dxs[2] = {-1, 1};
            for (long dx : dxs) {
                const std::uint16_t m = idAt(x + dx, y - 1);
                if (m == s || m == 0) continue;
                const std::uint16_t f1 = idAt(x + dx, y);
                const std::uint16_t f2 = idAt(x, y - 1);
                ZVAIPathSubSector* p1 = GetPathSubSector(f1);
                ZVAIPathSubSector* p2 = GetPathSubSector(f2);
                // A corner needs both tiles beside the diagonal to belong to other sub-sectors.
                // With s = 5 and m = 8, side tiles of 6 and 7 give a corner with that pair, while
                // a side tile of 5, 8 or 0 makes 5 and 8 plain neighbours.
                const bool corner = f1 != s && f1 != m && f1 != 0 && f2 != s && f2 != m && f2 != 0 && p1 != nullptr && p2 != nullptr;
                LinkSubSectorPair(*a, m, corner, corner ? ZVAIPathSubSector::Pair(p1, p2) : ZVAIPathSubSector::Pair());
            }
        }
    }
}

long ZVAIContinentManager::GetShoreValueAt(long x, long y) const
{
    if (!OnMap(x, y)) return 0;
    const std::size_t i = static_cast<std::size_t>(x * mWidth + y);
    // The full values exist only until Analyze drops this grid. After that the bytes answer, cut
    // to 120 either way, so a value of 150 reads as 120.
    if (!mShoreValueGrid.empty()) return mShoreValueGrid[i];
    return mShoreValueBytes.empty() ? 0 : mShoreValueBytes[i];
}

std::uint16_t ZVAIContinentManager::GetPathAreaIDAt(long x, long y) const
{
    const ZVAIPathArea* area = GetPathAreaAt(x, y);
    return area == nullptr ? 0 : area->mPathAreaID;
}

// Tries the quickest source first and falls back to testing tiles. The sub-sector normally gives
// the area by id; without sectors the id grid does; otherwise the path areas listed on the
// continent, in mode 2, or on the sector are searched from the back. Null means off the map, no
// tile, or no area found.
ZVAIPathArea* ZVAIContinentManager::GetPathAreaAt(long x, long y) const
{
    if (!OnMap(x, y)) return nullptr;
    if (mMap != nullptr && !mMap->HasTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) return nullptr;
    const ZVAIPathSubSector* sub = GetPathSubSectorAt(x, y);
    // While a sub-sector is being updated its area id is not used, and the tile is looked for in
    // the areas themselves.
    if (sub != nullptr && !sub->mUpdating) {
        if (ZVAIPathArea* area = GetPathArea(sub->mPathAreaID)) return area;
    }
    if (sub == nullptr && !mPathAreaIDGrid.empty() && mPathSectors.empty())
        return GetPathArea(mPathAreaIDGrid[static_cast<std::size_t>(x * mWidth + y)]);
    const U2DPoint<long> p(x, y);
    if (mPathAreaLookupMode == 2) {
        const ZVAIContinent* c = GetContinentAt(x, y);
        if (c == nullptr) return nullptr;
        for (auto id = c->mPathAreaIDs.rbegin(); id != c->mPathAreaIDs.rend(); ++id) {
            ZVAIPathArea* area = GetPathArea(*id);
            if (area != nullptr && area->ContainsTile(p)) return area;
        }
        return nullptr;
    }
    const ZVAIPathSector* sector = GetPathSectorAt(x, y);
    if (sector == nullptr) return nullptr;
    for (auto id = sector->mPathAreaIDs.rbegin(); id != sector->mPathAreaIDs.rend(); ++id) {
        ZVAIPathArea* area = GetPathArea(*id);
        if (area != nullptr && area->ContainsTile(p)) return area;
    }
    return nullptr;
}

// Any value of which other than 1 reads the second group. The result is 0 both for a tile without
// an area and for an area without a group.
std::uint16_t ZVAIContinentManager::GetPathAreaGroupAt(long x, long y, int which) const
{
    const ZVAIPathArea* area = GetPathAreaAt(x, y);
    if (area == nullptr) return 0;
    return which == 1 ? area->mGroup1ID : area->mGroup2ID;
}

// Gives water tiles a value from the shore tiles around them in mode 1, and other tiles one from
// the trees around them in any other mode. Analyze must have sized both grids. The two modes write
// to different tiles, so the second call leaves the results of the first in place.
void ZVAIContinentManager::ComputeShoreValues(const ZVAITerrainView& map, int mode)
{
    if (mShoreValueGrid.empty()) return;
    const long w = mWidth;
    for (long x = w - 1; x >= 0; --x) {
        for (long y = w - 1; y >= 0; --y) {
            if (!HasTileAt(map, x, y)) continue;
            const std::uint32_t t = map.GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const bool water = t == kzvTerrainWater || t == kzvTerrainShallow;
            // Mode 1 skips tiles that are not water, the other mode skips water and shallows.
            if ((mode == 1) != water) continue;
            long v = 0;
            if (mode == 1) {
                for (long dx = -1; dx <= 1; ++dx)
                    for (long dy = -1; dy <= 1; ++dy) {
                        if (dx == 0 && dy == 0) continue;
                        const U2DPoint<long> q(x + dx, y + dy);
                        if (IsShoreTile(q)) v += 10;
                        if (!mTerrain9ShoreTiles.empty() &&
                            std::find(mTerrain9ShoreTiles.begin(), mTerrain9ShoreTiles.end(), q) != mTerrain9ShoreTiles.end())
                            v += 10;
                    }
                // The sign tells a shore tile from water near the shore: with two shore neighbours
                // a shore tile gets -30 and another water tile 20. The extra -10 keeps a shore
                // tile below 0 even without such neighbours.
                if (IsShoreTile(U2DPoint<long>(x, y))) v = -10 - v;
            } else {
                // The tile itself is included here, unlike in mode 1, so three trees anywhere in
                // the 3 x 3 block give 30. OnTreeRemoved depends on this step of 10 for each tree.
                for (long dx = -1; dx <= 1; ++dx)
                    for (long dy = -1; dy <= 1; ++dy)
                        if (HasTileAt(map, x + dx, y + dy))
                            v += 10 * static_cast<long>(map.GetTreeCount(static_cast<std::uint32_t>(x + dx),
                                                                          static_cast<std::uint32_t>(y + dy)));
            }
            if (v == 0) continue;
            const std::size_t i = static_cast<std::size_t>(x * w + y);
            mShoreValueGrid[i] = static_cast<std::int32_t>(v);
            // A signed byte ends at 127, so larger values are cut to 120, which keeps them
            // multiples of 10.
            mShoreValueBytes[i] = static_cast<std::int8_t>(std::clamp(v, -120L, 120L));
        }
    }
}

// Floods the map into path areas and forests, hands both over from the goal to the manager, and
// then builds the sectors on top of them. Continents must exist already: a tile without one starts
// no flood, and each area and forest is listed on its continent.
void ZVAIContinentManager::BuildPathAreas(const ZVAITerrainView& map)
{
    mPathAreas.clear();
    mPathAreaIDGrid.clear();
    const long w = mWidth;
    // A map of another width than the one BuildContinents saw would not fit the grids, so the
    // areas stay empty then.
    if (w <= 0 || map.GetWidth() != w) return;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);
    ZVAIAStarPathAreaMachine machine(14, &map);
    ZVAIAStarPathAreaGoal& goal = machine.GetGoal();
    goal.SetManager(this);
    goal.SetMode(0);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    // Tiles refused by every flood (past the last id) are marked here so
    // that no flood starts twice on them.
    std::vector<bool> done(static_cast<std::size_t>(w) * uw, false);
    for (std::uint32_t x = uw; x-- > 0;) {
        for (std::uint32_t y = uw; y-- > 0;) {
            if (GetContinentAt(static_cast<long>(x), static_cast<long>(y)) == nullptr) continue;
            if (machine.RegionAt(x, y) != 0 || done[static_cast<std::size_t>(x) * uw + y]) continue;
            machine.SetStart(static_cast<long>(x), static_cast<long>(y));
            machine.SetDestination(static_cast<long>(x), static_cast<long>(y));
            machine.FindPath();
            if (!goal.AssignRegion()) {
                for (std::uint32_t i = machine.GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext)
                    done[static_cast<std::size_t>(ZVAIAStarNode::At(i).x) * uw + ZVAIAStarNode::At(i).y] = true;
            }
            // Runs after a refused flood as well, so the goal can close each flood before the next
            // one starts.
            goal.FinishRegion(nullptr, nullptr);
        }
    }
    mForests.clear();
    mForests.resize(goal.GetNextForestID());
    mNextPathAreaID = goal.GetNextPathAreaID();
    mPathAreas.resize(mNextPathAreaID);
    for (auto& [id, area] : goal.GetPathAreas()) {
        area->SetSerial(++mNextAreaSerial);
        if (ZVAIContinent* c = GetContinent(area->mContinentID)) c->AddPathAreaID(id);
        // The registry takes the plain pointer before the move below. Moving the owner does not
        // move the area, so the pointer stays good as long as the slot keeps it.
        mAreaRegistry[area->GetSerial()] = area.get();
        mPathAreas[id] = std::move(area);
    }
    for (auto& [id, forest] : goal.GetForests()) {
        forest->SetSerial(++mNextAreaSerial);
        if (ZVAIContinent* c = GetContinent(forest->mContinentID)) c->AddForestID(id);
        mAreaRegistry[forest->GetSerial()] = forest.get();
        mForests[id] = std::move(forest);
    }
    mPathAreaIDGrid.assign(static_cast<std::size_t>(w) * uw, 0);
    for (std::uint32_t x = 0; x < uw; ++x)
        for (std::uint32_t y = 0; y < uw; ++y) mPathAreaIDGrid[static_cast<std::size_t>(x) * uw + y] = machine.RegionAt(x, y);

    // The machine is passed as the storage of path area ids, so it has to live until the sectors
    // are built.
    BuildPathSectors(map, machine);
    // Lists on each sector the continents of its sub-sectors. FindContinentAt depends on these
    // lists once the continent id grid has been given back.
    for (std::size_t i = mPathSubSectors.size(); i-- > 0;) {
        ZVAIPathSubSector* sub = mPathSubSectors[i];
        if (sub == nullptr || sub->mSector == nullptr) continue;
        if (ZVAIContinent* c = GetContinent(sub->mContinentID)) sub->mSector->AddContinent(c);
    }
}

// Looks each tile up once, so that the group floods read a table instead of repeating the search
// of GetPathAreaAt.
void ZVAIContinentManager::BuildPathAreaTable(std::vector<ZVAIPathArea*>& table) const
{
    table.assign(static_cast<std::size_t>(mWidth * mWidth), nullptr);
    for (long x = 0; x < mWidth; ++x)
        for (long y = 0; y < mWidth; ++y) table[static_cast<std::size_t>(x * mWidth + y)] = GetPathAreaAt(x, y);
}

// Joins path areas into larger groups by floods across them: with which at 1 over water that ships
// can use, with 2 over everything but deep water. Forest areas start no group in either case. The
// group number the goal ends with is stored as the count for that kind.
void ZVAIContinentManager::AssignPathAreaGroups(const ZVAITerrainView& map, int which)
{
    if (which != 1 && which != 2) return;
    const long w = mWidth;
    if (w <= 0 || map.GetWidth() != w) return;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);
    ZVAIAStarPathAreaMachine machine(14, &map);
    ZVAIAStarPathAreaGoal& goal = machine.GetGoal();
    goal.SetManager(this);
    goal.SetMode(which);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    std::vector<ZVAIPathArea*> table;
    BuildPathAreaTable(table);
    for (std::uint32_t x = uw; x-- > 0;) {
        for (std::uint32_t y = uw; y-- > 0;) {
            if (!map.HasTile(x, y)) continue;
            const std::uint32_t t = map.GetTerrainType(x, y);
            // Shallows can start a flood for both kinds of group, as only kzvTerrainWater is shut
            // out of the second.
            if (which == 1 ? (t != kzvTerrainWater && t != kzvTerrainShallow) : t == kzvTerrainWater) continue;
            ZVAIPathArea* area = table[static_cast<std::size_t>(x) * uw + y];
            if (area == nullptr || area->mPathKind == kzvPathForest) continue;
            // An area that an earlier flood has put in a group starts no other, so the scan begins
            // one flood for a group and not one for each tile.
            if ((which == 1 ? area->mGroup1ID : area->mGroup2ID) != 0) continue;
            if (which == 1) {
                const std::int32_t k = area->mPathKind;
                // Ships need open water, one of the kinds from kzvPathShallow to
                // kzvPathWaterNearShore, or a building tile with a unit that lets them through.
                // The range test relies on the order of those kind values.
                const bool ship = k == kzvPathOpenWater || (k >= kzvPathShallow && k <= kzvPathWaterNearShore) ||
                                  (k == kzvPathBuilding && map.HasShipPassableUnit(x, y));
                if (!ship) continue;
            }
            // One machine serves all the floods, so the rule for diagonal steps is set again from
            // each start tile.
            machine.SetNoCornerCutting(!(t == 3 || map.IsEdgeTile(x, y)));
            machine.SetStart(static_cast<long>(x), static_cast<long>(y));
            machine.SetDestination(static_cast<long>(x), static_cast<long>(y));
            machine.FindPath();
            goal.AssignRegion();
            goal.FinishRegion(&table, &mContinents);
        }
    }
    (which == 1 ? mGroup1Count : mGroup2Count) = goal.GetGroupID();
}

std::uint16_t ZVAIContinentManager::GetHillIDAt(long x, long y) const
{
    if (!OnMap(x, y) || mHillIDGrid.empty()) return 0;
    return mHillIDGrid[static_cast<std::size_t>(x * mWidth + y)];
}

// Hills are listed on their continents, so the continents come first. Afterwards mTerrainOnly
// still holds the true that Clear gave it, until Analyze runs.
void ZVAIContinentManager::AnalyzeTerrainOnly(const ZVAITerrainView& map)
{
    BuildContinents(map);
    BuildHills(map);
    ZVAIAStarNode::ReleasePool();
}

// Adds to the continents what needs the whole map. It does not build them itself: mWidth and the
// continent id grid must come from an earlier BuildContinents. The map is kept by pointer in mMap,
// so it has to outlive its use here, and the order of the steps matters because each reads results
// of those before.
void ZVAIContinentManager::Analyze(const ZVAITerrainView& map)
{
    mMap = &map;
    mTerrainOnly = false;
    mDirtySectors.clear();
    mFreePathAreaIDs.clear();
    mShoreValueGrid.assign(static_cast<std::size_t>(mWidth * mWidth), 0);
    mShoreValueBytes.assign(static_cast<std::size_t>(mWidth * mWidth), 0);
    // Only the water values are ready while the path areas are flooded; land tiles still read 0
    // until the second call below.
    ComputeShoreValues(map, 1);
    BuildPathAreas(map);
    DropChokePointsAndRectangleAreas();
    // Forests count as obstacles here, so this has to follow BuildPathAreas, which creates them
    // and lists them on their continents.
    ZVAIChokePoint::DetectChokePoints(*this, map, ChokePointIterations(map.GetSizeValue()));
    PruneEdgeChokePoints();
    ComputeShoreValues(map, 0);
    AssignPathAreaGroups(map, 1);
    AssignPathAreaGroups(map, 2);
    BuildRectangleAreas(map);
    for (int pass = 1; pass <= 3; ++pass) BuildContinentalChains(pass);
    CollectCrossingTiles(map);
    // From here on GetShoreValueAt answers from the bytes.
    mShoreValueGrid.clear();
    mShoreValueGrid.shrink_to_fit();
    // A small game gives its continent id grid back: the queries search the
    // path sectors' continents from here on.
    if (map.IsSmallGame() && !mPathSectors.empty()) {
        mContinentIDGrid.clear();
        mContinentIDGrid.shrink_to_fit();
    }
    mChecksum = 0;
    // The machines of the steps above were local to them and are gone by now, so no search still
    // uses the pooled nodes.
    ZVAIAStarNode::ReleasePool();
    ZVAIAStarGraphNode::ReleasePool();
}

// Joins land continents that can be reached from one another over terrain 9 in pass 1, over water
// in pass 2 and over both in pass 3. Each pass fills entry pass - 1 of mChainIDs, which is the
// entry AreConnected reads for the matching movement mask.
void ZVAIContinentManager::BuildContinentalChains(int pass)
{
    if (pass < 1 || pass > 3) return;
    ZVAIAStarContinentalChainMachine machine(7);
    machine.SetObjectCount(static_cast<std::uint32_t>(mContinents.size()));
    ZVAIAStarGraphContinentalChainGoal& goal = machine.GetGoal();
    goal.SetContinents(&mContinents);
    // Indexed by continent kind, so entry 1 admits land in every pass. The edge band, kind 5, is
    // never admitted, and six entries are needed to hold its place.
    std::uint8_t kinds[6] = {0, 1, 0, 0, 0, 0};
    if (pass == 1 || pass == 3) kinds[kzvContinentNine] = 1;
    if (pass == 2 || pass == 3) kinds[kzvContinentWater] = 1;
    goal.SetAllowedKinds(kinds);
    for (std::size_t i = mContinents.size(); i-- > 0;) {
        ZVAIContinent* c = mContinents[i].get();
        // Only land without a chain for this pass starts a search, so a continent reached from an
        // earlier start is not numbered again.
        if (c == nullptr || c->GetContinentKind() != kzvContinentLand || c->mChainIDs[pass - 1] != 0) continue;
        machine.SetStart(c->GetHull().GetCenter(), static_cast<long>(c->GetContinentID()));
        goal.mChainType = pass;
        machine.FindPath();
        goal.StampChain(mChainCounters);
    }
}

// Floods high ground into hills, lists each on its continent and fills the hill id grid. It does
// nothing unless the continents were built for a map of the same width. Water continents and
// terrain 9 start no hill, whatever their level.
void ZVAIContinentManager::BuildHills(const ZVAITerrainView& map)
{
    mHills.clear();
    mHillIDGrid.clear();
    const long w = map.GetWidth();
    if (w <= 0 || mWidth != w) return;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);
    ZVAIAStarHillMachine machine(10, &map);
    ZVAIAStarHillGoal& goal = machine.GetGoal();
    goal.SetManager(this);
    machine.SetNoCornerCutting(false);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    for (std::uint32_t x = uw; x-- > 0;) {
        for (std::uint32_t y = uw; y-- > 0;) {
            const ZVAIContinent* c = GetContinentAt(static_cast<long>(x), static_cast<long>(y));
            if (c == nullptr || c->GetContinentKind() == kzvContinentWater) continue;
            const ZVAIHillCell& cell = machine.RegionAt(x, y);
            if (cell.mHillID != 0 || cell.mContinentID != 0 || !map.HasTile(x, y)) continue;
            if (map.GetTerrainType(x, y) == kzvTerrainNine || ZVAIAStarHillGoal::LevelOf(map, x, y) < ZVAIAStarHillGoal::kHillLevel)
                continue;
            machine.SetStart(static_cast<long>(x), static_cast<long>(y));
            machine.SetDestination(static_cast<long>(x), static_cast<long>(y));
            machine.FindPath();
            goal.AssignRegion();
            goal.FinishRegion();
        }
    }
    // Sized by the next free id, so that each hill can be stored at its own id.
    mHills.resize(goal.GetNextHillID());
    for (auto& [id, hill] : goal.GetHills()) {
        hill->SetSerial(++mNextAreaSerial);
        if (ZVAIContinent* c = GetContinent(hill->mContinentID)) c->AddHillID(id);
        mAreaRegistry[hill->GetSerial()] = hill.get();
        mHills[id] = std::move(hill);
    }
    mHillIDGrid.assign(static_cast<std::size_t>(w) * uw, 0);
    for (std::uint32_t x = 0; x < uw; ++x)
        for (std::uint32_t y = 0; y < uw; ++y) mHillIDGrid[static_cast<std::size_t>(x) * uw + y] = machine.RegionAt(x, y).mHillID;
}

std::uint16_t ZVAIContinentManager::GetRegionIDAt(long x, long y) const
{
    if (!OnMap(x, y)) return 0;
    // An empty grid means that Analyze gave it back for a small game; the search by sector takes
    // its place.
    if (mContinentIDGrid.empty()) return FindRegionIDAt(x, y);
    return mContinentIDGrid[static_cast<std::size_t>(x * mWidth + y)];
}

// A continent counts as adjacent to itself, because BuildContinents enters each id in its own
// list. Only a is used as an index and needs the bound; an unknown b is simply not found.
bool ZVAIContinentManager::AreContinentsAdjacent(std::uint16_t a, std::uint16_t b) const
{
    if (a >= mAdjacency.size()) return false;
    return std::binary_search(mAdjacency[a].begin(), mAdjacency[a].end(), b);
}

ZVAIArea* ZVAIContinentManager::FindArea(std::uint32_t serial) const
{
    const auto found = mAreaRegistry.find(serial);
    return found == mAreaRegistry.end() ? nullptr : found->second;
}

// Records one direction only, so callers enter a pair twice. The list stays sorted and without
// repeats for the binary search in AreContinentsAdjacent, and mAdjacency must already reach index
// a.
void ZVAIContinentManager::SetAdjacent(std::uint16_t a, std::uint16_t b)
{
    std::vector<std::uint16_t>& list = mAdjacency[a];
    const auto at = std::lower_bound(list.begin(), list.end(), b);
    if (at == list.end() || *at != b) list.insert(at, b);
}

// Builds the continents from the terrain alone, then the id grid, the adjacency lists and the
// shore points. Everything the manager held is cleared first. A map without width leaves it empty.
void ZVAIContinentManager::BuildContinents(const ZVAITerrainView& map)
{
    Clear();
    const long w = map.GetWidth();
    if (w <= 0) return;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);

    // Step 1: one flood per continent, columns from the last.
    ZVAIAStarContinentMachine machine(6, &map);
    ZVAIAStarContinentGoal& goal = machine.GetGoal();
    // The region grid must exist before the first flood is chosen.
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    for (std::uint32_t x = uw; x-- > 0;) {
        for (std::uint32_t y = uw; y-- > 0;) {
            // A kind other than 0 shows that an earlier flood took the tile, so each connected
            // body starts one flood.
            if (machine.RegionAt(x, y).mKind != 0 || !map.HasTile(x, y)) continue;
            // Water and land floods step diagonally only past an open side;
            // terrain 9 and the edge band step diagonally always.
            const bool free = map.GetTerrainType(x, y) == kzvTerrainNine || map.IsEdgeTile(x, y);
            machine.SetNoCornerCutting(!free);
            machine.SetStart(static_cast<long>(x), static_cast<long>(y));
            machine.SetDestination(static_cast<long>(x), static_cast<long>(y));
            machine.FindPath();
            goal.AssignRegion();
            goal.FinishRegion();
        }
    }
    const std::uint32_t idCount = goal.GetNextContinentID();

    // Steps 1.3 and 1.4: the continents by id, counted and registered.
    mContinents.resize(idCount);
    for (auto& [id, continent] : goal.GetContinents()) {
        // Anything that is not water goes to the land total, terrain 9 and the edge band included.
        if (continent->GetContinentKind() == kzvContinentWater)
            mWaterTileCount += continent->GetTileCount();
        else
            mLandTileCount += continent->GetTileCount();
        continent->SetSerial(++mNextAreaSerial);
        mAreaRegistry[continent->GetSerial()] = continent.get();
        mContinents[id] = std::move(continent);
    }

    // Step 2: the id grid, orthogonal adjacency and the shore tiles.
    mWidth = mHeight = w;
    mContinentIDCount = idCount;
    mContinentIDGrid.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(w), 0);
    mAdjacency.assign(idCount, {});
    for (std::uint32_t x = 0; x < uw; ++x) {
        for (std::uint32_t y = 0; y < uw; ++y) {
            const ZVAIContinentCell& cell = machine.RegionAt(x, y);
            mContinentIDGrid[static_cast<std::size_t>(x) * uw + y] = cell.mContinentID;
            const std::uint16_t id = cell.mContinentID;
            if (id == 0) continue;
            SetAdjacent(id, id);
            // Edge tiles are adjacent to nothing but themselves and are no shore tiles; the test
            // on the other cell below keeps them out from that side too.
            if (cell.mKind == kzvContinentEdge) continue;
            ZVAIContinent* self = mContinents[id].get();
            // Looking left and down is enough, since the right and upper neighbours make the same
            // comparison on their own turn and both directions are entered at once.
            const long nx[2] = {static_cast<long>(x) - 1, static_cast<long>(x)};
            const long ny[2] = {static_cast<long>(y), static_cast<long>(y) - 1};
            for (int k = 0; k < 2; ++k) {
                if (nx[k] < 0 || ny[k] < 0) continue;
                const ZVAIContinentCell& other =
                    machine.RegionAt(static_cast<std::uint32_t>(nx[k]), static_cast<std::uint32_t>(ny[k]));
                if (other.mContinentID == id || other.mContinentID == 0 || other.mKind == kzvContinentEdge) continue;
                SetAdjacent(id, other.mContinentID);
                SetAdjacent(other.mContinentID, id);
                ZVAIContinent* neighbour = mContinents[other.mContinentID].get();
                if (!self->HasAdjacentContinent(neighbour)) self->mAdjacentContinents.push_back(neighbour);
                if (!neighbour->HasAdjacentContinent(self)) neighbour->mAdjacentContinents.push_back(self);
            }
            ClassifyShoreTile(map, static_cast<long>(x), static_cast<long>(y));
        }
    }

    // Step 3: coastal continents and shore points.
    for (std::size_t i = mContinents.size(); i-- > 1;) {
        ZVAIContinent* c = mContinents[i].get();
        if (c == nullptr) continue;
        for (std::size_t k = c->mAdjacentContinents.size(); k-- > 0;)
            if (c->mAdjacentContinents[k]->GetContinentKind() == kzvContinentWater) {
                c->mIsCoastal = 1;
                break;
            }
        if (c->mIsCoastal != 0 && c->mShorePoints.empty()) {
            // Returns at once for a continent that is not land, whose list is empty at this point,
            // so the insert below then adds nothing.
            ComputeLandShorePoints(map, *c, true);
            mShoreTiles.insert(mShoreTiles.end(), c->mShorePoints.begin(), c->mShorePoints.end());
            // The points now stand in mShoreTiles, and the next loop deals every shore tile out to
            // its continent. Without the clear they would be entered twice.
            c->mShorePoints.clear();
        }
    }
    // Walks down by index because AddLandShoreNeighbour appends to this same vector: what it adds
    // lies above i and is not visited. p is a copy for the same reason, as an append may move the
    // storage.
    for (std::size_t i = mShoreTiles.size(); i-- > 0;) {
        const U2DPoint<long> p = mShoreTiles[i];
        ZVAIContinent* c = GetContinentAt(p.x, p.y);
        if (c == nullptr) continue;
        c->mShorePoints.push_back(p);
        if (c->GetContinentKind() != kzvContinentWater) continue;
        // Only shore tiles in water continents pull their land neighbours in as shore tiles.
        for (int k = 0; k < 8; ++k) AddLandShoreNeighbour(map, U2DPoint<long>(p.x + kShoreDX[k], p.y + kShoreDY[k]), p);
    }

    // Step 4: ordering.
    std::stable_sort(mShoreTiles.begin(), mShoreTiles.end());
    // A land tile beside three water shore tiles was added three times, and sorting brings those
    // repeats together for unique.
    mShoreTiles.erase(std::unique(mShoreTiles.begin(), mShoreTiles.end()), mShoreTiles.end());
    // No repeats to remove here, as ClassifyShoreTile runs once for each tile and adds it at most
    // once.
    std::stable_sort(mTerrain9ShoreTiles.begin(), mTerrain9ShoreTiles.end());
    for (std::size_t i = mContinents.size(); i-- > 1;)
        if (mContinents[i] != nullptr) mContinents[i]->SortShorePoints(true);
}

// Puts a water or shallow tile in one of two lists by its eight neighbours. One neighbour of
// ordinary land is enough for the shore list and ends the search; terrain 9 counts only when no
// such neighbour is found, so no tile enters both lists here.
void ZVAIContinentManager::ClassifyShoreTile(const ZVAITerrainView& map, long x, long y)
{
    const std::uint32_t terrain = map.GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (terrain != kzvTerrainWater && terrain != kzvTerrainShallow) return;
    bool nine = false;
    for (int k = 0; k < 8; ++k) {
        const long qx = x + kShoreDX[k], qy = y + kShoreDY[k];
        if (!HasTileAt(map, qx, qy)) continue;
        const std::uint32_t t = map.GetTerrainType(static_cast<std::uint32_t>(qx), static_cast<std::uint32_t>(qy));
        if (t != kzvTerrainWater && t != kzvTerrainShallow && t != kzvTerrainNine) {
            mShoreTiles.emplace_back(x, y);
            return;
        }
        if (t == kzvTerrainNine) nine = true;
    }
    if (nine) mTerrain9ShoreTiles.emplace_back(x, y);
}

// Looks for shore points among the water tiles, and with withShallows the shallow ones, that
// belong to a land continent. One counts as a shore point when a neighbour lies on a land
// continent and the two are not both shallow. Old points are dropped first, except on a continent
// that is not land, which is left untouched.
void ZVAIContinentManager::ComputeLandShorePoints(const ZVAITerrainView& map, ZVAIContinent& continent,
                                                  bool withShallows)
{
    if (continent.GetContinentKind() != kzvContinentLand) return;
    std::vector<U2DPoint<long>> tiles;
    continent.GetTiles().BuildPointList(tiles, 1);
    continent.mShorePoints.clear();
    std::vector<U2DPoint<long>> fallback;
    bool fallbackOpen = true;
    for (std::size_t i = tiles.size(); i-- > 0;) {
        const U2DPoint<long> p = tiles[i];
        const std::uint32_t pt = map.GetTerrainType(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
        if (!(pt == kzvTerrainWater || (withShallows && pt == kzvTerrainShallow))) continue;
        bool nextToWater = false;
        bool done = false;
        for (int k = 0; k < 8 && !done; ++k) {
            const long qx = p.x + kShoreDX[k], qy = p.y + kShoreDY[k];
            const ZVAIContinent* q = GetContinentAt(qx, qy);
            if (q == nullptr || !HasTileAt(map, qx, qy)) continue;
            const std::uint32_t qt = map.GetTerrainType(static_cast<std::uint32_t>(qx), static_cast<std::uint32_t>(qy));
            // Two shallow tiles side by side are the inside of a ford and no shore, so a shallow
            // tile needs a land neighbour of another terrain.
            if (q->GetContinentKind() == kzvContinentLand && !(pt == kzvTerrainShallow && qt == kzvTerrainShallow)) {
                continent.mShorePoints.push_back(p);
                // From the first such point on, tiles that merely touch a water continent are no
                // longer taken.
                fallbackOpen = false;
                done = true;
            } else if (q->GetContinentKind() == kzvContinentWater && fallbackOpen) {
                if (k == 7) {
                    fallback.push_back(p);
                    done = true;
                } else {
                    nextToWater = true;
                }
            }
        }
        if (!done && nextToWater) fallback.push_back(p);
        if (continent.mShorePoints.empty() && !fallback.empty()) continent.mShorePoints = fallback;
    }
    continent.SortShorePoints(true);
}

// Makes q a shore tile when it is dry ground of a land continent, with p the water tile it was
// reached from. A shallow q is left out, because that terrain is handled by the other shore steps.
void ZVAIContinentManager::AddLandShoreNeighbour(const ZVAITerrainView& map, const U2DPoint<long>& q,
                                                 const U2DPoint<long>& p)
{
    if (!HasTileAt(map, q.x, q.y)) return;
    ZVAIContinent* c = GetContinentAt(q.x, q.y);
    if (c == nullptr || c->GetContinentKind() != kzvContinentLand) return;
    if (map.GetTerrainType(static_cast<std::uint32_t>(q.x), static_cast<std::uint32_t>(q.y)) == kzvTerrainShallow)
        return;
    mShoreTiles.push_back(q);
    c->mShorePoints.push_back(q);
    // The water tile is entered as well, so the shore points of a land continent can lie on water
    // that belongs to its neighbour.
    c->mShorePoints.push_back(p);
}

// An unknown id gives a default point, which a caller cannot tell from a real centre by its type.
U2DPoint<long> ZVAIContinentManager::GetContinentCentre(std::uint16_t id) const
{
    const ZVAIContinent* c = GetContinent(id);
    return c == nullptr ? U2DPoint<long>() : c->GetHull().GetCenter();
}

// Appends to tiles and leaves them unchanged for an unknown id, whereas the two queries for
// adjacent ids clear their list first.
void ZVAIContinentManager::GetContinentTiles(std::uint16_t id, std::vector<U2DPoint<long>>& tiles) const
{
    const ZVAIContinent* c = GetContinent(id);
    if (c == nullptr) return;
    std::vector<U2DPoint<long>> list;
    c->GetTiles().BuildPointList(list, 1);
    tiles.insert(tiles.end(), list.begin(), list.end());
}

void ZVAIContinentManager::GetAdjacentContinentIDs(std::uint16_t id, std::vector<std::uint16_t>& ids) const
{
    ids.clear();
    if (id >= mAdjacency.size()) return;
    // Each id is in its own adjacency list, so it has to be filtered out here; the result runs
    // from the highest id down.
    for (auto b = mAdjacency[id].rbegin(); b != mAdjacency[id].rend(); ++b)
        if (*b != id && *b != 0) ids.push_back(*b);
}

void ZVAIContinentManager::GetAdjacentContinentIDsAndSelf(std::uint16_t id, std::vector<std::uint16_t>& ids) const
{
    ids.clear();
    if (id >= mAdjacency.size()) return;
    for (auto b = mAdjacency[id].rbegin(); b != mAdjacency[id].rend(); ++b)
        if (*b != 0) ids.push_back(*b);
}

// True as well when the continent has no neighbours or the id is unknown, since only a neighbour
// of another kind answers no.
bool ZVAIContinentManager::AreAllNeighboursOfKind(std::uint16_t id, std::uint8_t kind) const
{
    std::vector<std::uint16_t> ids;
    GetAdjacentContinentIDs(id, ids);
    for (std::uint16_t b : ids) {
        const ZVAIContinent* c = GetContinent(b);
        if (c != nullptr && c->GetContinentKind() != kind) return false;
    }
    return true;
}

// Kind 0 admits every continent, the edge band included. The walk starts at the highest id and
// only a larger count replaces the best, so of ids 4 and 9 with 30 tiles each, 9 is returned. With
// no match the result is 0.
std::uint16_t ZVAIContinentManager::GetLargestContinentID(std::uint8_t kind) const
{
    std::uint16_t best = 0;
    std::uint32_t bestCount = 0;
    for (std::size_t i = mContinents.size(); i-- > 0;) {
        const ZVAIContinent* c = mContinents[i].get();
        if (c == nullptr || (kind != 0 && c->GetContinentKind() != kind)) continue;
        if (best == 0 || c->GetTileCount() > bestCount) {
            best = c->GetContinentID();
            bestCount = c->GetTileCount();
        }
    }
    return best;
}

namespace {

// Element floor(r x count + 0.5) of a list, r the generator's next value; the
// value count falls on the last element.
template <typename T>
T* PickDrawn(const std::vector<T*>& found, URandom& random)
{
    // An empty list takes no number from the generator, so later draws are unaffected by the call.
    if (found.empty()) return nullptr;
    const double r = random.Generate();
    // Of four elements, r = 0.1 gives 0, r = 0.4 gives floor(2.1) = 2, and r = 0.9 gives 4, which
    // is brought back to 3.
    std::size_t i = static_cast<std::size_t>(std::floor(r * static_cast<double>(found.size()) + 0.5));
    if (i >= found.size()) i = found.size() - 1;
    return found[i];
}

} // namespace

ZVAIArea* ZVAIContinentManager::GetRandomRegionOfKind(std::uint32_t areaKind, URandom& random, std::uint16_t continentID) const
{
    std::vector<ZVAIArea*> found;
    for (const auto& [serial, area] : mAreaRegistry) {
        if (area == nullptr || area->GetKind() != areaKind) continue;
        if (continentID != 0) {
            // The area is judged by the continent under the centre of its hull, not by all its
            // tiles. A bent area whose centre falls outside it is therefore assigned to whatever
            // lies there.
            const U2DPoint<long>& centre = area->GetHull().GetCenter();
            if (GetRegionIDAt(centre.x, centre.y) != continentID) continue;
        }
        found.push_back(area);
    }
    return PickDrawn(found, random);
}

ZVAIContinent* ZVAIContinentManager::GetRandomContinentOfKind(std::uint8_t kind, URandom& random,
                                                              std::uint32_t minimumSize) const
{
    std::vector<ZVAIContinent*> found;
    for (std::size_t i = mContinents.size(); i-- > 0;) {
        ZVAIContinent* c = mContinents[i].get();
        if (c == nullptr) continue;
        // Kind 0 means any kind but the edge band here, unlike in GetLargestContinentID.
        if (kind == 0 ? c->GetContinentKind() == kzvContinentEdge : c->GetContinentKind() != kind) continue;
        if (minimumSize != 0 && c->GetTileCount() < minimumSize) continue;
        found.push_back(c);
    }
    return PickDrawn(found, random);
}

void ZVAIContinentManager::GetRegionsOverlappingBox(const U2DRectangle<long>& box, std::vector<ZVAIArea*>& regions) const
{
    for (const auto& [serial, area] : mAreaRegistry) {
        // Both sides are inclusive, so boxes that share only one column of tiles overlap: x from 0
        // to 5 meets x from 5 to 9. It compares bounds, so an area can be listed without having a
        // tile in the box.
        const U2DRectangle<long>& b = area->GetBounds();
        if (b.left <= box.right && box.left <= b.right && b.bottom <= box.top && box.bottom <= b.top) regions.push_back(area);
    }
}

ZVAIHill* ZVAIContinentManager::GetHillAt(long x, long y) const
{
    const ZVAIContinent* c = GetContinentAt(x, y);
    if (c == nullptr) return nullptr;
    // Hill ids are tried from the highest down, and only those of the tile's own continent.
    for (auto id = c->mHillIDs.rbegin(); id != c->mHillIDs.rend(); ++id) {
        ZVAIHill* hill = GetHill(*id);
        if (hill != nullptr && hill->ContainsTile(U2DPoint<long>(x, y))) return hill;
    }
    return nullptr;
}

// Compares the first group of each point with that of the last one. Points without any group all
// read 0 and so count as being together, as do fewer than two points.
bool ZVAIContinentManager::AreAllOnSameGroup(const std::vector<U2DPoint<long>>& points) const
{
    if (points.size() < 2) return true;
    const std::uint16_t g = GetPathAreaGroupAt(points.back().x, points.back().y, 1);
    for (const U2DPoint<long>& p : points)
        if (GetPathAreaGroupAt(p.x, p.y, 1) != g) return false;
    return true;
}

// Looks for a path area of the kind at p itself, then in the square around it. The square is
// scanned by ascending x and y, so the result is the first match in that order and not necessarily
// the nearest.
std::uint16_t ZVAIContinentManager::FindPathAreaOfKindNear(const U2DPoint<long>& p, std::int32_t kind, long radius,
                                                           bool keepCentre) const
{
    const ZVAIPathArea* here = GetPathAreaAt(p.x, p.y);
    if (here != nullptr && here->mPathKind == kind) return here->mPathAreaID;
    for (long x = p.x - radius; x <= p.x + radius; ++x)
        for (long y = p.y - radius; y <= p.y + radius; ++y) {
            if (x == p.x && y == p.y) continue;
            const ZVAIPathArea* a = GetPathAreaAt(x, y);
            if (a != nullptr && a->mPathKind == kind) return a->mPathAreaID;
        }
    // With keepCentre a failed search still gives the area at p, so the caller may receive an area
    // of another kind.
    return keepCentre && here != nullptr ? here->mPathAreaID : 0;
}

bool ZVAIContinentManager::IsOnOrNextToContinent(long x, long y, std::uint16_t id, std::vector<U2DPoint<long>>& tiles,
                                                 bool stopAtFirst, bool collect) const
{
    const std::uint16_t own = GetRegionIDAt(x, y);
    // On the continent itself the answer comes at once and nothing is collected in tiles.
    if (own == id) return true;
    // Adjacency is recorded only across tile sides, so continents that meet nowhere but at a
    // corner fail here, before the neighbours are examined.
    if (!AreContinentsAdjacent(own, id)) return false;
    bool found = false;
    for (long qx = x - 1; qx <= x + 1; ++qx)
        for (long qy = y - 1; qy <= y + 1; ++qy) {
            if (!OnMap(qx, qy) || GetRegionIDAt(qx, qy) != id) continue;
            found = true;
            if (collect) tiles.emplace_back(qx, qy);
            if (stopAtFirst) break;
        }
    return found;
}

void ZVAIContinentManager::CollectCrossingTiles(const ZVAITerrainView& map)
{
    mCrossingTiles.clear();
    const long w = map.GetWidth();
    for (long x = w - 1; x >= 0; --x)
        for (long y = w - 1; y >= 0; --y)
            if (IsWaterCrossingTile(x, y, map)) mCrossingTiles.push_back(U2DPoint<long>(x, y));
    // The scan runs from the far corner, so the list is put in ascending point order afterwards.
    std::sort(mCrossingTiles.begin(), mCrossingTiles.end());
}

std::function<std::uint32_t()> ZVAIContinentManager::sEffectsDetailLevel = [] {
    // The hook is looked up on each call, so one installed later still takes effect; without one
    // the level is 0.
    const auto& level = ZVGetWorldPresentationHooks().mEffectsDetailLevel;
    return level ? level() : 0u;
};
// This hook and the next start empty, and calling an empty std::function throws, so each use tests
// it first.
std::function<void(ZVUnit&, const std::vector<std::uint32_t>&)> ZVAIContinentManager::sStopStandingEffects;
std::function<void(ZVUnit&)> ZVAIContinentManager::sStartStandingEffects;

namespace {

// Calls f for every unit listed on the world map's tile.
template <typename F>
void ForEachUnitOnWorldTile(long x, long y, F f)
{
    ZVAIVisitListedUnits(gWorld.GetMap(), x, y, [&f](ZVUnit& unit) {
        f(unit);
        return true;
    });
}

} // namespace

std::function<void(long, long, const std::vector<std::uint32_t>&)> ZVAIContinentManager::sStopTileEffects =
    [](long x, long y, const std::vector<std::uint32_t>& kinds) {
        // Tested when the call is made, as the hook may be set or removed after this default is in
        // place.
        if (!sStopStandingEffects) return;
        ForEachUnitOnWorldTile(x, y, [&kinds](ZVUnit& unit) {
            if (HasSurroundingsEffects(unit)) sStopStandingEffects(unit, kinds);
        });
    };

// A unit without a class has no such effects, so callers need no test of their own.
bool ZVAIContinentManager::HasSurroundingsEffects(const ZVUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->mIsWood != 0;
}

// Covers the tile p and its eight neighbours. except is only compared by address, so it may be
// null and then leaves no unit out.
void ZVAIContinentManager::RefreshUnitsAround(const ZVUnit* except, const U2DPoint<long>& p) const
{
    if (!sStartStandingEffects) return;
    for (long x = p.x - 1; x <= p.x + 1; ++x)
        for (long y = p.y - 1; y <= p.y + 1; ++y)
            ForEachUnitOnWorldTile(x, y, [except](ZVUnit& unit) {
                // Units without hit points left are passed over, so a destroyed one does not get
                // its effects started again.
                if (&unit == except || !HasSurroundingsEffects(unit) || unit.mHitPoints < 1) return;
                sStartStandingEffects(unit);
            });
}

// Level 2 takes every tile of the forest. Any other level takes the inner ones: all four side
// neighbours must be forest and at most one diagonal may be missing. A full 3 x 3 forest yields
// its centre alone, and still does with one corner gone, but not with two.
void ZVAIContinentManager::CollectForestRefreshTiles(const ZVAIForest& forest, std::uint32_t detailLevel,
                                                     std::vector<U2DPoint<long>>& tiles)
{
    std::vector<U2DPoint<long>> all;
    forest.GetTiles().BuildPointList(all, 1);
    tiles.clear();
    if (detailLevel == 2) {
        for (std::size_t i = all.size(); i-- > 0;) tiles.push_back(all[i]);
        return;
    }
    // Needed by the binary search in the lambda below, which would miss tiles in an unsorted list.
    std::sort(all.begin(), all.end());
    auto in = [&all](long x, long y) { return std::binary_search(all.begin(), all.end(), U2DPoint<long>(x, y)); };
    for (std::size_t i = all.size(); i-- > 0;) {
        const long x = all[i].x, y = all[i].y;
        if (!in(x - 1, y) || !in(x, y - 1) || !in(x, y + 1) || !in(x + 1, y)) continue;
        const int open = int(!in(x - 1, y - 1)) + int(!in(x - 1, y + 1)) + int(!in(x + 1, y - 1)) + int(!in(x + 1, y + 1));
        if (open <= 1) tiles.push_back(all[i]);
    }
}

void ZVAIContinentManager::RefreshForest(const ZVAIForest* forest) const
{
    // A null forest is an ordinary case, as RefreshAllForests passes each slot on, also those
    // emptied by OnTreeRemoved.
    if (forest == nullptr || gWorld.GetMap() == nullptr || !sStopTileEffects) return;
    static const std::vector<std::uint32_t> kKinds = {29, 6};
    std::vector<U2DPoint<long>> tiles;
    CollectForestRefreshTiles(*forest, sEffectsDetailLevel ? sEffectsDetailLevel() : 0, tiles);
    for (const U2DPoint<long>& t : tiles) sStopTileEffects(t.x, t.y, kKinds);
}

void ZVAIContinentManager::RefreshAllForests() const
{
    // Tree effects made this tick exist before they are refreshed.
    if (const auto& add = ZVGetWorldPresentationHooks().mAddPendingEffects) add();
    for (std::size_t i = mForests.size(); i-- > 0;) RefreshForest(mForests[i].get());
}

// A shallow tile is a crossing when its row and column, seven tiles each way, show water of two
// different continents. Tiles of other terrain on the way are passed over and do not stop the
// look. Shore points are excluded, which relies on their sorted order from BuildContinents.
bool ZVAIContinentManager::IsWaterCrossingTile(long x, long y, const ZVAITerrainView& map) const
{
    if (!HasTileAt(map, x, y)) return false;
    if (map.GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != kzvTerrainShallow) return false;
    const ZVAIContinent* own = GetContinentAt(x, y);
    if (own == nullptr || own->IsShorePoint(U2DPoint<long>(x, y))) return false;
    // Shared by both scans, so one water continent seen along the row and another along the column
    // are enough.
    std::uint16_t seen = 0;
    auto look = [&](long qx, long qy) {
        if (!HasTileAt(map, qx, qy)) return false;
        if (map.GetTerrainType(static_cast<std::uint32_t>(qx), static_cast<std::uint32_t>(qy)) != kzvTerrainWater) return false;
        const ZVAIContinent* c = GetContinentAt(qx, qy);
        if (c == nullptr || c->GetContinentKind() != kzvContinentWater) return false;
        // The first water continent is only remembered: with continent 4 at x + 3 and continent 9
        // at x - 5, the look at x + 3 answers no and the one at x - 5 yes.
        if (seen == 0) {
            seen = c->GetContinentID();
            return false;
        }
        return c->GetContinentID() != seen;
    };
    for (long qx = x + 7; qx >= x - 7; --qx)
        if (look(qx, y)) return true;
    for (long qy = y + 7; qy >= y - 7; --qy)
        if (look(x, qy)) return true;
    return false;
}
