/*
 * Keeps an ordered list of referenced units together with class flags and class counts derived
 * from it, and moves those units along shared paths. Units are first sorted into containers that
 * can share a path; a container then becomes a path request, which is applied at once when already
 * done or parked in a map until a later pass finds it finished. Applying a path lays the formation
 * out at each intermediate point, pairs units with places and queues waypoint goals. Map, path and
 * unit lookups go through one replaceable table of function pointers. Loading only collects unit
 * ids, and a separate later step turns them into members.
 */
#include "halvenmoor/orders/ZVGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVFormation.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

// ---- services ----

namespace {

uint16_t DefaultRegionIdAt(int32_t x, int32_t y)
{
    return gAIContinentManager.GetRegionIDAt(x, y);
}

// On false the outputs stay untouched. ApplyGroupPath relies on this: it presets them to the route
// tile, which then serves as the point.
bool DefaultSubSectorCentreAt(int32_t x, int32_t y, int32_t& cx, int32_t& cy)
{
    const ZVAIPathSubSector* sub = gAIContinentManager.GetPathSubSectorAt(x, y);
    if (sub == nullptr) return false;
    cx = int32_t(sub->mCentre.x);
    cy = int32_t(sub->mCentre.y);
    return true;
}

uint16_t DefaultPathAreaIdAt(int32_t x, int32_t y)
{
    return gAIContinentManager.GetPathAreaIDAt(x, y);
}

// Without a map both sizes are 0, so the on-map test in ApplyGroupPath fails for every place and
// the units are sent to the route point itself.
void DefaultMapSize(uint32_t& width, uint32_t& height)
{
    const RTSMap* map = gWorld.GetMap();
    width = map != nullptr ? map->GetSizeX() : 0;
    height = map != nullptr ? map->GetSizeY() : 0;
}

// The result is null both for an unknown id and for a unit that is not a ZVComplexUnit; callers
// here skip the id in either case.
ZVComplexUnit* DefaultFindUnit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

ZVGroupPathServices MakeDefaults()
{
    ZVGroupPathServices s;
    s.mRegionIdAt = &DefaultRegionIdAt;
    s.mSubSectorCentreAt = &DefaultSubSectorCentreAt;
    s.mPathAreaIdAt = &DefaultPathAreaIdAt;
    s.mMapSize = &DefaultMapSize;
    s.mFindUnit = &DefaultFindUnit;
    return s;
}

ZVGroupPathServices gPathServices = MakeDefaults();
ZVGroupInterfaceHooks gInterfaceHooks;

// A unit without a tile counts as region 0, so flyers or buildings off the map share the container
// of that region.
uint16_t RegionOf(const ZVComplexUnit& unit)
{
    if (gPathServices.mRegionIdAt == nullptr || unit.GetTileX() == krtsNoTile) return 0;
    return gPathServices.mRegionIdAt(unit.GetTileX(), unit.GetTileY());
}

// A unit without a class gets the rules as they are default constructed.
ZVPathTerrainRules AccessOf(const ZVComplexUnit& unit)
{
    ZVPathTerrainRules rules;
    if (const ZVUnitClass* c = unit.GetClass()) c->GetPathTerrainRules(&unit, rules);
    return rules;
}

bool IsDying(const ZVComplexUnit& unit) { return unit.mFlags.Test(28); }

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2. The floor matters below zero, where a bare
// cast would turn -0.7 + 0.5 into 0 and make a place off the map look like tile 0.
int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

// The signed distance of p from the line through s and t (0 for s == t).
float LineDistance(float sx, float sy, float tx, float ty, float px, float py)
{
    // The sign tells the side of the line. Going from (0,0) to (1,0), the point (0,3) gives 3 and
    // (0,-3) gives -3.
    const float dx = tx - sx, dy = ty - sy;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return 0.0f;
    return (dx * (py - sy) - dy * (px - sx)) / length;
}

// Scales both distances to 0..1 over the list, so a wide crowd and a narrow formation can be
// compared: laterals -2, 0 and 2 become 0, 0.5 and 1. A list without spread gets 0 throughout,
// which avoids dividing by zero.
void Normalise(std::vector<ZVGroupPoint>& points)
{
    if (points.empty()) return;
    float lo = points[0].mLateral, hi = lo, dlo = points[0].mDepth, dhi = dlo;
    for (const ZVGroupPoint& p : points) {
        lo = std::min(lo, p.mLateral);
        hi = std::max(hi, p.mLateral);
        dlo = std::min(dlo, p.mDepth);
        dhi = std::max(dhi, p.mDepth);
    }
    for (ZVGroupPoint& p : points) {
        p.mLateral = hi == lo ? 0.0f : (p.mLateral - lo) / (hi - lo);
        p.mDepth = dhi == dlo ? 0.0f : (p.mDepth - dlo) / (dhi - dlo);
    }
}

// The unit's route through the group path's intermediate points: one
// automatic waypoint goal per point ahead of the unit's own goal, walked
// first (each asks for its own path when it comes up), as the path
// manager routes a single unit over the sub-sector graph. An empty list
// leaves the unit's own path alone.
void SetGroupWaypoints(ZVComplexUnit& unit, const std::vector<GE3DPoint>& points)
{
    // This test comes before the queue is touched, so a unit that is dead, off the map or given no
    // points keeps the route it has.
    if (points.empty() || unit.mHitPoints < 1 || unit.GetTile() == nullptr) return;
    // A new group path replaces the route of an earlier one.
    if (ZVGoalQueueContainer* queue = unit.GetGoalQueue(0)) {
        while (!queue->IsEmpty() && queue->GetFront()->IsAutoWaypoint()) queue->RemoveFront();
        // Goals may just have left the front of the queue, so the pointers are refreshed before
        // the current goal is read below.
        unit.RefreshGoalPointers();
    }
    const ZVUnitGoal* current = unit.GetCurrentGoal();
    const auto* move = current != nullptr && current->GetType() == kzvGoalLocation
                           ? dynamic_cast<const ZVUGLocation*>(current)
                           : nullptr;
    // The waypoints take over the commanded and forced marks of the goal they lead to. A current
    // goal that is not a location move, or no goal at all, counts as forced.
    const bool commanded = current != nullptr && current->IsCommanded();
    const bool forced = move != nullptr ? move->mIsForcedMove != 0 : true;
    // The first point ends at the front.
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        unit.AssignGoal(new ZVUGLocation(it->GetX(), it->GetY(), 0.0f, commanded, forced, false, 0.0f, true, 0, false,
                                         false, false),
                        true, 0);
    // The points went in from last to first: for points A and B before goal G, B is inserted and
    // then A, which leaves A, B, G. Only the path to A is requested here.
    unit.RefreshGoalPointers();
    unit.ClearWaypoints();
    unit.SetState(int32_t(kzvStatePrepareToMove));
    if (ZVGetCombatServices().mRequestPath != nullptr)
        ZVGetCombatServices().mRequestPath(unit, Round(points.front().GetX()), Round(points.front().GetY()));
}

} // namespace

