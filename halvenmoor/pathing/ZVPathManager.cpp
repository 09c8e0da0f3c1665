/*
 * Runs path searches for units and for callers without one, and delivers them as waypoints,
 * waypoint goals or filled requests. A request takes its first step in the call that makes it; a
 * search still unfinished waits in the tile queue or the graph queue, which Update advances within
 * a budget per tick. A queued node owns its machine and a reference to its unit and request until
 * FreeNode. The bounded searches share one machine, so a result must be read before the next such
 * search starts. The collect and restore methods carry queued searches through a saved game.
 */
#include "halvenmoor/pathing/ZVPathManager.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

ZVPathManager gPathManager;

float gUnitSizeFactor = 1.0f;

namespace {

long TileOf(float v) { return static_cast<long>(std::floor(v + 0.5f)); }
U2DPoint<long> TileOf(const GE3DPoint& p) { return U2DPoint<long>(TileOf(p.GetX()), TileOf(p.GetY())); }
U2DPoint<long> UnitTile(const ZVComplexUnit* unit) { return U2DPoint<long>(unit->GetTileX(), unit->GetTileY()); }
// Whether the unit stands on a tile of the map (not carried, not held).
bool IsOnMap(const ZVComplexUnit* unit)
{
    return unit->GetTileX() != krtsNoTile && unit->GetTileY() != krtsNoTile && unit->GetTileX() >= 0 &&
           unit->GetTileY() >= 0;
}
std::uint32_t NowMs() { return ZVGetSimulationClock().mNowMs; }

// The state of a unit that was given new move goals.
constexpr std::int32_t kMoveGoalsState = 8000;

// Used for looking up units by ID when mUnitLookup is not set. The cast gives null for an object
// that is not a ZVComplexUnit, so callers test for one case only.
ZVComplexUnit* WorldUnit(std::uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

// Gives up the holder's reference and clears its pointer, so releasing the same holder twice does
// no harm to the count.
template <typename T>
void Release(T*& p)
{
    if (p != nullptr) {
        p->Dereference();
        p = nullptr;
    }
}

// Units give up a reference through ReleaseReference, not Dereference, so they cannot go through
// the template above.
void ReleaseUnit(ZVComplexUnit*& unit)
{
    if (unit != nullptr) {
        unit->ReleaseReference();
        unit = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- requests

ZVPathRequest::~ZVPathRequest()
{
    // Setting null drops the request's references; the objects themselves live on if someone else
    // still holds them.
    SetBoundedModifier(nullptr);
    SetUnit(nullptr);
    SetInformation(nullptr);
}

// The new object is referenced before the old one is released. Setting the object already held
// would otherwise drop what may be its last reference and then store a dead pointer. SetUnit and
// SetBoundedModifier keep the same order.
void ZVPathRequest::SetInformation(ZVPathRequestInformationBase* information)
{
    if (information != nullptr) information->Reference();
    Release(mInformation);
    mInformation = information;
}

void ZVPathRequest::SetUnit(ZVComplexUnit* unit)
{
    if (unit != nullptr) unit->Reference();
    ReleaseUnit(mUnit);
    mUnit = unit;
}

void ZVPathRequest::SetBoundedModifier(ZVAIPathGoalModifier* modifier)
{
    if (modifier != nullptr) modifier->Reference();
    Release(mBoundedModifier);
    mBoundedModifier = modifier;
}

// ---------------------------------------------------------------- life

ZVPathManager::~ZVPathManager() { Shutdown(); }

// Frees the waiting searches without delivering them, so their requests are not marked done and no
// unit gets a path.
void ZVPathManager::DrainQueues()
{
    for (Node& node : mTileQueue) FreeNode(node);
    mTileQueue.clear();
    for (Node& node : mGraphQueue) FreeNode(node);
    mGraphQueue.clear();
}

// Gives up the searches, machines and history, and starts the timers and request IDs again from 0.
// The terrain view, the analysis and the unit lookup are left as they are.
bool ZVPathManager::Reset()
{
    mBoundedMachine.reset();
    DrainQueues();
    // Restored requests that no owner has fetched still carry the reference that
    // RestoreQueuedRoutes took for the owner, so it is given up here.
    for (ZVAutoPathRequest*& request : mRestoredRequests) Release(request);
    mRestoredRequests.clear();
    // The pools are emptied after DrainQueues, because freeing the queued nodes puts their
    // machines back into these pools.
    mFreeTileMachines.clear();
    mFreeGraphMachines.clear();
    ClearRepeatTable();
    mRecentRequests.clear();
    mNextHistoryPass = mNextStuckPass = mNextAutoRequestID = mNextAnalysisStep = 0;
    mAnalysisPending = false;
    return true;
}

// Writes the recent requests in list order, newest first. RestoreHistory appends them in that same
// order, which matters because the readers of the list stop at the first entry that is too old.
void ZVPathManager::CollectHistory(ZVAISubSectorState& state) const
{
    state.mRecentRequests.clear();
    for (const RecentRequest& r : mRecentRequests)
        state.mRecentRequests.push_back({r.mUnitID, r.mTimeMs, static_cast<std::int32_t>(r.mDestination.x),
                                         static_cast<std::int32_t>(r.mDestination.y)});
    state.mRepeats.clear();
    for (const auto& [id, set] : mRepeatTable)
        for (const auto& [destination, count] : set)
            state.mRepeats.push_back(
                {id, count, static_cast<std::int32_t>(destination.x), static_cast<std::int32_t>(destination.y)});
    state.mNextHistoryPass = mNextHistoryPass;
    state.mNextStuckPass = mNextStuckPass;
    state.mNextAutoRequestID = mNextAutoRequestID;
    CollectQueuedSearches(state.mQueuedSearches);
    CollectQueuedRoutes(state.mQueuedRoutes);
}

// The loops that copy kinds and factors run to the saved structure's counts while indexing the
// live arrays. If the counts drifted apart, those loops would read or write past an end.
static_assert(ZVAIQueuedRoute::kKindCount == ZVAIAStarPathGraphGoal::kKindCount, "the saved route kinds");
static_assert(ZVAIQueuedRoute::kFactorCount == ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount,
              "the saved planner factors");
static_assert(ZVAIQueuedRoute::kBucketCount == ZVAIAStarGraphStorage::kBucketCount, "the saved route buckets");

// Saves only the searches that RestoreQueuedRoutes can build again from plain values; the others
// are passed over and stay in the queue untouched.
void ZVPathManager::CollectQueuedRoutes(std::vector<ZVAIQueuedRoute>& routes) const
{
    routes.clear();
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    for (const Node& node : mGraphQueue) {
        if (!node.mGraphMachine || node.mMachine || node.mRequest != nullptr) continue;
        const ZVAutoPathRequest* request = node.mAutoRequest;
        // Two forms pass: a request marked mKeptBySave with no unit, or a unit with no request. A
        // node with both or with neither is skipped, and the restoring side insists on the same
        // split.
        if (request != nullptr ? !request->mKeptBySave || node.mUnit != nullptr : node.mUnit == nullptr) continue;
        const ZVAIAStarPathGraphMachine& m = *node.mGraphMachine;
        // The const cast is there to reach GetGoal; nothing below writes to the goal.
        auto& goal = const_cast<ZVAIAStarPathGraphMachine&>(m).GetGoal();
        // Restoring attaches the analysis then in use and the node's own unit. A search that reads
        // another analysis, or whose goal belongs to another unit, would therefore come back as a
        // different search.
        if (!m.GetInProgress() || goal.GetManager() != analysis || goal.GetUnit() != node.mUnit) continue;
        ZVAIQueuedRoute r;
        // Of the planners only a land attack sub-group's is kept (not its
        // wall avoider, nor one reading another influence table).
        if (const ZVAIGraphPathGoalModifierBase* modifier = goal.GetModifier()) {
            // typeid asks for exactly this class, while a dynamic_cast would also let classes
            // derived from it through. The static_cast below rests on this test.
            if (typeid(*modifier) != typeid(ZVAIGPGModifierLandAttackSubGroupRoutePlanner)) continue;
            const auto& planner = static_cast<const ZVAIGPGModifierLandAttackSubGroupRoutePlanner&>(*modifier);
            if (!planner.ReadsTheGamesTable()) continue;
            r.mPlanner = ZVAIQueuedRoute::kLandPlanner;
            r.mPlannerPlayer = planner.GetPlayerNumber();
            r.mPlannerTargetPlayer = planner.GetTargetPlayerNumber();
            r.mPlannerContinentA = planner.GetAllowedContinentA();
            r.mPlannerContinentB = planner.GetAllowedContinentB();
            r.mPlannerIgnoresContinents = planner.IgnoresContinents() ? 1 : 0;
            r.mPlannerWallsBlock = planner.WallsBlock() ? 1 : 0;
            for (int i = 0; i < ZVAIQueuedRoute::kFactorCount; ++i) r.mPlannerFactors[size_t(i)] = planner.GetFactor(i);
        }
        // When the storage declines, the half-filled r is simply dropped, as it joins the list
        // only at the end of the loop.
        if (!m.ZVAIAStarGraphStorage::CollectSuspended(r)) continue;
        // 0 stands for a route without a unit. The restoring side reads it that way and then
        // demands a request in its place.
        r.mUnitID = node.mUnit != nullptr ? node.mUnit->GetID() : 0;
        r.mDestinationX = static_cast<std::int32_t>(node.mDestination.x);
        r.mDestinationY = static_cast<std::int32_t>(node.mDestination.y);
        r.mQueuedCount = node.mQueuedCount;
        if (request != nullptr) {
            r.mHasRequest = 1;
            r.mRequestID = request->mID;
            r.mRequestKindWord = request->mKindWord;
            r.mRequestOwner = request->mOwner;
            r.mRequestStartX = static_cast<std::int32_t>(request->mStart.x);
            r.mRequestStartY = static_cast<std::int32_t>(request->mStart.y);
            r.mRequestDestinationX = static_cast<std::int32_t>(request->mDestination.x);
            r.mRequestDestinationY = static_cast<std::int32_t>(request->mDestination.y);
            for (int k = 0; k < ZVAIQueuedRoute::kKindCount; ++k) r.mRequestKinds[size_t(k)] = request->mKinds[k];
        }
        m.CollectCounters(r);
        r.mStartKeyX = static_cast<std::int32_t>(goal.mStartKey.x);
        r.mStartKeyY = static_cast<std::int32_t>(goal.mStartKey.y);
        r.mDestinationKeyX = static_cast<std::int32_t>(goal.mDestinationKey.x);
        r.mDestinationKeyY = static_cast<std::int32_t>(goal.mDestinationKey.y);
        r.mPlayer = goal.mPlayer;
        r.mRevsPerUpdate = goal.mRevsPerUpdate;
        r.mTileCap = goal.mTileCap;
        r.mStartIndex = goal.mStartIndex;
        r.mDestinationIndex = goal.mDestinationIndex;
        r.mUseNearest = goal.mUseNearest ? 1 : 0;
        r.mNearestWithoutTest = goal.mNearestWithoutTest ? 1 : 0;
        r.mPartialPath = goal.mPartialPath ? 1 : 0;
        r.mDestinationSectorX = static_cast<std::int32_t>(goal.GetDestinationSector().x);
        r.mDestinationSectorY = static_cast<std::int32_t>(goal.GetDestinationSector().y);
        for (int k = 0; k < ZVAIQueuedRoute::kKindCount; ++k) r.mAllowedKinds[size_t(k)] = goal.GetAllowedKinds()[k];
        routes.push_back(std::move(r));
    }
}

// Rebuilds saved routes into the graph queue and returns how many were taken. An entry that no
// longer fits is skipped by itself, so one bad entry does not cost the others.
std::size_t ZVPathManager::RestoreQueuedRoutes(const std::vector<ZVAIQueuedRoute>& routes)
{
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    const UnitLookup lookup = mUnitLookup != nullptr ? mUnitLookup : &WorldUnit;
    // The same sum StartGraphSearch uses, so 500 sub-sectors give 501 objects. A saved route with
    // another count was made over a different table, where its indices would point at other
    // sub-sectors.
    const std::uint32_t objects = static_cast<std::uint32_t>(analysis->GetPathSubSectorTableSize()) + 1;
    std::size_t restored = 0;
    for (const ZVAIQueuedRoute& r : routes) {
        // A unit's route for a unit still there and searching no other, or
        // a request of no unit; a graph of the analysis's size, both ends
        // in it; a planner this game knows.
        ZVComplexUnit* unit = r.mUnitID != 0 ? lookup(r.mUnitID) : nullptr;
        // The second test lets through exactly one of request and unit: a request with unit 0
        // compares true with true and passes, while a request with unit 7 compares true with false
        // and is refused. The last test keeps a request with the same ID and owner from being
        // queued twice.
        if (r.mHasRequest > 1 || (r.mHasRequest != 0) != (r.mUnitID == 0) || (r.mHasRequest == 0 && unit == nullptr) ||
            IsUnitInGraphQueue(unit) || r.mObjectCount != objects || r.mStartIndex < 0 || r.mDestinationIndex < 0 ||
            static_cast<std::uint32_t>(r.mStartIndex) >= objects ||
            static_cast<std::uint32_t>(r.mDestinationIndex) >= objects || r.mPlanner > ZVAIQueuedRoute::kLandPlanner ||
            (r.mHasRequest != 0 && FindQueuedRouteRequest(r.mRequestID, r.mRequestOwner) != nullptr))
            continue;
        Node node;
        node.mGraphMachine = AcquireGraphMachine(objects);
        ZVAIAStarPathGraphMachine& m = *node.mGraphMachine;
        m.Reset();
        // The storage comes back first. If it refuses, no unit, planner or request has been
        // attached yet, and handing the machine back to the pool is all the tidying needed.
        if (!m.ZVAIAStarGraphStorage::RestoreSuspended(r)) {
            ReleaseGraphMachine(std::move(node.mGraphMachine));
            continue;
        }
        ZVAIAStarPathGraphGoal& goal = m.GetGoal();
        goal.SetManager(analysis);
        if (r.mPlanner == ZVAIQueuedRoute::kLandPlanner) {
            auto* planner = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(
                r.mPlannerPlayer, r.mPlannerTargetPlayer, r.mPlannerContinentA, r.mPlannerContinentB,
                r.mPlannerIgnoresContinents != 0, r.mPlannerFactors.data());
            planner->SetWallsBlock(r.mPlannerWallsBlock != 0);
            goal.SetModifier(planner);
            planner->Dereference();  // the goal holds it
        }
        goal.SetUnit(unit);
        goal.mPlayer = r.mPlayer;
        // The keys are sector indices and the last argument is the sub-sector's ID, the same pairs
        // that StartGraphSearch passes.
        m.SetStart(U2DPoint<long>(r.mStartKeyX, r.mStartKeyY), r.mStartIndex);
        m.SetDestination(U2DPoint<long>(r.mDestinationKeyX, r.mDestinationKeyY), r.mDestinationIndex);
        m.SetRevsPerUpdate(r.mRevsPerUpdate);
        m.SetTileCap(r.mTileCap);
        goal.SetAllowedKinds(r.mAllowedKinds.data());
        goal.mUseNearest = r.mUseNearest != 0;
        goal.mNearestWithoutTest = r.mNearestWithoutTest != 0;
        goal.mPartialPath = r.mPartialPath != 0;
        goal.SetDestinationSector(U2DPoint<long>(r.mDestinationSectorX, r.mDestinationSectorY));
        goal.Attach(static_cast<ZVAIAStarGraphStorage*>(&m), &m);
        m.RestoreCounters(r);
        if (r.mHasRequest != 0) {
            auto* request = new ZVAutoPathRequest();  // the queue's reference
            request->mID = r.mRequestID;
            request->mOwner = r.mRequestOwner;
            request->mKindWord = r.mRequestKindWord;
            request->mStart = U2DPoint<long>(r.mRequestStartX, r.mRequestStartY);
            request->mDestination = U2DPoint<long>(r.mRequestDestinationX, r.mRequestDestinationY);
            for (int k = 0; k < ZVAIQueuedRoute::kKindCount; ++k) request->mKinds[k] = r.mRequestKinds[size_t(k)];
            // Marks it as a request that CollectQueuedRoutes may save; without the mark the route
            // would be lost at the next save.
            request->mKeptBySave = true;
            node.mAutoRequest = request;
            // Two references exist from here on. The one from new belongs to the queue node and
            // goes with FreeNode; this one keeps the request alive in mRestoredRequests, even if
            // the search finishes before the owner asks for it.
            request->Reference();  // kept for its owner
            mRestoredRequests.push_back(request);
        }
        if (unit != nullptr) {
            // Balances the release in FreeNode.
            unit->Reference();
            node.mUnit = unit;
        }
        node.mDestination = U2DPoint<long>(r.mDestinationX, r.mDestinationY);
        node.mQueuedCount = r.mQueuedCount;
        // No step is run here, unlike for a new route: the restored search goes on when
        // UpdateGraphQueue reaches it.
        mGraphQueue.push_back(std::move(node));
        ++restored;
    }
    return restored;
}

// Hands the list's reference over to the caller, who must release it. The entry leaves the list,
// so asking a second time gives null. ID and owner must both match.
ZVAutoPathRequest* ZVPathManager::TakeRestoredRouteRequest(std::uint32_t id, std::int32_t owner)
{
    for (auto it = mRestoredRequests.begin(); it != mRestoredRequests.end(); ++it)
        if ((*it)->mID == id && (*it)->mOwner == owner) {
            ZVAutoPathRequest* request = *it;
            mRestoredRequests.erase(it);
            return request;
        }
    return nullptr;
}

// The pointer returned is borrowed from the queue node; a caller that wants to keep it takes a
// reference of its own.
ZVAutoPathRequest* ZVPathManager::FindQueuedRouteRequest(std::uint32_t id, std::int32_t owner) const
{
    for (const Node& n : mGraphQueue)
        if (n.mAutoRequest != nullptr && n.mAutoRequest->mID == id && n.mAutoRequest->mOwner == owner)
            return n.mAutoRequest;
    return nullptr;
}

namespace {

// The town's road the queued search lays: its request carries the road's
// completion and the search's own road modifier, for the building the
// search runs from. Null for any other search.
const ZVPRRoadPathCompletedCallback* RoadOf(const ZVPathManager::ZVPathManagerNode& node)
{
    const ZVPathRequest* request = node.mRequest;
    // The request must be for the very unit the node searches for, because the save holds a single
    // unit ID for both.
    if (request == nullptr || node.mUnit == nullptr || node.mMachine == nullptr || request->GetUnit() != node.mUnit)
        return nullptr;
    const auto* road = dynamic_cast<const ZVPRRoadPathCompletedCallback*>(request->GetInformation());
    const ZVAIPathGoalModifier* modifier = node.mMachine->GetGoal().GetModifier();
    // Request and goal must share one modifier object, not merely two of the same class.
    // RestoreRoadSearch builds one and gives it to both, so a search with two could not be put
    // back as it was.
    if (road == nullptr || modifier == nullptr || request->GetBoundedModifier() != modifier ||
        dynamic_cast<const ZVAIPathGoalBuildRoadway*>(modifier) == nullptr)
        return nullptr;
    return road;
}

// The road builder's class whose upgraded values the road follows: the
// class the town asks with (its owner's first civilisation unit), when its
// values are the modifier's. 0 when they are not.
std::int32_t RoadBuilderClass(const ZVPlayer* player, const ZVAIPathGoalBuildRoadway& modifier)
{
    if (player == nullptr) return 0;
    const std::int32_t builder = player->GetCivSpecificUnitClassID(0);
    // Only the class ID is saved, and the values are looked up again from the owner on restoring.
    // If the owner's present values are not the ones the modifier holds, the search would go on
    // under other rules, so it is not kept.
    if (builder == 0 || player->GetUnitClassUpgrade(builder) != modifier.GetUnitClass()) return 0;
    return builder;
}

} // namespace

// Fills in the search's state and its road part. The unit, destination and counts are left to the
// keep step in CollectQueuedSearches. False means the search is not to be saved, and whatever was
// already written is dropped with the caller's local.
bool ZVPathManager::CollectRoadSearch(const Node& node, ZVAIQueuedSearch& search) const
{
    const ZVPRRoadPathCompletedCallback* road = RoadOf(node);
    if (road == nullptr) return false;
    // The static cast holds because RoadOf has already tested the modifier's class with a
    // dynamic_cast.
    const auto& modifier = static_cast<const ZVAIPathGoalBuildRoadway&>(*node.mMachine->GetGoal().GetModifier());
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(road->GetPlayerNumber()));
    const std::int32_t builder = RoadBuilderClass(player, modifier);
    if (builder == 0 || !node.mMachine->CollectSuspended(search)) return false;
    search.mModifier = ZVAIQueuedSearch::kRoadModifier;
    ZVAIQueuedSearch::Road& r = search.mRoad;
    const ZVPathRequest& request = *node.mRequest;
    r.mRequestStartX = static_cast<std::int32_t>(request.mStart.x);
    r.mRequestStartY = static_cast<std::int32_t>(request.mStart.y);
    r.mRequestDestinationX = static_cast<std::int32_t>(request.mDestination.x);
    r.mRequestDestinationY = static_cast<std::int32_t>(request.mDestination.y);
    r.mTownID = road->GetTownID();
    r.mPlayerNumber = road->GetPlayerNumber();
    r.mBuilderClass = builder;
    const ZVTRoadConstructionPackage& package = road->GetPackage();
    r.mBuildingID = package.mBuildingID;
    r.mRequestTime = package.mRequestTime;
    for (int i = 0; i < 3; ++i) {
        r.mBuildingPosition[i] = package.mBuildingPosition[i];
        r.mHubPosition[i] = package.mHubPosition[i];
    }
    return true;
}

// Goes through the tile queue and saves the searches that can be rebuilt: roads with their
// request, and searches without a request that carry either no modifier or the sea one.
void ZVPathManager::CollectQueuedSearches(std::vector<ZVAIQueuedSearch>& searches) const
{
    searches.clear();
    // What every kept search carries of its queue entry.
    const auto keep = [&searches](const Node& node, ZVAIQueuedSearch& search) {
        search.mUnitID = node.mUnit->GetID();
        search.mDestinationX = static_cast<std::int32_t>(node.mDestination.x);
        search.mDestinationY = static_cast<std::int32_t>(node.mDestination.y);
        search.mModifierTag = node.mModifierTag;
        search.mQueuedCount = node.mQueuedCount;
        searches.push_back(std::move(search));
    };
    for (const Node& node : mTileQueue) {
        if (node.mUnit == nullptr || node.mAutoRequest != nullptr || node.mMachine == nullptr) continue;
        if (node.mRequest != nullptr) {
            // Of the searches with a request only a town's road is kept.
            ZVAIQueuedSearch search;
            if (CollectRoadSearch(node, search)) keep(node, search);
            continue;
        }
        // Of the modifiers only a water unit's sea rules are kept.
        const ZVAIPathGoalModifier* modifier = node.mMachine->GetGoal().GetModifier();
        const auto* sea = dynamic_cast<const ZVAIPathGoalModifierSea*>(modifier);
        // A null modifier passes as a plain search. One that is set but is not the sea kind has
        // state the save has no room for, so its search is left out.
        if (modifier != nullptr && sea == nullptr) continue;
        ZVAIQueuedSearch search;
        if (!node.mMachine->CollectSuspended(search)) continue;
        if (sea != nullptr) {
            search.mModifier = ZVAIQueuedSearch::kSeaModifier;
            search.mProbeRadius = sea->GetProbeRadius();
        }
        keep(node, search);
    }
}

// Puts saved tile searches back in their saved order, which is also the order in which
// UpdateTileQueue will serve them. Returns the number taken; an entry that does not fit is
// skipped.
std::size_t ZVPathManager::RestoreQueuedSearches(const std::vector<ZVAIQueuedSearch>& searches)
{
    if (mTerrainView == nullptr) return 0;
    const UnitLookup lookup = mUnitLookup != nullptr ? mUnitLookup : &WorldUnit;
    std::size_t restored = 0;
    for (const ZVAIQueuedSearch& search : searches) {
        ZVComplexUnit* unit = lookup(search.mUnitID);
        // Roads are handled before the checks on the unit, because a refused road still has
        // something to do: its town is told to ask again. The unit may be null here, and
        // RestoreRoadSearch tests for that.
        if (search.mModifier == ZVAIQueuedSearch::kRoadModifier) {
            if (RestoreRoadSearch(search, unit)) {
                ++restored;
            } else if (ZVTown* town = RoadTown(search.mRoad)) {
                // The town asks for that road again.
                town->RequeueRoad(search.mRoad.mBuildingID);
            }
            continue;
        }
        // A water search goes on with its sea rules, a land search without
        // any: another form is refused.
        const bool water = search.mPathfinderType == kWaterMovement;
        // The unit must still move the way the search was made for, and must have no other tile
        // search: CancelUnitRequests removes one node per unit and would leave a second behind.
        // The probe radius is checked for land searches too, so each saved search has to carry 1
        // or 2.
        if (unit == nullptr || !HasNoQueuedTileSearch(unit) || search.mPathfinderType != GetMovementKind(unit) ||
            search.mModifier != (water ? ZVAIQueuedSearch::kSeaModifier : ZVAIQueuedSearch::kNoModifier) ||
            search.mProbeRadius < 1 || search.mProbeRadius > 2)
            continue;
        Node node;
        node.mMachine = AcquireTileMachine(*mTerrainView, search.mPathfinderType);
        ZVAIPathGoalModifierSea* sea = nullptr;
        if (water) {
            const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
            // Made before the search is restored, since RestoreSuspended takes the modifier as an
            // argument. A land search passes null there.
            sea = new ZVAIPathGoalModifierSea(mTerrainView, analysis);
            sea->SetUnit(unit);
        }
        const bool fits = node.mMachine->RestoreSuspended(search, unit, sea);
        if (sea != nullptr) {
            // Set after RestoreSuspended, so the saved radius is the one that stands when the
            // search goes on.
            sea->SetProbeRadius(search.mProbeRadius);
            sea->Dereference();  // the goal holds it
        }
        if (!fits) {
            ReleaseTileMachine(std::move(node.mMachine));
            continue;
        }
        unit->Reference();
        node.mUnit = unit;
        node.mDestination = U2DPoint<long>(search.mDestinationX, search.mDestinationY);
        node.mModifierTag = search.mModifierTag;
        node.mQueuedCount = search.mQueuedCount;
        mTileQueue.push_back(std::move(node));
        ++restored;
    }
    return restored;
}

// Null when the player is not a ZVPlayer, and otherwise whatever the player answers for that town
// ID. Callers test for null before using the town.
ZVTown* ZVPathManager::RoadTown(const ZVAIQueuedSearch::Road& road)
{
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(road.mPlayerNumber));
    return player != nullptr ? player->GetTownByID(road.mTownID) : nullptr;
}

// Rebuilds a road's modifier, completion and request around the saved search. Each test that can
// refuse comes before the node is queued, so false means the queue is unchanged and the caller can
// ask the town for the road afresh.
bool ZVPathManager::RestoreRoadSearch(const ZVAIQueuedSearch& search, ZVComplexUnit* building)
{
    const ZVAIQueuedSearch::Road& r = search.mRoad;
    // The building the road leads from, still waiting for no other search
    // of its own, on land; the town that keeps the road under way; the
    // owner's values of the road builder's class.
    ZVTown* town = RoadTown(r);
    if (building == nullptr || town == nullptr || r.mBuildingID != search.mUnitID || !HasNoQueuedTileSearch(building) ||
        search.mPathfinderType != kLandMovement || search.mPathfinderType != GetMovementKind(building))
        return false;
    const std::vector<ZVTRoadConstructionPackage>& packages = town->GetRoadPackages();
    // The town's own list decides whether the road is still wanted; a package that is gone from it
    // means there is nothing to go on with.
    const auto stored = std::find_if(packages.begin(), packages.end(), [&](const ZVTRoadConstructionPackage& p) {
        return p.mBuildingID == r.mBuildingID;
    });
    const ZVPlayer* owner = town->GetPlayer();
    const ZVUnitClassUpgrade* upgrade =
        owner != nullptr && r.mBuilderClass != 0 ? owner->GetUnitClassUpgrade(r.mBuilderClass) : nullptr;
    // Without the owner's upgraded values the modifier cannot be built. The player number is
    // compared as well, so the completion is not made out for someone other than the town's
    // present owner.
    if (stored == packages.end() || upgrade == nullptr || owner->GetPlayerNumber() != r.mPlayerNumber) return false;

    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    auto* modifier = new ZVAIPathGoalBuildRoadway(mTerrainView, analysis, upgrade);
    Node node;
    node.mMachine = AcquireTileMachine(*mTerrainView, search.mPathfinderType);
    const bool fits = node.mMachine->RestoreSuspended(search, building, modifier);
    if (!fits) {
        // Up to here this function holds the reference from new, so it must be given up on the way
        // out.
        modifier->Dereference();
        ReleaseTileMachine(std::move(node.mMachine));
        return false;
    }
    // The request as the town made it: the road's trip, its completion and
    // the modifier of its bounded searches (the search's own).
    ZVTRoadConstructionPackage package;
    package.mBuildingID = r.mBuildingID;
    package.mRequestTime = r.mRequestTime;
    for (int i = 0; i < 3; ++i) {
        package.mBuildingPosition[i] = r.mBuildingPosition[i];
        package.mHubPosition[i] = r.mHubPosition[i];
    }
    auto* completion = new ZVPRRoadPathCompletedCallback(package, r.mTownID, r.mPlayerNumber);
    auto* request = new ZVPathRequest(U2DPoint<long>(r.mRequestStartX, r.mRequestStartY),
                                      U2DPoint<long>(r.mRequestDestinationX, r.mRequestDestinationY));
    request->SetUnit(building);
    // The same object as the goal's modifier, as RoadOf requires if the road is to be saved again.
    // DeliverPathReconnected also takes it from the request for its joining search.
    request->SetBoundedModifier(modifier);
    request->SetInformation(completion);
    request->mDone = false;
    completion->Dereference();  // the request holds it
    modifier->Dereference();    // the goal and the request hold it
    building->Reference();
    node.mUnit = building;
    // Passes on the reference from new without taking another. Nobody outside holds this request,
    // so it goes away in FreeNode, after the completion has been told of the path.
    node.mRequest = request;  // the queue's reference
    node.mDestination = U2DPoint<long>(search.mDestinationX, search.mDestinationY);
    node.mModifierTag = search.mModifierTag;
    node.mQueuedCount = search.mQueuedCount;
    mTileQueue.push_back(std::move(node));
    return true;
}

// Replaces the request history and the repeat table rather than adding to them. The queued
// searches in the same state are not touched here; they have restore methods of their own.
void ZVPathManager::RestoreHistory(const ZVAISubSectorState& state)
{
    mRecentRequests.clear();
    for (const ZVAISubSectorState::Request& r : state.mRecentRequests)
        mRecentRequests.push_back(RecentRequest{U2DPoint<long>(r.mX, r.mY), r.mUnitID, r.mTimeMs});
    ClearRepeatTable();
    for (const ZVAISubSectorState::Repeat& r : state.mRepeats)
        mRepeatTable[r.mUnitID][U2DPoint<long>(r.mX, r.mY)] = r.mCount;
    mNextHistoryPass = state.mNextHistoryPass;
    mNextStuckPass = state.mNextStuckPass;
    // Going on from the saved number keeps new requests from taking an ID that a restored one
    // still bears.
    mNextAutoRequestID = state.mNextAutoRequestID;
}

// Reset comes first because it destroys the machines in the queues and pools; the node pool is
// released only once those searches are gone.
void ZVPathManager::Shutdown()
{
    Reset();
    ZVAIAStarNode::ReleasePool();
}

// Holds both coordinates to the map's width, so the map is taken to be square. On a map 200 wide,
// (-3, 250) becomes (0, 199). The max keeps the upper limit from falling below 0, which std::clamp
// does not allow.
U2DPoint<long> ZVPathManager::Clamp(const ZVAITerrainView& map, const U2DPoint<long>& p)
{
    const long last = std::max(map.GetWidth() - 1, 0L);
    return U2DPoint<long>(std::clamp(p.x, 0L, last), std::clamp(p.y, 0L, last));
}

// The arguments go in as top, left, right, bottom, with top as the larger y. For centre (10, 195),
// half 26 and last 199 the box runs from x 0 to 36 and from y 169 to 199.
U2DRectangle<long> ZVPathManager::BoxAround(const U2DPoint<long>& c, long half, long last)
{
    return U2DRectangle<long>(std::min(c.y + half, last), std::max(c.x - half, 0L), std::min(c.x + half, last),
                              std::max(c.y - half, 0L));
}

// The cap is the distance times a factor that depends on its range: 10 tiles give 3750, 50 give
// 7000 and 100 give 14500. Across continents the factor is 40 whatever the distance, so 10 tiles
// give 400. The result is 0 when start and destination coincide, and callers raise it to 1.
long ZVPathManager::ComputeTileSearchCap(const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                         bool acrossContinents, float factor)
{
    const long d = start.Distance(destination);
    long m = d <= 15 ? 375 : d <= 80 ? 140 : 145;
    if (acrossContinents) m = 40;
    long cap = d * m;
    // A factor of 0 leaves the cap as it is, just as 1 does. Otherwise the product is rounded to
    // the nearest whole number: 3750 times 1.5 gives 5625.
    if (factor != 1.0f && factor != 0.0f)
        cap = static_cast<long>(std::floor(static_cast<float>(static_cast<float>(cap) * factor) + 0.5f));
    return cap;
}

// Combines the load of the queue with the distance in x plus y steps. With 3 searches queued, 20
// steps give 7 + 20 = 27, but 50 steps are first divided down to 2 and give 9. The queue's share
// rises from 4 to 14 at ten searches and is 11 beyond that.
long ZVPathManager::ComputeBoundedCap(const U2DPoint<long>& start, const U2DPoint<long>& destination, std::size_t queued)
{
    long d = std::labs(start.x - destination.x) + std::labs(start.y - destination.y);
    if (d > 20) d /= 20;
    const long q = static_cast<long>(queued);
    return (q <= 10 ? q + 4 : 11) + d;
}

// One terrain test decides: a unit that can cross terrain type 1 searches as water, even if it can
// cross type 0 as well. No unit or no class means land.
std::uint32_t ZVPathManager::GetMovementKind(const ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->GetClass() == nullptr) return kLandMovement;
    return unit->GetClass()->CanTraverseTerrainType(unit, 1) ? kWaterMovement : kLandMovement;
}

// Works out a cap and returns it; despite the name nothing is stored, and the caller passes the
// value on to its machine.
long ZVPathManager::SetTileSearchCap(ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                     float factor) const
{
    bool across = false;
    if (unit != nullptr && unit->GetClass() != nullptr && mAnalysis != nullptr) {
        const ZVUnitClass* c = unit->GetClass();
        // A unit that can cross both terrain types is not held back by continents, so its cap is
        // not lowered. The test is also left out when mAnalysis is null.
        if (!(c->CanTraverseTerrainType(unit, 0) && c->CanTraverseTerrainType(unit, 1)))
            across = mAnalysis->GetContinentAt(start.x, start.y) != mAnalysis->GetContinentAt(destination.x, destination.y);
    }
    // At least 1, so that a search from a tile to itself still has a cap.
    return std::max(ComputeTileSearchCap(start, destination, across, factor), 1L);
}

// ---------------------------------------------------------------- machines

namespace {

// The pooled machines: the oldest free one that suits, else a new one; a
// machine given back is reset and kept while the pool has room.
template <class Machine, class Suits, class Make>
std::unique_ptr<Machine> TakePooled(std::deque<std::unique_ptr<Machine>>& pool, Suits suits, Make make)
{
    std::unique_ptr<Machine> machine;
    if (!pool.empty()) {
        machine = std::move(pool.front());
        pool.pop_front();
        // Only the front machine is looked at. One that does not suit is destroyed rather than put
        // back, so machines of an earlier map disappear from the pool one request at a time.
        if (!suits(*machine)) machine.reset();
    }
    if (!machine) machine = make();
    return machine;
}

// Resets the machine before storing it, so it does not sit in the pool with its last search. When
// the pool already holds room machines, this one is destroyed as the function returns.
template <class Machine>
void GivePooled(std::deque<std::unique_ptr<Machine>>& pool, std::unique_ptr<Machine> machine, std::size_t room)
{
    machine->Reset();
    machine->Abort();
    if (pool.size() < room) pool.push_back(std::move(machine));
}

} // namespace

// A machine is bound to the map view it was built with, so a pooled one suits only if it has the
// very same view, compared by address.
std::unique_ptr<ZVPathTileMachine> ZVPathManager::AcquireTileMachine(const ZVAITerrainView& map, std::uint32_t kind)
{
    auto machine = TakePooled(
        mFreeTileMachines, [&](const ZVPathTileMachine& m) { return m.GetMap() == &map; },
        [&] { return std::make_unique<ZVPathTileMachine>(1, &map); });
    // Set each time, because a pooled machine may last have searched for the other kind of
    // movement.
    machine->SetPathfinderType(kind);
    return machine;
}

void ZVPathManager::ReleaseTileMachine(std::unique_ptr<ZVPathTileMachine> machine)
{
    GivePooled(mFreeTileMachines, std::move(machine), kMaximumFreeTileMachines);
}

std::unique_ptr<ZVAIAStarPathGraphMachine> ZVPathManager::AcquireGraphMachine(std::uint32_t objects)
{
    auto machine = TakePooled(
        mFreeGraphMachines, [](const ZVAIAStarPathGraphMachine&) { return true; },
        [] { return std::make_unique<ZVAIAStarPathGraphMachine>(kLandMovement); });
    // Set each time as well, since a pooled machine may have been sized for another sub-sector
    // table.
    machine->SetObjectCount(objects);
    return machine;
}

void ZVPathManager::ReleaseGraphMachine(std::unique_ptr<ZVAIAStarPathGraphMachine> machine)
{
    GivePooled(mFreeGraphMachines, std::move(machine), kMaximumFreeGraphMachines);
}

// Hands out the single machine that the bounded searches share, building a new one when the map
// view differs. It aborts whatever the machine was doing, so results of an earlier bounded search
// must have been read by now, and callers must not hold two such searches at once.
ZVPathBoundedMachine& ZVPathManager::PrepareBoundedMachine(const ZVAITerrainView& map)
{
    if (!mBoundedMachine || mBoundedMachine->GetMap() != &map) {
        mBoundedMachine = std::make_unique<ZVPathBoundedMachine>(4, &map);
        // Done only when the machine is built. Code that calls Reset on it therefore sets this
        // again for the next user.
        mBoundedMachine->SetNoCornerCutting(true);
    }
    mBoundedMachine->Abort();
    return *mBoundedMachine;
}

// Gives back what a node owns. The machines go first, while the unit and request that their goals
// may refer to are still held. Pointers are left null, so freeing a node twice has no further
// effect.
void ZVPathManager::FreeNode(Node& node)
{
    if (node.mMachine) ReleaseTileMachine(std::move(node.mMachine));
    if (node.mGraphMachine) ReleaseGraphMachine(std::move(node.mGraphMachine));
    ReleaseUnit(node.mUnit);
    Release(node.mRequest);
    Release(node.mAutoRequest);
}

// Gives the goal the sea rules, in place of any modifier set before. The bounded machine takes a
// class of its own, hence the flag. Callers use it for water movement only.
void ZVPathManager::AttachSea(ZVAIAStarPathfindingGoalBase& goal, const ZVAITerrainView& map, ZVComplexUnit* unit,
                              bool bounded) const
{
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    ZVAIPathGoalModifierBase* sea = bounded ? static_cast<ZVAIPathGoalModifierBase*>(new ZVAIBPGModifierSea(&map, analysis))
                                            : new ZVAIPathGoalModifierSea(&map, analysis);
    sea->SetUnit(unit);
    goal.SetModifier(sea);
    sea->Dereference();  // the goal holds it
}

// ---------------------------------------------------------------- unit requests

void ZVPathManager::RecordRequest(const ZVComplexUnit* unit, const U2DPoint<long>& destination)
{
    // Requests of a human player's units are left out of the history, except for player 0's. Units
    // whose owner is not a ZVPlayer are recorded.
    if (const auto* owner = dynamic_cast<const ZVPlayer*>(unit->GetOwner()))
        if (owner->IsHuman() && owner->GetPlayerNumber() != 0) return;
    // Newest at the front: CountRepeatedRequests and SetGraphSearchCap stop at the first entry
    // that is too old and would miss entries in any other order.
    mRecentRequests.push_front(RecentRequest{destination, unit->GetID(), NowMs()});
}

// Finds a unit's path in up to three stages: a route over sub-sectors if asked for, a short
// bounded search that gets the unit moving, and a full tile search from where that one ended. The
// request returned is null unless makeRequest is set, and its first reference belongs to the
// caller. It may already be done on return, since short searches are delivered inside the call.
ZVPathRequest* ZVPathManager::RequestPath(ZVComplexUnit* unit, const U2DPoint<long>& start,
                                          const U2DPoint<long>& destination, bool immediate,
                                          ZVAIGraphPathGoalModifierBase* graphModifier,
                                          ZVAIPathGoalModifier* boundedModifier, ZVAIPathGoalModifier* tileModifier,
                                          ZVPathRequestInformationBase* information, long cap, bool useGraph,
                                          bool limitImmediate, bool makeRequest, float capFactor)
{
    ZVPathRequest* request = nullptr;
    if (makeRequest) {
        request = new ZVPathRequest(start, destination);
        request->SetUnit(unit);
        request->SetBoundedModifier(boundedModifier);
        request->SetInformation(information);
    }
    // Without a unit, a map or a start on the map nothing is searched, and the request goes back
    // just as it was made.
    if (unit == nullptr || mTerrainView == nullptr || start.x == kOffMap || start.y == kOffMap) return request;
    const ZVAITerrainView& map = *mTerrainView;
    U2DPoint<long> from = Clamp(map, start);
    U2DPoint<long> to = Clamp(map, destination);

    bool graphQueued = false;
    if (useGraph) {
        const std::int32_t player =
            unit->GetOwner() != nullptr ? static_cast<std::int32_t>(unit->GetOwner()->GetPlayerNumber()) : 0;
        // True means that the route search is still waiting. When it finishes inside the call, its
        // waypoint goals are already with the unit, which is why the front goal is read next.
        graphQueued = RequestGraphPath(unit, from, to, player, kLandMovement, -1, graphModifier, immediate);
        const ZVUnitGoal* front = unit->GetFrontGoal(0);
        if (!graphQueued && front != nullptr && front->GetType() == kzvGoalLocation && front->IsAutoWaypoint()) {
            // The route's first waypoint goal is where the tile search goes.
            GE3DPoint point;
            front->GetTargetPoint(point);
            to = U2DPoint<long>(static_cast<long>(point.GetX()), static_cast<long>(point.GetY()));
        }
        // A unit that still has waypoints goes on along them, so no tile search is started for it
        // here.
        if (!unit->mWaypoints.empty()) return request;
    }

    const std::uint32_t kind = GetMovementKind(unit);
    ++unit->mPathRequestCount;
    // Recorded only now, after the route search has set its cap, so SetGraphSearchCap compares
    // against earlier requests and not against this one. The destination noted is the route's
    // first waypoint if there is one.
    RecordRequest(unit, to);
    // Drops the unit's older tile search, so that its path cannot arrive over the new one. False
    // spares the route search that may have been queued just above.
    CancelUnitRequests(unit, false);

    // An immediate request needs no short search, as the full one below runs to its end at once.
    // With limitImmediate set, a unit that has 7 or more waypoints has enough to walk in the
    // meantime.
    if (!immediate && !(limitImmediate && unit->mWaypoints.size() >= 7)) {
        // Goes in as the wanted destination and comes back as the place the short search ended,
        // from where the full search carries on.
        U2DPoint<long> ended = to;
        const bool partial = TryBoundedPath(unit, map, kind, from, ended, boundedModifier, request);
        if (partial) return request;
        from = ended;
    }
    // With the route still being searched, the short path has to do for now. FinishGraphSearch
    // asks for the tile path once the first waypoint is known.
    if (graphQueued) return request;

    Node node;
    if (request != nullptr) {
        // The caller's reference and the node's are separate, so either may give up the request
        // first.
        request->Reference();  // the node's
        request->mDone = false;
        node.mRequest = request;
    }
    node.mMachine = AcquireTileMachine(map, kind);
    ZVPathTileMachine& m = *node.mMachine;
    m.Abort();
    if (kind == kWaterMovement) AttachSea(m.GetGoal(), map, unit, false);
    // -1 lets FindPath run to its end in one go; otherwise it stops after a first slice and the
    // queue takes over.
    m.SetRevsPerUpdate(immediate ? -1 : kFirstRevsPerUpdate);
    // A cap below 1 means that the caller leaves the choice to the distance.
    m.SetTileCap(cap >= 1 ? cap : SetTileSearchCap(unit, from, to, capFactor));
    unit->Reference();
    node.mUnit = unit;
    node.mDestination = to;
    m.SetStart(from);
    m.SetDestination(to);
    m.SetNoCornerCutting(true);
    m.GetGoal().SetUnit(unit);
    // Set after AttachSea, so a caller's own modifier takes the place of the sea rules.
    if (tileModifier != nullptr) m.GetGoal().SetModifier(tileModifier);
    m.FindPath();
    node.mQueuedCount = 1;
    // A search that ended in its first step is delivered here and does not enter the queue, so the
    // unit can have its path before RequestPath returns.
    if (m.GetInProgress()) {
        mTileQueue.push_back(std::move(node));
    } else {
        Deliver(node);
        FreeNode(node);
    }
    return request;
}

// Runs the short search and delivers its path at once. On return destination is where the search
// ended, and the result tells the caller whether the search reported a partial path, in which case
// no further search follows.
bool ZVPathManager::TryBoundedPath(ZVComplexUnit* unit, const ZVAITerrainView& map, std::uint32_t kind,
                                   const U2DPoint<long>& start, U2DPoint<long>& destination,
                                   ZVAIPathGoalModifier* modifier, ZVPathRequest* request)
{
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    // A modifier from the caller takes precedence; the sea rules are only the default for water.
    if (modifier != nullptr) {
        m.GetGoal().SetModifier(modifier);
    } else if (kind == kWaterMovement) {
        AttachSea(m.GetGoal(), map, unit, true);
    }
    m.GetGoal().SetUnit(unit);
    m.SetStart(start);
    m.SetDestination(destination);
    const long cap = ComputeBoundedCap(start, destination, mTileQueue.size());
    // One tile wider than the cap on each side. For 50 steps and 3 queued searches the cap is 9
    // and the box reaches 10 tiles out, less where the map ends.
    m.GetGoal().SetBound(BoxAround(start, cap + 1, std::max(map.GetWidth() - 1, 0L)));
    m.SetTileCap(cap);
    m.SetRevsPerUpdate(-1);
    m.FindPath();
    // What the search found is read before its delivery, whose patch search
    // reuses the machine.
    const bool partial = m.GetGoal().mPartialPath;
    // The machine can finish with another destination than the one it was given, so it is read
    // back before the delivery.
    destination = m.GetDestination();
    Node node;
    node.mUnit = unit;        // borrowed: this node is never freed
    node.mRequest = request;  // borrowed
    // The node is a stand-alone one with no machine in it; the delivery only takes the unit and
    // the request from it.
    DeliverTilePath(m, m.GetGoal().mNearestWithoutTest, partial, node, map);
    unit->mPathDelivered = 1;
    m.Reset();
    m.SetNoCornerCutting(true);
    return partial;
}

// Drops the unit's waiting tile search, and its route search if asked, without delivering
// anything. At most one node is removed from each queue, which is enough as long as a unit has no
// more than one search in each. The loop returns right after the erase because the iterator is no
// longer valid.
void ZVPathManager::CancelUnitRequests(ZVComplexUnit* unit, bool alsoGraph)
{
    if (unit == nullptr) return;
    auto drop = [this, unit](std::deque<Node>& queue) {
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (it->mUnit == unit) {
                FreeNode(*it);
                queue.erase(it);
                return;
            }
    };
    if (alsoGraph) CancelUnitGraphSearch(unit);
    drop(mTileQueue);
}

// True when a route search is waiting, with its destination filled in. GetQueuedDestination
// answers the other way round.
bool ZVPathManager::GetQueuedGraphDestination(const ZVComplexUnit* unit, U2DPoint<long>& destination) const
{
    destination = U2DPoint<long>();
    if (unit == nullptr) return false;
    for (const Node& n : mGraphQueue)
        if (n.mUnit == unit) {
            destination = n.mDestination;
            return true;
        }
    return false;
}

bool ZVPathManager::IsUnitInGraphQueue(const ZVComplexUnit* unit) const
{
    return unit != nullptr &&
           std::any_of(mGraphQueue.begin(), mGraphQueue.end(), [unit](const Node& n) { return n.mUnit == unit; });
}

// A null unit counts as having none, so callers that need a real unit must test for null
// themselves.
bool ZVPathManager::HasNoQueuedTileSearch(const ZVComplexUnit* unit) const
{
    return unit == nullptr ||
           std::none_of(mTileQueue.begin(), mTileQueue.end(), [unit](const Node& n) { return n.mUnit == unit; });
}

// Recognises a road by the tag on its request's bounded modifier. The search's own goal is not
// looked at.
bool ZVPathManager::IsRoadSearch(const Node& node)
{
    const ZVAIPathGoalModifier* modifier = node.mRequest != nullptr ? node.mRequest->GetBoundedModifier() : nullptr;
    const auto* tagged = dynamic_cast<const ZVAIPathGoalModifierBase*>(modifier);
    return tagged != nullptr && tagged->GetTag() == kzvModifierTagBuildRoadway;
}

// Returns false when a search was found and true when there is none, the reverse of
// GetQueuedGraphDestination. A caller that mixes them up would read (0, 0) as a destination.
bool ZVPathManager::GetQueuedDestination(const ZVComplexUnit* unit, U2DPoint<long>& destination) const
{
    destination = U2DPoint<long>(0, 0);
    for (const Node& n : mTileQueue)
        // A road's search runs on the building but is its town's: the town
        // keeps it and asks again after a load, so it is not the unit's own.
        if (unit != nullptr && n.mUnit == unit && !IsRoadSearch(n)) {
            destination = n.mDestination;
            return false;
        }
    return true;
}

void ZVPathManager::AddReissue(std::uint32_t unitID, const U2DPoint<long>& destination)
{
    mReissueList.push_back(Reissue{unitID, destination});
}

// Asks again for the paths noted by AddReissue, the last noted first. Entries whose unit is gone
// are dropped with the rest when the list is cleared. The suspended searches have to be restored
// before this runs, or the units would be given second ones.
void ZVPathManager::ReissueSavedRequests()
{
    const UnitLookup lookup = mUnitLookup != nullptr ? mUnitLookup : &WorldUnit;
    for (auto it = mReissueList.rbegin(); it != mReissueList.rend(); ++it) {
        ZVComplexUnit* unit = lookup(it->mUnitID);
        // A unit whose suspended search (or route search) came back with the
        // game goes on with it.
        if (unit == nullptr || !HasNoQueuedTileSearch(unit) || IsUnitInGraphQueue(unit)) continue;
        // The path is asked for from the unit's own tile, so old waypoints must go first;
        // otherwise the delivery would join the new path onto them.
        unit->ClearWaypoints();
        const ZVUnitGoal* goal = unit->GetCurrentGoal();
        const bool limit = goal != nullptr && !(goal->GetType() == kzvGoalLocation && goal->IsAutoWaypoint());
        RequestPath(unit, UnitTile(unit), it->mDestination, false, nullptr, nullptr, nullptr, nullptr, -1, false, limit, false,
                    1.0f);
    }
    mReissueList.clear();
}

// ---------------------------------------------------------------- routes

ZVAutoPathRequest* ZVPathManager::CreateAutoPathRequest(std::int32_t owner, const U2DPoint<long>& start,
                                                        const U2DPoint<long>& destination,
                                                        const std::uint8_t kinds[ZVAutoPathRequest::kKindCount],
                                                        long cap, bool immediate,
                                                        ZVAIGraphPathGoalModifierBase* modifier)
{
    // The reference from new goes to the caller, and the search takes its own if it gets as far as
    // a node. The request may be done already when it is returned.
    auto* request = new ZVAutoPathRequest();
    request->mID = mNextAutoRequestID++;
    request->mOwner = owner;
    request->mStart = start;
    request->mDestination = destination;
    // Without a kinds array each entry is set to 0, so the request does not keep unset values.
    for (int k = 0; k < ZVAutoPathRequest::kKindCount; ++k) request->mKinds[k] = kinds != nullptr ? kinds[k] : 0;
    bool queued = false;
    StartGraphSearch(nullptr, start, destination, queued, owner, request, kLandMovement, cap, modifier, immediate);
    return request;
}

// True only while the search is still queued. False covers both a route delivered inside the call
// and one that could not be started, so callers look at the unit's goals to tell them apart.
bool ZVPathManager::RequestGraphPath(ZVComplexUnit* unit, const U2DPoint<long>& start,
                                     const U2DPoint<long>& destination, std::int32_t player, std::uint32_t kind,
                                     long cap, ZVAIGraphPathGoalModifierBase* modifier, bool immediate)
{
    bool queued = false;
    StartGraphSearch(unit, start, destination, queued, player, nullptr, kind, cap, modifier, immediate);
    return queued;
}

// Starts a route search over the sub-sector graph for a unit or for a request, runs its first step
// and queues it if that was not enough. With a unit its older route search is dropped first, which
// keeps the queue to one per unit.
void ZVPathManager::StartGraphSearch(ZVComplexUnit* unit, const U2DPoint<long>& start,
                                     const U2DPoint<long>& destination, bool& queued, std::int32_t player,
                                     ZVAutoPathRequest* request, std::uint32_t /*kind*/, long cap,
                                     ZVAIGraphPathGoalModifierBase* modifier, bool immediate)
{
    queued = false;
    if (unit != nullptr) CancelUnitGraphSearch(unit);
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    U2DPoint<long> from = start, to = destination;
    if (mTerrainView != nullptr) {
        from = Clamp(*mTerrainView, start);
        to = Clamp(*mTerrainView, destination);
    }
    const ZVAIPathSubSector* a = analysis->GetPathSubSectorAt(from.x, from.y);
    const ZVAIPathSubSector* b = analysis->GetPathSubSectorAt(to.x, to.y);
    if (a == nullptr || b == nullptr || a->mSector == nullptr || b->mSector == nullptr) {
        // No route without a sub-sector at both ends: done and empty.
        if (request != nullptr) request->mDone = true;
        return;
    }
    Node node;
    // One more object than the table has entries, so that indices from 0 up to and including the
    // table size have a place.
    node.mGraphMachine = AcquireGraphMachine(static_cast<std::uint32_t>(analysis->GetPathSubSectorTableSize()) + 1);
    ZVAIAStarPathGraphMachine& m = *node.mGraphMachine;
    m.Reset();
    ZVAIAStarPathGraphGoal& goal = m.GetGoal();
    goal.SetManager(analysis);
    if (!immediate) m.SetRevsPerUpdate(kFirstRevsPerUpdate);
    if (modifier != nullptr) goal.SetModifier(modifier);
    goal.SetUnit(unit);
    goal.mPlayer = player;
    // The key is the position of the sector in its grid and the index is the sub-sector's ID.
    // Clamping the tiles above makes sure the look-up starts from a place on the map.
    m.SetStart(U2DPoint<long>(a->mSector->mXIndex, a->mSector->mYIndex), a->mID);
    m.SetDestination(U2DPoint<long>(b->mSector->mXIndex, b->mSector->mYIndex), b->mID);
    if (request != nullptr) goal.SetAllowedKinds(request->mKinds);
    // The goal's unit and allowed kinds must be in place by now, because SetGraphSearchCap asks
    // the goal for both. Setting them later would give a cap based on what the goal held before.
    m.SetTileCap(cap >= 1 ? cap : SetGraphSearchCap(m, from, to));
    if (request != nullptr) {
        request->Reference();  // the node's
        node.mAutoRequest = request;
    }
    if (unit != nullptr) {
        unit->Reference();
        node.mUnit = unit;
    }
    node.mDestination = to;
    m.FindPath();
    node.mQueuedCount = 1;
    if (m.GetInProgress()) {
        queued = true;
        mGraphQueue.push_back(std::move(node));
    } else {
        // A route finished here is delivered without the tile search that FinishGraphSearch adds,
        // since RequestPath goes on to that step itself.
        DeliverGraphRoute(node.mUnit, node.mAutoRequest, m);
        FreeNode(node);
    }
}

// Works like the tile cap but with factors of its own: 10 tiles give 2500, 50 give 3750, 100 give
// 9000 and 200 give 22000. The cap is stored in the machine as well as returned.
long ZVPathManager::SetGraphSearchCap(ZVAIAStarPathGraphMachine& machine, const U2DPoint<long>& start,
                                      const U2DPoint<long>& destination) const
{
    ZVAIAStarPathGraphGoal& goal = machine.GetGoal();
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    const ZVAIPathSubSector* s = analysis->GetPathSubSectorAt(destination.x, destination.y);
    const long d = start.Distance(destination);
    const std::uint32_t now = NowMs();
    // The last 4 seconds: at 10000 ms, requests from 6000 ms on count as recent. At 4000 ms or
    // earlier the window is the present moment, which keeps the unsigned subtraction from
    // wrapping.
    const std::uint32_t window = now > 4000 ? now - 4000 : now;
    long m = d <= 15 ? 250 : d <= 80 ? 75 : d <= 160 ? 90 : 110;
    // A destination without a sub-sector, or on a kind the goal may not enter, gets the small
    // factor 40, whatever the distance.
    if (s == nullptr || !goal.IsKindAllowed(s->mKind)) m = 40;
    // A computer player's citizen asking again for where it asked a moment
    // ago gets a small search.
    if (ZVComplexUnit* unit = goal.GetUnit()) {
        const auto* owner = dynamic_cast<const ZVPlayer*>(unit->GetOwner());
        if (owner != nullptr && !owner->IsHuman() && unit->mIsCitizen != 0) {
            for (const RecentRequest& r : mRecentRequests) {
                // The list runs from newest to oldest, so everything behind this entry is too old
                // as well.
                if (r.mTimeMs < window) break;
                if (r.mUnitID != unit->GetID()) continue;
                // Only the unit's latest request is compared, as the break below ends the loop
                // either way. A repeat over 50 tiles is cut to a cap of 150.
                if (r.mDestination == destination) m = 3;
                break;
            }
        }
    }
    const long cap = std::max(d * m, 1L);
    machine.SetTileCap(cap);
    return cap;
}

// Removes the waiting search and the node's reference to the request. The caller's own reference
// stays, and the request is not marked done.
void ZVPathManager::CancelRequest(ZVAutoPathRequest* request)
{
    for (auto it = mGraphQueue.begin(); it != mGraphQueue.end(); ++it)
        if (request != nullptr && it->mAutoRequest == request) {
            FreeNode(*it);
            mGraphQueue.erase(it);
            return;
        }
}

void ZVPathManager::CancelUnitGraphSearch(ZVComplexUnit* unit)
{
    for (auto it = mGraphQueue.begin(); it != mGraphQueue.end(); ++it)
        if (unit != nullptr && it->mUnit == unit) {
            FreeNode(*it);
            mGraphQueue.erase(it);
            return;
        }
}

// The pointer leads into the queue itself, so it must not be kept across any call that may change
// the queue.
const ZVPathManager::ZVPathManagerNode* ZVPathManager::FindQueuedTileNode(const ZVComplexUnit* unit) const
{
    for (const Node& n : mTileQueue)
        if (unit != nullptr && n.mUnit == unit) return &n;
    return nullptr;
}

void ZVPathManager::FinishUnitGraphSearch(ZVComplexUnit* unit)
{
    if (unit != nullptr) FinishQueuedGraphSearch([unit](const Node& n) { return n.mUnit == unit; });
}

void ZVPathManager::FinishAutoRequestSearch(ZVAutoPathRequest* request)
{
    if (request != nullptr) FinishQueuedGraphSearch([request](const Node& n) { return n.mAutoRequest == request; });
}

void ZVPathManager::FinishQueuedGraphSearch(const std::function<bool(const Node&)>& wanted)
{
    // The first queued search it names is run to its end at once.
    for (auto it = mGraphQueue.begin(); it != mGraphQueue.end(); ++it)
        if (wanted(*it)) {
            // Taken out of the queue before it is finished, because the delivery changes the
            // unit's goals and may start other searches; a change to the queue would upset the
            // iterator.
            Node node = std::move(*it);
            mGraphQueue.erase(it);
            // Lifts the limit per call, so that the one FindPath below carries the search to its
            // end.
            node.mGraphMachine->SetRevsPerUpdate(-1);
            node.mGraphMachine->FindPath();
            FinishGraphSearch(node);
            FreeNode(node);
            return;
        }
}

// Turns a finished search into a list of points for a request, or into waypoint goals for a unit;
// a request takes precedence. The route runs from the destination at the front to the start at the
// back. Returns whether it ends in the sub-sector that was asked for, regardless of whether
// anything was handed over.
bool ZVPathManager::DeliverGraphRoute(ZVComplexUnit* unit, ZVAutoPathRequest* request,
                                      ZVAIAStarPathGraphMachine& machine)
{
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    std::vector<long> ids;
    machine.GetPathIndices(ids);
    // Entries without a sub-sector are dropped.
    std::vector<const ZVAIPathSubSector*> route;
    for (long id : ids)
        if (id > 0)
            if (const ZVAIPathSubSector* s = analysis->GetPathSubSector(static_cast<std::uint32_t>(id))) route.push_back(s);
    const bool arrived = !route.empty() && route.front()->mID == machine.GetGoal().mDestinationIndex;
    if (request != nullptr) {
        request->mRoute.clear();
        std::int32_t length = 0;
        if (!route.empty()) {
            // The request's points go the other way round, from the start to the destination, so
            // the back of the route comes first and the loop below counts down to 0.
            const U2DPoint<long> first = route.back()->mCentre;
            request->mRoute.push_back(first);
            if (const ZVAIPathSubSector* s =
                    analysis->GetPathSubSector(static_cast<std::uint32_t>(machine.GetGoal().mStartIndex)))
                length = static_cast<std::int32_t>(std::labs(s->mCentre.x - first.x) + std::labs(s->mCentre.y - first.y));
            for (std::size_t i = route.size() - 1; i-- > 0;) {
                const U2DPoint<long> c = route[i]->mCentre;
                request->mRoute.push_back(c);
                length += static_cast<std::int32_t>(std::labs(first.x - c.x) + std::labs(first.y - c.y));
            }
        }
        request->mRouteLength = length;
        request->mDone = true;
        return arrived;
    }
    if (unit == nullptr) return arrived;
    ZVUnitGoal* current = unit->GetCurrentGoal();
    if (current != nullptr) current->SetPathDone(true);  // the route is planned
    auto* location = dynamic_cast<ZVUGLocation*>(current);
    // A location order passes its forced-move flag on to the waypoints; without a location order
    // they are made with the flag on.
    const bool inherited = location != nullptr ? location->mIsForcedMove != 0 : true;
    // An attack the unit took up without a command stays at the front, and the waypoints are
    // placed behind it.
    const bool behindAttack = location == nullptr && current != nullptr && current->GetType() == kzvGoalAttackUnit &&
                              !current->IsCommanded();
    ZVGoalQueueContainer* queue = unit->GetGoalQueue(0);
    if (queue == nullptr) return arrived;
    if (behindAttack) {
        // With nothing queued behind the attack there is no place the waypoints would lead to.
        if (queue->GetSize() <= 1) return arrived;
    } else {
        // The last goal must be a real order. If the queue is empty or already ends in a route
        // waypoint, no more are added.
        const ZVUnitGoal* last = queue->IsEmpty() ? nullptr : queue->GetAt(queue->GetSize() - 1);
        if (last == nullptr || (last->GetType() == kzvGoalLocation && last->IsAutoWaypoint())) return arrived;
    }
    if (route.size() < 2 || !IsOnMap(unit)) return arrived;
    const bool commanded = current != nullptr && current->IsCommanded();
    bool assigned = false;
    // The two entries nearest the start are skipped: the unit is there.
    for (std::size_t i = 0; i + 2 < route.size(); ++i) {
        const U2DPoint<long> c = route[i]->mCentre;
        auto* waypoint = new ZVUGLocation(float(c.x), float(c.y), 0.0f, commanded, inherited, false, 0.0f, true, 0,
                                          false, false, false);
        if (behindAttack) {
            // Each waypoint is put at position 1 and pushes the earlier ones back. The loop begins
            // at the destination, so for a route D, C, B, A, S the queue ends up as attack, B, C,
            // D and is walked in the right order.
            queue->InsertAt(1, waypoint);
            unit->RefreshGoalPointers();
        } else {
            unit->AssignGoal(waypoint, true, 0);
            assigned = true;
        }
    }
    unit->RefreshGoalPointers();
    // Only when goals were assigned directly. A unit with waypoints behind its attack keeps its
    // state and goes on with the attack.
    if (assigned) unit->SetState(kMoveGoalsState);
    return arrived;
}

// Delivers the route and then asks for the tile path to its first waypoint. A search for a request
// has no unit and ends after the delivery.
void ZVPathManager::FinishGraphSearch(Node& node)
{
    if (!node.mGraphMachine) return;
    DeliverGraphRoute(node.mUnit, node.mAutoRequest, *node.mGraphMachine);
    ZVComplexUnit* unit = node.mUnit;
    const ZVUnitGoal* front = unit != nullptr ? unit->GetFrontGoal(0) : nullptr;
    if (front == nullptr || front->GetType() != kzvGoalLocation || !front->IsAutoWaypoint() || !IsOnMap(unit)) return;
    GE3DPoint point;
    front->GetTargetPoint(point);
    // The route replaces the way the unit was on, so what is left of it is cleared and the new
    // path begins at the unit's tile. The request is made without a graph search; another one
    // would lead back here.
    unit->ClearWaypoints();
    RequestPath(unit, UnitTile(unit), TileOf(point), false, nullptr, nullptr, nullptr, nullptr, -1, false, false, false,
                1.0f);
}

// ---------------------------------------------------------------- per tick

void ZVPathManager::Update()
{
    // Routes are served before tiles, so that a tile search asked for by a route finished in this
    // tick can run in the same tick. The two tick records are filled by the tile queue alone.
    mLastTickRevs = 0;
    mLastTickLimits.clear();
    if (!mGraphQueue.empty()) UpdateGraphQueue();
    if (!mTileQueue.empty()) UpdateTileQueue();
    if (mAnalysisPending) UpdateContinentAnalysis();
}

// Gives the waiting searches their turns, the front one first; an unfinished one goes to the back,
// so that no long search holds up the others.
void ZVPathManager::UpdateTileQueue()
{
    std::int32_t budget = 0;
    // The budget is checked before a turn and not during it, so a tick can go over by what the
    // last turn spends. With budget to spare, the same search may get several turns in one tick.
    while (!mTileQueue.empty() && budget < kTickBudget) {
        // The node leaves the queue before anything is done with it.
        Node node = std::move(mTileQueue.front());
        mTileQueue.pop_front();
        ZVPathTileMachine& m = *node.mMachine;
        mLastTickLimits.push_back(m.GetRevsPerUpdate());
        const std::int32_t before = m.GetRevsCompleted();
        m.FindPath();
        ++node.mQueuedCount;
        const std::int32_t spent = m.GetRevsCompleted() - before;
        budget += spent;
        mLastTickRevs += spent;
        if (m.GetInProgress()) {
            const long k = m.GetRevsPerUpdate();
            // Each turn raises the search's limit by one step until it reaches kTickBudget, so a
            // search that has waited long gets larger slices. A negative limit, which means no
            // limit, is left alone.
            if (k >= 0 && k < kTickBudget) m.SetRevsPerUpdate(k + 1);
            mTileQueue.push_back(std::move(node));
        } else {
            Deliver(node);
            FreeNode(node);
        }
    }
    // Both passes hang on this method, so they come round only in ticks that found a tile search
    // waiting. The repeats are counted first, which lets the stuck pass see the newest counts when
    // both fall due together.
    const std::uint32_t now = NowMs();
    if (mNextHistoryPass <= now) {
        if (!mRecentRequests.empty()) CountRepeatedRequests(now);
        mNextHistoryPass = now + 10000;
    }
    if (mNextStuckPass <= now) {
        if (!mRepeatTable.empty()) ReportStuckUnits();
        mNextStuckPass = now + 30000;
    }
}

// Same turns and growing limits as the tile queue, with a budget of its own. Finished searches go
// through FinishGraphSearch, which may add to the tile queue.
void ZVPathManager::UpdateGraphQueue()
{
    std::int32_t budget = 0;
    while (!mGraphQueue.empty() && budget < kTickBudget) {
        Node node = std::move(mGraphQueue.front());
        mGraphQueue.pop_front();
        ZVAIAStarPathGraphMachine& m = *node.mGraphMachine;
        const std::int32_t before = m.GetRevsCompleted();
        m.FindPath();
        ++node.mQueuedCount;
        budget += m.GetRevsCompleted() - before;
        if (m.GetInProgress()) {
            const long k = m.GetRevsPerUpdate();
            if (k >= 0 && k < kTickBudget) m.SetRevsPerUpdate(k + 1);
            mGraphQueue.push_back(std::move(node));
        } else {
            FinishGraphSearch(node);
            FreeNode(node);
        }
    }
}

// ---------------------------------------------------------------- upkeep

void ZVPathManager::CountRepeatedRequests(std::uint32_t nowMs)
{
    // While the history is suspended the entries are thrown away, so that they are not counted as
    // repeats later.
    if (mHistorySuspended) {
        mRecentRequests.clear();
        return;
    }
    // The last 5.5 seconds: at 20000 ms, requests made after 14500 ms are counted. As the passes
    // are 10 seconds apart, a request does not count in two of them.
    const std::uint32_t cutoff = nowMs > 5500 ? nowMs - 5500 : nowMs;
    struct Count {
        std::uint32_t mUnitID;
        U2DPoint<long> mDestination;
        std::uint32_t mCount;
    };
    std::vector<Count> counts;
    for (auto it = mRecentRequests.begin(); it != mRecentRequests.end(); ++it) {
        if (it->mTimeMs <= cutoff) {
            // From the first old entry on the rest is older still and is erased in one go, which
            // also keeps the list from growing without end. The erase ends the loop, as the
            // iterator is no longer valid.
            mRecentRequests.erase(it, mRecentRequests.end());
            break;
        }
        auto found = std::find_if(counts.begin(), counts.end(), [&](const Count& c) {
            return c.mUnitID == it->mUnitID && c.mDestination == it->mDestination;
        });
        if (found != counts.end()) {
            ++found->mCount;
        } else {
            counts.push_back(Count{it->mUnitID, it->mDestination, 1});
        }
    }
    for (const Count& c : counts) {
        // A destination asked for once in the window is no repeat.
        if (c.mCount <= 1) continue;
        auto& set = mRepeatTable[c.mUnitID];
        auto found = set.find(c.mDestination);
        if (found != set.end()) {
            // A known destination gains one per pass, however often it was asked for; a new one
            // starts with its full count. Six requests in one pass and a repeat in each of the
            // next two make 8, the mark at which ReportStuckUnits acts.
            ++found->second;
        } else {
            set.emplace(c.mDestination, c.mCount);
        }
    }
}

// Finds the units that asked for one destination 8 times or more, stops their searches and tells
// their owners. The list returned also holds IDs whose unit no longer exists.
std::vector<std::uint32_t> ZVPathManager::ReportStuckUnits()
{
    std::vector<std::uint32_t> stuck;
    if (mHistorySuspended) return stuck;
    for (const auto& [id, set] : mRepeatTable)
        if (std::any_of(set.begin(), set.end(), [](const auto& e) { return e.second >= 8; })) stuck.push_back(id);
    // Cleared before the owners are called, so counting starts afresh for each unit and nothing
    // the owners do can disturb the loop over the table.
    ClearRepeatTable();
    const UnitLookup lookup = mUnitLookup != nullptr ? mUnitLookup : &WorldUnit;
    for (auto it = stuck.rbegin(); it != stuck.rend(); ++it)
        if (ZVComplexUnit* unit = lookup(*it)) {
            // Both kinds of search are stopped first, so that the owner finds the unit without a
            // path still on its way.
            CancelUnitRequests(unit, true);
            if (auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner())) owner->OnUnitStuck(*unit);
        }
    return stuck;
}

