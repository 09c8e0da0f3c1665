#pragma once
// One continent: a connected body of land, water, terrain type 9 or map edge,
// with its neighbours, shore points, the regions on it and its three
// continental-chain ids.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"

// Continent kinds.
inline constexpr std::uint8_t kzvContinentLand = 1;
inline constexpr std::uint8_t kzvContinentWater = 2;
inline constexpr std::uint8_t kzvContinentNine = 3;
inline constexpr std::uint8_t kzvContinentEdge = 5;

// A node of a region graph.
class AStarGraphableObjectBase {
public:
    virtual ~AStarGraphableObjectBase() = default;
};

class ZVAIContinentManager;
class ZVAIPathArea;

class ZVAIContinent : public ZVAIArea, public AStarGraphableObjectBase {
public:
    ZVAIContinent() { mKind = kzvAreaContinent; }
    ZVAIContinent(std::uint16_t id, std::uint8_t kind) : mContinentKind(kind), mContinentID(id) { mKind = kzvAreaContinent; }

    // Whether a unit of the movement mask (bit 0 terrain 9, bit 1 water,
    // bit 2 land) can travel between the two continents.
    static bool AreConnected(const ZVAIContinent* a, const ZVAIContinent* b, std::uint32_t mask);

    // Shore points (from the last) touching continent id (any for 0); with
    // firstOnly the first one alone.
    void GetShorePointsTouchingContinent(const ZVAIContinentManager& manager, std::uint16_t id, std::vector<Point>& points,
                                         bool firstOnly) const;
    // Shore points whose path area (or, on land, a neighbour's) has a
    // group-1 id of the list; all of them for an empty list or one with 0.
    void GetShorePointsForGroups(const ZVAIContinentManager& manager, const std::vector<std::uint16_t>& ids,
                                 std::vector<Point>& points) const;
    void GetShorePointsForGroup(const ZVAIContinentManager& manager, std::uint16_t id, std::vector<Point>& points) const
    {
        GetShorePointsForGroups(manager, std::vector<std::uint16_t>{id}, points);
    }
    // The continent's first path area (from the last id) holding the point.
    ZVAIPathArea* FindPathAreaAt(const ZVAIContinentManager& manager, const Point& p) const;

    // Against another continent with shore points: the shore point nearest
    // to its hull (ties keep the later shore point); else as any region.
    bool GetClosestTilesTo(const ZVAIArea& other, Point& here, Point& there) const override;
    void AddChokePointID(std::uint32_t id) { mChokePointIDs.push_back(id); }

    bool IsShorePoint(const Point& p) const { return std::binary_search(mShorePoints.begin(), mShorePoints.end(), p); }
    void AddPathAreaID(std::uint16_t id);
    void RemovePathAreaID(std::uint16_t id);
    void AddHillID(std::uint16_t id);
    void AddForestID(std::uint16_t id)
    {
        const auto at = std::lower_bound(mForestIDs.begin(), mForestIDs.end(), id);
        if (at == mForestIDs.end() || *at != id) mForestIDs.insert(at, id);
    }
    void RemoveForestID(std::uint16_t id)
    {
        const auto at = std::lower_bound(mForestIDs.begin(), mForestIDs.end(), id);
        if (at != mForestIDs.end() && *at == id) mForestIDs.erase(at);
    }
    bool HasAdjacentContinent(const ZVAIContinent* c) const
    {
        return std::find(mAdjacentContinents.begin(), mAdjacentContinents.end(), c) != mAdjacentContinents.end();
    }
    std::size_t GetAdjacentContinentCount() const { return mAdjacentContinents.size(); }
    // Sorted by the point order; with unique, repeats removed.
    void SortShorePoints(bool unique);

    std::uint8_t GetContinentKind() const { return mContinentKind; }
    std::uint16_t GetContinentID() const { return mContinentID; }

    std::vector<Point> mShorePoints;
    std::vector<std::uint32_t> mChokePointIDs;
    std::vector<std::uint16_t> mForestIDs;
    std::vector<std::uint16_t> mPathAreaIDs;
    std::vector<std::uint16_t> mHillIDs;
    std::vector<std::uint16_t> mGroup1IDs;
    std::vector<std::uint16_t> mGroup2IDs;
    std::vector<ZVAIContinent*> mAdjacentContinents;
    std::uint16_t mChainIDs[3] = {0, 0, 0};
    std::uint8_t mContinentKind = 0;
    std::uint16_t mContinentID = 0;
    std::uint8_t mIsCoastal = 0;
};
