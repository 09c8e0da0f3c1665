/*
 * Reads region id and cost from both towns, neither of which may be null, for Before to compare.
 */
#include "halvenmoor/ai/tactics/ZVTownOrder.h"

#include "halvenmoor/pathing/ZVTown.h"

bool ZVTownOrder::operator()(const ZVTown* a, const ZVTown* b) const
{
    return Before(a->GetRegionID(), a->GetCost(), b->GetRegionID(), b->GetCost());
}
