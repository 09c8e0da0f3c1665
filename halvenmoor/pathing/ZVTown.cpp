/*
 * Keeps one player's town: the IDs of its buildings, the tiles they stand on, a convex hull around
 * those tiles and running counters. AddBuilding and RemoveBuilding change all of these together,
 * taking a building's contribution from SharesOf each time. Roads run between a building and the
 * town's hub: RequestRoad lists a package and starts a path search, whose completion callback
 * finds the town again by ID and has LayRoad paint the tiles and drop the package. Requests that
 * cannot be searched yet wait in mPendingRoadBuildings until RetryPendingRoads. After Load,
 * RepairPointers has to run before the town is used, because the owner and the tiles are only put
 * in place there.
 */
#include "halvenmoor/pathing/ZVTown.h"

#include <algorithm>
#include <cstdlib>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

// Both hooks may be empty: SharesOf then takes a cost of 0 and counts nothing as kind 4. They are
// asked when a building joins and again when it leaves, so the totals balance only if the answer
// is the same both times.
std::function<uint32_t(const ZVComplexUnit&)> ZVTown::sBuildingCost;
std::function<bool(const ZVComplexUnit&)> ZVTown::sNodeKind4;

namespace {

// These four numbers belong to three different class fields: 31 and 19 are compared with mKind,
// 366 with mId and 35 with mTypeCode.
constexpr int32_t kMobileBuildingKind = 31;
constexpr int32_t kTownKind19 = 19;
constexpr int32_t kNeverInTownClass = 366;
constexpr int32_t kNeverInTownType = 35;

// The scenario editor shows its world without running it. A road searched
// there would be answered, and its tiles painted, while nothing else moves,
// and the edited scenario would save otherwise after a reload: its towns
// keep the buildings waiting until the world runs.
bool WorldHeldStill() { return ZVScenarioManager::sIsEditorOpen != nullptr && ZVScenarioManager::sIsEditorOpen(); }

// Without an installed random source the result is simply the lower bound, so callers still get a
// value in range.
int32_t Draw(int32_t low, int32_t high)
{
    return gPlayerServices.mRandomBetween ? gPlayerServices.mRandomBetween(low, high) : low;
}

// The unit's tile; off the map, the tile of its position (each axis rounded
// as floor(v + 0.5)).
ZVAIArea::Point PlacementTile(const ZVComplexUnit& unit)
{
    if (unit.GetTileX() != krtsNoTile) return ZVAIArea::Point(unit.GetTileX(), unit.GetTileY());
    const GE3DPoint& p = unit.GetPosition3D();
    return ZVAIArea::Point(ZVComplexUnit::TileOf(p.GetX()), ZVComplexUnit::TileOf(p.GetY()));
}

// Exact match against the hull's corner points. AddTile and RemoveTile use it to tell whether a
// tile shapes the hull; one that is no corner can come or go without changing the outline.
bool IsHullVertex(const U2DConvexHull<long>& hull, const ZVAIArea::Point& p)
{
    const auto& points = hull.GetPoints();
    return std::find(points.begin(), points.end(), p) != points.end();
}

// Stops at zero, because a building's shares are worked out anew when it leaves and may differ
// from those it joined with. Visit fails a loaded record that holds a negative counter.
template <class T>
void Lower(T& counter)
{
    if (counter > 0) --counter;
}

} // namespace

ZVTown::ZVTown(ZVPlayer* player, int32_t townID) : mPlayer(player), mTownID(townID)
{
    mKind = kzvAreaTown;
    ResetCounters();
}

ZVTown::~ZVTown()
{
    gAIContinentManager.UnregisterArea(*this);
    ResetCounters();
}

void ZVTown::ResetCounters()
{
    mCost = 0;
    mWallCount = mMilitaryBuildingCount = mNodeKind4Count = mNavalProducingCount = mAirportCount = mAreaEffectCount = 0;
    // Region 0 means none chosen yet: AddTile fills it in from a tile, and CanBuildingJoin and
    // UpdateCoastal skip their region work while it is 0.
    mRegionID = 0;
    // A squared distance, so 256 stands for 16 tiles. A building 16 tiles straight out from the
    // hull gives 256 and may join; one 16 across and 1 down gives 257 and may not.
    mAcceptableDistanceToTown = 256;
}

bool ZVTown::HasBuilding(uint32_t id) const { return std::find(mBuildings.begin(), mBuildings.end(), id) != mBuildings.end(); }

