#pragma once
// Where a unit stands to act on another: the eight points around a target
// at touching distance (attackers of small or moving targets, workers of
// classes that ask for it), the side of a wall or gate an attacker keeps
// to, and the free side of a building its builder walks to.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"

class ZVComplexUnit;

// The eight points at the two units' summed half sizes from the target,
// nearest to the unit first; the first the unit may take is written out
// (x and y only) and true returned. A point is refused when another member
// of the unit's moving group claimed it, when the unit may not enter its
// tile, when a wall stands on its tile, or when a living unit that does not
// let the unit pass stands too close. With none left the out point is the
// target's position and the answer false.
bool ZVUUFindApproachPointAround(ZVComplexUnit& unit, const ZVComplexUnit& target, GE3DPoint& out);

// Keeps the tiles on the attacker's side of the vertical plane through the
// wall line from a to b; tiles on the line stay. An attacker on the line
// keeps every tile.
void ZVUUKeepTilesOnAttackerSide(const ZVComplexUnit& attacker, const GE3DPoint& a, const GE3DPoint& b,
                                 ZVTileList& tiles);

// The builder's spot beside a building: the eight directions from the
// building's tile are scored by how much of the rings 0 .. rings - 1 beyond
// its footprint is blocked in and beside them; free directions are tried
// from the least blocked (nearest to the unit among equals) for a free spot
// in the adjacent tile. False without a unit or a building or when no
// adjacent tile is free.
bool ZVUUFindBuildApproachPoint(ZVComplexUnit* unit, ZVComplexUnit* building, int32_t rings, GE3DPoint& out);
