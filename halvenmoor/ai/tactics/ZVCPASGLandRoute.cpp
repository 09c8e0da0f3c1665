// The land sub-group's route: its weights and long route request, the
// thinning of the route behind friendly gates and its cut where the land
// ends, and the obstacles (walls, gates, blocking buildings) it attacks on
// the way.

#include <algorithm>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpland::UnitsOnTile;

using zvcpland::DistanceSquared;
using zvcpland::TileExists;

constexpr uint32_t kWallClassFlag = 26;
constexpr int32_t kGateClassKind = 25;
constexpr uint32_t kWallCheckInterval = 5000;
// Caps how far the scan radius may widen the group's bounds in PlanAttackPoint, so a long scan
// radius does not make a distant obstacle count as near.
constexpr long kMaxInflation = 20;
constexpr size_t kRecheckRoutePoints = 3;
constexpr int32_t kRunLimit = 7;

float Draw() { return float(ZVGetComputerPlayerServices().RandomUnit()); }

// The same kinds PlanRoute opens once the water weight W[1] leaves 1.0; the two lists have to stay
// in step.
bool IsWaterKind(int32_t kind) { return kind == 2 || (kind >= 7 && kind <= 11); }
bool IsObstacleKind(int32_t kind) { return kind == kzvPathBuilding || kind == kzvPathWalls || kind == kzvPathGate; }

ZVAIPathSubSector* SubSectorAt(const U2DPoint<long>& p) { return gAIContinentManager.GetPathSubSectorAt(p.x, p.y); }


// Reads the pairs from b's links, filed under a's ID. Callers test both ends of a pair, so none of
// them relies on which end belongs to which sub-sector.
std::vector<ZVAIPathSubSector::Pair> Connections(const ZVAIPathSubSector& a, const ZVAIPathSubSector& b)
{
    std::vector<ZVAIPathSubSector::Pair> pairs;
    b.GetLinks(a.mID, pairs);
    return pairs;
}

} // namespace

// The live units standing on the tile (a larger footprint covering it
// counts), in the grid cell's order.
std::vector<ZVComplexUnit*> zvcpland::UnitsOnTile(const U2DPoint<long>& p)
{
    std::vector<ZVComplexUnit*> out;
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    int32_t row = 0, column = 0;
    grid.CellOf(int32_t(p.x), int32_t(p.y), row, column);
    const ZVUnitList* cell = grid.GetCell(row, column);
    // Only this one cell is searched, so a unit with a large footprint is found here only if the
    // grid also lists it in the cell of the asked tile.
    if (cell == nullptr) return out;
    for (ZVComplexUnit* u : *cell) {
        if (u == nullptr || u->mHitPoints <= 0 || u->GetTileX() == krtsNoTile) continue;
        // The footprint grows from the unit's tile toward larger x and y: a side of 3 at tile (10,
        // 20) covers x 10 to 12 and y 20 to 22.
        const long side = ZVUnitGrid::FootprintOf(*u);
        if (p.x >= u->GetTileX() && p.x < u->GetTileX() + side && p.y >= u->GetTileY() && p.y < u->GetTileY() + side)
            out.push_back(u);
    }
    return out;
}

// ---- weights and the long route ----

void ZVCPASGLand::GetRouteCostWeights(const U2DPoint<long>& from, const U2DPoint<long>& to, float W[kWeightCount])
{
    // A weight of exactly 1.0 means "unchanged" to PlanRoute, which opens extra terrain kinds when
    // W[0], W[1] or W[5] differs from it. The exact comparisons work because untouched weights
    // keep this very value.
    for (int i = 0; i < kWeightCount; ++i) W[i] = 1.0f;
    W[6] = 0.0f;
    // The player's wall and gate weights are 1.0 until its wall knowledge
    // gives others.
    bool drew = false;
    if (W[3] == 1.0f)
        if (const ZVAIPathSubSector* s = SubSectorAt(from)) {
            bool wall = false, water = false;
            for (const ZVAIPathSubSector* n : s->mNeighbours) {
                if (n == nullptr) continue;
                wall = wall || n->mKind == kzvPathWalls;
                water = water || IsWaterKind(n->mKind);
            }
            if (wall && water) {
                // Random numbers are drawn only when the start has both a wall and a water
                // neighbour. The two separate statements fix the order of the draws: the first
                // goes to W[3], the second to W[2]. A draw of 0.5 gives a weight of 0.085.
                const float r1 = Draw();
                const float r2 = Draw();
                W[3] = 0.02f + 0.13f * r1;
                W[2] = 0.02f + 0.13f * r2;
                drew = true;
            }
        }
    (void)drew;
    const uint16_t a = gAIContinentManager.GetRegionIDAt(from.x, from.y);
    const uint16_t b = gAIContinentManager.GetRegionIDAt(to.x, to.y);
    // No class is marked liftable by air or sea yet, so the lift weights of
    // one region stay 1.0; between regions the water is cheap.
    if (a != b) W[1] = 0.02f;
    // For a route from region 4 to region 7, W[1] is 0.02 by now; a group that crosses open water
    // itself lowers it to 0.0, another keeps 0.02. Either value differs from 1.0 and so opens the
    // water kinds in PlanRoute.
    if (W[1] != 1.0f) {
        if (mPassability[kzvPathOpenWater] != 0)
            W[1] = 0.0f;
        else if (W[1] == 0.0f)
            W[1] = 0.02f;
    }
}

