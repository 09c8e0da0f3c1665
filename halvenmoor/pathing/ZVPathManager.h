#pragma once
// The path manager: turns path wishes into tile searches and spreads their
// cost over the simulation ticks. A small bounded search may answer at once;
// otherwise a tile search is queued and continued every tick within a budget
// of 32 expanded nodes, its per-call limit starting at 15 and growing by one
// per step. Idle machines are pooled. Runs on the simulation thread only.
//
// This part stands without units: requests name their start, destination
// and movement kind, and are polled for their path.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

using ZVPathTileMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<ZVAITerrainView>, ZVAITerrainView>;
using ZVPathBoundedMachine =
    ZVAIAStarMachine<ZVAIAStarBoundedStorage, ZVAIAStarBoundedPathGoal<ZVAITerrainView>, ZVAITerrainView>;

// A path asked for and polled: done at creation, not done while its search
// runs, done again with the path delivered (destination first).
class ZVPathRequest : public UReferenceCounter {
public:
    ZVPathRequest(const U2DPoint<long>& start, const U2DPoint<long>& destination) : mStart(start), mDestination(destination) {}

    std::vector<GE3DPoint> mPath;
    U2DPoint<long> mStart;
    U2DPoint<long> mDestination;
    bool mDone = true;

protected:
    ~ZVPathRequest() override = default;
};

class ZVPathManager {
public:
    static constexpr std::int32_t kTickBudget = 32;
    static constexpr std::int32_t kFirstRevsPerUpdate = 15;
    static constexpr std::size_t kMaximumFreeTileMachines = 35;
    // Bounded searches expand at most this many nodes.
    static constexpr std::int32_t kBoundedCap = 200;

    ZVPathManager() = default;
    ZVPathManager(const ZVPathManager&) = delete;
    ZVPathManager& operator=(const ZVPathManager&) = delete;
    virtual ~ZVPathManager();

    // Drops every queued search and pooled machine.
    void Reset();

    // Queues a tile search; the request is referenced for the caller (who
    // releases it). The tile cap is computed from the trip when capIn is -1.
    ZVPathRequest* RequestPath(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                               long capIn = -1, float capFactor = 1.0f);
    // Once per simulation tick: continues the queued searches.
    void Update();

    // A bounded search run to its end at once, in the given box or (for an
    // empty box) a square around the start. Path destination first; true
    // when it reached the destination. The reference point is the
    // destination, as for FindPathInBox.
    bool FindPathNow(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                     std::vector<U2DPoint<long>>& path, long cap = -1, const U2DRectangle<long>& box = U2DRectangle<long>());
    // A bounded search within margin tiles of the start; the path runs from
    // the start. True when it reached the destination.
    bool FindPathInBox(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                       long margin, std::vector<GE3DPoint>& path);

    // Cap of a tile search: distance x 375 up to 15 tiles, x 140 up to 80,
    // x 145 beyond, x 40 between continents; scaled by the factor.
    static long ComputeTileSearchCap(const U2DPoint<long>& start, const U2DPoint<long>& destination, bool acrossContinents,
                                     float factor);

    std::size_t GetQueuedTileSearchCount() const { return mTileQueue.size(); }
    std::size_t GetFreeTileMachineCount() const { return mFreeTileMachines.size(); }
    const U2DPoint<long>& GetReferencePoint() const { return mReferencePoint; }
    // Nodes expanded by the last Update, and the per-call limits it used.
    std::int32_t GetLastTickRevs() const { return mLastTickRevs; }
    const std::vector<long>& GetLastTickLimits() const { return mLastTickLimits; }

private:
    struct Node {
        std::unique_ptr<ZVPathTileMachine> mMachine;
        ZVPathRequest* mRequest = nullptr;
        U2DPoint<long> mDestination;
        std::uint32_t mQueuedCount = 0;
    };

    std::unique_ptr<ZVPathTileMachine> AcquireTileMachine(const ZVAITerrainView& map);
    void ReleaseTileMachine(std::unique_ptr<ZVPathTileMachine> machine);
    void Deliver(Node& node);
    void FreeNode(Node& node);
    ZVPathBoundedMachine& PrepareBoundedMachine(const ZVAITerrainView& map);
    static U2DPoint<long> Clamp(const ZVAITerrainView& map, const U2DPoint<long>& p);

    std::deque<Node> mTileQueue;
    std::deque<std::unique_ptr<ZVPathTileMachine>> mFreeTileMachines;
    std::unique_ptr<ZVPathBoundedMachine> mBoundedMachine;
    U2DPoint<long> mReferencePoint;
    std::int32_t mLastTickRevs = 0;
    std::vector<long> mLastTickLimits;
};

// The program's one path manager.
extern ZVPathManager gPathManager;