// Judges the class, the owner's settings and the ground, but no particular town; CanBuildingJoin
// adds the town's own conditions. An owner that is not a ZVPlayer counts as no owner, which rules
// out mobile buildings and walls.
bool ZVTown::IsTownBuilding(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || unit.GetTile() == nullptr || c->mTypeCode == kNeverInTownType) return false;
    if (c->mClassFlags.Test(30)) return false;
    // Kind 19 is let through although its class does not report itself as a building.
    if (!c->IsBuilding() && c->mKind != kTownKind19) return false;
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    if (c->mKind == kMobileBuildingKind && (owner == nullptr || owner->mMobileBuildingsInTowns == 0)) return false;
    if (c->mId == kNeverInTownClass) return false;
    // Class flag 26 marks a wall, the same test SharesOf uses for the wall count.
    if (c->mClassFlags.Test(26) && (owner == nullptr || owner->mWallsInTowns == 0)) return false;
    const Point t = PlacementTile(unit);
    const ZVAIContinentManager& map = gAIContinentManager;
    // The width bounds both axes, so the map is taken to be square. The check has to come before
    // the continent lookup, as PlacementTile can give a tile outside the map.
    if (t.x < 0 || t.y < 0 || t.x >= map.GetWidth() || t.y >= map.GetWidth()) return false;
    const ZVAIContinent* continent = map.GetContinentAt(t.x, t.y);
    return continent != nullptr && continent->GetContinentKind() == kzvContinentLand;
}

// The building must be finished and belong to this town's player. Ownership is compared by
// pointer, so mPlayer has to be set, which after a load means after RepairPointers.
bool ZVTown::CanBuildingJoin(const ZVComplexUnit& building) const
{
    if (mPlayer == nullptr || building.GetOwner() != mPlayer || building.mConstructionComplete == 0) return false;
    if (!IsTownBuilding(building)) return false;
    // An empty town has no hull to measure from, so the first qualifying building may stand
    // anywhere.
    if (GetTileCount() == 0) return true;
    const Point t = PlacementTile(building);
    // Nearness alone is not enough: a building close by but in another region stays out.
    if (mRegionID != 0 && gAIContinentManager.GetRegionIDAt(t.x, t.y) != mRegionID) return false;
    if (mHull.Contains(t)) return true;
    // Outside the hull, the distance is measured to its nearest point rather than to the centre,
    // so a large town reaches as far beyond its edge as a small one.
    const Point q = GetClosestHullPoint(t);
    return t.DistanceToSquared(q) <= long(mAcceptableDistanceToTown);
}

// What one building adds to the counters, worked out from its present state. AddBuilding and
// RemoveBuilding both use it, so a new counter needs its share here and a matching step in each of
// them.
ZVTown::Shares ZVTown::SharesOf(const ZVComplexUnit& building)
{
    Shares s;
    const ZVUnitClass* c = building.GetClass();
    s.mCost = sBuildingCost ? sBuildingCost(building) : 0u;
    // Starts at 1 and is reduced by whatever makes the building non-military. A wall that is also
    // kind 4 ends at -1, which is why the test below is for more than zero.
    int military = 1;
    if (c != nullptr && c->mClassFlags.Test(26)) {
        s.mWall = true;
        military = 0;
        // A wall counts for a tenth of its cost, with the fraction cut off: 25 becomes 2.
        s.mCost = uint32_t(double(s.mCost) * 0.1);
    }
    // The naval set is asked by class ID, the airport set by class kind. Negative values are kept
    // out because the cast to unsigned would turn -1 into 4294967295.
    if (c != nullptr && c->mId >= 0) s.mNaval = ZVIsUnitInUnitSet(uint32_t(c->mId), kzvNavalProducerSet);
    if (c != nullptr && c->mKind >= 0) s.mAirport = ZVIsUnitInUnitSet(uint32_t(c->mKind), kzvAirportKindSet);
    if (sNodeKind4 && sNodeKind4(building)) {
        s.mKind4 = true;
        --military;
    }
    s.mMilitary = military > 0;
    return s;
}