void ZVPathManager::ScheduleContinentAnalysis(bool pending, bool immediate, float timeScale)
{
    // Asking again while the analysis is already pending changes nothing, so repeated calls do not
    // push the date back.
    if (pending == mAnalysisPending) return;
    // A time scale of 1 waits 10000 ms and one of 0.5 waits 5000 ms; an immediate analysis waits 1
    // ms.
    if (pending)
        mNextAnalysisStep =
            NowMs() + (immediate ? 1u : static_cast<std::uint32_t>(std::floor(timeScale * 10000.0f + 0.5f)));
    mAnalysisPending = pending;
}

void ZVPathManager::UpdateContinentAnalysis()
{
    const std::uint32_t now = NowMs();
    // Waits until the graph queue is empty, because queued routes hold indices into the analysis's
    // sub-sector table. A step that is due is put off to a later tick, not lost.
    if (mNextAnalysisStep > now || !mGraphQueue.empty()) return;
    // One slice is done per call. Without a slice function the analysis counts as finished;
    // otherwise the next slice comes 100 ms later at the earliest.
    const bool finished = mAnalysisSlice == nullptr || mAnalysisSlice();
    if (finished) {
        mAnalysisPending = false;
    } else {
        mNextAnalysisStep = now + 100;
    }
}

// Writes the sub-sectors and both queues as text, so that the states of two games can be compared
// line by line. It only reads, and the casts to int match the %d in the formats.
void ZVPathManager::DumpOutOfSynchInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const ZVAIContinentManager* analysis = mAnalysis != nullptr ? mAnalysis : &gAIContinentManager;
    std::fprintf(out, "OUT OF SYNCH DUMP: Pathfinding Information\nOUT OF SYNCH DUMP:----------------------------------\n");
    const int count = static_cast<int>(analysis->GetPathSubSectorTableSize());
    std::fprintf(out, "OUT OF SYNCH DUMP: Path SubSectors: %d\n", count);
    // Runs from the highest index down to 1 and leaves out entry 0, so the number of lines can be
    // lower than the count printed above.
    for (int i = count - 1; i >= 1; --i)
        if (const ZVAIPathSubSector* s = analysis->GetPathSubSector(static_cast<std::uint32_t>(i)))
            std::fprintf(out, "OUT OF SYNCH DUMP: PathSubSector[%d] with center point: %d,%d\n", static_cast<int>(s->mID),
                         static_cast<int>(s->mCentre.x), static_cast<int>(s->mCentre.y));
    std::fprintf(out, "OUT OF SYNCH DUMP: Paths In progress: %d\n", static_cast<int>(mTileQueue.size()));
    int i = 0;
    for (const Node& n : mTileQueue) {
        std::fprintf(out, "OUT OF SYNCH DUMP:\n");
        std::fprintf(out, "OUT OF SYNCH DUMP: Paths Queue[%d]: \n", i++);
        std::fprintf(out, "OUT OF SYNCH DUMP: Path for Unit: %d to (%d,%d) has been queued %d time.\n",
                     n.mUnit != nullptr ? static_cast<int>(n.mUnit->GetID()) : 0, static_cast<int>(n.mDestination.x),
                     static_cast<int>(n.mDestination.y), static_cast<int>(n.mQueuedCount));
        std::fprintf(out, "OUT OF SYNCH DUMP: Revs completed: %d. Tile Cap is: %d Pathfinder Type is: %d\n",
                     static_cast<int>(n.mMachine->GetRevsCompleted()), static_cast<int>(n.mMachine->GetTileCap()),
                     static_cast<int>(n.mMachine->GetPathfinderType()));
    }
    std::fprintf(out, "OUT OF SYNCH DUMP: Graphs In progress: %d\n", static_cast<int>(mGraphQueue.size()));
    i = 0;
    for (const Node& n : mGraphQueue) {
        std::fprintf(out, "OUT OF SYNCH DUMP:\n");
        std::fprintf(out, "OUT OF SYNCH DUMP: AutoPaths Queue[%d]: \n", i++);
        std::fprintf(out, "OUT OF SYNCH DUMP: AutoPath for Unit: %d to (%d,%d) has been queued %d time.\n",
                     n.mUnit != nullptr ? static_cast<int>(n.mUnit->GetID()) : 0, static_cast<int>(n.mDestination.x),
                     static_cast<int>(n.mDestination.y), static_cast<int>(n.mQueuedCount));
        std::fprintf(out, "OUT OF SYNCH DUMP: Revs completed: %d. Tile Cap is: %d\n",
                     static_cast<int>(n.mGraphMachine->GetRevsCompleted()), static_cast<int>(n.mGraphMachine->GetTileCap()));
    }
}

