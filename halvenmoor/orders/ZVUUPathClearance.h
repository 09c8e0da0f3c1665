#pragma once
// A delivered path made walkable before it becomes a unit's waypoints:
// waypoints move away from blocked neighbouring tiles (so the unit does not
// scrape along obstacles) and toward straight lines (so it does not zig-zag
// from tile centre to tile centre). Only x and y change, and every waypoint
// stays in its own tile; the destination (element 0) never moves. The path
// runs from its last element (the route's first point) to element 0.
//
// Only human players' units are adjusted, never a unit that moves on water
// alone, and at rates below 15 steps a second only for orders the player
// gave.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;

// Whether the unit may stand on the tile (the placement's entry test).
using ZVTileFreeTest = std::function<bool(int32_t x, int32_t y)>;

void ZVUUAdjustPathClearance(const ZVComplexUnit& unit, std::vector<GE3DPoint>& path, bool adjust);
// The same with the tile test given (tests, and callers with their own).
void ZVUUAdjustPathClearance(const ZVComplexUnit& unit, std::vector<GE3DPoint>& path, bool adjust,
                             const ZVTileFreeTest& isFree);

// The nearest point of the segment a-b to p, as the adjustment takes it.
void ZVUUNearestOnSegment(float ax, float ay, float bx, float by, float px, float py, float& outX, float& outY);
