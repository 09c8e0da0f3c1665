#pragma once
// A route search over the path sub-sectors suspended in the path manager's
// queue, as a saved game keeps it: the queue entry (a unit's route or a
// player's route request), the machine's counters, the goal's trip and the
// kinds it lets the route use, the route planner it carries, and the
// storage's nodes in their chains. A loaded game puts it back where it
// stood in the queue, so it goes on and ends as in the unbroken game.

#include <array>
#include <cstdint>
#include <vector>

struct ZVAIQueuedRouteNode {
    std::int32_t mIndex = 0;
    // Index of the parent among the search's saved nodes plus one (0: none).
    std::uint32_t mParent = 0;
    std::uint32_t mTotalCost = 0, mCostSoFar = 0, mEstimate = 0;
    std::int32_t mKeyX = 0, mKeyY = 0;

    template <class Fields, class Node> static void Visit(Fields& f, Node& n)
    {
        f(n.mIndex)(n.mParent)(n.mTotalCost)(n.mCostSoFar)(n.mEstimate)(n.mKeyX)(n.mKeyY);
    }
    static constexpr std::uint32_t kBytes = 28;
};

struct ZVAIQueuedRoute {
    static constexpr int kKindCount = 17;
    static constexpr int kFactorCount = 15;
    // The storage's chains, in this order: the front list, its overflow
    // buckets, the closed list, the open stack and the discarded list.
    static constexpr std::uint32_t kBucketCount = 27;
    static constexpr std::uint32_t kChainCount = kBucketCount + 4;

    // The queue entry: the unit (0 for a route request) and, for a route
    // request, the request.
    std::uint32_t mUnitID = 0;
    std::int32_t mDestinationX = 0, mDestinationY = 0;
    std::uint32_t mQueuedCount = 0;
    std::uint8_t mHasRequest = 0;
    std::uint32_t mRequestID = 0, mRequestKindWord = 0;
    std::int32_t mRequestOwner = 0;
    std::int32_t mRequestStartX = 0, mRequestStartY = 0, mRequestDestinationX = 0, mRequestDestinationY = 0;
    std::array<std::uint8_t, kKindCount> mRequestKinds = {};
    // The machine.
    std::uint32_t mPathfinderType = 0, mObjectCount = 0;
    std::int32_t mMachineDestinationKeyX = 0, mMachineDestinationKeyY = 0, mMachineDestinationIndex = 0;
    std::int32_t mRevsCompleted = 0, mUpdates = 0, mRevsThisUpdate = 0;
    // The goal.
    std::int32_t mStartKeyX = 0, mStartKeyY = 0, mDestinationKeyX = 0, mDestinationKeyY = 0;
    std::int32_t mPlayer = 0, mRevsPerUpdate = 0, mTileCap = 0, mStartIndex = 0, mDestinationIndex = 0;
    std::uint8_t mUseNearest = 0, mNearestWithoutTest = 0, mPartialPath = 0;
    std::int32_t mDestinationSectorX = 0, mDestinationSectorY = 0;
    std::array<std::uint8_t, kKindCount> mAllowedKinds = {};
    // The route planner: none, or a land attack sub-group's with its
    // players, spared continents, switches and cost factors.
    static constexpr std::uint8_t kNoPlanner = 0, kLandPlanner = 1;
    std::uint8_t mPlanner = kNoPlanner;
    std::int32_t mPlannerPlayer = 0, mPlannerTargetPlayer = 0;
    std::uint16_t mPlannerContinentA = 0, mPlannerContinentB = 0;
    std::uint8_t mPlannerIgnoresContinents = 0, mPlannerWallsBlock = 1;
    std::array<float, kFactorCount> mPlannerFactors = {};
    // The storage.
    std::vector<ZVAIQueuedRouteNode> mNodes;
    std::vector<std::vector<std::uint32_t>> mChains;

    // The fixed fields, in their saved order.
    template <class Fields, class Route> static void VisitFixed(Fields& f, Route& r)
    {
        f(r.mUnitID)(r.mDestinationX)(r.mDestinationY)(r.mQueuedCount)(r.mHasRequest);
        f(r.mRequestID)(r.mRequestKindWord)(r.mRequestOwner)(r.mRequestStartX)(r.mRequestStartY)(
            r.mRequestDestinationX)(r.mRequestDestinationY);
        for (auto& k : r.mRequestKinds) f(k);
        f(r.mPathfinderType)(r.mObjectCount)(r.mMachineDestinationKeyX)(r.mMachineDestinationKeyY)(
            r.mMachineDestinationIndex)(r.mRevsCompleted)(r.mUpdates)(r.mRevsThisUpdate);
        f(r.mStartKeyX)(r.mStartKeyY)(r.mDestinationKeyX)(r.mDestinationKeyY)(r.mPlayer)(r.mRevsPerUpdate)(
            r.mTileCap)(r.mStartIndex)(r.mDestinationIndex);
        f(r.mUseNearest)(r.mNearestWithoutTest)(r.mPartialPath)(r.mDestinationSectorX)(r.mDestinationSectorY);
        for (auto& k : r.mAllowedKinds) f(k);
        f(r.mPlanner)(r.mPlannerPlayer)(r.mPlannerTargetPlayer)(r.mPlannerContinentA)(r.mPlannerContinentB)(
            r.mPlannerIgnoresContinents)(r.mPlannerWallsBlock);
        for (auto& k : r.mPlannerFactors) f(k);
    }
};
