#pragma once
// The map analysis: continents with their id grid, adjacency and shore
// tiles, and the queries units and computer players ask of them. Grids keep
// tile (x, y) at index x * W + y.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/pathing/ZVAIHill.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class URandom;
class ZVComplexUnit;
class ZVUnit;

class ZVAIAStarPathAreaStorage;
class ZVAIAStarPathSectorStorage;

class ZVAIContinentManager {
public:
    // Sub-sector ids are 16-bit.
    static constexpr std::uint32_t kLastSubSectorID = 65535;
    ZVAIContinentManager() = default;
    ZVAIContinentManager(const ZVAIContinentManager&) = delete;
    ZVAIContinentManager& operator=(const ZVAIContinentManager&) = delete;
    ~ZVAIContinentManager();

    // Drops every region and grid.
    void Clear();
    // The continents pass over a map: continents, their id grid, adjacency,
    // coastal flags and shore points.
    void BuildContinents(const ZVAITerrainView& map);
    // Hills: high ground outside the water, one region per connected patch
    // of one continent.
    void BuildHills(const ZVAITerrainView& map);
    // Chain ids of one pass: 1 through land and terrain 9, 2 through land and
    // water, 3 through all three.
    void BuildContinentalChains(int pass);
    // What needs only the terrain: continents and hills.
    void AnalyzeTerrainOnly(const ZVAITerrainView& map);
    // The rest of the analysis over the continents: shore values, path
    // areas and their groups, the three chain passes.
    void Analyze(const ZVAITerrainView& map);
    // The map of a running game analysed again, both passes, from the ground
    // and units as they stand. The areas other owners registered (the
    // players' towns and herds) stay registered, every area keeps the
    // serial it had (a region by its kind and id), the serial count goes
    // on from where play left it, forests keep their times for creatures
    // and a terrain overlay shown is drawn again: on a map that did not
    // change since its last analysis,
    // play goes on as it would have without this one. (The two passes alone
    // start an analysis afresh, as a new or loaded game does, whose players
    // then register their areas.)
    void AnalyzeAgain(const ZVAITerrainView& map);
    // Whether the region is one the analysis makes (continents, hills,
    // forests, path areas, choke points, rectangle areas), not one that
    // another owner registers.
    static bool IsAnalysisArea(const ZVAIArea& area);

    // Shore values: mode 1 for water and shallows (negative on the shore,
    // positive next to it), mode 0 for the rest (trees nearby).
    void ComputeShoreValues(const ZVAITerrainView& map, int mode);
    void BuildPathAreas(const ZVAITerrainView& map);
    // Group 1 (which 1) or group 2 (which 2) of every path area.
    void AssignPathAreaGroups(const ZVAITerrainView& map, int which);
    // Fills a W x W table (x-major) with the path area of every tile.
    void BuildPathAreaTable(std::vector<ZVAIPathArea*>& table) const;

    // Sectors and their sub-sectors over the path areas of the storage.
    void BuildPathSectors(const ZVAITerrainView& map, const ZVAIAStarPathAreaStorage& pathAreas);
    void LinkPathSubSectors(const ZVAIAStarPathSectorStorage& storage, const ZVAITerrainView& map);
    // The pair rule: a plain contact always wins over a corner contact.
    void LinkSubSectorPair(ZVAIPathSubSector& a, std::uint16_t b, bool corner, const ZVAIPathSubSector::Pair& pair);
    // A free sub-sector id (the last freed first); 0 when all are in use.
    std::uint16_t AllocateSubSectorID();
    // The sector at a tile; null off the map or before sectors exist.
    ZVAIPathSector* GetPathSectorAt(long x, long y) const;
    ZVAIPathSector* GetPathSector(std::uint32_t id) const
    {
        return id < mPathSectors.size() ? mPathSectors[id].get() : nullptr;
    }
    ZVAIPathSubSector* GetPathSubSector(std::uint32_t id) const
    {
        return id < mPathSubSectors.size() ? mPathSubSectors[id] : nullptr;
    }
    // Through the sub-sector id grid while it exists, else by search.
    ZVAIPathSubSector* GetPathSubSectorAt(long x, long y) const;
    std::uint16_t GetPathSubSectorIDAt(long x, long y) const;
    // The search without the grid: the first sub-sector of the tile's sector
    // (by id) that holds the tile; null (0) when none.
    ZVAIPathSubSector* FindPathSubSectorAt(long x, long y) const;
    std::uint16_t FindPathSubSectorIDAt(long x, long y) const
    {
        const ZVAIPathSubSector* sub = FindPathSubSectorAt(x, y);
        return sub == nullptr ? 0 : sub->mID;
    }
    std::size_t GetPathSubSectorTableSize() const { return mPathSubSectors.size(); }
    const ZVAIPathSectorRegionInformation& GetSectorInfo() const { return mSectorInfo; }
    // The tile distance under which a unit's remaining path counts as short;
    // set by the last analysis.
    static std::int32_t GetShortRangePathLimit() { return sWaypointRefreshCount; }