// ---------------------------------------------------------------- requests without a unit

ZVPathRequest* ZVPathManager::RequestPath(const ZVAITerrainView& map, const U2DPoint<long>& start,
                                          const U2DPoint<long>& destination, long capIn, float capFactor)
{
    // A request without a unit searches the map it is given, as land movement and without the
    // short search first. The caller owns the reference from new and reads the path from the
    // request once mDone is set.
    auto* request = new ZVPathRequest(start, destination);
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    Node node;
    node.mMachine = AcquireTileMachine(map, kLandMovement);
    node.mDestination = to;
    request->Reference();  // the queue's
    node.mRequest = request;
    request->mDone = false;
    ZVPathTileMachine& m = *node.mMachine;
    m.SetStart(from);
    m.SetDestination(to);
    m.SetTileCap(capIn >= 1 ? capIn : std::max(ComputeTileSearchCap(from, to, false, capFactor), 1L));
    m.SetRevsPerUpdate(kFirstRevsPerUpdate);
    // The first step runs in the request itself.
    m.FindPath();
    node.mQueuedCount = 1;
    if (m.GetInProgress()) {
        mTileQueue.push_back(std::move(node));
    } else {
        Deliver(node);
        FreeNode(node);
    }
    return request;
}

void ZVPathManager::Deliver(Node& node)
{
    if (!node.mMachine) return;
    ZVPathTileMachine& m = *node.mMachine;
    // Uses the map the machine was built for, which need not be the manager's own view when the
    // request came with a map.
    DeliverTilePath(m, m.GetGoal().mNearestWithoutTest, m.GetGoal().mPartialPath, node, *m.GetMap());
    // A unit that ran out of its first short path stopped following: with
    // its order still on, it walks on along the delivered path.
    ZVComplexUnit* unit = node.mUnit;
    if (unit != nullptr && !unit->mWaypoints.empty() && unit->mCombat.mMovePrepared == 0 &&
        unit->GetCurrentGoal() != nullptr)
        unit->mCombat.mMovePrepared = 1;
}

