#pragma once
// The path manager: turns path wishes into tile searches and spreads their
// cost over the simulation ticks. A small bounded search may answer at once;
// otherwise a tile search is queued and continued every tick within a budget
// of 32 expanded nodes, its per-call limit starting at 15 and growing by one
// per step. Idle machines are pooled. Runs on the simulation thread only.
//
// Unit requests deliver into the unit's waypoints, reconnecting a late path
// to where the unit has walked meanwhile; requests without a unit name their
// start and destination and are polled for their path. Route requests of
// players search the path sub-sector graph.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"
#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/units/ZVComplexUnit.h"

using ZVPathTileMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<ZVAITerrainView>, ZVAITerrainView>;
using ZVPathBoundedMachine =
    ZVAIAStarMachine<ZVAIAStarBoundedStorage, ZVAIAStarBoundedPathGoal<ZVAITerrainView>, ZVAITerrainView>;

class ZVComplexUnit;
class ZVPathRequest;
class ZVTown;

// What a path request calls when its path has been delivered by a queued
// search (a request answered by the immediate search is not told).
class ZVPathRequestInformationBase : public UReferenceCounter {
public:
    virtual void OnPathCompleted(ZVPathRequest* request) = 0;

protected:
    ~ZVPathRequestInformationBase() override = default;
};

// A path asked for and polled: done at creation, not done while its search
// runs, done again with the path delivered (destination first).
class ZVPathRequest : public UReferenceCounter {
public:
    ZVPathRequest(const U2DPoint<long>& start, const U2DPoint<long>& destination) : mStart(start), mDestination(destination) {}

    // Replaces the completion object (counted), releasing the old one.
    void SetInformation(ZVPathRequestInformationBase* information);
    ZVPathRequestInformationBase* GetInformation() const { return mInformation; }
    // The unit the path is for (counted; may be null).
    void SetUnit(ZVComplexUnit* unit);
    ZVComplexUnit* GetUnit() const { return mUnit; }
    // The modifier of the bounded searches made for this request (counted):
    // the immediate search and the delivery's patch search.
    void SetBoundedModifier(ZVAIPathGoalModifier* modifier);
    ZVAIPathGoalModifier* GetBoundedModifier() const { return mBoundedModifier; }

    std::vector<GE3DPoint> mPath;
    U2DPoint<long> mStart;
    U2DPoint<long> mDestination;
    bool mDone = true;

protected:
    ~ZVPathRequest() override;

private:
    ZVComplexUnit* mUnit = nullptr;
    ZVPathRequestInformationBase* mInformation = nullptr;
    ZVAIPathGoalModifier* mBoundedModifier = nullptr;
};

// A route over the path sub-sector graph without a unit: the centres of the
// route's sub-sectors from the start end, with the route's length. Created
// not done; done once delivered.
class ZVAutoPathRequest : public UReferenceCounter {
public:
    static constexpr int kKindCount = ZVAIAStarPathGraphGoal::kKindCount;

    std::vector<U2DPoint<long>> mRoute;
    std::uint32_t mKindWord = 0;
    std::uint8_t mKinds[kKindCount] = {};
    U2DPoint<long> mStart;
    U2DPoint<long> mDestination;
    std::int32_t mOwner = 0;
    std::uint32_t mID = 0;
    std::int32_t mRouteLength = 0;
    bool mDone = false;
    // Set by an owner that takes its request back after a load: the search
    // is kept in a saved game while it runs, and the owner finds it by id.
    bool mKeptBySave = false;

protected:
    ~ZVAutoPathRequest() override = default;
};

class ZVPathManager {
public:
    struct ZVPathManagerNode;
    static constexpr std::int32_t kTickBudget = 32;
    static constexpr std::int32_t kFirstRevsPerUpdate = 15;
    static constexpr std::size_t kMaximumFreeTileMachines = 35;
    static constexpr std::size_t kMaximumFreeGraphMachines = 25;
    // Bounded searches expand at most this many nodes.
    static constexpr std::int32_t kBoundedCap = 200;
    // The tile coordinate of a unit that is not on the map.
    static constexpr long kOffMap = -10000;
    // Movement kinds of a search.
    static constexpr std::uint32_t kLandMovement = 1;
    static constexpr std::uint32_t kWaterMovement = 2;