    // The value the out-of-sync checksum adds and its dump line; zeroed by
    // Clear, Analyze and every repair.
    std::uint32_t GetChecksum() const { return mChecksum; }
    std::string FormatChecksumLine() const;
    bool GetTerrainOnly() const { return mTerrainOnly; }

    bool IsShoreTile(const U2DPoint<long>& p) const
    {
        return std::binary_search(mShoreTiles.begin(), mShoreTiles.end(), p);
    }
    // The analysis grid while it exists, else the kept byte (clamped to
    // -120 to 120).
    long GetShoreValueAt(long x, long y) const;
    std::uint16_t GetPathAreaIDAt(long x, long y) const;
    ZVAIPathArea* GetPathArea(std::uint32_t id) const { return id < mPathAreas.size() ? mPathAreas[id].get() : nullptr; }
    // Through the tile's sub-sector; while that is being rebuilt, by search.
    ZVAIPathArea* GetPathAreaAt(long x, long y) const;

    // Changes during play: the tiles under a unit that came or went are
    // marked, and the sectors under them repaired one per call.
    void MarkPathSectorsDirty(std::vector<U2DPoint<long>> tiles);
    // Repairs the dirty sector of lowest id; true when none is left.
    bool UpdateNextDirtyPathSector();
    bool HasDirtySectors() const { return !mDirtySectors.empty(); }
    // The kind a tile would get now.
    std::int32_t GetPathAreaKind(const U2DPoint<long>& p) const;
    std::int32_t GetBlockingUnitIDAt(const U2DPoint<long>& p) const;
    // The water tile under the unit that blocks the tile (FindWaterTileUnderUnit).
    bool FindWaterUnderBlockingUnit(const U2DPoint<long>& p, U2DPoint<long>& out) const;
    std::uint16_t FindAdjacentGroupID(const U2DPoint<long>& p, int which, std::int32_t kind) const;
    std::uint16_t AllocatePathAreaID();
    // A tree on the tile was felled (its wood is gone): the tile leaves its
    // forest when no tree with wood is left on it; the forest goes with its
    // last tile. True when the tile left a forest that still stands.
    bool OnTreeRemoved(const U2DPoint<long>& tile, std::uint32_t treeKind);
    // A unit's owner reports it coming into or leaving the game. A solid
    // unit or gate marks the sectors under its footprint for repair and
    // asks the path manager to schedule one (at once when immediate); the
    // units of a map without path areas, or of a terrain-only analysis,
    // change nothing.
    void OnBlockingUnitChanged(const ZVComplexUnit& unit, bool immediate);
    // A tree that left the game (its wood already set to 0) shrinks its
    // forest at once; at effects detail level 0 the trees around it, now at
    // the forest's edge, take back their standing effects.
    void OnTreeRemoved(const ZVUnit& tree);
    // The units with surroundings effects (the trees) on the 3 x 3 tiles
    // around the point (x ascending outer, y inner), other than the given
    // one and with hit points left, take back their standing effects (events
    // 6, then 29) when they show neither. The effects are the drawing side's
    // (sStartStandingEffects): what the simulation saves or checksums of the
    // units does not change.
    void RefreshUnitsAround(const ZVUnit* except, const U2DPoint<long>& p) const;
    // For a unit of a ship-passable class: the first tile of its footprint
    // (x outer, y inner) of water or shallows whose own unit list does not
    // hold the unit; false (the point unchanged) when there is none or the
    // class lacks the flag.
    bool FindWaterTileUnderUnit(const ZVComplexUnit& unit, U2DPoint<long>& out) const;