ZVFormationUnit ZVMakeFormationUnit(ZVComplexUnit& unit)
{
    ZVFormationUnit shape;
    shape.mUnit = &unit;
    // One tile a unit until the classes carry a formation size of their own.
    shape.mFormationSize = 1.0f;
    // Without a class the radius keeps the default of the struct.
    if (const ZVUnitClass* c = unit.GetClass()) shape.mRadius = c->GetRadius();
    return shape;
}

// Hands out the table itself, so a pointer changed by the caller takes effect from the next lookup
// on.
ZVGroupPathServices& ZVGetGroupPathServices() { return gPathServices; }
// A fresh table is built rather than patched, so the request and cancel pointers return to null as
// well.
void ZVResetGroupPathServices() { gPathServices = MakeDefaults(); }
ZVGroupInterfaceHooks& ZVGetGroupInterfaceHooks() { return gInterfaceHooks; }

int32_t ZVGroupUnitKind(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr ? unit.GetClass()->mKind : -1;
}

// ---- path containers ----

void ZVSortUnitsIntoPathContainers(const std::vector<ZVComplexUnit*>& units,
                                   std::vector<ZVGroupPathRequestSortingContainer>& containers, float limit,
                                   bool limitFlag)
{
    // The limit is squared once because the distances below are squared too: 5 tiles become 25.
    // With the flag set and a limit of 0 the distance test is skipped altogether.
    if (limitFlag) limit *= limit;
    // Ordered maps keep the container order by region id, the same on every machine.
    std::map<uint16_t, std::vector<ZVComplexUnit*>> buildings, flyers;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVUnitClass& c = *unit->GetClass();
        const uint16_t region = RegionOf(*unit);
        if (c.IsBuilding()) {
            buildings[region].push_back(unit);
            continue;
        }
        // One air bit is enough: a class that also has other movement domains is still sorted as a
        // flyer.
        if ((c.mMovementDomain & kzvDomainAir) != 0) {
            flyers[region].push_back(unit);
            continue;
        }
        const ZVPathTerrainRules access = AccessOf(*unit);
        const int32_t x = unit->GetTileX(), y = unit->GetTileY();
        bool joined = false;
        // The newest container is tried first and the first that accepts the unit takes it.
        // Containers are never merged afterwards, so the grouping depends on the order of the
        // units. Ground containers the caller passed in can be joined as well.
        for (auto c2 = containers.rbegin(); c2 != containers.rend() && !joined; ++c2) {
            ZVGroupPathRequestSortingContainer& box = *c2;
            if (box.mKind != 1 || box.mAccess.mFlags != access.mFlags) continue;
            if (limitFlag && limit > 0.0f) {
                const bool inside = x >= box.mArea[0] && x <= box.mArea[2] && y >= box.mArea[1] && y <= box.mArea[3];
                const float cx = float(box.mArea[0] + box.mArea[2]) * 0.5f;
                const float cy = float(box.mArea[1] + box.mArea[3]) * 0.5f;
                const float centre = (cx - float(x)) * (cx - float(x)) + (cy - float(y)) * (cy - float(y));
                // Clamping finds the tile of the area nearest to the unit. With an area from 10 to
                // 20 both ways and a limit of 5, a unit at (23,14) has nearest tile (20,14) and a
                // squared distance of 9, so it joins. At (24,24) the nearest tile gives 32 and the
                // centre 162, both above 25, so the search moves on.
                const int32_t nx = std::clamp(x, box.mArea[0], box.mArea[2]);
                const int32_t ny = std::clamp(y, box.mArea[1], box.mArea[3]);
                const float corner = float((nx - x) * (nx - x) + (ny - y) * (ny - y));
                if (!inside && centre > limit && corner > limit) continue;
            }
            box.mUnits.push_back(unit);
            // The area grows with each unit, and the next unit is measured against the larger one.
            // Units in a row at x 0, 4 and 8 therefore share a container under a limit of 5,
            // though the outer two are 8 apart.
            box.mArea[0] = std::min(box.mArea[0], x);
            box.mArea[1] = std::min(box.mArea[1], y);
            box.mArea[2] = std::max(box.mArea[2], x);
            box.mArea[3] = std::max(box.mArea[3], y);
            joined = true;
        }
        if (joined) continue;
        ZVGroupPathRequestSortingContainer box;
        box.mKind = 1;
        box.mUnits.push_back(unit);
        box.mAccess = access;
        // A new container starts as an area of one tile, the unit's own.
        box.mArea[0] = box.mArea[2] = x;
        box.mArea[1] = box.mArea[3] = y;
        containers.push_back(std::move(box));
    }
    // Buildings and then flyers follow the ground containers, one container per region. Their
    // access rules and area stay at the defaults, as they are grouped by region alone.
    for (auto& [region, list] : buildings) {
        ZVGroupPathRequestSortingContainer box;
        box.mKind = 3;
        box.mRegionId = region;
        box.mUnits = list;
        containers.push_back(std::move(box));
    }
    for (auto& [region, list] : flyers) {
        ZVGroupPathRequestSortingContainer box;
        box.mKind = 2;
        box.mRegionId = region;
        box.mUnits = list;
        containers.push_back(std::move(box));
    }
}