    ZVPathManager() = default;
    ZVPathManager(const ZVPathManager&) = delete;
    ZVPathManager& operator=(const ZVPathManager&) = delete;
    virtual ~ZVPathManager();

    // The map the unit requests search and the analysis their routes and
    // caps read (the world binds them when a game is set up; the game map
    // and gAIContinentManager by default once bound).
    void SetTerrainView(const ZVAITerrainView* map) { mTerrainView = map; }
    const ZVAITerrainView* GetTerrainView() const { return mTerrainView; }
    void SetAnalysis(const ZVAIContinentManager* analysis) { mAnalysis = analysis; }

    // Drops every queued search, pooled machine and history record; ids and
    // timers start again at 0. The reissue list stays.
    bool Reset();
    // As Reset, and the search machines' shared node pools are freed.
    void Shutdown();

    // ---- unit requests ----
    // The unit's path: an immediate bounded search unless immediate is set
    // (or limitImmediate is set and the unit has 7 or more waypoints), then
    // a tile search queued for later ticks. The path arrives in the unit's
    // waypoints and, when makeRequest is set, in the returned request (the
    // caller owns one reference). A unit off the map (tile -10000) starts
    // nothing. A cap of 0 or less is computed from the trip and capFactor.
    // With useGraph a sub-sector route is searched first; a unit that
    // already has waypoints from it ends there.
    ZVPathRequest* RequestPath(ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                               bool immediate = false, ZVAIGraphPathGoalModifierBase* graphModifier = nullptr,
                               ZVAIPathGoalModifier* boundedModifier = nullptr,
                               ZVAIPathGoalModifier* tileModifier = nullptr,
                               ZVPathRequestInformationBase* information = nullptr, long cap = -1, bool useGraph = false,
                               bool limitImmediate = false, bool makeRequest = false, float capFactor = 1.0f);
    // Drops the unit's queued tile search (and, with alsoGraph, its graph
    // search) without delivery.
    void CancelUnitRequests(ZVComplexUnit* unit, bool alsoGraph);
    bool IsUnitInGraphQueue(const ZVComplexUnit* unit) const;
    bool HasNoQueuedTileSearch(const ZVComplexUnit* unit) const;
    // False with the destination of the unit's own queued tile search (a
    // town's road searched from the building is not one); true (and
    // (0, 0)) when it has none.
    bool GetQueuedDestination(const ZVComplexUnit* unit, U2DPoint<long>& destination) const;
    // True with the destination of the unit's queued sub-sector search;
    // false (and (0, 0)) when it has none.
    bool GetQueuedGraphDestination(const ZVComplexUnit* unit, U2DPoint<long>& destination) const;

    // Saved units put their queued destination here while they load; after
    // the load (and a Reset) the searches are asked for again, last first.
    void AddReissue(std::uint32_t unitID, const U2DPoint<long>& destination);
    void ReissueSavedRequests();
    // Forgets the searches to ask for again (a game that is not loaded).
    void DropReissues() { mReissueList.clear(); }
    std::size_t GetReissueCount() const { return mReissueList.size(); }
    // How units are found by id (the world's table by default).
    using UnitLookup = ZVComplexUnit* (*)(std::uint32_t id);
    void SetUnitLookup(UnitLookup lookup) { mUnitLookup = lookup; }

