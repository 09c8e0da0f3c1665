/*
 * Flood goals that divide the map into continents, hills, path areas, groups and sub-sectors. In
 * each flood TestTile fixes what the region is from its first tile and holds later tiles against
 * that; AssignRegion then walks the search's node lists to collect the tiles and, except in group
 * fills, writes the region's id into the storage; FinishRegion builds or stamps the result, names
 * the rectangle to clear and resets the flood's state. The three must run in this order for each
 * region, since each works on what the one before it left in the goal's fields.
 */
#include "halvenmoor/pathing/ZVAIAStarRegionGoals.h"

#include <algorithm>
#include <cmath>

#include "corvane/error/ESError.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"

// The edge test comes first, so a water tile on the edge is edge and not water. Whatever is
// neither water nor terrain nine counts as land, shallow terrain included.
std::uint8_t ZVAIAStarContinentGoal::KindOfTile(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y)
{
    if (map.IsEdgeTile(x, y)) return kzvContinentEdge;
    const std::uint32_t terrain = map.GetTerrainType(x, y);
    if (terrain == kzvTerrainWater) return kzvContinentWater;
    if (terrain == kzvTerrainNine) return kzvContinentNine;
    return kzvContinentLand;
}

// Not a pure query: an accepted tile raises mTileCount, which AssignRegion uses to reserve its
// list, and the first tile also fixes the flood's kind.
bool ZVAIAStarContinentGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    const std::uint32_t terrain = mMap->GetTerrainType(x, y);
    const bool edge = mMap->IsEdgeTile(x, y);
    // Kind 0 means that no tile has been taken yet; FinishRegion puts it back for the next flood.
    if (mFloodKind == 0) {
        mFloodKind = KindOfTile(*mMap, x, y);
    } else {
        bool matches;
        switch (mFloodKind) {
        case kzvContinentLand: matches = terrain != kzvTerrainWater && terrain != kzvTerrainNine; break;
        case kzvContinentWater: matches = terrain == kzvTerrainWater; break;
        case kzvContinentNine: matches = terrain == kzvTerrainNine; break;
        case kzvContinentEdge: matches = edge; break;
        default: matches = false; break;
        }
        if (!matches) return false;
    }
    // The terrain cases above do not look at the edge, so this keeps a land or water flood off
    // edge tiles. A first tile passes it in any case, since KindOfTile gives the edge kind to edge
    // tiles and to no others.
    if (edge != (mFloodKind == kzvContinentEdge)) return false;
    ++mTileCount;
    return true;
}

// Returns false once the ids have run out. The cells are still written then, with the flood's kind
// and id 0, so the tiles show as visited though they belong to no continent object.
bool ZVAIAStarContinentGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    mAssigned = mNextContinentID <= kLastContinentID;
    if (!mAssigned)
        ESReportMessage("Map analysis: more than %u continents; the rest keep no continent id",
                        static_cast<unsigned>(kLastContinentID));
    const ZVAIContinentCell cell{mFloodKind, static_cast<std::uint16_t>(mAssigned ? mNextContinentID : 0)};
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = cell;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    // Both lists are walked, so that tiles still on the open stack when the flood ended join the
    // region too. Index 0 ends each list.
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mAssigned;
}

void ZVAIAStarContinentGoal::FinishRegion()
{
    if (mAssigned) {
        auto continent = std::make_unique<ZVAIContinent>(static_cast<std::uint16_t>(mNextContinentID), mFloodKind);
        continent->SetTiles(mTileList);
        // The bounds are read before the move in the next statement, which leaves the local
        // pointer empty.
        mStorage->SetClearRect(continent->GetBounds());
        mContinents[static_cast<std::uint16_t>(mNextContinentID)] = std::move(continent);
        // The counter moves on here and not in AssignRegion, so the cells and the continent object
        // get the same id.
        ++mNextContinentID;
    } else if (!mTileList.empty()) {
        // No region object: the next reset clears the flood's own tiles.
        U2DRectangle<long> r(mTileList.back());
        for (const U2DPoint<long>& p : mTileList) r.ExpandToInclude(p);
        mStorage->SetClearRect(r);
    }
    mTileCount = 0;
    mTileList.clear();
    mFloodKind = 0;
    mAssigned = false;
}