// ---- group path requests ----

ZVGroupPathRequest::ZVGroupPathRequest(std::vector<uint32_t> unitIds, ZVGroupAutoPathRequest* request, uint32_t extra)
    : mUnitIds(std::move(unitIds)), mRequest(request), mExtra(extra)
{
    // The wrapper takes a reference of its own; the creator still holds another and must drop it,
    // as RequestGroupPath does.
    if (mRequest != nullptr) mRequest->Reference();
}

// Lets go without telling the path search, which suits a finished request; one still running needs
// Cancel first. After Cancel the pointer is null, so the reference is not dropped twice.
ZVGroupPathRequest::~ZVGroupPathRequest()
{
    if (mRequest != nullptr) mRequest->Dereference();
}

void ZVGroupPathRequest::Cancel()
{
    if (mRequest == nullptr) return;
    // The search is told while the reference is still held, so the request is alive during the
    // call.
    if (gPathServices.mCancelRequest != nullptr) gPathServices.mCancelRequest(mRequest);
    mRequest->Dereference();
    mRequest = nullptr;
}

bool ZVGroupPathRequest::Lists(uint32_t id) const
{
    return std::find(mUnitIds.begin(), mUnitIds.end(), id) != mUnitIds.end();
}

// ---- the group ----

ZVGroup::ZVGroup(RTSPlayer* owner) : mOwner(owner)
{
    mClassFlags.Resize(kzvCategoryFlagCount, false);
    // The reference that comes with Create becomes the group's own, which is why none is added
    // here, unlike in SetFormation.
    mFormation = ZVFormation::Create(0);
}

ZVGroup::~ZVGroup()
{
    // These requests are unfinished, so the search is told about each before its wrapper goes. The
    // map is emptied after the loop because erasing inside it would upset the iteration.
    for (auto& [id, request] : mPendingPathRequests) {
        request->Cancel();
        delete request;
    }
    mPendingPathRequests.clear();
    if (mFormation != nullptr) mFormation->Dereference();
    mFormation = nullptr;
    // Derived groups release their members first; a plain group lets go of
    // what it still holds.
    for (ZVComplexUnit* unit : mUnits) unit->ReleaseReference();
    mUnits.clear();
}

// A position past the end appends. The unit is listed and referenced before OnUnitAdded runs, so
// an override sees it as a full member.
void ZVGroup::InsertUnit(ZVComplexUnit* unit, size_t position)
{
    if (unit == nullptr) return;
    if (position >= mUnits.size()) mUnits.push_back(unit);
    else mUnits.insert(mUnits.begin() + std::ptrdiff_t(position), unit);
    unit->Reference();
    OnUnitAdded(unit);
}

// The qualified call stays in this class: an override of InsertUnit in a derived group is not
// reached from here, while OnUnitAdded still is.
void ZVGroup::AddUnit(ZVComplexUnit* unit) { ZVGroup::InsertUnit(unit, mUnits.size()); }

// Must run once for every unit that joins. RemoveUnitAt counts down from the same numbers, and a
// missed call would let the flags go while members of the class remain.
void ZVGroup::OnUnitAdded(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit->GetClass();
    if (c == nullptr) return;
    mClassFlags.Merge(c->mCategoryFlags);
    ++mClassCounts[c->mId];
}

