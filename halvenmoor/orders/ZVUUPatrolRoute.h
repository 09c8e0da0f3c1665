#pragma once
// Patrol routes: a list of tiles a unit walks round for ever. A unit joins
// a route in one of its goal queues: the queue's goals end and it gets one
// patrol move goal per route tile, starting with the tile nearest to the
// unit and going round the route from there (a finished patrol goal goes to
// the back of its queue).

#include <cstddef>
#include <cstdint>
#include <vector>

class ZVComplexUnit;

struct ZVRouteTile {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ZVRouteTile&) const = default;
};

// The tile (floor(x + 0.5), floor(y + 0.5)) of every goal target in the
// unit's goal queue, in queue order (empty without the queue).
std::vector<ZVRouteTile> ZVUUGetGoalRoute(ZVComplexUnit& unit, uint32_t queue);
// The index of the route tile nearest to the unit's tile (the first of
// equal ones); 0 for an empty route.
size_t ZVUUFindNearestRouteTile(const ZVComplexUnit& unit, const std::vector<ZVRouteTile>& route);
// Joins the route in the queue; an empty route or a missing queue changes
// nothing. Joined in queue 0, the unit sets out at once.
void ZVUUJoinPatrolRoute(ZVComplexUnit& unit, const std::vector<ZVRouteTile>& route, uint32_t queue);