    // The trees of a forest stop their surroundings effects (event effects
    // of kinds 29 and 6) where the forest closes around them: on its
    // interior tiles (all four sides and at least three corners in the
    // forest), or on every tile at effects detail level 2. Nothing for no
    // forest. Which trees stand inside is the forest's (simulation state,
    // alike on every machine); the effects are the drawing side's, made and
    // stopped on each machine for its own detail level, so nothing the
    // units save or checksum changes.
    void RefreshForest(const ZVAIForest* forest) const;
    // Every forest, last first.
    void RefreshAllForests() const;
    // The tiles RefreshForest works on, in the order it visits them.
    static void CollectForestRefreshTiles(const ZVAIForest& forest, std::uint32_t detailLevel,
                                          std::vector<U2DPoint<long>>& tiles);
    // Whether the units of a class have standing effects that depend on
    // their neighbourhood (the trees).
    static bool HasSurroundingsEffects(const ZVUnit& unit);
    // The effects detail level (by default the world's effect manager's, 0
    // without one) and what stops the effects of the given kinds of the
    // units on a tile (by default: of each unit there with surroundings
    // effects, through sStopStandingEffects).
    static std::function<std::uint32_t()> sEffectsDetailLevel;
    static std::function<void(long x, long y, const std::vector<std::uint32_t>& kinds)> sStopTileEffects;
    // The drawing side's standing effects of a unit: stopping those of the
    // given kinds, and making events 6 and 29 again when it shows neither.
    // Without them (a game with no effects shown) nothing is done.
    static std::function<void(ZVUnit& unit, const std::vector<std::uint32_t>& kinds)> sStopStandingEffects;
    static std::function<void(ZVUnit& unit)> sStartStandingEffects;

    // The shallow tiles where two water continents meet within 7 tiles
    // (the last pass of the full analysis), sorted.
    void CollectCrossingTiles(const ZVAITerrainView& map);
    const std::vector<U2DPoint<long>>& GetCrossingTiles() const { return mCrossingTiles; }

    ZVAIForest* GetForest(std::uint32_t id) const { return id < mForests.size() ? mForests[id].get() : nullptr; }
    ZVAIForest* GetForestAt(long x, long y) const;
    // The forests' next times for creatures that are set (in forest order),
    // and their return to the forests of a new analysis: a forest found at
    // several tiles keeps the latest time.
    void CollectAmbientTimes(std::vector<ZVAIForestTime>& out) const;
    void RestoreAmbientTimes(const std::vector<ZVAIForestTime>& times);
    // The path sub-sectors as play has numbered and linked them, and their
    // return onto a new analysis of the same ground. The return changes
    // nothing and answers false when the saved sub-sectors do not cover
    // the new ones one for one (ground that differs, a damaged record).
    // The path areas go with them: the sub-sectors name them by id.
    void CollectSubSectorState(ZVAISubSectorState& out) const;
    bool RestoreSubSectorState(const ZVAISubSectorState& state);
    // The forests as felled trees left them, with the shore value bytes
    // they lowered, and their return onto a new analysis of the same map:
    // the new analysis's forests go, the saved ones take their ids (with
    // serials of their own after the analysis's, which RestoreAreaSerials
    // then gives back). The return changes nothing and answers false for a
    // record that does not fit the map (another side, a tile off the map
    // or in two forests, an id out of the table, a continent the map
    // lacks, shore runs that do not cover the map once).
    void CollectForestState(ZVAIForestState& out) const;
    bool RestoreForestState(const ZVAIForestState& state);
    // Once the players' herds and towns have joined the restored analysis:
    // every registered area takes its saved serial back (one the save did
    // not know keeps its own when that is not from the count and free, or
    // takes one of a range apart that is not saved), and the next serial
    // is the saved one.
    void RestoreAreaSerials(const ZVAIAreaSerialState& state);
    // Every registered area's serial by its kind and key, and the count;
    // with withApart, also those of the range apart that is not saved.
    void CollectAreaSerials(ZVAIAreaSerialState& out, bool withApart) const;
    std::size_t GetForestCount() const { return mForests.empty() ? 0 : mForests.size() - 1; }
    // Group 1 or 2 of the tile's path area; 0 without one.
    std::uint16_t GetPathAreaGroupAt(long x, long y, int which) const;
    std::size_t GetPathAreaCount() const { return mPathAreas.empty() ? 0 : mPathAreas.size() - 1; }
    std::uint16_t GetGroupCount(int which) const { return which == 1 ? mGroup1Count : mGroup2Count; }