bool ZVGroup::RemoveUnit(ZVComplexUnit* unit)
{
    const auto found = std::find(mUnits.begin(), mUnits.end(), unit);
    if (found == mUnits.end()) return false;
    RemoveUnitAt(size_t(found - mUnits.begin()));
    return true;
}

void ZVGroup::RemoveUnitAt(size_t position)
{
    if (position >= mUnits.size()) return;
    ZVComplexUnit* unit = mUnits[position];
    const ZVUnitClass* c = unit->GetClass();
    const int32_t id = c != nullptr ? c->mId : -1;
    // The unit leaves the list before the flags are rebuilt, or its own flags would be merged back
    // in.
    mUnits.erase(mUnits.begin() + std::ptrdiff_t(position));
    if (c != nullptr) {
        // Flags change only when the last member of a class goes. With two units of one class the
        // first removal takes the count from 2 to 1 and leaves the flags alone; the second reaches
        // 0 and rebuilds them.
        const auto count = mClassCounts.find(id);
        if (count != mClassCounts.end() && --count->second == 0) {
            mClassCounts.erase(count);
            RecomputeClassFlags();
        }
    }
    // Released last, since this may be the final reference and the unit is not to be used
    // afterwards.
    unit->ReleaseReference();
}

// Each unit is off the list before its reference goes, so the list never names a released unit.
// Flags and counts are wiped once at the end instead of being counted down.
void ZVGroup::RemoveAllUnits()
{
    while (!mUnits.empty()) {
        ZVComplexUnit* unit = mUnits.front();
        mUnits.erase(mUnits.begin());
        unit->ReleaseReference();
    }
    mClassFlags.Fill(false);
    mClassCounts.clear();
}

// Merged flags do not tell which member set them, so they cannot be taken away singly and are
// built again from the whole list.
void ZVGroup::RecomputeClassFlags()
{
    mClassFlags.Fill(false);
    for (const ZVComplexUnit* unit : mUnits)
        if (unit->GetClass() != nullptr) mClassFlags.Merge(unit->GetClass()->mCategoryFlags);
}

bool ZVGroup::ContainsUnit(const ZVComplexUnit* unit) const
{
    return std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end();
}

void ZVGroup::CopyFrom(const ZVGroup& other)
{
    const size_t count = other.GetUnitCount();
    RemoveAllUnits();
    // Both groups then refer to the same formation object, so a change of heading or option
    // through one shows in the other.
    SetFormation(other.mFormation);
    mUnits.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ZVComplexUnit* unit = other.GetUnit(i);
        if (unit == nullptr || !unit->GetIsValid()) continue;
        // Units are appended directly rather than through AddUnit, so overrides of AddUnit and
        // InsertUnit are not run, but OnUnitAdded is.
        mUnits.push_back(unit);
        unit->Reference();
        OnUnitAdded(unit);
    }
}

void ZVGroup::SetFormation(ZVFormation* formation)
{
    // Setting the same formation again must do nothing: dropping the old reference first could
    // destroy the very object about to be kept.
    if (formation == mFormation) return;
    if (mFormation != nullptr) mFormation->Dereference();
    mFormation = formation;
    if (mFormation != nullptr) mFormation->Reference();
}

bool ZVGroup::GetBoundingRectangle(float& left, float& top, float& right, float& bottom) const
{
    bool any = false;
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        const ZVComplexUnit* unit = GetUnit(i);
        if (unit->GetTile() == nullptr || unit->GetTileX() == krtsNoTile) continue;
        float x = 0, y = 0;
        unit->GetPosition2D(x, y);
        // The first unit on the map sets all four sides; starting from 0 would pull the origin
        // into the box.
        if (!any) {
            left = right = x;
            top = bottom = y;
            any = true;
        } else {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return any;
}

ZVComplexUnit* ZVGroup::HasUnitWithClassFlag(uint32_t bit) const
{
    // The merged flags give a quick no without walking the members. The unit returned carries no
    // reference for the caller.
    if (!mClassFlags.Test(bit)) return nullptr;
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        ZVComplexUnit* unit = GetUnit(i);
        if (unit->GetClass() != nullptr && unit->GetClass()->mCategoryFlags.Test(bit)) return unit;
    }
    return nullptr;
}

uint32_t ZVGroup::CountMembersOfKind(int32_t kind) const
{
    uint32_t n = 0;
    for (size_t i = 0; i < GetUnitCount(); ++i)
        if (ZVGroupUnitKind(*GetUnit(i)) == kind) ++n;
    return n;
}

uint32_t ZVGroup::CountMembersInUnitSet(int32_t set) const
{
    uint32_t n = 0;
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        const ZVUnitClass* c = GetUnit(i)->GetClass();
        // A negative set is sorted out before the cast, which would turn it into a huge unsigned
        // number.
        if (c != nullptr && set >= 0 && ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(set))) ++n;
    }
    return n;
}

uint16_t ZVGroup::GetHighestRegionID() const
{
    uint16_t highest = 0;
    for (size_t i = 0; i < GetUnitCount(); ++i) highest = std::max(highest, RegionOf(*GetUnit(i)));
    return highest;
}

