// The attack sub-group's movement: where its members stand, where they
// gather, stage and retreat, and the route searches that lead them.

#include <algorithm>
#include <cmath>
#include <map>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"

using namespace zvcpsg;

namespace {

// Turns places into move goals for the members and keeps the route search that leads them. Most
// movement passes through SetStagingLocation, which stores the place, lets GoToStagingLocation
// replace an unusable one, and ends in ArrangeFormation giving each enabled member a goal.
// Searches run beside this: CreatePathRequest starts one with the current mPassability, and
// OnPathResult turns the finished search into mRoute and a new staging point. The group holds at
// most one request, which ReleasePathRequest gives up.
constexpr int32_t kStateMove = 8000;
// The sub-sector kind of a wall, whose first waypoint is never skipped.
constexpr int32_t kWallSubSectorKind = 13;

// The unit's tile, or its carrier's when it is loaded; false off the map.
bool MemberTile(const ZVComplexUnit& unit, U2DPoint<long>& out)
{
    const ZVComplexUnit& at = ZVCPICarrierOf(unit);
    // On false, out is left untouched, so callers must test the result before using the point.
    if (at.GetTileX() == krtsNoTile) return false;
    out = U2DPoint<long>(at.GetTileX(), at.GetTileY());
    return true;
}

U2DPoint<long> TownCentre(const ZVTown& town)
{
    const U2DRectangle<long>& b = town.GetBounds();
    return U2DPoint<long>(b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2);
}

// The caller owns the returned goal until GiveGoal accepts it, which is why each caller deletes it
// when GiveGoal returns false.
ZVUGLocation* NewMove(const U2DPoint<long>& p)
{
    return new ZVUGLocation(float(p.x), float(p.y), 0.0f, false, false, false, 0.0f, false, 0, false, false, false);
}

} // namespace

// Averages the members' tiles, cutting off fractions. With snap, the result is the member tile
// nearest that mean, so it is a tile somebody stands on. Tiles (2, 2) and (5, 2) average to (3,
// 2); the squared distances are 1 and 4, so (2, 2) is returned.
void ZVCPAttackSubGroup::GetMemberCentroid(U2DPoint<long>& out, bool snap) const
{
    std::vector<U2DPoint<long>> tiles;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        U2DPoint<long> p;
        if (m->GetUnit() != nullptr && MemberTile(*m->GetUnit(), p)) tiles.push_back(p);
    }
    out = U2DPoint<long>();
    // With no member on the map, out stays at the default point set just above, and the division
    // by the count is avoided.
    if (tiles.empty()) return;
    float sx = 0.0f, sy = 0.0f;
    for (const U2DPoint<long>& p : tiles) {
        sx += float(p.x);
        sy += float(p.y);
    }
    const U2DPoint<long> mean(long(sx / float(tiles.size())), long(sy / float(tiles.size())));
    out = mean;
    if (!snap || std::find(tiles.begin(), tiles.end(), mean) != tiles.end()) return;
    out = tiles.back();
    long best = DistanceSquared(out, mean);
    for (size_t i = tiles.size() - 1; i-- > 0;) {
        const long d = DistanceSquared(tiles[i], mean);
        // The walk runs from the last tile to the first, and accepting equal distances lets the
        // earliest member win a tie.
        if (d <= best) {
            best = d;
            out = tiles[i];
        }
    }
}

