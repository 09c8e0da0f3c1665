#pragma once
// A forest: the tiles of one kind-4 path area with the counts of its three
// tree kinds and the dominant kind fixed when it was made. Cutting its trees
// now and then startles creatures out of it.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIArea.h"

class ZVAITerrainView;
class ZVUnit;

// A whole number from low to high (inclusive) from the simulation's
// generator, drawn even when low equals high; low outside a game.
std::int32_t ZVAIDrawBetween(std::int32_t low, std::int32_t high);

// A forest's next time for creatures as a saved game keeps it: one of the
// forest's tiles and the time. The analysis is made again when a game is
// loaded; the tile finds the forest again.
struct ZVAIForestTime {
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::uint32_t mTime = 0;
};

class ZVAIForest : public ZVAIArea {
public:
    ZVAIForest(std::uint16_t forestID, std::uint16_t continentID) : mContinentID(continentID), mForestID(forestID)
    {
        mKind = kzvAreaForest;
    }

    // 3 when any tile is of kind 3, else 2, else 1; unchanged with no counts.
    void UpdateDominantKind()
    {
        if (mKindCounts[2] > 0)
            mDominantKind = 3;
        else if (mKindCounts[1] > 0)
            mDominantKind = 2;
        else if (mKindCounts[0] > 0)
            mDominantKind = 1;
    }
    // The tile leaves the forest; its tree kind (read before) loses one count.
    bool RemoveTreeTile(const Point& tile, std::uint32_t treeKind)
    {
        const bool removed = ZVAIArea::RemoveTile(tile);
        if (removed && treeKind >= 1 && treeKind <= 3 && mKindCounts[treeKind - 1] > 0) --mKindCounts[treeKind - 1];
        return removed;
    }

    // When the forest holds the point: count creatures of the unit class
    // 327 come out of it among the trees within radius tiles of the point
    // (each on a tree, raised to three quarters of its height, or on the
    // tile drawn), drawing from the simulation's generator; true. False,
    // and nothing drawn, when the point lies outside the forest.
    bool ReleaseAmbientUnits(const Point& p, long radius, long count);

    // The trees standing on the forest's tiles (with edgeOnly, on the
    // outermost tiles of each column only), appended from the last tile;
    // nothing without a world map.
    void CollectTreeUnits(std::vector<ZVUnit*>& out, bool edgeOnly) const;

    std::uint32_t mKindCounts[3] = {0, 0, 0};
    // Simulation time (ms) before which no creatures come out.
    std::uint32_t mNextAmbientTime = 0;
    std::uint32_t mDominantKind = 0;
    std::uint16_t mContinentID = 0;
    std::uint16_t mForestID = 0;
};