// Starts with every flag set and keeps those all members share: 1,1,0 and 1,0,1 leave 1,0,0. An
// empty group therefore reports every flag as set.
ZVPathTerrainRules ZVGroup::GetCommonPathFlags() const
{
    ZVPathTerrainRules common;
    common.mFlags.fill(1);
    for (size_t i = GetUnitCount(); i-- > 0;) {
        const ZVPathTerrainRules access = AccessOf(*GetUnit(i));
        for (size_t k = 0; k < common.mFlags.size(); ++k) common.mFlags[k] = common.mFlags[k] && access.mFlags[k];
    }
    common.mWord = 0;
    return common;
}

// ---- pairing units with places ----

void ZVGroup::PairUnitsWithPlaces(std::vector<ZVGroupPoint>& units, std::vector<ZVGroupPoint>& places)
{
    const size_t n = std::min(units.size(), places.size());
    if (n == 0) return;
    float ul = units[0].mX, ur = ul, ut = units[0].mY, ub = ut;
    float pl = places[0].mX, pr = pl, pt = places[0].mY, pb = pt;
    for (size_t i = 1; i < n; ++i) {
        ul = std::min(ul, units[i].mX), ur = std::max(ur, units[i].mX);
        ut = std::min(ut, units[i].mY), ub = std::max(ub, units[i].mY);
        pl = std::min(pl, places[i].mX), pr = std::max(pr, places[i].mX);
        pt = std::min(pt, places[i].mY), pb = std::max(pb, places[i].mY);
    }
    // The direction of travel runs between the middles of the two bounding boxes, not between
    // averages: units at x 0, 1, 2 and 9 have their middle at 4.5, not at 3.
    const float ax = (ul + ur) * 0.5f, ay = (ut + ub) * 0.5f;
    const float bx = (pl + pr) * 0.5f, by = (pt + pb) * 0.5f;
    const float dx = bx - ax, dy = by - ay;
    // Without a direction of travel the axes are undefined: the given order
    // stands, the same on every machine.
    if (dx == 0.0f && dy == 0.0f) return;
    // This point lies square to the direction of travel. Measured from that line, depth falls
    // towards the front: travelling along +x, a point 3 ahead gets -3. Units and places use the
    // same sign, so front units meet front places.
    const float cx = ax - dy, cy = ay + dx;
    for (std::vector<ZVGroupPoint>* list : {&units, &places})
        for (ZVGroupPoint& p : *list) {
            p.mLateral = LineDistance(ax, ay, bx, by, p.mX, p.mY);
            p.mDepth = LineDistance(ax, ay, cx, cy, p.mX, p.mY);
        }
    // Each list is scaled by its own spread, so the leftmost unit matches the leftmost place
    // however differently wide the two are.
    Normalise(units);
    Normalise(places);
    const auto byLateral = [](const ZVGroupPoint& a, const ZVGroupPoint& b) { return a.mLateral < b.mLateral; };
    const auto byDepth = [](const ZVGroupPoint& a, const ZVGroupPoint& b) { return a.mDepth < b.mDepth; };
    ZVStableMergeSort(units, byLateral);
    ZVStableMergeSort(places, byLateral);

    // Holds the last index of each lane, in ascending order; at first one lane covers everything.
    std::vector<size_t> bounds{n - 1};
    for (bool split = true; split;) {
        split = false;
        size_t start = 0;
        for (size_t k = 0; k < bounds.size(); ++k) {
            const size_t s = start, e = bounds[k];
            start = e + 1;
            // One place cannot split, nor can a spread that is no number
            // (points so far apart that their distances overflow).
            if (e <= s || !(places[e].mLateral - places[s].mLateral > 0.14f)) continue;
            // The lane is cut at its widest gap. Laterals 0, 0.05, 0.5 and 1 are cut before 1,
            // then before 0.5; the remaining 0.05 is below 0.14, so the bounds end as 1, 2, 3 and
            // the first two places stay together.
            float best = 0.0f;
            size_t at = s + 1;
            for (size_t j = s + 1; j <= e; ++j)
                if (const float step = places[j].mLateral - places[j - 1].mLateral; step > best) {
                    best = step;
                    at = j;
                }
            bounds.push_back(at - 1);
            // A lane starts just after the previous bound, so the order must be restored before
            // the scan begins again. Every pass adds one bound and a lane of one place is not cut,
            // so the loop ends.
            std::sort(bounds.begin(), bounds.end());
            split = true;
            break;
        }
    }
    std::vector<ZVGroupPoint> pairedUnits, pairedPlaces;
    pairedUnits.reserve(n);
    pairedPlaces.reserve(n);
    size_t start = 0;
    for (size_t e : bounds) {
        // Units are cut at the indices found for the places, so each lane holds as many units as
        // places and depth alone decides the pairs within it.
        std::vector<ZVGroupPoint> u(units.begin() + std::ptrdiff_t(start), units.begin() + std::ptrdiff_t(e + 1));
        std::vector<ZVGroupPoint> p(places.begin() + std::ptrdiff_t(start), places.begin() + std::ptrdiff_t(e + 1));
        ZVStableMergeSort(u, byDepth);
        ZVStableMergeSort(p, byDepth);
        pairedUnits.insert(pairedUnits.end(), u.begin(), u.end());
        pairedPlaces.insert(pairedPlaces.end(), p.begin(), p.end());
        start = e + 1;
    }
    // Entries beyond the shorter list keep their order after the pairs.
    pairedUnits.insert(pairedUnits.end(), units.begin() + std::ptrdiff_t(n), units.end());
    pairedPlaces.insert(pairedPlaces.end(), places.begin() + std::ptrdiff_t(n), places.end());
    units.swap(pairedUnits);
    places.swap(pairedPlaces);
}

