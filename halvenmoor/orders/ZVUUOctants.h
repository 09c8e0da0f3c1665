#pragma once
// Directions in eight steps for units getting away: octant 0 is east (+x),
// counted anticlockwise by 45 degrees (2 north, 4 west, 6 south); the nearest
// threat to a unit; the octant from one tile toward another, turned away by
// the lock-step generator, and points stepped along an octant.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class URandom;
class ZVComplexUnit;

// The octant from tile (fromX, fromY) toward (toX, toY); 0 for one tile.
int32_t ZVUUGetOctant(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
// Turned away by 4 or 5 steps, or 3 to 6 with spread, in a drawn sense: two
// draws of the generator (the steps, then the sense).
int32_t ZVUUTurnOctantAway(int32_t octant, bool spread, URandom& random);
// The point `tiles` whole tiles away along the octant (a diagonal steps
// both axes), its fraction inside the tile kept.
GE3DPoint ZVUUStepPointByOctant(const GE3DPoint& point, int32_t octant, int32_t tiles);
// The unit's living attacker, else the nearest unit within its sight (by
// squared tile distance, the first found of equal ones) that is hostile
// and whose current goal targets it; null when none.
ZVComplexUnit* ZVUUFindNearestThreat(ZVComplexUnit& unit);
// A point the unit's sight away from the armed enemies in its sight: the
// middle of the widest angular gap between their directions, or straight
// away from a single one. False when there is none, or the point lies on
// no map tile.
bool ZVUUFindSafeLocation(ZVComplexUnit& unit, GE3DPoint& out);