// Only an empty town tests the building here. One that already has tiles takes it as given, so the
// caller must have settled with CanBuildingJoin that it belongs.
bool ZVTown::AddBuilding(const ZVComplexUnit& building)
{
    if (GetTileCount() == 0 && !CanBuildingJoin(building)) return false;
    const uint32_t id = building.GetID();
    // An ID of all ones is refused, and a building already listed is not counted twice. Both
    // return false with the town unchanged.
    if (id == 0xFFFFFFFFu || HasBuilding(id)) return false;
    mBuildings.push_back(id);
    AddTile(PlacementTile(building));
    // The town asks for the road; the building itself stays as it is but
    // for its waypoints, which the road's search takes over.
    if (building.mConstructionComplete != 0 && NeedsRoad(building))
        RequestRoad(const_cast<ZVComplexUnit*>(&building));
    const Shares s = SharesOf(building);
    if (s.mWall) ++mWallCount;
    if (s.mNaval) ++mNavalProducingCount;
    if (s.mAirport) ++mAirportCount;
    if (s.mKind4) ++mNodeKind4Count;
    // Goes up for every building that joins, whatever its shares are.
    ++mAreaEffectCount;
    if (s.mMilitary) ++mMilitaryBuildingCount;
    mCost += s.mCost;
    return true;
}

bool ZVTown::RemoveBuilding(const ZVComplexUnit& building)
{
    // A listed building leaves even when it no longer qualifies (taken off
    // the map, another owner's); one the town never took changes nothing.
    const auto at = std::find(mBuildings.begin(), mBuildings.end(), building.GetID());
    if (at == mBuildings.end()) return true;
    mBuildings.erase(at);
    // With flag 4 set, the tile stays in the town and only the listing and the counters go.
    // Otherwise the result tells whether the tile was actually removed.
    const bool result = building.mFlags.Test(4) ? true : RemoveTile(PlacementTile(building));
    const Shares s = SharesOf(building);
    if (s.mWall) Lower(mWallCount);
    if (s.mNaval) Lower(mNavalProducingCount);
    if (s.mAirport) Lower(mAirportCount);
    if (s.mKind4) Lower(mNodeKind4Count);
    Lower(mAreaEffectCount);
    if (s.mMilitary) Lower(mMilitaryBuildingCount);
    // The cost is unsigned, so it is held at 0: taking 120 from 100 would otherwise wrap round to
    // 4294967276.
    mCost = mCost > s.mCost ? mCost - s.mCost : 0u;
    return result;
}

bool ZVTown::AddTile(const Point& tile)
{
    // The region is fixed by the first tile that yields one; later tiles do not move the town to
    // another region.
    if (mRegionID == 0) mRegionID = gAIContinentManager.GetRegionIDAt(tile.x, tile.y);
    const bool inside = mHull.Contains(tile);
    mTiles.Insert(tile);
    // A tile inside the outline that is no corner changes neither the hull nor the distance to
    // water worth searching again, so the costly rebuild is skipped.
    if (inside && !IsHullVertex(mHull, tile)) return true;
    std::vector<Point> points;
    mTiles.BuildPointList(points, 1);
    SetTiles(points);
    UpdateCoastal();
    return true;
}

// Only the loss of a corner can shrink the hull, so any other removal leaves the hull and the
// coastal flag alone. The result is whether the tile was in the set, whichever way the hull goes.
bool ZVTown::RemoveTile(const Point& tile)
{
    const bool vertex = IsHullVertex(mHull, tile);
    const bool removed = mTiles.Remove(tile);
    if (!vertex) return removed;
    if (mTiles.Size() > 0) {
        std::vector<Point> points;
        mTiles.BuildPointList(points, 1);
        mHull.Create(points, false);
        UpdateCoastal();
    } else {
        mHull.Clear();
    }
    return removed;
}

// A town is coastal when a water continent adjacent to its region has a tile at most 10 tiles from
// one of its own. The distance is squared: 10 tiles straight gives 100 and counts, 10 across and 1
// down gives 101 and does not. The search ends at the first water that qualifies.
uint8_t ZVTown::UpdateCoastal()
{
    mCoastal = 0;
    if (mRegionID == 0 || GetTileCount() == 0) return mCoastal;
    std::vector<std::uint16_t> ids;
    gAIContinentManager.GetAdjacentContinentIDs(mRegionID, ids);
    for (size_t i = ids.size(); i-- > 0 && mCoastal == 0;) {
        const ZVAIContinent* continent = gAIContinentManager.GetContinent(ids[i]);
        if (continent == nullptr || continent->GetContinentKind() != kzvContinentWater) continue;
        Point there, here;
        if (continent->GetClosestTilesTo(*this, there, here)) mCoastal = there.DistanceToSquared(here) < 101 ? 1 : 0;
    }
    return mCoastal;
}