// ---------------------------------------------------------------- paths at once

bool ZVPathManager::FindPathNow(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                std::vector<U2DPoint<long>>& path, long cap, const U2DRectangle<long>& box,
                                ZVAIPathGoalModifier* modifier)
{
    // Searches at once and fills path with what was found, destination first. False means it ended
    // elsewhere, and path may then still hold the way to that place.
    path.clear();
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    if (modifier != nullptr) m.GetGoal().SetModifier(modifier);
    m.GetGoal().mReferencePoint = to;
    // The caller may ask for less than kBoundedCap but not for more.
    const long n = cap >= 1 ? std::min(cap, static_cast<long>(kBoundedCap)) : kBoundedCap;
    U2DRectangle<long> bound = box;
    // A box without width or height counts as not given, and that includes one whose left and
    // right are the same tile. The bound is then laid around the start, one tile beyond the cap.
    if (box.right == box.left || box.top == box.bottom) {
        bound = U2DRectangle<long>(from);
        bound.Inflate(n + 1, true);
        bound.right = std::min(bound.right, map.GetWidth() - 1);
        bound.top = std::min(bound.top, map.GetWidth() - 1);
    }
    m.GetGoal().SetBound(bound);
    m.SetStart(from);
    m.SetDestination(to);
    m.SetTileCap(n);
    m.SetRevsPerUpdate(-1);
    mReferencePoint = to;
    m.FindPath();
    m.GetPathTiles(path);
    // A modifier may have moved the goal's destination to where it ended.
    const bool reached = m.GetDestination() == to && m.GetGoal().mDestination == to;
    // The tiles and the destination have been read by now; after the reset they can no longer be
    // relied on.
    m.Reset();
    m.SetNoCornerCutting(true);
    return reached;
}