    // ---- routes over the sub-sector graph ----
    // A route request of a player; kinds are the 17 path-area kinds the
    // route may use. Searched at once in part, continued every tick; the
    // caller owns one reference. A cap of 0 or less is computed.
    ZVAutoPathRequest* CreateAutoPathRequest(std::int32_t owner, const U2DPoint<long>& start,
                                             const U2DPoint<long>& destination,
                                             const std::uint8_t kinds[ZVAutoPathRequest::kKindCount], long cap = -1,
                                             bool immediate = false, ZVAIGraphPathGoalModifierBase* modifier = nullptr);
    // Drops the request's queued search; nothing when it is not queued.
    void CancelRequest(ZVAutoPathRequest* request);
    // A sub-sector route for a unit: its automatic waypoint goals arrive
    // when the search ends (at once, or in later ticks). True when the
    // search was queued. A cap of 0 or less is computed.
    bool RequestGraphPath(ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                          std::int32_t player, std::uint32_t kind, long cap = -1,
                          ZVAIGraphPathGoalModifierBase* modifier = nullptr, bool immediate = false);
    // The one start of every sub-sector search, for a unit or a route
    // request. Without a sub-sector (in a sector) at both ends nothing is
    // searched: a route request ends done and empty.
    void StartGraphSearch(ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                          bool& queued, std::int32_t player, ZVAutoPathRequest* request, std::uint32_t kind, long cap,
                          ZVAIGraphPathGoalModifierBase* modifier, bool immediate);
    // The node cap of a sub-sector search from the trip, the kinds the goal
    // allows at the destination and a computer citizen's repeated request.
    long SetGraphSearchCap(ZVAIAStarPathGraphMachine& machine, const U2DPoint<long>& start,
                           const U2DPoint<long>& destination) const;
    // The unit's queued sub-sector search (or the request's) run to its end
    // and delivered at once; nothing when none is queued.
    void FinishUnitGraphSearch(ZVComplexUnit* unit);
    void FinishAutoRequestSearch(ZVAutoPathRequest* request);
    // Drops the unit's queued sub-sector search without delivery.
    void CancelUnitGraphSearch(ZVComplexUnit* unit);
    // The unit's queued tile search, or null.
    const ZVPathManagerNode* FindQueuedTileNode(const ZVComplexUnit* unit) const;
    // Hands a finished sub-sector route to its request (route points and
    // length) or its unit (automatic waypoint goals). True when the route
    // ended in the destination sub-sector.
    bool DeliverGraphRoute(ZVComplexUnit* unit, ZVAutoPathRequest* request, ZVAIAStarPathGraphMachine& machine);
    std::size_t GetQueuedGraphSearchCount() const { return mGraphQueue.size(); }
    std::uint32_t GetNextAutoRequestID() const { return mNextAutoRequestID; }

    // ---- paths at once ----
    // A bounded search run to its end at once, in the given box or (for an
    // empty box) a square around the start. Path destination first; true
    // when it reached the destination. The reference point is the
    // destination, as for FindPathInBox.
    bool FindPathNow(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                     std::vector<U2DPoint<long>>& path, long cap = -1, const U2DRectangle<long>& box = U2DRectangle<long>(),
                     ZVAIPathGoalModifier* modifier = nullptr);
    // The same for a unit's movement kind (a water search carries the sea
    // modifier); the cap is at most 200, computed from the trip when none is
    // given. With visited, the tiles the search touched as well.
    bool FindPathNow(ZVComplexUnit* unit, const ZVAITerrainView& map, const U2DPoint<long>& start,
                     const U2DPoint<long>& destination, const U2DRectangle<long>& box, std::vector<U2DPoint<long>>& path,
                     std::uint32_t kind, long cap, ZVAIPathGoalModifier* modifier,
                     std::vector<U2DPoint<long>>* visited = nullptr);
    // A bounded search within margin tiles of the start; the path runs from
    // the start. True when it reached the destination.
    bool FindPathInBox(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                       long margin, std::vector<GE3DPoint>& path);
    // The same for a unit's movement kind; the status byte is cleared.
    bool FindPathInBox(ZVComplexUnit* unit, const ZVAITerrainView& map, std::uint32_t kind, const U2DPoint<long>& start,
                       const U2DPoint<long>& destination, std::vector<GE3DPoint>& path, long margin, std::uint8_t& status);
    // Appends to a start-first path the waypoints after the last one (seen
    // from the back) whose tile the path holds; unchanged when none does.
    static void ExtendPathWithWaypoints(std::vector<GE3DPoint>& path, const std::deque<ZVWaypoint>& waypoints);

    // A route over the sub-sector graph at once: the centres of its
    // sub-sectors, destination end first. No search without a sub-sector at
    // both ends (false, empty route). True when it reached the destination's
    // sub-sector.
    bool FindRouteNow(const ZVAIContinentManager& analysis, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                      const std::uint8_t allowedKinds[ZVAIAStarPathGraphGoal::kKindCount], std::vector<U2DPoint<long>>& route,
                      long cap = -1);