// Takes over the other town's buildings, tiles, counters and waiting roads. The counters are
// plainly added, so they come out right only if no building is listed in both towns; the clearing
// of duplicates below covers the list alone.
void ZVTown::MergeTown(ZVTown& other)
{
    std::vector<Point> points;
    other.mTiles.BuildPointList(points, 1);
    mAirportCount += other.mAirportCount;
    mAreaEffectCount += other.mAreaEffectCount;
    mMilitaryBuildingCount += other.mMilitaryBuildingCount;
    mNavalProducingCount += other.mNavalProducingCount;
    mCost += other.mCost;
    mWallCount += other.mWallCount;
    mNodeKind4Count += other.mNodeKind4Count;
    mBuildings.insert(mBuildings.end(), other.mBuildings.begin(), other.mBuildings.end());
    // unique only drops neighbours that are equal, so the list must be sorted first. Afterwards
    // the buildings stand in ID order, no longer in the order they joined.
    std::sort(mBuildings.begin(), mBuildings.end());
    mBuildings.erase(std::unique(mBuildings.begin(), mBuildings.end()), mBuildings.end());
    for (size_t i = points.size(); i-- > 0;) mTiles.Insert(points[i]);
    mPendingRoadBuildings.insert(mPendingRoadBuildings.end(), other.mPendingRoadBuildings.begin(),
                                 other.mPendingRoadBuildings.end());
    ConnectHubs(other);
}

// A road from the building at one town's hub to the other's hub. A town
// without a hub takes the other's; a hub-less other asks for nothing.
void ZVTown::ConnectHubs(const ZVTown& other)
{
    const GE3DPoint h = GetRoadHub(), g = other.GetRoadHub();
    // The other hub is tested first: with none there, nothing is to be joined, even if this town
    // lacks one as well.
    if (IsUnset(g)) return;
    if (IsUnset(h)) {
        for (int i = 0; i < 3; ++i) mRoadHub[i] = other.mRoadHub[i];
        return;
    }
    // The road may start at either end. A building at this town's hub heads for the other hub;
    // failing that, one at the other hub heads for this one.
    ZVComplexUnit* building = BuildingAtHub(h);
    const GE3DPoint* target = &g;
    if (building == nullptr) {
        building = BuildingAtHub(g);
        target = &h;
    }
    if (building == nullptr) return;
    // RequestRoad aims at mRoadHub, so the hub is set to the far end for this one call and put
    // back afterwards. The target points at the local copies, which keep their values while
    // mRoadHub is overwritten.
    mRoadHub[0] = target->GetX();
    mRoadHub[1] = target->GetY();
    mRoadHub[2] = target->GetZ();
    if (NeedsRoad(*building)) RequestRoad(building);
    mRoadHub[0] = h.GetX();
    mRoadHub[1] = h.GetY();
    mRoadHub[2] = h.GetZ();
}

// The exact origin stands for no hub. The comparison without tolerance works because hub values
// are only copied, not computed.
bool ZVTown::IsUnset(const GE3DPoint& hub) { return hub.GetX() == 0.0f && hub.GetY() == 0.0f && hub.GetZ() == 0.0f; }

// The owner's building standing at the hub's tile: the first listed unit
// that is a full unit of the owner, a building, no mobile building, with no
// waypoints queued.
ZVComplexUnit* ZVTown::BuildingAtHub(const GE3DPoint& hub) const
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || mPlayer == nullptr) return nullptr;
    ZVComplexUnit* found = nullptr;
    const ZVPlayer* owner = mPlayer;
    ZVAIVisitListedUnits(map, ZVComplexUnit::TileOf(hub.GetX()), ZVComplexUnit::TileOf(hub.GetY()),
                         [&found, owner](ZVUnit& unit) {
                             auto* full = dynamic_cast<ZVComplexUnit*>(&unit);
                             if (full == nullptr || full->GetOwner() != owner) return true;
                             const ZVUnitClass* c = full->GetClass();
                             // RequestRoad clears the waypoints of the building it is given, so
                             // one with waypoints queued would lose them.
                             if (c == nullptr || !c->IsBuilding() || c->mKind == kMobileBuildingKind ||
                                 !full->mWaypoints.empty())
                                 return true;
                             // Returning false ends the visit, so the first match stands.
                             found = full;
                             return false;
                         });
    return found;
}

// ---- roads ----

ZVTRoadConstructionPackage::ZVTRoadConstructionPackage(const ZVTRoadConstructionPackage& other) { *this = other; }

// The copy constructor comes through here too, so mRequest has to be null in a fresh package;
// otherwise SetRequest would release a stray pointer. Each copy holds its own reference to the
// request, which the destructor gives back.
ZVTRoadConstructionPackage& ZVTRoadConstructionPackage::operator=(const ZVTRoadConstructionPackage& other)
{
    if (this == &other) return *this;
    for (int i = 0; i < 3; ++i) {
        mBuildingPosition[i] = other.mBuildingPosition[i];
        mHubPosition[i] = other.mHubPosition[i];
    }
    SetRequest(other.mRequest);
    mRequestTime = other.mRequestTime;
    mBuildingID = other.mBuildingID;
    return *this;
}