// Returns the middle of the box around the members, not their mean: three units at x 0 and one at
// x 10 give 5. It reads each unit's own world position, not its carrier's tile.
void ZVCPAttackSubGroup::GetCentreOfMembers(U2DPoint<long>& out, const std::vector<ZVCPAttackSubGroupUnit*>& members)
{
    out = U2DPoint<long>();
    bool first = true;
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    for (const ZVCPAttackSubGroupUnit* m : members) {
        if (m == nullptr || m->GetUnit() == nullptr) continue;
        float x = 0.0f, y = 0.0f;
        m->GetUnit()->GetPosition2D(x, y);
        if (first) {
            left = right = x;
            bottom = top = y;
            first = false;
            continue;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    if (first) return;
    // Rounds to the nearest whole number: x edges 1 and 4 give 2.5, which becomes 3.
    out = U2DPoint<long>(long(std::floor((left + right) * 0.5f + 0.5f)), long(std::floor((bottom + top) * 0.5f + 0.5f)));
}

// Zero is returned for a null group and for the group itself as well as for equal positions, so a
// caller cannot read 0 as proof of a nearby second group. A group without members is measured from
// its cached position or assembly point.
float ZVCPAttackSubGroup::GetDistanceSquaredTo(ZVCPAttackSubGroup* other)
{
    if (other == nullptr || other == this) return 0.0f;
    U2DPoint<long> a, b;
    GetPosition(a, true, false);
    other->GetPosition(b, true, false);
    if (a == b) return 0.0f;
    return float(DistanceSquared(a, b));
}

float ZVCPAttackSubGroup::GetDistanceTo(ZVCPAttackSubGroup* other)
{
    return std::sqrt(GetDistanceSquaredTo(other));
}

// Being on the same sub-sector or within 8 tiles is enough. On a neighbouring sub-sector the
// answer depends on AreMembersSettled. A group whose own position is unknown or off the map is
// never there.
bool ZVCPAttackSubGroup::IsOnSameSubSectorAs(const ZVCPILocation& location)
{
    const ZVAIPathSubSector* s = gAIContinentManager.GetPathSubSectorAt(location.mPoint.x, location.mPoint.y);
    U2DPoint<long> p;
    if (!GetPosition(p, true, false) || !TileExists(p)) return false;
    const ZVAIPathSubSector* here = gAIContinentManager.GetPathSubSectorAt(p.x, p.y);
    if (here == nullptr) return false;
    if (here == s || DistanceSquared(p, location.mPoint) <= 64) return true;
    if (s != nullptr && here->IsNeighbour(s)) return AreMembersSettled();
    return false;
}

void ZVCPAttackSubGroup::MoveToTaskLocation(bool force)
{
    ZVCPILocation here;
    GetLocation(here);
    // Within 10 tiles (100 squared) nothing is sent, so members already near are not given fresh
    // orders. With force the distance is ignored.
    if (!force && DistanceSquared(here.mPoint, mTask.mLocation.mPoint) <= 100) return;
    SetStagingLocation(mTask.mLocation);
}

void ZVCPAttackSubGroup::MoveToTaskLocationIfAway()
{
    ZVCPILocation here;
    GetLocation(here);
    if (std::abs(here.mPoint.x - mTask.mLocation.mPoint.x) <= 1 && std::abs(here.mPoint.y - mTask.mLocation.mPoint.y) <= 1)
        return;
    SetStagingLocation(mTask.mLocation);
}

// Makes the group's present position its assembly point and calls the enabled members there. That
// point is later the fallback for StartTask, GetPosition and GoToStagingLocation. False means the
// group is empty and nothing changed.
bool ZVCPAttackSubGroup::GatherAtPosition()
{
    if (mMembers.empty()) return false;
    U2DPoint<long> p;
    GetPosition(p, true, false);
    if (!TileExists(p) || p == U2DPoint<long>()) {
        U2DPoint<long> tile;
        // When the group position is unusable, the first member's tile stands in for it, provided
        // that member is on the map.
        if (mMembers.front()->GetUnit() != nullptr && MemberTile(*mMembers.front()->GetUnit(), tile)) p = tile;
    }
    mAssemblyPoint.Clear();
    mAssemblyPoint.mPoint = p;
    for (ZVCPAttackSubGroupUnit* m : mMembers) {
        if (m->IsDisabled()) continue;
        ZVUGLocation* goal = NewMove(p);
        if (!GiveGoal(m->GetUnit(), goal, 0, kStateMove)) delete goal;
    }
    return true;
}

void ZVCPAttackSubGroup::GatherAtAssemblyPoint()
{
    // A default point means no assembly point was chosen yet; the player's first town then
    // supplies one.
    if (mAssemblyPoint.mPoint == U2DPoint<long>() && !mMembers.empty() && mPlayer != nullptr &&
        mPlayer->GetTownCount() > 0)
        mAssemblyPoint.mPoint = TownCentre(*mPlayer->GetTownAt(0));
    const U2DPoint<long> p = mAssemblyPoint.mPoint;
    for (ZVCPAttackSubGroupUnit* m : mMembers) {
        if (m->IsDisabled()) continue;
        ZVUGLocation* goal = NewMove(p);
        if (!GiveGoal(m->GetUnit(), goal, 0, kStateMove)) delete goal;
    }
    // The task location follows, so later distance checks against the task measure from where the
    // members were sent.
    mTask.mLocation = mAssemblyPoint;
}

void ZVCPAttackSubGroup::SetStagingLocation(const ZVCPILocation& location)
{
    mStagingLocation = location;
    GoToStagingLocation();
}

// Two fallbacks in order: an unset staging point becomes the task location, and a point that is
// not on the map becomes the assembly point. The order lets the task location go through the map
// test as well. If the assembly point is not on the map either, ArrangeFormation sends nobody.
void ZVCPAttackSubGroup::GoToStagingLocation()
{
    if (mStagingLocation.mPoint == U2DPoint<long>()) mStagingLocation = mTask.mLocation;
    if (!TileExists(mStagingLocation.mPoint)) mStagingLocation = mAssemblyPoint;
    ArrangeFormation(mStagingLocation.mPoint);
}

// Gives every enabled member its own goal object for the same tile; no offsets are worked out
// between them.
void ZVCPAttackSubGroup::ArrangeFormation(const U2DPoint<long>& point)
{
    if (!TileExists(point)) return;
    for (ZVCPAttackSubGroupUnit* m : mMembers) {
        if (m->IsDisabled()) continue;
        ZVUGLocation* goal = NewMove(point);
        if (!GiveGoal(m->GetUnit(), goal, 0, kStateMove)) delete goal;
    }
}

void ZVCPAttackSubGroup::MoveUnitTo(ZVCPAttackSubGroupUnit* member, const ZVCPILocation& location, int32_t queueMode)
{
    U2DPoint<long> p = location.mPoint;
    if (!TileExists(p)) {
        // A location without a usable tile may still name a continent, whose centre is then used.
        // Anything else leaves a default point, which has to pass the map test below.
        const ZVAIContinent* c = gAIContinentManager.GetContinent(location.mRegionID);
        p = c != nullptr && location.mRegionKind == kzvAreaContinent
                ? gAIContinentManager.GetContinentCentre(uint16_t(location.mRegionID))
                : U2DPoint<long>();
    }
    if (member == nullptr || !TileExists(p)) return;
    ZVUGLocation* goal = NewMove(p);
    if (!GiveGoal(member->GetUnit(), goal, queueMode, kStateMove)) delete goal;
}

// Looks for the nearest town among the player's own and its allies', and makes its centre the new
// task location. Without such a town the task is dropped and the group heads for the centre of its
// continent, or gets no move if it stands on none.
void ZVCPAttackSubGroup::RetreatToNearestTown()
{
    U2DPoint<long> p;
    GetPosition(p, true, false);
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(p.x, p.y);
    U2DPoint<long> nearest;
    const ZVTown* own = mPlayer != nullptr ? mPlayer->FindTownForPoint(p, nearest) : nullptr;
    // A non-null own town implies a non-null mPlayer, so the loop can use mPlayer without testing
    // it again.
    if (own != nullptr && !own->ContainsTile(p)) {
        // The first candidate of a distance stays.
        std::map<long, const ZVTown*> candidates;
        // The own town goes in first and so wins a tie: with both at 400 it stays, while an allied
        // town at 100 sorts to the front and is chosen.
        candidates.emplace(DistanceSquared(p, nearest), own);
        for (uint32_t i = gWorld.GetPlayerCount(); i-- > 0;) {
            const auto* other = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i));
            if (other == nullptr || other == mPlayer || !mPlayer->IsAlliedWith(other)) continue;
            U2DPoint<long> at;
            const ZVTown* town = other->FindTownForPoint(p, at);
            if (town == nullptr || town->ContainsTile(p)) continue;
            candidates.emplace(DistanceSquared(p, at), town);
        }
        const U2DPoint<long> centre = TownCentre(*candidates.begin()->second);
        if (TileExists(centre)) {
            mTask.mLocation.Clear();
            mTask.mLocation.mPoint = centre;
            SetStagingLocation(mTask.mLocation);
            return;
        }
    }
    // Reached when there is no own town, when the group already stands in it, or when the chosen
    // centre is not a tile. With the task invalid, the next mode 0 can ask for a new one.
    mTask.mValid = 0;
    if (c != nullptr) {
        ZVCPILocation centre;
        centre.mPoint = gAIContinentManager.GetContinentCentre(uint16_t(c->GetContinentID()));
        SetStagingLocation(centre);
    }
}