// A finished request still held is not pending; it waits for ProcessRouteResult to collect it.
bool ZVCPASGLand::IsRoutePending() const { return mRouteRequest != nullptr && !mRouteRequest->mDone; }

// A search still running is withdrawn from the path manager before the reference is dropped. The
// pointer is cleared, so calling this again, or without a request, does nothing.
void ZVCPASGLand::CancelRoute()
{
    if (mRouteRequest == nullptr) return;
    if (!mRouteRequest->mDone) gPathManager.CancelRequest(mRouteRequest);
    mRouteRequest->Dereference();
    mRouteRequest = nullptr;
}

// Starts from the terrain the group can cross and widens it by what the weights allow. The answer
// comes later: IsRoutePending tells when the search is over and ProcessRouteResult collects it.
void ZVCPASGLand::PlanRoute(const U2DPoint<long>& from, const U2DPoint<long>& to)
{
    uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
    for (size_t k = 0; k < mPassability.size() && k < size_t(ZVAutoPathRequest::kKindCount); ++k)
        kinds[k] = mPassability[k];
    float W[kWeightCount] = {};
    GetRouteCostWeights(from, to, W);
    // Walls and gates are open to the long route whatever the members can cross; an obstacle met
    // on the way is dealt with by PlanAttackPoint and RecheckWall.
    kinds[kzvPathWalls] = 1;
    kinds[kzvPathGate] = 1;
    if (W[1] != 1.0f)
        for (int k : {2, 7, 8, 9, 10, 11}) kinds[k] = 1;
    // GetRouteCostWeights above leaves W[5] and W[0] at 1.0, so kinds 3 and 4 are opened here only
    // when an override changes those weights.
    if (W[5] != 1.0f) kinds[3] = 1;
    if (W[0] != 1.0f) kinds[4] = 1;
    auto* planner = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(
        PlannerPlayer(), RouteTargetPlayer(), gAIContinentManager.GetRegionIDAt(from.x, from.y),
        gAIContinentManager.GetRegionIDAt(to.x, to.y), W[5] == 0.0f, W);
    StartRouteRequest(from, to, kinds, planner);
}

int32_t ZVCPASGLand::PlannerPlayer() const
{
    const RTSPlayer* own = static_cast<const RTSPlayer*>(GetPlayer());
    return own != nullptr ? int32_t(own->GetPlayerIndex()) : 0;
}

// A target player of 0 in the task counts as no target and becomes -1 for the planner.
int32_t ZVCPASGLand::RouteTargetPlayer() const
{
    return mTask.mTargetPlayer != 0 ? int32_t(mTask.mTargetPlayer) : -1;
}

// The caller gives up its reference to the planner and must not use it afterwards; it is released
// at the end even when no request could be made.
void ZVCPASGLand::StartRouteRequest(const U2DPoint<long>& from, const U2DPoint<long>& to, const uint8_t* kinds,
                                    ZVAIGraphPathGoalModifierBase* planner)
{
    mRoute.clear();
    // Has to come before the new request is stored, or the old one would keep running and its
    // reference would be lost.
    CancelRoute();
    mRouteRequest = gPathManager.CreateAutoPathRequest(PlannerPlayer(), from, to, kinds, -1, false, planner);
    // Its search is kept in a saved game; the loaded group takes it back.
    if (mRouteRequest != nullptr) mRouteRequest->mKeptBySave = true;
    if (mCountOrder) mCountOrder();
    planner->Dereference();
}

