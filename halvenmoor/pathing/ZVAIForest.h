#pragma once
// A forest: the tiles of one kind-4 path area with the counts of its three
// tree kinds and the dominant kind fixed when it was made.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIArea.h"

class ZVAITerrainView;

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

    std::uint32_t mKindCounts[3] = {0, 0, 0};
    std::uint32_t mDominantKind = 0;
    std::uint16_t mContinentID = 0;
    std::uint16_t mForestID = 0;
};
