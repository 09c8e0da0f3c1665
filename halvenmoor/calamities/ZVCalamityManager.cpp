#include "halvenmoor/calamities/ZVCalamityManager.h"

ZVCalamityManager& ZVCalamityManager::GetSingleton()
{
    static ZVCalamityManager sManager;
    return sManager;
}

const ZVCalamityClass* ZVCalamityManager::GetCalamityClass(uint32_t type) const
{
    const auto it = mClasses.find(type);
    return it != mClasses.end() ? &it->second : nullptr;
}

bool ZVCalamityManager::Cast(const ZVCalamityCast& cast)
{
    if (!mCaster || !mCaster(cast)) return false;
    ++mActiveCount;
    return true;
}

bool ZVCalamityManager::CastGlobalCalamity(uint32_t type, uint32_t casterID, uint32_t playerNumber)
{
    ZVCalamityCast cast;
    cast.mTargetKind = 1;
    cast.mType = type;
    cast.mCasterID = casterID;
    cast.mPlayerNumber = playerNumber;
    return Cast(cast);
}

bool ZVCalamityManager::CastLocationCalamity(uint32_t type, uint32_t casterID, const GE3DPoint& point,
                                             uint32_t playerNumber)
{
    ZVCalamityCast cast;
    cast.mTargetKind = 2;
    cast.mType = type;
    cast.mCasterID = casterID;
    cast.mPoint = point;
    cast.mPlayerNumber = playerNumber;
    return Cast(cast);
}

bool ZVCalamityManager::CastUnitCalamity(uint32_t type, uint32_t casterID, uint32_t targetID, uint32_t playerNumber)
{
    ZVCalamityCast cast;
    cast.mTargetKind = 3;
    cast.mType = type;
    cast.mCasterID = casterID;
    cast.mTargetID = targetID;
    cast.mPlayerNumber = playerNumber;
    return Cast(cast);
}