void ZVCPASGLand::PlanRouteToTask()
{
    const ZVCPILocation task = mTask.mLocation;
    U2DPoint<long> here;
    if (!GetPosition(here, true, false)) {
        // No unit on the map: the mode is set without an entry step.
        mMode = mTransport != nullptr ? 2006 : 9001;
        return;
    }
    // The new route starts without a transport; SimplifyRoute asks for one again if this route
    // leaves the land too.
    ReleaseTransport();
    PlanRoute(here, TileExists(task.mPoint) ? task.mPoint : U2DPoint<long>());
}

// Without a request the task is dropped; with a running one false only means "not yet" and the
// task stays as it is. True means the search has ended, not that a way was found: the route may be
// empty, and SimplifyRoute may have dropped the task.
bool ZVCPASGLand::ProcessRouteResult()
{
    if (mRouteRequest == nullptr) {
        mTask.mValid = 0;
        return false;
    }
    if (!mRouteRequest->mDone) return false;
    mRoute.clear();
    for (const U2DPoint<long>& p : mRouteRequest->mRoute) {
        const ZVAIPathSubSector* s = SubSectorAt(p);
        mRoute.push_back({int32_t(p.x), int32_t(p.y), s != nullptr ? s->mKind : 0});
    }
    // The reference can go only now, since the loop above reads the points out of the request.
    mRouteRequest->Dereference();
    mRouteRequest = nullptr;
    SimplifyRoute();
    return true;
}

// Tells whether one end of a connection leaves room to pass. The first unit that decides wins: a
// wall or gate that is not hostile closes the end, as does a hostile building of another sort. A
// hostile wall or a friendly building leaves it open.
bool ZVCPASGLand::ConnectionOpenEnd(const ZVAIPathSubSector* s) const
{
    if (s == nullptr || !IsObstacleKind(s->mKind)) return true;
    for (const ZVComplexUnit* u : UnitsOnTile(s->mCentre)) {
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr) continue;
        const bool hostile = IsHostile(*u);
        const bool wallOrGate = c->mClassFlags.Test(kWallClassFlag) || c->mKind == kGateClassKind;
        if (wallOrGate && !hostile) return false;
        if (c->IsBuilding() && !wallOrGate && hostile) return false;
    }
    return true;
}

