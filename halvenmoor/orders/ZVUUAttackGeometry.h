#pragma once
// Points an attacker needs in the world.

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;

// The point 0.9 of the unit's attack range from the target point toward the
// unit. A unit standing on the target point has no direction to stand off
// in: it keeps its own position.
void ZVUUGetAttackStandoffPoint(const ZVComplexUnit& unit, const GE3DPoint& target, GE3DPoint& out);
// The same from a target point for a given range.
GE3DPoint ZVUUStandoffPoint(const GE3DPoint& from, const GE3DPoint& target, float range);
