#pragma once
// Where a unit stands to act on another: the eight points around a target
// at touching distance (attackers of small or moving targets, workers of
// classes that ask for it), the side of a wall or gate an attacker keeps
// to, and the free side of a building its builder walks to.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"

class ZVComplexUnit;
class ZVUnitClass;
class RTSPlayer;

// The eight points at the two units' summed half sizes from the target's
// position (the middle of a building's footprint), nearest to the unit
// first (around a building wider than one tile the four at the middles of
// its sides before the four at its corners); the first the unit may take is
// written out (x and y only) and true returned. A point is refused when another member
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
// The same for an attacker at a gate or a wall piece: the wall line runs
// through the gate's first and last parts, or through the two ends of the
// run of wall pieces the piece belongs to (a run of three pieces or fewer,
// or any other target, leaves the list as it is).
void ZVUUKeepTilesOnAttackerSide(const ZVComplexUnit& attacker, const ZVComplexUnit& target, ZVTileList& tiles);

// The wall pieces of a class and owner in a run, as tile points in order
// along it. With two or more points: the pieces on the line from the first
// point to the last. With one: the run through that tile's neighbouring
// pieces, followed both ways with two neighbours and one way with one; with
// none or more than two neighbours the run is the pieces on that tile.
void ZVUUCollectWallRun(const std::vector<ZVTilePoint>& points, const RTSPlayer* owner, int32_t wallClassId,
                        std::vector<ZVTilePoint>& out);

// The builder's spot beside a building: the eight directions from the
// building's tile are scored by how much of the rings 0 .. rings - 1 beyond
// its footprint is blocked in and beside them; free directions are tried
// from the least blocked (nearest to the unit among equals) for a free spot
// in the adjacent tile. False without a unit or a building or when no
// adjacent tile is free.
bool ZVUUFindBuildApproachPoint(ZVComplexUnit* unit, ZVComplexUnit* building, int32_t rings, GE3DPoint& out);

// A melee attacker's point: the eight-point search for a small or moving
// target in the world, else the first free place on the ring of tiles
// around the target (corners included), nearest to the attacker first, on
// the attacker's side of a wall or gate.
bool ZVUUFindMeleeApproachPoint(ZVComplexUnit& attacker, ZVComplexUnit& target, GE3DPoint& out);
// A worker's point beside its target (or the part of the target's chain of
// attached parts nearest to it): the ring of tiles, or the eight-point
// search for a class that asks for it.
bool ZVUUFindWorkApproachPoint(ZVComplexUnit& worker, ZVComplexUnit& target, GE3DPoint& out);
// A gatherer's point: a moving target is approached as above; around a
// static one the tiles of the gatherer's own path area come first, and
// tiles the gatherer cannot reach by its water or land group are left out
// (those on a connected continent only when nothing else is left).
bool ZVUUFindGatherApproachPoint(ZVComplexUnit& gatherer, ZVComplexUnit& target, GE3DPoint& out);
// Whether a target's class asks workers for the eight-point search (a class
// byte of the data; no class asks until the class data installs the test).
using ZVEightPointTest = bool (*)(const ZVUnitClass& targetClass);
void ZVUUSetEightPointWorkTest(ZVEightPointTest test);
