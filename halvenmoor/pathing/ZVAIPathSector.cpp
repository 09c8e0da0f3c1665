#include "halvenmoor/pathing/ZVAIPathSector.h"

#include <cmath>

void ZVAIPathSectorRegionInformation::Initialize(long tilesPerSide, std::int32_t sectorSize)
{
    mSectorSize = sectorSize;
    mSectorArea = sectorSize * sectorSize;
    const float quotient = sectorSize > 0 ? static_cast<float>(tilesPerSide) / static_cast<float>(sectorSize) : 0.0f;
    mSectorsAcross = mSectorsDown = static_cast<std::int32_t>(std::ceil(quotient));
}

bool ZVAIPathSubSector::RemoveLinksTo(const ZVAIPathSubSector* other)
{
    for (auto i = mLinks.begin(); i != mLinks.end();) {
        if (i->first == other->mID || i->second.first == other || i->second.second == other)
            i = mLinks.erase(i);
        else
            ++i;
    }
    const auto at = std::find(mNeighbours.begin(), mNeighbours.end(), other);
    if (at == mNeighbours.end()) return false;
    mNeighbours.erase(at);
    return true;
}
