#pragma once
// A unit's tile search suspended in the path manager's queue, as a saved
// game keeps it: the queue entry, the machine's counters, the goal's trip
// (as its first step fixed it) and the storage's open and closed nodes with
// the tiles it has tested. A loaded game puts it back where it stood in the
// queue, so it goes on and ends as in the unbroken game.

#include <cstdint>
#include <utility>
#include <vector>

struct ZVAIQueuedSearchNode {
    std::uint32_t mX = 0, mY = 0;
    // Index of the parent among the search's saved nodes plus one (0: none).
    std::uint32_t mParent = 0;
    std::uint32_t mTotalCost = 0, mCostSoFar = 0, mEstimate = 0;

    template <class Fields, class Node> static void Visit(Fields& f, Node& n)
    {
        f(n.mX)(n.mY)(n.mParent)(n.mTotalCost)(n.mCostSoFar)(n.mEstimate);
    }
    static constexpr std::uint32_t kBytes = 24;
};

struct ZVAIQueuedSearchRect {
    std::int32_t mTop = 0, mLeft = 0, mRight = 0, mBottom = 0;
};

struct ZVAIQueuedSearch {
    // The queue entry.
    std::uint32_t mUnitID = 0;
    std::int32_t mDestinationX = 0, mDestinationY = 0;
    std::uint32_t mModifierTag = 0, mQueuedCount = 0;
    // The machine.
    std::int32_t mMachineDestinationX = 0, mMachineDestinationY = 0;
    std::uint32_t mPathfinderType = 0;
    std::int32_t mRevsCompleted = 0, mUpdates = 0, mRevsThisUpdate = 0;
    std::uint8_t mNoCornerCutting = 0, mInProgress = 0;
    // The goal.
    std::int32_t mStartX = 0, mStartY = 0, mGoalDestinationX = 0, mGoalDestinationY = 0;
    std::int32_t mRevsPerUpdate = 0, mTileCap = 0;
    std::uint8_t mUseNearest = 0, mNearestWithoutTest = 0, mPartialPath = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> mBlockedTiles, mFootprintTiles;
    ZVAIQueuedSearchRect mDestinationRect, mStartRect, mTargetRect;
    float mPointOffsetX = 0.0f, mPointOffsetY = 0.0f;
    std::int32_t mIgnoredUnitID = -1;
    std::uint32_t mDiagonalCost = 0, mStraightCost = 0, mEstimateFactor = 0;
    std::int32_t mEstimateMode = 0;
    std::uint16_t mContinentID = 0;
    std::uint8_t mNearTarget = 0;
    std::int32_t mReferenceX = 0, mReferenceY = 0;
    std::uint8_t mInBoxSearch = 0;
    // The storage: its nodes, then its chains (the front list, the
    // overflow buckets, the closed buckets, the closed list, the open stack
    // and the discarded list) as node indices in chain order, the front
    // list's first node of each cost, and the tiles with flags set.
    ZVAIQueuedSearchRect mTouchedRect;
    std::uint8_t mTouched = 0;
    std::uint32_t mHeld = 0;
    std::vector<ZVAIQueuedSearchNode> mNodes;
    std::vector<std::vector<std::uint32_t>> mChains;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mFrontFirst;
    struct Tile {
        std::uint32_t mX = 0, mY = 0;
        std::uint8_t mFlags = 0;
    };
    std::vector<Tile> mTiles;
    // The modifier the search carries (a water unit's sea rules, a town's
    // road) and what its first step fixed of it: the reach of its look for
    // crowding ships.
    static constexpr std::uint8_t kNoModifier = 0, kSeaModifier = 1, kRoadModifier = 2;
    // A modifier the record names but does not hold (a road of a file that
    // keeps none): refused at the load.
    static constexpr std::uint8_t kUnknownModifier = 255;
    std::uint8_t mModifier = kNoModifier;
    std::int32_t mProbeRadius = 1;
    // A town's road: the path request's own trip, the town and its owner
    // that lay the road, the road builder's class whose upgraded values the
    // road follows, and the road as the town keeps it under way (the
    // building's and the hub's places and the time it was asked for).
    struct Road {
        std::int32_t mRequestStartX = 0, mRequestStartY = 0, mRequestDestinationX = 0, mRequestDestinationY = 0;
        std::int32_t mTownID = 0;
        std::uint32_t mPlayerNumber = 0;
        std::int32_t mBuilderClass = 0;
        std::uint32_t mBuildingID = 0, mRequestTime = 0;
        float mBuildingPosition[3] = {0.0f, 0.0f, 0.0f};
        float mHubPosition[3] = {0.0f, 0.0f, 0.0f};
    };
    Road mRoad;

    // The fixed fields, in their saved order.
    template <class Fields, class Search> static void VisitFixed(Fields& f, Search& s)
    {
        f(s.mUnitID)(s.mDestinationX)(s.mDestinationY)(s.mModifierTag)(s.mQueuedCount);
        f(s.mMachineDestinationX)(s.mMachineDestinationY)(s.mPathfinderType)(s.mRevsCompleted)(s.mUpdates)(
            s.mRevsThisUpdate)(s.mNoCornerCutting)(s.mInProgress);
        f(s.mStartX)(s.mStartY)(s.mGoalDestinationX)(s.mGoalDestinationY)(s.mRevsPerUpdate)(s.mTileCap);
        f(s.mUseNearest)(s.mNearestWithoutTest)(s.mPartialPath);
        for (auto* r : {&s.mDestinationRect, &s.mStartRect, &s.mTargetRect, &s.mTouchedRect})
            f(r->mTop)(r->mLeft)(r->mRight)(r->mBottom);
        f(s.mPointOffsetX)(s.mPointOffsetY)(s.mIgnoredUnitID)(s.mDiagonalCost)(s.mStraightCost)(s.mEstimateFactor);
        f(s.mEstimateMode)(s.mContinentID)(s.mNearTarget)(s.mReferenceX)(s.mReferenceY)(s.mInBoxSearch);
        f(s.mTouched)(s.mHeld);
    }
    // The modifier's fields, saved after the tiles.
    template <class Fields, class Search> static void VisitModifier(Fields& f, Search& s)
    {
        f(s.mModifier)(s.mProbeRadius);
    }
    // A road's fields, saved after the modifier's (from 2.72).
    template <class Fields, class Search> static void VisitRoad(Fields& f, Search& s)
    {
        auto& r = s.mRoad;
        f(r.mRequestStartX)(r.mRequestStartY)(r.mRequestDestinationX)(r.mRequestDestinationY)(r.mTownID)(
            r.mPlayerNumber)(r.mBuilderClass)(r.mBuildingID)(r.mRequestTime);
        for (int i = 0; i < 3; ++i) f(r.mBuildingPosition[i]);
        for (int i = 0; i < 3; ++i) f(r.mHubPosition[i]);
    }
};