// Walks the route once, erasing points in place. The index moves on only when a point is kept,
// because an erase brings the next point to the same index.
void ZVCPASGLand::SimplifyRoute()
{
    mCrossingPoint = U2DPoint<long>();
    mLandingPoint = U2DPoint<long>();
    mKeepAirLiftable = 0;
    const uint32_t region = GetMostCommonContinent();
    const ZVComputerPlayer* player = GetPlayer();
    const RTSPlayer* own = static_cast<const RTSPlayer*>(player);
    // Counts the points erased since a candidate was last kept; points that are no candidates
    // leave it unchanged.
    int32_t run = 0;
    bool passedGate = false;
    const ZVAIPathSubSector* previous = nullptr;
    for (size_t i = 0; i < mRoute.size();) {
        const U2DPoint<long> p(mRoute[i].mX, mRoute[i].mY);
        const ZVAIPathSubSector* s = SubSectorAt(p);
        if (s == nullptr) {
            previous = nullptr;
            ++i;
            continue;
        }
        const ZVAIContinent* c = gAIContinentManager.GetContinentAt(p.x, p.y);
        const int32_t continentKind = c != nullptr ? int32_t(c->GetContinentKind()) : -1;
        if (c != nullptr && (c->GetContinentID() == region || continentKind == 1 || continentKind == 5)) {
            const int32_t k = s->mKind;
            // The first point and the last two are never erased: in a route of 6 points only
            // indexes 1 to 3 qualify.
            const bool candidate = (k == 1 || (k >= 7 && k <= 10) || k == kzvPathGate) && i != 0 && i + 2 < mRoute.size();
            if (candidate) {
                bool may = false;
                if (k == kzvPathGate) {
                    const ZVComplexUnit* gate = nullptr;
                    if (const ZVAITerrainView* map = gPathManager.GetTerrainView()) gate = s->GetBlockingUnit(*map);
                    const RTSPlayer* owner = gate != nullptr ? gate->GetOwner() : nullptr;
                    // A gate qualifies when it is the player's own or its owner's stance is 0.
                    // Without a terrain view or a blocking unit there is no owner, and the gate
                    // point stays.
                    may = owner != nullptr && player != nullptr &&
                          (owner == own || player->GetStance(owner->GetPlayerNumber()) == 0);
                    if (may) passedGate = true;
                } else if (mTask.mCode == 10 || mTask.mSubCode == 3) {
                    // For these tasks no gate is needed, but the run is limited. Of ten closed
                    // non-gate candidates in a row the first seven go, the eighth is kept and
                    // resets the count, and the last two go.
                    may = run < kRunLimit;
                } else {
                    // One friendly gate allows one later candidate to be erased: the flag is used
                    // up by the first non-gate candidate after it, whether that point goes or
                    // stays.
                    may = passedGate;
                    passedGate = false;
                }
                bool closed = false;
                if (may) {
                    std::vector<ZVAIPathSubSector::Pair> pairs;
                    // The connections tested are those crossed when coming from the point before;
                    // at the start, or after a point without a sub-sector, all links of this one
                    // are tested instead.
                    if (previous != nullptr)
                        pairs = Connections(*previous, *s);
                    else
                        for (const auto& [key, pair] : s->mLinks) pairs.push_back(pair);
                    // No connections at all counts as open, and so does a single open end; the
                    // point is erased only when every end of every connection is closed.
                    closed = !pairs.empty();
                    for (const ZVAIPathSubSector::Pair& pair : pairs)
                        if (ConnectionOpenEnd(pair.first) || ConnectionOpenEnd(pair.second)) {
                            closed = false;
                            break;
                        }
                }
                // Set even when the point is about to be erased, so the next point is tested
                // against the sub-sector that really precedes it on the route and not against the
                // last one kept.
                previous = s;
                if (closed) {
                    ++run;
                    mRoute.erase(mRoute.begin() + std::ptrdiff_t(i));
                    continue;
                }
                run = 0;
                ++i;
                continue;
            }
            previous = s;
            ++i;
            continue;
        }
        // Continent kinds 2 and 3 are used directly as indexes into the passability table. A point
        // without a continent has kind -1, fails this test and ends the land route.
        if ((continentKind == 2 || continentKind == 3) && mPassability[size_t(continentKind)] != 0) {
            previous = s;
            ++i;
            continue;
        }
        // The land ends here: the rest of the way needs a transport.
        mCrossingPoint = p;
        // The landing point is the route's last point and must be read before the erase below.
        // Without a transport the task is dropped, yet the way up to the crossing is still kept: a
        // cut at index 5 leaves points 0 to 4.
        if (RequestTransport(mCrossingPoint) && mTransport != nullptr)
            mLandingPoint = U2DPoint<long>(mRoute.back().mX, mRoute.back().mY);
        else
            mTask.mValid = 0;
        mRoute.erase(mRoute.begin() + std::ptrdiff_t(i), mRoute.end());
        break;
    }
}

// ---- obstacles ----

bool ZVCPASGLand::IsSubSectorBlocked(const ZVAIPathSubSector* s) const
{
    if (s == nullptr || !IsObstacleKind(s->mKind) || !TileExists(s->mCentre)) return false;
    const RTSPlayer* own = static_cast<const RTSPlayer*>(GetPlayer());
    const ZVAITerrainView* map = gPathManager.GetTerrainView();
    // Only units covering the centre tile count; an obstacle elsewhere in the sub-sector does not
    // block it.
    for (const ZVComplexUnit* u : UnitsOnTile(s->mCentre)) {
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr) continue;
        const bool hostile = IsHostile(*u);
        if (c->mClassFlags.Test(kWallClassFlag)) {
            if (hostile) return true;
        } else if (c->mKind == kGateClassKind) {
            // Without a terrain view or a player the gate counts as shut, so a hostile one then
            // blocks. Gates are tested before buildings so that a gate the player can pass is not
            // taken for a blocking building.
            const bool passes = map != nullptr && own != nullptr && s->IsPassableFor(*map, int32_t(own->GetPlayerIndex()));
            if (!passes && hostile) return true;
        } else if (c->IsBuilding()) {
            if (hostile) return true;
        }
    }
    return false;
}

// Walls, gates and buildings fail here even where the passability table allows them. A false
// result is therefore not the same as blocked: it also covers null, impassable terrain and
// friendly obstacles.
bool ZVCPASGLand::IsPlainlyPassable(const ZVAIPathSubSector* s) const
{
    return s != nullptr && s->mKind >= 0 && size_t(s->mKind) < mPassability.size() &&
           mPassability[size_t(s->mKind)] != 0 && !IsObstacleKind(s->mKind);
}

