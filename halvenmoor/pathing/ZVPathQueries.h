#pragma once
// What unit and order code asks of the path manager: whether the unit waits
// for a queued search (in either queue) and where that search goes (a saved
// unit keeps it); and, when the unit is loaded, the search to ask for again
// once the game is set up. Kept apart from ZVPathManager.h so that unit and
// order code can call it.

#include <cstdint>

class ZVComplexUnit;

// True when the unit's search is queued; the tile search's destination, or
// the route search's when only that is queued (what a saved unit asks for
// again after the load).
bool ZVGetQueuedPathDestination(const ZVComplexUnit* unit, std::int32_t& x, std::int32_t& y);
// Whether the unit waits for a queued search of either queue.
bool ZVIsUnitPathPending(const ZVComplexUnit* unit);
// A loaded unit's search, asked for again after the load.
void ZVReissuePathAfterLoad(std::uint32_t unitID, std::int32_t x, std::int32_t y);