    // ---- requests without a unit ----
    // Queues a tile search; the request is referenced for the caller (who
    // releases it). The tile cap is computed from the trip when capIn is -1.
    ZVPathRequest* RequestPath(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                               long capIn = -1, float capFactor = 1.0f);

    // Once per simulation tick: continues the queued searches, runs the
    // history passes and paces the continent re-analysis.
    void Update();

    // ---- upkeep ----
    // The history of the last requests (newest first) and the units that
    // asked for one destination more than once in a history pass.
    struct RecentRequest {
        U2DPoint<long> mDestination;
        std::uint32_t mUnitID = 0;
        std::uint32_t mTimeMs = 0;
    };
    const std::deque<RecentRequest>& GetRecentRequests() const { return mRecentRequests; }
    // Destinations ordered by x, then y.
    struct PointLess {
        bool operator()(const U2DPoint<long>& a, const U2DPoint<long>& b) const
        {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        }
    };
    using RepeatTable = std::map<std::uint32_t, std::map<U2DPoint<long>, std::uint32_t, PointLess>>;
    // unit id -> (destination -> count)
    const RepeatTable& GetRepeatTable() const { return mRepeatTable; }
    void CountRepeatedRequests(std::uint32_t nowMs);
    // Cancels the searches of units counted 8 or more times on one
    // destination, tells each one's owner that it is stuck and empties the
    // table; the ids of those units.
    std::vector<std::uint32_t> ReportStuckUnits();
    // The world suspends the history passes while this is set.
    void SetHistorySuspended(bool suspended) { mHistorySuspended = suspended; }

    // The continent re-analysis after a change of the map: pending from the
    // game time + 1 (immediate) or + floor(timeScale x 10000 + 0.5) ms,
    // then one slice per 100 ms while no graph search is queued.
    void ScheduleContinentAnalysis(bool pending, bool immediate, float timeScale = 1.0f);
    bool IsContinentAnalysisPending() const { return mAnalysisPending; }
    std::uint32_t GetNextAnalysisStep() const { return mNextAnalysisStep; }
    // A loaded game's repair of the map analysis, as its save had it.
    void RestoreContinentAnalysis(bool pending, std::uint32_t nextStep)
    {
        mAnalysisPending = pending;
        mNextAnalysisStep = nextStep;
    }
    // One slice of the incremental re-analysis; true when it has finished.
    using AnalysisSlice = bool (*)();
    void SetAnalysisSlice(AnalysisSlice slice) { mAnalysisSlice = slice; }

    // The request history, the repeats and the passes' times a saved game
    // keeps (into the sub-sectors' saved form), and their return at a load
    // (after Reset).
    void CollectHistory(ZVAISubSectorState& state) const;
    void RestoreHistory(const ZVAISubSectorState& state);
    // The units' suspended tile searches (front first) a saved game keeps,
    // each as its machine stands (a water unit's with its sea rules, a
    // town's road with its request, its completion and its road modifier);
    // a search that holds another request or modifier is left out (its unit
    // asks for it again after the load).
    void CollectQueuedSearches(std::vector<ZVAIQueuedSearch>& searches) const;
    // Puts them back at the back of the queue in their order, after Reset
    // and before ReissueSavedRequests (whose units already searching are
    // passed over). A search whose unit is gone, whose movement or modifier
    // is not its unit's or whose form does not fit the map is dropped (a
    // dropped road's town asks for that road again); the number put back.
    std::size_t RestoreQueuedSearches(const std::vector<ZVAIQueuedSearch>& searches);