// An obstacle is chosen only when the other end of its connection offers no plain way through. A
// hostile wall paired with open ground is passed over; paired with impassable terrain it becomes
// the attack point. When false is returned the attack point is unchanged.
bool ZVCPASGLand::AttackPointFromConnections(const ZVAIPathSubSector* a, const ZVAIPathSubSector* b)
{
    const std::vector<ZVAIPathSubSector::Pair> pairs = Connections(*a, *b);
    for (size_t i = pairs.size(); i-- > 0;) {
        const ZVAIPathSubSector* first = pairs[i].first;
        const ZVAIPathSubSector* second = pairs[i].second;
        if (IsSubSectorBlocked(first) && !IsPlainlyPassable(second)) {
            mAttackPoint = first->mCentre;
            return true;
        }
        if (IsSubSectorBlocked(second) && !IsPlainlyPassable(first)) {
            mAttackPoint = second->mCentre;
            return true;
        }
    }
    return false;
}

// Unlike the long route, this search is finished within the call, and walls and gates are not
// opened beyond what the group's passability already holds. False means that no sub-sector came
// out of it.
bool ZVCPASGLand::SearchAvoidingWalls(const U2DPoint<long>& from, const U2DPoint<long>& to,
                                      std::vector<const ZVAIPathSubSector*>& route) const
{
    route.clear();
    uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
    for (size_t k = 0; k < mPassability.size() && k < size_t(ZVAutoPathRequest::kKindCount); ++k)
        kinds[k] = mPassability[k];
    float W[kWeightCount];
    for (float& w : W) w = 1.0f;
    if (mPassability[kzvPathOpenWater] != 0) W[2] = 0.0f;
    auto* avoider = new ZVAIGPGModifierLandWallAvoider(PlannerPlayer(), RouteTargetPlayer(), W);
    ZVAutoPathRequest* request = gPathManager.CreateAutoPathRequest(PlannerPlayer(), from, to, kinds, -1, true, avoider);
    avoider->Dereference();
    if (request == nullptr) return false;
    if (!request->mDone) gPathManager.FinishAutoRequestSearch(request);
    // A search that still has not ended is withdrawn before its reference is dropped; the points
    // it holds are read all the same.
    if (!request->mDone) gPathManager.CancelRequest(request);
    for (const U2DPoint<long>& p : request->mRoute)
        if (const ZVAIPathSubSector* s = SubSectorAt(p)) route.push_back(s);
    request->Dereference();
    return !route.empty();
}

// True lets the group move on; false means an obstacle is close enough to be attacked now. An
// attack point already set is reused, and the one picked here stays set even when the result is
// true.
bool ZVCPASGLand::PlanAttackPoint()
{
    if (mAttackPoint == U2DPoint<long>()) {
        if (!mRoute.empty())
            mAttackPoint = U2DPoint<long>(mRoute.front().mX, mRoute.front().mY);
        else if (mMode == 2005)
            mAttackPoint = mBoardingLocation.mPoint;
        else
            return true;
    }
    U2DPoint<long> here;
    GetPosition(here, true, true);
    const ZVAIPathSubSector* ap = SubSectorAt(mAttackPoint);
    const ZVAIPathSubSector* at = SubSectorAt(here);
    if (ap == nullptr || at == nullptr || ap == at) return true;
    if (!IsSubSectorBlocked(ap)) {
        if (ap->IsNeighbour(at)) {
            const std::vector<ZVAIPathSubSector::Pair> pairs = Connections(*at, *ap);
            // One plainly passable end in any connection is enough to walk on without attacking.
            for (const ZVAIPathSubSector::Pair& pair : pairs)
                if (IsPlainlyPassable(pair.first) || IsPlainlyPassable(pair.second)) return true;
            if (!AttackPointFromConnections(at, ap)) return true;
        } else {
            std::vector<const ZVAIPathSubSector*> route;
            if (!SearchAvoidingWalls(here, ap->mCentre, route)) return true;
            bool chosen = false;
            const ZVAIPathSubSector* previous = nullptr;
            // The route runs from the group outward, so the first obstacle met is the one
            // attacked. Each sub-sector is tested itself before its connection with the one
            // before.
            for (const ZVAIPathSubSector* node : route) {
                if (IsSubSectorBlocked(node)) {
                    mAttackPoint = node->mCentre;
                    chosen = true;
                    break;
                }
                if (previous != nullptr && node->IsNeighbour(previous) && AttackPointFromConnections(previous, node)) {
                    chosen = true;
                    break;
                }
                previous = node;
            }
            if (!chosen) return true;
        }
    }
    if (!TileExists(mAttackPoint)) return true;
    // With bounds from x 40 to 50 and a scan radius of 30 the margin is 20, so an attack point
    // from x 20 to 70, edges included, is near. One farther off is remembered while the group
    // keeps moving.
    const long grow = std::min<long>(mScanRadius, kMaxInflation);
    const bool inside = mAttackPoint.x >= mBounds.left - grow && mAttackPoint.x <= mBounds.right + grow &&
                        mAttackPoint.y >= mBounds.bottom - grow && mAttackPoint.y <= mBounds.top + grow;
    return !inside;
}