    ZVAIHill* GetHill(std::uint32_t id) const { return id < mHills.size() ? mHills[id].get() : nullptr; }
    std::uint16_t GetHillIDAt(long x, long y) const;
    std::size_t GetHillCount() const { return mHills.empty() ? 0 : mHills.size() - 1; }
    std::uint16_t GetChainCounter(int pass) const { return pass >= 1 && pass <= 3 ? mChainCounters[pass - 1] : 0; }
    // Whether a unit of the movement mask can get from one tile's continent
    // to the other's.
    // The continents of the two ids (none for an id the analysis does not
    // hold) as ZVAIContinent::AreConnected answers for them.
    bool AreContinentsConnected(std::uint16_t a, std::uint16_t b, std::uint32_t mask) const
    {
        return ZVAIContinent::AreConnected(GetContinent(a), GetContinent(b), mask);
    }
    bool AreTilesConnected(long x1, long y1, long x2, long y2, std::uint32_t mask) const
    {
        return ZVAIContinent::AreConnected(GetContinentAt(x1, y1), GetContinentAt(x2, y2), mask);
    }

    // Continent id at a tile; 0 off the map or before an analysis. One read
    // of the id grid while it exists, else the search through the tile's
    // path sector.
    std::uint16_t GetRegionIDAt(long x, long y) const;
    // The search used without the id grid: of the continents the tile's path
    // sector lists, the last that holds the tile; null (0) when none or
    // before sectors exist.
    ZVAIContinent* FindContinentAt(long x, long y) const;
    std::uint16_t FindRegionIDAt(long x, long y) const
    {
        const ZVAIContinent* c = FindContinentAt(x, y);
        return c == nullptr ? 0 : c->GetContinentID();
    }
    // Whether the continent id grid is kept (small games give it back at
    // the end of the full analysis and search instead).
    bool HasContinentIDGrid() const { return !mContinentIDGrid.empty(); }
    ZVAIContinent* GetContinentAt(long x, long y) const { return GetContinent(GetRegionIDAt(x, y)); }
    ZVAIContinent* GetContinent(std::uint32_t id) const
    {
        return id < mContinents.size() ? mContinents[id].get() : nullptr;
    }
    // Whether an analysis has made continents (none before the first).
    bool HasContinents() const { return !mContinents.empty(); }
    // Whether two continents share an orthogonal border (a continent with an
    // id is adjacent to itself).
    bool AreContinentsAdjacent(std::uint16_t a, std::uint16_t b) const;
    ZVAIArea* FindArea(std::uint32_t serial) const;
    // The areas the players keep (towns, herds): a fresh serial, shared with
    // the analysis's own regions; registering and unregistering by serial.
    // Unregistering leaves another area that holds the serial alone.
    std::uint32_t TakeNextAreaSerial() { return ++mNextAreaSerial; }
    void RegisterArea(ZVAIArea& area) { mAreaRegistry[area.GetSerial()] = &area; }
    void UnregisterArea(const ZVAIArea& area)
    {
        const auto found = mAreaRegistry.find(area.GetSerial());
        if (found != mAreaRegistry.end() && found->second == &area) mAreaRegistry.erase(found);
    }