// Searches within margin tiles of the start, using margin as the cap too. Path is added to only
// when the destination was reached, so after a failure the caller still has what it passed in.
bool ZVPathManager::FindPathInBox(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                  long margin, std::vector<GE3DPoint>& path)
{
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    m.GetGoal().SetBound(BoxAround(from, margin, std::max(map.GetWidth() - 1, 0L)));
    m.SetTileCap(margin);
    m.SetStart(from);
    m.SetDestination(to);
    mReferencePoint = to;
    m.GetGoal().mReferencePoint = to;
    m.GetGoal().mInBoxSearch = true;
    m.SetRevsPerUpdate(-1);
    m.FindPath();
    std::vector<GE3DPoint> points;
    m.GetPathPoints(points);
    const bool reached = m.GetDestination() == to;
    // The machine lists points from the destination back, so they are appended in reverse and path
    // goes on in walking order.
    if (reached) path.insert(path.end(), points.rbegin(), points.rend());
    // Drops the sea rules that the overload for units may have attached, so they do not act on a
    // later search.
    m.GetGoal().ReleaseModifier();
    m.Reset();
    m.SetNoCornerCutting(true);
    return reached;
}

// The form for a unit: it adds the water rules, a cap by distance and, if wanted, the tiles the
// search looked at. As in the form without a unit, path can be filled although the result is
// false.
bool ZVPathManager::FindPathNow(ZVComplexUnit* unit, const ZVAITerrainView& map, const U2DPoint<long>& start,
                                const U2DPoint<long>& destination, const U2DRectangle<long>& box,
                                std::vector<U2DPoint<long>>& path, std::uint32_t kind, long cap,
                                ZVAIPathGoalModifier* modifier, std::vector<U2DPoint<long>>* visited)
{
    path.clear();
    if (visited != nullptr) visited->clear();
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    if (modifier != nullptr) {
        m.GetGoal().SetModifier(modifier);
    } else if (kind == kWaterMovement) {
        AttachSea(m.GetGoal(), map, unit, true);
    }
    m.GetGoal().SetUnit(unit);
    m.GetGoal().mReferencePoint = to;
    // Without a cap from the caller a unit gets one by distance, held to kBoundedCap; with no unit
    // either, kBoundedCap itself applies.
    long n = kBoundedCap;
    if (cap >= 1) {
        n = std::min(cap, static_cast<long>(kBoundedCap));
    } else if (unit != nullptr) {
        n = std::min(SetTileSearchCap(unit, from, to, 1.0f), static_cast<long>(kBoundedCap));
    }
    const long last = std::max(map.GetWidth() - 1, 0L);
    const bool empty = box.right == box.left || box.top == box.bottom;
    // A box from the caller is used as it stands, without being cut to the map; only the box made
    // here is clipped.
    m.GetGoal().SetBound(empty ? BoxAround(from, n + 1, last) : box);
    m.SetStart(from);
    m.SetDestination(to);
    m.SetTileCap(n);
    m.SetRevsPerUpdate(-1);
    mReferencePoint = to;
    m.FindPath();
    if (visited != nullptr) {
        m.GetPathTilesAndVisited(path, *visited);
    } else {
        m.GetPathTiles(path);
    }
    const bool reached = m.GetDestination() == to && m.GetGoal().mDestination == to;
    m.Reset();
    m.SetNoCornerCutting(true);
    return reached;
}