// Keeps a terrain flag only if every member with a unit class has it, so a route suits the whole
// group: one member lacking flag k clears it for all. An empty group keeps every flag at 1.
// CreatePathRequest uses the table as it stands, so this must run first after the membership
// changes.
void ZVCPAttackSubGroup::UpdatePassability()
{
    mPassability.fill(1);
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* unit = m->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVPathTerrainRules rules = PassabilityOf(*unit);
        for (size_t k = 0; k < mPassability.size(); ++k) mPassability[k] = mPassability[k] != 0 && rules.mFlags[k] != 0;
    }
    mPassabilityPlayer = mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0;
}

// ---- route search ----

uint32_t ZVCPAttackSubGroup::CreatePathRequest(const U2DPoint<long>& a, const U2DPoint<long>& b, long cap,
                                               bool immediate)
{
    // Ends any earlier search first, so the group never holds two.
    ReleasePathRequest();
    const int32_t owner = mPlayer != nullptr ? int32_t(mPlayer->GetPlayerNumber()) : 0;
    SetPathRequest(gPathManager.CreateAutoPathRequest(owner, a, b, mPassability.data(), cap, immediate));
    // SetPathRequest records the ends only for a non-null request. Storing them here, with the cap
    // and the immediate flag, keeps all that ResumePathRequest needs even if no request was
    // created.
    mPathStart = a;
    mPathDestination = b;
    mPathCap = int32_t(cap);
    mPathImmediate = immediate ? 1 : 0;
    if (mCountOrder) mCountOrder();
    // An ID of 0 tells the caller that no request was created.
    return mPathRequest != nullptr ? mPathRequest->mID : 0;
}