// Height in steps of half a tile. With a tile size of 10 a step is 5: height 12.4 gives 2.48 and
// level 2, height -1 gives -0.2 and level -1. The small addend keeps a height right on a step,
// such as 10, from dropping to level 1 through rounding.
long ZVAIAStarHillGoal::LevelOf(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y)
{
    const double h = static_cast<double>(map.GetTileHeight(x, y));
    const double half = static_cast<double>(map.GetTileSize()) * 0.5;
    // Written as a negation so that a NaN size also ends here, together with zero and negative
    // ones, before the division.
    if (!(half > 0.0)) return 0;
    const float q = static_cast<float>(h / half + 0.00001);
    return static_cast<long>(std::floor(q));
}

bool ZVAIAStarHillGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    if (mMap->GetTerrainType(x, y) == kzvTerrainNine) return false;
    const long level = LevelOf(*mMap, x, y);
    if (level < kHillLevel) return false;
    const std::uint16_t continent = mManager == nullptr ? 0 : mManager->GetRegionIDAt(static_cast<long>(x), static_cast<long>(y));
    // Id 0 stands for a continent not fixed yet, so the first tile with a continent sets it and
    // tiles of other continents are refused from then on. Without a manager each tile reads 0 and
    // the continent does not divide the flood.
    if (mContinentID == 0)
        mContinentID = continent;
    else if (continent != mContinentID)
        return false;
    ++mTileCount;
    mLevelSum += level;
    return true;
}

// The same walk as for continents, but the cell holds the pair of continent and hill id. Returns
// whether the hill got an id.
bool ZVAIAStarHillGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    mAssigned = mNextHillID <= kLastHillID;
    if (!mAssigned)
        ESReportMessage("Map analysis: more than %u hills; the rest keep no hill id", static_cast<unsigned>(kLastHillID));
    // A refused flood still marks its tiles taken (hill id 0, continent kept
    // as 0xFFFF) so that the pass does not flood them again.
    const ZVAIHillCell cell{mAssigned ? mContinentID : static_cast<std::uint16_t>(0xFFFF),
                            static_cast<std::uint16_t>(mAssigned ? mNextHillID : 0)};
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = cell;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mAssigned;
}

void ZVAIAStarHillGoal::FinishRegion()
{
    if (mAssigned) {
        auto hill = std::make_unique<ZVAIHill>(mContinentID, static_cast<std::uint16_t>(mNextHillID));
        hill->SetTiles(mTileList);
        mStorage->SetClearRect(hill->GetBounds());
        mHills[static_cast<std::uint16_t>(mNextHillID)] = std::move(hill);
        ++mNextHillID;
    } else if (!mTileList.empty()) {
        // With no hill object to give its bounds, the rectangle is grown from the tiles, starting
        // with the last one.
        U2DRectangle<long> r(mTileList.back());
        for (const U2DPoint<long>& p : mTileList) r.ExpandToInclude(p);
        mStorage->SetClearRect(r);
    }
    mTileCount = 0;
    mLevelSum = 0;
    mTileList.clear();
    // A continent id left over here would make the next flood refuse hills on every other
    // continent.
    mContinentID = 0;
    mAssigned = false;
}

// Decides for the tiles after the first whether they are of the flood's kind. TestTile calls it
// after matching the continent's id and kind, so a case tests just what the continent leaves open.
bool ZVAIAStarPathAreaGoal::Member(std::uint32_t x, std::uint32_t y, std::uint32_t terrain, long shore) const
{
    const bool forest = mMap->GetForestKind(x, y) != 0;
    ZVAITerrainView::BlockingUnit unit;
    // Fills unit as a side effect, so in the building, wall and gate cases the call must stand
    // before the reads of unit's fields. As a lambda it runs only when the tests to its left have
    // passed.
    auto blocked = [&]() { return mMap->GetBlockingUnit(x, y, unit); };
    switch (mFloodKind) {
    case kzvPathOpenLand: return terrain != kzvTerrainShallow && !forest && !blocked();
    case kzvPathOpenWater: return terrain == kzvTerrainWater && shore == 0;
    case kzvPathNine: return terrain == kzvTerrainNine;
    case kzvPathForest: return forest;
    case kzvPathEdge: return true;
    case kzvPathShallow: return terrain == kzvTerrainShallow && shore == 0 && !forest && !blocked();
    case kzvPathShallowShore: return terrain == kzvTerrainShallow && shore < 0 && !forest && !blocked();
    case kzvPathShallowNearShore: return terrain == kzvTerrainShallow && shore > 0 && !forest && !blocked();
    case kzvPathWaterShore: return terrain == kzvTerrainWater && shore < 0;
    case kzvPathWaterNearShore: return terrain == kzvTerrainWater && shore > 0;
    case kzvPathBuilding: return !forest && blocked() && !unit.mGate && unit.mUnitID == mRecordedUnitID;
    // Walls are joined by owner, buildings and gates by unit: adjoining wall pieces of one owner
    // make one area, while two adjoining buildings make two.
    case kzvPathWalls: return !forest && blocked() && unit.mWall && !unit.mGate && unit.mOwner == mRecordedOwner;
    case kzvPathGate: return !forest && blocked() && unit.mGate && unit.mUnitID == mRecordedUnitID;
    default: return false;
    }
}

bool ZVAIAStarPathAreaGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    const std::uint32_t terrain = mMap->GetTerrainType(x, y);
    const bool edge = mMap->IsEdgeTile(x, y);
    const U2DPoint<long> p(static_cast<long>(x), static_cast<long>(y));
    // FinishRegion sets all four fields to zero, which marks the start of a flood. The value is
    // taken once here, before the code below changes any of them.
    const bool first = mTileCount == 0 && mFloodKind == 0 && mGroupClass == 0 && mFloodContinentKind == 0;

    if (mMode != 0) {
        // Group fills: the first tile fixes the class.
        const bool forest = mMap->GetForestKind(x, y) != 0;
        if (first) {
            // The order decides: an edge tile is class 5 whatever its terrain. Shallow terrain
            // goes with water in mode 1 and with land in the other modes, so the two groupings
            // part ways at the shallows.
            if (edge)
                mGroupClass = 5;
            else if (terrain == kzvTerrainWater)
                mGroupClass = 2;
            else if (terrain == kzvTerrainShallow)
                mGroupClass = mMode == 1 ? 2 : 1;
            else if (terrain == kzvTerrainNine)
                mGroupClass = 3;
            else
                mGroupClass = 1;
            mFloodRect = U2DRectangle<long>(p);
            mFloodContinentKind = 0xFF;  // the flood has started
        } else {
            bool ok;
            switch (mGroupClass) {
            case 1: ok = terrain != kzvTerrainWater && terrain != kzvTerrainNine && !edge && !forest; break;
            case 2:
                ok = (terrain == kzvTerrainWater || (mMode == 1 && terrain == kzvTerrainShallow)) && !edge;
                // Ships cross shallows where units stand only through open
                // water areas or a building they pass through (a dock).
                if (ok && terrain == kzvTerrainShallow && mMap->GetUnitOnTile(x, y, 0) != nullptr) {
                    const ZVAIPathArea* a = mManager->GetPathAreaAt(p.x, p.y);
                    const std::int32_t k = a == nullptr ? 0 : a->mPathKind;
                    // The range test relies on the numbering of the path kinds: those from
                    // kzvPathShallow to kzvPathWaterNearShore must stay together. A tile without a
                    // path area is let through.
                    ok = a == nullptr || k == kzvPathOpenWater || (k >= kzvPathShallow && k <= kzvPathWaterNearShore) ||
                         (k == kzvPathBuilding && mMap->HasShipPassableUnit(x, y));
                }
                break;
            case 3: ok = terrain == kzvTerrainNine && !edge; break;
            case 5: ok = edge; break;
            default: ok = false; break;
            }
            // In group 2 shallow water is land.
            if (mGroupClass == 1 && mMode == 1 && terrain == kzvTerrainShallow) ok = false;
            if (!ok) return false;
        }
        ++mTileCount;
        mFloodRect.ExpandToInclude(p);
        return true;
    }

    const ZVAIContinent* continent = mManager->GetContinentAt(p.x, p.y);
    const long shore = mManager->GetShoreValueAt(p.x, p.y);
    if (first) {
        mFloodRect = U2DRectangle<long>(p);
        if (continent == nullptr) {
            // With this value the next tile is no longer a first one, and the flood kind, still 0,
            // makes the test further down refuse it. The flood therefore stays at this one tile,
            // which is not counted.
            mFloodContinentKind = 0xFF;  // nothing joins this flood
            return true;
        }
        mFloodContinentID = continent->GetContinentID();
        mFloodContinentKind = continent->GetContinentKind();
        bool cornerRule = true;
        switch (mFloodContinentKind) {
        case kzvContinentLand: {
            // The sign of the shore value splits shallow terrain into three kinds; other land is
            // open land whatever its shore value. Forest or a blocking unit overrides this choice
            // below.
            if (terrain == kzvTerrainShallow)
                mFloodKind = shore == 0 ? kzvPathShallow : shore < 0 ? kzvPathShallowShore : kzvPathShallowNearShore;
            else
                mFloodKind = kzvPathOpenLand;
            const std::uint32_t forest = mMap->GetForestKind(x, y);
            ZVAITerrainView::BlockingUnit unit;
            if (forest != 0) {
                mFloodKind = kzvPathForest;
                // Tree kinds 1 to 3 go to slots 0 to 2. A higher kind still makes the area a
                // forest but is left out of the counts.
                if (forest <= 3) ++mTreeCounts[forest - 1];
                cornerRule = false;
            } else if (mMap->GetBlockingUnit(x, y, unit)) {
                // Both are noted whatever the unit is, because Member compares the unit for
                // buildings and gates and the owner for walls.
                mRecordedUnitID = unit.mUnitID;
                mRecordedOwner = unit.mOwner;
                // Gate is asked before wall, so a unit that is both starts a gate area. This
                // agrees with Member, which keeps gates out of building and wall areas.
                mFloodKind = unit.mGate ? kzvPathGate : unit.mWall ? kzvPathWalls : kzvPathBuilding;
                cornerRule = false;
            }
            break;
        }
        case kzvContinentWater:
            mFloodKind = shore < 0 ? kzvPathWaterShore : shore == 0 ? kzvPathOpenWater : kzvPathWaterNearShore;
            break;
        case kzvContinentEdge:
            mFloodKind = kzvPathEdge;
            cornerRule = false;
            break;
        case kzvContinentNine:
            mFloodKind = kzvPathNine;
            cornerRule = false;
            break;
        default: break;
        }
        // Open land, shallows and water keep the corner rule; forest, units, edge and terrain nine
        // lift it, so that those floods may also step diagonally past a refused tile.
        if (mFloodKind != 0) mMachine->SetNoCornerCutting(cornerRule);
    } else {
        if (mFloodKind == 0 || continent == nullptr || continent->GetContinentID() != mFloodContinentID ||
            continent->GetContinentKind() != mFloodContinentKind)
            return false;
        // Must come before the tree count below, so that refused tiles are not counted.
        if (!Member(x, y, terrain, shore)) return false;
        if (mFloodKind == kzvPathForest) {
            const std::uint32_t forest = mMap->GetForestKind(x, y);
            if (forest >= 1 && forest <= 3) ++mTreeCounts[forest - 1];
        }
    }
    if (edge != (mFloodContinentKind == kzvContinentEdge)) return false;
    ++mTileCount;
    mFloodRect.ExpandToInclude(p);
    return true;
}