ZVTRoadConstructionPackage::~ZVTRoadConstructionPackage() { SetRequest(nullptr); }

// The new request is referenced before the old one is released. In the other order, setting the
// same request again could drop its last reference and leave a dangling pointer. Null is allowed
// and just lets go of the old one.
void ZVTRoadConstructionPackage::SetRequest(ZVPathRequest* request)
{
    if (request != nullptr) request->Reference();
    if (mRequest != nullptr) mRequest->Dereference();
    mRequest = request;
}

// Works from a player number and a town ID instead of pointers, since the town may be gone by the
// time the search ends; the lookup then gives null and no road is laid.
void ZVPRRoadPathCompletedCallback::OnPathCompleted(ZVPathRequest* request)
{
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(mPlayerNumber));
    ZVTown* town = owner != nullptr ? owner->GetTownByID(mTownID) : nullptr;
    if (town != nullptr && request != nullptr) town->LayRoad(mPackage, request->mPath);
    // Done even when the town no longer exists, because the search used the building's waypoints
    // and they must not remain as if they were orders.
    if (request != nullptr && request->GetUnit() != nullptr) request->GetUnit()->ClearWaypoints();
}

// Classes in the no-road set never need one, and those without related classes otherwise do. The
// rest need one unless the owner has ability flag 53 or 4; with no owner the answer is yes.
bool ZVTown::NeedsRoad(const ZVComplexUnit& building)
{
    const ZVUnitClass* c = building.GetClass();
    if (c == nullptr) return false;
    if (c->mId >= 0 && ZVIsUnitInUnitSet(uint32_t(c->mId), kzvNoRoadBuildingSet)) return false;
    if (c->mRelatedClasses.empty()) return true;
    const auto* owner = dynamic_cast<const ZVPlayer*>(building.GetOwner());
    return owner == nullptr || (!owner->HasAbilityFlag(53) && !owner->HasAbilityFlag(4));
}

// The result is true only when the building itself becomes the hub. A search that was started, one
// put off and one refused all give false, so the value does not tell whether a road is coming.
bool ZVTown::RequestRoad(ZVComplexUnit* building)
{
    if (building == nullptr) return false;
    // The first building to ask gives the town its hub and needs no road, as it already stands
    // there.
    if (IsUnset(GetRoadHub())) {
        const GE3DPoint& p = building->GetPosition3D();
        mRoadHub[0] = p.GetX();
        mRoadHub[1] = p.GetY();
        mRoadHub[2] = p.GetZ();
        return true;
    }
    if (mPlayer == nullptr || mPlayer->mBuildsRoads == 0) return false;
    if (gPhysicsThread != nullptr && gPhysicsThread->GetUnitReplacementState(building) == 3) return false;
    if (gAIContinentManager.GetTerrainOnly() || WorldHeldStill()) {
        // Only the ID is kept, because the building may be gone by the time RetryPendingRoads
        // looks it up.
        mPendingRoadBuildings.push_back(building->GetID());
        return false;
    }
    // The road builder's class: without one no road can be searched, and
    // the building is not queued either.
    const int32_t builderClass = mPlayer->GetCivSpecificUnitClassID(0);
    const ZVUnitClassUpgrade* upgrade = builderClass != 0 ? mPlayer->GetUnitClassUpgrade(builderClass) : nullptr;
    if (upgrade == nullptr) return false;

    const U2DPoint<long> destination(ZVComplexUnit::TileOf(mRoadHub[0]), ZVComplexUnit::TileOf(mRoadHub[1]));
    const Point start = PlacementTile(*building);
    ZVTRoadConstructionPackage package;
    const GE3DPoint& p = building->GetPosition3D();
    package.mBuildingPosition[0] = p.GetX();
    package.mBuildingPosition[1] = p.GetY();
    package.mBuildingPosition[2] = p.GetZ();
    // The hub is copied because mRoadHub can change while the search runs; ConnectHubs puts its
    // own value back right after this call. LayRoad later measures against this copy.
    for (int i = 0; i < 3; ++i) package.mHubPosition[i] = mRoadHub[i];
    package.mRequestTime = gPlayerServices.GameTime();
    package.mBuildingID = building->GetID();
    // Listed before the search is requested: LayRoad ignores a package it does not find here, so a
    // search answered at once would otherwise paint nothing.
    mRoadPackages.push_back(package);

    auto* modifier = new ZVAIPathGoalBuildRoadway(gPathManager.GetTerrainView(), &gAIContinentManager, upgrade);
    auto* completion = new ZVPRRoadPathCompletedCallback(package, mTownID, mPlayer->GetPlayerNumber());
    // Cleared beforehand, since the search takes over the building's waypoints.
    building->ClearWaypoints();
    ZVPathRequest* request = gPathManager.RequestPath(building, U2DPoint<long>(start.x, start.y), destination, false,
                                                      nullptr, modifier, modifier, completion, -1, false, true, true, 2.5f);
    // Gives up the references held here. Whatever the search still needs must be kept alive by
    // references of its own.
    if (request != nullptr) request->Dereference();
    modifier->Dereference();
    completion->Dereference();
    return false;
}

