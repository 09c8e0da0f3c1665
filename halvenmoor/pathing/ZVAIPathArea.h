#pragma once
// A path area: connected tiles of one continent that share one path-area
// kind, with the two connectivity groups (group 1 counts shallow water as
// water, group 2 as land).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"

// Path-area kinds.
enum : std::int32_t {
    kzvPathOpenLand = 1,
    kzvPathOpenWater = 2,
    kzvPathNine = 3,
    kzvPathForest = 4,
    kzvPathEdge = 6,
    kzvPathShallow = 7,
    kzvPathShallowShore = 8,
    kzvPathShallowNearShore = 9,
    kzvPathWaterShore = 10,
    kzvPathWaterNearShore = 11,
    kzvPathBuilding = 12,
    kzvPathWalls = 13,
    kzvPathGate = 14,
};

class ZVAIPathArea : public ZVAIArea {
public:
    ZVAIPathArea(std::uint16_t continentID, std::uint16_t pathAreaID, std::int32_t kind)
        : mContinentID(continentID), mPathAreaID(pathAreaID), mPathKind(kind)
    {
        mKind = kzvAreaPathArea;
    }

    void AddPathSectorID(std::uint16_t id)
    {
        if (std::find(mPathSectorIDs.begin(), mPathSectorIDs.end(), id) == mPathSectorIDs.end())
            mPathSectorIDs.push_back(id);
    }

    std::vector<std::uint16_t> mPathSectorIDs;
    std::uint16_t mContinentID = 0;
    std::uint16_t mPathAreaID = 0;
    std::int32_t mPathKind = 0;
    std::int32_t mBlockingUnitID = -1;
    std::uint16_t mGroup1ID = 0;
    std::uint16_t mGroup2ID = 0;
};