void ZVGroup::AssignUnitsToPlaces(std::vector<ZVGroupPlace>& places)
{
    std::vector<ZVGroupPoint> units, points;
    for (size_t i = 0; i < places.size(); ++i) {
        ZVGroupPoint u;
        if (places[i].mUnit != nullptr) places[i].mUnit->GetPosition2D(u.mX, u.mY);
        u.mUnit = places[i].mUnit;
        // Pairing reorders both lists, so the index is what leads a point back to its entry in the
        // caller's list. The places keep their order and only their units change.
        u.mIndex = uint32_t(i);
        units.push_back(u);
        ZVGroupPoint p;
        p.mX = places[i].mX;
        p.mY = places[i].mY;
        p.mIndex = uint32_t(i);
        points.push_back(p);
    }
    PairUnitsWithPlaces(units, points);
    for (size_t i = 0; i < points.size() && i < units.size(); ++i) places[points[i].mIndex].mUnit = units[i].mUnit;
}

// ---- path requests of the group ----

void ZVGroup::RequestGroupPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                               const ZVGroupPathRequestSortingContainer& container)
{
    if (container.mUnits.empty() || gPathServices.mCreateAutoPathRequest == nullptr) return;
    std::vector<uint32_t> ids;
    // Containers hold units from last to first, so this restores the given order: units 1, 2, 3
    // lie there as 3, 2, 1 and become ids 1, 2, 3. ApplyGroupPath walks the ids backwards again.
    for (auto it = container.mUnits.rbegin(); it != container.mUnits.rend(); ++it) ids.push_back((*it)->GetID());
    const uint32_t owner = mOwner != nullptr ? mOwner->GetPlayerNumber() : 0;
    ZVGroupAutoPathRequest* request = gPathServices.mCreateAutoPathRequest(owner, startX, startY, goalX, goalY,
                                                                      container.mAccess, 1, -1, nullptr, false);
    if (request == nullptr) return;
    auto* group = new ZVGroupPathRequest(std::move(ids), request, 0);
    // The wrapper holds its own reference by now, so dropping the creator's leaves the request
    // alive and owned by the wrapper alone.
    request->Dereference();
    request->Refresh();
    // A request that is done already is applied straight away and never enters the pending map.
    if (request->mDone) {
        ApplyGroupPath(*group);
        delete group;
        return;
    }
    const auto [slot, added] = mPendingPathRequests.emplace(request->mId, group);
    if (!added) {
        // A second request under one id replaces the first.
        slot->second->Cancel();
        delete slot->second;
        slot->second = group;
    }
}

void ZVGroup::ProcessCompletedPathRequests()
{
    for (auto it = mPendingPathRequests.begin(); it != mPendingPathRequests.end();) {
        ZVGroupPathRequest* request = it->second;
        if (request->mRequest != nullptr) request->mRequest->Refresh();
        if (request->mRequest == nullptr || !request->mRequest->mDone) {
            ++it;
            continue;
        }
        // Taken off the map before it is applied, so lookups made meanwhile no longer find it. The
        // iterator already points to the next entry, and requests added to the map do not disturb
        // it.
        it = mPendingPathRequests.erase(it);
        ApplyGroupPath(*request);
        delete request;
    }
}

void ZVGroup::CancelPathRequest(uint32_t id)
{
    const auto found = mPendingPathRequests.find(id);
    if (found == mPendingPathRequests.end()) return;
    ZVGroupPathRequest* request = found->second;
    // The entry goes first, so the map does not name a request that is being cancelled.
    mPendingPathRequests.erase(found);
    request->Cancel();
    delete request;
}

ZVGroupPathRequest* ZVGroup::FindPathRequestForUnit(const ZVComplexUnit* unit) const
{
    if (unit == nullptr) return nullptr;
    for (const auto& [id, request] : mPendingPathRequests)
        if (request->Lists(unit->GetID())) return request;
    return nullptr;
}

bool ZVGroup::HasPathRequestForUnit(const ZVComplexUnit* unit) const { return FindPathRequestForUnit(unit) != nullptr; }