void ZVTown::RetryPendingRoads()
{
    // Leaves before the list is cleared, so the waiting buildings are still there once the world
    // runs.
    if (WorldHeldStill()) return;
    if (!gAIContinentManager.GetTerrainOnly()) {
        // Goes through a copy because RequestRoad can append to the member list, which would upset
        // a loop over it.
        const std::vector<uint32_t> pending = mPendingRoadBuildings;
        for (size_t i = pending.size(); i-- > 0;) {
            auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(pending[i]));
            // Buildings that have vanished, have no hit points left or no longer stand on a town
            // tile are passed over and lose their place in the list.
            if (unit == nullptr || unit->mHitPoints < 1 || !ContainsTile(PlacementTile(*unit))) continue;
            RequestRoad(unit);
        }
    }
    mPendingRoadBuildings.clear();
}

// Moves a road under way back among the waiting ones, and returns false if none is listed for the
// building. The wanted package carries nothing but the ID, so the lookup depends on package
// equality going by that ID.
bool ZVTown::RequeueRoad(uint32_t buildingID)
{
    ZVTRoadConstructionPackage wanted;
    wanted.mBuildingID = buildingID;
    const auto stored = std::find(mRoadPackages.begin(), mRoadPackages.end(), wanted);
    if (stored == mRoadPackages.end()) return false;
    mRoadPackages.erase(stored);
    mPendingRoadBuildings.push_back(buildingID);
    return true;
}

void ZVTown::LayRoad(const ZVTRoadConstructionPackage& package, const std::vector<GE3DPoint>& path)
{
    const auto stored = std::find(mRoadPackages.begin(), mRoadPackages.end(), package);
    // A package no longer listed, for instance after RequeueRoad, has been settled another way,
    // and a late result for it paints nothing.
    if (stored == mRoadPackages.end() || path.empty()) return;
    const auto* building = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(package.mBuildingID));
    // The top byte of a unit ID serves as the player number when the building no longer exists:
    // 0x05000012 gives 5. Values of 17 and above are not accepted as a player.
    const uint32_t idOwner = package.mBuildingID >> 24;
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map != nullptr && (building != nullptr || idOwner < 17)) {
        const auto* owner = building != nullptr ? dynamic_cast<const ZVPlayer*>(building->GetOwner()) : nullptr;
        const uint32_t number = owner != nullptr ? owner->GetPlayerNumber() : idOwner;
        const auto* numbered = owner != nullptr ? owner : dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(idOwner));
        // Only whether the painted tile shows at once: the terrain changes
        // alike on every machine.
        const bool local = numbered != nullptr && numbered->IsLocalPlayer();
        const long hx = ZVComplexUnit::TileOf(package.mHubPosition[0]), hy = ZVComplexUnit::TileOf(package.mHubPosition[1]);
        const long x0 = ZVComplexUnit::TileOf(path.front().GetX()), y0 = ZVComplexUnit::TileOf(path.front().GetY());
        // True when the path's first point lies within one tile of the hub on both axes.
        const bool near = std::labs(x0 - hx) < 2 && std::labs(y0 - hy) < 2;
        const uint32_t road = map->GetKind2Terrain();
        // Paints from the end of the path back to its start; the stop at an existing road below
        // depends on this direction.
        for (size_t i = path.size(); i-- > 0;) {
            const long x = ZVComplexUnit::TileOf(path[i].GetX()), y = ZVComplexUnit::TileOf(path[i].GetY());
            if (x < 0 || y < 0) continue;
            const RTSTile* tile = map->GetTileAt(uint32_t(x), uint32_t(y));
            if (tile == nullptr) continue;
            const uint32_t terrain = tile->GetTerrainKind();
            // Water is stepped over without ending the loop, so the road goes on beyond it.
            if (terrain == kzvTerrainWater || terrain == kzvTerrainShallow) continue;
            // Meeting an existing road normally ends the work, as the new piece is then joined to
            // it. For tiles A B C D with C already road, D is painted and the loop stops at C; if
            // A is next to the hub, it carries on to A.
            if (terrain == kzvTerrainRoad && !near) break;
            if (ZVTerrainTable::Exists(road)) map->PaintTerrainRect(x, x, y, y, road, local, number);
        }
    }
    // Nothing in the loop changes mRoadPackages, so the iterator is still valid. The package goes
    // whether or not a tile was painted.
    mRoadPackages.erase(stored);
}

