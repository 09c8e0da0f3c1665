#pragma once
// Shared flight geometry: the launch speed and elevation of a ballistic
// shot, a Catmull-Rom flight path through points and its length, headings
// between points, tiles and units, the depth keeping of submerged units and
// the highest ground under a hull. Everything here is pure arithmetic on
// simulation state. Headings: yaw 0 points along +y, the heading from a to
// b is atan2(-(b.x - a.x), b.y - a.y).

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;
class ZVUnitClass;

// Bombs (kind 11): the class's fixed speed (its base maximum velocity);
// else the 45-degree speed sqrt(g d) with g the class's gravity (its base
// acceleration). A distance or gravity at or below 0 gives 0.
float ZVUUGetProjectileLaunchSpeed(const ZVUnitClass& projectile, float distance);

// The elevation that carries a shot of `projectile` fired by `unit` from
// `from` to `to`. False with pi/4 when the target is out of reach (or the
// launch speed is 0 or not finite). The low root is taken unless the unit's
// class lobs its shots and its target (of an attack-unit or cast goal) does
// not fly.
bool ZVUUComputeLaunchAngle(const ZVComplexUnit& unit, const ZVUnitClass& projectile, const GE3DPoint& from,
                            const GE3DPoint& to, float& outAngle);

// The Catmull-Rom point at u in segment i (between points i and i + 1; the
// end points repeat as their own neighbours). Nothing is written for fewer
// than two points.
void ZVUUGetSplinePoint(const std::vector<GE3DPoint>& points, float u, uint32_t segment, GE3DPoint& out);
// The length of segment i, summed over samples at u = 0, step, 2 step, ...
// up to 1 (a step at or below 0 or not finite counts as 0.05).
float ZVUUGetSplineLength(const std::vector<GE3DPoint>& points, float step, uint32_t segment);

float ZVUUHeadingTo(const GE3DPoint& a, const GE3DPoint& b);
float ZVUUHeadingToTile(int32_t ax, int32_t ay, int32_t bx, int32_t by);
// Between two units' positions (or tile positions), in [-pi, pi].
float ZVUUHeadingBetweenUnits(const ZVComplexUnit& a, const ZVComplexUnit& b);
float ZVUUHeadingBetweenUnitTiles(const ZVComplexUnit& a, const ZVComplexUnit& b);
// The difference of two headings where opposite headings count as equal:
// |a - b| up to pi/2, else |pi - |a - b||.
float ZVUUAxisHeadingDifference(float a, float b);

// The highest terrain under the unit: at its position and half a hull
// (class radius + 1) ahead and behind; points off the mesh are skipped.
float ZVUUGetMaxTerrainHeightUnderHull(const ZVComplexUnit& unit);
// Moves z of the position toward the unit's diving depth, -(1 - fraction)
// x its class's depth, without going into the ground (0.005 a call; from
// below the floor it jumps onto it).
void ZVUUKeepSubmergedDepth(const ZVComplexUnit& unit, float fraction, GE3DPoint& position);
// Sets the point's height to 0 (the placement height of units at sea level).
void ZVUUZeroHeight(float, float, GE3DPoint& point);