    // A shallow tile off its continent's shore with two different water
    // continents within 7 tiles along its row or column.
    bool IsWaterCrossingTile(long x, long y, const ZVAITerrainView& map) const;
    // The ids of a's and b's continents and their neighbours that the filter
    // accepts (a callable taking an id), ascending, each once.
    template <typename Filter>
    void CollectAdjacentContinentIDs(std::uint16_t a, std::uint16_t b, std::vector<std::uint16_t>& ids, Filter filter) const
    {
        ids.clear();
        std::vector<std::uint16_t> list;
        for (std::uint16_t from : {a, b}) {
            GetAdjacentContinentIDsAndSelf(from, list);
            for (std::size_t i = list.size(); i-- > 0;)
                if (filter(list[i])) ids.push_back(list[i]);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }

    // Queries over the continents and regions.
    U2DPoint<long> GetContinentCentre(std::uint16_t id) const;
    void GetContinentTiles(std::uint16_t id, std::vector<U2DPoint<long>>& tiles) const;
    // A map region as the scenarios name it: its centre tile ((0, 0) for no
    // region) and its tiles (appended; none for no region).
    void GetRegionCenter(std::uint16_t id, U2DPoint<long>& out) const
    {
        out = GetContinent(id) != nullptr ? GetContinentCentre(id) : U2DPoint<long>();
    }
    void GetRegionTiles(std::uint16_t id, std::vector<U2DPoint<long>>& tiles) const { GetContinentTiles(id, tiles); }
    // The ids adjacent to id, from the highest down (with id itself for the
    // AndSelf form); empty for an id without a continent slot.
    void GetAdjacentContinentIDs(std::uint16_t id, std::vector<std::uint16_t>& ids) const;
    void GetAdjacentContinentIDsAndSelf(std::uint16_t id, std::vector<std::uint16_t>& ids) const;
    bool AreAllNeighboursOfKind(std::uint16_t id, std::uint8_t kind) const;
    // The continent of most tiles (of the kind, or any for 0); on equal
    // counts the highest id.
    std::uint16_t GetLargestContinentID(std::uint8_t kind) const;
    // A continent of the kind (0: any but the edge band) with at least
    // minimumSize tiles, drawn from the generator; null when none.
    ZVAIContinent* GetRandomContinentOfKind(std::uint8_t kind, URandom& random, std::uint32_t minimumSize) const;
    // A region of the kind code (a hill: kzvAreaHill), of those whose hull
    // centre lies on the continent (any for 0), in serial order, drawn from
    // the generator; null when none (no draw then).
    ZVAIArea* GetRandomRegionOfKind(std::uint32_t areaKind, URandom& random, std::uint16_t continentID) const;
    // Choke points by number (from 1; a pruned one's entry stays null).
    ZVAIChokePoint* GetChokePoint(std::uint32_t number) const
    {
        return number < mChokePoints.size() ? mChokePoints[number].get() : nullptr;
    }
    std::size_t GetChokePointTableSize() const { return mChokePoints.size(); }
    // The detection sizes the table to its next number (new entries null)
    // and files each choke point at its number, with its continent and in
    // the registry.
    void ResizeChokePoints(std::size_t size) { mChokePoints.resize(size); }
    void RegisterChokePoint(std::unique_ptr<ZVAIChokePoint> choke);
    // Drops the choke points that lie against the edge band where the
    // regions they separate touch the band too.
    void PruneEdgeChokePoints();
    // The passes of the detection by the map's size value: 4 up to 48, 5 up
    // to 58, 6 up to 106, else 7.
    static int ChokePointIterations(long sizeValue);
    // One rectangle area per placed, non-empty scenario area the view lists
    // (ids from 1, the last listed first), clipped to the map.
    void BuildRectangleAreas(const ZVAITerrainView& map);
    void RegisterRectangleArea(std::unique_ptr<ZVAIRectangleArea> area);
    // Unregisters and deletes every choke point and rectangle area (the
    // start of a full analysis).
    void DropChokePointsAndRectangleAreas();
    ZVAIRectangleArea* GetRectangleArea(std::uint32_t id) const
    {
        return id < mRectangleAreas.size() ? mRectangleAreas[id].get() : nullptr;
    }
    std::size_t GetRectangleAreaTableSize() const { return mRectangleAreas.size(); }
    // The last rectangle area holding the point; null when none.
    ZVAIRectangleArea* GetRectangleAreaAt(const U2DPoint<long>& p) const;
    // On a land tile, the choke point of its continent's list (from the last)
    // that holds it; null otherwise.
    ZVAIChokePoint* GetChokePointAt(const U2DPoint<long>& p) const;
    // The choke points of a continent (from the last of its list), or every
    // one for id 0 (from the last number); nothing for an id without a
    // continent.
    void GetChokePointsOfContinent(std::uint16_t id, std::vector<ZVAIChokePoint*>& out, bool clearFirst) const;
    // The choke points and rectangle areas in one line each (numbers,
    // serials, tiles, labels, counts): what a trace compares across builds.
    std::string FormatAnalysisDigest() const;

    // The terrain-analysis overlay: translucent one-tile rectangles on the
    // world's map over the choke points (label mode 6), the local player's
    // towns (8) or the hills (9); any other mode shows none. Display only:
    // nothing of it is saved or checksummed.
    void BuildTerrainDebugOverlay();
    // Marks the tiles for the area, replacing its earlier marks.
    void AddAreaOverlay(const ZVAIArea* area, const std::vector<U2DPoint<long>>& tiles);
    void RemoveAreaOverlay(const ZVAIArea* area);
    void RemoveAllAreaOverlays();
    // The map rectangle ids marking an area (empty when none).
    std::vector<std::uint32_t> GetAreaOverlayIDs(const ZVAIArea* area) const
    {
        const auto found = mOverlayRecords.find(area);
        return found == mOverlayRecords.end() ? std::vector<std::uint32_t>{} : found->second;
    }
    std::size_t GetOverlayAreaCount() const { return mOverlayRecords.size(); }
    // The terrain display's label mode; without it (no terrain shown) there
    // is no overlay.
    static std::function<std::uint32_t()> sTerrainLabelMode;
    // The overlay's colour: red, green, blue, alpha.
    static constexpr float kOverlayColour[4] = {0.98f, 1.0f, 0.53f, 0.3f};

    // Regions whose hull bounds overlap the rectangle, by serial.
    void GetRegionsOverlappingBox(const U2DRectangle<long>& box, std::vector<ZVAIArea*>& regions) const;
    ZVAIHill* GetHillAt(long x, long y) const;
    // Every point on the group-1 id of the last.
    bool AreAllOnSameGroup(const std::vector<U2DPoint<long>>& points) const;
    std::uint16_t FindPathAreaOfKindNear(const U2DPoint<long>& p, std::int32_t kind, long radius, bool keepCentre) const;
    bool IsOnOrNextToContinent(long x, long y, std::uint16_t id, std::vector<U2DPoint<long>>& tiles, bool stopAtFirst,
                               bool collect) const;
    bool TouchesContinent(long x, long y, std::uint16_t id) const
    {
        std::vector<U2DPoint<long>> scratch;
        return IsOnOrNextToContinent(x, y, id, scratch, true, true);
    }
    // The shore value byte of a tile; 0 off the map.
    // The unit queries: the same answers at the unit's tile (nothing for a
    // unit off the map).
    std::uint16_t GetRegionIDAtUnit(const ZVComplexUnit& unit) const;
    // The choke point at the unit's tile (GetChokePointAt); null off the map.
    ZVAIChokePoint* GetChokePointAtUnit(const ZVComplexUnit& unit) const;
    // 0 as well for a null unit.
    std::uint16_t GetRegionIDOfUnitTile(const ZVComplexUnit* unit) const;
    ZVAIContinent* GetContinentOfUnit(const ZVComplexUnit& unit) const;
    ZVAIPathArea* GetPathAreaOfUnit(const ZVComplexUnit& unit) const;
    ZVAIForest* GetForestOfUnit(const ZVComplexUnit& unit) const;
    // Whether the unit can get to the tile: false when either is off the
    // map; true on one continent; else a unit moving on water by its water
    // group (the first group-1 id under its footprint against the tile's),
    // a flying unit always, any other never.
    bool CanUnitReach(const ZVComplexUnit& unit, long x, long y) const;
    // Whether the continents are linked for the unit's class (mask 0, so
    // only one continent with itself, for a null unit).
    static bool AreConnectedForUnit(const ZVComplexUnit* unit, const ZVAIContinent* a, const ZVAIContinent* b);
    // For a tile off the land (water, shallows, the edge band): the nearest
    // tile of the land continents next to its continent (ties keep the one
    // met first, the lowest id first); the point itself when there is none.
    U2DPoint<long> GetClosestPointOnAdjacentLand(const U2DPoint<long>& from) const;

    std::int8_t GetTerrainByteAt(long x, long y) const
    {
        if (!OnMap(x, y) || mShoreValueBytes.empty()) return 0;
        return mShoreValueBytes[static_cast<std::size_t>(x * mWidth + y)];
    }

    std::uint32_t GetContinentIDCount() const { return mContinentIDCount; }
    std::uint32_t GetWaterTileCount() const { return mWaterTileCount; }
    std::uint32_t GetLandTileCount() const { return mLandTileCount; }
    const std::vector<U2DPoint<long>>& GetShoreTiles() const { return mShoreTiles; }
    const std::vector<U2DPoint<long>>& GetTerrain9ShoreTiles() const { return mTerrain9ShoreTiles; }
    long GetWidth() const { return mWidth; }
    long GetHeight() const { return mHeight; }

private:
    bool OnMap(long x, long y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    void ClassifyShoreTile(const ZVAITerrainView& map, long x, long y);
    void ComputeLandShorePoints(const ZVAITerrainView& map, ZVAIContinent& continent, bool withShallows);
    void AddLandShoreNeighbour(const ZVAITerrainView& map, const U2DPoint<long>& q, const U2DPoint<long>& p);
    void SetAdjacent(std::uint16_t a, std::uint16_t b);
    void RemoveSectorSubSectors(ZVAIPathSector& sector);
    void RelinkSectorSubSectors(const std::vector<ZVAIPathSector*>& sectors, const std::vector<ZVAIPathSubSector*>& made);
    void UpdatePathAreaAtTile(const U2DPoint<long>& p);
    void DropPathArea(ZVAIPathArea* gone, ZVAIPathArea* into, std::vector<std::uint16_t>* sectors);
    void CollectPathAreaState(ZVAIPathAreaState& out) const;
    // Whether saved path areas fit this analysis (tiles on the map, known
    // continents and sectors, ids in range); their tiles by id in tiles.
    bool CheckPathAreaState(const ZVAIPathAreaState& state,
                            std::map<std::uint16_t, std::vector<U2DPoint<long>>>& tiles) const;
    void RestorePathAreaState(const ZVAIPathAreaState& state,
                              std::map<std::uint16_t, std::vector<U2DPoint<long>>>& tiles);

    // Index 0 is empty; ids 1 to n.
    std::vector<std::unique_ptr<ZVAIContinent>> mContinents;
    std::uint32_t mContinentIDCount = 0;
    std::vector<std::uint16_t> mContinentIDGrid;
    // For each id, the sorted ids it borders (itself included): the same
    // answers as a square matrix, in room proportional to the borders.
    std::vector<std::vector<std::uint16_t>> mAdjacency;
    long mWidth = 0;
    long mHeight = 0;
    std::uint32_t mWaterTileCount = 0;
    std::uint32_t mLandTileCount = 0;
    std::uint32_t mNextAreaSerial = 0;
    std::map<std::uint32_t, ZVAIArea*> mAreaRegistry;
    std::vector<U2DPoint<long>> mShoreTiles;
    std::vector<U2DPoint<long>> mTerrain9ShoreTiles;
    std::vector<std::unique_ptr<ZVAIHill>> mHills;
    std::vector<std::uint16_t> mHillIDGrid;
    std::uint16_t mChainCounters[3] = {0, 0, 0};
    std::vector<std::unique_ptr<ZVAIPathArea>> mPathAreas;
    std::uint32_t mNextPathAreaID = 0;
    std::vector<std::uint16_t> mPathAreaIDGrid;
    std::vector<std::int32_t> mShoreValueGrid;
    // The shore value byte of every tile, kept after the analysis.
    std::vector<std::int8_t> mShoreValueBytes;
    std::uint16_t mGroup1Count = 0;
    std::uint16_t mGroup2Count = 0;
    ZVAIPathSectorRegionInformation mSectorInfo;
    std::vector<std::unique_ptr<ZVAIPathSector>> mPathSectors;
    std::vector<ZVAIPathSubSector*> mPathSubSectors;
    std::uint32_t mLastSubSectorID = 0;
    std::vector<std::uint16_t> mFreeSubSectorIDs;
    std::vector<std::uint16_t> mSubSectorIDGrid;
    static std::int32_t sWaypointRefreshCount;
    // The map of the last analysis, read by the repairs during play.
    const ZVAITerrainView* mMap = nullptr;
    std::map<std::uint16_t, std::vector<U2DPoint<long>>> mDirtySectors;
    std::vector<std::uint16_t> mFreePathAreaIDs;
    std::vector<std::unique_ptr<ZVAIForest>> mForests;
    std::vector<std::unique_ptr<ZVAIChokePoint>> mChokePoints;
    std::vector<std::unique_ptr<ZVAIRectangleArea>> mRectangleAreas;
    // The map rectangles marking each area (display only; the order of the
    // areas decides nothing but which rectangle goes first).
    std::map<const ZVAIArea*, std::vector<std::uint32_t>> mOverlayRecords;
    std::vector<U2DPoint<long>> mCrossingTiles;
    int mPathAreaLookupMode = 0;
    bool mTerrainOnly = true;
    std::uint32_t mChecksum = 0;
};

// The one map analysis of the program.
extern ZVAIContinentManager gAIContinentManager;