void ZVGroup::ApplyGroupPath(ZVGroupPathRequest& request)
{
    std::vector<ZVComplexUnit*> units;
    // Time may have passed since the request was made, so ids are looked up afresh. Units that
    // have died, left the map or left the group are passed over.
    for (auto it = request.mUnitIds.rbegin(); it != request.mUnitIds.rend(); ++it) {
        ZVComplexUnit* unit = gPathServices.mFindUnit != nullptr ? gPathServices.mFindUnit(*it) : nullptr;
        if (unit == nullptr || unit->mHitPoints < 1 || IsDying(*unit) || unit->GetTile() == nullptr ||
            !ContainsUnit(unit))
            continue;
        units.push_back(unit);
    }
    std::vector<std::vector<GE3DPoint>> lists(units.size());
    // The loop below moves the formation to each point to lay it out, so its real position is kept
    // and put back at the end.
    const GE3DPoint formationAt = mFormation != nullptr ? mFormation->mPosition : GE3DPoint(0, 0, 0);
    const std::vector<std::pair<int32_t, int32_t>> route =
        request.mRequest != nullptr ? request.mRequest->mRoute : std::vector<std::pair<int32_t, int32_t>>{};
    if (route.size() >= 2 && !units.empty()) {
        std::vector<GE3DPoint> points;
        // The first and last route tiles are left out: the units start near the one, and their own
        // goals cover the other. A route of 5 tiles gives 3 points; one of 2 gives none and leaves
        // the units' paths alone.
        for (size_t k = 1; k + 1 < route.size(); ++k) {
            int32_t cx = route[k].first, cy = route[k].second;
            if (gPathServices.mSubSectorCentreAt != nullptr)
                gPathServices.mSubSectorCentreAt(route[k].first, route[k].second, cx, cy);
            points.emplace_back(float(cx), float(cy), 0.0f);
        }
        uint32_t width = 0, height = 0;
        if (gPathServices.mMapSize != nullptr) gPathServices.mMapSize(width, height);
        std::vector<ZVGroupPoint> unitRecords;
        bool first = true;
        for (const GE3DPoint& p : points) {
            std::vector<ZVGroupPlace> places;
            if (mFormation != nullptr) {
                mFormation->mPosition = p;
                std::vector<ZVFormationUnit> shapeUnits;
                for (ZVComplexUnit* u : units) {
                    shapeUnits.push_back(ZVMakeFormationUnit(*u));
                }
                std::vector<ZVFormationEndPoint> ends;
                mFormation->Arrange(shapeUnits, ends, false);
                for (const ZVFormationEndPoint& e : ends)
                    places.push_back(ZVGroupPlace{e.mPosition.GetX(), e.mPosition.GetY(), e.mPosition.GetZ(),
                                                  nullptr, e.mFacing});
                if (!places.empty()) {
                    // Only the first arranged point reads where the units stand now; for later
                    // points the records already hold the places taken at the point before.
                    if (first) {
                        unitRecords.clear();
                        for (ZVComplexUnit* u : units) {
                            ZVGroupPoint r;
                            u->GetPosition2D(r.mX, r.mY);
                            r.mUnit = u;
                            unitRecords.push_back(r);
                        }
                    }
                    std::vector<ZVGroupPoint> placeRecords;
                    for (size_t i = 0; i < places.size(); ++i) {
                        ZVGroupPoint r;
                        r.mX = places[i].mX;
                        r.mY = places[i].mY;
                        r.mIndex = uint32_t(i);
                        placeRecords.push_back(r);
                    }
                    PairUnitsWithPlaces(unitRecords, placeRecords);
                    const size_t pairs = std::min(unitRecords.size(), placeRecords.size());
                    for (size_t i = 0; i < pairs; ++i) {
                        places[placeRecords[i].mIndex].mUnit = unitRecords[i].mUnit;
                        // The record moves to its place, so the next point is paired from there
                        // and not from the unit's present position.
                        unitRecords[i].mX = places[placeRecords[i].mIndex].mX;
                        unitRecords[i].mY = places[placeRecords[i].mIndex].mY;
                    }
                    std::vector<ZVComplexUnit*> ordered;
                    for (const ZVGroupPlace& place : places)
                        if (place.mUnit != nullptr) ordered.push_back(place.mUnit);
                    if (ordered.size() == units.size()) units = ordered;
                    first = false;
                }
            }
            // Without a formation, or with an empty layout, the point itself is the single place
            // for all units.
            if (places.empty()) places.push_back(ZVGroupPlace{p.GetX(), p.GetY(), 0.0f, nullptr, 0.0f});
            const uint16_t goalArea =
                gPathServices.mPathAreaIdAt != nullptr ? gPathServices.mPathAreaIdAt(Round(p.GetX()), Round(p.GetY()))
                                                       : 0;
            for (size_t i = units.size(); i-- > 0;) {
                const ZVGroupPlace& place = places.back();
                const int32_t tx = Round(place.mX), ty = Round(place.mY);
                // The cast turns a negative tile into a huge number, so one comparison catches
                // both edges of the map.
                const bool onMap = uint32_t(tx) < width && uint32_t(ty) < height;
                const uint16_t area = onMap && gPathServices.mPathAreaIdAt != nullptr
                                          ? gPathServices.mPathAreaIdAt(tx, ty)
                                          : uint16_t(0xFFFF);
                // A place in another path area than the point could need a different route, so the
                // unit heads for the point itself. The same happens off the map.
                if (onMap && area == goalArea) lists[i].emplace_back(place.mX, place.mY, place.mZ);
                else lists[i].push_back(p);
                // Places are used up from the back, but the last one stays. With 3 units and 2
                // places, index 2 gets place 1, and indexes 1 and 0 both get place 0.
                if (places.size() > 1) places.pop_back();
            }
        }
        for (size_t i = units.size(); i-- > 0;) SetGroupWaypoints(*units[i], lists[i]);
    } else {
        for (size_t i = units.size(); i-- > 0;) SetGroupWaypoints(*units[i], {});
    }
    if (mFormation != nullptr) mFormation->mPosition = formationAt;
}

