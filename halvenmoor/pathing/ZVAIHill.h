#pragma once
// A hill: connected high ground (height level 4 and up) on one continent.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIArea.h"

class ZVAIHill : public ZVAIArea {
public:
    ZVAIHill(std::uint16_t continentID, std::uint16_t hillID) : mContinentID(continentID), mHillID(hillID)
    {
        mKind = kzvAreaHill;
    }

    std::uint16_t mContinentID = 0;
    std::uint16_t mHillID = 0;
};
