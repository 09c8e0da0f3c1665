/*
 * Turns the selected units' goal queues into the tiles that the minimap marks.
 * ZVMiniMapMarkerPoints gathers one goal list per unit through ZVMarkerGoalsOf and leaves the
 * thinning to ZVPickMarkerPoints, which relies on the depth order built here.
 * ZVStoreMiniMapMarkers rounds points to tiles. Nothing is kept between calls.
 */
#include "halvenmoor/hud/ZVHUDMiniMapMarkers.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

std::vector<ZVMarkerGoal> ZVMarkerGoalsOf(const ZVComplexUnit& unit)
{
    std::vector<ZVMarkerGoal> goals;
    const ZVUnitClass* unitClass = unit.GetClass();
    if (unitClass == nullptr) return goals;
    const bool building = unitClass->IsBuilding();
    // A negative mode becomes 0 before the cast, which would otherwise make it a huge unsigned
    // number. Mode 3 with two queues gives 2.
    const uint32_t queues =
        std::min(static_cast<uint32_t>(std::max(unitClass->GetRallyPointMode(), 0)), unit.GetGoalQueueCount());
    auto queue = [&unit](uint32_t q) { return const_cast<ZVComplexUnit&>(unit).GetGoalQueue(q); };
    if (!building) {
        const ZVGoalQueueContainer* first = queue(0);
        if (first == nullptr || first->GetSize() < 2) return goals;
    }
    // With three goals in a queue, depth 1 reads index 2 and depth 3 reads index 0. The loop ends
    // at the latest one step past the longest queue, where nothing can be added.
    for (int32_t depth = 1;; ++depth) {
        bool added = false;
        for (uint32_t q = building ? 1 : 0; q < queues; ++q) {
            const ZVGoalQueueContainer* container = queue(q);
            if (container == nullptr || container->GetSize() < static_cast<size_t>(depth)) continue;
            const ZVUnitGoal* goal = container->GetAt(container->GetSize() - static_cast<size_t>(depth));
            if (goal == nullptr) continue;
            const bool flaggedMove = goal->GetType() == kzvGoalLocation && goal->IsAutoWaypoint();
            if (flaggedMove) continue;
            ZVMarkerGoal marker;
            marker.mDepth = depth;
            marker.mType = goal->GetType();
            marker.mHasTarget = goal->IsValid();
            GE3DPoint point(0.0f, 0.0f, 0.0f);
            goal->GetTargetPoint(point);
            marker.mPoint = GE2DPoint(point.GetX(), point.GetY());
            goals.push_back(marker);
            added = true;
        }
        if (!added) break;
    }
    return goals;
}

std::vector<GE2DPoint> ZVMiniMapMarkerPoints(const ZVGroup* selection)
{
    if (selection == nullptr) return {};
    std::vector<std::vector<ZVMarkerGoal>> units;
    for (size_t i = 0; i < selection->GetUnitCount(); ++i)
        if (const ZVComplexUnit* unit = selection->GetUnit(i)) units.push_back(ZVMarkerGoalsOf(*unit));
    return ZVPickMarkerPoints(units);
}

void ZVStoreMiniMapMarkers(const std::vector<GE2DPoint>& points, std::vector<std::array<int32_t, 2>>& list)
{
    list.clear();
    // Adding 0.5 before floor rounds to the nearest tile on both sides of zero: 2.6 becomes 3 and
    // -1.2 becomes -1.
    for (const GE2DPoint& p : points)
        list.push_back({static_cast<int32_t>(std::floor(p.GetX() + 0.5f)), static_cast<int32_t>(std::floor(p.GetY() + 0.5f))});
}