bool ZVPathManager::FindPathInBox(ZVComplexUnit* unit, const ZVAITerrainView& map, std::uint32_t kind,
                                  const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                  std::vector<GE3DPoint>& path, long margin, std::uint8_t& status)
{
    status = 0;
    // The search below prepares the same machine again. That works because the map is the same, so
    // the machine is not rebuilt, and it depends on Abort leaving the goal's modifier in place.
    if (kind == kWaterMovement) AttachSea(PrepareBoundedMachine(map).GetGoal(), map, unit, true);
    return FindPathInBox(map, start, destination, margin, path);
}

// Looks for the last waypoint whose tile the path touches and appends the ones after it. With
// waypoints A, B, C, D and a path that crosses B but not C or D, the path gains C and D. If none
// is touched, it stays as it is.
void ZVPathManager::ExtendPathWithWaypoints(std::vector<GE3DPoint>& path, const std::deque<ZVWaypoint>& waypoints)
{
    for (std::size_t i = waypoints.size(); i-- > 0;) {
        const U2DPoint<long> tile = TileOf(waypoints[i].mPoint);
        const bool onPath = std::any_of(path.rbegin(), path.rend(), [&](const GE3DPoint& p) { return TileOf(p) == tile; });
        if (!onPath) continue;
        for (std::size_t j = i + 1; j < waypoints.size(); ++j) path.push_back(waypoints[j].mPoint);
        return;
    }
}