ZVAIArea::Point ZVTown::GetRandomTile(URandom& generator) const
{
    Point p;
    // The draw inside the hull takes its numbers from the player services through Draw. The
    // generator passed in is used only when the town is empty or that draw fails.
    if (GetTileCount() > 0 && DrawTileInHull(Draw, gAIContinentManager.GetWidth(), p)) return p;
    return ZVAIArea::GetRandomTile(generator);
}

// ---- the saved record ----

template <class A>
void ZVTown::Visit(A& a, uint32_t major, uint32_t minor)
{
    // One walk serves saving and loading, so the order of these calls is the layout of the record.
    // A field added or moved must depend on the version, or existing saves will be misread.
    const bool reading = a.IsReading();
    a.I32("Town ID", mTownID);
    a.U16("Region ID", mRegionID);
    a.U32("Cost", mCost);
    a.I32("Wall Count", mWallCount);
    a.I32("Military Building Count", mMilitaryBuildingCount);
    a.I32("Node Kind 4 Count", mNodeKind4Count);
    a.I32("Naval Producing Count", mNavalProducingCount);
    a.I32("Airport Count", mAirportCount);
    a.I32("Area Effect Count", mAreaEffectCount);
    a.I32("Acceptable Distance", mAcceptableDistanceToTown);
    a.Bool("Coastal", mCoastal);
    a.F32("Road Hub X", mRoadHub[0]);
    a.F32("Road Hub Y", mRoadHub[1]);
    a.F32("Road Hub Z", mRoadHub[2]);
    uint32_t count = uint32_t(mBuildings.size());
    if (a.Count("Buildings", count, kzvMaxTownBuildings, 4)) {
        // When reading, the list gets its full length first, so that each element can be filled in
        // place.
        if (reading) mBuildings.assign(count, 0u);
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) a.U32("Building", mBuildings[i]);
    }
    std::vector<Point> tiles;
    if (!reading) mTiles.BuildPointList(tiles, 1);
    count = uint32_t(tiles.size());
    if (a.Count("Tiles", count, kzvMaxTownTiles, 8)) {
        if (reading) tiles.assign(count, Point());
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            // Each coordinate passes through a 32-bit value, because the width of long differs
            // between platforms.
            int32_t x = int32_t(tiles[i].x), y = int32_t(tiles[i].y);
            a.I32("Tile X", x);
            a.I32("Tile Y", y);
            tiles[i] = Point(x, y);
        }
    }
    // Roads waiting for the full analysis and roads under way.
    if (major > 2 || (major == 2 && minor >= 51)) {
        // From 2.72 a road under way is kept as it is: its search is saved
        // with the path manager's queue and goes on after the load. Before,
        // it was written as waiting, and a loaded town asks for it again
        // with the others.
        const bool underWay = major > 2 || (major == 2 && minor >= kzvRoadsUnderWayMinor);
        std::vector<uint32_t> pending = mPendingRoadBuildings;
        // In the older layout, roads under way are added to a copy of the waiting list, so saving
        // leaves the town's own lists as they were.
        if (!reading && !underWay)
            for (const ZVTRoadConstructionPackage& r : mRoadPackages) pending.push_back(r.mBuildingID);
        count = uint32_t(pending.size());
        if (a.Count("Pending Road Buildings", count, kzvMaxTownRoads, 4)) {
            if (reading) pending.assign(count, 0u);
            for (uint32_t i = 0; i < count && !a.Failed(); ++i) a.U32("Pending Road Building", pending[i]);
            if (reading) mPendingRoadBuildings = std::move(pending);
        }
        // The older layout still has this list but writes it empty, so the count is stored either
        // way.
        count = underWay ? uint32_t(mRoadPackages.size()) : 0;
        // The 32 matches one package's size: ID, six floats and time, eight values of four bytes.
        if (a.Count("Road Packages", count, kzvMaxTownRoads, 32)) {
            if (reading) mRoadPackages.assign(count, ZVTRoadConstructionPackage());
            for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
                ZVTRoadConstructionPackage& r = mRoadPackages[i];
                a.U32("Road Building", r.mBuildingID);
                a.F32("Road Building X", r.mBuildingPosition[0]);
                a.F32("Road Building Y", r.mBuildingPosition[1]);
                a.F32("Road Building Z", r.mBuildingPosition[2]);
                a.F32("Road Hub X", r.mHubPosition[0]);
                a.F32("Road Hub Y", r.mHubPosition[1]);
                a.F32("Road Hub Z", r.mHubPosition[2]);
                a.U32("Road Request Time", r.mRequestTime);
            }
        }
    } else if (reading) {
        // Records before 2.51 carry no roads, so anything already in the lists must not survive
        // the load.
        mPendingRoadBuildings.clear();
        mRoadPackages.clear();
    }
    if (!reading) return;
    // Counters are never negative; a building is listed once.
    for (int32_t c : {mWallCount, mMilitaryBuildingCount, mNodeKind4Count, mNavalProducingCount, mAirportCount,
                      mAreaEffectCount})
        if (c < 0) a.Fail();
    // Sorted in a copy, so the check for duplicates does not disturb the loaded order of the
    // buildings.
    std::vector<uint32_t> sorted = mBuildings;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) a.Fail();
    // Only set aside here; RepairPointers hands them to the area.
    mLoadedTiles = std::move(tiles);
}

