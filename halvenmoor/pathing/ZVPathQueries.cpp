#include "halvenmoor/pathing/ZVPathQueries.h"

#include "halvenmoor/pathing/ZVPathManager.h"

bool ZVGetQueuedPathDestination(const ZVComplexUnit* unit, std::int32_t& x, std::int32_t& y)
{
    x = y = 0;
    if (unit == nullptr) return false;
    U2DPoint<long> destination;
    // A unit whose route over the sub-sectors is still searched asks after
    // the load for a path to where that route went (not to the map's
    // corner).
    const bool tileQueued = !gPathManager.GetQueuedDestination(unit, destination);
    if (!tileQueued && !gPathManager.GetQueuedGraphDestination(unit, destination)) return false;
    x = static_cast<std::int32_t>(destination.x);
    y = static_cast<std::int32_t>(destination.y);
    return true;
}

void ZVReissuePathAfterLoad(std::uint32_t unitID, std::int32_t x, std::int32_t y)
{
    gPathManager.AddReissue(unitID, U2DPoint<long>(x, y));
}

bool ZVIsUnitPathPending(const ZVComplexUnit* unit)
{
    return unit != nullptr && (!gPathManager.HasNoQueuedTileSearch(unit) || gPathManager.IsUnitInGraphQueue(unit));
}