// ---------------------------------------------------------------- delivery

void ZVPathManager::DeliverTilePath(ZVAIAStarMachineBase& machine, bool nearestWithoutTest, bool partialPath, Node& node,
                                    const ZVAITerrainView& map)
{
    // Without a unit the path goes only into the request, destination first, as the machine gives
    // it.
    if (node.mUnit == nullptr) {
        if (node.mRequest == nullptr) return;
        node.mRequest->mPath.clear();
        machine.GetPathPoints(node.mRequest->mPath);
        node.mRequest->mDone = true;
        return;
    }
    // Only a search marked nearestWithoutTest that is not partial replaces the unit's waypoints
    // outright; the rest are joined to the way it is already walking.
    if (nearestWithoutTest && !partialPath) {
        DeliverPathDirect(machine, node);
    } else {
        DeliverPathReconnected(machine, node, map);
    }
}

void ZVPathManager::DeliverPathDirect(ZVAIAStarMachineBase& machine, Node& node)
{
    ZVComplexUnit* unit = node.mUnit;
    std::vector<GE3DPoint> path;
    machine.GetPathPoints(path);
    // The front of the path is its destination end, so this adjusts the arrival point and not the
    // first step. It is done before the path is handed to the unit and the request, so both get
    // the adjusted point.
    if (!path.empty()) unit->SnapPointToGoalTarget(path.front());
    unit->SetWaypointsFromPath(path);
    if (node.mRequest != nullptr) {
        node.mRequest->mPath = path;
        node.mRequest->mDone = true;
    }
    unit->mPathDelivered = 1;
    unit->SnapLastWaypointToGoal();
}