// Group fills collect their tiles here without writing any cell, so they do not overwrite the path
// area ids. In mode 0 a flood that gets no id writes 0.
bool ZVAIAStarPathAreaGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    mAssigned = mNextPathAreaID <= kLastPathAreaID;
    if (mMode == 0 && !mAssigned)
        ESReportMessage("Map analysis: more than %u path areas; the rest keep no path area id",
                        static_cast<unsigned>(kLastPathAreaID));
    const std::uint16_t id = static_cast<std::uint16_t>(mAssigned ? mNextPathAreaID : 0);
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        if (mMode == 0) mStorage->RegionAt(n.x, n.y) = id;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mAssigned;
}

// Writes the current group id into each path area under the flood's tiles, then adds it to the
// lists of the continents those areas lie on.
void ZVAIAStarPathAreaGoal::StampGroup(const std::vector<ZVAIPathArea*>& areaTable,
                                       std::vector<std::unique_ptr<ZVAIContinent>>* continents)
{
    const long w = mMap->GetWidth();
    std::vector<ZVAIPathArea*> met;
    for (std::size_t i = mTileList.size(); i-- > 0;) {
        const U2DPoint<long>& t = mTileList[i];
        // The table is laid out by x first: on a map 100 tiles wide, tile (3, 7) is entry 307. It
        // must cover the whole map, as the index is not checked.
        ZVAIPathArea* area = areaTable[static_cast<std::size_t>(t.x * w + t.y)];
        if (area == nullptr) continue;
        (mMode == 1 ? area->mGroup1ID : area->mGroup2ID) = mGroupID;
        // An area turns up once for each of its tiles, so it is noted only the first time and the
        // second loop handles it once.
        if (std::find(met.begin(), met.end(), area) == met.end()) met.push_back(area);
    }
    for (ZVAIPathArea* area : met) {
        // The vector is indexed by continent id. Without it, or for an id past its end, the area
        // keeps its group id and no continent list changes.
        if (continents == nullptr || area->mContinentID >= continents->size()) continue;
        ZVAIContinent* c = (*continents)[area->mContinentID].get();
        if (c == nullptr) continue;
        std::vector<std::uint16_t>& ids = mMode == 1 ? c->mGroup1IDs : c->mGroup2IDs;
        // Several areas of one group can lie on the same continent, whose list must hold the group
        // just once.
        if (std::find(ids.begin(), ids.end(), mGroupID) == ids.end()) ids.push_back(mGroupID);
    }
}