// No attack point counts as true. Otherwise a primary target must stand on that tile or in its
// sub-sector, and some member must be able to attack it.
bool ZVCPASGLand::CheckAttackPoint()
{
    if (mAttackPoint == U2DPoint<long>()) return true;
    const ZVAIPathSubSector* ap = SubSectorAt(mAttackPoint);
    for (const ZVCPASTargetUnit& t : mPrimaryTargets) {
        const ZVComplexUnit* target = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(t.mUnitID));
        if (target == nullptr) continue;
        const U2DPoint<long> tile(target->GetTileX(), target->GetTileY());
        if (tile != mAttackPoint && (ap == nullptr || SubSectorAt(tile) != ap)) continue;
        for (const ZVCPAttackSubGroupUnit* m : mMembers)
            if (m->GetUnit() != nullptr && m->CanAttackTarget(*target, true, false)) return true;
    }
    return false;
}

bool ZVCPASGLand::RecheckWall(uint32_t now)
{
    if (mAttackPoint == U2DPoint<long>()) return false;
    // Between checks the answer stays true without a search. After a check at 12000 the next one
    // runs at 17001 at the earliest, since 17000 still counts as waiting.
    if (now <= mNextWallCheckTime) return true;
    mNextWallCheckTime = now + kWallCheckInterval;
    U2DPoint<long> target = mTask.mLocation.mPoint;
    // Aims at the first of the next three route points that is not blocked, so the test asks for a
    // way past the obstacle; if none is free the task's point serves.
    for (size_t i = 0; i < mRoute.size() && i < kRecheckRoutePoints; ++i) {
        const U2DPoint<long> p(mRoute[i].mX, mRoute[i].mY);
        const ZVAIPathSubSector* s = SubSectorAt(p);
        if (s != nullptr && !IsSubSectorBlocked(s)) {
            target = p;
            break;
        }
    }
    const ZVAIPathSubSector* goal = SubSectorAt(target);
    if (goal == nullptr) return true;
    U2DPoint<long> here;
    GetPosition(here, true, true);
    const ZVAIPathSubSector* at = SubSectorAt(here);
    if (at == nullptr) return true;
    // The group already stands where it wanted to get, so the obstacle no longer holds it.
    if (at == goal) return false;
    std::vector<const ZVAIPathSubSector*> route;
    // No way found means the obstacle still matters, so the group stays.
    if (!SearchAvoidingWalls(here, target, route)) return true;
    const ZVAIPathSubSector* ap = SubSectorAt(mAttackPoint);
    const ZVAIPathSubSector* previous = at;
    for (const ZVAIPathSubSector* node : route) {
        // The group stays only while the new way still leads through this very attack point,
        // either as a sub-sector or, below, as one end of a connection without a plain way beside
        // it. Other obstacles on the way do not hold it.
        if (node == ap && IsSubSectorBlocked(node)) return true;
        if (node != previous && node->IsNeighbour(previous)) {
            const std::vector<ZVAIPathSubSector::Pair> pairs = Connections(*previous, *node);
            for (size_t i = pairs.size(); i-- > 0;) {
                const ZVAIPathSubSector* first = pairs[i].first;
                const ZVAIPathSubSector* second = pairs[i].second;
                if (first == ap && IsSubSectorBlocked(first) && !IsPlainlyPassable(second)) return true;
                if (second == ap && IsSubSectorBlocked(second) && !IsPlainlyPassable(first)) return true;
            }
        }
        previous = node;
    }
    return false;
}