    // The route searches over the sub-sectors (front first) a saved game
    // keeps, each as its machine stands: a unit's, and a route request
    // whose owner takes it back after the load, without a planner or with a
    // land attack sub-group's. Another is left out (its owner asks again).
    void CollectQueuedRoutes(std::vector<ZVAIQueuedRoute>& routes) const;
    // Puts them back at the back of their queue in their order, after Reset
    // and before ReissueSavedRequests (whose units with a route search are
    // passed over). A route whose unit is gone or whose form does not fit
    // the analysis is dropped; the number put back.
    std::size_t RestoreQueuedRoutes(const std::vector<ZVAIQueuedRoute>& routes);
    // The queued route request of that id and owner, or null (an owner
    // taking its request back after a load references it).
    ZVAutoPathRequest* FindQueuedRouteRequest(std::uint32_t id, std::int32_t owner) const;
    // A route request put back by RestoreQueuedRoutes, handed to its owner
    // with the reference kept for it (each once; null when none of that id
    // and owner waits). Those not taken go at the next Reset.
    ZVAutoPathRequest* TakeRestoredRouteRequest(std::uint32_t id, std::int32_t owner);

    // The queues for the out-of-synch comparison.
    void DumpOutOfSynchInformation(std::FILE* out) const;

    // Cap of a tile search: distance x 375 up to 15 tiles, x 140 up to 80,
    // x 145 beyond, x 40 between continents; scaled by the factor.
    static long ComputeTileSearchCap(const U2DPoint<long>& start, const U2DPoint<long>& destination, bool acrossContinents,
                                     float factor);
    // Node cap of a request's immediate search: the Manhattan distance (a
    // twentieth of it beyond 20) plus 4 and the queued tile searches, that
    // part at most 11.
    static long ComputeBoundedCap(const U2DPoint<long>& start, const U2DPoint<long>& destination, std::size_t queued);
    // The movement kind of a unit's searches: water when its class crosses
    // terrain type 1, else land.
    static std::uint32_t GetMovementKind(const ZVComplexUnit* unit);

    std::size_t GetQueuedTileSearchCount() const { return mTileQueue.size(); }
    std::size_t GetFreeTileMachineCount() const { return mFreeTileMachines.size(); }
    std::size_t GetFreeGraphMachineCount() const { return mFreeGraphMachines.size(); }
    const U2DPoint<long>& GetReferencePoint() const { return mReferencePoint; }
    // Nodes expanded by the last Update, and the per-call limits it used.
    std::int32_t GetLastTickRevs() const { return mLastTickRevs; }
    const std::vector<long>& GetLastTickLimits() const { return mLastTickLimits; }

    // ---- delivery pieces (paths destination first) ----
    // Cuts P at the first point (from the start end, above the unit's
    // waypoint count) on the unit's tile; the unit's waypoints go. True
    // when cut.
    static bool TrimPathLoop(ZVComplexUnit* unit, std::vector<GE3DPoint>& path);
    // Puts the unit's remaining waypoints at the start end of P (they are
    // walked first) and clears them; nothing when the loop check cuts P.
    static void AppendUnitWaypoints(ZVComplexUnit* unit, std::vector<GE3DPoint>& path);
    // P without its last k points, then all of Q; only when Q starts on the
    // tile of P[size - k].
    static bool SplicePaths(const std::vector<GE3DPoint>& path, const std::vector<GE3DPoint>& patch,
                            std::vector<GE3DPoint>* out, std::size_t k);

    // One search of a queue: its machine, who asked, and where to.
    struct ZVPathManagerNode {
        std::unique_ptr<ZVPathTileMachine> mMachine;
        std::unique_ptr<ZVAIAStarPathGraphMachine> mGraphMachine;
        ZVComplexUnit* mUnit = nullptr;              // counted
        ZVPathRequest* mRequest = nullptr;           // counted
        ZVAutoPathRequest* mAutoRequest = nullptr;   // counted
        U2DPoint<long> mDestination;
        std::uint32_t mModifierTag = 0;
        std::uint32_t mQueuedCount = 0;
    };

private:
    using Node = ZVPathManagerNode;

    // Whether the search is a town's road (its modifier lays a roadway).
    static bool IsRoadSearch(const Node& node);
    // A town's road search in its saved form; false for another search or
    // one that cannot be kept.
    bool CollectRoadSearch(const Node& node, ZVAIQueuedSearch& search) const;
    // Puts a saved road search back at the back of the queue with its
    // request; false when it does not fit the loaded game.
    bool RestoreRoadSearch(const ZVAIQueuedSearch& search, ZVComplexUnit* building);
    static ZVTown* RoadTown(const ZVAIQueuedSearch::Road& road);