// ---- saved form ----

namespace {

// Bytes left to read in the file, or -1 when it cannot tell.
int64_t BytesLeft(FSFile& file)
{
    auto* named = dynamic_cast<FSFileSpec*>(&file);
    if (named == nullptr) return -1;
    uint32_t length = 0;
    int32_t position = 0;
    // A file of another type, a failed query or a negative position all give -1, which Load treats
    // as a refusal.
    if (named->GetLength(length) != 0 || named->GetPosition(position) != 0 || position < 0) return -1;
    return int64_t(length) - int64_t(position);
}

} // namespace

long ZVGroup::Save(FSFile& file)
{
    FSFieldWriter out(file);
    // Members are written as ids only, so three units take 20 bytes: kind, count and three ids.
    const uint32_t kind = mFormation != nullptr ? mFormation->mKind : kNoFormation;
    const uint32_t count = uint32_t(GetUnitCount());
    out(kind)(count);
    for (size_t i = 0; i < GetUnitCount(); ++i) out(GetUnit(i)->GetID());
    return out.GetResult();
}

long ZVGroup::Load(FSFile& file)
{
    FSFieldReader in(file);
    uint32_t kind = 0, count = 0;
    in(kind);
    if (in.GetResult() != 0) return in.GetResult();
    if (kind != kNoFormation) {
        if (ZVFormation* made = ZVFormation::Create(kind)) {
            // SetFormation takes its own reference, so the one from Create is dropped right after;
            // otherwise the formation would never be freed.
            SetFormation(made);
            made->Dereference();
        }
    }
    in(count);
    if (in.GetResult() != 0) return in.GetResult();
    // Measured after the count has been read, so only the ids are left to fit. The product is
    // formed in 64 bits because a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    const int64_t left = BytesLeft(file);
    // A count the file cannot hold is refused before anything is read.
    if (left < 0 || int64_t(count) * 4 > left) return 9;
    mLoadedIds.clear();
    mLoadedIds.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in(id);
        if (in.GetResult() != 0) return in.GetResult();
        mLoadedIds.push_back(id);
    }
    return 0;
}

long ZVGroup::SaveFormationState(FSFile& file) const
{
    FSFieldWriter out(file);
    // The present byte tells the reader whether option and heading follow, so LoadFormationState
    // must read the same fields in the same order.
    const uint8_t present = mFormation != nullptr ? 1 : 0;
    out(present);
    if (present != 0) out(mFormation->mOption)(mFormation->mHeading);
    return out.GetResult();
}

long ZVGroup::LoadFormationState(FSFile& file)
{
    FSFieldReader in(file);
    uint8_t present = 0, option = 1;
    in(present);
    if (in.GetResult() != 0) return in.GetResult();
    if (present == 0) return 0;
    // A heading that is no number has always been taken as facing 0 rather
    // than refused (the saving game may hold one): it is read as its bits.
    uint32_t headingBits = 0;
    in(option)(headingBits);
    if (in.GetResult() != 0) return in.GetResult();
    float heading;
    std::memcpy(&heading, &headingBits, sizeof heading);
    if (FSCheckFloat(heading, kfsAnyFiniteFloat) != 0) heading = 0.0f;
    // The fields are read even when this group has no formation to put them in, so whatever
    // follows in the file is still read from the right position.
    if (mFormation != nullptr) {
        mFormation->mOption = option;
        mFormation->mHeading = heading;
        // The orientation is derived from the heading and must be set along with it.
        mFormation->mOrientation.SetOrientationYPR(heading, 0.0f, 0.0f);
    }
    return 0;
}

uint32_t ZVGroup::GetFormationChecksum() const
{
    if (mFormation == nullptr) return 0;
    // The heading goes in as its exact bits, so the smallest difference between two machines
    // shows. Kind 0 with option 1 and heading 0 gives 0 + 0 + 0; kind 2 with option 0 and heading
    // 0 gives 2 + 1 + 0 = 3.
    uint32_t headingBits = 0;
    std::memcpy(&headingBits, &mFormation->mHeading, sizeof headingBits);
    return mFormation->mKind + (uint32_t(mFormation->mOption) ^ 1u) + headingBits;
}

long ZVGroup::ResolveLoadedUnits(FSFile*)
{
    // The ids are moved out first, so an AddUnit override finds the waiting list already empty.
    // The clear is needed because a vector that was moved from has no guaranteed content.
    const std::vector<uint32_t> ids = std::move(mLoadedIds);
    mLoadedIds.clear();
    for (uint32_t id : ids) {
        // Units must be findable by id at this point, since an id without a unit is skipped
        // silently and the result is still 0.
        ZVComplexUnit* unit = gPathServices.mFindUnit != nullptr ? gPathServices.mFindUnit(id) : nullptr;
        if (unit != nullptr) AddUnit(unit);
    }
    return 0;
}