// Takes over the given request, whose reference ReleasePathRequest later drops. Null simply clears
// the current one and leaves the stored start and destination alone.
void ZVCPAttackSubGroup::SetPathRequest(ZVAutoPathRequest* request)
{
    ReleasePathRequest();
    mPathRequest = request;
    if (request == nullptr) return;
    mPathStart = request->mStart;
    mPathDestination = request->mDestination;
}

void ZVCPAttackSubGroup::ReleasePathRequest()
{
    // The loaded state is cleared even when no request is held, so IsPathRequestPending stops
    // reporting a search.
    mLoadedPathState = 0;
    mLoadedWaypoints.clear();
    if (mPathRequest == nullptr) return;
    // An unfinished search must be cancelled before the reference is dropped, since the request
    // may not outlive Dereference.
    if (!mPathRequest->mDone) gPathManager.CancelRequest(mPathRequest);
    mPathRequest->Dereference();
    mPathRequest = nullptr;
}

// Restarts a search that was loaded as running but has no request object. CreatePathRequest resets
// the loaded state, so a second call returns false.
bool ZVCPAttackSubGroup::ResumePathRequest()
{
    if (mLoadedPathState != 1 || mPathRequest != nullptr) return false;
    CreatePathRequest(mPathStart, mPathDestination, mPathCap, mPathImmediate != 0);
    return true;
}

// Turns a finished search into the group's route. Each waypoint is moved to the centre of its
// sub-sector, the staging point is set to the first route point, and the request is released. A
// call before the search is done changes nothing.
void ZVCPAttackSubGroup::OnPathResult()
{
    if (mPathRequest == nullptr || !mPathRequest->mDone) return;
    const std::vector<U2DPoint<long>>& waypoints = mPathRequest->mRoute;
    size_t first = 0;
    // The first waypoint is dropped when it lies on the continent where most members already are,
    // so the group is not sent back to its start. Four waypoints then give three route points,
    // while a route of two keeps both.
    if (waypoints.size() > 2) {
        const ZVAIPathSubSector* s = gAIContinentManager.GetPathSubSectorAt(waypoints[0].x, waypoints[0].y);
        if (s != nullptr && s->mContinentID == GetMostCommonContinent() && s->mKind != kWallSubSectorKind) first = 1;
    }
    std::vector<ZVCPASGRoutePoint> points;
    for (size_t i = first; i < waypoints.size(); ++i) {
        const ZVAIPathSubSector* s = gAIContinentManager.GetPathSubSectorAt(waypoints[i].x, waypoints[i].y);
        // A waypoint on no sub-sector keeps its own tile.
        if (s == nullptr)
            points.push_back({int32_t(waypoints[i].x), int32_t(waypoints[i].y), 0});
        else
            points.push_back({int32_t(s->mCentre.x), int32_t(s->mCentre.y), s->mKind});
    }
    SetRoute(points);
    OnRouteSet();
    if (mRoute.empty()) {
        mStagingLocation = mTask.mLocation;
    } else {
        // Only the point is replaced; the other fields of the staging location keep their values.
        mStagingLocation.mPoint = U2DPoint<long>(mRoute.front().mX, mRoute.front().mY);
    }
    // Has to come last, because waypoints refers to the route inside the request.
    ReleasePathRequest();
}

// Replaces the whole route by a copy of the points. HasArrived and IsAttackLegDone report nothing
// done until mRoute is empty again.
void ZVCPAttackSubGroup::SetRoute(const std::vector<ZVCPASGRoutePoint>& points)
{
    mRoute.clear();
    mRoute.insert(mRoute.end(), points.begin(), points.end());
}