    std::unique_ptr<ZVPathTileMachine> AcquireTileMachine(const ZVAITerrainView& map, std::uint32_t kind);
    void ReleaseTileMachine(std::unique_ptr<ZVPathTileMachine> machine);
    std::unique_ptr<ZVAIAStarPathGraphMachine> AcquireGraphMachine(std::uint32_t objects);
    void ReleaseGraphMachine(std::unique_ptr<ZVAIAStarPathGraphMachine> machine);
    void Deliver(Node& node);
    void FreeNode(Node& node);
    void FinishQueuedGraphSearch(const std::function<bool(const Node&)>& wanted);
    ZVPathBoundedMachine& PrepareBoundedMachine(const ZVAITerrainView& map);
    static U2DPoint<long> Clamp(const ZVAITerrainView& map, const U2DPoint<long>& p);
    static U2DRectangle<long> BoxAround(const U2DPoint<long>& centre, long half, long last);
    void UpdateTileQueue();
    void UpdateGraphQueue();
    void UpdateContinentAnalysis();
    void RecordRequest(const ZVComplexUnit* unit, const U2DPoint<long>& destination);
    // A water search's sea modifier on the goal, for the unit.
    void AttachSea(ZVAIAStarPathfindingGoalBase& goal, const ZVAITerrainView& map, ZVComplexUnit* unit, bool bounded) const;
    bool TryBoundedPath(ZVComplexUnit* unit, const ZVAITerrainView& map, std::uint32_t kind, const U2DPoint<long>& start,
                        U2DPoint<long>& destination, ZVAIPathGoalModifier* modifier, ZVPathRequest* request);
    long SetTileSearchCap(ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                          float factor) const;
    void DeliverTilePath(ZVAIAStarMachineBase& machine, bool nearestWithoutTest, bool partialPath, Node& node,
                         const ZVAITerrainView& map);
    void DeliverPathDirect(ZVAIAStarMachineBase& machine, Node& node);
    void DeliverPathReconnected(ZVAIAStarMachineBase& machine, Node& node, const ZVAITerrainView& map);
    bool RunPatchSearch(ZVPathBoundedMachine& machine, ZVComplexUnit* unit, const U2DPoint<long>& from,
                        const U2DPoint<long>& to, long cap);
    void FinishGraphSearch(Node& node);
    void DrainQueues();
    void ClearRepeatTable() { mRepeatTable.clear(); }

    RepeatTable mRepeatTable;
    std::deque<RecentRequest> mRecentRequests;
    std::deque<Node> mTileQueue;
    std::deque<Node> mGraphQueue;
    std::deque<std::unique_ptr<ZVPathTileMachine>> mFreeTileMachines;
    std::deque<std::unique_ptr<ZVAIAStarPathGraphMachine>> mFreeGraphMachines;
    struct Reissue {
        std::uint32_t mUnitID;
        U2DPoint<long> mDestination;
    };
    std::vector<Reissue> mReissueList;
    // Restored route requests waiting for their owners (one reference each).
    std::vector<ZVAutoPathRequest*> mRestoredRequests;
    std::unique_ptr<ZVPathBoundedMachine> mBoundedMachine;
    std::uint32_t mNextHistoryPass = 0;
    std::uint32_t mNextStuckPass = 0;
    std::uint32_t mNextAutoRequestID = 0;
    std::uint32_t mNextAnalysisStep = 0;
    bool mAnalysisPending = false;
    bool mHistorySuspended = false;
    const ZVAITerrainView* mTerrainView = nullptr;
    const ZVAIContinentManager* mAnalysis = nullptr;
    UnitLookup mUnitLookup = nullptr;
    AnalysisSlice mAnalysisSlice = nullptr;
    U2DPoint<long> mReferencePoint;
    std::int32_t mLastTickRevs = 0;
    std::vector<long> mLastTickLimits;
};

// The program's one path manager.
extern ZVPathManager gPathManager;

// The factor by which unit classes flagged for it multiply their size; the
// game start sets it (1.0 for game variant 1, 1.3 otherwise).
extern float gUnitSizeFactor;