template void ZVTown::Visit<ZVArchive>(ZVArchive&, uint32_t, uint32_t);

long ZVTown::Save(uint32_t major, uint32_t minor, ZVArchive& a)
{
    Visit(a, major, minor);
    return a.Result();
}

// A failed read can leave the town partly filled, so the result must be checked before
// RepairPointers and any further use.
long ZVTown::Load(uint32_t major, uint32_t minor, ZVArchive& a)
{
    Visit(a, major, minor);
    return a.Result();
}

// The owner is not part of the record and comes from the caller. Region, counters and coastal flag
// stay as loaded, so only the tiles are rebuilt.
long ZVTown::RepairPointers(ZVPlayer* owner)
{
    mPlayer = owner;
    // A road under way stays under way: its search comes back with the path
    // manager's queue, and one that does not asks again (RequeueRoad).
    SetTiles(mLoadedTiles);
    mLoadedTiles.clear();
    return 0;
}

// ---- sync value and dump ----

uint32_t ZVTown::GetChecksum() const
{
    // The sum is unsigned, so overflow wraps the same way on every machine. Only the number of
    // buildings goes in, not their IDs, so two towns with different buildings can still agree.
    uint32_t sum = uint32_t(mBuildings.size()) + uint32_t(mPatrolGoals.size());
    sum += mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0u;
    sum += uint32_t(mTownID) + mCost + uint32_t(mWallCount) + uint32_t(mMilitaryBuildingCount) + uint32_t(mNodeKind4Count) +
           uint32_t(mNavalProducingCount) + uint32_t(mAirportCount) + uint32_t(mAreaEffectCount) +
           uint32_t(mAcceptableDistanceToTown);
    // The hull's centre brings in where the town lies, which the counters do not show.
    sum += uint32_t(mHull.GetCenter().x) + uint32_t(mHull.GetCenter().y);
    return sum + (mCoastal == 1 ? 1u : 0u);
}

// Writes one labelled line per value, so the dumps of two machines can be compared line by line. A
// town without an owner shows player number 0, the same value GetChecksum adds for it.
void ZVTown::DumpOutOfSynch(std::FILE* out) const
{
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town ID:    %6d\n", int(mTownID));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Buildings In Town:    %6d\n", int(mBuildings.size()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town Patrol Goals:    %6d\n", int(mPatrolGoals.size()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town Player Number:    %6d\n",
                 mPlayer != nullptr ? int(mPlayer->GetPlayerNumber()) : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town Cost:    %6d\n", int(mCost));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Wall Count:    %6d\n", int(mWallCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Military Building Count:    %6d\n", int(mMilitaryBuildingCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Naval Producing Buildings:    %6d\n", int(mNavalProducingCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Airports In Town:    %6d\n", int(mAirportCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Area Effect Buildings:    %6d\n", int(mAreaEffectCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Acceptable Distance To Town:    %6d\n", int(mAcceptableDistanceToTown));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Coastal Town:    %6d\n", mCoastal == 1 ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town Center Point X:    %6d\n", int(mHull.GetCenter().x));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Town Center Point Y:    %6d\n", int(mHull.GetCenter().y));
}
