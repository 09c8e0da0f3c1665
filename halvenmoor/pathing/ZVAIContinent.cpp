#include "halvenmoor/pathing/ZVAIContinent.h"

bool ZVAIContinent::AreConnected(const ZVAIContinent* a, const ZVAIContinent* b, std::uint32_t mask)
{
    if (a != nullptr && a == b) return true;
    if (mask == 0 || a == nullptr || b == nullptr) return false;
    int pass;
    if ((mask & 1) == 0) {
        if ((mask & 2) == 0) return false;
        pass = 1;
    } else {
        pass = (mask & 2) != 0 ? 2 : 0;
    }
    if (a->mChainIDs[pass] == 0) return false;
    return b->mChainIDs[pass] == a->mChainIDs[pass];
}

void ZVAIContinent::AddPathAreaID(std::uint16_t id)
{
    auto at = std::lower_bound(mPathAreaIDs.begin(), mPathAreaIDs.end(), id);
    if (at == mPathAreaIDs.end() || *at != id) mPathAreaIDs.insert(at, id);
}

void ZVAIContinent::RemovePathAreaID(std::uint16_t id)
{
    auto at = std::lower_bound(mPathAreaIDs.begin(), mPathAreaIDs.end(), id);
    if (at != mPathAreaIDs.end() && *at == id) mPathAreaIDs.erase(at);
}

void ZVAIContinent::AddHillID(std::uint16_t id)
{
    mHillIDs.push_back(id);
    std::stable_sort(mHillIDs.begin(), mHillIDs.end());
}

void ZVAIContinent::SortShorePoints(bool unique)
{
    std::stable_sort(mShorePoints.begin(), mShorePoints.end());
    if (unique) mShorePoints.erase(std::unique(mShorePoints.begin(), mShorePoints.end()), mShorePoints.end());
}