void ZVAIAStarPathAreaGoal::FinishRegion(const std::vector<ZVAIPathArea*>* areaTable,
                                         std::vector<std::unique_ptr<ZVAIContinent>>* continents)
{
    if (mMode != 0) {
        // Raised before the stamping, so that StampGroup writes this group's own id. The counter
        // is not among the fields reset below and goes on from one flood to the next, even when
        // there is no table to stamp.
        ++mGroupID;
        if (areaTable != nullptr) StampGroup(*areaTable, continents);
    } else if (mAssigned) {
        auto area = std::make_unique<ZVAIPathArea>(mFloodContinentID, static_cast<std::uint16_t>(mNextPathAreaID), mFloodKind);
        area->SetTiles(mTileList);
        if (mFloodKind == kzvPathBuilding) area->mBlockingUnitID = mRecordedUnitID;
        mPathAreas[static_cast<std::uint16_t>(mNextPathAreaID)] = std::move(area);
        ++mNextPathAreaID;
        // A forest flood makes two objects from the same tiles, a path area and a forest, each
        // numbered on its own. The limit is the largest id the 16-bit cast keeps; 65536 would turn
        // into 0.
        if (mFloodKind == kzvPathForest && mNextForestID <= 65535) {
            auto forest = std::make_unique<ZVAIForest>(static_cast<std::uint16_t>(mNextForestID), mFloodContinentID);
            forest->SetTiles(mTileList);
            for (int k = 0; k < 3; ++k) forest->mKindCounts[k] = mTreeCounts[k];
            forest->UpdateDominantKind();
            mForests[static_cast<std::uint16_t>(mNextForestID)] = std::move(forest);
            ++mNextForestID;
        }
    }
    // Uses the rectangle grown in TestTile and not an area's bounds, because group fills and
    // floods without an id have no area object.
    if (!mTileList.empty()) mStorage->SetClearRect(mFloodRect);
    mTileCount = 0;
    mTileList.clear();
    mFloodKind = 0;
    mGroupClass = 0;
    mFloodContinentID = 0;
    mFloodContinentKind = 0;
    // Unit -1 and owner 0 stand for nothing recorded.
    mRecordedUnitID = -1;
    mRecordedOwner = 0;
    for (std::uint32_t& t : mTreeCounts) t = 0;
    mAssigned = false;
}

void ZVAIAStarPathSectorGoal::SetSector(ZVAIPathSector* sector)
{
    mSector = sector;
    // Copies the rectangle, so a later change to the sector's own does not reach the flood. A null
    // sector leaves the old rectangle in place, and FinishRegion then builds no sub-sector.
    if (sector != nullptr) mSectorRect = sector->mRectangle;
}

bool ZVAIAStarPathSectorGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    const U2DPoint<long> p(static_cast<long>(x), static_cast<long>(y));
    // In update mode the tile is judged by the manager's present path area kind and the units on
    // the map; otherwise the path area ids already in the storage decide.
    if (mUpdateMode) {
        const ZVAIContinent* c = mManager->GetContinentAt(p.x, p.y);
        const std::int32_t kind = mManager->GetPathAreaKind(p);
        ZVAITerrainView::BlockingUnit unit;
        const bool blocked = mMap->GetBlockingUnit(x, y, unit);
        if (!mStarted) {
            mStarted = true;
            mFloodRect = U2DRectangle<long>(p);
            mContinentID = c == nullptr ? 0 : c->GetContinentID();
            mContinentKind = c == nullptr ? 0 : c->GetContinentKind();
            const ZVAIPathArea* a = mManager->GetPathAreaAt(p.x, p.y);
            mPathAreaID = a == nullptr ? 0 : a->mPathAreaID;
            mKind = kind;
            mBlockingUnitID = blocked ? unit.mUnitID : -1;
            mBlockingOwner = blocked ? unit.mOwner : 0;
            // Counts each kind numbered from kzvPathBuilding upwards as free of the corner rule,
            // so the order of the constants matters here.
            const bool free = kind == kzvPathNine || kind == kzvPathEdge || kind >= kzvPathBuilding;
            mMachine->SetNoCornerCutting(!free);
        } else {
            // A tile without a continent can start a flood but cannot join one.
            if (c == nullptr || c->GetContinentID() != mContinentID || c->GetContinentKind() != mContinentKind) return false;
            if (kind != mKind || !mSectorRect.Contains(p)) return false;
            // The same division as in the path area goal: buildings and gates by unit, walls by
            // owner.
            if ((kind == kzvPathBuilding || kind == kzvPathGate) && (!blocked || unit.mUnitID != mBlockingUnitID)) return false;
            if (kind == kzvPathWalls && (!blocked || unit.mOwner != mBlockingOwner)) return false;
        }
        if (mMap->IsEdgeTile(x, y) != (mContinentKind == kzvContinentEdge)) return false;
        const ZVAIPathArea* covering = mManager->GetPathAreaAt(p.x, p.y);
        // Collects the tiles whose covering area is missing or of another kind than this flood.
        // FinishRegion does not clear the list, so it gathers tiles over several floods.
        if (covering == nullptr || covering->mPathKind != mKind) mChangedTiles.push_back(p);
        ++mTileCount;
        mFloodRect.ExpandToInclude(p);
        return true;
    }
    const std::uint16_t area = mPathAreaStorage->RegionAt(x, y);
    // The first tile fixes the path area. Later ones need the same id and a place inside the
    // sector's rectangle, so an area that crosses several sectors gets separate sub-sectors in
    // each.
    if (!mStarted) {
        mStarted = true;
        mFloodRect = U2DRectangle<long>(p);
        mPathAreaID = area;
        const ZVAIPathArea* a = mManager->GetPathArea(area);
        mContinentID = a == nullptr ? 0 : a->mContinentID;
        mKind = a == nullptr ? 0 : a->mPathKind;
        const bool free = mKind == kzvPathNine || mKind == 5 || mKind == kzvPathEdge || mKind >= kzvPathBuilding;
        mMachine->SetNoCornerCutting(!free);
    } else if (area != mPathAreaID || !mSectorRect.Contains(p)) {
        return false;
    }
    ++mTileCount;
    mFloodRect.ExpandToInclude(p);
    return true;
}

bool ZVAIAStarPathSectorGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    // The id comes from the manager and not from a counter in the goal. An id of 0 means none was
    // given: the cells then get 0 and the result is false.
    mSubSectorID = mManager->AllocateSubSectorID();
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = mSubSectorID;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mSubSectorID != 0;
}

// Returns the new sub-sector, or null when there is no id or no sector. The flood's state is reset
// in both cases, so the goal is ready for the next start tile.
ZVAIPathSubSector* ZVAIAStarPathSectorGoal::FinishRegion()
{
    ZVAIPathSubSector* made = nullptr;
    if (mSubSectorID != 0 && mSector != nullptr) {
        auto sub = std::make_unique<ZVAIPathSubSector>();
        sub->mSector = mSector;
        sub->mID = mSubSectorID;
        sub->mContinentID = mContinentID;
        sub->mPathAreaID = mPathAreaID;
        sub->mTileCount = static_cast<std::uint32_t>(mTileList.size());
        sub->mKind = mKind;
        sub->SetTiles(mTileList);
        // Taken before the move, which hands ownership to the sector. The caller gets a borrowed
        // pointer, good for as long as the sector keeps the entry, and must not delete it.
        made = sub.get();
        mSector->mSubSectors[mSubSectorID] = std::move(sub);
    }
    if (!mTileList.empty()) mStorage->SetClearRect(mFloodRect);
    mTileList.clear();
    mTileCount = 0;
    mPathAreaID = mContinentID = 0;
    mKind = 0;
    mSubSectorID = 0;
    mContinentKind = 0;
    mBlockingUnitID = -1;
    mBlockingOwner = 0;
    // Makes the next tile a first tile again, which sets the fields above anew.
    mStarted = false;
    return made;
}