// Joins a new path to the waypoints the unit still has. Paths here run from the destination at
// index 0 to the start at the back, while the unit's waypoints run from the next step to the last.
// Either the old waypoints are put behind the path, or a short search leads the unit straight onto
// it.
void ZVPathManager::DeliverPathReconnected(ZVAIAStarMachineBase& machine, Node& node, const ZVAITerrainView& map)
{
    ZVComplexUnit* unit = node.mUnit;
    std::vector<GE3DPoint> p;
    machine.GetPathPoints(p);
    // Path and kind are taken now, because machine can be the shared bounded machine, which the
    // joining search below uses again.
    const std::uint32_t kind = machine.GetPathfinderType();
    unit->mPathDelivered = 1;
    const U2DPoint<long> here = UnitTile(unit);

    // A path that runs back over the unit's tile is cut there.
    const std::size_t w = unit->mWaypoints.size();
    // Looks as many points into the path as the unit has waypoints: with 20 points and 3 waypoints
    // at index 17. A squared distance of up to 2 means the unit's own tile or one of the eight
    // around it.
    if (p.size() > w && w >= 1 && TileOf(p[p.size() - w]).DistanceToSquared(here) <= 2) TrimPathLoop(unit, p);

    bool plain = unit->mWaypoints.empty();
    // A path of up to 4 points is not worth a joining search if the next waypoint is right beside
    // the unit.
    if (!plain && p.size() <= 4) {
        if (p.empty()) {
            plain = true;
        } else {
            const U2DPoint<long> front = TileOf(unit->mWaypoints.front().mPoint);
            plain = std::labs(front.x - here.x) <= 1 && std::labs(front.y - here.y) <= 1;
        }
    }
    if (plain) {
        AppendUnitWaypoints(unit, p);
        if (!p.empty()) unit->SnapPointToGoalTarget(p.front());
        unit->SetWaypointsFromPath(p);
    } else {
        // A short search from the unit to a point near the path's start end
        // joins the walked part to the path.
        ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
        // Aims at the tenth point from the start, or the farthest one in a shorter path: with 30
        // points that is index 20. The path is not empty here, since an empty one has gone the
        // plain way, so k is at least 1.
        const std::size_t k = std::min<std::size_t>(p.size(), 10);
        const U2DPoint<long> pivot = TileOf(p[p.size() - k]);
        m.GetGoal().SetBound(BoxAround(here, 26, std::max(map.GetWidth() - 1, 0L)));
        // The joining piece follows the same rules as the path it joins, so the request's own
        // modifier comes before the sea rules.
        if (node.mRequest != nullptr && node.mRequest->GetBoundedModifier() != nullptr) {
            m.GetGoal().SetModifier(node.mRequest->GetBoundedModifier());
        } else if (kind == kWaterMovement) {
            AttachSea(m.GetGoal(), map, unit, true);
        }
        std::vector<GE3DPoint> q, out;
        bool spliced = false;
        if (RunPatchSearch(m, unit, here, pivot, 50)) {
            m.GetPathPoints(q);
            // The last k points of p give way to the patch, whose front must lie on the pivot's
            // tile.
            spliced = SplicePaths(p, q, &out, k);
        }
        if (!spliced && !p.empty()) {
            q.clear();
            // The search did not join at the pivot, but it may have ended on another point of the
            // path. That is looked for next, so the work is not wasted.
            m.GetPathPoints(q);
            if (q.empty()) {
                AppendUnitWaypoints(unit, p);
                unit->SetWaypointsFromPath(p);
            } else {
                // The far end of P seen from its start end: P[size - 1] down
                // to P[size - min(size, 10)].
                const U2DPoint<long> meet = TileOf(q.front());
                std::size_t j = p.size();
                for (std::size_t i = p.size(); i-- > p.size() - std::min<std::size_t>(p.size(), 10);)
                    if (TileOf(p[i]) == meet) {
                        j = i;
                        break;
                    }
                if (j == p.size()) {
                    AppendUnitWaypoints(unit, p);
                    unit->SetWaypointsFromPath(p);
                } else {
                    // The meeting point j becomes a count from the back. With 30 points and a
                    // meeting at 24, k is 6, so p keeps indices 0 to 23 and the patch follows.
                    spliced = SplicePaths(p, q, &out, p.size() - j);
                }
            }
        }
        if (spliced) {
            unit->ClearWaypoints();
            unit->SetWaypointsFromPath(out);
            // The request below should get the path the unit really walks, not the one before the
            // join.
            p = out;
        }
        m.Reset();
        m.SetNoCornerCutting(true);
    }
    if (node.mRequest != nullptr) {
        node.mRequest->mPath = p;
        node.mRequest->mDone = true;
        // Called after the path and the done mark are set, so the receiver can read both from the
        // request.
        if (ZVPathRequestInformationBase* info = node.mRequest->GetInformation()) info->OnPathCompleted(node.mRequest);
    }
    unit->SnapLastWaypointToGoal();
    if (ZVUnitGoal* goal = unit->GetCurrentGoal()) goal->OnPathArrived(unit);
}

// Runs the joining search to its end. False means that the goal has mUseNearest set afterwards;
// the path found can still be read from the machine, and the caller does so.
bool ZVPathManager::RunPatchSearch(ZVPathBoundedMachine& m, ZVComplexUnit* /*unit*/, const U2DPoint<long>& from,
                                   const U2DPoint<long>& to, long cap)
{
    m.SetTileCap(cap);
    m.SetRevsPerUpdate(-1);
    m.SetStart(from);
    m.SetDestination(to);
    m.FindPath();
    return !m.GetGoal().mUseNearest;
}

// Cuts the path where it comes back over the unit, and drops the waypoints that would have walked
// the loop. With 12 points and 3 waypoints it tests indices 11 down to 4; a match at 7 leaves 0 to
// 6. The lower bound is at least 1, so the unsigned index cannot wrap.
bool ZVPathManager::TrimPathLoop(ZVComplexUnit* unit, std::vector<GE3DPoint>& path)
{
    if (unit == nullptr || path.empty()) return false;
    const std::size_t n = std::min(unit->mWaypoints.size(), path.size());
    const U2DPoint<long> here = TileOf(unit->GetPosition3D());
    for (std::size_t i = path.size() - 1; i >= n + 1; --i)
        if (TileOf(path[i]) == here) {
            path.erase(path.begin() + static_cast<std::ptrdiff_t>(i), path.end());
            unit->ClearWaypoints();
            return true;
        }
    return false;
}

// Puts the unit's remaining waypoints behind the path, last one first, so that the whole still
// reads from the destination back to the unit. If the loop was trimmed, the waypoints are gone
// already and nothing is added.
void ZVPathManager::AppendUnitWaypoints(ZVComplexUnit* unit, std::vector<GE3DPoint>& path)
{
    if (unit == nullptr || TrimPathLoop(unit, path)) return;
    const std::deque<ZVWaypoint>& w = unit->mWaypoints;
    if (!path.empty() && !w.empty()) {
        // The last waypoint is left out when it lies on the tile where the path begins, so the
        // unit does not step there twice. For a path D, E, C and waypoints A, B, C the result is
        // D, E, C, B, A.
        if (TileOf(w.back().mPoint) != TileOf(path.back())) path.push_back(w.back().mPoint);
        for (std::size_t i = w.size() - 1; i-- > 0;) path.push_back(w[i].mPoint);
    }
    // Cleared only after copying, since w refers to the unit's own list. With an empty path the
    // unit keeps its waypoints.
    if (!path.empty()) unit->ClearWaypoints();
}

// Replaces the last k points of path by the patch. The two must meet on one tile, or the unit
// would be sent across a gap. With 30 points, k 10 and a patch of 8 the result has 28 points.
bool ZVPathManager::SplicePaths(const std::vector<GE3DPoint>& path, const std::vector<GE3DPoint>& patch,
                                std::vector<GE3DPoint>* out, std::size_t k)
{
    if (out == nullptr || path.empty() || patch.empty() || k == 0 || k > path.size()) return false;
    if (TileOf(path[path.size() - k]) != TileOf(patch.front())) return false;
    // Built apart and moved over at the end, so out is left alone on failure and may be one of the
    // inputs.
    std::vector<GE3DPoint> joined;
    joined.reserve(path.size() - k + patch.size());
    joined.insert(joined.end(), path.begin(), path.end() - static_cast<std::ptrdiff_t>(k));
    joined.insert(joined.end(), patch.begin(), patch.end());
    *out = std::move(joined);
    return true;
}

// Finds a route over sub-sectors with a machine of its own, leaving queues and pools alone. The
// route lists centres from the destination back to the start. It can hold points although the
// result is false, when the search ended somewhere else.
bool ZVPathManager::FindRouteNow(const ZVAIContinentManager& analysis, const U2DPoint<long>& start,
                                 const U2DPoint<long>& destination,
                                 const std::uint8_t allowedKinds[ZVAIAStarPathGraphGoal::kKindCount],
                                 std::vector<U2DPoint<long>>& route, long cap)
{
    route.clear();
    const ZVAIPathSubSector* from = analysis.GetPathSubSectorAt(start.x, start.y);
    const ZVAIPathSubSector* to = analysis.GetPathSubSectorAt(destination.x, destination.y);
    if (from == nullptr || to == nullptr || from->mSector == nullptr || to->mSector == nullptr) return false;
    ZVAIAStarPathGraphMachine machine(15);
    ZVAIAStarPathGraphGoal& goal = machine.GetGoal();
    goal.SetManager(&analysis);
    goal.SetAllowedKinds(allowedKinds);
    machine.SetObjectCount(static_cast<std::uint32_t>(analysis.GetPathSubSectorTableSize()));
    machine.SetStart(U2DPoint<long>(from->mSector->mXIndex, from->mSector->mYIndex), from->mID);
    machine.SetDestination(U2DPoint<long>(to->mSector->mXIndex, to->mSector->mYIndex), to->mID);
    const long d = start.Distance(destination);
    // Allows 250 per tile of distance at any range, while SetGraphSearchCap lowers its factor for
    // longer trips: 100 tiles give 25000 here and 9000 there.
    machine.SetTileCap(cap >= 1 ? cap : std::max(d * 250, 1L));
    machine.FindPath();
    std::vector<long> indices;
    machine.GetPathIndices(indices);
    for (long id : indices)
        if (const ZVAIPathSubSector* sub = analysis.GetPathSubSector(static_cast<std::uint32_t>(id))) route.push_back(sub->mCentre);
    // Both tests are needed: the machine must still have the destination it was given, and the
    // path must really end there.
    return machine.GetDestinationIndex() == to->mID && !indices.empty() && indices.front() == to->mID;
}
