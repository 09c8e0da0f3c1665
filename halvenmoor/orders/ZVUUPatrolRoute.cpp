/*
 * Turns a goal queue into a list of tiles and, the other way, a list of tiles into patrol goals.
 * Joining ends the current goal, empties the queue, picks the nearest tile as the start and
 * appends one goal per tile. Only for queue 0 does it then switch the unit's state and run the
 * handler.
 */
#include "halvenmoor/orders/ZVUUPatrolRoute.h"

#include <cmath>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kStatePrepareToMove = 8000;

int32_t RoundToTile(float v)
{
    // Targets are map points; a non-finite one gives tile 0.
    return std::isfinite(v) ? static_cast<int32_t>(std::floor(v + 0.5f)) : 0;
}

} // namespace

std::vector<ZVRouteTile> ZVUUGetGoalRoute(ZVComplexUnit& unit, uint32_t queue)
{
    std::vector<ZVRouteTile> route;
    const ZVGoalQueueContainer* goals = unit.GetGoalQueue(queue);
    if (goals == nullptr) return route;
    for (const ZVUnitGoal* goal : goals->GetGoals()) {
        GE3DPoint point(0, 0, 0);
        goal->GetTargetPoint(point);
        route.push_back({RoundToTile(point.GetX()), RoundToTile(point.GetY())});
    }
    return route;
}

size_t ZVUUFindNearestRouteTile(const ZVComplexUnit& unit, const std::vector<ZVRouteTile>& route)
{
    size_t nearest = 0;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < route.size(); ++i) {
        // Widened to 64 bits before the subtraction: a gap of 50000 tiles squares to 2500000000,
        // too much for int32_t.
        const int64_t dx = int64_t(route[i].x) - unit.GetTileX(), dy = int64_t(route[i].y) - unit.GetTileY();
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void ZVUUJoinPatrolRoute(ZVComplexUnit& unit, const std::vector<ZVRouteTile>& route, uint32_t queue)
{
    ZVGoalQueueContainer* goals = unit.GetGoalQueue(queue);
    if (route.empty() || goals == nullptr) return;
    // The front goal has to end while the queue still holds it, so this precedes Clear.
    if (ZVUnitGoal* front = goals->GetFront()) front->End(&unit);
    goals->Clear();
    const size_t first = ZVUUFindNearestRouteTile(unit, route);
    for (size_t n = 0; n < route.size(); ++n) {
        // With five tiles and first = 3 the order is 3, 4, 0, 1, 2.
        const ZVRouteTile& tile = route[(first + n) % route.size()];
        unit.AppendGoal(new ZVUGLocation(float(tile.x), float(tile.y), 0.0f, true, false, false, 0.0f, false, 0, true,
                                         false, false),
                        queue);
    }
    if (queue != 0) return;
    unit.SetState(kStatePrepareToMove);
    unit.RunStateHandler();
}
